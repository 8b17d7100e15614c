// Every number a saved game holds, taken to the top and the bottom of its range and then driven further by the
// game's own play (levels, script commands, chests, doors, steps, the character screen's buttons), saves and
// loads back as the game showed it; a value outside its range is never written. Numbers at the top of their
// ranges are shown on the screen, and a journal entry only with its page.
#include "UGH_main.h"

#include "GLBitmapFont.h"
#include "GLHUDObjects.h"
#include "UGH_data.h"
#include "UGH_hudwrites.h"
#include "ZODLog.h"

#include "MainWindowLevel.h"
#include "WrappedText.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace {

// Where the game holds one number of the saved set, and the play that drives it up from the top of its range and
// down from the bottom (none where play never changes it).
struct TPlayedNumber {
    std::function<int32_t&()> value;
    std::function<void()> up, down;
};

class SavedRanges : public MainWindowLevel {
protected:
    void SetUp() override
    {
        MainWindowLevel::SetUp();
        OpenLevel(9, 9);
        mapid = mapname = "fen";
        levelbusy = false;
        PlaceAt(5, 5);
        form->ResetStats();
        ingame = true;
        // Three faces and hairs of either sex; journal pages for the entries the scripts unlock.
        bodypartcounts.Fill(3);
        for (const int32_t entry : {0, 1, 10000}) folder.Write("text/en/journal/jrn_" + std::to_string(entry) + ".txt", "page");
    }

    static void ClearRequests()
    {
        for (rqftp& request : rfqueue) request.active = false;
    }
    static std::vector<std::string> Texts()
    {
        std::vector<std::string> texts;
        for (int32_t k = 1; k <= rfqueue.High() && rfqueue[k].active; ++k) texts.push_back(rfqueue[k].main_text);
        return texts;
    }
    void Run(const std::string& text)
    {
        static int32_t runs = 0;
        form->readscript(TForm1::preparescript(text, "ranges_test_" + std::to_string(++runs)));
    }
    void Click(int32_t id)
    {
        ClearRequests();
        form->ClickGButton(id);
    }
    // A door or chest of the given power on the cell ahead.
    void Ahead(bool chest, int32_t power)
    {
        lcell& cell = levelgrid[6][5];
        cell.door = !chest;
        cell.chest = chest;
        cell.power = power;
        cell.passable = false;
    }

    // Every number of the saved set by its file and member, as the range table names them, in the order its play
    // runs (a new look first: it resets the face, hair and cloth).
    using TKey = std::pair<TNumberFile, std::string>;
    std::vector<std::pair<TKey, TPlayedNumber>> Played()
    {
        using enum TNumberFile;
        const auto member = [](int32_t character::*m) { return [m]() -> int32_t& { return player.*m; }; };
        const auto global = [](int32_t& g) { return [&g]() -> int32_t& { return g; }; };
        const auto levelUp = [this] {
            player.xp = HoldInteger(int64_t(player.xpreq) + 1);
            form->LevelUp();
        };
        const auto script = [this](std::string text) { return [this, text] { Run(text); }; };
        const auto click = [this](int32_t id) { return [this, id] { Click(id); }; };
        // A locked door that wants a key of the kind, on the cell beside the player.
        const auto door = [this](int32_t power) {
            return [this, power] {
                lcell& cell = levelgrid[5][6];
                cell.door = true;
                cell.power = power;
                cell.passable = false;
                form->PlayerUse(5, 6);
            };
        };
        // A point spent on a base attribute with the character screen's button.
        const auto spend = [this](int32_t button) {
            return [this, button] {
                player.bonuspoints = std::max(player.bonuspoints, 1);
                Click(button);
            };
        };
        std::vector<std::pair<TKey, TPlayedNumber>> played = {
            {{Save, "sex"}, {member(&character::sex), click(24), click(23)}},
            {{Character, "lvl"}, {member(&character::lvl), levelUp, levelUp}},
            {{Character, "spec"}, {member(&character::spec)}},
            {{Character, "element"}, {member(&character::element)}},
            {{Character, "loot"}, {member(&character::loot)}},
            {{Character, "lootchance"}, {member(&character::lootchance)}},
            {{Character, "jrn"}, {member(&character::jrn)}},
            {{Character, "w_wd"}, {member(&character::w_wd)}},
            {{Character, "w_ht"}, {member(&character::w_ht)}},
            {{Character, "w_zs"}, {member(&character::w_zs)}},
            {{Save, "face"}, {member(&character::face), click(26)}},
            {{Save, "hair"}, {member(&character::hair), click(25)}},
            {{Save, "cloth"}, {member(&character::cloth)}},
            {{Save, "xp"}, {member(&character::xp), [this] { form->AddXP(1, 1000, player); },
                            [this] { form->AddXP(1, -1000, player); }}},
            {{Save, "xpreq"}, {member(&character::xpreq), levelUp, levelUp}},
            {{Save, "bonuspoints"}, {member(&character::bonuspoints), script("AddAttrPoints 5"),
                                     script("AddAttrPoints -5")}},
            {{Save, "perkpoints"}, {global(perkpoints), script("AddPerkPoints 1"), script("AddPerkPoints -1")}},
            {{Save, "keys1"}, {global(keys1), [this] { form->OpenChest(1); }, door(1)}},
            {{Save, "keys2"}, {global(keys2), [this] { form->OpenChest(2); }, door(2)}},
            {{Save, "bstr"}, {member(&character::bstr), spend(1)}},
            {{Save, "bint"}, {member(&character::bint), spend(2)}},
            {{Save, "bspd"}, {member(&character::bspd), spend(3)}},
            {{Save, "bend"}, {member(&character::bend), spend(4)}},
            {{Save, "bsw"}, {member(&character::bsw)}},
            {{Save, "bbw"}, {member(&character::bbw)}},
            {{Save, "bar"}, {member(&character::bar)}},
            {{Save, "bmg"}, {member(&character::bmg)}},
            {{Save, "levelno"}, {global(levelno)}},
            {{Save, "levelsteps"}, {global(levelsteps), [this] { form->MovePlayer(1, 0, 100); }}},
            {{Save, "count"}, {[]() -> int32_t& { return items[5].count; }, script("AddItem 5 1"),
                               script("AddItem 5 -1")}},
            {{Save, "jseq"}, {[]() -> int32_t& { return jseq.back(); }, script("UpdateJournal 1")}},
        };
        // The effective values with their bonuses: a ring at the top of its bonus, a perk at the bottom of its.
        static constexpr struct {
            const char* name;
            int32_t character::*value;
            int32_t loot::*bonus;
            int32_t perk::*malus;
        } cEffective[] = {
            {"strength", &character::strength, &loot::lb_str, &perk::addst},
            {"intelligence", &character::intelligence, &loot::lb_int, &perk::addin},
            {"speed", &character::speed, &loot::lb_spd, &perk::addagi},
            {"endurance", &character::endurance, &loot::lb_end, &perk::addend},
            {"sword", &character::sword, &loot::lb_sw, &perk::addsw},
            {"bow", &character::bow, &loot::lb_bw, &perk::addbw},
            {"armor", &character::armor, &loot::lb_ar, &perk::addar},
            {"magic", &character::magic, &loot::lb_mg, &perk::addmg},
        };
        for (const auto& e : cEffective) {
            const auto ring = [this, bonus = e.bonus] {
                items[3].count = 1;
                items[3].*bonus = cMostAttribute;
                form->defineparbonuses();
            };
            const auto curse = [this, malus = e.malus] {
                perks[2].enabled = player.perks[2] = true;
                perks[2].*malus = -cMostAttribute;
                form->defineparbonuses();
            };
            played.push_back({{Character, e.name}, {member(e.value), ring, curse}});
        }
        return played;
    }
};

} // namespace

TEST_F(SavedRanges, EveryNumberDrivenByPlayFromTheTopAndTheBottomOfItsRangeLoadsAsShown)
{
    const auto played = Played();
    // The numbers of the two player files of a saved game, read from the range table.
    std::vector<const TNumberField*> fields;
    for (const TNumberField& field : NumberFields()) {
        if (field.File != TNumberFile::Save && field.File != TNumberFile::Character) continue;
        const TKey key{field.File, std::string(field.Member)};
        ASSERT_TRUE(std::any_of(played.begin(), played.end(), [&](const auto& p) { return p.first == key; }))
            << field.Member << " has no place in the test";
        fields.push_back(&field);
    }
    const auto range = [&](const TKey& key) {
        return *std::find_if(fields.begin(), fields.end(),
                             [&](const TNumberField* f) { return f->File == key.first && f->Member == key.second; });
    };
    for (const bool top : {true, false}) {
        SCOPED_TRACE(top ? "from the top" : "from the bottom");
        form->ResetStats();
        jseq = {0};
        for (const auto& [key, number] : played) number.value() = top ? range(key)->High : range(key)->Low;
        for (const auto& [key, number] : played) {
            ClearRequests();
            if (const auto& play = top ? number.up : number.down) play();
        }
        std::vector<int32_t> shown;
        for (const auto& [key, number] : played) {
            shown.push_back(number.value());
            EXPECT_TRUE(range(key)->Contains(shown.back())) << key.second << " " << shown.back();
        }
        const TDynArray<int32_t> journal = jseq;

        ClearRequests();
        form->SaveGame();
        ASSERT_EQ(Texts(), std::vector<std::string>{"s35"});
        ClearRequests();
        // The game goes on with every number changed.
        for (const auto& [key, number] : played)
            number.value() = static_cast<int32_t>((int64_t(range(key)->Low) + range(key)->High) / 2);
        jseq = {0, 1};
        form->LoadGame();
        ASSERT_TRUE(Texts().empty()) << Texts()[0];
        for (std::size_t k = 0; k < played.size(); ++k)
            EXPECT_EQ(played[k].second.value(), shown[k]) << played[k].first.second;
        EXPECT_EQ(jseq, journal);
    }
}

TEST_F(SavedRanges, ASaveNeverWritesANumberItsLoadWouldRefuse)
{
    form->SaveGame();
    ClearRequests();
    const std::string saved = folder.Read("saves/chsave2.sav");
    // Set from outside play, as an editor or a fault might: the save is refused naming the value, and the saved
    // game stays whole.
    for (const std::function<void()>& outside : std::vector<std::function<void()>>{
             [] { perkpoints = 1000001; }, [] { player.lvl = 101; }, [] { items[4].count = -1; },
             [] { jseq.push_back(10001); }}) {
        form->ResetStats();
        jseq = {0};
        outside();
        form->SaveGame();
        ASSERT_EQ(Texts().size(), 1u);
        EXPECT_TRUE(HoldsWrapped(Texts()[0], "lies outside")) << Texts()[0];
        ClearRequests();
        EXPECT_EQ(folder.Read("saves/chsave2.sav"), saved);
    }
}

TEST_F(SavedRanges, TheHUDFiguresAtTheTopOfTheirRangesStayOnTheScreenApart)
{
    // Scene objects of the exploring HUD as a frame places them: the figures' right ends and the pictures' left
    // edges in a row from the right edge of the view.
    TGLCustomBitmapFont* font = form->key_gold_no->BitmapFont();
    ASSERT_NE(font, nullptr);
    const auto right = [&](TGLHUDText* figure) { return figure->Position()->X() + font->CalcStringWidth(figure->Text()); };
    for (const int32_t keys : {3, FindNumberField(TNumberFile::Save, "keys1")->High}) {
        SCOPED_TRACE(keys);
        keys1 = keys2 = keys;
        form->ProcessBasicHUD();
        EXPECT_EQ(form->key_gold_no->Text(), std::to_string(keys));
        EXPECT_LE(right(form->key_gold_no), scrw);
        EXPECT_LT(right(form->key_silver_no), LeftEdge(form->key_gold));
        EXPECT_LT(right(form->monster_ico_no), LeftEdge(form->key_silver));
        // Small counts stand where they always stood.
        if (keys == 3) EXPECT_EQ(form->key_gold_no->Position()->X(), scrw - 50);
    }
}

TEST_F(SavedRanges, AJournalEntryIsAddedOnlyWithinItsRangeAndWithItsPage)
{
    jseq = {0};
    TGLLogCapture log;
    Run("UpdateJournal 10001;UpdateJournal 5;UpdateJournal -1;UpdateJournal 10000;");
    EXPECT_EQ(jseq, (TDynArray<int32_t>{0, 10000}));
    EXPECT_TRUE(log.Contains("Journal entry 5 is not added"));
    EXPECT_TRUE(log.Contains("Journal entry 10001 is not added"));
    // A saved journal whose page went: the page shown says which file, and only it is logged.
    jseq = {0, 5, 6, 7};
    TGLLogCapture opened;
    ClearRequests();
    form->OpenJPos(1, "");
    ASSERT_FALSE(Texts().empty());
    EXPECT_TRUE(HoldsWrapped(Texts()[0], "jrn_5.txt")) << Texts()[0];
    EXPECT_TRUE(opened.Contains("jrn_5.txt"));
    EXPECT_FALSE(opened.Contains("jrn_6.txt"));
}
