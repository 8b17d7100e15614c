/*
 * Runs the text edit window. The id and locale boxes and three check boxes name one or two text
 * files. Load reads those files into the header and text memos, and save writes the memos back to
 * the files the boxes name. ShowingText records which files and boxes the shown text came from.
 * The registered save part writes to FShownFiles, or to the files the boxes name when nothing has
 * been loaded or saved. Load, save and the free-journal lookup run inside EditorCommand; load and
 * the listing button ask FWork before dropping unsaved edits, and a one-second timer keeps the
 * controls matching the Plain text box.
 */
#include "UGHtextedit.h"

#include "UGH_data.h"
#include "UGH_editboxes.h"
#include "UGH_editdata.h"
#include "UGH_editfields.h"
#include "UGH_editorwindow.h"
#include "UGH_tables.h"

#include "SysUtils.h"

#include <algorithm>
#include <climits>
#include <functional>

TForm8* Form8 = nullptr;

namespace {

// The memo below the header takes the window's height but this.
constexpr int32_t cMemo2Margin = 96;

} // namespace

TForm8::TForm8(TComponent* AOwner) : TForm(AOwner)
{
    SetCaption("Text Edit");
    SetClientWidth(640);
    SetClientHeight(480);

    Label1 = MakeControl<TLabel>(this, this, 8, 8, 60, 17);
    Label1->SetCaption("id");
    Edit1 = MakeControl<TEdit>(this, this, 8, 24, 70, 23);
    Edit1->SetText("0");
    Label2 = MakeControl<TLabel>(this, this, 86, 8, 60, 17);
    Label2->SetCaption("locale");
    Edit2 = MakeControl<TEdit>(this, this, 86, 24, 70, 23);
    Edit2->SetText(lng);
    CheckBox1 = MakeControl<TCheckBox>(this, this, 8, 56, 150, 19);
    CheckBox1->SetCaption("Plain text");
    CheckBox2 = MakeControl<TCheckBox>(this, this, 8, 78, 150, 19);
    CheckBox2->SetCaption("Script");
    CheckBox3 = MakeControl<TCheckBox>(this, this, 8, 100, 150, 19);
    CheckBox3->SetCaption("Journal");
    Button2 = MakeControl<TButton>(this, this, 8, 128, 70, 25);
    Button2->SetCaption("load");
    Button1 = MakeControl<TButton>(this, this, 86, 128, 70, 25);
    Button1->SetCaption("save");
    Button3 = MakeControl<TButton>(this, this, 8, 160, 148, 25);
    Button3->SetCaption("show strarr");
    Button4 = MakeControl<TButton>(this, this, 8, 192, 148, 25);
    Button4->SetCaption("freejrn");

    Label3 = MakeControl<TLabel>(this, this, 166, 0, 100, 17);
    Label3->SetCaption("Header");
    Memo1 = MakeControl<TMemo>(this, this, 166, 16, 466, 56);
    Label4 = MakeControl<TLabel>(this, this, 166, 76, 100, 17);
    Label4->SetCaption("Text");
    // Memo2 starts at 92 and is cMemo2Margin shorter than the client area, which leaves a 4-pixel
    // gap below it; FormResize keeps that gap when the window changes size.
    Memo2 = MakeControl<TMemo>(this, this, 166, cMemo2Margin - 4, 466, ClientHeight() - cMemo2Margin);
    Memo2->SetScrollBars(ssBoth);


    Button1->OnClick = [this](TObject* Sender) { Button1Click(Sender); };
    Button2->OnClick = [this](TObject* Sender) { Button2Click(Sender); };
    Button3->OnClick = [this](TObject* Sender) { Button3Click(Sender); };
    Button4->OnClick = [this](TObject* Sender) { Button4Click(Sender); };
    OnResize = [this](TObject* Sender) { FormResize(Sender); };
    // Each second the timer sets which controls are enabled from the Plain text box, as done in
    // Timer1Timer.
    Timer1 = MakeShownTimer(*this, 1000, [this](TObject* Sender) { Timer1Timer(Sender); });

    // A text lies in the files a save writes: another text than the one shown is asked about before it is
    // written over.
    FText.Fields
        .Key(Edit1, Button2, "id", {},
             TKeyRecords<std::string>{RecordFileExists([](const std::string& path) { return path; }),
                                      [](const std::string& path) { return "The text " + CutText(ShownDataPath(path), 80); }})
        .Setting(Edit2, "locale")
        .Key(CheckBox1, Button2, "Plain text")
        .Key(CheckBox2, Button2, "Script")
        .Key(CheckBox3, Button2, "Journal")
        .Lines(Memo1, &TText::Header, "Header")
        .Lines(Memo2, &TText::Text, "Text");
    FWork.AddPart(FText, [this] {
        if (!FShownFiles.empty()) return SaveTo(FShownFiles);
        // Before a text was loaded or saved the boxes name the files the memos go to.
        std::vector<TTextFile> files;
        return EditorCommand([this, &files] { files = TextFiles(); }) && SaveTo(files);
    });
    // The name given to this window's unsaved work lists the shown files: two files give "The text
    // of A and B", and with none shown it is just "The text".
    FWork.Register(this, [this] {
        std::string names;
        for (std::size_t i = 0; i < FShownFiles.size(); ++i)
            names += (i == 0 ? " of " : " and ") + CutText(ShownDataPath(FShownFiles[i].Path), 80);
        return "The text" + names;
    });
}

TForm8::TTextBoxes TForm8::Boxes() const
{
    return {Edit1->Text(), Edit2->Text(), CheckBox1->Checked(), CheckBox2->Checked(), CheckBox3->Checked()};
}

void TForm8::ShowBoxes(const TTextBoxes& boxes)
{
    Edit1->SetText(boxes.Id);
    Edit2->SetText(boxes.Language);
    CheckBox1->SetChecked(boxes.Plain);
    CheckBox2->SetChecked(boxes.Script);
    CheckBox3->SetChecked(boxes.Journal);
}

// Called after a load or save succeeds. It remembers the files and boxes the memos now match and
// marks their current lines as saved, so later edits count as unsaved work.
void TForm8::ShowingText(std::vector<TTextFile> files)
{
    FShownFiles = std::move(files);
    FShownBoxes = Boxes();
    FText.Saved({MemoLines(*Memo1), MemoLines(*Memo2)});
}

std::vector<TForm8::TTextFile> TForm8::TextFiles()
{
    // Messages and journal pages are numbered; scripts and plain texts have names.
    const bool numbered = !CheckBox1->Checked() || CheckBox3->Checked();
    // A numbered id must be a whole number from 0 to INT32_MAX. A message with id 12 and locale en
    // gives \text\en\txt_12_h.txt for the header and \text\en\txt_12.txt for the text.
    const std::string id = numbered ? IntToStr(BoxNumber(*Edit1, "id", 0, INT32_MAX)) : BoxPlainName(*Edit1, "id");
    const std::string texts = "\\text\\" + BoxPlainName(*Edit2, "locale") + "\\";
    const std::string language = Edit2->Text();
    if (!CheckBox1->Checked())
        return {{Memo1, texts + "txt_" + id + "_h.txt", language}, {Memo2, texts + "txt_" + id + ".txt", language}};
    std::vector<TTextFile> files;
    // Scripts are read and written with lng rather than the locale box. With Script and Journal
    // both checked, the text memo goes to both files.
    if (CheckBox2->Checked()) files.push_back({Memo2, "\\scripts\\" + id + ".txt", lng});
    if (CheckBox3->Checked()) files.push_back({Memo2, texts + "journal\\jrn_" + id + ".txt", language});
    if (files.empty()) files.push_back({Memo2, texts + id + ".txt", language});
    return files;
}

int32_t TForm8::getfreejrn()
{
    const std::string journal = "\\text\\" + BoxPlainName(*Edit2, "locale") + "\\journal\\jrn_";
    int32_t n = 0;
    while (DataFileExists(GamePath(journal + IntToStr(n) + ".txt"))) ++n;
    return n;
}

// Sets the boxes for a plain journal page with this id, shows the window and loads the page as the
// load button would, including its question about unsaved edits.
void TForm8::OpenJournal(const std::string& id)
{
    CheckBox1->SetChecked(true);
    CheckBox2->SetChecked(false);
    CheckBox3->SetChecked(true);
    Edit1->SetText(id);
    Show();
    Button2Click(this);
}

void TForm8::Button1Click(TObject*)
{
    EditorCommand([this] {
        std::vector<TTextFile> files = TextFiles();
        const auto paths = [](const std::vector<TTextFile>& texts) {
            std::vector<std::string> paths;
            for (const TTextFile& text : texts) paths.push_back(text.Path);
            return paths;
        };
        // The user may refuse to save under other files than the shown ones; Abort then stops the
        // command before anything is written.
        if (!FText.Fields.MaySaveUnder(paths(files), paths(FShownFiles))) Abort();
        // A failed write leaves the earlier shown files and saved state in place.
        if (!SaveTo(files)) return;
        ShowingText(std::move(files));
    });
}

bool TForm8::SaveTo(const std::vector<TTextFile>& files)
{
    return EditorCommand([&files] {
        // A message's header and text, or a script and its journal page, are written both or neither.
        std::vector<std::string> saved;
        std::vector<std::pair<std::string, std::function<void()>>> writes;
        for (const TTextFile& file : files) {
            saved.push_back(file.Path);
            // Each write refers to an element of files, which stays alive until WriteAllOrNone
            // returns.
            writes.emplace_back(file.Path, [&file] { SaveDataLines(*file.Memo->Lines(), file.Path); });
        }
        WriteAllOrNone(writes);
        ConfirmSaved(saved);
    });
}

void TForm8::Button2Click(TObject*)
{
    EditorCommand([this] {
        const std::vector<TTextFile> files = TextFiles();
        std::vector<std::vector<std::string>> texts;
        // Every file is read before the user is asked about unsaved edits, so the memos change
        // only after all reads are done.
        for (const TTextFile& file : files) texts.push_back(ReadDataLines(file.Path, file.Language));
        if (!FWork.MayDrop()) {
            // The text shown stays, and so do the boxes that name it.
            if (!FShownFiles.empty()) ShowBoxes(FShownBoxes);
            return;
        }
        TText read = FText.Stored();
        // Each read goes to the part its memo holds, and a plain text keeps the stored header.
        // With Script and Journal both checked, the journal page comes second, so its lines become
        // the text.
        for (std::size_t i = 0; i < files.size(); ++i) (files[i].Memo == Memo1 ? read.Header : read.Text) = texts[i];
        FText.Read(std::move(read));
        ShowingText(files);
    });
}

void TForm8::Button3Click(TObject*)
{
    if (!FWork.MayDrop()) return;
    std::string text;
    // Lists the 10001 entries strarr[0] to strarr[10000], one numbered line each.
    for (int32_t i = 0; i <= 10000; ++i) text += IntToStr(i) + ") " + strarr[i] + "\r\n";
    // A listing, not a text of the user's: a save goes where the boxes say.
    TText listing = FText.Stored();
    listing.Text.clear();
    Memo2->Lines()->SetText(text);
    listing.Text = MemoLines(*Memo2);
    FText.Read(std::move(listing));
    FShownFiles.clear();
}

void TForm8::Button4Click(TObject*)
{
    // Puts the first free journal number for the current locale into the id box; nothing is
    // loaded.
    EditorCommand([this] { Edit1->SetText(IntToStr(getfreejrn())); });
}

// Keeps Memo2's bottom 4 pixels above the bottom of the client area, as set up in the constructor.
void TForm8::FormResize(TObject*) { Memo2->SetHeight(EditorClientHeight(*this) - cMemo2Margin); }

void TForm8::Timer1Timer(TObject*)
{
    // A plain text has no header, so the header memo is disabled, and only a plain text may be a
    // script or a journal page.
    const bool plain = CheckBox1->Checked();
    Memo1->SetEnabled(!plain);
    CheckBox2->SetEnabled(plain);
    CheckBox3->SetEnabled(plain);
}
