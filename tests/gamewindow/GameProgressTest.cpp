// A character's progress as a player makes it, by input posted to the game's window: attribute points spent on
// the character screen, a perk learnt in the perk panel, an item worn from the item list, a quick save and its
// load, a damaged save refused, and the level changes down to a generated level. The tests follow one another on
// the same game; where a walk would be long the state is set directly.
#include "GameWindow.h"
#include "GLHUDObjects.h"
#include "RandomGenerator.h"
#include "UGH_data.h"
#include "UGH_hudwrites.h"
#include "VirtualKeys.h"
#include "WrappedText.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <memory>
#include <sstream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include <cerrno>
#include <sys/file.h>

namespace {

namespace fs = std::filesystem;

constexpr double cFrame = 0.5;

class GameProgress : public GameStory<GameWindow> {
protected:
    static void Picture(const std::string& name) { SavePicture(*Snapshot(), "progress-" + name + ".png"); }
    static void Click(int32_t id) { ClickGameButton(id, cFrame); }
    static void Answer() { AnswerRequest(cFrame); }
    static std::tuple<int32_t, int32_t, int32_t> Where() { return {playerx, playery, lookside}; }
    // The request form's text as the frame laid it out, each line inside the form, wrapped once from the message, at
    // words; the message as the game logged it after the words that start its line.
    static std::string ShownRequestText(const std::string& logStart)
    {
        const std::vector<std::string> logged = Log().Texts();
        const auto told = std::find_if(logged.rbegin(), logged.rend(),
                                       [&](const std::string& line) { return line.starts_with(logStart); });
        EXPECT_NE(told, logged.rend()) << logStart;
        const std::string message = told == logged.rend() ? rftext : told->substr(logStart.size());
        const TGLHUDText& text = *Game().rf_text;
        const std::string shown = text.Text();
        const auto lineWidth = [&text](const std::string& line) { return text.BitmapFont()->CalcStringWidth(line); };
        const auto width = static_cast<int32_t>((Game().reqform->Width() - 80) / text.Scale()->X());
        for (std::size_t at = 0, end = 0; end != std::string::npos; at = end + 2) {
            end = shown.find("\r\n", at);
            EXPECT_LE(lineWidth(shown.substr(at, end == std::string::npos ? end : end - at)), width) << shown;
        }
        EXPECT_EQ(LinesEndedEarly(message, shown, width, lineWidth), std::vector<std::string>{}) << shown;
        return shown;
    }
    // The light pixels (glyphs, captions) of frame inside the w x h rectangle centred at (x, y).
    static int32_t LightPixels(const TBitmap& frame, float x, float y, float w, float h)
    {
        int32_t light = 0;
        for (int32_t py = std::max(0, static_cast<int32_t>(y - h / 2)); py < std::min<float>(frame.Height(), y + h / 2); ++py)
            for (int32_t px = std::max(0, static_cast<int32_t>(x - w / 2)); px < std::min<float>(frame.Width(), x + w / 2);
                 ++px) {
                const uint8_t* p = frame.ScanLine(py) + px * frame.BytesPerPixel();
                light += std::min({p[0], p[1], p[2]}) > 170;
            }
        return light;
    }
    // The first and the last pixel row with light pixels (glyphs, captions) of frame from x0 to x1 and y0 to y1
    // (the ends excluded); {0, -1} for none.
    static std::pair<int32_t, int32_t> LightRows(const TBitmap& frame, float x0, float x1, float y0, float y1)
    {
        std::pair<int32_t, int32_t> rows{0, -1};
        for (int32_t py = std::max(0, static_cast<int32_t>(y0)); py < std::min<float>(frame.Height(), y1); ++py)
            for (int32_t px = std::max(0, static_cast<int32_t>(x0)); px < std::min<float>(frame.Width(), x1); ++px) {
                const uint8_t* p = frame.ScanLine(py) + px * frame.BytesPerPixel();
                if (std::min({p[0], p[1], p[2]}) <= 170) continue;
                if (rows.second < rows.first) rows.first = py;
                rows.second = py;
                break;
            }
        return rows;
    }
    // Every one of the shown buttons ids has its caption or icon drawn over what lies under it.
    static void ExpectButtonsDrawn(const TBitmap& frame, std::initializer_list<int32_t> ids)
    {
        for (const int32_t id : ids) {
            const gamebutton& b = gbuttons[id];
            ASSERT_TRUE(b.visible) << id;
            EXPECT_GT(LightPixels(frame, b.x, b.y, b.w, b.h), 0) << "button " << id;
        }
    }
    // A file of the saved game: in the set folder the saves folder's marker names.
    static fs::path SaveFile(const std::string& name)
    {
        const fs::path saves = GamePath("\\saves\\");
        std::string set;
        std::getline(std::ifstream(saves / "current.txt"), set);
        if (set.ends_with('\r')) set.pop_back();
        return saves / set / name;
    }
};

STORY_TEST(GameProgress, AttributePointsAreSpentOnTheCharacterScreen)
{
    SetRandSeed(2026);
    // What the main menu's new game sets before the character screen, whose OK starts the game.
    mmmode = false;
    ingame = true;
    Game().ResetStats();
    Game().StartNewGame();
    StepFrames(1, cFrame);
    Answer(); // the opening text
    player.bonuspoints = 3; // as a level gained gives them
    PressKey(VK_TAB);
    StepFrames(1, cFrame);
    ASSERT_TRUE(invmode);
    // The screen's buttons stand over its background, and its rows' icons show their pictures (a glyph standing
    // out of its tile) where a sprite without one is a flat square.
    const std::unique_ptr<TBitmap> screen = Snapshot();
    SavePicture(*screen, "progress-0-character-screen-points.png");
    ExpectButtonsDrawn(*screen, {0, 1, 19, 29, 47});
    // Each point's "+" in line with the attribute it raises: its middle at the middle of the row's letters, the
    // letters left of it.
    const TGLHUDText* const rows[] = {Game().char_strength, Game().char_intelligence, Game().char_speed,
                                      Game().char_endurence};
    for (int32_t id = 1; id <= 4; ++id) {
        const gamebutton& b = gbuttons[id];
        const float left = rows[id - 1]->Position()->X(), top = rows[id - 1]->Position()->Y();
        const auto [textTop, textBottom] = LightRows(*screen, left, b.x - b.w / 2.0f, top, top + 30);
        const auto [plusTop, plusBottom] = LightRows(*screen, b.x - b.w / 4.0f, b.x + b.w / 4.0f, b.y - b.h / 2.0f,
                                                     b.y + b.h / 2.0f);
        ASSERT_LT(textTop, textBottom) << "row " << id << " shows no letters left of its button";
        EXPECT_NEAR((plusTop + plusBottom) / 2.0, (textTop + textBottom) / 2.0, 4)
            << "button " << id << " at " << b.y << ", its row's letters " << textTop << ".." << textBottom;
    }
    for (const TGLHUDSprite* icon : Game().icons) {
        // The icon's right half: the left one reaches past the background onto the view.
        int32_t darkest = 255, lightest = 0;
        const int32_t x = static_cast<int32_t>(icon->Position()->X()), y = static_cast<int32_t>(TopEdge(icon));
        for (int32_t py = y + 4; py < y + 26; ++py)
            for (int32_t px = x; px < x + 13; ++px) {
                const uint8_t* p = screen->ScanLine(py) + px * screen->BytesPerPixel();
                const int32_t value = std::max({p[0], p[1], p[2]});
                darkest = std::min(darkest, value);
                lightest = std::max(lightest, value);
            }
        EXPECT_GT(lightest - darkest, 60) << y;
    }
    const int32_t strength = player.bstr, endurance = player.bend;
    // Strength leaves the maximum HP as it is; each point of endurance raises it, which a note tells.
    Click(1);
    EXPECT_FALSE(rfmode);
    for (int point = 0; point < 2; ++point) {
        Click(4);
        StepFrames(1, cFrame);
        ASSERT_TRUE(rfmode) << point;
        EXPECT_EQ(rftitle, strarr[cMaxHPTitle]);
        Answer();
    }
    // With no point left the buttons go.
    EXPECT_FALSE(gbuttons[1].visible);
    EXPECT_EQ(std::make_tuple(player.bstr, player.bend, player.bonuspoints),
              std::make_tuple(strength + 1, endurance + 2, 0));
}

STORY_TEST(GameProgress, TheShrinesPerkPointIsSpentInThePerkPanel)
{
    ASSERT_TRUE(invmode) << "runs on the character screen";
    // A character grown enough for the demo's perks, with the point the hermit's shrine gives on the first level.
    player.bstr = player.bint = player.bspd = player.bend = 40;
    Game().defineparbonuses();
    // The endurance grown raises the maximum HP: its note is answered first.
    StepFrames(1, cFrame);
    EXPECT_EQ(rftitle, strarr[cMaxHPTitle]);
    Answer();
    Game().AddPerkPoints(1);
    ASSERT_EQ(perkpoints, 1);
    StepFrames(1, cFrame);
    EXPECT_EQ(rftitle, strarr[366]);
    Answer();
    Click(19);
    ASSERT_TRUE(perkpanelshown);
    // The cursor moves on to a perk the character may learn.
    const auto learnable = [] {
        const int32_t p = perkcursor >= 0 && perkcursor <= 100 ? perklist[perkcursor] : -1;
        return p >= 0 && perks[p].enabled && !player.perks[p] && Game().checkperkrq(p) ? p : -1;
    };
    for (int step = 0; step < 12 && learnable() < 0; ++step) Click(8);
    const int32_t p = learnable();
    ASSERT_GE(p, 0) << "endurance " << player.endurance;
    ExpectButtonsDrawn(*Snapshot(), {8, 9, 18});
    const int32_t maxhp = Game().CalcMaxHP(player, 1, true, true);
    Click(18);
    EXPECT_TRUE(player.perks[p]);
    EXPECT_EQ(perkpoints, 0);
    Picture("1-character-screen-perk-panel");
    // A perk that raises the maximum HP says so, and only such a perk.
    StepFrames(1, cFrame);
    const bool raised = Game().CalcMaxHP(player, 1, true, true) != maxhp;
    EXPECT_EQ(rfmode && rftitle == strarr[cMaxHPTitle], raised);
    if (raised) Answer();
    Click(19);
    EXPECT_FALSE(perkpanelshown);
}

STORY_TEST(GameProgress, AnItemIsWornFromTheItemList)
{
    ASSERT_TRUE(invmode) << "runs on the character screen";
    constexpr int32_t cTinderBox = 0, cHat = 5; // a thing of kind 0, listed first, and a hat needing nothing
    items[cTinderBox].count = items[cHat].count = 1;
    Click(29);
    ASSERT_TRUE(itemlistmode);
    ASSERT_EQ(itemgrid[1][0][0], cHat);
    // Near the top-left corner of the hat's cell, where the exploration icon that opens the character screen
    // lies under the list's panel: the click is the cell's alone.
    constexpr int32_t x = 100, y = 30;
    ASSERT_EQ(Game().getilundercursor(x, y), cHat);
    PressMouse(x, y);
    StepFrames(1, cFrame);
    EXPECT_EQ(equipped[3], cHat);
    EXPECT_TRUE(itemlistmode);
    EXPECT_FALSE(invmode);
    StepFrames(1, cFrame);
    const std::unique_ptr<TBitmap> frame = Snapshot();
    SavePicture(*frame, "progress-2-item-list.png");
    // Every cell of the page is drawn over the panel: the two owned ones with their pictures, the hat's in the
    // gold frame of the chosen item, the empty ones black all over (the icon of the perk learnt belongs to the
    // character screen).
    const auto pixel = [&frame](int32_t px, int32_t py) {
        const uint8_t* p = frame->ScanLine(py) + px * frame->BytesPerPixel();
        return std::array<int32_t, 3>{p[2], p[1], p[0]};
    };
    const auto black = [](const std::array<int32_t, 3>& rgb) { return *std::max_element(rgb.begin(), rgb.end()) < 16; };
    for (int32_t c = 0; c < 9; ++c)
        for (int32_t r = 0; r < 9; ++r) {
            SCOPED_TRACE(std::to_string(c) + ", " + std::to_string(r));
            const int32_t x = c * 68 + 60, y = r * 65 + 70;
            for (const auto& [px, py] : {std::pair(x, y), std::pair(x - 20, y), std::pair(x + 20, y),
                                         std::pair(x, y - 20), std::pair(x, y + 20)})
                EXPECT_EQ(black(pixel(px, py)), itemgrid[c][r][0] < 0) << px << ", " << py;
        }
    const std::array<int32_t, 3> gold = pixel(68 + 60 - 29, 70);
    EXPECT_GT(gold[0], gold[2] + 60) << gold[0] << " " << gold[1] << " " << gold[2];
    Click(50);
    EXPECT_TRUE(invmode);
    PressKey(VK_TAB);
    StepFrames(1, cFrame);
    EXPECT_FALSE(invmode);
}

STORY_TEST(GameProgress, F8SavesAndTheLoadRestoresTheGameAfterAStep)
{
    ASSERT_EQ(equipped[3], 5) << "runs after the hat is worn";
    PressKey(VK_F1 + 7);
    StepFrames(1, cFrame);
    EXPECT_EQ(rftitle, strarr[34]);
    Answer();
    const auto saved = std::make_tuple(Where(), player.bstr, player.perks, equipped[3]);
    // A step or, facing a wall, a turn; then the hat is taken off.
    int32_t dx = 0, dy = 0;
    TForm1::GetDirsFromLookside(lookside, dx, dy);
    PressKey(levelgrid[playerx + dx][playery + dy].passable ? VK_UP : VK_RIGHT);
    StepFrames(4, cFrame);
    ASSERT_NE(Where(), std::get<0>(saved));
    equipped[3] = -1;
    Game().LoadGame();
    StepFrames(1, cFrame);
    EXPECT_EQ(std::make_tuple(Where(), player.bstr, player.perks, equipped[3]), saved);
    EXPECT_FALSE(rfmode);
}

STORY_TEST(GameProgress, ADamagedSaveIsRefusedWithItsMessage)
{
    const fs::path file = SaveFile("chsave2.sav");
    ASSERT_TRUE(fs::exists(file)) << "runs after the save";
    std::string bytes;
    {
        std::ifstream in(file, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), {});
    }
    fs::resize_file(file, bytes.size() / 2);
    const auto before = std::make_tuple(Where(), player.bstr, equipped[3], mapid);
    Game().LoadGame();
    StepFrames(1, cFrame);
    const bool refused = rfmode;
    const std::string text = rftext;
    std::ofstream(file, std::ios::binary) << bytes; // the whole set again for whatever runs next
    ASSERT_TRUE(refused);
    // The form shows the logged message, wrapped to the screen where it is wider; the message has lines of its own.
    const auto unwrapped = [](std::string line) {
        for (std::size_t at; (at = line.find("\r\n")) != std::string::npos;) line.replace(at, 2, " ");
        std::replace(line.begin(), line.end(), '\n', ' ');
        return line;
    };
    const std::vector<std::string> logged = Log().Texts();
    EXPECT_TRUE(std::ranges::any_of(logged, [&](const std::string& line) {
        return unwrapped(line) == "Load: " + unwrapped(text);
    })) << text;
    EXPECT_EQ(std::make_tuple(Where(), player.bstr, equipped[3], mapid), before);
    Answer();
}

// A save's error that names a long folder is wrapped inside the form, and a save that waits for another game
// shows why on the load screen.
STORY_TEST(GameProgress, ASaveSaysWhyItWaitsAndALongErrorStaysInsideTheForm)
{
    const fs::path saves = fs::path(GamePath("\\saves")), kept = fs::path(GamePath("\\saves.kept"));
    ASSERT_TRUE(fs::exists(saves)) << "runs after the save";
    fs::rename(saves, kept);
    fs::create_directory_symlink(fs::path(GamePath("\\")) / std::string(90, 'd') / "an unmounted drive" / "saves",
                                 saves);
    PressKey(VK_F1 + 7);
    StepFrames(2, cFrame); // the form is laid out in the frame after the one that takes it
    const std::string shown = ShownRequestText("Save: ");
    Picture("long-save-error");
    Answer();
    fs::remove(saves);
    fs::rename(kept, saves);
    EXPECT_NE(shown.find("\r\n"), std::string::npos) << shown;

    // Another game holds the lock for a few tries; the load screen is pictured while this one waits.
    int tries = 0;
    std::string waiting;
    const TScopedValue<std::function<int(int, int)>> seam(SavesFolderLock, [&](int handle, int operation) {
        if (++tries < 3) {
            errno = EWOULDBLOCK;
            return -1;
        }
        if (tries == 3) {
            waiting = Game().loadingname;
            Picture("save-waiting");
        }
        return ::flock(handle, operation);
    });
    PressKey(VK_F1 + 7);
    StepFrames(1, cFrame);
    EXPECT_EQ(waiting, "Another game is saving into this folder: waiting for it to finish");
    EXPECT_EQ(rftitle, strarr[34]) << "saved once the lock is free";
    Answer();
}

// Two saves, then the newest damaged after it was saved (five lines cut from its player state, as a player cuts
// them): the load takes the save before, which the last save kept, and says so on the screen, first in words
// (when each was saved, which file is at fault and how), then where each lies, its lines broken between words. A
// load without any saved game says there is none. Both pictured.
STORY_TEST(GameProgress, ALoadTakesTheSaveBeforeADamagedNewestOneAndSaysSoAndWhenThereIsNoSavedGame)
{
    const fs::path saves = fs::path(GamePath("\\saves")), kept = fs::path(GamePath("\\saves.kept"));
    const auto save = [] {
        PressKey(VK_F1 + 7);
        StepFrames(1, cFrame);
        EXPECT_EQ(rftitle, strarr[34]);
        Answer();
    };
    const auto unwrapped = [](std::string text) {
        for (std::size_t at; (at = text.find("\r\n")) != std::string::npos;) text.replace(at, 2, " ");
        return text;
    };
    save();
    const auto before = Where();
    const fs::path older = SaveFile("chsave2.sav").parent_path();
    // A turn, then the second save.
    PressKey(VK_RIGHT);
    StepFrames(4, cFrame);
    ASSERT_NE(Where(), before);
    save();
    const fs::path damaged = SaveFile("chsave2.sav");
    ASSERT_NE(damaged.parent_path(), older);
    ASSERT_TRUE(fs::exists(older / "chsave2.sav")) << "the save before stays";
    std::string bytes = (std::ostringstream() << std::ifstream(damaged, std::ios::binary).rdbuf()).str();
    const std::size_t from = bytes.find("\r\n", bytes.size() / 2) + 2;
    std::size_t to = from;
    for (int line = 0; line < 5; ++line) to = bytes.find("\r\n", to) + 2;
    bytes.erase(from, to - from);
    std::ofstream(damaged, std::ios::binary | std::ios::trunc) << bytes;

    const std::size_t logged = Log().Texts().size();
    Game().LoadGame();
    StepFrames(2, cFrame); // the form is laid out in the frame after the one that takes it
    const std::string shown = ShownRequestText("Load: ");
    Picture("load-passed-over");
    Answer();
    EXPECT_EQ(Where(), before) << "the save before loads";
    const std::string passed = unwrapped(shown);
    EXPECT_TRUE(passed.starts_with("The game saved on ")) << passed;
    EXPECT_NE(passed.find("cannot be loaded: chsave2.sav: the file is not as the save wrote it: it holds "),
              std::string::npos)
        << passed;
    EXPECT_NE(passed.find("is loaded instead. Passed over: " + damaged.parent_path().string() + "/ Loaded: " +
                          older.string() + "/"),
              std::string::npos)
        << passed;
    // The form breaks its lines between words: joined again, they are the message as logged.
    const std::vector<std::string> texts = Log().Texts();
    const auto told = std::find_if(texts.begin() + static_cast<std::ptrdiff_t>(logged), texts.end(),
                                   [](const std::string& text) { return text.starts_with("Load: The game saved"); });
    ASSERT_NE(told, texts.end());
    EXPECT_EQ("Load: " + passed, unwrapped(*told));

    fs::rename(saves, kept);
    Game().LoadGame();
    StepFrames(2, cFrame);
    const std::string none = rftext;
    Picture("load-no-saved-game");
    Answer();
    fs::rename(kept, saves);
    EXPECT_EQ(none, "There is no saved game.");
}

STORY_TEST(GameProgress, TheSecondLevelChangeBuildsAGeneratedLevel)
{
    Game().ChangeLevelNormally();
    EXPECT_EQ(std::make_tuple(mapid, levelno), std::make_tuple(std::string("map_0"), 0));
    EXPECT_FALSE(fs::exists(GamePath("\\levels\\map_1.map")));
    Game().ChangeLevelNormally();
    EXPECT_EQ(levelno, 1);
    EXPECT_TRUE(levelgrid[startx][starty].passable && levelgrid[exitx][exity].passable);
    EXPECT_EQ(Where(), std::make_tuple(startx, starty, startdir));
    // Its walls carry the demo's decorations.
    int decorations = 0;
    for (const freesprite& sprite : freesprites)
        if (sprite.enabled && (sprite.name == "dec_banner" || sprite.name == "dec_shield")) ++decorations;
    EXPECT_GT(decorations, 0);
    StepFrames(2, cFrame);
    while (rfmode) Answer();
    Picture("3-generated-level");
}

} // namespace
