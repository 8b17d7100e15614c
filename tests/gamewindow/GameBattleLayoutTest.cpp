// The battle screen at the window sizes the game allows, smallest first, as a player sees it in a battle against
// the warden and a marsh wisp, with effects on both sides, the hidden card over the hand and a round played: the
// enemy's title and picture, the short log, the effect icons and their counters, every hand card, the played cards,
// the enemy list and the battle's commands lie whole on the view and apart; the tooltip of every hand card and every
// effect icon lies whole on the view, clear of the commands, its text inside its frame; and every card face the
// battle shows or holds (the hand's, the played ones, every card of every enemy) has its title, its lines and its
// effect icon whole on the face and apart, its text drawn at least cLegibleText pixels high on the view. The screen
// of the smallest window is kept as battle-smallest-window.png.
#include "GLBitmapFont.h"
#include "GLHUDObjects.h"
#include "GamePlay.h"
#include "ScreenParts.h"
#include "UGH_cardimage.h"
#include "UGH_data.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

namespace {

// The least height on the view, in pixels, of the characters a card face writes: at 9 "Cost: 2 HP" could hardly
// be read.
constexpr double cLegibleText = 10;

// The frame the card backgrounds draw round the face, in pixels: the face writes inside it.
constexpr int32_t cCardFrame = 4;

struct TWindowSize {
    int32_t W, H;
};

// The window sizes walked: the smallest the window keeps (asked for a smaller one), then larger ones of other
// shapes, an odd one among them.
std::vector<TWindowSize> WindowSizes()
{
    const TPoint smallest = TForm1::MinimumClientSize(0, 0);
    return {{smallest.X / 2, smallest.Y / 2}, {1024, 768}, {1111, 677}, {1280, 720}, {1600, 1200}};
}

// The battle's commands: skip, flee, show the enemy, the stance and the target arrows.
constexpr int32_t cCommands[] = {16, 17, 31, 62, 59, 60};
constexpr int32_t cTurnCommands[] = {16, 17, 31, 62};
constexpr int32_t cHandCards[] = {10, 11, 12, 13, 14, 15, 53};

class GameBattleLayout : public GamePlay, public ::testing::WithParamInterface<size_t> {
protected:
    // The battle is set up once for the sizes walked: each test stays short under load.
    static void SetUpTestSuite()
    {
        GamePlay::SetUpTestSuite();
        StartTheBattle();
    }

    void SetUp() override
    {
        GamePlay::SetUp();
        if (HasFatalFailure() || IsSkipped()) return;
        // The battle goes on from test to test, at whatever size the test before left the window.
        if (!btlmode || !PlayersMove()) {
            ASSERT_NO_FATAL_FAILURE(StartTheBattle());
        }
    }

    static void TearDownTestSuite()
    {
        MoveMouse(0, 0);
        if (btlmode) PressKey(VK_F1 + 11); // the debug key that leaves a battle
        StepFrames(1, cFrame);
        AnswerRequests();
        SizeTheWindow(1024, 768);
        GamePlay::TearDownTestSuite();
    }

    // A new game with the hidden card's perk, a battle against the warden and a marsh wisp, and its first round
    // played: the player's card and an enemy's lie on the table, and effects stand on both sides.
    static void StartTheBattle()
    {
        shortbtllog = true;
        if (btlmode) PressKey(VK_F1 + 11);
        StepFrames(1, cFrame);
        AnswerRequests();
        NewGame(4245);
        for (int32_t id = 0; id <= 100; ++id) player.perks[id] = player.perks[id] || perks[id].addcoded == 18;
        Game().AddToBL(2); // the warden
        Game().AddToBL(3); // a marsh wisp
        StepFrames(1, cFrame);
        AnswerRequests();
        ASSERT_TRUE(btlmode);
        for (character* fighter : {&player, &opponent, &btlslots[0], &btlslots[1]}) fighter->hp = fighter->hpmax = 100000;
        player.mana = player.manamax = 1000;
        for (int round = 0; round < 2; ++round) {
            for (int frame = 0; frame < cFrameLimit && !PlayersMove(); ++frame) {
                if (rfmode) PressKey(VK_RETURN);
                TickFrame(cFrame);
            }
            ASSERT_TRUE(PlayersMove());
            if (round == 0) Click(10);
        }
        // Effects with two-figure rounds on both sides, as a long battle has them.
        for (character* fighter : {&player, &opponent, &btlslots[btltarget]})
            for (const int32_t type : {4, 6, 14, 15}) {
                fighter->e[type] = 12;
                fighter->estr[type] = 27;
            }
        StepFrames(1, cFrame);
    }

    // Every part of the battle screen shown, by its name.
    static std::vector<TScreenPart> ShownParts()
    {
        TForm1& game = Game();
        std::vector<TScreenPart> parts{PartOf("the title", *game.monster_name), PartOf("the picture", *game.monster_img),
                                       PartOf("the hit points", *game.player_hp), PartOf("the mana", *game.player_mp)};
        if (!game.battle_message->Text().empty()) parts.push_back(PartOf("the log", *game.battle_message));
        for (int32_t side = 0; side <= 1; ++side)
            for (int32_t p = 1; p <= 100; ++p) {
                const std::string effect = (side == 0 ? "player's effect " : "enemy's effect ") + std::to_string(p);
                if (game.effecticons[side][p]->Visible()) parts.push_back(PartOf(effect, *game.effecticons[side][p]));
                if (game.effecttexts[side][p]->Visible())
                    parts.push_back(PartOf(effect + " counter", *game.effecttexts[side][p]));
            }
        for (const int32_t id : cHandCards)
            if (gbuttons[id].visible) parts.push_back(PartOf("hand card " + std::to_string(id), gbuttons[id]));
        for (const int32_t id : cCommands)
            if (gbuttons[id].visible) parts.push_back(PartOf("command " + std::to_string(id), gbuttons[id]));
        if (game.usedcard->Visible()) parts.push_back(PartOf("the enemy's played card", *game.usedcard));
        if (game.usedcard2->Visible()) parts.push_back(PartOf("the player's played card", *game.usedcard2));
        for (int32_t i = 0; i <= 10; ++i) {
            if (game.enemyicons[i]->Visible()) parts.push_back(PartOf("enemy " + std::to_string(i), *game.enemyicons[i]));
            if (game.enemyiconlabels[i]->Visible())
                parts.push_back(PartOf("enemy " + std::to_string(i) + "'s hit points", *game.enemyiconlabels[i]));
        }
        return parts;
    }

    // The tooltip of what lies at (x, y) opens whole on the view, its text inside its frame; a card's leaves free
    // the commands of a turn, where the pointer goes from a card. (A target arrow beside the picture it may cover
    // where nothing above the card is free of them all: the pointer on the arrow has closed it.)
    static void ExpectTheTooltipClear(const std::string& what, double x, double y, bool card)
    {
        MoveMouse(static_cast<int32_t>(x), static_cast<int32_t>(y));
        StepFrames(1, cFrame);
        ExpectTheTooltipInsideItsBox(what);
        std::vector<TScreenPart> parts{PartOf("the tooltip over " + what, *Game().tooltipbg)};
        for (const int32_t id : cTurnCommands)
            if (card && gbuttons[id].visible) parts.push_back(PartOf("command " + std::to_string(id), gbuttons[id]));
        ExpectWholeAndApart(parts);
    }
};

// The parts of card id's face as the card routine draws it: the illustration, the title, each line and the effect
// icon lie whole within the face's writing area and apart. Answers the share of the face's height that its text's
// characters take.
double ExpectTheFaceWholeAndApart(int32_t id)
{
    TFont title, text;
    SetDefaultCardFonts(title, text);
    const TCardStyle style{&title, &text, &strarr, "en"};
    TCardImage image(cards[id], id, style);
    const TCardPass drawn = image.Draw(0);
    const TRect face{cCardFrame, cCardFrame, image.Bitmap().Width() - cCardFrame, image.Bitmap().Height() - cCardFrame};
    std::vector<TScreenPart> parts{{"the illustration", static_cast<double>(cCardPictureRect.Left),
                                    static_cast<double>(cCardPictureRect.Top), static_cast<double>(cCardPictureRect.Right),
                                    static_cast<double>(cCardPictureRect.Bottom)}};
    const auto written = [&parts](const std::string& what, const TCardText& t) {
        parts.push_back({what + " \"" + t.Text + "\"", static_cast<double>(t.X), static_cast<double>(t.Y),
                         static_cast<double>(t.X + t.W), static_cast<double>(t.Y + t.H)});
    };
    written("the title", drawn.Title);
    for (const TCardText& line : drawn.Lines) written("the line", line);
    if (drawn.Icon)
        parts.push_back({"the effect icon", static_cast<double>(drawn.Icon->Left), static_cast<double>(drawn.Icon->Top),
                         static_cast<double>(drawn.Icon->Right), static_cast<double>(drawn.Icon->Bottom)});
    ExpectWholeAndApart(parts, face.Left, face.Top, face.Right, face.Bottom);
    return std::abs(text.Height()) / static_cast<double>(image.Bitmap().Height());
}

TEST_P(GameBattleLayout, EveryPartLiesWholeAndApartAtEveryWindowSize)
{
    const TWindowSize size = WindowSizes()[GetParam()];
    SizeTheWindow(size.W, size.H);
    MoveMouse(0, 0);
    StepFrames(2, cFrame);
    SCOPED_TRACE("view " + std::to_string(scrw) + " x " + std::to_string(scrh));
    ASSERT_TRUE(PlayersMove());
    ASSERT_TRUE(Game().usedcard->Visible() && Game().usedcard2->Visible()) << "a card of each side on the table";
    ASSERT_TRUE(gbuttons[53].visible) << "the hidden card";

    const std::vector<TScreenPart> parts = ShownParts();
    EXPECT_GE(parts.size(), 30u);
    ExpectWholeAndApart(parts);
    if (GetParam() == 0) SavePicture(*Snapshot(), "battle-smallest-window.png");

    // The faces of the cards on the view, each at the height it is shown, and of every card the enemies hold.
    struct TShownFace {
        std::string what;
        int32_t id;
        double height; // on the view; 0 for a card held, not shown, or shown only as a reminder
    };
    std::vector<TShownFace> faces;
    for (int32_t slot = 0; slot < 6; ++slot)
        faces.push_back({"hand card " + std::to_string(slot), player.hand[slot], static_cast<double>(gbuttons[10 + slot].h)});
    // The hidden card is shown at half a hand card's size: a reminder of the card, read in its tooltip.
    faces.push_back({"the hidden card", player.hand[6], 0});
    faces.push_back({"the player's played card", lastplayercard, Game().usedcard2->Height()});
    faces.push_back({"the enemy's played card", lastmonstercard, Game().usedcard->Height()});
    for (int32_t slot = 0; slot <= 10; ++slot)
        for (int32_t id = 0; id < cardcount; ++id)
            if (btlslots[slot].name != "nil" && btlslots[slot].spellbook[id])
                faces.push_back({btlslots[slot].name + "'s card", id, 0});
    for (const TShownFace& face : faces) {
        SCOPED_TRACE(face.what + ", card " + std::to_string(face.id) + " " + cards[face.id].name);
        static std::map<int32_t, double> textShare; // the faces checked, drawn once
        if (!textShare.contains(face.id)) textShare[face.id] = ExpectTheFaceWholeAndApart(face.id);
        if (face.height > 0) {
            EXPECT_GE(textShare[face.id] * face.height, cLegibleText) << "the face's text on the view";
        }
    }

    for (const int32_t id : cHandCards)
        if (gbuttons[id].visible) ExpectTheTooltipClear("hand card " + std::to_string(id), gbuttons[id].x, gbuttons[id].y, true);
    for (int32_t side = 0; side <= 1; ++side)
        for (int32_t p = 1; p <= 100; ++p)
            if (const TGLHUDSprite* icon = Game().effecticons[side][p]; icon->Visible())
                ExpectTheTooltipClear("effect icon " + std::to_string(side) + "." + std::to_string(p),
                                      icon->Position()->X(), icon->Position()->Y(), false);
    MoveMouse(0, 0);
}

INSTANTIATE_TEST_SUITE_P(SmallestFirst, GameBattleLayout, ::testing::Range<size_t>(0, WindowSizes().size()),
                         [](const ::testing::TestParamInfo<size_t>& info) {
                             const TWindowSize size = WindowSizes()[info.param];
                             return info.param == 0 ? std::string("0_smallest")
                                                    : std::to_string(info.param) + "_" + std::to_string(size.W) + "x" +
                                                          std::to_string(size.H);
                         });

} // namespace
