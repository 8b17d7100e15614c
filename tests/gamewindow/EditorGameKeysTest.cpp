// The keys pressed into the editor windows, each window opened as the user opens it: the game's keys, pressed as a
// player does who thinks the game has the keyboard, are taken by the window itself and edit nothing (the map editor
// moves its cursor by the arrows); Esc in any box of a window closes it, asking about its work first. The keys go
// through the X server, as the keyboard's do.
#include "EditorsMenu.h"
#include "FontDialog.h"
#include "GamePlay.h"
#include "MachineSkip.h"
#include "UGH_editfields.h"
#include "UGH_gamestate.h"
#include "XServer.h"
#include "UGH_data.h"
#include "UGH_levelplay.h"
#include "UGH_fieldbindings.h"
#include "UGH_tables.h"
#include "UGH_unsavedwork.h"
#include "UGHmapedit.h"
#include "Dialogs.h"
#include "Forms.h"
#include "ProcessUntil.h"
#include "VirtualKeys.h"
#include "Windows.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QtCore/QAbstractNativeEventFilter>
#include <QtCore/QCoreApplication>
#include <QtCore/QPointer>
#include <QtCore/QTimer>
#include <QtGui/QWindow>
#include <QtWidgets/QApplication>
#include <QtWidgets/QDialog>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QPushButton>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <initializer_list>
#include <tuple>
#include <utility>
#include <vector>

#include <dlfcn.h>

// Before Xlib, whose macro of the same name it would meet.
constexpr QEvent::Type cKeyPress = QEvent::KeyPress;

// After the other headers: X11 names clash with theirs.
#include <X11/Xlib.h>
#include <X11/XKBlib.h>
#include <X11/keysym.h>
#include <xcb/xcb.h>

namespace {

// The keyboard as the X server's test extension presses it, on a connection of the test's own.
class TXKeyboard {
public:
    TXKeyboard() : FDisplay(XOpenDisplay(nullptr))
    {
        static void* const library = dlopen("libXtst.so.6", RTLD_NOW);
        if (library) FKey = reinterpret_cast<TKey>(dlsym(library, "XTestFakeKeyEvent"));
    }
    ~TXKeyboard()
    {
        if (FRepeatKept) XkbSetAutoRepeatRate(FDisplay, XkbUseCoreKbd, FDelay, FInterval);
        if (FDisplay) XCloseDisplay(FDisplay);
    }
    TXKeyboard(const TXKeyboard&) = delete;
    TXKeyboard& operator=(const TXKeyboard&) = delete;

    bool Works() const { return FDisplay && FKey; }
    // The keyboard to the window, as a click on it gives it; true once the server says it has it.
    bool Focus(TWinControl& window) const { return Focus(static_cast<Window>(GetX11Window(window.Handle()))); }
    bool Focus(Window native) const
    {
        XSetInputFocus(FDisplay, native, RevertToParent, CurrentTime);
        XSync(FDisplay, False);
        return static_cast<bool>(ProcessUntil([&] {
            Window focus = 0;
            int revert = 0;
            XGetInputFocus(FDisplay, &focus, &revert);
            return focus == native;
        }));
    }
    // A press and release of each key, then the program's messages until it has handled them.
    void Press(std::initializer_list<KeySym> keys) const
    {
        for (const KeySym key : keys) {
            Send(key, true);
            Send(key, false);
        }
        Run();
    }
    // The server repeats a key held down after 100 ms, every 20 ms, as long as this keyboard lives.
    void RepeatFast()
    {
        if (!FRepeatKept) FRepeatKept = XkbGetAutoRepeatRate(FDisplay, XkbUseCoreKbd, &FDelay, &FInterval);
        XkbSetAutoRepeatRate(FDisplay, XkbUseCoreKbd, 100, 20);
        XAutoRepeatOn(FDisplay);
        XSync(FDisplay, False);
    }
    // The key goes down or up alone. A press a millisecond after what went before: at the same moment as the release
    // of the same key, it would be taken for the server's repeat of a held key (the second of two Left presses lost).
    void Send(KeySym key, bool down) const
    {
        FKey(FDisplay, XKeysymToKeycode(FDisplay, key), down ? True : False, down ? 1 : 0);
        XSync(FDisplay, False);
    }
    // The program's messages until it has handled every event the server made before: a message sent through the
    // server to the game's window after them reaches the program after them, and the events before it are handled
    // by the time the program's message loop has run once more.
    void Run() const
    {
        struct TMarkSeen : QAbstractNativeEventFilter {
            xcb_atom_t Mark = 0;
            bool Seen = false;
            bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override
            {
                const auto* event = static_cast<const xcb_generic_event_t*>(message);
                if (type == "xcb_generic_event_t" && (event->response_type & 0x7F) == XCB_CLIENT_MESSAGE)
                    Seen = Seen || reinterpret_cast<const xcb_client_message_event_t*>(event)->type == Mark;
                return false;
            }
        } mark;
        mark.Mark = static_cast<xcb_atom_t>(XInternAtom(FDisplay, "MIREFALL_TEST_MARK", False));
        QCoreApplication::instance()->installNativeEventFilter(&mark);
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = static_cast<Window>(GetX11Window(Form1->Handle()));
        event.xclient.message_type = mark.Mark;
        event.xclient.format = 32;
        XSendEvent(FDisplay, event.xclient.window, False, NoEventMask, &event);
        XSync(FDisplay, False);
        EXPECT_TRUE(ProcessUntil([&] { return mark.Seen; })) << "the program did not get the events";
        Application->ProcessMessages();
        QCoreApplication::instance()->removeNativeEventFilter(&mark);
    }

private:
    using TKey = int (*)(Display*, unsigned, int, unsigned long);
    Display* FDisplay;
    TKey FKey = nullptr;
    bool FRepeatKept = false;
    unsigned FDelay = 0, FInterval = 0;
};

class EditorGameKeys : public GamePlay {
protected:
    // The editor windows as the user opens them, read from the program: the map editor by the game's F4, then the
    // window of each entry of its Editors menu (nullptr for the map editor, which is open already).
    static std::vector<TMenuWindow> OpenedEditors()
    {
        if (!Form2->Visible()) PressKey(VK_F1 + 3); // F4
        EXPECT_TRUE(Form2->Visible()) << "F4 opens the map editor";
        std::vector<TMenuWindow> windows{{nullptr, Form2}};
        for (const TMenuWindow& each : EditorsMenuWindows()) windows.push_back(each);
        return windows;
    }
    // The windows of a share, as OpenedEditors opens them: window i in share i % shares.
    static std::vector<TMenuWindow> EditorsOfShare(size_t index, size_t shares)
    {
        const std::vector<TMenuWindow> all = OpenedEditors();
        std::vector<TMenuWindow> share;
        for (size_t i = index; i < all.size(); i += shares) share.push_back(all[i]);
        EXPECT_FALSE(share.empty()) << "no editor window in this share";
        return share;
    }
    static std::string NameOf(const TMenuWindow& window)
    {
        return window.Entry ? window.Entry->Caption() : std::string("map editor");
    }
};

// The editor windows walked in shares, every second one in a share: all of them in one test made it long.
constexpr size_t cEditorShares = 2;
class EditorGameKeysShares : public EditorGameKeys, public testing::WithParamInterface<size_t> {
protected:
    std::vector<TMenuWindow> SharedEditors() { return EditorsOfShare(GetParam(), cEditorShares); }
};

TEST_P(EditorGameKeysShares, TheGamesKeysPressedIntoAnEditorWindowEditNothing)
{
    const TXKeyboard keyboard;
    ASSERT_TRUE(keyboard.Works()) << "the X server's test extension";
    for (const TMenuWindow& each : SharedEditors()) {
        const auto& [entry, window] = each;
        SCOPED_TRACE(NameOf(each));
        if (entry) entry->Click();
        ASSERT_TRUE(window->Visible());
        ASSERT_TRUE(keyboard.Focus(*window));
        // The window has the keys itself: no check box, list or box of it, which they would change.
        EXPECT_EQ(window->ActiveControl(), nullptr);
        const TLevelData level = DesignedLevelData();
        const int32_t cursorx = edcurx;
        MessageBoxes().Clear();
        // Steps, turns, the journal and the minimap, doors and chests, the numbers, the function keys but F4.
        keyboard.Press({XK_Up, XK_Up, XK_Right, XK_Down, XK_Left, XK_Left, XK_w, XK_a, XK_s, XK_d, XK_j, XK_m,
                        XK_space, XK_0, XK_1, XK_2, XK_3, XK_4, XK_5, XK_6, XK_7, XK_8, XK_9, XK_F5, XK_F6, XK_F7,
                        XK_F8, XK_F9, XK_F10, XK_F11, XK_F12});
        EXPECT_TRUE(MessageBoxes().Shown().empty()) << MessageBoxes().Shown().front().Text;
        EXPECT_TRUE(DesignedLevelData() == level) << "the map changed";
        if (window == Form2) {
            EXPECT_EQ(edcurx, std::max(cursorx - 1, 0)) << "the arrows move the cursor";
        }
        // Nothing any shown editor holds counts as changed: no question.
        EXPECT_TRUE(MayDropAllUnsavedWork());
        EXPECT_TRUE(MessageBoxes().Shown().empty()) << MessageBoxes().Shown().front().Text;
        if (window != Form2) window->Hide();
    }
    // F4 from the game closes the map editor without a question.
    MessageBoxes().Clear();
    PressKey(VK_F1 + 3);
    EXPECT_FALSE(Form2->Visible());
    EXPECT_TRUE(MessageBoxes().Shown().empty());
}

// A kind of box of the editors, and the key that edits it as a user does: a digit typed into a text, the next line
// of a list, a tick turned by the space bar.
struct TBoxKind {
    const char* Name;
    bool (*Is)(const TWinControl*);
    KeySym Edit;
};
template <class T> bool IsA(const TWinControl* control) { return dynamic_cast<const T*>(control) != nullptr; }
const TBoxKind cBoxKinds[] = {{"text box", IsA<TEdit>, XK_1},
                              {"memo", IsA<TMemo>, XK_1},
                              {"combo box", IsA<TComboBox>, XK_Down},
                              {"list of ticks", IsA<TCheckListBox>, XK_space},
                              {"list", [](const TWinControl* c) { return IsA<TListBox>(c) && !IsA<TCheckListBox>(c); },
                               XK_Down},
                              {"check box", IsA<TCheckBox>, XK_space}};

// The boxes of a window a user edits, one of each kind it shows: the first of the kind in its record tables that
// shows and takes input.
std::vector<std::pair<const TBoxKind*, TWinControl*>> BoxesOfEachKind(const TForm& window)
{
    std::vector<std::pair<const TBoxKind*, TWinControl*>> boxes;
    for (const TBoxKind& kind : cBoxKinds)
        for (const TBoundControl& bound : BoundControls(window))
            if (kind.Is(bound.Control) && bound.Control->Showing() && bound.Control->Enabled()) {
                boxes.emplace_back(&kind, bound.Control);
                break;
            }
    return boxes;
}

// A click of the pointer on the control's middle, as the user clicks it. Without a window manager, the place Qt knows
// is the place the X server shows.
void ClickOn(const TXServer& x, const TWinControl& control)
{
    const TPoint origin = control.ClientOrigin();
    x.Click(origin.X + control.Width() / 2, origin.Y + control.Height() / 2);
}

// The map editor's "focus" option as the test found it, given back as the test ends.
struct TFocusOptionKept {
    const bool Ticked = Form2->CheckBox13->Checked();
    ~TFocusOptionKept() { Form2->CheckBox13->SetChecked(Ticked); }
};

// The editor windows walked box by box, one kind of box in a test, in shares of every third window: a window of many
// boxes (the map editor, the character editor) takes seconds.
constexpr size_t cBoxWalkShares = 3;
class EditorBoxShares : public EditorGameKeys, public testing::WithParamInterface<std::tuple<size_t, size_t>> {};

// Esc in any box of any editor window, right after the box was edited, closes the window as Esc from anywhere in it
// does: it asks about the window's work first; Cancel keeps the window with its work and the box with the keyboard,
// No closes it. The keys go through the X server, as the keyboard's do.
TEST_P(EditorBoxShares, EscInAnEditedBoxClosesTheWindowAskingAboutItsWork)
{
    const TXKeyboard keyboard;
    ASSERT_TRUE(keyboard.Works()) << "the X server's test extension";
    const TXServer x;
    const TFocusOptionKept focusOption;
    const auto [share, kindIndex] = GetParam();
    const TBoxKind& walked = cBoxKinds[kindIndex];
    for (const TMenuWindow& each : EditorsOfShare(share, cBoxWalkShares)) {
        TMenuItem* const entry = each.Entry;
        TForm* const window = each.Window;
        const auto open = [&] {
            if (entry) entry->Click();
            else if (!Form2->Visible()) PressKey(VK_F1 + 3);
            return window->Visible() && keyboard.Focus(*window);
        };
        ASSERT_TRUE(open()) << NameOf(each);
        // The map editor's "focus" option gives the keys of a check box or list back to the window at its view's next
        // tick, as it is meant to (its own test below): turned off as the user turns it off, so that the box keeps
        // them from the edit to the Esc however late the tick comes.
        if (window == Form2 && Form2->CheckBox13->Checked()) {
            ClickOn(x, *Form2->CheckBox13);
            ASSERT_TRUE(ProcessUntil([] { return !Form2->CheckBox13->Checked(); })) << "the \"focus\" box clicked";
        }
        const std::vector<std::pair<const TBoxKind*, TWinControl*>> boxes = BoxesOfEachKind(*window);
        EXPECT_FALSE(boxes.empty()) << NameOf(each) << " shows no box";
        for (const auto& [kind, box] : boxes) {
            if (kind != &walked) continue;
            SCOPED_TRACE(NameOf(each) + ", " + kind->Name);
            ASSERT_TRUE(open());
            box->SetFocus();
            ASSERT_TRUE(ProcessUntil([&, focused = box] { return window->ActiveControl() == focused; }));
            keyboard.Press({kind->Edit});
            // The edit may not be one of the window's work (a list that chooses the record shown): the work is then
            // changed as well, the box keeping the keyboard.
            if (!WorkChanged(*window)) {
                ASSERT_TRUE(ChangeWork(*window)) << "no box of the window changes its work";
            }
            ASSERT_EQ(window->ActiveControl(), box);
            for (const TModalResult answer : {mrCancel, mrNo}) {
                SCOPED_TRACE(answer == mrNo ? "answered No" : "answered Cancel");
                MessageBoxes().Clear();
                MessageBoxes().QueueAnswer(answer);
                keyboard.Press({XK_Escape});
                ASSERT_EQ(MessageBoxes().Shown().size(), 1u) << "Esc asked nothing";
                EXPECT_THAT(MessageBoxes().Shown()[0].Text, ::testing::HasSubstr("has changes that are not saved"));
                const bool closes = answer == mrNo;
                EXPECT_EQ(window->Visible(), !closes);
                EXPECT_EQ(WorkChanged(*window), !closes);
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(EveryEditor, EditorGameKeysShares, testing::Range<size_t>(0, cEditorShares));
INSTANTIATE_TEST_SUITE_P(EveryEditor, EditorBoxShares,
                         testing::Combine(testing::Range<size_t>(0, cBoxWalkShares),
                                          testing::Range<size_t>(0, std::size(cBoxKinds))));

// The map editor's "focus" option, as its hint says: ticked, a check box or list the user clicked gives the keys back
// to the window at the view's next tick, and the arrows move the cursor again; a text box the user types into keeps
// them. Unticked, the check box keeps them over the ticks, and the arrows reach it.
TEST_F(EditorGameKeys, TheMapEditorsFocusOptionGivesTheKeysOfABoxBackToTheWindow)
{
    const TXKeyboard keyboard;
    ASSERT_TRUE(keyboard.Works()) << "the X server's test extension";
    const TFocusOptionKept focusOption;
    PressKey(VK_F1 + 3); // F4
    ASSERT_TRUE(Form2->Visible());
    ASSERT_TRUE(keyboard.Focus(*Form2));
    // The view's ticks, counted.
    int ticks = 0;
    const TNotifyEvent tick = Form2->Timer1->OnTimer();
    Form2->Timer1->SetOnTimer([&](TObject* sender) {
        tick(sender);
        ++ticks;
    });
    const auto boxOf = [](const char* kind) -> TWinControl* {
        for (const auto& [boxKind, box] : BoxesOfEachKind(*Form2))
            if (std::string(boxKind->Name) == kind) return box;
        return nullptr;
    };
    TWinControl* const check = boxOf("check box");
    TWinControl* const text = boxOf("text box");
    ASSERT_TRUE(check && text) << "the map editor shows a check box and a text box";
    const auto focusAndTick = [&](TWinControl* box) {
        box->SetFocus();
        EXPECT_TRUE(ProcessUntil([&] { return Form2->ActiveControl() == box; }));
        const int from = ticks;
        EXPECT_TRUE(ProcessUntil([&] { return ticks >= from + 2; })) << "the view ticks";
    };
    for (const bool ticked : {true, false}) {
        SCOPED_TRACE(ticked ? "ticked" : "unticked");
        Form2->CheckBox13->SetChecked(ticked);
        focusAndTick(check);
        const bool wasChecked = static_cast<TCheckBox*>(check)->Checked();
        const int32_t cursorx = edcurx;
        EXPECT_EQ(Form2->ActiveControl(), ticked ? nullptr : check);
        keyboard.Press({XK_Right});
        // The window moves its cursor; a check box takes the arrow as no change of its own.
        EXPECT_EQ(edcurx, ticked ? cursorx + 1 : cursorx);
        EXPECT_EQ(static_cast<TCheckBox*>(check)->Checked(), wasChecked);
        focusAndTick(text);
        EXPECT_EQ(Form2->ActiveControl(), text) << "the text box lost the keys";
    }
    Form2->Timer1->SetOnTimer(tick);
    PressKey(VK_F1 + 3);
}

// Return or Esc that answers a question goes down in its box and up in the window under it once the box has gone,
// held down long enough there for the server to repeat it: the game, under it, does not take the key as its own (Esc
// would open its menu).
TEST_F(EditorGameKeys, TheKeyThatAnswersAQuestionDoesNotReachTheGame)
{
    TXKeyboard keyboard;
    ASSERT_TRUE(keyboard.Works()) << "the X server's test extension";
    keyboard.RepeatFast();
    // Out of the menu, where Esc opens it.
    mmmode = false;
    ingame = true;
    ASSERT_FALSE(rfmode || btlmode);
    int ups = 0;
    const TKeyEvent gameKeyUp = Form1->OnKeyUp;
    Form1->OnKeyUp = [&](TObject* Sender, uint16_t& Key, TShiftState Shift) {
        ++ups;
        gameKeyUp(Sender, Key, Shift);
    };
    SetMessageBoxHook([](const TMessageBoxRequest& request) { return ShowScreenMessageBox(request); });
    const struct {
        KeySym Key;
        TMsgDlgButtons Buttons;
        TModalResult Answer;
    } cases[] = {{XK_Escape, mbsYesNoCancel, mrCancel}, {XK_Return, mbsYesNo, mrYes}};
    for (const auto& [key, buttons, expected] : cases) {
        SCOPED_TRACE(key);
        ASSERT_TRUE(keyboard.Focus(*Form1));
        // Once the question is up, the key goes down in it.
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&, key = key] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box || !box->isVisible()) return;
            poll.stop();
            keyboard.Focus(static_cast<Window>(box->winId()));
            keyboard.Send(key, true);
        });
        poll.start(50);
        TMessageBoxRequest request;
        request.Text = "The map has changes that are not saved. Save them?";
        request.Buttons = buttons;
        request.Default = mrYes;
        EXPECT_EQ(ShowMessageBox(request), expected);
        poll.stop();
        // Held on in the game's window, it repeats there, then goes up.
        ASSERT_TRUE(keyboard.Focus(*Form1));
        const auto held = std::chrono::steady_clock::now() + std::chrono::milliseconds(400);
        ProcessUntil([&] { return std::chrono::steady_clock::now() > held; });
        keyboard.Send(key, false);
        keyboard.Run();
        EXPECT_EQ(ups, 0) << "the game took the key";
        EXPECT_FALSE(mmmode);
    }
    SetMessageBoxHook([](const TMessageBoxRequest& request) { return MessageBoxes().Show(request); });
    // Pressed and let go in the game, the key is the game's: the menu opens, where the test leaves the game.
    keyboard.Press({XK_Escape});
    Form1->OnKeyUp = gameKeyUp;
    EXPECT_EQ(ups, 1);
    EXPECT_TRUE(mmmode);
}

// A kind of box or dialog an editor raises, raised as the editor raises it while a box of it holds an edit.
struct TRaisedBox {
    std::string Name;
    std::function<void(const TXKeyboard&)> Raise;
};

// Every kind of box and dialog the program shows: the editor's question about its unsaved work (Esc in the edited
// box), a notice, a refusal, a question of each button row the message boxes have, the text question, the open, save
// and picture dialogs, the font dialog and the colour dialog it opens.
std::vector<TRaisedBox> RaisedBoxes()
{
    std::vector<TRaisedBox> boxes{
        {"the question about its work", [](const TXKeyboard& keyboard) { keyboard.Press({XK_Escape}); }},
        {"a notice", [](const TXKeyboard&) { EditorNote("Saved cards/3.crd."); }},
        {"a refusal", [](const TXKeyboard&) {
             EditorCommand([] { throw Exception("The card's name is empty: a card needs one."); });
         }}};
    for (const TMsgDlgButtons row : cMessageBoxButtonRows)
        if (row != mbsOK)
            boxes.push_back({"a question of row " + std::to_string(row), [row](const TXKeyboard&) {
                                 EditorAsk("Record 3 has changes that are not saved. Save them?", row, mrNo);
                             }});
    // The levels folder, where the map editor's dialogs start.
    const auto folder = [] { return gamedir + "/levels/"; };
    boxes.push_back({"the text question", [](const TXKeyboard&) {
                         std::string id = "startmap";
                         InputQuery({"", "Map id:", id}, id);
                     }});
    for (const TFileDialogKind kind : {fdOpen, fdSave})
        boxes.push_back({kind == fdOpen ? "the open dialog" : "the save dialog", [kind, folder](const TXKeyboard&) {
                             std::string name;
                             ShowFileDialog({kind, "", "Map files (*.map)|*.map", "map", folder()}, name);
                         }});
    boxes.push_back({"the picture dialog", [folder](const TXKeyboard&) {
                         std::string name;
                         ShowSavePictureDialog({"", folder() + "map.png"}, name);
                     }});
    for (const char* name : {"the font dialog", "the colour dialog"})
        boxes.push_back({name, [](const TXKeyboard&) { TFontDialog(nullptr).Execute(); }});
    return boxes;
}

// A dialog's way back as a player sees it: the button captioned Cancel, else the one button of a notice, else (a
// question without a way back) its No.
QPushButton* WayBack(QDialog& dialog)
{
    std::vector<QPushButton*> shown;
    for (QPushButton* button : dialog.findChildren<QPushButton*>())
        if (button->window() == &dialog && button->isVisible()) shown.push_back(button);
    const auto captioned = [&](const char* caption) -> QPushButton* {
        for (QPushButton* button : shown)
            if (button->text().remove(QLatin1Char('&')) == QLatin1String(caption)) return button;
        return nullptr;
    };
    if (QPushButton* cancel = captioned("Cancel")) return cancel;
    return shown.size() == 1 ? shown.front() : captioned("No");
}

// The boxes and dialogs an editor raises, closed as a player closes them, under a window manager as on a player's
// desktop (the test run starts openbox for the suite) and without one, where the program hands the keyboard on by
// itself: each kind raised in every editor window over a game in play,
// while a box of the editor holds an edit, and closed by the keyboard (Esc, where the dialog has a way back) or by a
// click on its way back (Cancel, a notice's OK, a question's No), the two ways taken in turn. Then the player's keys,
// Up, Up, Left and J, pressed into whatever window has the keyboard, as a player who goes on typing does: the editor
// has it, the edited box with it, and the keys go there; the game's state is as it was (the player did not move, no
// journal opened). Pictures of the screen after the first editor's box closed.
// The parameter: the kind of box, the share of the editor windows walked (every fourth one: a case stays short on a
// busy machine), and whether the suite runs under a window manager.
constexpr size_t cBoxShares = 4;
class EditorBoxesClosed : public EditorGameKeys,
                          public testing::WithParamInterface<std::tuple<size_t, size_t, bool>> {
protected:
    void SetUp() override
    {
        EditorGameKeys::SetUp();
        if (HasFatalFailure() || IsSkipped()) return;
        const bool managed = std::get<2>(GetParam());
        if (managed && !X.WindowManagerRuns()) SKIP_ON_THIS_MACHINE() << "openbox is not installed";
        if (!managed && X.WindowManagerRuns()) {
            ASSERT_EQ(std::getenv("MIREFALL_WINDOW_MANAGER"), nullptr) << "a window manager runs where none should";
            GTEST_SKIP() << "runs without a window manager, on a session of its own (as CTest runs it)";
        }
        OnTheStartMap();
        // The view distance follows the frame rate each second only where the player asks for it: not here, where
        // the game's state is compared before and after.
        desiredfpson = false;
    }
    void TearDown() override
    {
        // The editor windows closed, their work dropped.
        for (TForm* window : UnsavedWorkWindows())
            if (window->Visible()) {
                MessageBoxes().QueueAnswer(mrNo);
                window->Close();
            }
        MessageBoxes().Clear();
        Application->ProcessMessages();
        SetMessageBoxHook([](const TMessageBoxRequest& request) { return MessageBoxes().Show(request); });
        SetInputQueryHook(nullptr);
        SetSavePictureDialogHook(nullptr);
        SetFileDialogHook(nullptr);
        SetFontDialogHook(nullptr);
        desiredfpson = FOwnFrameRate;
    }

    // Closes the dialogs that come up while it lives, each once the X server gives it the keyboard: by Esc or by a
    // click on its way back. The font dialog of the colour dialog's kind first opens its colour dialog by a click.
    class TCloser {
    public:
        TCloser(const TXServer& x, const TXKeyboard& keyboard, bool byEsc, bool openColour)
        {
            QObject::connect(&FPoll, &QTimer::timeout, [&x, &keyboard, byEsc, openColour, this]() mutable {
                auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
                // On the screen as the X server and Qt see it: a click before Qt has its window exposed is lost.
                if (!dialog || !dialog->isVisible() || !dialog->windowHandle()->isExposed() ||
                    !x.HasFocus(static_cast<Window>(dialog->winId())))
                    return;
                const auto seen = std::find(FSeen.begin(), FSeen.end(), dialog);
                if (seen != FSeen.end()) {
                    // Still there long after its answer: it is closed as the program closes it, and the test fails.
                    if (std::chrono::steady_clock::now() - FAnswered < cWaitLimit) return;
                    ADD_FAILURE() << dialog->windowTitle().toStdString() << " stayed after its answer";
                    dialog->reject();
                    return;
                }
                // The dialog that opened this one is answered once this one has gone.
                if (const auto opener = std::find(FSeen.begin(), FSeen.end(), FOpener); opener != FSeen.end())
                    FSeen.erase(opener);
                FOpener = nullptr;
                FSeen.push_back(dialog);
                FAnswered = std::chrono::steady_clock::now();
                if (QPushButton* colour = dialog->findChild<QPushButton*>("colour"); colour && openColour) {
                    Click(x, *colour);
                    FOpener = dialog;
                    openColour = false;
                    return;
                }
                QPushButton* back = WayBack(*dialog);
                if (byEsc && back && back->text().remove(QLatin1Char('&')) != QLatin1String("No")) {
                    keyboard.Send(XK_Escape, true);
                    keyboard.Send(XK_Escape, false);
                } else if (back) {
                    Click(x, *back);
                } else {
                    ADD_FAILURE() << dialog->windowTitle().toStdString() << " shows no way back";
                    dialog->reject();
                }
                ++FClosed;
            });
            FPoll.start(20);
        }
        int Closed() const { return FClosed; }

    private:
        // Where the X server shows the dialog now: the place Qt knows lags behind the window manager's moves.
        static void Click(const TXServer& x, QPushButton& button)
        {
            const std::vector<int> dialog = x.Area(static_cast<Window>(button.window()->winId()));
            const QPoint at = button.mapTo(button.window(), button.rect().center());
            x.Click(dialog[0] + at.x(), dialog[1] + at.y());
        }
        QTimer FPoll;
        std::vector<QPointer<QDialog>> FSeen;
        QDialog* FOpener = nullptr;
        std::chrono::steady_clock::time_point FAnswered;
        int FClosed = 0;
    };

    TXServer X;
    const bool FOwnFrameRate = desiredfpson;
};

TEST_P(EditorBoxesClosed, GiveTheKeyboardBackToTheEditor)
{
    const TXKeyboard keyboard;
    ASSERT_TRUE(keyboard.Works()) << "the X server's test extension";
    const std::vector<TRaisedBox> kinds = RaisedBoxes();
    const auto [kindIndex, share, managed] = GetParam();
    const std::string session = managed ? "" : "-without-window-manager";
    ASSERT_LT(kindIndex, kinds.size());
    const TRaisedBox& kind = kinds[kindIndex];
    const bool colour = kind.Name == "the colour dialog";
    // The keys pressed into the window, each counted where it first goes: the window's widget with the focus.
    class TKeysInto : public QObject {
    public:
        explicit TKeysInto(Window window) : FWindow(window) { QCoreApplication::instance()->installEventFilter(this); }
        int Count = 0;

    protected:
        bool eventFilter(QObject* object, QEvent* event) override
        {
            if (event->type() != cKeyPress || !object->isWidgetType()) return false;
            QWidget* window = static_cast<QWidget*>(object)->window();
            const QWidget* focus = window->focusWidget() ? window->focusWidget() : window;
            if (object == focus && static_cast<Window>(window->winId()) == FWindow) ++Count;
            return false;
        }

    private:
        Window FWindow;
    };
    // The keys the game's window takes, counted while the test runs.
    struct TGameKeys {
        int Count = 0;
        const TKeyEvent Own = Form1->OnKeyDown;
        TGameKeys()
        {
            Form1->OnKeyDown = [this](TObject* Sender, uint16_t& Key, TShiftState Shift) {
                ++Count;
                Own(Sender, Key, Shift);
            };
        }
        ~TGameKeys() { Form1->OnKeyDown = Own; }
    } gameKeys;
    const std::vector<TMenuWindow> editors = OpenedEditors();
    for (size_t i = share; i < editors.size(); i += cBoxShares) {
        const auto& [entry, window] = editors[i];
        const bool byEsc = (i / cBoxShares + kindIndex) % 2 == 0;
        SCOPED_TRACE(NameOf(editors[i]) + ", closed " + (byEsc ? "by Esc" : "by a click on its way back"));
        if (entry) entry->Click();
        else if (!Form2->Visible()) PressKey(VK_F1 + 3);
        ASSERT_TRUE(window->Visible());
        ASSERT_TRUE(keyboard.Focus(*window));
        // The window's first box (a text box where it shows one), edited as a user edits it; where that is no work of
        // the window (a box that takes its value on Return, a list that chooses the record shown), the work is
        // changed as well, the box keeping the keyboard. A window without a box (the monster list) keeps it itself.
        const std::vector<std::pair<const TBoxKind*, TWinControl*>> boxes = BoxesOfEachKind(*window);
        TWinControl* const box = boxes.empty() ? nullptr : boxes.front().second;
        if (box) {
            box->SetFocus();
            ASSERT_TRUE(ProcessUntil([&] { return window->ActiveControl() == box; }));
            keyboard.Press({boxes.front().first->Edit});
        }
        if (!WorkChanged(*window)) {
            ASSERT_TRUE(ChangeWork(*window)) << "no box of the window changes its work";
        }
        ASSERT_EQ(window->ActiveControl(), box);
        const TGameState before = GameState();

        SetMessageBoxHook([](const TMessageBoxRequest& request) { return ShowScreenMessageBox(request); });
        InstallScreenDialogs();
        int closed = 0;
        {
            const TCloser closer(X, keyboard, byEsc, colour);
            kind.Raise(keyboard);
            closed = closer.Closed();
        }
        SetMessageBoxHook([](const TMessageBoxRequest& request) { return MessageBoxes().Show(request); });
        EXPECT_EQ(closed, colour ? 2 : 1) << "dialogs closed";
        ASSERT_TRUE(X.Settled());
        if (i == share && kindIndex < 2)
            SavePicture(*Screen(), "editor-keeps-the-keyboard-" + std::to_string(kindIndex) + "-" +
                                       std::to_string(share) + session + ".png");
        const TGameState closedState = GameState();
        gameKeys.Count = 0;
        const TKeysInto editorKeys(static_cast<Window>(NativeWindowOf(*window)));
        keyboard.Press({XK_Up, XK_Up, XK_Left, XK_j});
        ASSERT_TRUE(X.Settled());
        const TGameState after = GameState();

        // The editor has the keyboard, in the edited box, where the keys typed; its work is as the edit left it.
        EXPECT_TRUE(window->Visible());
        EXPECT_TRUE(X.HasFocus(NativeWindowOf(*window))) << "the editor lost the keyboard";
        EXPECT_EQ(window->ActiveControl(), box);
        EXPECT_EQ(editorKeys.Count, 4) << "the keys did not reach the edited box";
        EXPECT_TRUE(WorkChanged(*window));
        // The game took no key and changed nothing; a click moved only the pointer.
        EXPECT_EQ(gameKeys.Count, 0);
        EXPECT_EQ(StateDifference(closedState, after), "");
        const TStateParts closing = ChangedParts(before, closedState);
        EXPECT_TRUE(closing == TStateParts{} || (!byEsc && closing == TStateParts{TStatePart::Pointer}))
            << StateDifference(before, closedState);

        // The window closed, its work dropped.
        MessageBoxes().QueueAnswer(mrNo);
        window->Close();
        MessageBoxes().Clear();
        ASSERT_FALSE(window->Visible());
    }
}

INSTANTIATE_TEST_SUITE_P(UnderOpenbox, EditorBoxesClosed,
                         testing::Combine(testing::Range<size_t>(0, RaisedBoxes().size()),
                                          testing::Range<size_t>(0, cBoxShares), testing::Values(true)));
INSTANTIATE_TEST_SUITE_P(WithoutWindowManager, EditorBoxesClosed,
                         testing::Combine(testing::Range<size_t>(0, RaisedBoxes().size()),
                                          testing::Range<size_t>(0, cBoxShares), testing::Values(false)));

} // namespace
