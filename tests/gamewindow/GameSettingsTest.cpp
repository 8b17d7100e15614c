// The settings window in the running game: the main menu's settings button opens it while the frames go on, the
// second adventure and a shorter view distance chosen there are written by OK, and a new game starts in that
// adventure; full screen chosen there covers the screen and gives the window back when it is chosen off. The game
// works on a copy of the demo adventure's configuration, so the program's own stays as it is.
#include "FileUtils.h"
#include "GLWin32Viewer.h"
#include "GamePlay.h"
#include "GameWindow.h"
#include "MachineSkip.h"
#include "RandomGenerator.h"
#include "SettingsKept.h"
#include "SysUtils.h"
#include "UGHSettings.h"
#include "UGH_data.h"
#include "UGH_tables.h"
#include "VirtualKeys.h"
#include "Windows.h"
#include "XServer.h"

#include "TempFolder.h"

#include <gtest/gtest.h>

#include <QtGui/QKeyEvent>
#include <QtWidgets/QApplication>
#include <QtWidgets/QPushButton>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

namespace {

constexpr double cFrame = 0.5;

// The game starts a new adventure: the suite runs alone.
class GameSettings : public GameWindowEnding {
protected:
    // The game reads and writes a copy of the adventure's files (the programs beside them left out), its folders
    // linked (only read here).
    void SetUp() override
    {
        programFolder = gamedir;
        GameWindowEnding::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        namespace fs = std::filesystem;
        for (const fs::directory_entry& entry : fs::directory_iterator(programFolder)) {
            if (entry.is_directory())
                fs::create_directory_symlink(entry.path(), copy.path / entry.path().filename());
            else if ((fs::status(entry).permissions() & fs::perms::owner_exec) == fs::perms::none)
                fs::copy(entry.path(), copy.path / entry.path().filename());
        }
        gamedir = copy.path.string();
    }
    void TearDown() override
    {
        gamedir = programFolder;
        GameWindowEnding::TearDown();
    }

    static void Click(int32_t id) { ClickGameButton(id, cFrame); }
    // Answers every request on screen with Enter.
    static void AnswerAll()
    {
        for (int i = 0; i < 10 && rfmode; ++i) {
            PressKey(VK_RETURN);
            StepFrames(1, cFrame);
        }
    }
    // A new game from the main menu, its requests answered.
    static void StartNewGame()
    {
        Click(20);
        ASSERT_TRUE(rfmode);
        AnswerAll();
        Click(0);
        AnswerAll();
        ASSERT_TRUE(ingame);
    }

    TempFolder copy;
    std::string programFolder;
};

// Suites of their own, as each suite that ends the game runs alone.
class GameFullScreen : public GameSettings {
protected:
    static void SetUpTestSuite()
    {
        GameSettings::SetUpTestSuite();
        PlayBeforeTheTests([] {
            StepFrames(1, cFrame);
            StartNewGame();
        });
    }
};
class GameSettingsWindowState : public GameSettings {};

// How many pixels of the frame's bottom rows, where the HUD ends, the screen does not show at the view's place.
int32_t BottomRowsNotOnScreen(const TBitmap& frame, const TBitmap& screen, int32_t left, int32_t top)
{
    constexpr int32_t cRows = 24;
    int32_t missing = 0;
    for (int32_t y = frame.Height() - cRows; y < frame.Height(); ++y) {
        const uint8_t* p = frame.ScanLine(y);
        for (int32_t x = 0; x < frame.Width(); ++x, p += frame.BytesPerPixel()) {
            const int32_t sx = left + x, sy = top + y;
            if (sx < 0 || sy < 0 || sx >= screen.Width() || sy >= screen.Height()) {
                ++missing;
                continue;
            }
            const uint8_t* q = screen.ScanLine(sy) + 3 * sx;
            missing += p[0] != q[0] || p[1] != q[1] || p[2] != q[2];
        }
    }
    return missing;
}

TEST_F(GameSettings, TheSecondAdventureChosenInTheWindowIsWhereANewGameStarts)
{
    StepFrames(1, cFrame);
    ASSERT_TRUE(mmmode);
    ASSERT_NE(Form5, nullptr);
    ASSERT_FALSE(Form5->Visible());
    Click(32);
    ASSERT_TRUE(Form5->Visible());
    EXPECT_EQ(Form5->Caption(), strarr[108]);
    const int64_t painted = PaintedFrames();
    StepFrames(1, cFrame);
    EXPECT_GT(PaintedFrames(), painted) << "the game goes on behind the window";

    ASSERT_EQ(Form5->ComboBox6->Items()->Count(), 2);
    Form5->ComboBox6->SetItemIndex(1);
    Form5->Button6->Click();
    Form5->Edit7->SetText("10");
    Form5->Button2->Click();
    EXPECT_FALSE(Form5->Visible());
    EXPECT_TRUE(MessageBoxes().Shown().empty());
    const std::vector<std::string> lines = [&] {
        TLineBuffer buffer;
        buffer.LoadFromFile(copy / "gh.cfg");
        std::vector<std::string> read;
        for (int i = 0; i < buffer.Count(); ++i) read.push_back(buffer.ReadTextLine(i));
        return read;
    }();
    ASSERT_EQ(lines.size(), 45u);
    EXPECT_EQ(lines[42], "10");
    EXPECT_EQ(lines[43], "1");
    EXPECT_EQ(adventureid, "cave_");
    EXPECT_EQ(viewdist, 10);

    StartNewGame();
    EXPECT_EQ(mapid, "cave_startmap");
    StepFrames(1, cFrame);
    SavePicture(*Snapshot(), "settings-cave.png");
}

// OK with nothing changed but the difficulty leaves a normal window as it was, in its state and at its size: the
// settings applied full screen again, which maximised it.
TEST_F(GameSettingsWindowState, OkWithOnlyTheDifficultyChangedLeavesTheWindowAsItWas)
{
    StepFrames(1, cFrame);
    TForm1& game = Game();
    game.SetWindowState(wsNormal);
    game.SetClientWidth(1100);
    game.SetClientHeight(700);
    ASSERT_TRUE(ProcessUntil([&] { return game.VAVodadViewer1->Width() == 1100 && game.VAVodadViewer1->Height() == 700; }));
    const std::vector<int32_t> bounds{game.Left(), game.Top(), game.Width(), game.Height()};
    Click(32);
    ASSERT_TRUE(Form5->Visible());
    Form5->TrackBar7->SetPosition(Form5->TrackBar7->Position() + 1);
    Form5->Button2->Click();
    ASSERT_FALSE(Form5->Visible());
    StepFrames(2, cFrame);
    EXPECT_EQ(difficulty, Form5->TrackBar7->Position());
    EXPECT_EQ(game.WindowState(), wsNormal);
    EXPECT_EQ(std::vector<int32_t>({game.Left(), game.Top(), game.Width(), game.Height()}), bounds);
    EXPECT_EQ(game.VAVodadViewer1->Width(), 1100);
    EXPECT_EQ(game.VAVodadViewer1->Height(), 700);
}

// Full screen chosen in the settings during a game puts the view at the screen's origin at the screen's size, so
// the HUD's bottom edge is the screen's; chosen off, the window comes back where it was, at its size, with its
// border.
TEST_F(GameFullScreen, TheWholeViewIsOnTheScreenAndTheWindowComesBack)
{
    {
        // No frame of the new game is looked at until the settings change.
        const TViewKept kept;
        StepFrames(1, cFrame);
        StartNewGame();
    }
    // Through the main menu's settings button and OK, then back to the game.
    const auto chooseFullScreen = [](bool on, const std::string& picture) {
        PressKey(VK_ESCAPE);
        StepFrames(1, cFrame);
        ASSERT_TRUE(mmmode);
        Click(32);
        ASSERT_TRUE(Form5->Visible());
        Form5->CheckBox10->SetChecked(on);
        Form5->Button2->Click();
        ASSERT_FALSE(Form5->Visible());
        EXPECT_EQ(fullscreen, on);
        Click(52);
        ASSERT_TRUE(ingame);
        const std::unique_ptr<TBitmap> frame = Snapshot(), screen = Screen();
        SavePicture(*screen, picture);
        const TPoint origin = Game().ClientOrigin();
        EXPECT_EQ(frame->Width(), Game().ClientWidth());
        EXPECT_EQ(frame->Height(), Game().ClientHeight());
        EXPECT_EQ(scrh, Game().ClientHeight()) << "the HUD is laid out to the view's bottom";
        EXPECT_EQ(BottomRowsNotOnScreen(*frame, *screen, origin.X, origin.Y), 0);
    };
    const TPoint windowed = Game().ClientOrigin();
    const std::vector<int32_t> bounds{Game().Left(), Game().Top(), Game().Width(), Game().Height()};
    const TXServer x;
    ASSERT_NE(x.display(), nullptr) << "no X server";
    const std::vector<int> screen = x.ScreenSize();
    ASSERT_GT(screen[0], Game().Width());
    ASSERT_NE(windowed.Y, 0) << "a window away from the screen's origin";

    chooseFullScreen(true, "settings-full-screen.png");
    EXPECT_EQ(Game().BorderStyle(), bsNone);
    EXPECT_EQ(Game().ClientOrigin().X, 0);
    EXPECT_EQ(Game().ClientOrigin().Y, 0);
    EXPECT_EQ(Game().ClientWidth(), screen[0]);
    EXPECT_EQ(Game().ClientHeight(), screen[1]);

    chooseFullScreen(false, "settings-windowed-again.png");
    EXPECT_EQ(Game().BorderStyle(), bsSizeable);
    EXPECT_EQ(std::vector<int32_t>({Game().Left(), Game().Top(), Game().Width(), Game().Height()}), bounds);
    EXPECT_EQ(Game().ClientOrigin().X, windowed.X);
    EXPECT_EQ(Game().ClientOrigin().Y, windowed.Y);
}

// The settings changed during a game, the player under the open sky of the fourth level's garden.
class GameSettingsInPlay : public GamePlay {
protected:
    // The garden's level and pictures are loaded before the tests, so that the first test does not pay for them
    // alone.
    static void SetUpTestSuite()
    {
        GamePlay::SetUpTestSuite();
        PlayBeforeTheTests([] {
            IntoTheGarden();
            StepFrames(1, cFrame);
        });
    }
    void SetUp() override
    {
        GamePlay::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        IntoTheGarden();
        if (HasFatalFailure()) return;
        settingsKept.emplace();
        // The view distance holds still while a test compares it: it follows the frame rate no more.
        rateHeld.emplace(desiredfpson, false);
        StepFrames(2, cFrame);
    }
    void TearDown() override
    {
        Form5->Hide();
        GamePlay::TearDown();
    }

    // The player on the garden's open cell at the longest view distance, no monsters about.
    static void IntoTheGarden()
    {
        viewdist = maxvd;
        mmmode = false;
        ingame = true;
        SetRandSeed(3);
        levelno = 2;
        Game().ChangeLevel(1, "map_3");
        AnswerRequests();
        for (bool& allowed : mapmonsters) allowed = false;
        ASSERT_TRUE(levelgrid[3][8].outdoors);
        SetDown(3, 8, 2);
    }

    // The configuration and the settings read from it come back at the test's end, however it ends; so does
    // whether the view distance follows the frame rate.
    std::optional<TSettingsKept> settingsKept;
    std::optional<TScopedValue<bool>> rateHeld;

    // The sky's brightness as the game starts, with a picture of it.
    static double Before()
    {
        const double before = LookAtTheSky("settings-sky-before.png");
        EXPECT_GT(before, 100) << "no sky to look at";
        return before;
    }
    // Return and Esc in the shown settings window wherever the focus stands, the window brought forward or left open
    // behind the game window.
    void ReturnAndEscWhereverTheFocusStands(bool behind);
    static void Open()
    {
        Form5->Show();
        Application->ProcessMessages();
        ASSERT_TRUE(Form5->Visible());
    }
    // OK pressed, two frames ticked, the second drawn and kept as picture: the sky as bright as before.
    static void OkAndLook(double before, const std::string& picture)
    {
        Form5->Button2->Click();
        ASSERT_FALSE(Form5->Visible());
        TickFrame(cFrame);
        StepFrames(1, cFrame);
        EXPECT_GT(LookAtTheSky(picture), 0.8 * before) << "the sky is not drawn whole";
    }
    // The view kept as the picture named, and how bright the sky is in it where it shows from the garden, above the
    // wall facing the player and between the corners of the HUD: the mean of each pixel's brightest channel there
    // (a black sky gives none).
    static double LookAtTheSky(const std::string& picture)
    {
        const std::unique_ptr<TBitmap> frame = Snapshot();
        SavePicture(*frame, picture);
        const int32_t w = frame->Width(), h = frame->Height();
        int64_t sum = 0, count = 0;
        for (int32_t y = h * 13 / 100; y < h * 26 / 100; ++y) {
            const uint8_t* row = frame->ScanLine(y);
            for (int32_t x = w * 3 / 10; x < w * 7 / 10; ++x, ++count) {
                const uint8_t* p = row + x * frame->BytesPerPixel();
                sum += std::max({p[0], p[1], p[2]});
            }
        }
        return count > 0 ? static_cast<double>(sum) / count : 0;
    }
};

// The controls of the settings window a player can change (shown, enabled), read from the window.
std::vector<TWinControl*> ChangeableSettings(TForm5& window)
{
    std::vector<TWinControl*> controls;
    for (int i = 0; i < window.ComponentCount(); ++i) {
        auto* control = dynamic_cast<TWinControl*>(window.Components(i));
        if (!control) continue;
        bool shown = control->Visible() && control->Enabled();
        for (TWinControl* parent = control->Parent(); parent && parent != &window; parent = parent->Parent())
            shown = shown && parent->Visible();
        if (shown) controls.push_back(control);
    }
    return controls;
}

// The view distance made shorter during a game and OK pressed, then set back and OK pressed again: the sky and the
// level are drawn whole each time.
TEST_F(GameSettingsInPlay, TheSkyIsDrawnWholeAfterTheViewDistanceChanges)
{
    const double before = Before();
    Open();
    const std::string distance = Form5->Edit7->Text();
    for (const std::string& typed : {std::string("5"), distance}) {
        if (!Form5->Visible()) Open();
        Form5->Edit7->SetText(typed);
        OkAndLook(before, "settings-sky-distance-" + typed + ".png");
    }
}

// The window's settings are walked in shares, every second one in a share: all of them changed at once, then set
// back, made one long test.
constexpr int32_t cSettingShares = 2;
class GameSettingShares : public GameSettingsInPlay, public testing::WithParamInterface<int32_t> {};

// The settings of one share changed during a game and OK pressed, then every one set back and OK pressed again: the
// sky and the level are drawn whole each time. The settings are the window's own, every one in one share; a kind of
// control the walk does not know how to change fails the test.
TEST_P(GameSettingShares, TheSkyAndTheLevelAreDrawnWholeAfterEverySettingChanges)
{
    const int32_t share = GetParam();
    const double before = Before();
    Open();
    std::vector<TWinControl*> settings;
    for (TWinControl* control : ChangeableSettings(*Form5)) {
        if (dynamic_cast<TButton*>(control) || dynamic_cast<TLabel*>(control) || dynamic_cast<TGroupBox*>(control) ||
            dynamic_cast<TImage*>(control))
            continue; // no setting of its own
        if (!dynamic_cast<TCheckBox*>(control) && !dynamic_cast<TTrackBar*>(control) &&
            !dynamic_cast<TEdit*>(control) && !dynamic_cast<TComboBox*>(control)) {
            ADD_FAILURE() << "a setting of a kind the walk does not change: " << control->ClassName();
            continue;
        }
        settings.push_back(control);
    }
    EXPECT_GT(settings.size(), 20u);
    // Each setting's value before the change, as the window shows it.
    struct TKept {
        TWinControl* control;
        std::string text;
        int32_t number;
    };
    std::vector<TKept> kept;
    int32_t changed = 0;
    for (std::size_t i = static_cast<std::size_t>(share); i < settings.size(); i += cSettingShares) {
        TWinControl* control = settings[i];
        if (auto* box = dynamic_cast<TCheckBox*>(control)) {
            kept.push_back({control, "", box->Checked()});
            box->SetChecked(!box->Checked());
        } else if (auto* track = dynamic_cast<TTrackBar*>(control)) {
            kept.push_back({control, "", track->Position()});
            track->SetPosition(track->Position() != track->Min() ? track->Min() : track->Max());
        } else if (auto* edit = dynamic_cast<TEdit*>(control)) {
            int32_t value = 0;
            ASSERT_TRUE(TryStrToInt(edit->Text(), value)) << edit->Text();
            kept.push_back({control, edit->Text(), value});
            // Half of it (a view distance of 15 becomes 7), or one more where that is the same.
            edit->SetText(std::to_string(std::max(1, value / 2) != value ? std::max(1, value / 2) : value + 1));
        } else if (auto* list = dynamic_cast<TComboBox*>(control)) {
            kept.push_back({control, list->Text(), list->ItemIndex()});
            if (list->Items()->Count() < 2) continue; // one choice: nothing to change
            list->SetItemIndex((std::max(list->ItemIndex(), 0) + 1) % list->Items()->Count());
            if (list->OnChange) list->OnChange(list);
        }
        ++changed;
    }
    EXPECT_GT(changed, 0) << "the share changes no setting";
    const std::string name = std::to_string(share);
    OkAndLook(before, "settings-sky-changed-" + name + ".png");

    Open();
    for (const TKept& k : kept) {
        if (auto* box = dynamic_cast<TCheckBox*>(k.control)) box->SetChecked(k.number != 0);
        if (auto* track = dynamic_cast<TTrackBar*>(k.control)) track->SetPosition(k.number);
        if (auto* edit = dynamic_cast<TEdit*>(k.control)) edit->SetText(k.text);
        if (auto* list = dynamic_cast<TComboBox*>(k.control)) {
            list->SetItemIndex(k.number);
            if (list->OnChange) list->OnChange(list);
        }
    }
    OkAndLook(before, "settings-sky-set-back-" + name + ".png");
}
INSTANTIATE_TEST_SUITE_P(EverySetting, GameSettingShares, testing::Range<int32_t>(0, cSettingShares));

// Esc in the settings window is Cancel: the window closes, writes nothing and drops the edit (a maximum view
// distance of 3 typed: the title goes on showing the view distance in force).
TEST_F(GameSettingsInPlay, EscClosesTheSettingsWindowDroppingTheEditsAndWritingNothing)
{
    const int32_t least = minvd, most = maxvd, distance = viewdist;
    ASSERT_NE(distance, 3);
    Form5->Show();
    Application->ProcessMessages();
    ASSERT_TRUE(Form5->Visible());
    Form5->Edit1->SetText("2");
    Form5->Edit7->SetText("3");
    ASSERT_EQ(viewdist, 3);
    uint16_t key = VK_ESCAPE;
    ASSERT_TRUE(PostMessage(Form5->Handle(), WM_KEYDOWN, key, 0));
    ASSERT_TRUE(PostMessage(Form5->Handle(), WM_KEYUP, key, 0));
    EXPECT_TRUE(ProcessUntil([] { return !Form5->Visible(); }, std::chrono::seconds(2)));
    EXPECT_EQ(settingsKept->Now(), settingsKept->Bytes()) << "the configuration was written";
    EXPECT_EQ(std::make_tuple(minvd, maxvd, viewdist), std::make_tuple(least, most, distance));
    Game().Timer2Timer(nullptr);
    EXPECT_NE(Game().Caption().find("View dist.: " + std::to_string(distance)), std::string::npos) << Game().Caption();
    EXPECT_FALSE(mmmode) << "the key reached the game";
}

// The keys in the settings window wherever the focus stands (an edit box, a list, a button, Cancel, OK): Return
// presses the button drawn lit, Esc the button captioned Cancel. Both are read from the window as it is drawn.
void GameSettingsInPlay::ReturnAndEscWhereverTheFocusStands(bool behind)
{
    const TXServer x;
    if (!x.WindowManagerRuns()) SKIP_ON_THIS_MACHINE() << "no window manager to give the game window the keyboard";
    const auto shownWindow = []() -> QWidget* {
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (widget->isVisible() && widget->windowTitle().toStdString() == Form5->Caption()) return widget;
        return nullptr;
    };
    // The window's buttons, each pressed noted; their own clicks come back at the test's end, however it ends.
    std::vector<TButton*> buttons, pressed;
    struct TClicksKept {
        std::vector<std::pair<TButton*, TNotifyEvent>> kept;
        ~TClicksKept()
        {
            for (auto& [button, click] : kept) button->OnClick = click;
        }
    } clicksKept;
    for (int i = 0; i < Form5->ComponentCount(); ++i)
        if (auto* button = dynamic_cast<TButton*>(Form5->Components(i))) {
            buttons.push_back(button);
            clicksKept.kept.emplace_back(button, button->OnClick);
            button->OnClick = [&pressed, button, click = button->OnClick](TObject* Sender) {
                pressed.push_back(button);
                click(Sender);
            };
        }
    // The button of the window drawn as the push button given: its caption, where it stands on the screen.
    const auto buttonDrawnAs = [&](const QPushButton* drawn) -> TButton* {
        const QPoint at = drawn->mapToGlobal(QPoint(0, 0));
        for (TButton* button : buttons)
            if (button->Caption() == drawn->text().toStdString() && button->ClientOrigin().X == at.x() &&
                button->ClientOrigin().Y == at.y())
                return button;
        return nullptr;
    };
    const std::pair<const char*, TWinControl*> focusPlaces[] = {{"an edit box", Form5->Edit7},
                                                                {"a list", Form5->ComboBox6},
                                                                {"a button", Form5->Button3},
                                                                {"Cancel", Form5->Button7},
                                                                {"OK", Form5->Button2}};
    int32_t pressedOk = 0;
    for (const auto& [place, focus] : focusPlaces)
        for (const int key : {Qt::Key_Return, Qt::Key_Escape}) {
            SCOPED_TRACE(std::string(behind ? "behind the game, " : "brought forward, ") + "focus on " + place +
                         (key == Qt::Key_Return ? ", Return" : ", Esc"));
            Open();
            QWidget* window = shownWindow();
            ASSERT_NE(window, nullptr);
            // Brought forward as the player brings it, asked until the window manager answers with the keyboard
            // (on a busy machine the toolkit may not hear that it came, so the walk goes on either way); behind
            // the game, until the settings window has lost it.
            if (behind) {
                ASSERT_TRUE(ProcessUntil([&] {
                    x.BringToFront(NativeWindowOf(Game()));
                    return !window->isActiveWindow();
                })) << "the game window did not take the keyboard";
            } else
                ProcessUntil(
                    [&] {
                        x.BringToFront(NativeWindowOf(*Form5));
                        return window->isActiveWindow();
                    },
                    std::chrono::seconds(2));
            focus->SetFocus();
            Application->ProcessMessages();
            // The window as drawn: its buttons lit, and the one captioned Cancel.
            std::vector<TButton*> lit;
            TButton* cancel = nullptr;
            for (QPushButton* drawn : window->findChildren<QPushButton*>()) {
                if (!drawn->isVisible()) continue;
                if (drawn->isDefault()) lit.push_back(buttonDrawnAs(drawn));
                if (drawn->text().toStdString() == strarr[1]) cancel = buttonDrawnAs(drawn);
            }
            ASSERT_EQ(lit.size(), 1u) << "one button drawn lit";
            ASSERT_NE(lit.front(), nullptr);
            ASSERT_NE(cancel, nullptr) << "no Cancel drawn";
            // The screen once in each state, the focus on a button, for a person to look at.
            if (focus == Form5->Button3 && key == Qt::Key_Return)
                SavePicture(*Screen(),
                            behind ? "settings-keys-behind-the-game.png" : "settings-keys-brought-forward.png");
            pressed.clear();
            QWidget* target = window->focusWidget() ? window->focusWidget() : window;
            QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier), release(QEvent::KeyRelease, key, Qt::NoModifier);
            QCoreApplication::sendEvent(target, &press);
            if (window->isVisible()) QCoreApplication::sendEvent(target, &release);
            TButton* expected = key == Qt::Key_Return ? lit.front() : cancel;
            EXPECT_EQ(pressed, std::vector<TButton*>{expected})
                << "pressed " << (pressed.empty() ? std::string("nothing") : pressed.front()->Caption())
                << ", expected " << expected->Caption();
            pressedOk += expected == Form5->Button2 && pressed == std::vector<TButton*>{expected};
            if (Form5->Visible()) Form5->Close();
        }
    EXPECT_GT(pressedOk, 0) << "Return never pressed OK";
    EXPECT_FALSE(mmmode) << "a key reached the game";
}

// In the two states the player meets the window in: brought forward with the keyboard (as far as the window manager
// gives it), and left open behind the game window, which has the keyboard, to be come back to (the program's focus
// moves there without focus events).
TEST_F(GameSettingsInPlay, ReturnAndEscPressTheButtonsTheWindowDrawsBroughtForward)
{
    ReturnAndEscWhereverTheFocusStands(false);
}

TEST_F(GameSettingsInPlay, ReturnAndEscPressTheButtonsTheWindowDrawsBehindTheGame)
{
    ReturnAndEscWhereverTheFocusStands(true);
}

} // namespace
