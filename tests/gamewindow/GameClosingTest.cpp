// Closing the game's window: the close question in a Yes/No box, No keeping the game running, Yes ending it
// without writing anything; the open map editor's question about its unsaved map after the Yes.
#include "GLCadencer.h"
#include "GameWindow.h"
#include "UGH_data.h"
#include "UGHmapedit.h"
#include "VirtualKeys.h"
#include "Windows.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

namespace {

std::string FileBytes(const std::string& name)
{
    std::ifstream in(name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class GameClosing : public GameWindowEnding {};

TEST_F(GameClosing, TheCloseQuestionKeepsTheGameOnNoAndEndsItOnYes)
{
    const std::string settings = FileBytes(gamedir + "/gh.cfg");
    ASSERT_FALSE(settings.empty());
    ASSERT_FALSE(strarr[345].empty());

    MessageBoxes().QueueAnswer(mrNo);
    PostMessage(Game().Handle(), WM_CLOSE, 0, 0);
    Application->ProcessMessages();
    ASSERT_EQ(MessageBoxes().Shown().size(), 1u);
    EXPECT_EQ(MessageBoxes().Shown()[0].Text, strarr[345]);
    EXPECT_EQ(MessageBoxes().Shown()[0].Buttons, mbsYesNo);
    EXPECT_FALSE(exiting);
    EXPECT_FALSE(Application->Terminated());
    EXPECT_TRUE(Game().Visible());
    // The game goes on: frames run and are painted.
    const int64_t painted = PaintedFrames();
    halfw = -1;
    StepFrames(3);
    EXPECT_EQ(halfw, scrw / 2);
    EXPECT_GT(PaintedFrames(), painted);
    EXPECT_TRUE(Game().GLCadencer1->Enabled());

    // The map editor open with a change not saved: after the player's Yes it asks whether to save the map, naming
    // it, and Cancel keeps the game, the editor and the change; so does the request form's exit (full screen, the
    // menu's Leave).
    const auto asksForTheMap = [](const std::string& text) {
        return text.starts_with("The map ") && text.ends_with(" has changes that are not saved. Save them?");
    };
    PressKey(VK_F1 + 3);
    ASSERT_TRUE(Form2->Visible());
    lcell& cell = levelgrid[1][1];
    cell.wall = !cell.wall;
    const bool changed = cell.wall;
    MessageBoxes().QueueAnswer(mrYes);
    MessageBoxes().QueueAnswer(mrCancel);
    PostMessage(Game().Handle(), WM_CLOSE, 0, 0);
    Application->ProcessMessages();
    ASSERT_EQ(MessageBoxes().Shown().size(), 3u);
    EXPECT_EQ(MessageBoxes().Shown()[1].Text, strarr[345]);
    EXPECT_PRED1(asksForTheMap, MessageBoxes().Shown()[2].Text);
    EXPECT_FALSE(exiting);
    EXPECT_FALSE(Application->Terminated());
    EXPECT_TRUE(Form2->Visible());
    EXPECT_EQ(cell.wall, changed);
    Game().ShowRequestForm("", strarr[345], 1, 30, 0, "");
    StepFrames(1);
    ASSERT_TRUE(rfmode);
    MessageBoxes().QueueAnswer(mrCancel);
    Game().RequestFormOK();
    ASSERT_EQ(MessageBoxes().Shown().size(), 4u);
    EXPECT_PRED1(asksForTheMap, MessageBoxes().Shown()[3].Text);
    EXPECT_FALSE(exiting);
    EXPECT_FALSE(Application->Terminated());

    // Yes, then No to the editor's question: the game ends, the map saved nowhere.
    MessageBoxes().QueueAnswer(mrYes);
    MessageBoxes().QueueAnswer(mrNo);
    PostMessage(Game().Handle(), WM_CLOSE, 0, 0);
    Application->ProcessMessages();
    ASSERT_EQ(MessageBoxes().Shown().size(), 6u);
    EXPECT_EQ(MessageBoxes().Shown()[4].Text, strarr[345]);
    EXPECT_PRED1(asksForTheMap, MessageBoxes().Shown()[5].Text);
    EXPECT_TRUE(exiting);
    EXPECT_TRUE(Application->Terminated());
    EXPECT_FALSE(soundon);
    EXPECT_FALSE(musicon);
    // The next frame stops the clock and runs no block.
    halfw = -1;
    StepFrames(1);
    EXPECT_FALSE(Game().GLCadencer1->Enabled());
    EXPECT_EQ(halfw, -1);
    // Sound switched off only in memory: the settings file is as it was.
    EXPECT_EQ(FileBytes(gamedir + "/gh.cfg"), settings);
}

} // namespace
