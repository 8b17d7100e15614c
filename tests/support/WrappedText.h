// Checks on a text the game wrapped to a width. Where the lines break depends on what the text holds, such as the
// test's temporary folder, whose name is longer on one machine than on another.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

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

// The lines of a text the game wrapped from source that end early: ended at a blank of the source where the next
// word would have fitted on the line too, as where a text wrapped once is wrapped again to a narrower width.
// lineWidth measures a line as the wrapping does.
template <class Measure>
std::vector<std::string> LinesEndedEarly(std::string_view source, std::string_view wrapped, int32_t width,
                                         const Measure& lineWidth)
{
    std::vector<std::string> early;
    std::size_t at = 0, lineStart = 0;
    for (std::size_t q = 0; q < wrapped.size();) {
        if (wrapped.compare(q, 2, "\r\n") != 0) {
            ++q;
            if (at < source.size()) ++at;
            continue;
        }
        const std::string_view line = wrapped.substr(lineStart, q - lineStart);
        q += 2;
        lineStart = q;
        if (source.compare(at, 2, "\r\n") == 0) {
            at += 2; // a line break of the source's own
        } else if (at < source.size() && source[at] == '\n') {
            ++at;
        } else if (at < source.size() && source[at] == ' ') {
            ++at; // the wrapping's break at a blank
            const std::string_view rest = wrapped.substr(q);
            const std::string_view next = rest.substr(0, std::min(rest.find_first_of(" \r\n"), rest.size()));
            if (lineWidth(std::string(line) + " " + std::string(next)) <= width) early.emplace_back(line);
        }
    }
    return early;
}
