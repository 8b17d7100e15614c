// The file dialogs behind their hook: the filter's entries and the default extension of the chosen name; the text
// question behind its hook.
#include "Dialogs.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

TEST(Dialogs, FilterEntries)
{
    const std::vector<TDialogFilterEntry> entries =
        ParseDialogFilter("Map files (*.map)|*.map|Pictures|*.bmp;*.png|Odd one");
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].Description, "Map files (*.map)");
    EXPECT_EQ(entries[0].Patterns, std::vector<std::string>{"*.map"});
    EXPECT_EQ(entries[1].Patterns, (std::vector<std::string>{"*.bmp", "*.png"}));
    EXPECT_EQ(entries[2].Description, "Odd one"); // a description without patterns takes every file
    EXPECT_EQ(entries[2].Patterns, std::vector<std::string>{"*"});
    EXPECT_TRUE(ParseDialogFilter("").empty());
}

TEST(Dialogs, FileDialogAddsTheDefaultExtension)
{
    const struct {
        const char* Answer;
        const char* DefaultExt;
        bool Chosen;
        const char* Name;
    } cases[] = {
        {"/maps/map1", "map", true, "/maps/map1.map"},
        {"/maps/map1.bmp", "map", true, "/maps/map1.bmp"},
        {"/maps.v2/map1", "map", true, "/maps.v2/map1.map"}, // a dot in a folder is no extension
        {"/maps/map1", "", true, "/maps/map1"},
        {"", "map", false, "unchanged"},                     // cancelled
    };
    TFileDialogRequest request;
    request.Kind = fdSave;
    request.Filter = "Map files (*.map)|*.map";
    for (const auto& c : cases) {
        request.DefaultExt = c.DefaultExt;
        SetFileDialogHook([&](const TFileDialogRequest& asked, std::string& name) {
            EXPECT_EQ(asked.Filter, request.Filter);
            name = c.Answer;
            return !name.empty();
        });
        std::string name = "unchanged";
        EXPECT_EQ(ShowFileDialog(request, name), c.Chosen) << c.Answer;
        EXPECT_EQ(name, c.Name);
    }
    SetFileDialogHook(nullptr);
    std::string name = "unchanged";
    EXPECT_FALSE(ShowFileDialog(request, name)); // no user interface: cancelled
    EXPECT_EQ(name, "unchanged");
}

// The text typed comes back on OK; a cancel, or no user interface, leaves the value as it was.
TEST(Dialogs, InputQueryAnswersTheTextTypedOnOk)
{
    TInputQueryRequest request;
    request.Prompt = "Map id:";
    std::string value = "unchanged";
    EXPECT_FALSE(InputQuery(request, value)); // no user interface
    EXPECT_EQ(value, "unchanged");
    for (const bool ok : {false, true}) {
        SetInputQueryHook([&](const TInputQueryRequest& asked, std::string& typed) {
            EXPECT_EQ(asked.Prompt, "Map id:");
            typed = "cave";
            return ok;
        });
        EXPECT_EQ(InputQuery(request, value), ok);
        EXPECT_EQ(value, ok ? "cave" : "unchanged");
    }
    SetInputQueryHook(nullptr);
}

TEST(Dialogs, MessageTextIsWrappedInsideTheBox)
{
    const struct {
        const char* Text;
        std::size_t Width;
        const char* Wrapped;
    } cases[] = {
        {"short text", 20, "short text"},
        {"the saved game cannot be stored", 12, "the saved\ngame cannot\nbe stored"},
        {"line one\nline two", 40, "line one\nline two"},                    // its own breaks stay
        {"/home/player/saves/chsave2.sav, line 2", 10, "/home/play\ner/saves/c\nhsave2.sav\n, line 2"},
        {"a  b", 1, "a\nb"},                                                  // blanks do not start or end a line
        {"äöüäöü", 4, "äöüä\nöü"},                                           // characters, not bytes
    };
    for (const auto& c : cases) EXPECT_EQ(WrapMessageText(c.Text, c.Width), c.Wrapped) << c.Text;
}
