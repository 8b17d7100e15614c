#include "UGH_viewfit.h"

#include "GLHUDObjects.h"
#include "UGH_hudwrites.h"

#include <algorithm>
#include <cmath>

namespace {

// The centre on one axis that keeps [centre - before, centre + after] within [low, high], moving only as far as
// an edge it crosses; the span fits.
double MoveIn(double centre, double before, double after, double low, double high)
{
    if (centre + after > high) centre = high - after;
    if (centre - before < low) centre = low + before;
    return centre;
}

} // namespace

TBox BoxOf(const TGLHUDSprite* sprite)
{
    return {sprite->Position()->X(), sprite->Position()->Y(), sprite->Width(), sprite->Height()};
}

TBox FitInView(TBox box, double width, double height, const TEdges& company)
{
    const double room = width - company.Left - company.Right;
    const double rise = height - company.Top - company.Bottom;
    box.W = std::clamp(box.W, 0.0, std::max(room, 0.0));
    box.H = std::clamp(box.H, 0.0, std::max(rise, 0.0));
    box.X = MoveIn(box.X, box.W / 2 + company.Left, box.W / 2 + company.Right, 0, width);
    box.Y = MoveIn(box.Y, box.H / 2 + company.Top, box.H / 2 + company.Bottom, 0, height);
    return box;
}

void PlaceBox(TGLHUDSprite* sprite, const TBox& box)
{
    SizeHUD(sprite, static_cast<float>(box.W), static_cast<float>(box.H));
    PlaceHUD(sprite, static_cast<float>(box.X), static_cast<float>(box.Y));
}

namespace {

// Below the hand: the hit and mana point lines, the turn buttons under the last card and a margin.
constexpr double cBelowHand = 80;
// Above the picture: the enemy's title, a line of the larger font 4 pixels down, and his hit point bar under it.
constexpr double cTitleBand = 50;
// The least side of the enemy's picture, and the room left and right of it for the short log, the effect columns
// and the enemy list.
constexpr double cLeastPicture = 200, cBesidePicture = 350;
// The hand row, where the view has room: from the middle outward, the gap each card keeps from the one before it
// (the middle two 20 pixels apart, then 30, then 20). A played card rests 5 pixels inside the view's edge and 10
// from the row.
constexpr double cHandGaps[TBattleLayout::cHandCards / 2] = {10, 30, 20};
constexpr double cCardEdge = 5, cCardGap = 10;
// The share of those gaps a narrow view keeps at least: 8 pixels between the middle cards, a played card 2 from
// the view's edge.
constexpr double cLeastGapShare = 0.4;

} // namespace

TBattleLayout BattleScreenLayout(double width, double height, int32_t cardW, int32_t cardH)
{
    TBattleLayout layout;
    cardW = std::max(cardW, 1);
    cardH = std::max(cardH, 1);
    // The row with its played cards: 8 cards, the gaps of both halves and at each end the edge and the gap.
    double halfGaps = 0;
    for (const double gap : cHandGaps) halfGaps += gap;
    const double fullGaps = 2 * (halfGaps + cCardEdge + cCardGap);
    const double gapShare = std::clamp((width - 8.0 * cardW) / fullGaps, cLeastGapShare, 1.0);
    const double across = (width - gapShare * fullGaps) / (8.0 * cardW);
    const double down = (height - cBelowHand - 10 - cTitleBand - cLeastPicture) / cardH;
    const double scale = std::clamp(std::min(across, down), 0.25, 1.0);
    layout.CardW = static_cast<int32_t>(std::floor(cardW * scale));
    layout.CardH = static_cast<int32_t>(std::floor(cardH * scale));
    const double w = layout.CardW, h = layout.CardH;
    // Outward from the middle, the right half and the left half alike.
    double reach = 0; // from the middle to the outer edge of the last card placed
    for (int32_t k = 0; k < TBattleLayout::cHandCards / 2; ++k) {
        reach += gapShare * cHandGaps[k] + w;
        layout.HandX[TBattleLayout::cHandCards / 2 + k] = width / 2 + reach - w / 2;
        layout.HandX[TBattleLayout::cHandCards / 2 - 1 - k] = width / 2 - reach + w / 2;
    }
    const double handTop = height - cBelowHand - layout.CardH;
    layout.HandY = handTop + layout.CardH / 2.0;
    const double edge = gapShare * cCardEdge;
    layout.EnemyCard = {edge + w / 2, layout.HandY, w, h};
    layout.PlayerCard = {width - edge - w / 2, layout.HandY, w, h};
    // No wider than the hand's four middle cards: the special card over the first stands beside it.
    const double middle = 2 * (reach - gapShare * cHandGaps[2] - w);
    const double side = std::max(0.0, std::min({handTop - 10 - cTitleBand, width - 2 * cBesidePicture, middle}));
    layout.Picture = {width / 2, cTitleBand + side / 2, side, side};
    // Below the exploring buttons, which stay in the view's top left corner.
    layout.SideTop = 40;
    layout.SideBottom = handTop - 10;
    return layout;
}
