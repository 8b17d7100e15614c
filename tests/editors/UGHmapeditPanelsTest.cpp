// The map editor's panels over the demo's start map (20 x 12 cells, map id "startmap"): the cell bindings, the event
// list, the cell refresh, the map's header values, the player light, the free sprites and the scripts.
#include "EditorFixture.h"

#include "UGH_editlists.h"

#include "VirtualKeys.h"

#include <gmock/gmock.h>

#include "ZODLog.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

namespace {

class MapEditorPanels : public EditorFixture {
protected:
    void SetUp() override
    {
        EditorFixture::SetUp();
        ASSERT_EQ(mapid, "startmap");
        edcurx = edselx = 3;
        edcury = edsely = 4;
    }

    lcell& Cursor() { return levelgrid[edcurx][edcury]; }

    // The lines of a memo or list.
    static std::vector<std::string> Lines(const TStrings& lines)
    {
        std::vector<std::string> result;
        for (int i = 0; i < lines.Count(); ++i) result.push_back(lines.Get(i));
        return result;
    }
    std::vector<std::string> FileLines(const std::string& relativePath) const
    {
        TLineBuffer buffer;
        buffer.LoadFromFile(GamePath(relativePath));
        std::vector<std::string> result;
        for (int i = 0; i < buffer.Count(); ++i) result.push_back(buffer.ReadTextLine(i));
        return result;
    }
    // A name chosen from a list, as the user chooses it.
    static void Choose(TComboBox* list, const std::string& text)
    {
        list->SetText(text);
        list->OnChange(list);
    }
    static void Choose(TComboBox* list, int index)
    {
        list->SetItemIndex(index);
        list->OnChange(list);
    }
};

} // namespace

// A box writes its field while it holds a value the field takes; letters and a value outside it are marked and
// leave the field as it was.
TEST_F(MapEditorPanels, NumberBoxesWriteTheirCellFieldAndIgnoreTextTheFieldDoesNotTake)
{
    struct TCase {
        TEdit* box;
        int32_t lcell::*field;
        const char* name;
        int32_t good;
        const char* outside;
    };
    const TForm2& e = *editor;
    const TCase cases[] = {{e.Edit7, &lcell::textid, "Cell ID", 12, "-2"},
                           {e.Edit5, &lcell::power, "power", -3, "100001"},
                           {e.Edit42, &lcell::plz, "z shift", -3, "1001"},
                           {e.Edit41, &lcell::doorface, "door face", 90, "9"},
                           {e.Edit46, &lcell::lgroup, "lght group", 12, "-3"},
                           {e.Edit47, &lcell::visarea, "visgroup", 12, "1001"},
                           {e.Edit48, &lcell::visarea2, "and", 12, "-1"},
                           {e.Edit3, &lcell::traptype, "Event set", 12, "20"},
                           {e.Edit4, &lcell::doorno, "par1", -3, "2147483648"},
                           {e.Edit6, &lcell::chestno, "par2", -3, "2147483648"},
                           {e.Edit45, &lcell::dens, "dens", 12, "101"},
                           {e.Edit28, &lcell::ta, "Turn angle", -3, "361"},
                           {e.Edit29, &lcell::ra, "roll angle", 12, "-361"},
                           {e.Edit30, &lcell::pa, "pitch angle", 12, "400"},
                           {e.Edit31, &lcell::dx, "Move X", -3, "1001"},
                           {e.Edit32, &lcell::dy, "Move Y", 12, "-1001"},
                           {e.Edit33, &lcell::dz, "Move Z", 12, "5000"}};
    const lcell neighbour = levelgrid[4][4];
    for (const TCase& c : cases) {
        Cursor().*c.field = 7;
        editor->showcelldata();
        for (const char* refused : {"1x", c.outside}) {
            c.box->SetText(refused);
            EXPECT_EQ(Cursor().*c.field, 7) << c.name << " " << refused;
            EXPECT_TRUE(c.box->Invalid()) << c.name << " " << refused;
        }
        c.box->SetText(IntToStr(c.good));
        EXPECT_EQ(Cursor().*c.field, c.good) << c.name;
        EXPECT_FALSE(c.box->Invalid()) << c.name;
    }
    // Only the cursor cell was written.
    EXPECT_EQ(levelgrid[4][4], neighbour);
}

TEST_F(MapEditorPanels, CheckBoxesWriteTheirCellFieldOnEveryClick)
{
    struct TFlag {
        TCheckBox* box;
        bool lcell::*field;
    };
    const TForm2& e = *editor;
    for (const TFlag& f : {TFlag{e.CheckBox1, &lcell::wall}, TFlag{e.CheckBox2, &lcell::passable},
                           TFlag{e.CheckBox3, &lcell::door}, TFlag{e.CheckBox4, &lcell::trap},
                           TFlag{e.CheckBox5, &lcell::chest}, TFlag{e.CheckBox6, &lcell::floor},
                           TFlag{e.CheckBox7, &lcell::ceil}, TFlag{e.CheckBox12, &lcell::outdoors},
                           TFlag{e.CheckBox19, &lcell::grass}, TFlag{e.CheckBox20, &lcell::shcast},
                           TFlag{e.CheckBox22, &lcell::ignored}}) {
        f.box->SetChecked(false);
        f.box->SetChecked(true);
        EXPECT_TRUE(Cursor().*f.field) << f.box->Caption();
        f.box->SetChecked(false);
        EXPECT_FALSE(Cursor().*f.field) << f.box->Caption();
    }
    // A block box writes the side it stands for: -1 for "-x" and "-y", 1 for "+x" and "+y"; 0 when unticked.
    struct TBlock {
        TCheckBox* box;
        int32_t lcell::*field;
        int32_t ticked;
    };
    for (const TBlock& b : {TBlock{e.CheckBox14, &lcell::blocky1, -1}, TBlock{e.CheckBox15, &lcell::blocky2, 1},
                            TBlock{e.CheckBox16, &lcell::blockx1, -1}, TBlock{e.CheckBox17, &lcell::blockx2, 1}}) {
        b.box->SetChecked(true);
        EXPECT_EQ(Cursor().*b.field, b.ticked) << b.box->Caption();
        b.box->SetChecked(false);
        EXPECT_EQ(Cursor().*b.field, 0) << b.box->Caption();
    }
}

TEST_F(MapEditorPanels, NameListsWriteTheCellWhenANameIsChosenOrTyped)
{
    Choose(editor->Edit8, "altar1");
    Choose(editor->ComboBox5, "wall_w");
    Choose(editor->ComboBox6, "floor_f");
    Choose(editor->ComboBox7, "ceil_c");
    Choose(editor->ComboBox9, "spr_grass");
    EXPECT_EQ(Cursor().spritename, "altar1");
    EXPECT_EQ(Cursor().wco, "wall_w");
    EXPECT_EQ(Cursor().fco, "floor_f");
    EXPECT_EQ(Cursor().cco, "ceil_c");
    EXPECT_EQ(Cursor().gtp, "spr_grass");
}

TEST_F(MapEditorPanels, TheEventListWritesTheTypeAndAMultieventLoadsTheScriptOfPar1)
{
    ASSERT_EQ(editor->ComboBox3->Items()->Count(), 20);
    EXPECT_EQ(editor->ComboBox3->Items()->Get(8), "teleport to...");
    EXPECT_EQ(editor->ComboBox3->Items()->Get(19), "orb of wisdom (+ 1 perk)");

    editor->Edit4->SetText("1");
    Choose(editor->ComboBox3, 11);
    EXPECT_EQ(Cursor().traptype, 11);
    EXPECT_EQ(editor->Edit3->Text(), "11");
    EXPECT_EQ(Lines(*editor->ScrMemo->Lines()), FileLines("\\scripts\\scr_1.txt"));

    Choose(editor->ComboBox3, 8);
    EXPECT_EQ(Cursor().traptype, 8);
    editor->Edit3->SetText("5");
    EXPECT_EQ(editor->ComboBox3->ItemIndex(), 5);
    EXPECT_EQ(Cursor().traptype, 5);

    // A multievent without its script leaves the memo as it is, without a message.
    editor->ScrMemo->SetText("kept");
    editor->Edit4->SetText("77");
    Choose(editor->ComboBox3, 11);
    EXPECT_EQ(Cursor().traptype, 11);
    EXPECT_EQ(editor->ScrMemo->Text(), "kept");
    EXPECT_TRUE(messages.empty());
}

// The boxes show the cursor cell as the map's save writes it, its overrides too: a side file of an older map (which
// the map's read took into the cell) shows nothing of its own.
TEST_F(MapEditorPanels, ShowCellDataFillsTheBoxesFromTheCursorCell)
{
    lcell& cell = Cursor();
    cell.spritename = "altar1";
    cell.traptype = 8;
    cell.doorno = 5;
    cell.chestno = 6;
    cell.textid = 7;
    cell.blockx1 = -1;
    cell.blocky2 = 5; // an odd value from a map file: shown as a block, kept as it is
    cell.wmo = "pillar";
    cell.ta = 90;
    cell.dz = -4;
    cell.fwm = true;
    cell.doorface = 90;
    cell.plz = 3;
    cell.dens = 11;
    cell.gtp = "spr_grass";
    cell.power = 2;
    cell.lgroup = 4;
    cell.visarea = 1;
    cell.visarea2 = 2;
    cell.wco = "in_the_cell";
    folder.Write("levels/startmap/3_4_w.txt", "from_the_file\r\n");
    edselx = 5;
    edsely = 6;
    const lcell before = cell;

    editor->showcelldata();
    EXPECT_EQ(editor->Edit8->Text(), "altar1");
    EXPECT_EQ(editor->Edit1->Text() + "," + editor->Edit2->Text(), "3,4");
    EXPECT_EQ(editor->Edit43->Text() + "," + editor->Edit44->Text(), "5,6");
    EXPECT_EQ(editor->Edit3->Text(), "8");
    EXPECT_EQ(editor->ComboBox3->ItemIndex(), 8);
    EXPECT_EQ(editor->Edit4->Text() + editor->Edit6->Text() + editor->Edit7->Text(), "567");
    EXPECT_TRUE(editor->CheckBox16->Checked());
    EXPECT_FALSE(editor->CheckBox17->Checked());
    EXPECT_FALSE(editor->CheckBox14->Checked());
    EXPECT_TRUE(editor->CheckBox15->Checked());
    EXPECT_EQ(editor->ComboBox5->Text(), "in_the_cell");
    EXPECT_EQ(editor->ComboBox6->Text(), "");
    EXPECT_EQ(editor->Edit24->Text(), "pillar");
    EXPECT_EQ(editor->Edit28->Text(), "90");
    EXPECT_EQ(editor->Edit33->Text(), "-4");
    EXPECT_TRUE(editor->CheckBox18->Checked());
    EXPECT_EQ(editor->Edit41->Text(), "90");
    EXPECT_EQ(editor->Edit42->Text(), "3");
    EXPECT_EQ(editor->Edit45->Text(), "11");
    EXPECT_EQ(editor->ComboBox9->Text(), "spr_grass");
    EXPECT_EQ(editor->Edit5->Text(), "2");
    EXPECT_EQ(editor->Edit46->Text(), "4");
    EXPECT_EQ(editor->Edit47->Text() + "," + editor->Edit48->Text(), "1,2");
    // Showing the cell changed nothing in it, its overrides included.
    EXPECT_EQ(cell, before);

    // Another cell shows its own overrides.
    levelgrid[1][1].wco = "w1";
    levelgrid[1][1].fco = "f1";
    levelgrid[1][1].cco = "c1";
    editor->Image1MouseUp(editor->Image1, mbRight, TShiftState{}, 40 + 20, 40 * (mapmaxy - 1) + 20);
    ASSERT_EQ(edcurx, 1);
    ASSERT_EQ(edcury, 1);
    EXPECT_EQ(editor->ComboBox5->Text() + editor->ComboBox6->Text() + editor->ComboBox7->Text(), "w1f1c1");
    EXPECT_EQ(levelgrid[1][1].wco + levelgrid[1][1].fco + levelgrid[1][1].cco, "w1f1c1");
    EXPECT_FALSE(editor->CheckBox16->Checked());
}

TEST_F(MapEditorPanels, TheCursorBoxesShowTheirCellsSpriteName)
{
    levelgrid[6][2].spritename = "altar1";
    editor->Edit1->SetText("6");
    editor->Edit2->SetText("2");
    EXPECT_EQ(editor->Edit8->Text(), "altar1");
}

TEST_F(MapEditorPanels, FormShowFillsTheListsAndGoesOnWithoutAGrassList)
{
    std::filesystem::remove(folder.path / "textures" / "grasslist.txt");
    folder.Write("meshes/Zed.OBJ", "");
    folder.Write("meshes/boat.3ds", "");
    folder.Write("meshes/notes.txt", "");
    spritelist = TDynArray<spritelistitem>{{.name = "spr_one"}, {.name = "altar1"}};
    envcount = 2;
    envrlist[0].name = "stone";
    envrlist[1].name = "moss";
    envindex = 1;
    editor->Edit8->SetText("typed");
    TGLLogCapture log;
    editor->FormShow(editor.get());

    EXPECT_TRUE(log.Contains("grasslist.txt"));
    EXPECT_EQ(editor->ComboBox9->Items()->Count(), 0);
    // The steps after the grass list still ran.
    ASSERT_EQ(editor->ComboBox1->Items()->Count(), 201);
    EXPECT_EQ(editor->ComboBox1->Items()->Get(200), "200");
    EXPECT_EQ(editor->ComboBox1->Text(), "0");
    EXPECT_FALSE(editor->Button14->Enabled());

    const std::vector<std::string> sprites = {"spr_one", "altar1"};
    for (TComboBox* list : {editor->Edit8, editor->ComboBox2, editor->ComboBox5, editor->ComboBox6,
                            editor->ComboBox7}) {
        EXPECT_EQ(Lines(*list->Items()), sprites);
    }
    // The cell sprite list then shows the cursor cell's sprite, the free sprite's list the sprite of slot 0 (with
    // its boxes), the override lists what the cell's files give.
    EXPECT_EQ(editor->Edit8->Text(), Cursor().spritename);
    EXPECT_EQ(editor->ComboBox2->Text(), freesprites[0].name);
    EXPECT_EQ(editor->Edit16->Text(), IntToStr(freesprites[0].x));
    for (TComboBox* list : {editor->ComboBox5, editor->ComboBox6, editor->ComboBox7}) EXPECT_EQ(list->Text(), "");
    // The OBJ meshes in name order (letter case aside), then the 3DS ones; other files are no meshes.
    const std::vector<std::string> meshes = Lines(*editor->Edit24->Items());
    ASSERT_GE(meshes.size(), 3u);
    EXPECT_EQ(meshes.back(), "boat");
    EXPECT_EQ(meshes[meshes.size() - 2], "Zed");
    EXPECT_TRUE(std::is_sorted(meshes.begin(), meshes.end() - 1, [](const std::string& a, const std::string& b) {
        return AnsiCompareText(a, b) < 0;
    }));
    EXPECT_NE(std::find(meshes.begin(), meshes.end(), "pillar"), meshes.end());

    EXPECT_EQ(Lines(*editor->ComboBox4->Items()), std::vector<std::string>({"stone", "moss"}));
    EXPECT_EQ(editor->ComboBox4->ItemIndex(), 1);
    Choose(editor->ComboBox4, 0);
    EXPECT_EQ(envindex, 0);
}

TEST_F(MapEditorPanels, TheMeshListIsEmptyWithoutAMeshesFolder)
{
    std::filesystem::remove_all(folder.path / "meshes");
    TStringList list;
    list.Add("old");
    readmeshes(list);
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(ExtractOnlyFileName("meshes\\a.obj.obj"), "a.obj");
    EXPECT_EQ(ExtractOnlyFileName("x.objx.obj"), "x.objx");
}

// The size boxes take nothing while a number is typed: Enter (or the map's save or build) applies a whole number
// the map reader takes, with the start inside the grid; anything else is named in a message.
TEST_F(MapEditorPanels, MapSizeBoxesApplyOnlyAWholeNumberTheMapReaderTakes)
{
    editor->FormShow(editor.get());
    struct TCase {
        const char* text;
        int32_t expected;
    };
    const auto enter = [](TEdit* box) {
        uint16_t key = VK_RETURN;
        box->OnKeyDown(box, key, {});
    };
    for (TEdit* box : {editor->Edit26, editor->Edit27}) {
        const bool x = box == editor->Edit26;
        int32_t& highest = x ? mapmaxx : mapmaxy;
        const int32_t start = x ? startx : starty;
        const std::string name = x ? "Map width (highest x)" : "Map height (highest y)";
        for (const TCase& c : {TCase{"150", 15}, TCase{"100", 15}, TCase{"-1", 15}, TCase{"1x", 15},
                               TCase{"99", 99}, TCase{"30", 30}}) {
            highest = 15;
            messages.clear();
            // Typed a character at a time: "1", "15", "150".
            for (std::size_t n = 1; n <= std::string(c.text).size(); ++n) box->SetText(std::string(c.text, n));
            EXPECT_EQ(highest, 15) << c.text << ": nothing applies while typing";
            enter(box);
            EXPECT_EQ(highest, c.expected) << c.text;
            const std::vector<std::string> refusal{name + ": a whole number from 0 to 99"};
            EXPECT_EQ(messages, c.expected == 15 ? refusal : std::vector<std::string>{}) << c.text;
        }
        highest = 15;
        box->SetText(IntToStr(start - 1));
        messages.clear();
        enter(box);
        EXPECT_EQ(highest, 15) << "the start would lie outside";
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_THAT(messages[0], testing::StartsWith(name + ": a whole number from " + IntToStr(start) + " to 99"));
        box->SetText("15");
    }
}

TEST_F(MapEditorPanels, MapIdsArePlainFolderNames)
{
    for (const char* bad : {"../up", "a/b", "a\\b", "..", ".", "a b", "nul\x01"}) {
        messages.clear();
        editor->Edit23->SetText(bad);
        editor->Button28->Click();
        editor->Button20->Click();
        EXPECT_EQ(mapid, "startmap") << bad;
        EXPECT_TRUE(editor->Edit23->Invalid()) << bad;
        EXPECT_EQ(messages.size(), 2u) << bad;
    }
    EXPECT_FALSE(std::filesystem::exists(folder.path / "up"));
    EXPECT_FALSE(std::filesystem::exists(folder.path / "levels" / "a"));

    editor->Edit23->SetText("");
    editor->Button20->Click(); // "dir" with an empty box does nothing
    editor->Edit23->SetText("cellar_2-b.v");
    editor->Button20->Click();
    EXPECT_TRUE(std::filesystem::is_directory(folder.path / "levels" / "cellar_2-b.v"));
    editor->Button28->Click();
    EXPECT_EQ(mapid, "cellar_2-b.v");
    editor->Edit23->SetText("");
    editor->Button19->Click();
    EXPECT_EQ(editor->Edit23->Text(), "cellar_2-b.v");
}

// The sky box and the map name are written by the map's save, never while they are typed ("abc" typed into the
// sky box once broke New game); the save names the files it wrote.
TEST_F(MapEditorPanels, SkyboxAndMapNameGoToTheMapsFolderWithTheMapsSave)
{
    editor->FormShow(editor.get());
    const std::vector<std::string> skybox = FileLines("\\levels\\startmap\\skybox.txt");
    const std::string name = folder.Read("levels/startmap/mapname_en.txt");
    EXPECT_EQ(editor->Edit49->Text(), "The Flooded Cellar");
    editor->Edit25->SetText("a");
    editor->Edit25->SetText("ab");
    editor->Edit25->SetText("3");
    editor->Edit49->SetText("Lower Hall");
    EXPECT_EQ(FileLines("\\levels\\startmap\\skybox.txt"), skybox);
    EXPECT_EQ(folder.Read("levels/startmap/mapname_en.txt"), name);
    EXPECT_TRUE(editor->MapChanged()) << "what is typed and not saved is a change";

    editor->Save1->Click();
    EXPECT_EQ(messages, std::vector<std::string>{"save complete: levels/startmap.map, levels/startmap/skybox.txt, "
                                                 "levels/startmap/mapname_en.txt"});
    EXPECT_EQ(FileLines("\\levels\\startmap\\skybox.txt"), std::vector<std::string>{"3"});
    EXPECT_EQ(FileLines("\\levels\\startmap\\mapname_en.txt"), std::vector<std::string>{"Lower Hall"});
    // A language without its file shows the map id and writes nothing.
    Choose(editor->ComboBox10, "ru");
    EXPECT_EQ(editor->Edit49->Text(), "startmap");
    EXPECT_FALSE(std::filesystem::exists(folder.path / "levels" / "startmap" / "mapname_ru.txt"));
    Choose(editor->ComboBox10, "en");
    EXPECT_EQ(editor->Edit49->Text(), "Lower Hall");

    // A sky box that is no number is refused by the save, which writes nothing.
    editor->Edit25->SetText("abc");
    const std::string map = folder.Read("levels/startmap.map");
    messages.clear();
    editor->Save1->Click();
    EXPECT_EQ(messages, std::vector<std::string>{"Skybox: a whole number from 0 to 1000. Nothing is saved."});
    EXPECT_EQ(FileLines("\\levels\\startmap\\skybox.txt"), std::vector<std::string>{"3"});
    EXPECT_EQ(folder.Read("levels/startmap.map"), map);

    // A map saved under a new name, without its folder yet, gets it for these files.
    editor->Edit25->SetText("2");
    SetFileDialogHook([this](const TFileDialogRequest&, std::string& chosen) {
        chosen = (folder.path / "levels" / "fresh.map").string();
        return true;
    });
    editor->SpeedButton4->Click();
    EXPECT_EQ(FileLines("\\levels\\fresh\\skybox.txt"), std::vector<std::string>{"2"});
}

// A map name typed and not saved is asked about before another language's name replaces it: Cancel keeps the
// language and the name typed, No drops the name, Yes writes it into the name file of the language it was typed in.
TEST_F(MapEditorPanels, ChoosingAnotherNameLanguageAsksAboutTheNameTyped)
{
    editor->FormShow(editor.get());
    const std::string english = folder.Read("levels/startmap/mapname_en.txt");
    const struct {
        TModalResult Answer;
        const char* Language; // the language shown after the answer
        const char* Name;
    } cases[] = {{mrCancel, "en", "Lower Hall"}, {mrNo, "ru", "startmap"}, {mrYes, "ru", "startmap"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Answer);
        Choose(editor->ComboBox10, "en");
        editor->Edit49->SetText("Lower Hall");
        messages.clear();
        answers = {c.Answer};
        Choose(editor->ComboBox10, "ru");
        ASSERT_FALSE(messages.empty());
        EXPECT_EQ(messages.front(), "The map name in \"en\" has changes that are not saved. Save them?");
        EXPECT_EQ(editor->ComboBox10->Text(), c.Language);
        EXPECT_EQ(editor->Edit49->Text(), c.Name);
        if (c.Answer == mrYes)
            EXPECT_EQ(FileLines("\\levels\\startmap\\mapname_en.txt"), std::vector<std::string>{"Lower Hall"});
        else
            EXPECT_EQ(folder.Read("levels/startmap/mapname_en.txt"), english);
    }
    Choose(editor->ComboBox10, "en");
    EXPECT_EQ(editor->Edit49->Text(), "Lower Hall") << "the name saved";
    EXPECT_FALSE(std::filesystem::exists(folder.path / "levels" / "startmap" / "mapname_ru.txt"));
}

// "read" of the player light and of the start and exit asks before it replaces what was typed there: Cancel keeps the
// boxes, No shows the level's values, Yes sets the boxes first (the light into its file), which then show them.
TEST_F(MapEditorPanels, TheReadsAskBeforeTheyReplaceWhatWasTyped)
{
    editor->FormShow(editor.get());
    const struct {
        TButton* Read;
        TEdit* Box;
        const char* What;
        std::function<std::string()> Level; // what the level holds for the box
    } reads[] = {
        {editor->Button31, editor->Edit36, "The player light",
         [] { return std::to_string(static_cast<int>(std::lround(playerlightdata.la * 10000))); }},
        {editor->Button5, editor->Edit13, "The map's start/exit", [] { return std::to_string(startdir); }},
    };
    for (const auto& r : reads) {
        SCOPED_TRACE(r.What);
        const std::string level = r.Level();
        const std::string typed = level == "2" ? "3" : "2";
        for (const TModalResult answer : {mrCancel, mrNo, mrYes}) {
            r.Box->SetText(typed);
            messages.clear();
            answers = {answer};
            r.Read->Click();
            ASSERT_FALSE(messages.empty());
            EXPECT_EQ(messages.front(), std::string(r.What) + " has changes that are not saved. Save them?");
            EXPECT_EQ(r.Box->Text(), answer == mrNo ? level : typed);
            EXPECT_EQ(r.Level(), answer == mrYes ? typed : level);
        }
        // What the boxes show is the level's now: "read" asks nothing.
        messages.clear();
        r.Read->Click();
        EXPECT_TRUE(messages.empty());
        if (r.Read == editor->Button31) {
            EXPECT_EQ(FileLines("\\levels\\startmap\\lightdata.txt")[1], typed);
        }
    }
}

// The sky box writes the number it reads, in the file's own form: "+5" and "007" as 5 and 7, and a number typed
// otherwise that is the one stored is no change at all.
TEST_F(MapEditorPanels, TheSkyboxWritesTheNumberItReads)
{
    editor->FormShow(editor.get());
    for (const auto& [typed, written] : {std::pair{"+5", "5"}, std::pair{"007", "7"}}) {
        editor->Edit25->SetText(typed);
        messages.clear();
        editor->Save1->Click();
        ASSERT_EQ(messages.size(), 1u) << typed;
        EXPECT_THAT(messages[0], testing::HasSubstr("levels/startmap/skybox.txt")) << typed;
        EXPECT_EQ(FileLines("\\levels\\startmap\\skybox.txt"), std::vector<std::string>{written}) << typed;
        EXPECT_EQ(editor->Edit25->Text(), written) << typed;
    }
    editor->Edit25->SetText("+7");
    EXPECT_FALSE(editor->MapChanged());
}

TEST_F(MapEditorPanels, TheLightsSaveThenReadRoundTripsThroughTheLightAndTheMapsLightFile)
{
    const std::vector<std::string> values = {"500", "20", "3", "200", "100", "50"};
    TEdit* const boxes[] = {editor->Edit35, editor->Edit36, editor->Edit37,
                            editor->Edit38, editor->Edit39, editor->Edit40};
    for (size_t i = 0; i < values.size(); ++i) boxes[i]->SetText(values[i]);
    editor->Button30->Click();
    EXPECT_EQ(messages, std::vector<std::string>{"Saved levels/startmap/lightdata.txt."});
    EXPECT_EQ(FileLines("\\levels\\startmap\\lightdata.txt"), values);
    EXPECT_NEAR(main->playerlight->ConstAttenuation(), 0.05f, 1e-6);
    EXPECT_NEAR(main->playerlight->Diffuse()->Red(), 200 / 255.0f, 1e-6);
    messages.clear();

    editor->Button29->Click();
    EXPECT_EQ(editor->Edit35->Text() + " " + editor->Edit38->Text() + " " + editor->Edit40->Text(), "10000 255 0");
    answers = {mrNo}; // the defaults are not set: "read" drops them
    editor->Button31->Click();
    for (size_t i = 0; i < values.size(); ++i) EXPECT_EQ(boxes[i]->Text(), values[i]) << i;
    EXPECT_EQ(messages, std::vector<std::string>{"The player light has changes that are not saved. Save them?"});
    messages.clear();

    // One bad box: the set is not made. The light and its file stay as they were, the message names the box.
    editor->Edit39->SetText("lots");
    editor->Edit35->SetText("1");
    editor->Button30->Click();
    EXPECT_EQ(FileLines("\\levels\\startmap\\lightdata.txt"), values);
    EXPECT_NEAR(main->playerlight->ConstAttenuation(), 0.05f, 1e-6);
    EXPECT_NEAR(main->playerlight->Diffuse()->Green(), 100 / 255.0f, 1e-6);
    EXPECT_NEAR(playerlightdata.ca, 0.05, 1e-9);
    EXPECT_TRUE(editor->Edit39->Invalid());
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find("Color G"), std::string::npos) << messages[0];
    // A negative attenuation, which OpenGL refuses, is refused alike.
    editor->Edit39->SetText("100");
    editor->Edit37->SetText("-3");
    messages.clear();
    editor->Button30->Click();
    EXPECT_EQ(messages, std::vector<std::string>{"Atten q: a whole number from 0 to 2147483647"});
    EXPECT_EQ(FileLines("\\levels\\startmap\\lightdata.txt"), values);
    EXPECT_NEAR(main->playerlight->QuadraticAttenuation(), 0.0003f, 1e-7);
}

// The map's boxes show the loaded map as soon as the editor is there: id, size, sky box, name, start and exit, and
// the player light the level's light file gives (not the defaults 50/1/1, 255/127/0).
TEST_F(MapEditorPanels, TheMapsBoxesShowTheLoadedMapFromTheStart)
{
    // A light of its own in the start map's file, read with the map.
    const std::vector<std::string> light = {"300", "40", "2", "90", "180", "30"};
    std::string text;
    for (const std::string& line : light) text += line + "\r\n";
    folder.Write("levels/startmap/lightdata.txt", text);
    LoadMap(GamePath("\\levels\\startmap.map"));
    main->ApplyPlayerLight(); // as the game does with a map it reads
    std::unique_ptr<TForm2, TFreeDeleter> fresh(new TForm2(nullptr));
    Form2 = fresh.get();
    const std::pair<TEdit*, std::string> shown[] = {
        {fresh->Edit23, "startmap"},
        {fresh->Edit26, IntToStr(mapmaxx)},
        {fresh->Edit27, IntToStr(mapmaxy)},
        {fresh->Edit25, FileLines("\\levels\\startmap\\skybox.txt").at(0)},
        {fresh->Edit49, FileLines("\\levels\\startmap\\mapname_en.txt").at(0)},
        {fresh->Edit9, IntToStr(startx)},
        {fresh->Edit10, IntToStr(starty)},
        {fresh->Edit11, IntToStr(exitx)},
        {fresh->Edit12, IntToStr(exity)},
        {fresh->Edit13, IntToStr(startdir)},
        {fresh->Edit35, light[0]},
        {fresh->Edit36, light[1]},
        {fresh->Edit37, light[2]},
        {fresh->Edit38, light[3]},
        {fresh->Edit39, light[4]},
        {fresh->Edit40, light[5]},
    };
    for (const auto& [box, text] : shown) EXPECT_EQ(box->Text(), text);
    EXPECT_EQ(FileLines("\\levels\\startmap\\lightdata.txt"), light) << "showing writes nothing back";
    Form2 = editor.get();
}

// A map without an id (a generated one) asks for one before its light is saved: no answer, no change; an id given
// becomes the map's, and the light file goes into its folder.
TEST_F(MapEditorPanels, TheLightOfAMapWithoutAnIdAsksForOne)
{
    mapid = "";
    const playerlightvalues before = playerlightdata;
    std::vector<TInputQueryRequest> asked;
    std::optional<std::string> answer;
    SetInputQueryHook([&](const TInputQueryRequest& request, std::string& typed) {
        asked.push_back(request);
        if (answer) typed = *answer;
        return answer.has_value();
    });
    editor->Edit38->SetText("12");
    editor->Button30->Click();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_NE(asked[0].Prompt.find("Map id"), std::string::npos) << asked[0].Prompt;
    EXPECT_TRUE(playerlightdata == before);
    EXPECT_EQ(mapid, "");
    EXPECT_FALSE(std::filesystem::exists(folder.path / "levels" / "lightdata.txt"));

    answer = "lit";
    editor->Button30->Click();
    SetInputQueryHook(nullptr);
    EXPECT_EQ(mapid, "lit");
    EXPECT_EQ(editor->Edit23->Text(), "lit");
    EXPECT_EQ(FileLines("\\levels\\lit\\lightdata.txt").at(3), "12");
    EXPECT_FALSE(std::filesystem::exists(folder.path / "levels" / "lightdata.txt"));
}

// "set" writes the six values or none: the first box that does not hold its number is named, and nothing changes.
TEST_F(MapEditorPanels, StartAndExitSetIsWholeOrNotMade)
{
    TEdit* const boxes[] = {editor->Edit9, editor->Edit10, editor->Edit11,
                            editor->Edit12, editor->Edit13, editor->Edit14};
    const auto fill = [&](std::vector<std::string> texts) {
        for (size_t i = 0; i < texts.size(); ++i) boxes[i]->SetText(texts[i]);
    };
    const int32_t sx = startx, sy = starty, ex = exitx, ey = exity, dir = startdir;
    struct TCase {
        std::vector<std::string> texts;
        const char* named;
        std::vector<int32_t> after; // start x, start y, exit x, exit y, direction
    };
    // The start must lie in the grid (20 x 12), or the map would not read back.
    for (const TCase& c : {TCase{{"2", "3", "4", "5x", "1", "0"}, "exit y", {sx, sy, ex, ey, dir}},
                           TCase{{"2", "3", "4", "5", "", "0"}, "direction", {sx, sy, ex, ey, dir}},
                           // Read back, a direction other than the four would be 0.
                           TCase{{"2", "3", "4", "5", "4", "0"}, "direction: a whole number from 0 to 3",
                                 {sx, sy, ex, ey, dir}},
                           TCase{{"2", "3", "4", "5", "-1", "0"}, "direction", {sx, sy, ex, ey, dir}},
                           TCase{{"20", "3", "4", "5", "1", "0"}, "start x", {sx, sy, ex, ey, dir}},
                           TCase{{"2", "-1", "4", "5", "1", "0"}, "start y", {sx, sy, ex, ey, dir}}}) {
        startx = sx;
        starty = sy;
        exitx = ex;
        exity = ey;
        startdir = dir;
        messages.clear();
        fill(c.texts);
        editor->Button4->Click();
        EXPECT_EQ(std::vector<int32_t>({startx, starty, exitx, exity, startdir}), c.after) << c.named;
        ASSERT_EQ(messages.size(), 1u) << c.named;
        EXPECT_NE(messages[0].find(c.named), std::string::npos) << messages[0];
    }

    fill({"2", "3", "19", "11", "1", "6"});
    editor->Button4->Click();
    EXPECT_EQ(std::vector<int32_t>({startx, starty, exitx, exity, startdir, mapspare}),
              std::vector<int32_t>({2, 3, 19, 11, 1, 6}));
    fill({"", "", "", "", "", ""});
    answers = {mrNo}; // the emptied boxes dropped
    editor->Button5->Click();
    const std::vector<std::string> shown = {"2", "3", "19", "11", "1", "6"};
    for (size_t i = 0; i < shown.size(); ++i) EXPECT_EQ(boxes[i]->Text(), shown[i]) << i;

    lookside = 3;
    editor->Button11->Click();
    EXPECT_EQ(editor->Edit13->Text(), "3");
    editor->Button37->Click();
    editor->Button38->Click();
    EXPECT_EQ(editor->Edit9->Text() + editor->Edit10->Text() + editor->Edit11->Text() + editor->Edit12->Text(), "3434");
}

TEST_F(MapEditorPanels, JumpMovesThePlayerAndTheDoorFaceButtonTurnsTheDoor)
{
    camsnap = false;
    editor->Button18->Click();
    EXPECT_EQ(playerx, 3);
    EXPECT_EQ(playery, 4);
    EXPECT_TRUE(camsnap);

    // A door between walls above and below faces 90.
    for (int32_t x = 2; x <= 4; ++x)
        for (int32_t y = 3; y <= 5; ++y) {
            levelgrid[x][y] = lcell{};
            levelgrid[x][y].x = x;
            levelgrid[x][y].y = y;
            levelgrid[x][y].passable = true;
        }
    Cursor().door = true;
    Cursor().passable = false;
    levelgrid[3][3].wall = levelgrid[3][5].wall = true;
    levelgrid[3][3].passable = levelgrid[3][5].passable = false;
    editor->SpeedButton13->Click();
    EXPECT_EQ(Cursor().doorface, 90);
    EXPECT_EQ(editor->Edit41->Text(), "90");
}

TEST_F(MapEditorPanels, TheEventScriptButtonsAddLoadAndSaveTheScriptOfPar1)
{
    editor->Edit3->SetText("16");
    editor->Edit4->SetText("42");
    editor->Edit6->SetText("3");
    editor->ScrMemo->Clear();
    editor->Button15->Click();
    editor->Button15->Click();
    EXPECT_EQ(Lines(*editor->ScrMemo->Lines()), std::vector<std::string>({"16", "42", "3", "16", "42", "3"}));
    editor->Button17->Click();
    EXPECT_EQ(FileLines("\\scripts\\scr_42.txt"), Lines(*editor->ScrMemo->Lines()));
    EXPECT_EQ(messages, std::vector<std::string>{"Saved scripts/scr_42.txt."});
    messages.clear();

    // What is typed into the memo is asked about first; No drops it.
    editor->ScrMemo->SetText("other");
    answers = {mrNo};
    editor->Button16->Click();
    EXPECT_EQ(editor->ScrMemo->Lines()->Count(), 6);
    EXPECT_EQ(messages, std::vector<std::string>{"The script scripts/scr_42.txt has changes that are not saved. "
                                                 "Save them?"});
    messages.clear();
    // A par1 without its script: an empty memo and a message naming the file.
    editor->Edit4->SetText("43");
    editor->Button16->Click();
    EXPECT_EQ(editor->ScrMemo->Lines()->Count(), 0);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find("scr_43.txt"), std::string::npos) << messages[0];
}

// "ok" writes the mesh a button put into its list with what the other boxes show, or nothing when a box holds no
// number.
TEST_F(MapEditorPanels, TheCellMeshOkWritesEveryBoxOrNone)
{
    Cursor() = lcell{};
    Cursor().x = 3;
    Cursor().y = 4;
    editor->showcelldata();
    editor->Edit24->SetText("pillar");
    editor->CheckBox18->SetChecked(true);
    // The angle and offset boxes and forcewallmesh write their own fields as they change; "ok" writes the rest with
    // them.
    editor->Edit28->SetText("45");
    editor->Edit32->SetText("2.5");
    editor->Button26->Click();
    EXPECT_EQ(Cursor().wmo, "");
    EXPECT_EQ(Cursor().ta, 45); // by its own box
    EXPECT_EQ(Cursor().dy, 0);
    EXPECT_TRUE(Cursor().fwm); // by its own box
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find("Move Y"), std::string::npos) << messages[0];

    editor->Edit32->SetText("-2");
    editor->Button26->Click();
    EXPECT_EQ(Cursor().wmo, "pillar");
    EXPECT_TRUE(Cursor().fwm);
    EXPECT_EQ(Cursor().ta, 45);
    EXPECT_EQ(Cursor().dy, -2);

    editor->Button25->Click();
    editor->Button27->Click();
    EXPECT_EQ(Cursor().ta + Cursor().dy, 0);
    editor->Button34->Click();
    EXPECT_EQ(Cursor().fmo, "pillar");
    editor->Button39->Click();
    EXPECT_EQ(editor->Edit24->Text(), "void");
    editor->Button35->Click();
    EXPECT_EQ(editor->Edit24->Text(), "pillar");
}

TEST_F(MapEditorPanels, ActiveCellCentreThenSetPlacesTheFreeSpriteInThatCell)
{
    editor->FormShow(editor.get());
    Choose(editor->ComboBox1, "7");
    EXPECT_EQ(edfsprite, 7);
    editor->Button21->Click();
    EXPECT_EQ(editor->Edit16->Text() + " " + editor->Edit17->Text() + " " + editor->Edit18->Text(), "60 80 10");
    editor->Button13->Click();
    editor->Button12->Click();
    editor->CheckBox8->SetChecked(true);
    editor->CheckBox9->SetChecked(true);
    editor->ComboBox2->SetText("altar1");

    // A bad box: nothing written, the box named.
    const freesprite before = freesprites[7];
    editor->Edit22->SetText("north");
    editor->Button7->Click();
    EXPECT_TRUE(freesprites[7] == before);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find("dr y"), std::string::npos) << messages[0];

    editor->Edit22->SetText("0,5");
    editor->Button7->Click();
    const freesprite& s = freesprites[7];
    EXPECT_EQ(std::vector<int32_t>({s.x, s.y, s.z, s.w, s.h}), std::vector<int32_t>({60, 80, 10, 20, 20}));
    EXPECT_EQ(s.dirx, 1);
    EXPECT_EQ(s.diry, 0.5);
    EXPECT_TRUE(s.enabled && s.fixed);
    EXPECT_EQ(s.name, "altar1");

    // The nudges and facings change only the boxes.
    editor->Button1->Click();
    editor->Button3->Click();
    editor->Button9->Click();
    EXPECT_EQ(editor->Edit16->Text() + " " + editor->Edit17->Text(), "51 89");
    EXPECT_EQ(editor->Edit21->Text() + " " + editor->Edit22->Text(), "0 -1");
    EXPECT_EQ(s.x, 60);
}

TEST_F(MapEditorPanels, CloningThePreviousSpriteIsOfferedFromSlotOne)
{
    editor->FormShow(editor.get());
    EXPECT_FALSE(editor->Button14->Enabled());
    freesprites[4] = freesprite{.enabled = true, .x = 1, .y = 2, .z = 3, .name = "altar1", .w = 9, .h = 8};
    Choose(editor->ComboBox1, "5");
    EXPECT_TRUE(editor->Button14->Enabled());
    editor->Button14->Click();
    EXPECT_EQ(freesprites[5], freesprites[4]);
    EXPECT_EQ(editor->Edit19->Text(), "9");
    EXPECT_TRUE(editor->CheckBox8->Checked());
    for (const char* slot : {"0", "201", "x"}) {
        Choose(editor->ComboBox1, slot);
        EXPECT_FALSE(editor->Button14->Enabled()) << slot;
    }
    // A slot outside the table shows nothing and keeps the panel's sprite.
    EXPECT_EQ(edfsprite, 0);
    editor->displayfspritedata(201);
    EXPECT_EQ(edfsprite, 0);
}

TEST_F(MapEditorPanels, CellScriptsLoadAndSaveByTheCursorCell)
{
    edcurx = 17;
    edcury = 3;
    editor->SpeedButton1->Click();
    EXPECT_EQ(Lines(*editor->ScrMemo->Lines()), FileLines("\\levels\\startmap\\script_17_3.txt"));
    EXPECT_TRUE(messages.empty());

    // No script: the message, and an empty memo that "save" cannot store as a script.
    edcurx = 1;
    edcury = 1;
    editor->SpeedButton1->Click();
    EXPECT_EQ(messages, std::vector<std::string>{"no script for this cell"});
    EXPECT_EQ(editor->ScrMemo->Lines()->Count(), 0);

    // The cell's search script, typed and saved.
    editor->CheckBox11->SetChecked(true);
    editor->ScrMemo->SetText("say hello\r\nend");
    messages.clear();
    editor->SpeedButton2->Click();
    EXPECT_EQ(FileLines("\\levels\\startmap\\sscript_1_1.txt"), std::vector<std::string>({"say hello", "end"}));
    EXPECT_EQ(messages, std::vector<std::string>{"Saved levels/startmap/sscript_1_1.txt."});
    editor->ScrMemo->Clear();
    answers = {mrNo};
    editor->SpeedButton1->Click();
    EXPECT_EQ(editor->ScrMemo->Text(), "say hello\r\nend");

    // Emptied and saved, the script is none: its file goes, which play then finds no script in. An empty memo where
    // there is no file writes none.
    for (const std::string said : {"Removed levels/startmap/sscript_1_1.txt.",
                                   "The script is empty: no file levels/startmap/sscript_1_1.txt is written."}) {
        editor->ScrMemo->SetText("");
        messages.clear();
        editor->SpeedButton2->Click();
        EXPECT_EQ(messages, std::vector<std::string>{said});
        EXPECT_FALSE(std::filesystem::exists(folder.path / "levels/startmap/sscript_1_1.txt"));
    }
    editor->ScrMemo->SetText("say hello\r\nend");

    // A map without its folder: the failed save names the file.
    messages.clear();
    mapid = "nowhere";
    editor->SpeedButton2->Click();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find("sscript_1_1.txt"), std::string::npos) << messages[0];
}

TEST_F(MapEditorPanels, ADoubleClickFoldsAGroupToItsCaptionAndBack)
{
    for (TGroupBox* group :
         {editor->GroupBox5, editor->GroupBox1, editor->GroupBox6, editor->GroupBox8, editor->GroupBox7}) {
        const int32_t full = group->Height();
        EXPECT_GT(full, 60) << group->Caption();
        group->OnDblClick(group);
        EXPECT_EQ(group->Height(), 20) << group->Caption();
        group->OnDblClick(group);
        EXPECT_EQ(group->Height(), full) << group->Caption();
    }
}

namespace {

// A key pressed into the window itself (no box has the focus), as the arrows move the cursor.
void PressArrow(TForm2& editor, uint16_t key)
{
    editor.SetActiveControl(nullptr);
    editor.FormKeyUp(&editor, key, {});
}

// A click of the left button on the view over cell (x, y), from press to release.
void ClickCell(TForm2& editor, int32_t x, int32_t y)
{
    const int32_t px = 40 * (x - edscrollx) + 20, py = 40 * (mapmaxy - y - edscrolly) + 20;
    editor.Image1MouseDown(editor.Image1, mbLeft, {}, px, py);
    editor.Image1MouseUp(editor.Image1, mbLeft, {}, px, py);
}

} // namespace

// A number typed into a cell box a character at a time passes through values the box takes on its way to one it
// refuses ("1", "15", "150" for dens, 0..100): the refused text gives the field back the value the cell was shown
// with, never the prefix. Neither the arrows nor a click move the cursor away from the refused box, and the map's
// save names it and writes nothing; once the box takes its number, the cursor moves.
TEST_F(MapEditorPanels, APrefixOfARefusedNumberNeverReachesTheCell)
{
    editor->FormShow(editor.get());
    Cursor().dens = 20;
    editor->showcelldata();
    const std::string map = folder.Read("levels/startmap.map");
    for (const char* typed : {"1", "15", "150"}) editor->Edit45->SetText(typed);
    EXPECT_EQ(Cursor().dens, 20) << "the prefix 15 was written";
    EXPECT_TRUE(editor->Edit45->Invalid());

    const std::string refusal = "dens: a whole number from 0 to 100. The cursor stays on cell 3,4.";
    edtool = 1; // the wall tool, which a click would paint with
    const lcell target = levelgrid[6][6];
    PressArrow(*editor, VK_RIGHT);
    ClickCell(*editor, 6, 6);
    EXPECT_EQ(std::pair(edcurx, edcury), std::pair(3, 4));
    EXPECT_EQ(messages, std::vector<std::string>({refusal, refusal}));
    EXPECT_EQ(editor->Edit45->Text(), "150");
    EXPECT_EQ(levelgrid[6][6], target) << "the click painted";

    messages.clear();
    editor->Save1->Click();
    EXPECT_EQ(messages, std::vector<std::string>{"dens: a whole number from 0 to 100. Nothing is saved."});
    EXPECT_EQ(folder.Read("levels/startmap.map"), map);
    EXPECT_EQ(Cursor().dens, 20);

    editor->Edit45->SetText("50");
    messages.clear();
    PressArrow(*editor, VK_RIGHT);
    EXPECT_EQ(std::pair(edcurx, edcury), std::pair(4, 4));
    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(levelgrid[3][4].dens, 50);
}

// The map's save takes the player light and the start and exit boxes with the rest, checked all together: what it
// takes reaches the map file and the light file; a box it refuses is named, and no file changes. The exit lies in
// the grid or at -1 (none), as the start in the grid.
TEST_F(MapEditorPanels, TheMapsSaveTakesTheLightAndTheStartAndExitBoxes)
{
    editor->FormShow(editor.get());
    const std::string map = folder.Read("levels/startmap.map"), light = folder.Read("levels/startmap/lightdata.txt");
    struct TCase {
        TEdit* box;
        const char* text;
        const char* refusal;
    };
    const TCase refused[] = {{editor->Edit38, "1783", "Color R: a whole number from 0 to 255"},
                             {editor->Edit35, "-1", "Atten c: a whole number from 0 to 2147483647"},
                             {editor->Edit11, "143", "exit x: a whole number from -1 to 19"},
                             {editor->Edit12, "12", "exit y: a whole number from -1 to 11"},
                             {editor->Edit9, "20", "start x: a whole number from 0 to 19"},
                             {editor->Edit13, "x", "direction: a whole number from 0 to 3"}};
    for (const TCase& c : refused) {
        const std::string kept = c.box->Text();
        c.box->SetText(c.text);
        EXPECT_TRUE(editor->MapChanged()) << c.text;
        messages.clear();
        editor->Save1->Click();
        EXPECT_EQ(messages, std::vector<std::string>{std::string(c.refusal) + ". Nothing is saved."});
        EXPECT_EQ(folder.Read("levels/startmap.map"), map) << c.text;
        EXPECT_EQ(folder.Read("levels/startmap/lightdata.txt"), light) << c.text;
        c.box->SetText(kept);
    }

    editor->Edit38->SetText("200");
    editor->Edit9->SetText("2");
    editor->Edit11->SetText("-1");
    editor->Edit12->SetText("-1");
    messages.clear();
    editor->Save1->Click();
    EXPECT_EQ(messages, std::vector<std::string>{"save complete: levels/startmap.map, levels/startmap/lightdata.txt"});
    const TLevelData saved = ReadMapFile(GamePath("\\levels\\startmap.map"));
    EXPECT_EQ(std::tuple(saved.startx, saved.exitx, saved.exity), std::tuple(2, -1, -1));
    EXPECT_NEAR(saved.playerlight.dr, 200 / 255.0, 1e-6);
    EXPECT_NEAR(main->playerlight->Diffuse()->Red(), 200 / 255.0f, 1e-6);
    EXPECT_EQ(editor->Edit38->Text(), "200");
    EXPECT_EQ(editor->Edit9->Text(), "2");
    EXPECT_FALSE(editor->MapChanged());
}

// The script memo follows the cursor: each cell's script (an empty memo for a cell without one), and a change
// typed into it is work of its own, asked about before the cursor, "load", Open or New replaces it. Its "save"
// writes the cell the memo shows, never one that was given no script.
TEST_F(MapEditorPanels, TheScriptMemoFollowsTheCursorAndItsChangesAreAskedAbout)
{
    editor->FormShow(editor.get());
    const std::vector<std::string> script = FileLines("\\levels\\startmap\\script_17_3.txt");
    ClickCell(*editor, 17, 3);
    EXPECT_EQ(Lines(*editor->ScrMemo->Lines()), script);
    ClickCell(*editor, 5, 4);
    EXPECT_EQ(editor->ScrMemo->Lines()->Count(), 0);
    ClickCell(*editor, 17, 3);
    EXPECT_EQ(Lines(*editor->ScrMemo->Lines()), script);

    editor->ScrMemo->SetText("ShowMsg 31;");
    const std::string question =
        "The script levels/startmap/script_17_3.txt has changes that are not saved. Save them?";
    // Cancel keeps the cursor and the memo; so does a click on the view.
    messages.clear();
    answers = {mrCancel, mrCancel, mrCancel, mrCancel};
    PressArrow(*editor, VK_LEFT);
    ClickCell(*editor, 5, 4);
    editor->SpeedButton1->Click();
    editor->SpeedButton3->Click(); // new
    EXPECT_EQ(std::pair(edcurx, edcury), std::pair(17, 3));
    EXPECT_EQ(editor->ScrMemo->Text(), "ShowMsg 31;");
    EXPECT_EQ(messages, std::vector<std::string>(4, question));
    EXPECT_FALSE(std::filesystem::exists(folder.path / "levels" / "startmap" / "script_5_4.txt"));

    // No drops the change: the next cell's script shows, and no file was written.
    messages.clear();
    answers = {mrNo};
    ClickCell(*editor, 5, 4);
    EXPECT_EQ(messages, std::vector<std::string>{question});
    EXPECT_EQ(editor->ScrMemo->Lines()->Count(), 0);
    EXPECT_EQ(FileLines("\\levels\\startmap\\script_17_3.txt"), script);
    EXPECT_FALSE(std::filesystem::exists(folder.path / "levels" / "startmap" / "script_5_4.txt"));

    // Yes saves the memo into the script it shows before the cursor moves on.
    editor->ScrMemo->SetText("ShowMsg 32;");
    messages.clear();
    answers = {mrYes};
    ClickCell(*editor, 17, 3);
    EXPECT_EQ(FileLines("\\levels\\startmap\\script_5_4.txt"), std::vector<std::string>{"ShowMsg 32;"});
    EXPECT_EQ(Lines(*editor->ScrMemo->Lines()), script);
}
