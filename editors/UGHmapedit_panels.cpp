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

// Cell fields that a number box writes on every change of its text, with the name a refusal gives the box and
// what it takes (a range, or for the door face its four values). The map's save takes them all.
struct TNumberBinding {
    TEdit* TForm2::*Box;
    int32_t lcell::*Field;
    const char* Name;
    TBoxRange Range;
    const TBoxChoice* Choice = nullptr;
};
const TNumberBinding cNumberBindings[] = {
    {&TForm2::Edit7, &lcell::textid, "Cell ID", {-1, INT32_MAX}}, // -1: none
    {&TForm2::Edit5, &lcell::power, "power", {-100000, 100000}},
    {&TForm2::Edit42, &lcell::plz, "z shift", cShift},
    {&TForm2::Edit41, &lcell::doorface, "door face", {}, &cDoorFaces},
    {&TForm2::Edit46, &lcell::lgroup, "cell lght group", cGroup},
    {&TForm2::Edit47, &lcell::visarea, "cell visgroup", cGroup},
    {&TForm2::Edit48, &lcell::visarea2, "cell visgroup and", cGroup},
    {&TForm2::Edit3, &lcell::traptype, "Event set", {0, 19}},
    {&TForm2::Edit4, &lcell::doorno, "par1", {}},
    {&TForm2::Edit6, &lcell::chestno, "par2", {}},
    {&TForm2::Edit45, &lcell::dens, "dens", cGrassCount},
    {&TForm2::Edit28, &lcell::ta, "Turn angle", cAngle},
    {&TForm2::Edit29, &lcell::ra, "roll angle", cAngle},
    {&TForm2::Edit30, &lcell::pa, "pitch angle", cAngle},
    {&TForm2::Edit31, &lcell::dx, "Move X", cShift},
    {&TForm2::Edit32, &lcell::dy, "Move Y", cShift},
    {&TForm2::Edit33, &lcell::dz, "Move Z", cShift}};

// The box's number as its binding takes it; a refused box is marked and EEditorInput names it.
int32_t BoundNumber(const TForm2& form, const TNumberBinding& b)
{
    TEdit& box = *(form.*b.Box);
    return b.Choice ? BoxNumber(box, b.Name, *b.Choice) : BoxNumber(box, b.Name, b.Range);
}

// The event type box (Edit3) writes the cell through its own handler, which also chooses the list's item.
bool WritesOnChange(const TNumberBinding& b) { return b.Box != &TForm2::Edit3; }

// The map size boxes hold the highest index along their axis, 0..99 as the map reader takes it; the sky box is
// a number of the "sb_<n>_" pictures, 0 for none.
constexpr TBoxRange cHighestIndex{0, 99}, cSkybox{0, 1000};
const char* const cWidthName = "Map width (highest x)";
const char* const cHeightName = "Map height (highest y)";

// The start and exit boxes with the map's values they show. The start lies within the grid (the map reader refuses
// one outside it), the exit too or at -1, none; Axis names the size box that bounds them (-1: a fixed range).
struct TStartBox {
    TEdit* TForm2::*Box;
    const char* Name;
    int32_t* Value;
    TBoxRange Range;
    int Axis = -1;
};
const TStartBox cStartBoxes[] = {{&TForm2::Edit9, "start x", &startx, {0, 0}, 0},
                                 {&TForm2::Edit10, "start y", &starty, {0, 0}, 1},
                                 {&TForm2::Edit11, "exit x", &exitx, {-1, 0}, 0},
                                 {&TForm2::Edit12, "exit y", &exity, {-1, 0}, 1},
                                 {&TForm2::Edit13, "direction", &startdir, {0, 3}},
                                 {&TForm2::Edit14, "spare", &mapspare, {}}};

// The player light's boxes: attenuations in ten-thousandths (OpenGL refuses a negative one), colours in 0..255.
constexpr double cAttenuationScale = 10000, cColourScale = 255;
struct TLightBox {
    TEdit* TForm2::*Box;
    const char* Name;
    double playerlightvalues::*Field;
    double Scale;
    TBoxRange Range;
};
constexpr TBoxRange cAttenuation{0, INT32_MAX}, cColour{0, 255};
const TLightBox cLightBoxes[] = {{&TForm2::Edit35, "Atten c", &playerlightvalues::ca, cAttenuationScale, cAttenuation},
                                 {&TForm2::Edit36, "Atten l", &playerlightvalues::la, cAttenuationScale, cAttenuation},
                                 {&TForm2::Edit37, "Atten q", &playerlightvalues::qa, cAttenuationScale, cAttenuation},
                                 {&TForm2::Edit38, "Color R", &playerlightvalues::dr, cColourScale, cColour},
                                 {&TForm2::Edit39, "Color G", &playerlightvalues::dg, cColourScale, cColour},
                                 {&TForm2::Edit40, "Color B", &playerlightvalues::db, cColourScale, cColour}};

// What a light box shows of the light.
std::string LightText(const TLightBox& b, const playerlightvalues& l) { return IntToStr(Round(l.*b.Field * b.Scale)); }

// Cell fields that a check box writes on every click.
struct TCheckBinding {
    TCheckBox* TForm2::*Box;
    bool lcell::*Field;
};
constexpr TCheckBinding cCheckBindings[] = {
    {&TForm2::CheckBox1, &lcell::wall},      {&TForm2::CheckBox2, &lcell::passable},
    {&TForm2::CheckBox3, &lcell::door},      {&TForm2::CheckBox5, &lcell::chest},
    {&TForm2::CheckBox12, &lcell::outdoors}, {&TForm2::CheckBox20, &lcell::shcast},
    {&TForm2::CheckBox22, &lcell::ignored},  {&TForm2::CheckBox4, &lcell::trap},
    {&TForm2::CheckBox6, &lcell::floor},     {&TForm2::CheckBox7, &lcell::ceil},
    {&TForm2::CheckBox19, &lcell::grass}};

// The movement blocks: a ticked box writes the side's value (-1 or 1), an unticked one 0.
struct TBlockBinding {
    TCheckBox* TForm2::*Box;
    int32_t lcell::*Field;
    int32_t Ticked;
};
constexpr TBlockBinding cBlockBindings[] = {{&TForm2::CheckBox14, &lcell::blocky1, -1},
                                            {&TForm2::CheckBox15, &lcell::blocky2, 1},
                                            {&TForm2::CheckBox16, &lcell::blockx1, -1},
                                            {&TForm2::CheckBox17, &lcell::blockx2, 1}};

// Cell texts that a list writes when a name is chosen or typed.
struct TTextBinding {
    TComboBox* TForm2::*Box;
    std::string lcell::*Field;
};
constexpr TTextBinding cTextBindings[] = {{&TForm2::Edit8, &lcell::spritename},
                                          {&TForm2::ComboBox5, &lcell::wco},
                                          {&TForm2::ComboBox6, &lcell::fco},
                                          {&TForm2::ComboBox7, &lcell::cco},
                                          {&TForm2::ComboBox9, &lcell::gtp}};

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

// Line 0 of a cell's side file, or "" when there is none or it cannot be read.
std::string SideFileLine(int32_t x, int32_t y, const char* letter)
{
    const auto fileName = MapFile(IntToStr(x) + "_" + IntToStr(y) + "_" + letter + ".txt");
    if (!fileName || !DataFileExists(GamePath(*fileName))) return {};
    try {
        const std::vector<std::string> lines = ReadDataLines(*fileName, lng);
        return lines.empty() ? std::string() : lines.front();
    } catch (const EGameDataError&) {
        return {};
    }
}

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

    // A box writes its cell as it changes while it holds a value it takes. A refused text is marked and gives the
    // field back the value the cell was shown with, never the prefix typed on the way ("15" of "150"); the cursor
    // does not leave the cell and the map's save names the box.
    for (const TNumberBinding& b : cNumberBindings)
        if (WritesOnChange(b)) (this->*b.Box)->OnChange = [this, b](TObject*) { WriteCellNumber(b.Field, [this, b] { return BoundNumber(*this, b); }); };
    for (const TCheckBinding& b : cCheckBindings)
        (this->*b.Box)->OnClick = [this, b](TObject*) {
            if (lcell* cell = EditedCell()) cell->*b.Field = (this->*b.Box)->Checked();
        };
    for (const TBlockBinding& b : cBlockBindings)
        (this->*b.Box)->OnClick = [this, b](TObject*) {
            if (lcell* cell = EditedCell()) cell->*b.Field = (this->*b.Box)->Checked() ? b.Ticked : 0;
        };
    for (const TTextBinding& b : cTextBindings)
        (this->*b.Box)->OnChange = [this, b](TObject*) {
            if (lcell* cell = EditedCell()) cell->*b.Field = (this->*b.Box)->Text();
        };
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
    change(Edit26, &TForm2::Edit26Change);
    change(Edit27, &TForm2::Edit27Change);
    // The size applies when Enter ends the number (and at the save or build), never a number half typed.
    for (TEdit* size : {Edit26, Edit27}) size->OnKeyDown = [this](TObject*, uint16_t& Key, TShiftState) { ApplyMapSize(Key); };
    change(Edit25, &TForm2::Edit25Change);
    change(ComboBox4, &TForm2::ComboBox4Change);
    change(Edit49, &TForm2::Edit49Change);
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
    // The other script of the cell comes into the memo, its changes asked about first.
    CheckBox11->OnClick = [this](TObject*) {
        if (!FScriptWork->MayDrop()) return;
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

namespace {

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

void TForm2::showcelldata()
{
    const lcell* found = CursorCell();
    if (!found) return;
    // Showing a cell never changes it (a block of 5 ticks its box, which would write -1).
    const TShowingValues showing(FShowingValues);
    const lcell& cell = *found;
    FShownCell = cell;
    Edit8->SetText(cell.spritename);
    Edit1->SetText(IntToStr(edcurx));
    Edit2->SetText(IntToStr(edcury));
    Edit43->SetText(IntToStr(edselx));
    Edit44->SetText(IntToStr(edsely));
    Edit3->SetText(IntToStr(cell.traptype));
    Edit4->SetText(IntToStr(cell.doorno));
    Edit6->SetText(IntToStr(cell.chestno));
    Edit7->SetText(IntToStr(cell.textid));
    CheckBox16->SetChecked(cell.blockx1 != 0);
    CheckBox17->SetChecked(cell.blockx2 != 0);
    CheckBox14->SetChecked(cell.blocky1 != 0);
    CheckBox15->SetChecked(cell.blocky2 != 0);
    // The override boxes show the side files; setting a list's text writes nothing into the cell.
    ComboBox5->SetText(SideFileLine(edcurx, edcury, "w"));
    ComboBox6->SetText(SideFileLine(edcurx, edcury, "f"));
    ComboBox7->SetText(SideFileLine(edcurx, edcury, "c"));
    Edit24->SetText(cell.wmo);
    const std::pair<TEdit*, int32_t> mesh[] = {{Edit28, cell.ta}, {Edit29, cell.ra}, {Edit30, cell.pa},
                                               {Edit31, cell.dx}, {Edit32, cell.dy}, {Edit33, cell.dz}};
    for (const auto& [box, value] : mesh) box->SetText(IntToStr(value));
    CheckBox18->SetChecked(cell.fwm);
    CheckBox22->SetChecked(cell.ignored);
    Edit41->SetText(IntToStr(cell.doorface));
    Edit42->SetText(IntToStr(cell.plz));
    CheckBox19->SetChecked(cell.grass);
    CheckBox20->SetChecked(cell.shcast);
    Edit45->SetText(IntToStr(cell.dens));
    ComboBox9->SetText(cell.gtp);
    Edit5->SetText(IntToStr(cell.power));
    Edit46->SetText(IntToStr(cell.lgroup));
    Edit47->SetText(IntToStr(cell.visarea));
    Edit48->SetText(IntToStr(cell.visarea2));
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
    const TNumberBinding& b = *std::find_if(std::begin(cNumberBindings), std::end(cNumberBindings),
                                            [](const TNumberBinding& n) { return !WritesOnChange(n); });
    WriteCellNumber(b.Field, [this, &b] {
        const int32_t type = BoundNumber(*this, b);
        ComboBox3->SetItemIndex(type);
        return type;
    });
}

void TForm2::WriteCellNumber(int32_t lcell::*field, const std::function<int32_t()>& take)
{
    lcell* cell = EditedCell();
    try {
        const int32_t value = take();
        if (cell) cell->*field = value;
    } catch (const EEditorInput&) {
        if (cell) cell->*field = FShownCell.*field;
    }
}

bool TForm2::MayMoveCursor()
{
    // Every box of the cell holds what it takes, or the cursor stays with the box that does not.
    try {
        for (const TNumberBinding& b : cNumberBindings) BoundNumber(*this, b);
        // The memo follows the cursor: its changes are asked about first.
        return FScriptWork->MayDrop();
    } catch (const EEditorInput& e) {
        EditorNote(e.Message() + ". The cursor stays on cell " + IntToStr(edcurx) + "," + IntToStr(edcury) + ".",
                   mtError);
        return false;
    }
}

void TForm2::ComboBox3Change(TObject*)
{
    const int32_t type = ComboBox3->ItemIndex();
    if (type < 0) return;
    Edit3->SetText(IntToStr(type));
    lcell* cell = CursorCell();
    if (!cell) return;
    cell->traptype = type;
    // The event script of a multievent comes into the memo when there is one.
    const std::string fileName = EventScriptFile(cell->doorno);
    if (type == cMultiEvent && DataFileExists(GamePath(fileName)) && FScriptWork->MayDrop())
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

void TForm2::ShowMapProperties()
{
    const TShowingValues showing(FShowingValues);
    FPanelsShown = true;
    Edit23->SetText(mapid);
    Edit26->SetText(IntToStr(mapmaxx));
    Edit27->SetText(IntToStr(mapmaxy));
    ShowSkybox();
    ShowItemIndex(*ComboBox4, envindex);
    ComboBox10Change(ComboBox10);
    Button31Click(Button31);
    Button5Click(Button5);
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

bool TForm2::PanelsPending() const
{
    return FPanelsShown && (Edit25->Text() != FShownSkybox || Edit49->Text() != FShownMapName ||
                            Edit26->Text() != IntToStr(mapmaxx) || Edit27->Text() != IntToStr(mapmaxy) ||
                            StartPending() || LightPending());
}

bool TForm2::TakePanels()
{
    // Boxes that never showed the map hold nothing the user typed.
    if (!FPanelsShown) return true;
    try {
        // Every box is checked before anything changes: the cursor cell's, the size, the start and exit (within
        // the size), the light, the sky box and the name. The files of the light, sky box and name are written
        // after the map's.
        lcell* cell = CursorCell();
        lcell taken = cell ? *cell : lcell{};
        for (const TNumberBinding& b : cNumberBindings) taken.*b.Field = BoundNumber(*this, b);
        const std::array<int32_t, 2> highest{BoxNumber(*Edit26, cWidthName, cHighestIndex),
                                             BoxNumber(*Edit27, cHeightName, cHighestIndex)};
        const std::vector<int32_t> start = TakeStartBoxes(highest);
        if (LightPending()) TakeLightBoxes();
        if (!Edit25->Text().empty()) BoxNumber(*Edit25, "Skybox", cSkybox);
        if (Edit49->Text() != FShownMapName) BoxShownName(*Edit49, "map name");
        if (cell) *cell = std::move(taken);
        PutStartBoxes(start);
        mapmaxx = highest[0];
        mapmaxy = highest[1];
        return true;
    } catch (const EEditorInput& e) {
        EditorNote(e.Message() + ". Nothing is saved.", mtError);
        return false;
    }
}

std::vector<std::string> TForm2::SavePanelFiles()
{
    // Only what the user changed: a map without a sky box keeps having no file for it.
    std::vector<std::string> written;
    if (LightPending() && IsMapId(mapid)) written.push_back(SaveLight(TakeLightBoxes()));
    const std::pair<TEdit*, std::string> lines[] = {
        {Edit25, "skybox.txt"}, {Edit49, "mapname_" + ComboBox10->Text() + ".txt"}};
    for (const auto& [box, name] : lines) {
        if (box->Text() == (box == Edit25 ? FShownSkybox : FShownMapName)) continue;
        const auto fileName = MapFile(name);
        if (!fileName) continue;
        MakeMapFolder();
        // An emptied sky box is no sky box.
        SaveDataLine(box == Edit25 && box->Text().empty() ? "0" : box->Text(), *fileName);
        written.push_back(*fileName);
    }
    FShownSkybox = Edit25->Text();
    FShownMapName = Edit49->Text();
    return written;
}

TSetApartSave TForm2::SetMapApart()
{
    TakePanels();
    TLevelData level = DesignedLevelData();
    // The sky box, name and light boxes are written to their files by a save, not taken into the level: here they
    // go into the level set apart, whose save writes what differs from the files.
    try {
        if (Edit25->Text() != FShownSkybox)
            level.skyboxno = Edit25->Text().empty() ? 0 : BoxNumber(*Edit25, "Skybox", cSkybox);
        if (Edit49->Text() != FShownMapName && ComboBox10->Text() == lng) level.mapname = BoxShownName(*Edit49, "map name");
        if (LightPending()) level.playerlight = TakeLightBoxes();
    } catch (const EEditorInput&) {
        // Said by TakePanels.
    }
    std::string file = CurrentMapFile();
    if (file.empty()) file = GamePath("\\levels\\" + level.mapid + ".map");
    return [level = std::move(level), file = std::move(file)] {
        return EditorCommand([&] { ConfirmSaved(SaveLevelApart(level, file)); });
    };
}

void TForm2::ApplyMapSize(uint16_t& Key)
{
    if (Key != VK_RETURN) return;
    Key = 0;
    EditorCommand([this] { TakeMapSize(); });
}

void TForm2::Edit26Change(TObject*) {}

void TForm2::Edit27Change(TObject*) {}

void TForm2::Edit25Change(TObject*) {}

void TForm2::ShowSkybox()
{
    // The box shows what the file holds: nothing without one.
    std::string line;
    const auto fileName = MapFile("skybox.txt");
    try {
        if (fileName && DataFileExists(GamePath(*fileName))) {
            TLineBuffer lines;
            lines.LoadFromFile(GamePath(*fileName));
            line = lines.ReadTextLine(0);
        }
    } catch (const EGameDataError& e) {
        GameLog("The map editor could not read skybox.txt: " + e.Message());
    }
    const TShowingValues showing(FShowingValues);
    Edit25->SetText(line);
    FShownSkybox = line;
}

void TForm2::ComboBox4Change(TObject*)
{
    if (!FShowingValues && ComboBox4->ItemIndex() >= 0) envindex = ComboBox4->ItemIndex();
}

void TForm2::Edit49Change(TObject*)
{
    // The memo holds the file's lines; the box is its one line, which the map's save writes.
    if (!FShowingValues) Memo1->Lines()->SetText(Edit49->Text());
}

void TForm2::ComboBox10Change(TObject*)
{
    const auto fileName = MapFile("mapname_" + ComboBox10->Text() + ".txt");
    const bool read = fileName && TryLoadDataLines(*Memo1->Lines(), *fileName);
    // Showing what the file holds writes nothing back.
    const TShowingValues showing(FShowingValues);
    Edit49->SetText(read ? Memo1->Text() : mapid);
    FShownMapName = Edit49->Text();
}

// ---- The player light ----

void TForm2::Button29Click(TObject*)
{
    const std::pair<TEdit*, const char*> defaults[] = {{Edit35, "10000"}, {Edit36, "100"}, {Edit37, "10"},
                                                       {Edit38, "255"},   {Edit39, "127"}, {Edit40, "0"}};
    for (const auto& [box, text] : defaults) box->SetText(text);
}

void TForm2::Button30Click(TObject*)
{
    EditorCommand([this] {
        // A set is whole or not made: every box is read before the light or its file changes.
        const playerlightvalues light = TakeLightBoxes();
        if (!AskMapId("its player light")) return;
        ConfirmSaved({SaveLight(light)});
    });
}

playerlightvalues TForm2::TakeLightBoxes() const
{
    // The light as the level's light file gives it, so that what applies it later keeps these values.
    playerlightvalues l = playerlightdata;
    for (const TLightBox& b : cLightBoxes) l.*b.Field = BoxNumber(*(this->*b.Box), b.Name, b.Range) / b.Scale;
    return l;
}

bool TForm2::LightPending() const
{
    return std::any_of(std::begin(cLightBoxes), std::end(cLightBoxes),
                       [this](const TLightBox& b) { return (this->*b.Box)->Text() != LightText(b, playerlightdata); });
}

std::string TForm2::SaveLight(const playerlightvalues& l)
{
    playerlightdata = l;
    if (Form1) Form1->ApplyPlayerLight();
    MakeMapFolder();
    savelight(l.ca, l.la, l.qa, l.dr, l.dg, l.db, 1);
    // The boxes show the light as the file now holds it.
    Button31Click(Button31);
    return "\\levels\\" + mapid + "\\lightdata.txt";
}

void TForm2::Button31Click(TObject*)
{
    // The level's own light, as its light file gives it: the light in play flickers by scripts (a torch), and
    // while a map is read the light in play is still the previous map's.
    for (const TLightBox& b : cLightBoxes) (this->*b.Box)->SetText(LightText(b, playerlightdata));
}

// ---- Start and exit ----

void TForm2::Button4Click(TObject*)
{
    EditorCommand([this] { PutStartBoxes(TakeStartBoxes({mapmaxx, mapmaxy})); });
}

std::vector<int32_t> TForm2::TakeStartBoxes(std::array<int32_t, 2> highest) const
{
    // Every box is read before one value is written: a refused box leaves them all as they were.
    std::vector<int32_t> values;
    for (const TStartBox& b : cStartBoxes) {
        TBoxRange range = b.Range;
        if (b.Axis >= 0) range.Hi = highest[static_cast<std::size_t>(b.Axis)];
        values.push_back(BoxNumber(*(this->*b.Box), b.Name, range));
    }
    return values;
}

void TForm2::PutStartBoxes(const std::vector<int32_t>& values)
{
    for (std::size_t i = 0; i < std::size(cStartBoxes); ++i) *cStartBoxes[i].Value = values[i];
}

bool TForm2::StartPending() const
{
    return std::any_of(std::begin(cStartBoxes), std::end(cStartBoxes),
                       [this](const TStartBox& b) { return (this->*b.Box)->Text() != IntToStr(*b.Value); });
}

void TForm2::Button5Click(TObject*)
{
    for (const TStartBox& b : cStartBoxes) (this->*b.Box)->SetText(IntToStr(*b.Value));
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
    if (!cell || !FScriptWork->MayDrop()) return;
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
    EditorCommand([this, cell] {
        // Every box is read into a copy of the cell, which replaces it only when all hold their numbers.
        lcell changed = *cell;
        changed.wmo = Edit24->Text();
        const std::tuple<TEdit*, const char*, int32_t lcell::*> boxes[] = {
            {Edit28, "Turn angle", &lcell::ta}, {Edit29, "roll angle", &lcell::ra}, {Edit30, "pitch angle", &lcell::pa},
            {Edit31, "Move X", &lcell::dx},     {Edit32, "Move Y", &lcell::dy},     {Edit33, "Move Z", &lcell::dz}};
        for (const auto& [box, name, field] : boxes) changed.*field = BoxNumber(*box, name);
        changed.fwm = CheckBox18->Checked();
        *cell = std::move(changed);
    });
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
    const freesprite& sprite = freesprites[fs];
    const std::pair<TEdit*, int32_t> numbers[] = {
        {Edit16, sprite.x}, {Edit17, sprite.y}, {Edit18, sprite.z}, {Edit19, sprite.w}, {Edit20, sprite.h}};
    for (const auto& [box, value] : numbers) box->SetText(IntToStr(value));
    Edit21->SetText(FloatToStr(sprite.dirx));
    Edit22->SetText(FloatToStr(sprite.diry));
    ComboBox2->SetText(sprite.name);
    CheckBox8->SetChecked(sprite.enabled);
    CheckBox9->SetChecked(sprite.fixed);
    edfsprite = fs;
}

void TForm2::ComboBox1Change(TObject*)
{
    int32_t slot = 0;
    const bool number = TryStrToInt(ComboBox1->Text(), slot);
    // Slot 0 has no slot before it to clone.
    Button14->SetEnabled(number && slot > freesprites.Low() && slot <= freesprites.High());
    if (number) displayfspritedata(slot);
}

void TForm2::Button7Click(TObject*)
{
    if (edfsprite < freesprites.Low() || edfsprite > freesprites.High()) return;
    EditorCommand([this] {
        // Every box is read into a copy of the sprite, which replaces it only when all hold their numbers.
        // Positions in world units on the grid and a cell around it, sizes up to the grid's, a direction's parts.
        freesprite sprite = freesprites[edfsprite];
        const std::tuple<TEdit*, const char*, int32_t freesprite::*, TBoxRange> boxes[] = {
            {Edit16, "x", &freesprite::x, cWorldX},  {Edit17, "y", &freesprite::y, cWorldX},
            {Edit18, "z", &freesprite::z, cWorldZ},  {Edit19, "w", &freesprite::w, cWorldSize},
            {Edit20, "h", &freesprite::h, cWorldSize}};
        for (const auto& [box, name, field, range] : boxes) sprite.*field = BoxNumber(*box, name, range);
        sprite.dirx = BoxReal(*Edit21, "dr x", {-1, 1});
        sprite.diry = BoxReal(*Edit22, "dr y", {-1, 1});
        sprite.enabled = CheckBox8->Checked();
        sprite.fixed = CheckBox9->Checked();
        sprite.name = ComboBox2->Text();
        freesprites[edfsprite] = std::move(sprite);
    });
}

void TForm2::Button13Click(TObject*)
{
    Edit19->SetText("20");
    Edit20->SetText("20");
}

void TForm2::Button14Click(TObject*)
{
    int32_t slot = 0;
    if (!TryStrToInt(ComboBox1->Text(), slot) || slot <= freesprites.Low() || slot > freesprites.High()) return;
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
    FScriptKept = ScrMemo->Text();
}

bool TForm2::ScriptChanged() const { return !FScriptFile.empty() && ScrMemo->Text() != FScriptKept; }

bool TForm2::SaveScript(const std::string& fileName)
{
    return EditorCommand([this, &fileName] {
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
    if (!FScriptWork->MayDrop()) return;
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
