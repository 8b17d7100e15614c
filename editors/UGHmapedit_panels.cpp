// The map editor's panels: the boxes that show and edit the cursor cell, the free sprites, the map's header values,
// the player light and the scripts of cells and events.
#include "UGHmapedit.h"

#include "UGH_data.h"
#include "UGH_editfields.h"
#include "UGH_editlists.h"
#include "UGH_levelplay.h"
#include "UGH_log.h"
#include "UGH_unsavedwork.h"

#include "Dialogs.h"
#include "FileUtils.h"
#include "SysUtils.h"
#include "VAVodad.h"
#include "VirtualKeys.h"

#include <algorithm>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

namespace {

constexpr int32_t cFoldedGroupHeight = 20;

// The event types by their number, as the event list shows them.
constexpr const char* cEventNames[] = {"none",
                                       "force battle",
                                       "make passable",
                                       "remove wall",
                                       "attr. altar",
                                       "key shrine silver",
                                       "key shrine gold",
                                       "swap walls/passability by ID",
                                       "teleport to...",
                                       "external text msg",
                                       "show book (text ex)",
                                       "multievent",
                                       "angelic altar",
                                       "demonic altar",
                                       "undead altar",
                                       "add card",
                                       "add item",
                                       "altar of silence",
                                       "runic altar (n,e,a,w,f)",
                                       "orb of wisdom (+ 1 perk)"};
constexpr int32_t cMultiEvent = 11;

// A door turns to face its passage: a quarter turn or none, either way round.
const TBoxChoice cDoorFaces{[](int32_t face) { return face == 0 || face == 90 || face == 180 || face == 270; },
                            "0, 90, 180 or 270"};

// Angles of a cell's mesh in degrees, its offsets and a cell's z shift in world units (a cell is 20 wide), the
// areas, groups and grass sprites a cell takes part in.
constexpr TBoxRange cAngle{-360, 360}, cShift{-1000, 1000}, cGroup{0, 1000}, cGrassCount{0, 100};

// The map size boxes hold the highest index along their axis, 0..99 as the map reader takes it; the sky box is
// a number of the "sb_<n>_" pictures, 0 for none.
constexpr TBoxRange cHighestIndex{0, 99}, cSkybox{0, 1000};
const char* const cWidthName = "Map width (highest x)";
const char* const cHeightName = "Map height (highest y)";

// The player light's boxes: attenuations in ten-thousandths (OpenGL refuses a negative one), colours in 0..255.
constexpr double cAttenuationScale = 10000, cColourScale = 255;
constexpr TBoxRange cAttenuation{0, INT32_MAX}, cColour{0, 255};
int32_t Scaled(double value, double scale) { return static_cast<int32_t>(Round(value * scale)); }

// The player light the properties' boxes give, as the level's light file gives the rest of it.
playerlightvalues LightOf(const TMapProps& p)
{
    playerlightvalues l = playerlightdata;
    l.ca = p.attenC / cAttenuationScale;
    l.la = p.attenL / cAttenuationScale;
    l.qa = p.attenQ / cAttenuationScale;
    l.dr = p.red / cColourScale;
    l.dg = p.green / cColourScale;
    l.db = p.blue / cColourScale;
    return l;
}

// The files of a map's folder that are part of the level (LevelFileKind), by name.
std::vector<std::string> LevelFiles(const std::string& folder)
{
    namespace fs = std::filesystem;
    std::vector<std::string> names;
    std::error_code error;
    if (!fs::is_directory(GamePath(folder), error)) return names;
    for (fs::directory_iterator entry(GamePath(folder), error); !error && entry != fs::directory_iterator();
         entry.increment(error)) {
        const std::string name = entry->path().filename().string();
        if (entry->is_regular_file(error) && !LevelFileKind(name).empty()) names.push_back(name);
    }
    if (error) throw EGameDataError(ShownDataPath(GamePath(folder)) + ": cannot be listed (" + error.message() + ")");
    std::sort(names.begin(), names.end());
    return names;
}

// The folder of a data path, made where it is missing; EGameDataError names it when it cannot be.
void MakeFolderOf(const std::string& relativePath)
{
    const std::string folder = std::filesystem::path(GamePath(relativePath)).parent_path().string();
    if (!ForceDirectories(folder))
        throw EGameDataError(ShownDataPath(folder) + ": the folder cannot be made (a file of that name is in its place, "
                                                     "or it may not be written)");
}

// The groups that a double click on their frame folds and unfolds to the height they were laid out with.
constexpr TGroupBox* TForm2::*cFoldingGroups[] = {&TForm2::GroupBox5, &TForm2::GroupBox1, &TForm2::GroupBox6,
                                                  &TForm2::GroupBox8, &TForm2::GroupBox7};

// The cell of the table at (x, y), or nullptr outside it.
lcell* CellOf(int32_t x, int32_t y)
{
    if (x < levelgrid.Low() || x > levelgrid.High() || y < levelgrid[x].Low() || y > levelgrid[x].High())
        return nullptr;
    return &levelgrid[x][y];
}

lcell* CursorCell() { return CellOf(edcurx, edcury); }

// A file of the current map's folder (relative to the program folder); none while the map id names no folder of
// its own.
std::optional<std::string> MapFile(const std::string& name)
{
    if (!IsMapId(mapid)) return std::nullopt;
    return "\\levels\\" + mapid + "\\" + name;
}

// The current map has a light file of its own.
bool HasLightFile()
{
    const auto fileName = MapFile("lightdata.txt");
    return fileName && DataFileExists(GamePath(*fileName));
}

// Before a file of the current map's folder is written: the folder, made when missing. A map that got its id from a
// save under a new name, a question or "set" has none until then.
void MakeMapFolder()
{
    ForceDirectories(GamePath("\\levels\\" + mapid));
}

std::string EventScriptFile(int32_t number) { return "\\scripts\\scr_" + IntToStr(number) + ".txt"; }

// The lines of a data file into the list; false, the list unchanged, when it cannot be read.
bool TryLoadDataLines(TStrings& lines, const std::string& relativePath)
{
    try {
        LoadDataLines(lines, relativePath, lng);
        return true;
    } catch (const EGameDataError&) {
        return false;
    }
}

// Set while boxes are filled from what they show (a fill may run inside another).
class TShowingValues {
public:
    explicit TShowingValues(bool& flag) : FFlag(flag), FBefore(flag) { FFlag = true; }
    ~TShowingValues() { FFlag = FBefore; }
    TShowingValues(const TShowingValues&) = delete;
    TShowingValues& operator=(const TShowingValues&) = delete;

private:
    bool& FFlag;
    bool FBefore;
};

} // namespace

bool IsMapId(std::string_view id)
{
    if (id.empty() || id == "." || id == "..") return false;
    for (const char c : id)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-' ||
              c == '.'))
            return false;
    return true;
}

const char* const cMapIdAccepts = "a folder name of letters, digits, \"_\", \"-\" and \".\"";

bool AskMapId(const std::string& what)
{
    if (IsMapId(mapid)) return true;
    TInputQueryRequest request;
    request.Prompt = "The map has no id to file " + what + " under. Map id:";
    std::string id;
    if (!InputQuery(request, id)) return false;
    if (!IsMapId(id)) {
        EditorNote("\"" + id + "\" is no map id: it needs " + cMapIdAccepts + ". Nothing is saved.");
        return false;
    }
    mapid = id;
    if (Form2) Form2->ShowMapProperties();
    return true;
}

void TForm2::WirePanels()
{
    for (const char* name : cEventNames) ComboBox3->Items()->Add(name);

    // The map's properties: taken by the map's save (the size by "build" and Enter too, the light by its "s", the
    // size, start and exit by their "set"). The start lies within the grid the size boxes give (the map reader
    // refuses one outside it), the exit too or at -1, none.
    const auto within = [](int32_t lo, int32_t TMapProps::*highest) {
        return [lo, highest](const TMapProps& p) { return TBoxRange{lo, p.*highest}; };
    };
    FProps.Fields.Key(Edit23, nullptr, "Map id")
        .Number(Edit26, &TMapProps::highestX, cWidthName, cHighestIndex)
        .Number(Edit27, &TMapProps::highestY, cHeightName, cHighestIndex)
        .Number(Edit25, &TMapProps::skybox, "Skybox", cSkybox)
        .Index(ComboBox4, &TMapProps::env, "Level env.")
        .Text(Edit49, &TMapProps::name, "map name")
        .Setting(ComboBox10, "map name language")
        // How the view shows the map, and whether it takes the keys back.
        .Setting(CheckBox10, "marks")
        .Setting(CheckBox13, "focus")
        .Setting(CheckBox21, "areas")
        .Number(Edit9, &TMapProps::startX, "start x", cHighestIndex, within(0, &TMapProps::highestX), Edit26)
        .Number(Edit10, &TMapProps::startY, "start y", cHighestIndex, within(0, &TMapProps::highestY), Edit27)
        .Number(Edit11, &TMapProps::exitX, "exit x", {-1, 99}, within(-1, &TMapProps::highestX), Edit26)
        .Number(Edit12, &TMapProps::exitY, "exit y", {-1, 99}, within(-1, &TMapProps::highestY), Edit27)
        .Number(Edit13, &TMapProps::startDir, "direction", {0, 3})
        .Number(Edit14, &TMapProps::spare, "spare")
        .Number(Edit35, &TMapProps::attenC, "Atten c", cAttenuation)
        .Number(Edit36, &TMapProps::attenL, "Atten l", cAttenuation)
        .Number(Edit37, &TMapProps::attenQ, "Atten q", cAttenuation)
        .Number(Edit38, &TMapProps::red, "Color R", cColour)
        .Number(Edit39, &TMapProps::green, "Color G", cColour)
        .Number(Edit40, &TMapProps::blue, "Color B", cColour)
        // A name typed is one the game shows; the name a map came with (its id, none for a generated map) stays.
        .Rule([this](const TMapProps& p) {
            if (p.name != FProps.Stored().name) BoxShownName(*Edit49, "map name");
        });

    // The cursor cell: each control writes its field as it changes (see WriteCell). The event type shows in its box
    // and its list; the override lists show the lines of the cell's side files.
    FCell.Fields.Key(Edit1, nullptr, "cursor x")
        .Key(Edit2, nullptr, "cursor y")
        .Setting(Edit43, "selection x")
        .Setting(Edit44, "selection y")
        .Number(Edit7, &lcell::textid, "Cell ID", {-1, INT32_MAX}) // -1: none
        .Number(Edit5, &lcell::power, "power", {-100000, 100000})
        .Number(Edit42, &lcell::plz, "z shift", cShift)
        .Number(Edit41, &lcell::doorface, "door face", {0, 270}, cDoorFaces)
        .Check(CheckBox14, &lcell::blocky1, -1, "-y")
        .Check(CheckBox15, &lcell::blocky2, 1, "+y")
        .Check(CheckBox16, &lcell::blockx1, -1, "-x")
        .Check(CheckBox17, &lcell::blockx2, 1, "+x")
        .Check(CheckBox22, &lcell::ignored, "ign")
        .Number(Edit46, &lcell::lgroup, "cell lght group", cGroup)
        .Number(Edit47, &lcell::visarea, "cell visgroup", cGroup)
        .Number(Edit48, &lcell::visarea2, "cell visgroup and", cGroup)
        .Check(CheckBox1, &lcell::wall, "wall")
        .Check(CheckBox2, &lcell::passable, "passable")
        .Check(CheckBox3, &lcell::door, "door")
        .Check(CheckBox5, &lcell::chest, "chest")
        .Check(CheckBox12, &lcell::outdoors, "outdoors")
        .Check(CheckBox20, &lcell::shcast, "shcast")
        .Check(CheckBox4, &lcell::trap, "event")
        .Number(Edit3, &lcell::traptype, "Event set", {0, 19})
        .Index(ComboBox3, &lcell::traptype, "event type")
        .Number(Edit4, &lcell::doorno, "par1")
        .Number(Edit6, &lcell::chestno, "par2")
        .Text(Edit8, &lcell::spritename, "Cell sprite")
        .Text(ComboBox5, &lcell::wco, "wall override")
        .Text(ComboBox6, &lcell::fco, "floor override")
        .Text(ComboBox7, &lcell::cco, "ceiling override")
        .Check(CheckBox6, &lcell::floor, "floor")
        .Check(CheckBox7, &lcell::ceil, "ceiling")
        .Check(CheckBox19, &lcell::grass, "grass")
        .Number(Edit45, &lcell::dens, "dens", cGrassCount)
        .Text(ComboBox9, &lcell::gtp, "grass sprite")
        .Text(Edit24, &lcell::wmo, "cell mesh")
        .Number(Edit28, &lcell::ta, "Turn angle", cAngle)
        .Number(Edit29, &lcell::ra, "roll angle", cAngle)
        .Number(Edit30, &lcell::pa, "pitch angle", cAngle)
        .Number(Edit31, &lcell::dx, "Move X", cShift)
        .Number(Edit32, &lcell::dy, "Move Y", cShift)
        .Number(Edit33, &lcell::dz, "Move Z", cShift)
        .Check(CheckBox18, &lcell::fwm, "forcewallmesh");
    for (const TBoundControl& bound : FCell.Fields.Controls()) {
        if (bound.Role != TBoundRole::Field) continue;
        TWinControl* control = bound.Control;
        const auto write = [this, control](TObject*) { WriteCell(control); };
        if (auto* box = dynamic_cast<TEdit*>(control)) box->OnChange = write;
        else if (auto* list = dynamic_cast<TComboBox*>(control)) list->OnChange = write;
        else control->OnClick = write;
    }

    // The free sprite of slot edfsprite: its "set" and the map's save take it. Positions in world units on the grid
    // and a cell around it, sizes up to the grid's, a direction's parts.
    FSprite.Fields.Key(ComboBox1, ComboBox1, "free sprite slot")
        .Text(ComboBox2, &freesprite::name, "free sprite name")
        .Number(Edit16, &freesprite::x, "x", cWorldX)
        .Number(Edit17, &freesprite::y, "y", cWorldX)
        .Number(Edit18, &freesprite::z, "z", cWorldZ)
        .Number(Edit19, &freesprite::w, "w", cWorldSize)
        .Number(Edit20, &freesprite::h, "h", cWorldSize)
        .Real(Edit21, &freesprite::dirx, "dr x", {-1, 1})
        .Real(Edit22, &freesprite::diry, "dr y", {-1, 1})
        .Check(CheckBox8, &freesprite::enabled, "Enabled")
        .Check(CheckBox9, &freesprite::fixed, "fixed direction (x,y)");

    // The script memo shows a file's script or nothing of a file (a dump of the copy buffer): only a file's is work.
    FScript.Fields.Lines(ScrMemo, &TMemoScript::Lines, "script")
        .When([this] { return !FScriptFile.empty(); })
        .Setting(CheckBox11, "search script");

    for (TGroupBox* TForm2::*member : cFoldingGroups) {
        TGroupBox* group = this->*member;
        group->OnDblClick = [group, full = group->Height()](TObject*) {
            group->SetHeight(group->Height() > cFoldedGroupHeight ? cFoldedGroupHeight : full);
        };
    }

    const auto click = [this](TWinControl* control, void (TForm2::*handler)(TObject*)) {
        control->OnClick = [this, handler](TObject* s) { (this->*handler)(s); };
    };
    const auto change = [this](auto* control, void (TForm2::*handler)(TObject*)) {
        control->OnChange = [this, handler](TObject* s) { (this->*handler)(s); };
    };
    OnShow = [this](TObject* s) { FormShow(s); };
    change(Edit1, &TForm2::Edit1Change);
    change(Edit2, &TForm2::Edit1Change);
    change(Edit3, &TForm2::Edit3Change);
    change(ComboBox3, &TForm2::ComboBox3Change);
    // The size applies when Enter ends the number (and at the save or build), never a number half typed.
    for (TEdit* size : {Edit26, Edit27}) size->OnKeyDown = [this](TObject*, uint16_t& Key, TShiftState) { ApplyMapSize(Key); };
    change(ComboBox4, &TForm2::ComboBox4Change);
    change(ComboBox10, &TForm2::ComboBox10Change);
    change(ComboBox1, &TForm2::ComboBox1Change);
    click(Button28, &TForm2::Button28Click);
    click(Button19, &TForm2::Button19Click);
    click(Button20, &TForm2::Button20Click);
    click(Button29, &TForm2::Button29Click);
    click(Button30, &TForm2::Button30Click);
    click(Button31, &TForm2::Button31Click);
    click(Button4, &TForm2::Button4Click);
    click(Button5, &TForm2::Button5Click);
    click(Button11, &TForm2::Button11Click);
    click(Button37, &TForm2::Button37Click);
    click(Button38, &TForm2::Button38Click);
    click(Button18, &TForm2::Button18Click);
    click(SpeedButton13, &TForm2::SpeedButton13Click);
    click(Button15, &TForm2::Button15Click);
    click(Button16, &TForm2::Button16Click);
    click(Button17, &TForm2::Button17Click);
    click(Button26, &TForm2::Button26Click);
    click(Button25, &TForm2::Button25Click);
    click(Button27, &TForm2::Button27Click);
    click(Button34, &TForm2::Button34Click);
    click(Button35, &TForm2::Button35Click);
    click(Button39, &TForm2::Button39Click);
    click(Button7, &TForm2::Button7Click);
    click(Button13, &TForm2::Button13Click);
    click(Button14, &TForm2::Button14Click);
    click(Button21, &TForm2::Button21Click);
    click(SpeedButton1, &TForm2::SpeedButton1Click);
    // The other script of the cell comes into the memo, its changes asked about first; Cancel keeps the script shown,
    // and the tick that says which it is.
    CheckBox11->OnClick = [this](TObject*) {
        if (FShowingValues) return;
        if (!FScriptWork.MayDrop()) {
            const TShowingValues showing(FShowingValues);
            CheckBox11->SetChecked(!CheckBox11->Checked());
            return;
        }
        FScriptX = FScriptY = -1;
        FollowCursorScript();
    };
    click(SpeedButton2, &TForm2::SpeedButton2Click);

    // Position nudges of 9 world units and the facing buttons: they change only the boxes until "set".
    for (const auto& [button, box, step] : {std::tuple{Button1, Edit16, -9}, std::tuple{Button2, Edit16, 9},
                                            std::tuple{Button3, Edit17, 9}, std::tuple{Button6, Edit17, -9}})
        button->OnClick = [box = box, step = step](TObject*) {
            int32_t value = 0;
            if (TakeBoxNumber(*box, value)) box->SetText(IntToStr(static_cast<int64_t>(value) + step));
        };
    for (const auto& [button, x, y] : {std::tuple{Button8, "0", "1"}, std::tuple{Button9, "0", "-1"},
                                       std::tuple{Button10, "-1", "0"}, std::tuple{Button12, "1", "0"}})
        button->OnClick = [this, x = x, y = y](TObject*) {
            Edit21->SetText(x);
            Edit22->SetText(y);
        };
    Button14->SetEnabled(false);
}

// ---- The cursor cell ----

lcell* TForm2::EditedCell() const { return FShowingValues ? nullptr : CursorCell(); }

void TForm2::showcelldata()
{
    const lcell* found = CursorCell();
    if (!found) return;
    // Showing a cell never changes it (a block of 5 ticks its box, which would write -1). The override lists show
    // the cell's own overrides, which the map's save writes: an older map's side files gave them when it was read.
    const TShowingValues showing(FShowingValues);
    Edit1->SetText(IntToStr(edcurx));
    Edit2->SetText(IntToStr(edcury));
    Edit43->SetText(IntToStr(edselx));
    Edit44->SetText(IntToStr(edsely));
    FCell.Read(*found);
    FollowCursorScript();
}

void TForm2::Edit1Change(TObject*)
{
    int32_t x = 0, y = 0;
    if (!TryStrToInt(Edit1->Text(), x) || !TryStrToInt(Edit2->Text(), y)) return;
    if (const lcell* cell = CellOf(x, y)) Edit8->SetText(cell->spritename);
}

void TForm2::Edit3Change(TObject*)
{
    // As every cell box, and the type's item of the list chosen.
    WriteCell(Edit3);
    int32_t type = 0;
    if (TextNumber(Edit3->Text(), {0, 19}, type)) ComboBox3->SetItemIndex(type);
}

void TForm2::WriteCell(const TWinControl* control)
{
    if (lcell* cell = EditedCell()) FCell.Fields.CopyControl(control, *cell, FCell.Stored());
}

bool TForm2::MayMoveCursor()
{
    // Every box of the cell holds what it takes, or the cursor stays with the box that does not.
    try {
        FCell.Shown();
    } catch (const EEditorInput& e) {
        EditorNote(e.Message() + ". The cursor stays on cell " + IntToStr(edcurx) + "," + IntToStr(edcury) + ".",
                   mtError);
        return false;
    }
    // The memo follows the cursor: its changes are asked about first.
    return FScriptWork.MayDrop();
}

void TForm2::ComboBox3Change(TObject*)
{
    const int32_t type = ComboBox3->ItemIndex();
    if (type < 0) return;
    Edit3->SetText(IntToStr(type));
    const lcell* cell = EditedCell();
    if (!cell) return;
    // The event script of a multievent comes into the memo when there is one.
    const std::string fileName = EventScriptFile(cell->doorno);
    if (type == cMultiEvent && DataFileExists(GamePath(fileName)) && FScriptWork.MayDrop())
        EditorCommand([this, &fileName] { ShowScript(fileName, true); });
}

// ---- Lists ----

void TForm2::FormShow(TObject*)
{
    ComboBox4->Items()->BeginUpdate();
    ComboBox4->Items()->Clear();
    for (int32_t i = 0; i < envcount && i <= envrlist.High(); ++i) ComboBox4->Items()->Add(envrlist[i].name);
    ComboBox4->Items()->EndUpdate();
    ComboBox4->SetItemIndex(envindex);
    for (TComboBox* list : {Edit8, ComboBox2, ComboBox5, ComboBox6, ComboBox7}) formspritelist(*list);
    readmeshes(*Edit24->Items());
    const std::string grassList = "\\textures\\grasslist.txt";
    if (!TryLoadDataLines(*ComboBox9->Items(), grassList)) {
        ComboBox9->Items()->Clear();
        GameLog("The map editor's grass list is empty: " + GamePath(grassList) + " cannot be read.");
    }
    ComboBox1->Items()->BeginUpdate();
    ComboBox1->Items()->Clear();
    for (int32_t i = freesprites.Low(); i <= freesprites.High(); ++i) ComboBox1->Items()->Add(IntToStr(i));
    ComboBox1->Items()->EndUpdate();
    ComboBox1->SetText("0");
    displayfspritedata(0);
    Button14->SetEnabled(false);
    ShowMapProperties();
    KeepMapAsUnchanged();
}

TMapProps TForm2::LevelProps() const
{
    TMapProps p;
    p.highestX = mapmaxx;
    p.highestY = mapmaxy;
    // The box shows what the file holds: nothing without one.
    const auto skybox = MapFile("skybox.txt");
    try {
        if (skybox && DataFileExists(GamePath(*skybox))) {
            TLineBuffer lines;
            lines.LoadFromFile(GamePath(*skybox));
            int32_t number = 0;
            if (TextNumber(lines.ReadTextLine(0), cSkybox, number)) p.skybox = number;
        }
    } catch (const EGameDataError& e) {
        GameLog("The map editor could not read skybox.txt: " + e.Message());
    }
    // The name of the chosen language, or the map id without its file.
    p.name = mapid;
    const auto name = MapFile(MapNameFileName(ComboBox10->Text()));
    try {
        if (name && DataFileExists(GamePath(*name))) {
            const std::vector<std::string> lines = ReadDataLines(*name, lng);
            p.name = lines.empty() ? std::string() : lines.front();
        }
    } catch (const EGameDataError&) {
    }
    p.env = envindex;
    p.startX = startx;
    p.startY = starty;
    p.exitX = exitx;
    p.exitY = exity;
    p.startDir = startdir;
    p.spare = mapspare;
    // The level's own light, as its light file gives it: the light in play flickers by scripts (a torch), and
    // while a map is read the light in play is still the previous map's.
    const playerlightvalues& l = playerlightdata;
    p.attenC = Scaled(l.ca, cAttenuationScale);
    p.attenL = Scaled(l.la, cAttenuationScale);
    p.attenQ = Scaled(l.qa, cAttenuationScale);
    p.red = Scaled(l.dr, cColourScale);
    p.green = Scaled(l.dg, cColourScale);
    p.blue = Scaled(l.db, cColourScale);
    return p;
}

void TForm2::ShowMapProperties()
{
    const TShowingValues showing(FShowingValues);
    FPanelsShown = true;
    Edit23->SetText(mapid);
    ShowLightSource();
    FNameLanguage = ComboBox10->Text();
    FProps.Read(LevelProps());
    displayfspritedata(edfsprite);
    showcelldata();
}

// ---- Map properties ----

void TForm2::Button28Click(TObject*)
{
    const std::string id = Edit23->Text();
    if (!IsMapId(id)) {
        Edit23->SetInvalid(cMapIdAccepts);
        EditorNote("\"Map id\" needs " + std::string(cMapIdAccepts) + "; the map id stays \"" + mapid + "\".");
        return;
    }
    mapid = id;
}

void TForm2::Button19Click(TObject*) { Edit23->SetText(mapid); }

void TForm2::Button20Click(TObject*)
{
    const std::string id = Edit23->Text();
    if (id.empty()) return;
    if (!IsMapId(id)) {
        Edit23->SetInvalid(cMapIdAccepts);
        EditorNote("\"Map id\" needs " + std::string(cMapIdAccepts) + "; no folder was made.");
        return;
    }
    const std::string folder = GamePath("\\levels\\" + id);
    if (!ForceDirectories(folder)) EditorNote("The folder " + folder + " cannot be made.");
}

// ---- What the map's save and build take from the boxes ----

void TForm2::TakeMapSize()
{
    // Both boxes are read before the map changes; the map reader refuses a start outside the grid.
    const int32_t highest[] = {BoxNumber(*Edit26, cWidthName, cHighestIndex),
                               BoxNumber(*Edit27, cHeightName, cHighestIndex)};
    const std::tuple<TEdit*, const char*, int32_t, const char*> starts[] = {{Edit26, cWidthName, startx, "x"},
                                                                           {Edit27, cHeightName, starty, "y"}};
    for (int i = 0; i < 2; ++i)
        if (const auto& [box, name, start, axis] = starts[i]; highest[i] < start)
            RefuseBox(*box, name,
                      "a whole number from " + IntToStr(start) + " to 99 (the start lies at " + axis + " " +
                          IntToStr(start) + ")");
    mapmaxx = highest[0];
    mapmaxy = highest[1];
}

void TForm2::PutMapProps(const TMapProps& p)
{
    mapmaxx = p.highestX;
    mapmaxy = p.highestY;
    startx = p.startX;
    starty = p.startY;
    exitx = p.exitX;
    exity = p.exitY;
    startdir = p.startDir;
    mapspare = p.spare;
}

bool TForm2::TakePanels()
{
    // Boxes that never showed the map hold nothing the user typed.
    if (!FPanelsShown) return true;
    try {
        // Every control is checked before anything changes: the cursor cell's, the free sprite's, the map's
        // properties (the start and exit within the size). The files of the light, sky box and name are written
        // after the map's.
        const TMapProps props = FProps.Shown();
        const freesprite sprite = FSprite.Shown();
        FCell.Shown();
        if (lcell* cell = CursorCell()) FCell.Fields.TakeChanged(*cell, FCell.Stored());
        if (edfsprite >= freesprites.Low() && edfsprite <= freesprites.High())
            FSprite.Fields.TakeChanged(freesprites[edfsprite], FSprite.Stored());
        PutMapProps(props);
        envindex = props.env;
        return true;
    } catch (const EEditorInput& e) {
        EditorNote(e.Message() + ". Nothing is saved.", mtError);
        return false;
    }
}

TLevelSave TForm2::PlanLevelSave(const std::string& fileName, const std::string& previous, const TMapProps& props)
{
    const std::string id = std::filesystem::path(fileName).stem().string();
    const std::string folder = "\\levels\\" + id + "\\";
    TLevelSave save;
    TDataWrites& writes = save.Files;
    writes.Write(fileName, [fileName] { SaveMap(fileName, true); });
    if (!IsMapId(id)) return save;
    const bool newName = id != previous;
    const std::vector<std::string> carried =
        newName && IsMapId(previous) ? LevelFiles("\\levels\\" + previous) : std::vector<std::string>{};
    const auto among = [](const std::vector<std::string>& names, const std::string& name) {
        return std::find(names.begin(), names.end(), name) != names.end();
    };
    // What the panels changed: the player light, sky box and name. Only what the user changed: a map without a sky
    // box keeps having no file for it, and an emptied one has none. The light is the level's own, though, not a
    // default's: a map saved under a new name that brings no light file along (a generated level, a new map) takes
    // the light it has, so that read again it has that light.
    const TMapProps& stored = FProps.Stored();
    TDataWrites panels;
    std::vector<std::string> byPanels;
    const auto write = [&](const std::string& name, std::function<void(const std::string&)> put) {
        const std::string path = folder + name;
        byPanels.push_back(name);
        panels.Write(path, [path, put] {
            MakeFolderOf(path);
            put(path);
        });
    };
    if (!(LightOf(props) == LightOf(stored)) || (newName && !among(carried, "lightdata.txt"))) {
        save.Light = LightOf(props);
        write("lightdata.txt", [light = *save.Light](const std::string& path) { WriteLightData(GamePath(path), light); });
    }
    if (props.skybox != stored.skybox) {
        if (props.skybox)
            write("skybox.txt", [number = *props.skybox](const std::string& path) { SaveDataLine(IntToStr(number), path); });
        else {
            byPanels.push_back("skybox.txt");
            panels.Remove(folder + "skybox.txt");
        }
    }
    if (props.name != stored.name)
        write(MapNameFileName(PlainNameOf(ComboBox10->Text(), "map name language")),
              [name = props.name](const std::string& path) { SaveDataLine(name, path); });
    if (newName) {
        // Saved under another name, the level is written whole: the files of the level that had the name go, and
        // the level's own come along from its folder (those the panels write, as they show them).
        for (const std::string& name : LevelFiles(folder))
            if (!among(byPanels, name) && !among(carried, name)) writes.Remove(folder + name);
        for (const std::string& name : carried) {
            if (among(byPanels, name)) continue;
            const std::string path = folder + name;
            const std::optional<std::string> bytes = DataFileBytes("\\levels\\" + previous + "\\" + name);
            if (!bytes) continue;
            writes.Writes.emplace_back(path, [path, bytes = *bytes] {
                MakeFolderOf(path);
                ReplaceFileAtomically(GamePath(path), bytes);
            });
            save.Copied.push_back(path);
        }
    }
    writes.Writes.insert(writes.Writes.end(), panels.Writes.begin(), panels.Writes.end());
    writes.Saved.insert(writes.Saved.end(), panels.Saved.begin(), panels.Saved.end());
    writes.Removed.insert(writes.Removed.end(), panels.Removed.begin(), panels.Removed.end());
    return save;
}

void TForm2::ApplyMapSize(uint16_t& Key)
{
    if (Key != VK_RETURN) return;
    Key = 0;
    EditorCommand([this] { TakeMapSize(); });
}

void TForm2::ComboBox4Change(TObject*)
{
    if (!FShowingValues && ComboBox4->ItemIndex() >= 0) envindex = ComboBox4->ItemIndex();
}

void TForm2::ComboBox10Change(TObject*)
{
    if (ComboBox10->Text() == FNameLanguage) return;
    // The name typed in the language shown before is asked about before another language's replaces it; Cancel
    // shows that language again, with the name typed.
    const std::string chosen = ComboBox10->Text();
    ComboBox10->SetText(FNameLanguage);
    const TUnsavedWork typed{this, [this] { return "The map name in \"" + FNameLanguage + "\""; },
                             [this] { return Edit49->Text() != FProps.Stored().name; }, [this] { return SaveMapName(); },
                             [this] { FProps.Fields.ShowControl(Edit49, FProps.Stored()); }};
    if (!MayDropUnsavedWork(typed)) return;
    ComboBox10->SetText(chosen);
    FNameLanguage = chosen;
    // The name of the language chosen is the one stored, which the map's save writes when it is changed.
    TMapProps stored = FProps.Stored();
    stored.name = LevelProps().name;
    FProps.Saved(stored);
    FProps.Fields.ShowControl(Edit49, stored);
}

bool TForm2::SaveMapName()
{
    bool saved = false;
    EditorCommand([this, &saved] {
        const std::string name = BoxShownName(*Edit49, "map name");
        if (!AskMapId("its name")) return;
        const std::string file = *MapFile(MapNameFileName(ComboBox10->Text()));
        MakeMapFolder();
        SaveDataLine(name, file);
        if (ComboBox10->Text() == lng) mapname = name;
        TMapProps stored = FProps.Stored();
        stored.name = name;
        FProps.Saved(stored);
        saved = true;
        ConfirmSaved({file});
    });
    return saved;
}

// ---- The player light ----

void TForm2::ShowLightSource()
{
    GroupBox2->SetCaption(HasLightFile() ? "Light" : "Light: default (no lightdata.txt)");
}

void TForm2::Button29Click(TObject*)
{
    const std::pair<TEdit*, const char*> defaults[] = {{Edit35, "10000"}, {Edit36, "100"}, {Edit37, "10"},
                                                       {Edit38, "255"},   {Edit39, "127"}, {Edit40, "0"}};
    for (const auto& [box, text] : defaults) box->SetText(text);
}

void TForm2::Button30Click(TObject*) { SetPlayerLight(); }

bool TForm2::SetPlayerLight()
{
    bool set = false;
    EditorCommand([this, &set] {
        // A set is whole or not made: every box is read before the light or its file changes.
        const TMapProps props = FProps.Shown();
        if (!AskMapId("its player light")) return;
        ConfirmSaved({SaveLight(LightOf(props))});
        set = true;
    });
    return set;
}

bool TForm2::MayReadBoxes(const std::string& what, std::initializer_list<TEdit*> boxes, std::function<bool()> set)
{
    const TMapProps level = LevelProps();
    const std::vector<TEdit*> read(boxes);
    const TUnsavedWork typed{this, [&what] { return what; },
                             [this, &read, &level] {
                                 return std::any_of(read.begin(), read.end(), [this, &level](const TEdit* box) {
                                     return FProps.Fields.ControlDiffers(box, level);
                                 });
                             },
                             std::move(set)};
    return MayDropUnsavedWork(typed);
}

std::string TForm2::SaveLight(const playerlightvalues& l)
{
    playerlightdata = l;
    if (Form1) Form1->ApplyPlayerLight();
    MakeMapFolder();
    savelight(l.ca, l.la, l.qa, l.dr, l.dg, l.db, 1);
    // The light is stored as the file now holds it.
    TMapProps stored = FProps.Stored();
    const TMapProps level = LevelProps();
    std::tie(stored.attenC, stored.attenL, stored.attenQ, stored.red, stored.green, stored.blue) =
        std::tie(level.attenC, level.attenL, level.attenQ, level.red, level.green, level.blue);
    FProps.Saved(stored);
    ShowLightSource();
    return "\\levels\\" + mapid + "\\lightdata.txt";
}

void TForm2::Button31Click(TObject*)
{
    // The level's own light, as its light file gives it, once the light typed is asked about.
    const std::initializer_list<TEdit*> boxes{Edit35, Edit36, Edit37, Edit38, Edit39, Edit40};
    if (!MayReadBoxes("The player light", boxes, [this] { return SetPlayerLight(); })) return;
    const TMapProps level = LevelProps();
    for (TEdit* box : boxes) FProps.Fields.ShowControl(box, level);
}

// ---- Start and exit ----

void TForm2::Button4Click(TObject*)
{
    // Whole or not made: every box of the map's properties is checked before one value is written.
    EditorCommand([this] { PutMapProps(FProps.Shown()); });
}

void TForm2::Button5Click(TObject*)
{
    // The level's start and exit, once those typed are asked about.
    const std::initializer_list<TEdit*> boxes{Edit9, Edit10, Edit11, Edit12, Edit13, Edit14};
    if (!MayReadBoxes("The map's start/exit", boxes,
                      [this] { return EditorCommand([this] { PutMapProps(FProps.Shown()); }); }))
        return;
    const TMapProps level = LevelProps();
    for (TEdit* box : boxes) FProps.Fields.ShowControl(box, level);
}

void TForm2::Button11Click(TObject*) { Edit13->SetText(IntToStr(lookside)); }

void TForm2::Button37Click(TObject*)
{
    Edit9->SetText(IntToStr(edcurx));
    Edit10->SetText(IntToStr(edcury));
}

void TForm2::Button38Click(TObject*)
{
    Edit11->SetText(IntToStr(edcurx));
    Edit12->SetText(IntToStr(edcury));
}

// ---- Cell buttons ----

void TForm2::Button18Click(TObject*)
{
    if (!CursorCell()) return;
    playerx = edcurx;
    playery = edcury;
    camsnap = true;
}

void TForm2::SpeedButton13Click(TObject*)
{
    const lcell* cell = CursorCell();
    if (!cell) return;
    setcelldoorface(edcurx, edcury);
    Edit41->SetText(IntToStr(cell->doorface));
}

// ---- Event scripts ----

void TForm2::Button15Click(TObject*)
{
    for (const TEdit* box : {Edit3, Edit4, Edit6}) ScrMemo->Lines()->Add(box->Text());
}

void TForm2::Button16Click(TObject*)
{
    const lcell* cell = CursorCell();
    if (!cell || !FScriptWork.MayDrop()) return;
    const std::string fileName = EventScriptFile(cell->doorno);
    EditorCommand([this, &fileName] {
        ShowScript(fileName, true);
        // A missing script shows as an empty memo, and is named.
        if (!DataFileExists(GamePath(fileName))) ReadDataLines(fileName, lng);
    });
}

void TForm2::Button17Click(TObject*)
{
    if (const lcell* cell = CursorCell()) SaveScript(EventScriptFile(cell->doorno));
}

// ---- Cell meshes ----

void TForm2::Button26Click(TObject*)
{
    lcell* cell = CursorCell();
    if (!cell) return;
    // Every box of the cell is checked; then what the boxes show of it goes in, the mesh a button put into its
    // list among it.
    EditorCommand([this, cell] { FCell.Fields.TakeChanged(*cell, FCell.Stored()); });
}

void TForm2::Button25Click(TObject*)
{
    for (TEdit* box : {Edit28, Edit29, Edit30}) box->SetText("0");
}

void TForm2::Button27Click(TObject*)
{
    for (TEdit* box : {Edit31, Edit32, Edit33}) box->SetText("0");
}

void TForm2::Button34Click(TObject*)
{
    if (lcell* cell = CursorCell()) cell->fmo = Edit24->Text();
}

void TForm2::Button35Click(TObject*)
{
    if (const lcell* cell = CursorCell()) Edit24->SetText(cell->fmo);
}

void TForm2::Button39Click(TObject*) { Edit24->SetText("void"); }

// ---- Free sprites ----

void TForm2::displayfspritedata(int32_t fs)
{
    if (fs < freesprites.Low() || fs > freesprites.High()) return;
    FSprite.Read(freesprites[fs]);
    edfsprite = fs;
}

bool TForm2::MayLeaveFreeSprite()
{
    const TUnsavedWork sprite{this, [] { return "Free sprite " + IntToStr(edfsprite); },
                              [this] { return FSprite.Changed(); }, [this] { return SetFreeSprite(); },
                              [this] { FSprite.Drop(); }};
    return MayDropUnsavedWork(sprite);
}

void TForm2::ComboBox1Change(TObject*)
{
    int32_t slot = 0;
    const bool number = TryStrToInt(ComboBox1->Text(), slot) && slot >= freesprites.Low() && slot <= freesprites.High();
    if (number && slot != edfsprite && !MayLeaveFreeSprite()) {
        // The slot shown stays, with its boxes.
        ComboBox1->SetItemIndex(edfsprite);
        return;
    }
    // Slot 0 has no slot before it to clone.
    Button14->SetEnabled(number && slot > freesprites.Low());
    if (number) displayfspritedata(slot);
}

bool TForm2::SetFreeSprite()
{
    if (edfsprite < freesprites.Low() || edfsprite > freesprites.High()) return false;
    return EditorCommand([this] {
        // Every box is checked before the sprite changes.
        freesprite& sprite = freesprites[edfsprite];
        FSprite.Fields.TakeChanged(sprite, FSprite.Stored());
        FSprite.Saved(sprite);
    });
}

void TForm2::Button7Click(TObject*) { SetFreeSprite(); }

void TForm2::Button13Click(TObject*)
{
    Edit19->SetText("20");
    Edit20->SetText("20");
}

void TForm2::Button14Click(TObject*)
{
    int32_t slot = 0;
    if (!TryStrToInt(ComboBox1->Text(), slot) || slot <= freesprites.Low() || slot > freesprites.High()) return;
    if (slot == edfsprite && !MayLeaveFreeSprite()) return;
    freesprites[slot] = freesprites[slot - 1];
    displayfspritedata(slot);
}

void TForm2::Button21Click(TObject*)
{
    Edit16->SetText(IntToStr(20 * static_cast<int64_t>(edcurx)));
    Edit17->SetText(IntToStr(20 * static_cast<int64_t>(edcury)));
    Edit18->SetText("10");
}

// ---- The script memo ----

namespace {

// The cursor cell's script, or its search script.
std::optional<std::string> CellScriptFile(bool search)
{
    return MapFile((search ? "sscript_" : "script_") + IntToStr(edcurx) + "_" + IntToStr(edcury) + ".txt");
}

} // namespace

void TForm2::ShowScript(const std::string& fileName, bool read)
{
    if (read) {
        ScrMemo->Clear();
        if (!fileName.empty() && DataFileExists(GamePath(fileName))) LoadDataLines(*ScrMemo->Lines(), fileName, lng);
    }
    FScriptFile = fileName;
    FScript.Saved({MemoLines(*ScrMemo)});
}

bool TForm2::SaveScript(const std::string& fileName)
{
    return EditorCommand([this, &fileName] {
        // An emptied script is none: its file goes, so that play finds no script there.
        const TLines lines = MemoLines(*ScrMemo);
        if (std::all_of(lines.begin(), lines.end(), [](const std::string& line) { return line.empty(); })) {
            const bool there = DataPathExists(fileName);
            RemoveDataFile(fileName);
            ShowScript(fileName, false);
            if (there) ConfirmSaved({}, {fileName});
            else EditorNote("The script is empty: no file " + ShownDataPath(fileName) + " is written.");
            return;
        }
        if (fileName.rfind("\\levels\\", 0) == 0) MakeMapFolder();
        SaveDataLines(*ScrMemo->Lines(), fileName);
        ShowScript(fileName, false);
        ConfirmSaved({fileName});
    });
}

void TForm2::FollowCursorScript()
{
    // The memo shows the script of the cursor cell, an empty memo for a cell without one (which "save" gives
    // one); what it shows of that cell (its script or an event script) stays while the cursor does.
    if (FScriptX == edcurx && FScriptY == edcury) return;
    FScriptX = edcurx;
    FScriptY = edcury;
    const std::string fileName = CellScriptFile(CheckBox11->Checked()).value_or("");
    if (!EditorCommand([this, &fileName] { ShowScript(fileName, true); })) ShowScript({}, false);
}

void TForm2::ForgetScript()
{
    ScrMemo->Clear();
    ShowScript({}, false);
    FScriptX = FScriptY = -1;
}

void TForm2::SpeedButton1Click(TObject*)
{
    if (!FScriptWork.MayDrop()) return;
    const auto fileName = CellScriptFile(CheckBox11->Checked());
    FScriptX = edcurx;
    FScriptY = edcury;
    if (fileName && DataFileExists(GamePath(*fileName)) &&
        EditorCommand([this, &fileName] { ShowScript(*fileName, true); }))
        return;
    // An empty memo, so that "save" cannot store the message as the cell's script.
    ShowScript(fileName.value_or(""), true);
    EditorNote("no script for this cell");
}

void TForm2::SpeedButton2Click(TObject*)
{
    if (!AskMapId("the cell's script")) return;
    if (const auto fileName = CellScriptFile(CheckBox11->Checked())) SaveScript(*fileName);
}
