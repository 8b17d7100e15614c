// What a person sees of the game's view as rectangles: sprites, game buttons and texts by their names and places,
// checked to lie whole on the view and apart from one another; and the game's window given a size as a player
// drags it, for the walks over window sizes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class TGLBaseSceneObject;
class TGLHUDSprite;
class TGLHUDText;
struct TBattlePart;
struct gamebutton;

struct TScreenPart {
    std::string Name;
    double Left, Top, Right, Bottom;
};

TScreenPart PartOf(std::string name, const TGLHUDSprite& sprite);
TScreenPart PartOf(std::string name, const gamebutton& button);
// A text's lines as its font writes them, from its reference point as its alignment and layout set it.
TScreenPart PartOf(std::string name, const TGLHUDText& text);
// A HUD sprite or text, as above; any other object fails the test.
TScreenPart PartOf(std::string name, const TGLBaseSceneObject& object);
// A part of the battle screen by its name and box.
TScreenPart PartOf(const TBattlePart& part);

// Every part lies inside the view (scrw x scrh), or inside the area given, and no two of them overlap (touching
// edges do not).
void ExpectWholeAndApart(const std::vector<TScreenPart>& parts);
void ExpectWholeAndApart(const std::vector<TScreenPart>& parts, double left, double top, double right, double bottom);

// The tooltip on screen shows, every line of its text inside its box and 4 pixels clear of the frame its picture
// draws round the box, stretched with it; what names the thing under the pointer.
void ExpectTheTooltipInsideItsBox(const std::string& what);

// The tooltip on screen lies whole on the view and apart from every game button shown but the one it tells about
// (told, -1 for none) and, on the character screen, from every tooltip area (the perks' icons) but the one under
// the pointer (x, y); what names the thing under the pointer.
void ExpectTheTooltipClearOfTheControls(const std::string& what, int32_t told, int32_t x, int32_t y);

// The game's window in its normal state with the client area given, or the smallest the window keeps where that is
// smaller; returns when the view has taken the size.
void SizeTheWindow(int32_t width, int32_t height);
