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
#include <optional>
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

// A field of a record changed as a user changes it, and the check that a control shows that value again.
struct TFieldChange {
    std::string Caption;
    std::function<bool()> Shows;
};

// The field control changed to another value it takes, as the user does: a number box to a neighbour within its range,
// a tick turned over, a list's next line, a memo or a text with a word more; nothing for a control that cannot change
// (a list of one line, a box that shows no number).
inline std::optional<TFieldChange> ChangeField(const TBoundControl& control)
{
    const auto shows = [&control](std::function<bool()> check) {
        return std::optional<TFieldChange>(TFieldChange{control.Caption, std::move(check)});
    };
    if (auto* list = dynamic_cast<TCheckListBox*>(control.Control)) {
        if (list->Items()->Count() == 0) return std::nullopt;
        const bool ticked = !list->Checked(0);
        list->SetChecked(0, ticked);
        if (list->OnClickCheck) list->OnClickCheck(list);
        return shows([list, ticked] { return list->Items()->Count() > 0 && list->Checked(0) == ticked; });
    }
    if (auto* tick = dynamic_cast<TButtonControl*>(control.Control)) {
        const bool ticked = !tick->Checked();
        tick->SetChecked(ticked);
        return shows([tick, ticked] { return tick->Checked() == ticked; });
    }
    if (auto* combo = dynamic_cast<TComboBox*>(control.Control)) {
        const int count = combo->Items()->Count();
        if (count < 2 && combo->Style() != csDropDownList) {
            combo->SetText(combo->Text() + "e");
            return shows([combo, text = combo->Text()] { return combo->Text() == text; });
        }
        if (count < 2) return std::nullopt;
        const int line = (combo->ItemIndex() + 1) % count;
        combo->SetItemIndex(line);
        if (combo->OnChange) combo->OnChange(combo);
        return shows([combo, line] { return combo->ItemIndex() == line; });
    }
    if (auto* memo = dynamic_cast<TMemo*>(control.Control)) {
        memo->SetText(memo->Text() + "edited\r\n");
        return shows([memo, text = memo->Text()] { return memo->Text() == text; });
    }
    auto* box = dynamic_cast<TEdit*>(control.Control);
    if (!box) return std::nullopt;
    std::string text;
    int32_t value = 0;
    // A text box may hold a number (a variable's value): it changes as a number does.
    if (control.Whole || (!control.Reals && TryStrToInt(box->Text(), value))) {
        if (!TryStrToInt(box->Text(), value)) return std::nullopt;
        if (value < control.Range.Hi) text = std::to_string(value + 1);
        else if (value > control.Range.Lo) text = std::to_string(value - 1);
        else return std::nullopt;
    } else if (control.Reals) {
        double value = 0;
        if (!TryStrToFloat(box->Text(), value)) return std::nullopt;
        text = FloatToStr(value + 1 <= control.Reals->Hi ? value + 1 : value - 1);
    } else {
        text = box->Text() + "e";
    }
    box->SetText(text);
    return shows([box, text] { return box->Text() == text; });
}

// Some field of the record changed (Changed() tells so): of the fields the record shows now, numbers first, then
// ticks and lists, then texts; nothing when no field can change. Ids are left, as another id may name no record.
inline std::optional<TFieldChange> ChangeSomeField(TRecordPart& record)
{
    const auto rank = [](const TBoundControl& control) {
        if (control.Whole || control.Reals) return 0;
        if (dynamic_cast<TButtonControl*>(control.Control) || dynamic_cast<TComboBox*>(control.Control) ||
            dynamic_cast<TCheckListBox*>(control.Control))
            return 1;
        return 2;
    };
    for (int wanted = 0; wanted <= 2; ++wanted)
        for (const TBoundControl& control : record.Controls()) {
            if (control.Role != TBoundRole::Field || control.Kind || rank(control) != wanted ||
                !control.Control->Visible())
                continue;
            if (std::optional<TFieldChange> change = ChangeField(control)) {
                if (record.Changed()) return change;
                record.Drop();
            }
        }
    return std::nullopt;
}

class AllEditorsFixture : public EditorFixture {
protected:
    void SetUp() override
    {
        EditorFixture::SetUp();
        // The lists the game reads at its start, which some windows show.
        spritelist = ReadSpriteList(GamePath("\\textures\\spritelist.txt"));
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
