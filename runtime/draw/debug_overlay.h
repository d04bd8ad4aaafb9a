// The in-window debug overlay that scripts fill: views (windows) of sections
// of controls, each control bound to a script variable through a debug
// reference. The overlay is drawn with Dear ImGui over the finished frame
// while show_debug_overlay has it open; ImGui's triangles go through the
// vertex batch like every other draw.
//
// Debug references live in one table for the rest of the run: a node names
// a variable of a target (kept alive as a permanent collector root, so a
// node never points at freed memory), an element of another node's value,
// or a variable whose array index another node supplies.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "runtime/core/value.h"

class QVObjectBase;

constexpr int32_t kDebugRefNoIndex = int32_t(0x80000000);


int32_t DebugRef_Create(const char* name, QVObjectBase* target, int32_t slot, int32_t arrayIndex);
// Stores the value in the global object's variable and names it.
int32_t DebugRef_CreateGlobal(const char* name, int32_t slot, RValue* value);
int32_t DebugRef_CreateIndexed(int32_t node, int32_t arrayIndex);
int32_t DebugRef_CreateKeyed(int32_t node, int32_t keyNode);
int32_t DebugRef_CreateNestedIndex(const char* name, QVObjectBase* target, int32_t slot, int32_t indexNode);
int32_t DebugRef_Count();
bool DebugRef_Valid(int32_t node);
const char* DebugRef_Name(int32_t node);
// The referenced value now; false (out left undefined) when it cannot be read.
bool DebugRef_Read(int32_t node, RValue* out);
// Writes through the reference; false when it names nothing writable.
bool DebugRef_Write(int32_t node, RValue* value);

enum class DbgControlKind {
    Button, CheckBox, Colour, DropDown, Slider, SliderInt, Sprite, Text, TextInput, Watch, SameLine
};

struct DBGControl {
    DbgControlKind kind;
    std::string label;
    int32_t node = -1;       // the reference; -1 for static text and same-line markers
    int32_t frameNode = -1;  // the sprite control's frame
    double minimum = 0, maximum = 0;
    float width = 0, height = 0;
    std::vector<std::string> names;  // drop-down entries
    std::vector<RValue> values;
    bool numbered = false;           // drop-down items from a text: numbers, compared as such
    std::string specification;
    bool checked = false;            // the check box's state between frames
    char buffer[1024] = {};          // the text input's edit buffer
};

struct DBGSection {
    std::string name;
    std::vector<std::unique_ptr<DBGControl>> controls;
};

struct DBGView {
    std::string title;
    bool visible = true;
    float x = -1, y = -1, width = 500, height = 400;
    bool collapsed = false;  // remembered from frame to frame
    std::vector<std::unique_ptr<DBGSection>> sections;
};

// A section's Copy: a JSON object of the values its controls' references
// read, under the references' names. Paste: every key of a JSON object
// written through the section's controls bound to a reference of that
// name; false, with nothing written, when the text is no JSON object.
std::string DbgSection_CopyJson(const DBGSection& section);
bool DbgSection_PasteJson(DBGSection& section, const char* text);

DBGView* DbgOverlay_AddView(const char* title, bool visible, float x, float y, float width, float height);
DBGSection* DbgOverlay_AddSection(const char* name);
void DbgOverlay_DeleteView(void* view);
void DbgOverlay_DeleteSection(void* section);
void DbgOverlay_AddButton(const char* label, int32_t node, float width, float height);
void DbgOverlay_AddCheckBox(const char* label, int32_t node);
void DbgOverlay_AddColour(const char* label, int32_t node);
void DbgOverlay_AddWatch(const char* label, int32_t node);
void DbgOverlay_AddTextInput(const char* label, int32_t node);
void DbgOverlay_AddSlider(const char* label, int32_t node, double minimum, double maximum);
void DbgOverlay_AddSliderInt(const char* label, int32_t node, int32_t minimum, int32_t maximum);
void DbgOverlay_AddSprite(const char* label, int32_t spriteNode, int32_t frameNode);
void DbgOverlay_AddText(const char* text, int32_t node);
void DbgOverlay_AddDropDown(const char* label, int32_t node, std::vector<std::string> names, std::vector<RValue> values);
void DbgOverlay_AddDropDownSpec(const char* label, int32_t node, const char* specification);
void DbgOverlay_AddSameLine();

// The overlay's views, oldest first (tests and the drawing).
const std::vector<std::unique_ptr<DBGView>>& DbgOverlay_Views();
bool DbgOverlay_Changed();
// Forgets views and references (a new game, tests).
void DbgOverlay_Reset();

// ref_create and the dbg_ builtins, the graphics module's last rows.
void DebugOverlayBuiltins_Register();
// No button of a past run is remembered.
void DebugOverlayBuiltins_Install();

// What the overlay shows of audio, from the audio area (the composition root
// fills the entries; by default there is nothing to show). flags: bit 0x10
// asks for the audio window, bit 0x20 for the sync-group lines.
struct DbgOverlayLine {
    std::string text;             // empty: a row of bars
    uint32_t colour = 0xFFFFFF;   // 0xBBGGRR
    int32_t bars = 0;             // one bar per queued block
    float fill = 0.0f;            // the first bar's red marker
};
// One audio source as the audio window's table shows it.
struct DbgOverlaySourceRow {
    int32_t source = 0, buffer = -1, processed = 0, queued = 0;
    int32_t gain = 0;  // times 65535
    std::string name;
    int32_t position = 0;
    int32_t state = 0;  // 0 initial, 1 playing, 2 paused, 3 stopped
};
struct DbgOverlayAudioServices {
    uint32_t (*flags)() = [] { return 0u; };
    std::vector<std::string> (*windowRows)() = [] { return std::vector<std::string>{}; };
    std::vector<DbgOverlayLine> (*syncGroupLines)() = [] { return std::vector<DbgOverlayLine>{}; };
    std::vector<DbgOverlaySourceRow> (*sourceRows)() = [] { return std::vector<DbgOverlaySourceRow>{}; };
    // The last block the mixer put out, interleaved; false while there is none.
    bool (*mixedOutput)(std::vector<float>& samples, int32_t& channels) = [](std::vector<float>&, int32_t&) {
        return false;
    };
};
extern DbgOverlayAudioServices g_DbgOverlayAudioServices;
// The audio texts the overlay draws now, in order: the audio window's rows
// when asked for, then the sync-group lines when asked for (bars as
// "[bars n fill f]").
std::vector<std::string> DbgOverlay_AudioTexts();
// The audio window's table as it shows now: one text per cell, a row per
// source that is not in its initial state, the header first.
std::vector<std::vector<std::string>> DbgOverlay_AudioTable();

// Draws the open overlay over the window, and the audio diagnostics while
// the audio debug flags ask for them; nothing while both are off.
void DbgOverlay_Draw();
// True while the overlay draws (its controls' effects wait until it is done).
bool DbgOverlay_IsDrawing();
// One console line into the overlay's log (any thread); the log keeps its
// last 10240 characters, dropping whole leading lines only.
void DebugOverlay_LogHook(const char* line);
std::string DebugOverlay_LogText();
void DebugOverlay_ClearLog();
// The text at the right of the menu bar: the runtime's version and the game's.
extern std::string (*g_DbgOverlayTitle)();
// A character typed into the window, kept for the overlay's next frame.
void DbgOverlay_Character(uint32_t character);
