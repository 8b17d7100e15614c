// The game between battles: stepping and turning on the grid, the camera gliding after the player, the player
// light, acting on a cell (doors, chests and the cell's event), the twenty kinds of events, searching and the
// level exit.
#include "UGH_main.h"

#include "GLCoordinates.h"
#include "GLObjects.h"
#include "GLHUDObjects.h"
#include "GLWin32Viewer.h"
#include "RandomGenerator.h"
#include "UGH_data.h"
#include "UGH_eye.h"
#include "UGH_hudwrites.h"
#include "UGH_levelplay.h"
#include "UGH_log.h"
#include "VAVodad.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

int32_t encsteps = 0;
int32_t camtx = 0, camty = 0, camtz = 0;
bool turnpending = false;
double glowtime = 0;
int32_t acx = 0, acy = 0;
bool nosearch = false;
bool mouseheld = false;
int32_t curmx = 0, prevmx = 0;
int32_t topcamh = 300, edcurx = 0, edcury = 0;

namespace {

// Event types by the map editor's names.
enum : int32_t {
    evNone, evForceBattle, evMakePassable, evRemoveWall, evAttrAltar, evKeyShrineSilver, evKeyShrineGold,
    evSwapWalls, evTeleport, evTextMessage, evBook, evMultievent, evAngelicAltar, evDemonicAltar, evUndeadAltar,
    evAddCard, evAddItem, evAltarOfSilence, evRunicAltar, evOrbOfWisdom
};

// Multievents running inside one another.
int32_t eventdepth = 0;

// Whether the edges of the cell let a step (kx, ky) leave it.
bool EdgeOpen(const lcell& cell, int32_t kx, int32_t ky)
{
    if (kx != 0 && (kx == cell.blockx1 || kx == cell.blockx2)) return false;
    return !(ky != 0 && (ky == cell.blocky1 || ky == cell.blocky2));
}

// Whether a value moving in direction s has passed its target (or, standing still, is not on it).
bool camarrived(int32_t s, float target, float value)
{
    return (s > 0 && value > target) || (s < 0 && value < target) || (s == 0 && value != target);
}

// Moves one coordinate toward target by step, landing on the target once it would pass it.
void Glide(TGLCustomCoordinates* coordinates, int index, float target, double step)
{
    const float value = coordinates->GetCoordinate(index);
    if (value == target) return;
    const int32_t s = value < target ? 1 : -1;
    const float moved = static_cast<float>(value + s * step);
    coordinates->SetCoordinate(index, camarrived(s, target, moved) ? target : moved);
}

// Sets one coordinate only when it differs: every change notifies the scene.
void SetCoordinateIfNew(TGLCustomCoordinates* coordinates, int index, float value)
{
    if (coordinates->GetCoordinate(index) != value) coordinates->SetCoordinate(index, value);
}

// A whole text file as the line buffer loads it.
std::string ReadWholeText(const std::string& fileName)
{
    TLineBuffer lines;
    lines.LoadFromFile(fileName);
    return lines.Text();
}

// Raises the base attribute an altar or a chest raises, bstr, bint, bspd, bend for 0..3, within its range.
void RaiseBaseAttribute(character& who, int32_t b, int32_t n)
{
    static constexpr int32_t character::*attributes[4] = {&character::bstr, &character::bint, &character::bspd,
                                                           &character::bend};
    static constexpr const char* names[4] = {"bstr", "bint", "bspd", "bend"};
    AddInRange(who.*attributes[b], TNumberFile::Save, names[b], n);
}

// The point the camera glides to (camtx, camty) for the player's cell and facing.
void AimCamera()
{
    // The eye stands at the back of the player's cell, facing on. From its middle the floor showed only from a
    // cell ahead: what stood in the next cell had no floor before it, and a door, a chest or a sign two cells
    // ahead stood on the first floor in view and looked adjacent. From the back, less than half a cell of floor
    // shows before what stands in the next cell and more than a cell before what stands two cells away: what
    // looks adjacent is what the use key reaches.
    int32_t dx = 0, dy = 0;
    TForm1::GetDirsFromLookside(lookside, dx, dy);
    camtx = 20 * playerx - cCameraBack * dx;
    camty = 20 * playery - cCameraBack * dy;
}

// The point d world units from (x, y) the way the camera looks, across the ground (itself when the camera looks
// straight down).
std::pair<float, float> Along(const TForm1& form, float x, float y, float d)
{
    const TGLCoordinates* looking = form.mcam->Direction();
    const float length = std::hypot(looking->X(), looking->Y());
    if (length == 0) return {x, y};
    return {x + d * looking->X() / length, y + d * looking->Y() / length};
}

// The point the eye turns about as it looks round: cCameraBack ahead of it, the middle of the player's cell while
// it stands there, moving from middle to middle as it glides along a step.
std::pair<float, float> EyeMiddle(const TForm1& form)
{
    const TGLCoordinates* at = form.mcam->Position();
    return Along(form, at->X(), at->Y(), cCameraBack);
}

// Keys are held within what a saved game holds.
void AddKey(int32_t& keys, int32_t n)
{
    AddInRange(keys, TNumberFile::Save, &keys == &keys1 ? "keys1" : "keys2", n);
}

} // namespace

bool AtTheEye(const TForm1& form, int32_t x, int32_t y)
{
    if (editview) return false;
    if (x == playerx && y == playery) return true;
    // At rest only the player's own cell; while the eye glides along a step, the cell it leaves too: the cells
    // whose middles the point it turns about lies between.
    const TGLCoordinates* at = form.mcam->Position();
    if (at->X() == static_cast<float>(camtx) && at->Y() == static_cast<float>(camty)) return false;
    const auto [middlex, middley] = EyeMiddle(form);
    constexpr float cBetween = 19.5f;
    return std::fabs(20.0f * x - middlex) < cBetween && std::fabs(20.0f * y - middley) < cBetween;
}

bool InMap(int32_t x, int32_t y)
{
    return x >= 0 && x <= mapmaxx && y >= 0 && y <= mapmaxy;
}

// ---- Moving and turning ----

bool TForm1::CheckMoveConds()
{
    // A request waiting for the next frame to show stands before the level already: what the step or use before it
    // brought comes first.
    return !mmmode && !invmode && !btlmode && !itemlistmode && !rfmode && !rfqueue[1].active;
}

void TForm1::GetDirsFromLookside(int32_t ls, int32_t& dirx, int32_t& diry)
{
    static constexpr int32_t steps[4][2] = {{1, 0}, {0, -1}, {-1, 0}, {0, 1}};
    if (ls < 0 || ls > 3) return;
    dirx = steps[ls][0];
    diry = steps[ls][1];
}

void TForm1::MovePlayer(int32_t kx, int32_t ky, int32_t rs, bool repeat)
{
    // The glide of the previous step ends first, so that a held key steps at the pace of movespeed; keys pressed
    // meanwhile are not lost: their steps wait, in order, each for the glide before it to end. Where a waiting
    // step leads is known only once the steps before it are taken.
    const TGLCoordinates* camera = mcam->Position();
    const bool gliding = camera->X() != static_cast<float>(camtx) || camera->Y() != static_cast<float>(camty);
    if (gliding || pendingstepcount > 0) {
        if (pendingstepcount < cStepsAhead && !(repeat && pendingstepcount > 0))
            pendingsteps[pendingstepcount++] = {kx, ky, rs, levelserial};
        return;
    }
    TakeStep(kx, ky, rs);
}

void TForm1::TellClosedWay(int32_t x, int32_t y)
{
    const lcell& cell = levelgrid[x][y];
    if (!(cell.door || cell.chest) || cell.passable) return;
    // Space opens what stands in front; a lock says which key it needs, and whether the player has one.
    if (cell.power == 0) {
        ShowMessagePair(cell.door ? 433 : 435, cell.door ? 434 : 436);
    } else if (cell.power == 1 || cell.power == 2) {
        const bool silver = cell.power == 1;
        if ((silver ? keys1 : keys2) > 0) {
            ShowMessagePair(silver ? 19 : 21, silver ? 431 : 432);
        } else {
            // The texts an opening without the key gives: 20 and 22 for doors, 23 and 24 for chests.
            ShowMessagePair(silver ? 19 : 21, cell.door ? (silver ? 20 : 22) : (silver ? 23 : 24));
            DoSound("snd_locked");
        }
    }
}

void TForm1::TakeStep(int32_t kx, int32_t ky, int32_t rs)
{
    const int32_t tx = playerx + kx, ty = playery + ky;
    if (!InMap(playerx, playery) || !InMap(tx, ty) || !EdgeOpen(levelgrid[playerx][playery], kx, ky)) return;
    if (!levelgrid[tx][ty].passable) {
        TellClosedWay(tx, ty);
        return;
    }

    lastpx = playerx;
    lastpy = playery;
    ++encsteps;
    defineparbonuses();

    playerx = tx;
    playery = ty;
    AimCamera();
    camtz = levelgrid[playerx][playery].plz;
    CheckAvisars(playerx, playery);

    // A random encounter: one monster; in three draws of four more join one at a time, until a coin says stop or
    // the group reaches the player's level, eleven at most. They wait in the battle list.
    if (rs <= 5 && !levelgrid[playerx][playery].trap && encsteps >= 5 && GetWandererInCell(playerx, playery) < 0) {
        encsteps = 0;
        AddToBL(-1);
        int32_t n = 1;
        if (Random(40) < 30) {
            do {
                const int32_t h = Random(2);
                ++n;
                AddToBL(Random(2) == 0 ? GetRandomMonsterToFight() : -1);
                if (h == 0 || n >= player.lvl) break;
            } while (n <= 10);
        }
    }

    CheckLevelSwitch();
    const int32_t serial = levelserial;
    ActivateCell(playerx, playery);
    // A script of the cell may have replaced the level.
    if (levelserial != serial) return;
    // A saved game holds the steps within their range, and a save must load: the count stops at its top, where
    // the encounters and the experience it scales have long stopped growing.
    AddInRange(levelsteps, TNumberFile::Save, "levelsteps", 1);
    DoSound("snd_footsteps");

    // The view follows the step at once: the cells the view distance reaches from the new cell show (at a
    // distance of one the cell ahead would otherwise stay dark until the next refresh), and an event that moved
    // the player without taking the new cell's areas is seen from where he stands.
    MonitorBlockVisibility(playerx, playery, viewdist, false);
    // The minimap follows the step, with the cells it explored.
    if (minimap->Visible()) WorkOnMinimap();
}

void TForm1::PlayerTurn(int32_t sd)
{
    // Scripts may turn by two.
    lookside = ((lookside + sd) % 4 + 4) % 4;
    turnpending = true;
    SightAhead();
    orientallsprites();
    if (minimap->Visible()) WorkOnMinimap();
}

void TForm1::PlayerTurnC(int32_t dir)
{
    if (CheckMoveConds()) PlayerTurn(dir);
}

// ---- Camera and player light ----

void TForm1::PositionCamera(double deltatime)
{
    // Below 1 the camera would never arrive and no step would be taken.
    const double glide = std::max(movespeed, 1) / 10.0 * deltatime;
    const double turn = std::max(turnspeed, 1) * deltatime / 10.0;
    TGLCoordinates* position = mcam->Position();
    TGLCoordinates* direction = mcam->Direction();

    if (InMap(playerx, playery)) camtz = levelgrid[playerx][playery].plz;
    Glide(position, 2, static_cast<float>(camtz), glide);
    AimCamera();
    if (editview) SetCoordinateIfNew(position, 2, static_cast<float>(topcamh));
    // The eye stands cCameraBack behind the middle of its cell. Standing there, it turns about the middle as the
    // view turns, and so keeps within the cell; else (along a step, or set down elsewhere) it glides to its place.
    const float middlex = 20.0f * playerx, middley = 20.0f * playery;
    const bool turningAbout =
        !editview && std::fabs(std::hypot(position->X() - middlex, position->Y() - middley) - cCameraBack) < 0.01f;
    const bool gliding = !turningAbout && !editview &&
                         (position->X() != static_cast<float>(camtx) || position->Y() != static_cast<float>(camty));
    if (!turningAbout) {
        // Behind the middle as the camera looks now: its place (camtx, camty) once a turn made meanwhile has ended.
        const auto [backx, backy] = Along(*this, middlex, middley, -cCameraBack);
        Glide(position, 0, backx, glide);
        Glide(position, 1, backy, glide);
    }

    if (camsnap) {
        SetCoordinateIfNew(position, 0, static_cast<float>(camtx));
        SetCoordinateIfNew(position, 1, static_cast<float>(camty));
        // As far as the view reaches: a shorter refresh would leave the level beyond it hidden until the next step.
        MonitorBlockVisibility(playerx, playery, viewdist, false);
        camsnap = false;
    }

    GetDirsFromLookside(lookside, lookdirx, lookdiry);

    if (mouseheld && CheckMoveConds()) {
        // Dragging turns the view freely; the facing follows when it lies along the grid.
        mcam->SetTurnAngle(static_cast<float>(mcam->TurnAngle() + (curmx - prevmx) * 0.1));
        lookdirx = static_cast<int32_t>(Round(direction->X()));
        lookdiry = static_cast<int32_t>(Round(direction->Y()));
        for (int32_t ls = 0; ls < 4; ++ls) {
            int32_t dx = 0, dy = 0;
            GetDirsFromLookside(ls, dx, dy);
            if (dx == lookdirx && dy == lookdiry) lookside = ls;
        }
    } else {
        TGLFogEnvironment* fog = VAVodadViewer1->Buffer()->FogEnvironment();
        if (mcam->DepthOfView() != camdist) mcam->SetDepthOfView(static_cast<float>(camdist));
        // The fog is full where the level stops being drawn, however short the view distance has become.
        const float fogEnd = std::min(static_cast<float>(fogdist), ViewReach());
        if (fog->FogEnd() != fogEnd) fog->SetFogEnd(fogEnd);
        SetVectorIfNew(mcam->Up(), 0, 0, 1);
        // The direction approaches the facing component by component; each write renormalises it.
        const float target[2] = {static_cast<float>(lookdirx), static_cast<float>(lookdiry)};
        for (const int32_t s : {1, -1}) {
            for (int index = 0; index < 2; ++index) {
                const float value = direction->GetCoordinate(index);
                if (s > 0 ? value >= target[index] : value <= target[index]) continue;
                const bool near = std::fabs(target[index] - value) <= turn;
                direction->SetCoordinate(index, near ? target[index] : static_cast<float>(value + s * turn));
            }
        }
        // Half a turn away, as after two quick turns, the view jumps.
        for (int index = 0; index < 2; ++index) {
            if (std::fabs(target[index] - direction->GetCoordinate(index)) > 1)
                direction->SetCoordinate(index, target[index]);
        }
        if (turnpending && direction->X() == target[0] && direction->Y() == target[1]) {
            turnpending = false;
            MonitorBlockVisibility(playerx, playery, viewdist, false);
        }
        SetCoordinateIfNew(direction, 2, 0);
    }
    if (turningAbout) {
        const auto [backx, backy] = Along(*this, middlex, middley, -cCameraBack);
        SetCoordinateIfNew(position, 0, backx);
        SetCoordinateIfNew(position, 1, backy);
    }
    // The music and the effects sound from the middle of the player's cell, where he stands: the eye's turns
    // about it do not move them. Over the main menu there is no player's cell: they sound at its camera.
    if (!mouseheld || !CheckMoveConds()) {
        const auto [x, y] = mmmode ? std::pair{position->X(), position->Y()} : EyeMiddle(*this);
        for (TGLSphere* sphere : {GLSphere1, GLSphere2}) SetPointIfNew(sphere->Position(), x, y, position->Z());
    }
    // What stands in the cell the eye leaves along a step is not drawn while it glides (AtTheEye): at the step's
    // end it shows again where the view reaches it.
    if (gliding && position->X() == static_cast<float>(camtx) && position->Y() == static_cast<float>(camty))
        MonitorBlockVisibility(playerx, playery, viewdist, false);

    TVAVodadBuffer* buffer = VAVodadViewer1->Buffer();
    if (editview) {
        SetVectorIfNew(mcam->Up(), 0, 1, 0);
        SetVectorIfNew(direction, 0, 0, -1);
        SetPointIfNew(position, static_cast<float>(20 * edcurx), static_cast<float>(20 * edcury),
                      static_cast<float>(topcamh));
        playerx = edcurx;
        playery = edcury;
        if (buffer->FogEnable()) buffer->SetFogEnable(false);
    } else if (!buffer->FogEnable()) {
        buffer->SetFogEnable(true);
    }
    TakePendingStep();
}

void TForm1::TakePendingStep()
{
    if (pendingstepcount == 0) return;
    const TGLCoordinates* camera = mcam->Position();
    if (camera->X() != static_cast<float>(camtx) || camera->Y() != static_cast<float>(camty)) return;
    const TPendingStep step = pendingsteps[0];
    std::copy(pendingsteps.begin() + 1, pendingsteps.begin() + pendingstepcount, pendingsteps.begin());
    --pendingstepcount;
    // What the step before brought comes first, and the steps still waiting go: a message, a battle, another
    // level, the map editor's view.
    if (!CheckMoveConds() || battlelist[0] != -2 || editview || step.serial != levelserial) {
        pendingstepcount = 0;
        return;
    }
    TakeStep(step.kx, step.ky, step.rs);
}

void TForm1::PositionLight()
{
    // The light the player carries stands just before the middle of his cell: the eye's turns about the middle do
    // not move it.
    float z = mcam->Position()->Z();
    if (editview && InMap(playerx, playery)) z = static_cast<float>(levelgrid[playerx][playery].plz);
    const auto [x, y] = EyeMiddle(*this);
    SetPointIfNew(playerlight->Position(), x + 2.0f * lookdirx, y + 2.0f * lookdiry, z);
}

// ---- The level exit ----

void TForm1::CheckLevelSwitch()
{
    if (playerx == exitx && playery == exity) ShowRequestForm(strarr[9], strarr[10], 1, 3, 0, "");
}

// ---- Acting on a cell ----

namespace {

// The requests waiting in the queue.
int32_t WaitingRequests()
{
    int32_t k = 1;
    while (k <= rfqueue.High() && rfqueue[k].active) ++k;
    return k - 1;
}

// The script of cell (x, y) of the level: kind "script_" runs when the cell is activated, "sscript_" when searched.
std::string CellScriptPath(const char* kind, int32_t x, int32_t y)
{
    return "\\levels\\" + mapid + "\\" + kind + std::to_string(x) + "_" + std::to_string(y) + ".txt";
}

} // namespace

void TForm1::PlayerUse(int32_t x, int32_t y)
{
    // Space and the use button always answer: a cell with nothing to open, no event and no script of its own (a
    // wall, bare floor, beyond the map) says so and how Space is used. A door that opens, an event and a script
    // answer for their cell themselves, the more so when they change the level, move the player or start a battle;
    // a monster that stepped onto the player meanwhile is answer enough.
    bool holds = false;
    if (InMap(x, y)) {
        const lcell& cell = levelgrid[x][y];
        holds = ((cell.door || cell.chest) && !cell.passable) || (cell.trap && cell.traptype != evNone) ||
                DataFileExists(GamePath(CellScriptPath("script_", x, y)));
    }
    const int32_t waiting = WaitingRequests();
    const int32_t serial = levelserial, wasx = playerx, wasy = playery;
    ActivateCell(x, y);
    const bool answered = holds || WaitingRequests() != waiting || btlmode || levelserial != serial ||
                          playerx != wasx || playery != wasy || GetWandererInCell(playerx, playery) >= 0;
    if (!answered) ShowMessagePair(494, 495);
}

void TForm1::ActivateCell(int32_t x, int32_t y)
{
    if (!InMap(x, y)) return;
    // A script may replace the level: what is left to do belonged to the old one.
    const int32_t serial = levelserial;
    ProcessLights();
    ProcessWanderers(0);
    if (levelserial != serial) return;
    MoveWanderers();
    const int32_t met = GetWandererInCell(x, y);
    if (met >= 0) StartWandererBattle(met);
    if (levelserial != serial) return;
    explored[x][y] = true;
    acx = x;
    acy = y;
    if (!RunScriptFile(CellScriptPath("script_", x, y))) return;

    // A key of the lock's kind opens it and is used up; without one the player is told which it needs.
    const auto unlock = [this](int32_t power, int32_t silverText, int32_t goldText) {
        struct TLock {
            int32_t& keys;
            int32_t title, text;
        };
        if (power == 0) return true;
        if (power != 1 && power != 2) return false;
        const TLock lock = power == 1 ? TLock{keys1, 19, silverText} : TLock{keys2, 21, goldText};
        if (lock.keys < 1) {
            ShowMessagePair(lock.title, lock.text);
            DoSound("snd_locked");
            return false;
        }
        --lock.keys;
        return true;
    };

    lcell& cell = levelgrid[x][y];
    if (cell.door && !cell.passable) {
        if (unlock(cell.power, 20, 22)) {
            const auto played = PlayOnCell(x, y);
            cell.passable = true;
            DoSound("snd_door");
        }
        BuildCell(x, y);
    }
    if (cell.chest && !cell.passable) {
        int32_t a = Random(4);
        if (Random(100) < 20) a = 5;
        const bool opened = unlock(cell.power, 23, 24);
        // Locked chests hold better things.
        if (opened && cell.power == 1 && a < 2) a = Random(3) + 2;
        if (opened && cell.power == 2 && a < 3) a = Random(2) + 3;
        if (opened) {
            DoSound("snd_chest");
            OpenChest(a);
            const auto played = PlayOnCell(x, y);
            cell.passable = true;
        }
        BuildCell(x, y);
    }
    if (cell.trap) ActivateTrap(cell.traptype, x, y, 0);
    defineparbonuses();
}

void TForm1::OpenChest(int32_t a)
{
    switch (a) {
    case 0:
        ShowMessagePair(25, 30);
        break;
    case 1:
        ShowMessagePair(25, 31);
        AddKey(keys1, 1);
        break;
    case 2:
        ShowMessagePair(25, 32);
        AddKey(keys2, 1);
        break;
    case 4: {
        const int32_t b = Random(4);
        RaiseBaseAttribute(player, b, 1);
        ShowMessagePair(25, 26 + b);
        break;
    }
    case 5: {
        // A loot list without an item leaves the chest empty.
        const int32_t item = RandomLoot();
        if (item < 0)
            ShowMessagePair(25, 30);
        else
            AddItem(item, 1);
        break;
    }
    case 3:
        AddNewCard(true, -1, true, true, false, player);
        break;
    default:
        break;
    }
}

void TForm1::ShowMessagePair(int32_t title, int32_t text)
{
    ShowRequestForm(strarr[title], strarr[text], 0, 1, 0, "");
}

// ---- Events ----

void TForm1::ActivateTrap(int32_t ttp, int32_t x, int32_t y, int32_t v)
{
    int32_t p1 = x, p2 = y;
    if (v == 0) {
        if (!InMap(x, y)) return;
        p1 = levelgrid[x][y].doorno;
        p2 = levelgrid[x][y].chestno;
    }
    // The event fires once: the flag of its cell is cleared.
    const auto clear = [x, y] {
        if (!InMap(x, y)) return;
        const auto played = PlayOnCell(x, y);
        levelgrid[x][y].trap = false;
    };
    const auto clearOnCell = [v, &clear] {
        if (v == 0) clear();
    };

    switch (ttp) {
    case evForceBattle:
        AddToBL(p1);
        clearOnCell();
        break;
    case evMakePassable:
        if (InMap(p1, p2)) {
            const auto played = PlayOnCell(p1, p2);
            levelgrid[p1][p2].passable = true;
        }
        clearOnCell();
        break;
    case evRemoveWall:
        if (InMap(p1, p2)) {
            const auto played = PlayOnCell(p1, p2);
            lcell& cell = levelgrid[p1][p2];
            cell.passable = cell.ceil = cell.floor = true;
            cell.wall = false;
            BuildCell(p1, p2);
        }
        clear();
        break;
    case evAttrAltar: {
        clear();
        // The altar of a cell gives the gift its level decided (1..4); one an event script names is drawn now.
        const int32_t b = v == 0 && p2 >= 1 && p2 <= 4 ? p2 - 1 : Random(4);
        RaiseBaseAttribute(player, b, 2);
        ShowMessagePair(11 + 2 * b, 12 + 2 * b);
        break;
    }
    case evKeyShrineSilver:
    case evKeyShrineGold: {
        clear();
        const bool silver = ttp == evKeyShrineSilver;
        if (InMap(x, y) && levelgrid[x][y].spritename == rndons[silver ? 10 : 11]) {
            const auto played = PlayOnCell(x, y);
            levelgrid[x][y].spritename = rndons[12];
            BuildCell(x, y);
        }
        AddKey(silver ? keys1 : keys2, 1);
        // The trap perk may give a second key.
        if (CheckCodedPerkEff(player, 3) > 0 && Random(100) < (silver ? 20 : 10)) AddKey(silver ? keys1 : keys2, 1);
        // The player is told, as a chest's key is told: a shrine of a generated level has no script to say it.
        ShowMessagePair(25, silver ? 31 : 32);
        break;
    }
    case evSwapWalls:
        for (int32_t i = 0; i <= mapmaxx; ++i) {
            for (int32_t j = 0; j <= mapmaxy; ++j) {
                lcell& cell = levelgrid[i][j];
                if (cell.textid != p1) continue;
                const auto played = PlayOnCell(i, j);
                cell.wall = !cell.wall;
                cell.passable = cell.ceil = cell.floor = !cell.wall;
                BuildCell(i, j);
            }
        }
        break;
    case evTeleport:
        if (!InMap(p1, p2)) break;
        playerx = p1;
        playery = p2;
        CheckAvisars(playerx, playery);
        glowtime = 1.0;
        DoSound("snd_port");
        camsnap = true;
        FullMBW(viewdist);
        ProcessLights();
        break;
    case evTextMessage:
    case evBook: {
        const std::string base = GamePath("\\text\\" + lng + "\\txt_" + std::to_string(p1));
        try {
            const std::string title = ReadWholeText(base + "_h.txt");
            ShowRequestForm(title, ReadWholeText(base + ".txt"), 0, ttp == evBook ? 10 : 1, 0, "");
        } catch (const EGameDataError& e) {
            GameLog(e.Message() + ": the event text is not shown");
        }
        break;
    }
    case evMultievent:
        RunEventScript(x, y);
        break;
    case evAngelicAltar:
    case evDemonicAltar:
    case evUndeadAltar:
        // The offer to change species, for a living player only; made once, whatever the answer (the cell's event
        // is cleared, and the level saved with the game keeps it so).
        if (player.spec == 0) {
            ShowRequestForm(strarr[98], strarr[99 + ttp - evAngelicAltar], 1, 20 + ttp - evAngelicAltar, 0, "");
            clearOnCell();
        } else {
            ShowMessagePair(98, 97);
        }
        break;
    case evAddCard:
        // The cell shows the empty stand once its card is taken.
        AddNewCard(true, p1, true, true, false, player);
        if (v == 0) {
            clear();
            const auto played = PlayOnCell(x, y);
            levelgrid[x][y].spritename = "spr_stand_e";
            BuildCell(x, y);
        }
        break;
    case evAddItem: {
        const int32_t item = p1 == -1 ? RandomLoot() : p1;
        if (item >= 0) AddItem(item, 1);
        if (v == 0) {
            clear();
            BuildCell(x, y);
        }
        break;
    }
    case evAltarOfSilence:
        levelsteps = static_cast<int32_t>(Round(levelsteps / 2.0));
        ShowMessagePair(320, 321);
        clearOnCell();
        break;
    case evRunicAltar: {
        const std::string name = GetElName(p1, strarr);
        if (player.element == p1) {
            ShowRequestForm(strarr[363], strarr[362] + " " + name + ". ", 0, 1, 0, "");
        } else {
            // Offered once, as a species altar is.
            ShowRequestForm(strarr[363], strarr[359] + " " + name + ". " + strarr[360], 1, 39 + p1, 0, "");
            clearOnCell();
        }
        break;
    }
    case evOrbOfWisdom:
        ShowMessagePair(384, 385);
        AddPerkPoints(1);
        clearOnCell();
        break;
    default:
        break;
    }
}

void TForm1::RunEventScript(int32_t x, int32_t y)
{
    if (!InMap(x, y)) return;
    const std::string fileName = GamePath("\\scripts\\scr_" + std::to_string(levelgrid[x][y].doorno) + ".txt");
    if (eventdepth >= cEventNesting) {
        GameLog(fileName + ": event scripts nest deeper than " + std::to_string(cEventNesting) +
                ", this one is not run");
        return;
    }
    std::vector<evtriple> entries;
    try {
        entries = ReadEventScript(fileName);
    } catch (const EGameDataError& e) {
        GameLog(e.Message() + ": the event script is not run");
        return;
    }
    struct TNesting {
        TNesting() { ++eventdepth; }
        ~TNesting() { --eventdepth; }
    } nesting;
    for (const evtriple& entry : entries) {
        try {
            ActivateTrap(entry.type, entry.p1, entry.p2, 1);
        } catch (const Exception& e) {
            GameLog(fileName + ": an event failed (" + e.Message() + ")");
        }
    }
}

// ---- Searching ----

void TForm1::PlayerSearch(int32_t x, int32_t y)
{
    // A search always answers: when neither the cell's search script nor the standard texts said anything (a
    // barrel, a cell beyond the map, a script that found nothing), the player hears that there is nothing.
    const int32_t waiting = WaitingRequests();
    SearchCell(x, y);
    if (WaitingRequests() == waiting) ShowMessagePair(79, 430);
}

void TForm1::SearchCell(int32_t x, int32_t y)
{
    if (!InMap(x, y)) return;
    if (!RunScriptFile(CellScriptPath("sscript_", x, y))) return;
    const lcell& cell = levelgrid[x][y];
    if (!nosearch && cell.trap) {
        static constexpr int32_t eventTexts[20] = {0,   324, 331, 331, 325, 326, 327, 331, 323, 331,
                                                   331, 331, 328, 329, 330, 331, 322, 331, 331, 331};
        if (cell.traptype != evNone) {
            nosearch = true;
            const bool known = cell.traptype > evNone && cell.traptype <= evOrbOfWisdom;
            ShowMessagePair(79, known ? eventTexts[cell.traptype] : 331);
        }
    }
    if (nosearch) {
        nosearch = false;
        return;
    }
    if (!cell.wall && cell.passable) ShowMessagePair(79, 80);
    if (cell.wall && !cell.passable) ShowMessagePair(79, 81);
    if (cell.wall && cell.passable) ShowMessagePair(79, 82);
    const bool lockKnown = cell.power >= 0 && cell.power <= 2;
    if (cell.door && !cell.passable && lockKnown) ShowMessagePair(79, 83 + cell.power);
    if (cell.chest && !cell.passable && lockKnown) ShowMessagePair(79, 86 + cell.power);
}
