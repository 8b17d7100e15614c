#include "UGHMonsterlist.h"

#include "UGH_data.h"
#include "UGH_editfields.h"
#include "UGH_tables.h"
#include "UGHmapedit.h"

TForm13* Form13 = nullptr;

namespace {

void SetAllMonsters(bool allowed)
{
    for (bool& flag : mapmonsters) flag = allowed;
}

std::string MonsterLine(int32_t i) { return NumberedLine(i, monsters[i].name); }

} // namespace

TForm13::TForm13(TComponent* AOwner) : TForm(AOwner)
{
    SetCaption("monster list");
    SetClientWidth(260);
    SetClientHeight(400);

    CheckListBox1 = MakeControl<TCheckListBox>(this, this, 8, 8, 160, 384);
    Button1 = MakeControl<TButton>(this, this, 176, 8, 76, 25);
    Button1->SetCaption("Read");
    Button2 = MakeControl<TButton>(this, this, 176, 40, 76, 25);
    Button2->SetCaption("Save");
    Button3 = MakeControl<TButton>(this, this, 176, 88, 76, 25);
    Button3->SetCaption("sel all");
    Button4 = MakeControl<TButton>(this, this, 176, 120, 76, 25);
    Button4->SetCaption("clr all");

    Button1->OnClick = [this](TObject* Sender) { Button1Click(Sender); };
    Button2->OnClick = [this](TObject* Sender) { Button2Click(Sender); };
    Button3->OnClick = [this](TObject* Sender) { Button3Click(Sender); };
    Button4->OnClick = [this](TObject* Sender) { Button4Click(Sender); };
    CheckListBox1->OnClickCheck = [this](TObject* Sender) { CheckListBox1ClickCheck(Sender); };

    FList.Fields.Ticks(CheckListBox1, &TMonsterList::Allowed, MonsterLine, "monsters");
    FList.OnDrop = [](const TMonsterList& stored) { mapmonsters = stored.Allowed; };
    FList.Saved({mapmonsters});
    // Shown, the list shows the level's ticks until it is read from the file.
    OnShow = [this](TObject*) {
        if (CheckListBox1->Items()->Count() == 0) FList.Read({mapmonsters});
    };
    FWork.AddPart(FList, [this] { return SaveList(); });
    // A generated or new level has no id yet: named as the map editor names its map.
    FWork.Register(this, [] { return mapid.empty() ? std::string("The monster list of the new map")
                                                   : "The monster list of map " + mapid; }, true);
}

void TForm13::FillList() { FList.Fields.Show({mapmonsters}); }

void TForm13::ShowLevel()
{
    if (CheckListBox1->Items()->Count() > 0)
        FList.Read({mapmonsters});
    else
        FList.Saved({mapmonsters});
}

void TForm13::Button1Click(TObject*)
{
    if (!FWork.MayDrop()) return;
    EditorCommand([this] {
        LoadMonsterList();
        FList.Read({mapmonsters});
    });
}

void TForm13::Button2Click(TObject*) { SaveList(); }

bool TForm13::SaveList()
{
    // The list belongs in the level's folder: a map without an id gets one first, or nothing is written.
    if (!AskMapId("the monster list")) return false;
    return EditorCommand([this] {
        // The ticks, or the level's list where the lines are not filled yet.
        TMonsterList shown{mapmonsters};
        FList.Fields.Take(shown);
        mapmonsters = shown.Allowed;
        SaveMonsterList();
        FList.Saved(shown);
        ConfirmSaved({"\\levels\\" + mapid + "\\monsterlist.txt"});
    });
}

void TForm13::Button3Click(TObject*)
{
    SetAllMonsters(true);
    FillList();
}

void TForm13::Button4Click(TObject*)
{
    SetAllMonsters(false);
    FillList();
}

void TForm13::CheckListBox1ClickCheck(TObject*) { CopyTicks(*CheckListBox1, mapmonsters); }
