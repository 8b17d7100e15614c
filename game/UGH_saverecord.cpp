// The record of a saved set: what a save wrote, each file's name, size and checksum, so that a set that lost its
// end or gained a line is known even where its readers would take it.
#include "UGH_savestore.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <set>

#include <zlib.h>

namespace {

uint32_t Checksum(std::string_view bytes)
{
    return static_cast<uint32_t>(crc32_z(crc32_z(0, nullptr, 0), reinterpret_cast<const Bytef*>(bytes.data()),
                                         bytes.size()));
}

// The record's line of the save's stamp: "save <number> <time>".
constexpr std::string_view cStampWord = "save";
// A number past any count of saves; a time the clocks of the game can still say (before the year 2250).
constexpr int64_t cHighestSaveNumber = int64_t(1) << 62, cLatestSaveTime = int64_t(8'800'000'000);

std::optional<TSaveStamp> StampOf(std::string_view line)
{
    TSaveStamp stamp;
    const std::string text(line);
    int used = 0;
    if (!line.starts_with(std::string(cStampWord) + " ") ||
        std::sscanf(text.c_str() + cStampWord.size(), " %" SCNd64 " %" SCNd64 "%n", &stamp.number, &stamp.time,
                    &used) != 2 ||
        static_cast<std::size_t>(used) + cStampWord.size() != text.size() || stamp.number < 1 ||
        stamp.number > cHighestSaveNumber || stamp.time < 0 || stamp.time > cLatestSaveTime)
        return std::nullopt;
    return stamp;
}

// The line of the record's own, which closes it: the line itself where the record has one.
std::optional<std::string_view> ClosingLine(const TLineBuffer& record)
{
    if (record.Count() == 0) return std::nullopt;
    const std::string_view last = record.Line(record.Count() - 1);
    if (!last.starts_with(std::string(cSetRecord) + " ")) return std::nullopt;
    return last;
}

} // namespace

std::string RecordLine(std::string_view name, std::string_view bytes)
{
    char checksum[9];
    std::snprintf(checksum, sizeof checksum, "%08x", static_cast<unsigned>(Checksum(bytes)));
    return std::string(name) + " " + std::to_string(bytes.size()) + " " + checksum;
}

std::string Differs(std::string_view recorded, std::string_view bytes)
{
    // "<name> <size> <checksum>", read as far as it goes.
    std::string_view rest = recorded.substr(std::min(recorded.find(' '), recorded.size()));
    while (rest.starts_with(' ')) rest.remove_prefix(1);
    const std::string_view size = rest.substr(0, rest.find(' '));
    if (size != std::to_string(bytes.size()))
        return "it holds " + BytesText(bytes.size()) + " where the save wrote " + std::string(size);
    return bytes.size() == 1 ? "its byte is not the one the save wrote"
                             : "its " + BytesText(bytes.size()) + " are not those the save wrote";
}

// A line for each file, the save's stamp, and last the record's own line over the lines before it, so that a
// record changed since is known as such and a file that differs from an unchanged record is that file's fault.
std::string RecordOf(const std::vector<std::pair<std::string, std::string>>& files, const TSaveStamp& stamp)
{
    TLineBuffer record;
    for (const auto& [name, bytes] : files) record.WriteTextLine(RecordLine(name, bytes));
    record.WriteTextLine(std::string(cStampWord) + " " + std::to_string(stamp.number) + " " +
                         std::to_string(stamp.time));
    record.WriteTextLine(RecordLine(cSetRecord, record.Text()));
    return record.Text();
}

std::optional<TSaveStamp> RecordedStamp(const std::string& recordBytes)
{
    TLineBuffer record;
    record.SetText(recordBytes, cSetRecord);
    int lines = record.Count();
    if (const std::optional<std::string_view> closing = ClosingLine(record)) {
        const std::string_view before(record.Text().data(),
                                      static_cast<std::size_t>(closing->data() - record.Text().data()));
        if (RecordLine(cSetRecord, before) != *closing) return std::nullopt;
        --lines;
    }
    for (int line = 0; line < lines; ++line)
        if (const std::optional<TSaveStamp> stamp = StampOf(record.Line(line))) return stamp;
    return std::nullopt;
}

// A file changed, cut, grown, missing or left out of the record, or a record that is damaged or changed itself,
// is said. The record of the version before this one has no line of its own: its lines of the files are checked
// all the same.
void CheckSetRecord(const std::string& folder, const std::string& recordBytes)
{
    const std::string recordFile = folder + cSetRecord;
    TLineBuffer record;
    record.SetText(recordBytes, recordFile);
    const auto damaged = [&](int line, const std::string& why) {
        throw EGameDataError(recordFile + ": the record of what was saved is damaged (line " +
                             std::to_string(line + 1) + " " + why + "), so the saved files cannot be checked");
    };
    int lines = record.Count();
    // The game ends every line it writes.
    if (!recordBytes.empty() && !recordBytes.ends_with('\n')) damaged(lines - 1, "stops inside it: the record was cut short");
    if (const std::optional<std::string_view> last = ClosingLine(record)) {
        --lines;
        const std::string_view before(record.Text().data(),
                                      static_cast<std::size_t>(last->data() - record.Text().data()));
        if (RecordLine(cSetRecord, before) != *last)
            throw EGameDataError(recordFile + ": the record of what was saved was changed after the save (" +
                                 Differs(*last, before) + ")");
    }
    std::set<std::string, std::less<>> named;
    bool stamped = false;
    for (int line = 0; line < lines; ++line) {
        const std::string_view text = record.Line(line);
        // The stamp of the save, once; a record of an earlier version has none.
        if (text.starts_with(std::string(cStampWord) + " ")) {
            if (stamped || !StampOf(text)) damaged(line, stamped ? "is a second stamp of the save" : "is no stamp of a save");
            stamped = true;
            continue;
        }
        const std::size_t space = text.find(' ');
        const std::string name(text.substr(0, space));
        if (space == std::string_view::npos ||
            std::find(cRecordedFiles.begin(), cRecordedFiles.end(), name) == cRecordedFiles.end())
            damaged(line, "names no file of a saved game");
        if (!named.insert(name).second) damaged(line, "names " + name + " a second time");
        const std::string file = folder + name;
        if (!FileThere(file)) throw EGameDataError(file + ": the saved game is missing this file");
        if (const std::string bytes = StoredBytes(file); RecordLine(name, bytes) != text)
            throw EGameDataError(file + ": the file is not as the save wrote it: " + Differs(text, bytes));
    }
    for (const char* name : cRecordedFiles)
        if (!named.contains(name)) throw EGameDataError(recordFile + ": the record of what was saved leaves out " + name);
}
