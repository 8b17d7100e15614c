// The card editor beside the running game, shown from the map editor's Editors menu: card 0 chosen from its list
// is drawn in the preview; a bad box stops its save; its damage changed is drawn, saved into the file and the
// game's table, and its pictures written where the game's start-up reads them. Pictures of the preview and of the
// window refusing and saving.
#include "GameWindow.h"
#include "Menus.h"
#include "PngImage.h"
#include "UGH_cardimage.h"
#include "UGH_data.h"
#include "UGH_tables.h"
#include "UGHcardedit.h"
#include "UGHmapedit.h"
#include "VirtualKeys.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

std::string FileBytes(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Card 0's file and pictures as the build wrote them, put back after the test.
class TCardZeroBackup {
public:
    TCardZeroBackup()
    {
        for (const fs::path& file : Files()) FBytes.push_back(FileBytes(file));
    }
    ~TCardZeroBackup()
    {
        for (std::size_t i = 0; i < Files().size(); ++i)
            std::ofstream(Files()[i], std::ios::binary | std::ios::trunc) << FBytes[i];
        cards[0] = LoadCard(GamePath("\\cards\\0.crd"), lng);
    }
    static std::vector<fs::path> Files()
    {
        std::vector<fs::path> files{GamePath("\\cards\\0.crd")};
        for (int32_t pass : {0, 1, 2}) files.emplace_back(GamePath(CardPngPath("en", 0, pass)));
        return files;
    }

private:
    std::vector<std::string> FBytes;
};

class GameCardEditor : public GameWindow {};

TEST_F(GameCardEditor, CardZeroChangedSavedAndDrawnWhereTheStartUpReadsIt)
{
    const TCardZeroBackup backup;
    const std::string picture = FileBytes(GamePath(CardPngPath("en", 0, 0)));
    const std::string file = FileBytes(GamePath("\\cards\\0.crd"));
    PressKey(VK_F1 + 3); // F4
    ASSERT_TRUE(Form2->Visible());
    Form2->Cardeditor1->Click();
    ASSERT_TRUE(Form3->Visible());
    EXPECT_EQ(Form3->ComboBox2->Items()->Count(), cardcount);
    StepFrames(1);

    // Card 0 chosen from the list draws as the build drew it, in the game's language with its labels.
    Form3->ComboBox2->SetItemIndex(0);
    Form3->ComboBox2Change(Form3->ComboBox2);
    EXPECT_EQ(Form3->Edit1->Text(), "0");
    EXPECT_EQ(Form3->LabeledEdit3->Text(), IntToStr(cards[0].dmgph));
    TBitmap& shown = *Form3->Image1->Picture()->Bitmap();
    EXPECT_EQ(CardPng(shown), picture);
    TBitmap loaded;
    loaded.Assign(&shown);

    // A box without a number stops the save with a message naming it; the file keeps its bytes, the boxes the
    // typing, and the picture the card as it was (the timer's copy stops at the bad box).
    const int32_t damage = cards[0].dmgph + 5;
    const std::string mc = Form3->LabeledEdit1->Text();
    Form3->LabeledEdit1->SetText("abc");
    Form3->LabeledEdit3->SetText(IntToStr(damage));
    Form3->Timer1Timer(Form3->Timer1);
    MessageBoxes().Clear();
    Form3->Button2->Click(); // save
    ASSERT_EQ(MessageBoxes().Shown().size(), 1u);
    EXPECT_EQ(MessageBoxes().Shown()[0].Kind, mtError);
    const TNumberField* mcRange = FindNumberField(TNumberFile::Card, "mc");
    ASSERT_NE(mcRange, nullptr);
    EXPECT_EQ(MessageBoxes().Shown()[0].Text, "mc: a whole number from " + IntToStr(mcRange->Low) + " to " +
                                                  IntToStr(mcRange->High));
    EXPECT_EQ(FileBytes(GamePath("\\cards\\0.crd")), file);
    EXPECT_EQ(Form3->LabeledEdit1->Text(), "abc");
    EXPECT_EQ(PixelsThatDiffer(shown, loaded), 0);
    Application->ProcessMessages();
    SavePicture(*Form3->GetFormImage(), "editor-card-refused.png");

    // Mended, the boxes are committed and drawn; saved, the file and the game's table hold the damage, and the
    // pictures go where the next start reads them.
    Form3->LabeledEdit1->SetText(mc);
    Form3->Timer1Timer(Form3->Timer1);
    EXPECT_GT(PixelsThatDiffer(shown, loaded), 20);
    Form3->Button2->Click(); // save
    Form3->Button4->Click(); // Save
    ASSERT_EQ(MessageBoxes().Shown().size(), 3u);
    EXPECT_EQ(MessageBoxes().Shown()[1].Text, "Saved cards/0.crd.");
    EXPECT_EQ(LoadCard(GamePath("\\cards\\0.crd"), lng).dmgph, damage);
    EXPECT_EQ(cards[0].dmgph, damage);
    const std::string drawn = FileBytes(GamePath(CardPngPath("en", 0, 0)));
    EXPECT_NE(drawn, picture);
    EXPECT_EQ(CardPng(shown), drawn);
    SavePicture(shown, "card-editor-card0.png");
    Application->ProcessMessages();
    SavePicture(*Form3->GetFormImage(), "editor-card-saved.png");

    // Changed and saved at once, before the timer looks: the preview shows the card saved, its new damage.
    TBitmap saved;
    saved.Assign(&shown);
    Form3->LabeledEdit3->SetText(IntToStr(damage + 10));
    Form3->Button2->Click(); // save
    EXPECT_EQ(cards[0].dmgph, damage + 10);
    EXPECT_GT(PixelsThatDiffer(shown, saved), 20) << "the preview kept the damage before the save";
    Form3->Hide();
    Form2->Hide();
}

} // namespace
