// Forms and the application object: top-level windows with caption, border, stay-on-top style, window state
// and the close protocol; the application's message loop, idle event and exception display.
#pragma once

#include "Controls.h"
#include "Dialogs.h"

#include <functional>
#include <memory>
#include <string>

class QAbstractButton;
class QDialog;
class TBitmap;
class TButton;
class TMainMenu;

enum TCloseAction { caNone, caHide, caFree, caMinimize };
// bsDialog: a title with a close button only, and a size the user cannot change.
enum TFormBorderStyle { bsNone, bsSingle, bsSizeable, bsDialog };
enum TFormStyle { fsNormal, fsStayOnTop };
enum TWindowState { wsNormal, wsMinimized, wsMaximized };
enum TPosition { poDesigned, poScreenCenter };

using TCloseEvent = std::function<void(TObject* Sender, TCloseAction& Action)>;
using TCloseQueryEvent = std::function<void(TObject* Sender, bool& CanClose)>;

// A top-level window. Created hidden; Show makes its window. Its size is the size of its client area.
class TForm : public TWinControl {
    friend class TComingUpWatch;

public:
    explicit TForm(TComponent* AOwner);
    ~TForm() override;

    const std::string& Caption() const { return FCaption; }
    void SetCaption(const std::string& Value);
    TFormBorderStyle BorderStyle() const { return FBorderStyle; }
    void SetBorderStyle(TFormBorderStyle Value);
    TFormStyle FormStyle() const { return FFormStyle; }
    void SetFormStyle(TFormStyle Value);
    // The window state the form has (the window manager may change it) or will have when shown.
    TWindowState WindowState() const;
    void SetWindowState(TWindowState Value);
    // The window manager's own full-screen state: the window covers the screen, above the desktop's panels, and
    // leaving the state gives back the window it was. Without a window manager nothing changes: the caller sets the
    // bounds that cover the screen. The window state (normal, maximised) stays as it is beneath.
    bool FullScreen() const { return FFullScreen; }
    void SetFullScreen(bool Value);
    // The form whose tool window this one is (nullptr: none). Its window belongs to that form's window for the
    // window manager and stays above it, and only above it: a stay-on-top style gives way to it.
    TForm* PopupParent() const { return FPopupParent; }
    void SetPopupParent(TForm* Value);
    TPosition Position() const { return FPosition; }
    void SetPosition(TPosition Value) { FPosition = Value; }
    // The form sees key events before the control that has the focus.
    bool KeyPreview() const { return FKeyPreview; }
    void SetKeyPreview(bool Value) { FKeyPreview = Value; }
    // The menu shown as the form's menu bar, above its client area (the window is as much taller); nullptr for
    // none.
    TMainMenu* Menu() const { return FMenu; }
    void SetMenu(TMainMenu* Value);
    // Runs the menu item whose shortcut the key is; true when one ran.
    bool IsShortCut(uint16_t Key, TShiftState Shift);
    // The form's buttons by their roles, among those shown and enabled: the default is the one set as it
    // (TButton::Default), or where the form has one, the button that has the keyboard's focus; the cancel is the one
    // set as it, else on a form that closes as its cancel, the form's own close (nullptr).
    TFormRoles<TButton*> ButtonRoles();
    // A window whose way back is closing it (an editor window): where no button of it is the cancel, Esc closes it
    // as its title bar's close does, from whichever control of it has the keyboard.
    bool ClosesAsCancel() const { return FClosesAsCancel; }
    void SetClosesAsCancel(bool Value) { FClosesAsCancel = Value; }
    // Draws the default of ButtonRoles lit, and no other button.
    void ShowLitButton();
    // Return and Esc, where no control took them, press the button KeyedButton gives for the form's roles (or
    // close the form, where its close is the cancel), and are taken (Key 0); on a form without the role they go on
    // as any other key.
    void DialogKey(uint16_t& Key);
    void Notification(TComponent* AComponent, TOperation Operation) override;
    // The control that has the keyboard within the form (nullptr when the form itself has it); setting it
    // focuses the control now, or when the form is shown; setting none gives a shown form's keyboard to the form.
    TWinControl* ActiveControl() const;
    void SetActiveControl(TWinControl* Value);

    // Showing a form brings it to the front with the keyboard focus, with a window manager or without one; showing
    // a shown form does so again, and brings it back first where it is minimised. A form opens whole on the work
    // area of its screen (its tool owner's screen, or the one its place lies on): one larger than the area takes
    // the area's size, one that would reach past an edge moves in; one that fits stays where it was placed, or
    // where the window manager places it.
    void SetVisible(bool Value) override;
    // Asks OnCloseQuery; when closing is allowed, OnClose decides the action (caHide by default): the main
    // form ends the application, caHide hides, caMinimize minimises and caFree frees the form later (from
    // the message loop).
    void Close();
    // OnCloseQuery's answer (true without a handler).
    virtual bool CloseQuery();
    // Frees the form from the message loop once the current message is handled.
    void Release();

    // The form's client area as it shows now, controls included, as a new 24-bit bitmap; an empty one while the
    // form has no window.
    std::unique_ptr<TBitmap> GetFormImage();
    // The work area of the screen the form's window opens on; empty when there is no screen.
    TRect OpeningWorkArea() const;

    TCloseEvent OnClose;
    TCloseQueryEvent OnCloseQuery;
    // OnShow runs as the form appears (not when a shown form is shown again), OnHide as it goes.
    TNotifyEvent OnPaint, OnShow, OnHide;

protected:
    void CreateWnd() override;
    void WndProc(TMessage& Message) override;
    void Paint() override;
    int32_t ClientTop() const override;
    virtual void DoClose(TCloseAction& Action);

private:
    void ApplyWindowFlags();
    // Out of the minimised state, as it was before: normal or maximised.
    void ComeBackFromMinimised();
    // What the window manager made of the window as it came up (TComingUpWatch).
    void WindowCameUp(bool Exposed);
    void BringToFront();
    void ApplyFullScreen();
    void FitWorkArea(const TRect& Area);

    std::string FCaption;
    TFormBorderStyle FBorderStyle = bsSizeable;
    TFormStyle FFormStyle = fsNormal;
    TWindowState FWindowState = wsNormal;
    TPosition FPosition = poDesigned;
    bool FKeyPreview = false;
    bool FShownOnce = false;
    // Shown not minimised and not yet on the screen: the window manager may still map it iconic.
    bool FComingUp = false;
    bool FClosesAsCancel = false;
    TMainMenu* FMenu = nullptr;
    TWinControl* FActiveControl = nullptr;
    TForm* FPopupParent = nullptr;
    bool FFullScreen = false;
};

using TIdleEvent = std::function<void(TObject* Sender, bool& Done)>;
using TExceptionEvent = std::function<void(TObject* Sender, const Exception& E)>;

// The application: its Qt application, the main form, the message loop and the exception display. One
// exists at a time (Application); its constructor makes nothing of Qt, Initialize does.
class TApplication : public TComponent {
public:
    explicit TApplication(TComponent* AOwner = nullptr);
    ~TApplication() override;

    // Makes the Qt application (once; argv must live as long as the application), prepares the graphics
    // layer on it and installs the real message box, save-picture dialog, file dialogs and text question as the
    // dialog hooks.
    void Initialize(int* ArgC = nullptr, char** ArgV = nullptr);

    // Handles every pending message and event, then returns.
    void ProcessMessages();
    // Handles one message, or when none is pending runs the idle event and, when it is done, waits for one.
    void HandleMessage();
    // Shows the main form and handles messages until the application terminates; exceptions that reach
    // the loop go to HandleException.
    void Run();
    void Terminate();
    bool Terminated() const { return FTerminated; }
    // Minimises the visible forms.
    void Minimize();
    // True while forms of the application are shown but each is minimised or unmapped by the window manager:
    // nothing of it is on the screen.
    bool FormsOffScreen() const;

    // For a catch block: passes EAbort over; otherwise OnException when assigned, else ShowException.
    void HandleException(TObject* Sender);
    // The standard error box: the title as caption, the message with a full stop added unless it ends in
    // one (or another punctuation mark below '.').
    void ShowException(const Exception& E);

    // Creates a form owned by the application; the first one becomes the main form.
    template <class T> void CreateForm(T*& Reference)
    {
        Reference = new T(this);
        if (!FMainForm) FMainForm = Reference;
    }
    TForm* MainForm() const { return FMainForm; }
    const std::string& Title() const { return FTitle; }
    void SetTitle(const std::string& Value) { FTitle = Value; }

    void Notification(TComponent* AComponent, TOperation Operation) override;

    TIdleEvent OnIdle;
    TExceptionEvent OnException;

private:
    bool ProcessMessage();
    void Idle();

    TForm* FMainForm = nullptr;
    std::string FTitle;
    bool FTerminated = false;
    bool FOwnsQtApplication = false;
};

// The application object; set by TApplication's constructor, cleared by its destructor.
extern TApplication* Application;

// Runs a dialog of the program's (a message box, a question, a file, font or colour dialog) to its answer as a dialog
// of the window the user works in, and answers what the dialog's exec answers. The dialog stands above that window
// (the active one when it opens; where none of the program's is active, a shown window that stays on top, which would
// cover it): a window manager keeps a window above the one it is transient for, even a full-screen one. The dialog
// keeps the keys' rule: Return and Enter, wherever the focus stands in it, press the button drawn lit; Esc and the
// title bar's close press its cancel, and where it has none do nothing. The cancel is the button given (a message
// box's, by MessageBoxRoles), else the dialog's button of the rejecting role. Once the dialog has gone, the window
// has the keyboard again, with the control of it that had it, where it still shows: a window manager hands the focus
// on by rules of its own (openbox to the last normal window, passing over tool windows such as the editors').
int RunDialog(QDialog& Dialog, QAbstractButton* Cancel = nullptr);

// The message box on the screen that Initialize installs as the hook, shown whatever hook is set now.
TModalResult ShowScreenMessageBox(const TMessageBoxRequest& Request);
// Installs the dialogs on the screen as the dialog hooks (as Initialize does): the message box, the save-picture
// dialog, the file dialogs, the text question and the font dialog.
void InstallScreenDialogs();
