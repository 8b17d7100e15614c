// The record of a saved set: what a save wrote, each file's name, size and checksum, so that a set that lost its
// end or gained a line is known even where its readers would take it.
#include "UGH_savestore.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <functional>
#include <set>
#include <sstream>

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

} // namespace

int64_t NextSaveNumber(int64_t highest)
{
    return std::min(highest, cHighestSaveNumber - 1) + 1;
}

namespace {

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

namespace {

// Why the lines of a record before its own are not those a save of this version writes, with the line at fault:
// a line that names no file of a saved game or is no stamp of a save, a second stamp, a file named twice; or a
// recorded file left out (line -1). Each file's line is given to file as it is met. "" where every line fits.
std::string ShapeFault(const TLineBuffer& record, int lines, int& at,
                       const std::function<void(const std::string& name, std::string_view line)>& file)
{
    std::set<std::string, std::less<>> named;
    bool stamped = false;
    for (at = 0; at < lines; ++at) {
        const std::string_view text = record.Line(at);
        // The stamp of the save, once; a record of an earlier version has none.
        if (text.starts_with(std::string(cStampWord) + " ")) {
            if (stamped || !StampOf(text)) return stamped ? "is a second stamp of the save" : "is no stamp of a save";
            stamped = true;
            continue;
        }
        const std::size_t space = text.find(' ');
        const std::string name(text.substr(0, space));
        if (space == std::string_view::npos ||
            std::find(cRecordedFiles.begin(), cRecordedFiles.end(), name) == cRecordedFiles.end())
            return "names no file of a saved game";
        if (!named.insert(name).second) return "names " + name + " a second time";
        if (file) file(name, text);
    }
    at = -1;
    for (const char* name : cRecordedFiles)
        if (!named.contains(name)) return std::string("leaves out ") + name;
    return "";
}

// The lines of a record before its own line where that line is there and sums them; none where it is not.
std::optional<int> VerifiedLines(const TLineBuffer& record)
{
    const std::optional<std::string_view> closing = ClosingLine(record);
    if (!closing) return std::nullopt;
    const std::string_view before(record.Text().data(),
                                  static_cast<std::size_t>(closing->data() - record.Text().data()));
    if (RecordLine(cSetRecord, before) != *closing) return std::nullopt;
    return record.Count() - 1;
}

} // namespace

std::optional<TSaveStamp> RecordedStamp(const std::string& recordBytes, bool changedToo)
{
    TLineBuffer record;
    record.SetText(recordBytes, cSetRecord);
    int lines = record.Count();
    if (ClosingLine(record)) {
        const std::optional<int> verified = VerifiedLines(record);
        if (!verified && !changedToo) return std::nullopt;
        --lines;
    }
    for (int line = 0; line < lines; ++line)
        if (const std::optional<TSaveStamp> stamp = StampOf(record.Line(line))) return stamp;
    return std::nullopt;
}

std::optional<std::string> LaterVersionLine(const std::string& recordBytes)
{
    TLineBuffer record;
    record.SetText(recordBytes, cSetRecord);
    const std::optional<int> lines = VerifiedLines(record);
    if (!lines) return std::nullopt;
    int at = 0;
    std::string fault = ShapeFault(record, *lines, at, nullptr);
    // A file's line of this version is its name, its size and its checksum.
    if (fault.empty())
        for (at = 0; at < *lines && fault.empty(); ++at) {
            const std::string_view text = record.Line(at);
            if (text.starts_with(std::string(cStampWord) + " ")) continue;
            std::string name, size, sum, more;
            std::istringstream words{std::string(text)};
            words >> name >> size >> sum;
            if (!(words >> more) && !size.empty() && size.find_first_not_of("0123456789") == std::string::npos &&
                sum.size() == 8 && sum.find_first_not_of("0123456789abcdef") == std::string::npos)
                continue;
            fault = "is no line of a file this version writes";
            break;
        }
    if (fault.empty()) return std::nullopt;
    return at < 0 ? "it " + fault : "line " + std::to_string(at + 1) + " " + TLineBuffer::Quoted(record.Line(at)) + " " + fault;
}

// A file changed, cut, grown, missing or left out of the record, or a record that is damaged or changed itself,
// is said. The record of an earlier version without a line of its own is checked line by line all the same. A
// record whole by its own line that holds what this version does not write is one of a later version.
void CheckSetRecord(const std::string& folder, const std::string& recordBytes)
{
    const std::string recordFile = folder + cSetRecord;
    if (const std::optional<std::string> later = LaterVersionLine(recordBytes))
        throw EGameDataError(recordFile + ": " + cLaterVersion + " (" + *later + ")");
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
    int at = 0;
    const std::string fault = ShapeFault(record, lines, at, [&](const std::string& name, std::string_view text) {
        const std::string file = folder + name;
        if (!FileThere(file)) throw EGameDataError(file + ": the saved game is missing this file");
        if (const std::string bytes = StoredBytes(file); RecordLine(name, bytes) != text)
            throw EGameDataError(file + ": the file is not as the save wrote it: " + Differs(text, bytes));
    });
    if (at >= 0 && !fault.empty()) damaged(at, fault);
    if (!fault.empty()) throw EGameDataError(recordFile + ": the record of what was saved " + fault);
}
