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

namespace {

// The file a data path names: gamedir + a relative path ("\\cards\\5.crd"), or a full file name as it is.
std::string DataFileName(const std::string& path) { return path.starts_with('\\') ? GamePath(path) : path; }

} // namespace

std::optional<std::string> DataFileBytes(const std::string& relativePath)
{
    const std::string path = DataFileName(relativePath);
    std::error_code error;
    // A folder in a file's place holds no bytes of a file.
    if (!std::filesystem::is_regular_file(path, error)) return std::nullopt;
    std::ifstream in{path, std::ios::binary};
    if (!in) throw EGameDataError(ShownDataPath(path) + ": cannot be read");
    std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (in.bad()) throw EGameDataError(ShownDataPath(path) + ": cannot be read");
    return bytes;
}

void RemoveDataFile(const std::string& relativePath)
{
    const std::string path = DataFileName(relativePath);
    std::error_code error;
    if (!std::filesystem::remove(path, error) && error)
        throw EGameDataError(ShownDataPath(path) + ": cannot be removed (" + error.message() + ")");
}

void WriteAllOrNone(const std::vector<std::pair<std::string, std::function<void()>>>& writes)
{
    // What each file held before its write: nothing when it was not there. A folder in a file's place is no old
    // content: its write fails, and it is left as it is.
    struct TBefore {
        std::string Path;
        std::optional<std::string> Bytes;
        bool Folder = false;
    };
    std::vector<TBefore> before;
    try {
        for (const auto& [relativePath, write] : writes) {
            const std::string path = DataFileName(relativePath);
            std::error_code ignored;
            before.push_back({path, DataFileBytes(path), std::filesystem::is_directory(path, ignored)});
            write();
        }
    } catch (...) {
        // The file whose write failed is whole (old or new) as the writes replace files whole; it is put back too.
        // The last write first: a file written twice gets what it held before the first.
        for (auto it = before.rbegin(); it != before.rend(); ++it) {
            const auto& [path, old, folder] = *it;
            std::error_code ignored;
            try {
                if (old) ReplaceFileAtomically(path, *old);
                else if (!folder) std::filesystem::remove(path, ignored);
            } catch (const std::exception&) {
                // The first failure is the one the user hears of.
            }
        }
        throw;
    }
}

void TDataWrites::Remove(const std::string& relativePath)
{
    if (!DataFileExists(DataFileName(relativePath))) return;
    Writes.emplace_back(relativePath, [relativePath] { RemoveDataFile(relativePath); });
    Removed.push_back(relativePath);
}

void WriteOverride(TDataWrites& writes, const std::string& relativePath, const std::string& name)
{
    if (name.empty()) writes.Remove(relativePath);
    else writes.Write(relativePath, [relativePath, name] { SaveDataLine(name, relativePath); });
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
