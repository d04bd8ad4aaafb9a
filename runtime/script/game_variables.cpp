// Game, script and environment builtin variables.
//
// What must hold:
//  - The argument variables touch only the arguments the running call has:
//    a read past them answers undefined (or reports), a write past them is
//    dropped, so no access leaves the argument array.
//  - Each caption holds one counted reference to its text record, or none.
#include "runtime/script/game_variables.h"

#include <cstring>
#include <ctime>
#include <string>

#include "runtime/core/array.h"
#include "runtime/core/error_report.h"
#include "runtime/core/object.h"
#include "runtime/core/timing.h"
#include "runtime/core/value.h"
#include "runtime/script/arg_getters.h"
#include "runtime/script/builtin_results.h"
#include "runtime/script/builtin_variable.h"
#include "runtime/script/console.h"
#include "runtime/script/vm_interp.h"

GameVariableWorld g_GameVariableWorld = {};
GameVariables g_GameVariables;

namespace {

constexpr int32_t kEventOther = 7;
constexpr int32_t kOtherNoMoreLives = 6;
constexpr int32_t kOtherNoMoreHealth = 9;
constexpr int kArgumentVariables = 16;

// Captions are string values that live as long as the process: never
// destroyed, so no release runs after the memory manager is gone.
struct Captions {
    RValue score;
    RValue lives;
    RValue health;
};
Captions& TheCaptions() {
    static Captions* captions = [] {
        auto* made = new Captions();
        RValue_SetString(&made->health, "Health: ");
        return made;
    }();
    return *captions;
}

std::string* g_workingDirectory = nullptr;  // null while none is recorded

// The getters' answers, by short names.
constexpr auto Number = BuiltinResult_Number;
constexpr auto Undefined = BuiltinResult_Undefined;

bool Text(RValue* result, const char* text) {
    RValue_SetString(result, text ? text : "");
    return true;
}

bool Switch(RValue* value) {
    return BuiltinVariable_Round(BuiltinVariable_ReadReal(value)) > 0.5;
}

bool IsString(const RValue* value) {
    return (value->kind & KIND_MASK) == VALUE_STRING;
}

bool ReadCaption(RValue* result, const RValue& caption) {
    if (IsString(&caption) && caption.pRefString) {
        RValue_Copy(result, &caption);
        return true;
    }
    return Text(result, "");
}

// A string value's text record becomes the caption's; other values leave
// the caption as it was.
bool WriteCaption(RValue& caption, RValue* value) {
    if (IsString(value)) RValue_Copy(&caption, value);
    return true;
}

int32_t Rounded(RValue* value) {
    return BuiltinVariable_RoundInt(value);
}

// ---- Arguments ----

bool ReadArgument(int n, int arrayIndex, RValue* result) {
    if (!g_VMArgs || n >= g_VMArgCount) return Undefined(result);
    return RValue_GetArrayElement(result, &g_VMArgs[n], nullptr, arrayIndex, false, false);
}

bool WriteArgument(int n, int arrayIndex, RValue* value) {
    if (!g_VMArgs || n >= g_VMArgCount) return true;
    RValue_SetArrayElement(&g_VMArgs[n], value, nullptr, arrayIndex);
    return true;
}

template <int N>
bool GV_ArgumentN(CInstance*, int arrayIndex, RValue* result) {
    return ReadArgument(N, arrayIndex, result);
}
template <int N>
bool SV_ArgumentN(CInstance*, int arrayIndex, RValue* value) {
    return WriteArgument(N, arrayIndex, value);
}

// ---- Calendar ----

bool CalendarField(RValue* result, int std::tm::*field, int offset) {
    std::time_t now = std::time(nullptr);
    std::tm parts{};
    bool utc = g_GameVariableWorld.dateUseUtc && g_GameVariableWorld.dateUseUtc();
    if (utc)
        gmtime_r(&now, &parts);
    else
        localtime_r(&now, &parts);
    return Number(result, parts.*field + offset);
}

int32_t EventField(int which) {
    int32_t parts[3] = {0, 0, -1};
    if (g_GameVariableWorld.currentEvent) g_GameVariableWorld.currentEvent(&parts[0], &parts[1], &parts[2]);
    return parts[which];
}

int32_t Ask(int32_t (*get)(), int32_t fallback = 0) {
    return get ? get() : fallback;
}

const char* AskText(const char* (*get)(), const char* fallback = "") {
    const char* text = get ? get() : nullptr;
    return text ? text : fallback;
}

bool Reference(RValue* result, uint32_t type, int32_t index) {
    result->ReleaseIfHeap();
    result->v64 = (int64_t)(((uint64_t)type << 32) | (uint32_t)index);
    result->flags = 0;
    result->kind = VALUE_REF;
    return true;
}

}  // namespace

const ArgumentAccessors g_ArgumentNAccessors[16] = {
    {GV_ArgumentN<0>, SV_ArgumentN<0>},   {GV_ArgumentN<1>, SV_ArgumentN<1>},   {GV_ArgumentN<2>, SV_ArgumentN<2>},
    {GV_ArgumentN<3>, SV_ArgumentN<3>},   {GV_ArgumentN<4>, SV_ArgumentN<4>},   {GV_ArgumentN<5>, SV_ArgumentN<5>},
    {GV_ArgumentN<6>, SV_ArgumentN<6>},   {GV_ArgumentN<7>, SV_ArgumentN<7>},   {GV_ArgumentN<8>, SV_ArgumentN<8>},
    {GV_ArgumentN<9>, SV_ArgumentN<9>},   {GV_ArgumentN<10>, SV_ArgumentN<10>}, {GV_ArgumentN<11>, SV_ArgumentN<11>},
    {GV_ArgumentN<12>, SV_ArgumentN<12>}, {GV_ArgumentN<13>, SV_ArgumentN<13>}, {GV_ArgumentN<14>, SV_ArgumentN<14>},
    {GV_ArgumentN<15>, SV_ArgumentN<15>},
};

void GameVariables_Reset() {
    g_GameVariables = GameVariables{};
    Captions& captions = TheCaptions();
    captions.score = RValue();
    captions.lives = RValue();
    RValue_SetString(&captions.health, "Health: ");
}

const char* GameVariables_CaptionScore() { return TheCaptions().score.CStrOrEmpty(); }
const char* GameVariables_CaptionLives() { return TheCaptions().lives.CStrOrEmpty(); }
const char* GameVariables_CaptionHealth() { return TheCaptions().health.CStrOrEmpty(); }

// ---- Working directory ----

void Variable_BuiltIn_InitWorkingDirectory(const char* path) {
    if (g_workingDirectory) return;
    std::string text = path ? path : "";
    size_t separator = text.rfind('/');
    if (separator == std::string::npos) separator = text.rfind('\\');
    g_workingDirectory = new std::string();
    if (separator == std::string::npos) return;
    *g_workingDirectory = text.substr(0, separator + 1);
    if (g_pVerboseConsole) {
        std::string rule(73, '#');
        g_pVerboseConsole->Output("%s\n", rule.c_str());
        g_pVerboseConsole->Output("####!!!!$$$$$$ pwd - %s\n", g_workingDirectory->c_str());
        g_pVerboseConsole->Output("%s\n", rule.c_str());
    }
}

const char* Variable_BuiltIn_WorkingDirectory() {
    return g_workingDirectory ? g_workingDirectory->c_str() : "";
}

void Variable_BuiltIn_ResetWorkingDirectory() {
    delete g_workingDirectory;
    g_workingDirectory = nullptr;
}

void Variable_BuiltIn_SetDirectoryText(RValue* result, const char* text) {
    std::string directory = text ? text : "";
    if (directory.empty() || (directory.back() != '/' && directory.back() != '\\')) directory += '\\';
    RValue_SetString(result, directory.c_str());
}

// ---- Arguments ----

bool GV_ArgumentRelative(CInstance*, int, RValue* result) {
    return Number(result, g_GameVariableWorld.argumentRelative && g_GameVariableWorld.argumentRelative() ? 1 : 0);
}

bool GV_Argument(CInstance*, int arrayIndex, RValue* result) {
    if (!g_VMArgs || arrayIndex < 0 || arrayIndex >= g_VMArgCount) {
        Error_Report("illegal access of argument, argument is not provided to script");
        return false;
    }
    RValue_Copy(result, &g_VMArgs[arrayIndex]);
    return true;
}

bool SV_Argument(CInstance*, int arrayIndex, RValue* value) {
    int n = arrayIndex >= 0 && arrayIndex < kArgumentVariables ? arrayIndex : 0;
    if (!g_VMArgs || n >= g_VMArgCount) return true;
    RValue_Copy(&g_VMArgs[n], value);
    return true;
}

bool GV_ArgumentCount(CInstance*, int, RValue* result) { return Number(result, g_VMArgCount); }

bool GV_DebugMode(CInstance*, int, RValue* result) {
    uint32_t quiet = g_GameVariableWorld.debuggerQuiet ? g_GameVariableWorld.debuggerQuiet() : 0;
    return Number(result, (quiet & 1) ? 0 : 1);
}

// ---- Game state ----

bool GV_Score(CInstance*, int, RValue* result) { return Number(result, g_GameVariables.score); }
bool SV_Score(CInstance*, int, RValue* value) {
    g_GameVariables.score = Rounded(value);
    return true;
}

bool GV_Lives(CInstance*, int, RValue* result) { return Number(result, g_GameVariables.lives); }
bool SV_Lives(CInstance*, int, RValue* value) {
    int32_t before = g_GameVariables.lives;
    g_GameVariables.lives = Rounded(value);
    if (before > 0 && g_GameVariables.lives < 1 && g_GameVariableWorld.performEventAll)
        g_GameVariableWorld.performEventAll(kEventOther, kOtherNoMoreLives);
    return true;
}

bool GV_Health(CInstance*, int, RValue* result) { return Number(result, g_GameVariables.health); }
bool SV_Health(CInstance*, int, RValue* value) {
    double before = g_GameVariables.health;
    g_GameVariables.health = BuiltinVariable_ReadReal(value);
    if (before > 0 && g_GameVariables.health <= 0 && g_GameVariableWorld.performEventAll)
        g_GameVariableWorld.performEventAll(kEventOther, kOtherNoMoreHealth);
    return true;
}

bool GV_ShowScore(CInstance*, int, RValue* result) { return Number(result, g_GameVariables.showScore ? 1 : 0); }
bool SV_ShowScore(CInstance*, int, RValue* value) {
    g_GameVariables.showScore = Switch(value);
    g_GameVariables.showScoreSet = true;
    return true;
}
bool GV_ShowLives(CInstance*, int, RValue* result) { return Number(result, g_GameVariables.showLives ? 1 : 0); }
bool SV_ShowLives(CInstance*, int, RValue* value) {
    g_GameVariables.showLives = Switch(value);
    return true;
}
bool GV_ShowHealth(CInstance*, int, RValue* result) { return Number(result, g_GameVariables.showHealth ? 1 : 0); }
bool SV_ShowHealth(CInstance*, int, RValue* value) {
    g_GameVariables.showHealth = Switch(value);
    return true;
}

bool GV_CaptionScore(CInstance*, int, RValue* result) { return ReadCaption(result, TheCaptions().score); }
bool SV_CaptionScore(CInstance*, int, RValue* value) { return WriteCaption(TheCaptions().score, value); }
bool GV_CaptionLives(CInstance*, int, RValue* result) { return ReadCaption(result, TheCaptions().lives); }
bool SV_CaptionLives(CInstance*, int, RValue* value) { return WriteCaption(TheCaptions().lives, value); }
bool GV_CaptionHealth(CInstance*, int, RValue* result) { return ReadCaption(result, TheCaptions().health); }
bool SV_CaptionHealth(CInstance*, int, RValue* value) { return WriteCaption(TheCaptions().health, value); }

bool GV_CursorSprite(CInstance*, int, RValue* result) { return Number(result, g_GameVariables.cursorSprite); }
bool SV_CursorSprite(CInstance*, int, RValue* value) {
    g_GameVariables.cursorSprite = Rounded(value);
    return true;
}

// ---- Errors ----

bool GV_ErrorOccurred(CInstance*, int, RValue* result) {
    bool occurred = g_GameVariableWorld.errorOccurred ? g_GameVariableWorld.errorOccurred()
                                                      : g_GameVariables.errorOccurred;
    return Number(result, occurred ? 1 : 0);
}
bool SV_ErrorOccurred(CInstance*, int, RValue* value) {
    bool occurred = BuiltinVariable_ReadReal(value) >= 0.5;
    if (g_GameVariableWorld.setErrorOccurred)
        g_GameVariableWorld.setErrorOccurred(occurred);
    else
        g_GameVariables.errorOccurred = occurred;
    return true;
}
bool GV_ErrorLast(CInstance*, int, RValue* result) { return Text(result, AskText(g_GameVariableWorld.errorLast)); }
bool SV_ErrorLast(CInstance*, int, RValue* value) {
    if (IsString(value) && g_GameVariableWorld.setErrorLast) g_GameVariableWorld.setErrorLast(value->CStrOrEmpty());
    return true;
}

// ---- Running event and clocks ----

bool GV_EventType(CInstance*, int, RValue* result) { return Number(result, EventField(0)); }
bool GV_EventNumber(CInstance*, int, RValue* result) { return Number(result, EventField(1)); }
bool GV_EventObject(CInstance*, int, RValue* result) { return Number(result, EventField(2)); }
bool GV_EventAction(CInstance*, int, RValue* result) { return Number(result, 0); }
bool GV_Fps(CInstance*, int, RValue* result) { return Number(result, Ask(g_GameVariableWorld.fps)); }
bool GV_FpsReal(CInstance*, int, RValue* result) {
    return Number(result, g_GameVariableWorld.fpsReal ? g_GameVariableWorld.fpsReal() : 0);
}
bool GV_DeltaTime(CInstance*, int, RValue* result) {
    return Number(result, g_GameVariableWorld.deltaTime ? (double)g_GameVariableWorld.deltaTime() : 0);
}
bool GV_CurrentTime(CInstance*, int, RValue* result) { return Number(result, (double)(Timing_Now() / 1000)); }
bool GV_CurrentYear(CInstance*, int, RValue* result) { return CalendarField(result, &std::tm::tm_year, 1900); }
bool GV_CurrentMonth(CInstance*, int, RValue* result) { return CalendarField(result, &std::tm::tm_mon, 1); }
bool GV_CurrentDay(CInstance*, int, RValue* result) { return CalendarField(result, &std::tm::tm_mday, 0); }
bool GV_CurrentWeekday(CInstance*, int, RValue* result) { return CalendarField(result, &std::tm::tm_wday, 0); }
bool GV_CurrentHour(CInstance*, int, RValue* result) { return CalendarField(result, &std::tm::tm_hour, 0); }
bool GV_CurrentMinute(CInstance*, int, RValue* result) { return CalendarField(result, &std::tm::tm_min, 0); }
bool GV_CurrentSecond(CInstance*, int, RValue* result) { return CalendarField(result, &std::tm::tm_sec, 0); }

// ---- Input ----

bool GV_MouseX(CInstance*, int, RValue* result) { return Number(result, Ask(g_GameVariableWorld.mouseX)); }
bool GV_MouseY(CInstance*, int, RValue* result) { return Number(result, Ask(g_GameVariableWorld.mouseY)); }
bool GV_MouseButton(CInstance*, int, RValue* result) { return Number(result, Ask(g_GameVariableWorld.mouseButton)); }
bool SV_MouseButton(CInstance*, int, RValue* value) {
    int32_t button = Rounded(value);
    if (button >= 1 && button <= 5 && g_GameVariableWorld.setMouseButton) g_GameVariableWorld.setMouseButton(button);
    return true;
}
bool GV_MouseLastbutton(CInstance*, int, RValue* result) {
    return Number(result, Ask(g_GameVariableWorld.mouseLastButton));
}
bool SV_MouseLastbutton(CInstance*, int, RValue* value) {
    int32_t button = Rounded(value);
    if (button >= 1 && button <= 5 && g_GameVariableWorld.setMouseLastButton)
        g_GameVariableWorld.setMouseLastButton(button);
    return true;
}
bool GV_KeyboardKey(CInstance*, int, RValue* result) { return Number(result, Ask(g_GameVariableWorld.currentKey)); }
bool SV_KeyboardKey(CInstance*, int, RValue* value) {
    int32_t key = Rounded(value);
    if (key >= 0 && key < 256 && g_GameVariableWorld.setCurrentKey) g_GameVariableWorld.setCurrentKey(key);
    return true;
}
bool GV_KeyboardLastkey(CInstance*, int, RValue* result) { return Number(result, Ask(g_GameVariableWorld.lastKey)); }
bool SV_KeyboardLastkey(CInstance*, int, RValue* value) {
    if (g_GameVariableWorld.setLastKey) g_GameVariableWorld.setLastKey(Rounded(value));
    return true;
}
bool GV_KeyboardLastchar(CInstance*, int, RValue* result) {
    // The character code as UTF-8 (at most four bytes).
    uint32_t code = (uint32_t)Ask(g_GameVariableWorld.lastChar);
    char text[5] = {};
    if (code < 0x80) {
        text[0] = (char)code;
    } else if (code < 0x800) {
        text[0] = (char)(0xC0 | (code >> 6));
        text[1] = (char)(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        text[0] = (char)(0xE0 | (code >> 12));
        text[1] = (char)(0x80 | ((code >> 6) & 0x3F));
        text[2] = (char)(0x80 | (code & 0x3F));
    } else {
        text[0] = (char)(0xF0 | ((code >> 18) & 0x07));
        text[1] = (char)(0x80 | ((code >> 12) & 0x3F));
        text[2] = (char)(0x80 | ((code >> 6) & 0x3F));
        text[3] = (char)(0x80 | (code & 0x3F));
    }
    return Text(result, text);
}
bool SV_KeyboardLastchar(CInstance*, int, RValue* value) {
    const char* text = IsString(value) ? value->CStrOrNull() : nullptr;
    if (text && g_GameVariableWorld.setLastChar) g_GameVariableWorld.setLastChar((int32_t)(int8_t)text[0]);
    return true;
}
bool GV_KeyboardString(CInstance*, int, RValue* result) {
    return Text(result, AskText(g_GameVariableWorld.keyboardString));
}
bool SV_KeyboardString(CInstance*, int, RValue* value) {
    if (g_GameVariableWorld.setKeyboardString)
        g_GameVariableWorld.setKeyboardString(IsString(value) ? value->CStrOrNull() : nullptr);
    return true;
}

// ---- Constants and handles ----

bool GV_WebglEnabled(CInstance*, int, RValue* result) { return Number(result, 1); }
bool GV_TransitionSteps(CInstance*, int, RValue* result) { return Number(result, 0); }
bool SV_TransitionSteps(CInstance*, int, RValue*) { return true; }
bool GV_AsyncLoad(CInstance*, int, RValue* result) {
    return Reference(result, REFTYPE_DS_MAP, g_GameVariables.asyncMap);
}
bool GV_EventData(CInstance*, int, RValue* result) {
    return Reference(result, REFTYPE_DS_MAP, g_GameVariables.eventDataMap);
}
bool GV_ApplicationSurface(CInstance*, int, RValue* result) {
    return Number(result, g_GameVariables.applicationSurface);
}
bool GV_AudioBusMain(CInstance*, int, RValue* result) {
    QVObjectBase* bus = g_GameVariableWorld.audioBusMain ? g_GameVariableWorld.audioBusMain() : nullptr;
    if (!bus) return Undefined(result);
    result->ReleaseIfHeap();
    result->pObj = bus;
    result->flags = 0;
    result->kind = VALUE_STRUCT;
    return true;
}
bool GV_DisplayAa(CInstance*, int, RValue* result) { return Number(result, g_GameVariables.displayAA); }
bool GV_FontTexturePageSize(CInstance*, int, RValue* result) {
    result->ReleaseIfHeap();
    result->v64 = g_GameVariables.fontTexturePageSize;
    result->flags = 0;
    result->kind = VALUE_INT64;
    return true;
}
bool SV_FontTexturePageSize(CInstance*, int, RValue* value) {
    g_GameVariables.fontTexturePageSize = QVGetInt32(value, 0);
    return true;
}

bool GV_GameId(CInstance*, int, RValue* result) { return Number(result, Ask(g_GameVariableWorld.gameId)); }
bool GV_GameDisplayName(CInstance*, int, RValue* result) {
    return Text(result, AskText(g_GameVariableWorld.displayName, "Made with Tessaron"));
}
bool GV_GameProjectName(CInstance*, int, RValue* result) {
    return Text(result, AskText(g_GameVariableWorld.projectName));
}
bool GV_GameSaveId(CInstance*, int, RValue* result) {
    Variable_BuiltIn_SetDirectoryText(result, AskText(g_GameVariableWorld.saveDirectory));
    return true;
}
bool GV_WorkingDirectory(CInstance*, int, RValue* result) {
    Variable_BuiltIn_SetDirectoryText(result, Variable_BuiltIn_WorkingDirectory());
    return true;
}
bool GV_ProgramDirectory(CInstance*, int, RValue* result) {
    Variable_BuiltIn_SetDirectoryText(result, AskText(g_GameVariableWorld.programDirectory));
    return true;
}
bool GV_TempDirectory(CInstance*, int, RValue* result) {
    Variable_BuiltIn_SetDirectoryText(result, AskText(g_GameVariableWorld.tempDirectory));
    return true;
}
