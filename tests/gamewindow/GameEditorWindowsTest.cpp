// Every editor window as a person sees it beside the running game, on the two screens a designer works on
// (1280 x 1024 and 1600 x 1200, which the test run gives each suite), without a window manager and under openbox:
// the whole window on the screen's work area and above the game, every control inside its parent and clear of the
// menu bar and of its neighbours, every caption whole. The screen with each window goes to the build's artifacts
// folder (artifacts/editor-windows) for a person to look at. Each window the map editor's Editors menu opens opens
// clear of the map editor's menu bar and toolbars and closes by Esc and by a close button, the window manager's or, without one,
// its own, asking about its work first; closing the map editor closes them, asking first.
#include "EditorsMenu.h"
#include "FormLayout.h"
#include "GameWindow.h"
#include "MachineSkip.h"
#include "UFreeMeshEd.h"
#include "UGHDebug.h"
#include "UGHItemedit.h"
#include "UGHLSourc.h"
#include "UGHMonsterlist.h"
#include "UGHPerkEdit.h"
#include "UGHcardedit.h"
#include "UGHcharedit.h"
#include "UGHmapedit.h"
#include "UGHtextedit.h"
#include "UGH_editorwindow.h"
#include "UGH_editwork.h"
#include "UGH_unsavedwork.h"
#include "Utalismanedit.h"
#include "VirtualKeys.h"
#include "XServer.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <tuple>
#include <vector>

namespace {

// The screen a suite runs on, as the test run starts its X server (tests/CMakeLists.txt).
struct TScreenCase {
    int Width, Height;
    bool WindowManager;
};

// An editor window in one of its modes (chosen once it is shown) and its picture's name.
struct TEditorWindow {
    TForm* Window;
    const char* Name;
    std::function<void()> Mode = {};
};

// The windows of a test are walked in two shares, so that each test stays short under load: window i in share i % 2.
constexpr int cWindowShares = 2;

// Parameters: the screen and the share of the windows.
class GameEditorWindows : public GameWindow, public ::testing::WithParamInterface<std::tuple<TScreenCase, int>> {
protected:
    void SetUp() override
    {
        GameWindow::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_NE(X.display(), nullptr) << "no X server";
        const TScreenCase& screen = ScreenCase();
        const std::string size = std::to_string(screen.Width) + "x" + std::to_string(screen.Height);
        if (X.ScreenSize() != std::vector<int>{screen.Width, screen.Height}) {
            // The suite's own session gives it its screen; all suites in one process share the default one.
            const char* asked = std::getenv("MIREFALL_SCREEN");
            ASSERT_FALSE(asked && std::string(asked).starts_with(size + "x")) << "the test run's screen";
            GTEST_SKIP() << "runs on a screen of " << size << " of its own (MIREFALL_SCREEN, as CTest runs it)";
        }
        if (screen.WindowManager && !X.WindowManagerRuns()) SKIP_ON_THIS_MACHINE() << "openbox is not installed";
        if (!screen.WindowManager && X.WindowManagerRuns()) {
            ASSERT_EQ(std::getenv("MIREFALL_WINDOW_MANAGER"), nullptr) << "a window manager runs where none should";
            GTEST_SKIP() << "runs without a window manager, on a session of its own (as CTest runs it)";
        }
        // The map editor open, as a designer has it while the other editors come and go.
        PressKey(VK_F1 + 3); // F4
        ASSERT_TRUE(Form2->Visible());
        Form2->Timer1Timer(Form2->Timer1); // the map view drawn, as the editor's timer draws it
    }
    void TearDown() override
    {
        Form2->Hide();
        Application->ProcessMessages();
    }

    const TScreenCase& ScreenCase() const { return std::get<0>(GetParam()); }

    // Each window of the test's share shown as the window manager frames and places it, checked whole, pictured
    // with the screen around it, and hidden again (the map editor stays).
    void ExpectEachShownWhole(const std::vector<TEditorWindow>& windows)
    {
        for (size_t i = std::get<1>(GetParam()); i < windows.size(); i += cWindowShares) {
            const TEditorWindow& each = windows[i];
            TForm* window = each.Window;
            ASSERT_NE(window, nullptr) << each.Name;
            ShowEditorWindow(*window);
            if (each.Mode) each.Mode();
            ExpectShownWhole(*window, each.Name);
            if (window != Form2) window->Hide();
        }
    }

    void ExpectShownWhole(TForm& window, const std::string& name)
    {
        const Window native = NativeWindowOf(window), game = NativeWindowOf(Game());
        const bool managed = ScreenCase().WindowManager;
        ASSERT_TRUE(ProcessUntil([&] {
            return X.Viewable(native) && (!managed || X.TopLevel(native) != native) && X.Over(native, game);
        })) << name << " does not show above the game";
        Application->ProcessMessages(); // the window laid out and painted at its place

        // The window with its frame: on the screen's work area.
        const std::vector<int> frame = X.Area(X.TopLevel(native)), work = X.WorkArea();
        EXPECT_TRUE(frame[0] >= work[0] && frame[1] >= work[1] && frame[0] + frame[2] <= work[0] + work[2] &&
                    frame[1] + frame[3] <= work[1] + work[3])
            << name << " at " << ::testing::PrintToString(frame) << " on the work area "
            << ::testing::PrintToString(work);
        std::string faults;
        for (const std::string& fault : CheckFormLayout(window)) faults += fault + "\n";
        EXPECT_EQ(faults, "") << name;

        const std::string screen = std::to_string(ScreenCase().Width) + "x" + std::to_string(ScreenCase().Height) +
                                   (managed ? "-openbox" : "");
        SavePictureTo(*Screen(), std::filesystem::path(MIREFALL_BINARY_DIR) / "artifacts" / "editor-windows" /
                                     (screen + "-" + name + ".png"));
    }

    // The window's frame on the screen, once the window manager has placed it, clear of the menu bar of every other
    // shown window that has one (the map editor's) and of the toolbars below it, as far down as the lowest strip
    // along the top of that window's client area shows on the screen.
    void ExpectClearOfMenuBars(TForm& window, const std::string& name)
    {
        const Window native = NativeWindowOf(window);
        ASSERT_TRUE(ProcessUntil([&] { return X.Viewable(native); })) << name << " does not show";
        ASSERT_TRUE(X.Settled());
        const std::vector<int> frame = X.Area(X.TopLevel(native));
        int bars = 0;
        for (int i = 0; i < Application->ComponentCount(); ++i) {
            auto* other = dynamic_cast<TForm*>(Application->Components(i));
            if (!other || other == &window || !other->Visible() || !other->Menu()) continue;
            ++bars;
            const std::vector<int> client = X.Area(NativeWindowOf(*other));
            int bottom = client[1] + other->Menu()->BarHeight();
            for (int c = 0; c < other->ControlCount(); ++c)
                if (TWinControl* strip = other->Controls(c); strip->Showing() && strip->Align() == alTop)
                    bottom = std::max(bottom, strip->ClientOrigin().Y + strip->Height());
            const std::vector<int> bar{client[0], client[1], client[2], bottom - client[1]};
            const bool covered = frame[0] < bar[0] + bar[2] && bar[0] < frame[0] + frame[2] &&
                                 frame[1] < bar[1] + bar[3] && bar[1] < frame[1] + frame[3];
            EXPECT_FALSE(covered) << name << " at " << ::testing::PrintToString(frame)
                                  << " covers the menu bar or toolbars of " << other->Caption() << " at "
                                  << ::testing::PrintToString(bar);
        }
        EXPECT_GT(bars, 0) << "the map editor's menu bar is not on the screen";
    }

    // The close button of the window's own, where it shows one: a button captioned as the editor windows' close
    // button, or a menu item so captioned.
    static std::function<void()> OwnCloseControl(TForm& window)
    {
        for (int i = 0; i < window.ComponentCount(); ++i)
            if (auto* button = dynamic_cast<TButton*>(window.Components(i));
                button && button->Showing() && button->Caption() == cEditorCloseCaption)
                return [button] { button->Click(); };
        return {};
    }

    // The window closed one way with its work changed: Cancel to the one question keeps it shown with its work, No
    // closes it with the work dropped.
    void ExpectClosingAsks(TForm& window, const std::string& name, const std::function<void()>& close)
    {
        ASSERT_TRUE(ChangeWork(window)) << name << ": no box of its changes its work";
        for (const TModalResult answer : {mrCancel, mrNo}) {
            SCOPED_TRACE(answer == mrNo ? "answered No" : "answered Cancel");
            MessageBoxes().Clear();
            MessageBoxes().QueueAnswer(answer);
            close();
            const bool closes = answer == mrNo;
            EXPECT_TRUE(ProcessUntil([&] { return !MessageBoxes().Shown().empty() && window.Visible() != closes; }))
                << name << ": " << MessageBoxes().Shown().size() << " questions, "
                << (window.Visible() ? "shown" : "hidden");
            ASSERT_EQ(MessageBoxes().Shown().size(), 1u) << name;
            EXPECT_THAT(MessageBoxes().Shown()[0].Text, ::testing::HasSubstr("has changes that are not saved"));
            EXPECT_EQ(WorkChanged(window), !closes) << name;
        }
    }

    TXServer X;
};

// Each window of the Editors menu, opened by its entry beside the map editor: clear of the map editor's menu bar and
// toolbars, and closed by Esc and by its close button, asking about its work each time. The close button is the window
// manager's, or, without one, the window's own; under a window manager the window shows none of its own.
TEST_P(GameEditorWindows, EachEditorOpensClearOfTheMenusAndClosesByEscOrItsCloseButtonAskingFirst)
{
    const std::vector<TMenuWindow> windows = EditorsMenuWindows();
    ASSERT_GT(windows.size(), 5u);
    const bool managed = ScreenCase().WindowManager;
    for (size_t i = std::get<1>(GetParam()); i < windows.size(); i += cWindowShares) {
        TForm& window = *windows[i].Window;
        const std::string name = windows[i].Entry->Caption();
        SCOPED_TRACE(name);
        windows[i].Entry->Click();
        ExpectClearOfMenuBars(window, name);
        ExpectClosingAsks(window, name, [&] {
            for (const uint32_t message : {WM_KEYDOWN, WM_KEYUP})
                ASSERT_TRUE(PostMessage(window.Handle(), message, VK_ESCAPE, 0));
        });
        if (HasFatalFailure()) return;

        windows[i].Entry->Click();
        ASSERT_TRUE(ProcessUntil([&] { return X.Viewable(NativeWindowOf(window)); }));
        const std::function<void()> own = OwnCloseControl(window);
        if (managed) {
            EXPECT_FALSE(own) << name << " shows a close button of its own beside the window manager's";
            ExpectClosingAsks(window, name, [&] { ASSERT_TRUE(X.CloseAsTheTitleBar(NativeWindowOf(window))); });
        } else {
            ASSERT_TRUE(own) << name << " has no close button";
            ExpectClosingAsks(window, name, own);
        }
        if (HasFatalFailure()) return;
    }
}

// Closing the map editor closes the windows its Editors menu opened, each asked about its work first: Cancel to the
// first question keeps every window shown with its work; No to each closes them all with the map editor. The
// ways to close the map editor are taken in the shares: the game's F4, and the map editor's File, Close.
TEST_P(GameEditorWindows, ClosingTheMapEditorClosesItsEditorsWindowsAskingAboutTheirWorkFirst)
{
    const std::vector<std::pair<const char*, std::function<void()>>> ways{
        {"F4", [] { PressKey(VK_F1 + 3); }}, {"File, Close", [] { Form2->Close1->Click(); }}};
    const auto& [way, close] = ways[static_cast<size_t>(std::get<1>(GetParam())) % ways.size()];
    SCOPED_TRACE(way);
    const std::vector<TMenuWindow> windows = EditorsMenuWindows();
    ASSERT_GT(windows.size(), 5u);
    for (const TMenuWindow& each : windows) {
        each.Entry->Click();
        ASSERT_TRUE(ChangeWork(*each.Window)) << each.Entry->Caption() << ": no box of its changes its work";
    }
    for (const TModalResult answer : {mrCancel, mrNo}) {
        SCOPED_TRACE(answer == mrNo ? "answered No" : "answered Cancel");
        const bool closes = answer == mrNo;
        MessageBoxes().Clear();
        for (size_t i = 0; i < windows.size(); ++i) MessageBoxes().QueueAnswer(answer);
        close();
        Application->ProcessMessages();
        EXPECT_EQ(MessageBoxes().Shown().size(), closes ? windows.size() : 1u);
        EXPECT_EQ(Form2->Visible(), !closes);
        for (const TMenuWindow& each : windows) {
            EXPECT_EQ(each.Window->Visible(), !closes) << each.Entry->Caption();
            EXPECT_EQ(WorkChanged(*each.Window), !closes) << each.Entry->Caption();
        }
    }
    if (!Form2->Visible()) PressKey(VK_F1 + 3); // the map editor back for the tear-down
}

TEST_P(GameEditorWindows, TheMapSideEditorsOpenWholeOnTheScreenBesideTheGame)
{
    ExpectEachShownWhole({{Form2, "map"},
                          {Form17, "light-source"},
                          {Form16, "free-mesh"},
                          {Form13, "monster-list"},
                          {Form6, "variable"},
                          {Form14, "debug-console"}});
}

TEST_P(GameEditorWindows, TheRecordEditorsOpenWholeOnTheScreenBesideTheGame)
{
    // The perk editor's second mode: its boxes in the place of the first mode's, its button's caption in bold.
    const auto perkRequirements = [] { Form11->Button4->Click(); };
    ExpectEachShownWhole({{Form3, "card"},
                          {Form4, "character"},
                          {Form7, "item"},
                          {Form8, "text"},
                          {Form11, "perk"},
                          {Form11, "perk-requirements", perkRequirements}});
    Form11->Button3->Click(); // back to the first mode
}

#define SCREEN_SUITE(name, screen)                                                                                    \
    INSTANTIATE_TEST_SUITE_P(name, GameEditorWindows,                                                                  \
                             ::testing::Combine(::testing::Values(screen), ::testing::Range(0, cWindowShares)))
SCREEN_SUITE(Screen1280x1024, (TScreenCase{1280, 1024, false}));
SCREEN_SUITE(Screen1280x1024UnderOpenbox, (TScreenCase{1280, 1024, true}));
SCREEN_SUITE(Screen1600x1200, (TScreenCase{1600, 1200, false}));
SCREEN_SUITE(Screen1600x1200UnderOpenbox, (TScreenCase{1600, 1200, true}));
#undef SCREEN_SUITE

} // namespace
