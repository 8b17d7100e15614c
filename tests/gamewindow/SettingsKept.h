// For a test that writes the game's configuration: the file "\gh.cfg", and the settings the game read from it, come
// back as the test found them at its end, however it ends (an assertion failing on its way included).
//
//   TEST_F(Suite, Name) { const TSettingsKept kept; ... SaveSettings(); ... }
#pragma once

#include "FileUtils.h"
#include "UGH_data.h"
#include "UGH_main.h"

#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

class TSettingsKept {
public:
    TSettingsKept() : FFile(ResolvePath(GamePath("\\gh.cfg")))
    {
        std::ifstream in(FFile, std::ios::binary);
        FBytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    ~TSettingsKept()
    {
        std::ofstream(FFile, std::ios::binary | std::ios::trunc) << FBytes;
        if (Form1) Form1->ReadConfig();
    }
    TSettingsKept(const TSettingsKept&) = delete;
    TSettingsKept& operator=(const TSettingsKept&) = delete;

    // The file's bytes as the test found them.
    const std::string& Bytes() const { return FBytes; }
    // The file's bytes now.
    std::string Now() const
    {
        std::ifstream in(FFile, std::ios::binary);
        std::ostringstream bytes;
        bytes << in.rdbuf();
        return bytes.str();
    }

private:
    std::string FFile;
    std::string FBytes;
};
