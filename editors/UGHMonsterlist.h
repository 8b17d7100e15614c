// The monster list: which monster types random encounters on the current level may bring (mapmonsters), read from
// and saved to the level's "monsterlist.txt".
#pragma once

#include "Forms.h"
#include "StdCtrls.h"
#include "UGH_editwork.h"
#include "UGH_tables.h"


class TForm13 : public TForm {
public:
    explicit TForm13(TComponent* AOwner);

    // The list anew: one line per monster 0..100 ("<i>) <name>", or "<i>" for a monster without a name), ticked
    // where mapmonsters allows it.
    void FillList();

    // After another map replaced the level: its list is the one stored, and the lines, once filled, show it.
    void ShowLevel();
    // Read: the level's list, then the lines anew; ticks changed and not saved are asked about first.
    void Button1Click(TObject* Sender);
    // Save: the level's list as ticked; a map without an id asks for one, and without one nothing is saved.
    void Button2Click(TObject* Sender);
    // sel all / clr all: every monster allowed / none, then the lines anew.
    void Button3Click(TObject* Sender);
    void Button4Click(TObject* Sender);
    // A tick set or cleared allows the monster or not in the running level at once.
    void CheckListBox1ClickCheck(TObject* Sender);

    // Empty until the first Read.
    TCheckListBox* CheckListBox1 = nullptr;
    TButton *Button1 = nullptr, *Button2 = nullptr, *Button3 = nullptr, *Button4 = nullptr;

private:
    // Save; false when nothing was saved.
    bool SaveList();

    // The level's list as read or saved (stored) and as ticked. The ticks change mapmonsters as they are made: No
    // puts the stored list back there too.
    struct TMonsterList {
        TBoundedTable<bool, 0, 100> Allowed;
    };
    TEditorRecord<TMonsterList> FList;
    TEditorWork FWork;
};

extern TForm13* Form13;
