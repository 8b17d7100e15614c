// A data folder of the game's own in a temporary folder: the tables reset around each test, `gamedir` pointing at
// the folder, and its files read and written as lines.
#pragma once

#include "UGH_data.h"
#include "UGH_tables.h"

#include "KeptValues.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

// The configuration's 45 settings and what a read derives from them, put back as the guard goes: opening the settings
// window, reading a configuration or writing the demo adventure changes them, and a test after it would find them
// changed (the battle screen's cards sized by another test's card size).
class TKeptSettings : public TKeptValues {
public:
    TKeptSettings()
        : TKeptValues(lng, movespeed, turnspeed, minvd, fogdist, camdist, soundvol, musicvol, soundrate, soundon, musicon,
                      showbtllog, leveling, texquality, brightness, lessredraws, aaindex, cardsize, randommode, tooltips,
                      hardcore, difficulty, fullscreen, fswidth, fsheight, fsrefresh, vsyncon, no3ddoors, nolights,
                      nofire, multithread, poorquality, extdmginfo, autodeck, nograss, shortbtllog, shadows,
                      torchshadows, shadowmode, globalcast, desiredfpson, desiredfps, maxvd, adventure, fullmute,
                      adventureid, qualitydir, viewdist)
    {
    }
};

class GameDataFolder : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetGameTables();
        gamedir = folder.path.string();
        // The settings a test of the settings window chooses stay chosen for the tests after it: each starts in the
        // first language and the first adventure, whose levels are "map_" + number.
        lng = "en";
        adventure = 0;
        adventureid = "map_";
    }
    void TearDown() override
    {
        ResetGameTables();
        gamedir.clear();
    }

    // The lines of a file given by its game path, as the game's line buffer reads them.
    static std::vector<std::string> ReadLines(const std::string& path)
    {
        TLineBuffer buffer;
        buffer.LoadFromFile(path);
        std::vector<std::string> lines;
        for (int i = 0; i < buffer.Count(); ++i) lines.push_back(buffer.ReadTextLine(i));
        return lines;
    }
    // Writes the lines, each ended by CR LF, to name in the folder.
    void WriteLines(const std::string& name, const std::vector<std::string>& lines) const
    {
        std::string text;
        for (const std::string& line : lines) text += line + "\r\n";
        folder.Write(name, text);
    }

    // The folder of the saved game, relative to the data folder: the set folder "saves/current.txt" names, or
    // "saves/" without a marker.
    std::string SavedSetPath() const
    {
        std::string set = "saves/";
        if (std::filesystem::exists(folder.path / "saves/current.txt"))
            set += ReadLines(folder / "saves/current.txt").at(0) + "/";
        return set;
    }

    TempFolder folder;

private:
    const TKeptSettings FSettings;
};
