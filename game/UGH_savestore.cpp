// The saved game as the game saves, loads and clears it at a start: the saves folder holds its sets in set
// folders and a marker file names the current one. A save writes its set into a set folder it may clear, reads
// it back, switches the marker to it in one step once it is whole and only then removes the sets it replaces: a
// failure, or a crash, leaves the old set whole or the new one. The saves folder itself is never renamed or
// exchanged, as another install may reach it through a mount, which would be left on a folder that is gone.
#include "UGH_savestore.h"
#include "UGH_levelplay.h"

#include "FileUtils.h"
#include "GLApplicationFileIO.h"
#include "ZODLog.h"

#include <algorithm>
#include <cerrno>
#include <system_error>
#include <tuple>

#include <sys/stat.h>
#include <unistd.h>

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
    if ((LookAt(saves).mode & 0222) == 0 || ::access(saves.c_str(), W_OK) != 0)
        CannotBe("saved", saves + "/", "the folder cannot be written");
}

// The refusal of a save where the disk is full: the saves folder named.
[[noreturn]] void DiskIsFull(const std::string& saves, const std::string& given)
{
    throw ESaveDiskFull(Refusal("saved", saves + "/", ReasonOf(ENOSPC) + given, false));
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
        if (DiskFull(error)) DiskIsFull(saves, "");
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
        CannotBe("saved", path, std::string(reason));
    }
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
            CannotBe("saved", fileName, "its writer produced no file of that name");
    }
    std::vector<std::pair<std::string, std::string>> files = kept.Files();
    files.emplace_back(cSetRecord, RecordOf(files));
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

// Moves what stands in the marker's place and is no file (a folder, a link) aside, with all it holds, to the
// first free name "current.txt.aside", "current.txt.aside2", ...
void MoveAside(const std::string& marker)
{
    int error = EEXIST;
    for (int k = 1; k <= 100 && error == EEXIST; ++k) {
        const std::string aside = marker + ".aside" + (k > 1 ? std::to_string(k) : "");
        error = SaveFolderCalls.rename(marker, aside);
        if (error == 0)
            GlobalLogSession()->LogWarning(marker + ": no file stood in the marker's place: it is moved aside to " +
                                           aside);
    }
    if (error != 0) CannotBe("saved", marker, "what stands in the marker's place cannot be moved aside: " + ReasonOf(error));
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
    if (MarkerBytes(marker) != text.Text())
        CannotBe("saved", marker, "it does not name the new set as the save wrote it");
}

// Puts the marker back as it was before a save that failed after it touched it: its bytes, or no marker. What
// cannot be put back is logged; the sets' own times then decide.
void RestoreMarker(const std::string& marker, const std::optional<std::string>& before)
{
    try {
        if (MarkerBytes(marker) == before) return;
        if (before) StoreBytes(marker, *before);
        else if (::unlink(marker.c_str()) != 0 && errno != ENOENT)
            GlobalLogSession()->LogWarning(marker + ": the marker of a failed save stays: " + ReasonOf(errno));
    } catch (const Exception& e) {
        GlobalLogSession()->LogWarning(marker + ": the marker cannot be put back: " + e.Message());
    }
}

// What a save does with the sets of the saves folder, decided in one place (PlanSave).
struct TSavePlan {
    // The set that stays beside the new one, as the save before it.
    TSetPlace* before = nullptr;
    // The set folders the new set may go into, in the order they are tried.
    std::vector<TSetPlace*> targets;
    // Where the new set does not fit, the sets given up for room, in that order.
    std::vector<TSetPlace*> giveUp;
};

TSavePlan PlanSave(TSetSurvey& survey)
{
    TSavePlan plan;
    const auto older = [](const TSetPlace* a, const TSetPlace* b) { return a->saved < b->saved; };
    // The save before the new one is the newest set that loads and is as whole as the one a load reads now: that
    // one, unless the marker names an older one. No save removes a whole set newer than every set it keeps, so
    // that a set damaged after it was saved costs that save alone and a marker naming an older set costs no newer
    // one; what a killed save left, short of files, is no set to keep.
    std::vector<TSetPlace*> newestFirst;
    for (TSetPlace& place : survey.places)
        if (place.holds) newestFirst.push_back(&place);
    std::stable_sort(newestFirst.begin(), newestFirst.end(), [&](auto* a, auto* b) { return older(b, a); });
    for (TSetPlace* place : newestFirst)
        if (place == survey.chosen || (survey.chosen && place->whole >= survey.chosen->whole &&
                                       place->saved > survey.chosen->saved && Loads(*place))) {
            plan.before = place;
            break;
        }
    // Until the new set is marked, the set a load reads now stays as well.
    const auto guarded = [&](const TSetPlace* place) { return place == plan.before || place == survey.chosen; };
    // The new set goes into another set folder: a free one first, then the one whose set is least whole, then the
    // one saved longest ago. A folder the save cannot clear is passed over for the next.
    for (TSetPlace& place : survey.places)
        if (!place.flat && !guarded(&place)) plan.targets.push_back(&place);
    std::stable_sort(plan.targets.begin(), plan.targets.end(), [](const TSetPlace* a, const TSetPlace* b) {
        return std::tuple(a->there, a->whole, a->saved) < std::tuple(b->there, b->whole, b->saved);
    });
    // Where the disk is full, the sets that would go once the new set is marked are given up first, oldest
    // first, and the set a load reads now last where it is not the save before: never the newest set that loads.
    for (TSetPlace* place : newestFirst)
        if (!guarded(place)) plan.giveUp.insert(plan.giveUp.begin(), place);
    if (survey.chosen && survey.chosen != plan.before) plan.giveUp.push_back(survey.chosen);
    return plan;
}

// Removes the set at place: a set folder with all it holds, or the files of a set flat in the saves folder.
bool RemoveSet(TSetPlace& place)
{
    bool removed = true;
    if (place.flat) {
        for (const char* name : cSetFiles)
            if (LookAt(place.path + name).kind != TEntryLook::None) removed = RemoveLogged(place.path + name) && removed;
    } else if (place.there) {
        removed = RemoveLogged(place.path);
    }
    if (removed) place = TSetPlace{place.path, place.flat};
    return removed;
}

// Clears the first of the plan's set folders the save can clear and makes it fresh: its folder. None can be
// cleared: the player is told which and what to do, and every set stays.
std::string FreshTarget(const TSavePlan& plan, const std::string& saves)
{
    std::string refused, where;
    for (TSetPlace* target : plan.targets) {
        const std::string folder = target->path.substr(0, target->path.size() - 1);
        int error = target->there ? SaveFolderCalls.remove(folder) : 0;
        if (error == 0) error = SaveFolderCalls.make(folder);
        if (error == 0) {
            StepTaken("made " + target->path);
            return target->path;
        }
        if (DiskFull(error)) DiskIsFull(saves, "");
        refused += std::string(refused.empty() ? "" : ", ") + folder.substr(folder.rfind('/') + 1) + " (" +
                   ReasonOf(error) + ")";
        where += "\r\nFolder: " + target->path;
    }
    throw EGameDataError("The game cannot be saved: no set folder can be cleared for it: " + refused +
                         ". Make the folder the player's own and writable again, or remove it, then save again." +
                         where);
}

// Writes the set whole into folder, reads it back from the disk against what the writers produced and with the
// readers, and switches the marker to it. A failure at any step removes what it wrote and puts the marker back.
void StoreSet(const std::string& folder, const std::string& saves,
              const std::vector<std::pair<std::string, std::string>>& files)
{
    const std::string inside = saves + "/";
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
        const std::string next = folder.substr(inside.size(), folder.size() - inside.size() - 1);
        SwitchMarker(inside, saves, next, folder + cSetRecord);
        StepTaken("switched " + marker);
    } catch (...) {
        if (markerTouched) RestoreMarker(marker, markerBefore);
        RemoveLogged(folder);
        throw;
    }
}

// Saves into the saves folder (without its trailing separator) as PlanSave decides: the set into a set folder it
// can clear, giving up a set for room where the disk is full, then the sets that do not stay go. What the player
// is told besides that the game is saved: the sets given up for room, or "".
std::string SaveIntoSetFolder(const std::string& saves, const playerlightvalues& light, int32_t activecard)
{
    TSetSurvey survey = SurveySets(saves + "/");
    const TSavePlan plan = PlanSave(survey);
    // The files are made before anything is written, for the folder tried first; their bytes name no folder, so
    // that any folder takes them. (Three set folders and two guarded sets leave one to try at least.)
    const std::vector<std::pair<std::string, std::string>> files =
        WrittenSet(plan.targets.front()->path, saves, light, activecard);
    // The sets given up for room, by when each was saved.
    std::string given;
    int givenUp = 0;
    std::string folder;
    for (auto up = plan.giveUp.begin();; ++up, ++givenUp) {
        try {
            folder = FreshTarget(plan, saves);
            StoreSet(folder, saves, files);
            break;
        } catch (const ESaveDiskFull&) {
            while (up != plan.giveUp.end() && ((*up)->path == folder || !(*up)->holds)) ++up;
            const std::string when = up != plan.giveUp.end() ? "the game saved " + SavedAt((*up)->saved) : "";
            if (when.empty() || !RemoveSet(**up))
                DiskIsFull(saves, given.empty() ? "" : ", even with " + given + " given up");
            given += (given.empty() ? "" : " and ") + when;
        }
    }
    for (TSetPlace& place : survey.places)
        if (place.path != folder && &place != plan.before) RemoveSet(place);
    if (givenUp == 0) return "";
    return "The disk was full: " + given + (givenUp > 1 ? " were" : " was") + " given up to make room for this save.";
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
        if (!survey.passed.empty()) GlobalLogSession()->LogWarning(PassedOver(survey));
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
    if (!survey.passed.empty()) {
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
