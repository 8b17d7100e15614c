// Every save command of every editor ends with a message: the files it wrote, each named, or what failed. The
// commands are found by their captions in the windows' components, so that a save button added later without a
// message is found too.
#include "AllEditorsFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace {

class EditorSaveMessages : public AllEditorsFixture {
protected:
    void SetUp() override
    {
        AllEditorsFixture::SetUp();
        // A dialog chooses a file in the data folder; a question is answered Yes.
        SetFileDialogHook([this](const TFileDialogRequest& request, std::string& chosen) {
            chosen = (folder.path / (request.DefaultExt == "bmp" ? "map.bmp" : "levels/saved_here.map")).string();
            return true;
        });
        SetMessageBoxHook([this](const TMessageBoxRequest& request) {
            boxes.push_back(request);
            return request.Buttons == mbsOK ? mrOk : mrYes;
        });
    }
    std::vector<TMessageBoxRequest> boxes;
};

// A command's caption that says it saves or writes a file.
bool SavesByCaption(std::string caption)
{
    std::transform(caption.begin(), caption.end(), caption.begin(), [](unsigned char c) { return std::tolower(c); });
    return caption.find("save") != std::string::npos;
}

// The caption of a button or menu entry, "" for any other component.
std::string CaptionOf(TComponent* component)
{
    if (auto* button = dynamic_cast<TButton*>(component)) return button->Caption();
    if (auto* button = dynamic_cast<TSpeedButton*>(component)) return button->Caption();
    if (auto* item = dynamic_cast<TMenuItem*>(component)) return item->Caption();
    return {};
}

void RunCommand(TComponent* command)
{
    if (auto* button = dynamic_cast<TButton*>(command)) button->Click();
    else if (auto* button = dynamic_cast<TSpeedButton*>(command)) button->Click();
    else if (auto* item = dynamic_cast<TMenuItem*>(command)) item->Click();
}

TEST_F(EditorSaveMessages, EverySaveCommandNamesWhatItWroteOrWhatFailed)
{
    // A record shown in each editor whose save needs one, as the user reads it first.
    card->Edit1->SetText("0");
    card->Button1->Click();
    character->Edit1->SetText("0");
    character->Button1->Click();
    item->LabeledEdit4->SetText("1");
    item->Button1->Click();
    perk->Edit1->SetText("4");
    perk->Button2->Click();
    text->Edit1->SetText("1");
    text->Edit2->SetText("en");
    text->Button2->Click();
    editor->FormShow(editor.get());
    levelgrid[edcurx][edcury].doorno = 3; // the event script "s" saves
    editor->ShowMapProperties();
    editor->ScrMemo->SetText("say 3;"); // what it saves: an empty memo is no script, and writes none
    freeMesh->Edit7->SetText("m_table");

    // The commands that save without "save" in their caption: the map's light "s" and event script "s", the map
    // picture, the free-mesh editor's "create" and the debug console's body part "set".
    std::vector<std::pair<std::string, TComponent*>> commands = {
        {"map: light s", editor->Button30},
        {"map: event script s", editor->Button17},
        {"map: Export Map Image", editor->ExportMapImage1},
        {"free mesh: create", freeMesh->Button3},
        {"debug: body part set", debug->Button3},
    };
    const std::vector<std::pair<std::string, TForm*>> windows = {
        {"map", editor.get()},      {"card", card.get()},     {"character", character.get()},
        {"variables", variables.get()}, {"item", item.get()}, {"text", text.get()},
        {"perk", perk.get()},       {"monster list", monsterList.get()}, {"debug", debug.get()},
        {"free mesh", freeMesh.get()}, {"light source", lights.get()}};
    for (const auto& [name, window] : windows)
        for (int i = 0; i < window->ComponentCount(); ++i)
            if (SavesByCaption(CaptionOf(window->Components(i))))
                commands.emplace_back(name + ": " + CaptionOf(window->Components(i)), window->Components(i));
    EXPECT_GE(commands.size(), 20u) << "the save commands of the eleven editors";

    for (const auto& [name, command] : commands) {
        SCOPED_TRACE(name);
        boxes.clear();
        RunCommand(command);
        // The last box is the command's word: questions and refusals may come before it.
        ASSERT_FALSE(boxes.empty()) << "the command said nothing";
        const TMessageBoxRequest& last = boxes.back();
        if (last.Kind == mtError || last.Kind == mtWarning) continue; // what failed
        const std::string& said = last.Text;
        // A save into a table of the level (a wanderer slot) says so and where it goes.
        if (said.starts_with("Set ") && said.ends_with("the map editor's save writes it to the map file.")) continue;
        ASSERT_TRUE(said.starts_with("Saved ") || said.starts_with("save complete: ")) << said;
        // The first file it names was written.
        std::string file = said.substr(said.find(' ') + 1);
        if (file.starts_with("complete: ")) file = file.substr(10);
        file = file.substr(0, std::min(file.find(" and "), file.find(", ")));
        if (file.ends_with(".")) file.pop_back();
        EXPECT_TRUE(std::filesystem::exists(folder.path / file)) << said;
    }
}

} // namespace
