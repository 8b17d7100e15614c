// The keys the game's window acts on, read from its key tables: for a walk over every key in every state of play.
#pragma once

#include "UGH_gamestate.h"

#include <cstdint>
#include <vector>

// A key of the tables: a virtual key pressed and let go, or a character typed (Key 0).
struct TGameKey {
    uint16_t Key = 0;
    char16_t Character = 0;

    bool operator==(const TGameKey&) const = default;
};

// Every key of the tables once, in their order.
std::vector<TGameKey> GameKeys();

// What a key would do now, as the rows of its tables say: whether a row of it acts here (its condition holds and the
// game's window takes keys), the parts of the state the rows that act may change, whether one of them always
// changes something where it acts, and whether they answer the request form on screen.
struct TKeyReach {
    bool Allowed = false;
    TStateParts Changes;
    bool Acts = false;
    bool Answers = false;
};
TKeyReach GameKeyReach(const TGameKey& key);
