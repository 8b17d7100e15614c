#include "UGHLSourc.h"

#include "UFreeMeshEd.h"
#include "UGH_editfields.h"
#include "UGH_main.h"
#include "UGH_tables.h"

#include "ExtCtrls.h"
#include "SysUtils.h"

#include <string>

TForm17* Form17 = nullptr;

namespace {

// What each box takes is what OpenGL and the level take: colours of 0..255 (x 255 of the slot's 0..1), no negative
// attenuation (x 10000), a place on the level, a cut-off of 0 to 90 or 180 (another leaves the light as it was) and
// an exponent up to 128.
constexpr TBoxRange cColour{0, 255}, cAttenuation{0, INT32_MAX}, cDirection{-1000, 1000}, cLightGroup{0, 1000},
                    cCutOffs{0, 180};
const TBoxChoice cCutOff{[](int32_t angle) { return (angle >= 0 && angle <= 90) || angle == 180; },
                         "a whole number from 0 to 90, or 180"};
constexpr TRealRange cExponent{0, 128};

std::string OneDecimal(double value)
{
    return FloatToStr(static_cast<double>(Round(value * 10)) / 10);
}

} // namespace

TForm17::TForm17(TComponent* AOwner) : TForm(AOwner)
{
    SetCaption("LightSource Editor");
    SetClientWidth(620);
    SetClientHeight(400);

    ListBox1 = MakeControl<TListBox>(this, this, 8, 8, 300, 384);
    ListBox1->OnClick = [this](TObject* Sender) { ListBox1Click(Sender); };

    const auto label = [this](int32_t x, int32_t y, const char* caption) {
        MakeControl<TLabel>(this, this, x, y, 150, 17)->SetCaption(caption);
    };
    const auto row = [this](int32_t y, TEdit* TForm17::*a, TEdit* TForm17::*b, TEdit* TForm17::*c) {
        int32_t x = 430;
        for (TEdit* TForm17::*box : {a, b, c}) {
            this->*box = MakeControl<TEdit>(this, this, x, y, 56, 23);
            x += 60;
        }
    };
    label(316, 12, "id");
    Edit0 = MakeControl<TEdit>(this, this, 430, 8, 56, 23);
    Edit0->SetText("0");
    label(316, 40, "rgb ambient");
    row(36, &TForm17::Edit1, &TForm17::Edit2, &TForm17::Edit3);
    label(316, 68, "rgb diffuse");
    row(64, &TForm17::Edit4, &TForm17::Edit5, &TForm17::Edit6);
    label(316, 96, "rgb specular");
    row(92, &TForm17::Edit7, &TForm17::Edit8, &TForm17::Edit9);
    label(316, 124, "con, lin, quad (x10000)");
    row(120, &TForm17::Edit10, &TForm17::Edit11, &TForm17::Edit12);

    GroupBox1 = MakeControl<TGroupBox>(this, this, 316, 148, 296, 84);
    GroupBox1->SetCaption("position");
    MakeControl<TLabel>(this, GroupBox1, 8, 24, 100, 17)->SetCaption("x,y,z");
    MakeControl<TLabel>(this, GroupBox1, 8, 52, 100, 17)->SetCaption("direct x,y,z");
    TEdit* TForm17::*const places[] = {&TForm17::Edit13, &TForm17::Edit14, &TForm17::Edit15};
    TEdit* TForm17::*const directions[] = {&TForm17::Edit16, &TForm17::Edit17, &TForm17::Edit18};
    for (int i = 0; i < 3; ++i) {
        this->*places[i] = MakeControl<TEdit>(this, GroupBox1, 114 + 60 * i, 20, 56, 23);
        this->*directions[i] = MakeControl<TEdit>(this, GroupBox1, 114 + 60 * i, 48, 56, 23);
    }

    label(316, 244, "type");
    ComboBox1 = MakeControl<TComboBox>(this, this, 430, 240, 116, 23);
    ComboBox1->SetStyle(csDropDownList);
    ComboBox1->Items()->SetText("Omni\nSpot");
    label(316, 272, "spot cutoff");
    Edit19 = MakeControl<TEdit>(this, this, 430, 268, 56, 23);
    label(316, 300, "spot exponent");
    Edit20 = MakeControl<TEdit>(this, this, 430, 296, 56, 23);
    label(316, 328, "lightgroup");
    Edit21 = MakeControl<TEdit>(this, this, 430, 324, 56, 23);

    CheckBox1 = MakeControl<TCheckBox>(this, this, 316, 352, 90, 19);
    CheckBox1->SetCaption("visible");
    CheckBox2 = MakeControl<TCheckBox>(this, this, 410, 352, 90, 19);
    CheckBox2->SetCaption("persists");
    CheckBox3 = MakeControl<TCheckBox>(this, this, 504, 352, 90, 19);
    CheckBox3->SetCaption("external");

    const auto button = [this](int32_t x, int32_t y, const char* caption, void (TForm17::*handler)(TObject*)) {
        auto* b = MakeControl<TButton>(this, this, x, y, 66, 25);
        b->SetCaption(caption);
        b->OnClick = [this, handler](TObject* Sender) { (this->*handler)(Sender); };
        return b;
    };
    Button1 = button(496, 6, "read", &TForm17::Button1Click);
    Button2 = button(316, 374, "write", &TForm17::Button2Click);
    Button3 = button(386, 374, "process", &TForm17::Button3Click);
    Button4 = button(456, 374, "act cell", &TForm17::Button4Click);
    Button5 = button(530, 374, "drop to fme", &TForm17::Button5Click);
    Button5->SetWidth(82);

    Timer1 = MakeShownTimer(*this, 500, [this](TObject*) { AnalyzeLights(); },
                            [this](TObject* Sender) { FormShow(Sender); });

    // The slot's table, in the order "write" has always taken the boxes: the type after the position.
    // Every slot of the level holds a light.
    FLight.Fields
        .Key(Edit0, Button1, "id", TBoxRange{levellights.Low(), levellights.High()},
             TKeyRecords<int32_t>{[](const int32_t&) { return true; },
                                  [](const int32_t& slot) { return "Light slot " + IntToStr(slot); }})
        .Key(ListBox1, ListBox1, "slot list")
        .Scaled(Edit1, &lightslot::ar, "ambient r", 255, cColour)
        .Scaled(Edit2, &lightslot::ag, "ambient g", 255, cColour)
        .Scaled(Edit3, &lightslot::ab, "ambient b", 255, cColour)
        .Scaled(Edit4, &lightslot::dr, "diffuse r", 255, cColour)
        .Scaled(Edit5, &lightslot::dg, "diffuse g", 255, cColour)
        .Scaled(Edit6, &lightslot::db, "diffuse b", 255, cColour)
        .Scaled(Edit7, &lightslot::sr, "specular r", 255, cColour)
        .Scaled(Edit8, &lightslot::sg, "specular g", 255, cColour)
        .Scaled(Edit9, &lightslot::sb, "specular b", 255, cColour)
        .Scaled(Edit10, &lightslot::ca, "con (x10000)", 10000, cAttenuation)
        .Scaled(Edit11, &lightslot::la, "lin (x10000)", 10000, cAttenuation)
        .Scaled(Edit12, &lightslot::qa, "quad (x10000)", 10000, cAttenuation)
        .Number(Edit13, &lightslot::x, "position x", cWorldX)
        .Number(Edit14, &lightslot::y, "position y", cWorldX)
        .Number(Edit15, &lightslot::z, "position z", cWorldZ)
        .Index(ComboBox1, &lightslot::style, "type")
        .Number(Edit16, &lightslot::sdx, "direct x", cDirection)
        .Number(Edit17, &lightslot::sdy, "direct y", cDirection)
        .Number(Edit18, &lightslot::sdz, "direct z", cDirection)
        .Number(Edit19, &lightslot::cutoff, "spot cutoff", cCutOffs, cCutOff)
        .Real(Edit20, &lightslot::exponent, "spot exponent", cExponent)
        .Number(Edit21, &lightslot::lgroup, "lightgroup", cLightGroup)
        .Check(CheckBox1, &lightslot::shining, "visible")
        .Check(CheckBox2, &lightslot::persists, "persists")
        .Check(CheckBox3, &lightslot::external, "external")
        .Rule([this](const lightslot& l) {
            // The light's strength is divided by con + lin x distance + quad x distance squared: all three 0
            // would light nothing, or everything at full strength, as the driver takes it.
            if (l.ca == 0 && l.la == 0 && l.qa == 0)
                RefuseBox(*Edit10, "con (x10000)", "con, lin and quad divide the light: not all three 0");
            // A spot shines along its direction: along none it lights nothing.
            if (l.style != 0 && l.cutoff != 180 && l.sdx == 0 && l.sdy == 0 && l.sdz == 0)
                RefuseBox(*Edit16, "direct x", "a spot light's direction: not 0, 0, 0");
        });
    // The boxes show slot 0, as "id" says, until another is read.
    ShowSlot(levellights.Low());
    FWork.AddPart(FLight, [this] { return WriteSlot(FShownSlot); });
    FWork.Register(this, [this] { return "Light slot " + IntToStr(FShownSlot); }, true);
}

void TForm17::FormShow(TObject* /*Sender*/) { AnalyzeLights(); }

void TForm17::AnalyzeLights()
{
    std::vector<std::string> lines;
    for (int32_t i = levellights.Low(); i <= levellights.High(); ++i) {
        const lightslot& l = levellights[i];
        lines.push_back(IntToStr(i) + ") r" + OneDecimal(l.dr) + " g" + OneDecimal(l.dg) + " b" + OneDecimal(l.db) +
                        " / x=" + IntToStr(l.x) + " y=" + IntToStr(l.y) + " z=" + IntToStr(l.z) +
                        " lg=" + IntToStr(l.lgroup) + " " + (l.shining ? "*" : ""));
    }
    // The boxes follow their slot too, while they hold no changes.
    if (FLight.Outdated(levellights[FShownSlot])) ShowSlot(FShownSlot);
    // Lines as they are keep the user's choice and scroll place.
    TStrings& items = *ListBox1->Items();
    bool same = items.Count() == static_cast<int>(lines.size());
    for (int i = 0; same && i < items.Count(); ++i) same = items.Get(i) == lines[static_cast<std::size_t>(i)];
    if (same) return;
    const int chosen = ListBox1->ItemIndex();
    ListBox1->Clear();
    for (const std::string& line : lines) items.Add(line);
    ListBox1->SetItemIndex(chosen);
}

void TForm17::ListBox1Click(TObject* Sender)
{
    if (ListBox1->ItemIndex() < 0) return;
    Edit0->SetText(IntToStr(ListBox1->ItemIndex()));
    Button1Click(Sender);
}

int32_t TForm17::SlotOfId() { return BoxNumber(*Edit0, "id", levellights.Low(), levellights.High()); }

void TForm17::Button1Click(TObject* /*Sender*/)
{
    // A slot that is none is refused before the question: the boxes stay as they are.
    int32_t slot = 0;
    if (!EditorCommand([this, &slot] { slot = SlotOfId(); })) return;
    if (!FWork.MayDrop()) {
        Edit0->SetText(IntToStr(FShownSlot));
        ListBox1->SetItemIndex(FShownSlot);
        return;
    }
    ShowSlot(slot);
}

void TForm17::ShowSlot(int32_t slot)
{
    FShownSlot = slot;
    FLight.Read(levellights[slot]);
}

void TForm17::ShowLevel()
{
    AnalyzeLights();
    ShowSlot(FShownSlot);
}

void TForm17::Button2Click(TObject* /*Sender*/)
{
    EditorCommand([this] { WriteSlot(SlotOfId()); });
}

bool TForm17::WriteSlot(int32_t slot)
{
    return EditorCommand([this, slot] {
        // Every box or none: a refused box ends the command with the slot as it was. Into the slot shown go only
        // the fields edited (what play changed of the others stays); another slot takes the record shown whole.
        lightslot written = FLight.Shown();
        if (!FLight.Fields.MaySaveUnder(slot, FShownSlot)) Abort();
        if (slot == FShownSlot) {
            written = levellights[slot];
            FLight.Fields.TakeChanged(written, FLight.Stored());
        }
        levellights[slot] = written;
        // The boxes now show the slot written.
        FShownSlot = slot;
        Edit0->SetText(IntToStr(slot));
        FLight.Saved(written);
        AnalyzeLights();
    });
}

void TForm17::Button3Click(TObject* /*Sender*/)
{
    if (Form1) EditorCommand([] { Form1->ProcessLights(); });
}

void TForm17::Button4Click(TObject* /*Sender*/)
{
    Edit13->SetText(IntToStr(20 * edcurx));
    Edit14->SetText(IntToStr(20 * edcury));
    Edit15->SetText("10");
}

int32_t SelectedLightSlot()
{
    int32_t slot = 0;
    if (!Form17 || !Form17->Visible() || !TryStrToInt(Form17->Edit0->Text(), slot)) return -1;
    return slot;
}

void TForm17::Button5Click(TObject* /*Sender*/)
{
    if (Form16) Form16->Edit14->SetText(Edit0->Text());
}
