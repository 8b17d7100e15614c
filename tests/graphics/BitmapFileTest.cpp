// BMP reading of every bit depth and compression from bytes built here, writing and reading back, and
// damaged files.
#include "FixturePictures.h"
#include "Graphics.h"
#include "Streams.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

namespace {

void Put16(std::string& s, uint32_t v)
{
    s += char(v & 0xFF);
    s += char((v >> 8) & 0xFF);
}
void Put32(std::string& s, uint32_t v)
{
    Put16(s, v & 0xFFFF);
    Put16(s, v >> 16);
}

struct BmpLayout {
    BmpLayout(int32_t w, int32_t h, int bits, uint32_t comp = 0, std::string data = {})
        : width(w), height(h), bitCount(bits), compression(comp), pixels(std::move(data))
    {
    }
    int32_t width, height; // negative height: rows from the top
    int bitCount;
    uint32_t compression;
    std::vector<uint32_t> palette;    // 0x00RRGGBB
    std::vector<uint32_t> extraMasks; // written after a 40-byte header
    std::vector<uint32_t> v4Masks;    // red, green, blue, alpha in a 108-byte header
    std::string pixels; // as stored
    bool coreHeader = false;          // the 12-byte header with 3-byte palette entries
};

std::string MakeBmp(const BmpLayout& layout)
{
    std::string info;
    if (layout.coreHeader) {
        Put32(info, 12);
        Put16(info, layout.width);
        Put16(info, layout.height);
        Put16(info, 1);
        Put16(info, layout.bitCount);
    } else {
        Put32(info, layout.v4Masks.empty() ? 40 : 108);
        Put32(info, layout.width);
        Put32(info, uint32_t(layout.height));
        Put16(info, 1);
        Put16(info, layout.bitCount);
        Put32(info, layout.compression);
        Put32(info, uint32_t(layout.pixels.size()));
        Put32(info, 3780);
        Put32(info, 3780);
        Put32(info, uint32_t(layout.palette.size()));
        Put32(info, 0);
        if (!layout.v4Masks.empty()) {
            for (uint32_t m : layout.v4Masks) Put32(info, m);
            info.append(108 - info.size(), '\0');
        }
        for (uint32_t m : layout.extraMasks) Put32(info, m);
    }
    for (uint32_t c : layout.palette) {
        info += char(c & 0xFF), info += char((c >> 8) & 0xFF), info += char((c >> 16) & 0xFF);
        if (!layout.coreHeader) info += '\0';
    }
    std::string file = "BM";
    Put32(file, uint32_t(14 + info.size() + layout.pixels.size()));
    Put32(file, 0);
    Put32(file, uint32_t(14 + info.size()));
    return file + info + layout.pixels;
}

void Load(TBitmap& bitmap, const std::string& bytes)
{
    TStringStream stream(bytes);
    bitmap.LoadFromStream(stream);
}

// B, G, R of a pixel as 0x00RRGGBB.
uint32_t Rgb(const TBitmap& bitmap, int x, int y)
{
    const uint8_t* p = bitmap.ScanLine(y) + x * bitmap.BytesPerPixel();
    return uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
}

const std::array<uint32_t, 16> Palette16 = {0x000000, 0xFFFFFF, 0xFF0000, 0x00FF00, 0x0000FF, 0x123456,
                                            0x654321, 0x808080, 0x102030, 0x405060, 0x708090, 0xA0B0C0,
                                            0xD0E0F0, 0x0F0F0F, 0xF0F0F0, 0x777777};

// A run-length picture (RLE8 at 8 bits, RLE4 at 4) with the 16-colour palette.
BmpLayout RleLayout(int32_t w, int32_t h, int bits, std::string data)
{
    BmpLayout layout(w, h, bits, bits == 8 ? 1 : 2, std::move(data));
    layout.palette.assign(Palette16.begin(), Palette16.end());
    return layout;
}

const BmpLayout Rle8Sample = RleLayout(4, 3, 8,
                                       std::string("\x03\x02" "\x00\x00"                 // bottom row: 2 2 2 .
                                                   "\x00\x03\x04\x05\x06\x00" "\x00\x00" // middle row: 4 5 6 .
                                                   "\xC8\x07"                             // top row: 200 cut to 4
                                                   "\x00\x01", 16));
const BmpLayout Rle4Sample = RleLayout(5, 2, 4,
                                       std::string("\x05\x12" "\x00\x00"         // bottom row: 1 2 1 2 1
                                                   "\x00\x03\x34\x50" "\x00\x01", // top row: 3 4 5, the rest 0
                                                   10));
// A move to (2, 1), then one pixel.
const BmpLayout DeltaSample = RleLayout(3, 2, 8, std::string("\x00\x02\x02\x01" "\x01\x03" "\x00\x01", 8));

} // namespace

// A 5 x 2 picture (odd width: padded rows) of palette indices at 1, 4 and 8 bits, stored from the bottom.
TEST(BitmapFile, ReadsPaletteDepths)
{
    for (int bits : {1, 4, 8}) {
        SCOPED_TRACE(bits);
        const int colours = std::min(1 << bits, 16);
        auto index = [&](int x, int y) { return (x + 3 * y) % colours; };
        BmpLayout layout(5, 2, bits);
        layout.palette.assign(Palette16.begin(), Palette16.begin() + colours);
        const int stride = ((5 * bits + 31) / 32) * 4;
        for (int fileRow = 0; fileRow < 2; ++fileRow) {
            std::string row(stride, '\0');
            for (int x = 0; x < 5; ++x) {
                const int bit = x * bits;
                row[bit / 8] = char(uint8_t(row[bit / 8]) | index(x, 1 - fileRow) << (8 - bits - bit % 8));
            }
            layout.pixels += row;
        }
        TBitmap bitmap;
        Load(bitmap, MakeBmp(layout));
        ASSERT_EQ(bitmap.Width(), 5);
        ASSERT_EQ(bitmap.Height(), 2);
        EXPECT_EQ(bitmap.PixelFormat(), pf24bit);
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 5; ++x) EXPECT_EQ(Rgb(bitmap, x, y), Palette16[index(x, y)]) << x << "," << y;
    }
}

TEST(BitmapFile, ReadsCoreHeaderWithThreeBytePalette)
{
    BmpLayout layout(2, 1, 8);
    layout.coreHeader = true;
    layout.palette = {0x112233, 0x445566};
    layout.pixels = std::string("\x01\x00\x00\x00", 4);
    TBitmap bitmap;
    Load(bitmap, MakeBmp(layout));
    EXPECT_EQ(Rgb(bitmap, 0, 0), 0x445566u);
    EXPECT_EQ(Rgb(bitmap, 1, 0), 0x112233u);
}

TEST(BitmapFile, ReadsSixteenBitsPlainAndBitFields)
{
    struct Case {
        uint32_t compression;
        std::vector<uint32_t> masks;
        uint16_t pixel;
        uint32_t rgb;
    };
    const Case cases[] = {
        {0, {}, 0x7C00, 0xFF0000},                       // 5-5-5
        {0, {}, 0x4210, 0x838383},                       // 16 of 31 in each channel: 131
        {3, {0xF800, 0x07E0, 0x001F}, 0x07E0, 0x00FF00}, // 5-6-5 green
        {3, {0xF800, 0x07E0, 0x001F}, 0x001F, 0x0000FF},
    };
    for (const Case& c : cases) {
        BmpLayout layout(1, 1, 16, c.compression);
        layout.extraMasks = c.masks;
        layout.pixels = std::string(4, '\0');
        layout.pixels[0] = char(c.pixel & 0xFF);
        layout.pixels[1] = char(c.pixel >> 8);
        TBitmap bitmap;
        Load(bitmap, MakeBmp(layout));
        EXPECT_EQ(Rgb(bitmap, 0, 0), c.rgb) << std::hex << c.pixel;
    }
}

TEST(BitmapFile, ReadsTwentyFourBitsFromEitherEnd)
{
    // Two rows of one pixel each: red stored first.
    const std::string rows = std::string("\x00\x00\xFF\x00", 4) + std::string("\xFF\x00\x00\x00", 4);
    TBitmap bottomUp, topDown;
    Load(bottomUp, MakeBmp(BmpLayout(1, 2, 24, 0, rows)));
    Load(topDown, MakeBmp(BmpLayout(1, -2, 24, 0, rows)));
    EXPECT_EQ(Rgb(bottomUp, 0, 0), 0x0000FFu); // the last stored row is the top
    EXPECT_EQ(Rgb(bottomUp, 0, 1), 0xFF0000u);
    EXPECT_EQ(Rgb(topDown, 0, 0), 0xFF0000u);
    EXPECT_EQ(Rgb(topDown, 0, 1), 0x0000FFu);
}

TEST(BitmapFile, ThirtyTwoBitsKeepAlphaOrTakeItFromTheMask)
{
    const std::string pixel("\x10\x20\x30\x40", 4);
    BmpLayout v4(1, 1, 32, 3, pixel), v3(1, 1, 32, 3, pixel);
    v4.v4Masks = {0xFF0000, 0xFF00, 0xFF, 0xFF000000};
    v3.extraMasks = {0xFF0000, 0xFF00, 0xFF};
    TBitmap plain, fields, fieldsNoAlpha;
    Load(plain, MakeBmp(BmpLayout(1, 1, 32, 0, pixel)));
    Load(fields, MakeBmp(v4));
    Load(fieldsNoAlpha, MakeBmp(v3));
    for (TBitmap* b : {&plain, &fields, &fieldsNoAlpha}) {
        EXPECT_EQ(b->PixelFormat(), pf32bit);
        EXPECT_EQ(Rgb(*b, 0, 0), 0x302010u);
    }
    EXPECT_EQ(plain.ScanLine(0)[3], 0x40);
    EXPECT_EQ(fields.ScanLine(0)[3], 0x40);
    EXPECT_EQ(fieldsNoAlpha.ScanLine(0)[3], 255);
}

// RLE8 and RLE4: runs, end of line, a delta move, literal packets (padded), runs that would overrun the row.
TEST(BitmapFile, ReadsRunLengthEncoding)
{
    TBitmap bitmap;
    Load(bitmap, MakeBmp(Rle8Sample));
    const int expected8[3][4] = {{7, 7, 7, 7}, {4, 5, 6, 0}, {2, 2, 2, 0}};
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x) EXPECT_EQ(Rgb(bitmap, x, y), Palette16[expected8[y][x]]) << x << "," << y;

    Load(bitmap, MakeBmp(Rle4Sample));
    const int expected4[2][5] = {{3, 4, 5, 0, 0}, {1, 2, 1, 2, 1}};
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 5; ++x) EXPECT_EQ(Rgb(bitmap, x, y), Palette16[expected4[y][x]]) << x << "," << y;

    Load(bitmap, MakeBmp(DeltaSample));
    EXPECT_EQ(Rgb(bitmap, 2, 0), Palette16[3]);
    EXPECT_EQ(Rgb(bitmap, 0, 0), Palette16[0]);
}

TEST(BitmapFile, WriteThenReadGivesTheSamePixels)
{
    for (TPixelFormat format : {pf24bit, pf32bit}) {
        TBitmap original;
        original.SetPixelFormat(format);
        original.SetSize(5, 3);
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 5 * original.BytesPerPixel(); ++x) original.ScanLine(y)[x] = uint8_t(17 * x + 59 * y);
        TMemoryStream stream;
        original.SaveToStream(stream);
        // 32 bits go with the larger header that holds their masks.
        const int stride = format == pf24bit ? 16 : 20;
        EXPECT_EQ(stream.Size(), (format == pf24bit ? 54 : 122) + 3 * stride);
        stream.SetPosition(0);
        TBitmap copy;
        copy.LoadFromStream(stream);
        ASSERT_EQ(copy.PixelFormat(), format);
        ASSERT_EQ(copy.Width(), 5);
        for (int y = 0; y < 3; ++y)
            EXPECT_EQ(std::memcmp(copy.ScanLine(y), original.ScanLine(y), 5 * original.BytesPerPixel()), 0);
    }
}

namespace {

// Files of one kind of pixel data as other programs write them: 3 x 2 pixels (rows padded), from the bottom and,
// where the kind allows, from the top; every header that kind may come with; pixels of varied bytes and pixels all
// 0 (alpha 0 throughout where there is alpha). Empty when the kind is one this helper cannot write.
std::vector<BmpLayout> LayoutsOf(const TBmpPixelFormat& format)
{
    constexpr int32_t w = 3, h = 2;
    const bool rle = format.Compression == 1 || format.Compression == 2;
    // Each variant's masks: written after the 40-byte header, or in the 108-byte one.
    struct TMasks {
        std::vector<uint32_t> extra, v4;
    };
    std::vector<TMasks> maskSets;
    switch (format.Compression) {
    case 0:
    case 1:
    case 2: maskSets = {{}}; break;
    case 3:
        maskSets = format.BitCount == 16
                       ? std::vector<TMasks>{{{0x7C00, 0x3E0, 0x1F}, {}},
                                             {{0xF800, 0x7E0, 0x1F}, {}},
                                             {{}, {0x7C00, 0x3E0, 0x1F, 0x8000}},
                                             {{}, {0xF00, 0xF0, 0xF, 0xF000}}}
                       : std::vector<TMasks>{{{0xFF0000, 0xFF00, 0xFF}, {}},
                                             {{}, {0xFF0000, 0xFF00, 0xFF, 0xFF000000}},
                                             {{}, {0x3FF00000, 0xFFC00, 0x3FF, 0xC0000000}}};
        break;
    case 6:
        maskSets = {{format.BitCount == 16 ? std::vector<uint32_t>{0x7C00, 0x3E0, 0x1F, 0x8000}
                                           : std::vector<uint32_t>{0xFF0000, 0xFF00, 0xFF, 0xFF000000},
                     {}}};
        break;
    default: return {};
    }
    const int colours = format.BitCount <= 8 ? std::min(1 << format.BitCount, 16) : 0;
    std::vector<BmpLayout> layouts;
    for (const TMasks& masks : maskSets)
        for (const bool varied : {true, false})
            for (const bool topDown : {false, true}) {
                if (topDown && rle) continue;
                BmpLayout layout(w, topDown ? -h : h, format.BitCount, format.Compression);
                layout.extraMasks = masks.extra;
                layout.v4Masks = masks.v4;
                layout.palette.assign(Palette16.begin(), Palette16.begin() + colours);
                const auto index = [&](int x, int row) { return varied ? (x + 2 * row + 1) % colours : 0; };
                for (int row = 0; row < h; ++row) {
                    if (rle) {
                        // One run of a pixel each, then the end of the line.
                        for (int x = 0; x < w; ++x)
                            layout.pixels += {'\x01', char(index(x, row) << (format.Compression == 2 ? 4 : 0))};
                        layout.pixels += std::string("\x00\x00", 2);
                        continue;
                    }
                    std::string bytes(((w * format.BitCount + 31) / 32) * 4, '\0');
                    for (int x = 0; x < w; ++x) {
                        if (colours) {
                            const int bit = x * format.BitCount;
                            bytes[bit / 8] = char(uint8_t(bytes[bit / 8]) |
                                                  index(x, row) << (8 - format.BitCount - bit % 8));
                        } else {
                            for (int k = 0; k < format.BitCount / 8; ++k)
                                bytes[x * format.BitCount / 8 + k] = char(varied ? 37 * (x * 4 + k) + 101 * row + 11 : 0);
                        }
                    }
                    layout.pixels += bytes;
                }
                if (rle) layout.pixels += std::string("\x00\x01", 2);
                layouts.push_back(layout);
                // The old 12-byte header takes the plain kinds it has, stored from the bottom.
                if (format.Compression == 0 && format.BitCount != 16 && format.BitCount != 32 && !topDown) {
                    layout.coreHeader = true;
                    layouts.push_back(layout);
                }
            }
    return layouts;
}

} // namespace

// Whatever kind of pixel data the reader takes, the bitmap it reads writes a file that reads back to the same
// pixels in the same format: a plain 32-bit file whose alpha is 0 throughout must not come back opaque, nor an alpha
// mask's 0 alpha.
TEST(BitmapFile, EveryReadFormatWritesWhatReadsBack)
{
    ASSERT_FALSE(BmpPixelFormats().empty());
    for (const TBmpPixelFormat& format : BmpPixelFormats()) {
        SCOPED_TRACE(std::to_string(format.BitCount) + " bits, compression " + std::to_string(format.Compression));
        const std::vector<BmpLayout> layouts = LayoutsOf(format);
        ASSERT_FALSE(layouts.empty()) << "no file of this kind to read";
        for (size_t variant = 0; variant < layouts.size(); ++variant) {
            SCOPED_TRACE("variant " + std::to_string(variant));
            TBitmap read;
            ASSERT_NO_THROW(Load(read, MakeBmp(layouts[variant])));
            TMemoryStream written;
            read.SaveToStream(written);
            written.SetPosition(0);
            TBitmap again;
            again.LoadFromStream(written);
            ASSERT_EQ(again.PixelFormat(), read.PixelFormat());
            ASSERT_EQ(again.Width(), read.Width());
            ASSERT_EQ(again.Height(), read.Height());
            for (int32_t y = 0; y < read.Height(); ++y)
                EXPECT_EQ(std::memcmp(again.ScanLine(y), read.ScanLine(y), size_t(read.Width()) * read.BytesPerPixel()),
                          0)
                    << "row " << y;
        }
    }
}

TEST(BitmapFile, DamagedFilesRaiseAndKeepTheBitmap)
{
    BmpLayout layout(3, 2, 8);
    layout.palette = {0x112233, 0x445566};
    layout.pixels = std::string("\x01\x00\x01\x00\x00\x01\x00\x00", 8);
    const std::string good = MakeBmp(layout);

    TBitmap bitmap;
    bitmap.SetSize(2, 2);
    bitmap.ScanLine(0)[0] = 99;
    auto expectRefused = [&](const std::string& bytes) {
        EXPECT_THROW(Load(bitmap, bytes), EInvalidGraphic);
        EXPECT_EQ(bitmap.Width(), 2);
        EXPECT_EQ(bitmap.ScanLine(0)[0], 99);
    };
    for (size_t length = 0; length < good.size(); ++length) expectRefused(good.substr(0, length));

    auto patched = [&](size_t offset, uint32_t value) {
        std::string bytes = good;
        for (int k = 0; k < 4; ++k) bytes[offset + k] = char(value >> (8 * k));
        return bytes;
    };
    expectRefused("XM" + good.substr(2));
    expectRefused(patched(14, 20));         // unknown header size
    expectRefused(patched(28, 7));          // 7 bits per pixel
    expectRefused(patched(18, 100000));     // far too wide
    expectRefused(patched(18, 0x80000000)); // negative width
    BmpLayout gapped(1, 1, 16, 3, std::string(4, '\0'));
    gapped.extraMasks = {0x7C00, 0x3E0, 0x15}; // blue's bits not side by side
    expectRefused(MakeBmp(gapped));
    BmpLayout topDownRle(2, -2, 8, 1, std::string("\x00\x01", 2));
    topDownRle.palette = {0};
    expectRefused(MakeBmp(topDownRle));
}

// A run-length picture cut anywhere before its end-of-picture mark raises, as a cut plain one does; one whose
// last row ends with an end of line needs no mark.
TEST(BitmapFile, CutRunLengthFilesRaise)
{
    for (const BmpLayout* layout : {&Rle8Sample, &Rle4Sample, &DeltaSample}) {
        const std::string file = MakeBmp(*layout);
        for (size_t length = 0; length < file.size(); ++length) {
            TBitmap bitmap;
            EXPECT_THROW(Load(bitmap, file.substr(0, length)), EInvalidGraphic) << length;
        }
    }
    TBitmap bitmap;
    Load(bitmap, MakeBmp(RleLayout(2, 2, 8, std::string("\x02\x01" "\x00\x00" "\x02\x03" "\x00\x00", 8))));
    EXPECT_EQ(Rgb(bitmap, 1, 0), Palette16[3]);
}

// Bitmap files as other programs write them: 1-, 4- and 8-bit palettes, run-length encoded 4- and 8-bit
// pictures, 16-bit 5-6-5 bit fields, 24 and 32 bits, bottom-up and top-down, and the larger headers with an alpha
// mask.
TEST(BitmapFile, ThirdPartyFiles)
{
    using enum TFixturePattern;
    static const TFixturePicture cFiles[] = {
        {"bmp/mono1.bmp", Grey, 2},       {"bmp/grey8.bmp", Grey},
        {"bmp/palette4.bmp", Palette, 16}, {"bmp/palette4_topdown.bmp", Palette, 16},
        {"bmp/palette8.bmp", Palette},    {"bmp/rle4.bmp", Palette, 16},
        {"bmp/rle8.bmp", Palette},        {"bmp/rgb565.bmp", Palette, 256, 7},
        {"bmp/rgb24.bmp", Palette},       {"bmp/rgb24_topdown.bmp", Palette},
        {"bmp/rgba32.bmp", PaletteAlpha}, {"bmp/xrgb32.bmp", Palette},
        {"bmp/v5_argb32_bitfields_topdown.bmp", PaletteAlpha}, {"bmp/v5_argb1555_bitfields.bmp", Palette1555},
    };
    for (const TFixturePicture& picture : cFiles) {
        SCOPED_TRACE(picture.File);
        TBitmap bitmap;
        bitmap.LoadFromFile(FixturePath(picture.File));
        ExpectFixtureBitmap(picture, bitmap);
    }
}
