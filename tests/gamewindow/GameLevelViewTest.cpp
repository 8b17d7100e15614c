// The level as the player sees it, read from the frame's pixels: a generated level walled all round, the hall
// seen through the cellar's open door, and the minimap that follows the player over a map larger than it shows;
// and what a level decides (an altar's gift, where the grass grows) coming back the same after a saved game is
// loaded. The tests follow one another on the same game; the frames a person would look at are kept as pictures.
#include "GLColor.h"
#include "GLGraphics.h"
#include "GLShadowVolume.h"
#include "GLGeomObjects.h"
#include "GLSkyBox.h"
#include "GLVectorFileObjects.h"
#include "GLCoordinates.h"
#include "GLHUDObjects.h"
#include "GLObjects.h"
#include "FileUtils.h"
#include "GLWin32Viewer.h"
#include "GamePlay.h"
#include "RandomGenerator.h"
#include "SettingsKept.h"
#include "SysUtils.h"
#include "UGH_data.h"
#include "UGH_levelplay.h"
#include "VAVodad.h"
#include "VirtualKeys.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace {

class GameLevelView : public GamePlay {
protected:
    void SetUp() override
    {
        GamePlay::SetUp();
        // The view reaches as far as the settings let it, however slowly the tests draw their frames; both come
        // back at the test's end, however it ends.
        rateHeld.emplace(desiredfpson, false);
        distanceHeld.emplace(viewdist, maxvd);
    }

    std::optional<TScopedValue<bool>> rateHeld;
    std::optional<TScopedValue<int32_t>> distanceHeld;

    // The share of the region's pixels (every second one each way) in the colour the view is cleared to: where
    // nothing at all is drawn, the background shows; a wall or a floor nearer than the fog's end never has it.
    static double Background(TBitmap& frame, int32_t left, int32_t top, int32_t right, int32_t bottom)
    {
        const TVector4f clear = WinColorToVector(Game().VAVodadViewer1->Buffer()->BackgroundColor());
        const std::array<uint8_t, 3> bgr = {Byte(clear.Z), Byte(clear.Y), Byte(clear.X)};
        int32_t background = 0, all = 0;
        for (int32_t y = top; y < bottom; y += 2)
            for (int32_t x = left; x < right; x += 2) {
                const uint8_t* p = frame.ScanLine(y) + x * frame.BytesPerPixel();
                background += p[0] == bgr[0] && p[1] == bgr[1] && p[2] == bgr[2];
                ++all;
            }
        return static_cast<double>(background) / all;
    }
    static uint8_t Byte(float component) { return static_cast<uint8_t>(std::lround(component * 255)); }
    // A game under way on the level named (a missing one is generated), reached from level number from - 1,
    // with the program's random sequence at seed.
    static void Play(const std::string& level, int32_t from, uint32_t seed)
    {
        mmmode = false;
        ingame = true;
        SetRandSeed(seed);
        levelno = from - 1;
        Game().ChangeLevel(1, level);
        AnswerRequests();
        for (bool& allowed : mapmonsters) allowed = false;
    }
    // The player set down on (x, y) facing side and the frame drawn there, kept as the picture named if one is.
    static std::unique_ptr<TBitmap> View(int32_t x, int32_t y, int32_t side, const std::string& picture = {})
    {
        SetDown(x, y, side);
        // The snapshot draws the frame it reads.
        TickFrame(cFrame);
        std::unique_ptr<TBitmap> frame = Snapshot();
        if (!picture.empty()) SavePicture(*frame, "levelview-" + picture + ".png");
        return frame;
    }
    // The red of the player's marker, found in the minimap's square on the screen: its centre, or (-1, -1).
    static std::pair<int32_t, int32_t> Marker(TBitmap& frame)
    {
        const TGLHUDSprite& map = *Game().minimap;
        const int32_t left = static_cast<int32_t>(map.Position()->X() - map.Width() / 2);
        const int32_t top = static_cast<int32_t>(map.Position()->Y() - map.Height() / 2);
        int64_t sx = 0, sy = 0, n = 0;
        for (int32_t y = top; y < top + map.Height(); ++y)
            for (int32_t x = left; x < left + map.Width(); ++x) {
                const uint8_t* p = frame.ScanLine(y) + x * frame.BytesPerPixel();
                if (p[2] > 200 && p[1] < 60 && p[0] < 60) {
                    sx += x - left;
                    sy += y - top;
                    ++n;
                }
            }
        if (n == 0) return {-1, -1};
        return {static_cast<int32_t>(sx / n), static_cast<int32_t>(sy / n)};
    }

    // The view drawn small (shrink times in each way) and read back: the level alone (the interface's layers left
    // out), on the clear colour given; the camera's focal length shrinks with the view, so that it sees what the
    // full view sees.
    static std::unique_ptr<TGLImage> SmallFrame(TColor background, int32_t shrink = 8)
    {
        TVAVodadBuffer& buffer = *Game().VAVodadViewer1->Buffer();
        TGLBaseSceneObject& root = *buffer.Camera()->Scene()->Objects();
        std::vector<std::pair<TGLBaseSceneObject*, bool>> layers;
        for (int32_t k = 0; k < root.Count(); ++k) {
            TGLBaseSceneObject* object = root.Children(k);
            if (object == Game().GLSkyBox1 || object == Game().fogwall || object == Game().shadowz ||
                object == Game().dcgameb)
                continue;
            layers.emplace_back(object, object->Visible());
            object->SetVisible(false);
        }
        const TRectangle view = buffer.ViewPort();
        const float focal = Game().mcam->FocalLength();
        const TColor clear = buffer.BackgroundColor();
        buffer.SetBackgroundColor(background);
        buffer.Resize(0, 0, view.Width / shrink, view.Height / shrink);
        Game().mcam->SetFocalLength(focal / shrink);
        // The snapshot draws the frame it reads.
        std::unique_ptr<TGLImage> frame(buffer.CreateSnapShot());
        Game().mcam->SetFocalLength(focal);
        buffer.SetBackgroundColor(clear);
        buffer.Resize(view.Left, view.Top, view.Width, view.Height);
        for (const auto& [object, visible] : layers) object->SetVisible(visible);
        return frame;
    }
    // A small frame's pixels, each a colour and what it shows: the dark (the fog, the dark it fades into and the
    // view's clear colour are black) or the lit level; with the sky shown, the upper half of the frame (above the
    // horizon: the camera looks level, and the rows run bottom up) may be the sky's own even colour.
    enum TPixel : uint8_t { pxDark, pxLit, pxSky };
    struct TPixels {
        int32_t width = 0, height = 0;
        std::vector<std::array<int32_t, 3>> colour;
        std::vector<TPixel> kind;
    };
    static TPixels Pixels(TGLImage& frame, bool sky)
    {
        TPixels pixels{frame.Width(), frame.Height(), {}, {}};
        for (int32_t y = 0; y < pixels.height; ++y) {
            const uint8_t* p = frame.ScanLine(y);
            for (int32_t x = 0; x < pixels.width; ++x, p += 4) {
                pixels.colour.push_back({p[0], p[1], p[2]});
                pixels.kind.push_back(std::max({p[0], p[1], p[2]}) <= 40 ? pxDark
                                      : sky && y >= pixels.height / 2  ? pxSky
                                                                       : pxLit);
            }
        }
        return pixels;
    }
    // The share of the frame that the largest area of one flat colour covers: lit pixels joined to a neighbour
    // that differs by 2 at most in each component, and by 12 at most from where the area began. A face so near the
    // eye that its picture is stretched to one colour fills most of the view; a wall's stones, a floor's tiles,
    // a sprite's picture break into many small areas.
    static double FlatShare(const TPixels& frame)
    {
        const auto within = [&](int32_t a, int32_t b, int32_t most) {
            for (int32_t c = 0; c < 3; ++c)
                if (std::abs(frame.colour[a][c] - frame.colour[b][c]) > most) return false;
            return true;
        };
        const int32_t width = frame.width, size = width * frame.height;
        std::vector<bool> taken(size);
        std::vector<int32_t> stack;
        int32_t largest = 0;
        for (int32_t first = 0; first < size; ++first) {
            if (taken[first] || frame.kind[first] != pxLit) continue;
            int32_t area = 0;
            taken[first] = true;
            stack.assign(1, first);
            while (!stack.empty()) {
                const int32_t i = stack.back();
                stack.pop_back();
                ++area;
                const int32_t x = i % width;
                for (const int32_t j : {x + 1 < width ? i + 1 : -1, x > 0 ? i - 1 : -1, i + width, i - width}) {
                    if (j < 0 || j >= size || taken[j] || frame.kind[j] != pxLit || !within(j, i, 2) ||
                        !within(j, first, 12))
                        continue;
                    taken[j] = true;
                    stack.push_back(j);
                }
            }
            largest = std::max(largest, area);
        }
        return static_cast<double>(largest) / size;
    }
    // Whether something may stand next to the eye of a player on the cell, nearer than the plain pieces of a level
    // (wall blocks, floor tiles and ceilings, whose faces stand half a cell or more away): a wall mesh built on the
    // passable cell (an archway), a door's frame and leaf, grass, or a free mesh or free sprite standing in it. (A
    // cell's own sprite is not drawn while the player stands in it, and an opened chest is hidden.)
    static bool HoldsSomethingBuilt(int32_t x, int32_t y)
    {
        const lcell& cell = levelgrid[x][y];
        if (cell.fwm || cell.door || (cell.grass && cell.dens > 0)) return true;
        const auto cellOf = [](double at) { return static_cast<int32_t>(std::lrint(at / 20)); };
        for (const freemesh& mesh : freemeshes)
            if (mesh.enabled && cellOf(mesh.bhv ? mesh.rx : mesh.x) == x && cellOf(mesh.bhv ? mesh.ry : mesh.y) == y)
                return true;
        for (const freesprite& sprite : freesprites)
            if (sprite.enabled && cellOf(sprite.x) == x && cellOf(sprite.y) == y) return true;
        return false;
    }
    // The player on (x, y) at the view distance given, the level shown around him and the frame's time gone by.
    static void StandAt(int32_t x, int32_t y, int32_t distance)
    {
        viewdist = distance;
        SetDown(x, y, 0);
        TickFrame(1.0 / 60);
        if (rfmode || rfqueue[1].active) AnswerRequests();
    }
    // The small frame facing side from where the player stands, on the view's own clear colour or the one given.
    static std::unique_ptr<TGLImage> Facing(int32_t side, std::optional<TColor> background = {})
    {
        lookside = side;
        TForm1::GetDirsFromLookside(side, lookdirx, lookdiry);
        Game().mcam->Direction()->SetVector(static_cast<float>(lookdirx), static_cast<float>(lookdiry), 0);
        Game().orientallsprites();
        return SmallFrame(background.value_or(Game().VAVodadViewer1->Buffer()->BackgroundColor()));
    }
    // The level in play with its doors and chests open and no wanderer about.
    static void OpenTheLevel()
    {
        for (int32_t i = 0; i <= wanderers.High(); ++i) {
            // As play changes them: the map does not count as changed.
            PlayOnWanderer(i)->enabled = false;
            if (wandererobjs[i]) wandererobjs[i]->SetVisible(false);
        }
        for (int32_t x = 0; x <= mapmaxx; ++x)
            for (int32_t y = 0; y <= mapmaxy; ++y)
                if ((levelgrid[x][y].door || levelgrid[x][y].chest) && !levelgrid[x][y].passable) {
                    PlayOnCell(x, y)->passable = true;
                    Game().BuildCell(x, y);
                }
    }
    // Every view, each way, from the cells of the level in play that hold something built (HoldsSomethingBuilt),
    // with its doors and chests open and no wanderer about, at the view distance given: no large area of it is one
    // flat colour. The first views that fail are kept as pictures, drawn whole.
    // Every other cell to walk, the first or the second of each pair, so that each test stays short.
    static void WalkTheLevel(const std::string& name, int32_t distance, int32_t half)
    {
        OpenTheLevel();
        // A level where nothing built stands on a walkable cell is walked over a dozen of its walkable cells a half,
        // spread over the level.
        const auto walkable = [](int32_t x, int32_t y) { return levelgrid[x][y].passable && !levelgrid[x][y].ignored; };
        int32_t built = 0, open = 0;
        for (int32_t x = 0; x <= mapmaxx; ++x)
            for (int32_t y = 0; y <= mapmaxy; ++y)
                if (walkable(x, y)) ++open, built += HoldsSomethingBuilt(x, y);
        const int32_t stride = built > 0 ? 2 : std::max(2, open / 12);
        int32_t views = 0, kept = 0, cells = 0;
        for (int32_t x = 0; x <= mapmaxx; ++x)
            for (int32_t y = 0; y <= mapmaxy; ++y) {
                if (!walkable(x, y) || (built > 0 && !HoldsSomethingBuilt(x, y))) continue;
                if (cells++ % stride != half) continue;
                StandAt(x, y, distance);
                for (int32_t side = 0; side < 4; ++side) {
                    const double flat = FlatShare(Pixels(*Facing(side), Game().GLSkyBox1->Visible()));
                    ++views;
                    EXPECT_LT(flat, 0.5) << name << " at view distance " << distance << ", from " << x << ", " << y
                                         << " way " << side << ": one flat colour over that share of the view";
                    if (flat >= 0.5 && kept++ < 2) {
                        StepFrames(1, 1.0 / 60);
                        SavePicture(*Snapshot(), "levelwalk-" + name + "-" + std::to_string(distance) + "-" +
                                                     std::to_string(x) + "-" + std::to_string(y) + "-" +
                                                     std::to_string(side) + ".png");
                    }
                }
            }
        EXPECT_GT(views, 0) << name << " half " << half;
    }
};

TEST_F(GameLevelView, AGeneratedLevelIsWalledAllRound)
{
    // The generated level the crypt's stair leads down to.
    Play("no such level", 1, 4406);
    ASSERT_EQ(mapid, "");
    // From every open cell beside the border, facing it: the wall there fills the middle of the view, no clear
    // colour showing through. The first view is the player's whole frame; the others are drawn small, the level
    // alone on a clear colour that no level has (pure magenta), which is all they need to show a gap.
    constexpr TColor cMagenta = 0xFF00FF;
    int32_t looked = 0;
    for (int32_t x = 1; x < mapmaxx; ++x)
        for (int32_t y = 1; y < mapmaxy; ++y) {
            const int32_t side = x == 1 ? 2 : y == 1 ? 1 : x == mapmaxx - 1 ? 0 : y == mapmaxy - 1 ? 3 : -1;
            if (side < 0 || !levelgrid[x][y].passable || levelgrid[x][y].trap) continue;
            if (looked++ == 0) {
                EXPECT_LT(Background(*View(x, y, side, "generated-border"), 312, 184, 712, 584), 0.05)
                    << "looking from " << x << ", " << y << " way " << side;
                continue;
            }
            StandAt(x, y, viewdist);
            const std::unique_ptr<TGLImage> frame = Facing(side, cMagenta);
            // The middle of the view as the whole frame's check takes it.
            const int32_t width = frame->Width(), height = frame->Height();
            int32_t clear = 0, all = 0;
            for (int32_t row = height * 184 / 768; row < height * 584 / 768; ++row)
                for (int32_t column = width * 312 / 1024; column < width * 712 / 1024; ++column, ++all) {
                    const uint8_t* p = frame->ScanLine(row) + column * 4;
                    clear += p[0] == 255 && p[1] == 0 && p[2] == 255;
                }
            EXPECT_LT(static_cast<double>(clear) / all, 0.05) << "looking from " << x << ", " << y << " way " << side;
        }
    EXPECT_GT(looked, 4);
    // From the start: walls, floor and ceiling, and the dark where the fog swallows them.
    View(startx, starty, 0, "generated-start");
}

TEST_F(GameLevelView, TheOpenDoorOfTheCellarsWestRoomShowsTheHallBeyond)
{
    Play("startmap", 0, 1);
    ASSERT_EQ(mapid, "startmap");
    // The plain door between the west room and the halls, opened from the room.
    SetDown(5, 6, 0);
    PressKey(VK_SPACE);
    AnswerRequests();
    ASSERT_TRUE(levelgrid[6][6].passable);
    // Below the doorway's middle: the hall's floor, the cells nearer than the fog's end.
    EXPECT_LT(Background(*View(5, 6, 0, "doorway"), 432, 480, 592, 620), 0.05);
}

TEST_F(GameLevelView, TheMinimapFollowsThePlayerOverALargeMap)
{
    Play("no such level", 40, 77);
    ASSERT_GT(mapmaxx, TForm1::cMinimapCells);
    // Every cell seen, so that the map holds something to scroll over.
    for (int32_t x = 0; x <= mapmaxx; ++x)
        for (int32_t y = 0; y <= mapmaxy; ++y) explored[x][y] = true;
    const auto markAt = [](int32_t x, int32_t y) {
        return Marker(*View(x, y, 0, x == mapmaxx / 2 ? "minimap-middle" : ""));
    };
    const int32_t side = Game().minimap->Width();
    // Near a corner the marker stands near the minimap's corner (y grows upward on the map).
    const auto corner = markAt(2, 2);
    EXPECT_LT(corner.first, side / 4);
    EXPECT_GT(corner.second, 3 * side / 4);
    // Away from the edges the map moves under the marker, which stays in the middle as the player walks on.
    const auto middle = markAt(mapmaxx / 2, mapmaxy / 2);
    EXPECT_NEAR(middle.first, side / 2, side / 10);
    EXPECT_NEAR(middle.second, side / 2, side / 10);
    const auto on = markAt(mapmaxx / 2 + 4, mapmaxy / 2 - 4);
    EXPECT_NEAR(on.first, middle.first, 2);
    EXPECT_NEAR(on.second, middle.second, 2);
    const auto far = markAt(mapmaxx - 2, mapmaxy - 2);
    EXPECT_GT(far.first, 3 * side / 4);
    EXPECT_LT(far.second, side / 4);
}

// At the shortest view distance the level ends in the dark of its fog. From the courtyard's altar cell down the
// passage east of it, whose far end lies beyond the cells drawn, and across the courtyard: the sky shows nowhere
// in the passage, nor below the horizon, where the ground and the walls beyond the view distance belong.
TEST_F(GameLevelView, BeyondTheViewDistanceTheLevelFadesIntoDarkness)
{
    Play("startmap", 0, 3);
    viewdist = std::max(minvd, 1);
    struct Look {
        int32_t x, y, side;
        // The region of the view (left, top, right, bottom) where no sky belongs.
        int32_t left, top, right, bottom;
        std::string picture;
    };
    for (const Look& look : {Look{13, 9, 0, 240, 160, 1000, 500, "fog-passage"},
                             Look{7, 10, 0, 240, 400, 1000, 740, "fog-courtyard"},
                             Look{12, 9, 2, 240, 400, 1000, 740, "fog-courtyard-west"}}) {
        const std::unique_ptr<TBitmap> frame = View(look.x, look.y, look.side, look.picture);
        int32_t sky = 0, all = 0;
        for (int32_t y = look.top; y < look.bottom; y += 2)
            for (int32_t x = look.left; x < look.right; x += 2) {
                const uint8_t* p = frame->ScanLine(y) + x * frame->BytesPerPixel();
                // The demo's sky is a light blue: blue well above red, bright.
                sky += p[0] > 140 && p[0] > p[2] + 40 && p[0] > p[1] + 10;
                ++all;
            }
        EXPECT_LT(static_cast<double>(sky) / all, 0.01) << "looking from " << look.x << ", " << look.y;
    }
}

// At a view distance of one the cell ahead is drawn, and again after a step into the next cell: the cellar's west
// room from its west wall, looking east, its floor and ceiling ahead shown and the view no longer black. The
// view once showed only the player's own cell, a black view.
TEST_F(GameLevelView, AtViewDistanceOneTheCellAheadIsDrawn)
{
    Play("startmap", 0, 6);
    viewdist = 1;
    // The share of the view right of the HUD's corners and below its top bar that is not dark (a channel above 20).
    const auto lit = [](TBitmap& frame) {
        int32_t bright = 0, all = 0;
        for (int32_t y = 100; y < frame.Height(); y += 2)
            for (int32_t x = 240; x < frame.Width(); x += 2) {
                const uint8_t* p = frame.ScanLine(y) + x * frame.BytesPerPixel();
                bright += std::max({p[0], p[1], p[2]}) > 20;
                ++all;
            }
        return static_cast<double>(bright) / all;
    };
    const auto ahead = [](int32_t x, int32_t y) { return cellfloors[x][y]->Visible() && cellceils[x][y]->Visible(); };
    ASSERT_TRUE(levelgrid[2][6].passable && levelgrid[3][6].passable);
    const std::unique_ptr<TBitmap> standing = View(1, 6, 0, "viewdistance-1");
    EXPECT_TRUE(ahead(2, 6)) << "the cell ahead is drawn";
    EXPECT_FALSE(ahead(3, 6)) << "the one beyond is not";
    EXPECT_GT(lit(*standing), 0.05);
    PressKey(VK_UP);
    StepFrames(2, cFrame);
    ASSERT_EQ(playerx, 2);
    const std::unique_ptr<TBitmap> stepped = Snapshot();
    SavePicture(*stepped, "levelview-viewdistance-1-stepped.png");
    EXPECT_TRUE(ahead(3, 6)) << "after a step the next one";
    EXPECT_GT(lit(*stepped), 0.05);
}

// At the shortest view distance, down the cellar's long hall and its east passage, the view is the whole level
// in the same fog: where nothing is drawn (shown on a clear colour that no level has, pure magenta, which blends
// into the edges beside it) the whole level drawn is lost in the fog's dark as well, no wall or floor seen lit.
TEST_F(GameLevelView, WhereNothingIsDrawnTheWholeLevelIsLostInItsFog)
{
    Play("startmap", 0, 5);
    constexpr TColor cMagenta = 0xFF00FF;
    const auto tinted = [](const uint8_t* p) {
        return p[0] > p[1] + 40 && p[2] > p[1] + 40 && std::abs(p[0] - p[2]) < 24;
    };
    struct Look {
        int32_t x, y, side;
    };
    // The level alone: beside an open cell the sky box and its fog wall stand where nothing else is drawn.
    const auto levelAlone = [=](int32_t side) {
        Game().GLSkyBox1->SetVisible(false);
        Game().fogwall->SetVisible(false);
        return Facing(side, cMagenta);
    };
    for (const Look& look : {Look{18, 1, 3}, Look{18, 10, 1}, Look{7, 6, 0}, Look{16, 6, 2}}) {
        StandAt(look.x, look.y, minvd);
        const std::unique_ptr<TGLImage> drawn = levelAlone(look.side);
        Game().FullMBW(maxvd);
        const std::unique_ptr<TGLImage> whole = levelAlone(look.side);
        int32_t clear = 0, lost = 0;
        for (int32_t y = 0; y < drawn->Height(); ++y)
            for (int32_t x = 0; x < drawn->Width(); ++x) {
                const uint8_t* is = drawn->ScanLine(y) + x * 4;
                const uint8_t* was = whole->ScanLine(y) + x * 4;
                clear += is[0] == 255 && is[1] == 0 && is[2] == 255;
                lost += tinted(is) && !tinted(was) && std::max({was[0], was[1], was[2]}) > 40;
            }
        EXPECT_GT(clear, 0) << "the view from " << look.x << ", " << look.y << " ends within the cells drawn";
        EXPECT_EQ(lost, 0) << "pixels of the level lost from " << look.x << ", " << look.y << " way " << look.side;
    }
}

// The sky shows from the step that brings an open cell into view, with the fog wall around the new cell: the
// sunken hall's last room at a view distance of one, walked toward its open end from under its roof.
TEST_F(GameLevelView, TheSkyShowsFromTheStepThatBringsTheOpenEndIntoView)
{
    Play("map_3", 3, 4);
    viewdist = 1;
    ASSERT_TRUE(levelgrid[3][8].outdoors);
    ASSERT_FALSE(levelgrid[4][8].outdoors || levelgrid[5][8].outdoors);
    SetDown(5, 8, 2);
    ASSERT_FALSE(Game().GLSkyBox1->Visible());
    PressKey(VK_UP);
    StepFrames(1, cFrame);
    ASSERT_EQ(playerx, 4);
    EXPECT_TRUE(Game().GLSkyBox1->Visible());
    EXPECT_TRUE(Game().fogwall->Visible());
    EXPECT_EQ(Game().fogwall->Position()->X(), 80);
    SavePicture(*Snapshot(), "levelview-lastroom-step-sky.png");
    viewdist = maxvd;
}

// The sky over the sunken hall's last room, whose west end lies open under the morning sky, seen from under the
// room's roof beside the open end, after the view distances were changed on the generated level as the settings
// window's OK applies them (a shortest of one and a longest of 99, then back to 5 and 15): at each view distance
// the settings set in turn the sky shows above the open end, and what the view shows differs between them. The
// sky showed only from an open cell: from under the roof it was black.
TEST_F(GameLevelView, TheSkyShowsOverTheLastRoomsOpenEndFromUnderItsRoof)
{
    constexpr std::pair<int32_t, int32_t> cSettings[] = {{1, 99}, {5, 15}};
    const TSettingsKept kept;
    const auto apply = [](std::pair<int32_t, int32_t> distances) {
        std::tie(minvd, maxvd) = distances;
        SaveSettings();
        Game().ReadConfig();
        levelredraw = true;
        StepFrames(2, cFrame);
    };
    Play("no such level", 2, 4406);
    for (const auto& distances : cSettings) apply(distances);
    Play("map_3", 3, 4);
    ASSERT_TRUE(levelgrid[3][8].outdoors);
    ASSERT_FALSE(levelgrid[4][8].outdoors);
    // How bright the sky is above the open end, between the corners of the HUD: the mean of each pixel's brightest
    // channel there (a black sky gives none).
    const auto skyBrightness = [](TBitmap& frame) {
        const int32_t w = frame.Width(), h = frame.Height();
        int64_t sum = 0, count = 0;
        for (int32_t y = h * 12 / 100; y < h * 16 / 100; ++y)
            for (int32_t x = w * 3 / 10; x < w * 7 / 10; ++x, ++count) {
                const uint8_t* p = frame.ScanLine(y) + x * frame.BytesPerPixel();
                sum += std::max({p[0], p[1], p[2]});
            }
        return static_cast<double>(sum) / count;
    };
    std::map<int32_t, std::unique_ptr<TBitmap>> frames;
    for (const auto& distances : cSettings) {
        apply(distances);
        for (const int32_t distance : {distances.first, distances.second}) {
            viewdist = distance;
            frames[distance] = View(4, 8, 2, "lastroom-sky-" + std::to_string(distance));
            EXPECT_GT(skyBrightness(*frames[distance]), 100) << "the sky is black at view distance " << distance;
        }
    }
    EXPECT_GT(PixelsThatDiffer(*frames[1], *frames[5]), 10000) << "view distances 1 and 5 show the same";
}

// What the saved level holds comes back the same: the courtyard altar's gift and where its grass grows.
TEST_F(GameLevelView, ASavedGameLoadedGivesTheSameAltarGiftAndGrass)
{
    Play("startmap", 0, 2);
    // What the level decides is read from the game: no frame is looked at.
    const TViewKept kept;
    const auto grass = [] {
        std::vector<std::array<float, 3>> blades;
        for (int32_t k = 0; k < levelgrid[8][9].dens; ++k) {
            const TGLSprite* blade = cellgrass[8][9][k];
            blades.push_back({blade->Position()->X(), blade->Position()->Y(), blade->Width()});
        }
        return blades;
    };
    const auto gift = [] {
        const std::array<int32_t, 4> before = {player.bstr, player.bint, player.bspd, player.bend};
        StepOnto(13, 9);
        AnswerRequests();
        for (int32_t b = 0; b < 4; ++b)
            if (std::array{player.bstr, player.bint, player.bspd, player.bend}[b] != before[b]) return b;
        return -1;
    };
    const auto grown = grass();
    ASSERT_FALSE(grown.empty());
    SetDown(12, 9, 0);
    Game().SaveGame();
    AnswerRequests();
    const int32_t given = gift();
    ASSERT_GE(given, 0);
    for (const uint32_t seed : {1u, 2u, 3u}) {
        SetRandSeed(seed);
        Game().LoadGame();
        AnswerRequests();
        ASSERT_EQ(mapid, "startmap");
        EXPECT_EQ(grass(), grown) << seed;
        EXPECT_EQ(gift(), given) << seed;
    }
}

// What guides the player outlives the program, on each level of the adventure in the order it is played (0 the new
// game's start map, each next one reached by the game's own way on from the one before, the generated one as it
// makes it; the last has no way on): the player looks down the way to each ring he can see from a cell in line
// with it, the game is saved, quit to the main menu as a new start of the program shows it (the level and the
// player's state gone), and loaded: the minimap is drawn the same, every explored cell, and with every ring seen
// where it stands. The rings seen ahead were lost by a load in another run.
// The position of the adventure's last level.
constexpr int32_t cLastLevel = 4;
class GameMinimapKept : public GameLevelView, public ::testing::WithParamInterface<int32_t> {
protected:
    // Every level played once, so that what each loads for the first time is not paid by its test alone.
    static void SetUpTestSuite()
    {
        GameLevelView::SetUpTestSuite();
        PlayBeforeTheTests([] {
            NewGame(11);
            for (int32_t position = 1; position <= cLastLevel; ++position) {
                Game().ChangeLevelNormally();
                AnswerRequests();
            }
        });
    }
};

TEST_P(GameMinimapKept, TheMinimapIsTheSameAfterASaveAQuitAndALoad)
{
    const TViewKept kept;
    const int32_t position = GetParam();
    NewGame(11);
    if (position > 0) {
        // The level before's way on: the start map is level -1.
        levelno = position - 2;
        Game().ChangeLevelNormally();
        AnswerRequests();
    }
    const std::string level = mapid;
    EXPECT_EQ(exitx >= 0, position < cLastLevel) << level << ": the last level has no way on, every other one has";
    // The ring's cell seen from the farthest cell in line with it, three at most, with nothing closed between.
    const auto lookAt = [](int32_t x, int32_t y) {
        for (int32_t side = 0; side < 4; ++side) {
            int32_t dx = 0, dy = 0;
            TForm1::GetDirsFromLookside(side, dx, dy);
            int32_t far = 0;
            for (int32_t d = 1; d <= std::min(viewdist, 3) && InMap(x - d * dx, y - d * dy); ++d) {
                const lcell& cell = levelgrid[x - d * dx][y - d * dy];
                if (!cell.passable || cell.wall) break;
                far = d;
            }
            if (far == 0) continue;
            SetDown(x - far * dx, y - far * dy, side);
            return true;
        }
        return false;
    };
    // The rings seen, each with the colour the minimap draws it in: red for a way out, blue for a teleport.
    struct TRing {
        int32_t x, y;
        bool exit;
    };
    std::vector<TRing> seen;
    for (int32_t x = 0; x <= mapmaxx; ++x)
        for (int32_t y = 0; y <= mapmaxy; ++y) {
            const lcell& cell = levelgrid[x][y];
            const bool exit = (x == exitx && y == exity) || cell.spritename == "mark_exit";
            const bool teleport = (cell.trap && cell.traptype == 8) || cell.spritename == "mark_portal";
            if ((exit || teleport) && lookAt(x, y)) seen.push_back({x, y, exit});
        }
    EXPECT_FALSE(seen.empty()) << level << ": no ring to see";
    // The pixels of the ring's colour in its cell's square of the minimap (pure red or pure blue; the player's
    // marker stands in his own cell, never a ring's, as he looks at it from a cell away).
    const auto ringPixels = [](TBitmap& map, const TRing& ring) {
        int32_t count = 0;
        for (int32_t y = (mapmaxy - ring.y) * 20; y < (mapmaxy - ring.y + 1) * 20; ++y)
            for (int32_t x = ring.x * 20; x < (ring.x + 1) * 20; ++x) {
                const uint8_t* p = map.ScanLine(y) + x * 4;
                count += p[1] == 0 && (ring.exit ? p[2] == 255 && p[0] == 0 : p[0] == 255 && p[2] == 0);
            }
        return count;
    };
    TBitmap before, after;
    TForm1::DrawMinimap(before, false);
    Game().SaveGame();
    AnswerRequests();
    Game().ReturnToMenu("Quit");
    ASSERT_TRUE(mmmode);
    Game().LoadGame();
    AnswerRequests();
    ASSERT_EQ(mapid, level);
    TForm1::DrawMinimap(after, false);
    SavePicture(after, "minimap-loaded-" + std::to_string(position) + ".png");
    // Each ring seen is drawn, before the save and after the load: a minimap without the rings would otherwise be
    // the same after the load as before it.
    for (const TRing& ring : seen) {
        EXPECT_GT(ringPixels(before, ring), 20) << level << ": the ring at " << ring.x << ", " << ring.y
                                                << " seen is not on the minimap";
        EXPECT_GT(ringPixels(after, ring), 20) << level << ": the ring at " << ring.x << ", " << ring.y
                                               << " is not on the minimap after the load";
    }
    EXPECT_EQ(PixelsThatDiffer(before, after), 0) << level << ": the minimap changed by the load";
}

INSTANTIATE_TEST_SUITE_P(EveryLevel, GameMinimapKept, ::testing::Range(0, cLastLevel + 1));

// No view of a demo level is one flat colour that is not the level's own, at the shortest view distance and at
// the default one (the longest): a test for each level, distance and half of the level, each starting the level
// anew.
using TLevelToWalk = std::tuple<const char*, int32_t, uint32_t>;
// The demo's levels in the order they are played, by the name of their suite, the generated one as the crypt's
// stair makes it. The second adventure's cave and the main menu's hall hold nothing but the plain pieces and cell
// sprites.
const std::map<std::string, TLevelToWalk> vLevelsToWalk = {
    {"Cellar", {"startmap", 0, 5}}, {"Crypt", {"map_0", 1, 5}}, {"Generated", {"no such level", 1, 4406}},
    {"Grotto", {"map_2", 2, 5}},    {"SunkenHall", {"map_3", 3, 5}},
};
class GameLevelWalk : public GameLevelView,
                      public ::testing::WithParamInterface<std::tuple<TLevelToWalk, bool, int32_t>> {
protected:
    // The suite's level played, opened and seen each way from its start once, so that what the level loads and
    // draws for the first time is not paid by the suite's first test alone.
    static void SetUpTestSuite()
    {
        GameLevelView::SetUpTestSuite();
        const std::string suite = ::testing::UnitTest::GetInstance()->current_test_suite()->name();
        vFirstLevel = vLevelsToWalk.at(suite.substr(0, suite.find('/')));
        PlayBeforeTheTests([] {
            const auto& [name, from, seed] = vFirstLevel;
            Play(name, from, seed);
            OpenTheLevel();
            StandAt(startx, starty, maxvd);
            for (int32_t side = 0; side < 4; ++side) Facing(side);
        });
    }
    static inline TLevelToWalk vFirstLevel;
};

TEST_P(GameLevelWalk, NoViewIsOneFlatColour)
{
    const auto& [level, shortest, half] = GetParam();
    const auto& [name, from, seed] = level;
    Play(name, from, seed);
    WalkTheLevel(name, shortest ? minvd : maxvd, half);
}

// What looks adjacent is what the use key reaches: on each demo level, before every closed door and chest and every
// sign, on a free cell beside it facing it, the eye stands at the back of the player's cell (so that floor shows
// before what stands in the next cell, and more than a cell of it before what stands two cells away), and Space
// acts on it: it never answers "Nothing here" (the player has keys enough). From the middle of its cell the eye saw no floor before what stood
// in the next cell and a cell of it before what stood two cells away, which looked adjacent. The first view of each
// level is kept as a picture.
class GameAdjacency : public GameLevelView, public ::testing::WithParamInterface<std::string> {
protected:
    // Every level played once, so that what each loads for the first time is not paid by its test alone.
    static void SetUpTestSuite()
    {
        GameLevelView::SetUpTestSuite();
        PlayBeforeTheTests([] {
            for (const auto& [suite, level] : vLevelsToWalk) std::apply(Play, level);
        });
    }
};

TEST_P(GameAdjacency, WhatLooksAdjacentIsWhatTheUseKeyReaches)
{
    const auto& [name, from, seed] = vLevelsToWalk.at(GetParam());
    Play(name, from, seed);
    std::vector<std::pair<int32_t, int32_t>> targets;
    for (int32_t x = 0; x <= mapmaxx; ++x)
        for (int32_t y = 0; y <= mapmaxy; ++y) {
            const lcell& cell = levelgrid[x][y];
            // Event 9 shows a text: with a sign's picture, a sign.
            if (((cell.door || cell.chest) && !cell.passable) ||
                (cell.trap && cell.traptype == 9 && cell.spritename == "spr_sign"))
                targets.emplace_back(x, y);
        }
    ASSERT_FALSE(targets.empty()) << "no door, chest or sign";
    // The doors first, opened by Space with a key of every kind at hand: a chest behind one is then reached.
    std::stable_partition(targets.begin(), targets.end(),
                          [](const auto& at) { return levelgrid[at.first][at.second].door; });
    keys1 = keys2 = static_cast<int32_t>(targets.size());
    bool pictured = false;
    for (const auto& [x, y] : targets) {
        SCOPED_TRACE(Format("%s at %d, %d", {name, x, y}));
        SetDownBeside(x, y);
        if (HasFatalFailure()) return;
        // The camera glides to its place in the cell.
        TickFrame(cFrame);
        ASSERT_FALSE(rfmode || rfqueue[1].active);
        const TGLCoordinates& eye = *Game().mcam->Position();
        const float back = (20.0f * playerx - eye.X()) * lookdirx + (20.0f * playery - eye.Y()) * lookdiry;
        EXPECT_GT(back, 5) << "the eye stands near the middle of its cell";
        EXPECT_LE(back, 10) << "the eye stands behind its cell";
        if (!pictured) {
            pictured = true;
            StepFrames(1, 1.0 / 60);
            SavePicture(*Snapshot(), "levelview-adjacent-" + GetParam() + ".png");
        }
        PressKey(VK_SPACE);
        const bool nothing =
            (rfmode && rftitle == strarr[494]) || (rfqueue[1].active && rfqueue[1].ttl_text == strarr[494]);
        EXPECT_FALSE(nothing) << "Space found nothing";
        for (int n = 0; n < 20 && (rfmode || rfqueue[1].active); ++n) {
            if (rfmode) Game().RequestFormSecond();
            TickFrame(cFrame);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(EveryLevel, GameAdjacency,
                         ::testing::Values("Cellar", "Crypt", "Generated", "Grotto", "SunkenHall"));

// What stands in the player's own cell never covers his view: on each demo level, from inside every walkable cell
// that holds an object (its sprite: an altar, a sign, a shrine, a lever, a barrel or a ring; a door; a wall mesh
// over the passage; grass; a free mesh or sprite), the eye where the game puts it after each turn, the objects of
// that cell cover a small share of the view at most. From the back of the cell, where the eye stands, its sprite
// stood eight units before the eye and filled the view each way. A picture from inside each such cell is kept,
// facing the first way. The cells of a level are taken in parts, every cOwnCellParts-th one a test, so that each
// test stays short.
constexpr int32_t cOwnCellParts = 14;
class GameOwnCell : public GameLevelView, public ::testing::WithParamInterface<std::tuple<std::string, int32_t>> {
protected:
    // Every level played once, so that what each loads for the first time is not paid by its first test alone.
    static void SetUpTestSuite()
    {
        GameLevelView::SetUpTestSuite();
        PlayBeforeTheTests([] {
            for (const auto& entry : vLevelsToWalk) {
                const auto& [name, from, seed] = entry.second;
                Play(name, from, seed);
            }
        });
    }
    // The camera settled where the game puts it: the eye behind the middle of the player's cell, facing his way.
    static bool Settled()
    {
        const TGLCoordinates& at = *Game().mcam->Position();
        const TGLCoordinates& looking = *Game().mcam->Direction();
        return at.X() == static_cast<float>(camtx) && at.Y() == static_cast<float>(camty) &&
               looking.X() == static_cast<float>(lookdirx) && looking.Y() == static_cast<float>(lookdiry);
    }
    // The player turned by the turns a key makes until he faces side, and the frames until the camera settles.
    static void TurnTo(int32_t side)
    {
        while (lookside != side) Game().PlayerTurn(1);
        for (int32_t n = 0; n < 20 && !(Settled() && lookdirx == Dir(side).first && lookdiry == Dir(side).second); ++n)
            TickFrame(cFrame);
    }
    static std::pair<int32_t, int32_t> Dir(int32_t side)
    {
        std::pair<int32_t, int32_t> d;
        TForm1::GetDirsFromLookside(side, d.first, d.second);
        return d;
    }
    // The objects standing in cell (x, y): its sprite, door, wall mesh, chest and grass, and the free meshes and
    // sprites placed in it.
    static std::set<TGLBaseSceneObject*> ObjectsIn(int32_t x, int32_t y)
    {
        std::set<TGLBaseSceneObject*> own = {cellsprites[x][y], celldoors[x][y], cellwalls[x][y], cellchests[x][y]};
        for (int32_t k = 0; k <= cellgrass[x][y].High(); ++k) own.insert(cellgrass[x][y][k]);
        const auto in = [x, y](double wx, double wy) { return std::lrint(wx / 20) == x && std::lrint(wy / 20) == y; };
        for (int32_t i = 0; i <= freemeshes.High(); ++i)
            if (in(freemeshes[i].x, freemeshes[i].y)) own.insert(fmeshobjs[i]);
        for (int32_t i = 0; i <= freesprites.High(); ++i)
            if (in(freesprites[i].x, freesprites[i].y)) own.insert(fspriteobjs[i]);
        own.erase(nullptr);
        return own;
    }
    // The share of the small frame that the objects standing in cell (x, y) cover as the game shows them: the
    // level drawn with them alone (and its lights), on a clear colour no level has.
    static double ShareOf(const std::set<TGLBaseSceneObject*>& own)
    {
        constexpr TColor cMagenta = 0xFF00FF;
        std::vector<std::pair<TGLBaseSceneObject*, bool>> others;
        TGLBaseSceneObject& level = *Game().shadowz;
        for (int32_t k = 0; k < level.Count(); ++k) {
            TGLBaseSceneObject* object = level.Children(k);
            if (own.contains(object) || dynamic_cast<TGLLightSource*>(object)) continue;
            others.emplace_back(object, object->Visible());
        }
        for (TGLBaseSceneObject* object : {static_cast<TGLBaseSceneObject*>(Game().GLSkyBox1),
                                           static_cast<TGLBaseSceneObject*>(Game().fogwall)})
            others.emplace_back(object, object->Visible());
        for (const auto& [object, visible] : others) object->SetVisible(false);
        const std::unique_ptr<TGLImage> frame = SmallFrame(cMagenta);
        for (const auto& [object, visible] : others) object->SetVisible(visible);
        int32_t covered = 0;
        const int32_t all = frame->Width() * frame->Height();
        for (int32_t row = 0; row < frame->Height(); ++row)
            for (int32_t column = 0; column < frame->Width(); ++column) {
                const uint8_t* p = frame->ScanLine(row) + column * 4;
                covered += !(p[0] == 255 && p[1] == 0 && p[2] == 255);
            }
        return static_cast<double>(covered) / all;
    }
};

TEST_P(GameOwnCell, WhatStandsInThePlayersCellLeavesTheViewOpen)
{
    const auto& [level, part] = GetParam();
    const auto& [name, from, seed] = vLevelsToWalk.at(level);
    Play(name, from, seed);
    OpenTheLevel();
    std::vector<std::pair<int32_t, int32_t>> held; // the cells that hold an object, the player may stand in
    for (int32_t x = 0; x <= mapmaxx; ++x)
        for (int32_t y = 0; y <= mapmaxy; ++y) {
            const lcell& cell = levelgrid[x][y];
            if (cell.passable && !cell.ignored && (cell.spritename != "0" || HoldsSomethingBuilt(x, y)))
                held.emplace_back(x, y);
        }
    ASSERT_FALSE(held.empty()) << "no cell holds an object";
    // Each part looks at its share of the cells; a level with fewer such cells than parts gives its later parts a cell
    // again, so that no part finds none.
    for (std::size_t i = static_cast<std::size_t>(part) % held.size(); i < held.size(); i += cOwnCellParts) {
        const auto [x, y] = held[i];
        SCOPED_TRACE(Format("%s, from inside %d, %d", {level, x, y}));
        StandAt(x, y, viewdist);
        const std::set<TGLBaseSceneObject*> own = ObjectsIn(x, y);
        for (int32_t side = 0; side < 4; ++side) {
            TurnTo(side);
            ASSERT_TRUE(Settled()) << "the camera did not settle facing way " << side;
            EXPECT_LT(ShareOf(own), 0.2)
                << "way " << side << ": what stands in the cell covers that share of the view";
            if (side == 0) {
                TBitmap picture;
                SmallFrame(Game().VAVodadViewer1->Buffer()->BackgroundColor(), 2)->AssignToBitmap(&picture);
                SavePicture(picture, Format("owncell-%s-%d-%d.png", {level, x, y}));
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(EveryLevel, GameOwnCell,
                         ::testing::Combine(::testing::Values("Cellar", "Crypt", "Generated", "Grotto", "SunkenHall"),
                                            ::testing::Range(0, cOwnCellParts)));

#define WALK_SUITE(name)                                                                                              \
    INSTANTIATE_TEST_SUITE_P(name, GameLevelWalk,                                                                      \
                             ::testing::Combine(::testing::Values(vLevelsToWalk.at(#name)), ::testing::Bool(),         \
                                                ::testing::Range(0, 2)))
WALK_SUITE(Cellar);
WALK_SUITE(Crypt);
WALK_SUITE(Generated);
WALK_SUITE(Grotto);
WALK_SUITE(SunkenHall);
#undef WALK_SUITE

} // namespace
