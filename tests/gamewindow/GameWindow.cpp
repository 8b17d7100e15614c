#include "GameWindow.h"

#include <fstream>
#include <functional>
#include <map>
#include <vector>

#include "DemoDataCopy.h"
#include "FileUtils.h"
#include "TempFolder.h"

#include "Forms.h"
#include "GLCadencer.h"
#include "GLWin32Viewer.h"
#include "PngImage.h"
#include "Streams.h"
#include "UGH_data.h"
#include "UFreeMeshEd.h"
#include "UGHBattlelog.h"
#include "UGHDebug.h"
#include "UGHItemedit.h"
#include "UGHLSourc.h"
#include "UGHMinimap.h"
#include "UGHMonsterlist.h"
#include "UGHPerkEdit.h"
#include "UGHSettings.h"
#include "UGHcardedit.h"
#include "UGHcharedit.h"
#include "UGHmapedit.h"
#include "UGHtextedit.h"
#include "UGH_program.h"
#include "UGH_unsavedwork.h"
#include "Utalismanedit.h"
#include "VAVodadInit.h"
#include "VirtualKeys.h"
#include "Windows.h"

#ifndef MIREFALL_BINARY_DIR
#error "MIREFALL_BINARY_DIR: the build folder the artefacts go under"
#endif

void TScriptedMessageBoxes::Clear()
{
    FAnswers.clear();
    FShown.clear();
}

TModalResult TScriptedMessageBoxes::Show(const TMessageBoxRequest& request)
{
    FShown.push_back(request);
    if (FAnswers.empty()) return request.Default;
    const TModalResult answer = FAnswers.front();
    FAnswers.pop_front();
    return answer;
}

namespace {

namespace fs = std::filesystem;

// The game folder of this process: the demo adventure beside the program, copied, so that what one test program
// saves and writes (saves, settings, maps, content, card pictures) is seen by no other running at the same time.
// The pictures of the three qualities and the sounds, which the game only reads, are linked.
void MakeGameFolder(const fs::path& folder)
{
    CopyDemoData(ProgramFolder(), folder, [&folder](const fs::directory_entry& entry, const std::string& name) {
        if (name == "sounds") {
            fs::create_directory_symlink(entry.path(), folder / name);
            return true;
        }
        if (name != "textures") return false;
        fs::create_directory(folder / name);
        for (const fs::directory_entry& part : fs::directory_iterator(entry.path())) {
            const fs::path to = folder / name / part.path().filename();
            const std::string partName = part.path().filename().string();
            if (partName == "hq" || partName == "lq" || partName == "pq")
                fs::create_directory_symlink(part.path(), to);
            else
                fs::copy(part.path(), to, fs::copy_options::recursive);
        }
        return true;
    });
}

// A step of a suite's story.
struct TStoryStep {
    std::string Suite;
    std::string Name;
    std::size_t Index; // in the story, which tells its steps in file order
    std::function<void()> Play;
};

// The game of this process: started by the first test that wants it, freed when the test program ends.
struct TGameSession {
    TempFolder Folder; // the game folder, removed with the session
    TGameWindows Windows;
    TScriptedMessageBoxes Boxes;
    std::unique_ptr<TGLLogCapture> Log;
    std::string StartUpLog;
    std::unique_ptr<TBitmap> FirstFrame;
    int64_t Painted = 0;
    bool Ended = false;
    // A test has run since the start-up or since the game was last brought back to its menu.
    bool Played = false;
    // The step of a story the game has reached: the last test that ended, or the last earlier step its set-up
    // played, when it was a story's step and passed.
    const TStoryStep* StoryAt = nullptr;
    // A story's set-up is playing its earlier steps.
    bool PlayingEarlierSteps = false;
};

TGameSession* vSession = nullptr;

// Every suite's story: its steps in file order (the order their tests are registered in).
std::map<std::string, std::vector<TStoryStep>>& Stories()
{
    static std::map<std::string, std::vector<TStoryStep>> stories;
    return stories;
}

// The step a test is, in its suite's story; null for a test that is no story's step.
const TStoryStep* StepOf(const ::testing::TestInfo& test)
{
    const auto story = Stories().find(test.test_suite_name());
    if (story == Stories().end()) return nullptr;
    for (const TStoryStep& step : story->second)
        if (step.Name == test.name()) return &step;
    return nullptr;
}

// On the external time reference the clock reads its own current time less its origin. Reset and read once,
// it stands at 0 with the origin at 0; an origin of -dt for one tick moves it on by exactly dt, and the origin
// back at 0 leaves the time where the tick put it.
void UseTheTestsClock(TGLCadencer& clock)
{
    clock.SetMode(cmManual);
    clock.SetTimeReference(cmExternal);
    clock.Reset();
    clock.GetCurrenttime();
    clock.SetOriginTime(0);
}

void Tick(TGLCadencer& clock, double dt)
{
    clock.SetOriginTime(-dt);
    clock.Progress();
    clock.SetOriginTime(0);
}

void StartSession()
{
    vSession = new TGameSession;
    SetMessageBoxHook([](const TMessageBoxRequest& request) { return vSession->Boxes.Show(request); });
    vSession->Log = std::make_unique<TGLLogCapture>();
    MakeGameFolder(vSession->Folder.path);
    // The program's windowed start-up: the viewer's X connection and window destruction reach the GL layer.
    InitVAVodadWindows();
    vSession->Windows = StartGame(vSession->Folder.path.string());
    for (const std::string& text : vSession->Log->Texts()) vSession->StartUpLog += text + "\n";
    if (!vSession->Windows.Started) return;
    UseTheTestsClock(*Form1->GLCadencer1);
    TNotifyEvent& afterRender = Form1->VAVodadViewer1->AfterRender();
    afterRender = [previous = afterRender](TObject* Sender) {
        ++vSession->Painted;
        if (previous) previous(Sender);
    };
    Application->ProcessMessages();
    Tick(*Form1->GLCadencer1, 1.0 / 60);
    Application->ProcessMessages();
    vSession->FirstFrame.reset(Form1->VAVodadViewer1->CreateSnapShotBitmap());
}

// Frees the game's windows while the application and the engine still run (the test main stops the engine
// after the tests).
class TGameSessionEnd : public ::testing::Environment {
public:
    void TearDown() override
    {
        if (!vSession) return;
        FreeGameWindows(vSession->Windows);
        SetMessageBoxHook(nullptr);
        delete vSession;
        vSession = nullptr;
    }
};

[[maybe_unused]] ::testing::Environment* const vSessionEnd =
    ::testing::AddGlobalTestEnvironment(new TGameSessionEnd);

// Notes each test's end for the set-ups that follow: that the game was played, and whether the test passed.
class TTestEnds : public ::testing::EmptyTestEventListener {
public:
    void OnTestEnd(const ::testing::TestInfo& test) override
    {
        if (!vSession) return;
        vSession->Played = true;
        vSession->StoryAt = test.result()->Passed() ? StepOf(test) : nullptr;
    }
};

[[maybe_unused]] const bool vTestEndsNoted = [] {
    ::testing::UnitTest::GetInstance()->listeners().Append(new TTestEnds);
    return true;
}();

// The windows beside the game, the map editor last: the editors it opens close before it.
std::vector<TForm*> SideWindows()
{
    const TGameWindows& w = vSession->Windows;
    return {w.PerkEditor,     w.MapPicture, w.MonsterList,     w.DebugConsole,  w.FreeMeshEditor,
            w.LightEditor,    w.CardEditor, w.CharacterEditor, w.Settings,      w.VariableEditor,
            w.ItemEditor,     w.TextEditor, w.BattleLog,       w.MapEditor};
}

// Every window beside the game closed as its close button closes it, its unsaved work dropped (No).
void CloseSideWindows()
{
    for (TForm* window : SideWindows()) {
        if (!window || !window->Visible()) continue;
        vSession->Boxes.QueueAnswer(mrNo);
        window->Close();
        vSession->Boxes.Clear();
        EXPECT_FALSE(window->Visible()) << window->Caption() << " stays open";
    }
    // Work of the level that a hidden window holds (the map another editor changed while the map editor was closed)
    // is dropped too: each work is asked at most twice.
    for (std::size_t i = 0; i < 4 * UnsavedWorkWindows().size(); ++i) vSession->Boxes.QueueAnswer(mrNo);
    MayDropAllUnsavedWork();
    vSession->Boxes.Clear();
    Application->ProcessMessages();
}

// The game folder as it was copied: what the tests saved, wrote or changed there goes.
void RestoreGameFolder()
{
    for (const fs::directory_entry& entry : fs::directory_iterator(vSession->Folder.path)) fs::remove_all(entry.path());
    MakeGameFolder(vSession->Folder.path);
}

// What a start-up that failed showed and logged.
std::string StartUpReport()
{
    std::string report;
    for (const TMessageBoxRequest& box : vSession->Boxes.Shown()) report += box.Text + "\n";
    return report + vSession->StartUpLog;
}

} // namespace

void GameWindow::SetUpTestSuite()
{
    if (!vSession) StartSession();
    BackToTheMainMenu();
}

void GameWindow::PlayBeforeTheTests(void (*play)())
{
    if (!vSession || !vSession->Windows.Started || vSession->Ended) return;
    play();
    vSession->Played = true;
    BackToTheMainMenu();
}

void GameWindow::SetUp()
{
    ASSERT_TRUE(vSession->Windows.Started) << "the game did not start; it said:\n" << StartUpReport();
    if (vSession->Ended) GTEST_SKIP() << "an earlier test of this suite ended the game";
    vSession->Boxes.Clear();
    vSession->Log->Clear();
}

void GameWindow::BackToTheMainMenu()
{
    if (!vSession || !vSession->Windows.Started || vSession->Ended) return;
    const bool played = vSession->Played;
    vSession->Played = false;
    if (played) CloseSideWindows();
    // A pass takes one thing away; a request answered may queue another or open a battle, which the next passes
    // find.
    for (int pass = 0; pass < 40; ++pass) {
        if (rfmode)
            Game().RequestFormSecond();
        else if (btlmode)
            PressKey(VK_F1 + 11);
        else if (!rfqueue[1].active && mmmode)
            break;
        else if (!rfqueue[1].active)
            PressKey(VK_ESCAPE);
        StepFrames(1, 0.5);
    }
    // A name entry given up leaves its new character unmade: the menu's "New game" starts one afresh.
    chargen = false;
    if (played) {
        RestoreGameFolder();
        Game().ReadConfig();
        Game().ReturnToMenu("Back to the main menu");
        // The pointer off the menu's buttons, which it lights.
        MoveMouse(0, scrh - 1);
        StepFrames(1, 0.5);
    }
    EXPECT_TRUE(mmmode && !rfmode && !btlmode && !rfqueue[1].active) << "the game did not come back to its menu";
}

void AddStoryStep(const std::string& suite, const std::string& name, std::function<void()> play)
{
    std::vector<TStoryStep>& story = Stories()[suite];
    story.push_back({suite, name, story.size(), std::move(play)});
}

void GameWindow::GoOnWithTheStory()
{
    if (vSession->PlayingEarlierSteps) return;
    const ::testing::TestInfo& test = *::testing::UnitTest::GetInstance()->current_test_info();
    const TStoryStep* const step = StepOf(test);
    ASSERT_NE(step, nullptr) << test.name() << " is no step of its suite's story (STORY_TEST)";
    const std::vector<TStoryStep>& story = Stories()[step->Suite];
    // Where this story has reached an earlier step, it goes on from there; otherwise from the main menu.
    const TStoryStep* const at = vSession->StoryAt;
    std::size_t first = 0;
    if (at && at->Suite == step->Suite && at->Index < step->Index)
        first = at->Index + 1;
    else
        BackToTheMainMenu();
    vSession->PlayingEarlierSteps = true;
    for (std::size_t i = first; i < step->Index; ++i) {
        const TStoryStep& earlier = story[i];
        {
            SCOPED_TRACE("in the earlier step " + earlier.Name + ", played as this test's set-up");
            earlier.Play();
        }
        if (HasFailure() || IsSkipped()) {
            vSession->PlayingEarlierSteps = false;
            vSession->StoryAt = nullptr;
            if (HasFailure()) FAIL() << "the story's earlier step " << earlier.Name << " failed, played as the set-up";
            return;
        }
        vSession->StoryAt = &earlier;
    }
    vSession->PlayingEarlierSteps = false;
    // The test sees only what its own step shows and logs.
    vSession->Boxes.Clear();
    vSession->Log->Clear();
}

void GameWindow::StepFrames(int count, double dt)
{
    for (int i = 0; i < count; ++i) {
        Tick(*Form1->GLCadencer1, dt);
        // The tick invalidated the view: its paint is one of the pending messages.
        Application->ProcessMessages();
    }
}

void GameWindow::TickFrame(double dt) { Tick(*Form1->GLCadencer1, dt); }

GameWindow::TViewKept::TViewKept() { Form1->VAVodadViewer1->Buffer()->Freeze(); }

GameWindow::TViewKept::~TViewKept()
{
    Form1->VAVodadViewer1->Buffer()->Melt();
    Form1->VAVodadViewer1->Invalidate();
}

int64_t GameWindow::PaintedFrames() { return vSession->Painted; }

TBitmap& GameWindow::FirstFrame() { return *vSession->FirstFrame; }

std::unique_ptr<TBitmap> GameWindow::Snapshot()
{
    return std::unique_ptr<TBitmap>(Form1->VAVodadViewer1->CreateSnapShotBitmap());
}

TScriptedMessageBoxes& GameWindow::MessageBoxes() { return vSession->Boxes; }

TGLLogCapture& GameWindow::Log() { return *vSession->Log; }

const std::string& GameWindow::StartUpLog() { return vSession->StartUpLog; }

void GameWindowEnding::SetUp()
{
    const ::testing::UnitTest& tests = *::testing::UnitTest::GetInstance();
    if (tests.test_to_run_count() != tests.current_test_suite()->test_to_run_count())
        GTEST_SKIP() << "ends the game: runs only as the one suite selected (--gtest_filter=" 
                     << tests.current_test_suite()->name() << ".*, as CTest runs it)";
    GameWindow::SetUp();
    vSession->Ended = true;
}

std::filesystem::path GameWindow::ArtefactPath(const std::string& name)
{
    const std::filesystem::path folder = std::filesystem::path(MIREFALL_BINARY_DIR) / "artefacts" / "game";
    std::filesystem::create_directories(folder);
    return folder / name;
}

void GameWindow::SavePicture(TBitmap& frame, const std::string& name) { SavePictureTo(frame, ArtefactPath(name)); }

void GameWindow::SavePictureTo(TBitmap& frame, const std::filesystem::path& file)
{
    // A test's picture is for a person to look at afterwards: it is written plainly, without the flushes that keep a
    // player's files whole, which cost more than drawing the frame.
    TPngImage png;
    png.Assign(&frame);
    TMemoryStream bytes;
    png.SaveToStream(bytes);
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.Memory()), static_cast<std::streamsize>(bytes.Size()));
}

int32_t GameWindow::PixelsThatDiffer(const TBitmap& a, const TBitmap& b)
{
    int32_t count = 0;
    for (int32_t y = 0; y < a.Height(); ++y) {
        const uint8_t* p = a.ScanLine(y);
        const uint8_t* q = b.ScanLine(y);
        for (int32_t x = 0; x < a.Width(); ++x, p += a.BytesPerPixel(), q += b.BytesPerPixel())
            count += p[0] != q[0] || p[1] != q[1] || p[2] != q[2];
    }
    return count;
}

void GameWindow::PressKey(uint16_t key)
{
    for (const uint32_t message : {WM_KEYDOWN, WM_KEYUP}) ASSERT_TRUE(PostMessage(Form1->Handle(), message, key, 0));
    Application->ProcessMessages();
}

void GameWindow::TypeText(const std::u16string& text)
{
    for (const char16_t unit : text) ASSERT_TRUE(PostMessage(Form1->Handle(), WM_CHAR, unit, 0));
    Application->ProcessMessages();
}

namespace {

LPARAM PointParam(int32_t x, int32_t y)
{
    return MAKELPARAM(static_cast<uint16_t>(x), static_cast<uint16_t>(y));
}

} // namespace

void GameWindow::MoveMouse(int32_t x, int32_t y)
{
    ASSERT_TRUE(PostMessage(Form1->VAVodadViewer1->Handle(), WM_MOUSEMOVE, 0, PointParam(x, y)));
    Application->ProcessMessages();
}

void GameWindow::PressMouse(int32_t x, int32_t y, TMouseButton button)
{
    struct TButtonMessages {
        uint32_t down, up;
        WPARAM held;
    };
    static constexpr TButtonMessages cMessages[] = {{WM_LBUTTONDOWN, WM_LBUTTONUP, MK_LBUTTON},
                                                    {WM_RBUTTONDOWN, WM_RBUTTONUP, MK_RBUTTON},
                                                    {WM_MBUTTONDOWN, WM_MBUTTONUP, MK_MBUTTON}};
    const TButtonMessages& messages = cMessages[button];
    const HWND view = Form1->VAVodadViewer1->Handle();
    const LPARAM at = PointParam(x, y);
    ASSERT_TRUE(PostMessage(view, WM_MOUSEMOVE, 0, at));
    ASSERT_TRUE(PostMessage(view, messages.down, messages.held, at));
    ASSERT_TRUE(PostMessage(view, messages.up, 0, at));
    Application->ProcessMessages();
}

void GameWindow::ClickGameButton(int32_t id, double dt)
{
    ASSERT_TRUE(gbuttons[id].visible) << id;
    PressMouse(gbuttons[id].x, gbuttons[id].y);
    StepFrames(1, dt);
}

void GameWindow::AnswerRequest(double dt)
{
    ASSERT_TRUE(rfmode);
    PressKey(VK_RETURN);
    EXPECT_FALSE(rfmode);
    StepFrames(1, dt);
}
