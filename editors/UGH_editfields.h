// What the content editors share: commands that end with a message when a box is refused or a data file cannot be
// read or written, boxes read as numbers within their table or as plain file-name parts, memos moved to and from
// data files, and the bindings between a working record's fields and the controls that show them.
#pragma once

#include "Dialogs.h"
#include "StdCtrls.h"
#include "SysUtils.h"

#include <climits>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class TForm;
class TStrings;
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

// The box's whole number within range into value; false, with the box marked with what it takes and value
// unchanged, when it holds none.
bool TakeBoxNumber(TEdit& box, int32_t& value, TBoxRange range = {});
// Selects item value of the list, or none when there is no such item.
void ShowItemIndex(TComboBox& box, int32_t value);

// The fields of a working record R and the controls that show them, in one order. Show fills the controls. Copy,
// the editors' timers, takes them back in that order and stops at the first box whose text is no whole number in
// its range, which it marks. Take, before a record is written, takes every control or none: the first box that
// holds no number in its range is marked, and EEditorInput names it and what it takes, the record unchanged.
template <class R> class TFieldBindings {
public:
    TFieldBindings& Text(TEdit* box, std::string R::*field);
    // name: how a refusal names the box, its caption.
    TFieldBindings& Number(TEdit* box, int32_t R::*field, std::string name, TBoxRange range = {});
    // A name the game shows (BoxShownName); Copy takes whatever the box holds, Take refuses what the game cannot show.
    TFieldBindings& Name(TEdit* box, std::string R::*field, std::string name, int32_t mostCharacters = 0);
    // Two numbers of which the first may not exceed the second (a least and a most): Take refuses the record when
    // it does, marking the first box, "<low name>: a whole number no greater than <high name> (<high>)".
    TFieldBindings& Order(TEdit* lowBox, int32_t R::*low, std::string lowName, int32_t R::*high,
                          std::string highName);
    // The item index of the list (-1 for none); a value that is no item shows as none.
    TFieldBindings& Index(TComboBox* box, int32_t R::*field);
    TFieldBindings& Check(TCheckBox* box, bool R::*field);

    void Show(const R& record) const
    {
        for (const TBinding& b : FBindings) b.show(record);
    }
    // False when a box stopped the copy.
    bool Copy(R& record) const
    {
        for (const TBinding& b : FBindings)
            if (!b.copy(record, false)) return false;
        return true;
    }
    void Take(R& record) const
    {
        R taken = record;
        for (const TBinding& b : FBindings) b.copy(taken, true);
        for (const auto& rule : FRules) rule(taken);
        record = std::move(taken);
    }

private:
    struct TBinding {
        std::function<void(const R&)> show;
        // The control into the record; false when it refuses its text. Strict, it raises EEditorInput instead.
        std::function<bool(R&, bool strict)> copy;
    };
    std::vector<TBinding> FBindings;
    // What Take asks of the record as a whole once every box is in it; each raises EEditorInput.
    std::vector<std::function<void(const R&)>> FRules;
};

template <class R> TFieldBindings<R>& TFieldBindings<R>::Text(TEdit* box, std::string R::*field)
{
    FBindings.push_back({[box, field](const R& r) { box->SetText(r.*field); },
                         [box, field](R& r, bool) {
                             r.*field = box->Text();
                             return true;
                         }});
    return *this;
}

template <class R>
TFieldBindings<R>& TFieldBindings<R>::Number(TEdit* box, int32_t R::*field, std::string name, TBoxRange range)
{
    FBindings.push_back({[box, field](const R& r) { box->SetText(IntToStr(r.*field)); },
                         [box, field, name = std::move(name), range](R& r, bool strict) {
                             if (!strict) return TakeBoxNumber(*box, r.*field, range);
                             r.*field = BoxNumber(*box, name, range);
                             return true;
                         }});
    return *this;
}

template <class R>
TFieldBindings<R>& TFieldBindings<R>::Name(TEdit* box, std::string R::*field, std::string name, int32_t mostCharacters)
{
    FBindings.push_back({[box, field](const R& r) { box->SetText(r.*field); },
                         [box, field, name = std::move(name), mostCharacters](R& r, bool strict) {
                             r.*field = strict ? BoxShownName(*box, name, mostCharacters) : box->Text();
                             return true;
                         }});
    return *this;
}

template <class R>
TFieldBindings<R>& TFieldBindings<R>::Order(TEdit* lowBox, int32_t R::*low, std::string lowName, int32_t R::*high,
                                            std::string highName)
{
    FRules.push_back([=](const R& r) {
        if (r.*low > r.*high)
            RefuseBox(*lowBox, lowName, "a whole number no greater than " + highName + " (" + IntToStr(r.*high) + ")");
    });
    return *this;
}

template <class R> TFieldBindings<R>& TFieldBindings<R>::Index(TComboBox* box, int32_t R::*field)
{
    FBindings.push_back({[box, field](const R& r) { ShowItemIndex(*box, r.*field); },
                         [box, field](R& r, bool) {
                             r.*field = box->ItemIndex();
                             return true;
                         }});
    return *this;
}

template <class R> TFieldBindings<R>& TFieldBindings<R>::Check(TCheckBox* box, bool R::*field)
{
    FBindings.push_back({[box, field](const R& r) { box->SetChecked(r.*field); },
                         [box, field](R& r, bool) {
                             r.*field = box->Checked();
                             return true;
                         }});
    return *this;
}
