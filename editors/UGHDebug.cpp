/*
 * The debug console (TForm14) builds its controls in code, then ties groups of boxes to records
 * (game state, experience threshold, the map editor's timer interval, a body-part file, a
 * sprite-list entry, a random-map object name) that track what was read, what is shown and what is
 * unsaved. Each record is registered with FWork together with the command that saves it, so the
 * unsaved-work question can name it and save it. The random map object is registered with
 * FLevelWork instead, because its names belong to the level. FormShow reads the game's values into
 * the boxes, and the buttons write them back through EditorCommand. A 1000 ms timer refreshes the
 * script-array and player-light watch labels.
 */
#include "UGHDebug.h"

#include "UGH_data.h"
#include "UGH_editfields.h"
#include "UGH_main.h"
#include "UGH_tables.h"
#include "UGHmapedit.h"

#include "GLApplicationFileIO.h"
#include "SysUtils.h"
#include "TextEncoding.h"
#include "VAVodad.h"

#include <algorithm>
#include <array>
#include <limits>
#include <string>
#include <vector>

// The window's global instance pointer, null until it is assigned.
TForm14* Form14 = nullptr;

namespace {

// The body parts in ComboBox2's order: the file prefix and the bodypartcounts entries of sex 0 and sex 1 that
// count its files (-1: one file, id 0).
struct TBodyPartKind {
    const char* caption;
    const char* prefix;
    // The count fields are indexes into bodypartcounts, not counts. For example, female "hair"
    // uses bodypartcounts[4], and "torso" (-1) always means the single file with id 0.
    int32_t count0, count1;
};
constexpr std::array<TBodyPartKind, 5> cBodyParts = {{{"face", "head_", 3, 2},
                                                      {"hair", "hair_", 5, 4},
                                                      {"hair back", "hairb_", 5, 4},
                                                      {"torso", "torso_", -1, -1},
                                                      {"hat", "hat_", 1, 0}}};
// Index of "torso" in cBodyParts and ComboBox2. WriteBodyPart and the torso Rule compare against
// it, so it must change if the order of cBodyParts changes.
constexpr int32_t cTorso = 3;

// The frame routine's blocks b1..b8 by what they run.
constexpr const char* cBlockCaptions[] = {"b1 scripts", "b2 items", "b3 battle", "b4 forms",
                                          "b5 music",   "b6 HUD",   "b7 minimap", "b8 buttons"};
// The torso's proportions are whole numbers; the other parts' sizes and places on the paper doll are reals.
constexpr TBoxRange cTorsoSize{1, 100000};
constexpr TRealRange cPartSize{0, 100000}, cPartPlace{-100000, 100000};

// The numbers of a sprite-list entry: its purpose (-1 unused, 0 none, 1 wall, 2 cell, 3 floor item) and its
// two sizes in world units.
struct TSpriteNumber {
    // Pointers to members let one table drive the constructor's loop that binds Edit7..Edit9 to
    // purpose, size and size2.
    TEdit* TForm14::*Box;
    int32_t spritelistitem::*Field;
    const char* Name;
    TBoxRange Range;
};
// The purpose range -1..3 matches the legend written under the sprite list.
const TSpriteNumber cSpriteNumbers[] = {{&TForm14::Edit7, &spritelistitem::purpose, "purpose", {-1, 3}},
                                        {&TForm14::Edit8, &spritelistitem::size, "size", {0, 1000}},
                                        {&TForm14::Edit9, &spritelistitem::size2, "size2", {0, 1000}}};

// The ComboBox3 order: an item's index is also its index into rndons and defrndons.
constexpr std::array<const char*, 18> cRandomObjects = {
    "stat altar",   "item table",   "item barrel",  "altar f",   "altar w",   "altar a",
    "altar e",      "altar n",      "entrance",     "exit",      "key shrine s", "key shrine g",
    "key shrine e", "angel alt",    "demon alt",    "undead alt", "silence alt", "wizdom orb"};

// Timer1Timer appends the current cparray size to this caption.
const char* const cWatchCaption = "cp array size {max 10000} = ";

// A sprite-list name: the list's lines are split at commas, and a line without a name is none.
bool IsSpriteName(const std::string& name) { return !name.empty() && name.find(',') == std::string::npos; }

// Relative to the game folder: it goes through GamePath before it is read or written.
constexpr const char* cSpriteListFile = "\\textures\\spritelist.txt";

// The lines of bytes, each with its line break (LF, CR LF or a lone CR; none after the last when the bytes end
// without one).
std::vector<std::string_view> RawLines(std::string_view bytes)
{
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        // A byte ends a line when it is LF, or CR not followed by LF. In a CR LF pair the LF ends
        // the line, so "a\r\nb\rc" gives "a\r\n", "b\r" and "c".
        if (bytes[i] != '\n' && !(bytes[i] == '\r' && (i + 1 == bytes.size() || bytes[i + 1] != '\n'))) continue;
        lines.push_back(bytes.substr(start, i + 1 - start));
        start = i + 1;
    }
    // Trailing bytes with no line break form the last line.
    if (start < bytes.size()) lines.push_back(bytes.substr(start));
    return lines;
}

// The sprite list as the file fileName is to hold it: the line of each entry that reads as the list holds it stays
// byte for byte, with the blank lines and the lines of no sprite around it; an entry changed takes the place of its
// line, written anew, and an entry added follows the last. A file that is not UTF-8 is written anew whole.
std::string SpriteListBytes(const std::string& fileName, const TDynArray<spritelistitem>& list)
{
    std::string bytes;
    // Without the file, bytes stays empty, so the loop sees no lines and every entry is appended
    // as a new line.
    if (DataFileExists(fileName)) {
        const auto stream = CreateHookedFileStream(fileName, fmOpenRead | fmShareDenyNone);
        bytes.resize(static_cast<std::size_t>(stream->Size()));
        stream->ReadBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
    }
    // The UTF-8 byte order mark. It is left out of the validity check and copied to the output
    // ahead of the lines when the text is valid.
    const std::string_view mark = "\xEF\xBB\xBF";
    const std::string_view text = std::string_view(bytes).substr(bytes.starts_with(mark) ? mark.size() : 0);
    const bool utf8 = IsValidUtf8(text);
    // Starts with the mark when the text is valid, and empty otherwise. A non-UTF-8 file therefore
    // goes through no old lines and is rebuilt from the list alone, without a mark.
    std::string written(utf8 ? std::string_view(bytes).substr(0, bytes.size() - text.size()) : std::string_view());
    // Formats one entry anew as "name,purpose,size,size2" followed by CR LF.
    const auto line = [](const spritelistitem& item) {
        return item.name + "," + IntToStr(item.purpose) + "," + IntToStr(item.size) + "," + IntToStr(item.size2) +
               "\r\n";
    };
    // Counts only the lines that parse as entries, pairing the n-th such line with list[n]. Blank
    // or unreadable lines do not advance it.
    std::size_t entry = 0;
    for (const std::string_view raw : utf8 ? RawLines(text) : std::vector<std::string_view>{}) {
        // The line is parsed without its line break.
        const std::optional<spritelistitem> read = ReadSpriteListLine(raw.substr(0, raw.find_first_of("\r\n")));
        // When the list now has fewer entries than the file, the surplus entry lines are dropped,
        // while non-entry lines after them are still kept.
        if (read && entry >= list.size()) continue; // an entry the list no longer holds
        // Non-entry lines, and entries equal to their list item, are copied unchanged. A differing
        // entry is replaced by its formatted line.
        written += !read || *read == list[entry] ? std::string(raw) : line(list[entry]);
        if (read) ++entry;
        // A last line that had no break gets CR LF, so an appended entry starts on its own line.
        // For example, a file "a,0,1,1" and a list of two entries gives "a,0,1,1\r\n" followed by
        // the second entry's line.
        if (!written.ends_with('\n') && !written.ends_with('\r')) written += "\r\n";
    }
    // Entries beyond the file's entry lines are appended in list order.
    for (; entry < list.size(); ++entry) written += line(list[entry]);
    return written;
}

// Buttons are always 25 pixels high; edits (MakeEdit) are 23 high.
TButton* MakeButton(TForm14* form, TWinControl* parent, int32_t x, int32_t y, int32_t w, const char* caption)
{
    auto* button = MakeControl<TButton>(form, parent, x, y, w, 25);
    button->SetCaption(caption);
    return button;
}

TEdit* MakeEdit(TForm14* form, TWinControl* parent, int32_t x, int32_t y, int32_t w, const char* text)
{
    auto* edit = MakeControl<TEdit>(form, parent, x, y, w, 23);
    edit->SetText(text);
    return edit;
}

// Captions are 17 high and 120 wide unless a width is given.
void MakeCaption(TForm14* form, TWinControl* parent, int32_t x, int32_t y, const char* caption, int32_t w = 120)
{
    MakeControl<TLabel>(form, parent, x, y, w, 17)->SetCaption(caption);
}

// Groups are parented to the form itself, and the other controls to a group.
TGroupBox* MakeGroup(TForm14* form, int32_t x, int32_t y, int32_t w, int32_t h, const char* caption)
{
    auto* group = MakeControl<TGroupBox>(form, form, x, y, w, h);
    group->SetCaption(caption);
    return group;
}

} // namespace

TForm14::TForm14(TComponent* AOwner) : TForm(AOwner)
{
    SetCaption("debugging and system editing");
    SetClientWidth(949);
    SetClientHeight(489);

    GroupBox1 = MakeGroup(this, 8, 8, 185, 120, "cadencer 1 control blocks");
    TCheckBox** blocks[] = {&CheckBox1, &CheckBox2, &CheckBox3, &CheckBox4,
                            &CheckBox5, &CheckBox6, &CheckBox7, &CheckBox8};
    // k runs 1..8 because cadblocks is indexed from 1. The boxes form two columns of four: for
    // example, k = 5 sits at x 96, y 20.
    for (int32_t k = 1; k <= 8; ++k) {
        TCheckBox*& box = *blocks[k - 1];
        box = MakeControl<TCheckBox>(this, GroupBox1, 8 + (k - 1) / 4 * 88, 20 + (k - 1) % 4 * 23, 84, 19);
        box->SetCaption(cBlockCaptions[k - 1]);
        box->SetChecked(true);
        // A click writes the block's switch into cadblocks at once, with no "set".
        box->OnClick = [box, k](TObject*) { cadblocks[k] = box->Checked(); };
    }

    GroupBox2 = MakeGroup(this, 8, 136, 185, 112, "gamestate");
    LabeledEdit1 = MakeControl<TLabeledEdit>(this, GroupBox2, 8, 36, 80, 23);
    LabeledEdit1->EditLabel()->SetCaption("level steps");
    LabeledEdit1->SetText("0");
    LabeledEdit2 = MakeControl<TLabeledEdit>(this, GroupBox2, 96, 36, 80, 23);
    LabeledEdit2->EditLabel()->SetCaption("level no");
    LabeledEdit2->SetText("0");
    Button1 = MakeButton(this, GroupBox2, 8, 72, 80, "set");

    GroupBox3 = MakeGroup(this, 200, 8, 250, 240, "bodypartdata config");
    ComboBox1 = MakeControl<TComboBox>(this, GroupBox3, 8, 20, 110, 23);
    ComboBox1->SetStyle(csDropDownList);
    // The index is the sex: 0 male and 1 female. It names the bodypartdata subfolder and picks
    // count0 or count1.
    for (const char* sex : {"male", "female"}) ComboBox1->Items()->Add(sex);
    ComboBox1->SetItemIndex(0);
    ComboBox2 = MakeControl<TComboBox>(this, GroupBox3, 126, 20, 116, 23);
    ComboBox2->SetStyle(csDropDownList);
    for (const TBodyPartKind& part : cBodyParts) ComboBox2->Items()->Add(part.caption);
    ComboBox2->SetItemIndex(0);
    MakeCaption(this, GroupBox3, 8, 50, "id");
    Edit3 = MakeEdit(this, GroupBox3, 40, 48, 78, "0");
    TEdit** values[] = {&Edit1, &Edit2, &Edit4, &Edit5};
    const char* valueCaptions[] = {"w", "h", "x", "y"};
    // A 2x2 grid: i = 2 ("x") lands at column x 8, row y 112.
    for (int32_t i = 0; i < 4; ++i) {
        MakeCaption(this, GroupBox3, 8 + i % 2 * 120, 82 + i / 2 * 30, valueCaptions[i]);
        *values[i] = MakeEdit(this, GroupBox3, 28 + i % 2 * 120, 80 + i / 2 * 30, 90, "0");
    }
    CheckBox9 = MakeControl<TCheckBox>(this, GroupBox3, 8, 142, 100, 19);
    CheckBox9->SetCaption("haseb");
    CheckBox10 = MakeControl<TCheckBox>(this, GroupBox3, 126, 142, 100, 19);
    CheckBox10->SetCaption("hasbrd");
    Button2 = MakeButton(this, GroupBox3, 8, 172, 56, "read");
    Button3 = MakeButton(this, GroupBox3, 68, 172, 56, "set");
    Button4 = MakeButton(this, GroupBox3, 128, 172, 56, "set all");
    // "cc" asks Form1 to construct the character again (Button5Click).
    Button5 = MakeButton(this, GroupBox3, 188, 172, 54, "cc");

    GroupBox4 = MakeGroup(this, 458, 8, 250, 240, "spritelist");
    ListBox1 = MakeControl<TListBox>(this, GroupBox4, 8, 20, 110, 138);
    const char* spriteCaptions[] = {"name", "purpose", "size", "size2"};
    TEdit** spriteBoxes[] = {&Edit6, &Edit7, &Edit8, &Edit9};
    for (int32_t i = 0; i < 4; ++i) {
        MakeCaption(this, GroupBox4, 126, 18 + i * 37, spriteCaptions[i]);
        *spriteBoxes[i] = MakeEdit(this, GroupBox4, 126, 32 + i * 37, 116, "");
    }
    MakeCaption(this, GroupBox4, 8, 170, "0 - none; 1 - wall deco; 2 - cell deco; ", 234);
    MakeCaption(this, GroupBox4, 8, 186, "3 - item on the floor; -1 - unused", 234);
    Button6 = MakeButton(this, GroupBox4, 8, 208, 74, "load");
    Button7 = MakeButton(this, GroupBox4, 88, 208, 74, "save");
    Button8 = MakeButton(this, GroupBox4, 168, 208, 74, "add");

    GroupBox5 = MakeGroup(this, 716, 8, 225, 240, "global scripts");
    ListBox2 = MakeControl<TListBox>(this, GroupBox5, 8, 20, 100, 150);
    Memo1 = MakeControl<TMemo>(this, GroupBox5, 116, 20, 101, 150);
    Memo1->SetReadOnly(true);
    CheckBox11 = MakeControl<TCheckBox>(this, GroupBox5, 8, 176, 100, 19);
    CheckBox11->SetCaption("n/a");
    // The box only shows the chosen script's state; ListBox2Click switches its caption between
    // "active" and "n/a".
    CheckBox11->SetEnabled(false);
    Edit10 = MakeEdit(this, GroupBox5, 116, 176, 101, "");
    stop = MakeButton(this, GroupBox5, 8, 206, 50, "stop/run");
    add = MakeButton(this, GroupBox5, 62, 206, 50, "add");
    Button9 = MakeButton(this, GroupBox5, 116, 206, 50, "remove");
    Button10 = MakeButton(this, GroupBox5, 170, 206, 47, "refr.");

    GroupBox6 = MakeGroup(this, 8, 256, 250, 48, "script array control");
    Label12 = MakeControl<TLabel>(this, GroupBox6, 8, 22, 234, 17);
    Label12->SetCaption(cWatchCaption);
    GroupBox7 = MakeGroup(this, 8, 312, 250, 90, "playerlight");
    Label13 = MakeControl<TLabel>(this, GroupBox7, 8, 20, 234, 64);

    GroupBox8 = MakeGroup(this, 8, 410, 250, 56, "editor refresh rate");
    // The default "200" stays only until FormShow reads the interval of Form2's timer.
    Edit11 = MakeEdit(this, GroupBox8, 8, 22, 100, "200");
    Button11 = MakeButton(this, GroupBox8, 116, 21, 60, "set");

    GroupBox9 = MakeGroup(this, 266, 256, 250, 88, "random map gen stand. obj.");
    ComboBox3 = MakeControl<TComboBox>(this, GroupBox9, 8, 20, 234, 23);
    ComboBox3->SetStyle(csDropDownList);
    for (const char* object : cRandomObjects) ComboBox3->Items()->Add(object);
    Edit12 = MakeEdit(this, GroupBox9, 8, 52, 110, "");
    Button12 = MakeButton(this, GroupBox9, 124, 51, 50, "set");
    Button13 = MakeButton(this, GroupBox9, 178, 51, 64, "to default");

    GroupBox10 = MakeGroup(this, 524, 256, 417, 180, "texlist");
    Memo2 = MakeControl<TMemo>(this, GroupBox10, 8, 20, 401, 152);
    // This button is parented to the form, just below the texlist group.
    Button14 = MakeButton(this, this, 524, 444, 100, "showtexlist");

    GroupBox11 = MakeGroup(this, 266, 352, 250, 64, "levelup");
    MakeCaption(this, GroupBox11, 8, 24, "xpreq");
    Edit13 = MakeEdit(this, GroupBox11, 50, 22, 80, "0");
    Button15 = MakeButton(this, GroupBox11, 136, 21, 50, "get");
    Button16 = MakeButton(this, GroupBox11, 190, 21, 50, "set");

    // Timer1Timer runs every 1000 ms; FormShow is also handed to the same helper.
    Timer1 = MakeShownTimer(*this, 1000, [this](TObject* s) { Timer1Timer(s); }, [this](TObject* s) { FormShow(s); });
    // Button10 is left out because its handler is buildgslist, which takes no sender.
    const std::pair<TButton*, void (TForm14::*)(TObject*)> commands[] = {
        {Button1, &TForm14::Button1Click},   {Button2, &TForm14::Button2Click},   {Button3, &TForm14::Button3Click},
        {Button4, &TForm14::Button4Click},   {Button5, &TForm14::Button5Click},   {Button6, &TForm14::Button6Click},
        {Button7, &TForm14::Button7Click},   {Button8, &TForm14::Button8Click},   {Button9, &TForm14::Button9Click},
        {Button11, &TForm14::Button11Click}, {Button12, &TForm14::Button12Click}, {Button13, &TForm14::Button13Click},
        {Button14, &TForm14::Button14Click}, {Button15, &TForm14::Button15Click}, {Button16, &TForm14::Button16Click},
        {add, &TForm14::addClick},           {stop, &TForm14::stopClick}};
    for (const auto& [button, handler] : commands)
        button->OnClick = [this, handler = handler](TObject* s) { (this->*handler)(s); };
    Button10->OnClick = [this](TObject*) { buildgslist(); };
    ListBox1->OnClick = [this](TObject* s) { ListBox1Click(s); };
    ListBox2->OnClick = [this](TObject* s) { ListBox2Click(s); };
    ComboBox3->OnChange = [this](TObject* s) { ComboBox3Change(s); };


    // The tables. The game state and the threshold take what a saved game may hold, so that the game saved next can
    // be loaded.
    FGameState.Fields.Number(LabeledEdit1, &TGameState::Steps, "level steps", FileRange(TNumberFile::Save, "levelsteps"))
        .Number(LabeledEdit2, &TGameState::Level, "level no", FileRange(TNumberFile::Save, "levelno"));
    FXpReq.Fields.Number(Edit13, &TWhole::Value, "xpreq", FileRange(TNumberFile::Save, "xpreq"));
    // Interval in milliseconds, 1..60000.
    FRefreshRate.Fields.Number(Edit11, &TWhole::Value, "editor refresh rate", {1, 60000});
    // The torso's file holds the whole numbers of its proportions; the other parts' hold reals.
    const auto torso = [this] { return ComboBox2->ItemIndex() == cTorso; };
    // Sex, part and id are the record's keys rather than TBodyPart values; the remaining boxes map
    // to its fields.
    FBodyPart.Fields.Key(ComboBox1, Button2, "sex")
        .Key(ComboBox2, Button2, "part")
        .Key(Edit3, Button2, "id")
        .Real(Edit1, &TBodyPart::W, "w", cPartSize)
        .Real(Edit2, &TBodyPart::H, "h", cPartSize)
        .Real(Edit4, &TBodyPart::X, "x", cPartPlace)
        .Real(Edit5, &TBodyPart::Y, "y", cPartPlace)
        .Check(CheckBox9, &TBodyPart::Eyebrows, "haseb")
        .Check(CheckBox10, &TBodyPart::Beard, "hasbrd")
        .Rule([this, torso](const TBodyPart&) {
            if (!torso()) return;
            BoxNumber(*Edit1, "w", cTorsoSize);
            BoxNumber(*Edit2, "h", cTorsoSize);
        });
    // The sprite record's key is the selection in ListBox1.
    FSprite.Fields.Key(ListBox1, ListBox1).Text(Edit6, &spritelistitem::name, "name");
    for (const TSpriteNumber& n : cSpriteNumbers) FSprite.Fields.Number(this->*n.Box, n.Field, n.Name, n.Range);
    // An entry of the list read without a name (unused) keeps it; a name typed must be one.
    FSprite.Fields.Rule([this](const spritelistitem& item) {
        // Compares against the stored name, so an entry read with an empty or comma name can be
        // kept as it is, while a newly typed "a,b" is refused.
        if (!IsSpriteName(item.name) && item.name != FSprite.Stored().name)
            RefuseBox(*Edit6, "name", "a name without \",\"");
    });
    FRandomObject.Fields.Key(ComboBox3, ComboBox3).Text(Edit12, &TText::Text, "random map object");
    TCheckBox* const blockBoxes[] = {CheckBox1, CheckBox2, CheckBox3, CheckBox4,
                                     CheckBox5, CheckBox6, CheckBox7, CheckBox8};
    // The views and switches act on the game at once, or show it.
    for (TCheckBox* block : blockBoxes) FViews.Fields.Setting(block, block->Caption());
    FViews.Fields.Key(ListBox2, ListBox2, "global scripts")
        .Setting(Memo1, "global script")
        .Setting(CheckBox11, "active")
        .Setting(Edit10, "script")
        .Setting(Memo2, "texlist");
    // The boxes start with an empty entry marked as read, so nothing counts as changed yet.
    FSprite.Read(spritelistitem{"", 0, 0, 0});
    // Keys of the body part the boxes show. Button2Click puts them back when the user cancels.
    FShownBodyPart = {ComboBox1->ItemIndex(), ComboBox2->ItemIndex(), Edit3->Text()};

    // Each part's command says why it refused; a part still changed after it was not saved.
    const auto savedBy = [this](TRecordPart& part, void (TForm14::*command)(TObject*)) {
        // Saving runs the part's command with no sender and succeeds only if the record is no
        // longer changed. A command stopped by a refused box therefore counts as not saved.
        FWork.AddPart(part, [this, &part, command] {
            (this->*command)(nullptr);
            return !part.Changed();
        });
    };
    savedBy(FGameState, &TForm14::Button1Click);
    savedBy(FXpReq, &TForm14::Button16Click);
    savedBy(FRefreshRate, &TForm14::Button11Click);
    savedBy(FBodyPart, &TForm14::Button3Click);
    // Boxes that show no entry of the list hold one to add: checked, they go nowhere.
    FWork.AddPart(FSprite, [this] {
        if (FShownSprite >= 0) return SaveSpriteList();
        // EditorCommand's result says whether the shown values passed their checks.
        return EditorCommand([this] { FSprite.Saved(FSprite.Shown()); });
    });
    // False until FormShow has shown the list once. After that, the list counts as changed when it
    // differs from the copy kept when it was last shown or saved.
    const auto spritesChanged = [this] {
        return FSpritesShown &&
               !std::equal(spritelist.begin(), spritelist.end(), FKeptSprites.begin(), FKeptSprites.end());
    };
    // The save writes the file. The third function takes the current list as the kept copy. The
    // fourth puts the kept copy back, refills ListBox1 and chooses the shown entry again.
    FWork.AddPart(spritesChanged,
                  [this] { return SaveSpriteList(); },
                  [this] { FKeptSprites.assign(spritelist.begin(), spritelist.end()); },
                  [this] {
                      spritelist.assign(FKeptSprites.begin(), FKeptSprites.end());
                      Button6Click(nullptr);
                      ListBox1->SetItemIndex(FShownSprite);
                  });
    // Views and switches act on the game at once, so they never hold unsaved work.
    FWork.AddPart(FViews, [] { return true; });
    // The question names each record changed, by what its boxes show now.
    FWork.Register(this, [this, spritesChanged] {
        std::string names;
        const auto add = [&names](bool changed, const std::string& name) {
            // The first name gets a leading space and later ones ", ", giving for example "The
            // debug console's game state (...), experience threshold".
            if (changed) names += (names.empty() ? " " : ", ") + name;
        };
        // Each quoted box text is cut to 40 characters.
        const auto quoted = [](const TEdit& box) { return " \"" + CutText(box.Text(), 40) + "\""; };
        add(FGameState.Changed(), "game state (level steps, level no)");
        add(FXpReq.Changed(), "experience threshold");
        add(FRefreshRate.Changed(), "editor refresh rate");
        add(FBodyPart.Changed(), "body part " + ComboBox1->Text() + " " + ComboBox2->Text() + quoted(*Edit3));
        add(FSprite.Changed(), (FShownSprite < 0 ? std::string("new sprite-list entry")
                                                 : "sprite-list entry " + IntToStr(FShownSprite)) + quoted(*Edit6));
        add(spritesChanged(), "sprite list textures/spritelist.txt");
        // With nothing changed, the text is just "The debug console".
        return "The debug console" + (names.empty() ? std::string() : "'s" + names);
    });
    // The random map's object names are the level's: a map read or play leaving the level asks about them.
    FLevelWork.AddPart(FRandomObject, [this] {
        // Button12Click cannot refuse: it only copies text, so this save always reports success.
        Button12Click(nullptr);
        return true;
    });
    FLevelWork.Register(this, [this] {
        return "The debug console's random map object " + IntToStr(FShownObject) + " \"" +
               CutText(Edit12->Text(), 40) + "\"";
    }, true);
}

void TForm14::FormShow(TObject*)
{
    TCheckBox* const blocks[] = {CheckBox1, CheckBox2, CheckBox3, CheckBox4,
                                 CheckBox5, CheckBox6, CheckBox7, CheckBox8};
    // The game may have changed cadblocks while the window was hidden, so the boxes are set from
    // it again.
    for (int32_t k = 1; k <= 8; ++k) blocks[k - 1]->SetChecked(cadblocks[k]);
    FGameState.Read({levelsteps, levelno});
    buildgslist();
    // Without Form2 or its timer, the refresh-rate boxes keep what they held.
    if (Form2 && Form2->Timer1) FRefreshRate.Read({static_cast<int32_t>(Form2->Timer1->Interval())});
    // The game read the list after this window was made; closing asked about the changes before.
    FKeptSprites.assign(spritelist.begin(), spritelist.end());
    FSpritesShown = true;
    Button6Click(nullptr);
    // The list may have shrunk since the window was last shown. An index past its end becomes -1,
    // which means no entry is shown and the boxes hold one to add.
    if (FShownSprite >= static_cast<int>(spritelist.size())) FShownSprite = -1;
    ListBox1->SetItemIndex(FShownSprite);
    if (FShownSprite >= 0) FSprite.Read(spritelist[FShownSprite]);
}

void TForm14::buildgslist()
{
    std::vector<std::string> names;
    // ListBox2 lists ids in gslist order. ChosenScript maps a chosen id back through findgsid
    // rather than by position.
    for (const globscript& script : gslist) names.push_back(script.id);
    AssignLines(*ListBox2->Items(), names);
}

void TForm14::Timer1Timer(TObject*)
{
    Label12->SetCaption(cWatchCaption + IntToStr(static_cast<int64_t>(cparray.size())));
    const TGLLightSource* light = Form1 ? Form1->playerlight : nullptr;
    // With no Form1 or player light, Label13 keeps its last text.
    if (!light) return;
    const TGLCoordinates& at = *light->Position();
    Label13->SetCaption("x=" + SingleToStr(at.X()) + "; y=" + SingleToStr(at.Y()) + "; z=" + SingleToStr(at.Z()) +
                        "\r\nca=" + SingleToStr(light->ConstAttenuation()) +
                        "\r\nla=" + SingleToStr(light->LinearAttenuation()) +
                        "\r\nqa=" + SingleToStr(light->QuadraticAttenuation()));
}

// ---- Game state and level-up ----

void TForm14::Button1Click(TObject*)
{
    EditorCommand([this] {
        // Shown reads both boxes before anything is written, so a refused box leaves both
        // levelsteps and levelno untouched.
        const TGameState shown = FGameState.Shown();
        levelsteps = shown.Steps;
        levelno = shown.Level;
        FGameState.Saved(shown);
    });
}

void TForm14::Button15Click(TObject*)
{
    // "get" over unsaved changes asks first; declining keeps the typed value.
    if (FXpReq.Changed() && !FWork.MayDrop()) return;
    FXpReq.Read({player.xpreq});
}

void TForm14::Button16Click(TObject*)
{
    EditorCommand([this] {
        const TWhole shown = FXpReq.Shown();
        player.xpreq = shown.Value;
        // The current xp is reset to half the new threshold, for example xpreq 300 gives xp 150.
        player.xp = RoundInteger(player.xpreq / 2.0);
        FXpReq.Saved(shown);
    });
}

// ---- Body-part files ----

std::string TForm14::BodyPartFile() const
{
    // Without a chosen part, "face" is used; any sex other than 1 is folder 0. For example, male
    // hair id 2 gives "\bodypartdata\0\hair_2.txt", with the id passed through PlainNameOf.
    const int32_t part = ComboBox2->ItemIndex() < 0 ? 0 : ComboBox2->ItemIndex();
    const int32_t sex = ComboBox1->ItemIndex() == 1 ? 1 : 0;
    return "\\bodypartdata\\" + IntToStr(sex) + "\\" + cBodyParts[static_cast<size_t>(part)].prefix +
           PlainNameOf(Edit3->Text(), "id") + ".txt";
}

void TForm14::Button2Click(TObject*)
{
    if (FBodyPart.Changed() && !FWork.MayDrop()) {
        // Cancel: the keys name the body part the boxes still show, which a save writes.
        ComboBox1->SetItemIndex(FShownBodyPart.Sex);
        ComboBox2->SetItemIndex(FShownBodyPart.Part);
        Edit3->SetText(FShownBodyPart.Id);
        return;
    }
    EditorCommand([this] {
        TLineBuffer file;
        file.LoadFromFile(GamePath(BodyPartFile()));
        // The shown keys are recorded only after the file has loaded.
        FShownBodyPart = {ComboBox1->ItemIndex(), ComboBox2->ItemIndex(), Edit3->Text()};
        // The torso's file holds its two proportions; the other parts' their size, place and the hair's two flags.
        const auto value = [&file](int line) { return line < file.Count() ? file.ReadLenientFloatLine(line) : 0.0; };
        FBodyPart.Read({value(0), value(1), value(2), value(3), file.Count() > 4 && file.ReadBoolLine(4),
                        file.Count() > 5 && file.ReadBoolLine(5)});
    });
}

std::string TForm14::WriteBodyPart()
{
    const std::string fileName = BodyPartFile();
    const TBodyPart part = FBodyPart.Shown();
    // Each number is written as the value it was read as, never the text typed.
    TLineBuffer file;
    // The torso's w and h are written as integers. Its Rule has already required whole numbers, so
    // the cast loses nothing.
    if (ComboBox2->ItemIndex() == cTorso) {
        file.WriteIntLine(static_cast<int32_t>(part.W));
        file.WriteIntLine(static_cast<int32_t>(part.H));
    } else {
        file.WriteFloatLine(part.W);
        file.WriteFloatLine(part.H);
    }
    file.WriteFloatLine(part.X);
    file.WriteFloatLine(part.Y);
    file.WriteBoolLine(part.Eyebrows);
    file.WriteBoolLine(part.Beard);
    file.SaveToFile(GamePath(fileName));
    // The record is marked saved only after SaveToFile has returned.
    FBodyPart.Saved(part);
    return fileName;
}

void TForm14::Button3Click(TObject*)
{
    EditorCommand([this] { ConfirmSaved({WriteBodyPart()}); });
}

// "set all" writes the same shown values into every id 0..count-1 of the chosen sex and part,
// setting Edit3 to each id in turn, so Edit3 ends on the last one. For example, a torso writes
// only id 0.
void TForm14::Button4Click(TObject*)
{
    EditorCommand([this] {
        const TBodyPartKind& part = cBodyParts[static_cast<size_t>(std::max(ComboBox2->ItemIndex(), 0))];
        const int32_t entry = ComboBox1->ItemIndex() == 1 ? part.count1 : part.count0;
        const int32_t count = entry < 0 ? 1 : bodypartcounts[entry];
        std::vector<std::string> written;
        for (int32_t id = 0; id < count; ++id) {
            Edit3->SetText(IntToStr(id));
            written.push_back(WriteBodyPart());
        }
        ConfirmSaved(written);
    });
}

void TForm14::Button5Click(TObject*)
{
    EditorCommand([] {
        if (Form1) Form1->ConstructCharacter();
    });
}

// ---- The sprite list ----

void TForm14::Button6Click(TObject*)
{
    // "load" refills the names from the list in memory; the file is not read here.
    std::vector<std::string> names;
    for (const spritelistitem& item : spritelist) names.push_back(item.name);
    AssignLines(*ListBox1->Items(), names);
}

bool TForm14::TakeSpriteEntry()
{
    const int i = FShownSprite;
    // Nothing to take when the boxes are unchanged or show no entry; this counts as success.
    if (!FSprite.Changed() || i < 0 || i >= static_cast<int>(spritelist.size())) return true;
    return EditorCommand([this, i] {
        spritelist[i] = FSprite.Shown();
        FSprite.Saved(spritelist[i]);
        // The list box item is renamed in place so the selection stays where it is.
        ListBox1->Items()->Put(i, spritelist[i].name);
    });
}

void TForm14::ListBox1Click(TObject*)
{
    const int i = ListBox1->ItemIndex();
    if (FSprite.Changed()) {
        // The click has already moved the selection. It is put back first, so that a save made
        // from the question applies to the entry still shown, and then moved to the click again.
        ListBox1->SetItemIndex(FShownSprite);
        if (!FWork.MayDrop()) return;
        ListBox1->SetItemIndex(i);
    }
    // A click on no item (-1) leaves the shown entry as it was.
    if (i < 0 || i >= static_cast<int>(spritelist.size())) return;
    FShownSprite = i;
    FSprite.Read(spritelist[i]);
}

void TForm14::Button8Click(TObject*)
{
    EditorCommand([this] {
        // Whole or not at all: a refused number adds nothing. The entry added is the one shown from then on.
        spritelist.push_back(FSprite.Shown());
        Button6Click(nullptr);
        FShownSprite = static_cast<int>(spritelist.size()) - 1;
        ListBox1->SetItemIndex(FShownSprite);
        FSprite.Read(spritelist.back());
    });
}

void TForm14::Button7Click(TObject*) { SaveSpriteList(); }

bool TForm14::SaveSpriteList()
{
    // The chosen entry's boxes are part of what is saved: one they refused stops the save, naming it.
    if (!TakeSpriteEntry()) return false;
    const bool saved = EditorCommand([] {
        const std::string fileName = GamePath(cSpriteListFile);
        const std::string bytes = SpriteListBytes(fileName, spritelist);
        SaveHookedFile(fileName, [&bytes](TStream& stream) {
            stream.WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
        });
        ConfirmSaved({cSpriteListFile});
    });
    // Only a successful write renews the kept copy, which makes spritesChanged false until the
    // list changes again.
    if (saved) FKeptSprites.assign(spritelist.begin(), spritelist.end());
    return saved;
}

// ---- Global scripts ----

int32_t TForm14::ChosenScript() const
{
    const int i = ListBox2->ItemIndex();
    // -1 when nothing is chosen or Form1 is absent, so callers that get an index can rely on
    // Form1.
    if (i < 0 || i >= ListBox2->Items()->Count() || !Form1) return -1;
    return Form1->findgsid(ListBox2->Items()->Get(i));
}

void TForm14::ListBox2Click(TObject*)
{
    const int32_t script = ChosenScript();
    if (script < 0) {
        Memo1->Lines()->Clear();
        CheckBox11->SetChecked(false);
        CheckBox11->SetCaption("n/a");
        return;
    }
    Memo1->SetText(gslist[script].text);
    CheckBox11->SetChecked(gslist[script].active);
    CheckBox11->SetCaption("active");
}

void TForm14::addClick(TObject*)
{
    EditorCommand([this] {
        if (!Form1) return;
        // BoxPlainName refuses a script name that is not plain, and then nothing is added.
        Form1->addglobscript(BoxPlainName(*Edit10, "script"));
        buildgslist();
    });
}

void TForm14::Button9Click(TObject*)
{
    const int32_t script = ChosenScript();
    // The script is removed by its id.
    if (script >= 0) Form1->removeglobscript(gslist[script].id);
}

void TForm14::stopClick(TObject*)
{
    const int32_t script = ChosenScript();
    if (script < 0) return;
    const std::string name = gslist[script].id;
    // Toggles the script: an active script is stopped, an inactive one is run.
    if (gslist[script].active)
        Form1->stopglobscript(name);
    else
        Form1->runglobscript(name);
    // Refreshes the memo and the active box to show the new state.
    ListBox2Click(nullptr);
}

// ---- Random map objects, the texture list, the map editor's interval ----

void TForm14::ComboBox3Change(TObject*)
{
    const int chosen = ComboBox3->ItemIndex();
    // Same pattern as the sprite list: the selection goes back to the shown object before the
    // level's question, and moves forward again if the change may be dropped.
    if (FRandomObject.Changed()) {
        ComboBox3->SetItemIndex(FShownObject);
        if (!FLevelWork.MayDrop()) return;
        ComboBox3->SetItemIndex(chosen);
    }
    FShownObject = chosen;
    // The index chosen is an index into rndons, in cRandomObjects order.
    if (chosen >= 0) FRandomObject.Read({rndons[chosen]});
}

void TForm14::Button12Click(TObject*)
{
    // Without an object chosen the box's text goes nowhere.
    const TText shown = FRandomObject.Shown();
    if (FShownObject >= 0) rndons[FShownObject] = shown.Text;
    FRandomObject.Saved(shown);
}

void TForm14::ShowLevel()
{
    // After another map replaced the level, the shown object's box is read again from the new
    // level's rndons.
    if (FShownObject >= 0) FRandomObject.Read({rndons[FShownObject]});
}

void TForm14::Button13Click(TObject*)
{
    // Only the box receives the default; "set" is still needed to put it into rndons.
    if (ComboBox3->ItemIndex() >= 0) Edit12->SetText(defrndons[ComboBox3->ItemIndex()]);
}

void TForm14::Button14Click(TObject*)
{
    // An empty texture list shows the single line "nil".
    AssignLines(*Memo2->Lines(), texlist.empty() ? std::vector<std::string>{"nil"}
                                                 : std::vector<std::string>(texlist.begin(), texlist.end()));
}

void TForm14::Button11Click(TObject*)
{
    EditorCommand([this] {
        const TWhole shown = FRefreshRate.Shown();
        // Without Form2 or its timer, the value is only marked saved.
        if (Form2 && Form2->Timer1) Form2->Timer1->SetInterval(static_cast<uint32_t>(shown.Value));
        FRefreshRate.Saved(shown);
    });
}
