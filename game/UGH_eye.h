// Where the player's eye stands in his cell, and what stands too near it to be drawn (UGH_main_explore.cpp).
#pragma once

#include <cstdint>

class TForm1;

// How far the eye stands behind the middle of the player's cell, in world units (a cell is 20): inside the cell.
constexpr int32_t cCameraBack = 8;

// Whether what stands in cell (x, y) stands at the player's eye, too near to be drawn: an altar, a sign or a
// shrine there would cover the whole view. The player's own cell, and while the eye glides along a step, the cell
// it leaves too; none in the map editor's view from above.
bool AtTheEye(const TForm1& form, int32_t x, int32_t y);
