// The light-source editor "LightSource Editor": the level's 20 light slots levellights, one slot at a time in its
// boxes, listed with their colour, place and group; it writes a slot in place and asks the game to choose its
// scene lights again. The slot to read or write is the integer in the "id" box; the slot the boxes show is kept as
// read or written, to tell what the user changed.
#pragma once

#include "ExtCtrls.h"
#include "Forms.h"
#include "StdCtrls.h"
#include "UGH_editwork.h"
#include "UGH_tables.h"

#include <cstdint>

class TForm17 : public TForm {
public:
    explicit TForm17(TComponent* AOwner);

    // AnalyzeLights.
    void FormShow(TObject* Sender);
    // One line per slot: "3) r0.5 g0.3 b1 / x=60 y=80 z=10 lg=2 *", the diffuse colour rounded to one decimal,
    // "*" for a shining slot. While the window is shown the list follows the slots (a map read, a script that
    // switches a light, the map's changes dropped) twice a second, and so do the boxes while they hold no changes.
    void AnalyzeLights();
    // The chosen line's slot into "id", then "read".
    void ListBox1Click(TObject* Sender);
    // "read": the boxes from slot "id" (0..19; another number is refused and marked, the boxes kept). Boxes changed
    // and not written are asked about first; Cancel keeps them and puts their slot back into "id".
    void Button1Click(TObject* Sender);
    // "write": every box is read first; only when all hold numbers (and "id" a slot) is slot "id" written, then
    // the list is made again. The attenuations take 0 and more, but not all three 0 (they divide the light); the
    // spot cut-off 0 to 90 or 180, the spot exponent 0 to 128, as OpenGL does; a spot's direction is not 0, 0, 0.
    // A box left as read keeps the slot's value as it was read (0.5, not the 128 / 255 its box shows). The first
    // refused box is named in a message and nothing is written. Another slot than the one shown is written over
    // only when the user says so.
    void Button2Click(TObject* Sender);
    // "process": the game chooses its scene lights from the slots again.
    void Button3Click(TObject* Sender);
    // "act cell": the position boxes := the map editor's cursor cell, 10 units over its floor.
    void Button4Click(TObject* Sender);
    // "drop to fme": the free-mesh editor's "attach light" box := "id".
    void Button5Click(TObject* Sender);

    // The boxes from slot (0..19), which counts as unchanged: the slot as stored.
    void ShowSlot(int32_t slot);
    // After another map replaced the level: the list, and the boxes of the slot they showed, from the new level.
    void ShowLevel();

    // The slot in "id"; refused (marked, EEditorInput naming the box and the range) outside 0..19.
    int32_t SlotOfId();

    TListBox* ListBox1 = nullptr;
    // Edit0 "id"; Edit1..3 ambient, 4..6 diffuse, 7..9 specular (x 255); Edit10..12 attenuations (x 10000);
    // Edit13..15 position; Edit16..18 spot direction; Edit19 cut-off; Edit20 exponent; Edit21 light group.
    TEdit *Edit0 = nullptr, *Edit1 = nullptr, *Edit2 = nullptr, *Edit3 = nullptr, *Edit4 = nullptr, *Edit5 = nullptr,
          *Edit6 = nullptr, *Edit7 = nullptr, *Edit8 = nullptr, *Edit9 = nullptr, *Edit10 = nullptr, *Edit11 = nullptr,
          *Edit12 = nullptr, *Edit13 = nullptr, *Edit14 = nullptr, *Edit15 = nullptr, *Edit16 = nullptr,
          *Edit17 = nullptr, *Edit18 = nullptr, *Edit19 = nullptr, *Edit20 = nullptr, *Edit21 = nullptr;
    // The type: item 0 "Omni", 1 "Spot"; a slot of another type number shows none and keeps its number.
    TComboBox* ComboBox1 = nullptr;
    // "visible", "persists", "external".
    TCheckBox *CheckBox1 = nullptr, *CheckBox2 = nullptr, *CheckBox3 = nullptr;
    // "read", "write", "process", "act cell", "drop to fme".
    TButton *Button1 = nullptr, *Button2 = nullptr, *Button3 = nullptr, *Button4 = nullptr, *Button5 = nullptr;
    TGroupBox* GroupBox1 = nullptr; // "position"
    TTimer* Timer1 = nullptr;       // the list's refresh

private:
    // Writes the boxes into slot, every box or none; false, the first refused box named, when one is refused.
    bool WriteSlot(int32_t slot);

    // The slot the boxes show, as read or written (stored) and as shown; the boxes' changes not written are
    // unsaved work.
    int32_t FShownSlot = 0;
    TEditorRecord<lightslot> FLight;
    TEditorWork FWork;
};

extern TForm17* Form17;

// The slot the map view marks: the integer in the "id" box while the window is visible; -1 otherwise, and for a
// box that holds no integer.
int32_t SelectedLightSlot();
