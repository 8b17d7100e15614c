// The game's benchmarks read and write files of a data folder made once per benchmark file and removed at exit,
// beside plain line splits and plain parses of the same files.
#pragma once

#include "UGH_data.h"

#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

// A fresh data folder, filled by fill on the first call; each call site (each fill) has a folder of its own.
// Every call makes it the game's folder (language "en"), since benchmarks of other files run in between.
template <class TFill> const std::filesystem::path& BenchDataFolder(TFill fill)
{
    static const std::filesystem::path folder = [&] {
        std::string pattern = (std::filesystem::temp_directory_path() / "mirefall_bench_XXXXXX").string();
        std::filesystem::path made = mkdtemp(pattern.data());
        gamedir = made.string();
        fill(made);
        return made;
    }();
    // Registered once the folder is made, so that the removal runs before the folder's name is destroyed.
    static const bool removedAtExit = (std::atexit([] { std::filesystem::remove_all(folder); }), true);
    (void)removedAtExit;
    gamedir = folder.string();
    lng = "en";
    return folder;
}

// The lines of a file as a plain std::getline split gives them, CR LF or LF.
inline std::vector<std::string> PlainSplit(const std::string& fileName)
{
    std::vector<std::string> lines;
    std::ifstream in(fileName, std::ios::binary);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(std::move(line));
    }
    return lines;
}

namespace PlainLines {

enum TKind : uint8_t { cInteger, cReal, cText };

// Whether the whole line is a value of T, and the value.
template <class T> bool Converts(std::string_view line, T& value)
{
    const char* end = line.data() + line.size();
    const auto [at, error] = std::from_chars(line.data(), end, value);
    return error == std::errc() && at == end && !line.empty();
}

// The kind of a line: an integer, else a real, else a text.
inline TKind KindOf(std::string_view line)
{
    int32_t whole;
    double real;
    return Converts(line, whole) ? cInteger : Converts(line, real) ? cReal : cText;
}

// The whole file's bytes.
inline std::string Read(const std::string& fileName)
{
    std::ifstream in(fileName, std::ios::binary | std::ios::ate);
    std::string bytes(static_cast<size_t>(in.tellg()), '\0');
    in.seekg(0);
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return bytes;
}

// Each line of bytes without its CR LF or LF.
template <class F> void ForEachLine(const std::string& bytes, F each)
{
    const char* at = bytes.data();
    const char* const end = at + bytes.size();
    while (at < end) {
        const char* next = static_cast<const char*>(std::memchr(at, '\n', static_cast<size_t>(end - at)));
        const char* lineEnd = next ? next : end;
        const char* valueEnd = lineEnd > at && lineEnd[-1] == '\r' ? lineEnd - 1 : lineEnd;
        each(std::string_view(at, static_cast<size_t>(valueEnd - at)));
        at = next ? next + 1 : end;
    }
}

} // namespace PlainLines

// A plain parse of a file of one value a line, as a reader that knows each line's field parses it: the kind of
// every line (integer, real or text) is learnt once from the file; Parse then reads the whole file in one go and
// converts each line by its kind, integers and reals with std::from_chars, texts taken where they lie.
class TPlainLineParse {
public:
    explicit TPlainLineParse(std::string fileName) : FFileName(std::move(fileName))
    {
        PlainLines::ForEachLine(PlainLines::Read(FFileName),
                                [this](std::string_view line) { FKinds.push_back(PlainLines::KindOf(line)); });
    }

    // The sum of the integers and reals and of the texts' lengths (so that nothing is left unread).
    double Parse()
    {
        using namespace PlainLines;
        FBytes = Read(FFileName);
        double sum = 0;
        size_t index = 0;
        ForEachLine(FBytes, [&](std::string_view line) {
            switch (index < FKinds.size() ? FKinds[index] : cText) {
            case cInteger: {
                int32_t value = 0;
                Converts(line, value);
                sum += value;
                break;
            }
            case cReal: {
                double value = 0;
                Converts(line, value);
                sum += value;
                break;
            }
            case cText: sum += static_cast<double>(line.size()); break;
            }
            ++index;
        });
        return sum;
    }
    size_t Lines() const { return FKinds.size(); }

private:
    std::string FFileName;
    std::string FBytes;
    std::vector<PlainLines::TKind> FKinds;
};

// A plain formatting of a file of one value a line, as a writer that knows each line's field formats it: the
// values are read once from the file, each by its kind; Format then writes every line anew, integers and reals
// with std::to_chars, texts copied, each line ended by CR LF.
class TPlainLineFormat {
public:
    explicit TPlainLineFormat(const std::string& fileName)
    {
        PlainLines::ForEachLine(PlainLines::Read(fileName), [this](std::string_view line) {
            TValue value{.Kind = PlainLines::KindOf(line)};
            if (value.Kind == PlainLines::cInteger) PlainLines::Converts(line, value.Whole);
            else if (value.Kind == PlainLines::cReal) PlainLines::Converts(line, value.Real);
            else value.Text = line;
            FValues.push_back(std::move(value));
        });
    }

    // The file's text, formatted again.
    const std::string& Format()
    {
        FText.clear();
        char number[32];
        for (const TValue& value : FValues) {
            switch (value.Kind) {
            case PlainLines::cInteger:
                FText.append(number, std::to_chars(number, number + sizeof number, value.Whole).ptr);
                break;
            case PlainLines::cReal:
                FText.append(number, std::to_chars(number, number + sizeof number, value.Real).ptr);
                break;
            case PlainLines::cText: FText.append(value.Text); break;
            }
            FText.append("\r\n");
        }
        return FText;
    }

private:
    struct TValue {
        PlainLines::TKind Kind = PlainLines::cText;
        int32_t Whole = 0;
        double Real = 0;
        std::string Text{};
    };
    std::vector<TValue> FValues;
    std::string FText;
};

// The level build's meshes: a box of side 20 centred at the origin (8 corners, 12 triangles) for walls and doors,
// and a 20 x 20 square at height 0 for floors.
inline constexpr const char* cBenchBoxMesh = "v -10 -10 -10\nv 10 -10 -10\nv 10 10 -10\nv -10 10 -10\n"
                                             "v -10 -10 10\nv 10 -10 10\nv 10 10 10\nv -10 10 10\n"
                                             "f 1 3 2\nf 1 4 3\nf 5 6 7\nf 5 7 8\nf 1 2 6\nf 1 6 5\n"
                                             "f 2 3 7\nf 2 7 6\nf 3 4 8\nf 3 8 7\nf 4 1 5\nf 4 5 8\n";
inline constexpr const char* cBenchSquareMesh = "v -10 -10 0\nv 10 -10 0\nv 10 10 0\nv -10 10 0\nf 1 2 3\nf 1 3 4\n";

// A dense 100 x 100 level "full": walls around 10 x 10 rooms, doors, sprites, every free mesh a moving pillar.
inline TLevelData DenseBenchLevel()
{
    TLevelData level;
    level.mapmaxx = level.mapmaxy = 99;
    ClearLevelTables(level);
    level.mapid = "full";
    level.startx = level.starty = 1;
    for (int32_t x = 0; x <= 99; ++x)
        for (int32_t y = 0; y <= 99; ++y) {
            lcell& cell = level.levelgrid[x][y];
            cell.wall = x % 10 == 0 || y % 10 == 0;
            cell.passable = !cell.wall;
            cell.door = !cell.wall && (x + y) % 17 == 0;
            cell.spritename = (x + y) % 7 == 0 ? "spr_barrel1" : "0";
            cell.plz = 10;
        }
    for (freemesh& mesh : level.mapfreemeshes) {
        mesh.enabled = true;
        mesh.name = "pillar";
        mesh.spd = 1.5;
    }
    return level;
}
