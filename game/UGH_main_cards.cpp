// Card play: the damage of a card, the timed effects' polarity and their dispel, and the small sums plays share.
#include "UGH_main.h"

#include "GLHUDObjects.h"
#include "UGH_hudwrites.h"
#include "RandomGenerator.h"
#include "SysUtils.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cmath>
#include <limits>
#include <map>
#include <string>
#include <utility>
#include <vector>

TBoundedTable<bool, 0, 99> efpolarity;
int32_t lastplayercard = -1, lastmonstercard = -1;
TBoundedTable<std::string, 0, 23> playereffectcasters;
double playercardhomex = 0, playercardhomey = 0, playercardposx = 0, playercardposy = 0;
double enemycardhomex = 0, enemycardhomey = 0, enemycardposx = 0, enemycardposy = 0;

namespace {

std::string Num(int64_t value) { return std::to_string(value); }

// A cure of many rounds says so in this many lines at most.
constexpr int64_t cMaxCureLines = 100;

// A rolled damage was a blinded user's miss (type 24); the play tells it.
bool rolledmiss = false;

// The timed effect type that holds user's play of c back, 0 none: a stun (type 1) or a trance (type 23) lets no
// card be played but one that shakes off a stun.
int32_t HeldBy(const card& c, const character& user)
{
    if (c.addeffect == 13) return 0;
    return user.e[0] != 0 ? 1 : user.e[22] != 0 ? 23 : 0;
}

// The chance that an attack of user misses: the strength of his Blindness (type 24) in percent.
TChance MissOf(const character& user)
{
    return {user.e[23] > 0 ? std::clamp(user.estr[23], 0, 100) : 0, 100};
}

// The outcomes of a strike's draws walked one by one, nothing drawn: the k-th draw of the strike takes the k-th
// digit, which runs over every value of its draw, or over values spread evenly across a draw too wide to walk
// whole (the walk stays within cMostOutcomes strikes). Every value of a digit stands for an equal share of its
// draw.
class TOutcomes {
public:
    // The value the next draw of Random(n) takes in this outcome.
    int64_t Take(int32_t n)
    {
        const int64_t values = std::max(n, 1);
        if (next == digits.size()) {
            const int64_t room = std::max<int64_t>(cMostOutcomes / Walked(), 1);
            digits.push_back({values, std::min({values, cWidestDigit, room}), 0});
        }
        const TDigit& d = digits[next++];
        return d.count == d.values ? d.at : (2 * d.at + 1) * d.values / (2 * d.count);
    }
    // The share of all outcomes the one just taken stands for.
    double Weight() const { return 1.0 / static_cast<double>(Walked()); }
    // On to the next outcome; false when every one has been walked.
    bool Next()
    {
        digits.resize(next);
        next = 0;
        for (size_t k = digits.size(); k-- > 0;) {
            if (++digits[k].at < digits[k].count) return true;
            digits[k].at = 0;
        }
        return false;
    }

private:
    static constexpr int64_t cMostOutcomes = 2048, cWidestDigit = 64;
    struct TDigit {
        int64_t values, count, at;
    };
    // The outcomes the digits so far walk.
    int64_t Walked() const
    {
        int64_t product = 1;
        for (size_t k = 0; k < next && k < digits.size(); ++k) product *= digits[k].count;
        return product;
    }
    std::vector<TDigit> digits;
    size_t next = 0;
};

// The walk RollDamage takes its draws from while the account walks a strike's outcomes (TRoll::Each).
TOutcomes* walking = nullptr;

// How often each amount comes, as shares of 1.
using TOdds = std::map<int64_t, double>;

} // namespace

bool TChance::Roll() const
{
    return in > 0 && Random(of) < in;
}

double TChance::Share() const
{
    return of > 0 ? std::clamp(static_cast<double>(in) / of, 0.0, 1.0) : 0.0;
}

std::string TenthsText(double amount)
{
    const int64_t tenths = std::llround(amount * 10);
    const std::string whole = std::to_string(tenths / 10);
    return (tenths < 0 && tenths > -10 ? "-" : "") + whole + "." + std::to_string(std::abs(tenths % 10));
}

std::string Points(int64_t amount)
{
    return TForm1::CountText(amount, cPointText, 66, strarr);
}

std::string ChanceText(const TChance& chance)
{
    // A chance is whole but where its draw is finer: "10%", "0.5%".
    std::string text = TenthsText(100 * chance.Share());
    if (text.ends_with(".0")) text.resize(text.size() - 2);
    return text + "%";
}

void seteffectpolarity()
{
    for (bool& p : efpolarity) p = false;
    for (const int32_t k : {1, 2, 3, 4, 7, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 21}) efpolarity[k] = true;
}

std::string PlayerEffectCause(int32_t type)
{
    const std::string name = TForm1::GetETypeName(type, strarr);
    if (type < 1 || type > 24 || playereffectcasters[type - 1].empty()) return name;
    return name + ", " + playereffectcasters[type - 1];
}

std::string EffectEndText(int32_t type, const character& bearer)
{
    return TForm1::GetETypeName(type, strarr) + " " + strarr[73] + " " + bearer.name + " " + strarr[cEndsText];
}

namespace {

// What holds back a play of the fighter on side (0 the player): the player is told who put the effect on him.
std::string EffectCause(int32_t side, int32_t type)
{
    return side == 0 ? PlayerEffectCause(type) : TForm1::GetETypeName(type, strarr);
}

} // namespace

int32_t percentof(int32_t a, int32_t b) { return RoundInteger(static_cast<double>(a) * b / 100); }

bool elementsopposed(int32_t a, int32_t b)
{
    return (a == 1 && b == 2) || (a == 2 && b == 1) || (a == 3 && b == 4) || (a == 4 && b == 3);
}

int32_t EffectRounds(const card& c, int32_t gsv)
{
    const int32_t rounds = HoldInteger(static_cast<int64_t>(c.efflgth) + 1);
    const int32_t strength = c.effstrgth != 0 ? c.effstrgth : c.efflgth;
    return strength > 0 && c.addeffect > 0 ? RoundInteger(rounds + static_cast<double>(rounds) * gsv / 100) : rounds;
}

int32_t KeptRounds(const card& c, int32_t gsv)
{
    const int32_t strength = c.effstrgth != 0 ? c.effstrgth : c.efflgth;
    if (strength <= 0 || c.addeffect < 1 || c.addeffect > 24 || (c.effdir != 0 && c.effdir != 1)) return 0;
    // A dispel acts at once: its entry does nothing, the user's is cleared and the target's is spent by the dispel
    // itself unless other effects took its points first. A cure on the user clears its own entry.
    if (c.addeffect == 11 || (c.effdir == 0 && c.addeffect == 22)) return 0;
    return EffectRounds(c, gsv);
}

int32_t TurnsOfEffect(int32_t rounds, bool bearerActsThisRound)
{
    return bearerActsThisRound ? rounds : std::max(0, rounds - 1);
}

int32_t ToldRounds(const card& c, int32_t gsv, int32_t side)
{
    return TurnsOfEffect(KeptRounds(c, gsv), side == 0 && c.effdir == 1);
}

int32_t PlayingSide(const card& c) { return c.monly ? 1 : 0; }

const character& BareFighter()
{
    static const character bare = [] {
        character b;
        b.spec = -2; // no card's class bonus names it
        b.element = 0;
        return b;
    }();
    return bare;
}

TPlayOutlook FaceOutlook(const card& c)
{
    return TForm1::PlayOutlook(c, PlayingSide(c), BareFighter(), BareFighter());
}

TAreaHit PlayerAreaHit(int64_t dmg, int32_t areaperks)
{
    const int64_t target = HoldInteger((static_cast<int64_t>(areaperks) + 1) * RoundInteger(dmg / 5.0));
    return {static_cast<int32_t>(target), RoundInteger(target / 2.0)};
}

int32_t TForm1::gethpcdrop(int32_t hpc, const character& user)
{
    return RoundInteger(static_cast<double>(hpc) / (CheckCodedPerkEff(user, 19) + 1));
}

int32_t TForm1::CalcDmg(int32_t side, int32_t cid, int32_t gsl, int32_t ustr, int32_t uint, int32_t uspd,
    int32_t uend, int32_t tstr, int32_t tint, int32_t tspd, int32_t tend, const character& user,
    const character& target, bool ubl, bool wascrit)
{
    return RollDamage(ubl ? TRoll::Rolled : TRoll::Expected, side, cards[cid], gsl, ustr, uint, uspd, uend, tstr,
                      tint, tspd, tend, user, target, wascrit);
}

int32_t TForm1::RollDamage(TRoll roll, int32_t side, const card& c, int32_t gsl, int32_t ustr, int32_t uint,
    int32_t uspd, int32_t uend, int32_t tstr, int32_t tint, int32_t tspd, int32_t tend, const character& user,
    const character& target, bool wascrit)
{
    (void)tstr;
    (void)tint;
    (void)uend;
    // Only a rolled damage is a play's: it logs its steps. Working out a damage without a roll (a description, an
    // expected damage) writes nothing.
    const bool ubl = roll == TRoll::Rolled;
    const auto log = [&](const std::string& line) {
        if (ubl) AddToBattleLog(line);
    };
    const auto rolled = [&](int32_t index, int64_t amount, int64_t total) {
        log(strarr[index] + ": " + Num(amount) + " (" + Num(total) + ")");
    };
    // Random(n) as the roll takes it: drawn, the given expected value, or the end of 0 .. n - 1 that gives the
    // least or the most damage (raises tells whether a larger draw raises the damage).
    const auto draw = [roll](int32_t n, int64_t expected, bool raises) -> int64_t {
        switch (roll) {
        case TRoll::Rolled: return Random(n);
        case TRoll::Expected: return expected;
        case TRoll::Each: return walking ? walking->Take(n) : expected;
        default: return (roll == TRoll::Most) == raises ? std::max(n - 1, 0) : 0;
        }
    };
    int64_t d = 0;
    if (c.dmgph > 0 || c.dmgperc > 0) {
        // The span may be negative in a card file: it counts as none.
        const int64_t span = std::max<int64_t>(static_cast<int64_t>(c.dmgph) - c.mindam, 0);
        const int64_t base =
            draw(static_cast<int32_t>(std::min<int64_t>(span, INT32_MAX)), span / 2, true) + static_cast<int64_t>(c.mindam);
        d = base;
        log(strarr[133] + ": " + Num(base));
        if (d > 0) {
            d = RoundInteger(d + static_cast<double>(d) * gsl / 100);
            rolled(135, RoundInteger(static_cast<double>(d) * gsl / 100), d);
        }
        // Armour.
        int64_t a = RoundInteger(static_cast<double>(d) * target.armor / 100);
        if (CheckCodedPerkEff(target, 20) > 0) a = RoundInteger(static_cast<double>(a) * target.sword / 100);
        if (target.e[7] > 0) a += target.estr[7];
        if (user.e[14] > 0) {
            const double cut = static_cast<double>(draw(user.estr[14], user.estr[14], true));
            a = RoundInteger(a - cut * a / 100);
        }
        if (user.e[20] > 0) a = RoundInteger(1.25 * a);
        d -= a;
        rolled(136, a, d);
        // Resistance.
        if (int32_t n = CheckCodedPerkEff(target, 11); n > 0) {
            n = std::min(n, 50);
            const int64_t resisted = draw(51, 25, false);
            d -= RoundInteger(static_cast<double>(n + resisted) * d / 100);
            log(strarr[193] + " (" + Num(d) + ")");
        }
        // Attribute bonus: strength for sword and bow, intelligence otherwise.
        const bool physical = c.govskill == 0 || c.govskill == 1;
        const int32_t x = physical ? ustr : uint;
        const int32_t half = RoundInteger(x / 2.0);
        const double share = static_cast<double>(draw(half, half, true)) + x / 2.0;
        const int64_t b = RoundInteger(share * d / 100);
        d += b;
        rolled(physical ? 137 : 208, b, d);
        // Class bonus.
        if (c.bont == target.spec) {
            d += RoundInteger(static_cast<double>(d) * c.bonam / 100);
            rolled(138, RoundInteger(static_cast<double>(d) * c.bonam / 100), d);
        }
        // Elements: an opposed one doubles, the target's own halves, the user's own adds a third.
        if (elementsopposed(target.element, c.element)) {
            d *= 2;
            log("Elemental multiplyer x2. Dmg=" + Num(d));
        }
        if (c.element == target.element && c.element != 0) d = RoundInteger(d / 2.0);
        if (c.element == user.element && c.element != 0) {
            d = RoundInteger(1.3 * d);
            log("Elemental multiplyer 33% from user affinity. Dmg=" + Num(d));
        }
        if (user.e[5] > 0) {
            d = RoundInteger(d / 2.0);
            log(strarr[139] + ": " + Num(d));
        }
        // Speed: the rolled dodge takes whole multiples of the damage, the expected one a share.
        const int64_t r = roll == TRoll::Expected ? RoundInteger(static_cast<double>(d) * tspd / 100)
                                                  : draw(RoundInteger(tspd / 100.0), 0, false) * d;
        // The factors come from editable files: each product is held at Integer's bounds, so the next one fits.
        d = HoldInteger(d - r);
        rolled(140, r, d);
        if (user.e[1] > 0) {
            d *= 2;
            log(strarr[141] + ": " + Num(d));
        }
        if (user.e[2] > 0) {
            const int64_t m = draw(user.e[2], user.e[2], true) + 1;
            d = HoldInteger(d * m);
            rolled(142, m, d);
        }
        // Stance counts in every play, with the player's perks whichever side attacks; not in the expected damage.
        if (roll != TRoll::Expected) {
            const int64_t k = std::max(1, CheckCodedPerkEff(player, 22));
            if (side == 0) {
                if (stance == 1) d += k * RoundInteger((static_cast<double>(ustr) + uspd) * d / 200);
                if (stance == -1) d -= RoundInteger((static_cast<double>(ustr) + uspd) * d / 200);
            } else {
                if (stance == 1) d += RoundInteger((static_cast<double>(ustr) + uspd) * d / 200);
                if (stance == -1) d -= k * RoundInteger((static_cast<double>(tend) + tspd) * d / 200);
            }
        }
        if (d < 0) d = 1;
        if (wascrit) d = HoldInteger(d) * 2 * static_cast<int64_t>(CheckCodedPerkEff(user, 1));
    }
    const int32_t p = percentof(target.hp, c.dmgperc);
    d += p;
    log(strarr[134] + ": " + Num(p) + " (" + Num(d) + ")");
    // A blinded user's attack misses when the roll says so; the bounds and the expected damage are those of a hit
    // (the description tells the chance of a miss apart). A card that deals no damage (a heal, a blessing) is no
    // attack and cannot miss.
    if (d > 0 && roll == TRoll::Rolled && MissOf(user).Roll()) {
        d = 0;
        rolledmiss = true;
    }
    return HoldInteger(d);
}

void TForm1::ProcDispell(int32_t effdir, int32_t es, character& user, character& target)
{
    character& who = effdir == 0 ? user : target;
    // The user loses harmful effects, the target beneficial ones.
    const bool removed = effdir != 0;
    for (int32_t k = 0; k <= 23 && es > 0; ++k) {
        if (efpolarity[k] != removed || who.e[k] <= 0) continue;
        do {
            --es;
            if (who.estr[k] > 0) who.estr[k] -= es;
            if (who.estr[k] <= 0) who.e[k] = 0;
        } while (es != 0 && who.e[k] != 0);
    }
}

namespace {

// v counting pct % higher while the bearer has the effect at index k.
int32_t Boosted(int32_t v, const character& chr, int32_t k)
{
    return chr.e[k] > 0 ? RoundInteger((chr.estr[k] / 100.0 + 1) * v) : v;
}

// The four effective attributes in a play: each own boost, then the boost of all four (type 20).
struct Attributes {
    int32_t str, intel, spd, end;
    explicit Attributes(const character& chr)
        : str(Boosted(Boosted(chr.strength, chr, 15), chr, 19)),
          intel(Boosted(Boosted(chr.intelligence, chr, 16), chr, 19)),
          spd(Boosted(Boosted(chr.speed, chr, 17), chr, 19)),
          end(Boosted(Boosted(chr.endurance, chr, 18), chr, 19))
    {
    }
};

int32_t Skill(int32_t skill, int32_t attribute) { return RoundInteger(skill + static_cast<double>(skill) * attribute / 100); }

// The play's amount raised by pct % of itself when the card's class bonus applies.
int32_t WithClassBonus(int32_t amount, const card& c, const character& chr)
{
    if (c.bont != chr.spec) return amount;
    return HoldInteger(amount + static_cast<int64_t>(RoundInteger(static_cast<double>(amount) * c.bonam / 100)));
}

const char* const cSkillSounds[] = {"skl_sword", "skl_bow", "skl_magic", "skl_armour"};

// "<user> hits <target> for <amount> points."
std::string HitText(const character& user, const character& target, int32_t amount)
{
    return user.name + " " + strarr[64] + " " + target.name + " " + strarr[65] + " " + Points(amount);
}

// The user's sword, bow, magic and armour values in a play, each raised by its attribute's share.
std::array<int32_t, 4> SkillValues(const character& user, const Attributes& u)
{
    return {Skill(user.sword, u.str), Skill(user.bow, u.spd), Skill(user.magic, u.intel), Skill(user.armor, u.end)};
}

// The hit points a play of c restores to its user, gsv being the user's governing skill value and healperks the
// user's count of the perk that multiplies heals.
int32_t PlayHeal(const card& c, int32_t gsv, const character& user, int32_t healperks)
{
    int32_t heal = c.addhp;
    if (heal > 0) heal = Skill(heal, gsv);
    heal = WithClassBonus(heal, c, user);
    if (c.element == user.element && c.element != 0) heal = HoldInteger(2 * static_cast<int64_t>(heal));
    if (healperks > 0) heal = HoldInteger(2 * static_cast<int64_t>(healperks) * heal);
    return heal;
}

// The mana a play of c restores to its user.
int32_t PlayMana(const card& c, int32_t gsv, const character& user)
{
    int32_t mana = c.addmp;
    if (mana > 0) mana = Skill(mana, gsv);
    return WithClassBonus(mana, c, user);
}

// The strength es (already raised by the skill) that a timed effect of c takes on its bearer: the class bonus
// against the bearer, and a third more when the bearer shares the card's element.
int32_t BorneStrength(const card& c, int32_t es, const character& bearer)
{
    es = WithClassBonus(es, c, bearer);
    return c.element == bearer.element && c.element != 0 ? RoundInteger(es * 1.3) : es;
}

// The one account of a play of card c by side's user against target, taken from the fighters as the play starts:
// the card's face, its tooltip and the battle log tell it, and UseCard carries it out. Working it out changes
// nothing, draws nothing and writes nothing; only a rolled strike draws and logs.
struct TPlayAccount {
    TPlayAccount(const card& c, int32_t side, const character& user, const character& target)
        : c(c), side(side), user(user), target(target), u(user), t(target),
          known(c.govskill >= 0 && c.govskill <= 3),
          gsv(known ? SkillValues(user, u)[static_cast<size_t>(c.govskill)] : 0),
          gsraw(known ? std::array{user.sword, user.bow, user.magic, user.armor}[static_cast<size_t>(c.govskill)] : 0),
          heal(PlayHeal(c, gsv, user, TForm1::CheckCodedPerkEff(user, 10))), mana(PlayMana(c, gsv, user)),
          hpcost(TForm1::gethpcdrop(c.hpc, user)), manacost(side == 0 && user.e[2] == 0 ? c.mc : 0),
          crit{TForm1::CheckCodedPerkEff(user, 1) > 0 ? 10 : 0, 100},
          strike{gsv != 0 && TForm1::CheckCodedPerkEff(user, 17) > 0 ? std::clamp(gsraw, 0, 1000) : 0, 1000},
          miss(MissOf(user)), areaperks(TForm1::CheckCodedPerkEff(user, 21))
    {
        const int32_t et = c.addeffect;
        strength = c.effstrgth != 0 ? c.effstrgth : c.efflgth;
        acts = strength > 0 && et > 0 && et <= 24;
        if (!acts) return;
        strength = Skill(strength, gsv);
        // A card of type 1 does not hold a bearer of type 4; an effect on no one (effdir beyond 1) is not kept.
        const character& bearer = c.effdir == 0 ? user : target;
        if ((c.effdir == 0 || c.effdir == 1) && (et != 1 || bearer.e[3] == 0)) {
            strength = BorneStrength(c, strength, bearer);
            effect = et;
            length = EffectRounds(c, gsv);
            rounds = ToldRounds(c, gsv, side);
        }
        if (et == 12) drain = WithClassBonus(strength, c, target);
    }
    // The hit points the play gives its user: the heal and the drain.
    int32_t Healed() const { return HoldInteger(static_cast<int64_t>(heal) + drain); }
    // The damage of the play's first strike as it lands (0 a miss): the strike's and the drain.
    int64_t Landed(int64_t struck) const { return struck + drain; }
    // One strike's damage (the drain aside), its random terms taken as roll says; a critical one doubled.
    int64_t Strike(TRoll roll, bool crit) const
    {
        return TForm1::RollDamage(roll, side, c, gsv, u.str, u.intel, u.spd, u.end, t.str, t.intel, t.spd, t.end,
                                  user, target, crit);
    }
    // What the target and every other enemy take of a play's damage dmg (the drain counted, a critical strike
    // already doubled) with a second strike's second: the player's area card splits it, a monster's deals half.
    TAreaHit Dealt(int64_t dmg, int64_t second) const
    {
        if (dmg <= 0) return {};
        const int64_t d = dmg + second;
        if (c.AOE && side == 0) return PlayerAreaHit(d, areaperks);
        return {HoldInteger(c.AOE ? RoundInteger(d / 2.0) : d), 0};
    }
    // How often a strike (a critical one or not) deals each damage when it hits, every outcome of its draws
    // walked without a draw.
    TOdds StrikeOdds(bool critical) const
    {
        TOutcomes outcomes;
        TOdds odds;
        walking = &outcomes;
        do {
            const int64_t dmg = Strike(TRoll::Each, critical);
            odds[dmg] += outcomes.Weight();
        } while (outcomes.Next());
        walking = nullptr;
        return odds;
    }
    // What the target and every other enemy take on average over every outcome of the play's rolls as UseCard
    // rolls them: a first strike that misses (dealing the drain alone, with no second strike), hits critically or
    // hits; a second strike with its chance, itself an attack that may miss.
    TAreaMean Expected() const
    {
        const double m = miss.Share(), k = crit.Share(), s = strike.Share();
        const TOdds plain = StrikeOdds(false);
        TOdds first, second{{0, 1 - s}};
        for (const auto& [dmg, share] : plain) {
            first[dmg] += (1 - m) * (1 - k) * share;
            second[dmg] += s * (1 - m) * share;
        }
        second[0] += s * m;
        if (k > 0)
            for (const auto& [dmg, share] : StrikeOdds(true)) first[dmg] += (1 - m) * k * share;
        const TAreaHit missed = Dealt(Landed(0), 0);
        TAreaMean mean{m * missed.target, m * missed.others};
        for (const auto& [dmg, share] : first)
            for (const auto& [dmg2, share2] : second) {
                const TAreaHit hit = Dealt(Landed(dmg), dmg2);
                mean.target += share * share2 * hit.target;
                mean.others += share * share2 * hit.others;
            }
        return mean;
    }

    const card& c;
    const int32_t side;
    const character &user, &target;
    const Attributes u, t;
    const bool known;
    // The governing skill's value as the play counts it and as the user has it.
    const int32_t gsv, gsraw;
    // The heal and mana before the drain; the hit points and mana the play costs its user.
    const int32_t heal, mana, hpcost, manacost;
    // The chances the play rolls: a critical hit, a second strike, a miss of each strike.
    const TChance crit, strike, miss;
    const int32_t areaperks;
    // The card's effect acts at the play (a dispel, a drain, a cure also when it keeps no entry); the type its
    // bearer keeps (0 none) for length rounds, told as rounds turns of the bearer; its strength as the play passes
    // it on; the drain added to the damage and the heal.
    bool acts = false;
    int32_t effect = 0, length = 0, rounds = 0, strength = 0, drain = 0;
};

} // namespace

TPlayOutlook TForm1::PlayOutlook(const card& c, int32_t side, const character& user, const character& target)
{
    const TPlayAccount play(c, side, user, target);
    TPlayOutlook outlook;
    outlook.heal = play.Healed();
    outlook.mana = play.mana;
    outlook.hpcost = play.hpcost;
    outlook.manacost = play.manacost;
    outlook.effect = play.effect;
    outlook.rounds = play.rounds;
    if (play.effect != 0) outlook.strength = play.strength;
    // A play's damage as UseCard deals it: a strike with the drain, a second strike added, split by an area card.
    const auto hit = [&play](TRoll how, bool crit, bool twice) {
        return play.Dealt(play.Landed(play.Strike(how, crit)), twice ? play.Strike(how, false) : 0);
    };
    outlook.least = hit(TRoll::Least, false, false);
    outlook.most = hit(TRoll::Most, false, false);
    // Armour above 100 takes more from a larger base: the ends then give the damage the other way round.
    if (outlook.least.target > outlook.most.target) std::swap(outlook.least, outlook.most);
    outlook.heldby = HeldBy(c, user);
    if ((c.dmgph > 0 || c.dmgperc > 0) && outlook.heldby == 0) {
        outlook.expected = play.Expected();
        outlook.miss = play.miss;
        outlook.crit = play.crit;
        outlook.strike = play.strike;
        if (play.crit.in > 0) {
            outlook.critleast = hit(TRoll::Least, true, false);
            outlook.critmost = hit(TRoll::Most, true, false);
        }
        if (play.strike.in > 0) {
            outlook.strikeleast = hit(TRoll::Least, false, true);
            outlook.strikemost = hit(TRoll::Most, play.crit.in > 0, true);
        }
    }
    return outlook;
}

namespace {

// The play's values a card script reads (cardvalues): the user's skill values, the target's, the play's damage,
// heal, mana and effect strength, and the side that plays.
void SetCardValues(const TPlayAccount& play, int32_t dmg, int32_t heal, int32_t mana, int32_t es)
{
    const std::array<int32_t, 4> skillvalues = SkillValues(play.user, play.u);
    const std::array<int32_t, 13> values = {skillvalues[0], skillvalues[1], skillvalues[2], skillvalues[3],
                                            play.target.sword, play.target.bow, play.target.magic,
                                            play.target.armor, dmg, heal, mana, es, play.side};
    for (int32_t k = 0; k <= 12; ++k) cardvalues[k] = values[static_cast<size_t>(k)];
}

std::string ScriptOf(int32_t cid)
{
    return "\\cards\\" + Num(cid) + "_script.txt";
}

} // namespace

TPlayOutlook TForm1::PlayOutlook(int32_t cid, int32_t side, const character& user, const character& target,
                                 int32_t actor)
{
    TPlayOutlook outlook = PlayOutlook(cards[cid], side, user, target);
    // A play held back by an effect runs no script, and a turn kept already in this round is not kept again.
    if (outlook.heldby != 0 || (btlmode && !TurnKeepable(actor))) return outlook;
    // The script's dry run reads the values the play gives it (the damage as expected, nothing rolled); the
    // values are put back after it.
    const TPlayAccount play(cards[cid], side, user, target);
    const auto kept = cardvalues;
    SetCardValues(play, HoldInteger(play.Landed(play.Strike(TRoll::Expected, false))), play.Healed(), play.mana,
                  play.strength);
    const std::optional<bool> keeps = ForeseeKeepTurn(ScriptOf(cid));
    cardvalues = kept;
    if (!keeps) {
        outlook.keep.reset();
    } else {
        outlook.keep = TChance{*keeps ? 1 : 0, 1};
    }
    return outlook;
}

void TForm1::UseCard(int32_t no, int32_t side, character& user, character& target)
{
    bool crit = false;
    user.luc = no;
    if (side == 0) clearbtlmsgs();
    const auto finish = [&] {
        turndone = true;
        if (side == 0 && btltarget >= btlslots.Low() && btltarget <= btlslots.High()) btlslots[btltarget] = opponent;
    };
    // Regeneration (type 5), told with the hit points it gave.
    if (user.e[4] > 0 && user.estr[4] > 0) {
        const int32_t g = RoundInteger(static_cast<double>(user.endurance) * user.estr[4] / 10);
        const int32_t before = user.hp;
        user.hp = std::max(before, std::min(HoldInteger(static_cast<int64_t>(user.hp) + g), user.hpmax));
        AddDmgPop(side, poplabel(strarr[376]) + Num(user.hp - before), 1);
        TellBattle(*this, user.name + " " + strarr[68] + " " + Points(user.hp - before) + " (" +
                              GetETypeName(5, strarr) + ")");
    }
    // A hand slot or card id from a file may name nothing: the play is refused (a fighter that owns no card has
    // such a hand).
    if (no < user.hand.Low() || no > user.hand.High() || user.hand[no] < 0 || user.hand[no] > cards.High()) {
        TellBattle(*this, user.name + " " + strarr[cNoCardText]);
        return finish();
    }
    const int32_t cid = user.hand[no];
    const card& c = cards[cid];
    if (c.consumes < -1 || c.consumes > items.High()) return finish();
    if (side == 0 && c.consumes != -1 && items[c.consumes].count < 1) {
        ShowRequestForm(strarr[315], strarr[316] + ": " + items[c.consumes].overridename, 0, 1, 1, "");
        return finish();
    }
    if (const int32_t holding = HeldBy(c, user); holding != 0) {
        // The turn is lost: the log names the effect that holds it, so that the play does not seem to be ignored.
        TellBattle(*this, user.name + " " + strarr[cLostTurnText] + " (" + EffectCause(side, holding) + ").");
        return finish();
    }
    if (side == 0) {
        lastplayercard = cid;
        manabonusready = true;
    } else {
        lastmonstercard = cid;
    }
    // The play carries out its own account, worked out before anything of it is done.
    const TPlayAccount play(c, side, user, target);
    if (c.sound != "0" && soundexists(c.sound))
        DoSound(c.sound);
    else if (play.known)
        DoSound(cSkillSounds[c.govskill]);
    if (side == 0 && (user.hp < play.hpcost || user.mana < play.manacost)) {
        if (play.manacost > user.mana) ShowRequestForm(strarr[75], strarr[76], 0, 1, 1, "");
        if (play.hpcost > user.hp) ShowRequestForm(strarr[75], strarr[77], 0, 1, 1, "");
        return finish();
    }
    if (c.consumes != -1 && side == 0) {
        loot& used = items[c.consumes];
        --used.count;
        ShowRequestForm(strarr[313],
            strarr[313] + ": " + used.overridename + ". " + strarr[314] + ": " + Num(used.count), 0, 1, 0, "");
    }
    // The card's flight starts on its hand button (the player) or on the monster's picture.
    TGLHUDSprite* from = side == 0 ? gbsprites[no == 6 ? 53 : 10 + no] : monster_img;
    TGLHUDSprite* picture = side == 0 ? usedcard2 : usedcard;
    double& homex = side == 0 ? playercardhomex : enemycardhomex;
    double& homey = side == 0 ? playercardhomey : enemycardhomey;
    if (from) {
        homex = from->Position()->X();
        homey = from->Position()->Y();
    }
    (side == 0 ? playercardposx : enemycardposx) = homex;
    (side == 0 ? playercardposy : enemycardposy) = homey;
    (side == 0 ? playercardflying : enemycardflying) = true;
    if (picture) SetHUDMaterial(picture, "card_" + Num(cid) + "_0");

    // The play's message: its announcement, then a sentence for each thing it does, each after a space.
    std::string msg = user.name + " " + strarr[103] + " " + c.name + ".";
    AddToBattleLog(msg);
    crit = play.crit.Roll();
    rolledmiss = false;
    const int32_t struck = HoldInteger(play.Strike(TRoll::Rolled, crit));
    // A strike that missed is no critical hit, and a second strike follows a hit alone.
    const bool missed = rolledmiss;
    crit = crit && !missed;
    if (crit) AddToBattleLog(strarr[178] + " (" + Num(struck) + ")");
    int32_t dmg2 = 0;
    if (play.strike.Roll()) dmg2 = HoldInteger(play.Strike(TRoll::Rolled, false));
    if (missed) dmg2 = 0;
    int32_t dmg = HoldInteger(play.Landed(struck));
    int32_t heal = play.Healed();
    int32_t mana = play.mana;
    user.mana = std::min(user.mana, user.manamax);

    // The timed effect its bearer keeps.
    const int32_t et = c.addeffect;
    int32_t es = play.strength;
    const std::string ename = GetETypeName(et, strarr);
    if (play.effect != 0) {
        character& bearer = c.effdir == 0 ? user : target;
        const bool adds = c.accum && bearer.e[et - 1] > 0;
        bearer.e[et - 1] = c.accum ? HoldInteger(static_cast<int64_t>(bearer.e[et - 1]) + play.length) : play.length;
        bearer.estr[et - 1] = c.accum ? HoldInteger(static_cast<int64_t>(bearer.estr[et - 1]) + es) : es;
        // An enemy's card on the player: a play it takes from him later names that enemy.
        if (side == 0 ? c.effdir == 0 : c.effdir == 1) playereffectcasters[et - 1] = side == 0 ? "" : user.name;
        // The rounds told are those of the bearer's turns the effect acts on; an effect added to one already there
        // tells the whole too. A dispel and a cure on the user act at once and tell none.
        const bool bearerActs = side == 0 && c.effdir == 1;
        std::string rounds = ".";
        if (play.rounds > 0)
            rounds = " " + strarr[70] + " " + CountText(play.rounds, cRoundText, 71, strarr) +
                     (adds ? " (" + Num(TurnsOfEffect(bearer.e[et - 1], bearerActs)) + " " + strarr[cInAllText] + ")"
                           : "") +
                     ".";
        msg += c.effdir == 0
            ? " " + user.name + " " + strarr[69] + " " + ename + rounds
            : " " + user.name + " " + strarr[72] + " " + ename + " " + strarr[73] + " " + target.name + rounds;
    }
    // What the effect does at once.
    if (play.acts) {
        if (et == 11) {
            character& who = c.effdir == 0 ? user : target;
            const auto before = who.e;
            ProcDispell(c.effdir, es, user, target);
            user.e[10] = 0;
            for (int32_t k = 0; k <= 23; ++k)
                if (k != 10 && before[k] > 0 && who.e[k] == 0) msg += " " + EffectEndText(k + 1, who);
        }
        if (et == 12) {
            msg += " " + user.name + " " + strarr[147] + " " + Num(play.drain) + " " + strarr[148] + " " + target.name +
                   ".";
            es = 0;
        }
        if (et == 13) {
            const int32_t xs[] = {play.u.str, play.u.spd, user.magic, user.armor};
            if (user.e[0] > 0 && play.known) user.e[0] -= RoundInteger(xs[c.govskill] / 10.0);
            user.e[0] = std::max(0, user.e[0]);
            msg += " " + user.name + " " + strarr[196] + ".";
        }
        if (et == 22) {
            // Each point cures a round of type 10, at least one, until the points or the rounds run out.
            // Counted at once, so that a card file's largest numbers neither overflow nor write a line for each
            // of billions of rounds.
            const int64_t rounds = user.e[9];
            const int64_t cures = rounds <= 0 ? 1 : std::min<int64_t>(es, rounds);
            es = HoldInteger(es - cures);
            user.e[9] = static_cast<int32_t>(std::max<int64_t>(0, rounds - cures));
            user.e[21] = 0;
            // The log names type 10 once for each round cured, up to a screenful.
            const std::string line = " " + user.name + " " + strarr[74] + " " + GetETypeName(10, strarr) + ".";
            for (int64_t k = 0; k < std::min<int64_t>(cures, cMaxCureLines); ++k) msg += line;
        }
    }

    // The card's script may change the play's amounts; one that replaces the level ends the battle.
    SetCardValues(play, dmg, heal, mana, es);
    const int32_t serial = levelserial;
    const bool stayed = RunScriptFile(ScriptOf(cid));
    if (!stayed || levelserial != serial) {
        btlmode = false;
        clearbattlelist();
        clearbtlslots();
        turndone = true;
        return;
    }
    dmg = cardvalues[8];
    heal = cardvalues[9];
    mana = cardvalues[10];

    if (dmg > 0) {
        AddToBattleLog(strarr[143] + ": " + Num(dmg));
        const TAreaHit hit = play.Dealt(dmg, dmg2);
        const int32_t dealt = hit.target;
        // What each other enemy the player's area card hits takes, told after the target's.
        std::string others;
        if (c.AOE && side == 0) {
            for (int32_t k = btlslots.Low(); k <= btlslots.High(); ++k) {
                character& other = btlslots[k];
                if (k == btltarget || other.name == "nil" || other.hp <= 0) continue;
                other.hp = HoldInteger(static_cast<int64_t>(other.hp) - hit.others);
                others += " " + HitText(user, other, hit.others);
            }
        }
        target.hp = HoldInteger(static_cast<int64_t>(target.hp) - dealt);
        msg += " " + HitText(user, target, dealt);
        if (crit) msg += " " + strarr[178];
        msg += others;
        AddDmgPop(side, poplabel(strarr[373]) + Num(dealt) + (crit ? "!" : ""), 0);
        if (dmg2 > 0) AddDmgPop(side, poplabel(strarr[379]) + "+" + Num(dmg2), 0);
        // Damage ends a trance.
        if (target.e[22] > 0) msg += " " + EffectEndText(23, target);
        target.e[22] = 0;
    }
    if (missed) {
        const std::string miss = user.name + " " + strarr[cMissText] + " (" + EffectCause(side, 24) + ").";
        msg += " " + miss;
        AddToBattleLog(miss);
    }
    if (heal > 0) {
        // The log and the number over the fighter tell the hit points gained, which the most he holds may cut.
        const int32_t before = user.hp;
        user.hp = std::max(before, std::min(HoldInteger(static_cast<int64_t>(user.hp) + heal), user.hpmax));
        const int32_t gained = user.hp - before;
        msg += " " + user.name + " " + strarr[68] + " " + Points(gained);
        AddDmgPop(side, poplabel(strarr[376]) + Num(gained), 1);
    }
    if (mana > 0) {
        user.mana = HoldInteger(static_cast<int64_t>(user.mana) + mana);
        msg += " " + user.name + " " + strarr[67] + " " + Points(mana);
        AddDmgPop(side, poplabel(strarr[377]) + Num(mana), 2);
    }
    const int32_t h = play.hpcost;
    user.hp = HoldInteger(static_cast<int64_t>(user.hp) - h);
    // The cost is the user's own loss: it rises from the user's side, where the damage the other side takes rises.
    if (c.hpc > 0) {
        AddDmgPop(1 - side, poplabel(strarr[378]) + Num(h), 0);
        msg += " " + user.name + " " + strarr[cPaysText] + " " + CountText(h, cHitPointText, cHitPointsText, strarr);
    }
    user.mana = HoldInteger(static_cast<int64_t>(user.mana) - play.manacost);
    if (play.manacost > 0) {
        AddDmgPop(0, poplabel(strarr[378]) + "-" + Num(play.manacost), 2);
        msg += " " + user.name + " " + strarr[cPaysText] + " " + Num(play.manacost) + " " + strarr[cManaText];
    }
    addbtlmsg(msg);
    finish();
}
