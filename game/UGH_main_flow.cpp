// The sequences that move the game from the character screen into the adventure, from one level to the next, into
// and out of the saved game, and back to the main menu on death.
#include "UGH_main.h"

#include "GLColor.h"
#include "UGH_data.h"
#include "UGH_log.h"
#include "UGH_unsavedwork.h"
#include "VAVodad.h"

#include <utility>

namespace {

// The cell a new game activates, whatever the start cell is: the start map's opening.
constexpr int32_t cNewGameCellX = 17, cNewGameCellY = 9;

} // namespace

void TForm1::NGLaunch()
{
    // A new game starts over the variables, the player and, later, the map: the editors' unsaved work first.
    if (!MayDropAllUnsavedWork()) return;
    ingame = chargen = invmode = uirefresh = true;
    mmmode = false;
    ResetStats();
    if (!loading) RunScriptFile("\\scripts\\startscript.txt");
    // The name entry shows over the character screen.
    ShowRequestForm(strarr[89], "", 0, 0, 0, "");
}

void TForm1::ResetStats()
{
    levelno = 0;
    player.bstr = player.bint = player.bspd = player.bend = 10;
    player.bsw = player.bbw = player.bar = player.bmg = 10;
    player.bonuspoints = 0;
    perkpoints = 0;
    player.xp = 0;
    player.lvl = 1;
    player.xpreq = 1000;
    player.name = "Character";
    player.spec = player.sex = player.element = 0;
    // A new character's look starts over too: the last game's hair, face and worn items belong to that game.
    player.face = player.hair = player.cloth = player.hat = 0;
    equipped.Fill(-1);
    player.spellbook.Fill(false);
    player.spellen.Fill(true);
    for (loot& item : items) item.count = 0;
    player.perks.Fill(false);
    // Steps walked in the last game do not raise the new one's odds of a random encounter.
    keys1 = keys2 = levelsteps = encsteps = 0;
    battlelist.Fill(-2);
    btlslots.Fill(FreeBattleSlot());
    intvars.Fill(0);
    strvars.Fill(std::string());
    defineparbonuses();
}

void TForm1::StartNewGame()
{
    // The start map replaces the level the character screen stands over (which an editor may have changed); Cancel
    // stays on the character screen.
    if (!MayPlayReplaceLevel(TPlayWaits::Yes)) return;
    const std::string fileName =
        GamePath(adventureid != "map_" ? "\\levels\\" + adventureid + "startmap.map" : "\\levels\\startmap.map");
    // A start map that cannot be read ends the new game: back to the main menu, its level as it was.
    try {
        ReadLevel(fileName);
    } catch (const EGameDataError& e) {
        GameLog("New game: " + e.Message());
        ingame = chargen = invmode = false;
        mmmode = uirefresh = true;
        ShowRequestForm("", e.Message(), 0, 1, 0, "");
        return;
    }
    ClearJournal();
    chargen = false;
    levelno = -1;
    BuildLevel();
    GoToStart();
    CheckAvisars(playerx, playery);
    FullMBW(viewdist);
    ActivateCell(cNewGameCellX, cNewGameCellY);
}

void TForm1::ChangeLevelNormally()
{
    ChangeLevel(0, "");
}

void TForm1::ChangeLevel(int32_t way, const std::string& param)
{
    // The next level replaces the one the editors show: their work on it first; Cancel stays on this level.
    if (!MayPlayReplaceLevel(TPlayWaits::Yes)) return;
    const int32_t previous = levelno;
    AddInRange(levelno, TNumberFile::Save, "levelno", 1);
    const std::string name = way != 0 ? param : adventureid + std::to_string(levelno);
    const std::string fileName = GamePath("\\levels\\" + name + ".map");
    if (randommode || !DataFileExists(fileName)) {
        GenerateLevel();
    } else {
        // A map that exists but cannot be read leaves the player where he is.
        try {
            ReadLevel(fileName);
        } catch (const EGameDataError& e) {
            levelno = previous;
            GameLog("Level change: " + e.Message());
            ShowRequestForm("", e.Message(), 0, 1, 0, "");
            return;
        }
    }
    levelsteps = 0;
    BuildLevel();
    GoToStart();
    CheckAvisars(playerx, playery);
    FullMBW(viewdist);
    if (hardcore) SaveGame();
    ProcessLights();
}

void TForm1::GenerateLevel()
{
    // The level before goes whole (its roaming monsters and events too), then the generator fills the grid.
    const int32_t previousenv = envindex;
    ClearLevel();
    RandomMap();
    if (OnMapLoaded) OnMapLoaded(envindex != previousenv);
}

bool TForm1::GameInPlay() const
{
    return !chargen && (ingame || mapid != "mm_map");
}

void TForm1::SaveGame()
{
    // Without a game in play there is nothing to save: the saved one stays.
    if (!GameInPlay()) {
        const std::string message = "No game is in play: nothing is saved.";
        GameLog("Save: " + message);
        ShowRequestForm("Not saved", message, 0, 1, 0, "");
        return;
    }
    playerlightvalues light = playerlightdata;
    if (playerlight) {
        const TGLColor* diffuse = playerlight->Diffuse();
        light = {playerlight->ConstAttenuation(), playerlight->LinearAttenuation(),
                 playerlight->QuadraticAttenuation(), diffuse->Red(), diffuse->Green(), diffuse->Blue()};
    }
    std::string note;
    try {
        note = WriteSaveSet(light, activecard, LoadScreenProgress());
    } catch (const EGameDataError& e) {
        GameLog("Save: " + e.Message());
        ShowRequestForm("Not saved", e.Message(), 0, 1, 0, "");
        return;
    }
    // Sets given up for room on a full disk are said with the saving.
    if (!note.empty()) GameLog("Save: " + note);
    ShowRequestForm(strarr[34], note.empty() ? strarr[35] : strarr[35] + "\r\n" + note, 0, 1, 0, "");
}

void TForm1::AskToSave()
{
    if (hardcore) ShowRequestForm(strarr[305], strarr[306], 0, 1, 0, "");
    else SaveGame();
}

void TForm1::LoadGame()
{
    // The set replaces the level and the player: the editors' unsaved work first.
    if (!MayDropAllUnsavedWork()) return;
    // The set is read whole and checked before it replaces anything of the running game.
    TSavedGame game;
    const int32_t previousenv = envindex;
    try {
        game = ReadSaveSet(LoadScreenProgress());
    } catch (const EGameDataError& e) {
        GameLog("Load: " + e.Message());
        ShowRequestForm("Not loaded", e.Message(), 0, 1, 0, "");
        return;
    }
    // The editors show the loaded level as it now stands, unchanged by them, as after any map read.
    if (OnMapLoaded) OnMapLoaded(envindex != previousenv);
    activecard = game.activecard;
    cleargslist();
    for (const std::string& name : game.gsnames) {
        // A script that no longer reads is left out; the others start, as many as the list holds.
        if (static_cast<int32_t>(gslist.size()) >= cGlobalScripts) {
            GameLog("Load: the global script list is full (" + IntToStr(cGlobalScripts) +
                    " scripts): the names after it are not started");
            break;
        }
        try {
            addglobscript(name);
        } catch (const Exception& e) {
            GameLog("Load: global script " + name + ": " + e.Message());
        }
    }
    if (game.light) playerlightdata = *game.light;
    ApplyPlayerLight();
    defineparbonuses();
    ingame = true;
    mmmode = btlmode = false;
    clearbattlelist();
    // The saved cell and facing hold: the player is not put on the level's start.
    BuildLevel();
    CheckAvisars(playerx, playery);
    FullMBW(viewdist);
    ProcessLights();
    // The player believes the last save loaded: a newer one passed over is said, with why.
    if (!game.passedOver.empty()) {
        GameLog("Load: " + game.passedOver);
        ShowRequestForm("Saved game passed over", game.passedOver, 0, 1, 0, "");
    }
}

void TForm1::ApplyPlayerLight()
{
    if (!playerlight) return;
    const playerlightvalues& l = playerlightdata;
    playerlight->SetConstAttenuation(static_cast<float>(l.ca));
    playerlight->SetLinearAttenuation(static_cast<float>(l.la));
    playerlight->SetQuadraticAttenuation(static_cast<float>(l.qa));
    playerlight->Diffuse()->SetColor(static_cast<float>(l.dr), static_cast<float>(l.dg), static_cast<float>(l.db));
}

void TForm1::ReadLevel(const std::string& fileName)
{
    LoadMap(fileName, LoadScreenProgress());
    ApplyPlayerLight();
}

bool TForm1::ReturnToMenu(const std::string& why)
{
    // A death or the story's end cannot stay on the level: the editors' work on it is asked about now, before it goes.
    // While a question is open it waits for the answer.
    if (!MayPlayReplaceLevel(TPlayWaits::No)) return false;
    ClearLevel();
    // The menu stands over its own level, which "Back to the game" cannot leave. When that level cannot be read
    // the menu stands over nothing, but the ended game's map id must not offer a way back into its cleared level.
    try {
        ReadLevel(GamePath("\\levels\\mm_map.map"));
        levelno = -1;
        BuildLevel();
        GoToStart();
        CheckAvisars(playerx, playery);
        FullMBW(viewdist);
    } catch (const EGameDataError& e) {
        levelno = -1;
        mapid = "mm_map";
        GameLog(why + ": " + e.Message());
    }
    ingame = invmode = itemlistmode = false;
    mmmode = true;
    ResetStats();
    scriptpopups = true;
    // The menu takes the clicks and the keys: the editor windows, above the game's window as its tool windows, go
    // down to the task bar (F4 and the editors' menu bring them back), and the game's window takes the keyboard.
    for (TForm* window : UnsavedWorkWindows())
        if (window->Visible()) window->SetWindowState(wsMinimized);
    if (Visible()) Show();
    return true;
}

void TForm1::KillPlayer()
{
    if (!ReturnToMenu("Death")) {
        duedeparture = [this] { KillPlayer(); };
        return;
    }
    ShowRequestForm(strarr[128], strarr[129], 0, 1, 1, "");
}

void TForm1::EndGame()
{
    if (!ReturnToMenu("The end")) {
        duedeparture = [this] { EndGame(); };
        return;
    }
    ShowRequestForm(strarr[242], strarr[243], 0, 1, 1, "");
    // The story's end rolls the credits after its last words.
    ShowCredits();
}

void TForm1::GoOnWithDueDeparture()
{
    if (!duedeparture || GameTimeHeld()) return;
    // Put off again, the departure sets itself due anew; one that fails stays due, so that it is never lost.
    std::function<void()> departure = std::exchange(duedeparture, nullptr);
    try {
        departure();
    } catch (...) {
        if (!duedeparture) duedeparture = std::move(departure);
        throw;
    }
}
