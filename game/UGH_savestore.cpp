// The saved game as the game saves, loads and clears it at a start: the saves folder holds its sets in set
// folders and a marker file names the current one. A save writes its set into a new folder beside the set folder
// it takes, reads it back, puts it in that folder's place once it is whole (the set there moved aside whole, never
// cleared in place), switches the marker to it and only then removes the sets it replaces: a failure, or a crash,
// leaves the old set whole or the new one. The saves folder itself is never renamed or
// exchanged, as another install may reach it through a mount, which would be left on a folder that is gone.
#include "UGH_savestore.h"
#include "UGH_levelplay.h"

#include "FileUtils.h"
#include "GLApplicationFileIO.h"
#include "ZODLog.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <system_error>
#include <tuple>
#include <variant>

#include <sys/stat.h>
#include <unistd.h>

std::function<std::chrono::system_clock::time_point()> SaveClock = [] { return std::chrono::system_clock::now(); };

namespace {

std::string SavesFolder()
{
    return GamePath("\\saves\\");
}

// How long a save or a load waits for another game that is saving into the same folder.
constexpr auto cLockWait = std::chrono::seconds(10);

const char* const cNoSavedGame = "There is no saved game.";

const char* const cAnotherGameSaving = "another game is saving into this folder; try again when it is done";

// A saves folder that is a link leading nowhere (to a drive not mounted, say) is said so, naming where it leads.
void RaiseWhenLinkLeadsNowhere(const std::string& saves, const char* act)
{
    namespace fs = std::filesystem;
    std::error_code error;
    if (fs::is_symlink(fs::symlink_status(saves, error)) && !fs::exists(fs::status(saves, error)))
        CannotBe(act, saves + "/",
                 "it is a link to " + fs::read_symlink(saves, error).string() + ", which is not there");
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
    // A link that leads nowhere is not followed with new folders. A file in the folder's place is not a folder.
    RaiseWhenLinkLeadsNowhere(saves, "saved");
    const TEntryLook look = LookAt(saves);
    if (look.kind != TEntryLook::None && !std::filesystem::is_directory(saves))
        CannotBe("saved", saves + "/", "it is not a folder");
    std::error_code error;
    std::filesystem::create_directories(saves, error);
    if (error) CannotBe("saved", saves + "/", ReasonOf(error.value()));
    // A folder marked read-only for everyone is kept so even from a player who could override the mark.
    const char* const writable = ". Make the folder writable for the player again, then save again";
    if ((LookAt(saves).mode & 0222) == 0)
        CannotBe("saved", saves + "/", std::string("the folder is marked read-only") + writable);
    if (::access(saves.c_str(), W_OK) != 0)
        CannotBe("saved", saves + "/", "the folder cannot be written: " + ReasonOf(errno) + writable);
}

// The refusal of a step of a save where the disk is full: the saves folder named. The save answers it by giving
// up a set for room where the new set then fits.
[[noreturn]] void DiskIsFull(const std::string& saves)
{
    throw ESaveDiskFull(Refusal("saved", saves + "/", ReasonOf(ENOSPC), false));
}

// Runs one step of a save that stores path: a step refused raises the save's own sentence naming the file, with
// the system's reason where the disk refused (a full disk naming the saves folder), else the refusal's own words.
void StoreStep(const std::string& path, const std::string& saves, const std::function<void()>& step)
{
    errno = 0;
    try {
        step();
    } catch (const Exception& e) {
        const int error = errno;
        if (DiskFull(error)) DiskIsFull(saves);
        std::string_view reason = e.Message();
        // A refusal of the file door names the file first and says the rest after it.
        if (const std::size_t end = reason.find("\". "); reason.starts_with("Cannot ") && end != std::string::npos)
            reason.remove_prefix(end + 3);
        else if (error != 0 && !dynamic_cast<const ENumberRangeError*>(&e))
            CannotBe("saved", path, ReasonOf(error));
        if (reason.starts_with(path)) {
            reason.remove_prefix(path.size());
            while (!reason.empty() && (reason.front() == ',' || reason.front() == ':' || reason.front() == ' '))
                reason.remove_prefix(1);
        }
        CannotBe("saved", path, WithReasonOf(std::string(reason), error));
    }
}

// The running game's six files as their writers produce them for folder (with its trailing separator), each name
// with its bytes in the order of cSetFiles, and last their record with the save's stamp: nothing is written yet. A
// writer that refuses a value raises, naming its file.
std::vector<std::pair<std::string, std::string>> WrittenSet(const std::string& folder, const std::string& saves,
                                                            const playerlightvalues& light, int32_t activecard,
                                                            const TSaveStamp& stamp)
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
            CannotBe("saved", fileName, "its writer produced no file of that name");
    }
    std::vector<std::pair<std::string, std::string>> files = kept.Files();
    files.emplace_back(cSetRecord, RecordOf(files, stamp));
    return files;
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
        if (const std::string stored = StoredBytes(folder + cSetRecord); stored != record)
            throw EGameDataError(folder + cSetRecord + ": the file is not as the save wrote it: " +
                                 Differs(RecordLine(cSetRecord, record), stored));
        CheckSetRecord(folder, record);
        fault = ReadsBack(folder);
    } catch (const EGameDataError& e) {
        fault = e.Message();
    }
    if (fault.empty()) return;
    // The fault names a file of the folder first ("<file>: ..." or "<file>, line ...").
    std::string path = folder;
    if (fault.starts_with(folder)) {
        const std::size_t end = fault.find_first_of(":,", folder.size());
        if (end != std::string::npos) {
            path = fault.substr(0, end);
            fault.erase(0, end + 2);
        }
    }
    CannotBe("saved", path, "it does not read back as it was written: " + fault);
}

// The marker's bytes as they are, to be put back where a save fails after it touched them; none where there is no
// marker file that can be read.
std::optional<std::string> MarkerBytes(const std::string& marker)
{
    if (LookAt(marker).kind != TEntryLook::File) return std::nullopt;
    try {
        return StoredBytes(marker);
    } catch (const EGameDataError&) {
        return std::nullopt;
    }
}

// Takes the first free name of base, base + "2", base + "3", ... (at most 100) with take, which answers EEXIST
// where the name is taken: 0 and the name in taken, or the errno value of the refusal.
int FirstFree(const std::string& base, const std::function<int(const std::string&)>& take, std::string& taken)
{
    int error = EEXIST;
    for (int k = 1; k <= 100 && (error == EEXIST || error == ENOTEMPTY); ++k) {
        taken = base + (k > 1 ? std::to_string(k) : "");
        error = take(taken);
    }
    return error;
}

// Moves what stands in the marker's place and is no file (a folder, a link) aside, with all it holds, to the
// first free name "current.txt.aside", "current.txt.aside2", ...
void MoveAside(const std::string& marker)
{
    std::string aside;
    const int error =
        FirstFree(marker + ".aside", [&](const std::string& to) { return SaveFolderCalls.rename(marker, to); }, aside);
    if (error != 0)
        CannotBe("saved", marker,
                 "what stands in the marker's place cannot be moved aside: " + ReasonOf(error) +
                     ". Move it out of the saves folder, then save again");
    LogSaves("No file stood in the marker's place: what stood there is moved aside to " + aside, marker);
}

// Switches the marker of the saves folder (with its trailing separator) to the set folder next, and reads it back.
// A marker that is no file of the game's own (a folder or a link in its place, a file of another mode) is made one
// first, with the game's mode (that of the file modeOf): the sets' own times decide meanwhile.
void SwitchMarker(const std::string& saves, const std::string& savesFolder, const std::string& next,
                  const std::string& modeOf)
{
    const std::string marker = saves + cSetMarker;
    const TEntryLook look = LookAt(marker);
    if (look.kind == TEntryLook::Folder || look.kind == TEntryLook::Other) MoveAside(marker);
    else if (const unsigned mode = LookAt(modeOf).mode; look.kind == TEntryLook::File && mode != 0 && look.mode != mode)
        ::chmod(marker.c_str(), mode);
    TLineBuffer text;
    text.WriteTextLine(next);
    StoreStep(marker, savesFolder, [&] { StoreBytes(marker, text.Text()); });
    std::string back;
    try {
        back = StoredBytes(marker);
    } catch (const EGameDataError& e) {
        std::string why = e.Message();
        if (why.starts_with(marker + ": ")) why.erase(0, marker.size() + 2);
        CannotBe("saved", marker,
                 "it cannot be read back: " + why + ". The disk may be failing: copy the saves folder to another "
                 "disk, then save again");
    }
    if (back != text.Text()) CannotBe("saved", marker, "it does not name the new set as the save wrote it");
}

// Puts the marker back as it was before a save that failed after it touched it: its bytes, or no marker. What
// cannot be put back is logged; the sets' own times then decide.
void RestoreMarker(const std::string& marker, const std::optional<std::string>& before)
{
    try {
        if (MarkerBytes(marker) == before) return;
        if (before) StoreBytes(marker, *before);
        else if (::unlink(marker.c_str()) != 0 && errno != ENOENT)
            LogSaves("The marker of a failed save stays: " + ReasonOf(errno), marker);
    } catch (const Exception& e) {
        LogSaves("The marker cannot be put back: " + e.Message(), marker);
    }
}

// What a save does with the sets of the saves folder, decided in one place (PlanSave).
struct TSavePlan {
    // The set that stays beside the new one as the save before it: the newest that loads, the one a load reads
    // now. No set newer than it loads, so that no save removes a whole set newer than the one it keeps.
    TSetPlace* before = nullptr;
    // The sets that go once the new set is marked, oldest first: where the new set would not fit beside them,
    // the fewest of them in this order are given up for room before it is written.
    std::vector<TSetPlace*> goes;
    // The set folders the new set may go into, in the order they are tried: the free ones, then those whose sets
    // go, oldest first. A folder the save cannot clear is passed over for the next.
    std::vector<TSetPlace*> targets;
};

TSavePlan PlanSave(TSetSurvey& survey)
{
    TSavePlan plan;
    plan.before = survey.chosen;
    for (TSetPlace& place : survey.places) {
        // A set of a later version is kept, for that version to load.
        if (place.later) continue;
        if (&place != plan.before && (place.holds || (!place.flat && place.there))) plan.goes.push_back(&place);
        if (!place.flat && !place.there) plan.targets.push_back(&place);
    }
    std::stable_sort(plan.goes.begin(), plan.goes.end(), [](auto* a, auto* b) { return Newer(*b, *a); });
    for (TSetPlace* place : plan.goes)
        if (!place->flat) plan.targets.push_back(place);
    return plan;
}

// The set folder of place, without its trailing separator.
std::string FolderOf(const TSetPlace& place)
{
    return place.path.substr(0, place.path.size() - 1);
}

// Removes folder (without its trailing separator), a set that stood in the set folder place: first moved out of
// the place whole ("set1.gone"), so that a removal stopped halfway leaves no part of a set there. Whether it left.
bool Retire(const std::string& folder, const std::string& place)
{
    std::string gone;
    const int error = FirstFree(
        place + ".gone", [&](const std::string& to) { return SaveFolderCalls.rename(folder, to); }, gone);
    if (error != 0) {
        LogSaves("What a save meant to remove stays: " + ReasonOf(error), folder + "/");
        return false;
    }
    StepTaken("removed " + folder + "/");
    RemoveLogged(gone + "/");
    return true;
}

// Removes the set at place: a set folder with all it holds, or the files of a set flat in the saves folder.
bool RemoveSet(TSetPlace& place)
{
    bool removed = true;
    if (place.flat) {
        for (const char* name : cSetFiles)
            if (LookAt(place.path + name).kind != TEntryLook::None) removed = RemoveLogged(place.path + name) && removed;
    } else if (place.there) {
        removed = Retire(FolderOf(place), FolderOf(place));
    }
    if (removed) place = TSetPlace{place.path, place.flat};
    return removed;
}

// The name of a place in the player's words: its set folder, or the saves folder for a set an earlier version
// left flat there.
std::string PlaceName(const TSetPlace& place)
{
    const std::string_view path = std::string_view(place.path).substr(0, place.path.size() - 1);
    return std::string(path.substr(path.rfind('/') + 1));
}

// What stops a save: every cause it met, said at once with what to do about each, and every place it names.
class TSaveRefusal {
public:
    explicit TSaveRefusal(std::string saves) : FSaves(std::move(saves)) {}

    // A place the save cannot clear, for the new set or for room.
    void Stuck(const TSetPlace& place, int error)
    {
        if (std::any_of(FStuck.begin(), FStuck.end(), [&](const auto& s) { return s.first == &place; })) return;
        FStuck.emplace_back(&place, error);
        LogSaves("The save passes over what it cannot clear: " + ReasonOf(error), place.path);
    }
    bool IsStuck(const TSetPlace* place) const
    {
        return std::any_of(FStuck.begin(), FStuck.end(), [&](const auto& s) { return s.first == place; });
    }
    // The new set does not fit: short bytes more are wanted (0 where the disk said so, not its room).
    void Full(std::uintmax_t wanted) { FFull = wanted; }

    [[noreturn]] void Raise(bool noFolder, const std::string& given) const
    {
        std::string causes, advice;
        const auto add = [](std::string& to, const char* joint, const std::string& what) {
            to += (to.empty() ? std::string() : joint) + what;
        };
        if (FFull) {
            add(causes, ", and ",
                ReasonOf(ENOSPC) +
                    (*FFull ? " (the new set needs " + BytesText(*FFull) + " more than there is room for)" : "") +
                    (given.empty() ? "" : ", even with " + given + " given up"));
            add(advice, ", or ", "make room on the disk");
        }
        std::string names, where;
        for (const auto& [place, error] : FStuck) {
            names += (names.empty() ? "" : ", ") + PlaceName(*place) + " (" + ReasonOf(error) + ")";
            where += "\r\n" + PathLine(place->path);
        }
        if (!FStuck.empty()) {
            const bool one = FStuck.size() == 1;
            add(causes, ", and ",
                noFolder ? "no set folder can be cleared for it: " + names
                         : names + " cannot be cleared to make room");
            add(advice, ", or ",
                one ? "make " + PlaceName(*FStuck.front().first) + " the player's own and writable again, or remove it"
                    : "make those folders the player's own and writable again, or remove them");
        }
        advice[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(advice[0])));
        throw EGameDataError("The game cannot be saved: " + causes + ". " + advice + ", then save again." +
                             (FFull ? "\r\n" + PathLine(FSaves + "/") : "") + where);
    }

private:
    std::string FSaves;
    std::vector<std::pair<const TSetPlace*, int>> FStuck;
    std::optional<std::uintmax_t> FFull;
};

// Writes the set whole into a new folder beside target's ("set1.new"), reads it back from the disk against what the
// writers produced and with the readers, then puts it in target's place, the set there first moved aside whole
// ("set1.old"), and switches the marker to it. A failure at any step puts the set and the marker back as they were
// and removes what it wrote; no set is cleared in place. Answers the folder the old set was moved aside to ("" where
// target was free), or the errno value of a refusal to make the new folder or move the old set aside.
std::variant<std::string, int> StoreSet(TSetPlace& target, const std::string& saves,
                                        const std::vector<std::pair<std::string, std::string>>& files)
{
    const std::string place = FolderOf(target);
    std::string fresh, aside;
    if (const int error = FirstFree(place + ".new", SaveFolderCalls.make, fresh); error != 0) {
        if (DiskFull(error)) DiskIsFull(saves);
        return error;
    }
    StepTaken("made " + fresh + "/");
    const std::string inside = saves + "/";
    const std::string marker = inside + cSetMarker;
    const std::optional<std::string> markerBefore = MarkerBytes(marker);
    bool placed = false, markerTouched = false;
    try {
        for (const auto& file : files) {
            const std::string path = fresh + "/" + file.first;
            StoreStep(path, saves, [&] { StoreBytes(path, file.second); });
            StepTaken("stored " + path);
        }
        // A writer can write what its reader refuses, and a disk can give back what it was not given.
        ReadBack(fresh + "/", files);
        if (target.there) {
            if (const int error = FirstFree(place + ".old", [&](const std::string& to) {
                    return SaveFolderCalls.rename(place, to);
                }, aside); error != 0) {
                RemoveLogged(fresh + "/");
                return error;
            }
            StepTaken("moved aside " + place + "/");
        }
        if (const int error = SaveFolderCalls.rename(fresh, place); error != 0) CannotBe("saved", place + "/", ReasonOf(error));
        placed = true;
        StepTaken("placed " + place + "/");
        markerTouched = true;
        SwitchMarker(inside, saves, place.substr(inside.size()), place + "/" + cSetRecord);
        StepTaken("switched " + marker);
    } catch (...) {
        if (markerTouched) RestoreMarker(marker, markerBefore);
        // The new set leaves the place for the old one.
        if (placed && FirstFree(place + ".new", [&](const std::string& to) {
                          return SaveFolderCalls.rename(place, to);
                      }, fresh) != 0)
            LogSaves("The new set of a failed save stays", place + "/");
        if (!aside.empty() && SaveFolderCalls.rename(aside, place) != 0)
            LogSaves("The set a failed save moved aside stays there until the next save puts it back", aside + "/");
        RemoveLogged(fresh + "/");
        throw;
    }
    target = TSetPlace{target.path, false};
    target.there = true;
    return aside;
}

// Whether the set at place may be removed: 0, or the errno value of the refusal.
int MayRemove(const TSetPlace& place)
{
    return SaveFolderCalls.mayRemove(place.flat ? place.path + cSetFiles.front() : FolderOf(place));
}

// The first of the plan's set folders the save can clear for the new set; none where none can (each said).
TSetPlace* Target(const TSavePlan& plan, TSaveRefusal& refusal)
{
    for (TSetPlace* target : plan.targets) {
        if (refusal.IsStuck(target)) continue;
        const int error = target->there ? MayRemove(*target) : 0;
        if (error == 0) return target;
        refusal.Stuck(*target, error);
    }
    return nullptr;
}

// The bytes the new set takes on the disk in whole blocks: its files, its folder and the marker rewritten.
std::uintmax_t Taken(const std::vector<std::pair<std::string, std::string>>& files, const TDiskRoom& room)
{
    const auto blocks = [&](std::uintmax_t bytes) { return (bytes + room.block - 1) / room.block * room.block; };
    // The marker holds a set folder's name and a line end.
    std::uintmax_t taken = blocks(1) + blocks(16);
    for (const auto& file : files) taken += blocks(file.second.size());
    return taken;
}

// The sets of the plan to give up for room before the new set is written, beyond those given up already: the
// fewest that go, oldest first, passing over those the save cannot clear. (The set the new one replaces stays until
// the new one is in place, so it makes room only where it is given up.) Where the disk refused although its room
// seemed to be enough, one set more at least. None at all where even every set that goes would not make room, or
// where the disk refused and its room is not known: the refusal says so.
std::optional<std::vector<TSetPlace*>> ForRoom(const TSavePlan& plan,
                                               const std::vector<std::pair<std::string, std::string>>& files,
                                               const std::string& saves, bool refused, TSaveRefusal& refusal)
{
    std::vector<TSetPlace*> more;
    const std::optional<TDiskRoom> room = SaveFolderCalls.room(saves);
    if (!room) {
        if (!refused) return more;
        refusal.Full(0);
        return std::nullopt;
    }
    const std::uintmax_t need = Taken(files, *room);
    std::uintmax_t have = room->free;
    const std::uintmax_t wanted = refused ? std::max(need, have + 1) : need;
    for (TSetPlace* place : plan.goes) {
        if (have >= wanted) break;
        if (!place->holds || refusal.IsStuck(place)) continue;
        if (const int error = MayRemove(*place); error != 0) {
            refusal.Stuck(*place, error);
            continue;
        }
        more.push_back(place);
        have += place->bytes;
    }
    if (have >= wanted) return more;
    refusal.Full(need > have ? need - have : 0);
    return std::nullopt;
}

// What a killed or failed save left beside the set folders: a new set not yet put in place ("set1.new") and a set
// on its way out ("set1.gone") go; a set moved aside ("set1.old") goes back where its place is empty (a save killed
// between moving it aside and putting the new set there), and goes where it is not. What cannot be removed stays,
// logged.
void ClearWhatSavesLeftAside(const std::string& saves)
{
    std::error_code error;
    std::vector<std::pair<std::string, std::string>> left; // the place and what lies beside it
    for (const auto& entry : std::filesystem::directory_iterator(saves, error)) {
        const std::string name = entry.path().filename().string();
        for (const std::string_view set : cSetFolders)
            for (const char* suffix : {".new", ".old", ".gone"})
                if (const std::string base = std::string(set) + suffix;
                    name.starts_with(base) &&
                    name.find_first_not_of("0123456789", base.size()) == std::string::npos)
                    left.emplace_back(saves + "/" + std::string(set), entry.path().string());
    }
    // The last moved aside first: the names are taken in order.
    std::sort(left.begin(), left.end(), [](const auto& a, const auto& b) {
        return std::tuple(a.second.size(), a.second) > std::tuple(b.second.size(), b.second);
    });
    for (const auto& [place, aside] : left) {
        if (aside.find(".old", place.size()) == place.size() && LookAt(place).kind == TEntryLook::None &&
            SaveFolderCalls.rename(aside, place) == 0) {
            LogSaves("A set a killed save moved aside is put back", place + "/");
            continue;
        }
        RemoveLogged(aside + "/");
    }
}

// The refusal of a save that finds every set folder kept: those of a later version, and the save before.
[[noreturn]] void NoFolderFree(const TSetSurvey& survey, const std::string& saves)
{
    std::string names, where;
    int count = 0;
    for (const TSetPlace& place : survey.places)
        if (place.later) {
            names += std::string(names.empty() ? "" : " and ") + PlaceName(place);
            where += "\r\n" + PathLine(place.path);
            ++count;
        }
    throw EGameDataError("The game cannot be saved: no set folder is free for it: " + names +
                         (count > 1 ? " hold saves" : " holds a save") +
                         " of a later version of the game, which this version keeps beside the save before. Load " +
                         (count > 1 ? "them" : "it") + " in that version, or move " + (count > 1 ? "them" : "it") +
                         " out of the saves folder, then save again.\r\n" + PathLine(saves + "/") + where);
}

// Saves into the saves folder (without its trailing separator) as PlanSave decides: the set into the first set
// folder the save can clear, giving up the sets that go for room where the new set then fits; once it is marked,
// the sets that go are removed. What the player is told besides that the game is saved: the sets given up for
// room, or "".
std::string SaveIntoSetFolder(const std::string& saves, const playerlightvalues& light, int32_t activecard)
{
    ClearWhatSavesLeftAside(saves);
    TSetSurvey survey = SurveySets(saves + "/");
    const TSavePlan plan = PlanSave(survey);
    if (plan.targets.empty()) NoFolderFree(survey, saves);
    const TSaveStamp stamp{
        NextSaveNumber(survey.highest),
        std::chrono::duration_cast<std::chrono::seconds>(SaveClock().time_since_epoch()).count()};
    // The files are made before anything is written, for the folder tried first; their bytes name no folder, so
    // that any folder takes them.
    const std::vector<std::pair<std::string, std::string>> files =
        WrittenSet(plan.targets.front()->path, saves, light, activecard, stamp);
    TSaveRefusal refusal(saves);
    // The sets given up for room, by when each was saved.
    std::vector<std::string> given;
    const auto givenWords = [&] {
        std::string words;
        for (std::size_t k = 0; k < given.size(); ++k)
            words += (k == 0 ? "" : k + 1 == given.size() ? " and " : ", ") + given[k];
        return words;
    };
    TSetPlace* target = nullptr;
    std::string aside;
    for (bool refused = false;;) {
        target = Target(plan, refusal);
        const std::optional<std::vector<TSetPlace*>> more = ForRoom(plan, files, saves, refused, refusal);
        if (!target || !more) refusal.Raise(!target, givenWords());
        bool cleared = true;
        for (TSetPlace* place : *more) {
            const std::string when = "the game saved " + SavedAt(place->saved);
            if (const int error = MayRemove(*place); error != 0 || !RemoveSet(*place)) {
                refusal.Stuck(*place, error != 0 ? error : EACCES);
                cleared = false;
                break;
            }
            given.push_back(when);
            refused = false;
        }
        if (!cleared) continue;
        try {
            const std::variant<std::string, int> stored = StoreSet(*target, saves, files);
            if (const int* error = std::get_if<int>(&stored)) {
                refusal.Stuck(*target, *error);
                continue;
            }
            aside = std::get<std::string>(stored);
            break;
        } catch (const ESaveDiskFull&) {
            refused = true;
        }
    }
    // The set the new one replaced, then the sets that go.
    if (!aside.empty()) Retire(aside, FolderOf(*target));
    for (TSetPlace* place : plan.goes) {
        if (place == target) continue;
        // A set that cannot be removed whole stays whole.
        if (const int error = MayRemove(*place); error != 0)
            LogSaves("A set the new one replaces stays, as it cannot be removed whole: " + ReasonOf(error), place->path);
        else RemoveSet(*place);
    }
    if (given.empty()) return "";
    return "The disk was full: " + givenWords() + (given.size() > 1 ? " were" : " was") +
           " given up to make room for this save.";
}

} // namespace

std::span<const char* const> SaveSetFiles()
{
    return cSetFiles;
}

std::string WriteSaveSet(const playerlightvalues& light, int32_t activecard, const TMapProgress& waiting)
{
    const std::string saves = RealSavesFolder();
    CheckSavesFolder(saves);
    std::optional<TSaveBusy> busy;
    const TMapProgress wait = [&](const std::string& what) {
        // The window shows why the save has not begun, and takes no input meanwhile.
        if (!busy) busy.emplace(true);
        if (waiting) waiting(what);
    };
    const TSavesLock lock(saves, true, cLockWait, wait, "saved");
    busy.reset();
    if (!lock.Held()) CannotBe("saved", saves + "/", cAnotherGameSaving, false);
    return SaveIntoSetFolder(saves, light, activecard);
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
            lock.emplace(saves, true, std::chrono::milliseconds(0), TMapProgress{}, "saved");
            if (!lock->Held()) return;
        }
        // An earlier version wrote its set into the sibling "<saves>.new" and exchanged the two: one killed while
        // saving left it there, and no game reads it now.
        if (LookAt(saves + ".new").kind != TEntryLook::None) RemoveLogged(saves + ".new/");
        if (!present) return;
        // The temporary file of a save killed while it named one goes, in the saves folder and in each set folder.
        RemoveOrphanedTemporaryFiles(saves);
        for (const std::string_view set : cSetFolders)
            if (const std::string folder = saves + "/" + std::string(set); DirectoryExists(folder))
                RemoveOrphanedTemporaryFiles(folder);
        // No set goes at a start: only a save that read itself back replaces the others. A set passed over is
        // said.
        const TSetSurvey survey = SurveySets(saves + "/");
        if (survey.Told()) GlobalLogSession()->LogWarning(PassedOver(survey));
    } catch (const EGameDataError& e) {
        GlobalLogSession()->LogWarning(e.Message());
    }
}

TSavedGame ReadSaveSet(const TMapProgress& waiting)
{
    // A game saving into the folder now finishes first; a folder that is not there has no set to guard.
    std::optional<TSavesLock> lock;
    RaiseWhenLinkLeadsNowhere(RealSavesFolder(), "loaded");
    if (!FileIOHooksAssigned() && DirectoryExists(SavesFolder())) {
        const std::string saves = RealSavesFolder();
        std::optional<TSaveBusy> busy;
        const TMapProgress wait = [&](const std::string& what) {
            if (!busy) busy.emplace(false);
            if (waiting) waiting(what);
        };
        // A folder the player may not look into holds files all the same: it is not said to be missing them.
        if (!LookAt(saves).mayLookInto) CannotBe("loaded", saves + "/", ReasonOf(EACCES));
        lock.emplace(saves, false, cLockWait, wait, "loaded");
        busy.reset();
        if (!lock->Held()) CannotBe("loaded", saves + "/", cAnotherGameSaving, false);
    }
    // The set is read whole before the game changes: the marked one, or where it does not load the one that
    // ranks first and does.
    std::unique_ptr<TReadSet> read;
    const TSetSurvey survey = SurveySets(SavesFolder(), &read);
    if (!survey.chosen) throw EGameDataError(survey.passed.empty() ? cNoSavedGame : PassedOver(survey));
    TSavedGame game;
    if (survey.Told()) {
        game.passedOver = PassedOver(survey);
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
