// Panels of the interface against the view they stand on: a request form, the character screen, the perk panel
// and the item list are each given a box of their own size and place, which is then made to lie whole on the view
// as it is now, with the room their buttons and pictures take beside them; the battle screen is laid out as a
// whole for the view's size.
#pragma once

#include <cstdint>

class TGLHUDSprite;

// A HUD sprite's centre and size.
struct TBox {
    double X = 0, Y = 0, W = 0, H = 0;
};

// The room a panel's company (buttons under it, a picture beside it) takes past each of its edges.
struct TEdges {
    double Left = 0, Top = 0, Right = 0, Bottom = 0;
};

TBox BoxOf(const TGLHUDSprite* sprite);

// The box made to lie whole, with its company, on a view width x height pixels: no larger than the view leaves room
// for, and moved in only from an edge it crosses, so that a box that fits keeps its place (centred on the view, it
// stays centred).
TBox FitInView(TBox box, double width, double height, const TEdges& company = {});

// The sprite given the box's size and centre.
void PlaceBox(TGLHUDSprite* sprite, const TBox& box);

// The battle screen on a view width x height pixels: the hand in a row along the bottom, a played card resting at
// each end of the row, the enemy's picture centred above the hand under the enemy's title, and down the view's
// sides, between the title's band and the hand, the effect columns and the short log. Where the row with its two
// played cards is wider than the view, the gaps between its cards narrow first (down to a few pixels) and then the
// cards shrink alike, as they do where the hand leaves the picture too little height: on a narrow view every pixel
// goes to the card faces, whose text must stay readable. The cards never grow past the size the configuration
// gives them (cardW x cardH).
struct TBattleLayout {
    static constexpr int32_t cHandCards = 6;
    int32_t CardW = 0, CardH = 0;   // a hand card, and a played card
    double HandX[cHandCards] = {};  // the middle of each hand card, from the left
    double HandY = 0;               // the middle of the hand row
    TBox EnemyCard, PlayerCard;     // the played cards at rest, left and right of the row
    TBox Picture;                   // the enemy's picture grown to its size
    double SideTop = 0, SideBottom = 0; // the band of the effect columns and the short log
};
TBattleLayout BattleScreenLayout(double width, double height, int32_t cardW, int32_t cardH);

// The battle screen laid out on the view as it is now (scrw x scrh) for the configured card size.
TBattleLayout BattleLayoutNow();
