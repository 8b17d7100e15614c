/*
 * Raises glibc's mmap and trim thresholds only for a software renderer; Failed means either
 * mallopt call did not take.
 */
#include "RendererHeap.h"

#include "PlatformGL.h"

#include <malloc.h>

THeapSetting KeepFrameBuffersInHeap()
{
    if (!PglIsSoftwareRenderer(PglRendererName())) return THeapSetting::NotNeeded;
    // mallopt answers 1 on success.
    const bool kept =
        mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024) == 1 && mallopt(M_TRIM_THRESHOLD, 256 * 1024 * 1024) == 1;
    return kept ? THeapSetting::Kept : THeapSetting::Failed;
}
