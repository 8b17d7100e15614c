// The game's data files, shared by the game and the editors, with no window: the line files and their nine line
// routines, the configuration file "gh.cfg" with its globals, the localised string table, the map file with
// its side files, the content files, and the save game with its lists.
//
// Every data file is text with one value per line. Each reader loads its whole file into a line buffer of its
// own and reads lines by zero-based number; each writer fills a buffer and replaces its file atomically.
#pragma once

#include "SysUtils.h"
#include "TextEncoding.h"
#include "UGH_tables.h"

#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// A data file that cannot be read or written: the message names the file and, for a bad value, the line
// (counted from 1, as a text editor shows it).
class EGameDataError : public Exception {
public:
    using Exception::Exception;
};

// ---- Line files ----

// The real with 15 significant digits, or 16 or 17 where fewer do not read back as the same Double
// ("0.30000000000000004" for 0.1 + 0.2, "0.3" for 0.3): what a real line and an editor's real box hold, so that
// a value read back is the value written.
std::string ExactRealText(double value);

// The lines of one data file. Reading a line at or beyond the end gives empty text; a value that does not
// convert raises EGameDataError naming the file and the line. Booleans are written "-1" and "0", reals with
// "." as the separator; reals are read with "." or ",".
class TLineBuffer {
public:
    // Loads the whole file (the engine's hooked file stream; "\" and any letter case resolve): a byte-order
    // mark decides the encoding, else valid UTF-8 is UTF-8, else the language's legacy code page. CR LF, LF
    // and CR end a line; a final line break adds no line. A missing file raises EGameDataError.
    void LoadFromFile(const std::string& fileName);
    void LoadFromFile(const std::string& fileName, TLegacyCodePage codePage);
    // Takes decoded text as if it had been loaded from fileName, the name used in messages.
    void SetText(std::string text, std::string fileName);
    // Writes the lines, each ended by CR LF, as UTF-8; the old file is replaced only by a complete new one.
    void SaveToFile(const std::string& fileName) const;
    // While one lives on a thread, SaveToFile of a file of folder (with its trailing separator) writes nothing:
    // the bytes it would write are kept, with the file's name in the folder, for the one who writes them (a save,
    // which records what each writer produced and checks what reaches the disk against it).
    class TKeepWritten {
    public:
        explicit TKeepWritten(std::string folder);
        ~TKeepWritten();
        TKeepWritten(const TKeepWritten&) = delete;
        TKeepWritten& operator=(const TKeepWritten&) = delete;

        // The files kept, each name with its bytes, in the order they were saved.
        const std::vector<std::pair<std::string, std::string>>& Files() const { return FFiles; }
        // Keeps the bytes (mark, then text) of fileName when it is one of the innermost scope's folder.
        static bool Kept(const std::string& fileName, std::string_view mark, std::string_view text);

    private:
        std::string FFolder;
        TKeepWritten* FOuter;
        std::vector<std::pair<std::string, std::string>> FFiles;
    };
    // While one lives on a thread, LoadFromFile of a file of folder (with its trailing separator) whose text ends
    // inside a line raises EGameDataError naming that line: the files there are the game's own, which ends every
    // line it writes, so such a file was cut short.
    class TWholeLinesOnly {
    public:
        explicit TWholeLinesOnly(std::string folder);
        ~TWholeLinesOnly();
        TWholeLinesOnly(const TWholeLinesOnly&) = delete;
        TWholeLinesOnly& operator=(const TWholeLinesOnly&) = delete;

        // Whether a scope on this thread holds fileName to it.
        static bool Holds(const std::string& fileName);

    private:
        std::string FFolder;
        const TWholeLinesOnly* FOuter;
    };
    void Clear();
    // Room for that many bytes of text, so that a writer that knows about how much it writes grows it once.
    void Reserve(std::size_t bytes);

    int Count() const { return FCount; }
    std::string_view Line(int line) const
    {
        if (line < 0 || line >= FCount) return {};
        if (line == FCursorLine + 1) {
            // The next line, as readers mostly ask.
            FCursorStart = NextLineStart();
            FCursorEnd = LineEnd(FCursorStart);
            FCursorLine = line;
        } else if (line != FCursorLine) {
            MoveCursor(line);
        }
        return std::string_view(FText.data() + FCursorStart, FCursorEnd - FCursorStart);
    }
    // The text as loaded, or as written so far.
    const std::string& Text() const { return FText; }
    const std::string& FileName() const { return FFileName; }
    // A value of a line as messages show it: in single quotes, a character that would not print and a byte that
    // is no character escaped ("\x01", "\u{2028}"), and more than 40 characters cut with "..." (which every font
    // of the game draws).
    static std::string Quoted(std::string_view value);
    // "<file>, line <line + 1>: <reason>", which LineError raises as an EGameDataError.
    std::string LineMessage(int line, std::string_view reason) const;
    [[noreturn]] void LineError(int line, std::string_view reason) const;

    // The lines are written here, so that a writer's loop over hundreds of thousands of them makes no call for
    // each.
    void WriteIntLine(int32_t value)
    {
        WriteLines(cMostIntLine, [value](char* at) { return PutIntLine(at, value); });
    }
    // Non-finite values are written as 0, so that the file reads back.
    void WriteFloatLine(double value)
    {
        WriteLines(cMostRealLine, [value](char* at) { return PutRealLine(at, value); });
    }
    void WriteBoolLine(bool value)
    {
        WriteLines(cMostBoolLine, [value](char* at) { return PutBoolLine(at, value); });
    }
    // Line breaks inside the text would start new lines and shift every value after them: they become blanks.
    void WriteTextLine(std::string_view value)
    {
        WriteLines(value.size() + 2, [value](char* at) { return PutTextLine(at, value); });
    }

    // Lines of a record of many lines at once: write gets room for at most bytes, puts its lines there with the
    // Put routines, and answers where they end; the lines are then added to the text.
    template <class F> void WriteLines(std::size_t bytes, F&& write)
    {
        // The room is kept from record to record: growing the text by it would clear it for every record.
        if (FRoom.size() < bytes) FRoom.resize(bytes);
        char* const room = FRoom.data();
        FText.append(room, static_cast<std::size_t>(write(room) - room));
    }
    // The most bytes a line of each kind takes (a text line takes its length and 2).
    static constexpr std::size_t cMostIntLine = 13, cMostBoolLine = 4, cMostRealLine = 32;
    [[gnu::always_inline]] static char* PutIntLine(char* at, int32_t value)
    {
        // Most values of a map are of one or two digits.
        const auto small = static_cast<uint32_t>(value);
        if (small < 10) {
            *at++ = static_cast<char>('0' + small);
        } else if (small < 100) {
            at[0] = static_cast<char>('0' + small / 10);
            at[1] = static_cast<char>('0' + small % 10);
            at += 2;
        } else {
            at = std::to_chars(at, at + 11, value).ptr;
        }
        *at++ = '\r';
        *at++ = '\n';
        return at;
    }
    // Booleans are written "-1" and "0" (four bytes are put either way).
    [[gnu::always_inline]] static char* PutBoolLine(char* at, bool value)
    {
        std::memcpy(at, value ? "-1\r\n" : "0\r\n", 4);
        return at + 3 + value;
    }
    // A real as ExactRealText writes it, a non-finite one as 0.
    static char* PutRealLine(char* at, double value);
    [[gnu::always_inline]] static char* PutTextLine(char* at, std::string_view value)
    {
        for (const char c : value) *at++ = c == '\r' || c == '\n' ? ' ' : c;
        *at++ = '\r';
        *at++ = '\n';
        return at;
    }

    // Decimal text with optional leading blanks and sign; anything else raises.
    int32_t ReadIntLine(int line) const
    {
        int32_t value = 0;
        if (NextShortInt(line, value)) return value;
        if (line >= 0 && line < FCount && TryStrToInt(Line(line), value)) return value;
        RefuseIntLine(line);
    }
    // A decimal real with "." or ","; anything else raises.
    double ReadFloatLine(int line) const;
    // Every character other than a digit, a leading "-" and an exponent becomes the separator first, so "2,5",
    // "2.5" and "2;5" read as 2.5; what still does not convert ("1,5,0") raises.
    double ReadLenientFloatLine(int line) const;
    // "0" and "False" are false; any other integer and "True" true (letter case ignored); anything else false.
    bool ReadBoolLine(int line) const
    {
        int32_t value = 0;
        if (NextShortInt(line, value)) return value != 0;
        const std::string_view text = Line(line);
        if (TryStrToInt(text, value)) return value != 0;
        return SameText(text, "True");
    }
    std::string ReadTextLine(int line) const;
    // The line; a line that is missing raises as a bad value does.
    std::string_view ValueLine(int line) const;

private:
    // The end of the line that starts at start (its first CR or LF, or the end of the text).
    std::size_t LineEnd(std::size_t start) const
    {
        const char* text = FText.data();
        const std::size_t size = FText.size();
        while (start < size && text[start] != '\r' && text[start] != '\n') ++start;
        return start;
    }
    // Where the line after the cursor line starts: past the cursor line's CR LF, CR or LF.
    std::size_t NextLineStart() const
    {
        const std::size_t start = FCursorEnd + 1;
        return FText[FCursorEnd] == '\r' && start < FText.size() && FText[start] == '\n' ? start + 1 : start;
    }
    // Reads line as an integer where it lies when it is the line after the cursor line and plainly one ("-" and
    // up to nine digits, as most lines of a map are), and moves the cursor to it. False, with the cursor where it
    // was, for any other line, which TryStrToInt then reads.
    bool NextShortInt(int line, int32_t& value) const
    {
        if (line != FCursorLine + 1 || line >= FCount) return false;
        const char* const text = FText.data();
        const std::size_t size = FText.size();
        const std::size_t start = NextLineStart();
        const bool negative = start < size && text[start] == '-';
        const std::size_t first = start + negative;
        std::size_t at = first;
        int32_t magnitude = 0;
        for (; at < size && at - first < 9; ++at) {
            const unsigned digit = static_cast<unsigned char>(text[at]) - unsigned('0');
            if (digit > 9) break;
            magnitude = magnitude * 10 + static_cast<int32_t>(digit);
        }
        // A tenth digit is no line end either.
        if (at == first || (at < size && text[at] != '\r' && text[at] != '\n')) return false;
        FCursorLine = line;
        FCursorStart = start;
        FCursorEnd = at;
        value = negative ? -magnitude : magnitude;
        return true;
    }
    // Raises for a line ReadIntLine cannot read: missing, or not an integer.
    [[noreturn]] void RefuseIntLine(int line) const;
    // Moves the cursor to line, which is one of the text's.
    void MoveCursor(int line) const;

    std::string FText;
    // Where WriteLines puts a record's lines; as large as the largest record written.
    std::vector<char> FRoom;
    int FCount = 0;
    // Readers go through a file line after line: the start and the end of the line read last are kept, so that
    // reading the next one costs only that line and no table of lines is built.
    mutable int FCursorLine = 0;
    mutable std::size_t FCursorStart = 0, FCursorEnd = 0;
    std::string FFileName;
};

// The legacy code page of a language folder's texts: Windows-1251 for "ru", else Windows-1252.
TLegacyCodePage LanguageCodePage(std::string_view language);

// ---- Paths ----

// The program folder without a trailing separator; every data path is gamedir + "\...".
extern std::string gamedir;
// gamedir + relativePath (written with "\"), with "/" between its parts.
std::string GamePath(std::string_view relativePath);

class TFolderSnapshot;

// For the length of a pass over many data files in folders that do not change while it lasts (the start-up
// catalogue, one map read), DataFileExists lists each folder once and answers from memory, in any letter case.
// A pass inside another lists its folders anew; a pass serves the thread that opened it.
class TDataFolderPass {
public:
    TDataFolderPass();
    ~TDataFolderPass();
    TDataFolderPass(const TDataFolderPass&) = delete;
    TDataFolderPass& operator=(const TDataFolderPass&) = delete;

private:
    std::unique_ptr<TFolderSnapshot> FSnapshot;
    TFolderSnapshot* FOuter;
};

// Whether the file exists: from the listings of the current TDataFolderPass, or as HookedFileExists answers
// outside one and whenever the engine's file hooks are set (tests and tools may hook file access).
bool DataFileExists(const std::string& fileName);

// ---- Configuration ("\gh.cfg", 45 lines, one setting each: the game's whole configuration) ----

extern std::string lng;                        // 0: language folder under "\text\"
extern int32_t movespeed, turnspeed;           // 1, 2
extern int32_t minvd, fogdist, camdist;        // 3, 4, 5
extern int32_t soundvol, musicvol, soundrate;  // 6, 7, 8
extern bool soundon, musicon, showbtllog;      // 9, 10, 11
extern bool leveling;                          // 12
extern int32_t texquality;                     // 13: 1 "hq", 0 "lq", -1 "pq"
extern int32_t brightness;                     // 14
extern bool lessredraws;                       // 15
extern int32_t aaindex;                        // 16: anti-aliasing index 0..4 for the window's SwitchAA
extern int32_t cardsize;                       // 17
extern bool randommode, tooltips, hardcore;    // 18, 19, 20
extern int32_t difficulty;                     // 21
extern bool fullscreen;                        // 22
extern int32_t fswidth, fsheight, fsrefresh;   // 23, 24, 25
extern bool vsyncon, no3ddoors, nolights;      // 26, 27, 28
extern bool nofire;                            // 29
// Lines 30..44 take these defaults when missing or unreadable.
extern bool multithread;                       // 30, true
extern bool poorquality, extdmginfo, autodeck; // 31, 32, 33, false
extern bool nograss;                           // 34, false
extern bool shortbtllog, shadows;              // 35, 36, true
extern bool torchshadows;                      // 37, false
extern int32_t shadowmode;                     // 38, 1
extern bool globalcast;                        // 39, false
extern bool desiredfpson;                      // 40, true
extern int32_t desiredfps, maxvd;              // 41, 42: 30, 15
extern int32_t adventure;                      // 43, 0: line of "\text\adventureid.txt"
extern bool fullmute;                          // 44, false

// Derived when the configuration is read.
extern std::string adventureid; // line `adventure` of "\text\adventureid.txt"; "map_" at start
extern std::string qualitydir;  // texture quality folder: "hq" at start
extern int32_t viewdist;        // current block rendering distance in cells: maxvd after a read

// The texture folder of a quality value: 1 "hq", 0 "lq", -1 "pq"; "" for any other value.
std::string QualityDirOf(int32_t quality);

// The values a whole-number setting can take; a setting without bounds spans Integer.
struct TSettingBounds {
    int32_t Low, High;
};
TSettingBounds SettingBounds(const int32_t& global);

// Reads gamedir + "\gh.cfg" into the globals above, all or nothing: a missing file, or a missing or bad line
// among 0..15 and 17..29, raises EGameDataError naming the file and line and changes nothing. Line 16 and
// lines 30..44 take their defaults. A number outside its setting's bounds is held at the nearer one (logged
// naming the file and line). Then adventureid (a missing file or line gives "map_", logged), viewdist
// := maxvd, and qualitydir from texquality (unchanged for an unknown value).
void ReadConfig();
// Line `index` (from 0) of gamedir + "\text\adventureid.txt"; "map_" when the file or the line is missing (logged).
std::string ReadAdventureId(int32_t index);
// Writes the 45 settings to gamedir + "\gh.cfg", replacing it atomically.
void SaveSettings();
// The 45 settings as the game holds them now, as SaveSettings writes them.
std::string ConfigText();

// ---- Localised strings ----

// Fills strings from gamedir + "\text\" + language + "\strings.txt": "@" ends an entry, "&" becomes CR LF, the
// file's CR and LF are dropped; entries the file does not reach are empty, entries beyond the table are
// ignored (logged). A missing file raises EGameDataError and leaves the table as it was.
void fillstrarr(const std::string& language, std::span<std::string> strings);

// ---- Map files ----

// The version SaveMap writes; LoadMap reads every version up to it.
constexpr int32_t cMapVersion = 22;

// The player light as "lightdata.txt" stores it; a map without the file takes these values.
struct playerlightvalues {
    double ca = 0.5, la = 0.01, qa = 0.01; // constant, linear, quadratic attenuation
    double dr = 1.0, dg = 127.0 / 255.0, db = 0.0; // diffuse colour

    bool operator==(const playerlightvalues&) const = default;
};
// What the last map read gave for the player light; the window applies it to its light.
extern playerlightvalues playerlightdata;

// Everything a map file and its side files set: the level's tables and values. A map is read into one of these
// and swapped into the globals only when the whole map has been read.
struct TLevelData {
    std::string mapid, mapname;
    int32_t mapmaxx = 0, mapmaxy = 0, envindex = 0;
    int32_t startx = 0, starty = 0, exitx = 0, exity = 0, startdir = 0, mapspare = 0;
    int32_t skyboxno = 0;
    TBoundedTable<std::string, 0, 100> rndons;
    TBoundedTable<TBoundedArray<lcell, 0, 100>, 0, 100> levelgrid;
    TBoundedTable<freesprite, 0, 200> freesprites;
    TBoundedTable<freemesh, 0, 200> mapfreemeshes;
    TBoundedTable<freemesh, 0, 200> freemeshes;
    TBoundedTable<lightslot, 0, 19> levellights;
    TBoundedTable<wanderer, 0, 200> wanderers;
    TBoundedTable<bool, 0, 100> mapmonsters;
    playerlightvalues playerlight;

    bool operator==(const TLevelData&) const = default;
};

// Exchanges every member with its global (levelgrid, mapid, ..., playerlightdata).
void SwapLevelData(TLevelData& level);
// A copy of the current level's globals.
TLevelData CurrentLevelData();
// Calls f with the current level's globals as one level, lent to it (swapped out and back, so that no cell is
// copied); they are back in place however f ends. f must not lend the level again.
void WithCurrentLevel(const std::function<void(TLevelData&)>& f);

// Empties a level's tables: the cells of the whole grid lose their walls, doors, events, overrides and blocks
// (wmo, fmo, plz, dens, gtp, ignored and the working fields stay); the cells in use get their coordinates and
// a border of walls; free sprites, free meshes and wanderers are disabled, the lights switched off.
void ClearLevelTables(TLevelData& level);

// The window's load screen: called with the display name of the map before a map is read or written, once the
// name is known, and after every cell, free sprite and free mesh. It may be empty.
using TMapProgress = std::function<void(const std::string& levelname)>;

// Reads map file fileName (versions 0 to 22) and its side files from gamedir + "\levels\" + mapid + "\":
// "mapname_" + lng + ".txt" (else the name is the map id), "skybox.txt" (else 0), "lightdata.txt" (else
// DefaultPlayerLight, and the log says so), the monster list and, for versions below 16, the cell side files. A
// file whose first line is not a non-zero integer is version 0 with the map id on that line; fields and sections
// a version does not store take their defaults. The level changes only when the whole map reads: a missing or unreadable
// file, a version outside 0..22, a grid larger than 100 x 100 or a start outside it raise EGameDataError and
// leave the level as it was. levelbusy is set while reading and cleared however it ends; on success
// explored is cleared and camsnap set.
void LoadMap(const std::string& fileName, const TMapProgress& progress = {});
// Of every field the map file stores, record takes before's value where it holds after's: the design put back where
// nothing but play changed it (UGH_levelplay.h).
void RestoreStoredFields(lcell& record, const lcell& before, const lcell& after);
void RestoreStoredFields(wanderer& record, const wanderer& before, const wanderer& after);
void RestoreStoredFields(freesprite& record, const freesprite& before, const freesprite& after);
void RestoreStoredFields(lightslot& record, const lightslot& before, const lightslot& after);
// Whether a map id or a script name names one folder or file in its folder: no folder separator, no control byte,
// neither "." nor "..". An empty name passes (a level without an id).
bool IsFolderName(std::string_view name);
// What LoadMap reads, into a level of its own: the current level is not touched (levelbusy neither).
TLevelData ReadMapFile(const std::string& fileName, const TMapProgress& progress = {});
// Writes the current level as a version-22 map file, replaced atomically: when saveb (the editor's map) the level
// as designed, with mapfreemeshes; otherwise (a saved game) the level in play, with freemeshes. Sets levelbusy and
// levelsaving, and clears levelbusy at the end.
void SaveMap(const std::string& fileName, bool saveb, const TMapProgress& progress = {});
// The name of the file in a map's folder that holds the map's display name in language.
std::string MapNameFileName(const std::string& language);
// What a file of a map's folder is to the level, by its name (in any letter case, as the readers find it): "name"
// (in a language), "sky box", "light", "monster list", "cell script", "search script" or "cell side file" (of an
// older map); empty for a file no reader of the level reads, which is no part of the level.
std::string LevelFileKind(std::string_view name);
// The map editor's part in reading maps (the game knows no editor; the editor sets it, it may be empty): once
// LoadMap (or play's generated level) has a map in and levelbusy is clear, OnMapLoaded learns whether envindex
// changed.
extern std::function<void(bool envchanged)> OnMapLoaded;

// The cell side files of cell (i, j) of the current map, when it has a map id: line 0 of "<i>_<j>_w.txt",
// "_f.txt", "_c.txt" and "_fo.txt" give wco, fco, cco and fmo (empty without the file); "_mo.txt" gives wmo
// (line 0), ta, ra, pa, dx, dy, dz (lines 2..7) and fwm (line 8); a bad number there zeroes ta..dz and fwm, and
// without the file wmo is empty, ta..dz 0 and fwm unchanged. An unreadable file raises EGameDataError and
// leaves the cell as it was.
void ReadCellOverrides(int32_t i, int32_t j);
// Writes orr as the only line of the current map's "<x>_<y>_" + letter + ".txt". Nothing is written without a
// map id, for a letter that would leave the map's folder, or when the folder is missing; errors are ignored.
void WriteCellOverride(int32_t x, int32_t y, const std::string& orr, const std::string& letter);
// Writes the cell's "_mo.txt" from levelgrid (wmo, "null", ta, ra, pa, dx, dy, dz, fwm) as WriteCellOverride.
void WriteCellMeshData(int32_t x, int32_t y);

// A "lightdata.txt": the player light's constant, linear and quadratic attenuation in ten-thousandths, then its
// diffuse red, green and blue in 0..255, rounded. A missing file or a bad line raises EGameDataError, a negative
// attenuation or a colour outside 0..255 ENumberRangeError.
playerlightvalues ReadLightData(const std::string& fileName);
void WriteLightData(const std::string& fileName, const playerlightvalues& light);
// The player light of a level without a light file of its own (a generated level, a map without one):
// "\levels\defaultlightdata.txt", else, logged, playerlightvalues' own.
playerlightvalues DefaultPlayerLight();

// mapmonsters from the current map's "monsterlist.txt" (101 Boolean lines); every monster allowed without it.
void LoadMonsterList();
// Writes mapmonsters to the current map's "monsterlist.txt", making the map's folder when it is missing.
void SaveMonsterList();

// Door faces: a cell is blocked when it is not passable, a door or a wall, or lies outside the grid in use.
// setcelldoorface turns the door of cell (x, y) to 90 when the cells above and below are blocked, then to 0 when
// those left and right are (0 wins when both hold); otherwise it keeps its face. autosetdoors does it for every
// door of the grid in use, x outer.
void setcelldoorface(int32_t x, int32_t y);
void autosetdoors();

// ---- Ranges of the numbers in content and save files ----

// The files whose numbers have ranges: card files, character files (monsters and the saved player), item files,
// perk files, the player light files ("lightdata.txt") and the player state file and journal of a saved game.
enum class TNumberFile { Card, Character, Item, Perk, Light, Save };

// Attributes and skills lie within this, base or with their bonuses: the game holds an effective value there.
constexpr int32_t cMostAttribute = 100000;

// What the game can use of one number of such a file: a value outside it is refused where it is read, and the
// editors offer no other.
struct TNumberField {
    TNumberFile File;
    std::string_view Member; // the record member, or for the player state the value's own name ("keys1")
    std::string_view Label;  // what the author or player calls it ("dmg max")
    int32_t Low, High;

    bool Contains(int64_t value) const { return value >= Low && value <= High; }
};

// Every number with a range, by file.
std::span<const TNumberField> NumberFields();
// The range of member in file; none for a number that takes any Integer (script variables, ...).
const TNumberField* FindNumberField(TNumberFile file, std::string_view member);

// A number of a data file outside its range. It is an EGameDataError like any bad value, but readers that let a
// bad line take its default or end the read refuse the whole file for it: the file is damaged.
class ENumberRangeError : public EGameDataError {
public:
    using EGameDataError::EGameDataError;
};

// Raises ENumberRangeError "<fileName>, line <line + 1>: <label> <value> lies outside <low>..<high>" when value is
// outside the range of member in file; a member without a range takes any value. The writers of these files call
// it too, so that no file is written that its reader refuses.
void CheckNumberValue(const std::string& fileName, int line, TNumberFile file, std::string_view member, int64_t value);
// The same for a field found once, for a loop over many values of it.
void CheckNumberValue(const std::string& fileName, int line, const TNumberField& field, int64_t value);
// value held within the range of member in file (within Integer for a member without a range). Play holds every
// number of a saved game it changes so: what the game shows, it can save and load.
int32_t HoldInRange(TNumberFile file, std::string_view member, int64_t value);
// Adds n to value held so (AddInRange(keys1, TNumberFile::Save, "keys1", 1)) and answers what was added.
int32_t AddInRange(int32_t& value, TNumberFile file, std::string_view member, int64_t n);
// Reads line as the number member of file and checks it so. A whole number too large for Integer lies outside the
// range as well ("level '2147483648' lies outside 0..100"); text that is no whole number raises EGameDataError
// naming the field and its range ("level 'x' is not a valid integer value of 0..100"); a missing line raises as
// ReadIntLine does. A member without a range reads as ReadIntLine.
int32_t ReadNumberLine(const TLineBuffer& buffer, int line, TNumberFile file, std::string_view member);
int32_t ReadNumberLine(const TLineBuffer& buffer, int line, const TNumberField& field);

// ---- Content files (cards, perks, characters, items) ----
//
// The readers return a record and never touch the global tables. Every line of a file must be there and read as
// its value (a Boolean as an integer, True or False): a file that stops early, or holds a word where a number
// goes, raises EGameDataError naming the file and the line (the first missing one for a file cut short), as a
// record of defaults would play as something the author never made. A number outside its range (a whole number
// too large for Integer included) raises ENumberRangeError. A missing file raises EGameDataError.

// A card file (22 lines). The card comes back enabled, with its name replaced by line 0 of "\text\" + loc +
// "\overrides\spells\" + id + ".txt" when that file exists and is not empty (id: the card file's name up to its
// first ".").
card LoadCard(const std::string& fn, const std::string& loc);
void SaveCard(const card& cts, const std::string& fn);

// A perk file (22 lines) read as perk pid. SavePerk writes perks[pid].
perk LoadPerk(int32_t pid, const std::string& fn);
void SavePerk(int32_t pid, const std::string& fn);

// A character file (1121 lines): the monsters and the saved player.
character LoadChar(const std::string& fn);
// The player of a saved game: as LoadChar, but the attributes and skills with their bonuses, which the game
// works out again, are not checked against their ranges.
character LoadSavedChar(const std::string& fn);
void SaveChar(const character& cts, const std::string& fn);

// An item file (30 lines). overridename comes from extractitemoverridename, or is the name.
loot LoadLoot(const std::string& fn);
void SaveLoot(const loot& lts, const std::string& fn);
// Line 0 of a name-override file; none when the file is missing, holds no line or cannot be read (logged).
std::optional<std::string> OverrideName(const std::string& fileName);
// Line 0 of "\text\" + language + "\overrides\items\" + id + ".txt", or "-nil-" when there is no such file or
// it holds no line.
std::string extractitemoverridename(const std::string& language, int32_t id);

// ---- Event scripts ----

// One entry of an event script: an event type and its two parameters.
struct evtriple {
    int32_t p1 = 0, p2 = 0, type = 0;

    bool operator==(const evtriple&) const = default;
};
// An event script holds at most this many entries.
constexpr int32_t cEventScriptEntries = 101;

// The entries of an event script, its lines taken in threes: the type, p1 and p2 of one entry, a line that is no
// integer giving 0. An incomplete last entry is left out, and so are the entries beyond the 101st (logged).
std::vector<evtriple> EventScriptEntries(const TLineBuffer& lines);
// The entries of the event script fileName ("\scripts\scr_" + n + ".txt"). A missing file raises EGameDataError
// naming it.
std::vector<evtriple> ReadEventScript(const std::string& fileName);

// ---- Save games and the lists beside them ----

// What the player reads where the disk refused: a full disk in words they can act on, else the system's reason,
// in the one form every message of the game's files gives it (small, after a colon: "input/output error").
std::string ReasonOf(int error);

// cpenames[0..100], the names of the coded perk effects, from lines 0..100 of "\text\" + lng + "\cpe.txt"
// (missing lines empty). A missing file raises EGameDataError and leaves the names as they were.
void getcpeids();

// levelbusy (and levelsaving while writing) for the length of a save's or a load's read or write, both cleared
// however it ends.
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

// The player's state that "chsave2.sav" stores beside the character file: the player record's own values with
// the game's counters, variables, item counts, worn items and explored cells.
struct TPlayerState {
    // Only face, hair, cloth, xp, xpreq, bonuspoints, sex, the base attributes and skills and spellen are
    // stored; the rest of the record comes from the character file.
    character player;
    int32_t perkpoints = 0, playerx = 0, playery = 0, lookside = 0, keys1 = 0, keys2 = 0;
    int32_t levelno = 0, levelsteps = 0;
    TBoundedTable<std::string, 0, 1000> strvars;
    TBoundedTable<int32_t, 0, 1000> intvars;
    TBoundedTable<int32_t, 0, 1000> itemcounts; // items[].count
    TBoundedTable<int32_t, 0, 3> equipped;
    TBoundedTable<TBoundedArray<bool, 0, 100>, 0, 100> explored;
    bool randommode = false;
    int32_t activecard = 0; // the window's, which takes it from here
    bool scriptpopups = true;

    bool operator==(const TPlayerState&) const = default;
};

// A copy of the globals a player state holds, with the window's activecard.
TPlayerState CurrentPlayerState(int32_t activecard);
// Exchanges every member with its global (player, perkpoints, ..., items[].count, scriptpopups); activecard
// stays in the state for the window.
void SwapPlayerState(TPlayerState& state);

// The player state file for a map of cells [0..maxx] x [0..maxy]: 4029 fixed lines, the explored block of
// that size (x outer) and five tail lines. A size outside 0..100 raises EGameDataError and writes nothing.
// Sets levelbusy and levelsaving, and clears both however it ends.
void SavePlayer(const TPlayerState& state, int32_t maxx, int32_t maxy, const std::string& fn);
// Reads a player state file written for a map of that size (the map is read first) over the player record
// given (the one the character file holds). A bad Integer line before the tail, a player cell outside the map
// or a size outside 0..100 raises EGameDataError naming file and line. The tail lines that are missing or bad
// take their defaults: equipped[2] -1, random mode off, activecard 0, equipped[3] -1, scriptpopups on. A worn
// item outside -1..1000 becomes -1 (logged, naming the line), a facing outside 0..3 becomes 0. Sets levelbusy
// while it reads and clears it however it ends.
TPlayerState LoadPlayer(const std::string& fn, int32_t maxx, int32_t maxy, const character& player);

// The global script list: SaveGS writes the id of every gslist entry; LoadGS reads at most 10001 names and
// returns, in order, those whose script "\scripts\" + name + ".txt" exists (a name that is empty or leads out
// of that folder is skipped); a longer file is logged once. A missing file raises EGameDataError.
void SaveGS(const std::string& fn);
std::vector<std::string> LoadGS(const std::string& fn);

// The journal sequence: one entry number per line. LoadJSeq raises EGameDataError at a line that is not an
// integer, ENumberRangeError at an entry outside 0..10000 or when the file holds more entries than there are;
// an empty file gives [0], the entry every journal starts with.
void SaveJSeq(const std::string& fn);
TDynArray<int32_t> LoadJSeq(const std::string& fn);

// Writes the player light's attenuations and diffuse colour to the current map's "lightdata.txt" when reas is
// 1, making the folder when it is missing; any other reas, or a map id that is no folder name, writes nothing.
// A saved game's light is written with its set (WriteSaveSet).
void savelight(double ca, double la, double qa, double r, double g, double b, int32_t reas);

// The window's part of a saved game, which it applies itself: the global scripts to add (active), the player
// light (none when the set has no light file), the card chosen in the item list, and what the player is told
// when the load passed over a set (a newer one that does not load: which, when it was saved and why; the older
// one the marker names), else "".
struct TSavedGame {
    std::vector<std::string> gsnames;
    std::optional<playerlightvalues> light;
    int32_t activecard = 0;
    std::string passedOver;
};

// Writes the running game as a set in "\saves\" (making the folder): "saved.map" (the level with the working free
// meshes), "chsave1.sav" (the player), "chsave2.sav", "gslist.txt", "jseq.txt", "lightdata.txt" from light, and
// last "record.txt", the record of the set: one line "<name> <size> <crc32 as 8 hexadecimal digits>" for each of
// the six as its writer produced it, in memory, a line "save <number> <time>" (the save's number, one more than
// the highest of the folder's sets, and the time by the game's clock, seconds since 1970 UTC), and a last line
// "record.txt <size> <crc32>" of the lines before it. One game at a time saves into a folder: the save holds a lock
// on the saves folder (the same by any path to it), waiting up to 10 s for another game's save before it gives up
// with a message, and never touches another game's files; where the file system keeps no locks it saves without
// one (logged). While it waits, levelbusy and levelsaving are set and waiting, when given, is called every few
// milliseconds with what to tell the player. The save keeps the newest set that loads (the one a load reads) as
// the save before; every other set goes once the new one is marked. The new set is written into a set folder
// "set1", "set2" or "set3" that does not hold the save before (a free one first, then the one whose set is
// oldest; a folder the save cannot clear is passed over for the next), each file replaced whole and on the disk,
// then read back from the disk against the record and with the readers of a load; a byte changed anywhere between
// a writer and the disk fails the save. Then the marker file "current.txt" is switched to name it (a folder or a
// link in its place is moved aside to "current.txt.aside", a marker of another mode is given the game's), and
// read back; only then do the other sets go. The bytes the new set takes are known before its first write: where
// the disk has not room for them, the sets that go are given up for room first, oldest first, and only as many as
// make the new set fit; where even all of them would not, nothing is given up and the save is refused. It answers
// what the player is to be told of the sets given up ("" when none). The saves folder itself is never renamed or
// exchanged. A failure raises EGameDataError "The game cannot be saved: <file>: <reason>." (the system's reason in
// small letters), then the path of the file or folder on a line of its own; a refusal for room or for folders it
// cannot clear names every cause it met and what to do, then each folder. What the save had written goes at once,
// the marker is put back and the player's sets stay.
std::string WriteSaveSet(const playerlightvalues& light, int32_t activecard, const TMapProgress& waiting = {});
// The lock call of the saves lock (flock); tests replace it to see its errors.
extern std::function<int(int handle, int operation)> SavesFolderLock;
// Called, when set, after each step of a save that changes the saves folder, with what it did: "made <set
// folder>", "stored <file>", "switched <marker>", "removed <set or file>". Tests stop a save there, and learn
// which file the calls of the file door before a step were for.
extern std::function<void(const std::string& step)> SaveStepTaken;
// The names of the files of a saved set, in the order a save writes them, the record last.
std::span<const char* const> SaveSetFiles();
// Removes what a save that did not end (the process killed) left that no load reads: its temporary files (in the
// saves folder and in each set folder), and the sibling "\saves.new\" an earlier version's killed save left;
// unless another game is saving into the folder now.
// Run at start-up. No set goes: a set that does not load, or one a save did not finish, goes with the next save
// that reads itself back. The sets passed over are logged with why. Problems are logged.
void ClearUnfinishedSave();
// Reads the newest set of "\saves\" whole before anything changes, while no other game saves into the folder
// (waiting for it as WriteSaveSet does, levelbusy set). A set is one that loads: where it has a record, every file
// is as its record says (a record of the version before, without its own last line, is checked line by line all
// the same); then every file reads, with its ranges, and none is cut inside a line. A set without a record, as an
// earlier version wrote it, loads on its readers alone. The newest set is the one whose record holds the highest
// save number, whatever the marker or the files' times say; sets of earlier versions, which have no number, rank
// after those that have one, by their files: one with its record and every file, then one with every file but the
// record, then one with the three files it needs, each the one saved last first (by the earliest time of its
// files), a set flat in the saves folder among them. The load takes the newest set that loads. What it passed
// over is said in passedOver and logged: first in words (when each newer set passed over was saved and why it does
// not load, the set the marker names where it is an older one, when the one loaded was saved), then the folder of
// each. "saved.map", "chsave1.sav" and "chsave2.sav" must exist; a missing "jseq.txt" gives [0] and a missing
// "gslist.txt" no scripts (both logged). When no set loads, EGameDataError says so of each set in the same words,
// or says "There is no saved game." where no place holds a set; a saves link that leads nowhere names where it
// leads, and the game stays as it was. Otherwise the level, the player, the player state and jseq replace the
// running ones, explored included, gslist is emptied, camsnap set, and the rest comes back for the window.
TSavedGame ReadSaveSet(const TMapProgress& waiting = {});
