// The saved game's store: the set folders of "\saves\" and the marker that names the current one, the lock that
// keeps one game at a time saving, the record of what a save wrote, the choice of the set a load reads, the
// read-back of a new set against what its writers produced, and the removal of the sets it replaces. The files
// themselves are written and read by their own routines (UGH_data_save.cpp, the map and character files).
#include "UGH_data.h"
#include "UGH_levelplay.h"

#include "FileUtils.h"
#include "GLApplicationFileIO.h"
#include "Streams.h"
#include "ZODLog.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <span>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include <zlib.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string SavesFolder()
{
    return GamePath("\\saves\\");
}

// The files of a saved game, in the order they are written: the six of the game and last the record of them,
// which says what was written (each file's name, size and checksum), so that a set that lost its end or gained a
// line is known even where its readers would take it.
constexpr std::array<const char*, 7> cSetFiles = {"saved.map", "chsave1.sav",   "chsave2.sav", "gslist.txt",
                                                  "jseq.txt",  "lightdata.txt", "record.txt"};
const char* const cSetRecord = cSetFiles.back();
// The files the record names: every other one.
constexpr std::span<const char* const> cRecordedFiles = std::span(cSetFiles).first<cSetFiles.size() - 1>();

// What went wrong, for the player: a full disk is said in words they can act on.
std::string ReasonOf(int error)
{
    if (error == ENOSPC || error == EDQUOT) return "no space left on the disk";
    return std::strerror(error);
}

[[noreturn]] void CannotBe(const char* what, const std::string& name, const std::string& reason)
{
    throw EGameDataError(name + ": the saved game cannot be " + what + ": " + reason);
}

[[noreturn]] void CannotStore(const std::string& name, const std::string& reason)
{
    CannotBe("stored", name, reason);
}

// The reason a refusal of the file door gives after the file it names ("Cannot write file "<name>". <reason>"),
// else the whole message.
std::string_view RefusalReason(std::string_view message)
{
    if (const std::size_t end = message.find("\". "); message.starts_with("Cannot ") && end != std::string_view::npos)
        return message.substr(end + 3);
    return message;
}

// The bytes of a file as the game's file door reads them; one that cannot be read raises EGameDataError naming it.
std::string FileBytes(const std::string& fileName)
{
    errno = 0;
    try {
        const std::unique_ptr<TStream> stream = CreateHookedFileStream(fileName, fmOpenRead | fmShareDenyNone);
        std::string bytes(static_cast<std::size_t>(std::max<int64_t>(stream->Size(), 0)), '\0');
        stream->ReadBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
        return bytes;
    } catch (const Exception& e) {
        const int error = errno;
        CannotBe("read", fileName, error != 0 ? ReasonOf(error) : std::string(RefusalReason(e.Message())));
    }
}

uint32_t Checksum(std::string_view bytes)
{
    return static_cast<uint32_t>(crc32_z(crc32_z(0, nullptr, 0), reinterpret_cast<const Bytef*>(bytes.data()),
                                         bytes.size()));
}

// A line of the record: "<name> <size> <checksum as 8 hexadecimal digits>".
std::string RecordLine(std::string_view name, std::string_view bytes)
{
    char checksum[9];
    std::snprintf(checksum, sizeof checksum, "%08x", static_cast<unsigned>(Checksum(bytes)));
    return std::string(name) + " " + std::to_string(bytes.size()) + " " + checksum;
}

// A file's bytes beside what its record says, in words: what the file holds where the record says otherwise.
std::string Differs(std::string_view recorded, std::string_view bytes)
{
    // "<name> <size> <checksum>", read as far as it goes.
    std::string_view rest = recorded.substr(std::min(recorded.find(' '), recorded.size()));
    while (rest.starts_with(' ')) rest.remove_prefix(1);
    const std::string_view size = rest.substr(0, rest.find(' '));
    if (size != std::to_string(bytes.size()))
        return "it holds " + std::to_string(bytes.size()) + " bytes where the save wrote " + std::string(size);
    return "its " + std::to_string(bytes.size()) + " bytes are not those the save wrote";
}

// The record of a set's files, each name with its bytes as its writer produced them: a line for each, and last
// the record's own line over the lines before it, so that a record changed since is known as such and a file
// that differs from an unchanged record is that file's fault.
std::string RecordOf(const std::vector<std::pair<std::string, std::string>>& files)
{
    TLineBuffer record;
    for (const auto& [name, bytes] : files) record.WriteTextLine(RecordLine(name, bytes));
    record.WriteTextLine(RecordLine(cSetRecord, record.Text()));
    return record.Text();
}

// Raises EGameDataError naming the file and what differs where the set in folder is not what its record (its
// bytes, as read or as a save made it) says was written: a file changed, cut, grown, missing or left out of the
// record, or a record that is damaged, cut or changed itself.
void CheckSetRecord(const std::string& folder, const std::string& recordBytes)
{
    const std::string recordFile = folder + cSetRecord;
    TLineBuffer record;
    record.SetText(recordBytes, recordFile);
    const auto damaged = [&](int line, const std::string& why) {
        throw EGameDataError(recordFile + ": the record of what was saved is damaged (line " +
                             std::to_string(line + 1) + " " + why + "), so the saved files cannot be checked");
    };
    // The record's own line ends it: a record without it was cut.
    const int lines = record.Count() - 1;
    const std::string_view last = record.Line(lines);
    if (!last.starts_with(std::string(cSetRecord) + " "))
        damaged(std::max(lines, 0),
                "is not the record's own line, which ends it: the record was cut short or written over");
    const std::string_view before(record.Text().data(), static_cast<std::size_t>(last.data() - record.Text().data()));
    if (RecordLine(cSetRecord, before) != last)
        throw EGameDataError(recordFile + ": the record of what was saved was changed after the save (" +
                             Differs(last, before) + ")");
    std::set<std::string, std::less<>> named;
    for (int line = 0; line < lines; ++line) {
        const std::string_view text = record.Line(line);
        const std::size_t space = text.find(' ');
        const std::string name(text.substr(0, space));
        if (space == std::string_view::npos ||
            std::find(cRecordedFiles.begin(), cRecordedFiles.end(), name) == cRecordedFiles.end())
            damaged(line, "names no file of a saved game");
        if (!named.insert(name).second) damaged(line, "names " + name + " a second time");
        const std::string file = folder + name;
        if (!HookedFileExists(file)) throw EGameDataError(file + ": the saved game is missing this file");
        if (const std::string bytes = FileBytes(file); RecordLine(name, bytes) != text)
            throw EGameDataError(file + ": the file is not as the save wrote it: " + Differs(text, bytes));
    }
    for (const char* name : cRecordedFiles)
        if (!named.contains(name)) throw EGameDataError(recordFile + ": the record of what was saved leaves out " + name);
}

// A full disk is the saves folder's problem, whichever file it stopped: the message names the folder.
void RaiseWhenDiskFull(const std::string& saves, int error)
{
    if (error == ENOSPC || error == EDQUOT) CannotStore(saves + "/", ReasonOf(error));
}

// A saves folder that is a link leading nowhere (to a drive not mounted, say) is said so, naming where it leads.
void RaiseWhenLinkLeadsNowhere(const std::string& saves, const char* what)
{
    namespace fs = std::filesystem;
    std::error_code error;
    if (fs::is_symlink(fs::symlink_status(saves, error)) && !fs::exists(fs::status(saves, error)))
        CannotBe(what, saves, "it is a link to " + fs::read_symlink(saves, error).string() + ", which is not there");
}

// How long a save or a load waits for another game that is saving into the same folder.
constexpr auto cLockWait = std::chrono::seconds(10);

const char* const cNoSavedGame = "There is no saved game.";

const char* const cAnotherGameSaving = "another game is saving into this folder; try again when it is done";

// Lock errors of a file system that keeps no locks (a network share without its lock service).
bool LocksUnkept(int error)
{
    return error == ENOLCK || error == EOPNOTSUPP || error == ENOSYS;
}

// One game at a time saves into a saves folder, and no game reads it while another saves: a lock on the saves
// folder itself, which is the same folder on the disk by whatever path an install reaches it (a link, a bind
// mount). The lock needs no file of its own and goes with the process, however it ends.
class TSavesLock {
public:
    // Takes the lock on folder, exclusive for a save and shared for a load, waiting at most wait for another
    // game; waiting, when given, is called while it waits, with what the player is to be told. Held() is false
    // when the wait ended. A folder that cannot be opened or locked raises EGameDataError with the system's
    // reason, saying the saved game cannot be "stored" or "read" (what); on a file system that keeps no locks the
    // game goes on without one, as on a folder it alone uses, and logs so.
    TSavesLock(const std::string& folder, bool exclusive, std::chrono::milliseconds wait, const TMapProgress& waiting,
               const char* what)
    {
        FHandle = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (FHandle < 0) CannotBe(what, folder, ReasonOf(errno));
        const auto deadline = std::chrono::steady_clock::now() + wait;
        while (SavesFolderLock(FHandle, (exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB) != 0) {
            const int error = errno;
            if (error == EINTR) continue;
            if (LocksUnkept(error)) {
                GlobalLogSession()->LogWarning(folder + "/: the folder cannot be locked (" + ReasonOf(error) +
                                               "): the saved game is " + what + " without a lock");
                break;
            }
            if (error != EWOULDBLOCK) {
                ::close(FHandle);
                CannotBe(what, folder + "/", ReasonOf(error));
            }
            if (std::chrono::steady_clock::now() >= deadline) return;
            if (waiting) waiting("Another game is saving into this folder: waiting for it to finish");
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        FHeld = true;
    }
    ~TSavesLock() { ::close(FHandle); }
    TSavesLock(const TSavesLock&) = delete;
    TSavesLock& operator=(const TSavesLock&) = delete;

    bool Held() const { return FHeld; }

private:
    int FHandle = -1;
    bool FHeld = false;
};

// The saves folder holds its saved games in set folders, and a marker file names the current one. A save writes
// its set into a folder that holds no set a load would read, switches the marker to it in one step once it is
// whole and then removes the sets it replaced: a failure, or a crash, leaves the old set whole or the new one.
// The saves folder itself is never renamed or exchanged, as another install may reach it through a mount, which
// would be left on a folder that is gone. A saves folder of an earlier version holds its set flat, in itself.
const char* const cSetMarker = "current.txt";
const std::array<std::string_view, 3> cSetFolders = {"set1", "set2", "set3"};

// The places a set may lie in, each with its trailing separator: the saves folder (with its own), then its set
// folders.
std::array<std::string, 4> SetPlaces(const std::string& saves)
{
    return {saves, saves + std::string(cSetFolders[0]) + "/", saves + std::string(cSetFolders[1]) + "/",
            saves + std::string(cSetFolders[2]) + "/"};
}

// The files a load cannot do without.
constexpr std::array<const char*, 3> cRequiredFiles = {"saved.map", "chsave1.sav", "chsave2.sav"};

// The set folder the marker names; none without a marker, or with one that cannot be read or names no set folder
// (logged).
std::optional<std::string> NamedSet(const std::string& saves)
{
    if (!HookedFileExists(saves + cSetMarker)) return std::nullopt;
    try {
        TLineBuffer marker;
        marker.LoadFromFile(saves + cSetMarker);
        const std::string_view set = marker.Line(0);
        if (std::find(cSetFolders.begin(), cSetFolders.end(), set) == cSetFolders.end())
            marker.LineError(0, TLineBuffer::Quoted(set) + " names no saved game");
        return saves + std::string(set) + "/";
    } catch (const EGameDataError& e) {
        GlobalLogSession()->LogWarning(e.Message());
        return std::nullopt;
    }
}

// A saved game's files as read, before any of it replaces the running game.
struct TReadSet {
    TLevelData level;
    TDynArray<int32_t> journal{0};
    std::vector<std::string> gsnames{};
    TPlayerState state{};
    std::optional<playerlightvalues> light{};
};

// Whether folder (with its trailing separator) holds a record of its set.
bool Recorded(const std::string& folder)
{
    return HookedFileExists(folder + cSetRecord);
}

// Whether a set of the saves folder (with its trailing separator) has a record: then a set without one is not
// whole (a save that did not end, or a record lost), where in a folder of an earlier version none has one.
bool AnySetRecorded(const std::string& saves);

// Reads the set in folder (with its trailing separator) whole: its record first, when it has one or recordWanted,
// then every file with the readers and ranges of a load. A folder that cannot be read, a missing required file, a
// file that is not as the record says, a file cut inside a line (the game ends every line it writes) or a value a
// reader refuses raises EGameDataError naming the folder or the file and the line. A set without its journal or
// its script list reads with the first entry and no scripts (logged).
std::unique_ptr<TReadSet> ReadSetFiles(const std::string& folder, bool recordWanted, bool recordChecked)
{
    // A folder the player may not look into holds files all the same: it is not said to be missing them.
    if (!FileIOHooksAssigned() && DirectoryExists(folder) && ::access(ResolvePath(folder).c_str(), R_OK | X_OK) != 0)
        CannotBe("read", folder, ReasonOf(errno));
    for (const char* name : cRequiredFiles)
        if (!HookedFileExists(folder + name))
            throw EGameDataError(folder + name + ": the saved game is missing this file");
    TSaveBusy busy(false);
    const TLineBuffer::TWholeLinesOnly whole(folder);
    if (!recordChecked && Recorded(folder)) CheckSetRecord(folder, FileBytes(folder + cSetRecord));
    else if (!recordChecked && recordWanted)
        throw EGameDataError(folder + cSetRecord + ": the saved game is missing this file, which says what was saved");
    // The level is read in its place: a level is too large to be copied for nothing.
    std::unique_ptr<TReadSet> set(new TReadSet{ReadMapFile(folder + "saved.map")});
    const character player = LoadSavedChar(folder + "chsave1.sav");
    if (const std::string journal = folder + "jseq.txt"; HookedFileExists(journal)) set->journal = LoadJSeq(journal);
    else GlobalLogSession()->LogWarning(journal + ": the saved game has no journal sequence");
    if (const std::string scripts = folder + "gslist.txt"; HookedFileExists(scripts)) set->gsnames = LoadGS(scripts);
    else GlobalLogSession()->LogWarning(scripts + ": the saved game has no global script list: none is started");
    set->state = LoadPlayer(folder + "chsave2.sav", set->level.mapmaxx, set->level.mapmaxy, player);
    if (HookedFileExists(folder + "lightdata.txt")) set->light = ReadLightData(folder + "lightdata.txt");
    return set;
}

// What a set's files are on the disk (device, file, size and time of each), with whether a record was wanted, to
// know one unchanged since it was read or written whole; none under file hooks, whose files are not the disk's.
std::optional<std::string> SetStamp(const std::string& folder, bool recordWanted)
{
    if (FileIOHooksAssigned()) return std::nullopt;
    std::string stamp = recordWanted ? "recorded;" : ";";
    for (const char* name : cSetFiles) {
        struct stat status {};
        if (::stat(ResolvePath(folder + name).c_str(), &status) != 0) stamp += "-;";
        else
            stamp += Format("%d:%d:%d:%d.%d;", {int64_t(status.st_dev), int64_t(status.st_ino),
                                                 int64_t(status.st_size), int64_t(status.st_mtim.tv_sec),
                                                 int64_t(status.st_mtim.tv_nsec)});
    }
    return stamp;
}

// The stamps of the sets this process read whole: a set still so loads without being read again, by whichever
// path it is reached. A few are kept: those of the sets a save replaced go.
std::mutex gWholeSetsMutex;
std::set<std::string> gWholeSets;

void RememberWholeSet(const std::optional<std::string>& stamp)
{
    if (!stamp) return;
    const std::lock_guard<std::mutex> lock(gWholeSetsMutex);
    if (gWholeSets.size() >= 16) gWholeSets.clear();
    gWholeSets.insert(*stamp);
}

// Whether the set in folder loads (ReadSetFiles); why not in fault. With read given the set is read into it;
// without, a set unchanged since it was read whole is not read again. recordChecked: the caller has just checked
// the files against their record.
bool SetLoads(const std::string& folder, bool recordWanted, std::string& fault,
              std::unique_ptr<TReadSet>* read = nullptr, bool recordChecked = false)
{
    const std::optional<std::string> stamp = SetStamp(folder, recordWanted);
    if (stamp && !read) {
        const std::lock_guard<std::mutex> lock(gWholeSetsMutex);
        if (gWholeSets.contains(*stamp)) return true;
    }
    try {
        std::unique_ptr<TReadSet> set = ReadSetFiles(folder, recordWanted, recordChecked);
        if (read) *read = std::move(set);
    } catch (const EGameDataError& e) {
        fault = e.Message();
        return false;
    }
    RememberWholeSet(stamp);
    return true;
}

using TSetLoads = std::function<bool(const std::string& folder, bool recordWanted, std::string& fault)>;

// SetLoads as the sets are chosen by.
bool SetLoadsAsKnown(const std::string& folder, bool recordWanted, std::string& fault)
{
    return SetLoads(folder, recordWanted, fault);
}

// How a set ranks where the marker names none: one with its record and every file first, then one with every
// file but the record (an earlier version's, or a save that stopped before it), then one with fewer; within each,
// the one written last.
struct TSetRank {
    int whole = 0;
    std::filesystem::file_time_type written = std::filesystem::file_time_type::min();
    auto operator<=>(const TSetRank&) const = default;
};

TSetRank RankOf(const std::string& folder)
{
    bool every = true;
    TSetRank rank;
    for (const char* name : cSetFiles) {
        std::error_code error;
        const auto written = std::filesystem::last_write_time(folder + name, error);
        if (error) every = every && name == cSetRecord;
        else rank.written = std::max(rank.written, written);
    }
    rank.whole = every ? (Recorded(folder) ? 2 : 1) : 0;
    return rank;
}

bool AnySetRecorded(const std::string& saves)
{
    const auto places = SetPlaces(saves);
    return std::any_of(places.begin(), places.end(), Recorded);
}

// Whether place holds a set, whole or not: a file of one, or a set folder that cannot be looked into.
bool HoldsSet(const std::string& place)
{
    if (std::any_of(cSetFiles.begin(), cSetFiles.end(), [&](const char* name) { return HookedFileExists(place + name); }))
        return true;
    return !FileIOHooksAssigned() && DirectoryExists(place) && ::access(ResolvePath(place).c_str(), R_OK | X_OK) != 0;
}

// Which set of the saves folder (with its trailing separator) is the saved game.
struct TSetChoice {
    std::optional<std::string> chosen; // the set that loads
    std::optional<std::string> named;  // the set the marker names
    // The first set tried that does not load (the one the marker names, else the one that ranks first), why not,
    // and when each was written.
    std::optional<std::string> passed;
    std::string passedFault;
    std::filesystem::file_time_type passedWritten, chosenWritten;
};

// Tries the set the marker names, then the others by rank, until one loads (as loads answers, with why not).
TSetChoice ChooseSet(const std::string& saves, const TSetLoads& loads)
{
    TSetChoice choice;
    choice.named = NamedSet(saves);
    const bool recorded = AnySetRecorded(saves);
    std::vector<std::pair<TSetRank, std::string>> order;
    for (const std::string& place : SetPlaces(saves)) order.emplace_back(RankOf(place), place);
    std::stable_sort(order.begin(), order.end(), [&](const auto& a, const auto& b) {
        if ((a.second == choice.named) != (b.second == choice.named)) return a.second == choice.named;
        return b.first < a.first;
    });
    for (const auto& [rank, place] : order) {
        std::string fault;
        if (loads(place, recorded, fault)) {
            choice.chosen = place;
            choice.chosenWritten = rank.written;
            break;
        }
        if (!choice.passed && HoldsSet(place)) {
            choice.passed = place;
            choice.passedFault = fault;
            choice.passedWritten = rank.written;
        }
    }
    return choice;
}

// A time a set was written, as the player reads it.
std::string WrittenAt(std::filesystem::file_time_type written)
{
    if (written == std::filesystem::file_time_type::min()) return "at a time unknown";
    const std::time_t time = std::chrono::system_clock::to_time_t(
        std::chrono::time_point_cast<std::chrono::system_clock::duration>(std::chrono::file_clock::to_sys(written)));
    std::tm local{};
    char text[64] = "";
    if (::localtime_r(&time, &local)) std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
    return std::string("on ") + text;
}

// What the player is told where a load takes another set than the one it passed over: first in words which save
// (by when it was saved), why it does not load and which is loaded instead, then where each lies.
std::string PassedOver(const TSetChoice& choice)
{
    std::string why = choice.passedFault;
    // The fault names the file inside the set: the set's folder is said after.
    if (why.starts_with(*choice.passed)) why.erase(0, choice.passed->size());
    if (!why.empty() && why.back() != '.') why += '.';
    return "The game saved " + WrittenAt(choice.passedWritten) + " cannot be loaded: " + why +
           " The game saved " + WrittenAt(choice.chosenWritten) + " is loaded instead.\r\nPassed over: " +
           *choice.passed + "\r\nLoaded: " + *choice.chosen;
}

// The set a load reads (with its trailing separator): the one the marker names when it loads, else the set that
// loads and ranks first. None when no place holds a set that loads.
std::optional<std::string> CurrentSet(const std::string& saves)
{
    return ChooseSet(saves, SetLoadsAsKnown).chosen;
}

// The set folder (a name of cSetFolders) a new set goes into: never the current set's; a free one first (a folder
// that is not there), then one that holds no set that loads (a save that did not end, a damaged set), else the one
// written longest ago.
std::string NextSetFolder(const std::string& saves, const std::optional<std::string>& current)
{
    std::error_code error;
    for (const std::string_view set : cSetFolders)
        if (!std::filesystem::exists(std::filesystem::symlink_status(saves + std::string(set), error)))
            return std::string(set);
    const bool recorded = AnySetRecorded(saves);
    std::string_view oldest;
    TSetRank oldestRank;
    for (const std::string_view set : cSetFolders) {
        const std::string folder = saves + std::string(set) + "/";
        if (folder == current) continue;
        if (std::string fault; !SetLoadsAsKnown(folder, recorded, fault)) return std::string(set);
        const TSetRank rank = RankOf(folder);
        if (oldest.empty() || rank.written < oldestRank.written) oldest = set, oldestRank = rank;
    }
    return std::string(oldest);
}

// The saves folder (without its trailing separator) as it lies on the disk: where "\\saves\\" is a link, the
// folder it leads to, so that the link stays.
std::string RealSavesFolder()
{
    std::string saves = ResolvePath(SavesFolder());
    while (saves.size() > 1 && saves.back() == '/') saves.pop_back();
    std::error_code error;
    const std::string real = std::filesystem::canonical(saves, error).string();
    return error ? saves : real;
}

// Creates the saves folder when it is missing and checks that it can take a set. A saves folder the player
// cannot write into is left as it is.
void CheckSavesFolder(const std::string& saves)
{
    namespace fs = std::filesystem;
    std::error_code error;
    // A link that leads nowhere is not followed with new folders. A file in the folder's place is not a folder.
    RaiseWhenLinkLeadsNowhere(saves, "stored");
    if (fs::exists(fs::status(saves, error)) && !fs::is_directory(fs::status(saves, error)))
        CannotStore(saves, "it is not a folder");
    fs::create_directories(saves, error);
    if (error) CannotStore(saves, ReasonOf(error.value()));
    struct stat status {};
    if (::stat(saves.c_str(), &status) != 0 || !S_ISDIR(status.st_mode)) CannotStore(saves, "it is not a folder");
    // A folder marked read-only for everyone is kept so even from a player who could override the mark.
    if ((status.st_mode & 0222) == 0 || ::access(saves.c_str(), W_OK) != 0)
        CannotStore(saves, "the folder cannot be written");
}

void StepTaken(const std::string& step)
{
    if (SaveStepTaken) SaveStepTaken(step);
}

void RemoveFolder(const std::string& folder)
{
    std::error_code error;
    std::filesystem::remove_all(folder, error);
    if (error) GlobalLogSession()->LogWarning(folder + ": the folder left of a save stays: " + error.message());
}

// Removes every set of the saves folder (with its trailing separator) but those of keep: the other set folders,
// and the files of a set flat in the saves folder.
void RemoveSetsBeside(const std::string& saves, const std::vector<std::string>& keep)
{
    for (const std::string& place : SetPlaces(saves)) {
        if (std::find(keep.begin(), keep.end(), place) != keep.end()) continue;
        if (place == saves) {
            for (const char* name : cSetFiles)
                if (::unlink((saves + name).c_str()) == 0) StepTaken("removed " + saves + name);
        } else {
            std::error_code error;
            if (!std::filesystem::exists(std::filesystem::symlink_status(place.substr(0, place.size() - 1), error)))
                continue;
            RemoveFolder(place.substr(0, place.size() - 1));
            StepTaken("removed " + place);
        }
    }
}

// Runs one step of a save that stores name: a step refused raises the save's own sentence naming name, with the
// system's reason where the disk refused (a full disk naming the saves folder), else the refusal's own words.
void StoreStep(const std::string& name, const std::string& saves, const std::function<void()>& step)
{
    errno = 0;
    try {
        step();
    } catch (const Exception& e) {
        const int error = errno;
        RaiseWhenDiskFull(saves, error);
        std::string_view reason = RefusalReason(e.Message());
        if (reason == e.Message() && error != 0 && !dynamic_cast<const ENumberRangeError*>(&e))
            CannotStore(name, ReasonOf(error));
        // A refusal that names the file says the rest after it.
        if (reason.starts_with(name)) {
            reason.remove_prefix(name.size());
            while (!reason.empty() && (reason.front() == ',' || reason.front() == ':' || reason.front() == ' '))
                reason.remove_prefix(1);
        }
        CannotStore(name, std::string(reason));
    }
}

// Puts bytes on the disk as fileName, replacing it whole once they are there (through the file hook where one is
// set).
void StoreBytes(const std::string& fileName, std::string_view bytes)
{
    SaveHookedFile(fileName,
                   [&](TStream& stream) { stream.WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size())); });
}

// The running game's six files as their writers produce them for folder (with its trailing separator), each name
// with its bytes in the order of cSetFiles, and last their record: nothing is written yet. A writer that refuses
// a value raises, naming its file.
std::vector<std::pair<std::string, std::string>> WrittenSet(const std::string& folder, const std::string& saves,
                                                            const playerlightvalues& light, int32_t activecard)
{
    const TPlayerState state = CurrentPlayerState(activecard);
    // In the order of cSetFiles.
    const std::function<void(const std::string&)> writers[] = {
        [](const std::string& fn) { SaveMap(fn, false); },
        [](const std::string& fn) { SaveChar(player, fn); },
        [&](const std::string& fn) { SavePlayer(state, mapmaxx, mapmaxy, fn); },
        SaveGS,
        SaveJSeq,
        [&](const std::string& fn) { WriteLightData(fn, light); },
    };
    static_assert(std::size(writers) == cRecordedFiles.size());
    TLineBuffer::TKeepWritten kept(folder);
    for (std::size_t k = 0; k < cRecordedFiles.size(); ++k) {
        const std::string fileName = folder + cRecordedFiles[k];
        StoreStep(fileName, saves, [&] { writers[k](fileName); });
        if (kept.Files().size() != k + 1 || kept.Files().back().first != cRecordedFiles[k])
            CannotStore(fileName, "its writer produced no file of that name");
    }
    std::vector<std::pair<std::string, std::string>> files = kept.Files();
    files.emplace_back(cSetRecord, RecordOf(files));
    return files;
}

// A fresh, empty folder for a new set: what a save before may have left there goes.
void MakeFreshFolder(const std::string& folder, const std::string& saves)
{
    std::error_code error;
    std::filesystem::remove_all(folder, error); // a link there goes, never what it leads to
    if (!error) std::filesystem::create_directory(folder, error);
    if (error) {
        RaiseWhenDiskFull(saves, error.value());
        CannotStore(folder, ReasonOf(error.value()));
    }
}

// Reads the set just stored in folder (with its trailing separator) back from the disk: each file against the
// record made of what its writer produced, then every file with the readers of a load. Raises naming the file
// that does not read back, or the folder where no file is named.
void ReadBack(const std::string& folder, const std::vector<std::pair<std::string, std::string>>& files)
{
    const std::string& record = files.back().second;
    std::string fault;
    try {
        // The record as stored is a file like the others; then each file against it.
        if (const std::string stored = FileBytes(folder + cSetRecord); stored != record)
            throw EGameDataError(folder + cSetRecord + ": the file is not as the save wrote it: " +
                                 Differs(RecordLine(cSetRecord, record), stored));
        CheckSetRecord(folder, record);
    } catch (const EGameDataError& e) {
        fault = e.Message();
    }
    std::unique_ptr<TReadSet> read;
    if (fault.empty() && SetLoads(folder, true, fault, &read, true)) return;
    // The fault names a file of the folder first ("<file>: ..." or "<file>, line ...").
    std::string name = folder;
    if (fault.starts_with(folder)) {
        const std::size_t end = fault.find_first_of(":,", folder.size());
        if (end != std::string::npos) {
            name = fault.substr(0, end);
            fault.erase(0, end + 2);
        }
    }
    CannotStore(name, "it does not read back as it was written: " + fault);
}

// The mode of the game's own files: that of a file it has just made.
std::optional<mode_t> OwnFileMode(const std::string& made)
{
    struct stat status {};
    if (FileIOHooksAssigned() || ::stat(made.c_str(), &status) != 0) return std::nullopt;
    return status.st_mode & 07777;
}

// The marker's bytes as they are, to be put back where a save fails after it touched them; none where there is no
// marker file that can be read.
std::optional<std::string> MarkerBytes(const std::string& marker)
{
    if (!HookedFileExists(marker)) return std::nullopt;
    try {
        return FileBytes(marker);
    } catch (const EGameDataError&) {
        return std::nullopt;
    }
}

// Switches the marker of the saves folder (with its trailing separator) to the set folder next, and reads it back.
// A marker that is no file of the game's own (a folder in its place, a file of another mode, one that cannot be
// read) is made one first, with the game's mode (that of mode's file): the sets' own times decide meanwhile.
void SwitchMarker(const std::string& saves, const std::string& savesFolder, const std::string& next,
                  const std::string& modeOf)
{
    namespace fs = std::filesystem;
    const std::string marker = saves + cSetMarker;
    std::error_code error;
    const fs::file_status status = fs::symlink_status(marker, error);
    if (const std::optional<mode_t> mode = OwnFileMode(modeOf); mode && fs::exists(status)) {
        struct stat old {};
        if (!fs::is_regular_file(status)) {
            GlobalLogSession()->LogWarning(marker + ": no file, it is replaced by one");
            fs::remove_all(marker, error);
        } else if (::stat(marker.c_str(), &old) == 0 && (old.st_mode & 07777) != *mode) {
            ::chmod(marker.c_str(), *mode);
        }
        if (error) CannotStore(marker, ReasonOf(error.value()));
    }
    TLineBuffer text;
    text.WriteTextLine(next);
    StoreStep(marker, savesFolder, [&] { StoreBytes(marker, text.Text()); });
    if (NamedSet(saves) != saves + next + "/")
        CannotStore(marker, "it does not name the new set as the save wrote it");
}

// Puts the marker back as it was before a save that failed after it touched it: its bytes, or no marker. What
// cannot be put back is logged; the sets' own times then decide.
void RestoreMarker(const std::string& marker, const std::optional<std::string>& before)
{
    try {
        if (MarkerBytes(marker) == before) return;
        if (before) StoreBytes(marker, *before);
        else if (std::error_code error; !std::filesystem::remove(marker, error) && error)
            GlobalLogSession()->LogWarning(marker + ": the marker of a failed save stays: " + error.message());
    } catch (const Exception& e) {
        GlobalLogSession()->LogWarning(marker + ": the marker cannot be put back: " + e.Message());
    }
}

// Writes the set whole into a set folder that holds none a load would read, reads it back from the disk against
// what the writers produced and with the readers, switches the marker to it, and only then removes the sets
// older than the one it replaces: that one stays, so that a set damaged after it was saved costs one save. A
// save that fails at any step removes what it wrote and puts the marker back; the other sets stay as they were.
void SaveIntoSetFolder(const std::string& saves, const playerlightvalues& light, int32_t activecard)
{
    const std::string inside = saves + "/";
    const std::optional<std::string> current = CurrentSet(inside);
    const std::string next = NextSetFolder(inside, current);
    const std::string folder = inside + next + "/";
    const std::vector<std::pair<std::string, std::string>> files = WrittenSet(folder, saves, light, activecard);
    MakeFreshFolder(folder, saves);
    StepTaken("made " + folder);
    const std::string marker = inside + cSetMarker;
    const std::optional<std::string> markerBefore = MarkerBytes(marker);
    bool markerTouched = false;
    try {
        for (const auto& file : files) {
            const std::string path = folder + file.first;
            StoreStep(path, saves, [&] { StoreBytes(path, file.second); });
            StepTaken("stored " + path);
        }
        // A writer can write what its reader refuses, and a disk can give back what it was not given.
        ReadBack(folder, files);
        markerTouched = true;
        SwitchMarker(inside, saves, next, folder + cSetRecord);
        StepTaken("switched " + marker);
    } catch (...) {
        if (markerTouched) RestoreMarker(marker, markerBefore);
        RemoveFolder(folder.substr(0, folder.size() - 1));
        throw;
    }
    std::vector<std::string> keep{folder};
    if (current) keep.push_back(*current);
    RemoveSetsBeside(inside, keep);
}

} // namespace

std::span<const char* const> SaveSetFiles()
{
    return cSetFiles;
}

std::function<int(int handle, int operation)> SavesFolderLock = ::flock;
std::function<void(const std::string& step)> SaveStepTaken;

void WriteSaveSet(const playerlightvalues& light, int32_t activecard, const TMapProgress& waiting)
{
    const std::string saves = RealSavesFolder();
    CheckSavesFolder(saves);
    std::optional<TSaveBusy> busy;
    const TMapProgress wait = [&](const std::string& what) {
        // The window shows why the save has not begun, and takes no input meanwhile.
        if (!busy) busy.emplace(true);
        if (waiting) waiting(what);
    };
    const TSavesLock lock(saves, true, cLockWait, wait, "stored");
    busy.reset();
    if (!lock.Held()) CannotStore(saves + "/", cAnotherGameSaving);
    SaveIntoSetFolder(saves, light, activecard);
}

void ClearUnfinishedSave()
{
    const std::string saves = RealSavesFolder();
    const bool present = DirectoryExists(saves);
    try {
        // A game that is saving now has not finished: its files stay. Without a saves folder no game is saving
        // into it.
        std::optional<TSavesLock> lock;
        if (present) {
            lock.emplace(saves, true, std::chrono::milliseconds(0), TMapProgress{}, "stored");
            if (!lock->Held()) return;
        }
        // An earlier version wrote its set into the sibling "<saves>.new" and exchanged the two: one killed while
        // saving left it there, and no game reads it now.
        std::error_code error;
        if (std::filesystem::exists(saves + ".new", error)) RemoveFolder(saves + ".new");
        if (!present) return;
        // The temporary file of a save killed while it named one goes, in the saves folder and in each set folder.
        RemoveOrphanedTemporaryFiles(saves);
        for (const std::string_view set : cSetFolders)
            if (const std::string folder = saves + "/" + std::string(set); DirectoryExists(folder))
                RemoveOrphanedTemporaryFiles(folder);
        // No set goes at a start: only a save that read itself back replaces the others. A set passed over is
        // said.
        const TSetChoice choice = ChooseSet(saves + "/", SetLoadsAsKnown);
        if (choice.passed && choice.chosen) GlobalLogSession()->LogWarning(PassedOver(choice));
        else if (choice.passed) GlobalLogSession()->LogWarning(choice.passedFault + ": no saved game loads");
    } catch (const EGameDataError& e) {
        GlobalLogSession()->LogWarning(e.Message());
    }
}

TSavedGame ReadSaveSet(const TMapProgress& waiting)
{
    // A game saving into the folder now finishes first; a folder that is not there has no set to guard.
    std::optional<TSavesLock> lock;
    RaiseWhenLinkLeadsNowhere(RealSavesFolder(), "read");
    if (!FileIOHooksAssigned() && DirectoryExists(SavesFolder())) {
        const std::string saves = RealSavesFolder();
        std::optional<TSaveBusy> busy;
        const TMapProgress wait = [&](const std::string& what) {
            if (!busy) busy.emplace(false);
            if (waiting) waiting(what);
        };
        // A folder the player may not look into holds files all the same: it is not said to be missing them.
        if (::access(saves.c_str(), R_OK | X_OK) != 0) CannotBe("read", SavesFolder(), ReasonOf(errno));
        lock.emplace(saves, false, cLockWait, wait, "read");
        busy.reset();
        if (!lock->Held()) CannotBe("read", SavesFolder(), cAnotherGameSaving);
    }
    // The set is read whole before the game changes: the marked one, or where it does not load the newest that
    // does.
    std::unique_ptr<TReadSet> read;
    const TSetChoice choice =
        ChooseSet(SavesFolder(), [&](const std::string& folder, bool recordWanted, std::string& fault) {
            return SetLoads(folder, recordWanted, fault, &read);
        });
    if (!choice.chosen) throw EGameDataError(choice.passed ? choice.passedFault : cNoSavedGame);
    TSavedGame game;
    if (choice.passed) {
        game.passedOver = PassedOver(choice);
        GlobalLogSession()->LogWarning(game.passedOver);
    }
    game.gsnames = std::move(read->gsnames);
    game.light = read->light;
    game.activecard = read->state.activecard;
    TLevelData& level = read->level;
    TPlayerState& state = read->state;
    TDynArray<int32_t>& journal = read->journal;

    TSaveBusy busy(false);
    SwapLevelData(level);
    ForgetPlay(true);
    SwapPlayerState(state);
    jseq.swap(journal);
    gslist.clear();
    camsnap = true;
    return game;
}
