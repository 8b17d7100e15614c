// The game's windows on the X server as a player meets them, without a window manager and under openbox (which the
// test run starts for the suite where it is installed): an editor stays above the game after a click on the game,
// and only above it; a window the player opens comes up on top with the focus; full screen covers a desktop panel
// and gives the window back as it was, normal or maximised; a dialog comes up above the full-screen game; a key held
// down goes up once.
#include "Dialogs.h"
#include "GLWin32Viewer.h"
#include "GameWindow.h"
#include "MachineSkip.h"
#include "UGHLSourc.h"
#include "UGHSettings.h"
#include "UGH_data.h"
#include "UGH_unsavedwork.h"
#include "UGHmapedit.h"
#include "VirtualKeys.h"
#include "Windows.h"
#include "XServer.h"

#include <gtest/gtest.h>

#include <QtCore/QTimer>
#include <QtWidgets/QApplication>
#include <QtWidgets/QDialog>
#include <QtWidgets/QWidget>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

// After the test framework: Xlib's macros (None, Bool, Status) clash with names in other headers.
#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

namespace {

// The parameter: whether the suite runs under a window manager.
class GameWindowStacking : public GameWindow, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override
    {
        GameWindow::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_NE(X.display(), nullptr) << "no X server";
        if (GetParam() && !X.WindowManagerRuns()) SKIP_ON_THIS_MACHINE() << "openbox is not installed";
        if (!GetParam() && X.WindowManagerRuns()) {
            ASSERT_EQ(std::getenv("MIREFALL_WINDOW_MANAGER"), nullptr) << "a window manager runs where none should";
            GTEST_SKIP() << "runs without a window manager, on a session of its own (as CTest runs it)";
        }
        for (TForm* form : {static_cast<TForm*>(Form2), static_cast<TForm*>(Form5)}) form->Hide();
        ASSERT_TRUE(ProcessUntil([] { return Game().Visible(); }));
    }
    void TearDown() override
    {
        for (TForm* form : {static_cast<TForm*>(Form2), static_cast<TForm*>(Form5), static_cast<TForm*>(Form17)})
            form->Hide();
        Application->ProcessMessages();
    }
    Window GameView() { return NativeWindowOf(*Game().VAVodadViewer1); }
    // A click on the game's view where the window does not cover it.
    void ClickTheGameBeside(TForm& form)
    {
        const std::vector<int> view = X.Area(GameView()), other = X.Area(NativeWindowOf(form));
        // The view's corner farthest from the window.
        const int x = other[0] > view[0] + view[2] / 2 ? view[0] + 10 : view[0] + view[2] - 10;
        const int y = other[1] > view[1] + view[3] / 2 ? view[1] + 10 : view[1] + view[3] - 10;
        ASSERT_TRUE(X.Click(x, y)) << "the X server's test extension is not there";
        Application->ProcessMessages();
    }

    // The window's state as the window manager keeps it on the window: iconic (minimised) or not.
    bool Iconic(Window window) const
    {
        const Atom state = X.Intern("WM_STATE");
        Atom type = 0;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        const bool read = XGetWindowProperty(X.display(), window, state, 0, 1, False, state, &type, &format, &count,
                                             &after, &data) == Success;
        const bool iconic = read && data && count == 1 && format == 32 &&
                            *reinterpret_cast<unsigned long*>(data) == IconicState;
        if (data) XFree(data);
        return iconic;
    }

    static void HideAllEditors()
    {
        for (TForm* window : UnsavedWorkWindows()) window->Hide();
        Application->ProcessMessages();
    }
    // The editor window shown by open with every other hidden, as the player sees it.
    static TForm* ShownBy(const std::function<void()>& open)
    {
        HideAllEditors();
        open();
        Application->ProcessMessages();
        TForm* shown = nullptr;
        for (TForm* window : UnsavedWorkWindows())
            if (window->Visible()) shown = window;
        return shown;
    }

    // Every editor window minimised alone after it was opened, each way the player opens it: the map editor by F4
    // and by the main menu's button, every other window by its entry of the map editor's Editors menu and by its
    // toolbar button. Opened again the same way while minimised, it comes back: shown, not iconic, with the focus.
    // Then minimised, closed and opened again, the window is minimised again alone: the game stays on the screen at
    // every minimising and a moment after. The windows are the map editor and those its Editors menu and toolbar
    // show (the window with registered work that shows once the entry or button is clicked); the ways are taken in
    // parts (every parts-th from part on), so that each test stays short. Pictures of the screen with the map editor
    // brought back by the main menu's button, and after its second minimising.
    void MinimiseEditorsOpenedAgain(int part, int parts)
    {
        const Window game = NativeWindowOf(Game());
        const std::vector<int> gameArea = X.Area(game);
        struct TWay {
            std::string name;
            std::function<void()> open;
        };
        const std::string mainMenuButton = "the main menu's map editor button";
        std::vector<TWay> ways{{"F4", [] { PressKey(VK_F1 + 3); }},
                               {mainMenuButton, [] {
                                    ASSERT_TRUE(mmmode);
                                    StepFrames(1, 0.5);
                                    ClickGameButton(36, 0.5);
                                }}};
        TMenuItem& menu = *Form2->EditorsMenu;
        for (int i = 0; i < menu.Count(); ++i) {
            TMenuItem* entry = menu.Items(i);
            ways.push_back({"the menu entry \"" + entry->Caption() + "\"", [entry] { entry->Click(); }});
        }
        for (TSpeedButton* button : Form2->EditorButtons)
            ways.push_back({"the toolbar button \"" + button->Caption() + "\"", [button] { button->Click(); }});
        ASSERT_GT(menu.Count(), 5);
        ASSERT_GT(Form2->EditorButtons.size(), 5u);
        // Minimised by the window manager's iconify request, as it stands once the window manager has handled the
        // request: the map editor it minimises; other tool windows it may keep (openbox keeps the variable editor
        // and the monster list), and without a window manager nothing minimises a window: those are minimised by the
        // program's own request, which leaves them on the screen. Where watched, the game is on the screen once the
        // window manager has handled the request and what followed.
        const auto minimise = [&](TForm& window, bool watchGame, const char* when) {
            SCOPED_TRACE(when);
            const Window editor = NativeWindowOf(window);
            ASSERT_TRUE(ProcessUntil([&] { return X.Viewable(editor) && X.Viewable(game); }))
                << (X.Viewable(game) ? "the editor is not on the screen" : "the game is not on the screen")
                << (Iconic(editor) ? ", the editor is iconic" : "") << (Iconic(game) ? ", the game is iconic" : "");
            // What the program asked of the window manager as the window came up is handled before the request:
            // Qt sends the activation of a window it maps only once the window is mapped, which would bring the
            // window back out of the task bar.
            ASSERT_TRUE(X.Settled());
            ASSERT_TRUE(XIconifyWindow(X.display(), editor, DefaultScreen(X.display())));
            XSync(X.display(), False);
            // Once the window manager has handled the request, the window is iconic where it took it.
            ASSERT_TRUE(X.Settled());
            const bool taken = GetParam() && Iconic(editor);
            if (GetParam() && &window == Form2) {
                EXPECT_TRUE(taken) << "not minimised";
            }
            if (taken)
                ASSERT_TRUE(ProcessUntil([&] { return !X.Viewable(editor) && window.WindowState() == wsMinimized; }))
                    << "minimised, but the window does not know";
            else
                window.SetWindowState(wsMinimized);
            ASSERT_EQ(window.WindowState(), wsMinimized);
            if (!watchGame) return;
            ASSERT_TRUE(X.Settled());
            EXPECT_TRUE(X.Viewable(game)) << "the game went off the screen";
        };
        // Back where the player sees it and types into it.
        const auto expectBack = [&](TForm& window) {
            const Window editor = NativeWindowOf(window);
            EXPECT_TRUE(ProcessUntil([&] {
                return window.Visible() && window.WindowState() != wsMinimized && X.Viewable(editor) &&
                       !Iconic(editor) && X.HasFocus(editor);
            })) << (window.WindowState() == wsMinimized ? "minimised " : "")
                << (X.Viewable(editor) ? "" : "off the screen ") << (Iconic(editor) ? "iconic " : "")
                << (X.HasFocus(editor) ? "" : "without the focus");
        };
        ASSERT_GE(ways.size(), static_cast<size_t>(parts));
        for (size_t k = static_cast<size_t>(part); k < ways.size(); k += static_cast<size_t>(parts)) {
            const TWay& way = ways[k];
            SCOPED_TRACE(way.name);
            TForm* window = ShownBy(way.open);
            ASSERT_NE(window, nullptr) << "shows no editor window";
            // Minimised and opened again the same way: back.
            minimise(*window, false, "minimised once opened");
            if (HasFatalFailure()) return;
            way.open();
            Application->ProcessMessages();
            expectBack(*window);
            if (way.name == mainMenuButton) SavePicture(*Screen(), GetParam() ? "map-editor-back-under-openbox.png"
                                                                                : "map-editor-back.png");
            // Minimised, closed as its title bar's button closes it, opened again the same way and minimised again.
            minimise(*window, true, "minimised once back");
            window->Close();
            Application->ProcessMessages();
            ASSERT_FALSE(window->Visible());
            ASSERT_EQ(ShownBy(way.open), window);
            minimise(*window, true, "minimised once closed and opened again");
            if (GetParam() && window == Form2 && k > 0) SavePicture(*Screen(), "map-editor-minimised-again.png");
            if (!X.Viewable(game)) Game().SetWindowState(wsNormal);
            window->SetWindowState(wsNormal);
        }
        HideAllEditors();
        ASSERT_TRUE(X.Settled());
        EXPECT_TRUE(X.Viewable(game)) << "the game went off the screen once the windows were hidden";
        EXPECT_EQ(X.Area(game), gameArea);
    }

    // A window the game sent down to the task bar (as a death does) and that was then closed comes back on the
    // screen when the player opens it again, and the game stays on the screen: every window of the map editor's
    // Editors menu, in parts (every parts-th entry from part on).
    void OpenAgainWhatTheGameMinimised(int part, int parts)
    {
        const Window game = NativeWindowOf(Game());
        TMenuItem& menu = *Form2->EditorsMenu;
        ASSERT_GT(menu.Count(), 5);
        for (int i = part; i < menu.Count(); i += parts) {
            TMenuItem* entry = menu.Items(i);
            SCOPED_TRACE(entry->Caption());
            TForm* shown = ShownBy([entry] { entry->Click(); });
            ASSERT_NE(shown, nullptr) << "shows no editor window";
            const Window editor = NativeWindowOf(*shown);
            ASSERT_TRUE(ProcessUntil([&] { return X.Viewable(editor); }));
            shown->SetWindowState(wsMinimized);
            ASSERT_TRUE(X.Settled());
            shown->Close();
            Application->ProcessMessages();
            ASSERT_FALSE(shown->Visible());
            entry->Click();
            // The window knows its state once it has read the window manager's answer, which may come after the
            // window is back on the screen.
            EXPECT_TRUE(ProcessUntil([&] {
                return X.Viewable(editor) && !Iconic(editor) && X.Viewable(game) &&
                       shown->WindowState() != wsMinimized;
            })) << (X.Viewable(editor) ? "" : "the editor is off the screen ") << (Iconic(editor) ? "iconic " : "")
                << (X.Viewable(game) ? "" : "the game is off the screen ")
                << (shown->WindowState() == wsMinimized ? "the window takes itself for minimised" : "");
            if (!X.Viewable(game)) Game().SetWindowState(wsNormal);
        }
    }

    TXServer X;
};

TEST_P(GameWindowStacking, AnEditorStaysAboveTheGameAfterAClickOnTheGameAndOnlyAboveIt)
{
    PressKey(VK_F1 + 3); // F4: the map editor
    ASSERT_TRUE(Form2->Visible());
    const Window editor = NativeWindowOf(*Form2), game = NativeWindowOf(Game());
    ASSERT_TRUE(ProcessUntil([&] { return X.Over(editor, game); }));
    ClickTheGameBeside(*Form2);
    // The window manager has seen the click (the game has the focus) and kept the editor above the game.
    ASSERT_TRUE(ProcessUntil([&] { return !GetParam() || X.HasFocus(game); }));
    EXPECT_TRUE(X.Over(editor, game));
    // Transient for the game's windows as a group, so that it minimises alone (MapEditorMinimise).
    Window owner = 0;
    EXPECT_TRUE(XGetTransientForHint(X.display(), editor, &owner));
    EXPECT_EQ(owner, X.Root());

    // Another program's window brought to the front goes above the editor as well: the editor is above the game only.
    // (Mapped raised alone, a window manager may keep it below the window the user just clicked.) What the game asked
    // of the window manager on the click (its activation, which raises the editor with the game) is handled first.
    ASSERT_TRUE(X.Settled());
    const Window other = XCreateSimpleWindow(X.display(), X.Root(), 0, 0, 200, 150, 0, 0, 0x808080);
    XMapWindow(X.display(), other);
    X.BringToFront(other);
    EXPECT_TRUE(ProcessUntil([&] { return X.Over(other, editor); }));
    XDestroyWindow(X.display(), other);
    XSync(X.display(), False);
}

TEST_P(GameWindowStacking, AWindowThePlayerOpensComesUpOnTopWithTheFocus)
{
    const Window game = NativeWindowOf(Game());
    // The settings, opened, closed and opened again once the game has come to the front; then F4's editor.
    for (TForm* form : {static_cast<TForm*>(Form5), static_cast<TForm*>(Form5), static_cast<TForm*>(Form2)}) {
        if (form == Form2)
            PressKey(VK_F1 + 3);
        else
            form->Show();
        ASSERT_TRUE(form->Visible());
        const Window opened = NativeWindowOf(*form);
        EXPECT_TRUE(ProcessUntil([&] { return X.Over(opened, game) && X.HasFocus(opened); }))
            << form->Caption() << ": " << (X.Over(opened, game) ? "" : "below the game, ")
            << (X.HasFocus(opened) ? "" : "without the focus");
        form->Hide();
        Game().Show(); // the game to the front, as a click on it under a window manager brings it
        ASSERT_TRUE(ProcessUntil([&] { return X.HasFocus(game); }));
    }
}

TEST_P(GameWindowStacking, FullScreenCoversAPanelAndGivesTheWindowBackNormalOrMaximised)
{
    const Window panel = X.MakePanel(40);
    const Window view = GameView();
    const int screenWidth = DisplayWidth(X.display(), DefaultScreen(X.display()));
    const int screenHeight = DisplayHeight(X.display(), DefaultScreen(X.display()));
    for (const TWindowState windowed : {wsNormal, wsMaximized}) {
        SCOPED_TRACE(windowed == wsNormal ? "from a normal window" : "from a maximised window");
        // A normal window, placed again once the window manager has given it its normal frame (a window leaving
        // the maximised state is placed with the frame it had there).
        Game().SetWindowState(wsNormal);
        for (int placing = 0; placing < 2; ++placing) {
            Game().SetBounds(60, 50, 1024, 768);
            ASSERT_TRUE(ProcessUntil([&] {
                const std::vector<int> area = X.Area(view);
                const TPoint origin = Game().ClientOrigin();
                return area[2] == 1024 && area[0] == origin.X && area[1] == origin.Y &&
                       Game().WindowState() == wsNormal;
            }));
        }
        if (windowed == wsMaximized) {
            Game().SetWindowState(wsMaximized);
            // Under a window manager the window takes the screen's width; without one it keeps its bounds.
            ASSERT_TRUE(ProcessUntil([&] {
                return Game().WindowState() == wsMaximized && (!GetParam() || X.Area(view)[2] == screenWidth);
            }));
        }
        const std::vector<int> before = X.Area(view);

        fullscreen = true;
        Game().InitFullscreen();
        EXPECT_TRUE(ProcessUntil([&] {
            return X.Area(view) == std::vector<int>{0, 0, screenWidth, screenHeight} && X.Over(view, panel);
        })) << ::testing::PrintToString(X.Area(view));

        fullscreen = false;
        Game().InitFullscreen();
        // Where it was, at its size: exactly without a window manager; under one the client may stand a border's
        // pixel right and down, where the frame Qt learns late puts it (a drift of its own, not full screen's).
        const int slack = GetParam() ? 1 : 0;
        EXPECT_TRUE(ProcessUntil([&] {
            const std::vector<int> area = X.Area(view);
            return std::abs(area[0] - before[0]) <= slack && std::abs(area[1] - before[1]) <= slack &&
                   area[2] == before[2] && area[3] == before[3] && Game().WindowState() == windowed;
        })) << ::testing::PrintToString(X.Area(view)) << " for " << ::testing::PrintToString(before);
        EXPECT_EQ(Game().BorderStyle(), bsSizeable);
    }
    Game().SetWindowState(wsNormal);
    XDestroyWindow(X.display(), panel);
    XSync(X.display(), False);
}

// Every dialog the program opens (a message box, a question, an open, save or picture file dialog, the font dialog)
// comes up above the full-screen game, which a window manager keeps above the other windows, and takes the focus:
// under it the dialog would wait unseen and the game look frozen. Each dialog is closed once it shows so, or when it
// has not within the tests' wait limit.
TEST_P(GameWindowStacking, EveryDialogComesUpAboveTheFullScreenGameWithTheFocus)
{
    const Window game = NativeWindowOf(Game());
    fullscreen = true;
    Game().InitFullscreen();
    ASSERT_TRUE(ProcessUntil([&] {
        return X.Area(GameView()) == std::vector<int>{0, 0, X.ScreenSize()[0], X.ScreenSize()[1]} &&
               X.HasFocus(game);
    }));
    const std::string folder = gamedir + "/";
    const std::vector<std::pair<const char*, std::function<void()>>> dialogs{
        {"message box", [] { ShowMessageBox({mtConfirmation, "", "A question?", mbsYesNo, mrNo}); }},
        {"question", [] {
             std::string value = "text";
             InputQuery({"", "A line of text:", value}, value);
         }},
        {"open dialog", [&] {
             std::string name;
             ShowFileDialog({fdOpen, "", "Map files (*.map)|*.map", "map", folder}, name);
         }},
        {"save dialog", [&] {
             std::string name;
             ShowFileDialog({fdSave, "", "Map files (*.map)|*.map", "map", folder + "new.map"}, name);
         }},
        {"picture dialog", [&] {
             std::string name;
             ShowSavePictureDialog({"", folder + "picture.png"}, name);
         }},
        {"font dialog", [] {
             TDialogFont font;
             font.Name = "DejaVu Sans";
             ShowFontDialog(font);
         }},
    };
    // The dialogs on the screen in place of the tests' answers, for this test only.
    InstallScreenDialogs();
    struct TTestsDialogs {
        ~TTestsDialogs()
        {
            SetMessageBoxHook([](const TMessageBoxRequest& request) { return MessageBoxes().Show(request); });
            SetSavePictureDialogHook(nullptr);
            SetFileDialogHook(nullptr);
            SetFontDialogHook(nullptr);
        }
    } testsDialogs;
    for (const auto& [what, open] : dialogs) {
        SCOPED_TRACE(what);
        bool shown = false, above = false, focused = false;
        std::chrono::steady_clock::time_point shownAt;
        QTimer look;
        QObject::connect(&look, &QTimer::timeout, [&] {
            QWidget* dialog = QApplication::activeModalWidget();
            if (!dialog || !dialog->isVisible()) return;
            if (!shown) shownAt = std::chrono::steady_clock::now();
            shown = true;
            const Window window = dialog->winId();
            above = X.Over(window, game);
            focused = X.HasFocus(window);
            if ((above && focused) || std::chrono::steady_clock::now() - shownAt > cWaitLimit) {
                // Rejected as its Cancel would be: a question without one does not close by its title bar.
                if (auto* box = qobject_cast<QDialog*>(dialog)) box->reject();
                else dialog->close();
            }
        });
        look.start(50);
        open();
        look.stop();
        EXPECT_TRUE(shown);
        EXPECT_TRUE(above) << "under the game";
        EXPECT_TRUE(focused) << "without the focus";
    }
    fullscreen = false;
    Game().InitFullscreen();
    ProcessUntil([&] { return X.Area(GameView()) != std::vector<int>{0, 0, X.ScreenSize()[0], X.ScreenSize()[1]}; });
}

// A key held down repeats its press, and the window has one key-up, when the key is let go: what a key does as it
// goes up (Tab's character screen, Esc's menu, F8's save) happens once however long the key is held. The server
// repeats the key fast for the test.
TEST_P(GameWindowStacking, AKeyHeldDownGoesUpOnceWhenLetGo)
{
    const Window game = NativeWindowOf(Game());
    Game().Show();
    ASSERT_TRUE(ProcessUntil([&] { return X.HasFocus(game); }));
    unsigned delay = 0, interval = 0;
    ASSERT_TRUE(XkbGetAutoRepeatRate(X.display(), XkbUseCoreKbd, &delay, &interval));
    XkbSetAutoRepeatRate(X.display(), XkbUseCoreKbd, 100, 20);
    XAutoRepeatOn(X.display());
    int downs = 0, ups = 0;
    const TKeyEvent keyDown = Game().OnKeyDown, keyUp = Game().OnKeyUp;
    Game().OnKeyDown = [&](TObject* sender, uint16_t& key, TShiftState shift) {
        downs += key == VK_TAB;
        keyDown(sender, key, shift);
    };
    Game().OnKeyUp = [&](TObject* sender, uint16_t& key, TShiftState shift) {
        ups += key == VK_TAB;
        keyUp(sender, key, shift);
    };
    ASSERT_TRUE(X.Key(XK_Tab, true)) << "the X server's test extension is not there";
    EXPECT_TRUE(ProcessUntil([&] { return downs >= 5; })) << "the server repeated the key";
    EXPECT_EQ(ups, 0) << "while held";
    X.Key(XK_Tab, false);
    // Every event the key made is handled: the repeats come before the release.
    EXPECT_TRUE(ProcessUntil([&] { return ups > 0; })) << "the key did not go up";
    Application->ProcessMessages();
    Game().OnKeyDown = keyDown;
    Game().OnKeyUp = keyUp;
    XkbSetAutoRepeatRate(X.display(), XkbUseCoreKbd, delay, interval);
    EXPECT_GE(downs, 5) << "the server repeated the key";
    EXPECT_EQ(ups, 1);
}

// The map editor minimised as a designer does it, by the window manager's iconify request (the title bar's button,
// a task bar): the editor goes, and the game and another editor shown stay on the screen where they were. Without a
// window manager nothing minimises a window, and the request changes nothing. A picture of the screen with the
// editor minimised.
TEST_P(GameWindowStacking, AMinimisedEditorLeavesTheGameAndTheOtherEditorsOnTheScreen)
{
    PressKey(VK_F1 + 3); // F4: the map editor
    ASSERT_TRUE(Form2->Visible());
    Form17->Show(); // another editor beside it
    const Window editor = NativeWindowOf(*Form2), other = NativeWindowOf(*Form17), game = NativeWindowOf(Game());
    ASSERT_TRUE(ProcessUntil([&] { return X.Viewable(editor) && X.Viewable(other) && X.Viewable(game); }));
    const std::vector<int> gameArea = X.Area(game);

    // The standard request to iconify a window, as a window manager's button or a task bar makes it.
    ASSERT_TRUE(XIconifyWindow(X.display(), editor, DefaultScreen(X.display())));
    XSync(X.display(), False);
    if (GetParam()) {
        EXPECT_TRUE(ProcessUntil([&] { return !X.Viewable(editor); })) << "the editor was not minimised";
    }
    // The game and the other editor stay, the game where it was, once the window manager has handled the request
    // and what followed it.
    ASSERT_TRUE(X.Settled());
    EXPECT_TRUE(X.Viewable(game)) << "the game went off the screen";
    EXPECT_TRUE(X.Viewable(other)) << "the light-source editor went off the screen";
    EXPECT_EQ(X.Area(game), gameArea);
    EXPECT_EQ(X.Viewable(editor), !GetParam());
    if (GetParam()) SavePicture(*Screen(), "map-editor-minimised.png");

    // Shown again, the editor is back above the game.
    Form17->Hide();
    Form2->SetWindowState(wsNormal);
    Form2->Show();
    EXPECT_TRUE(ProcessUntil([&] { return X.Viewable(editor) && X.Over(editor, game); }));
}

// The editor windows the game minimised and that were closed, opened again, in three parts.
TEST_P(GameWindowStacking, WindowsTheGameMinimisedComeBackWhenOpenedFirstPart) { OpenAgainWhatTheGameMinimised(0, 3); }
TEST_P(GameWindowStacking, WindowsTheGameMinimisedComeBackWhenOpenedSecondPart) { OpenAgainWhatTheGameMinimised(1, 3); }
TEST_P(GameWindowStacking, WindowsTheGameMinimisedComeBackWhenOpenedThirdPart) { OpenAgainWhatTheGameMinimised(2, 3); }

// The editor windows opened again while minimised, and after they were minimised and closed, in seven parts.
TEST_P(GameWindowStacking, EditorsOpenedAgainMinimiseAloneFirstPart) { MinimiseEditorsOpenedAgain(0, 7); }
TEST_P(GameWindowStacking, EditorsOpenedAgainMinimiseAloneSecondPart) { MinimiseEditorsOpenedAgain(1, 7); }
TEST_P(GameWindowStacking, EditorsOpenedAgainMinimiseAloneThirdPart) { MinimiseEditorsOpenedAgain(2, 7); }
TEST_P(GameWindowStacking, EditorsOpenedAgainMinimiseAloneFourthPart) { MinimiseEditorsOpenedAgain(3, 7); }
TEST_P(GameWindowStacking, EditorsOpenedAgainMinimiseAloneFifthPart) { MinimiseEditorsOpenedAgain(4, 7); }
TEST_P(GameWindowStacking, EditorsOpenedAgainMinimiseAloneSixthPart) { MinimiseEditorsOpenedAgain(5, 7); }
TEST_P(GameWindowStacking, EditorsOpenedAgainMinimiseAloneSeventhPart) { MinimiseEditorsOpenedAgain(6, 7); }

INSTANTIATE_TEST_SUITE_P(WithoutWindowManager, GameWindowStacking, ::testing::Values(false));
INSTANTIATE_TEST_SUITE_P(UnderOpenbox, GameWindowStacking, ::testing::Values(true));

// A window the program shows comes up on the screen even where the window manager maps it iconic at first, as openbox
// on a busy machine may map a window that was withdrawn while minimised. The test is the session's window manager (none
// runs here): it takes the map requests of the program's windows, answers an editor's first one by marking the window
// iconic, the state a window manager keeps on it, and maps it at the next.
class ComingUpWatch : public GameWindow {};

TEST_F(ComingUpWatch, AnEditorMappedIconicAsItOpensComesBackOnTheScreen)
{
    const TXServer wm;
    ASSERT_NE(wm.display(), nullptr) << "no X server";
    ASSERT_FALSE(wm.WindowManagerRuns()) << "the test is the window manager, in a session without one";
    Form2->Hide();
    Application->ProcessMessages();
    XSelectInput(wm.display(), wm.Root(), SubstructureRedirectMask);
    XSync(wm.display(), False);
    const Atom state = wm.Intern("WM_STATE");
    const auto setState = [&](Window window, unsigned long value) {
        const unsigned long data[2] = {value, 0};
        XChangeProperty(wm.display(), window, state, state, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(data), 2);
    };
    int requests = 0;
    const auto manage = [&] {
        while (XPending(wm.display())) {
            XEvent event{};
            XNextEvent(wm.display(), &event);
            if (event.type == ConfigureRequest) {
                const XConfigureRequestEvent& asked = event.xconfigurerequest;
                XWindowChanges changes{asked.x, asked.y, asked.width, asked.height, asked.border_width, asked.above,
                                       asked.detail};
                XConfigureWindow(wm.display(), asked.window, static_cast<unsigned>(asked.value_mask), &changes);
            } else if (event.type == MapRequest && ++requests == 1) {
                setState(event.xmaprequest.window, IconicState);
            } else if (event.type == MapRequest) {
                setState(event.xmaprequest.window, NormalState);
                XMapWindow(wm.display(), event.xmaprequest.window);
            }
        }
        XSync(wm.display(), False);
    };

    PressKey(VK_F1 + 3); // F4: the map editor
    const Window editor = NativeWindowOf(*Form2);
    const bool cameUp = static_cast<bool>(ProcessUntil([&] {
        manage();
        return wm.Viewable(editor) && Form2->WindowState() == wsNormal;
    }));
    XSelectInput(wm.display(), wm.Root(), NoEventMask);
    XSync(wm.display(), False);
    EXPECT_GE(requests, 1) << "the editor asked for no map";
    EXPECT_TRUE(cameUp) << "the editor stayed off the screen after " << requests << " map request(s), "
                        << (Form2->WindowState() == wsMinimized ? "minimised" : "not minimised");
    Form2->Hide();
    Application->ProcessMessages();
}

} // namespace
