/*
 * Standard controls keep their state (text, lines, items, the choice, ticks, checked state) in
 * their own fields, and mirror it into a Qt widget that CreateWnd adds as the control's content.
 * Setters work with or without that widget: they store the value and push it to the widget only
 * when one exists, and a recreated widget is refilled from the fields. User input comes back
 * through Qt signals run inside Guarded and is written into the fields before OnChange or Click
 * runs. While the program writes to a widget it raises FShowingLines or FShowing, so the signals
 * that this write provokes are not taken as the user's. Line and item lists are TStrings kinds
 * that tell their owner of each change, or tell it once when an update bracket closes.
 */
#include "StdCtrls.h"

#include "BitmapImage.h"
#include "ControlWidget.h"
#include "Forms.h"
#include "SysUtils.h"

#include <QtGui/QFontMetrics>
#include <QtGui/QKeyEvent>
#include <QtGui/QMouseEvent>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QApplication>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QRadioButton>
#include <QtWidgets/QStyle>
#include <QtWidgets/QStyleOptionGroupBox>

#include <algorithm>
#include <functional>
#include <utility>
#include <vector>

namespace {

// The separator goes only between lines: {"a","b"} joined with "\r\n" gives "a\r\nb", and an empty
// vector gives an empty string.
std::string Join(const std::vector<std::string>& Lines, const char* Separator)
{
    std::string text;
    for (size_t i = 0; i < Lines.size(); ++i) {
        if (i) text += Separator;
        text += Lines[i];
    }
    return text;
}

} // namespace

// The memo's lines: kept here and shown by the box while it has a window.
class TMemoLines : public TStrings {
public:
    explicit TMemoLines(TMemo& Memo) : FMemo(Memo) {}

    int Count() const override { return static_cast<int>(FLines.size()); }
    std::string Get(int Index) const override
    {
        CheckIndex(Index, Count());
        return FLines[static_cast<size_t>(Index)];
    }
    void Put(int Index, const std::string& S) override
    {
        CheckIndex(Index, Count());
        // Writing the same text again shows nothing and raises no OnChange.
        if (FLines[static_cast<size_t>(Index)] == S) return;
        FLines[static_cast<size_t>(Index)] = S;
        Changed();
    }
    void Insert(int Index, const std::string& S) override
    {
        // Index may equal Count, which appends.
        CheckIndex(Index, Count() + 1);
        // The box shows a single empty line as no line at all: adding after it needs the whole text.
        const bool appendable = Index == Count() && !(Count() == 1 && FLines[0].empty());
        FLines.insert(FLines.begin() + Index, S);
        // A plain append outside an update bracket adds only the new line to the box, and raises
        // OnChange itself. Any other insert refills the whole text through Changed. For example,
        // with lines {""}, Insert(1, "x") is not appendable: the box shows nothing, so appending
        // would lose the empty first line.
        if (appendable && UpdateCount() == 0) {
            FMemo.ShowAddedLine(S);
            FMemo.Change();
        } else {
            Changed();
        }
    }
    void Delete(int Index) override
    {
        CheckIndex(Index, Count());
        FLines.erase(FLines.begin() + Index);
        Changed();
    }
    void Clear() override
    {
        // Clearing an empty list raises no change.
        if (FLines.empty()) return;
        FLines.clear();
        Changed();
    }

    const std::vector<std::string>& All() const { return FLines; }
    // What the user typed: a line per paragraph of the box, none when it is empty.
    void Take(const QString& Text)
    {
        // The text is split on '\n': "a\nb" gives two lines, "a\n" gives "a" and an empty line,
        // and an empty text gives no lines at all.
        std::vector<std::string> typed;
        if (!Text.isEmpty())
            for (const QString& line : Text.split(QChar('\n'))) typed.push_back(line.toStdString());
        // The box's signal also comes for edits that end with the same lines; those raise no
        // OnChange.
        if (typed == FLines) return;
        FLines = std::move(typed);
        FMemo.Change();
    }

protected:
    // An update bracket is one change, when it leaves other lines than it found.
    void SetUpdateState(bool Updating) override
    {
        if (Updating) {
            // The lines as the bracket opens, compared with the lines as it closes.
            FBeforeUpdate = FLines;
            return;
        }
        // The box is refilled on close even when the lines end the same, since nothing inside the
        // bracket was shown.
        FMemo.ShowLines();
        const bool changed = FLines != FBeforeUpdate;
        FBeforeUpdate.clear();
        if (changed) FMemo.Change();
    }

private:
    void Changed()
    {
        // Inside a bracket a change is neither shown nor reported; SetUpdateState does both once,
        // when the bracket closes.
        if (UpdateCount() > 0) return;
        FMemo.ShowLines();
        FMemo.Change();
    }

    TMemo& FMemo;
    std::vector<std::string> FLines;
    std::vector<std::string> FBeforeUpdate;
};

// TMemo

TMemo::TMemo(TComponent* AOwner) : TWinControl(AOwner), FLines(std::make_unique<TMemoLines>(*this))
{
    SetBounds(0, 0, 185, 89);
}

TMemo::~TMemo()
{
    // The box's signals reach the lines: it goes first.
    DestroyWnd();
}

TStrings* TMemo::Lines() const { return FLines.get(); }

// Text joins the lines with CR-LF, while the box shows them joined by '\n' (ShowLines).
std::string TMemo::Text() const { return Join(FLines->All(), "\r\n"); }

void TMemo::SetText(const std::string& Value) { FLines->SetText(Value); }

void TMemo::Clear() { FLines->Clear(); }

void TMemo::SetReadOnly(bool Value)
{
    FReadOnly = Value;
    // The style reaches the box only while the box exists; CreateWnd applies it again to a new
    // box.
    ApplyStyle();
}

void TMemo::SetScrollBars(TScrollStyle Value)
{
    FScrollBars = Value;
    ApplyStyle();
}

void TMemo::CreateWnd()
{
    TWinControl::CreateWnd();
    auto* box = AddContentWidget<QPlainTextEdit>(Widget());
    // textChanged also fires when ShowLines or ShowAddedLine write the box. FShowingLines keeps
    // those writes from coming back as typed lines.
    QObject::connect(box, &QPlainTextEdit::textChanged, box, [this, box] {
        if (!FShowingLines) Guarded(this, [&] { FLines->Take(box->toPlainText()); });
    });
    ApplyStyle();
    // Fills the new box from the kept lines, so a recreated window shows what the program set
    // before it.
    ShowLines();
}

void TMemo::Change()
{
    if (OnChange) OnChange(this);
}

void TMemo::ApplyStyle()
{
    auto* box = ContentWidget<QPlainTextEdit>(Widget());
    if (!box) return;
    box->setReadOnly(FReadOnly);
    // With a horizontal bar the lines do not wrap; without one they wrap at the box's width. A bar
    // that is off stays off even when the text overflows.
    const bool horizontal = FScrollBars == ssHorizontal || FScrollBars == ssBoth;
    const bool vertical = FScrollBars == ssVertical || FScrollBars == ssBoth;
    box->setHorizontalScrollBarPolicy(horizontal ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    box->setVerticalScrollBarPolicy(vertical ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    box->setLineWrapMode(horizontal ? QPlainTextEdit::NoWrap : QPlainTextEdit::WidgetWidth);
}

void TMemo::ShowLines()
{
    auto* box = ContentWidget<QPlainTextEdit>(Widget());
    if (!box) return;
    FShowingLines = true;
    // One paragraph per line joined by '\n', the same form that Take splits the text back from.
    box->setPlainText(ToQString(Join(FLines->All(), "\n")));
    FShowingLines = false;
}

void TMemo::ShowAddedLine(const std::string& Line)
{
    auto* box = ContentWidget<QPlainTextEdit>(Widget());
    if (!box) return;
    // The box keeps its scroll position, following the end when it was there.
    FShowingLines = true;
    box->appendPlainText(ToQString(Line));
    FShowingLines = false;
}

// TButton

TButton::TButton(TComponent* AOwner) : TWinControl(AOwner)
{
    SetBounds(0, 0, 75, 25);
    // A change to the button's font shows on its widget at once.
    FFont.OnChange = [this](TObject*) { ShowFont(); };
}

void TButton::SetCaption(const std::string& Value)
{
    FCaption = Value;
    if (auto* button = ContentWidget<QPushButton>(Widget())) button->setText(ToQString(Value));
}

void TButton::Click() { TWinControl::Click(); }

void TButton::SetDefault(bool Value)
{
    FDefault = Value;
    // Which button is lit depends on the form's other buttons, so the form redraws them all, not
    // this one alone.
    ShowFormsLit();
}

void TButton::ShowLit(bool Value)
{
    // Here the flag only draws the button lit. The form handles Return, since TFormPushButton
    // ignores it.
    if (auto* button = ContentWidget<QPushButton>(Widget())) button->setDefault(Value);
}

void TButton::ShowFormsLit()
{
    // A button with no parent form has nothing to light.
    if (TForm* form = ParentForm()) form->ShowLitButton();
}

namespace {

// A push button that leaves Return and Enter to its form (TForm::DialogKey), and tells it when the focus comes or
// goes: the light moves between the button and the form's default.
class TFormPushButton : public QPushButton {
public:
    TFormPushButton(const QString& Text, std::function<void()> FocusMoved, QWidget* Parent)
        : QPushButton(Text, Parent), FFocusMoved(std::move(FocusMoved))
    {
        // With auto-default off, focus alone does not make Qt draw the button lit; ShowLitButton
        // decides which button is lit.
        setAutoDefault(false);
    }

protected:
    void keyPressEvent(QKeyEvent* Event) override
    {
        // An ignored key event goes on to the parent widgets, on its way to the form's DialogKey.
        if (Event->key() == Qt::Key_Return || Event->key() == Qt::Key_Enter) return Event->ignore();
        QPushButton::keyPressEvent(Event);
    }
    void focusInEvent(QFocusEvent* Event) override
    {
        QPushButton::focusInEvent(Event);
        // The base handler runs first, so the button's focus has changed by the time the form asks
        // which button holds it.
        FFocusMoved();
    }
    void focusOutEvent(QFocusEvent* Event) override
    {
        QPushButton::focusOutEvent(Event);
        FFocusMoved();
    }

private:
    std::function<void()> FFocusMoved;
};

} // namespace

void TButton::CreateWnd()
{
    TWinControl::CreateWnd();
    // The callback relights the form's buttons whenever this one gains or loses the focus, since a
    // focused button can become the form's default.
    auto* button = AddContentWidget<TFormPushButton>(Widget(), ToQString(FCaption), [this] { ShowFormsLit(); });
    QObject::connect(button, &QPushButton::clicked, button, [this] { Guarded(this, [this] { Click(); }); });
    ShowFont();
    // With this button's widget now made, the form redraws which of its buttons is lit.
    ShowFormsLit();
}

void TButton::ShowFont()
{
    auto* button = ContentWidget<QPushButton>(Widget());
    if (!button) return;
    // A default TFont is the measure. A font with the plain name and height keeps the
    // application's button font and applies only the style flags; any other font takes the whole
    // TFont face. For example, a font with only fsBold set keeps the theme's font, made bold.
    const TFont plain;
    const bool ownFace = !SameText(FFont.Name(), plain.Name()) || FFont.Height() != plain.Height();
    QFont font = ownFace ? ToQFont(FFont) : QApplication::font(button);
    const TFontStyles style = FFont.Style();
    if (!ownFace) {
        font.setBold(style & fsBold);
        font.setItalic(style & fsItalic);
        font.setUnderline(style & fsUnderline);
        font.setStrikeOut(style & fsStrikeOut);
    }
    button->setFont(font);
    // The palette starts from the application's each time, so a colour set back to the plain one
    // drops an earlier override.
    QPalette palette = QApplication::palette(button);
    if (FFont.Color() != plain.Color()) palette.setColor(QPalette::ButtonText, ToQColor(FFont.Color()));
    button->setPalette(palette);
}

// TLabel

TLabel::TLabel(TComponent* AOwner) : TWinControl(AOwner) { SetBounds(0, 0, 65, 17); }

void TLabel::SetCaption(const std::string& Value)
{
    FCaption = Value;
    if (auto* label = ContentWidget<QLabel>(Widget())) label->setText(ToQString(Value));
    // A label takes the size of its text (its widest line, its lines' height), as the platform's labels size
    // themselves, so that it reaches over no control beside it; an aligned one keeps what its alignment gives it.
    if (Align() != alNone || !QCoreApplication::instance()) return;
    // An empty rectangle with no wrap flag measures each line unwrapped, with tabs expanded.
    const QRect text = QFontMetrics(QApplication::font()).boundingRect(QRect(), Qt::TextExpandTabs, ToQString(Value));
    // Where the measured height is 0 (an empty caption), a label that had some height keeps 1
    // pixel, and one of height 0 stays at 0.
    SetBounds(Left(), Top(), text.width(), std::max(text.height(), Height() > 0 ? 1 : 0));
}

void TLabel::CreateWnd()
{
    TWinControl::CreateWnd();
    auto* label = AddContentWidget<QLabel>(Widget());
    // Plain text: a caption containing '<' is not read as rich text.
    label->setTextFormat(Qt::PlainText);
    label->setText(ToQString(FCaption));
}

// TEdit

TEdit::TEdit(TComponent* AOwner) : TWinControl(AOwner) { SetBounds(0, 0, 121, 23); }

void TEdit::SetText(const std::string& Value)
{
    // Setting the same text does nothing: the cursor stays where it is and OnChange does not run.
    if (Value == FText) return;
    // The box's edit signal reports only the user's typing, so this is no echo. A text the program sets shows from
    // its start: a name longer than the box keeps its first letters in sight.
    if (auto* box = ContentWidget<QLineEdit>(Widget())) {
        box->setText(ToQString(Value));
        box->setCursorPosition(0);
    }
    TakeText(Value);
}

void TEdit::TakeText(const std::string& Value)
{
    // Typed and set text both end here. A new text clears the invalid mark and raises OnChange; an
    // unchanged text does neither.
    if (Value == FText) return;
    FText = Value;
    ClearInvalid();
    Change();
}

void TEdit::SetInvalid(const std::string& Hint)
{
    FInvalid = true;
    FInvalidHint = Hint;
    ShowValidity();
}

void TEdit::ClearInvalid()
{
    FInvalid = false;
    FInvalidHint.clear();
    ShowValidity();
}

void TEdit::ShowValidity()
{
    auto* box = ContentWidget<QLineEdit>(Widget());
    if (!box) return;
    // Red text marks the invalid state, and the hint shows as the tooltip; both are gone once the
    // mark is cleared.
    box->setStyleSheet(FInvalid ? QStringLiteral("QLineEdit { color: red; }") : QString());
    box->setToolTip(ToQString(FInvalidHint));
}

void TEdit::Change()
{
    if (OnChange) OnChange(this);
}

void TEdit::CreateWnd()
{
    TWinControl::CreateWnd();
    auto* box = AddContentWidget<QLineEdit>(Widget(), ToQString(FText));
    // The text shows from its start, as SetText does.
    box->setCursorPosition(0);
    QObject::connect(box, &QLineEdit::textEdited, box,
                     [this](const QString& Text) { Guarded(this, [&] { TakeText(Text.toStdString()); }); });
    ShowValidity();
}

// TButtonControl

void TButtonControl::SetCaption(const std::string& Value)
{
    FCaption = Value;
    if (auto* button = ContentWidget<QAbstractButton>(Widget())) button->setText(ToQString(Value));
}

void TButtonControl::ShowChecked()
{
    if (auto* button = ContentWidget<QAbstractButton>(Widget())) button->setChecked(FChecked);
}

// Shared by the CreateWnd of check boxes and radio buttons; Radio picks which widget goes in.
void TButtonControl::CreateButton(bool Radio)
{
    TWinControl::CreateWnd();
    QAbstractButton* button;
    if (Radio) {
        auto* radio = AddContentWidget<QRadioButton>(Widget(), ToQString(FCaption));
        // Each button sits alone in its control's widget: the group is the parent's radio buttons, kept here.
        radio->setAutoExclusive(false);
        button = radio;
    } else {
        button = AddContentWidget<QCheckBox>(Widget(), ToQString(FCaption));
    }
    button->setChecked(FChecked);
    // clicked comes from the user, not from setChecked, so ShowChecked does not call back into
    // UserClicked.
    QObject::connect(button, &QAbstractButton::clicked, button,
                     [this](bool Checked) { Guarded(this, [&] { UserClicked(Checked); }); });
}

// TCheckBox

void TCheckBox::SetChecked(bool Value)
{
    // Only a real change is shown and runs Click.
    if (Value == FChecked) return;
    FChecked = Value;
    ShowChecked();
    Click();
}

void TCheckBox::CreateWnd() { CreateButton(false); }

void TCheckBox::UserClicked(bool Checked)
{
    // The widget has already moved, so the field follows it, and Click runs only on a difference.
    if (Checked == FChecked) return;
    FChecked = Checked;
    Click();
}

// TRadioButton

TRadioButton::TRadioButton(TComponent* AOwner) : TButtonControl(AOwner) { SetWidth(113); }

void TRadioButton::SetChecked(bool Value)
{
    if (Value == FChecked) return;
    FChecked = Value;
    ShowChecked();
    // Unchecking touches no sibling. Checking unchecks every other TRadioButton with the same
    // parent, without running their Click, and then runs this button's Click.
    if (!Value) return;
    if (TWinControl* parent = Parent())
        for (int i = 0; i < parent->ControlCount(); ++i)
            if (auto* other = dynamic_cast<TRadioButton*>(parent->Controls(i)); other && other != this) {
                other->FChecked = false;
                other->ShowChecked();
            }
    Click();
}

void TRadioButton::CreateWnd() { CreateButton(true); }

void TRadioButton::UserClicked(bool Checked)
{
    // With auto-exclusive off, a click on a checked radio button unchecks its widget. It is shown
    // checked again, since SetChecked(true) returns early when the field is already true.
    if (!Checked) ShowChecked();
    SetChecked(true);
}

// What changed in the items: the one line at Index, or the whole list (Index -1).
enum class TItemChange : uint8_t { Inserted, Deleted, Renamed, All };

// The items of a combo or list box: kept here and told to the box's widget while it has one. The box's choice
// (and a list box's ticks) follow their items as lines come and go before them; the choice goes with its item.
class TChoiceItems : public TStrings {
public:
    using TShow = std::function<void(TItemChange Change, int Index)>;

    // Choice is the owner's item-index field, held by reference so the items can move it. Ticks
    // holds the list box's ticks, one per item; it is nullptr for a combo box.
    TChoiceItems(int& Choice, std::vector<uint8_t>* Ticks, TShow Show)
        : FChoice(Choice), FTicks(Ticks), FShow(std::move(Show))
    {
    }

    int Count() const override { return static_cast<int>(FItems.size()); }
    std::string Get(int Index) const override
    {
        CheckIndex(Index, Count());
        return FItems[static_cast<size_t>(Index)];
    }
    void Put(int Index, const std::string& S) override
    {
        CheckIndex(Index, Count());
        FItems[static_cast<size_t>(Index)] = S;
        Changed(TItemChange::Renamed, Index);
    }
    void Insert(int Index, const std::string& S) override
    {
        CheckIndex(Index, Count() + 1);
        FItems.insert(FItems.begin() + Index, S);
        if (FTicks) FTicks->insert(FTicks->begin() + Index, 0);
        // A line inserted at or before the choice moves it down. With choice 2, an insert at 2
        // gives 3; an insert at 3 leaves it at 2.
        if (FChoice >= Index) ++FChoice;
        Changed(TItemChange::Inserted, Index);
    }
    void Delete(int Index) override
    {
        CheckIndex(Index, Count());
        FItems.erase(FItems.begin() + Index);
        if (FTicks) FTicks->erase(FTicks->begin() + Index);
        // Deleting the chosen item leaves no choice (-1). Deleting an item before it moves it up:
        // with choice 3, deleting 1 gives 2.
        if (FChoice == Index)
            FChoice = -1;
        else if (FChoice > Index)
            --FChoice;
        Changed(TItemChange::Deleted, Index);
    }
    void Clear() override
    {
        FItems.clear();
        if (FTicks) FTicks->clear();
        FChoice = -1;
        Changed(TItemChange::All, -1);
    }

    const std::vector<std::string>& All() const { return FItems; }
    // Within an update bracket: the box's widget shows the items only at its end.
    bool Updating() const { return UpdateCount() > 0; }

protected:
    void SetUpdateState(bool Updating) override
    {
        // At the bracket's end the widget is refilled whole, once.
        if (!Updating) FShow(TItemChange::All, -1);
    }

private:
    void Changed(TItemChange Change, int Index)
    {
        if (UpdateCount() == 0) FShow(Change, Index);
    }

    int& FChoice;
    std::vector<uint8_t>* FTicks;
    TShow FShow;
    std::vector<std::string> FItems;
};

// TComboBox

TComboBox::TComboBox(TComponent* AOwner)
    : TWinControl(AOwner),
      FItems(std::make_unique<TChoiceItems>(FItemIndex, nullptr,
                                            [this](TItemChange Change, int Index) { ShowItemChange(Change, Index); }))
{
    SetBounds(0, 0, 145, 23);
}

TComboBox::~TComboBox()
{
    // The box's signals reach the items: it goes first.
    DestroyWnd();
}

TStrings* TComboBox::Items() const { return FItems.get(); }

void TComboBox::SetStyle(TComboBoxStyle Value)
{
    FStyle = Value;
    // The editable flag is set only as the widget is made, so a new style needs a new window.
    RecreateWnd();
}

void TComboBox::SetItemIndex(int Value)
{
    // An index out of range, such as 5 with three items, gives -1 and an empty text.
    FItemIndex = Value >= 0 && Value < FItems->Count() ? Value : -1;
    FText = FItemIndex >= 0 ? FItems->Get(FItemIndex) : std::string();
    ShowSelection();
}

std::string TComboBox::Text() const
{
    // Only csDropDown has free text; the other styles show the chosen item's text.
    if (FStyle == csDropDown) return FText;
    return FItemIndex >= 0 ? FItems->Get(FItemIndex) : std::string();
}

void TComboBox::SetText(const std::string& Value)
{
    // A text that IndexOf finds chooses that item and takes the item's text. Any other text leaves
    // no choice and keeps the text as given.
    FItemIndex = FItems->IndexOf(Value);
    FText = FItemIndex >= 0 ? FItems->Get(FItemIndex) : Value;
    ShowSelection();
}

void TComboBox::Change()
{
    if (OnChange) OnChange(this);
}

void TComboBox::CreateWnd()
{
    TWinControl::CreateWnd();
    auto* box = AddContentWidget<QComboBox>(Widget());
    box->setEditable(FStyle == csDropDown);
    // activated comes from the user's choice. FShowing keeps out what the program's own writes
    // provoke.
    QObject::connect(box, &QComboBox::activated, box, [this](int Index) {
        Guarded(this, [&] {
            if (FShowing) return;
            SetItemIndex(Index);
            Change();
        });
    });
    // Only an editable box has a line edit.
    if (QLineEdit* line = box->lineEdit())
        QObject::connect(line, &QLineEdit::textEdited, box, [this](const QString& Text) {
            Guarded(this, [&] {
                FText = Text.toStdString();
                // Typed text that IndexOf finds chooses that item; any other typed text clears the
                // choice.
                FItemIndex = FItems->IndexOf(FText);
                Change();
            });
        });
    // Fills the new widget with the kept items and shows the kept choice.
    ShowItemChange(TItemChange::All, -1);
}

void TComboBox::ShowItemChange(TItemChange Change, int Index)
{
    auto* box = ContentWidget<QComboBox>(Widget());
    if (!box) return;
    // FShowing keeps the widget's own signals during this rewrite from being taken as the user's.
    FShowing = true;
    switch (Change) {
    case TItemChange::Inserted: box->insertItem(Index, ToQString(FItems->Get(Index))); break;
    case TItemChange::Deleted: box->removeItem(Index); break;
    case TItemChange::Renamed: box->setItemText(Index, ToQString(FItems->Get(Index))); break;
    case TItemChange::All:
        box->clear();
        for (const std::string& item : FItems->All()) box->addItem(ToQString(item));
        break;
    }
    FShowing = false;
    // An insert or removal may have moved the widget's current index, so the kept choice is shown
    // again.
    ShowSelection();
}

void TComboBox::ShowSelection()
{
    auto* box = ContentWidget<QComboBox>(Widget());
    if (!box) return;
    FShowing = true;
    box->setCurrentIndex(FItemIndex);
    // The edit line shows Text(), which in csDropDown can be a text that no item has.
    if (box->isEditable()) box->setEditText(ToQString(Text()));
    FShowing = false;
}

// TListBox

namespace {

// The list box's widget: tells the box of the user's choice, a click on a line (its tick box included: the line
// becomes the chosen one) once the click's tick is taken, or a key that moved the choice. The choice is the
// selected line: the line the view makes current as it takes the focus is not chosen.
class TListBoxWidget : public QListWidget {
public:
    TListBoxWidget(std::function<void()> Chose, QWidget* Parent) : QListWidget(Parent), FChose(std::move(Chose))
    {
        setSelectionMode(QAbstractItemView::SingleSelection);
        // Records the row a click landed on; mouseReleaseEvent reads it once the base handler has
        // emitted clicked.
        connect(this, &QAbstractItemView::clicked, this, [this](const QModelIndex& Index) { FClicked = Index.row(); });
    }

    int SelectedRow() const
    {
        const QModelIndexList rows = selectionModel()->selectedRows();
        return rows.isEmpty() ? -1 : rows.first().row();
    }
    void Select(int Row)
    {
        if (Row < 0) {
            clearSelection();
            // The current row is cleared too, so no line is drawn as current.
            setCurrentRow(-1);
        } else {
            setCurrentRow(Row, QItemSelectionModel::ClearAndSelect);
        }
    }

protected:
    void mouseReleaseEvent(QMouseEvent* Event) override
    {
        // Reset first, so a release that clicked no row reports nothing.
        FClicked = -1;
        QListWidget::mouseReleaseEvent(Event);
        if (FClicked < 0) return;
        // A click on the tick box may toggle the tick without selecting the row, so the row is
        // selected here to make the clicked line the chosen one.
        if (SelectedRow() != FClicked) Select(FClicked);
        FChose();
    }
    void keyPressEvent(QKeyEvent* Event) override
    {
        // The row before and after the key are compared, so only keys that moved the selection
        // report a choice.
        const int row = SelectedRow();
        QListWidget::keyPressEvent(Event);
        if (SelectedRow() != row) FChose();
    }

private:
    std::function<void()> FChose;
    int FClicked = -1;
};

QListWidgetItem* NewListItem(const std::string& Text, bool Checkable, bool Checked)
{
    auto* item = new QListWidgetItem(ToQString(Text));
    if (Checkable) {
        // The tick box shows only on checkable boxes.
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Checked ? Qt::Checked : Qt::Unchecked);
    }
    return item;
}

} // namespace

// The items move FItemIndex and keep FChecks at one entry per item.
TListBox::TListBox(TComponent* AOwner)
    : TWinControl(AOwner),
      FItems(std::make_unique<TChoiceItems>(FItemIndex, &FChecks,
                                            [this](TItemChange Change, int Index) { ShowItemChange(Change, Index); }))
{
    SetBounds(0, 0, 121, 97);
}

TListBox::~TListBox()
{
    // The box's signals reach the items: it goes first.
    DestroyWnd();
}

TStrings* TListBox::Items() const { return FItems.get(); }

void TListBox::Clear() { FItems->Clear(); }

void TListBox::SetItemIndex(int Value)
{
    FItemIndex = Value >= 0 && Value < FItems->Count() ? Value : -1;
    ShowSelection();
}

void TListBox::IndexError(int Index)
{
    throw EStringListError("List index out of bounds (" + std::to_string(Index) + ")");
}

void TListBox::CreateWnd()
{
    TWinControl::CreateWnd();
    auto* box = AddContentWidget<TListBoxWidget>(Widget(), [this] { UserChose(); });
    QObject::connect(box, &QListWidget::itemSelectionChanged, box, [this, box] {
        // A selection change by the user (keys, clicks) updates the choice at once; Click runs
        // later, through UserChose.
        if (!FShowing) FItemIndex = box->SelectedRow();
    });
    QObject::connect(box, &QListWidget::itemChanged, box, [this, box](QListWidgetItem* Item) {
        Guarded(this, [&] {
            // The signal also fires for renames and for the ticks that ShowCheck draws. FShowing
            // filters those out, and a box that is not checkable ignores it.
            if (FShowing || !Checkable()) return;
            const size_t row = static_cast<size_t>(box->row(Item));
            const uint8_t checked = Item->checkState() == Qt::Checked;
            // Only a tick that differs from the kept one counts, so one toggle by the user gives
            // one ClickCheck.
            if (row >= FChecks.size() || FChecks[row] == checked) return;
            FChecks[row] = checked;
            ClickCheck();
        });
    });
    ShowItemChange(TItemChange::All, -1);
}

void TListBox::UserChose()
{
    Guarded(this, [this] { Click(); });
}

void TListBox::ShowItemChange(TItemChange Change, int Index)
{
    auto* box = ContentWidget<TListBoxWidget>(Widget());
    if (!box) return;
    FShowing = true;
    const auto line = [this](int Row) {
        // Each line is rebuilt from its text and its kept tick, so a recreated window shows the
        // ticks set before it.
        return NewListItem(FItems->Get(Row), Checkable(), FChecks[static_cast<size_t>(Row)] != 0);
    };
    switch (Change) {
    case TItemChange::Inserted: box->insertItem(Index, line(Index)); break;
    // takeItem gives up the widget's hold on the item, so the item is deleted here.
    case TItemChange::Deleted: delete box->takeItem(Index); break;
    case TItemChange::Renamed: box->item(Index)->setText(ToQString(FItems->Get(Index))); break;
    case TItemChange::All:
        box->clear();
        for (int row = 0; row < FItems->Count(); ++row) box->addItem(line(row));
        break;
    }
    FShowing = false;
    ShowSelection();
}

void TListBox::ShowSelection()
{
    auto* box = ContentWidget<TListBoxWidget>(Widget());
    if (!box) return;
    FShowing = true;
    box->Select(FItemIndex);
    FShowing = false;
}

void TListBox::ShowCheck(int Index)
{
    auto* box = ContentWidget<TListBoxWidget>(Widget());
    if (!box) return;
    // Within an update bracket the box shows the lines (and their ticks) only at its end.
    if (FItems->Updating()) return;
    FShowing = true;
    box->item(Index)->setCheckState(FChecks[static_cast<size_t>(Index)] ? Qt::Checked : Qt::Unchecked);
    FShowing = false;
}

// TCheckListBox

TCheckListBox::TCheckListBox(TComponent* AOwner) : TListBox(AOwner) {}

void TCheckListBox::SetChecked(int Index, bool Value)
{
    // The index is checked against the ticks, which hold one entry per item. A negative index,
    // cast to size_t, becomes huge and fails the check as well.
    if (static_cast<size_t>(Index) >= FChecks.size()) IndexError(Index);
    // Setting the same tick does nothing. A tick set by the program raises no OnClickCheck; only
    // the user's ticks do.
    if (Checked(Index) == Value) return;
    FChecks[static_cast<size_t>(Index)] = Value;
    ShowCheck(Index);
}

void TCheckListBox::ClickCheck()
{
    if (OnClickCheck) OnClickCheck(this);
}

// TGroupBox

TGroupBox::TGroupBox(TComponent* AOwner) : TWinControl(AOwner) { SetBounds(0, 0, 185, 105); }

void TGroupBox::SetCaption(const std::string& Value)
{
    FCaption = Value;
    if (auto* box = ContentWidget<QGroupBox>(Widget())) box->setTitle(ToQString(Value));
}

void TGroupBox::CreateWnd()
{
    TWinControl::CreateWnd();
    AddContentWidget<QGroupBox>(Widget(), ToQString(FCaption));
}

void TGroupBox::AdjustClientRect(TRect& Rect) const
{
    // Only a widgets application has a style: a program that drew before it made a form runs on a plain one.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return;
    const QStyle* style = QApplication::style();
    QStyleOptionGroupBox option;
    option.fontMetrics = QFontMetrics(QApplication::font());
    option.rect = QRect(0, 0, Width(), Height());
    option.text = QStringLiteral("0"); // every caption is one line of the same height
    option.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
    const QRect title = style->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel);
    // The client area starts below the title's label. A rectangle with Top 0 and a label whose
    // bottom row is 15 gets Top 16; a Top already lower stays as it is.
    Rect.Top = std::max(Rect.Top, title.bottom() + 1);
}
