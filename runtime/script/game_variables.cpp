// Game, script and environment builtin variables.
//
// What must hold:
//  - The argument variables touch only the arguments the running call has:
//    a read past them answers undefined (or reports), a write past them is
//    dropped, so no access leaves the argument array.
//  - Each caption holds one counted reference to its text record, or none.
#include "runtime/script/game_variables.h"

#include <cstring>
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
#include "runtime/script/script_world.h"
#include "runtime/script/vm_interp.h"

GameVariables g_GameVariables;
int32_t g_TransitionKind = 0;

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
// Built on first use. Only the health caption starts with a text; the other two read as "" until a
// program sets them.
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

// True from a rounded value of 1 upward: 0.7 rounds to 1 and switches on, while 0.3 and any
// negative number switch off.
bool Switch(RValue* value) {
    return BuiltinVariable_Round(BuiltinVariable_ReadReal(value)) > 0.5;
}

// The mask drops the bits of kind that are not part of the type before the comparison.
bool IsString(const RValue* value) {
    return (value->kind & KIND_MASK) == VALUE_STRING;
}

bool ReadCaption(RValue* result, const RValue& caption) {
    // A string value may have no text record, so the pointer is tested as well; such a caption
    // reads as "".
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
    // n comes from a template argument between 0 and 15 and is never negative, so the upper bound
    // is enough. In a call with two arguments, reading n = 2 answers undefined.
    if (!g_VMArgs || n >= g_VMArgCount) return Undefined(result);
    return RValue_GetArrayElement(result, &g_VMArgs[n], nullptr, arrayIndex, false, false);
}

bool WriteArgument(int n, int arrayIndex, RValue* value) {
    if (!g_VMArgs || n >= g_VMArgCount) return true;
    // Writes into the running call's own argument array, so later reads in the same call see the
    // new value.
    RValue_SetArrayElement(&g_VMArgs[n], value, nullptr, arrayIndex);
    return true;
}

// Baking N into the function gives each argument variable a plain function of its own, with the
// signature the accessor table needs and no extra parameter for the number.
template <int N>
bool GV_ArgumentN(CInstance*, int arrayIndex, RValue* result) {
    return ReadArgument(N, arrayIndex, result);
}
template <int N>
bool SV_ArgumentN(CInstance*, int arrayIndex, RValue* value) {
    return WriteArgument(N, arrayIndex, value);
}





bool Reference(RValue* result, uint32_t type, int32_t index) {
    // The old value has to be released before its payload and kind are overwritten; afterwards
    // nothing would lead to it any more.
    result->ReleaseIfHeap();
    // The type goes in the upper 32 bits and the index in the lower 32. The cast to uint32_t stops
    // a negative index from spreading its sign into the type: -1 fills only the lower half with
    // ones.
    result->v64 = (int64_t)(((uint64_t)type << 32) | (uint32_t)index);
    result->flags = 0;
    result->kind = VALUE_REF;
    return true;
}

}  // namespace

// Entry n serves argument n, so the order of the entries must match the template numbers.
const ArgumentAccessors g_ArgumentNAccessors[16] = {
    {GV_ArgumentN<0>, SV_ArgumentN<0>},   {GV_ArgumentN<1>, SV_ArgumentN<1>},   {GV_ArgumentN<2>, SV_ArgumentN<2>},
    {GV_ArgumentN<3>, SV_ArgumentN<3>},   {GV_ArgumentN<4>, SV_ArgumentN<4>},   {GV_ArgumentN<5>, SV_ArgumentN<5>},
    {GV_ArgumentN<6>, SV_ArgumentN<6>},   {GV_ArgumentN<7>, SV_ArgumentN<7>},   {GV_ArgumentN<8>, SV_ArgumentN<8>},
    {GV_ArgumentN<9>, SV_ArgumentN<9>},   {GV_ArgumentN<10>, SV_ArgumentN<10>}, {GV_ArgumentN<11>, SV_ArgumentN<11>},
    {GV_ArgumentN<12>, SV_ArgumentN<12>}, {GV_ArgumentN<13>, SV_ArgumentN<13>}, {GV_ArgumentN<14>, SV_ArgumentN<14>},
    {GV_ArgumentN<15>, SV_ArgumentN<15>},
};

// Restores the starting state, health caption included. The working directory is left alone, as it
// has a reset of its own.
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
    // The first call wins, and later ones do nothing until the directory is reset.
    if (g_workingDirectory) return;
    std::string text = path ? path : "";
    size_t separator = text.rfind('/');
    // A backslash counts only when the path has no slash at all. "C:\games\run.exe" gives
    // "C:\games\" and "/opt/run/game" gives "/opt/run/", the separator being kept in both.
    if (separator == std::string::npos) separator = text.rfind('\\');
    g_workingDirectory = new std::string();
    // A path without a separator leaves an empty directory on record, which still blocks later
    // calls.
    if (separator == std::string::npos) return;
    *g_workingDirectory = text.substr(0, separator + 1);
    if (g_pVerboseConsole) {
        std::string rule(73, '#');
        g_pVerboseConsole->Output("%s\n", rule.c_str());
        g_pVerboseConsole->Output("####!!!!$$$$$$ pwd - %s\n", g_workingDirectory->c_str());
        g_pVerboseConsole->Output("%s\n", rule.c_str());
    }
}

// The answer is "" both when nothing is recorded and when an empty directory is. The pointer
// belongs to the record and ends with Variable_BuiltIn_ResetWorkingDirectory.
const char* Variable_BuiltIn_WorkingDirectory() {
    return g_workingDirectory ? g_workingDirectory->c_str() : "";
}

void Variable_BuiltIn_ResetWorkingDirectory() {
    delete g_workingDirectory;
    g_workingDirectory = nullptr;
}

void Variable_BuiltIn_SetDirectoryText(RValue* result, const char* text) {
    std::string directory = text ? text : "";
    // The empty test must come first, since back() may not be called on an empty string. Either
    // separator at the end is accepted as it is; otherwise a backslash is added, so "" becomes
    // "\".
    if (directory.empty() || (directory.back() != '/' && directory.back() != '\\')) directory += '\\';
    RValue_SetString(result, directory.c_str());
}

// ---- Arguments ----


bool GV_Argument(CInstance*, int arrayIndex, RValue* result) {
    // Here the array index picks the argument itself. Unlike the numbered variables, which answer
    // undefined, a read outside the call's arguments reports an error and fails.
    if (!g_VMArgs || arrayIndex < 0 || arrayIndex >= g_VMArgCount) {
        Error_Report("illegal access of argument, argument is not provided to script");
        return false;
    }
    RValue_Copy(result, &g_VMArgs[arrayIndex]);
    return true;
}

bool SV_Argument(CInstance*, int arrayIndex, RValue* value) {
    // An index outside 0 to 15 falls back to argument 0, so 20 and -1 both land there. An index of
    // 5 in a call with three arguments is kept and then dropped by the next check.
    int n = arrayIndex >= 0 && arrayIndex < kArgumentVariables ? arrayIndex : 0;
    if (!g_VMArgs || n >= g_VMArgCount) return true;
    RValue_Copy(&g_VMArgs[n], value);
    return true;
}

bool GV_ArgumentCount(CInstance*, int, RValue* result) { return Number(result, g_VMArgCount); }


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
    // Fires only on the step from above zero to below one: 1 to 0 raises the event, 0 to -1 does
    // not. The new count is stored first, so code run by the event reads it.
    if (before > 0 && g_GameVariables.lives < 1) g_ScriptWorld.performEventAll(kEventOther, kOtherNoMoreLives);
    return true;
}

bool GV_Health(CInstance*, int, RValue* result) { return Number(result, g_GameVariables.health); }
bool SV_Health(CInstance*, int, RValue* value) {
    double before = g_GameVariables.health;
    // Health is kept as a real number and not rounded, so 0.4 still counts as alive and raises no
    // event. As with lives, only the crossing from above zero fires.
    g_GameVariables.health = BuiltinVariable_ReadReal(value);
    if (before > 0 && g_GameVariables.health <= 0) g_ScriptWorld.performEventAll(kEventOther, kOtherNoMoreHealth);
    return true;
}

bool GV_ShowScore(CInstance*, int, RValue* result) { return Number(result, g_GameVariables.showScore ? 1 : 0); }
bool SV_ShowScore(CInstance*, int, RValue* value) {
    g_GameVariables.showScore = Switch(value);
    // Records that the switch was written at all, whether on or off; the switches for lives and
    // health keep no such mark.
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


// ---- Event action and clock ----

bool GV_EventAction(CInstance*, int, RValue* result) { return Number(result, 0); }
// The division is done on whole numbers before the conversion, so the fraction is lost: 1234999
// gives 1234.
bool GV_CurrentTime(CInstance*, int, RValue* result) { return Number(result, (double)(Timing_Now() / 1000)); }


// ---- Constants and handles ----

bool GV_WebglEnabled(CInstance*, int, RValue* result) { return Number(result, 1); }
bool GV_TransitionKind(CInstance*, int, RValue* result) { return Number(result, g_TransitionKind); }
// The written value is ignored: each write prints the message and puts the kind back to 0.
bool SV_TransitionKind(CInstance*, int, RValue*) {
    Debug_Printf("%s",
                 "BUG: Room transitions don't function well - setting to 0 - look at Variable_BuiltIn "
                 "SV_TransitionKind() .\n");
    g_TransitionKind = 0;
    return true;
}
bool GV_TransitionSteps(CInstance*, int, RValue* result) { return Number(result, 0); }
// Accepts the write and drops it, so reads go on answering 0.
bool SV_TransitionSteps(CInstance*, int, RValue*) { return true; }
// The map's index is answered as a typed reference and not as a plain number, so the value itself
// says that it names a map.
bool GV_AsyncLoad(CInstance*, int, RValue* result) {
    return Reference(result, REFTYPE_DS_MAP, g_GameVariables.asyncMap);
}
bool GV_EventData(CInstance*, int, RValue* result) {
    return Reference(result, REFTYPE_DS_MAP, g_GameVariables.eventDataMap);
}
bool GV_ApplicationSurface(CInstance*, int, RValue* result) {
    return Number(result, g_GameVariables.applicationSurface);
}
bool GV_DisplayAa(CInstance*, int, RValue* result) { return Number(result, g_GameVariables.displayAA); }
bool GV_FontTexturePageSize(CInstance*, int, RValue* result) {
    // Filled in by hand because the answer is a 64-bit integer, where the other numeric getters
    // here go through Number. The old value is released before its fields are replaced.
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

bool GV_WorkingDirectory(CInstance*, int, RValue* result) {
    // A recorded directory already ends in its separator and passes unchanged; an empty or missing
    // one is answered as "\".
    Variable_BuiltIn_SetDirectoryText(result, Variable_BuiltIn_WorkingDirectory());
    return true;
}
