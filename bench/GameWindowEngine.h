// The engine as the benchmarks of the game's own window need it: started as the program starts it, the viewer's
// X connection and window hooks first (once), then the window context class and the context module. An
// off-screen benchmark before may have stopped the module, and stopping it forgets the context classes.
#pragma once

#include "GLContext.h"
#include "GLWin32Context.h"
#include "VAVodadInit.h"

inline void StartGameWindowEngine()
{
    InitVAVodadWindows();
    RegisterGLWin32Context();
    InitContextModule();
}
