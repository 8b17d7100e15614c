// The save game: the player state file, the global script list, the journal sequence, the player light and the
// set of six files in "\saves\"; and the names of the coded perk effects.
#include "UGH_data.h"
#include "UGH_levelplay.h"

#include "FileUtils.h"
#include "GLApplicationFileIO.h"
#include "ZODLog.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <system_error>

#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <span>
#include <thread>

#include <zlib.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// levelbusy (and levelsaving while writing) for the length of a read or write, both cleared however it ends.
class TSaveBusy {
public:
    explicit TSaveBusy(bool saving)
    {
        levelbusy = true;
        levelsaving = saving;
    }
    ~TSaveBusy() { levelbusy = levelsaving = false; }
    TSaveBusy(const TSaveBusy&) = delete;
    TSaveBusy& operator=(const TSaveBusy&) = delete;
};

// The Integer lines 0..22 of the player state file; the base skills are stored bar before bmg.
template <class S> auto HeadFields(S& state)
{
    auto& p = state.player;
    return std::array{&p.face,          &p.hair,          &p.cloth,      &p.xp,          &p.xpreq,    &p.bonuspoints,
                      &state.perkpoints, &state.playerx,  &state.playery, &state.lookside, &state.keys1, &state.keys2,
                      &p.sex,           &p.bstr,          &p.bint,       &p.bspd,        &p.bend,     &p.bsw,
                      &p.bbw,           &p.bar,           &p.bmg,        &state.levelno, &state.levelsteps};
}

// The names of those lines, which their ranges go by; the player cell and facing are checked against the map.
constexpr std::array<std::string_view, 23> cHeadNames{
    "face",  "hair",  "cloth", "xp",  "xpreq", "bonuspoints", "perkpoints", "playerx", "playery", "lookside", "keys1",
    "keys2", "sex",   "bstr",  "bint", "bspd", "bend",        "bsw",        "bbw",     "bar",     "bmg",      "levelno",
    "levelsteps"};

// Calls f(member of state, its global) for the whole-value members; items[].count and activecard are apart.
template <class F> void ForEachPlayerMember(TPlayerState& state, F&& f)
{
    f(state.player, player);
    f(state.perkpoints, perkpoints);
    f(state.playerx, playerx);
    f(state.playery, playery);
    f(state.lookside, lookside);
    f(state.keys1, keys1);
    f(state.keys2, keys2);
    f(state.levelno, levelno);
    f(state.levelsteps, levelsteps);
    f(state.strvars, strvars);
    f(state.intvars, intvars);
    f(state.equipped, equipped);
    f(state.explored, explored);
    f(state.randommode, randommode);
    f(state.scriptpopups, scriptpopups);
}

// The explored block is one Boolean per cell of the map the state was saved on.
constexpr int32_t cHighestExploredIndex = 100;

void CheckMapSize(const std::string& fn, int32_t maxx, int32_t maxy)
{
    if (maxx < 0 || maxy < 0 || maxx > cHighestExploredIndex || maxy > cHighestExploredIndex)
        throw EGameDataError(Format("%s: a map of highest cell (%d, %d) has no explored block (0..%d each way)",
                                    {fn, maxx, maxy, cHighestExploredIndex}));
}

// A worn item id of a player state file's line: one that indexes no item is taken off (-1), logged.
int32_t WornItem(const TLineBuffer& buffer, int line, int32_t id)
{
    if (id >= -1 && id <= items.High()) return id;
    GlobalLogSession()->LogWarning(
        buffer.LineMessage(line, Format("worn item %d is no item (-1..%d): it is taken off", {id, items.High()})));
    return -1;
}

// A tail line: its default when the file ends before it or the value does not read.
int32_t TailInt(const TLineBuffer& buffer, int line, int32_t fallback)
{
    int32_t value = fallback;
    return line < buffer.Count() && TryStrToInt(buffer.Line(line), value) ? value : fallback;
}

bool TailBool(const TLineBuffer& buffer, int line, bool fallback)
{
    return line < buffer.Count() ? buffer.ReadBoolLine(line) : fallback;
}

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
        if (const int error = errno; error != 0) CannotBe("read", fileName, ReasonOf(error));
        throw EGameDataError(e.Message());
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

// Writes the record of the files of the set in folder (with its trailing separator) as they are on the disk.
void WriteSetRecord(const std::string& folder)
{
    TLineBuffer record;
    for (const char* name : cRecordedFiles) record.WriteTextLine(RecordLine(name, FileBytes(folder + name)));
    record.SaveToFile(folder + cSetRecord);
}

// Raises EGameDataError naming the file and what differs where the set in folder is not what its record says was
// written: a file changed, cut, grown, missing or left out of the record, or a record that is damaged itself.
void CheckSetRecord(const std::string& folder)
{
    TLineBuffer record;
    record.LoadFromFile(folder + cSetRecord);
    std::set<std::string, std::less<>> named;
    for (int line = 0; line < record.Count(); ++line) {
        const std::string_view text = record.Line(line);
        const std::size_t space = text.find(' ');
        const std::string name(text.substr(0, space));
        if (space == std::string_view::npos ||
            std::find(cRecordedFiles.begin(), cRecordedFiles.end(), name) == cRecordedFiles.end())
            record.LineError(line, TLineBuffer::Quoted(text) + " records no file of a saved game");
        if (!named.insert(name).second) record.LineError(line, name + " is recorded twice");
        const std::string file = folder + name;
        if (!HookedFileExists(file)) throw EGameDataError(file + ": the saved game is missing this file");
        if (RecordLine(name, FileBytes(file)) != text)
            throw EGameDataError(file + ": the file is not as the save wrote it");
    }
    for (const char* name : cRecordedFiles)
        if (!named.contains(name)) throw EGameDataError(folder + cSetRecord + ": " + name + " is not recorded");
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
std::unique_ptr<TReadSet> ReadSetFiles(const std::string& folder, bool recordWanted)
{
    // A folder the player may not look into holds files all the same: it is not said to be missing them.
    if (!FileIOHooksAssigned() && DirectoryExists(folder) && ::access(ResolvePath(folder).c_str(), R_OK | X_OK) != 0)
        CannotBe("read", folder, ReasonOf(errno));
    for (const char* name : cRequiredFiles)
        if (!HookedFileExists(folder + name))
            throw EGameDataError(folder + name + ": the saved game is missing this file");
    TSaveBusy busy(false);
    const TLineBuffer::TWholeLinesOnly whole(folder);
    if (Recorded(folder)) CheckSetRecord(folder);
    else if (recordWanted)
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
// without, a set unchanged since it was read whole is not read again.
bool SetLoads(const std::string& folder, bool recordWanted, std::string& fault,
              std::unique_ptr<TReadSet>* read = nullptr)
{
    const std::optional<std::string> stamp = SetStamp(folder, recordWanted);
    if (stamp && !read) {
        const std::lock_guard<std::mutex> lock(gWholeSetsMutex);
        if (gWholeSets.contains(*stamp)) return true;
    }
    try {
        std::unique_ptr<TReadSet> set = ReadSetFiles(folder, recordWanted);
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

// What the player is told where a load takes another set than the one it passed over: which, when and why.
std::string PassedOver(const TSetChoice& choice)
{
    std::string why = choice.passedFault;
    if (!why.empty() && why.back() != '.') why += '.';
    return "The saved game in " + *choice.passed + ", saved " + WrittenAt(choice.passedWritten) +
           ", cannot be loaded: " + why + " The game saved " + WrittenAt(choice.chosenWritten) + " in " +
           *choice.chosen + " is loaded instead.";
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

// Removes every set of the saves folder (with its trailing separator) but keep: the other set folders, and the
// files of a set flat in the saves folder.
void RemoveSetsBeside(const std::string& saves, const std::string& keep)
{
    for (const std::string& place : SetPlaces(saves)) {
        if (place == keep) continue;
        if (place == saves) {
            for (const char* name : cSetFiles)
                if (::unlink((saves + name).c_str()) == 0) StepTaken("removed " + saves + name);
        } else {
            std::error_code error;
            if (!std::filesystem::exists(place, error)) continue;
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
        if (error != 0 && !dynamic_cast<const ENumberRangeError*>(&e)) CannotStore(name, ReasonOf(error));
        // A refusal that names the file says the rest after it.
        std::string_view reason = e.Message();
        if (reason.starts_with(name)) {
            reason.remove_prefix(name.size());
            while (!reason.empty() && (reason.front() == ',' || reason.front() == ':' || reason.front() == ' '))
                reason.remove_prefix(1);
        }
        CannotStore(name, std::string(reason));
    }
}

// Writes the running game's six files and then their record into folder (with its trailing separator), each on
// the disk once written (the writers flush it and its folder entry). A file that cannot be written raises,
// naming it; a full disk is said so, naming the saves folder.
void WriteSetFiles(const std::string& folder, const std::string& saves, const playerlightvalues& light,
                   int32_t activecard)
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
        [&](const std::string&) { WriteSetRecord(folder); },
    };
    static_assert(std::size(writers) == cSetFiles.size());
    for (std::size_t k = 0; k < cSetFiles.size(); ++k) {
        const std::string fileName = folder + cSetFiles[k];
        StoreStep(fileName, saves, [&] { writers[k](fileName); });
        StepTaken("stored " + fileName);
    }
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

// Writes the set whole into a set folder that holds none a load would read, reads it back as a load does,
// switches the marker to it, and only then removes every other set, each older than this one. A set that does not
// read back goes, and the others and the marker stay as they were.
void SaveIntoSetFolder(const std::string& saves, const playerlightvalues& light, int32_t activecard)
{
    const std::string inside = saves + "/";
    const std::optional<std::string> current = CurrentSet(inside);
    const std::string next = NextSetFolder(inside, current);
    const std::string folder = inside + next;
    MakeFreshFolder(folder, saves);
    StepTaken("made " + folder + "/");
    try {
        {
            // What did not change since the current set takes no room of its own.
            std::optional<TLineBuffer::TLinkUnchanged> linked;
            if (current) linked.emplace(folder + "/", *current);
            WriteSetFiles(folder + "/", saves, light, activecard);
        }
        // A writer can write what its reader refuses, and a disk can give back what it was not given.
        std::unique_ptr<TReadSet> read;
        if (std::string fault; !SetLoads(folder + "/", true, fault, &read))
            CannotStore(folder + "/", "it does not read back as it was written: " + fault);
        TLineBuffer marker;
        marker.WriteTextLine(next);
        StoreStep(inside + cSetMarker, saves, [&] { marker.SaveToFile(inside + cSetMarker); });
        StepTaken("switched " + inside + cSetMarker);
    } catch (...) {
        RemoveFolder(folder);
        throw;
    }
    RemoveSetsBeside(inside, folder + "/");
}

} // namespace

std::span<const char* const> SaveSetFiles()
{
    return cSetFiles;
}

void getcpeids()
{
    TLineBuffer buffer;
    buffer.LoadFromFile(GamePath("\\text\\" + lng + "\\cpe.txt"));
    for (int32_t i = cpenames.Low(); i <= cpenames.High(); ++i) cpenames[i] = buffer.ReadTextLine(i);
}

TPlayerState CurrentPlayerState(int32_t activecard)
{
    TPlayerState state;
    ForEachPlayerMember(state, [](auto& member, auto& global) { member = global; });
    for (int32_t i = items.Low(); i <= items.High(); ++i) state.itemcounts[i] = items[i].count;
    state.activecard = activecard;
    return state;
}

void SwapPlayerState(TPlayerState& state)
{
    ForEachPlayerMember(state, [](auto& member, auto& global) {
        using std::swap;
        swap(member, global);
    });
    for (int32_t i = items.Low(); i <= items.High(); ++i) std::swap(state.itemcounts[i], items[i].count);
}

void SavePlayer(const TPlayerState& state, int32_t maxx, int32_t maxy, const std::string& fn)
{
    TSaveBusy busy(true);
    CheckMapSize(fn, maxx, maxy);
    TLineBuffer buffer;
    // A value LoadPlayer would refuse is not written: the save fails instead, naming it.
    int line = 0;
    for (const int32_t* value : HeadFields(state)) {
        CheckNumberValue(fn, line, TNumberFile::Save, cHeadNames[static_cast<std::size_t>(line)], *value);
        buffer.WriteIntLine(*value);
        ++line;
    }
    for (const std::string& text : state.strvars) buffer.WriteTextLine(text);
    line += state.strvars.Length() + state.intvars.Length();
    const TNumberField& countField = *FindNumberField(TNumberFile::Save, "count");
    for (const int32_t count : state.itemcounts) CheckNumberValue(fn, line++, countField, count);
    // The long blocks of numbers each in one go.
    const std::size_t numbers = std::size_t(state.intvars.Length()) + std::size_t(state.itemcounts.Length());
    const std::size_t booleans = std::size_t(state.player.spellen.Length()) + std::size_t(maxx + 1) * (maxy + 1);
    buffer.WriteLines((numbers + 2) * TLineBuffer::cMostIntLine + booleans * TLineBuffer::cMostBoolLine, [&](char* at) {
        for (const int32_t value : state.intvars) at = TLineBuffer::PutIntLine(at, value);
        for (const int32_t count : state.itemcounts) at = TLineBuffer::PutIntLine(at, count);
        for (const bool on : state.player.spellen) at = TLineBuffer::PutBoolLine(at, on);
        at = TLineBuffer::PutIntLine(at, state.equipped[0]);
        at = TLineBuffer::PutIntLine(at, state.equipped[1]);
        for (int32_t x = 0; x <= maxx; ++x)
            for (int32_t y = 0; y <= maxy; ++y) at = TLineBuffer::PutBoolLine(at, state.explored[x][y]);
        return at;
    });
    buffer.WriteIntLine(state.equipped[2]);
    buffer.WriteBoolLine(state.randommode);
    buffer.WriteIntLine(state.activecard);
    buffer.WriteIntLine(state.equipped[3]);
    buffer.WriteBoolLine(state.scriptpopups);
    buffer.SaveToFile(fn);
}

TPlayerState LoadPlayer(const std::string& fn, int32_t maxx, int32_t maxy, const character& player)
{
    TSaveBusy busy(false);
    CheckMapSize(fn, maxx, maxy);
    TLineBuffer buffer;
    buffer.LoadFromFile(fn);
    TPlayerState state;
    state.player = player;
    int line = 0;
    for (int32_t* value : HeadFields(state)) {
        *value = ReadNumberLine(buffer, line, TNumberFile::Save, cHeadNames[static_cast<std::size_t>(line)]);
        ++line;
    }
    if (state.playerx < 0 || state.playerx > maxx || state.playery < 0 || state.playery > maxy)
        buffer.LineError(7, Format("the player cell (%d, %d) lies outside the map", {state.playerx, state.playery}));
    if (state.lookside < 0 || state.lookside > 3) state.lookside = 0;
    // Text lines are there even when empty: a file cut among them is refused where it stops.
    for (std::string& text : state.strvars) text = buffer.ValueLine(line++);
    for (int32_t& value : state.intvars) value = buffer.ReadIntLine(line++);
    const TNumberField& countField = *FindNumberField(TNumberFile::Save, "count");
    for (int32_t& count : state.itemcounts) count = ReadNumberLine(buffer, line++, countField);
    for (bool& on : state.player.spellen) on = buffer.ReadBoolLine(line++);
    state.equipped[0] = WornItem(buffer, line, buffer.ReadIntLine(line));
    ++line;
    state.equipped[1] = WornItem(buffer, line, buffer.ReadIntLine(line));
    ++line;
    for (int32_t x = 0; x <= maxx; ++x)
        for (int32_t y = 0; y <= maxy; ++y) state.explored[x][y] = buffer.ReadBoolLine(line++);
    state.equipped[2] = WornItem(buffer, line, TailInt(buffer, line, -1));
    state.randommode = TailBool(buffer, line + 1, false);
    state.activecard = TailInt(buffer, line + 2, 0);
    state.equipped[3] = WornItem(buffer, line + 3, TailInt(buffer, line + 3, -1));
    state.scriptpopups = TailBool(buffer, line + 4, true);
    return state;
}

void SaveGS(const std::string& fn)
{
    TLineBuffer buffer;
    for (const globscript& script : gslist) buffer.WriteTextLine(script.id);
    buffer.SaveToFile(fn);
}

std::vector<std::string> LoadGS(const std::string& fn)
{
    constexpr int cMostNames = 10001;
    TLineBuffer buffer;
    buffer.LoadFromFile(fn);
    std::vector<std::string> names;
    for (int line = 0; line < std::min(buffer.Count(), cMostNames); ++line) {
        std::string name = buffer.ReadTextLine(line);
        if (!name.empty() && IsFolderName(name) && HookedFileExists(GamePath("\\scripts\\" + name + ".txt")))
            names.push_back(std::move(name));
    }
    if (buffer.Count() > cMostNames)
        GlobalLogSession()->LogWarning(Format("%s: %d lines; the names after the first %d are not read",
                                              {fn, int64_t(buffer.Count()), int64_t(cMostNames)}));
    return names;
}

void SaveJSeq(const std::string& fn)
{
    TLineBuffer buffer;
    const TNumberField& range = *FindNumberField(TNumberFile::Save, "jseq");
    for (std::size_t line = 0; line < jseq.size(); ++line) {
        CheckNumberValue(fn, static_cast<int>(line), range, jseq[line]);
        buffer.WriteIntLine(jseq[line]);
    }
    buffer.SaveToFile(fn);
}

TDynArray<int32_t> LoadJSeq(const std::string& fn)
{
    TLineBuffer buffer;
    buffer.LoadFromFile(fn);
    if (buffer.Count() == 0) return TDynArray<int32_t>{0};
    // Each entry is unlocked once: a journal holds at most every entry its range has.
    const TNumberField& range = *FindNumberField(TNumberFile::Save, "jseq");
    const int64_t most = int64_t(range.High) - range.Low + 1;
    if (buffer.Count() > most)
        throw ENumberRangeError(Format("%s: %d journal entries, more than the %d a journal holds",
                                       {fn, int64_t(buffer.Count()), most}));
    TDynArray<int32_t> entries(static_cast<std::size_t>(buffer.Count()));
    for (int line = 0; line < buffer.Count(); ++line)
        entries[line] = ReadNumberLine(buffer, line, range);
    return entries;
}

void savelight(double ca, double la, double qa, double r, double g, double b, int32_t reas)
{
    std::string folder;
    if (reas == 1 && !mapid.empty() && IsFolderName(mapid)) folder = GamePath("\\levels\\" + mapid + "\\");
    else if (reas == 2) folder = CurrentSet(SavesFolder()).value_or(SavesFolder());
    else return;
    if (!FileIOHooksAssigned()) ForceDirectories(folder);
    WriteLightData(folder + "lightdata.txt", {ca, la, qa, r, g, b});
    // The set's record says what it holds now.
    if (reas == 2 && Recorded(folder)) WriteSetRecord(folder);
}

namespace {

std::optional<playerlightvalues> ReadSavedLight(const std::string& folder)
{
    TSaveBusy busy(false);
    const std::string fileName = folder + "lightdata.txt";
    if (!HookedFileExists(fileName)) return std::nullopt;
    return ReadLightData(fileName);
}

} // namespace

std::optional<playerlightvalues> LoadSavedLight()
{
    return ReadSavedLight(CurrentSet(SavesFolder()).value_or(SavesFolder()));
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
        // The temporary file of a save killed while it named one goes with the sets.
        RemoveOrphanedTemporaryFiles(saves);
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
