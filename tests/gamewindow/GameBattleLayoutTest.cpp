// The battle screen at the window sizes the game allows, smallest first, as a player sees it in a battle against
// the warden and a marsh wisp, with effects on both sides, the hidden card over the hand and a round played. The
// walk takes its parts from the screen's own account of what it draws (BattleScreenParts), and every object the
// HUD shows must belong to one of them: every card, bar, button, text, icon and picture lies whole on the view and
// apart from the others, a bar's fill on its background and a button's caption on the button; every part with a
// tooltip shows it whole on the view, its text inside its frame, clear of the part it tells about and of every
// other control the screen's account names; every card face the battle shows or holds (the hand's, the played ones, every card of
// every enemy) has its title, its lines and its effect icon whole on the face and apart, its text drawn at least
// cLegibleText pixels high on the view. A kind of part the walk cannot check fails it. The screens at 1024 x 576,
// 1600 x 1200 and at the smallest window are kept as pictures.
#include "GLBitmapFont.h"
#include "GLHUDObjects.h"
#include "GamePlay.h"
#include "ScreenParts.h"
#include "UGH_cardimage.h"
#include "UGH_data.h"
#include "UGH_viewfit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <set>
#include <string>
#include <vector>

namespace {

// The least height on the view, in pixels, of the characters a card face writes: at 9 "Cost: 2 HP" could hardly
// be read.
constexpr double cLegibleText = 10;

struct TWindowSize {
    int32_t W, H;
};

// The window sizes walked: the smallest the window keeps (asked for a smaller one), then larger ones of other
// shapes, an odd one among them.
std::vector<TWindowSize> WindowSizes()
{
    const TPoint smallest = TForm1::MinimumClientSize(0, 0);
    return {{smallest.X / 2, smallest.Y / 2}, {1024, 576}, {1024, 768}, {1111, 677}, {1280, 720}, {1600, 1200}};
}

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

    // The tooltip of part opens, at the pointer on its middle, whole on the view, its text inside its frame and
    // the part's own tip; it leaves free the part it tells about and every other control of the screen (each part
    // but the darkening, the enemy's picture and the short log, which the tooltip may cover for a moment).
    static void ExpectTheTooltipClear(const TBattlePart& part, const std::vector<TBattlePart>& parts)
    {
        MoveMouse(static_cast<int32_t>((part.Box.Left + part.Box.Right) / 2), static_cast<int32_t>((part.Box.Top + part.Box.Bottom) / 2));
        ExpectTheTooltipInsideItsBox(part.Name);
        std::string shown = Game().tooltiptxt->Text(), told = part.Tip;
        for (std::string* text : {&shown, &told}) std::erase_if(*text, [](char c) { return c == '\r' || c == '\n' || c == ' '; });
        EXPECT_EQ(shown, told) << part.Name << ": the tooltip shown is the part's";
        const TScreenPart tooltip = PartOf("the tooltip over " + part.Name, *Game().tooltipbg);
        for (const TBattlePart& other : parts)
            if (other.Kind != TBattlePartKind::Backdrop && other.Kind != TBattlePartKind::Picture &&
                other.Kind != TBattlePartKind::Log)
                ExpectWholeAndApart({tooltip, PartOf(other)});
        MoveMouse(0, 0);
    }
};

// The parts of card id's face as the card routine draws it: the illustration, the title, each line and the effect
// icon lie whole within the face's writing area, clear of its frame, and apart. Answers the share of the face's height that the
// characters of its lines take (a long title is written smaller on its own).
double ExpectTheFaceWholeAndApart(int32_t id)
{
    TFont title, text;
    SetDefaultCardFonts(title, text);
    const TCardStyle style{&title, &text, &strarr, "en"};
    TCardImage image(cards[id], id, style);
    const TCardPass drawn = image.Draw(0);
    // Inside the frame and 2 pixels clear of it: a line that ended on the frame's edge read as lying on the frame.
    constexpr int32_t cClear = cCardFrame + 2;
    const TRect face{cClear, cClear, image.Bitmap().Width() - cClear, image.Bitmap().Height() - cClear};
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
    return drawn.TextHeight / static_cast<double>(image.Bitmap().Height());
}

// A card part's face whole and apart, its text legible at the height the card is shown; the hidden card is shown
// at half a hand card's size, a reminder of the card read in its tooltip.
void ExpectTheFaceShown(const TBattlePart& part)
{
    ASSERT_GE(part.Card, 0) << "a card part shows a card";
    SCOPED_TRACE("card " + std::to_string(part.Card) + " " + cards[part.Card].name);
    const double share = ExpectTheFaceWholeAndApart(part.Card);
    if (part.Button != 53) {
        EXPECT_GE(share * (part.Box.Bottom - part.Box.Top), cLegibleText) << "the face's text on the view";
    }
}

// Every object after the first that draws part lies on the first (a bar's fill, a button's caption, the element
// on the picture).
void ExpectOnTheFirst(const TBattlePart& part, const std::string& what)
{
    ASSERT_FALSE(part.Objects.empty()) << "drawn by no object";
    for (size_t k = 1; k < part.Objects.size(); ++k) {
        const TScreenPart on = PartOf(part.Name, *part.Objects[k]);
        EXPECT_TRUE(on.Left >= part.Box.Left - 0.5 && on.Top >= part.Box.Top - 0.5 && on.Right <= part.Box.Right + 0.5 &&
                    on.Bottom <= part.Box.Bottom + 0.5)
            << what << ": (" << on.Left << ", " << on.Top << " - " << on.Right << ", " << on.Bottom << ")";
    }
}

// Every sprite and written text the HUD shows now belongs to a part: the screen's account leaves nothing out.
void ExpectEveryShownObjectInAPart(const std::vector<TBattlePart>& parts)
{
    std::set<const TGLBaseSceneObject*> drawn;
    for (const TBattlePart& part : parts) drawn.insert(part.Objects.begin(), part.Objects.end());
    std::set<const TGLBaseSceneObject*> shown;
    const std::function<void(const TGLBaseSceneObject&)> walk = [&](const TGLBaseSceneObject& object) {
        if (!object.Visible()) return;
        const auto* text = dynamic_cast<const TGLHUDText*>(&object);
        const auto* sprite = dynamic_cast<const TGLHUDSprite*>(&object);
        if ((text && !text->Text().empty()) || (sprite && sprite->Width() > 0 && sprite->Height() > 0)) {
            if (!shown.insert(&object).second) return;
            EXPECT_TRUE(drawn.contains(&object)) << "\"" << object.Name() << "\" shown but in no part"
                                                 << (text ? " (text \"" + text->Text() + "\")" : std::string());
        }
        for (int32_t k = 0; k < object.Count(); ++k) walk(*object.Children(k));
    };
    TForm1& game = *Form1;
    for (const TGLBaseSceneObject* layer : {game.dcuibg, game.dcuimiddle, game.dcuifront, game.dccharscreen, game.dcperkicon,
                                            game.dctextdummy, game.dcmenu, game.dcrf, game.dcrff, game.dctooltip, game.dcload})
        walk(*layer);
    EXPECT_GE(shown.size(), 30u);
}

TEST_P(GameBattleLayout, EveryPartLiesWholeAndApartAtEveryWindowSize)
{
    const TWindowSize size = WindowSizes()[GetParam()];
    SizeTheWindow(size.W, size.H);
    MoveMouse(0, 0);
    StepFrames(2, cFrame);
    // The numbers of the round played float off the view.
    const auto floating = [] {
        const std::vector<TBattlePart> parts = BattleScreenParts(Game());
        return std::any_of(parts.begin(), parts.end(), [](const TBattlePart& p) { return p.Kind == TBattlePartKind::Floating; });
    };
    for (int frame = 0; frame < 40 && floating(); ++frame) StepFrames(1, cFrame);
    SCOPED_TRACE("view " + std::to_string(scrw) + " x " + std::to_string(scrh));
    ASSERT_TRUE(PlayersMove());
    ASSERT_TRUE(Game().usedcard->Visible() && Game().usedcard2->Visible()) << "a card of each side on the table";
    ASSERT_TRUE(gbuttons[53].visible) << "the hidden card";
    if (GetParam() == 0) SavePicture(*Snapshot(), "battle-smallest-window.png");
    if ((scrw == 1024 && scrh == 576) || (scrw == 1600 && scrh == 1200))
        SavePicture(*Snapshot(), "battle-" + std::to_string(scrw) + "x" + std::to_string(scrh) + ".png");

    const std::vector<TBattlePart> parts = BattleScreenParts(Game());
    ExpectEveryShownObjectInAPart(parts);
    std::vector<TScreenPart> apart;
    std::vector<const TBattlePart*> tipped;
    using enum TBattlePartKind;
    for (const TBattlePart& part : parts) {
        SCOPED_TRACE(part.Name);
        if (!part.Tip.empty()) tipped.push_back(&part);
        switch (part.Kind) {
        case Backdrop:
            EXPECT_TRUE(part.Box.Left <= 0 && part.Box.Top <= 0 && part.Box.Right >= scrw && part.Box.Bottom >= scrh)
                << "the darkening covers the view";
            break;
        case Card:
            ExpectTheFaceShown(part);
            apart.push_back(PartOf(part));
            break;
        case Bar:
            ExpectOnTheFirst(part, "the bar's fill on its background");
            apart.push_back(PartOf(part));
            break;
        case Button:
            ExpectOnTheFirst(part, "the caption on its button");
            apart.push_back(PartOf(part));
            break;
        case Picture: // with the enemy's element on it
            ExpectOnTheFirst(part, "the element on the picture");
            apart.push_back(PartOf(part));
            break;
        case Text:
        case Icon:
        case Log:
            apart.push_back(PartOf(part));
            break;
        default:
            ADD_FAILURE() << "a part the walk cannot check (kind " << static_cast<int>(part.Kind)
                          << "; a floating number, a card being dealt or a tooltip with the pointer away)";
        }
    }
    EXPECT_GE(apart.size(), 30u);
    ExpectWholeAndApart(apart);

    // Every card every enemy holds, as the battle may show it played.
    for (int32_t slot = 0; slot <= 10; ++slot)
        for (int32_t id = 0; id < cardcount; ++id)
            if (btlslots[slot].name != "nil" && btlslots[slot].spellbook[id]) {
                SCOPED_TRACE(btlslots[slot].name + "'s card " + std::to_string(id) + " " + cards[id].name);
                ExpectTheFaceWholeAndApart(id);
            }

    EXPECT_GE(tipped.size(), 15u) << "the hand, the played cards, the effects and the hit points tell what they are";
    // The tooltips change nothing that is drawn but themselves: the view keeps its picture meanwhile.
    const TViewKept kept;
    for (const TBattlePart* part : tipped) ExpectTheTooltipClear(*part, parts);
}

// Every card of the adventure may come into the hand (a chest's, a perk's): its face lies whole on the card, and
// its text is legible at the hand's size on the smallest window.
TEST_F(GameBattleLayout, EveryCardsFaceLiesWholeAndLegibleOnTheSmallestWindow)
{
    const TPoint smallest = TForm1::MinimumClientSize(0, 0);
    const TBattleLayout layout = BattleScreenLayout(smallest.X, smallest.Y, cardsize + 140, cardsize + 220);
    ASSERT_GT(cardcount, 40);
    for (int32_t id = 0; id < cardcount; ++id) {
        SCOPED_TRACE("card " + std::to_string(id) + " " + cards[id].name);
        EXPECT_GE(ExpectTheFaceWholeAndApart(id) * layout.CardH, cLegibleText) << "the face's text on the view";
    }
}

// The character screens a battle shows, at 1024 x 576 and 1600 x 1200, kept as pictures. The enemy's: a click on
// its card steps to his next one, and the tooltip under the pointer tells that card at once, clear of his name and
// values. The player's with the perk panel open: the panel's button tells what it does, clear of the perk's title
// and picture.
TEST_F(GameBattleLayout, TheCharacterScreensTooltipsTellWhatTheyShowClearOfTheirWords)
{
    TForm1& game = Game();
    const auto boxOf = [](const std::string& name, const TGLBaseSceneObject& object) { return PartOf(name, object); };
    for (const TWindowSize size : {TWindowSize{1024, 576}, TWindowSize{1600, 1200}}) {
        SizeTheWindow(size.W, size.H);
        const std::string at = std::to_string(scrw) + "x" + std::to_string(scrh);
        SCOPED_TRACE(at);
        MoveMouse(0, 0);
        Click(31);
        StepFrames(1, cFrame);
        ASSERT_TRUE(invmode && showenemy) << "the enemy's character screen";
        const int32_t first = shownspell;
        Click(30); // the pointer stays on the card
        StepFrames(1, cFrame);
        ASSERT_NE(shownspell, first) << opponent.name << " holds more than one card";
        ExpectTheTooltipInsideItsBox("the enemy's card");
        std::string shown = game.tooltiptxt->Text(), told = game.EnemyCardTip(shownspell, opponent);
        for (std::string* text : {&shown, &told}) std::erase_if(*text, [](char c) { return c == '\r' || c == '\n' || c == ' '; });
        EXPECT_EQ(shown, told) << "the tooltip tells the card shown now";
        const TScreenPart tooltip = PartOf("the tooltip", *game.tooltipbg);
        for (const TGLHUDText* words : {game.char_name, game.char_strength, game.char_sword, game.char_armor})
            ExpectWholeAndApart({tooltip, boxOf("the enemy's " + words->Name(), *words)});
        SavePicture(*Snapshot(), "battle-enemy-card-stepped-" + at + ".png");
        MoveMouse(0, 0);
        // The enemy's screen closes, and the player's opens.
        for (int32_t k = 0; k < 2 && !(invmode && !showenemy); ++k) {
            game.OpenUI(false);
            StepFrames(1, cFrame);
        }
        ASSERT_TRUE(invmode && !showenemy) << "the player's character screen";
        if (!perkpanelshown) Click(19);
        StepFrames(1, cFrame);
        ASSERT_TRUE(game.perk_name->Visible()) << "the perk panel";
        MoveMouse(0, 0);
        MoveMouse(gbuttons[19].x, gbuttons[19].y);
        StepFrames(1, cFrame);
        ExpectTheTooltipInsideItsBox("the perk panel's button");
        EXPECT_EQ(lasttooltip, strarr[280]);
        const TScreenPart perkTip = PartOf("the tooltip", *game.tooltipbg);
        ExpectWholeAndApart({perkTip, boxOf("the perk's title", *game.perk_name)});
        ExpectWholeAndApart({perkTip, boxOf("the perk's picture", *game.perkimage)});
        SavePicture(*Snapshot(), "battle-perk-panel-" + at + ".png");
        MoveMouse(0, 0);
        Click(19);
        game.OpenUI(false);
        StepFrames(1, cFrame);
        ASSERT_FALSE(invmode);
    }
}

INSTANTIATE_TEST_SUITE_P(SmallestFirst, GameBattleLayout, ::testing::Range<size_t>(0, WindowSizes().size()),
                         [](const ::testing::TestParamInfo<size_t>& info) {
                             const TWindowSize size = WindowSizes()[info.param];
                             return info.param == 0 ? std::string("0_smallest")
                                                    : std::to_string(info.param) + "_" + std::to_string(size.W) + "x" +
                                                          std::to_string(size.H);
                         });

} // namespace
