/*
 * Edits one perk at a time by binding its members to the window's boxes through FPerk's field
 * table, and runs every button through EditorCommand. Loading goes from the file to editperk and
 * then to the boxes. Saving builds the perk from the boxes (ShownPerk), writes it into perks[id]
 * and the file, then reads the boxes back. The eight number boxes are shared by the bonus and
 * requirement members, and perkeditmode picks which. FSwitched holds the perk at the last mode
 * switch so the other mode's edits survive, and FWork asks before changes in either FPerk or
 * FSwitched are dropped.
 */
#include "UGHPerkEdit.h"

#include "UGH_catalogue.h"
#include "UGH_data.h"
#include "UGH_editboxes.h"
#include "UGH_editdata.h"

#include "SysUtils.h"

#include <array>
#include <initializer_list>
#include <utility>

perk editperk;
// Starts in bonuses mode; every test is "== 2" or "!= 2", so any value other than 2 acts as
// bonuses.
int32_t perkeditmode = 1;
TForm11* Form11 = nullptr;

namespace {

TLabeledEdit* MakeLabeled(TForm11* form, const char* caption, int32_t x, int32_t y, int32_t w)
{
    auto* box = MakeControl<TLabeledEdit>(form, form, x, y, w, 23);
    box->EditLabel()->SetCaption(caption);
    return box;
}

TButton* MakeButton(TForm11* form, const char* caption, int32_t x, int32_t y, int32_t w)
{
    auto* button = MakeControl<TButton>(form, form, x, y, w, 25);
    button->SetCaption(caption);
    return button;
}

// The eight boxes' labels with the bonus and the requirement each shows, and their members' names.
struct TPerkPair {
    const char* Caption;
    int32_t perk::*Bonus;
    const char* BonusMember;
    int32_t perk::*Requirement;
    const char* RequirementMember;
};
// The order must match the boxes Edit4..Edit11. Each caption also names its box in messages, and
// the member names look up the ranges the game reads.
const std::array<TPerkPair, 8> cPairs{{{"str", &perk::addst, "addst", &perk::recst, "recst"},
                                       {"agi", &perk::addagi, "addagi", &perk::recagi, "recagi"},
                                       {"int", &perk::addin, "addin", &perk::recin, "recin"},
                                       {"en", &perk::addend, "addend", &perk::recend, "recend"},
                                       {"sw", &perk::addsw, "addsw", &perk::recsw, "recsw"},
                                       {"bw", &perk::addbw, "addbw", &perk::recbw, "recbw"},
                                       {"mag", &perk::addmg, "addmg", &perk::recmg, "recmg"},
                                       {"arm", &perk::addar, "addar", &perk::recar, "recar"}}};

// For example, id 7 gives "\perks\p_7.prk".
std::string PerkFile(int32_t id) { return "\\perks\\p_" + IntToStr(id) + ".prk"; }

} // namespace

TForm11::TForm11(TComponent* AOwner) : TForm(AOwner)
{
    SetCaption("perk editor");
    SetClientWidth(520);
    SetClientHeight(400);

    ListBox1 = MakeControl<TListBox>(this, this, 8, 8, 160, 384);
    Edit1 = MakeLabeled(this, "id", 176, 24, 60);
    Edit1->SetText("0");
    Edit2 = MakeLabeled(this, "name", 244, 24, 160);
    Label1 = MakeControl<TLabel>(this, this, 176, 52, 228, 17);
    Label1->SetCaption("hardcoded effect");
    ComboBox1 = MakeControl<TComboBox>(this, this, 176, 68, 228, 23);
    ComboBox1->SetStyle(csDropDownList);
    Button2 = MakeButton(this, "load", 412, 22, 100);
    Button1 = MakeButton(this, "save", 412, 54, 100);
    Edit3 = MakeLabeled(this, "locale", 412, 104, 100);
    Button5 = MakeButton(this, "add override", 412, 132, 100);
    Button3 = MakeButton(this, "SET BONUSES", 176, 100, 96);
    Button4 = MakeButton(this, "SET REQUIREMENTS", 276, 100, 128);

    std::array<TLabeledEdit**, 8> boxes{&Edit4, &Edit5, &Edit6, &Edit7, &Edit8, &Edit9, &Edit10, &Edit11};
    // Four boxes per row; box 5 lands at x 176 + 58 = 234, y 152 + 44 = 196.
    for (std::size_t i = 0; i < boxes.size(); ++i)
        *boxes[i] = MakeLabeled(this, cPairs[i].Caption, 176 + 58 * static_cast<int32_t>(i % 4),
                                152 + 44 * static_cast<int32_t>(i / 4), 50);
    // Edit14 and Edit12 share one place; ShowMode makes only one of them visible.
    Edit14 = MakeLabeled(this, "card", 176, 256, 60);
    Edit12 = MakeLabeled(this, "perk", 176, 256, 60);
    Edit13 = MakeLabeled(this, "species", 244, 256, 60);
    Label2 = MakeControl<TLabel>(this, this, 176, 284, 336, 17);
    Label2->SetCaption("0 - living; 1 - angel; 2 - demon; 3 - undead");

    // The perk's table: the name and the coded effect, then the boxes in order. The numbers take the ranges the
    // game reads in perk files.
    const auto range = [](std::string_view member) { return FileRange(TNumberFile::Perk, member); };
    FPerk.Fields
        .Key(Edit1, Button2, "id", TBoxRange{0, 100},
             TKeyRecords<int32_t>{RecordFileExists(PerkFile), [](const int32_t& id) {
                                      // Describes an existing record by its id and its name cut to
                                      // 40 characters, as in Perk 3 "Fireborn".
                                      return "Perk " + IntToStr(id) + " \"" + CutText(perks[id].name, 40) + "\"";
                                  }})
        .Key(ListBox1, ListBox1)
        .Mode(Button3, "bonuses")
        .Mode(Button4, "requirements")
        .Setting(Edit3, "locale")
        .Name(Edit2, &perk::name, "name")
        .Index(ComboBox1, &perk::addcoded, "hardcoded effect");
    // The predicate is read each time it is used, so the boxes follow perkeditmode as it changes.
    const auto requirements = [] { return perkeditmode == 2; };
    // Each box is bound to both its bonus and its requirement member, each with its own file
    // range; the predicate picks which one the box shows.
    for (std::size_t i = 0; i < boxes.size(); ++i)
        FPerk.Fields.Number(*boxes[i], cPairs[i].Caption, requirements, cPairs[i].Bonus,
                            range(cPairs[i].BonusMember), cPairs[i].Requirement, range(cPairs[i].RequirementMember));
    const auto bonuses = [] { return perkeditmode != 2; };
    FPerk.Fields.Id(Edit14, &perk::addcard, "card", cCardKind, range("addcard"))
        .When(bonuses)
        .Id(Edit12, &perk::recperk, "perk", cPerkKind, range("recperk"))
        .When(requirements)
        .Number(Edit13, &perk::recrace, "species", range("recrace"))
        .When(requirements);
    // A default perk is stored before any load, so Stored() and ShownPerk have a base.
    FPerk.Read({});
    // Dropping changes puts the stored perk back into editperk and discards the other mode's held
    // edits as well.
    FPerk.OnDrop = [this](const perk& stored) {
        editperk = stored;
        FSwitched.reset();
    };

    ListBox1->OnClick = [this](TObject* Sender) { ListBox1Click(Sender); };
    Button1->OnClick = [this](TObject* Sender) { Button1Click(Sender); };
    Button2->OnClick = [this](TObject* Sender) { Button2Click(Sender); };
    Button3->OnClick = [this](TObject* Sender) { Button3Click(Sender); };
    Button4->OnClick = [this](TObject* Sender) { Button4Click(Sender); };
    Button5->OnClick = [this](TObject* Sender) { Button5Click(Sender); };
    Timer1 = MakeShownTimer(*this, 1000, [this](TObject* Sender) { Timer1Timer(Sender); },
                            [this](TObject* Sender) { FormShow(Sender); });

    const auto save = [this] {
        // Before a perk was loaded the id box names the perk the work goes to.
        int32_t id = FShownId;
        // FShownId is -1 before any load, so the id comes from the box. A refused box makes
        // EditorCommand false, and the short circuit then saves nothing.
        return (id >= 0 || EditorCommand([this, &id] { id = PerkId(); })) && SavePerkAs(id);
    };
    FWork.AddPart(FPerk, save);
    // The other mode's changes, held since the switch.
    FWork.AddPart([this] { return FSwitched && !(*FSwitched == FPerk.Stored()); }, save,
                  [this] { FSwitched.reset(); });
    FWork.Register(this, [this] {
        const std::string name = Edit2->Text().empty() ? std::string() : " \"" + CutText(Edit2->Text(), 40) + "\"";
        // Before a load this reads "The perk", with the name when one is typed; afterwards, for
        // example, Perk 5 "Name".
        return FShownId < 0 ? "The perk" + name : "Perk " + IntToStr(FShownId) + name;
    });
}

int32_t TForm11::PerkId() { return BoxNumber(*Edit1, "id", 0, 100); }

perk TForm11::ShownPerk() const
{
    // Starts from the held perk when a mode switch happened, else from the stored one; Take then
    // lays the current mode's boxes over it.
    perk shown = FSwitched.value_or(FPerk.Stored());
    FPerk.Fields.Take(shown);
    return shown;
}

void TForm11::FormShow(TObject*)
{
    // The window is made before the game reads its language.
    if (Edit3->Text().empty()) Edit3->SetText(lng);
    // Each showing starts in bonuses mode.
    perkeditmode = 1;
    ShowMode();
    TStrings& effects = *ComboBox1->Items();
    effects.BeginUpdate();
    effects.Clear();
    // Fills 101 effects for ids 0..100, so item index equals effect id.
    for (int32_t i = 0; i <= 100; ++i) effects.Add(IntToStr(i) + ") " + cpenames[i]);
    effects.EndUpdate();
    ComboBox1->SetItemIndex(0);
    FillList();
    // The boxes show anew what was stored; closing asked about their changes.
    FSwitched.reset();
    // Rereading the stored perk discards what the boxes held when the window was last closed.
    FPerk.Read(FPerk.Stored());
}

void TForm11::FillList()
{
    TStrings& lines = *ListBox1->Items();
    lines.BeginUpdate();
    lines.Clear();
    // One line per id 0..100, so a line's index is its perk id; ListBox1Click relies on this.
    for (int32_t i = 0; i <= 100; ++i) lines.Add(perks[i].enabled ? perks[i].name : "--none--");
    lines.EndUpdate();
}

void TForm11::ShowPerkData() { FPerk.Fields.Show(editperk); }

void TForm11::Button1Click(TObject*)
{
    EditorCommand([this] { SavePerkAs(PerkId()); });
}

bool TForm11::SavePerkAs(int32_t id)
{
    return EditorCommand([this, id] {
        perk saved = ShownPerk();
        const std::string file = PerkFile(id);
        // Abort ends the command before anything changes when the id is refused.
        if (!FPerk.Fields.MaySaveUnder(id, FShownId)) Abort();
        saved.enabled = true;
        saved.id = id;
        editperk = saved;
        // The swap leaves the previous entry in saved, so a failed write can put it back.
        std::swap(perks[id], saved);
        try {
            SavePerk(id, GamePath(file));
        } catch (...) {
            // The table entry returns to what it was before the error goes on to the caller.
            std::swap(perks[id], saved);
            throw;
        }
        // The game's table shows the perk as the game reads it: in its language's name.
        perks[id] = CataloguePerk(id);
        // The saved perk becomes the stored one, and no mode edits are held any longer.
        FSwitched.reset();
        FPerk.Read(editperk);
        FillList();
        FShownId = id;
        ConfirmSaved({file});
    });
}

void TForm11::Button2Click(TObject*)
{
    if (!FWork.MayDrop()) {
        // Cancelling puts the id box and list selection back on the shown perk; with FShownId -1
        // the selection is cleared and the box kept.
        if (FShownId >= 0) Edit1->SetText(IntToStr(FShownId));
        ListBox1->SetItemIndex(FShownId);
        return;
    }
    EditorCommand([this] {
        const int32_t id = PerkId();
        // editperk is assigned only when LoadPerk returns, so a failed read leaves it unchanged.
        editperk = LoadPerk(id, GamePath(PerkFile(id)));
        FSwitched.reset();
        FPerk.Read(editperk);
        FShownId = id;
    });
}

void TForm11::Button3Click(TObject*) { SwitchMode(1); }

void TForm11::Button4Click(TObject*) { SwitchMode(2); }

void TForm11::SwitchMode(int32_t mode)
{
    EditorCommand([this, mode] {
        // The boxes are shared: what they hold goes into the perk before the other mode's fields replace it, and
        // their changes with it.
        FSwitched = ShownPerk();
        editperk = *FSwitched;
        perkeditmode = mode;
        ShowMode();
        ShowPerkData();
    });
}

void TForm11::Button5Click(TObject*)
{
    EditorCommand([this] {
        // For example, locale "en" and id 12 give "\text\en\overrides\perks\12.txt".
        const std::string file =
            "\\text\\" + BoxPlainName(*Edit3, "locale") + "\\overrides\\perks\\" + IntToStr(PerkId()) + ".txt";
        SaveDataLine(BoxShownName(*Edit2, "name"), file);
        ConfirmSaved({file});
    });
}

void TForm11::ListBox1Click(TObject* Sender)
{
    const int line = ListBox1->ItemIndex();
    // ItemIndex is -1 when no line is chosen.
    if (line < 0) return;
    Edit1->SetText(IntToStr(line));
    // Load still asks about unsaved changes first.
    Button2Click(Sender);
}

void TForm11::ShowMode()
{
    // Any mode but 2 shows the bonuses.
    const bool bonuses = perkeditmode != 2;
    Button3->Font()->SetStyle(bonuses ? fsBold : fsItalic);
    Button4->Font()->SetStyle(bonuses ? fsItalic : fsBold);
    Edit14->SetVisible(bonuses);
    for (TWinControl* requirement : std::initializer_list<TWinControl*>{Edit12, Edit13, Label2})
        requirement->SetVisible(!bonuses);
}

void TForm11::Timer1Timer(TObject*)
{
    ShowMode();
    // Runs every second with the mode reapplied first, so the boxes and editperk are matched under
    // the current mode.
    FPerk.Fields.Copy(editperk);
}
