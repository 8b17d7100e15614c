// The game's state read as one value, and what differs between two readings.
#include "UGH_gamestate.h"

#include "Dialogs.h"
#include "FileUtils.h"
#include "Forms.h"
#include "RandomGenerator.h"
#include "VAVodad.h"
#include "UGH_main.h"
#include "UGH_unsavedwork.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <system_error>
#include <tuple>

namespace {

// The files below a folder of the game's by their paths there, with their bytes (withBytes) or without.
std::map<std::string, std::string> FilesBelow(const std::string& relativePath, bool withBytes)
{
    // A std::map keeps the files sorted by path, so two readings compare entry by entry whatever
    // order the folder walk finds them in.
    std::map<std::string, std::string> files;
    const std::filesystem::path root = ResolvePath(GamePath(relativePath));
    std::error_code error;
    // The error_code forms of the iterator and of increment keep the walk from throwing. A missing
    // or unreadable folder gives an empty map. A later error ends the loop with the files found so
    // far kept.
    for (auto entry = std::filesystem::recursive_directory_iterator(root, error);
         !error && entry != std::filesystem::recursive_directory_iterator(); entry.increment(error)) {
        // Only regular files are kept. A failing check counts as not a file, so the entry is
        // skipped. The iterator still goes down into folders.
        if (!entry->is_regular_file(error)) continue;
        std::string bytes;
        // Without withBytes each value stays empty, so only the names compare. The pictures at the
        // end of GameState are read this way.
        if (withBytes) {
            std::ifstream in(entry->path(), std::ios::binary);
            // The whole file is read as raw bytes. A file that fails to open leaves its bytes
            // empty.
            bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        }
        // The key is the path relative to the root with forward slashes, as "sub/name", so the
        // same file gets the same key whichever separator the system uses.
        files.emplace(entry->path().lexically_relative(root).generic_string(), std::move(bytes));
    }
    return files;
}

// The game's windows beside the view: the map editor, those that hold work and those that hold game time.
std::vector<std::pair<std::string, bool>> GameWindows(const TForm1* form)
{
    // One window may come from more than one of these lists. The check below keeps only its first
    // place, so each window is listed once, in the order it first appears.
    std::vector<TForm*> windows = UnsavedWorkWindows();
    for (TForm* window : GameTimeHoldingWindows()) windows.push_back(window);
    if (form && form->MapEditorForm) windows.push_back(form->MapEditorForm);
    std::vector<TForm*> listed;
    std::vector<std::pair<std::string, bool>> shown;
    for (TForm* window : windows) {
        if (std::find(listed.begin(), listed.end(), window) != listed.end()) continue;
        listed.push_back(window);
        // Only the caption and whether the window is shown are kept, so a window that changes its
        // caption reads as a change in Windows.
        shown.emplace_back(window->Caption(), window->Visible());
    }
    return shown;
}

// The objects below one of the scene, each by its name indented by its depth.
void SceneObjects(const TGLBaseSceneObject& parent, const std::string& indent, std::vector<std::string>& names)
{
    // The walk goes depth first, each child before its own children, and the parent itself is not
    // listed. A child "A" holding "B" gives "A" then " B". Each level adds one space.
    for (int32_t k = 0; k < parent.Count(); ++k) {
        const TGLBaseSceneObject& child = *parent.Children(k);
        names.push_back(indent + child.Name());
        SceneObjects(child, indent + " ", names);
    }
}

} // namespace

TBattleTurn BattleTurnNow()
{
    // The initializers are positional and follow TBattleTurn's field order: ForcedPlaySlot() fills
    // forcedslot, turnstarted fills started, and kept starts empty and is filled below.
    TBattleTurn turn{btlturn,        btltarget,     btlphase,        stance,         shownenemy,
                     addedmonster,   ForcedPlaySlot(), turndone,     handsrefilled,  forcedplaydone,
                     manabonusready, waitedturn,    keepturn,        enemycardflying, playercardflying,
                     turnstarted,    {}};
    // Every actor from 0 to 11 is marked as having kept its turn exactly where TurnKeepable
    // returns false for it.
    for (int32_t actor = turn.kept.Low(); actor <= turn.kept.High(); ++actor) turn.kept[actor] = !TurnKeepable(actor);
    return turn;
}

TPointerState PointerNow()
{
    // The values are positional in TPointerState's order: x, y, prevx, prevy, hover, lasthover,
    // held, tooltip.
    return {curmx, curmy, prevmx, prevmy, hoverbut, lasthoverbut, mouseheld, lasttooltip};
}

TGameState GameState()
{
    TGameState state;
    // Saves are read with their bytes, so any change inside a save file shows, not only new or
    // removed files.
    state.saves = FilesBelow("\\saves", true);
    state.level = CurrentLevelData();
    state.levelserial = levelserial;
    state.player = CurrentPlayerState(activecard);
    // The place is a part of its own.
    std::swap(state.x, state.player.playerx);
    std::swap(state.y, state.player.playery);
    std::swap(state.side, state.player.lookside);
    std::swap(state.explored, state.player.explored);
    // Only each item's count is kept, by its position in items.
    for (const loot& item : items) state.itemcounts.push_back(item.count);
    state.specialcd = specialcd;
    state.queued.assign(battlelist.begin(), battlelist.end());
    // The opponent always goes first, so fighters is never empty in a reading, and the Battle text
    // can read its front.
    state.fighters.push_back(opponent);
    state.fighters.insert(state.fighters.end(), btlslots.begin(), btlslots.end());
    state.turn = BattleTurnNow();
    state.log.assign(btlmsgs.begin(), btlmsgs.end());
    state.lastplayercard = lastplayercard;
    state.lastmonstercard = lastmonstercard;
    state.effectcasters.assign(playereffectcasters.begin(), playereffectcasters.end());
    state.journal.assign(jseq.begin(), jseq.end());
    state.jpage = jpage;
    state.mmmode = mmmode;
    state.ingame = ingame;
    state.btlmode = btlmode;
    state.chargen = chargen;
    state.invmode = invmode;
    state.itemlistmode = itemlistmode;
    state.showenemy = showenemy;
    state.craftmode = craftmode;
    state.editview = editview;
    state.perkpanel = perkpanelshown;
    state.exiting = exiting;
    // Without a main form nothing can be due, so the flag reads false.
    state.departuredue = Form1 && Form1->duedeparture;
    state.rfmode = rfmode;
    state.rftitle = rftitle;
    state.rftext = rftext;
    state.rfimg = rfimg;
    state.rftype = rftype;
    state.rfcase = rfcase;
    state.rfpos = rfpos;
    // The queue starts at 1.
    for (int32_t k = 1; k <= rfqueue.High() && rfqueue[k].active; ++k) state.waiting.push_back(rfqueue[k]);
    state.windows = GameWindows(Form1);
    state.dialog = DialogOpen();
    state.pointer = PointerNow();
    state.itemhover = itemhover;
    for (const globscript& script : gslist) state.scripts.emplace_back(script.id, script.active);
    state.minimapon = minimapon;
    state.shadows = shadows;
    state.viewdist = viewdist;
    state.topcamh = topcamh;
    state.itempage = itempage;
    state.shownspell = shownspell;
    state.selitem = selitem;
    state.perkcursor = perkcursor;
    state.itemlistcards = itemlistcards;
    state.light = playerlightdata;
    for (const auto& picture : FilesBelow("\\screenshots", false)) state.pictures.push_back(picture.first);
    state.config = ConfigText();
    state.seed = RandSeed();
    // The scene is listed only while the main form and its scene exist. Otherwise it stays empty.
    if (Form1 && Form1->VAVodad1) SceneObjects(*Form1->VAVodad1->Objects(), "", state.scene);
    state.work = ChangedWork();
    return state;
}

namespace {

// What each part holds of a reading, and how it is told in a difference.
struct TPartRead {
    TStatePart Part;
    const char* Name;
    // Same alone decides whether a part changed. Tell only puts it into words, and may leave out
    // the values that differ.
    bool (*Same)(const TGameState& a, const TGameState& b);
    void (*Tell)(std::ostream& out, const TGameState& s);
};

// The items are printed in brackets, one space between them: {1, 2, 3} prints "[1 2 3]" and an
// empty list prints "[]".
template <class T> void TellList(std::ostream& out, const T& list)
{
    out << "[";
    for (auto it = list.begin(); it != list.end(); ++it) out << (it == list.begin() ? "" : " ") << *it;
    out << "]";
}

// The order of these entries is the order in which ChangedParts checks the parts, StatePartsText
// names them and StateDifference tells them. A part without an entry is never reported as changed,
// and its name is "?".
const TPartRead cParts[] = {
    {TStatePart::Saves, "Saves", [](const TGameState& a, const TGameState& b) { return a.saves == b.saves; },
     [](std::ostream& out, const TGameState& s) {
         // Only names and sizes are told. An edit that keeps a file's size prints the same on both
         // sides.
         for (const auto& [name, bytes] : s.saves) out << name << " (" << bytes.size() << " bytes) ";
         if (s.saves.empty()) out << "none";
     }},
    {TStatePart::Level, "Level",
     [](const TGameState& a, const TGameState& b) { return a.level == b.level && a.levelserial == b.levelserial; },
     [](std::ostream& out, const TGameState& s) {
         out << "\"" << s.level.mapid << "\" " << s.level.mapmaxx << "x" << s.level.mapmaxy << ", built "
             << s.levelserial;
     }},
    {TStatePart::Place, "Place",
     [](const TGameState& a, const TGameState& b) {
         return a.x == b.x && a.y == b.y && a.side == b.side && a.explored == b.explored;
     },
     [](std::ostream& out, const TGameState& s) {
         int32_t seen = 0;
         // The cells seen are counted as the true entries over all columns.
         for (const auto& column : s.explored) seen += static_cast<int32_t>(std::count(column.begin(), column.end(), true));
         out << s.x << "," << s.y << " facing " << s.side << ", " << seen << " cells seen";
     }},
    {TStatePart::Player, "Player",
     [](const TGameState& a, const TGameState& b) {
         // The player compares whole, with all his values, while the text below tells only a few
         // of them.
         return a.player == b.player && a.itemcounts == b.itemcounts && a.specialcd == b.specialcd;
     },
     [](std::ostream& out, const TGameState& s) {
         const character& p = s.player.player;
         out << "\"" << p.name << "\" level " << p.lvl << ", HP " << p.hp << "/" << p.hpmax << ", mana " << p.mana
             << ", xp " << p.xp << ", keys " << s.player.keys1 << "/" << s.player.keys2 << ", steps "
             << s.player.levelsteps << ", items " << std::count_if(s.itemcounts.begin(), s.itemcounts.end(),
                                                                    [](int32_t n) { return n > 0; })
             << ", cards " << std::count(p.spellbook.begin(), p.spellbook.end(), true);
     }},
    {TStatePart::Battle, "Battle",
     [](const TGameState& a, const TGameState& b) {
         return a.queued == b.queued && a.fighters == b.fighters && a.turn == b.turn && a.log == b.log &&
                a.lastplayercard == b.lastplayercard && a.lastmonstercard == b.lastmonstercard &&
                a.effectcasters == b.effectcasters;
     },
     [](std::ostream& out, const TGameState& s) {
         out << "queued ";
         TellList(out, s.queued);
         // front() is the opponent, which GameState pushes first into every reading.
         out << ", opponent \"" << s.fighters.front().name << "\" HP " << s.fighters.front().hp << ", turn "
             << s.turn.btlturn << " phase " << s.turn.btlphase << " target " << s.turn.btltarget << ", "
             << s.log.size() << " log lines";
     }},
    {TStatePart::Journal, "Journal",
     [](const TGameState& a, const TGameState& b) { return a.journal == b.journal && a.jpage == b.jpage; },
     [](std::ostream& out, const TGameState& s) {
         TellList(out, s.journal);
         out << " page " << s.jpage;
     }},
    {TStatePart::Modes, "Modes",
     [](const TGameState& a, const TGameState& b) {
         // std::tie compares the twelve flags of each reading at once, as tuples of references.
         return std::tie(a.mmmode, a.ingame, a.btlmode, a.chargen, a.invmode, a.itemlistmode, a.showenemy, a.craftmode,
                         a.editview, a.perkpanel, a.exiting, a.departuredue) ==
                std::tie(b.mmmode, b.ingame, b.btlmode, b.chargen, b.invmode, b.itemlistmode, b.showenemy, b.craftmode,
                         b.editview, b.perkpanel, b.exiting, b.departuredue);
     },
     [](std::ostream& out, const TGameState& s) {
         // Only the flags that are set are named. With the menu and a battle on, the text is "[
         // menu battle ]".
         const std::pair<bool, const char*> flags[] = {
             {s.mmmode, "menu"},     {s.ingame, "ingame"},       {s.btlmode, "battle"},   {s.chargen, "chargen"},
             {s.invmode, "screen"},  {s.itemlistmode, "list"},   {s.showenemy, "enemy"},  {s.craftmode, "craft"},
             {s.editview, "edit"},   {s.perkpanel, "perks"},     {s.exiting, "exiting"},  {s.departuredue, "due"}};
         out << "[";
         for (const auto& [set, name] : flags)
             if (set) out << " " << name;
         out << " ]";
     }},
    {TStatePart::Forms, "Forms",
     [](const TGameState& a, const TGameState& b) {
         return std::tie(a.rfmode, a.rftitle, a.rftext, a.rfimg, a.rftype, a.rfcase, a.rfpos, a.waiting) ==
                std::tie(b.rfmode, b.rftitle, b.rftext, b.rfimg, b.rftype, b.rfcase, b.rfpos, b.waiting);
     },
     [](std::ostream& out, const TGameState& s) {
         if (s.rfmode) out << "\"" << s.rftitle << "\" (case " << s.rfcase << ") shown";
         else out << "none shown";
         out << ", " << s.waiting.size() << " waiting";
         // The first waiting form is told by its title text.
         if (!s.waiting.empty()) out << " (first \"" << s.waiting.front().ttl_text << "\")";
     }},
    {TStatePart::Windows, "Windows",
     [](const TGameState& a, const TGameState& b) { return a.windows == b.windows && a.dialog == b.dialog; },
     [](std::ostream& out, const TGameState& s) {
         out << "shown [";
         for (const auto& [caption, shown] : s.windows)
             if (shown) out << " \"" << caption << "\"";
         // Hidden windows count in the comparison but are not printed.
         out << " ]" << (s.dialog ? ", a dialog open" : "");
     }},
    {TStatePart::Pointer, "Pointer",
     [](const TGameState& a, const TGameState& b) { return a.pointer == b.pointer && a.itemhover == b.itemhover; },
     [](std::ostream& out, const TGameState& s) {
         // The tooltip is cut to its first 30 characters. A shorter one is printed whole.
         out << s.pointer.x << "," << s.pointer.y << " on button " << s.pointer.hover << (s.pointer.held ? " held" : "")
             << ", tooltip \"" << s.pointer.tooltip.substr(0, 30) << "\"";
     }},
    {TStatePart::Scripts, "Scripts", [](const TGameState& a, const TGameState& b) { return a.scripts == b.scripts; },
     [](std::ostream& out, const TGameState& s) {
         for (const auto& [id, active] : s.scripts) out << id << (active ? "" : " (stopped)") << " ";
         if (s.scripts.empty()) out << "none";
     }},
    {TStatePart::View, "View",
     [](const TGameState& a, const TGameState& b) {
         return std::tie(a.minimapon, a.shadows, a.viewdist, a.topcamh, a.itempage, a.shownspell, a.selitem,
                         a.perkcursor, a.itemlistcards, a.light) ==
                std::tie(b.minimapon, b.shadows, b.viewdist, b.topcamh, b.itempage, b.shownspell, b.selitem,
                         b.perkcursor, b.itemlistcards, b.light);
     },
     [](std::ostream& out, const TGameState& s) {
         // Changes to the selected item, the perk cursor, the list's cards or the light print the
         // same text and get the "changed in detail" note.
         out << "minimap " << s.minimapon << ", shadows " << s.shadows << ", view distance " << s.viewdist
             << ", top camera " << s.topcamh << ", list page " << s.itempage << ", card shown " << s.shownspell;
     }},
    {TStatePart::Pictures, "Pictures", [](const TGameState& a, const TGameState& b) { return a.pictures == b.pictures; },
     [](std::ostream& out, const TGameState& s) { TellList(out, s.pictures); }},
    {TStatePart::Config, "Config", [](const TGameState& a, const TGameState& b) { return a.config == b.config; },
     [](std::ostream& out, const TGameState& s) {
         // The 45 short lines in one.
         std::string lines = s.config;
         // Carriage returns are dropped and newlines become spaces, so the whole configuration
         // stays on one line: "a=1\r\nb=2\r\n" is told as "[a=1 b=2 ]".
         std::erase(lines, '\r');
         std::replace(lines.begin(), lines.end(), '\n', ' ');
         out << "[" << lines << "]";
     }},
    {TStatePart::Random, "Random", [](const TGameState& a, const TGameState& b) { return a.seed == b.seed; },
     [](std::ostream& out, const TGameState& s) { out << "seed " << s.seed; }},
    {TStatePart::Scene, "Scene", [](const TGameState& a, const TGameState& b) { return a.scene == b.scene; },
     [](std::ostream& out, const TGameState& s) { out << s.scene.size() << " objects"; }},
    {TStatePart::Work, "Work", [](const TGameState& a, const TGameState& b) { return a.work == b.work; },
     [](std::ostream& out, const TGameState& s) { TellList(out, s.work); }},
};

} // namespace

TStateParts ChangedParts(const TGameState& before, const TGameState& after)
{
    TStateParts changed;
    for (const TPartRead& part : cParts)
        if (!part.Same(before, after)) changed.Include(part.Part);
    return changed;
}

std::string StatePartName(TStatePart part)
{
    for (const TPartRead& read : cParts)
        if (read.Part == part) return read.Name;
    // A part with no entry in the table gets this name.
    return "?";
}

std::string StatePartsText(TStateParts parts)
{
    std::string text;
    for (const TPartRead& read : cParts)
        if (parts.Contains(read.Part)) text += (text.empty() ? "" : ", ") + std::string(read.Name);
    return text.empty() ? "nothing" : text;
}

std::string StateDifference(const TGameState& before, const TGameState& after)
{
    std::ostringstream out;
    for (const TPartRead& part : cParts) {
        if (part.Same(before, after)) continue;
        // Each side is told into its own stream so that the two texts can be compared below.
        std::ostringstream was, is;
        part.Tell(was, before);
        part.Tell(is, after);
        out << part.Name << ": " << was.str() << " -> " << is.str();
        // Same found a difference that the told values do not show, so the line says so instead of
        // seeming to report no change.
        if (was.str() == is.str()) out << " (changed in detail)";
        out << "\n";
    }
    // Each changed part gives one line ending in a newline. When nothing differs, the text is
    // empty.
    return out.str();
}
