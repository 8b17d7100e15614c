// The adventure's instructions done as the player reads them. Every clause of an event's text or a journal page
// that tells the player to do something (it begins with a command, "Take the ...", or with a key and what it does,
// "Space opens ...") is read from the game's own data folder, met where the game shows it, matched to the way it is
// done, done in the game with the keys, buttons and steps it names, and the thing it promises is seen to happen. A
// clause no way matches, or one whose text the walk cannot find in the game, fails its share: nothing the adventure
// tells the player is passed over.
#include "GamePlay.h"
#include "RandomGenerator.h"
#include "UGH_data.h"
#include "VirtualKeys.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <regex>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace fs = std::filesystem;

namespace {

using TCell = std::pair<int32_t, int32_t>;

// A clause of the adventure that tells the player to do something, or may: one that begins with a word the walk
// cannot place is one too, and fails (a command the walk does not know is never passed over as a statement).
struct TInstruction {
    std::string text;   // the text's file under the language folder, without ".txt": "txt_36", "journal/jrn_0"
    std::string clause; // as the text says it
    bool placed = true; // false: its opening word is no command the walk knows and no word a statement begins with
};

std::string Lower(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

// The text with every run of blanks and line ends one blank, as a form shows it.
std::string Flat(const std::string& text)
{
    std::string flat;
    for (const char c : text) {
        const bool blank = c == ' ' || c == '\r' || c == '\n' || c == '\t';
        if (!blank) flat += c;
        else if (!flat.empty() && flat.back() != ' ') flat += ' ';
    }
    while (!flat.empty() && flat.back() == ' ') flat.pop_back();
    return flat;
}

// The first word of a clause, without the comma that may follow it ("Ask, and I will answer").
std::string FirstWord(const std::string& clause)
{
    std::string word = clause.substr(0, clause.find(' '));
    if (word.ends_with(',')) word.pop_back();
    return word;
}

// The commands a text may give (a verb in its bare form first, the player its doer), and the names of the keys and
// buttons a clause may say something of.
const std::set<std::string> cCommands = {
    "ask",  "avoid", "beware", "break", "bring", "choose", "climb", "come",     "cross", "drink", "enter",
    "find", "flee",  "follow", "give",  "go",    "jump",   "keep",  "kneel",    "leave", "look",  "mind",
    "offer", "open", "press",  "pull",  "push",  "put",    "read",  "remember", "return", "search", "seek",
    "speak", "step", "take",   "talk",  "touch", "try",    "turn",  "use",      "wait",  "walk"};
const std::set<std::string> cKeys = {"Space", "Enter", "Esc", "Tab", "J", "M", "Search", "Use"};
// The words a clause that says how things are begins with: its subject or a circumstance comes first, never a bare
// verb. Articles and other determiners, pronouns, numbers, prepositions, conjunctions and adverbs (closed classes).
const std::set<std::string> cStatementOpeners = {
    // determiners, pronouns and numbers
    "a", "all", "an", "another", "any", "both", "each", "every", "few", "he", "her", "his", "i", "it", "its", "many",
    "me", "my", "no", "one", "our", "she", "some", "someone", "something", "that", "the", "their", "there", "these",
    "they", "this", "those", "three", "two", "we", "whatever", "whoever", "you", "your",
    // prepositions
    "above", "across", "after", "along", "around", "at", "before", "behind", "below", "beneath", "beside", "beyond",
    "by", "down", "for", "from", "in", "inside", "into", "of", "on", "over", "past", "through", "to", "toward",
    "under", "up", "with", "within", "without",
    // conjunctions and adverbs
    "and", "as", "because", "but", "if", "once", "only", "or", "so", "somewhere", "then", "though", "when", "where",
    "while", "yet"};
// The openings of the demo's clauses that begin with a noun, an adjective or a participle, by their first words (a
// word alone could be a verb another text commands with: "Cut the rope" is not "Cut into the stone").
const std::set<std::string> cStatementOpenings = {"barrels topple", "cut into", "fresh and",   "gold beyond",
                                                  "mire moss",      "north",    "old bones",   "sealed with",
                                                  "silver by",      "sparks fly", "stone grinds", "warned me",
                                                  "west"};

// The conjunctions a part after a comma may begin with before what it says or asks ("and step through").
const std::set<std::string> cJoins = {"and", "but", "or", "so", "then"};

// What a clause's first word tells of it.
enum class TOpening { Says, Asks, Unplaced };
TOpening Opening(const std::string& clause)
{
    const std::string first = FirstWord(clause);
    // "{card Fire bolt}": a name the game puts in its place.
    if (first.starts_with('{')) return TOpening::Says;
    if (cCommands.contains(Lower(first))) return TOpening::Asks;
    // A key or button and what it does ("Space opens", "J opens"); else a key is a noun ("Space is dark").
    if (cKeys.contains(first)) {
        const std::size_t second = clause.find(' ');
        const std::string verb = second == std::string::npos ? "" : FirstWord(clause.substr(second + 1));
        return verb.size() > 2 && verb.back() == 's' ? TOpening::Asks : TOpening::Says;
    }
    if (cStatementOpeners.contains(Lower(first))) return TOpening::Says;
    const std::string words = Lower(clause);
    for (const std::string& opening : cStatementOpenings) {
        const bool whole =
            words.size() == opening.size() || !std::isalpha(static_cast<unsigned char>(words[opening.size()]));
        if (words.starts_with(opening) && whole) return TOpening::Says;
    }
    return TOpening::Unplaced;
}

bool IsInstruction(const std::string& clause)
{
    return Opening(clause) == TOpening::Asks;
}

// The clauses of a text: its sentences, cut further at ";", ":", quotes and brackets, and at ", and " where what
// follows is an instruction of its own.
std::vector<std::string> Clauses(const std::string& text)
{
    std::vector<std::string> pieces(1);
    for (const char c : Flat(text)) {
        if (std::string(".!?;:()\"").find(c) != std::string::npos) pieces.emplace_back();
        else pieces.back() += c;
    }
    std::vector<std::string> clauses;
    for (std::string piece : pieces) {
        for (std::size_t from = 0;;) {
            const std::size_t cut = piece.find(", and ", from);
            if (cut == std::string::npos || IsInstruction(piece.substr(cut + 6))) {
                if (cut != std::string::npos) {
                    clauses.push_back(piece.substr(0, cut));
                    piece = piece.substr(cut + 6);
                    from = 0;
                    continue;
                }
                break;
            }
            from = cut + 1;
        }
        clauses.push_back(piece);
    }
    for (std::string& clause : clauses) clause = Flat(clause);
    std::erase_if(clauses, [](const std::string& clause) { return clause.empty(); });
    return clauses;
}

// The instructions of a text named AName: each clause that asks the player to do something, or that opens with a
// word the walk cannot place. A clause that says how things are may still ask after a comma ("When the wall opens,
// step through"): each of its parts after a comma is read the same way. The names of ANames (the cards') are names
// wherever they stand, with the description the game writes after them in brackets ("Fire bolt (Damage: 6-11; Cost:
// 3 Mana)").
std::vector<TInstruction> InstructionsOf(const std::string& name, std::string text,
                                         const std::vector<std::string>& names)
{
    text = Flat(text);
    for (const std::string& named : names)
        for (std::size_t at = text.find(named + " ("); at != std::string::npos; at = text.find(named + " (", at + 1)) {
            const std::size_t from = at + named.size(), close = text.find(')', from);
            if (close != std::string::npos) text.erase(from, close + 1 - from);
        }
    std::vector<TInstruction> found;
    const auto read = [&](const std::string& words) {
        const bool aName = std::any_of(names.begin(), names.end(), [&](const std::string& named) {
            return words.starts_with(named) && (words.size() == named.size() || words[named.size()] == ' ');
        });
        const TOpening opening = aName ? TOpening::Says : Opening(words);
        if (opening != TOpening::Says) found.push_back({name, words, opening == TOpening::Asks});
        return opening == TOpening::Says;
    };
    for (const std::string& clause : Clauses(text)) {
        if (!read(clause)) continue;
        for (std::size_t comma = clause.find(", "); comma != std::string::npos; comma = clause.find(", ", comma + 1)) {
            std::string part = clause.substr(comma + 2);
            while (cJoins.contains(Lower(FirstWord(part))) && part.find(' ') != std::string::npos)
                part.erase(0, part.find(' ') + 1);
            read(part.substr(0, part.find(", ")));
        }
    }
    return found;
}

fs::path LanguageFolder()
{
    return fs::path(gamedir) / "text" / lng;
}

// The file's text as the game reads it.
std::string ReadText(const fs::path& file)
{
    TLineBuffer lines;
    lines.LoadFromFile(file.string());
    return lines.Text();
}

// Every instruction of the event texts and journal pages the game's data folder holds, in the order of the files'
// names.
std::vector<TInstruction> Instructions()
{
    std::vector<std::string> names;
    const std::regex shown(R"((txt_\d+|journal/jrn_\d+)\.txt)");
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(LanguageFolder())) {
        const std::string name = fs::relative(entry.path(), LanguageFolder()).generic_string();
        if (std::regex_match(name, shown)) names.push_back(name.substr(0, name.size() - 4));
    }
    std::sort(names.begin(), names.end());
    std::vector<TInstruction> instructions;
    std::vector<std::string> cardNames;
    for (int32_t id = 0; id < cardcount; ++id)
        if (!cards[id].name.empty()) cardNames.push_back(cards[id].name);
    for (const std::string& name : names) {
        const std::vector<TInstruction> of =
            InstructionsOf(name, ReadText(LanguageFolder() / (name + ".txt")), cardNames);
        instructions.insert(instructions.end(), of.begin(), of.end());
    }
    return instructions;
}

// The event types of the cells the walk looks for, as the level sources number them.
constexpr int32_t cTextEvent = 9, cBookEvent = 10, cItemEvent = 16;

// A cell of a level.
struct TPlace {
    std::string level;
    int32_t x = -1, y = -1;
};

// The levels a player walks: every map of the data folder but the main menu's backdrop.
std::vector<std::string> Levels()
{
    std::vector<std::string> levels;
    for (const fs::directory_entry& entry : fs::directory_iterator(fs::path(gamedir) / "levels"))
        if (entry.path().extension() == ".map" && entry.path().stem() != "mm_map")
            levels.push_back(entry.path().stem().string());
    std::sort(levels.begin(), levels.end());
    return levels;
}

// The scripts of a folder whose text matches, by name (without ".txt").
std::vector<std::string> ScriptsMatching(const fs::path& folder, const std::regex& pattern)
{
    std::vector<std::string> names;
    if (!fs::is_directory(folder)) return names;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder))
        if (entry.path().extension() == ".txt" && std::regex_search(ReadText(entry.path()), pattern))
            names.push_back(entry.path().stem().string());
    std::sort(names.begin(), names.end());
    return names;
}

// The cell of a cell script's name, "script_12_3" or "sscript_9_10".
TPlace ScriptCell(const std::string& level, const std::string& name)
{
    std::smatch cell;
    const bool named = std::regex_match(name, cell, std::regex(R"(s?script_(\d+)_(\d+))"));
    EXPECT_TRUE(named) << name;
    return named ? TPlace{level, std::stoi(cell[1]), std::stoi(cell[2])} : TPlace{};
}

// The ways a clause is done: a pattern of its words and the walk's doing of it, in the game where its text was met
// (the place that showed it, and the choice that did where one did).
struct TWay {
    const char* pattern;
    std::function<void(const TInstruction&, const std::smatch&, const TPlace&, int32_t)> act;
};

class DemoInstructions : public GamePlay, public ::testing::WithParamInterface<int32_t> {
protected:
    static void SetUpTestSuite()
    {
        GamePlay::SetUpTestSuite();
        PlayBeforeTheTests(OnTheStartMap);
    }
    void SetUp() override
    {
        GamePlay::SetUp();
        desiredfpson = false;
    }

    // ---- Getting there ----

    // A new game (its opening texts answered) on the level named.
    static void NewGameOn(const std::string& level)
    {
        BackToTheMainMenu();
        NewGame(2024);
        if (level != mapid) {
            Game().ChangeLevel(1, level);
            AnswerRequests();
        }
        ASSERT_EQ(mapid, level);
    }
    // The player set down on a neighbour of (x, y) facing it: a free cell, or else a closed door, opened (the way
    // there lies through it).
    static void Face(int32_t x, int32_t y)
    {
        for (const bool throughDoor : {false, true})
            for (int32_t side = 0; side <= 3; ++side) {
                int32_t dx = 0, dy = 0;
                TForm1::GetDirsFromLookside(side, dx, dy);
                const int32_t fromx = x - dx, fromy = y - dy;
                if (!InMap(fromx, fromy) || GetWandererAt(fromx, fromy)) continue;
                lcell& from = levelgrid[fromx][fromy];
                const bool free = from.passable && !from.wall && !from.trap;
                if (!free && !(throughDoor && from.door && !from.wall)) continue;
                if (!free) {
                    from.passable = true;
                    Game().BuildCell(fromx, fromy);
                }
                SetDown(fromx, fromy, side);
                StepFrames(1, cFrame);
                return;
            }
        FAIL() << "no cell to stand on before " << x << ", " << y;
    }
    static bool GetWandererAt(int32_t x, int32_t y) { return Game().GetWandererInCell(x, y) >= 0; }
    // The cell worked as a player works it: stepped onto where it can be, else Space from the cell before it.
    static void Work(int32_t x, int32_t y)
    {
        const lcell& cell = levelgrid[x][y];
        if (cell.passable && !cell.wall) {
            StepOnto(x, y);
        } else {
            Face(x, y);
            PressKey(VK_SPACE);
        }
        StepFrames(1, cFrame);
    }
    // Whether the request on screen shows the text (its clause, or all of it).
    static bool Showing(const std::string& text)
    {
        StepFrames(1, cFrame);
        return rfmode && Flat(rftext).find(Flat(text)) != std::string::npos;
    }

    // ---- Where a text is shown ----

    // The text shown in a new game as the game shows it, on screen when this returns: an event of a cell, a cell's
    // script (worked, or searched for a search script), the answer to a cell's choice, a journal page the new game
    // has. Returns where it was shown, and the choice that shows it where one does.
    struct TMet {
        TPlace place;
        int32_t choice = -1;
    };
    static std::optional<TMet> Meet(const TInstruction& instruction)
    {
        if (instruction.text.starts_with("journal/")) return MeetJournalPage(instruction);
        const std::string number = instruction.text.substr(4);
        const std::regex shows("\\b(ShowMsg|ShowImg|ShowScroll|ShowChoice) " + number + "\\s*[,;]");
        for (const std::string& level : Levels()) {
            const TLevelData map = ReadMapFile(GamePath("\\levels\\" + level + ".map"));
            for (int32_t x = 0; x <= map.mapmaxx; ++x)
                for (int32_t y = 0; y <= map.mapmaxy; ++y) {
                    const lcell& cell = map.levelgrid[x][y];
                    if (cell.trap && (cell.traptype == cTextEvent || cell.traptype == cBookEvent) &&
                        std::to_string(cell.doorno) == number)
                        return WorkToShow(instruction, {level, x, y}, false);
                }
            for (const std::string& script : ScriptsMatching(fs::path(gamedir) / "levels" / level, shows))
                return WorkToShow(instruction, ScriptCell(level, script), script.starts_with("sscript_"));
        }
        // An answer of a choice a cell's script offers.
        for (const std::string& answer : ScriptsMatching(fs::path(gamedir) / "scripts", shows)) {
            const std::regex offers("\\bShowChoice \\d+\\s*,\\s*" + answer + "\\s*;");
            for (const std::string& level : Levels())
                for (const std::string& script : ScriptsMatching(fs::path(gamedir) / "levels" / level, offers))
                    return ChooseToShow(instruction, ScriptCell(level, script));
        }
        ADD_FAILURE() << instruction.text << " is shown by no cell, script or choice the walk can find";
        return std::nullopt;
    }
    static std::optional<TMet> WorkToShow(const TInstruction& instruction, const TPlace& place, bool search)
    {
        NewGameOn(place.level);
        if (search) {
            Face(place.x, place.y);
            Click(5);
        } else {
            Work(place.x, place.y);
        }
        EXPECT_TRUE(Showing(instruction.clause)) << instruction.text << " is not shown at " << place.level << " "
                                                 << place.x << ", " << place.y << ": " << rftext;
        return TMet{place, -1};
    }
    // Each choice of the cell's offer taken in turn, the last first, until the one that shows the text.
    static std::optional<TMet> ChooseToShow(const TInstruction& instruction, const TPlace& place)
    {
        NewGameOn(place.level);
        Work(place.x, place.y);
        for (int32_t choice = cChoiceButtons - 1; choice >= 0 && rfmode && rfcase == cChoiceCase; --choice) {
            if (!gbuttons[cFirstChoiceButton + choice].visible) continue;
            Click(cFirstChoiceButton + choice);
            if (Showing(instruction.clause)) return TMet{place, choice};
            AnswerRequests();
            Work(place.x, place.y);
        }
        ADD_FAILURE() << "no choice at " << place.level << " " << place.x << ", " << place.y << " shows "
                      << instruction.text;
        return std::nullopt;
    }
    static std::optional<TMet> MeetJournalPage(const TInstruction& instruction)
    {
        NewGameOn("startmap");
        TypeText(u"j");
        StepFrames(1, cFrame);
        if (Showing(instruction.clause)) return TMet{{mapid, playerx, playery}, -1};
        ADD_FAILURE() << instruction.text << " is not the journal's page in a new game: " << rftext;
        return std::nullopt;
    }

    // ---- What the walk finds on the level in play ----

    // The cells of the level in play that hold.
    template <class F> static std::vector<TCell> CellsWhere(F holds)
    {
        std::vector<TCell> found;
        for (int32_t x = 0; x <= mapmaxx; ++x)
            for (int32_t y = 0; y <= mapmaxy; ++y)
                if (holds(levelgrid[x][y])) found.push_back({x, y});
        return found;
    }
    // A sprite of the level's a noun names ("barrels" the barrel's): the cell's sprite holds the noun.
    static bool Shows(const lcell& cell, std::string noun)
    {
        if (noun.size() > 3 && noun.back() == 's') noun.pop_back();
        return cell.spritename.find(noun) != std::string::npos;
    }
    // Presses the key or button named.
    static void Press(const std::string& key)
    {
        if (key == "Space") {
            PressKey(VK_SPACE);
        } else if (key == "Search") {
            StepFrames(1, cFrame);
            Click(5);
        } else if (key.size() == 1) {
            TypeText(std::u16string(1, static_cast<char16_t>(key[0])));
        } else {
            ADD_FAILURE() << "no way to press " << key;
        }
        StepFrames(1, cFrame);
    }
    // A step or a turn by its key, its glide ended.
    static void Move(uint16_t key)
    {
        PressKey(key);
        StepFrames(2, cFrame);
    }
    static int32_t& KeysOf(const std::string& kind) { return kind == "silver" ? keys1 : keys2; }

    // ---- The ways things are done ----

    // "<key> <does this> and <that>": each thing done with the key where it can be done on the level.
    static void KeyDoes(const TInstruction& instruction, const std::string& key, const std::string& deeds)
    {
        std::vector<std::string> each;
        for (std::size_t from = 0;;) {
            const std::size_t cut = deeds.find(" and ", from);
            each.push_back(deeds.substr(from, cut - from));
            if (cut == std::string::npos) break;
            from = cut + 5;
        }
        for (const std::string& deed : each) {
            SCOPED_TRACE(key + " " + deed);
            std::smatch opens;
            if (std::regex_match(deed, opens, std::regex(R"(opens the (door|chest)(?: or the (door|chest))? in front of you)"))) {
                for (const std::string& what : {opens.str(1), opens.str(2)}) {
                    if (what.empty()) continue;
                    const std::vector<TCell> closed = CellsWhere([&](const lcell& cell) {
                        return (what == "door" ? cell.door : cell.chest) && !cell.passable && cell.power == 0;
                    });
                    ASSERT_FALSE(closed.empty()) << "no closed " << what << " on " << mapid;
                    AnswerRequests();
                    Face(closed[0].first, closed[0].second);
                    Press(key);
                    EXPECT_TRUE(levelgrid[closed[0].first][closed[0].second].passable)
                        << "the " << what << " at " << closed[0].first << ", " << closed[0].second << " stays closed";
                }
            } else if (deed == "reads what is written there") {
                const std::vector<TCell> signs = CellsWhere([](const lcell& cell) {
                    return cell.trap && (cell.traptype == cTextEvent || cell.traptype == cBookEvent);
                });
                ASSERT_FALSE(signs.empty()) << "nothing written on " << mapid;
                AnswerRequests();
                const auto [x, y] = signs[0];
                Face(x, y);
                Press(key);
                const std::string written =
                    ReadText(LanguageFolder() / ("txt_" + std::to_string(levelgrid[x][y].doorno) + ".txt"));
                EXPECT_TRUE(Showing(written)) << "at " << x << ", " << y << ": " << rftext;
            } else if (deed == "looks closer at the cell in front") {
                AnswerRequests();
                Press(key);
                EXPECT_TRUE(rfmode && rftitle == strarr[79]) << rftitle;
            } else if (deed == "opens this journal") {
                AnswerRequests();
                Press(key);
                EXPECT_TRUE(rfmode && rfcase == 44 && Showing(instruction.clause)) << rftext;
            } else {
                ADD_FAILURE() << "no way to do \"" << key << " " << deed << "\"";
            }
        }
    }

    // "walk into a locked door to hear what it needs": a step against each kind of lock, no key carried, tells
    // the kind of key it wants, and the player stays where he is.
    static void WalkIntoALockedDoor()
    {
        AnswerRequests();
        for (const std::string kind : {"silver", "gold"}) {
            const int32_t power = kind == "silver" ? 1 : 2;
            const std::vector<TCell> locked =
                CellsWhere([&](const lcell& cell) { return cell.door && !cell.passable && cell.power == power; });
            if (locked.empty()) continue;
            SCOPED_TRACE(kind);
            KeysOf(kind) = 0;
            Face(locked[0].first, locked[0].second);
            const TCell stood = {playerx, playery};
            PressKey(VK_UP);
            EXPECT_TRUE(Showing(kind)) << rftitle << ": " << rftext;
            EXPECT_EQ(TCell(playerx, playery), stood);
            AnswerRequests();
        }
    }

    // "Take the <kind> key from its shrine, a step ahead on your <left> hand, open the way <east>, and the stair will
    // carry you to the <place>", from where a new game leaves the player: a step ahead and a turn to that hand face
    // the shrine, whose key Space takes; turns face the way named, steps go along it to the door, whose lock the
    // key opens; the level's stair then leads to a level whose name holds the place's words.
    static void TakeTheKeyAndOpenTheWay(const std::smatch& words)
    {
        const std::string kind = words[1], hand = words[2], way = words[3], place = words[4];
        // The stone's text shows in a new game: the player back where the new game put him.
        AnswerRequests();
        ASSERT_EQ(mapid, "startmap");
        SetDown(startx, starty, startdir);
        StepFrames(1, cFrame);
        const int32_t keys = KeysOf(kind);
        Move(VK_UP);
        Move(hand == "left" ? VK_LEFT : VK_RIGHT);
        Press("Space");
        EXPECT_EQ(KeysOf(kind), keys + 1) << "no " << kind << " key taken at " << playerx + lookdirx << ", "
                                          << playery + lookdiry;
        AnswerRequests();
        // Rows grow to the north.
        const std::map<std::string, TCell> compass = {{"east", {1, 0}}, {"north", {0, 1}}, {"west", {-1, 0}},
                                                      {"south", {0, -1}}};
        ASSERT_TRUE(compass.contains(way)) << way;
        for (int turn = 0; turn < 4 && TCell(lookdirx, lookdiry) != compass.at(way); ++turn) Move(VK_RIGHT);
        for (int step = 0; step < 10 && InMap(playerx + lookdirx, playery + lookdiry) &&
                           levelgrid[playerx + lookdirx][playery + lookdiry].passable;
             ++step)
            Move(VK_UP);
        const int32_t doorx = playerx + lookdirx, doory = playery + lookdiry;
        ASSERT_TRUE(InMap(doorx, doory) && levelgrid[doorx][doory].door) << "no door " << way << " of the shrine";
        Press("Space");
        EXPECT_TRUE(levelgrid[doorx][doory].passable) << "the way " << way << " stays closed";
        EXPECT_EQ(KeysOf(kind), keys) << "the door took the key";
        AnswerRequests();
        StepOnto(exitx, exity);
        AnswerRequests();
        for (const char* word : {"crypt", "warden"}) {
            if (Lower(place).find(word) != std::string::npos) {
                EXPECT_NE(Lower(mapname).find(word), std::string::npos) << "the stair led to " << mapname;
            }
        }
    }

    // "Pull the <thing> by the <landmarks>, <direction> of this sign, with <key> from the cell in front of it, and
    // they roll aside", or "Step on the <thing> ...": the nearest such thing to the sign lies that way, landmarks
    // stand by it, and the key pressed before it (or the step onto it) clears them from their cells and the view.
    static void WorkTheThingAndTheyRollAside(const std::smatch& words, const TPlace& sign)
    {
        const std::string verb = words[1], thing = words[2], landmarks = words[3], direction = words[4], key = words[5];
        AnswerRequests();
        // The things with landmarks beside them (two cells at most), the nearest to the sign the one it means.
        const std::vector<TCell> marks =
            CellsWhere([&](const lcell& cell) { return Shows(cell, landmarks) && !cell.passable; });
        const auto nearby = [&marks](TCell at) {
            std::vector<TCell> near;
            std::copy_if(marks.begin(), marks.end(), std::back_inserter(near), [&](TCell cell) {
                return std::max(std::abs(cell.first - at.first), std::abs(cell.second - at.second)) <= 2;
            });
            return near;
        };
        std::vector<TCell> things = CellsWhere([&](const lcell& cell) { return Shows(cell, thing); });
        std::erase_if(things, [&](TCell at) { return nearby(at).empty(); });
        ASSERT_FALSE(things.empty()) << "no " << thing << " by the " << landmarks << " on " << mapid;
        const auto distance = [&](TCell cell) { return std::hypot(cell.first - sign.x, cell.second - sign.y); };
        const auto [x, y] = *std::min_element(things.begin(), things.end(),
                                              [&](TCell a, TCell b) { return distance(a) < distance(b); });
        const std::vector<TCell> near = nearby({x, y});
        // Rows grow to the north.
        const char* const compass[8] = {"east", "north-east", "north", "north-west",
                                        "west", "south-west", "south", "south-east"};
        const double angle = std::atan2(y - sign.y, x - sign.x);
        EXPECT_EQ(compass[(static_cast<int32_t>(std::lround(angle / (std::acos(-1.0) / 4))) + 8) % 8], direction)
            << "the " << thing << " at " << x << ", " << y << " from the sign at " << sign.x << ", " << sign.y;

        // The thing is marked: it shows in the view from the cell in front of it.
        Face(x, y);
        const std::unique_ptr<TBitmap> before = Snapshot();
        SavePicture(*before, "instruction-" + thing + "-before.png");
        const std::string sprite = levelgrid[x][y].spritename;
        levelgrid[x][y].spritename = "0";
        Game().BuildCell(x, y);
        StepFrames(1, cFrame);
        EXPECT_GT(PixelsThatDiffer(*before, *Snapshot()), 100) << "the " << thing << " is not in view";
        levelgrid[x][y].spritename = sprite;
        Game().BuildCell(x, y);
        StepFrames(1, cFrame);
        if (verb == "Step on") {
            Move(VK_UP);
            EXPECT_EQ(TCell(playerx, playery), TCell(x, y)) << "the " << thing << " cannot be stepped on";
        } else if (key.empty()) {
            ADD_FAILURE() << "the clause does not say how to " << verb << " the " << thing;
        } else {
            Press(key);
        }
        for (const auto& [bx, by] : near) {
            const lcell& cell = levelgrid[bx][by];
            EXPECT_TRUE(cell.passable && !Shows(cell, landmarks))
                << "the " << landmarks << " at " << bx << ", " << by << " still stand";
        }
        AnswerRequests();
        SavePicture(*Snapshot(), "instruction-" + thing + "-after.png");
    }

    // "Search the <thing> again and you drink it": the thing searched is the one the text was found in, and the
    // second search drinks the flask, which kills.
    static void SearchAgainAndDrink(const std::smatch& words, const TPlace& searched)
    {
        EXPECT_TRUE(Shows(levelgrid[searched.x][searched.y], words[1])) << levelgrid[searched.x][searched.y].spritename;
        AnswerRequests();
        Press("Search");
        EXPECT_FALSE(ingame) << "the drink did nothing";
        EXPECT_TRUE(rfmode && rftitle == strarr[128]) << rftitle;
        AnswerRequests();
    }

    // "take the one you want" of a choice of cards (each button names its card first): the last card offered is the
    // player's once chosen.
    static void TakeTheOneYouWant()
    {
        ASSERT_TRUE(rfmode && rfcase == cChoiceCase) << "no choice on screen";
        int32_t last = -1, card = -1;
        std::string captions;
        for (int32_t k = 0; k < cChoiceButtons; ++k) {
            const gamebutton& button = gbuttons[cFirstChoiceButton + k];
            captions += " [" + button.caption + "]";
            for (int32_t id = 0; id < cardcount && button.visible; ++id)
                if (!cards[id].name.empty() && (button.caption == cards[id].name ||
                                                button.caption.starts_with(cards[id].name + " ("))) {
                    last = k;
                    card = id;
                }
        }
        ASSERT_GE(card, 0) << "no card offered:" << captions;
        ASSERT_FALSE(player.spellbook[card]) << cards[card].name << " was the player's before";
        Click(cFirstChoiceButton + last);
        AnswerRequests();
        EXPECT_TRUE(player.spellbook[card]) << cards[card].name << " was not taken";
    }

    // "Bring me <thing> from the ... and the <reward> ... is yours", said in answer to a choice: the thing fetched
    // from the cell of the level that gives it, and the same choice taken again gives an item the reward names (in
    // its name or its description).
    static void BringAndGet(const std::smatch& words, const TPlace& speaker, int32_t choice)
    {
        const std::string thing = words[1], reward = words[2];
        AnswerRequests();
        std::vector<int32_t> wanted;
        for (int32_t id = 0; id < itemcount; ++id)
            if (Lower(items[id].name + " " + items[id].overridename).find(thing) != std::string::npos) wanted.push_back(id);
        ASSERT_EQ(wanted.size(), 1u) << "items named " << thing;
        const std::vector<TCell> givers = CellsWhere([&](const lcell& cell) {
            return cell.trap && cell.traptype == cItemEvent && cell.doorno == wanted[0];
        });
        ASSERT_FALSE(givers.empty()) << "no cell of " << mapid << " gives " << thing;
        Work(givers[0].first, givers[0].second);
        AnswerRequests();
        ASSERT_GT(items[wanted[0]].count, 0) << thing << " not found at " << givers[0].first << ", " << givers[0].second;

        std::vector<int32_t> before;
        for (int32_t id = 0; id < itemcount; ++id) before.push_back(items[id].count);
        Work(speaker.x, speaker.y);
        ASSERT_TRUE(rfmode && rfcase == cChoiceCase) << "no choice at " << speaker.x << ", " << speaker.y;
        Click(cFirstChoiceButton + choice);
        AnswerRequests();
        std::vector<std::string> gained;
        for (int32_t id = 0; id < itemcount; ++id)
            if (items[id].count > before[id]) {
                const fs::path description = LanguageFolder() / "desc" / ("item_" + std::to_string(id) + ".txt");
                gained.push_back(Lower(items[id].overridename + " " +
                                       (fs::exists(description) ? ReadText(description) : std::string())));
            }
        EXPECT_TRUE(std::any_of(gained.begin(), gained.end(),
                                [&](const std::string& item) { return item.find(reward) != std::string::npos; }))
            << gained.size() << " items gained, none a " << reward;
    }

    // "Ask, and I will answer", said with a choice: each question it offers ("Ask about the crypt") is answered when
    // taken, by a text or a notice on the screen.
    static void AskAndHearTheAnswers(const TPlace& speaker)
    {
        const std::string offer = rftext;
        int32_t asked = 0;
        for (int32_t choice = 0; choice < cChoiceButtons; ++choice) {
            if (!(rfmode && rfcase == cChoiceCase)) {
                AnswerRequests();
                Work(speaker.x, speaker.y);
            }
            ASSERT_TRUE(rfmode && rfcase == cChoiceCase) << "no choice at " << speaker.x << ", " << speaker.y;
            const gamebutton& button = gbuttons[cFirstChoiceButton + choice];
            if (!button.visible || !button.caption.starts_with("Ask ")) continue;
            ++asked;
            Click(cFirstChoiceButton + choice);
            StepFrames(1, cFrame);
            EXPECT_TRUE(rfmode && rfcase != cChoiceCase && rftext != offer)
                << "no answer to \"" << button.caption << "\": " << rftitle << ": " << rftext;
            AnswerRequests();
        }
        EXPECT_GT(asked, 0) << "the choice offers no question";
    }

    static const std::vector<TWay>& Ways()
    {
        static const std::vector<TWay> ways = {
            {R"(^(Space|Enter|Esc|Tab|J|M|Search|Use) (\w+s .+)$)",
             [](const TInstruction& instruction, const std::smatch& words, const TPlace&, int32_t) {
                 KeyDoes(instruction, words[1], words[2]);
             }},
            {R"(^[Ww]alk into a locked door to hear what it needs$)",
             [](const TInstruction&, const std::smatch&, const TPlace&, int32_t) { WalkIntoALockedDoor(); }},
            {R"(^Take the (silver|gold) key from its shrine, a step ahead on your (left|right) hand, open the way (\w+), and the stair will carry you to the (.+)$)",
             [](const TInstruction&, const std::smatch& words, const TPlace&, int32_t) { TakeTheKeyAndOpenTheWay(words); }},
            {R"(^(Pull|Step on) the (\w+) by the (\w+), ([a-z-]+) of this sign(?:, with (\w+) from the cell in front of it)?, and they roll aside$)",
             [](const TInstruction&, const std::smatch& words, const TPlace& sign, int32_t) {
                 WorkTheThingAndTheyRollAside(words, sign);
             }},
            {R"(^Search the (\w+) again and you drink it$)",
             [](const TInstruction&, const std::smatch& words, const TPlace& searched, int32_t) {
                 SearchAgainAndDrink(words, searched);
             }},
            {R"(^[Tt]ake the one you want$)",
             [](const TInstruction&, const std::smatch&, const TPlace&, int32_t) { TakeTheOneYouWant(); }},
            {R"(^Ask, and I will answer$)",
             [](const TInstruction&, const std::smatch&, const TPlace& speaker, int32_t) {
                 AskAndHearTheAnswers(speaker);
             }},
            {R"(^Bring me (\w+) from the \w+ and the (\w+) on my knees is yours$)",
             [](const TInstruction&, const std::smatch& words, const TPlace& speaker, int32_t choice) {
                 BringAndGet(words, speaker, choice);
             }},
        };
        return ways;
    }
};

// The walk in shares that run as tests of their own: share k does every cShares-th instruction from the k-th on.
constexpr int32_t cShares = 12;

TEST_P(DemoInstructions, EachInstructionDoneAsWrittenDoesWhatItSays)
{
    const std::vector<TInstruction> all = Instructions();
    int32_t done = 0;
    for (std::size_t k = static_cast<std::size_t>(GetParam()); k < all.size(); k += cShares) {
        const TInstruction& instruction = all[k];
        SCOPED_TRACE(instruction.text + ": \"" + instruction.clause + "\"");
        ++done;
        if (!instruction.placed) {
            ADD_FAILURE() << instruction.text << " may ask the player to do something: \""
                          << FirstWord(instruction.clause)
                          << "\" is no command the walk knows, nor a word a statement begins with";
            continue;
        }
        std::smatch words;
        const TWay* way = nullptr;
        for (const TWay& candidate : Ways())
            if (std::regex_match(instruction.clause, words, std::regex(candidate.pattern))) {
                way = &candidate;
                break;
            }
        if (!way) {
            ADD_FAILURE() << "no way to do it";
            continue;
        }
        const std::optional<TMet> met = Meet(instruction);
        if (!met || HasFatalFailure()) continue;
        way->act(instruction, words, met->place, met->choice);
    }
    EXPECT_GT(done, 0) << "share " << GetParam() << " of " << all.size() << " instructions";
}

INSTANTIATE_TEST_SUITE_P(EachShare, DemoInstructions, ::testing::Range(0, cShares));

// What the levels show a player is what acts on them.
class DemoLevelsAsSeen : public GameWindow {};

// A thing the player works to open or shut a way elsewhere is marked on its cell (a lever, the warden's slab, runes
// cut into a wall), so that he finds it by looking: such events (open a cell, swap a cell group's walls, run an
// event script) show a picture. The slab that rolled barrels aside once lay unmarked, and a player crossed it by chance.
TEST_F(DemoLevelsAsSeen, EveryEventThatOpensAWayElsewhereIsMarkedOnItsCell)
{
    const std::set<int32_t> opening = {2, 7, 11}; // make passable, swap walls, event script
    int32_t events = 0;
    for (const std::string& level : Levels()) {
        const TLevelData map = ReadMapFile(GamePath("\\levels\\" + level + ".map"));
        for (int32_t x = 0; x <= map.mapmaxx; ++x)
            for (int32_t y = 0; y <= map.mapmaxy; ++y) {
                const lcell& cell = map.levelgrid[x][y];
                if (!cell.trap || !opening.contains(cell.traptype)) continue;
                ++events;
                const bool sprite = !cell.spritename.empty() && cell.spritename != "0";
                EXPECT_TRUE(sprite || (cell.wall && !cell.wco.empty()))
                    << level << " " << x << ", " << y << ": event " << cell.traptype << " shows nothing";
            }
    }
    EXPECT_GT(events, 0);
}

// A monster the player sees on a level can come to him, or he to it: every roaming monster of every level starts on
// a cell the player reaches from the level's start over floor and through doors, without an event opening the way
// (one shut in behind barrels only a lever moves was seen from the hall and never moved nor fought).
TEST_F(DemoLevelsAsSeen, EveryRoamingMonsterStartsWhereThePlayerCanMeetIt)
{
    int32_t roamers = 0;
    for (const std::string& level : Levels()) {
        SCOPED_TRACE(level);
        const TLevelData map = ReadMapFile(GamePath("\\levels\\" + level + ".map"));
        std::set<TCell> reached = {{map.startx, map.starty}};
        std::vector<TCell> open = {{map.startx, map.starty}};
        while (!open.empty()) {
            const auto [x, y] = open.back();
            open.pop_back();
            for (const auto& [dx, dy] : {TCell{1, 0}, TCell{-1, 0}, TCell{0, 1}, TCell{0, -1}}) {
                const TCell next = {x + dx, y + dy};
                if (next.first < 0 || next.second < 0 || next.first > map.mapmaxx || next.second > map.mapmaxy) continue;
                const lcell& cell = map.levelgrid[next.first][next.second];
                if ((cell.passable || cell.door) && !cell.wall && reached.insert(next).second) open.push_back(next);
            }
        }
        for (int32_t i = 0; i <= map.wanderers.High(); ++i) {
            const wanderer& roamer = map.wanderers[i];
            if (!roamer.enabled) continue;
            ++roamers;
            EXPECT_TRUE(reached.contains({roamer.x, roamer.y}))
                << "monster " << roamer.mtype << " at " << roamer.x << ", " << roamer.y << " is out of reach";
        }
    }
    EXPECT_GT(roamers, 0);
}

// The walk's own reading of texts: which clauses are instructions, cut where a text's words are cut, and which
// clauses open with a word it cannot place (a command it does not know fails the walk, never passes as a statement).
TEST(DemoInstructionClauses, InstructionsAreFoundInTheClausesOfATextAndNothingElse)
{
    const struct {
        const char* text;
        std::vector<std::string> instructions;
        std::vector<std::string> unplaced;
    } cases[] = {
        {"The stair lies east. Pull the lever, and they roll aside.", {"Pull the lever, and they roll aside"}, {}},
        {"(Space opens the door; Search looks closer.)", {"Space opens the door", "Search looks closer"}, {}},
        {"J opens this journal, and Search looks closer at it.",
         {"J opens this journal", "Search looks closer at it"},
         {}},
        {"\"Bring me moss\" he says: take it.", {"Bring me moss", "take it"}, {}},
        {"Few come this far. Ask, and I will answer.", {"Ask, and I will answer"}, {}},
        {"When the wall sinks, step through, and the stair is yours.", {"step through"}, {}},
        {"Stone grinds on stone, and a wall sinks, and then pull it.", {"pull it"}, {}},
        {"Space is dark here. West: the rooms. {card Fire bolt}: you take it.", {}, {}},
        {"It lies there: Fire bolt (Damage: 6-11; Wasting: -2 HP each turn, 3 rounds; Cost: 3 Mana). Take it.",
         {"Take it"}, {}},
        {"Spacebar opens nothing.", {}, {"Spacebar opens nothing"}},
        {"The sign is worn. Kick the loose stone and the wall opens.", {}, {"Kick the loose stone and the wall opens"}},
        {"Cut the rope, and the lift falls. Stones roll.", {}, {"Cut the rope, and the lift falls", "Stones roll"}},
        {"In the dark, kneel, and pray.", {"kneel"}, {"pray"}},
    };
    for (const auto& [text, instructions, unplaced] : cases) {
        std::vector<std::string> asks, unknown;
        for (const TInstruction& instruction : InstructionsOf("txt_1", text, {"Fire bolt"}))
            (instruction.placed ? asks : unknown).push_back(instruction.clause);
        EXPECT_EQ(asks, instructions) << text;
        EXPECT_EQ(unknown, unplaced) << text;
    }
}

} // namespace
