// A battle from any bytes on an unshown main window: the input's files are, in order, a card file (card 0), a
// monster file (monster 0), the loot list, the generator's seed as decimal text and the button presses, one byte
// each. Card 1 is a plain hit that both sides own besides card 0, so that battles can end. The player meets
// monster 0 while exploring; before each of the game's frames the next press clicks its button when the frame
// before showed it, or queues one more monster 0 as an encounter does, up to eleven. The battle runs for at most
// 2,000 frames; it stops sooner once it is over, or once the presses are spent while the player's turn waits for
// one. Whatever the files hold, a running battle keeps its actor and target in range, and a battle that is over
// leaves no enemy behind. Each input leaves the game as the window's start made it, which the corpus replay checks
// after each one (MirefallFuzzOutcome) before it plays them again in the reverse order.
#include "UGH_main.h"

#include "RandomGenerator.h"

#include "GameFuzzWindow.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <string>
#include <tuple>

namespace {

constexpr int32_t cMaxFrames = 2000;
// Played cards fly and numbers float a few frames at this step.
constexpr double cFrameTime = 1.0 / 20;
// What a press does: the six hand cards, the special card, skip, escape, the previous and next target, the
// stance and the request form's OK, by game button; -1 queues one more enemy.
constexpr std::array<int32_t, 14> cPresses = {10, 11, 12, 13, 14, 15, 53, 16, 17, 59, 60, 62, 48, -1};

// The battle state of the flow's globals as a fresh game has it.
void ResetBattleState()
{
    btlmode = rfmode = keepturn = turndone = handsrefilled = false;
    enemycardflying = playercardflying = false;
    forcedplaydone = manabonusready = waitedturn = false;
    btlphase = btlturn = btltarget = stance = 0;
    turnstarted.Fill(false);
    clearbtlmsgs();
}

// Card 1: 10..20 damage, nothing else.
card PlainHit()
{
    card hit;
    hit.name = "hit";
    hit.enabled = hit.active = true;
    hit.mindam = 10;
    hit.dmgph = 20;
    hit.consumes = -1;
    return hit;
}

void LoadContent(TForm1& form, const std::vector<std::string_view>& parts)
{
    const std::filesystem::path& folder = FuzzFolder();
    std::filesystem::remove_all(folder / "cards");
    WriteFuzzFile(folder / "cards" / "0.crd", parts[0]);
    WriteFuzzFile(folder / "monsters" / "0.mon", parts[1]);
    WriteFuzzFile(folder / "items" / "lootlist.txt", parts[2]);
    // A battle met while exploring.
    StandOnFuzzLevel();
    mmmode = invmode = itemlistmode = false;
    ingame = fsinitdone = true;
    seteffectpolarity();
    form.definebutsets();
    try {
        cards[0] = LoadCard(GamePath("\\cards\\0.crd"), lng);
    } catch (const EGameDataError&) {
    }
    cards[1] = PlainHit();
    cardcount = 2;
    // A monster file that stops early or holds a number out of its range is left out, as the game's start leaves it
    // out: monster 0 is an empty one then.
    try {
        monsters[0] = LoadChar(GamePath("\\monsters\\0.mon"));
    } catch (const EGameDataError&) {
        monsters[0] = character{};
    }
    monsters[0].enem_id = 0;
    monsters[0].spellbook[1] = true;
    monstercount = 2;

    form.ResetStats();
    form.ClearJournal();
    player.name = "Hero";
    player.spellbook[0] = player.spellbook[1] = true;

    uint32_t seed = 0;
    std::from_chars(parts[3].data(), parts[3].data() + parts[3].size(), seed);
    SetRandSeed(seed);
}

// Puts back what an input changed. The text and script tables stay as the window's start made them: the fuzz
// folder holds no script for a card, a request or a wanderer to run.
void ForgetInput(TForm1& form)
{
    // The played cards back at their resting points, where the program's start puts them by sizing the window: a
    // card left on its way, or a first battle's card starting from the view's corner, would fly for frames that
    // another input's battle does not wait.
    form.FormResize(&form);
    lastplayercard = lastmonstercard = -1;
    shownenemy = addedmonster = 0;
    ResetPlayTables();
    ResetBattleState();
    // The requests fill the queue from slot 1 without a gap (a new one takes the first free slot, an answered one
    // moves the rest down), so the slots up to the first one still as made hold every request the input made.
    for (int32_t k = 1; k <= rfqueue.High() && !(rfqueue[k] == rqftp{}); ++k) rfqueue[k] = rqftp{};
    // A lost battle clears the level at its size for the main menu's, which the fuzz folder does not have: the
    // cells are as the window's start made them, only the level's id has gone.
    mapid = cFuzzLevelId;
}

// The tables ForgetInput does not make anew, but the level's.
auto KeptTables()
{
    return std::tie(rfqueue, strarr, strvars, intvars, scripttexts, scriptwords, scriptcmds, argtexts, argvars, evalints,
                    evaltexts, ifflags, gslist, cparray);
}

// The window with its interface objects over the fuzz level, where monster 0 is met, made once. Every input leaves
// it as it was made: an input's result depends on its own bytes only, and what it allocated is released before it
// ends, so that libFuzzer's leak check, which runs an input again whenever it ends holding more blocks than it began
// with, has nothing to repeat.
TForm1& Window()
{
    static TForm1& form = []() -> TForm1& {
        TForm1& window = FuzzWindow();
        window.prepareuiobjects();
        OpenFuzzLevel(window);
        mapmonsters[0] = true;
        ForgetInput(window);
        return window;
    }();
    return form;
}

template <typename... Tables> std::tuple<Tables...> Copied(const std::tuple<Tables&...>& tables)
{
    return tables;
}

// The kept tables and the level as the window's start left them, taken before the first input.
struct TMadeTables {
    decltype(Copied(KeptTables())) tables;
    TLevelData level;
};

const TMadeTables& MadeTables()
{
    static const TMadeTables made = (Window(), TMadeTables{Copied(KeptTables()), CurrentLevelData()});
    return made;
}

// What the last input did: the frames it ran, the generator's state after them, which every random draw of its
// battle moved, the fighters' hit points, mana and experience, and the battle list.
uint64_t vOutcome = 0;

void NoteOutcome(int32_t frames)
{
    uint64_t hash = 14695981039346656037ull;
    const auto add = [&hash](int64_t value) { hash = (hash ^ static_cast<uint64_t>(value)) * 1099511628211ull; };
    for (int64_t value : {int64_t{frames}, int64_t{RandSeed()}, int64_t{btlmode}, int64_t{player.hp},
                          int64_t{player.mana}, int64_t{player.xp}, int64_t{player.lvl}})
        add(value);
    for (int32_t k = btlslots.Low(); k <= btlslots.High(); ++k) {
        add(battlelist[k]);
        add(btlslots[k].hp);
    }
    vOutcome = hash;
}

// A click reaches only a button the last frame showed, as the pointer's hit test does.
void Press(TForm1& form, uint8_t byte)
{
    const int32_t id = cPresses[byte % cPresses.size()];
    if (id == -1)
        form.AddToBL(0);
    else if (gbuttons[id].visible)
        form.ClickGButton(id);
}

bool PlayerWaits()
{
    return btlmode && btlturn == 0 && btlphase == 1 && turnstarted[0];
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<std::string_view> parts = FuzzParts(data, size);
    parts.resize(5);
    TForm1& form = Window();
    MadeTables(); // taken before the first input changes anything
    LoadContent(form, parts);
    const std::string_view presses = parts[4];

    form.AddToBL(0);
    size_t next = 0;
    bool over = false;
    int32_t frame = 0;
    for (; frame < cMaxFrames && !over; ++frame) {
        if (next < presses.size())
            Press(form, static_cast<uint8_t>(presses[next++]));
        else if (PlayerWaits())
            break;
        form.CadencerRun(cFrameTime);
        // Between frames a running battle's actor is the player, a slot or the round's end, and its target a slot.
        Check(!btlmode || (btlturn >= 0 && btlturn <= 12 && btltarget >= 0 && btltarget <= 10));
        over = !btlmode && battlelist[0] == -2;
    }
    // A battle that is over leaves no enemy queued or in a slot.
    if (over) {
        Check(std::all_of(battlelist.begin(), battlelist.end(), [](int32_t id) { return id == -2; }));
        Check(std::all_of(btlslots.begin(), btlslots.end(), [](const character& c) { return c.name == "nil"; }));
    }
    NoteOutcome(frame);
    ForgetInput(form);
    return 0;
}

// For the corpus replay, after each input: what it did, once the tables it leaves are checked to be as the window's
// start made them.
extern "C" uint64_t MirefallFuzzOutcome()
{
    const TMadeTables& made = MadeTables();
    Check(KeptTables() == made.tables);
    WithCurrentLevel([&made](TLevelData& level) { Check(level == made.level); });
    return vOutcome;
}
