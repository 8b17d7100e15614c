// What the editors show follows what is stored: the map editor's light boxes the level's light file, not the light
// in play; the light-source list and boxes the slots of the map read; the character editor's perk list a perk renamed; and a
// map read in place of another leaves none of the old one's cell script or cursor.
#include "UGHLSourc.h"
#include "UGHcardedit.h"
#include "UGHcharedit.h"

#include "EditorFixture.h"
#include "ExtCtrls.h"
#include "FileUtils.h"
#include "GLMaterial.h"
#include "GLTexture.h"
#include "GLWin32Viewer.h"
#include "JPEG.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

class EditorViews : public EditorFixture {};

std::vector<std::string> Texts(std::initializer_list<TEdit*> boxes)
{
    std::vector<std::string> texts;
    for (TEdit* box : boxes) texts.push_back(box->Text());
    return texts;
}

TEST_F(EditorViews, TheLightBoxesShowTheLevelsStoredLight)
{
    // The light in play, which a torch script makes flicker.
    main->playerlight = TGLBaseSceneObject::CreateAsChild<TGLLightSource>(main->dcgame);
    main->playerlight->SetConstAttenuation(0.45f);
    folder.Write("levels/map_0/lightdata.txt", "4000\r\n200\r\n10\r\n100\r\n150\r\n200\r\n");
    editor->Show();
    // A map the game reads (a level change, a new game) shows in the open editor with its own light.
    LoadMap(GamePath("\\levels\\map_0.map"));
    const std::vector<std::string> stored{"4000", "200", "10", "100", "150", "200"};
    EXPECT_EQ(Texts({editor->Edit35, editor->Edit36, editor->Edit37, editor->Edit38, editor->Edit39, editor->Edit40}),
              stored);
    main->playerlight->SetConstAttenuation(0.3f);
    editor->Button31->Click();
    EXPECT_EQ(Texts({editor->Edit35, editor->Edit36, editor->Edit37, editor->Edit38, editor->Edit39, editor->Edit40}),
              stored);
    editor->Hide();
}

TEST_F(EditorViews, TheLightListFollowsTheSlots)
{
    std::unique_ptr<TForm17, TFreeDeleter> lights(new TForm17(nullptr));
    Form17 = lights.get();
    for (lightslot& slot : levellights) slot = lightslot{};
    lights->Show();
    EXPECT_EQ(lights->ListBox1->Items()->Get(3), "3) r0 g0 b0 / x=0 y=0 z=0 lg=0 ");
    // The map read brings its slots; the next tick lists them, not the rows of before.
    levellights[3].x = 60;
    levellights[3].dr = 0.5;
    levellights[3].shining = true;
    lights->Timer1->OnTimer()(lights->Timer1);
    EXPECT_EQ(lights->ListBox1->Items()->Get(3), "3) r0.5 g0 b0 / x=60 y=0 z=0 lg=0 *");
    // The boxes of the slot read follow it too while they hold no changes (the map's changes dropped put the
    // light back), as the stored slot; changes typed stay.
    levellights[3].ca = 1;
    lights->Edit0->SetText("3");
    lights->Button1->Click();
    levellights[3].x = 80;
    lights->Timer1->OnTimer()(lights->Timer1);
    EXPECT_EQ(lights->Edit13->Text(), "80");
    messages.clear();
    lights->Close();
    EXPECT_TRUE(messages.empty()) << messages.front();
    lights->Show();
    lights->Edit21->SetText("4");
    levellights[3].x = 100;
    lights->Timer1->OnTimer()(lights->Timer1);
    EXPECT_EQ(lights->Edit13->Text(), "80");
    EXPECT_EQ(lights->Edit21->Text(), "4");
    lights->Hide();
    Form17 = nullptr;
}

TEST_F(EditorViews, TheCharacterEditorsPerkListFollowsARenamedPerk)
{
    perks[4].enabled = true;
    perks[4].name = "Tough hide";
    std::unique_ptr<TForm4, TFreeDeleter> character(new TForm4(nullptr));
    character->DisplayTempcharData();
    EXPECT_EQ(character->CheckListBox2->Items()->Get(4), "Tough hide");
    character->CheckListBox2->SetChecked(4, true);
    perks[4].name = "Tough hide II";
    character->Timer1Timer(nullptr);
    EXPECT_EQ(character->CheckListBox2->Items()->Get(4), "Tough hide II");
    EXPECT_TRUE(character->CheckListBox2->Checked(4));
}

// A card saved shows its new face in the running game: its pictures in the game's language are drawn anew and the
// game's materials of the card take them; the two save buttons say what each writes.
TEST_F(EditorViews, ASavedCardShowsItsNewFaceInTheGame)
{
    for (const char* picture : {"\\textures\\cards\\b0_0.jpg", "\\textures\\cards\\noimg.jpg"}) {
        TBitmap bitmap;
        bitmap.SetSize(140, 220);
        TJPEGImage jpeg;
        jpeg.Assign(&bitmap);
        ForceDirectories(ExtractFilePath(GamePath(picture)));
        jpeg.SaveToFile(GamePath(picture));
    }
    std::unique_ptr<TForm3, TFreeDeleter> card(new TForm3(nullptr));
    EXPECT_EQ(card->Button2->Caption(), "save card");
    EXPECT_EQ(card->Button4->Caption(), "save pictures");
    card->Edit1->SetText("0");
    card->Button1->Click();
    card->ComboBox1->SetItemIndex(0);
    card->ComboBox5->SetItemIndex(0);
    card->LabeledEdit7->SetText("0");
    card->LabeledEdit3->SetText("34");
    messages.clear();
    card->Button2->Click();
    EXPECT_EQ(messages, std::vector<std::string>{"Saved cards/0.crd."});
    EXPECT_EQ(cards[0].dmgph, 34);
    for (const char* pass : {"0", "1", "2"}) {
        EXPECT_TRUE(FileExists(GamePath(std::string("\\textures\\cards\\en\\0_") + pass + ".png"))) << pass;
        const TGLLibMaterial* material = main->matlib->LibMaterialByName(std::string("card_0_") + pass);
        ASSERT_NE(material, nullptr) << pass;
        EXPECT_EQ(material->Material()->Texture()->Image()->Width(), 140) << pass;
    }
}

// The cell script shown and the cursor belong to the map they were on: after Open, New or Random the memo is empty
// and the cursor stands on the new map's start, so that "save" cannot write a script for a cell of the old map.
TEST_F(EditorViews, AnotherMapLeavesNoScriptOrCursorOfTheOldOne)
{
    SetFileDialogHook([this](const TFileDialogRequest&, std::string& chosen) {
        chosen = GamePath("\\levels\\map_0.map");
        return true;
    });
    TMenuItem* TForm2::*const commands[] = {&TForm2::Open1, &TForm2::New1, &TForm2::Random1};
    for (TMenuItem* TForm2::*command : commands) {
        LoadMap(GamePath("\\levels\\startmap.map"));
        editor->KeepMapAsUnchanged();
        edcurx = edselx = 90;
        edcury = edsely = 95;
        editor->ScrMemo->SetText("say old");
        answers.push_back(mrNo); // a generated map before counts as changed
        (editor.get()->*command)->Click();
        answers.clear();
        const std::string name = (editor.get()->*command)->Caption();
        EXPECT_TRUE(editor->ScrMemo->Text().empty()) << name;
        EXPECT_EQ(edcurx, startx) << name;
        EXPECT_EQ(edcury, starty) << name;
        EXPECT_EQ(edselx, startx) << name;
        EXPECT_LE(edcurx, mapmaxx) << name;
        EXPECT_LE(edcury, mapmaxy) << name;
    }
}

} // namespace
