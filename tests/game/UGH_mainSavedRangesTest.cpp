// Every number a saved game holds, in every file of the set, taken to the top and the bottom of its range and then
// driven further by the game's own play (levels, script commands, chests, doors, steps, the character screen's
// buttons), saves and loads back as the game showed it; a value outside its range is never written, and no script
// word leaves a game that saves but does not load. Numbers at the top of their ranges are shown on the screen, and
// a journal entry only with its page.
#include "UGH_main.h"

#include "GLBitmapFont.h"
#include "GLColor.h"
#include "GLHUDObjects.h"
#include "UGH_data.h"
#include "UGH_hudwrites.h"
#include "ZODLog.h"

#include "MainWindowLevel.h"
#include "Raises.h"
#include "WrappedText.h"

#include "SavedTree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace {

// Where the game holds one number of the saved set, as its file stores it, and the play that drives it up from the
// top of its range and down from the bottom (none where play never changes it).
struct TPlayedNumber {
    std::function<int64_t()> get;
    std::function<void(int64_t)> set;
    std::function<void()> up, down;
};

// A number the game holds as a whole number.
TPlayedNumber Held(std::function<int32_t&()> value, std::function<void()> up = {}, std::function<void()> down = {})
{
    return {[value] { return int64_t(value()); }, [value](int64_t v) { value() = static_cast<int32_t>(v); },
            std::move(up), std::move(down)};
}

// The files of a saved set by the numbers with ranges each holds; a file that holds none maps to nothing.
const std::map<std::string, std::function<bool(const TNumberField&)>> cNumbersOfFile = {
    {"saved.map", nullptr}, // its cells and header are checked against the grid when read and written
    {"chsave1.sav", [](const TNumberField& f) { return f.File == TNumberFile::Character; }},
    {"chsave2.sav", [](const TNumberField& f) { return f.File == TNumberFile::Save && f.Member != "jseq"; }},
    {"gslist.txt", nullptr}, // script names
    {"jseq.txt", [](const TNumberField& f) { return f.File == TNumberFile::Save && f.Member == "jseq"; }},
    {"lightdata.txt", [](const TNumberField& f) { return f.File == TNumberFile::Light; }},
    {"record.txt", nullptr}, // sizes and checksums of the others, which it checks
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
        form->playerlight = TGLBaseSceneObject::CreateAsChild<TGLLightSource>(form->dcgame);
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
        const auto member = [](int32_t character::*m) {
            return std::function<int32_t&()>([m]() -> int32_t& { return player.*m; });
        };
        const auto global = [](int32_t& g) { return std::function<int32_t&()>([&g]() -> int32_t& { return g; }); };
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
            {{Save, "sex"}, Held(member(&character::sex), click(24), click(23))},
            {{Character, "lvl"}, Held(member(&character::lvl), levelUp, levelUp)},
            {{Character, "spec"}, Held(member(&character::spec))},
            {{Character, "element"}, Held(member(&character::element))},
            {{Character, "loot"}, Held(member(&character::loot))},
            {{Character, "lootchance"}, Held(member(&character::lootchance))},
            {{Character, "jrn"}, Held(member(&character::jrn))},
            {{Character, "w_wd"}, Held(member(&character::w_wd))},
            {{Character, "w_ht"}, Held(member(&character::w_ht))},
            {{Character, "w_zs"}, Held(member(&character::w_zs))},
            {{Save, "face"}, Held(member(&character::face), click(26))},
            {{Save, "hair"}, Held(member(&character::hair), click(25))},
            {{Save, "cloth"}, Held(member(&character::cloth))},
            {{Save, "xp"}, Held(member(&character::xp), [this] { form->AddXP(1, 1000, player); },
                                [this] { form->AddXP(1, -1000, player); })},
            {{Save, "xpreq"}, Held(member(&character::xpreq), levelUp, levelUp)},
            {{Save, "bonuspoints"},
             Held(member(&character::bonuspoints), script("AddAttrPoints 5"), script("AddAttrPoints -5"))},
            {{Save, "perkpoints"}, Held(global(perkpoints), script("AddPerkPoints 1"), script("AddPerkPoints -1"))},
            {{Save, "keys1"}, Held(global(keys1), [this] { form->OpenChest(1); }, door(1))},
            {{Save, "keys2"}, Held(global(keys2), [this] { form->OpenChest(2); }, door(2))},
            {{Save, "bstr"}, Held(member(&character::bstr), spend(1))},
            {{Save, "bint"}, Held(member(&character::bint), spend(2))},
            {{Save, "bspd"}, Held(member(&character::bspd), spend(3))},
            {{Save, "bend"}, Held(member(&character::bend), spend(4))},
            {{Save, "bsw"}, Held(member(&character::bsw))},
            {{Save, "bbw"}, Held(member(&character::bbw))},
            {{Save, "bar"}, Held(member(&character::bar))},
            {{Save, "bmg"}, Held(member(&character::bmg))},
            {{Save, "levelno"}, Held(global(levelno))},
            {{Save, "levelsteps"}, Held(global(levelsteps), [this] { form->MovePlayer(1, 0, 100); })},
            {{Save, "count"}, Held([]() -> int32_t& { return items[5].count; }, script("AddItem 5 1"),
                                   script("AddItem 5 -1"))},
            {{Save, "jseq"}, Held([]() -> int32_t& { return jseq.back(); }, script("UpdateJournal 1"))},
        };
        // The player light as its file stores it: attenuations in ten-thousandths, colours in 255ths, each set by
        // ChangeLighting (its six values in hundredths of an attenuation and in 255ths) past the ends of its range.
        TGLLightSource* light = form->playerlight;
        const std::pair<std::function<float()>, std::function<void(float)>> channels[] = {
            {[light] { return light->LinearAttenuation(); }, [light](float v) { light->SetLinearAttenuation(v); }},
            {[light] { return light->ConstAttenuation(); }, [light](float v) { light->SetConstAttenuation(v); }},
            {[light] { return light->QuadraticAttenuation(); },
             [light](float v) { light->SetQuadraticAttenuation(v); }},
            {[light] { return light->Diffuse()->Red(); }, [light](float v) { light->Diffuse()->SetRed(v); }},
            {[light] { return light->Diffuse()->Green(); }, [light](float v) { light->Diffuse()->SetGreen(v); }},
            {[light] { return light->Diffuse()->Blue(); }, [light](float v) { light->Diffuse()->SetBlue(v); }},
        };
        for (std::size_t k = 0; k < std::size(channels); ++k) {
            const bool attenuation = k < 3;
            const TNumberField& field = *FindNumberField(Light, attenuation ? "attenuation" : "colour");
            const double scale = attenuation ? 10000 : 255;
            const int64_t perWord = attenuation ? 100 : 1;
            const auto word = [script, k](int64_t value) {
                std::string args;
                for (std::size_t a = 0; a < 6; ++a) args += (a ? "," : "") + (a == k ? std::to_string(value) : "-1");
                return script("ChangeLighting " + args);
            };
            const auto& [get, set] = channels[k];
            // -1 keeps a setting: the word's first value below the range is -2.
            played.push_back({{Light, std::string(field.Member)},
                              TPlayedNumber{[get, scale] { return int64_t(std::llrint(get() * scale)); },
                               [set, scale](int64_t v) { set(static_cast<float>(v / scale)); },
                               word(field.High / perWord + 1), word(std::min<int64_t>(field.Low / perWord - 1, -2))}});
        }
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
            played.push_back({{Character, e.name}, Held(member(e.value), ring, curse)});
        }
        return played;
    }
};

} // namespace

TEST_F(SavedRanges, EveryNumberDrivenByPlayFromTheTopAndTheBottomOfItsRangeLoadsAsShown)
{
    const auto played = Played();
    // The numbers of every file of a saved set, as the game lists them, read from the range table.
    std::vector<const TNumberField*> fields;
    for (const char* file : SaveSetFiles()) {
        ASSERT_TRUE(cNumbersOfFile.contains(file)) << file << ": the test does not know its numbers";
        const auto& holds = cNumbersOfFile.at(file);
        for (const TNumberField& field : NumberFields()) {
            if (!holds || !holds(field)) continue;
            const TKey key{field.File, std::string(field.Member)};
            ASSERT_TRUE(std::any_of(played.begin(), played.end(), [&](const auto& p) { return p.first == key; }))
                << file << ": " << field.Member << " has no place in the test";
            fields.push_back(&field);
        }
    }
    const auto range = [&](const TKey& key) {
        return *std::find_if(fields.begin(), fields.end(),
                             [&](const TNumberField* f) { return f->File == key.first && f->Member == key.second; });
    };
    for (const bool top : {true, false}) {
        SCOPED_TRACE(top ? "from the top" : "from the bottom");
        form->ResetStats();
        jseq = {0};
        for (const auto& [key, number] : played) number.set(top ? range(key)->High : range(key)->Low);
        for (const auto& [key, number] : played) {
            ClearRequests();
            if (const auto& play = top ? number.up : number.down) play();
        }
        std::vector<int64_t> shown;
        for (const auto& [key, number] : played) {
            shown.push_back(number.get());
            EXPECT_TRUE(range(key)->Contains(shown.back())) << key.second << " " << shown.back();
        }
        const TDynArray<int32_t> journal = jseq;

        ClearRequests();
        form->SaveGame();
        ASSERT_EQ(Texts(), std::vector<std::string>{"s35"});
        ClearRequests();
        // The game goes on with every number changed.
        for (const auto& [key, number] : played)
            number.set((int64_t(range(key)->Low) + range(key)->High) / 2);
        jseq = {0, 1};
        form->LoadGame();
        ASSERT_TRUE(Texts().empty()) << Texts()[0];
        for (std::size_t k = 0; k < played.size(); ++k)
            EXPECT_EQ(played[k].second.get(), shown[k]) << played[k].first.second;
        EXPECT_EQ(jseq, journal);
    }
}

TEST_F(SavedRanges, ASaveNeverWritesANumberItsLoadWouldRefuse)
{
    form->SaveGame();
    ClearRequests();
    const std::string set = SavedSetPath();
    std::map<std::string, std::string> saved;
    for (const char* file : SaveSetFiles()) saved[file] = folder.Read(set + file);
    ASSERT_FALSE(saved.at("chsave2.sav").empty());
    TGLLightSource* light = form->playerlight;
    // Set from outside play, as an editor or a fault might: the save is refused naming the value, and the saved
    // game stays whole.
    for (const std::function<void()>& outside : std::vector<std::function<void()>>{
             [] { perkpoints = 1000001; }, [] { player.lvl = 101; }, [] { items[4].count = -1; },
             [] { jseq.push_back(10001); }, [light] { light->SetLinearAttenuation(-0.05f); },
             [light] { light->Diffuse()->SetRed(300 / 255.0f); }}) {
        form->ResetStats();
        jseq = {0};
        Run("ResetLighting");
        outside();
        form->SaveGame();
        ASSERT_EQ(Texts().size(), 1u);
        EXPECT_TRUE(HoldsWrapped(Texts()[0], "lies outside")) << Texts()[0];
        ClearRequests();
        EXPECT_EQ(SavedSetPath(), set);
        for (const auto& [file, bytes] : saved) EXPECT_EQ(BytesDiffer(folder.Read(set + file), bytes), "") << file;
    }
}

// No script word, whatever numbers it is given, leaves a game that cannot be saved or that saves and then does not
// load. The walk learns from each word how many arguments it reads and which values it takes (an index inside its
// table, an operator, a script's name), then gives one argument at a time an end of Integer or the -2 just below
// the -1 that keeps a setting, the others the values the word takes, so that every argument's extreme reaches the
// word; the extremes the word takes are then given together (one at a time where together they are refused), and
// the game, when it is still in play, saves and its set is read back. A word the walk finds no values for fails.
class SavedRangesOfScriptWords : public SavedRanges, public ::testing::WithParamInterface<TScriptWord> {
protected:
    // What the word logged, run with args on the game as a new one stands.
    std::vector<std::string> RunWord(const std::vector<std::string>& args)
    {
        OpenLevel(9, 9);
        mapid = mapname = "fen";
        PlaceAt(5, 5);
        form->ResetStats();
        ingame = true;
        mmmode = btlmode = false;
        jseq = {0};
        Run("ResetLighting");
        std::string text(GetParam().word);
        for (std::size_t a = 0; a < args.size(); ++a) text += (a ? "," : " ") + args[a];
        // Without a ";" after it: the word asks for one argument more than it is given only past the text's end.
        TGLLogCapture log;
        Run(text);
        ClearRequests();
        return log.Texts();
    }
};

TEST_P(SavedRangesOfScriptWords, NoValueLeavesAGameThatSavesButDoesNotLoad)
{
    // What the words that show, start or end something read: a script, texts, the main menu's level, the credits.
    folder.Write("scripts/clock.txt", "SetInt 1,1;");
    for (const char* text : {"txt_1", "txt_1_h", "1"}) folder.Write("text/en/" + std::string(text) + ".txt", "a text");
    folder.Write("text/credits.txt", "the credits");
    mapid = "mm_map";
    std::filesystem::create_directories(folder.path / "levels");
    SaveMap((folder.path / "levels/mm_map.map").string(), true);
    // The arguments the word reads: as many as it asks for before it stops asking.
    std::size_t count = 0;
    const auto lacks = [](const std::vector<std::string>& logged) {
        return std::any_of(logged.begin(), logged.end(), [](const std::string& line) {
            return line.find("the text ends where an argument should be") != std::string::npos;
        });
    };
    while (count <= 10 && lacks(RunWord(std::vector<std::string>(count, "1")))) ++count;
    ASSERT_LE(count, 10u) << "the word asks for more than ten arguments";
    // Values it takes: each argument 1, else one argument given another value the language knows.
    std::vector<std::string> taken(count, "1");
    bool reached = RunWord(taken).empty();
    for (std::size_t a = 0; a < count && !reached; ++a)
        for (const char* value : {"0", "2", "-1", "+", "=", "x", "clock"}) {
            std::vector<std::string> tried = taken;
            tried[a] = value;
            if ((reached = RunWord(tried).empty())) {
                taken = tried;
                break;
            }
        }
    ASSERT_TRUE(reached) << "the walk finds no values the word takes: " << testing::PrintToString(RunWord(taken));

    int saves = 0, ended = 0;
    for (const int32_t value : {INT32_MAX, INT32_MIN, -2}) {
        if (count == 0 && value != INT32_MAX) break;
        // Each argument's extreme with the others taken; those the word takes, together.
        std::vector<std::string> together = taken;
        std::vector<std::vector<std::string>> alone;
        for (std::size_t a = 0; a < count; ++a) {
            std::vector<std::string> args = taken;
            args[a] = std::to_string(value);
            if (!RunWord(args).empty()) continue;
            together[a] = args[a];
            alone.push_back(args);
        }
        std::vector<std::vector<std::string>> saved{together};
        if (!RunWord(together).empty()) saved = alone;
        for (const std::vector<std::string>& args : saved) {
            SCOPED_TRACE(testing::PrintToString(args));
            RunWord(args);
            if (!form->GameInPlay()) {
                ++ended;
                continue;
            }
            ++saves;
            form->SaveGame();
            ASSERT_EQ(Texts(), std::vector<std::string>{"s35"});
            ClearRequests();
            EXPECT_EQ(MessageOf<EGameDataError>([] { ReadSaveSet(); }), cNoException);
        }
    }
    // A word that ends the game (death, the story's end) leaves nothing to save; every other one saved.
    EXPECT_GT(saves + ended, 0);
    EXPECT_TRUE(saves == 0 || ended == 0) << saves << " saves, " << ended << " games ended";
}

INSTANTIATE_TEST_SUITE_P(EveryWord, SavedRangesOfScriptWords, ::testing::ValuesIn(ScriptWordTable()),
                         [](const ::testing::TestParamInfo<TScriptWord>& info) { return std::string(info.param.word); });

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
        if (keys == 3) {
            EXPECT_EQ(form->key_gold_no->Position()->X(), scrw - 50);
        }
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
