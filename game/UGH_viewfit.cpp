#include "UGH_viewfit.h"

#include "GLHUDObjects.h"
#include "UGH_hudwrites.h"

#include <algorithm>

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
