// The map editor window "MapEd": a top view of the running level drawn every 200 ms, the tools that paint cells,
// the panels that edit the cursor cell, the free sprites and the map's header values, and the menus and commands
// that load, save and rework the whole map. It edits the game's tables in place: what it changes is what the next
// build of the level shows and what the map writer saves.
//
// The window is made hidden at start-up; F4 shows it and closes it again (File, Close too). An unshown window is its
// own widget-free model (its controls keep their values), which the tests drive.
#pragma once

#include "UGH_data.h"
#include "UGH_editwork.h"
#include "UGH_main.h"
#include "UGH_tables.h"
#include "UGH_unsavedwork.h"

#include "Buttons.h"
#include "ComCtrls.h"
#include "ExtCtrls.h"
#include "Forms.h"
#include "Graphics.h"
#include "Menus.h"
#include "StdCtrls.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct TLevelData;

// The map's values that its properties panel shows: the size as the highest index along each axis, the sky box
// (none without its file), the name in the chosen language, the environment, the start and exit, and the player
// light in the boxes' units (attenuations in ten-thousandths, colours 0..255).
struct TMapProps {
    int32_t highestX = 0, highestY = 0;
    std::optional<int32_t> skybox;
    std::string name;
    int32_t env = 0;
    int32_t startX = 0, startY = 0, exitX = 0, exitY = 0, startDir = 0, spare = 0;
    int32_t attenC = 0, attenL = 0, attenQ = 0, red = 0, green = 0, blue = 0;
};

// The script memo's text.
struct TMemoScript {
    TLines Lines;
};

// What saving the level writes (TForm2::PlanLevelSave): every write and removal, all or none; the files of the level
// that come along from its folder under its old name; and the player light written, if it is.
struct TLevelSave {
    TDataWrites Files;
    std::vector<std::string> Copied;
    std::optional<playerlightvalues> Light;
};

// ---- The editor's state (one editor per process) ----
// The cursor cell edcurx, edcury is declared with the game (UGH_main.h): the game's edit view flies over it.
extern int32_t edtool;               // the tool that painting applies, 0..6 (see PlaceItemInCell)
extern int32_t edselx, edsely;       // the selection's second corner; the cursor is the first
extern int32_t edfsprite;            // the free sprite the free-sprite panel shows
extern int32_t edscrollx, edscrolly; // the view's scroll offset in cells
extern lcell edcellbuf;              // the copy buffer: one whole cell
extern int32_t edlgroup;             // the light group the light-group tool paints
extern int32_t edvarea1, edvarea2;   // the two visibility areas the area tool paints
extern bool edldown, edmdown;        // the left, the middle button went down over the view and is still down
extern int32_t edlastx, edlasty;     // the last pointer position over the view, in view pixels
// The last drawing of the map, 20 pixels a cell, cell (0, 0) at the top left (the view shows it flipped); the
// map-image export saves it.
extern std::unique_ptr<TBitmap> edmapbmp;

// The highest used index along each axis, within the table: the map header's values may lie outside it.
inline int32_t UsedMaxX() { return std::clamp(mapmaxx, 0, 100); }
inline int32_t UsedMaxY() { return std::clamp(mapmaxy, 0, 100); }

// The colour of visibility area n in the view: six fixed colours, then greys that darken as n grows.
TColor visareacolor(int32_t n);

// A map id names one folder under "\levels\": letters, digits, "_", "-" and ".", but not "." or "..".
bool IsMapId(std::string_view id);
// What a map id may be, for the messages that refuse one.
extern const char* const cMapIdAccepts;
// A file that belongs to the current map needs a map id to go under. When the map has none (a generated or cleared
// map), asks for one ("what" says what is to be saved) and makes it the map's id; false, nothing changed, when
// none is given. A refused id is named in a message.
bool AskMapId(const std::string& what);

class TForm2 : public TForm {
public:
    explicit TForm2(TComponent* AOwner);
    ~TForm2() override;

    // ==== View and tools (UGHmapedit.cpp) ====

    // Draws the map into edmapbmp and shows it flipped and magnified twice in Image1 from the scroll offset.
    void RenderMap();
    // The refresh tick, only while the window is visible: the drawing, the focus given back to the window unless
    // "focus" is off or the left button is held, the cursor cell's check boxes and the scroll bars' ranges.
    void Timer1Timer(TObject* Sender);
    // The cell under a view pixel, clamped to the used grid.
    TPoint CellAt(int32_t X, int32_t Y) const;
    // Left drag paints with the tool; middle drag scrolls; a release moves the cursor (with Shift only the
    // selection's second corner), refreshes the panels and, for the left button, paints the cursor cell.
    void Image1MouseDown(TObject* Sender, TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y);
    void Image1MouseMove(TObject* Sender, TShiftState Shift, int32_t X, int32_t Y);
    void Image1MouseUp(TObject* Sender, TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y);
    void Image1MouseLeave(TObject* Sender);
    // F4 closes the window (as File, Close), whatever has the focus. The arrow keys, when the window itself has
    // the focus, move the cursor within the used grid (Up lowers y: the view is flipped) and the panels show its
    // cell; no key pressed into the window changes the map.
    void FormKeyUp(TObject* Sender, uint16_t& Key, TShiftState Shift);
    // Applies tool em to cell (ccx, ccy); a cell outside the grid is left alone.
    void PlaceItemInCell(int32_t ccx, int32_t ccy, int32_t em);
    // Copies edcellbuf over the selection row by row from the cursor, writing each pasted cell's side files; a map
    // without a folder name for its id (a random one) gets the cells alone, and a message says so.
    void PasteToArea();
    void Copy1Click(TObject* Sender);
    void Paste1Click(TObject* Sender);
    // The tools: select, wall, door, chest, clear, light groups, visibility areas.
    void SpeedButton14Click(TObject* Sender);
    void SpeedButton15Click(TObject* Sender);
    void SpeedButton16Click(TObject* Sender);
    void SpeedButton17Click(TObject* Sender);
    void SpeedButton22Click(TObject* Sender);
    void SpeedButton23Click(TObject* Sender);
    void SpeedButton24Click(TObject* Sender);
    void ScrollBar1Change(TObject* Sender);
    void ScrollBar2Change(TObject* Sender);

    // ==== Panels (UGHmapedit_panels.cpp) ====
    // Every control that shows a value is bound in the table of its record: the map's properties (FProps), the
    // cursor cell (FCell), the free sprite (FSprite), the script memo (FScript). A control of the cursor cell
    // writes its field at every change (a box as its text changes, a check box at every click, a name list when a
    // name is chosen or typed); a box whose text is no value it takes is marked and gives the field back the value
    // the cell was shown with. The other panels are taken by their commands and by the map's save, which check every
    // control of their tables first and write nothing unless all hold their values, naming the first that does not.

    // The record tables, the handlers of the panels' controls, the event list's names and the groups' folding by a
    // double click.
    void WirePanels();
    // Fills the boxes from the cursor cell; the override lists show line 0 of the cell's side files ("" without
    // one) and leave the cell's overrides as they are.
    void showcelldata();
    // Fills the lists: environments, sprite names, meshes, grass sprites (a missing list is logged and left
    // empty), free-sprite slots "0".."200" with "0" chosen and shown; then the panels show the map, which counts
    // as unchanged from here.
    void FormShow(TObject* Sender);
    // Shows free sprite fs in its panel and makes it the panel's sprite; a slot outside the table does nothing.
    void displayfspritedata(int32_t fs);
    // The cursor boxes show the sprite name of their cell in the cell sprite list.
    void Edit1Change(TObject* Sender);
    // The event type box chooses the list's item; choosing an item writes the box. Choosing "multievent" also
    // loads the event script "\scripts\scr_<par1>.txt" into the script memo when there is one.
    void Edit3Change(TObject* Sender);
    void ComboBox3Change(TObject* Sender);
    // Map id: "set" (a folder name of letters, digits, "_", "-" and "."), "read", "dir" (makes its folder).
    void Button28Click(TObject* Sender);
    void Button19Click(TObject* Sender);
    void Button20Click(TObject* Sender);
    // The highest x and y in use, the skybox number and the map name (in ComboBox10's language) are taken by the
    // map's save (the size by "build" and by Enter in its box too), never while they are typed; the environment
    // as it is chosen. Choosing a language shows that name file, or the map id without one, once a name typed in the
    // language before is asked about (Yes writes it into that language's file, Cancel keeps the language).
    void ComboBox4Change(TObject* Sender);
    void ComboBox10Change(TObject* Sender);
    // The player light: "d" the default boxes, "s" sets the light (attenuations in ten-thousandths, colour in
    // 0..255) and writes the map's light file once every box of the map's properties holds its value (a map without
    // an id asks for one), "read" shows the level's light as its light file gives it (not the light in play, which
    // scripts change), once a light typed otherwise is asked about.
    void Button29Click(TObject* Sender);
    void Button30Click(TObject* Sender);
    void Button31Click(TObject* Sender);
    // Start and exit: "set" (the size, start and exit boxes into the map once every box of the map's properties
    // holds its value: the start within the grid, the exit there or at -1, the direction 0 to 3), "read" (once
    // boxes typed otherwise are asked about), "lookside", "s" (start := cursor), "s" (exit).
    void Button4Click(TObject* Sender);
    void Button5Click(TObject* Sender);
    void Button11Click(TObject* Sender);
    void Button37Click(TObject* Sender);
    void Button38Click(TObject* Sender);
    // "j": the player onto the cursor cell, the camera jumping there; "a": the cursor door's face.
    void Button18Click(TObject* Sender);
    void SpeedButton13Click(TObject* Sender);
    // The event script of par1: ">" adds the three event boxes to the memo, "l" loads, "s" saves (naming the file).
    void Button15Click(TObject* Sender);
    void Button16Click(TObject* Sender);
    void Button17Click(TObject* Sender);
    // Cell meshes: "ok" writes wmo, the angles, the offset and forcewallmesh; "default" (angles, offset), "fo"
    // (fmo := the mesh box), "^" (the mesh box := fmo), "void".
    void Button26Click(TObject* Sender);
    void Button25Click(TObject* Sender);
    void Button27Click(TObject* Sender);
    void Button34Click(TObject* Sender);
    void Button35Click(TObject* Sender);
    void Button39Click(TObject* Sender);
    // The script memo: the script file, read into the memo when read, counts as its unchanged text; the memo
    // written into fileName (a data path), which it then shows (false when it was not written, said in a message),
    // an empty memo as no file;
    // the cursor cell's script into the memo when the cursor has moved to another cell; nothing shown, the memo
    // empty.
    void ShowScript(const std::string& fileName, bool read);
    bool SaveScript(const std::string& fileName);
    void FollowCursorScript();
    void ForgetScript();
    // Free sprites: choosing a slot shows it, once the boxes' changes to the slot shown are asked about; "set"
    // writes edfsprite, every box or none; "df"; "cln prev" copies the slot before (disabled on slot 0); "act. cell
    // c." puts the cursor cell's position into the boxes.
    void ComboBox1Change(TObject* Sender);
    void Button7Click(TObject* Sender);
    void Button13Click(TObject* Sender);
    void Button14Click(TObject* Sender);
    void Button21Click(TObject* Sender);
    // The cursor cell's script (or search script): "load" ("no script for this cell" and an empty memo without
    // one), "save" (a map without an id asks for one; the message names the file written).
    void SpeedButton1Click(TObject* Sender);
    void SpeedButton2Click(TObject* Sender);

    // ==== Commands (UGHmapedit_commands.cpp, UGHmapedit_export.cpp) ====
    // The menus' and the map-wide buttons' handlers, and the editor's part in the game's map reads (the window
    // shown again when a read changed the wall set; the panels showing the map read).
    void WireCommands();
    // "new": the level emptied. "save": a map file chosen (the dialogs start in the levels folder), a question
    // before replacing one, the map written with the editor's free meshes, then "save complete"; a map saved
    // under a new file name takes the name as its id and its side files along into that id's folder. "load": the
    // chosen map read; then, a cancelled dialog too, the level built and the player on its start. "new", "load"
    // and "Random" first ask whether to save the changes (SaveChangesFirst); the panels then show the map.
    // "build": the level built from the tables.
    void SpeedButton3Click(TObject* Sender);
    void SpeedButton4Click(TObject* Sender);
    void SpeedButton5Click(TObject* Sender);
    void SpeedButton6Click(TObject* Sender);
    // The map file read (none when empty), then either way the level built and the player on its start; a map read
    // counts as unchanged.
    void OpenMap(const std::string& fileName);
    // The save command, which writes the map as designed: what play changed of the level is not saved. A level from
    // a saved game, where that is not known, is saved only after a question (Yes reads the map file again instead,
    // No saves, Cancel does nothing). True when the map was written. Without chooseFile it writes the map's own file
    // (the one last opened or saved here, else levels\<mapid>.map), choosing one only when there is none.
    bool SaveMapCommand(bool chooseFile = true);
    // The map's own file, or "" when it has none.
    std::string CurrentMapFile() const;
    // Before the map is saved: every control of the map's properties, the cursor cell and the free sprite checked,
    // all or nothing; then what they show goes into the map. False, with a message naming the first refused box.
    bool TakePanels();
    // The size boxes into mapmaxx and mapmaxy, both or neither (the start stays inside); EEditorInput names a
    // refused box.
    void TakeMapSize();
    // What saving the level as map file fileName writes, all or none: the map file; in the map's folder the player
    // light, sky box and map name the user changed (an emptied sky box as no file); saved under a new name, the level
    // whole: its other files (LevelFileKind) from the folder of previous, the light where none comes along, and the
    // files of a level that had that name removed.
    TLevelSave PlanLevelSave(const std::string& fileName, const std::string& previous, const TMapProps& props);
    // The map as the questions name it: its name as it is now and its id, or the id alone when it has no other.
    std::string MapTitle() const;
    // The light applied and written into the map's light file, which is returned.
    std::string SaveLight(const playerlightvalues& light);
    // The light group's caption says whether the light is the map's own or, without its file, the default one.
    void ShowLightSource();
    // The map's properties as the level and its files hold them: the sky box from the first line of the level's
    // skybox file (none without one or when it holds no number), the name from the file of the chosen language.
    TMapProps LevelProps() const;
    // After another map replaced the one the editor showed (Open, New, Random, a map the game read): the cell
    // script shown belonged to the old map and goes; the cursor and the selection go to the new map's start.
    void ForgetOldMap();
    // After another map replaced the one the editor showed: the old map forgotten, the panels and the other views
    // of the level (monster list, light slot, free mesh) showing the new one; a map read counts as unchanged.
    void ShowNewMap(bool read);
    // The map properties show the running level: id, size, sky box, name, environment, player light, start and
    // exit; the free sprite's boxes its sprite of the chosen slot; the cell panels the cursor cell (kept within the
    // grid).
    void ShowMapProperties();
    // Whether the map differs from what it was when last loaded, saved, emptied or shown: what a map save writes
    // of it (cells, header, free sprites, the editor's free meshes, lights, wanderers), or what the panels show of
    // it and have not put into it yet.
    bool MapChanged() const;
    // The map as it is now, and what the panels show, count as unchanged.
    void KeepMapAsUnchanged();
    // No to the question: the map as last loaded or saved back into the running level (what the editor changed of
    // it; what play changed stays), built again where it changed, and the panels showing it.
    void DropMapChanges();
    // Before the map is replaced: when the map has changes, asks whether to save them, naming the map. Yes runs
    // the save command, No puts the stored map back and goes on, Cancel (or a save not done) stops. Then the shown editors' work on the level
    // (light slots, free meshes, the monster list, a wanderer slot) is asked about as well. True when the caller
    // may go on.
    bool SaveChangesFirst();
    // File, Close: closes the window, asking first about unsaved changes.
    void Close1Click(TObject* Sender);
    // Each behind its question (Yes, Cancel): "Auto" numbers the cells' ids from 1, x outer; "no f/c" takes
    // every floor and ceiling away; "auto floor/ceil" places them (TForm1::AutoPlaceFloorCeil).
    void Button22Click(TObject* Sender);
    void Button23Click(TObject* Sender);
    void Button24Click(TObject* Sender);
    // "clr empt.": cell sprites without a name get "0", no sprite.
    void Button32Click(TObject* Sender);
    // The copy buffer into the script memo, a "key=value" line per field.
    void BufferedCellData1Click(TObject* Sender);
    // The selection's walls cast shadows and its other cells do not; the other removes shadow casting from the
    // whole grid.
    void Makeselectioncastshadows1Click(TObject* Sender);
    void Removeshadowcasting1Click(TObject* Sender);
    // A generated level with its doors facing their passages, built.
    void Random1Click(TObject* Sender);
    void AutoGetDoorAngles1Click(TObject* Sender);
    // The game's camera over the cursor cell, or back behind the player.
    void ToggleEditView1Click(TObject* Sender);
    // Asks the desktop to open "scripting_ref.docx" of the data folder; a message names the file when it is
    // missing or no program opens it.
    void Scriptingreference1Click(TObject* Sender);
    // The last drawing of the map saved as a BMP under a chosen name, as the view shows it: y = 0 at the bottom,
    // as the game's minimap shows the level.
    void ExportMapImage1Click(TObject* Sender);
    // The monster (db 0) or card (db 1) table into a new workbook of the spreadsheet program, which the game's
    // folder keeps as "monster_database.xlsx" or "card_database.xlsx": titles on row 1, record i on row i + 2
    // (every monster; only enabled cards). A call the program refuses ends the export with its error, the cells
    // before it kept in the workbook.
    void edb(int32_t db);

    // ==== Controls ====
    // Frame: the toolbar on top, the left column, the bottom strip below its splitter, the view in the centre.
    TPanel* Panel1 = nullptr; // the view with its scroll bars
    TPanel* Panel2 = nullptr; // left column
    TPanel* Panel3 = nullptr; // toolbar
    TPanel* Panel4 = nullptr; // bottom strip
    TPanel* Panel5 = nullptr; // the bottom strip's top row: script controls and cursor
    TSplitter* Splitter1 = nullptr;
    TImage* Image1 = nullptr;
    TScrollBar* ScrollBar1 = nullptr; // horizontal: edscrollx
    TScrollBar* ScrollBar2 = nullptr; // vertical: edscrolly
    TTimer* Timer1 = nullptr;

    // Toolbar: the seven tools, the file buttons and the view's check boxes.
    TSpeedButton *SpeedButton14 = nullptr, *SpeedButton15 = nullptr, *SpeedButton16 = nullptr,
                 *SpeedButton17 = nullptr, *SpeedButton22 = nullptr, *SpeedButton23 = nullptr,
                 *SpeedButton24 = nullptr;
    TSpeedButton* SpeedButton3 = nullptr; // "new"
    TSpeedButton* SpeedButton4 = nullptr; // "save"
    TSpeedButton* SpeedButton5 = nullptr; // "load"
    TSpeedButton* SpeedButton6 = nullptr; // "build"
    TCheckBox* CheckBox10 = nullptr;      // "marks"
    TCheckBox* CheckBox13 = nullptr;      // "focus"
    TCheckBox* CheckBox21 = nullptr;      // "areas"
    // Buttons that show the other editors, each made by the unit of its window (see the constructor).
    TSpeedButton *SpeedButton7 = nullptr, *SpeedButton8 = nullptr, *SpeedButton9 = nullptr,
                 *SpeedButton10 = nullptr, *SpeedButton11 = nullptr, *SpeedButton12 = nullptr,
                 *SpeedButton18 = nullptr, *SpeedButton19 = nullptr, *SpeedButton20 = nullptr;
    // Those buttons in the toolbar's order.
    std::vector<TSpeedButton*> EditorButtons;

    // Left column.
    TGroupBox* GroupBox1 = nullptr; // "Map properties"
    TGroupBox* GroupBox2 = nullptr; // "Light", in the map properties
    TGroupBox* GroupBox3 = nullptr; // "start/exit", in the map properties
    TGroupBox* GroupBox4 = nullptr; // "Cell Properties"
    TGroupBox* GroupBox5 = nullptr; // "general"
    TGroupBox* GroupBox6 = nullptr; // "Event controls"
    TGroupBox* GroupBox7 = nullptr; // "cell decoration"
    TGroupBox* GroupBox8 = nullptr; // "Free sprite"
    // Bottom strip.
    TGroupBox* GroupBox9 = nullptr;  // "Script controls"
    TGroupBox* GroupBox10 = nullptr; // "cursor"
    TGroupBox* GroupBox11 = nullptr; // "Script text"
    TGroupBox* GroupBox12 = nullptr; // "cell meshes"
    TLabel* Label25 = nullptr;       // the hovered cell "x,y"
    TMemo* ScrMemo = nullptr;        // the script text

    // The boxes by their number. Map properties: 23 map id, 26 27 width and height (highest index), 25 skybox,
    // 49 map name; light 35..37 attenuation, 38..40 colour; start/exit 9 10 start, 11 12 exit, 13 direction,
    // 14 (hidden) mapspare. General: 1 2 cursor, 43 44 second corner (read-only), 7 cell id, 5 power, 42 z shift,
    // 41 door face, 46 light group, 47 48 visibility areas. Event: 3 type, 4 par1, 6 par2. Decoration: 45 grass
    // density. Free sprite: 16..18 x y z, 19 20 w h, 21 22 direction. Cell meshes: 28..30 angles, 31..33 offset.
    TEdit *Edit1 = nullptr, *Edit2 = nullptr, *Edit3 = nullptr, *Edit4 = nullptr, *Edit5 = nullptr,
          *Edit6 = nullptr, *Edit7 = nullptr, *Edit9 = nullptr, *Edit10 = nullptr, *Edit11 = nullptr,
          *Edit12 = nullptr, *Edit13 = nullptr, *Edit14 = nullptr, *Edit16 = nullptr,
          *Edit17 = nullptr, *Edit18 = nullptr, *Edit19 = nullptr, *Edit20 = nullptr, *Edit21 = nullptr,
          *Edit22 = nullptr, *Edit23 = nullptr, *Edit25 = nullptr, *Edit26 = nullptr, *Edit27 = nullptr,
          *Edit28 = nullptr, *Edit29 = nullptr, *Edit30 = nullptr, *Edit31 = nullptr, *Edit32 = nullptr,
          *Edit33 = nullptr, *Edit35 = nullptr, *Edit36 = nullptr, *Edit37 = nullptr,
          *Edit38 = nullptr, *Edit39 = nullptr, *Edit40 = nullptr, *Edit41 = nullptr, *Edit42 = nullptr,
          *Edit43 = nullptr, *Edit44 = nullptr, *Edit45 = nullptr, *Edit46 = nullptr, *Edit47 = nullptr,
          *Edit48 = nullptr, *Edit49 = nullptr;
    // Lists that take typing: the cell sprite (8) and the mesh name (24).
    TComboBox *Edit8 = nullptr, *Edit24 = nullptr;
    // 1 free-sprite slot, 2 free-sprite name, 3 event type, 4 level environment, 5 6 7 wall, floor, ceiling
    // overrides, 9 grass sprite, 10 map name language.
    TComboBox *ComboBox1 = nullptr, *ComboBox2 = nullptr, *ComboBox3 = nullptr, *ComboBox4 = nullptr,
              *ComboBox5 = nullptr, *ComboBox6 = nullptr, *ComboBox7 = nullptr, *ComboBox9 = nullptr,
              *ComboBox10 = nullptr;
    // 1 wall, 2 passable, 3 door, 4 event, 5 chest, 6 floor, 7 ceiling, 8 sprite enabled, 9 sprite fixed
    // direction, 11 search script, 12 outdoors, 14..17 blocks -y +y -x +x, 18 forcewallmesh, 19 grass,
    // 20 shcast, 22 ign; 10, 13, 21 are the toolbar's.
    TCheckBox *CheckBox1 = nullptr, *CheckBox2 = nullptr, *CheckBox3 = nullptr, *CheckBox4 = nullptr,
              *CheckBox5 = nullptr, *CheckBox6 = nullptr, *CheckBox7 = nullptr, *CheckBox8 = nullptr,
              *CheckBox9 = nullptr, *CheckBox11 = nullptr, *CheckBox12 = nullptr, *CheckBox14 = nullptr,
              *CheckBox15 = nullptr, *CheckBox16 = nullptr, *CheckBox17 = nullptr, *CheckBox18 = nullptr,
              *CheckBox19 = nullptr, *CheckBox20 = nullptr, *CheckBox22 = nullptr;
    // Map properties: 28 "set", 19 "read", 20 "dir" (map id); light 29 "d", 30 "s", 31 "read"; start/exit 4 "set",
    // 5 "read", 11 "lookside", 37 "s" (start), 38 "s" (exit). General: 18 "j". Event: 15 ">", 16 "l", 17 "s".
    // Cell meshes: 26 "ok", 25 "default" (angles), 27 "default" (offset), 34 "fo", 35 "^", 39 "void".
    // Free sprite: 7 "set", 1 "<", 2 ">", 3 "^", 6 "v" (position nudges), 8 "^", 9 "v", 10 "<", 12 ">"
    // (direction), 13 "df", 14 "cln prev", 21 "act. cell c.". Map-wide: 22 "Auto", 23 "no f/c",
    // 24 "auto floor/ceil", 32 "clr empt.".
    TButton *Button1 = nullptr, *Button2 = nullptr, *Button3 = nullptr, *Button4 = nullptr, *Button5 = nullptr,
            *Button6 = nullptr, *Button7 = nullptr, *Button8 = nullptr, *Button9 = nullptr, *Button10 = nullptr,
            *Button11 = nullptr, *Button12 = nullptr, *Button13 = nullptr, *Button14 = nullptr,
            *Button15 = nullptr, *Button16 = nullptr, *Button17 = nullptr, *Button18 = nullptr,
            *Button19 = nullptr, *Button20 = nullptr, *Button21 = nullptr, *Button22 = nullptr,
            *Button23 = nullptr, *Button24 = nullptr, *Button25 = nullptr, *Button26 = nullptr,
            *Button27 = nullptr, *Button28 = nullptr, *Button29 = nullptr, *Button30 = nullptr,
            *Button31 = nullptr, *Button32 = nullptr, *Button34 = nullptr, *Button35 = nullptr,
            *Button37 = nullptr, *Button38 = nullptr, *Button39 = nullptr;
    TSpeedButton* SpeedButton1 = nullptr;  // "load" (cell script)
    TSpeedButton* SpeedButton2 = nullptr;  // "save" (cell script)
    TSpeedButton* SpeedButton13 = nullptr; // "a" (door face)

    // Menus.
    TMainMenu* MainMenu1 = nullptr;
    TMenuItem *FileMenu = nullptr, *New1 = nullptr, *Save1 = nullptr, *Open1 = nullptr,
              *Exportmonsterdatabase1 = nullptr, *Exportcarddatabase1 = nullptr, *ExportMapImage1 = nullptr,
              *Close1 = nullptr;
    TMenuItem *EditMenu = nullptr, *Copy1 = nullptr, *Paste1 = nullptr, *BufferedCellData1 = nullptr,
              *Select1 = nullptr, *Wall1 = nullptr, *Door1 = nullptr, *Chest1 = nullptr, *Light1 = nullptr,
              *Clear1 = nullptr, *Makeselectioncastshadows1 = nullptr, *Removeshadowcasting1 = nullptr;
    TMenuItem *MapMenu = nullptr, *Build1 = nullptr, *Random1 = nullptr, *AutoGetDoorAngles1 = nullptr,
              *ToggleEditView1 = nullptr;
    // Entries that show the other editors, each made by the unit of its window (see the constructor).
    TMenuItem *EditorsMenu = nullptr, *Variableeditor1 = nullptr, *Texteditor1 = nullptr, *Itemeditor1 = nullptr,
              *Cardeditor1 = nullptr, *Charactereditor1 = nullptr, *PerkEditor1 = nullptr,
              *MonsterListEditor1 = nullptr, *Freemesheditor1 = nullptr, *LightSourceEditor1 = nullptr,
              *Debugandgameplaymenu1 = nullptr;
    TMenuItem *HelpMenu = nullptr, *Scriptingreference1 = nullptr;

private:
    // The entry of the Editors menu and the toolbar button that show another editor window: window() gives the
    // window when it is clicked (the windows are made after this one), and nothing shows while it has none.
    void AddEditorEntry(TMenuItem*& item, const std::string& menuCaption, TSpeedButton*& button,
                        const std::string& buttonCaption, TForm* (*window)());
    // The editor windows of the Editors menu that are shown, minimised ones too: they belong to this window and
    // close with it.
    std::vector<TForm*> OpenEditorWindows() const;
    // The windows of the Editors menu's entries, each given as its entry gives it.
    std::vector<TForm* (*)()> FEditorWindows;
    // Sets edtool and shows its button down (the other tools' up).
    void ChooseTool(int32_t tool);

    // The flipped copy of edmapbmp the view is composed from, kept between ticks.
    std::unique_ptr<TBitmap> FFlipped;
    // The cursor cell, which the panels' boxes write; none while they are being filled from it, or outside the
    // table.
    lcell* EditedCell() const;
    // The cursor cell's boxes, or the map's, are being filled from what they show: their handlers write nothing
    // back.
    bool FShowingValues = false;
    // The cursor cell's control into the cell as it changes: its field, or the value shown when it refuses its text.
    void WriteCell(const TWinControl* control);
    // Whether every box of the cursor cell holds a value it takes and the script memo's changes may go; otherwise a
    // message names the first box that does not, and the cursor stays.
    bool MayMoveCursor();
    // A press on the view began while a cell box was refused: the cursor neither moves nor paints until release.
    bool FCursorHeld = false;
    // Enter in a size box applies it.
    void ApplyMapSize(uint16_t& Key);
    // The size, start and exit of the map's properties into the map.
    static void PutMapProps(const TMapProps& props);
    // "set" of the free sprite: the boxes into slot edfsprite, every one or none; false, said, when one is refused.
    bool SetFreeSprite();
    // Before the sprite panel shows another slot: the question about the changes of its boxes.
    bool MayLeaveFreeSprite();
    // The map name box into the name file of the language shown (a map without an id asks for one); false, said,
    // when it was not written.
    bool SaveMapName();
    // The player light's "s": false, said, when a box was refused or the map got no id.
    bool SetPlayerLight();
    // Before a "read" shows the level's values in the boxes: the question about those of them typed otherwise, named
    // by what; Yes runs set. True when the read may go on.
    bool MayReadBoxes(const std::string& what, std::initializer_list<TEdit*> boxes, std::function<bool()> set);
    // The language whose name the name box shows.
    std::string FNameLanguage = "en";
    // The map file last opened or saved here.
    std::string FMapFile;
    // The panels have shown the map: until then their boxes hold nothing to take.
    bool FPanelsShown = false;
    // What a map save would write of the map when it last counted as unchanged.
    std::unique_ptr<TLevelData> FUnchangedMap;

    // The records the panels show, each with its one table of controls: the map's properties, the cursor cell as
    // shown (its override lists with the lines of its side files), the free sprite of slot edfsprite, and the
    // script memo, which shows the script file FScriptFile (a data path; "" for none: a dump, or a map without an
    // id) of cell (FScriptX, FScriptY).
    TEditorRecord<TMapProps> FProps;
    TEditorRecord<lcell> FCell;
    TEditorRecord<freesprite> FSprite;
    TEditorRecord<TMemoScript> FScript;
    std::string FScriptFile;
    int32_t FScriptX = -1, FScriptY = -1;
    // The map's work: the level's tables against the map as stored, and the panels' records, all saved by the
    // map's save; the game asks about it before play replaces the level. The script memo is work of its own, on the
    // file it shows.
    TEditorWork FWork;
    TEditorWork FScriptWork;
};

extern TForm2* Form2;
