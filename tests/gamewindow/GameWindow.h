// The game as the program runs it, for the end-to-end tests: started once per test program, on a copy of the demo
// adventure the build writes into the program folder (a game folder of the process's own, removed at its end, so
// that test programs running side by side never see each other's saves and files), with the windows the program
// makes. Its frame clock ticks only when a test steps it, on a clock of the tests' own (so frames do not depend on
// the machine's speed); its message boxes take the answers the tests queue; everything it logs is kept.
//
//   class GameMainMenu : public GameWindow {};
//   TEST_F(GameMainMenu, ...) { StepFrames(3); EXPECT_TRUE(mmmode); ... }
//
// Under CTest each suite is a process of its own; run as one process, in any order of suites, each suite starts on
// the game at its main menu as after the start-up (BackToTheMainMenu). Suites whose tests end the game derive from
// GameWindowEnding: they run only when they are all the program was asked to run. Suites whose tests are one story
// derive from GameStory.
#pragma once

#include "Dialogs.h"
#include "Graphics.h"
#include "UGH_main.h"
#include "ZODLog.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// The message boxes the game shows: each takes the next queued answer, or its own default when none is
// queued (so nothing waits for a user), and is kept for the tests to look at.
class TScriptedMessageBoxes {
public:
    void QueueAnswer(TModalResult answer) { FAnswers.push_back(answer); }
    const std::vector<TMessageBoxRequest>& Shown() const { return FShown; }
    // Forgets the boxes shown and the answers not yet given.
    void Clear();
    TModalResult Show(const TMessageBoxRequest& request);

private:
    std::deque<TModalResult> FAnswers;
    std::vector<TMessageBoxRequest> FShown;
};

class GameWindow : public ::testing::Test {
protected:
    // Starts the game on the first use in this process, and brings it back to its main menu for the suite.
    static void SetUpTestSuite();
    // Fails the test when the game did not start, skips it when an earlier test ended it; forgets the message
    // boxes and the log of earlier tests.
    void SetUp() override;

    static TForm1& Game() { return *Form1; }
    // Ticks the frame clock count times, dt seconds of game time each, and lets every tick's repaint happen
    // (a tick invalidates the view; the message loop then paints it).
    static void StepFrames(int count, double dt = 1.0 / 60);
    // One tick of dt seconds whose repaint waits: the repaints of ticks in a row merge into the one that the next
    // handled message lets happen (a key, a click, StepFrames). For frames no test looks at.
    static void TickFrame(double dt);
    // For the stretches of a test that look at the game's state and at no picture: while one lives, the view keeps
    // the picture it shows, the scene's changes repaint nothing and a repaint puts the kept picture back; at its end
    // the view is drawn anew.
    class TViewKept {
    public:
        TViewKept();
        ~TViewKept();
        TViewKept(const TViewKept&) = delete;
        TViewKept& operator=(const TViewKept&) = delete;
    };
    // Frames the game's view has painted since the start.
    static int64_t PaintedFrames();
    // The view as it was after the first frame.
    static TBitmap& FirstFrame();
    // The view now.
    static std::unique_ptr<TBitmap> Snapshot();
    // The whole screen as the X server shows it (the view where its window is); empty without an X server.
    static std::unique_ptr<TBitmap> Screen();

    static TScriptedMessageBoxes& MessageBoxes();
    // What the game and the engine logged since this test began, and during the start-up (a line each).
    static TGLLogCapture& Log();
    static const std::string& StartUpLog();

    // <build folder>/artefacts/game/<name>, for pictures a person looks at; the folder is made.
    static std::filesystem::path ArtefactPath(const std::string& name);
    // The frame as a PNG picture at ArtefactPath(name).
    static void SavePicture(TBitmap& frame, const std::string& name);
    // The frame as a PNG picture in the file given; its folder is made.
    static void SavePictureTo(TBitmap& frame, const std::filesystem::path& file);
    // How many pixels of two pictures of one size differ in colour.
    static int32_t PixelsThatDiffer(const TBitmap& a, const TBitmap& b);

    // Posts a key's press and release (a virtual-key code) to the game's window, as the keyboard delivers them,
    // and lets the window handle them.
    static void PressKey(uint16_t key);
    // Posts the characters the keyboard's layout types (a WM_CHAR for each UTF-16 unit) to the game's window and
    // lets the window handle them.
    static void TypeText(const std::u16string& text);
    // Posts a move of the pointer to (x, y) of the game's view and lets the view handle it.
    static void MoveMouse(int32_t x, int32_t y);
    // Posts a click of a mouse button at (x, y) of the game's view, as a pointer makes it: the move there, the
    // press and the release; then lets the view handle them.
    static void PressMouse(int32_t x, int32_t y, TMouseButton button = mbLeft);
    // A click on game button id where the last frame laid it out, then a frame of dt to show what it did.
    static void ClickGameButton(int32_t id, double dt);
    // The request on screen answered with Enter: it goes, and a frame of dt follows.
    static void AnswerRequest(double dt);
    // The game back at its main menu as a player brings it there, from wherever the suites before left it: the
    // requests shown and queued closed unanswered, a battle left (F12), a new character's name entry and screen
    // given up, the menu opened (Esc). Where a test has run since the start-up or the last such set-up, the rest
    // it may have left goes too: the windows beside the game closed, their unsaved work dropped; the game folder as
    // it was copied; the settings read again from its configuration; the menu over its own level with a new
    // character, as after a game that ended; the pointer off the menu's buttons. For the set-up of every suite, of a
    // story's first test and of tests that each start from the menu.
    static void BackToTheMainMenu();

    // For a suite's set-up (after GameWindow's): play runs on the game at its main menu, and the game goes back
    // there as after a test. A first new game loads what the program loads on first use (the level's and the
    // screens' pictures and meshes), so that the suite's first test does not pay for it alone.
    static void PlayBeforeTheTests(void (*play)());

    // For a story's tests (GameStory): the first step of the suite's story starts from the main menu; every other
    // one goes on where the step before it has just passed. Where the story is not there (the step run alone, in a
    // shuffled order, after a failure), the earlier steps are played first as this test's set-up, from the last
    // step passed or else from the main menu; one that fails fails this test, naming the step.
    static void GoOnWithTheStory();
};

// A step of a story (STORY_TEST) for the story's set-up: plays it as its test does.
void AddStoryStep(const std::string& suite, const std::string& name, std::function<void()> play);

// Base of the suites whose tests are one story told in file order, each going on from where the one before it left
// the game (a new game, then its first steps, ...). Base is GameWindow or a suite base derived from it.
// Its tests are the steps, each written STORY_TEST(Suite, Name) { ... } in place of TEST_F.
template <class Base> class GameStory : public Base {
public:
    // The step played as its test plays it (set-up, step, tear-down), for the set-up of a later step.
    void PlayAsAnEarlierStep()
    {
        SetUp();
        if (!this->HasFatalFailure() && !this->IsSkipped()) TestBody();
        this->TearDown();
    }

protected:
    void SetUp() override
    {
        Base::SetUp();
        if (!this->HasFatalFailure() && !this->IsSkipped()) GameWindow::GoOnWithTheStory();
    }
    // The step (the body of STORY_TEST).
    void TestBody() override = 0;
};

// A test of Suite (a GameStory) that is the step of its story after the one above it in the file: registered as a
// test of the suite and as the story's next step.
template <class Suite>
bool TellStoryStep(const char* suite, const char* name, const char* file, int line, Suite* (*make)())
{
    ::testing::RegisterTest(suite, name, nullptr, nullptr, file, line, make);
    AddStoryStep(suite, name, [make] { std::unique_ptr<Suite>(make())->PlayAsAnEarlierStep(); });
    return true;
}

#define STORY_TEST(Suite, Name)                                                                                     \
    class Suite##_##Name##_Step final : public Suite {                                                              \
        void TestBody() override;                                                                                   \
    };                                                                                                              \
    [[maybe_unused]] const bool Suite##_##Name##_Told = TellStoryStep<Suite>(                                       \
        #Suite, #Name, __FILE__, __LINE__, []() -> Suite* { return new Suite##_##Name##_Step; });                   \
    void Suite##_##Name##_Step::TestBody()

// Base of the suites whose tests end the game (closing it): such a suite runs only when it is the only suite
// selected, as CTest runs it, so that no test after it finds the game ended; otherwise its tests are skipped.
class GameWindowEnding : public GameWindow {
protected:
    void SetUp() override;
};
