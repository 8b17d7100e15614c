// What the content editors share: commands that end with a message when a box is refused or a data file cannot be
// read or written, boxes read as numbers within their table or as plain file-name parts, memos moved to and from
// data files, and the one table per record that binds its fields to the controls that show them.
//
// How an editor declares its table: a TFieldBindings<R> of its record type R (TEditorRecord<R>::Fields, in
// UGH_editwork.h) lists, once, every control of the window that shows a field of the record, with the field, the
// caption a refusal names and what the control takes:
//     record.Fields.Name(NameBox, &card::name, "Name", 20)
//         .Number(CostBox, &card::mc, "mc", FileRange(TNumberFile::Card, "mc"))
//         .Id(ConsumesBox, &card::consumes, "consumes", cItemKind)   // -1 or an item the game reads
//         .Index(ElementList, &card::element).Check(AoeBox, &card::AOE)
//         .Key(IdBox, LoadButton, "card id", TBoxRange{0, 1000})       // names the record, is no field of it
//         .Setting(LanguageBox);                                       // sets how it is shown or written
// Showing, the "changed?" test, the save's check and the drop all come from it: Show, Differs, Take, Copy.
// Controls(), with every other table of the window (BoundControls in UGH_editwork.h), accounts for each control of
// the window, which the editors' tests walk.
#pragma once

#include "Dialogs.h"
#include "StdCtrls.h"
#include "StringLists.h"
#include "SysUtils.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class TForm;
class TTimer;

// A control of the form owner on parent, at (x, y) with size w x h.
template <class T> T* MakeControl(TComponent* owner, TWinControl* parent, int32_t x, int32_t y, int32_t w, int32_t h)
{
    auto* control = new T(owner);
    control->SetParent(parent);
    control->SetBounds(x, y, w, h);
    return control;
}

// The form's timer that runs every interval milliseconds only while the form is shown: the form's OnShow starts it,
// after onShow when one is given, and its OnHide stops it.
TTimer* MakeShownTimer(TForm& form, uint32_t interval, TNotifyEvent onTimer, TNotifyEvent onShow = {});

// A box whose text a command refuses; the message names the box and what it accepts.
class EEditorInput : public Exception {
public:
    using Exception::Exception;
};

// Marks the box with the refusal and raises it: "<name>: <accepts>".
[[noreturn]] void RefuseBox(TEdit& box, const std::string& name, const std::string& accepts);

// Runs an editor command. A refused box, a data file that cannot be read or written, or any other error the
// command raises ends it with an error message box; what it changed before stays changed. True when the command
// ran to its end.
bool EditorCommand(const std::function<void()>& command);

// A message box of the editors, under the program's title.
void EditorNote(const std::string& text, TMsgDlgType kind = mtInformation);
// A question of the editors with the buttons, under the program's title: the user's answer, or answerWithoutUser
// when there is no user to answer.
TModalResult EditorAsk(const std::string& question, TMsgDlgButtons buttons = mbsYesNo,
                       TModalResult answerWithoutUser = mrNo);
// Before a save writes over a record other than the one shown (saved under another id): true when the user says
// Yes to "<what> exists already: replace it?"; false on No and without a user.
bool MaySaveOver(const std::string& what);
// A file as the editors' messages name it: by its path in the data folder with "/" (a data path the editors use,
// "\cards\5.crd", or a full file name within the data folder show as "cards/5.crd"), a file elsewhere by its
// full name.
std::string ShownDataPath(const std::string& fileName);
// Tells the user that a save wrote its files: "Saved <file>." or "Saved <file> and <file>.", each named as
// ShownDataPath names it. Every save command of the editors ends with it, or with the message of its failure
// (EditorCommand).
void ConfirmSaved(const std::vector<std::string>& fileNames);

// The whole numbers a box takes.
struct TBoxRange {
    int32_t Lo = INT32_MIN;
    int32_t Hi = INT32_MAX;
};

// Places in the level's world units (cell x lies at 20x): across the grid's 101 cells and one around them, up and
// down; and sizes up to 50 cells.
constexpr TBoxRange cWorldX{-20, 2020}, cWorldZ{-1000, 1000}, cWorldSize{0, 1000};

// The range the game takes for member of a content file (the game-data module's table of ranges); any whole
// number for a member without one.
enum class TNumberFile;
TBoxRange FileRange(TNumberFile file, std::string_view member);

// The box's whole number within the range. Otherwise the box is marked with what it accepts and EEditorInput names
// it: "<name>: a whole number from <lo> to <hi>", or "<name>: a whole number" for the whole range.
int32_t BoxNumber(TEdit& box, const std::string& name, TBoxRange range);
int32_t BoxNumber(TEdit& box, const std::string& name, int32_t lo, int32_t hi);
int32_t BoxNumber(TEdit& box, const std::string& name);

// A box's whole number that only some values of its range fit (a door faces 0, 90, 180 or 270 degrees): Fits
// tells them, Accepts says which they are in a refusal.
struct TBoxChoice {
    bool (*Fits)(int32_t value);
    const char* Accepts;
};
int32_t BoxNumber(TEdit& box, const std::string& name, TBoxChoice choice);

// The real numbers a box takes.
struct TRealRange {
    double Lo = -1e300;
    double Hi = 1e300;
};

// The box's real number within the range, "." or "," as the decimal separator; otherwise as above with
// "<name>: a number from <lo> to <hi>" ("<name>: a number" for any).
double BoxReal(TEdit& box, const std::string& name, TRealRange range = {});

// A Single with the digits it holds, 7 significant ones at most: "0.3", not the "0.300000011920929" its Double
// would print. For the watches of the engine's values.
std::string SingleToStr(float value);

// A line of a list of table entries: "<i>) <name>", or "<i>" alone for an entry without a name.
std::string NumberedLine(int32_t i, const std::string& name);

// A name that may become part of a file name: not empty, no "/", "\" or control character, not "." or "..".
bool IsPlainName(std::string_view name);
// The box's text when it is a plain name; otherwise the box is marked and EEditorInput names it.
std::string BoxPlainName(TEdit& box, const std::string& name);
// The text when it is a plain name; otherwise EEditorInput names the box.
std::string PlainNameOf(const std::string& text, const std::string& name);
// Whether the game's text fonts draw the character: they hold the characters from the blank to the em dash (Latin,
// Greek and Cyrillic letters among them); any other would be left out of the name in play.
bool GameFontDraws(char32_t c);
// Whether text is a name the game shows: not empty or blanks alone, at most mostCharacters long (0: any length),
// drawn by the game's fonts.
bool IsShownName(std::string_view text, int32_t mostCharacters = 0);
// The box's text as a name the game shows (a record's name, a name override): not empty or blanks alone, which
// would blank the name in the game, at most mostCharacters long (0: any length) and drawn by the game's fonts.
// Otherwise the box is marked and EEditorInput names it and what it takes.
std::string BoxShownName(TEdit& box, const std::string& name, int32_t mostCharacters = 0);

// The lines of data file gamedir + relativePath, read in the legacy code page of language when they are not
// UTF-8. A missing or unreadable file raises EGameDataError naming it.
std::vector<std::string> ReadDataLines(const std::string& relativePath, const std::string& language);
// Replaces the lines at once.
void AssignLines(TStrings& lines, const std::vector<std::string>& text);
// Replaces lines with those of the data file; a failed read leaves them as they were.
void LoadDataLines(TStrings& lines, const std::string& relativePath, const std::string& language);
// Writes the lines (CR LF each) to gamedir + relativePath, replacing it only by a complete new file; a failed write
// raises EGameDataError naming it.
void SaveDataLines(const TStrings& lines, const std::string& relativePath);

// Writes text as the only line of gamedir + relativePath (a name override), as SaveDataLines.
void SaveDataLine(const std::string& text, const std::string& relativePath);

// Writes of data files (relative paths) that belong together, a record and its name override: each write
// replaces its file whole. When one fails, the files written before it get their old contents back (or go again
// when they were new), and the failure is raised: all are written or none.
void WriteAllOrNone(const std::vector<std::pair<std::string, std::function<void()>>>& writes);

// The length in characters of the longest line: the description gauges.
int32_t LongestLineLength(const TStrings& lines);

// The whole numbers of the box's text into value when they lie in the range; false otherwise.
bool TextNumber(const std::string& text, TBoxRange range, int32_t& value);
// The box's whole number within range into value; false, with the box marked with what it takes and value
// unchanged, when it holds none.
bool TakeBoxNumber(TEdit& box, int32_t& value, TBoxRange range = {});
// Selects item value of the list, or none when there is no such item.
void ShowItemIndex(TComboBox& box, int32_t value);

// A kind of record that an id names: its name in messages, its data file, and whether the game reads its ids in a
// row from 0 up to the first without a file (cards, monsters) or any id that has a file (items, perks).
struct TRecordKind {
    const char* Name;
    std::string (*File)(int32_t id);
    bool InARow;
};
extern const TRecordKind cCardKind, cItemKind, cPerkKind, cMonsterKind;
// Whether the game reads a record of the kind with the id.
bool GameReadsRecord(const TRecordKind& kind, int32_t id);
// Before a record is saved as id: EEditorInput names the box when the game would not read a record of that id
// (beyond the next of a kind read in a row), with the ids it reads.
void CheckSavedId(const TRecordKind& kind, int32_t id, TEdit& box, const std::string& name);

// What a control of a table is to its record: a field of it; the key that names the record (an id box, the list of
// records); or a setting of how the record is shown or written (a language, a mode).
enum class TBoundRole { Field, Key, Setting };
// A control of an editor's table, as the checks and the editors' tests see it.
struct TBoundControl {
    TWinControl* Control = nullptr;
    TBoundRole Role = TBoundRole::Field;
    std::string Caption;
    // A box of whole numbers (a number, an id, a key) takes Range; an id names a record of Kind, or -1 for none.
    bool Whole = false;
    TBoxRange Range;
    const TRecordKind* Kind = nullptr;
    // A box of real numbers takes Reals.
    std::optional<TRealRange> Reals;
    // A key: the control whose click shows the record the key names (its load button; a list, itself).
    TWinControl* Load = nullptr;
};

// While it lives, play is setting the editors' work apart and cannot wait for a refused box to be mended: the check
// before a record is written (TFieldBindings::Take) takes every control that holds a value it takes, each on its own,
// and leaves a refused one out (marked, its field as the record had it); the refusals are kept here, to be said once.
class TTakeWhatHolds {
public:
    TTakeWhatHolds();
    ~TTakeWhatHolds();
    TTakeWhatHolds(const TTakeWhatHolds&) = delete;
    TTakeWhatHolds& operator=(const TTakeWhatHolds&) = delete;
    // The one living now, or nullptr.
    static TTakeWhatHolds* Current();
    // A refusal, each said once however often the box was checked.
    void Refused(const std::string& refusal);
    const std::vector<std::string>& Refusals() const { return FRefusals; }

private:
    TTakeWhatHolds* FBefore;
    std::vector<std::string> FRefusals;
};

// The lines of a memo as a record's field.
using TLines = std::vector<std::string>;
std::vector<std::string> MemoLines(const TMemo& memo);

// The ticks of a list as a table of flags (the spellbook): line i names entry Low() + i, ticked as the flag.
template <class Flags>
void ShowTicks(TCheckListBox& list, const Flags& flags, const std::function<std::string(int32_t)>& name)
{
    TStrings& lines = *list.Items();
    lines.BeginUpdate();
    lines.Clear();
    for (int32_t i = flags.Low(); i <= flags.High(); ++i) lines.Add(name(i));
    for (int32_t i = flags.Low(); i <= flags.High(); ++i) list.SetChecked(i - flags.Low(), flags[i]);
    lines.EndUpdate();
}
// The list's ticks into flags; a list shorter than the flags (not filled yet) leaves the rest.
template <class Flags> void CopyTicks(const TCheckListBox& list, Flags& flags)
{
    const int32_t last = std::min<int32_t>(flags.High(), flags.Low() + list.Items()->Count() - 1);
    for (int32_t i = flags.Low(); i <= last; ++i) flags[i] = list.Checked(i - flags.Low());
}

// The fields of a record R and the controls that show them, in one order: the one table of an editor's record
// (see the head of this file). Show fills the controls. Differs tells whether they show another record. Copy, the
// editors' timers, takes them back in that order and stops at the first box whose text is no value in its range,
// which it marks. Take, before a record is written, takes every control or none: the first box that holds no
// value it takes is marked, and EEditorInput names it and what it takes, the record unchanged.
template <class R> class TFieldBindings {
public:
    TFieldBindings& Text(TEdit* box, std::string R::*field, std::string name = {});
    // The text of a list that also takes typing (a name chosen from the list or typed).
    TFieldBindings& Text(TComboBox* box, std::string R::*field, std::string name = {});
    // name: how a refusal names the box, its caption.
    TFieldBindings& Number(TEdit* box, int32_t R::*field, std::string name, TBoxRange range = {});
    // A whole number that only some values of range fit (TBoxChoice).
    TFieldBindings& Number(TEdit* box, int32_t R::*field, std::string name, TBoxRange range, TBoxChoice choice);
    // A real field shown as the whole number field x scale, rounded (a colour of 0..1 as 0..255), within range; a
    // box changed is taken as box / scale, a box that still shows the field leaves the field as it was read.
    TFieldBindings& Scaled(TEdit* box, double R::*field, std::string name, double scale, TBoxRange range);
    // A number whose range depends on fields bound before it (a start within the map's size): within(record) with
    // those fields taken; widest holds every range it gives.
    TFieldBindings& Number(TEdit* box, int32_t R::*field, std::string name, TBoxRange widest,
                           std::function<TBoxRange(const R&)> within);
    // A number within range or nothing: an empty box is none.
    TFieldBindings& Number(TEdit* box, std::optional<int32_t> R::*field, std::string name, TBoxRange range);
    // A box that shows one of two fields, the second while second() holds (an editor's mode: a perk's bonuses or
    // its requirements in the same boxes), each with its range.
    TFieldBindings& Number(TEdit* box, std::string name, std::function<bool()> second, int32_t R::*first,
                           TBoxRange firstRange, int32_t R::*other, TBoxRange otherRange);
    // The id of a record of the kind the game reads, or -1 for none, within range.
    TFieldBindings& Id(TEdit* box, int32_t R::*field, std::string name, const TRecordKind& kind, TBoxRange range);
    TFieldBindings& Real(TEdit* box, double R::*field, std::string name, TRealRange range = {});
    // A name the game shows (BoxShownName); Copy takes whatever the box holds, Take refuses what the game cannot show.
    TFieldBindings& Name(TEdit* box, std::string R::*field, std::string name, int32_t mostCharacters = 0);
    // The item index of the list (-1 for none); a value that is no item shows as none, and while none is chosen
    // the record keeps its own (a spot light's type stored as 2 where the list has 0 and 1).
    TFieldBindings& Index(TComboBox* box, int32_t R::*field, std::string name = {});
    TFieldBindings& Check(TButtonControl* box, bool R::*field, std::string name = {});
    // A tick that stands for a number: ticked, the field holds ticked; unticked, 0; any other than 0 shows ticked.
    TFieldBindings& Check(TButtonControl* box, int32_t R::*field, int32_t ticked, std::string name = {});
    TFieldBindings& Lines(TMemo* memo, TLines R::*field, std::string name = {});
    // The list's ticks (line i: entry Low() + i of the flags, named by line).
    template <class Flags, class Owner>
    TFieldBindings& Ticks(TCheckListBox* list, Flags Owner::*field, std::string (*line)(int32_t),
                          std::string name = {});
    // Two numbers of which the first may not exceed the second (a least and a most): Take refuses the record when
    // it does, marking the first box, "<low name>: a whole number no greater than <high name> (<high>)".
    TFieldBindings& Order(TEdit* lowBox, int32_t R::*low, std::string lowName, int32_t R::*high,
                          std::string highName);
    // The control bound last shows its field only while shows() holds (a box of one mode of the editor's).
    TFieldBindings& When(std::function<bool()> shows)
    {
        FBindings.back().shows = std::move(shows);
        return *this;
    }
    // What Take asks of the record as a whole once every control is in it; rule raises EEditorInput.
    TFieldBindings& Rule(std::function<void(const R&)> rule);
    // A control that names the record (load: what shows the record it names) or sets how it is shown: in the
    // table, no field of the record.
    TFieldBindings& Key(TWinControl* control, TWinControl* load, std::string name = {},
                        std::optional<TBoxRange> range = {});
    TFieldBindings& Setting(TWinControl* control, std::string name = {});

    void Show(const R& record) const
    {
        for (const TBinding& b : FBindings)
            if (b.show) b.show(record);
    }
    // Whether a control shows another value than the record's: a box whose text is no value differs. A control
    // of another mode (When) shows no value here, nor does Copy or Take take it.
    bool Differs(const R& record) const
    {
        for (const TBinding& b : FBindings)
            if (b.differs && Shown(b) && b.differs(record)) return true;
        return false;
    }
    // False when a box stopped the copy.
    bool Copy(R& record) const
    {
        for (const TBinding& b : FBindings)
            if (b.copy && Shown(b) && !b.copy(record, false)) return false;
        return true;
    }
    void Take(R& record) const
    {
        if (TTakeWhatHolds* holds = TTakeWhatHolds::Current()) return TakeWhatHolds(record, *holds);
        R taken = record;
        for (const TBinding& b : FBindings)
            if (b.copy && Shown(b)) b.copy(taken, true);
        for (const auto& rule : FRules) rule(taken);
        record = std::move(taken);
    }
    // The field of control alone into record, as the control holds it; when the control refuses its text (which
    // it marks) the field takes fallback's value instead, and the result is false. For controls whose record the
    // game holds and changes as they change (the map editor's cursor cell): never a prefix of a refused number.
    bool CopyControl(const TWinControl* control, R& record, const R& fallback) const
    {
        for (const TBinding& b : FBindings) {
            if (b.info.Control != control || !b.copy) continue;
            R taken = record;
            const bool took = b.copy(taken, false);
            b.assign(record, took ? taken : fallback);
            return took;
        }
        return true;
    }
    // Every control taken and checked as Take does (EEditorInput names a refused one, nothing changed); then the
    // fields of the controls that show another value than stored's go into record, the others keep record's. For
    // a record the game holds, which may have changed since it was shown (a cell a tool painted).
    void TakeChanged(R& record, const R& stored) const
    {
        R taken = stored;
        Take(taken);
        for (const TBinding& b : FBindings)
            if (b.copy && Shown(b) && b.differs(stored)) b.assign(record, taken);
    }
    // Whether control shows another value than record's field (Differs for one control).
    bool ControlDiffers(const TWinControl* control, const R& record) const
    {
        for (const TBinding& b : FBindings)
            if (b.info.Control == control && b.differs && Shown(b) && b.differs(record)) return true;
        return false;
    }
    // Only control shows its field of record.
    void ShowControl(const TWinControl* control, const R& record) const
    {
        for (const TBinding& b : FBindings)
            if (b.info.Control == control && b.show) b.show(record);
    }
    std::vector<TBoundControl> Controls() const
    {
        std::vector<TBoundControl> controls;
        for (const TBinding& b : FBindings) controls.push_back(b.info);
        return controls;
    }

private:
    struct TBinding {
        TBoundControl info;
        std::function<void(const R&)> show;
        // The control into the record; false when it refuses its text. Strict, it raises EEditorInput instead.
        std::function<bool(R&, bool strict)> copy;
        std::function<bool(const R&)> differs;
        // Whether the control shows its field now (its editor's mode); always when empty.
        std::function<bool()> shows;
        // The control's field of one record into another.
        std::function<void(R& to, const R& from)> assign;
    };
    static bool Shown(const TBinding& b) { return !b.shows || b.shows(); }
    // Take while TTakeWhatHolds lives: each control on its own, a refused one left out, until the rest and the rules
    // hold. A rule's refusal leaves out the control it names; one that names none leaves the record as it was.
    void TakeWhatHolds(R& record, TTakeWhatHolds& holds) const
    {
        std::vector<bool> left(FBindings.size(), false);
        for (;;) {
            R taken = record;
            std::size_t at = 0;
            try {
                for (; at < FBindings.size(); ++at)
                    if (FBindings[at].copy && Shown(FBindings[at]) && !left[at]) FBindings[at].copy(taken, true);
                for (const auto& rule : FRules) rule(taken);
                record = std::move(taken);
                return;
            } catch (const EEditorInput& e) {
                holds.Refused(e.Message());
                if (at == FBindings.size()) at = Named(e.Message(), left);
                if (at == FBindings.size()) return;
                left[at] = true;
            }
        }
    }
    // The control a refusal "<caption>: ..." names, not left out yet; FBindings.size() for none.
    std::size_t Named(const std::string& refusal, const std::vector<bool>& left) const
    {
        for (std::size_t i = 0; i < FBindings.size(); ++i) {
            const std::string& caption = FBindings[i].info.Caption;
            if (FBindings[i].copy && !left[i] && !caption.empty() && refusal.rfind(caption + ": ", 0) == 0) return i;
        }
        return FBindings.size();
    }
    // A control whose text is the field (a box, a list that takes typing).
    template <class Box> TFieldBindings& TextOf(Box* box, std::string R::*field, std::string name);
    template <class F> static std::function<void(R&, const R&)> Assign(F R::*field)
    {
        return [field](R& to, const R& from) { to.*field = from.*field; };
    }
    TFieldBindings& Add(TBoundControl info, std::function<void(const R&)> show,
                        std::function<bool(R&, bool strict)> copy, std::function<bool(const R&)> differs,
                        std::function<void(R&, const R&)> assign = {})
    {
        FBindings.push_back(
            {std::move(info), std::move(show), std::move(copy), std::move(differs), {}, std::move(assign)});
        return *this;
    }
    std::vector<TBinding> FBindings;
    std::vector<std::function<void(const R&)>> FRules;
};

template <class R> TFieldBindings<R>& TFieldBindings<R>::Text(TEdit* box, std::string R::*field, std::string name)
{
    return TextOf(box, field, std::move(name));
}

template <class R>
TFieldBindings<R>& TFieldBindings<R>::Text(TComboBox* box, std::string R::*field, std::string name)
{
    return TextOf(box, field, std::move(name));
}

template <class R>
template <class Box>
TFieldBindings<R>& TFieldBindings<R>::TextOf(Box* box, std::string R::*field, std::string name)
{
    return Add({box, TBoundRole::Field, std::move(name)}, [box, field](const R& r) { box->SetText(r.*field); },
               [box, field](R& r, bool) {
                   r.*field = box->Text();
                   return true;
               },
               [box, field](const R& r) { return box->Text() != r.*field; }, Assign(field));
}

template <class R>
TFieldBindings<R>& TFieldBindings<R>::Number(TEdit* box, int32_t R::*field, std::string name, TBoxRange range)
{
    return Number(box, std::move(name), {}, field, range, field, range);
}

template <class R>
TFieldBindings<R>& TFieldBindings<R>::Number(TEdit* box, int32_t R::*field, std::string name, TBoxRange range,
                                             TBoxChoice choice)
{
    Number(box, field, name, range);
    FBindings.back().copy = [box, field, name, range, choice](R& r, bool strict) {
        if (strict) {
            r.*field = BoxNumber(*box, name, choice);
            return true;
        }
        int32_t value = 0;
        if (!TextNumber(box->Text(), range, value) || !choice.Fits(value)) {
            if (!box->Invalid()) box->SetInvalid(choice.Accepts);
            return false;
        }
        r.*field = value;
        return true;
    };
    return *this;
}

template <class R>
TFieldBindings<R>& TFieldBindings<R>::Scaled(TEdit* box, double R::*field, std::string name, double scale,
                                             TBoxRange range)
{
    const auto shown = [field, scale](const R& r) { return static_cast<int32_t>(Round(r.*field * scale)); };
    TBoundControl info{box, TBoundRole::Field, name, true, range};
    return Add(std::move(info), [box, shown](const R& r) { box->SetText(IntToStr(shown(r))); },
               [box, field, name, range, scale, shown](R& r, bool strict) {
                   int32_t value = 0;
                   if (strict)
                       value = BoxNumber(*box, name, range);
                   else if (!TakeBoxNumber(*box, value, range))
                       return false;
                   if (value != shown(r)) r.*field = value / scale;
                   return true;
               },
               [box, shown](const R& r) {
                   int32_t value = 0;
                   return !TextNumber(box->Text(), {}, value) || value != shown(r);
               },
               Assign(field));
}

template <class R>
TFieldBindings<R>& TFieldBindings<R>::Number(TEdit* box, std::string name, std::function<bool()> second,
                                             int32_t R::*first, TBoxRange firstRange, int32_t R::*other,
                                             TBoxRange otherRange)
{
    const auto field = [=] { return second && second() ? other : first; };
    const auto range = [=] { return second && second() ? otherRange : firstRange; };
    TBoundControl info{box, TBoundRole::Field, name, true, firstRange};
    return Add(std::move(info), [box, field](const R& r) { box->SetText(IntToStr(r.*field())); },
               [box, field, name, range](R& r, bool strict) {
                   if (!strict) return TakeBoxNumber(*box, r.*field(), range());
                   r.*field() = BoxNumber(*box, name, range());
                   return true;
               },
               [box, field](const R& r) {
                   int32_t value = 0;
                   return !TextNumber(box->Text(), {}, value) || value != r.*field();
               },
               [first, other](R& to, const R& from) {
                   to.*first = from.*first;
                   to.*other = from.*other;
               });
}

template <class R>
TFieldBindings<R>& TFieldBindings<R>::Number(TEdit* box, int32_t R::*field, std::string name, TBoxRange widest,
                                             std::function<TBoxRange(const R&)> within)
{
    Number(box, field, name, widest);
    FBindings.back().copy = [box, field, name, within](R& r, bool strict) {
        if (!strict) return TakeBoxNumber(*box, r.*field, within(r));
        r.*field = BoxNumber(*box, name, within(r));
        return true;
    };
    return *this;
}

template <class R>
TFieldBindings<R>& TFieldBindings<R>::Number(TEdit* box, std::optional<int32_t> R::*field, std::string name,
                                             TBoxRange range)
{
    TBoundControl info{box, TBoundRole::Field, name, true, range};
    return Add(std::move(info), [box, field](const R& r) { box->SetText(r.*field ? IntToStr(*(r.*field)) : ""); },
               [box, field, name, range](R& r, bool strict) {
                   if (box->Text().empty()) {
                       (r.*field).reset();
                       return true;
                   }
                   int32_t value = 0;
                   if (strict) value = BoxNumber(*box, name, range);
                   else if (!TakeBoxNumber(*box, value, range)) return false;
                   r.*field = value;
                   return true;
               },
               [box, field](const R& r) {
                   int32_t value = 0;
                   if (box->Text().empty()) return (r.*field).has_value();
                   return !TextNumber(box->Text(), {}, value) || r.*field != value;
               },
               Assign(field));
}

// "<name>: the id of a <kind> the game reads, or -1 for none: there is no <kind> <id>"
[[noreturn]] void RefuseMissingRecord(TEdit& box, const std::string& name, const TRecordKind& kind, int32_t id);

template <class R>
TFieldBindings<R>& TFieldBindings<R>::Id(TEdit* box, int32_t R::*field, std::string name, const TRecordKind& kind,
                                         TBoxRange range)
{
    Number(box, field, name, range);
    TBinding& b = FBindings.back();
    b.info.Kind = &kind;
    b.copy = [box, field, name, range, &kind](R& r, bool strict) {
        if (!strict) return TakeBoxNumber(*box, r.*field, range);
        const int32_t id = BoxNumber(*box, name, range);
        if (id != -1 && !GameReadsRecord(kind, id)) RefuseMissingRecord(*box, name, kind, id);
        r.*field = id;
        return true;
    };
    return *this;
}

template <class R>
TFieldBindings<R>& TFieldBindings<R>::Real(TEdit* box, double R::*field, std::string name, TRealRange range)
{
    TBoundControl info{box, TBoundRole::Field, name};
    info.Reals = range;
    return Add(std::move(info), [box, field](const R& r) { box->SetText(FloatToStr(r.*field)); },
               [box, field, name, range](R& r, bool strict) {
                   if (strict) {
                       r.*field = BoxReal(*box, name, range);
                       return true;
                   }
                   double value = 0;
                   if (!TryStrToFloat(box->Text(), value) || !(value >= range.Lo && value <= range.Hi)) return false;
                   r.*field = value;
                   return true;
               },
               [box, field](const R& r) {
                   double value = 0;
                   return !TryStrToFloat(box->Text(), value) || value != r.*field;
               }, Assign(field));
}

template <class R>
TFieldBindings<R>& TFieldBindings<R>::Name(TEdit* box, std::string R::*field, std::string name, int32_t mostCharacters)
{
    return Add({box, TBoundRole::Field, name}, [box, field](const R& r) { box->SetText(r.*field); },
               [box, field, name, mostCharacters](R& r, bool strict) {
                   r.*field = strict ? BoxShownName(*box, name, mostCharacters) : box->Text();
                   return true;
               },
               [box, field](const R& r) { return box->Text() != r.*field; }, Assign(field));
}

template <class R>
TFieldBindings<R>& TFieldBindings<R>::Order(TEdit* lowBox, int32_t R::*low, std::string lowName, int32_t R::*high,
                                            std::string highName)
{
    return Rule([=](const R& r) {
        if (r.*low > r.*high)
            RefuseBox(*lowBox, lowName, "a whole number no greater than " + highName + " (" + IntToStr(r.*high) + ")");
    });
}

template <class R> TFieldBindings<R>& TFieldBindings<R>::Rule(std::function<void(const R&)> rule)
{
    FRules.push_back(std::move(rule));
    return *this;
}

template <class R> TFieldBindings<R>& TFieldBindings<R>::Index(TComboBox* box, int32_t R::*field, std::string name)
{
    return Add({box, TBoundRole::Field, std::move(name)}, [box, field](const R& r) { ShowItemIndex(*box, r.*field); },
               [box, field](R& r, bool) {
                   // A list not filled yet, or one that shows no item, shows no value: the record keeps its own.
                   if (box->ItemIndex() >= 0) r.*field = box->ItemIndex();
                   return true;
               },
               [box, field](const R& r) {
                   const bool shown = r.*field >= 0 && r.*field < box->Items()->Count();
                   return box->Items()->Count() > 0 && box->ItemIndex() != (shown ? r.*field : -1);
               }, Assign(field));
}

template <class R> TFieldBindings<R>& TFieldBindings<R>::Check(TButtonControl* box, bool R::*field, std::string name)
{
    return Add({box, TBoundRole::Field, std::move(name)}, [box, field](const R& r) { box->SetChecked(r.*field); },
               [box, field](R& r, bool) {
                   r.*field = box->Checked();
                   return true;
               },
               [box, field](const R& r) { return box->Checked() != r.*field; }, Assign(field));
}

template <class R>
TFieldBindings<R>& TFieldBindings<R>::Check(TButtonControl* box, int32_t R::*field, int32_t ticked, std::string name)
{
    return Add({box, TBoundRole::Field, std::move(name)},
               [box, field](const R& r) { box->SetChecked(r.*field != 0); },
               [box, field, ticked](R& r, bool) {
                   r.*field = box->Checked() ? ticked : 0;
                   return true;
               },
               [box, field](const R& r) { return box->Checked() != (r.*field != 0); }, Assign(field));
}

template <class R> TFieldBindings<R>& TFieldBindings<R>::Lines(TMemo* memo, TLines R::*field, std::string name)
{
    return Add({memo, TBoundRole::Field, std::move(name)},
               [memo, field](const R& r) { AssignLines(*memo->Lines(), r.*field); },
               [memo, field](R& r, bool) {
                   r.*field = MemoLines(*memo);
                   return true;
               },
               [memo, field](const R& r) { return MemoLines(*memo) != r.*field; }, Assign(field));
}

template <class R>
template <class Flags, class Owner>
TFieldBindings<R>& TFieldBindings<R>::Ticks(TCheckListBox* list, Flags Owner::*ownField, std::string (*line)(int32_t),
                                            std::string name)
{
    // The flags of a record that extends the one that holds them (a character with its override name).
    Flags R::*field = ownField;
    return Add({list, TBoundRole::Field, std::move(name)},
               [list, field, line](const R& r) { ShowTicks(*list, r.*field, line); },
               [list, field](R& r, bool) {
                   CopyTicks(*list, r.*field);
                   return true;
               },
               [list, field](const R& r) {
                   Flags shown = r.*field;
                   CopyTicks(*list, shown);
                   return !(shown == r.*field);
               }, Assign(field));
}

template <class R>
TFieldBindings<R>& TFieldBindings<R>::Key(TWinControl* control, TWinControl* load, std::string name,
                                          std::optional<TBoxRange> range)
{
    TBoundControl info{control, TBoundRole::Key, std::move(name), range.has_value(), range.value_or(TBoxRange{}),
                       nullptr, {}, load};
    return Add(std::move(info), {}, {}, {});
}

template <class R> TFieldBindings<R>& TFieldBindings<R>::Setting(TWinControl* control, std::string name)
{
    return Add({control, TBoundRole::Setting, std::move(name)}, {}, {}, {});
}
