// The pictures of the image files under tests/fixtures/<format>/, which other programs wrote (their README
// says which and how). Every file shows one of a few patterns, so that a test knows each pixel without a
// second decoder: a table row names the file, its pattern and how far a lossy format may stray. Each folder's
// sizes.txt gives every picture's width and height as read from its header by another program, so that a
// decoder that loses rows or columns cannot pass on a smaller picture.
#pragma once

#include "Fixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

struct TFixtureRGBA {
    uint8_t r = 0, g = 0, b = 0, a = 255;
};

enum class TFixturePattern {
    Palette,      // colour PaletteColour(Index(x, y, n)), opaque
    PaletteAlpha, // the same with the palette's alpha
    Palette1555,  // the same with 5-bit channels and a 1-bit alpha (set from alpha 128 on)
    Grey,         // n grey levels (n = 2 ^ bits), Index(x, y, n) of them
    GreyKeyed,    // 256 grey levels; the level of pixel (1, 0) is transparent
    GreyAlpha,    // 256 grey levels with the 256-entry palette's alpha
    ColourKeyed,  // the 256-entry palette, opaque; the colour of pixel (2, 0) is transparent
    Gradient,     // red grows to the right, green downwards, blue 128
    GreyGradient, // the red of Gradient as grey
    Checker,      // 4 x 4 blocks of two alternating colours, red/blue and white/green
    CheckerAlpha, // the same, the top two rows of each block opaque and the others clear
};

struct TFixturePicture {
    const char* File; // below tests/fixtures
    TFixturePattern Pattern;
    int N = 256;       // palette entries or grey levels
    int Tolerance = 0; // per channel, for lossy files
};

inline std::ostream& operator<<(std::ostream& out, const TFixturePicture& picture)
{
    return out << picture.File;
}

inline int FixtureIndex(int x, int y, int n)
{
    return (x + 3 * y) % n;
}

inline TFixtureRGBA FixturePaletteColour(int k)
{
    return {uint8_t(k * 67 + 13), uint8_t(k * 151 + 71), uint8_t(k * 29 + 200), uint8_t(k * 97 + 5)};
}

// Pixel (x, y) of a w x h picture, y = 0 at the top.
inline TFixtureRGBA FixturePixel(const TFixturePicture& picture, int x, int y, int w, int h)
{
    const int n = std::max(picture.N, 1);
    auto greyOf = [](int level, int levels) {
        const auto v = uint8_t(level * 255 / (levels - 1));
        return TFixtureRGBA{v, v, v, 255};
    };
    TFixtureRGBA c = FixturePaletteColour(FixtureIndex(x, y, n));
    switch (picture.Pattern) {
    case TFixturePattern::Palette: c.a = 255; return c;
    case TFixturePattern::PaletteAlpha: return c;
    case TFixturePattern::Palette1555:
        c.a = c.a >= 128 ? 255 : 0;
        return c;
    case TFixturePattern::Grey: return greyOf(FixtureIndex(x, y, n), n);
    case TFixturePattern::GreyKeyed: {
        TFixtureRGBA g = greyOf(FixtureIndex(x, y, 256), 256);
        g.a = FixtureIndex(x, y, 256) == FixtureIndex(1, 0, 256) ? 0 : 255;
        return g;
    }
    case TFixturePattern::GreyAlpha: {
        TFixtureRGBA g = greyOf(FixtureIndex(x, y, 256), 256);
        g.a = c.a;
        return g;
    }
    case TFixturePattern::ColourKeyed:
        c.a = FixtureIndex(x, y, 256) == FixtureIndex(2, 0, 256) ? 0 : 255;
        return c;
    case TFixturePattern::Gradient:
    case TFixturePattern::GreyGradient: {
        const auto r = uint8_t(x * 255 / std::max(w - 1, 1)), g = uint8_t(y * 255 / std::max(h - 1, 1));
        return picture.Pattern == TFixturePattern::Gradient ? TFixtureRGBA{r, g, 128, 255}
                                                            : TFixtureRGBA{r, r, r, 255};
    }
    case TFixturePattern::Checker:
    case TFixturePattern::CheckerAlpha: {
        const bool first = (x / 4 + y / 4) % 2 == 0, even = (x + y) % 2 == 0;
        TFixtureRGBA out = first ? (even ? TFixtureRGBA{255, 0, 0} : TFixtureRGBA{0, 0, 255})
                                 : (even ? TFixtureRGBA{255, 255, 255} : TFixtureRGBA{0, 255, 0});
        if (picture.Pattern == TFixturePattern::CheckerAlpha) out.a = y % 4 < 2 ? 255 : 0;
        return out;
    }
    }
    return c;
}

struct TFixtureSize {
    int Width = 0, Height = 0;
};

// The size that the sizes.txt beside a picture gives it (lines "name width height", "#" starts a comment);
// 0 x 0 when the table does not list it.
inline TFixtureSize FixtureSize(const std::string& relative)
{
    const size_t slash = relative.rfind('/');
    const std::string folder = slash == std::string::npos ? "" : relative.substr(0, slash + 1);
    const std::string name = relative.substr(folder.size());
    std::ifstream table(FixturePath(folder + "sizes.txt"));
    for (std::string line; std::getline(table, line);) {
        std::istringstream fields(line);
        std::string listed;
        TFixtureSize size;
        if (fields >> listed >> size.Width >> size.Height && listed == name) return size;
    }
    return {};
}

// Compares a decoded w x h picture (pixel(x, y), y = 0 at the top) with the file's size and pattern. Palette1555
// keeps 5 bits of each colour channel.
inline void ExpectFixturePicture(const TFixturePicture& picture, int w, int h,
                                 const std::function<TFixtureRGBA(int, int)>& pixel)
{
    const TFixtureSize size = FixtureSize(picture.File);
    if (size.Width <= 0 || size.Height <= 0) {
        ADD_FAILURE() << picture.File << " has no size in its folder's sizes.txt";
        return;
    }
    if (w != size.Width || h != size.Height) {
        ADD_FAILURE() << picture.File << " decoded to " << w << " x " << h << ", the file holds " << size.Width
                      << " x " << size.Height;
        return;
    }
    const int tolerance = picture.Pattern == TFixturePattern::Palette1555 ? 7 : picture.Tolerance;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const TFixtureRGBA want = FixturePixel(picture, x, y, w, h), got = pixel(x, y);
            const int worst = std::max({std::abs(want.r - got.r), std::abs(want.g - got.g),
                                        std::abs(want.b - got.b), std::abs(want.a - got.a)});
            if (worst > tolerance) {
                ADD_FAILURE() << picture.File << ": pixel (" << x << ", " << y << ") is " << int(got.r) << ' '
                              << int(got.g) << ' ' << int(got.b) << ' ' << int(got.a) << ", the file holds "
                              << int(want.r) << ' ' << int(want.g) << ' ' << int(want.b) << ' ' << int(want.a);
                return;
            }
        }
}

// Compares a 24- or 32-bit bitmap (B, G, R (, A), row 0 at the top) with the file's pattern; a 24-bit one is
// opaque.
template <class TBitmapLike> void ExpectFixtureBitmap(const TFixturePicture& picture, const TBitmapLike& bitmap)
{
    const int bytes = bitmap.BytesPerPixel();
    ExpectFixturePicture(picture, bitmap.Width(), bitmap.Height(), [&](int x, int y) {
        const uint8_t* p = bitmap.ScanLine(y) + x * bytes;
        return TFixtureRGBA{p[2], p[1], p[0], bytes == 4 ? p[3] : uint8_t(255)};
    });
}
