// Line files: one value per line, read by line number and written line after line.
#include "UGH_data.h"

#include "FileUtils.h"
#include "GLApplicationFileIO.h"
#include "Streams.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <optional>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr std::string_view cUtf8Mark = "\xEF\xBB\xBF";

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The lenient form of a real: a leading "-" and an exponent ("E", its sign and digits after a digit) stay,
// "." stays, every other character becomes ".".
std::string LenientRealText(std::string_view line)
{
    std::string text(line);
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (IsDigit(c) || c == '.' || (c == '-' && i == 0)) continue;
        if ((c == 'E' || c == 'e') && i > 0 && IsDigit(text[i - 1])) {
            std::size_t next = i + 1;
            if (next < text.size() && (text[next] == '-' || text[next] == '+')) ++next;
            if (next < text.size() && IsDigit(text[next])) {
                i = next;
                continue;
            }
        }
        text[i] = '.';
    }
    return text;
}

} // namespace

TLegacyCodePage LanguageCodePage(std::string_view language)
{
    return SameText(language, "ru") ? lcpWindows1251 : lcpWindows1252;
}

void TLineBuffer::LoadFromFile(const std::string& fileName)
{
    LoadFromFile(fileName, LanguageCodePage(lng));
}

void TLineBuffer::LoadFromFile(const std::string& fileName, TLegacyCodePage codePage)
{
    std::string bytes;
    errno = 0;
    try {
        const auto stream = CreateHookedFileStream(fileName, fmOpenRead | fmShareDenyNone);
        bytes.resize(static_cast<std::size_t>(stream->Size()));
        stream->ReadBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
    } catch (const EReadError&) {
        // A read the disk refused, or a file that shrank while it was read: the file is named with the reason.
        const int error = errno;
        throw EGameDataError(fileName + ": the file cannot be read: " +
                             (error != 0 ? ReasonOf(error) : "it ended before all its bytes were read"));
    } catch (const EStreamError& e) {
        throw EGameDataError(e.Message());
    }
    SetText(DecodeText(std::move(bytes), codePage), fileName);
    if (!FText.empty() && FText.back() != '\n' && FText.back() != '\r' && TWholeLinesOnly::Holds(fileName))
        LineError(FCount - 1, "the file stops inside this line: it was cut short");
}

void TLineBuffer::SetText(std::string text, std::string fileName)
{
    FText = std::move(text);
    FFileName = std::move(fileName);
    // Each LF, each CR not before an LF, and the end of a text that does not end in a line break ends a line.
    const auto* bytes = reinterpret_cast<const unsigned char*>(FText.data());
    const std::size_t size = FText.size();
    std::size_t count = 0;
    for (std::size_t i = 0; i + 1 < size; ++i)
        count += (bytes[i] == '\n') | ((bytes[i] == '\r') & (bytes[i + 1] != '\n'));
    if (size > 0) count += 1;
    FCount = static_cast<int>(count);
    FCursorLine = 0;
    FCursorStart = 0;
    FCursorEnd = LineEnd(0);
}

namespace {

thread_local TLineBuffer::TKeepWritten* gKeepWritten = nullptr;
thread_local const TLineBuffer::TWholeLinesOnly* gWholeLinesOnly = nullptr;

} // namespace

TLineBuffer::TWholeLinesOnly::TWholeLinesOnly(std::string folder) : FFolder(std::move(folder)), FOuter(gWholeLinesOnly)
{
    gWholeLinesOnly = this;
}

TLineBuffer::TWholeLinesOnly::~TWholeLinesOnly()
{
    gWholeLinesOnly = FOuter;
}

bool TLineBuffer::TWholeLinesOnly::Holds(const std::string& fileName)
{
    for (const TWholeLinesOnly* scope = gWholeLinesOnly; scope; scope = scope->FOuter)
        if (fileName.starts_with(scope->FFolder)) return true;
    return false;
}

TLineBuffer::TKeepWritten::TKeepWritten(std::string folder) : FFolder(std::move(folder)), FOuter(gKeepWritten)
{
    gKeepWritten = this;
}

TLineBuffer::TKeepWritten::~TKeepWritten()
{
    gKeepWritten = FOuter;
}

bool TLineBuffer::TKeepWritten::Kept(const std::string& fileName, std::string_view mark, std::string_view text)
{
    TKeepWritten* scope = gKeepWritten;
    if (!scope || !fileName.starts_with(scope->FFolder)) return false;
    const std::string name = fileName.substr(scope->FFolder.size());
    if (name.empty() || name.find('/') != std::string::npos) return false;
    scope->FFiles.emplace_back(name, std::string(mark) + std::string(text));
    return true;
}

void TLineBuffer::SaveToFile(const std::string& fileName) const
{
    // A text that starts with U+FEFF gets a byte-order mark of its own, so that reading drops only that.
    const std::string_view mark = FText.starts_with(cUtf8Mark) ? cUtf8Mark : "";
    if (TKeepWritten::Kept(fileName, mark, FText)) return;
    try {
        SaveHookedFile(fileName, [&](TStream& stream) {
            stream.WriteBuffer(mark.data(), static_cast<int64_t>(mark.size()));
            stream.WriteBuffer(FText.data(), static_cast<int64_t>(FText.size()));
        });
    } catch (const EStreamError& e) {
        throw EGameDataError(e.Message());
    }
}

void TLineBuffer::Clear()
{
    SetText("", "");
}

void TLineBuffer::Reserve(std::size_t bytes)
{
    FText.reserve(bytes);
}

void TLineBuffer::MoveCursor(int line) const
{
    if (line < FCursorLine) {
        FCursorLine = 0;
        FCursorStart = 0;
        FCursorEnd = LineEnd(0);
    }
    for (; FCursorLine < line; ++FCursorLine) {
        std::size_t end = FCursorEnd;
        if (FText[end] == '\r' && end + 1 < FText.size() && FText[end + 1] == '\n') ++end;
        FCursorStart = end + 1;
        FCursorEnd = LineEnd(FCursorStart);
    }
}

std::string TLineBuffer::Quoted(std::string_view value)
{
    // A value read from a damaged file may be binary, and as long as the file: a message shows enough of it to
    // find it, each character that would not print (or a byte that is no character) as "\xNN" or "\u{NNNN}".
    constexpr int cMostShown = 40;
    std::string text = "'";
    int shown = 0;
    for (std::size_t pos = 0; pos < value.size(); ++shown) {
        if (shown == cMostShown) {
            text += "...";
            break;
        }
        const std::size_t start = pos;
        const char32_t c = NextUtf8CodePoint(value, pos);
        char escaped[16];
        if (c == 0xFFFD && value.substr(start, 3) != "\xEF\xBF\xBD")
            std::snprintf(escaped, sizeof escaped, "\\x%02X",
                          static_cast<unsigned>(static_cast<uint8_t>(value[start])));
        else if (c < 0x20 || (c >= 0x7F && c < 0xA0))
            std::snprintf(escaped, sizeof escaped, "\\x%02X", static_cast<unsigned>(c));
        else if (c == 0x2028 || c == 0x2029 || c == 0xFEFF)
            std::snprintf(escaped, sizeof escaped, "\\u{%04X}", static_cast<unsigned>(c));
        else
            escaped[0] = '\0';
        if (escaped[0]) text += escaped;
        else text.append(value.substr(start, pos - start));
    }
    return text + "'";
}

std::string TLineBuffer::LineMessage(int line, std::string_view reason) const
{
    return Format("%s, line %d: %s", {FFileName, int64_t(line) + 1, reason});
}

void TLineBuffer::LineError(int line, std::string_view reason) const
{
    throw EGameDataError(LineMessage(line, reason));
}

std::string_view TLineBuffer::ValueLine(int line) const
{
    if (line < 0 || line >= Count()) LineError(line, "missing");
    return Line(line);
}

std::string ExactRealText(double value)
{
    // 17 significant digits tell every Double apart; fewer, where they do, keep "0.3" and "100000" short, and 15
    // write what FloatToStr always wrote.
    const auto readsBack = [value](const std::string& text) {
        double read = 0;
        return TryStrToFloat(text, read) && read == value;
    };
    std::string text = FloatToStr(value);
    for (int digits = 16; digits <= 17 && !readsBack(text); ++digits) {
        text = Format("%.*g", {digits, value});
        // The exponent as FloatToStr writes it: "1.5E20", not "1.5E020".
        if (std::size_t at = text.find('E'); at != std::string::npos) {
            at += text[at + 1] == '-' ? 2 : 1;
            while (at + 1 < text.size() && text[at] == '0') text.erase(at, 1);
        }
    }
    return text;
}

char* TLineBuffer::PutRealLine(char* at, double value)
{
    // Sign, 17 digits, point and a three-digit exponent fit well within the line.
    const std::string text = std::isfinite(value) ? ExactRealText(value) : "0";
    return PutTextLine(at, text);
}

void TLineBuffer::RefuseIntLine(int line) const
{
    LineError(line, Quoted(ValueLine(line)) + " is not a valid integer value");
}

double TLineBuffer::ReadFloatLine(int line) const
{
    const std::string_view text = ValueLine(line);
    double value = 0;
    if (!TryStrToFloat(text, value)) LineError(line, Quoted(text) + " is not a valid floating point value");
    return value;
}

double TLineBuffer::ReadLenientFloatLine(int line) const
{
    const std::string_view text = ValueLine(line);
    double value = 0;
    if (!TryStrToFloat(LenientRealText(text), value))
        LineError(line, Quoted(text) + " is not a valid floating point value");
    return value;
}

std::string TLineBuffer::ReadTextLine(int line) const
{
    return std::string(Line(line));
}
