// Panels of the interface against the view they stand on: a request form, the character screen, the perk panel
// and the item list are each given a box of their own size and place, which is then made to lie whole on the view
// as it is now, with the room their buttons and pictures take beside them.
#pragma once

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
