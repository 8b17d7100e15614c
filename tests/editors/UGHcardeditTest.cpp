// The card editor and the card pictures: the lines each card shows (text, colour, place), the three variants
// written in their order, the pictures and the title's colour on each, the labels of the editor's own string table,
// the lists, the timer's copy, and the demo adventure's pictures drawn again the same.
#include "UGHcardedit.h"

#include "UGH_cardimage.h"
#include "UGH_data.h"
#include "UGH_tables.h"

#include "Components.h"
#include "BoxRefusal.h"
#include "ContentEditorFixture.h"
#include "FileUtils.h"
#include "JPEG.h"
#include "PngImage.h"
#include "TGA.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <functional>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr TColor cBackground = 0x204060, cPicture = 0xC08020, cNoPicture = 0x20A020;

// The labels a card's lines take, by string number.
const std::vector<std::pair<int32_t, std::string>> cLabels = {
    {48, "HP"}, {49, "Mana"}, {50, "Damage"}, {52, "Cost"}, {55, "Flow"}, {92, "Angel"}, {96, "Bonus"}, {217, "r"},
    {420, "others"}, {440, "+"}, {443, "x#"}};

class CardEditor : public ContentEditorFixture {
protected:
    void SetUp() override
    {
        ContentEditorFixture::SetUp();
        for (std::string& entry : cardeditstrs) entry.clear();
        form.reset(new TForm3(nullptr));
        Form3 = form.get();
        ForceDirectories(GamePath("\\cards"));
        WritePicture("\\textures\\cards\\b0_0.jpg", 140, 220, cBackground);
        WritePicture("\\textures\\cards\\noimg.jpg", 40, 30, cNoPicture);
        TBitmap icon;
        icon.SetSize(8, 8);
        Fill(icon, clRed);
        TTGAImage tga;
        tga.Assign(&icon);
        ForceDirectories(GamePath("\\textures\\hq"));
        tga.SaveToFile(GamePath("\\textures\\hq\\effect_3.tga"));
    }
    void TearDown() override
    {
        Form3 = nullptr;
        form.reset();
        for (std::string& entry : cardeditstrs) entry.clear();
        ContentEditorFixture::TearDown();
    }

    static void Fill(TBitmap& bitmap, TColor colour)
    {
        bitmap.Canvas()->Brush()->SetColor(colour);
        bitmap.Canvas()->FillRect(TRect{0, 0, bitmap.Width(), bitmap.Height()});
    }
    static void WritePicture(const std::string& path, int32_t w, int32_t h, TColor colour)
    {
        TBitmap bitmap;
        bitmap.SetSize(w, h);
        Fill(bitmap, colour);
        TJPEGImage jpeg;
        jpeg.Assign(&bitmap);
        ForceDirectories(ExtractFilePath(GamePath(path)));
        jpeg.SaveToFile(GamePath(path));
    }
    // "\text\<language>\strings.txt" holding the labels.
    void WriteStrings(const std::string& language) const
    {
        std::vector<std::string> entries(cLabels.back().first + 1);
        for (const auto& [n, text] : cLabels) entries[n] = text;
        std::string text;
        for (const std::string& entry : entries) text += entry + "@";
        folder.Write("text/" + language + "/strings.txt", text);
    }
    static TBoundedTable<std::string, 0, 10000>& Labelled()
    {
        for (const auto& [n, text] : cLabels) cardeditstrs[n] = text;
        return cardeditstrs;
    }
    // A card on the test background with 5 damage and nothing else.
    static card Plain()
    {
        card c;
        c.name = "Spark";
        c.dmgph = c.mindam = 5;
        c.consumes = -1;
        c.bont = -1;
        return c;
    }
    static std::vector<TCardPass> Render(const card& c, int32_t id = 7, bool save = false,
                                         const std::function<void(TBitmap&)>& shown = {})
    {
        const TCardStyle style{cardtitlefont, cardtextfont, &cardeditstrs, cardeditlng};
        return RenderCard(c, id, save, style, shown);
    }
    static std::vector<std::string> Texts(const TCardPass& pass)
    {
        std::vector<std::string> texts;
        for (const TCardText& line : pass.Lines) texts.push_back(line.Text);
        return texts;
    }
    void SaveCardFile(int32_t id, const card& c) const { SaveCard(c, GamePath("\\cards\\" + IntToStr(id) + ".crd")); }

    std::unique_ptr<TForm3, TFreeDeleter> form;
};

// Whether the colours differ by at most tolerance in each channel (the pictures are JPEGs).
bool Near(TColor a, TColor b, int tolerance = 24)
{
    for (int shift : {0, 8, 16})
        if (std::abs(((a >> shift) & 0xFF) - ((b >> shift) & 0xFF)) > tolerance) return false;
    return true;
}

TColor Pixel(TBitmap& bitmap, int32_t x, int32_t y)
{
    const uint8_t* p = bitmap.ScanLine(y) + x * bitmap.BytesPerPixel();
    return p[2] | p[1] << 8 | p[0] << 16;
}

TEST_F(CardEditor, EachLineStandsUnderItsConditionInItsColourAndPlace)
{
    Labelled();
    items[3].overridename = "Ember salt";
    folder.Write("text/en/overrides/items/4.txt", "Moss\r\n");
    struct Case {
        const char* what;
        std::function<void(card&)> change;
        std::vector<std::string> lines;
        // The lines written beside the effect's icon, from the first of them.
        std::size_t iconFrom = 0, iconLines = 0;
    };
    const std::string rule = "-------------";
    const Case cases[] = {
        {"plain", [](card&) {}, {"Damage: 5 +", rule}},
        // A player's area card gives the target a fifth of the roll and every other enemy half of that; a
        // monster's gives its target half.
        {"a player's range hitting all", [](card& c) { c.mindam = 10, c.dmgph = 20, c.AOE = true; },
         {"Damage: 2-4 +,", "1-2 + others", rule}},
        {"a monster's range hitting all", [](card& c) { c.mindam = 10, c.dmgph = 20, c.AOE = c.monly = true; },
         {"Damage: 5-10 +", rule}},
        {"no damage", [](card& c) { c.dmgph = 0; }, {rule}},
        {"percent and gains", [](card& c) { c.dmgph = 0, c.dmgperc = 30, c.addhp = 4, c.addmp = 2; },
         {"Damage: 30% HP", "+4 HP +", "+2 Mana +", rule}},
        {"effect on the target", [](card& c) { c.addeffect = 3, c.efflgth = 4, c.effdir = 1; },
         {"Damage: 5 +", "Flow: x4, 5 r", "+", rule}, 1, 2},
        {"effect with strength on the user", [](card& c) { c.addeffect = 3, c.efflgth = 4, c.effstrgth = 2; },
         {"Damage: 5 +", "Flow: x2, 4 r", "+", rule}, 1, 2},
        {"consumes, item table", [](card& c) { c.consumes = 3; }, {"Damage: 5 +", "-1 Ember salt", rule}},
        {"consumes, override", [](card& c) { c.consumes = 4; }, {"Damage: 5 +", "-1 Moss", rule}},
        {"consumes beyond the items", [](card& c) { c.consumes = 5000; }, {"Damage: 5 +", "-1 5000", rule}},
        {"a negative bonus", [](card& c) { c.bont = 1, c.bonam = -10; },
         {"Damage: 5 +", rule, "Angel", "Bonus: -10%", rule}},
        {"costs", [](card& c) { c.mc = 2, c.hpc = 3; }, {"Damage: 5 +", rule, "Cost: 2 Mana", "Cost: 3 HP"}},
    };
    for (const Case& c : cases) {
        card crd = Plain();
        c.change(crd);
        const std::vector<TCardPass> passes = Render(crd);
        ASSERT_EQ(passes.size(), 3u);
        EXPECT_EQ(Texts(passes[2]), c.lines) << c.what;
        // The lines start under the title and step by their height, the text's 12 pixels and 3 beneath, at x 21;
        // the effect's lines stand beside its icon, which starts with the first one's characters under the font's
        // leading (its 17 pixels high lines less the 12), and the line after them under the icon.
        EXPECT_EQ(passes[2].Icon.has_value(), c.iconLines > 0) << c.what;
        int32_t y = passes[2].Title.Y + passes[2].Title.H;
        for (std::size_t i = 0; i < passes[2].Lines.size(); ++i) {
            const TCardText& line = passes[2].Lines[i];
            const bool beside = i >= c.iconFrom && i < c.iconFrom + c.iconLines;
            if (c.iconLines > 0 && i == c.iconFrom + c.iconLines) y = std::max(y, passes[2].Icon->Bottom + 2);
            if (beside && i == c.iconFrom) {
                EXPECT_EQ(passes[2].Icon->Top, y + 5) << c.what;
            }
            EXPECT_EQ(line.Y, y) << c.what << " " << i;
            EXPECT_EQ(line.H, 15) << c.what << " " << i;
            y += line.H;
            EXPECT_EQ(line.X, beside ? 44 : 21) << c.what << " " << i;
        }
    }
}

// A line wider than the card goes on in the lines below it, each inside the card's illustration width.
TEST_F(CardEditor, ALineWiderThanTheCardGoesOnBelowInsideTheCard)
{
    Labelled();
    const std::string consumed = "-1 Ember salt from the deepest cellars of the crypt";
    items[3].overridename = consumed.substr(3);
    card crd = Plain();
    crd.consumes = 3;
    const std::vector<TCardPass> passes = Render(crd);
    const std::vector<std::string> lines = Texts(passes[2]);
    ASSERT_GE(lines.size(), 4u);
    EXPECT_EQ(lines.front(), "Damage: 5 +");
    EXPECT_EQ(lines.back(), "-------------");
    std::string joined;
    for (std::size_t i = 1; i + 1 < lines.size(); ++i) joined += (i > 1 ? " " : "") + lines[i];
    EXPECT_EQ(joined, consumed);
    TBitmap measure;
    measure.Canvas()->Font()->Assign(cardtextfont);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const TCardText& line = passes[2].Lines[i];
        EXPECT_EQ(line.Y, passes[2].Title.Y + passes[2].Title.H + 15 * static_cast<int32_t>(i)) << i;
        EXPECT_LE(line.X + measure.Canvas()->TextWidth(line.Text), cCardPictureRect.Right) << line.Text;
    }
}

// A title wider than the card is written smaller until it ends at the illustration's right edge; a short one keeps
// the title font's 13 pixels.
TEST_F(CardEditor, ATitleTooLongForTheCardIsWrittenSmallerInsideIt)
{
    Labelled();
    for (const auto& [name, shrinks] : {std::pair{"Spark", false}, std::pair{"Cleaver of the Mire", true}}) {
        card crd = Plain();
        crd.name = name;
        const TCardPass pass = Render(crd).back();
        EXPECT_LE(pass.Title.X + pass.Title.W, cCardPictureRect.Right) << name;
        EXPECT_EQ(pass.Title.H < 13 + 3, shrinks) << name;
        EXPECT_GE(pass.Lines.front().Y, pass.Title.Y + pass.Title.H) << name << ": the lines start under it";
    }
}

TEST_F(CardEditor, TheCostsHaveTheirColoursAndTheRestThePassColour)
{
    Labelled();
    card crd = Plain();
    crd.mc = 2;
    crd.hpc = 3;
    crd.addeffect = 3;
    crd.efflgth = 1;
    const std::vector<TCardPass> passes = Render(crd);
    const TColor colours[] = {clLime, clYellow, clWhite};
    for (int i = 0; i < 3; ++i) {
        const TCardPass& pass = passes[i];
        EXPECT_EQ(pass.Pass, 2 - i);
        EXPECT_EQ(std::tuple(pass.Title.Text, pass.Title.Color, pass.Title.X, pass.Title.Y),
                  std::tuple("Spark", colours[i], 16, 95));
        // The damage, the effect (over lines of its own) and the rule, then the two costs.
        const std::size_t costs = pass.Lines.size() - 2;
        ASSERT_GE(costs, 3u);
        EXPECT_EQ(pass.Lines[costs - 1].Text, "-------------");
        for (std::size_t line = 0; line < costs; ++line)
            EXPECT_EQ(pass.Lines[line].Color, colours[i]) << i << " " << line;
        // Aqua is RGB 0, 255, 255; red 255, 0, 0.
        EXPECT_EQ(pass.Lines[costs].Color, 0xFFFF00);
        EXPECT_EQ(pass.Lines[costs + 1].Color, 0x0000FF);
        // The icon is as large as two text points: 18 pixels, beside the second line's characters (under the
        // title's 13 pixels, the first line's 15 and the font's leading of 5).
        EXPECT_EQ(pass.Icon->Left, 21);
        EXPECT_EQ(pass.Icon->Top, 95 + 16 + 15 + 5);
        EXPECT_EQ(pass.Icon->Width(), 18);
        EXPECT_EQ(pass.Icon->Height(), 18);
    }
}

// The picture fills (14, 14)-(126, 92) and nothing else; the title is written in each variant's colour; the icon
// is drawn where the data says.
TEST_F(CardEditor, TheVariantsShowThePictureTheTitleColourAndTheIcon)
{
    WritePicture("\\textures\\cards\\h7.jpg", 60, 40, cPicture);
    card crd = Plain();
    crd.addeffect = 3;
    std::vector<TColor> titles;
    const std::vector<TCardPass> passes = Render(crd, 7, false, [&](TBitmap& variant) {
        EXPECT_EQ(variant.Width(), 140);
        EXPECT_EQ(variant.Height(), 220);
        for (const auto& [x, y] : {std::pair{14, 14}, {125, 91}, {70, 50}}) EXPECT_TRUE(Near(Pixel(variant, x, y), cPicture)) << x << "," << y;
        for (const auto& [x, y] : {std::pair{13, 50}, {126, 50}, {70, 13}, {70, 92}, {5, 5}})
            EXPECT_TRUE(Near(Pixel(variant, x, y), cBackground)) << x << "," << y;
        EXPECT_EQ(Pixel(variant, 25, 135), clRed); // inside the icon, on the second line
        // The title's strokes: the colour met most in its box that is not the background's.
        int found = 0;
        const TColor colour = CardPassColor(static_cast<int32_t>(2 - titles.size()));
        for (int32_t y = 95; y < 109; ++y)
            for (int32_t x = 16; x < 70; ++x) found += Near(Pixel(variant, x, y), colour, 40);
        titles.push_back(found > 10 ? colour : clNone);
    });
    EXPECT_EQ(titles, (std::vector<TColor>{clLime, clYellow, clWhite}));
    // Without its own picture, a card shows "noimg.jpg".
    fs::remove(folder.path / "textures/cards/h7.jpg");
    Render(crd, 7, false, [](TBitmap& variant) { EXPECT_TRUE(Near(Pixel(variant, 70, 50), cNoPicture)); });
}

TEST_F(CardEditor, SaveWritesTheVariantsTwoOneZeroIntoAFolderItMakes)
{
    SaveCardFile(7, Plain());
    cardeditlng = "de";
    form->Edit1->SetText("7");
    form->Button1Click(nullptr);
    const fs::path out = folder.path / "textures/cards/de";
    std::vector<std::vector<bool>> seen;
    TPngImage written;
    // Each variant is shown, then written: what exists as each one shows tells the order.
    const std::vector<TCardPass> passes = Render(cardwork, 7, true, [&](TBitmap&) {
        std::vector<bool> exist;
        for (int pass : {2, 1, 0}) exist.push_back(fs::exists(out / ("7_" + std::to_string(pass) + ".png")));
        seen.push_back(exist);
    });
    EXPECT_EQ(seen, (std::vector<std::vector<bool>>{{false, false, false}, {true, false, false}, {true, true, false}}));
    written.LoadFromFile((out / "7_0.png").string());
    EXPECT_EQ(written.Width(), 140);

    // The button does the same, names the files, and the preview keeps the white variant.
    fs::remove_all(out);
    form->Button4Click(nullptr);
    EXPECT_EQ(messages, std::vector<std::string>{"Saved textures/cards/de/7_0.png, textures/cards/de/7_1.png and "
                                                 "textures/cards/de/7_2.png."});
    for (int pass : {0, 1, 2}) EXPECT_TRUE(fs::exists(out / ("7_" + std::to_string(pass) + ".png")));
    TBitmap* preview = form->Image1->Picture()->Bitmap();
    EXPECT_EQ(CardPng(*preview), folder.Read("textures/cards/de/7_0.png"));
}

TEST_F(CardEditor, LabelsAreTheGamesStringsUntilOkReadsAnotherLanguage)
{
    WriteStrings("fr");
    EXPECT_EQ(Texts(Render(Plain())[2]).front(), ": 5");
    strarr[50] = "Dmg";
    form->FormShow(nullptr);
    EXPECT_EQ(Texts(Render(Plain())[2]).front(), "Dmg: 5");
    // A language without strings changes nothing.
    form->Edit2->SetText("xx");
    form->Button9Click(nullptr);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find("strings.txt"), std::string::npos) << messages[0];
    EXPECT_EQ(cardeditlng, "en");
    // Nor does one that is no plain folder name.
    form->Edit2->SetText("..");
    form->Button9Click(nullptr);
    EXPECT_TRUE(form->Edit2->Invalid());
    EXPECT_EQ(cardeditlng, "en");
    form->Edit2->SetText("fr");
    form->Button9Click(nullptr);
    EXPECT_EQ(cardeditlng, "fr");
    EXPECT_EQ(Texts(Render(Plain())[2]).front(), "Damage: 5 +");
    form->FormShow(nullptr); // "Refr." keeps the language chosen
    EXPECT_EQ(Texts(Render(Plain())[2]).front(), "Damage: 5 +");
}

TEST_F(CardEditor, AMissingBackgroundOrIconStopsWithAMessageNamingIt)
{
    SaveCardFile(7, Plain());
    form->Edit1->SetText("7");
    form->Button1Click(nullptr);
    struct Case {
        std::function<void()> change;
        const char* file;
    };
    const Case cases[] = {
        {[this] { form->ComboBox1->SetItemIndex(2); }, "b2_0.jpg"},
        {[this] { form->LabeledEdit7->SetText("9"); }, "effect_9.dds"},
    };
    for (const Case& c : cases) {
        answers.push_back(mrNo); // the change before is dropped
        form->Button1Click(nullptr);
        answers.clear();
        c.change();
        messages.clear();
        form->Button4Click(nullptr);
        ASSERT_EQ(messages.size(), 1u) << c.file;
        EXPECT_NE(messages[0].find(c.file), std::string::npos) << messages[0];
        EXPECT_FALSE(fs::exists(folder.path / "textures/cards/en/7_2.png"));
    }
    // A card chosen from the list passes every failure over.
    cardwork = Plain();
    SaveCardFile(0, [] {
        card c = Plain();
        c.govskill = 3;
        return c;
    }());
    answers.push_back(mrNo);
    form->Button1Click(nullptr);
    form->FormShow(nullptr);
    messages.clear();
    form->ComboBox2->SetItemIndex(0);
    form->ComboBox2Change(nullptr);
    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(form->Edit1->Text(), "0");
    EXPECT_EQ(cardwork.govskill, 3);
}

TEST_F(CardEditor, TheListsEndAtTheFirstGapAndAtTheLastEffect)
{
    for (int32_t id : {0, 1, 2, 4}) {
        card c = Plain();
        c.name = "card " + IntToStr(id);
        SaveCardFile(id, c);
    }
    form->FormShow(nullptr);
    ASSERT_EQ(form->ComboBox2->Items()->Count(), 3);
    EXPECT_EQ(form->ComboBox2->Items()->Strings(2), "card 2");
    strarr[60] = "Poison";
    form->FormShow(nullptr);
    TStrings& effects = *form->ComboBox3->Items();
    ASSERT_EQ(effects.Count(), 25);
    EXPECT_EQ(effects.Strings(0), "--none--");
    EXPECT_EQ(effects.Strings(8), "Poison");
    // The effect box and its number follow each other.
    form->LabeledEdit7->SetText("8");
    EXPECT_EQ(form->ComboBox3->ItemIndex(), 8);
    form->ComboBox3->SetItemIndex(0);
    form->ComboBox3Change(nullptr);
    EXPECT_EQ(form->LabeledEdit7->Text(), "0");
}

TEST_F(CardEditor, LoadFillsTheControlsAndTheTimerCopiesThemBackToTheFirstBadBox)
{
    card c = Plain();
    c.accum = true;
    c.govskill = 2;
    c.element = 4;
    c.consumes = 3;
    c.sound = "crd_fire";
    // Cards 0 to 4 before it, as the game reads cards in a row, and the item it consumes.
    for (int id = 0; id < 5; ++id) SaveCardFile(id, Plain());
    WriteRecordFiles({"items/3.lot"});
    SaveCardFile(5, c);
    WritePicture("\\textures\\cards\\b2_4.jpg", 140, 220, cBackground);
    folder.Write("cards/5_script.txt", "say hello\r\n");
    form->Edit1->SetText("5");
    form->Button1Click(nullptr);
    EXPECT_EQ(cardwork, LoadCard(GamePath("\\cards\\5.crd"), "en"));
    EXPECT_EQ(form->ComboBox1->Text(), "magic");
    EXPECT_EQ(form->ComboBox5->Text(), "Fire");
    EXPECT_TRUE(form->CheckBox1->Checked());
    EXPECT_EQ(form->Edit3->Text(), "3");
    ASSERT_EQ(form->Memo1->Lines()->Count(), 1);
    EXPECT_EQ(form->Memo1->Lines()->Strings(0), "say hello");

    // mindam comes after consumes: a bad consumes keeps the old mindam.
    form->LabeledEdit9->SetText("Blaze");
    form->LabeledEdit12->SetText("6");
    form->Edit3->SetText("x");
    form->Edit4->SetText("1");
    form->Timer1Timer(nullptr);
    EXPECT_EQ(cardwork.name, "Blaze");
    EXPECT_EQ(cardwork.effstrgth, 6);
    EXPECT_EQ(cardwork.consumes, 3);
    EXPECT_EQ(cardwork.mindam, 5);
    EXPECT_TRUE(form->Edit3->Invalid());
    form->Edit3->SetText("-1");
    form->Timer1Timer(nullptr);
    EXPECT_EQ(cardwork.mindam, 1);

    // The check boxes write at once; save writes the working card, save script the memo, orr the name.
    form->CheckBox2->SetChecked(true);
    EXPECT_TRUE(cardwork.monly);
    form->Memo1->Lines()->SetText("say bye");
    ForceDirectories(GamePath("\\text\\en\\overrides\\spells"));
    form->Button2Click(nullptr);
    form->Button12Click(nullptr);
    form->Button10Click(nullptr);
    EXPECT_EQ(messages, (std::vector<std::string>{"Saved cards/5.crd.", "Saved cards/5_script.txt.",
                                                  "Saved text/en/overrides/spells/5.txt."}));
    messages.clear();
    EXPECT_EQ(LoadCard(GamePath("\\cards\\5.crd"), "xx"), cardwork);
    EXPECT_EQ(ReadLines("cards/5_script.txt"), std::vector<std::string>{"say bye"});
    EXPECT_EQ(ReadLines("text/en/overrides/spells/5.txt"), std::vector<std::string>{"Blaze"});
    // An empty name would blank the card's name in the game: orr refuses it and keeps the override.
    form->LabeledEdit9->SetText("");
    form->Button10Click(nullptr);
    EXPECT_EQ(messages, std::vector<std::string>{"Name: a name of 1 to 20 characters that the game's font draws, "
                                                  "without \"/\" or \"\\\", not \".\" or \"..\""});
    EXPECT_EQ(ReadLines("text/en/overrides/spells/5.txt"), std::vector<std::string>{"Blaze"});
    messages.clear();
    // A card without a script empties the memo; an id beyond the cards is refused by name.
    SaveCardFile(6, Plain());
    form->Edit1->SetText("6");
    answers.push_back(mrNo); // the emptied name is dropped
    form->Button1Click(nullptr);
    EXPECT_EQ(form->Memo1->Lines()->Count(), 0);
    messages.clear();
    form->Edit1->SetText("1001");
    form->Button1Click(nullptr);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], "card id: a whole number from 0 to 1000");
}

// The picture shows the card in the boxes: drawn when a card is loaded, and again when the timer commits a changed
// box; a bad box leaves the picture as it is.
TEST_F(CardEditor, ThePictureFollowsTheLoadedCardAndTheBoxesCommitted)
{
    Labelled();
    SaveCardFile(5, Plain());
    form->Edit1->SetText("5");
    form->Button1->Click();
    ASSERT_TRUE(messages.empty()) << messages[0];
    TBitmap& shown = *form->Image1->Picture()->Bitmap();
    TBitmap loaded;
    loaded.Assign(&shown);
    card expected = Plain();
    expected.enabled = true;
    const auto whiteVariant = [&](const card& crd) {
        std::string png;
        Render(crd, 5, false, [&](TBitmap& variant) { png = CardPng(variant); }); // the white one comes last
        return png;
    };
    EXPECT_EQ(CardPng(shown), whiteVariant(expected));

    form->LabeledEdit3->SetText("25"); // dmg max
    form->Timer1Timer(nullptr);
    expected.dmgph = 25;
    EXPECT_EQ(CardPng(shown), whiteVariant(expected));
    // Only the damage line changed: "Damage: 5-24" where "Damage: 5" was.
    int32_t differ = 0, above = 0;
    for (int32_t y = 0; y < shown.Height(); ++y)
        for (int32_t x = 0; x < shown.Width(); ++x)
            if (Pixel(shown, x, y) != Pixel(loaded, x, y)) (y < cCardTextTop ? above : differ) += 1;
    EXPECT_GT(differ, 20);
    EXPECT_EQ(above, 0);

    const std::string committed = CardPng(shown);
    form->LabeledEdit2->SetText("x"); // hpc, before dmg max in the timer's order
    form->LabeledEdit3->SetText("40");
    form->Timer1Timer(nullptr);
    EXPECT_EQ(CardPng(shown), committed);
    EXPECT_TRUE(form->LabeledEdit2->Invalid());
}

// A box that holds no number in the range the game reads stops the save: a message names the box and what it
// takes, the file keeps its bytes, the boxes keep what the user typed. A save that goes through updates the game's table and the
// card list.
TEST_F(CardEditor, ABadBoxStopsTheSaveNamingItsRange)
{
    card c = Plain();
    c.name = "Spark";
    SaveCardFile(5, c);
    cards[5] = c;
    form->FormShow(nullptr);
    ASSERT_EQ(form->ComboBox2->Items()->Count(), 0); // no card 0: the list is empty
    for (int32_t id : {0, 1, 2, 3, 4}) SaveCardFile(id, Plain());
    form->Edit1->SetText("5");
    form->Button1->Click();
    const std::string bytes = folder.Read("cards/5.crd");
    struct Case {
        TEdit* box;
        const char* text;
        std::string message;
    };
    const std::string mc = BoxRefusal("mc", 0, 100000);
    const Case cases[] = {
        {form->LabeledEdit1, "abc", mc},
        {form->LabeledEdit1, "99999999999", mc},
        {form->LabeledEdit1, "-1", mc},
        {form->LabeledEdit4, "5000", BoxRefusal("dmgperc", 0, 1000)},
        {form->Edit3, "-2", BoxRefusal("consumes", -1, 1000)},
        {form->Edit4, "2.5", BoxRefusal("dmg min", 0, 100000)},
    };
    for (const Case& bad : cases) {
        answers.push_back(mrNo);
        form->Button1->Click(); // the saved card again, the bad box before dropped
        answers.clear();
        messages.clear();
        bad.box->SetText(bad.text);
        form->LabeledEdit3->SetText("25"); // dmg max, a later box
        form->Timer1Timer(nullptr);
        form->Button2->Click();
        ASSERT_EQ(messages.size(), 1u) << bad.text;
        EXPECT_EQ(messages[0], bad.message);
        EXPECT_EQ(folder.Read("cards/5.crd"), bytes);
        EXPECT_EQ(bad.box->Text(), bad.text);
        EXPECT_EQ(form->LabeledEdit3->Text(), "25");
        EXPECT_TRUE(bad.box->Invalid());
        EXPECT_EQ(cards[5].dmgph, 5);
    }

    form->Edit4->SetText("3");
    form->LabeledEdit9->SetText("Sparkle");
    messages.clear();
    form->Button2->Click();
    EXPECT_EQ(messages, std::vector<std::string>{"Saved cards/5.crd."});
    const card saved = LoadCard(GamePath("\\cards\\5.crd"), "en");
    EXPECT_EQ(saved.mindam, 3);
    EXPECT_EQ(saved.dmgph, 25);
    EXPECT_EQ(cards[5], saved);
    ASSERT_EQ(form->ComboBox2->Items()->Count(), 6);
    EXPECT_EQ(form->ComboBox2->Items()->Strings(5), "Sparkle");
}

// "All" draws and writes every card of the list from its file, and leaves the card being edited as it was.
TEST_F(CardEditor, AllWritesEveryListedCardAndKeepsTheCardEdited)
{
    for (int32_t id : {0, 1, 2}) {
        card c = Plain();
        c.name = "card " + IntToStr(id);
        SaveCardFile(id, c);
    }
    form->FormShow(nullptr);
    form->Edit1->SetText("1");
    form->Button1->Click();
    const card edited = cardwork;
    form->LabeledEdit9->SetText("Typed");
    form->Button5->Click();
    EXPECT_EQ(messages, std::vector<std::string>{"Saved the pictures of 3 cards in textures/cards/en."});
    for (int32_t id : {0, 1, 2})
        for (int32_t pass : {0, 1, 2}) EXPECT_TRUE(fs::exists(GamePath(CardPngPath("en", id, pass)))) << id << pass;
    EXPECT_EQ(cardwork, edited);
    EXPECT_EQ(form->LabeledEdit9->Text(), "Typed");
}

// "All" in "en" over the demo adventure draws its card pictures byte for byte, and on none of them does a text run
// into another or under the effect icon ("+ bonus" on Fire bolt did): each text takes the height its font writes,
// its characters' feet included, and the whole face is written at the cards' text size. The cards are drawn in three
// shares, so that each test stays short under load: card i in share i % 3.
class CardEditorDemo : public testing::TestWithParam<int> {
protected:
    // Where a text's characters are inked on the card: it is written alone in the given font at its place on a
    // blank card, and the box of the pixels it changed is taken.
    static TRect Inked(const TCardText& text, TFont& font, int32_t width, int32_t height)
    {
        TBitmap card;
        card.SetPixelFormat(pf24bit);
        card.SetSize(width, height);
        TCanvas& canvas = *card.Canvas();
        canvas.Brush()->SetColor(clBlack);
        canvas.FillRect({0, 0, width, height});
        canvas.Brush()->SetStyle(bsClear);
        canvas.Font()->Assign(&font);
        canvas.Font()->SetColor(clWhite);
        canvas.TextOut(text.X, text.Y, text.Text);
        TRect ink{width, height, 0, 0};
        for (int32_t y = 0; y < height; ++y)
            for (int32_t x = 0; x < width; ++x)
                if (const uint8_t* pixel = card.ScanLine(y) + 3 * x; pixel[0] || pixel[1] || pixel[2])
                    ink = {std::min(ink.Left, x), std::min(ink.Top, y), std::max(ink.Right, x + 1),
                           std::max(ink.Bottom, y + 1)};
        return ink;
    }
    static bool Meet(const TRect& a, const TRect& b)
    {
        return a.Left < b.Right && b.Left < a.Right && a.Top < b.Bottom && b.Top < a.Bottom;
    }
    void ExpectTextsApart(const std::string& name, const TCardPass& variant, int32_t width, int32_t height)
    {
        SCOPED_TRACE(name + " variant " + std::to_string(variant.Pass));
        TFont title, text;
        SetDefaultCardFonts(title, text);
        EXPECT_EQ(variant.TextHeight, std::abs(text.Height())) << "written smaller than the cards' text";
        ASSERT_FALSE(variant.Lines.empty());
        TFont drawnTitle, drawnText;
        drawnTitle.Assign(&title);
        drawnTitle.SetHeight(-variant.Title.H + 3);
        drawnText.Assign(&text);
        drawnText.SetHeight(-variant.TextHeight);
        const TRect area = CardWritingArea(width, height);
        std::vector<std::pair<const TCardText*, TRect>> boxes{
            {&variant.Title, Inked(variant.Title, drawnTitle, width, height)}};
        for (const TCardText& line : variant.Lines)
            boxes.push_back({&line, Inked(line, drawnText, width, height)});
        for (std::size_t i = 0; i < boxes.size(); ++i) {
            const auto& [what, box] = boxes[i];
            EXPECT_TRUE(box.Left >= area.Left && box.Top >= area.Top && box.Right <= area.Right &&
                        box.Bottom <= area.Bottom)
                << "\"" << what->Text << "\" runs onto the frame";
            if (variant.Icon) {
                EXPECT_FALSE(Meet(box, *variant.Icon)) << "\"" << what->Text << "\" runs under the icon";
            }
            for (std::size_t k = i + 1; k < boxes.size(); ++k)
                EXPECT_FALSE(Meet(box, boxes[k].second))
                    << "\"" << what->Text << "\" runs into \"" << boxes[k].first->Text << "\"";
        }
    }
};
INSTANTIATE_TEST_SUITE_P(Cards, CardEditorDemo, testing::Values(0, 1, 2));

TEST_P(CardEditorDemo, TheDemoCardPicturesAreTheRoutinesOwn)
{
    ResetGameTables();
    gamedir = ProgramFolder();
    fillstrarr("en", cardeditstrs);
    TFont title, text;
    SetDefaultCardFonts(title, text);
    const TCardStyle style{&title, &text, &cardeditstrs, "en"};
    for (int32_t id = 0; DataFileExists(GamePath("\\items\\" + IntToStr(id) + ".lot")); ++id)
        items[id] = LoadLoot(GamePath("\\items\\" + IntToStr(id) + ".lot"));
    int32_t cards = 0;
    for (; DataFileExists(GamePath("\\cards\\" + IntToStr(cards) + ".crd")); ++cards) {
        if (cards % 3 != GetParam()) continue;
        const card c = LoadCard(GamePath("\\cards\\" + IntToStr(cards) + ".crd"), "en");
        int32_t pass = 2, width = 0, height = 0;
        const std::vector<TCardPass> drawn = RenderCard(c, cards, false, style, [&](TBitmap& variant) {
            width = variant.Width();
            height = variant.Height();
            std::ifstream in(GamePath(CardPngPath("en", cards, pass)), std::ios::binary);
            const std::string demo((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            EXPECT_TRUE(CardPng(variant) == demo) << "card " << cards << " variant " << pass;
            --pass;
        });
        for (const TCardPass& variant : drawn) ExpectTextsApart(c.name, variant, width, height);
    }
    EXPECT_EQ(cards, 50);
    for (std::string& entry : cardeditstrs) entry.clear();
    ResetGameTables();
    gamedir.clear();
}

} // namespace
