// Display names of events, keys and mouse buttons for error texts.
#include <cstdio>

#include "runtime/host/error_runtime.h"
#include "runtime/host/host_seams.h"

namespace {

// Each formatting function owns its buffer because Event_GetDisplayName passes the key, mouse or
// other-event name to snprintf while writing g_eventName. With one shared buffer the source and
// the target would overlap, which is undefined behaviour. The next formatted result of the same
// function overwrites the text, so a caller that keeps a name must copy it.
char g_eventName[512];
char g_keyName[64];
char g_mouseName[64];
char g_otherName[64];

struct Named {
    int32_t number;
    const char* name;
};

// A linear search in which the first matching row wins, so a duplicate number further down would
// never be found. Null means "not listed" and lets the callers go on to their computed ranges or
// to "<unknown>".
const char* Find(const Named* table, int count, int32_t number) {
    for (int i = 0; i < count; ++i)
        if (table[i].number == number) return table[i].name;
    return nullptr;
}

// Only keys with a fixed name are listed. Letters, digits, keypad digits and function keys follow
// a pattern and are formatted in Key_GetDisplayName.
const Named kKeys[] = {
    {0, "<no key>"},   {1, "<any key>"},    {8, "<Backspace>"}, {9, "<Tab>"},      {13, "<Enter>"},
    {16, "<Shift>"},   {17, "<Ctrl>"},      {18, "<Alt>"},      {27, "<Escape>"},  {32, "<Space>"},
    {33, "<Page Up>"}, {34, "<Page Down>"}, {35, "<End>"},      {36, "<Home>"},    {37, "<Left>"},
    {38, "<Up>"},      {39, "<Right>"},     {40, "<Down>"},     {45, "<Insert>"},  {46, "<Delete>"},
    {106, "Keypad *"}, {107, "Keypad +"},   {109, "Keypad -"},  {110, "Keypad ."}, {111, "Keypad /"},
};

const Named kMouse[] = {
    {0, "Left Button"},           {1, "Right Button"},
    {2, "Middle Button"},         {3, "No Button"},
    {4, "Left Pressed"},          {5, "Right Pressed"},
    {6, "Middle Pressed"},        {7, "Left Released"},
    {8, "Right Released"},        {9, "Middle Released"},
    {10, "Mouse Enter"},          {11, "Mouse Leave"},
    {16, "Joystick 1 Left"},      {17, "Joystick 1 Right"},
    {18, "Joystick 1 Up"},        {19, "Joystick 1 Down"},
    {31, "Joystick 2 Left"},      {32, "Joystick 2 Right"},
    {33, "Joystick 2 Up"},        {34, "Joystick 2 Down"},
    {50, "Glob Left Button"},     {51, "Glob Right Button"},
    {52, "Glob Middle Button"},   {53, "Glob Left Pressed"},
    {54, "Glob Right Pressed"},   {55, "Glob Middle Pressed"},
    {56, "Glob Left Released"},   {57, "Glob Right Released"},
    {58, "Glob Middle Released"}, {60, "Mouse Wheel Up"},
    {61, "Mouse Wheel Down"},
};

// Event_GetDisplayName sends numbers above 59 to kAsync, so a row added here with such a number
// would not show up in an event's name.
const Named kOther[] = {
    {0, "Outside Room"}, {1, "Intersect Boundary"}, {2, "Game Start"},    {3, "Game End"},
    {4, "Room Start"},   {5, "Room End"},           {6, "No More Lives"}, {7, "Animation End"},
    {8, "End Of Path"},  {9, "No More Health"},     {30, "Close Button"}, {58, "Animation Update"},
};

const Named kAsync[] = {
    {60, "Image Loaded"},
    {61, "Sound Loaded"},
    {62, "HTTP"},
    {63, "Dialog"},
    {67, "Cloud"},
    {68, "Networking"},
    {69, "Steam"},
    {70, "Social"},
    {71, "Push"},
    {72, "Save-Load"},
    {73, "Audio Recording"},
    {74, "Audio Playback"},
    {75, "System Event"},
    {80, "Audio Playback Ended"},
};

// N is deduced from the array, so a new row needs no separate count to be kept in step.
template <size_t N>
const char* Lookup(const Named (&table)[N], int32_t number) {
    return Find(table, int(N), number);
}

}  // namespace

// The table is asked first, then the ranges. Codes 48 to 57 and 65 to 90 equal their ASCII
// characters, so 65 gives "A-key"; 100 gives "Keypad-4" and 112 gives "F1".
const char* Key_GetDisplayName(int32_t key) {
    if (const char* name = Lookup(kKeys, key)) return name;
    if ((key >= 48 && key <= 57) || (key >= 65 && key <= 90))
        std::snprintf(g_keyName, sizeof g_keyName, "%c-key", char(key));
    else if (key >= 96 && key <= 105)
        std::snprintf(g_keyName, sizeof g_keyName, "Keypad-%d", key - 96);
    else if (key >= 112 && key <= 123)
        std::snprintf(g_keyName, sizeof g_keyName, "F%d", key - 111);
    else
        return "<unknown>";
    return g_keyName;
}

const char* Mouse_GetDisplayName(int32_t number) {
    if (const char* name = Lookup(kMouse, number)) return name;
    // The offset makes buttons count from 1: 21 becomes "Joystick 1 Button 1" and 28 becomes
    // button 8. The second joystick does the same from 36 to 43.
    if (number >= 21 && number <= 28) {
        std::snprintf(g_mouseName, sizeof g_mouseName, "Joystick 1 Button %d", number - 20);
        return g_mouseName;
    }
    if (number >= 36 && number <= 43) {
        std::snprintf(g_mouseName, sizeof g_mouseName, "Joystick 2 Button %d", number - 35);
        return g_mouseName;
    }
    return "<unknown>";
}

// The patterned names count from 0, unlike the joystick buttons: 10 is "User Defined 0", 25 is
// "User Defined 15" and 47 is "Outside View 7". Number 58 lies just past the boundary views and
// gets its name from the table.
const char* OtherEvent_GetDisplayName(int32_t number) {
    if (const char* name = Lookup(kOther, number)) return name;
    if (number >= 10 && number <= 25)
        std::snprintf(g_otherName, sizeof g_otherName, "User Defined %d", number - 10);
    else if (number >= 40 && number <= 47)
        std::snprintf(g_otherName, sizeof g_otherName, "Outside View %d", number - 40);
    else if (number >= 50 && number <= 57)
        std::snprintf(g_otherName, sizeof g_otherName, "Boundary View %d", number - 50);
    else
        return "<unknown>";
    return g_otherName;
}

const char* AsyncEvent_GetDisplayName(int32_t number) {
    const char* name = Lookup(kAsync, number);
    return name ? name : "<unknown>";
}

// Fixed names are returned as literals, the others are built in g_eventName. The meaning of number
// depends on type: an alarm index, a key code, a mouse event or an entry of the other and async
// tables. Type 5 with number 32, for example, gives "Keyboard Event for <Space> Key".
const char* Event_GetDisplayName(int32_t type, int32_t number) {
    char* out = g_eventName;
    size_t size = sizeof g_eventName;
    switch (type) {
        case 0:
            return "Create Event";
        case 1:
            return "Destroy Event";
        case 2:
            std::snprintf(out, size, "Alarm Event for alarm %d", number);
            break;
        case 3:
            std::snprintf(out, size, " Step Event%d", number);
            break;
        case 4:
            std::snprintf(out, size, " Step Event%s", Host_ObjectName(number));
            break;
        case 5:
            std::snprintf(out, size, "%s%s%s", "Keyboard Event for ", Key_GetDisplayName(number), " Key");
            break;
        case 6:
            std::snprintf(out, size, "%s%s", "Mouse Event for ", Mouse_GetDisplayName(number));
            break;
        case 7:
            // Type 7 covers two families split by number: 63 reads "Async Event: Dialog", while 7
            // reads "Other Event: Animation End".
            if (number > 59)
                std::snprintf(out, size, "Async Event: %s", AsyncEvent_GetDisplayName(number));
            else
                std::snprintf(out, size, "%s%s", "Other Event: ", OtherEvent_GetDisplayName(number));
            break;
        case 8:
            return "Draw Event";
        case 9:
            std::snprintf(out, size, "%s%s%s", "Key Press Event for ", Key_GetDisplayName(number), " Key");
            break;
        case 10:
            std::snprintf(out, size, "%s%s%s", "Key Release Event for ", Key_GetDisplayName(number), " Key");
            break;
        case 14:
            return "PreCreate Event";
        default:
            return "<Unknown Event>";
    }
    return out;
}
