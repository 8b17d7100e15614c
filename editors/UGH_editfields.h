// How the content editors make their controls and speak to the user: commands that end with a message when a box
// is refused or a data file cannot be read or written, notes, questions and the word that a save wrote its files.
// What they share besides: boxes read as values (UGH_editboxes.h), data files (UGH_editdata.h) and the table per
// record that binds its fields to the controls that show them (UGH_fieldbindings.h).
#pragma once

#include "Dialogs.h"
#include "StdCtrls.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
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
// Yes to "<what> exists already: replace it?"; false on No and without a user. The record tables ask it
// (TFieldBindings::MaySaveUnder).
bool MaySaveOver(const std::string& what);
// The items as the messages list them: "a", "a and b", "a, b and c"; last joins the last two.
std::string ListOf(const std::vector<std::string>& items, const std::string& last = " and ");
// The characters a list of files takes in a message before the files beyond are counted: two lists and the words
// around them fit in a line of a message box, which cuts a longer one in its middle.
constexpr std::size_t cListedFilesLength = 120;
// The files as ListOf lists them, each named whole as ShownDataPath names it; where they run past
// cListedFilesLength characters, the rest counted: "a, b and 7 more files".
std::string ListOfFiles(const std::vector<std::string>& fileNames, const std::string& last = " and ");
// Tells the user that a save wrote its files: "Saved <file>." or "Saved <file> and <file>.", each named as
// ShownDataPath names it, and the files it removed (a field cleared): "Saved <file>; removed <file>.". Every save
// command of the editors ends with it, or with the message of its failure (EditorCommand).
void ConfirmSaved(const std::vector<std::string>& fileNames, const std::vector<std::string>& removed = {});
