// The keyboard and the pointer: the window previews every key and turns it into a game action through three
// tables, one per key event; the viewer's pointer events hover, press and click the game buttons, step forward
// and show the tooltips. Each key handler draws its random number before it looks at the key, so that the random
// sequence does not depend on which key was pressed.
#include "UGH_main.h"

#include "Dialogs.h"
#include "GLBitmapFont.h"
#include "GLHUDObjects.h"
#include "GLShadowVolume.h"
#include "GLWin32Viewer.h"
#include "RandomGenerator.h"
#include "SysUtils.h"
#include "TextEncoding.h"
#include "UGH_data.h"
#include "UGH_hudwrites.h"
#include "UGH_keys.h"
#include "UGH_unsavedwork.h"
#include "VirtualKeys.h"

#include <algorithm>
#include <functional>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

int32_t curmy = 0, prevmy = 0;

namespace {

// The held press began outside a battle: let go in the battle that a step made with it began, it clicks nothing.
bool pressedoutsidebattle = false;

// A click has been handled: what it opened, closed or changed may lie under the pointer, which has not moved. The
// next button pass, once the screen is laid out anew, works out again what lies there (RetellPointer).
bool pointerdue = false;

} // namespace

bool SaveKeepsTheGame(const TForm1& form)
{
    return !rfmode && !rfqueue[1].active && !btlmode && form.GameInPlay();
}

void ResetPointerState()
{
    pointerdue = pressedoutsidebattle = mouseheld = false;
    hoverbut = lasthoverbut = -1;
    curmx = curmy = prevmx = prevmy = 0;
    lasttooltip.clear();
}

namespace {

// A key-down or key-up row: the key, when it acts, what it does (r is the handler's draw), and whether it answers
// the form shown.
struct TKeyRow {
    uint16_t Key;
    bool (*Condition)(const TForm1& form, TShiftState Shift);
    void (*Action)(TForm1& form, int32_t r);
    bool Answers = false;
};

// A key-press row: the characters that act alike (a letter in both cases and the Cyrillic letters of the same
// physical key; none: every character), when and what they do, as a key row.
struct TCharRow {
    std::u16string_view Characters;
    bool (*Condition)(const TForm1& form, TShiftState Shift);
    void (*Action)(TForm1& form, char16_t typed, int32_t r);
    bool Answers = false;
};

bool Always(const TForm1&, TShiftState) { return true; }
// The player walks the level of a game: no menu, screen, list, battle or request over it.
bool NoModeSet(const TForm1&, TShiftState) { return TForm1::CheckMoveConds(); }
// No request on screen nor waiting to show: one asked now would not be the next the player answers.
bool NoRequestShownOrWaiting() { return !rfmode && !rfqueue[1].active; }
// On the level or in a battle of a game, with no menu or request over it, and room in the battle queue: another
// monster comes (or, where the level allows none, the player is told so).
bool OnTheLevelOrInBattle(const TForm1& form, TShiftState Shift)
{
    return (NoModeSet(form, Shift) || (btlmode && !mmmode)) && NoRequestShownOrWaiting() &&
           std::find(battlelist.begin(), battlelist.end(), -2) != battlelist.end();
}
// The request shown takes the key: it presses one of its buttons.
bool ReturnAnswers(const TForm1&, TShiftState) { return RequestFormKeyedButton(fkReturn) != -1; }
bool EscapeAnswers(const TForm1&, TShiftState) { return RequestFormKeyedButton(fkEscape) != -1; }
bool NoRequestShown(const TForm1&, TShiftState) { return !rfmode; }
bool NameEntry(const TForm1&, TShiftState) { return rfmode && rfcase == 0; }
bool JournalShown(const TForm1&, TShiftState) { return rfmode && rfcase == 44; }
bool InBattle(const TForm1&, TShiftState) { return btlmode; }
// The battle in the player's turn, no screen over it.
bool InPlayersTurn(const TForm1&, TShiftState) { return btlmode && !invmode && !itemlistmode && PlayersTurn(); }
// The menu opens over a game, and closes back to one with a character; not over a battle.
bool MenuToggles(const TForm1& form, TShiftState) { return !btlmode && (!mmmode || form.GameInPlay()); }
bool EditView(const TForm1&, TShiftState) { return editview; }
// The enemy's screen over a battle (the character screen showing the enemy), no request over it.
bool EnemyShown(const TForm1&, TShiftState) { return invmode && showenemy && !rfmode; }
// A developer's key that opens a window or builds the level: not over a form shown or waiting to show (the window
// would cover it) nor behind a battle.
bool NoFormNorBattle(const TForm1&, TShiftState) { return NoRequestShownOrWaiting() && !btlmode; }
// Not under a form: the form waits for its answer.
bool CharacterScreenAllowed(const TForm1&, TShiftState Shift) { return !Shift.Contains(ssShift) && !mmmode && !chargen && !rfmode; }
// The journal is the game's: not at the menu nor before the character is made, and not behind a request waiting.
bool JournalAllowed(const TForm1& form, TShiftState)
{
    return NoRequestShownOrWaiting() && !mmmode && form.GameInPlay();
}
bool SaveAllowed(const TForm1& form, TShiftState) { return SaveKeepsTheGame(form); }

// A step key is held down since its last press, whatever showed then: a further press is the keyboard's repeat,
// which must not pile up steps that go on after the key is let go.
bool stepkeyheld = false;
constexpr std::u16string_view cStepForwardKeys = u"Ww\u0426\u0446", cStepBackKeys = u"Ss\u042B\u044B";

void Step(TForm1& form, int32_t sign, int32_t r) { form.MovePlayer(sign * lookdirx, sign * lookdiry, r, stepkeyheld); }
void StepForward(TForm1& form, int32_t r) { Step(form, 1, r); }
void StepBack(TForm1& form, int32_t r) { Step(form, -1, r); }
void TurnRight(TForm1& form, int32_t) { form.PlayerTurnC(1); }
void TurnLeft(TForm1& form, int32_t) { form.PlayerTurnC(-1); }

// The battle is left at once: the opponent counts as beaten and no fighter stays queued or in a slot.
void LeaveBattle(TForm1&, int32_t)
{
    opponent.hp = -10;
    battlelist.Fill(-2);
    for (character& slot : btlslots) {
        slot.name = "nil";
        slot.blind = -1;
    }
    btlmode = false;
}

void SwitchShadows(TForm1& form, int32_t)
{
    shadows = !shadows;
    if (shadows) form.FormOccluderArr();
    form.shadowz->SetActive(shadows);
}

// What the game shows over the level now, in the player's words (the mode flags that are set).
std::string ModesText()
{
    const std::pair<const bool*, const char*> flags[] = {{&mmmode, "the main menu"},
                                                         {&chargen, "a new character being made"},
                                                         {&invmode, "the character screen"},
                                                         {&showenemy, "an enemy's cards"},
                                                         {&itemlistmode, "the item list"},
                                                         {&btlmode, "a battle"}};
    std::string shown;
    for (const auto& [flag, words] : flags)
        if (*flag) shown += (shown.empty() ? "" : ", ") + std::string(words);
    return shown.empty() ? "The game shows the level, where the player walks." : "The game shows " + shown + ".";
}

void ShowModes(TForm1&, int32_t)
{
    TMessageBoxRequest request;
    request.Caption = "What the game shows";
    request.Text = ModesText();
    ShowMessageBox(request);
}

// A battle against a monster the level's list allows; where it allows none, the player is told so.
void StartRandomBattle(TForm1& form, int32_t)
{
    const int32_t monster = form.GetRandomMonsterToFight();
    if (monster != -1)
        form.AddToBL(monster);
    else
        form.ShowRequestForm("No battle", "The monster list of this level allows no monster: no battle starts.", 0, 1,
                             0, "");
}

const TKeyRow cKeyDownRows[] = {
    {VK_LEFT, NoModeSet, TurnLeft},
    {VK_RIGHT, NoModeSet, TurnRight},
    {VK_UP, NoModeSet, StepForward},
    {VK_DOWN, NoModeSet, StepBack},
};

// The journal's key, which opens it and closes it again.
constexpr std::u16string_view cJournalKeys = u"Jj\u041E\u043E";

// In this order; the first row whose characters hold the one typed and whose condition holds acts.
const TCharRow cKeyPressRows[] = {
    // The name entry takes every character typed, control characters too; OK drops the line breaks.
    {{}, NameEntry, [](TForm1&, char16_t typed, int32_t) { rftext += Utf16ToUtf8(std::u16string_view(&typed, 1)); },
     true},
    {cJournalKeys, JournalShown, [](TForm1& form, char16_t, int32_t) { form.RequestFormSecond(); }, true},
    {cJournalKeys, JournalAllowed, [](TForm1& form, char16_t, int32_t) { form.ClickGButton(54); }},
    {u"Mm\u042C\u044C", NoRequestShown, [](TForm1&, char16_t, int32_t) { minimapon = !minimapon; }},
    {u"Dd\u0412\u0432", NoModeSet, [](TForm1& form, char16_t, int32_t) { form.PlayerTurn(1); }},
    {u"Aa\u0424\u0444", NoModeSet, [](TForm1& form, char16_t, int32_t) { form.PlayerTurn(-1); }},
    {cStepForwardKeys, NoModeSet, [](TForm1& form, char16_t, int32_t r) { StepForward(form, r); }},
    {cStepBackKeys, NoModeSet, [](TForm1& form, char16_t, int32_t r) { StepBack(form, r); }},
};

// The enemy's screen has one button, its OK, which only closes it: Return and Esc press it, as on a notice.
void CloseEnemyScreen(TForm1& form, int32_t) { form.ClickGButton(0); }

// In this order; the first row whose key matches and whose condition holds acts.
const TKeyRow cKeyUpRows[] = {
    {VK_BACK, NameEntry, [](TForm1&, int32_t) { rftext.clear(); }, true},
    {VK_RETURN, EnemyShown, CloseEnemyScreen},
    {VK_ESCAPE, EnemyShown, CloseEnemyScreen},
    {VK_RETURN, ReturnAnswers, [](TForm1& form, int32_t) { form.RequestFormReturn(); }, true},
    // On the exit, Enter asks again about the next level (the question answered Cancel).
    {VK_RETURN, NoModeSet, [](TForm1& form, int32_t) { form.CheckLevelSwitch(); }},
    {VK_SPACE, NoModeSet, [](TForm1& form, int32_t) { form.PlayerUse(playerx + lookdirx, playery + lookdiry); }},
    // F4 opens the map editor, or brings it back from minimised, and closes it again where it is on the screen (the
    // editor asks about unsaved changes as it closes). The editor does not show over a full screen: the game leaves it.
    {VK_F1 + 3, NoFormNorBattle,
     [](TForm1& form, int32_t) {
         if (form.MapEditorForm && form.MapEditorForm->Visible() && form.MapEditorForm->WindowState() != wsMinimized)
             form.MapEditorForm->Close();
         else
             form.ShowMapEditor();
     }},
    // The level built again from its tables, which keep what a build draws (an altar's gift).
    {VK_F1 + 4, NoFormNorBattle, [](TForm1& form, int32_t) { form.BuildLevel(); }},
    // A level is generated only in place of the one the player walks: at the menu there is no game to put it in.
    {VK_F1 + 5, NoModeSet,
     [](TForm1& form, int32_t) {
         // A generated level replaces the one the editors show: Cancel keeps it.
         if (!MayPlayReplaceLevel(TPlayWaits::Yes)) return;
         form.GenerateLevel();
         form.BuildLevel();
         form.GoToStart();
     }},
    {VK_F1 + 6, OnTheLevelOrInBattle, StartRandomBattle},
    {VK_F1 + 7, SaveAllowed, [](TForm1& form, int32_t) { form.AskToSave(); }},
    {VK_F1 + 8, Always, SwitchShadows},
    // A message box, which leaves nothing behind.
    {VK_F1 + 9, NoFormNorBattle, ShowModes},
    {VK_TAB, CharacterScreenAllowed, [](TForm1& form, int32_t) { form.OpenUI(false); }},
    {VK_ESCAPE, EscapeAnswers, [](TForm1& form, int32_t) { form.RequestFormEscape(); }, true},
    {VK_ESCAPE, MenuToggles, [](TForm1& form, int32_t) { form.ToggleMenu(); }},
    {VK_RIGHT, InPlayersTurn, [](TForm1& form, int32_t) { form.SwitchOppon(1); }},
    {VK_LEFT, InPlayersTurn, [](TForm1& form, int32_t) { form.SwitchOppon(-1); }},
    {VK_F1 + 11, InBattle, LeaveBattle},
    // The light count in a message box.
    {VK_F1 + 10, NoFormNorBattle,
     [](TForm1& form, int32_t) {
         lightreport = true;
         form.ProcessLights();
     }},
    {VK_SNAPSHOT, Always, [](TForm1& form, int32_t) { form.TakeSnapShot(); }},
    {VK_NUMPAD0 + 8, EditView, [](TForm1&, int32_t) { topcamh += 10; }},
    {VK_NUMPAD0 + 2, EditView, [](TForm1&, int32_t) { topcamh -= 10; }},
    {VK_NUMPAD0 + 5, EditView, [](TForm1&, int32_t) { topcamh = 300; }},
};

// Under a request form only its own answers act: the game behind it takes no key.
template <class TRow> bool MayAct(const TRow& row) { return row.Answers || !rfmode; }

// The row of the key that acts now: the first whose key matches and whose condition holds; none.
const TKeyRow* ActingRow(const TForm1& form, std::span<const TKeyRow> rows, uint16_t key, TShiftState shift)
{
    for (const TKeyRow& row : rows)
        if (row.Key == key && MayAct(row) && row.Condition(form, shift)) return &row;
    return nullptr;
}
const TCharRow* ActingRow(const TForm1& form, char16_t character)
{
    for (const TCharRow& row : cKeyPressRows)
        if ((row.Characters.empty() || row.Characters.find(character) != std::u16string_view::npos) && MayAct(row) &&
            row.Condition(form, {}))
            return &row;
    return nullptr;
}

void RunKeyRows(std::span<const TKeyRow> rows, TForm1& form, uint16_t key, TShiftState shift, int32_t r)
{
    if (const TKeyRow* row = ActingRow(form, rows, key, shift)) row->Action(form, r);
}

// The exploring HUD's pictures and figures the pointer shows a tooltip over: the picture is tested about its
// centre, the figure from its corner.
struct TIconTip {
    TGLHUDSprite* TForm1::*Picture;
    TGLHUDText* TForm1::*Figure;
    int32_t Text; // strarr index
};
const TIconTip cIconTips[] = {
    {&TForm1::monster_ico, &TForm1::monster_ico_no, 295},
    {&TForm1::key_silver, &TForm1::key_silver_no, 296},
    {&TForm1::key_gold, &TForm1::key_gold_no, 297},
};

int32_t Pixel(float value) { return static_cast<int32_t>(Round(value)); }

// The character screen's texts with the tooltip each shows (strarr index) and, for an attribute or skill, its
// index among the effective values, whose items and perks the tooltip lists (-1 none).
struct TTextTip {
    TGLHUDText* TForm1::*Text;
    int32_t Tip;
    int32_t Value = -1;
};
const TTextTip cCharacterTips[] = {
    {&TForm1::char_name, 285},        {&TForm1::char_strength, 286, 0}, {&TForm1::char_intelligence, 287, 1},
    {&TForm1::char_speed, 288, 2},    {&TForm1::char_endurence, 289, 3}, {&TForm1::char_sword, 290, 4},
    {&TForm1::char_bow, 291, 5},      {&TForm1::char_magic, 292, 7},    {&TForm1::char_armor, 293, 6},
    {&TForm1::char_bp, 294},          {&TForm1::char_xp, 298},
};

// The point lies on the text: from its corner, as wide as it is written and as high as the window's font.
bool OverText(int32_t x, int32_t y, TGLHUDText* text)
{
    TGLCustomBitmapFont* font = text->BitmapFont();
    return inrect(x, y, Pixel(text->Position()->X()), Pixel(text->Position()->Y()),
                  font ? font->CalcStringWidth(text->Text()) : 0, cMainFontPoints, true);
}

// No tooltip on the screen: the next one is placed anew, whatever its text.
void HideTooltip(TForm1& form)
{
    form.handletooltip(0, 0, "-", false);
    lasttooltip.clear();
}

} // namespace

// ---- Keys ----

std::vector<TGameKey> GameKeys()
{
    std::vector<TGameKey> keys;
    const auto add = [&keys](TGameKey key) {
        if (std::find(keys.begin(), keys.end(), key) == keys.end()) keys.push_back(key);
    };
    using TRows = std::span<const TKeyRow>;
    for (const TRows rows : {TRows(cKeyDownRows), TRows(cKeyUpRows)})
        for (const TKeyRow& row : rows) add({row.Key, 0});
    for (const TCharRow& row : cKeyPressRows)
        if (!row.Characters.empty()) add({0, row.Characters.front()});
    return keys;
}

bool GameKeyActs(const TGameKey& key)
{
    if (!Form1 || levelbusy || GameInputTakenByAWindow(false)) return false;
    if (key.Character != 0) return ActingRow(*Form1, key.Character) != nullptr;
    return ActingRow(*Form1, cKeyDownRows, key.Key, {}) || ActingRow(*Form1, cKeyUpRows, key.Key, {});
}

void TForm1::FormKeyDown(TObject*, uint16_t& Key, TShiftState Shift)
{
    if (GameInputTakenByAWindow(true)) return;
    const int32_t r = Random(120 - encsteps);
    RunKeyRows(cKeyDownRows, *this, Key, Shift, r);
    if (Key == VK_UP || Key == VK_DOWN) stepkeyheld = true;
}

void TForm1::FormKeyPress(TObject*, char16_t& Key)
{
    if (GameInputTakenByAWindow(false)) return;
    const int32_t r = Random(120 - encsteps);
    if (const TCharRow* row = ActingRow(*this, Key)) row->Action(*this, Key, r);
    for (const std::u16string_view keys : {cStepForwardKeys, cStepBackKeys})
        if (keys.find(Key) != std::u16string_view::npos) stepkeyheld = true;
}

void TForm1::FormKeyUp(TObject*, uint16_t& Key, TShiftState Shift)
{
    // A step key let go: its next press is a new step, not the keyboard's repeat.
    if (Key == VK_UP || Key == VK_DOWN || Key == 'W' || Key == 'S') stepkeyheld = false;
    if (GameInputTakenByAWindow(false)) return;
    // This draw only advances the sequence; a key the game does not take draws nothing.
    Random(difficulty - encsteps + 120);
    RunKeyRows(cKeyUpRows, *this, Key, Shift, 0);
    uirefresh = true;
}

void TForm1::ToggleMenu()
{
    if (rfmode || btlmode) return;
    if (!mmmode) {
        mmmode = true;
        ingame = false;
        invmode = false;
        itemlistmode = false;
    } else if (GameInPlay()) {
        // Back to the game: only to one with a character, not to the menu's own level.
        mmmode = false;
        ingame = true;
    }
}

void TForm1::OpenUI(bool shen)
{
    if (!shen) defineparbonuses();
    if (invmode) {
        invmode = false;
        showenemy = false;
    } else {
        invmode = true;
        // The spell card shows the first card of the shown character's spellbook.
        shownspell = FindNextSpell(cardcount - 1, shen ? opponent : player);
        TellShownSpell();
    }
    uirefresh = true;
}

// ---- Pointer ----

void TForm1::VAVodadViewer1MouseDown(TObject*, TMouseButton Button, TShiftState, int32_t X, int32_t Y)
{
    if (GameInputTakenByAWindow(true)) return;
    GeneralMouseDown(X, Y, Button == mbLeft ? 0 : 1);
}

void TForm1::VAVodadViewer1MouseUp(TObject*, TMouseButton Button, TShiftState, int32_t X, int32_t Y)
{
    if (GameInputTakenByAWindow(false)) return;
    GeneralMouseUp(X, Y, Button);
}

void TForm1::VAVodadViewer1MouseMove(TObject*, TShiftState, int32_t X, int32_t Y)
{
    // A window that holds the game holds its pointer too: no button lights, no tooltip shows behind it.
    if (GameInputTakenByAWindow(false)) return;
    GeneralMouseMove(X, Y);
}

void TForm1::VAVodadViewer1MouseLeave(TObject*)
{
    mouseheld = false;
    // Off the view the pointer rests on nothing: a tooltip left standing would tell about a button it has left.
    hoverbut = lasthoverbut = -1;
    pointerdue = false;
    HideTooltip(*this);
}

void TForm1::VAVodadViewer1DblClick(TObject*)
{
    if (!GameInputTakenByAWindow(false) && CheckMoveConds()) PlayerUse(playerx + lookdirx, playery + lookdiry);
}

void TForm1::GeneralMouseDown(int32_t X, int32_t Y, int32_t b)
{
    hoverbut = getbutundercursor(X, Y);
    pressedoutsidebattle = !btlmode;
    if (hoverbut >= gbuttons.Low() && hoverbut <= gbuttons.High()) gbuttons[hoverbut].state = 2;
    mouseheld = true;
    // A right or middle click steps forward.
    if (b == 1 && CheckMoveConds()) MovePlayer(lookdirx, lookdiry, Random(120 - encsteps));
}

void TForm1::GeneralMouseUp(int32_t X, int32_t Y, TMouseButton Button)
{
    // The button under the click itself: a request shown or answered since the pointer last moved has changed
    // what lies under it.
    hoverbut = getbutundercursor(X, Y);
    // An entry of the item list: the left button picks it, the other crafts with the held item or, for a card
    // outside battles, makes it the special card. A request on screen takes every click meant for what lies under it.
    if (itemlistmode && itemhover != -1 && !rfmode) {
        const bool left = Button == mbLeft;
        if (!itemlistcards) {
            if (left) {
                selitem = itemhover;
                InventoryButtonClick(0);
                SetupItemList();
            } else if (selitem >= items.Low() && selitem <= items.High() && items[selitem].count > 0) {
                // The chosen item and this one are joined, whether the left clicks left craftmode on or off: a
                // second click on the chosen item (to wear it) turned it off, and the right click did nothing,
                // without a word.
                TryToCraft(selitem, itemhover);
                SetupItemList();
            } else {
                ShowRequestForm(strarr[318], strarr[531], 0, 1, 0, "");
            }
        } else if (left) {
            selitem = itemhover;
            ToggleSpell(itemhover);
            SetupItemList();
        } else if (!btlmode) {
            activecard = itemhover;
            SetupItemList();
        }
    }
    // A click begun while walking (the right button steps) and let go once the step's battle has begun plays none of
    // the battle's cards laid out under the pointer since.
    const int32_t clicked = btlmode && pressedoutsidebattle ? -1 : hoverbut;
    pressedoutsidebattle = false;
    ClickGButton(clicked);
    // The hand cards make their own sounds.
    if (clicked != -1 && (clicked < 10 || clicked > 15)) DoSound("snd_btn");
    uirefresh = true;
    mouseheld = false;
    pointerdue = true;
}

void TForm1::GeneralMouseMove(int32_t X, int32_t Y)
{
    prevmx = curmx;
    prevmy = curmy;
    curmx = X;
    curmy = Y;
    PointAt(X, Y);
}

void TForm1::RetellPointer()
{
    // The button the pointer rested on has gone (a screen closed, a request came) though no click was made.
    const bool gone = hoverbut != -1 && !ButtonTipShows(hoverbut);
    if (!std::exchange(pointerdue, false) && !gone) return;
    // The tooltip on the screen was placed by the screen as it was: the same text may now cover what it does not
    // tell about (the perk panel opened beside its button).
    HideTooltip(*this);
    PointAt(curmx, curmy);
}

void TForm1::PointAt(int32_t X, int32_t Y)
{
    hoverbut = getbutundercursor(X, Y);
    if (!ButtonTipShows(hoverbut))
        HideTooltip(*this);
    else
        handletooltip(X, Y, gbuttons[hoverbut].tooltip, true);

    if (invmode) {
        // The areas end at the table's end whatever ttlast says.
        const int32_t last = std::min(ttlast, ttareas.High());
        for (int32_t k = ttareas.Low(); k <= last; ++k) {
            const tooltiparea& area = ttareas[k];
            if (area.x1 < X && X < area.x2 && area.y1 < Y && Y < area.y2 && !area.text.empty())
                handletooltip(X, Y, area.text, true);
        }
    }

    if (hoverbut == -1 && !mmmode) {
        // A tooltip over the HUD is a nicety: nothing of it may stop the pointer's handling. A failure is told once,
        // until the tooltips show again.
        try {
            PartTooltips(X, Y);
            ForgetFrameFailure("tooltips");
        } catch (...) {
            TellFrameFailure("tooltips", std::current_exception());
        }
    }

    if (hoverbut != lasthoverbut) {
        if (hoverbut != -1) DoSound("snd_btnovr");
        lasthoverbut = hoverbut;
    }

    if (itemlistmode) {
        itemhover = getilundercursor(X, Y);
        std::string name;
        if (itemhover >= 0 && itemhover <= 1000) name = itemlistcards ? cards[itemhover].name : items[itemhover].overridename;
        if (iltext2) SetHUDText(iltext2, name);
    }
}

std::function<void(int32_t X, int32_t Y)> TForm1::DefaultPartTooltips()
{
    return [this](int32_t X, int32_t Y) {
        if (invmode) {
            // The player's own values name what adds to them: two bows owned count twice, one worn or not.
            for (const TTextTip& tip : cCharacterTips) {
                if (!OverText(X, Y, this->*tip.Text)) continue;
                const std::string sources = tip.Value >= 0 && !showenemy ? BonusSourcesText(tip.Value) : "";
                handletooltip(X, Y, sources.empty() ? strarr[tip.Tip] : strarr[tip.Tip] + "\r\n" + sources, true);
            }
        }
        for (const TIconTip& tip : cIconTips) {
            const TGLHUDSprite* picture = this->*tip.Picture;
            const bool overPicture = inrect(X, Y, Pixel(picture->Position()->X()), Pixel(picture->Position()->Y()),
                                            Pixel(picture->Width()), Pixel(picture->Height()), false);
            if (overPicture || OverText(X, Y, this->*tip.Figure)) handletooltip(X, Y, strarr[tip.Text], true);
        }
        // The battle screen's parts tell what they show: an effect, a played card, the hit points.
        if (btlmode) ShowBattlePartTip(*this, X, Y);
    };
}
