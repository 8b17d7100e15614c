// Shared entry point of every test program: it starts what the program links the way the program does (the
// application first, then the engine's one start-up routine), never through static initialisers.
#include "MachineSkip.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

// Programs that link the forms layer run with the application made, as the program does.
#if __has_include("Forms.h")
#include "Dialogs.h"
#include "Forms.h"
#define MIREFALL_FORMS 1
#endif

#if __has_include("VAVodadInit.h")
#include "VAVodadInit.h"
#define MIREFALL_ENGINE 1
#elif __has_include("Graphics.h")
#include "Graphics.h"
#define MIREFALL_GRAPHICS 1
#endif

// Programs that link the sound output keep the audio libraries quiet from the start, as the program does.
#if __has_include("AudioLibraries.h")
#include "AudioLibraries.h"
#define MIREFALL_AUDIO 1
#endif

#if __has_include("Graphics.h")
// fontconfig leaves a few bytes of its parsed configuration unreachable when Qt loads the font list; the
// leak checker is told so here, where it holds whatever environment the test runs in.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n";
}
#endif

namespace {

// A skipped case is told apart from a passed one: its reason goes into the results file as its "skip_reason", and a
// case that skips for any reason but this machine's must run, so it is kept for main to fail the program. (The case
// is named as it ends: while a result is reported the framework holds the lock its queries take.)
class TSkipWatch : public ::testing::EmptyTestEventListener {
public:
    void OnTestPartResult(const ::testing::TestPartResult& part) override
    {
        if (!part.skipped()) return;
        std::string reason = part.message();
        reason.erase(0, reason.find_first_not_of('\n'));
        ::testing::Test::RecordProperty("skip_reason", reason);
        if (!reason.starts_with(cMachineSkipMark)) FMustRunReason = reason;
    }
    void OnTestEnd(const ::testing::TestInfo& test) override
    {
        if (!FMustRunReason) return;
        MustRun.push_back(std::string(test.test_suite_name()) + "." + test.name() + " (" + *FMustRunReason + ")");
        FMustRunReason.reset();
    }

    std::vector<std::string> MustRun;

private:
    std::optional<std::string> FMustRunReason;
};

// What CTest takes for a test that did not run (SKIP_RETURN_CODE): every case selected skipped on this machine.
constexpr int cAllSkipped = 77;

} // namespace

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    // Listing the tests starts nothing.
    if (GTEST_FLAG_GET(list_tests)) return RUN_ALL_TESTS();
    ::testing::UnitTest& tests = *::testing::UnitTest::GetInstance();
    auto* skips = new TSkipWatch; // the listeners' list owns it
    tests.listeners().Append(skips);
#ifdef MIREFALL_AUDIO
    QuietAudioLibrariesAtStart();
#endif
#ifdef MIREFALL_FORMS
    // The forms' application comes first: the graphics layer then finds it instead of making its own.
    TApplication application;
    application.Initialize(&argc, argv);
    // Tests answer dialogs themselves: nothing may wait for a user.
    SetMessageBoxHook(nullptr);
    SetSavePictureDialogHook(nullptr);
    SetFileDialogHook(nullptr);
    SetFontDialogHook(nullptr);
#endif
#ifdef MIREFALL_ENGINE
    InitVAVodad();
#elif defined(MIREFALL_GRAPHICS)
    InitializeGraphics();
#endif
    int result = RUN_ALL_TESTS();
#ifdef MIREFALL_ENGINE
    DoneVAVodad();
#endif
    if (!skips->MustRun.empty()) {
        std::printf("FAILED: %zu case(s) skipped that must run (only a case that cannot run on this machine may "
                    "skip):\n",
                    skips->MustRun.size());
        for (const std::string& name : skips->MustRun) std::printf("    %s\n", name.c_str());
        return 1;
    }
    if (result == 0 && tests.successful_test_count() == 0 && tests.skipped_test_count() > 0) return cAllSkipped;
    return result;
}
