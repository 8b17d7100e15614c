// Every key of the game's key tables, every game button and the pointer (a move, a click and a right click where no
// button lies), in every state a player meets: the main menu before a game and over one, the name question of a new
// game, the character screen, the level, the level with a form waiting to show, a message, a choice (the silver
// chest's cards), a question (the way down), the journal, the "Saved" notice, the settings open in play, a battle,
// the enemy's screen over it, a death's box and the story's end. The keys and buttons come from the program; what
// each may change in each state is written here from what the README promises the player, not from the key rows.
// The whole state (GameState) is read before and after each input: it changes nothing but what the promise names,
// and something where the promise says it always acts. The key rows are checked against the same promises: a row
// that acts where the README promises nothing fails, though what it does (a box) leaves no trace.
#include "ExtCtrls.h"
#include "GamePlay.h"
#include "RandomGenerator.h"
#include "UGHSettings.h"
#include "UGH_data.h"
#include "UGH_gamestate.h"
#include "UGH_keys.h"
#include "UGH_unsavedwork.h"
#include "VirtualKeys.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <initializer_list>
#include <ostream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace {

enum class TState : uint8_t {
    MenuBeforeAGame,
    MenuOverAGame,
    NameQuestion,
    CharacterScreen,
    Level,
    FormWaiting,
    Message,
    Choice,
    Question,
    Journal,
    SavedNotice,
    Settings,
    Battle,
    EnemyScreen,
    DeathsBox,
    AfterTheEnd
};
using TStates = TSet<TState>;

const char* const cStateNames[] = {"MenuBeforeAGame", "MenuOverAGame", "NameQuestion", "CharacterScreen", "Level",
                                   "FormWaiting",     "Message",       "Choice",       "Question",        "Journal",
                                   "SavedNotice",     "Settings",      "Battle",       "EnemyScreen",     "DeathsBox",
                                   "AfterTheEnd"};
constexpr int32_t cStateCount = static_cast<int32_t>(TState::AfterTheEnd) + 1;

// The README's groups of states.
// "While a question, a message, a dialog or the settings window is open, ... the game takes no key, click or pointer
// move": the request forms, where only the form's own answers act.
const TStates cForms{TState::NameQuestion, TState::Message,     TState::Choice,    TState::Question,
                     TState::Journal,      TState::SavedNotice, TState::DeathsBox, TState::AfterTheEnd};
// Forms whose one button only closes them: "a notice closes by Esc too".
const TStates cNotices{TState::Message, TState::SavedNotice, TState::DeathsBox, TState::AfterTheEnd};
// The settings: a window of the game's own over play.
const TStates cHeld{TState::Settings};
const TStates cEverywhere = TStates::FromBits((1u << cStateCount) - 1);
// Where the game takes the player's keys for itself.
const TStates cNotUnder = cEverywhere - cForms - cHeld;
const TStates cMenus{TState::MenuBeforeAGame, TState::MenuOverAGame};
const TStates cBattles{TState::Battle, TState::EnemyScreen};
// Where a window the player opens covers no form nor battle.
const TStates cOpenToWindows = cMenus + TStates{TState::Level, TState::CharacterScreen};

using P = TStatePart;
const TStateParts cNothing{};
// What a step or a use may bring: a door opens, a chest gives, a monster comes, a message tells, a script runs.
const TStateParts cCellParts{P::Place, P::Player, P::Level, P::Battle, P::Forms, P::Journal, P::Scripts, P::View, P::Scene};
// What the answer to a form may bring: what its case does (a name taken, the next level, a script's choice).
const TStateParts cAnswerParts =
    TStateParts::FromBits((1u << cStatePartCount) - 1) - TStateParts{P::Pictures, P::Config, P::Windows};
// Every part.
const TStateParts cAll = TStateParts::FromBits((1u << cStatePartCount) - 1);

// A promise of the README about a key: where it acts, what it may change there, and whether it always changes
// something there.
struct TKeyPromise {
    std::vector<TGameKey> Keys;
    TStates Where;
    TStateParts Changes;
    bool Acts;
    const char* Says;
};

TGameKey Vk(uint16_t key) { return {key, 0}; }
TGameKey Ch(char16_t character) { return {0, character}; }
constexpr uint16_t F(int n) { return static_cast<uint16_t>(VK_F1 + n - 1); }

// In this order: the first promise of the key that holds in the state is the one; a key no promise holds for in a
// state does nothing there.
const std::vector<TKeyPromise>& KeyPromises()
{
    using S = TState;
    static const std::vector<TKeyPromise> promises = {
        // The forms' own answers.
        {{Vk(VK_RETURN), Vk(VK_ESCAPE)}, cNotices, {P::Forms}, true, "a notice closes by Return and Esc"},
        {{Vk(VK_RETURN)}, {S::Question}, cAnswerParts, true, "Return presses the button drawn lit (the way down)"},
        {{Vk(VK_ESCAPE)}, {S::Question, S::Journal}, {P::Forms}, true, "Esc presses Cancel"},
        {{Vk(VK_RETURN)}, {S::Journal}, {P::Forms}, true, "Return closes the journal's page"},
        {{Ch('J')}, {S::Journal}, {P::Forms}, true, "J closes the journal"},
        {{Vk(VK_RETURN)}, {S::NameQuestion}, {P::Forms, P::Player}, true, "OK takes the name"},
        {{Ch('J'), Ch('M'), Ch('D'), Ch('A'), Ch('W'), Ch('S')}, {S::NameQuestion}, {P::Forms}, true,
         "the name question takes what is typed"},
        {{Vk(VK_BACK)}, {S::NameQuestion}, {P::Forms}, false, "Backspace empties the name"},
        // The enemy's screen has one button, its OK.
        {{Vk(VK_RETURN), Vk(VK_ESCAPE), Vk(VK_TAB)}, {S::EnemyScreen}, {P::Modes, P::Player, P::View}, true,
         "the enemy's screen closes as a notice does"},
        // Play.
        {{Vk(VK_LEFT), Vk(VK_RIGHT), Ch('A'), Ch('D')}, {S::Level}, {P::Place}, true, "the player turns"},
        {{Vk(VK_UP), Vk(VK_DOWN), Ch('W'), Ch('S'), Vk(VK_SPACE)}, {S::Level}, cCellParts, false,
         "the player walks, opens doors, loots chests and meets the cells' events"},
        {{Vk(VK_RETURN)}, {S::Level}, {P::Forms}, false, "Enter on the exit asks to load the next level"},
        {{Vk(VK_LEFT), Vk(VK_RIGHT)}, {S::Battle}, {P::Battle}, false, "the player may change target"},
        {{Vk(VK_ESCAPE)}, {S::Level, S::FormWaiting, S::CharacterScreen, S::MenuOverAGame}, {P::Modes}, true,
         "the menu (Esc), and back to the game"},
        {{Vk(VK_TAB)}, {S::Level, S::FormWaiting, S::CharacterScreen, S::Battle}, {P::Modes, P::Player, P::View}, true,
         "the character screen"},
        {{Ch('J')}, TStates{S::Level, S::CharacterScreen} + cBattles, {P::Forms, P::Journal}, true, "the journal (J)"},
        {{Ch('M')}, cNotUnder, {P::View}, true, "the minimap"},
        {{Vk(F(4))}, cOpenToWindows, {P::Windows, P::Config}, true, "F4 opens the map editor"},
        {{Vk(F(5))}, cOpenToWindows, {P::Level, P::Scene}, false, "F5 builds the level again"},
        {{Vk(F(6))}, {S::Level}, {P::Level, P::Place, P::Scripts, P::View, P::Scene}, true, "F6 generates a level"},
        {{Vk(F(7))}, TStates{S::Level} + cBattles, {P::Battle, P::Forms}, true, "F7 queues a monster"},
        {{Vk(F(8))}, {S::Level, S::CharacterScreen, S::MenuOverAGame}, {P::Saves, P::Forms}, true,
         "F8 in play where no battle runs and no message or question is open or waiting"},
        {{Vk(F(9))}, cNotUnder, {P::View, P::Config}, true, "F9 switches the shadows"},
        {{Vk(F(10)), Vk(F(11))}, cOpenToWindows, cNothing, false, "F10 and F11 tell in a box, which leaves nothing"},
        {{Vk(F(12))}, cBattles, {P::Battle, P::Modes}, true, "F12 leaves the battle"},
        {{Vk(VK_SNAPSHOT)}, cNotUnder, {P::Pictures}, true, "Print takes a picture of the view"},
        // The top camera's keys act in the map editor's view from above alone, which no state here shows.
        {{Vk(VK_NUMPAD0 + 8), Vk(VK_NUMPAD0 + 2), Vk(VK_NUMPAD0 + 5)}, {}, cNothing, false, "the top camera"},
    };
    return promises;
}

// The buttons of a request form: OK, Cancel, the choices and the journal's pages.
bool FormsOwnButton(int32_t id) { return (id >= 40 && id <= 45) || id == 48 || id == 49 || (id >= 55 && id <= 58); }
// The menu's Exit ends the program: the closing suites' own.
constexpr int32_t cExitButton = 22;

// One input of the walk.
struct TInput {
    enum { Key, PointerMove, Click, RightClick, Button } Kind = Key;
    TGameKey GameKey;
    int32_t Id = -1;
};

std::string InputName(const TInput& input)
{
    switch (input.Kind) {
    case TInput::PointerMove: return "a pointer move";
    case TInput::Click: return "a click";
    case TInput::RightClick: return "a right click";
    case TInput::Button: return "button " + std::to_string(input.Id);
    case TInput::Key: break;
    }
    const TGameKey& key = input.GameKey;
    if (key.Character != 0) return std::string("character ") + static_cast<char>(key.Character);
    if (key.Key >= VK_F1 && key.Key <= VK_F1 + 11) return "F" + std::to_string(key.Key - VK_F1 + 1);
    return "key " + std::to_string(key.Key);
}

// What the README promises of an input in a state.
struct TExpected {
    bool Acts = false;        // the game takes it here
    TStateParts Changes;      // what it may change
    bool AlwaysChanges = false;
    std::string Says;
};

TExpected Promised(TState state, const TInput& input)
{
    const bool form = cForms.Contains(state), held = cHeld.Contains(state);
    switch (input.Kind) {
    case TInput::Key: {
        // The settings take every key meant for them.
        if (held) return {false, cNothing, false, "the settings hold the game"};
        // A choice waits for its answer: Return presses the one the pointer lights, where it lights one.
        if (state == TState::Choice && input.GameKey == Vk(VK_RETURN) && FormsOwnButton(getbutundercursor(curmx, curmy)))
            return {true, cAnswerParts + TStateParts{P::Random}, true, "Return presses the choice drawn lit"};
        for (const TKeyPromise& promise : KeyPromises())
            if (promise.Where.Contains(state) &&
                std::find(promise.Keys.begin(), promise.Keys.end(), input.GameKey) != promise.Keys.end())
                // Each key the game takes draws a random number, whichever it is.
                return {true, promise.Changes + TStateParts{P::Random}, promise.Acts, promise.Says};
        return {false, {P::Random}, false, form ? "a form takes only its answers" : "no promise for it here"};
    }
    case TInput::PointerMove:
    case TInput::Click:
        return {!held, held ? cNothing : TStateParts{P::Pointer}, false, "where no button lies"};
    case TInput::RightClick:
        if (state == TState::Level) return {true, cCellParts + TStateParts{P::Pointer, P::Random}, false, "a right click steps"};
        return {!held, held ? cNothing : TStateParts{P::Pointer}, false, "a right click steps only on the level"};
    case TInput::Button:
        if (held) return {false, cNothing, false, "the settings hold the game"};
        if (form) {
            if (FormsOwnButton(input.Id)) return {true, cAnswerParts + TStateParts{P::Pointer}, true, "the form's answer"};
            return {false, {P::Pointer}, false, "a form takes every click meant for what lies under it"};
        }
        if (state == TState::FormWaiting) return {false, {P::Pointer}, false, "the form waiting comes first"};
        // A button does what it is for; a battle is fought on its level and kept by no save.
        if (cBattles.Contains(state))
            return {true, cAll - TStateParts{P::Saves, P::Level, P::Config}, false, "the battle's buttons"};
        return {true, cAll - TStateParts{P::Config}, false, "the button's own act"};
    }
    return {};
}

// The walk's inputs in shares, every cShares-th in a share, so that each case stays short.
constexpr int32_t cShares = 16;

class GameKeysInEveryState : public GamePlay, public ::testing::WithParamInterface<std::tuple<int32_t, int32_t>> {
protected:
    // What a first game and a first battle load on first use is loaded before the first case.
    static void SetUpTestSuite()
    {
        GamePlay::SetUpTestSuite();
        PlayBeforeTheTests([] { Enter(TState::Battle); });
    }
    void SetUp() override
    {
        GamePlay::SetUp();
        if (HasFatalFailure() || IsSkipped()) return;
        // The frame-rate timer moves the view distance by the clock: the walk's readings are the inputs' alone.
        Game().Timer2->SetEnabled(false);
        BackToTheMainMenu();
    }
    void TearDown() override
    {
        Form5->Hide();
        Game().Timer2->SetEnabled(true);
        GamePlay::TearDown();
    }

    // The game is in the state: what its entry makes sure of holds, and what tells it from every other.
    static bool In(TState state)
    {
        const bool noForm = !rfmode && !rfqueue[1].active;
        const bool onTheLevel = TForm1::CheckMoveConds() && mapid == "startmap" && !Form5->Visible();
        const bool overTheMenu = mmmode && !Game().GameInPlay() && mapid == "mm_map";
        switch (state) {
        case TState::MenuBeforeAGame:
            return overTheMenu && noForm && !vEnded;
        case TState::MenuOverAGame:
            return mmmode && noForm && Game().GameInPlay();
        case TState::NameQuestion:
            return rfmode && rfcase == 0 && chargen;
        case TState::CharacterScreen:
            return invmode && !showenemy && !mmmode && !btlmode && !itemlistmode && noForm && Game().GameInPlay();
        case TState::Level:
            return onTheLevel && noForm;
        case TState::FormWaiting:
            return !mmmode && !invmode && !btlmode && !itemlistmode && !rfmode && rfqueue[1].active &&
                   rfqueue[1].ttl_text == "A sign" && mapid == "startmap";
        case TState::Message:
            return rfmode && rftitle == "A sign" && !mmmode;
        case TState::Choice:
            return rfmode && rfcase == cChoiceCase && !mmmode;
        case TState::Question:
            return rfmode && rfcase == 3 && !mmmode;
        case TState::Journal:
            return rfmode && rfcase == 44 && !mmmode;
        case TState::SavedNotice:
            return rfmode && rftitle == strarr[34] && !mmmode;
        case TState::Settings:
            return Form5->Visible() && TForm1::CheckMoveConds() && noForm && mapid == "startmap";
        case TState::Battle:
            return PlayersMove() && noForm && !invmode && !mmmode;
        case TState::EnemyScreen:
            return btlmode && invmode && showenemy && noForm && !mmmode;
        case TState::DeathsBox:
            return overTheMenu && rfmode && rftitle == strarr[128];
        case TState::AfterTheEnd:
            // The ending's words over the menu, the credits waiting behind them.
            return overTheMenu && rfmode && rftitle == strarr[242] && rfqueue[1].active;
        }
        return false;
    }

    // The game on the start map with nothing over the level: what an input opened over it is closed with the
    // player's keys (a form answered with Enter, a battle left with F12, the character screen with Tab, the menu
    // with Esc); where that does not bring the level back, a new game.
    static void OnTheLevel()
    {
        Form5->Hide();
        for (int pass = 0; pass < 6 && !In(TState::Level) && Game().GameInPlay() && mapid == "startmap"; ++pass) {
            if (rfmode)
                PressKey(VK_RETURN);
            else if (btlmode)
                PressKey(VK_F1 + 11);
            else if (invmode)
                PressKey(VK_TAB);
            else if (mmmode)
                PressKey(VK_ESCAPE);
            StepFrames(1, cFrame);
        }
        if (In(TState::Level)) return;
        BackToTheMainMenu();
        OnTheStartMap();
    }

    // The state entered as a player enters it, through the game's own routines where the entry is not what the walk
    // is about.
    static void Enter(TState state)
    {
        if (In(state)) return;
        Form5->Hide();
        vEnded = false;
        switch (state) {
        case TState::MenuBeforeAGame:
            BackToTheMainMenu();
            break;
        case TState::MenuOverAGame:
            OnTheLevel();
            PressKey(VK_ESCAPE);
            StepFrames(1, cFrame);
            break;
        case TState::NameQuestion:
            BackToTheMainMenu();
            Game().NGLaunch();
            StepFrames(1, cFrame);
            break;
        case TState::CharacterScreen:
            OnTheLevel();
            PressKey(VK_TAB);
            StepFrames(1, cFrame);
            break;
        case TState::Level:
            OnTheLevel();
            break;
        case TState::FormWaiting:
            // Asked by the level's events: it shows at the next frame, which the walk does not step.
            OnTheLevel();
            StepFrames(1, cFrame);
            Game().ShowRequestForm("A sign", "The door is locked.", 0, 1, 0, "");
            break;
        case TState::Message:
            Enter(TState::FormWaiting);
            StepFrames(1, cFrame);
            break;
        case TState::Choice:
            // The silver chest's cards, as its cell's script offers them.
            OnTheLevel();
            Game().RunScriptFile("\\levels\\startmap\\script_4_1.txt");
            StepFrames(1, cFrame);
            break;
        case TState::Question:
            OnTheLevel();
            SetDown(exitx, exity, lookside);
            Game().CheckLevelSwitch();
            StepFrames(1, cFrame);
            break;
        case TState::Journal:
            OnTheLevel();
            TypeText(u"j");
            StepFrames(1, cFrame);
            break;
        case TState::SavedNotice:
            OnTheLevel();
            PressKey(VK_F1 + 7);
            StepFrames(1, cFrame);
            break;
        case TState::Settings:
            OnTheLevel();
            Form5->Show();
            Application->ProcessMessages();
            break;
        case TState::Battle:
            // A monster queued on the level: the battle starts at the next frame and waits for the player's move.
            OnTheLevel();
            SetRandSeed(7);
            Game().AddToBL(0);
            for (int frame = 0; frame < cFrameLimit && !In(TState::Battle); ++frame) {
                if (rfmode) PressKey(VK_RETURN);
                TickFrame(cFrame);
            }
            StepFrames(1, cFrame);
            break;
        case TState::EnemyScreen:
            Enter(TState::Battle);
            Click(31);
            StepFrames(1, cFrame);
            break;
        case TState::DeathsBox:
            // A death, as a lost battle ends in one (the battle itself is the Battle state's).
            OnTheLevel();
            Game().KillPlayer();
            for (int frame = 0; frame < 10 && !rfmode; ++frame) StepFrames(1, cFrame);
            break;
        case TState::AfterTheEnd:
            OnTheLevel();
            Game().EndGame();
            StepFrames(1, cFrame);
            vEnded = true;
            break;
        }
        ASSERT_TRUE(In(state)) << "the state was not entered (modes " << mmmode << invmode << btlmode << rfmode
                               << ", form case " << rfcase << " \"" << rftitle << "\", map " << mapid << ")";
    }

    // A point of the view where no button lies, off the one given.
    static std::pair<int32_t, int32_t> FreePoint(std::pair<int32_t, int32_t> off = {-1, -1})
    {
        for (int32_t y = 20; y < scrh; y += 40)
            for (int32_t x = 20; x < scrw; x += 40)
                if (getbutundercursor(x, y) == -1 && std::pair{x, y} != off) return {x, y};
        return {1, 1};
    }

    // A button is there to click: on the screen, not covered by another.
    static bool OnTheScreen(int32_t id)
    {
        const gamebutton& button = gbuttons[id];
        return button.visible && getbutundercursor(button.x, button.y) == id;
    }

    static void Give(const TInput& input)
    {
        switch (input.Kind) {
        case TInput::Key:
            if (input.GameKey.Character != 0)
                TypeText(std::u16string(1, input.GameKey.Character));
            else
                PressKey(input.GameKey.Key);
            break;
        case TInput::PointerMove: {
            const auto [x, y] = FreePoint({curmx, curmy});
            MoveMouse(x, y);
            break;
        }
        case TInput::Click:
        case TInput::RightClick: {
            const auto [x, y] = FreePoint();
            PressMouse(x, y, input.Kind == TInput::Click ? mbLeft : mbRight);
            break;
        }
        case TInput::Button:
            PressMouse(gbuttons[input.Id].x, gbuttons[input.Id].y);
            break;
        }
    }

    // The story's end was the last state entered: the menu after it is not the menu before a game.
    static inline bool vEnded = false;
};

INSTANTIATE_TEST_SUITE_P(States, GameKeysInEveryState,
                         ::testing::Combine(::testing::Range<int32_t>(0, cStateCount),
                                            ::testing::Range<int32_t>(0, cShares)),
                         [](const ::testing::TestParamInfo<std::tuple<int32_t, int32_t>>& info) {
                             return std::string(cStateNames[std::get<0>(info.param)]) + "Share" +
                                    std::to_string(std::get<1>(info.param));
                         });

TEST_P(GameKeysInEveryState, EachInputChangesWhatTheReadmePromisesThereAndNothingElse)
{
    const auto [stateIndex, share] = GetParam();
    const TState state = static_cast<TState>(stateIndex);
    const std::vector<TGameKey> keys = GameKeys();
    ASSERT_GT(keys.size(), 20u) << "the key tables were not read";
    std::vector<TInput> all;
    for (const TGameKey& key : keys) {
        const bool promised = std::any_of(KeyPromises().begin(), KeyPromises().end(), [&](const TKeyPromise& p) {
            return std::find(p.Keys.begin(), p.Keys.end(), key) != p.Keys.end();
        });
        EXPECT_TRUE(promised) << InputName({TInput::Key, key}) << " is in the key tables, but no promise names it";
        all.push_back({TInput::Key, key});
    }
    for (const auto kind : {TInput::PointerMove, TInput::Click, TInput::RightClick}) all.push_back({kind, {}, -1});
    for (int32_t id = gbuttons.Low(); id <= gbuttons.High(); ++id)
        if (id != cExitButton) all.push_back({TInput::Button, {}, id});
    Enter(state);
    if (HasFatalFailure()) return;
    for (std::size_t i = static_cast<std::size_t>(share); i < all.size(); i += cShares) {
        const TInput& input = all[i];
        if (input.Kind == TInput::Button && !OnTheScreen(input.Id)) continue;
        const TExpected expected = Promised(state, input);
        SCOPED_TRACE(std::string(cStateNames[stateIndex]) + ", " + InputName(input) + " (" + expected.Says + ")");
        if (input.Kind == TInput::Key) {
            const bool acts = GameKeyActs(input.GameKey);
            EXPECT_EQ(acts, expected.Acts)
                << (acts ? "a row of it acts where the README promises nothing"
                                  : "the README promises it here, but none of its rows acts");
        }
        const TGameState before = GameState();
        Give(input);
        const TGameState after = GameState();
        const TStateParts changed = ChangedParts(before, after);
        EXPECT_TRUE((changed - expected.Changes).Empty())
            << "it changes " << StatePartsText(changed - expected.Changes) << ", which the README does not promise ("
            << StatePartsText(expected.Changes) << "):\n"
            << StateDifference(before, after);
        if (expected.AlwaysChanges) {
            EXPECT_FALSE((changed - TStateParts{P::Random}).Empty()) << "it did nothing";
        }
        // A window an input opened goes again; a state the input left is entered again for the next (one it changed
        // but did not leave is the state still).
        for (TForm* window : UnsavedWorkWindows())
            if (window->Visible()) window->Hide();
        Enter(state);
        if (HasFatalFailure()) return;
    }
}

} // namespace
