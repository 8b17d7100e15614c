// A panel's box made to lie whole on the view with its company beside it.
#include "UGH_viewfit.h"

#include <gtest/gtest.h>

namespace {

TEST(ViewFit, ABoxKeepsItsPlaceWhereItFitsAndIsMovedOrShrunkOnlyAsFarAsTheViewAsks)
{
    struct TCase {
        const char* what;
        TBox box;
        double width, height;
        TEdges company;
        TBox expected;
    };
    const TCase cases[] = {
        {"centred, fits", {512, 384, 400, 200}, 1024, 768, {}, {512, 384, 400, 200}},
        {"off the top", {400, 18, 400, 200}, 800, 600, {}, {400, 100, 400, 200}},
        {"off the right and the bottom", {900, 550, 300, 200}, 1000, 600, {}, {850, 500, 300, 200}},
        {"off the left", {100, 300, 400, 100}, 800, 600, {}, {200, 300, 400, 100}},
        {"taller than the view", {512, 384, 500, 700}, 1024, 576, {}, {512, 288, 500, 576}},
        {"wider than the view", {500, 300, 1000, 200}, 800, 600, {}, {400, 300, 800, 200}},
        // Buttons under it and a picture right of it take their room first.
        {"buttons under it", {400, 300, 400, 580}, 800, 600, {.Bottom = 40}, {400, 280, 400, 560}},
        {"a picture right of it", {400, 300, 700, 200}, 800, 600, {.Right = 125}, {337.5, 300, 675, 200}},
        {"a picture over the top", {400, 110, 400, 200}, 800, 600, {.Top = 105}, {400, 205, 400, 200}},
        {"no room for the company", {10, 10, 100, 100}, 8, 8, {.Bottom = 20}, {4, 0, 8, 0}},
    };
    for (const TCase& c : cases) {
        const TBox fitted = FitInView(c.box, c.width, c.height, c.company);
        EXPECT_DOUBLE_EQ(fitted.X, c.expected.X) << c.what;
        EXPECT_DOUBLE_EQ(fitted.Y, c.expected.Y) << c.what;
        EXPECT_DOUBLE_EQ(fitted.W, c.expected.W) << c.what;
        EXPECT_DOUBLE_EQ(fitted.H, c.expected.H) << c.what;
    }
}

} // namespace
