// A content record as the start-up's catalogue reads it into the game's tables, for the editors that write its
// file while the game runs.
#pragma once

#include "UGH_tables.h"

#include <cstdint>

// Monster id: "\monsters\<id>.mon" with its number as enem_id and its name override in the game's language. A
// missing or unreadable file raises EGameDataError naming it.
character CatalogueMonster(int32_t id);
