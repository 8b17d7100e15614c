// Body-part files from any bytes through the debug console: the input's first byte chooses the sex and the part,
// the rest is the file "\bodypartdata\<sex>\<prefix>0.txt". "read" either refuses the file (a line that is no
// number), naming it at the start of its one error, or ticks the two flags as its fifth and sixth lines say. Its
// values then go through "set" and "read" twice without an error, and the second round shows what the first did.
#include "UGHDebug.h"
#include "UGH_data.h"
#include "UGH_tables.h"

#include "Dialogs.h"
#include "StdCtrls.h"

#include "GameFuzzFiles.h"

#include <array>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

const std::array<const char*, 5> cPrefixes = {"head_", "hair_", "hairb_", "torso_", "hat_"};

struct TShown {
    std::array<std::string, 4> Boxes;
    bool Flag1, Flag2;
    bool operator==(const TShown&) const = default;
};

TShown Shown(const TForm14& console)
{
    return {{console.Edit1->Text(), console.Edit2->Text(), console.Edit4->Text(), console.Edit5->Text()},
            console.CheckBox9->Checked(),
            console.CheckBox10->Checked()};
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1) return 0;
    const int32_t sex = data[0] % 2, part = data[0] / 2 % 5;
    const std::filesystem::path file =
        FuzzFolder() / "bodypartdata" / std::to_string(sex) / (std::string(cPrefixes[part]) + "0.txt");
    WriteFuzzFile(file, std::string_view(reinterpret_cast<const char*>(data) + 1, size - 1));
    gamedir = FuzzFolder().string();
    lng = "en";
    std::vector<std::string> errors;
    SetMessageBoxHook([&errors](const TMessageBoxRequest& request) {
        if (request.Kind == mtError) errors.push_back(request.Text);
        return request.Default;
    });

    static TForm14* const console = new TForm14(nullptr);
    console->ComboBox1->SetItemIndex(sex);
    console->ComboBox2->SetItemIndex(part);
    console->Edit3->SetText("0");
    console->Button2->Click();
    if (!errors.empty()) {
        Check(errors.size() == 1 && errors[0].starts_with(file.string()));
        SetMessageBoxHook(nullptr);
        return 0;
    }
    TLineBuffer lines;
    lines.LoadFromFile(file.string());
    const TShown read = Shown(*console);
    Check(read.Flag1 == (lines.Count() > 4 && lines.ReadBoolLine(4)));
    Check(read.Flag2 == (lines.Count() > 5 && lines.ReadBoolLine(5)));

    // A value is written as it was read (the torso's as a whole number), so the first round may change the boxes.
    const auto setAndRead = [] {
        console->Button3->Click();
        console->Button2->Click();
        return Shown(*console);
    };
    const TShown first = setAndRead();
    Check(setAndRead() == first && errors.empty());
    SetMessageBoxHook(nullptr);
    return 0;
}
