/*
 * Sets LP_NUM_THREADS to the least thread count only when the environment lacks it and fewer cores
 * are allowed.
 */
#include "RendererThreads.h"

#include <cstdlib>
#include <sched.h>
#include <string>

int32_t GiveRendererThreadsTheirShare()
{
    if (std::getenv("LP_NUM_THREADS")) return 0;
    cpu_set_t cores;
    // A failed affinity query also falls through to setting the count.
    if (sched_getaffinity(0, sizeof cores, &cores) == 0 && CPU_COUNT(&cores) >= cLeastRendererThreads) return 0;
    if (setenv("LP_NUM_THREADS", std::to_string(cLeastRendererThreads).c_str(), /*overwrite=*/0) != 0) return 0;
    return cLeastRendererThreads;
}
