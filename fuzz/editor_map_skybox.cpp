// The map editor's sky-box read from any bytes: the input is the "skybox.txt" of the running level's folder, which
// the editor reads when a map is opened (or its dialog cancelled). The box shows the file's first line and writes it
// back as it changes. The level the editor builds next does not depend on the file: it is left out, and the window,
// the level and the editor are made once for the process.
#include "UGHmapedit.h"
#include "UGH_data.h"

#include "StdCtrls.h"

#include "GameFuzzWindow.h"

#include <cstdint>
#include <string>

// The window's texts load Qt's font list, and fontconfig leaves a few bytes of its parsed configuration
// unreachable then: the leak checker is told so here, whatever environment the replay runs in.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n";
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static TForm2* const editor = [] {
        TForm1& form = FuzzWindow();
        Form1 = &form;
        OpenFuzzLevel(form);
        return new TForm2(nullptr);
    }();
    // The box writes its line to the file as it changes: set before the file is.
    editor->Edit25->SetText("none");

    const std::filesystem::path file = FuzzFolder() / "levels" / "fz" / "skybox.txt";
    WriteFuzzFile(file, std::string_view(reinterpret_cast<const char*>(data), size));
    TLineBuffer lines;
    lines.LoadFromFile(file.string());
    const std::string first = lines.ReadTextLine(0);
    editor->ShowSkybox();
    Check(editor->Edit25->Text() == first);
    // What the box wrote back reads as the line it shows.
    lines.LoadFromFile(file.string());
    Check(lines.ReadTextLine(0) == first);
    return 0;
}
