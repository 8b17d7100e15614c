#include "UGH_unsavedwork.h"

#include "Dialogs.h"
#include "Forms.h"

#include <algorithm>
#include <vector>

namespace {

// The works registered now, in the order they came.
std::vector<TUnsavedWork*>& Registered()
{
    static std::vector<TUnsavedWork*> works;
    return works;
}

} // namespace

bool MayDropUnsavedWork(const TUnsavedWork& work)
{
    if (!work.Changed || !work.Changed()) return true;
    TMessageBoxRequest request;
    request.Kind = mtConfirmation;
    request.Caption = Application ? Application->Title() : std::string();
    request.Text = (work.What ? work.What() : std::string("The editor")) + " has changes that are not saved. Save them?";
    request.Buttons = mbsYesNoCancel;
    // Without a user to answer, nothing is lost.
    request.Default = mrCancel;
    switch (ShowMessageBox(request)) {
    case mrYes: return work.Save && work.Save();
    case mrNo:
        if (work.Drop) work.Drop();
        return true;
    default: return false;
    }
}

void TUnsavedWorkRegistration::Register(TUnsavedWork work)
{
    FWork = std::make_unique<TUnsavedWork>(std::move(work));
    Registered().push_back(FWork.get());
    if (TForm* window = FWork->Window) {
        // Closing the window asks after what asked before (another work of the same window).
        window->OnCloseQuery = [before = std::move(window->OnCloseQuery), work = FWork.get()](TObject* sender,
                                                                                               bool& canClose) {
            if (before) before(sender, canClose);
            if (canClose) canClose = MayDropUnsavedWork(*work);
        };
    }
}

TUnsavedWorkRegistration::~TUnsavedWorkRegistration()
{
    if (!FWork) return;
    auto& works = Registered();
    works.erase(std::remove(works.begin(), works.end(), FWork.get()), works.end());
}

bool TUnsavedWorkRegistration::MayDrop() const { return !FWork || MayDropUnsavedWork(*FWork); }

bool MayDropAllUnsavedWork(TWorkScope scope)
{
    // A copy: a save may show or hide windows, but registers nothing.
    const std::vector<TUnsavedWork*> works = Registered();
    for (const TUnsavedWork* work : works) {
        if (scope == TWorkScope::Level && !work->OfTheLevel) continue;
        if (work->Window && work->Window->Visible() && !MayDropUnsavedWork(*work)) return false;
    }
    return true;
}

void ShowEditorWindow(TForm& window)
{
    window.Show();
    window.SetActiveControl(nullptr);
}
