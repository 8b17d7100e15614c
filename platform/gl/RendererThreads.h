// The threads of the renderer that draws the frames.
//
// Mesa's software renderer draws a frame on one thread per core the process may run on, and on a machine busy
// with other work each of those threads gets about one thread's share of a core: on two cores shared with two
// busy programs the game fell from 80 frames a second to 40. With eight threads the renderer keeps most of the
// two cores (60 to 70 frames there), and a frame's tiles are shared out more evenly when the cores are free.
// Only that renderer reads the count, when the OpenGL display opens; a process that may run on eight cores or
// more keeps its default of one thread per core, and a count set in the environment stays.
#pragma once

#include <cstdint>

inline constexpr int32_t cLeastRendererThreads = 8;

// Once, at the program's start: before any other thread runs (it sets the environment) and before the OpenGL
// display opens. Answers the thread count it set, or 0 when it set none.
int32_t GiveRendererThreadsTheirShare();
