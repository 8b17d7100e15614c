// Keys, the pointer, the tooltip and the basic HUD on an unshown main window over a small level of its own.
#include "UGH_main.h"

#include "Dialogs.h"
#include "GLBitmapFont.h"
#include "GLCoordinates.h"
#include "GLHUDObjects.h"
#include "GLObjects.h"
#include "RandomGenerator.h"
#include "SysUtils.h"
#include "UGH_data.h"
#include "UGH_gamestate.h"
#include "UGH_unsavedwork.h"
#include "VirtualKeys.h"

#include "MainWindowLevel.h"

#include <gtest/gtest.h>

#include <array>
#include <climits>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

// Ten pixels a byte: the widest line is easy to tell by its width.
int32_t TenPerByte(std::string_view line)
{
    return static_cast<int32_t>(line.size()) * 10;
}

TEST(TooltipWrap, LinesBreakAfterSixtyCharactersOrFromTheFortiethAfterPunctuation)
{
    const std::string sixty(60, 'x'), sixtyOne(61, 'x');
    const std::string at42 = std::string(42, 'a') + " " + "bb";
    const std::string cyrillic61 = [] {
        std::string text;
        for (int i = 0; i < 61; ++i) text += "\u0436";
        return text;
    }();
    struct TCase {
        std::string text, wrapped;
        int32_t lines, width;
    };
    const TCase cases[] = {
        {sixty, sixty, 0, 630},
        {sixtyOne, sixtyOne + "\r\n", 1, 640},
        {sixtyOne + "y", sixtyOne + "\r\ny", 1, 640},
        {at42, std::string(42, 'a') + " \r\nbb", 1, 460},
        // Punctuation before the 40th character does not break; at the 40th it does.
        {std::string(38, 'a') + ".b", std::string(38, 'a') + ".b", 0, 430},
        {std::string(39, 'a') + ";b", std::string(39, 'a') + ";\r\nb", 1, 430},
        // A break of the text counts two lines; breaks at a line's start are dropped; CR LF is one break.
        {"ab\ncd", "ab\r\ncd", 2, 200},
        {"\n\r\nab\r\ncd\n", "ab\r\ncd\r\n", 4, 200},
        {"", "", 0, 200},
        // Characters, not bytes, are counted: 61 two-byte letters break after the 61st.
        {cyrillic61, cyrillic61 + "\r\n", 1, 1250},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.text);
        const TTooltipLayout layout = WrapTooltip(c.text, TenPerByte, 10);
        EXPECT_EQ(layout.Text, c.wrapped);
        EXPECT_EQ(layout.Lines, c.lines);
        EXPECT_EQ(layout.Width, c.width);
        EXPECT_EQ(layout.Height, 10 * (c.lines + 1) + 40);
    }
}

TEST(WidthWrap, LinesBreakAtBlanksBeforeTheyPassTheWidthAndLongWordsAreCut)
{
    // 60 pixels: six bytes.
    const std::pair<std::string, std::string> cases[] = {
        {"ab cd", "ab cd"},
        {"abc def gh", "abc\r\ndef gh"},
        {"abcdefghij kl", "abcdef\r\nghij\r\nkl"},
        // The text's own breaks stay, CR LF as one; blanks between words are not carried into a line's start.
        {"ab\r\ncd\nef", "ab\r\ncd\r\nef"},
        {"abcdef  gh", "abcdef\r\ngh"},
        {" a  b", " a  b"},
        {"", ""},
        // A letter of two bytes is never cut in half.
        {"\u0436\u0436\u0436\u0436", "\u0436\u0436\u0436\r\n\u0436"},
    };
    for (const auto& [text, wrapped] : cases) EXPECT_EQ(WrapToWidth(text, 60, TenPerByte), wrapped) << text;
}

TEST(HUDFigures, PointTestsAreStrictAndTheDangerFigureAndExperienceBarStayInRange)
{
    struct TPoint {
        int32_t x, y;
        bool corner, inside;
    };
    // The rectangle 10 x 6 from (100, 200), or about (100, 200).
    const TPoint points[] = {
        {105, 203, true, true},  {100, 203, true, false}, {110, 203, true, false}, {105, 206, true, false},
        {104, 201, false, true}, {95, 200, false, false}, {105, 200, false, false}, {100, 197, false, false},
    };
    for (const TPoint& p : points)
        EXPECT_EQ(inrect(p.x, p.y, 100, 200, 10, 6, p.corner), p.inside) << p.x << "," << p.y << " " << p.corner;

    struct TDanger {
        double stepscale;
        int32_t difficulty, figure;
    };
    const TDanger dangers[] = {
        {2.0, 0, 200}, {2.0, 5, 249}, {2.0, -3, 200}, {3.5, 0, 200}, {0, 5, 0}, {1.0, 0, 100}, {2.0, 1000, INT_MAX},
    };
    for (const TDanger& d : dangers)
        EXPECT_EQ(DangerFigure(d.stepscale, d.difficulty), d.figure) << d.stepscale << " " << d.difficulty;

    EXPECT_EQ(XPBarWidth(0, 100), 0);
    EXPECT_EQ(XPBarWidth(100, 100), 200);
    EXPECT_EQ(XPBarWidth(50, 0), 0);
    EXPECT_EQ(XPBarWidth(50, -4), 0);
}

// A 10 x 10 level, the player on (5, 5) facing +x in a 1024 x 768 view, exploring.
class Input : public MainWindowLevel {
protected:
    void SetUp() override
    {
        MainWindowLevel::SetUp();
        OpenLevel(9, 9);
        levelbusy = false;
        PlaceAt(5, 5);
        scrw = 1024;
        scrh = 768;
        mapid = "map_0";
        ingame = true;
        lasttooltip.clear();
        hoverbut = lasthoverbut = -1;
        ttlast = -1;
    }

    void KeyUp(uint16_t key, TShiftState shift = {})
    {
        form->FormKeyUp(nullptr, key, shift);
    }
    void Press(char16_t key)
    {
        form->FormKeyPress(nullptr, key);
    }
    // The tooltip box's edges: left, top, right, bottom.
    std::array<float, 4> Box() const
    {
        const TGLHUDSprite* box = form->tooltipbg;
        const float x = box->Position()->X(), y = box->Position()->Y();
        return {x - box->Width() / 2, y - box->Height() / 2, x + box->Width() / 2, y + box->Height() / 2};
    }

    TScopedValue<int32_t> savedMovespeed{movespeed, 400};
    TScopedValue<bool> savedTooltips{tooltips, true};
    TScopedValue<int32_t> savedDifficulty{difficulty, 0};
    TScopedValue<bool> savedMinimap{minimapon, true};
};

// A new main window starts outside any battle and with no pointer on it, whatever the window before it left: the
// battle's turn and the pointer are the game's values, which outlive a window.
TEST_F(Input, ANewMainWindowStartsOutsideAnyBattleWithNoPointerOnIt)
{
    // The window before: a battle's turn under way, the pointer pressed on a button with its tooltip shown.
    btlturn = 3;
    btltarget = 2;
    btlphase = 2;
    stance = -1;
    shownenemy = addedmonster = 4;
    turnstarted[1] = true;
    turndone = handsrefilled = forcedplaydone = manabonusready = waitedturn = keepturn = true;
    enemycardflying = playercardflying = true;
    gamebutton& button = gbuttons[5];
    button.visible = true;
    button.x = button.y = 300;
    button.w = button.h = 40;
    button.tooltip = "A button";
    form->GeneralMouseMove(300, 300);
    form->GeneralMouseDown(300, 300, 0);
    ASSERT_EQ(hoverbut, 5);
    ASSERT_FALSE(lasttooltip.empty());
    button = gamebutton{};

    form.reset(new TForm1(nullptr));
    TGameState clean = GameState();
    const TGameState now = clean;
    clean.turn = TBattleTurn{};
    clean.pointer = TPointerState{};
    EXPECT_EQ(StateDifference(clean, now), "");
}

// Every part of the state, from the program's list of parts, sees a change of its own and tells no other: a save's
// byte changed in place (the same name and size), a request waiting to show, a journal entry, the configuration's
// full screen left (as the map editor leaves it), a draw of the random numbers, an object added to the scene, an
// effect's caster, a death put off, a window shown, an editor's work changed.
TEST_F(Input, EachPartOfTheStateSeesItsOwnChangeAndNoOther)
{
    folder.Write("saves/1/game.sav", "abc");
    const std::unique_ptr<TForm, TFreeDeleter> window(new TForm(nullptr));
    window->SetCaption("A window");
    const TGameTimeHolder holder(*window);
    bool edited = false;
    const TUnsavedWorkRegistration work(TUnsavedWork{nullptr, [] { return std::string("The map"); },
                                                     [&edited] { return edited; }, [] { return true; }});
    // The game's state is the main window's.
    const TScopedValue<TForm1*> main{Form1, form.get()};
    TForm1& game = *form;
    using P = TStatePart;
    const std::pair<P, std::function<void()>> changes[] = {
        {P::Saves, [this] { folder.Write("saves/1/game.sav", "abd"); }},
        {P::Level, [] { ++levelserial; }},
        {P::Place, [] { lookside = (lookside + 1) % 4; }},
        {P::Player, [] { ++player.hp; }},
        {P::Battle, [] { playereffectcasters[0] = "Cinder imp"; }},
        {P::Journal, [] { jseq.push_back(3); }},
        {P::Modes, [&game] { game.duedeparture = [] {}; }},
        {P::Forms, [&game] { game.ShowRequestForm("A sign", "The door is locked.", 0, 1, 0, ""); }},
        {P::Windows, [&window] { window->Show(); }},
        {P::Pointer, [] { curmx += 5; }},
        {P::Scripts, [] { gslist.push_back(globscript{}); }},
        {P::View, [] { minimapon = !minimapon; }},
        {P::Pictures, [this] { folder.Write("screenshots/view.png", "png"); }},
        {P::Config, [] { fullscreen = !fullscreen; }},
        {P::Random, [] { Random(10); }},
        {P::Scene, [&game] { TGLBaseSceneObject::CreateAsChild<TGLDummyCube>(game.dcgame); }},
        {P::Work, [&edited] { edited = true; }},
    };
    TStateParts seen;
    for (const auto& [part, change] : changes) {
        SCOPED_TRACE(StatePartName(part));
        seen.Include(part);
        const TGameState before = GameState();
        change();
        const TGameState after = GameState();
        EXPECT_EQ(StatePartsText(ChangedParts(before, after)), StatePartName(part)) << StateDifference(before, after);
    }
    for (int32_t part = 0; part < cStatePartCount; ++part)
        EXPECT_TRUE(seen.Contains(static_cast<P>(part))) << StatePartName(static_cast<P>(part)) << " has no case";
    window->Hide();
}

TEST_F(Input, EscTogglesTheMenuExceptOnTheMenusLevelInABattleOrOnARequestForm)
{
    struct TCase {
        const char* map;
        bool menu, battle, request;
        bool menuAfter, ingameAfter;
    };
    const TCase cases[] = {
        {"map_0", false, false, false, true, false}, {"map_0", true, false, false, false, true},
        {"mm_map", true, false, false, true, false}, {"map_0", false, true, false, false, true},
        {"map_0", false, false, true, false, true},  {"map_0", true, true, false, true, true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.map << " menu " << c.menu << " battle " << c.battle << " request "
                                        << c.request);
        mapid = c.map;
        mmmode = c.menu;
        ingame = !c.menu || c.battle;
        btlmode = c.battle;
        rfmode = c.request;
        invmode = itemlistmode = true;
        KeyUp(VK_ESCAPE);
        EXPECT_EQ(mmmode, c.menuAfter);
        EXPECT_EQ(ingame, c.ingameAfter);
        // Opening the menu closes the character screen and the item list.
        EXPECT_EQ(invmode, !(c.menuAfter && !c.menu));
    }
}

TEST_F(Input, KeyUpRowsActByTheirConditionsAndEveryKeyUpDrawsOnce)
{
    // Tab opens and closes the character screen, not with Shift, in the menu or while a character is made.
    KeyUp(VK_TAB);
    EXPECT_TRUE(invmode);
    showenemy = true;
    KeyUp(VK_TAB);
    EXPECT_FALSE(invmode);
    EXPECT_FALSE(showenemy);
    KeyUp(VK_TAB, {ssShift});
    EXPECT_FALSE(invmode);
    for (bool* mode : {&mmmode, &chargen}) {
        *mode = true;
        KeyUp(VK_TAB);
        EXPECT_FALSE(invmode);
        *mode = false;
    }

    // F12 leaves a battle at once; outside one it does nothing.
    opponent.hp = 30;
    KeyUp(VK_F1 + 11);
    EXPECT_EQ(opponent.hp, 30);
    btlmode = true;
    battlelist[3] = 7;
    btlslots[2].name = "rat";
    KeyUp(VK_F1 + 11);
    EXPECT_FALSE(btlmode);
    EXPECT_EQ(opponent.hp, -10);
    EXPECT_EQ(battlelist[3], -2);
    EXPECT_EQ(btlslots[2].name, "nil");
    EXPECT_EQ(btlslots[2].blind, -1);

    // The arrows change the target only once the player's turn has started; F7 queues a random monster.
    btlmode = true;
    btlturn = 0;
    btlslots[0].name = btlslots[1].name = "rat";
    btlslots[0].hp = btlslots[1].hp = 5;
    btlslots[0].blind = 0;
    btlslots[1].blind = 1;
    btltarget = 0;
    turnstarted[0] = false;
    KeyUp(VK_RIGHT);
    EXPECT_EQ(btltarget, 0);
    turnstarted[0] = true;
    KeyUp(VK_RIGHT);
    EXPECT_EQ(btltarget, 1);
    KeyUp(VK_LEFT);
    EXPECT_EQ(btltarget, 0);
    clearbattlelist();
    clearbtlslots();
    btlmode = false;
    monstercount = 2;
    monsters[0].name = "rat";
    monsters[0].lvl = 1;
    monsters[0].boss = false;
    mapmonsters[0] = true;
    KeyUp(VK_F1 + 6);
    EXPECT_EQ(battlelist[0], 0);
    clearbattlelist();

    // The numeric pad moves the editor's top view only while it is on.
    topcamh = 300;
    KeyUp(VK_NUMPAD0 + 8);
    EXPECT_EQ(topcamh, 300);
    editview = true;
    for (const auto& [key, height] : {std::pair{8, 310}, std::pair{8, 320}, std::pair{2, 310}, std::pair{5, 300}}) {
        KeyUp(static_cast<uint16_t>(VK_NUMPAD0 + key));
        EXPECT_EQ(topcamh, height) << key;
    }
    editview = false;

    // F9 switches the shadows.
    const bool wereShadows = shadows;
    KeyUp(VK_F1 + 8);
    EXPECT_NE(shadows, wereShadows);
    KeyUp(VK_F1 + 8);
    EXPECT_EQ(shadows, wereShadows);

    // F10 says what the game shows over the level, in the player's words, under a title.
    TMessageBoxRequest listed;
    SetMessageBoxHook([&listed](const TMessageBoxRequest& request) {
        listed = request;
        return mrOk;
    });
    chargen = showenemy = invmode = true;
    KeyUp(VK_F1 + 9);
    EXPECT_EQ(listed.Text, "The game shows a new character being made, the character screen, an enemy's cards.");
    EXPECT_FALSE(listed.Caption.empty());
    chargen = showenemy = invmode = false;
    KeyUp(VK_F1 + 9);
    EXPECT_EQ(listed.Text, "The game shows the level, where the player walks.");
    SetMessageBoxHook({});

    // Each key up, acting or not, takes one step of the sequence and asks for the screens' refresh.
    for (uint16_t key : {uint16_t{VK_F1 + 2}, uint16_t{'Q'}}) {
        difficulty = 3;
        encsteps = 500;
        SetRandSeed(11);
        Random(1);
        const uint32_t next = RandSeed();
        SetRandSeed(11);
        uirefresh = false;
        KeyUp(key);
        EXPECT_EQ(RandSeed(), next);
        EXPECT_TRUE(uirefresh);
    }
}

// F6 and F7 act only on a level in play: at the main menu, on the character screen or under a message they make no
// level and queue no battle. F7 on a level whose list allows no monster says why nothing comes.
TEST_F(Input, F6AndF7ActOnlyOnALevelInPlayAndF7SaysWhyNoMonsterComes)
{
    monstercount = 2;
    monsters[0].name = "rat";
    mapmonsters.Fill(false);
    mapmonsters[0] = true;
    struct TCase {
        const char* state;
        bool* mode;
    };
    for (const TCase& c : {TCase{"the main menu", &mmmode}, TCase{"the character screen", &invmode},
                           TCase{"a new character's screen", &chargen}, TCase{"a message", &rfmode}}) {
        SCOPED_TRACE(c.state);
        *c.mode = true;
        if (c.mode == &chargen) invmode = true;
        const int32_t serial = levelserial;
        KeyUp(VK_F1 + 5);
        KeyUp(VK_F1 + 6);
        EXPECT_EQ(levelserial, serial) << "a level was made";
        EXPECT_EQ(mapid, "map_0");
        EXPECT_EQ(battlelist[0], -2) << "a battle was queued";
        *c.mode = invmode = false;
    }

    mapmonsters[0] = false;
    KeyUp(VK_F1 + 6);
    EXPECT_EQ(battlelist[0], -2);
    ASSERT_TRUE(rfqueue[1].active) << "nothing said";
    EXPECT_NE(rfqueue[1].main_text.find("allows no monster"), std::string::npos) << rfqueue[1].main_text;
    for (rqftp& request : rfqueue) request.active = false;
}

TEST_F(Input, TheNameEntryTakesEveryCharacterAndBackspaceEmptiesIt)
{
    form->ShowRequestForm("", "", 0, 0, 0, "");
    form->DisplayRequestForm();
    rftext.clear();
    for (char16_t key : {u'A', u'n', u'n', u'\u0436', u'\t', u'w'}) Press(key);
    EXPECT_EQ(rftext, "Ann\u0436\tw");
    EXPECT_EQ(playerx, 5) << "typing does not walk";
    KeyUp(VK_BACK);
    EXPECT_EQ(rftext, "");

    // Another form takes no typing and keeps its text on Backspace.
    rfcase = 1;
    rftext = "x";
    Press(u'a');
    KeyUp(VK_BACK);
    EXPECT_EQ(rftext, "x");
}

TEST_F(Input, TheJournalAndMapKeysActInBothLayouts)
{
    for (char16_t key : {u'J', u'j', u'\u041E', u'\u043E'}) {
        for (rqftp& request : rfqueue) request.active = false;
        Press(key);
        EXPECT_TRUE(rfqueue[1].active && rfqueue[1].fcase == 44) << static_cast<int>(key);
    }
    for (rqftp& request : rfqueue) request.active = false;
    for (char16_t key : {u'M', u'm', u'\u042C', u'\u044C'}) {
        const bool before = minimapon;
        Press(key);
        EXPECT_NE(minimapon, before) << static_cast<int>(key);
    }
    rfmode = true;
    rfcase = 1;
    Press(u'm');
    EXPECT_TRUE(minimapon);
}

TEST_F(Input, ARightClickStepsForwardALeftOneDoesNotAndNeitherUnderAMode)
{
    struct TCase {
        int32_t button;
        bool* mode;
        int32_t x;
    };
    const TCase cases[] = {{1, nullptr, 6}, {0, nullptr, 5}, {1, &mmmode, 5}, {1, &rfmode, 5}, {1, &btlmode, 5}};
    for (const TCase& c : cases) {
        PlaceAt(5, 5);
        if (c.mode) *c.mode = true;
        form->GeneralMouseDown(100, 100, c.button);
        EXPECT_TRUE(mouseheld);
        EXPECT_EQ(playerx, c.x) << c.button;
        if (c.mode) *c.mode = false;
        form->VAVodadViewer1MouseLeave(nullptr);
        EXPECT_FALSE(mouseheld);
    }
}

TEST_F(Input, ADoubleClickActsOnTheCellInFrontOnlyWithoutAMode)
{
    levelgrid[6][5] = lcell{};
    levelgrid[6][5].door = true;
    invmode = true;
    form->VAVodadViewer1DblClick(nullptr);
    EXPECT_FALSE(levelgrid[6][5].passable);
    invmode = false;
    form->VAVodadViewer1DblClick(nullptr);
    EXPECT_TRUE(levelgrid[6][5].passable);
}

TEST_F(Input, ThePointerPressesTheButtonUnderItAndShowsItsTooltip)
{
    gbuttons[7].visible = true;
    gbuttons[7].x = 300;
    gbuttons[7].y = 300;
    gbuttons[7].w = 100;
    gbuttons[7].h = 40;
    gbuttons[7].tooltip = "Seven";
    form->GeneralMouseMove(310, 310);
    EXPECT_EQ(hoverbut, 7);
    EXPECT_EQ(lasthoverbut, 7);
    EXPECT_EQ(curmx, 310);
    EXPECT_EQ(curmy, 310);
    EXPECT_TRUE(form->dctooltip->Visible());
    EXPECT_EQ(form->tooltiptxt->Text(), "Seven");
    form->GeneralMouseDown(310, 310, 0);
    EXPECT_EQ(gbuttons[7].state, 2);

    form->GeneralMouseMove(10, 700);
    EXPECT_EQ(hoverbut, -1);
    EXPECT_EQ(prevmx, 310);
    EXPECT_EQ(prevmy, 310);
    EXPECT_FALSE(form->dctooltip->Visible());
    EXPECT_EQ(lasttooltip, "");

    // On the character screen the tooltip areas show theirs, strictly inside; the areas end at the table's end.
    invmode = true;
    ttareas[100] = tooltiparea{50, 50, 80, 80, "Area"};
    ttlast = 1000;
    form->GeneralMouseMove(50, 60);
    EXPECT_FALSE(form->dctooltip->Visible());
    form->GeneralMouseMove(51, 60);
    EXPECT_TRUE(form->dctooltip->Visible());
    EXPECT_EQ(form->tooltiptxt->Text(), "Area");
}

// The pointer leaving the view over a button (the menu icon by the window's top edge) takes its tooltip along, and
// so it does right after a click, before the frame that would work out what lies under the pointer.
TEST_F(Input, ThePointerLeavingTheViewTakesTheTooltipAlong)
{
    gamebutton& icon = gbuttons[51];
    icon = gamebutton{};
    icon.visible = true;
    icon.x = 180;
    icon.y = 20;
    icon.w = icon.h = 32;
    icon.tooltip = "The menu";
    for (const bool clicked : {false, true}) {
        SCOPED_TRACE(clicked ? "after a click" : "hovered");
        form->GeneralMouseMove(180, 10);
        ASSERT_TRUE(form->dctooltip->Visible());
        ASSERT_EQ(form->tooltiptxt->Text(), "The menu");
        if (clicked) {
            // A click the action of which changes nothing on the screen.
            const auto action = form->ButtonAction;
            form->ButtonAction = [](int32_t) {};
            form->GeneralMouseDown(180, 10, 0);
            form->GeneralMouseUp(180, 10, mbLeft);
            form->ButtonAction = action;
        }
        form->VAVodadViewer1MouseLeave(nullptr);
        EXPECT_FALSE(form->dctooltip->Visible());
        EXPECT_EQ(hoverbut, -1);
        form->RetellPointer();
        EXPECT_FALSE(form->dctooltip->Visible()) << "the pointer is not on the view";
        // Back on the icon, the tooltip shows again.
        form->GeneralMouseMove(180, 10);
        EXPECT_TRUE(form->dctooltip->Visible());
        EXPECT_EQ(hoverbut, 51);
        form->VAVodadViewer1MouseLeave(nullptr);
    }
    icon = gamebutton{};
}

// The tooltips of the screen's parts or a click's action failing: the player is told once, in the words of what
// failed, until it goes through again, and meanwhile the pointer shows the buttons' tooltips and clicks act.
TEST_F(Input, ATooltipOrAClickThatFailsIsToldOnceAndPlayGoesOn)
{
    std::vector<TMessageBoxRequest> told;
    SetMessageBoxHook([&told](const TMessageBoxRequest& request) {
        told.push_back(request);
        return request.Default;
    });
    gamebutton& button = gbuttons[7];
    button.visible = true;
    button.x = button.y = 300;
    button.w = 100;
    button.h = 40;
    button.tooltip = "Seven";
    const auto tips = form->PartTooltips;
    const auto action = form->ButtonAction;
    const auto failTips = [this] { form->PartTooltips = [](int32_t, int32_t) { throw Exception("no tooltip font"); }; };
    const auto failClicks = [this] { form->ButtonAction = [](int32_t) { throw Exception("no click target"); }; };
    const auto click = [this](int32_t x, int32_t y) {
        form->GeneralMouseDown(x, y, 0);
        form->GeneralMouseUp(x, y, mbLeft);
    };
    struct TCase {
        const char* tag;
        const char* reason;
        std::function<void()> fail;
        std::function<void()> act; // the pointer's work that fails
    };
    const TCase cases[] = {
        {"tooltips", "no tooltip font", failTips, [this] { form->GeneralMouseMove(10, 700); }},
        {"click", "no click target", failClicks, [&click] { click(310, 310); }},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.tag);
        told.clear();
        c.fail();
        for (int k = 0; k < 3; ++k) EXPECT_NO_THROW(c.act());
        ASSERT_EQ(told.size(), 1u) << "told once";
        EXPECT_EQ(told[0].Kind, mtError);
        EXPECT_NE(told[0].Text.find(std::string("(") + c.tag + "): " + c.reason), std::string::npos) << told[0].Text;
        EXPECT_EQ(told[0].Text.find("could not go on"), std::string::npos) << "the words of what failed: " << told[0].Text;
        // The window's title names only the frame's steps that fail.
        EXPECT_EQ(told[0].Text.find("title"), std::string::npos) << told[0].Text;

        // Meanwhile the button under the pointer shows its tooltip and lights, and a click leaves it normal.
        form->GeneralMouseMove(310, 310);
        EXPECT_EQ(hoverbut, 7);
        EXPECT_EQ(form->tooltiptxt->Text(), "Seven");
        EXPECT_TRUE(form->dctooltip->Visible());
        click(310, 310);
        EXPECT_EQ(button.state, 0);

        // Gone through once, the next failure is told again.
        form->PartTooltips = tips;
        form->ButtonAction = action;
        const bool screen = invmode;
        c.act();
        EXPECT_EQ(told.size(), 1u) << "nothing to tell";
        if (std::string_view(c.tag) == "click") {
            EXPECT_NE(invmode, screen) << "the click went through: the button opened or closed the character screen";
        }
        c.fail();
        c.act();
        EXPECT_EQ(told.size(), 2u) << "told again";
        form->PartTooltips = tips;
        form->ButtonAction = action;
    }
    invmode = false;
    SetMessageBoxHook({});
    button = gamebutton{};
}

// A battle's effect counter gives the rounds left alone: the icon and the counter tell the rest on their tooltip.
TEST_F(Input, AnEffectIconsTooltipNamesTheEffectItsStrengthAndItsRounds)
{
    TScopedValue<std::string> name{strarr[246], "Keen edge"}, amount{strarr[455], "armour stops #% less"},
        rounds{strarr[217], "rounds"};
    TScopedValue<bool> battle{btlmode, true};
    TGLHUDSprite*& icon = form->effecticons[1][1];
    TGLHUDText*& counter = form->effecttexts[1][1];
    if (!icon) icon = TGLBaseSceneObject::CreateAsChild<TGLHUDSprite>(form->dcuifront);
    if (!counter) counter = TGLBaseSceneObject::CreateAsChild<TGLHUDText>(form->dcuifront);
    opponent = character{};
    opponent.e[14] = 4;
    opponent.estr[14] = 50;
    form->fillefflist();
    form->ShowChEffects();
    ASSERT_TRUE(icon->Visible());
    EXPECT_EQ(counter->Text(), "4");
    const auto at = [](float v) { return static_cast<int32_t>(v); };
    form->GeneralMouseMove(at(icon->Position()->X()), at(icon->Position()->Y()));
    EXPECT_TRUE(form->dctooltip->Visible());
    // Then what the effect does.
    EXPECT_EQ(lasttooltip, "Keen edge: armour stops 50% less, 4 rounds\r\n" + strarr[247]);
    // Away from the column the tooltip closes.
    form->GeneralMouseMove(at(icon->Position()->X()) + 200, at(icon->Position()->Y()) + 300);
    EXPECT_FALSE(form->dctooltip->Visible());
    opponent = character{};
    form->fillefflist();
    form->HideChEffects();
}

TEST_F(Input, TheTooltipOpensBelowRightAndFlipsAtTheEdgesAndTheSameTextStays)
{
    const std::string text = "A tooltip";
    form->handletooltip(100, 100, text, true);
    ASSERT_TRUE(form->dctooltip->Visible());
    const std::array<float, 4> box = Box();
    EXPECT_EQ(box[0], 100);
    EXPECT_EQ(box[1], 100);
    EXPECT_EQ(form->tooltipbg->Width(), 200);
    // Font 2 is 10 points: one line gives 10 + 40.
    EXPECT_EQ(form->tooltipbg->Height(), 50);
    EXPECT_EQ(form->tooltiptxt->Position()->X(), 115);
    EXPECT_EQ(form->tooltiptxt->Position()->Y(), 115);

    // The same text leaves the box where it is.
    form->handletooltip(500, 500, text, true);
    EXPECT_EQ(Box(), box);

    // Near the right and the bottom edge it opens to the left and upward.
    form->handletooltip(900, 740, "Another", true);
    const std::array<float, 4> flipped = Box();
    EXPECT_EQ(flipped[2], 900);
    EXPECT_EQ(flipped[3], 740);
    EXPECT_EQ(form->tooltiptxt->Position()->X(), 715);

    // A different text not to be shown hides the box; with tooltips off nothing shows.
    form->handletooltip(0, 0, "-", false);
    EXPECT_FALSE(form->dctooltip->Visible());
    tooltips = false;
    form->handletooltip(100, 100, "Third", true);
    EXPECT_FALSE(form->dctooltip->Visible());
}

TEST_F(Input, TheBasicHUDShowsKeysFiguresAndTheExperienceBarByMode)
{
    keys1 = 2;
    keys2 = 3;
    stepscale = 2.0;
    difficulty = 5;
    player.hpmax = 40;
    player.manamax = 12;
    player.xp = 0;
    player.xpreq = 100;
    form->ProcessBasicHUD();
    EXPECT_EQ(form->key_silver_no->Text(), "2");
    EXPECT_EQ(form->key_gold_no->Text(), "3");
    EXPECT_EQ(form->monster_ico_no->Text(), "249");
    EXPECT_EQ(form->PL_HPMP->Text(), "s48: 40 s49: 12");
    EXPECT_EQ(form->key_gold_no->Position()->X(), 974);
    EXPECT_EQ(form->PL_HPMP->Position()->Y(), 748);
    for (TGLBaseSceneObject* object : std::initializer_list<TGLBaseSceneObject*>{
             form->key_gold, form->monster_ico_no, form->corner_tl, form->corner_bl, form->xpbar_bg})
        EXPECT_TRUE(object->Visible()) << object->Name();
    EXPECT_EQ(form->xpbar->Width(), 0);

    player.xp = 100;
    form->ProcessBasicHUD();
    EXPECT_EQ(form->xpbar->Width(), 200);
    EXPECT_EQ(form->xpbar->Position()->X() - form->xpbar->Width() / 2, 412) << "left edge on the background's";

    // The character screen hides the top-left corner, the bottom-left one and the bar; the danger figure stays
    // with its skull, as the keys' figures with theirs.
    invmode = true;
    form->ProcessBasicHUD();
    for (TGLBaseSceneObject* object : std::initializer_list<TGLBaseSceneObject*>{
             form->corner_tl, form->corner_bl, form->xpbar_bg, form->xpbar})
        EXPECT_FALSE(object->Visible()) << object->Name();
    for (TGLBaseSceneObject* object : std::initializer_list<TGLBaseSceneObject*>{
             form->key_gold, form->key_gold_no, form->monster_ico, form->monster_ico_no})
        EXPECT_TRUE(object->Visible()) << object->Name();
    EXPECT_EQ(form->monster_ico_no->Text(), "249");

    // A battle's screen shows alone: the exploring figures would lie over it, the points line contradict it.
    invmode = false;
    {
        TScopedValue<bool> battle{btlmode, true};
        form->ProcessBasicHUD();
        for (TGLBaseSceneObject* object : std::initializer_list<TGLBaseSceneObject*>{
                 form->PL_HPMP, form->key_gold, form->monster_ico_no, form->corner_tr})
            EXPECT_FALSE(object->Visible()) << object->Name();
    }

    // The menu hides it all.
    mmmode = true;
    form->ProcessBasicHUD();
    for (TGLBaseSceneObject* object : std::initializer_list<TGLBaseSceneObject*>{
             form->key_gold, form->key_silver_no, form->PL_HPMP, form->corner_tr, form->xpbar})
        EXPECT_FALSE(object->Visible()) << object->Name();
}

} // namespace
