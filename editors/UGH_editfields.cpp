/*
 * Runs editor commands and shows their message boxes. Each error, note, question and save
 * confirmation goes through one private builder, which takes the application's title as the
 * caption and fits the text to the box. EditorCommand turns a thrown Exception into an error box
 * and a false result. ListOfFiles names saved and removed files briefly for ConfirmSaved.
 * MakeShownTimer ties a timer to the times its form is shown.
 */
#include "UGH_editfields.h"

#include "Dialogs.h"
#include "ExtCtrls.h"
#include "Forms.h"
#include "SysUtils.h"
#include "UGH_editdata.h"
#include "UGH_unsavedwork.h"

TTimer* MakeShownTimer(TForm& form, uint32_t interval, TNotifyEvent onTimer, TNotifyEvent onShow)
{
    // The timer starts disabled and runs only between the form's OnShow and OnHide, which it
    // replaces; the caller's onShow runs before the timer starts.
    auto* timer = new TTimer(&form);
    timer->SetEnabled(false);
    timer->SetInterval(interval);
    timer->SetOnTimer(std::move(onTimer));
    form.OnShow = [timer, onShow = std::move(onShow)](TObject* Sender) {
        if (onShow) onShow(Sender);
        timer->SetEnabled(true);
    };
    form.OnHide = [timer](TObject*) { timer->SetEnabled(false); };
    return timer;
}

namespace {

TModalResult ShowEditorBox(TMsgDlgType kind, const std::string& text, TMsgDlgButtons buttons = mbsOK,
                           TModalResult answer = mrOk)
{
    TMessageBoxRequest request;
    request.Kind = kind;
    // With no Application the caption is left empty.
    request.Caption = Application ? Application->Title() : std::string();
    request.Text = FitMessageText(text);
    request.Buttons = buttons;
    request.Default = answer;
    return ShowMessageBox(request);
}

} // namespace

bool EditorCommand(const std::function<void()>& command)
{
    // EAbort gives false with no box; any other Exception shows its message; a throw not derived
    // from Exception passes on.
    try {
        command();
        return true;
    } catch (const EAbort&) {
    } catch (const Exception& e) {
        ShowEditorBox(mtError, e.Message());
    }
    return false;
}

void EditorNote(const std::string& text, TMsgDlgType kind) { ShowEditorBox(kind, text); }

TModalResult EditorAsk(const std::string& question, TMsgDlgButtons buttons, TModalResult answerWithoutUser)
{
    return ShowEditorBox(mtConfirmation, question, buttons, answerWithoutUser);
}

bool MaySaveOver(const std::string& what)
{
    // No is the answer given without the user, and only Yes saves over.
    return EditorAsk(what + " exists already: replace it with what the editor shows?", mbsYesNo, mrNo) == mrYes;
}

std::string ListOf(const std::vector<std::string>& items, const std::string& last)
{
    std::string text;
    // With last " and ", {"a", "b", "c"} gives "a, b and c"; a single item stands alone.
    for (std::size_t i = 0; i < items.size(); ++i) text += (i == 0 ? "" : i + 1 == items.size() ? last : ", ") + items[i];
    return text;
}

std::string ListOfFiles(const std::vector<std::string>& fileNames, const std::string& last)
{
    std::vector<std::string> shown;
    std::size_t length = 0;
    for (std::size_t i = 0; i < fileNames.size(); ++i) {
        std::string file = ShownDataPath(fileNames[i]);
        // Each name counts with 2 for its separator. The first is always listed; with five files
        // where the third overruns, the list ends with "3 more files".
        length += file.size() + 2;
        // A message box cuts a line too long for it in its middle: the files beyond the room are counted instead.
        if (length > cListedFilesLength && i > 0) {
            const std::size_t more = fileNames.size() - i;
            shown.push_back(IntToStr(static_cast<int32_t>(more)) + (more == 1 ? " more file" : " more files"));
            break;
        }
        shown.push_back(std::move(file));
    }
    return ListOf(shown, last);
}

void ConfirmSaved(const std::vector<std::string>& fileNames, const std::vector<std::string>& removed)
{
    std::string text = fileNames.empty() ? std::string() : "Saved " + ListOfFiles(fileNames);
    // One saved and one removed file read "Saved cards/5.crd; removed cards/6.crd."
    if (!removed.empty()) text += (text.empty() ? "Removed " : "; removed ") + ListOfFiles(removed);
    ShowEditorBox(mtInformation, text + ".");
}
