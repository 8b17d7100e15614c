// The battle: the slots of the fighters, the derived values (hit points, experience worth), the opening of a
// battle with its enemies and the per-frame state machine that hands the turn from actor to actor.
#include "UGH_main.h"

#include "GLHUDObjects.h"
#include "RandomGenerator.h"
#include "UGH_data.h"
#include "UGH_log.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

bool turndone = false;
TBoundedTable<bool, 0, 11> turnstarted{};
bool handsrefilled = false;
int32_t btlphase = 0;
int32_t btlturn = 0;
int32_t btltarget = 0;
int32_t shownenemy = 0;
int32_t addedmonster = 0;
int32_t stance = 0;
bool forcedplaydone = false;
bool manabonusready = false;
bool waitedturn = false;
bool enemycardflying = false;
bool playercardflying = false;

namespace {

// A play the player did not choose (Confusion) is told with its card and waits this long before it is made, as
// long as a player takes to read a line; the hand slot it plays, -1 none pending, and how long it has waited.
constexpr double cForcedPlayPause = 1.5;
int32_t forcedslot = -1;
double forcedwaited = 0;

// How long the battle's last blow stays on screen, the fallen fighter and his bar run out, before the battle ends
// and its closing message covers it; and how long it has shown.
constexpr double cLastBlowShown = 0.8;
double lastblowshown = 0;

// The slot of the enemy who played last, -1 none.
int32_t lastmonsterslot = -1;

// Actor k (0 the player, k the slot k - 1) has kept its turn for one more play in this round.
TBoundedTable<bool, 0, 11> turnkept{};

} // namespace

void ResetBattleState()
{
    turndone = handsrefilled = forcedplaydone = manabonusready = waitedturn = false;
    enemycardflying = playercardflying = keepturn = false;
    turnstarted.Fill(false);
    turnkept.Fill(false);
    btlphase = btlturn = btltarget = shownenemy = addedmonster = stance = 0;
    forcedslot = lastmonsterslot = -1;
    forcedwaited = lastblowshown = 0;
}

namespace {

// The actor keeps the turn for one more play when its card asked for it (keepturn) and TurnKeepable allows it.
// A kept turn is told, or the other fighters would seem to skip their turns.
bool KeepsTurn(TForm1& form, int32_t actor)
{
    const bool keeps = keepturn && TurnKeepable(actor);
    keepturn = false;
    if (!keeps) return false;
    turnkept[actor] = true;
    const std::string& name = actor == 0 ? player.name : btlslots[actor - 1].name;
    TellBattle(form, name + " " + strarr[cKeptTurnText]);
    return true;
}

// A fallen target gives way at once to the next enemy standing; when none stands it stays (the battle is over).
void TargetNextStanding(TForm1& form)
{
    // Eleven steps visit every slot.
    for (int32_t n = btlslots.Low(); n <= btlslots.High() && opponent.hp <= 0; ++n) form.SwitchOppon(1);
}

// Slot s holds a fighter.
bool SlotTaken(int32_t s)
{
    return btlslots[s].name != "nil";
}

// Whether the enemy of each slot has been told fallen.
TBoundedTable<bool, 0, 10> fallentold{};

// An enemy who falls, by a blow or a tick, is told once, after the lines of what felled him. The fighter in
// opponent stands for his slot (ShownSlot): the blows of a turn land on him there.
void TellFallenEnemies(TForm1& form)
{
    for (int32_t s = btlslots.Low(); s <= btlslots.High(); ++s) {
        const character& enemy = SlotTaken(s) && opponent.blind == btlslots[s].blind ? opponent : btlslots[s];
        const bool fallen = SlotTaken(s) && enemy.hp <= 0;
        if (fallen && !fallentold[s]) TellBattle(form, enemy.name + " " + strarr[cFallsText]);
        fallentold[s] = fallen;
    }
}

// Some slot came from battlelist[blid].
bool InBattle(int32_t blid)
{
    return std::any_of(btlslots.begin(), btlslots.end(), [blid](const character& c) { return c.blind == blid; });
}

// Every timed effect of chr gone.
void ClearEffects(character& chr)
{
    chr.e.Fill(0);
    chr.estr.Fill(0);
}

// The timed effects a fighter starts a battle with: none, but for perk effects 8 (type 3) and 14 (type 8).
void StartEffects(TForm1& form, character& chr)
{
    ClearEffects(chr);
    if (const int32_t n = form.CheckCodedPerkEff(chr, 8); n > 0) chr.e[2] = 2 * n;
    if (const int32_t n = form.CheckCodedPerkEff(chr, 14); n > 0) {
        chr.e[7] = 2 * n;
        chr.estr[7] = RoundInteger(chr.endurance / 10.0) + 5;
    }
}

// Mana at the start of a battle: intelligence, a quarter more for each perk effect 7.
void StartMana(TForm1& form, character& chr)
{
    chr.manamax = chr.intelligence;
    if (const int32_t n = form.CheckCodedPerkEff(chr, 7); n > 0) chr.manamax = RoundInteger(chr.manamax * (1 + 0.25 * n));
    chr.mana = chr.manamax;
}

// Timed effects 7 (its strength) and 10 (its rounds left) wound chr at its turn; side 0 the player, 1 the enemy.
// Each wound is told in the log and rises from the fighter who takes it.
void DamageOverTime(TForm1& form, character& chr, int32_t side)
{
    const auto wound = [&](int32_t amount, int32_t label, int32_t logline) {
        chr.hp = HoldInteger(static_cast<int64_t>(chr.hp) - amount);
        // A damage's number rises from the fighter the other side (the acting one) hits.
        form.AddDmgPop(1 - side, poplabel(strarr[label]) + std::to_string(amount), 0);
        TellBattle(form, chr.name + ": " + strarr[logline] + " " + Points(amount));
    };
    if (chr.e[6] > 0) wound(chr.estr[6], 375, 240);
    if (chr.e[9] > 0) wound(chr.e[9], 374, 239);
}

// Monster type id exists and is a monster at all.
bool Fightable(int32_t id)
{
    if (id >= monsters.Low() && id <= monsters.High() && monsters[id].name != "none") return true;
    GameLog("Battle: there is no monster " + std::to_string(id) + " to fight");
    return false;
}

// A fresh copy of a monster type made into an enemy: its attributes and skills scaled to the level's steps and
// the difficulty, then with leveling a weaker one raised toward the player's level (with autodeck it also gets
// a new card per level it rises).
void ScaleAndLevel(TForm1& form, character& enemy)
{
    for (int32_t* value : {&enemy.strength, &enemy.intelligence, &enemy.speed, &enemy.endurance, &enemy.sword,
                           &enemy.magic, &enemy.bow, &enemy.armor})
        *value = ScaleEnemyValue(*value, stepscale, difficulty);
    if (!leveling || enemy.lvl >= player.lvl) return;
    int32_t g = player.lvl - enemy.lvl;
    g = Random(RoundInteger(g * 0.5)) + g - RoundInteger(g * 0.25);
    if (g <= 0) g = 1;
    int32_t* const skills[] = {&enemy.sword, &enemy.bow, &enemy.magic, &enemy.armor};
    int32_t* const attributes[] = {&enemy.strength, &enemy.intelligence, &enemy.speed, &enemy.endurance};
    for (int32_t k = 0; k < 10 * g; ++k) ++*skills[Random(4)];
    for (int32_t k = 0; k < 4 * g; ++k) ++*attributes[Random(4)];
    if (autodeck)
        for (int32_t k = 0; k < g; ++k) form.AddNewCard(true, -1, false, false, true, enemy);
    enemy.lvl += g;
}

// The player's hit points, mana and timed effects at a battle's start.
void PreparePlayer(TForm1& form)
{
    player.hpmax = form.CalcMaxHP(player, 1, false, true);
    player.hp = player.hpmax;
    StartMana(form, player);
    StartEffects(form, player);
    playereffectcasters.Fill(std::string());
}

} // namespace

void TellBattle(TForm1& form, const std::string& line)
{
    addbtlmsg(line);
    form.AddToBattleLog(line);
}

int32_t pendingcount()
{
    int32_t n = 0;
    for (int32_t i = 1; i <= battlelist.High(); ++i)
        if (battlelist[i] != -2) ++n;
    return n;
}

void clearbattlelist()
{
    battlelist.Fill(-2);
}

void clearbtlslots()
{
    for (character& slot : btlslots) {
        slot.name = "nil";
        slot.blind = -1;
    }
}

int32_t firstfreeslot()
{
    for (int32_t s = 0; s <= 9; ++s)
        if (!SlotTaken(s)) return s;
    return SlotTaken(10) ? -1 : 10;
}

int32_t xpworth(const character& chr)
{
    // The values come from editable monster files. The sum is taken in 64 bits and held at 2^31 either way,
    // which still carries any product with it past Integer's bounds, so that the product fits 64 bits.
    const int64_t sum = static_cast<int64_t>(chr.hpmax) + chr.strength + chr.endurance + chr.speed +
                        chr.intelligence + chr.bow + chr.sword + chr.armor + chr.magic;
    const int64_t bound = int64_t{1} << 31;
    return HoldInteger((static_cast<int64_t>(pendingcount()) + chr.lvl) * std::clamp(sum, -bound, bound));
}

int32_t totalenemyhp()
{
    // Eleven fighters of the largest hit points add up beyond Integer: the sum is held at its bound.
    int64_t total = 0;
    for (int32_t s = btlslots.Low(); s <= btlslots.High(); ++s) {
        if (s == btltarget)
            total += std::max(0, opponent.hp);
        else if (SlotTaken(s))
            total += std::max(0, btlslots[s].hp);
    }
    return HoldInteger(total);
}

void effecttick()
{
    const auto tick = [](character& chr) {
        for (int32_t& rounds : chr.e)
            if (rounds > 0) --rounds;
    };
    tick(player);
    tick(opponent);
    for (character& slot : btlslots) tick(slot);
}

double difficultyscale(int32_t d, double v)
{
    return v * (1 + static_cast<double>(d) * d * d * 0.5 / 500);
}

int32_t ScaleEnemyValue(int32_t v, double stepscale, int32_t difficulty)
{
    const double m = std::min(stepscale, 2.0) * (1 + static_cast<double>(difficulty) * difficulty * difficulty / 1000);
    const int32_t w = RoundInteger(v + v * m);
    // The difficulty counts a second time here, as the monsters were always balanced with it.
    return RoundInteger(difficultyscale(difficulty, w));
}

void TellEndingEffects(TForm1& form)
{
    const auto tell = [&form](const character& chr) {
        if (chr.name == "nil" || chr.hp <= 0) return;
        for (int32_t k = 0; k <= 23; ++k)
            if (chr.e[k] == 1) TellBattle(form, EffectEndText(k + 1, chr));
    };
    tell(player);
    for (const character& slot : btlslots) tell(slot);
}

int32_t StartSpecialCooldown(int32_t intelligence)
{
    return std::max(0, 4 - RoundInteger(intelligence / 100.0));
}

int32_t TForm1::CalcMaxHP(const character& chr, int32_t uselvl, bool ignorebl, bool plr)
{
    // In 64 bits, held at Integer's bounds: levels and endurance come from editable files.
    const int64_t base = static_cast<int64_t>(uselvl != 0 ? chr.lvl : difficulty) + chr.endurance;
    int64_t hpmax = 5 * base * (plr ? 2 : 1);
    if (const int32_t n = CheckCodedPerkEff(chr, 6); n > 0) hpmax = RoundInteger(hpmax * (1 + 0.25 * n));
    if (!ignorebl && pendingcount() > 0) hpmax += std::max(0, pendingcount() * (5 - difficulty));
    return HoldInteger(hpmax);
}

int32_t TForm1::ebw()
{
    // Each worth may be Integer's bound already: the sum is held there.
    int64_t total = 0;
    for (int32_t s = btlslots.Low(); s <= btlslots.High(); ++s)
        if (SlotTaken(s)) total += xpworth(btlslots[s]);
    return HoldInteger(total);
}

void TForm1::AddEnemyToBattle(int32_t n, int32_t blid)
{
    if (InBattle(blid)) return;
    const int32_t s = firstfreeslot();
    if (s == -1) return;
    const int32_t id = n == -1 ? GetRandomMonsterToFight() : n;
    if (!Fightable(id)) return;
    lastmonstercard = lastplayercard = -1;
    addedmonster = id;
    character& slot = btlslots[s];
    slot = monsters[id];
    slot.blind = blid;
    ScaleAndLevel(*this, slot);

    UpdateJournal(slot.jrn);
    // Numbered by its slot, as the battle screen numbers the fighter it shows.
    const std::string t = strarr[63] + " " + slot.name + " (" + std::to_string(s) + ")";
    addbtlmsg(t);
    AddToBattleLog(t);

    slot.hpmax = CalcMaxHP(slot, 0, true, false);
    slot.hp = slot.hpmax;
    StartMana(*this, slot);
    StartEffects(*this, slot);
    slot.luc = -1;
}

// Once a round: a card that keeps the turn whenever it is played could otherwise hold the turn for ever while the
// other fighters wait and the round, with its effects' countdown, never ends.
bool TurnKeepable(int32_t actor)
{
    return actor >= turnkept.Low() && actor <= turnkept.High() && !turnkept[actor];
}

void TForm1::joinpending()
{
    for (int32_t i = battlelist.Low(); i <= battlelist.High(); ++i)
        if (battlelist[i] != -2 && !InBattle(i)) AddEnemyToBattle(battlelist[i], i);
}

void TForm1::StartPlayerBattle()
{
    PreparePlayer(*this);
    player.luc = -1;
    keepturn = false;
    ShuffleHand(player, true);
}

void TForm1::StartBattle(int32_t fo)
{
    turnstarted.Fill(false);
    turnkept.Fill(false);
    lastblowshown = 0;
    // The battle display lays the picture out again.
    if (monster_img) {
        monster_img->SetWidth(10);
        monster_img->SetHeight(10);
    }
    specialcd = StartSpecialCooldown(player.intelligence);
    forcedslot = -1;
    ShowBattleLog();
    // The short log starts empty too: the last battle's plays, even from before a load, are not this one's.
    clearbtlmsgs();
    StartPlayerBattle();
    AddEnemyToBattle(battlelist[fo], fo);
    btltarget = fo;
    int32_t first = 10;
    for (int32_t s = 0; s <= 9; ++s)
        if (SlotTaken(s)) {
            first = s;
            break;
        }
    opponent = btlslots[first];
    // The battle shows its first enemy from the start, before anyone acts (a request may hold the first turn).
    shownenemy = opponent.enem_id;
    VisualizeBattle(shownenemy);
    keepturn = false;
    opponent.luc = -1;
    player.luc = -1;
    // Ties go to the enemy.
    const int32_t a = Random(player.speed);
    const int32_t b = Random(opponent.speed);
    btlturn = a > b ? 0 : 1;
    btlmode = true;
    btlphase = 1;
}

void TForm1::OldStartBattle(int32_t fo)
{
    const int32_t id = fo == -1 ? GetRandomMonsterToFight() : fo;
    if (!Fightable(id)) return;
    opponent = monsters[id];
    ScaleAndLevel(*this, opponent);
    UpdateJournal(opponent.jrn);
    AddToBattleLog(opponent.name + " (" + std::to_string(id) + ")");
    PreparePlayer(*this);
}

bool PlayersTurn()
{
    return btlturn == 0 && turnstarted[0] && forcedslot < 0;
}

int32_t ForcedPlaySlot()
{
    return forcedslot;
}

const character& LastCardsEnemy()
{
    if (lastmonsterslot >= btlslots.Low() && lastmonsterslot <= btlslots.High() && SlotTaken(lastmonsterslot))
        return btlslots[lastmonsterslot];
    return opponent;
}

const character& PlayersTarget()
{
    if (btlturn == 0 && turnstarted[0]) return opponent;
    return btlslots[std::clamp(btltarget, btlslots.Low(), btlslots.High())];
}

int32_t EffectTurnsLeft(const character& bearer, int32_t k)
{
    if (k < 0 || k > 99 || bearer.e[k] <= 0) return 0;
    const int32_t rounds = bearer.e[k];
    if (!btlmode) return rounds;
    // The bearer's place in the round: the player acts first, slot s as actor s + 1.
    int32_t actor = btlslots.High() + 2;
    if (&bearer == &player) {
        actor = 0;
    } else {
        for (int32_t s = btlslots.Low(); s <= btlslots.High(); ++s)
            if (SlotTaken(s) && btlslots[s].blind == bearer.blind) actor = s + 1;
    }
    return TurnsOfEffect(rounds, actor >= btlturn);
}

void TForm1::SwitchOppon(int32_t dir)
{
    if (dir != 1 && dir != -1) return;
    btlslots[btltarget] = opponent;
    do {
        btltarget += dir;
        if (btltarget > 10) btltarget = 0;
        if (btltarget < 0) btltarget = 10;
    } while (!SlotTaken(btltarget) && btltarget != 0);
    opponent = btlslots[btltarget];
    RefreshHandTips();
}

void TForm1::SwitchStance()
{
    stance = stance + 1 > 1 ? -1 : stance + 1;
    gbuttons[62].caption = strarr[stance == 1 ? 411 : stance == 0 ? 412 : 413];
    RefreshHandTips();
}

int32_t TForm1::MonsterAI()
{
    const double p = ratio(player.hp, player.hpmax);
    const double m = ratio(opponent.hp, opponent.hpmax);
    int32_t best = -1;
    int64_t bestscore = 0;
    for (int32_t i = 0; i <= 5; ++i) {
        const int32_t id = opponent.hand[i];
        if (id < cards.Low() || id > cards.High()) continue;
        const card& c = cards[id];
        int64_t score = (p >= 0.25 ? 1 : 2) * static_cast<int64_t>(RoundInteger(c.dmgph + player.hpmax * static_cast<double>(c.dmgperc) / 100.0));
        score += (m >= 0.25 ? 1 : 2) * static_cast<int64_t>(c.addhp);
        int32_t t = m < 0.25 || p < 0.25 ? 1 : m > 0.75 ? 20 : 10;
        const bool storable = c.addeffect >= 1 && c.addeffect <= 100;
        if (c.addeffect != 0 && storable) {
            const int32_t k = c.addeffect - 1;
            const int32_t amount = RoundInteger((t * static_cast<double>(c.efflgth) + t * static_cast<double>(c.effstrgth)) / 2);
            if (c.effdir == 0 && opponent.e[k] == 0) score += amount;
            if (c.effdir == 1) {
                if (player.e[k] == 0) score += amount;
                // The player is immune to type 1.
                if (c.addeffect == 1 && player.e[3] > 0) score = 0;
            }
        }
        if (m < 0.25) t = 40;
        if (c.addeffect == 5 && c.effdir == 0 && opponent.e[4] == 0) score += 2 * static_cast<int64_t>(t) * c.efflgth;
        // A card that would kill its user.
        if (gethpcdrop(c.hpc, opponent) >= opponent.hp) score = 0;
        if (score > bestscore) {
            bestscore = score;
            best = i;
        }
    }
    return best;
}

void TForm1::PlayerDrawCard(int32_t n)
{
    UseCard(n, 0, player, opponent);
    if (!KeepsTurn(*this, btlturn)) ++btlturn;
    forcedplaydone = false;
    if (btlmode) TargetNextStanding(*this);
    // The hand's tooltips tell the next play: a turn kept in this round is not kept again, and the play changed
    // the fighters. A kept turn does not start the player's turn anew, which would tell them.
    RefreshHandTips();
}

void TForm1::SkipTurn()
{
    if (btlturn == 0 && player.speed >= 35 && !waitedturn) {
        ShuffleHand(player, true);
        keepturn = true;
        waitedturn = true;
        clearbtlmsgs();
        TellBattle(*this, player.name + " " + strarr[cRedrawsText]);
    }
    if (!keepturn) {
        // A turn given up is told, or the enemies' plays that follow would seem to answer nothing.
        TellBattle(*this, player.name + " " + strarr[cSkipsText]);
        ++btlturn;
        waitedturn = false;
    } else {
        keepturn = false;
    }
    forcedplaydone = false;
}

int32_t TFlight::Roll(int32_t draw) const
{
    return RoundInteger(draw * factor);
}

TFlight FlightOf(TForm1& form, const character& fighter, const character& enemy)
{
    double b = form.CheckCodedPerkEff(fighter, 5) > 0 ? 0.25 : 0;
    if (fighter.e[0] > 0 || fighter.e[22] > 0) b -= 0.5;
    if (enemy.e[0] > 0 || enemy.e[22] > 0) b += 0.5;
    return TFlight{fighter.speed, 1 + b, enemy.speed};
}

TFlight PlayersFlight(TForm1& form)
{
    return FlightOf(form, player, PlayersTarget());
}

std::string FlightTip(TForm1& form)
{
    const character& enemy = PlayersTarget();
    const TFlight flight = PlayersFlight(form);
    std::string factor;
    if (flight.factor != 1) {
        factor = " x " + std::to_string(flight.factor);
        factor.erase(factor.find_last_not_of('0') + 1);
        if (factor.back() == '.') factor.pop_back();
    }
    return strarr[415] + "\r\n" + strarr[cFlightDependsText] + "\r\n" + strarr[38] + ": " + player.name + " " +
           std::to_string(flight.speed) + factor + ", " + enemy.name + " " + std::to_string(flight.enemyspeed);
}

int32_t FlightChance(const TFlight& flight)
{
    // Random(n) draws 0 .. n - 1, and a speed of 0 or less draws 0 alone.
    const int64_t draws = std::max(flight.speed, 1);
    // The factor is positive, so the roll never falls as the draw grows: the first draw that gets away is found
    // by halving, and every one above it gets away too.
    int64_t first = 0, past = draws;
    while (first < past) {
        const int64_t mid = first + (past - first) / 2;
        if (flight.enemyspeed < flight.Roll(static_cast<int32_t>(mid)))
            past = mid;
        else
            first = mid + 1;
    }
    return RoundInteger(100.0 * static_cast<double>(draws - first) / static_cast<double>(draws));
}

void TForm1::TryToEscape()
{
    clearbtlmsgs();
    const TFlight flight = PlayersFlight(*this);
    const int32_t roll = flight.Roll(Random(flight.speed));
    // A flight says its roll against the enemy's speed whether it gets away or not.
    const std::string odds =
        strarr[250] + ": " + std::to_string(roll) + ". " + strarr[251] + ": " + std::to_string(flight.enemyspeed);
    if (flight.enemyspeed < roll) {
        // A flight is no victory: it brings the escape's experience (more with the perks that reward it), told
        // as an escape, and leaves the enemies' loot behind.
        btlmode = false;
        clearbattlelist();
        clearbtlslots();
        const int32_t g = RoundInteger(static_cast<double>(opponent.hpmax) * opponent.lvl / 4);
        AddXP(6, HoldInteger(g * (1 + static_cast<int64_t>(CheckCodedPerkEff(player, 14)))), player, odds);
        ClearEffects(player);
        ClearEffects(opponent);
        VisualizeBattle(0);
    } else {
        TellBattle(*this, player.name + " " + strarr[cFleeFailsText] + " (" + odds + ").");
        ShowRequestForm(strarr[248], odds, 0, 1, 0, "");
    }
}

void TForm1::PlayerBTurn()
{
    if (turnstarted[0]) return;
    turnstarted[0] = true;
    handsrefilled = false;
    opponent = btlslots[btltarget];

    // The target may have fallen in the enemies' turns.
    TargetNextStanding(*this);
    // A curse that ended at the round's end takes its cards with it before the turn is played.
    DropEndedCurse(player);
    // Under Confusion the turn may go to a card at random: it is named now and played after a pause (ControlBattle).
    // A stunned or entranced player has no play to take: his turn is lost as it would be anyway.
    const bool blocked = player.e[0] != 0 || player.e[22] != 0;
    if (player.e[8] > 0 && !forcedplaydone && !blocked) {
        if (Random(100 * CheckCodedPerkEff(player, 15) + player.intelligence) < 70) {
            forcedslot = Random(6);
            forcedwaited = 0;
            const int32_t id = player.hand[forcedslot];
            const std::string name = id >= cards.Low() && id <= cards.High() ? cards[id].name : "?";
            TellBattle(*this, player.name + " " + strarr[cForcedPlayText] + " (" + PlayerEffectCause(9) + "): " +
                                  name + ".");
        } else {
            forcedplaydone = true;
        }
    }
    DamageOverTime(*this, player, 0);
    // Mana regained at the turn's start (up to the most the player holds), told and shown over the player.
    const auto regain = [this](int32_t g) {
        const int32_t before = player.mana;
        player.mana = std::min(HoldInteger(static_cast<int64_t>(player.mana) + g), player.manamax);
        if (player.mana <= before) return;
        AddDmgPop(0, poplabel(strarr[377]) + "+" + std::to_string(player.mana - before), 2);
        TellBattle(*this, player.name + " " + strarr[67] + " " + Points(player.mana - before));
    };
    const int32_t n = CheckCodedPerkEff(player, 12) + Random(2);
    if (n > 0 && manabonusready) {
        regain(n * Random(RoundInteger(player.intelligence / 10.0)));
        manabonusready = false;
    }
    int32_t g = Random(RoundInteger(player.magic / 10.0));
    if (player.e[13] > 0) g = HoldInteger(static_cast<int64_t>(g) + player.estr[13]);
    regain(g);
    RefreshHandTips();
}

void TForm1::ForcedPlay(double deltatime)
{
    if (forcedslot < 0) return;
    forcedwaited += deltatime;
    if (forcedwaited < cForcedPlayPause) return;
    const int32_t slot = forcedslot;
    forcedslot = -1;
    // The play does not wipe what was told since the player's last move (the enemies' plays, the card that cast
    // the effect, the announcement of this play).
    const TDynArray<std::string> told = btlmsgs;
    PlayerDrawCard(slot);
    btlmsgs.insert(btlmsgs.begin(), told.begin(), told.end());
}

void TForm1::MonsterTurn()
{
    if (turnstarted[btlturn]) return;
    waitedturn = false;
    ShuffleHand(opponent, true);
    int32_t k = MonsterAI();
    if (k == -1 || k > 5) k = Random(6);
    lastmonsterslot = btlturn - 1;
    UseCard(k, 1, opponent, player);
    DamageOverTime(*this, opponent, 1);
    VisualizeBattle(shownenemy);
    turnstarted[btlturn] = true;
    handsrefilled = false;
}

void TForm1::ControlBattle(double deltatime)
{
    if (!btlmode) {
        player.hpmax = CalcMaxHP(player, 1, false, true);
        player.manamax = player.intelligence;
        lastblowshown = 0;
        return;
    }
    // A request on screen or waiting (the encounter's message, a failed flight) holds the battle: no fighter acts
    // behind it, and the key or click that answers it is the last thing the form takes, never a play.
    if (rfmode || rfqueue[1].active) return;
    TellFallenEnemies(*this);
    if (!enemycardflying && !playercardflying) {
        if (player.hp <= 0 || totalenemyhp() <= 0) {
            if (lastblowshown < cLastBlowShown) {
                lastblowshown += deltatime;
                return;
            }
            lastblowshown = 0;
            if (player.hp <= 0 && CheckCodedPerkEff(player, 2) > 0 && Random(100) <= 9)
                player.hp = RoundInteger(player.hpmax / 10.0);
            btlmode = false;
            if (player.hp <= 0) {
                clearbattlelist();
                clearbtlslots();
                KillPlayer();
            } else if (totalenemyhp() <= 0) {
                // The list and slots are cleared before the awards: a failing award cannot repeat the victory.
                const auto defeated = btlslots;
                const int32_t worth = ebw();
                clearbattlelist();
                clearbtlslots();
                AddXP(1, worth, player);
                for (const character& slot : defeated) {
                    if (slot.name == "nil" || slot.loot < -1) continue;
                    if (Random(100) + 1 < slot.lootchance) {
                        if (slot.loot == -1) {
                            const int32_t item = RandomLoot();
                            const int32_t count = Random(5);
                            if (item != -1) AddItem(item, count);
                        } else {
                            AddItem(slot.loot, 1);
                        }
                    }
                }
            }
            ClearEffects(player);
            ClearEffects(opponent);
            VisualizeBattle(0);
            btlphase = 0;
            return;
        }
        // An actor beyond the round goes straight to the round's end.
        if (btlphase == 1 && (btlturn < 0 || btlturn > 11)) btlphase = 3;
        if (btlphase == 1) {
            turndone = false;
            const int32_t actor = btlturn;
            if (actor == 0) {
                PlayerBTurn();
                ForcedPlay(deltatime);
                shownenemy = opponent.enem_id;
            } else if (actor >= 1 && actor <= 11) {
                character& slot = btlslots[actor - 1];
                if (slot.hp >= 1 && slot.name != "nil") {
                    opponent = slot;
                    shownenemy = opponent.enem_id;
                    VisualizeBattle(shownenemy);
                    MonsterTurn();
                    btlslots[actor - 1] = opponent;
                } else {
                    turndone = true;
                }
            }
            if (turndone) {
                btlphase = 2;
                // The forced play has already passed the turn, or kept it: then the player's turn starts anew.
                const bool moved = btlturn != actor;
                turnstarted[actor] = false;
                if (actor == 0) {
                    btlphase = moved ? 3 : 1;
                } else if (!KeepsTurn(*this, actor)) {
                    if (!moved) btlturn = actor + 1;
                    btlphase = 3;
                } else {
                    btlphase = 1;
                }
            }
        }
    }
    if (btlphase == 3) {
        if (btlturn > 11) {
            TellEndingEffects(*this);
            effecttick();
            if (specialcd > 0) --specialcd;
            btlturn = 0;
            turnstarted.Fill(false);
            turnkept.Fill(false);
        }
        if (btlturn < 0) btlturn = 0;
        if (turndone) {
            if (!handsrefilled) {
                ShuffleHand(opponent, false);
                ShuffleHand(player, false);
                handsrefilled = true;
            }
            turndone = false;
        }
        btlphase = 1;
    }
}
