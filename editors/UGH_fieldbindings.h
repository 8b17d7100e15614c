// The one table per record of an editor that binds the record's fields to the controls that show them.
//
// How an editor declares its table: a TFieldBindings<R> of its record type R (TEditorRecord<R>::Fields, in
// UGH_editwork.h) lists, once, every control of the window that shows a field of the record, with the field, the
// caption a refusal names and what the control takes:
//     record.Fields.Name(NameBox, &card::name, "Name")
//         .Number(CostBox, &card::mc, "mc", FileRange(TNumberFile::Card, "mc"))
//         .Id(ConsumesBox, &card::consumes, "consumes", cItemKind)   // -1 or an item the game reads
//         .Index(ElementList, &card::element).Check(AoeBox, &card::AOE)
//         .Key(IdBox, LoadButton, "card id", TBoxRange{0, 1000}, records) // names the record, is no field of it
//         .Setting(LanguageBox);                                       // sets how it is shown or written
// Showing, the "changed?" test, the save's check and the drop all come from it: Show, Differs, Take, Copy. The key
// knows the records its keys name, and a save under another key asks before it writes over one (MaySaveUnder).
// Controls(), with every other table of the window (BoundControls in UGH_editwork.h), accounts for each control of
// the window, which the editors' tests walk.
#pragma once

#include "StdCtrls.h"
#include "StringLists.h"
#include "SysUtils.h"
#include "UGH_data.h"
#include "UGH_editboxes.h"
#include "UGH_editdata.h"
#include "UGH_editfields.h"
#include "UGH_editlists.h"

#include <algorithm>
#include <any>
#include <functional>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

// What a control of a table is to its record: a field of it; the key that names the record (an id box, the list of
// records); a setting of how the record is shown or written (a language); or a mode, whose click shows the record's
// fields of another mode of the editor's in the boxes they share (a perk's bonuses or its requirements).
enum class TBoundRole { Field, Key, Setting, Mode };
// A control of an editor's table, as the checks and the editors' tests see it.
struct TBoundControl {
    TWinControl* Control = nullptr;
    TBoundRole Role = TBoundRole::Field;
    std::string Caption;
    // Whether the control shows a field of the record in the editor's mode now (When, and the boxes a mode shares).
    bool Shown = true;
    // A box of whole numbers (a number, an id, a key) takes Range, in the mode now; an id names a record of Kind, or
    // -1 for none.
    bool Whole = false;
    TBoxRange Range;
    const TRecordKind* Kind = nullptr;
    // A box of real numbers takes Reals.
    std::optional<TRealRange> Reals;
    // A key: the control whose click shows the record the key names (its load button; a list, itself).
    TWinControl* Load = nullptr;
    // A field whose value is the control's text (a text, a memo's lines, a number that may be none): emptied, it
    // holds no value, which the save takes or refuses (a name the game must show).
    bool Text = false;
    // A name the game draws (IsShownName), which every editor takes by the same rule.
    bool ShownName = false;
};

// The records that keys of type K name (ids, the paths of texts): whether a record lies under a key already, and
// how the question before a save writes over it names it ("Card 5 \"Slash\"").
template <class K> struct TKeyRecords {
    std::function<bool(const K& key)> Exists;
    std::function<std::string(const K& key)> What;
};

// The Exists of records that lie in data files: whether the file of a key (file(key), a data path) is there.
template <class File> auto RecordFileExists(File file)
{
    return [file](const auto& key) { return DataPathExists(file(key)); };
}

// The ticks of a list as a table of flags (the spellbook): line i names entry Low() + i, ticked as the flag.
template <class Flags>
void ShowTicks(TCheckListBox& list, const Flags& flags, const std::function<std::string(int32_t)>& name)
{
    TStrings& lines = *list.Items();
    lines.BeginUpdate();
    lines.Clear();
    for (int32_t i = flags.Low(); i <= flags.High(); ++i) lines.Add(name(i));
    for (int32_t i = flags.Low(); i <= flags.High(); ++i) list.SetChecked(i - flags.Low(), flags[i]);
    lines.EndUpdate();
}
// The list's ticks into flags; a list shorter than the flags (not filled yet) leaves the rest.
template <class Flags> void CopyTicks(const TCheckListBox& list, Flags& flags)
{
    const int32_t last = std::min<int32_t>(flags.High(), flags.Low() + list.Items()->Count() - 1);
    for (int32_t i = flags.Low(); i <= last; ++i) flags[i] = list.Checked(i - flags.Low());
}

// The fields of a record R and the controls that show them, in one order: the one table of an editor's record
// (see the head of this file). Show fills the controls. Differs tells whether they show another record. Copy, the
// editors' timers, takes them back in that order and stops at the first box whose text is no value in its range,
// which it marks. Take, before a record is written, takes every control or none: the first box that holds no
// value it takes is marked, and EEditorInput names it and what it takes, the record unchanged.
template <class R> class TFieldBindings {
public:
    TFieldBindings& Text(TEdit* box, std::string R::*field, std::string name = {});
    // The text of a list that also takes typing (a name chosen from the list or typed).
    TFieldBindings& Text(TComboBox* box, std::string R::*field, std::string name = {});
    // name: how a refusal names the box, its caption.
    TFieldBindings& Number(TEdit* box, int32_t R::*field, std::string name, TBoxRange range = {});
    // A whole number that only some values of range fit (TBoxChoice).
    TFieldBindings& Number(TEdit* box, int32_t R::*field, std::string name, TBoxRange range, TBoxChoice choice);
    // A real field shown as the whole number field x scale, rounded (a colour of 0..1 as 0..255), within range; a
    // box changed is taken as box / scale, a box that still shows the field leaves the field as it was read.
    TFieldBindings& Scaled(TEdit* box, double R::*field, std::string name, double scale, TBoxRange range);
    // A number whose range depends on a field bound before it, shown in limit (a start within the map's size):
    // within(record) with that field taken; widest holds every range it gives. A value outside the range it gives
    // is refused in this box when the box was changed, and in limit when only limit was: the box that holds the
    // wrong value is the one named and marked.
    TFieldBindings& Number(TEdit* box, int32_t R::*field, std::string name, TBoxRange widest,
                           std::function<TBoxRange(const R&)> within, TEdit* limit);
    // A number within range or nothing: an empty box is none.
    TFieldBindings& Number(TEdit* box, std::optional<int32_t> R::*field, std::string name, TBoxRange range);
    // A box that shows one of two fields, the second while second() holds (an editor's mode: a perk's bonuses or
    // its requirements in the same boxes), each with its range.
    TFieldBindings& Number(TEdit* box, std::string name, std::function<bool()> second, int32_t R::*first,
                           TBoxRange firstRange, int32_t R::*other, TBoxRange otherRange);
    // The id of a record of the kind the game reads, or -1 for none, within range.
    TFieldBindings& Id(TEdit* box, int32_t R::*field, std::string name, const TRecordKind& kind, TBoxRange range);
    // A real number within range, shown with the digits that read back as the same number (ExactRealText).
    TFieldBindings& Real(TEdit* box, double R::*field, std::string name, TRealRange range = {});
    // A name the game shows (BoxShownName); Copy takes whatever the box holds, Take refuses what the game cannot show.
    TFieldBindings& Name(TEdit* box, std::string R::*field, std::string name);
    // The item index of the list (-1 for none); a value that is no item shows as none, and while none is chosen
    // the record keeps its own (a spot light's type stored as 2 where the list has 0 and 1).
    TFieldBindings& Index(TComboBox* box, int32_t R::*field, std::string name = {});
    TFieldBindings& Check(TButtonControl* box, bool R::*field, std::string name = {});
    // A tick that stands for a number: ticked, the field holds ticked; unticked, 0; any other than 0 shows ticked.
    TFieldBindings& Check(TButtonControl* box, int32_t R::*field, int32_t ticked, std::string name = {});
    TFieldBindings& Lines(TMemo* memo, TLines R::*field, std::string name = {});
    // The list's ticks (line i: entry Low() + i of the flags, named by line).
    template <class Flags, class Owner>
    TFieldBindings& Ticks(TCheckListBox* list, Flags Owner::*field, std::string (*line)(int32_t),
                          std::string name = {});
    // Two numbers of which the first may not exceed the second (a least and a most): Take refuses the record when
    // it does, marking the first box, "<low name>: a whole number no greater than <high name> (<high>)".
    TFieldBindings& Order(TEdit* lowBox, int32_t R::*low, std::string lowName, int32_t R::*high,
                          std::string highName);
    // The control bound last shows its field only while shows() holds (a box of one mode of the editor's).
    TFieldBindings& When(std::function<bool()> shows)
    {
        FBindings.back().shows = std::move(shows);
        return *this;
    }
    // What Take asks of the record as a whole once every control is in it; rule raises EEditorInput.
    TFieldBindings& Rule(std::function<void(const R&)> rule);
    // A control that names the record (load: what shows the record it names) or sets how it is shown: in the
    // table, no field of the record.
    TFieldBindings& Key(TWinControl* control, TWinControl* load, std::string name = {},
                        std::optional<TBoxRange> range = {});
    // A key whose keys name the records: a save under another key asks before it writes over one (MaySaveUnder).
    template <class K>
    TFieldBindings& Key(TWinControl* control, TWinControl* load, std::string name, std::optional<TBoxRange> range,
                        TKeyRecords<K> records)
    {
        Key(control, load, std::move(name), range);
        FBindings.back().records = std::move(records);
        return *this;
    }
    TFieldBindings& Setting(TWinControl* control, std::string name = {});
    TFieldBindings& Mode(TWinControl* control, std::string name = {});

    // Before the record shown under the keys shown is saved under keys: when a record lies under one of them that
    // is not among those shown, true when the user says Yes to "<what> exists already: replace it?" (MaySaveOver),
    // asked of the first such record; true when there is none. On No the save ends unsaved (Abort), so that the
    // work stays changed: a question about unsaved work that led here does not drop it.
    template <class K> bool MaySaveUnder(const std::vector<K>& keys, const std::vector<K>& shown) const
    {
        const TKeyRecords<K>& records = KeyRecords<K>();
        for (const K& key : keys)
            if (std::find(shown.begin(), shown.end(), key) == shown.end() && records.Exists(key))
                return MaySaveOver(records.What(key));
        return true;
    }
    template <class K> bool MaySaveUnder(const K& key, const K& shown) const
    {
        return MaySaveUnder(std::vector<K>{key}, std::vector<K>{shown});
    }

    void Show(const R& record) const
    {
        for (const TBinding& b : FBindings)
            if (b.show) b.show(record);
    }
    // Whether a control shows another value than the record's: a box whose text is no value differs. A control
    // of another mode (When) shows no value here, nor does Copy or Take take it.
    bool Differs(const R& record) const
    {
        for (const TBinding& b : FBindings)
            if (b.differs && Shown(b) && b.differs(record)) return true;
        return false;
    }
    // False when a box stopped the copy.
    bool Copy(R& record) const
    {
        for (const TBinding& b : FBindings)
            if (b.copy && Shown(b) && !b.copy(record, false)) return false;
        return true;
    }
    void Take(R& record) const
    {
        R taken = record;
        for (const TBinding& b : FBindings)
            if (b.copy && Shown(b)) b.copy(taken, true);
        for (const auto& rule : FRules) rule(taken);
        record = std::move(taken);
    }
    // The field of control alone into record, as the control holds it; when the control refuses its text (which
    // it marks) the field takes fallback's value instead, and the result is false. For controls whose record the
    // game holds and changes as they change (the map editor's cursor cell): never a prefix of a refused number.
    bool CopyControl(const TWinControl* control, R& record, const R& fallback) const
    {
        for (const TBinding& b : FBindings) {
            if (b.info.Control != control || !b.copy) continue;
            R taken = record;
            const bool took = b.copy(taken, false);
            b.assign(record, took ? taken : fallback);
            return took;
        }
        return true;
    }
    // Every control taken and checked as Take does (EEditorInput names a refused one, nothing changed); then the
    // fields of the controls that show another value than stored's go into record, the others keep record's. For
    // a record the game holds, which may have changed since it was shown (a cell a tool painted).
    void TakeChanged(R& record, const R& stored) const
    {
        R taken = stored;
        Take(taken);
        for (const TBinding& b : FBindings)
            if (b.copy && Shown(b) && b.differs(stored)) b.assign(record, taken);
    }
    // Whether control shows another value than record's field (Differs for one control).
    bool ControlDiffers(const TWinControl* control, const R& record) const
    {
        for (const TBinding& b : FBindings)
            if (b.info.Control == control && b.differs && Shown(b) && b.differs(record)) return true;
        return false;
    }
    // The boxes that show record's values in other words ("-0", "007", "1.50") show them as record holds them: after
    // a save, what is stored.
    void ShowAsHeld(const R& record) const
    {
        for (const TBinding& b : FBindings)
            if (b.tidy) b.tidy(record);
    }
    // Only control shows its field of record.
    void ShowControl(const TWinControl* control, const R& record) const
    {
        for (const TBinding& b : FBindings)
            if (b.info.Control == control && b.show) b.show(record);
    }
    std::vector<TBoundControl> Controls() const
    {
        std::vector<TBoundControl> controls;
        for (const TBinding& b : FBindings) {
            controls.push_back(b.info);
            controls.back().Shown = Shown(b);
            if (b.range) controls.back().Range = b.range();
        }
        return controls;
    }

private:
    struct TBinding {
        TBoundControl info;
        std::function<void(const R&)> show;
        // The control into the record; false when it refuses its text. Strict, it raises EEditorInput instead.
        std::function<bool(R&, bool strict)> copy;
        std::function<bool(const R&)> differs;
        // The control's field of one record into another.
        std::function<void(R& to, const R& from)> assign;
        // Whether the control shows its field now (its editor's mode); always when empty.
        std::function<bool()> shows;
        // A key's TKeyRecords.
        std::any records;
        // The range of a box that a mode shares, in the mode now.
        std::function<TBoxRange()> range;
        // A box that shows the record's value in other words shows it as the record holds it (ShowAsHeld).
        std::function<void(const R&)> tidy;
    };
    // What a box takes, said when it refuses a value: in box, or in another box that holds the wrong value.
    struct TRefusal {
        explicit TRefusal(std::string accepts, TEdit* box = nullptr, std::string name = {})
            : Accepts(std::move(accepts)), Box(box), Name(std::move(name))
        {
        }
        std::string Accepts;
        TEdit* Box;
        std::string Name;
    };
    // A box that shows a value V of the record, the one binding of every box: Get and Set move the value between
    // the record and the box, Format is the text that shows it, Read the value a text holds in any range (none for
    // a text that holds none). Refusal says what the box takes when it does not take the value read (none when
    // the text holds none), with the record as far as it is taken; strict, as a save checks it.
    template <class V> struct TBoxValue {
        std::function<V(const R&)> Get;
        std::function<void(R&, const V&)> Set;
        std::function<std::string(const V&)> Format;
        std::function<std::optional<V>(const std::string&)> Read;
        std::function<std::optional<TRefusal>(const std::optional<V>&, const R&, bool strict)> Refusal;
    };
    template <class V, class Box>
    TFieldBindings& Boxed(Box* box, TBoundControl info, TBoxValue<V> value, std::function<void(R&, const R&)> assign);
    // A box of the whole number the field holds, with what it refuses.
    TFieldBindings& Whole(TEdit* box, int32_t R::*field, TBoundControl info,
                          std::function<std::optional<TRefusal>(const std::optional<int32_t>&, const R&, bool)> refusal);
    static std::optional<int32_t> ReadWhole(const std::string& text)
    {
        int32_t value = 0;
        return TryStrToInt(text, value) ? std::optional<int32_t>(value) : std::nullopt;
    }
    static bool Within(const std::optional<int32_t>& value, TBoxRange range)
    {
        return value && *value >= range.Lo && *value <= range.Hi;
    }
    static TBoundControl Info(TWinControl* control, TBoundRole role, std::string caption)
    {
        TBoundControl info;
        info.Control = control;
        info.Role = role;
        info.Caption = std::move(caption);
        return info;
    }
    static TBoundControl TextInfo(TWinControl* control, std::string caption)
    {
        TBoundControl info = Info(control, TBoundRole::Field, std::move(caption));
        info.Text = true;
        return info;
    }
    static TBoundControl WholeInfo(TWinControl* control, std::string caption, TBoxRange range)
    {
        TBoundControl info = Info(control, TBoundRole::Field, std::move(caption));
        info.Whole = true;
        info.Range = range;
        return info;
    }
    static bool Shown(const TBinding& b) { return !b.shows || b.shows(); }
    // The caption of control, bound before.
    std::string Caption(const TWinControl* control) const
    {
        for (const TBinding& b : FBindings)
            if (b.info.Control == control) return b.info.Caption;
        return {};
    }
    template <class K> const TKeyRecords<K>& KeyRecords() const
    {
        for (const TBinding& b : FBindings)
            if (const auto* records = std::any_cast<TKeyRecords<K>>(&b.records)) return *records;
        throw Exception("The record's table has no key that names its records.");
    }
    // A control whose text is the field (a box, a list that takes typing).
    template <class Box> TFieldBindings& TextOf(Box* box, std::string R::*field, std::string name);
    template <class F> static std::function<void(R&, const R&)> Assign(F R::*field)
    {
        return [field](R& to, const R& from) { to.*field = from.*field; };
    }
    TFieldBindings& Add(TBoundControl info, std::function<void(const R&)> show,
                        std::function<bool(R&, bool strict)> copy, std::function<bool(const R&)> differs,
                        std::function<void(R&, const R&)> assign = {})
    {
        TBinding binding;
        binding.info = std::move(info);
        binding.show = std::move(show);
        binding.copy = std::move(copy);
        binding.differs = std::move(differs);
        binding.assign = std::move(assign);
        FBindings.push_back(std::move(binding));
        return *this;
    }
    std::vector<TBinding> FBindings;
    std::vector<std::function<void(const R&)>> FRules;
};

template <class R>
template <class V, class Box>
TFieldBindings<R>& TFieldBindings<R>::Boxed(Box* box, TBoundControl info, TBoxValue<V> value,
                                            std::function<void(R&, const R&)> assign)
{
    const std::string name = info.Caption;
    Add(
        std::move(info), [box, value](const R& r) { box->SetText(value.Format(value.Get(r))); },
        [box, value, name](R& r, bool strict) {
            const std::optional<V> read = value.Read(box->Text());
            if (const std::optional<TRefusal> refused = value.Refusal(read, r, strict)) {
                // Only an edit box refuses: a list that takes typing takes any text.
                TEdit& marked = *(refused->Box ? refused->Box : dynamic_cast<TEdit*>(box));
                if (strict) RefuseBox(marked, refused->Box ? refused->Name : name, refused->Accepts);
                if (!marked.Invalid()) marked.SetInvalid(RefusalHint(marked.Text(), refused->Accepts));
                return false;
            }
            value.Set(r, *read);
            return true;
        },
        [box, value](const R& r) {
            const std::optional<V> read = value.Read(box->Text());
            return !read || !(*read == value.Get(r));
        },
        std::move(assign));
    FBindings.back().tidy = [box, value](const R& r) {
        const std::optional<V> read = value.Read(box->Text());
        if (!read || !(*read == value.Get(r))) return;
        if (std::string held = value.Format(value.Get(r)); held != box->Text()) box->SetText(held);
    };
    return *this;
}

template <class R>
TFieldBindings<R>& TFieldBindings<R>::Whole(
    TEdit* box, int32_t R::*field, TBoundControl info,
    std::function<std::optional<TRefusal>(const std::optional<int32_t>&, const R&, bool)> refusal)
{
    return Boxed<int32_t>(box, std::move(info),
                          {[field](const R& r) { return r.*field; }, [field](R& r, const int32_t& v) { r.*field = v; },
                           [](const int32_t& v) { return IntToStr(v); }, ReadWhole, std::move(refusal)},
                          Assign(field));
}

template <class R> TFieldBindings<R>& TFieldBindings<R>::Text(TEdit* box, std::string R::*field, std::string name)
{
    return TextOf(box, field, std::move(name));
}

template <class R>
TFieldBindings<R>& TFieldBindings<R>::Text(TComboBox* box, std::string R::*field, std::string name)
{
    return TextOf(box, field, std::move(name));
}

template <class R>
template <class Box>
TFieldBindings<R>& TFieldBindings<R>::TextOf(Box* box, std::string R::*field, std::string name)
{
    return Boxed<std::string>(box, TextInfo(box, std::move(name)),
                              {[field](const R& r) { return r.*field; },
                               [field](R& r, const std::string& v) { r.*field = v; },
                               [](const std::string& v) { return v; },
                               [](const std::string& text) { return std::optional<std::string>(text); },
                               [](const std::optional<std::string>& v, const R&, bool) -> std::optional<TRefusal> {
                                   // An edit box refuses a character that shows as nothing, as its number boxes do; a
                                   // list that takes typing takes any text.
                                   if (!std::is_same_v<Box, TEdit> || InvisibleCharacter(*v).empty()) return std::nullopt;
                                   return TRefusal{"a text"};
                               }},
                              Assign(field));
}

template <class R>
TFieldBindings<R>& TFieldBindings<R>::Number(TEdit* box, int32_t R::*field, std::string name, TBoxRange range)
{
    return Whole(box, field, WholeInfo(box, std::move(name), range),
                 [range](const std::optional<int32_t>& v, const R&, bool) -> std::optional<TRefusal> {
                     if (Within(v, range)) return std::nullopt;
                     return TRefusal{RangeAccepts(range)};
                 });
}

template <class R>
TFieldBindings<R>& TFieldBindings<R>::Number(TEdit* box, int32_t R::*field, std::string name, TBoxRange range,
                                             TBoxChoice choice)
{
    return Whole(box, field, WholeInfo(box, std::move(name), range),
                 [range, choice](const std::optional<int32_t>& v, const R&, bool) -> std::optional<TRefusal> {
                     if (Within(v, range) && choice.Fits(*v)) return std::nullopt;
                     return TRefusal{choice.Accepts};
                 });
}

template <class R>
TFieldBindings<R>& TFieldBindings<R>::Number(TEdit* box, int32_t R::*field, std::string name, TBoxRange widest,
                                             std::function<TBoxRange(const R&)> within, TEdit* limit)
{
    const std::string limitName = Caption(limit);
    return Whole(box, field, WholeInfo(box, name, widest),
                 [=](const std::optional<int32_t>& v, const R& r, bool) -> std::optional<TRefusal> {
                     const TBoxRange range = within(r);
                     if (Within(v, range)) return std::nullopt;
                     // The record still holds the field as stored: a box that shows it unchanged holds a value
                     // that was right until limit changed.
                     if (!Within(v, widest) || *v != r.*field) return TRefusal{RangeAccepts(range)};
                     return TRefusal{"a value that keeps " + name + " (" + IntToStr(*v) + ") within its range; with it " +
                                         name + " takes " + RangeAccepts(range),
                                     limit, limitName};
                 });
}

template <class R>
TFieldBindings<R>& TFieldBindings<R>::Number(TEdit* box, std::optional<int32_t> R::*field, std::string name,
                                             TBoxRange range)
{
    using V = std::optional<int32_t>;
    TBoundControl info = WholeInfo(box, std::move(name), range);
    info.Text = true;
    return Boxed<V>(box, std::move(info),
                    {[field](const R& r) { return r.*field; }, [field](R& r, const V& v) { r.*field = v; },
                     [](const V& v) { return v ? IntToStr(*v) : std::string(); },
                     [](const std::string& text) -> std::optional<V> {
                         if (text.empty()) return V();
                         if (const V whole = ReadWhole(text)) return whole;
                         return std::nullopt;
                     },
                     [range](const std::optional<V>& v, const R&, bool) -> std::optional<TRefusal> {
                         if (v && (!*v || Within(*v, range))) return std::nullopt;
                         return TRefusal{RangeAccepts(range)};
                     }},
                    Assign(field));
}

template <class R>
TFieldBindings<R>& TFieldBindings<R>::Number(TEdit* box, std::string name, std::function<bool()> second,
                                             int32_t R::*first, TBoxRange firstRange, int32_t R::*other,
                                             TBoxRange otherRange)
{
    const auto field = [=] { return second && second() ? other : first; };
    const auto range = [=] { return second && second() ? otherRange : firstRange; };
    Boxed<int32_t>(box, WholeInfo(box, std::move(name), firstRange),
                          {[field](const R& r) { return r.*field(); }, [field](R& r, const int32_t& v) { r.*field() = v; },
                           [](const int32_t& v) { return IntToStr(v); }, ReadWhole,
                           [range](const std::optional<int32_t>& v, const R&, bool) -> std::optional<TRefusal> {
                               if (Within(v, range())) return std::nullopt;
                               return TRefusal{RangeAccepts(range())};
                           }},
                          [first, other](R& to, const R& from) {
                              to.*first = from.*first;
                              to.*other = from.*other;
                          });
    FBindings.back().range = range;
    return *this;
}

template <class R>
TFieldBindings<R>& TFieldBindings<R>::Scaled(TEdit* box, double R::*field, std::string name, double scale,
                                             TBoxRange range)
{
    const auto shown = [field, scale](const R& r) { return static_cast<int32_t>(Round(r.*field * scale)); };
    return Boxed<int32_t>(box, WholeInfo(box, std::move(name), range),
                          {shown,
                           [field, scale, shown](R& r, const int32_t& v) {
                               if (v != shown(r)) r.*field = v / scale;
                           },
                           [](const int32_t& v) { return IntToStr(v); }, ReadWhole,
                           [range](const std::optional<int32_t>& v, const R&, bool) -> std::optional<TRefusal> {
                               if (Within(v, range)) return std::nullopt;
                               return TRefusal{RangeAccepts(range)};
                           }},
                          Assign(field));
}

template <class R>
TFieldBindings<R>& TFieldBindings<R>::Id(TEdit* box, int32_t R::*field, std::string name, const TRecordKind& kind,
                                         TBoxRange range)
{
    TBoundControl info = WholeInfo(box, std::move(name), range);
    info.Kind = &kind;
    return Whole(box, field, std::move(info),
                 [range, &kind](const std::optional<int32_t>& v, const R&, bool strict) -> std::optional<TRefusal> {
                     if (!Within(v, range)) return TRefusal{RangeAccepts(range)};
                     // The data folder is read only by a save's check, not by the timers'.
                     if (strict && *v != -1 && !GameReadsRecord(kind, *v))
                         return TRefusal{MissingRecordAccepts(kind, *v)};
                     return std::nullopt;
                 });
}

template <class R>
TFieldBindings<R>& TFieldBindings<R>::Real(TEdit* box, double R::*field, std::string name, TRealRange range)
{
    TBoundControl info = Info(box, TBoundRole::Field, std::move(name));
    info.Reals = range;
    return Boxed<double>(box, std::move(info),
                         {[field](const R& r) { return r.*field; }, [field](R& r, const double& v) { r.*field = v; },
                          [](const double& v) { return ExactRealText(v); },
                          [](const std::string& text) {
                              double value = 0;
                              // "-0" is the 0 the files store.
                              return TryStrToFloat(text, value) ? std::optional<double>(value + 0.0) : std::nullopt;
                          },
                          [range](const std::optional<double>& v, const R&, bool) -> std::optional<TRefusal> {
                              // A NaN lies in no range.
                              if (v && *v >= range.Lo && *v <= range.Hi) return std::nullopt;
                              return TRefusal{RealAccepts(range)};
                          }},
                         Assign(field));
}

template <class R>
TFieldBindings<R>& TFieldBindings<R>::Name(TEdit* box, std::string R::*field, std::string name)
{
    TBoundControl info = TextInfo(box, std::move(name));
    info.ShownName = true;
    return Boxed<std::string>(
        box, std::move(info),
        {[field](const R& r) { return r.*field; }, [field](R& r, const std::string& v) { r.*field = v; },
         [](const std::string& v) { return v; },
         [](const std::string& text) { return std::optional<std::string>(text); },
         [](const std::optional<std::string>& v, const R&, bool strict) -> std::optional<TRefusal> {
             if (!strict || IsShownName(*v)) return std::nullopt;
             return TRefusal{ShownNameAccepts(*v)};
         }},
        Assign(field));
}

template <class R>
TFieldBindings<R>& TFieldBindings<R>::Order(TEdit* lowBox, int32_t R::*low, std::string lowName, int32_t R::*high,
                                            std::string highName)
{
    return Rule([=](const R& r) {
        if (r.*low > r.*high)
            RefuseBox(*lowBox, lowName, "a whole number no greater than " + highName + " (" + IntToStr(r.*high) + ")");
    });
}

template <class R> TFieldBindings<R>& TFieldBindings<R>::Rule(std::function<void(const R&)> rule)
{
    FRules.push_back(std::move(rule));
    return *this;
}

template <class R> TFieldBindings<R>& TFieldBindings<R>::Index(TComboBox* box, int32_t R::*field, std::string name)
{
    return Add(Info(box, TBoundRole::Field, std::move(name)),
               [box, field](const R& r) { ShowItemIndex(*box, r.*field); },
               [box, field](R& r, bool) {
                   // A list not filled yet, or one that shows no item, shows no value: the record keeps its own.
                   if (box->ItemIndex() >= 0) r.*field = box->ItemIndex();
                   return true;
               },
               [box, field](const R& r) {
                   const bool shown = r.*field >= 0 && r.*field < box->Items()->Count();
                   return box->Items()->Count() > 0 && box->ItemIndex() != (shown ? r.*field : -1);
               },
               Assign(field));
}

template <class R> TFieldBindings<R>& TFieldBindings<R>::Check(TButtonControl* box, bool R::*field, std::string name)
{
    return Add(Info(box, TBoundRole::Field, std::move(name)), [box, field](const R& r) { box->SetChecked(r.*field); },
               [box, field](R& r, bool) {
                   r.*field = box->Checked();
                   return true;
               },
               [box, field](const R& r) { return box->Checked() != r.*field; }, Assign(field));
}

template <class R>
TFieldBindings<R>& TFieldBindings<R>::Check(TButtonControl* box, int32_t R::*field, int32_t ticked, std::string name)
{
    return Add(Info(box, TBoundRole::Field, std::move(name)),
               [box, field](const R& r) { box->SetChecked(r.*field != 0); },
               [box, field, ticked](R& r, bool) {
                   r.*field = box->Checked() ? ticked : 0;
                   return true;
               },
               [box, field](const R& r) { return box->Checked() != (r.*field != 0); }, Assign(field));
}

template <class R> TFieldBindings<R>& TFieldBindings<R>::Lines(TMemo* memo, TLines R::*field, std::string name)
{
    return Add(TextInfo(memo, std::move(name)),
               [memo, field](const R& r) { AssignLines(*memo->Lines(), r.*field); },
               [memo, field](R& r, bool) {
                   r.*field = MemoLines(*memo);
                   return true;
               },
               [memo, field](const R& r) { return MemoLines(*memo) != r.*field; }, Assign(field));
}

template <class R>
template <class Flags, class Owner>
TFieldBindings<R>& TFieldBindings<R>::Ticks(TCheckListBox* list, Flags Owner::*ownField, std::string (*line)(int32_t),
                                            std::string name)
{
    // The flags of a record that extends the one that holds them (a character with its override name).
    Flags R::*field = ownField;
    return Add(Info(list, TBoundRole::Field, std::move(name)),
               [list, field, line](const R& r) { ShowTicks(*list, r.*field, line); },
               [list, field](R& r, bool) {
                   CopyTicks(*list, r.*field);
                   return true;
               },
               [list, field](const R& r) {
                   Flags shown = r.*field;
                   CopyTicks(*list, shown);
                   return !(shown == r.*field);
               },
               Assign(field));
}

template <class R>
TFieldBindings<R>& TFieldBindings<R>::Key(TWinControl* control, TWinControl* load, std::string name,
                                          std::optional<TBoxRange> range)
{
    TBoundControl info = Info(control, TBoundRole::Key, std::move(name));
    info.Whole = range.has_value();
    info.Range = range.value_or(TBoxRange{});
    info.Load = load;
    return Add(std::move(info), {}, {}, {});
}

template <class R> TFieldBindings<R>& TFieldBindings<R>::Setting(TWinControl* control, std::string name)
{
    return Add(Info(control, TBoundRole::Setting, std::move(name)), {}, {}, {});
}

template <class R> TFieldBindings<R>& TFieldBindings<R>::Mode(TWinControl* control, std::string name)
{
    return Add(Info(control, TBoundRole::Mode, std::move(name)), {}, {}, {});
}
