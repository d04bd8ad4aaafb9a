#include "app/runhost/element_texts.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cctype>
#include <cstring>
#include <iterator>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/base/runhost_glue.h"
#include "app/compiled_code.h"
#include "app/interpreter/element_properties.h"
#include "app/interpreter/expressions.h"
#include "app/interpreter/program_table.h"
#include "app/interpreter/statement_records.h"
#include "app/interpreter/statements_state.h"
#include "runtime/core/array.h"
#include "runtime/core/instance.h"
#include "runtime/core/member_cells.h"
#include "runtime/core/value.h"
#include "runtime/core/value_print.h"
#include "runtime/script/builtin_variable.h"
#include "runtime/script/code_variable.h"

namespace {

// The text of a number, kept for the numbers with decimals last written:
// writing one out costs hundreds of instructions, and every element writes
// its scales, its alpha and the like on every draw. Integers, which are
// quick to write, do not take up its rows. The events run on the main
// thread alone.
class NumberTexts {
public:
    std::string_view Of(double number) {
        if (number > -1e15 && number < 1e15 && number == double(int64_t(number))) return Written(number);
        uint64_t bits;
        std::memcpy(&bits, &number, sizeof bits);
        Row& row = m_rows[(bits * 0x9E3779B97F4A7C15ull) >> (64 - kRowBits)];
        if (row.length > 0 && row.bits == bits) return {row.text, row.length};
        const std::string_view text = Written(number);
        if (text.size() <= sizeof row.text) {
            row.bits = bits;
            row.length = uint8_t(text.size());
            std::memcpy(row.text, text.data(), text.size());
        }
        return text;
    }

private:
    static constexpr int kRowBits = 8;
    struct Row {
        uint64_t bits = 0;
        uint8_t length = 0;  // 0: empty (no number is written as no text)
        char text[23];
    };
    std::string_view Written(double number) { return {m_written, RValue_NumberText(number, m_written)}; }

    Row m_rows[1 << kRowBits];
    char m_written[PRINTED_NUMBER_SIZE];
};
NumberTexts g_numberTexts;

// The text `string` gives a value; a number's from the table above. The
// view holds until the next call.
std::string_view TextOf(const RValue& value, std::string& other) {
    if (value.Kind() == VALUE_NUMBER) return g_numberTexts.Of(value.val);
    other = Rh_String(value);
    return other;
}

// Whether a value is a text, and this one, whole.
bool Holds(const RValue* value, std::string_view text) {
    return value && value->Kind() == VALUE_STRING && value->pRefString && value->pRefString->m_text &&
           std::string_view(value->pRefString->m_text, value->pRefString->Length()) == text;
}

const ElementProperty* DrawnProperty(const RefCountedString& label) {
    const std::string_view text(label.m_text ? label.m_text : "", label.m_text ? label.Length() : 0);
    for (const ElementProperty& property : kElementProperties)
        if (property.refresh == PropertyRefresh::EveryDraw && text == property.label) return &property;
    return nullptr;
}

// The properties whose text of creation mirrors their built-in variable on
// every draw, and the timers the draw counts down.
constexpr auto kMirrors = ElementProperties_Where<[](const ElementProperty& p) { return p.stepped; }>();
constexpr int kMirrorCount = int(std::size(kMirrors));
constexpr auto kTimers = ElementProperties_Where<[](const ElementProperty& p) {
    return p.Steps() && p.refresh == PropertyRefresh::EveryDraw;
}>();
// The other variables an element's events read or write on every frame.
constexpr const NameIdRecord* kFrameVariables[] = {&g_var_time,     &g_var_code_index, &g_var_disegna_percorso,
                                               &g_var_vari_size, &g_var_vv,        &g_var_immagine,
                                               &g_var_outside,  &g_var_DISEGNA,    &g_var_totale_tok,
                                               &g_var_vari,     &g_var_intersect,  &g_var_enter,
                                               &g_var_tok,      &g_var_tok_ok};
constexpr int kFrameVariableCount = int(std::size(kFrameVariables));
constexpr int FrameIndex(const NameIdRecord& variable) {
    for (int k = 0; k < kFrameVariableCount; ++k)
        if (kFrameVariables[k] == &variable) return k;
    return -1;
}

// What the last look at one kept text found: the value it stands for and
// the text held, each with a count of its own, so that neither can be freed
// and another take its place. Texts never change in place, so while the
// variable holds that very text and the value has the same kind and bits,
// the look would find what it found then: that no write is due. Any
// difference, however small, takes the look again.
class Seen {
public:
    bool Still(const RValue& value, const RValue* held) const {
        return held && held->Kind() == VALUE_STRING && m_held.Kind() == VALUE_STRING &&
               held->pRefString == m_held.pRefString && Same(value, m_value);
    }
    // The number the held text reads as, where the last look knows it: the
    // text it noted for an integer either spells that integer (integers
    // are written exactly) or was found to read as it. Any other text, or
    // a value with a fraction, is read.
    bool Reads(const RValue* held, double& number) const {
        if (!held || held->Kind() != VALUE_STRING || m_held.Kind() != VALUE_STRING ||
            held->pRefString != m_held.pRefString || m_value.Kind() != VALUE_NUMBER)
            return false;
        const double noted = m_value.val;
        if (!(noted > -1e15 && noted < 1e15) || noted != double(int64_t(noted))) return false;
        number = noted;
        return true;
    }
    // Whether the held text is the one TextOf gives the number noted, where
    // the look knows it (the caller said so when it noted them): then that
    // text need not be read to be compared, as the same bits give the same
    // text. False where the look does not know.
    bool SpellsNumber(const RValue* held, double& number) const {
        if (!m_spelled || !held || held->Kind() != VALUE_STRING || m_held.Kind() != VALUE_STRING ||
            held->pRefString != m_held.pRefString || m_value.Kind() != VALUE_NUMBER)
            return false;
        number = m_value.val;
        return true;
    }
    // Whether the last look noted a held text that is the one TextOf gives
    // the value it noted.
    bool Spelled() const { return m_spelled && m_held.Kind() == VALUE_STRING; }
    // `spelled`: the held text is the one TextOf gives the value.
    void Note(const RValue& value, const RValue* held, bool spelled = false) {
        if (held && held->Kind() == VALUE_STRING && held->pRefString && Kept(value)) {
            m_value = value;
            m_held = *held;
            m_spelled = spelled;
        } else {
            m_held = RValue();
            m_spelled = false;
        }
    }

private:
    static bool Kept(const RValue& value) {
        return value.Kind() == VALUE_NUMBER || (value.Kind() == VALUE_STRING && value.pRefString);
    }
    static bool Same(const RValue& a, const RValue& b) {
        if (a.Kind() != b.Kind()) return false;
        if (a.Kind() == VALUE_NUMBER) return a.v64 == b.v64;
        return a.Kind() == VALUE_STRING && a.pRefString == b.pRefString;
    }
    RValue m_value, m_held;
    bool m_spelled = false;
};

// Holds, told by what the last look at the variable found where it can be:
// a held text noted as the one a number gives is that number's text again,
// and is compared with no load of its letters (which, for a thousand
// elements, are mostly out of the cache).
// Integers only, which are quick to write out; written here, not through
// the table of texts, whose views the caller may hold. `text` is the one
// TextOf gives `value`: where that is another integer than the one noted,
// the two texts differ with nothing written out (integers are written
// exactly), as they do for an element that moves on every frame.
bool HoldsKnown(const Seen& seen, const RValue* held, std::string_view text, const RValue& value) {
    double noted;
    if (!seen.SpellsNumber(held, noted) || !(noted > -1e15 && noted < 1e15) || noted != double(int64_t(noted)))
        return Holds(held, text);
    const double now = value.val;
    if (value.Kind() == VALUE_NUMBER && now > -1e15 && now < 1e15 && now == double(int64_t(now)) && now != noted)
        return false;
    char written[PRINTED_NUMBER_SIZE];
    return std::string_view(written, RValue_NumberText(noted, written)) == text;
}

// A text read before, held with a count so that no other text can take its
// place at that address, and what reading it found. Texts never change in
// place: while a variable holds this very text, a reading of it finds again
// what it found then.
struct KnownText {
    RValue text;
    double number = 0;
    bool flag = false;

    bool Knows(const RValue& value) const {
        return value.Kind() == VALUE_STRING && value.pRefString && text.Kind() == VALUE_STRING &&
               text.pRefString == value.pRefString;
    }
    void Learn(const RValue& value, double readNumber, bool readFlag) {
        if (value.Kind() != VALUE_STRING || !value.pRefString) return;
        text = value;
        number = readNumber;
        flag = readFlag;
    }
};

// An entry of the element's table as the last look at its labels found it:
// its label (held, so the very same text means the same property).
struct TableEntry {
    RValue label;
    const ElementProperty* property = nullptr;
    int mirror = -1;  // the mirror whose built-in variable the property follows
};

// An entry whose label stands for the element's state, as the refresh walks
// it on every draw: where it is, what it follows and what the refresh last
// found of its value, side by side with the other such entries, so a draw
// reads a few lines of them rather than one or two for every entry.
struct DrawnEntry {
    Seen seen;
    const ElementProperty* property = nullptr;
    int index = -1;
    int mirror = -1;
};

// The drawn entries of one element, held in its memo as far as one of each
// such property goes (a table holds a label once, as its code finds a name
// before it makes one), and past that beside it.
class DrawnEntries {
public:
    size_t size() const { return m_size; }
    DrawnEntry& operator[](size_t d) { return d < kHeld ? m_held[d] : m_more[d - kHeld]; }
    DrawnEntry& back() { return (*this)[m_size - 1]; }
    const DrawnEntry* held() const { return m_held; }
    size_t heldCount() const { return std::min(m_size, kHeld); }
    void push_back(const DrawnEntry& entry) {
        if (m_size < kHeld)
            m_held[m_size] = entry;
        else
            m_more.push_back(entry);
        ++m_size;
    }
    void clear() {
        for (size_t d = 0; d < heldCount(); ++d) m_held[d] = DrawnEntry();
        m_more.clear();
        m_size = 0;
    }

private:
    static constexpr size_t kHeld =
        std::size(ElementProperties_Where<[](const ElementProperty& p) { return p.refresh == PropertyRefresh::EveryDraw; }>());
    DrawnEntry m_held[kHeld];
    size_t m_size = 0;
    std::vector<DrawnEntry> m_more;
};

// The roads that ask for memos, each in an order of its own: the elements'
// draws; the step's write of whether the element is outside the room, which
// meets every element once a frame; the writes of whether it crosses the
// room's border (the outside pass's and the alarm's that clears it), which
// meet those on the border; and every other reader. Each pass meets its
// elements in the same order frame after frame, and on a road of its own no
// other pass's order takes its links.
enum MemoRoad { kDrawRoad, kOutsideRoad, kBorderRoad, kOtherRoad, kMemoRoads };

// The longest code whose tokens are looked at, from its loop section's
// first on, each draw: a longer one has its refresh made at once.
constexpr int kMostCodeTokens = 32;

// What an element's draw keeps between draws. The cells of the variables the
// draw reads are found once: a member's cell stays where it is while the
// member lives, and the count of cells given back moves whenever one goes
// (member_cells.h), so they are found again after it moved. A variable the
// element did not hold when they were found is looked up on each read.
struct ElementMemo {
    uint32_t freed = 0;
    bool found = false;
    // The last count-down found every timer at rest (each held a value that
    // reads as no step left), and since then the element's members have
    // been looked up by no one: while the element's lookups are watched
    // (QVInlineMembers::due), the first lookup takes this down (Settle), and
    // a write of a timer from outside the draw looks its cell up first, so
    // while it stands its timers read as they did and need no reading.
    // Here, beside the count the draw reads first, not on the line of the
    // timers' cells.
    bool timersAtRest = false;
    // The built-in values the texts spell once any refresh owed is made, and
    // the entries it walks. `owed`: the refresh of the last draw is put off
    // until something looks up one of the element's members (the instance
    // is marked so, QVInlineMembers::due). `deferrable`: the last refresh
    // made left every entry that follows a built-in spelling its value, so
    // a later one gives each the text of its last value alone (see
    // RefreshWhenRead). The values are kept as the floats they were read
    // from where each is a number a float holds exactly (`spelledAsFields`,
    // as the instance's fields give them), else in spelledNow: a draw that
    // puts its refresh off compares them with the fields on the memo's
    // first line.
    bool owed = false;
    bool deferrable = false;
    bool spelledAsFields = false;
    int spelledEntries = -1;
    float spelledFields[kMirrorCount] = {};
    RValue* mirrorCells[kMirrorCount] = {};
    const RValue* timerCells[std::size(kTimers)] = {};
    const RValue* names = nullptr;
    RValue* values = nullptr;
    RValue* frameCells[kFrameVariableCount] = {};
    Seen mirrors[kMirrorCount];
    // The entries whose labels stand for the element's state, as the last
    // look at the labels found them, with what that look read: the array of
    // names, how many of its entries, and the count of the tables' writes
    // then (Stmt_TablesGeneration). Every write of a table's names moves that
    // count, so while it stays and the array is the same the labels are.
    DrawnEntries drawn;
    const RValueArray* labelsOf = nullptr;
    int labelsRead = -1;
    uint32_t labelsTables = 0;
    // The picture (flag: it starts with a digit), the code's index (flag:
    // "no code") and the timers' steps, as the last draw read them.
    KnownText picture, codeIndex, timers[std::size(kTimers)];
    // Where the table's values and names lay at the last refresh: only ever
    // fetched ahead, never read through, so it may be out of date.
    const void* valuesSeen = nullptr;
    const void* valuesArraySeen = nullptr;
    const void* namesArraySeen = nullptr;
    // The element the memo is of (the map's key for it).
    const CInstance* owner = nullptr;
    // On each road that asks for memos (the draw's, and the passes': MemoRoad),
    // the memo asked for after this one last time, and the one asked for
    // before it: each road meets the elements in the same order frame after
    // frame, no two in the same one. Each link is the
    // other's: a memo is the `after` of the one that is its `before` and no
    // other's (Link), and a memo that goes takes its links with it, so each
    // names a memo that is still there.
    ElementMemo* after[kMemoRoads] = {};
    ElementMemo* before[kMemoRoads] = {};
    // Every entry's label as that look found it; read only when it is taken again.
    std::vector<TableEntry> table;
    // The built-in values the texts spell where they are not all numbers a
    // float holds (spelledAsFields above).
    RValue spelledNow[kMirrorCount];
    // The code's tokens from its loop section's first on as the last look
    // at them found them (their texts held), and whether they read nothing a
    // refresh put off writes (CodeReadsNoneOwed); where they lay in the
    // code: only ever fetched ahead, never read through.
    int codeFrom = -1;
    bool codeReadsNone = false;
    const void* codeSeen = nullptr;
    std::vector<RValue> codeTokens;
    // The serial of the compiled program that served the code at that look
    // and the token array (0: none), which spare the next look the texts
    // while they stand.
    uint64_t codeSerial = 0;
    const RValueArray* codeArray = nullptr;
};

// The memos by their instances: open addressing with linear probing, so a
// lookup is a multiply, a shift and most often one slot, where a node map
// divides and loads the node first. A memo stays where it is made until its
// element goes (the last one found is held by its address).
class Memos {
public:
    ElementMemo* Find(const CInstance* owner) const {
        if (m_slots.empty()) return nullptr;
        for (size_t at = Home(owner);; at = (at + 1) & (m_slots.size() - 1)) {
            const Slot& slot = m_slots[at];
            if (slot.owner == owner) return slot.memo;
            if (!slot.owner) return nullptr;
        }
    }
    ElementMemo& Of(const CInstance* owner) {
        if (ElementMemo* found = Find(owner)) return *found;
        if ((m_count + 1) * 2 > m_slots.size()) Grow();
        size_t at = Home(owner);
        while (m_slots[at].owner) at = (at + 1) & (m_slots.size() - 1);
        m_slots[at] = {owner, new ElementMemo};
        m_slots[at].memo->owner = owner;
        ++m_count;
        return *m_slots[at].memo;
    }
    void Erase(const CInstance* owner) {
        if (m_slots.empty()) return;
        const size_t mask = m_slots.size() - 1;
        size_t at = Home(owner);
        while (m_slots[at].owner != owner) {
            if (!m_slots[at].owner) return;
            at = (at + 1) & mask;
        }
        ElementMemo* gone = m_slots[at].memo;
        for (int road = 0; road < kMemoRoads; ++road) {
            if (gone->before[road]) gone->before[road]->after[road] = nullptr;
            if (gone->after[road]) gone->after[road]->before[road] = nullptr;
        }
        delete gone;
        --m_count;
        // The slots after it that it kept from their homes move back, so no
        // lookup stops at the gap short of its memo.
        size_t gap = at;
        m_slots[gap] = {};
        for (size_t next = (gap + 1) & mask; m_slots[next].owner; next = (next + 1) & mask) {
            const size_t home = Home(m_slots[next].owner);
            if (((next - home) & mask) >= ((next - gap) & mask)) {
                m_slots[gap] = m_slots[next];
                m_slots[next] = {};
                gap = next;
            }
        }
    }
    void Clear() {
        for (Slot& slot : m_slots) delete slot.memo, slot = {};
        m_count = 0;
    }
    size_t size() const { return m_count; }
    template <typename Visit>
    void ForEach(Visit&& visit) const {
        for (const Slot& slot : m_slots)
            if (slot.owner) visit(slot.owner, *slot.memo);
    }

private:
    struct Slot {
        const CInstance* owner = nullptr;
        ElementMemo* memo = nullptr;
    };
    size_t Home(const CInstance* owner) const {
        return size_t((uint64_t(reinterpret_cast<uintptr_t>(owner)) * 0x9E3779B97F4A7C15ull) >> (64 - m_bits));
    }
    void Grow() {
        std::vector<Slot> old;
        old.swap(m_slots);
        m_bits = old.empty() ? 10 : m_bits + 1;
        m_slots.assign(size_t(1) << m_bits, Slot());
        for (const Slot& slot : old) {
            if (!slot.owner) continue;
            size_t at = Home(slot.owner);
            while (m_slots[at].owner) at = (at + 1) & (m_slots.size() - 1);
            m_slots[at] = slot;
        }
    }
    std::vector<Slot> m_slots;
    size_t m_count = 0;
    int m_bits = 0;
};

// The memos of the elements drawn, by instance; an element's goes with it
// (ElementTexts_Forget). The last one found is kept at hand, as one draw
// asks for it several times in a row.
// They are never destroyed: the texts they hold go back to the memory
// manager, which the process's exit may have taken down first.
Memos& g_memos = *new Memos;
const CInstance* g_lastOwner = nullptr;
ElementMemo* g_last = nullptr;
// A bound on the memos kept for elements that went without a word (a run
// ended by its process, a room left): beyond it they all start again.
constexpr size_t kMostMemos = 1 << 15;

// While it stands, the element's members are looked up with no refresh owed
// made first: finding a cell reads none of the values a refresh writes.
class QuietLookups {
public:
    explicit QuietLookups(CInstance* self) : m_self(self), m_due(self->m_inlineMembers.due) {
        self->m_inlineMembers.due = 0;
    }
    ~QuietLookups() { m_self->m_inlineMembers.due = m_due; }
    QuietLookups(const QuietLookups&) = delete;
    QuietLookups& operator=(const QuietLookups&) = delete;

private:
    CInstance* m_self;
    uint32_t m_due;
};

// The element's own cell of a variable, to read or to write in place (see
// SetVariable); null where it holds none.
RValue* OwnCell(CInstance* self, const NameIdRecord& variable) {
    return const_cast<RValue*>(Rh_Own(self, variable));
}

// Asks the memory for the cache lines of `bytes` bytes from `from`, ahead of
// their reading; changes nothing. Null asks for nothing.
void FetchAhead(const void* from, size_t bytes) {
    if (!from) return;
    for (size_t at = 0; at < bytes; at += 64) __builtin_prefetch(static_cast<const char*>(from) + at);
}

void Settle(CInstance* self, ElementMemo& memo);
ElementMemo& MemoOf(CInstance* self);

// Every refresh owed made, before the memos that owe them go.
void SettleAll() {
    std::vector<const CInstance*> owing;
    g_memos.ForEach([&](const CInstance* owner, const ElementMemo& memo) {
        if (memo.owed) owing.push_back(owner);
    });
    for (const CInstance* owner : owing) Settle(const_cast<CInstance*>(owner), MemoOf(const_cast<CInstance*>(owner)));
}

// The memo's cells found again where a member's cell was given back since
// they were found (or never were).
void FindCells(CInstance* self, ElementMemo& memo) {
    const QuietLookups quiet(self);
    for (int k = 0; k < kMirrorCount; ++k) memo.mirrorCells[k] = OwnCell(self, *kMirrors[k]->field);
    for (size_t k = 0; k < std::size(kTimers); ++k) memo.timerCells[k] = Rh_Own(self, *kTimers[k]->field);
    memo.names = Rh_Own(self, g_var_vari);
    memo.values = OwnCell(self, g_var_val);
    for (int k = 0; k < kFrameVariableCount; ++k) memo.frameCells[k] = nullptr;
    memo.freed = MemberCells_FreedCount();
    memo.found = true;
    memo.timersAtRest = false;
}

// The memo with its cells where they are now: a draw that holds its memo
// asks before each read, as the runtime's writes between may give a cell back.
ElementMemo& Current(CInstance* self, ElementMemo& memo) {
    if (!memo.found || memo.freed != MemberCells_FreedCount()) FindCells(self, memo);
    return memo;
}

// The memo each road asked for last (null once it went).
ElementMemo* g_roadLast[kMemoRoads] = {};

// `after` follows `before` on the road from now on, and nothing else either of them.
void Link(int road, ElementMemo* before, ElementMemo* after) {
    if (before->after[road] == after) return;
    if (before->after[road]) before->after[road]->before[road] = nullptr;
    if (after->before[road]) after->before[road]->after[road] = nullptr;
    before->after[road] = after;
    after->before[road] = before;
}

ElementMemo& MemoOf(CInstance* self, MemoRoad road) {
    ElementMemo* before = g_roadLast[road];
    if (self != g_lastOwner || !g_last) {
        // The element the road met after the last one as it did last time:
        // its memo is found with no lookup of the map (which holds it for its
        // owner).
        if (ElementMemo* next = before ? before->after[road] : nullptr; next && next->owner == self) {
            g_last = next;
        } else {
            if (g_memos.size() >= kMostMemos && !g_memos.Find(self)) {
                SettleAll();
                g_memos.Clear();
                for (ElementMemo*& last : g_roadLast) last = nullptr;
                before = nullptr;
            }
            g_last = &g_memos.Of(self);
        }
        g_lastOwner = self;
        // The road's next element's memo is on its way while this one is drawn.
        if (const ElementMemo* next = g_last->after[road]) FetchAhead(next, sizeof(ElementMemo));
    }
    if (before != g_last) {
        if (before) Link(road, before, g_last);
        g_roadLast[road] = g_last;
    }
    return Current(self, *g_last);
}
ElementMemo& MemoOf(CInstance* self) {
    return MemoOf(self, kOtherRoad);
}

// A variable's own cell, from the memo where it was found there.
const RValue* Cell(CInstance* self, const RValue* found, const NameIdRecord& variable) {
    return found ? found : Rh_Own(self, variable);
}
RValue* Cell(CInstance* self, RValue* found, const NameIdRecord& variable) {
    return found ? found : OwnCell(self, variable);
}

// Rh_Set of an instance variable whose own cell (or null) is given: a
// number or a text over one is copied into the cell, as the runtime's write
// comes to there, and the write is noted as Rh_Set notes it.
void SetVariable(CInstance* self, RValue* cell, const NameIdRecord& variable, const RValue& value) {
    if (variable.id >= VARIABLE_SLOT_BASE && Stmt_SetPlainCell(cell, value))
        Stmt_NoteVariableWrite(self, variable, -1);
    else
        Rh_Set(self, variable, value);
}

// Rh_Set of entry `index` of an array variable, the same way.
void SetEntry(CInstance* self, RValue* cell, const NameIdRecord& variable, int index, const RValue& value) {
    if (variable.id >= VARIABLE_SLOT_BASE && Stmt_SetPlainCellElement(cell, index, value))
        Stmt_NoteVariableWrite(self, variable, index);
    else
        Rh_Set(self, variable, value, index);
}

const RValue* TimerCell(CInstance* self, const ElementMemo& memo, const NameIdRecord& timer) {
    for (size_t k = 0; k < std::size(kTimers); ++k)
        if (kTimers[k]->field == &timer) return Cell(self, memo.timerCells[k], timer);
    return Rh_Own(self, timer);
}

// An entry of an array variable's own cell, or null.
const RValue* EntryOf(const RValue* cell, int index) {
    if (!cell || cell->Kind() != VALUE_ARRAY || !cell->pArray || index >= Array_Length(cell->pArray)) return nullptr;
    return Array_ElementAt(cell->pArray, index);
}

// The value of a variable as Rh_Get reads it, from its own cell where it has one.
RValue ValueIn(CInstance* self, const RValue* cell, const NameIdRecord& variable) {
    if (!cell) return Rh_Get(self, variable);
    RValue value = *cell;
    if (value.Kind() == VALUE_UNSET) value.SetUndefined();
    return value;
}

// The cell of one of the frame's variables: found when first asked for, and
// looked for again while the element holds none (a write may make it).
RValue* FrameCellAt(CInstance* self, ElementMemo& memo, int k) {
    if (!memo.frameCells[k] && kFrameVariables[k]->id >= VARIABLE_SLOT_BASE) {
        const QuietLookups quiet(self);
        memo.frameCells[k] = OwnCell(self, *kFrameVariables[k]);
    }
    return memo.frameCells[k];
}
RValue* FrameCell(CInstance* self, ElementMemo& memo, const NameIdRecord& variable) {
    const int k = FrameIndex(variable);
    return k >= 0 ? FrameCellAt(self, memo, k) : OwnCell(self, variable);
}
// The same for a variable named where the code is written, its place among
// the frame's variables found at compile time. Under the address sanitizer
// the compiler will not compare two globals' addresses at compile time, so
// that build finds the place as it runs.
template <const NameIdRecord& variable>
RValue* FrameCellOf(CInstance* self, ElementMemo& memo) {
#if defined(__SANITIZE_ADDRESS__)
    return FrameCell(self, memo, variable);
#else
    constexpr int k = FrameIndex(variable);
    static_assert(k >= 0, "one of the frame's variables");
    return FrameCellAt(self, memo, k);
#endif
}

// The number Rh_Number reads of a variable, from its own cell where it has one.
double NumberIn(CInstance* self, const RValue* cell, const NameIdRecord& variable) {
    if (cell && cell->Kind() == VALUE_NUMBER) return cell->val;
    return Rh_Number(ValueIn(self, cell, variable));
}

// The states an element's input events write on most frames ("0" and "1"
// as the mouse or the room's border comes and goes): each text is made once
// and shared, as texts never change in place, rather than made and freed
// every time. Null for any other text. Never destroyed, as the memos are not.
const RValue* SharedText(std::string_view text) {
    static const std::string_view kTexts[] = {"0", "1", "0.5"};
    static RValue* const shared = [] {
        RValue* made = new RValue[std::size(kTexts)];
        for (size_t k = 0; k < std::size(kTexts); ++k) made[k] = Stmt_Text(kTexts[k]);
        return made;
    }();
    for (size_t k = 0; k < std::size(kTexts); ++k)
        if (text == kTexts[k]) return &shared[k];
    return nullptr;
}

// The texts of the whole numbers an element's state mostly holds (its
// place in pixels, its frame, its speed), each made the first time a draw
// writes it and then shared by every element that holds that number, as
// texts never change in place. A moving element takes another one every
// frame: shared, its write makes and frees no text, and the text it lets go
// is one its neighbours hold too, still in the cache. The text is the one
// TextOf gives. Null outside the range. Never destroyed, as the memos are not.
const RValue* SharedNumberText(double number) {
    static constexpr int kLowest = -1024, kCount = 8192;
    // A negative zero may be written otherwise than zero: it takes its own.
    if (!(number >= kLowest && number < kLowest + kCount) || number != double(int64_t(number)) || std::signbit(number))
        return nullptr;
    static RValue* const texts = new RValue[kCount];
    RValue& text = texts[int64_t(number) - kLowest];
    if (text.Kind() != VALUE_STRING) {
        char written[PRINTED_NUMBER_SIZE];
        text = Stmt_Text(std::string_view(written, RValue_NumberText(number, written)));
    }
    return &text;
}

// The text to write for a value whose text is `written`: a shared one for
// a whole number in the range, else a new one.
RValue TextToWrite(const RValue& value, std::string_view written) {
    if (value.Kind() == VALUE_NUMBER)
        if (const RValue* shared = SharedNumberText(value.val)) return *shared;
    return Stmt_Text(written);
}

RValue TimerSecondsOf(const RValue& frames) {
    if (frames.Kind() == VALUE_STRING && std::strcmp(frames.CStrOrEmpty(), "*") == 0) return frames;
    return RValue(Expr_StringIsReal(frames) / kElementStepsPerSecond);
}

}  // namespace

void ElementTexts_SetText(CInstance* self, const NameIdRecord& variable, int index, std::string_view text) {
    if (index >= 0) {
        if (!Holds(Rh_Own(self, variable, index), text)) Rh_Set(self, variable, Rh_Text(std::string(text)), index);
        return;
    }
    const MemoRoad road = &variable == &g_var_outside     ? kOutsideRoad
                          : &variable == &g_var_intersect ? kBorderRoad
                                                          : kOtherRoad;
    RValue* cell = FrameCell(self, MemoOf(self, road), variable);
    if (Holds(cell, text)) return;
    const RValue* shared = SharedText(text);
    SetVariable(self, cell, variable, shared ? *shared : Stmt_Text(text));
}

const RValue* ElementTexts_Own(CInstance* self, const NameIdRecord& variable) {
    return FrameCell(self, MemoOf(self), variable);
}

RValue ElementTexts_Get(CInstance* self, const NameIdRecord& variable) {
    return ValueIn(self, ElementTexts_Own(self, variable), variable);
}

void ElementTexts_Set(CInstance* self, const NameIdRecord& variable, const RValue& value) {
    SetVariable(self, FrameCell(self, MemoOf(self), variable), variable, value);
}

RValue ElementTexts_TimerSeconds(CInstance* self, const NameIdRecord& timer) {
    return TimerSecondsOf(Rh_Get(self, timer));
}

namespace {

// Whether the timers are as the last count-down found them, all at rest
// (ElementMemo::timersAtRest): only while the watch on the element's
// lookups it relies on still stands.
bool TimersStillAtRest(const CInstance* self, const ElementMemo& memo) {
    return memo.timersAtRest && self->m_inlineMembers.due != 0;
}

// Asks the memory for what the element's draw is about to read (its kept
// cells, its table), so that the loads overlap the drawing before them. It
// changes nothing a reader sees.
void Prefetch(const CInstance* self, const ElementMemo& memo) {
    for (const RValue* cell : memo.mirrorCells) FetchAhead(cell, 1);
    if (!TimersStillAtRest(self, memo))
        for (const RValue* cell : memo.timerCells) FetchAhead(cell, 1);
    for (const RValue* cell : memo.frameCells) FetchAhead(cell, 1);
    FetchAhead(memo.names, 1);
    FetchAhead(memo.values, 1);
    FetchAhead(memo.drawn.held(), memo.drawn.heldCount() * sizeof(DrawnEntry));
    FetchAhead(memo.valuesSeen, size_t(memo.labelsRead > 0 ? memo.labelsRead : 0) * sizeof(RValue));
    FetchAhead(memo.valuesArraySeen, 1);
    FetchAhead(memo.namesArraySeen, 1);
    FetchAhead(memo.codeSeen, memo.codeTokens.size() * sizeof(RValue));
    // The held texts are read only where the program's serial does not answer.
    if (memo.codeSerial == 0) FetchAhead(memo.codeTokens.data(), memo.codeTokens.size() * sizeof(RValue));
}

// The element's picture: the text of its variable, whether that starts with
// a digit, and then Expr_StringIsReal of it. The reading of the very text the
// last draw read is the one found then: texts never change in place, and the
// reading depends on the text alone.
ElementPicture Picture(CInstance* self, ElementMemo& memo) {
    const RValue* held = FrameCellOf<g_var_immagine>(self, memo);
    const auto read = [](const RValue& text) {
        const char first = *text.CStrOrEmpty();
        const bool numbered = first >= '0' && first <= '9';
        return ElementPicture{numbered, numbered ? Expr_StringIsReal(text) : 0};
    };
    if (!held || held->Kind() != VALUE_STRING) return read(Rh_Text(Rh_String(ValueIn(self, held, g_var_immagine))));
    if (memo.picture.Knows(*held)) return {memo.picture.flag, memo.picture.number};
    const ElementPicture picture = read(*held);
    memo.picture.Learn(*held, picture.number, picture.numbered);
    return picture;
}

// Whether the element's code index holds the text "no code", read the same way.
bool HasNoCode(CInstance* self, ElementMemo& memo) {
    const RValue* held = FrameCellOf<g_var_code_index>(self, memo);
    const auto noCode = [](const RValue& value) {
        return value.Kind() == VALUE_STRING && std::string_view(value.CStrOrEmpty()) == "no code";
    };
    if (!held) return noCode(ValueIn(self, held, g_var_code_index));
    if (memo.codeIndex.Knows(*held)) return memo.codeIndex.flag;
    const bool answer = noCode(*held);
    memo.codeIndex.Learn(*held, 0, answer);
    return answer;
}

// A timer falls by one a frame to 0 and stays there; one left with a
// fraction of a frame (set in seconds) ends at 0, not below it.
void CountDownTimers(CInstance* self, ElementMemo& memo) {
    if (TimersStillAtRest(self, memo)) return;
    bool atRest = true;
    for (size_t k = 0; k < std::size(kTimers); ++k) {
        const RValue* held = Cell(self, memo.timerCells[k], *kTimers[k]->field);
        double left;
        if (held && memo.timers[k].Knows(*held)) {
            left = memo.timers[k].number;
        } else {
            left = Expr_StringIsReal(held ? *held : Rh_Get(self, *kTimers[k]->field));
            if (held) memo.timers[k].Learn(*held, left, false);
        }
        if (!held || left > 0) atRest = false;
        if (left > 0) {
            Rh_Set(self, *kTimers[k]->field, Rh_Text(Rh_String(RValue(left - 1 < 1e-6 ? 0.0 : left - 1))));
            Current(self, memo);
        }
    }
    // Kept only where this draw ends by setting the watch (its refresh put
    // off): one that makes its refresh takes it down again (Settle).
    memo.timersAtRest = atRest;
}

// The mirrors' built-in variables are the ones the table's entries of
// values follow: each is read once, for both.
void ReadMirrored(CInstance* self, RValue (&now)[kMirrorCount]) {
    static constexpr auto kBuiltins = [] {
        std::array<const NameIdRecord*, kMirrorCount> builtins{};
        for (int k = 0; k < kMirrorCount; ++k) builtins[size_t(k)] = kMirrors[size_t(k)]->builtin;
        return builtins;
    }();
    Rh_GetBuiltinsInto(self, kBuiltins.data(), kMirrorCount, now);
}

// The instance's fields the mirrors' built-ins read as they are, in the
// mirrors' order; null where any of them reads otherwise. Found again
// whenever a getter or the id of one of those built-ins changed.
float CInstance::* const* MirrorFields() {
    static float CInstance::* fields[kMirrorCount];
    static int32_t ids[kMirrorCount];
    static uint32_t changes = 0;
    static bool known = false, plain = false;
    bool same = known && changes == Variable_BuiltIn_GetterChanges();
    for (int k = 0; k < kMirrorCount && same; ++k) same = ids[k] == kMirrors[k]->builtin->id;
    if (!same) {
        const NameIdRecord* builtins[kMirrorCount];
        for (int k = 0; k < kMirrorCount; ++k) builtins[k] = kMirrors[k]->builtin, ids[k] = builtins[k]->id;
        plain = Variable_BuiltIn_PlainFields(builtins, kMirrorCount, fields);
        changes = Variable_BuiltIn_GetterChanges();
        known = true;
    }
    return plain ? fields : nullptr;
}

// Every entry the refresh writes on a draw follows a mirror's built-in or
// counts a timer's steps: a refresh put off reads no built-in but those it
// was given.
static_assert([] {
    for (const ElementProperty& p : kElementProperties)
        if (p.refresh == PropertyRefresh::EveryDraw && !p.Steps() && !p.stepped) return false;
    return true;
}());

// The refresh of ElementTexts_Step for the built-in values `now`.
void RefreshTexts(CInstance* self, ElementMemo& memo, const RValue (&now)[kMirrorCount], int entries) {
    std::string other;
    for (int k = 0; k < kMirrorCount; ++k) {
        const NameIdRecord* text = kMirrors[k]->field;
        RValue* held = Cell(self, memo.mirrorCells[k], *text);
        if (memo.mirrors[k].Still(now[k], held)) continue;
        const std::string_view written = TextOf(now[k], other);
        if (!HoldsKnown(memo.mirrors[k], held, written, now[k])) {
            SetVariable(self, held, *text, TextToWrite(now[k], written));
            held = Cell(self, memo.mirrorCells[k], *text);
        }
        memo.mirrors[k].Note(now[k], held, true);
    }
    if (entries <= 0) return;

    // The refresh writes values alone, so the labels are read in place from
    // the one array of names.
    const RValue* names = Cell(self, memo.names, g_var_vari);
    if (!names || names->Kind() != VALUE_ARRAY || !names->pArray) return;
    entries = std::min(entries, Array_Length(names->pArray));
    const uint32_t tables = Stmt_TablesGeneration();
    if (memo.labelsOf != names->pArray || memo.labelsRead != entries || memo.labelsTables != tables) {
        if (int(memo.table.size()) < entries) memo.table.resize(size_t(entries));
        // An entry keeps what the refresh found of it while its label is the same.
        std::vector<DrawnEntry> before;
        for (size_t d = 0; d < memo.drawn.size(); ++d) before.push_back(memo.drawn[d]);
        memo.drawn.clear();
        size_t next = 0;
        for (int v = 0; v < entries; ++v) {
            const RValue* label = Array_ElementAt(names->pArray, v);
            TableEntry& entry = memo.table[size_t(v)];
            if (label->Kind() != VALUE_STRING || !label->pRefString) continue;
            const bool same = entry.label.Kind() == VALUE_STRING && entry.label.pRefString == label->pRefString;
            if (!same) {
                entry.label = *label;
                entry.property = DrawnProperty(*label->pRefString);
                entry.mirror = -1;
                for (int k = 0; k < kMirrorCount && entry.property; ++k)
                    if (kMirrors[k] == entry.property) entry.mirror = k;
            }
            if (!entry.property) continue;
            memo.drawn.push_back(DrawnEntry{Seen(), entry.property, v, entry.mirror});
            while (next < before.size() && before[next].index < v) ++next;
            if (same && next < before.size() && before[next].index == v) memo.drawn.back().seen = before[next].seen;
        }
        memo.labelsOf = names->pArray;
        memo.labelsRead = entries;
        memo.labelsTables = tables;
    }
    memo.namesArraySeen = names->pArray;
    if (const RValue* values = Cell(self, memo.values, g_var_val); values && values->Kind() == VALUE_ARRAY && values->pArray) {
        memo.valuesArraySeen = values->pArray;
        memo.valuesSeen = values->pArray->m_elements;
    }
    for (size_t d = 0; d < memo.drawn.size(); ++d) {
        DrawnEntry& entry = memo.drawn[d];
        const int v = entry.index;
        const ElementProperty* property = entry.property;
        const RValue* held = EntryOf(Cell(self, memo.values, g_var_val), v);
        // A timer's seconds are those of its text of steps alone: the look
        // is kept for that text, read in place.
        const RValue* frames = nullptr;
        RValue framesRead;
        if (property->Steps()) {
            frames = TimerCell(self, memo, property->Followed());
            if (!frames || frames->Kind() == VALUE_UNSET) {
                framesRead = ValueIn(self, frames, property->Followed());
                frames = &framesRead;
            }
            if (entry.seen.Still(*frames, held)) continue;
        }
        const RValue value = property->Steps() ? TimerSecondsOf(*frames)
                             : entry.mirror >= 0 ? now[entry.mirror]
                                                 : Rh_GetBuiltin(self, property->Followed());
        if (!property->Steps() && entry.seen.Still(value, held)) continue;
        // The mirror of the same value, where it still holds the text it
        // took for this very value, spells the text the value gives.
        RValue* const mirror = entry.mirror >= 0 ? Cell(self, memo.mirrorCells[entry.mirror], *kMirrors[entry.mirror]->field) : nullptr;
        const bool mirrored = !property->Steps() && mirror && memo.mirrors[entry.mirror].Still(value, mirror);
        const std::string_view text = mirrored ? std::string_view(mirror->pRefString->m_text ? mirror->pRefString->m_text : "",
                                                                  mirror->pRefString->m_text ? mirror->pRefString->Length() : 0)
                                               : TextOf(value, other);
        // An entry that already holds the value's text is left as it is;
        // one that spells the value another way keeps the program's text
        // (a timer's always takes its seconds).
        const auto reading = [&] {
            double known;
            if (entry.seen.Reads(held, known)) return known;
            return Expr_StringIsReal(held ? *held : Rh_Get(self, g_var_val, v));
        };
        const bool spelled = HoldsKnown(entry.seen, held, text, value);
        const bool keep = spelled || (!property->Steps() && reading() == Rh_Number(value));
        if (!keep) {
            // The mirror of the same value holds the same text: the entry
            // shares it rather than making another.
            RValue* values = Cell(self, memo.values, g_var_val);
            SetEntry(self, values, g_var_val, v, Holds(mirror, text) ? *mirror : TextToWrite(value, text));
            held = EntryOf(Cell(self, memo.values, g_var_val), v);
        }
        entry.seen.Note(property->Steps() ? *frames : value, held, !property->Steps() && (spelled || !keep));
    }
}

// The value `number` stands for, a number as a getter stores it.
RValue NumberOf(float number) {
    return RValue(double(number));
}

// Whether a value is one NumberOf gives, and of which float.
bool HeldAsFloat(const RValue& value, float& number) {
    if (value.Kind() != VALUE_NUMBER || value.flags != 0) return false;
    number = float(value.val);
    return NumberOf(number).v64 == value.v64;
}

// The built-in value `k` the texts spell once the refresh owed is made.
RValue SpelledAt(const ElementMemo& memo, int k) {
    return memo.spelledAsFields ? NumberOf(memo.spelledFields[k]) : memo.spelledNow[k];
}

// The built-in values the texts spell from now on, kept as floats where they
// all are numbers a float holds exactly.
void NoteSpelled(ElementMemo& memo, const RValue (&now)[kMirrorCount]) {
    float fields[kMirrorCount];
    bool asFields = true;
    for (int k = 0; k < kMirrorCount && asFields; ++k) asFields = HeldAsFloat(now[k], fields[k]);
    if (asFields) {
        if (!memo.spelledAsFields)
            for (RValue& value : memo.spelledNow) value = RValue();
        std::copy(std::begin(fields), std::end(fields), std::begin(memo.spelledFields));
    } else {
        std::copy(std::begin(now), std::end(now), std::begin(memo.spelledNow));
    }
    memo.spelledAsFields = asFields;
}

// RefreshTexts, and what it leaves noted for a refresh put off after it.
void RefreshWith(CInstance* self, ElementMemo& memo, const RValue (&now)[kMirrorCount], int entries) {
    RefreshTexts(self, memo, now, entries);
    bool spelled = true;
    for (size_t d = 0; d < memo.drawn.size(); ++d)
        if (!memo.drawn[d].property->Steps() && !memo.drawn[d].seen.Spelled()) spelled = false;
    memo.deferrable = spelled;
    memo.spelledEntries = entries;
    NoteSpelled(memo, now);
}

// The refresh owed made, with the values of the draw that owed it.
void Settle(CInstance* self, ElementMemo& memo) {
    self->m_inlineMembers.due = 0;
    memo.timersAtRest = false;
    if (!memo.owed) return;
    memo.owed = false;
    RValue now[kMirrorCount];
    for (int k = 0; k < kMirrorCount; ++k) now[k] = SpelledAt(memo, k);
    RefreshWith(self, memo, now, memo.spelledEntries);
}

// Whether an entry that spells `before` in the text TextOf gives it ends
// with the text TextOf gives `after` when the refresh of `after` comes: it
// does, unless that text reads as `after` and is not the one `after` gives
// (a refresh keeps a text that reads as the value). Integers are written
// exactly, so two different ones are told apart with nothing written.
[[gnu::noinline]] bool EndsSpellingWritten(const RValue& before, const RValue& after);
bool EndsSpelling(const RValue& before, const RValue& after) {
    if (before.Kind() == after.Kind() && before.v64 == after.v64) return true;
    if (before.Kind() != VALUE_NUMBER || after.Kind() != VALUE_NUMBER) return false;
    const auto whole = [](double n) { return n > -1e15 && n < 1e15 && n == double(int64_t(n)) && !std::signbit(n); };
    if (whole(before.val) && whole(after.val)) return before.val != after.val;
    return EndsSpellingWritten(before, after);
}
// EndsSpelling of two numbers not both whole, by their texts.
bool EndsSpellingWritten(const RValue& before, const RValue& after) {
    std::string other;
    const std::string was(TextOf(before, other));
    if (was == TextOf(after, other)) return true;
    return Expr_StringIsReal(Stmt_Text(was)) != after.val;
}

void SettleLookedUp(QVObjectBase* object) {
    CInstance* self = static_cast<CInstance*>(object);
    if (!g_memos.Find(self)) return;
    Settle(self, MemoOf(self));
}

// The refresh of ElementTexts_Step, for an element whose code reads its texts.
void Refresh(CInstance* self, ElementMemo& memo, int entries) {
    Settle(self, memo);
    RValue now[kMirrorCount];
    ReadMirrored(self, now);
    RefreshWith(self, memo, now, entries);
}

// The refresh of the values noted owed, until a lookup of the element's
// members makes it (`due`, see RefreshWhenRead).
void Owe(CInstance* self, ElementMemo& memo, uint32_t due) {
    memo.owed = true;
    g_QVObjectServices.settleMembers = SettleLookedUp;
    self->m_inlineMembers.due = due;
}

// The refresh of ElementTexts_Step put off, for an element of no code, or
// for one whose code cannot read what it writes until a lookup made it
// (`due`: kStmtDueBesideKeptCells, see CodeReadsNoneOwed).
void RefreshWhenRead(CInstance* self, ElementMemo& memo, int entries, uint32_t due = 1) {
    const bool puttable = memo.deferrable && memo.spelledEntries == entries;
    // Where the values kept are floats and every mirror's built-in reads its
    // field as it is, the fields are read and compared as they are: only a
    // value that moved since the last draw is looked at (a moving element's
    // place, mostly), and only the floats are kept.
    if (float CInstance::* const* fields = MirrorFields();
        fields && puttable && memo.spelledAsFields && self->m_kind == OBJECT_KIND_INSTANCE) {
        float read[kMirrorCount];
        bool spells = true;
        for (int k = 0; k < kMirrorCount; ++k) {
            read[k] = self->*fields[k];
            if (std::memcmp(&read[k], &memo.spelledFields[k], sizeof(float)) != 0 &&
                !EndsSpelling(NumberOf(memo.spelledFields[k]), NumberOf(read[k])))
                spells = false;
        }
        if (spells) {
            std::copy(std::begin(read), std::end(read), std::begin(memo.spelledFields));
            Owe(self, memo, due);
            return;
        }
    }
    RValue now[kMirrorCount];
    ReadMirrored(self, now);
    bool spells = puttable;
    for (int k = 0; k < kMirrorCount && spells; ++k) spells = EndsSpelling(SpelledAt(memo, k), now[k]);
    if (!spells) {
        Settle(self, memo);
        RefreshWith(self, memo, now, entries);
        return;
    }
    NoteSpelled(memo, now);
    Owe(self, memo, due);
}

// The members a refresh put off writes (the mirrors), and those the draw
// reads no more while it is owed (the timers' texts, TimersStillAtRest):
// each must be looked up by any reader but the draw while the refresh is owed.
constexpr auto kOwedMembers = [] {
    std::array<const NameIdRecord*, kMirrorCount + std::size(kTimers)> members{};
    for (int k = 0; k < kMirrorCount; ++k) members[size_t(k)] = kMirrors[size_t(k)]->field;
    for (size_t k = 0; k < std::size(kTimers); ++k) members[size_t(kMirrorCount) + k] = kTimers[k]->field;
    return members;
}();

// Whether one of the code's words names a property of an element (its
// table's entries of those labels follow its state), in any case of letters.
bool NamesAProperty(std::string_view word) {
    for (const ElementProperty& property : kElementProperties) {
        if (property.label.size() != word.size()) continue;
        bool same = true;
        for (size_t k = 0; k < word.size() && same; ++k)
            same = std::toupper(static_cast<unsigned char>(word[k])) ==
                   std::toupper(static_cast<unsigned char>(property.label[k]));
        if (same) return true;
    }
    return false;
}

// Whether a token is a plain name (letters, digits and '_', not starting
// with a digit) that names no property.
bool PlainName(std::string_view token) {
    if (token.empty() || std::isdigit(static_cast<unsigned char>(token[0]))) return false;
    for (const char c : token)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_') return false;
    return !NamesAProperty(token);
}

// Whether a token is a value of numbers and plain names joined by the
// arithmetic's signs and brackets: no text in quotes, no embedded value, no
// command's label, no name of a property.
bool PlainValue(std::string_view token) {
    if (token.empty()) return false;
    size_t k = 0;
    while (k < token.size()) {
        const char c = token[k];
        if (std::isalpha(static_cast<unsigned char>(c)) || c == '_') {
            size_t end = k;
            while (end < token.size() &&
                   (std::isalnum(static_cast<unsigned char>(token[end])) || token[end] == '_'))
                ++end;
            if (NamesAProperty(token.substr(k, end - k))) return false;
            k = end;
            continue;
        }
        if (!std::isdigit(static_cast<unsigned char>(c)) && !std::strchr(" .+-*/^()", c)) return false;
        ++k;
    }
    return true;
}

// Whether a token is one of the comparisons a condition joins two values with.
bool IsComparison(std::string_view token) {
    for (const char* sign : {">", "<", ">=", "<=", "==", "=", "!=", "<>"})
        if (token == sign) return true;
    return false;
}

// The mark of a statement's start at k as the walk reads it: 0 past the
// marks, -1 for a mark that is no number (read by the runtime's conversion).
double MarkAt(RValueArray* marks, int k) {
    if (k >= Array_Length(marks)) return 0;
    const RValue* mark = Array_ElementAt(marks, k);
    return mark->Kind() == VALUE_NUMBER ? mark->val : -1;
}

// Whether the code's statements from `from` on, as its tokens and their
// marks of a statement's start hold them, read nothing of the element's but
// the entries of the names they spell: each is a section word, an assignment
// `name = value` (PlainName, PlainValue), a `se` whose condition compares
// such values, or a block's brace. Such a statement, taken by the compiled
// forms or by the general road, reads its own names' entries and the walk's
// members alone; no family but the `se` runs for it, and the `se` reads its
// tokens, its condition's entries and the walk's members, and marks its
// block (in the compiled program, or in its tokens, whose texts the answer
// is then made again for).
bool PlainAssignments(RValueArray* tokens, RValueArray* marks, int from) {
    const int length = Array_Length(tokens);
    if (from < 0 || from >= length) return false;
    // Within a `se` statement's condition, up to its opening brace.
    bool condition = false;
    for (int k = from; k < length; ++k) {
        // A token past the marks is no statement's start.
        const double mark = MarkAt(marks, k);
        const RValue* token = Array_ElementAt(tokens, k);
        if (token->Kind() != VALUE_STRING || !token->pRefString) return false;
        const std::string_view text(token->CStrOrEmpty());
        const bool start = mark == 1;
        if (!start && mark != 0) return false;
        const RValue* next = k + 1 < length ? Array_ElementAt(tokens, k + 1) : nullptr;
        const std::string_view after = next && next->Kind() == VALUE_STRING ? next->CStrOrEmpty() : "";
        if (start && (text == "CICLO_CONTINUO" || text == "INIZIA") && after != "=") continue;
        if (text == "}" || (start && text == "se")) {
            condition = text == "se";
            continue;
        }
        if (condition && text == "{") {
            condition = false;
            continue;
        }
        if (start) {
            if (condition || !PlainName(text) || after != "=") return false;
            continue;
        }
        if (condition ? !PlainValue(text) && !IsComparison(text) : text != "=" && !PlainValue(text)) return false;
    }
    return !condition;
}

// Whether an element's code, about to run, can read nothing the refresh
// writes but through a lookup, which makes a refresh owed first: its
// statements are plain assignments that name no property
// (PlainAssignments: what the refresh writes of its table is the entries of
// those labels alone), and the cells its walk reads without a lookup (its
// kept cells, or a round of its own still standing) hold none of the owed
// members. Everything else the walk reads it looks up; so do the other
// elements' code, the program, the element commands and a saved room. The
// answer for the tokens is kept while the code holds the very token texts
// (held, so none changes in place or gives its place to another) and marks.
bool CodeReadsNoneOwed(CInstance* self, ElementMemo& memo) {
    const RValue* tok = FrameCellOf<g_var_tok>(self, memo);
    const RValue* ok = FrameCellOf<g_var_tok_ok>(self, memo);
    const RValue* from = FrameCellOf<g_var_DISEGNA>(self, memo);
    if (!tok || !ok || !from || tok->Kind() != VALUE_ARRAY || !tok->pArray || ok->Kind() != VALUE_ARRAY ||
        !ok->pArray || from->Kind() != VALUE_NUMBER || !(from->val >= 0) ||
        from->val != double(int(from->val)))
        return false;
    RValueArray* tokens = tok->pArray;
    RValueArray* marks = ok->pArray;
    const int first = int(from->val);
    const int length = Array_Length(tokens);
    if (length - first > kMostCodeTokens) return false;
    // A compiled code served by the program of the last look, over the same
    // arrays, has the tokens it had (Stmt_SerialServing: no run writes a
    // compiled code's tokens): they are not read again. Any other is
    // compared with the texts held.
    const uint64_t serial = Stmt_SerialServing(self, ok);
    bool same = memo.codeFrom == first && int(memo.codeTokens.size()) == length - first;
    if (!same || serial == 0 || serial != memo.codeSerial || tokens != memo.codeArray) {
        // The marks are the tokenizer's, made with the tokens: the same texts
        // carry the same marks (a block's marks go to the compiled program,
        // or into its tokens' texts, never into tok_ok).
        for (int k = first; k < length && same; ++k) {
            const RValue* token = Array_ElementAt(tokens, k);
            same = token->Kind() == VALUE_STRING &&
                   token->pRefString == memo.codeTokens[size_t(k - first)].pRefString;
        }
        memo.codeSerial = serial;
        memo.codeArray = tokens;
    }
    memo.codeSeen = Array_ElementAt(tokens, first);
    if (!same) {
        memo.codeReadsNone = PlainAssignments(tokens, marks, first);
        memo.codeFrom = first;
        const RValue* held = Array_ElementAt(tokens, first);
        memo.codeTokens.assign(held, held + (length - first));
    }
    static const StmtMemberSlots owed = Stmt_MemberSlots(kOwedMembers.data(), int(kOwedMembers.size()));
    return memo.codeReadsNone && Stmt_KeptCellsHoldNone(self, owed);
}

// The loop section's bounds as the walk takes them, where both cells hold
// whole numbers it reads as they are; anything else is passed as a value.
ElementSection SectionOf(CInstance* self, ElementMemo& memo) {
    const RValue* from = FrameCellOf<g_var_DISEGNA>(self, memo);
    const RValue* to = FrameCellOf<g_var_totale_tok>(self, memo);
    const auto whole = [](const RValue* cell) {
        return cell && cell->Kind() == VALUE_NUMBER && cell->val >= -2147483648.0 && cell->val <= 2147483647.0 &&
               cell->val == double(int(cell->val));
    };
    if (!whole(from) || !whole(to)) return {};
    return {true, int(from->val), int(to->val)};
}

}  // namespace

ElementDrawStart ElementTexts_StartDraw(CInstance* self) {
    ElementMemo& memo = MemoOf(self, kDrawRoad);
    Prefetch(self, memo);
    const ElementPicture picture = Picture(self, memo);
    const bool path = Rh_Equals(ValueIn(self, FrameCellOf<g_var_disegna_percorso>(self, memo), g_var_disegna_percorso), 1);
    return {picture, path};
}

ElementStep ElementTexts_Step(CInstance* self) {
    ElementMemo& memo = MemoOf(self, kDrawRoad);
    CountDownTimers(self, memo);
    const double time = NumberIn(self, FrameCellOf<g_var_time>(self, memo), g_var_time) + 1;
    SetVariable(self, FrameCellOf<g_var_time>(self, memo), g_var_time, RValue(time));
    Current(self, memo);
    const bool noCode = HasNoCode(self, memo);
    // The loop section runs from the second draw on, once the code is known.
    const bool runs = time > 1 && (noCode || !Rh_Equals(ValueIn(self, FrameCellOf<g_var_code_index>(self, memo),
                                                                 g_var_code_index), -4));
    const int size = runs ? int(NumberIn(self, FrameCellOf<g_var_vari_size>(self, memo), g_var_vari_size)) : 0;
    // An element of no code runs nothing that reads its texts on this draw;
    // one whose code reads none of them but through a lookup, nothing that
    // reads them before that lookup.
    if (noCode)
        RefreshWhenRead(self, memo, size);
    else if (runs && CodeReadsNoneOwed(self, memo))
        RefreshWhenRead(self, memo, size, kStmtDueBesideKeptCells);
    else
        Refresh(self, memo, size);
    if (!runs) return {false, noCode};
    ElementStep step{true, noCode};
    if (!noCode) step.section = SectionOf(self, memo);
    Current(self, memo);
    // The table's walk leaves its counter where the last entry put it.
    if (size > 0) {
        SetVariable(self, FrameCellOf<g_var_vv>(self, memo), g_var_vv, RValue(size - 1));
        Current(self, memo);
    }
    if (noCode) ElementTexts_KeepTableSize(self, FrameCellOf<g_var_vari>(self, memo), FrameCellOf<g_var_vari_size>(self, memo));
    return step;
}

void ElementTexts_KeepTableSize(CInstance* self, const RValue* names, const RValue* standing) {
    double length = 0;
    if (names) {
        if (names->Kind() == VALUE_ARRAY) length = Array_Length(names->pArray);
    } else if (const RValue array = Rh_Get(self, g_var_vari); array.Kind() == VALUE_ARRAY) {
        length = Array_Length(array.pArray);
    }
    if (!standing || standing->Kind() != VALUE_NUMBER || standing->val != length || std::signbit(standing->val))
        Rh_Set(self, g_var_vari_size, RValue(length));
}

void ElementTexts_KeepTableSizeAfterCode(CInstance* self) {
    // Code that ran may have destroyed the element, whose memo went with it
    // (ElementTexts_Forget): its cells are then looked up.
    ElementMemo* memo = self == g_lastOwner && g_last ? g_last : g_memos.Find(self);
    if (!memo) {
        ElementTexts_KeepTableSize(self, Rh_Own(self, g_var_vari), Rh_Own(self, g_var_vari_size));
        return;
    }
    Current(self, *memo);
    ElementTexts_KeepTableSize(self, FrameCellOf<g_var_vari>(self, *memo),
                               FrameCellOf<g_var_vari_size>(self, *memo));
}

void ElementTexts_Forget(CInstance* self) {
    if (g_memos.Find(self)) Settle(self, MemoOf(self));
    if (self == g_lastOwner) g_lastOwner = nullptr, g_last = nullptr;
    for (ElementMemo*& last : g_roadLast)
        if (last && last->owner == self) last = nullptr;
    g_memos.Erase(self);
}
