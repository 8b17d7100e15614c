// What a player can reach on a level of the game's data by walking, opening doors and chests with the keys he
// brings and the level's shrines give, and using the levers, rings and scripted cells he can see, read through the
// game's own readers.
#pragma once

#include "SysUtils.h"
#include "UGH_data.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <set>
#include <string>
#include <utility>
#include <vector>

using TCell = std::pair<int32_t, int32_t>;

// What a player can reach on a level by walking, opening doors and chests with the keys its shrines give, and
// using the levers, rings and scripted cells he can see: a cell that changes the way counts only when it carries
// a marker (a sprite, or a wall of its own picture). The way to the exit is then found without the editor.
class TWayFinder {
public:
    // keys: the silver and gold keys the player brings to the level.
    explicit TWayFinder(TLevelData level, std::array<int32_t, 2> keys = {})
        : FLevel(std::move(level)), FKeys(keys)
    {
        FSources.insert({FLevel.startx, FLevel.starty});
    }

    // Spreads until nothing more opens; true when the goal was reached.
    bool Run()
    {
        for (bool changed = true; changed;) {
            changed = false;
            Walk();
            for (const auto& [x, y] : std::set<TCell>(FReached))
                for (const auto& [dx, dy] : cSteps) changed |= Activate(x + dx, y + dy);
        }
        return Reached(Goal());
    }
    // The exit, or the cell whose script ends the story on a level without one.
    TCell Goal() const { return FLevel.exitx >= 0 ? TCell{FLevel.exitx, FLevel.exity} : FStoryEnd; }
    bool Reached(TCell cell) const { return FReached.contains(cell) || (cell == FStoryEnd && FActivated.contains(cell)); }
    std::size_t ReachedCount() const { return FReached.size(); }
    const lcell& Cell(TCell cell) const { return FLevel.levelgrid[cell.first][cell.second]; }
    // The silver and gold keys left, to take to the next level.
    std::array<int32_t, 2> Keys() const { return FKeys; }

    // Whether the locks of one kind (power 1 silver, 2 gold) each have a key of their kind before them, in
    // whatever order the player opens them: he goes wherever he can without opening a lock of that kind, finding
    // the keys of the kind that stand there; the locks of the kind he can then stand before each want one of the
    // keys he brought or found so far, and once they are open he goes on. Locks of the other kind open as their
    // keys allow.
    struct TKeyCheck {
        // The locks of the kind the player stood before when he had too few keys for them, and the keys he had.
        std::vector<TCell> unkeyed;
        int32_t keys = 0;
        // The locks of the kind opened, and the keys of the kind left to take to the next level.
        int32_t opened = 0;
        int32_t left = 0;
    };
    TKeyCheck CheckKeys(int32_t power)
    {
        FShut = power;
        TKeyCheck check;
        for (;;) {
            Run();
            std::set<TCell> front;
            for (const auto& [x, y] : FReached)
                for (const auto& [dx, dy] : cSteps)
                    if (InGrid(x + dx, y + dy) && ClosedLock(At(x + dx, y + dy), power)) front.insert({x + dx, y + dy});
            int32_t& keys = FKeys[power - 1];
            if (front.empty()) break;
            if (keys < static_cast<int32_t>(front.size())) {
                check.unkeyed.assign(front.begin(), front.end());
                check.keys = keys;
                break;
            }
            for (const auto& [x, y] : front) At(x, y).passable = true;
            keys -= static_cast<int32_t>(front.size());
            check.opened += static_cast<int32_t>(front.size());
        }
        FShut = 0;
        check.left = FKeys[power - 1];
        return check;
    }

private:
    static constexpr TCell cSteps[5] = {{0, 0}, {1, 0}, {-1, 0}, {0, 1}, {0, -1}};

    bool InGrid(int32_t x, int32_t y) const { return x >= 0 && x <= FLevel.mapmaxx && y >= 0 && y <= FLevel.mapmaxy; }
    lcell& At(int32_t x, int32_t y) { return FLevel.levelgrid[x][y]; }
    static bool Marked(const lcell& cell) { return cell.spritename != "0" || (cell.wall && !cell.wco.empty()); }
    static bool Open(const lcell& cell) { return cell.passable && !cell.wall; }

    // Every cell reached from the sources as the level now stands.
    void Walk()
    {
        FReached.clear();
        std::vector<TCell> next(FSources.begin(), FSources.end());
        while (!next.empty()) {
            const TCell at = next.back();
            next.pop_back();
            if (!InGrid(at.first, at.second) || !Open(At(at.first, at.second)) || !FReached.insert(at).second) continue;
            const lcell& cell = At(at.first, at.second);
            for (const auto& [dx, dy] : cSteps) {
                const bool blocked = (dx != 0 && (dx == cell.blockx1 || dx == cell.blockx2)) ||
                                     (dy != 0 && (dy == cell.blocky1 || dy == cell.blocky2));
                if ((dx != 0 || dy != 0) && !blocked) next.push_back({at.first + dx, at.second + dy});
            }
        }
    }
    // What the cell's events and script give; true when something opened.
    bool Activate(int32_t x, int32_t y)
    {
        if (!InGrid(x, y) || !FActivated.insert({x, y}).second) return Unlock(x, y);
        lcell& cell = At(x, y);
        bool changed = Unlock(x, y);
        if (cell.trap) changed |= Event(cell.traptype, cell.doorno, cell.chestno, Marked(cell), cell.doorno);
        const std::string script = GamePath(Format("\\levels\\%s\\script_%d_%d.txt", {FLevel.mapid, x, y}));
        if (DataFileExists(script)) changed |= Script(script, {x, y}, Marked(cell));
        return changed;
    }
    static bool ClosedLock(const lcell& cell, int32_t power)
    {
        return (cell.door || cell.chest) && !cell.passable && cell.power == power;
    }
    // A closed door or chest opens with a key of its lock; one without its key is tried again later, and one of
    // the kind kept shut waits for CheckKeys.
    bool Unlock(int32_t x, int32_t y)
    {
        if (!InGrid(x, y)) return false;
        lcell& cell = At(x, y);
        if (!(cell.door || cell.chest) || cell.passable || (FShut != 0 && cell.power == FShut)) return false;
        if (cell.power == 1 || cell.power == 2) {
            if (FKeys[cell.power - 1] == 0) return false;
            --FKeys[cell.power - 1];
        }
        cell.passable = true;
        return true;
    }
    bool OpenCell(int32_t x, int32_t y)
    {
        if (!InGrid(x, y) || Open(At(x, y))) return false;
        At(x, y).passable = true;
        At(x, y).wall = false;
        return true;
    }
    bool Event(int32_t type, int32_t p1, int32_t p2, bool marked, int32_t script)
    {
        switch (type) {
        case 5:
        case 6: ++FKeys[type - 5]; return true;
        case 2:
        case 3: return marked && OpenCell(p1, p2);
        case 7: {
            bool changed = false;
            for (int32_t x = 0; x <= FLevel.mapmaxx; ++x)
                for (int32_t y = 0; y <= FLevel.mapmaxy; ++y)
                    if (marked && At(x, y).textid == p1) changed |= OpenCell(x, y);
            return changed;
        }
        case 8: return marked && FSources.insert({p1, p2}).second;
        case 11: {
            bool changed = false;
            for (const evtriple& entry : ReadEventScript(GamePath(Format("\\scripts\\scr_%d.txt", {script}))))
                changed |= Event(entry.type, entry.p1, entry.p2, marked, 0);
            return changed;
        }
        default: return false;
        }
    }
    // The script's commands that open the way, wherever its conditions lead.
    bool Script(const std::string& fileName, TCell cell, bool marked)
    {
        TLineBuffer lines;
        lines.LoadFromFile(fileName);
        std::string text = lines.Text();
        std::erase_if(text, [](char c) { return std::isspace(static_cast<unsigned char>(c)); });
        bool changed = false;
        for (std::size_t at = 0; at < text.size();) {
            const std::size_t end = std::min(text.find(';', at), text.size());
            const std::string command = text.substr(at, end - at);
            at = end + 1;
            const std::size_t wordEnd = command.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
            const std::string word = command.substr(0, wordEnd);
            int32_t a = -1, b = -1;
            if (wordEnd != std::string::npos) std::sscanf(command.c_str() + wordEnd, "%d,%d", &a, &b);
            // The cell is reached or in front of a cell reached: stepping on it or Space runs its script.
            if (word == "EndGame") FStoryEnd = cell;
            if (!marked) continue;
            if (word == "Teleport" || word == "JumpTo") changed |= FSources.insert({a, b}).second;
            if (word == "RemoveWall" || word == "ToggleWall") changed |= OpenCell(a, b);
            if (word == "RemoveThisWall" || word == "MakeThisPassable") changed |= OpenCell(cell.first, cell.second);
        }
        return changed;
    }

    TLevelData FLevel;
    std::array<int32_t, 2> FKeys;
    std::set<TCell> FSources, FReached, FActivated;
    TCell FStoryEnd{-1, -1};
    // The kind of lock that stays shut while CheckKeys finds where the player goes without it; 0 for none.
    int32_t FShut = 0;
};
