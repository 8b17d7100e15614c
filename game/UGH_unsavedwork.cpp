#include "UGH_unsavedwork.h"

#include "Dialogs.h"
#include "Forms.h"
#include "TextEncoding.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <optional>
#include <vector>

namespace {

// The works registered now, in the order they came.
std::vector<TUnsavedWork*>& Registered()
{
    static std::vector<TUnsavedWork*> works;
    return works;
}

} // namespace

namespace {

// A message box wraps lines at 80 characters; at 600 pixels high the screen holds about 24 lines of a box with its
// title and buttons.
constexpr std::size_t cMostLineLength = 4 * 80, cMostLines = 20;

// The byte offsets of the text's characters, and its length in bytes at the end.
std::vector<std::size_t> CharacterStarts(std::string_view text)
{
    std::vector<std::size_t> starts;
    for (std::size_t pos = 0; pos < text.size();) {
        starts.push_back(pos);
        NextUtf8CodePoint(text, pos);
    }
    starts.push_back(text.size());
    return starts;
}

} // namespace

std::string CutText(std::string_view text, std::size_t most)
{
    const std::vector<std::size_t> starts = CharacterStarts(text);
    const std::size_t length = starts.size() - 1;
    if (length <= most) return std::string(text);
    const std::string_view gap = "...";
    const std::size_t kept = most > gap.size() ? most - gap.size() : 0;
    const std::size_t head = (kept + 1) / 2, tail = kept / 2;
    return std::string(text.substr(0, starts[head])) + std::string(gap) +
           std::string(text.substr(starts[length - tail]));
}

std::string FitMessageText(std::string_view text)
{
    std::string fitted;
    std::size_t lines = 0;
    for (std::size_t start = 0; start <= text.size();) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        if (++lines > cMostLines) {
            fitted += "...";
            break;
        }
        if (lines > 1) fitted += '\n';
        fitted += CutText(text.substr(start, end - start), cMostLineLength);
        start = end + 1;
    }
    return fitted;
}

namespace {

// The question about unsaved work, its text fitted to the screen; without a user to answer, nothing is lost.
TModalResult AskAboutWork(const std::string& what, const std::string& question, TMsgDlgButtons buttons)
{
    TMessageBoxRequest request;
    request.Kind = mtConfirmation;
    request.Caption = Application ? Application->Title() : std::string();
    request.Text = FitMessageText(what + " has changes that are not saved. " + question);
    request.Buttons = buttons;
    request.Default = buttons == mbsYesNo ? mrYes : mrCancel;
    return ShowMessageBox(request);
}

std::string WhatOf(const TUnsavedWork& work) { return work.What ? work.What() : std::string("The editor"); }

bool Shown(const TUnsavedWork& work) { return work.Window && work.Window->Visible(); }

bool HasChanges(const TUnsavedWork& work) { return work.Changed && work.Changed(); }

// What a file holds, to tell whether it was written since: its bytes' hash, none while it is missing.
std::optional<std::size_t> FileFingerprint(const std::string& fileName)
{
    std::ifstream in(fileName, std::ios::binary);
    if (!in) return std::nullopt;
    const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    return std::hash<std::string>{}(bytes);
}

// Work that play took out of its window, with the save that writes it where it came from, and what the files that
// save writes over held when the work was set apart (or when a work set apart before it was last written into them).
struct TWorkApart {
    std::string What;
    TSetApartSave Save;
    std::vector<std::optional<std::size_t>> Held;

    void TakeFingerprints()
    {
        Held.clear();
        for (const std::string& file : Save.Files) Held.push_back(FileFingerprint(file));
    }
    // Whether a file was saved since: something newer than the work is in it.
    bool SavedSince() const
    {
        for (std::size_t i = 0; i < Save.Files.size(); ++i)
            if (FileFingerprint(Save.Files[i]) != Held[i]) return true;
        return false;
    }
};

std::vector<TWorkApart>& Apart()
{
    static std::vector<TWorkApart> works;
    return works;
}

// The level's work taken out of the shown windows before play replaces the level without waiting: first the works
// that go into the level's tables, then the level itself (when it or they changed it).
void SetLevelWorkApart()
{
    const std::vector<TUnsavedWork*> works = Registered();
    bool intoTheLevel = false;
    for (const bool holders : {false, true})
        for (TUnsavedWork* work : works) {
            if (!work->OfTheLevel || work->HoldsTheLevel != holders || !Shown(*work)) continue;
            if (!HasChanges(*work) && !(holders && intoTheLevel)) continue;
            const std::string what = WhatOf(*work);
            if (!work->SetApart) {
                // Nothing can keep it: asked now, with no way to stay.
                if (AskAboutWork(what, "Play leaves the level: save them now?", mbsYesNo) == mrYes && work->Save)
                    work->Save();
            } else if (TSetApartSave save = work->SetApart()) {
                Apart().push_back({what, std::move(save), {}});
                Apart().back().TakeFingerprints();
            } else {
                intoTheLevel = true;
            }
            // The window's copy is taken or answered: it shows the new level from here.
            if (work->Drop) work->Drop();
        }
}

} // namespace

bool MayDropUnsavedWork(const TUnsavedWork& work)
{
    AskAboutWorkSetApart();
    if (!HasChanges(work)) return true;
    switch (AskAboutWork(WhatOf(work), "Save them?", mbsYesNoCancel)) {
    case mrYes: return work.Save && work.Save();
    case mrNo:
        if (work.Drop) work.Drop();
        return true;
    default: return false;
    }
}

void AskAboutWorkSetApart()
{
    // A save's own questions (a file to choose, a value refused) do not ask again.
    static bool asking = false;
    if (asking) return;
    asking = true;
    auto& apart = Apart();
    while (!apart.empty()) {
        const TWorkApart& work = apart.front();
        const std::string question =
            work.SavedSince() ? "Play has gone on to another level since, and its files were saved again after that: "
                                "Yes writes these older changes over that newer save. Save them into the map they were "
                                "made on?"
                              : "Play has gone on to another level since. Save them into the map they were made on?";
        const TModalResult answer = AskAboutWork(work.What, question, mbsYesNoCancel);
        if (answer == mrCancel || (answer == mrYes && !work.Save.Save())) break;
        // What it wrote is older than the works set apart after it, which may be written over it.
        const std::vector<std::string> written = answer == mrYes ? work.Save.Files : std::vector<std::string>{};
        apart.erase(apart.begin());
        for (TWorkApart& later : apart)
            for (std::size_t i = 0; i < later.Save.Files.size(); ++i)
                if (std::find(written.begin(), written.end(), later.Save.Files[i]) != written.end())
                    later.Held[i] = FileFingerprint(later.Save.Files[i]);
    }
    asking = false;
}

std::vector<std::string> WorkSetApart()
{
    std::vector<std::string> names;
    for (const TWorkApart& work : Apart()) names.push_back(work.What);
    return names;
}

bool MayPlayReplaceLevel(TPlayWaits waits)
{
    if (waits == TPlayWaits::Yes) return MayDropAllUnsavedWork(TWorkScope::Level);
    SetLevelWorkApart();
    return true;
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
    AskAboutWorkSetApart();
    if (scope == TWorkScope::All && !Apart().empty()) return false;
    // A copy: a save may show or hide windows, but registers nothing.
    const std::vector<TUnsavedWork*> works = Registered();
    for (const TUnsavedWork* work : works) {
        if (scope == TWorkScope::Level && !work->OfTheLevel) continue;
        if (Shown(*work) && !MayDropUnsavedWork(*work)) return false;
    }
    return true;
}

std::vector<TForm*> UnsavedWorkWindows()
{
    std::vector<TForm*> windows;
    for (const TUnsavedWork* work : Registered())
        if (work->Window && std::find(windows.begin(), windows.end(), work->Window) == windows.end())
            windows.push_back(work->Window);
    return windows;
}

void ShowEditorWindow(TForm& window)
{
    window.Show();
    window.SetActiveControl(nullptr);
    // The editor is used again: the work play set apart is answered before it.
    AskAboutWorkSetApart();
}
