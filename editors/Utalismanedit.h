// The variable editor: reads and sets one of the scripts' integer or text variables while the game runs.
#pragma once

#include "Forms.h"
#include "StdCtrls.h"
#include "UGH_editwork.h"

#include <cstdint>
#include <string>

class TForm6 : public TForm {
public:
    explicit TForm6(TComponent* AOwner);

    // read: the value box := intvars[id] in decimal, or strvars[id]. A value typed and not set is asked about
    // first; Cancel keeps it and puts its variable's id and kind back.
    void Button1Click(TObject* Sender);
    // set: intvars[id] := the value box's whole number, or strvars[id] := its text. A bad id or number sets nothing
    // and names its box.
    void Button2Click(TObject* Sender);

    TLabel *Label1 = nullptr, *Label2 = nullptr;
    TEdit* Edit1 = nullptr; // "var id"
    TEdit* Edit2 = nullptr; // the value
    TRadioButton* RadioButton1 = nullptr; // "int"
    TRadioButton* RadioButton2 = nullptr; // "str"
    TButton *Button1 = nullptr, *Button2 = nullptr;

private:
    // set of the value box into variable id of the kind (int or str); false when refused (named in a message).
    bool SetVariable(int32_t id, bool whole);

    // The value as read and as shown; the variable the value box shows (-1 before the first read) and whether it
    // is an int.
    struct TValue {
        std::string Text;
    };
    TEditorRecord<TValue> FValue;
    int32_t FShownId = -1;
    bool FShownWhole = true;
    TEditorWork FWork;
};

extern TForm6* Form6;
