// Every card tells the play it makes, in the running game. For each card the demo deals to the player and each
// card a monster of the demo holds (both read from the game's tables), the card's face, its tooltip in the battle
// (the hand card's, or the enemy's card under "Show enemy") and the battle log's line of its play agree on the
// damage, the heal, the effect's name and its rounds; and a hand card's tooltip is met both ways by its plays: every
// play lies in the ranges it gives (the target's, every other enemy's, a critical hit's and a second strike's), and
// each range's least and most are dealt by some play.
#include "GLHUDObjects.h"
#include "GamePlay.h"
#include "PngImage.h"
#include "RandomGenerator.h"
#include "UGH_cardimage.h"
#include "UGH_data.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <initializer_list>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

// A range of numbers a text gives: "4 - 10", "4-10" or "7".
struct TSpan {
    int32_t least = -1, most = -1;
    bool operator==(const TSpan&) const = default;
};

std::ostream& operator<<(std::ostream& out, const TSpan& span)
{
    return out << span.least << ".." << span.most;
}

// What one text tells of a play: the damage to the target (and every other enemy), the share of the target's hit
// points, the heal, the effect's name and rounds; absent where it tells none.
struct TTold {
    std::optional<TSpan> damage, others;
    int32_t percent = 0;
    std::optional<int32_t> heal;
    std::string effect;
    int32_t rounds = 0;
    // Which of the face's numbers are marked as raised by skill and attributes.
    bool damageRaised = false, healRaised = false, effectRaised = false;
};

// The number that starts at text[at] (after spaces), -1 none.
int32_t NumberAt(const std::string& text, size_t at)
{
    while (at < text.size() && text[at] == ' ') ++at;
    if (at >= text.size() || text[at] < '0' || text[at] > '9') return -1;
    return static_cast<int32_t>(std::strtol(text.c_str() + at, nullptr, 10));
}

// "a - b", "a-b" or "a" at text[at].
TSpan SpanAt(const std::string& text, size_t at)
{
    TSpan span;
    span.least = span.most = NumberAt(text, at);
    size_t end = text.find_first_not_of(' ', at);
    while (end < text.size() && text[end] >= '0' && text[end] <= '9') ++end;
    const size_t dash = text.find_first_not_of(' ', end);
    if (dash < text.size() && text[dash] == '-') span.most = NumberAt(text, dash + 1);
    return span;
}

// The rounds of an effect a text tells: "(N rounds)", ", N rounds", ": N rounds" or "for N rounds" ("round" for
// one); 0 none.
// Other numbers of rounds ("cures 3 rounds of grave chill") are what the effect's strength does.
int32_t RoundsIn(const std::string& text)
{
    const std::string unit = " " + strarr[cRoundText];
    for (size_t at = text.find(unit); at != std::string::npos; at = text.find(unit, at + 1)) {
        size_t start = at;
        while (start > 0 && text[start - 1] >= '0' && text[start - 1] <= '9') --start;
        if (start == at) continue;
        const std::string before = text.substr(0, start);
        if (before.ends_with("(") || before.ends_with(", ") || before.ends_with(": ") ||
            before.ends_with(" " + strarr[70] + " "))
            return NumberAt(text, start);
    }
    return 0;
}

// The lines of a text broken at CR LF.
std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    for (size_t at = 0; at <= text.size();) {
        const size_t end = std::min(text.find("\r\n", at), text.size());
        lines.push_back(text.substr(at, end - at));
        at = end + 2;
    }
    return lines;
}

// What card c's face says, its lines as the card pictures are drawn from them.
TTold FaceTells(const card& c)
{
    const TCardStyle style{nullptr, nullptr, &strarr, "en"};
    const std::string bonus = " " + strarr[440];
    const std::string damage = strarr[50] + ": ", hp = " " + strarr[48];
    TTold told;
    for (const TCardLine& line : CardFaceLines(c, style)) {
        const std::string& text = line.Text;
        const bool raised = text.find(bonus) != std::string::npos;
        if (text.starts_with(damage) && text.find('%') != std::string::npos) {
            told.percent = NumberAt(text, damage.size());
        } else if (text.starts_with(damage)) {
            told.damage = SpanAt(text, damage.size());
            if (const size_t comma = text.find(", "); comma != std::string::npos) told.others = SpanAt(text, comma + 2);
            told.damageRaised = raised;
        } else if (text.starts_with("+") && text.find(hp) != std::string::npos) {
            told.heal = NumberAt(text, 1);
            told.healRaised = raised;
        } else if (line.BesideIcon) {
            const size_t colon = text.find(':');
            told.effect = text.substr(1, std::min({colon, text.find(bonus), text.size()}) - 1);
            told.rounds = RoundsIn(text);
            told.effectRaised = raised;
        }
    }
    return told;
}

// What a card's tooltip says.
TTold TooltipTells(const std::string& tip)
{
    TTold told;
    for (const std::string& line : Lines(tip)) {
        const auto starts = [&line](int32_t label) { return line.starts_with(strarr[label] + ": "); };
        const auto after = [&line](int32_t label) { return strarr[label].size() + 2; };
        if (starts(213)) {
            told.damage = SpanAt(line, after(213));
            if (const size_t comma = line.find(", "); comma != std::string::npos) told.others = SpanAt(line, comma + 2);
        } else if (starts(218)) {
            told.heal = NumberAt(line, after(218));
        } else if (starts(211)) {
            const size_t open = line.find(" (");
            told.effect = line.substr(after(211), open == std::string::npos ? std::string::npos : open - after(211));
            told.rounds = RoundsIn(line);
        }
    }
    return told;
}

// What the battle log's line of user's play tells (target the fighter it names).
TTold LogTells(const std::string& line, const std::string& user, const std::string& target)
{
    TTold told;
    const std::string hit = user + " " + strarr[64] + " " + target + " " + strarr[65] + " ";
    if (const size_t at = line.find(hit); at != std::string::npos) {
        const int32_t dealt = NumberAt(line, at + hit.size());
        told.damage = TSpan{dealt, dealt};
    }
    const std::string heals = user + " " + strarr[68] + " ";
    if (const size_t at = line.find(heals); at != std::string::npos) told.heal = NumberAt(line, at + heals.size());
    for (const int32_t verb : {69, 72}) {
        const std::string puts = user + " " + strarr[verb] + " ";
        const size_t at = line.find(puts);
        if (at == std::string::npos) continue;
        const size_t name = at + puts.size();
        // The sentence ends with its full stop, the name before " on", " for" or the stop.
        const std::string sentence = line.substr(name, line.find('.', name) - name);
        size_t end = sentence.size();
        for (const std::string& next : {" " + strarr[73] + " ", " " + strarr[70] + " "})
            end = std::min(end, sentence.find(next));
        told.effect = sentence.substr(0, end);
        told.rounds = RoundsIn(sentence);
    }
    return told;
}

// The line of the short log that tells user's play of card c; empty when none does.
std::string PlayLine(const std::string& user, const card& c)
{
    const std::string start = user + " " + strarr[103] + " " + c.name + ".";
    for (const std::string& line : btlmsgs)
        if (line.starts_with(start)) return line;
    return "";
}

// A fighter stripped to what a card's face counts: no skill, attributes, perks, effects, species or element.
void Strip(character& fighter)
{
    const character& bare = BareFighter();
    for (int32_t character::*value : {&character::strength, &character::intelligence, &character::speed,
                                      &character::endurance, &character::sword, &character::bow, &character::magic,
                                      &character::armor, &character::element, &character::spec})
        fighter.*value = bare.*value;
    fighter.perks = bare.perks;
    fighter.e = bare.e;
    fighter.estr = bare.estr;
}

class GameBattleCards : public GamePlay {
protected:
    // The battle as it stands at one moment, to play from again and again.
    struct TMoment {
        character player, opponent;
        TBoundedTable<character, 0, 10> slots;
        TBoundedTable<int32_t, 0, 10> queued;
        int32_t target = 0, stance = 0;
    };
    static TMoment Keep() { return TMoment{player, opponent, btlslots, battlelist, btltarget, stance}; }
    // The moment back, at the player's move with nothing in flight and nothing told; a battle a flight left
    // runs again.
    static void Restore(const TMoment& m)
    {
        btlmode = true;
        player = m.player;
        opponent = m.opponent;
        btlslots = m.slots;
        battlelist = m.queued;
        btltarget = m.target;
        stance = m.stance;
        AtThePlayersMove();
    }
    // The player's move again, with nothing in flight and nothing told.
    static void AtThePlayersMove()
    {
        btlturn = 0;
        turnstarted.Fill(false);
        turnstarted[0] = true;
        turndone = keepturn = playercardflying = enemycardflying = waitedturn = false;
        // The requests waiting, packed from the queue's first entry.
        for (int32_t k = 1; k <= rfqueue.High() && rfqueue[k].active; ++k) rfqueue[k].active = false;
        rfmode = false;
        btlmsgs.clear();
        for (pop& p : dmgpops) p.enabled = false;
    }
    // A battle against a cellar rat with room for every play: hit points, mana and items enough, no effect left,
    // the player slow enough that Skip turn passes the turn.
    static TMoment Battle(uint32_t seed)
    {
        BattleAgainst({0}, seed);
        for (character* fighter : {&player, &opponent, &btlslots[btltarget]}) {
            fighter->hpmax = 100000;
            fighter->hp = 50000;
            fighter->e.Fill(0);
        }
        player.mana = player.manamax = 1000;
        player.speed = std::min(player.speed, 30);
        for (loot& item : items) item.count = std::max(item.count, 50);
        return Keep();
    }
    // Leaves the battle for the next test.
    static void Leave()
    {
        MoveMouse(0, 0);
        PressKey(VK_F1 + 11); // the debug key that leaves a battle
        StepFrames(1, cFrame);
        AnswerRequests();
    }

    // The perk whose coded effect is coded: the adventure's own, or for an effect none of its perks has, the
    // table's entry spare given it (the caller puts the table back).
    static int32_t PerkOf(int32_t coded, int32_t spare)
    {
        for (int32_t k = perks.Low(); k <= perks.High(); ++k)
            if (perks[k].addcoded == coded) return k;
        perks[spare].addcoded = coded;
        return spare;
    }
    // The player's hand holds card id alone, dealt as the game deals a hand.
    static void HandOf(int32_t id)
    {
        player.spellbook.Fill(false);
        player.spellen.Fill(false);
        player.spellbook[id] = player.spellen[id] = true;
        Game().ShuffleHand(player, true);
    }
    // The tooltip shown over game button id, the pointer brought onto it from its edge and off it again once read
    // (a tooltip left open is laid out anew at every change to the hand).
    static std::string TipOver(int32_t id)
    {
        const gamebutton& button = gbuttons[id];
        // From off the button, so that the tooltip is the one it shows now.
        MoveMouse(0, 0);
        MoveMouse(button.x, button.y - button.h / 2 + 2);
        MoveMouse(button.x, button.y);
        EXPECT_TRUE(Game().dctooltip->Visible()) << "button " << id;
        const std::string tip = Game().tooltiptxt->Text();
        MoveMouse(0, 0);
        return tip;
    }

    // The cards the demo deals to the player (every card a character may gain) and those its monsters hold, from
    // the game's tables.
    static std::vector<int32_t> PlayersCards()
    {
        std::vector<int32_t> ids;
        for (int32_t id = 0; id < cardcount; ++id)
            if (cards[id].enabled && !cards[id].monly) ids.push_back(id);
        return ids;
    }
    static std::vector<int32_t> EnemiesCards()
    {
        std::vector<int32_t> ids;
        for (int32_t id = 0; id < cardcount; ++id)
            for (int32_t m = 0; m < monstercount && m <= monsters.High(); ++m)
                if (monsters[m].name != "none" && monsters[m].spellbook[id] && cards[id].enabled) {
                    ids.push_back(id);
                    break;
                }
        return ids;
    }
};

// The card walks, each in shares that run as tests of their own: share k walks every cCardShares-th member of
// its walk from the k-th on, so that each member is walked by exactly one share and none takes long.
constexpr int32_t cCardShares = 3;

class GameBattleCardShares : public GameBattleCards, public ::testing::WithParamInterface<int32_t> {
protected:
    // What the program loads for its first battle (the level, the battle's pictures) is loaded before the tests.
    static void SetUpTestSuite()
    {
        GameBattleCards::SetUpTestSuite();
        PlayBeforeTheTests([] { BattleAgainst({0}, 5150); });
    }
    // This test's share of the members of a walk; a share that finds none fails.
    template <class T> std::vector<T> ShareOf(const std::vector<T>& members) const
    {
        std::vector<T> share;
        for (size_t k = static_cast<size_t>(GetParam()); k < members.size(); k += cCardShares)
            share.push_back(members[k]);
        EXPECT_FALSE(share.empty()) << "share " << GetParam() << " of " << members.size() << " members";
        return share;
    }
    // Every card a monster holds, played by the rat as the player skips his turns, stripped (bare) or as met.
    void WalkEnemyCards(bool bare);
};

// The tooltip and the log line of one play, and the face of its card.
struct TPlayTold {
    TTold face, tooltip, log;
    std::string tip, line;
};

// Face, tooltip and log agree: exactly where the fighters are stripped to what the face counts (bare), else the
// tooltip and the log exactly and the face up to what it marks as raised.
void ExpectAgreement(const TPlayTold& told, bool bare, int32_t targetHp)
{
    SCOPED_TRACE("tooltip:\n" + told.tip + "\nlog: " + told.line);
    const TTold &face = told.face, &tip = told.tooltip, &log = told.log;
    ASSERT_FALSE(told.line.empty()) << "the play has its line";
    // The effect: one name and, where the play gives it rounds, one count.
    EXPECT_EQ(tip.effect, face.effect);
    EXPECT_EQ(log.effect, tip.effect);
    EXPECT_EQ(log.rounds, tip.rounds);
    if (bare) {
        EXPECT_EQ(face.rounds, tip.rounds);
    }
    if (face.rounds != tip.rounds) {
        EXPECT_TRUE(face.effectRaised) << "the face says the rounds may be more";
    }
    // The heal.
    EXPECT_EQ(tip.heal.has_value(), face.heal.has_value());
    if (tip.heal) {
        ASSERT_TRUE(face.heal && log.heal);
        EXPECT_EQ(*log.heal, *tip.heal) << "the user had room for the whole heal";
        if (bare) {
            EXPECT_EQ(*face.heal, *tip.heal);
        }
        if (*face.heal != *tip.heal) {
            EXPECT_TRUE(face.healRaised);
        }
    }
    // The damage: the log's lies in the tooltip's range; the face's range, with its share of the target's hit
    // points, is the tooltip's where the fighters are bare.
    EXPECT_EQ(tip.damage.has_value(), face.damage.has_value() || face.percent > 0);
    if (!tip.damage) return;
    ASSERT_TRUE(log.damage) << "a play that deals damage hits";
    EXPECT_GE(log.damage->least, tip.damage->least);
    EXPECT_LE(log.damage->most, tip.damage->most);
    const int32_t share = RoundInteger(static_cast<double>(targetHp) * face.percent / 100);
    const TSpan shown = face.damage ? TSpan{face.damage->least + share, face.damage->most + share} : TSpan{share, share};
    if (bare) {
        EXPECT_EQ(shown, *tip.damage);
        EXPECT_EQ(face.others, tip.others);
    }
    // (Armour takes from a hit: below the face's range is no surprise, above it only where the face says so.)
    if (log.damage->most > shown.most) {
        EXPECT_TRUE(face.damageRaised) << "a hit above the face's range";
    }
}

// Every hand card, played once by fighters stripped to what the face counts and once as the new game's character
// meets the rat: face, tooltip and log line tell the same play.
TEST_P(GameBattleCardShares, FaceTooltipAndLogLineTellTheSamePlayForEveryHandCard)
{
    tooltips = true;
    const TMoment met = Battle(5150);
    ASSERT_FALSE(HasFatalFailure());
    const std::vector<int32_t> mine = PlayersCards();
    ASSERT_GT(mine.size(), 20u);
    std::vector<std::pair<bool, int32_t>> plays; // bare or as met, and the card
    for (const bool bare : {true, false})
        for (const int32_t id : mine) plays.emplace_back(bare, id);
    // The texts and the plays are read from the game: no picture of the walk is looked at.
    std::optional<TViewKept> kept(std::in_place);
    for (const auto& [bare, id] : ShareOf(plays)) {
        const card& c = cards[id];
        SCOPED_TRACE(std::string(bare ? "bare" : "as met") + ", card " + std::to_string(id) + " " + c.name);
        Restore(met);
        if (bare) {
            Strip(player);
            Strip(opponent);
        }
        HandOf(id);
        TPlayTold told;
        told.tip = TipOver(10);
        const int32_t targetHp = opponent.hp;
        SetRandSeed(static_cast<uint32_t>(id) + 1);
        Game().ClickGButton(10);
        ASSERT_EQ(lastplayercard, id) << "the card was played";
        told.line = PlayLine(player.name, c);
        told.face = FaceTells(c);
        told.tooltip = TooltipTells(told.tip);
        told.log = LogTells(told.line, player.name, met.opponent.name);
        ExpectAgreement(told, bare, targetHp);
    }
    kept.reset();
    Restore(met);
    Leave();
}

// Every card a monster holds, in the hand of the rat, read under "Show enemy" and played at a player who skips his
// turn (the skip has its line), by fighters stripped to what the face counts and as they meet: face, tooltip and
// log line tell the same play, and the card the rat played tells it over the card where it lies.
TEST_P(GameBattleCardShares, FaceTooltipAndLogLineTellTheSamePlayForEveryEnemyCardOfBareFighters)
{
    WalkEnemyCards(true);
}

TEST_P(GameBattleCardShares, FaceTooltipAndLogLineTellTheSamePlayForEveryEnemyCardAsTheyMeet)
{
    WalkEnemyCards(false);
}

void GameBattleCardShares::WalkEnemyCards(bool bare)
{
    tooltips = true;
    const TMoment met = Battle(5151);
    ASSERT_FALSE(HasFatalFailure());
    const std::vector<int32_t> theirs = EnemiesCards();
    ASSERT_GT(theirs.size(), 15u);
    const std::vector<int32_t> share = ShareOf(theirs);
    std::optional<TViewKept> kept(std::in_place);
    {
        for (const int32_t id : share) {
            const card& c = cards[id];
            SCOPED_TRACE(std::string(bare ? "bare" : "as met") + ", card " + std::to_string(id) + " " + c.name);
            Restore(met);
            // The rat holds this card alone.
            for (character* rat : {&opponent, &btlslots[btltarget]}) {
                if (bare) Strip(*rat);
                rat->spellbook.Fill(false);
                rat->spellbook[id] = true;
            }
            if (bare) Strip(player);
            // The cards played before land first.
            for (int frame = 0; frame < cFrameLimit && !PlayersMove(); ++frame) TickFrame(cFrame);
            ASSERT_TRUE(PlayersMove());
            // The enemy's card under "Show enemy", then back to the battle.
            Click(31);
            TickFrame(cFrame);
            ASSERT_TRUE(showenemy);
            ASSERT_EQ(shownspell, id);
            TPlayTold told;
            told.tip = TipOver(30);
            PressKey(VK_TAB);
            TickFrame(cFrame);
            ASSERT_FALSE(invmode);
            // Leaving the character screen counts the player's attributes anew.
            if (bare) Strip(player);
            player.speed = std::min(player.speed, 30);
            const int32_t targetHp = player.hp;
            // The turn passed, the rat plays.
            lastmonstercard = -1;
            SetRandSeed(static_cast<uint32_t>(id) + 1);
            Click(16);
            const std::vector<std::string> skip{player.name + " " + strarr[cSkipsText]};
            EXPECT_TRUE(std::search(btlmsgs.begin(), btlmsgs.end(), skip.begin(), skip.end()) != btlmsgs.end())
                << "the turn given up has its line";
            for (int frame = 0; frame < cFrameLimit && lastmonstercard == -1; ++frame) TickFrame(cFrame);
            ASSERT_EQ(lastmonstercard, id) << "the rat played it";
            told.line = PlayLine(met.opponent.name, c);
            told.face = FaceTells(c);
            told.tooltip = TooltipTells(told.tip);
            told.log = LogTells(told.line, met.opponent.name, player.name);
            ExpectAgreement(told, bare, targetHp);
            // The card it played tells its play too, over the card where it lies.
            for (int frame = 0; frame < cFrameLimit && enemycardflying; ++frame) TickFrame(cFrame);
            const TGLHUDSprite& played = *Game().usedcard;
            ASSERT_TRUE(played.Visible());
            MoveMouse(static_cast<int32_t>(played.Position()->X()), static_cast<int32_t>(played.Position()->Y()));
            ASSERT_TRUE(Game().dctooltip->Visible());
            const std::string again = Game().tooltiptxt->Text();
            EXPECT_TRUE(again.starts_with(c.name + "\r\n")) << again;
            EXPECT_EQ(TooltipTells(again).effect, told.tooltip.effect) << again;
            EXPECT_EQ(TooltipTells(again).rounds, told.tooltip.rounds) << again;
            MoveMouse(0, 0);
        }
    }
    kept.reset();
    if (!bare && !share.empty() && share.back() == theirs.back()) {
        // The card the rat played last in the walk with its tooltip open, for a person to look at.
        const TGLHUDSprite& played = *Game().usedcard;
        MoveMouse(static_cast<int32_t>(played.Position()->X()), static_cast<int32_t>(played.Position()->Y()));
        StepFrames(1, 0);
        SavePicture(*Snapshot(), "battle-enemy-card-tooltip.png");
    }
    Restore(met);
    Leave();
}

// The ranges a hand card's tooltip gives for its damage: the target's and every other enemy's on a hit, a
// critical hit's and a play with a second strike; absent where the tooltip gives none. Whether it tells a miss.
struct TToldRanges {
    std::optional<TSpan> target, others, critical, strike;
    bool misses = false;
};

TToldRanges RangesTold(const std::string& tip)
{
    TToldRanges told;
    for (const std::string& line : Lines(tip)) {
        // "<label> (<chance>%): <span>"
        const auto chanced = [&line](const std::string& label) -> std::optional<TSpan> {
            if (!line.starts_with(label + " (")) return std::nullopt;
            const size_t at = line.find("): ");
            return at == std::string::npos ? std::nullopt : std::optional(SpanAt(line, at + 3));
        };
        if (line.starts_with(strarr[213] + ": ")) {
            told.target = SpanAt(line, strarr[213].size() + 2);
            if (const size_t comma = line.find(", "); comma != std::string::npos) told.others = SpanAt(line, comma + 2);
        }
        if (const auto span = chanced(strarr[cCriticalText])) told.critical = span;
        if (const auto span = chanced(strarr[379])) told.strike = span;
        told.misses = told.misses || line.starts_with(TForm1::GetETypeName(24, strarr) + ": ");
    }
    return told;
}

// The least and most dealt over plays, against a range told.
struct TReach {
    int32_t least = INT32_MAX, most = INT32_MIN;
    void Add(int32_t dealt)
    {
        least = std::min(least, dealt);
        most = std::max(most, dealt);
    }
    bool Met(const std::optional<TSpan>& told) const { return !told || (least == told->least && most == told->most); }
};

// Every hand card's tooltip, at moments that move its numbers, against the plays it makes from there: every play
// lies in the range the tooltip gives for it (a hit, every other enemy's share, a critical hit, a play with a
// second strike; a miss only where it tells one), and the least and the most of each range are dealt by some play
// (a range no play fills, as 0 - 2147483647 would be, is named). The moments: the battle as it stands; the stance
// changed and the other enemy targeted by their buttons after the hand was dealt; the player blinded and weakened
// against a guarded target; and fighters stripped to what the face counts, the player with the perk of critical
// hits, or with that of second strikes and a skill that strikes twice half the time.
TEST_P(GameBattleCardShares, EveryHandCardsTooltipIsMetBothWaysByItsPlays)
{
    tooltips = true;
    // The floating numbers name a second strike while the walk lasts.
    const struct TLabelledPops {
        bool was = std::exchange(extdmginfo, true);
        ~TLabelledPops() { extdmginfo = was; }
    } labelled;
    ASSERT_NO_FATAL_FAILURE(BattleAgainst({3, 4}, 4243)); // a marsh wisp and a bog troll
    for (character* fighter : {&player, &opponent, &btlslots[0], &btlslots[1]}) {
        fighter->hp = fighter->hpmax = 100000;
        fighter->e.Fill(0);
    }
    player.mana = player.manamax = 1000;
    for (loot& item : items) item.count = std::max(item.count, 50);
    const TMoment start = Keep();
    // The perks whose coded effects are critical hits (1) and second strikes (17): the adventure's own, or for an
    // effect none of its perks has, one of the table's last entries given it while the walk lasts.
    const auto kept_perks = perks;
    const int32_t critical = PerkOf(1, perks.High()), strike = PerkOf(17, perks.High() - 1);
    const auto StripAll = [] {
        Strip(player);
        for (character* enemy : {&opponent, &btlslots[0], &btlslots[1]}) Strip(*enemy);
    };
    // Each moment is set before the hand is dealt (effects an enemy cast) or after it (the player's clicks).
    const struct {
        const char* name;
        bool beforeTheDeal;
        std::function<void()> set;
        int32_t plays; // at most
    } moments[] = {{"as it stands", true, [] {}, 400},
                   {"stance and target changed", false,
                    [] {
                        Click(62);
                        Click(60);
                    },
                    400},
                   {"blinded and weakened against a guard", true,
                    [] {
                        player.e[23] = player.e[5] = 2;
                        player.estr[23] = 30;
                        opponent.e[7] = 2;
                        opponent.estr[7] = 3;
                    },
                    400},
                   {"bare, with critical hits", true,
                    [critical, StripAll] {
                        StripAll();
                        player.perks[critical] = true;
                    },
                    600},
                   {"bare, with second strikes half the time", true,
                    [strike, StripAll] {
                        StripAll();
                        player.perks[strike] = true;
                        player.sword = player.bow = player.magic = player.armor = 500;
                    },
                    600}};
    std::vector<std::pair<size_t, int32_t>> walks; // a moment and a card that deals damage
    for (size_t m = 0; m < std::size(moments); ++m)
        for (int32_t id = 0; id < cardcount; ++id)
            if (cards[id].enabled && (cards[id].dmgph > 0 || cards[id].dmgperc > 0)) walks.emplace_back(m, id);
    ASSERT_GT(walks.size(), 4u * 20) << "cards that deal damage, at each moment";
    std::optional<TViewKept> kept(std::in_place);
    for (const auto& [m, id] : ShareOf(walks)) {
        const auto& moment = moments[m];
        const card& c = cards[id];
        SCOPED_TRACE(std::string(moment.name) + ", card " + std::to_string(id) + " " + c.name);
        Restore(start);
        if (moment.beforeTheDeal) moment.set();
        HandOf(id);
        if (!moment.beforeTheDeal) moment.set();
        ASSERT_TRUE(PlayersMove());
        const std::string tip = TipOver(10);
        const TToldRanges told = RangesTold(tip);
        ASSERT_TRUE(told.target) << tip;
        const TMoment before = Keep();
        const int32_t other = before.target == 0 ? 1 : 0;
        TReach hit, others, crit, twice;
        int32_t plays = 0;
        const auto allMet = [&] {
            return hit.Met(told.target) && others.Met(told.others) && crit.Met(told.critical) &&
                   twice.Met(told.strike);
        };
        for (; plays < moment.plays && !allMet(); ++plays) {
            Restore(before);
            SetRandSeed(static_cast<uint32_t>(plays) + 1);
            Game().ClickGButton(10);
            ASSERT_EQ(lastplayercard, id) << "the card was played";
            const int32_t dealt = before.slots[before.target].hp - btlslots[before.target].hp;
            const std::string line = PlayLine(player.name, c);
            if (line.find(strarr[cMissText]) != std::string::npos) {
                EXPECT_TRUE(told.misses) << "a miss the tooltip does not tell, play " << plays << "\n" << tip;
                continue;
            }
            const bool critHit = line.find(strarr[178]) != std::string::npos;
            const bool second = std::any_of(dmgpops.begin(), dmgpops.end(), [](const pop& p) {
                return p.enabled && p.txt.find(strarr[379]) != std::string::npos;
            });
            EXPECT_FALSE(critHit && !told.critical) << "a critical hit the tooltip does not tell\n" << tip;
            EXPECT_FALSE(second && !told.strike) << "a second strike the tooltip does not tell\n" << tip;
            TReach& reach = second ? twice : critHit ? crit : hit;
            const std::optional<TSpan>& range = second ? told.strike : critHit ? told.critical : told.target;
            reach.Add(dealt);
            if (range) {
                EXPECT_GE(dealt, range->least) << "play " << plays << "\n" << tip;
                EXPECT_LE(dealt, range->most) << "play " << plays << "\n" << tip;
            }
            if (told.others && !second && !critHit) {
                const int32_t share = before.slots[other].hp - btlslots[other].hp;
                others.Add(share);
                EXPECT_GE(share, told.others->least) << "play " << plays << "\n" << tip;
                EXPECT_LE(share, told.others->most) << "play " << plays << "\n" << tip;
            }
        }
        // Each range told is filled by the plays, or the difference is named.
        const auto expectMet = [&](const TReach& reach, const std::optional<TSpan>& range, const char* what) {
            EXPECT_TRUE(reach.Met(range)) << what << " told " << *range << ", dealt " << reach.least << ".."
                                          << reach.most << " in " << plays << " plays\n" << tip;
        };
        expectMet(hit, told.target, "a hit");
        if (told.others) expectMet(others, told.others, "every other enemy");
        if (told.critical) expectMet(crit, told.critical, "a critical hit");
        if (told.strike) expectMet(twice, told.strike, "a second strike");
    }
    kept.reset();
    perks = kept_perks;
    Restore(start);
    Leave();
}

INSTANTIATE_TEST_SUITE_P(EachShare, GameBattleCardShares, ::testing::Range(0, cCardShares));

// The card pictures the battle and the card list show are drawn from the play's account: each white face the game
// reads is the face drawn now from its card.
TEST_F(GameBattleCards, EveryCardPictureIsTheFaceDrawnFromItsCard)
{
    TFont title, text;
    SetDefaultCardFonts(title, text);
    const TCardStyle style{&title, &text, &strarr, lng};
    ASSERT_GT(cardcount, 40);
    for (int32_t id = 0; id < cardcount; ++id) {
        SCOPED_TRACE("card " + std::to_string(id) + " " + cards[id].name);
        TCardImage image(cards[id], id, style);
        image.Draw(0);
        TPngImage shown;
        shown.LoadFromFile(GamePath(CardPngPath(lng, id, 0)));
        TBitmap read;
        read.Assign(&shown);
        ASSERT_EQ(std::make_pair(read.Width(), read.Height()), std::make_pair(image.Bitmap().Width(), image.Bitmap().Height()));
        EXPECT_EQ(PixelsThatDiffer(read, image.Bitmap()), 0);
    }
}

// ---- Every chance the battle shows is the chance it rolls ----

// The chance in percent a text shows: the number (with its tenths) just before the first "%" at or after from;
// none when the text shows no chance there.
std::optional<double> PercentIn(const std::string& text, size_t from = 0)
{
    const size_t end = text.find('%', from);
    if (end == std::string::npos) return std::nullopt;
    size_t begin = end;
    while (begin > from && (std::isdigit(static_cast<unsigned char>(text[begin - 1])) || text[begin - 1] == '.'))
        --begin;
    if (begin == end) return std::nullopt;
    return std::stod(text.substr(begin, end - begin));
}

// What a hand card's tooltip says of the rolls of its play: the chances of a critical hit, a second strike and a
// miss in percent (0 where it shows none) and the damage a play deals on average (absent where it shows none).
struct TToldChances {
    double crit = 0, strike = 0, miss = 0;
    std::optional<double> expected, othersExpected;
};

TToldChances ChancesTold(const std::string& tip)
{
    TToldChances told;
    for (const std::string& line : Lines(tip)) {
        const auto chance = [&line](const std::string& label, double& into) {
            if (line.starts_with(label)) into = PercentIn(line, label.size()).value_or(-1);
        };
        chance(strarr[cCriticalText] + " (", told.crit);
        chance(strarr[379] + " (", told.strike);
        chance(TForm1::GetETypeName(24, strarr) + ": ", told.miss);
    }
    // "<label>: <target's>[ <to the target>, <every other enemy's> <to every other enemy>]", its line wrapped at
    // its words.
    std::string flat = tip;
    for (size_t at = flat.find("\r\n"); at != std::string::npos; at = flat.find("\r\n", at)) flat.replace(at, 2, " ");
    const std::string mean = strarr[341] + ": ";
    if (const size_t at = flat.find(mean); at != std::string::npos) {
        told.expected = std::stod(flat.substr(at + mean.size()));
        const size_t end = flat.find(strarr[420], at);
        if (const size_t comma = flat.find(", ", at); comma < end && end != std::string::npos)
            told.othersExpected = std::stod(flat.substr(comma + 2));
    }
    return told;
}

// The amounts a number of tries dealt: their mean, and how far that mean may lie from the true one.
struct TAmounts {
    int32_t count = 0;
    double sum = 0, squares = 0;
    void Add(double amount)
    {
        ++count;
        sum += amount;
        squares += amount * amount;
    }
    double Mean() const { return count > 0 ? sum / count : 0; }
    // Four standard errors of the mean, from the spread the tries show, and the half tenth a tooltip rounds away.
    double Slack() const
    {
        const double variance = count > 1 ? std::max(0.0, (squares - sum * Mean()) / (count - 1)) : 0;
        return 4 * std::sqrt(variance / std::max(count, 1)) + 0.05;
    }
};

// What a number of tries met: how often each thing came, and the damage dealt to the target and to another enemy.
struct TTally {
    int32_t tries = 0, away = 0, missed = 0, critical = 0, twice = 0, kept = 0;
    TAmounts dealt, others;
    double Rate(int32_t count) const { return 100.0 * count / tries; }
};

// The mean of the amounts the tries dealt against the mean shown.
void ExpectMean(const std::string& what, const TAmounts& amounts, double shown)
{
    EXPECT_NEAR(amounts.Mean(), shown, amounts.Slack())
        << what << "\nthe mean of " << amounts.count << " plays, the screen shows " << shown;
}

// A share of tries against the chance shown: within 3 points.
void ExpectRate(const std::string& what, const TTally& tally, int32_t count, double shown)
{
    EXPECT_NEAR(tally.Rate(count), shown, 3)
        << what << ": " << count << " of " << tally.tries << " tries, the screen shows " << shown << "%";
}

// Each try (a flight or a play) starts from the moment, the generator going on from one seed.
constexpr int32_t cDraws = 2000;

// The escape button's chance against cDraws flights through it, at each row: the player's speed, the enemy
// targeted by the arrow beside the picture, a stun or a trance on either side.
struct TFlightRow {
    int32_t speed;
    bool other;              // the other enemy targeted
    int32_t held, enemyheld; // the index of a timed effect on the player and on the target, -1 none
};

class GameBattleChances : public GameBattleCards {
protected:
    // The flight's chance the escape button shows now, read from its text on the screen after a frame.
    static double FlightShown()
    {
        TickFrame(0);
        const std::string caption = Game().gbtexts[17]->Text();
        const std::optional<double> shown = PercentIn(caption);
        EXPECT_TRUE(shown) << caption;
        return shown.value_or(-100);
    }
    // cDraws flights from the moment through the escape button: how many got away. A flight that fails changes
    // nothing but the turn; one that gets away ends the battle, which is set up again.
    static TTally Flights(const TMoment& moment)
    {
        Restore(moment);
        TTally tally;
        for (; tally.tries < cDraws; ++tally.tries) {
            Game().ClickGButton(17);
            const bool away = !btlmode;
            tally.away += away;
            if (away)
                Restore(moment);
            else
                AtThePlayersMove();
        }
        return tally;
    }
    // cDraws plays of the hand's first card from the moment through its button: the misses, critical hits and
    // second strikes the battle tells, the turns the player kept, and the damage the target and the first other
    // enemy took.
    static TTally Plays(const TMoment& moment)
    {
        const card& c = cards[moment.player.hand[0]];
        const int32_t other = moment.target == 0 ? 1 : 0;
        TTally tally;
        for (; tally.tries < cDraws; ++tally.tries) {
            Restore(moment);
            Game().ClickGButton(10);
            const std::string line = PlayLine(player.name, c);
            tally.missed += line.find(strarr[cMissText]) != std::string::npos;
            tally.critical += line.find(strarr[178]) != std::string::npos;
            tally.twice += std::any_of(dmgpops.begin(), dmgpops.end(), [](const pop& p) {
                return p.enabled && p.txt.find(strarr[379]) != std::string::npos;
            });
            tally.kept += btlturn == 0;
            tally.dealt.Add(moment.slots[moment.target].hp - btlslots[moment.target].hp);
            tally.others.Add(moment.slots[other].hp - btlslots[other].hp);
        }
        return tally;
    }
    // The chances a play's tooltip shows against cDraws plays from the moment: each share within 3 points of its
    // chance (none shown is none rolled), and the damage dealt on average as the tooltip's expected damage says
    // (none where it tells none).
    static void ExpectPlaysAsTold(const TMoment& moment, const std::string& tip)
    {
        const TToldChances told = ChancesTold(tip);
        const TTally plays = Plays(moment);
        ExpectRate("misses\n" + tip, plays, plays.missed, told.miss);
        ExpectRate("critical hits\n" + tip, plays, plays.critical, told.crit);
        ExpectRate("second strikes\n" + tip, plays, plays.twice, told.strike);
        ExpectMean("the damage dealt on average\n" + tip, plays.dealt, told.expected.value_or(0));
    }
    // A card of the player's that deals damage and does nothing else: no effect, no cost in hit points, no item,
    // no other enemy hit.
    static int32_t PlainDamageCard()
    {
        for (const int32_t id : PlayersCards()) {
            const card& c = cards[id];
            if (c.dmgph > 0 && c.addeffect == 0 && c.hpc == 0 && c.consumes == -1 && !c.AOE) return id;
        }
        return -1;
    }
    // The flights of each row against the chance the escape button shows; the plays of a card that only deals
    // damage, from the moment set, against its tooltip.
    void ExpectFlightsAsShown(std::initializer_list<TFlightRow> rows, uint32_t seed);
    void ExpectPlaysOfAPlainCardAsTold(const std::function<void()>& set, uint32_t seed);
    // A battle against the queued monsters, by default a marsh wisp and a bog troll of different speeds, with hit
    // points and mana enough for every play, no effect left.
    static TMoment ChancesBattle(uint32_t seed, std::initializer_list<int32_t> queued = {3, 4})
    {
        BattleAgainst(queued, seed);
        for (character* fighter : {&player, &opponent, &btlslots[0], &btlslots[1], &btlslots[2]}) {
            fighter->hp = fighter->hpmax = 100000;
            fighter->e.Fill(0);
            fighter->estr.Fill(0);
        }
        player.mana = player.manamax = 1000;
        return Keep();
    }
};

void GameBattleChances::ExpectFlightsAsShown(std::initializer_list<TFlightRow> rows, uint32_t seed)
{
    const TMoment start = ChancesBattle(seed);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_NE(btlslots[0].speed, btlslots[1].speed) << "two enemies of different speeds";
    SetRandSeed(seed);
    std::set<int32_t> shownChances;
    for (const TFlightRow& row : rows) {
        Restore(start);
        player.speed = row.speed;
        if (row.other) Click(60);
        SCOPED_TRACE("speed " + std::to_string(row.speed) + " against " + opponent.name);
        if (row.held >= 0) player.e[row.held] = 3;
        if (row.enemyheld >= 0) opponent.e[row.enemyheld] = 3;
        const double shown = FlightShown();
        shownChances.insert(static_cast<int32_t>(shown));
        const TTally flights = Flights(Keep());
        ExpectRate("flights", flights, flights.away, shown);
    }
    EXPECT_EQ(shownChances.size(), rows.size()) << "each row shows a chance of its own";
    Restore(start);
    Leave();
}

// At several speeds of the player, against either enemy, the flights get away as often as the button says.
TEST_F(GameBattleChances, AFlightGetsAwayAsOftenAsTheEscapeButtonSaysAtEachSpeedAndTarget)
{
    ExpectFlightsAsShown({{6, false, -1, -1}, {12, true, -1, -1}, {30, false, -1, -1}}, 6061);
}

// A stun or a trance on the player or on his target moves the chance the button shows, and the flights with it.
TEST_F(GameBattleChances, AFlightGetsAwayAsOftenAsTheEscapeButtonSaysUnderAStunOrATrance)
{
    ExpectFlightsAsShown({{24, false, 0, -1}, {12, true, -1, 22}, {40, true, 22, 0}}, 6062);
}

// A critical hit, a second strike and a miss under Blindness come as often as a hand card's tooltip says, and a
// play deals on average the damage it says: cDraws plays through the card's button from the moment set.
void GameBattleChances::ExpectPlaysOfAPlainCardAsTold(const std::function<void()>& set, uint32_t seed)
{
    tooltips = true;
    const struct TLabelledPops {
        bool was = std::exchange(extdmginfo, true);
        ~TLabelledPops() { extdmginfo = was; }
    } labelled;
    const TMoment start = ChancesBattle(seed);
    ASSERT_FALSE(HasFatalFailure());
    const int32_t id = PlainDamageCard();
    ASSERT_GE(id, 0) << "the adventure has a card that only deals damage";
    const auto kept_perks = perks;
    set();
    HandOf(id);
    ASSERT_TRUE(PlayersMove());
    const std::string tip = TipOver(10);
    const TToldChances told = ChancesTold(tip);
    EXPECT_GT(told.crit + told.strike + told.miss, 0) << "the tooltip shows the moment's chance\n" << tip;
    SetRandSeed(seed);
    ExpectPlaysAsTold(Keep(), tip);
    perks = kept_perks;
    Restore(start);
    Leave();
}

// The player with the perk of critical hits.
TEST_F(GameBattleChances, CriticalHitsComeAsOftenAsTheTooltipSays)
{
    ExpectPlaysOfAPlainCardAsTold([] { player.perks[PerkOf(1, perks.High() - 1)] = true; }, 6071);
}

// The player with the perk of second strikes, at a skill that strikes twice a quarter of the time.
TEST_F(GameBattleChances, SecondStrikesComeAsOftenAsTheTooltipSays)
{
    ExpectPlaysOfAPlainCardAsTold(
        [] {
            player.perks[PerkOf(17, perks.High() - 1)] = true;
            player.sword = player.bow = player.magic = player.armor = 250;
        },
        6072);
}

// The player blinded at 27.
TEST_F(GameBattleChances, MissesUnderBlindnessComeAsOftenAsTheTooltipSays)
{
    ExpectPlaysOfAPlainCardAsTold(
        [] {
            player.e[23] = 3;
            player.estr[23] = 27;
        },
        6073);
}

// ---- The damage a play deals on average is the damage its tooltip expects ----

// The walk of every card of the player's that deals damage against each enemy of a battle with Old bones (undead,
// the target of a class bonus), a marsh wisp (of an element) and a bog troll, in shares that run as tests of their
// own: share k walks every cMeanShares-th member from the k-th on.
constexpr int32_t cMeanShares = 45;

class GameBattleMeanShares : public GameBattleChances, public ::testing::WithParamInterface<int32_t> {
protected:
    static void SetUpTestSuite()
    {
        GameBattleChances::SetUpTestSuite();
        PlayBeforeTheTests([] { BattleAgainst({1, 3, 4}, 5152); });
    }
};

// cDraws plays of each card from its button against the target, the generator going on from a seed of its own: the
// damage the target took on average, and every other enemy for an area card, is the damage the tooltip expects
// within four standard errors of the plays' mean (and the tenth it rounds to).
TEST_P(GameBattleMeanShares, EveryHandCardDealsOnAverageWhatItsTooltipExpectsAtEachTarget)
{
    tooltips = true;
    const TMoment start = ChancesBattle(7081, {1, 3, 4});
    ASSERT_FALSE(HasFatalFailure());
    const auto keptItems = items;
    std::vector<std::pair<int32_t, int32_t>> walks; // a card and the slot of its target
    for (const int32_t id : PlayersCards())
        if (cards[id].dmgph > 0 || cards[id].dmgperc > 0)
            for (int32_t slot = 0; slot < 3; ++slot) walks.emplace_back(id, slot);
    std::vector<std::pair<int32_t, int32_t>> share;
    for (size_t k = static_cast<size_t>(GetParam()); k < walks.size(); k += cMeanShares) share.push_back(walks[k]);
    ASSERT_FALSE(share.empty()) << "share " << GetParam() << " of " << walks.size() << " walks";
    for (const auto& [id, slot] : share) {
        Restore(start);
        for (int32_t step = 0; step < 3 && btltarget != slot; ++step) Click(60);
        ASSERT_EQ(btltarget, slot);
        SCOPED_TRACE("card " + std::to_string(id) + " " + cards[id].name + " against " + opponent.name);
        // Items enough for every play of a card that uses one up.
        for (loot& item : items) item.count = cDraws + 1;
        HandOf(id);
        ASSERT_TRUE(PlayersMove());
        const std::string tip = TipOver(10);
        const TToldChances told = ChancesTold(tip);
        ASSERT_TRUE(told.expected) << "a card that deals damage tells what it deals on average\n" << tip;
        SetRandSeed(static_cast<uint32_t>(7100 + id * 3 + slot));
        const TTally plays = Plays(Keep());
        ExpectMean("the target\n" + tip, plays.dealt, *told.expected);
        if (cards[id].AOE) {
            ASSERT_TRUE(told.othersExpected) << tip;
            ExpectMean("every other enemy\n" + tip, plays.others, *told.othersExpected);
        }
    }
    items = keptItems;
    Restore(start);
    Leave();
}

INSTANTIATE_TEST_SUITE_P(EachShare, GameBattleMeanShares, ::testing::Range(0, cMeanShares));

} // namespace
