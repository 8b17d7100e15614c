// The program's entry point: the application and the engine start, the game's windows are made and the game
// starts behind the splash, then the message loop runs until the game ends.
#include "Forms.h"
#include "UGH_log.h"
#include "UGH_program.h"
#include "VAVodadInit.h"

#include <cstdio>
#include <cstdlib>
#include <malloc.h>

int main(int argc, char** argv)
{
    // The game shows a window: without a display there is nothing to show it on.
    if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY") && !std::getenv("QT_QPA_PLATFORM")) {
        std::fputs("Mirefall needs a display: DISPLAY is not set.\n", stderr);
        return 1;
    }
    // The software renderer allocates and frees buffers of megabytes in every frame. Kept in the heap once freed,
    // they are not handed back to the system only to be faulted in again by the next frame, which took more than
    // half the main menu's frame rate.
    mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
    mallopt(M_TRIM_THRESHOLD, 256 * 1024 * 1024);
    TApplication application;
    application.Initialize(&argc, argv);
    InitVAVodadWindows();
    InitVAVodad();
    WriteGameLogToStderr();

    TGameWindows windows = StartGame();
    const bool started = windows.Started;
    if (started) application.Run();
    // The windows hold the scene and its rendering contexts: they go before the engine.
    FreeGameWindows(windows);
    DoneVAVodad();
    return started ? 0 : 1;
}
