#include "UGH_editfields.h"

#include "Dialogs.h"
#include "ExtCtrls.h"
#include "Forms.h"
#include "StringLists.h"
#include "TextEncoding.h"
#include "UGH_data.h"
#include "UGH_unsavedwork.h"

#include "FileUtils.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>

TTimer* MakeShownTimer(TForm& form, uint32_t interval, TNotifyEvent onTimer, TNotifyEvent onShow)
{
    auto* timer = new TTimer(&form);
    timer->SetEnabled(false);
    timer->SetInterval(interval);
    timer->SetOnTimer(std::move(onTimer));
    form.OnShow = [timer, onShow = std::move(onShow)](TObject* Sender) {
        if (onShow) onShow(Sender);
        timer->SetEnabled(true);
    };
    form.OnHide = [timer](TObject*) { timer->SetEnabled(false); };
    return timer;
}

namespace {

TModalResult ShowEditorBox(TMsgDlgType kind, const std::string& text, TMsgDlgButtons buttons = mbsOK,
                           TModalResult answer = mrOk)
{
    TMessageBoxRequest request;
    request.Kind = kind;
    request.Caption = Application ? Application->Title() : std::string();
    request.Text = FitMessageText(text);
    request.Buttons = buttons;
    request.Default = answer;
    return ShowMessageBox(request);
}

} // namespace

bool EditorCommand(const std::function<void()>& command)
{
    try {
        command();
        return true;
    } catch (const EAbort&) {
    } catch (const Exception& e) {
        ShowEditorBox(mtError, e.Message());
    }
    return false;
}

void EditorNote(const std::string& text, TMsgDlgType kind) { ShowEditorBox(kind, text); }

TModalResult EditorAsk(const std::string& question, TMsgDlgButtons buttons, TModalResult answerWithoutUser)
{
    return ShowEditorBox(mtConfirmation, question, buttons, answerWithoutUser);
}

bool MaySaveOver(const std::string& what)
{
    return EditorAsk(what + " exists already: replace it with what the editor shows?", mbsYesNo, mrNo) == mrYes;
}

std::string ShownDataPath(const std::string& fileName)
{
    if (fileName.starts_with('\\')) {
        std::string shown = fileName.substr(1);
        std::replace(shown.begin(), shown.end(), '\\', '/');
        return shown;
    }
    std::filesystem::path path = std::filesystem::path(fileName).lexically_normal();
    const std::filesystem::path relative =
        path.lexically_relative(std::filesystem::path(GamePath("")).lexically_normal());
    if (!relative.empty() && *relative.begin() != "..") path = relative;
    return path.generic_string();
}

void ConfirmSaved(const std::vector<std::string>& fileNames)
{
    std::string text = "Saved ";
    for (std::size_t i = 0; i < fileNames.size(); ++i)
        text += (i == 0 ? "" : i + 1 == fileNames.size() ? " and " : ", ") + ShownDataPath(fileNames[i]);
    ShowEditorBox(mtInformation, text + ".");
}

namespace {

TTakeWhatHolds* gTakeWhatHolds = nullptr;

} // namespace

TTakeWhatHolds::TTakeWhatHolds() : FBefore(gTakeWhatHolds) { gTakeWhatHolds = this; }

TTakeWhatHolds::~TTakeWhatHolds() { gTakeWhatHolds = FBefore; }

TTakeWhatHolds* TTakeWhatHolds::Current() { return gTakeWhatHolds; }

void TTakeWhatHolds::Refused(const std::string& refusal)
{
    if (std::find(FRefusals.begin(), FRefusals.end(), refusal) == FRefusals.end()) FRefusals.push_back(refusal);
}

void RefuseBox(TEdit& box, const std::string& name, const std::string& accepts)
{
    box.SetInvalid(accepts);
    throw EEditorInput(name + ": " + accepts);
}

namespace {

// What a box of the range takes: "a whole number", or "a whole number from <lo> to <hi>".
std::string RangeAccepts(TBoxRange range)
{
    if (range.Lo == INT32_MIN && range.Hi == INT32_MAX) return "a whole number";
    return "a whole number from " + IntToStr(range.Lo) + " to " + IntToStr(range.Hi);
}

} // namespace

bool TextNumber(const std::string& text, TBoxRange range, int32_t& value)
{
    int32_t read = 0;
    if (!TryStrToInt(text, read) || read < range.Lo || read > range.Hi) return false;
    value = read;
    return true;
}

TBoxRange FileRange(TNumberFile file, std::string_view member)
{
    const TNumberField* field = FindNumberField(file, member);
    return field ? TBoxRange{field->Low, field->High} : TBoxRange{};
}

int32_t BoxNumber(TEdit& box, const std::string& name, TBoxRange range)
{
    int32_t value = 0;
    if (!TextNumber(box.Text(), range, value)) RefuseBox(box, name, RangeAccepts(range));
    return value;
}

int32_t BoxNumber(TEdit& box, const std::string& name, int32_t lo, int32_t hi)
{
    return BoxNumber(box, name, TBoxRange{lo, hi});
}

int32_t BoxNumber(TEdit& box, const std::string& name) { return BoxNumber(box, name, TBoxRange{}); }

int32_t BoxNumber(TEdit& box, const std::string& name, TBoxChoice choice)
{
    int32_t value = 0;
    if (!TryStrToInt(box.Text(), value) || !choice.Fits(value)) RefuseBox(box, name, choice.Accepts);
    return value;
}

double BoxReal(TEdit& box, const std::string& name, TRealRange range)
{
    double value = 0;
    const bool any = range.Lo == TRealRange{}.Lo && range.Hi == TRealRange{}.Hi;
    // A NaN lies in no range.
    if (!TryStrToFloat(box.Text(), value) || !(value >= range.Lo && value <= range.Hi))
        RefuseBox(box, name, any ? "a number" : "a number from " + FloatToStr(range.Lo) + " to " + FloatToStr(range.Hi));
    return value;
}

std::string SingleToStr(float value) { return Format("%.7g", {static_cast<double>(value)}); }

std::string NumberedLine(int32_t i, const std::string& name)
{
    return name.empty() ? IntToStr(i) : IntToStr(i) + ") " + name;
}

bool IsPlainName(std::string_view name)
{
    if (name.empty() || name == "." || name == "..") return false;
    return std::none_of(name.begin(), name.end(), [](char c) {
        return c == '/' || c == '\\' || static_cast<unsigned char>(c) < ' ';
    });
}

namespace {

const char* const cPlainNameHint = "a plain name (no \"/\" or \"\\\", not \".\" or \"..\")";

} // namespace

std::string BoxPlainName(TEdit& box, const std::string& name)
{
    if (!IsPlainName(box.Text())) RefuseBox(box, name, cPlainNameHint);
    return box.Text();
}

std::string PlainNameOf(const std::string& text, const std::string& name)
{
    if (IsPlainName(text)) return text;
    throw EEditorInput(name + ": " + cPlainNameHint);
}

bool GameFontDraws(char32_t c) { return c >= U' ' && c <= U'\u2014'; }

namespace {

// The first character of text that the game's fonts do not draw, or "" when they draw them all; length counts the
// characters.
std::string UndrawnCharacter(std::string_view text, int32_t& length)
{
    length = 0;
    for (std::size_t pos = 0; pos < text.size(); ++length) {
        const std::size_t start = pos;
        if (!GameFontDraws(NextUtf8CodePoint(text, pos))) return std::string(text.substr(start, pos - start));
    }
    return {};
}

} // namespace

bool IsShownName(std::string_view text, int32_t mostCharacters)
{
    int32_t length = 0;
    return text.find_first_not_of(" \t") != std::string_view::npos && UndrawnCharacter(text, length).empty() &&
           (mostCharacters <= 0 || length <= mostCharacters);
}

std::string BoxShownName(TEdit& box, const std::string& name, int32_t mostCharacters)
{
    const std::string& text = box.Text();
    if (IsShownName(text, mostCharacters)) return text;
    std::string accepts = mostCharacters > 0 ? "a name of 1 to " + IntToStr(mostCharacters) +
                                                   " characters that the game's font draws"
                                             : "a name that is not empty, of characters the game's font draws";
    int32_t length = 0;
    if (const std::string undrawn = UndrawnCharacter(text, length); !undrawn.empty())
        accepts += " (not \"" + undrawn + "\")";
    RefuseBox(box, name, accepts);
}

std::vector<std::string> ReadDataLines(const std::string& relativePath, const std::string& language)
{
    TLineBuffer buffer;
    buffer.LoadFromFile(GamePath(relativePath), LanguageCodePage(language));
    std::vector<std::string> lines;
    lines.reserve(static_cast<std::size_t>(buffer.Count()));
    for (int line = 0; line < buffer.Count(); ++line) lines.emplace_back(buffer.Line(line));
    return lines;
}

void AssignLines(TStrings& lines, const std::vector<std::string>& text)
{
    lines.BeginUpdate();
    lines.Clear();
    for (const std::string& line : text) lines.Add(line);
    lines.EndUpdate();
}

void LoadDataLines(TStrings& lines, const std::string& relativePath, const std::string& language)
{
    AssignLines(lines, ReadDataLines(relativePath, language));
}

void SaveDataLines(const TStrings& lines, const std::string& relativePath)
{
    TLineBuffer buffer;
    for (int line = 0; line < lines.Count(); ++line) buffer.WriteTextLine(lines.Get(line));
    buffer.SaveToFile(GamePath(relativePath));
}

void SaveDataLine(const std::string& text, const std::string& relativePath)
{
    TLineBuffer buffer;
    buffer.WriteTextLine(text);
    buffer.SaveToFile(GamePath(relativePath));
}

void WriteAllOrNone(const std::vector<std::pair<std::string, std::function<void()>>>& writes)
{
    // What each file held before its write: nothing when it was not there.
    std::vector<std::pair<std::string, std::optional<std::string>>> before;
    try {
        for (const auto& [relativePath, write] : writes) {
            const std::string path = GamePath(relativePath);
            std::optional<std::string> old;
            std::error_code ignored;
            // A folder in a file's place is no old content: its write fails and nothing is there to put back.
            if (std::ifstream in{path, std::ios::binary}; in && std::filesystem::is_regular_file(path, ignored))
                old.emplace(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
            before.emplace_back(path, std::move(old));
            write();
        }
    } catch (...) {
        // The file whose write failed is whole (old or new) as the writes replace files whole; it is put back too.
        for (const auto& [path, old] : before) {
            std::error_code ignored;
            try {
                if (old) ReplaceFileAtomically(path, *old);
                else std::filesystem::remove(path, ignored);
            } catch (const std::exception&) {
                // The first failure is the one the user hears of.
            }
        }
        throw;
    }
}

int32_t LongestLineLength(const TStrings& lines)
{
    int32_t longest = 0;
    for (int line = 0; line < lines.Count(); ++line) {
        const std::string text = lines.Get(line);
        int32_t length = 0;
        for (std::size_t pos = 0; pos < text.size(); ++length) NextUtf8CodePoint(text, pos);
        longest = std::max(longest, length);
    }
    return longest;
}

bool TakeBoxNumber(TEdit& box, int32_t& value, TBoxRange range)
{
    if (TextNumber(box.Text(), range, value)) return true;
    if (!box.Invalid()) box.SetInvalid(RangeAccepts(range));
    return false;
}

void ShowItemIndex(TComboBox& box, int32_t value)
{
    box.SetItemIndex(value >= 0 && value < box.Items()->Count() ? value : -1);
}

std::vector<std::string> MemoLines(const TMemo& memo)
{
    std::vector<std::string> lines;
    const TStrings& shown = *memo.Lines();
    lines.reserve(static_cast<std::size_t>(shown.Count()));
    for (int line = 0; line < shown.Count(); ++line) lines.push_back(shown.Get(line));
    return lines;
}

namespace {

std::string NumberedFile(const char* folder, int32_t id, const char* ext)
{
    return std::string(folder) + IntToStr(id) + ext;
}

// The first id from 0 without a file of the kind: the game reads the records before it.
int32_t FirstMissingRecord(const TRecordKind& kind)
{
    int32_t id = 0;
    while (id <= 1000 && DataFileExists(GamePath(kind.File(id)))) ++id;
    return id;
}

} // namespace

const TRecordKind cCardKind{"card", [](int32_t id) { return NumberedFile("\\cards\\", id, ".crd"); }, true};
const TRecordKind cItemKind{"item", [](int32_t id) { return NumberedFile("\\items\\", id, ".lot"); }, false};
const TRecordKind cPerkKind{"perk", [](int32_t id) { return NumberedFile("\\perks\\p_", id, ".prk"); }, false};
const TRecordKind cMonsterKind{"monster", [](int32_t id) { return NumberedFile("\\monsters\\", id, ".mon"); },
                               true};

bool GameReadsRecord(const TRecordKind& kind, int32_t id)
{
    if (id < 0) return false;
    TDataFolderPass pass;
    return kind.InARow ? id < FirstMissingRecord(kind) : DataFileExists(GamePath(kind.File(id)));
}

void CheckSavedId(const TRecordKind& kind, int32_t id, TEdit& box, const std::string& name)
{
    if (!kind.InARow) return;
    TDataFolderPass pass;
    const int32_t next = FirstMissingRecord(kind);
    if (id <= next) return;
    RefuseBox(box, name,
              std::string("an id the game reads: it reads ") + kind.Name + "s from 0 up to the first missing one, so " +
                  IntToStr(next) + " is the next new " + kind.Name);
}

void RefuseMissingRecord(TEdit& box, const std::string& name, const TRecordKind& kind, int32_t id)
{
    RefuseBox(box, name,
              std::string("the id of a ") + kind.Name + " the game reads, or -1 for none: there is no " + kind.Name +
                  " " + IntToStr(id));
}
