/*
 * Reads edit boxes as whole numbers, real numbers, plain names and shown names, and checks record
 * ids against the data files the game reads. Each Box reader first tests the text (TextNumber, a
 * TBoxChoice, a real range, IsPlainName or IsShownName). When the test fails, RefuseBox marks the
 * box with RefusalHint and throws EEditorInput; TakeBoxNumber marks the box without throwing.
 * RefusalHint adds the code of an invisible character the text holds, so a box that looks right
 * still says why it is refused. For kinds read in a row, ids are checked by counting files from id
 * 0.
 */
#include "UGH_editboxes.h"

#include "FileUtils.h"
#include "StdCtrls.h"
#include "SysUtils.h"
#include "TextEncoding.h"
#include "UGH_data.h"

#include <algorithm>
#include <iterator>
#include <utility>

namespace {

// Characters that take no room and show nothing, or steer how the text around them shows: a box that holds one
// looks as if it held the text without it.
bool Invisible(char32_t c)
{
    // Each pair is an inclusive range of code points.
    static constexpr std::pair<char32_t, char32_t> cInvisible[] = {
        {0x0000, 0x001F}, {0x007F, 0x009F}, {0x00AD, 0x00AD},   {0x034F, 0x034F},   {0x061C, 0x061C},
        {0x115F, 0x1160}, {0x17B4, 0x17B5}, {0x180B, 0x180F},   {0x200B, 0x200F},   {0x2028, 0x202E},
        {0x2060, 0x206F}, {0x3164, 0x3164}, {0xFE00, 0xFE0F},   {0xFEFF, 0xFEFF},   {0xFFA0, 0xFFA0},
        {0xFFF0, 0xFFFB}, {0x1D173, 0x1D17A}, {0xE0000, 0xE0FFF}};
    return std::any_of(std::begin(cInvisible), std::end(cInvisible),
                       [c](const auto& range) { return c >= range.first && c <= range.second; });
}

} // namespace

std::string InvisibleCharacter(std::string_view text)
{
    // NextUtf8CodePoint moves pos past a whole character, so the loop steps by characters, not
    // bytes. The first invisible one is the answer: U+200B gives "U+200B", and a code point above
    // U+FFFF keeps all its digits, as "U+E0001".
    for (std::size_t pos = 0; pos < text.size();)
        if (const char32_t c = NextUtf8CodePoint(text, pos); Invisible(c)) return Format("U+%.4X", {int32_t(c)});
    return {};
}

std::string RefusalHint(std::string_view text, const std::string& accepts)
{
    const std::string invisible = InvisibleCharacter(text);
    // Text without an invisible character gets accepts unchanged.
    return invisible.empty() ? accepts : accepts + ", without the invisible character " + invisible + " it holds";
}

void RefuseBox(TEdit& box, const std::string& name, const std::string& accepts)
{
    const std::string hint = RefusalHint(box.Text(), accepts);
    box.SetInvalid(hint);
    throw EEditorInput(name + ": " + hint);
}

std::string RangeAccepts(TBoxRange range)
{
    return "a whole number from " + IntToStr(range.Lo) + " to " + IntToStr(range.Hi);
}

bool TextNumber(const std::string& text, TBoxRange range, int32_t& value)
{
    int32_t read = 0;
    // The number is read into a local, so a refused text leaves value as it was, as TakeBoxNumber
    // promises.
    if (!TryStrToInt(text, read) || read < range.Lo || read > range.Hi) return false;
    value = read;
    return true;
}

TBoxRange FileRange(TNumberFile file, std::string_view member)
{
    const TNumberField* field = FindNumberField(file, member);
    // A member without a field in the table gets the default range, any int32_t.
    return field ? TBoxRange{field->Low, field->High} : TBoxRange{};
}

int32_t BoxNumber(TEdit& box, const std::string& name, TBoxRange range)
{
    int32_t value = 0;
    // RefuseBox throws, so a returned value always lies within the range.
    if (!TextNumber(box.Text(), range, value)) RefuseBox(box, name, RangeAccepts(range));
    return value;
}

int32_t BoxNumber(TEdit& box, const std::string& name, int32_t lo, int32_t hi)
{
    return BoxNumber(box, name, TBoxRange{lo, hi});
}

int32_t BoxNumber(TEdit& box, const std::string& name) { return BoxNumber(box, name, TBoxRange{}); }

int32_t BoxNumber(TEdit& box, const std::string& name, TBoxChoice choice)
{
    int32_t value = 0;
    // The text is read straight into value, but a refusal throws, so a value that does not fit
    // never comes back.
    if (!TryStrToInt(box.Text(), value) || !choice.Fits(value)) RefuseBox(box, name, choice.Accepts);
    return value;
}

std::string RealAccepts(TRealRange range)
{
    // Bounds equal to the default-constructed ones are the unbounded range, said plainly as "a
    // number".
    if (range.Lo == TRealRange{}.Lo && range.Hi == TRealRange{}.Hi) return "a number";
    return "a number from " + ExactRealText(range.Lo) + " to " + ExactRealText(range.Hi);
}

double BoxReal(TEdit& box, const std::string& name, TRealRange range)
{
    double value = 0;
    // A NaN lies in no range.
    if (!TryStrToFloat(box.Text(), value) || !(value >= range.Lo && value <= range.Hi))
        RefuseBox(box, name, RealAccepts(range));
    return value;
}

std::string SingleToStr(float value) { return Format("%.7g", {static_cast<double>(value)}); }

bool TakeBoxNumber(TEdit& box, int32_t& value, TBoxRange range)
{
    if (TextNumber(box.Text(), range, value)) return true;
    // Only an unmarked box gets the hint, so a mark already on the box stays.
    if (!box.Invalid()) box.SetInvalid(RefusalHint(box.Text(), RangeAccepts(range)));
    return false;
}

bool IsPlainName(std::string_view name)
{
    if (name.empty() || name == "." || name == "..") return false;
    return std::none_of(name.begin(), name.end(), [](char c) {
        // Bytes are compared unsigned, so the bytes of UTF-8 characters (0x80 and above) pass;
        // only ASCII controls below the blank are refused.
        return c == '/' || c == '\\' || static_cast<unsigned char>(c) < ' ';
    });
}

namespace {

const char* const cPlainNameHint = "a plain name (no \"/\" or \"\\\", not \".\" or \"..\")";

} // namespace

std::string BoxPlainName(TEdit& box, const std::string& name)
{
    if (!IsPlainName(box.Text())) RefuseBox(box, name, cPlainNameHint);
    return box.Text();
}

std::string PlainNameOf(const std::string& text, const std::string& name)
{
    if (IsPlainName(text)) return text;
    // With no box to mark, this only throws, with the same hint as BoxPlainName.
    throw EEditorInput(name + ": " + cPlainNameHint);
}

// U+0020 through U+2014 inclusive, less what Invisible names: U+2014 draws, U+20AC does not.
bool GameFontDraws(char32_t c) { return c >= U' ' && c <= U'\u2014' && !Invisible(c); }

namespace {

// The first character of text that the game's fonts do not draw, or "" when they draw them all; length counts the
// characters.
std::string UndrawnCharacter(std::string_view text, int32_t& length)
{
    length = 0;
    // length rises only after a drawn character. On an early return it counts the characters
    // before the undrawn one; after a full pass it counts them all. The text returned is the
    // undrawn character's whole UTF-8 sequence.
    for (std::size_t pos = 0; pos < text.size(); ++length) {
        const std::size_t start = pos;
        if (!GameFontDraws(NextUtf8CodePoint(text, pos))) return std::string(text.substr(start, pos - start));
    }
    return {};
}

} // namespace

bool IsShownName(std::string_view text)
{
    int32_t length = 0;
    // && runs UndrawnCharacter before length is read, so length is the full count whenever it is
    // compared. A 21-character name of drawn letters fails only on its length, and "  " fails as
    // blanks alone.
    return IsPlainName(text) && text.find_first_not_of(" \t") != std::string_view::npos &&
           UndrawnCharacter(text, length).empty() && length <= cShownNameLength;
}

std::string ShownNameAccepts(std::string_view text)
{
    std::string accepts = "a name of 1 to " + IntToStr(cShownNameLength) +
                          " characters that the game's font draws, without \"/\" or \"\\\", not \".\" or \"..\"";
    // An invisible character the refusal names by its code (RefusalHint).
    int32_t length = 0;
    // For "Price €" the hint ends with (not "€"), since U+20AC lies beyond the em dash.
    if (const std::string undrawn = UndrawnCharacter(text, length); !undrawn.empty() && InvisibleCharacter(undrawn).empty())
        accepts += " (not \"" + undrawn + "\")";
    return accepts;
}

std::string BoxShownName(TEdit& box, const std::string& name)
{
    const std::string& text = box.Text();
    if (!IsShownName(text)) RefuseBox(box, name, ShownNameAccepts(text));
    return text;
}

namespace {

std::string NumberedFile(const char* folder, int32_t id, const char* ext)
{
    // ("\\cards\\", 5, ".crd") gives "\cards\5.crd".
    return std::string(folder) + IntToStr(id) + ext;
}

// The first id from 0 without a file of the kind: the game reads the records before it.
int32_t FirstMissingRecord(const TRecordKind& kind)
{
    int32_t id = 0;
    while (id <= 1000 && DataFileExists(GamePath(kind.File(id)))) ++id;
    return id;
}

} // namespace

const TRecordKind cCardKind{"card", [](int32_t id) { return NumberedFile("\\cards\\", id, ".crd"); }, true};
const TRecordKind cItemKind{"item", [](int32_t id) { return NumberedFile("\\items\\", id, ".lot"); }, false};
const TRecordKind cPerkKind{"perk", [](int32_t id) { return NumberedFile("\\perks\\p_", id, ".prk"); }, false};
const TRecordKind cMonsterKind{"monster", [](int32_t id) { return NumberedFile("\\monsters\\", id, ".mon"); },
                               true};

bool GameReadsRecord(const TRecordKind& kind, int32_t id)
{
    // Negative ids, such as -1 for none, name no record.
    if (id < 0) return false;
    TDataFolderPass pass;
    return kind.InARow ? id < FirstMissingRecord(kind) : DataFileExists(GamePath(kind.File(id)));
}

void CheckSavedId(const TRecordKind& kind, int32_t id, TEdit& box, const std::string& name)
{
    if (!kind.InARow) return;
    TDataFolderPass pass;
    const int32_t next = FirstMissingRecord(kind);
    // Any id up to the first missing one passes. With 0 to 2 present, 3 adds the next record; 4 is
    // refused with "3 is the next new card".
    if (id <= next) return;
    RefuseBox(box, name,
              std::string("an id the game reads: it reads ") + kind.Name + "s from 0 up to the first missing one, so " +
                  IntToStr(next) + " is the next new " + kind.Name);
}

std::string MissingRecordAccepts(const TRecordKind& kind, int32_t id)
{
    // For card 7: "the id of a card the game reads, or -1 for none: there is no card 7".
    return std::string("the id of a ") + kind.Name + " the game reads, or -1 for none: there is no " + kind.Name +
           " " + IntToStr(id);
}
