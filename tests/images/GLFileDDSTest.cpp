/*
 * Tests the DDS reader and writer of TGLDDSImage using files built in memory. MakeDds fills a
 * TDDSHeader from a TDdsLayout and appends raw level data. LoadFromBytes and Saved pass the image
 * through load and save, and the assertions compare formats, level sizes and level bytes. The
 * tests cover format detection from FourCC codes and bit masks, the messages of refused files,
 * truncation, the vertical flip of uncompressed rows and of DXT blocks, cube maps, volumes, the
 * global detail level and round trips through save. The last test checks files written by other
 * programs against fixture pictures.
 */
#include "DXTC.h"
#include "GLFileDDS.h"
#include "GLFilePNG.h"
#include "ImageCodecs.h"
#include "ImageTestUtils.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <numeric>
#include <string>
#include <vector>

namespace {

// Header fields a test varies; every member left out stays 0 except pfFlags, so a layout that
// names only width, height and fourCC describes a FourCC format with one level.
struct TDdsLayout {
    uint32_t width, height;
    uint32_t mips = 0; // 0: no mip-map count
    // FourCC is the default so that most cases only need to set fourCC; mask-based cases replace
    // it and set bits and the four masks.
    uint32_t pfFlags = DDPF_FOURCC;
    uint32_t fourCC = 0;
    uint32_t bits = 0, r = 0, g = 0, b = 0, a = 0;
    uint32_t caps2 = 0;
    uint32_t depth = 0;
};

// Builds a whole DDS file: a header with the magic, the size and the flags the reader needs,
// followed by data copied unchanged. The caller must give data in the file's own order: per face,
// then level by level, rows top first as the reader expects before it flips them.
TBytes MakeDds(const TDdsLayout& layout, const TBytes& data)
{
    TDDSHeader header{};
    header.Magic = FOURCC_DDS;
    TDDSurfaceDesc2& desc = header.SurfaceFormat;
    desc.dwSize = 124;
    // The mip-map count flag is set only for a nonzero count, so mips = 0 gives a file that
    // declares no count, which the tests read as a single level.
    desc.dwFlags = DDSD_CAPS | DDSD_HEIGHT | DDSD_WIDTH | DDSD_PIXELFORMAT | (layout.mips ? DDSD_MIPMAPCOUNT : 0);
    desc.dwWidth = layout.width;
    desc.dwHeight = layout.height;
    desc.dwDepth = layout.depth;
    desc.dwMipMapCount = layout.mips;
    // Aggregate order of the pixel-format struct: its size of 32, the flags, the FourCC code, the
    // bit count, then the red, green, blue and alpha masks.
    desc.ddpfPixelFormat = {32, layout.pfFlags, layout.fourCC, layout.bits, layout.r, layout.g, layout.b, layout.a};
    desc.ddsCaps.dwCaps = DDSCAPS_TEXTURE;
    desc.ddsCaps.dwCaps2 = layout.caps2;
    // The header is copied bytewise into the start of the vector and the payload is appended after
    // it, so the data begins at offset sizeof(header); the tests index saved files from 128.
    TBytes file(sizeof(header));
    std::memcpy(file.data(), &header, sizeof(header));
    std::copy(data.begin(), data.end(), std::back_inserter(file));
    return file;
}

// Consecutive byte values from start, so a moved or flipped byte shows up in a comparison; uint8_t
// arithmetic wraps past 255 to 0, for example Sequence(256, 1) ends with 0.
TBytes Sequence(size_t count, uint8_t start = 1)
{
    TBytes bytes(count);
    std::iota(bytes.begin(), bytes.end(), start);
    return bytes;
}

// Saves the image to a memory stream and returns the written file, header included.
TBytes Saved(TGLDDSImage& image)
{
    TMemoryStream stream;
    image.SaveToStream(stream);
    return BytesOf(stream);
}

// Grey image 8 x 2 with one byte per pixel, taken from the red mask under the luminance flag.
const TDdsLayout cL8{.width = 8, .height = 2, .pfFlags = DDPF_LUMINANCE, .bits = 8, .r = 0xFF};
// 32-bit colour 4 x 3 with four masks; the tests expect it to load as tfRGBA8 in GL_BGRA order.
const TDdsLayout cBGRA{.width = 4, .height = 3, .pfFlags = 0x41, .bits = 32, .r = 0xFF0000, .g = 0xFF00, .b = 0xFF,
                     .a = 0xFF000000};

} // namespace

TEST(GLFileDDS, DXT1MipChainHasUnpaddedBlockSizes)
{
    // Payload sizes for 256 x 256: 64 x 64 blocks of 8 bytes give 32768, and each level below has
    // a quarter of that, down to 8 bytes for 4 x 4. The 2 x 2 and 1 x 1 levels also take one whole
    // 8-byte block, hence the three trailing 8s.
    const TBytes data(32768 + 8192 + 2048 + 512 + 128 + 32 + 8 + 8 + 8, 0x55);
    TGLDDSImage image;
    LoadFromBytes(image, MakeDds({.width = 256, .height = 256, .mips = 9, .fourCC = MakeFourCC('D', 'X', 'T', '1')}, data));
    ASSERT_EQ(image.LevelCount(), 9);
    const size_t expected[9] = {32768, 8192, 2048, 512, 128, 32, 8, 8, 8};
    for (int level = 0; level < 9; ++level) EXPECT_EQ(image.LevelSizeInByte(level), expected[level]) << level;
    EXPECT_EQ(image.InternalFormat(), tfCOMPRESSED_RGBA_S3TC_DXT1);
    EXPECT_EQ(image.ElementSize(), 8);
}

TEST(GLFileDDS, PixelFormatsFromFourCCAndMasks)
{
    struct TCase {
        TDdsLayout layout;
        GLenum colorFormat;
        TGLInternalFormat internalFormat;
        GLenum dataType;
        int32_t elementSize;
    };
    // A 4 x 4 layout that differs from the default only by its FourCC code.
    auto fourCC = [](uint32_t code) { return TDdsLayout{.width = 4, .height = 4, .fourCC = code}; };
    // The DXT4 code is expected to map to the DXT5 formats. The numeric codes 113, 116 and 22 are
    // expected to give half-float RGBA, float RGBA and 8-bit BGR respectively. The two mask cases
    // with 0x40 flags and no alpha mask differ only by their 32-bit or 16-bit masks.
    const TCase cases[] = {
        {fourCC(MakeFourCC('D', 'X', 'T', '1')), GL_COMPRESSED_RGBA_S3TC_DXT1_EXT, tfCOMPRESSED_RGBA_S3TC_DXT1,
         GL_COMPRESSED_RGBA_S3TC_DXT1_EXT, 8},
        {fourCC(MakeFourCC('D', 'X', 'T', '3')), GL_COMPRESSED_RGBA_S3TC_DXT3_EXT, tfCOMPRESSED_RGBA_S3TC_DXT3,
         GL_COMPRESSED_RGBA_S3TC_DXT3_EXT, 16},
        {fourCC(MakeFourCC('D', 'X', 'T', '4')), GL_COMPRESSED_RGBA_S3TC_DXT5_EXT, tfCOMPRESSED_RGBA_S3TC_DXT5,
         GL_COMPRESSED_RGBA_S3TC_DXT5_EXT, 16},
        {fourCC(MakeFourCC('A', 'T', 'I', '1')), GL_COMPRESSED_RED_RGTC1, tfCOMPRESSED_RED_RGTC1,
         GL_COMPRESSED_RED_RGTC1, 8},
        {fourCC(MakeFourCC('A', 'T', 'I', '2')), GL_COMPRESSED_RG_RGTC2, tfCOMPRESSED_RG_RGTC2,
         GL_COMPRESSED_RG_RGTC2, 16},
        {fourCC(113), GL_RGBA, tfRGBA_FLOAT16, GL_HALF_FLOAT, 8},
        {fourCC(116), GL_RGBA, tfRGBA_FLOAT32, GL_FLOAT, 16},
        {fourCC(22), GL_BGRA, tfRGB8, GL_UNSIGNED_BYTE, 4},
        {cBGRA, GL_BGRA, tfRGBA8, GL_UNSIGNED_BYTE, 4},
        {{.width = 4, .height = 4, .pfFlags = 0x40, .bits = 32, .r = 0xFF0000, .g = 0xFF00, .b = 0xFF}, GL_BGRA,
         tfRGB8, GL_UNSIGNED_BYTE, 4},
        {{.width = 4, .height = 4, .pfFlags = 0x40, .bits = 16, .r = 0xF800, .g = 0x7E0, .b = 0x1F}, GL_RGB, tfRGB5,
         GL_UNSIGNED_SHORT_5_6_5, 2},
        {cL8, GL_LUMINANCE, tfLUMINANCE8, GL_UNSIGNED_BYTE, 1},
    };
    for (const TCase& c : cases) {
        // Mask cases all have fourCC 0, so the trace tells the FourCC cases apart but not the mask
        // cases.
        SCOPED_TRACE(c.layout.fourCC);
        TGLDDSImage image;
        // 4096 zero bytes cover any 4 x 4 level at the sizes in the table, so no case fails on
        // truncation.
        LoadFromBytes(image, MakeDds(c.layout, TBytes(4096, 0)));
        EXPECT_EQ(image.ColorFormat(), c.colorFormat);
        EXPECT_EQ(image.InternalFormat(), c.internalFormat);
        EXPECT_EQ(image.DataType(), c.dataType);
        EXPECT_EQ(image.ElementSize(), c.elementSize);
    }
}

TEST(GLFileDDS, RefusedFilesNameWhy)
{
    const TBytes data(4096, 0);
    TDdsLayout dx10{.width = 4, .height = 4, .fourCC = FOURCC_DX10};
    // Square cube whose all-faces mask has one bit cleared, so one face is absent.
    TDdsLayout cube{.width = 8, .height = 8, .pfFlags = 0x41, .bits = 32, .r = 0xFF0000, .g = 0xFF00, .b = 0xFF,
                  .a = 0xFF000000, .caps2 = DDSCAPS2_CUBEMAP | (DDSCAPS2_CUBEMAP_ALLFACES & ~0x2000u)};
    // Every face is present but the sides are 16 x 8; the test expects this to be refused as a
    // cubemap too.
    TDdsLayout wideCube = cube;
    wideCube.caps2 = DDSCAPS2_CUBEMAP | DDSCAPS2_CUBEMAP_ALLFACES;
    wideCube.width = 16;
    TDdsLayout noMatch = cBGRA;
    // Green now uses the red mask, so no known mask set matches.
    noMatch.g = 0xFF0000;
    TDdsLayout manyMips = cBGRA;
    // 40 levels is more than a 4 x 3 image can halve into, and the test expects it to be refused
    // as an invalid file.
    manyMips.mips = 40;
    TBytes badMagic = MakeDds(cBGRA, data);
    badMagic[0] = 'X';
    EXPECT_EQ(LoadError<TGLDDSImage>(badMagic), "Invalid DDS file");
    // FourCC 24 is not in the reader's table and is expected to give the format error.
    EXPECT_EQ(LoadError<TGLDDSImage>(MakeDds({.width = 4, .height = 4, .fourCC = 24}, data)), "DDS errorneus format");
    EXPECT_EQ(LoadError<TGLDDSImage>(MakeDds(noMatch, data)), "DDS errorneus format");
    // A 12-bit pixel with no masks matches no mask-based format.
    EXPECT_EQ(LoadError<TGLDDSImage>(MakeDds({.width = 4, .height = 4, .pfFlags = 0x40, .bits = 12}, data)),
              "DDS errorneus format");
    EXPECT_EQ(LoadError<TGLDDSImage>(MakeDds(dx10, data)), "DXGI images not supported.");
    EXPECT_EQ(LoadError<TGLDDSImage>(MakeDds(cube, data)), "Invalid cubemap");
    EXPECT_EQ(LoadError<TGLDDSImage>(MakeDds(wideCube, data)), "Invalid cubemap");
    EXPECT_EQ(LoadError<TGLDDSImage>(MakeDds(manyMips, data)), "Invalid DDS file");
    // A width above the reader's limit is refused before any data is read.
    const TDdsLayout wide{.width = 70000, .height = 4, .fourCC = MakeFourCC('D', 'X', 'T', '1')};
    EXPECT_EQ(LoadError<TGLDDSImage>(MakeDds(wide, data)), "Invalid DDS file");
}

TEST(GLFileDDS, EveryTruncationRaises)
{
    TDdsLayout layout = cBGRA;
    layout.mips = 3;
    // Payload of exactly 60 bytes: 4 x 3 x 4 for level 0, 2 x 1 x 4 for level 1 and 4 for the 1 x
    // 1 level. The full file must load, so each shorter prefix tests a missing byte and not a
    // malformed layout.
    const TBytes file = MakeDds(layout, Sequence(4 * 3 * 4 + 2 * 1 * 4 + 4));
    EXPECT_EQ(LoadError<TGLDDSImage>(file), cNoException);
    // Every prefix, from the empty file to one byte short, has to raise, including cuts inside the
    // header.
    for (size_t length = 0; length < file.size(); ++length)
        EXPECT_NE(LoadError<TGLDDSImage>(TBytes(file.begin(), file.begin() + length)), cNoException) << length;
}

TEST(GLFileDDS, UncompressedLevelsAreUnpaddedAndFlippedRowByRow)
{
    // 8 x 2, 4 x 1, 2 x 1, 1 x 1 grey levels: 16 + 4 + 2 + 1 bytes, none a multiple of 4 after the first.
    TDdsLayout layout = cL8;
    // Four levels of 8 x 2, 4 x 1, 2 x 1 and 1 x 1.
    layout.mips = 4;
    TGLDDSImage image;
    LoadFromBytes(image, MakeDds(layout, Sequence(23)));
    ASSERT_EQ(image.LevelCount(), 4);
    // The file holds row 1..8 then row 9..16; loading reverses the rows, so level 0 begins with
    // 9..16.
    TBytes level0 = Sequence(8, 9);
    const TBytes top = Sequence(8, 1);
    level0.insert(level0.end(), top.begin(), top.end());
    EXPECT_EQ(LevelBytes(image, 0), level0);
    // Levels 1 and 2 have one row each, so their bytes, 17..20 and 21..22, keep file order; the
    // same holds for the single byte 23.
    EXPECT_EQ(TBytes(image.GetLevelAddress(1), image.GetLevelAddress(1) + 4), Sequence(4, 17));
    EXPECT_EQ(TBytes(image.GetLevelAddress(2), image.GetLevelAddress(2) + 2), Sequence(2, 21));
    EXPECT_EQ(image.GetLevelAddress(3)[0], 23);

    // Five rows: 0 and 4, 1 and 3 change places, 2 stays.
    TGLDDSImage tall;
    // One pixel per row, so the five loaded bytes are the rows in reverse order.
    LoadFromBytes(tall, MakeDds({.width = 1, .height = 5, .pfFlags = DDPF_LUMINANCE, .bits = 8, .r = 0xFF},
                                {10, 11, 12, 13, 14}));
    EXPECT_EQ(TBytes(tall.GetLevelAddress(0), tall.GetLevelAddress(0) + 5), (TBytes{14, 13, 12, 11, 10}));
}

TEST(GLFileDDS, DXTBlockFlips)
{
    // DXT1: the four index bytes reverse.
    TBytes dxt1 = {1, 2, 3, 4, 0xA, 0xB, 0xC, 0xD};
    // A DXT1 block has 4 bytes of colours followed by one index byte per row; a vertical flip
    // reverses the row bytes only.
    FlipDXT1Blocks(dxt1.data(), 1);
    EXPECT_EQ(dxt1, (TBytes{1, 2, 3, 4, 0xD, 0xC, 0xB, 0xA}));
    // DXT3: the four alpha words reverse, and the colour indices.
    TBytes dxt3 = {0x10, 0x11, 0x20, 0x21, 0x30, 0x31, 0x40, 0x41, 1, 2, 3, 4, 0xA, 0xB, 0xC, 0xD};
    // DXT3 puts four 16-bit alpha rows before a DXT1-style colour part, and both are reversed row
    // by row.
    FlipDXT3Blocks(dxt3.data(), 1);
    EXPECT_EQ(dxt3, (TBytes{0x40, 0x41, 0x30, 0x31, 0x20, 0x21, 0x10, 0x11, 1, 2, 3, 4, 0xD, 0xC, 0xB, 0xA}));
    // DXT5: four 12-bit rows of alpha indices reverse, each keeping its pixel order.
    const uint64_t rows = 0x123 | uint64_t(0x456) << 12 | uint64_t(0x789) << 24 | uint64_t(0xABC) << 36;
    TBytes dxt5 = {0xFF, 0x00, 0, 0, 0, 0, 0, 0, 1, 2, 3, 4, 0xA, 0xB, 0xC, 0xD};
    // Writes the 48-bit value into bytes 2..7 low byte first.
    for (int i = 0; i < 6; ++i) dxt5[2 + i] = static_cast<uint8_t>(rows >> (8 * i));
    FlipDXT5Blocks(dxt5.data(), 1);
    uint64_t flipped = 0;
    // Reads bytes 2..7 back the same way, so the comparison is on the rows and not on byte order.
    for (int i = 0; i < 6; ++i) flipped |= uint64_t(dxt5[2 + i]) << (8 * i);
    EXPECT_EQ(flipped, 0xABC | uint64_t(0x789) << 12 | uint64_t(0x456) << 24 | uint64_t(0x123) << 36);
    // The colour indices of the DXT5 block reverse as in DXT1.
    EXPECT_EQ(TBytes(dxt5.begin() + 12, dxt5.end()), (TBytes{0xD, 0xC, 0xB, 0xA}));
}

TEST(GLFileDDS, LevelsLowerThanABlockFlipOnlyTheirOwnRows)
{
    // 4 x 4, 2 x 2 and 1 x 1 DXT1 levels: the full block reverses, the 2 x 2 one swaps its two rows, the
    // 1 x 1 one stays.
    const TBytes block = {1, 2, 3, 4, 0xA, 0xB, 0xC, 0xD};
    TBytes data;
    for (int i = 0; i < 3; ++i) data.insert(data.end(), block.begin(), block.end());
    TGLDDSImage image;
    LoadFromBytes(image, MakeDds({.width = 4, .height = 4, .mips = 3, .fourCC = MakeFourCC('D', 'X', 'T', '1')}, data));
    EXPECT_EQ(TBytes(image.GetLevelAddress(0) + 4, image.GetLevelAddress(0) + 8), (TBytes{0xD, 0xC, 0xB, 0xA}));
    // A 2 x 2 level fills only the block's first two rows, so only 0xA and 0xB swap and the unused
    // rows stay.
    EXPECT_EQ(TBytes(image.GetLevelAddress(1) + 4, image.GetLevelAddress(1) + 8), (TBytes{0xB, 0xA, 0xC, 0xD}));
    EXPECT_EQ(TBytes(image.GetLevelAddress(2) + 4, image.GetLevelAddress(2) + 8), (TBytes{0xA, 0xB, 0xC, 0xD}));
    // Writing flips back: the file's data comes out as it went in.
    const TBytes saved = Saved(image);
    // Saving applies the inverse flip to each level, so the payload after the 128-byte header
    // equals the input.
    EXPECT_EQ(TBytes(saved.begin() + 128, saved.end()), data);
}

TEST(GLFileDDS, SaveThenLoadKeepsEveryLevel)
{
    // 8 x 12 DXT5 levels: 2 x 3 blocks, then 4 x 6 as 1 x 2 blocks, then 2 x 3 and 1 x 1 with one
    // 16-byte block each.
    TDdsLayout dxt5{.width = 8, .height = 12, .mips = 4, .fourCC = MakeFourCC('D', 'X', 'T', '5')};
    TDdsLayout bgra = cBGRA;
    bgra.mips = 3;
    // Volume levels are 4 x 2 x 2 at 16 bytes and 2 x 1 x 1 at 2 bytes, since the depth halves
    // with the sides.
    TDdsLayout volume{.width = 4, .height = 2, .mips = 2, .pfFlags = DDPF_LUMINANCE, .bits = 8, .r = 0xFF,
                    .caps2 = DDSCAPS2_VOLUME, .depth = 2};
    TDdsLayout cube = cBGRA;
    cube.width = cube.height = 4;
    cube.mips = 3;
    cube.caps2 = DDSCAPS2_CUBEMAP | DDSCAPS2_CUBEMAP_ALLFACES;
    TDdsLayout volumeCube = volume; // cube and volume marks both set: six faces of two slices each
    volumeCube.width = volumeCube.height = 2;
    volumeCube.mips = 0;
    volumeCube.caps2 = DDSCAPS2_CUBEMAP | DDSCAPS2_CUBEMAP_ALLFACES | DDSCAPS2_VOLUME;
    // Per the table above, FourCC 113 holds 8-byte half-float RGBA pixels.
    const TDdsLayout halfFloats{.width = 2, .height = 2, .fourCC = 113};
    const struct {
        TDdsLayout layout;
        size_t dataBytes;
    } cases[] = {{dxt5, 6 * 16 + 2 * 16 + 16 + 16}, {bgra, 48 + 8 + 4},     {volume, 16 + 2},
                 {cube, 6 * (64 + 16 + 4)},             {halfFloats, 2 * 2 * 8}, {volumeCube, 6 * 8}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dataBytes);
        // Each data size matches its layout exactly, so the saved payload can be compared with the
        // input byte for byte.
        const TBytes data = Sequence(c.dataBytes, 0);
        TGLDDSImage image;
        LoadFromBytes(image, MakeDds(c.layout, data));
        const TBytes saved = Saved(image);
        EXPECT_EQ(TBytes(saved.begin() + 128, saved.end()), data);
        TGLDDSImage again;
        // Reloading the saved file checks that the header written describes the same levels,
        // format, faces and depth.
        LoadFromBytes(again, saved);
        EXPECT_EQ(again.LevelCount(), image.LevelCount());
        EXPECT_EQ(again.InternalFormat(), image.InternalFormat());
        EXPECT_EQ(again.CubeMap(), image.CubeMap());
        EXPECT_EQ(again.Depth(), image.Depth());
        for (int level = 0; level < image.LevelCount(); ++level) EXPECT_EQ(LevelBytes(again, level), LevelBytes(image, level));
    }
}

TEST(GLFileDDS, CubeFacesAreReadFaceAfterFaceAndNotFlipped)
{
    TDdsLayout cube = cBGRA;
    cube.width = cube.height = 2;
    cube.mips = 2;
    cube.caps2 = DDSCAPS2_CUBEMAP | DDSCAPS2_CUBEMAP_ALLFACES;
    // Each face: 16 bytes of level 0, then 4 bytes of level 1.
    TGLDDSImage image;
    // Six faces of 20 bytes each, with Sequence starting at 0 so face f begins at byte value f *
    // 20.
    LoadFromBytes(image, MakeDds(cube, Sequence(6 * 20, 0)));
    ASSERT_TRUE(image.CubeMap());
    for (int face = 0; face < 6; ++face) {
        // Face bytes keep their file order: the loader does not flip rows of cube faces.
        EXPECT_EQ(TBytes(image.GetLevelAddress(0, face), image.GetLevelAddress(0, face) + 16), Sequence(16, face * 20));
        EXPECT_EQ(TBytes(image.GetLevelAddress(1, face), image.GetLevelAddress(1, face) + 4),
                  Sequence(4, face * 20 + 16));
    }
    EXPECT_EQ(image.GetTextureTarget(), ttTextureCube);
}

TEST(GLFileDDS, DetailLevelDropsTheLargestLevels)
{
    TDdsLayout layout{.width = 4, .height = 4, .mips = 3, .pfFlags = DDPF_LUMINANCE, .bits = 8, .r = 0xFF};
    // vDDSDetailLevel is a global read while loading, and it is reset right after the load so
    // later tests read with all levels.
    vDDSDetailLevel = 1;
    TGLDDSImage image;
    // Levels 4 x 4, 2 x 2 and 1 x 1 hold bytes 1..16, 17..20 and 21.
    LoadFromBytes(image, MakeDds(layout, Sequence(16 + 4 + 1)));
    vDDSDetailLevel = 0;
    EXPECT_EQ(image.Width(), 2);
    EXPECT_EQ(image.LevelCount(), 2);
    // With level 0 dropped, the 2 x 2 level becomes the first; its rows 17, 18 and 19, 20 swap in
    // the flip.
    EXPECT_EQ(TBytes(image.GetLevelAddress(0), image.GetLevelAddress(0) + 4), (TBytes{19, 20, 17, 18}));
    EXPECT_EQ(image.GetLevelAddress(1)[0], 21);
}

// Every pixel format the reader takes: the image read saves a file that reads back in the same format with the
// same bytes.
TEST(GLFileDDS, EveryReadFormatSavesWhatReadsBack)
{
    // The list of formats the reader accepts, each tried as a 4 x 4 image.
    const std::vector<TDDPixelFormat> formats = DDSReadPixelFormats();
    ASSERT_FALSE(formats.empty());
    for (const TDDPixelFormat& pf : formats) {
        SCOPED_TRACE("FourCC " + std::to_string(pf.dwFourCC) + ", " + std::to_string(pf.dwRGBBitCount) +
                     " bits, flags " + std::to_string(pf.dwFlags) + ", red mask " + std::to_string(pf.dwRBitMask));
        // The header is rebuilt from each listed pixel format with its flags, code, bit count and
        // masks.
        const TDdsLayout layout{.width = 4, .height = 4, .pfFlags = pf.dwFlags, .fourCC = pf.dwFourCC,
                                .bits = pf.dwRGBBitCount, .r = pf.dwRBitMask, .g = pf.dwGBitMask, .b = pf.dwBBitMask,
                                .a = pf.dwRGBAlphaBitMask};
        TGLDDSImage image, again;
        // 256 bytes cover 4 x 4 pixels at up to 16 bytes each, the largest element size in the
        // format table.
        ASSERT_NO_THROW(LoadFromBytes(image, MakeDds(layout, Sequence(4 * 4 * 16))));
        TBytes saved;
        ASSERT_NO_THROW(saved = Saved(image));
        LoadFromBytes(again, saved);
        EXPECT_EQ(again.ColorFormat(), image.ColorFormat());
        EXPECT_EQ(again.InternalFormat(), image.InternalFormat());
        EXPECT_EQ(again.DataType(), image.DataType());
        EXPECT_EQ(again.ElementSize(), image.ElementSize());
        EXPECT_EQ(LevelBytes(again), LevelBytes(image));
    }
}

// Formats DDS has no header for: the save raises before it writes anything. The 10-bit ones that a Direct3D
// format number announced are written with their masks and read back alike.
TEST(GLFileDDS, UnwritableFormatsAreRefused)
{
    // These FourCC codes are not refused by the writer: the loop checks that each saves and
    // reloads with the same colour format, data type and bytes.
    for (const uint32_t fourCC : {31u, 35u}) {
        SCOPED_TRACE(fourCC);
        TGLDDSImage image, again;
        // 64 bytes cover a 4 x 4 image at 4 bytes per pixel.
        LoadFromBytes(image, MakeDds({.width = 4, .height = 4, .fourCC = fourCC}, TBytes(64, 7)));
        TMemoryStream stream;
        image.SaveToStream(stream);
        LoadFromBytes(again, BytesOf(stream));
        EXPECT_EQ(again.ColorFormat(), image.ColorFormat());
        EXPECT_EQ(again.DataType(), image.DataType());
        EXPECT_EQ(LevelBytes(again), LevelBytes(image));
    }
    // 16-bit grey with alpha, as a PNG gives it.
    TGLPNGImage png;
    {
        const uint8_t row[4] = {1, 2, 3, 4};
        const uint8_t* const rows[] = {row};
        TMemoryStream file;
        // One pixel of 16-bit grey and 16-bit alpha, four bytes in a single row.
        EncodePng(file, 1, 1, TPixelLayout::GreyAlpha, 16, rows);
        LoadFromBytes(png, BytesOf(file));
    }
    ASSERT_EQ(png.InternalFormat(), tfLUMINANCE16_ALPHA16);
    TGLDDSImage image;
    // The assigned image keeps the PNG's 16-bit grey-alpha format, which the DDS writer has no
    // header for.
    image.Assign(&png);
    TMemoryStream stream;
    EXPECT_EQ(MessageOf<EInvalidRasterFile>([&] { image.SaveToStream(stream); }),
              "These image format do not match the DDS format specification.");
    // The message comes from the first check, before any byte is written, so the stream stays
    // empty.
    EXPECT_EQ(stream.Size(), 0);
}

// An image with a side of 0 is saved as its header alone, and that file reads back as the same empty image.
TEST(GLFileDDS, EmptyImagesSaveAndLoad)
{
    // Each pair has a zero side: zero width, zero height, or both.
    for (const auto& [width, height] : {std::pair{0u, 4u}, std::pair{8u, 0u}, std::pair{0u, 0u}}) {
        TDdsLayout layout = cBGRA;
        layout.width = width;
        layout.height = height;
        TGLDDSImage image;
        // No payload is given, since a zero side means zero level bytes.
        LoadFromBytes(image, MakeDds(layout, {}));
        EXPECT_TRUE(image.IsEmpty());
        const TBytes saved = Saved(image);
        EXPECT_EQ(saved.size(), 128u);
        TGLDDSImage again;
        LoadFromBytes(again, saved);
        EXPECT_EQ(again.Width(), int32_t(width));
        EXPECT_EQ(again.Height(), int32_t(height));
        // The format read from the header is kept even with no pixels, so the empty image saves
        // and reloads as cBGRA's format.
        EXPECT_EQ(again.InternalFormat(), tfRGBA8);
    }
}

// DDS files as other programs write them: uncompressed 24- and 32-bit colour, DXT1 and DXT5 blocks. The
// engine's image and the DDS picture both give the file's pixels; block colours widen their 5- and 6-bit
// fields without repeating bits, so full red reads 248.
TEST(GLFileDDS, ThirdPartyFiles)
{
    using enum TFixturePattern;
    // Each entry names a fixture file and the pattern it should show. The extra numbers are passed
    // on to the fixture helpers unchanged.
    static const TFixturePicture cFiles[] = {
        {"dds/rgb24.dds", Palette},
        {"dds/rgba32.dds", PaletteAlpha},
        {"dds/dxt1.dds", Checker, 0, 7},
        {"dds/dxt5.dds", CheckerAlpha, 0, 7},
        {"dds/xrgb32.dds", Palette},
        {"dds/xbgr32.dds", Palette},
        {"dds/rgb565.dds", Palette, 256, 7},
        {"dds/argb1555.dds", Palette1555},
        {"dds/d3dfmt22_x8r8g8b8.dds", Palette},
        {"dds/d3dfmt21_a8r8g8b8.dds", PaletteAlpha},
        {"dds/d3dfmt31_a2b10g10r10.dds", Palette},
        {"dds/d3dfmt35_a2r10g10b10.dds", Palette},
        {"dds/a2b10g10r10_masks.dds", Palette},
    };
    for (const TFixturePicture& picture : cFiles) {
        SCOPED_TRACE(picture.File);
        // Checks the pixels loaded through TGLDDSImage, then the same file through the fixture
        // picture reader.
        ExpectFixtureImage<TGLDDSImage>(picture);
        ExpectFixturePictureFile(picture);
    }
    // A grey file whose header announces 24-bit pixels of luminance, as one writer makes it, is refused.
    EXPECT_NE(LoadError<TGLDDSImage>(FixtureBytes("dds/grey8.dds")), cNoException);
}
