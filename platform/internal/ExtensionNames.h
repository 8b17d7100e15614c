// Extension lists as EGL and GL give them: names separated by blanks.
#pragma once

#include <string_view>

// Whether the list (null counts as empty) holds the name as a whole word.
inline bool HasExtensionName(const char* AList, std::string_view AName)
{
    if (!AList || AName.empty()) return false;
    const std::string_view list(AList);
    for (size_t at = list.find(AName); at != std::string_view::npos; at = list.find(AName, at + 1)) {
        const size_t end = at + AName.size();
        if ((at == 0 || list[at - 1] == ' ') && (end == list.size() || list[end] == ' ')) return true;
    }
    return false;
}
