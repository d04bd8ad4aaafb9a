// The idle editor rests. The page, the code box and the toolbar are drawn by
// the software renderer in full every frame they are drawn, which costs half
// a core; a student leaves the editor open for hours. So after the step, the
// controller takes a digest of everything the editor's picture is made from:
// every instance of the room (its drawing fields and its variables), the
// globals, the room's colour, the window's size and the input of the frame
// (pointer, buttons, keys and wheel). A frame whose digest is the last
// frame's would show the same picture: it is neither drawn nor presented,
// and the window keeps the last presented one. Anything that changes the
// picture changes the digest first, because the draw events read only those
// sources: typing, the cursor's blink, the pointer over the page, a pop-up,
// a resized window; and the window's own loss of its picture.
//
// The cursor's fade is the one change an idle editor makes by itself, and
// its timer runs on every step: drawn each time, the fade alone keeps the
// whole page drawing at the room's speed. So the digest takes the cursor as
// it shows, in a few levels of its alpha: hidden, fully shown, and between
// them the fade drawn as it reaches each level, a few frames a second. A
// falling alpha is drawn as it goes below a level and a rising one as it
// reaches one, so the fade never draws a frame that only starts to leave
// full or hidden (an alpha of 0.99 or 0.004, the same picture to the eye).
// Each frame that is drawn draws the cursor exactly as its timer says.
//
// A frame drawn for the fade alone changes the cursor's few pixels, yet it
// would have the software renderer fill the whole window again. So the
// digest is taken in two parts, the cursors and everything else (the
// scene); when the scene is that of the last page drawn whole, and that page
// is known to have been drawn, the frame is drawn only inside the cursors'
// rectangles (the room renderer's frame limit), and the window keeps the
// rest of its picture: the same pixels a whole frame would give.
//
// A key changes the code box's text, and its frame must show it; but the
// rest of the page (the gutter, the toolbar, the palette, the tabs) mostly
// stays as it was, and filling the whole window again for one letter costs
// most of a key's time. So a key's frame brings the code box up to date in
// the end step, before the draws (the box's draw then only shows it), and
// its redraw tells which rows of the box it changed. When everything else
// the page is made from is what it was in the last page drawn (the scene
// without the box's text, its cursor and the controller's copies of that
// text, whose line count counts), the frame is drawn only inside the
// changed rows, the cursor where it was and where it is, and the band of
// the cursor's line at both: the window keeps the rest, which a whole frame
// would draw the same. Anything else (a line more or less, a selection, a
// scroll, a bracket boxed, a changed hint) takes the whole page.
//
// The switch is the runtime's own drawing switch (draw_enable_drawevent),
// thrown in the controller's end step, after every other step of the frame.
// The room's end gives it back on, so no other room inherits a rest.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "app/base/app_event.h"
#include "app/compiled_code.h"
#include "app/editor/editor_screen.h"
#include "app/widgets/text_box.h"
#include "platform/gpu.h"
#include "runtime/core/array.h"
#include "runtime/core/instance.h"
#include "runtime/core/object.h"
#include "runtime/core/stack_trace.h"
#include "runtime/draw/room_renderer.h"
#include "runtime/input/io_state.h"
#include "runtime/world/room.h"
#include "runtime/world/run_state.h"

namespace {

// What the last end step asked of its frame.
enum class Asked { Nothing, WholePage, CursorsOnly, ChangedRows };

// What a page drawn showed, as far as a key's frame compares with it: the
// scene, the scene without the code box's text (the outer scene), the
// cursor's rectangle and the places of the band of the cursor's line.
struct Page {
    uint64_t scene = 0, outer = 0;
    bool cursorKnown = false;
    float cursor[4] = {};
    double bandY[2] = {};
};

struct Rest {
    // The digest of the last frame; none after a room's end (or before the first).
    bool haveDigest = false;
    uint64_t lastDigest = 0;
    // The last page drawn whole (or drawn where it changed), while the window shows it.
    bool haveWhole = false;
    Page whole;
    Asked asked = Asked::Nothing;
    Page askedPage;
    int64_t pagesWhenAsked = 0;
};
Rest g_rest;
int64_t g_cursorFrames = 0, g_rowFrames = 0;
bool g_cursorsAlone = true, g_rowsAlone = true;
bool g_resting = true;

// Two digests taken in one pass: the whole (h) and the outer scene (o),
// which leaves out what is mixed while `muted` is above 0; the texts are
// hashed once for both.
struct Digest {
    uint64_t h = 0xcbf29ce484222325ull, o = 0xcbf29ce484222325ull;
    int muted = 0;
    static uint64_t Step(uint64_t d, uint64_t v) { return (d ^ v) * 0x100000001b3ull ^ (d >> 29); }
    void Mix(uint64_t v) {
        h = Step(h, v);
        if (muted == 0) o = Step(o, v);
    }
    void OuterOnly(uint64_t v) { o = Step(o, v); }
    void Bits(double v) {
        uint64_t b;
        std::memcpy(&b, &v, sizeof b);
        Mix(b);
    }
    void Bytes(const void* data, size_t size) {
        Mix(std::hash<std::string_view>{}(std::string_view(static_cast<const char*>(data), size)));
        Mix(size);
    }
};

// What a digest keeps of the records it met, by their addresses: an entry
// no digest met for a while is let go once those outnumber the ones it met.
template <typename Key, typename Entry>
struct KeptByRecord {
    std::unordered_map<const Key*, Entry> byRecord;
    uint32_t round = 0;
    size_t metThisRound = 0;

    // The entry of `key`, and whether it was made now.
    std::pair<Entry&, bool> Meet(const Key* key) {
        auto [at, fresh] = byRecord.try_emplace(key);
        Entry& entry = at->second;
        if (fresh || entry.round != round) entry.round = round, ++metThisRound;
        return {entry, fresh};
    }
    // After a digest.
    void NextRound() {
        if (byRecord.size() > 2 * metThisRound + 64)
            std::erase_if(byRecord, [&](const auto& entry) { return entry.second.round != round; });
        ++round;
        metThisRound = 0;
    }
    void Forget() {
        byRecord.clear();
        metThisRound = 0;
    }

    // The one store of its kind, made at the first use and never destroyed:
    // the records it holds must not be released after the memory manager
    // has gone at the process's end.
    static KeptByRecord& Kept() {
        static KeptByRecord* kept = new KeptByRecord;
        return *kept;
    }
};

// A long text's hash, kept by its record: a text record keeps its bytes
// while anyone but its one holder keeps a count of it (only a record held
// once is ever written over), and the record is held here, so it can
// neither change nor be freed and another made at its address. The slides of a big program are a
// hundred kilobytes of text that an idle editor would hash again at every
// step.
struct TextHash {
    RValue held;
    uint64_t hash = 0;
    uint32_t round = 0;
};
using TextHashes = KeptByRecord<RefCountedString, TextHash>;
TextHashes& Hashes() { return TextHashes::Kept(); }
constexpr uint32_t kKeptTextBytes = 64;

uint64_t TextHashOf(const RValue& text) {
    const RefCountedString* record = text.pRefString;
    auto [entry, fresh] = Hashes().Meet(record);
    if (fresh) {
        entry.held = text;
        entry.hash = std::hash<std::string_view>{}(std::string_view(record->m_text, record->Length()));
    }
    return entry.hash;
}

void MixValue(Digest& d, const RValue& v, int depth);

// An element that is no text or array into the chain of its place (one of
// four): its payload unless it has none, then its kind with its place.
inline void MixIntoLane(uint64_t (&lanes)[4], int i, const RValue& e, uint32_t kind) {
    constexpr uint64_t kOdd = 0x9e3779b97f4a7c15ull;
    const bool none = kind == VALUE_UNDEFINED || kind == VALUE_UNSET || kind == VALUE_NULL;
    uint64_t& lane = lanes[i & 3];
    lane = (lane ^ (none ? 0 : uint64_t(e.v64))) * kOdd;
    lane = (lane ^ (uint64_t(kind) << 32 | uint32_t(i))) * kOdd;
    lane ^= lane >> 31;
}

// An array's elements. The code box keeps arrays of a thousand numbers (its
// rows' colouring states) that the digest reads at every step, and taking
// them one by one through the digest's chain costs more than the rest of
// the page: the numbers (and whatever else is no text or array) are mixed
// in four chains of their own, each with its place, and what they come to
// joins the digest once; a text or an array is mixed in order, with its place.
// Each element gives what MixValue would take of it: its kind, and its
// payload unless it has none.
void MixElements(Digest& d, RValueArray* array, int depth) {
    uint64_t lanes[4] = {1, 2, 3, 4};
    const int length = Array_Length(array);
    for (int i = 0; i < length; ++i) {
        const RValue& e = *Array_ElementAt(array, i);
        const uint32_t kind = e.Kind();
        if (kind == VALUE_STRING || kind == VALUE_ARRAY) {
            d.Mix(uint64_t(i));
            MixValue(d, e, depth + 1);
            continue;
        }
        MixIntoLane(lanes, i, e, kind);
    }
    for (uint64_t lane : lanes) d.Mix(lane);
}

// A long array's elements are kept with a copy of their bytes, and an idle
// step compares the bytes instead of mixing the elements again (the code
// box's thousand lines are texts, its colouring states numbers). What the
// four chains come to depends on the elements' kinds and payloads alone:
// elements whose bytes are those of the copy give the same chains, whichever
// array holds them and whatever wrote them. Its texts are mixed in a chain of
// their own, which is kept too: the copy holds a count of every text record
// it names, and only a record held once is ever written over, so a text
// named by the same record still holds the same bytes (and no other record
// can be made at its address). The arrays among them are mixed from what they
// hold now, in order. An element the caller mixes itself (`skip`: the slide
// the code box shows, which the outer scene leaves out) is left out.
struct ElementMemo {
    std::vector<unsigned char> bytes;  // a raw copy: no value is made of it
    std::vector<RValue> held;   // the texts it names, held
    std::vector<int> arrays;    // the places of the arrays
    uint64_t lanes[4] = {}, texts = 0;
    int skip = -1;
    uint32_t round = 0;
};
using ElementMemos = KeptByRecord<RValueArray, ElementMemo>;
ElementMemos& Memos() { return ElementMemos::Kept(); }
// Shorter arrays are mixed at once: a copy would cost what it saves.
constexpr int kMemoElements = 64;

void MixElementsKept(Digest& d, RValueArray* array, int depth, int skip = -1) {
    const int length = Array_Length(array);
    const RValue* elements = Array_ElementAt(array, 0);
    const size_t size = size_t(length) * sizeof(RValue);
    ElementMemo& memo = Memos().Meet(array).first;
    if (memo.skip == skip && memo.bytes.size() == size && std::memcmp(memo.bytes.data(), elements, size) == 0) {
        for (int i : memo.arrays) {
            d.Mix(uint64_t(i));
            MixValue(d, elements[i], depth + 1);
        }
        for (uint64_t lane : memo.lanes) d.Mix(lane);
        d.Mix(memo.texts);
        return;
    }
    memo.held.clear();
    memo.arrays.clear();
    memo.skip = skip;
    uint64_t lanes[4] = {1, 2, 3, 4};
    Digest texts;
    for (int i = 0; i < length; ++i) {
        const RValue& e = elements[i];
        const uint32_t kind = e.Kind();
        if (i == skip) continue;
        if (kind == VALUE_ARRAY) {
            d.Mix(uint64_t(i));
            MixValue(d, e, depth + 1);
            memo.arrays.push_back(i);
            continue;
        }
        if (kind == VALUE_STRING) {
            texts.Mix(uint64_t(i));
            MixValue(texts, e, depth + 1);
            if (e.pRefString) memo.held.push_back(e);
            continue;
        }
        MixIntoLane(lanes, i, e, kind);
    }
    for (uint64_t lane : lanes) d.Mix(lane);
    d.Mix(texts.h);
    memo.bytes.resize(size);
    std::memcpy(memo.bytes.data(), elements, size);
    std::copy(std::begin(lanes), std::end(lanes), memo.lanes);
    memo.texts = texts.h;
}

// Arrays are followed a few levels down (the slides are an array of texts);
// objects count by identity, their own changes show in their own variables.
void MixValue(Digest& d, const RValue& v, int depth) {
    const uint32_t kind = v.Kind();
    d.Mix(kind);
    switch (kind) {
    case VALUE_STRING:
        if (!v.pRefString) return;
        if (v.pRefString->Length() < kKeptTextBytes) return d.Bytes(v.pRefString->m_text, v.pRefString->Length());
        d.Mix(TextHashOf(v));
        d.Mix(v.pRefString->Length());
        return;
    case VALUE_ARRAY:
        if (!v.pArray || depth >= 3) return d.Mix(uint64_t(reinterpret_cast<uintptr_t>(v.pArray)));
        d.Mix(uint64_t(Array_Length(v.pArray)));
        if (Array_Length(v.pArray) >= kMemoElements) return MixElementsKept(d, v.pArray, depth);
        return MixElements(d, v.pArray, depth);
    case VALUE_UNDEFINED:
    case VALUE_UNSET:
    case VALUE_NULL: return;
    default: d.Mix(uint64_t(v.v64)); return;
    }
}

// How many steps a fading cursor's alpha is drawn in, from hidden to shown.
constexpr double kFadeLevels = 4;

// What a key leaves behind that no picture is made from, and that changes in
// the step after it, so it would have the whole page drawn a second time: the
// key the box's step takes and the one that repeats (read again by the next
// step only), the lines and length the box's redraw keeps for the step of the
// Enter key and its colouring's own working values, the hint search's
// working values (its finding, `suggerimento`, is what the hint bar shows)
// and the crash copy's joined text (made from the slides, which count).
bool Scratch(int slot) {
    return slot == g_var_key_pressed.id || slot == g_var_key_down.id || slot == g_var_tdc.id ||
           slot == g_var_ct_len.id || slot == g_var_ctext.id || slot == g_var_zc.id || slot == g_var_sugg.id ||
           slot == g_var_vposition.id || slot == g_var_limit.id || slot == g_var_str.id;
}

// A shown box asked to redraw its surfaces draws whatever the rest of the
// digest says, and its draw takes the request back: the request's end is no
// change of the picture. (A hidden box keeps its request, counted as a value.)
bool g_redrawAsked = false;

// What moves every step that no draw event reads: how many steps the code
// box has been enabled (for the double click), a pulse nothing shows, the
// hint search's own counter of calls, the key repeat's countdown (it runs
// for a dozen steps after every key, held or not); and the cursor's timer,
// which the digest takes as the cursor it shows.
bool Unseen(int slot) {
    return slot == g_var_enabled_step.id || slot == g_var_u_alpha.id || slot == g_var_u_up.id ||
           slot == g_var_sugg_time.id || slot == g_var_key_pressed_timer.id || slot == g_var_cursor_timer.id ||
           Scratch(slot);
}

// What a text box's cursor shows: hidden (its alpha draws as no byte at
// all) as level 0, fully shown as the top level, or the level of a fade it
// has reached: the one above a falling alpha, the one below a rising one.
void MixCursor(Digest& d, CInstance* w) {
    if (!(Rh_Real(w, g_var_cursor_time) > 0)) return;
    const double alpha = std::min(Tb_CursorAlpha(w), 1.0);
    const int64_t byte = alpha > 0 ? int64_t(alpha * 255) : 0;
    const double level = alpha * kFadeLevels;
    d.Mix(byte == 0 ? 0 : uint64_t(Tb_CursorFading(w) ? std::ceil(level) : std::floor(level)));
}

// The outer scene leaves out what a key's frame draws where it changed: the
// code box's text and what follows it (the cursor's place, the rows'
// colouring states, the undo history), the controller's copies of the text
// (their line count stays: the gutter's numbers) and the band's place.
struct Outer {
    const QVObjectBase* box = nullptr;
    const QVObjectBase* controller = nullptr;
    double slideShown = 0;
};
const Outer* g_outer = nullptr;

bool BoxText(int slot) {
    for (const NameIdRecord* v :
         {&g_var_text, &g_var_text_draw, &g_var_text_width, &g_var_text_height, &g_var_undo_redo_position,
          &g_var_undo_redo_text_list, &g_var_undo_redo_cursor_position_list, &g_var_cursor_position,
          &g_var_cursor_position_previous, &g_var_cursor_offset_x, &g_var_cursor_offset_y, &g_var_cursor_line,
          &g_var_action_previous, &g_var_multiline_comment, &g_var_multiline_string, &g_var_imlc,
          &g_var_text_change_from_outside, &g_var_i})
        if (slot == v->id) return true;
    return false;
}

struct Muted {
    Digest& d;
    explicit Muted(Digest& digest) : d(digest) { ++d.muted; }
    ~Muted() { --d.muted; }
};

// A variable's value into both digests, the outer one as it takes it.
void MixSlot(Digest& d, const QVObjectBase* object, int slot, const RValue& value) {
    const Outer* outer = g_outer;
    if (!outer || !object) return MixValue(d, value, 0);
    if ((object == outer->box && BoxText(slot)) || (object == g_GlobalObject && slot == g_var_cursor_y.id)) {
        Muted muted(d);
        return MixValue(d, value, 0);
    }
    if (object != outer->controller) return MixValue(d, value, 0);
    if (slot == g_var_message_box.id) {
        {
            Muted muted(d);
            MixValue(d, value, 0);
        }
        const std::string text = Rh_String(value);
        d.OuterOnly(uint64_t(std::count(text.begin(), text.end(), '\n')));
        return;
    }
    if (slot != g_var_slide_text.id || value.Kind() != VALUE_ARRAY || !value.pArray) return MixValue(d, value, 0);
    d.Mix(value.Kind());
    d.Mix(uint64_t(Array_Length(value.pArray)));
    // A big program's hundreds of slides are kept as a long array's elements are.
    const int shown = double(int(outer->slideShown)) == outer->slideShown ? int(outer->slideShown) : -1;
    if (Array_Length(value.pArray) >= kMemoElements) {
        MixElementsKept(d, value.pArray, 0, shown);
        if (shown < 0 || shown >= Array_Length(value.pArray)) return;
        Muted muted(d);
        return MixValue(d, *Array_ElementAt(value.pArray, shown), 1);
    }
    for (int i = 0; i < Array_Length(value.pArray); ++i) {
        if (double(i) != outer->slideShown) {
            MixValue(d, *Array_ElementAt(value.pArray, i), 1);
            continue;
        }
        Muted muted(d);
        MixValue(d, *Array_ElementAt(value.pArray, i), 1);
    }
}

void MixVariables(Digest& d, const QVObjectBase* object, bool shown) {
    if (!object) return;
    // Whether the slot is a shown box's redraw request, noted and not mixed.
    auto request = [&](int slot, const RValue* value) {
        if (!shown || slot != g_var_update_surfaces.id) return false;
        if (value && Rh_True(*value)) g_redrawAsked = true;
        return true;
    };
    for (uint32_t slot = 0; object->m_pSlots && slot < object->m_slotCount; ++slot)
        if (!request(int(slot), &object->m_pSlots[slot]) && !Unseen(int(slot)))
            MixSlot(d, object, int(slot), object->m_pSlots[slot]);
    object->ForEachMember([&](int slot, const RValue* value) {
        if (request(slot, value) || Unseen(slot)) return;
        d.Mix(uint64_t(slot));
        if (value) MixSlot(d, object, slot, *value);
    });
}

// The frame an instance shows, not its image index: the index runs on with
// the image speed whether or not the sprite has more than one frame.
void MixInstance(Digest& d, CInstance* w) {
    d.Mix(uint64_t(uint32_t(w->m_id)) << 32 | uint32_t(w->m_objectIndex));
    d.Mix(w->m_instanceFlags);
    d.Mix(uint64_t(uint32_t(w->m_spriteIndex)) << 32 | w->m_imageBlend);
    if (w->m_spriteIndex >= 0) {
        const int32_t frames = std::max(w->GetImageNumber(), 1);
        d.Mix(uint64_t(int64_t(std::floor(w->m_imageIndex)) % frames));
    }
    for (float f : {w->m_x, w->m_y, w->m_imageXScale, w->m_imageYScale, w->m_imageAngle, w->m_imageAlpha, w->m_depth})
        d.Bits(f);
    d.Mix(uint64_t(uint32_t(w->m_layer)));
    MixVariables(d, w, (w->m_instanceFlags & INSTANCE_VISIBLE) != 0);
}

// The keys count only in the frame they are pressed, when the code box's
// draw scans the code: no draw event reads a held or released key or the
// typed text, whose effects reach the picture through the state the steps
// change. The mouse counts whole: the page and the cursor show it.
bool KeyPressed() {
    const InputFrameState& io = g_IOFrame;
    return std::any_of(std::begin(io.keyPressed), std::end(io.keyPressed), [](auto k) { return k != 0; });
}

void MixInput(Digest& d) {
    const InputFrameState& io = g_IOFrame;
    d.Bytes(io.mouseHeld, sizeof io.mouseHeld);
    d.Bytes(io.mousePressed, sizeof io.mousePressed);
    d.Bytes(io.mouseReleased, sizeof io.mouseReleased);
    d.Bytes(io.wheelUp, sizeof io.wheelUp);
    d.Bytes(io.wheelDown, sizeof io.wheelDown);
    d.Mix(uint64_t(uint32_t(io.mouseX)) << 32 | uint32_t(io.mouseY));
}

// Everything but the cursors: the whole scene and the outer one.
struct Scene {
    uint64_t whole = 0, outer = 0;
};
Scene SceneDigest(CInstance* self) {
    Digest d;
    if (CRoom* room = g_pCurrentRoom) {
        d.Mix(room->m_backgroundColour);
        // The instances lie scattered in memory, hundreds of them (a big
        // program's tabs): the next one's record and member table are asked
        // for while this one is mixed, so the walk does not wait on each.
        for (CInstance* w = room->m_pFirstActive; w; w = w->m_pNext) {
            if (CInstance* next = w->m_pNext) {
                if (CInstance* after = next->m_pNext) {
                    for (size_t at = 0; at < sizeof(CInstance); at += 64)
                        __builtin_prefetch(reinterpret_cast<const char*>(after) + at);
                }
                if (const QVMemberMap* members = next->m_pMembers) __builtin_prefetch(members->m_entries);
            }
            MixInstance(d, w);
        }
    }
    MixVariables(d, g_GlobalObject, false);
    MixValue(d, Rh_Script(self, self, kxl_Script___background_get_colour, {}), 0);
    MixValue(d, Rh_Call(self, self, g_fn_window_get_width), 0);
    MixValue(d, Rh_Call(self, self, g_fn_window_get_height), 0);
    MixInput(d);
    // The window can lose its picture with none of the above changing: a room
    // change resizes the swap chain after the first page was drawn (it starts
    // black), or the window is uncovered. A frame after that must draw whole.
    d.Mix(uint64_t(PlatGpu_WindowPictureLosses()));
    Hashes().NextRound();
    Memos().NextRound();
    return {d.h, d.o};
}

uint64_t CursorDigest() {
    Digest d;
    if (CRoom* room = g_pCurrentRoom)
        for (CInstance* w = room->m_pFirstActive; w; w = w->m_pNext) MixCursor(d, w);
    return d.h;
}

// The rectangle of the room every cursor may cover: its sprite where the
// box draws it (at its offset and scale, under the box's cursor matrix).
bool CursorRectangle(CInstance* self, float box[4]) {
    CRoom* room = g_pCurrentRoom;
    if (!room) return false;
    box[0] = box[1] = 1e30f, box[2] = box[3] = -1e30f;
    for (CInstance* w = room->m_pFirstActive; w; w = w->m_pNext) {
        if (!(Rh_Real(w, g_var_cursor_time) > 0)) continue;
        const RValue sprite = Rh_Get(w, g_var_cursor), matrix = Rh_Get(w, g_var_matrix_cursor);
        if (matrix.Kind() != VALUE_ARRAY || !Rh_True(Rh_Call(self, self, g_fn_sprite_exists, {sprite}))) return false;
        const double scale = Rh_Real(w, g_var_cursor_scale);
        const double x = Rh_Real(w, g_var_cursor_offset_x), y = Rh_Real(w, g_var_cursor_offset_y);
        const double left = x - Rh_Number(Rh_Call(self, self, g_fn_sprite_get_xoffset, {sprite})) * scale;
        const double top = y - Rh_Number(Rh_Call(self, self, g_fn_sprite_get_yoffset, {sprite})) * scale;
        const double right = left + Rh_Number(Rh_Call(self, self, g_fn_sprite_get_width, {sprite})) * scale;
        const double bottom = top + Rh_Number(Rh_Call(self, self, g_fn_sprite_get_height, {sprite})) * scale;
        for (double cx : {left, right})
            for (double cy : {top, bottom}) {
                const RValue at = Rh_Call(self, self, g_fn_matrix_transform_vertex, {matrix, RValue(cx), RValue(cy), RValue(0)});
                if (at.Kind() != VALUE_ARRAY || Array_Length(at.pArray) < 2) return false;
                const double px = Rh_Number(*Array_ElementAt(at.pArray, 0)), py = Rh_Number(*Array_ElementAt(at.pArray, 1));
                if (!std::isfinite(px) || !std::isfinite(py)) return false;
                box[0] = std::min(box[0], float(px)), box[1] = std::min(box[1], float(py));
                box[2] = std::max(box[2], float(px)), box[3] = std::max(box[3], float(py));
            }
    }
    return box[0] <= box[2];
}

void SetDrawing(CInstance* self, bool on) { Rh_Call(self, self, g_fn_draw_enable_drawevent, {RValue(on)}); }

bool Visible(CInstance* w) { return Rh_True(Rh_GetBuiltin(w, g_var_visible)); }

// The code box the editor's draws show with its colouring, if this is the
// controller whose page they draw.
CInstance* ShownCodeBox(CInstance* self) {
    CInstance* box = Rh_InstanceOf(Rh_Get(self, g_var_box));
    if (!box || !Visible(box) || !Rh_Equals(Rh_GetBuiltin(box, g_var_room), kRoomEditor) ||
        !Rh_Equals(Rh_Get(box, g_var_draw_end), 0))
        return nullptr;
    if (Rh_InstanceOf(Rh_Call(self, self, g_fn_instance_find, {RValue(double(kObjectEditorCtrl)), RValue(0)})) != self)
        return nullptr;
    return box;
}

Scene TakeScene(CInstance* self, CInstance* box) {
    const Outer outer{box, self, Rh_Real(self, g_var_slide_index)};
    g_outer = &outer;
    const Scene scene = SceneDigest(self);
    g_outer = nullptr;
    return scene;
}

// The page as this step leaves it, for the frame about to be drawn.
Page PageNow(CInstance* self, const Scene& scene) {
    Page page;
    page.scene = scene.whole;
    page.outer = scene.outer;
    CInstance* box = ShownCodeBox(self);
    page.cursorKnown = box && CursorRectangle(self, page.cursor);
    // The page's band stands where the box's last draw left the cursor,
    // and this frame's draw moves it to where the box has it now.
    page.bandY[0] = Rh_Number(Rh_GetGlobal(g_var_cursor_y));
    page.bandY[1] = box ? Rh_Real(box, g_var_cursor_offset_y) : page.bandY[0];
    return page;
}

void Join(float into[4], const float box[4]) {
    into[0] = std::min(into[0], box[0]), into[1] = std::min(into[1], box[1]);
    into[2] = std::max(into[2], box[2]), into[3] = std::max(into[3], box[3]);
}

// Where a key's frame draws, when only the code box's rows, its cursor and
// the band changed since the page the window shows: false when anything
// else did (or cannot be told).
bool ChangedRectangle(CInstance* self, const Page& now, const Page& shown, float limit[4]) {
    CInstance* box = ShownCodeBox(self);
    if (!box || now.outer != shown.outer || !now.cursorKnown || !shown.cursorKnown) return false;
    bool any = false;
    float rows[4];
    if (!Tb_ChangedRows(box, any, rows)) return false;
    limit[0] = limit[1] = 1e30f, limit[2] = limit[3] = -1e30f;
    if (any) Join(limit, rows);
    Join(limit, now.cursor);
    Join(limit, shown.cursor);
    const double right = Rh_Number(Rh_GetBuiltin(self, g_var_room_width));
    for (double y : {now.bandY[0], now.bandY[1], shown.bandY[0], shown.bandY[1]}) {
        if (!std::isfinite(y)) return false;
        const float band[4] = {45, float(y + 50), float(right), float(y + 67)};
        Join(limit, band);
    }
    return limit[0] <= limit[2] && limit[1] <= limit[3];
}

}  // namespace

int64_t Ed_CursorOnlyFrames() { return g_cursorFrames; }
void Ed_DrawCursorsAlone(bool on) { g_cursorsAlone = on; }
int64_t Ed_ChangedRowFrames() { return g_rowFrames; }
void Ed_DrawChangedRowsAlone(bool on) { g_rowsAlone = on; }
void Ed_Rest(bool on) { g_resting = on; }

APP_EVENT(kxl_Object_editor_ctrl_Step_2) {
    ArrayOwnerScope owner;
    Rest& r = g_rest;
    // The page asked for last step was drawn if its draw event ran (a frame
    // may go undrawn); only a page drawn whole puts its scene on the window.
    if (r.asked != Asked::Nothing) {
        if (Ed_PageDraws() == r.pagesWhenAsked)
            r.haveWhole = false;
        else if (r.asked != Asked::CursorsOnly)
            r.haveWhole = true, r.whole = r.askedPage;
        r.asked = Asked::Nothing;
    }
    Tb_ForgetPreparedCodeBox();
    // A key's frame: the box is brought up to date now, so its redraw can
    // tell which rows it changed before the frame is limited to them.
    const bool key = KeyPressed();
    CInstance* shownBox = ShownCodeBox(self);
    const bool rows = g_rowsAlone && g_resting && r.haveWhole && shownBox &&
                      (key || Rh_True(Rh_Get(shownBox, g_var_update_surfaces)));
    if (rows) Tb_PrepareCodeBox(shownBox, shownBox);
    g_redrawAsked = false;
    const Scene taken = TakeScene(self, shownBox);
    const uint64_t scene = taken.whole;
    const bool forced = g_redrawAsked || key;
    Digest all;
    all.Mix(scene);
    all.Mix(CursorDigest());
    const bool changed = !r.haveDigest || all.h != r.lastDigest || forced || !g_resting;
    r.haveDigest = true;
    r.lastDigest = all.h;
    float box[4];
    if (!changed) {
        RoomRenderer_LimitNextFrame(false, 0, 0, 0, 0);
    } else if (g_cursorsAlone && g_resting && !forced && r.haveWhole && scene == r.whole.scene && CursorRectangle(self, box)) {
        RoomRenderer_LimitNextFrame(true, box[0], box[1], box[2], box[3]);
        r.asked = Asked::CursorsOnly;
        ++g_cursorFrames;
    } else {
        r.askedPage = PageNow(self, taken);
        if (rows && ChangedRectangle(self, r.askedPage, r.whole, box)) {
            RoomRenderer_LimitNextFrame(true, box[0], box[1], box[2], box[3]);
            r.asked = Asked::ChangedRows;
            ++g_rowFrames;
        } else {
            RoomRenderer_LimitNextFrame(false, 0, 0, 0, 0);
            r.asked = Asked::WholePage;
        }
    }
    r.pagesWhenAsked = Ed_PageDraws();
    SetDrawing(self, changed);
}

APP_EVENT(kxl_Object_editor_ctrl_Other_5) {
    g_rest = Rest{};
    Hashes().Forget();
    Memos().Forget();
    Ed_ForgetCrashCopy();
    RoomRenderer_LimitNextFrame(false, 0, 0, 0, 0);
    SetDrawing(self, true);
}
