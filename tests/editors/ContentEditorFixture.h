// The content editors (items, perks, texts, monster list, variables) over a small data folder of their own: the
// tables reset around each test, `gamedir` at an empty temporary folder the test fills, the message boxes shown
// kept by their text and the questions answered as the test queues. The editor windows stay unshown: their
// controls keep values and run handlers without widgets.
#pragma once

#include "UGH_data.h"
#include "UGH_tables.h"

#include "Dialogs.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

class ContentEditorFixture : public ::testing::Test {
protected:
    // The game's language is set before the windows of a derived fixture are made: they take it as their default.
    ContentEditorFixture() { lng = "en"; }

    void SetUp() override
    {
        ResetGameTables();
        gamedir = folder.path.string();
        lng = "en";
        SetMessageBoxHook([this](const TMessageBoxRequest& request) {
            messages.push_back(request.Text);
            if (answers.empty()) return request.Default;
            const TModalResult answer = answers.front();
            answers.pop_front();
            return answer;
        });
    }
    void TearDown() override
    {
        SetMessageBoxHook(nullptr);
        ResetGameTables();
        gamedir.clear();
    }

    // Writes the lines, each ended by CR LF, to name in the folder.
    void WriteLines(const std::string& name, const std::vector<std::string>& lines) const
    {
        std::string text;
        for (const std::string& line : lines) text += line + "\r\n";
        folder.Write(name, text);
    }
    // Files of records that other records name (a card an item teaches), so that the game reads them: each holds
    // only a line.
    void WriteRecordFiles(const std::vector<std::string>& names) const
    {
        for (const std::string& name : names) folder.Write(name, "0\r\n");
    }
    // The lines of a file in the folder, as the game reads them.
    std::vector<std::string> ReadLines(const std::string& name) const
    {
        TLineBuffer buffer;
        buffer.LoadFromFile((folder.path / name).string());
        std::vector<std::string> lines;
        for (int i = 0; i < buffer.Count(); ++i) lines.push_back(buffer.ReadTextLine(i));
        return lines;
    }

    TempFolder folder;
    // The message boxes shown during the test, by their text.
    std::vector<std::string> messages;
    // The answers the next questions get, in order; a question beyond them takes its default.
    std::deque<TModalResult> answers;
};
