/*
 * Tests the TGA reader of TGLTGAImage on files built in memory. MakeTga writes an 18-byte header,
 * an optional ID field and the pixels of a bottom-up picture, reordering the rows for the
 * descriptor and encoding them with EncodeRLE for the run-length types. The tests check format
 * detection per depth, that the loaded bytes are the picture in bottom-up order whatever the
 * file's origin and encoding, packet handling at the image end, refusal messages, truncation and
 * files from other writers.
 */
#include "GLFileTGA.h"
#include "ImageTestUtils.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string>

namespace {

// Run-length packets: runs of 2 or more equal pixels as run packets, everything else as raw packets.
TBytes EncodeRLE(const TBytes& pixels, size_t pixelBytes)
{
    // Pixels are compared whole, pixelBytes at a time; trailing bytes beyond a whole pixel are
    // ignored.
    const size_t count = pixels.size() / pixelBytes;
    auto same = [&](size_t a, size_t b) {
        return std::memcmp(&pixels[a * pixelBytes], &pixels[b * pixelBytes], pixelBytes) == 0;
    };
    TBytes out;
    size_t i = 0;
    while (i < count) {
        size_t run = 1;
        while (i + run < count && run < 128 && same(i, i + run)) ++run;
        if (run > 1) {
            // Run packet: high bit set, low bits the count minus one, then one pixel. For example,
            // three equal pixels give 0x82 and that pixel.
            out.push_back(static_cast<uint8_t>(0x80 | (run - 1)));
            out.insert(out.end(), &pixels[i * pixelBytes], &pixels[(i + 1) * pixelBytes]);
            i += run;
            continue;
        }
        size_t raw = 1;
        while (i + raw < count && raw < 128 && !(i + raw + 1 < count && same(i + raw, i + raw + 1))) ++raw;
        out.push_back(static_cast<uint8_t>(raw - 1));
        out.insert(out.end(), &pixels[i * pixelBytes], &pixels[(i + raw) * pixelBytes]);
        i += raw;
    }
    return out;
}

// A TGA file of the picture (bottom row first), stored with the given type, depth and descriptor.
TBytes MakeTga(uint16_t w, uint16_t h, uint8_t type, uint8_t depth, uint8_t descriptor, const TBytes& bottomUp,
               const std::string& id = "")
{
    // Pixel size is the depth divided by 8, so depth 15 counts as one byte per pixel.
    const size_t pixelBytes = depth / 8, rowBytes = w * pixelBytes;
    // Byte 1, the colour map type, is left 0; the tests set it to refuse colour-mapped files.
    TBytes file(18, 0);
    file[0] = static_cast<uint8_t>(id.size());
    file[2] = type;
    // Width and height are stored little-endian in bytes 12..15.
    file[12] = static_cast<uint8_t>(w);
    file[13] = static_cast<uint8_t>(w >> 8);
    file[14] = static_cast<uint8_t>(h);
    file[15] = static_cast<uint8_t>(h >> 8);
    file[16] = depth;
    file[17] = descriptor;
    std::copy(id.begin(), id.end(), std::back_inserter(file));
    TBytes ordered;
    for (size_t r = 0; r < h; ++r) {
        // With descriptor bit 0x20 set the rows are written top first, so row r of the file is
        // picture row h - 1 - r; otherwise the file keeps bottom-up order.
        const size_t source = (descriptor & 0x20) ? h - 1 - r : r;
        std::copy_n(bottomUp.begin() + source * rowBytes, rowBytes, std::back_inserter(ordered));
    }
    // Types 10 and 11 are the run-length ones; packets may span rows, since the whole ordered
    // buffer is encoded at once.
    const TBytes data = (type == 10 || type == 11) ? EncodeRLE(ordered, pixelBytes) : ordered;
    std::copy(data.begin(), data.end(), std::back_inserter(file));
    return file;
}

// A 5 x 3 picture whose rows differ and which has runs for the encoder (three equal pixels on each row).
TBytes Picture(size_t pixelBytes)
{
    // Pixels x = 0..2 of row y all hold 0x10 * y + c, which the encoder turns into a run; x = 3
    // and 4 hold values unique to their row and channel.
    TBytes pixels;
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x)
            for (size_t c = 0; c < pixelBytes; ++c)
                pixels.push_back(static_cast<uint8_t>(x < 3 ? 0x10 * y + c : 0x40 + 0x10 * y + x + c));
    return pixels;
}

} // namespace

TEST(GLFileTGA, EveryDepthOriginAndEncodingLoadsTheSamePicture)
{
    struct TCase {
        uint8_t rawType, depth;
        GLenum colorFormat;
        TGLInternalFormat internalFormat;
        GLenum dataType;
    };
    const TCase cases[] = {
        {3, 8, GL_LUMINANCE, tfLUMINANCE8, GL_UNSIGNED_BYTE},
        {2, 16, GL_BGRA, tfRGB5_A1, GL_UNSIGNED_SHORT_1_5_5_5_REV},
        {2, 24, GL_BGR, tfRGB8, GL_UNSIGNED_BYTE},
        {2, 32, GL_BGRA, tfRGBA8, GL_UNSIGNED_BYTE},
    };
    for (const TCase& c : cases)
        for (bool rle : {false, true})
            for (uint8_t descriptor : {uint8_t(0x00), uint8_t(0x20)}) {
                SCOPED_TRACE(testing::Message() << "depth " << int(c.depth) << " rle " << rle << " descriptor "
                                                << int(descriptor));
                // 16-bit pixels say their alpha bit counts; the top bits of the picture are mixed.
                const uint8_t alphaBits = c.depth == 16 ? 1 : 0;
                const TBytes picture = Picture(c.depth / 8);
                TGLTGAImage image;
                // Adding 8 to the raw type gives its run-length type, and the "id" string checks
                // that the ID field is skipped.
                LoadFromBytes(image, MakeTga(5, 3, c.rawType + (rle ? 8 : 0), c.depth, descriptor | alphaBits,
                                             picture, "id"));
                EXPECT_EQ(image.Width(), 5);
                EXPECT_EQ(image.Height(), 3);
                EXPECT_EQ(image.ColorFormat(), c.colorFormat);
                EXPECT_EQ(image.InternalFormat(), c.internalFormat);
                EXPECT_EQ(image.DataType(), c.dataType);
                EXPECT_EQ(image.ElementSize(), c.depth / 8);
                const TBytes loaded = LevelBytes(image);
                // Only the first picture.size() bytes are compared, the 15 pixels; they must equal
                // the bottom-up picture for both origins and both encodings.
                EXPECT_EQ(TBytes(loaded.begin(), loaded.begin() + picture.size()), picture);
            }
}

TEST(GLFileTGA, SixteenBitPixelsWithoutAlphaBitsAreOpaque)
{
    const TBytes picture = {0x1F, 0x00, 0xE0, 0x03}; // blue and green, top bits clear
    TGLTGAImage image;
    // Descriptor 0 declares no alpha bits, so the loader is expected to set the top bit of each
    // pixel's high byte: 0x00 becomes 0x80, and 0x03 becomes 0x83.
    LoadFromBytes(image, MakeTga(2, 1, 2, 16, 0, picture));
    EXPECT_EQ(LevelBytes(image)[1], 0x80);
    EXPECT_EQ(LevelBytes(image)[3], 0x83);
}

TEST(GLFileTGA, RunLengthPacketsRepeatOrCopyAndStopAtTheImageEnd)
{
    // 0x83: one pixel four times; 0x02: three literal pixels.
    TBytes file = MakeTga(7, 1, 10, 24, 0, TBytes(21, 0));
    // Keeps the 7 x 1 header and drops the encoded data so hand-written packets replace it.
    file.resize(18);
    const TBytes packets = {0x83, 1, 2, 3, 0x02, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    file.insert(file.end(), packets.begin(), packets.end());
    TGLTGAImage image;
    LoadFromBytes(image, file);
    const TBytes expected = {1, 2, 3, 1, 2, 3, 1, 2, 3, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    const TBytes loaded = LevelBytes(image);
    EXPECT_EQ(TBytes(loaded.begin(), loaded.begin() + 21), expected);

    // A run of 16 pixels and a raw packet of 3 in an image of 2 pixels: both are cut at the end.
    const struct {
        TBytes packets, pixels;
    } overruns[] = {{{0x8F, 1, 2, 3}, {1, 2, 3, 1, 2, 3}},
                    {{0x02, 1, 2, 3, 4, 5, 6, 7, 8, 9}, {1, 2, 3, 4, 5, 6}}};
    for (const auto& overrun : overruns) {
        TBytes small = MakeTga(2, 1, 10, 24, 0, TBytes(6, 0));
        small.resize(18);
        small.insert(small.end(), overrun.packets.begin(), overrun.packets.end());
        TGLTGAImage clipped;
        LoadFromBytes(clipped, small);
        const TBytes pixels = LevelBytes(clipped);
        EXPECT_EQ(TBytes(pixels.begin(), pixels.begin() + 6), overrun.pixels);
    }
}

TEST(GLFileTGA, RefusedFilesNameWhy)
{
    const TBytes pixels(5 * 3 * 3, 7);
    TBytes colorMapped = MakeTga(5, 3, 2, 24, 0, pixels);
    // A nonzero colour map type byte refuses the file before its type is looked at.
    colorMapped[1] = 1;
    TBytes huge = MakeTga(5, 3, 2, 32, 0, TBytes(60, 0));
    // Width and height of 65535 each, for the size limit.
    huge[12] = huge[13] = huge[14] = huge[15] = 0xFF;
    EXPECT_EQ(LoadError<TGLTGAImage>(colorMapped), "ColorMapped TGA unsupported");
    // Type 3 is accepted only at 8 bits, as the depth test shows, so 24-bit grey is refused with
    // its type number.
    EXPECT_EQ(LoadError<TGLTGAImage>(MakeTga(5, 3, 3, 24, 0, pixels)), "Unsupported TGA ImageType 3");
    EXPECT_EQ(LoadError<TGLTGAImage>(MakeTga(5, 3, 1, 24, 0, pixels)), "Unsupported TGA ImageType 1");
    // A colour type with 8-bit or 15-bit pixels is refused with the message that has no type
    // number.
    EXPECT_EQ(LoadError<TGLTGAImage>(MakeTga(5, 3, 2, 8, 0, TBytes(15, 0))), "Unsupported TGA ImageType");
    EXPECT_EQ(LoadError<TGLTGAImage>(MakeTga(5, 3, 2, 15, 0, TBytes(15, 0))), "Unsupported TGA ImageType");
    EXPECT_EQ(LoadError<TGLTGAImage>(huge), "TGA image too large");
}

TEST(GLFileTGA, EveryTruncationRaises)
{
    for (uint8_t type : {uint8_t(2), uint8_t(10)}) {
        // A 32-bit top-origin picture, raw and run-length, that loads whole; each shorter prefix
        // has to raise.
        const TBytes file = MakeTga(5, 3, type, 32, 0x20, Picture(4));
        EXPECT_EQ(LoadError<TGLTGAImage>(file), cNoException);
        for (size_t length = 0; length < file.size(); ++length)
            EXPECT_NE(LoadError<TGLTGAImage>(TBytes(file.begin(), file.begin() + length)), cNoException) << length;
    }
}

// TGA files as other programs write them: every origin, raw and run-length encoded, an ID field, 8-bit grey,
// 16-bit colour with its alpha bit, runs longer than one packet. The engine's image and the TGA picture both
// give the file's pixels.
TEST(GLFileTGA, ThirdPartyFiles)
{
    using enum TFixturePattern;
    // Each entry names a fixture file and the pattern it should show; the 3 on the long-runs entry
    // is passed on to the fixture helpers unchanged.
    static const TFixturePicture cFiles[] = {
        {"tga/rgb24_raw_bottom.tga", Palette},       {"tga/rgb24_raw_top.tga", Palette},
        {"tga/rgb24_rle_bottom.tga", Palette},       {"tga/rgb24_rle_top.tga", Palette},
        {"tga/rgba32_raw_bottom.tga", PaletteAlpha}, {"tga/rgba32_raw_top.tga", PaletteAlpha},
        {"tga/rgba32_rle_bottom.tga", PaletteAlpha}, {"tga/rgba32_rle_top.tga", PaletteAlpha},
        {"tga/rgb24_id.tga", Palette},               {"tga/grey8_raw.tga", Grey},
        {"tga/grey8_rle.tga", Grey},                 {"tga/rgb16_raw_bottom.tga", Palette1555},
        {"tga/rgb16_rle_top.tga", Palette1555},      {"tga/rgb24_rle_longruns.tga", Palette, 3},
        {"tga/rgba32_raw_right.tga", PaletteAlpha},
    };
    for (const TFixturePicture& picture : cFiles) {
        SCOPED_TRACE(picture.File);
        // Checks the pixels loaded through TGLTGAImage, then the same file through the fixture
        // picture reader.
        ExpectFixtureImage<TGLTGAImage>(picture);
        ExpectFixturePictureFile(picture);
    }
    // Colour-mapped pictures and grey with alpha are refused by name.
    EXPECT_EQ(LoadError<TGLTGAImage>(FixtureBytes("tga/palette8.tga")), "ColorMapped TGA unsupported");
    // This file has the grey type with 16-bit pixels, so it is refused like 24-bit grey, with the
    // type-3 message.
    EXPECT_EQ(LoadError<TGLTGAImage>(FixtureBytes("tga/greyalpha16.tga")), "Unsupported TGA ImageType 3");
}
