// The saved game on an unshown main window: saving and loading back what the player had, refusing a missing or
// broken set without touching the running game, and when saving is asked for (the save button, F8, a level
// change in hardcore).
#include "UGH_main.h"

#include "GLCoordinates.h"
#include "GLHUDObjects.h"
#include "GLWindowsFont.h"
#include "UGH_data.h"
#include "UGH_gamestate.h"
#include "VAVodad.h"
#include "VirtualKeys.h"
#include "ZODLog.h"

#include "SaveFaults.h"
#include "SavedTree.h"
#include "MainWindowLevel.h"
#include "WrappedText.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace {

// A game on level "fen" (10 x 10, open inside its border): the player on (3, 4) facing -x, with items, a card,
// explored cells, a moved free mesh, a stopped global script, a journal and a light of his own.
class SavedGame : public MainWindowLevel {
protected:
    void SetUp() override
    {
        MainWindowLevel::SetUp();
        OpenLevel(9, 9);
        mapid = mapname = "fen";
        levelbusy = false;
        PlaceAt(3, 4);
        lookside = 2;
        items[5].count = 2;
        player.spellbook[7] = true;
        explored[3][4] = explored[2][4] = true;
        for (freemesh* mesh : {&mapfreemeshes[1], &freemeshes[1]}) {
            mesh->enabled = true;
            mesh->name = "m_wall";
            mesh->x = 20;
            mesh->y = 60;
        }
        freemeshes[1].x = 40;
        jseq = {0, 4};
        folder.Write("scripts/clock.txt", "Wait 1\r\n");
        form->addglobscript("clock");
        form->stopglobscript("clock");
        form->playerlight->SetConstAttenuation(0.5f);
        form->playerlight->SetLinearAttenuation(0.25f);
        form->playerlight->SetQuadraticAttenuation(0.0625f);
        form->playerlight->Diffuse()->SetColor(0.2f, 0.4f, 0.6f);
        activecard = 4;
        ingame = true;
    }

    // The waiting requests as (title, text).
    static std::vector<std::pair<std::string, std::string>> Waiting()
    {
        std::vector<std::pair<std::string, std::string>> waiting;
        for (int32_t k = 1; k <= rfqueue.High() && rfqueue[k].active; ++k)
            waiting.emplace_back(rfqueue[k].ttl_text, rfqueue[k].main_text);
        return waiting;
    }
    static void ClearRequests()
    {
        for (rqftp& request : rfqueue) request.active = false;
    }

    std::string SavedFile(const std::string& name) const { return folder.Read(SavedSetPath() + name); }

    TScopedValue<bool> savedHardcore{hardcore, false};
    TScopedValue<bool> savedRandommode{randommode, false};
    TScopedValue<int32_t> savedCard{activecard, 0};
    TScopedValue<std::string> savedAdventure{adventureid, "map_"};
};

} // namespace

TEST_F(SavedGame, LoadingRestoresWhatWasSavedAndGoesOnExploringThere)
{
    form->SaveGame();
    EXPECT_EQ(Waiting(), (std::vector<std::pair<std::string, std::string>>{{"s34", "s35"}}));
    ClearRequests();

    // The game goes on from the main menu with a battle pending, elsewhere and with everything changed.
    PlaceAt(5, 5);
    items[5].count = 0;
    player.spellbook[7] = false;
    for (auto& column : explored) column.Fill(false);
    freemeshes[1].x = 100;
    jseq.push_back(9);
    form->cleargslist();
    form->playerlight->SetConstAttenuation(1);
    form->playerlight->Diffuse()->SetColor(1, 1, 1);
    activecard = 0;
    mmmode = btlmode = true;
    ingame = false;
    battlelist[0] = 3;

    form->LoadGame();
    EXPECT_TRUE(Waiting().empty());
    EXPECT_EQ(std::tuple(playerx, playery, lookside), std::tuple(3, 4, 2));
    EXPECT_EQ(items[5].count, 2);
    EXPECT_TRUE(player.spellbook[7]);
    EXPECT_TRUE(explored[3][4] && explored[2][4]);
    EXPECT_FALSE(explored[5][5]);
    // The moved free mesh stands where it was saved, in the level's own table as well.
    EXPECT_EQ(freemeshes[1].x, 40);
    EXPECT_EQ(mapfreemeshes[1].x, 40);
    ASSERT_NE(fmeshobjs[1], nullptr);
    EXPECT_EQ(jseq, (TDynArray<int32_t>{0, 4}));
    ASSERT_EQ(gslist.size(), 1u);
    EXPECT_EQ(gslist[0].id, "clock");
    EXPECT_TRUE(gslist[0].active);
    EXPECT_EQ(form->playerlight->ConstAttenuation(), 0.5f);
    EXPECT_EQ(form->playerlight->LinearAttenuation(), 0.25f);
    EXPECT_NEAR(form->playerlight->QuadraticAttenuation(), 0.0625f, 1e-4);
    EXPECT_NEAR(form->playerlight->Diffuse()->Red(), 51 / 255.0, 1e-6);
    EXPECT_NEAR(form->playerlight->Diffuse()->Blue(), 153 / 255.0, 1e-6);
    EXPECT_EQ(activecard, 4);
    EXPECT_TRUE(ingame);
    EXPECT_FALSE(mmmode || btlmode);
    EXPECT_EQ(battlelist[0], -2);
    EXPECT_EQ(mapid, "fen");
    EXPECT_TRUE(camsnap);
}

// An error that names a long folder is wrapped to the screen: every line of it fits inside the form there.
TEST_F(SavedGame, ALongSaveErrorIsWrappedInsideTheForm)
{
    const TScopedValue<int32_t> screen{scrw, 1024};
    const std::filesystem::path away = folder.path / std::string(120, 'd') / "unmounted drive" / "saves";
    std::filesystem::create_directory_symlink(away, folder.path / "saves");
    TGLLogCapture log;
    form->SaveGame();
    ASSERT_EQ(Waiting().size(), 1u);
    // The message as the save gave it, logged.
    const std::vector<std::string> logged = log.Texts();
    const auto told = std::find_if(logged.begin(), logged.end(),
                                   [](const std::string& line) { return line.starts_with("Save: "); });
    ASSERT_NE(told, logged.end());
    const std::string message = told->substr(6);
    // The form as the frame lays it out: its text 40 pixels inside each side, wrapped once, at words.
    form->DisplayRequestForm();
    form->FrameBlockB4(0.01);
    const TGLHUDText& text = *form->rf_text;
    const std::string& shown = text.Text();
    const auto lineWidth = [&text](const std::string& line) { return text.BitmapFont()->CalcStringWidth(line); };
    const auto width = static_cast<int32_t>((form->reqform->Width() - 80) / text.Scale()->X());
    int lines = 0;
    for (std::size_t at = 0, end = 0; end != std::string::npos; at = end + 2, ++lines) {
        end = shown.find("\r\n", at);
        const std::string line = shown.substr(at, end == std::string::npos ? end : end - at);
        EXPECT_LE(lineWidth(line), width) << line;
    }
    EXPECT_GE(lines, 2);
    EXPECT_EQ(LinesEndedEarly(message, shown, width, lineWidth), std::vector<std::string>{}) << shown;
    EXPECT_TRUE(HoldsWrapped(shown, "which is not there")) << shown;
}

// A script list of 200,000 lines (a damaged or hostile file) starts what the list holds and says the rest once.
TEST_F(SavedGame, ALoadOfAnOverlongScriptListStartsWhatTheListHoldsAndSaysTheRestOnce)
{
    form->SaveGame();
    // The reader's own limits: in a set without a record, as an earlier version wrote it.
    std::filesystem::remove(folder.path / SavedSetPath() / "record.txt");
    std::string names;
    for (int line = 0; line < 200000; ++line) names += "clock\r\n";
    folder.Write(SavedSetPath() + "gslist.txt", names);
    TGLLogCapture log;
    form->LoadGame();
    EXPECT_EQ(static_cast<int32_t>(gslist.size()), cGlobalScripts);
    // Once by the reader and once by the load, however many names are left out; the level's own lines apart.
    const std::vector<std::string> logged = log.Texts();
    EXPECT_EQ(std::count_if(logged.begin(), logged.end(),
                            [](const std::string& line) { return line.find("names after") != std::string::npos; }),
              2)
        << testing::PrintToString(logged);
    EXPECT_TRUE(log.Contains("the names after it are not started"));
}

TEST_F(SavedGame, AMissingOrBrokenSetIsRefusedNamingItsFileAndTheRunningGameStays)
{
    form->SaveGame();
    std::vector<std::string> lines;
    const std::string state = SavedFile("chsave2.sav");
    for (std::size_t at = 0, end; (end = state.find("\r\n", at)) != std::string::npos; at = end + 2)
        lines.push_back(state.substr(at, end - at));
    lines[7] = "10"; // playerx beyond the saved map's highest cell 9
    std::string outside;
    for (const std::string& line : lines) outside += line + "\r\n";

    struct TCase {
        std::string file, bytes; // no bytes: the file is removed
    };
    const TCase cases[] = {
        {"chsave2.sav", state.substr(0, state.size() / 2)},
        {"saved.map", ""},
        {"chsave2.sav", outside},
    };
    const std::filesystem::path saves = folder.path / "saves";
    const std::filesystem::path good = folder.path / "good";
    const std::string set = SavedSetPath();
    std::filesystem::copy(saves, good, std::filesystem::copy_options::recursive);

    // The running game is the main menu on another level.
    OpenLevel(7, 7);
    mapid = "mm_map";
    PlaceAt(2, 2);
    mmmode = true;
    ingame = false;
    form->stopglobscript("clock");
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.file + " " + std::to_string(c.bytes.size()));
        std::filesystem::remove_all(saves);
        std::filesystem::copy(good, saves, std::filesystem::copy_options::recursive);
        if (c.bytes.empty()) std::filesystem::remove(folder.path / set / c.file);
        else folder.Write(set + c.file, c.bytes);
        ClearRequests();
        const TGameState running = GameState();
        const float light = form->playerlight->ConstAttenuation();

        form->LoadGame();
        // Nothing but the refusal's form (and the load screen's picture, drawn at random).
        const TGameState after = GameState();
        EXPECT_EQ(StatePartsText(ChangedParts(running, after) - TStateParts{TStatePart::Forms, TStatePart::Random}),
                  "nothing")
            << StateDifference(running, after);
        EXPECT_EQ(form->playerlight->ConstAttenuation(), light);
        ASSERT_EQ(Waiting().size(), 1u);
        EXPECT_TRUE(HoldsWrapped(Waiting()[0].second, c.file)) << Waiting()[0].second;
        EXPECT_FALSE(levelbusy);
    }
}

// The player is told when a load passes over the newest set, which does not load, for an older one: first in
// words which save (when it was saved) and why, then where each set lies; and the older game is what loads.
TEST_F(SavedGame, ALoadThatPassesOverADamagedNewerSetSaysWhichAndWhy)
{
    form->SaveGame();
    const std::string older = SavedSetPath();
    activecard = 6;
    form->SaveGame();
    ClearRequests();
    // The older set stays beside the newer one. The newer set's player file with its second line doubled, which its reader would take.
    const std::string newer = SavedSetPath();
    const std::string bytes = SavedFile("chsave1.sav");
    const std::size_t second = bytes.find("\r\n") + 2;
    const std::size_t third = bytes.find("\r\n", second) + 2;
    folder.Write(newer + "chsave1.sav", bytes.substr(0, third) + bytes.substr(second));
    activecard = 0;

    form->LoadGame();
    EXPECT_EQ(activecard, 4);
    ASSERT_EQ(Waiting().size(), 1u);
    EXPECT_EQ(Waiting()[0].first, "Saved game passed over");
    const std::string shown = Waiting()[0].second;
    for (const std::string& piece : {std::string("The game saved on "),
                                     std::string("cannot be loaded: chsave1.sav: the file is not as the save wrote it"),
                                     std::string("is loaded instead."), "Passed over: " + (folder / newer),
                                     "Loaded: " + (folder / older)})
        EXPECT_TRUE(HoldsWrapped(shown, piece)) << piece << " in " << shown;
    // The words come first, the folders after.
    EXPECT_LT(shown.find("The game saved on "), shown.find(folder.path.string())) << shown;
}

TEST_F(SavedGame, ALoadWithoutASavedGameSaysThereIsNone)
{
    for (const bool folderThere : {false, true}) {
        SCOPED_TRACE(folderThere);
        std::filesystem::remove_all(folder.path / "saves");
        if (folderThere) std::filesystem::create_directories(folder.path / "saves/set2");
        ClearRequests();
        form->LoadGame();
        EXPECT_EQ(Waiting(),
                  (std::vector<std::pair<std::string, std::string>>{{"Not loaded", "There is no saved game."}}));
        EXPECT_EQ(mapid, "fen");
    }
}

// Saves A < B < C made by F8 a day apart, then the marker changed by hand to name B: the load takes C and says so
// in its box (which save it took, which the marker named, when each was saved), and the next F8 keeps C byte for
// byte beside the new set.
TEST_F(SavedGame, ALoadTakesTheNewestSaveWhereTheMarkerNamesAnOlderOneAndSaysSo)
{
    const auto now = std::chrono::time_point_cast<std::chrono::seconds>(std::chrono::system_clock::now());
    std::vector<std::string> sets;
    uint16_t f8 = VK_F1 + 7;
    for (const int32_t card : {1, 2, 3}) {
        const TScopedValue<std::function<std::chrono::system_clock::time_point()>> clock(
            SaveClock, [&] { return now - std::chrono::hours(24 * (3 - card)); });
        activecard = card;
        ClearRequests();
        form->FormKeyUp(nullptr, f8, {});
        ASSERT_EQ(Waiting(), (std::vector<std::pair<std::string, std::string>>{{"s34", "s35"}}));
        sets.push_back(SavedSetPath());
    }
    const std::map<std::string, std::string> c = TreeUnder(folder.path / sets[2]);
    folder.Write("saves/current.txt", sets[1].substr(6, 4) + "\r\n");
    ClearRequests();
    activecard = 0;
    form->LoadGame();
    EXPECT_EQ(activecard, 3);
    ASSERT_EQ(Waiting().size(), 1u);
    EXPECT_EQ(Waiting()[0].first, "Saved game passed over");
    const std::string shown = Waiting()[0].second;
    const auto on = [](std::chrono::system_clock::time_point at) { return SavedAt(std::chrono::file_clock::from_sys(at)); };
    for (const std::string& piece :
         {"The marker names the game saved " + on(now - std::chrono::hours(24)) + ", which is older.",
          "The game saved " + on(now) + ", the newest, is loaded instead.",
          "Named by the marker: " + (folder / sets[1]), "Loaded: " + (folder / sets[2])})
        EXPECT_TRUE(HoldsWrapped(shown, piece)) << piece << " in " << shown;

    ClearRequests();
    form->FormKeyUp(nullptr, f8, {});
    EXPECT_EQ(Waiting(), (std::vector<std::pair<std::string, std::string>>{{"s34", "s35"}}));
    EXPECT_EQ(TreesDiffer(TreeUnder(folder.path / sets[2]), c), "") << "C stays byte for byte";
}

// Sets of earlier versions carry no save number: the marker that version wrote last names its newest. Its sets B
// and C in set2 and set3, the marker naming C, with every file of one time (a copy that keeps no times) or copied
// back in either order; and C beside two sets of this version it was saved after: the load takes C and says nothing,
// C stays through the next F8, and two F8 keep its progress on the disk.
TEST_F(SavedGame, TheSetAnEarlierVersionMarkedLoadsWhateverItsFilesTimesAndItsProgressIsSaved)
{
    namespace fs = std::filesystem;
    const fs::path saves = folder.path / "saves", kept = folder.path / "kept";
    uint16_t f8 = VK_F1 + 7;
    // Games 1 and 2 of this version, and B and C as the earlier version saved them, C on (6, 2) with card 9.
    for (const auto& [x, card, as] : {std::tuple(2, 1, "1"), std::tuple(3, 2, "2"), std::tuple(5, 5, "B"),
                                      std::tuple(6, 9, "C")}) {
        PlaceAt(x, 2);
        activecard = card;
        form->SaveGame();
        ClearRequests();
        fs::create_directories(kept);
        fs::copy(folder.path / SavedSetPath(), kept / as);
    }
    for (const std::string set : {"B", "C"})
        folder.Write("kept/" + set + "/record.txt", EarlierVersionRecord(folder.Read("kept/" + set + "/record.txt")));
    struct TCase {
        const char* what;
        std::vector<std::pair<std::string, std::string>> sets; // each place with the set copied into it, in order
        bool oneTime; // every file of one time, else each set copied newer than the one before
    };
    const TCase cases[] = {
        {"every file of one time", {{"set2", "B"}, {"set3", "C"}}, true},
        {"copied back B, then C", {{"set2", "B"}, {"set3", "C"}}, false},
        {"copied back C, then B", {{"set3", "C"}, {"set2", "B"}}, false},
        {"beside two sets of this version", {{"set1", "1"}, {"set2", "2"}, {"set3", "C"}}, false},
    };
    const auto copied = fs::file_time_type::clock::now();
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(saves);
        fs::create_directories(saves);
        for (std::size_t k = 0; k < c.sets.size(); ++k) {
            fs::copy(kept / c.sets[k].second, saves / c.sets[k].first);
            for (const auto& entry : fs::directory_iterator(saves / c.sets[k].first))
                fs::last_write_time(entry, copied + std::chrono::hours(c.oneTime ? 0 : int(k)));
        }
        folder.Write("saves/current.txt", "set3\r\n");
        PlaceAt(1, 1);
        activecard = 0;
        form->LoadGame();
        EXPECT_EQ(std::tuple(playerx, activecard), std::tuple(6, 9));
        EXPECT_EQ(Waiting(), (std::vector<std::pair<std::string, std::string>>{}));
        const std::map<std::string, std::string> marked = TreeUnder(saves / "set3");
        for (const int32_t card : {10, 11}) {
            ClearRequests();
            activecard = card;
            form->FormKeyUp(nullptr, f8, {});
            EXPECT_EQ(Waiting(), (std::vector<std::pair<std::string, std::string>>{{"s34", "s35"}}));
            if (card == 10) {
                EXPECT_EQ(TreesDiffer(TreeUnder(saves / "set3"), marked), "") << "C stays through an F8";
            }
        }
        PlaceAt(1, 1);
        activecard = 0;
        ClearRequests();
        form->LoadGame();
        EXPECT_EQ(std::tuple(playerx, activecard), std::tuple(6, 11));
    }
}

// A file that reaches the disk otherwise than its writer produced it (here the player state's first number, set
// past its range once the file is written): F8 says the save failed, naming the file and why, and the older set
// and the marker stay byte for byte.
TEST_F(SavedGame, ASaveThatDoesNotReadBackFailsAndLeavesTheOlderSetAndTheMarker)
{
    form->SaveGame();
    ClearRequests();
    const std::map<std::string, std::string> older = TreeUnder(folder.path / "saves");
    const std::string face = std::to_string(FindNumberField(TNumberFile::Save, "face")->High + 1);
    const TStepHook damaging([&](const std::string& step) {
        if (!step.starts_with("stored ") || !step.ends_with("chsave2.sav")) return;
        const std::string file = step.substr(7);
        std::string bytes = (std::ostringstream() << std::ifstream(file).rdbuf()).str();
        bytes.replace(0, bytes.find("\r\n"), face);
        std::filesystem::remove(file); // a new file: the one written may be a link to the older set's
        std::ofstream(file, std::ios::binary) << bytes;
    });
    activecard = 7;
    uint16_t f8 = VK_F1 + 7;
    form->FormKeyUp(nullptr, f8, {});
    ASSERT_EQ(Waiting().size(), 1u);
    const std::string shown = Waiting()[0].second;
    for (const std::string& piece :
         {std::string("The game cannot be saved: chsave2.sav: it does not read back as it was written: the file is "
                      "not as the save wrote it"),
          // The new set is written beside the folder it is to take.
          "File: " + std::filesystem::canonical(folder.path / "saves").string() + "/set2.new/chsave2.sav"})
        EXPECT_TRUE(HoldsWrapped(shown, piece)) << piece << " in " << shown;
    EXPECT_EQ(TreesDiffer(TreeUnder(folder.path / "saves"), older), "");
}

// A step of a save that the disk refuses (here the marker's rename) is said in the save's own sentence with the
// system's reason, and the saved game stays; a marker written half never says "Saved".
TEST_F(SavedGame, ASaveWhoseMarkerCannotBeRenamedOrIsWrittenHalfSaysSoInTheSavesOwnSentence)
{
    form->SaveGame();
    const std::string saves = std::filesystem::canonical(folder.path / "saves").string();
    // The marker's calls: the last write and the last rename of a save.
    std::vector<TSaveCallMade> calls;
    {
        const TSaveFaults seam(saves);
        form->SaveGame();
        calls = seam.Calls();
    }
    ClearRequests();
    const std::map<std::string, std::string> older = TreeUnder(folder.path / "saves");
    const auto last = [&](TSaveCall kind) {
        std::size_t at = calls.size();
        while (at-- > 0 && calls[at].kind != kind) {
        }
        return at;
    };
    struct TCase {
        TSaveCall call;
        TSaveFault fault;
        std::string reason;
    };
    const TCase cases[] = {
        {TSaveCall::Rename, TSaveFault::Fail, "input/output error"},
        {TSaveCall::Write, TSaveFault::Lie, "it does not name the new set as the save wrote it"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(SaveFaultName(c.fault));
        const std::size_t at = last(c.call);
        ASSERT_LT(at, calls.size());
        ASSERT_EQ(calls[at].file, "current.txt");
        {
            const TSaveFaults seam(saves, at, c.fault);
            form->SaveGame();
        }
        ASSERT_EQ(Waiting().size(), 1u);
        EXPECT_NE(Waiting()[0].first, strarr[34]) << "no \"Saved\"";
        EXPECT_EQ(Waiting()[0].first, "Not saved");
        for (const std::string& piece :
             {"The game cannot be saved: current.txt: " + c.reason + ".", "File: " + saves + "/current.txt"})
            EXPECT_TRUE(HoldsWrapped(Waiting()[0].second, piece)) << piece << " in " << Waiting()[0].second;
        EXPECT_EQ(TreesDiffer(TreeUnder(folder.path / "saves"), older), "");
        ClearRequests();
    }
}

TEST_F(SavedGame, SavingIsAskedByTheButtonAndF8AndRefusedInHardcoreWhereEachLevelChangeSaves)
{
    struct TCase {
        bool hard;
        bool key; // F8, else the save button
    };
    for (const TCase c : {TCase{false, false}, {false, true}, {true, false}, {true, true}}) {
        SCOPED_TRACE(std::to_string(c.hard) + (c.key ? " F8" : " button"));
        std::filesystem::remove_all(folder.path / "saves");
        ClearRequests();
        hardcore = c.hard;
        if (c.key) {
            uint16_t key = VK_F1 + 7;
            form->FormKeyUp(nullptr, key, {});
        } else {
            form->ClickGButton(28);
        }
        EXPECT_EQ(std::filesystem::exists(folder.path / SavedSetPath() / "chsave2.sav"), !c.hard);
        EXPECT_EQ(Waiting(), (std::vector<std::pair<std::string, std::string>>{
                                 c.hard ? std::pair{"s305", "s306"} : std::pair{"s34", "s35"}}));
    }

    // In hardcore the level reached is saved at once, the player on its start.
    std::filesystem::create_directories(folder.path / "levels");
    mapid = "map_0";
    startx = 6;
    starty = 2;
    SaveMap(gamedir + "\\levels\\map_0.map", true);
    mapid = "fen";
    levelno = -1;
    hardcore = true;
    form->ChangeLevelNormally();
    const std::string set = (folder.path / SavedSetPath()).string();
    EXPECT_EQ(ReadMapFile(set + "saved.map").mapid, "map_0");
    const TPlayerState saved = LoadPlayer(set + "chsave2.sav", mapmaxx, mapmaxy, player);
    EXPECT_EQ(std::tuple(saved.playerx, saved.playery, saved.levelno), std::tuple(6, 2, 0));
}

TEST_F(SavedGame, TheMainMenuAndTheCharacterScreenSaveNothingAndSaySoWhileAGameBehindTheMenuIsSaved)
{
    form->SaveGame();
    const std::string saved = SavedFile("chsave1.sav");
    player.name = "another";
    struct TCase {
        const char* what;
        std::string map;
        bool ingame, mmmode, chargen, written;
    };
    const TCase cases[] = {
        {"the main menu", "mm_map", false, true, false, false},
        {"the character screen", "mm_map", true, false, true, false},
        {"the menu over a game", "fen", false, true, false, true},
    };
    for (const TCase& c : cases) {
        for (const bool key : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (key ? " F8" : " button"));
            mapid = c.map;
            ingame = c.ingame;
            mmmode = c.mmmode;
            chargen = c.chargen;
            ClearRequests();
            if (key) {
                uint16_t f8 = VK_F1 + 7;
                form->FormKeyUp(nullptr, f8, {});
            } else {
                form->ClickGButton(28);
            }
            EXPECT_EQ(SavedFile("chsave1.sav") != saved, c.written);
            // The button tells either way; the key acts only where the game is saved.
            using TTold = std::vector<std::pair<std::string, std::string>>;
            const TTold told = c.written ? TTold{{"s34", "s35"}}
                               : key     ? TTold{}
                                         : TTold{{"Not saved", "No game is in play: nothing is saved."}};
            EXPECT_EQ(Waiting(), told);
        }
    }
    chargen = mmmode = false;
}

// Saved games of earlier versions as they lie on a player's disk, each kept as a fixture of this game (the player
// on (3, 4) facing -x, card 4): the set of the version before, flat in the saves folder with a record that has no
// line of its own; and an earlier version's flat set without a record beside a set folder whose recorded set was
// damaged after it was saved (its journal changed), which the marker names. Each loads, the next F8 saves, and the
// set loaded stays beside the new one.
TEST_F(SavedGame, SavesOfEarlierVersionsLoadAndTheNextF8SavesBesideThem)
{
    struct TCase {
        const char* fixture;
        bool passedOver;
    };
    for (const TCase c : {TCase{"previous-version", false}, TCase{"flat-beside-damaged", true}}) {
        SCOPED_TRACE(c.fixture);
        const std::filesystem::path saves = folder.path / "saves";
        std::filesystem::remove_all(saves);
        std::filesystem::copy(std::filesystem::path(MIREFALL_FIXTURES) / "saves" / c.fixture, saves,
                              std::filesystem::copy_options::recursive);
        PlaceAt(5, 5);
        activecard = 0;
        ClearRequests();
        form->LoadGame();
        EXPECT_EQ(std::tuple(playerx, playery, lookside, activecard), std::tuple(3, 4, 2, 4));
        ASSERT_EQ(Waiting().size(), c.passedOver ? 1u : 0u);
        if (c.passedOver) {
            EXPECT_EQ(Waiting()[0].first, "Saved game passed over");
            EXPECT_TRUE(HoldsWrapped(Waiting()[0].second, "cannot be loaded: jseq.txt: the file is not as the save "
                                                          "wrote it"))
                << Waiting()[0].second;
        }
        const std::string flat = folder.Read("saves/chsave2.sav");

        ClearRequests();
        activecard = 6;
        uint16_t f8 = VK_F1 + 7;
        form->FormKeyUp(nullptr, f8, {});
        EXPECT_EQ(Waiting(), (std::vector<std::pair<std::string, std::string>>{{"s34", "s35"}}));
        EXPECT_NE(SavedSetPath(), "saves/");
        EXPECT_EQ(BytesDiffer(folder.Read("saves/chsave2.sav"), flat), "") << "the set loaded stays";
        activecard = 0;
        ClearRequests();
        form->LoadGame();
        EXPECT_EQ(activecard, 6);
        EXPECT_TRUE(Waiting().empty());
    }
}

// A saves folder with room for two sets and a bit: four F8 in a row each save. Where the new set does not fit,
// the save before the current one is given up for it and the player is told so with "Saved"; the set a load reads
// is never removed before the new one is marked.
TEST_F(SavedGame, FourF8OnADiskWithRoomForTwoSetsEachSaveAndSayWhatWasGivenUp)
{
    form->SaveGame();
    const std::filesystem::path saves = std::filesystem::canonical(folder.path / "saves");
    const std::uintmax_t set = BytesUnder(saves);
    for (const auto& entry : std::filesystem::directory_iterator(saves)) std::filesystem::remove_all(entry.path());
    const TSaveQuota disk(saves.string(), set * 5 / 2);
    std::string marked;
    std::vector<std::string> removedWhileMarked;
    const TStepHook steps([&](const std::string& step) {
        if (step == "removed " + marked) removedWhileMarked.push_back(step);
        if (step.starts_with("switched ")) marked.clear();
    });
    for (int32_t card = 1; card <= 4; ++card) {
        SCOPED_TRACE(card);
        marked = card == 1 ? "" : (folder.path / SavedSetPath()).string();
        if (!marked.empty()) marked = (std::filesystem::canonical(marked) / "").string();
        ClearRequests();
        activecard = card;
        uint16_t f8 = VK_F1 + 7;
        form->FormKeyUp(nullptr, f8, {});
        ASSERT_EQ(Waiting().size(), 1u);
        EXPECT_EQ(Waiting()[0].first, "s34") << Waiting()[0].second;
        EXPECT_EQ(HoldsWrapped(Waiting()[0].second, "The disk was full: the game saved on "), card >= 3)
            << Waiting()[0].second;
        EXPECT_TRUE(HoldsWrapped(Waiting()[0].second, "s35")) << Waiting()[0].second;
        EXPECT_LE(BytesUnder(saves), set * 5 / 2);
    }
    EXPECT_EQ(removedWhileMarked, std::vector<std::string>{});
    activecard = 0;
    ClearRequests();
    form->LoadGame();
    EXPECT_EQ(activecard, 4);
}
