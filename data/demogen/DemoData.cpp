#include "DemoData.h"

#include "DemoCards.h"
#include "DemoContent.h"
#include "DemoContentPictures.h"
#include "DemoDocument.h"
#include "DemoMeshes.h"
#include "DemoOutput.h"
#include "DemoPictures.h"
#include "DemoSounds.h"
#include "DemoSources.h"
#include "UGH_data.h"

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The ".txt" files of folder whose names start with prefix, in name order.
// The files of a family by their names: those that start with Prefix and end with Suffix.
struct TSourceFamily {
    std::string Prefix;
    std::string Suffix = ".txt";
    bool Holds(const std::string& name) const { return name.starts_with(Prefix) && name.ends_with(Suffix); }
};

std::vector<fs::path> SourceFiles(const fs::path& folder, const TSourceFamily& family)
{
    std::vector<fs::path> files;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder))
        if (entry.is_regular_file() && family.Holds(entry.path().filename().string())) files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    return files;
}

// Publishes each file of the family in folder under target, by its name, as compile makes it. What an earlier run
// published there of the family and these sources no longer give goes: the game finds such files by their names
// (a cell's or a card's script, an event's text) and would use one the adventure no longer has. A missing folder
// gives none.
void PublishFamily(const fs::path& folder, const TSourceFamily& family, const std::string& target, TDemoOutput& output,
                   const std::function<std::string(const fs::path&)>& compile)
{
    std::set<std::string> given;
    if (fs::is_directory(folder))
        for (const fs::path& file : SourceFiles(folder, family)) {
            given.insert(file.filename().string());
            output.Publish(target + file.filename().string(), compile(file));
        }
    for (const fs::path& written : output.FilesIn(target)) {
        const std::string name = written.filename().string();
        if (family.Holds(name) && !given.contains(name)) output.Withdraw(target + name);
    }
}

} // namespace

// The frame loop must run on a software renderer: no shadow volumes. Sound is on; with no sound device the game
// runs silent.
void SetDemoSettings()
{
    lng = "en";
    movespeed = 400;
    turnspeed = 10;
    minvd = 5;
    fogdist = 100;
    camdist = 250;
    soundvol = 80;
    musicvol = 60;
    soundrate = 44100;
    soundon = musicon = true;
    showbtllog = false;
    leveling = true;
    texquality = 1;
    brightness = 100;
    lessredraws = false;
    aaindex = 0;
    cardsize = 0;
    randommode = false;
    tooltips = true;
    hardcore = false;
    difficulty = 0;
    fullscreen = false;
    fswidth = 1024;
    fsheight = 768;
    fsrefresh = 60;
    vsyncon = no3ddoors = nolights = nofire = false;
    multithread = true;
    poorquality = extdmginfo = autodeck = nograss = false;
    shortbtllog = true;
    shadows = torchshadows = false;
    shadowmode = 1;
    globalcast = false;
    desiredfpson = true;
    desiredfps = 30;
    maxvd = 15;
    adventure = 0;
    fullmute = false;
}

namespace {

// The highest coded perk effect.
constexpr int32_t cHighestCodedEffect = 100;

void WriteStrings(const fs::path& sources, TDemoOutput& output)
{
    for (const std::string language : {"en"}) {
        const fs::path folder = sources / "text" / language;
        const fs::path strings = folder / "strings.src";
        output.Publish("text/" + language + "/strings.txt", CompileStrings(ReadSourceFile(strings), strings.string()));
        // The coded perk effects' names: a line for each effect, empty where none is given.
        const fs::path effects = folder / "cpe.src";
        const std::map<int32_t, std::string> names =
            ReadIndexedTexts(TSourceLines(ReadSourceFile(effects), effects.string()), cHighestCodedEffect);
        TLineBuffer cpe;
        for (int32_t effect = 0; effect <= cHighestCodedEffect; ++effect)
            cpe.WriteTextLine(names.contains(effect) ? names.at(effect) : "");
        output.Publish("text/" + language + "/cpe.txt", cpe.Text());
    }
    // The credits are the same in every language.
    output.Publish("text/credits.txt", CompileText(ReadSourceFile(sources / "text" / "credits.txt")));
}

// The texts of events, choices, the journal and the descriptions; where one names a card ("{card Name}") it
// quotes the card as its face tells it (quotes).
void WriteTexts(const fs::path& sources, TDemoOutput& output, const std::map<std::string, std::string>& quotes)
{
    const auto quoted = [&quotes](const fs::path& file) {
        return QuoteCards(ReadSourceFile(file), quotes, file.string());
    };
    const auto compiled = [&quoted](const fs::path& file) { return CompileText(quoted(file)); };
    for (const std::string language : {"en"}) {
        const fs::path folder = sources / "text" / language;
        // The texts events show: "txt_<n>_h.txt" the title, "txt_<n>.txt" the text.
        const std::string texts = "text/" + language + "/";
        PublishFamily(folder, {"txt_"}, texts, output, compiled);
        // The captions of the scripts' choice buttons, a file each, read whole.
        PublishFamily(folder, {"ch_"}, texts, output, [&quoted](const fs::path& caption) {
            const std::string text = quoted(caption);
            return text.substr(0, text.find_first_of("\r\n")); // a caption is its first line
        });
        // The journal's pages "journal/jrn_<n>.txt".
        PublishFamily(folder / "journal", {"jrn_"}, texts + "journal/", output, compiled);
        // What the character screen tells of a monster shown there and the item list of an item:
        // "desc/monster_<id>.txt", "desc/item_<id>.txt".
        for (const char* kind : {"monster_", "item_"})
            PublishFamily(folder / "desc", {kind}, texts + "desc/", output, compiled);
    }
}

// Event scripts "scripts/scr_<n>.txt" (three integer lines an event) and the text scripts beside them: global,
// nested, choice, wanderer and free-mesh scripts, and "startscript.txt" of a new game.
void WriteScripts(const fs::path& sources, TDemoOutput& output)
{
    PublishFamily(sources / "scripts", {""}, "scripts/", output, [](const fs::path& script) {
        return script.filename().string().starts_with("scr_")
                   ? CompileEventScript(ReadSourceFile(script), script.string())
                   : ReadSourceFile(script);
    });
    // Card scripts "cards/<id>_script.txt", read as the player may edit them.
    PublishFamily(sources / "cards", {"", "_script.txt"}, "cards/", output, ReadSourceFile);
}

// SaveMap writes the current level: a compiled one stands in for it while this lives.
struct TCurrentLevel {
    TLevelData& level;
    explicit TCurrentLevel(TLevelData& compiled) : level(compiled) { SwapLevelData(level); }
    ~TCurrentLevel() { SwapLevelData(level); }
    TCurrentLevel(const TCurrentLevel&) = delete;
    TCurrentLevel& operator=(const TCurrentLevel&) = delete;
};

// Every level source "levels/<name>.txt" becomes the map file of its id with its side files. Answers the wall
// sets the levels use.
std::set<int32_t> WriteLevels(const fs::path& sources, TDemoOutput& output)
{
    std::set<int32_t> wallSets;
    for (const fs::path& file : SourceFiles(sources / "levels", {""})) {
        auto level = std::make_unique<TLevelData>();
        TDemoMapInfo info;
        CompileMap(ReadSourceFile(file), file.string(), *level, info);
        const std::string id = level->mapid;
        // The side files the game's writers make in the map's folder.
        const std::pair<std::string, std::function<void()>> writers[] = {
            {"monsterlist.txt", [] { SaveMonsterList(); }},
            {"lightdata.txt", [] {
                 const playerlightvalues& light = playerlightdata;
                 savelight(light.ca, light.la, light.qa, light.dr, light.dg, light.db, 1);
             }},
        };
        std::string map;
        std::vector<std::string> sideFiles;
        {
            const TCurrentLevel current(*level);
            const std::string path = "\\levels\\" + id + ".map";
            map = output.Stage(path, [&] { SaveMap(GamePath(path), true); });
            for (const auto& [name, write] : writers)
                sideFiles.push_back(output.Stage("\\levels\\" + id + "\\" + name, write));
        }
        output.Publish("levels/" + id + ".map", map);
        for (std::size_t at = 0; at < sideFiles.size(); ++at)
            output.Publish("levels/" + id + "/" + writers[at].first, sideFiles[at]);
        output.Publish("levels/" + id + "/mapname_en.txt", LinesText({level->mapname}));
        output.Publish("levels/" + id + "/skybox.txt", LinesText({std::to_string(info.skybox)}));
        // The cells' scripts, read as the player may edit them: "script_<x>_<y>.txt" on activation,
        // "sscript_<x>_<y>.txt" on a search.
        for (const char* kind : {"script_", "sscript_"})
            PublishFamily(sources / "levels" / id, {kind}, "levels/" + id + "/", output, ReadSourceFile);
        wallSets.insert(level->envindex);
    }
    return wallSets;
}

} // namespace

TDemoWriteCount WriteDemoData(const std::string& sourceFolder, const std::string& outputFolder)
{
    const fs::path sources(sourceFolder);
    TDemoOutput output(outputFolder);
    output.Publish("gh.cfg", output.Stage("\\gh.cfg", [] {
        SetDemoSettings();
        SaveSettings();
    }));
    // Two adventures: the main one and a short cave whose levels after the first are generated. The settings
    // window lists them by their names, line by line.
    output.Publish("text/adventureid.txt", LinesText({"map_", "cave_"}));
    output.Publish("text/en/adventures.txt", LinesText({"The Flooded Cellar", "The Dripping Cave"}));
    WriteStrings(sources, output);
    const std::set<int32_t> wallSets = WriteLevels(sources, output);
    // The player light of generated levels (the map "map_1" has no file, so the second level change makes one): a
    // torch that reaches down a passage, as on the levels made by hand, for a level with no lights of its own.
    output.Publish("levels/defaultlightdata.txt", LinesText({"5000", "100", "2", "255", "178", "76"}));
    WriteScripts(sources, output);
    WriteMeshes(output);
    const TDemoContent content = ReadContent(sources);
    WriteContent(content, output);
    WritePictures(output);
    WriteContentPictures(content, output);
    WriteCardPictures(content, outputFolder, output);
    WriteTexts(sources, output, CardQuotes(content, outputFolder));
    WriteSounds(content, wallSets, output);
    // What the map editor's Help opens.
    output.Publish("scripting_ref.docx", ScriptingReference());
    // A second language for the editors that start on "ru": its override and description folders, empty.
    for (const char* folder : {"items", "monsters", "perks", "spells"})
        output.MakeFolder(std::string("text/ru/overrides/") + folder);
    output.MakeFolder("text/ru/desc");
    output.MakeFolder("saves");
    output.MakeFolder("screenshots");
    return output.Count();
}
