// Keyboard, mouse and touch state.
//
// Two copies exist. The message handlers (io_messages.cpp) write the message
// copy as the window delivers keys, characters, buttons, wheel turns and
// pointer positions; once per frame IO_Update turns it into the frame copy,
// which builtins, builtin variables and the event passes read. Edges
// (pressed, released, wheel) therefore live exactly one frame, and a key
// pressed and released between two frames is seen as both in the next one.
//
// Invariants: every flag is 0 or 1; typedText[g_IOTypedLength] is 0; keyMap
// is the identity after IO_Init and IO_KeyMapReset. Indexes outside a table
// read as false or 0 and writes to them are ignored. Main thread only.
#pragma once

#include <cstdint>
#include <vector>

class CRoom;

constexpr int IO_KEYS = 256;
constexpr int IO_DEVICES = 10;
constexpr int IO_BUTTONS = 5;
constexpr int IO_TEXT_CAPACITY = 1025;  // code points, terminator included

struct InputFrameState {
    uint8_t keyHeld[IO_KEYS];
    uint8_t keyPressed[IO_KEYS];
    uint8_t keyReleased[IO_KEYS];
    int32_t lastKey;
    int32_t currentKey;
    int32_t lastChar;
    int32_t typedText[IO_TEXT_CAPACITY];
    uint8_t anyKeyPressFlag, anyKeyReleaseFlag, anyKeyHeldFlag;
    uint8_t mouseHeld[IO_DEVICES][IO_BUTTONS];  // button b at index b - 1
    uint8_t mousePressed[IO_DEVICES][IO_BUTTONS];
    uint8_t mouseReleased[IO_DEVICES][IO_BUTTONS];
    int32_t mouseButton[IO_DEVICES];
    int32_t mouseLastButton[IO_DEVICES];
    uint8_t wheelUp[IO_DEVICES], wheelDown[IO_DEVICES];
    int32_t mouseX, mouseY;  // device 0, window client pixels
    int32_t deviceX[IO_DEVICES], deviceY[IO_DEVICES];
    int32_t cursorScreen[2];
    int32_t mouseDeltaX, mouseDeltaY;
    int32_t previousX, previousY;
    uint8_t mouseLocked;
    int32_t lockSkipFrames;
    int32_t keyMap[IO_KEYS];
    int32_t ioFrameCount;
};

struct InputMessageState {
    uint8_t keyHeld[IO_KEYS];
    uint8_t keyPressed[IO_KEYS];
    uint8_t keyReleased[IO_KEYS];
    int32_t lastKey;
    int32_t currentKey;
    int32_t previousKey;  // current before the last key went down
    int32_t lastChar;
    int32_t typedText[IO_TEXT_CAPACITY];
    uint8_t mouseHeld[IO_BUTTONS];  // device 0 only
    uint8_t mousePressed[IO_BUTTONS];
    uint8_t mouseReleased[IO_BUTTONS];
    int32_t mouseButton;
    int32_t mouseLastButton;
    uint8_t wheelUp, wheelDown;
    int32_t windowX, windowY;       // the last mouse-move position
    // Where the first button of the frame went down: a click is tested
    // there, even when the pointer moved on before the frame looked.
    uint8_t pressPending;
    int32_t pressX, pressY;
    int32_t touchDown[IO_DEVICES];  // bit 0 contact down, bit 1 second button
    int32_t touchDownPrevious[IO_DEVICES];
    uint8_t resyncPending;
};

// The order in which keys went down, characters were typed and mouse buttons
// went down between two merges, which the flags above cannot tell: a widget
// that edits text replays it, so a key pressed and released within a frame
// acts, two presses act twice, and text typed before a key stays before its
// action. A key's entry holds the Control and Shift keys as they were at its
// press. The message copy collects; IO_MergePending hands it to the frame
// copy, which lives one frame. However long a frame takes (a loaded machine
// can let a second of fast typing pile up in one), every entry is kept: a
// widget that met only the first ones would lose the later keys and put the
// characters before keys typed among them.
// A key's auto-repeat is no entry: widgets repeat held keys on their own clock.
enum class IOInputKind : uint8_t { Key, Character, MousePress };
constexpr uint8_t IO_ORDER_CONTROL = 1, IO_ORDER_SHIFT = 2;
struct IOInputEntry {
    IOInputKind kind;
    uint8_t modifiers;  // IO_ORDER_CONTROL | IO_ORDER_SHIFT, for a key
    int32_t value;      // the mapped key, the code point, or the button
};
// `count` is always the number of `entries`.
struct IOInputOrder {
    int32_t count = 0;
    std::vector<IOInputEntry> entries;

    void Add(const IOInputEntry& entry) {
        entries.push_back(entry);
        count = int32_t(entries.size());
    }
    void Clear() {
        entries.clear();
        count = 0;
    }
    // Takes what `from` collected and leaves it empty, its storage kept for
    // the next frame's entries.
    void TakeFrom(IOInputOrder& from) {
        entries.swap(from.entries);
        count = int32_t(entries.size());
        from.Clear();
    }
};
extern IOInputOrder g_IOMessageOrder, g_IOFrameOrder;

extern InputFrameState g_IOFrame;
extern InputMessageState g_IOMessage;
// Code points in typedText, shared by both copies.
extern int32_t g_IOTypedLength;

// The input layer's copy of the window's touch-point records
// (g_RawInputBlock), taken at the start of every IO_Update; only the virtual
// keys read it, and each record they count is freed in the copy.
struct RawInputBlock;
extern RawInputBlock g_IOTouchSnapshot;
void IO_TakeTouchSnapshot();

// ---- Accessors -----------------------------------------------------------------------------
bool IO_KeyCheck(int32_t key);
bool IO_KeyPressedCheck(int32_t key);
bool IO_KeyReleasedCheck(int32_t key);
bool IO_DeviceButtonCheck(int32_t button, int32_t device);
bool IO_DevicePressedCheck(int32_t button, int32_t device);
bool IO_DeviceReleasedCheck(int32_t button, int32_t device);
bool IO_WheelUp(int32_t device);
bool IO_WheelDown(int32_t device);
int32_t IO_GetLastKey();
void IO_SetLastKey(int32_t key);  // both copies; the message current key becomes 0
int32_t IO_GetCurrentKey();
void IO_SetCurrentKey(int32_t key);  // frame copy only; 256 and above ignored
int32_t IO_GetLastChar();
void IO_SetLastChar(int32_t character);  // the low byte, sign-extended, in both copies
// The typed text as UTF-8 in one static buffer, valid until the next call.
const char* IO_GetKeyboardString();
// At most 1024 code points are kept; null or "" empties the text.
void IO_SetKeyboardString(const char* text);
int32_t IO_GetMouseButton(int32_t device);
void IO_SetMouseButton(int32_t button, int32_t device);  // only 1..5 accepted
int32_t IO_GetMouseLastButton(int32_t device);
void IO_SetMouseLastButton(int32_t button, int32_t device);
int32_t IO_KeyMapGet(int32_t key);  // key itself outside 0..255
void IO_KeyMapSet(int32_t key, int32_t value);
void IO_KeyMapReset();

// ---- Clears --------------------------------------------------------------------------------
// Keys and typed text of both copies, device 0's buttons and wheel.
void IO_Clear();
// The keyboard part of IO_Clear, the typed text excepted.
void IO_ClearKeys();
void IO_ClearKey(int32_t key);
void IO_ClearDevice(int32_t device);
void IO_ClearMouseButton(int32_t button, int32_t device);
// Forgets what a user started that no frame has taken yet: the keys and
// buttons gone down, the characters and the wheel in the message copy and
// its order, and those still waiting in the window's queue; the typed text
// of both copies empties. What is held stays held and every release still
// comes, so no key or button reads as stuck; a key held now types nothing
// more until it is let go. For a screen that comes back after another (an
// editor after a run) and must not take what was meant for the one before.
void IO_DropPendingInput();

// ---- Life cycle ----------------------------------------------------------------------------
void IO_Init();
// Once per frame: the frame copy from the message copy, the mouse delta,
// gamepads, virtual keys and the recorders.
void IO_Update();
void IO_MergePending();
void IO_Shutdown();

// What the input layer asks of the rest of the runtime. Every entry starts at
// the neutral answer beside it until its owner fills it at install; tests
// put their own in and `g_InputServices = {}` puts the defaults back.
class CInstance;
struct InputServices {
    bool (*relativeMouse)() = [] { return false; };
    bool (*clientSize)(int32_t* width, int32_t* height) = [](int32_t*, int32_t*) { return false; };
    void (*setMousePosition)(int32_t x, int32_t y) = [](int32_t, int32_t) {};
    // The cursor on the screen (none: it stays the window position).
    void (*cursorScreen)(int32_t* x, int32_t* y) = [](int32_t*, int32_t*) {};
    bool (*keyDown)(int32_t virtualKey) = [](int32_t) { return false; };
    // Drops what a user started that still waits in the window's queue (none: nothing).
    void (*dropQueuedInput)() = [] {};
    void (*gamepadUpdate)() = [] {};
    // The debug overlay's text input (none: nothing).
    void (*overlayCharacter)(uint32_t character) = [](uint32_t) {};
    // Virtual keys: the application surface's rectangle in the window, the
    // window-to-GUI matrix (row-major, row vectors) and the GUI size; false
    // leaves the window's client area, the identity and the client size.
    bool (*surfaceRect)(int32_t* x, int32_t* y, int32_t* width, int32_t* height) =
        [](int32_t*, int32_t*, int32_t*, int32_t*) { return false; };
    bool (*windowToGui)(float m[16]) = [](float*) { return false; };
    bool (*guiSize)(int32_t* width, int32_t* height) = [](int32_t*, int32_t*) { return false; };
    // The debug overlay's screen-space bracket around the keys' drawing.
    void (*beginScreenSpace)() = [] {};
    void (*endScreenSpace)() = [] {};
    // Mouse passes: whether the window counts as visible (true), the precise
    // point test of an instance (false) and the gesture step (nothing).
    bool (*windowVisible)() = [] { return true; };
    bool (*pointInInstance)(CInstance* instance, float x, float y) = [](CInstance*, float, float) {
        return false;
    };
    void (*gestureProcess)() = [] {};
    // Whether the game data marks the newer runtime generation (true).
    bool (*newerGeneration)() = [] { return true; };
};
extern InputServices g_InputServices;

// Puts the input layer in place: its WindowInput, the builtin variables'
// input accessors, the frame's input entries and the keyboard and mouse
// passes, and the builtin modules of keyboard, mouse, dialogs and high scores.
void Input_Install();
// Input's link of the room end, which it shares with the particles: the
// virtual keys go.
void Input_RoomEnd(CRoom* room);
