// The files of a saves folder as the save tests compare them, a failure said in a line or two (never whole
// files, which run to thousands of lines), and the sets of other versions of the game made from sets of this one.
#pragma once

#include "UGH_savestore.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <string_view>

// Every entry under top, by its path from there, with its bytes; folders marked so.
inline std::map<std::string, std::string> TreeUnder(const std::filesystem::path& top)
{
    std::map<std::string, std::string> entries;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(top))
        entries[std::filesystem::relative(entry.path(), top).string()] =
            entry.is_directory() ? "<folder>" : (std::ostringstream() << std::ifstream(entry.path()).rdbuf()).str();
    return entries;
}

// Where two files' bytes part: "" where they are the same, else the sizes and the first line that differs in each,
// cut short.
inline std::string BytesDiffer(std::string_view a, std::string_view b)
{
    if (a == b) return "";
    const std::size_t at = static_cast<std::size_t>(std::mismatch(a.begin(), a.begin() + std::min(a.size(), b.size()),
                                                                  b.begin()).first - a.begin());
    const std::size_t start = a.substr(0, at).rfind('\n') == std::string_view::npos ? 0 : a.substr(0, at).rfind('\n') + 1;
    const auto line = [&](std::string_view bytes) {
        std::string text(bytes.substr(start, std::min<std::size_t>(bytes.find('\n', start) - start, 60)));
        std::replace_if(text.begin(), text.end(), [](char c) { return c == '\r' || (c >= 0 && c < ' '); }, '.');
        return '"' + text + '"';
    };
    return std::to_string(a.size()) + " bytes, " + std::to_string(b.size()) + " bytes; line " +
           std::to_string(std::count(a.begin(), a.begin() + static_cast<std::ptrdiff_t>(start), '\n') + 1) + ": " +
           line(a) + " / " + line(b);
}

// Where two trees part: "" where they hold the same entries with the same bytes, else the first entry only one
// holds or whose bytes differ, in a line.
inline std::string TreesDiffer(const std::map<std::string, std::string>& a, const std::map<std::string, std::string>& b)
{
    for (auto x = a.begin(), y = b.begin(); x != a.end() || y != b.end();) {
        if (y == b.end() || (x != a.end() && x->first < y->first)) return x->first + ": only in the first";
        if (x == a.end() || y->first < x->first) return y->first + ": only in the second";
        if (const std::string differ = BytesDiffer(x->second, y->second); !differ.empty())
            return x->first + ": " + differ;
        ++x, ++y;
    }
    return "";
}

// The record of a set as an earlier version wrote it: the same lines without the save's stamp, closed by the
// record's own line.
inline std::string EarlierVersionRecord(const std::string& record)
{
    std::string lines;
    for (std::size_t at = 0, end; (end = record.find("\r\n", at)) != std::string::npos; at = end + 2) {
        const std::string_view line = std::string_view(record).substr(at, end - at);
        if (!line.starts_with("save ") && !line.starts_with(std::string(cSetRecord) + " "))
            lines += std::string(line) + "\r\n";
    }
    return lines + RecordLine(cSetRecord, lines) + "\r\n";
}

// The record of a set as a later version might write it: the lines of this one with one more before the record's
// own (a line of a file this version does not write, say), closed by the record's own line.
inline std::string LaterVersionRecord(const std::string& record, const std::string& extra)
{
    const std::size_t own = record.rfind(std::string(cSetRecord) + " ");
    const std::string lines = record.substr(0, own) + extra + "\r\n";
    return lines + RecordLine(cSetRecord, lines) + "\r\n";
}

// The record of a set of this version with its stamp numbered number, closed by the record's own line.
inline std::string RenumberedRecord(const std::string& record, long long number)
{
    const std::size_t stamp = record.find("save ");
    const std::size_t time = record.find(' ', stamp + 5);
    const std::size_t own = record.rfind(std::string(cSetRecord) + " ");
    const std::string lines = record.substr(0, stamp) + "save " + std::to_string(number) +
                              record.substr(time, own - time);
    return lines + RecordLine(cSetRecord, lines) + "\r\n";
}
