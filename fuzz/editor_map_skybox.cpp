// The map editor's sky-box read from any bytes: the input is the "skybox.txt" of the running level's folder, which
// the editor reads when it shows the map's properties. The box shows the number the file's first line holds (an
// empty box for a line that holds none in the sky boxes' range), and showing it writes nothing. The level the editor
// builds next does not depend on the file: it is left out, and the window, the level and the editor are made once
// for the process.
#include "UGHmapedit.h"
#include "UGH_data.h"

#include "StdCtrls.h"

#include "GameFuzzWindow.h"

#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static TForm2* const editor = [] {
        TForm1& form = FuzzWindow();
        Form1 = &form;
        OpenFuzzLevel(form);
        return new TForm2(nullptr);
    }();
    const std::filesystem::path file = FuzzFolder() / "levels" / "fz" / "skybox.txt";
    WriteFuzzFile(file, std::string_view(reinterpret_cast<const char*>(data), size));
    TLineBuffer lines;
    lines.LoadFromFile(file.string());
    const std::string first = lines.ReadTextLine(0);
    editor->ShowMapProperties();
    int32_t number = 0;
    const bool shown = TryStrToInt(first, number) && number >= 0 && number <= 1000;
    Check(editor->Edit25->Text() == (shown ? IntToStr(number) : std::string()));
    // Showing the box wrote nothing.
    Check(ReadFuzzFile(file) == std::string(reinterpret_cast<const char*>(data), size));
    return 0;
}
