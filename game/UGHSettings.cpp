/*
 * Builds the settings window in code and keeps each control tied to one game global, so that a
 * change takes effect at once and OK only has to write the file. Three tables pair check boxes,
 * edit boxes and track bars with their globals through member pointers: the constructor wires
 * their handlers, FormShow fills them, and KeepSettings snapshots their globals along with the
 * others the buttons and lists set. FormShow stores that snapshot in FDropEdits before any step
 * can move a control. OK (Button2Click) first asks RefusedBox for a box holding text it refused,
 * then saves, which drops the snapshot and hides the window. Cancel or closing runs DropEdits,
 * which restores the snapshot only if one is still held.
 */
#include "UGHSettings.h"

#include "UGH_data.h"
#include "UGH_log.h"
#include "UGH_main.h"
#include "UGH_tables.h"

#include "Dialogs.h"
#include "FileUtils.h"
#include "GLObjects.h"
#include "GLSMOpenAL.h"
#include "SysUtils.h"
#include "VAVodad.h"

#include <algorithm>
#include <array>
#include <climits>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

// Nothing in this file sets it.
TForm5* Form5 = nullptr;

namespace {

// Both are given to GamePath, which takes them relative to the game folder.
const char* const cConfigFile = "\\gh.cfg";
const char* const cPictureFile = "\\textures\\settings_img.bmp";

struct TResolution {
    int32_t Width, Height;
};

// The resolution list in item order: the first six 4:3 or 5:4 (and 1920 x 1280), then the widescreen ones.
constexpr std::array<TResolution, 13> cResolutions{{{320, 240},
                                                    {640, 480},
                                                    {800, 600},
                                                    {1024, 768},
                                                    {1280, 1024},
                                                    {1920, 1280},
                                                    {320, 180},
                                                    {640, 360},
                                                    {800, 450},
                                                    {1024, 576},
                                                    {1280, 720},
                                                    {1440, 810},
                                                    {1920, 1080}}};
// The widescreen item of each of the first six widths.
constexpr std::array<int32_t, 6> cWidescreenItems{6, 7, 8, 9, 10, 12};

// The texquality each texture-quality item stores: "hq", "lq", "pq" (the reader's mapping).
constexpr std::array<int32_t, 3> cQualityOfItem{1, 0, -1};

// The music emitter is the main window's; without it there is no music to stop.
void StopMusic()
{
    // The main window or its sphere may not exist yet; without them there is nothing to clear.
    if (Form1 && Form1->GLSphere1) Form1->GLSphere1->Behaviours()->Clear();
}

// A setting changed while a level is shown: the next frame draws the level and its sky whole again for it (the view
// distance, the grass, the doors), not only as far as the next step refreshes them.
void RedrawLevel()
{
    levelredraw = true;
}

// A message of the window's: once it is closed the keyboard is the window's again, not the game's under it.
void Tell(TForm& window, const TMessageBoxRequest& request)
{
    ShowMessageBox(request);
    // Shown again so that it gets the keyboard back; a hidden window stays hidden.
    if (window.Visible()) window.Show();
}

void ShowError(TForm& window, const std::string& text)
{
    TMessageBoxRequest request;
    request.Kind = mtError;
    // Without an application object the box has no caption.
    request.Caption = Application ? Application->Title() : std::string();
    request.Text = text;
    Tell(window, request);
}

// A language is a folder below "\text\": one plain name.
bool PlainFolderName(const std::string& name)
{
    if (name.empty() || name == "." || name == "..") return false;
    for (const char c : name)
        if (c == '/' || c == '\\' || c == ':' || static_cast<unsigned char>(c) < ' ') return false;
    return true;
}

// The languages the game can switch to: the folders below "\text\" that hold a "strings.txt", by name.
std::vector<std::string> InstalledLanguages()
{
    std::vector<std::string> languages;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(ResolvePath(GamePath("\\text")), error)) {
        const std::string name = entry.path().filename().string();
        if (entry.is_directory(error) && PlainFolderName(name) &&
            DataFileExists(GamePath("\\text\\" + name + "\\strings.txt")))
            languages.push_back(name);
    }
    // Sorted so that the list's order does not depend on the order in which the file system lists
    // the folders.
    std::sort(languages.begin(), languages.end());
    return languages;
}

// Runs one opening step; a step that fails is logged and the others still run.
void OpeningStep(const char* what, const std::function<void()>& step)
{
    // Only exceptions derived from std::exception are caught. The log line names the step, for
    // example "Settings window, picture: ...".
    try {
        step();
    } catch (const std::exception& e) {
        GameLog(std::string("Settings window, ") + what + ": " + e.what());
    }
}

// Creates a control of type T with the given owner, places it in the parent and sets left, top,
// width and height.
template <class T> T* Make(TComponent* owner, TWinControl* parent, int32_t x, int32_t y, int32_t w, int32_t h)
{
    auto* control = new T(owner);
    control->SetParent(parent);
    control->SetBounds(x, y, w, h);
    return control;
}

void SetCaptionOf(TWinControl* control, const std::string& text)
{
    // Only labels, check boxes, buttons and group boxes take a caption; any other control is
    // passed over.
    if (auto* label = dynamic_cast<TLabel*>(control)) label->SetCaption(text);
    else if (auto* check = dynamic_cast<TCheckBox*>(control)) check->SetCaption(text);
    else if (auto* button = dynamic_cast<TButton*>(control)) button->SetCaption(text);
    else if (auto* group = dynamic_cast<TGroupBox*>(control)) group->SetCaption(text);
}

// The window's controls and their globals, as tables that the constructor, the opening and the handlers share.
struct TCheckSetting {
    // A pointer to member: each window resolves it with this->*Box, so one static table serves
    // every window.
    TCheckBox* TForm5::*Box;
    bool* Global;
};
// CheckBox1 to CheckBox23 each appear once. A box's click stores Checked() in its global.
const std::array<TCheckSetting, 23> cCheckSettings{{
    {&TForm5::CheckBox1, &soundon},      {&TForm5::CheckBox2, &musicon},       {&TForm5::CheckBox3, &showbtllog},
    {&TForm5::CheckBox4, &leveling},     {&TForm5::CheckBox5, &autodeck},      {&TForm5::CheckBox6, &lessredraws},
    {&TForm5::CheckBox7, &randommode},   {&TForm5::CheckBox8, &tooltips},      {&TForm5::CheckBox9, &hardcore},
    {&TForm5::CheckBox10, &fullscreen},  {&TForm5::CheckBox11, &vsyncon},      {&TForm5::CheckBox12, &no3ddoors},
    {&TForm5::CheckBox13, &nolights},    {&TForm5::CheckBox14, &nofire},       {&TForm5::CheckBox15, &multithread},
    {&TForm5::CheckBox16, &nograss},     {&TForm5::CheckBox17, &extdmginfo},   {&TForm5::CheckBox18, &shortbtllog},
    {&TForm5::CheckBox19, &shadows},     {&TForm5::CheckBox20, &torchshadows}, {&TForm5::CheckBox21, &globalcast},
    {&TForm5::CheckBox22, &desiredfpson}, {&TForm5::CheckBox23, &fullmute},
}};

// Edit5 (the refresh rate) stores nothing. Each control takes the values its setting's bounds allow, and is named
// by the captions beside it.
struct TEditSetting {
    TEdit* TForm5::*Edit;
    int32_t* Global;
    // Built from the current captions, so refusal messages follow the text table's language.
    std::string (*Name)(const TForm5& window);
};
// Edit1 is the least view distance and Edit7 the greatest. Their names join the view-distance
// caption with the fixed "min" or "max" label.
const std::array<TEditSetting, 6> cEditSettings{{
    {&TForm5::Edit1, &minvd, [](const TForm5& w) { return w.Label4->Caption() + " " + w.Label18->Caption(); }},
    {&TForm5::Edit2, &fogdist, [](const TForm5& w) { return w.Label5->Caption(); }},
    {&TForm5::Edit3, &camdist, [](const TForm5& w) { return w.Label6->Caption(); }},
    {&TForm5::Edit4, &soundrate, [](const TForm5& w) { return w.Label9->Caption(); }},
    {&TForm5::Edit6, &desiredfps, [](const TForm5& w) { return w.CheckBox22->Caption(); }},
    {&TForm5::Edit7, &maxvd, [](const TForm5& w) { return w.Label4->Caption() + " " + w.Label19->Caption(); }},
}};

struct TTrackSetting {
    TTrackBar* TForm5::*Track;
    int32_t* Global;
};
// Each bar's range is taken from SettingBounds in the constructor, and its position is stored as
// the global's value.
const std::array<TTrackSetting, 7> cTrackSettings{{
    {&TForm5::TrackBar1, &movespeed},
    {&TForm5::TrackBar2, &turnspeed},
    {&TForm5::TrackBar3, &soundvol},
    {&TForm5::TrackBar4, &musicvol},
    {&TForm5::TrackBar5, &brightness},
    {&TForm5::TrackBar6, &cardsize},
    {&TForm5::TrackBar7, &difficulty},
}};

// The two view-distance boxes, each checked against the other: the minimum is not above the maximum.
constexpr TEdit* TForm5::*cMinViewBox = &TForm5::Edit1;
// store checks each of these two boxes against the other's global, and a change to either one
// retries the other.
constexpr TEdit* TForm5::*cMaxViewBox = &TForm5::Edit7;

// Every global the window's controls and buttons set, as it is now; the function returned sets them back.
std::function<void()> KeepSettings()
{
    std::vector<std::function<void()>> back;
    // Each entry captures the global's address and a copy of its value now. For example, with
    // minvd 5 at show time, typing 10 and then cancelling writes 5 back.
    const auto keep = [&back](auto& global) { back.push_back([&global, value = global] { global = value; }); };
    for (const TCheckSetting& s : cCheckSettings) keep(*s.Global);
    for (const TEditSetting& s : cEditSettings) keep(*s.Global);
    for (const TTrackSetting& s : cTrackSettings) keep(*s.Global);
    // These are the globals set outside the three tables: Button1 sets lng, ComboBox4 the three
    // quality globals, ComboBox5 shadowmode, ComboBox3 the size, Button6 the adventure,
    // Edit7Change viewdist and SaveSettings aaindex.
    keep(lng);
    keep(texquality);
    keep(qualitydir);
    keep(poorquality);
    keep(shadowmode);
    keep(fswidth);
    keep(fsheight);
    keep(adventure);
    keep(adventureid);
    keep(viewdist);
    keep(aaindex);
    // The vector is moved into the function, which then owns the setters.
    return [back = std::move(back)] {
        for (const auto& set : back) set();
    };
}

} // namespace

TForm5::TForm5(TComponent* AOwner) : TForm(AOwner)
{
    SetCaption("Settings");
    SetBorderStyle(bsDialog);
    SetFormStyle(fsStayOnTop);
    SetPosition(poScreenCenter);
    // All positions below are in this client area.
    SetClientWidth(776);
    SetClientHeight(505);

    // The language, above the groups.
    Label1 = Make<TLabel>(this, this, 8, 12, 90, 17);
    ComboBox1 = Make<TComboBox>(this, this, 100, 8, 80, 23);
    Button1 = Make<TButton>(this, this, 186, 8, 72, 23);

    // The movement group: the move and turn speeds, and Button3, which resets both.
    GroupBox1 = Make<TGroupBox>(this, this, 8, 38, 250, 150);
    Label2 = Make<TLabel>(this, GroupBox1, 8, 20, 230, 17);
    TrackBar1 = Make<TTrackBar>(this, GroupBox1, 8, 36, 234, 28);
    Label3 = Make<TLabel>(this, GroupBox1, 8, 66, 230, 17);
    TrackBar2 = Make<TTrackBar>(this, GroupBox1, 8, 82, 234, 28);
    Button3 = Make<TButton>(this, GroupBox1, 8, 116, 100, 25);

    GroupBox3 = Make<TGroupBox>(this, this, 8, 194, 250, 150);
    CheckBox23 = Make<TCheckBox>(this, GroupBox3, 8, 20, 230, 19);
    // This caption is fixed here. The caption table in FormShow leaves CheckBox23 out, so it is
    // not translated.
    CheckBox23->SetCaption("Full Mute");
    CheckBox1 = Make<TCheckBox>(this, GroupBox3, 8, 44, 20, 19);
    Label7 = Make<TLabel>(this, GroupBox3, 30, 44, 208, 17);
    TrackBar3 = Make<TTrackBar>(this, GroupBox3, 8, 62, 234, 28);
    CheckBox2 = Make<TCheckBox>(this, GroupBox3, 8, 96, 20, 19);
    Label8 = Make<TLabel>(this, GroupBox3, 30, 96, 208, 17);
    TrackBar4 = Make<TTrackBar>(this, GroupBox3, 8, 114, 234, 28);
    Label9 = Make<TLabel>(this, GroupBox3, 8, 120, 120, 17);
    // These sit over TrackBar4's rows, but both are hidden below.
    Edit4 = Make<TEdit>(this, GroupBox3, 130, 118, 60, 23);

    // The battle-log group.
    GroupBox4 = Make<TGroupBox>(this, this, 8, 350, 250, 96);
    CheckBox3 = Make<TCheckBox>(this, GroupBox4, 8, 20, 234, 19);
    CheckBox17 = Make<TCheckBox>(this, GroupBox4, 8, 44, 234, 19);
    CheckBox18 = Make<TCheckBox>(this, GroupBox4, 8, 68, 234, 19);

    // The graphics group.
    GroupBox2 = Make<TGroupBox>(this, this, 266, 8, 250, 490);
    Label4 = Make<TLabel>(this, GroupBox2, 8, 20, 234, 17);
    Label18 = Make<TLabel>(this, GroupBox2, 8, 40, 28, 17);
    // "min" and "max" stay in English; the view-distance names and refusal messages use them.
    Label18->SetCaption("min");
    Edit1 = Make<TEdit>(this, GroupBox2, 38, 38, 50, 23);
    Label19 = Make<TLabel>(this, GroupBox2, 100, 40, 28, 17);
    Label19->SetCaption("max");
    Edit7 = Make<TEdit>(this, GroupBox2, 130, 38, 50, 23);
    Label5 = Make<TLabel>(this, GroupBox2, 8, 66, 120, 17);
    Edit2 = Make<TEdit>(this, GroupBox2, 130, 64, 50, 23);
    // Label6 and Edit3 share Label5's and Edit2's place, and Label10 overlaps them. The first four
    // are hidden, so only Label10 shows there.
    Label6 = Make<TLabel>(this, GroupBox2, 8, 66, 120, 17);
    Edit3 = Make<TEdit>(this, GroupBox2, 130, 64, 50, 23);
    Label10 = Make<TLabel>(this, GroupBox2, 8, 66, 234, 17);
    TrackBar5 = Make<TTrackBar>(this, GroupBox2, 8, 82, 234, 28);
    Label16 = Make<TLabel>(this, GroupBox2, 8, 118, 110, 17);
    ComboBox4 = Make<TComboBox>(this, GroupBox2, 120, 114, 122, 23);
    Label17 = Make<TLabel>(this, GroupBox2, 8, 144, 110, 17);
    ComboBox5 = Make<TComboBox>(this, GroupBox2, 120, 140, 122, 23);
    Label11 = Make<TLabel>(this, GroupBox2, 8, 170, 110, 17);
    ComboBox2 = Make<TComboBox>(this, GroupBox2, 120, 166, 122, 23);
    // The item index, not the text, is what aaindex stores and SwitchAA takes. Item 3, for
    // example, shows "8".
    ComboBox2->Items()->SetText("0\n2\n4\n8\n16");
    Label12 = Make<TLabel>(this, GroupBox2, 8, 194, 234, 17);
    TrackBar6 = Make<TTrackBar>(this, GroupBox2, 8, 210, 234, 28);
    CheckBox22 = Make<TCheckBox>(this, GroupBox2, 8, 244, 170, 19);
    Edit6 = Make<TEdit>(this, GroupBox2, 184, 242, 58, 23);
    CheckBox6 = Make<TCheckBox>(this, GroupBox2, 8, 270, 115, 19);
    CheckBox8 = Make<TCheckBox>(this, GroupBox2, 127, 270, 115, 19);
    CheckBox11 = Make<TCheckBox>(this, GroupBox2, 8, 292, 115, 19);
    CheckBox12 = Make<TCheckBox>(this, GroupBox2, 127, 292, 115, 19);
    CheckBox13 = Make<TCheckBox>(this, GroupBox2, 8, 314, 115, 19);
    CheckBox14 = Make<TCheckBox>(this, GroupBox2, 127, 314, 115, 19);
    CheckBox15 = Make<TCheckBox>(this, GroupBox2, 8, 336, 115, 19);
    // This is CheckBox15's place. CheckBox15 is hidden, so CheckBox16 shows there alone.
    CheckBox16 = Make<TCheckBox>(this, GroupBox2, 8, 336, 115, 19);
    CheckBox19 = Make<TCheckBox>(this, GroupBox2, 127, 336, 115, 19);
    CheckBox20 = Make<TCheckBox>(this, GroupBox2, 8, 358, 115, 19);
    CheckBox21 = Make<TCheckBox>(this, GroupBox2, 127, 358, 115, 19);
    Button4 = Make<TButton>(this, GroupBox2, 8, 382, 100, 25);
    GroupBox6 = Make<TGroupBox>(this, GroupBox2, 8, 412, 234, 70);
    CheckBox10 = Make<TCheckBox>(this, GroupBox6, 8, 22, 218, 19);
    ComboBox3 = Make<TComboBox>(this, GroupBox6, 8, 42, 110, 23);
    // Items are added in cResolutions order, so an item index indexes that array directly (see
    // ComboBox3Change).
    for (const TResolution& r : cResolutions)
        ComboBox3->Items()->Add(std::to_string(r.Width) + " x " + std::to_string(r.Height));
    Button5 = Make<TButton>(this, GroupBox6, 124, 42, 50, 23);
    Button5->SetCaption("init");
    Label15 = Make<TLabel>(this, GroupBox6, 8, 46, 80, 17);
    Label15->SetCaption("Refresh freq");
    Edit5 = Make<TEdit>(this, GroupBox6, 180, 42, 46, 23);
    // A fixed text: Edit5 is in no table, and nothing reads it.
    Edit5->SetText("60");

    // The game group: difficulty (Label14 shows its number), rule boxes and the adventure group.
    GroupBox5 = Make<TGroupBox>(this, this, 524, 8, 244, 290);
    Label13 = Make<TLabel>(this, GroupBox5, 8, 20, 180, 17);
    Label14 = Make<TLabel>(this, GroupBox5, 200, 20, 36, 17);
    TrackBar7 = Make<TTrackBar>(this, GroupBox5, 8, 36, 228, 28);
    CheckBox4 = Make<TCheckBox>(this, GroupBox5, 8, 70, 228, 19);
    CheckBox7 = Make<TCheckBox>(this, GroupBox5, 8, 92, 228, 19);
    CheckBox9 = Make<TCheckBox>(this, GroupBox5, 8, 114, 228, 19);
    CheckBox5 = Make<TCheckBox>(this, GroupBox5, 8, 136, 228, 19);
    GroupBox7 = Make<TGroupBox>(this, GroupBox5, 8, 164, 228, 114);
    Label20 = Make<TLabel>(this, GroupBox7, 8, 20, 212, 17);
    ComboBox6 = Make<TComboBox>(this, GroupBox7, 8, 40, 212, 23);
    Button6 = Make<TButton>(this, GroupBox7, 8, 72, 100, 25);

    Image1 = Make<TImage>(this, this, 524, 306, 244, 128);
    Image1->SetStretch(true);
    Label21 = Make<TLabel>(this, this, 524, 442, 244, 17);
    // Button7 is Cancel and Button2 is OK.
    Button7 = Make<TButton>(this, this, 610, 470, 76, 27);
    Button2 = Make<TButton>(this, this, 692, 470, 76, 27);

    // These lists only take a choice. ComboBox1 stays editable, so a language name can be typed;
    // Button1Click checks it.
    for (TComboBox* box : {ComboBox2, ComboBox3, ComboBox4, ComboBox5, ComboBox6}) box->SetStyle(csDropDownList);
    // Present but not shown: the fog and camera distances, the music volume, the unused sound rate, the threading
    // switch, and the full-screen size with its trial button and refresh rate. The music box keeps its label.
    for (TWinControl* c : std::initializer_list<TWinControl*>{Label5, Edit2, Label6, Edit3, TrackBar4, Label9, Edit4,
                                                               CheckBox15, ComboBox3, Button5, Label15, Edit5})
        c->Hide();
    // Disabled as well, so it cannot be toggled even if it is shown.
    CheckBox15->SetEnabled(false);

    // Ranges first, so that the handlers see only real settings.
    for (const TTrackSetting& s : cTrackSettings) {
        const TSettingBounds bounds = SettingBounds(*s.Global);
        (this->*s.Track)->SetMin(bounds.Low);
        (this->*s.Track)->SetMax(bounds.High);
    }
    // Each control stores its global; a few do more besides.
    for (const TCheckSetting& s : cCheckSettings)
        (this->*s.Box)->OnClick = [this, s](TObject* Sender) {
            *s.Global = (this->*s.Box)->Checked();
            // These run after the global is stored, so CheckBox2Click sees the new musicon.
            if (s.Box == &TForm5::CheckBox1) CheckBox1Click(Sender);
            if (s.Box == &TForm5::CheckBox2) CheckBox2Click(Sender);
            RedrawLevel();
        };
    // An edit stores its number where its setting takes it, else marks the box with what it takes.
    const auto store = [this](const TEditSetting& s) {
        TEdit* edit = this->*s.Edit;
        const TSettingBounds bounds = SettingBounds(*s.Global);
        int32_t value = 0;
        // For example, with bounds 1..50, both "abc" and "99" are marked "a whole number from 1 to
        // 50". A low bound of INT32_MIN means any whole number is allowed.
        if (!TryStrToInt(edit->Text(), value) || value < bounds.Low || value > bounds.High) {
            edit->SetInvalid(bounds.Low == INT32_MIN ? std::string("a whole number")
                                                     : Format("a whole number from %d to %d",
                                                              {int64_t(bounds.Low), int64_t(bounds.High)}));
            return false;
        }
        // Only the view-distance boxes get this second test; every other box is given the full int
        // range, so it always passes.
        const int32_t least = s.Edit == cMaxViewBox ? minvd : INT32_MIN;
        const int32_t most = s.Edit == cMinViewBox ? maxvd : INT32_MAX;
        if (value < least || value > most) {
            // For example, with maxvd 20, typing 30 into the min box reads "min 30 is above max
            // 20". With minvd 5, typing 3 into the max box reads "min 5 is above max 3".
            const int32_t low = s.Edit == cMinViewBox ? value : minvd, high = s.Edit == cMaxViewBox ? value : maxvd;
            edit->SetInvalid(Format("%s: %s %d is above %s %d", {Label4->Caption(), Label18->Caption(), int64_t(low),
                                                                  Label19->Caption(), int64_t(high)}));
            return false;
        }
        // RefusedBox looks for boxes still marked, so a taken value must clear its mark.
        edit->ClearInvalid();
        *s.Global = value;
        // Called after the store, so viewdist takes the new maxvd.
        if (s.Edit == &TForm5::Edit7) Edit7Change(edit);
        RedrawLevel();
        return true;
    };
    for (const TEditSetting& s : cEditSettings)
        (this->*s.Edit)->OnChange = [store, s](TObject*) {
            // For example, with min 5 and max 20, a 3 typed into max is refused. Typing 2 into min
            // is then stored, and the retry takes the max box's 3. Without the retry the max box
            // would stay marked, and OK would refuse.
            if (!store(s) || (s.Edit != cMinViewBox && s.Edit != cMaxViewBox)) return;
            // The other view-distance box, refused against this one's number before, may be taken now.
            for (const TEditSetting& other : cEditSettings)
                if (other.Edit != s.Edit && (other.Edit == cMinViewBox || other.Edit == cMaxViewBox)) store(other);
        };
    for (const TTrackSetting& s : cTrackSettings)
        (this->*s.Track)->OnChange = [this, s](TObject* Sender) {
            *s.Global = (this->*s.Track)->Position();
            // Called after the store, so each handler reads the new position.
            if (s.Track == &TForm5::TrackBar3) TrackBar3Change(Sender);
            if (s.Track == &TForm5::TrackBar4) TrackBar4Change(Sender);
            if (s.Track == &TForm5::TrackBar7) TrackBar7Change(Sender);
            RedrawLevel();
        };
    // No redraw here: the size applies only through InitFullscreen (Button5 or OK).
    ComboBox3->OnChange = [this](TObject* Sender) { ComboBox3Change(Sender); };
    ComboBox4->OnChange = [this](TObject* Sender) {
        ComboBox4Change(Sender);
        RedrawLevel();
    };
    ComboBox5->OnChange = [this](TObject* Sender) {
        ComboBox5Change(Sender);
        RedrawLevel();
    };
    Button1->OnClick = [this](TObject* Sender) { Button1Click(Sender); };
    Button2->OnClick = [this](TObject* Sender) { Button2Click(Sender); };
    Button3->OnClick = [this](TObject* Sender) { Button3Click(Sender); };
    Button4->OnClick = [this](TObject* Sender) { Button4Click(Sender); };
    Button5->OnClick = [this](TObject* Sender) { Button5Click(Sender); };
    Button6->OnClick = [this](TObject* Sender) { Button6Click(Sender); };
    // Cancel (and Esc, which presses it) closes the window as its title bar's button does: every edit is dropped,
    // nothing written. Return presses OK.
    Button7->OnClick = [this](TObject*) { Close(); };
    // Esc presses Button7 and Return presses Button2.
    Button7->SetCancel(true);
    Button2->SetDefault(true);
    OnShow = [this](TObject* Sender) { FormShow(Sender); };
    // After a save FDropEdits is empty, so closing keeps the saved values.
    OnClose = [this](TObject*, TCloseAction&) { DropEdits(); };
}

// Returns a message about the first marked box in table order, focusing it if it is showing;
// returns an empty string when no box is marked. For example: "<name>: "abc" is refused (a whole
// number from 1 to 50)."
std::string TForm5::RefusedBox()
{
    for (const TEditSetting& s : cEditSettings) {
        TEdit* edit = this->*s.Edit;
        if (!edit->Invalid()) continue;
        if (edit->Showing()) edit->SetFocus();
        return s.Name(*this) + ": \"" + edit->Text() + "\" is refused (" + edit->InvalidHint() + ").";
    }
    return {};
}

// 1440 has only item 11. For each of the first six widths, an exact height gives that item and any
// other height gives the width's widescreen item: 1280 x 720 gives 10, and 1920 x 1080 gives 12.
// An unknown width gives -1.
int32_t TForm5::ResolutionItem(int32_t width, int32_t height)
{
    if (width == 1440) return 11;
    for (std::size_t item = 0; item < cWidescreenItems.size(); ++item)
        if (cResolutions[item].Width == width)
            return cResolutions[item].Height == height ? static_cast<int32_t>(item) : cWidescreenItems[item];
    return -1;
}

// The reverse of cQualityOfItem: quality 0 gives item 1; any value not in the table gives -1.
int32_t TForm5::QualityItem(int32_t quality)
{
    for (std::size_t item = 0; item < cQualityOfItem.size(); ++item)
        if (cQualityOfItem[item] == quality) return static_cast<int32_t>(item);
    return -1;
}

// at() throws std::out_of_range for an item outside 0..2; ComboBox4Change passes only an index of
// 0 or more.
int32_t TForm5::QualityOfItem(int32_t item) { return cQualityOfItem.at(static_cast<std::size_t>(item)); }

void TForm5::FormShow(TObject*)
{
    // Before the opening steps: the movement step takes the file's speeds, which Cancel drops as well.
    FDropEdits = KeepSettings();
    OpeningStep("captions", [this] {
        // The captions come from the loaded text table, so they follow the current language.
        SetCaption(strarr[108]);
        const std::pair<TWinControl*, int32_t> captions[] = {
            {Label1, 109},     {Label2, 110},     {Label3, 111},     {Button1, 112},    {Button3, 113},
            {GroupBox1, 114},  {GroupBox2, 118},  {Label4, 120},     {Label5, 121},     {Label6, 122},
            {GroupBox3, 123},  {Label7, 124},     {Label9, 125},     {Label8, 126},     {GroupBox4, 160},
            {CheckBox3, 161},  {CheckBox4, 164},  {GroupBox5, 165},  {CheckBox6, 198},  {Label11, 207},
            {Label12, 235},    {Label10, 237},    {CheckBox7, 241},  {CheckBox8, 267},  {CheckBox9, 305},
            {Label13, 307},    {GroupBox6, 338},  {CheckBox10, 339}, {CheckBox11, 340}, {CheckBox12, 348},
            {CheckBox13, 349}, {CheckBox14, 350}, {CheckBox15, 351}, {CheckBox17, 372}, {Label16, 380},
            {CheckBox5, 383},  {CheckBox16, 388}, {CheckBox18, 399}, {CheckBox19, 400}, {CheckBox20, 403},
            {Label17, 404},    {CheckBox21, 408}, {CheckBox22, 409}, {Button4, 113},    {GroupBox7, 417},
            {Label20, 418},    {Button6, 112},    {Button2, 90},     {Button7, 1},
        };
        // Button4 reuses Button3's text, and Button6 reuses Button1's.
        for (const auto& [control, index] : captions) SetCaptionOf(control, strarr[index]);
    });
    OpeningStep("check boxes", [this] {
        for (const TCheckSetting& s : cCheckSettings) (this->*s.Box)->SetChecked(*s.Global);
    });
    OpeningStep("lists", [this] {
        // Each list's three texts in item order. ComboBox4's order must match cQualityOfItem.
        const std::pair<TComboBox*, std::array<int32_t, 3>> lists[] = {{ComboBox4, {381, 382, 365}},
                                                                       {ComboBox5, {405, 406, 407}}};
        for (const auto& [box, items] : lists) {
            box->Items()->Clear();
            for (const int32_t index : items) box->Items()->Add(strarr[index]);
        }
    });
    OpeningStep("resolution", [this] {
        // With an unknown size, the list's selection is left as it was.
        if (const int32_t item = ResolutionItem(fswidth, fsheight); item >= 0) ComboBox3->SetItemIndex(item);
    });
    OpeningStep("languages", [this] {
        ComboBox1->Items()->Clear();
        for (const std::string& language : InstalledLanguages()) ComboBox1->Items()->Add(language);
    });
    // The language and the movement speeds as the file holds them; without a readable file, as they stand.
    OpeningStep("movement", [this] {
        // The current values are set first, so an unreadable file (the step throws) leaves them
        // showing.
        ComboBox1->SetText(lng);
        TrackBar1->SetPosition(movespeed);
        TrackBar2->SetPosition(turnspeed);
        TLineBuffer buffer;
        buffer.LoadFromFile(GamePath(cConfigFile));
        // Both numbers are read before either bar moves, so if either line fails, neither bar
        // changes. Moving the bars fires OnChange, which stores movespeed and turnspeed.
        const int32_t move = buffer.ReadIntLine(1), turn = buffer.ReadIntLine(2);
        ComboBox1->SetText(buffer.ReadTextLine(0));
        TrackBar1->SetPosition(move);
        TrackBar2->SetPosition(turn);
    });
    OpeningStep("adventures", [this] {
        ComboBox6->Items()->Clear();
        TLineBuffer buffer;
        // The list follows lng as it is when the window is shown; a language chosen later with
        // Button1 does not refill it.
        buffer.LoadFromFile(GamePath("\\text\\" + lng + "\\adventures.txt"));
        // The additions are batched between BeginUpdate and EndUpdate.
        ComboBox6->Items()->BeginUpdate();
        for (int line = 0; line < buffer.Count(); ++line) ComboBox6->Items()->Add(buffer.ReadTextLine(line));
        ComboBox6->Items()->EndUpdate();
        ComboBox6->SetItemIndex(adventure);
    });
    OpeningStep("selections", [this] {
        // QualityItem may return -1 for an unknown quality.
        ComboBox4->SetItemIndex(QualityItem(texquality));
        ComboBox5->SetItemIndex(shadowmode);
        // OK writes the list's choice: it starts at the setting in force, not at the first item.
        ComboBox2->SetItemIndex(aaindex);
    });
    OpeningStep("values", [this] {
        // TrackBar1 and TrackBar2 are skipped: the movement step already set them from the file.
        for (const TTrackSetting& s : cTrackSettings)
            if (s.Track != &TForm5::TrackBar1 && s.Track != &TForm5::TrackBar2)
                (this->*s.Track)->SetPosition(*s.Global);
        for (const TEditSetting& s : cEditSettings) (this->*s.Edit)->SetText(IntToStr(*s.Global));
    });
    OpeningStep("picture", [this] {
        Label21->SetCaption("Mirefall v. " + appversion);
        // Loaded last, so a missing picture costs only this step's log line.
        Image1->Picture()->LoadFromFile(GamePath(cPictureFile));
    });
}

void TForm5::Button1Click(TObject*)
{
    // A name typed into the box may name no language the game has: it says so and keeps its own.
    const std::string language = ComboBox1->Text();
    // The same test InstalledLanguages applies, so only a language that could be listed passes.
    if (!PlainFolderName(language) || !DataFileExists(GamePath("\\text\\" + language + "\\strings.txt"))) {
        TMessageBoxRequest request;
        request.Caption = strarr[108];
        request.Text = "The language \"" + language + "\" is not installed. The game stays in \"" + lng + "\".";
        Tell(*this, request);
        ComboBox1->SetText(lng);
        return;
    }
    // Only the global changes here. KeepSettings took lng, so Cancel restores it.
    lng = language;
}

void TForm5::Button2Click(TObject*)
{
    // A box that refuses its text keeps the window open, and nothing is saved: the player sees which.
    if (const std::string refused = RefusedBox(); !refused.empty()) {
        ShowError(*this, "The settings are not saved. " + refused);
        return;
    }
    // The choice is applied before the file is written, and stays applied even if writing fails.
    if (Form1) Form1->SwitchAA(ComboBox2->ItemIndex());
    try {
        // Besides writing, the member stores aaindex, drops the snapshot and hides the window. If
        // it throws, the window stays open and Cancel still restores.
        SaveSettings();
    } catch (const std::exception& e) {
        ShowError(*this, "The settings could not be written to " + GamePath(cConfigFile) + " (" + e.what() + ").");
        return;
    }
    // Without a main window there is nothing more to apply.
    if (!Form1) return;
    Form1->ReadConfig();
    // The window changes only when the full-screen setting did: applied again, a normal window came back
    // maximised.
    if (fullscreen != Form1->windowedbounds.has_value()) Form1->InitFullscreen();
    RedrawLevel();
}

void TForm5::Button3Click(TObject*)
{
    // Set through the bars, so their OnChange stores 50 and 10 in the globals.
    TrackBar1->SetPosition(50);
    TrackBar2->SetPosition(10);
}

void TForm5::Button4Click(TObject*)
{
    // Set through the boxes, so each OnChange stores its value or marks a refusal. A 5 above
    // maxvd, for instance, is marked. The list's item 0 is taken at OK.
    Edit1->SetText("5");
    Edit2->SetText("100");
    Edit3->SetText("250");
    ComboBox2->SetItemIndex(0);
}

void TForm5::Button5Click(TObject*)
{
    // Applies fswidth and fsheight now, without saving them.
    if (Form1) Form1->InitFullscreen();
}

void TForm5::Button6Click(TObject*)
{
    const int32_t item = ComboBox6->ItemIndex();
    // With nothing chosen (-1), both globals keep their values.
    if (item < 0) return;
    adventure = item;
    // The identifier comes from that line of the identifiers file.
    adventureid = ReadAdventureId(item);
}

void TForm5::CheckBox1Click(TObject*)
{
    // Toggling sound on or off stops the music either way; musicon is left as it is.
    StopMusic();
}

void TForm5::CheckBox2Click(TObject*)
{
    if (!musicon) StopMusic();
}

void TForm5::ComboBox3Change(TObject*)
{
    const int32_t item = ComboBox3->ItemIndex();
    if (item < 0) return;
    // The item indexes cResolutions because the items were added in its order.
    fswidth = cResolutions[static_cast<std::size_t>(item)].Width;
    fsheight = cResolutions[static_cast<std::size_t>(item)].Height;
}

void TForm5::ComboBox4Change(TObject*)
{
    const int32_t item = ComboBox4->ItemIndex();
    if (item < 0) return;
    // Item 2 ("pq") gives -1, which also sets poorquality.
    texquality = QualityOfItem(item);
    qualitydir = QualityDirOf(texquality);
    poorquality = texquality == -1;
}

void TForm5::ComboBox5Change(TObject*)
{
    // With nothing chosen (-1), shadowmode keeps its value.
    if (ComboBox5->ItemIndex() >= 0) shadowmode = ComboBox5->ItemIndex();
}

void TForm5::Edit7Change(TObject*)
{
    // The view distance follows the greatest view distance just stored.
    viewdist = maxvd;
}

void TForm5::TrackBar3Change(TObject*)
{
    // The bar's position over 100 becomes the master volume: 75 gives 0.75.
    if (Form1 && Form1->GLSMOpenAL1) Form1->GLSMOpenAL1->SetMasterVolume(TrackBar3->Position() / 100.0f);
}

void TForm5::TrackBar4Change(TObject*)
{
    // The frame's music step starts the wanted track again, as it differs from this name.
    currenttrack = "lalalareset";
}

void TForm5::TrackBar7Change(TObject*)
{
    // Shows the difficulty number beside its bar.
    Label14->SetCaption(IntToStr(TrackBar7->Position()));
}

void TForm5::SaveSettings()
{
    // With nothing chosen, aaindex keeps its value.
    if (ComboBox2->ItemIndex() >= 0) aaindex = ComboBox2->ItemIndex();
    ::SaveSettings();
    // Dropped before Hide, so a close that follows keeps the saved values.
    FDropEdits = nullptr;
    Hide();
}

void TForm5::DropEdits()
{
    if (!FDropEdits) return;
    // The boxes' values before restoring, compared below to see whether the music has to start
    // again.
    const bool sound = soundon, music = musicon;
    FDropEdits();
    FDropEdits = nullptr;
    // The restored soundvol sets the master volume back.
    if (Form1 && Form1->GLSMOpenAL1) Form1->GLSMOpenAL1->SetMasterVolume(soundvol / 100.0f);
    // The music as the settings now have it: stopped, or started again where a box had stopped it.
    if (!soundon || !musicon)
        StopMusic();
    else if (sound != soundon || music != musicon)
        TrackBar4Change(this);
    // The restored view and graphics settings need the level drawn whole again.
    RedrawLevel();
}
