/*
 * Runtime helpers that turn numbers into text and back, fold case, round reals to 64-bit integers
 * and read a monotonic clock. Every float text goes through ToDecimal, which yields a real's
 * significant digits and decimal exponent already rounded. FixedText, GeneralText and ExponentText
 * only lay those digits out, and TFormatter picks one of them per specifier while walking the
 * format string once. Arguments are consumed in order unless an index specifier resets the
 * position. Parse and format failures throw EConvertError, while the Try functions answer false
 * and leave their output untouched.
 */
#include "SysUtils.h"

#include "TextEncoding.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <locale.h>

void Abort()
{
    throw EAbort();
}

void AssertionFailed(std::string_view text, const char* unit, int line)
{
    const std::string where = line != 0 ? std::string(unit) + ", line " + std::to_string(line) : std::string(unit);
    throw EAssertionFailed((text.empty() ? std::string("Assertion failure") : std::string(text)) + " (" + where + ")");
}

// Number to text

namespace {

// Every control byte and the space count as blank; bytes of 0x80 and above do not, since the
// comparison is unsigned.
bool IsBlank(char c)
{
    return static_cast<unsigned char>(c) <= ' ';
}

// Only A to Z change, so the bytes of multibyte UTF-8 sequences pass through untouched.
char AsciiLower(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c;
}

// Pads with leading zeros up to minDigits, and a zero or negative minDigits pads nothing: 255 in
// base 16 with minDigits 4 gives "00FF".
std::string UnsignedToText(uint64_t value, int base, int minDigits)
{
    char buffer[24];
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, value, base).ptr;
    std::string text(buffer, end);
    // to_chars writes lowercase hex letters, which this turns to uppercase; decimal digits lie
    // below 'a' and stay.
    for (char& c : text)
        if (c >= 'a') c = static_cast<char>(c - 32);
    // Comparing as int keeps a negative minDigits, such as the formatter's -1 for no precision,
    // from turning into a huge unsigned size.
    if (static_cast<int>(text.size()) < minDigits) text.insert(0, minDigits - text.size(), '0');
    return text;
}

std::string SignedToText(int64_t value, int minDigits)
{
    // Negating in unsigned arithmetic gives the magnitude even for INT64_MIN, whose positive value
    // does not fit int64_t. The sign goes before the zero padding, so -5 with minDigits 3 reads
    // "-005".
    const uint64_t magnitude = value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
    return (value < 0 ? "-" : "") + UnsignedToText(magnitude, 10, minDigits);
}

// NaN and infinities read "NAN", "INF" and "-INF" in every float format.
bool SpecialFloatText(double value, std::string& text)
{
    if (std::isnan(value))
        text = "NAN";
    else if (std::isinf(value))
        text = value < 0 ? "-INF" : "INF";
    else
        return false;
    return true;
}

// A real as decimal digits: value = 0.d1d2d3... x 10^Exponent, without trailing zeros (none for zero).
struct TDecimal {
    bool Negative = false;
    std::string Digits;
    // Exponent marks where the point sits: 125 is Digits "125" with Exponent 3, and 0.05 is Digits
    // "5" with Exponent -1.
    int Exponent = 0;
};

// The value to 18 significant digits, then rounded half away from zero to count digits after the first one
// (count <= 0 rounds at or before it). Rounding the 18-digit form is what the system's float texts do.
TDecimal ToDecimal(double value, int count)
{
    // The digits of to_chars's scientific form ("-1.25e+02") with its exponent.
    const auto decimal = [value](auto... precision) {
        char buffer[40];
        const auto end = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific,
                                       precision...).ptr;
        const std::string_view text(buffer, end - buffer);
        TDecimal d;
        d.Negative = text[0] == '-';
        const size_t e = text.find('e');
        // Keeps only the digits before 'e', skipping the sign and the point.
        for (char c : text.substr(0, e))
            if (c >= '0' && c <= '9') d.Digits += c;
        // from_chars does not accept a leading '+', so reading starts after it; a '-' is kept and
        // parsed.
        std::from_chars(text.data() + e + (text[e + 1] == '+' ? 2 : 1), text.data() + text.size(), d.Exponent);
        // The scientific form has one digit before the point, so the exponent of the 0.ddd form is
        // one higher: "-1.25e+02" gives Negative, Digits "125", Exponent 3.
        d.Exponent += 1;
        return d;
    };
    // The shortest digits that read back as value are the rounded ones whenever there are no more than count of
    // them and count is at most 15: the 18-digit form lies within an eighth of a unit in the 15th digit of them.
    // Most reals of the data files take this way, which builds no 18-digit text.
    if (count >= 1 && count <= 15) {
        // With no precision, to_chars gives the shortest digits that read back as the same double.
        TDecimal shortest = decimal();
        while (!shortest.Digits.empty() && shortest.Digits.back() == '0') shortest.Digits.pop_back();
        // Zero of either sign has no digits left and returns the default, so no minus sign is
        // printed.
        if (shortest.Digits.empty()) return TDecimal(); // no "-0"
        // When there are more shortest digits than count, they do not settle the rounding, so the
        // 18-digit path below decides.
        if (shortest.Digits.size() <= static_cast<size_t>(count)) return shortest;
    }
    // Seventeen digits after the point plus the leading one give the 18 significant digits that
    // the rounding works on.
    TDecimal d = decimal(17);
    // A negative count rounds before the first digit, so every value becomes zero: 0.04 at 0
    // decimals in FixedText asks for count -1 and prints "0".
    if (count < 0) {
        d.Digits.clear();
    } else if (static_cast<size_t>(count) < d.Digits.size()) {
        // The test looks only at the magnitude's digits, so ties round away from zero for either
        // sign.
        const bool up = d.Digits[count] >= '5';
        d.Digits.resize(count);
        if (up) {
            int i = count - 1;
            // A carry turns trailing nines into zeros. If it runs past the first digit, a new
            // leading 1 is added and the exponent grows: 0.9996 at count 3 becomes Digits "1" with
            // Exponent 1, that is 1.
            for (; i >= 0 && d.Digits[i] == '9'; --i) d.Digits[i] = '0';
            if (i >= 0) {
                ++d.Digits[i];
            } else {
                d.Digits.insert(0, 1, '1');
                ++d.Exponent;
            }
        }
    }
    while (!d.Digits.empty() && d.Digits.back() == '0') d.Digits.pop_back();
    // Rounding that leaves no digits also resets Negative, so -0.001 at 0 decimals prints "0", not
    // "-0".
    if (d.Digits.empty()) d = TDecimal(); // no "-0"
    return d;
}

// The digit at position i of the decimal (0 is the first significant one), '0' outside the digits.
char DigitAt(const TDecimal& d, int i)
{
    return i >= 0 && i < static_cast<int>(d.Digits.size()) ? d.Digits[i] : '0';
}

// Rounds to a fixed number of places after the point. The first ToDecimal call finds the point, so
// exponent + decimals counts the significant digits to keep. 3.14159 at 2 gives exponent 1, count
// 3, "3.14". 0.005 at 2 gives exponent -2 and count 0; the first digit 5 rounds up to Digits "1"
// with Exponent -1, printed "0.01".
std::string FixedText(double value, int decimals)
{
    std::string text;
    if (SpecialFloatText(value, text)) return text;
    const int exponent = ToDecimal(value, 18).Exponent; // where the point falls before rounding
    // A carry can add an integer digit (9.996 at 2 becomes 10.00), which is why the layout below
    // reads d.Exponent and not exponent.
    TDecimal d = ToDecimal(value, exponent + decimals);
    if (d.Negative) text += '-';
    // A leading 0 stands in when there is no integer digit.
    if (d.Exponent <= 0 || d.Digits.empty()) text += '0';
    for (int i = 0; i < d.Exponent; ++i) text += DigitAt(d, i);
    if (decimals > 0) text += '.';
    // DigitAt supplies '0' for places before the first digit and after the last one, which pads
    // both sides.
    for (int i = 0; i < decimals; ++i) text += DigitAt(d, d.Exponent + i);
    return text;
}

// Writes 'E', then '-' for a negative exponent or '+' when plusSign asks, then the magnitude
// zero-padded to minDigits: exponent 5 with plusSign and 3 digits gives "E+005".
void AppendExponent(std::string& text, int exponent, bool plusSign, int minDigits)
{
    text += 'E';
    if (exponent < 0)
        text += '-';
    else if (plusSign)
        text += '+';
    text += UnsignedToText(static_cast<uint64_t>(std::abs(exponent)), 10, minDigits);
}

// Fixed notation while the integer part fits in the precision and the value is at least 0.0001, else
// scientific; trailing zeros and a bare point are dropped.
std::string GeneralText(double value, int precision, int minExponentDigits)
{
    std::string text;
    if (SpecialFloatText(value, text)) return text;
    const TDecimal d = ToDecimal(value, precision);
    if (d.Digits.empty()) return "0";
    if (d.Negative) text += '-';
    const int count = static_cast<int>(d.Digits.size());
    // Exponent counts the integer digits. Above precision the integer part would not fit, and
    // below -3 the value is under 0.0001: 0.0001 prints "0.0001", while 0.00001 prints "1E-5" with
    // minExponentDigits 0.
    if (d.Exponent > precision || d.Exponent < -3) {
        text += d.Digits[0];
        if (count > 1) text += '.' + d.Digits.substr(1);
        AppendExponent(text, d.Exponent - 1, false, minExponentDigits);
    } else if (d.Exponent <= 0) {
        // When Exponent is 0 or less, -Exponent zeros follow the point before the digits: Exponent
        // -2 with Digits "5" gives "0.005".
        text += "0." + std::string(-d.Exponent, '0') + d.Digits;
    } else {
        // Integer digits past the rounded ones come from DigitAt as zeros, so 1200 (Digits "12",
        // Exponent 4) prints "1200" with no point.
        for (int i = 0; i < d.Exponent; ++i) text += DigitAt(d, i);
        if (count > d.Exponent) text += '.' + d.Digits.substr(d.Exponent);
    }
    return text;
}

// "-d.dddE+ddd" with precision significant digits.
std::string ExponentText(double value, int precision)
{
    std::string text;
    if (SpecialFloatText(value, text)) return text;
    const TDecimal d = ToDecimal(value, precision);
    if (d.Negative) text += '-';
    // DigitAt pads past the rounded digits, so exactly precision digits print: 1.5 at precision 4
    // gives "1.500E+000".
    text += DigitAt(d, 0);
    if (precision > 1) text += '.';
    for (int i = 1; i < precision; ++i) text += DigitAt(d, i);
    // Zero has no digits and gets exponent 0 instead of the default's -1.
    AppendExponent(text, d.Digits.empty() ? 0 : d.Exponent - 1, true, 3);
    return text;
}

// Format

class TFormatter {
public:
    // Holds a view of the format and the caller's argument list, which must both stay alive until
    // Run returns.
    TFormatter(std::string_view format, std::initializer_list<TVarRec> args) : FFormat(format), FArgs(args) {}

    // Copies the text between percent signs, turns "%%" into one '%', and hands every other
    // percent to Specifier, which moves FPos past the specifier: "a%%b%dc" with 7 gives "a%b7c".
    std::string Run()
    {
        std::string out;
        out.reserve(FFormat.size() + 16);
        for (size_t pos = 0; pos < FFormat.size();) {
            const size_t percent = FFormat.find('%', pos);
            // With no '%' left, npos as the length takes the rest of the format.
            out.append(FFormat.substr(pos, percent == std::string_view::npos ? percent : percent - pos));
            if (percent == std::string_view::npos) break;
            FPos = percent + 1;
            if (FPos < FFormat.size() && FFormat[FPos] == '%') {
                out += '%';
                pos = FPos + 1;
                continue;
            }
            out += Specifier();
            pos = FPos;
        }
        return out;
    }

private:
    // Being noreturn lets Convert's default case end without a return value.
    [[noreturn]] void Invalid() const
    {
        throw EConvertError("Format '" + std::string(FFormat) + "' invalid or incompatible with argument");
    }

    // Arguments are taken in order from FArgIndex, which an index specifier can move backwards or
    // forwards.
    const TVarRec& NextArgument()
    {
        if (FArgIndex >= FArgs.size())
            throw EConvertError("No argument for format '" + std::string(FFormat) + "'");
        return FArgs.begin()[FArgIndex++];
    }

    bool AtDigitOrStar() const
    {
        return FPos < FFormat.size() && (FFormat[FPos] == '*' || (FFormat[FPos] >= '0' && FFormat[FPos] <= '9'));
    }

    // A decimal number or "*" (an Integer argument); -1 when neither stands here.
    int Number()
    {
        if (!AtDigitOrStar()) return -1;
        if (FFormat[FPos] == '*') {
            ++FPos;
            const TVarRec& arg = NextArgument();
            // A '*' takes only a vtInteger argument; a vtInt64 is rejected.
            if (arg.Kind() != TVarRec::vtInteger) Invalid();
            return static_cast<int>(arg.AsInt64());
        }
        int value = 0;
        while (FPos < FFormat.size() && FFormat[FPos] >= '0' && FFormat[FPos] <= '9') {
            value = value * 10 + (FFormat[FPos++] - '0');
            // Capping at a million keeps the running value inside int and stops huge padding from
            // being built.
            if (value > 1'000'000) Invalid();
        }
        return value;
    }

    std::string Specifier()
    {
        // An index is a number followed by ':'; otherwise the number is the width.
        size_t digitsEnd = FPos;
        while (digitsEnd < FFormat.size() && FFormat[digitsEnd] >= '0' && FFormat[digitsEnd] <= '9') ++digitsEnd;
        // A '*' also counts as an index when ':' follows it, as in "%*:d".
        if (FPos < FFormat.size() && FFormat[FPos] == '*') digitsEnd = FPos + 1;
        if (digitsEnd > FPos && digitsEnd < FFormat.size() && FFormat[digitsEnd] == ':') {
            const int index = Number();
            if (index < 0) Invalid();
            // Later specifiers continue from index + 1, so "%1:s %s" prints the second argument
            // and then the third.
            FArgIndex = static_cast<size_t>(index);
            ++FPos;
        }
        bool left = false;
        // A '-' flag puts the padding on the right.
        if (FPos < FFormat.size() && FFormat[FPos] == '-') {
            left = true;
            ++FPos;
        }
        const int width = Number();
        int precision = -1;
        if (FPos < FFormat.size() && FFormat[FPos] == '.') {
            ++FPos;
            // A '.' with no number gives precision 0, not the -1 that means no precision was
            // given.
            precision = std::max(Number(), 0);
        }
        // A format that ends before the type letter is invalid.
        if (FPos >= FFormat.size()) Invalid();
        const char type = AsciiLower(FFormat[FPos++]);
        std::string text = Convert(type, precision, NextArgument());
        // Width only pads with spaces and never cuts a longer text.
        if (width > static_cast<int>(text.size()))
            text.insert(left ? text.end() : text.begin(), width - text.size(), ' ');
        return text;
    }

    std::string Convert(char type, int precision, const TVarRec& arg) const
    {
        const bool isInteger = arg.Kind() == TVarRec::vtInteger || arg.Kind() == TVarRec::vtInt64;
        // %u and %x show the bits of the argument's own width.
        const uint64_t bits = arg.Kind() == TVarRec::vtInteger ? static_cast<uint32_t>(arg.AsInt64())
                                                               : static_cast<uint64_t>(arg.AsInt64());
        switch (type) {
        case 'd':
            if (!isInteger) Invalid();
            // Precision acts as the minimum number of digits; -1 pads nothing.
            return SignedToText(arg.AsInt64(), precision);
        case 'u':
            if (!isInteger) Invalid();
            return UnsignedToText(bits, 10, precision);
        case 'x':
            if (!isInteger) Invalid();
            return UnsignedToText(bits, 16, precision);
        case 'f':
            if (arg.Kind() != TVarRec::vtExtended) Invalid();
            // %f defaults to 2 decimals and allows at most 18.
            return FixedText(arg.AsExtended(), precision < 0 ? 2 : std::min(precision, 18));
        case 'e':
        case 'g': {
            if (arg.Kind() != TVarRec::vtExtended) Invalid();
            // A precision that is missing, 0 or above 18 falls back to 15 significant digits; %g
            // uses three exponent digits.
            const int digits = precision < 1 || precision > 18 ? 15 : precision;
            return type == 'e' ? ExponentText(arg.AsExtended(), digits) : GeneralText(arg.AsExtended(), digits, 3);
        }
        case 's':
            if (arg.Kind() != TVarRec::vtString) Invalid();
            // A precision cuts the string to that many bytes, which can split a multibyte UTF-8
            // character.
            return std::string(precision < 0 ? arg.AsString() : arg.AsString().substr(0, precision));
        default:
            Invalid();
        }
    }

    std::string_view FFormat;
    std::initializer_list<TVarRec> FArgs;
    size_t FPos = 0;
    size_t FArgIndex = 0;
};

// The C locale for strtod, which tells overflow and underflow apart where from_chars does not.
locale_t CLocale()
{
    // Created on the first call and kept for the life of the process.
    static const locale_t locale = newlocale(LC_ALL_MASK, "C", nullptr);
    return locale;
}

} // namespace

std::string Format(std::string_view format, std::initializer_list<TVarRec> args)
{
    return TFormatter(format, args).Run();
}

std::string IntToStr(int64_t value)
{
    return SignedToText(value, 0);
}

// This overload takes the 32 bits as unsigned, so -1 gives "FFFFFFFF", not sixteen F's.
std::string IntToHex(int32_t value, int digits)
{
    return UnsignedToText(static_cast<uint32_t>(value), 16, digits);
}

std::string IntToHex(int64_t value, int digits)
{
    return UnsignedToText(static_cast<uint64_t>(value), 16, digits);
}

std::string FloatToStr(double value)
{
    // Uses 15 significant digits and no exponent padding: 0.1 gives "0.1" and 1e20 gives "1E20".
    return GeneralText(value, 15, 0);
}

// Text to number

bool TryStrToInt(std::string_view text, int32_t& value)
{
    // Accepts leading spaces and tabs, one sign, then only decimal digits up to the end. Trailing
    // blanks, empty text or a bare sign fail.
    const char* at = text.data();
    const char* const end = at + text.size();
    while (at < end && (*at == ' ' || *at == '\t')) ++at;
    const bool negative = at < end && *at == '-';
    if (at < end && (*at == '-' || *at == '+')) ++at;
    if (at == end) return false;
    // Digits alone up to the end. Eighteen of them cannot overflow the sum; beyond that, leading zeros are no
    // digits of the size, which is checked as it grows.
    uint64_t magnitude = 0;
    const bool checked = end - at > 18;
    for (; at < end; ++at) {
        const unsigned digit = static_cast<unsigned char>(*at) - unsigned('0');
        if (digit > 9) return false;
        magnitude = magnitude * 10 + digit;
        // Stopping once the value passes 2^31 keeps a long digit run from wrapping the 64-bit sum.
        if (checked && magnitude > uint64_t(INT32_MAX) + 1) return false;
    }
    // The negative side reaches one further: "-2147483648" passes and "2147483648" fails.
    if (magnitude > uint64_t(INT32_MAX) + negative) return false;
    // value is written only here, on success.
    value = static_cast<int32_t>(negative ? -static_cast<int64_t>(magnitude) : static_cast<int64_t>(magnitude));
    return true;
}

int32_t StrToInt(std::string_view text)
{
    int32_t value = 0;
    if (!TryStrToInt(text, value)) throw EConvertError("'" + std::string(text) + "' is not a valid integer value");
    return value;
}

int32_t StrToIntDef(std::string_view text, int32_t defaultValue)
{
    int32_t value = 0;
    return TryStrToInt(text, value) ? value : defaultValue;
}

// Accepts surrounding blanks, an optional sign, at least one mantissa digit with at most one '.'
// or ',' as the separator, and an optional exponent that has digits: " +1,5e3 " reads 1500 and
// ".5" reads 0.5, while "1e" and "." fail.
bool TryStrToFloat(std::string_view text, double& value)
{
    while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
    // Check the shape first: the standard parsers also take hexadecimal, "inf" and "nan".
    size_t pos = 0;
    const auto skipDigits = [&] {
        const size_t from = pos;
        while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') ++pos;
        return pos - from;
    };
    const bool plus = !text.empty() && text[0] == '+';
    if (!text.empty() && (text[0] == '+' || text[0] == '-')) ++pos;
    size_t mantissaDigits = skipDigits();
    size_t comma = std::string_view::npos;
    if (pos < text.size() && (text[pos] == '.' || text[pos] == ',')) {
        if (text[pos] == ',') comma = pos;
        ++pos;
        mantissaDigits += skipDigits();
    }
    if (mantissaDigits == 0) return false;
    if (pos < text.size() && (text[pos] == 'e' || text[pos] == 'E')) {
        if (++pos < text.size() && (text[pos] == '+' || text[pos] == '-')) ++pos;
        if (skipDigits() == 0) return false;
    }
    if (pos != text.size()) return false;

    // from_chars takes neither a leading '+' nor ','.
    std::string normalized;
    if (plus || comma != std::string_view::npos) {
        normalized.assign(text.substr(plus ? 1 : 0));
        // The comma's index shifts by one when the leading '+' has been dropped.
        if (comma != std::string_view::npos) normalized[comma - (plus ? 1 : 0)] = '.';
        text = normalized;
    }
    double parsed;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), parsed);
    // Overflow fails, while an underflow is kept as whatever strtod yields.
    if (result.ec == std::errc::result_out_of_range) {
        // Overflow fails; an underflow reads as its tiny value or zero, which strtod tells apart.
        const std::string copy(text);
        parsed = strtod_l(copy.c_str(), nullptr, CLocale());
        if (std::isinf(parsed)) return false;
    }
    value = parsed;
    return true;
}

double StrToFloat(std::string_view text)
{
    double value = 0;
    if (!TryStrToFloat(text, value))
        throw EConvertError("'" + std::string(text) + "' is not a valid floating point value");
    return value;
}

// Text

std::string Trim(std::string_view text)
{
    // Blanks are judged as in IsBlank, so control bytes are trimmed as well.
    size_t first = 0, last = text.size();
    while (first < last && IsBlank(text[first])) ++first;
    while (last > first && IsBlank(text[last - 1])) --last;
    return std::string(text.substr(first, last - first));
}

// Only ASCII letters change; bytes of non-ASCII characters are kept as they are.
std::string UpperCase(std::string_view text)
{
    std::string result(text);
    for (char& c : result)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    return result;
}

std::string LowerCase(std::string_view text)
{
    std::string result(text);
    for (char& c : result) c = AsciiLower(c);
    return result;
}

// Case-insensitive for ASCII letters only, and the byte lengths must match.
bool SameText(std::string_view a, std::string_view b)
{
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
    return true;
}

// Compares code point by code point after lowercasing, answering -1, 0 or 1. When both current
// bytes are ASCII they are folded directly; otherwise one code point is decoded from each side,
// and invalid bytes read as U+FFFD. A text that matches the start of a longer one sorts first.
int AnsiCompareText(std::string_view a, std::string_view b)
{
    size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        char32_t ca, cb;
        if (static_cast<unsigned char>(a[i]) < 0x80 && static_cast<unsigned char>(b[j]) < 0x80) {
            ca = static_cast<unsigned char>(AsciiLower(a[i++]));
            cb = static_cast<unsigned char>(AsciiLower(b[j++]));
        } else {
            ca = UnicodeLowerCase(NextUtf8CodePoint(a, i));
            cb = UnicodeLowerCase(NextUtf8CodePoint(b, j));
        }
        if (ca != cb) return ca < cb ? -1 : 1;
    }
    if (i < a.size()) return 1;
    return j < b.size() ? -1 : 0;
}

// Rounding

namespace {

// Int64 holds [-2^63, 2^63); NaN fails both comparisons.
bool FitsInt64(double value)
{
    return value >= -9223372036854775808.0 && value < 9223372036854775808.0;
}

} // namespace

int64_t Round(double value)
{
    // nearbyint uses the current rounding mode, which by default sends halves to even: 2.5 gives 2
    // and 3.5 gives 4.
    const double rounded = std::nearbyint(value);
    // NaN, infinities and out-of-range values give IndefiniteInteger instead of an undefined cast.
    return FitsInt64(rounded) ? static_cast<int64_t>(rounded) : IndefiniteInteger;
}

int64_t Trunc(double value)
{
    // Rounds toward zero, so -2.7 gives -2.
    const double truncated = std::trunc(value);
    return FitsInt64(truncated) ? static_cast<int64_t>(truncated) : IndefiniteInteger;
}

// Clock

int64_t MonotonicNanoseconds()
{
    timespec now;
    // The monotonic clock does not move with wall-clock changes, so only differences between
    // readings are meaningful.
    clock_gettime(CLOCK_MONOTONIC, &now);
    // Widening tv_sec before multiplying keeps the product from overflowing a narrower time_t.
    return static_cast<int64_t>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

int64_t MonotonicMilliseconds()
{
    return MonotonicNanoseconds() / 1'000'000;
}
