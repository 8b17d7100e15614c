// Bitmaps: pixel storage, size and format changes, and the BMP file format.
#include "Graphics.h"

#include "Streams.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

TBitmap::TBitmap() = default;

TBitmap::~TBitmap() = default;

// Sizes the bitmap for the format and zero-fills it: pf32bit takes 4 bytes a pixel and any other
// format 3. The size is checked before any field changes.
void TBitmap::Reallocate(int32_t width, int32_t height, TPixelFormat format)
{
    const int bytesPerPixel = format == pf32bit ? 4 : 3;
    CheckImageSize(uint64_t(width), uint64_t(height), bytesPerPixel);
    FWidth = width;
    FHeight = height;
    FPixelFormat = format;
    // Rows are padded to a multiple of 4 bytes, the BMP row layout, so SaveToStream can write scan
    // lines as they are. For width 5, 3 bytes a pixel gives 15, rounded up to 16; 4 bytes a pixel
    // gives 20, which stays 20.
    FStride = (width * bytesPerPixel + 3) & ~3;
    FPixels.assign(size_t(FStride) * size_t(height), 0);
}

// Moves the other bitmap's pixels and geometry here and leaves its buffer moved-from; the
// transparency flag is not taken. Changed runs once, after every field is set.
void TBitmap::TakePixels(TBitmap& other)
{
    EndPainting();
    FWidth = other.FWidth;
    FHeight = other.FHeight;
    FStride = other.FStride;
    FPixelFormat = other.FPixelFormat;
    FPixels = std::move(other.FPixels);
    Changed();
}

// Negative sizes clamp to 0, and an unchanged size returns without Changed. The overlapping
// top-left part is kept and the rest is zero: going from 10x4 to 6x8 copies 6 pixels of each of
// rows 0 to 3 and leaves rows 4 to 7 zero.
void TBitmap::SetSize(int32_t width, int32_t height)
{
    width = std::max(width, 0);
    height = std::max(height, 0);
    if (width == FWidth && height == FHeight) return;
    TBitmap resized;
    resized.Reallocate(width, height, FPixelFormat);
    const size_t keep = size_t(std::min(FWidth, width)) * BytesPerPixel();
    for (int32_t y = 0; y < std::min(FHeight, height); ++y)
        std::memcpy(resized.ScanLine(y), ScanLine(y), keep);
    TakePixels(resized);
}

void TBitmap::SetPixelFormat(TPixelFormat value)
{
    // Converts every pixel into a new buffer. Going to pf32bit copies the three colour bytes and
    // sets the fourth to 255; going to any other format drops the fourth byte.
    if (value == FPixelFormat) return;
    TBitmap converted;
    converted.Reallocate(FWidth, FHeight, value);
    for (int32_t y = 0; y < FHeight; ++y) {
        const uint8_t* src = ScanLine(y);
        uint8_t* dst = converted.ScanLine(y);
        for (int32_t x = 0; x < FWidth; ++x) {
            if (value == pf32bit) {
                dst[4 * x] = src[3 * x], dst[4 * x + 1] = src[3 * x + 1], dst[4 * x + 2] = src[3 * x + 2];
                dst[4 * x + 3] = 255;
            } else {
                dst[3 * x] = src[4 * x], dst[3 * x + 1] = src[4 * x + 1], dst[3 * x + 2] = src[4 * x + 2];
            }
        }
    }
    TakePixels(converted);
}

uint8_t* TBitmap::ScanLine(int32_t Row)
{
    // Shares the const version's bounds check and its EndPainting call.
    return const_cast<uint8_t*>(std::as_const(*this).ScanLine(Row));
}

const uint8_t* TBitmap::ScanLine(int32_t Row) const
{
    // A bitmap of height 0 has no scan line. Each access, read or write, goes through EndPainting
    // first.
    if (Row < 0 || Row >= FHeight) throw EInvalidGraphic("Scan line index out of range");
    EndPainting();
    return FPixels.data() + size_t(Row) * FStride;
}

TCanvas* TBitmap::Canvas()
{
    // The canvas is made on first use and is owned by the bitmap; later calls return the same one.
    if (!FCanvas) FCanvas = std::make_unique<TCanvas>(*this);
    return FCanvas.get();
}

void TBitmap::Assign(TPersistent* Source)
{
    // A non-bitmap source goes to TGraphic::Assign, and assigning a bitmap to itself does nothing.
    // The pixel vector is copied, so the source keeps its pixels. Unlike TakePixels, this also
    // copies the transparency flag.
    auto* bitmap = dynamic_cast<TBitmap*>(Source);
    if (!bitmap) {
        TGraphic::Assign(Source); // the source assigns itself (AssignTo)
        return;
    }
    if (bitmap == this) return;
    EndPainting();
    bitmap->EndPainting();
    FWidth = bitmap->FWidth;
    FHeight = bitmap->FHeight;
    FStride = bitmap->FStride;
    FPixelFormat = bitmap->FPixelFormat;
    FPixels = bitmap->FPixels;
    FTransparent = bitmap->FTransparent;
    Changed();
}

void TBitmap::SetTransparent(bool value)
{
    EndPainting(); // the painting's image blends by alpha or not
    TGraphic::SetTransparent(value);
}

// ---------------------------------------------------------------------------------------------------------
// BMP files

namespace {

constexpr uint32_t BI_RGB = 0, BI_RLE8 = 1, BI_RLE4 = 2, BI_BITFIELDS = 3, BI_ALPHABITFIELDS = 6;
// The plain header, and the larger one that holds the four masks and a colour space.
constexpr size_t FileHeaderSize = 14, InfoHeaderSize = 40, MaskHeaderSize = 108;
constexpr uint32_t LCS_sRGB = 0x73524742;

// The depth and compression pairs that ReadBmpHeaders accepts; it rejects any other pair.
// BmpPixelFormats hands out this same table.
constexpr TBmpPixelFormat cBmpPixelFormats[] = {
    {1, BI_RGB},  {4, BI_RGB},        {8, BI_RGB},        {16, BI_RGB},           {24, BI_RGB},
    {32, BI_RGB}, {4, BI_RLE4},       {8, BI_RLE8},       {16, BI_BITFIELDS},     {32, BI_BITFIELDS},
    {16, BI_ALPHABITFIELDS},          {32, BI_ALPHABITFIELDS},
};

// Little-endian helpers that work the same on any host byte order: Get16 of the bytes 0x34, 0x12
// is 0x1234.
uint16_t Get16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
uint32_t Get32(const uint8_t* p) { return Get16(p) | uint32_t(Get16(p + 2)) << 16; }
void Put16(uint8_t* p, uint32_t v) { p[0] = uint8_t(v), p[1] = uint8_t(v >> 8); }
void Put32(uint8_t* p, uint32_t v) { Put16(p, v), Put16(p + 2, v >> 16); }

// Never returns: each call throws EInvalidGraphic with the reason after a common prefix.
[[noreturn]] void BadBitmap(const char* why)
{
    throw EInvalidGraphic(std::string("Invalid bitmap: ") + why);
}

// One channel of a bit-field pixel scaled to 0..255.
struct TBitField {
    uint32_t mask = 0;
    int shift = 0;
    uint64_t max = 0;

    // shift is the position of the lowest set bit and max the largest channel value: mask 0x7C00
    // gives shift 10 and max 31. max is 64-bit so that a full 32-bit mask does not overflow. A
    // zero mask leaves max at 0, but Get then never divides.
    explicit TBitField(uint32_t m) : mask(m)
    {
        if (!m) return;
        shift = std::countr_zero(m);
        max = (uint64_t(1) << std::popcount(m)) - 1;
    }
    uint8_t Get(uint32_t pixel, uint8_t absent) const
    {
        // Scales the channel to 0..255: with max 31, a channel value of 31 gives 255 and 16 gives
        // 131. An absent channel returns the caller's default.
        return mask ? uint8_t(((pixel & mask) >> shift) * 255 / max) : absent;
    }
};

// What the headers say.
struct TBmpHeader {
    int32_t width = 0, height = 0;
    // Set when the file gives a negative height; the rows then run from the top.
    bool topDown = false;
    int bitCount = 0;
    uint32_t compression = BI_RGB;
    uint32_t masks[4] = {}; // red, green, blue, alpha
    // Entries past those the file stores stay 0, so an index beyond them reads as black.
    std::array<uint8_t, 256 * 4> palette{}; // B, G, R, x
};

// The palette indices of an RLE4 or RLE8 picture, file rows from the bottom. Runs and literal packets are
// cut at the row's end; pixels that a delta move or an early end of picture skips keep index 0. Data that
// stops before the end-of-picture mark and before the last row's end of line was cut short.
std::vector<uint8_t> DecodeRle(const std::vector<uint8_t>& data, int32_t width, int32_t height, bool rle4)
{
    // Every pixel that no packet reaches keeps index 0. y counts file rows, and LoadFromStream
    // flips them.
    std::vector<uint8_t> indices(size_t(width) * size_t(height), 0);
    int64_t x = 0, y = 0;
    // Writes only inside the picture but always moves x on, so a run or delta past the edge just
    // drops pixels.
    auto put = [&](uint8_t index) {
        if (x < width && y < height) indices[size_t(y) * width + size_t(x)] = index;
        ++x;
    };
    size_t i = 0;
    while (y < height) {
        // Each packet is two bytes. A stream that runs out before the last row ends is rejected.
        if (i + 1 >= data.size()) BadBitmap("the file ends early");
        const uint8_t count = data[i], value = data[i + 1];
        i += 2;
        if (count > 0) {
            // RLE4 runs alternate the high and low nibble, so a count of 3 with 0x12 gives 1, 2,
            // 1. Whatever part of a run lies past the row's end is dropped.
            for (int k = 0; k < count && x < width; ++k)
                put(rle4 ? ((k & 1) ? value & 0x0F : value >> 4) : value);
        } else if (value == 0) { // end of line
            x = 0;
            ++y;
        } else if (value == 1) { // end of picture
            break;
        } else if (value == 2) { // move right and up
            if (i + 1 >= data.size()) BadBitmap("the file ends early");
            x += data[i];
            // A delta may move y past the last row, which ends the loop.
            y += data[i + 1];
            i += 2;
        } else { // literal pixels, padded to a 16-bit boundary
            // RLE4 packs two indices in a byte, so 5 literals take 3 bytes, padded to 4. RLE8 puts
            // 3 literals in 3 bytes, also padded to 4.
            const size_t bytes = rle4 ? (value + 1u) / 2 : value;
            if (i + bytes > data.size()) BadBitmap("the file ends early");
            for (int k = 0; k < value; ++k) {
                const uint8_t b = data[i + (rle4 ? k / 2 : k)];
                put(rle4 ? ((k & 1) ? b & 0x0F : b >> 4) : b);
            }
            i += bytes + (bytes & 1);
        }
    }
    return indices;
}

// A mask's bits lie together: a channel is a number.
bool MaskIsContiguous(uint32_t mask)
{
    // Shifts the mask down to bit 0, where a contiguous run is 2^n - 1 and shares no bit with the
    // next number. 0x3E0 becomes 0x1F, and 0x1F & 0x20 is 0; 0x5 & 0x6 is 4, so 0x5 fails. A zero
    // mask passes, as an absent channel.
    const uint32_t shifted = mask ? mask >> std::countr_zero(mask) : 0;
    return (shifted & (shifted + 1)) == 0;
}

// Reads the headers and palette; the stream is left at the end of what was read.
TBmpHeader ReadBmpHeaders(TStream& stream, int64_t& pixelOffset)
{
    TBmpHeader h;
    const int64_t start = stream.Position();
    // Reads the 14-byte file header plus the first 4 bytes of the info header, which give its
    // size.
    uint8_t fileHeader[FileHeaderSize + 4];
    if (stream.Read(fileHeader, sizeof fileHeader) != int64_t(sizeof fileHeader)) BadBitmap("the file ends early");
    if (fileHeader[0] != 'B' || fileHeader[1] != 'M') BadBitmap("not a bitmap file");
    // The offset counts from where the bitmap starts in the stream.
    pixelOffset = start + Get32(fileHeader + 10);
    const uint32_t infoSize = Get32(fileHeader + 14);
    // Accepts only the 12-byte core header or an info header of 40 to 124 bytes.
    if (infoSize != 12 && (infoSize < InfoHeaderSize || infoSize > 124)) BadBitmap("unsupported header");
    // Zeroed so that fields a shorter header lacks read as 0. The size is put back at offset 0 so
    // that every field sits at its header offset.
    uint8_t info[124] = {};
    Put32(info, infoSize);
    if (stream.Read(info + 4, infoSize - 4) != int64_t(infoSize - 4)) BadBitmap("the file ends early");

    int paletteEntrySize = 4;
    uint32_t colorsUsed = 0;
    int64_t height = 0;
    if (infoSize == 12) { // the old core header
        // The core header's 16-bit size is unsigned, so such a picture is never top-down and its
        // compression stays BI_RGB.
        h.width = Get16(info + 4);
        height = Get16(info + 6);
        h.bitCount = Get16(info + 10);
        paletteEntrySize = 3;
    } else {
        h.width = static_cast<int32_t>(Get32(info + 4));
        // Read as signed so that a negative height marks a top-down picture. Held in 64 bits,
        // INT32_MIN negates without overflow, and the size check below rejects it.
        height = static_cast<int32_t>(Get32(info + 8));
        h.bitCount = Get16(info + 14);
        h.compression = Get32(info + 16);
        colorsUsed = Get32(info + 32);
        for (int k = 0; k < 4; ++k) h.masks[k] = Get32(info + 40 + 4 * k);
        // With the plain 40-byte header the masks follow it.
        const int extraMasks = h.compression == BI_BITFIELDS ? 3 : h.compression == BI_ALPHABITFIELDS ? 4 : 0;
        // A 40-byte header has no mask fields, so with bit fields the three or four masks follow
        // it in the stream.
        if (infoSize == InfoHeaderSize && extraMasks) {
            uint8_t masks[16];
            if (stream.Read(masks, 4 * extraMasks) != 4 * extraMasks) BadBitmap("the file ends early");
            for (int k = 0; k < extraMasks; ++k) h.masks[k] = Get32(masks + 4 * k);
        }
        // Only a header of at least 56 bytes, or alpha bit-field compression, carries an alpha
        // mask. Otherwise the alpha mask is 0, and LoadFromStream treats the pixels as having no
        // alpha.
        if (infoSize < 56 && h.compression != BI_ALPHABITFIELDS) h.masks[3] = 0;
    }
    h.topDown = height < 0;
    height = height < 0 ? -height : height;
    if (h.width < 0 || height > INT32_MAX) BadBitmap("bad size");
    h.height = static_cast<int32_t>(height);

    const bool rle = h.compression == BI_RLE8 || h.compression == BI_RLE4;
    const bool bitFields = h.compression == BI_BITFIELDS || h.compression == BI_ALPHABITFIELDS;
    if (std::ranges::none_of(cBmpPixelFormats, [&](const TBmpPixelFormat& f) {
            return f.BitCount == h.bitCount && f.Compression == h.compression;
        }))
        BadBitmap("unsupported pixel format");
    // Zero masks pass, so a channel may be absent.
    if (bitFields && !std::ranges::all_of(h.masks, MaskIsContiguous)) BadBitmap("a colour mask is not contiguous");
    if (rle && h.topDown) BadBitmap("compressed pictures are stored from the bottom");
    // Checked at 4 bytes a pixel, the most LoadFromStream allocates.
    CheckImageSize(uint64_t(h.width), uint64_t(h.height), 4);

    if (h.bitCount <= 8) {
        // Some writers store fewer entries than the depth allows: never read into the pixels.
        uint32_t entries = std::min<uint32_t>(colorsUsed ? colorsUsed : 1u << h.bitCount, 256);
        // Caps the palette at the room left before the pixel offset; an offset of 0 sets no cap.
        // With the bitmap at stream position 0, an offset of 118 and the stream at 54, the room is
        // 64 bytes, which is 16 four-byte entries.
        const int64_t room = pixelOffset - stream.Position();
        if (pixelOffset > start && room >= 0)
            entries = std::min<uint32_t>(entries, uint32_t(room / paletteEntrySize));
        uint8_t raw[256 * 4];
        const int64_t bytes = int64_t(entries) * paletteEntrySize;
        if (stream.Read(raw, bytes) != bytes) BadBitmap("the file ends early");
        for (uint32_t k = 0; k < entries; ++k)
            std::memcpy(&h.palette[4 * k], &raw[k * paletteEntrySize], 3);
    }
    // Pixels then start right after the palette.
    if (pixelOffset == start) pixelOffset = stream.Position(); // writers that leave the offset 0
    return h;
}

} // namespace

std::span<const TBmpPixelFormat> BmpPixelFormats()
{
    // The table has static storage, so the span stays valid.
    return cBmpPixelFormats;
}

void TBitmap::LoadFromStream(TStream& Stream)
{
    int64_t pixelOffset = 0;
    const TBmpHeader h = ReadBmpHeaders(Stream, pixelOffset);
    // The bytes from the pixel offset to the stream's end.
    const int64_t available = Stream.Size() - pixelOffset;
    if (available < 0) BadBitmap("the file ends early");
    const bool rle = h.compression == BI_RLE8 || h.compression == BI_RLE4;
    // Source rows are padded to 4 bytes: width 5 takes 4 bytes at 1 bit and 16 bytes at 24 bits.
    const int64_t srcStride = ((int64_t(h.width) * h.bitCount + 31) / 32) * 4;
    // No compressed length is taken from the header, so everything that remains is read and
    // DecodeRle finds where the data ends.
    const int64_t needed = rle ? available : srcStride * h.height;
    if (needed > available) BadBitmap("the file ends early");
    std::vector<uint8_t> data(static_cast<size_t>(needed));
    Stream.SetPosition(pixelOffset);
    Stream.ReadBuffer(data.data(), needed);

    const bool bitFields = h.compression == BI_BITFIELDS || h.compression == BI_ALPHABITFIELDS;
    // 16-bit pixels keep their alpha when a mask gives them one.
    const bool alpha16 = h.bitCount == 16 && bitFields && h.masks[3] != 0;
    TBitmap result;
    // 32-bit files, and 16-bit files with an alpha mask, become pf32bit. Palette files, other
    // 16-bit files and 24-bit files become pf24bit.
    result.Reallocate(h.width, h.height, h.bitCount == 32 || alpha16 ? pf32bit : pf24bit);
    std::vector<uint8_t> indices;
    if (rle) indices = DecodeRle(data, h.width, h.height, h.compression == BI_RLE4);

    // Without bit fields a 16-bit pixel uses the first row: five bits each for red, green and
    // blue, with the top bit ignored.
    const uint32_t defaultMasks[2][4] = {{0x7C00, 0x3E0, 0x1F, 0}, {0xFF0000, 0xFF00, 0xFF, 0xFF000000}};
    const uint32_t* masks = bitFields ? h.masks : defaultMasks[h.bitCount == 32];
    const TBitField red(masks[0]), green(masks[1]), blue(masks[2]), alpha(masks[3]);

    for (int32_t fileRow = 0; fileRow < h.height; ++fileRow) {
        // File row 0 is the bottom row unless the picture is top-down.
        uint8_t* dst = result.ScanLine(h.topDown ? fileRow : h.height - 1 - fileRow);
        const uint8_t* src = rle ? nullptr : data.data() + fileRow * srcStride;
        const uint8_t* rleRow = rle ? indices.data() + size_t(fileRow) * h.width : nullptr;
        for (int32_t x = 0; x < h.width; ++x) {
            uint32_t index = 0;
            switch (h.bitCount) {
            // Takes the most significant bit first, so pixel 10 is in byte 1 at shift 5. 4-bit
            // pixels likewise take the high nibble first.
            case 1: index = (src[x >> 3] >> (7 - (x & 7))) & 1; break;
            case 4: index = rle ? rleRow[x] : (src[x >> 1] >> ((x & 1) ? 0 : 4)) & 0x0F; break;
            case 8: index = rle ? rleRow[x] : src[x]; break;
            case 16: {
                const uint32_t pixel = Get16(src + 2 * x);
                // The output step follows the format chosen above: 4 bytes with alpha, 3 without.
                uint8_t* out = dst + (alpha16 ? 4 : 3) * x;
                out[0] = blue.Get(pixel, 0), out[1] = green.Get(pixel, 0), out[2] = red.Get(pixel, 0);
                if (alpha16) out[3] = alpha.Get(pixel, 255);
                continue;
            }
            // BMP stores 24-bit pixels in the bitmap's own blue, green, red order.
            case 24: std::memcpy(dst + 3 * x, src + 3 * x, 3); continue;
            case 32:
                if (bitFields) {
                    const uint32_t pixel = Get32(src + 4 * x);
                    dst[4 * x] = blue.Get(pixel, 0), dst[4 * x + 1] = green.Get(pixel, 0);
                    dst[4 * x + 2] = red.Get(pixel, 0), dst[4 * x + 3] = alpha.Get(pixel, 255);
                } else {
                    // Copied with the fourth byte, which the pass below may replace.
                    std::memcpy(dst + 4 * x, src + 4 * x, 4);
                }
                continue;
            }
            // Palette entries are blue, green, red, so their first three bytes copy straight
            // across. The direct-colour cases continue before reaching this copy.
            std::memcpy(dst + 3 * x, &h.palette[4 * index], 3);
        }
    }
    // Plain 32-bit pixels have no alpha of their own: most writers leave the fourth byte 0, which is no
    // picture's intent. Only a file that sets some of them carries alpha there.
    if (h.bitCount == 32 && !bitFields) {
        // The first pass stops at the first non-zero fourth byte. The second pass runs only when
        // none was found, and it makes every pixel opaque.
        bool anyAlpha = false;
        for (int32_t y = 0; y < h.height && !anyAlpha; ++y) {
            const uint8_t* row = result.ScanLine(y);
            for (int32_t x = 0; x < h.width && !anyAlpha; ++x) anyAlpha = row[4 * x + 3] != 0;
        }
        for (int32_t y = 0; y < h.height && !anyAlpha; ++y) {
            uint8_t* row = result.ScanLine(y);
            for (int32_t x = 0; x < h.width; ++x) row[4 * x + 3] = 255;
        }
    }
    TakePixels(result);
}

void TBitmap::SaveToStream(TStream& Stream)
{
    // 32-bit pixels go with their masks: the fourth byte then reads back as the alpha it is, even where it is 0
    // throughout (a plain 32-bit file's fourth bytes, all 0, read as opaque).
    const bool masks = FPixelFormat == pf32bit;
    // pf32bit gets the 108-byte header with bit fields; any other format gets the 40-byte header
    // with BI_RGB.
    const size_t infoSize = masks ? MaskHeaderSize : InfoHeaderSize;
    // The stride is already 4-byte aligned, so the image size is stride times height. A 3x2 24-bit
    // bitmap has 12 * 2 = 24 bytes, so the file is 78 bytes with the pixels at offset 54.
    const uint32_t imageSize = uint32_t(FStride) * uint32_t(FHeight);
    // Everything not set below stays zero, including the palette counts and the colour-space
    // fields after the tag.
    uint8_t header[FileHeaderSize + MaskHeaderSize] = {'B', 'M'};
    uint8_t* const info = header + FileHeaderSize;
    Put32(header + 2, uint32_t(FileHeaderSize + infoSize + imageSize));
    Put32(header + 10, uint32_t(FileHeaderSize + infoSize));
    Put32(info, uint32_t(infoSize));
    Put32(info + 4, uint32_t(FWidth));
    Put32(info + 8, uint32_t(FHeight)); // positive: rows from the bottom up
    Put16(info + 12, 1);
    Put16(info + 14, BytesPerPixel() * 8);
    Put32(info + 16, masks ? BI_BITFIELDS : BI_RGB);
    Put32(info + 20, imageSize);
    // The resolution is given in pixels per metre.
    Put32(info + 24, 3780); // 96 pixels per inch
    Put32(info + 28, 3780);
    if (masks) {
        // Read little-endian, these masks pick out the bytes a pf32bit pixel holds: blue lowest,
        // then green, red and alpha. LoadFromStream therefore reads them back unchanged.
        Put32(info + 40, 0x00FF0000);
        Put32(info + 44, 0x0000FF00);
        Put32(info + 48, 0x000000FF);
        Put32(info + 52, 0xFF000000);
        Put32(info + 56, LCS_sRGB);
    }
    Stream.WriteBuffer(header, int64_t(FileHeaderSize + infoSize));
    // Writes the last scan line first, to match the positive height.
    for (int32_t y = FHeight - 1; y >= 0; --y) Stream.WriteBuffer(ScanLine(y), FStride);
}
