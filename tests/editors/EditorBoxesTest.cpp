// Every value box of every editor window, found among the window's components: letters and then a value outside
// what the box takes are typed, the command that saves or applies the box is pressed, and a message must name the
// box and what it takes while no data file and no table the command writes has changed. What each box takes is
// written here, as the author of a level reads it in the messages; a box of a window that this test does not know
// fails the test, so a box added later gets its range here too.
#include "EditorFixture.h"

#include "UFreeMeshEd.h"
#include "UGHDebug.h"
#include "UGHItemedit.h"
#include "UGHLSourc.h"
#include "UGHPerkEdit.h"
#include "UGHcardedit.h"
#include "UGHcharedit.h"
#include "UGHtextedit.h"
#include "Utalismanedit.h"

#include <gmock/gmock.h>

#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <system_error>
#include <vector>

namespace {

// A number box: its name in the messages, what it takes as the message says it and a value outside that.
struct TNumberBox {
    TEdit* Box;
    std::string Name;
    std::string Accepts;
    std::string Outside;
};

// A window's boxes that one command saves or applies, and what else the command would write.
struct TCommandBoxes {
    TForm* Window;
    std::string Command;
    std::function<void()> Press;
    std::vector<TNumberBox> Boxes;
    // The tables the command writes: a snapshot, and whether they are as in it.
    std::function<std::function<bool()>()> Tables;
    // Tables that the boxes write as they change (the map's cells), which the press itself must leave alone.
    std::function<std::function<bool()>()> PressTables = {};
};

std::string Whole(int64_t lo, int64_t hi)
{
    return "a whole number from " + std::to_string(lo) + " to " + std::to_string(hi);
}

// Every value box of a window from lo to hi, each named.
std::vector<TNumberBox> Range(std::vector<std::pair<TEdit*, std::string>> boxes, int64_t lo, int64_t hi)
{
    std::vector<TNumberBox> result;
    for (auto& [box, name] : boxes)
        result.push_back({box, name, Whole(lo, hi), std::to_string(lo > INT32_MIN ? lo - 1 : hi + 1)});
    return result;
}

// Invisible characters with their codes: a zero-width space, joiner or non-joiner, a word joiner, a soft hyphen, a
// byte-order mark, a direction mark or override.
const std::pair<const char*, const char*> cInvisible[] = {
    {"\u200B", "U+200B"}, {"\u200C", "U+200C"}, {"\u200D", "U+200D"}, {"\u2060", "U+2060"}, {"\u00AD", "U+00AD"},
    {"\uFEFF", "U+FEFF"}, {"\u200E", "U+200E"}, {"\u202E", "U+202E"}, {"\u2062", "U+2062"}};

// The text with invisible character i (in turn) after its first one ("1" alone for an empty text).
std::string WithInvisible(const std::string& text, std::size_t i)
{
    const std::string shown = text.empty() ? "1" : text;
    return shown.substr(0, 1) + cInvisible[i % std::size(cInvisible)].first + shown.substr(1);
}

template <class T> std::function<std::function<bool()>()> Unchanged(T& table)
{
    return [&table] { return [&table, before = table] { return table == before; }; };
}

// What is written into a folder and its subfolders, as the kernel tells it: a file written, made, removed or
// renamed, or its times or mode set. Asking costs one read, however many files the folder holds.
class TFolderWrites {
public:
    explicit TFolderWrites(const std::filesystem::path& root)
        : FRoot(root), FWatch(inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
    {
        if (FWatch < 0) throw std::system_error(errno, std::generic_category(), "inotify_init1");
        Watch(root);
        for (const auto& entry : std::filesystem::recursive_directory_iterator(root))
            if (entry.is_directory()) Watch(entry.path());
    }
    TFolderWrites(const TFolderWrites&) = delete;
    TFolderWrites& operator=(const TFolderWrites&) = delete;
    ~TFolderWrites() { close(FWatch); }

    // The paths in the folder written since the last call, or since the watch began.
    std::set<std::string> Take()
    {
        std::set<std::string> written;
        alignas(inotify_event) char buffer[4096];
        for (ssize_t size; (size = read(FWatch, buffer, sizeof buffer)) > 0;)
            for (const char* at = buffer; at < buffer + size;) {
                const auto* event = reinterpret_cast<const inotify_event*>(at);
                at += sizeof(inotify_event) + event->len;
                if (event->mask & IN_Q_OVERFLOW) written.insert("(more writes than the kernel kept)");
                else if (!(event->mask & IN_IGNORED))
                    written.insert((FFolders.at(event->wd) / (event->len ? event->name : ""))
                                       .lexically_relative(FRoot)
                                       .generic_string());
            }
        return written;
    }

private:
    void Watch(const std::filesystem::path& folder)
    {
        const int watch = inotify_add_watch(FWatch, folder.c_str(),
                                            IN_MODIFY | IN_ATTRIB | IN_CREATE | IN_DELETE | IN_MOVED_FROM |
                                                IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF);
        if (watch < 0) throw std::system_error(errno, std::generic_category(), "inotify_add_watch " + folder.string());
        FFolders[watch] = folder;
    }

    std::filesystem::path FRoot;
    int FWatch;
    std::map<int, std::filesystem::path> FFolders;
};

class EditorBoxes : public EditorFixture {
protected:
    void SetUp() override
    {
        EditorFixture::SetUp();
        lights.reset(new TForm17(nullptr));
        meshes.reset(new TForm16(nullptr));
        cardForm.reset(new TForm3(nullptr));
        characters.reset(new TForm4(nullptr));
        itemForm.reset(new TForm7(nullptr));
        perkForm.reset(new TForm11(nullptr));
        debug.reset(new TForm14(nullptr));
        variables.reset(new TForm6(nullptr));
        texts.reset(new TForm8(nullptr));
        Form17 = lights.get();
        Form16 = meshes.get();
        editor->FormShow(editor.get());
        writes.emplace(folder.path);
        // A question whether to keep unsaved work is answered No: the windows show their records as read.
        SetMessageBoxHook([this](const TMessageBoxRequest& request) {
            messages.push_back(request.Text);
            return request.Buttons == mbsOK ? request.Default : mrNo;
        });
    }
    void TearDown() override
    {
        Form16 = nullptr;
        Form17 = nullptr;
        texts.reset();
        variables.reset();
        debug.reset();
        perkForm.reset();
        itemForm.reset();
        characters.reset();
        cardForm.reset();
        meshes.reset();
        lights.reset();
        EditorFixture::TearDown();
    }

    // The data files written since the last call: a step starts with a call, which forgets what came before it.
    std::set<std::string> Written() { return writes->Take(); }

    // The value boxes of the window, from its components.
    static std::vector<TEdit*> ValueBoxes(TForm* window)
    {
        std::vector<TEdit*> boxes;
        for (int i = 0; i < window->ComponentCount(); ++i)
            if (auto* box = dynamic_cast<TEdit*>(window->Components(i))) boxes.push_back(box);
        return boxes;
    }

    // Types each refused text into each box and presses its command: letters, a value outside, and the value the
    // box shows with an invisible character inside it (each box another of them), which the refusal names.
    void CheckRefusals(const std::vector<TCommandBoxes>& commands)
    {
        std::size_t boxes = 0;
        for (const TCommandBoxes& command : commands)
            for (const TNumberBox& b : command.Boxes) {
                const std::string kept = b.Box->Text();
                const std::string invisible = cInvisible[boxes % std::size(cInvisible)].second;
                const std::string texts[] = {"abc", b.Outside, WithInvisible(kept, boxes++)};
                const auto snapshot = [&command] {
                    return command.Tables ? command.Tables() : std::function<bool()>([] { return true; });
                };
                // Each text must leave the tables as it found them: as the box's first text found them, or after a
                // text that did not, as that text left them.
                std::function<bool()> tablesKept = snapshot();
                for (const std::string& text : texts) {
                    SCOPED_TRACE(command.Command + ", " + b.Name + " = " + text);
                    Written();
                    messages.clear();
                    // Typed a character at a time, as the user types it.
                    for (std::size_t n = 1; n <= text.size(); ++n) b.Box->SetText(text.substr(0, n));
                    EXPECT_THAT(Written(), testing::IsEmpty()) << "written while typing";
                    const std::function<bool()> pressKept =
                        command.PressTables ? command.PressTables() : [] { return true; };
                    command.Press();
                    EXPECT_TRUE(pressKept()) << "the press wrote a table";
                    ASSERT_EQ(messages.size(), 1u);
                    EXPECT_THAT(messages[0], testing::StartsWith(b.Name + ": " + b.Accepts));
                    if (&text == &texts[2]) {
                        const std::string reason = "without the invisible character " + invisible + " it holds";
                        EXPECT_THAT(messages[0], testing::HasSubstr(reason));
                        EXPECT_THAT(b.Box->InvalidHint(), testing::HasSubstr(reason));
                    }
                    EXPECT_THAT(Written(), testing::IsEmpty()) << "a file was written";
                    if (!tablesKept()) {
                        ADD_FAILURE() << "a table was written";
                        tablesKept = snapshot();
                    }
                }
                b.Box->SetText(kept);
            }
    }

    // Every box of the windows is known: a value box in one of the commands, or one that holds text.
    static void CheckEveryBoxIsKnown(const std::vector<TCommandBoxes>& commands, const std::set<TEdit*>& texts)
    {
        std::set<TEdit*> known = texts;
        std::set<TForm*> windows;
        for (const TCommandBoxes& command : commands) {
            windows.insert(command.Window);
            for (const TNumberBox& b : command.Boxes) known.insert(b.Box);
        }
        for (TForm* window : windows)
            for (TEdit* box : ValueBoxes(window))
                EXPECT_TRUE(known.contains(box)) << window->Caption() << ": a box at (" << box->Left() << ", "
                                                 << box->Top() << ") has no range in this test";
    }

    std::vector<TCommandBoxes> Commands(std::set<TEdit*>& textBoxes);

    std::unique_ptr<TForm17, TFreeDeleter> lights;
    std::unique_ptr<TForm16, TFreeDeleter> meshes;
    std::unique_ptr<TForm3, TFreeDeleter> cardForm;
    std::unique_ptr<TForm4, TFreeDeleter> characters;
    std::unique_ptr<TForm7, TFreeDeleter> itemForm;
    std::unique_ptr<TForm11, TFreeDeleter> perkForm;
    std::unique_ptr<TForm14, TFreeDeleter> debug;
    std::unique_ptr<TForm6, TFreeDeleter> variables;
    std::unique_ptr<TForm8, TFreeDeleter> texts;
    std::optional<TFolderWrites> writes;
};

} // namespace

namespace {

// Every value box of every editor with the command that saves or applies it, the range written here, and what
// that command must leave as it was; textBoxes gets the boxes that hold text and those no command reads.
std::vector<TCommandBoxes> EditorBoxes::Commands(std::set<TEdit*>& textBoxes)
{
    TForm2& m = *editor;
    // The map's own boxes: the cursor cell's, its size, sky box; its save writes the map file.
    edcurx = 3, edcury = 4;
    m.showcelldata();
    // A cell box writes the cursor cell as it changes, but a refused text leaves the cell as it was shown (never a
    // prefix of the refused number); the size and the start change only with a save.
    const auto mapTables = [] {
        return [x = mapmaxx, y = mapmaxy, cells = Unchanged(levelgrid)(),
                s = std::tuple{startx, starty, exitx, exity, startdir}, light = playerlightdata] {
            return mapmaxx == x && mapmaxy == y && cells() && s == std::tuple{startx, starty, exitx, exity, startdir} &&
                   playerlightdata == light;
        };
    };
    std::vector<TNumberBox> mapBoxes{{m.Edit7, "Cell ID", Whole(-1, INT32_MAX), "-2"},
                                     {m.Edit41, "door face", "0, 90, 180 or 270", "9"},
                                     {m.Edit3, "Event set", Whole(0, 19), "20"},
                                     {m.Edit4, "par1", Whole(INT32_MIN, INT32_MAX), "2147483648"},
                                     {m.Edit6, "par2", Whole(INT32_MIN, INT32_MAX), "2147483648"},
                                     {m.Edit25, "Skybox", Whole(0, 1000), "1001"}};
    for (auto& boxes : {Range({{m.Edit5, "power"}}, -100000, 100000),
                        Range({{m.Edit42, "z shift"}, {m.Edit31, "Move X"}, {m.Edit32, "Move Y"}, {m.Edit33, "Move Z"}},
                              -1000, 1000),
                        Range({{m.Edit46, "cell lght group"}, {m.Edit47, "cell visgroup"}, {m.Edit48, "cell visgroup and"}},
                              0, 1000),
                        Range({{m.Edit45, "dens"}}, 0, 100),
                        Range({{m.Edit28, "Turn angle"}, {m.Edit29, "roll angle"}, {m.Edit30, "pitch angle"}}, -360, 360),
                        Range({{m.Edit26, "Map width (highest x)"}, {m.Edit27, "Map height (highest y)"}}, 0, 99)})
        mapBoxes.insert(mapBoxes.end(), boxes.begin(), boxes.end());

    std::vector<TNumberBox> lightBoxes = Range({{m.Edit35, "Atten c"}, {m.Edit36, "Atten l"}, {m.Edit37, "Atten q"}},
                                               0, INT32_MAX);
    for (const TNumberBox& b : Range({{m.Edit38, "Color R"}, {m.Edit39, "Color G"}, {m.Edit40, "Color B"}}, 0, 255))
        lightBoxes.push_back(b);

    std::vector<TNumberBox> startBoxes{{m.Edit9, "start x", Whole(0, mapmaxx), std::to_string(mapmaxx + 1)},
                                       {m.Edit10, "start y", Whole(0, mapmaxy), "-1"},
                                       {m.Edit11, "exit x", Whole(-1, mapmaxx), std::to_string(mapmaxx + 1)},
                                       {m.Edit12, "exit y", Whole(-1, mapmaxy), "-2"},
                                       {m.Edit13, "direction", Whole(0, 3), "4"},
                                       {m.Edit14, "spare", Whole(INT32_MIN, INT32_MAX), "2147483648"}};
    // The map's save takes the light and the start and exit boxes too.
    std::vector<TNumberBox> mapPropertyBoxes = lightBoxes;
    mapPropertyBoxes.insert(mapPropertyBoxes.end(), startBoxes.begin(), startBoxes.end());
    std::vector<TNumberBox> spriteBoxes = Range({{m.Edit16, "x"}, {m.Edit17, "y"}}, -20, 2020);
    for (auto& boxes : {Range({{m.Edit18, "z"}}, -1000, 1000), Range({{m.Edit19, "w"}, {m.Edit20, "h"}}, 0, 1000)})
        spriteBoxes.insert(spriteBoxes.end(), boxes.begin(), boxes.end());
    spriteBoxes.push_back({m.Edit21, "dr x", "a number from -1 to 1", "1.5"});
    spriteBoxes.push_back({m.Edit22, "dr y", "a number from -1 to 1", "-2"});

    // The light-source editor's slot 0, as "read" shows it.
    TForm17& l = *lights;
    l.Button1->Click();
    std::vector<TNumberBox> slotBoxes = Range({{l.Edit0, "id"}}, 0, 19);
    for (auto& boxes : {Range({{l.Edit1, "ambient r"}, {l.Edit2, "ambient g"}, {l.Edit3, "ambient b"},
                               {l.Edit4, "diffuse r"}, {l.Edit5, "diffuse g"}, {l.Edit6, "diffuse b"},
                               {l.Edit7, "specular r"}, {l.Edit8, "specular g"}, {l.Edit9, "specular b"}},
                              0, 255),
                        Range({{l.Edit10, "con (x10000)"}, {l.Edit11, "lin (x10000)"}, {l.Edit12, "quad (x10000)"}}, 0,
                              INT32_MAX),
                        Range({{l.Edit13, "position x"}, {l.Edit14, "position y"}}, -20, 2020),
                        Range({{l.Edit15, "position z"}, {l.Edit16, "direct x"}, {l.Edit17, "direct y"},
                               {l.Edit18, "direct z"}},
                              -1000, 1000),
                        Range({{l.Edit21, "lightgroup"}}, 0, 1000)})
        slotBoxes.insert(slotBoxes.end(), boxes.begin(), boxes.end());
    slotBoxes.push_back({l.Edit19, "spot cutoff", "a whole number from 0 to 90, or 180", "120"});
    slotBoxes.push_back({l.Edit20, "spot exponent", "a number from 0 to 128", "500"});

    // The free-mesh editor's slot 3.
    TForm16& f = *meshes;
    f.FormShow(&f);
    f.ComboBox1->SetItemIndex(3);
    f.ComboBox1Change(&f);
    std::vector<TNumberBox> meshBoxes;
    for (auto& boxes :
         {Range({{f.Edit1, "position x"}, {f.Edit2, "position y"}}, -20, 2020), Range({{f.Edit3, "position z"}}, -1000, 1000),
          Range({{f.Edit4, "rotation ta"}, {f.Edit5, "rotation ra"}, {f.Edit6, "rotation pa"}}, -360, 360),
          Range({{f.Edit9, "scale sx"}, {f.Edit10, "scale sy"}, {f.Edit11, "scale sz"}}, 1, 10000),
          Range({{f.Edit15, "fire x"}, {f.Edit16, "fire y"}, {f.Edit17, "fire z"}}, -1000, 1000),
          Range({{f.Edit18, "minmax x1"}, {f.Edit19, "minmax x2"}, {f.Edit20, "minmax y1"}, {f.Edit21, "minmax y2"},
                 {f.Edit22, "minmax z1"}, {f.Edit23, "minmax z2"}},
                -10000, 10000)})
        meshBoxes.insert(meshBoxes.end(), boxes.begin(), boxes.end());
    meshBoxes.push_back({f.Edit24, "speed", "a number from 0 to 1000", "-0.5"});

    // The card editor's card 0, the character editor's monster 0 and wanderer slot 0, item 0 and perk 0.
    TForm3& c = *cardForm;
    c.Button1->Click();
    std::vector<TNumberBox> cardBoxes = Range({{c.Edit1, "card id"}, {c.Edit3, "consumes"}}, -1, 1000);
    cardBoxes[0] = {c.Edit1, "card id", Whole(0, 1000), "1001"};
    for (auto& boxes : {Range({{c.LabeledEdit1, "mc"}, {c.LabeledEdit2, "hpc"}, {c.Edit4, "dmg min"},
                               {c.LabeledEdit3, "dmg max"}},
                              0, 100000),
                        Range({{c.LabeledEdit5, "addhp"}, {c.LabeledEdit6, "addmp"}, {c.LabeledEdit12, "effect strgth"}},
                              -100000, 100000),
                        Range({{c.LabeledEdit4, "dmgperc"}, {c.LabeledEdit8, "effect length"}}, 0, 1000),
                        Range({{c.LabeledEdit7, "add effect"}}, 0, 100), Range({{c.LabeledEdit10, "bonus vs"}}, -1, 3),
                        Range({{c.LabeledEdit11, "bonus amount (%)"}}, -100, 1000)})
        cardBoxes.insert(cardBoxes.end(), boxes.begin(), boxes.end());

    TForm4& h = *characters;
    h.FormShow(&h);
    h.Button1->Click();
    h.ComboBox2->SetItemIndex(0);
    h.Button8->Click();
    std::vector<TNumberBox> monsterBoxes = Range({{h.Edit1, "id"}}, 0, 100);
    for (const TNumberBox& b : Range({{h.Edit10, "wanderer w"}, {h.Edit11, "wanderer h"}}, 1, 100))
        monsterBoxes.push_back(b);
    for (auto& boxes : {Range({{h.LabeledEdit2, "strength"}, {h.LabeledEdit3, "intelligence"}, {h.LabeledEdit4, "speed"},
                               {h.LabeledEdit5, "endurance"}, {h.LabeledEdit6, "sword"}, {h.LabeledEdit7, "bow"},
                               {h.LabeledEdit8, "magic"}, {h.LabeledEdit9, "armor"}},
                              0, 100000),
                        Range({{h.LabeledEdit10, "level"}, {h.Edit5, "chance"}}, 0, 100),
                        Range({{h.LabeledEdit11, "species"}}, 0, 3), Range({{h.Edit4, "loot"}}, -1, 1000),
                        Range({{h.Edit6, "journal"}}, 0, 10000), Range({{h.Edit12, "wanderer z shift"}}, -1000, 1000)})
        monsterBoxes.insert(monsterBoxes.end(), boxes.begin(), boxes.end());

    TForm7& i = *itemForm;
    i.Button1->Click();
    std::vector<TNumberBox> itemBoxes = Range({{i.LabeledEdit4, "Id"}}, 0, 1000);
    for (auto& boxes :
         {Range({{i.LabeledEdit5, "Strength"}, {i.LabeledEdit6, "Intelligence"}, {i.LabeledEdit7, "Speed"},
                 {i.LabeledEdit8, "Endurance"}, {i.LabeledEdit9, "Sword"}, {i.LabeledEdit10, "Magic"},
                 {i.LabeledEdit11, "Bow"}, {i.LabeledEdit12, "Armor"}},
                -100000, 100000),
          Range({{i.LabeledEdit13, "Card"}, {i.Edit1, "Armor picture"}, {i.Edit4, "Hat picture"},
                 {i.Edit2, "crafting, first"}, {i.Edit3, "crafting, second"}, {i.LabeledEdit22, "has item"}},
                -1, 1000),
          Range({{i.LabeledEdit14, "requirement s (strength)"}, {i.LabeledEdit15, "requirement i (intelligence)"},
                 {i.LabeledEdit16, "requirement s (speed)"}, {i.LabeledEdit17, "requirement e (endurance)"},
                 {i.LabeledEdit18, "requirement s (sword)"}, {i.LabeledEdit19, "requirement m (magic)"},
                 {i.LabeledEdit20, "requirement b (bow)"}, {i.LabeledEdit21, "requirement a (armor)"}},
                0, 100000),
          Range({{i.LabeledEdit23, "has perk"}}, -1, 101), Range({{i.LabeledEdit24, "has race"}}, -1, 3)})
        itemBoxes.insert(itemBoxes.end(), boxes.begin(), boxes.end());

    TForm11& p = *perkForm;
    p.FormShow(&p);
    p.Button2->Click();
    // The requirement boxes show the perk's requirements once that mode has been chosen.
    p.Button4->Click();
    p.Button3->Click();
    const std::vector<std::pair<TEdit*, std::string>> perkPairs{{p.Edit4, "str"}, {p.Edit5, "agi"}, {p.Edit6, "int"},
                                                                {p.Edit7, "en"},  {p.Edit8, "sw"},  {p.Edit9, "bw"},
                                                                {p.Edit10, "mag"}, {p.Edit11, "arm"}};
    std::vector<TNumberBox> bonusBoxes = Range(perkPairs, -100000, 100000);
    for (auto& boxes : {Range({{p.Edit1, "id"}}, 0, 100), Range({{p.Edit14, "card"}}, -1, 1000)})
        bonusBoxes.insert(bonusBoxes.end(), boxes.begin(), boxes.end());
    std::vector<TNumberBox> requirementBoxes = Range(perkPairs, 0, 100000);
    for (auto& boxes : {Range({{p.Edit12, "perk"}}, -1, 101), Range({{p.Edit13, "species"}}, -1, 3)})
        requirementBoxes.insert(requirementBoxes.end(), boxes.begin(), boxes.end());

    // The debug console: game state, level-up, refresh rate, the face picture of sex 0 and sprite-list entry 0.
    TForm14& d = *debug;
    d.FormShow(&d);
    d.ComboBox1->SetItemIndex(0);
    d.ComboBox2->SetItemIndex(0);
    d.Button2->Click();
    spritelist.push_back({"spr_tested", 1, 8, 14});
    d.Button6->Click();
    d.ListBox1->SetItemIndex(0);
    d.ListBox1->OnClick(d.ListBox1);
    std::vector<TNumberBox> partBoxes{{d.Edit1, "w", "a number from 0 to 100000", "-1"},
                                      {d.Edit2, "h", "a number from 0 to 100000", "100001"},
                                      {d.Edit4, "x", "a number from -100000 to 100000", "100001"},
                                      {d.Edit5, "y", "a number from -100000 to 100000", "-100001"}};
    std::vector<TNumberBox> spriteListBoxes = Range({{d.Edit7, "purpose"}}, -1, 3);
    for (const TNumberBox& b : Range({{d.Edit8, "size"}, {d.Edit9, "size2"}}, 0, 1000)) spriteListBoxes.push_back(b);
    const auto gameState = [] {
        return [s = levelsteps, n = levelno, r = player.xpreq] {
            return levelsteps == s && levelno == n && player.xpreq == r;
        };
    };

    TForm6& v = *variables;
    TForm8& t = *texts;
    t.CheckBox1->SetChecked(false);
    t.Edit1->SetText("1");

    const auto click = [](auto* button) { return std::function<void()>([button] { button->Click(); }); };
    const std::vector<TCommandBoxes> commands{
        {&m, "map save", click(m.Save1), mapBoxes, mapTables, Unchanged(levelgrid)},
        {&m, "map save (light, start and exit)", click(m.Save1), mapPropertyBoxes, mapTables},
        {&m, "player light s", click(m.Button30), lightBoxes, {}},
        {&m, "start and exit set",
         click(m.Button4),
         startBoxes,
         [] { return [s = std::tuple{startx, starty, exitx, exity, startdir}] {
                  return s == std::tuple{startx, starty, exitx, exity, startdir};
              }; }},
        {&m, "free sprite set", click(m.Button7), spriteBoxes, Unchanged(freesprites)},
        {&l, "write", click(l.Button2), slotBoxes, Unchanged(levellights)},
        {&f, "set", click(f.Button1), meshBoxes, Unchanged(mapfreemeshes)},
        {&f, "attach light do", click(f.Button10), Range({{f.Edit14, "attach light"}}, 0, 19), Unchanged(levellights)},
        {&f, "clone", click(f.Button13), Range({{f.Edit25, "clone"}}, 0, 200), Unchanged(mapfreemeshes)},
        {&c, "card save", click(c.Button2), cardBoxes, Unchanged(cards)},
        {&h, "character save", click(h.Button2), monsterBoxes, Unchanged(monsters)},
        {&h, "wanderer save",
         click(h.Button9),
         Range({{h.Edit7, "monster"}, {h.Edit8, "position x"}, {h.Edit9, "position y"}}, 0, 100),
         Unchanged(wanderers)},
        {&i, "item save", click(i.Button2), itemBoxes, Unchanged(items)},
        {&p, "perk save (bonuses)", click(p.Button1), bonusBoxes, Unchanged(perks)},
        {&p, "perk save (requirements)",
         [&p] {
             perkeditmode = 2;
             p.Button1->Click();
             perkeditmode = 1;
         },
         requirementBoxes, Unchanged(perks)},
        {&d, "game state set", click(d.Button1),
         {{d.LabeledEdit1, "level steps", Whole(0, 1000000), "-1"}, {d.LabeledEdit2, "level no", Whole(-1, 1000000), "-2"}},
         gameState},
        {&d, "xpreq set", click(d.Button16), {{d.Edit13, "xpreq", Whole(0, INT32_MAX), "-1"}}, gameState},
        {&d, "refresh rate set", click(d.Button11), Range({{d.Edit11, "editor refresh rate"}}, 1, 60000), {}},
        {&d, "body part set", click(d.Button3), partBoxes, {}},
        {&d, "sprite list save", click(d.Button7), spriteListBoxes, {}},
        {&v, "variable set", click(v.Button2),
         {{v.Edit1, "var id", Whole(0, 1000), "1001"}, {v.Edit2, "value", Whole(INT32_MIN, INT32_MAX), "2147483648"}},
         Unchanged(intvars)},
        {&t, "text save", click(t.Button1), {{t.Edit1, "id", Whole(0, INT32_MAX), "-1"}}, {}},
    };
    // The boxes that hold text (names are checked by the names' test) and the map editor's read-only and hidden ones.
    textBoxes = {m.Edit1, m.Edit2, m.Edit43, m.Edit44, m.Edit23, m.Edit49,
                                     f.Edit8, f.Edit13, f.Edit26, c.LabeledEdit9, c.Edit5, c.Edit2, h.LabeledEdit1,
                                     h.Edit2, h.Edit3, h.Edit13, i.LabeledEdit1, i.LabeledEdit2, i.LabeledEdit3,
                                     p.Edit2, p.Edit3, d.Edit3, d.Edit6, d.Edit10, d.Edit12, t.Edit2};
    return commands;
}

// The commands whose boxes one test types into, so that each test stays short: a group of editors, or a part of
// one editor's; a command with many boxes is cut into parts of about as many boxes each, and a test takes one.
struct TBoxGroup {
    const char* Name;
    std::set<std::string> Commands;
    int32_t Part = 0, Parts = 1;
};

const TBoxGroup cBoxGroups[] = {
    {"MapCellsPart1", {"map save"}, 0, 2},
    {"MapCellsPart2", {"map save"}, 1, 2},
    {"MapLightStartAndFreeSprites", {"player light s", "start and exit set", "free sprite set"}},
    {"MapSaveLightStartAndExit", {"map save (light, start and exit)"}},
    {"LightSourcesPart1", {"write"}, 0, 2},
    {"LightSourcesPart2", {"write"}, 1, 2},
    {"FreeMeshes", {"set", "attach light do", "clone"}},
    {"Cards", {"card save"}},
    {"Characters", {"character save", "wanderer save"}},
    {"ItemsPart1", {"item save"}, 0, 2},
    {"ItemsPart2", {"item save"}, 1, 2},
    {"Perks", {"perk save (bonuses)", "perk save (requirements)"}},
    {"DebugConsoleVariablesAndTexts",
     {"game state set", "xpreq set", "refresh rate set", "body part set", "sprite list save", "variable set",
      "text save"}},
};

class EditorBoxGroup : public EditorBoxes, public ::testing::WithParamInterface<TBoxGroup> {};

} // namespace

TEST_F(EditorBoxes, EveryBoxOfEveryEditorHasItsRangeHere)
{
    std::set<TEdit*> textBoxes;
    const std::vector<TCommandBoxes> commands = Commands(textBoxes);
    CheckEveryBoxIsKnown(commands, textBoxes);
    // And every command's boxes are typed into by the groups' tests: each part of it by one.
    for (const TCommandBoxes& command : commands) {
        std::vector<std::pair<int32_t, int32_t>> parts, whole;
        for (const TBoxGroup& group : cBoxGroups)
            if (group.Commands.contains(command.Command)) parts.emplace_back(group.Part, group.Parts);
        std::sort(parts.begin(), parts.end());
        for (int32_t part = 0; part < (parts.empty() ? 1 : parts[0].second); ++part)
            whole.emplace_back(part, parts.empty() ? 1 : parts[0].second);
        EXPECT_EQ(parts, whole) << command.Command;
    }
}

TEST_P(EditorBoxGroup, EveryValueBoxIsCheckedByItsSaveOrApplyAndRefusedValuesWriteNothing)
{
    const TBoxGroup& group = GetParam();
    std::set<TEdit*> textBoxes;
    std::vector<TCommandBoxes> commands = Commands(textBoxes);
    std::erase_if(commands, [&group](const TCommandBoxes& command) { return !group.Commands.contains(command.Command); });
    ASSERT_EQ(commands.size(), group.Commands.size());
    for (TCommandBoxes& command : commands) {
        const std::size_t count = command.Boxes.size();
        const auto first = command.Boxes.begin();
        command.Boxes = {first + count * group.Part / group.Parts, first + count * (group.Part + 1) / group.Parts};
    }
    CheckRefusals(commands);
}

INSTANTIATE_TEST_SUITE_P(Editors, EditorBoxGroup, ::testing::ValuesIn(cBoxGroups),
                         [](const ::testing::TestParamInfo<TBoxGroup>& group) { return std::string(group.param.Name); });

// A name the game shows is refused by the save when it is empty or blanks, holds a character the game's font does
// not draw (it was dropped in play), or runs off a card's title line; a card's least damage above its most is
// refused too. Nothing is written.
TEST_F(EditorBoxes, NamesTheGameCannotShowAndADamageRangeTheWrongWayRoundAreRefused)
{
    TForm3& c = *cardForm;
    c.Button1->Click();
    TForm4& h = *characters;
    h.Button1->Click();
    TForm7& i = *itemForm;
    i.Button1->Click();
    TForm11& p = *perkForm;
    p.FormShow(&p);
    p.Button2->Click();
    const std::string drawn = "a name of 1 to 20 characters that the game's font draws, without \"/\" or \"\\\", not \".\" or \"..\"";
    struct TCase {
        TEdit* box;
        TButton* save;
        std::string name;
        std::string accepts;
    };
    const TCase cases[] = {
        {c.LabeledEdit9, c.Button2, "Name", drawn},
        {c.LabeledEdit9, c.Button10, "Name", drawn},
        {h.LabeledEdit1, h.Button2, "name", drawn},
        {i.LabeledEdit1, i.Button2, "Name", drawn},
        {p.Edit2, p.Button1, "name", drawn},
    };
    for (const TCase& bad : cases)
        for (const std::string& text : {std::string(), std::string("   "), std::string("Rat \xE5\x8C\x97"),
                                        std::string(504, 'x')}) {
            SCOPED_TRACE(bad.name + " = \"" + text.substr(0, 20) + "\"");
            const std::string kept = bad.box->Text();
            Written();
            bad.box->SetText(text);
            messages.clear();
            bad.save->Click();
            ASSERT_EQ(messages.size(), 1u);
            EXPECT_THAT(messages[0], testing::StartsWith(bad.name + ": " + bad.accepts));
            if (text.find('\xE5') != std::string::npos) {
                EXPECT_THAT(messages[0], testing::HasSubstr("\xE5\x8C\x97"));
            }
            EXPECT_THAT(Written(), testing::IsEmpty());
            bad.box->SetText(kept);
        }

    // An override name of the character and item editors goes with the record, and is checked with it.
    using TOverride = std::tuple<TEdit*, TButton*, const char*>;
    for (const auto& [box, save, name] : {TOverride{h.Edit3, h.Button2, "override"},
                                          TOverride{i.LabeledEdit3, i.Button2, "Override Name"}}) {
        Written();
        box->SetText("\xE5\x8C\x97");
        messages.clear();
        save->Click();
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_THAT(messages[0], testing::StartsWith(std::string(name) + ": "));
        EXPECT_THAT(Written(), testing::IsEmpty());
    }

    c.Edit4->SetText("30");
    c.LabeledEdit3->SetText("20");
    Written();
    messages.clear();
    c.Button2->Click();
    EXPECT_EQ(messages, std::vector<std::string>{"dmg min: a whole number no greater than dmg max (20)"});
    EXPECT_THAT(Written(), testing::IsEmpty());
    c.Edit4->SetText("20");
    c.Button2->Click();
    EXPECT_EQ(messages.back(), "Saved cards/0.crd.");
}

// A value typed in other words than it is stored ("-0", "-0.0", "007", "0.50") shows as stored once its save or set
// has taken it: a box shows what is stored, and the record counts as unchanged.
TEST_F(EditorBoxes, AValueTypedInOtherWordsShowsAsStoredOnceSaved)
{
    TForm2& m = *editor;
    TForm3& c = *cardForm;
    c.Button1->Click();
    TForm6& v = *variables;
    v.Edit1->SetText("3");
    v.Button1->Click();
    m.ComboBox1->SetItemIndex(7);
    m.ComboBox1->OnChange(m.ComboBox1);
    struct TCase {
        TEdit* box;
        std::function<void()> save;
        std::string typed, stored;
    };
    const auto click = [](TButton* button) { return std::function<void()>([button] { button->Click(); }); };
    const auto cardSave = click(c.Button2), spriteSet = click(m.Button7), variableSet = click(v.Button2);
    const TCase cases[] = {
        {c.LabeledEdit1, cardSave, "-0", "0"},  {c.LabeledEdit1, cardSave, "007", "7"},
        {m.Edit21, spriteSet, "-0.0", "0"},     {m.Edit22, spriteSet, "0.50", "0.5"},
        {m.Edit5, [&m] { m.Save1->Click(); }, "007", "7"},
        {v.Edit2, variableSet, "-0", "0"},      {v.Edit2, variableSet, "012", "12"},
    };
    for (const TCase& k : cases) {
        SCOPED_TRACE(k.typed + " saved as " + k.stored);
        k.box->SetText(k.typed);
        k.save();
        EXPECT_FALSE(k.box->Invalid());
        EXPECT_EQ(k.box->Text(), k.stored);
    }
    EXPECT_EQ(intvars[3], 12);
    EXPECT_EQ(levelgrid[edcurx][edcury].power, 7);
    EXPECT_EQ(freesprites[7].diry, 0.5);
    EXPECT_FALSE(std::signbit(freesprites[7].dirx)) << "stored as 0, not -0";
    EXPECT_FALSE(m.MapChanged());
}

// A name that holds an invisible character is refused, saying which, as a number that holds one is: the map's name
// (a zero-width space, a direction mark), a card's name. Nothing is written.
TEST_F(EditorBoxes, ANameWithAnInvisibleCharacterIsRefusedSayingWhich)
{
    TForm2& m = *editor;
    TForm3& c = *cardForm;
    c.Button1->Click();
    struct TCase {
        TEdit* box;
        std::function<void()> save;
        std::string name, text, code;
    };
    const auto click = [](TButton* button) { return std::function<void()>([button] { button->Click(); }); };
    const auto mapSave = [&m] { m.Save1->Click(); };
    const TCase cases[] = {
        {m.Edit49, mapSave, "map name", "Hall\u200B", "U+200B"},
        {m.Edit49, mapSave, "map name", "\u200EHall", "U+200E"},
        {c.LabeledEdit9, click(c.Button2), "Name", "Sl\u200Bash", "U+200B"},
        {c.LabeledEdit9, click(c.Button10), "Name", "Slash\u202E", "U+202E"},
    };
    for (const TCase& k : cases) {
        SCOPED_TRACE(k.name + " " + k.code);
        const std::string kept = k.box->Text();
        Written();
        k.box->SetText(k.text);
        messages.clear();
        k.save();
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_THAT(messages[0], testing::StartsWith(k.name + ": "));
        EXPECT_THAT(messages[0], testing::HasSubstr("invisible character " + k.code));
        EXPECT_TRUE(k.box->Invalid());
        EXPECT_THAT(Written(), testing::IsEmpty());
        k.box->SetText(kept);
    }
}

// A real that needs 16 or 17 digits (a free sprite turned in play: 0.1 + 0.2) shows them: shown and not touched it is
// no change, and the map's save writes it so that it reads back as the same number.
TEST_F(EditorBoxes, ARealShowsTheDigitsThatReadBackAsItAndTheMapSaveKeepsIt)
{
    TForm2& m = *editor;
    const double turned = 0.1 + 0.2, third = -1.0 / 3;
    freesprites[7].dirx = turned;
    freesprites[7].diry = third;
    m.ComboBox1->SetItemIndex(7);
    m.ComboBox1->OnChange(m.ComboBox1);
    ASSERT_EQ(edfsprite, 7);
    EXPECT_EQ(m.Edit21->Text(), "0.30000000000000004");
    EXPECT_EQ(m.Edit22->Text(), "-0.3333333333333333");

    const std::string map = "\\levels\\" + mapid + ".map";
    messages.clear();
    m.Save1->Click();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_THAT(messages[0], testing::StartsWith("save complete"));
    EXPECT_FALSE(m.MapChanged()) << "a value shown and not touched";
    const TLevelData written = ReadMapFile(GamePath(map));
    EXPECT_EQ(written.freesprites[7].dirx, turned);
    EXPECT_EQ(written.freesprites[7].diry, third);
    // Saved again, untouched, the map is the same bytes.
    const std::string bytes = folder.Read("levels/" + mapid + ".map");
    m.Save1->Click();
    EXPECT_EQ(folder.Read("levels/" + mapid + ".map"), bytes);
}

// A start or exit within the map's size is refused in the box that holds the wrong value: the size box when the size
// was made too small for a start that was right (the start box stays as it was, unmarked), the start box when the
// start was typed beyond the size. A mended size clears its mark, and the map saves.
TEST_F(EditorBoxes, ARangeThatAnotherBoxGivesRefusesTheBoxThatHoldsTheWrongValue)
{
    TForm2& m = *editor;
    m.Edit26->SetText("50");
    m.Edit9->SetText("5");
    m.Save1->Click();
    ASSERT_EQ(startx, 5);

    struct TCase {
        TEdit* Width;
        std::string WidthText;
        TEdit* Start;
        std::string StartText;
        TEdit* Named;
        std::string Message;
    };
    const TCase cases[] = {
        {m.Edit26, "0", m.Edit9, "5", m.Edit26,
         "Map width (highest x): a value that keeps start x (5) within its range; with it start x takes a whole "
         "number from 0 to 0"},
        {m.Edit26, "50", m.Edit9, "60", m.Edit9, "start x: a whole number from 0 to 50"},
        {m.Edit26, "10", m.Edit11, "-1", nullptr, ""}, // no exit: -1 fits any size
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Message);
        c.Width->SetText(c.WidthText);
        c.Start->SetText(c.StartText);
        Written();
        messages.clear();
        m.Save1->Click();
        if (!c.Named) {
            EXPECT_THAT(messages, testing::ElementsAre(testing::StartsWith("save complete")));
            continue;
        }
        EXPECT_THAT(messages, testing::ElementsAre(testing::StartsWith(c.Message + ".")));
        EXPECT_THAT(Written(), testing::IsEmpty());
        for (TEdit* box : {c.Width, c.Start}) EXPECT_EQ(box->Invalid(), box == c.Named) << box->Text();
        // Mended, the box named loses its mark and the map saves.
        c.Named->SetText(c.Named == c.Width ? "50" : "5");
        EXPECT_FALSE(c.Named->Invalid());
        messages.clear();
        m.Save1->Click();
        EXPECT_THAT(messages, testing::ElementsAre(testing::StartsWith("save complete")));
        EXPECT_EQ(startx, 5);
    }
}
