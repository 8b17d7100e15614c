// The keys the game's window acts on, read from its key tables: for a walk over every key in every state of play.
#pragma once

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

// Whether a row of the key acts now: its condition holds and the game's window takes keys.
bool GameKeyActs(const TGameKey& key);
