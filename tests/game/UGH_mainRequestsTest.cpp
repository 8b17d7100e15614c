// Request forms: the text and width of a form, the answers, choices, the name entry, the journal, the credits, the
// form's buttons and its drawing, and the new game's launch, on an unshown main window over a data folder of its
// own.
#include "UGH_main.h"

#include "DemoContent.h"

#include "ExtCtrls.h"
#include "GLWindowsFont.h"
#include "GLCoordinates.h"
#include "GLHUDObjects.h"
#include "GLMaterial.h"
#include "UGH_data.h"
#include "RandomGenerator.h"
#include "SysUtils.h"
#include "VirtualKeys.h"

#include "UGH_gamestate.h"
#include "MainWindowLevel.h"
#include "WrappedText.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace {

class Requests : public MainWindowLevel {
protected:
    void SetUp() override
    {
        MainWindowLevel::SetUp();
        scrw = 1024;
        scrh = 768;
    }

    // The texts of the waiting requests.
    static std::vector<std::string> WaitingTexts()
    {
        std::vector<std::string> texts;
        for (int32_t k = 1; k <= rfqueue.High() && rfqueue[k].active; ++k) texts.push_back(rfqueue[k].main_text);
        return texts;
    }
    static void Forget()
    {
        for (rqftp& request : rfqueue) request.active = false;
    }
    // The request on screen, as the frame takes it.
    void OnScreen(const std::string& text, int32_t rtype, int32_t rcase, int32_t rpos = 0,
                  const std::string& img = "")
    {
        form->ShowRequestForm("title", text, rtype, rcase, rpos, img);
        form->DisplayRequestForm();
    }
    void Page(int32_t n, const std::string& text) { folder.Write("text/en/journal/jrn_" + std::to_string(n) + ".txt", text); }
};

} // namespace

TEST(RequestText, NameTokensAreReplacedOnlyWhenWhole)
{
    player.name = "Ann";
    const struct {
        const char* text;
        const char* expected;
    } cases[] = {
        {"Hello, @PlName!", "Hello, Ann!"},
        {"@PlName", "Ann"},
        {"Go @PlNameX", "Go @PlNameX"},
        {"@plname @Other.", "@plname @Other."},
        {"@PlName@PlName", "Ann@PlName"}, // the at sign ending the token is copied, not a token of its own
        {"", ""},
        {"@", "@"},
        {"a@PlName\"b", "aAnn\"b"},
    };
    for (const auto& c : cases) EXPECT_EQ(TForm1::preparerftext(c.text), c.expected) << c.text;
    // Every delimiter ends the token and is kept.
    for (const char delimiter : std::string(" ,;:\"`*!@#$%^&()-_+=|/?\\.")) {
        const std::string text = std::string("@PlName") + delimiter + "z";
        EXPECT_EQ(TForm1::preparerftext(text), std::string("Ann") + delimiter + "z") << delimiter;
    }
    player = character{};
}

TEST(RequestText, TheLongestLineCountsCharacters)
{
    EXPECT_EQ(LongestLine(""), "");
    EXPECT_EQ(LongestLine("ab\r\nabc\rxyz\nz"), "abc");
    // Two bytes a letter: still the shorter line.
    EXPECT_EQ(LongestLine("\u0436\u0436\u0436\nabcd"), "abcd");
}

TEST_F(Requests, AFormIsAsWideAsItsLongestLineInFontTwoPlus80)
{
    TGLCustomBitmapFont& font = *form->GLWindowsBitmapFont2;
    EXPECT_EQ(form->GetRfWidth("abcde"), font.CalcStringWidth("abcde") + 80);
    EXPECT_GT(form->GetRfWidth("abcde"), 80);
    EXPECT_EQ(form->GetRfWidth("ab\r\nabcdefg\r\nabc"), font.CalcStringWidth("abcdefg") + 80);
    EXPECT_EQ(form->GetRfWidth(""), 80);
}

TEST_F(Requests, OKOnTheNameEntryTheQuitQuestionAndAJournalPage)
{
    // Backspace takes the whole entry; the name loses the line breaks typed into it and keeps other control
    // characters.
    OnScreen("", 0, 0);
    for (const char16_t c : u"Bo") {
        char16_t key = c;
        if (key) form->FormKeyPress(nullptr, key);
    }
    EXPECT_EQ(rftext, "Bo");
    uint16_t back = VK_BACK;
    form->FormKeyDown(nullptr, back, {});
    form->FormKeyUp(nullptr, back, {});
    EXPECT_EQ(rftext, "");
    rftext = "A\r\nn\tn\n";
    uirefresh = false;
    form->RequestFormOK();
    EXPECT_EQ(player.name, "An\tn");
    EXPECT_TRUE(uirefresh);
    EXPECT_FALSE(rfmode);
    // An entry of nothing but blanks and line breaks keeps the name before.
    for (const char* blank : {"", " \t\r\n "}) {
        OnScreen("", 0, 0);
        rftext = blank;
        form->RequestFormOK();
        EXPECT_EQ(player.name, "An\tn") << "after \"" << blank << "\"";
        EXPECT_FALSE(rfmode);
    }

    OnScreen("quit?", 1, 30);
    form->RequestFormSecond();
    EXPECT_FALSE(exiting);
    OnScreen("quit?", 1, 30);
    form->RequestFormOK();
    EXPECT_TRUE(exiting);
    exiting = false;

    // OK on a journal page closes the journal.
    Page(0, "first");
    form->ClearJournal();
    form->OpenJournal();
    form->DisplayRequestForm();
    form->RequestFormOK();
    EXPECT_FALSE(rfmode);
    EXPECT_TRUE(WaitingTexts().empty());
}

TEST_F(Requests, ChoiceButtonsSetTheChoice)
{
    for (int32_t k = 0; k <= 5; ++k) {
        OnScreen("which?", 0, 25);
        EXPECT_TRUE(form->RequestFormButton(40 + k));
        EXPECT_FALSE(rfmode);
        EXPECT_EQ(choicevalue, k);
    }
    // Ids that are not the form's do nothing.
    OnScreen("which?", 0, 25);
    for (const int32_t id : {0, 39, 46, 47, 50, 54, 59}) EXPECT_FALSE(form->RequestFormButton(id)) << id;
    EXPECT_TRUE(rfmode);
}

namespace {

// What answering a request may change: the form, the requests it queues, the player and the game.
struct TAnswered {
    bool shown;
    std::vector<std::string> waiting;
    std::string name;
    int32_t bint, bstr, bend, spec, element, choice, bonuspoints;
    bool exiting;
    TGameState game;

    bool operator==(const TAnswered&) const = default;
};

} // namespace

// Every case a request can be shown with, as the request code lists it, with either button row, the pointer on each
// of the form's buttons and off them all: one button at most is drawn lit, the one under the pointer or else OK, and
// Return does what a click on it does; with none lit (a choice, the pointer on none of its answers) Return leaves the
// form waiting with its reward. Esc does what Cancel does where the form shows one, and what OK does on a notice (OK alone,
// which only closes it); any other form waits. Neither key
// reaches the game behind the form.
class RequestKeys : public Requests, public ::testing::WithParamInterface<int32_t> {};

TEST_P(RequestKeys, ReturnAndEscDoWhatTheFormsButtonsDo)
{
    const int32_t rcase = GetParam();
    form->prepareuiobjects();
    form->definebutsets();
    // The frame-rate timer adjusts the view distance by the clock, whenever a level read lets the messages through.
    form->Timer2->SetEnabled(false);
    folder.Write("scripts/reward.txt", "AddAttrPoints 3;\n");
    // The level an exit leads to, small, so that it is read rather than generated.
    const TScopedValue<bool> generated{randommode, false};
    std::filesystem::create_directories(folder.path / "levels");
    OpenLevel(4, 4);
    mapid = adventureid + "1";
    startx = starty = 2;
    SaveMap(gamedir + "\\levels\\" + mapid + ".map", true);
    const auto press = [&](uint16_t key) {
        form->FormKeyDown(nullptr, key, {});
        form->FormKeyUp(nullptr, key, {});
    };
    // The pointer on button id (-1: off every button), as a move of it leaves it; then a frame's buttons.
    const auto point = [&](int32_t id) {
        const int32_t x = id < 0 ? 0 : gbuttons[id].x, y = id < 0 ? 0 : gbuttons[id].y;
        curmx = x;
        curmy = y;
        hoverbut = lasthoverbut = getbutundercursor(x, y);
        form->ProcessButtons();
    };
    // The form's buttons shown, and those of them drawn lit.
    const auto shownButtons = [] {
        std::vector<int32_t> ids;
        for (int32_t id = gbuttons.Low(); id <= gbuttons.High(); ++id)
            if (IsRequestFormButton(id) && gbuttons[id].visible) ids.push_back(id);
        return ids;
    };
    const auto litButtons = [&] {
        std::vector<int32_t> ids;
        for (const int32_t id : shownButtons())
            if (form->gbsprites[id]->Material()->LibMaterialName() != "but_0") ids.push_back(id);
        return ids;
    };
    // The form shown afresh on the same game with the pointer on button at, answered by act.
    std::vector<int32_t> lit;
    const auto answer = [&](int32_t rtype, int32_t at, const std::function<void()>& act) {
        Forget();
        // The same game each time: the level, its number and the random draws (an exit reads the next level).
        OpenLevel(6, 6);
        PlaceAt(2, 2);
        levelno = 0;
        viewdist = 0;
        SetRandSeed(7);
        player = character();
        player.name = "Ann";
        rftext.clear();
        exiting = false;
        mmmode = false;
        ingame = true;
        choicevalue = -1;
        choicescript = "reward";
        for (int32_t k = 0; k < cChoiceButtons; ++k) gbuttons[cFirstChoiceButton + k].caption = k < 3 ? "c" : "-";
        OnScreen("typed", rtype, rcase);
        form->reqform->Position()->SetPoint(500, 300, 0);
        form->reqform->SetSize(400, 200);
        point(-1);
        point(at);
        lit = litButtons();
        act();
        TAnswered result{rfmode,      WaitingTexts(), player.name,   player.bint,   player.bstr,
                         player.bend, player.spec,    player.element, choicevalue, player.bonuspoints,
                         exiting,     GameState()};
        exiting = false;
        // Each answer opens the level anew, which counts as a level cleared.
        result.game.levelserial = 0;
        return result;
    };
    for (const int32_t rtype : {0, 1}) {
        SCOPED_TRACE("type " + std::to_string(rtype));
        // The buttons this form shows.
        answer(rtype, -1, [] {});
        std::vector<int32_t> pointerPlaces = shownButtons();
        ASSERT_FALSE(pointerPlaces.empty()) << "the form shows no button";
        pointerPlaces.push_back(-1);
        const bool hasCancel = gbuttons[49].visible;
        // Answered by a key that does nothing, which draws the random numbers a key draws.
        const auto untouched = [&](int32_t at) { return answer(rtype, at, [&] { press('Q'); }); };
        const auto click = [&](int32_t at, int32_t id) {
            return answer(rtype, at, [&] {
                press('Q');
                form->ClickGButton(id);
            });
        };
        // A notice: OK alone, which does nothing but close it (no other form follows).
        const TAnswered left = untouched(-1), closed = click(-1, 48);
        const bool notice = !hasCancel && rcase != cChoiceCase && left.waiting == closed.waiting &&
                            (ChangedParts(left.game, closed.game) - TStateParts{TStatePart::Forms}).Empty();
        for (const int32_t at : pointerPlaces) {
            SCOPED_TRACE("pointer on button " + std::to_string(at));
            const TAnswered returned = answer(rtype, at, [&] { press(VK_RETURN); });
            ASSERT_LE(lit.size(), 1u) << "more than one default drawn";
            if (at >= 0) {
                EXPECT_EQ(lit, std::vector<int32_t>{at}) << "the button under the pointer is drawn as the default";
            } else if (rcase != cChoiceCase) {
                EXPECT_EQ(lit, std::vector<int32_t>{48}) << "OK is drawn as the default";
            }
            if (lit.empty()) {
                EXPECT_TRUE(returned == untouched(at)) << "Return with no default drawn changed something";
            } else {
                const int32_t drawn = lit.front();
                const TAnswered clicked = click(at, drawn);
                EXPECT_TRUE(returned == clicked) << "Return is not the drawn default, button " << drawn << "\n"
                                                 << StateDifference(clicked.game, returned.game);
            }
            EXPECT_FALSE(returned.game.mmmode) << "Return opened the game's menu";

            const TAnswered escaped = answer(rtype, at, [&] { press(VK_ESCAPE); });
            if (hasCancel || notice) {
                EXPECT_TRUE(escaped == click(at, hasCancel ? 49 : 48)) << "Esc is not Cancel, nor a notice's OK";
                EXPECT_FALSE(escaped.shown);
            } else {
                EXPECT_TRUE(escaped.shown);
                EXPECT_TRUE(escaped == untouched(at)) << "Esc on a form without Cancel changed something";
            }
            EXPECT_FALSE(escaped.game.mmmode) << "Esc opened the game's menu";
        }
        // A choice keeps its reward until an answer is pressed.
        if (rcase == cChoiceCase) {
            EXPECT_EQ(untouched(-1).bonuspoints, 0);
            EXPECT_EQ(answer(rtype, 41, [&] { press(VK_RETURN); }).bonuspoints, 3) << "the answer under the pointer";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(EveryCase, RequestKeys, ::testing::ValuesIn(RequestCases()),
                         [](const ::testing::TestParamInfo<int32_t>& info) { return "case" + std::to_string(info.param); });

TEST_F(Requests, ACaseTheRequestCodeDoesNotKnowIsNotShown)
{
    form->ShowRequestForm("t", "unknown", 0, 7, 0, "");
    EXPECT_TRUE(WaitingTexts().empty());
    // The choice is among the cases the keys are tried on.
    const std::vector<int32_t> cases = RequestCases();
    EXPECT_NE(std::find(cases.begin(), cases.end(), cChoiceCase), cases.end());
}

// Every request the game can show has a title on the screen: one asked without (a refusal, a file that cannot be
// read, the quit question) shows the game's name; one asked with its own keeps it.
TEST_F(Requests, EveryRequestShowsATitle)
{
    for (const int32_t rcase : RequestCases()) {
        for (const std::string& title : {std::string(), std::string("Journal")}) {
            SCOPED_TRACE("case " + std::to_string(rcase) + ", title \"" + title + "\"");
            form->ShowRequestForm(title, "The map cannot be read.", 0, rcase, 0, "");
            form->DisplayRequestForm();
            EXPECT_EQ(form->rf_title->Text(), title.empty() ? "Mirefall" : title);
            form->RequestFormSecond();
            Forget();
        }
    }
}

// A key pressed again and again (a save refused at the menu) asks the same request each time: it waits once, and
// not at all while it is on screen; a request that differs in anything waits behind it.
TEST_F(Requests, ARequestWaitingOrOnScreenIsNotAskedAgain)
{
    for (int n = 0; n < 55; ++n) form->ShowRequestForm("t", "no game", 0, 1, 0, "");
    EXPECT_EQ(WaitingTexts(), std::vector<std::string>{"no game"});
    form->DisplayRequestForm();
    form->ShowRequestForm("t", "no game", 0, 1, 0, "");
    EXPECT_TRUE(WaitingTexts().empty());
    // Each of these differs from the one on screen in one field.
    form->ShowRequestForm("u", "no game", 0, 1, 0, "");
    form->ShowRequestForm("t", "other", 0, 1, 0, "");
    form->ShowRequestForm("t", "no game", 1, 1, 0, "");
    form->ShowRequestForm("t", "no game", 0, 10, 0, "");
    form->ShowRequestForm("t", "no game", 0, 1, 1, "");
    form->ShowRequestForm("t", "no game", 0, 1, 0, "pic");
    EXPECT_EQ(WaitingTexts().size(), 6u);
    // Answered, it may be asked again.
    form->RequestFormOK();
    Forget();
    form->ShowRequestForm("t", "no game", 0, 1, 0, "");
    EXPECT_EQ(WaitingTexts(), std::vector<std::string>{"no game"});
}

TEST_F(Requests, JournalPagesWrapRoundAndAnEntryUnlocksOnce)
{
    for (const int32_t n : {0, 3, 7}) Page(n, "entry " + std::to_string(n));
    for (const int32_t n : {437, 438}) strarr[n] = "s" + std::to_string(n);
    form->ClearJournal();
    form->UpdateJournal(3);
    form->UpdateJournal(7);
    EXPECT_EQ(jseq, (TDynArray<int32_t>{0, 3, 7}));
    // The second notice, the same as the one waiting, is not asked again.
    EXPECT_EQ(WaitingTexts(), (std::vector<std::string>{"s390"}));
    EXPECT_EQ(rfqueue[1].ttl_text, "s389");
    Forget();
    form->UpdateJournal(3);
    EXPECT_TRUE(WaitingTexts().empty());
    EXPECT_TRUE(form->CheckJournalUnlocked(7));
    EXPECT_FALSE(form->CheckJournalUnlocked(5));

    // Buttons 55..58 step +1, -1, +10, -10 from the page shown (1-based below); a page reached round an end says
    // so after its number.
    const struct {
        int32_t from, button, to;
        const char* note;
    } cases[] = {{3, 55, 1, "   s437"}, {1, 56, 3, "   s438"}, {2, 57, 1, "   s437"}, {2, 58, 3, "   s438"}, {1, 55, 2, ""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.from << " by " << c.button);
        Forget();
        jpage = c.from - 1;
        OnScreen("page", 1, 44);
        EXPECT_TRUE(form->RequestFormButton(c.button));
        EXPECT_FALSE(rfmode);
        EXPECT_EQ(jpage, c.to - 1);
        const int32_t entry = jseq[c.to - 1];
        EXPECT_EQ(WaitingTexts(), std::vector<std::string>{"s391 " + std::to_string(c.to) + "/3" + c.note +
                                                           "\r\n\r\nentry " + std::to_string(entry)});
        EXPECT_EQ(rfqueue[1].fcase, 44);
        EXPECT_EQ(rfqueue[1].tp, 1);
    }

    // A page whose file is missing says which file; an empty journal counts as page 0 alone.
    Forget();
    jseq.clear();
    std::filesystem::remove(folder.path / "text/en/journal/jrn_0.txt");
    form->OpenJournal();
    ASSERT_EQ(WaitingTexts().size(), 1u);
    EXPECT_NE(WaitingTexts()[0].find("s391 1/1"), std::string::npos);
    EXPECT_TRUE(HoldsWrapped(WaitingTexts()[0], "jrn_0.txt")) << WaitingTexts()[0];
    EXPECT_EQ(jseq, TDynArray<int32_t>{0});
}

TEST_F(Requests, CreditsComeInPagesOfTwentyLines)
{
    std::string text;
    for (int32_t line = 1; line <= 45; ++line) text += "line " + std::to_string(line) + "\n";
    folder.Write("text/credits.txt", text);
    form->ShowCredits();
    const std::vector<std::string> pages = WaitingTexts();
    ASSERT_EQ(pages.size(), 3u);
    const auto lines = [](const std::string& page) { return std::count(page.begin(), page.end(), '\n'); };
    EXPECT_EQ(lines(pages[0]), 20);
    EXPECT_EQ(lines(pages[1]), 20);
    EXPECT_EQ(lines(pages[2]), 5);
    EXPECT_EQ(pages[1].substr(0, 9), "line 21\r\n");
    EXPECT_EQ(rfqueue[3].fcase, 10);
    EXPECT_EQ(rfqueue[3].ttl_text, "s398");
    EXPECT_EQ(CreditPages(std::string(40, '\n')).size(), 2u);
    EXPECT_TRUE(CreditPages("").empty());

    // Without the file one page names it.
    Forget();
    std::filesystem::remove(folder.path / "text/credits.txt");
    form->ShowCredits();
    ASSERT_EQ(WaitingTexts().size(), 1u);
    EXPECT_TRUE(HoldsWrapped(WaitingTexts()[0], "credits.txt")) << WaitingTexts()[0];
}

TEST_F(Requests, TheFormsButtonsStandAroundIt)
{
    form->prepareuiobjects();
    for (int32_t id = 40; id <= 45; ++id) gbuttons[id].caption = id == 43 ? "-" : "c";
    const auto at = [](int32_t id) { return std::tuple(gbuttons[id].x, gbuttons[id].y, gbuttons[id].visible); };

    OnScreen("x", 1, 1);
    form->reqform->Position()->SetPoint(500, 300, 0);
    form->reqform->SetSize(400, 200);
    form->PlaceRequestFormButtons();
    EXPECT_EQ(at(48), std::tuple(625, 405, true));
    EXPECT_EQ(at(49), std::tuple(375, 405, true));
    for (const int32_t id : {40, 55, 58}) EXPECT_FALSE(gbuttons[id].visible) << id;

    rftype = 0;
    rfcase = 44;
    form->PlaceRequestFormButtons();
    EXPECT_FALSE(gbuttons[49].visible);
    EXPECT_EQ(at(55), std::tuple(775, 300, true));
    EXPECT_EQ(at(56), std::tuple(225, 300, true));
    EXPECT_EQ(at(57), std::tuple(775, 340, true));
    EXPECT_EQ(at(58), std::tuple(225, 340, true));

    rfcase = 25;
    form->PlaceRequestFormButtons();
    EXPECT_FALSE(gbuttons[48].visible);
    EXPECT_FALSE(gbuttons[55].visible);
    EXPECT_EQ(at(40), std::tuple(512, 460, true));
    EXPECT_EQ(at(45), std::tuple(512, 760, true));
    EXPECT_FALSE(gbuttons[43].visible);

    rfmode = false;
    form->PlaceRequestFormButtons();
    for (const int32_t id : {40, 45, 48, 49}) EXPECT_FALSE(gbuttons[id].visible) << id;
}

namespace {

// The pixel width of the text's widest line and its count of lines, in the choice buttons' font.
std::pair<int32_t, int32_t> TextExtent(TGLCustomBitmapFont& font, const std::string& text)
{
    int32_t widest = 0, lines = 0;
    // A break that ends the text starts no line.
    const size_t size = text.find_last_not_of("\r\n") + 1;
    for (size_t start = 0; start <= size; ++lines) {
        size_t end = std::min(text.find_first_of("\r\n", start), size);
        widest = std::max(widest, font.CalcStringWidth(std::string_view(text).substr(start, end - start)));
        if (end < size && text.compare(end, 2, "\r\n") == 0) ++end;
        start = end + 1;
    }
    return {widest, lines};
}

// Every shown choice's text lies inside its button, which lies inside the view.
void ExpectChoicesFit(TGLCustomBitmapFont& font)
{
    for (int32_t id = 40; id <= 45; ++id) {
        const gamebutton& b = gbuttons[id];
        if (!b.visible) continue;
        SCOPED_TRACE(b.caption);
        const auto [width, lines] = TextExtent(font, b.caption);
        EXPECT_LE(width + 20, b.w);
        EXPECT_LE(lines * font.CharHeight(), b.h);
        EXPECT_GE(b.x - b.w / 2, 0);
        EXPECT_LE(b.x + b.w / 2, scrw);
    }
}

} // namespace

TEST_F(Requests, AChoiceTextWiderThanItsButtonWidensEveryButtonThenWraps)
{
    form->prepareuiobjects();
    form->definebutsets();
    TGLCustomBitmapFont& font = *form->GLWindowsBitmapFont2;
    const std::string word = "Whirlwind ";
    std::string wide;
    while (font.CalcStringWidth(wide) < 700) wide += word;
    std::string wider;
    while (font.CalcStringWidth(wider) < 2000) wider += word;
    const struct {
        std::string second;
        int32_t w;
        bool wrapped;
    } cases[] = {
        {"Silver arrow", 600, false},
        {wide, font.CalcStringWidth(wide) + 40, false},
        // No wider than the view less 20 pixels a side: the text breaks within the button.
        {wider, 1024 - 40, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.w);
        for (int32_t id = 40; id <= 45; ++id) gbuttons[id].caption = "-";
        gbuttons[40].caption = "Silver arrow";
        gbuttons[41].caption = c.second;
        OnScreen("x", 0, 25);
        form->FrameBlockB4(0.01);
        form->PlaceRequestFormButtons();
        for (const int32_t id : {40, 41}) EXPECT_EQ(gbuttons[id].w, c.w) << id;
        EXPECT_EQ(gbuttons[41].caption.find("\r\n") != std::string::npos, c.wrapped);
        EXPECT_EQ(gbuttons[40].caption, "Silver arrow");
        ExpectChoicesFit(font);
        rfmode = false;
    }
}

// Every choice the demo adventure offers, set up by its own script commands on the smallest and a common view.
TEST_F(Requests, EveryChoiceOfTheDemoFitsItsButton)
{
    namespace fs = std::filesystem;
    const fs::path sources(MIREFALL_DEMO_SOURCES);
    fs::copy(sources / "text", folder.path / "text", fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    form->prepareuiobjects();
    form->definebutsets();
    // The choice commands of each script that offers one, in their order.
    std::vector<std::string> offers;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(sources / "levels")) {
        if (entry.path().extension() != ".txt") continue;
        std::ifstream in(entry.path(), std::ios::binary);
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (text.find("ShowChoice") == std::string::npos) continue;
        std::string script;
        for (size_t at = 0; at < text.size();) {
            const size_t end = std::min(text.find(';', at), text.size());
            std::string command = text.substr(at, end - at);
            std::erase_if(command, [](char c) { return c == '\r' || c == '\n'; });
            for (const char* word : {"CleanChoice", "Choice ", "ImageCh ", "ShowChoice "})
                if (command.starts_with(word)) script += command + ";";
            at = end + 1;
        }
        offers.push_back(script);
    }
    ASSERT_GE(offers.size(), 3u);
    TGLCustomBitmapFont& font = *form->GLWindowsBitmapFont2;
    for (const auto& [w, h] : {std::pair{800, 600}, std::pair{1024, 768}, std::pair{1280, 1024}}) {
        scrw = w;
        scrh = h;
        for (const std::string& offer : offers) {
            SCOPED_TRACE(std::to_string(w) + " " + offer);
            form->readscript(TForm1::preparescript(offer, "choice_fit"));
            form->DisplayRequestForm();
            ASSERT_EQ(rfcase, 25);
            form->FrameBlockB4(0.01);
            form->PlaceRequestFormButtons();
            int32_t shown = 0;
            for (int32_t id = 40; id <= 45; ++id) shown += gbuttons[id].visible;
            EXPECT_GE(shown, 2);
            ExpectChoicesFit(font);
            rfmode = false;
        }
    }
}

// Taken on screen, a form is laid out at once on the view as it is: its buttons, placed later in the frame, stand
// around it, not around the taller form before it.
TEST_F(Requests, AFormTakenOnScreenIsLaidOutAtOnce)
{
    Forget();
    form->reqform->Position()->SetPoint(512, 384, 0);
    form->reqform->SetSize(500, 668);
    scrh = 600;
    OnScreen("Level up", 0, 1, 1);
    EXPECT_TRUE(form->reqform->Visible());
    EXPECT_FLOAT_EQ(form->reqform->Height(), 200);
    EXPECT_FLOAT_EQ(form->reqform->Position()->Y(), 300);
    form->PlaceRequestFormButtons();
    EXPECT_EQ(gbuttons[48].y, 405);
    rfmode = false;
}

TEST_F(Requests, TheFormIsSizedAndDressedForItsCase)
{
    TGLHUDSprite& sheet = *form->reqform;
    const struct {
        int32_t rcase, rpos, w, h;
        float x, y;
        const char* material;
        float shade;
    } cases[] = {
        {1, 0, 400, 200, 512, 384, "ui_bg", 1},
        {10, 0, 500, 668, 512, 384, "rf_scrollbg", 0},
        {44, 0, 500, 668, 512, 384, "rf_scrollbg", 0},
        {11, 0, 957, 718, 512, 384, "pic", 0},
        // A notice stands centred as every form does.
        {1, 1, 400, 200, 512, 384, "ui_bg", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rcase);
        OnScreen("short", 0, c.rcase, c.rpos, "pic");
        sheet.SetSize(400, 20);
        form->FrameBlockB4(0.01);
        EXPECT_TRUE(sheet.Visible());
        EXPECT_EQ(sheet.Width(), c.w);
        EXPECT_EQ(sheet.Height(), c.h);
        EXPECT_EQ(sheet.Position()->X(), c.x);
        EXPECT_EQ(sheet.Position()->Y(), c.y);
        EXPECT_EQ(sheet.Material()->LibMaterialName(), c.material);
        EXPECT_EQ(form->rf_text->ModulateColor()->Color().X, c.shade);
        EXPECT_EQ(form->rf_title->Text(), "title");
        // The writing on whole pixels, the form's edge rounded.
        EXPECT_EQ(form->rf_title->Position()->X(), std::round(c.x - c.w / 2.0f) + 20);
        EXPECT_EQ(form->rf_text->Position()->Y(), std::round(c.y - c.h / 2.0f) + 60);
        rfmode = false;
    }

    // A picture on a wide view keeps 800 : 600.
    scrw = 1280;
    scrh = 720;
    OnScreen("", 0, 11, 0, "pic");
    form->FrameBlockB4(0.01);
    EXPECT_EQ(sheet.Width(), 893);
    EXPECT_EQ(sheet.Height(), 670);
    scrw = 1024;
    scrh = 768;
    rfmode = false;

    // A long line widens the form up to a measure a reader follows, 640 pixels, which the form wraps it to.
    OnScreen(std::string(300, 'm') + " " + std::string(300, 'm'), 0, 1);
    form->FrameBlockB4(0.01);
    EXPECT_EQ(sheet.Width(), 640);
    EXPECT_NE(form->rf_text->Text().find("\r\n"), std::string::npos);
    rfmode = false;

    // The name entry: a cursor and at least 13 underscores, three more than the name.
    for (const auto& [name, underscores] : {std::pair{std::string("Anna"), 13}, std::pair{std::string(20, 'n'), 23}}) {
        OnScreen("", 0, 0);
        rftext = name;
        form->FrameBlockB4(0.01);
        EXPECT_EQ(form->rf_text->Text(), name + "|\r\n" + std::string(underscores, '_'));
        rfmode = false;
    }

    // A gained card's picture stands right of the form, 120/200 as wide as high; an item's is square.
    for (const auto& [rcase, width] : {std::pair{5, 120.0f}, std::pair{99, 200.0f}}) {
        OnScreen("short", 0, rcase, 0, "card_3_0");
        form->FrameBlockB4(0.01);
        EXPECT_TRUE(form->spellfound->Visible());
        EXPECT_EQ(form->spellfound->Material()->LibMaterialName(), "card_3_0");
        EXPECT_EQ(form->spellfound->Width(), width);
        EXPECT_EQ(form->spellfound->Height(), 200);
        EXPECT_EQ(form->spellfound->Position()->X(), 512 + 200 + 5 + width / 2);
        rfmode = false;
    }

    // Answered, it goes with its texts and picture.
    form->FrameBlockB4(0.01);
    for (TGLBaseSceneObject* object : std::vector<TGLBaseSceneObject*>{&sheet, form->rf_text, form->rf_title,
                                                                       form->spellfound})
        EXPECT_FALSE(object->Visible());
}

// Every item of the demo adventure, found, stands in a frame: those whose picture is a glyph on clear ground
// (a sword, a bow) as well as those drawn on a tile. The frame covers the picture and draws over it.
TEST_F(Requests, EveryFoundItemOfTheDemoIsFramed)
{
    const TDemoContent content = ReadContent(MIREFALL_DEMO_SOURCES);
    ASSERT_GE(content.items.size(), 3u);
    scriptpopups = true;
    TGLHUDSprite& picture = *form->spellfound;
    TGLHUDSprite& frame = *form->founditemframe;
    const auto& layer = *picture.Parent();
    EXPECT_EQ(frame.Parent(), &layer);
    EXPECT_GT(layer.IndexOfChild(&frame), layer.IndexOfChild(&picture));
    for (size_t id = 0; id < content.items.size(); ++id) {
        SCOPED_TRACE(content.items[id].record.name);
        items[static_cast<int32_t>(id)] = content.items[id].record;
        // A card it teaches would queue a form of its own.
        items[static_cast<int32_t>(id)].lb_crd = -1;
        form->AddItem(static_cast<int32_t>(id), 1);
        form->DisplayRequestForm();
        ASSERT_EQ(rfcase, 99);
        form->FrameBlockB4(0.01);
        EXPECT_TRUE(picture.Visible());
        EXPECT_EQ(picture.Material()->LibMaterialName(), "itm_" + std::to_string(id));
        EXPECT_TRUE(frame.Visible());
        EXPECT_EQ(frame.Material()->LibMaterialName(), "sframe_1");
        EXPECT_EQ(frame.Width(), picture.Width());
        EXPECT_EQ(frame.Height(), picture.Height());
        EXPECT_EQ(frame.Position()->X(), picture.Position()->X());
        EXPECT_EQ(frame.Position()->Y(), picture.Position()->Y());
        form->RequestFormOK();
        form->FrameBlockB4(0.01);
        EXPECT_FALSE(frame.Visible());
    }

    // A gained card's picture is framed already: no item frame over it.
    OnScreen("short", 0, 5, 0, "card_3_0");
    form->FrameBlockB4(0.01);
    EXPECT_TRUE(picture.Visible());
    EXPECT_FALSE(frame.Visible());
}

TEST_F(Requests, ANewGameResetsThePlayerAndAsksForTheName)
{
    mmmode = true;
    player.bstr = 50;
    player.name = "Old";
    player.spellbook[3] = true;
    player.spellen[4] = false;
    player.perks[2] = true;
    items[7].count = 2;
    keys1 = 3;
    encsteps = 80; // the last game's steps since its last random encounter
    battlelist[0] = 5;
    btlslots[1].name = "rat";
    intvars[9] = 1;
    strvars[9] = "x";
    // The last game's look: her hair and face, a worn helmet and armour.
    player.sex = 1;
    player.hair = player.face = player.cloth = player.hat = 2;
    equipped[2] = 5;
    equipped[3] = 6;
    form->NGLaunch();
    EXPECT_TRUE(ingame && chargen && invmode && uirefresh);
    EXPECT_FALSE(mmmode);
    EXPECT_EQ(levelno, 0);
    EXPECT_EQ(player.bstr, 10);
    EXPECT_EQ(player.strength, 10);
    EXPECT_EQ(player.bmg, 10);
    EXPECT_EQ(player.lvl, 1);
    EXPECT_EQ(player.xpreq, 1000);
    EXPECT_EQ(player.name, "Character");
    EXPECT_FALSE(player.spellbook[3]);
    EXPECT_TRUE(player.spellen[4]);
    EXPECT_FALSE(player.perks[2]);
    EXPECT_EQ(items[7].count, 0);
    EXPECT_EQ(keys1, 0);
    EXPECT_EQ(encsteps, 0);
    EXPECT_EQ(battlelist[0], -2);
    EXPECT_EQ(btlslots[1].name, "nil");
    EXPECT_EQ(intvars[9], 0);
    EXPECT_EQ(strvars[9], "");
    EXPECT_EQ(std::make_tuple(player.sex, player.hair, player.face, player.cloth, player.hat),
              std::make_tuple(0, 0, 0, 0, 0));
    for (int32_t slot = 0; slot <= 3; ++slot) EXPECT_EQ(equipped[slot], -1) << slot;
    ASSERT_EQ(WaitingTexts(), std::vector<std::string>{""});
    EXPECT_EQ(rfqueue[1].ttl_text, "s89");
    EXPECT_EQ(rfqueue[1].fcase, 0);

    // The typed name, then the character screen's OK starts the game with a fresh journal.
    form->DisplayRequestForm();
    rftext = "Ann";
    form->RequestFormOK();
    EXPECT_EQ(player.name, "Ann");
    // Requests shown from now on call the player by the name.
    OnScreen("Welcome, @PlName!", 0, 1);
    EXPECT_EQ(rftext, "Welcome, Ann!");
    rfmode = false;
    jseq = {0, 4};
    mapid = "startmap";
    std::filesystem::create_directories(folder.path / "levels");
    SaveMap(gamedir + "\\levels\\startmap.map", true);
    form->StartNewGame();
    EXPECT_FALSE(chargen);
    EXPECT_EQ(jseq, TDynArray<int32_t>{0});
}
