// Every key of the game's key tables (read from the program) pressed in every state a player meets: the main menu
// before a game and over one, the character screen, the level, a battle, a death's message and a message in play.
// A key does what it says there or nothing, and leaves no state the player cannot leave: no battle under the main
// menu, no level made behind the menu before a game, and no "Back to the game" into a game without a character.
#include "GamePlay.h"
#include "UGH_data.h"
#include "UGH_keys.h"
#include "UGH_unsavedwork.h"
#include "VirtualKeys.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <tuple>
#include <vector>

namespace {

enum class TState { MenuBeforeAGame, MenuOverAGame, CharacterScreen, Level, Battle, DeathsMessage, Message };

struct TStateCase {
    const char* Name;
    TState State;
};

// What a key may change of the state: the screens over the level, the level, the player's place.
struct TScene {
    bool Menu, Battle, Screen, List, Request, Making, InPlay;
    std::string Map;
    int32_t Serial, X, Y, Side;
    bool operator==(const TScene&) const = default;

    static TScene Now()
    {
        return {mmmode,           btlmode,    invmode, itemlistmode, rfmode,  chargen,
                Form1->GameInPlay(), mapid, levelserial, playerx,      playery, lookside};
    }
};

std::string KeyName(const TGameKey& key)
{
    if (key.Character != 0) return std::string("character ") + static_cast<char>(key.Character);
    if (key.Key >= VK_F1 && key.Key <= VK_F1 + 11) return "F" + std::to_string(key.Key - VK_F1 + 1);
    return "key " + std::to_string(key.Key);
}

// The keys of each state are walked in shares, every third key in a share, so that each test stays short.
constexpr int32_t cKeyShares = 3;

class GameKeysInEveryState : public GamePlay,
                             public ::testing::WithParamInterface<std::tuple<TStateCase, int32_t>> {
protected:
    void SetUp() override
    {
        GamePlay::SetUp();
        if (HasFatalFailure() || IsSkipped()) return;
        BackToTheMainMenu();
    }

    // The state entered as a player enters it.
    static void Enter(TState state)
    {
        switch (state) {
        case TState::MenuBeforeAGame:
            BackToTheMainMenu();
            Game().ReturnToMenu("The keys' walk");
            StepFrames(1, cFrame);
            ASSERT_TRUE(mmmode && mapid == "mm_map" && !Game().GameInPlay());
            break;
        case TState::MenuOverAGame:
            OnTheStartMap();
            PressKey(VK_ESCAPE);
            StepFrames(1, cFrame);
            ASSERT_TRUE(mmmode && Game().GameInPlay());
            break;
        case TState::CharacterScreen:
            OnTheStartMap();
            PressKey(VK_TAB);
            StepFrames(1, cFrame);
            ASSERT_TRUE(invmode);
            break;
        case TState::Level:
            OnTheStartMap();
            break;
        case TState::Battle:
            // From the menu: a key before may have left a screen over the level that hides the hand.
            BackToTheMainMenu();
            BattleAgainst({0}, 7);
            break;
        case TState::DeathsMessage:
            OnTheStartMap();
            DieInBattle();
            for (int frame = 0; frame < 10 && !rfmode; ++frame) StepFrames(1, cFrame);
            ASSERT_TRUE(mmmode && rfmode);
            break;
        case TState::Message:
            OnTheStartMap();
            Game().ShowRequestForm("A sign", "The door is locked.", 0, 1, 0, "");
            StepFrames(1, cFrame);
            ASSERT_TRUE(rfmode);
            break;
        }
    }

    static void Press(const TGameKey& key)
    {
        if (key.Character != 0)
            TypeText(std::u16string(1, key.Character));
        else
            PressKey(key.Key);
        StepFrames(2, cFrame);
        // An editor a key opened goes again: the next key is the game's.
        for (TForm* window : UnsavedWorkWindows())
            if (window->Visible()) window->Hide();
    }
};

const TStateCase cStates[] = {{"MenuBeforeAGame", TState::MenuBeforeAGame},
                              {"MenuOverAGame", TState::MenuOverAGame},
                              {"CharacterScreen", TState::CharacterScreen},
                              {"Level", TState::Level},
                              {"Battle", TState::Battle},
                              {"DeathsMessage", TState::DeathsMessage},
                              {"Message", TState::Message}};

INSTANTIATE_TEST_SUITE_P(States, GameKeysInEveryState,
                         ::testing::Combine(::testing::ValuesIn(cStates), ::testing::Range<int32_t>(0, cKeyShares)),
                         [](const ::testing::TestParamInfo<std::tuple<TStateCase, int32_t>>& info) {
                             return std::string(std::get<0>(info.param).Name) + "Share" +
                                    std::to_string(std::get<1>(info.param));
                         });

TEST_P(GameKeysInEveryState, EveryKeyDoesWhatItSaysOrNothingAndLeavesAWayOut)
{
    const auto [stateCase, share] = GetParam();
    const TState state = stateCase.State;
    const std::vector<TGameKey> all = GameKeys();
    ASSERT_GT(all.size(), 20u) << "the key tables were not read";
    std::vector<TGameKey> keys;
    for (std::size_t i = static_cast<std::size_t>(share); i < all.size(); i += cKeyShares) keys.push_back(all[i]);
    Enter(state);
    if (HasFatalFailure()) return;
    TScene entered = TScene::Now();
    for (const TGameKey& key : keys) {
        SCOPED_TRACE(KeyName(key));
        Press(key);
        // A battle runs only on a level in play, never under the menu, nor queued there to start under it.
        EXPECT_FALSE(mmmode && btlmode) << "a battle under the main menu";
        EXPECT_FALSE(mmmode && battlelist[0] != -2) << "a battle queued under the main menu";
        EXPECT_FALSE(btlmode && chargen) << "a battle of a character not yet made";
        // The menu offers a way back only into a game with a character.
        EXPECT_FALSE(mmmode && gbuttons[52].visible && !Game().GameInPlay()) << "\"Back to the game\" into no game";
        if (state == TState::MenuBeforeAGame) {
            EXPECT_TRUE(mmmode && mapid == "mm_map" && !Game().GameInPlay())
                << "a game began behind the menu: level \"" << mapid << "\"";
        }
        if (TScene::Now() == entered) continue;
        Enter(state);
        if (HasFatalFailure()) return;
        entered = TScene::Now();
    }
}

} // namespace
