// The keys on the program's message boxes, every button row with every default: Return presses the button drawn as
// the default, also after Tab moved it; Esc and the title bar's close press Cancel, or do nothing where the box has
// none; the key that answers a box never reaches the window under it.
#include "ControlWidget.h"
#include "Dialogs.h"
#include "Forms.h"

#include <gtest/gtest.h>

#include <QtCore/QTimer>
#include <QtGui/QKeyEvent>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QApplication>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QPushButton>

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

// The answer of a box's button, read from the box as it stands.
TModalResult AnswerOf(QMessageBox& box, QAbstractButton* button)
{
    switch (box.standardButton(button)) {
    case QMessageBox::Yes: return mrYes;
    case QMessageBox::No: return mrNo;
    case QMessageBox::Cancel: return mrCancel;
    default: return mrOk;
    }
}

// The buttons the box draws as its default (one, where it draws it right).
std::vector<TModalResult> DrawnDefaults(QMessageBox& box)
{
    std::vector<TModalResult> drawn;
    for (QAbstractButton* button : box.buttons())
        if (auto* push = qobject_cast<QPushButton*>(button); push && push->isDefault()) drawn.push_back(AnswerOf(box, push));
    return drawn;
}

void SendKey(QWidget* to, QEvent::Type type, int key)
{
    QKeyEvent event(type, key, Qt::NoModifier);
    QCoreApplication::sendEvent(to, &event);
}

// What happened to a box answered by one way of a user's.
struct TOutcome {
    std::vector<TModalResult> drawnBefore, drawnAfterTab;
    bool waited = false; // still shown after the way was taken
    TModalResult answer = mrOk;
};

// Shows the request on the screen and, once it is up, takes the way on it; a box that waits is then answered by
// its drawn default's click.
TOutcome Answer(const TMessageBoxRequest& request, const std::function<void(QMessageBox&)>& way)
{
    TOutcome outcome;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || !box->isVisible()) return;
        poll.stop();
        outcome.drawnBefore = DrawnDefaults(*box);
        way(*box);
        outcome.waited = box->isVisible();
        if (outcome.waited)
            for (QAbstractButton* button : box->buttons())
                if (auto* push = qobject_cast<QPushButton*>(button); push && push->isDefault()) push->click();
    });
    poll.start(5);
    outcome.answer = ShowScreenMessageBox(request);
    return outcome;
}

QWidget* KeyTarget(QMessageBox& box) { return box.focusWidget() ? box.focusWidget() : &box; }

} // namespace

TEST(MessageBoxKeys, ReturnPressesTheDrawnDefaultAndEscCancelsOrWaits)
{
    // A window under the boxes that counts the keys let go in it.
    TForm under(nullptr);
    under.Show();
    QWidget* underWidget = TControlWidget::Of(&under);
    ASSERT_NE(underWidget, nullptr);
    std::vector<uint16_t> ups;
    under.OnKeyUp = [&](TObject*, uint16_t& Key, TShiftState) { ups.push_back(Key); };
    // A key pressed and let go in the window itself reaches it.
    SendKey(underWidget, QEvent::KeyPress, Qt::Key_Escape);
    SendKey(underWidget, QEvent::KeyRelease, Qt::Key_Escape);
    ASSERT_EQ(ups.size(), 1u) << "a key of the window's own";
    ups.clear();

    int walked = 0;
    for (const TMsgDlgButtons row : cMessageBoxButtonRows) {
        const std::vector<TModalResult> answers = MessageBoxAnswers(row);
        const bool hasCancel = std::find(answers.begin(), answers.end(), mrCancel) != answers.end();
        for (const TModalResult byDefault : {mrOk, mrYes, mrNo, mrCancel}) {
            SCOPED_TRACE("row " + std::to_string(row) + ", default " + std::to_string(byDefault));
            ++walked;
            TMessageBoxRequest request;
            request.Text = "Go on?";
            request.Buttons = row;
            request.Default = byDefault;
            const TModalResult expectedDefault = ReturnAnswer(request);

            // Return, its release landing on the window under the box once the box has gone.
            const TOutcome returned = Answer(request, [&](QMessageBox& box) {
                SendKey(KeyTarget(box), QEvent::KeyPress, Qt::Key_Return);
                SendKey(underWidget, QEvent::KeyRelease, Qt::Key_Return);
            });
            EXPECT_EQ(returned.drawnBefore, std::vector<TModalResult>{expectedDefault}) << "the default drawn";
            EXPECT_FALSE(returned.waited);
            EXPECT_EQ(returned.answer, expectedDefault) << "Return presses what is drawn";

            // Tab moves the default, drawn where it goes; Return presses that one.
            if (answers.size() > 1) {
                TOutcome tabbed = Answer(request, [&](QMessageBox& box) {
                    SendKey(KeyTarget(box), QEvent::KeyPress, Qt::Key_Tab);
                    QApplication::processEvents();
                    const std::vector<TModalResult> drawn = DrawnDefaults(box);
                    SendKey(KeyTarget(box), QEvent::KeyPress, Qt::Key_Return);
                    SendKey(underWidget, QEvent::KeyRelease, Qt::Key_Return);
                    ASSERT_EQ(drawn.size(), 1u);
                    EXPECT_NE(drawn.front(), expectedDefault) << "Tab moved the default";
                    EXPECT_FALSE(box.isVisible());
                    EXPECT_EQ(AnswerOf(box, box.clickedButton()), drawn.front()) << "Return presses what is drawn";
                });
                EXPECT_FALSE(tabbed.waited);
            }

            // Esc and the title bar's close: Cancel, or the box waits.
            const std::pair<const char*, std::function<void(QMessageBox&)>> backOuts[] = {
                {"Esc",
                 [&](QMessageBox& box) {
                     SendKey(KeyTarget(box), QEvent::KeyPress, Qt::Key_Escape);
                     if (!box.isVisible()) SendKey(underWidget, QEvent::KeyRelease, Qt::Key_Escape);
                 }},
                {"close", [](QMessageBox& box) { box.close(); }},
            };
            for (const auto& [name, way] : backOuts) {
                const TOutcome backed = Answer(request, way);
                EXPECT_EQ(backed.waited, !hasCancel) << name;
                EXPECT_EQ(backed.answer, hasCancel ? mrCancel : expectedDefault) << name;
                EXPECT_EQ(EscapeAnswer(request).has_value(), hasCancel);
            }
        }
    }
    EXPECT_EQ(walked, 16);
    EXPECT_TRUE(ups.empty()) << "a key that answered a box reached the window under it: " << ups.front();
}

// A caption given for an answer's button stands on that button; the others keep their standard captions.
TEST(MessageBoxKeys, CaptionsNameTheButtonsTheirAnswersGive)
{
    TMessageBoxRequest request;
    request.Text = "Two works are not saved.";
    request.Buttons = mbsYesNoCancel;
    request.Default = mrYes;
    request.Captions = {{mrYes, "Save all"}, {mrNo, "Drop all"}};
    std::vector<std::pair<TModalResult, std::string>> shown;
    const TOutcome outcome = Answer(request, [&](QMessageBox& box) {
        for (QAbstractButton* button : box.buttons()) shown.emplace_back(AnswerOf(box, button), button->text().toStdString());
        box.button(QMessageBox::No)->click();
    });
    EXPECT_EQ(outcome.answer, mrNo);
    std::sort(shown.begin(), shown.end());
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_EQ(shown[0], std::make_pair(mrYes, std::string("Save all")));
    EXPECT_EQ(shown[1], std::make_pair(mrNo, std::string("Drop all")));
    EXPECT_EQ(shown[2].first, mrCancel);
    EXPECT_NE(shown[2].second.find("Cancel"), std::string::npos);
}
