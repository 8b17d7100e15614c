/*
 * The variable editor's form builds its boxes and ties the id, the kind and the value to an editor
 * record, so that a value typed and not set is offered for saving before a read replaces it. Read
 * fills the value box from intvars or strvars and remembers which variable it shows. Set writes
 * the box into the variable the boxes name, while the saving part given to FWork writes into the
 * variable last shown.
 */
#include "Utalismanedit.h"

#include "UGH_editboxes.h"
#include "UGH_editfields.h"
#include "UGH_tables.h"

#include "SysUtils.h"

TForm6* Form6 = nullptr;

namespace {

// The id box's whole number, which BoxNumber takes only within the range 0, 1000.
int32_t VariableId(TEdit& box) { return BoxNumber(box, "var id", 0, 1000); }

} // namespace

TForm6::TForm6(TComponent* AOwner) : TForm(AOwner)
{
    SetCaption("Variable editor");
    SetBorderStyle(bsSingle);
    SetClientWidth(260);
    SetClientHeight(112);

    Label1 = MakeControl<TLabel>(this, this, 8, 8, 60, 17);
    Label1->SetCaption("var id");
    Edit1 = MakeControl<TEdit>(this, this, 8, 24, 80, 23);
    Edit1->SetText("0");
    RadioButton1 = MakeControl<TRadioButton>(this, this, 100, 8, 60, 19);
    RadioButton1->SetCaption("int");
    RadioButton1->SetChecked(true);
    RadioButton2 = MakeControl<TRadioButton>(this, this, 100, 30, 60, 19);
    RadioButton2->SetCaption("str");
    Label2 = MakeControl<TLabel>(this, this, 8, 54, 60, 17);
    Label2->SetCaption("value");
    Edit2 = MakeControl<TEdit>(this, this, 8, 70, 160, 23);
    Button1 = MakeControl<TButton>(this, this, 176, 8, 76, 25);
    Button1->SetCaption("read");
    Button2 = MakeControl<TButton>(this, this, 176, 68, 76, 25);
    Button2->SetCaption("set");

    Button1->OnClick = [this](TObject* Sender) { Button1Click(Sender); };
    Button2->OnClick = [this](TObject* Sender) { Button2Click(Sender); };

    FValue.Fields.Key(Edit1, Button1, "var id", TBoxRange{0, 1000})
        .Key(RadioButton1, Button1, "int")
        .Key(RadioButton2, Button1, "str")
        .Text(Edit2, &TValue::Text, "value");
    FWork.AddPart(FValue, [this] {
        // Before a read the id box names the variable the value goes to.
        int32_t id = FShownId;
        // A variable already shown keeps its kind: after reading int 7 and ticking "str", a save
        // still goes to int 7.
        const bool whole = id >= 0 ? FShownWhole : RadioButton1->Checked();
        // The id box is read only when nothing is shown yet; a refused id skips SetVariable and
        // the save returns false.
        return (id >= 0 || EditorCommand([this, &id] { id = VariableId(*Edit1); })) && SetVariable(id, whole);
    });
    FWork.Register(this, [this] {
        // Names the value whose changes are pending, for example "Int variable 7"; before any read
        // it is "The value".
        if (FShownId < 0) return std::string("The value");
        return std::string(FShownWhole ? "Int" : "Str") + " variable " + IntToStr(FShownId);
    });
}

void TForm6::Button1Click(TObject*)
{
    if (!FWork.MayDrop()) {
        // With no variable shown there is no id or kind to put back.
        if (FShownId < 0) return;
        Edit1->SetText(IntToStr(FShownId));
        RadioButton1->SetChecked(FShownWhole);
        RadioButton2->SetChecked(!FShownWhole);
        return;
    }
    EditorCommand([this] {
        const int32_t id = VariableId(*Edit1);
        FValue.Read({RadioButton1->Checked() ? IntToStr(intvars[id]) : strvars[id]});
        // The shown id and kind change only after the read succeeded, so a refused id leaves them
        // as they were.
        FShownId = id;
        FShownWhole = RadioButton1->Checked();
    });
}

void TForm6::Button2Click(TObject*)
{
    EditorCommand([this] { SetVariable(VariableId(*Edit1), RadioButton1->Checked()); });
}

bool TForm6::SetVariable(int32_t id, bool whole)
{
    return EditorCommand([this, id, whole] {
        // A whole variable's box shows the number as it is stored ("0" for "-0"); its refusal says the range.
        if (whole) {
            intvars[id] = BoxNumber(*Edit2, "value");
            // Reading the stored number back makes the box and the record agree, so the value
            // counts as unchanged.
            FValue.Read({IntToStr(intvars[id])});
        } else {
            const TValue shown = FValue.Shown();
            strvars[id] = shown.Text;
            FValue.Saved(shown);
        }
        FShownId = id;
        FShownWhole = whole;
    });
}
