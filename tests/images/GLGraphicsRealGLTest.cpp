// Images uploaded into textures and read back on Mesa: byte for byte for each target, and the frame buffer.
#include "GLContext.h"
#include "GLFileDDS.h"
#include "GLFilePNG.h"
#include "GLPlatformHelpers.h"
#include "GLState.h"
#include "ImageTestUtils.h"
#include "../gl/RealGLTestContext.h"
#include "OpenGLAdapter.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// A shaped image of the given levels, its bytes numbered.
class TNumberedImage : public TShapedImage {
public:
    // SetLevels runs before Number, so the numbering is written once the buffer is laid out for
    // every level; the round trips then compare those numbered bytes level by level.
    TNumberedImage(int32_t w, int32_t h, int32_t d, int32_t levels, TGLInternalFormat internalFormat,
                   GLenum colorFormat, GLenum dataType, int32_t elementSize, bool cube = false)
        : TShapedImage(w, h, d, internalFormat, colorFormat, dataType, elementSize, cube)
    {
        SetLevels(levels);
        Number();
    }
};

// Deleter for TTexture: a handle that leaves scope is released through Free rather than delete,
// also when an ASSERT returns early from a test.
struct TFreeHandle {
    void operator()(TGLTextureHandle* handle) const { Free(handle); }
};
using TTexture = std::unique_ptr<TGLTextureHandle, TFreeHandle>;

// A new texture of the target, bound on unit 0.
TTexture NewTexture(TGLContext* context, TGLTextureTarget target)
{
    TTexture texture(TGLContextHandle::CreateAndAllocate<TGLTextureHandle>());
    texture->SetTarget(target);
    // The binding is recorded in the context's state object for unit 0, using the handle's GL
    // name, so the state object sees this texture as bound for the target.
    context->GLStates()->SetTextureBinding(0, target, texture->Handle());
    return texture;
}

// Tests that need a real current GL context; RoundTrip and ExpectSameLevels hold the upload,
// read-back and comparison that the target tests share.
class GLGraphicsRealGL : public RealGLCurrentContext {
protected:
    GLGraphicsRealGL() : RealGLCurrentContext(128, 8) {}

    // Uploads the image into a new texture of the target and reads it back into another image.
    void RoundTrip(TGLBaseImage& image, TGLTextureTarget target, GLenum internalFormat, TGLBaseImage& readBack)
    {
        TTexture handle = NewTexture(Context, target);
        int32_t w = 0, h = 0, d = 0;
        // w, h and d start at 0, so an upload that never writes them fails the width check below;
        // the width must come back unchanged, meaning nothing was rescaled.
        image.RegisterAsOpenGLTexture(handle.get(), false, internalFormat, w, h, d);
        // GetError is read straight after the upload, so an error it raised is not blamed on the
        // read-back.
        EXPECT_EQ(GetCurrentGL()->GetError(), GLenum(GL_NO_ERROR));
        EXPECT_EQ(w, image.Width());
        handle->NotifyDataUpdated();
        ASSERT_TRUE(readBack.AssignFromTexture(handle.get(), true, tfRGBA8));
    }

    static void ExpectSameLevels(TGLBaseImage& a, TGLBaseImage& b)
    {
        // The level count is asserted, not expected, because the loop below indexes both images by
        // a's levels and would reach levels b lacks.
        ASSERT_EQ(a.LevelCount(), b.LevelCount());
        EXPECT_EQ(a.Width(), b.Width());
        EXPECT_EQ(a.Height(), b.Height());
        EXPECT_EQ(a.Depth(), b.Depth());
        EXPECT_EQ(a.CubeMap(), b.CubeMap());
        for (int level = 0; level < a.LevelCount(); ++level) EXPECT_EQ(LevelBytes(a, level), LevelBytes(b, level));
    }
};

} // namespace

TEST_F(GLGraphicsRealGL, UploadAndReadBackEachTargetByteForByte)
{
    {
        // 8 x 4 with 4 levels: 8 x 4, 4 x 2, 2 x 1 and 1 x 1, each compared byte for byte after
        // the round trip.
        TNumberedImage mipmapped(8, 4, 0, 4, tfRGBA8, GL_RGBA, GL_UNSIGNED_BYTE, 4);
        TGLImage back;
        RoundTrip(mipmapped, ttTexture2D, GL_RGBA8, back);
        ExpectSameLevels(mipmapped, back);
        EXPECT_FALSE(back.Blank());
    }
    {
        // RGB rows of 5 pixels are 15 bytes: nothing pads them.
        TNumberedImage rgb(5, 4, 0, 1, tfRGB8, GL_RGB, GL_UNSIGNED_BYTE, 3);
        TGLImage back;
        RoundTrip(rgb, ttTexture2D, GL_RGB8, back);
        ExpectSameLevels(rgb, back);
    }
    {
        // A 4 x 4 cube with 2 levels, so each of the six faces carries a 4 x 4 and a 2 x 2 level.
        TNumberedImage cube(4, 4, 0, 2, tfRGBA8, GL_RGBA, GL_UNSIGNED_BYTE, 4, true);
        TGLImage back;
        RoundTrip(cube, ttTextureCube, GL_RGBA8, back);
        ExpectSameLevels(cube, back);
        EXPECT_EQ(back.GetTextureTarget(), ttTextureCube);
    }
    {
        TNumberedImage volume(4, 4, 4, 1, tfRGBA8, GL_RGBA, GL_UNSIGNED_BYTE, 4);
        TGLImage back;
        RoundTrip(volume, ttTexture3D, GL_RGBA8, back);
        back.UnMipmap(); // the read-back keeps every level a volume can have; the upload gave one
        EXPECT_EQ(LevelBytes(back), LevelBytes(volume));
        EXPECT_EQ(back.Depth(), 4);
    }
    // DXT1 runs only where the context reports S3TC; elsewhere this part is skipped without a
    // failure.
    if (GetCurrentGL()->EXT_texture_compression_s3tc) {
        // 8 x 8 DXT1 with 4 levels; the element size 8 is the byte count of one compressed 4 x 4
        // block, and the blocks must come back unchanged.
        TNumberedImage dxt1(8, 8, 0, 4, tfCOMPRESSED_RGBA_S3TC_DXT1, GL_COMPRESSED_RGBA_S3TC_DXT1_EXT,
                            GL_COMPRESSED_RGBA_S3TC_DXT1_EXT, 8);
        TGLDDSImage back;
        RoundTrip(dxt1, ttTexture2D, GL_COMPRESSED_RGBA_S3TC_DXT1_EXT, back);
        ExpectSameLevels(dxt1, back);
    }
}

TEST_F(GLGraphicsRealGL, AStaleErrorIsClearedBeforeTheUpload)
{
    TGLExtensionsAndEntryPoints* GL = GetCurrentGL();
    GL->Enable(0xFFFF); // GL_INVALID_ENUM, left in the queue
    TNumberedImage image(2, 2, 0, 1, tfRGBA8, GL_RGBA, GL_UNSIGNED_BYTE, 4);
    TTexture handle = NewTexture(Context, ttTexture2D);
    int32_t w, h, d;
    image.RegisterAsOpenGLTexture(handle.get(), true, GL_RGBA8, w, h, d);
    // GetError hands back one queued error per call, so NO_ERROR here means the upload took the
    // INVALID_ENUM left by the Enable call off the queue.
    EXPECT_EQ(GL->GetError(), GLenum(GL_NO_ERROR));
}

TEST_F(GLGraphicsRealGL, ABufferShorterThanItsLayoutUploadsNoPixels)
{
    TNumberedImage image(64, 64, 0, 1, tfRGBA8, GL_RGBA, GL_UNSIGNED_BYTE, 4);
    // The layout needs 64 x 64 x 4 = 16384 bytes but only 16 are kept, so the buffer is far
    // shorter than its layout.
    image.KeepBytes(16);
    TTexture handle = NewTexture(Context, ttTexture2D);
    int32_t w, h, d;
    image.RegisterAsOpenGLTexture(handle.get(), false, GL_RGBA8, w, h, d);
    // The upload does not read past the 16 bytes: it leaves the image blank, still reports the
    // full width of 64 and raises no GL error.
    EXPECT_TRUE(image.Blank());
    EXPECT_EQ(w, 64);
    EXPECT_EQ(GetCurrentGL()->GetError(), GLenum(GL_NO_ERROR));
}

TEST_F(GLGraphicsRealGL, OtherReadBacks)
{
    TNumberedImage image(4, 2, 0, 1, tfRGBA8, GL_RGBA, GL_UNSIGNED_BYTE, 4);
    TTexture handle = NewTexture(Context, ttTexture2D);
    int32_t w, h, d;
    image.RegisterAsOpenGLTexture(handle.get(), false, GL_RGBA8, w, h, d);
    handle->NotifyDataUpdated();

    // The 2D read-back keeps the active unit's binding.
    Context->GLStates()->SetTextureBinding(0, ttTexture2D, 0);
    TGLImage rgba;
    // Reads back through the handle after unit 0's 2D binding was set to 0; the check below shows
    // that the read-back leaves that binding as it was.
    rgba.AssignFromTexture2D(handle.get());
    EXPECT_EQ(LevelBytes(rgba), LevelBytes(image));
    EXPECT_EQ(Context->GLStates()->TextureBinding(0, ttTexture2D), 0u);

    TGLPNGImage png;
    // Although tfRGB8 is asked for, the bytes must equal the RGBA upload, so both the PNG and the
    // DDS read-back keep four bytes per pixel.
    png.AssignFromTexture(Context, handle->Handle(), ttTexture2D, true, tfRGB8);
    EXPECT_EQ(LevelBytes(png), LevelBytes(image));
    TGLDDSImage dds;
    dds.AssignFromTexture(Context, handle->Handle(), ttTexture2D, true, tfRGB8);
    EXPECT_EQ(LevelBytes(dds), LevelBytes(image));

    TGLImage empty;
    empty.AssignFromTexture2D(static_cast<TGLTextureHandle*>(nullptr));
    EXPECT_TRUE(empty.IsEmpty());
}

TEST_F(GLGraphicsRealGL, ReadPixelsTakesWholeGroupsOfFourColumns)
{
    TGLExtensionsAndEntryPoints* GL = GetCurrentGL();
    GL->ClearColor(1, 0, 0, 1);
    GL->Clear(GL_COLOR_BUFFER_BIT);
    TGLImage image;
    // 101 columns are asked for but 100 come back: the width is rounded down to whole groups of
    // four, 25 of them here.
    image.ReadPixels(TRect{0, 0, 101, 3});
    EXPECT_EQ(image.Width(), 100);
    EXPECT_EQ(image.Height(), 3);
    EXPECT_EQ(TBytes(image.DataBytes(), image.DataBytes() + 4), (TBytes{255, 0, 0, 255}));
    // 3 rows of 100 pixels make 300 pixels, so the last one starts at byte 4 x 299 = 1196; that it
    // is red shows every row came back.
    EXPECT_EQ(TBytes(image.DataBytes() + 4 * 299, image.DataBytes() + 4 * 300), (TBytes{255, 0, 0, 255}));
}

TEST_F(GLGraphicsRealGL, WithoutNonPowerOfTwoSupportARescaledCopyIsUploadedWithItsOwnMipmaps)
{
    TGLExtensionsAndEntryPoints* GL = GetCurrentGL();
    const bool npot = GL->ARB_texture_non_power_of_two, generate = GL->SGIS_generate_mipmap;
    // The context is made to look as if it lacked non-power-of-two textures and automatic mipmaps,
    // so the 5 x 3 image cannot go up as it is.
    GL->ARB_texture_non_power_of_two = false;
    GL->SGIS_generate_mipmap = false;
    TNumberedImage image(5, 3, 0, 1, tfRGBA8, GL_RGBA, GL_UNSIGNED_BYTE, 4);
    // Every pixel gets the same colour, overwriting the numbering, so rescaling and mipmapping
    // must keep it and the level checks below can allow a tolerance.
    for (size_t i = 0; i < 5 * 3; ++i) std::memcpy(image.DataBytes() + i * 4, TBytes{30, 60, 90, 255}.data(), 4);
    TTexture handle = NewTexture(Context, ttTexture2D);
    int32_t w, h, d;
    image.RegisterAsOpenGLTexture(handle.get(), true, GL_RGBA8, w, h, d);
    // The flags are put back before any ASSERT can return early, so a failure cannot leave them
    // off for what runs later in this context.
    GL->ARB_texture_non_power_of_two = npot;
    GL->SGIS_generate_mipmap = generate;
    EXPECT_EQ(w, 8);
    EXPECT_EQ(h, 4);
    EXPECT_EQ(image.Width(), 5); // the image itself is left as it was
    EXPECT_EQ(image.LevelCount(), 1);
    handle->NotifyDataUpdated();
    TGLImage back;
    ASSERT_TRUE(back.AssignFromTexture(handle.get(), true, tfRGBA8));
    // Four levels, 8 x 4, 4 x 2, 2 x 1 and 1 x 1, although automatic mipmaps were off: the
    // rescaled copy went up with mipmaps the engine built.
    ASSERT_EQ(back.LevelCount(), 4);
    EXPECT_EQ(back.Width(), 8);
    // A flat colour stays flat down to 1 x 1.
    for (int level = 0; level < 4; ++level) {
        const uint8_t* p = back.GetLevelAddress(level);
        EXPECT_NEAR(p[0], 30, 1) << level;
        EXPECT_NEAR(p[2], 90, 1) << level;
    }
}

// Image files other programs wrote, loaded by the reader their extension names, uploaded as they load and read
// back as RGBA bytes: the texture shows the file's pixels, as the engine's own conversions do (block colours
// widen their fields without repeating bits, JPEG decoders differ by a few steps). Grey files are left to the
// image tests: reading a luminance texture back as RGBA gives the grey in red alone.
TEST_F(GLGraphicsRealGL, ThirdPartyFilesUploadTheirPixels)
{
    using enum TFixturePattern;
    static const TFixturePicture cFiles[] = {
        {"dds/rgb24.dds", Palette},          {"dds/rgba32.dds", PaletteAlpha},
        {"dds/xrgb32.dds", Palette},         {"dds/xbgr32.dds", Palette},
        {"dds/rgb565.dds", Palette, 256, 7}, {"dds/argb1555.dds", Palette1555},
        {"dds/d3dfmt22_x8r8g8b8.dds", Palette}, {"dds/d3dfmt21_a8r8g8b8.dds", PaletteAlpha},
        {"dds/d3dfmt31_a2b10g10r10.dds", Palette}, {"dds/d3dfmt35_a2r10g10b10.dds", Palette},
        {"dds/a2b10g10r10_masks.dds", Palette},
        {"dds/dxt1.dds", Checker, 0, 7},     {"dds/dxt5.dds", CheckerAlpha, 0, 7},
        {"png/palette4_trns.png", PaletteAlpha, 16}, {"png/rgba16.png", PaletteAlpha},
        {"png/rgb16.png", Palette},          {"tga/rgb24_rle_top.tga", Palette},
        {"tga/rgba32_raw_bottom.tga", PaletteAlpha}, {"tga/rgb16_raw_bottom.tga", Palette1555},
        {"jpeg/odd_17x9.jpg", Gradient, 0, 16},
    };
    for (const TFixturePicture& picture : cFiles) {
        SCOPED_TRACE(picture.File);
        // The reader is chosen by the file name's extension, and a fresh image of that class is
        // created for each file.
        const std::unique_ptr<TGLBaseImage> file(GetRasterFileFormats().FindFromFileName(picture.File).Create());
        LoadFromBytes(*file, FixtureBytes(picture.File));
        TTexture handle = NewTexture(Context, ttTexture2D);
        int32_t w = 0, h = 0, d = 0;
        // The texture takes the file's own internal format, so the pixels go up as they were
        // loaded, with no conversion first.
        file->RegisterAsOpenGLTexture(handle.get(), false, InternalFormatToGLEnum(file->InternalFormat()), w, h, d);
        // ASSERT ends the whole test at the first file whose upload leaves a GL error, since its
        // read-back would not show its pixels.
        ASSERT_EQ(GetCurrentGL()->GetError(), GLenum(GL_NO_ERROR));
        TGLImage readBack;
        readBack.AssignFromTexture2D(handle.get());
        ExpectFixturePicture(picture, w, h, [&](int x, int y) {
            // Read-back rows run bottom up, so picture row y counted from the top is data row h -
            // 1 - y; in the 17 x 9 JPEG, y = 0 reads row 8.
            const uint8_t* p = readBack.DataBytes() + (static_cast<size_t>(h - 1 - y) * w + x) * 4;
            return TFixtureRGBA{p[0], p[1], p[2], p[3]};
        });
    }
}
