// The data files the content editors read and write as lines (texts, scripts, descriptions, name overrides), the
// memos that show them, and the way a file is named in the editors' messages.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class TMemo;
class TStrings;

// A file as the editors' messages name it: by its path in the data folder with "/" (a data path the editors use,
// "\cards\5.crd", or a full file name within the data folder show as "cards/5.crd"), a file elsewhere by its
// full name.
std::string ShownDataPath(const std::string& fileName);

// Whether data file gamedir + relativePath is there.
bool DataPathExists(const std::string& relativePath);

// The lines of data file gamedir + relativePath, read in the legacy code page of language when they are not
// UTF-8. A missing or unreadable file raises EGameDataError naming it.
std::vector<std::string> ReadDataLines(const std::string& relativePath, const std::string& language);
// Replaces the lines at once.
void AssignLines(TStrings& lines, const std::vector<std::string>& text);
// Replaces lines with those of the data file; a failed read leaves them as they were.
void LoadDataLines(TStrings& lines, const std::string& relativePath, const std::string& language);
// Writes the lines (CR LF each) to gamedir + relativePath, replacing it only by a complete new file; a failed write
// raises EGameDataError naming it.
void SaveDataLines(const TStrings& lines, const std::string& relativePath);

// Writes text as the only line of gamedir + relativePath (a name override), as SaveDataLines.
void SaveDataLine(const std::string& text, const std::string& relativePath);

// The bytes of a file (a data path as "\\cards\\5.crd", or a full file name); none when there is no such file. A file
// that is there but cannot be read raises EGameDataError naming it.
std::optional<std::string> DataFileBytes(const std::string& relativePath);

// Removes data file gamedir + relativePath (a full file name when it does not start with "\\") where it is there;
// a failure raises EGameDataError naming it.
void RemoveDataFile(const std::string& relativePath);

// Writes of data files (relative paths as "\\cards\\5.crd", or full file names) that belong together, a record and
// its name override: each write replaces its file whole, or removes it (RemoveDataFile). When one fails, the files
// written before it get their old contents back (or go again when they were new), and the failure is raised: all
// are written or none.
void WriteAllOrNone(const std::vector<std::pair<std::string, std::function<void()>>>& writes);

// The writes of a save (WriteAllOrNone) that the files go into: the files written and removed, as the save's
// message names them (ConfirmSaved).
struct TDataWrites {
    std::vector<std::pair<std::string, std::function<void()>>> Writes;
    std::vector<std::string> Saved, Removed;
    void Write(const std::string& relativePath, std::function<void()> write)
    {
        Writes.emplace_back(relativePath, std::move(write));
        Saved.push_back(relativePath);
    }
    // The file removed where it is there.
    void Remove(const std::string& relativePath);
};

// A name override (a record's name in a language) into writes: the name as the only line of its file; an empty
// name, which would blank the record's name in that language, as no file.
void WriteOverride(TDataWrites& writes, const std::string& relativePath, const std::string& name);

// The length in characters of the longest line: the description gauges.
int32_t LongestLineLength(const TStrings& lines);

// The lines of a memo as a record's field.
using TLines = std::vector<std::string>;
TLines MemoLines(const TMemo& memo);
