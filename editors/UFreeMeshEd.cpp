/*
 * A window for editing the level's free meshes, one slot at a time. A table of fields,
 * FMesh.Fields, ties each box, check box and list to a member of freemesh: it fills them from a
 * slot of mapfreemeshes and checks them when "set" writes. Writing also resets that slot's running
 * copy in freemeshes and tells Form1. A separate preview scene loads the mesh's file and turns it
 * by the rotation boxes plus the preview track bars. A timer refreshes the boxes when their slot
 * changed elsewhere, and FWork holds unsaved edits, so changing slot or cloning goes ahead only
 * when FWork.MayDrop() allows.
 */
#include "UFreeMeshEd.h"

#include "UGHLSourc.h"
#include "UGH_data.h"
#include "UGH_editfields.h"
#include "UGH_editlists.h"
#include "UGH_main.h"
#include "UGH_tables.h"
#include "UGH_unsavedwork.h"

#include "GLMaterial.h"
#include "GLObjects.h"
#include "GLVectorFileObjects.h"
#include "GLWin32Viewer.h"
#include "SysUtils.h"
#include "VAVodad.h"

#include <array>
#include <exception>
#include <string>
#include <tuple>
#include <utility>

// Null until the window is made; SelectedFreeMesh answers -1 then.
TForm16* Form16 = nullptr;

namespace {

struct TMeshBox {
    // Member pointers let one table both place the boxes in the constructor and bind them to
    // freemesh fields.
    TEdit* TForm16::*Box;
    const char* Name;
    int32_t freemesh::*Field;
    TBoxRange Range;
};

// Angles in degrees; a scale in percent, which a mesh of no size or turned inside out cannot take; the fire's
// offset from the mesh; the ends of a move (world units) or of a turn (degrees).
constexpr TBoxRange cAngle{-360, 360}, cScale{1, 10000}, cOffset{-1000, 1000}, cEnd{-10000, 10000};
// The speed of a move or a turn.
constexpr TRealRange cSpeed{0, 1000};

// The whole-number boxes in the order "set" writes them.
const std::array<TMeshBox, 18> cMeshBoxes{{
    {&TForm16::Edit1, "position x", &freemesh::x, cWorldX},   {&TForm16::Edit2, "position y", &freemesh::y, cWorldX},
    {&TForm16::Edit3, "position z", &freemesh::z, cWorldZ},   {&TForm16::Edit4, "rotation ta", &freemesh::ta, cAngle},
    {&TForm16::Edit5, "rotation ra", &freemesh::ra, cAngle},  {&TForm16::Edit6, "rotation pa", &freemesh::pa, cAngle},
    {&TForm16::Edit9, "scale sx", &freemesh::sx, cScale},     {&TForm16::Edit10, "scale sy", &freemesh::sy, cScale},
    {&TForm16::Edit11, "scale sz", &freemesh::sz, cScale},    {&TForm16::Edit15, "fire x", &freemesh::fdx, cOffset},
    {&TForm16::Edit16, "fire y", &freemesh::fdy, cOffset},    {&TForm16::Edit17, "fire z", &freemesh::fdz, cOffset},
    {&TForm16::Edit18, "minmax x1", &freemesh::x1, cEnd},     {&TForm16::Edit19, "minmax x2", &freemesh::x2, cEnd},
    {&TForm16::Edit20, "minmax y1", &freemesh::y1, cEnd},     {&TForm16::Edit21, "minmax y2", &freemesh::y2, cEnd},
    {&TForm16::Edit22, "minmax z1", &freemesh::z1, cEnd},     {&TForm16::Edit23, "minmax z2", &freemesh::z2, cEnd},
}};
// Position, rotation and scale: the boxes "attach to prev" fills.
constexpr std::size_t cPlacementBoxes = 9;

// Each rotation box with its track bar, and the preview's angle that the preview track bar adds to the box.
struct TRotation {
    // The rotation box; Synced mirrors it over 0..359.
    TEdit* TForm16::*Box;
    TTrackBar* TForm16::*Synced;
    // Its value is added to the box's angle in the preview only.
    TTrackBar* TForm16::*Preview;
    // Applies the summed angle to the preview as turn, roll or pitch.
    void (*SetAngle)(TGLBaseSceneObject& object, float angle);
};
// Entry i belongs to cMeshBoxes[3 + i]; Button4Click takes each angle's name and range from there.
const std::array<TRotation, 3> cRotations{{
    {&TForm16::Edit4, &TForm16::TrackBar4, &TForm16::TrackBar1,
     [](TGLBaseSceneObject& object, float angle) { object.SetTurnAngle(angle); }},
    {&TForm16::Edit5, &TForm16::TrackBar5, &TForm16::TrackBar2,
     [](TGLBaseSceneObject& object, float angle) { object.SetRollAngle(angle); }},
    {&TForm16::Edit6, &TForm16::TrackBar6, &TForm16::TrackBar3,
     [](TGLBaseSceneObject& object, float angle) { object.SetPitchAngle(angle); }},
}};

// A position box and its nudge buttons.
struct TNudge {
    TButton* TForm16::*Button;
    TEdit* TForm16::*Box;
    int32_t Step;
};
// Minus and plus for each axis in turn, so the constructor's i % 2 column and i / 2 row put each
// pair beside its box.
const std::array<TNudge, 6> cNudges{{{&TForm16::MinusX, &TForm16::Edit1, -10},
                                     {&TForm16::PlusX, &TForm16::Edit1, 10},
                                     {&TForm16::MinusY, &TForm16::Edit2, -10},
                                     {&TForm16::PlusY, &TForm16::Edit2, 10},
                                     {&TForm16::MinusZ, &TForm16::Edit3, -10},
                                     {&TForm16::PlusZ, &TForm16::Edit3, 10}}};

// Fills the slot list 0..200; the slot bounds themselves come from mapfreemeshes.
const int32_t cLastSlot = 200;

std::string MeshFile(const std::string& mesh, const char* extension)
{
    // For example, mesh "rock" with ".red" names "\meshes\rock.red" under the game folder.
    return GamePath("\\meshes\\" + mesh + extension);
}

// An angle as a track bar over 0..359 shows it.
int32_t TrackPosition(int32_t angle)
{
    // C++ % keeps the sign, so 360 is added before the second %: -90 gives 270, 370 gives 10, and
    // -360 gives 0.
    return (angle % 360 + 360) % 360;
}

} // namespace

TForm16::TForm16(TComponent* AOwner) : TForm(AOwner)
{
    SetCaption("Freemesh Editor");
    SetClientWidth(900);
    SetClientHeight(560);

    // Labels are all 110 x 17 and take no handler.
    const auto label = [this](TWinControl* parent, int32_t x, int32_t y, const char* caption) {
        MakeControl<TLabel>(this, parent, x, y, 110, 17)->SetCaption(caption);
    };
    const auto edit = [this](TWinControl* parent, int32_t x, int32_t y, int32_t w = 50) {
        return MakeControl<TEdit>(this, parent, x, y, w, 23);
    };
    const auto button = [this](TWinControl* parent, int32_t x, int32_t y, int32_t w, const char* caption,
                               std::function<void(TObject*)> handler) {
        auto* b = MakeControl<TButton>(this, parent, x, y, w, 25);
        b->SetCaption(caption);
        b->OnClick = std::move(handler);
        return b;
    };
    // Wraps a member function as an event handler bound to this window.
    const auto handler = [this](void (TForm16::*method)(TObject*)) {
        return [this, method](TObject* Sender) { (this->*method)(Sender); };
    };

    ComboBox1 = MakeControl<TComboBox>(this, this, 8, 8, 80, 23);
    ComboBox1->SetStyle(csDropDownList);
    ComboBox1->OnChange = handler(&TForm16::ComboBox1Change);
    CheckBox1 = MakeControl<TCheckBox>(this, this, 96, 10, 80, 19);
    CheckBox1->SetCaption("enabled");
    Button1 = button(this, 180, 6, 60, "set", handler(&TForm16::Button1Click));

    auto* position = MakeControl<TGroupBox>(this, this, 8, 38, 250, 120);
    position->SetCaption("position x,y,z");
    // cMeshBoxes 0..2 are the position boxes.
    for (int i = 0; i < 3; ++i) this->*cMeshBoxes[i].Box = edit(position, 8, 20 + 30 * i, 60);
    for (std::size_t i = 0; i < cNudges.size(); ++i) {
        const TNudge& n = cNudges[i];
        this->*n.Button = button(position, 74 + 42 * static_cast<int32_t>(i % 2), 20 + 30 * static_cast<int32_t>(i / 2),
                                 40, n.Step < 0 ? "-10" : "+10", [this, n](TObject*) {
                                     int32_t value = 0;
                                     TEdit* box = this->*n.Box;
                                     if (TryStrToInt(box->Text(), value)) box->SetText(IntToStr(value + n.Step));
                                 });
    }
    ZeroZ = button(position, 160, 80, 30, "0", [this](TObject*) { Edit3->SetText("0"); });
    // Fills position from the map cursor (Button2Click).
    Button2 = button(position, 194, 20, 48, "acc", handler(&TForm16::Button2Click));

    auto* rotation = MakeControl<TGroupBox>(this, this, 8, 164, 250, 130);
    rotation->SetCaption("rotation ta,ra,pa");
    for (int i = 0; i < 3; ++i) {
        const TRotation& r = cRotations[static_cast<std::size_t>(i)];
        this->*r.Box = edit(rotation, 8, 20 + 34 * i);
        (this->*r.Box)->OnChange = handler(&TForm16::SynchTBED);
        TTrackBar* track = MakeControl<TTrackBar>(this, rotation, 62, 18 + 34 * i, 140, 28);
        // The bar covers 0..359, which is why box angles pass through TrackPosition.
        track->SetMax(359);
        track->OnChange = handler(&TForm16::SynchTBED);
        this->*r.Synced = track;
    }
    // When checked, every rotation sync also runs "set" (SynchTBED).
    CheckBox4 = MakeControl<TCheckBox>(this, rotation, 206, 20, 40, 19);
    CheckBox4->SetCaption("aa");

    auto* scale = MakeControl<TGroupBox>(this, this, 8, 300, 250, 54);
    scale->SetCaption("scale sx,sy,sz");
    // cMeshBoxes 6..8 are the scale boxes.
    for (int i = 0; i < 3; ++i) this->*cMeshBoxes[6 + i].Box = edit(scale, 8 + 54 * i, 22);
    Button11 = button(scale, 172, 20, 60, "100", handler(&TForm16::Button11Click));

    label(this, 8, 364, "mesh");
    Edit7 = MakeControl<TComboBox>(this, this, 70, 360, 188, 23);
    label(this, 8, 392, "texture");
    edit12 = MakeControl<TComboBox>(this, this, 70, 388, 120, 23);
    Button8 = button(this, 194, 388, 30, "ui", handler(&TForm16::Button8Click));
    Button9 = button(this, 228, 388, 30, "sl", handler(&TForm16::Button9Click));
    // Hidden and always "0": WriteSlot copies its text into texture2.
    Edit13 = edit(this, 0, 0);
    Edit13->SetText("0");
    Edit13->SetVisible(false);
    label(this, 8, 420, "redirect");
    Edit8 = edit(this, 70, 416, 120);
    Button3 = button(this, 194, 416, 64, "create", handler(&TForm16::Button3Click));

    CheckBox2 = MakeControl<TCheckBox>(this, this, 8, 448, 70, 19);
    CheckBox2->SetCaption("on fire");
    // cMeshBoxes 9..11, the fire's offset.
    for (int i = 0; i < 3; ++i) this->*cMeshBoxes[9 + i].Box = edit(this, 80 + 54 * i, 446);

    auto* behaviour = MakeControl<TGroupBox>(this, this, 266, 38, 250, 200);
    behaviour->SetCaption("Behaviour");
    ComboBox2 = MakeControl<TComboBox>(behaviour, behaviour, 8, 20, 120, 23);
    ComboBox2->SetStyle(csDropDownList);
    // The item index is stored as bhv: 0 none, 1 move, 2 rotate.
    ComboBox2->Items()->SetText("0 - none\n1 - move\n2 - rotate");
    label(behaviour, 136, 18, "for rotate minmax");
    label(behaviour, 136, 35, "replaced w ta, ra, pa");
    const char* const minmax[] = {"minmax x", "minmax y", "minmax z"};
    for (int i = 0; i < 3; ++i) {
        label(behaviour, 8, 58 + 28 * i, minmax[i]);
        // Each axis's minmax pair: cMeshBoxes 12..17 in x1, x2, y1, y2, z1, z2 order.
        this->*cMeshBoxes[12 + 2 * i].Box = edit(behaviour, 80, 54 + 28 * i);
        this->*cMeshBoxes[13 + 2 * i].Box = edit(behaviour, 134, 54 + 28 * i);
    }
    Button12 = button(behaviour, 190, 82, 50, "afmc", handler(&TForm16::Button12Click));
    label(behaviour, 8, 142, "speed");
    Edit24 = edit(behaviour, 80, 138);
    CheckBox3 = MakeControl<TCheckBox>(this, behaviour, 136, 140, 50, 19);
    CheckBox3->SetCaption("loop");
    CheckBox5 = MakeControl<TCheckBox>(this, behaviour, 8, 170, 100, 19);
    CheckBox5->SetCaption("sh caster");

    label(this, 266, 248, "trajectory end script");
    Edit26 = edit(this, 266, 266, 250);
    Button7 = button(this, 266, 298, 110, "attach to prev", handler(&TForm16::Button7Click));
    Button13 = button(this, 384, 298, 60, "clone", handler(&TForm16::Button13Click));
    Edit25 = edit(this, 450, 299);
    label(this, 266, 334, "attach light");
    Edit14 = edit(this, 370, 330);
    Button10 = button(this, 426, 330, 40, "do", handler(&TForm16::Button10Click));

    // The preview: its own scene, shown in a viewer 363 pixels high, where a focal length of 50 is a field of view
    // of 149.2 degrees.
    VAVodad1 = new TVAVodad(this);
    // The camera stands at x -30, looking along +x with z up, so the preview is seen from the
    // side.
    GLCamera1 = TGLBaseSceneObject::CreateAsChild<TGLCamera>(VAVodad1->Objects());
    GLCamera1->Position()->SetPoint(-30, 0, 0);
    GLCamera1->Direction()->SetVector(1, 0, 0);
    GLCamera1->Up()->SetVector(0, 0, 1);
    GLCamera1->SetDepthOfView(100);
    GLCamera1->SetFocalLength(50);
    preview = TGLBaseSceneObject::CreateAsChild<TGLFreeForm>(VAVodad1->Objects());
    GLLightSource1 = TGLBaseSceneObject::CreateAsChild<TGLLightSource>(VAVodad1->Objects());
    GLLightSource1->SetLightStyle(lsOmni);
    GLLightSource1->Position()->SetPoint(0, 0, 25);
    GLLightSource1->SetConstAttenuation(1);
    // A 1 x 1 plane 10 units below, facing along x.
    GLPlane1 = TGLBaseSceneObject::CreateAsChild<TGLPlane>(VAVodad1->Objects());
    GLPlane1->SetWidth(1);
    GLPlane1->SetHeight(1);
    GLPlane1->Position()->SetPoint(0, 0, -10);
    GLPlane1->Direction()->SetVector(1, 0, 0);
    GLPlane1->Up()->SetVector(0, 0, 1);

    VAVodadViewer1 = new TVAVodadViewer(this);
    VAVodadViewer1->SetParent(this);
    VAVodadViewer1->SetBounds(526, 8, 363, 363);
    VAVodadViewer1->SetCamera(GLCamera1);
    VAVodadViewer1->Buffer()->SetBackgroundColor(clGray);
    VAVodadViewer1->SetEnabled(false); // no mouse input
    VAVodadViewer1->SetVisible(false); // until the window shows

    Button4 = button(this, 526, 378, 70, "preview", handler(&TForm16::Button4Click));
    Button5 = button(this, 600, 378, 30, "-", handler(&TForm16::Button5Click));
    Button6 = button(this, 634, 378, 30, "+", handler(&TForm16::Button6Click));
    for (int i = 0; i < 3; ++i) {
        // The three preview bars, one per rotation, each over 0..359.
        TTrackBar* track = MakeControl<TTrackBar>(this, this, 526, 408 + 30 * i, 363, 28);
        track->SetMax(359);
        track->OnChange = handler(&TForm16::TrackBar1Change);
        this->*cRotations[static_cast<std::size_t>(i)].Preview = track;
    }
    Label1 = MakeControl<TLabel>(this, this, 526, 500, 363, 40);

    // Ticks once a second, only while the window is shown (FormShow and FormHide).
    Timer1 = new TTimer(this);
    Timer1->SetEnabled(false);
    Timer1->SetInterval(1000);
    Timer1->SetOnTimer(handler(&TForm16::Timer1Timer));

    OnShow = handler(&TForm16::FormShow);
    OnHide = handler(&TForm16::FormHide);
    // The preview's paint that comes as the window shows may come before the window is on the screen, where it draws
    // nothing, and the preview would show what lay under it: each time the window itself is drawn (once it is on
    // the screen, and wherever it is uncovered), the preview is drawn too.
    OnPaint = [this](TObject*) { VAVodadViewer1->Invalidate(); };

    // The slot's table, in the order "set" has always taken the boxes.
    FMesh.Fields.Key(ComboBox1, ComboBox1, "slot");
    // Must follow cMeshBoxes' order, which is the order "set" checks and writes them.
    for (const TMeshBox& b : cMeshBoxes) FMesh.Fields.Number(this->*b.Box, b.Field, b.Name, b.Range);
    FMesh.Fields.Real(Edit24, &freemesh::spd, "speed", cSpeed)
        .Index(ComboBox2, &freemesh::bhv, "Behaviour")
        .Check(CheckBox3, &freemesh::loop, "loop")
        .Check(CheckBox5, &freemesh::shcast, "sh caster")
        .Check(CheckBox2, &freemesh::fire, "on fire")
        .Text(edit12, &freemesh::texture, "texture")
        .Setting(Edit13, "texture2")
        .Text(Edit7, &freemesh::name, "mesh")
        .Text(Edit26, &freemesh::trscript, "trajectory end script")
        .Check(CheckBox1, &freemesh::enabled, "enabled")
        .Setting(CheckBox4, "aa")
        .Setting(Edit8, "redirect")
        .Setting(Edit25, "clone")
        .Setting(Edit14, "attach light")
        // The mesh's file, the texture's and the script's are found by their names.
        .Rule([](const freemesh& m) {
            // The mesh's name is always checked; texture and script only when given.
            PlainNameOf(m.name, "mesh");
            if (!m.texture.empty()) PlainNameOf(m.texture, "texture");
            if (!m.trscript.empty()) PlainNameOf(m.trscript, "trajectory end script");
        })
        // A mesh that moves or turns at no speed never reaches its end.
        .Rule([this](const freemesh& m) {
            // Behaviour move or rotate with speed 0 is refused at the speed box.
            if (m.bhv != 0 && m.spd == 0)
                RefuseBox(*Edit24, "speed", "a number above 0 and up to 1000 for a mesh that moves or turns");
        });
    // The boxes show slot 0 until the window is shown.
    FMesh.Read(mapfreemeshes[FShownSlot]);
    // When FWork saves this part, it writes the slot shown.
    FWork.AddPart(FMesh, [this] { return WriteSlot(FShownSlot); });
    // Titles the unsaved work by the slot shown.
    FWork.Register(this, [this] { return "Free mesh " + IntToStr(FShownSlot); }, true);
}

void TForm16::FormShow(TObject* /*Sender*/)
{
    VAVodadViewer1->SetVisible(true);
    // Showing the viewer here makes the preview draw at once.
    VAVodadViewer1->Invalidate(); // the preview draws itself now, not only after "preview"
    Timer1->SetEnabled(true);
    TStrings* slots = ComboBox1->Items();
    slots->BeginUpdate();
    slots->Clear();
    // Items are the numbers 0..200 in order, so an item's index equals its slot.
    for (int32_t i = 0; i <= cLastSlot; ++i) slots->Add(IntToStr(i));
    slots->EndUpdate();
    formspritelist(*edit12);
    readmeshes(*Edit7->Items());
    // Each time the window shows, it starts from slot 0.
    ShowFM(0);
}

void TForm16::FormHide(TObject* /*Sender*/)
{
    Timer1->SetEnabled(false);
    VAVodadViewer1->SetVisible(false);
}

void TForm16::ShowFM(int32_t i)
{
    // Out-of-range slots, such as -1 when no item is chosen, leave the boxes as they are.
    if (i < mapfreemeshes.Low() || i > mapfreemeshes.High()) return;
    // Filling the rotation boxes moves their track bars but is no change of the user's for "aa".
    const bool wasShowing = std::exchange(FShowingSlot, true);
    ComboBox1->SetItemIndex(i);
    FShownSlot = i;
    FMesh.Read(mapfreemeshes[i]);
    // Slot Low() has no previous slot to attach to.
    Button7->SetEnabled(i > mapfreemeshes.Low());
    FShowingSlot = wasShowing;
}

void TForm16::ShowLevel()
{
    ShowFM(FShownSlot);
}

void TForm16::ComboBox1Change(TObject* /*Sender*/)
{
    // Choosing another slot while FWork won't drop its edits puts the list back on the slot shown.
    if (ComboBox1->ItemIndex() != FShownSlot && !FWork.MayDrop()) {
        ComboBox1->SetItemIndex(FShownSlot);
        return;
    }
    // Unchecks "aa", so turning rotations in the new slot doesn't write it.
    CheckBox4->SetChecked(false);
    ShowFM(ComboBox1->ItemIndex());
}

int32_t TForm16::Slot() const
{
    const int32_t slot = ComboBox1->ItemIndex();
    if (slot < mapfreemeshes.Low() || slot > mapfreemeshes.High())
        throw EEditorInput("slot: choose a slot from 0 to " + IntToStr(cLastSlot));
    return slot;
}

// -1 before the window exists.
int32_t SelectedFreeMesh() { return Form16 ? Form16->ComboBox1->ItemIndex() : -1; }

void TForm16::Button1Click(TObject* /*Sender*/)
{
    // Writes the chosen slot, which may differ from the one shown.
    EditorCommand([this] { WriteSlot(Slot()); });
}

bool TForm16::WriteSlot(int32_t slot)
{
    return EditorCommand([this, slot] {
        // Every box or none: a refused box ends the command with both copies as they were. Into the slot shown go
        // only the fields edited (the stored running position stays as the map file has it); another slot takes
        // the record shown whole.
        freemesh m = FMesh.Shown();
        if (slot == FShownSlot) {
            // For the slot shown, only fields changed since FMesh.Stored() are copied over the
            // map's record.
            m = mapfreemeshes[slot];
            FMesh.Fields.TakeChanged(m, FMesh.Stored());
        }
        // texture2 always comes from the hidden box, whichever slot is written.
        m.texture2 = Edit13->Text();
        mapfreemeshes[slot] = m;
        // The working copy starts over from its home.
        freemesh& running = freemeshes[slot];
        running = m;
        // The running position and angles restart from the stored placement.
        std::tie(running.rx, running.ry, running.rz) = std::tie(m.x, m.y, m.z);
        std::tie(running.rta, running.rra, running.rpa) = std::tie(m.ta, m.ra, m.pa);
        FShownSlot = slot;
        // After this, the boxes count as unchanged against m.
        FMesh.Saved(m);
        if (Form1) Form1->ModFreeMesh(slot, true);
    });
}

void TForm16::Button2Click(TObject* /*Sender*/)
{
    // The cursor cell times 20: cell (3, 5) gives x 60, y 100; z is set to 10.
    Edit1->SetText(IntToStr(20 * edcurx));
    Edit2->SetText(IntToStr(20 * edcury));
    Edit3->SetText("10");
}

void TForm16::Button3Click(TObject* /*Sender*/)
{
    EditorCommand([this] {
        const std::string mesh = PlainNameOf(Edit7->Text(), "mesh");
        TLineBuffer buffer;
        // The .red file holds one line, the redirect text, and replaces any earlier file.
        buffer.WriteTextLine(Edit8->Text());
        buffer.SaveToFile(MeshFile(mesh, ".red"));
        ConfirmSaved({MeshFile(mesh, ".red")});
    });
}

void TForm16::Button4Click(TObject* /*Sender*/)
{
    EditorCommand([this] {
        const std::string mesh = PlainNameOf(Edit7->Text(), "mesh");
        // Angles are checked before the mesh loads, so a bad box leaves the preview unchanged.
        std::array<int32_t, 3> angles{};
        for (std::size_t i = 0; i < angles.size(); ++i)
            angles[i] = BoxNumber(*(this->*cRotations[i].Box), cMeshBoxes[3 + i].Name, cAngle);
        TGLMaterialLibrary* library = Form1 ? Form1->matlib : nullptr;
        preview->SetMaterialLibrary(library);
        try {
            preview->LoadFromFile(MeshFile(mesh, ".obj"));
        } catch (const std::exception&) {
            // The second file's failure is the one reported; the material and angles then stay as they were.
            preview->LoadFromFile(MeshFile(mesh, ".3ds"));
        }
        // "0" means the mesh's own material: mesh "rock" uses "tex_fs_rock".
        const std::string material = edit12->Text() != "0" ? edit12->Text() : "tex_fs_" + mesh;
        if (Form1) Form1->preparemat(material);
        preview->Material()->SetMaterialLibrary(library);
        preview->Material()->SetLibMaterialName(material);
        for (std::size_t i = 0; i < angles.size(); ++i)
            cRotations[i].SetAngle(*preview, static_cast<float>(angles[i]));
    });
}

void TForm16::Button5Click(TObject* /*Sender*/)
{
    // The camera sits at x -30 looking along +x, so "-" moves it back by 5 and "+" moves it
    // closer.
    GLCamera1->Position()->SetX(GLCamera1->Position()->X() - 5);
}

void TForm16::Button6Click(TObject* /*Sender*/)
{
    GLCamera1->Position()->SetX(GLCamera1->Position()->X() + 5);
}

void TForm16::Button7Click(TObject* /*Sender*/)
{
    EditorCommand([this] {
        const int32_t slot = Slot();
        if (slot == mapfreemeshes.Low()) throw EEditorInput("attach to prev: slot 0 has no previous slot");
        // Copies the running copy of the previous slot, not its stored record, into the first nine
        // boxes.
        const freemesh& previous = freemeshes[slot - 1];
        for (std::size_t i = 0; i < cPlacementBoxes; ++i)
            (this->*cMeshBoxes[i].Box)->SetText(IntToStr(previous.*cMeshBoxes[i].Field));
    });
}

void TForm16::Button8Click(TObject* /*Sender*/)
{
    // Replaces the texture choices with uilist.txt's lines.
    EditorCommand([this] { LoadDataLines(*edit12->Items(), "\\textures\\uilist.txt", std::string()); });
}

void TForm16::Button9Click(TObject* /*Sender*/)
{
    // Replaces the texture choices with spritelist.txt's lines.
    EditorCommand([this] { LoadDataLines(*edit12->Items(), "\\textures\\spritelist.txt", std::string()); });
}

void TForm16::Button10Click(TObject* /*Sender*/)
{
    EditorCommand([this] {
        // The light number and the three position boxes are checked before Form17 is touched.
        const int32_t light = BoxNumber(*Edit14, "attach light", levellights.Low(), levellights.High());
        for (std::size_t i = 0; i < 3; ++i)
            BoxNumber(*(this->*cMeshBoxes[i].Box), cMeshBoxes[i].Name, cMeshBoxes[i].Range);
        if (!Form17) return;
        // Drives the light window in order: choose the light, fill its position, then press its
        // buttons.
        ShowEditorWindow(*Form17);
        Form17->Edit0->SetText(IntToStr(light));
        Form17->Button1Click(this);
        Form17->Edit13->SetText(Edit1->Text());
        Form17->Edit14->SetText(Edit2->Text());
        Form17->Edit15->SetText(Edit3->Text());
        Form17->Button2Click(this);
        Form17->Button3Click(this);
    });
}

void TForm16::Button11Click(TObject* /*Sender*/)
{
    // 100 percent on all three axes.
    for (TEdit* box : {Edit9, Edit10, Edit11}) box->SetText("100");
}

void TForm16::Button12Click(TObject* /*Sender*/)
{
    // Both ends of each axis become the position, so min equals max.
    Edit18->SetText(Edit1->Text());
    Edit19->SetText(Edit1->Text());
    Edit20->SetText(Edit2->Text());
    Edit21->SetText(Edit2->Text());
    Edit22->SetText(Edit3->Text());
    Edit23->SetText(Edit3->Text());
}

void TForm16::Button13Click(TObject* /*Sender*/)
{
    // Cloning replaces the slot's stored record, so unsaved edits must be droppable first.
    if (!FWork.MayDrop()) return;
    EditorCommand([this] {
        const int32_t source = BoxNumber(*Edit25, "clone", mapfreemeshes.Low(), mapfreemeshes.High());
        const int32_t slot = Slot();
        // Only the stored record is copied; ShowFM then shows it in the boxes.
        mapfreemeshes[slot] = mapfreemeshes[source];
        ShowFM(slot);
    });
}

void TForm16::SynchTBED(TObject* Sender)
{
    // Setting the other control's value fires SynchTBED again; FSyncing stops that from echoing
    // back.
    if (FSyncing) return;
    for (const TRotation& r : cRotations) {
        TEdit* box = this->*r.Box;
        TTrackBar* track = this->*r.Synced;
        if (Sender != box && Sender != track) continue;
        int32_t angle = 0;
        // Box text that isn't a number moves no bar and writes nothing.
        if (Sender == box && !TryStrToInt(box->Text(), angle)) return;
        FSyncing = true;
        if (Sender == track)
            box->SetText(IntToStr(track->Position()));
        else
            track->SetPosition(TrackPosition(angle));
        FSyncing = false;
        // With "aa" checked, a sync writes the slot, but not while ShowFM is filling the boxes.
        if (CheckBox4->Checked() && !FShowingSlot) Button1Click(Sender);
        return;
    }
}

void TForm16::TrackBar1Change(TObject* /*Sender*/)
{
    for (const TRotation& r : cRotations) {
        int32_t angle = 0;
        // The preview angle is the box plus its preview bar: 30 with 350 turns the preview by 380.
        if (TryStrToInt((this->*r.Box)->Text(), angle))
            r.SetAngle(*preview, static_cast<float>(angle + (this->*r.Preview)->Position()));
    }
}

void TForm16::Timer1Timer(TObject* /*Sender*/)
{
    // The boxes follow their slot of the level while they hold no changes (the map's changes dropped).
    if (FMesh.Outdated(mapfreemeshes[FShownSlot])) ShowFM(FShownSlot);
    // The label shows the preview's direction and up vectors each tick.
    const TGLCoordinates* direction = preview->Direction();
    const TGLCoordinates* up = preview->Up();
    Label1->SetCaption("dir x=" + SingleToStr(direction->X()) + "; y=" + SingleToStr(direction->Y()) +
                       "; z=" + SingleToStr(direction->Z()) + "; up x=" + SingleToStr(up->X()) +
                       "; y=" + SingleToStr(up->Y()) + "; z=" + SingleToStr(up->Z()));
}
