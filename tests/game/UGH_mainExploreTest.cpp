// Exploration on an unshown main window over a small level of its own: stepping and its refusals, the encounter
// gate, doors and chests with their keys, the twenty kinds of events, event scripts, searching, turning and the
// camera's glide.
#include "UGH_main.h"

#include "GLCoordinates.h"
#include "GLHUDObjects.h"
#include "GLMaterial.h"
#include "GLObjects.h"
#include "GLTexture.h"
#include "GLWin32Viewer.h"
#include "RandomGenerator.h"
#include "UGH_data.h"
#include "VAVodad.h"
#include "VirtualKeys.h"
#include "ZODLog.h"

#include "MainWindowLevel.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

using TMessage = std::pair<int32_t, int32_t>;

// A 10 x 10 level open inside its border, the player on (5, 5) facing +x with the camera on him and looking
// his way, stepping at 400 (half a second a cell).
class Exploration : public MainWindowLevel {
protected:
    // Runs before every test and resets the shared game state that an earlier test may have
    // changed. OpenLevel(9, 9) sets 9 as the highest index on each axis, which gives the 10 x 10
    // grid: the minimap test counts 10 cells a side, and the "beyond the map" case uses x = 10.
    void SetUp() override
    {
        // Runs first because Place, at the end, moves form->mcam, and the form comes from the base
        // fixture.
        MainWindowLevel::SetUp();
        OpenLevel(9, 9);
        levelbusy = false;
        // The glide runs at movespeed / 10 units a second. At 400 that is 40 units a second, so a
        // 20-unit cell takes 0.5 s, which is 4 units per 0.1 s frame in the camera test.
        movespeed = 400;
        turnspeed = 10;
        // Both coordinates lie off the grid, so no step lands on the exit and asks to leave the
        // level unless a test sets the exit itself.
        exitx = exity = -1;
        camsnap = false;
        rfmode = false;     // no request on screen: one blocks the turns (a test shows one)
        mouseheld = false;  // no drag turning the view (a click test may leave the button down)
        // The centre cell keeps a step in any direction inside the open interior.
        Place(5, 5);
    }

    // The player on cell (x, y) facing east, the camera at rest where the game keeps it: the eye at the back of the
    // cell, cEyeBack units behind its middle.
    static constexpr int32_t cEyeBack = 8;
    // Puts the camera exactly at rest on its rest point. MovePlayer refuses a step while the
    // camera's x differs from camtx, as the "gliding" case shows by moving it to 95.
    void Place(int32_t x, int32_t y)
    {
        PlaceAt(x, y);
        // Cells are 20 units apart, so for x = 5 the rest point is 100 - 8 = 92, and for x = 6 it
        // is 112.
        camtx = 20 * x - cEyeBack;
        form->mcam->Position()->SetX(static_cast<float>(camtx));
        form->mcam->Direction()->SetVector(1, 0, 0);
        form->mcam->Up()->SetVector(0, 0, 1);
    }

    // The queued requests as (title, text) numbers of their localised texts.
    static std::vector<TMessage> Messages()
    {
        // Reads from slot 1 and stops at the first inactive slot, so slot 0 is never looked at,
        // and an inactive gap hides every request after it.
        std::vector<TMessage> messages;
        for (int32_t k = 1; rfqueue[k].active; ++k)
            messages.emplace_back(TextNumber(rfqueue[k].ttl_text), TextNumber(rfqueue[k].main_text));
        return messages;
    }
    // n for the text "s<n>", -1 for any other; a line added under the text (a card's name) is not looked at.
    static int32_t TextNumber(const std::string& text)
    {
        int32_t n = -1;
        // Only the text up to the first CR or LF counts. For example, "s303\r\nBolt" becomes
        // "s303", giving 303. A text without a line break is taken whole.
        const std::string_view first = std::string_view(text).substr(0, text.find_first_of("\r\n"));
        // The text needs at least one character after the 's' that TryStrToInt accepts. "s" alone,
        // "Title" or "The gate" give -1.
        const bool numbered = first.size() > 1 && first[0] == 's' && TryStrToInt(first.substr(1), n);
        return numbered ? n : -1;
    }
    static void ClearRequests()
    {
        // Every slot is cleared, not just the first, so Messages() starts empty even after several
        // queued requests.
        for (rqftp& request : rfqueue) request.active = false;
    }

    // Marks a cell with an event. The two parameters go into doorno and chestno, which the events
    // read as their first and second parameters; for example, a teleport of (7, 7) sends the
    // player to cell (7, 7).
    static void SetEvent(int32_t x, int32_t y, int32_t type, int32_t p1, int32_t p2)
    {
        lcell& cell = levelgrid[x][y];
        cell.trap = true;
        cell.traptype = type;
        cell.doorno = p1;
        cell.chestno = p2;
    }
};

// ---- Stepping ----

TEST_F(Exploration, AStepIsRefusedByAClosedTargetABlockedEdgeOfTheCellLeftAGlidingCameraOrTheMapsEnd)
{
    struct TCase {
        const char* name;
        int32_t kx, ky;
        void (*prepare)(TForm1&);
        bool moves;
    };
    // Each case changes one thing through prepare and says whether a step of (kx, ky) from (5, 5)
    // goes through. The results show that a cell's own blockx2 stops a step in +x and its blocky1
    // of -1 stops a step in -y, while the target's blockx1 does not stop a step coming from -x.
    const TCase cases[] = {
        {"open", 1, 0, [](TForm1&) {}, true},
        {"impassable", 1, 0, [](TForm1&) { levelgrid[6][5].passable = false; }, false},
        {"own blockx2", 1, 0, [](TForm1&) { levelgrid[5][5].blockx2 = 1; }, false},
        {"neighbour's blockx1", 1, 0, [](TForm1&) { levelgrid[6][5].blockx1 = -1; }, true},
        {"own blocky1", 0, -1, [](TForm1&) { levelgrid[5][5].blocky1 = -1; }, false},
        {"gliding", 1, 0, [](TForm1& f) { f.mcam->Position()->SetX(95); }, false},
        {"beyond the map", 5, 0, [](TForm1&) { levelgrid[10][5].passable = true; }, false},
    };
    // Each case starts on a fresh level, so the change made by an earlier case does not leak into
    // a later one.
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        OpenLevel(9, 9);
        // The block fields of (5, 5) are cleared by hand, so a blocked edge only appears when a
        // case sets it.
        levelgrid[5][5].blockx1 = levelgrid[5][5].blockx2 = levelgrid[5][5].blocky1 = 0;
        Place(5, 5);
        levelsteps = 0;
        // Runs after Place, so the camera shift of the "gliding" case is not put back to the rest
        // point before the step.
        c.prepare(*form);
        // The third argument is the encounter draw. At 100 it is above the limit of 5 that the
        // encounter test finds, so no battle cuts into the step.
        form->MovePlayer(c.kx, c.ky, 100);
        EXPECT_EQ(playerx != 5 || playery != 5, c.moves);
        EXPECT_EQ(levelsteps, c.moves ? 1 : 0);
        if (c.moves) {
            // lastpx keeps the x of the cell that was left.
            EXPECT_EQ(lastpx, 5);
            // The rest point moves to the new cell at once (112 for x = 6), while the camera
            // itself still has to glide there.
            EXPECT_EQ(camtx, 20 * playerx - cEyeBack);
            EXPECT_TRUE(explored[playerx][playery]);
        }
    }
}

TEST_F(Exploration, TheStepCountStopsAtTheTopASavedGameHolds)
{
    // A save refuses more than a million steps on a level; a count that passed it made a save that cannot load.
    for (const int32_t before : {999999, 1000000}) {
        // Before 999999 the step reaches the cap of 1000000. Before 1000000 the count is held at
        // the cap, yet in both cases the step is still taken.
        SCOPED_TRACE(before);
        OpenLevel(9, 9);
        Place(5, 5);
        levelsteps = before;
        form->MovePlayer(1, 0, 100);
        EXPECT_EQ(playerx, 6);
        EXPECT_EQ(levelsteps, 1000000);
    }
}

TEST_F(Exploration, ARandomEncounterNeedsALowDrawAFifthStepAndACellWithoutAnEvent)
{
    struct TCase {
        const char* name;
        int32_t rs, encstepsBefore;
        bool eventCell;
        int32_t encstepsAfter;
    };
    // The cases show that all three conditions are needed. A draw of 5 with four steps already
    // taken resets encsteps to 0 for the encounter. A draw of 6, a third step, or a target cell
    // with an event only adds to the count.
    for (const TCase& c : {TCase{"encounter", 5, 4, false, 0}, TCase{"draw above 5", 6, 4, false, 5},
                           TCase{"fourth step", 0, 3, false, 4}, TCase{"event cell", 0, 4, true, 5}}) {
        SCOPED_TRACE(c.name);
        Place(5, 5);
        // The event flag is set on the target cell (6, 5), not on the cell being left.
        levelgrid[6][5].trap = c.eventCell;
        encsteps = c.encstepsBefore;
        form->MovePlayer(1, 0, c.rs);
        EXPECT_EQ(playerx, 6);
        EXPECT_EQ(encsteps, c.encstepsAfter);
    }
}

TEST_F(Exploration, AStepRedrawsTheMinimapWhileItShows)
{
    // The blank picture is 1 pixel wide. A redrawn map is 20 pixels per cell, so a 10-cell side
    // gives 200.
    auto* image = static_cast<TGLPictureImage*>(form->minimap->Material()->Texture()->Image());
    form->minimap->SetVisible(false);
    form->MovePlayer(1, 0, 100);
    ASSERT_EQ(playerx, 6);
    EXPECT_EQ(image->Picture()->Width(), 1) << "a hidden minimap keeps its blank picture";
    form->minimap->SetVisible(true);
    // The first step left the player on (6, 5), so he is moved back before the second step.
    Place(5, 5);
    form->MovePlayer(1, 0, 100);
    ASSERT_EQ(playerx, 6);
    EXPECT_EQ(image->Picture()->Width(), 20 * 10) << "the map's 10 cells a side, as the step left them";
}

TEST_F(Exploration, TheExitCellAsksWhetherToLeaveTheLevel)
{
    // The exit is put on the step's target cell.
    exitx = 6;
    exity = 5;
    form->MovePlayer(1, 0, 100);
    ASSERT_TRUE(rfqueue[1].active);
    EXPECT_EQ(rfqueue[1].ttl_text, "s9");
    EXPECT_EQ(rfqueue[1].main_text, "s10");
    EXPECT_EQ(rfqueue[1].tp, 1);
    // fcase is the case that the answer is handled under; the next test finds rfcase at 3 after
    // the request is displayed.
    EXPECT_EQ(rfqueue[1].fcase, 3);
}

// Enter on the exit asks again after the question was answered Cancel; off the exit, or under a request, it asks
// nothing more.
TEST_F(Exploration, EnterOnTheExitAsksAgain)
{
    exitx = 6;
    exity = 5;
    // The key goes down and then up, as in a real press.
    const auto enter = [this] {
        uint16_t key = VK_RETURN;
        form->FormKeyDown(nullptr, key, {});
        form->FormKeyUp(nullptr, key, {});
    };
    form->MovePlayer(1, 0, 100);
    // Showing the request takes it off the queue and moves its case into rfcase.
    form->DisplayRequestForm();
    ASSERT_EQ(rfcase, 3);
    // Answers with the second button. Slot 1 is then free, so any request seen afterwards must
    // come from the Enter press.
    form->RequestFormSecond();
    ASSERT_FALSE(rfqueue[1].active);
    enter();
    ASSERT_TRUE(rfqueue[1].active);
    EXPECT_EQ(rfqueue[1].fcase, 3);
    EXPECT_EQ(rfqueue[1].tp, 1);
    // The queue is emptied and the player moved off the exit, so an Enter there is expected to
    // queue nothing.
    ClearRequests();
    Place(5, 5);
    enter();
    EXPECT_FALSE(rfqueue[1].active);
}

// An altar answered either way asks no more when its cell is entered again: its event is spent.
TEST_F(Exploration, AnAnsweredAltarAsksNoMore)
{
    // Types 12 and 18 are both altars and are checked the same way: they are answered once and
    // must then stay silent.
    for (const int32_t type : {12, 18}) {
        SCOPED_TRACE(type);
        ClearRequests();
        // A default character each pass means the first altar's answer cannot change what the
        // second one offers. A spec of 1 gets a refusal instead, as a later test shows.
        player = character();
        Place(5, 5);
        SetEvent(6, 5, type, 3, 0);
        form->MovePlayer(1, 0, 100);
        form->DisplayRequestForm();
        ASSERT_TRUE(rfmode);
        form->RequestFormSecond();
        // Answering spends the event: the cell's flag is cleared whichever button was used.
        EXPECT_FALSE(levelgrid[6][5].trap);
        Place(5, 5);
        form->MovePlayer(1, 0, 100);
        EXPECT_FALSE(rfqueue[1].active);
    }
}

TEST_F(Exploration, AMissingEventTextIsLoggedAndTheStepGoesOn)
{
    // Event type 9 with parameter 42 needs txt_42_h.txt, which is never written.
    SetEvent(6, 5, 9, 42, 0);
    TGLLogCapture log;
    form->MovePlayer(1, 0, 100);
    EXPECT_EQ(playerx, 6);
    EXPECT_EQ(levelsteps, 1);
    EXPECT_TRUE(Messages().empty());
    EXPECT_TRUE(log.Contains("txt_42_h.txt"));
}

// ---- Camera ----

TEST_F(Exploration, AtMovespeed400ACellTakesHalfASecondAndStepsAskedMeanwhileFollowInTurn)
{
    form->MovePlayer(1, 0, 100);
    ASSERT_EQ(playerx, 6);
    // Asked three times while the camera glides: east, south, east; each waits its turn.
    const std::pair<int32_t, int32_t> asked[] = {{1, 0}, {0, 1}, {1, 0}};
    // Worked numbers: after the step, camtx is 112 and the camera is at 92. Each 0.1 s frame adds
    // 4 units (96, 100, 104, 108), and the three steps asked in frames 1 to 3 wait instead of
    // moving the player.
    for (int frame = 1; frame <= 4; ++frame) {
        form->PositionCamera(0.1);
        EXPECT_FLOAT_EQ(form->mcam->Position()->X(), 100.0f - cEyeBack + 4 * 10 * frame * 0.1f);
        if (frame <= 3) form->MovePlayer(asked[frame - 1].first, asked[frame - 1].second, 100);
        EXPECT_EQ(playerx, 6) << "frame " << frame;
    }
    form->PositionCamera(0.1);
    // The fifth frame lands exactly on 112 without overshooting. The first waiting step is taken
    // right then, so x becomes 7 and two steps are counted.
    EXPECT_EQ(form->mcam->Position()->X(), 120.0f - cEyeBack);
    EXPECT_EQ(std::make_tuple(playerx, playery, levelsteps), std::make_tuple(7, 5, 2)) << "taken as the glide ends";
    for (int frame = 0; frame < 5; ++frame) form->PositionCamera(0.1);
    // Another 0.5 s glides to 132, and the waiting south step is then taken.
    EXPECT_EQ(std::make_tuple(playerx, playery), std::make_tuple(7, 6));
    for (int frame = 0; frame < 20; ++frame) form->PositionCamera(0.1);
    // After the third step the queue is empty, so only the three presses moved the player, even
    // with 2 s of frames.
    EXPECT_EQ(std::make_tuple(playerx, playery, levelsteps), std::make_tuple(8, 6, 4)) << "one step per press";

    // A held key's repeats wait only while no step waits: let go, the player stops one cell on.
    form->MovePlayer(-1, 0, 100);
    // The press from (8, 6) moves at once to 7. The first repeat waits, because no other step is
    // waiting. The four repeats after it are dropped, because one already waits. So the player
    // ends on 6.
    for (int n = 0; n < 5; ++n) form->MovePlayer(-1, 0, 100, true);
    for (int frame = 0; frame < 20; ++frame) form->PositionCamera(0.1);
    EXPECT_EQ(playerx, 6);
}

TEST_F(Exploration, AWaitingStepGivesWayToWhatTheStepBeforeBrought)
{
    struct TCase {
        const char* name;
        void (*happen)();
    };
    // Each case changes the game after the first step has begun, with the second step already
    // waiting.
    const TCase cases[] = {
        {"a message waits", [] { rfqueue[1].active = true; }},
        {"a battle is queued", [] { battlelist[0] = 0; }},
        {"the menu opened", [] { mmmode = true; }},
        {"another level", [] { ++levelserial; }},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        OpenLevel(9, 9);
        Place(5, 5);
        form->MovePlayer(1, 0, 100);
        form->MovePlayer(1, 0, 100);
        c.happen();
        // One second finishes the glide. This is where the waiting step would be taken, but the
        // change made by the case drops it.
        form->PositionCamera(1.0);
        // The message, the battle and the menu are undone, so only a step that had been kept could
        // still move the player on the next call.
        ClearRequests();
        battlelist.Fill(-2);
        mmmode = false;
        EXPECT_EQ(playerx, 6);
        form->PositionCamera(1.0);
        EXPECT_EQ(playerx, 6) << "dropped, not kept for later";
    }
}

TEST_F(Exploration, AMovespeedBelowOneGlidesAsOne)
{
    // A speed of 0 glides as if it were 1, which is 0.1 units in one second by movespeed / 10.
    movespeed = 0;
    form->MovePlayer(1, 0, 100);
    form->PositionCamera(1.0);
    EXPECT_FLOAT_EQ(form->mcam->Position()->X(), 100.0f - cEyeBack + 0.1f);
}

TEST_F(Exploration, TheCameraRisesToARaisedCellAndSnapsThereAfterATeleport)
{
    levelgrid[7][7].plz = 3;
    // A teleport event on (6, 5) sends the player to (7, 7), a cell with plz 3.
    SetEvent(6, 5, 8, 7, 7);
    form->MovePlayer(1, 0, 100);
    EXPECT_EQ(playerx, 7);
    EXPECT_EQ(playery, 7);
    // The teleport turns the player to facing 0.
    EXPECT_EQ(lookside, 0);
    EXPECT_EQ(glowtime, 1.0);
    // The teleport's flag stays, matching type 8 in the events table, where it is never cleared.
    EXPECT_TRUE(levelgrid[6][5].trap);
    form->PositionCamera(0.01);
    const TGLCoordinates* camera = form->mcam->Position();
    // x and y jump straight to the new rest point (140 - 8 and 140), while the height still has to
    // rise.
    EXPECT_EQ(camera->X(), 140.0f - cEyeBack);
    EXPECT_EQ(camera->Y(), 140.0f);
    // The snap is used by a single frame.
    EXPECT_FALSE(camsnap);
    EXPECT_FLOAT_EQ(camera->Z(), 0.4f);
    for (int frame = 0; frame < 10; ++frame) form->PositionCamera(0.1);
    // After 1 s of frames the camera has reached the raised cell's height of 3.
    EXPECT_EQ(camera->Z(), 3.0f);
    form->PositionLight();
    // The light stands just before the middle of the cell, where the player stands, not before the eye.
    EXPECT_EQ(form->playerlight->Position()->X(), 142.0f);
    // The light takes the cell's raised height too.
    EXPECT_EQ(form->playerlight->Position()->Z(), 3.0f);
}

TEST_F(Exploration, TheEditorsTopViewLooksDownOnTheCursorCellWithoutFogAndTheGameViewHasFog)
{
    fogdist = 90;
    camdist = 240;
    viewdist = 5;
    editview = true;
    edcurx = 3;
    edcury = 7;
    // In the editor view the camera sits over the middle of the cursor cell (20 * 3 = 60, 20 * 7 =
    // 140), at height 300, looking straight down. The player is moved to the cursor cell.
    form->PositionCamera(0.01);
    const TGLCoordinates* camera = form->mcam->Position();
    EXPECT_EQ(camera->X(), 60.0f);
    EXPECT_EQ(camera->Y(), 140.0f);
    EXPECT_EQ(camera->Z(), 300.0f);
    EXPECT_EQ(form->mcam->Direction()->Z(), -1.0f);
    EXPECT_EQ(playerx, 3);
    EXPECT_EQ(playery, 7);
    TVAVodadBuffer* buffer = form->VAVodadViewer1->Buffer();
    EXPECT_FALSE(buffer->FogEnable());
    editview = false;
    form->PositionCamera(0.01);
    EXPECT_TRUE(buffer->FogEnable());
    // The fog ends at the smaller of fogdist and (viewdist + 0.5) * 20. With viewdist 5 that is
    // 110, so fogdist's 90 is used; 3 gives 70 and 1 gives 30.
    EXPECT_EQ(buffer->FogEnvironment()->FogEnd(), 90.0f);
    // The camera's depth of view comes from camdist.
    EXPECT_EQ(form->mcam->DepthOfView(), 240.0f);
    EXPECT_EQ(form->mcam->Up()->Z(), 1.0f);
    // A shorter view distance draws the cells up to three away: the fog is full where the first cell left out
    // begins, three and a half cells away, at 70; at a distance of one the cell ahead shows, to 30.
    viewdist = 3;
    form->PositionCamera(0.01);
    EXPECT_EQ(buffer->FogEnvironment()->FogEnd(), 70.0f);
    viewdist = 1;
    form->PositionCamera(0.01);
    EXPECT_EQ(buffer->FogEnvironment()->FogEnd(), 30.0f);
}

// ---- Turning ----

TEST_F(Exploration, TurningWrapsRoundTheFourFacings)
{
    struct TCase {
        int32_t from, by, to;
    };
    // Facings wrap modulo 4: 3 + 1 gives 0, 0 - 1 gives 3, 1 + 2 gives 3, and 2 - 3 gives -1,
    // which wraps to 3. Every turn sets turnpending.
    for (const TCase& c : {TCase{3, 1, 0}, TCase{0, -1, 3}, TCase{1, 2, 3}, TCase{2, -3, 3}}) {
        lookside = c.from;
        turnpending = false;
        form->PlayerTurn(c.by);
        EXPECT_EQ(lookside, c.to) << c.from << " by " << c.by;
        EXPECT_TRUE(turnpending);
    }
    // While a request is on screen PlayerTurnC does nothing, so the facing stays at the last
    // case's 3.
    rfmode = true;
    form->PlayerTurnC(1);
    EXPECT_EQ(lookside, 3);
}

TEST_F(Exploration, TheViewTurnsTowardTheNewFacingAndRefreshesWhenItGetsThere)
{
    // From facing 0 (+x), one turn gives facing 1, whose direction is -y.
    form->PlayerTurn(1);
    form->PositionCamera(0.1);
    EXPECT_EQ(lookdirx, 0);
    EXPECT_EQ(lookdiry, -1);
    EXPECT_TRUE(turnpending);
    const TGLCoordinates* direction = form->mcam->Direction();
    // After one frame the view is only part of the way round, still pointing partly along +x.
    EXPECT_LT(direction->Y(), 0.0f);
    EXPECT_GT(direction->X(), 0.0f);
    int frames = 1;
    // The cap of 100 frames keeps the loop from running forever if the turn never ends.
    while (turnpending && frames < 100) {
        form->PositionCamera(0.1);
        ++frames;
    }
    EXPECT_FALSE(turnpending);
    EXPECT_EQ(direction->X(), 0.0f);
    EXPECT_EQ(direction->Y(), -1.0f);
    EXPECT_EQ(direction->Z(), 0.0f);
    // At turnspeed 10 the quarter turn takes more than five 0.1 s frames, and it ends exactly on
    // (0, -1, 0).
    EXPECT_GT(frames, 5);
}

TEST_F(Exploration, TwoQuickTurnsSnapTheViewToTheFacingBehind)
{
    // Two turns before any frame face the player backwards. The first frame then snaps the view to
    // -x and ends the turn instead of gliding.
    form->PlayerTurn(1);
    form->PlayerTurn(1);
    form->PositionCamera(0.01);
    EXPECT_EQ(form->mcam->Direction()->X(), -1.0f);
    EXPECT_EQ(form->mcam->Direction()->Y(), 0.0f);
    EXPECT_FALSE(turnpending);
}

TEST_F(Exploration, DraggingTurnsTheCameraAndTheFacingFollowsAlongTheGrid)
{
    mouseheld = true;
    prevmx = 0;
    // A drag of 900 from prevmx turns a quarter. The facing snaps to the nearest grid direction;
    // -y is facing 1 and +y is facing 3.
    curmx = 900; // a quarter turn
    form->PositionCamera(0.01);
    EXPECT_EQ(lookdirx, 0);
    EXPECT_EQ(std::abs(lookdiry), 1);
    EXPECT_EQ(lookside, lookdiry == -1 ? 1 : 3);
    // The button is let go, so later frames in this test do not keep turning.
    mouseheld = false;
}

// ---- Doors and chests ----

TEST_F(Exploration, DoorsAndChestsOpenWithTheKeyOfTheirLock)
{
    struct TCase {
        bool chest;
        int32_t power, keys1, keys2;
        bool opens;
        int32_t keys1After, keys2After;
        std::vector<TMessage> locked;
    };
    // Power 1 (silver, as the search texts name it) takes a keys1 key, and power 2 (gold) takes a
    // keys2 key. Opening uses one key, and a key of the other kind does not help. For example, a
    // gold lock with two keys2 opens and leaves one. A refused door says 20 or 22; a refused chest
    // says 23 or 24.
    const TCase cases[] = {
        {false, 0, 0, 0, true, 0, 0, {}},
        {false, 1, 0, 1, false, 0, 1, {{19, 20}}},
        {false, 1, 1, 0, true, 0, 0, {}},
        {false, 2, 1, 0, false, 1, 0, {{21, 22}}},
        {false, 2, 0, 2, true, 0, 1, {}},
        {true, 1, 0, 0, false, 0, 0, {{19, 23}}},
        {true, 2, 1, 0, false, 1, 0, {{21, 24}}},
        {true, 0, 0, 0, true, -1, -1, {}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE((c.chest ? "chest, power " : "door, power ") + std::to_string(c.power) + ", keys " +
                     std::to_string(c.keys1) + "/" + std::to_string(c.keys2));
        ClearRequests();
        lcell& cell = levelgrid[6][5];
        // A closed door or chest is impassable; opening it makes the cell passable.
        cell.passable = false;
        cell.door = !c.chest;
        cell.chest = c.chest;
        cell.power = c.power;
        keys1 = c.keys1;
        keys2 = c.keys2;
        form->ActivateCell(6, 5);
        EXPECT_EQ(cell.passable, c.opens);
        // An opened chest may hold a key; only the locked outcomes are fixed here.
        if (c.keys1After >= 0) {
            EXPECT_EQ(keys1, c.keys1After);
        }
        if (c.keys2After >= 0) {
            EXPECT_EQ(keys2, c.keys2After);
        }
        if (!c.opens) {
            EXPECT_EQ(Messages(), c.locked);
        }
    }
}

TEST_F(Exploration, ChestsGiveByTheirDrawsAndLockedOnesHoldBetterThings)
{
    // Seeds chosen for their outcomes under the program's one generator. A card (kind 3) is announced as a
    // found card; an item from the loot list (kind 5) by the item stock.
    struct TCase {
        uint32_t seed;
        int32_t power;
        std::vector<TMessage> messages;
        int32_t keys1, keys2;
        int32_t raised; // base attribute raised by 1: 0 bstr .. 3 bend, -1 none
    };
    // The loot list names item 3, so a chest of the loot kind has something to give and says 303.
    folder.Write("items/lootlist.txt", "3\r\n");
    const int32_t cardsBefore = cardcount;
    // With one card in the table, a found card can only go into spellbook[0].
    cardcount = 1;
    const TCase cases[] = {
        {1, 0, {{25, 30}}, 0, 0, -1},  {8, 0, {{25, 31}}, 1, 0, -1}, {16, 0, {{25, 32}}, 0, 1, -1},
        {24, 0, {{25, 33}}, 0, 0, -1}, {5, 0, {{303, -1}}, 0, 0, -1},         {1, 1, {{25, 32}}, 0, 1, -1},
        {12, 1, {{25, 26}}, 0, 0, 0},  {3, 1, {{25, 27}}, 0, 0, 1},  {1, 2, {{25, 33}}, 0, 0, -1},
        {20, 2, {{25, 28}}, 0, 0, 2},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE("seed " + std::to_string(c.seed) + ", power " + std::to_string(c.power));
        ClearRequests();
        player.bstr = player.bint = player.bspd = player.bend = 0;
        player.spellbook.Fill(false);
        player.manamax = 10; // the card's cost of 0 is below it
        // The lock's own key is given and then used up, so the expected key counts are only what
        // the chest itself gave. For example, with seed 8 a plain chest gives a keys1 key with
        // text 31.
        keys1 = c.power == 1 ? 1 : 0;
        keys2 = c.power == 2 ? 1 : 0;
        lcell& cell = levelgrid[6][5];
        cell.passable = false;
        cell.chest = true;
        cell.power = c.power;
        // Seeding just before the chest opens makes its draws those of the seed.
        SetRandSeed(c.seed);
        form->ActivateCell(6, 5);
        EXPECT_TRUE(cell.passable);
        EXPECT_EQ(Messages(), c.messages);
        EXPECT_EQ(keys1, c.keys1);
        EXPECT_EQ(keys2, c.keys2);
        const int32_t attributes[4] = {player.bstr, player.bint, player.bspd, player.bend};
        // Only the locked chests raise an attribute, and texts 26, 27 and 28 go with strength,
        // intelligence and speed.
        for (int32_t b = 0; b < 4; ++b) EXPECT_EQ(attributes[b], b == c.raised ? 1 : 0) << "attribute " << b;
        const bool card = c.messages == std::vector<TMessage>{{25, 33}};
        EXPECT_EQ(player.spellbook[0], card) << "the card found is the table's only one";
    }
    cardcount = cardsBefore;
}

TEST_F(Exploration, AChestOfTheLootKindWithoutALootListIsEmpty)
{
    struct TCase {
        const char* list;
        bool empty;
    };
    for (const TCase& c : {TCase{nullptr, true}, TCase{"", true}, TCase{"sword\r\n", true}, TCase{"3\r\n", false}}) {
        SCOPED_TRACE(c.list ? c.list : "no list");
        // Without a list nothing is written. An empty list or a line that is not a number leaves
        // the loot kind as empty as having no list.
        if (c.list) folder.Write("items/lootlist.txt", c.list);
        bool seen = false;
        // Draw until the chest is of the loot kind.
        for (uint32_t seed = 1; seed < 200 && !seen; ++seed) {
            SetRandSeed(seed);
            // The test expects a plain chest to spend one Random(4) draw and then pick the loot
            // kind when Random(100) is below 20; the comma drops the first draw.
            const bool loot = (Random(4), Random(100) < 20);
            if (!loot) continue;
            seen = true;
            ClearRequests();
            levelgrid[6][5].passable = false;
            levelgrid[6][5].chest = true;
            levelgrid[6][5].power = 0;
            // Seeding again makes ActivateCell repeat the two draws just tested.
            SetRandSeed(seed);
            form->ActivateCell(6, 5);
            const std::vector<TMessage> expected =
                c.empty ? std::vector<TMessage>{{25, 30}} : std::vector<TMessage>{{303, -1}};
            EXPECT_EQ(Messages(), expected);
        }
        // At least one seed below 200 must have reached the loot kind, or the case tested nothing.
        EXPECT_TRUE(seen);
    }
}

// ---- Events ----

TEST_F(Exploration, EachEventClearsItsFlagByItsRuleAndSaysWhatItSays)
{
    // These files let the text events (9, 10) and the script event (11) with parameter 2 find what
    // they open.
    folder.Write("text/en/txt_2.txt", "Text");
    folder.Write("text/en/txt_2_h.txt", "Title");
    folder.Write("scripts/scr_2.txt", "");
    struct TCase {
        int32_t type;
        bool clears0, clears1;
        std::vector<TMessage> messages; // {-1, -1}: a request of a text not in the table
    };
    const TCase cases[] = {
        {0, false, false, {}},
        {1, true, false, {}},
        {2, true, false, {}},
        {3, true, true, {}},
        {4, true, true, {{0, 0}}},
        {5, true, true, {{25, 31}}},
        {6, true, true, {{25, 32}}},
        {7, false, false, {}},
        {8, false, false, {}},
        {9, false, false, {{-1, -1}}},
        {10, false, false, {{-1, -1}}},
        {11, false, false, {}},
        {12, true, false, {{98, 99}}},
        {13, true, false, {{98, 100}}},
        {14, true, false, {{98, 101}}},
        {15, true, false, {{25, 33}}},
        {16, true, false, {{303, -1}}},
        {17, true, false, {{320, 321}}},
        {18, true, false, {{-1, -1}}},
        {19, true, false, {{384, 385}, {366, -1}}},
    };
    for (const TCase& c : cases) {
        for (const int32_t v : {0, 1}) {
            SCOPED_TRACE("type " + std::to_string(c.type) + ", v " + std::to_string(v));
            ClearRequests();
            player.spellbook[2] = false;
            Place(5, 5);
            SetEvent(3, 3, c.type, 2, 2);
            // (2, 2) is flagged too, so that its clearing can be seen in the v = 1 run. clears0
            // reports on (3, 3) in the v = 0 run, and clears1 on (2, 2) in the v = 1 run.
            levelgrid[2][2].trap = true;
            form->ActivateTrap(c.type, v == 0 ? 3 : 2, v == 0 ? 3 : 2, v);
            // With v = 1 the parameters are the coordinates, so the cell at them is the one cleared.
            EXPECT_EQ(!(v == 0 ? levelgrid[3][3] : levelgrid[2][2]).trap, v == 0 ? c.clears0 : c.clears1)
                << "flag";
            const std::vector<TMessage> messages = Messages();
            ASSERT_EQ(messages.size(), c.messages.size());
            // The attribute altar picks one of four title and text pairs, 11/12 to 17/18, so any
            // of them is accepted.
            if (c.type == 4) {
                EXPECT_TRUE(messages[0] == TMessage(11, 12) || messages[0] == TMessage(13, 14) ||
                            messages[0] == TMessage(15, 16) || messages[0] == TMessage(17, 18));
            } else if (!c.messages.empty() && c.messages[0].first >= 0) {
                EXPECT_EQ(messages, c.messages);
            }
        }
    }
}

TEST_F(Exploration, EventsChangeTheLevelThePlayerAndTheKeys)
{
    struct TCase {
        const char* name;
        int32_t type, p1, p2;
        bool (*holds)();
    };
    const TCase cases[] = {
        {"make passable", 2, 8, 8, [] { return levelgrid[8][8].passable; }},
        {"remove wall", 3, 0, 4, [] { return levelgrid[0][4].passable && !levelgrid[0][4].wall; }},
        {"silver shrine", 5, 0, 0, [] { return keys1 == 1 && levelgrid[3][3].spritename == "empty shrine"; }},
        {"gold shrine elsewhere", 6, 0, 0, [] { return keys2 == 1 && levelgrid[3][3].spritename == "silver shrine"; }},
        {"swap by id", 7, 12, 0,
         [] {
             const lcell& opened = levelgrid[4][4];
             const lcell& walled = levelgrid[6][6];
             return !opened.wall && opened.passable && walled.wall && !walled.passable;
         }},
        {"swap, no such id", 7, 13, 0, [] { return levelgrid[4][4].wall && levelgrid[6][6].passable; }},
        {"teleport outside the map", 8, 10, 4, [] { return playerx == 5 && playery == 5 && glowtime == 0; }},
        {"card stand", 15, 0, 0, [] { return levelgrid[3][3].spritename == "spr_stand_e"; }},
        {"attribute altar", 4, 0, 0, [] { return player.bstr + player.bint + player.bspd + player.bend == 2; }},
        {"attribute altar of a decided gift", 4, 0, 3,
         [] { return player.bspd == 2 && player.bstr + player.bint + player.bend == 0; }},
        {"orb of wisdom", 19, 0, 0, [] { return perkpoints == 1; }},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        OpenLevel(9, 9);
        Place(5, 5);
        keys1 = keys2 = 0;
        glowtime = 0;
        player.bstr = player.bint = player.bspd = player.bend = 0;
        perkpoints = 0;
        // The shrine events go by these three sprite names. A silver shrine gives a keys1 key and
        // becomes the empty shrine. The gold shrine event on a silver sprite still gives keys2 but
        // leaves the sprite.
        rndons[10] = "silver shrine";
        rndons[11] = "gold shrine";
        rndons[12] = "empty shrine";
        levelgrid[3][3].spritename = "silver shrine";
        levelgrid[8][8].passable = false;
        levelgrid[4][4].wall = true;
        levelgrid[4][4].passable = false;
        // Both cells carry id 12, so the swap event for id 12 exchanges their wall and passable
        // states, while id 13 finds neither.
        levelgrid[4][4].textid = 12;
        levelgrid[6][6].textid = 12;
        // Parameters of (10, 4) point off the map, so the teleport does nothing and glowtime stays
        // 0. An altar whose second parameter is 3 puts both of its points into speed.
        SetEvent(3, 3, c.type, c.p1, c.p2);
        form->ActivateCell(3, 3);
        EXPECT_TRUE(c.holds());
    }
}

TEST_F(Exploration, TheAltarOfSilenceHalvesTheStepsRoundingHalvesToEven)
{
    // Halves round to even: 2.5 gives 2, 3.5 gives 4, and 6 halves exactly to 3.
    for (const auto& [before, after] : {std::pair{5, 2}, std::pair{7, 4}, std::pair{6, 3}}) {
        levelsteps = before;
        form->ActivateTrap(17, 0, 0, 1);
        EXPECT_EQ(levelsteps, after) << before;
    }
}

TEST_F(Exploration, AltarsOfferOnlyToTheLivingAndTheRunicAltarByElement)
{
    player.spec = 1;
    // A spec of 1 makes the demonic altar refuse with text 97 instead of offering.
    form->ActivateTrap(13, 0, 0, 1);
    EXPECT_EQ(Messages(), (std::vector<TMessage>{{98, 97}}));
    ClearRequests();
    // The altar names its element.
    player.element = 2;
    // An altar of the player's own element only names it, under fcase 1. One of another element
    // asks instead, with tp 1 and fcase 42. The second request queues behind the first in slot 2.
    form->ActivateTrap(18, 2, 0, 1);
    EXPECT_EQ(rfqueue[1].main_text, "s362 " + TForm1::GetElName(2, strarr) + ". ");
    EXPECT_EQ(rfqueue[1].fcase, 1);
    form->ActivateTrap(18, 3, 0, 1);
    EXPECT_EQ(rfqueue[2].main_text, "s359 " + TForm1::GetElName(3, strarr) + ". s360");
    EXPECT_EQ(rfqueue[2].tp, 1);
    EXPECT_EQ(rfqueue[2].fcase, 42);
}

TEST_F(Exploration, TextAndBookEventsShowTheirFilesWhole)
{
    folder.Write("text/en/txt_4_h.txt", "The gate");
    folder.Write("text/en/txt_4.txt", "Line one\r\nLine two");
    // Type 10 with parameter 4 shows the title and text files as written, line breaks kept, under
    // fcase 10.
    form->ActivateTrap(10, 4, 0, 1);
    ASSERT_TRUE(rfqueue[1].active);
    EXPECT_EQ(rfqueue[1].ttl_text, "The gate");
    EXPECT_EQ(rfqueue[1].main_text, "Line one\r\nLine two");
    EXPECT_EQ(rfqueue[1].fcase, 10);
}

// ---- Event scripts ----

TEST(EventScripts, LinesGoInThreesAndAnIncompleteOrSurplusEntryIsLeftOut)
{
    struct TCase {
        const char* name;
        std::string text;
        std::vector<evtriple> entries;
    };
    std::string many;
    // 103 entries of type 19 with parameters (k, 0), one more than 101 plus one.
    for (int k = 0; k < 103; ++k) many += "19\r\n" + std::to_string(k) + "\r\n0\r\n";
    std::vector<evtriple> first101;
    for (int k = 0; k < 101; ++k) first101.push_back({k, 0, 19});
    // The first line of each three is the type and goes into the third field; for example, "2, 1,
    // 3" gives {1, 3, 2}. A line that is not an integer reads as 0, while " 4" reads as 4. A
    // cut-off last entry is dropped. Only the first 101 entries are kept, and the file is logged
    // only when entries are dropped.
    const TCase cases[] = {
        {"empty", "", {}},
        {"two", "2\r\n1\r\n3\r\n17\r\n0\r\n0\r\n", {{1, 3, 2}, {0, 0, 17}}},
        {"not integers", "x\r\n 4\r\n2.5\r\n", {{4, 0, 0}}},
        {"incomplete last", "2\r\n1\r\n3\r\n19\r\n7", {{1, 3, 2}}},
        {"beyond 101", many, first101},
    };
    for (const TCase& c : cases) {
        TLineBuffer lines;
        // The file name passed here is the one the log is checked for.
        lines.SetText(c.text, "scr_1.txt");
        TGLLogCapture log;
        EXPECT_EQ(EventScriptEntries(lines), c.entries) << c.name;
        EXPECT_EQ(log.Contains("scr_1.txt"), c.entries.size() == 101) << c.name;
    }
}

TEST_F(Exploration, AnEventScriptRunsItsCompleteEntriesInOrder)
{
    // Two passages opened, the silence halving 9 to 4, and an incomplete entry left.
    folder.Write("scripts/scr_6.txt", "2\r\n8\r\n1\r\n2\r\n8\r\n2\r\n17\r\n0\r\n0\r\n2\r\n8\r\n");
    levelgrid[8][1].passable = levelgrid[8][2].passable = levelgrid[8][3].passable = false;
    levelsteps = 9;
    SetEvent(3, 3, 11, 6, 0);
    form->ActivateCell(3, 3);
    EXPECT_TRUE(levelgrid[8][1].passable);
    EXPECT_TRUE(levelgrid[8][2].passable);
    EXPECT_FALSE(levelgrid[8][3].passable);
    EXPECT_EQ(levelsteps, 4);
    // The script event keeps its flag after running.
    EXPECT_TRUE(levelgrid[3][3].trap);
}

TEST_F(Exploration, AnEventScriptStartingItselfStopsAtItsNestingDepth)
{
    // Each run gives the orb's perk point, then starts the script of cell (3, 3): itself.
    folder.Write("scripts/scr_6.txt", "19\r\n0\r\n0\r\n11\r\n3\r\n3\r\n");
    SetEvent(3, 3, 11, 6, 0);
    TGLLogCapture log;
    const int32_t points = perkpoints;
    form->ActivateCell(3, 3);
    // Each nested run adds one perk point, so the count of points equals the depth at which the
    // nesting is stopped, and the stop is logged with the script's name.
    EXPECT_EQ(perkpoints - points, cEventNesting);
    EXPECT_TRUE(log.Contains("scr_6.txt"));
}

TEST_F(Exploration, AMissingEventScriptIsLoggedAndTheCellsOtherEventsStillHappen)
{
    SetEvent(3, 3, 11, 5, 0);
    TGLLogCapture log;
    // scr_5.txt is never written. The cell is still marked explored, and acx still records its x.
    form->ActivateCell(3, 3);
    EXPECT_TRUE(log.Contains("scr_5.txt"));
    EXPECT_TRUE(explored[3][3]);
    EXPECT_EQ(acx, 3);
}

// ---- Searching ----

TEST_F(Exploration, SearchingNamesTheEventOrElseWhatTheCellIs)
{
    struct TCase {
        const char* name;
        lcell cell;
        std::vector<int32_t> texts;
    };
    // A cell with the fields a search looks at; an event of type -1 is none.
    const auto cell = [](bool passable, bool wall, bool door, bool chest, int32_t power, int32_t event = -1) {
        lcell c;
        c.passable = passable;
        c.wall = wall;
        c.door = door;
        c.chest = chest;
        c.power = power;
        c.trap = event >= 0;
        c.traptype = event;
        return c;
    };
    // An event cell is open floor, so the text comes from the event and not from the cell's shape.
    const auto event = [&cell](int32_t type) { return cell(true, false, false, false, 0, type); };
    const TCase cases[] = {
        {"battle", event(1), {324}},
        {"altar", event(4), {325}},
        {"silver shrine", event(5), {326}},
        {"gold shrine", event(6), {327}},
        {"teleport", event(8), {323}},
        {"angelic", event(12), {328}},
        {"demonic", event(13), {329}},
        {"undead", event(14), {330}},
        {"item", event(16), {322}},
        {"other event", event(2), {331}},
        {"no event", event(0), {80}},
        {"open", cell(true, false, false, false, 0), {80}},
        {"wall", cell(false, true, false, false, 0), {81}},
        {"passable wall", cell(true, true, false, false, 0), {82}},
        {"silver door", cell(false, false, true, false, 1), {84}},
        {"gold chest", cell(false, false, false, true, 2), {88}},
        {"plain chest", cell(false, false, false, true, 0), {86}},
    };
    for (const TCase& c : cases) {
        ClearRequests();
        // The whole cell is replaced, so nothing left by an earlier case changes the text.
        levelgrid[6][5] = c.cell;
        form->PlayerSearch(6, 5);
        std::vector<TMessage> expected;
        for (const int32_t u : c.texts) expected.emplace_back(79, u);
        EXPECT_EQ(Messages(), expected) << c.name;
        // Each search leaves nosearch cleared, so it never carries over to the next search.
        EXPECT_FALSE(nosearch) << c.name;
    }
    // Where the search script or the event keeps the standard texts back and says nothing itself, and where
    // nothing holds (a barrel, beyond the map), the search still answers.
    strarr[430] = "s430";
    ClearRequests();
    // nosearch set by hand holds the standard texts back, so the search falls back to text 430.
    nosearch = true;
    form->PlayerSearch(6, 5);
    EXPECT_EQ(Messages(), std::vector<TMessage>{TMessage(79, 430)});
    EXPECT_FALSE(nosearch);
    // (6, 5) becomes a cell that is not passable, wall, door or chest, and (-1, 5) is off the map.
    // Neither matches a text, so both get 430.
    for (const auto& [x, y] : {std::pair{6, 5}, {-1, 5}}) {
        ClearRequests();
        levelgrid[6][5] = cell(false, false, false, false, 0);
        form->PlayerSearch(x, y);
        EXPECT_EQ(Messages(), std::vector<TMessage>{TMessage(79, 430)}) << x;
    }
}

TEST_F(Exploration, UsingACellWithNothingToUseSaysSoWhereADoorOrAnEventAnswersForItself)
{
    strarr[494] = "s494";
    strarr[495] = "s495";
    const auto cell = [](bool passable, bool wall, bool door, int32_t event) {
        lcell c;
        c.passable = passable;
        c.wall = wall;
        c.door = door;
        c.power = 0;
        c.trap = event >= 0;
        c.traptype = event;
        // The event parameters point off the map, so the "event" case's make-passable changes no
        // cell that is checked.
        c.doorno = c.chestno = -1;
        return c;
    };
    const std::vector<TMessage> nothing{TMessage(494, 495)};
    struct TCase {
        const char* name;
        int32_t x;
        lcell cell;
        std::vector<TMessage> said;
        bool passableAfter;
    };
    const TCase cases[] = {
        {"wall", 6, cell(false, true, false, -1), nothing, false},
        {"floor", 6, cell(true, false, false, -1), nothing, true},
        {"floor without an event", 6, cell(true, false, false, 0), nothing, true},
        {"beyond the map", -1, cell(true, false, false, -1), nothing, true},
        // A plain door opens without a word: the opening is its answer.
        {"plain door", 6, cell(false, false, true, -1), {}, true},
        // Making a cell passable (here one beyond the map) says nothing either, and is the cell's own answer.
        {"event", 6, cell(true, false, false, 2), {}, true},
    };
    for (const TCase& c : cases) {
        ClearRequests();
        levelgrid[6][5] = c.cell;
        // A plain door is opened by use and becomes passable. Floor, wall, off-map and type 0
        // cells answer with texts 494 and 495.
        form->PlayerUse(c.x, 5);
        EXPECT_EQ(Messages(), c.said) << c.name;
        EXPECT_EQ(levelgrid[6][5].passable, c.passableAfter) << c.name;
    }
}

} // namespace
