// Looks for a phrase in a text the game wrapped to a width. Where the lines break depends on what the text holds,
// such as the test's temporary folder, whose name is longer on one machine than on another.
#pragma once

#include <string_view>

// Whether the wrapped text holds the phrase: a line break (CR LF) stands in place of a blank, or, in a word too wide
// for a line, between two of its characters.
inline bool HoldsWrapped(std::string_view wrapped, std::string_view phrase)
{
    for (std::size_t start = 0; start + phrase.size() <= wrapped.size(); ++start) {
        std::size_t at = start, matched = 0;
        while (matched < phrase.size() && at < wrapped.size()) {
            if (matched > 0 && wrapped.compare(at, 2, "\r\n") == 0) {
                at += 2;
                if (phrase[matched] == ' ') ++matched;
            } else if (wrapped[at] == phrase[matched]) {
                ++at;
                ++matched;
            } else {
                break;
            }
        }
        if (matched == phrase.size()) return true;
    }
    return false;
}
