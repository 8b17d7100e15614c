// The files under tests/fixtures/, which other programs wrote (each folder's README says which and how).
#pragma once

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

inline std::string FixturePath(const std::string& relative)
{
    return std::string(MIREFALL_FIXTURES) + "/" + relative;
}

inline std::vector<uint8_t> FixtureBytes(const std::string& relative)
{
    std::ifstream in(FixturePath(relative), std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}
