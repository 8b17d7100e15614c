/*
 * Test helpers that turn parts of the game's screen into named boxes (left, top, right, bottom)
 * and check how those boxes lie. The PartOf overloads measure HUD sprites, game buttons, HUD
 * texts, battle parts, or any scene object that is a sprite or a text. ExpectWholeAndApart checks
 * that each box stays inside a bound and that no two boxes overlap. The tooltip checks build on
 * both, and SizeTheWindow resizes the game window and waits for the viewer to take the new size.
 */
#include "ScreenParts.h"

#include "GLBitmapFont.h"
#include "GLCoordinates.h"
#include "GLHUDObjects.h"
#include "GLWin32Viewer.h"
#include "UGH_data.h"
#include "UGH_main.h"
#include "TGA.h"
#include "XServer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <utility>

TScreenPart PartOf(std::string name, const TGLHUDSprite& sprite)
{
    // A sprite's position is its centre, so half its size goes each way: a 40 x 20 sprite at (100,
    // 50) spans (80, 40) to (120, 60).
    const double x = sprite.Position()->X(), y = sprite.Position()->Y(), w = sprite.Width() / 2, h = sprite.Height() / 2;
    return {std::move(name), x - w, y - h, x + w, y + h};
}

TScreenPart PartOf(std::string name, const gamebutton& b)
{
    // A button's x and y are also its centre; dividing by 2.0 keeps the half pixel of an odd size,
    // so w = 5 at x = 10 spans 7.5 to 12.5.
    return {std::move(name), b.x - b.w / 2.0, b.y - b.h / 2.0, b.x + b.w / 2.0, b.y + b.h / 2.0};
}

TScreenPart PartOf(std::string name, const TGLHUDText& text)
{
    TGLCustomBitmapFont& font = *text.BitmapFont();
    const std::string& shown = text.Text();
    int32_t widest = 0, lines = 0;
    // Using start <= size means the text after the last newline is always counted. "ab\ncd" gives
    // 2 lines, and an empty text gives 1 line of width 0.
    for (size_t start = 0; start <= shown.size(); ++lines) {
        const size_t end = std::min(shown.find('\n', start), shown.size());
        std::string line = shown.substr(start, end - start);
        // A trailing '\r' is dropped so that CRLF text measures the same as LF text.
        if (line.ends_with('\r')) line.pop_back();
        widest = std::max(widest, font.CalcStringWidth(line));
        start = end + 1;
    }
    const double scale = text.Scale()->X(), w = widest * scale;
    // Only one spacing falls between lines, so the last line's spacing is taken off. The X scale
    // is applied to the height as well.
    const double h = (lines * (font.CharHeight() + font.VSpace()) - font.VSpace()) * scale;
    // From the reference point as the text's alignment and layout set it.
    const double x = text.Position()->X() - (text.Alignment() == taCenter ? w / 2 : text.Alignment() == taRightJustify ? w : 0);
    const double y = text.Position()->Y() - (text.Layout() == tlCenter ? h / 2 : text.Layout() == tlBottom ? h : 0);
    return {std::move(name), x, y, x + w, y + h};
}

TScreenPart PartOf(std::string name, const TGLBaseSceneObject& object)
{
    if (const auto* sprite = dynamic_cast<const TGLHUDSprite*>(&object)) return PartOf(std::move(name), *sprite);
    if (const auto* text = dynamic_cast<const TGLHUDText*>(&object)) return PartOf(std::move(name), *text);
    // Any other object fails the test and gets an empty box, so the caller can still go on.
    ADD_FAILURE() << name << ": neither a sprite nor a text";
    return {std::move(name), 0, 0, 0, 0};
}

TScreenPart PartOf(const TBattlePart& part)
{
    return {part.Name, part.Box.Left, part.Box.Top, part.Box.Right, part.Box.Bottom};
}

void ExpectWholeAndApart(const std::vector<TScreenPart>& parts)
{
    ExpectWholeAndApart(parts, 0, 0, scrw, scrh);
}

void ExpectWholeAndApart(const std::vector<TScreenPart>& parts, double left, double top, double right, double bottom)
{
    const auto where = [](const TScreenPart& p) {
        return p.Name + " (" + std::to_string(p.Left) + ", " + std::to_string(p.Top) + " - " + std::to_string(p.Right) +
               ", " + std::to_string(p.Bottom) + ")";
    };
    // Each pair of boxes is compared once, because b starts past a.
    for (size_t a = 0; a < parts.size(); ++a) {
        const TScreenPart& p = parts[a];
        EXPECT_TRUE(p.Left >= left && p.Top >= top && p.Right <= right && p.Bottom <= bottom)
            << where(p) << " off (" << left << ", " << top << " - " << right << ", " << bottom << ")";
        for (size_t b = a + 1; b < parts.size(); ++b) {
            const TScreenPart& q = parts[b];
            // Edges that meet, to a float's rounding, do not overlap.
            constexpr double cSlack = 0.01;
            // Boxes that share an edge, or come within 0.01 of sharing one, do not count as
            // overlapping.
            EXPECT_FALSE(p.Left + cSlack < q.Right && q.Left + cSlack < p.Right && p.Top + cSlack < q.Bottom &&
                         q.Top + cSlack < p.Bottom)
                << where(p) << " and " << where(q) << " overlap";
        }
    }
}

namespace {

// The share of the tooltip picture's width and height that the frame drawn along its left and top edges takes: the
// rows (columns) from the edge, along the picture's middle, until the colour of its middle comes.
std::pair<double, double> TooltipFrameShare()
{
    TTGAImage picture;
    picture.LoadFromFile(GamePath("\\textures\\" + qualitydir + "\\ui_tooltip.tga"));
    const int32_t w = picture.Width(), h = picture.Height();
    const auto pixel = [&picture](int32_t x, int32_t y) {
        const uint8_t* p = picture.ScanLine(y) + x * picture.BytesPerPixel();
        return p[0] + p[1] + p[2];
    };
    const int32_t middle = pixel(w / 2, h / 2);
    const auto band = [&](int32_t length, auto at) {
        int32_t n = 0;
        while (n < length / 2 && std::abs(at(n) - middle) > 60) ++n;
        return n;
    };
    EXPECT_GT(w, 0);
    EXPECT_GT(h, 0);
    return {static_cast<double>(band(w, [&](int32_t x) { return pixel(x, h / 2); })) / std::max(w, 1),
            static_cast<double>(band(h, [&](int32_t y) { return pixel(w / 2, y); })) / std::max(h, 1)};
}

} // namespace

void ExpectTheTooltipInsideItsBox(const std::string& what)
{
    ASSERT_TRUE(Form1->dctooltip->Visible()) << what;
    // The picture is read once and reused by every later call.
    static const std::pair<double, double> frame = TooltipFrameShare();
    ASSERT_GT(frame.second, 0) << "the tooltip's picture has a frame";
    TScreenPart box = PartOf("box", *Form1->tooltipbg);
    const TScreenPart text = PartOf("text", *Form1->tooltiptxt);
    // The text reads apart from the band: 4 pixels at least between them (at 15 pixels in from the box's top, the
    // band of a box 230 pixels tall came within 1 of the first line).
    constexpr double cClear = 4;
    // For a box 300 wide with a share of 0.05, the text must keep 19 pixels from each side.
    const double across = (box.Right - box.Left) * frame.first + cClear;
    const double down = (box.Bottom - box.Top) * frame.second + cClear;
    box = {"inside the frame", box.Left + across, box.Top + down, box.Right - across, box.Bottom - down};
    EXPECT_TRUE(text.Left >= box.Left && text.Top >= box.Top && text.Right <= box.Right && text.Bottom <= box.Bottom)
        << what << ": the text (" << text.Left << ", " << text.Top << " - " << text.Right << ", " << text.Bottom
        << ") outside its box's frame (" << box.Left << ", " << box.Top << " - " << box.Right << ", " << box.Bottom
        << ")\n"
        << Form1->tooltiptxt->Text();
}

void ExpectTheTooltipClearOfTheControls(const std::string& what, int32_t told, int32_t x, int32_t y)
{
    ASSERT_TRUE(Form1->dctooltip->Visible()) << what;
    std::vector<TScreenPart> parts{PartOf("the tooltip over " + what, *Form1->tooltipbg)};
    for (int32_t id = gbuttons.Low(); id <= gbuttons.High(); ++id)
        if (id != told && gbuttons[id].visible && (!rfmode || IsRequestFormButton(id)))
            parts.push_back(PartOf("button " + std::to_string(id) + " \"" + gbuttons[id].caption + "\"", gbuttons[id]));
    if (invmode)
        for (int32_t k = 0; k <= std::min(ttlast, ttareas.High()); ++k) {
            const tooltiparea& area = ttareas[k];
            // In inventory mode, the area under the pointer is left out, since the tooltip belongs
            // to it; k is bounded by both ttlast and the array.
            if (!(area.x1 < x && x < area.x2 && area.y1 < y && y < area.y2))
                parts.push_back({"the tooltip area " + std::to_string(k), static_cast<double>(area.x1),
                                 static_cast<double>(area.y1), static_cast<double>(area.x2), static_cast<double>(area.y2)});
        }
    // The tooltip on the view, and apart from each of the others (which this does not check against each other).
    ExpectWholeAndApart({parts[0]});
    constexpr double cAnywhere = 1e9;
    // The huge bound makes only the overlap with the tooltip matter.
    for (size_t k = 1; k < parts.size(); ++k) ExpectWholeAndApart({parts[0], parts[k]}, -cAnywhere, -cAnywhere, cAnywhere, cAnywhere);
}

void SizeTheWindow(int32_t width, int32_t height)
{
    TForm1& game = *Form1;
    game.SetWindowState(wsNormal);
    game.SetClientWidth(width);
    game.SetClientHeight(height);
    // The expected size is MinimumClientSize's result, not the size asked for; the wait polls
    // until the viewer reports it.
    const TPoint client = TForm1::MinimumClientSize(width, height);
    ProcessUntil([&] { return game.VAVodadViewer1->Width() == client.X && game.VAVodadViewer1->Height() == client.Y; });
}
