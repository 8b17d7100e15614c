// An editor window's unsaved work: what its controls show of the records it holds, to tell whether the user changed
// them since they were last read, saved or dropped, and the one question before they are dropped (UGH_unsavedwork).
#pragma once

#include "UGH_unsavedwork.h"

#include <deque>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

class TForm;
class TWinControl;

// The values of the controls that show a record (texts, ticks, chosen items).
class TShownValues {
public:
    // The controls whose values are the record; others (an id box, a list of records) are not.
    TShownValues& Watch(std::initializer_list<TWinControl*> controls);
    // Whether a watched control shows another value than when Keep last ran.
    bool Changed() const { return Values() != FKept; }
    // What the controls show now counts as unchanged.
    void Keep() { FKept = Values(); }

private:
    std::string Values() const;

    std::vector<TWinControl*> FControls;
    std::string FKept;
};

// The parts of an editor's work, each shown by its controls and written by its own command: the record, a script,
// a description. Yes to the question saves every changed part, each with its command.
class TEditorWork {
public:
    // A part saved by save (false when it was not: a refused box, a file that cannot be written, said by the
    // command); the controls that show it are watched through the answer.
    TShownValues& AddPart(std::function<bool()> save);
    // A part that tells its changes itself (a table the editor changes in place): changed, save, and keep, which
    // makes it count as unchanged.
    void AddPart(std::function<bool()> changed, std::function<bool()> save, std::function<void()> keep);
    // Registers the work of window, named by what, once the parts are added: what they show then is unchanged.
    // ofTheLevel: the work is part of the level, asked about before the map editor replaces the map.
    void Register(TForm* window, std::function<std::string()> what, bool ofTheLevel = false);
    bool Changed() const;
    // Every part's controls count as unchanged.
    void Keep();
    // The question when a part has changes: true when the caller may go on.
    bool MayDrop() const { return FRegistration.MayDrop(); }

private:
    struct TPart {
        std::function<bool()> Changed;
        std::function<bool()> Save;
        std::function<void()> Keep;
    };
    std::deque<TShownValues> FShown;
    std::deque<TPart> FParts;
    TUnsavedWorkRegistration FRegistration;
};
