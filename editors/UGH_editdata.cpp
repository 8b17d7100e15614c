#include "UGH_editdata.h"

#include "FileUtils.h"
#include "StdCtrls.h"
#include "StringLists.h"
#include "SysUtils.h"
#include "TextEncoding.h"
#include "UGH_data.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>

std::string ShownDataPath(const std::string& fileName)
{
    if (fileName.starts_with('\\')) {
        std::string shown = fileName.substr(1);
        std::replace(shown.begin(), shown.end(), '\\', '/');
        return shown;
    }
    std::filesystem::path path = std::filesystem::path(fileName).lexically_normal();
    const std::filesystem::path relative =
        path.lexically_relative(std::filesystem::path(GamePath("")).lexically_normal());
    if (!relative.empty() && *relative.begin() != "..") path = relative;
    return path.generic_string();
}

bool DataPathExists(const std::string& relativePath) { return DataFileExists(GamePath(relativePath)); }

std::vector<std::string> ReadDataLines(const std::string& relativePath, const std::string& language)
{
    TLineBuffer buffer;
    buffer.LoadFromFile(GamePath(relativePath), LanguageCodePage(language));
    std::vector<std::string> lines;
    lines.reserve(static_cast<std::size_t>(buffer.Count()));
    for (int line = 0; line < buffer.Count(); ++line) lines.emplace_back(buffer.Line(line));
    return lines;
}

void AssignLines(TStrings& lines, const std::vector<std::string>& text)
{
    lines.BeginUpdate();
    lines.Clear();
    for (const std::string& line : text) lines.Add(line);
    lines.EndUpdate();
}

void LoadDataLines(TStrings& lines, const std::string& relativePath, const std::string& language)
{
    AssignLines(lines, ReadDataLines(relativePath, language));
}

void SaveDataLines(const TStrings& lines, const std::string& relativePath)
{
    TLineBuffer buffer;
    for (int line = 0; line < lines.Count(); ++line) buffer.WriteTextLine(lines.Get(line));
    buffer.SaveToFile(GamePath(relativePath));
}

void SaveDataLine(const std::string& text, const std::string& relativePath)
{
    TLineBuffer buffer;
    buffer.WriteTextLine(text);
    buffer.SaveToFile(GamePath(relativePath));
}

void WriteAllOrNone(const std::vector<std::pair<std::string, std::function<void()>>>& writes)
{
    // What each file held before its write: nothing when it was not there.
    std::vector<std::pair<std::string, std::optional<std::string>>> before;
    try {
        for (const auto& [relativePath, write] : writes) {
            const std::string path = GamePath(relativePath);
            std::optional<std::string> old;
            std::error_code ignored;
            // A folder in a file's place is no old content: its write fails and nothing is there to put back.
            if (std::ifstream in{path, std::ios::binary}; in && std::filesystem::is_regular_file(path, ignored))
                old.emplace(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
            before.emplace_back(path, std::move(old));
            write();
        }
    } catch (...) {
        // The file whose write failed is whole (old or new) as the writes replace files whole; it is put back too.
        for (const auto& [path, old] : before) {
            std::error_code ignored;
            try {
                if (old) ReplaceFileAtomically(path, *old);
                else std::filesystem::remove(path, ignored);
            } catch (const std::exception&) {
                // The first failure is the one the user hears of.
            }
        }
        throw;
    }
}

int32_t LongestLineLength(const TStrings& lines)
{
    int32_t longest = 0;
    for (int line = 0; line < lines.Count(); ++line) {
        const std::string text = lines.Get(line);
        int32_t length = 0;
        for (std::size_t pos = 0; pos < text.size(); ++length) NextUtf8CodePoint(text, pos);
        longest = std::max(longest, length);
    }
    return longest;
}

std::vector<std::string> MemoLines(const TMemo& memo)
{
    std::vector<std::string> lines;
    const TStrings& shown = *memo.Lines();
    lines.reserve(static_cast<std::size_t>(shown.Count()));
    for (int line = 0; line < shown.Count(); ++line) lines.push_back(shown.Get(line));
    return lines;
}
