// The tooltip box that follows the pointer and the always-visible parts of the head-up display: keys, the danger
// figure, the corner frames, the hit and mana points line and the experience bar.
#include "UGH_main.h"

#include "GLBitmapFont.h"
#include "GLHUDObjects.h"
#include "GLWindowsFont.h"
#include "Graphics.h"
#include "SysUtils.h"
#include "TextEncoding.h"
#include "UGH_data.h"
#include "UGH_hudwrites.h"

#include <algorithm>
#include <cctype>
#include <array>
#include <cmath>
#include <initializer_list>
#include <limits>
#include <string>
#include <utility>
#include <vector>

std::string lasttooltip;
int32_t ttlast = -1;

namespace {

// A line is wrapped once it holds more than this many characters, or from cTooltipBreakFrom on after a blank or
// punctuation.
constexpr int32_t cTooltipMaxLine = 60;
constexpr int32_t cTooltipBreakFrom = 40;

} // namespace

TTooltipLayout WrapTooltip(std::string_view text, const std::function<int32_t(std::string_view)>& lineWidth,
                           int32_t fontPoints)
{
    TTooltipLayout layout;
    layout.Text.reserve(text.size() + text.size() / cTooltipMaxLine * 2 + 2);
    int32_t c = 0; // characters on the current line
    const auto endLine = [&](int32_t lines) {
        layout.Text += "\r\n";
        layout.Lines += lines;
        c = 0;
    };
    for (size_t pos = 0; pos < text.size();) {
        const size_t start = pos;
        const char32_t ch = NextUtf8CodePoint(text, pos);
        if (ch == U'\r' || ch == U'\n') {
            // A break of the text ends the line and counts twice; one at a line's start is dropped.
            if (c > 0) endLine(2);
            continue;
        }
        layout.Text.append(text.substr(start, pos - start));
        ++c;
        // Punctuation within a number ("12.5") does not end the line.
        const bool punctuation = (ch == U'.' || ch == U',' || ch == U';') &&
                                 !(pos < text.size() && std::isdigit(static_cast<unsigned char>(text[pos])));
        if (c > cTooltipMaxLine || (c >= cTooltipBreakFrom && (ch == U' ' || punctuation))) endLine(1);
    }
    layout.Width = std::max(lineWidth(LongestLine(layout.Text)) + 30, 200);
    layout.Height = fontPoints * (layout.Lines + 1) + 40;
    return layout;
}

std::string WrapToWidth(std::string_view text, int32_t width, const std::function<int32_t(std::string_view)>& lineWidth)
{
    std::string wrapped, line;
    wrapped.reserve(text.size() + 16);
    bool first = true;
    const auto endLine = [&] {
        if (!first) wrapped += "\r\n";
        first = false;
        wrapped += line;
        line.clear();
    };
    // A word wider than the width on its own is cut where the next character would pass it.
    const auto addWord = [&](std::string_view word) {
        const std::string joined = line.empty() ? std::string(word) : line + " " + std::string(word);
        if (line.empty() || lineWidth(joined) <= width) {
            line = joined;
        } else {
            endLine();
            line = word;
        }
        while (lineWidth(line) > width) {
            size_t cut = 0;
            for (size_t pos = 0; pos < line.size();) {
                size_t next = pos;
                NextUtf8CodePoint(line, next);
                if (cut > 0 && lineWidth(std::string_view(line).substr(0, next)) > width) break;
                cut = pos = next;
            }
            if (cut >= line.size()) break;
            const std::string rest = line.substr(cut);
            line.resize(cut);
            endLine();
            line = rest;
        }
    };
    size_t start = 0;
    while (start <= text.size()) {
        const size_t end = std::min(text.find_first_of("\r\n", start), text.size());
        const std::string_view paragraph = text.substr(start, end - start);
        // A line that fits stays as it stands, its blanks included.
        const bool fits = lineWidth(paragraph) <= width;
        if (fits) line = paragraph;
        for (size_t at = 0; !fits && at < paragraph.size();) {
            const size_t blank = std::min(paragraph.find(' ', at), paragraph.size());
            if (blank > at) addWord(paragraph.substr(at, blank - at));
            at = blank + 1;
        }
        endLine();
        if (end >= text.size()) break;
        // CR LF is one break.
        start = end + (text.compare(end, 2, "\r\n") == 0 ? 2 : 1);
    }
    return wrapped;
}

bool inrect(int32_t x, int32_t y, int32_t rx, int32_t ry, int32_t w, int32_t h, bool corner)
{
    if (corner) return rx < x && x < rx + w && ry < y && y < ry + h;
    const double halfW = w / 2.0, halfH = h / 2.0;
    return rx - halfW < x && x < rx + halfW && ry - halfH < y && y < ry + halfH;
}

int32_t DangerFigure(double stepscale, int32_t difficulty)
{
    // A huge difficulty makes the monster scaling overflow any integer: the figure stops at the largest one.
    const double figure = 100 * std::min(stepscale, 2.0) * (1 + std::pow(3.0, difficulty) * 0.5 / 500);
    const double clamped = std::clamp(figure, static_cast<double>(std::numeric_limits<int32_t>::min()),
                                      static_cast<double>(std::numeric_limits<int32_t>::max()));
    return static_cast<int32_t>(Round(clamped));
}

double XPBarWidth(int32_t xp, int32_t xpreq)
{
    if (xpreq <= 0) return 0;
    return 200.0 * xp / xpreq;
}

namespace {

// How much of spot and of the controls the box (left, top, w, h) lies over, in pixels.
double CoveredControls(int32_t left, int32_t top, int32_t w, int32_t h, const TViewBox& spot,
                       const std::vector<TViewBox>& controls)
{
    const auto over = [&](const TViewBox& b) {
        const double across = std::min<double>(left + w, b.Right) - std::max<double>(left, b.Left);
        const double down = std::min<double>(top + h, b.Bottom) - std::max<double>(top, b.Top);
        return across > 0 && down > 0 ? across * down : 0.0;
    };
    double covered = over(spot);
    for (const TViewBox& control : controls) covered += over(control);
    return covered;
}

// The tooltip's picture (64 x 32 pixels) is framed by a band 2 pixels wide: the share of the box's width and of
// its height the band takes, stretched with the box.
constexpr double cTooltipBandAcross = 2.0 / 64, cTooltipBandDown = 2.0 / 32;

// How far the text stands in from an edge of a box side pixels long: 15 pixels, or 5 inside the frame's band where
// the band grows wider than 10.
float TooltipInset(int32_t side, double band)
{
    return static_cast<float>(std::max(15.0, std::ceil(side * band) + 5));
}

// The box's side, at least the side asked for, that holds the text's extent between the insets at both ends.
int32_t TooltipSide(int32_t text, int32_t asked, double band)
{
    if (TooltipInset(asked, band) * 2 + text <= asked) return asked;
    // 5 pixels inside the band at both ends, rounded up.
    int32_t side = static_cast<int32_t>(std::ceil((text + 12) / (1 - 2 * band)));
    while (TooltipInset(side, band) * 2 + text > side) ++side;
    return side;
}

} // namespace

void ClearOfControls(int32_t& ttx, int32_t& tty, int32_t w, int32_t h, int32_t& dx, int32_t& dy, const TViewBox& spot,
                     const std::vector<TViewBox>& controls)
{
    // The box opens toward (dx, dy) from the pointer; failing that toward the other side, or up or down; then
    // upward from spot's top edge or downward from its bottom edge (a hand card's neighbours stand beside the
    // pointer, and a box from the pointer lies over what it tells about), each moved sideways as far as it still
    // stands over spot (clear of the target arrows on a small view); then beside spot; the first that stays in the
    // view and leaves spot and every control free, or where none does, the one that covers least of them (a
    // corner of a hand card rather than the flight's neighbours whole).
    struct TWay {
        int32_t Left, Top, Dx, Dy, Y;
    };
    std::vector<TWay> ways;
    for (const auto& [wx, wy] : {std::array{dx, dy}, std::array{-dx, dy}, std::array{dx, -dy}, std::array{-dx, -dy}})
        ways.push_back({wx > 0 ? ttx : ttx - w, wy > 0 ? tty : tty - h, wx, wy, tty});
    const int32_t above = static_cast<int32_t>(std::floor(spot.Top)) - 1;
    const int32_t below = static_cast<int32_t>(std::ceil(spot.Bottom)) + 1;
    for (const auto& [y, wy] : {std::array{above, -1}, std::array{below, 1}}) {
        const int32_t top = wy > 0 ? y : y - h;
        ways.push_back({ttx, top, 1, wy, y});
        ways.push_back({ttx - w, top, -1, wy, y});
        const int32_t from = static_cast<int32_t>(spot.Left) - w + 10;
        const int32_t to = static_cast<int32_t>(spot.Right) - 10;
        for (int32_t left = from; left <= to; left += 10) ways.push_back({left, top, 1, wy, y});
    }
    // Then beside spot, left or right of it (an effect icon at the view's edge, a button at its foot), moved up or
    // down as far as it still stands beside spot; the pointer's y then moved to the box's top.
    const int32_t leftOf = static_cast<int32_t>(std::floor(spot.Left)) - 1 - w;
    const int32_t rightOf = static_cast<int32_t>(std::ceil(spot.Right)) + 1;
    for (int32_t top = static_cast<int32_t>(spot.Top) - h + 10; top <= static_cast<int32_t>(spot.Bottom) - 10; top += 10)
        for (const int32_t left : {leftOf, rightOf}) ways.push_back({left, top, 1, 1, top});
    // Then anywhere on the view, the nearest to spot first (an effect icon among others in its column, whose
    // counters stand beside it): every 16 pixels across and down, and flush with the right and bottom edges.
    std::vector<std::pair<double, TWay>> anywhere;
    const auto across = [](int32_t room) {
        std::vector<int32_t> at;
        for (int32_t p = 0; p < room; p += 16) at.push_back(p);
        at.push_back(std::max(room, 0));
        return at;
    };
    for (const int32_t top : across(scrh - h))
        for (const int32_t left : across(scrw - w)) {
            const double gapX = std::max({0.0, left - spot.Right, spot.Left - (left + w)});
            const double gapY = std::max({0.0, top - spot.Bottom, spot.Top - (top + h)});
            anywhere.push_back({gapX * gapX + gapY * gapY, TWay{left, top, 1, 1, top}});
        }
    std::stable_sort(anywhere.begin(), anywhere.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& [distance, way] : anywhere) ways.push_back(way);
    double least = -1;
    TWay best{0, 0, dx, dy, tty};
    int32_t bestLeft = ttx;
    for (const TWay& way : ways) {
        if (way.Left < 0 || way.Top < 0 || way.Left + w > scrw || way.Top + h > scrh) continue;
        const double covered = CoveredControls(way.Left, way.Top, w, h, spot, controls);
        if (least >= 0 && covered >= least) continue;
        least = covered;
        best = way;
        // The pointer's x from which the way opens to the box's left edge.
        bestLeft = way.Dx > 0 ? way.Left : way.Left + w;
        if (covered == 0) break;
    }
    ttx = bestLeft;
    dx = best.Dx;
    dy = best.Dy;
    tty = best.Y;
}

TViewBox ButtonBox(const gamebutton& b)
{
    return {b.x - b.w / 2.0, b.y - b.h / 2.0, b.x + b.w / 2.0, b.y + b.h / 2.0};
}

namespace {

// The lines of a tooltip's text as the tooltip shows them: a run of breaks is one, and none starts the text.
std::string OwnLines(std::string_view text)
{
    std::string lines;
    for (size_t at = text.find_first_not_of("\r\n"); at < text.size();) {
        const size_t end = std::min(text.find_first_of("\r\n", at), text.size());
        if (!lines.empty()) lines += "\r\n";
        lines.append(text.substr(at, end - at));
        at = text.find_first_not_of("\r\n", end);
    }
    return lines;
}

// The boxes of group's shown texts and pictures.
void AddShownWords(const TGLBaseSceneObject* group, std::vector<TViewBox>& boxes)
{
    if (!group || !group->Visible()) return;
    for (int32_t k = 0; k < group->Count(); ++k) {
        const TGLBaseSceneObject* child = group->Children(k);
        if (!child->Visible()) continue;
        if (const auto* text = dynamic_cast<const TGLHUDText*>(child); text && !text->Text().empty())
            boxes.push_back(TextBox(*text));
        if (const auto* sprite = dynamic_cast<const TGLHUDSprite*>(child)) boxes.push_back(SpriteBox(*sprite));
    }
}

// The boxes of the tooltip areas in use.
std::vector<TViewBox> TooltipAreas()
{
    std::vector<TViewBox> areas;
    for (int32_t k = ttareas.Low(); k <= std::min(ttlast, ttareas.High()); ++k) {
        const tooltiparea& area = ttareas[k];
        areas.push_back({double(area.x1), double(area.y1), double(area.x2), double(area.y2)});
    }
    return areas;
}

} // namespace

std::vector<TViewBox> ShownControls(TForm1& form)
{
    std::vector<TViewBox> controls;
    if (btlmode) {
        using enum TBattlePartKind;
        for (const TBattlePart& part : BattleScreenParts(form))
            if (part.Kind != Backdrop && part.Kind != Picture && part.Kind != Floating && part.Kind != Tooltip &&
                part.Kind != Log)
                controls.push_back(part.Box);
    } else {
        for (int32_t id = gbuttons.Low(); id <= gbuttons.High(); ++id)
            if (ButtonTipShows(id) && gbuttons[id].w > 0 && gbuttons[id].h > 0)
                controls.push_back(ButtonBox(gbuttons[id]));
        if (invmode)
            for (const TViewBox& area : TooltipAreas()) controls.push_back(area);
    }
    // The character screen's words and pictures (in a battle the enemy's too): a tooltip about one part would hide
    // the name, the values or the perk's title it does not tell about.
    if (invmode) AddShownWords(form.dctextdummy, controls);
    if (invmode) AddShownWords(form.dcperked, controls);
    return controls;
}

void TForm1::handletooltip(int32_t ttx, int32_t tty, const std::string& tttxt, bool ttvis, const TViewBox* spot)
{
    if (!(ttvis && tooltips && !tttxt.empty() && tttxt != lasttooltip)) {
        if (tttxt != lasttooltip) ShowHUD(dctooltip, false);
        return;
    }
    lasttooltip = tttxt;
    ShowHUD(dctooltip, true);
    TGLCustomBitmapFont* font = tooltiptxt->BitmapFont();
    const auto lineWidth = [font](std::string_view line) { return font ? font->CalcStringWidth(line) : 0; };
    const TTooltipLayout wrapped = WrapTooltip(tttxt, lineWidth, GLWindowsBitmapFont2->Font()->Size());
    // The box for the text's lines: each as the font writes it, 15 pixels in from the box's top and bottom (counted
    // in the font's points, a third line ran out of the box); the box's picture is stretched over it, and its frame
    // with it (a tall box's band ran over the first line).
    const auto boxFor = [&](TTooltipLayout layout) {
        int32_t textHeight = layout.Height - 30;
        if (font) {
            const int32_t lines = static_cast<int32_t>(std::count(layout.Text.begin(), layout.Text.end(), '\n')) +
                                  (layout.Text.ends_with('\n') ? 0 : 1);
            textHeight = lines * (font->CharHeight() + font->VSpace());
            layout.Height = std::max(layout.Height, 30 + textHeight);
        }
        layout.Width = TooltipSide(layout.Width - 30, layout.Width, cTooltipBandAcross);
        layout.Height = TooltipSide(textHeight, layout.Height, cTooltipBandDown);
        return layout;
    };
    // What the tooltip tells about: the part given, else the button or the area under the pointer, else the
    // pointer's point. The box keeps clear of it and of every other control on the screen.
    TViewBox told{static_cast<double>(ttx), static_cast<double>(tty), static_cast<double>(ttx), static_cast<double>(tty)};
    if (spot) {
        told = *spot;
    } else if (hoverbut >= gbuttons.Low() && hoverbut <= gbuttons.High()) {
        told = ButtonBox(gbuttons[hoverbut]);
    } else if (invmode) {
        for (const TViewBox& area : TooltipAreas())
            if (area.Left < ttx && ttx < area.Right && area.Top < tty && tty < area.Bottom) told = area;
    }
    const std::vector<TViewBox> controls = ShownControls(*this);
    // Where no place on the view leaves every control free, the lines are wrapped narrower, down to 2/5 of the
    // width, and the box taller (between the target arrows of a small view); where none does, the first way
    // that covers least. The narrower lines are wrapped from the text itself, at its words: wrapping the lines
    // already wrapped would leave the last word of each on a line of its own.
    TTooltipLayout layout;
    int32_t dx = 1, dy = 1, x = ttx, y = tty;
    double least = -1;
    for (const double share : {1.0, 0.95, 0.9, 0.85, 0.8, 0.7, 0.6, 0.5, 0.4}) {
        TTooltipLayout tried = wrapped;
        if (share < 1) {
            tried.Text = WrapToWidth(OwnLines(tttxt), static_cast<int32_t>((wrapped.Width - 30) * share), lineWidth);
            while (tried.Text.ends_with("\r\n")) tried.Text.resize(tried.Text.size() - 2);
            int32_t widest = 0;
            for (size_t at = 0; at <= tried.Text.size();) {
                const size_t end = std::min(tried.Text.find("\r\n", at), tried.Text.size());
                widest = std::max(widest, lineWidth(std::string_view(tried.Text).substr(at, end - at)));
                at = end + 2;
            }
            tried.Width = std::max(widest + 30, 200);
            tried.Height = wrapped.Height;
        }
        tried = boxFor(tried);
        int32_t wayX = ttx, wayY = tty;
        int32_t wayDx = ttx + tried.Width > scrw ? -1 : 1;
        int32_t wayDy = tty + tried.Height > scrh ? -1 : 1;
        ClearOfControls(wayX, wayY, tried.Width, tried.Height, wayDx, wayDy, told, controls);
        const int32_t left = wayDx > 0 ? wayX : wayX - tried.Width, top = wayDy > 0 ? wayY : wayY - tried.Height;
        const double covered = CoveredControls(left, top, tried.Width, tried.Height, told, controls);
        if (least >= 0 && covered >= least) continue;
        least = covered;
        layout = tried;
        x = wayX, y = wayY, dx = wayDx, dy = wayDy;
        if (covered == 0) break;
    }
    ttx = x;
    tty = y;
    SizeHUD(tooltipbg, layout.Width, layout.Height);
    const float centreX = ttx + layout.Width * dx / 2.0f, centreY = tty + layout.Height * dy / 2.0f;
    PlaceHUD(tooltipbg, centreX, centreY);
    ShowHUD(tooltipbg, true);
    SetHUDText(tooltiptxt, layout.Text);
    PlaceHUD(tooltiptxt, centreX - layout.Width / 2.0f + TooltipInset(layout.Width, cTooltipBandAcross),
             centreY - layout.Height / 2.0f + TooltipInset(layout.Height, cTooltipBandDown));
    ShowHUD(tooltiptxt, true);
}

bool ButtonTipShows(int32_t id)
{
    if (id < gbuttons.Low() || id > gbuttons.High() || !gbuttons[id].visible) return false;
    // A request covers every button but its own.
    return !rfmode || IsRequestFormButton(id);
}

void TForm1::ProcessBasicHUD()
{
    const bool inGame = ingame && !mmmode;
    // The gold keys, the silver keys and the danger figure stand in a row from the right edge, each figure 30
    // pixels right of its picture. Each keeps its place while it fits there; a wider one (a million keys) moves
    // left, and the pictures and figures beside it with it, so that none runs off the screen or over another.
    const struct {
        TGLHUDText* figure;
        TGLHUDSprite* picture;
        int32_t value;
        float at; // where the figure's left edge stands while it fits
    } row[] = {{key_gold_no, key_gold, keys2, scrw - 50.0f},
               {key_silver_no, key_silver, keys1, scrw - 130.0f},
               {monster_ico_no, monster_ico, DangerFigure(stepscale, difficulty), scrw - 210.0f}};
    float room = scrw - 5.0f; // where the next figure must end
    for (const auto& [figure, picture, value, at] : row) {
        SetHUDText(figure, IntToStr(value));
        TGLCustomBitmapFont* font = figure->BitmapFont();
        const float width = font ? static_cast<float>(font->CalcStringWidth(figure->Text())) : 0;
        const float x = std::min(at, room - width);
        PlaceHUD(figure, x, 15);
        PlaceHUD(picture, x - 30, 25);
        room = LeftEdge(picture) - 5;
    }
    // A battle has a screen of its own: the keys, the danger figure and the top-right frame would lie over its
    // enemies' portraits and the player's effect column, and the points line, which tells the full points a battle
    // starts with, would contradict the points left that the battle shows.
    const bool exploring = inGame && !btlmode;
    // Each figure shows with its picture: the skull stood on the character screen with its figure blank.
    for (TGLBaseSceneObject* object : std::initializer_list<TGLBaseSceneObject*>{
             key_gold_no, key_gold, key_silver_no, key_silver, monster_ico_no, monster_ico, corner_tr, PL_HPMP})
        ShowHUD(object, exploring);

    PlaceHUD(corner_tl, corner_tl->Width() / 2, corner_tl->Height() / 2);
    ShowHUD(corner_tl, exploring && !invmode && !itemlistmode);
    PlaceHUD(corner_tr, scrw - corner_tr->Width() / 2, corner_tr->Height() / 2);
    PlaceHUD(corner_bl, corner_bl->Width() / 2, scrh - corner_bl->Height() / 2);
    ShowHUD(corner_bl, inGame && minimapon && !invmode && !btlmode);

    PlaceHUD(PL_HPMP, 5, scrh - 20);
    // Built in a buffer kept between frames: a steady frame allocates nothing.
    static std::string points;
    points.clear();
    points.append(strarr[48]).append(": ").append(IntToStr(player.hpmax)).append(" ");
    points.append(strarr[49]).append(": ").append(IntToStr(player.manamax));
    SetHUDText(PL_HPMP, points);

    // The item held for crafting shows in the bottom right corner while the item list, where it is used, is open;
    // an item just worn (which holds it too) leaves no picture over the level.
    const bool held = craftmode && itemlistmode;
    ShowHUD(aitem_ui, held);
    if (held) {
        SetHUDMaterial(aitem_ui, "itm_" + IntToStr(selitem));
        PlaceHUD(aitem_ui, scrw - 64, scrh - 64);
    }

    const bool bar = !invmode && !mmmode && !btlmode;
    ShowHUD(xpbar_bg, bar);
    ShowHUD(xpbar, bar);
    if (!bar) return;
    SizeHUD(xpbar_bg, 200, 40);
    PlaceHUD(xpbar_bg, scrw / 2.0f, 30);
    const float width = static_cast<float>(XPBarWidth(player.xp, player.xpreq));
    SizeHUD(xpbar, width, 28);
    PlaceHUD(xpbar, scrw / 2.0f - 100 + width / 2, 30);
}
