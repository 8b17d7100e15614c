// The keys on every kind of form the program shows: the message boxes (every button row with every default), the text
// question, the open and save dialogs, the font dialog and its colour dialog, and a form with buttons of its own.
// What each key should do is read from the form as it is drawn: Return presses the button drawn lit, also after Tab
// took the light; Esc and the title bar's close press the button captioned Cancel, or the one button of a notice, and
// where the form draws neither, do nothing: the form waits. The key that answers a form never reaches the window
// under it.
#include "ControlWidget.h"
#include "Dialogs.h"
#include "Forms.h"
#include "StdCtrls.h"

#include "TempFolder.h"

#include <gtest/gtest.h>

#include <QtCore/QTimer>
#include <QtGui/QCloseEvent>
#include <QtGui/QKeyEvent>
#include <QtGui/QWindow>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QApplication>
#include <QtWidgets/QColorDialog>
#include <QtWidgets/QDialog>
#include <QtWidgets/QDialogButtonBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QPushButton>

#include <algorithm>
#include <fstream>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace {

void SendKey(QWidget* to, QEvent::Type type, int key)
{
    QKeyEvent event(type, key, Qt::NoModifier);
    QCoreApplication::sendEvent(to, &event);
}

// The close the window system sends when the title bar's close button is pressed.
void CloseByTitleBar(QWidget& form)
{
    QCloseEvent close;
    QCoreApplication::sendEvent(form.windowHandle(), &close);
}

QWidget* KeyTarget(QWidget& form) { return form.focusWidget() ? form.focusWidget() : &form; }

std::string CaptionOf(const QAbstractButton* button)
{
    return button ? button->text().remove(QLatin1Char('&')).toStdString() : std::string("(none)");
}

// A form's push buttons as it draws them: shown ones only.
std::vector<QPushButton*> DrawnButtons(QWidget& form)
{
    std::vector<QPushButton*> buttons;
    for (QPushButton* button : form.findChildren<QPushButton*>())
        if (button->window() == &form && button->isVisible()) buttons.push_back(button);
    return buttons;
}

// The roles as a user reads them off the form: the buttons drawn lit, and the way back: the button captioned
// Cancel, else the one button of a notice, else none.
struct TDrawnRoles {
    std::vector<QPushButton*> lit;
    QPushButton* back = nullptr;
};

TDrawnRoles ReadRoles(QWidget& form)
{
    TDrawnRoles roles;
    const std::vector<QPushButton*> buttons = DrawnButtons(form);
    for (QPushButton* button : buttons) {
        if (button->isDefault()) roles.lit.push_back(button);
        if (CaptionOf(button) == "Cancel") roles.back = button;
    }
    if (!roles.back && buttons.size() == 1) roles.back = buttons.front();
    return roles;
}

// What one way of a user's did on a form: the buttons drawn lit and the way back before it (their captions), the
// buttons it pressed, and whether the form still waits.
struct TOutcome {
    std::vector<std::string> lit;
    std::string back;
    std::vector<std::string> pressed;
    bool waited = false;
    std::string told;     // what the form's caller was told
    std::string expected; // what the button pressed tells
};

// A kind of form: shows it and says what its caller was told; and what a press of each button tells. Where another
// form comes up first (the font dialog before its colour dialog), ready tells the kind's own form, made ready to be
// answered.
struct TFormKind {
    std::string name;
    std::function<std::string()> show;
    std::function<std::string(QDialog&, QAbstractButton*)> tells;
    std::function<bool(QDialog&)> ready = {};
};

// Shows the form and, once it is up, takes the way on it; a form that waits is then answered by its lit button.
TOutcome Answer(const TFormKind& kind, const std::function<void(QDialog&)>& way)
{
    TOutcome outcome;
    QTimer poll;
    std::vector<QMetaObject::Connection> connections;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible() || (kind.ready && !kind.ready(*dialog))) return;
        poll.stop();
        const TDrawnRoles before = ReadRoles(*dialog);
        for (const QPushButton* button : before.lit) outcome.lit.push_back(CaptionOf(button));
        if (before.back) outcome.back = CaptionOf(before.back);
        for (QPushButton* button : DrawnButtons(*dialog))
            connections.push_back(QObject::connect(button, &QAbstractButton::clicked, [&outcome, dialog, button, &kind] {
                outcome.pressed.push_back(CaptionOf(button));
                outcome.expected = kind.tells(*dialog, button);
            }));
        way(*dialog);
        outcome.waited = dialog->isVisible();
        for (const QMetaObject::Connection& connection : connections) QObject::disconnect(connection);
        if (!outcome.waited) return;
        const TDrawnRoles now = ReadRoles(*dialog);
        if (!now.lit.empty()) now.lit.front()->click();
        if (dialog->isVisible()) dialog->reject();
    });
    poll.start(5);
    outcome.told = kind.show();
    return outcome;
}

// Every way a user answers a form by the keyboard or its title bar, each checked against the roles the form draws.
void WalkTheKeys(const TFormKind& kind, QWidget* under)
{
    SCOPED_TRACE(kind.name);
    // Return, its release landing on the window under the form once the form has gone.
    const TOutcome returned = Answer(kind, [&](QDialog& dialog) {
        SendKey(KeyTarget(dialog), QEvent::KeyPress, Qt::Key_Return);
        SendKey(under, QEvent::KeyRelease, Qt::Key_Return);
    });
    ASSERT_EQ(returned.lit.size(), 1u) << "one button drawn lit";
    EXPECT_EQ(returned.pressed, returned.lit)
        << "Return presses what is drawn lit";
    EXPECT_FALSE(returned.waited);
    EXPECT_EQ(returned.told, returned.expected);

    // Tab takes the light where it goes (or leaves it); Return presses what is lit then.
    std::string litAfterTab;
    const TOutcome tabbed = Answer(kind, [&](QDialog& dialog) {
        SendKey(KeyTarget(dialog), QEvent::KeyPress, Qt::Key_Tab);
        QApplication::processEvents();
        const TDrawnRoles now = ReadRoles(dialog);
        ASSERT_EQ(now.lit.size(), 1u) << "one button drawn lit after Tab";
        litAfterTab = CaptionOf(now.lit.front());
        SendKey(KeyTarget(dialog), QEvent::KeyPress, Qt::Key_Return);
        SendKey(under, QEvent::KeyRelease, Qt::Key_Return);
    });
    EXPECT_EQ(tabbed.pressed, std::vector<std::string>{litAfterTab}) << "after Tab";
    // A button that gives no answer (the colour dialog's own tools) leaves the form waiting.
    EXPECT_EQ(tabbed.waited, tabbed.expected.empty()) << "after Tab";
    if (!tabbed.waited) {
        EXPECT_EQ(tabbed.told, tabbed.expected);
    }

    // Esc and the title bar's close: the way back the form draws, or the form waits.
    const std::pair<const char*, std::function<void(QDialog&)>> backOuts[] = {
        {"Esc",
         [&](QDialog& dialog) {
             SendKey(KeyTarget(dialog), QEvent::KeyPress, Qt::Key_Escape);
             if (!dialog.isVisible()) SendKey(under, QEvent::KeyRelease, Qt::Key_Escape);
         }},
        {"the title bar's close", [](QDialog& dialog) { CloseByTitleBar(dialog); }},
    };
    for (const auto& [name, way] : backOuts) {
        const TOutcome backed = Answer(kind, way);
        if (!backed.back.empty()) {
            EXPECT_EQ(backed.pressed, std::vector<std::string>{backed.back}) << name;
            EXPECT_FALSE(backed.waited) << name;
            EXPECT_EQ(backed.told, backed.expected) << name;
        } else {
            EXPECT_TRUE(backed.waited) << name << " closed a question that has no way back";
            EXPECT_TRUE(backed.pressed.empty()) << name << " pressed " << backed.pressed.front();
        }
    }
}

// A window under the forms that counts the keys let go in it.
struct TWindowUnder {
    TWindowUnder()
    {
        form.Show();
        widget = TControlWidget::Of(&form);
        form.OnKeyUp = [this](TObject*, uint16_t& Key, TShiftState) { ups.push_back(Key); };
    }
    TForm form{nullptr};
    QWidget* widget = nullptr;
    std::vector<uint16_t> ups;
};

TModalResult AnswerOf(QMessageBox& box, QAbstractButton* button)
{
    switch (box.standardButton(button)) {
    case QMessageBox::Yes: return mrYes;
    case QMessageBox::No: return mrNo;
    case QMessageBox::Cancel: return mrCancel;
    default: return mrOk;
    }
}

// What a dialog with a button box tells its caller for a button: taken, or cancelled; nothing for a button outside
// the box, which gives no answer.
std::string AcceptedOrNot(QDialog& dialog, QAbstractButton* button)
{
    for (QDialogButtonBox* box : dialog.findChildren<QDialogButtonBox*>())
        if (box->buttons().contains(button))
            return box->buttonRole(button) == QDialogButtonBox::AcceptRole ? "taken" : "cancelled";
    return {};
}

} // namespace

TEST(FormKeys, MessageBoxesOfEveryRowAndDefault)
{
    TWindowUnder under;
    ASSERT_NE(under.widget, nullptr);
    // A key pressed and let go in the window itself reaches it.
    SendKey(under.widget, QEvent::KeyPress, Qt::Key_Escape);
    SendKey(under.widget, QEvent::KeyRelease, Qt::Key_Escape);
    ASSERT_EQ(under.ups.size(), 1u) << "a key of the window's own";
    under.ups.clear();

    for (const TMsgDlgButtons row : cMessageBoxButtonRows)
        for (const TModalResult byDefault : {mrOk, mrYes, mrNo, mrCancel}) {
            TMessageBoxRequest request;
            request.Text = "Go on?";
            request.Buttons = row;
            request.Default = byDefault;
            WalkTheKeys({"row " + std::to_string(row) + ", default " + std::to_string(byDefault),
                         [request] { return std::to_string(ShowScreenMessageBox(request)); },
                         [](QDialog& dialog, QAbstractButton* button) {
                             return std::to_string(AnswerOf(static_cast<QMessageBox&>(dialog), button));
                         }},
                        under.widget);
        }
    EXPECT_TRUE(under.ups.empty()) << "a key that answered a box reached the window under it: " << under.ups.front();
}

// The text question, the open and save dialogs, the font dialog and its colour dialog, as the program installs them.
TEST(FormKeys, TheTextFileAndFontDialogs)
{
    TWindowUnder under;
    TempFolder folder;
    const std::string existing = (folder.path / "old.map").string();
    std::ofstream(existing) << "map";
    InstallScreenDialogs();
    const auto taken = [](bool ok) { return std::string(ok ? "taken" : "cancelled"); };
    const TFormKind kinds[] = {
        {"text question",
         [&] {
             std::string value = "Ann";
             return taken(InputQuery({"Name", "Your name:", "Ann"}, value));
         },
         AcceptedOrNot},
        {"open dialog",
         [&] {
             std::string name;
             return taken(ShowFileDialog({fdOpen, "Open", "Map files (*.map)|*.map", "map", existing}, name));
         },
         AcceptedOrNot},
        {"save dialog",
         [&] {
             std::string name;
             return taken(ShowFileDialog({fdSave, "Save", "Map files (*.map)|*.map", "map",
                                          (folder.path / "new.map").string()},
                                         name));
         },
         AcceptedOrNot},
        {"font dialog",
         [&] {
             TDialogFont font{"Arial", -12, 0, 0};
             return taken(ShowFontDialog(font));
         },
         AcceptedOrNot},
        {"colour dialog",
         [&] {
             // Opened by the font dialog's Colour... button; the colour it gave shows in the font dialog's sample.
             std::string told;
             QTimer open;
             QObject::connect(&open, &QTimer::timeout, [&] {
                 auto* font = qobject_cast<QDialog*>(QApplication::activeModalWidget());
                 if (!font || !font->findChild<QPushButton*>("colour")) return;
                 open.stop();
                 font->findChild<QPushButton*>("colour")->click();
                 told = taken(font->findChild<QLabel*>("sample")->palette().color(QPalette::WindowText) == Qt::red);
                 font->reject();
             });
             open.start(5);
             TDialogFont font{"Arial", -12, 0, 0};
             ShowFontDialog(font);
             return told;
         },
         AcceptedOrNot,
         [](QDialog& dialog) {
             // A colour other than the font's, which the sample shows once the dialog gives it.
             auto* picker = qobject_cast<QColorDialog*>(&dialog);
             if (picker) picker->setCurrentColor(Qt::red);
             return picker != nullptr;
         }},
    };
    for (const TFormKind& kind : kinds) WalkTheKeys(kind, under.widget);
    SetMessageBoxHook(nullptr);
    SetSavePictureDialogHook(nullptr);
    SetFileDialogHook(nullptr);
    SetInputQueryHook(nullptr);
    SetFontDialogHook(nullptr);
    EXPECT_TRUE(under.ups.empty()) << "a key that answered a dialog reached the window under it: " << under.ups.front();
}

// A form of the program's own with a default and a cancel among its buttons: Return presses the button drawn lit
// from an edit box and wherever the focus takes the light; Esc presses Cancel. A form with no button of a role keeps
// the key for itself, unless it closes as its cancel.
TEST(FormKeys, AFormWithButtonsOfItsOwn)
{
    TForm form(nullptr);
    form.SetClientWidth(300);
    form.SetClientHeight(120);
    auto* edit = new TEdit(&form);
    edit->SetParent(&form);
    edit->SetBounds(8, 8, 200, 23);
    std::vector<std::string> pressed;
    std::vector<TButton*> buttons;
    for (const char* caption : {"Apply", "Cancel", "OK"}) {
        auto* button = new TButton(&form);
        button->SetParent(&form);
        button->SetBounds(8 + 90 * static_cast<int32_t>(buttons.size()), 80, 80, 25);
        button->SetCaption(caption);
        button->OnClick = [&pressed, caption](TObject*) { pressed.push_back(caption); };
        buttons.push_back(button);
    }
    buttons[1]->SetCancel(true);
    buttons[2]->SetDefault(true);
    std::vector<uint16_t> downs;
    form.OnKeyDown = [&](TObject*, uint16_t& Key, TShiftState) { downs.push_back(Key); };
    form.SetKeyPreview(true);
    form.Show();
    QWidget* window = TControlWidget::Of(&form);
    ASSERT_NE(window, nullptr);

    struct TCase {
        TWinControl* focus;
        int key;
    };
    const TCase cases[] = {{edit, Qt::Key_Return}, {buttons[0], Qt::Key_Return}, {buttons[1], Qt::Key_Return},
                           {buttons[2], Qt::Key_Return}, {edit, Qt::Key_Escape}, {buttons[0], Qt::Key_Escape}};
    for (const TCase& c : cases) {
        c.focus->SetFocus();
        QApplication::processEvents();
        const TDrawnRoles drawn = ReadRoles(*window);
        SCOPED_TRACE("focus on " + CaptionOf(qobject_cast<QAbstractButton*>(window->focusWidget())) + ", key " +
                     std::to_string(c.key));
        ASSERT_EQ(drawn.lit.size(), 1u) << "one button drawn lit";
        pressed.clear();
        SendKey(KeyTarget(*window), QEvent::KeyPress, c.key);
        const QPushButton* expected = c.key == Qt::Key_Return ? drawn.lit.front() : drawn.back;
        EXPECT_EQ(pressed, std::vector<std::string>{CaptionOf(expected)});
    }
    EXPECT_EQ(downs.size(), std::size(cases)) << "the form previews every key first";

    // Without a default or a cancel the keys are the form's own: nothing is pressed, nothing is drawn lit.
    buttons[1]->SetCancel(false);
    buttons[2]->SetDefault(false);
    buttons[2]->SetFocus();
    QApplication::processEvents();
    EXPECT_TRUE(ReadRoles(*window).lit.empty());
    pressed.clear();
    for (const int key : {Qt::Key_Return, Qt::Key_Escape}) SendKey(KeyTarget(*window), QEvent::KeyPress, key);
    EXPECT_TRUE(pressed.empty()) << pressed.front();

    // A window that closes as its cancel (an editor window): Esc from its edit box closes it, asking first as its
    // close does; a button of its own in the cancel role goes before.
    form.SetClosesAsCancel(true);
    int asked = 0;
    form.OnCloseQuery = [&](TObject*, bool& CanClose) { CanClose = ++asked > 1; };
    for (const bool closes : {false, true}) {
        edit->SetFocus();
        QApplication::processEvents();
        SendKey(KeyTarget(*window), QEvent::KeyPress, Qt::Key_Escape);
        EXPECT_EQ(form.Visible(), !closes);
    }
    EXPECT_EQ(asked, 2);
    form.Show();
    buttons[1]->SetCancel(true);
    edit->SetFocus();
    QApplication::processEvents();
    SendKey(KeyTarget(*window), QEvent::KeyPress, Qt::Key_Escape);
    EXPECT_EQ(pressed, std::vector<std::string>{"Cancel"});
    EXPECT_TRUE(form.Visible());
}

// A caption given for an answer's button stands on that button; the others keep their standard captions.
TEST(FormKeys, CaptionsNameTheButtonsTheirAnswersGive)
{
    TMessageBoxRequest request;
    request.Text = "Two works are not saved.";
    request.Buttons = mbsYesNoCancel;
    request.Default = mrYes;
    request.Captions = {{mrYes, "Save all"}, {mrNo, "Drop all"}};
    std::vector<std::pair<TModalResult, std::string>> shown;
    const TFormKind kind{"captions", [&] { return std::to_string(ShowScreenMessageBox(request)); },
                         [](QDialog&, QAbstractButton*) { return std::string(); }};
    const TOutcome outcome = Answer(kind, [&](QDialog& dialog) {
        auto& box = static_cast<QMessageBox&>(dialog);
        for (QAbstractButton* button : box.buttons()) shown.emplace_back(AnswerOf(box, button), CaptionOf(button));
        box.button(QMessageBox::No)->click();
    });
    EXPECT_EQ(outcome.told, std::to_string(mrNo));
    std::sort(shown.begin(), shown.end());
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_EQ(shown[0], std::make_pair(mrYes, std::string("Save all")));
    EXPECT_EQ(shown[1], std::make_pair(mrNo, std::string("Drop all")));
    EXPECT_EQ(shown[2], std::make_pair(mrCancel, std::string("Cancel")));
}
