// The sets of a saves folder: where they lie, whether each loads (read whole with the readers of a load), which
// one a load reads, and what the player is told of the sets it passed over.
#include "UGH_savestore.h"

#include "FileUtils.h"
#include "GLApplicationFileIO.h"
#include "ZODLog.h"

#include <algorithm>
#include <ctime>
#include <mutex>
#include <set>
#include <tuple>

#include <sys/stat.h>

namespace {

// The files a load cannot do without.
constexpr std::array<const char*, 3> cRequiredFiles = {"saved.map", "chsave1.sav", "chsave2.sav"};

// The set folder the marker names; none without a marker, or with one that cannot be read or names no set folder
// (logged).
std::optional<std::string> NamedSet(const std::string& saves)
{
    const std::string path = saves + cSetMarker;
    if (LookAt(path).kind != TEntryLook::File) return std::nullopt;
    try {
        TLineBuffer marker;
        marker.LoadFromFile(path);
        const std::string_view set = marker.Line(0);
        if (std::find(cSetFolders.begin(), cSetFolders.end(), set) != cSetFolders.end())
            return saves + std::string(set) + "/";
        LogSaves("The marker names no set folder (it holds " + TLineBuffer::Quoted(set) +
                     "): the newest saved game is found without it",
                 path);
    } catch (const EGameDataError& e) {
        std::string why = e.Message();
        if (why.starts_with(path + ": ")) why.erase(0, path.size() + 2);
        LogSaves("The marker cannot be read (" + why + "): the newest saved game is found without it", path);
    }
    return std::nullopt;
}

// Reads the set in folder (with its trailing separator) whole: its record first where it has one, then every file
// with the readers and ranges of a load. A folder that cannot be looked into, a missing required file, a file that
// is not as the record says, a file cut inside a line (the game ends every line it writes) or a value a reader
// refuses raises EGameDataError naming the folder or the file and the line. A set without its journal or its
// script list reads with the first entry and no scripts (logged).
std::unique_ptr<TReadSet> ReadSetFiles(const std::string& folder, bool recordChecked)
{
    // A folder the player may not look into holds files all the same: it is not said to be missing them.
    if (const TEntryLook look = LookAt(folder); !look.mayLookInto)
        throw EGameDataError(folder + ": the folder cannot be looked into: " + ReasonOf(EACCES));
    for (const char* name : cRequiredFiles)
        if (!FileThere(folder + name)) throw EGameDataError(folder + name + ": the saved game is missing this file");
    TSaveBusy busy(false);
    const TLineBuffer::TWholeLinesOnly whole(folder);
    if (!recordChecked && FileThere(folder + cSetRecord)) CheckSetRecord(folder, StoredBytes(folder + cSetRecord));
    // The level is read in its place: a level is too large to be copied for nothing.
    std::unique_ptr<TReadSet> set(new TReadSet{ReadMapFile(folder + "saved.map")});
    const character player = LoadSavedChar(folder + "chsave1.sav");
    if (const std::string journal = folder + "jseq.txt"; FileThere(journal)) set->journal = LoadJSeq(journal);
    else LogSaves("The saved game has no journal sequence: the journal starts with its first entry", journal);
    if (const std::string scripts = folder + "gslist.txt"; FileThere(scripts)) set->gsnames = LoadGS(scripts);
    else LogSaves("The saved game has no global script list: none is started", scripts);
    set->state = LoadPlayer(folder + "chsave2.sav", set->level.mapmaxx, set->level.mapmaxy, player);
    if (FileThere(folder + "lightdata.txt")) set->light = ReadLightData(folder + "lightdata.txt");
    return set;
}

// What a set's files are on the disk (device, file, size and time of each), to know one unchanged since it was
// read or written whole; none under file hooks, whose files are not the disk's.
std::optional<std::string> SetStamp(const std::string& folder)
{
    if (FileIOHooksAssigned()) return std::nullopt;
    std::string stamp;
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

// Whether the set in folder loads; why not in fault. With read given the set is read into it; without, a set
// unchanged since it was read whole is not read again. recordChecked: the caller has just checked the files
// against their record.
bool SetLoads(const std::string& folder, std::string& fault, std::unique_ptr<TReadSet>* read, bool recordChecked)
{
    const std::optional<std::string> stamp = SetStamp(folder);
    if (stamp && !read) {
        const std::lock_guard<std::mutex> lock(gWholeSetsMutex);
        if (gWholeSets.contains(*stamp)) return true;
    }
    try {
        std::unique_ptr<TReadSet> set = ReadSetFiles(folder, recordChecked);
        if (read) *read = std::move(set);
    } catch (const EGameDataError& e) {
        fault = e.Message();
        return false;
    }
    RememberWholeSet(stamp);
    return true;
}

TSetPlace Surveyed(const std::string& path, bool flat)
{
    TSetPlace place{path, flat};
    const TEntryLook folder = LookAt(path);
    place.there = folder.kind != TEntryLook::None;
    if (!place.there) return place;
    // A folder that cannot be looked into may hold a set all the same.
    place.holds = !folder.mayLookInto;
    bool every = true, found = false;
    for (const char* name : cSetFiles) {
        const TEntryLook file = LookAt(path + name);
        if (file.kind == TEntryLook::None) {
            every = every && std::string_view(name) == cSetRecord;
            continue;
        }
        place.saved = found ? std::min(place.saved, file.written) : file.written;
        place.bytes += file.size;
        ++place.files;
        found = place.holds = true;
    }
    // To the second, as a record says it: within a second the more whole set and the higher number rank first.
    if (found) place.saved = std::chrono::floor<std::chrono::seconds>(place.saved);
    place.whole = every ? (FileThere(path + cSetRecord) ? 2 : 1) : 0;
    // The record says when its save wrote the set; a record that cannot be read says nothing, and its set does
    // not load. A record changed since its save still says when it was saved, though not its rank.
    place.recorded = FileThere(path + cSetRecord);
    if (place.recorded) {
        try {
            const std::string record = StoredBytes(path + cSetRecord);
            const std::optional<TSaveStamp> stamp = RecordedStamp(record);
            if (stamp) place.number = stamp->number;
            if (const std::optional<TSaveStamp> shown = stamp ? stamp : RecordedStamp(record, true))
                place.saved = std::chrono::file_clock::from_sys(
                    std::chrono::system_clock::time_point(std::chrono::seconds(shown->time)));
            if (const std::optional<std::string> later = LaterVersionLine(record)) {
                place.later = true;
                place.loads = false;
                place.fault = path + cSetRecord + ": " + cLaterVersion + " (" + *later + ")";
            }
        } catch (const EGameDataError&) {
        }
    }
    return place;
}

} // namespace

std::array<std::string, 4> SetPlaces(const std::string& saves)
{
    return {saves, saves + std::string(cSetFolders[0]) + "/", saves + std::string(cSetFolders[1]) + "/",
            saves + std::string(cSetFolders[2]) + "/"};
}

bool Loads(TSetPlace& place)
{
    if (!place.loads) place.loads = place.holds && SetLoads(place.path, place.fault, nullptr, false);
    return *place.loads;
}

std::string ReadsBack(const std::string& folder)
{
    std::string fault;
    SetLoads(folder, fault, nullptr, true);
    return fault;
}

bool Newer(const TSetPlace& a, const TSetPlace& b)
{
    const auto key = [](const TSetPlace& p) {
        const bool numbered = p.number > 0;
        const int tier = numbered ? 1 : p.marked && p.whole == 2 ? 2 : 0;
        return std::tuple(tier, numbered ? 0 : p.whole, p.ranked, p.number, p.whole);
    };
    return key(a) > key(b);
}

TSetSurvey SurveySets(const std::string& saves, std::unique_ptr<TReadSet>* read)
{
    TSetSurvey survey;
    survey.named = NamedSet(saves);
    for (const std::string& path : SetPlaces(saves)) survey.places.push_back(Surveyed(path, path == saves));
    std::vector<TSetPlace*> numbered;
    for (TSetPlace& place : survey.places) {
        survey.highest = std::max(survey.highest, place.number);
        if (place.path == survey.named && place.holds) {
            survey.marked = &place;
            place.marked = true;
        }
        place.ranked = place.saved;
        if (place.number > 0) numbered.push_back(&place);
    }
    // A set with a higher number is newer, even where a clock set back gave it an earlier time.
    std::sort(numbered.begin(), numbered.end(), [](auto* a, auto* b) { return a->number < b->number; });
    auto lower = std::filesystem::file_time_type::min();
    for (std::size_t k = 0, from = 0; k < numbered.size(); ++k) {
        for (; numbered[from]->number < numbered[k]->number; ++from) lower = std::max(lower, numbered[from]->saved);
        numbered[k]->ranked = std::max(numbered[k]->ranked, lower);
    }
    if (survey.named && !survey.marked)
        LogSaves("The marker names a set folder that holds no saved game: the newest saved game is found without it",
                 saves + cSetMarker);
    // The newest first: a file's time or a copy leave the order alone.
    std::vector<TSetPlace*> order;
    for (TSetPlace& place : survey.places) order.push_back(&place);
    std::stable_sort(order.begin(), order.end(), [](const TSetPlace* a, const TSetPlace* b) { return Newer(*a, *b); });
    for (TSetPlace* place : order) {
        if (!place->holds) continue;
        const bool loads = read && !place->later ? SetLoads(place->path, place->fault, read, false) : Loads(*place);
        place->loads = loads;
        if (loads) {
            survey.chosen = place;
            break;
        }
        survey.passed.push_back(place);
    }
    // Below the one chosen, a set of a later version is said all the same, and so is a set without a number below
    // one that has a number where its files are newer, or where it does not load (it may be the newer).
    if (survey.chosen)
        for (TSetPlace* place : order) {
            if (!place->holds || place == survey.chosen ||
                std::find(survey.passed.begin(), survey.passed.end(), place) != survey.passed.end())
                continue;
            const bool unnumbered = place->number == 0 && survey.chosen->number > 0;
            if (place->later ||
                (unnumbered && (place->saved > survey.chosen->saved || !Loads(*place))))
                survey.passed.push_back(place);
        }
    return survey;
}

std::string SavedAt(std::filesystem::file_time_type saved)
{
    if (saved == std::filesystem::file_time_type::min()) return "at a time unknown";
    const std::time_t time = std::chrono::system_clock::to_time_t(
        std::chrono::time_point_cast<std::chrono::system_clock::duration>(std::chrono::file_clock::to_sys(saved)));
    std::tm local{};
    char text[64] = "";
    if (::localtime_r(&time, &local)) std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
    return std::string("on ") + text;
}

std::string PassedOver(const TSetSurvey& survey)
{
    std::string words, where;
    const auto say = [&](const std::string& sentence) { words += (words.empty() ? "" : " ") + sentence; };
    for (const TSetPlace* place : survey.passed) {
        std::string why = place->fault;
        // The fault names the file inside the set, or the set's folder itself: the folder is said after.
        if (why.starts_with(place->path)) why.erase(0, place->path.size());
        if (why.starts_with(": ")) why.erase(0, 2);
        if (!why.empty() && why.back() != '.') why += '.';
        const std::string when = SavedAt(place->saved);
        if (place->later)
            say("The game saved " + when + " was saved by a later version of the game, which this version cannot "
                "load: it is kept.");
        else if (why.empty())
            say("The game saved " + when + " is not loaded: it has no save number (a set of an earlier version, or "
                "one a save did not finish), so it ranks below a save that has one.");
        else if (!place->flat && !place->recorded && place->whole == 0 && place->files > 0)
            say("The save begun " + when + " did not finish, so it cannot be loaded: " + why);
        else
            say("The game saved " + when + " cannot be loaded: " + why);
        where += "\r\nPassed over: " + place->path;
    }
    // A marker that names an older set (changed by hand, or copied back with an older set) is not followed.
    if (survey.marked && survey.chosen && survey.marked != survey.chosen &&
        std::find(survey.passed.begin(), survey.passed.end(), survey.marked) == survey.passed.end()) {
        const bool numbers = survey.marked->number > 0 && survey.chosen->number > 0;
        say("The marker names the game saved " + SavedAt(survey.marked->saved) +
            (survey.marked->saved < survey.chosen->saved ? ", which is older."
             : numbers                                   ? ", which its save number shows is older."
                                                         : ", which ranks below the one loaded."));
        where += "\r\nNamed by the marker: " + survey.marked->path;
    }
    if (survey.chosen) {
        say("The game saved " + SavedAt(survey.chosen->saved) + (survey.passed.empty() ? ", the newest," : "") +
            " is loaded instead.");
        where += "\r\nLoaded: " + survey.chosen->path;
    }
    return words + where;
}
