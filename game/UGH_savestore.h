// The saved game's store, as its modules share it: the files of a set and the places a set lies in, the store's
// one door to the disk (UGH_savedisk.cpp), the record of a set (UGH_saverecord.cpp), and the reading and choosing
// of the sets of a saves folder (UGH_savesets.cpp). The save, the load and the start-up clearing that the game
// calls are declared in UGH_data.h and made in UGH_savestore.cpp.
#pragma once

#include "UGH_data.h"

#include <array>
#include <cstdint>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// ---- The files of a set and where sets lie ----

// The files of a saved game, in the order they are written: the six of the game and last the record of them.
inline constexpr std::array<const char*, 7> cSetFiles = {"saved.map", "chsave1.sav",   "chsave2.sav", "gslist.txt",
                                                         "jseq.txt",  "lightdata.txt", "record.txt"};
inline const char* const cSetRecord = cSetFiles.back();
// The files the record names: every other one.
inline constexpr std::span<const char* const> cRecordedFiles = std::span(cSetFiles).first<cSetFiles.size() - 1>();

// The marker file of the saves folder, which names the set folder of the current set.
inline const char* const cSetMarker = "current.txt";
inline constexpr std::array<std::string_view, 3> cSetFolders = {"set1", "set2", "set3"};

// The places a set may lie in, each with its trailing separator: the saves folder (with its own) where an earlier
// version kept its set flat, then its set folders.
std::array<std::string, 4> SetPlaces(const std::string& saves);

// ---- The store's door to the disk ----

// The text with the system's own wording of error ("Input/output error") in the store's form.
std::string WithReasonOf(std::string text, int error);
// "1 byte", "2 bytes".
std::string BytesText(std::uintmax_t bytes);
// The line that names a file or a folder (a path with its trailing separator) after a message's words.
std::string PathLine(const std::string& path);
// Logs what the store met: first in words, then the path on a line of its own.
void LogSaves(const std::string& words, const std::string& path);
// Whether error says the disk (or the player's share of it) is full.
bool DiskFull(int error);

// A refusal of the store, raised as EGameDataError: first in the player's words that the game cannot be saved or
// loaded (act), then what about the file or folder at path (its name, unless named is false) and reason, then the
// path on a line of its own.
std::string Refusal(const char* act, const std::string& path, const std::string& reason, bool named = true);
[[noreturn]] void CannotBe(const char* act, const std::string& path, const std::string& reason, bool named = true);
// The refusal of a save that the disk is full, which the save answers by giving up a set to make room.
class ESaveDiskFull : public EGameDataError {
public:
    using EGameDataError::EGameDataError;
};

// An entry of the disk as the store sees it, the path resolved as the game's file door does.
struct TEntryLook {
    enum TKind { None, File, Folder, Other } kind = None;
    bool mayLookInto = true; // a folder the player may list and enter
    unsigned mode = 0;       // the rights
    std::uintmax_t size = 0; // the bytes of a file
    std::filesystem::file_time_type written = std::filesystem::file_time_type::min();
};
TEntryLook LookAt(const std::string& path);
// Whether the file is there, as the game's file door (and its hooks) answers.
bool FileThere(const std::string& path);
// The bytes of a file as the game's file door reads them; one that cannot be read raises EGameDataError naming it
// with the system's reason.
std::string StoredBytes(const std::string& path);
// Puts bytes on the disk as path, replacing it whole once they are there (through the file door's hook where one
// is set).
void StoreBytes(const std::string& path, std::string_view bytes);
// The room a disk has for a save: the bytes free to the player and the size of the blocks files take.
struct TDiskRoom {
    std::uintmax_t free = 0;
    std::uintmax_t block = 1;
};
// The calls that change the folders of a saves folder, each 0 or the errno value of the refusal: a folder made
// (EEXIST where an entry has its name), a file or folder removed with all it holds, an entry renamed where no entry
// has the new name; whether a file or a folder with all it holds may be removed (each entry under it), asked before
// a save gives up anything; and the room of the disk that holds a folder (none where the system cannot tell). Tests replace one to refuse or to size a disk.
struct TSaveFolderCalls {
    std::function<int(const std::string& folder)> make;
    std::function<int(const std::string& path)> remove;
    std::function<int(const std::string& from, const std::string& to)> rename;
    std::function<int(const std::string& path)> mayRemove;
    std::function<std::optional<TDiskRoom>(const std::string& folder)> room;
};
extern TSaveFolderCalls SaveFolderCalls;
// Called after each step of a save that changed the saves folder (SaveStepTaken, when set).
void StepTaken(const std::string& step);
// Removes a file of a set, or a folder with all it holds: the refusal is logged, naming it; whether it went.
bool RemoveLogged(const std::string& path);

// One game at a time saves into a saves folder, and no game reads it while another saves: a lock on the saves
// folder itself, which is the same folder on the disk by whatever path an install reaches it (a link, a bind
// mount). The lock needs no file of its own and goes with the process, however it ends.
class TSavesLock {
public:
    // Takes the lock on folder, exclusive for a save and shared for a load, waiting at most wait for another
    // game; waiting, when given, is called while it waits, with what the player is to be told. Held() is false
    // when the wait ended. A folder that cannot be opened or locked raises EGameDataError with the system's
    // reason, saying the game cannot be "saved" or "loaded" (act); on a file system that keeps no locks the game
    // goes on without one, as on a folder it alone uses, and logs so.
    TSavesLock(const std::string& folder, bool exclusive, std::chrono::milliseconds wait, const TMapProgress& waiting,
               const char* act);
    ~TSavesLock();
    TSavesLock(const TSavesLock&) = delete;
    TSavesLock& operator=(const TSavesLock&) = delete;

    bool Held() const { return FHeld; }

private:
    int FHandle = -1;
    bool FHeld = false;
};

// ---- The record of a set ----

// When a set was saved, as its save wrote it in the record: the save's number, one more than that of every set
// in the folder when it saved, and the time by the game's clock (seconds since 1970, UTC).
struct TSaveStamp {
    int64_t number = 0;
    int64_t time = 0;
};
// The game's clock, which a save's stamp reads; tests set it.
extern std::function<std::chrono::system_clock::time_point()> SaveClock;
// The record of a set's files, each name with its bytes as its writer produced them, and the save's stamp.
std::string RecordOf(const std::vector<std::pair<std::string, std::string>>& files, const TSaveStamp& stamp);
// The stamp a record holds; none in a record of an earlier version, which has none, or (unless changedToo) in a
// record changed since its save.
std::optional<TSaveStamp> RecordedStamp(const std::string& recordBytes, bool changedToo = false);
// The number of the save after the one numbered highest. Past the highest number a record can hold, the next save
// takes that number again and ranks by its time.
int64_t NextSaveNumber(int64_t highest);
// Where a record is whole by its own line but holds what this version does not write (a line it does not know, a
// file left out), it is a record of a later version: what it holds, in words ("line 8 "..." names no file of a
// saved game"); none for any other record.
std::optional<std::string> LaterVersionLine(const std::string& recordBytes);
// Why a set of a later version does not load.
inline const char* const cLaterVersion = "it was saved by a later version of the game, which this version cannot load";
// Raises EGameDataError naming the file and what differs where the set in folder is not what its record (its
// bytes, as read or as a save made it) says was written.
void CheckSetRecord(const std::string& folder, const std::string& recordBytes);
// A file's bytes beside the record line of it, in words.
std::string Differs(std::string_view recorded, std::string_view bytes);
// The record line of a file: "<name> <size> <checksum>".
std::string RecordLine(std::string_view name, std::string_view bytes);

// ---- The sets of a saves folder ----

// A saved game's files as read, before any of it replaces the running game.
struct TReadSet {
    TLevelData level;
    TDynArray<int32_t> journal{0};
    std::vector<std::string> gsnames{};
    TPlayerState state{};
    std::optional<playerlightvalues> light{};
};

// A place of the saves folder as a survey finds it.
struct TSetPlace {
    std::string path;    // with its trailing separator
    bool flat = false;   // the saves folder itself
    bool there = false;  // a set folder that is there (the saves folder always is)
    bool holds = false;  // a file of a set, or a folder that cannot be looked into
    int whole = 0;       // 2: every file and the record, 1: every file but the record, 0: fewer
    int64_t number = 0;  // the save's number from its record; 0 in a set of an earlier version
    bool marked = false; // the marker names it
    bool later = false;  // a set of a later version, which no save of this one clears, reuses or removes
    bool recorded = false; // its record is there
    // The time the save wrote it: its record's, else (an earlier version's set) the earliest of its files' times,
    // which a later change of a file leaves alone.
    std::filesystem::file_time_type saved = std::filesystem::file_time_type::min();
    // The time it ranks by: its own, or where a set of a lower number has a later one (a clock set back), that.
    std::filesystem::file_time_type ranked = std::filesystem::file_time_type::min();
    std::uintmax_t bytes = 0; // what its files hold
    std::uintmax_t files = 0; // how many they are
    std::optional<bool> loads{}; // once known
    std::string fault{};         // why it does not load
};

// The sets of a saves folder (with its trailing separator): each place, the one the marker names, and which set a
// load reads.
struct TSetSurvey {
    TSetSurvey() = default;
    TSetSurvey(TSetSurvey&&) = default;
    // The choice points into the places.
    TSetSurvey(const TSetSurvey&) = delete;
    TSetSurvey& operator=(const TSetSurvey&) = delete;

    std::vector<TSetPlace> places; // in the order of SetPlaces
    std::optional<std::string> named;
    TSetPlace* marked = nullptr;          // the set the marker names, where it holds one
    TSetPlace* chosen = nullptr;          // the set a load reads: none where no set loads
    // The sets passed over: those tried before it that do not load, beside one with a save number those without
    // one that do not load or whose files are newer than it, and every set of a later version.
    std::vector<TSetPlace*> passed;
    int64_t highest = 0;                  // the highest save number of the folder

    // Whether the load's choice is to be told: a newer set passed over, or a marker naming another set.
    bool Told() const { return !passed.empty() || (marked && chosen && marked != chosen); }
};

// Whether set a was saved after set b. A set without a number that the marker names, with every file and its
// record, ranks first: this version marks only sets with a number, so an earlier version saved it last. Then the
// sets whose record numbers them, the higher number first, whatever the files' times say; then the other sets
// without a number (of an earlier version, or one a save did not finish), the more whole one first, then the one
// saved last by its files' times.
bool Newer(const TSetPlace& a, const TSetPlace& b);
// Surveys the saves folder and chooses the set a load reads: the newest that loads, whatever the marker names.
// With read given, the chosen set is read into it.
TSetSurvey SurveySets(const std::string& saves, std::unique_ptr<TReadSet>* read = nullptr);
// Whether the place's set loads; reads it once (a set unchanged since this process read it whole is not read
// again), with why not in its fault.
bool Loads(TSetPlace& place);
// Reads the set just stored in folder back with the readers of a load, its files already checked against their
// record: why not, or "".
std::string ReadsBack(const std::string& folder);
// What the player is told of the load's choice: the sets it passed over, which (by when each was saved) and why,
// the set the marker names where it is older, and which it loaded instead; then where each lies.
std::string PassedOver(const TSetSurvey& survey);
// When a set was saved, as the player reads it: "on <date> <time>".
std::string SavedAt(std::filesystem::file_time_type saved);
