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
#include <cstring>
#include <filesystem>
#include <system_error>

#include <chrono>
#include <optional>
#include <thread>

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

// A name of one file or folder in a known folder: a separator, "." or ".." would lead elsewhere.
bool IsPlainName(std::string_view name)
{
    constexpr std::string_view cLeaving("\\/\0", 3);
    return !name.empty() && name.find_first_of(cLeaving) == std::string_view::npos && name != "." && name != "..";
}

std::string SavesFolder()
{
    return GamePath("\\saves\\");
}

// The six files of a saved game, in the order they are written.
constexpr std::array<const char*, 6> cSetFiles = {"saved.map",  "chsave1.sav", "chsave2.sav",
                                                  "gslist.txt", "jseq.txt",    "lightdata.txt"};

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

// A full disk is the saves folder's problem, whichever file it stopped: the message names the folder.
void RaiseWhenDiskFull(const std::string& saves, int error)
{
    if (error == ENOSPC || error == EDQUOT) CannotStore(saves + "/", ReasonOf(error));
}

// The folder that holds folder (which has no trailing separator).
std::string ParentFolderOf(const std::string& folder)
{
    const std::size_t slash = folder.find_last_of('/');
    return slash == std::string::npos ? "." : slash == 0 ? "/" : folder.substr(0, slash);
}

// How long a save or a load waits for another game that is saving into the same folder.
constexpr auto cLockWait = std::chrono::seconds(10);

const char* const cAnotherGameSaving = "another game is saving into this folder; try again when it is done";

// One game at a time saves into a saves folder, and no game reads it while another saves: a lock on the folder
// above it where the saves folder is exchanged (the lock stays put while the saves folder itself moves), and on
// the saves folder itself where it is not (a mount point, which every install that reaches it locks alike). The
// lock needs no file of its own and goes with the process, however it ends.
class TSavesLock {
public:
    // Takes the lock on folder, exclusive for a save and shared for a load, waiting at most wait for another
    // game; waiting, when given, is called while it waits, with what the player is to be told. Held() is false
    // when the wait ended. A folder that cannot be opened or locked raises EGameDataError with the system's
    // reason, saying the saved game cannot be "stored" or "read" (what).
    TSavesLock(const std::string& folder, bool exclusive, std::chrono::milliseconds wait, const TMapProgress& waiting,
               const char* what)
    {
        FHandle = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (FHandle < 0) CannotBe(what, folder, ReasonOf(errno));
        const auto deadline = std::chrono::steady_clock::now() + wait;
        while (SavesFolderLock(FHandle, (exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB) != 0) {
            const int error = errno;
            if (error == EINTR) continue;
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

// A saves folder that cannot be exchanged holds its sets in folders of its own, and a marker file names the
// current one; a set is written into another, and the marker switched to it when it is whole. Saves take turns
// between the first two; the third takes a set when neither of them may be replaced (see NextSetFolder).
const char* const cSetMarker = "current.txt";
const std::array<std::string_view, 3> cSetFolders = {"set1", "set2", "set3"};

// The folder (with its trailing separator) the current set of the saves folder lies in: the set the marker
// names, or the saves folder itself without a marker. A marker that names no set raises.
std::string CurrentSetFolder(const std::string& saves)
{
    if (!HookedFileExists(saves + cSetMarker)) return saves;
    TLineBuffer marker;
    marker.LoadFromFile(saves + cSetMarker);
    const std::string_view set = marker.Line(0);
    if (std::find(cSetFolders.begin(), cSetFolders.end(), set) == cSetFolders.end())
        marker.LineError(0, TLineBuffer::Quoted(set) + " names no saved game");
    return saves + std::string(set) + "/";
}

// The files a load cannot do without.
constexpr std::array<const char*, 3> cRequiredFiles = {"saved.map", "chsave1.sav", "chsave2.sav"};

// Whether folder (with its trailing separator) holds a saved game a load can read: its required files.
bool HoldsWholeSet(const std::string& folder)
{
    return std::all_of(cRequiredFiles.begin(), cRequiredFiles.end(),
                       [&](const char* name) { return HookedFileExists(folder + name); });
}

// The current set of the saves folder (with its trailing separator) when the marker can be trusted with it: it
// names a whole set, or there is no marker and the folder's own files are a whole set. None otherwise (a marker
// that cannot be read, that names a set that is not there or not whole), logged: a set folder beside it may then
// be the only saved game, and it is not replaced or removed.
std::optional<std::string> TrustedCurrentSet(const std::string& saves)
{
    try {
        std::string current = CurrentSetFolder(saves);
        if (HoldsWholeSet(current)) return current;
        if (current != saves)
            GlobalLogSession()->LogWarning(saves + cSetMarker + " names " + current +
                                           ", which holds no whole saved game: the sets beside it are kept");
    } catch (const EGameDataError& e) {
        GlobalLogSession()->LogWarning(e.Message() + ": the saved sets beside it are kept");
    }
    return std::nullopt;
}

// The set folder (a name of cSetFolders) the next set goes into: never the one the marker names, and a whole
// set only where the marker names another whole set (then every other set is older, or one a save that did not
// end left). A folder that is not there comes first. Raises when every folder holds a whole set that may be the
// current one.
std::string NextSetFolder(const std::string& saves, const std::optional<std::string>& trusted)
{
    std::string named;
    try {
        named = CurrentSetFolder(saves);
    } catch (const EGameDataError&) {
    }
    std::optional<std::string> free, replaceable;
    for (const std::string_view set : cSetFolders) {
        const std::string folder = saves + std::string(set) + "/";
        if (folder == named) continue;
        if (!DirectoryExists(folder)) {
            if (!free) free = set;
        } else if ((trusted || !HoldsWholeSet(folder)) && !replaceable) {
            replaceable = set;
        }
    }
    if (free) return *free;
    if (replaceable) return *replaceable;
    CannotStore(saves + cSetMarker,
                "it names no whole saved game, and each of the folders set1, set2 and set3 holds one; "
                "remove those you do not need");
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
    // A link that leads nowhere (to a drive not mounted, say) is not followed with new folders: the player is told
    // where it leads. A file in the folder's place is not a folder.
    if (fs::is_symlink(fs::symlink_status(saves, error)) && !fs::exists(fs::status(saves, error)))
        CannotStore(saves, "it is a link to " + fs::read_symlink(saves, error).string() + ", which is not there");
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

// Whether the folder is the root of a mount: it cannot be renamed or exchanged then.
bool IsMountPoint(const std::string& folder)
{
    struct statx self {};
    if (::statx(AT_FDCWD, folder.c_str(), 0, STATX_BASIC_STATS, &self) == 0 &&
        (self.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT))
        return (self.stx_attributes & STATX_ATTR_MOUNT_ROOT) != 0;
    struct stat own {}, above {};
    return ::stat(folder.c_str(), &own) == 0 && ::stat((folder + "/..").c_str(), &above) == 0 &&
           own.st_dev != above.st_dev;
}

// Errors of an exchange the file system or the folder does not allow: nothing has changed, and the set is
// written inside the folder instead.
bool CannotExchange(int error)
{
    return error == EBUSY || error == EXDEV || error == EINVAL || error == ENOSYS || error == EOPNOTSUPP ||
           error == EPERM;
}

void RemoveFolder(const std::string& folder)
{
    std::error_code error;
    std::filesystem::remove_all(folder, error);
    if (error) GlobalLogSession()->LogWarning(folder + ": the folder left of a save stays: " + error.message());
}

// Writes the running game's six files into folder (with its trailing separator), each on the disk once written
// (the writers flush it and its folder entry). A file that cannot be written raises, naming it; a full disk is
// said so, naming the saves folder.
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
    };
    static_assert(std::size(writers) == cSetFiles.size());
    for (std::size_t k = 0; k < cSetFiles.size(); ++k) {
        const std::string name = cSetFiles[k];
        errno = 0;
        try {
            writers[k](folder + name);
        } catch (const Exception& e) {
            RaiseWhenDiskFull(saves, errno);
            // The message names the file that was not stored.
            if (e.Message().find(name) != std::string::npos) throw EGameDataError(e.Message());
            CannotStore(folder + name, e.Message());
        }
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
        CannotStore(folder, error.message());
    }
}

// Writes the set into folder, which is removed again when the set cannot be written whole.
void WriteWholeSet(const std::string& folder, const std::string& saves, const playerlightvalues& light,
                   int32_t activecard)
{
    MakeFreshFolder(folder, saves);
    try {
        WriteSetFiles(folder + "/", saves, light, activecard);
    } catch (...) {
        RemoveFolder(folder);
        throw;
    }
}

// The set is written whole into the fresh sibling "<saves>.new" and the two folders are exchanged in one step;
// the set replaced is removed after. False when the folder cannot be exchanged (nothing has changed then).
bool SaveByExchange(const std::string& saves, const playerlightvalues& light, int32_t activecard)
{
    const std::string fresh = saves + ".new";
    WriteWholeSet(fresh, saves, light, activecard);
    int unflushed = 0;
    if (!ExchangeFolders(fresh, saves, &unflushed)) {
        const int error = errno;
        RemoveFolder(fresh);
        if (CannotExchange(error)) return false;
        CannotStore(saves + "/", ReasonOf(error));
    }
    // The new set is in place and the old one beside it: the save is done, though perhaps not yet on the disk.
    if (unflushed != 0)
        GlobalLogSession()->LogWarning(saves + ": the folders of the exchange could not be flushed to the disk: " +
                                       ReasonOf(unflushed));
    RemoveFolder(fresh);
    return true;
}

// The set is written whole into a set folder the marker does not name, the marker is switched to it in one step,
// and then the set it replaced goes: a flat set of an earlier save by exchange, or the set folder it named.
void SaveInsideFolder(const std::string& saves, const playerlightvalues& light, int32_t activecard)
{
    const std::optional<std::string> current = TrustedCurrentSet(saves + "/");
    const std::string next = NextSetFolder(saves + "/", current);
    WriteWholeSet(saves + "/" + next, saves, light, activecard);
    TLineBuffer marker;
    marker.WriteTextLine(next);
    try {
        marker.SaveToFile(saves + "/" + cSetMarker);
    } catch (const EGameDataError&) {
        const int error = errno;
        RemoveFolder(saves + "/" + next);
        RaiseWhenDiskFull(saves, error);
        throw;
    }
    if (current == saves + "/") {
        for (const char* name : cSetFiles) ::unlink((*current + name).c_str());
    } else if (current) {
        RemoveFolder(current->substr(0, current->size() - 1));
    }
}

// Removes what a save that did not end left: "<saves>.new", and the set folders beside the one the marker names,
// once that one holds a whole set; otherwise every set folder stays.
void RemoveUnfinishedSets(const std::string& saves)
{
    std::error_code error;
    if (std::filesystem::exists(saves + ".new", error)) RemoveFolder(saves + ".new");
    const std::optional<std::string> current = TrustedCurrentSet(saves + "/");
    // Without a marker, a set folder is one a save that did not end left, or the only saved game whose marker
    // went: it stays.
    if (!current || *current == saves + "/") return;
    for (const std::string_view set : cSetFolders) {
        const std::string folder = saves + "/" + std::string(set);
        if (folder + "/" != *current && std::filesystem::exists(folder, error)) RemoveFolder(folder);
    }
}

// The folder the saves lock is taken on (see TSavesLock).
std::string LockFolder(const std::string& saves)
{
    return DirectoryExists(saves) && !SavesFolderExchangeable(saves) ? saves : ParentFolderOf(saves);
}

} // namespace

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
    for (const int32_t value : state.intvars) buffer.WriteIntLine(value);
    line += state.strvars.Length() + state.intvars.Length();
    for (const int32_t count : state.itemcounts) {
        CheckNumberValue(fn, line++, TNumberFile::Save, "count", count);
        buffer.WriteIntLine(count);
    }
    for (const bool on : state.player.spellen) buffer.WriteBoolLine(on);
    buffer.WriteIntLine(state.equipped[0]);
    buffer.WriteIntLine(state.equipped[1]);
    for (int32_t x = 0; x <= maxx; ++x)
        for (int32_t y = 0; y <= maxy; ++y) buffer.WriteBoolLine(state.explored[x][y]);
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
    for (std::string& text : state.strvars) text = buffer.ReadTextLine(line++);
    for (int32_t& value : state.intvars) value = buffer.ReadIntLine(line++);
    for (int32_t& count : state.itemcounts) count = ReadNumberLine(buffer, line++, TNumberFile::Save, "count");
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
        if (IsPlainName(name) && HookedFileExists(GamePath("\\scripts\\" + name + ".txt")))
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
    for (std::size_t line = 0; line < jseq.size(); ++line) {
        CheckNumberValue(fn, static_cast<int>(line), TNumberFile::Save, "jseq", jseq[line]);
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
        entries[line] = ReadNumberLine(buffer, line, TNumberFile::Save, "jseq");
    return entries;
}

void savelight(double ca, double la, double qa, double r, double g, double b, int32_t reas)
{
    std::string folder;
    if (reas == 1 && IsPlainName(mapid)) folder = GamePath("\\levels\\" + mapid + "\\");
    else if (reas == 2) folder = CurrentSetFolder(SavesFolder());
    else return;
    if (!FileIOHooksAssigned()) ForceDirectories(folder);
    WriteLightData(folder + "lightdata.txt", {ca, la, qa, r, g, b});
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
    return ReadSavedLight(CurrentSetFolder(SavesFolder()));
}

std::function<bool(const std::string& folder)> SavesFolderExchangeable = [](const std::string& folder) {
    // The exchange makes a fresh folder beside the saves folder, and its lock is on the folder above: a saves
    // folder the player may write in a folder they may not write or read (a shared install keeps only its saves
    // open to them) takes its sets inside, and its lock.
    return !IsMountPoint(folder) && ::access(ParentFolderOf(folder).c_str(), R_OK | W_OK | X_OK) == 0;
};

std::function<int(int handle, int operation)> SavesFolderLock = ::flock;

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
    const TSavesLock lock(LockFolder(saves), true, cLockWait, wait, "stored");
    busy.reset();
    if (!lock.Held()) CannotStore(saves + "/", cAnotherGameSaving);
    if (!SavesFolderExchangeable(saves) || !SaveByExchange(saves, light, activecard))
        SaveInsideFolder(saves, light, activecard);
}

void ClearUnfinishedSave()
{
    const std::string saves = RealSavesFolder();
    if (!DirectoryExists(saves) && !DirectoryExists(saves + ".new")) return;
    try {
        // A game that is saving now has not finished: its files stay.
        const TSavesLock lock(LockFolder(saves), true, std::chrono::milliseconds(0), {}, "stored");
        if (lock.Held()) RemoveUnfinishedSets(saves);
    } catch (const EGameDataError& e) {
        GlobalLogSession()->LogWarning(e.Message());
    }
}

TSavedGame ReadSaveSet(const TMapProgress& waiting)
{
    // A game saving into the folder now finishes first; a folder that is not there has no set to guard.
    std::optional<TSavesLock> lock;
    if (!FileIOHooksAssigned() && DirectoryExists(SavesFolder())) {
        const std::string saves = RealSavesFolder();
        std::optional<TSaveBusy> busy;
        const TMapProgress wait = [&](const std::string& what) {
            if (!busy) busy.emplace(false);
            if (waiting) waiting(what);
        };
        // A folder the player may not look into holds files all the same: it is not said to be missing them.
        if (::access(saves.c_str(), R_OK | X_OK) != 0) CannotBe("read", SavesFolder(), ReasonOf(errno));
        lock.emplace(LockFolder(saves), false, cLockWait, wait, "read");
        busy.reset();
        if (!lock->Held()) CannotBe("read", SavesFolder(), cAnotherGameSaving);
    }
    const std::string folder = CurrentSetFolder(SavesFolder());
    for (const char* name : cRequiredFiles)
        if (!HookedFileExists(folder + name))
            throw EGameDataError(folder + name + ": the saved game is missing this file");

    // The whole set is read before the game changes.
    TSaveBusy busy(false);
    TLevelData level = ReadMapFile(folder + "saved.map");
    const character saved = LoadSavedChar(folder + "chsave1.sav");
    TDynArray<int32_t> journal{0};
    if (HookedFileExists(folder + "jseq.txt")) journal = LoadJSeq(folder + "jseq.txt");
    else GlobalLogSession()->LogWarning(folder + "jseq.txt: the saved game has no journal sequence");
    TSavedGame game;
    try {
        game.gsnames = LoadGS(folder + "gslist.txt");
    } catch (const EGameDataError& e) {
        GlobalLogSession()->LogWarning(e.Message() + ": no global scripts are started");
    }
    TPlayerState state = LoadPlayer(folder + "chsave2.sav", level.mapmaxx, level.mapmaxy, saved);
    game.light = ReadSavedLight(folder);
    game.activecard = state.activecard;

    SwapLevelData(level);
    ForgetPlay(true);
    SwapPlayerState(state);
    jseq.swap(journal);
    gslist.clear();
    camsnap = true;
    return game;
}
