#include "Forms.h"

#include "BitmapImage.h"
#include "ControlWidget.h"
#include "Dialogs.h"
#include "Graphics.h"
#include "KeyState.h"
#include "KeyboardFocus.h"
#include "Menus.h"
#include "StdCtrls.h"
#include "VirtualKeys.h"
#include "Windows.h"

#include <QtCore/QAbstractEventDispatcher>
#include <QtCore/QFileInfo>
#include <QtCore/QPointer>
#include <QtGui/QImage>
#include <QtGui/QKeyEvent>
#include <QtGui/QPixmap>
#include <QtGui/QScreen>
#include <QtGui/QWindow>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QApplication>
#include <QtWidgets/QDialogButtonBox>
#include <QtWidgets/QFileDialog>
#include <QtWidgets/QInputDialog>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QWidget>

#include <algorithm>
#include <exception>
#include <optional>
#include <utility>
#include <vector>

TApplication* Application = nullptr;

namespace {

// Frees a form from the message loop (Release).
constexpr uint32_t CM_RELEASE = 0xB021;

// A dialog's title: its own, or the application's.
QString DialogTitle(const std::string& Caption)
{
    return ToQString(Caption.empty() && Application ? Application->Title() : Caption);
}

// The keys as the rule knows them: Return and Enter (the keypad's too), Esc; none for any other key or a key held
// with a modifier.
std::optional<TFormKey> FormKeyOf(const QKeyEvent& Event)
{
    if (Event.modifiers() & ~Qt::KeypadModifier) return std::nullopt;
    switch (Event.key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter: return fkReturn;
    case Qt::Key_Escape: return fkEscape;
    default: return std::nullopt;
    }
}

// A dialog's buttons by their roles as it draws them now: the default is the push button drawn lit; the cancel is
// the one given, else the button of the rejecting role.
TFormRoles<QAbstractButton*> DrawnRoles(QDialog& Dialog, QAbstractButton* Cancel)
{
    TFormRoles<QAbstractButton*> roles;
    for (QDialogButtonBox* box : Dialog.findChildren<QDialogButtonBox*>())
        for (QAbstractButton* button : box->buttons())
            if (!Cancel && button->isVisible() && button->isEnabled() &&
                box->buttonRole(button) == QDialogButtonBox::RejectRole)
                Cancel = button;
    for (QPushButton* button : Dialog.findChildren<QPushButton*>())
        if (button->window() == &Dialog && button->isVisible() && button->isEnabled() && button->isDefault())
            roles.Default = button;
    if (Cancel) roles.Cancel = Cancel;
    return roles;
}

// While one lives, the dialog keeps the keys' rule (RunDialog): it sees the keys and the closes of the whole
// application while the dialog runs, and takes those of the dialog.
class TDialogKeys : public QObject {
public:
    TDialogKeys(QDialog& Dialog, QAbstractButton* Cancel) : FDialog(Dialog), FCancel(Cancel)
    {
        QCoreApplication::instance()->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* Object, QEvent* Event) override
    {
        if (FPressing || !Object->isWidgetType() || static_cast<QWidget*>(Object)->window() != &FDialog) return false;
        std::optional<TFormKey> key;
        if (Event->type() == QEvent::KeyPress)
            key = FormKeyOf(*static_cast<QKeyEvent*>(Event));
        else if (Event->type() == QEvent::Close && Event->spontaneous() && Object == &FDialog && FDialog.isVisible())
            key = fkEscape; // the title bar's close; a close of the program's own (an answer given) goes its way
        if (!key) return false;
        // Taken here, the key still went down in the dialog: its release does not act in the window under it.
        if (Event->type() == QEvent::KeyPress) FollowKeyState(Object, Event);
        const std::optional<QAbstractButton*> button = KeyedButton(DrawnRoles(FDialog, FCancel), *key);
        if (button) {
            FPressing = true;
            (*button)->click();
            FPressing = false;
        } else {
            Event->ignore(); // the dialog waits for its answer
        }
        return true;
    }

private:
    QDialog& FDialog;
    QPointer<QAbstractButton> FCancel;
    bool FPressing = false;
};

// The window a dialog opening now belongs to: the window that has the keyboard (as the X server says: the toolkit's
// active window may still be one hidden since, on a busy machine), else a shown window that stays on top (which would
// cover the dialog); none when neither is on the screen.
QWidget* DialogOwner(const QWidget& Dialog)
{
    const auto onScreen = [&Dialog](QWidget* window) {
        return window && window != &Dialog && window->isVisible() && !window->isMinimized() && window->windowHandle();
    };
    const std::vector<uint64_t> focus = X11KeyboardFocus();
    for (QWidget* window : QApplication::topLevelWidgets())
        if (onScreen(window) && std::find(focus.begin(), focus.end(), window->winId()) != focus.end()) return window;
    if (QWidget* active = QApplication::activeWindow(); onScreen(active)) return active;
    for (QWidget* window : QApplication::topLevelWidgets())
        if (onScreen(window) && window->windowFlags().testFlag(Qt::WindowStaysOnTopHint)) return window;
    return nullptr;
}

} // namespace

int RunDialog(QDialog& Dialog, QAbstractButton* Cancel)
{
    const QPointer<QWidget> owner = DialogOwner(Dialog);
    // Qt makes a dialog without a parent transient for no shown window, which a window manager stacks with the
    // ordinary windows: under a full-screen one it would wait unseen, the program seemingly frozen.
    if (owner && !Dialog.parentWidget()) {
        Dialog.winId();
        Dialog.windowHandle()->setTransientParent(owner->windowHandle());
    }
    int answer = 0;
    {
        const TDialogKeys keys(Dialog, Cancel);
        answer = Dialog.exec();
    }
    // Asked after the dialog's withdrawal, which the window manager handles first, handing the focus on its way.
    if (owner && owner->isVisible() && !owner->isMinimized()) X11GiveKeyboard(owner->winId());
    return answer;
}

namespace {

TModalResult QtMessageBox(const TMessageBoxRequest& Request)
{
    static constexpr QMessageBox::Icon Icons[] = {QMessageBox::Warning, QMessageBox::Critical,
                                                  QMessageBox::Information, QMessageBox::Question,
                                                  QMessageBox::NoIcon};
    static constexpr QMessageBox::StandardButton cButtonOf[] = {QMessageBox::Ok, QMessageBox::Yes, QMessageBox::No,
                                                                QMessageBox::Cancel}; // by TModalResult
    // The text is shown as it is (a path or a value may hold "<"), in lines that stay inside the box.
    constexpr std::size_t cLineWidth = 80;
    QMessageBox box(Icons[Request.Kind], DialogTitle(Request.Caption),
                    ToQString(WrapMessageText(Request.Text, cLineWidth)));
    box.setTextFormat(Qt::PlainText);
    const std::vector<TModalResult> answers = MessageBoxAnswers(Request.Buttons);
    QMessageBox::StandardButtons shown;
    for (const TModalResult answer : answers) shown |= cButtonOf[answer];
    box.setStandardButtons(shown);
    for (const TModalResult answer : answers)
        if (const std::string caption = ButtonCaption(Request, answer); !caption.empty())
            box.button(cButtonOf[answer])->setText(ToQString(caption));
    const TFormRoles<TModalResult> roles = MessageBoxRoles(Request);
    box.setDefaultButton(cButtonOf[*roles.Default]);
    QAbstractButton* cancel = roles.Cancel ? box.button(cButtonOf[*roles.Cancel]) : nullptr;
    // The box's own close takes the way back as the answer; without one it stays.
    box.setEscapeButton(cancel);
    RunDialog(box, cancel);
    for (const TModalResult answer : answers)
        if (box.clickedButton() == box.button(cButtonOf[answer])) return answer;
    // Only a button closes the box; a box closed by the program answers as Esc would, or its default.
    return roles.Cancel.value_or(*roles.Default);
}

bool QtInputQuery(const TInputQueryRequest& Request, std::string& Typed)
{
    QInputDialog dialog;
    dialog.setWindowTitle(DialogTitle(Request.Caption));
    dialog.setLabelText(ToQString(Request.Prompt));
    dialog.setInputMode(QInputDialog::TextInput);
    dialog.setTextValue(ToQString(Request.Value));
    if (RunDialog(dialog) != QDialog::Accepted) return false;
    Typed = dialog.textValue().toStdString();
    return true;
}

// The program's own open or save dialog (the same on every desktop, under the keys' rule); the caller asks before
// overwriting. Empty on cancel.
QString RunFileDialog(TFileDialogKind Kind, const QString& Title, const QString& Start, const QString& Filter)
{
    QFileDialog dialog(nullptr, Title, Start, Filter);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    dialog.setAcceptMode(Kind == fdSave ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(Kind == fdSave ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    if (RunDialog(dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
    return dialog.selectedFiles().front();
}

bool QtSavePictureDialog(const TSavePictureRequest& Request, std::string& ChosenName)
{
    QString name = ToQString(Request.FileName);
    for (;;) {
        // The caller asks before overwriting; a read-only file is asked for again.
        name = RunFileDialog(fdSave, ToQString(Request.Title), name,
                             QStringLiteral("Pictures (*.bmp *.png *.jpg *.jpeg *.tga);;All files (*)"));
        if (name.isEmpty()) return false;
        const QFileInfo info(name);
        if (!info.exists() || info.isWritable()) {
            ChosenName = name.toStdString();
            return true;
        }
    }
}

bool QtFileDialog(const TFileDialogRequest& Request, std::string& ChosenName)
{
    QStringList filters;
    for (const TDialogFilterEntry& entry : ParseDialogFilter(Request.Filter)) {
        QStringList patterns;
        for (const std::string& pattern : entry.Patterns) patterns << ToQString(pattern);
        // Qt reads an entry's patterns from the parentheses that end its text.
        const QString own = QLatin1Char('(') + patterns.join(QLatin1Char(' ')) + QLatin1Char(')');
        QString text = ToQString(entry.Description);
        if (!text.endsWith(own)) text += QLatin1Char(' ') + own;
        filters << text;
    }
    const QString name = RunFileDialog(Request.Kind, ToQString(Request.Title), ToQString(Request.FileName),
                                       filters.join(QStringLiteral(";;")));
    if (name.isEmpty()) return false;
    ChosenName = name.toStdString();
    return true;
}

} // namespace

// Tells a form what the window manager made of its window as it comes up: on the screen, or iconic.
class TComingUpWatch : public QObject {
public:
    TComingUpWatch(QWindow* Window, TForm* Form) : QObject(Window), FForm(Form)
    {
        setObjectName(QStringLiteral("comingUpWatch"));
        Window->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* Object, QEvent* Event) override
    {
        const auto* window = static_cast<QWindow*>(Object);
        if (Event->type() == QEvent::Expose && window->isExposed()) FForm->WindowCameUp(true);
        if (Event->type() == QEvent::WindowStateChange && (window->windowStates() & Qt::WindowMinimized))
            FForm->WindowCameUp(false);
        return false;
    }

private:
    TForm* FForm;
};

// TForm

TForm::TForm(TComponent* AOwner) : TWinControl(AOwner)
{
    TWinControl::SetVisible(false);
    SetBounds(0, 0, 320, 240);
}

TForm::~TForm() = default;

void TForm::SetCaption(const std::string& Value)
{
    FCaption = Value;
    if (Widget()) Widget()->setWindowTitle(ToQString(Value));
}

void TForm::SetBorderStyle(TFormBorderStyle Value)
{
    FBorderStyle = Value;
    ApplyWindowFlags();
}

void TForm::SetFormStyle(TFormStyle Value)
{
    FFormStyle = Value;
    ApplyWindowFlags();
}

TWindowState TForm::WindowState() const
{
    if (!Widget()) return FWindowState;
    const Qt::WindowStates states = Widget()->windowState();
    if (states & Qt::WindowMinimized) return wsMinimized;
    if (states & Qt::WindowMaximized) return wsMaximized;
    return wsNormal;
}

void TForm::SetWindowState(TWindowState Value)
{
    FWindowState = Value;
    if (Value == wsMinimized) FComingUp = false;
    if (!Widget()) return;
    static constexpr Qt::WindowState States[] = {Qt::WindowNoState, Qt::WindowMinimized, Qt::WindowMaximized};
    TControlWidget* widget = Widget();
    if (Value == wsNormal) widget->TakeNormalBounds();
    Qt::WindowStates states = widget->windowState() & ~(Qt::WindowMinimized | Qt::WindowMaximized);
    widget->setWindowState(states | States[Value]);
}

void TForm::SetFullScreen(bool Value)
{
    FFullScreen = Value;
    ApplyFullScreen();
}

// A form without its window yet takes the state as it is shown.
void TForm::ApplyFullScreen()
{
    QWidget* widget = Widget();
    if (!widget || static_cast<bool>(widget->windowState() & Qt::WindowFullScreen) == FFullScreen) return;
    const bool Value = FFullScreen;
    widget->setWindowState(Value ? widget->windowState() | Qt::WindowFullScreen
                                 : widget->windowState() & ~Qt::WindowFullScreen);
    // Over whatever covered the screen, a window manager's panels or, without one, the windows above it.
    if (Value) widget->raise();
}

void TForm::ApplyWindowFlags()
{
    if (!Widget()) return;
    Qt::WindowFlags flags = Qt::Window;
    if (FBorderStyle == bsNone) flags |= Qt::FramelessWindowHint;
    if (FBorderStyle == bsSingle)
        flags |= Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint;
    if (FBorderStyle == bsDialog)
        flags |= Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    // A tool window: the window manager keeps it above its form, and shows it as that form's.
    if (FPopupParent)
        flags |= Qt::Tool;
    else if (FFormStyle == fsStayOnTop)
        flags |= Qt::WindowStaysOnTopHint;
    QWidget* widget = Widget();
    // A dialog's size is its own; the window manager may change any other.
    if (FBorderStyle == bsDialog) {
        widget->setFixedSize(Width(), Height());
    } else {
        widget->setMinimumSize(0, 0);
        widget->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    }
    if (widget->windowFlags() == flags) return;
    // QWidget::setWindowFlags would make new native windows for the form and every native child, pulling
    // the X window from under a rendering context: the existing window takes the new hints instead.
    widget->overrideWindowFlags(flags);
    if (QWindow* window = widget->windowHandle()) window->setFlags(flags);
}

void TForm::SetPopupParent(TForm* Value)
{
    if (Value == FPopupParent || Value == this) return;
    if (FPopupParent) FPopupParent->RemoveFreeNotification(this);
    FPopupParent = Value;
    if (FPopupParent) FPopupParent->FreeNotification(this);
    ApplyWindowFlags();
}

// Without a window manager a window is mapped where it stood in the stack, below a window made after it; with one,
// the window manager decides, and is asked.
void TForm::BringToFront()
{
    QWidget* widget = Widget();
    widget->raise();
    widget->activateWindow();
}

void TForm::CreateWnd()
{
    TWinControl::CreateWnd();
    Widget()->setWindowTitle(ToQString(FCaption));
    ApplyWindowFlags();
    if (!FMenu) return;
    FMenu->ShowIn(this);
    ApplyClientTop();
}

void TForm::SetMenu(TMainMenu* Value)
{
    if (Value == FMenu) return;
    if (FMenu) {
        FMenu->ShowIn(nullptr);
        FMenu->RemoveFreeNotification(this);
    }
    FMenu = Value;
    if (FMenu) {
        FMenu->FreeNotification(this);
        if (Widget()) FMenu->ShowIn(this);
    }
    ApplyClientTop();
}

int32_t TForm::ClientTop() const { return FMenu && Widget() ? FMenu->BarHeight() : 0; }

bool TForm::IsShortCut(uint16_t Key, TShiftState Shift) { return FMenu && FMenu->IsShortCut(Key, Shift); }

TFormRoles<TButton*> TForm::ButtonRoles()
{
    TFormRoles<TButton*> roles;
    TButton* focused = dynamic_cast<TButton*>(ActiveControl());
    for (int i = 0; i < ComponentCount(); ++i) {
        auto* button = dynamic_cast<TButton*>(Components(i));
        if (!button || button->ParentForm() != this || !button->Showing() || !button->Enabled()) continue;
        if (button->Default() && !roles.Default) roles.Default = button;
        if (button->Cancel() && !roles.Cancel) roles.Cancel = button;
    }
    if (!roles.Cancel && FClosesAsCancel) roles.Cancel = nullptr;
    // The light follows the focus on a form that has a default; a form without one keeps Return for its own use.
    if (roles.Default && focused && focused->Showing() && focused->Enabled()) roles.Default = focused;
    return roles;
}

void TForm::ShowLitButton()
{
    const std::optional<TButton*> lit = ButtonRoles().Default;
    for (int i = 0; i < ComponentCount(); ++i)
        if (auto* button = dynamic_cast<TButton*>(Components(i)); button && button->ParentForm() == this)
            button->ShowLit(lit == button);
}

void TForm::DialogKey(uint16_t& Key)
{
    if (Key != VK_RETURN && Key != VK_ESCAPE) return;
    const std::optional<TButton*> button = KeyedButton(ButtonRoles(), Key == VK_RETURN ? fkReturn : fkEscape);
    if (!button) return;
    Key = 0;
    if (*button) (*button)->Click();
    else Close();
}

void TForm::Notification(TComponent* AComponent, TOperation Operation)
{
    TWinControl::Notification(AComponent, Operation);
    if (Operation != opRemove) return;
    if (AComponent == FMenu) {
        FMenu = nullptr; // its bar goes with it: the client area takes the window's top
        ApplyClientTop();
    }
    if (AComponent == FActiveControl) FActiveControl = nullptr;
    if (AComponent == FPopupParent) {
        FPopupParent = nullptr;
        ApplyWindowFlags();
    }
}

TWinControl* TForm::ActiveControl() const
{
    if (!Widget() || !Visible()) return FActiveControl;
    // The window's focus stays with the widget that had it while another window is active.
    for (QWidget* focus = Widget()->focusWidget(); focus && focus != Widget(); focus = focus->parentWidget())
        if (auto* widget = dynamic_cast<TControlWidget*>(focus)) return widget->Control();
    return nullptr;
}

void TForm::SetActiveControl(TWinControl* Value)
{
    if (FActiveControl) FActiveControl->RemoveFreeNotification(this);
    FActiveControl = Value;
    // No active control: the shown window itself takes the keys, no control of it keeps them.
    if (!FActiveControl) {
        if (Widget() && Visible()) Widget()->setFocus();
        return;
    }
    FActiveControl->FreeNotification(this);
    if (Widget() && Visible()) FActiveControl->SetFocus();
}

void TForm::SetVisible(bool Value)
{
    if (!Value) {
        const bool wasShown = Visible() && Widget();
        FComingUp = false;
        TWinControl::SetVisible(false);
        if (wasShown && OnHide) OnHide(this);
        return;
    }
    // Showing a shown form brings it back from minimised, as it was before (normal or maximised), and to the front;
    // OnShow runs only as it appears.
    const bool wasShown = Visible() && Widget();
    HandleNeeded();
    if (wasShown) {
        ComeBackFromMinimised();
        BringToFront();
        return;
    }
    if (const TRect area = OpeningWorkArea(); area.Width() > 0 && area.Height() > 0) {
        if (!FShownOnce && FPosition == poScreenCenter)
            SetBounds((area.Left + area.Right - 1) / 2 - Width() / 2, (area.Top + area.Bottom - 1) / 2 - Height() / 2,
                      Width(), Height());
        if (!FFullScreen && FWindowState == wsNormal) FitWorkArea(area);
    }
    FShownOnce = true;
    // A window hidden while minimised, by the player or by the program, keeps that state and would be mapped iconic:
    // opened again, it comes back on the screen.
    ComeBackFromMinimised();
    TWinControl::SetVisible(true);
    // A tool window stays above its form as one of the application's group, never as that form's transient, not even
    // while it is mapped: a window manager that iconifies a window with the one it is transient for (openbox) would
    // take the form along when the tool window alone is minimised. So Qt is given no transient parent (it names its
    // own hidden leader window, which is no managed window) and the group is named once the window is shown.
    if (FPopupParent) SetTransientForGroup(Handle());
    SetWindowState(FWindowState);
    FComingUp = FWindowState != wsMinimized;
    if (QWindow* window = Widget()->windowHandle();
        window && !window->findChild<QObject*>(QStringLiteral("comingUpWatch"), Qt::FindDirectChildrenOnly))
        new TComingUpWatch(window, this);
    ApplyFullScreen();
    BringToFront();
    if (FActiveControl) FActiveControl->SetFocus();
    ShowLitButton();
    if (OnShow) OnShow(this);
}

void TForm::ComeBackFromMinimised()
{
    QWidget* widget = Widget();
    if (FWindowState == wsMinimized) FWindowState = widget->isMaximized() ? wsMaximized : wsNormal;
    if (widget->windowState() & Qt::WindowMinimized)
        widget->setWindowState(widget->windowState() & ~Qt::WindowMinimized);
}

void TForm::WindowCameUp(bool Exposed)
{
    if (!FComingUp) return;
    if (Exposed) {
        FComingUp = false; // on the screen: a later minimising is the player's
        return;
    }
    // Mapped iconic although it was shown normal, as openbox on a busy machine may map a window that was withdrawn
    // while minimised. The window is asked back by the standard means, a map request on the iconic window, once Qt
    // has taken the state (the request Qt sends as it leaves the minimised state).
    QMetaObject::invokeMethod(
        Widget(),
        [this] {
            if (FComingUp && Visible() && Widget()->isMinimized()) ComeBackFromMinimised();
        },
        Qt::QueuedConnection);
}

TRect TForm::OpeningWorkArea() const
{
    QScreen* screen = nullptr;
    if (FPopupParent && FPopupParent->Widget()) screen = FPopupParent->Widget()->screen();
    if (!screen) screen = QGuiApplication::screenAt(QPoint(Left(), Top()));
    if (!screen) screen = QGuiApplication::primaryScreen();
    if (!screen) return {};
    const QRect area = screen->availableGeometry();
    return {area.left(), area.top(), area.left() + area.width(), area.top() + area.height()};
}

void TForm::FitWorkArea(const TRect& Area)
{
    // The frame as the window last had it, as wide at the right and the bottom as at the left; before the window
    // manager first framed it, a tool window's frame is taken to be as its owner's.
    QPoint frame = Widget()->FrameOffset();
    if (frame.isNull() && FPopupParent && FPopupParent->Widget() &&
        !(Widget()->windowFlags() & Qt::FramelessWindowHint))
        frame = FPopupParent->Widget()->FrameOffset();
    const int32_t frameWidth = 2 * frame.x(), frameHeight = frame.y() + frame.x();
    const int32_t width = std::max(0, std::min(Width(), Area.Width() - frameWidth));
    const int32_t height = std::max(0, std::min(Height() + ClientTop(), Area.Height() - frameHeight) - ClientTop());
    const int32_t left = std::max(Area.Left, std::min(Left(), Area.Right - width - frameWidth));
    const int32_t top = std::max(Area.Top, std::min(Top(), Area.Bottom - height - ClientTop() - frameHeight));
    if (left != Left() || top != Top() || width != Width() || height != Height()) SetBounds(left, top, width, height);
}

bool TForm::CloseQuery()
{
    bool canClose = true;
    if (OnCloseQuery) OnCloseQuery(this, canClose);
    return canClose;
}

void TForm::DoClose(TCloseAction& Action)
{
    if (OnClose) OnClose(this, Action);
}

void TForm::Close()
{
    if (!CloseQuery()) return;
    TCloseAction action = caHide;
    DoClose(action);
    if (action == caNone) return;
    if (Application && Application->MainForm() == this)
        Application->Terminate();
    else if (action == caHide)
        Hide();
    else if (action == caMinimize)
        SetWindowState(wsMinimized);
    else
        Release();
}

std::unique_ptr<TBitmap> TForm::GetFormImage()
{
    auto bitmap = std::make_unique<TBitmap>();
    bitmap->SetPixelFormat(pf24bit);
    if (!Widget()) return bitmap;
    const QRect client(0, ClientTop(), Width(), Height());
    const QImage image = Widget()->grab(client).toImage().convertToFormat(QImage::Format_BGR888);
    bitmap->SetSize(image.width(), image.height());
    for (int y = 0; y < image.height(); ++y)
        std::copy_n(image.constScanLine(y), 3 * image.width(), bitmap->ScanLine(y));
    return bitmap;
}

void TForm::Release() { PostMessage(Handle(), CM_RELEASE, 0, 0); }

void TForm::WndProc(TMessage& Message)
{
    if (Message.Msg == CM_RELEASE) {
        Free(this); // the window's record outlives this call
        return;
    }
    // A close asked by message goes through the same protocol as the window's close button.
    if (Message.Msg == WM_CLOSE) {
        Close();
        return;
    }
    TWinControl::WndProc(Message);
}

void TForm::Paint()
{
    if (OnPaint) OnPaint(this);
}

// TApplication

TApplication::TApplication(TComponent* AOwner) : TComponent(AOwner)
{
    if (!Application) Application = this;
}

TApplication::~TApplication()
{
    // The forms go while Qt is still there.
    TComponent::BeforeDestruction();
    if (FOwnsQtApplication) {
        SetMessageBoxHook(nullptr);
        SetSavePictureDialogHook(nullptr);
        SetFileDialogHook(nullptr);
        SetInputQueryHook(nullptr);
        SetFontDialogHook(nullptr);
        delete QCoreApplication::instance();
    }
    if (Application == this) Application = nullptr;
}

void TApplication::Initialize(int* ArgC, char** ArgV)
{
    if (QCoreApplication::instance()) return;
    static int defaultArgC = 1;
    static char programName[] = "mirefall";
    static char* defaultArgV[] = {programName, nullptr};
    new QApplication(ArgC ? *ArgC : defaultArgC, ArgV ? ArgV : defaultArgV);
    FOwnsQtApplication = true;
    InitializeGraphics(); // finds this application instead of making one
    // The controls were laid out for the default font of the platform the system was designed for: the same face
    // and size keep their captions whole.
    QApplication::setFont(ToQFont(TFont()));
    InstallScreenDialogs();
    // A key held down goes up once, when it is let go.
    MakeKeyRepeatDetectable();
    TrackKeyState();
    DeclineKeyboardOffersToHiddenWindows();
}

bool TApplication::ProcessMessage()
{
    TMsg msg;
    if (!PeekMessage(msg)) return false;
    DispatchMessage(msg);
    return true;
}

void TApplication::ProcessMessages()
{
    while (ProcessMessage()) {
    }
}

bool TApplication::FormsOffScreen() const
{
    bool shown = false;
    for (int i = 0; i < ComponentCount(); ++i) {
        const auto* form = dynamic_cast<const TForm*>(Components(i));
        const QWidget* widget = form ? TControlWidget::Of(form) : nullptr;
        if (!widget || !widget->isVisible()) continue;
        shown = true;
        const QWindow* window = widget->windowHandle();
        if (!widget->isMinimized() && (!window || window->isExposed())) return false;
    }
    return shown;
}

void TApplication::Idle()
{
    bool done = true;
    if (OnIdle) OnIdle(this, done);
    // Forms minimised or otherwise off the screen show nothing of the idle work: the loop waits for the next
    // message instead of running it again at once, and so takes no processor while it waits.
    if (done || FormsOffScreen()) WaitMessage();
}

void TApplication::HandleMessage()
{
    if (!ProcessMessage()) Idle();
}

void TApplication::Run()
{
    if (FMainForm) FMainForm->Show();
    while (!FTerminated) {
        try {
            HandleMessage();
        } catch (...) {
            HandleException(this);
        }
    }
}

void TApplication::Terminate()
{
    FTerminated = true;
    if (QCoreApplication* app = QCoreApplication::instance())
        if (QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance(app->thread()))
            dispatcher->wakeUp(); // a loop waiting for messages sees it at once
}

void TApplication::Minimize()
{
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (widget->isVisible()) widget->showMinimized();
}

void TApplication::HandleException(TObject* Sender)
{
    const std::exception_ptr current = std::current_exception();
    if (!current) return;
    try {
        std::rethrow_exception(current);
    } catch (const EAbort&) {
        return;
    } catch (const Exception& e) {
        if (OnException)
            OnException(Sender, e);
        else
            ShowException(e);
    } catch (const std::exception& e) {
        const Exception wrapped(e.what());
        if (OnException)
            OnException(Sender, wrapped);
        else
            ShowException(wrapped);
    } catch (...) {
        const Exception unknown("Unknown exception");
        if (OnException)
            OnException(Sender, unknown);
        else
            ShowException(unknown);
    }
}

void TApplication::ShowException(const Exception& E)
{
    std::string text = E.Message();
    if (!text.empty() && text.back() > '.') text += '.';
    TMessageBoxRequest request;
    request.Kind = mtError;
    request.Caption = FTitle;
    request.Text = text;
    ShowMessageBox(request);
}

void TApplication::Notification(TComponent* AComponent, TOperation Operation)
{
    if (Operation == opRemove && AComponent == FMainForm) FMainForm = nullptr;
    TComponent::Notification(AComponent, Operation);
}

TModalResult ShowScreenMessageBox(const TMessageBoxRequest& Request) { return QtMessageBox(Request); }

void InstallScreenDialogs()
{
    SetMessageBoxHook(QtMessageBox);
    SetSavePictureDialogHook(QtSavePictureDialog);
    SetFileDialogHook(QtFileDialog);
    SetInputQueryHook(QtInputQuery);
    SetFontDialogHook(QtFontDialog);
}
