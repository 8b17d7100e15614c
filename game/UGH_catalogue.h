// Content records as the start-up's catalogue reads them into the game's tables, for the editors that write their
// files while the game runs.
#pragma once

#include "UGH_tables.h"

#include <cstdint>

// Monster id: "\monsters\<id>.mon" with its number as enem_id and its name override in the game's language. A
// missing or unreadable file raises EGameDataError naming it.
character CatalogueMonster(int32_t id);
// Perk id: "\perks\p_<id>.prk" with its name override in the game's language. A missing file raises
// EGameDataError naming it.
perk CataloguePerk(int32_t id);
