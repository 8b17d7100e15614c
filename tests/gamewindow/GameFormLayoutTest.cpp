// Every panel the game draws over its view stands whole on the view, whatever size the view has or takes while the
// panel shows: each kind of request form (a message, a notice at the top, a choice, a scroll, a journal page, a
// picture, the name entry, a card and an item gained), the character screen with and without its perk panel, and
// the item and card lists, each seen on views smaller, larger and of other shapes than the 1024 x 768 it was made
// for; and a form on screen while the window is maximised and given back, with and without a window manager, is
// laid out on the window's new size before the next frame. The frames of the odd sizes are kept as pictures.
#include "GLBitmapFont.h"
#include "GLCoordinates.h"
#include "GLHUDObjects.h"
#include "GLWin32Viewer.h"
#include "GamePlay.h"
#include "MachineSkip.h"
#include "ScreenParts.h"
#include "UGH_data.h"
#include "XServer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace {

struct TViewSize {
    int32_t W, H;
};
// The size the panels were made for first: they are opened there.
constexpr TViewSize cViewSizes[] = {{1024, 768}, {800, 600}, {1024, 576}, {1280, 1024}, {1600, 900}};
// The panels' walk over the other sizes in two shares, so that each test stays short under load: size i in share
// i % 2, a small and a large one each.
constexpr size_t cSizeShares = 2;

// Where a panel stands on a view it fits: centred on it (every request form, a notice and a choice too), or left
// where it stands (the character screen and the lists, in the view's top left).
enum class TPlace { Centred, Kept };

struct TFormCase {
    const char* Name;
    std::function<void()> Open;
    TGLHUDSprite* TForm1::*Panel;
    TPlace Place;
};

// Parameter: form case index * cSizeShares + share of the view sizes.
class GameFormLayout : public GamePlay, public ::testing::WithParamInterface<size_t> {
public:
    static const std::vector<TFormCase>& FormCases();
    // The sizes of a share: the first (where the panel opens) and those of the share.
    static std::vector<TViewSize> SizesOfShare(size_t share)
    {
        std::vector<TViewSize> sizes{cViewSizes[0]};
        for (size_t i = 1; i < std::size(cViewSizes); ++i)
            if (i % cSizeShares == share) sizes.push_back(cViewSizes[i]);
        return sizes;
    }

protected:
    static void SetUpTestSuite()
    {
        GamePlay::SetUpTestSuite();
        // The forms come up on the start map of a new game, as a player meets them.
        BackToTheMainMenu();
        mmmode = false;
        ingame = true;
        Game().StartNewGame();
        AnswerRequests();
    }
    void SetUp() override
    {
        GamePlay::SetUp();
        if (HasFatalFailure()) return;
        SetViewSize(cViewSizes[0]);
    }
    void TearDown() override
    {
        CloseEverything();
        // The view back as the window's own, at the size the game starts with.
        Game().VAVodadViewer1->SetAlign(alClient);
        Game().SetClientWidth(1024);
        Game().SetClientHeight(768);
        StepFrames(1, cFrame);
    }

    // The view given the size: the window at least its smallest size, the view in its top left corner.
    static void SetViewSize(const TViewSize& size)
    {
        TForm1& game = Game();
        game.SetWindowState(wsNormal);
        game.SetClientWidth(std::max(size.W, 1024));
        game.SetClientHeight(std::max(size.H, 576));
        game.VAVodadViewer1->SetAlign(alNone);
        game.VAVodadViewer1->SetBounds(0, 0, size.W, size.H);
        Application->ProcessMessages();
    }

    static void CloseEverything()
    {
        for (int n = 0; n < 30 && (rfmode || rfqueue[1].active); ++n) {
            if (rfmode) Game().RequestFormSecond();
            StepFrames(1, cFrame);
        }
        if (invmode) Game().OpenUI(false);
        itemlistmode = false;
        perkpanelshown = false;
    }

    // The box lies whole on the view, and so does every game button shown with it.
    static void ExpectWholeOnTheView(const TGLHUDSprite& panel)
    {
        EXPECT_GE(panel.Position()->X() - panel.Width() / 2, 0.0f);
        EXPECT_GE(panel.Position()->Y() - panel.Height() / 2, 0.0f);
        EXPECT_LE(panel.Position()->X() + panel.Width() / 2, static_cast<float>(scrw));
        EXPECT_LE(panel.Position()->Y() + panel.Height() / 2, static_cast<float>(scrh));
        EXPECT_GT(panel.Width(), 0.0f);
        EXPECT_GT(panel.Height(), 0.0f);
        for (int32_t id = gbuttons.Low(); id <= gbuttons.High(); ++id) {
            const gamebutton& b = gbuttons[id];
            if (!b.visible) continue;
            EXPECT_TRUE(b.x - b.w / 2.0 >= 0 && b.y - b.h / 2.0 >= 0 && b.x + b.w / 2.0 <= scrw &&
                        b.y + b.h / 2.0 <= scrh)
                << "button " << id << " at " << b.x << ", " << b.y << " (" << b.w << " x " << b.h << ")";
        }
    }

    // A request's picture beside it, and every line of its text, stand inside the view and the form.
    static void ExpectTheRequestsContentWithin(const TGLHUDSprite& form)
    {
        const TGLHUDSprite& picture = *Game().spellfound;
        if (picture.Visible()) {
            EXPECT_LE(picture.Position()->X() + picture.Width() / 2, static_cast<float>(scrw)) << "the picture";
            EXPECT_GE(picture.Position()->X() - picture.Width() / 2, form.Position()->X() + form.Width() / 2)
                << "the picture lies over the form";
        }
        const TGLHUDText& text = *Game().rf_text;
        const std::string& shown = text.Text();
        for (size_t start = 0; start <= shown.size();) {
            const size_t end = std::min(shown.find_first_of("\r\n", start), shown.size());
            const std::string line = shown.substr(start, end - start);
            EXPECT_LE(text.Position()->X() + text.BitmapFont()->CalcStringWidth(line) * text.Scale()->X(),
                      form.Position()->X() + form.Width() / 2)
                << "the line \"" << line << "\"";
            start = end + 1;
        }
    }
};

TEST_P(GameFormLayout, StandsWholeOnEveryView)
{
    const TFormCase& form = FormCases()[GetParam() / cSizeShares];
    form.Open();
    StepFrames(2, cFrame);
    const TGLHUDSprite& panel = *(Game().*form.Panel);
    ASSERT_TRUE(panel.Visible()) << form.Name << " did not show";
    for (const TViewSize& size : SizesOfShare(GetParam() % cSizeShares)) {
        SCOPED_TRACE(std::string(form.Name) + " on " + std::to_string(size.W) + " x " + std::to_string(size.H));
        SetViewSize(size);
        // The frame's tick lays the panel out; what it draws is looked at in the snapshot below alone.
        TickFrame(cFrame);
        ASSERT_EQ(scrw, size.W);
        ASSERT_EQ(scrh, size.H);
        ExpectWholeOnTheView(panel);
        if (form.Panel == &TForm1::reqform) ExpectTheRequestsContentWithin(panel);
        // A form whose picture beside it would cross the view's right edge moves left only as far as that asks.
        const TGLHUDSprite& picture = *Game().spellfound;
        const bool movedForItsPicture = picture.Visible() && panel.Position()->X() != size.W / 2.0f;
        if (movedForItsPicture) {
            EXPECT_FLOAT_EQ(picture.Position()->X() + picture.Width() / 2, static_cast<float>(size.W));
        } else if (form.Place != TPlace::Kept) {
            EXPECT_FLOAT_EQ(panel.Position()->X(), size.W / 2.0f) << "not centred across";
        }
        // A text taller than the view lets it hold makes the form as tall as the view, its OK button at the bottom;
        // a choice's column of buttons under the form moves it up as far as the column asks.
        double lowest = 0;
        for (const int32_t id : {40, 41, 42, 43, 44, 45, 48, 49})
            if (gbuttons[id].visible) lowest = std::max(lowest, gbuttons[id].y + gbuttons[id].h / 2.0);
        if (form.Place == TPlace::Centred && panel.Position()->Y() != size.H / 2.0f) {
            EXPECT_NEAR(lowest, size.H, 1) << "not centred, and not moved up by its text or buttons alone";
        }
        if (size.W != 1024 || size.H != 768) {
            const std::unique_ptr<TBitmap> frame = Snapshot();
            EXPECT_EQ(frame->Width(), size.W);
            if (size.W == 800 || size.W == 1600)
                SavePicture(*frame, std::string("form-") + form.Name + "-" + std::to_string(size.W) + "x" +
                                        std::to_string(size.H) + ".png");
        }
    }
}

const std::vector<TFormCase>& GameFormLayout::FormCases()
{
    const auto request = [](std::string title, std::string text, int32_t fcase, int32_t pos, std::string picture) {
        return [=] { Game().ShowRequestForm(title, text, 0, fcase, pos, picture); };
    };
    const auto characterScreen = [] {
        Game().OpenUI(false);
        StepFrames(1, cFrame);
    };
    static const std::vector<TFormCase> cases = {
        // A battle's end: its experience.
        {"message", request("Victory", "Experience: 40", 1, 0, ""), &TForm1::reqform, TPlace::Centred},
        {"notice", request("Level up", "You have reached level 2.", 1, 1, ""), &TForm1::reqform, TPlace::Centred},
        // The silver chest's choice of cards.
        {"choice",
         [] {
             levelgrid[4][1].passable = false; // the chest not yet opened
             Game().RunScriptFile("\\levels\\startmap\\script_4_1.txt");
         },
         &TForm1::reqform, TPlace::Centred},
        {"scroll", [] { Game().ShowCredits(); }, &TForm1::reqform, TPlace::Centred},
        {"journal", [] { Game().OpenJournal(); }, &TForm1::reqform, TPlace::Centred},
        {"picture", request("", "", 11, 0, "spr_wisdom_orb"), &TForm1::reqform, TPlace::Centred},
        {"name-entry", request("Your name", "Ann", 0, 0, ""), &TForm1::reqform, TPlace::Centred},
        // A long name: the form is as wide as its text where the view has room.
        {"card-gained",
         request("A new card", "You found the card \"Whirlwind of the drowned marsh, as the old songs tell of it\"", 5, 0,
                 "card_26_0"),
         &TForm1::reqform, TPlace::Centred},
        {"item-gained", request("An item", "Felt hat", 99, 0, "itm_3"), &TForm1::reqform, TPlace::Centred},
        {"character-screen", characterScreen, &TForm1::csbackground, TPlace::Kept},
        {"perk-panel",
         [=] {
             characterScreen();
             Click(19);
         },
         &TForm1::csperkbg, TPlace::Kept},
        {"item-list",
         [=] {
             characterScreen();
             Click(29);
         },
         &TForm1::ilpanel, TPlace::Kept},
        {"card-list",
         [=] {
             characterScreen();
             Click(47);
         },
         &TForm1::ilpanel, TPlace::Kept},
    };
    return cases;
}

INSTANTIATE_TEST_SUITE_P(EveryPanel, GameFormLayout,
                         ::testing::Range<size_t>(0, GameFormLayout::FormCases().size() * cSizeShares),
                         [](const ::testing::TestParamInfo<size_t>& info) {
                             std::string name = GameFormLayout::FormCases()[info.param / cSizeShares].Name;
                             std::replace(name.begin(), name.end(), '-', '_');
                             const std::vector<TViewSize> sizes = GameFormLayout::SizesOfShare(info.param % cSizeShares);
                             for (size_t i = 1; i < sizes.size(); ++i)
                                 name += "_" + std::to_string(sizes[i].W) + "x" + std::to_string(sizes[i].H);
                             return name;
                         });

// The main menu at window sizes from the smallest the window allows (a smaller one asked for) up to a large one, odd
// ones among them: its title and every button it shows lie whole on the view and apart (at 600 pixels high the
// title covered the top of "New game").
class GameMainMenuLayout : public GamePlay {};

TEST_F(GameMainMenuLayout, TheTitleAndEveryButtonLieWholeAndApartAtEveryWindowSize)
{
    BackToTheMainMenu();
    const TPoint smallest = TForm1::MinimumClientSize(0, 0);
    for (const TViewSize size : {TViewSize{800, 500}, TViewSize{smallest.X, 600}, TViewSize{1111, 677}, TViewSize{1600, 1200}}) {
        SizeTheWindow(size.W, size.H);
        StepFrames(1, cFrame);
        SCOPED_TRACE("view " + std::to_string(scrw) + " x " + std::to_string(scrh));
        ASSERT_TRUE(mmmode);
        std::vector<TScreenPart> parts{PartOf("the title", *Game().titlecard)};
        for (int32_t id = gbuttons.Low(); id <= gbuttons.High(); ++id)
            if (gbuttons[id].visible) parts.push_back(PartOf("button " + std::to_string(id) + " " + gbuttons[id].caption, gbuttons[id]));
        EXPECT_GE(parts.size(), 7u);
        ExpectWholeAndApart(parts);
    }
    SizeTheWindow(1024, 768);
}

// The journal on each view: at every point of the demo, after each new entry too, its box and every button of it
// stand still from page to page, and every line of every page stands inside the box, above its OK button. The points
// of the demo are walked in two halves, each a test of its own (parameter: view size index * 2 + half) that stays
// under five seconds.
class GameJournalLayout : public GameFormLayout {
public:
    // The entries in the order a player meets them, the first page the longest; the second half starts here.
    static constexpr int32_t cEntries[] = {0, 1, 8, 2, 6, 4, 5, 3, 7};
    static constexpr size_t cSecondHalf = 6;
};

TEST_P(GameJournalLayout, KeepsItsBoxAndButtonsOnEveryPageAfterEveryEntry)
{
    const TViewSize size = cViewSizes[GetParam() / 2];
    const bool secondHalf = GetParam() % 2 != 0;
    SetViewSize(size);
    StepFrames(1, cFrame);
    ASSERT_EQ(std::make_pair(scrw, scrh), std::make_pair(size.W, size.H));
    const TGLHUDSprite& form = *Game().reqform;
    const auto layout = [&form] {
        std::vector<float> at{form.Position()->X(), form.Position()->Y(), form.Width(), form.Height()};
        for (const int32_t id : {48, 49, 55, 56, 57, 58}) {
            at.push_back(static_cast<float>(gbuttons[id].x));
            at.push_back(static_cast<float>(gbuttons[id].y));
        }
        return at;
    };
    const auto expectThePageInside = [&form] {
        ExpectTheRequestsContentWithin(form);
        const TGLHUDText& text = *Game().rf_text;
        const std::string& shown = text.Text();
        const float lines = static_cast<float>(1 + std::count(shown.begin(), shown.end(), '\n'));
        const float bottom = text.Position()->Y() + lines * (text.BitmapFont()->CharHeight() + text.BitmapFont()->VSpace()) *
                                                        text.Scale()->X();
        EXPECT_LE(bottom, gbuttons[48].y - gbuttons[48].h / 2.0f) << "the page runs under OK";
    };
    Game().ClearJournal();
    // The layout is read from the game: no picture of the walk is looked at but the last page's, kept for a person.
    std::optional<TViewKept> kept(std::in_place);
    for (size_t k = 0; k < std::size(cEntries); ++k) {
        const int32_t entry = cEntries[k];
        SCOPED_TRACE("entry " + std::to_string(entry));
        if (entry != 0) Game().UpdateJournal(entry);
        AnswerRequests();
        if ((k >= cSecondHalf) != secondHalf) continue;
        TypeText(u"j");
        StepFrames(1, cFrame);
        ASSERT_TRUE(rfmode && rfcase == 44);
        const std::vector<float> first = layout();
        expectThePageInside();
        for (size_t page = 2; page <= jseq.size(); ++page) {
            SCOPED_TRACE("page " + std::to_string(page));
            ClickGameButton(55, cFrame);
            StepFrames(1, cFrame);
            ASSERT_TRUE(rfmode && rfcase == 44);
            EXPECT_EQ(layout(), first);
            expectThePageInside();
        }
        if (jseq.size() == std::size(cEntries)) {
            kept.reset();
            ClickGameButton(55, cFrame);
            StepFrames(2, cFrame);
            SavePicture(*Snapshot(), "journal-" + std::to_string(size.W) + "x" + std::to_string(size.H) + ".png");
        }
        CloseEverything();
    }
}

INSTANTIATE_TEST_SUITE_P(EveryView, GameJournalLayout, ::testing::Range<size_t>(0, 2 * std::size(cViewSizes)),
                         [](const ::testing::TestParamInfo<size_t>& info) {
                             const TViewSize& size = cViewSizes[info.param / 2];
                             return std::to_string(size.W) + "x" + std::to_string(size.H) +
                                    (info.param % 2 != 0 ? "_late" : "_early");
                         });

// A form on screen while the window changes size (given bounds, maximised, given back): laid out on the window's
// new size before any frame runs, so that no frame draws it where it stood on the window before.
class GameFormResizedWindow : public GamePlay, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override
    {
        GamePlay::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_NE(X.display(), nullptr) << "no X server";
        if (GetParam() && !X.WindowManagerRuns()) SKIP_ON_THIS_MACHINE() << "openbox is not installed";
    }
    void TearDown() override
    {
        for (int n = 0; n < 10 && (rfmode || rfqueue[1].active); ++n) {
            if (rfmode) Game().RequestFormSecond();
            StepFrames(1, cFrame);
        }
        // The window back at the size the game starts with.
        Game().SetWindowState(wsNormal);
        Game().SetClientWidth(1024);
        Game().SetClientHeight(768);
        ProcessUntil([] { return Game().VAVodadViewer1->Height() == 768; });
    }

    TXServer X;
};

TEST_P(GameFormResizedWindow, AFormOnScreenTakesTheWindowsNewSizeBeforeTheNextFrame)
{
    TForm1& game = Game();
    const TGLHUDSprite& form = *game.reqform;
    const auto viewIs = [&game](int32_t width, int32_t height) {
        return game.VAVodadViewer1->Width() == width && game.VAVodadViewer1->Height() == height;
    };
    game.SetWindowState(wsNormal);
    game.SetClientWidth(1024);
    game.SetClientHeight(768);
    ASSERT_TRUE(ProcessUntil([&] { return viewIs(1024, 768); }));
    game.ShowRequestForm("Victory", "Experience: 40", 0, 1, 0, "");
    StepFrames(2, cFrame);
    ASSERT_TRUE(rfmode && form.Visible());
    ASSERT_FLOAT_EQ(form.Position()->Y(), 384);

    // Frames run only when the test steps them: what the checks see was laid out by the resize alone.
    for (const TViewSize size : {TViewSize{1200, 700}, TViewSize{1024, 576}}) {
        SCOPED_TRACE(std::to_string(size.W) + " x " + std::to_string(size.H));
        game.SetClientWidth(size.W);
        game.SetClientHeight(size.H);
        ASSERT_TRUE(ProcessUntil([&] { return viewIs(size.W, size.H); }));
        EXPECT_EQ(scrw, size.W);
        EXPECT_EQ(scrh, size.H);
        EXPECT_FLOAT_EQ(form.Position()->X(), size.W / 2.0f);
        EXPECT_FLOAT_EQ(form.Position()->Y(), size.H / 2.0f);
    }
    game.SetWindowState(wsMaximized);
    // Under a window manager the window takes the screen's work area; without one it keeps its bounds.
    ASSERT_TRUE(ProcessUntil([&] { return !GetParam() || game.VAVodadViewer1->Height() > 576; }));
    EXPECT_EQ(scrh, game.VAVodadViewer1->Height());
    EXPECT_FLOAT_EQ(form.Position()->Y(), game.VAVodadViewer1->Height() / 2.0f);
    game.SetWindowState(wsNormal);
    ASSERT_TRUE(ProcessUntil([&] { return viewIs(1024, 576); }));
    EXPECT_FLOAT_EQ(form.Position()->Y(), 288);
    StepFrames(1, cFrame);
    if (const std::unique_ptr<TBitmap> screen = Screen())
        SavePicture(*screen, std::string("form-resized-window") + (GetParam() ? "-openbox" : "") + ".png");
}

INSTANTIATE_TEST_SUITE_P(WithoutWindowManager, GameFormResizedWindow, ::testing::Values(false));
INSTANTIATE_TEST_SUITE_P(UnderOpenbox, GameFormResizedWindow, ::testing::Values(true));

} // namespace
