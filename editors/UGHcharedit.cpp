/*
 * Edits one monster's character record (or the player's), that monster's description text, and one
 * wanderer slot of the current level, each through a table of boxes. While the window is shown, a
 * 200 ms timer copies those boxes into the working records tempchar and tempwanderer. FCharacter,
 * FDescription and FWanderer keep each record as read and as shown. Saving writes the monster file
 * together with its name override, writes the description file alone, or sets the wanderer only in
 * the level's slot table. FCharacterWork and FWandererWork ask about unsaved changes before
 * another record replaces the shown one, and they save through the same methods the buttons use.
 * FShownMonster, FShownWanderer and FWandererMap remember what the boxes belong to, so a save
 * under another id or on another map is checked first.
 */
#include "UGHcharedit.h"

#include "UGHMonsterlist.h"
#include "UGH_catalogue.h"
#include "UGH_data.h"
#include "UGH_editboxes.h"
#include "UGH_editdata.h"
#include "UGH_editlists.h"
#include "UGH_main.h"
#include "UGHtextedit.h"

#include "GLMaterial.h"
#include "GLObjects.h"
#include "GLWin32Viewer.h"
#include "SysUtils.h"
#include "VAVodad.h"

#include <algorithm>
#include <array>
#include <climits>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

// The character the boxes edit, as the timer last copied it; when unsaved changes are dropped it
// goes back to the stored record.
character tempchar;
// The wanderer the wanderer boxes edit, kept in step by the timer in the same way as tempchar.
wanderer tempwanderer;
TForm4* Form4 = nullptr;

namespace {

// The attribute and skill boxes with the effective field each shows and the player's base value behind it; each
// caption is its effective field's name.
struct TAttributeBox {
    TLabeledEdit* TForm4::*Box;
    const char* Caption;
    int32_t character::*Effective;
    int32_t character::*Base;
};
// Each caption is also the member name that FileRange is asked for when the constructor builds the
// table, so a caption must match the character file's name for that field.
const std::array<TAttributeBox, 8> cAttributes{{
    {&TForm4::LabeledEdit2, "strength", &character::strength, &character::bstr},
    {&TForm4::LabeledEdit3, "intelligence", &character::intelligence, &character::bint},
    {&TForm4::LabeledEdit4, "speed", &character::speed, &character::bspd},
    {&TForm4::LabeledEdit5, "endurance", &character::endurance, &character::bend},
    {&TForm4::LabeledEdit6, "sword", &character::sword, &character::bsw},
    {&TForm4::LabeledEdit7, "bow", &character::bow, &character::bbw},
    {&TForm4::LabeledEdit8, "magic", &character::magic, &character::bmg},
    {&TForm4::LabeledEdit9, "armor", &character::armor, &character::bar},
}};

// A roaming monster's picture, in world units: up to five cells across and high; one of no width or height would
// fight unseen.
constexpr TBoxRange cWandererSize{1, 100};

// OverrideFile returns a path relative to the game folder: ShowCharacter wraps it in GamePath
// before reading, and SaveMonsterAs hands it to WriteOverride as it is.
std::string MonsterFile(int32_t id) { return GamePath("\\monsters\\" + IntToStr(id) + ".mon"); }

std::string OverrideFile(const std::string& locale, int32_t id)
{
    return "\\text\\" + locale + "\\overrides\\monsters\\" + IntToStr(id) + ".txt";
}

// The lines of the spellbook and the perk list.
std::string SpellLine(int32_t i) { return cards[i].name.empty() ? IntToStr(i) : cards[i].name; }
// A card without a name shows its index, so card 7 shows "7". A perk that is not enabled also
// shows its index, even when it has a name.
std::string PerkLine(int32_t i) { return perks[i].enabled ? perks[i].name : IntToStr(i); }

// The list's lines named anew where a name changed; the ticks stay.
template <class Flags> void RenameLines(TCheckListBox& list, const Flags& flags, std::string (*name)(int32_t))
{
    TStrings& lines = *list.Items();
    const int32_t last = std::min<int32_t>(flags.High(), flags.Low() + lines.Count() - 1);
    for (int32_t i = flags.Low(); i <= last; ++i)
        if (std::string line = name(i); lines.Get(i - flags.Low()) != line) lines.Put(i - flags.Low(), line);
}

} // namespace

// Builds every control in code, then the three field tables, the timer and the two work groups.
// The boxes are filled from tempchar and tempwanderer before anything is loaded.
TForm4::TForm4(TComponent* AOwner) : TForm(AOwner)
{
    SetCaption("Character Editor");
    SetClientWidth(930);
    SetClientHeight(640);

    // Turns a member method into an event callback bound to this form; button uses it for OnClick.
    const auto handler = [this](void (TForm4::*method)(TObject*)) {
        return [this, method](TObject* Sender) { (this->*method)(Sender); };
    };
    // These helpers place a control of fixed height at x, y with width w on parent. choices makes
    // a drop-down that only takes its items, one per line of items.
    const auto labeled = [this](TWinControl* parent, const char* caption, int32_t x, int32_t y, int32_t w) {
        auto* box = MakeControl<TLabeledEdit>(this, parent, x, y, w, 23);
        box->EditLabel()->SetCaption(caption);
        return box;
    };
    const auto label = [this](TWinControl* parent, const char* caption, int32_t x, int32_t y) {
        MakeControl<TLabel>(this, parent, x, y, 90, 17)->SetCaption(caption);
    };
    const auto edit = [this](TWinControl* parent, int32_t x, int32_t y, int32_t w) {
        return MakeControl<TEdit>(this, parent, x, y, w, 23);
    };
    const auto button = [this, &handler](TWinControl* parent, const char* caption, int32_t x, int32_t y, int32_t w,
                                         void (TForm4::*method)(TObject*)) {
        auto* b = MakeControl<TButton>(this, parent, x, y, w, 25);
        b->SetCaption(caption);
        b->OnClick = handler(method);
        return b;
    };
    const auto choices = [this](TWinControl* parent, const char* items, int32_t x, int32_t y, int32_t w) {
        auto* box = MakeControl<TComboBox>(this, parent, x, y, w, 23);
        box->SetStyle(csDropDownList);
        box->Items()->SetText(items);
        return box;
    };

    // The monster list; FormShow fills it with one numbered line per monster.
    ListBox1 = MakeControl<TListBox>(this, this, 8, 8, 150, 624);
    ListBox1->OnClick = handler(&TForm4::ListBox1Click);

    // The record: id, name, attributes and skills, level, species and the rest.
    label(this, "id", 166, 8);
    Edit1 = edit(this, 166, 24, 60);
    Edit1->SetText("0");
    Button1 = button(this, "load", 232, 23, 50, &TForm4::Button1Click);
    Button2 = button(this, "save", 286, 23, 50, &TForm4::Button2Click);
    Button3 = button(this, "fight", 340, 23, 50, &TForm4::Button3Click);
    LabeledEdit1 = labeled(this, "name", 166, 72, 224);
    // The boxes form two columns 116 pixels apart and rows 40 apart: box 5 ("bow") sits at x 282,
    // y 192.
    for (std::size_t i = 0; i < cAttributes.size(); ++i)
        this->*cAttributes[i].Box = labeled(this, cAttributes[i].Caption, 166 + 116 * static_cast<int32_t>(i % 2),
                                            112 + 40 * static_cast<int32_t>(i / 2), 108);
    LabeledEdit10 = labeled(this, "level", 166, 272, 108);
    LabeledEdit11 = labeled(this, "species (living/angel/demon/undead)", 166, 312, 224);
    CheckBox1 = MakeControl<TCheckBox>(this, this, 282, 274, 108, 19);
    CheckBox1->SetCaption("boss");
    label(this, "sex", 166, 340);
    ComboBox1 = choices(this, "male\nfemale", 166, 356, 108);
    label(this, "element", 282, 340);
    ComboBox5 = choices(this, "Neutral\nEarth\nAir\nWater\nFire", 282, 356, 108);
    label(this, "loot", 166, 384);
    Edit4 = edit(this, 166, 400, 70);
    label(this, "chance", 242, 384);
    Edit5 = edit(this, 242, 400, 70);
    label(this, "journal", 166, 428);
    Edit6 = edit(this, 166, 444, 70);
    Button7 = button(this, "...", 242, 443, 30, &TForm4::Button7Click);
    GroupBox1 = MakeControl<TGroupBox>(this, this, 166, 474, 224, 64);
    GroupBox1->SetCaption("wanderer attributes");
    label(GroupBox1, "w", 8, 18);
    Edit10 = edit(GroupBox1, 8, 34, 64);
    label(GroupBox1, "h", 78, 18);
    Edit11 = edit(GroupBox1, 78, 34, 64);
    label(GroupBox1, "z shift", 148, 18);
    Edit12 = edit(GroupBox1, 148, 34, 64);
    label(this, "override", 166, 546);
    Edit2 = edit(this, 166, 562, 40);
    // The override locale starts as the game's language lng.
    Edit2->SetText(lng);
    Edit3 = edit(this, 212, 562, 178);

    // The player's test commands.
    Button4 = button(this, "read player", 166, 600, 80, &TForm4::Button4Click);
    Button5 = button(this, "apply to player", 250, 600, 100, &TForm4::Button5Click);
    Button6 = button(this, "add perk pnt", 354, 600, 90, &TForm4::Button6Click);
    Button14 = button(this, "^", 448, 600, 25, &TForm4::Button14Click);

    label(this, "spellbook", 398, 8);
    CheckListBox1 = MakeControl<TCheckListBox>(this, this, 398, 24, 170, 300);
    // A tick goes into the working record at once, without waiting for the timer.
    CheckListBox1->OnClickCheck = [this](TObject*) { CopyTicks(*CheckListBox1, tempchar.spellbook); };
    label(this, "perks", 398, 330);
    CheckListBox2 = MakeControl<TCheckListBox>(this, this, 398, 346, 170, 246);
    CheckListBox2->OnClickCheck = [this](TObject*) { CopyTicks(*CheckListBox2, tempchar.perks); };

    GroupBox2 = MakeControl<TGroupBox>(this, this, 576, 8, 346, 136);
    GroupBox2->SetCaption("wanderer entity editing");
    ComboBox2 = MakeControl<TComboBox>(this, GroupBox2, 8, 20, 60, 23);
    ComboBox2->SetStyle(csDropDownList);
    // A slot chosen is loaded at once, silently: a list without a choice loads nothing.
    ComboBox2->OnChange = [this](TObject*) {
        const int32_t slot = ComboBox2->ItemIndex();
        // The check against FShownWanderer keeps a re-selection of the shown slot from reading it
        // again over the edits.
        if (slot >= wanderers.Low() && slot <= wanderers.High() && slot != FShownWanderer) Button8Click(nullptr);
    };
    Button8 = button(GroupBox2, "load", 74, 19, 50, &TForm4::Button8Click);
    Button9 = button(GroupBox2, "save", 128, 19, 50, &TForm4::Button9Click);
    CheckBox2 = MakeControl<TCheckBox>(this, GroupBox2, 186, 22, 80, 19);
    CheckBox2->SetCaption("enabled");
    label(GroupBox2, "monster", 8, 48);
    Edit7 = edit(GroupBox2, 8, 64, 60);
    Button11 = button(GroupBox2, ">>>", 74, 63, 40, &TForm4::Button11Click);
    label(GroupBox2, "behaviour", 120, 48);
    ComboBox3 = choices(GroupBox2, "stands\nwanders", 120, 64, 90);
    label(GroupBox2, "position", 216, 48);
    Edit8 = edit(GroupBox2, 216, 64, 40);
    Edit9 = edit(GroupBox2, 260, 64, 40);
    Button10 = button(GroupBox2, "acc", 304, 63, 36, &TForm4::Button10Click);
    label(GroupBox2, "script name", 8, 92);
    Edit13 = edit(GroupBox2, 8, 108, 330);

    GroupBox3 = MakeControl<TGroupBox>(this, this, 576, 150, 346, 160);
    GroupBox3->SetCaption("description");
    ComboBox4 = choices(GroupBox3, "en\nru", 8, 20, 60);
    // IndexOf gives -1 for a language not in the list, so the choice falls back to the first
    // entry, "en".
    ComboBox4->SetItemIndex(std::max(0, ComboBox4->Items()->IndexOf(lng)));
    Button12 = button(GroupBox3, "load", 74, 19, 50, &TForm4::Button12Click);
    Button13 = button(GroupBox3, "save", 128, 19, 50, &TForm4::Button13Click);
    Label17 = MakeControl<TLabel>(this, GroupBox3, 186, 23, 60, 17);
    Label17->SetCaption("0/35");
    Memo2 = MakeControl<TMemo>(this, GroupBox3, 8, 50, 330, 102);
    Memo2->OnChange = handler(&TForm4::Memo2Change);

    // The preview: its own scene, the monster's picture on a 20 x 20 plane seen from 26 units above; the viewer's
    // 279 pixels make a focal length of 50 a field of view of 140.56 degrees.
    GroupBox4 = MakeControl<TGroupBox>(this, this, 576, 316, 346, 316);
    GroupBox4->SetCaption("preview");
    VAVodad1 = new TVAVodad(this);
    GLCamera1 = TGLBaseSceneObject::CreateAsChild<TGLCamera>(VAVodad1->Objects());
    GLCamera1->Position()->SetPoint(0, 0, 26);
    GLCamera1->SetDepthOfView(100);
    GLCamera1->SetFocalLength(50);
    GLPlane1 = TGLBaseSceneObject::CreateAsChild<TGLPlane>(VAVodad1->Objects());
    GLPlane1->SetWidth(20);
    GLPlane1->SetHeight(20);
    GLLightSource1 = TGLBaseSceneObject::CreateAsChild<TGLLightSource>(VAVodad1->Objects());
    GLLightSource1->SetLightStyle(lsOmni);
    GLLightSource1->Position()->SetPoint(0, 0, 20);
    GLLightSource1->SetConstAttenuation(1);
    VAVodadViewer1 = new TVAVodadViewer(this);
    VAVodadViewer1->SetParent(GroupBox4);
    VAVodadViewer1->SetBounds(33, 24, 279, 279);
    VAVodadViewer1->SetCamera(GLCamera1);
    VAVodadViewer1->SetEnabled(false); // no mouse input
    VAVodadViewer1->SetVisible(false); // until the window shows

    // The character's table in the timer's order. The numbers take the ranges the game reads in character files.
    const auto range = [](std::string_view member) { return FileRange(TNumberFile::Character, member); };
    // The id box is the key, limited to the monsters table's bounds. An existing monster file is
    // named by its id and its table name cut to 40 characters.
    FCharacter.Fields
        .Key(Edit1, Button1, "id", TBoxRange{monsters.Low(), monsters.High()},
             TKeyRecords<int32_t>{RecordFileExists(cMonsterKind.File), [](const int32_t& id) {
                                      return "Monster " + IntToStr(id) + " \"" + CutText(monsters[id].name, 40) + "\"";
                                  }})
        .Key(ListBox1, ListBox1)
        .Name(LabeledEdit1, &character::name, "name");
    // Each attribute box edits the effective field, and its caption picks its range from the
    // character file's ranges.
    for (const TAttributeBox& a : cAttributes)
        FCharacter.Fields.Number(this->*a.Box, a.Effective, a.Caption, range(a.Caption));
    FCharacter.Fields.Number(LabeledEdit10, &character::lvl, "level", range("lvl"))
        .Check(CheckBox1, &character::boss, "boss")
        .Index(ComboBox1, &character::sex, "sex")
        .Index(ComboBox5, &character::element, "element")
        .Id(Edit4, &character::loot, "loot", cItemKind, range("loot"))
        .Number(Edit5, &character::lootchance, "chance", range("lootchance"))
        .Number(Edit6, &character::jrn, "journal", range("jrn"))
        .Number(Edit10, &character::w_wd, "wanderer w", cWandererSize)
        .Number(Edit11, &character::w_ht, "wanderer h", cWandererSize)
        .Number(Edit12, &character::w_zs, "wanderer z shift", range("w_zs"))
        .Ticks(CheckListBox1, &character::spellbook, SpellLine, "spellbook")
        .Ticks(CheckListBox2, &character::perks, PerkLine, "perks")
        .Number(LabeledEdit11, &character::spec, "species", range("spec"))
        .Setting(Edit2, "override locale")
        .Text(Edit3, &TCharacter::Override, "override")
        .Rule([this](const TCharacter& c) {
            // An empty override is none: the save removes its file, and the monster shows its own name.
            if (!c.Override.empty()) BoxShownName(*Edit3, "override");
        });
    // The description shares the id box with the character but loads through Button12. Whether a
    // file exists is checked with the locale chosen in ComboBox4 at that moment.
    FDescription.Fields
        .Key(Edit1, Button12, "id", TBoxRange{monsters.Low(), monsters.High()},
             TKeyRecords<int32_t>{RecordFileExists([this](int32_t id) { return DescriptionFile(id); }),
                                  [](const int32_t& id) { return "The description of monster " + IntToStr(id); }})
        .Setting(ComboBox4, "description locale")
        .Lines(Memo2, &TDescription::Lines, "description");
    // The wanderer table is keyed by the slot list; a position must be within 0..100 on each axis.
    FWanderer.Fields.Key(ComboBox2, Button8, "wanderer slot")
        .Check(CheckBox2, &wanderer::enabled, "enabled")
        .Number(Edit8, &wanderer::x, "position x", {0, 100})
        .Number(Edit9, &wanderer::y, "position y", {0, 100})
        .Index(ComboBox3, &wanderer::behav, "behaviour")
        .Id(Edit7, &wanderer::mtype, "monster", cMonsterKind, {monsters.Low(), monsters.High()})
        .Text(Edit13, &wanderer::script, "script name");

    // Ticks every 200 ms, but only between FormShow and FormHide, which switch it on and off.
    Timer1 = new TTimer(this);
    Timer1->SetEnabled(false);
    Timer1->SetInterval(200);
    Timer1->SetOnTimer(handler(&TForm4::Timer1Timer));
    OnShow = handler(&TForm4::FormShow);
    OnHide = handler(&TForm4::FormHide);
    // The boxes hold the working records from the start, so the timer's copy has numbers to take.
    ShowCharacter(tempchar);
    FWanderer.Read(tempwanderer);
    // When unsaved changes are dropped, the working records go back to the record as stored.
    FCharacter.OnDrop = [](const TCharacter& stored) { tempchar = stored; };
    FWanderer.OnDrop = [](const wanderer& stored) { tempwanderer = stored; };

    // Before a monster was loaded the id box names the monster the work goes to.
    const auto savedTo = [this](bool (TForm4::*save)(int32_t)) {
        int32_t id = FShownMonster;
        // EditorCommand returns false when MonsterId raises, and && then skips the save: with no
        // monster loaded and "abc" in the id box, nothing is saved.
        return (id >= 0 || EditorCommand([this, &id] { id = MonsterId(); })) && (this->*save)(id);
    };
    // While the player is shown, the character part's save applies the boxes to the player;
    // otherwise it saves to the monster's file.
    FCharacterWork.AddPart(FCharacter, [this, savedTo] {
        return FShownMonster == cShowsPlayer ? ApplyToPlayer() : savedTo(&TForm4::SaveMonsterAs);
    });
    FCharacterWork.AddPart(FDescription, [savedTo] { return savedTo(&TForm4::SaveDescriptionAs); });
    // This name heads the question about unsaved changes, e.g. "Monster 12" followed by the name
    // box in quotes, cut to 40 characters.
    FCharacterWork.Register(this, [this] {
        const std::string name =
            LabeledEdit1->Text().empty() ? std::string() : " \"" + CutText(LabeledEdit1->Text(), 40) + "\"";
        if (FShownMonster == cShowsPlayer) return "The player" + name;
        return FShownMonster < 0 ? "The character" + name : "Monster " + IntToStr(FShownMonster) + name;
    });
    // With no slot shown, the wanderer part's save fails rather than guessing a slot.
    FWandererWork.AddPart(FWanderer, [this] { return FShownWanderer >= 0 && SaveWandererAs(FShownWanderer); });
    FWandererWork.Register(this, [this] {
        return FShownWanderer < 0 ? std::string("The wanderer boxes") : "Wanderer slot " + IntToStr(FShownWanderer);
    }, true);
}

// The id box as a number within the monsters table's bounds; BoxNumber deals with a box that fails
// this.
int32_t TForm4::MonsterId() { return BoxNumber(*Edit1, "id", monsters.Low(), monsters.High()); }

int32_t TForm4::WandererSlot() const
{
    const int32_t slot = ComboBox2->ItemIndex();
    // A list with no choice, or an index outside the wanderer table's bounds, raises instead of
    // indexing the table.
    if (slot < wanderers.Low() || slot > wanderers.High())
        throw EEditorInput("wanderer slot: choose a slot from 0 to " + IntToStr(wanderers.High()));
    return slot;
}

std::string TForm4::DescriptionFile() { return DescriptionFile(MonsterId()); }

std::string TForm4::DescriptionFile(int32_t id)
{
    // The locale comes from ComboBox4 and must pass PlainNameOf before it becomes part of the path
    // "\text\<locale>\desc\monster_<id>.txt".
    return "\\text\\" + PlainNameOf(ComboBox4->Text(), "description locale") + "\\desc\\monster_" + IntToStr(id) +
           ".txt";
}

void TForm4::FormShow(TObject*)
{
    TStrings& lines = *ListBox1->Items();
    lines.BeginUpdate();
    lines.Clear();
    // The lists are rebuilt each time the window shows, so monster names changed elsewhere appear.
    for (int32_t i = monsters.Low(); i <= monsters.High(); ++i) lines.Add(NumberedLine(i, monsters[i].name));
    lines.EndUpdate();
    TStrings& slots = *ComboBox2->Items();
    slots.BeginUpdate();
    slots.Clear();
    for (int32_t i = wanderers.Low(); i <= wanderers.High(); ++i) slots.Add(IntToStr(i));
    slots.EndUpdate();
    // The preview and the timer run only while the window is shown.
    VAVodadViewer1->SetVisible(true);
    Timer1->SetEnabled(true);
}

void TForm4::FormHide(TObject*)
{
    Timer1->SetEnabled(false);
    VAVodadViewer1->SetVisible(false);
}

void TForm4::ListBox1Click(TObject* Sender)
{
    const int line = ListBox1->ItemIndex();
    if (line < 0) return;
    // The clicked line's number goes into the id box, and the load asks about unsaved changes
    // first.
    Edit1->SetText(IntToStr(line));
    Button1Click(Sender);
}

void TForm4::DisplayTempcharData()
{
    // Starts from the stored record, so the override stays as read while the character part is
    // replaced by tempchar.
    TCharacter shown = FCharacter.Stored();
    static_cast<character&>(shown) = tempchar;
    FCharacter.Fields.Show(shown);
    FWanderer.Fields.Show(tempwanderer);
}

void TForm4::ShowCharacter(const character& read)
{
    // The override of the monster the boxes name; a box left from the monster before must not be saved as this
    // one's override, so it empties when there is none.
    TCharacter record;
    static_cast<character&>(record) = read;
    int32_t id = 0;
    // An override is read only when the id box holds a monster id in range and the locale is a
    // plain name. A missing override file gives an empty override through value_or.
    if (TryStrToInt(Edit1->Text(), id) && id >= monsters.Low() && id <= monsters.High() && IsPlainName(Edit2->Text()))
        record.Override = OverrideName(GamePath(OverrideFile(Edit2->Text(), id))).value_or("");
    // tempchar is set before Read, so the timer's next copy starts from the record just read.
    tempchar = read;
    FCharacter.Read(std::move(record));
}

bool TForm4::MayReplaceCharacter()
{
    if (FCharacterWork.MayDrop()) return true;
    // On a refusal the id box and the list go back to the monster the boxes still show.
    if (FShownMonster >= 0) Edit1->SetText(IntToStr(FShownMonster));
    ListBox1->SetItemIndex(FShownMonster);
    return false;
}

void TForm4::Button1Click(TObject*)
{
    // The user is asked before anything is read. FShownMonster changes only after the read
    // succeeds, so a failed load keeps the old monster.
    if (!MayReplaceCharacter()) return;
    EditorCommand([this] {
        const int32_t id = MonsterId();
        ShowCharacter(LoadChar(MonsterFile(id)));
        FShownMonster = id;
        // For id 12 the material is "mon_12", prepared in the main form's library. Without the
        // main form, the plane gets no library.
        const std::string material = "mon_" + IntToStr(id);
        TGLMaterialLibrary* library = Form1 ? Form1->matlib : nullptr;
        if (Form1) Form1->preparemat(material);
        GLPlane1->Material()->SetMaterialLibrary(library);
        GLPlane1->Material()->SetLibMaterialName(material);
    });
}

void TForm4::Button2Click(TObject*)
{
    EditorCommand([this] { SaveMonsterAs(MonsterId()); });
}

bool TForm4::SaveMonsterAs(int32_t id)
{
    return EditorCommand([this, id] {
        // An empty locale writes no override; a non-empty one must be a plain name.
        const std::string locale = Edit2->Text().empty() ? std::string() : BoxPlainName(*Edit2, "override locale");
        // The boxes are taken before any check, so what is written is exactly what was checked.
        const TCharacter shown = FCharacter.Shown();
        CheckSavedId(cMonsterKind, id, *Edit1, "id");
        const std::string file = "\\monsters\\" + IntToStr(id) + ".mon";
        // Abort ends the command silently when the user will not replace another monster, and
        // nothing is written.
        if (!FCharacter.Fields.MaySaveUnder(id, FShownMonster)) Abort();
        TDataWrites writes;
        writes.Write(file, [&] { SaveChar(shown, GamePath(file)); });
        if (!locale.empty()) WriteOverride(writes, OverrideFile(locale, id), shown.Override);
        // The monster file and its override are written together or not at all.
        WriteAllOrNone(writes.Writes);
        tempchar = shown;
        // The game's table, this list and the monster-list editor's show the monster as the game reads it.
        monsters[id] = CatalogueMonster(id);
        // The list line is updated only if the list already has it; before the first show the list
        // is empty.
        if (id - monsters.Low() < ListBox1->Items()->Count())
            ListBox1->Items()->Put(id - monsters.Low(), NumberedLine(id, monsters[id].name));
        // The monster-list editor is refilled only when its list is already filled.
        if (Form13 && Form13->CheckListBox1->Items()->Count() > 0) Form13->FillList();
        FShownMonster = id;
        // The saved record becomes the stored one, so nothing counts as unsaved afterwards.
        FCharacter.Saved(shown);
        ConfirmSaved(writes.Saved, writes.Removed);
    });
}

void TForm4::Button3Click(TObject*)
{
    EditorCommand([this] {
        // The id is checked first, so a bad id is reported even without the main form.
        const int32_t id = MonsterId();
        if (!Form1) return;
        // Over the main menu's level or the character screen a battle would start without a game's player.
        if (!Form1->GameInPlay()) {
            EditorNote("No game is in play: no battle is started.");
            return;
        }
        Form1->AddToBL(id);
    });
}

void TForm4::Button4Click(TObject*)
{
    if (!MayReplaceCharacter()) return;
    character read = player;
    // The boxes show the player's base values in place of the effective ones: with bstr 10 and
    // strength 14, the strength box shows 10.
    for (const TAttributeBox& a : cAttributes) read.*a.Effective = player.*a.Base;
    ShowCharacter(read);
    // From here on, the character part's saves go to ApplyToPlayer.
    FShownMonster = cShowsPlayer;
}

void TForm4::Button5Click(TObject*) { ApplyToPlayer(); }

bool TForm4::ApplyToPlayer()
{
    return EditorCommand([this] {
        const TCharacter shown = FCharacter.Shown();
        tempchar = shown;
        player = shown;
        // Each base value is set from its box, so after applying, base and effective are equal.
        for (const TAttributeBox& a : cAttributes) player.*a.Base = shown.*a.Effective;
        FShownMonster = cShowsPlayer;
        FCharacter.Saved(shown);
    });
}

// Each click adds one perk point.
void TForm4::Button6Click(TObject*) { perkpoints += 1; }

void TForm4::Button7Click(TObject*)
{
    if (!Form8) return;
    EditorCommand([this] {
        // "-1" or "0" means the monster has no journal yet, so a free journal number from Form8
        // goes into the box before the journal opens.
        if (Edit6->Text() == "-1" || Edit6->Text() == "0") Edit6->SetText(IntToStr(Form8->getfreejrn()));
        Form8->OpenJournal(Edit6->Text());
    });
}

void TForm4::Button8Click(TObject*)
{
    if (!FWandererWork.MayDrop()) {
        // On a refusal the slot list goes back to the slot still shown.
        ComboBox2->SetItemIndex(FShownWanderer);
        return;
    }
    EditorCommand([this] { ShowWanderer(WandererSlot()); });
}

void TForm4::ShowWanderer(int32_t slot)
{
    tempwanderer = wanderers[slot];
    FWanderer.Read(tempwanderer);
    FShownWanderer = slot;
    // The map is remembered so that SaveWandererAs can refuse a save after play has moved on to
    // another map.
    FWandererMap = mapid;
}

void TForm4::ShowLevel()
{
    // Reads the shown slot again from the current level and ties it to the current map; it does
    // nothing when no slot is shown.
    if (FShownWanderer >= 0) ShowWanderer(FShownWanderer);
}

void TForm4::Button9Click(TObject*)
{
    EditorCommand([this] { SaveWandererAs(WandererSlot()); });
}

bool TForm4::SaveWandererAs(int32_t slot)
{
    return EditorCommand([this, slot] {
        wanderer shown = FWanderer.Shown();
        // The slot shown belongs to the level it was read from: play may have gone on to another since.
        if (FShownWanderer >= 0 && FWandererMap != mapid)
            throw EEditorInput("wanderer slot " + IntToStr(slot) + ": it was read from map " + FWandererMap +
                               "; the game now plays map " + mapid + ", whose slot it would replace. Read the slot "
                               "again (No drops the change)");
        // Into the slot shown go only the fields edited (a step the monster took in play stays).
        if (slot == FShownWanderer) {
            shown = wanderers[slot];
            FWanderer.Fields.TakeChanged(shown, FWanderer.Stored());
        }
        // Any slot other than the shown one gets every box's value.
        tempwanderer = shown;
        wanderers[slot] = tempwanderer;
        FWandererMap = mapid;
        FShownWanderer = slot;
        FWanderer.Saved(tempwanderer);
        // The slot is the level's: no file is written until the map is.
        EditorNote("Set wanderer slot " + IntToStr(slot) +
                   " in the level: the map editor's save writes it to the map file.");
    });
}

void TForm4::Button10Click(TObject*)
{
    // The position boxes take edcurx and edcury.
    Edit8->SetText(IntToStr(edcurx));
    Edit9->SetText(IntToStr(edcury));
}

// The monster id from the id box becomes the wanderer's monster.
void TForm4::Button11Click(TObject*) { Edit7->SetText(Edit1->Text()); }

void TForm4::Button12Click(TObject*)
{
    // The user is asked only when the description has unsaved edits. MayDrop covers the whole
    // character work, and a refusal keeps the memo unchanged.
    if (FDescription.Changed() && !FCharacterWork.MayDrop()) return;
    EditorCommand([this] { FDescription.Read({ReadDataLines(DescriptionFile(), ComboBox4->Text())}); });
}

void TForm4::Button13Click(TObject*)
{
    EditorCommand([this] { SaveDescriptionAs(MonsterId()); });
}

bool TForm4::SaveDescriptionAs(int32_t id)
{
    return EditorCommand([this, id] {
        // The file name is built first, so a bad locale or id raises before anything is written.
        const std::string file = DescriptionFile(id);
        const TDescription shown = FDescription.Shown();
        if (!FDescription.Fields.MaySaveUnder(id, FShownMonster)) Abort();
        // Memo2's lines are written directly, so the file holds what the memo shows.
        SaveDataLines(*Memo2->Lines(), file);
        FDescription.Saved(shown);
        ConfirmSaved({file});
    });
}

void TForm4::Button14Click(TObject*)
{
    // Held within Integer: a player file's extreme values must not wrap the amount around.
    const int64_t missing = static_cast<int64_t>(player.xpreq) - player.xp + 1;
    if (Form1)
        Form1->AddXP(0, static_cast<int32_t>(std::clamp<int64_t>(missing, INT32_MIN, INT32_MAX)), player);
}

// For a longest line of 42 characters the label shows "42/35"; nothing here limits the text.
void TForm4::Memo2Change(TObject*) { Label17->SetCaption(IntToStr(LongestLineLength(*Memo2->Lines())) + "/35"); }

void TForm4::Timer1Timer(TObject*)
{
    // The override comes from the stored record and the character part from tempchar. The boxes
    // are then copied over both, and the character part goes back into tempchar by slicing.
    TCharacter shown = FCharacter.Stored();
    static_cast<character&>(shown) = tempchar;
    FCharacter.Fields.Copy(shown);
    tempchar = shown;
    // The wanderer boxes are copied straight into tempwanderer.
    FWanderer.Fields.Copy(tempwanderer);
    // The spellbook and perk lines are renamed on every tick, so cards and perks renamed elsewhere
    // show their new names.
    RenameLines(*CheckListBox1, tempchar.spellbook, SpellLine);
    RenameLines(*CheckListBox2, tempchar.perks, PerkLine);
}
