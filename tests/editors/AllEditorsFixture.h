// The editors over the demo adventure, as EditorFixture gives them, with every other editor window made too and
// known to the game by its global (Form3 ... Form17), as the program makes them: the card, character, variable,
// item, text, perk, monster-list, debug, free-mesh and light-source windows, unshown.
#pragma once

#include "UFreeMeshEd.h"
#include "UGHDebug.h"
#include "UGHItemedit.h"
#include "UGHLSourc.h"
#include "UGHMonsterlist.h"
#include "UGHPerkEdit.h"
#include "UGHcardedit.h"
#include "UGHcharedit.h"
#include "UGHtextedit.h"
#include "Utalismanedit.h"

#include "EditorFixture.h"
#include "GLWin32Viewer.h"
#include "UGH_editwork.h"
#include "UGH_unsavedwork.h"

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// A user's choice of line index in a list or combo box, or of text in a box, then the control that loads it;
// false when the key has no such line.
inline bool Choose(const TBoundControl& key, int index, const std::string& text)
{
    if (auto* list = dynamic_cast<TListBox*>(key.Control)) {
        if (index >= list->Items()->Count()) return false;
        list->SetItemIndex(index);
    } else if (auto* combo = dynamic_cast<TComboBox*>(key.Control)) {
        if (index >= combo->Items()->Count()) return false;
        combo->SetItemIndex(index);
        if (key.Load == key.Control) {
            if (combo->OnChange) combo->OnChange(combo);
            return true;
        }
    } else if (auto* box = dynamic_cast<TEdit*>(key.Control)) {
        if (!key.Whole) return false;
        box->SetText(text);
    } else {
        return false;
    }
    if (key.Load && key.Load->OnClick) key.Load->OnClick(key.Load);
    return true;
}

// The keys of a record that load another.
inline std::vector<TBoundControl> Keys(const TRecordPart& record)
{
    std::vector<TBoundControl> keys;
    for (const TBoundControl& control : record.Controls())
        if (control.Role == TBoundRole::Key && control.Load) keys.push_back(control);
    return keys;
}

// Each key of the record shows its first record.
inline void ShowFirstRecord(const TRecordPart& record)
{
    for (const TBoundControl& key : Keys(record)) Choose(key, 0, std::to_string(std::max(key.Range.Lo, 0)));
}

class AllEditorsFixture : public EditorFixture {
protected:
    void SetUp() override
    {
        EditorFixture::SetUp();
        // Made as the program makes them: after the start-up has chosen the data folder and the language, which some
        // of them take when they are made.
        card.reset(new TForm3(nullptr));
        character.reset(new TForm4(nullptr));
        variables.reset(new TForm6(nullptr));
        item.reset(new TForm7(nullptr));
        text.reset(new TForm8(nullptr));
        perk.reset(new TForm11(nullptr));
        monsterList.reset(new TForm13(nullptr));
        debug.reset(new TForm14(nullptr));
        freeMesh.reset(new TForm16(nullptr));
        lights.reset(new TForm17(nullptr));
        Form3 = card.get();
        Form4 = character.get();
        Form6 = variables.get();
        Form7 = item.get();
        Form8 = text.get();
        Form11 = perk.get();
        Form13 = monsterList.get();
        Form14 = debug.get();
        Form16 = freeMesh.get();
        Form17 = lights.get();
        // The previews render through OpenGL, which a window without a display has not: shown, the windows keep
        // them out.
        freeMesh->VAVodadViewer1->SetParent(nullptr);
        character->VAVodadViewer1->SetParent(nullptr);
    }
    void TearDown() override
    {
        Form3 = nullptr;
        Form4 = nullptr;
        Form6 = nullptr;
        Form7 = nullptr;
        Form8 = nullptr;
        Form11 = nullptr;
        Form13 = nullptr;
        Form14 = nullptr;
        Form16 = nullptr;
        Form17 = nullptr;
        EditorFixture::TearDown();
    }

    // A path of the program that replaces what the window shows: it must ask about the window's unsaved work first.
    struct TWorkTrigger {
        const char* Name;
        std::function<void()> Run;
    };
    // The paths every editor window meets: closing it, quitting the game, a new game and loading one.
    std::vector<TWorkTrigger> PathsThatReplaceTheWork(TForm& window)
    {
        return {
            {"closing the window", [&window] { window.Close(); }},
            {"quitting the game",
             [this] {
                 answers.push_back(mrYes); // the game's own question: quit
                 bool canClose = true;
                 main->FormCloseQuery(main.get(), canClose);
                 EXPECT_FALSE(canClose);
             }},
            {"a new game", [this] { main->NGLaunch(); }},
            {"loading the game", [this] { main->LoadGame(); }},
        };
    }

    // The editor windows, found from the program: the map editor, then each
    // window an entry of its Editors menu shows (of the windows with registered
    // work, the one that shows once the entry is clicked).
    std::vector<TForm*> EditorWindows()
    {
        std::vector<TForm*> windows{editor.get()};
        const std::vector<TForm*> known = UnsavedWorkWindows();
        TMenuItem& menu = *editor->EditorsMenu;
        for (int i = 0; i < menu.Count(); ++i) {
            for (TForm* window : known)
                if (window != editor.get()) window->Hide();
            menu.Items(i)->Click();
            std::vector<TForm*> shown;
            for (TForm* window : known)
                if (window != editor.get() && window->Visible()) shown.push_back(window);
            EXPECT_EQ(shown.size(), 1u) << "\"" << menu.Items(i)->Caption()
                                        << "\" shows no window with registered work, or several";
            if (shown.size() == 1) windows.push_back(shown[0]);
        }
        return windows;
    }

    template <class T> using TWindow = std::unique_ptr<T, TFreeDeleter>;
    TWindow<TForm3> card;
    TWindow<TForm4> character;
    TWindow<TForm6> variables;
    TWindow<TForm7> item;
    TWindow<TForm8> text;
    TWindow<TForm11> perk;
    TWindow<TForm13> monsterList;
    TWindow<TForm14> debug;
    TWindow<TForm16> freeMesh;
    TWindow<TForm17> lights;
};
