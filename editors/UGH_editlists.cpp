/*
 * Fills the editors' name lists and places a list's selection: sprite names come from spritelist,
 * mesh names from the meshes folder through FilesWithExtension, and each fill wraps its changes in
 * BeginUpdate/EndUpdate so the control redraws once. NumberedLine and ShowItemIndex shape what a
 * list line says and which item it shows.
 */
#include "UGH_editlists.h"

#include "FileUtils.h"
#include "StdCtrls.h"
#include "StringLists.h"
#include "SysUtils.h"
#include "UGH_data.h"
#include "UGH_tables.h"

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <vector>

namespace {

// The names of the folder's regular files whose extension is ext in any letter case, in name order.
std::vector<std::string> FilesWithExtension(const std::filesystem::path& folder, std::string_view ext)
{
    std::vector<std::string> names;
    std::error_code error;
    // The error_code overloads throw nothing: a missing or unreadable folder sets error, and the
    // loop ends with the names found so far.
    for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        // Subfolders and other entries that are no regular file are passed over.
        if (!it->is_regular_file(error)) continue;
        const std::string name = it->path().filename().string();
        if (SameText(ExtractFileExt(name), ext)) names.push_back(name);
    }
    // Sorted case-insensitively, so "B.obj" and "a.obj" list as a, B whatever order the folder
    // yields.
    std::sort(names.begin(), names.end(),
              [](const std::string& a, const std::string& b) { return AnsiCompareText(a, b) < 0; });
    return names;
}

} // namespace

void formspritelist(TComboBox& cb)
{
    TStrings& items = *cb.Items();
    items.BeginUpdate();
    items.Clear();
    for (const spritelistitem& sprite : spritelist) items.Add(sprite.name);
    items.EndUpdate();
    // Empties any text typed or left shown, so no stale name remains after the refill.
    cb.SetText("");
}

void readmeshes(TStrings& dest)
{
    const std::filesystem::path folder(ResolvePath(GamePath("\\meshes")));
    dest.BeginUpdate();
    dest.Clear();
    for (const std::string_view ext : {".obj", ".3ds"})
        for (const std::string& name : FilesWithExtension(folder, ext)) dest.Add(ExtractOnlyFileName(name));
    dest.EndUpdate();
}

std::string ExtractOnlyFileName(std::string_view fileName)
{
    const std::string name = ExtractFileName(fileName);
    // "pillar.obj" is 10 characters and ".obj" 4, so the first 6 remain: "pillar".
    return name.substr(0, name.size() - ExtractFileExt(name).size());
}

std::string NumberedLine(int32_t i, const std::string& name)
{
    // 3 with "Slash" gives "3) Slash"; 3 with "" gives "3".
    return name.empty() ? IntToStr(i) : IntToStr(i) + ") " + name;
}

void ShowItemIndex(TComboBox& box, int32_t value)
{
    // With 3 items, 5 or -2 selects nothing (-1), so a value the list lacks never raises.
    box.SetItemIndex(value >= 0 && value < box.Items()->Count() ? value : -1);
}
