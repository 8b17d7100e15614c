/*
 * Holds raster images for GL textures in memory. TGLBaseImage keeps a table of mip level
 * descriptors (FLOD) over one contiguous byte buffer. UpdateLevelsInfo rebuilds their offsets and
 * sizes from level 0's dimensions, element size and cube/array flags. Reshaping operations rewrite
 * the buffer, then call ResizeData(DataSize()) to match the new layout. TGLImage adds a blank
 * state, in which dimension and flag changes only edit descriptors, and RGBA8 pixel edits that
 * first narrow the image; failed conversions log and swap in a 64 x 64 error picture. A
 * process-wide registry maps file extensions and stream headers to image classes.
 */
#include "GLGraphics.h"

#include "FileUtils.h"
#include "GLFileFormatRegistry.h"
#include "GLUtilities.h"
#include "ZODLog.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <memory>

namespace {

// The error picture: "ERROR" in red capitals on black, 64 x 64 RGB, bottom row first.
const std::vector<uint8_t>& ErrorPicture()
{
    // Built once, on the first call, by the static's initializer; every later call returns the
    // same vector.
    static const std::vector<uint8_t> picture = [] {
        // 5 x 7 glyphs, one byte per glyph row, bit 4 the leftmost column.
        static const uint8_t glyphE[7] = {0x1F, 0x10, 0x10, 0x1E, 0x10, 0x10, 0x1F};
        static const uint8_t glyphR[7] = {0x1E, 0x11, 0x11, 0x1E, 0x14, 0x12, 0x11};
        static const uint8_t glyphO[7] = {0x0E, 0x11, 0x11, 0x11, 0x11, 0x11, 0x0E};
        const uint8_t* const text[5] = {glyphE, glyphR, glyphR, glyphO, glyphR};
        // Each glyph cell is drawn as a 2 x 2 pixel block; advance is 12 because a glyph's 5
        // columns plus one blank column are doubled.
        constexpr int size = 64, scale = 2, advance = 6 * scale;
        // Worked out: left = (64 - (5*12 - 2)) / 2 = 3, top = (64 - 14) / 2 = 25; subtracting
        // scale drops the trailing gap after the last letter so the text is centred.
        constexpr int left = (size - (5 * advance - scale)) / 2, top = (size - 7 * scale) / 2;
        std::vector<uint8_t> pixels(size * size * 3, 0);
        for (int letter = 0; letter < 5; ++letter)
            for (int gy = 0; gy < 7 * scale; ++gy)
                for (int gx = 0; gx < 5 * scale; ++gx) {
                    // gy / scale picks the glyph row and gx / scale the column; 0x10 >> column
                    // tests bit 4 for column 0, bit 0 for column 4.
                    if (!(text[letter][gy / scale] & (0x10 >> (gx / scale)))) continue;
                    const int x = left + letter * advance + gx;
                    // For example the first glyph row (gy 0) lands on buffer row 64 - 1 - 25 = 38.
                    const int row = size - 1 - (top + gy); // the picture's top is the buffer's last row
                    // Only the red byte of the pixel is set; green and blue keep their zero.
                    pixels[(row * size + x) * 3] = 255;
                }
        return pixels;
    }();
    return picture;
}

void LogConversionFailure(const TGLBaseImage& image)
{
    // The class name lets the log tell which image format failed.
    GlobalLogSession()->LogError(Format("%s: can't convert image to RGBA8 format", {image.ClassName()}));
}

bool HasNoAlphaChannel(TGLInternalFormat format)
{
    // Asks for the base color format the internal format maps to; only one-, two- and
    // three-channel color formats count as alpha-free, everything else returns false.
    GLenum colorFormat, dataType;
    InternalFormatPixelFormat(format, colorFormat, dataType);
    switch (colorFormat) {
    case GL_RGB:
    case GL_BGR:
    case GL_RED:
    case GL_RG:
    case GL_LUMINANCE:
        return true;
    default:
        return false;
    }
}

} // namespace

// Counts levels down to 1 x 1 (x 1 for volumes), halving with floor and never below 1. Example: 8
// x 2 flat gives 8x2, 4x1, 2x1, 1x1, so 4. Depth 0 is treated as 1, and depth is ignored unless
// isVolume is set.
int32_t LevelCountForSize(int32_t w, int32_t h, int32_t d, bool isVolume)
{
    int32_t count = 1;
    d = std::max(d, 1);
    while (w > 1 || h > 1 || (isVolume && d > 1)) {
        w = std::max(w / 2, 1);
        h = std::max(h / 2, 1);
        if (isVolume) d = std::max(d / 2, 1);
        ++count;
    }
    return count;
}

// ---------------------------------------------------------------------------------------------------------
// TGLBaseImage

TGLBaseImage::TGLBaseImage() : TGLDataFile(nullptr) {}

TGLBaseImage::~TGLBaseImage()
{
    // Assign and AssignImage null the PBO in copied descriptors, so each buffer is freed only by
    // the image that made it.
    for (TGLImageLevelDesc& level : FLOD) Free(level.PBO);
}

TGLDataFile* TGLBaseImage::CreateCopy(TPersistent* /*AOwner*/) const
{
    // The image formats are registered classes; anything else copies as a plain image.
    const TPersistentClass* registered = GetClass(ClassName());
    // Registered format classes are recreated by name so the copy keeps its subclass; an
    // unregistered name or a class that isn't a TGLBaseImage falls back to a plain TGLBaseImage.
    TGLBaseImage* copy = registered ? dynamic_cast<TGLBaseImage*>(registered->Create()) : nullptr;
    if (!copy) copy = new TGLBaseImage();
    // const_cast is needed because Assign takes a non-const pointer.
    copy->Assign(const_cast<TGLBaseImage*>(this));
    return copy;
}

int32_t TGLBaseImage::CheckedLevel(TGLImageLODRange level)
{
    // Returns the index unchanged once it passes the assertion.
    Assert(level >= 0 && level < cMaxImageLevels, "Level index out of range", cGLGraphicsUnit);
    return level;
}

void TGLBaseImage::Assign(TPersistent* Source)
{
    // Null is ignored, non-image sources go to the base class, and self-assignment returns before
    // any field is touched.
    if (!Source) return;
    auto* source = dynamic_cast<TGLBaseImage*>(Source);
    if (!source) {
        TGLDataFile::Assign(Source);
        return;
    }
    if (source == this) return;
    for (int i = 0; i < cMaxImageLevels; ++i) {
        FLOD[i] = source->FLOD[i];
        FLOD[i].PBO = nullptr; // the source keeps what it owns
    }
    fLevelCount = source->fLevelCount;
    fColorFormat = source->fColorFormat;
    fInternalFormat = source->fInternalFormat;
    fDataType = source->fDataType;
    fElementSize = source->fElementSize;
    fCubeMap = source->fCubeMap;
    fTextureArray = source->fTextureArray;
    // DataSize recomputes the source's level table; the copy gets the full announced size, and
    // bytes the source buffer doesn't actually hold stay zero.
    const size_t size = source->DataSize();
    std::vector<uint8_t> copy(size, 0);
    if (const size_t present = std::min(size, source->fData.size()); present > 0)
        std::memcpy(copy.data(), source->fData.data(), present);
    fData.swap(copy);
}

void TGLBaseImage::LoadFromFile(const std::string& fileName)
{
    // Checked before the stream is opened, so a missing file leaves the image untouched.
    if (!HookedFileExists(fileName)) throw EInvalidRasterFile(Format("File %s not found", {fileName}));
    // The guard sets the resource name on scope exit, so it is set even when LoadFromStream
    // throws.
    struct TResourceNameGuard {
        TGLBaseImage& image;
        const std::string& name;
        ~TResourceNameGuard() { image.SetResourceName(name); }
    } guard{*this, fileName};
    const std::unique_ptr<TStream> stream = CreateHookedFileStream(fileName, fmOpenRead | fmShareDenyNone);
    LoadFromStream(*stream);
}

void TGLBaseImage::SaveToFile(const std::string& fileName)
{
    SaveHookedFile(fileName, [this](TStream& stream) { SaveToStream(stream); });
    // Reached only after the save returns, so a failed save keeps the old resource name.
    SetResourceName(fileName);
}

uint8_t* TGLBaseImage::GetLevelAddress(TGLImageLODRange level) const
{
    uint8_t* data = DataBytes();
    // Null when there is no buffer; otherwise the level's start, with the index asserted in range.
    return data ? data + FLOD[CheckedLevel(level)].Offset : nullptr;
}

uint8_t* TGLBaseImage::GetLevelAddress(TGLImageLODRange level, int32_t face) const
{
    uint8_t* address = GetLevelAddress(level);
    // Cube-map levels store their six faces back to back, so one face is a sixth of the level
    // size.
    return address ? address + face * (FLOD[level].Size / 6) : nullptr;
}

void TGLBaseImage::SetLevel0(int32_t w, int32_t h, int32_t d)
{
    FLOD[0].Width = w;
    FLOD[0].Height = h;
    FLOD[0].Depth = d;
}

void TGLBaseImage::InitPlainImage(int32_t w, int32_t h, GLenum colorFormat, TGLInternalFormat internalFormat,
                                  GLenum dataType, int32_t elementSize)
{
    // Depth 0 and cleared cube/array flags make DataSize compute a single flat 2D layout; the old
    // buffer is dropped and reallocated at that size.
    SetLevel0(w, h, 0);
    fColorFormat = colorFormat;
    fInternalFormat = internalFormat;
    fDataType = dataType;
    fElementSize = elementSize;
    fCubeMap = false;
    fTextureArray = false;
    FreeData();
    ResizeData(DataSize());
}

// Fills all cMaxImageLevels descriptors, regardless of fLevelCount, each level starting right
// after the previous one.
void TGLBaseImage::UpdateLevelsInfo()
{
    const bool compressed = IsCompressed();
    auto levelSize = [&](int32_t w, int32_t h, int32_t d) -> size_t {
        // Arrays keep level 0's depth as the layer count at every level; volumes use the level's
        // own depth; 0 counts as one layer.
        uint64_t layers = static_cast<uint64_t>(std::max(fTextureArray ? FLOD[0].Depth : d, 0));
        if (layers == 0) layers = 1;
        uint64_t bw = static_cast<uint64_t>(std::max(w, 0));
        uint64_t bh = static_cast<uint64_t>(std::max(h, 0));
        if (compressed) {
            // Compressed data is counted in 4 x 4 blocks: a 10 x 6 level is 3 x 2 blocks.
            bw = (bw + 3) / 4;
            bh = (bh + 3) / 4;
        }
        if (bh == 0) bh = 1;
        uint64_t size = bw * bh * layers * static_cast<uint64_t>(std::max(fElementSize, 0));
        if (fCubeMap && !fTextureArray) size *= 6;
        // Rounded up to a multiple of 4: a 3 x 3 RGB level of 27 bytes takes 28. Cube maps that
        // aren't arrays hold six faces, hence the factor.
        return static_cast<size_t>((size + 3) & ~uint64_t(3));
    };
    int32_t w = FLOD[0].Width, h = FLOD[0].Height, d = FLOD[0].Depth;
    FLOD[0].Offset = 0;
    FLOD[0].Size = levelSize(w, h, d);
    for (int level = 1; level < cMaxImageLevels; ++level) {
        w = std::max(w / 2, 1);
        h = std::max(h / 2, 1);
        // Volume depth halves down to 0 without clamping (1 becomes 0, which levelSize counts as
        // one layer); array layers never shrink.
        if (!fTextureArray) d /= 2;
        TGLImageLevelDesc& desc = FLOD[level];
        desc.Width = w;
        desc.Height = h;
        desc.Depth = d;
        desc.Offset = FLOD[level - 1].Offset + FLOD[level - 1].Size;
        desc.Size = levelSize(w, h, d);
    }
}

size_t TGLBaseImage::DataSize()
{
    // Empty images have no data; otherwise the size ends where the last used level ends.
    if (IsEmpty()) return 0;
    UpdateLevelsInfo();
    // fLevelCount is clamped to 1..cMaxImageLevels so a zero or oversized count still picks a
    // valid descriptor.
    const int32_t last = std::clamp(fLevelCount, 1, cMaxImageLevels) - 1;
    return FLOD[last].Offset + FLOD[last].Size;
}

TGLTextureTarget TGLBaseImage::GetTextureTarget() const
{
    // Later tests override earlier ones: a cube map with height 1 is a cube, and an array that is
    // also a cube map becomes a cube array.
    TGLTextureTarget result = ttTexture2D;
    if (Height() == 1) result = ttTexture1D;
    if (fCubeMap) result = ttTextureCube;
    if (IsVolume()) result = ttTexture3D;
    if (fTextureArray) {
        result = Depth() < 2 ? ttTexture1DArray : ttTexture2DArray;
        if (fCubeMap) result = ttTextureCubeArray;
    }
    // Relies on the float formats lying contiguously from tfFLOAT_R16 to tfFLOAT_RGBA32 in the
    // enum; they override every other target.
    if (fInternalFormat >= tfFLOAT_R16 && fInternalFormat <= tfFLOAT_RGBA32) result = ttTextureRect;
    return result;
}

void TGLBaseImage::ResizeData(size_t size)
{
    fData.resize(size, 0);
}

void TGLBaseImage::UnMipmap()
{
    // Only descriptors are cleared here; the buffer keeps its size unless an override resizes it.
    for (int level = 1; level < cMaxImageLevels; ++level) {
        FLOD[level].Width = 0;
        FLOD[level].Height = 0;
        FLOD[level].Depth = 0;
    }
    fLevelCount = 1;
}

void TGLBaseImage::Narrow()
{
    // Plain RGBA8 stays as it is, unless its internal format says the fourth byte is padding.
    if (fColorFormat == GL_RGBA && Depth() == 0 && fDataType == GL_UNSIGNED_BYTE && fLevelCount == 1 &&
        !fTextureArray && !fCubeMap && !HasNoAlphaChannel(fInternalFormat))
        return;
    // Narrowing keeps only level 0 and, since the count is width times height, only its first
    // slice, face or layer.
    UnMipmap();
    const TGLInternalFormat oldFormat = fInternalFormat;
    const size_t pixels = static_cast<size_t>(std::max(Width(), 0)) * static_cast<size_t>(std::max(Height(), 0));
    std::vector<uint8_t> narrowed(pixels * 4, 0);
    try {
        // The source must hold level 0 of the old layout; a blank or short buffer cannot be converted.
        UpdateLevelsInfo();
        // The length is checked against level 0 of the old layout before ConvertImage reads it.
        if (pixels > 0 && fData.size() < FLOD[0].Size)
            throw EInvalidRasterFile("The image holds fewer pixels than its size announces");
        if (pixels > 0)
            ConvertImage(fData.data(), narrowed.data(), fColorFormat, GL_RGBA, fDataType, GL_UNSIGNED_BYTE,
                         Width(), Height(), fData.size(), narrowed.size());
    } catch (const Exception&) {
        // On failure the image becomes the RGB8 error picture, not RGBA8, which PreparePixels
        // detects through its color format check.
        LogConversionFailure(*this);
        SetErrorImage();
        return;
    }
    // Formats without alpha keep whatever their padding bits held: their pixels are opaque.
    if (HasNoAlphaChannel(oldFormat))
        for (size_t i = 3; i < narrowed.size(); i += 4) narrowed[i] = 255;
    // Set only after a successful conversion, so fields describe the swapped-in buffer.
    fInternalFormat = tfRGBA8;
    fColorFormat = GL_RGBA;
    fDataType = GL_UNSIGNED_BYTE;
    fElementSize = 4;
    FLOD[0].Depth = 0;
    fTextureArray = false;
    fCubeMap = false;
    fData.swap(narrowed);
}

void TGLBaseImage::SetErrorImage()
{
    // UnMipmap leaves fLevelCount at 1, so DataSize covers level 0 only.
    UnMipmap();
    SetLevel0(64, 64, 0);
    fColorFormat = GL_RGB;
    fInternalFormat = tfRGB8;
    fDataType = GL_UNSIGNED_BYTE;
    fElementSize = 3;
    fCubeMap = false;
    fTextureArray = false;
    const std::vector<uint8_t>& picture = ErrorPicture();
    fData.assign(picture.begin(), picture.end());
    // For 64 x 64 RGB8, DataSize is 12288 bytes, already a multiple of 4, so the assigned picture
    // keeps its length.
    ResizeData(DataSize());
}

void TGLBaseImage::GenerateMipmap(TImageFilterFunction AFilter)
{
    // Existing lower levels are discarded; the chain is rebuilt from level 0.
    UnMipmap();
    if (IsVolume()) {
        // The lower levels of a volume are allocated, not computed; they start zeroed.
        fLevelCount = LevelCountForSize(Width(), Height(), Depth(), true);
        ResizeData(DataSize());
        return;
    }
    fLevelCount = LevelCountForSize(Width(), Height(), Depth(), false);
    ResizeData(DataSize());
    // Each face of a cube map and each layer of an array gets its own chain.
    const int32_t layers = fCubeMap && !fTextureArray ? 6 : std::max(Depth(), 1);
    const size_t blockW = IsCompressed() ? 4 : 1;
    // Bytes in one face or layer at a level, in blocks when compressed; unlike levelSize this is
    // not rounded to 4. Example: level 1 of a 5 x 5 RGB image is 2 x 2, so 12 bytes.
    auto layerStride = [&](int level) {
        const size_t bw = (static_cast<size_t>(FLOD[level].Width) + blockW - 1) / blockW;
        const size_t bh = (static_cast<size_t>(FLOD[level].Height) + blockW - 1) / blockW;
        return bw * std::max<size_t>(bh, 1) * static_cast<size_t>(fElementSize);
    };
    // One entry per level below 0, rewritten for each layer.
    std::vector<TGLMipmapLevel> levels(fLevelCount - 1);
    for (int32_t k = 0; k < layers; ++k) {
        for (int32_t level = 1; level < fLevelCount; ++level)
            levels[level - 1] = {GetLevelAddress(level) + k * layerStride(level), layerStride(level)};
        // Filters the layer's level-0 slice into the slices listed in levels.
        Build2DMipmap(GetLevelAddress(0) + k * layerStride(0), levels, fColorFormat, fDataType, AFilter, Width(),
                      Height(), layerStride(0));
    }
}

bool TGLBaseImage::ConvertCrossToCubeMap()
{
    const int32_t w = Width(), h = Height();
    // Accepts only a flat, non-empty image whose width is 3 faces and height 4 faces of the same
    // size, e.g. 384 x 512 with 128-pixel faces.
    if (fCubeMap || fTextureArray || w / 3 != h / 4 || w % 3 != 0 || h % 4 != 0 || Depth() > 0 || IsEmpty())
        return false;
    const bool hadMipmaps = fLevelCount > 1;
    UnMipmap();
    // Work in whole blocks for compressed data, in pixels otherwise.
    const bool compressed = IsCompressed();
    const size_t across = compressed ? (static_cast<size_t>(w) + 3) / 4 : static_cast<size_t>(w);
    // For compressed data the face edge is in blocks: the block rows divided by four.
    const size_t face = compressed ? ((static_cast<size_t>(h) + 3) / 4) / 4 : static_cast<size_t>(h) / 4;
    const size_t unit = static_cast<size_t>(fElementSize);
    UpdateLevelsInfo();
    if (fData.size() < FLOD[0].Size) return false;
    // The cube uses the same byte count as the cross; faces are written one after another in tiles
    // order.
    std::vector<uint8_t> cube(fData.size(), 0);
    struct TTile {
        int row, col;
        bool fromBottom; // -Z starts with its bottom line and mirrors each line
    };
    // row counts tiles from the top of the cross, col from the left.
    static const TTile tiles[6] = {{1, 2, false}, {1, 0, false}, {0, 1, false},
                                   {2, 1, false}, {1, 1, false}, {3, 1, true}};
    uint8_t* out = cube.data();
    for (const TTile& tile : tiles)
        for (size_t line = 0; line < face; ++line) {
            const size_t row = tile.fromBottom ? (3 - tile.row) * face + line : (4 - tile.row) * face - 1 - line;
            const uint8_t* in = fData.data() + (row * across + tile.col * face) * unit;
            if (!tile.fromBottom)
                std::memcpy(out, in, face * unit);
            else
                for (size_t x = 0; x < face; ++x) std::memcpy(out + x * unit, in + (face - 1 - x) * unit, unit);
            out += face * unit;
        }
    // Converts the face edge back to pixels for compressed data: blocks times 4.
    const int32_t side = static_cast<int32_t>(compressed ? face * 4 : face);
    SetLevel0(side, side, 0);
    fCubeMap = true;
    fData.swap(cube);
    ResizeData(DataSize());
    // A cross that had mipmaps gets a fresh chain for the cube, built with the triangle filter.
    if (hadMipmaps) GenerateMipmap(ImageFilterTriangle);
    return true;
}

bool TGLBaseImage::ConvertToVolume(int32_t col, int32_t row, bool makeArray)
{
    // Existing volumes and arrays only toggle the array flag; the data is not moved.
    if (fCubeMap) return false;
    if (Depth() > 0 && !fTextureArray && makeArray) {
        fTextureArray = true;
        return true;
    }
    if (fTextureArray && !makeArray) {
        fTextureArray = false;
        return true;
    }
    // A grid with no tiles changes nothing and reports makeArray.
    if (col * row < 1) return makeArray;
    const bool compressed = IsCompressed();
    const size_t across = compressed ? (static_cast<size_t>(Width()) + 3) / 4 : static_cast<size_t>(Width());
    const size_t down = compressed ? (static_cast<size_t>(Height()) + 3) / 4 : static_cast<size_t>(Height());
    // Integer division drops leftover columns and rows. Example: 256 x 128 split 4 x 2 gives 64 x
    // 64 tiles and 8 slices.
    const size_t tileW = across / static_cast<size_t>(col), tileH = down / static_cast<size_t>(row);
    if (tileW == 0 || tileH == 0) return false;
    UnMipmap();
    UpdateLevelsInfo();
    const size_t unit = static_cast<size_t>(fElementSize);
    if (fData.size() < across * down * unit) return false;
    // Slices follow the tiles row by row, top-left tile index first, each tile's lines in buffer
    // order.
    std::vector<uint8_t> volume(tileW * tileH * unit * static_cast<size_t>(col * row), 0);
    uint8_t* out = volume.data();
    for (int32_t ty = 0; ty < row; ++ty)
        for (int32_t tx = 0; tx < col; ++tx)
            for (size_t y = 0; y < tileH; ++y) {
                // Tile (tx, ty) line y starts at buffer row ty * tileH + y, column tx * tileW, in
                // pixels or blocks.
                std::memcpy(out, fData.data() + ((ty * tileH + y) * across + tx * tileW) * unit, tileW * unit);
                out += tileW * unit;
            }
    const int32_t scale = compressed ? 4 : 1;
    // Depth becomes the tile count; compressed tile sizes convert back to pixels.
    SetLevel0(static_cast<int32_t>(tileW) * scale, static_cast<int32_t>(tileH) * scale, col * row);
    fTextureArray = makeArray;
    fData.swap(volume);
    ResizeData(DataSize());
    return true;
}

// ---------------------------------------------------------------------------------------------------------
// TGLImage

TGLImage::TGLImage() = default;

TGLDataFile* TGLImage::CreateCopy(TPersistent* /*AOwner*/) const
{
    // Always a TGLImage, whatever the runtime class.
    auto* copy = new TGLImage();
    copy->Assign(const_cast<TGLImage*>(this));
    return copy;
}

// A blank TGLImage source copies only descriptors and format, leaving this image's buffer as it
// was; other sources, including non-TGLImage ones, are assigned in full.
void TGLImage::AssignImage(TGLBaseImage* source)
{
    auto* image = dynamic_cast<TGLImage*>(source);
    FBlank = image && image->Blank();
    if (!FBlank) {
        TGLBaseImage::Assign(source);
        return;
    }
    for (int i = 0; i < cMaxImageLevels; ++i) {
        FLOD[i] = image->FLOD[i];
        FLOD[i].PBO = nullptr;
    }
    fLevelCount = image->fLevelCount;
    fCubeMap = image->fCubeMap;
    fColorFormat = image->fColorFormat;
    fInternalFormat = image->fInternalFormat;
    fDataType = image->fDataType;
    fElementSize = image->fElementSize;
    fTextureArray = image->fTextureArray;
}

void TGLImage::SetWidth(int32_t val)
{
    // Setters only edit the descriptor and mark the image blank; the buffer keeps its old size
    // until SetBlank(false). Setting the current value does nothing.
    if (val == FLOD[0].Width) return;
    Assert(val >= 0, "", cGLGraphicsUnit);
    FLOD[0].Width = val;
    FBlank = true;
}

void TGLImage::SetHeight(int32_t val)
{
    if (val == FLOD[0].Height) return;
    Assert(val >= 0, "", cGLGraphicsUnit);
    FLOD[0].Height = val;
    FBlank = true;
}

void TGLImage::SetDepth(int32_t val)
{
    if (val == FLOD[0].Depth) return;
    Assert(val >= 0, "", cGLGraphicsUnit);
    FLOD[0].Depth = val;
    FBlank = true;
}

void TGLImage::SetCubeMap(bool val)
{
    if (val == fCubeMap) return;
    fCubeMap = val;
    FBlank = true;
}

void TGLImage::SetTextureArray(bool val)
{
    if (val == fTextureArray) return;
    fTextureArray = val;
    FBlank = true;
}

void TGLImage::SetBlank(bool Value)
{
    // Leaving the blank state sizes the buffer to the layout; an empty image's buffer stays as it
    // is.
    if (!Value && !IsEmpty()) ResizeData(DataSize());
    FBlank = Value;
}

void TGLImage::GenerateMipmap(TImageFilterFunction AFilter)
{
    // Blank images have no valid pixels to filter.
    if (!FBlank) TGLBaseImage::GenerateMipmap(AFilter);
}

void TGLImage::UnMipmap()
{
    TGLBaseImage::UnMipmap();
    // After lower levels are dropped the buffer shrinks to level 0, unless blank or empty.
    if (!FBlank && !IsEmpty()) ResizeData(DataSize());
}

void TGLImage::SetColorFormatDataType(GLenum colorFormat, GLenum dataType)
{
    // While blank only the format changes; otherwise the old format is kept in members that
    // ConvertLevelsToNewFormat reads.
    if (FBlank) {
        fColorFormat = colorFormat;
        fDataType = dataType;
        return;
    }
    fOldColorFormat = fColorFormat;
    fOldDataType = fDataType;
    fColorFormat = colorFormat;
    fDataType = dataType;
    ConvertLevelsToNewFormat();
}

// Expects fOldColorFormat and fOldDataType to hold the format the buffer is in.
void TGLImage::ConvertLevelsToNewFormat()
{
    // Every level converts as one rectangle: its rows times its slices, faces or layers.
    auto rowsOf = [this](int level) {
        // Rows per level: height times 6 for cube maps, times layer count for arrays, times the
        // level's own depth for volumes.
        const int32_t slices = fCubeMap && !fTextureArray ? 6
                               : fTextureArray            ? std::max(Depth(), 1)
                                                          : std::max(FLOD[level].Depth, 1);
        return FLOD[level].Height * slices;
    };
    UpdateLevelsInfo();
    // The old layout is snapshotted first, because DataSize below rebuilds FLOD with the new
    // element size.
    TGLImagePiramid oldLevels;
    std::copy(std::begin(FLOD), std::end(FLOD), std::begin(oldLevels));
    // Old size ends at the last used level of the old layout.
    const size_t oldSize = IsEmpty() ? 0 : oldLevels[fLevelCount - 1].Offset + oldLevels[fLevelCount - 1].Size;
    fElementSize = PixelElementSize(fColorFormat, fDataType);
    std::vector<uint8_t> converted(DataSize(), 0);
    try {
        if (fData.size() < oldSize) throw EInvalidRasterFile("The image holds fewer pixels than its size announces");
        // Each level reads from its old offset and writes to its new one.
        if (!IsEmpty())
            for (int32_t level = fLevelCount - 1; level >= 0; --level)
                ConvertImage(fData.data() + oldLevels[level].Offset, converted.data() + FLOD[level].Offset,
                             fOldColorFormat, fColorFormat, fOldDataType, fDataType, FLOD[level].Width,
                             rowsOf(level), oldLevels[level].Size, FLOD[level].Size);
    } catch (const Exception&) {
        LogConversionFailure(*this);
        SetErrorImage();
        return;
    }
    fData.swap(converted);
}

bool TGLImage::PreparePixels()
{
    // Narrow may swap in the RGB error picture, so the format is checked afterwards and the call
    // then reports false.
    if (FBlank || IsEmpty()) return false;
    Narrow();
    return fData.size() >= static_cast<size_t>(Width()) * static_cast<size_t>(Height()) * 4 && !IsEmpty() &&
           fColorFormat == GL_RGBA;
}

template <class F> void TGLImage::ForEachPixel(F f)
{
    if (!PreparePixels()) return;
    TGLPixel32* pixel = Data();
    // After narrowing, DataSize is width times height times 4 bytes, so count is the pixel count.
    const size_t count = DataSize() / 4;
    for (size_t i = 0; i < count; ++i) f(pixel[i]);
}

uint8_t* TGLImage::GetScanLine(int32_t index) const
{
    uint8_t* data = DataBytes();
    // Row stride is width times 4 bytes, the RGBA8 layout that PreparePixels establishes.
    return data ? data + static_cast<size_t>(index) * static_cast<size_t>(Width()) * 4 : nullptr;
}

void TGLImage::SetAlphaFromIntensity()
{
    // Integer average of the three channels, so alpha never exceeds 255.
    ForEachPixel([](TGLPixel32& p) { p.a = static_cast<uint8_t>((p.r + p.g + p.b) / 3); });
}

void TGLImage::SetAlphaTransparentForColor(uint32_t aColor)
{
    // The low byte is red: 0x0000FF gives pure red.
    SetAlphaTransparentForColor(
        TGLPixel24{uint8_t(aColor & 0xFF), uint8_t((aColor >> 8) & 0xFF), uint8_t((aColor >> 16) & 0xFF)});
}

void TGLImage::SetAlphaTransparentForColor(TGLPixel32 aColor)
{
    SetAlphaTransparentForColor(TGLPixel24{aColor.r, aColor.g, aColor.b});
}

void TGLImage::SetAlphaTransparentForColor(TGLPixel24 aColor)
{
    ForEachPixel([aColor](TGLPixel32& p) {
        // Only an exact match is transparent; every other pixel becomes fully opaque, whatever its
        // alpha was.
        p.a = p.r == aColor.r && p.g == aColor.g && p.b == aColor.b ? 0 : 255;
    });
}

void TGLImage::SetAlphaToValue(uint8_t aValue)
{
    ForEachPixel([aValue](TGLPixel32& p) { p.a = aValue; });
}

void TGLImage::SetAlphaToFloatValue(float aValue)
{
    // Values beyond 0..1 saturate instead of wrapping around.
    SetAlphaToValue(static_cast<uint8_t>(std::clamp<int64_t>(Trunc(double(aValue) * 255.0), 0, 255)));
}

void TGLImage::InvertAlpha()
{
    ForEachPixel([](TGLPixel32& p) { p.a = static_cast<uint8_t>(255 - p.a); });
}

void TGLImage::SqrtAlpha()
{
    const uint8_t* table = SqrtByteTable();
    // The table is indexed by the integer average of red, green and blue.
    ForEachPixel([table](TGLPixel32& p) { p.a = table[(p.r + p.g + p.b) / 3]; });
}

// table must have 256 entries; alpha is left unchanged.
void TGLImage::ApplyColorTable(const uint8_t* table)
{
    ForEachPixel([table](TGLPixel32& p) {
        p.r = table[p.r];
        p.g = table[p.g];
        p.b = table[p.b];
    });
}

void TGLImage::BrightnessCorrection(float factor)
{
    if (!DataBytes()) return;
    Assert(factor >= 0, "", cGLGraphicsUnit);
    std::array<uint8_t, 256> table;
    for (int i = 0; i < 256; ++i)
        table[i] = static_cast<uint8_t>(std::min<int64_t>(Round(double(factor) * i), 255));
    ApplyColorTable(table.data());
}

void TGLImage::GammaCorrection(float gamma)
{
    if (!DataBytes()) return;
    Assert(gamma > 0, "", cGLGraphicsUnit);
    // Gamma below 0.1 uses exponent 10 instead of 1/gamma. Example gamma 2: 64 maps to
    // round(sqrt(64/255) * 255) = 128.
    const double exponent = gamma < 0.1f ? 10.0 : 1.0 / gamma;
    std::array<uint8_t, 256> table;
    for (int i = 0; i < 256; ++i) table[i] = static_cast<uint8_t>(Round(std::pow(i / 255.0, exponent) * 255.0));
    ApplyColorTable(table.data());
}

void TGLImage::DownSampleByFactor2()
{
    // Averages 2 x 2 blocks in place; output index never passes the read position, so unread
    // source bytes are not overwritten. Odd last rows and columns are dropped: 5 x 3 becomes 2 x
    // 1.
    if (Width() < 2 || Height() < 2 || !PreparePixels()) return;
    const int32_t w = Width(), w2 = w / 2, h2 = Height() / 2;
    uint8_t* data = DataBytes();
    uint8_t* out = data;
    for (int32_t y = 0; y < h2; ++y) {
        const uint8_t* row0 = data + static_cast<size_t>(2 * y) * w * 4;
        const uint8_t* row1 = row0 + static_cast<size_t>(w) * 4;
        for (int32_t x = 0; x < w2; ++x)
            for (int c = 0; c < 4; ++c, ++out) {
                // Byte c of source pixel 2x; i + 4 is its right neighbour.
                const int i = x * 8 + c;
                *out = static_cast<uint8_t>((row0[i] + row0[i + 4] + row1[i] + row1[i + 4]) >> 2);
            }
    }
    SetLevel0(w2, h2, 0);
    ResizeData(DataSize());
}

// Reads heights from the green channel only.
void TGLImage::GrayScaleToNormalMap(float scale, bool wrapX, bool wrapY)
{
    if (!DataBytes() || !PreparePixels()) return;
    const int32_t w = Width(), h = Height();
    const TGLPixel32* src = Data();
    std::vector<TGLPixel32> normals(static_cast<size_t>(w) * h);
    auto g = [&](int32_t x, int32_t y) { return float(src[static_cast<size_t>(y) * w + x].g); };
    // Maps -128..127 to 0..255 after clamping.
    auto channel = [](float v) { return static_cast<uint8_t>(Round(std::clamp(v, -128.0f, 127.0f) + 128.0f)); };
    for (int32_t y = 0; y < h; ++y) {
        int32_t above, below;
        if (wrapY) {
            // Wrapping by mask turns -1 into h - 1 and h into 0 only when h is a power of two; the
            // same holds for w below.
            above = (y - 1) & (h - 1);
            below = (y + 1) & (h - 1);
        } else {
            above = y > 0 ? y - 1 : y;
            below = y < h - 1 ? y + 1 : y;
        }
        for (int32_t x = 0; x < w; ++x) {
            float dx;
            if (wrapX)
                dx = (g((x - 1) & (w - 1), y) - g((x + 1) & (w - 1), y)) * scale;
            else if (x == 0)
                dx = (g(0, y) - g(std::min(1, w - 1), y)) * scale;
            else if (x == w - 1)
                dx = (g(x - 1, y) - g(x, y)) * scale;
            else
                dx = (g(x - 1, y) - g(x + 1, y)) * scale;
            const float dy = (g(x, above) - g(x, below)) * scale;
            // k scales (dx, dy, 1) to length 127; a flat area gives dx = dy = 0, k = 127, pixel
            // (128, 128, 255).
            const float k = 127.0f / std::sqrt(dx * dx + dy * dy + 1.0f);
            normals[static_cast<size_t>(y) * w + x] = TGLPixel32{channel(dx * k), channel(dy * k), channel(k), 255};
        }
    }
    // Written back only after every normal is computed, so all reads see the original heights.
    std::memcpy(DataBytes(), normals.data(), normals.size() * 4);
}

void TGLImage::NormalizeNormalMap()
{
    ForEachPixel([](TGLPixel32& p) {
        // Maps 0..255 to -1..about 0.99.
        const float x = (p.r - 128) / 128.0f, y = (p.g - 128) / 128.0f, z = (p.b - 128) / 128.0f;
        const float length = std::sqrt(x * x + y * y + z * z);
        if (length == 0) { // no direction: straight up
            p.r = 128;
            p.g = 128;
            p.b = 255;
            return;
        }
        const float s = 1.0f / length;
        // Rescales to unit length and maps -1..1 to 1..255.
        auto channel = [s](float v) { return static_cast<uint8_t>(Round(std::clamp(v * s, -1.0f, 1.0f) * 127 + 128)); };
        p.r = channel(x);
        p.g = channel(y);
        p.b = channel(z);
    });
}

// ---------------------------------------------------------------------------------------------------------
// Registry

TRasterFileFormatsList::~TRasterFileFormatsList()
{
    Clean();
}

void TRasterFileFormatsList::Add(const std::string& Ext, const std::string& Desc, int32_t DescID,
                                 const TGLBaseImageClass& AClass)
{
    // The entry keeps the address of AClass, so that class object must outlive the list.
    auto* entry = new TRasterFileFormat();
    entry->Extension = LowerCase(Ext);
    entry->Description = Desc;
    entry->DescResID = DescID;
    entry->BaseImageClass = &AClass;
    TPersistentObjectList::Add(entry);
}

const TGLBaseImageClass* TRasterFileFormatsList::FindExt(std::string ext) const
{
    return FileFormatRegistry::FindExt(*this, &TRasterFileFormat::BaseImageClass, ext);
}

const TGLBaseImageClass& TRasterFileFormatsList::FindFromFileName(const std::string& fileName) const
{
    const std::string ext = FileFormatRegistry::ExtensionOf(fileName);
    const TGLBaseImageClass* found = FindExt(ext);
    if (!found) FileFormatRegistry::RaiseUnknownExtension<EInvalidRasterFile>(ext);
    return *found;
}

const TGLBaseImageClass& TRasterFileFormatsList::FindFromStream(TStream& AStream) const
{
    uint8_t magic[8] = {};
    // A failed read counts as zero bytes; seeking back restores the stream position for the format
    // loader.
    const int64_t read = std::max<int64_t>(AStream.Read(magic, 8), 0);
    AStream.Seek(-read, soCurrent); // back by what was read, however short the stream
    static const uint8_t png[8] = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};
    static const uint8_t jpg[8] = {0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x10, 0x4A, 0x46};
    std::string name;
    // Headers are tested only when all 8 bytes were read; the first matching test wins.
    if (read == 8) {
        if (std::memcmp(magic, "DDS ", 4) == 0)
            name = "DDS";
        else if (std::memcmp(magic + 4, "O3TC", 4) == 0)
            name = "O3TC";
        else if (magic[0] == 0x23 && magic[1] == 0x3F)
            name = "HDR";
        else if (std::memcmp(magic, png, 8) == 0)
            name = "PNG";
        else if (std::memcmp(magic, jpg, 8) == 0)
            name = "JPG";
    }
    // The detected name is looked up as an extension; a name with no registered class raises.
    const TGLBaseImageClass* found = FindExt(name);
    if (!found) FileFormatRegistry::RaiseUnknownExtension<EInvalidRasterFile>(name);
    return *found;
}

void TRasterFileFormatsList::Remove(const TGLBaseImageClass& AClass)
{
    FileFormatRegistry::Remove(*this, &TRasterFileFormat::BaseImageClass, AClass);
}

void TRasterFileFormatsList::BuildFilterStrings(const TGLBaseImageClass& imageFileClass, std::string& descriptions,
                                                std::string& filters, bool formatsThatCanBeOpened,
                                                bool formatsThatCanBeSaved) const
{
    FileFormatRegistry::BuildFilterStrings(*this, &TRasterFileFormat::BaseImageClass, imageFileClass, descriptions,
                                           filters, formatsThatCanBeOpened, formatsThatCanBeSaved);
}

std::string TRasterFileFormatsList::FindExtByIndex(int32_t index, bool formatsThatCanBeOpened,
                                                   bool formatsThatCanBeSaved) const
{
    return FileFormatRegistry::FindExtByIndex(*this, &TRasterFileFormat::BaseImageClass, index,
                                              formatsThatCanBeOpened, formatsThatCanBeSaved);
}

TRasterFileFormatsList& GetRasterFileFormats()
{
    // Created on the first call and kept for the rest of the program.
    static const std::unique_ptr<TRasterFileFormatsList> formats = std::make_unique<TRasterFileFormatsList>();
    return *formats;
}
