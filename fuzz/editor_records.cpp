// Content records from any bytes through the editors, as a user would take them: the input is written as an item
// file, a perk file and a monster file; each goes through its editor's load, a tick of its timer and its save,
// twice. No step may fail but the reader's refusal of the file (which ends that editor's round), and the second
// save writes the first one's bytes.
#include "UGHItemedit.h"
#include "UGHPerkEdit.h"
#include "UGHcharedit.h"
#include "UGH_data.h"
#include "UGH_editfields.h"
#include "UGH_tables.h"

#include "Dialogs.h"

#include "GameFuzzFiles.h"

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>

namespace {

// Load, tick and save twice; the file's bytes after each save.
void CheckStableSave(const std::filesystem::path& file, const std::function<void()>& loadTickSave)
{
    loadTickSave();
    const std::string first = ReadFuzzFile(file);
    loadTickSave();
    Check(ReadFuzzFile(file) == first);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const std::filesystem::path folder = FuzzFolder();
    // Records reach no level table: the level, whose grid costs a pass of its own to make again, stays as it is.
    ResetGameTablesButLevel();
    gamedir = folder.string();
    lng = "en";
    // A save confirms itself and an item edited under another id warns; a file the reader refuses (one that stops
    // early, or a number out of its range) is named at the start of the load's error, and the editor then holds no
    // record of it to save; nor is a record saved whose name the game cannot show (empty, or of characters its font
    // lacks) or that links to a card, item, perk or monster the game does not read, which the editor's save
    // refuses. Any other error, such as a box refusing what a file gave it or a save that cannot write its files,
    // is a fault, and is printed.
    int faults = 0;
    bool loading = false, refused = false;
    SetMessageBoxHook([&](const TMessageBoxRequest& request) {
        if (request.Kind != mtError) return request.Default;
        if (loading && request.Text.starts_with(folder.string())) refused = true;
        else if (request.Text.find(", or -1 for none: there is no ") == std::string::npos) {
            std::fprintf(stderr, "%s\n", request.Text.c_str());
            ++faults;
        }
        return request.Default;
    });
    // The editor's load: whether the reader refused the file.
    const auto load = [&](TButton* button) {
        refused = false;
        loading = true;
        button->Click();
        loading = false;
        return !refused;
    };

    WriteFuzzFile(folder / "items" / "5.lot", bytes);
    static TForm7* const itemEditor = new TForm7(nullptr);
    itemEditor->LabeledEdit4->SetText("5");
    CheckStableSave(folder / "items" / "5.lot", [&] {
        if (!load(itemEditor->Button1) || !IsShownName(temploot.name)) return;
        itemEditor->Timer1Timer(itemEditor);
        itemEditor->Button2->Click();
    });

    WriteFuzzFile(folder / "perks" / "p_5.prk", bytes);
    static TForm11* const perkEditor = new TForm11(nullptr);
    perkEditor->FormShow(perkEditor);
    perkEditor->Edit1->SetText("5");
    CheckStableSave(folder / "perks" / "p_5.prk", [&] {
        if (!load(perkEditor->Button2) || !IsShownName(editperk.name)) return;
        // Both modes' boxes go back into the record.
        for (TButton* mode : {perkEditor->Button4, perkEditor->Button3}) {
            mode->Click();
            perkEditor->Timer1Timer(perkEditor);
        }
        perkEditor->Button1->Click();
    });

    WriteFuzzFile(folder / "monsters" / "5.mon", bytes);
    static TForm4* const characterEditor = new TForm4(nullptr);
    characterEditor->Edit1->SetText("5");
    CheckStableSave(folder / "monsters" / "5.mon", [&] {
        if (!load(characterEditor->Button1) || !IsShownName(tempchar.name)) return;
        characterEditor->Timer1Timer(characterEditor);
        characterEditor->Button2->Click();
    });

    Check(faults == 0);
    SetMessageBoxHook(nullptr);
    return 0;
}
