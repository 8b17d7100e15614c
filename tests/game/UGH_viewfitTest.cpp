// A panel's box made to lie whole on the view with its company beside it.
#include "UGH_viewfit.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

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

// The battle screen from the smallest window up, for the card sizes the configuration allows: the hand row with a
// played card at each end lies across the view, its cards apart, the picture above it keeps its least size and its
// room for the log beside it, and the side band between the title and the hand holds the effect columns.
TEST(BattleScreenLayout, TheRowThePlayedCardsAndThePictureFitEveryView)
{
    struct TSize {
        double W, H;
    };
    const TSize views[] = {{1024, 576}, {1024, 768}, {1111, 677}, {1280, 720}, {1600, 1200}, {2560, 1440}};
    const std::pair<int32_t, int32_t> cards[] = {{140, 220}, {120, 200}, {190, 270}};
    for (const TSize& view : views)
        for (const auto& [cardW, cardH] : cards) {
            SCOPED_TRACE(std::to_string(view.W) + " x " + std::to_string(view.H) + ", cards " + std::to_string(cardW));
            const TBattleLayout layout = BattleScreenLayout(view.W, view.H, cardW, cardH);
            EXPECT_LE(layout.CardW, cardW);
            EXPECT_LE(layout.CardH, cardH);
            EXPECT_NEAR(static_cast<double>(layout.CardW) / cardW, static_cast<double>(layout.CardH) / cardH, 0.01);
            // The hand's cards from the left, at least 4 pixels apart and centred on the view.
            for (int32_t k = 0; k + 1 < TBattleLayout::cHandCards; ++k)
                EXPECT_GE(layout.HandX[k + 1] - layout.HandX[k], layout.CardW + 4) << k;
            EXPECT_DOUBLE_EQ(layout.HandX[0] + layout.HandX[5], view.W);
            const double rowLeft = layout.HandX[0] - layout.CardW / 2.0, rowRight = layout.HandX[5] + layout.CardW / 2.0;
            const TBox& enemy = layout.EnemyCard;
            const TBox& mine = layout.PlayerCard;
            EXPECT_GE(enemy.X - enemy.W / 2, 0);
            EXPECT_LE(enemy.X + enemy.W / 2 + 4, rowLeft);
            EXPECT_GE(mine.X - mine.W / 2 - 4, rowRight);
            EXPECT_LE(mine.X + mine.W / 2, view.W);
            EXPECT_DOUBLE_EQ(layout.HandY + layout.CardH / 2.0 + 80, view.H);
            const TBox& picture = layout.Picture;
            EXPECT_GE(picture.W, 200);
            EXPECT_DOUBLE_EQ(picture.W, picture.H);
            EXPECT_DOUBLE_EQ(picture.Y - picture.H / 2, 50);
            EXPECT_LE(picture.Y + picture.H / 2, layout.HandY - layout.CardH / 2.0 - 10);
            EXPECT_GE(picture.X - picture.W / 2, 350 - 1e-9);
            EXPECT_GE(picture.X - picture.W / 2, layout.HandX[1] - layout.CardW / 2.0) << "beside the first card";
            EXPECT_DOUBLE_EQ(layout.SideBottom, layout.HandY - layout.CardH / 2.0 - 10);
            EXPECT_GE(layout.SideBottom - layout.SideTop, 200);
        }
    // Where the view has room the cards keep their size and their gaps (20 pixels between the middle two); a 1024
    // pixels wide view narrows the gaps before it shrinks the cards, to 120 x 189.
    const TBattleLayout wide = BattleScreenLayout(1600, 1200, 140, 220);
    EXPECT_EQ(wide.CardW, 140);
    EXPECT_DOUBLE_EQ(wide.HandX[3] - wide.HandX[2], 160);
    const TBattleLayout narrow = BattleScreenLayout(1024, 768, 140, 220);
    EXPECT_EQ(narrow.CardW, 120);
    EXPECT_EQ(narrow.CardH, 189);
    EXPECT_LT(narrow.HandX[3] - narrow.HandX[2], 140);
}

} // namespace
