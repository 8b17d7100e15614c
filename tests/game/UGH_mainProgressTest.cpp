// The character's growth on an unshown main window: perks' coded effects, the bonuses of items and perks,
// experience, the item stock and the loot list, death, and where exploration and scripts call them.
#include "UGH_main.h"

#include "RandomGenerator.h"
#include "UGH_data.h"
#include "ZODLog.h"

#include "MainWindowLevel.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

// Each test starts on an open 9 by 9 level with the player at 5,5, the stats reset and no popup
// requests queued.
class Progress : public MainWindowLevel {
protected:
    void SetUp() override
    {
        MainWindowLevel::SetUp();
        std::filesystem::create_directories(folder.path / "levels");
        OpenLevel(9, 9);
        levelbusy = false;
        PlaceAt(5, 5);
        form->ResetStats();
        ClearRequests();
        // No cards: a level's card gift finds none, whatever an earlier test left in the table.
        cardcount = 0;
    }

    static void ClearRequests()
    {
        // Every slot of rfqueue is marked inactive, so Requests sees only what the test itself
        // queued after this call.
        for (rqftp& request : rfqueue) request.active = false;
    }
    static std::vector<rqftp> Requests()
    {
        std::vector<rqftp> requests;
        // The scan starts at slot 1 and stops at the first inactive slot; slot 0 is never read.
        for (int32_t k = 1; rfqueue[k].active; ++k) requests.push_back(rfqueue[k]);
        return requests;
    }
    void Run(const std::string& text)
    {
        // A counter shared by every run gives each script its own name within the process.
        static int32_t runs = 0;
        form->readscript(TForm1::preparescript(text, "progress_test_" + std::to_string(++runs)));
    }
};

TEST_F(Progress, CodedEffectsCountTheOwnedPerksOfTheirNumberUpToId100)
{
    // Perk 101 lies past id 100 and so is never counted. Perk 5 is owned but carries code 6. Code
    // 4 first counts only perk 3, giving 1, and then perk 7 as well, giving 2.
    perks[3].addcoded = perks[7].addcoded = perks[101].addcoded = 4;
    perks[5].addcoded = 6;
    character c;
    c.perks[3] = c.perks[5] = true;
    EXPECT_EQ(form->CheckCodedPerkEff(c, 4), 1);
    c.perks[7] = true;
    EXPECT_EQ(form->CheckCodedPerkEff(c, 4), 2);
    EXPECT_EQ(form->CheckCodedPerkEff(c, 6), 1);
    EXPECT_EQ(form->CheckCodedPerkEff(c, 9), 0);
}

TEST_F(Progress, BonusesCountOwnedAndWornItemsTimesTheirCountAndOwnedEnabledPerks)
{
    struct TCase {
        const char* what;
        int32_t itmtype, count;
        bool worn, unmet;
        int32_t strength;
    };
    // Item 4 adds 2 strength and -1 armour per item counted. Two items of kind 0 give 10 + 2*2 =
    // 14. Three worn swords give 10 + 3*2 = 16. A sword not worn, or one whose bow requirement of
    // 11 is above the base 10, adds nothing.
    const TCase cases[] = {
        {"two of a kind-0 item", 0, 2, false, false, 14},
        {"a worn sword, three owned", 1, 3, true, false, 16},
        {"a sword not worn", 1, 1, false, false, 10},
        {"a worn sword whose requirement is not met", 1, 1, true, true, 10},
        {"none owned", 0, 0, false, false, 10},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        form->ResetStats();
        loot& it = items[4];
        it.itmtype = c.itmtype;
        it.count = c.count;
        it.lb_str = 2;
        it.lb_ar = -1;
        it.rq_perk = it.rq_item = it.rq_spec = -1;
        it.rq_bw = c.unmet ? 11 : 10;
        equipped.Fill(-1);
        // An item of kind k is worn in slot k - 1. Kind 0 is never worn here, so slot -1 is not
        // touched.
        if (c.worn) equipped[c.itmtype - 1] = 4;
        form->defineparbonuses();
        EXPECT_EQ(player.strength, c.strength);
        // Armour falls by one per item counted, which comes to half the strength gained. For 14
        // strength it is 10 - 2 = 8.
        EXPECT_EQ(player.armor, 10 - (c.strength - 10) / 2);
        EXPECT_EQ(attrbonus[0], c.strength - 10);
    }
    // A perk counts when it is owned and enabled.
    form->ResetStats();
    perks[2].addmg = 5;
    perks[2].addagi = 1;
    player.perks[2] = true;
    // Perk 2 is owned but not yet enabled, so magic stays at 10.
    form->defineparbonuses();
    EXPECT_EQ(player.magic, 10);
    perks[2].enabled = true;
    player.bmg = 12;
    form->defineparbonuses();
    // Once enabled, the perk's 5 adds to the base of 12, giving 17, and its addagi of 1 raises
    // speed to 11.
    EXPECT_EQ(player.magic, 17);
    EXPECT_EQ(player.speed, 11);
}

// Values each inside what a file may hold add up beyond Integer: the sums do not wrap around, and an effective
// value stays within the attributes' range, its bonus what it adds to the base.
TEST_F(Progress, BonusesAndRequirementSumsBeyondIntegerAreHeldNotWrapped)
{
    loot& it = items[4];
    it.itmtype = 0;
    it.rq_perk = it.rq_item = it.rq_spec = -1;
    // A million items times 100000 is far beyond Integer. Strength ends at 100000, sword at 0, and
    // each bonus is the effective value minus the base 10.
    it.count = 1000000;
    it.lb_str = 100000;
    it.lb_sw = -100000;
    form->defineparbonuses();
    EXPECT_EQ(player.strength, 100000);
    EXPECT_EQ(attrbonus[0], 100000 - 10);
    // None below 0: a character file holds no less, and the hit points stand on it.
    EXPECT_EQ(player.sword, 0);
    EXPECT_EQ(attrbonus[4], -10);

    // A perk of the largest bonus beside it (as an old file or an editor may have given it).
    perks[2].enabled = true;
    perks[2].addst = INT32_MAX;
    perks[2].addsw = INT32_MAX;
    player.perks[2] = true;
    form->defineparbonuses();
    EXPECT_EQ(player.strength, 100000);
    EXPECT_EQ(player.sword, 0) << "a million items' loss outweighs the perk's gain";

    perks[3].recst = INT32_MAX;
    perks[3].recagi = 5;
    perks[3].recperk = -1;
    // perkreqsum saturates: INT32_MAX plus 5 stays INT32_MAX, and INT32_MIN minus 5 stays
    // INT32_MIN.
    EXPECT_EQ(perkreqsum(3), INT32_MAX);
    perks[3].recst = INT32_MIN;
    perks[3].recagi = -5;
    EXPECT_EQ(perkreqsum(3), INT32_MIN);

    // The stock stays what a saved game holds.
    scriptpopups = false;
    form->AddItem(5, INT32_MAX);
    form->AddItem(5, INT32_MAX);
    // Two additions of INT32_MAX leave the stock at 1000000.
    EXPECT_EQ(items[5].count, 1000000);
}

TEST_F(Progress, ExperienceRisesByTheTenthsOfThePerkRoundedHalfToEvenAndIsAnnounced)
{
    struct TCase {
        int32_t perkCount, amount, gain;
    };
    // Perks with code 4 add a tenth of the amount each. That tenth is rounded half to even before
    // it is added: 12 gives 1.2, so 1, and 13 in all. 5 gives 0.5, so 0, and 5. 15 gives 1.5, so
    // 2, and 17. Three perks with 5 give 1.5, so 2, and 7.
    for (const TCase& c : {TCase{0, 7, 7}, TCase{1, 12, 13}, TCase{1, 5, 5}, TCase{1, 15, 17}, TCase{3, 5, 7}}) {
        SCOPED_TRACE(std::to_string(c.perkCount) + " perks, " + std::to_string(c.amount));
        form->ResetStats();
        for (int32_t p = 0; p < 3; ++p) {
            perks[p].addcoded = 4;
            player.perks[p] = p < c.perkCount;
        }
        character other;
        form->AddXP(1, c.amount, other);
        EXPECT_EQ(other.xp, c.gain);
        // The gain goes to the character passed in, not to the player.
        EXPECT_EQ(player.xp, 0);
    }
    // A skill's practice names the gain and the skill; a battle names the amount.
    form->ResetStats();
    ClearRequests();
    player.perks[0] = true;
    player.bow = 23;
    // Kind 3 is a skill's practice: its title names the skill s41, and its text gives the gain,
    // 13, and the bow's value, 23. Kind 1 gives title "s106" and the amount. Kind 9 queues a
    // request with an empty title. The three gains of 13 make the 39 checked below.
    form->AddXP(3, 12, player);
    form->AddXP(1, 12, player);
    form->AddXP(9, 12, player);
    const std::vector<rqftp> shown = Requests();
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_EQ(shown[0].ttl_text, "s105: s41");
    EXPECT_EQ(shown[0].main_text, "s104: 13\r\ns41: 23");
    EXPECT_EQ(shown[1].ttl_text, "s106");
    EXPECT_EQ(shown[1].main_text, "s104: 12");
    EXPECT_EQ(shown[2].ttl_text, "");
    EXPECT_EQ(player.xp, 39);

    // Awards of a monster file's largest worth stop at Integer's top.
    const int32_t most = std::numeric_limits<int32_t>::max();
    // Two largest awards saturate at INT32_MAX and do not wrap.
    form->AddXP(1, most, player);
    form->AddXP(1, most, player);
    EXPECT_EQ(player.xp, most);
}

TEST_F(Progress, ItemsNeverFallBelowNoneAndUnknownIdsAreIgnored)
{
    items[7].overridename = "Rope";
    craftmode = true;
    form->AddItem(7, 2);
    EXPECT_EQ(items[7].count, 2);
    // Adding an item lets go of crafting mode.
    EXPECT_FALSE(craftmode);
    // Taking five from two leaves 0, not -3.
    form->AddItem(7, -5);
    EXPECT_EQ(items[7].count, 0);
    const std::vector<rqftp> shown = Requests();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].ttl_text, "s303");
    EXPECT_EQ(shown[0].main_text, "Rope");
    // The gain popup is "s303" with the item's name, the item's image "itm_7" and fcase 99, while
    // the loss popup is "s304".
    EXPECT_EQ(shown[0].fcase, 99);
    EXPECT_EQ(shown[0].img, "itm_7");
    EXPECT_EQ(shown[1].ttl_text, "s304");

    ClearRequests();
    // With scriptpopups off, the stock still changes but nothing is queued.
    scriptpopups = false;
    form->AddItem(7, 1);
    EXPECT_EQ(items[7].count, 1);
    EXPECT_TRUE(Requests().empty());
    TGLLogCapture log;
    // Id -1 and id 1001 change nothing; the log names item 1001.
    form->AddItem(-1, 1);
    form->AddItem(1001, 1);
    EXPECT_TRUE(log.Contains("Item 1001"));
}

TEST_F(Progress, AnOwnedItemTeachesItsCardOnce)
{
    // The item's lb_crd of 3 puts card 3 in the spellbook. The second popup is the card found,
    // shown with image "card_3_0".
    items[7].lb_crd = 3;
    form->AddItem(7, 1);
    EXPECT_TRUE(player.spellbook[3]);
    std::vector<rqftp> shown = Requests();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[1].ttl_text, "s25"); // the card found
    EXPECT_EQ(shown[1].img, "card_3_0");

    // Known already, taken away, or a card that does not exist: nothing more is given or told.
    ClearRequests();
    const int32_t xp = player.xp;
    form->AddItem(7, 1);
    // Only the item's own popup is queued, and experience does not change.
    EXPECT_EQ(Requests().size(), 1u);
    EXPECT_EQ(player.xp, xp) << "a known card is no duplicate gift";
    player.spellbook[3] = false;
    ClearRequests();
    // Taking the item away does not teach the card again.
    form->AddItem(7, -5);
    EXPECT_FALSE(player.spellbook[3]);
    EXPECT_EQ(Requests().size(), 1u);
    TGLLogCapture log;
    items[8].lb_crd = 5000;
    form->AddItem(8, 1);
    // A card id of 5000 is logged rather than given.
    EXPECT_TRUE(log.Contains("card 5000"));
}

TEST_F(Progress, RandomLootIsALineOfTheListOrNoneWhenTheListFails)
{
    struct TCase {
        const char* list;
        int32_t expected;
    };
    // No file, an empty file and a line that is not a number all give -1. The nullptr case relies
    // on no loot list having been written yet.
    for (const TCase& c : {TCase{nullptr, -1}, TCase{"", -1}, TCase{"sword\r\n", -1}, TCase{"8\r\n", 8}}) {
        SCOPED_TRACE(c.list ? c.list : "no list");
        if (c.list) folder.Write("items/lootlist.txt", c.list);
        EXPECT_EQ(form->RandomLoot(), c.expected);
    }
    folder.Write("items/lootlist.txt", "4\r\n5\r\n6\r\n");
    SetRandSeed(77);
    const int32_t line = Random(3);
    SetRandSeed(77);
    EXPECT_EQ(form->RandomLoot(), 4 + line);
}

TEST_F(Progress, DeathReturnsToTheMainMenuLevelWithAFreshCharacter)
{
    for (const bool menuLevel : {true, false}) {
        SCOPED_TRACE(menuLevel ? "menu level" : "no menu level");
        if (menuLevel) {
            OpenLevel(12, 12);
            startx = starty = 3;
            // The menu level is saved at 12 by 12 with its start at 3,3, so loading it is seen in
            // mapmaxx and playerx.
            SaveMap(gamedir + "\\levels\\mm_map.map", true);
            OpenLevel(9, 9);
        }
        ClearRequests();
        ingame = invmode = itemlistmode = true;
        mmmode = scriptpopups = false;
        levelno = 4;
        player.lvl = 6;
        items[2].count = 1;
        const int32_t serial = levelserial;
        Run("KillPlayer;");
        // A change of levelserial shows that a level was opened anew.
        EXPECT_NE(levelserial, serial);
        EXPECT_TRUE(mmmode);
        EXPECT_FALSE(ingame || invmode || itemlistmode);
        EXPECT_TRUE(scriptpopups);
        EXPECT_EQ(levelno, 0); // the new character's
        EXPECT_EQ(player.lvl, 1);
        EXPECT_EQ(items[2].count, 0);
        if (menuLevel) {
            EXPECT_EQ(mapmaxx, 12);
            EXPECT_EQ(playerx, 3);
        }
        const std::vector<rqftp> shown = Requests();
        // Death queues one popup, "s128" with "s129" at position 1, even though scriptpopups was
        // off.
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0].ttl_text, "s128");
        EXPECT_EQ(shown[0].main_text, "s129");
        EXPECT_EQ(shown[0].pos, 1);
    }
}

TEST_F(Progress, ScriptsEventsAndChestsGiveItems)
{
    Run("AddItem 9,3;");
    EXPECT_EQ(items[9].count, 3);

    folder.Write("items/lootlist.txt", "6\r\n");
    struct TCase {
        int32_t p1, item;
    };
    // Trap type 16 at cell 6,5 gives the item numbered by doorno. -1 draws from the loot list,
    // whose one line gives item 6. The trap is cleared afterwards.
    for (const TCase& c : {TCase{5, 5}, TCase{-1, 6}}) {
        lcell& cell = levelgrid[6][5];
        cell.trap = true;
        cell.traptype = 16;
        cell.doorno = c.p1;
        form->ActivateTrap(16, 6, 5, 0);
        EXPECT_EQ(items[c.item].count, 1);
        EXPECT_FALSE(cell.trap);
    }

    // Draw until a chest is of the loot kind.
    for (uint32_t seed = 1; seed < 200; ++seed) {
        SetRandSeed(seed);
        Random(4);
        if (Random(100) >= 20) continue;
        lcell& cell = levelgrid[6][6];
        cell.chest = true;
        cell.passable = false;
        cell.power = 0;
        SetRandSeed(seed);
        form->ActivateCell(6, 6);
        EXPECT_EQ(items[6].count, 2);
        return;
    }
    FAIL() << "no seed opens a chest of the loot kind";
}

TEST_F(Progress, TheTrapPerkMayGiveASecondShrineKey)
{
    perks[1].addcoded = 3;
    player.perks[1] = true;
    struct TCase {
        int32_t type, chance;
        int32_t& keys;
    };
    // Trap 5 gives a second key to keys1 with chance 20 in 100, and trap 6 gives one to keys2 with
    // chance 10. The references bind straight to the key counters.
    for (const TCase& c : {TCase{5, 20, keys1}, TCase{6, 10, keys2}}) {
        SCOPED_TRACE(c.type);
        // One seed whose draw gives the second key and one whose does not.
        int32_t seen[2] = {0, 0};
        // Seeds are tried until both outcomes have been seen or 99 seeds have run. The same seed
        // is set again before the trap fires, so the trap draws the number just predicted.
        for (uint32_t seed = 1; seed < 100 && (seen[0] == 0 || seen[1] == 0); ++seed) {
            SetRandSeed(seed);
            const bool second = Random(100) < c.chance;
            SetRandSeed(seed);
            c.keys = 0;
            form->ActivateTrap(c.type, 6, 5, 1);
            EXPECT_EQ(c.keys, second ? 2 : 1);
            ++seen[second ? 1 : 0];
        }
        EXPECT_GT(seen[0], 0);
        EXPECT_GT(seen[1], 0);
    }
}

TEST_F(Progress, EachLevelRaisesTheThresholdFromTheOldLevelOneLevelACall)
{
    // A level needs experience above xpreq: 1000 at level 1 does not pass, and 1001 does.
    player.xp = 1000;
    form->LevelUp();
    EXPECT_EQ(player.lvl, 1) << "experience equal to the threshold";
    player.xp = 1001;
    form->LevelUp();
    EXPECT_EQ(player.lvl, 2);
    EXPECT_EQ(player.xpreq, 6660);
    player.xp = 1000000;
    // The frame raises one level each.
    for (const int32_t threshold : {14847, 25647, 39167, 55542}) {
        const int32_t level = player.lvl;
        // Even with a million experience, each frame raises one level and sets that level's
        // threshold.
        form->FrameBlockB5(0);
        EXPECT_EQ(player.lvl, level + 1);
        EXPECT_EQ(player.xpreq, threshold);
    }
}

TEST_F(Progress, LevelsGiveAttributePointsEveryFourthAPerkPointEverySecondACard)
{
    struct TCase {
        int32_t from;
        bool extraPointsPerk;
        int32_t points, perkPoints;
        std::vector<std::string> titles;
    };
    // Each level gives 4 attribute points, or 5 with the coded perk 16. Reaching level 4 gives a
    // perk point. Reaching an even level adds the card title "s25".
    const TCase cases[] = {
        {2, false, 4, 0, {"s46", "s368"}},
        {3, false, 4, 1, {"s46", "s368", "s366", "s25"}},
        {1, false, 4, 0, {"s46", "s368", "s25"}},
        {2, true, 5, 0, {"s46", "s368"}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.from);
        form->ResetStats();
        ClearRequests();
        perks[6].addcoded = 16;
        player.perks[6] = c.extraPointsPerk;
        player.name = "Ada";
        player.lvl = c.from;
        player.xp = player.xpreq + 1;
        form->LevelUp();
        EXPECT_EQ(player.bonuspoints, c.points);
        EXPECT_EQ(perkpoints, c.perkPoints);
        const std::vector<rqftp> shown = Requests();
        std::vector<std::string> titles;
        for (const rqftp& r : shown) titles.push_back(r.ttl_text);
        EXPECT_EQ(titles, c.titles);
        // The first text is the name, then "s47", then the new level.
        EXPECT_EQ(shown[0].main_text, "Adas47" + std::to_string(c.from + 1));
        EXPECT_EQ(shown[1].main_text, "s369: " + std::to_string(c.points));
    }
    // Scripts give points without the perk's extra; without popups nothing is told.
    form->ResetStats();
    ClearRequests();
    player.perks[6] = true;
    scriptpopups = false;
    // AddAttrPoints and AddPerkPoints give exactly their numbers, without the perk's extra point.
    Run("AddAttrPoints 2;AddPerkPoints 3;");
    EXPECT_EQ(player.bonuspoints, 2);
    EXPECT_EQ(perkpoints, 3);
    EXPECT_TRUE(Requests().empty());
}

TEST_F(Progress, PerksNeedEffectiveValuesAndItemsBaseValues)
{
    // A ring of kind 0 adds 3 strength; the sword and the perk both ask for 12.
    loot& ring = items[1];
    ring.itmtype = 0;
    ring.lb_str = 3;
    ring.rq_perk = ring.rq_item = ring.rq_spec = -1;
    loot& sword = items[2];
    sword.itmtype = 1;
    sword.lb_sw = 5;
    sword.rq_str = 12;
    sword.rq_perk = sword.rq_item = sword.rq_spec = -1;
    perk& p = perks[8];
    p.recst = 12;
    p.recperk = p.recrace = -1;
    form->AddItem(1, 1);
    form->AddItem(2, 1);
    equipped[0] = 2;
    form->defineparbonuses();
    // The ring raises effective strength to 13, which meets the perk's 12. The sword, however, is
    // checked against base strength, which is 10.
    EXPECT_EQ(player.strength, 13);
    EXPECT_TRUE(form->checkperkrq(8));
    EXPECT_FALSE(form->checkitemreqirements(2));
    EXPECT_EQ(player.sword, 10) << "a worn sword below its requirement adds nothing";
    player.bstr = 12;
    form->defineparbonuses();
    // With base strength 12 the worn sword adds its 5 to sword: 10 + 5 = 15.
    EXPECT_EQ(player.sword, 15);

    struct TCase {
        const char* what;
        int32_t recperk, recrace, spec;
        bool ownsPerk, met;
    };
    // A required perk must be owned. Species 2 is met by spec 2 and not by spec 0. Perk 500 is
    // never met.
    const TCase cases[] = {
        {"needs perk 3, not owned", 3, -1, 0, false, false},
        {"needs perk 3, owned", 3, -1, 0, true, true},
        {"needs species 2 of a living player", -1, 2, 0, false, false},
        {"needs species 2 of a demon", -1, 2, 2, false, true},
        {"needs perk 500", 500, -1, 0, false, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        p.recperk = c.recperk;
        p.recrace = c.recrace;
        player.spec = c.spec;
        player.perks[3] = c.ownsPerk;
        EXPECT_EQ(form->checkperkrq(8), c.met);
    }
}

TEST_F(Progress, CraftingMakesTheLastRecipeOfThePairFromOneOfEach)
{
    itemcount = 8;
    // Every recipe is cleared first, so only items 5, 6 and 7 can be made.
    for (int32_t id = 0; id < itemcount; ++id) items[id].crf1 = items[id].crf2 = -1;
    items[5].crf1 = 1;
    items[5].crf2 = 2;
    items[6].crf1 = 2;
    items[6].crf2 = 1; // the later recipe of the same pair wins
    items[7].crf1 = items[7].crf2 = 3;
    struct TCase {
        const char* what;
        int32_t it1, it2, own1, own2, own3;
        int32_t made; // -1: refused
    };
    const TCase cases[] = {
        {"first order", 1, 2, 1, 1, 0, 6},
        {"other order", 2, 1, 1, 1, 0, 6},
        {"a part missing", 1, 2, 1, 0, 0, -1},
        {"with itself, one owned", 3, 3, 0, 0, 1, -1},
        {"with itself, two owned", 3, 3, 0, 0, 2, 7},
        {"no recipe", 1, 3, 1, 0, 1, -1},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        for (int32_t id = 0; id < itemcount; ++id) items[id].count = 0;
        items[1].count = c.own1;
        items[2].count = c.own2;
        items[3].count = c.own3;
        ClearRequests();
        scriptpopups = false;
        form->TryToCraft(c.it1, c.it2);
        const std::vector<rqftp> shown = Requests();
        // A refusal queues "s318" with "s319" even though scriptpopups is off, and leaves the
        // stock as it was. A success queues nothing and uses one of each part, or two of an item
        // paired with itself.
        if (c.made < 0) {
            ASSERT_EQ(shown.size(), 1u);
            EXPECT_EQ(shown[0].ttl_text, "s318");
            EXPECT_EQ(shown[0].main_text, "s319");
            EXPECT_EQ(items[1].count + items[2].count + items[3].count, c.own1 + c.own2 + c.own3);
        } else {
            EXPECT_TRUE(shown.empty());
            EXPECT_EQ(items[c.made].count, 1);
            EXPECT_EQ(items[1].count + items[2].count + items[3].count, c.own1 + c.own2 + c.own3 - 2);
        }
    }
}

TEST_F(Progress, TheSelectionStepsThroughOwnedItemsAndUsingOneWearsIt)
{
    itemcount = 6;
    selitem = 0;
    form->InventoryButtonClick(1);
    EXPECT_EQ(selitem, 0) << "nothing owned: the selection stays";
    items[1].count = items[4].count = 1;
    // With items 1 and 4 owned, stepping forward goes 0, 1, 4 and wraps back to 1.
    for (const int32_t expected : {1, 4, 1}) {
        form->InventoryButtonClick(1);
        EXPECT_EQ(selitem, expected);
    }
    form->InventoryButtonClick(-1);
    EXPECT_EQ(selitem, 4) << "backwards past 0 wraps to the last";

    // Button 35 steps on and lets go of the held item.
    craftmode = true;
    form->ClickGButton(35);
    EXPECT_EQ(selitem, 1);
    EXPECT_FALSE(craftmode);

    items[4].itmtype = 2;
    items[4].lb_bw = 3;
    items[4].rq_perk = items[4].rq_item = items[4].rq_spec = -1;
    selitem = 4;
    uirefresh = false;
    // Using the selected bow item wears it in slot 1 (kind 2 minus 1), which raises the bow to 13.
    // It also sets crafting mode and asks for the interface to be refreshed.
    form->InventoryButtonClick(0);
    EXPECT_EQ(equipped[1], 4);
    EXPECT_EQ(player.bow, 13);
    EXPECT_TRUE(craftmode);
    EXPECT_TRUE(uirefresh);
}

// Five perks enabled out of order: by species requirement, then requirement sum, then id.
TEST_F(Progress, ThePerkListOrdersBySpeciesThenRequirementSumThenId)
{
    struct TPerk {
        int32_t id, recrace, recst, recperk;
    };
    // perkreqsum adds the requirement fields, the perk number included. Perk 11 gives 20 + (-1) =
    // 19, perk 12 gives 5 + 3 = 8, and perk 13 gives 0 + 7 = 7.
    for (const TPerk& p : {TPerk{10, 1, 0, -1}, TPerk{11, -1, 20, -1}, TPerk{12, -1, 5, 3}, TPerk{13, -1, 0, 7},
                           TPerk{14, 1, 0, -1}}) {
        perk& k = perks[p.id];
        k.enabled = true;
        k.recrace = p.recrace;
        k.recst = p.recst;
        k.recperk = p.recperk;
    }
    for (int32_t id = 0; id <= 100; ++id)
        if (id < 10 || id > 14) perks[id] = perk{.recperk = -1, .recrace = 0, .name = {}};
    form->genperklist();
    EXPECT_EQ(perkreqsum(12), 8);
    // Indexes -1 and 101 hold themselves, so a cursor one past either end still reads a valid id.
    EXPECT_EQ(perklist[-1], -1);
    EXPECT_EQ(perklist[101], 101);
    // Species -1 first: sums 7 (13), 8 (12), 19 (11); then species 0 (the disabled rest) and species 1.
    EXPECT_EQ(std::vector<int32_t>(&perklist[0], &perklist[3] + 1), (std::vector<int32_t>{13, 12, 11, 0}));
    EXPECT_EQ(std::vector<int32_t>(&perklist[99], &perklist[100] + 1), (std::vector<int32_t>{10, 14}));

    // The cursor moves between enabled perks, round the ends; the buttons move it.
    perkcursor = 0;
    // The cursor skips the disabled perks between the ends: from slot 2 it goes to slot 99, and
    // from slot 100 it wraps to slot 0.
    EXPECT_EQ(form->GetNextEnabledPerk(1), 1);
    perkcursor = 2;
    EXPECT_EQ(form->GetNextEnabledPerk(1), 99);
    perkcursor = 100;
    EXPECT_EQ(form->GetNextEnabledPerk(1), 0);
    perkcursor = 0;
    // Button 9 moves the cursor back round the start, and button 8 moves it forward round the end.
    form->ClickGButton(9);
    EXPECT_EQ(perkcursor, 100);
    form->ClickGButton(8);
    EXPECT_EQ(perkcursor, 0);
    for (int32_t id = 10; id <= 14; ++id) perks[id].enabled = false;
    perkcursor = 40;
    EXPECT_EQ(form->GetNextEnabledPerk(1), 40) << "no perk enabled";
    EXPECT_EQ(form->GetNextEnabledPerk(-1), 40);
}

// With no perk point left the panel names the level that gives the next: the level at which levelling up from
// each level on really gives one, or none past the last level a saved game holds.
TEST_F(Progress, NoPerkPointLeftNamesTheLevelOfTheNext)
{
    // The highest level comes from the upper bound of the character file's "lvl" field.
    const int32_t highest = FindNumberField(TNumberFile::Character, "lvl")->High;
    strarr[171] = "next at #.";
    strarr[cNoPerkPointToComeText] = "none to come";
    for (const int32_t from : {0, 1, 3, 4, 7, highest - 5, highest - 1, highest}) {
        SCOPED_TRACE(from);
        const int32_t next = NextPerkPointLevel(from);
        // The "#" of string 171 is replaced by the level that gives the next point.
        EXPECT_EQ(NoPerkPointsText(from), next < 0 ? "none to come" : "next at " + std::to_string(next) + ".");
        // Level after level from there: the first point comes at the level named.
        form->ResetStats();
        perkpoints = 0;
        player.lvl = from;
        int32_t reached = -1;
        while (reached < 0 && player.lvl < highest) {
            // A threshold of 0 and 1 experience make each LevelUp raise exactly one level.
            player.xpreq = 0;
            player.xp = 1;
            form->LevelUp();
            ClearRequests();
            if (perkpoints > 0) reached = player.lvl;
        }
        EXPECT_EQ(reached, next);
    }
}

// A change of the player's maximum HP in play is told with its reasons: a level, an item that adds endurance, a
// perk that raises the maximum. Nothing is told when nothing changed, in a battle (which shows its own share) or
// when a new level (a new game, a loaded one) begins.
TEST_F(Progress, AChangeOfTheMaximumHPSaysWhy)
{
    strarr[cMaxHPTitle] = "Max";
    strarr[cMaxHPChangeText] = "from # to #.";
    strarr[cLevelLabel] = "Lvl";
    strarr[39] = "End";
    cpenames[6] = "Stout heart";
    strarr[cCodedEffectTexts + 6] = "a quarter more";
    perks[7] = perk{};
    perks[7].enabled = true;
    perks[7].addcoded = 6;
    perks[7].name = "Tough hide";
    loot& moss = items[1];
    moss = loot{};
    moss.overridename = "Bog moss";
    moss.lb_end = 1;
    moss.lb_crd = moss.rq_perk = moss.rq_item = moss.rq_spec = moss.crf1 = moss.crf2 = -1;
    ingame = true;
    mmmode = btlmode = chargen = false;
    player.lvl = 5;
    player.bend = 10;
    form->defineparbonuses();
    // Each call recomputes the bonuses, tells any change and returns the popup's title and text
    // joined by "|", or an empty text.
    const auto told = [&] {
        ClearRequests();
        form->defineparbonuses();
        TellMaxHPChange(*form);
        const std::vector<rqftp> shown = Requests();
        EXPECT_LE(shown.size(), 1u);
        return shown.empty() ? std::string() : shown[0].ttl_text + "|" + shown[0].main_text;
    };
    // The first call has no earlier maximum to compare with, so nothing is told.
    EXPECT_EQ(told(), "") << "first seen";
    EXPECT_EQ(told(), "") << "nothing changed";
    moss.count = 1;
    // One more endurance from the moss raises the maximum from 150 to 160. The message lists the
    // endurance change and the item's share.
    EXPECT_EQ(told(), "Max|from 150 to 160.\r\nEnd: 10 -> 11\r\nBog moss: +1\r\n");
    player.perks[7] = true;
    // The coded perk 6 adds a quarter: 160 becomes 200.
    EXPECT_EQ(told(), "Max|from 160 to 200.\r\nStout heart: a quarter more");
    player.lvl = 6;
    EXPECT_EQ(told(), "Max|from 200 to 212.\r\nLvl: 5 -> 6\r\nStout heart: a quarter more");
    // A battle's maximum is its own; a new level starts afresh.
    btlmode = true;
    moss.count = 2;
    EXPECT_EQ(told(), "");
    btlmode = false;
    // The moss's second item, seen in battle, is not told once the battle ends, because the new
    // levelserial starts the comparison afresh.
    ++levelserial;
    EXPECT_EQ(told(), "");
    EXPECT_EQ(told(), "");
    // The perk and ingame are put back for the tests that follow.
    player.perks[7] = false;
    ingame = false;
}

TEST_F(Progress, LearningThePerkUnderTheCursor)
{
    perk& p = perks[20];
    p.enabled = true;
    p.recst = 11;
    p.recperk = p.recrace = -1;
    p.addcard = -1;
    p.addin = 2;
    // Button 19 opens the perk panel when it is closed.
    perkpanelshown = false; // the button opens a closed panel
    form->ClickGButton(19);
    EXPECT_TRUE(perkpanelshown);
    // Starting at -1, the search for the next enabled perk begins before slot 0.
    perkcursor = -1;
    perkcursor = form->GetNextEnabledPerk(1);
    ASSERT_EQ(perklist[perkcursor], 20);
    struct TStep {
        int32_t points, strength;
        const char* title; // nullptr: learnt
    };
    // With no point, "s352" is shown. With a point but strength 10 below the 11 needed, "s183" is
    // shown. With both, the perk is learnt, the point is spent and intelligence rises by 2 to 12.
    for (const TStep& s : {TStep{0, 11, "s352"}, TStep{1, 10, "s183"}, TStep{1, 11, nullptr}}) {
        SCOPED_TRACE(s.title ? s.title : "learnt");
        ClearRequests();
        perkpoints = s.points;
        player.bstr = s.strength;
        form->defineparbonuses();
        form->ClickGButton(18);
        const std::vector<rqftp> shown = Requests();
        EXPECT_EQ(player.perks[20], !s.title);
        if (s.title) {
            ASSERT_EQ(shown.size(), 1u);
            EXPECT_EQ(shown[0].ttl_text, s.title);
            EXPECT_EQ(perkpoints, s.points);
        } else {
            EXPECT_TRUE(shown.empty());
            EXPECT_EQ(perkpoints, 0);
            EXPECT_EQ(player.intelligence, 12);
        }
    }
    // A learnt perk costs nothing more.
    perkpoints = 1;
    form->ClickGButton(18);
    EXPECT_EQ(perkpoints, 1);
}

} // namespace
