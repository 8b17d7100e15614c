// Runtime library: the program's modal dialogs behind replaceable hooks. The forms layer installs hooks that
// show real dialogs; until one is installed (tools, tests, start-up) the default writes the text to stderr and
// answers the caller's default, so nothing ever waits for a user who is not there.
#pragma once

#include <cstdint>
#include <functional>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

enum TMsgDlgType { mtWarning, mtError, mtInformation, mtConfirmation, mtCustom };
enum TMsgDlgButtons { mbsOK, mbsYesNo, mbsYesCancel, mbsYesNoCancel };
enum TModalResult { mrOk, mrYes, mrNo, mrCancel };

// Every button row a message box can show.
inline constexpr TMsgDlgButtons cMessageBoxButtonRows[] = {mbsOK, mbsYesNo, mbsYesCancel, mbsYesNoCancel};

struct TMessageBoxRequest {
    TMsgDlgType Kind = mtInformation;
    std::string Caption;            // empty: the application's title
    std::string Text;
    TMsgDlgButtons Buttons = mbsOK;
    // The button Return presses, drawn as the default (a button the row lacks: its first); also the answer when
    // no user interface exists.
    TModalResult Default = mrOk;
    // Captions in place of the standard ones, by the answer of their button: {mrYes, "Save all"}.
    std::vector<std::pair<TModalResult, std::string>> Captions{};
};

// The keys' rule for every form of the program: the message boxes and the other dialogs (text, file and font), the
// game's request forms and the settings window. A form gives two of its buttons a role. The default is drawn lit and
// Return presses it; where the keyboard's focus or the pointer takes the light to another button, that one is the
// default. The cancel is the way back that loses nothing: Esc and the title bar's close press it. A form without a
// cancel waits for its answer (a question whose buttons each decide something): neither key does anything there. A
// notice, whose one button only closes it, has that button in both roles.
enum TFormKey { fkReturn, fkEscape }; // the title bar's close goes as Esc

// A form's buttons by their roles, each known by what the form calls its buttons (an answer, a button id, a
// widget); none where the form has no button in the role.
template <class TButtonId> struct TFormRoles {
    std::optional<TButtonId> Default, Cancel;

    bool operator==(const TFormRoles&) const = default;
};

// The button a key presses on a form with these roles; none: the form waits for its answer.
template <class TButtonId> std::optional<TButtonId> KeyedButton(const TFormRoles<TButtonId>& roles, TFormKey key)
{
    return key == fkReturn ? roles.Default : roles.Cancel;
}

// The answers of the row's buttons, in the order they stand.
std::vector<TModalResult> MessageBoxAnswers(TMsgDlgButtons buttons);
// A message box's roles, by the answers of its buttons: the default is the request's where its row shows it, else
// the row's first; the cancel is Cancel where the row has it, OK on a notice (a row of OK alone), and none on a
// question without Cancel.
TFormRoles<TModalResult> MessageBoxRoles(const TMessageBoxRequest& request);
// The caption of the button that gives the answer: the request's own, else empty (the standard one).
std::string ButtonCaption(const TMessageBoxRequest& request, TModalResult answer);

// A save dialog for picture files; read-only files are neither offered nor accepted as the answer.
struct TSavePictureRequest {
    std::string Title;              // empty: the dialog's own title
    std::string FileName;           // the initial name
};

enum TFileDialogKind { fdOpen, fdSave };

// An open or save dialog. Filter is "description|patterns|description|patterns...", the patterns of one entry
// separated by ';' ("Map files (*.map)|*.map|All files (*.*)|*.*"); a chosen name without an extension gets
// DefaultExt (without its dot).
struct TFileDialogRequest {
    TFileDialogKind Kind = fdOpen;
    std::string Title;              // empty: the dialog's own title
    std::string Filter;
    std::string DefaultExt;
    std::string FileName;           // the initial name
};

// A line of text asked for: Prompt above a box that starts with Value.
struct TInputQueryRequest {
    std::string Caption;            // empty: the application's title
    std::string Prompt;
    std::string Value;
};

struct TDialogFilterEntry {
    std::string Description;
    std::vector<std::string> Patterns;
};

// The entries of a dialog filter; an entry without patterns takes every file ("*").
std::vector<TDialogFilterEntry> ParseDialogFilter(const std::string& Filter);

// A font as the font dialog shows and answers it: the face name the program uses, Height in pixels as fonts
// keep it (negative: the height of the characters), the styles (1 bold, 2 italic, 4 underline, 8 strike-out)
// and the colour ($00BBGGRR).
struct TDialogFont {
    std::string Name;
    int32_t Height = -11;
    uint8_t Style = 0;
    int32_t Color = 0;

    bool operator==(const TDialogFont&) const = default;
};

using TMessageBoxHook = std::function<TModalResult(const TMessageBoxRequest&)>;
// Answers true with the chosen name on OK, false on cancel.
using TSavePictureDialogHook = std::function<bool(const TSavePictureRequest&, std::string& chosenName)>;
// Answers true with the chosen name on OK, false on cancel.
using TFileDialogHook = std::function<bool(const TFileDialogRequest&, std::string& chosenName)>;
// Answers true with the text typed on OK, false on cancel.
using TInputQueryHook = std::function<bool(const TInputQueryRequest&, std::string& typed)>;
// Shows the font and answers true with the chosen one on OK, false on cancel.
using TFontDialogHook = std::function<bool(const TDialogFont& font, TDialogFont& chosen)>;

// An empty hook restores the default.
void SetMessageBoxHook(TMessageBoxHook hook);
void SetSavePictureDialogHook(TSavePictureDialogHook hook);
void SetFileDialogHook(TFileDialogHook hook);
void SetInputQueryHook(TInputQueryHook hook);
void SetFontDialogHook(TFontDialogHook hook);

// Whether a dialog (a message box, a question, a file, picture or font dialog) waits for its answer now: the
// program's own time can stand still meanwhile, though the dialog's wait runs its frames.
bool DialogOpen();

TModalResult ShowMessageBox(const TMessageBoxRequest& request);
// A message box's text broken into lines of at most width characters, so that it stays inside the box: at
// blanks where it can, else (a long path or value with no blank) inside the word. Line breaks of the text stay.
std::string WrapMessageText(std::string_view text, std::size_t width);
bool ShowSavePictureDialog(const TSavePictureRequest& request, std::string& chosenName);
// True with the chosen name (the default extension added) on OK; false, chosenName untouched, on cancel.
bool ShowFileDialog(const TFileDialogRequest& request, std::string& chosenName);
// True with the text typed in value on OK; false, value untouched, on cancel (and without a user interface).
bool InputQuery(const TInputQueryRequest& request, std::string& value);
// True with the chosen font in font on OK; false, font untouched, on cancel.
bool ShowFontDialog(TDialogFont& font);
