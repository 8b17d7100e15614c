// What an editor says when it refuses a number box: the box's name and the whole numbers it takes, as the test
// writes them.
#pragma once

#include <cstdint>
#include <string>

inline std::string BoxRefusal(const std::string& name, int64_t lo, int64_t hi)
{
    return name + ": a whole number from " + std::to_string(lo) + " to " + std::to_string(hi);
}
