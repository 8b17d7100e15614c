// The request queue: every message, question and offer the game puts in front of the player waits in rfqueue and
// is shown one at a time; the answer to the request on screen carries out what its case means.
#include "UGH_main.h"
#include "UGH_journal.h"

#include "GLWindowsFont.h"
#include "GLCoordinates.h"
#include "GLHUDObjects.h"
#include "UGH_data.h"
#include "UGH_log.h"
#include "Dialogs.h"
#include "SysUtils.h"

#include <algorithm>
#include <array>
#include <optional>

std::string rftitle, rftext, rfimg;
int32_t rftype = 0, rfcase = 0, rfpos = 0;
int32_t choicevalue = 0;
std::string choicescript;
int32_t jpage = 0;

namespace {

// The journal's pages as they show, its header as wide as it gets, and the width of its box, its widest page: for
// the page last queued, known by its text as shown.
std::vector<std::string> jtexts;
int32_t jwidth = 0;
std::string jwidthtext;

} // namespace

namespace {

// The title of a request asked without one.
constexpr std::string_view cRequestTitle = "Mirefall";

// The characters that end a name token.
constexpr std::string_view cTokenDelimiters = " ,;:\"`*!@#$%^&()-_+=|/?\\.";

// Characters, not bytes: a UTF-8 continuation byte adds none.
std::size_t CharacterCount(std::string_view text)
{
    return static_cast<std::size_t>(
        std::count_if(text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

} // namespace

namespace {

// The name typed; line breaks typed into it go. A name of blanks alone keeps the one before: the texts name the
// player, and his hand is told from a monster's by it.
void TakeName(TForm1&, int32_t)
{
    std::string name = rftext;
    std::erase_if(name, [](char c) { return c == '\r' || c == '\n'; });
    if (name.find_first_not_of(" \t") != std::string::npos) player.name = name;
    uirefresh = true;
}

// The offer of a species: angel (intelligence), demon (strength) or undead (endurance).
void TakeSpecies(TForm1& form, int32_t rcase)
{
    int32_t& base = rcase == 20 ? player.bint : rcase == 21 ? player.bstr : player.bend;
    AddInRange(base, TNumberFile::Save, rcase == 20 ? "bint" : rcase == 21 ? "bstr" : "bend", 20);
    player.spec = rcase - 19;
    form.ShowRequestForm(strarr[98], strarr[102], 0, 1, 0, "");
}

void TakeElement(TForm1& form, int32_t rcase)
{
    player.element = rcase - 39;
    form.ShowRequestForm(strarr[363], strarr[361] + " " + TForm1::GetElName(player.element, strarr) + ".", 0, 1, 0, "");
}

// Every case a request is shown with, and what its OK does besides closing it (none: nothing more).
struct TRequestKind {
    int32_t First, Last;
    void (*OK)(TForm1& form, int32_t rcase);
};
const TRequestKind cRequestKinds[] = {
    {0, 0, TakeName},
    {1, 1, nullptr},  // a message
    {3, 3, [](TForm1& form, int32_t) { form.ChangeLevelNormally(); }},
    {5, 5, nullptr},  // a card gained
    {10, 10, nullptr}, // a scroll
    {11, 11, nullptr}, // a picture
    {20, 22, TakeSpecies},
    {cChoiceCase, cChoiceCase, nullptr}, // answered by its choice buttons alone
    {30, 30, [](TForm1& form, int32_t) { if (form.MayExit()) form.ExitGame(); }},
    {39, 43, TakeElement},
    {44, 44, nullptr}, // a journal page
    {99, 99, nullptr}, // an item gained
};

const TRequestKind* RequestKind(int32_t rcase)
{
    for (const TRequestKind& kind : cRequestKinds)
        if (kind.First <= rcase && rcase <= kind.Last) return &kind;
    return nullptr;
}

} // namespace

std::string TForm1::preparerftext(const std::string& txt)
{
    std::string result;
    result.reserve(txt.size());
    std::size_t i = 0;
    while (i < txt.size()) {
        if (txt[i] != '@') {
            result += txt[i++];
            continue;
        }
        const std::size_t end = txt.find_first_of(cTokenDelimiters, i + 1);
        const std::string_view token = std::string_view(txt).substr(i, end == std::string::npos ? end : end - i);
        if (token == "@PlName") {
            result += player.name;
        } else {
            result += token;
        }
        if (end == std::string::npos) break;
        // The delimiter that ended the token is copied as it is, even an at sign.
        result += txt[end];
        i = end + 1;
    }
    return result;
}

std::string_view LongestLine(std::string_view text)
{
    std::string_view longest;
    std::size_t longestCount = 0;
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find_first_of("\r\n", start);
        if (end == std::string_view::npos) end = text.size();
        const std::string_view line = text.substr(start, end - start);
        const std::size_t count = CharacterCount(line);
        if (count > longestCount) {
            longest = line;
            longestCount = count;
        }
        start = end + 1;
    }
    return longest;
}

std::string NameEntryText(const std::string& name)
{
    const std::size_t underscores = std::max<std::size_t>(CharacterCount(name) + 3, 13);
    return name + "|\r\n" + std::string(underscores, '_');
}

int32_t TForm1::GetRfWidth(const std::string& text)
{
    return GLWindowsBitmapFont2->CalcStringWidth(LongestLine(text)) + 80;
}

void TForm1::ShowRequestForm(const std::string& rttl, const std::string& rtext, int32_t rtype, int32_t rcase,
                             int32_t rpos, const std::string& rimg)
{
    // A request already on screen or waiting is not asked twice: a key held or pressed again (a save refused,
    // a locked door) would pile up forms the player must answer one by one.
    const auto same = [&](const std::string& title, const std::string& text, int32_t type, int32_t fcase, int32_t pos,
                          const std::string& img) {
        return title == rttl && text == rtext && type == rtype && fcase == rcase && pos == rpos && img == rimg;
    };
    if (!RequestKind(rcase)) {
        GameLog("Request of unknown case " + std::to_string(rcase) + " refused: \"" + rttl + "\"");
        return;
    }
    if (rfmode && rfcase != 0 && same(rftitle, rftext, rftype, rfcase, rfpos, rfimg)) return;
    for (int32_t k = 1; k <= rfqueue.High(); ++k) {
        rqftp& slot = rfqueue[k];
        if (slot.active && same(slot.ttl_text, slot.main_text, slot.tp, slot.fcase, slot.pos, slot.img)) return;
        if (slot.active) continue;
        slot.active = true;
        slot.ttl_text = rttl;
        slot.main_text = rtext;
        slot.tp = rtype;
        slot.fcase = rcase;
        slot.pos = rpos;
        slot.img = rimg;
        return;
    }
    GameLog("Request refused, all " + std::to_string(rfqueue.High()) + " queue slots are waiting: \"" + rttl + "\"");
}

void TForm1::DisplayRequestForm()
{
    // The form's layer draws its children in order, the form over the darkening and under its own buttons, which
    // moving it to the layer's end would hide.
    rfmode = true;
    const rqftp& first = rfqueue[1];
    // Every request shows a title: one asked without shows the game's name, as a message box does.
    rftitle = first.ttl_text.empty() ? std::string(cRequestTitle) : first.ttl_text;
    rftext = preparerftext(first.main_text);
    rfcase = first.fcase;
    rftype = first.tp;
    rfpos = first.pos;
    rfimg = first.img;
    // Every waiting request moves down one slot; the slot past the table counts as free.
    for (int32_t k = 1; k <= rfqueue.High(); ++k) {
        rqftp& slot = rfqueue[k];
        if (k == rfqueue.High()) {
            slot.active = false;
            break;
        }
        const rqftp& next = rfqueue[k + 1];
        slot.ttl_text = next.ttl_text;
        slot.main_text = next.main_text;
        slot.fcase = next.fcase;
        slot.tp = next.tp;
        slot.pos = next.pos;
        slot.active = next.active;
        slot.img = next.img;
        if (!next.active) break;
    }
    // Laid out at once on the view as it is now: the buttons placed later in the frame stand around this form, not
    // where the one before stood.
    ProcessRequestForm();
}

std::vector<int32_t> RequestCases()
{
    std::vector<int32_t> cases;
    for (const TRequestKind& kind : cRequestKinds)
        for (int32_t rcase = kind.First; rcase <= kind.Last; ++rcase) cases.push_back(rcase);
    return cases;
}

void TForm1::RequestFormOK()
{
    // Only the request on screen is answered: a stale case must not act twice. A choice is answered by its own
    // buttons, never by OK.
    if (!rfmode || rfcase == cChoiceCase) return;
    const TRequestKind* kind = RequestKind(rfcase);
    if (kind && kind->OK) kind->OK(*this, rfcase);
    rfmode = false;
}

namespace {

// The form shown has a Cancel, its second button; a choice has neither OK nor Cancel.
bool RequestFormHasCancel()
{
    return rfmode && rfcase != cChoiceCase && rftype != 0;
}

// A notice: its one button, OK, only closes it (a message, a find, the "Saved" notice, a death's words).
bool RequestFormIsNotice()
{
    const TRequestKind* kind = RequestKind(rfcase);
    return rfmode && rfcase != cChoiceCase && rftype == 0 && kind && !kind->OK;
}

// The form's buttons by their roles: the default is the button drawn lit; the cancel is Cancel where the form shows
// it, and a notice's OK. Any other form waits for its answer (its OK may take a name, a species, a reward: no way
// back).
TFormRoles<int32_t> RequestFormRoles()
{
    TFormRoles<int32_t> roles;
    if (const int32_t lit = RequestFormDefault(); lit != -1) roles.Default = lit;
    if (RequestFormHasCancel())
        roles.Cancel = 49;
    else if (RequestFormIsNotice())
        roles.Cancel = 48;
    return roles;
}

} // namespace

int32_t RequestFormKeyedButton(TFormKey key) { return KeyedButton(RequestFormRoles(), key).value_or(-1); }

int32_t RequestFormDefault()
{
    if (!rfmode) return -1;
    const int32_t under = getbutundercursor(curmx, curmy);
    if (IsRequestFormButton(under)) return under;
    return rfcase == cChoiceCase ? -1 : 48;
}

void TForm1::RequestFormReturn() { ClickGButton(RequestFormKeyedButton(fkReturn)); }

void TForm1::RequestFormEscape() { ClickGButton(RequestFormKeyedButton(fkEscape)); }

void TForm1::RequestFormSecond()
{
    rfmode = false;
}

void TForm1::RequestFormChoice(int32_t k)
{
    choicevalue = k;
    rfmode = false;
    RunScriptFile("\\scripts\\" + choicescript + ".txt");
}

bool IsRequestFormButton(int32_t id)
{
    return (id >= 40 && id <= 45) || id == 48 || id == 49 || (id >= 55 && id <= 58);
}

bool TForm1::RequestFormButton(int32_t id)
{
    static constexpr std::array<int32_t, 4> cPageSteps{1, -1, 10, -10}; // buttons 55..58
    if (id >= 40 && id <= 45) {
        RequestFormChoice(id - 40);
    } else if (id == 48) {
        RequestFormOK();
    } else if (id == 49) {
        RequestFormSecond();
    } else if (id >= 55 && id <= 58) {
        // The page shown goes first, then the one queued shows on the next frame.
        rfmode = false;
        ChangeJPage(cPageSteps[static_cast<std::size_t>(id - 55)]);
    } else {
        return false;
    }
    return true;
}

void TForm1::PlaceRequestFormButtons()
{
    const auto place = [](int32_t id, double x, double y, bool visible) {
        gamebutton& button = gbuttons[id];
        button.x = static_cast<int32_t>(Round(x));
        button.y = static_cast<int32_t>(Round(y));
        button.visible = visible;
    };
    const auto hide = [](int32_t first, int32_t last) {
        for (int32_t id = first; id <= last; ++id) gbuttons[id].visible = false;
    };
    if (!rfmode) {
        hide(40, 45);
        hide(48, 49);
        // The journal's paging goes with its page: left shown, it would page a closed journal.
        hide(55, 58);
        return;
    }
    const double x = reqform->Position()->X(), y = reqform->Position()->Y();
    const double w = reqform->Width(), h = reqform->Height();
    const bool choice = rfcase == cChoiceCase;
    place(48, x + w / 2 - 70 - 5, y + h / 2 + 5, !choice);
    place(49, x - w / 2 + 70 + 5, y + h / 2 + 5, RequestFormHasCancel());
    if (rfcase == 44) {
        place(55, x + w / 2 + 70 + 5, y, true);
        place(56, x - w / 2 - 70 - 5, y, true);
        place(57, x + w / 2 + 70 + 5, y + 35 + 5, true);
        place(58, x - w / 2 - 70 - 5, y + 35 + 5, true);
    } else {
        hide(55, 58);
    }
    if (choice) FitChoiceTexts();
    for (int32_t k = 0; k <= 5; ++k)
        place(40 + k, scrw / 2.0, y + h / 2 + 60.0 * (k + 1), choice && gbuttons[40 + k].caption != "-");
}

int32_t WidestLine(TGLCustomBitmapFont& font, std::string_view text)
{
    int32_t widest = 0;
    for (size_t start = 0; start <= text.size();) {
        const size_t end = std::min(text.find_first_of("\r\n", start), text.size());
        widest = std::max(widest, font.CalcStringWidth(text.substr(start, end - start)));
        start = end + 1;
    }
    return widest;
}

namespace {

// A choice button is 600 pixels wide while its text fits with this much room; the buttons of a choice widen
// together for a wider text, up to the view's width less a margin on each side.
constexpr int32_t cChoiceWidth = 600, cChoicePadding = 40, cChoiceMargin = 20;

} // namespace

void TForm1::FitChoiceTexts()
{
    if (!GLWindowsBitmapFont2) return;
    TGLCustomBitmapFont& font = *GLWindowsBitmapFont2;
    int32_t widest = 0;
    for (int32_t id = 40; id <= 45; ++id)
        if (gbuttons[id].caption != "-") widest = std::max(widest, WidestLine(font, gbuttons[id].caption));
    const int32_t room = std::max(scrw - 2 * cChoiceMargin, 2 * cChoicePadding);
    const int32_t width = std::min(std::max(widest + cChoicePadding, cChoiceWidth), room);
    for (int32_t id = 40; id <= 45; ++id) {
        gamebutton& button = gbuttons[id];
        button.w = width;
        // Wrapped once, the text fits from then on and is left as it is.
        if (button.caption != "-" && WidestLine(font, button.caption) > width - cChoicePadding)
            button.caption = WrapToWidth(button.caption, width - cChoicePadding,
                                         [&font](std::string_view line) { return font.CalcStringWidth(line); });
    }
}

// ---- Journal ----

namespace {

std::string JournalFile(int32_t n)
{
    return GamePath("\\text\\" + lng + "\\journal\\jrn_" + std::to_string(n) + ".txt");
}

} // namespace

std::string getjrntext(int32_t n)
{
    TLineBuffer lines;
    lines.LoadFromFile(JournalFile(n));
    return lines.Text();
}

void TForm1::ClearJournal()
{
    jseq.assign(1, 0);
}

bool TForm1::CheckJournalUnlocked(int32_t j)
{
    return std::find(jseq.begin(), jseq.end(), j) != jseq.end();
}

void TForm1::UpdateJournal(int32_t j)
{
    if (CheckJournalUnlocked(j)) return;
    // An entry is a page the journal shows: one that a saved game cannot hold, or that has no page, is not added.
    const TNumberField& range = *FindNumberField(TNumberFile::Save, "jseq");
    if (!range.Contains(j) || !DataFileExists(JournalFile(j))) {
        GameLog(Format("Journal entry %d is not added: it has no page (%s) or lies outside %d..%d",
                       {j, JournalFile(j), range.Low, range.High}));
        return;
    }
    jseq.push_back(j);
    ShowRequestForm(strarr[389], strarr[390], 0, 1, 0, "");
}

namespace {

// The page of entry n, or what keeps it from showing; logged when shown (logged), not when only measured.
std::string JournalPage(int32_t n, bool logged)
{
    try {
        return getjrntext(n);
    } catch (const EGameDataError& e) {
        if (logged) GameLog("Journal: " + e.Message());
        return e.Message();
    }
}

} // namespace

void TForm1::OpenJPos(int32_t p, const std::string& note)
{
    if (jseq.empty()) ClearJournal();
    const std::string count = std::to_string(jseq.size());
    const auto header = [&](const std::string& page, const std::string& with) {
        return strarr[391] + " " + page + "/" + count + (with.empty() ? "" : "   " + with);
    };
    // Every page measured as it shows, the player's name put in, in pixels: a line of fewer characters may be the
    // wider one. The header is measured with the widest page number and note it can carry.
    TGLCustomBitmapFont* font = GLWindowsBitmapFont2;
    const auto widest = [font](const std::string& text) { return font ? WidestLine(*font, text) : 0; };
    const std::string longestNote = widest(strarr[437]) > widest(strarr[438]) ? strarr[437] : strarr[438];
    jtexts.clear();
    jwidth = 0;
    for (const int32_t n : jseq) {
        jtexts.push_back(preparerftext(header(count, longestNote) + "\r\n\r\n" + JournalPage(n, false)));
        jwidth = std::max(jwidth, widest(jtexts.back()) + 80);
    }
    const std::string text = header(std::to_string(p + 1), note) + "\r\n\r\n" + JournalPage(jseq[p], true);
    jwidthtext = preparerftext(text);
    ShowRequestForm(strarr[389], text, 1, 44, 0, "");
}

void TForm1::ChangeJPage(int32_t k)
{
    if (jseq.empty()) ClearJournal();
    const int32_t count = static_cast<int32_t>(jseq.size());
    jpage += k;
    // Paging wraps round at either end, and the page says so.
    std::string note;
    if (k < 0 && jpage < 0) {
        jpage = count - 1;
        note = strarr[438];
    }
    if (k > 0 && jpage > count - 1) {
        jpage = 0;
        note = strarr[437];
    }
    OpenJPos(jpage, note);
}

int32_t TForm1::RequestWidth()
{
    return JournalTexts().empty() ? GetRfWidth(rftext) : jwidth;
}

const std::vector<std::string>& JournalTexts()
{
    static const std::vector<std::string> none;
    return rfmode && rfcase == 44 && rftext == jwidthtext ? jtexts : none;
}

int32_t JournalLineCount(TGLCustomBitmapFont& font, int32_t width)
{
    // Wrapped again only when the pages or the width change, not every frame.
    static std::vector<std::string> counted;
    static int32_t countedWidth = -1, lines = 0;
    if (counted == jtexts && countedWidth == width) return lines;
    counted = jtexts;
    countedWidth = width;
    lines = 0;
    const auto lineWidth = [&font](std::string_view line) { return font.CalcStringWidth(line); };
    for (const std::string& text : jtexts) {
        const std::string wrapped = width > 0 && WidestLine(font, text) > width ? WrapToWidth(text, width, lineWidth) : text;
        lines = std::max(lines, static_cast<int32_t>(1 + std::count(wrapped.begin(), wrapped.end(), '\n')));
    }
    return lines;
}

void TForm1::OpenJournal()
{
    // At the news: the page last added, which the notice "journal updated" sends the player to read.
    if (jseq.empty()) ClearJournal();
    jpage = static_cast<int32_t>(jseq.size()) - 1;
    OpenJPos(jpage);
}

// ---- Credits ----

std::vector<std::string> CreditPages(std::string_view text)
{
    TLineBuffer lines;
    lines.SetText(std::string(text), "");
    std::vector<std::string> pages;
    std::string page;
    for (int line = 0; line < lines.Count(); ++line) {
        page += lines.Line(line);
        page += "\r\n";
        if ((line + 1) % cCreditLines == 0) {
            pages.push_back(std::move(page));
            page.clear();
        }
    }
    if (lines.Count() % cCreditLines != 0) pages.push_back(std::move(page));
    return pages;
}

void TForm1::ShowCredits()
{
    const std::string fileName = GamePath("\\text\\credits.txt");
    std::vector<std::string> pages;
    try {
        TLineBuffer lines;
        lines.LoadFromFile(fileName);
        pages = CreditPages(lines.Text());
    } catch (const EGameDataError& e) {
        GameLog("Credits: " + e.Message());
        pages.assign(1, e.Message());
    }
    for (const std::string& page : pages) ShowRequestForm(strarr[398], page, 0, 10, 0, "");
}
