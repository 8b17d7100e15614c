// The editor windows as the running game has them, read from the program: the map editor (the game's F4) and the
// window each entry of its Editors menu opens; and their work as a user changes it.
#pragma once

#include "Forms.h"
#include "Menus.h"
#include "StdCtrls.h"
#include "UGH_editwork.h"
#include "UGH_fieldbindings.h"
#include "UGH_unsavedwork.h"
#include "UGHmapedit.h"

#include <gtest/gtest.h>

#include <vector>

// Every editor window but the map editor hidden.
inline void HideEditorWindows()
{
    for (TForm* window : UnsavedWorkWindows())
        if (window != Form2) window->Hide();
    Application->ProcessMessages();
}

// An entry of the map editor's Editors menu and the window it opens.
struct TMenuWindow {
    TMenuItem* Entry;
    TForm* Window;
};

// The windows the map editor's Editors menu opens, read from the menu: each entry clicked while no other editor
// window shows, and the window with registered work that it shows; hidden again. An entry that shows none, or
// several, fails the test.
inline std::vector<TMenuWindow> EditorsMenuWindows()
{
    std::vector<TMenuWindow> windows;
    TMenuItem& menu = *Form2->EditorsMenu;
    for (int i = 0; i < menu.Count(); ++i) {
        TMenuItem* entry = menu.Items(i);
        HideEditorWindows();
        entry->Click();
        std::vector<TForm*> shown;
        for (TForm* window : UnsavedWorkWindows())
            if (window != Form2 && window->Visible()) shown.push_back(window);
        EXPECT_EQ(shown.size(), 1u) << "the entry \"" << entry->Caption() << "\" shows one editor window";
        if (shown.size() == 1) windows.push_back({entry, shown[0]});
    }
    HideEditorWindows();
    return windows;
}

inline bool WorkChanged(const TForm& window)
{
    for (const TEditorWork* work : EditorWorks(window))
        if (work->Changed()) return true;
    return false;
}

// The window's work changed as the user changes it: the shown boxes of its record tables, one after another, until
// the work has changes (a text box a digit more, a check box's tick turned, a list's first tick turned). False where
// none of them changes it.
inline bool ChangeWork(TForm& window)
{
    for (const TBoundControl& bound : BoundControls(window)) {
        if (!bound.Shown || !bound.Control->Showing()) continue;
        if (auto* edit = dynamic_cast<TEdit*>(bound.Control))
            edit->SetText(edit->Text() + "1");
        else if (auto* memo = dynamic_cast<TMemo*>(bound.Control))
            memo->SetText(memo->Text() + "1");
        else if (auto* box = dynamic_cast<TCheckBox*>(bound.Control))
            box->SetChecked(!box->Checked());
        else if (auto* list = dynamic_cast<TCheckListBox*>(bound.Control); list && list->Items()->Count() > 0)
            list->SetChecked(0, !list->Checked(0));
        if (WorkChanged(window)) return true;
    }
    return false;
}
