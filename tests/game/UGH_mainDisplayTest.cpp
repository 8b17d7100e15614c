// The battle screen's layout over the frames of a battle, and the character screen's lines.
#include "UGH_main.h"

#include "GLBitmapFont.h"
#include "GLCoordinates.h"
#include "GLHUDObjects.h"
#include "GLMaterial.h"
#include "GLSkyBox.h"
#include "GLWindowsFont.h"
#include "UGH_data.h"
#include "UGH_viewfit.h"

#include "GameDataFolder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

TEST(BattleScreenSteps, RatiosOverNoDivisorCountZero)
{
    EXPECT_EQ(ratio(5, 10), 0.5);
    EXPECT_EQ(ratio(5, 0), 0.0);
    EXPECT_EQ(ratio(5, -3), 0.0);
}

TEST(BattleScreenSteps, LongFramesNeverCarryABarOrACardPastItsTarget)
{
    // At 0.05 s the bar closes half the gap; a frame of 0.3 s would once have thrown it twice as far beyond.
    EXPECT_EQ(ApproachBar(100, 50, 0.05), 75.0);
    EXPECT_EQ(ApproachBar(100, 50, 0.3), 50.0);
    // A card 300 px from rest in a frame of 0.25 s (500 px of flight) stops on its rest, not 200 px beyond.
    double x = 500, y = 0;
    EXPECT_TRUE(FlyCard(x, y, 500, 0, 200, 300, 0.25));
    EXPECT_EQ(x, 200.0);
    EXPECT_EQ(y, 300.0);
    EXPECT_FALSE(FlyCard(x, y, 500, 0, 200, 300, 0.25));
}

// The short log keeps, of its lines wrapped to the box's width, the newest that fit the box's height.
TEST(BattleScreenSteps, TheShortLogKeepsTheNewestLinesThatFitItsBox)
{
    const auto tenEach = [](std::string_view line) { return 10 * static_cast<int32_t>(line.size()); };
    const std::string log = "* aaa bbb\r\n* ccc\r\n";
    const std::string longest = "* aaa bbb ccc ddd\r\n";
    struct Case {
        int32_t width, lines;
        std::string shown;
    };
    const Case cases[] = {
        {60, 2, "* ccc"}, // not the end of an entry without its start
        {60, 1, "* ccc"},
        {60, 3, "* aaa\r\nbbb\r\n* ccc"},
        {60, 10, "* aaa\r\nbbb\r\n* ccc"},
        {200, 1, "* ccc"},
        {200, 0, ""},
    };
    for (const Case& c : cases) EXPECT_EQ(FitBattleLog(log, c.width, c.lines, tenEach), c.shown) << c.width << " " << c.lines;
    // An entry longer than the box shows its end.
    EXPECT_EQ(FitBattleLog(longest, 60, 2, tenEach), "ccc\r\nddd");
}

TEST(CharacterScreenLines, ShowTheEffectiveValueWithTheBaseAndBonusItIsMadeOf)
{
    struct Case {
        int32_t value, base;
        bool difference;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {11, 10, true, "Str: 11 (10 +1)"},
        {8, 10, true, "Str: 8 (10 -2)"},
        {0, -5, true, "Str: 0 (-5 +5)"},
        {2147483647, -2147483647 - 1, true, "Str: 2147483647 (-2147483648 +4294967295)"},
        {10, 10, true, "Str: 10"},
        {13, 10, false, "Str: 13"}, // the opponent's: the value alone
    };
    for (const Case& c : cases)
        EXPECT_EQ(CharacterValueText("Str", c.value, c.base, c.difference), c.expected) << c.value << "/" << c.base;
}

// An unshown main window over a data folder of its own with the hand's card sprites and its buttons laid out: the
// first hand button centred at (300, 600), 140 x 140, so that the monster picture's side is 600 - 70 - 30 = 500.
class Display : public GameDataFolder {
protected:
    void SetUp() override
    {
        GameDataFolder::SetUp();
        kept = {scrw, scrh, lastplayercard, lastmonstercard, selitem, shownenemy};
        scrw = 1024;
        scrh = 768;
        cardsize = 0; // a hand card of 140 x 220 (the fixture puts the setting back)
        form.reset(new TForm1(nullptr));
        for (TGLHUDSprite*& card : form->handcards)
            card = TGLBaseSceneObject::CreateAsChild<TGLHUDSprite>(form->dcuifront);
        form->gbsprites[30] = TGLBaseSceneObject::CreateAsChild<TGLHUDSprite>(form->dccharscreen);
        for (int32_t i = 0; i <= 5; ++i) {
            gamebutton& button = gbuttons[10 + i];
            button.x = 200 + 100 * i;
            button.y = 600;
            button.w = 80;
            button.h = 140;
            button.visible = true;
        }
        for (int32_t i = 0; i <= 400; ++i) strarr[i] = "s" + std::to_string(i);
        lastplayercard = lastmonstercard = -1;
        opponent.name = "Rat";
        opponent.hp = opponent.hpmax = 10;
        player.hp = player.hpmax = 40;
        player.mana = player.manamax = 20;
        btlmode = true;
        form->FormResize(form.get()); // the played cards at rest
        scrw = 1024;
        scrh = 768;
    }
    void TearDown() override
    {
        form.reset();
        scrw = kept[0];
        scrh = kept[1];
        lastplayercard = kept[2];
        lastmonstercard = kept[3];
        selitem = kept[4];
        shownenemy = kept[5];
        enemycardflying = playercardflying = monsterplayed = false;
        uirefresh = false;
        clearbtlmsgs();
        GameDataFolder::TearDown();
    }
    // n frames of dt seconds each.
    void Frames(int32_t n, double dt)
    {
        for (int32_t k = 0; k < n; ++k) form->FrameBlockB3(dt);
    }

    std::unique_ptr<TForm1, TFreeDeleter> form;
    std::vector<int32_t> kept;
};

TEST_F(Display, MonsterPictureGrowsToItsSideInSideOverAThousandSecondsAndStaysThere)
{
    player.lvl = 1;
    player.endurance = 3; // the player's own maximum: 5 x (1 + 3) x 2 = 40
    TGLHUDSprite* const picture = form->monster_img;
    picture->SetSize(0, 0);
    // On a 1024 x 768 view the picture leaves 350 pixels on each side of it for the log and the effects: 324 wide.
    Frames(20, 1.0 / 64); // 15.625 px a frame: 312.5 after 20 frames
    EXPECT_LT(picture->Width(), 324.0f);
    Frames(1, 1.0 / 64);
    EXPECT_EQ(picture->Width(), 324.0f);
    EXPECT_EQ(picture->Height(), 324.0f);
    Frames(10, 1.0 / 64);
    EXPECT_EQ(picture->Width(), 324.0f);
    EXPECT_EQ(picture->Position()->X(), 512.0f);
    EXPECT_EQ(picture->Position()->Y(), 50 + 162.0f); // under the band of the title and the enemy's bar
    // The sign sits on the picture's bottom, the name line centred over its top, in the band above it.
    EXPECT_EQ(form->monster_sign->Position()->Y(), 50 + 324 - 30.0f);
    EXPECT_EQ(form->monster_name->Text(), "Rat (0) - s91 (s48: 10/10)");
    const float nameWidth = static_cast<float>(form->monster_name->BitmapFont()->CalcStringWidth(form->monster_name->Text()));
    EXPECT_NEAR(form->monster_name->Position()->X() + nameWidth / 2, 512.0f, 0.5f);
    EXPECT_EQ(form->monster_name->Position()->Y(), 4.0f);
    EXPECT_EQ(form->player_hp->Text(), "s48:40/40");
    // A second enemy raises the battle's maximum by 5 at difficulty 0: the text keeps the player's own maximum,
    // the one the exploring HUD shows, with the battle's share written onto it.
    TScopedValue<int32_t> easy{difficulty, 0};
    battlelist[1] = 0;
    player.hpmax = form->CalcMaxHP(player, 1, false, true);
    player.hp = 43;
    Frames(1, 0.01);
    EXPECT_EQ(form->player_hp->Text(), "s48:43/40+5");
    // An enemy that joined after the start added nothing to the maximum the battle began with: none is named.
    player.hpmax = 40;
    player.hp = 30;
    Frames(1, 0.01);
    EXPECT_EQ(form->player_hp->Text(), "s48:30/40");
    battlelist[1] = -2;
    player.hp = player.hpmax = 40;
    {
        TScopedValue<bool> over{btlmode, false};
        form->ProcessBasicHUD(); // the exploring HUD, once the battle is over
        EXPECT_EQ(form->PL_HPMP->Text().substr(0, 8), "s48: 40 ");
    }
    EXPECT_EQ(form->player_mp->Text(), "s49:20/20");
    EXPECT_EQ(form->player_hp->Position()->Y(), 675.0f);
}

TEST_F(Display, BarsCloseNineTenthsOfTheGapInAboutAQuarterSecondAndEmptyWithoutAMaximum)
{
    Frames(1, 0.001);
    TGLHUDSprite* const bar = form->pl_hpbar;
    const float full = form->pl_hpbar_bg->Width();
    EXPECT_EQ(full, 380.0f); // from the second card's left edge (260) to the fifth's right edge (640)
    bar->SetWidth(full);
    form->pl_mpbar->SetWidth(full);
    player.hp = 20;
    player.manamax = 0; // a mana bar over no maximum empties instead of failing
    int32_t frames = 0;
    while (bar->Width() > full * 0.55f && frames < 1000) {
        Frames(1, 0.001);
        ++frames;
    }
    EXPECT_NEAR(frames * 0.001, 0.23, 0.01);
    EXPECT_LT(form->pl_mpbar->Width(), full * 0.11f);
    // The bar keeps its left edge on its background's.
    const TGLHUDSprite* const background = form->pl_hpbar_bg;
    EXPECT_FLOAT_EQ(bar->Position()->X() - bar->Width() / 2, background->Position()->X() - full / 2);
}

TEST_F(Display, CardThrownFromAThousandPixelsArrivesInAboutFourTenthsOfASecond)
{
    scrw = 1280;
    // A 1280 pixels wide view has room for the row of full-size cards with a played card at each end: the rest is
    // beside the row's end, its middle 80 pixels and half a card above the view's bottom.
    const double restx = 1280 - 75, resty = 768 - 80 - 110;
    lastplayercard = 3;
    playercardhomex = playercardposx = restx - 1000;
    playercardhomey = playercardposy = resty - 200;
    playercardflying = true;
    // Half way along x it is half way along y: on the line from its start to its rest.
    Frames(16, 1.0 / 64); // 31.25 px a frame
    EXPECT_EQ(form->usedcard2->Position()->X(), restx - 500);
    EXPECT_EQ(form->usedcard2->Position()->Y(), resty - 100);
    int32_t frames = 16;
    while (playercardflying && frames < 100) {
        Frames(1, 1.0 / 64);
        ++frames;
    }
    EXPECT_NEAR(frames / 64.0, 0.4, 0.03);
    EXPECT_EQ(form->usedcard2->Position()->X(), restx);
    EXPECT_EQ(form->usedcard2->Position()->Y(), resty);
    EXPECT_TRUE(form->usedcard2->Visible());
    EXPECT_FALSE(form->usedcard->Visible()); // the monster has played nothing

    // The monster's card flies the other way; monsterplayed holds until it rests.
    lastmonstercard = 1;
    enemycardhomex = enemycardposx = 600;
    enemycardhomey = enemycardposy = 300;
    Frames(1, 0.1);
    EXPECT_TRUE(monsterplayed);
    EXPECT_TRUE(enemycardflying);
    Frames(2, 0.1);
    EXPECT_FALSE(monsterplayed);
    EXPECT_EQ(form->usedcard->Position()->X(), 75.0f);

    // A card off the view goes back to rest with the other at once.
    enemycardhomex = enemycardposx = -400;
    playercardposx = 700;
    Frames(1, 0.01);
    // The resize step takes the view's size again (the window's 1024 pixels, where the row's gaps narrow and a
    // played card rests 2 pixels inside the edge), and the cards' with it.
    const double half = form->usedcard->Width() / 2;
    EXPECT_EQ(enemycardposx, half + 2);
    EXPECT_EQ(form->usedcard->Position()->X(), half + 2);
    EXPECT_EQ(playercardposx, scrw - half - 2);
    Frames(1, 0.01);
    EXPECT_FALSE(enemycardflying);
    EXPECT_FALSE(playercardflying);
}

TEST_F(Display, DealtHandCardShrinksOntoItsButtonThenLeavesItToTheButton)
{
    const int32_t keptsize = cardsize;
    cardsize = 20; // a hand card of 160 x 240, its button shrunk to 80 x 140 by the view
    TGLHUDSprite* const card = form->handcards[0];
    player.hand[0] = 7;
    card->SetSize(200, 300);
    struct Step {
        float width, height;
        bool shown;
    };
    // 20 px a frame off each dimension above its button's; one at or below it takes the button's.
    const std::vector<Step> steps = {{180, 280, true}, {160, 260, true}, {140, 240, true}, {120, 220, true},
                                     {100, 200, true}, {80, 180, true}, {80, 160, true}, {80, 140, true},
                                     {80, 140, false}};
    for (const Step& step : steps) {
        Frames(1, 0.05);
        EXPECT_EQ(card->Visible(), step.shown) << step.width;
        if (!step.shown) continue;
        EXPECT_EQ(card->Width(), step.width);
        EXPECT_EQ(card->Height(), step.height);
        EXPECT_EQ(card->Position()->X(), 200.0f);
        EXPECT_EQ(card->Material()->LibMaterialName(), "card_7_0");
    }
    EXPECT_FALSE(form->handcards[1]->Visible()); // never dealt
    cardsize = keptsize;
}

// A long short log, as skipped turns make it, stays in its box left of the target button and above the hand, and
// shows the newest play.
TEST_F(Display, TheShortLogStaysInItsBoxAndShowsTheNewestPlay)
{
    TScopedValue<bool> shortlog{shortbtllog, true};
    gbuttons[59].w = 40;
    for (int32_t k = 1; k <= 20; ++k)
        addbtlmsg("Rat number " + std::to_string(k) + " plays Bite. Rat hits Wren for 3 points and it heals 2 points.");
    Frames(30, 0.05);
    const TGLHUDText& log = *form->battle_message;
    TGLCustomBitmapFont& font = *log.BitmapFont();
    const std::string text = log.Text();
    ASSERT_FALSE(text.empty());
    std::string letters = text; // however the lines were broken
    std::erase_if(letters, [](char c) { return c == ' ' || c == '\r' || c == '\n'; });
    EXPECT_TRUE(letters.ends_with("*Ratnumber20playsBite.RathitsWrenfor3pointsanditheals2points."))
        << "the newest play, whole: " << text;
    const float right = form->monster_img->Position()->X() - form->monster_img->Width() / 2 - 60;
    const float bottom = static_cast<float>(BattleLayoutNow().SideBottom);
    int32_t lines = 0;
    for (size_t start = 0; start <= text.size(); ++lines) {
        const size_t end = std::min(text.find("\r\n", start), text.size());
        EXPECT_LE(log.Position()->X() + font.CalcStringWidth(std::string_view(text).substr(start, end - start)), right);
        start = end + 2;
    }
    EXPECT_LE(log.Position()->Y() + lines * (font.CharHeight() + font.VSpace()), bottom) << lines << " lines";
    EXPECT_GT(lines, 3);
}

// An enemy's effect counter reaching past the short log's usual left edge moves the log right of it.
TEST_F(Display, TheShortLogBeginsRightOfTheEnemysEffectCounters)
{
    TScopedValue<bool> shortlog{shortbtllog, true};
    addbtlmsg("Rat plays Bite.");
    Frames(1, 0.05);
    EXPECT_EQ(form->battle_message->Position()->X(), 90.0f) << "no effects";
    opponent.e[4] = 12345678; // a regeneration whose counter reads "12345678"
    for (int32_t side = 0; side <= 1; ++side)
        for (int32_t p = 1; p <= 100; ++p) {
            form->effecticons[side][p] = TGLBaseSceneObject::CreateAsChild<TGLHUDSprite>(form->dcuifront);
            form->effecttexts[side][p] = TGLBaseSceneObject::CreateAsChild<TGLHUDText>(form->dcuifront);
            form->effecttexts[side][p]->SetBitmapFont(form->GLWindowsBitmapFont2);
        }
    form->fillefflist();
    form->ShowChEffects();
    const TGLHUDText& counter = *form->effecttexts[1][1];
    ASSERT_TRUE(counter.Visible());
    const float end = counter.Position()->X() + counter.BitmapFont()->CalcStringWidth(counter.Text());
    ASSERT_GT(end, 90.0f);
    Frames(1, 0.05);
    EXPECT_GT(form->battle_message->Position()->X(), end);
    clearbtlmsgs();
}

// The short log's entries are wrapped to its box once: no line but an entry's last leaves room for the next word,
// as the log's own breaks for a wider box left ("Character" alone on a line), pushing the turn's older play out.
TEST_F(Display, TheShortLogWrapsItsEntriesToTheBoxOnly)
{
    TScopedValue<bool> shortlog{shortbtllog, true};
    gbuttons[59].w = 40;
    clearbtlmsgs();
    addbtlmsg("Character plays Lunging thrust. Character hits Cellar rat for 12 points.");
    addbtlmsg("Cellar rat plays Gnaw. Cellar rat hits Character for 6 points.");
    Frames(2, 0.05);
    const TGLHUDText& log = *form->battle_message;
    TGLCustomBitmapFont& font = *log.BitmapFont();
    // The box ends left of the picture as it stands grown, whether or not it has grown yet.
    const TBox picture = BattleLayoutNow().Picture;
    const float right = static_cast<float>(picture.X - picture.W / 2 - 60);
    const std::string text = log.Text();
    std::vector<std::string> lines;
    for (size_t start = 0; start <= text.size();) {
        const size_t end = std::min(text.find("\r\n", start), text.size());
        lines.push_back(text.substr(start, end - start));
        start = end + 2;
    }
    ASSERT_GT(lines.size(), 1u) << text;
    for (size_t k = 0; k + 1 < lines.size(); ++k) {
        if (lines[k + 1].starts_with("* ")) continue;
        const std::string joined = lines[k] + " " + lines[k + 1].substr(0, lines[k + 1].find(' '));
        EXPECT_GT(log.Position()->X() + font.CalcStringWidth(joined), right) << text;
    }
    clearbtlmsgs();
}

TEST_F(Display, BattleScreenHidesOutsideABattleAndUnderTheCharacterScreenOrItemList)
{
    struct Case {
        bool battle, inventory, itemlist, menu;
        bool shown;
    };
    const std::vector<Case> cases = {
        {true, false, false, false, true},
        {true, true, false, false, false},
        {true, false, true, false, false},
        {false, false, false, true, false},
    };
    lastplayercard = 2;
    for (const Case& c : cases) {
        btlmode = c.battle;
        invmode = c.inventory;
        itemlistmode = c.itemlist;
        mmmode = c.menu;
        form->handcards[0]->SetSize(300, 300);
        Frames(1, 0.01);
        for (TGLBaseSceneObject* object : std::initializer_list<TGLBaseSceneObject*>{
                 form->monster_img, form->monster_name, form->player_hp, form->battle_message, form->pl_mpbar,
                 form->monster_hpbar_bg, form->trbg, form->usedcard2, form->handcards[0]})
            EXPECT_EQ(object->Visible(), c.shown) << object->Name() << " battle " << c.battle;
        EXPECT_EQ(form->dccharscreen->Visible(), c.inventory);
        EXPECT_EQ(form->dctextdummy->Visible(), c.inventory);
        EXPECT_EQ(form->dcmenu->Visible(), c.menu);
    }
}

TEST_F(Display, CharacterScreenShowsThePlayersEffectiveValuesOnlyWhenRefreshed)
{
    btlmode = false;
    invmode = true;
    player.name = "Ann";
    player.lvl = 3;
    player.bstr = 10;
    player.bspd = 10;
    player.bonuspoints = 2;
    player.xp = 5;
    player.xpreq = 90;
    perks[5].enabled = true;
    perks[5].addst = 3;
    perks[5].addagi = -2;
    player.perks[5] = true;
    items[4].name = "Axe";
    items[4].count = 2;
    selitem = 4;
    uirefresh = true;
    form->FrameBlockB4(0.01);
    EXPECT_FALSE(uirefresh);
    EXPECT_EQ(form->char_name->Text(), "Ann (s91 s95 3)");
    EXPECT_EQ(form->char_strength->Text(), "s36: 13 (10 +3)");
    EXPECT_EQ(form->char_speed->Text(), "s38: 8 (10 -2)");
    EXPECT_EQ(form->char_bp->Text(), "s44: 2");
    EXPECT_EQ(form->char_xp->Text(), "s45: 5/90");
    EXPECT_EQ(form->char_effects->Text(), ""); // outside a battle
    EXPECT_EQ(form->aitem_name->Text(), "Axe (2)");
    EXPECT_FALSE(form->mondescbg->Visible());
    // Rows 30 px apart from the background's top (40): the name on row 1, strength on row 2.
    EXPECT_EQ(form->char_name->Position()->Y(), 70.0f);
    EXPECT_EQ(form->char_strength->Position()->Y(), 100.0f);
    EXPECT_EQ(form->icons[5]->Position()->Y(), 260.0f); // row 7 + 10

    player.bonuspoints = 7; // no refresh asked: the screen stays as it was
    form->FrameBlockB4(0.01);
    EXPECT_EQ(form->char_bp->Text(), "s44: 2");
    // The sky box is put back every frame.
    form->GLSkyBox1->Position()->SetPoint(5, 5, 5);
    form->FrameBlockB4(0.01);
    EXPECT_EQ(form->GLSkyBox1->Position()->X(), 0.0f);
}

TEST_F(Display, CharacterScreenShowsTheOpponentWithItsEffectsAndDescription)
{
    invmode = true;
    showenemy = true;
    opponent.bstr = 3;
    opponent.strength = 7;
    opponent.e[0] = 2;  // type 1
    opponent.e[23] = 1; // type 24
    shownenemy = 3;
    uirefresh = true;
    form->ShowCharacterScreen();
    EXPECT_EQ(form->char_strength->Text(), "s36: 7");
    EXPECT_EQ(form->char_bp->Text(), "");
    EXPECT_EQ(form->char_xp->Text(), "");
    EXPECT_EQ(form->char_effects->Text(), "s236\r\n - s53\r\n - s386\r\n");
    EXPECT_TRUE(form->mondescbg->Visible());
    EXPECT_TRUE(form->spellbook_txt->Visible());
    EXPECT_EQ(form->char_desc->Text(), "-"); // no description written

    folder.Write("text/en/desc/monster_3.txt", "A rat.\r\nIt bites.\r\n");
    form->ShowCharacterScreen();
    EXPECT_EQ(form->char_desc->Text(), "A rat.\r\nIt bites.\r\n");
}

TEST_F(Display, CharacterScreenTextsShowTheirTooltips)
{
    const bool kept = tooltips;
    tooltips = true;
    invmode = true;
    uirefresh = true;
    form->ShowCharacterScreen();
    const TGLHUDText* const strength = form->char_strength;
    const auto x = static_cast<int32_t>(strength->Position()->X()), y = static_cast<int32_t>(strength->Position()->Y());
    form->GeneralMouseMove(x + 2, y + 2);
    EXPECT_TRUE(form->dctooltip->Visible());
    EXPECT_EQ(form->tooltiptxt->Text(), "s286");
    form->GeneralMouseMove(x + 2, y - 2); // above it
    EXPECT_FALSE(form->dctooltip->Visible());
    tooltips = kept;
}

} // namespace
