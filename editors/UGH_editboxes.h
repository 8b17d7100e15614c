// Boxes read as values: whole and real numbers within the ranges the game takes, names that may become part of a
// file name or that the game shows, and ids of records the game reads. A box that holds no such value is marked
// with what it accepts, and EEditorInput names it.
#pragma once

#include "SysUtils.h"

#include <climits>
#include <cstdint>
#include <string>
#include <string_view>

class TEdit;

// A box whose text a command refuses; the message names the box and what it accepts.
class EEditorInput : public Exception {
public:
    using Exception::Exception;
};

// The first character of text that shows as nothing (a zero-width space, a direction mark, a control character) as
// "U+200B"; "" when there is none.
std::string InvisibleCharacter(std::string_view text);
// What a box of text says it takes: accepts, and where the text holds an invisible character, that it is the fault
// (the box shows "12" and refuses it): "<accepts>, without the invisible character U+200B it holds".
std::string RefusalHint(std::string_view text, const std::string& accepts);
// Marks the box with the refusal and raises it: "<name>: <RefusalHint of its text>".
[[noreturn]] void RefuseBox(TEdit& box, const std::string& name, const std::string& accepts);

// The whole numbers a box takes.
struct TBoxRange {
    int32_t Lo = INT32_MIN;
    int32_t Hi = INT32_MAX;
};

// Places in the level's world units (cell x lies at 20x): across the grid's 101 cells and one around them, up and
// down; and sizes up to 50 cells.
constexpr TBoxRange cWorldX{-20, 2020}, cWorldZ{-1000, 1000}, cWorldSize{0, 1000};

// The range the game takes for member of a content file (the game-data module's table of ranges); any whole
// number for a member without one.
enum class TNumberFile;
TBoxRange FileRange(TNumberFile file, std::string_view member);

// What a box of the range takes: "a whole number from <lo> to <hi>".
std::string RangeAccepts(TBoxRange range);

// The box's whole number within the range. Otherwise the box is marked with what it accepts and EEditorInput names
// it: "<name>: a whole number from <lo> to <hi>".
int32_t BoxNumber(TEdit& box, const std::string& name, TBoxRange range);
int32_t BoxNumber(TEdit& box, const std::string& name, int32_t lo, int32_t hi);
int32_t BoxNumber(TEdit& box, const std::string& name);

// A box's whole number that only some values of its range fit (a door faces 0, 90, 180 or 270 degrees): Fits
// tells them, Accepts says which they are in a refusal.
struct TBoxChoice {
    bool (*Fits)(int32_t value);
    const char* Accepts;
};
int32_t BoxNumber(TEdit& box, const std::string& name, TBoxChoice choice);

// The real numbers a box takes.
struct TRealRange {
    double Lo = -1e300;
    double Hi = 1e300;
};

// What a box of the range takes: "a number", or "a number from <lo> to <hi>".
std::string RealAccepts(TRealRange range);

// The box's real number within the range, "." or "," as the decimal separator; otherwise as above with
// "<name>: a number from <lo> to <hi>" ("<name>: a number" for any).
double BoxReal(TEdit& box, const std::string& name, TRealRange range = {});

// A Single with the digits it holds, 7 significant ones at most: "0.3", not the "0.300000011920929" its Double
// would print. For the watches of the engine's values.
std::string SingleToStr(float value);

// The whole numbers of the box's text into value when they lie in the range; false otherwise.
bool TextNumber(const std::string& text, TBoxRange range, int32_t& value);
// The box's whole number within range into value; false, with the box marked with what it takes and value
// unchanged, when it holds none.
bool TakeBoxNumber(TEdit& box, int32_t& value, TBoxRange range = {});

// A name that may become part of a file name: not empty, no "/", "\" or control character, not "." or "..".
bool IsPlainName(std::string_view name);
// The box's text when it is a plain name; otherwise the box is marked and EEditorInput names it.
std::string BoxPlainName(TEdit& box, const std::string& name);
// The text when it is a plain name; otherwise EEditorInput names the box.
std::string PlainNameOf(const std::string& text, const std::string& name);
// Whether the game's text fonts draw the character: they hold the characters from the blank to the em dash (Latin,
// Greek and Cyrillic letters among them) but the invisible ones; any other would be left out of the name in play.
bool GameFontDraws(char32_t c);
// The most characters of a name the game draws: the card's title line has room for them.
constexpr int32_t cShownNameLength = 20;
// Whether text is a name the game draws (a record's name, a name override, a map's name), one rule for all of them:
// 1 to cShownNameLength characters that the game's fonts draw, not blanks alone, and a plain name, as a name may
// name a file (a boss's name names its battle music).
bool IsShownName(std::string_view text);
// What a box of names the game draws takes, said of text it refuses: "a name of 1 to 20 characters that the game's
// font draws, without "/" or "\", not "." or ".."", with the first character it does not draw.
std::string ShownNameAccepts(std::string_view text);
// The box's text as a name the game draws; otherwise the box is marked and EEditorInput names it and what it takes.
std::string BoxShownName(TEdit& box, const std::string& name);

// A kind of record that an id names: its name in messages, its data file, and whether the game reads its ids in a
// row from 0 up to the first without a file (cards, monsters) or any id that has a file (items, perks).
struct TRecordKind {
    const char* Name;
    std::string (*File)(int32_t id);
    bool InARow;
};
extern const TRecordKind cCardKind, cItemKind, cPerkKind, cMonsterKind;
// Whether the game reads a record of the kind with the id.
bool GameReadsRecord(const TRecordKind& kind, int32_t id);
// Before a record is saved as id: EEditorInput names the box when the game would not read a record of that id
// (beyond the next of a kind read in a row), with the ids it reads.
void CheckSavedId(const TRecordKind& kind, int32_t id, TEdit& box, const std::string& name);
// What an id box of the kind takes, said of an id the game reads no record of: "the id of a <kind> the game reads,
// or -1 for none: there is no <kind> <id>".
std::string MissingRecordAccepts(const TRecordKind& kind, int32_t id);
