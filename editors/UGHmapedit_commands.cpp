// The map editor's menus and map-wide commands: new, save and load, building and generating the level, door faces,
// the bulk cell commands, the copy buffer's dump, shadow casting, the edit view and the scripting reference.
#include "UGHmapedit.h"

#include "UFreeMeshEd.h"
#include "UGHDebug.h"
#include "UGHLSourc.h"
#include "UGHMonsterlist.h"
#include "UGHcharedit.h"
#include "UGH_data.h"
#include "UGH_editfields.h"
#include "UGH_levelplay.h"
#include "UGH_unsavedwork.h"

#include "Dialogs.h"
#include "FileUtils.h"
#include "ShellOpen.h"
#include "SysUtils.h"

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <variant>
#include <vector>

namespace {

const char* const cMapFilter = "Map files (*.map)|*.map|All files (*.*)|*.*";


// Runs f on every cell of the used grid, x outer.
template <class F> void ForEachUsedCell(F f)
{
    for (int32_t x = 0; x <= UsedMaxX(); ++x)
        for (int32_t y = 0; y <= UsedMaxY(); ++y) f(levelgrid[x][y]);
}

// A question with Yes and Cancel; true on Yes. Without a user the answer is Cancel.
bool Confirmed(const std::string& question)
{
    return EditorAsk(question, mbsYesCancel, mrCancel) == mrYes;
}

// A map file chosen in the open or save dialog, which starts in the levels folder; false when cancelled.
bool ChooseMapFile(TFileDialogKind kind, std::string& fileName)
{
    TFileDialogRequest request;
    request.Kind = kind;
    request.Filter = cMapFilter;
    request.DefaultExt = "map";
    request.FileName = GamePath("\\levels\\");
    return ShowFileDialog(request, fileName);
}

// What a map save writes of the current level, the level as designed: the working copy of the free meshes, what
// the side files keep (name, sky box, player light, monster list) and the cells' working fields are left out.
TLevelData StoredMap()
{
    TLevelData level = DesignedLevelData();
    level.mapname.clear();
    level.skyboxno = 0;
    level.freemeshes = {};
    level.mapmonsters = {};
    level.playerlight = {};
    for (auto& column : level.levelgrid)
        for (lcell& cell : column) {
            cell.mark = cell.door3d = false;
            cell.r = cell.g = cell.b = 0;
            cell.lmap.clear();
        }
    return level;
}

// The question before a save writes over what lies under a map file name: what it replaces, by kind.
std::string OverwriteQuestion(const std::string& fileName, const TLevelSave& save)
{
    std::vector<std::string> replaced;
    for (const std::vector<std::string>* written : {&save.Copied, &save.Files.Saved})
        for (const std::string& path : *written)
            if (path != fileName && DataPathExists(path)) replaced.push_back(path);
    replaced.insert(replaced.end(), save.Files.Removed.begin(), save.Files.Removed.end());
    const bool mapThere = FileExists(fileName);
    if (!mapThere && replaced.empty()) return {};
    // Each kind of file once, with its number.
    std::vector<std::pair<std::string, int32_t>> kinds;
    for (const std::string& path : replaced) {
        const std::string kind = LevelFileKind(ExtractFileName(GamePath(path)));
        const auto it = std::find_if(kinds.begin(), kinds.end(), [&kind](const auto& k) { return k.first == kind; });
        if (it == kinds.end()) kinds.emplace_back(kind, 1);
        else ++it->second;
    }
    std::vector<std::string> parts;
    for (const auto& [kind, count] : kinds) parts.push_back(count == 1 ? kind : IntToStr(count) + " " + kind + "s");
    const std::string folder = "levels/" + std::filesystem::path(fileName).stem().string();
    std::string text = mapThere ? ShownDataPath(fileName) + " holds a level already. Saving replaces it whole: the map file"
                                : folder + " holds files of a level already. Saving replaces them:";
    if (!parts.empty())
        text += (mapThere ? ", and in " + folder + " its " : " its ") + ListOf(parts) +
                ", each becoming this map's or going where this map has none";
    return text + ". Overwrite?";
}

// The fields of the copy buffer's dump, in its order.
using TCellField = std::variant<bool lcell::*, int32_t lcell::*, std::string lcell::*>;
const std::pair<const char*, TCellField> cBufferFields[] = {
    {"passable", &lcell::passable}, {"wall", &lcell::wall},         {"floor", &lcell::floor},
    {"ceil", &lcell::ceil},         {"chest", &lcell::chest},       {"chestno", &lcell::chestno},
    {"door", &lcell::door},         {"doorno", &lcell::doorno},     {"trap", &lcell::trap},
    {"traptype", &lcell::traptype}, {"power", &lcell::power},       {"textid", &lcell::textid},
    {"spritename", &lcell::spritename}, {"cco", &lcell::cco},       {"fco", &lcell::fco},
    {"wco", &lcell::wco},           {"wmo", &lcell::wmo},           {"ta", &lcell::ta},
    {"ra", &lcell::ra},             {"pa", &lcell::pa},             {"dx", &lcell::dx},
    {"dy", &lcell::dy},             {"dz", &lcell::dz},
};

std::string FieldText(const lcell& cell, const TCellField& field)
{
    return std::visit(
        [&](auto member) -> std::string {
            const auto& value = cell.*member;
            using T = std::decay_t<decltype(value)>;
            if constexpr (std::is_same_v<T, bool>) return value ? "-1" : "0";
            else if constexpr (std::is_same_v<T, int32_t>) return IntToStr(value);
            else return value;
        },
        field);
}

} // namespace

std::string TForm2::MapTitle() const
{
    // The name it has now: typed in the name box of the game's language, or as the game shows it.
    const std::string name = FPanelsShown && ComboBox10->Text() == lng ? Edit49->Text() : mapname;
    if (mapid.empty()) return "The new map";
    if (name.empty() || name == mapid || name == "<n/a>") return "The map " + mapid;
    return "The map \"" + name + "\" (" + mapid + ")";
}

void TForm2::WireCommands()
{
    FUnchangedMap = std::make_unique<TLevelData>();
    const auto on = [this](auto* control, void (TForm2::*handler)(TObject*)) {
        control->OnClick = [this, handler](TObject* sender) { (this->*handler)(sender); };
    };
    on(SpeedButton3, &TForm2::SpeedButton3Click);
    on(SpeedButton4, &TForm2::SpeedButton4Click);
    on(SpeedButton5, &TForm2::SpeedButton5Click);
    on(SpeedButton6, &TForm2::SpeedButton6Click);
    // File, Map: the menu entries click the toolbar's buttons.
    for (auto [item, button] : {std::pair{New1, SpeedButton3}, std::pair{Open1, SpeedButton5},
                                std::pair{Build1, SpeedButton6}})
        item->OnClick = [button = button](TObject*) { button->Click(); };
    // File, Save writes the map's own file; the toolbar's "save" and a map without a file choose one.
    Save1->OnClick = [this](TObject*) { SaveMapCommand(false); };
    Exportmonsterdatabase1->OnClick = [this](TObject*) { edb(0); };
    Exportcarddatabase1->OnClick = [this](TObject*) { edb(1); };
    on(ExportMapImage1, &TForm2::ExportMapImage1Click);
    on(Close1, &TForm2::Close1Click);
    on(BufferedCellData1, &TForm2::BufferedCellData1Click);
    on(Makeselectioncastshadows1, &TForm2::Makeselectioncastshadows1Click);
    on(Removeshadowcasting1, &TForm2::Removeshadowcasting1Click);
    on(Random1, &TForm2::Random1Click);
    on(AutoGetDoorAngles1, &TForm2::AutoGetDoorAngles1Click);
    on(ToggleEditView1, &TForm2::ToggleEditView1Click);
    on(Scriptingreference1, &TForm2::Scriptingreference1Click);
    on(Button22, &TForm2::Button22Click);
    on(Button23, &TForm2::Button23Click);
    on(Button24, &TForm2::Button24Click);
    on(Button32, &TForm2::Button32Click);

    // The game reads maps without knowing the editor; this tells the open editor, whose panels then show the map
    // read, which counts as unchanged (a hidden editor does so as it is shown). A read that changed the wall set
    // shows the window again, so that it fills its lists anew. (The game's own saves are no business of the
    // editor's.)
    OnMapLoaded = [](bool envchanged) {
        if (!Form2) return;
        if (Form2->Visible() && envchanged) {
            Form2->ForgetOldMap();
            Form2->Hide();
            Form2->Show();
        }
        Form2->ShowNewMap(true);
    };
    // The map is the level's work: the level's tables and the panels' records, all saved by the map's save into
    // the map's own file. The tables come first: their drop puts the stored map back, builds it and shows it in
    // every panel, before a record's drop shows its controls again (the cell's write into the cell as they do).
    const auto save = [this] { return SaveMapCommand(false); };
    FWork.AddPart([this] { return !(StoredMap() == *FUnchangedMap); }, save,
                  [this] { *FUnchangedMap = StoredMap(); }, [this] { DropMapChanges(); });
    FWork.AddPart(FCell, save);
    FWork.AddPart(FSprite, save);
    FWork.AddPart(FProps, save);
    FWork.Register(this, [this] { return MapTitle(); }, true);
    FScriptWork.AddPart(FScript, [this] { return SaveScript(FScriptFile); });
    FScriptWork.Register(this, [this] { return "The script " + ShownDataPath(FScriptFile); }, true);
}

void TForm2::ForgetOldMap()
{
    ForgetScript();
    edcurx = edselx = std::clamp(startx, 0, UsedMaxX());
    edcury = edsely = std::clamp(starty, 0, UsedMaxY());
}

void TForm2::ShowNewMap(bool read)
{
    ForgetOldMap();
    ShowMapProperties();
    if (read) KeepMapAsUnchanged();
    // The other views of the level (the wanderer slot, the monster list, the free mesh, the light slot) read it
    // again: what they showed belonged to the map before.
    if (Form4) Form4->ShowLevel();
    if (Form13) Form13->ShowLevel();
    if (Form14) Form14->ShowLevel();
    if (Form16) Form16->ShowLevel();
    if (Form17) Form17->ShowLevel();
}

bool TForm2::MapChanged() const { return FWork.Changed(); }

void TForm2::KeepMapAsUnchanged() { FWork.Keep(); }

void TForm2::DropMapChanges()
{
    const TLevelData designed = StoredMap();
    if (!(designed == *FUnchangedMap)) {
        // Of every field the map stores, what the editor changed goes back to the stored value; what play changed
        // of the level since (a door opened, a monster fought) stays where the editor did not touch it.
        const TLevelData& stored = *FUnchangedMap;
        for (int32_t x = levelgrid.Low(); x <= levelgrid.High(); ++x)
            for (int32_t y = levelgrid[x].Low(); y <= levelgrid[x].High(); ++y)
                RestoreStoredFields(levelgrid[x][y], stored.levelgrid[x][y], designed.levelgrid[x][y]);
        for (int32_t i = wanderers.Low(); i <= wanderers.High(); ++i)
            RestoreStoredFields(wanderers[i], stored.wanderers[i], designed.wanderers[i]);
        for (int32_t i = freesprites.Low(); i <= freesprites.High(); ++i)
            RestoreStoredFields(freesprites[i], stored.freesprites[i], designed.freesprites[i]);
        for (int32_t i = levellights.Low(); i <= levellights.High(); ++i)
            RestoreStoredFields(levellights[i], stored.levellights[i], designed.levellights[i]);
        mapid = stored.mapid;
        mapmaxx = stored.mapmaxx;
        mapmaxy = stored.mapmaxy;
        envindex = stored.envindex;
        startx = stored.startx;
        starty = stored.starty;
        exitx = stored.exitx;
        exity = stored.exity;
        startdir = stored.startdir;
        mapspare = stored.mapspare;
        rndons = stored.rndons;
        mapfreemeshes = stored.mapfreemeshes;
        // The player walks in the level as stored, and the panels show it, which counts as unchanged (the tables
        // unchanged, the records' own drops show theirs).
        if (Form1) Form1->BuildLevel();
        edcurx = std::clamp(edcurx, 0, UsedMaxX());
        edcury = std::clamp(edcury, 0, UsedMaxY());
        ShowMapProperties();
    }
}

bool TForm2::SaveChangesFirst()
{
    // The map, the script memo and the other editors' work on the level (a light slot, a free mesh, the monster
    // list) go together.
    return MayDropAllUnsavedWork(TWorkScope::Level);
}

void TForm2::Close1Click(TObject*)
{
    Close();
}

void TForm2::SpeedButton3Click(TObject*)
{
    if (!SaveChangesFirst()) return;
    Form1->ClearLevel();
    ShowNewMap(true);
}

void TForm2::SpeedButton4Click(TObject*)
{
    SaveMapCommand();
}

bool TForm2::SaveMapCommand(bool chooseFile)
{
    if (!TakePanels()) return false;
    const TMapProps props = FProps.Shown();
    if (LevelFromSavedGame()) {
        // A saved game's level holds the state of play: what the design was is not known.
        const std::string own = GamePath("\\levels\\" + mapid + ".map");
        const TModalResult answer = EditorAsk(
            MapTitle() + " has been played: it comes from a saved game, so what play changed in it (monsters fought, "
            "doors and chests opened, events spent) would be saved as the design. Read it again from " +
            ShownDataPath(own) + "?\n\nYes: read the map file again (edits made since are dropped). No: save it as it "
            "is. Cancel: save nothing.",
            mbsYesNoCancel, mrCancel);
        if (answer == mrCancel) return false;
        if (answer == mrYes) {
            if (!IsMapId(mapid) || !FileExists(own)) {
                EditorNote("The map is not saved: there is no map file " + ShownDataPath(own) + " to read it from.");
                return false;
            }
            OpenMap(own);
            return false;
        }
    }
    std::string fileName = chooseFile ? std::string() : CurrentMapFile();
    const bool chosen = fileName.empty();
    if (chosen && !ChooseMapFile(fdSave, fileName)) return false;
    // A map saved under another name becomes the map of that name: its id, and with it the folder of its side
    // files, which it takes along.
    const std::string id = std::filesystem::path(fileName).stem().string();
    const std::string previous = mapid;
    if (id != previous && !IsMapId(id)) {
        EditorNote("The map is not saved: its file name \"" + id + "\" becomes the map id, which needs " +
                   cMapIdAccepts + ".");
        return false;
    }
    const std::string folder = "\\levels\\" + id + "\\";
    const bool folderThere = DirectoryExists(GamePath(folder));
    TLevelSave save;
    if (!EditorCommand([&] { save = PlanLevelSave(fileName, previous, props); })) return false;
    if (chosen) {
        const std::string question = OverwriteQuestion(fileName, save);
        if (!question.empty() && EditorAsk(question, mbsYesNo, mrNo) != mrYes) return false;
    }
    mapid = id;
    try {
        WriteAllOrNone(save.Files.Writes);
    } catch (const std::exception& e) {
        // Every file is back as it was; a folder made for the level goes again.
        mapid = previous;
        std::error_code ignored;
        if (!folderThere) std::filesystem::remove(GamePath(folder), ignored); // only when empty
        EditorNote("The map is not saved, and the level under that name is as it was: " + std::string(e.what()),
                   mtError);
        return false;
    }
    FMapFile = fileName;
    if (save.Light) {
        playerlightdata = *save.Light;
        if (Form1) Form1->ApplyPlayerLight();
    }
    // The game shows the name saved in its language from here.
    if (props.name != FProps.Stored().name && ComboBox10->Text() == lng) mapname = props.name;
    ShowMapProperties();
    KeepMapAsUnchanged();
    const TDataWrites& files = save.Files;
    EditorNote("save complete: " + ListOfFiles(files.Saved, ", ") +
               (save.Copied.empty() ? std::string()
                                    : ", and the level's " + IntToStr(static_cast<int32_t>(save.Copied.size())) +
                                          (save.Copied.size() == 1 ? " file" : " files") + " from levels/" + previous) +
               (files.Removed.empty() ? std::string() : "; removed " + ListOfFiles(files.Removed, ", ")));
    return true;
}

std::string TForm2::CurrentMapFile() const
{
    // A map the game read since (another level) has another id: its file is not that one.
    if (!FMapFile.empty() && std::filesystem::path(FMapFile).stem() == mapid && FileExists(FMapFile)) return FMapFile;
    const std::string own = GamePath("\\levels\\" + mapid + ".map");
    return IsMapId(mapid) && FileExists(own) ? own : std::string();
}

void TForm2::SpeedButton5Click(TObject*)
{
    if (!SaveChangesFirst()) return;
    std::string fileName;
    if (!ChooseMapFile(fdOpen, fileName)) fileName.clear();
    OpenMap(fileName);
}

void TForm2::OpenMap(const std::string& fileName)
{
    if (!fileName.empty()) {
        LoadMap(fileName);
        FMapFile = fileName;
        Form1->ApplyPlayerLight();
    }
    // No file too: the level is built again from the tables and the player goes back to its start.
    Form1->BuildLevel();
    Form1->GoToStart();
    // The map read counts as unchanged; without one, what was changed still is.
    ShowNewMap(!fileName.empty());
}

void TForm2::SpeedButton6Click(TObject*)
{
    EditorCommand([this] {
        TakeMapSize();
        Form1->BuildLevel();
    });
}

void TForm2::Button22Click(TObject*)
{
    if (!Confirmed("Are you sure you want to set cellid automatically?")) return;
    int32_t id = 0;
    ForEachUsedCell([&](lcell& cell) { cell.textid = ++id; });
}

void TForm2::Button23Click(TObject*)
{
    if (!Confirmed("Are you sure you want to remove all floors and ceilings?")) return;
    ForEachUsedCell([](lcell& cell) { cell.floor = cell.ceil = false; });
}

void TForm2::Button24Click(TObject*)
{
    if (Confirmed("Are you sure you want to set floor and ceilings automatically?")) Form1->AutoPlaceFloorCeil();
}

void TForm2::Button32Click(TObject*)
{
    ForEachUsedCell([](lcell& cell) {
        if (cell.spritename.empty()) cell.spritename = "0";
    });
}

void TForm2::BufferedCellData1Click(TObject*)
{
    if (!FScriptWork.MayDrop()) return;
    ScrMemo->Clear();
    for (const auto& [key, field] : cBufferFields) ScrMemo->Lines()->Add(std::string(key) + "=" + FieldText(edcellbuf, field));
    // The dump is the script of no file.
    ShowScript({}, false);
}

void TForm2::Makeselectioncastshadows1Click(TObject*)
{
    const auto [x0, x1] = std::minmax({std::clamp(edcurx, 0, 100), std::clamp(edselx, 0, 100)});
    const auto [y0, y1] = std::minmax({std::clamp(edcury, 0, 100), std::clamp(edsely, 0, 100)});
    for (int32_t x = x0; x <= x1; ++x)
        for (int32_t y = y0; y <= y1; ++y) levelgrid[x][y].shcast = levelgrid[x][y].wall;
}

void TForm2::Removeshadowcasting1Click(TObject*)
{
    for (auto& column : levelgrid)
        for (lcell& cell : column) cell.shcast = false;
}

void TForm2::Random1Click(TObject*)
{
    if (!SaveChangesFirst()) return;
    // The level before goes whole (its roaming monsters too), as when play generates a level.
    Form1->ClearLevel();
    Form1->RandomMap();
    autosetdoors();
    Form1->BuildLevel();
    // A generated map is saved by no one yet: it still counts as changed.
    ShowNewMap(false);
}

void TForm2::AutoGetDoorAngles1Click(TObject*)
{
    autosetdoors();
}

void TForm2::ToggleEditView1Click(TObject*)
{
    editview = !editview;
}

void TForm2::Scriptingreference1Click(TObject*)
{
    const std::string fileName = GamePath("\\scripting_ref.docx");
    if (!FileExists(fileName)) {
        EditorNote("The scripting reference " + fileName + " is missing.");
        return;
    }
    // The desktop chooses the program; when none shows the document, the user learns where it lies.
    const auto notOpened = [fileName] { EditorNote("No program opened the scripting reference " + fileName + "."); };
    if (!ShellOpen(fileName, [notOpened](bool opened) {
            if (!opened) notOpened();
        }))
        notOpened();
}
