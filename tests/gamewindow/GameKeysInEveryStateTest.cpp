// Every key of the game's key tables (read from the program, with what each row may change) and the pointer (a move
// and a click where no button lies), in every state a player meets: the main menu before a game and over one, the
// name question of a new game, the character screen, the level, a message, a choice (the silver chest's cards), a
// question (the way down), the journal, the "Saved" notice, the settings open in play, a battle, a death's boxes and
// the main menu after the story's end. The whole state (GameState) is read before and after each: a key whose rows
// do not act there changes nothing; one that acts changes only the parts its rows name, where its row always acts
// it changes something, and it never changes what the state keeps from every key but the form's own answers (a save
// under a form or in a battle, a level made behind a battle, a game begun behind the menu).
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

#include <cstddef>
#include <ostream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace {

enum class TState {
    MenuBeforeAGame,
    MenuOverAGame,
    NameQuestion,
    CharacterScreen,
    Level,
    Message,
    Choice,
    Question,
    Journal,
    SavedNotice,
    Settings,
    Battle,
    DeathsBoxes,
    AfterTheEnd
};

using P = TStatePart;
// Under a form only its own answers act: nothing of the game behind it changes.
const TStateParts cUnderAForm{P::Saves, P::Level, P::Place, P::Player, P::Battle, P::Journal, P::Modes, P::Scripts};
// Without a game there is none to save, build, walk or fight, and no form of one.
const TStateParts cNoGame{P::Saves, P::Level, P::Place, P::Player, P::Battle, P::Journal, P::Forms, P::Scripts};
// Under the menu or the character screen the level and the battle wait.
const TStateParts cOverTheLevel{P::Level, P::Place, P::Battle};
// A save keeps no battle, and a battle's level stays the one it is fought on.
const TStateParts cInABattle{P::Saves, P::Level};
// A window that holds game time takes every key and click meant for it.
const TStateParts cEverything = TStateParts::FromBits(static_cast<uint16_t>((1u << cStatePartCount) - 1));

struct TStateCase {
    const char* Name;
    TState State;
    TStateParts Kept; // what no key but a form's answer may change there
};

const TStateCase cStates[] = {{"MenuBeforeAGame", TState::MenuBeforeAGame, cNoGame},
                              {"MenuOverAGame", TState::MenuOverAGame, cOverTheLevel},
                              {"NameQuestion", TState::NameQuestion, cUnderAForm},
                              {"CharacterScreen", TState::CharacterScreen, cOverTheLevel},
                              {"Level", TState::Level, {}},
                              {"Message", TState::Message, cUnderAForm},
                              {"Choice", TState::Choice, cUnderAForm},
                              {"Question", TState::Question, cUnderAForm},
                              {"Journal", TState::Journal, cUnderAForm},
                              {"SavedNotice", TState::SavedNotice, cUnderAForm},
                              {"Settings", TState::Settings, cEverything},
                              {"Battle", TState::Battle, cInABattle},
                              {"DeathsBoxes", TState::DeathsBoxes, cUnderAForm},
                              {"AfterTheEnd", TState::AfterTheEnd, cNoGame}};

void PrintTo(const TStateCase& stateCase, std::ostream* out) { *out << stateCase.Name; }

// One input of the walk: a key of the tables, or the pointer moved or clicked where no button lies.
struct TInput {
    TGameKey Key;
    enum { KeyOfTheTables, PointerMove, Click } Kind = KeyOfTheTables;
};

std::string InputName(const TInput& input)
{
    if (input.Kind == TInput::PointerMove) return "a pointer move";
    if (input.Kind == TInput::Click) return "a click";
    const TGameKey& key = input.Key;
    if (key.Character != 0) return std::string("character ") + static_cast<char>(key.Character);
    if (key.Key >= VK_F1 && key.Key <= VK_F1 + 11) return "F" + std::to_string(key.Key - VK_F1 + 1);
    return "key " + std::to_string(key.Key);
}

// The walk's inputs in shares, every cShares-th in a share, so that each case stays short.
constexpr int32_t cShares = 12;

class GameKeysInEveryState : public GamePlay,
                             public ::testing::WithParamInterface<std::tuple<TStateCase, int32_t>> {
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
        // The frame-rate timer moves the view distance by the clock: the walk's readings are the keys' alone.
        Game().Timer2->SetEnabled(false);
        BackToTheMainMenu();
    }
    void TearDown() override
    {
        Form5->Hide();
        Game().Timer2->SetEnabled(true);
        GamePlay::TearDown();
    }

    // The game is in the state: what its entry makes sure of holds.
    static bool In(TState state)
    {
        const bool noForm = !rfmode && !rfqueue[1].active;
        const bool onTheLevel = TForm1::CheckMoveConds() && noForm && mapid == "startmap" && !Form5->Visible();
        switch (state) {
        case TState::MenuBeforeAGame:
            return mmmode && noForm && mapid == "mm_map" && !Game().GameInPlay();
        case TState::MenuOverAGame:
            return mmmode && noForm && Game().GameInPlay();
        case TState::NameQuestion:
            return rfmode && rfcase == 0 && chargen;
        case TState::CharacterScreen:
            return invmode && !mmmode && !btlmode && !itemlistmode && noForm && Game().GameInPlay();
        case TState::Level:
            return onTheLevel;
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
        case TState::DeathsBoxes:
            return mmmode && rfmode;
        case TState::AfterTheEnd:
            return mmmode && noForm && !Game().GameInPlay();
        }
        return false;
    }

    // The game on the start map with nothing over the level: what a key opened over it is closed with the player's
    // keys (a form answered with Enter, a battle left with F12, the character screen with Tab, the menu with Esc);
    // where that does not bring the level back, a new game.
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
        case TState::Message:
            OnTheLevel();
            Game().ShowRequestForm("A sign", "The door is locked.", 0, 1, 0, "");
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
        case TState::DeathsBoxes:
            // A death, as a lost battle ends in one (the battle itself is the Battle state's).
            OnTheLevel();
            Game().KillPlayer();
            for (int frame = 0; frame < 10 && !rfmode; ++frame) StepFrames(1, cFrame);
            break;
        case TState::AfterTheEnd:
            OnTheLevel();
            Game().EndGame();
            AnswerRequests();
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

    // What the input may do now, as the program's rows say (the pointer is the player's wherever no window holds it).
    static TKeyReach Reach(const TInput& input)
    {
        if (input.Kind == TInput::KeyOfTheTables) return GameKeyReach(input.Key);
        return {!levelbusy && !GameInputTakenByAWindow(false), {P::Pointer}, false, false};
    }

    static void Give(const TInput& input)
    {
        switch (input.Kind) {
        case TInput::KeyOfTheTables:
            if (input.Key.Character != 0)
                TypeText(std::u16string(1, input.Key.Character));
            else
                PressKey(input.Key.Key);
            break;
        case TInput::PointerMove: {
            const auto [x, y] = FreePoint({curmx, curmy});
            MoveMouse(x, y);
            break;
        }
        case TInput::Click: {
            const auto [x, y] = FreePoint();
            PressMouse(x, y);
            break;
        }
        }
    }
};

INSTANTIATE_TEST_SUITE_P(States, GameKeysInEveryState,
                         ::testing::Combine(::testing::ValuesIn(cStates), ::testing::Range<int32_t>(0, cShares)),
                         [](const ::testing::TestParamInfo<std::tuple<TStateCase, int32_t>>& info) {
                             return std::string(std::get<0>(info.param).Name) + "Share" +
                                    std::to_string(std::get<1>(info.param));
                         });

TEST_P(GameKeysInEveryState, EachKeyAndClickChangesWhatItsRowSaysOrNothing)
{
    const auto [stateCase, share] = GetParam();
    const std::vector<TGameKey> keys = GameKeys();
    ASSERT_GT(keys.size(), 20u) << "the key tables were not read";
    std::vector<TInput> all;
    for (const TGameKey& key : keys) all.push_back({key});
    all.push_back({{}, TInput::PointerMove});
    all.push_back({{}, TInput::Click});
    Enter(stateCase.State);
    if (HasFatalFailure()) return;
    for (std::size_t i = static_cast<std::size_t>(share); i < all.size(); i += cShares) {
        const TInput& input = all[i];
        SCOPED_TRACE(InputName(input));
        const TKeyReach reach = Reach(input);
        const TGameState before = GameState();
        Give(input);
        const TGameState after = GameState();
        const TStateParts changed = ChangedParts(before, after);
        const std::string difference = StateDifference(before, after);
        if (!reach.Allowed) {
            EXPECT_TRUE(changed.Empty()) << "it acts where none of its rows does:\n" << difference;
        } else {
            EXPECT_TRUE((changed - reach.Changes).Empty())
                << "it changes what its rows do not name (they name " << StatePartsText(reach.Changes) << "):\n"
                << difference;
            if (!reach.Answers) {
                EXPECT_TRUE((changed * stateCase.Kept).Empty()) << "it changes what no key changes here:\n" << difference;
            }
            if (reach.Acts) {
                EXPECT_FALSE(changed.Empty()) << "its row acts here, but nothing changed";
            }
        }
        // A window a key opened goes again; a state the input left is entered again for the next (one it changed but
        // did not leave is the state still).
        for (TForm* window : UnsavedWorkWindows())
            if (window->Visible()) window->Hide();
        Enter(stateCase.State);
        if (HasFatalFailure()) return;
    }
}

} // namespace
