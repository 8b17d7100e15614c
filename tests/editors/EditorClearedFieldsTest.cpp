// Every field of every editor window that may be left empty, read from the windows' record tables (the fields whose
// value is their text: texts, memos, numbers that may be none): emptied, saved where the program keeps it and read
// again, as the editor reads it from the files, it shows empty. A field whose save refuses it empty (a name the game
// shows) names itself in the refusal; a text field the walk cannot empty or reach fails it. The names the game draws
// take one rule in every editor.
#include "AllEditorsFixture.h"

#include "UGH_editwork.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <functional>
#include <iostream>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace {

// The text a control shows, as the user sees it; none for a control whose text the walk cannot read.
std::optional<std::string> TextOf(const TWinControl* control)
{
    if (const auto* memo = dynamic_cast<const TMemo*>(control)) return memo->Text();
    if (const auto* combo = dynamic_cast<const TComboBox*>(control)) return combo->Text();
    if (const auto* box = dynamic_cast<const TEdit*>(control)) return box->Text();
    return std::nullopt;
}

// The user types text into the control in place of what it shows.
void Type(TWinControl* control, const std::string& text)
{
    if (auto* memo = dynamic_cast<TMemo*>(control)) memo->SetText(text);
    else if (auto* combo = dynamic_cast<TComboBox*>(control)) combo->SetText(text);
    else if (auto* box = dynamic_cast<TEdit*>(control)) box->SetText(text);
}

// A value the field takes, to fill one that is empty before it is emptied: a number within its range, or a word.
std::string Filled(const TBoundControl& control)
{
    if (control.Whole) return std::to_string(control.Range.Lo <= 1 && control.Range.Hi >= 1 ? 1 : control.Range.Lo);
    return "filled";
}

class EditorClearedFields : public AllEditorsFixture {
protected:
    void SetUp() override
    {
        AllEditorsFixture::SetUp();
        editor->FormShow(editor.get());
        // What the running game holds (the variables) is kept in play.
        ingame = true;
        mmmode = false;
    }

    // Saves the work as the user does: its own saves, and for work on the level the map's save after them. False when
    // a save did not happen (a refused box, said in a message).
    bool Save(TEditorWork& work)
    {
        bool saved = work.SaveChanged();
        if (saved && work.OfTheLevel())
            for (TEditorWork* map : EditorWorks(*editor)) saved = map->SaveChanged() && saved;
        return saved;
    }

    // The record read again from where the program keeps it: the level read from its map file (which the open editors
    // show), the window shown anew, the first key of each record of the work loaded (a description goes with the
    // item shown), and what the record shows only once a file is chosen shown again.
    void Reopen(TForm& window, TEditorWork& work, TRecordPart& record)
    {
        if (work.OfTheLevel()) LoadMap(GamePath("\\levels\\startmap.map"));
        window.Hide();
        window.Show();
        for (const TRecordPart* each : work.Records()) ShowFirstRecord(*each);
        // The fields a record shows only once the user chose a file for it, and how he does: the map's script memo
        // shows the script of a cell once "load" read it (cell 4, 1 of the start map has one).
        const std::map<TWinControl*, std::function<void()>> shownOnceChosen{{editor->ScrMemo, [] {
                                                                                 edcurx = 4, edcury = 1;
                                                                                 Form2->SpeedButton1->Click();
                                                                             }}};
        for (const auto& [control, show] : shownOnceChosen)
            for (const TBoundControl& bound : record.Controls())
                if (bound.Control == control) show();
    }
};

// The windows walked in shares, so that each test stays short under load: window i in share i % cShares.
constexpr int cShares = 6;

class EditorClearedFieldsShare : public EditorClearedFields, public testing::WithParamInterface<int> {};

INSTANTIATE_TEST_SUITE_P(Windows, EditorClearedFieldsShare, testing::Range(0, cShares));

TEST_P(EditorClearedFieldsShare, EveryFieldThatMayBeEmptySavesEmptyAndReadsBackEmpty)
{
    // The text fields of every window's records, field i in share i % cShares.
    struct TTextField {
        TForm* Window;
        TEditorWork* Work;
        TRecordPart* Record;
        std::size_t Index;
    };
    std::vector<TTextField> fields;
    for (TForm* window : EditorWindows())
        for (TEditorWork* work : EditorWorks(*window))
            for (TRecordPart* record : work->Records()) {
                const std::vector<TBoundControl> controls = record->Controls();
                for (std::size_t c = 0; c < controls.size(); ++c)
                    if (controls[c].Role == TBoundRole::Field && controls[c].Text)
                        fields.push_back({window, work, record, c});
            }
    ASSERT_GT(fields.size(), static_cast<std::size_t>(GetParam())) << "the share finds no field";
    std::vector<std::string> cleared, refused;
    for (std::size_t i = static_cast<std::size_t>(GetParam()); i < fields.size(); i += cShares) {
        const auto& [window, work, record, index] = fields[i];
        Reopen(*window, *work, *record);
        const TBoundControl control = record->Controls()[index];
        const std::string name = window->Caption() + ": " + control.Caption;
        SCOPED_TRACE(name);
        ASSERT_TRUE(control.Shown) << "a field the walk cannot reach: the record shows it only in a state the walk "
                                      "does not bring about";
        ASSERT_TRUE(TextOf(control.Control)) << "a text field whose text the walk cannot set";
        messages.clear();
        answers.clear();
        // The field holds something to clear: what it shows, else a value typed and saved.
        if (TextOf(control.Control)->empty()) {
            Type(control.Control, Filled(control));
            ASSERT_TRUE(Save(*work)) << testing::PrintToString(messages);
            Reopen(*window, *work, *record);
            ASSERT_EQ(*TextOf(control.Control), Filled(control));
        }
        Type(control.Control, "");
        messages.clear();
        if (!Save(*work)) {
            // Refused empty, naming the field; nothing changes.
            ASSERT_FALSE(messages.empty());
            EXPECT_THAT(messages.front(), testing::StartsWith(control.Caption + ": ")) << name;
            refused.push_back(name);
            record->Drop();
            continue;
        }
        Reopen(*window, *work, *record);
        EXPECT_EQ(*TextOf(control.Control), "") << "emptied and saved, read again it shows that";
        cleared.push_back(name);
    }
    EXPECT_FALSE(cleared.empty() && refused.empty()) << "the share walked no field";
    std::cout << "Cleared: " << testing::PrintToString(cleared) << "\nRefused empty: " << testing::PrintToString(refused)
              << "\n";
}

// Every name the game draws, in every editor window that names a thing (the name fields of the windows' record
// tables), takes one rule: a name of 20 characters is saved and read back; one of 21, a name that is no plain name
// ("..", "a/b", "a\\b"), blanks and a character the game's font does not draw are refused by the save, in the same
// words, naming the box.
TEST_F(EditorClearedFields, EveryEditorTakesTheNamesTheGameDrawsByOneRule)
{
    const std::string accepts = "a name of 1 to 20 characters that the game's font draws, without \"/\" or \"\\\", "
                                "not \".\" or \"..\"";
    std::set<std::string> windows;
    for (TForm* window : EditorWindows())
        for (TEditorWork* work : EditorWorks(*window))
            for (TRecordPart* record : work->Records())
                for (const TBoundControl& control : record->Controls()) {
                    if (!control.ShownName) continue;
                    SCOPED_TRACE(window->Caption() + ": " + control.Caption);
                    windows.insert(window->Caption());
                    Reopen(*window, *work, *record);
                    for (const std::string& bad : {std::string(21, 'x'), std::string(".."), std::string("a/b"),
                                                   std::string("a\\b"), std::string("   "),
                                                   std::string("Rat \xE5\x8C\x97")}) {
                        SCOPED_TRACE("\"" + bad + "\"");
                        Type(control.Control, bad);
                        messages.clear();
                        EXPECT_FALSE(Save(*work));
                        ASSERT_FALSE(messages.empty());
                        EXPECT_THAT(messages.front(), testing::StartsWith(control.Caption + ": " + accepts));
                        record->Drop();
                    }
                    const std::string longest = "Twenty letters name.";
                    Type(control.Control, longest);
                    messages.clear();
                    ASSERT_TRUE(Save(*work)) << testing::PrintToString(messages);
                    Reopen(*window, *work, *record);
                    EXPECT_EQ(*TextOf(control.Control), longest);
                }
    // The card, character, item and perk editors name their records.
    EXPECT_GE(windows.size(), 4u) << testing::PrintToString(windows);
}

} // namespace
