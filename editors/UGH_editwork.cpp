/*
 * Keeps a list of every registered work so that a window's works and their bound controls can be
 * found from the window alone. Each work holds its parts as changed, save, keep and drop
 * callbacks, with a record pointer when the part is a TRecordPart. Parts must be added before
 * Register, which keeps them as unchanged and hands the registration closures that call back into
 * this work. The destructor takes the work off the list.
 */
#include "UGH_editwork.h"

#include <algorithm>

namespace {

// The works registered now, in the order they came.
std::vector<TEditorWork*>& Works()
{
    // Holds pointers it does not own; a work's destructor removes its own entry.
    static std::vector<TEditorWork*> works;
    return works;
}

} // namespace

// Removes every entry of this work, so EditorWorks never returns a destroyed work.
TEditorWork::~TEditorWork() { std::erase(Works(), this); }

void TEditorWork::AddPart(TRecordPart& record, std::function<bool()> save)
{
    // The closures hold record by reference, so record must outlive this work.
    FParts.push_back({[&record] { return record.Changed(); }, std::move(save), [&record] { record.Keep(); },
                      [&record] { record.Drop(); }, &record});
}

void TEditorWork::AddPart(std::function<bool()> changed, std::function<bool()> save, std::function<void()> keep,
                          std::function<void()> drop)
{
    if (!drop) drop = keep;
    FParts.push_back({std::move(changed), std::move(save), std::move(keep), std::move(drop)});
}

void TEditorWork::Register(TForm* window, std::function<std::string()> what, bool ofTheLevel)
{
    // Keeping first makes what the parts show at registration count as unchanged.
    Keep();
    FWindow = window;
    FOfTheLevel = ofTheLevel;
    Works().push_back(this);
    FRegistration.Register(TUnsavedWork{window, std::move(what), [this] { return Changed(); },
                                        [this] { return SaveChanged(); }, [this] { Drop(); }, ofTheLevel});
}

bool TEditorWork::SaveChanged()
{
    // Saves changed parts in the order they were added; the first failed save stops the loop,
    // earlier parts stay saved and kept, later ones stay changed.
    for (TPart& part : FParts) {
        if (!part.Changed()) continue;
        if (!part.Save()) return false;
        // A part counts as unchanged only once its save has succeeded.
        part.Keep();
    }
    return true;
}

bool TEditorWork::Changed() const
{
    return std::any_of(FParts.begin(), FParts.end(), [](const TPart& part) { return part.Changed(); });
}

void TEditorWork::Keep()
{
    for (TPart& part : FParts) part.Keep();
}

void TEditorWork::Drop()
{
    for (TPart& part : FParts) part.Drop();
}

std::vector<TBoundControl> TEditorWork::Controls() const
{
    std::vector<TBoundControl> controls;
    // Parts added with callbacks alone have no Record and give no controls.
    for (const TPart& part : FParts)
        if (part.Record)
            for (TBoundControl& control : part.Record->Controls()) controls.push_back(std::move(control));
    return controls;
}

std::vector<TRecordPart*> TEditorWork::Records() const
{
    std::vector<TRecordPart*> records;
    for (const TPart& part : FParts)
        if (part.Record) records.push_back(part.Record);
    return records;
}

std::vector<TEditorWork*> EditorWorks(const TForm& window)
{
    std::vector<TEditorWork*> works;
    // Matches by window pointer, in registration order.
    for (TEditorWork* work : Works())
        if (work->Window() == &window) works.push_back(work);
    return works;
}

std::vector<TBoundControl> BoundControls(const TForm& window)
{
    std::vector<TBoundControl> controls;
    for (const TEditorWork* work : EditorWorks(window))
        for (TBoundControl& control : work->Controls()) controls.push_back(std::move(control));
    return controls;
}
