#include "EglTestContext.h"
#include "RendererThreads.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sched.h>
#include <string>

namespace {

// The software renderer's drawing threads in this process, found by their names.
int RendererThreadsRunning()
{
    int count = 0;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
        std::string name;
        std::getline(std::ifstream(task.path() / "comm"), name);
        if (name.starts_with("llvmpipe-")) ++count;
    }
    return count;
}

// The cores this process may run on, narrowed to the first two of them.
cpu_set_t TwoCores()
{
    cpu_set_t cores, two;
    sched_getaffinity(0, sizeof cores, &cores);
    CPU_ZERO(&two);
    for (int core = 0, kept = 0; core < CPU_SETSIZE && kept < 2; ++core)
        if (CPU_ISSET(core, &cores)) {
            CPU_SET(core, &two);
            ++kept;
        }
    return two;
}

// In a process of its own that may run on two cores, the program's start-up and then the renderer's: the
// number of drawing threads it has once its display is open.
[[noreturn]] void StartOnTwoCores()
{
    const cpu_set_t two = TwoCores();
    sched_setaffinity(0, sizeof two, &two);
    unsetenv("LP_NUM_THREADS");
    GiveRendererThreadsTheirShare();
    TEglTestContext context;
    std::_Exit(RendererThreadsRunning());
}

} // namespace

// On two cores the renderer draws with eight threads, not two.
TEST(RendererThreads, AProgramOnTwoCoresDrawsWithEightThreads)
{
    // In a fresh process: the renderer reads the count once, when the display first opens.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(StartOnTwoCores(), ::testing::ExitedWithCode(cLeastRendererThreads), "");
}

// A count the environment gives stays, on any number of cores.
TEST(RendererThreads, ACountGivenInTheEnvironmentStays)
{
    cpu_set_t cores;
    sched_getaffinity(0, sizeof cores, &cores);
    const char* const given = std::getenv("LP_NUM_THREADS");
    const std::string kept = given ? given : "";
    const cpu_set_t two = TwoCores();
    sched_setaffinity(0, sizeof two, &two);
    setenv("LP_NUM_THREADS", "3", 1);
    EXPECT_EQ(GiveRendererThreadsTheirShare(), 0);
    EXPECT_STREQ(std::getenv("LP_NUM_THREADS"), "3");
    sched_setaffinity(0, sizeof cores, &cores);
    if (given) setenv("LP_NUM_THREADS", kept.c_str(), 1);
    else unsetenv("LP_NUM_THREADS");
}
