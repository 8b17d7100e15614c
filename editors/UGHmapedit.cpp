// The map editor window: its layout, the map view with its pointer and key handling, and the tools.
#include "UGHmapedit.h"

#include "UFreeMeshEd.h"
#include "UGHLSourc.h"
#include "UGH_data.h"
#include "UGH_editfields.h"
#include "UGH_unsavedwork.h"
#include "UGHDebug.h"
#include "UGHItemedit.h"
#include "UGHMonsterlist.h"
#include "UGHcardedit.h"
#include "UGHPerkEdit.h"
#include "UGHcharedit.h"
#include "UGHtextedit.h"
#include "Utalismanedit.h"

#include "Dialogs.h"
#include "KeyState.h"
#include "SysUtils.h"
#include "VirtualKeys.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

// The current tool number, 0 to 6 in toolbar order (select, wall, door, chest, clear, light
// groups, visibility areas). ChooseTool sets it; PlaceItemInCell reads it on every left press,
// drag and release.
int32_t edtool = 0;
// The selection's far corner. The near corner is the cursor edcurx, edcury; RenderMap outlines the
// rectangle between them and PasteToArea fills it. A plain click puts both corners on one cell,
// while a Shift click moves only this one.
int32_t edselx = 0, edsely = 0;
// The free sprite slot drawn in olive instead of lime.
int32_t edfsprite = 0;
// The scroll offset in whole cells. The scroll bars and a middle-button drag set it; RenderMap
// copies from 20 times it and CellAt adds 40 times it.
int32_t edscrollx = 0, edscrolly = 0;
// The cell record that Copy takes from the cursor cell and PasteToArea writes over every selected
// cell.
lcell edcellbuf;
// The light group number that tool 5 writes into cells, read from "cell lght group" when that tool
// is chosen.
int32_t edlgroup = 0;
// The two visibility area numbers that tool 6 writes into a cell's visarea and visarea2.
int32_t edvarea1 = 0, edvarea2 = 0;
// edldown is true only while the left button is down and the press was not refused, so a drag
// paints. edmdown is true while the middle button is down, so a drag scrolls.
bool edldown = false, edmdown = false;
// The pointer's last position in view pixels; a middle drag scrolls by the difference from it.
int32_t edlastx = 0, edlasty = 0;
// The map drawing at 20 pixels per cell. RenderMap makes it on first use and resizes it each time;
// the destructor releases it.
std::unique_ptr<TBitmap> edmapbmp;

TForm2* Form2 = nullptr;

namespace {

// One cell's size in the drawing. The view shows the drawing twice as large, so a cell is 40
// pixels on screen, which is the 40 in CellAt.
constexpr int32_t cCellPixels = 20;
constexpr int32_t cRowPitch = 18; // rows of controls inside the groups
constexpr int32_t cGroupTop = 15;  // a group's first row, below its caption

// Red goes in the low byte, green in the next, blue in the third: Rgb(255, 127, 0) gives 0x007FFF.
constexpr TColor Rgb(int32_t r, int32_t g, int32_t b) { return r | (g << 8) | (b << 16); }

// Both bounds are inclusive: a map whose UsedMaxX is 29 has columns 0 to 29.
bool InUsedGrid(int32_t x, int32_t y) { return x >= 0 && x <= UsedMaxX() && y >= 0 && y <= UsedMaxY(); }

// A control the user types text into: an edit box, a memo, a list that takes a typed name.
bool TakesTyping(TWinControl* control)
{
    // Edit boxes and memos always take typing. A combo box takes it only in csDropDown style,
    // since a csDropDownList box only picks from its list.
    if (dynamic_cast<TEdit*>(control) || dynamic_cast<TMemo*>(control)) return true;
    const auto* list = dynamic_cast<TComboBox*>(control);
    return list && list->Style() == csDropDown;
}

// A drawing coordinate from a value of the tables: rounded (halves to even), NaN as 0, and kept within a range
// the canvas draws without overflow (anything that far out is off the picture anyway).
int32_t Px(double value)
{
    if (std::isnan(value)) return 0;
    // The clamp comes before the cast because converting a double beyond the int32 range is
    // undefined. Rounding under the default mode gives 2.5 to 2 and 3.5 to 4.
    return static_cast<int32_t>(std::nearbyint(std::clamp(value, -1.0e6, 1.0e6)));
}

// Colour, width and style are all set each time, so a dotted or dash-dot style from an earlier
// shape never carries over.
void SetPen(TCanvas& canvas, TColor color, int32_t width, TPenStyle style = psSolid)
{
    canvas.Pen()->SetColor(color);
    canvas.Pen()->SetWidth(width);
    canvas.Pen()->SetStyle(style);
}

void SetBrush(TCanvas& canvas, TColor color, TBrushStyle style = bsSolid)
{
    canvas.Brush()->SetColor(color);
    canvas.Brush()->SetStyle(style);
}

void Line(TCanvas& canvas, int32_t x1, int32_t y1, int32_t x2, int32_t y2)
{
    canvas.MoveTo(x1, y1);
    canvas.LineTo(x2, y2);
}

// The control starts at 0,0. Alignment then stretches it along its parent, so only the size across
// the aligned side counts, such as the height of an alTop panel.
template <class T> T* Aligned(TComponent* owner, TWinControl* parent, TAlign align, int32_t w, int32_t h)
{
    T* control = MakeControl<T>(owner, parent, 0, 0, w, h);
    control->SetAlign(align);
    return control;
}

// Places controls from left to right in rows of a panel or group.
class TRows {
public:
    // Rows start 4 pixels from the parent's left edge at the given top; each control placed moves
    // the next one right by its width plus 2.
    TRows(TComponent* owner, TWinControl* parent, int32_t top = cGroupTop) : FOwner(owner), FParent(parent), FY(top) {}

    template <class T> T* Put(T*& member, int32_t width, const std::string& caption = {})
    {
        // Every control is one row high, cRowPitch pixels, at the current position.
        member = MakeControl<T>(FOwner, FParent, FX, FY, width, cRowPitch);
        // The requires-expression is checked at compile time. Only control types that have
        // SetCaption get the caption, so edit boxes ignore it.
        if constexpr (requires { member->SetCaption(caption); }) member->SetCaption(caption);
        FX += width + 2;
        return member;
    }
    // A label that no code reads.
    void Text(const std::string& caption, int32_t width)
    {
        TLabel* label = nullptr;
        Put(label, width, caption);
    }
    void Next()
    {
        // Back to the left edge, one row lower.
        FX = 4;
        FY += cRowPitch;
    }
    // The bottom of the current row, whether or not it holds anything yet.
    int32_t Bottom() const { return FY + cRowPitch; }
    // The group as tall as its rows, with its frame's line below the last.
    void FitParent() { FParent->SetHeight(Bottom() + 1); }

private:
    TComponent* FOwner;
    TWinControl* FParent;
    int32_t FX = 4, FY;
};

// The item is stored into the caller's member before it is added under its parent, so handlers can
// be attached through the member or through the returned pointer.
TMenuItem* AddItem(TComponent* owner, TMenuItem* parent, TMenuItem*& member, const std::string& caption,
                   TShortCut shortCut = 0)
{
    member = new TMenuItem(owner);
    member->SetCaption(caption);
    member->SetShortCut(shortCut);
    parent->Add(member);
    return member;
}

} // namespace

TColor visareacolor(int32_t n)
{
    // Areas 0 to 5 have fixed colours. Any other number gets a grey whose level is 255 divided by
    // it and kept to one byte: area 10 gives about 26, area 200 gives 1.
    static constexpr TColor cFixed[] = {Rgb(0, 128, 0),   Rgb(0, 0, 255),   Rgb(0, 255, 0),
                                        Rgb(128, 0, 128), Rgb(255, 0, 255), Rgb(128, 0, 0)};
    if (n >= 0 && n < 6) return cFixed[n];
    const int32_t v = static_cast<int32_t>(Round(255.0 / n)) & 0xFF;
    return Rgb(v, v, v);
}

// FFlipped holds the flipped copy of the drawing that RenderMap builds every tick.
TForm2::TForm2(TComponent* AOwner) : TForm(AOwner), FFlipped(std::make_unique<TBitmap>())
{
    SetCaption("MapEd");
    SetClientWidth(1180);
    SetClientHeight(860);
    // The window sees the keys of its controls too: F4 closes it whatever has the focus.
    SetKeyPreview(true);
    // KeyPreview routes key releases from every child control through FormKeyUp first.
    OnKeyUp = [this](TObject* s, uint16_t& k, TShiftState sh) { FormKeyUp(s, k, sh); };

    // ---- Toolbar: the tools, the file buttons, the view's check boxes; the other editors below them ----
    Panel3 = Aligned<TPanel>(this, this, alTop, 1180, 2 * cRowPitch + 8);
    // The toolbar's first row holds the tools, the file buttons and the view's check boxes;
    // AddEditorEntry fills the second row.
    TRows bar(this, Panel3, 2);
    bar.Put(SpeedButton14, 46, "select");
    bar.Put(SpeedButton15, 66, "wall/clear");
    bar.Put(SpeedButton16, 40, "door");
    bar.Put(SpeedButton17, 44, "chest");
    bar.Put(SpeedButton22, 44, "clear");
    bar.Put(SpeedButton23, 80, "light groups");
    bar.Put(SpeedButton24, 96, "visibility areas");
    // The order matches the tool numbers 0 to 6 that the handlers pass to ChooseTool, and the
    // order of ChooseTool's button table.
    const std::pair<TSpeedButton*, void (TForm2::*)(TObject*)> tools[] = {
        {SpeedButton14, &TForm2::SpeedButton14Click}, {SpeedButton15, &TForm2::SpeedButton15Click},
        {SpeedButton16, &TForm2::SpeedButton16Click}, {SpeedButton17, &TForm2::SpeedButton17Click},
        {SpeedButton22, &TForm2::SpeedButton22Click}, {SpeedButton23, &TForm2::SpeedButton23Click},
        {SpeedButton24, &TForm2::SpeedButton24Click}};
    for (const auto& [button, handler] : tools) {
        // Group index 1 makes the seven buttons exclusive: pressing one raises the one that was
        // down.
        button->SetGroupIndex(1);
        // The init-capture copies the member function pointer, so each lambda keeps its own
        // handler after the loop ends.
        button->OnClick = [this, handler = handler](TObject* s) { (this->*handler)(s); };
    }
    for (const auto& tool : tools) tool.first->SetHint(tool.first->Caption());
    // "select" starts pressed, matching edtool's starting value 0.
    SpeedButton14->SetDown(true);
    bar.Put(SpeedButton3, 40, "new");
    bar.Put(SpeedButton4, 40, "save");
    bar.Put(SpeedButton5, 40, "load");
    bar.Put(SpeedButton6, 40, "build");
    bar.Put(CheckBox10, 60, "marks");
    bar.Put(CheckBox13, 60, "focus");
    bar.Put(CheckBox21, 60, "areas");
    CheckBox10->SetHint("show marks in editor");
    CheckBox13->SetHint("autoremove focus");
    CheckBox21->SetHint("show visibility areas");
    // "focus" is on from the start, so Timer1Timer returns the keys to the window after clicks.
    CheckBox13->SetChecked(true);

    // ---- Bottom strip below its splitter: script controls and cursor, the script text, the cell meshes ----
    Panel4 = MakeControl<TPanel>(this, this, 0, 690, 1180, 170);
    Panel4->SetAlign(alBottom);
    // A splitter stands on the left until told otherwise: its height is set once it lies along the bottom.
    Splitter1 = MakeControl<TSplitter>(this, this, 0, 686, 1180, 4);
    Splitter1->SetAlign(alBottom);
    Splitter1->SetBounds(0, 686, 1180, 4);
    // The cell mesh group takes the bottom strip's right 330 pixels; everything else in the strip
    // lies to its left.
    GroupBox12 = Aligned<TGroupBox>(this, Panel4, alRight, 330, 170);
    GroupBox12->SetCaption("cell meshes");
    TRows meshes(this, GroupBox12, 16);
    meshes.Put(Edit24, 200);
    meshes.Put(Button26, 30, "ok");
    meshes.Put(Button39, 40, "void");
    meshes.Next();
    meshes.Text("Turn angle/roll angle/pitch angle", 200);
    meshes.Next();
    meshes.Put(Edit28, 40);
    meshes.Put(Edit29, 40);
    meshes.Put(Edit30, 40);
    meshes.Put(Button25, 60, "default");
    meshes.Next();
    meshes.Text("Move X,Y,Z", 200);
    meshes.Next();
    meshes.Put(Edit31, 40);
    meshes.Put(Edit32, 40);
    meshes.Put(Edit33, 40);
    meshes.Put(Button27, 60, "default");
    meshes.Next();
    meshes.Put(CheckBox18, 120, "forcewallmesh");
    meshes.Put(Button34, 30, "fo");
    Button34->SetHint("Floor mesh override");
    meshes.Put(Button35, 24, "^");

    // The top 44 pixels of the strip's left part hold the cursor group on the right and the script
    // controls filling the rest.
    Panel5 = Aligned<TPanel>(this, Panel4, alTop, 850, 44);
    GroupBox10 = Aligned<TGroupBox>(this, Panel5, alRight, 110, 44);
    GroupBox10->SetCaption("cursor");
    TRows cursor(this, GroupBox10, 18);
    // Label25 shows the cell under the pointer as "x,y"; Image1MouseMove updates it on every move.
    cursor.Put(Label25, 100, "0,0");
    GroupBox9 = Aligned<TGroupBox>(this, Panel5, alClient, 740, 44);
    GroupBox9->SetCaption("Script controls");
    TRows scripts(this, GroupBox9, 18);
    scripts.Put(SpeedButton1, 40, "load");
    scripts.Put(SpeedButton2, 40, "save");
    scripts.Put(CheckBox11, 100, "search script");
    scripts.Put(Button22, 50, "Auto");
    scripts.Put(Button23, 50, "no f/c");
    scripts.Put(Button24, 100, "auto floor/ceil");
    scripts.Put(Button32, 70, "clr empt.");
    // The script text fills what is left of the strip below Panel5.
    GroupBox11 = Aligned<TGroupBox>(this, Panel4, alClient, 850, 126);
    GroupBox11->SetCaption("Script text");
    ScrMemo = Aligned<TMemo>(this, GroupBox11, alClient, 850, 110);
    ScrMemo->SetScrollBars(ssBoth);

    // ---- Left column: the map's properties above the cursor cell's ----
    Panel2 = Aligned<TPanel>(this, this, alLeft, 242, 640);
    // Created 0 high. Its height is set once the light and start/exit groups inside it are placed.
    GroupBox1 = MakeControl<TGroupBox>(this, Panel2, 0, 0, 242, 0);
    GroupBox1->SetAlign(alTop);
    GroupBox1->SetCaption("Map properties");
    TRows map(this, GroupBox1);
    map.Text("Map id", 40);
    map.Put(Edit23, 70);
    map.Put(Button28, 36, "set");
    map.Put(Button19, 40, "read");
    map.Put(Button20, 36, "dir");
    map.Next();
    map.Text("Map width, height", 94);
    map.Put(Edit26, 28);
    map.Put(Edit27, 28);
    map.Text("Skybox", 40);
    map.Put(Edit25, 36);
    map.Next();
    // Wide enough for the environments' and maps' names to show whole.
    map.Put(ComboBox4, 100);
    ComboBox4->SetHint("Level env.");
    map.Put(Edit49, 90);
    Edit49->SetHint("Map name");
    map.Put(ComboBox10, 40);
    // Two locales to choose from, the first chosen at start.
    ComboBox10->Items()->SetText("en\nru");
    ComboBox10->SetItemIndex(0);
    map.Next();
    // map.Next() has just opened an empty row, so Bottom() minus one row is that row's top: 15
    // plus three rows of 18 gives 69. The group is two rows plus 18 pixels high.
    GroupBox2 = MakeControl<TGroupBox>(this, GroupBox1, 2, map.Bottom() - cRowPitch, 236, 2 * cRowPitch + 18);
    GroupBox2->SetCaption("Light");
    TRows light(this, GroupBox2);
    light.Text("Atten (c/l/q)", 64);
    light.Put(Edit35, 36, "");
    light.Put(Edit36, 36);
    light.Put(Edit37, 36);
    light.Put(Button29, 24, "d");
    light.Put(Button30, 24, "s");
    light.Next();
    light.Text("Color (RGB)", 64);
    light.Put(Edit38, 36);
    light.Put(Edit39, 36);
    light.Put(Edit40, 36);
    light.Put(Button31, 50, "read");
    // Default attenuation 50, 1, 1 and colour 255, 127, 0.
    Edit35->SetText("50");
    Edit36->SetText("1");
    Edit37->SetText("1");
    Edit38->SetText("255");
    Edit39->SetText("127");
    Edit40->SetText("0");
    // Placed 2 pixels below the light group, inside the map group.
    GroupBox3 = MakeControl<TGroupBox>(this, GroupBox1, 2, GroupBox2->Top() + GroupBox2->Height() + 2, 236,
                                3 * cRowPitch + 18);
    GroupBox3->SetCaption("start/exit");
    TRows ends(this, GroupBox3);
    ends.Text("start", 26);
    ends.Put(Edit9, 30);
    ends.Put(Edit10, 30);
    ends.Put(Button37, 18, "s");
    ends.Text("exit", 22);
    ends.Put(Edit11, 30);
    ends.Put(Edit12, 30);
    ends.Put(Button38, 18, "s");
    ends.Next();
    ends.Text("direction", 50);
    ends.Put(Edit13, 30);
    ends.Put(Button11, 60, "lookside");
    ends.Put(Edit14, 30);
    // Edit14 exists and keeps its place in the row, but is not shown.
    Edit14->Hide();
    ends.Next();
    ends.Put(Button4, 50, "set");
    ends.Put(Button5, 50, "read");
    // The map group reaches 2 pixels below its last inner group.
    GroupBox1->SetHeight(GroupBox3->Top() + GroupBox3->Height() + 2);

    // The cell groups fill the rest of the left column under the map group.
    GroupBox4 = MakeControl<TGroupBox>(this, Panel2, 0, GroupBox1->Height(), 242, 0);
    GroupBox4->SetAlign(alClient);
    GroupBox4->SetCaption("Cell Properties");
    // Stacked from the top, so that a folded group moves the ones below it up; each is as tall as its rows.
    TGroupBox* above = nullptr;
    // Each group is first placed at the previous one's bottom and only then aligned to the top, so
    // alignment keeps them in creation order. It stays 0 high until its rows call FitParent.
    const auto stacked = [this, &above](TGroupBox*& group, const char* caption) {
        group = MakeControl<TGroupBox>(this, GroupBox4, 0, above ? above->Top() + above->Height() : 0, 242, 0);
        above = group;
        group->SetAlign(alTop);
        group->SetCaption(caption);
        return TRows(this, group);
    };
    TRows general = stacked(GroupBox5, "general");
    general.Text("x, y", 24);
    general.Put(Edit1, 26);
    general.Put(Edit2, 26);
    general.Put(Edit43, 26);
    general.Put(Edit44, 26);
    general.Put(Button18, 16, "j");
    Button18->SetHint("jump to specified cell");
    general.Text("Cell ID", 38);
    general.Put(Edit7, 34);
    general.Next();
    general.Text("power", 32);
    general.Put(Edit5, 26);
    general.Text("z shift", 36);
    general.Put(Edit42, 26);
    general.Text("door face", 48);
    general.Put(Edit41, 26);
    general.Put(SpeedButton13, 16, "a");
    general.Next();
    general.Text("block", 28);
    general.Put(CheckBox14, 34, "-y");
    general.Put(CheckBox15, 34, "+y");
    general.Put(CheckBox16, 34, "-x");
    general.Put(CheckBox17, 34, "+x");
    general.Put(CheckBox22, 40, "ign");
    general.Next();
    general.Text("cell lght group", 76);
    general.Put(Edit46, 26);
    general.Text("cell visgroup", 64);
    general.Put(Edit47, 26);
    general.Next();
    general.Text("and", 20);
    general.Put(Edit48, 26);
    general.Put(CheckBox1, 44, "wall");
    general.Put(CheckBox2, 66, "passable");
    general.Put(CheckBox3, 46, "door");
    general.Next();
    general.Put(CheckBox5, 50, "chest");
    general.Put(CheckBox12, 70, "outdoors");
    general.Put(CheckBox20, 60, "shcast");
    general.FitParent();
    // The x, y boxes only show the cursor cell, so they take no input.
    for (TEdit* readOnly : {Edit1, Edit2, Edit43, Edit44}) readOnly->SetEnabled(false);

    TRows event = stacked(GroupBox6, "Event controls");
    event.Put(CheckBox4, 56, "event");
    event.Text("Event set", 48);
    event.Put(Edit3, 26);
    event.Next();
    event.Put(ComboBox3, 228);
    // A list without typing: TakesTyping is false for it, so "focus" hands the keys back after a
    // choice.
    ComboBox3->SetStyle(csDropDownList);
    event.Next();
    event.Text("par1", 26);
    event.Put(Edit4, 34);
    event.Text("par2", 26);
    event.Put(Edit6, 34);
    event.Put(Button15, 18, ">");
    event.Put(Button16, 18, "l");
    event.Put(Button17, 18, "s");

    event.FitParent();

    TRows decoration = stacked(GroupBox7, "cell decoration");
    decoration.Text("Cell sprite", 54);
    decoration.Put(Edit8, 174);
    decoration.Next();
    decoration.Text("overrides (wall, floor, ceil)", 228);
    decoration.Next();
    decoration.Put(ComboBox5, 74);
    decoration.Put(ComboBox6, 74);
    decoration.Put(ComboBox7, 74);
    decoration.Next();
    decoration.Put(CheckBox6, 50, "floor");
    decoration.Put(CheckBox7, 60, "ceiling");
    decoration.Put(CheckBox19, 54, "grass");
    decoration.Text("dens", 26);
    decoration.Put(Edit45, 26);
    decoration.Next();
    decoration.Put(ComboBox9, 228);

    decoration.FitParent();

    TRows sprite = stacked(GroupBox8, "Free sprite");
    sprite.Put(ComboBox1, 60);
    sprite.Put(ComboBox2, 166);
    sprite.Next();
    sprite.Text("x,y,z", 30);
    sprite.Put(Edit16, 34);
    sprite.Put(Edit17, 34);
    sprite.Put(Edit18, 34);
    sprite.Put(Button21, 80, "act. cell c.");
    sprite.Next();
    sprite.Text("w,h", 30);
    sprite.Put(Edit19, 34);
    sprite.Put(Edit20, 34);
    sprite.Put(Button13, 24, "df");
    sprite.Text("dr", 16);
    sprite.Put(Edit21, 36);
    sprite.Put(Edit22, 36);
    sprite.Next();
    sprite.Put(Button1, 18, "<");
    sprite.Put(Button2, 18, ">");
    sprite.Put(Button3, 18, "^");
    sprite.Put(Button6, 18, "v");
    sprite.Text("dr", 16);
    sprite.Put(Button8, 18, "^");
    sprite.Put(Button9, 18, "v");
    sprite.Put(Button10, 18, "<");
    sprite.Put(Button12, 18, ">");
    sprite.Next();
    sprite.Put(CheckBox8, 70, "Enabled");
    sprite.Put(CheckBox9, 150, "fixed direction (x,y)");
    sprite.Next();
    sprite.Put(Button7, 50, "set");
    sprite.Put(Button14, 60, "cln prev");
    sprite.FitParent();

    // ---- The view: the map picture with its scroll bars ----
    Panel1 = Aligned<TPanel>(this, this, alClient, 938, 640);
    ScrollBar1 = Aligned<TScrollBar>(this, Panel1, alBottom, 938, 17);
    // Turning a bar upright swaps its width and height: it is turned before it takes its size.
    ScrollBar2 = new TScrollBar(this);
    ScrollBar2->SetKind(sbVertical);
    ScrollBar2->SetParent(Panel1);
    ScrollBar2->SetBounds(0, 0, 17, 623);
    ScrollBar2->SetAlign(alRight);
    // The picture takes what the bars leave: 938 less 17 wide, 640 less 17 high.
    Image1 = Aligned<TImage>(this, Panel1, alClient, 921, 623);
    Image1->OnMouseDown = [this](TObject* s, TMouseButton b, TShiftState sh, int32_t x, int32_t y) {
        Image1MouseDown(s, b, sh, x, y);
    };
    Image1->OnMouseMove = [this](TObject* s, TShiftState sh, int32_t x, int32_t y) { Image1MouseMove(s, sh, x, y); };
    Image1->OnMouseUp = [this](TObject* s, TMouseButton b, TShiftState sh, int32_t x, int32_t y) {
        Image1MouseUp(s, b, sh, x, y);
    };
    Image1->OnMouseLeave = [this](TObject* s) { Image1MouseLeave(s); };
    ScrollBar1->OnChange = [this](TObject* s) { ScrollBar1Change(s); };
    ScrollBar2->OnChange = [this](TObject* s) { ScrollBar2Change(s); };

    // ---- Menus ----
    MainMenu1 = new TMainMenu(this);
    TMenuItem* root = MainMenu1->Items();
    AddItem(this, root, FileMenu, "File");
    // The shortcuts Ctrl+N, Ctrl+S and Ctrl+O act on the key's press, unlike F4.
    AddItem(this, FileMenu, New1, "New", ShortCut('N', TShiftState{ssCtrl}));
    AddItem(this, FileMenu, Save1, "Save", ShortCut('S', TShiftState{ssCtrl}));
    AddItem(this, FileMenu, Open1, "Open", ShortCut('O', TShiftState{ssCtrl}));
    AddItem(this, FileMenu, Exportmonsterdatabase1, "Export monster database");
    AddItem(this, FileMenu, Exportcarddatabase1, "Export card database");
    AddItem(this, FileMenu, ExportMapImage1, "Export Map Image");
    // Closed by F4 too (FormKeyUp): a shortcut would act as the key goes down, and the game's window, which
    // gets the focus back, would take the key's release as its own F4 and open the editor again.
    AddItem(this, FileMenu, Close1, "Close");
    AddItem(this, root, EditMenu, "Edit");
    // Copy is Ctrl+Insert and Paste is Shift+Insert.
    AddItem(this, EditMenu, Copy1, "Copy", ShortCut(VK_INSERT, TShiftState{ssCtrl}));
    AddItem(this, EditMenu, Paste1, "Paste", ShortCut(VK_INSERT, TShiftState{ssShift}));
    AddItem(this, EditMenu, BufferedCellData1, "Buffered Cell Data");
    AddItem(this, EditMenu, Select1, "Select");
    AddItem(this, EditMenu, Wall1, "Wall");
    AddItem(this, EditMenu, Door1, "Door");
    AddItem(this, EditMenu, Chest1, "Chest");
    AddItem(this, EditMenu, Light1, "Light");
    AddItem(this, EditMenu, Clear1, "Clear");
    AddItem(this, EditMenu, Makeselectioncastshadows1, "Make selection cast shadows");
    AddItem(this, EditMenu, Removeshadowcasting1, "Remove shadowcasting");
    AddItem(this, root, MapMenu, "Map");
    AddItem(this, MapMenu, Build1, "Build", ShortCut('B', TShiftState{ssCtrl}));
    AddItem(this, MapMenu, Random1, "Random");
    AddItem(this, MapMenu, AutoGetDoorAngles1, "Auto Get Door Angles");
    AddItem(this, MapMenu, ToggleEditView1, "Toggle Edit View");
    AddItem(this, root, EditorsMenu, "Editors");
    AddItem(this, root, HelpMenu, "Help");
    AddItem(this, HelpMenu, Scriptingreference1, "Scripting reference");
    SetMenu(MainMenu1);
    Copy1->OnClick = [this](TObject* s) { Copy1Click(s); };
    Paste1->OnClick = [this](TObject* s) { Paste1Click(s); };
    // A tool's menu twin clicks its button.
    for (auto [item, button] : {std::pair{Select1, SpeedButton14}, std::pair{Wall1, SpeedButton15},
                                std::pair{Door1, SpeedButton16}, std::pair{Chest1, SpeedButton17},
                                std::pair{Light1, SpeedButton23}, std::pair{Clear1, SpeedButton22}})
        item->OnClick = [button = button](TObject*) { button->Click(); };

    // ---- The other editors: each window's unit adds its Editors entry and toolbar button here ----
    AddEditorEntry(Cardeditor1, "Card editor", SpeedButton7, "Card editor", []() -> TForm* { return Form3; });
    AddEditorEntry(Charactereditor1, "Character editor", SpeedButton8, "Char editor", []() -> TForm* { return Form4; });
    AddEditorEntry(Variableeditor1, "Variable editor", SpeedButton9, "Var Edit", []() -> TForm* { return Form6; });
    AddEditorEntry(Itemeditor1, "Item editor", SpeedButton10, "Item Edit", []() -> TForm* { return Form7; });
    AddEditorEntry(Texteditor1, "Text editor", SpeedButton11, "Text Edit", []() -> TForm* { return Form8; });
    AddEditorEntry(PerkEditor1, "Perk Editor", SpeedButton12, "Perk editor", []() -> TForm* { return Form11; });
    AddEditorEntry(MonsterListEditor1, "Monster List Editor", SpeedButton18, "ML editor",
                   []() -> TForm* { return Form13; });
    AddEditorEntry(Freemesheditor1, "Freemesh editor", SpeedButton19, "FM Ed", []() -> TForm* { return Form16; });
    AddEditorEntry(LightSourceEditor1, "LightSource Editor", SpeedButton20, "LS Ed", []() -> TForm* { return Form17; });
    // The debug menu gets a menu entry but no toolbar button. It is still registered below, so
    // closing the map editor also asks about and hides it.
    AddItem(this, EditorsMenu, Debugandgameplaymenu1, "Debug and gameplay menu")->OnClick = [](TObject*) {
        if (Form14) ShowEditorWindow(*Form14);
    };
    FEditorWindows.push_back([]() -> TForm* { return Form14; });
    // Closing the window closes the editor windows its Editors menu opened, each asked about its work first as its
    // own close asks (before the map's work is asked about): Cancel to one keeps them all open.
    OnCloseQuery = [this](TObject*, bool& canClose) {
        // Once one window refuses, the windows after it are not asked.
        for (TForm* window : OpenEditorWindows())
            if (canClose) canClose = window->CloseQuery();
    };
    OnClose = [this](TObject*, TCloseAction&) {
        for (TForm* window : OpenEditorWindows()) window->Hide();
    };

    Timer1 = new TTimer(this);
    // Every 200 ms the timer redraws the map and syncs the cell boxes.
    Timer1->SetInterval(200);
    Timer1->SetOnTimer([this](TObject* s) { Timer1Timer(s); });
    WirePanels();
    WireCommands();
    // The boxes show the level there is from the start; it counts as unchanged.
    ShowMapProperties();
    KeepMapAsUnchanged();
}

TForm2::~TForm2()
{
    // The map drawing goes with the window that draws it, while the graphics layer still runs.
    edmapbmp.reset();
}

void TForm2::AddEditorEntry(TMenuItem*& item, const std::string& menuCaption, TSpeedButton*& button,
                            const std::string& buttonCaption, TForm* (*window)())
{
    // The window is looked up at each click, so a null pointer at that moment does nothing.
    const auto show = [window](TObject*) {
        if (TForm* form = window()) ShowEditorWindow(*form);
    };
    // Registered so that OpenEditorWindows and the close handlers find it.
    FEditorWindows.push_back(window);
    AddItem(this, EditorsMenu, item, menuCaption)->OnClick = show;
    // On the toolbar's second row, after the buttons there.
    const int32_t width = 10 + 7 * static_cast<int32_t>(buttonCaption.size());
    // The first button sits at the left edge 4; each later one sits 2 pixels right of the last
    // button added.
    const int32_t left = EditorButtons.empty() ? 4 : EditorButtons.back()->Left() + EditorButtons.back()->Width() + 2;
    // At 4 plus one row, on the toolbar's second row.
    button = MakeControl<TSpeedButton>(this, Panel3, left, 4 + cRowPitch, width, cRowPitch);
    button->SetCaption(buttonCaption);
    button->OnClick = show;
    EditorButtons.push_back(button);
}

std::vector<TForm*> TForm2::OpenEditorWindows() const
{
    std::vector<TForm*> open;
    // Visible windows only, each once even when two entries return the same form.
    for (TForm* (*window)() : FEditorWindows)
        if (TForm* form = window(); form && form->Visible() && std::find(open.begin(), open.end(), form) == open.end())
            open.push_back(form);
    return open;
}

// ---- The view ----

void TForm2::RenderMap()
{
    const int32_t maxx = UsedMaxX(), maxy = UsedMaxY();
    if (!edmapbmp) edmapbmp = std::make_unique<TBitmap>();
    // One 20-pixel square per used cell: a used grid of 0 to 29 by 0 to 19 gives 600 by 400
    // pixels.
    edmapbmp->SetSize((maxx + 1) * cCellPixels, (maxy + 1) * cCellPixels);
    TCanvas& c = *edmapbmp->Canvas();
    SetBrush(c, clWhite);
    c.FillRect(TRect{0, 0, edmapbmp->Width(), edmapbmp->Height()});

    // A selection exists only while its corner differs from the cursor; otherwise only the cursor
    // cell is outlined thick.
    const bool spread = edcurx != edselx || edcury != edsely;
    const int32_t selx1 = std::min(edcurx, edselx), selx2 = std::max(edcurx, edselx);
    const int32_t sely1 = std::min(edcury, edsely), sely2 = std::max(edcury, edsely);
    const bool marks = CheckBox10->Checked(), areas = CheckBox21->Checked();

    // Cells: outline and fill, start and exit, the cell sprite, the marks, the player's facing.
    for (int32_t x = 0; x <= maxx; ++x)
        for (int32_t y = 0; y <= maxy; ++y) {
            const lcell& cell = levelgrid[x][y];
            const int32_t l = cCellPixels * x, t = cCellPixels * y;
            // The cursor cell and, when a selection exists, every cell in its rectangle get a
            // 5-pixel blue outline.
            const bool thick = (x == edcurx && y == edcury) ||
                               (spread && x >= selx1 && x <= selx2 && y >= sely1 && y <= sely2);
            const TColor outline = thick ? clBlue : clBlack;
            SetPen(c, outline, thick ? 5 : 1);
            // Later checks win: a door is purple even on a chest or wall, and a chest is yellow
            // even on a wall. Passable cells are hatched diagonally instead of filled solid.
            TColor fill = cell.wall ? clBlack : clGray;
            if (cell.chest) fill = clYellow;
            if (cell.door) fill = clPurple;
            SetBrush(c, fill, cell.passable ? bsFDiagonal : bsSolid);
            c.Rectangle(l, t, l + cCellPixels, t + cCellPixels);
            // Inner shapes keep the outline's colour at width 1.
            SetPen(c, outline, 1);
            // Start is drawn as a red disc, exit as a lime one; on the same cell the exit disc
            // covers the start.
            if (x == startx && y == starty) {
                SetBrush(c, clRed);
                c.Ellipse(l + 3, t + 3, l + 17, t + 17);
            }
            if (x == exitx && y == exity) {
                SetBrush(c, clLime);
                c.Ellipse(l + 3, t + 3, l + 17, t + 17);
            }
            // Any sprite name other than "0" adds a teal dot.
            if (cell.spritename != "0") {
                SetBrush(c, clTeal);
                c.Ellipse(l + 6, t + 6, l + 14, t + 14);
            }
            if (marks) {
                SetPen(c, clBlack, 1);
                const struct {
                    bool Shown;
                    TColor Color;
                    int32_t Left, Top;
                } dots[] = {{cell.floor, clRed, 3, 13},
                            {cell.trap, clYellow, 13, 13},
                            {cell.ceil, clLime, 3, 3},
                            {cell.outdoors, Rgb(166, 202, 240), 13, 3}};
                for (const auto& dot : dots)
                    if (dot.Shown) {
                        SetBrush(c, dot.Color);
                        c.Ellipse(l + dot.Left, t + dot.Top, l + dot.Left + 4, t + dot.Top + 4);
                    }
                // Wall mesh square on the left, floor mesh square on the right. Both use this one
                // brush: red when the wall mesh is forced, lime otherwise.
                SetBrush(c, cell.fwm ? clRed : clLime);
                if (!cell.wmo.empty() || cell.fwm) c.Rectangle(l + 2, t + 8, l + 6, t + 12);
                if (!cell.fmo.empty()) c.Rectangle(l + 14, t + 8, l + 18, t + 12);
            }
            if (x == playerx && y == playery) {
                SetPen(c, clRed, 4);
                // The facing line runs 10 pixels from the cell centre along lookdir: lookdirx 1,
                // lookdiry 0 ends at the cell's right edge.
                Line(c, l + 10, t + 10, Px(l + 10 + 10.0 * lookdirx), Px(t + 10 + 10.0 * lookdiry));
            }
        }

    // Cells again: movement blocks, area borders, teleport targets.
    for (int32_t x = 0; x <= maxx; ++x)
        for (int32_t y = 0; y <= maxy; ++y) {
            const lcell& cell = levelgrid[x][y];
            const int32_t l = cCellPixels * x, t = cCellPixels * y;
            SetPen(c, clRed, 3);
            // A block value moves a red line from the centre by 10 pixels per unit: 1 gives the
            // right edge, -1 the left; 0 draws nothing.
            for (int32_t block : {cell.blockx1, cell.blockx2})
                if (block != 0) {
                    const int32_t edge = Px(l + 10 + 10.0 * block);
                    Line(c, edge, t, edge, t + 20);
                }
            for (int32_t block : {cell.blocky1, cell.blocky2})
                if (block != 0) {
                    const int32_t edge = Px(t + 10 + 10.0 * block);
                    Line(c, l, edge, l + 20, edge);
                }
            if (areas) {
                // A border toward each neighbour in the grid that has neither of the cell's area numbers.
                const struct {
                    // Dx, Dy point to the neighbour; X1..Y2 are the border's ends inside the cell,
                    // 1 pixel in from its edges.
                    int32_t Dx, Dy, X1, Y1, X2, Y2;
                } sides[] = {{1, 0, 19, 1, 19, 19}, {-1, 0, 1, 1, 1, 19}, {0, 1, 1, 19, 19, 19}, {0, -1, 1, 1, 19, 1}};
                // The first area number is drawn solid 2 pixels wide, the second dotted 1 pixel
                // wide, both in visareacolor's colour.
                const std::pair<int32_t, TPenStyle> passes[] = {{cell.visarea, psSolid}, {cell.visarea2, psDot}};
                for (const auto& [area, style] : passes) {
                    SetPen(c, visareacolor(area), style == psSolid ? 2 : 1, style);
                    for (const auto& side : sides) {
                        const int32_t nx = x + side.Dx, ny = y + side.Dy;
                        // Cells at the grid's edge get no border toward the outside.
                        if (!InUsedGrid(nx, ny)) continue;
                        const lcell& other = levelgrid[nx][ny];
                        // A neighbour sharing the number in either of its two fields gets no
                        // border on that side.
                        if (other.visarea != area && other.visarea2 != area)
                            Line(c, l + side.X1, t + side.Y1, l + side.X2, t + side.Y2);
                    }
                }
            }
            // A teleport whose target lies off the table has nowhere to point.
            if (cell.trap && cell.traptype == 8 && cell.doorno >= 0 && cell.doorno <= 100 && cell.chestno >= 0 &&
                cell.chestno <= 100) {
                const int32_t tx = cCellPixels * cell.doorno, ty = cCellPixels * cell.chestno;
                SetPen(c, clMaroon, 2, psDashDot);
                Line(c, l + 10, t + 10, tx + 10, ty + 10);
                SetPen(c, clMaroon, 1);
                SetBrush(c, clMaroon);
                c.Ellipse(tx + 8, ty + 8, tx + 12, ty + 12);
            }
        }

    // Free sprites, free meshes, wanderers, lights.
    for (int32_t i = 0; i <= 200; ++i) {
        const freesprite& s = freesprites[i];
        if (!s.enabled) continue;
        const TColor color = i == edfsprite ? clOlive : clLime;
        SetPen(c, color, 1);
        SetBrush(c, clFuchsia, bsFDiagonal);
        // Sprite positions are in drawing pixels, not cells. The ellipse spans half the width and
        // height each way around x + 10, y + 10.
        const double x = s.x, y = s.y, w = s.w / 2.0, h = s.h / 2.0;
        c.Ellipse(Px(x - w + 10), Px(y - h + 10), Px(x + w + 10), Px(y + h + 10));
        if (s.fixed) {
            SetPen(c, color, 4);
            // The direction is rounded to whole numbers before scaling, so dirx 0.6 draws as 1, a
            // full 10 pixels.
            Line(c, Px(x + 10), Px(y + 10), Px(x + 10 + 10.0 * Px(s.dirx)), Px(y + 10 + 10.0 * Px(s.diry)));
        }
    }
    const int32_t chosenMesh = SelectedFreeMesh();
    for (int32_t i = 0; i <= 200; ++i) {
        const freemesh& m = freemeshes[i];
        if (!m.enabled) continue;
        // The chosen mesh is fuchsia, the others dark magenta; each is a 10-pixel cross.
        SetPen(c, i == chosenMesh ? clFuchsia : Rgb(139, 0, 139), 2);
        const double x = m.x, y = m.y;
        Line(c, Px(x + 5), Px(y + 10), Px(x + 15), Px(y + 10));
        Line(c, Px(x + 10), Px(y + 5), Px(x + 10), Px(y + 15));
    }
    for (int32_t i = 0; i <= 200; ++i) {
        const wanderer& w = wanderers[i];
        if (!w.enabled) continue;
        SetPen(c, clRed, 2, w.behav == 0 ? psSolid : psDot);
        SetBrush(c, clRed, bsDiagCross);
        // Wanderer positions are in cells, 20 pixels each; a behaviour of 0 draws solid, any other
        // dotted.
        const double l = 20.0 * w.x, t = 20.0 * w.y;
        c.Ellipse(Px(l + 5), Px(t + 5), Px(l + 15), Px(t + 15));
    }
    // A small font for the light group numbers beside the lights.
    c.Font()->SetName("Arial Narrow");
    c.Font()->SetSize(6);
    c.Font()->SetColor(clRed);
    const int32_t chosenLight = SelectedLightSlot();
    // Light slots 0 to 19; the chosen one is outlined red, the others wheat.
    for (int32_t i = 0; i <= 19; ++i) {
        const lightslot& light = levellights[i];
        if (!light.shining) continue;
        SetPen(c, i == chosenLight ? clRed : Rgb(245, 222, 179), 2);
        SetBrush(c, clYellow);
        const double x = light.x, y = light.y;
        c.Ellipse(Px(x + 7), Px(y + 7), Px(x + 13), Px(y + 13));
        // Group 0 gets no label; any other group number is written to the light's right.
        if (light.lgroup != 0) {
            SetBrush(c, clWhite, bsClear);
            c.TextOut(Px(x + 14), Px(y + 10), IntToStr(light.lgroup));
        }
    }

    // The view: the drawing flipped top to bottom, magnified twice from the scroll offset.
    const int32_t width = edmapbmp->Width(), height = edmapbmp->Height();
    FFlipped->SetSize(width, height);
    // Each row copy covers width times BytesPerPixel of the drawing's row.
    const size_t rowBytes = static_cast<size_t>(width) * edmapbmp->BytesPerPixel();
    for (int32_t row = 0; row < height; ++row)
        std::memcpy(FFlipped->ScanLine(height - 1 - row), edmapbmp->ScanLine(row), rowBytes);
    const int32_t w = Image1->Width(), h = Image1->Height();
    TBitmap* view = Image1->Picture()->Bitmap();
    view->SetSize(w, h);
    TCanvas& v = *view->Canvas();
    SetPen(v, clBlack, 1);
    SetBrush(v, clSilver);
    // The whole view is first filled silver with a black frame.
    v.Rectangle(0, 0, w, h);
    // Only the part of the source that lies on the drawing is copied: the silver stays where it has none.
    const int32_t sx = cCellPixels * edscrollx, sy = cCellPixels * edscrolly;
    // The view is twice the drawing's scale, so half its size in drawing pixels is copied from the
    // scroll offset. A view 920 wide at edscrollx 3 takes drawing x 60 to 520, or less if the
    // drawing is narrower.
    const TRect source{std::max(sx, 0), std::max(sy, 0),
                       std::min(static_cast<int32_t>(Round(w / 2.0)) + sx, width),
                       std::min(static_cast<int32_t>(Round(h / 2.0)) + sy, height)};
    if (source.Right > source.Left && source.Bottom > source.Top)
        v.CopyRect(TRect{2 * (source.Left - sx), 2 * (source.Top - sy), 2 * (source.Right - sx),
                         2 * (source.Bottom - sy)},
                   FFlipped->Canvas(), source);
    Image1->Invalidate();
}

void TForm2::Timer1Timer(TObject*)
{
    // A hidden window neither draws nor syncs.
    if (!Visible()) return;
    RenderMap();
    // "focus": a list, check box or button the user clicked gives the keys back to the window (a box he types into
    // keeps them), so that the arrow keys move the cursor and no key meant for the game edits the map.
    if (CheckBox13->Checked() && GetAsyncKeyState(VK_LBUTTON) >= 0 && ActiveControl() && !TakesTyping(ActiveControl()))
        SetActiveControl(nullptr);
    // The cell boxes follow the cursor cell's flags every tick, so a tool's change shows within
    // 200 ms; CheckBox4 mirrors the trap flag.
    if (InUsedGrid(edcurx, edcury)) {
        const lcell& cell = levelgrid[edcurx][edcury];
        const std::pair<TCheckBox*, bool> boxes[] = {
            {CheckBox1, cell.wall},  {CheckBox2, cell.passable}, {CheckBox3, cell.door},
            {CheckBox4, cell.trap},  {CheckBox5, cell.chest},    {CheckBox6, cell.floor},
            {CheckBox7, cell.ceil},  {CheckBox12, cell.outdoors}};
        for (const auto& [box, value] : boxes) box->SetChecked(value);
    }
    // The scroll ranges follow the map's size on every tick.
    ScrollBar1->SetMax(mapmaxx);
    ScrollBar2->SetMax(mapmaxy);
}

TPoint TForm2::CellAt(int32_t X, int32_t Y) const
{
    // The view pixel plus the scroll, divided by 40 pixels per cell, less a half then rounded,
    // gives the cell. X 85 at scroll 2 gives 165 / 40 = 4.125, then 3.625, rounded to column 4.
    // Rows count down from mapmaxy.
    const int64_t x = Round((X + 40.0 * edscrollx) / 40 - 0.5);
    const int64_t y = mapmaxy - Round((Y + 40.0 * edscrolly) / 40 - 0.5);
    // 64-bit values keep a far pointer or scroll from overflowing; the result is clamped into the
    // used grid.
    return TPoint{static_cast<int32_t>(std::clamp<int64_t>(x, 0, UsedMaxX())),
                  static_cast<int32_t>(std::clamp<int64_t>(y, 0, UsedMaxY()))};
}

void TForm2::Image1MouseDown(TObject*, TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y)
{
    edlastx = X;
    edlasty = Y;
    // A press moves the cursor on its release (the middle button's too), unless Shift is held; a refused cell box
    // or a script change kept keeps it.
    FCursorHeld = !Shift.Contains(ssShift) && !MayMoveCursor();
    edldown = Button == mbLeft && !FCursorHeld;
    edmdown = Button == mbMiddle;
}

void TForm2::Image1MouseMove(TObject*, TShiftState, int32_t X, int32_t Y)
{
    // The cursor label follows the pointer whether or not a button is down.
    const TPoint cell = CellAt(X, Y);
    Label25->SetCaption(IntToStr(cell.X) + "," + IntToStr(cell.Y));
    // A left drag puts cursor and selection corner on each cell passed, collapsing the selection,
    // and paints that cell with the current tool.
    if (edldown) {
        edcurx = edselx = cell.X;
        edcury = edsely = cell.Y;
        PlaceItemInCell(edcurx, edcury, edtool);
    }
    // Each move scrolls by its distance divided by 20 and rounded, in cells; the scroll bars take
    // the result on release.
    if (edmdown) {
        const int32_t dx = X - edlastx, dy = Y - edlasty;
        edlastx = X;
        edlasty = Y;
        edscrollx += static_cast<int32_t>(Round(dx / 20.0));
        edscrolly += static_cast<int32_t>(Round(dy / 20.0));
    }
}

void TForm2::Image1MouseUp(TObject*, TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y)
{
    edlastx = X;
    edlasty = Y;
    // The held flag is read and cleared in one step, so the next press starts fresh.
    const bool held = std::exchange(FCursorHeld, false);
    edldown = false;
    if (edmdown) {
        // Setting the bars' positions triggers their change handlers, which write the same offsets
        // back.
        ScrollBar1->SetPosition(edscrollx);
        ScrollBar2->SetPosition(edscrolly);
    }
    edmdown = false;
    // A refused press changes neither cursor nor selection on release.
    if (held) return;
    const TPoint cell = CellAt(X, Y);
    edselx = cell.X;
    edsely = cell.Y;
    // A plain release puts cursor and corner on one cell; Shift moves only the corner, stretching
    // the selection from the cursor.
    if (!Shift.Contains(ssShift)) {
        edcurx = cell.X;
        edcury = cell.Y;
    }
    showcelldata();
    // A left release paints the cursor cell as a drag does.
    if (Button == mbLeft) PlaceItemInCell(edcurx, edcury, edtool);
}

void TForm2::Image1MouseLeave(TObject*)
{
    // Leaving the picture ends both drags, so a release outside it leaves nothing pressed.
    edldown = false;
    edmdown = false;
}

void TForm2::FormKeyUp(TObject*, uint16_t& Key, TShiftState)
{
    // F1 + 3 is F4. It closes the window on the key's release, whatever has the focus.
    if (Key == VK_F1 + 3) {
        Close();
        return;
    }
    // While a control has the focus the arrow keys stay with it; the map cursor moves only with no
    // control active.
    if (ActiveControl()) return;
    int32_t dx = 0, dy = 0;
    switch (Key) {
    case VK_LEFT: dx = -1; break;
    case VK_RIGHT: dx = 1; break;
    case VK_UP: dy = -1; break;
    case VK_DOWN: dy = 1; break;
    default: return;
    }
    if (!MayMoveCursor()) return;
    edcurx += dx;
    edcury += dy;
    // The cursor stays inside the used grid: Left at column 0 leaves it at 0.
    edcurx = std::clamp(edcurx, 0, UsedMaxX());
    edcury = std::clamp(edcury, 0, UsedMaxY());
    // The panels show the cell the cursor moved to, as after a click: showing it writes nothing into the map.
    showcelldata();
}

// ---- Tools ----

void TForm2::PlaceItemInCell(int32_t ccx, int32_t ccy, int32_t em)
{
    // Cells outside the used grid are ignored.
    if (!InUsedGrid(ccx, ccy)) return;
    lcell& cell = levelgrid[ccx][ccy];
    // door, wall, ceil, floor, passable, chest
    const auto set = [&cell](bool door, bool wall, bool ceil, bool floor, bool passable, bool chest) {
        cell.door = door;
        cell.wall = wall;
        cell.ceil = ceil;
        cell.floor = floor;
        cell.passable = passable;
        cell.chest = chest;
    };
    switch (em) {
    case 1:
        // The wall tool acts only on cells that are not walls, turning every other flag off; an
        // existing wall keeps its flags.
        if (!cell.wall) set(false, true, false, false, false, false);
        break;
    // Door: door, ceiling and floor on, not passable.
    case 2: set(true, false, true, true, false, false); break;
    // Chest: chest, ceiling and floor on, not passable.
    case 3: set(false, false, true, true, false, true); break;
    // Clear: an open cell with ceiling and floor, passable.
    case 4: set(false, false, true, true, true, false); break;
    case 5: cell.lgroup = edlgroup; break;
    case 6:
        cell.visarea = edvarea1;
        cell.visarea2 = edvarea2;
        break;
    // Select (0) and any unknown number leave the cell as it is.
    default: break;
    }
}

void TForm2::ChooseTool(int32_t tool)
{
    // Pointers to members, in tool order, so one table serves any TForm2.
    static constexpr TSpeedButton* TForm2::*cButtons[] = {
        &TForm2::SpeedButton14, &TForm2::SpeedButton15, &TForm2::SpeedButton16, &TForm2::SpeedButton17,
        &TForm2::SpeedButton22, &TForm2::SpeedButton23, &TForm2::SpeedButton24};
    edtool = tool;
    // A number outside 0 to 6 is still stored, but no button is pressed for it.
    if (tool >= 0 && tool < 7) (this->*cButtons[tool])->SetDown(true);
}

void TForm2::SpeedButton14Click(TObject*) { ChooseTool(0); }
void TForm2::SpeedButton15Click(TObject*) { ChooseTool(1); }
void TForm2::SpeedButton16Click(TObject*) { ChooseTool(2); }
void TForm2::SpeedButton17Click(TObject*) { ChooseTool(3); }
void TForm2::SpeedButton22Click(TObject*) { ChooseTool(4); }

// The tool changes first, then the painting numbers are read: a box without an integer is marked and named, and
// the numbers not yet read keep their values.
void TForm2::SpeedButton23Click(TObject*)
{
    ChooseTool(5);
    EditorCommand([this] {
        edlgroup = BoxNumber(*Edit46, "cell lght group");
        EditorNote("lightgroup set: " + IntToStr(edlgroup));
    });
}

void TForm2::SpeedButton24Click(TObject*)
{
    ChooseTool(6);
    EditorCommand([this] {
        edvarea1 = BoxNumber(*Edit47, "cell visgroup");
        edvarea2 = BoxNumber(*Edit48, "and");
        EditorNote("visgroup set 1: " + IntToStr(edvarea1) + "  2: " + IntToStr(edvarea2));
    });
}

// The bar position is the offset in cells, taken as it is.
void TForm2::ScrollBar1Change(TObject*) { edscrollx = ScrollBar1->Position(); }
void TForm2::ScrollBar2Change(TObject*) { edscrolly = ScrollBar2->Position(); }

// ---- Copy and paste ----

void TForm2::Copy1Click(TObject*)
{
    // Copy does nothing when the cursor lies outside the used grid.
    if (InUsedGrid(edcurx, edcury)) edcellbuf = levelgrid[edcurx][edcury];
}

void TForm2::Paste1Click(TObject*) { PasteToArea(); }

void TForm2::PasteToArea()
{
    // Both corners are pulled into the used grid first, so the walk below only indexes used cells.
    edcurx = std::clamp(edcurx, 0, UsedMaxX());
    edcury = std::clamp(edcury, 0, UsedMaxY());
    edselx = std::clamp(edselx, 0, UsedMaxX());
    edsely = std::clamp(edsely, 0, UsedMaxY());
    // Each step goes toward the corner; 0 when cursor and corner share the column or row.
    const int32_t dx = edselx > edcurx ? 1 : edselx < edcurx ? -1 : 0;
    const int32_t dy = edsely > edcury ? 1 : edsely < edcury ? -1 : 0;
    int32_t x = edcurx, y = edcury;
    // The walk goes row by row from the cursor toward the corner. Cursor 2,5 with corner 4,3
    // visits x 2 to 4 on rows 5, 4 and 3: nine cells, ending on the corner.
    for (;;) {
        lcell& cell = levelgrid[x][y];
        cell = edcellbuf;
        // The record's own coordinates stay the cell's.
        cell.x = x;
        cell.y = y;
        // Each pasted cell also gets its mesh data and its wall, floor and ceiling overrides
        // written under the suffixes "w", "f" and "c".
        WriteCellMeshData(x, y);
        WriteCellOverride(x, y, edcellbuf.wco, "w");
        WriteCellOverride(x, y, edcellbuf.fco, "f");
        WriteCellOverride(x, y, edcellbuf.cco, "c");
        // The end check comes after the write, so the corner cell itself is pasted.
        if (x == edselx && y == edsely) break;
        const bool rowDone = x == edselx;
        x += dx;
        if (rowDone) {
            x = edcurx;
            y += dy;
        }
    }
    // A map without an id (a random one) has no folder for the side files: the cells alone are pasted.
    if (!IsPlainName(mapid))
        EditorNote("Pasted without side files: the map id \"" + mapid +
                   "\" names no folder under levels. Set a map id and paste again.");
}
