// Every card of the demo adventure says what it does. For players with and without skill, attributes, element,
// effects and stance, against enemies with and without armour, species and element, a card's description gives
// what its plays do: the least and the most damage of many rolled plays (its target's and, for an area card, every
// other enemy's), an expected damage between them, the heal, mana, hit-point cost and the rounds and strength of the
// effect its bearer gets. A card's face gives the plays of a player without skill or attributes against an enemy
// without armour, and marks every number skill raises with "+ bonus".
#include "UGH_main.h"

#include "DemoContent.h"
#include "DemoOutput.h"
#include "DemoSources.h"
#include "FileUtils.h"
#include "RandomGenerator.h"
#include "SysUtils.h"
#include "UGH_cardimage.h"
#include "UGH_data.h"

#include "MainWindowLevel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

// The whole numbers written in text, without their signs.
std::vector<int32_t> Numbers(const std::string& text)
{
    std::vector<int32_t> numbers;
    for (size_t at = 0; at < text.size();) {
        if (!std::isdigit(static_cast<unsigned char>(text[at]))) {
            ++at;
            continue;
        }
        size_t end = at;
        while (end < text.size() && std::isdigit(static_cast<unsigned char>(text[end]))) ++end;
        numbers.push_back(std::stoi(text.substr(at, end - at)));
        at = end;
    }
    return numbers;
}

// The line of text that starts with start, empty when there is none.
std::string LineStarting(const std::string& text, const std::string& start)
{
    for (size_t at = 0; at < text.size();) {
        const size_t end = std::min(text.find("\r\n", at), text.size());
        if (text.compare(at, start.size(), start) == 0) return text.substr(at, end - at);
        at = end + 2;
    }
    return "";
}

// The line after the one that starts with start.
std::string LineAfter(const std::string& text, const std::string& start)
{
    const std::string line = LineStarting(text, start);
    if (line.empty()) return "";
    const size_t next = text.find(line) + line.size() + 2;
    return next < text.size() ? text.substr(next, text.find("\r\n", next) - next) : "";
}

// What the plays of one card did, over all its rolls.
struct TPlays {
    int32_t leastTarget = INT32_MAX, mostTarget = INT32_MIN, leastOthers = INT32_MAX, mostOthers = INT32_MIN;
    int32_t heal = 0, mana = 0, hpcost = 0, rounds = 0, strength = 0;
};

constexpr int32_t cEnemyHp = 1000, cPlayerHp = 100, cPlayerMana = 1000;

// The cards are walked in shares that run as tests of their own: share k plays every cCardShares-th card from the
// k-th on, so that each card is played by exactly one share and none takes long.
constexpr int32_t cCardShares = 4;

class DemoCardTexts : public MainWindowLevel, public ::testing::WithParamInterface<int32_t> {
protected:
    void SetUp() override
    {
        MainWindowLevel::SetUp();
        const TDemoContent content = ReadContent(MIREFALL_DEMO_SOURCES);
        for (size_t id = 0; id < content.cards.size(); ++id) cards[static_cast<int32_t>(id)] = content.cards[id].record;
        cardcount = static_cast<int32_t>(content.cards.size());
        monsterlist = content.monsters;
        const std::string strings = std::string(MIREFALL_DEMO_SOURCES) + "/text/en/strings.src";
        folder.Write("text/en/strings.txt", CompileStrings(ReadSourceFile(strings), strings));
        fillstrarr("en", strarr);
        seteffectpolarity();
        btlmode = true;
        btltarget = 0;
    }
    void TearDown() override
    {
        btlmode = false;
        stance = 0;
        MainWindowLevel::TearDown();
    }

    // A demo monster by its name, with hit points that no play ends.
    character Monster(const std::string& name) const
    {
        for (const TDemoEntry<character>& entry : monsterlist)
            if (entry.record.name == name) {
                character m = entry.record;
                m.hp = m.hpmax = cEnemyHp;
                return m;
            }
        ADD_FAILURE() << name;
        return {};
    }

    // The player and the enemies as each play starts: the target in slot 0, another enemy in slot 1.
    void Meet(const character& hero, const character& enemy, int32_t cid)
    {
        player = hero;
        player.name = "Hero";
        player.hp = cPlayerHp;
        player.hpmax = 100000;
        player.mana = cPlayerMana;
        player.manamax = 100000;
        player.spellbook[cid] = true;
        player.hand[0] = cid;
        opponent = enemy;
        btlslots[0] = btlslots[1] = enemy;
        btlslots[1].name = "Other";
        if (cards[cid].consumes >= 0) items[cards[cid].consumes].count = 1000;
    }

    // Plays card cid plays times from the same start with different rolls.
    TPlays Play(const character& hero, const character& enemy, int32_t cid, int32_t plays)
    {
        const card& c = cards[cid];
        TPlays result;
        for (int32_t seed = 1; seed <= plays; ++seed) {
            Meet(hero, enemy, cid);
            SetRandSeed(static_cast<uint32_t>(seed) * 7919u);
            form->UseCard(0, 0, player, opponent);
            const int32_t target = cEnemyHp - opponent.hp, others = cEnemyHp - btlslots[1].hp;
            result.leastTarget = std::min(result.leastTarget, target);
            result.mostTarget = std::max(result.mostTarget, target);
            result.leastOthers = std::min(result.leastOthers, others);
            result.mostOthers = std::max(result.mostOthers, others);
            result.hpcost = c.hpc > 0 ? RoundInteger(static_cast<double>(c.hpc) / (form->CheckCodedPerkEff(hero, 19) + 1)) : 0;
            result.heal = player.hp - cPlayerHp + result.hpcost;
            result.mana = player.mana - cPlayerMana + (player.e[2] == 0 ? c.mc : 0);
            if (c.addeffect >= 1 && c.addeffect <= 24) {
                const character& bearer = c.effdir == 0 ? player : opponent;
                const character& before = c.effdir == 0 ? hero : enemy;
                // The rounds its bearer's turns feel it: the player's own turn in the round is over, the target's not.
                result.rounds = TurnsOfEffect(bearer.e[c.addeffect - 1] - (c.accum ? before.e[c.addeffect - 1] : 0),
                                              c.effdir == 1);
                result.strength = bearer.estr[c.addeffect - 1] - (c.accum ? before.estr[c.addeffect - 1] : 0);
            }
        }
        return result;
    }

    // Plays card cid as enemy plays it, plays times, against hero: the enemy's hand holds it.
    TPlays EnemyPlay(const character& hero, const character& enemy, int32_t cid, int32_t plays)
    {
        const card& c = cards[cid];
        TPlays result;
        for (int32_t seed = 1; seed <= plays; ++seed) {
            Meet(hero, enemy, cid);
            player.hp = cEnemyHp;
            opponent.hpmax = 100000;
            opponent.hand[0] = cid;
            SetRandSeed(static_cast<uint32_t>(seed) * 7919u);
            form->UseCard(0, 1, opponent, player);
            const int32_t target = cEnemyHp - player.hp;
            result.leastTarget = std::min(result.leastTarget, target);
            result.mostTarget = std::max(result.mostTarget, target);
            result.hpcost = c.hpc > 0 ? form->gethpcdrop(c.hpc, enemy) : 0;
            result.heal = opponent.hp - cEnemyHp + result.hpcost;
            if (c.addeffect >= 1 && c.addeffect <= 24) {
                const character& bearer = c.effdir == 0 ? opponent : player;
                const character& before = c.effdir == 0 ? enemy : hero;
                // Neither the enemy nor the player acts again in the round of the play.
                result.rounds = TurnsOfEffect(bearer.e[c.addeffect - 1] - (c.accum ? before.e[c.addeffect - 1] : 0),
                                              false);
                result.strength = bearer.estr[c.addeffect - 1] - (c.accum ? before.estr[c.addeffect - 1] : 0);
            }
        }
        return result;
    }

    // This test's share of the demo's cards; a share that finds none fails.
    std::vector<int32_t> CardsOfShare() const
    {
        std::vector<int32_t> share;
        for (int32_t cid = GetParam(); cid < cardcount; cid += cCardShares) share.push_back(cid);
        EXPECT_FALSE(share.empty()) << "share " << GetParam() << " of " << cardcount << " cards";
        return share;
    }

    std::vector<TDemoEntry<character>> monsterlist;
};

// The players: one without skill or attributes; one with skills, attributes and the water element; the same
// fighting in the attacking stance under Might, Keen edge and Fury.
std::vector<character> Players()
{
    character plain;
    character skilled = plain;
    skilled.sword = 12;
    skilled.bow = 10;
    skilled.magic = 14;
    skilled.armor = 8;
    skilled.strength = 4;
    skilled.intelligence = 6;
    skilled.speed = 3;
    skilled.endurance = 5;
    skilled.element = 3;
    character boosted = skilled;
    boosted.e[15] = 3; // Might
    boosted.estr[15] = 30;
    boosted.e[14] = 2; // Keen edge
    boosted.estr[14] = 50;
    boosted.e[1] = 2; // Fury
    return {plain, skilled, boosted};
}

TEST_P(DemoCardTexts, EveryCardsDescriptionGivesWhatItsPlaysDo)
{
    const std::vector<character> players = Players();
    struct Meeting {
        const char* what;
        const character& hero;
        character enemy;
        int32_t stance;
    };
    character unarmed;
    unarmed.name = "Dummy";
    unarmed.spec = 1;
    unarmed.hp = unarmed.hpmax = cEnemyHp;
    const Meeting meetings[] = {
        {"a player without skill against an enemy without armour", players[0], unarmed, 0},
        {"a skilled player against a bog troll", players[1], Monster("Bog troll"), 0},
        {"a skilled player against a marsh wisp", players[1], Monster("Marsh wisp"), 0},
        {"a boosted player attacking the undead", players[2], Monster("Rattling skeleton"), 1},
    };
    for (const int32_t cid : CardsOfShare()) {
        const card& c = cards[cid];
        for (const Meeting& m : meetings) {
            SCOPED_TRACE(c.name + ", " + m.what);
            stance = m.stance;
            Meet(m.hero, m.enemy, cid);
            const std::string info = form->ShowCardInfo(cid);
            const bool damages = c.dmgph > 0 || c.dmgperc > 0;
            const std::string damage = LineStarting(info, "Damage: ");
            const TPlays plays = Play(m.hero, m.enemy, cid, damages ? 200 : 1);

            if (damages) {
                // "least - most", or one number when they are the same; an area card's other enemies after a comma.
                const auto span = [](const std::string& part) {
                    const std::vector<int32_t> n = Numbers(part);
                    return n.empty() ? std::pair{-1, -1} : std::pair{n.front(), n.back()};
                };
                const size_t comma = damage.find(", ");
                EXPECT_EQ(span(damage.substr(0, comma)), std::pair(plays.leastTarget, plays.mostTarget)) << info;
                EXPECT_LE(Numbers(damage.substr(0, comma)).size(), 2u) << info;
                if (c.AOE) {
                    ASSERT_NE(comma, std::string::npos) << info;
                    EXPECT_EQ(span(damage.substr(comma)), std::pair(plays.leastOthers, plays.mostOthers)) << info;
                }
                // The numbers after the label (which may hold one of its own).
                const std::string label = strarr[341] + ": ";
                const std::vector<int32_t> expected = Numbers(LineStarting(info, label).substr(std::min(label.size(), LineStarting(info, label).size())));
                ASSERT_FALSE(expected.empty()) << info;
                EXPECT_GE(expected.front(), plays.leastTarget) << info;
                EXPECT_LE(expected.front(), plays.mostTarget) << info;
            } else {
                EXPECT_EQ(damage, "") << info;
                EXPECT_EQ(plays.mostTarget, 0);
            }
            if (c.addhp > 0) {
                EXPECT_EQ(Numbers(LineStarting(info, "Heals: ")), std::vector<int32_t>{plays.heal}) << info;
            }
            if (c.addmp > 0) {
                EXPECT_EQ(Numbers(LineStarting(info, "Restores: ")), std::vector<int32_t>{plays.mana}) << info;
            }
            if (c.hpc > 0) {
                EXPECT_EQ(Numbers(LineStarting(info, "Hit points: ")), std::vector<int32_t>{plays.hpcost}) << info;
            }
            if (c.addeffect > 0) {
                const std::string effect = LineStarting(info, "Effect: ");
                EXPECT_EQ(Numbers(effect), plays.rounds > 0 ? std::vector<int32_t>{plays.rounds} : std::vector<int32_t>{})
                    << info;
                // The line under it says what the strength of an effect that stays does, for a type where it does
                // anything.
                const std::vector<int32_t> amount = Numbers(LineAfter(info, "Effect: "));
                if (!amount.empty() && plays.rounds > 0) {
                    EXPECT_EQ(amount.front(), plays.strength) << info;
                }
            }

            if (&m.hero != &players[0] || m.enemy.name != "Dummy") continue;
            // The face: the card's own numbers are those of a fighter without skill against one without armour, on
            // the side that plays it: a monster's own card is played by an enemy at the player.
            const TPlays faced = c.monly ? EnemyPlay(m.hero, m.enemy, cid, damages ? 200 : 1) : plays;
            const TCardStyle style{nullptr, nullptr, &strarr, "en"};
            for (const TCardLine& line : CardFaceLines(c, style)) {
                const std::vector<int32_t> numbers = Numbers(line.Text);
                const bool raised = line.Text.find(" + bonus") != std::string::npos;
                if (line.Text.starts_with("Damage: ") && raised) {
                    // What the play deals, the share of the target's hit points aside (the face tells it apart).
                    ASSERT_FALSE(c.AOE && c.dmgperc > 0) << "an area card's share of hit points is split too";
                    const int32_t percent = c.dmgperc * cEnemyHp / 100;
                    // "least-most", or one number; the player's area card's other enemies after a comma.
                    const size_t comma = line.Text.find(", ");
                    const std::vector<int32_t> target = Numbers(line.Text.substr(0, comma));
                    ASSERT_FALSE(target.empty()) << line.Text;
                    EXPECT_EQ(std::pair(target.front() + percent, target.back() + percent),
                              std::pair(faced.leastTarget, faced.mostTarget))
                        << line.Text;
                    EXPECT_EQ(comma != std::string::npos, c.AOE && !c.monly) << line.Text;
                    if (comma != std::string::npos) {
                        const std::vector<int32_t> others = Numbers(line.Text.substr(comma));
                        ASSERT_FALSE(others.empty()) << line.Text;
                        EXPECT_EQ(std::pair(others.front(), others.back()), std::pair(faced.leastOthers, faced.mostOthers))
                            << line.Text;
                    }
                } else if (line.Text.starts_with("Damage: ") && c.dmgph <= 0) {
                    EXPECT_EQ(numbers.front() * cEnemyHp / 100, faced.mostTarget) << line.Text;
                } else if (line.Text.ends_with("HP + bonus")) {
                    EXPECT_EQ(numbers, std::vector<int32_t>{faced.heal}) << line.Text;
                } else if (line.Text.ends_with("Mana + bonus")) {
                    EXPECT_EQ(numbers, std::vector<int32_t>{faced.mana}) << line.Text;
                } else if (line.BesideIcon) {
                    EXPECT_TRUE(raised) << line.Text;
                    // The effect's name first, as the log and the tooltip name it.
                    EXPECT_TRUE(line.Text.starts_with(" " + TForm1::GetETypeName(c.addeffect, strarr))) << line.Text;
                    std::vector<int32_t> said = numbers;
                    if (faced.rounds > 0) {
                        ASSERT_FALSE(said.empty()) << line.Text;
                        EXPECT_EQ(said.back(), faced.rounds) << line.Text;
                        EXPECT_NE(line.Text.find(std::to_string(faced.rounds) + (faced.rounds == 1 ? " round" : " rounds")),
                                  std::string::npos)
                            << line.Text;
                        said.pop_back();
                    }
                    if (!said.empty() && faced.rounds > 0) {
                        EXPECT_EQ(said.front(), faced.strength) << line.Text;
                    }
                }
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(EachShare, DemoCardTexts, ::testing::Range(0, cCardShares));

// The demo's data folder as the build wrote it, read as the game reads it: its strings, items and cards (with their
// names in the language), and its level and global scripts run on an unshown window.
class DemoCardOffers : public MainWindowLevel {
protected:
    void SetUp() override
    {
        MainWindowLevel::SetUp();
        kept = std::exchange(gamedir, ProgramFolder());
        lng = "en";
        fillstrarr("en", strarr);
        for (int32_t id = 0; DataFileExists(GamePath("\\items\\" + std::to_string(id) + ".lot")); ++id)
            items[id] = LoadLoot(GamePath("\\items\\" + std::to_string(id) + ".lot"));
        for (cardcount = 0; DataFileExists(GamePath("\\cards\\" + std::to_string(cardcount) + ".crd")); ++cardcount)
            cards[cardcount] = LoadCard(GamePath("\\cards\\" + std::to_string(cardcount) + ".crd"), lng);
        ASSERT_GT(cardcount, 0);
    }
    void TearDown() override
    {
        gamedir = kept;
        MainWindowLevel::TearDown();
    }
    static std::string Read(const std::filesystem::path& file)
    {
        std::ifstream in(file, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }
    // Where text names card c at at: the card's face quoted after its name, every line of it in order, "Name (line;
    // line; ...)"; else what is missing.
    static std::string Unquoted(const std::string& text, size_t at, const card& c)
    {
        size_t from = at + c.name.size();
        if (text.compare(from, 2, " (") != 0) return "no account after the name";
        const size_t close = text.find(')', from);
        const std::string quoted = text.substr(from, close == std::string::npos ? std::string::npos : close - from);
        for (const TCardLine& line : CardFaceLines(c, TCardStyle{nullptr, nullptr, &strarr, "en"})) {
            const std::string words = Trim(line.Text);
            if (words.find_first_not_of('-') == std::string::npos) continue;
            const size_t found = quoted.find(words, from - at - c.name.size());
            if (found == std::string::npos) return "the face's \"" + words + "\" is not quoted";
            from = at + c.name.size() + found + words.size();
        }
        return "";
    }

    std::string kept;
};

// Every text of the adventure (the events', the choices', the journal's and the descriptions') that names a card
// quotes the card's face after its name: what the text promises is what the card given says and does.
TEST_F(DemoCardOffers, EveryTextThatNamesACardQuotesItsFace)
{
    namespace fs = std::filesystem;
    int32_t named = 0;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(fs::path(gamedir) / "text" / "en")) {
        const std::string file = entry.path().filename().string();
        // The interface's strings, the coded effects' names and the names a language gives content are labels, no
        // texts that tell of a card.
        const bool labels = file == "strings.txt" || file == "cpe.txt" ||
                            entry.path().string().find("overrides") != std::string::npos;
        if (!entry.is_regular_file() || labels) continue;
        const std::string text = Read(entry.path());
        for (int32_t id = 0; id < cardcount; ++id) {
            const card& c = cards[id];
            if (!c.enabled || c.name.empty()) continue;
            for (size_t at = text.find(c.name); at != std::string::npos; at = text.find(c.name, at + 1)) {
                const auto word = [&text](size_t k) {
                    return k < text.size() && std::isalnum(static_cast<unsigned char>(text[k]));
                };
                if ((at > 0 && word(at - 1)) || word(at + c.name.size())) continue;
                ++named;
                EXPECT_EQ(Unquoted(text, at, c), "") << file << " names " << c.name << ": " << text;
            }
        }
    }
    EXPECT_GT(named, 0) << "texts that name a card";
}

// Every chest, choice or find of the adventure's scripts that offers cards: each choice shown, when taken, gives the
// card its caption names and quotes. The scripts are the levels' cell scripts and the global ones that show a
// choice, each run as its cell's activation runs it, its chest still closed.
TEST_F(DemoCardOffers, EveryChoiceOfACardGivesTheCardItsCaptionQuotes)
{
    namespace fs = std::filesystem;
    int32_t offers = 0;
    std::vector<std::pair<fs::path, std::string>> scripts; // a script and the level it belongs to ("" none)
    for (const fs::directory_entry& level : fs::directory_iterator(fs::path(gamedir) / "levels"))
        if (level.is_directory())
            for (const fs::directory_entry& file : fs::directory_iterator(level.path()))
                scripts.emplace_back(file.path(), level.path().filename().string());
    for (const fs::directory_entry& file : fs::directory_iterator(fs::path(gamedir) / "scripts"))
        scripts.emplace_back(file.path(), "");
    for (const auto& [path, level] : scripts) {
        const std::string name = path.filename().string();
        if (Read(path).find("ShowChoice") == std::string::npos) continue;
        for (int32_t k = 0; k < 6; ++k) {
            SCOPED_TRACE(path.string() + ", choice " + std::to_string(k));
            // The level's cells all closed, the cell of a cell script the one activated.
            OpenLevel(60, 60);
            for (int32_t x = 0; x <= mapmaxx; ++x)
                for (int32_t y = 0; y <= mapmaxy; ++y) levelgrid[x][y].passable = false;
            int32_t x = 0, y = 0;
            if (std::sscanf(name.c_str(), "script_%d_%d.txt", &x, &y) == 2 || std::sscanf(name.c_str(), "sscript_%d_%d.txt", &x, &y) == 2) {
                acx = x;
                acy = y;
            }
            mapid = level;
            const std::string relative = level.empty() ? "\\scripts\\" + name : "\\levels\\" + level + "\\" + name;
            ASSERT_TRUE(form->RunScriptFile(relative));
            const gamebutton& button = gbuttons[40 + k];
            if (!button.visible) continue;
            const std::string caption = button.caption;
            player.spellbook.Fill(false);
            lastnewcard = -1;
            form->RequestFormChoice(k);
            if (lastnewcard < 0) continue;
            ++offers;
            const card& given = cards[lastnewcard];
            ASSERT_TRUE(caption.starts_with(given.name)) << "the caption \"" << caption << "\" names another card than "
                                                         << given.name;
            EXPECT_EQ(Unquoted(caption, 0, given), "") << caption;
            for (rqftp& request : rfqueue) request.active = false;
            rfmode = false;
        }
    }
    EXPECT_GT(offers, 0) << "choices that give a card";
}

} // namespace
