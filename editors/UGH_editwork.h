// An editor window's unsaved work: its records as read (stored) and as shown (the controls of their tables,
// UGH_fieldbindings.h), to tell whether the user changed them since they were last read, saved or dropped, and the
// one question before they are dropped (UGH_unsavedwork).
//
// An editor holds each record it edits in a TEditorRecord<R>, declares the record's table in its Fields once, and
// adds the record to its TEditorWork with the command that saves it:
//     FCard.Fields.Name(...).Number(...).Key(...);
//     FWork.AddPart(FCard, [this] { return SaveCardAs(FShownId); });
//     FWork.Register(this, [this] { return "Card " + ...; });
// A load shows a record with FCard.Read(record); a save checks and takes every control with FCard.Shown() (a
// refused box raises EEditorInput naming it), writes its files (WriteAllOrNone) and then calls FCard.Saved(record).
// Every path that replaces what the window shows asks FWork.MayDrop() first: Yes saves, No puts the stored record
// back into the controls (and, through OnDrop, into the game where the editor changed it live), Cancel stops.
#pragma once

#include "UGH_fieldbindings.h"
#include "UGH_unsavedwork.h"

#include <deque>
#include <functional>
#include <string>
#include <vector>

class TForm;
class TWinControl;

// A record of an editor's work, whatever its type, as the work sees it.
class TRecordPart {
public:
    virtual ~TRecordPart() = default;
    // Whether the controls show another record than the one stored.
    virtual bool Changed() const = 0;
    // The stored record back into the controls, and into the game where the editor changed it live.
    virtual void Drop() = 0;
    // What the controls show, as far as they hold values, becomes the stored record.
    virtual void Keep() = 0;
    virtual std::vector<TBoundControl> Controls() const = 0;
};

// A record as read (stored) and as shown (Fields, its one table).
template <class R> class TEditorRecord : public TRecordPart {
public:
    TFieldBindings<R> Fields;
    // Run by Drop once the controls show the stored record again, to put it back where the editor changed it live.
    std::function<void(const R&)> OnDrop;

    const R& Stored() const { return FStored; }
    // A record read (or made anew) becomes the one stored, and the controls show it.
    void Read(R record)
    {
        FStored = std::move(record);
        Fields.Show(FStored);
    }
    // The record the controls show, every control checked as a save checks it: EEditorInput names the first
    // refused one, which is marked.
    R Shown() const
    {
        R record = FStored;
        Fields.Take(record);
        return record;
    }
    // The record as written: the stored one from now on; the controls stay as they are, but for a box that showed
    // a value of it in other words ("-0"), which shows it as stored.
    void Saved(R record)
    {
        FStored = std::move(record);
        Fields.ShowAsHeld(FStored);
    }
    // Whether the controls show the stored record unchanged while the level now holds another (a light a script
    // switched, the map's changes dropped): the view reads it again. Controls changed keep the user's work.
    bool Outdated(const R& held) const { return !Changed() && !(held == FStored); }

    bool Changed() const override { return Fields.Differs(FStored); }
    void Drop() override
    {
        Fields.Show(FStored);
        if (OnDrop) OnDrop(FStored);
    }
    void Keep() override
    {
        R record = FStored;
        if (!Fields.Copy(record)) return;
        FStored = std::move(record);
        Fields.ShowAsHeld(FStored);
    }
    std::vector<TBoundControl> Controls() const override { return Fields.Controls(); }

private:
    R FStored{};
};

// The parts of an editor window's work, each shown by its controls and written by its own command: a record, a
// script, a list. Yes to the question saves every changed part, each with its command; No drops every part.
class TEditorWork {
public:
    TEditorWork() = default;
    ~TEditorWork();
    TEditorWork(const TEditorWork&) = delete;
    TEditorWork& operator=(const TEditorWork&) = delete;

    // A record saved by save (false when it was not: a refused box, a file that cannot be written, said by the
    // command).
    void AddPart(TRecordPart& record, std::function<bool()> save);
    // A part that tells its changes itself (a table the editor changes in place): changed, save, keep, which makes
    // what it holds count as unchanged, and drop, which puts back what it held when last kept (keep when none).
    void AddPart(std::function<bool()> changed, std::function<bool()> save, std::function<void()> keep,
                 std::function<void()> drop = {});
    // Registers the work of window, named by what, once the parts are added: what they show then is unchanged.
    // ofTheLevel: the work is part of the level, asked about before a map or play replaces the level.
    void Register(TForm* window, std::function<std::string()> what, bool ofTheLevel = false);
    bool Changed() const;
    // Every part's controls count as unchanged.
    void Keep();
    // Every part back as stored.
    void Drop();
    // The question when a part has changes: true when the caller may go on.
    bool MayDrop() const { return FRegistration.MayDrop(); }
    // Yes, without the question: every changed part saved; false when one was not.
    bool SaveChanged();
    TForm* Window() const { return FWindow; }
    // Whether the work is part of the level (Register).
    bool OfTheLevel() const { return FOfTheLevel; }
    // The controls of the work's record tables; its records.
    std::vector<TBoundControl> Controls() const;
    std::vector<TRecordPart*> Records() const;

private:
    struct TPart {
        std::function<bool()> Changed;
        std::function<bool()> Save;
        std::function<void()> Keep;
        std::function<void()> Drop;
        TRecordPart* Record = nullptr;
    };
    std::deque<TPart> FParts;
    TForm* FWindow = nullptr;
    bool FOfTheLevel = false;
    TUnsavedWorkRegistration FRegistration;
};

// Every registered work of the window, in the order they registered.
std::vector<TEditorWork*> EditorWorks(const TForm& window);
// The controls of every record table of the window's works.
std::vector<TBoundControl> BoundControls(const TForm& window);
