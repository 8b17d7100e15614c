/*
 * Keeps the dialog hooks behind one lock and shows each dialog through its hook; without a hook it
 * writes a line to stderr and gives the caller's default answer. Each Show function copies its
 * hook under the lock, then calls the copy outside the lock through Shown, which counts the dialog
 * open for DialogOpen while the hook runs. Because the lock is not held during the call, a hook
 * may install hooks or show another dialog. The filter, role, caption and wrapping helpers work on
 * their arguments alone and share no state.
 */
#include "Dialogs.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <mutex>

namespace {

std::mutex gHookLock;
TMessageBoxHook gMessageBoxHook;
TSavePictureDialogHook gSavePictureDialogHook;
TFileDialogHook gFileDialogHook;
TInputQueryHook gInputQueryHook;
TFontDialogHook gFontDialogHook;

// The copy is taken under the lock, so a Set on another thread cannot replace the function while
// it is being called.
template <class H> H CurrentHook(const H& hook)
{
    std::lock_guard<std::mutex> guard(gHookLock);
    return hook;
}

// The dialogs waiting for their answer now (DialogOpen).
std::atomic<int> gDialogsOpen{0};

// The hook called as the dialog it shows, counted open until it answers (or throws).
template <class H, class... A> auto Shown(const H& hook, A&&... args)
{
    struct TOpen {
        TOpen() { ++gDialogsOpen; }
        ~TOpen() { --gDialogsOpen; }
    } open;
    return hook(std::forward<A>(args)...);
}

// Every separator splits, and empty parts are kept: "a||b" on '|' gives "a", "" and "b", and ""
// gives one empty part. ParseDialogFilter needs the empty parts so that descriptions and patterns
// stay paired.
std::vector<std::string> Split(const std::string& text, char separator)
{
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;) {
        const size_t end = text.find(separator, start);
        parts.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos) return parts;
        start = end + 1;
    }
}

// Adds the default extension to a name whose last part has no dot.
std::string WithDefaultExt(const std::string& name, const std::string& defaultExt)
{
    if (defaultExt.empty()) return name;
    // Only a dot after the last slash counts: "saves.d/game" with "map" becomes
    // "saves.d/game.map", while "game.txt" stays as it is.
    const size_t slash = name.find_last_of('/');
    const size_t dot = name.find_last_of('.');
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) return name;
    return name + "." + defaultExt;
}

} // namespace

void SetMessageBoxHook(TMessageBoxHook hook)
{
    std::lock_guard<std::mutex> guard(gHookLock);
    gMessageBoxHook = std::move(hook);
}

void SetSavePictureDialogHook(TSavePictureDialogHook hook)
{
    std::lock_guard<std::mutex> guard(gHookLock);
    gSavePictureDialogHook = std::move(hook);
}

void SetFileDialogHook(TFileDialogHook hook)
{
    std::lock_guard<std::mutex> guard(gHookLock);
    gFileDialogHook = std::move(hook);
}

void SetInputQueryHook(TInputQueryHook hook)
{
    std::lock_guard<std::mutex> guard(gHookLock);
    gInputQueryHook = std::move(hook);
}

void SetFontDialogHook(TFontDialogHook hook)
{
    std::lock_guard<std::mutex> guard(gHookLock);
    gFontDialogHook = std::move(hook);
}

std::vector<TDialogFilterEntry> ParseDialogFilter(const std::string& Filter)
{
    std::vector<TDialogFilterEntry> entries;
    if (Filter.empty()) return entries;
    const std::vector<std::string> parts = Split(Filter, '|');
    // Even parts are descriptions and odd parts their patterns. For "Maps|*.map;;*.mp|All", Maps
    // gets *.map and *.mp (the empty pattern is dropped), and the trailing All, which has no
    // patterns part, gets "*".
    for (size_t i = 0; i < parts.size(); i += 2) {
        TDialogFilterEntry entry{parts[i], {}};
        if (i + 1 < parts.size())
            for (std::string& pattern : Split(parts[i + 1], ';'))
                if (!pattern.empty()) entry.Patterns.push_back(std::move(pattern));
        if (entry.Patterns.empty()) entry.Patterns.push_back("*");
        entries.push_back(std::move(entry));
    }
    return entries;
}

bool ShowFileDialog(const TFileDialogRequest& request, std::string& chosenName)
{
    const TFileDialogHook hook = CurrentHook(gFileDialogHook);
    std::string name;
    if (!hook) {
        std::fprintf(stderr, "File dialog \"%s\" cancelled: no user interface\n", request.Title.c_str());
        return false;
    }
    // An empty name counts as a cancel even when the hook answers true, so chosenName is only ever
    // written with a name.
    if (!Shown(hook, request, name) || name.empty()) return false;
    chosenName = WithDefaultExt(name, request.DefaultExt);
    return true;
}

bool InputQuery(const TInputQueryRequest& request, std::string& value)
{
    const TInputQueryHook hook = CurrentHook(gInputQueryHook);
    if (!hook) {
        std::fprintf(stderr, "Question \"%s\" cancelled: no user interface\n", request.Prompt.c_str());
        return false;
    }
    std::string typed;
    // typed starts empty, not with request.Value; value is only replaced on OK.
    if (!Shown(hook, request, typed)) return false;
    value = std::move(typed);
    return true;
}

std::vector<TModalResult> MessageBoxAnswers(TMsgDlgButtons buttons)
{
    switch (buttons) {
    case mbsYesNo: return {mrYes, mrNo};
    case mbsYesCancel: return {mrYes, mrCancel};
    case mbsYesNoCancel: return {mrYes, mrNo, mrCancel};
    case mbsOK: break;
    }
    return {mrOk};
}

TFormRoles<TModalResult> MessageBoxRoles(const TMessageBoxRequest& request)
{
    const std::vector<TModalResult> answers = MessageBoxAnswers(request.Buttons);
    const auto shows = [&](TModalResult answer) { return std::find(answers.begin(), answers.end(), answer) != answers.end(); };
    TFormRoles<TModalResult> roles;
    // For mbsYesNo with Default mrOk, the row lacks OK, so the default becomes mrYes.
    roles.Default = shows(request.Default) ? request.Default : answers.front();
    // mbsYesNo gets no cancel, and Esc does nothing there; mbsOK has mrOk in both roles.
    if (shows(mrCancel))
        roles.Cancel = mrCancel;
    else if (answers.size() == 1)
        roles.Cancel = answers.front();
    return roles;
}

std::string ButtonCaption(const TMessageBoxRequest& request, TModalResult answer)
{
    for (const auto& [of, caption] : request.Captions)
        if (of == answer) return caption;
    return {};
}

bool DialogOpen() { return gDialogsOpen > 0; }

TModalResult ShowMessageBox(const TMessageBoxRequest& request)
{
    const TMessageBoxHook hook = CurrentHook(gMessageBoxHook);
    if (hook) return Shown(hook, request);
    std::fprintf(stderr, "%s%s%s\n", request.Caption.c_str(), request.Caption.empty() ? "" : ": ",
                 request.Text.c_str());
    // MessageBoxAnswers never returns an empty row, so Default is always set and the dereference
    // holds.
    return *KeyedButton(MessageBoxRoles(request), fkReturn);
}

std::string WrapMessageText(std::string_view text, std::size_t width)
{
    // Widths count characters: the bytes that continue a UTF-8 character add none.
    const auto length = [](std::string_view part) {
        std::size_t count = 0;
        // Every byte counts except a UTF-8 continuation byte, which has its top two bits equal to
        // 10.
        for (const char c : part) count += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
        return count;
    };
    // A width of 0 would leave no room on any line, so the text comes back unchanged.
    if (width == 0) return std::string(text);
    std::string wrapped;
    std::size_t column = 0;
    const auto breakLine = [&] {
        wrapped += '\n';
        column = 0;
    };
    std::size_t pos = 0;
    while (pos < text.size()) {
        if (text[pos] == '\n') {
            breakLine();
            ++pos;
            continue;
        }
        const std::size_t end = std::min(text.find_first_of(" \n", pos), text.size());
        std::string_view word = text.substr(pos, end - pos);
        if (word.empty()) { // a blank: kept, unless it would start or end a line
            // A blank is dropped at the start of a line and where the line is already full; other
            // blanks are each kept, so a run of blanks is not collapsed.
            if (column > 0 && column < width) {
                wrapped += ' ';
                ++column;
            }
            ++pos;
            continue;
        }
        // With width 10, "hello world" reaches column 6 after "hello "; "world" would end at 11,
        // so the trailing blank is removed and "world" starts a new line.
        if (column > 0 && column + length(word) > width) {
            while (!wrapped.empty() && wrapped.back() == ' ') wrapped.pop_back();
            breakLine();
        }
        // A word longer than a line is cut into pieces of a line each, never inside a character.
        while (length(word) > width - column) {
            // The scan skips continuation bytes and stops at the first byte of character number
            // width - column, so the cut always falls between characters. With width 4,
            // "abcdefghij" becomes "abcd", "efgh" and "ij", leaving column 2.
            std::size_t cut = 0;
            for (std::size_t count = 0; cut < word.size(); ++cut) {
                if ((static_cast<unsigned char>(word[cut]) & 0xC0) == 0x80) continue;
                if (count++ == width - column) break;
            }
            wrapped.append(word.substr(0, cut));
            word.remove_prefix(cut);
            breakLine();
        }
        wrapped.append(word);
        column += length(word);
        pos = end;
    }
    return wrapped;
}

bool ShowSavePictureDialog(const TSavePictureRequest& request, std::string& chosenName)
{
    const TSavePictureDialogHook hook = CurrentHook(gSavePictureDialogHook);
    // The hook writes chosenName itself: unlike ShowFileDialog, no default extension is added and
    // an empty name is not treated as a cancel.
    if (hook) return Shown(hook, request, chosenName);
    std::fprintf(stderr, "Save picture dialog \"%s\" cancelled: no user interface\n", request.Title.c_str());
    return false;
}

bool ShowFontDialog(TDialogFont& font)
{
    const TFontDialogHook hook = CurrentHook(gFontDialogHook);
    if (!hook) {
        std::fprintf(stderr, "Font dialog for \"%s\" cancelled: no user interface\n", font.Name.c_str());
        return false;
    }
    // chosen starts as a copy, so fields the hook leaves alone come back unchanged; font is only
    // replaced on OK.
    TDialogFont chosen = font;
    if (!Shown(hook, font, chosen)) return false;
    font = std::move(chosen);
    return true;
}
