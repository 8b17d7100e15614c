/*
 * Builds and runs the card editor window. Its boxes show one card from the game's card files
 * together with that card's script, and its buttons save both, write a language override of the
 * name, and render card pictures. Loading goes through LoadCardOfBox, which reads the card file,
 * its base name, whether a name override exists, and the script, then hands them to the FCard and
 * FScript field tables and records the shown id. The global cardwork holds the card the preview
 * draws; the timer copies the boxes into it each second and redraws when it differs from the last
 * drawn card. Saving goes through SaveCardAs or SaveScriptAs, which FWork also calls when unsaved
 * work must be kept before another card replaces it.
 */
#include "UGHcardedit.h"

#include "UGH_cardimage.h"
#include "UGH_data.h"
#include "UGH_editboxes.h"
#include "UGH_editdata.h"
#include "UGH_main.h"

#include "GLMaterial.h"
#include "GLTexture.h"

#include "SysUtils.h"

#include <algorithm>
#include <exception>

// The card the preview draws. The timer, the check boxes, loads and saves all write into it, so it
// can run ahead of what is on disk.
card cardwork;
// The language the editor reads names and labels in. It starts as the game's lng and changes only
// through "ok".
std::string cardeditlng;
// Label strings for cardeditlng, copied from strarr in the game's language or read by fillstrarr
// for another one.
TBoundedTable<std::string, 0, 10000> cardeditstrs;
// These point at the font dialogs' own fonts, so a font chosen in a dialog is what the next render
// uses.
TFont* cardtitlefont = nullptr;
TFont* cardtextfont = nullptr;
TForm3* Form3 = nullptr;

namespace {

// An edit 23 pixels high whose attached label carries the caption.
TLabeledEdit* MakeLabeled(TForm3* form, const char* caption, int32_t x, int32_t y, int32_t w)
{
    auto* box = MakeControl<TLabeledEdit>(form, form, x, y, w, 23);
    box->EditLabel()->SetCaption(caption);
    return box;
}

// A control with a label of its own above it.
template <class T> T* MakeTitled(TForm3* form, TLabel*& label, const char* caption, int32_t x, int32_t y, int32_t w)
{
    // The label sits 17 pixels above the control's top, so the pair spans y - 17 to y + 23.
    label = MakeControl<TLabel>(form, form, x, y - 17, w, 17);
    label->SetCaption(caption);
    return MakeControl<T>(form, form, x, y, w, 23);
}

// Each newline in items starts a new entry. As a drop-down list it accepts only listed choices, so
// the item index is the value an Index field stores.
TComboBox* MakeList(TForm3* form, TLabel*& label, const char* caption, const char* items, int32_t x, int32_t y,
                    int32_t w)
{
    auto* box = MakeTitled<TComboBox>(form, label, caption, x, y, w);
    box->SetStyle(csDropDownList);
    box->Items()->SetText(items);
    return box;
}

TButton* MakeButton(TForm3* form, const char* caption, int32_t x, int32_t y, int32_t w)
{
    auto* button = MakeControl<TButton>(form, form, x, y, w, 25);
    button->SetCaption(caption);
    return button;
}

// Example: card 7 gives \cards\7.crd and \cards\7_script.txt.
std::string CardFile(int32_t id) { return "\\cards\\" + IntToStr(id) + ".crd"; }
std::string ScriptFile(int32_t id) { return "\\cards\\" + IntToStr(id) + "_script.txt"; }
std::string OverrideFile(const std::string& language, int32_t id)
{
    // Example: language "de" and card 7 give \text\de\overrides\spells\7.txt.
    return "\\text\\" + language + "\\overrides\\spells\\" + IntToStr(id) + ".txt";
}

// The card list and the "All" command stop at the card table's end, even with files beyond it.
constexpr int32_t cLastCard = 1000;

} // namespace

TForm3::TForm3(TComponent* AOwner) : TForm(AOwner)
{
    SetCaption("Card editor");
    SetFormStyle(fsStayOnTop);
    SetClientWidth(463);
    SetClientHeight(471);
    // The game's start-up has chosen its language by the time the window is made.
    cardeditlng = lng;

    // Lists card names in id order (see ShowCardList), so an item's index is its card id.
    ComboBox2 = MakeControl<TComboBox>(this, this, 8, 8, 200, 23);
    ComboBox2->SetText("Edit");
    Edit1 = MakeControl<TEdit>(this, this, 216, 8, 48, 23);
    Edit1->SetText("0");
    LabeledEdit9 = MakeLabeled(this, "Name", 8, 56, 200);

    LabeledEdit1 = MakeLabeled(this, "mc", 8, 96, 48);
    LabeledEdit2 = MakeLabeled(this, "hpc", 64, 96, 48);
    Edit4 = MakeTitled<TEdit>(this, Label1, "dmg min", 120, 96, 56);
    LabeledEdit3 = MakeLabeled(this, "dmg max", 184, 96, 56);
    LabeledEdit4 = MakeLabeled(this, "dmgperc", 248, 96, 56);

    LabeledEdit5 = MakeLabeled(this, "addhp", 8, 136, 48);
    LabeledEdit6 = MakeLabeled(this, "addmp", 64, 136, 48);
    LabeledEdit7 = MakeLabeled(this, "add effect", 120, 136, 56);
    // Lists effect names in effect-number order, filled in FormShow.
    ComboBox3 = MakeControl<TComboBox>(this, this, 184, 136, 120, 23);
    ComboBox3->SetText("--none--");

    LabeledEdit8 = MakeLabeled(this, "effect length", 8, 176, 72);
    LabeledEdit12 = MakeLabeled(this, "effect strgth", 88, 176, 72);
    CheckBox1 = MakeControl<TCheckBox>(this, this, 168, 168, 130, 19);
    CheckBox1->SetCaption("accum. effect");
    CheckBox2 = MakeControl<TCheckBox>(this, this, 168, 188, 130, 19);
    CheckBox2->SetCaption("monster only");

    ComboBox4 = MakeList(this, Label2, "direction", "self\ntarget", 8, 224, 80);
    ComboBox1 = MakeList(this, Label3, "governing skill", "sword\nbow\nmagic\narmor", 96, 224, 96);
    CheckBox3 = MakeControl<TCheckBox>(this, this, 200, 226, 80, 19);
    CheckBox3->SetCaption("AOE");

    LabeledEdit10 = MakeLabeled(this, "bonus vs", 8, 272, 64);
    LabeledEdit11 = MakeLabeled(this, "bonus amount (%)", 80, 272, 104);
    Edit3 = MakeTitled<TEdit>(this, Label4, "consumes", 192, 272, 64);
    Edit3->SetText("-1");

    ComboBox5 = MakeList(this, Label5, "element", "Neutral\nEarth\nAir\nWater\nFire", 8, 318, 96);
    Edit5 = MakeTitled<TEdit>(this, Label6, "sound", 112, 318, 96);
    Edit5->SetText("0");

    Button1 = MakeButton(this, "load", 8, 348, 56);
    Button2 = MakeButton(this, "save card", 68, 348, 56);
    Button12 = MakeButton(this, "save script", 128, 348, 80);
    Button10 = MakeButton(this, "orr", 212, 348, 40);
    Button11 = MakeButton(this, "get local name", 8, 440, 100);
    Memo1 = MakeTitled<TMemo>(this, Label7, "script", 8, 396, 296);
    Memo1->SetHeight(40);
    Memo1->SetScrollBars(ssVertical);

    Image1 = MakeControl<TImage>(this, this, 315, 8, 140, 220);
    Button3 = MakeButton(this, "Make card image", 315, 236, 140);
    Button4 = MakeButton(this, "save pictures", 315, 266, 71);
    Button5 = MakeButton(this, "All", 387, 266, 68);
    Button7 = MakeButton(this, "title font", 315, 296, 68);
    Button8 = MakeButton(this, "text font", 387, 296, 68);
    Button6 = MakeButton(this, "Refr.", 315, 326, 68);
    Edit2 = MakeTitled<TEdit>(this, Label8, "loc", 315, 376, 68);
    Edit2->SetText("en");
    Button9 = MakeButton(this, "ok", 387, 375, 68);

    FontDialog1 = new TFontDialog(this);
    FontDialog2 = new TFontDialog(this);
    SetDefaultCardFonts(*FontDialog1->Font(), *FontDialog2->Font());
    cardtitlefont = FontDialog1->Font();
    cardtextfont = FontDialog2->Font();

    // The card's table: the numbers take the ranges the game reads in card files.
    const auto range = [](std::string_view member) { return FileRange(TNumberFile::Card, member); };
    FCard.Fields
        .Key(Edit1, Button1, "card id", TBoxRange{0, cLastCard},
             TKeyRecords<int32_t>{RecordFileExists(CardFile), [](const int32_t& id) {
                                      return "Card " + IntToStr(id) + " \"" + CutText(cards[id].name, 40) + "\"";
                                  }})
        .Key(ComboBox2, ComboBox2)
        .Setting(Edit2, "loc")
        .Name(LabeledEdit9, &card::name, "Name")
        .Number(LabeledEdit1, &card::mc, "mc", range("mc"))
        .Number(LabeledEdit2, &card::hpc, "hpc", range("hpc"))
        .Number(LabeledEdit3, &card::dmgph, "dmg max", range("dmgph"))
        .Number(LabeledEdit4, &card::dmgperc, "dmgperc", range("dmgperc"))
        .Number(LabeledEdit5, &card::addhp, "addhp", range("addhp"))
        .Number(LabeledEdit6, &card::addmp, "addmp", range("addmp"))
        .Number(LabeledEdit7, &card::addeffect, "add effect", range("addeffect"))
        // The effect names choose the "add effect" number; they show no field of their own.
        .Setting(ComboBox3, "add effect")
        .Number(LabeledEdit8, &card::efflgth, "effect length", range("efflgth"))
        .Index(ComboBox1, &card::govskill, "governing skill")
        .Number(LabeledEdit10, &card::bont, "bonus vs", range("bont"))
        .Number(LabeledEdit11, &card::bonam, "bonus amount (%)", range("bonam"))
        .Number(LabeledEdit12, &card::effstrgth, "effect strgth", range("effstrgth"))
        .Index(ComboBox4, &card::effdir, "direction")
        .Id(Edit3, &card::consumes, "consumes", cItemKind, range("consumes"))
        .Number(Edit4, &card::mindam, "dmg min", range("mindam"))
        .Index(ComboBox5, &card::element, "element")
        .Text(Edit5, &card::sound, "sound")
        .Check(CheckBox1, &card::accum, "accum. effect")
        .Check(CheckBox2, &card::monly, "monster only")
        .Check(CheckBox3, &card::AOE, "AOE")
        .Order(Edit4, &card::mindam, "dmg min", &card::dmgph, "dmg max");
    // The boxes start from whatever cardwork holds before any card is loaded.
    FCard.Read(cardwork);
    // The preview's card is the one shown: dropped changes leave it too.
    FCard.OnDrop = [](const card& stored) { cardwork = stored; };
    // The script shares the id box and the load button with the card table, so the two load
    // together.
    FScript.Fields
        .Key(Edit1, Button1, "card id", TBoxRange{0, cLastCard},
             TKeyRecords<int32_t>{RecordFileExists(ScriptFile),
                                  [](const int32_t& id) { return "The script of card " + IntToStr(id); }})
        .Lines(Memo1, &TScript::Lines, "script");

    Button1->OnClick = [this](TObject* Sender) { Button1Click(Sender); };
    Button2->OnClick = [this](TObject* Sender) { Button2Click(Sender); };
    Button3->OnClick = [this](TObject* Sender) { Button3Click(Sender); };
    Button4->OnClick = [this](TObject* Sender) { Button4Click(Sender); };
    Button5->OnClick = [this](TObject* Sender) { Button5Click(Sender); };
    Button6->OnClick = [this](TObject* Sender) { Button6Click(Sender); };
    Button7->OnClick = [this](TObject* Sender) { Button7Click(Sender); };
    Button8->OnClick = [this](TObject* Sender) { Button8Click(Sender); };
    Button9->OnClick = [this](TObject* Sender) { Button9Click(Sender); };
    Button10->OnClick = [this](TObject* Sender) { Button10Click(Sender); };
    Button12->OnClick = [this](TObject* Sender) { Button12Click(Sender); };
    CheckBox1->OnClick = [this](TObject* Sender) { CheckBox1Click(Sender); };
    CheckBox2->OnClick = [this](TObject* Sender) { CheckBox2Click(Sender); };
    ComboBox2->OnChange = [this](TObject* Sender) { ComboBox2Change(Sender); };
    ComboBox3->OnChange = [this](TObject* Sender) { ComboBox3Change(Sender); };
    LabeledEdit7->OnChange = [this](TObject* Sender) { LabeledEdit7Change(Sender); };
    // Ticks every 1000 ms to refresh the preview; FormShow is attached through the same call.
    Timer1 = MakeShownTimer(*this, 1000, [this](TObject* Sender) { Timer1Timer(Sender); },
                            [this](TObject* Sender) { FormShow(Sender); });

    // Before any card was loaded the id box names the card the work goes to.
    const auto savedTo = [this](bool (TForm3::*save)(int32_t)) {
        // Example: with no card loaded (FShownId -1) and 12 in the id box, the work is saved as
        // card 12. A box that cannot be read makes the save report false without calling save.
        int32_t id = FShownId;
        return (id >= 0 || EditorCommand([this, &id] { id = CardId(); })) && (this->*save)(id);
    };
    FWork.AddPart(FCard, [savedTo] { return savedTo(&TForm3::SaveCardAs); });
    FWork.AddPart(FScript, [savedTo] { return savedTo(&TForm3::SaveScriptAs); });
    FWork.Register(this, [this] {
        // Example: card 12 named "Fireball" is described as Card 12 "Fireball"; with no card
        // loaded and an empty name it is just "The card".
        const std::string name =
            LabeledEdit9->Text().empty() ? std::string() : " \"" + CutText(LabeledEdit9->Text(), 40) + "\"";
        return FShownId < 0 ? "The card" + name : "Card " + IntToStr(FShownId) + name;
    });
}

// Renders crd with the editor's fonts, label strings and language. Each picture RenderCard hands
// back is copied to the preview's top left, so a later one covers an earlier one. With s set,
// RenderCard also writes the pictures that Button4Click lists as saved.
void TForm3::MakeCard(const card& crd, int32_t id, bool s)
{
    // Before anything is drawn, the language name goes through PlainNameOf.
    if (s) PlainNameOf(cardeditlng, "loc");
    const TCardStyle style{cardtitlefont, cardtextfont, &cardeditstrs, cardeditlng};
    RenderCard(crd, id, s, style, [this](TBitmap& variant) {
        const TRect shown{0, 0, variant.Width(), variant.Height()};
        Image1->Canvas()->CopyRect(shown, variant.Canvas(), shown);
    });
}

void TForm3::FormShow(TObject*)
{
    // Taken again on each show, so the globals follow the dialogs' fonts.
    cardtitlefont = FontDialog1->Font();
    cardtextfont = FontDialog2->Font();
    // In the game's language the labels are the game's own strings until "ok" reads another language's.
    if (cardeditlng == lng) std::copy(strarr.begin(), strarr.end(), cardeditstrs.begin());

    ShowCardList();

    // The effect names come from the game's strarr, not from the editor's language.
    TStrings& effects = *ComboBox3->Items();
    effects.BeginUpdate();
    effects.Clear();
    // Adds names from number 0 until the next name is "--none--". Number 0 is always added, and
    // each item's index equals its effect number, which ComboBox3Change relies on.
    for (int32_t k = 0;; ++k) {
        effects.Add(TForm1::GetETypeName(k, strarr));
        if (TForm1::GetETypeName(k + 1, strarr) == "--none--") break;
    }
    effects.EndUpdate();

    Edit2->SetText(cardeditlng);
}

int32_t TForm3::CardId() { return BoxNumber(*Edit1, "card id", 0, cLastCard); }

void TForm3::LoadCardOfBox()
{
    // A bad id box throws here, before anything is read.
    const int32_t id = CardId();
    const std::string file = GamePath(CardFile(id));
    cardwork = LoadCard(file, cardeditlng);
    // Without a language no override is read: the file's own name.
    FBaseName = LoadCard(file, "").name;
    // Records whether the editor's language has an override name for this card; SaveCardAs then
    // writes the name there, not into the card file.
    FOverride = OverrideName(GamePath(OverrideFile(cardeditlng, id))).has_value();
    const std::string script = ScriptFile(id);
    // A card without a script file gets an empty script, not an error.
    TScript lines{DataFileExists(GamePath(script)) ? ReadDataLines(script, cardeditlng) : TLines{}};
    FCard.Read(cardwork);
    FScript.Read(std::move(lines));
    // Set only after every read has succeeded, so a failing load leaves the previous shown id.
    FShownId = id;
}

// Returns true when unsaved work may be dropped or has been saved. Otherwise it puts the id box
// and the list back on the shown card and returns false.
bool TForm3::MayReplaceCard()
{
    if (FWork.MayDrop()) return true;
    if (FShownId >= 0) Edit1->SetText(IntToStr(FShownId));
    // With no card shown (FShownId -1) this clears the list's selection.
    ComboBox2->SetItemIndex(FShownId);
    return false;
}

void TForm3::MakeCardOfBox(bool s) { DrawCard(CardId(), s); }

void TForm3::DrawCard(int32_t id, bool s)
{
    // Remembered first: a card that cannot be drawn is not tried again each second.
    FDrawn = cardwork;
    FDrawnId = id;
    MakeCard(cardwork, id, s);
}

void TForm3::ShowCardList()
{
    TStrings& cards = *ComboBox2->Items();
    cards.BeginUpdate();
    cards.Clear();
    // Stops at the first id without a file, so cards after a gap are not listed and item index
    // stays equal to card id.
    for (int32_t id = 0; id <= cLastCard; ++id) {
        const std::string file = GamePath(CardFile(id));
        if (!DataFileExists(file)) break;
        card listed;
        try {
            // Listed in the game's language, the same way as cards[] in SaveCardAs.
            listed = LoadCard(file, lng);
        } catch (const Exception&) {
            // An unreadable card keeps its place in the list, without a name.
        }
        // A card that cannot be read is added with the default card's name.
        cards.Add(listed.name);
    }
    cards.EndUpdate();
}

void TForm3::Button1Click(TObject*)
{
    // Unsaved changes are offered for saving or dropping before a load replaces them.
    if (!MayReplaceCard()) return;
    EditorCommand([this] {
        LoadCardOfBox();
        MakeCardOfBox(false);
    });
}

void TForm3::Button2Click(TObject*)
{
    EditorCommand([this] { SaveCardAs(CardId()); });
}

// Writes the boxes' card under id and returns whether the command succeeded. The card file and any
// override are written together through WriteAllOrNone. Only after that are cardwork, the game's
// table, the list, the shown id and the stored state updated.
bool TForm3::SaveCardAs(int32_t id)
{
    return EditorCommand([this, id] {
        const card shown = FCard.Shown();
        CheckSavedId(cCardKind, id, *Edit1, "card id");
        const std::string file = CardFile(id);
        // Abort leaves the command without writing when MaySaveUnder refuses the id.
        if (!FCard.Fields.MaySaveUnder(id, FShownId)) Abort();
        // A name read from the language's override goes back there; the file keeps its own name.
        std::vector<std::string> saved{file};
        card written = shown;
        std::vector<std::pair<std::string, std::function<void()>>> writes{
            {file, [&] { SaveCard(written, GamePath(file)); }}};
        // Example: with an override, base name "Fireball" and a shown name of "Feuerball", the
        // card file gets "Fireball" and the override file gets "Feuerball". The override is
        // rewritten only when the name changed or the card goes to a different id.
        if (FOverride) {
            written.name = FBaseName;
            if (shown.name != FCard.Stored().name || id != FShownId) {
                saved.push_back(OverrideFile(PlainNameOf(cardeditlng, "loc"), id));
                writes.emplace_back(saved[1], [&] { SaveDataLine(shown.name, saved[1]); });
            }
        }
        WriteAllOrNone(writes);
        cardwork = shown;
        // The game's table and the card list show the card as the game reads it.
        cards[id] = LoadCard(GamePath(file), lng);
        // Errors here only warn, because the files are already written.
        ShowInGame(id);
        ShowCardList();
        FShownId = id;
        // Marks the shown values as stored, so FWork no longer treats them as unsaved.
        FCard.Saved(shown);
        // The preview shows the card as saved at once, not at the timer's next look.
        try {
            // A failure to draw is ignored, since the save has already happened.
            DrawCard(id, false);
        } catch (const std::exception&) {
        }
        ConfirmSaved(saved);
    });
}

// Rewrites the card's pictures in the game's language and strings, then reloads the three textures
// card_<id>_0 to _2 in the game's material library, adding any that are missing.
void TForm3::ShowInGame(int32_t id)
{
    try {
        const TCardStyle game{cardtitlefont, cardtextfont, &strarr, lng};
        RenderCard(cardwork, id, true, game, [](TBitmap&) {});
        // Without the main form or its material library, only the picture files are rewritten.
        if (!Form1 || !Form1->matlib) return;
        for (int32_t pass = 0; pass <= 2; ++pass) {
            const std::string name = "card_" + IntToStr(id) + "_" + IntToStr(pass);
            if (TGLLibMaterial* material = Form1->matlib->LibMaterialByName(name))
                material->Material()->Texture()->Image()->LoadFromFile(GamePath(CardPngPath(lng, id, pass)));
            else
                Form1->FastAddMaterial("cards\\" + lng + "\\" + IntToStr(id) + "_" + IntToStr(pass) + ".png", name,
                                       qualitydir, 1.0, 0, false, Form1->matlib);
        }
    } catch (const Exception& e) {
        EditorNote("The card is saved; the game shows its pictures as before: " + e.Message(), mtWarning);
    }
}

void TForm3::Button3Click(TObject*)
{
    EditorCommand([this] {
        // Previews the boxes' values without saving anything.
        cardwork = FCard.Shown();
        MakeCardOfBox(false);
    });
}

void TForm3::Button4Click(TObject*)
{
    EditorCommand([this] {
        cardwork = FCard.Shown();
        MakeCardOfBox(true);
        std::vector<std::string> pictures;
        // FDrawnId was just set by MakeCardOfBox, so these are the paths of the pictures written
        // for the id in the box.
        for (int32_t pass : {0, 1, 2}) pictures.push_back(CardPngPath(cardeditlng, FDrawnId, pass));
        ConfirmSaved(pictures);
    });
}

void TForm3::Button5Click(TObject*)
{
    EditorCommand([this] {
        // At most cLastCard + 1 cards. Because the list stops at the first missing file, ids 0 to
        // count - 1 all have files.
        const int32_t count = std::min(ComboBox2->Items()->Count(), cLastCard + 1);
        // Each card is drawn from its file, not from the boxes, so unsaved edits are not in these
        // pictures.
        for (int32_t id = 0; id < count; ++id) MakeCard(LoadCard(GamePath(CardFile(id)), cardeditlng), id, true);
        EditorNote("Saved the pictures of " + IntToStr(count) + " cards in textures/cards/" + cardeditlng + ".");
    });
}

void TForm3::Button6Click(TObject*)
{
    // Showing the window again reruns FormShow, which refreshes the fonts, the card list and the
    // effect names.
    Hide();
    Show();
}

void TForm3::Button7Click(TObject*)
{
    // A cancelled dialog leaves the font unchanged.
    if (FontDialog1->Execute()) cardtitlefont = FontDialog1->Font();
}

void TForm3::Button8Click(TObject*)
{
    if (FontDialog2->Execute()) cardtextfont = FontDialog2->Font();
}

void TForm3::Button9Click(TObject*)
{
    EditorCommand([this] {
        // The language changes only after its strings have been read, so a failed read keeps the
        // old language.
        const std::string language = BoxPlainName(*Edit2, "loc");
        fillstrarr(language, cardeditstrs);
        cardeditlng = language;
    });
}

void TForm3::Button10Click(TObject*)
{
    EditorCommand([this] {
        // Writes the name box to the override of the card in the id box, without touching the card
        // file.
        const std::string file = OverrideFile(PlainNameOf(cardeditlng, "loc"), CardId());
        SaveDataLine(BoxShownName(*LabeledEdit9, "Name"), file);
        ConfirmSaved({file});
    });
}

void TForm3::Button12Click(TObject*)
{
    EditorCommand([this] { SaveScriptAs(CardId()); });
}

bool TForm3::SaveScriptAs(int32_t id)
{
    return EditorCommand([this, id] {
        const std::string file = ScriptFile(id);
        const TScript shown = FScript.Shown();
        if (!FScript.Fields.MaySaveUnder(id, FShownId)) Abort();
        // Writes the memo's current lines, which are the shown script.
        SaveDataLines(*Memo1->Lines(), file);
        FScript.Saved(shown);
        ConfirmSaved({file});
    });
}

// Applied to cardwork at once; the timer's copy of the boxes would set the same value later.
void TForm3::CheckBox1Click(TObject*) { cardwork.accum = CheckBox1->Checked(); }

void TForm3::CheckBox2Click(TObject*) { cardwork.monly = CheckBox2->Checked(); }

void TForm3::ComboBox2Change(TObject*)
{
    // Reselecting the shown card skips the unsaved-work check.
    if (ComboBox2->ItemIndex() != FShownId && !MayReplaceCard()) return;
    Edit1->SetText(IntToStr(ComboBox2->ItemIndex()));
    // A card that fails to load or draw is passed over silently here; the load button reports such
    // errors.
    try {
        LoadCardOfBox();
        MakeCardOfBox(false);
    } catch (const std::exception&) {
    }
}

// Relies on item index equalling effect number, as FormShow builds the list.
void TForm3::ComboBox3Change(TObject*) { LabeledEdit7->SetText(IntToStr(ComboBox3->ItemIndex())); }

void TForm3::LabeledEdit7Change(TObject*)
{
    int32_t type = 0;
    // Text that is not a number leaves the effect name as it was.
    if (TryStrToInt(LabeledEdit7->Text(), type)) ComboBox3->SetText(TForm1::GetETypeName(type, strarr));
}

void TForm3::Timer1Timer(TObject*)
{
    // Takes the boxes' current values on each tick.
    FCard.Fields.Copy(cardwork);
    // Nothing is drawn until a card has been drawn once, nor when nothing changed since then.
    if (FDrawnId < 0 || cardwork == FDrawn) return;
    // A box committed: the picture shows the card anew. What cannot be drawn now waits for "Make card image".
    try {
        DrawCard(FDrawnId, false);
    } catch (const std::exception&) {
    }
}
