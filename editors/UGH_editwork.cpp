#include "UGH_editwork.h"

#include "StdCtrls.h"
#include "StringLists.h"

#include <algorithm>

TShownValues& TShownValues::Watch(std::initializer_list<TWinControl*> controls)
{
    FControls.insert(FControls.end(), controls.begin(), controls.end());
    return *this;
}

std::string TShownValues::Values() const
{
    // Each value ends with a character no box text holds, so that values cannot run into each other.
    std::string values;
    const auto add = [&values](const std::string& value) {
        values += value;
        values += '\x1f';
    };
    for (const TWinControl* control : FControls) {
        if (const auto* edit = dynamic_cast<const TEdit*>(control)) add(edit->Text());
        else if (const auto* memo = dynamic_cast<const TMemo*>(control)) add(memo->Text());
        else if (const auto* check = dynamic_cast<const TButtonControl*>(control)) add(check->Checked() ? "1" : "0");
        else if (const auto* combo = dynamic_cast<const TComboBox*>(control))
            add(std::to_string(combo->ItemIndex()) + combo->Text());
        else if (const auto* ticks = dynamic_cast<const TCheckListBox*>(control)) {
            std::string line;
            for (int i = 0; i < ticks->Items()->Count(); ++i) line += ticks->Checked(i) ? '1' : '0';
            add(line);
        }
    }
    return values;
}

TShownValues& TEditorWork::AddPart(std::function<bool()> save)
{
    TShownValues& shown = FShown.emplace_back();
    AddPart([&shown] { return shown.Changed(); }, std::move(save), [&shown] { shown.Keep(); });
    return shown;
}

void TEditorWork::AddPart(std::function<bool()> changed, std::function<bool()> save, std::function<void()> keep)
{
    FParts.push_back({std::move(changed), std::move(save), std::move(keep)});
}

void TEditorWork::Register(TForm* window, std::function<std::string()> what, bool ofTheLevel)
{
    Keep();
    FRegistration.Register(TUnsavedWork{window, std::move(what), [this] { return Changed(); },
                                        [this] {
                                            for (TPart& part : FParts) {
                                                if (!part.Changed()) continue;
                                                if (!part.Save()) return false;
                                                part.Keep();
                                            }
                                            return true;
                                        },
                                        [this] { Keep(); }, ofTheLevel});
}

bool TEditorWork::Changed() const
{
    return std::any_of(FParts.begin(), FParts.end(), [](const TPart& part) { return part.Changed(); });
}

void TEditorWork::Keep()
{
    for (TPart& part : FParts) part.Keep();
}
