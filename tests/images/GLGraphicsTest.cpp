/*
 * Checks the image classes without a GL context: level sizes and offsets, the texture target each
 * shape maps to, narrowing to RGBA8 with its error picture, pixel operations on RGBA8 data, blank
 * images, assignment, cube and volume conversions, and the raster format registry with its dialog
 * filters. The helpers build images and read them back: TRGBA8Image makes an RGBA8 TShapedImage
 * from a byte list, TargetOf builds a throwaway image only to read its target, and Pixels copies
 * the first level as four bytes a pixel. Registry tests work on the global list from
 * GetRasterFileFormats, apart from one that fills a local list.
 */
#include "GLFileDDS.h"
#include "GLFileJPEG.h"
#include "GLFilePNG.h"
#include "GLFileTGA.h"
#include "GLUtilities.h"
#include "Graphics.h"
#include "ImageTestUtils.h"
#include "ZODLog.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>

namespace {

// Only the bytes given are copied, so pixels must hold at most w x h x 4 bytes; with none given
// the buffer stays as TShapedImage made it.
class TRGBA8Image : public TShapedImage {
public:
    TRGBA8Image(int32_t w, int32_t h, const TBytes& pixels = {})
        : TShapedImage(w, h, 0, tfRGBA8, GL_RGBA, GL_UNSIGNED_BYTE, 4)
    {
        if (!pixels.empty()) std::memcpy(DataBytes(), pixels.data(), pixels.size());
    }
};

template <class... A> TGLTextureTarget TargetOf(A... args)
{
    return TShapedImage(args...).GetTextureTarget();
}

// Copies width x height x 4 bytes from the start of the data: the first level of an image with
// four bytes a pixel.
TBytes Pixels(const TGLBaseImage& image)
{
    return TBytes(image.DataBytes(), image.DataBytes() + size_t(image.Width()) * image.Height() * 4);
}

} // namespace

TEST(GLGraphics, LevelCountForSize)
{
    EXPECT_EQ(LevelCountForSize(1, 1, 0, false), 1);
    // 256 x 64 needs 9 levels: the larger side halves from 256 to 1 in eight steps, plus the base
    // level.
    EXPECT_EQ(LevelCountForSize(256, 64, 0, false), 9);
    EXPECT_EQ(LevelCountForSize(8, 8, 8, true), 4);
    EXPECT_EQ(LevelCountForSize(8, 8, 6, false), 4);
    // With the last flag set the depth counts too: 2 x 2 x 16 needs 5 levels because 16 reaches 1
    // after four halvings.
    EXPECT_EQ(LevelCountForSize(2, 2, 16, true), 5);
}

TEST(GLGraphics, LevelLayoutRoundsEachLevelToFourBytes)
{
    TShapedImage rgb(5, 3, 0, tfRGB8, GL_RGB, GL_UNSIGNED_BYTE, 3);
    rgb.SetLevels(3);
    // 5 x 3 RGB rows are 15 bytes, so level 0 is 45 bytes rounded to 48, level 1 (2 x 1) is 6
    // rounded to 8 and level 2 (1 x 1) is 3 rounded to 4: 60 in all, with offsets 0, 48 and 56.
    EXPECT_EQ(rgb.DataSize(), 60u);
    const size_t sizes[3] = {48, 8, 4}, offsets[3] = {0, 48, 56};
    for (int level = 0; level < 3; ++level) {
        EXPECT_EQ(rgb.LevelSizeInByte(level), sizes[level]);
        EXPECT_EQ(rgb.LevelOffset(level), offsets[level]);
    }
    TShapedImage dxt1(6, 6, 0, tfCOMPRESSED_RGBA_S3TC_DXT1, GL_COMPRESSED_RGBA_S3TC_DXT1_EXT,
                      GL_COMPRESSED_RGBA_S3TC_DXT1_EXT, 8);
    // 6 x 6 DXT1 covers 2 x 2 blocks of 8 bytes, 32 in all; a single 1 x 1 DXT5 level still takes
    // one whole 16-byte block.
    EXPECT_EQ(dxt1.DataSize(), 32u);
    TShapedImage dxt5(1, 1, 0, tfCOMPRESSED_RGBA_S3TC_DXT5, GL_COMPRESSED_RGBA_S3TC_DXT5_EXT,
                      GL_COMPRESSED_RGBA_S3TC_DXT5_EXT, 16);
    EXPECT_EQ(dxt5.DataSize(), 16u);
    TShapedImage cube(16, 16, 0, tfRGBA8, GL_RGBA, GL_UNSIGNED_BYTE, 4, true);
    // 16 x 16 x 4 = 1024 bytes a face and 6144 for six; face 3 starts 3 x 1024 = 3072 bytes in.
    EXPECT_EQ(cube.DataSize(), 6144u);
    EXPECT_EQ(cube.GetLevelAddress(0, 3) - cube.GetLevelAddress(0), 3072);
    // Layers of an array keep their count in every level.
    TShapedImage array(4, 4, 3, tfRGBA8, GL_RGBA, GL_UNSIGNED_BYTE, 4, false, true);
    array.SetLevels(2);
    // Level 0 is 4 x 4 x 4 bytes for each of 3 layers, 192, and level 1 is 2 x 2 x 4 for each
    // layer, 48: 240 in all.
    EXPECT_EQ(array.DataSize(), 4u * 4 * 4 * 3 + 2 * 2 * 4 * 3);
}

TEST(GLGraphics, TextureTargetOfEachShape)
{
    const GLenum u8 = GL_UNSIGNED_BYTE;
    EXPECT_EQ(TargetOf(4, 4, 0, tfRGBA8, GL_RGBA, u8, 4, false, false), ttTexture2D);
    EXPECT_EQ(TargetOf(4, 1, 0, tfRGBA8, GL_RGBA, u8, 4, false, false), ttTexture1D);
    EXPECT_EQ(TargetOf(4, 4, 0, tfRGBA8, GL_RGBA, u8, 4, true, false), ttTextureCube);
    EXPECT_EQ(TargetOf(4, 4, 4, tfRGBA8, GL_RGBA, u8, 4, false, false), ttTexture3D);
    // With the array flag and depth 1 the target is a 1D array, although the height is 4.
    EXPECT_EQ(TargetOf(4, 4, 1, tfRGBA8, GL_RGBA, u8, 4, false, true), ttTexture1DArray);
    EXPECT_EQ(TargetOf(4, 4, 3, tfRGBA8, GL_RGBA, u8, 4, false, true), ttTexture2DArray);
    EXPECT_EQ(TargetOf(4, 4, 3, tfRGBA8, GL_RGBA, u8, 4, true, true), ttTextureCubeArray);
    // The same 4 x 4 shape in float RGBA32 gets the rectangle target, so the format takes part in
    // the choice as well.
    EXPECT_EQ(TargetOf(4, 4, 0, tfFLOAT_RGBA32, GL_RGBA, GLenum(GL_FLOAT), 16, false, false), ttTextureRect);
}

TEST(GLGraphics, NarrowConvertsToRGBA8OrFallsBackToTheErrorImage)
{
    TRGBA8Image plain(2, 2);
    const uint8_t* before = plain.DataBytes();
    plain.Narrow();
    // An image already in RGBA8 is left alone: the data pointer does not change.
    EXPECT_EQ(plain.DataBytes(), before);

    // BGR becomes RGBA with an opaque alpha; a 32-bit format whose internal format has no alpha stays opaque.
    TShapedImage bgr(2, 1, 0, tfRGB8, GL_BGR, GL_UNSIGNED_BYTE, 3);
    std::memcpy(bgr.DataBytes(), TBytes{1, 2, 3, 4, 5, 6}.data(), 6);
    bgr.Narrow();
    EXPECT_EQ(bgr.ColorFormat(), GLenum(GL_RGBA));
    EXPECT_EQ(Pixels(bgr), (TBytes{3, 2, 1, 255, 6, 5, 4, 255}));
    TShapedImage padded(1, 1, 0, tfRGB8, GL_BGRA, GL_UNSIGNED_BYTE, 4);
    std::memcpy(padded.DataBytes(), TBytes{1, 2, 3, 0}.data(), 4);
    padded.Narrow();
    // The BGRA alpha of 0 becomes 255 because the internal format is RGB8, which has no alpha.
    EXPECT_EQ(Pixels(padded), (TBytes{3, 2, 1, 255}));

    TGLLogCapture log;
    TShapedImage depth(4, 4, 0, tfDEPTH_COMPONENT24, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, 4);
    // Depth data cannot become RGBA8, so the image is replaced by a 64 x 64 RGB error picture of
    // 64 x 64 x 3 = 12288 bytes and the failure is logged.
    depth.Narrow();
    EXPECT_EQ(depth.Width(), 64);
    EXPECT_EQ(depth.Height(), 64);
    EXPECT_EQ(depth.ColorFormat(), GLenum(GL_RGB));
    EXPECT_EQ(depth.InternalFormat(), tfRGB8);
    EXPECT_EQ(depth.DataSize(), 12288u);
    EXPECT_TRUE(log.Contains("TShapedImage: can't convert image to RGBA8 format"));

    // The error picture reaches bitmaps whole: opaque, with red lettering on black.
    TShapedImage again(4, 4, 0, tfDEPTH_COMPONENT24, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, 4);
    TBitmap bitmap;
    // The depth image is not narrowed first, yet AssignToBitmap still hands over the 64 x 64 error
    // picture.
    again.AssignToBitmap(&bitmap);
    ASSERT_EQ(bitmap.Width(), 64);
    int red = 0;
    for (int32_t y = 0; y < 64; ++y)
        for (int32_t x = 0; x < 64; ++x) {
            const uint8_t* p = bitmap.ScanLine(y) + x * 4;
            EXPECT_EQ(p[3], 255);
            // Bitmap pixels keep red in the third byte, so red lettering shows as p[2] = 255 with
            // p[0] = 0.
            red += p[2] == 255 && p[0] == 0;
        }
    EXPECT_GT(red, 100);
}

TEST(GLGraphics, PixelOperationsOnRGBA8)
{
    // 5 x 3 halves to 2 x 1: each pixel the average (shr 2) of a 2 x 2 square; the odd column and row go.
    TBytes pixels;
    for (int i = 0; i < 15; ++i) pixels.insert(pixels.end(), {uint8_t(i * 4), uint8_t(i), 3, 255});
    TRGBA8Image image(5, 3, pixels);
    // Output pixel 0 averages pixels 0, 1, 5 and 6: red (0 + 4 + 20 + 24) / 4 = 12 and green (0 +
    // 1 + 5 + 6) / 4 = 3; pixel 1 averages 2, 3, 7 and 8 to red 20 and green 5.
    image.DownSampleByFactor2();
    EXPECT_EQ(image.Width(), 2);
    EXPECT_EQ(image.Height(), 1);
    EXPECT_EQ(Pixels(image), (TBytes{12, 3, 3, 255, 20, 5, 3, 255}));
    TRGBA8Image thin(1, 8);
    thin.DownSampleByFactor2();
    // A width of 1 cannot be halved, so the 1 x 8 image keeps its height of 8.
    EXPECT_EQ(thin.Height(), 8);

    const TBytes ramp = {1, 3, 5, 0, 253, 255, 64, 0, 128, 200, 0, 0};
    TRGBA8Image bright(3, 1, ramp);
    bright.BrightnessCorrection(0.5f);
    // Halves round to even: 0.5 gives 0, 1.5 gives 2, 2.5 gives 2, 126.5 gives 126 and 127.5 gives
    // 128.
    EXPECT_EQ(Pixels(bright), (TBytes{0, 2, 2, 0, 126, 128, 32, 0, 64, 100, 0, 0}));
    TRGBA8Image gamma2(3, 1, ramp);
    gamma2.GammaCorrection(2.0f);
    // Each byte becomes 255 x (v / 255) to the power 1 / gamma: with gamma 2, 1 gives 15.97 stored
    // as 16, 64 gives 127.8 stored as 128, and 128 gives 180.7 stored as 181.
    EXPECT_EQ(Pixels(gamma2)[0], 16);
    EXPECT_EQ(Pixels(gamma2)[6], 128);
    EXPECT_EQ(Pixels(gamma2)[8], 181);
    TRGBA8Image gammaHalf(3, 1, ramp);
    gammaHalf.GammaCorrection(0.5f);
    EXPECT_EQ(Pixels(gammaHalf)[6], 16);
    // Gamma 0.5 squares: 200 gives 255 x 0.784 x 0.784 = 156.9, stored as 157.
    EXPECT_EQ(Pixels(gammaHalf)[8], 64);
    EXPECT_EQ(Pixels(gammaHalf)[9], 157);
    TRGBA8Image same(3, 1, ramp);
    same.GammaCorrection(1.0f);
    EXPECT_EQ(Pixels(same), ramp);
    TRGBA8Image steep(3, 1, ramp); // below gamma 0.1 the exponent is 10
    steep.GammaCorrection(0.05f);
    // With exponent 10, 200 gives 255 x 0.784 to the tenth = 22.5, stored as 22; 255 stays 255 and
    // 128 falls to 0.
    EXPECT_EQ(Pixels(steep)[9], 22);
    EXPECT_EQ(Pixels(steep)[5], 255);
    EXPECT_EQ(Pixels(steep)[8], 0);

    TRGBA8Image black(3, 1, {0, 0, 0, 9, 0, 0, 1, 9, 255, 255, 255, 9});
    black.SetAlphaTransparentForColor(0x000000u);
    EXPECT_EQ(Pixels(black)[3], 0);
    // Only an exact match turns transparent: the near-black 0, 0, 1 gets 255 like white.
    EXPECT_EQ(Pixels(black)[7], 255);
    EXPECT_EQ(Pixels(black)[11], 255);
    // 1.01 x 255 lies past 255, and the stored alpha is 255.
    black.SetAlphaToFloatValue(1.01f);
    EXPECT_EQ(Pixels(black)[3], 255);
    black.InvertAlpha();
    EXPECT_EQ(Pixels(black)[7], 0);
    black.SetAlphaFromIntensity();
    // The intensity of 0, 0, 1 gives alpha 0 and white gives 255.
    EXPECT_EQ(Pixels(black)[7], 0);
    EXPECT_EQ(Pixels(black)[11], 255);

    TRGBA8Image grey(1, 1, {10, 64, 118, 0});
    grey.SqrtAlpha();
    // Alpha ends as the table entry for 64, which is both this pixel's green and the mean of its
    // three colour bytes.
    EXPECT_EQ(Pixels(grey)[3], SqrtByteTable()[64]);

    // Heights 0, 10, 20, 30 along a row: the edges take one-sided differences unless the row wraps.
    TBytes heights;
    for (uint8_t g : {0, 10, 20, 30}) {
        const uint8_t pixel[] = {0, g, 0, 0};
        std::copy(std::begin(pixel), std::end(pixel), std::back_inserter(heights));
    }
    TRGBA8Image slope(4, 1, heights);
    slope.GrayScaleToNormalMap(1.0f, false, false);
    EXPECT_EQ(Pixels(slope), (TBytes{2, 128, 141, 255, 1, 128, 134, 255, 1, 128, 134, 255, 2, 128, 141, 255}));
    TRGBA8Image wrapped(4, 1, heights);
    // With wrapping the first pixel's left neighbour is the last one, height 30, so its normal
    // comes out as 255, 128, 134 instead of 2, 128, 141.
    wrapped.GrayScaleToNormalMap(1.0f, true, false);
    const TBytes wrappedNormals = Pixels(wrapped);
    EXPECT_EQ(TBytes(wrappedNormals.begin(), wrappedNormals.begin() + 4), (TBytes{255, 128, 134, 255}));

    TRGBA8Image flat(4, 4, TBytes(64, 77));
    flat.GrayScaleToNormalMap(2.0f, true, false);
    const TBytes normals = Pixels(flat);
    // Equal heights give no slope, so the normal points straight up as 128, 128, 255.
    EXPECT_EQ(TBytes(normals.begin(), normals.begin() + 4), (TBytes{128, 128, 255, 255}));
    TRGBA8Image zero(1, 1, {128, 128, 128, 7});
    zero.NormalizeNormalMap();
    // 128, 128, 128 is a zero-length normal; it is replaced by the up normal and its alpha of 7 is
    // kept.
    EXPECT_EQ(Pixels(zero), (TBytes{128, 128, 255, 7}));
}

TEST(GLGraphics, BlankImagesHaveNoPixelsToWorkOn)
{
    TGLImage image;
    image.SetWidth(4);
    image.SetHeight(4);
    EXPECT_TRUE(image.Blank());
    // These calls have no pixels to work on: DownSampleByFactor2 keeps the width at 4 and no
    // buffer is allocated.
    image.SetAlphaToValue(3);
    image.DownSampleByFactor2();
    EXPECT_EQ(image.Width(), 4);
    EXPECT_EQ(image.DataBytes(), nullptr);
    image.SetBlank(false);
    // Clearing Blank allocates 4 x 4 x 4 = 64 zeroed bytes.
    EXPECT_EQ(Pixels(image), TBytes(64, 0));
    EXPECT_THROW(image.SetWidth(-1), EAssertionFailed);

    TGLImage copy;
    image.SetHeight(2);
    // Assigning a blank image copies its shape, height 2 here, but no buffer.
    copy.Assign(&image);
    EXPECT_TRUE(copy.Blank());
    EXPECT_EQ(copy.Height(), 2);
    EXPECT_EQ(copy.DataBytes(), nullptr);
}

TEST(GLGraphics, AssignCopiesLevelsFormatAndPixels)
{
    TRGBA8Image source(2, 2, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16});
    TGLImage copy;
    copy.Assign(&source);
    EXPECT_FALSE(copy.Blank());
    EXPECT_EQ(copy.Width(), 2);
    EXPECT_EQ(Pixels(copy), Pixels(source));
    // The copy owns its own buffer; assigning something that is not an image, here the format
    // registry, throws EConvertError.
    EXPECT_NE(copy.DataBytes(), source.DataBytes());
    EXPECT_THROW(copy.Assign(&GetRasterFileFormats()), EConvertError);
}

TEST(GLGraphics, FormatChangesConvertEveryFaceAndLevel)
{
    TShapedImage cube(1, 1, 0, tfRGBA8, GL_RGBA, GL_UNSIGNED_BYTE, 4, true);
    for (int face = 0; face < 6; ++face)
        std::memcpy(cube.GetLevelAddress(0, face), TBytes{uint8_t(face), 10, 20, 255}.data(), 4);
    // Each face is converted on its own: the 4-byte RGBA face, 10, 20, 255 becomes the 3-byte BGR
    // 20, 10, face.
    cube.SetColorFormatDataType(GL_BGR, GL_UNSIGNED_BYTE);
    EXPECT_EQ(cube.ElementSize(), 3);
    for (int face = 0; face < 6; ++face)
        EXPECT_EQ(TBytes(cube.GetLevelAddress(0, face), cube.GetLevelAddress(0, face) + 3),
                  (TBytes{20, 10, uint8_t(face)}));
}

TEST(GLGraphics, MipmapsOfEachCubeFace)
{
    TShapedImage cube(4, 4, 0, tfRGBA8, GL_RGBA, GL_UNSIGNED_BYTE, 4, true);
    for (int face = 0; face < 6; ++face)
        for (int p = 0; p < 16; ++p)
            std::memcpy(cube.GetLevelAddress(0, face) + p * 4, TBytes{uint8_t(40 * face), 7, 9, 255}.data(), 4);
    cube.GenerateMipmap(ImageFilterTriangle);
    // A 4 x 4 face gives 3 levels: 4 x 4, 2 x 2 and 1 x 1.
    ASSERT_EQ(cube.LevelCount(), 3);
    // Each face keeps its own colour down to 1 x 1 (the filter may round a byte down).
    for (int face = 0; face < 6; ++face) {
        const uint8_t* p = cube.GetLevelAddress(2, face);
        EXPECT_NEAR(p[0], 40 * face, 1) << face;
        EXPECT_NEAR(p[1], 7, 1) << face;
    }
}

TEST(GLGraphics, CrossBecomesCubeMap)
{
    // A 3 x 4 tile cross of 2 x 2 tiles: the tile at (row, column) counted from the top has red 10 row + column,
    // and green the pixel's place inside the tile (x + 2 y from the tile's top left).
    TRGBA8Image cross(6, 8);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 6; ++x) {
            // Data rows run bottom up, so row y lies 7 - y rows from the top of the cross.
            const int fromTop = 7 - y;
            uint8_t* p = cross.DataBytes() + (y * 6 + x) * 4;
            p[0] = uint8_t(10 * (fromTop / 2) + x / 2);
            p[1] = uint8_t(x % 2 + 2 * (fromTop % 2));
        }
    ASSERT_TRUE(cross.ConvertCrossToCubeMap());
    EXPECT_TRUE(cross.CubeMap());
    EXPECT_EQ(cross.Width(), 2);
    // By tile row and column: face 0 takes 1, 2; face 1 takes 1, 0; face 2 takes 0, 1; face 3
    // takes 2, 1; face 4 takes 1, 1; face 5 takes 3, 1.
    const int tiles[6] = {12, 10, 1, 21, 11, 31};
    for (int face = 0; face < 6; ++face) {
        const uint8_t* p = cross.GetLevelAddress(0, face);
        EXPECT_EQ(p[0], tiles[face]) << face;
        // Faces start with the tile's top line; -Z with its bottom line, mirrored.
        const uint8_t firstGreen[6] = {0, 0, 0, 0, 0, 3};
        // For face 5 the mirrored bottom line starts at the tile's bottom right pixel: 1 + 2 x 1 =
        // 3.
        EXPECT_EQ(p[1], firstGreen[face]) << face;
    }
    TRGBA8Image wrong(6, 6);
    // 6 x 6 does not divide into 3 x 4 square tiles, so the conversion is refused.
    EXPECT_FALSE(wrong.ConvertCrossToCubeMap());
}

TEST(GLGraphics, TilesBecomeVolumeSlices)
{
    TRGBA8Image tiles(4, 4);
    // Red is the tile index, tile row times 2 plus tile column, counted from the first data row:
    // pixel 6 lies in data row 1, column 2, so in tile 1.
    for (int p = 0; p < 16; ++p) tiles.DataBytes()[p * 4] = uint8_t((p / 4) / 2 * 2 + (p % 4) / 2);
    ASSERT_TRUE(tiles.ConvertToVolume(2, 2, false));
    EXPECT_EQ(tiles.Width(), 2);
    EXPECT_EQ(tiles.Depth(), 4);
    EXPECT_TRUE(tiles.IsVolume());
    // Slice n starts 2 x 2 x 4 = 16 bytes after slice n - 1 and holds tile n.
    for (int slice = 0; slice < 4; ++slice) EXPECT_EQ(tiles.DataBytes()[slice * 16], slice);
    EXPECT_TRUE(tiles.ConvertToVolume(2, 2, true));
    EXPECT_TRUE(tiles.TextureArray());
}

TEST(GLGraphics, RegistryFindsFormatsByExtensionAndSignature)
{
    TRasterFileFormatsList& formats = GetRasterFileFormats();
    // Extensions match regardless of case, and a file name with a backslash path still resolves by
    // its extension.
    EXPECT_EQ(formats.FindExt("PNG"), &BaseImageClassOf<TGLPNGImage>());
    EXPECT_EQ(&formats.FindFromFileName("walls\\stone.tga"), &BaseImageClassOf<TGLTGAImage>());
    EXPECT_EQ(&formats.FindFromFileName("a.JPE"), &BaseImageClassOf<TGLJPEGImage>());
    EXPECT_EQ(MessageOf<EInvalidRasterFile>([&] { formats.FindFromFileName("icon.bmp"); }),
              "Unknown file extension (bmp), maybe you forgot to add the support unit to your uses? (GLFileBMP?)");

    TBytes bytes = {1, 2, 3, 'D', 'D', 'S', ' ', 0, 0, 0, 0};
    TMemoryStream stream = StreamOf(bytes);
    stream.SetPosition(3);
    // Detection reads from the stream's current position, 3 here where the DDS signature starts,
    // and then puts the position back.
    EXPECT_EQ(&formats.FindFromStream(stream), &BaseImageClassOf<TGLDDSImage>());
    EXPECT_EQ(stream.Position(), 3);
    TMemoryStream png = StreamOf({0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A});
    EXPECT_EQ(&formats.FindFromStream(png), &BaseImageClassOf<TGLPNGImage>());
    TMemoryStream jpg = StreamOf({0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x10, 0x4A, 0x46});
    EXPECT_EQ(&formats.FindFromStream(jpg), &BaseImageClassOf<TGLJPEGImage>());
    stream.SetPosition(8); // three bytes left
    // With three bytes left no format is recognised: the lookup throws and the position stays at
    // 8.
    EXPECT_THROW(formats.FindFromStream(stream), EInvalidRasterFile);
    EXPECT_EQ(stream.Position(), 8);
}

TEST(GLGraphics, DialogFilters)
{
    std::string descriptions, filters;
    GetRasterFileFormats().BuildFilterStrings(BaseImageClassOf<TGLBaseImage>(), descriptions, filters);
    // Extensions appear in registration order, and the descriptions open with an All entry that
    // joins them.
    EXPECT_EQ(filters, "*.png;*.tga;*.jpg;*.jpeg;*.jpe;*.dds");
    EXPECT_EQ(descriptions,
              "All (*.png;*.tga;*.jpg;*.jpeg;*.jpe;*.dds)|*.png;*.tga;*.jpg;*.jpeg;*.jpe;*.dds|"
              "Portable Network Graphic (*.png)|*.png|TARGA Image File (*.tga)|*.tga|"
              "Joint Photographic Experts Group Image (*.jpg)|*.jpg|"
              "Joint Photographic Experts Group Image (*.jpeg)|*.jpeg|"
              "Joint Photographic Experts Group Image (*.jpe)|*.jpe|Direct Draw Surface (*.dds)|*.dds");
    GetRasterFileFormats().BuildFilterStrings(BaseImageClassOf<TGLBaseImage>(), descriptions, filters, false, true);
    EXPECT_EQ(descriptions, "Portable Network Graphic (*.png)|*.png|Direct Draw Surface (*.dds)|*.dds");
    EXPECT_EQ(filters, "*.png;*.dds");
    // Indexes count from 1 over the filtered list: 2 is dds, 3 is past its end, and 0 gives an
    // empty string.
    EXPECT_EQ(GetRasterFileFormats().FindExtByIndex(2, false, true), "dds");
    EXPECT_EQ(GetRasterFileFormats().FindExtByIndex(3, false, true), "");
    EXPECT_EQ(GetRasterFileFormats().FindExtByIndex(0), "");
}

TEST(GLGraphics, LaterRegistrationsWinAndRemoveTakesDescendants)
{
    TRasterFileFormatsList formats;
    formats.Add("IMG", "first", 0, BaseImageClassOf<TGLTGAImage>());
    formats.Add("img", "second", 0, BaseImageClassOf<TGLDDSImage>());
    formats.Add("base", "base", 0, BaseImageClassOf<TGLBaseImage>());
    // The extension matches regardless of case, and the later of the two img registrations wins.
    EXPECT_EQ(formats.FindExt("img"), &BaseImageClassOf<TGLDDSImage>());
    formats.Remove(BaseImageClassOf<TGLDDSImage>());
    EXPECT_EQ(formats.FindExt("img"), &BaseImageClassOf<TGLTGAImage>());
    formats.Remove(BaseImageClassOf<TGLBaseImage>());
    // Removing the base class also removes every registration of its descendants, so none is left.
    EXPECT_EQ(formats.Count(), 0);
}

TEST(GLGraphics, FileOperationsNameMissingFiles)
{
    TGLDDSImage image;
    EXPECT_EQ(MessageOf<EInvalidRasterFile>([&] { image.LoadFromFile("/nonexistent/folder/x.dds"); }),
              "File /nonexistent/folder/x.dds not found");
}
