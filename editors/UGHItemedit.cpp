/*
 * The item editor window: it loads an item's .lot file, with the item's override name for a
 * locale, into boxes and saves both back, and it also edits the item's description and the loot
 * list. The constructor builds the controls and then binds each box to a field of FItem,
 * FDescription or FLootList, taking each number's range from the game's item-file reader. FWork
 * holds the item and its description, which share the Id box as their key, and FLootListWork holds
 * the loot list; each registers the save that runs for its part. The global temploot mirrors the
 * shown item: it is set on load, save and drop, and a 100 ms timer running while the window is
 * shown passes it through the boxes.
 */
#include "UGHItemedit.h"

#include "UGH_data.h"
#include "UGH_editboxes.h"
#include "UGH_editdata.h"
#include "UGH_editlists.h"

#include "SysUtils.h"
#include "ZODLog.h"

#include <array>
#include <utility>
#include <vector>

// The item as the editor last handled it; ListBox1Click sets its id, and Button1Click, SaveItemAs,
// FItem.OnDrop and Timer1Timer replace it whole.
loot temploot;
TForm7* Form7 = nullptr;

namespace {

// Edit boxes are 23 pixels high, labels 17 and buttons 25, so the fixed coordinates in the
// constructor line up.
TLabeledEdit* MakeLabeled(TForm7* form, TWinControl* parent, const char* caption, int32_t x, int32_t y, int32_t w)
{
    auto* box = MakeControl<TLabeledEdit>(form, parent, x, y, w, 23);
    box->EditLabel()->SetCaption(caption);
    return box;
}

TLabel* MakeLabel(TForm7* form, TWinControl* parent, const char* caption, int32_t x, int32_t y, int32_t w)
{
    auto* label = MakeControl<TLabel>(form, parent, x, y, w, 17);
    label->SetCaption(caption);
    return label;
}

TButton* MakeButton(TForm7* form, TWinControl* parent, const char* caption, int32_t x, int32_t y, int32_t w)
{
    auto* button = MakeControl<TButton>(form, parent, x, y, w, 25);
    button->SetCaption(caption);
    return button;
}

// The bonuses and the requirements, each a column of boxes 40 pixels apart, with their captions, their fields'
// names and the names a refusal gives them (the requirements' one-letter captions repeat).
struct TItemField {
    const char* Caption;
    // The loot field the box edits. LinkKind compares it to choose how the box is bound.
    int32_t loot::*Field;
    // The field's name in item files, passed to FileRange to get the number's range.
    const char* Member;
    // The name a refusal message gives the box; it is kept apart from the caption because the
    // one-letter captions repeat.
    const char* Name;
};
// Entry k is bound to LabeledEdit(5+k) in the constructor, so this order and the order of
// bonusBoxes must match.
const std::array<TItemField, 9> cBonuses{{{"Strength", &loot::lb_str, "lb_str", "Strength"},
                                          {"Intelligence", &loot::lb_int, "lb_int", "Intelligence"},
                                          {"Speed", &loot::lb_spd, "lb_spd", "Speed"},
                                          {"Endurance", &loot::lb_end, "lb_end", "Endurance"},
                                          {"Sword", &loot::lb_sw, "lb_sw", "Sword"},
                                          {"Magic", &loot::lb_mg, "lb_mg", "Magic"},
                                          {"Bow", &loot::lb_bw, "lb_bw", "Bow"},
                                          {"Armor", &loot::lb_ar, "lb_ar", "Armor"},
                                          {"Card", &loot::lb_crd, "lb_crd", "Card"}}};
// The bonus and the requirements that name another record, with its kind.
const TRecordKind* LinkKind(int32_t loot::*field)
{
    // Returns a kind only for the card bonus and the item and perk requirements, which are bound
    // with Id so that their number is checked as a record of that kind. Every other field gets
    // nullptr and is bound as a plain Number.
    if (field == &loot::lb_crd) return &cCardKind;
    if (field == &loot::rq_item) return &cItemKind;
    if (field == &loot::rq_perk) return &cPerkKind;
    return nullptr;
}
// The first eight entries go in a four-by-two grid of narrow boxes; the last three take full-width
// rows. Entry k is bound to LabeledEdit(14+k).
const std::array<TItemField, 11> cRequirements{{{"s", &loot::rq_str, "rq_str", "requirement s (strength)"},
                                                {"i", &loot::rq_int, "rq_int", "requirement i (intelligence)"},
                                                {"s", &loot::rq_spd, "rq_spd", "requirement s (speed)"},
                                                {"e", &loot::rq_end, "rq_end", "requirement e (endurance)"},
                                                {"s", &loot::rq_sw, "rq_sw", "requirement s (sword)"},
                                                {"m", &loot::rq_mg, "rq_mg", "requirement m (magic)"},
                                                {"b", &loot::rq_bw, "rq_bw", "requirement b (bow)"},
                                                {"a", &loot::rq_ar, "rq_ar", "requirement a (armor)"},
                                                {"has item", &loot::rq_item, "rq_item", "has item"},
                                                {"has perk", &loot::rq_perk, "rq_perk", "has perk"},
                                                {"has race", &loot::rq_spec, "rq_spec", "has race"}}};

// Both load and save pass lng with this path, so the list read is the one for the current
// language.
const char* const cLootList = "\\items\\lootlist.txt";

} // namespace

TForm7::TForm7(TComponent* AOwner) : TForm(AOwner)
{
    SetCaption("Item editor");
    SetClientWidth(760);
    SetClientHeight(560);

    ListBox1 = MakeControl<TListBox>(this, this, 8, 8, 160, 544);

    // The item's name, id, override and type.
    LabeledEdit1 = MakeLabeled(this, this, "Name", 176, 24, 150);
    LabeledEdit4 = MakeLabeled(this, this, "Id", 176, 64, 70);
    // The Id box starts at "0", so Load, Save and Give Player have an id before one is chosen.
    LabeledEdit4->SetText("0");
    LabeledEdit2 = MakeLabeled(this, this, "Locale", 256, 64, 70);
    LabeledEdit2->SetText(lng);
    LabeledEdit3 = MakeLabeled(this, this, "Override Name", 176, 104, 150);
    Label1 = MakeLabel(this, this, "Type", 176, 128, 150);
    ComboBox1 = MakeControl<TComboBox>(this, this, 176, 144, 150, 23);
    ComboBox1->SetStyle(csDropDownList);
    ComboBox1->Items()->SetText("Misc\nSword\nBow\nArmor\nHat");
    Button1 = MakeButton(this, this, "Load", 176, 176, 72);
    Button2 = MakeButton(this, this, "Save", 254, 176, 72);
    Button3 = MakeButton(this, this, "Give Player", 176, 208, 150);

    // Bonuses, pictures and crafting.
    std::array<TLabeledEdit**, 9> bonusBoxes{&LabeledEdit5,  &LabeledEdit6,  &LabeledEdit7,
                                             &LabeledEdit8,  &LabeledEdit9,  &LabeledEdit10,
                                             &LabeledEdit11, &LabeledEdit12, &LabeledEdit13};
    // The boxes step 40 pixels down; for example, i = 3 (Endurance) lands at y = 24 + 120 = 144.
    for (std::size_t i = 0; i < bonusBoxes.size(); ++i)
        *bonusBoxes[i] = MakeLabeled(this, this, cBonuses[i].Caption, 340, 24 + 40 * static_cast<int32_t>(i), 80);
    Label2 = MakeLabel(this, this, "Armor", 430, 8, 60);
    Edit1 = MakeControl<TEdit>(this, this, 430, 24, 60, 23);
    Label3 = MakeLabel(this, this, "Hat", 430, 48, 60);
    Edit4 = MakeControl<TEdit>(this, this, 430, 64, 60, 23);
    CheckBox1 = MakeControl<TCheckBox>(this, this, 430, 94, 110, 19);
    CheckBox1->SetCaption("Remove hair");
    GroupBox1 = MakeControl<TGroupBox>(this, this, 430, 120, 130, 52);
    GroupBox1->SetCaption("crafting");
    Edit2 = MakeControl<TEdit>(this, GroupBox1, 8, 20, 48, 23);
    Label4 = MakeLabel(this, GroupBox1, "+", 60, 23, 10);
    Edit3 = MakeControl<TEdit>(this, GroupBox1, 74, 20, 48, 23);

    GroupBox2 = MakeControl<TGroupBox>(this, this, 570, 8, 182, 244);
    GroupBox2->SetCaption("requirements");
    std::array<TLabeledEdit**, 11> requirementBoxes{&LabeledEdit14, &LabeledEdit15, &LabeledEdit16, &LabeledEdit17,
                                                    &LabeledEdit18, &LabeledEdit19, &LabeledEdit20, &LabeledEdit21,
                                                    &LabeledEdit22, &LabeledEdit23, &LabeledEdit24};
    // Four boxes to a row; for example, i = 5 (magic) sits at x = 8 + 42·1 = 50 and y = 36 + 44·1
    // = 80.
    for (std::size_t i = 0; i < 8; ++i)
        *requirementBoxes[i] = MakeLabeled(this, GroupBox2, cRequirements[i].Caption, 8 + 42 * static_cast<int32_t>(i % 4),
                                           36 + 44 * static_cast<int32_t>(i / 4), 36);
    // One row each, under the grid; for example, i = 9 ("has perk") sits at y = 124 + 40 = 164.
    for (std::size_t i = 8; i < requirementBoxes.size(); ++i)
        *requirementBoxes[i] = MakeLabeled(this, GroupBox2, cRequirements[i].Caption, 8,
                                           124 + 40 * static_cast<int32_t>(i - 8), 160);

    GroupBox3 = MakeControl<TGroupBox>(this, this, 430, 380, 322, 172);
    GroupBox3->SetCaption("loot list");
    Memo1 = MakeControl<TMemo>(this, GroupBox3, 8, 20, 226, 144);
    Memo1->SetScrollBars(ssVertical);
    Button4 = MakeButton(this, GroupBox3, "load", 242, 20, 72);
    Button5 = MakeButton(this, GroupBox3, "save", 242, 52, 72);

    GroupBox4 = MakeControl<TGroupBox>(this, this, 176, 380, 246, 172);
    GroupBox4->SetCaption("Description");
    ComboBox2 = MakeControl<TComboBox>(this, GroupBox4, 8, 20, 60, 23);
    ComboBox2->Items()->SetText("en\nru");
    ComboBox2->SetText(lng);
    Button7 = MakeButton(this, GroupBox4, "load", 74, 19, 50);
    Button6 = MakeButton(this, GroupBox4, "save", 130, 19, 50);
    Label5 = MakeLabel(this, GroupBox4, "0/20", 188, 23, 50);
    Memo2 = MakeControl<TMemo>(this, GroupBox4, 8, 50, 230, 114);

    // The item's table in the timer's order: name, the bonuses, l_armor, itmtype, crf1, crf2, l_hat, nohair, the
    // requirements. The numbers take the ranges the game reads in item files.
    const auto range = [](std::string_view member) { return FileRange(TNumberFile::Item, member); };
    // Card, item and perk links are checked against their record kind; all other fields are only
    // range-checked.
    const auto number = [this, &range](TEdit* box, const TItemField& f) {
        if (const TRecordKind* kind = LinkKind(f.Field)) FItem.Fields.Id(box, f.Field, f.Name, *kind, range(f.Member));
        else FItem.Fields.Number(box, f.Field, f.Name, range(f.Member));
    };
    // The Id box is FItem's key, and Button1 loads from it. The key's records say whether an
    // item's file exists and how a message names that item.
    FItem.Fields
        .Key(LabeledEdit4, Button1, "Id", range("id"),
             TKeyRecords<int32_t>{RecordFileExists(cItemKind.File), [](const int32_t& id) {
                                      return "Item " + IntToStr(id) + " \"" + CutText(items[id].name, 40) + "\"";
                                  }})
        .Key(ListBox1, ListBox1)
        .Name(LabeledEdit1, &loot::name, "Name");
    for (std::size_t i = 0; i < bonusBoxes.size(); ++i) number(*bonusBoxes[i], cBonuses[i]);
    FItem.Fields.Number(Edit1, &loot::l_armor, "Armor picture", range("l_armor"))
        .Index(ComboBox1, &loot::itmtype, "Type")
        .Id(Edit2, &loot::crf1, "crafting, first", cItemKind, range("crf1"))
        .Id(Edit3, &loot::crf2, "crafting, second", cItemKind, range("crf2"))
        .Number(Edit4, &loot::l_hat, "Hat picture", range("l_hat"))
        .Check(CheckBox1, &loot::nohair, "Remove hair");
    for (std::size_t i = 0; i < requirementBoxes.size(); ++i) number(*requirementBoxes[i], cRequirements[i]);
    FItem.Fields.Setting(LabeledEdit2, "Locale")
        .Text(LabeledEdit3, &TItem::Override, "Override Name")
        .Rule([this](const TItem& item) {
            // An empty override is none: the save removes its file, and the item shows its own name.
            if (!item.Override.empty()) BoxShownName(*LabeledEdit3, "Override Name");
        });
    // Reading an empty item gives FItem a stored state before any file is loaded.
    FItem.Read({});
    // When the shown item is dropped, temploot goes back to the stored one, so the timer stops
    // feeding the abandoned edits back into the boxes.
    FItem.OnDrop = [](const TItem& stored) { temploot = stored; };
    // The description uses the same Id box as its key, loaded by Button7, so a changed id affects
    // both parts of FWork.
    FDescription.Fields
        .Key(LabeledEdit4, Button7, "Id", range("id"),
             TKeyRecords<int32_t>{RecordFileExists([this](int32_t id) { return DescriptionFile(id); }),
                                  [](const int32_t& id) { return "The description of item " + IntToStr(id); }})
        .Setting(ComboBox2, "Description locale")
        .Lines(Memo2, &TLines::Lines, "Description");
    FLootList.Fields.Lines(Memo1, &TLines::Lines, "loot list");

    ListBox1->OnClick = [this](TObject* Sender) { ListBox1Click(Sender); };
    Button1->OnClick = [this](TObject* Sender) { Button1Click(Sender); };
    Button2->OnClick = [this](TObject* Sender) { Button2Click(Sender); };
    Button3->OnClick = [this](TObject* Sender) { Button3Click(Sender); };
    Button4->OnClick = [this](TObject* Sender) { Button4Click(Sender); };
    Button5->OnClick = [this](TObject* Sender) { Button5Click(Sender); };
    Button6->OnClick = [this](TObject* Sender) { Button6Click(Sender); };
    Button7->OnClick = [this](TObject* Sender) { Button7Click(Sender); };
    Memo2->OnChange = [this](TObject* Sender) { Memo2Change(Sender); };
    // The timer ticks every 100 ms while the window is shown, and FormShow runs on each show.
    Timer1 = MakeShownTimer(*this, 100, [this](TObject* Sender) { Timer1Timer(Sender); },
                            [this](TObject* Sender) { FormShow(Sender); });

    // Each part saves under ShownItem(), so a pending save goes to the loaded item's id rather
    // than whatever the Id box now says.
    FWork.AddPart(FItem, [this] { return SaveItemAs(ShownItem()); });
    FWork.AddPart(FDescription, [this] { return SaveDescriptionAs(ShownItem()); });
    // For example, FShownItem = 12 with the name "Sword" gives Item 12 "Sword"; before any load it
    // gives The item "Sword".
    FWork.Register(this, [this] {
        const std::string name =
            LabeledEdit1->Text().empty() ? std::string() : " \"" + CutText(LabeledEdit1->Text(), 40) + "\"";
        return FShownItem < 0 ? "The item" + name : "Item " + IntToStr(FShownItem) + name;
    });
    FLootListWork.AddPart(FLootList, [this] { return SaveLootList(); });
    FLootListWork.Register(this, [] { return std::string("The loot list"); });
}

// Returns the loaded item's id. With nothing loaded, it reads the Id box; if the box is refused,
// id stays -1, and the Save…As methods then return false.
int32_t TForm7::ShownItem()
{
    int32_t id = FShownItem;
    if (id < 0) EditorCommand([this, &id] { id = ItemId(); });
    return id;
}

// The range 0–1000 matches the 1001 lines FormShow lists, so a valid id is also a list index.
int32_t TForm7::ItemId() { return BoxNumber(*LabeledEdit4, "Id", 0, 1000); }

// An empty Locale box means the override is neither read nor written. Otherwise the box must hold
// a plain name.
std::optional<std::string> TForm7::OverrideLocale()
{
    if (LabeledEdit2->Text().empty()) return std::nullopt;
    return BoxPlainName(*LabeledEdit2, "Locale");
}

namespace {

// For example, locale "en" and id 7 give "\text\en\overrides\items\7.txt".
std::string OverrideFile(const std::string& locale, int32_t id)
{
    return "\\text\\" + locale + "\\overrides\\items\\" + IntToStr(id) + ".txt";
}

} // namespace

// The locale is taken from the description's own box, not from the override's Locale box.
std::string TForm7::DescriptionFile(int32_t id)
{
    return "\\text\\" + PlainNameOf(ComboBox2->Text(), "Description locale") + "\\desc\\item_" + IntToStr(id) +
           ".txt";
}

// Lists items 0 to 1000, so that line i is item i; SaveItemAs relies on this to rename line id.
void TForm7::FormShow(TObject*)
{
    TStrings& lines = *ListBox1->Items();
    lines.BeginUpdate();
    lines.Clear();
    for (int32_t i = 0; i <= 1000; ++i) lines.Add(NumberedLine(i, items[i].name));
    lines.EndUpdate();
}

void TForm7::ListBox1Click(TObject* Sender)
{
    // A click on no line gives -1 and does nothing.
    const int line = ListBox1->ItemIndex();
    if (line < 0) return;
    if (!FWork.MayDrop()) {
        // A refused drop puts the selection back on the loaded item.
        ListBox1->SetItemIndex(FShownItem);
        return;
    }
    temploot.id = line;
    LabeledEdit4->SetText(IntToStr(line));
    Button1Click(Sender);
}

void TForm7::Button1Click(TObject*)
{
    // If the shown edits are kept, the Id box returns to the loaded id, so box and boxes agree.
    if (!FWork.MayDrop()) {
        if (FShownItem >= 0) LabeledEdit4->SetText(IntToStr(FShownItem));
        return;
    }
    EditorCommand([this] {
        const int32_t id = ItemId();
        const std::optional<std::string> locale = OverrideLocale();
        const std::string fileName = GamePath("\\items\\" + IntToStr(id) + ".lot");
        loot fresh = LoadLoot(fileName);
        // The item is the file's: an id line that says otherwise would send the save to another item's file.
        std::optional<std::string> corrected;
        // For example, if the file 5.lot says id 9, the item is kept as 5, and the warning is
        // logged and shown after the read.
        if (fresh.id != id) {
            corrected = Format("%s: its id line says %d: the item is edited as %d",
                               {fileName, int64_t(fresh.id), int64_t(id)});
            GlobalLogSession()->LogWarning(*corrected);
            fresh.id = id;
        }
        // A box left from the item before would be saved as this item's override.
        TItem read;
        static_cast<loot&>(read) = fresh;
        // Without a locale, or without an override file, the override box is emptied.
        read.Override = (locale ? OverrideName(GamePath(OverrideFile(*locale, id))) : std::nullopt).value_or("");
        // temploot is set before the read, so the first timer tick already sees this item.
        temploot = std::move(fresh);
        FItem.Read(std::move(read));
        FShownItem = id;
        if (corrected) EditorNote(*corrected, mtWarning);
    });
}

void TForm7::Button2Click(TObject*)
{
    EditorCommand([this] { SaveItemAs(ItemId()); });
}

bool TForm7::SaveItemAs(int32_t id)
{
    // A negative id fails at once. MaySaveUnder decides whether saving the boxes under an id other
    // than the loaded one may go ahead.
    return id >= 0 && EditorCommand([this, id] {
        const std::optional<std::string> locale = OverrideLocale();
        TItem shown = FItem.Shown();
        shown.id = id;
        const std::string file = "\\items\\" + IntToStr(id) + ".lot";
        if (!FItem.Fields.MaySaveUnder(id, FShownItem)) Abort();
        TDataWrites writes;
        // The .lot file and the override are gathered first and written together by
        // WriteAllOrNone, so neither is left written without the other.
        writes.Write(file, [&] { SaveLoot(shown, GamePath(file)); });
        if (locale) WriteOverride(writes, OverrideFile(*locale, id), shown.Override);
        WriteAllOrNone(writes.Writes);
        temploot = shown;
        // The game's table and the list show the item as the game reads it; the player keeps what he owns.
        const int32_t owned = items[id].count;
        items[id] = LoadLoot(GamePath(file));
        items[id].count = owned;
        // The list holds lines only after the window has been shown, hence the bound check.
        if (id < ListBox1->Items()->Count()) ListBox1->Items()->Put(id, NumberedLine(id, items[id].name));
        FShownItem = id;
        FItem.Saved(shown);
        ConfirmSaved(writes.Saved, writes.Removed);
    });
}

void TForm7::Button3Click(TObject*)
{
    // Adds one of the item whose id is in the box to the player's items; a refused box aborts and
    // nothing is added.
    EditorCommand([this] { items[ItemId()].count += 1; });
}

void TForm7::Button4Click(TObject*)
{
    // Unsaved loot-list edits are replaced only if the user lets them go.
    if (!FLootListWork.MayDrop()) return;
    EditorCommand([this] { FLootList.Read({ReadDataLines(cLootList, lng)}); });
}

void TForm7::Button5Click(TObject*) { SaveLootList(); }

bool TForm7::SaveLootList()
{
    return EditorCommand([this] {
        const TLines shown = FLootList.Shown();
        // The memo's lines are written as they stand; FLootList then records them as saved.
        SaveDataLines(*Memo1->Lines(), cLootList);
        FLootList.Saved(shown);
        ConfirmSaved({cLootList});
    });
}

void TForm7::Button6Click(TObject*)
{
    EditorCommand([this] { SaveDescriptionAs(ItemId()); });
}

bool TForm7::SaveDescriptionAs(int32_t id)
{
    // Like SaveItemAs, but for the description file under the description locale.
    return id >= 0 && EditorCommand([this, id] {
        const std::string file = DescriptionFile(id);
        const TLines shown = FDescription.Shown();
        if (!FDescription.Fields.MaySaveUnder(id, FShownItem)) Abort();
        SaveDataLines(*Memo2->Lines(), file);
        FDescription.Saved(shown);
        ConfirmSaved({file});
    });
}

void TForm7::Button7Click(TObject*)
{
    // An unchanged description is replaced without asking.
    if (FDescription.Changed() && !FWork.MayDrop()) return;
    EditorCommand([this] { FDescription.Read({ReadDataLines(DescriptionFile(ItemId()), ComboBox2->Text())}); });
}

// Shows the longest line's length against 20; for example, "17/20".
void TForm7::Memo2Change(TObject*) { Label5->SetCaption(IntToStr(LongestLineLength(*Memo2->Lines())) + "/20"); }

void TForm7::Timer1Timer(TObject*)
{
    // The stored record supplies the non-loot parts, and temploot supplies the loot. After
    // Fields.Copy works on that record, temploot takes the result back.
    TItem shown = FItem.Stored();
    static_cast<loot&>(shown) = temploot;
    FItem.Fields.Copy(shown);
    temploot = shown;
}
