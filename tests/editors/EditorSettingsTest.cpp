// The settings of every editor window the program opens (a language, a mode, a check box of the view), found in the
// windows' record tables: changed as the user changes them while every box of the window holds typed work, none
// replaces a typed value without the question about it, and Cancel to that question keeps the setting as it was.
#include "AllEditorsFixture.h"

#include <gmock/gmock.h>

#include <map>
#include <string>
#include <vector>

namespace {

class EditorSettings : public AllEditorsFixture {
protected:
    void SetUp() override
    {
        AllEditorsFixture::SetUp();
        editor->FormShow(editor.get());
    }
};

// What a control shows: its text, or its tick.
std::string Shown(const TWinControl* control)
{
    if (const auto* box = dynamic_cast<const TEdit*>(control)) return box->Text();
    if (const auto* memo = dynamic_cast<const TMemo*>(control)) return memo->Text();
    if (const auto* list = dynamic_cast<const TComboBox*>(control)) return list->Text();
    if (const auto* tick = dynamic_cast<const TButtonControl*>(control)) return tick->Checked() ? "ticked" : "unticked";
    return {};
}

// The control set to show text or a tick as the user sets it (a list's item chosen, or its text typed), its handler run.
void Set(TWinControl* control, const std::string& text)
{
    if (auto* box = dynamic_cast<TEdit*>(control)) {
        box->SetText(text);
    } else if (auto* memo = dynamic_cast<TMemo*>(control)) {
        memo->SetText(text);
    } else if (auto* list = dynamic_cast<TComboBox*>(control)) {
        list->SetText(text);
        if (list->OnChange) list->OnChange(list);
    } else if (auto* tick = dynamic_cast<TButtonControl*>(control)) {
        tick->SetChecked(text == "ticked");
    }
}

// Another value for the control than it shows: a whole number one off within its range, another item of a list,
// the other tick, a text with more typed.
std::string Another(const TBoundControl& bound)
{
    const std::string shown = Shown(bound.Control);
    if (dynamic_cast<const TButtonControl*>(bound.Control)) return shown == "ticked" ? "unticked" : "ticked";
    if (const auto* list = dynamic_cast<const TComboBox*>(bound.Control); list && list->Items()->Count() > 1)
        return list->Items()->Get((list->ItemIndex() + 1) % list->Items()->Count());
    int32_t value = 0;
    if (bound.Whole && TryStrToInt(shown, value))
        return std::to_string(value < bound.Range.Hi ? value + 1 : value - 1);
    return shown + "1";
}

TEST_F(EditorSettings, NoSettingReplacesATypedValueUnaskedAndCancelKeepsIt)
{
    for (TForm* window : EditorWindows()) {
        window->Show();
        for (TEditorWork* work : EditorWorks(*window))
            for (TRecordPart* record : work->Records()) ShowFirstRecord(*record);
        // Every field typed into.
        std::map<TWinControl*, std::string> typed;
        for (const TBoundControl& bound : BoundControls(*window)) {
            if (bound.Role == TBoundRole::Field && !bound.Reals && bound.Control->Visible())
                Set(bound.Control, Another(bound));
        }
        for (const TBoundControl& bound : BoundControls(*window))
            if (bound.Role == TBoundRole::Field) typed[bound.Control] = Shown(bound.Control);

        for (const TBoundControl& setting : BoundControls(*window)) {
            if (setting.Role != TBoundRole::Setting) continue;
            SCOPED_TRACE(window->Caption() + ": " + setting.Caption);
            const std::string before = Shown(setting.Control);
            messages.clear();
            answers.clear(); // every question answered Cancel, its default
            Set(setting.Control, Another(setting));
            for (const auto& [control, text] : typed)
                EXPECT_EQ(Shown(control), text) << "a typed value was replaced";
            bool asked = false;
            for (const std::string& message : messages)
                asked = asked || message.find("has changes that are not saved") != std::string::npos;
            if (asked) {
                EXPECT_EQ(Shown(setting.Control), before) << "Cancel keeps the setting";
            }
            Set(setting.Control, before);
        }
        answers.assign(8, mrNo);
        for (TEditorWork* work : EditorWorks(*window)) work->Drop();
        window->Close();
        answers.clear();
    }
}

} // namespace
