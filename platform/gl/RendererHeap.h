// The heap for the renderer that draws the frames.
//
// Mesa's software renderer allocates and frees buffers of megabytes in every frame. glibc hands blocks that
// large back to the system, and the next frame faults them in again: that took more than half the main menu's
// frame rate on two cores. With that renderer the heap keeps them (blocks under 32 MiB come from the heap, and up
// to 256 MiB of free memory at its top stay). The setting fixes glibc's own thresholds for the life of the process
// and keeps its peak heap, so it is made only where the renderer draws in software.
#pragma once

enum class THeapSetting { NotNeeded, Kept, Failed };

// Once, before the first frame, after the OpenGL display's connection is chosen (it names the renderer).
THeapSetting KeepFrameBuffersInHeap();
