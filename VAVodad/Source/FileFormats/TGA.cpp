/*
 * Reads and writes TGA images: the 18-byte little-endian header, checks on type and depth, and
 * pixel data stored either raw or as run-length packets. ReadTGAPixels first asks TGADataProblem
 * whether the stream can hold the pixels. It then skips the ID field, reads or decodes the data
 * and reorders it so rows run bottom first and left to right. TTGAImage::LoadFromStream chains the
 * header read, the type checks, the size check and the pixel read, then converts the pixels into a
 * platform bitmap. SaveToStream writes the bitmap back as uncompressed true colour.
 */
#include "TGA.h"

#include "GLGraphics.h"
#include "Streams.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// Stores the low byte first, as every word of the header is little-endian: 640 (0x0280) becomes
// 0x80, 0x02.
void PutWord(uint8_t* at, uint16_t value)
{
    at[0] = static_cast<uint8_t>(value);
    at[1] = static_cast<uint8_t>(value >> 8);
}

// Inverse of PutWord: the bytes 0x80, 0x02 give 0x0280 = 640.
uint16_t GetWord(const uint8_t* at)
{
    return static_cast<uint16_t>(at[0] | at[1] << 8);
}

// Decodes run-length packets from in until the block is full; false when the input ends first. A packet
// that would run past the block is cut at its end. PixelBytes is a constant so that pixels copy as words.
template <size_t PixelBytes> bool DecodeRLE(const uint8_t* in, size_t inSize, uint8_t* out, size_t pixels)
{
    const uint8_t* const inEnd = in + inSize;
    size_t done = 0;
    while (done < pixels) {
        if (in == inEnd) return false;
        const uint8_t packet = *in++;
        // The low seven bits hold one less than the packet's pixel count, so 0x85 stands for 6
        // pixels; with only 4 pixels left to fill, just 4 are written.
        const size_t count = std::min<size_t>((packet & 0x7F) + 1, pixels - done);
        uint8_t* dest = out + done * PixelBytes;
        // Run packet: a single pixel value follows and is repeated count times.
        if (packet & 0x80) {
            if (static_cast<size_t>(inEnd - in) < PixelBytes) return false;
            for (size_t i = 0; i < count; ++i) std::memcpy(dest + i * PixelBytes, in, PixelBytes);
            in += PixelBytes;
        } else {
            // Raw packet: all of its pixel values follow and are consumed even when only count of
            // them fit into the block.
            const size_t bytes = ((packet & 0x7F) + 1) * PixelBytes;
            if (static_cast<size_t>(inEnd - in) < bytes) return false;
            std::memcpy(dest, in, count * PixelBytes);
            in += bytes;
        }
        done += count;
    }
    return true;
}

// Picks the instantiation for 1, 2 or 3 bytes per pixel; any other width is decoded as 4.
bool DecodeRLE(const uint8_t* in, size_t inSize, uint8_t* out, size_t pixels, size_t pixelBytes)
{
    switch (pixelBytes) {
    case 1:
        return DecodeRLE<1>(in, inSize, out, pixels);
    case 2:
        return DecodeRLE<2>(in, inSize, out, pixels);
    case 3:
        return DecodeRLE<3>(in, inSize, out, pixels);
    default:
        return DecodeRLE<4>(in, inSize, out, pixels);
    }
}

} // namespace

bool ReadTGAHeader(TStream& stream, TTGAHeader& header)
{
    uint8_t bytes[18];
    // Fields sit at fixed offsets: the colour map spec at 3 to 7, the origin at 8 and 10, the size
    // at 12 and 14, the depth at 16 and the descriptor at 17.
    if (stream.Read(bytes, sizeof(bytes)) != static_cast<int64_t>(sizeof(bytes))) return false;
    header.IDLength = bytes[0];
    header.ColorMapType = bytes[1];
    header.ImageType = bytes[2];
    std::memcpy(header.ColorMapSpec, bytes + 3, 5);
    header.XOrigin = GetWord(bytes + 8);
    header.YOrigin = GetWord(bytes + 10);
    header.Width = GetWord(bytes + 12);
    header.Height = GetWord(bytes + 14);
    header.PixelDepth = bytes[16];
    header.ImageDescriptor = bytes[17];
    return true;
}

void WriteTGAHeader(TStream& stream, const TTGAHeader& header)
{
    uint8_t bytes[18];
    bytes[0] = header.IDLength;
    bytes[1] = header.ColorMapType;
    bytes[2] = header.ImageType;
    std::memcpy(bytes + 3, header.ColorMapSpec, 5);
    PutWord(bytes + 8, header.XOrigin);
    PutWord(bytes + 10, header.YOrigin);
    PutWord(bytes + 12, header.Width);
    PutWord(bytes + 14, header.Height);
    bytes[16] = header.PixelDepth;
    bytes[17] = header.ImageDescriptor;
    stream.WriteBuffer(bytes, sizeof(bytes));
}

bool TGADepthSupported(uint8_t pixelDepth)
{
    return pixelDepth == 8 || pixelDepth == 16 || pixelDepth == 24 || pixelDepth == 32;
}

bool TGATypeSupported(const TTGAHeader& header)
{
    switch (header.ImageType) {
    case cTGATrueColor:
    case cTGATrueColorRLE:
        // True colour takes any depth but 8; depths other than 8, 16, 24 or 32 are left to
        // TGADepthSupported, which LoadFromStream checks first.
        return header.PixelDepth != 8;
    case cTGAGrey:
    case cTGAGreyRLE:
        return header.PixelDepth == 8;
    default:
        return false;
    }
}

namespace {

bool IsRLE(const TTGAHeader& header)
{
    return header.ImageType == cTGATrueColorRLE || header.ImageType == cTGAGreyRLE;
}

} // namespace

std::string TGADataProblem(TStream& stream, const TTGAHeader& header)
{
    if (header.Width > cMaxRasterSide || header.Height > cMaxRasterSide) return "TGA image too large";
    const uint64_t count = uint64_t(header.Width) * header.Height;
    // The stream stands at the start of the ID field, so the ID bytes are taken off what is left;
    // a negative result counts as 0.
    const int64_t left = stream.Size() - stream.Position() - header.IDLength;
    const uint64_t available = static_cast<uint64_t>(std::max<int64_t>(left, 0));
    // A run-length packet of two bytes or more stands for at most 128 pixels.
    const bool enough = IsRLE(header) ? available * 64 >= count : available >= count * (header.PixelDepth / 8);
    // Example: 100 x 100 pixels at 24 bits need 30000 bytes uncompressed, but only 157 when
    // run-length encoded, since 157 x 64 = 10048 covers 10000 pixels.
    return enough ? std::string() : "TGA file truncated";
}

std::string ReadTGAPixels(TStream& stream, const TTGAHeader& header, uint8_t* pixels, size_t size)
{
    const size_t pixelBytes = header.PixelDepth / 8;
    const size_t count = size_t(header.Width) * header.Height;
    const size_t rowBytes = size_t(header.Width) * pixelBytes;
    std::string problem = TGADataProblem(stream, header);
    // The caller's buffer must hold every pixel at the file's depth; a smaller buffer is reported
    // like an oversized image.
    if (problem.empty() && count * pixelBytes > size) problem = "TGA image too large";
    if (!problem.empty()) return problem;
    // The ID field is skipped only after the checks pass, so on failure the stream still stands at
    // the ID field.
    stream.Seek(header.IDLength, soCurrent);
    // An image with no pixels has nothing more to read.
    if (count == 0) return std::string();
    if (!IsRLE(header)) {
        // The byte count read here is the one TGADataProblem found available.
        stream.ReadBuffer(pixels, static_cast<int64_t>(count * pixelBytes));
    } else {
        // At most one packet byte per pixel, and a last packet that runs past the end.
        const uint64_t available = static_cast<uint64_t>(std::max<int64_t>(stream.Size() - stream.Position(), 0));
        // Example: 100 pixels at 3 bytes take at most 400 + 384 = 784 bytes. A shorter stream is
        // read to its end, and DecodeRLE reports the shortfall.
        std::vector<uint8_t> packed(std::min<uint64_t>(available, count * (pixelBytes + 1) + 128 * pixelBytes));
        stream.ReadBuffer(packed.data(), static_cast<int64_t>(packed.size()));
        if (!DecodeRLE(packed.data(), packed.size(), pixels, count, pixelBytes)) return "TGA file truncated";
    }
    // Top-origin files store the top row first. Rows r and Height-1-r swap, so with 5 rows, rows 0
    // and 4 trade places, rows 1 and 3 do likewise, and row 2 stays.
    if (header.ImageDescriptor & cTGATopOrigin)
        for (size_t r = 0; r < header.Height / 2u; ++r)
            std::swap_ranges(pixels + r * rowBytes, pixels + (r + 1) * rowBytes,
                             pixels + (header.Height - 1 - r) * rowBytes);
    // Right-origin files are mirrored pixel by pixel within each row, which gives left-to-right
    // order.
    if (header.ImageDescriptor & cTGARightOrigin)
        for (size_t r = 0; r < header.Height; ++r)
            for (size_t x = 0; x < header.Width / 2u; ++x)
                std::swap_ranges(pixels + r * rowBytes + x * pixelBytes, pixels + r * rowBytes + (x + 1) * pixelBytes,
                                 pixels + r * rowBytes + (header.Width - 1 - x) * pixelBytes);
    // 16-bit pixels whose file declares no alpha bits: the top bit means nothing, so they are opaque. A 32-bit
    // fourth byte is alpha whatever the count says: writers (ours among them) leave the count 0, and a layer that
    // is transparent throughout must stay so.
    if (header.PixelDepth == 16 && (header.ImageDescriptor & 0x0F) == 0)
        for (size_t i = 1; i < count * 2; i += 2) pixels[i] |= 0x80;
    return std::string();
}

TTGAImage::TTGAImage() = default;

void TTGAImage::LoadFromStream(TStream& Stream)
{
    TTGAHeader header;
    // The header read advances the stream 18 bytes, so the size check and the pixel read start at
    // the ID field.
    if (!ReadTGAHeader(Stream, header)) throw ETGAException("TGA file truncated");
    if (header.ColorMapType != 0) throw ETGAException("ColorMapped TGA unsupported");
    if (!TGADepthSupported(header.PixelDepth) || (header.PixelDepth == 8 && !TGATypeSupported(header)))
        throw ETGAException("Unsupported TGA ImageType");
    // Type 0 (no image) is refused like any other type that holds no picture.
    if (!TGATypeSupported(header)) throw ETGAException("Unsupported TGA ImageType " + IntToStr(header.ImageType));
    // Checked here as well as in ReadTGAPixels, so a truncated or oversized file is refused before
    // the bitmap is sized.
    if (const std::string problem = TGADataProblem(Stream, header); !problem.empty()) throw ETGAException(problem);
    // 16-bit pixels give 32 bits with a full or empty alpha; grey gives 24 bits. The bitmap is made first, so a
    // size beyond its limits is refused before anything is decoded.
    TBitmap bitmap;
    bitmap.SetPixelFormat(header.PixelDepth == 24 || header.PixelDepth == 8 ? pf24bit : pf32bit);
    try {
        bitmap.SetSize(header.Width, header.Height);
    } catch (const EInvalidGraphic&) {
        throw ETGAException("TGA image too large");
    }
    const size_t pixelBytes = header.PixelDepth / 8;
    std::vector<uint8_t> pixels(size_t(header.Width) * header.Height * pixelBytes);
    if (const std::string problem = ReadTGAPixels(Stream, header, pixels.data(), pixels.size()); !problem.empty())
        throw ETGAException(problem);
    const int32_t h = header.Height;
    for (int32_t r = 0; r < h; ++r) {
        const uint8_t* src = pixels.data() + size_t(r) * header.Width * pixelBytes;
        uint8_t* dest = bitmap.ScanLine(h - 1 - r);
        for (int32_t x = 0; x < header.Width; ++x, src += pixelBytes)
            switch (header.PixelDepth) {
            // Grey: the single value is written three times to fill a 24-bit pixel.
            case 8:
                *dest++ = src[0];
                *dest++ = src[0];
                *dest++ = src[0];
                break;
            case 16: {
                // The three five-bit fields are taken from the low end of the word upwards, and
                // each is widened to eight bits by repeating its top bits: 31 gives 255, 16 gives
                // 132, 0 gives 0. The top bit becomes an alpha of 255 or 0.
                const uint16_t v = static_cast<uint16_t>(src[0] | src[1] << 8);
                const auto expand = [](unsigned five) { return static_cast<uint8_t>(five << 3 | five >> 2); };
                *dest++ = expand(v & 31);
                *dest++ = expand((v >> 5) & 31);
                *dest++ = expand((v >> 10) & 31);
                *dest++ = (v & 0x8000) ? 255 : 0;
                break;
            }
            // 24- and 32-bit pixels are copied byte for byte.
            default:
                std::memcpy(dest, src, pixelBytes);
                dest += pixelBytes;
            }
    }
    // Only a fully converted bitmap replaces this one's contents.
    Assign(&bitmap);
    // Only 32-bit results are marked transparent, which covers 32-bit and 16-bit files.
    SetTransparent(PixelFormat() == pf32bit);
}

void TTGAImage::SaveToStream(TStream& Stream)
{
    TTGAHeader header;
    header.ImageType = cTGATrueColor;
    header.Width = static_cast<uint16_t>(Width());
    header.Height = static_cast<uint16_t>(Height());
    header.PixelDepth = PixelFormat() == pf32bit ? 32 : 24;
    // Sides above 65535 do not fit the header's words; this check comes before any byte is written
    // to the stream.
    if (Width() > 0xFFFF || Height() > 0xFFFF) throw ETGAException("Unsupported Bitmap format");
    WriteTGAHeader(Stream, header);
    const size_t rowBytes = size_t(Width()) * BytesPerPixel();
    // Rows go out from the last scan line up, the bottom-first order that a descriptor of 0
    // declares.
    for (int32_t row = Height() - 1; row >= 0; --row) Stream.WriteBuffer(ScanLine(row), static_cast<int64_t>(rowBytes));
}

void RegisterTGAPicture()
{
    TPicture::RegisterFileFormat("tga", "Targa", GraphicClass<TTGAImage>());
}
