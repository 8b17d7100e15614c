// The fuzz targets the replayer plays, by name: the build makes the table (cFuzzTargets) from fuzz/CMakeLists.txt.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

struct TFuzzTarget {
    const char* Name;
    int (*TestOneInput)(const uint8_t* data, size_t size);
    // What the last input did, as a number, for a target that keeps state from one input to the next; else null.
    uint64_t (*Outcome)();
    // A target that reads through the engine starts it first, as its libFuzzer program does.
    bool StartsEngine;
};

extern const std::vector<TFuzzTarget> cFuzzTargets;
