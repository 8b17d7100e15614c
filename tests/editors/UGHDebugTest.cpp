// The debug console over the demo adventure: frame blocks, game state and level-up, the body-part files, the sprite
// list, the global scripts, the random map's objects, the texture list, the map editor's interval and the watch.
#include "UGHDebug.h"

#include "BoxRefusal.h"
#include "EditorFixture.h"

#include "Components.h"
#include "ExtCtrls.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

namespace {

// Tests the debug console form against the fixture's game folder: each test drives the form's
// boxes and buttons, then checks the game globals, the files written and the messages recorded,
// with queued answers standing in for the user's replies to questions. SetUp switches every frame
// block on and creates the form before pointing Form14 at it, so code that reaches the form
// through that global finds it. TearDown clears the global before freeing the form and restores
// the frame blocks, levelbusy and fsinitdone so the next test starts from the same running game.
// The helpers choose a body part, fill or read its four number boxes and two flags, read a written
// file's lines and list a control's items.
class DebugConsole : public EditorFixture {
protected:
    void SetUp() override
    {
        EditorFixture::SetUp();
        // Every block on, so a test that switches one off sees only its own change in the frame's
        // calls.
        cadblocks.Fill(true);
        form.reset(new TForm14(nullptr));
        Form14 = form.get();
    }
    void TearDown() override
    {
        // Cleared before the form is freed, so the global never points at a freed form.
        Form14 = nullptr;
        form.reset();
        // The frame blocks and both flags go back to their start values, whatever the test left in
        // them.
        cadblocks.Fill(true);
        levelbusy = false;
        fsinitdone = false;
        EditorFixture::TearDown();
    }

    // Chooses the body part by sex (0, 1), part (ComboBox2's index) and id.
    void ChoosePart(int sex, int part, const std::string& id) const
    {
        // The part index picks the file's prefix, as the cases below show: 0 head, 1 hair, 2
        // hairb, 3 torso, 4 hat; the id box gives the number after the underscore.
        form->ComboBox1->SetItemIndex(sex);
        form->ComboBox2->SetItemIndex(part);
        form->Edit3->SetText(id);
    }
    void SetPartBoxes(const std::vector<std::string>& values, bool eb, bool brd) const
    {
        // The four number boxes in the order of the file's first four lines; values must hold at
        // least four entries. Edit3, the id, is not among them.
        TEdit* const boxes[] = {form->Edit1, form->Edit2, form->Edit4, form->Edit5};
        for (int i = 0; i < 4; ++i) boxes[i]->SetText(values[static_cast<size_t>(i)]);
        form->CheckBox9->SetChecked(eb);
        form->CheckBox10->SetChecked(brd);
    }
    std::vector<std::string> PartBoxes() const
    {
        return {form->Edit1->Text(), form->Edit2->Text(), form->Edit4->Text(), form->Edit5->Text()};
    }
    std::vector<std::string> Lines(const std::string& name) const
    {
        // Read from the fixture's folder, so the written file is compared line by line without its
        // line ends.
        TLineBuffer buffer;
        buffer.LoadFromFile(folder / name);
        std::vector<std::string> lines;
        for (int i = 0; i < buffer.Count(); ++i) lines.emplace_back(buffer.Line(i));
        return lines;
    }
    // Static because it reads any control's strings, the list boxes' and the memo's alike.
    static std::vector<std::string> Items(TStrings* items)
    {
        std::vector<std::string> lines;
        for (int i = 0; i < items->Count(); ++i) lines.push_back(items->Get(i));
        return lines;
    }

    std::unique_ptr<TForm14, TFreeDeleter> form;
};

TEST_F(DebugConsole, LevelUpSetsHalfTheThresholdHalvesToEven)
{
    // Each pair is a threshold and the xp it gives: 101 gives 50.5, which rounds to the even 50;
    // 103 gives 51.5, which rounds to 52; 1 gives 0.5, which rounds to 0.
    for (auto [xpreq, xp] : {std::pair{101, 50}, std::pair{103, 52}, std::pair{100, 50}, std::pair{1, 0}}) {
        form->Edit13->SetText(IntToStr(xpreq));
        form->Button16->Click();
        EXPECT_EQ(player.xpreq, xpreq);
        EXPECT_EQ(player.xp, xp) << xpreq;
    }
    player.xpreq = 777;
    // Button15 reads the player's threshold back into the box.
    form->Button15->Click();
    EXPECT_EQ(form->Edit13->Text(), "777");

    // What a saved game could not hold is refused: the game saved next must load.
    for (const char* text : {"lots", "-1"}) {
        form->Edit13->SetText(text);
        messages.clear();
        form->Button16->Click();
        EXPECT_EQ(player.xpreq, 777);
        // Each refusal leaves the stored threshold at 777 and gives exactly one message naming the
        // box and its range.
        EXPECT_EQ(messages, std::vector<std::string>{BoxRefusal("xpreq", 0, INT32_MAX)}) << text;
    }
}

TEST_F(DebugConsole, GameStateSetsBothOrNeither)
{
    levelsteps = 800;
    levelno = 2;
    form->FormShow(form.get());
    // Showing fills both boxes from the running game.
    EXPECT_EQ(form->LabeledEdit1->Text(), "800");
    EXPECT_EQ(form->LabeledEdit2->Text(), "2");

    form->LabeledEdit1->SetText("400");
    // The level number may go down to -1, so "-2" below is refused just as "three" is.
    const std::string levelRefusal = BoxRefusal("level no", -1, 1000000);
    for (const char* text : {"three", "-2"}) {
        form->LabeledEdit2->SetText(text);
        messages.clear();
        form->Button1->Click();
        // The steps box holds a valid 400, yet it is not applied while the level box is refused.
        EXPECT_EQ(levelsteps, 800) << "set with a refused box";
        EXPECT_EQ(levelno, 2);
        EXPECT_EQ(messages, std::vector<std::string>{levelRefusal}) << text;
    }
    // Steps below 0, which a saved game cannot hold, are refused first.
    form->LabeledEdit1->SetText("-1");
    messages.clear();
    form->Button1->Click();
    EXPECT_EQ(levelsteps, 800);
    EXPECT_EQ(messages, std::vector<std::string>{BoxRefusal("level steps", 0, 1000000)});
    form->LabeledEdit1->SetText("400");

    form->LabeledEdit2->SetText("3");
    form->Button1->Click();
    EXPECT_EQ(levelsteps, 400);
    EXPECT_EQ(levelno, 3);
}

TEST_F(DebugConsole, FrameBlockSwitchesActFromTheNextFrame)
{
    cadblocks[5] = false;
    form->FormShow(form.get());
    // Each checkbox shows its frame block: block 5 off, block 3 on.
    EXPECT_FALSE(form->CheckBox5->Checked());
    EXPECT_TRUE(form->CheckBox3->Checked());
    form->CheckBox5->SetChecked(true);

    std::vector<int> ran;
    // Each of blocks 1 to 8 is replaced by a recorder, so the order and gaps of a frame's calls
    // can be compared.
    for (int k = 1; k <= 8; ++k) main->FrameBlocks[k] = [&ran, k](double) { ran.push_back(k); };
    levelbusy = false;
    form->CheckBox3->SetChecked(false);
    EXPECT_FALSE(cadblocks[3]);
    main->CadencerRun(0.01);
    // Block 3 was switched off and is skipped; block 5, ticked above, runs again.
    EXPECT_EQ(ran, (std::vector<int>{1, 2, 4, 5, 6, 7, 8}));

    ran.clear();
    form->CheckBox3->SetChecked(true);
    main->CadencerRun(0.01);
    EXPECT_EQ(ran, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8}));
}

TEST_F(DebugConsole, BodyPartReadFillsTheBoxesFromTheFile)
{
    // A hair file of four lines has neither flag; the boxes of lines the file lacks read "0".
    folder.Write("bodypartdata/1/hair_4.txt", "12.5\r\n30\r\n45\r\n-2\r\n");
    folder.Write("bodypartdata/0/hair_2.txt", "10\r\n20\r\n30\r\n40\r\n-1\r\nTrue\r\n");
    folder.Write("bodypartdata/0/head_1.txt", "7\r\n8\r\n");
    // The boxes are set apart from any file, so a read is seen to replace them; because they hold
    // changes, the read first asks about them.
    SetPartBoxes({"1", "1", "1", "1"}, true, true);
    ChoosePart(1, 1, "4");
    answers.push_back(mrNo); // the boxes' changes dropped
    form->Button2->Click();
    // Cleared after the question, so the check at the end finds only messages from the reads.
    messages.clear();
    EXPECT_EQ(PartBoxes(), (std::vector<std::string>{"12.5", "30", "45", "-2"}));
    EXPECT_FALSE(form->CheckBox9->Checked());
    EXPECT_FALSE(form->CheckBox10->Checked());

    ChoosePart(0, 1, "2");
    form->Button2->Click();
    EXPECT_EQ(PartBoxes(), (std::vector<std::string>{"10", "20", "30", "40"}));
    // The fifth line, "-1", ticks CheckBox9 and the sixth, "True", ticks CheckBox10: both forms
    // read as true.
    EXPECT_TRUE(form->CheckBox9->Checked());
    EXPECT_TRUE(form->CheckBox10->Checked());

    ChoosePart(0, 0, "1");
    form->Button2->Click();
    EXPECT_EQ(PartBoxes(), (std::vector<std::string>{"7", "8", "0", "0"}));
    EXPECT_TRUE(messages.empty());

    // A missing file is named and changes no box.
    ChoosePart(0, 4, "9");
    form->Button2->Click();
    ASSERT_EQ(messages.size(), 1u);
    // The message names the file looked for, the hat prefix with id 9.
    EXPECT_NE(messages[0].find("hat_9.txt"), std::string::npos) << messages[0];
    EXPECT_EQ(PartBoxes(), (std::vector<std::string>{"7", "8", "0", "0"}));
}

TEST_F(DebugConsole, BodyPartSetWritesSixLinesAndTheGameReadsThem)
{
    ChoosePart(1, 1, "3");
    SetPartBoxes({"11", "22.5", "33", "-4"}, true, false);
    form->Button3->Click();
    EXPECT_EQ(messages, std::vector<std::string>{"Saved bodypartdata/1/hair_3.txt."});
    // The flags follow the four numbers: CheckBox9 ticked writes "-1" and CheckBox10 unticked
    // writes "0".
    EXPECT_EQ(Lines("bodypartdata/1/hair_3.txt"), (std::vector<std::string>{"11", "22.5", "33", "-4", "-1", "0"}));
    // The game's own reader gives back the same six values, so a file the console writes is one
    // the game can load.
    readbpartdata(1, bptHair, 3);
    EXPECT_EQ(bpdata[bptHair], (TBodyPartData{11, 22.5, 33, -4, true, false}));

    // Every box is checked before the file is written; a torso's proportions are whole numbers above 0.
    struct TCase {
        int part;
        std::vector<std::string> values;
        std::string message;
    };
    // The messages name each box: "w" is Edit1 and "h" is Edit2 (part 3 is a torso), and "y" is
    // Edit5. A torso's w and h must be whole numbers from 1, so both "2.5" and "0" are refused.
    const TCase cases[] = {{1, {"11", "22", "33", "y"}, "y: a number from -100000 to 100000"},
                           {1, {"w", "22", "33", "1"}, "w: a number from 0 to 100000"},
                           {3, {"3", "2.5", "0", "0"}, "h: a whole number from 1 to 100000"},
                           {3, {"0", "5", "0", "0"}, "w: a whole number from 1 to 100000"}};
    for (const TCase& c : cases) {
        messages.clear();
        ChoosePart(1, c.part, "3");
        SetPartBoxes(c.values, false, false);
        form->Button3->Click();
        EXPECT_EQ(messages, std::vector<std::string>{c.message});
    }
    // Nothing was written by the refused sets: the hair file keeps its fourth value and no torso
    // file exists.
    EXPECT_EQ(Lines("bodypartdata/1/hair_3.txt")[3], "-4");
    EXPECT_FALSE(std::filesystem::exists(folder.path / "bodypartdata/1/torso_3.txt"));

    // An id that would leave the folder is refused.
    messages.clear();
    ChoosePart(0, 0, "../../x");
    SetPartBoxes({"1", "1", "1", "1"}, false, false);
    form->Button3->Click();
    EXPECT_EQ(messages.size(), 1u);
    // The id is refused before any file is made outside the folder.
    EXPECT_FALSE(std::filesystem::exists(folder.path / "x.txt"));
}

TEST_F(DebugConsole, SetAllVisitsThePartsCountOfTheSex)
{
    namespace fs = std::filesystem;
    // The cases below read the table as two entries per part, sex 1 before sex 0: hats at 0 and 1,
    // heads at 2, hairb for sex 0 at 5.
    bodypartcounts[0] = 2; // hats, sex 1
    bodypartcounts[1] = 3; // hats, sex 0
    bodypartcounts[2] = 4; // heads, sex 1
    bodypartcounts[5] = 2; // hair, sex 0
    struct TCase {
        int sex, part;
        std::vector<std::string> files;
    };
    // A torso writes only id 0; every other part writes ids 0 up to its count minus one. The id
    // box's 7 plays no part.
    const TCase cases[] = {{0, 3, {"0/torso_0.txt"}},
                           {1, 3, {"1/torso_0.txt"}},
                           {0, 4, {"0/hat_0.txt", "0/hat_1.txt", "0/hat_2.txt"}},
                           {1, 4, {"1/hat_0.txt", "1/hat_1.txt"}},
                           {1, 0, {"1/head_0.txt", "1/head_1.txt", "1/head_2.txt", "1/head_3.txt"}},
                           {0, 2, {"0/hairb_0.txt", "0/hairb_1.txt"}}};
    for (const TCase& c : cases) {
        messages.clear();
        // The folder is emptied for each case, so the files found are this case's alone.
        fs::remove_all(folder.path / "bodypartdata");
        fs::create_directories(folder.path / "bodypartdata/0");
        fs::create_directories(folder.path / "bodypartdata/1");
        ChoosePart(c.sex, c.part, "7");
        SetPartBoxes({"3", "5", "0", "0"}, false, true);
        form->Button4->Click();
        std::vector<std::string> written;
        for (const auto& entry : fs::recursive_directory_iterator(folder.path / "bodypartdata"))
            if (entry.is_regular_file()) written.push_back(fs::relative(entry.path(), folder.path / "bodypartdata").string());
        std::sort(written.begin(), written.end());
        EXPECT_EQ(written, c.files) << c.sex << " " << c.part;
        // The last file written holds the boxes, with CheckBox9 unticked as "0" and CheckBox10
        // ticked as "-1".
        EXPECT_EQ(Lines("bodypartdata/" + c.files.back()),
                  (std::vector<std::string>{"3", "5", "0", "0", "0", "-1"}));
        // One message names every file written.
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_NE(messages[0].find("bodypartdata/" + c.files.back()), std::string::npos) << messages[0];
        EXPECT_NE(messages[0].find("bodypartdata/" + c.files.front()), std::string::npos) << messages[0];
    }
}

TEST_F(DebugConsole, SpriteListEditsTheChosenEntryAndAddsOnlyWhole)
{
    // Each entry is a name and three numbers; Edit6 shows the name and Edit7 to Edit9 the numbers
    // in order.
    spritelist = {{"torch", 1, 10, 15}, {"barrel", 2, 20, 25}};
    form->Button6->Click();
    EXPECT_EQ(Items(form->ListBox1->Items()), (std::vector<std::string>{"torch", "barrel"}));

    form->ListBox1->SetItemIndex(1);
    form->ListBox1->OnClick(form->ListBox1);
    EXPECT_EQ(form->Edit6->Text(), "barrel");
    EXPECT_EQ(form->Edit9->Text(), "25");
    form->Edit6->SetText("cask");
    form->Edit8->SetText("30");
    // Another entry chosen asks about the entry's changes; Yes saves them with the list, all or none: a box that
    // holds no number keeps the entry shown and names the box.
    form->Edit9->SetText("3x");
    messages.clear();
    answers.push_back(mrYes);
    form->ListBox1->SetItemIndex(0);
    form->ListBox1->OnClick(form->ListBox1);
    // The question comes first; the refusal of Edit9, named size2, comes second.
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[1], "size2: a whole number from 0 to 1000");
    EXPECT_EQ(form->ListBox1->ItemIndex(), 1);
    // The refusal also keeps the stored entry whole: none of its boxes, the valid name included,
    // is applied.
    EXPECT_EQ(spritelist[1], (spritelistitem{"barrel", 2, 20, 25}));
    form->Edit9->SetText("25");
    answers.push_back(mrYes);
    form->ListBox1->SetItemIndex(0);
    form->ListBox1->OnClick(form->ListBox1);
    // Edit7 was not touched, so the entry keeps its 2.
    EXPECT_EQ(spritelist[1], (spritelistitem{"cask", 2, 30, 25}));
    EXPECT_EQ(form->Edit6->Text(), "torch");

    // "add" refuses a name that would break the list's lines, and a number that is none: nothing is added.
    for (auto [box, text, message] : {std::tuple{form->Edit6, "a,b", "name: a name without \",\""},
                                      std::tuple{form->Edit6, "", "name: a name without \",\""},
                                      std::tuple{form->Edit8, "big", "size: a whole number from 0 to 1000"}}) {
        messages.clear();
        // No entry is chosen before each "add".
        form->ListBox1->SetItemIndex(-1);
        form->Edit6->SetText("crate");
        form->Edit7->SetText("3");
        form->Edit8->SetText("12");
        form->Edit9->SetText("14");
        box->SetText(text);
        form->Button8->Click();
        EXPECT_EQ(messages, std::vector<std::string>{message});
    }
    // None of the three refusals added an entry, and the list box still shows the renamed cask.
    EXPECT_EQ(spritelist.size(), 2u);
    EXPECT_EQ(Items(form->ListBox1->Items()), (std::vector<std::string>{"torch", "cask"}));
    form->Edit6->SetText("crate");
    form->Edit8->SetText("12");
    form->Button8->Click();
    EXPECT_EQ(spritelist.back(), (spritelistitem{"crate", 3, 12, 14}));
    EXPECT_EQ(Items(form->ListBox1->Items()), (std::vector<std::string>{"torch", "cask", "crate"}));

    messages.clear();
    form->Button7->Click();
    EXPECT_EQ(messages, std::vector<std::string>{"Saved textures/spritelist.txt."});
    // The list is written one entry per line, with commas between the fields, which is why "add"
    // refuses a name with a comma.
    EXPECT_EQ(Lines("textures/spritelist.txt"),
              (std::vector<std::string>{"torch,1,10,15", "cask,2,30,25", "crate,3,12,14"}));
    // Reading the saved file back gives the list in memory, entry for entry.
    EXPECT_EQ(ReadSpriteList(folder / "textures/spritelist.txt"), spritelist);
}

TEST_F(DebugConsole, GlobalScriptsAddStopRunAndRemove)
{
    folder.Write("scripts/dbgwatch.txt", "setvar 1 2\r\n");
    folder.Write("scripts/dbgother.txt", "setvar 3 4\r\n");
    for (const char* name : {"dbgwatch", "dbgother"}) {
        form->Edit10->SetText(name);
        // Each name is looked up in the scripts folder and appended to gslist in order.
        form->add->Click();
    }
    EXPECT_EQ(Items(form->ListBox2->Items()), (std::vector<std::string>{"dbgwatch", "dbgother"}));

    form->ListBox2->SetItemIndex(1);
    form->ListBox2->OnClick(form->ListBox2);
    EXPECT_EQ(form->Memo1->Text(), gslist[1].text);
    // The box shows whether the chosen script is active; "stop" below switches that state each
    // time it is pressed.
    EXPECT_TRUE(form->CheckBox11->Checked());
    EXPECT_EQ(form->CheckBox11->Caption(), "active");
    form->stop->Click();
    EXPECT_FALSE(gslist[1].active);
    EXPECT_FALSE(form->CheckBox11->Checked());
    form->stop->Click();
    EXPECT_TRUE(gslist[1].active);

    // A removed script stays listed until "refr."; chosen meanwhile it is no script.
    form->ListBox2->SetItemIndex(0);
    form->Button9->Click();
    ASSERT_EQ(gslist.size(), 1u);
    EXPECT_EQ(Items(form->ListBox2->Items()), (std::vector<std::string>{"dbgwatch", "dbgother"}));
    form->ListBox2->OnClick(form->ListBox2);
    EXPECT_EQ(form->Memo1->Text(), "");
    EXPECT_FALSE(form->CheckBox11->Checked());
    EXPECT_EQ(form->CheckBox11->Caption(), "n/a");
    // Button10 rebuilds the list from gslist, dropping the removed row.
    form->Button10->Click();
    EXPECT_EQ(Items(form->ListBox2->Items()), std::vector<std::string>{"dbgother"});

    // A missing script or a name outside the scripts' folder adds nothing.
    for (const char* name : {"nosuchscript", "../dbgwatch"}) {
        messages.clear();
        form->Edit10->SetText(name);
        form->add->Click();
        EXPECT_EQ(gslist.size(), 1u);
        EXPECT_EQ(messages.size(), 1u) << name;
    }
}

TEST_F(DebugConsole, RandomMapObjectsTextureListAndRefreshInterval)
{
    // The map objects start from the defaults, and the slot at index 9 is then given a name of its
    // own.
    main->setdefaultrndons();
    rndons[9] = "my exit";
    form->ComboBox3->SetItemIndex(9);
    form->ComboBox3->OnChange(form->ComboBox3);
    EXPECT_EQ(form->Edit12->Text(), "my exit");
    // Button13 only shows the default in the box; Button12 writes it into rndons.
    form->Button13->Click();
    EXPECT_EQ(form->Edit12->Text(), defrndons[9]);
    EXPECT_EQ(rndons[9], "my exit");
    form->Button12->Click();
    EXPECT_EQ(rndons[9], defrndons[9]);

    texlist.clear();
    form->Button14->Click();
    // An empty texture list is shown as the single line "nil".
    EXPECT_EQ(Items(form->Memo2->Lines()), std::vector<std::string>{"nil"});
    texlist = {"wall_1", "floor_2"};
    form->Button14->Click();
    EXPECT_EQ(Items(form->Memo2->Lines()), (std::vector<std::string>{"wall_1", "floor_2"}));

    form->FormShow(form.get());
    EXPECT_EQ(form->Edit11->Text(), "200");
    // 0 and 60001 are the values just outside the range, -5 is a negative and "fast" holds no
    // number at all.
    for (const char* bad : {"0", "60001", "-5", "fast"}) {
        messages.clear();
        form->Edit11->SetText(bad);
        form->Button11->Click();
        EXPECT_EQ(messages, std::vector<std::string>{"editor refresh rate: a whole number from 1 to 60000"}) << bad;
    }
    // Every refusal left the editor's interval at 200; the upper bound itself, 60000, is accepted.
    EXPECT_EQ(editor->Timer1->Interval(), 200u);
    form->Edit11->SetText("60000");
    form->Button11->Click();
    EXPECT_EQ(editor->Timer1->Interval(), 60000u);
}

TEST_F(DebugConsole, WatchShowsTheContextsAndThePlayerLight)
{
    // The watch runs from showing to closing; showing also fills the boxes from the game.
    EXPECT_FALSE(form->Timer1->Enabled());
    EXPECT_EQ(form->Timer1->Interval(), 1000u);
    // The box shows the editor's interval as it stands when the form is shown.
    editor->Timer1->SetInterval(350);
    form->OnShow(form.get());
    EXPECT_TRUE(form->Timer1->Enabled());
    EXPECT_EQ(form->Edit11->Text(), "350");
    form->OnHide(form.get());
    EXPECT_FALSE(form->Timer1->Enabled());

    // Three entries, so the label reports a size of 3.
    cparray.assign(3, -1);
    main->playerlight = TGLBaseSceneObject::CreateAsChild<TGLLightSource>(main->dcgame);
    // Singles print the digits they hold: 0.3 as "0.3", not its Double's "0.300000011920929".
    main->playerlight->Position()->SetPoint(20.7f, -0.3f, 1234567);
    main->playerlight->SetConstAttenuation(1);
    main->playerlight->SetLinearAttenuation(0.03f);
    main->playerlight->SetQuadraticAttenuation(0.001f);
    form->Timer1Timer(form->Timer1);
    EXPECT_EQ(form->Label12->Caption(), "cp array size {max 10000} = 3");
    // The position comes first, then one line each for the constant, linear and quadratic
    // attenuation, joined by CR LF.
    EXPECT_EQ(form->Label13->Caption(), "x=20.7; y=-0.3; z=1234567\r\nca=1\r\nla=0.03\r\nqa=0.001");
}

} // namespace
