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

#include <functional>
#include <memory>
#include <vector>

class AllEditorsFixture : public EditorFixture {
protected:
    void SetUp() override
    {
        EditorFixture::SetUp();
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

    template <class T> using TWindow = std::unique_ptr<T, TFreeDeleter>;
    TWindow<TForm3> card{new TForm3(nullptr)};
    TWindow<TForm4> character{new TForm4(nullptr)};
    TWindow<TForm6> variables{new TForm6(nullptr)};
    TWindow<TForm7> item{new TForm7(nullptr)};
    TWindow<TForm8> text{new TForm8(nullptr)};
    TWindow<TForm11> perk{new TForm11(nullptr)};
    TWindow<TForm13> monsterList{new TForm13(nullptr)};
    TWindow<TForm14> debug{new TForm14(nullptr)};
    TWindow<TForm16> freeMesh{new TForm16(nullptr)};
    TWindow<TForm17> lights{new TForm17(nullptr)};
};
