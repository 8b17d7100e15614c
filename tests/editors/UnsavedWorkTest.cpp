// Unsaved work in every editor window: a value changed and then dropped by another record, the window closed, the
// game quitting, a new game or a loaded game brings the one question naming the work, and Cancel keeps the edit
// and everything else as it was. Work on the level is the editors', whatever their windows show: a level change, a
// death and quitting ask about it with the windows hidden, and at a death Yes writes it into the map's own files.
#include "AllEditorsFixture.h"
#include "MachineSkip.h"

#include "UGH_levelplay.h"
#include "UnwritableFiles.h"
#include "VirtualKeys.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

class UnsavedWork : public AllEditorsFixture {};

// A line chosen in a list as the user does.
void choose(TListBox* list, int line)
{
    list->SetItemIndex(line);
    list->OnClick(list);
}

// What a test does with one editor: shows a record, changes a value, checks that the change and the record shown
// are still there, and asks for another record (none for the debug console, which edits its list in place).
struct TEditorCase {
    const char* Name;
    std::function<TForm*()> Window;
    std::function<void()> ShowRecord;
    std::function<void()> Change;
    std::function<bool()> Kept;
    std::function<void()> AnotherRecord;
    // How the question names the work.
    std::string What;
};

TEST_F(UnsavedWork, EveryEditorAsksBeforeItsChangeIsDroppedAndCancelKeepsIt)
{
    // The values the map and the monster list change to.
    bool wall = false, allowed = false;
    const std::vector<TEditorCase> cases = {
        {"map", [this] { return editor.get(); }, [] {},
         [&wall] { levelgrid[1][1].wall = wall = !levelgrid[1][1].wall; }, [&wall] { return levelgrid[1][1].wall == wall; },
         [this] { editor->Open1->Click(); }, "The map \"The Flooded Cellar\" (startmap)"},
        {"light source", [this] { return lights.get(); },
         [this] {
             lights->Edit0->SetText("0");
             lights->Button1->Click();
         },
         [this] { lights->Edit13->SetText("12345"); },
         [this] { return lights->Edit13->Text() == "12345" && lights->Edit0->Text() == "0"; },
         [this] { choose(lights->ListBox1, 1); }, "Light slot 0"},
        {"free mesh", [this] { return freeMesh.get(); }, [] {}, [this] { freeMesh->Edit1->SetText("777"); },
         [this] { return freeMesh->Edit1->Text() == "777" && freeMesh->ComboBox1->ItemIndex() == 0; },
         [this] {
             freeMesh->ComboBox1->SetItemIndex(1);
             freeMesh->ComboBox1Change(nullptr);
         },
         "Free mesh 0"},
        {"card", [this] { return card.get(); },
         [this] {
             card->Edit1->SetText("0");
             card->Button1->Click();
         },
         [this] { card->LabeledEdit9->SetText("Edited"); },
         [this] { return card->LabeledEdit9->Text() == "Edited" && card->Edit1->Text() == "0"; },
         [this] {
             card->Edit1->SetText("1");
             card->Button1->Click();
         },
         "Card 0 \"Edited\""},
        {"character", [this] { return character.get(); },
         [this] {
             character->Edit1->SetText("0");
             character->Button1->Click();
         },
         [this] { character->LabeledEdit2->SetText("77"); },
         [this] { return character->LabeledEdit2->Text() == "77" && character->Edit1->Text() == "0"; },
         [this] { choose(character->ListBox1, 1); }, "Monster 0 \"Cellar rat\""},
        {"item", [this] { return item.get(); },
         [this] {
             item->LabeledEdit4->SetText("1");
             item->Button1->Click();
         },
         [this] { item->LabeledEdit5->SetText("42"); },
         [this] { return item->LabeledEdit5->Text() == "42" && item->LabeledEdit4->Text() == "1"; },
         [this] { choose(item->ListBox1, 2); }, "Item 1 \"Mire moss\""},
        {"perk", [this] { return perk.get(); },
         [this] {
             perk->Edit1->SetText("4");
             perk->Button2->Click();
         },
         [this] { perk->Edit2->SetText("Renamed"); },
         [this] { return perk->Edit2->Text() == "Renamed" && perk->Edit1->Text() == "4"; },
         [this] { choose(perk->ListBox1, 5); }, "Perk 4 \"Renamed\""},
        {"text", [this] { return text.get(); },
         [this] {
             text->Edit1->SetText("1");
             text->Edit2->SetText("en");
             text->Button2->Click();
         },
         [this] { text->Memo2->SetText("edited"); },
         [this] { return text->Memo2->Text() == "edited" && text->Edit1->Text() == "1"; },
         [this] {
             text->Edit1->SetText("2");
             text->Button2->Click();
         },
         "The text of text/en/txt_1_h.txt and text/en/txt_1.txt"},
        {"monster list", [this] { return monsterList.get(); }, [this] { monsterList->Button1->Click(); },
         [this, &allowed] {
             allowed = !mapmonsters[3];
             monsterList->CheckListBox1->SetChecked(3, allowed);
             monsterList->CheckListBox1ClickCheck(nullptr);
         },
         [&allowed] { return mapmonsters[3] == allowed; },
         [this] { monsterList->Button1->Click(); }, "The monster list of map startmap"},
        {"debug console", [this] { return debug.get(); },
         [this] {
             spritelist = {{"torch", 1, 20, 20}};
             debug->FormShow(nullptr); // as the window shows after the game read its list
             debug->Button6->Click();
             choose(debug->ListBox1, 0);
         },
         [this] { debug->Edit8->SetText("33"); }, [this] { return debug->Edit8->Text() == "33"; }, nullptr,
         "The debug console's sprite-list entry 0 \"torch\""},
        {"variables", [this] { return variables.get(); },
         [this] {
             variables->Edit1->SetText("3");
             variables->Button1->Click();
         },
         [this] { variables->Edit2->SetText("99"); },
         [this] { return variables->Edit2->Text() == "99" && variables->Edit1->Text() == "3"; },
         [this] {
             variables->Edit1->SetText("4");
             variables->Button1->Click();
         },
         "Int variable 3"},
    };

    const std::string unsaved = " has changes that are not saved. Save them?";
    for (const TEditorCase& c : cases) {
        TForm& window = *c.Window();
        window.Show();
        c.ShowRecord();
        c.Change();
        const bool changedValue = c.Kept();
        ASSERT_TRUE(changedValue) << c.Name;

        std::vector<TWorkTrigger> triggers = PathsThatReplaceTheWork(window);
        if (c.AnotherRecord) triggers.insert(triggers.begin(), {"another record", c.AnotherRecord});
        for (const TWorkTrigger& t : triggers) {
            messages.clear();
            answers.clear();
            const bool wasInGame = ingame;
            t.Run(); // answered Cancel: no answer is queued for the editor's question
            ASSERT_FALSE(messages.empty()) << c.Name << ", " << t.Name;
            EXPECT_EQ(messages.back(), c.What + unsaved) << c.Name << ", " << t.Name;
            EXPECT_EQ(std::count_if(messages.begin(), messages.end(),
                                    [](const std::string& text) {
                                        return text.find("changes that are not saved") != std::string::npos;
                                    }),
                      1)
                << c.Name << ", " << t.Name << ": one question";
            EXPECT_TRUE(c.Kept()) << c.Name << ", " << t.Name;
            EXPECT_TRUE(window.Visible()) << c.Name << ", " << t.Name;
            EXPECT_EQ(ingame, wasInGame) << c.Name << ", " << t.Name;
            EXPECT_FALSE(exiting) << c.Name << ", " << t.Name;
        }
        // No drops the change: the window closes without saving, and the next editor is asked about alone.
        answers.push_back(mrNo);
        window.Close();
        EXPECT_FALSE(window.Visible()) << c.Name;
    }
}

// The files of a map, its .map and those of its folder, by their paths in the levels folder, with their bytes.
using TMapFiles = std::map<std::string, std::string>;

TMapFiles MapFiles(const std::string& id)
{
    TMapFiles files;
    const std::filesystem::path levels = GamePath("\\levels");
    std::vector<std::filesystem::path> paths{levels / (id + ".map")};
    if (std::filesystem::is_directory(levels / id))
        for (const auto& entry : std::filesystem::recursive_directory_iterator(levels / id))
            if (entry.is_regular_file()) paths.push_back(entry.path());
    for (const std::filesystem::path& path : paths) {
        std::ifstream in(path, std::ios::binary);
        files[path.lexically_relative(levels).generic_string()] = {std::istreambuf_iterator<char>(in), {}};
    }
    return files;
}

// A question about unsaved work: about one or several works, asked first or after a save that did not happen.
bool AboutWork(const std::string& text)
{
    return text.find("changes that are not saved") != std::string::npos ||
           text.find(" was not saved. ") != std::string::npos || text.starts_with("These were not saved:");
}

std::vector<std::string> TextsOf(const std::vector<TMessageBoxRequest>& boxes)
{
    std::vector<std::string> texts;
    for (const TMessageBoxRequest& box : boxes) texts.push_back(box.Text);
    return texts;
}

// The map's files back as they were: those made since go.
void PutBack(const std::string& id, const TMapFiles& files)
{
    const std::filesystem::path levels = GamePath("\\levels");
    for (const auto& [name, bytes] : MapFiles(id))
        if (!files.contains(name)) std::filesystem::remove(levels / name);
    for (const auto& [name, bytes] : files) std::ofstream(levels / name, std::ios::binary) << bytes;
}

class LevelWork : public UnsavedWork {
protected:
    void SetUp() override
    {
        UnsavedWork::SetUp();
        editor->FormShow(editor.get());
        ingame = true;
        mmmode = false;
    }

    // The questions about unsaved work among the messages.
    std::vector<std::string> Questions() const
    {
        std::vector<std::string> questions;
        for (const std::string& text : messages)
            if (AboutWork(text)) questions.push_back(text);
        return questions;
    }
};

// Every editor window the Editors menu opens, and the map editor: for each record of its work on the level, a field
// changed, then its window and the map editor hidden (as minimised: hiding asks nothing). An exit and quitting ask
// about it and Cancel keeps it; a death asks once before the level goes, and Yes writes the map's own files byte for
// byte as the editors' own saves write what they show (the record's save, then the map's), and the map read again
// shows the field as it was changed.
// The records in six shares, so that each test stays short under load: record i in share i % 6. A share that reaches
// no record fails.
class LevelWorkShare : public LevelWork, public testing::WithParamInterface<int> {
public:
    static constexpr std::size_t cShares = 6;

protected:
    // A record of the level's work and the window that shows it.
    struct TLevelRecord {
        TForm* Window;
        TEditorWork* Work;
        TRecordPart* Record;
    };
    // The records of the level's work of every editor window, in the windows' order, those of this share.
    std::vector<TLevelRecord> ShareOfTheLevelsRecords()
    {
        std::vector<TLevelRecord> all;
        for (TForm* window : EditorWindows())
            for (TEditorWork* work : EditorWorks(*window))
                if (work->OfTheLevel())
                    for (TRecordPart* record : work->Records()) all.push_back({window, work, record});
        std::vector<TLevelRecord> share;
        for (std::size_t i = static_cast<std::size_t>(GetParam()); i < all.size(); i += cShares)
            share.push_back(all[i]);
        return share;
    }
};

INSTANTIATE_TEST_SUITE_P(Records, LevelWorkShare, testing::Range(0, static_cast<int>(LevelWorkShare::cShares)));

TEST_P(LevelWorkShare, EveryLevelRecordOfAHiddenWindowIsAskedAboutAndYesAtADeathWritesItIntoTheMap)
{
    const TMapFiles original = MapFiles("startmap");
    const std::vector<TLevelRecord> share = ShareOfTheLevelsRecords();
    ASSERT_FALSE(share.empty()) << "share " << GetParam() << " of " << cShares << " reaches no record of the level";
    for (const auto& [window, work, record] : share) {
        // The record on the start map in play, its field changed; false when it has none to change.
        std::optional<TFieldChange> change;
        const auto changeTheRecord = [&] {
            PutBack("startmap", original);
            LoadMap(GamePath("\\levels\\startmap.map"));
            ingame = true;
            mmmode = false;
            window->Show();
            ShowFirstRecord(*record);
            change = ChangeSomeField(*record);
            return change.has_value();
        };
        ASSERT_TRUE(changeTheRecord()) << window->Caption() << ": a record of the level with no field to change";
        SCOPED_TRACE(window->Caption() + ": " + change->Caption);

        // As the editors' saves write it: the record's own save, then the map editor's.
        ASSERT_TRUE(work->SaveChanged());
        for (TEditorWork* mapWork : EditorWorks(*editor)) ASSERT_TRUE(mapWork->SaveChanged());
        const TMapFiles saved = MapFiles("startmap");
        EXPECT_NE(saved, original) << "the editors' saves wrote nothing";

        ASSERT_TRUE(changeTheRecord());
        window->Hide();
        editor->Hide();
        const std::vector<TWorkTrigger> waiting = {
            {"an exit", [this] { main->ChangeLevelNormally(); }},
            {"quitting", [this] {
                 answers.push_back(mrYes); // the game's own question: quit
                 bool canClose = true;
                 main->FormCloseQuery(main.get(), canClose);
                 EXPECT_FALSE(canClose);
             }}};
        for (const TWorkTrigger& path : waiting) {
            messages.clear();
            path.Run(); // Cancel, the default
            EXPECT_EQ(Questions().size(), 1u) << path.Name;
            EXPECT_EQ(mapid, "startmap") << path.Name;
            EXPECT_TRUE(change->Shows()) << path.Name;
        }

        messages.clear();
        answers = {mrYes};
        main->KillPlayer();
        answers.clear();
        EXPECT_EQ(Questions().size(), 1u) << "a death";
        EXPECT_EQ(mapid, "mm_map");
        EXPECT_FALSE(work->Changed());
        EXPECT_FALSE(editor->MapChanged());
        EXPECT_TRUE(MapFiles("startmap") == saved) << "the death's Yes wrote another map than the saves";

        LoadMap(GamePath("\\levels\\startmap.map"));
        window->Show();
        ShowFirstRecord(*record);
        EXPECT_TRUE(change->Shows()) << "the map read again";
        window->Hide();
    }
}

// A name typed in another language than the game's goes, at a death, into that language's name file.
TEST_F(LevelWork, ANameTypedInAnotherLanguageGoesIntoItsFileAtADeath)
{
    editor->ComboBox10->SetText("ru");
    editor->ComboBox10->OnChange(editor->ComboBox10);
    editor->Edit49->SetText("Затопленный погреб");
    answers = {mrYes};
    main->KillPlayer();
    EXPECT_EQ(Questions().size(), 1u);
    EXPECT_EQ(folder.Read("levels/startmap/mapname_ru.txt"), "Затопленный погреб\r\n");
    EXPECT_EQ(folder.Read("levels/startmap/mapname_en.txt").rfind("The Flooded Cellar", 0), 0u);
}

// A box refused at a death is named, and the question comes again, saying the work was not saved and offering to
// mend it: "Drop" drops it, and no file changes.
TEST_F(LevelWork, ABoxRefusedAtADeathIsNamedAndAskedAboutAgain)
{
    editor->Edit26->SetText("x");
    const TMapFiles before = MapFiles("startmap");
    answers = {mrYes, mrNo};
    main->KillPlayer();
    const std::string map = "The map \"The Flooded Cellar\" (startmap)";
    EXPECT_THAT(Questions(),
                testing::ElementsAre(map + " has changes that are not saved. Play leaves the level: save them now?",
                                     map + " was not saved. Play leaves the level: mend it in its editor (play waits "
                                           "until it is saved or its editor closed), save it again, or drop it?"))
        << testing::PrintToString(messages);
    EXPECT_THAT(messages, testing::Contains(testing::HasSubstr("Nothing is saved")));
    EXPECT_TRUE(MapFiles("startmap") == before);
    EXPECT_EQ(mapid, "mm_map");
    EXPECT_FALSE(editor->MapChanged());
}

// A work of the level whose save raises (a file that cannot be written, as a save says it): at a death the failure
// is told in the save's own words, nothing is said saved, the question comes again naming the work with "Mend" the
// default, and "Drop" ends the death in the menu with its message.
TEST_F(LevelWork, ASaveThatRaisesAtADeathIsToldInItsOwnWordsAndTheDeathGoesOn)
{
    bool changed = true, dropped = false;
    const TUnsavedWorkRegistration raising(TUnsavedWork{
        nullptr, [] { return std::string("The raising work"); }, [&changed] { return changed; },
        []() -> bool { throw Exception("levels/startmap.map cannot be written: Read-only file system"); },
        [&] {
            changed = false;
            dropped = true;
        },
        true});
    std::vector<TMessageBoxRequest> shown;
    SetMessageBoxHook([&shown](const TMessageBoxRequest& request) {
        shown.push_back(request);
        if (!AboutWork(request.Text)) return request.Default;
        return shown.size() == 1 ? mrYes : mrNo;
    });
    main->KillPlayer();
    ASSERT_EQ(shown.size(), 3u) << testing::PrintToString(TextsOf(shown));
    EXPECT_EQ(shown[1].Kind, mtError);
    EXPECT_EQ(shown[1].Text, "The raising work was not saved: levels/startmap.map cannot be written: Read-only file system");
    EXPECT_EQ(shown[2].Text, "The raising work was not saved. Play leaves the level: mend it in its editor (play waits "
                             "until it is saved or its editor closed), save it again, or drop it?");
    EXPECT_EQ(shown[2].Default, mrCancel) << "Return takes another answer than Mend";
    EXPECT_TRUE(dropped);
    EXPECT_EQ(mapid, "mm_map");
    EXPECT_TRUE(mmmode);
    EXPECT_EQ(rfqueue[1].ttl_text, strarr[128]) << "the death's message";
}

// A level that comes from a saved game holds the state of play: at a death the one question about the work says
// what saving it means, and its Yes writes the level as it stands, edit and all, with no second question. Where play
// waits, the map's save still asks its own question.
TEST_F(LevelWork, ADeathOnALoadedGamesLevelAsksOneQuestionThatSaysWhatSavingMeans)
{
    ForgetPlay(true);
    const bool wall = !levelgrid[1][1].wall;
    levelgrid[1][1].wall = wall;
    answers = {mrYes};
    main->KillPlayer();
    ASSERT_EQ(Questions().size(), 1u) << testing::PrintToString(messages);
    EXPECT_THAT(Questions()[0], testing::HasSubstr("Play leaves the level: save them now?"));
    EXPECT_THAT(Questions()[0], testing::HasSubstr("The level comes from a saved game"));
    EXPECT_THAT(messages, testing::Not(testing::Contains(testing::HasSubstr("has been played"))));
    EXPECT_THAT(messages, testing::Contains(testing::StartsWith("save complete: levels/startmap.map")));
    EXPECT_EQ(ReadMapFile(GamePath("\\levels\\startmap.map")).levelgrid[1][1].wall, wall);
    EXPECT_EQ(mapid, "mm_map");

    LoadMap(GamePath("\\levels\\startmap.map"));
    ingame = true;
    mmmode = false;
    ForgetPlay(true);
    levelgrid[1][1].wall = !wall;
    messages.clear();
    answers = {mrYes, mrCancel};
    main->ChangeLevelNormally();
    EXPECT_THAT(messages, testing::Contains(testing::HasSubstr("has been played: it comes from a saved game")));
    EXPECT_EQ(mapid, "startmap") << "the save did not happen: the exit waits";
}

// The questions name the map by the name it has now: the name typed, not the one the level was read with.
TEST_F(LevelWork, TheQuestionNamesTheMapByItsNameNow)
{
    editor->Edit49->SetText("The Drained Cellar");
    main->ChangeLevelNormally();
    EXPECT_THAT(Questions(), testing::ElementsAre(testing::StartsWith("The map \"The Drained Cellar\" (startmap)")));
}

// Work in three editors, the map's shown, the monster list's hidden and a light slot's with its window minimised: an
// exit, quitting and a death each ask one question that names all three; Cancel keeps them. Where the game drops
// what every editor holds, work that is not the level's (a card) is named too; where play leaves the level it is
// named as kept, not the level's, and stays. "Drop all" at a death drops the level's work and writes nothing.
TEST_F(LevelWork, OneQuestionNamesTheWorkOfEveryEditor)
{
    const TMapFiles before = MapFiles("startmap");
    levelgrid[1][1].wall = !levelgrid[1][1].wall;
    monsterList->Show();
    monsterList->Button1->Click();
    const bool allowed = !mapmonsters[3];
    monsterList->CheckListBox1->SetChecked(3, allowed);
    monsterList->CheckListBox1ClickCheck(nullptr);
    monsterList->Hide();
    lights->Show();
    lights->Edit0->SetText("0");
    lights->Button1->Click();
    lights->Edit13->SetText("12345");
    lights->SetWindowState(wsMinimized);
    card->Show();
    card->Edit1->SetText("0");
    card->Button1->Click();
    card->LabeledEdit9->SetText("Edited");
    card->Hide();
    // In the order the editors registered their work.
    const std::string heading = "These have changes that are not saved:\n- The map \"The Flooded Cellar\" (startmap)\n",
                      level = "- The monster list of map startmap\n- Light slot 0\n",
                      kept = "Not the level's, kept as they are:\n- Card 0 \"Edited\"\n",
                      ending = "Save all, drop all, or cancel?";
    // An exit asks about the level's work; quitting, a new game and a loaded game about every editor's.
    std::vector<TWorkTrigger> paths{{"an exit", [this] { main->ChangeLevelNormally(); }}};
    for (const TWorkTrigger& path : PathsThatReplaceTheWork(*editor))
        if (std::string(path.Name) != "closing the window") paths.push_back(path);
    for (const TWorkTrigger& path : paths) {
        messages.clear();
        path.Run(); // Cancel, the default
        const std::string question = std::string(path.Name) == "an exit"
                                         ? heading + level + kept + ending
                                         : heading + "- Card 0 \"Edited\"\n" + level + ending;
        EXPECT_THAT(Questions(), testing::ElementsAre(question)) << path.Name;
        EXPECT_EQ(mapid, "startmap") << path.Name;
        EXPECT_TRUE(editor->MapChanged() && mapmonsters[3] == allowed && lights->Edit13->Text() == "12345" &&
                    card->LabeledEdit9->Text() == "Edited")
            << path.Name << ": Cancel keeps every work";
    }

    messages.clear();
    answers = {mrNo}; // "Drop all"
    main->KillPlayer();
    EXPECT_THAT(Questions(), testing::ElementsAre(heading + level + kept + "Play leaves the level: save all, or drop all?"));
    EXPECT_TRUE(MapFiles("startmap") == before) << "\"Drop all\" wrote a file";
    EXPECT_EQ(mapid, "mm_map");
    EXPECT_EQ(card->LabeledEdit9->Text(), "Edited") << "work that is not the level's stays";
    for (TEditorWork* work : EditorWorks(*card)) EXPECT_TRUE(work->Changed());
}

// No question about the work of several editors opens under another one or under the load screen: a path reached
// then does not go on where it could wait, and goes on unasked where it could not.
TEST_F(LevelWork, NoQuestionOpensWhileOneIsHeld)
{
    levelgrid[1][1].wall = !levelgrid[1][1].wall;
    {
        const TWorkQuestionsHeld held;
        EXPECT_FALSE(MayDropAllUnsavedWork());
        EXPECT_FALSE(MayPlayReplaceLevel(TPlayWaits::Yes));
        EXPECT_FALSE(MayPlayReplaceLevel(TPlayWaits::No));
        EXPECT_THAT(Questions(), testing::IsEmpty());
    }
    // An exit taken while the question about an exit is open (a key handled while it waits) asks nothing more.
    std::vector<std::string> asked;
    SetMessageBoxHook([&](const TMessageBoxRequest& request) {
        asked.push_back(request.Text);
        if (asked.size() == 1) {
            EXPECT_FALSE(MayPlayReplaceLevel(TPlayWaits::Yes));
        }
        return mrCancel;
    });
    EXPECT_FALSE(MayPlayReplaceLevel(TPlayWaits::Yes));
    EXPECT_EQ(asked.size(), 1u) << testing::PrintToString(asked);
    EXPECT_TRUE(editor->MapChanged());
}

// A death, or the story's end, called while a question is open (a script's word, a battle's last blow) waits for
// its answer: the level stays and nothing is asked under the question. The first frame after it goes on with it,
// with the one question about the work.
TEST_F(LevelWork, ADeathCalledWhileAQuestionIsOpenWaitsForTheAnswerThenAsksOnce)
{
    const std::vector<std::pair<const char*, std::function<void()>>> departures{
        {"a death", [this] { main->KillPlayer(); }}, {"the story's end", [this] { main->EndGame(); }}};
    for (const auto& [name, depart] : departures) {
        SCOPED_TRACE(name);
        LoadMap(GamePath("\\levels\\startmap.map"));
        ingame = true;
        mmmode = false;
        levelgrid[1][1].wall = !levelgrid[1][1].wall;
        std::vector<std::string> asked;
        std::string levelAfterTheCall;
        SetMessageBoxHook([&](const TMessageBoxRequest& request) {
            asked.push_back(request.Text);
            if (asked.size() == 1) {
                depart();
                levelAfterTheCall = mapid;
            }
            return mrCancel;
        });
        main->ChangeLevelNormally(); // its question open, the departure comes
        EXPECT_EQ(asked.size(), 1u) << "asked under the question: " << testing::PrintToString(asked);
        EXPECT_EQ(levelAfterTheCall, "startmap") << "the level went under the question";
        EXPECT_EQ(mapid, "startmap") << "Cancel stays";
        ASSERT_TRUE(main->duedeparture) << "the departure was dropped";

        asked.clear();
        SetMessageBoxHook([&](const TMessageBoxRequest& request) {
            asked.push_back(request.Text);
            return request.Buttons == mbsOK ? request.Default : mrNo;
        });
        main->GoOnWithDueDeparture();
        EXPECT_THAT(asked, testing::ElementsAre(testing::HasSubstr("Play leaves the level")));
        EXPECT_EQ(mapid, "mm_map");
        EXPECT_TRUE(mmmode);
        EXPECT_FALSE(main->duedeparture);
    }
}

// The paths by which play leaves the level, as the player takes them: where play waits (an exit, a new game, a load,
// quitting) Cancel keeps the level; where it cannot (a death, the story's end), the path goes on once its question is
// answered.
struct TLeavingPath {
    const char* Name;
    std::function<void(TForm1&)> Take;
    bool Waits;
};

// Whether quitting was let through (the path "Quit").
bool vMayClose = false;

const std::vector<TLeavingPath> cLeavingPaths{
    {"Death", [](TForm1& game) { game.KillPlayer(); }, false},
    {"TheEnd", [](TForm1& game) { game.EndGame(); }, false},
    {"Exit", [](TForm1& game) { game.ChangeLevelNormally(); }, true},
    {"F6",
     [](TForm1& game) {
         uint16_t key = VK_F1 + 5;
         game.FormKeyUp(&game, key, TShiftState{});
     },
     true},
    {"NewGame", [](TForm1& game) { game.NGLaunch(); }, true},
    {"NewGamesStartMap",
     [](TForm1& game) {
         chargen = true;
         game.StartNewGame();
         chargen = false;
     },
     true},
    {"Load", [](TForm1& game) { game.LoadGame(); }, true},
    {"Quit",
     [](TForm1& game) {
         vMayClose = true;
         game.FormCloseQuery(&game, vMayClose); // its own question answered Yes
     },
     true},
};

// How a save is made to fail, and how the designer then mends the work: every file and folder of the levels
// unwritable (then writable again, and the work saved by its editor's own save); a level without a map id whose
// saves ask for a name, given one that is none, "a/b" (then the work's window closed, its question answered No); a
// number box of the work holding a value it refuses, "6x" for "6" (then the box mended and the work saved by its
// editor's own save; where the work has no number box, the map's holds the value).
enum class TSaveFault { UnwritableFiles, BadName, RefusedValue };

// The windows with work of the level in six shares, a window's works in one, so that each test stays short under load
// (a death builds the level twice: as its work is dropped, and for the menu): window i in share i % 6. The map
// editor's script, whose save names its own file and so cannot meet a bad name, goes with its map, which does.
class LevelWorkSaveFails : public LevelWork,
                           public testing::WithParamInterface<std::tuple<std::size_t, TSaveFault, int>> {
public:
    static constexpr int cShares = 6;

protected:
    // Each work of the level, found as the game finds the work it asks about (every window with registered work,
    // in the order they registered), with the first of its records: its window, it and its record; those of this
    // test's share.
    struct TLevelRecord {
        TForm* Window;
        TEditorWork* Work;
        TRecordPart* Record;
    };
    std::vector<TLevelRecord> ShareOfTheLevelsWorks()
    {
        std::vector<TLevelRecord> share;
        int windows = 0;
        for (TForm* window : UnsavedWorkWindows()) {
            std::vector<TLevelRecord> works;
            for (TEditorWork* work : EditorWorks(*window))
                if (work->OfTheLevel() && !work->Records().empty())
                    works.push_back({window, work, work->Records().front()});
            if (!works.empty() && windows++ % cShares == std::get<2>(GetParam()))
                share.insert(share.end(), works.begin(), works.end());
        }
        return share;
    }
    // Every work of the level back as stored.
    static void DropTheLevelsWork()
    {
        for (TEditorWork* work : TheLevelsWork(false)) work->Drop();
    }
    // The works of the level, those with changes where changed.
    static std::vector<TEditorWork*> TheLevelsWork(bool changed)
    {
        std::vector<TEditorWork*> works;
        for (TForm* window : UnsavedWorkWindows())
            for (TEditorWork* work : EditorWorks(*window))
                if (work->OfTheLevel() && (!changed || work->Changed())) works.push_back(work);
        return works;
    }
    // The first number box of the record that shows a field: its text made one it refuses; null where it has none.
    static TEdit* RefuseANumberBox(const TRecordPart& record)
    {
        for (const TBoundControl& control : record.Controls())
            if (auto* box = dynamic_cast<TEdit*>(control.Control);
                box && control.Role == TBoundRole::Field && control.Shown && (control.Whole || control.Reals)) {
                box->SetText(box->Text() + "x");
                return box;
            }
        return nullptr;
    }
};

INSTANTIATE_TEST_SUITE_P(
    Paths, LevelWorkSaveFails,
    testing::Combine(testing::Range<std::size_t>(0, cLeavingPaths.size()),
                     testing::Values(TSaveFault::UnwritableFiles, TSaveFault::BadName, TSaveFault::RefusedValue),
                     testing::Range(0, LevelWorkSaveFails::cShares)),
    [](const testing::TestParamInfo<std::tuple<std::size_t, TSaveFault, int>>& info) {
        const TSaveFault fault = std::get<1>(info.param);
        return std::string(cLeavingPaths[std::get<0>(info.param)].Name) +
               (fault == TSaveFault::BadName        ? "BadName"
                : fault == TSaveFault::RefusedValue ? "RefusedValue"
                                                    : "UnwritableFiles") +
               std::to_string(std::get<2>(info.param));
    });

// Each work of the level changed, its save made to fail, then the path taken and "Save all" answered: the player is
// told why in a box of its own; where the fault reaches every save, nothing says it was saved and no file changes;
// the question comes again naming the work,
// with "Mend" lit (Return and Esc take it) beside "Save all" and "Drop all". "Mend": the level and its work stay as
// they were (a work set into the level, as a light slot is, stays in the map's work), the work's window shows to
// mend it; where play waits the path is not taken, where it cannot the departure waits, game time standing still.
// The work mended and saved, or its window closed and its work dropped: where play waits, the path taken again asks
// nothing; where it cannot, the departure goes on by itself and ends in the menu, its message told. A work whose save
// asks for no name (a script with a file of its own) cannot meet a bad name; a share where no work meets the fault
// fails.
TEST_P(LevelWorkSaveFails, TheFailureIsToldAndTheWorkCanBeMendedBeforePlayGoesOn)
{
    const TLeavingPath& path = cLeavingPaths[std::get<0>(GetParam())];
    const TSaveFault fault = std::get<1>(GetParam());
    const std::filesystem::path levels = GamePath("\\levels");
    const std::vector<TLevelRecord> records = ShareOfTheLevelsWorks();
    ASSERT_FALSE(records.empty()) << "the share reaches no work of the level";
    int names = 0, reached = 0;
    struct THooksReset {
        ~THooksReset()
        {
            SetInputQueryHook(nullptr);
            SetFileDialogHook(nullptr);
        }
    } hooksReset;
    SetFileDialogHook([&names](const TFileDialogRequest&, std::string& name) {
        ++names;
        name = GamePath("\\levels\\a\\b");
        return true;
    });
    SetInputQueryHook([&names](const TInputQueryRequest&, std::string& typed) {
        ++names;
        typed = "a/b";
        return true;
    });
    const auto filesInLevels = [&levels] {
        return std::distance(std::filesystem::recursive_directory_iterator(levels),
                             std::filesystem::recursive_directory_iterator());
    };
    // The boxes shown while the path is taken; the texts of those shown after.
    std::vector<TMessageBoxRequest> shown;
    std::vector<std::string> later;
    int questions = 0;
    for (const auto& [window, work, record] : records) {
        LoadMap(GamePath("\\levels\\startmap.map"));
        ingame = true;
        mmmode = chargen = false;
        vMayClose = false;
        for (rqftp& request : rfqueue) request = rqftp{};
        main->duedeparture = nullptr;
        if (fault == TSaveFault::BadName) mapid.clear();
        // The editors open beside the game, as the map editor is while another is; the work's window is minimised
        // once it holds the work.
        editor->Show();
        window->Show();
        ShowFirstRecord(*record);
        const std::optional<TFieldChange> change = ChangeSomeField(*record);
        ASSERT_TRUE(change) << window->Caption() << ": a record of the level with no field to change";
        SCOPED_TRACE(window->Caption() + ": " + change->Caption);
        // The refused value in a number box of the record, or where it has none (the monster list), of the map's.
        TEdit* refused = nullptr;
        if (fault == TSaveFault::RefusedValue) {
            refused = RefuseANumberBox(*record);
            for (TEditorWork* mapWork : EditorWorks(*editor))
                if (!refused && !mapWork->Records().empty()) refused = RefuseANumberBox(*mapWork->Records().front());
            ASSERT_TRUE(refused) << "no number box to refuse";
        }
        const std::string level = mapid;
        const int32_t serial = levelserial;
        const TMapFiles files = MapFiles("startmap");
        names = 0;
        const auto folderFiles = filesInLevels();
        window->SetWindowState(wsMinimized);

        // "Save all" to the first question, the default to the next; a third is one too many.
        shown.clear();
        questions = 0;
        SetMessageBoxHook([&](const TMessageBoxRequest& request) {
            shown.push_back(request);
            if (!AboutWork(request.Text)) return request.Default;
            ++questions;
            return questions == 1 ? mrYes : request.Default;
        });
        {
            const TUnwritableFiles unwritable(fault == TSaveFault::UnwritableFiles
                                                  ? std::vector<std::filesystem::path>{levels}
                                                  : std::vector<std::filesystem::path>{});
            if (!unwritable.Made())
                SKIP_ON_THIS_MACHINE() << "files cannot be made unwritable here (root without the immutable attribute)";
            path.Take(*main);
        }
        later.clear();
        SetMessageBoxHook([&later](const TMessageBoxRequest& request) {
            later.push_back(request.Text);
            // Any question about work asked from here on: "Drop all".
            return AboutWork(request.Text) ? mrNo : request.Default;
        });
        if (fault == TSaveFault::BadName && names == 0) {
            // Its save names its own file: the fault does not reach it.
            DropTheLevelsWork();
            window->Hide();
            continue;
        }
        ++reached;

        // Asked, told, and asked again with "Mend".
        std::vector<std::size_t> asked;
        for (std::size_t i = 0; i < shown.size(); ++i)
            if (AboutWork(shown[i].Text)) asked.push_back(i);
        ASSERT_EQ(asked.size(), 2u) << testing::PrintToString(TextsOf(shown));
        EXPECT_GT(asked[1] - asked[0], 1u) << "the failed save was not told";
        // A fault of the folder or of the name reaches every save; a value refused, only its own work's.
        const bool noneSaved = fault != TSaveFault::RefusedValue;
        for (const TMessageBoxRequest& box : shown)
            if (noneSaved) {
                EXPECT_EQ(box.Text.find("Saved "), std::string::npos) << box.Text;
                EXPECT_EQ(box.Text.find("save complete"), std::string::npos) << box.Text;
            }
        const TMessageBoxRequest& again = shown[asked[1]];
        EXPECT_TRUE(again.Text.find(" was not saved. ") != std::string::npos ||
                    again.Text.starts_with("These were not saved:"))
            << again.Text;
        EXPECT_EQ(again.Buttons, mbsYesNoCancel) << again.Text;
        EXPECT_EQ(again.Default, mrCancel) << "Return takes another answer than Mend";
        EXPECT_THAT(again.Captions, testing::Contains(std::pair<TModalResult, std::string>(mrCancel, "Mend")));
        EXPECT_EQ(again.Text.find("Play leaves the level") != std::string::npos, !path.Waits) << again.Text;
        if (noneSaved) {
            EXPECT_TRUE(MapFiles("startmap") == files) << "a file was written";
            EXPECT_EQ(filesInLevels(), folderFiles) << "a file was made in the levels folder";
        }

        // Mending: the level and its work as they were (a work that went into the level, the level's), the windows
        // of the works not saved shown; the departure waits.
        EXPECT_EQ(mapid, level) << "the level stays";
        EXPECT_EQ(levelserial, serial) << "the level stays whole";
        const std::vector<TEditorWork*> notSaved = TheLevelsWork(true);
        EXPECT_FALSE(notSaved.empty()) << "no work is there to be mended";
        for (TEditorWork* each : notSaved)
            EXPECT_TRUE(each->Window()->Visible() && each->Window()->WindowState() != wsMinimized)
                << each->Window()->Caption() << ": the window did not come up";
        EXPECT_FALSE(exiting);
        EXPECT_FALSE(vMayClose) << "the game quit with work not saved";
        EXPECT_EQ(static_cast<bool>(main->duedeparture), !path.Waits) << "the departure waits";
        EXPECT_EQ(GameTimeHeld(), !path.Waits) << "game time while the work is mended";
        main->GoOnWithDueDeparture();
        EXPECT_EQ(mapid, level) << "the departure went on while the work was mended";
        EXPECT_THAT(later, testing::IsEmpty());

        // Mended: saved by its editors, or their windows closed and the work dropped.
        if (refused) refused->SetText(refused->Text().substr(0, refused->Text().size() - 1));
        EXPECT_TRUE(change->Shows()) << "with the work";
        // A save may change another work (a light slot's, the map's): it is mended in turn.
        for (std::size_t round = 0; round <= notSaved.size() && !TheLevelsWork(true).empty(); ++round)
            for (TEditorWork* each : TheLevelsWork(true)) {
                if (fault == TSaveFault::BadName) {
                    each->Window()->Close(); // its question answered No
                    EXPECT_FALSE(each->Window()->Visible());
                } else {
                    EXPECT_TRUE(each->SaveChanged()) << each->Window()->Caption() << ": the mended work did not save";
                }
            }
        EXPECT_THAT(TheLevelsWork(true), testing::IsEmpty());
        EXPECT_FALSE(GameTimeHeld()) << "game time after the work was mended";
        later.clear();
        if (path.Waits) {
            path.Take(*main);
            EXPECT_FALSE(std::any_of(later.begin(), later.end(), AboutWork)) << testing::PrintToString(later);
        } else {
            main->GoOnWithDueDeparture();
            EXPECT_EQ(mapid, "mm_map") << "play left the level";
            EXPECT_TRUE(mmmode);
            EXPECT_FALSE(main->duedeparture);
            const std::string ending = std::string(path.Name) == "Death" ? strarr[128] : strarr[242];
            EXPECT_EQ(rfqueue[1].ttl_text, ending) << "the departure's message";
        }
        DropTheLevelsWork();
        PutBack("startmap", files);
        window->Hide();
    }
    EXPECT_GT(reached, 0) << "no work of the share meets the fault";
}

} // namespace
