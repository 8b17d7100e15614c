// The interface as a player meets it, by messages posted to the game's window and view: the main menu's buttons
// under the pointer, a new game through the name entry and the character screen into the start map, the journal,
// the menu, the character screen, the minimap, a tooltip and the credits. The tests follow one another on the same
// game; the frames a person would look at are kept as pictures.
#include "GLBitmapFont.h"
#include "GLHUDObjects.h"
#include "GLMaterial.h"
#include "GLCoordinates.h"
#include "GLObjects.h"
#include "GameWindow.h"
#include "ScreenParts.h"
#include "RandomGenerator.h"
#include "UGH_tables.h"
#include "VirtualKeys.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

namespace {

using testing::HasSubstr;

constexpr double cFrame = 0.5;

class GameInterface : public GameStory<GameWindow> {
protected:
    static void Picture(const std::string& name) { SavePicture(*Snapshot(), "interface-" + name + ".png"); }
    static void Click(int32_t id) { ClickGameButton(id, cFrame); }
    static const std::string& ButtonMaterial(int32_t id)
    {
        return Game().gbsprites[id]->Material()->LibMaterialName();
    }
    static void Answer() { AnswerRequest(cFrame); }

    // On the smallest window, every shown game button with a tooltip and, on the character screen, every tooltip
    // area (the perks' icons), pointed at in turn: its tooltip lies inside its box and clear of every other
    // control. The window then takes its size of before. Answers how many tooltips were walked.
    static int32_t ExpectEveryTooltipClear()
    {
        const int32_t width = scrw, height = scrh;
        const TPoint smallest = TForm1::MinimumClientSize(0, 0);
        SizeTheWindow(smallest.X, smallest.Y);
        MoveMouse(0, scrh - 1);
        StepFrames(1, cFrame); // the buttons laid out for the size
        int32_t tips = 0;
        const auto point = [&tips](const std::string& what, int32_t told, int32_t x, int32_t y) {
            MoveMouse(x, y);
            ExpectTheTooltipInsideItsBox(what);
            ExpectTheTooltipClearOfTheControls(what, told, x, y);
            MoveMouse(0, scrh - 1);
            ++tips;
        };
        for (int32_t id = gbuttons.Low(); id <= gbuttons.High(); ++id) {
            const gamebutton& b = gbuttons[id];
            if (b.visible && !b.tooltip.empty()) point("button " + std::to_string(id) + " \"" + b.caption + "\"", id, b.x, b.y);
        }
        if (invmode)
            for (int32_t k = 0; k <= std::min(ttlast, ttareas.High()); ++k) {
                const tooltiparea& area = ttareas[k];
                point("the tooltip area " + std::to_string(k), -1, (area.x1 + area.x2) / 2, (area.y1 + area.y2) / 2);
            }
        SizeTheWindow(width, height);
        StepFrames(1, cFrame);
        return tips;
    }
};

STORY_TEST(GameInterface, NewGameLightsUnderThePointerAndOpensTheNameEntry)
{
    SetRandSeed(2023);
    StepFrames(1, cFrame);
    ASSERT_TRUE(mmmode);
    ASSERT_FALSE(rfmode);
    EXPECT_EQ(ButtonMaterial(20), "but_0");
    MoveMouse(gbuttons[20].x, gbuttons[20].y);
    EXPECT_EQ(hoverbut, 20);
    StepFrames(1, cFrame);
    EXPECT_EQ(ButtonMaterial(20), "but_1");
    Picture("1-menu");
    MoveMouse(0, scrh - 1);
    StepFrames(1, cFrame);
    EXPECT_EQ(ButtonMaterial(20), "but_0");

    Click(20);
    EXPECT_FALSE(mmmode);
    EXPECT_TRUE(chargen);
    EXPECT_TRUE(invmode);
    ASSERT_TRUE(rfmode);
    EXPECT_EQ(rfcase, 0);
    EXPECT_EQ(rftitle, strarr[89]);
}

STORY_TEST(GameInterface, TheTypedNameAndTheCharacterScreensOkStartTheGame)
{
    ASSERT_TRUE(rfmode && rfcase == 0) << "runs after the name entry opened";
    TypeText(u"Ann");
    EXPECT_EQ(rftext, "Ann");
    StepFrames(1, cFrame);
    Picture("2-name-entry");
    Answer();
    EXPECT_EQ(player.name, "Ann");
    EXPECT_TRUE(chargen);
    StepFrames(1, cFrame);
    Picture("3-new-character");
    // The creation's buttons (the face, the hair, the sex) keep their tooltips off one another.
    EXPECT_GE(ExpectEveryTooltipClear(), 5);

    Click(0);
    EXPECT_FALSE(chargen);
    EXPECT_FALSE(invmode);
    EXPECT_TRUE(ingame);
    EXPECT_EQ(mapid, "startmap");
    EXPECT_EQ(player.name, "Ann");
    // The start map's standing stone speaks first.
    ASSERT_TRUE(rfmode);
    EXPECT_EQ(rfcase, 10);
    Answer();
}

STORY_TEST(GameInterface, JShowsTheJournalsOnlyPage)
{
    ASSERT_TRUE(ingame && !rfmode) << "runs on the start map";
    TypeText(u"j");
    StepFrames(1, cFrame);
    ASSERT_TRUE(rfmode);
    EXPECT_EQ(rfcase, 44);
    EXPECT_EQ(rftitle, strarr[389]);
    EXPECT_THAT(rftext, HasSubstr(strarr[391] + " 1/1"));
    StepFrames(1, cFrame); // the form is drawn from the frame after it is taken
    Picture("3-journal");
    // The second button closes the journal.
    Click(49);
    EXPECT_FALSE(rfmode);
}

// The journal opens at its newest page, the one the notice "journal updated" sends the player to read.
STORY_TEST(GameInterface, TheJournalOpensAtItsNewestPage)
{
    ASSERT_TRUE(ingame && !rfmode) << "runs on the start map";
    Game().UpdateJournal(1);
    StepFrames(1, cFrame);
    Answer();
    TypeText(u"j");
    StepFrames(1, cFrame);
    ASSERT_TRUE(rfmode && rfcase == 44);
    EXPECT_THAT(rftext, HasSubstr(strarr[391] + " 2/2"));
    EXPECT_THAT(rftext, HasSubstr(getjrntext(1).substr(0, 40)));
    Click(49);
    EXPECT_FALSE(rfmode);
    Game().ClearJournal();
}

// Esc presses Cancel where a form has it (a question answered no: the level stays), and a notice's OK, its one
// button; a choice waits for one of its answers. The key never reaches the game behind (no menu).
STORY_TEST(GameInterface, EscCancelsAFormAndOneWithoutCancelWaits)
{
    ASSERT_TRUE(ingame && !rfmode) << "runs on the start map";
    const std::string level = mapid;
    Game().ShowRequestForm(strarr[9], strarr[10], 1, 3, 0, "");
    Game().ShowRequestForm("Victory", "Experience: 40", 0, 1, 0, "");
    StepFrames(1, cFrame);
    ASSERT_TRUE(rfmode && rfcase == 3);
    PressKey(VK_ESCAPE);
    EXPECT_FALSE(rfmode) << "Cancel on the exit's question";
    StepFrames(1, cFrame);
    ASSERT_TRUE(rfmode && rfcase == 1);
    PressKey(VK_ESCAPE);
    EXPECT_FALSE(rfmode) << "a notice with OK alone closes by Esc";
    StepFrames(1, cFrame);
    EXPECT_FALSE(mmmode);
    EXPECT_EQ(mapid, level);

    gbuttons[40].caption = "Left";
    gbuttons[41].caption = "Right";
    Game().ShowRequestForm("A fork", "Which way?", 0, 25, 0, "");
    StepFrames(1, cFrame);
    ASSERT_TRUE(rfmode && rfcase == 25);
    PressKey(VK_ESCAPE);
    EXPECT_TRUE(rfmode && rfcase == 25);
    EXPECT_FALSE(mmmode);
    Game().RequestFormSecond();
    gbuttons[40].caption = gbuttons[41].caption = "-";
    StepFrames(1, cFrame);
}

// The exit's question lights OK, the button Return presses; the pointer on Cancel lights Cancel instead, and Return
// then stays on the level. The pictures: interface-exit-default-ok.png, interface-exit-default-cancel.png.
STORY_TEST(GameInterface, TheExitQuestionLightsTheButtonReturnPresses)
{
    ASSERT_TRUE(ingame && !rfmode) << "runs on the start map";
    const std::string level = mapid;
    const int32_t number = levelno;
    MoveMouse(0, scrh - 1);
    Game().ShowRequestForm(strarr[9], strarr[10], 1, 3, 0, "");
    StepFrames(1, cFrame);
    ASSERT_TRUE(rfmode && rfcase == 3);
    EXPECT_EQ(ButtonMaterial(48), "but_1");
    EXPECT_EQ(ButtonMaterial(49), "but_0");
    Picture("exit-default-ok");
    MoveMouse(gbuttons[49].x, gbuttons[49].y);
    StepFrames(1, cFrame);
    EXPECT_EQ(ButtonMaterial(48), "but_0");
    EXPECT_EQ(ButtonMaterial(49), "but_1");
    Picture("exit-default-cancel");
    PressKey(VK_RETURN);
    EXPECT_FALSE(rfmode);
    StepFrames(1, cFrame);
    EXPECT_EQ(mapid, level);
    EXPECT_EQ(levelno, number);
    EXPECT_FALSE(mmmode);
    MoveMouse(0, scrh - 1);
}

STORY_TEST(GameInterface, EscShowsTheMenuAndTakesItAwayAndF10NamesTheModes)
{
    ASSERT_TRUE(ingame && !mmmode && !rfmode) << "runs on the start map";
    PressKey(VK_ESCAPE);
    StepFrames(1, cFrame);
    EXPECT_TRUE(mmmode);
    EXPECT_TRUE(gbuttons[52].visible);
    // F10 says in a message box what the game shows.
    PressKey(VK_F1 + 9);
    ASSERT_EQ(MessageBoxes().Shown().size(), 1u);
    EXPECT_EQ(MessageBoxes().Shown()[0].Text, "The game shows the main menu.");
    PressKey(VK_ESCAPE);
    StepFrames(1, cFrame);
    EXPECT_FALSE(mmmode);
    EXPECT_TRUE(ingame);
}

STORY_TEST(GameInterface, TabOpensAndClosesTheCharacterScreen)
{
    ASSERT_TRUE(ingame && !mmmode && !invmode) << "runs on the start map";
    PressKey(VK_TAB);
    StepFrames(1, cFrame);
    EXPECT_TRUE(invmode);
    EXPECT_TRUE(gbuttons[0].visible);
    // The perk panel's buttons and the perks' icons keep their tooltips off the screen's other buttons.
    Click(19);
    StepFrames(1, cFrame);
    ASSERT_TRUE(gbuttons[18].visible) << "the perk panel is open";
    EXPECT_GE(ExpectEveryTooltipClear(), 3);
    Click(19);
    StepFrames(1, cFrame);
    PressKey(VK_TAB);
    StepFrames(1, cFrame);
    EXPECT_FALSE(invmode);
    EXPECT_FALSE(gbuttons[0].visible);
}

// The card list says it lists cards, names the card under the pointer beside its title and keeps its help inside
// the panel beside it.
STORY_TEST(GameInterface, TheCardListNamesItselfAndKeepsItsHelpInItsPanel)
{
    ASSERT_TRUE(ingame && !mmmode && !invmode) << "runs on the start map";
    PressKey(VK_TAB);
    StepFrames(1, cFrame);
    Click(47);
    StepFrames(1, cFrame);
    ASSERT_TRUE(itemlistmode && itemlistcards);
    EXPECT_THAT(Game().iltext1->Text(), testing::StartsWith(strarr[209] + " ("));
    // The pointer on the first card: its name on the title's line, its description beside the list.
    const int32_t first = Game().getilundercursor(60, 70);
    ASSERT_GE(first, 0) << "a new character owns cards";
    MoveMouse(60, 70);
    StepFrames(1, cFrame);
    EXPECT_EQ(Game().iltext2->Text(), cards[first].name);
    EXPECT_EQ(Game().iltext2->Position()->Y(), Game().iltext1->Position()->Y());
    Picture("card-list");
    const std::string help = Game().invhelptxt->Text();
    const float right = Game().invhelpbg->Position()->X() + Game().invhelpbg->Width() / 2;
    for (size_t start = 0; start < help.size();) {
        const size_t end = std::min(help.find("\r\n", start), help.size());
        const std::string_view line = std::string_view(help).substr(start, end - start);
        EXPECT_LE(Game().invhelptxt->Position()->X() + Game().invhelptxt->BitmapFont()->CalcStringWidth(line), right)
            << line;
        start = end + 2;
    }
    Click(50);
    StepFrames(1, cFrame);
    PressKey(VK_TAB);
    StepFrames(1, cFrame);
    EXPECT_FALSE(invmode || itemlistmode);
}

// The item list, as its help says, shows what the item clicked does: its kind, bonuses and requirements and its
// description; the character screen then shows it as the item chosen. A new character holds no item: the one
// chosen before the game began (the first) shows nowhere until he holds it, and every item he holds is listed.
STORY_TEST(GameInterface, AClickOnAnItemShowsWhatItDoes)
{
    ASSERT_TRUE(ingame && !mmmode && !invmode) << "runs on the start map";
    PressKey(VK_TAB);
    StepFrames(1, cFrame);
    ASSERT_TRUE(invmode);
    EXPECT_FALSE(ItemHeld(selitem));
    EXPECT_FALSE(Game().aitem->Visible()) << "item " << selitem << " is shown, though not held";
    // A tinder box and a sword.
    const int32_t sword = 2;
    ASSERT_EQ(items[sword].itmtype, 1);
    items[0].count = items[sword].count = 1;
    Click(29);
    StepFrames(1, cFrame);
    ASSERT_TRUE(itemlistmode && !itemlistcards);
    std::vector<int32_t> listed;
    for (int32_t c = 0; c <= 9; ++c)
        for (int32_t r = 0; r <= 9; ++r)
            if (itemgrid[c][r][0] >= 0) listed.push_back(itemgrid[c][r][0]);
    EXPECT_THAT(listed, testing::UnorderedElementsAre(0, sword));
    // The sword's cell, as the list draws it.
    int32_t x = -1, y = -1;
    for (int32_t c = 0; c <= 9; ++c)
        for (int32_t r = 0; r <= 9; ++r)
            if (itemgrid[c][r][0] == sword) {
                x = static_cast<int32_t>(Game().ilgrid1[c][r]->Position()->X());
                y = static_cast<int32_t>(Game().ilgrid1[c][r]->Position()->Y());
            }
    ASSERT_EQ(Game().getilundercursor(x, y), sword);
    PressMouse(x, y);
    StepFrames(1, cFrame);
    EXPECT_EQ(selitem, sword);
    EXPECT_TRUE(Game().invitmdesctxt->Visible());
    const std::string shown = Game().invitmdesctxt->Text();
    EXPECT_THAT(shown, HasSubstr(strarr[410])) << "the description's heading";
    EXPECT_THAT(shown, HasSubstr(strarr[203])) << "the kind: a sword";
    Picture("item-clicked");
    // The pointer gone from the list, the chosen item's description stays.
    MoveMouse(scrw - 5, scrh / 2);
    StepFrames(1, cFrame);
    EXPECT_TRUE(Game().invitmdesctxt->Visible()) << "the chosen item described";
    EXPECT_EQ(Game().invitmdesctxt->Text(), shown);
    // Back on the character screen.
    Click(50);
    StepFrames(1, cFrame);
    ASSERT_TRUE(invmode);
    EXPECT_TRUE(Game().aitem->Visible()) << "the item chosen";
    EXPECT_THAT(Game().aitem_name->Text(), HasSubstr(items[sword].overridename.empty() ? items[sword].name : items[sword].overridename));
    PressKey(VK_TAB);
    StepFrames(1, cFrame);
    EXPECT_FALSE(invmode || itemlistmode);
}

STORY_TEST(GameInterface, MHidesTheMinimap)
{
    ASSERT_TRUE(minimapon);
    TypeText(u"m");
    StepFrames(1, cFrame);
    EXPECT_FALSE(minimapon);
    TypeText(u"m");
    StepFrames(1, cFrame);
    EXPECT_TRUE(minimapon);
}

// Where the player is put without a step (a new game, a teleport) the minimap's marker stands on a seen cell:
// the frame shows white inside the marker's cell, beside the marker.
STORY_TEST(GameInterface, TheMinimapsMarkerStandsOnASeenCellAfterANewGameAndATeleport)
{
    ASSERT_TRUE(ingame && !mmmode && !rfmode && minimapon) << "runs on the start map, before the first step";
    const auto expectSeen = [](const std::string& picture) {
        StepFrames(1, cFrame);
        EXPECT_TRUE(explored[playerx][playery]) << picture;
        const TGLHUDSprite& map = *Game().minimap;
        // The map's picture is 20 pixels a cell, north up, centred in a square stretched over the sprite.
        const int32_t width = (mapmaxx + 1) * 20, height = (mapmaxy + 1) * 20, side = std::max(width, height);
        const double scale = map.Width() / side;
        const double px = (side - width) / 2 + playerx * 20 + 4, py = (side - height) / 2 + (mapmaxy - playery) * 20 + 4;
        const int32_t x = static_cast<int32_t>(map.Position()->X() - map.Width() / 2 + px * scale);
        const int32_t y = static_cast<int32_t>(map.Position()->Y() - map.Height() / 2 + py * scale);
        const std::unique_ptr<TBitmap> frame = Snapshot();
        const uint8_t* p = frame->ScanLine(y) + x * frame->BytesPerPixel();
        EXPECT_GT(std::min({p[0], p[1], p[2]}), 200) << picture << " at " << x << ", " << y;
        Picture(picture);
    };
    expectSeen("5-minimap-new-game");
    const int32_t x = playerx, y = playery;
    // The cellar's teleport leads into the courtyard, seven cells east and eight south.
    Game().ActivateTrap(8, 7, 9, 1);
    ASSERT_EQ(playerx, 7);
    expectSeen("5-minimap-teleported");
    Game().ActivateTrap(8, x, y, 1);
    StepFrames(3, cFrame);
}

STORY_TEST(GameInterface, AnIconShowsItsTooltipUnderThePointer)
{
    ASSERT_TRUE(ingame && !mmmode && !rfmode) << "runs on the start map";
    StepFrames(1, cFrame);
    ASSERT_TRUE(gbuttons[5].visible);
    MoveMouse(gbuttons[5].x, gbuttons[5].y);
    StepFrames(1, cFrame);
    EXPECT_TRUE(Game().dctooltip->Visible());
    EXPECT_EQ(Game().tooltiptxt->Text(), strarr[263]);
    EXPECT_EQ(ButtonMaterial(5), "search_1");
    Picture("4-tooltip");
    MoveMouse(scrw / 2, scrh / 2);
    StepFrames(1, cFrame);
    EXPECT_FALSE(Game().dctooltip->Visible());
}

// Every tooltip of the exploring view (its buttons, the danger counter and the keys) holds its text inside its box:
// the danger counter's third line ran out of it.
STORY_TEST(GameInterface, EveryTooltipOfTheExploringViewLiesInsideItsBox)
{
    ASSERT_TRUE(ingame && !mmmode && !rfmode) << "runs on the start map";
    StepFrames(1, cFrame);
    int32_t tips = 0;
    for (int32_t id = gbuttons.Low(); id <= gbuttons.High(); ++id) {
        const gamebutton& b = gbuttons[id];
        if (!b.visible || b.tooltip.empty()) continue;
        MoveMouse(b.x, b.y);
        StepFrames(1, cFrame);
        ExpectTheTooltipInsideItsBox("button " + std::to_string(id));
        ++tips;
    }
    for (TGLHUDSprite* icon : {Game().monster_ico, Game().key_silver, Game().key_gold}) {
        if (!icon->Visible()) continue;
        MoveMouse(static_cast<int32_t>(icon->Position()->X()), static_cast<int32_t>(icon->Position()->Y()));
        StepFrames(1, cFrame);
        ExpectTheTooltipInsideItsBox(icon->Name());
        ++tips;
    }
    EXPECT_GE(tips, 7);
    MoveMouse(scrw / 2, scrh / 2);
    StepFrames(1, cFrame);
    // The toolbar's tooltips keep off the buttons beside.
    EXPECT_GE(ExpectEveryTooltipClear(), 5);
}

// The search's answer covers the search button: the button's tooltip, under a pointer that has not moved, goes.
STORY_TEST(GameInterface, TheSearchsAnswerTakesTheSearchButtonsTooltipAway)
{
    ASSERT_TRUE(ingame && !mmmode && !rfmode) << "runs on the start map";
    MoveMouse(gbuttons[5].x, gbuttons[5].y);
    StepFrames(1, cFrame);
    ASSERT_TRUE(Game().dctooltip->Visible());
    Click(5);
    StepFrames(1, cFrame);
    ASSERT_TRUE(rfmode);
    EXPECT_EQ(rftitle, strarr[79]);
    // The frame is the same with the tooltip's box taken away: it is not drawn.
    const std::unique_ptr<TBitmap> frame = Snapshot();
    const bool shown = Game().dctooltip->Visible();
    Game().dctooltip->SetVisible(false);
    EXPECT_EQ(PixelsThatDiffer(*frame, *Snapshot()), 0);
    Game().dctooltip->SetVisible(shown);
    Picture("5-search-answer");
    Answer();
    EXPECT_FALSE(rfmode);
}

// F7 brings a random monster of the level at once; F12 leaves its battle.
STORY_TEST(GameInterface, F7BringsABattleOnTheStartMap)
{
    ASSERT_TRUE(ingame && !mmmode && !rfmode && mapid == "startmap") << "runs on the start map";
    // The key draws from the level's list, which the cellar leaves empty (it has no random encounters).
    mapmonsters[0] = true;
    PressKey(VK_F1 + 6);
    StepFrames(2, cFrame);
    EXPECT_TRUE(btlmode);
    PressKey(VK_F1 + 11);
    StepFrames(1, cFrame);
    while (rfmode) Answer();
    EXPECT_FALSE(btlmode);
}

// On a new level the minimap shows the cell the player arrives on and its neighbours before his first step.
STORY_TEST(GameInterface, TheMinimapShowsWhereThePlayerArrivesOnANewLevel)
{
    ASSERT_TRUE(ingame && !mmmode && !rfmode) << "runs on the start map";
    Game().ChangeLevelNormally();
    StepFrames(1, cFrame);
    while (rfmode) Answer();
    StepFrames(1, cFrame);
    ASSERT_TRUE(Game().minimap->Visible());
    const std::unique_ptr<TBitmap> frame = Snapshot();
    const TGLHUDSprite& map = *Game().minimap;
    // White cells inside the map's border: the passable cells seen.
    int32_t seen = 0;
    for (int32_t y = static_cast<int32_t>(map.Position()->Y() - map.Height() / 2) + 4;
         y < map.Position()->Y() + map.Height() / 2 - 4; ++y)
        for (int32_t x = static_cast<int32_t>(map.Position()->X() - map.Width() / 2) + 4;
             x < map.Position()->X() + map.Width() / 2 - 4; ++x) {
            const uint8_t* p = frame->ScanLine(y) + x * frame->BytesPerPixel();
            seen += std::min({p[0], p[1], p[2]}) > 200;
        }
    EXPECT_GT(seen, 0);
    Picture("6-minimap-on-arrival");
}

STORY_TEST(GameInterface, BackInTheMenuTheCreditsShowPageByPage)
{
    ASSERT_TRUE(ingame && !mmmode && !rfmode) << "runs on the start map";
    PressKey(VK_ESCAPE);
    StepFrames(1, cFrame);
    ASSERT_TRUE(mmmode);
    Click(61);
    // 44 lines: pages of 20, 20 and 4 lines.
    for (const int lines : {20, 20, 4}) {
        ASSERT_TRUE(rfmode);
        EXPECT_EQ(rfcase, 10);
        EXPECT_EQ(rftitle, strarr[398]);
        int breaks = 0;
        for (std::size_t at = rftext.find("\r\n"); at != std::string::npos; at = rftext.find("\r\n", at + 2))
            ++breaks;
        EXPECT_EQ(breaks, lines);
        StepFrames(1, cFrame);
        if (rftext.starts_with("MIREFALL")) Picture("7-credits");
        Click(48);
    }
    EXPECT_FALSE(rfmode);
    EXPECT_TRUE(mmmode);
}

} // namespace
