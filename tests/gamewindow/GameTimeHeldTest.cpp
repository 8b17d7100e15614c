// Game time and the player's keys while something waits for him over play: every kind of dialog, and every window
// of the game's that he works in (read from the program: the windows that hold game time, the settings among them).
// A monster that glides by itself and a global script that counts the frames move nothing meanwhile, and move again
// once it is answered or closed; keys and clicks that reach the game's window then do nothing there; and after a
// message of such a window closes, the keyboard is the window's again. Pictures: artefacts/game/held-*.png.
#include "Dialogs.h"
#include "FileUtils.h"
#include "GLObjects.h"
#include "GamePlay.h"
#include "ProcessUntil.h"
#include "SysUtils.h"
#include "UGHSettings.h"
#include "UGH_data.h"
#include "UGH_gamestate.h"
#include "UGH_unsavedwork.h"
#include "VirtualKeys.h"
#include "XServer.h"

#include <gtest/gtest.h>

#include <QtCore/QTimer>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QApplication>
#include <QtWidgets/QMessageBox>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <utility>
#include <vector>

// After every other header: Xlib's macros clash with names in them.
#include <X11/keysym.h>

namespace {

// The variable the counting script adds one to on each pass, and the roaming slot of the gliding monster.
constexpr int32_t cCounter = 990, cGlider = 0;
const char* const cCountingScript = "frames_counted";

// What game time moves (the view distance by the frame rate included), and what the player's keys, clicks and
// pointer do.
struct TMoving {
    float GliderX = 0, GliderY = 0;
    int32_t Count = 0, X = 0, Y = 0, Side = 0, Serial = 0, ViewDist = 0;
    bool Menu = false, Battle = false, Request = false;
    TPointerState Pointer;
    bool operator==(const TMoving&) const = default;

    static TMoving Now()
    {
        const TGLPlane* glider = wandererobjs[cGlider];
        return {glider ? glider->Position()->X() : 0,
                glider ? glider->Position()->Y() : 0,
                intvars[cCounter],
                playerx,
                playery,
                lookside,
                levelserial,
                viewdist,
                mmmode,
                btlmode,
                rfmode,
                PointerNow()};
    }
};

std::ostream& operator<<(std::ostream& out, const TMoving& m)
{
    return out << "glider " << m.GliderX << "," << m.GliderY << ", count " << m.Count << ", player " << m.X << ","
               << m.Y << " side " << m.Side << ", level " << m.Serial << ", view distance " << m.ViewDist << ", menu "
               << m.Menu << ", battle " << m.Battle << ", request " << m.Request << ", pointer " << m.Pointer.x << ","
               << m.Pointer.y << " on button " << m.Pointer.hover << ", tooltip \"" << m.Pointer.tooltip << "\"";
}

class GameTimeHeld : public GamePlay {
protected:
    void SetUp() override
    {
        GamePlay::SetUp();
        if (HasFatalFailure() || IsSkipped()) return;
        OnTheStartMap();
        if (HasFatalFailure()) return;
        StartTheMovers();
    }
    void TearDown() override
    {
        for (TForm* window : GameTimeHoldingWindows()) window->Hide();
        Game().removeglobscript(cCountingScript);
        SetMessageBoxHook([](const TMessageBoxRequest& request) { return MessageBoxes().Show(request); });
        SetInputQueryHook(nullptr);
        SetFileDialogHook(nullptr);
        SetSavePictureDialogHook(nullptr);
        SetFontDialogHook(nullptr);
        GamePlay::TearDown();
    }

    // A global script that counts its passes, and a monster two cells off the player's row that glides toward its
    // cell from far away: both move by time alone, the player standing still.
    static void StartTheMovers()
    {
        const std::filesystem::path script = std::filesystem::path(ResolvePath(GamePath("\\scripts"))) /
                                             (std::string(cCountingScript) + ".txt");
        std::ofstream(script) << "Math " << cCounter << ",&" << cCounter << ",+,1;";
        Game().addglobscript(cCountingScript);
        wanderer& glider = wanderers[cGlider];
        glider = wanderer{};
        glider.enabled = true;
        glider.mtype = 0;
        glider.x = playerx;
        glider.y = playery;
        // Off the player's cell, on the level: a monster on his cell would start its battle.
        for (const auto& [dx, dy] : {std::pair{2, 0}, std::pair{-2, 0}, std::pair{0, 2}, std::pair{0, -2}})
            if (playerx + dx >= 0 && playerx + dx <= mapmaxx && playery + dy >= 0 && playery + dy <= mapmaxy) {
                glider.x = playerx + dx;
                glider.y = playery + dy;
                break;
            }
        Game().ModWanderer(cGlider);
        wandererobjs[cGlider]->Position()->SetX(20.0f * glider.x + 2000);
    }

    // Frames of a wait as long as a player reads a box: nothing of them may move.
    static TMoving Wait()
    {
        for (int frame = 0; frame < 4; ++frame) TickFrame(cFrame);
        return TMoving::Now();
    }
};

// Every kind of dialog and every window that holds game time, opened in play: the frames of its wait move nothing;
// once it is closed they move the monster and the script again (so the watch can see them move). A battle and a
// death due under a dialog are GameLevelChangeWork's.
TEST_F(GameTimeHeld, NothingMovesUnderAnyDialogOrWindowOfThePlayersAndMovesAgainAfter)
{
    std::vector<std::string> moved, shown;
    const auto wait = [&](const std::string& what) {
        shown.push_back(what);
        const TMoving before = TMoving::Now();
        const TMoving after = Wait();
        if (!(after == before))
            moved.push_back(what + ": " + ::testing::PrintToString(before) + " -> " + ::testing::PrintToString(after));
    };
    SetMessageBoxHook([&](const TMessageBoxRequest& request) {
        wait("message box");
        return request.Buttons == mbsOK ? mrOk : mrCancel;
    });
    SetInputQueryHook([&](const TInputQueryRequest&, std::string&) { return wait("input query"), false; });
    SetFileDialogHook([&](const TFileDialogRequest&, std::string&) { return wait("file dialog"), false; });
    SetSavePictureDialogHook([&](const TSavePictureRequest&, std::string&) { return wait("picture dialog"), false; });
    SetFontDialogHook([&](const TDialogFont&, TDialogFont&) { return wait("font dialog"), false; });

    std::vector<std::pair<std::string, std::function<void()>>> openings = {
        {"message box", [] { ShowMessageBox(TMessageBoxRequest{mtInformation, "", "A notice"}); }},
        {"input query", [] {
             std::string typed;
             InputQuery(TInputQueryRequest{}, typed);
         }},
        {"file dialog", [] {
             std::string name;
             ShowFileDialog(TFileDialogRequest{}, name);
         }},
        {"picture dialog", [] {
             std::string name;
             ShowSavePictureDialog(TSavePictureRequest{}, name);
         }},
        {"font dialog", [] {
             TDialogFont font;
             ShowFontDialog(font);
         }}};
    const std::vector<TForm*> windows = GameTimeHoldingWindows();
    ASSERT_FALSE(windows.empty()) << "no window of the game's holds game time";
    EXPECT_NE(std::find(windows.begin(), windows.end(), Form5), windows.end()) << "the settings do not";
    for (TForm* window : windows)
        openings.emplace_back(window->Caption(), [&wait, window] {
            window->Show();
            Application->ProcessMessages();
            wait(window->Caption());
            window->Hide();
        });

    for (const auto& [what, open] : openings) {
        SCOPED_TRACE(what);
        open();
        const TMoving before = TMoving::Now();
        const TMoving after = Wait();
        EXPECT_NE(after.GliderX, before.GliderX) << "the monster did not glide after it";
        EXPECT_GT(after.Count, before.Count) << "the script did not run after it";
        EXPECT_FALSE(mmmode || btlmode);
    }
    EXPECT_EQ(shown.size(), openings.size()) << ::testing::PrintToString(shown);
    EXPECT_EQ(moved, std::vector<std::string>{}) << "game time went on under these";
}

// A window that holds game time, open in play: keys, clicks and pointer moves that reach the game's window (Esc, Up,
// Up; a click on the view, then Esc, Left, Left; a move onto a button) walk, turn, open, light and tell nothing, the
// one-second timer moves no view distance (the settings edit it), and the window stays open. The first of them is
// kept as artefacts/game/held-window-open-in-play.png.
TEST_F(GameTimeHeld, KeysClicksAndThePointerMeantForAWindowOfThePlayersNeverReachTheGame)
{
    const std::vector<TForm*> windows = GameTimeHoldingWindows();
    ASSERT_FALSE(windows.empty()) << "no window of the game's holds game time";
    // Up walks from here: the key would move him.
    SetDown(playerx, playery, lookside);
    // The timer would lower the view distance a step each second: the frame rate wanted is out of reach.
    const TScopedValue<bool> wanted{desiredfpson, true};
    const TScopedValue<int32_t> fps{desiredfps, 100000};
    const TScopedValue<int32_t> distance{viewdist, std::max(minvd, 1) + 2};
    // A button of the level the pointer would light, with its tooltip.
    const int32_t button = 54;
    ASSERT_TRUE(gbuttons[button].visible);
    for (TForm* window : windows) {
        SCOPED_TRACE(window->Caption());
        window->Show();
        Application->ProcessMessages();
        if (window == windows.front()) SavePicture(*Screen(), "held-window-open-in-play.png");
        const TMoving before = TMoving::Now();
        for (const uint16_t key : {VK_ESCAPE, VK_UP, VK_UP}) PressKey(key);
        TickFrame(cFrame);
        PressMouse(scrw / 2, scrh / 2);
        for (const uint16_t key : {VK_ESCAPE, VK_LEFT, VK_LEFT}) PressKey(key);
        TypeText(u"ww");
        MoveMouse(gbuttons[button].x, gbuttons[button].y);
        Game().Timer2Timer(Game().Timer2);
        TickFrame(cFrame);
        EXPECT_EQ(TMoving::Now(), before) << "a key, a click, the pointer or the timer reached the game";
        EXPECT_TRUE(window->Visible());
        window->Hide();
    }
    // Closed, the keys, the pointer and the timer are the game's again.
    const int32_t side = lookside, distanceBefore = viewdist;
    PressKey(VK_LEFT);
    MoveMouse(gbuttons[button].x, gbuttons[button].y);
    Game().Timer2Timer(Game().Timer2);
    TickFrame(cFrame);
    EXPECT_NE(lookside, side) << "the game takes no key after the window closed";
    EXPECT_EQ(hoverbut, button) << "the pointer lights no button after the window closed";
    EXPECT_LT(viewdist, distanceBefore) << "the timer does not adjust the view distance after the window closed";
}

// The settings refuse a view distance of 1e309 when OK is pressed; the refusal is told in a box on the screen, and
// once it is closed the keyboard is the settings' again: Up, Up from the keyboard walk nothing. Pictures:
// held-settings-refusal.png (the box) and held-settings-refusal-closed.png (after it).
TEST_F(GameTimeHeld, AfterARefusalOfTheSettingsClosesTheKeyboardIsTheirs)
{
    const TXServer X;
    ASSERT_NE(X.display(), nullptr) << "no X server";
    SetDown(playerx, playery, lookside);
    Form5->Show();
    Application->ProcessMessages();
    const Window settings = NativeWindowOf(*Form5);
    ASSERT_TRUE(ProcessUntil([&] { return X.HasFocus(settings); }, std::chrono::seconds(2)))
        << "the settings did not get the keyboard as they opened";
    Form5->Edit7->SetText("1e309");

    std::string told;
    QTimer look;
    QObject::connect(&look, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || !box->isVisible() || !told.empty()) return;
        told = box->text().toStdString();
        SavePicture(*Screen(), "held-settings-refusal.png");
        box->buttons().front()->click();
    });
    look.start(200);
    SetMessageBoxHook([](const TMessageBoxRequest& request) { return ShowScreenMessageBox(request); });
    Form5->Button2->Click();
    SetMessageBoxHook([](const TMessageBoxRequest& request) { return MessageBoxes().Show(request); });
    look.stop();
    EXPECT_NE(told.find("1e309"), std::string::npos) << "the refusal was not told: " << told;
    ASSERT_TRUE(Form5->Visible()) << "a refused box keeps the settings open";

    EXPECT_TRUE(ProcessUntil([&] { return X.HasFocus(settings); }, std::chrono::seconds(2)))
        << "the keyboard did not come back to the settings";
    SavePicture(*Screen(), "held-settings-refusal-closed.png");
    const TMoving before = TMoving::Now();
    for (int n = 0; n < 2; ++n) {
        ASSERT_TRUE(X.Key(XK_Up, true));
        ASSERT_TRUE(X.Key(XK_Up, false));
    }
    EXPECT_TRUE(X.Settled());
    TickFrame(cFrame);
    EXPECT_EQ(TMoving::Now(), before) << "the keys reached the game";
    EXPECT_TRUE(Form5->Visible());
}

} // namespace
