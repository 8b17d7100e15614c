// Every editor window as a person sees it beside the running game, on the two screens a designer works on
// (1280 x 1024 and 1600 x 1200, which the test run gives each suite), without a window manager and under openbox:
// the whole window on the screen's work area and above the game, every control inside its parent and clear of the
// menu bar and of its neighbours, every caption whole. The screen with each window goes to the build's artifacts
// folder (artifacts/editor-windows) for a person to look at.
#include "FormLayout.h"
#include "GameWindow.h"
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
#include "Utalismanedit.h"
#include "VirtualKeys.h"
#include "XServer.h"

#include <gtest/gtest.h>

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
        if (screen.WindowManager && !X.WindowManagerRuns()) GTEST_SKIP() << "openbox is not installed";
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
            window->Show();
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

    TXServer X;
};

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
