// The interaction module: message boxes, questions, prompts, file choosers,
// the high-score table and the keyboard and mouse builtins, registered as one
// module in one fixed order (a builtin's index follows from it). Every modal
// dialog clears the input afterwards, so keys held before it read as up.
#include "runtime/host/interaction.h"

#include <string>

#include "runtime/core/error_report.h"
#include "runtime/core/number_text.h"
#include "runtime/core/service_census.h"
#include "runtime/core/value.h"
#include "runtime/core/value_print.h"
#include "runtime/debug/debug_link.h"
#include "runtime/draw/draw_state.h"
#include "runtime/font/text_draw.h"
#include "runtime/host/dialogs.h"
#include "runtime/host/highscore.h"
#include "runtime/input/gesture.h"
#include "runtime/input/input_builtins.h"
#include "runtime/input/io_state.h"
#include "runtime/io/load_save.h"
#include "runtime/script/arg_getters.h"
#include "runtime/script/builtin_registry.h"
#include "runtime/script/console_log.h"
#include "runtime/script/debug_log.h"
#include "runtime/window/window_services.h"

InteractionServices g_InteractionServices;
// The comma expression exists for its side effect: the table is listed with the census while this
// unit's globals are initialised. It has to stay below g_InteractionServices, since globals of one
// unit are initialised in the order they are written.
const bool g_interactionServicesListed =
    (ServiceCensus_Add("InteractionServices", g_InteractionServices), true);

namespace {

// The caption taken when the module is registered: the runner's, as the
// window has none yet.
std::string g_dialogCaption;

// Dialogs carry the window's caption as it is when they are asked for (the
// editor's "Orvena"); a window without one gives the registered copy.
const char* Caption() {
    const std::string& caption = Window_GetCaption();
    return caption.empty() ? g_dialogCaption.c_str() : caption.c_str();
}

// Turns a null from the getter into "", because the callers build a std::string from the result
// and that must not be given a null pointer.
const char* TextArg(RValue* args, int i) {
    const char* text = QVGetString(args, i);
    return text ? text : "";
}

void SetText(RValue& result, const std::string& text) {
    RValue_SetString(&result, text.c_str());
}

// Decides during registration whether the keyboard_virtual_* names and the gesture builtins exist,
// so the input services must already answer for the right generation by then.
bool Newer() {
    return g_InputServices.newerGeneration();
}

// A modal dialog blocks the main loop: a connected tool is served by the
// debugger thread until it closes, even when the dialog's call unwinds.
class ModalDialogScope {
public:
    // The answer is kept for the destructor: a tool that connects or drops while the dialog is
    // open must not make the stop differ from the start.
    ModalDialogScope() : m_serving(Debug_IsConnected()) {
        if (m_serving) Debug_StartThread();
    }
    ~ModalDialogScope() {
        if (m_serving) Debug_StopThread();
    }
    // A copy would stop the debugger thread a second time when it is destroyed.
    ModalDialogScope(const ModalDialogScope&) = delete;
    ModalDialogScope& operator=(const ModalDialogScope&) = delete;

private:
    bool m_serving;
};

void DebugLine(const char* line) {
    Debug_QueueLogMessage(DebugLogKind::Program, "%s", line);
}

// The argument is turned into text before the scope opens, so the debugger thread serves just the
// dialog and the clearing after it. The scope ends at the closing brace, after IO_Clear.
BUILTIN_ROUTINE(F_ShowMessage) {
    std::string text = RValue_ToText(&args[0]);
    DebugLine("Show modal dialog");
    ModalDialogScope serving;
    ShowMessageBox(text.c_str());
    IO_Clear();
}

BUILTIN_ROUTINE(F_ShowQuestion) {
    std::string text = RValue_ToText(&args[0]);
    DebugLine("Show modal dialog");
    ModalDialogScope serving;
    result = Question_Modal(Caption(), text.c_str()) ? 1.0 : 0.0;
    IO_Clear();
}

// There is no ModalDialogScope here, unlike in F_ShowMessage, but the input is cleared all the
// same. The number that Message_Async returns goes to the script as a real.
BUILTIN_ROUTINE(F_ShowMessageAsync) {
    std::string text = RValue_ToText(&args[0]);
    result = double(Message_Async(Caption(), text.c_str()));
    IO_Clear();
}

BUILTIN_ROUTINE(F_ShowQuestionAsync) {
    std::string text = RValue_ToText(&args[0]);
    result = double(Question_Async(Caption(), text.c_str()));
    IO_Clear();
}

// The message is taken as it stands: a "%" in it is no format directive.
BUILTIN_ROUTINE(F_ShowError) {
    std::string text = TextArg(args, 0);
    QVGetBool(args, 1);
    Error_Report("%s", text.c_str());
    DebugLine("Show error");
}

BUILTIN_ROUTINE(F_ShowInfo) {
    Log_Runner("show_info(str) not supported\n");
    IO_Clear();
}

// Nothing is loaded: the call is logged and the script gets 0.
BUILTIN_ROUTINE(F_LoadInfo) {
    Log_Runner("load_info(str) not supported\n");
    result = 0.0;
}

BUILTIN_ROUTINE(F_HighscoreClear) {
    HighScore_Clear();
}
BUILTIN_ROUTINE(F_HighscoreAdd) {
    std::string name = TextArg(args, 0);
    HighScore_Add(name.c_str(), QVGetInt32(args, 1));
}
BUILTIN_ROUTINE(F_HighscoreValue) {
    result = double(HighScore_GetValue(QVGetInt32(args, 0)));
}
BUILTIN_ROUTINE(F_HighscoreName) {
    const char* name = HighScore_GetName(QVGetInt32(args, 0));
    // A rank without a name reads as an empty string, so a script never sees a null.
    RValue_SetString(&result, name ? name : "");
}

BUILTIN_ROUTINE(F_DrawHighscore) {
    int32_t x1 = QVGetInt32(args, 0), y1 = QVGetInt32(args, 1), x2 = QVGetInt32(args, 2),
            y2 = QVGetInt32(args, 3);
    Highscore_Draw(x1, y1, x2, y2);
}

// The prompt must be a string argument, while the default may be a value of another kind, as it
// goes through RValue_ToText. When the question is not answered, result keeps what it held on
// entry: neither the default nor 0 is written.
BUILTIN_ROUTINE(F_GetInteger) {
    std::string prompt = TextArg(args, 0), fallback = RValue_ToText(&args[1]), answer;
    bool answered;
    {
        // The inner block ends the debugger's serving as soon as the dialog returns, before the
        // answer is read and the input cleared.
        ModalDialogScope serving;
        answered = InputQuery_Modal(Caption(), prompt.c_str(), fallback.c_str(), &answer);
    }
    if (answered) {
        double value = 0;
        // A scan that ends where it began has read no number, and the answer then counts as 0.
        // Nothing here rounds the value, so despite the builtin's name a fraction that the scan
        // reads reaches the script.
        if (Text_ScanReal(answer.c_str(), &value) == answer.c_str()) value = 0;
        result = value;
    }
    IO_Clear();
}

BUILTIN_ROUTINE(F_GetString) {
    std::string prompt = TextArg(args, 0), fallback = RValue_ToText(&args[1]), answer;
    {
        ModalDialogScope serving;
        // A dismissed dialog gives an empty string, not the default. Clearing also drops whatever
        // the dialog may have put into answer before it was dismissed.
        if (!InputQuery_Modal(Caption(), prompt.c_str(), fallback.c_str(), &answer)) answer.clear();
    }
    SetText(result, answer);
    IO_Clear();
}

// Serves both get_integer_async and get_string_async: the request is the same, and the script gets
// the number InputQuery_Async returns. Neither this nor the login request clears the input.
BUILTIN_ROUTINE(F_GetAsyncQuery) {
    std::string prompt = TextArg(args, 0), fallback = RValue_ToText(&args[1]);
    result = double(InputQuery_Async(Caption(), prompt.c_str(), fallback.c_str()));
}

BUILTIN_ROUTINE(F_GetLoginAsync) {
    std::string user = TextArg(args, 0), password = TextArg(args, 1);
    result = double(Login_Async(user.c_str(), password.c_str()));
}

// One body for the four file choosers: kSave picks the save or the open dialog, kExtended adds the
// folder and caption arguments. The short forms are registered with two arguments, so args 2 and 3
// may be read only when kExtended is set.
template <bool kSave, bool kExtended>
BUILTIN_ROUTINE(F_GetFilename) {
    std::string filter = TextArg(args, 0), name = TextArg(args, 1);
    std::string folder = kExtended ? TextArg(args, 2) : "", caption = kExtended ? TextArg(args, 3) : "";
    // A null pointer tells the dialog that the script gave no folder, which differs from an
    // extended call that passed an empty one. The caption below works the same way.
    const char* folderArg = kExtended ? folder.c_str() : nullptr;
    const char* captionArg = kExtended ? caption.c_str() : nullptr;
    std::string path;
    bool chosen = kSave ? Dialog_GetSaveFilename(filter.c_str(), name.c_str(), folderArg, captionArg, &path)
                        : Dialog_GetOpenFilename(filter.c_str(), name.c_str(), folderArg, captionArg, &path);
    // After a cancelled dialog the path is emptied, so the script gets "" and no whitelist entry
    // is made. A chosen path is allowed for the direction asked for: a save dialog grants writing,
    // an open dialog reading.
    if (!chosen) path.clear();
    if (!path.empty()) {
        (kSave ? g_InteractionServices.allowWrite : g_InteractionServices.allowRead)(path.c_str());
    }
    SetText(result, path);
    IO_Clear();
}

}  // namespace

void Highscore_Draw(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    // Integer division drops the remainder: with y1 = 100 and y2 = 305 the step is 20, so the
    // first row stands at 100 and the tenth at 280. Ranks count from 1, hence the n - 1 in the
    // row's position.
    int32_t step = (y2 - y1) / 10;
    for (int n = 1; n <= HIGHSCORE_ENTRIES; ++n) {
        int32_t y = y1 + (n - 1) * step;
        const char* name = HighScore_GetName(n);
        std::string score = std::to_string(HighScore_GetValue(n));
        g_InteractionServices.drawText(float(x1), float(y), name ? name : "");
        // The width is measured for each score, as right alignment depends on it: a score 24 wide
        // with x2 = 300 starts at 276.
        float width = g_InteractionServices.stringWidth(score.c_str());
        g_InteractionServices.drawText(float(x2) - width, float(y), score.c_str());
    }
}

const char* Interaction_DialogCaption() {
    return Caption();
}

// The order of these calls is part of the contract, as a builtin's index follows from it: a new
// name in the middle shifts all those after it. The number after the routine is the argument count
// and must cover every args index the routine reads, such as 4 for the _ext choosers.
void InteractionFunctions_Register() {
    const char* caption = Dialog_Caption();
    // Copied into a string of our own, so later dialogs don't depend on how long the returned
    // pointer stays good.
    g_dialogCaption = caption ? caption : "";
    Code_Function_Add("show_message", F_ShowMessage, 1, 1);
    Code_Function_Add("show_question", F_ShowQuestion, 1, 1);
    Code_Function_Add("show_message_async", F_ShowMessageAsync, 1, 1);
    Code_Function_Add("show_question_async", F_ShowQuestionAsync, 1, 1);
    Code_Function_Add("show_error", F_ShowError, 2, 1);
    Code_Function_Add("show_info", F_ShowInfo, 0, 1);
    Code_Function_Add("load_info", F_LoadInfo, 1, 1);
    Code_Function_Add("highscore_clear", F_HighscoreClear, 0, 1);
    Code_Function_Add("highscore_add", F_HighscoreAdd, 2, 1);
    Code_Function_Add("highscore_value", F_HighscoreValue, 1, 1);
    Code_Function_Add("highscore_name", F_HighscoreName, 1, 1);
    Code_Function_Add("draw_highscore", F_DrawHighscore, 4, 1);
    Code_Function_Add("get_integer", F_GetInteger, 2, 1);
    Code_Function_Add("get_integer_async", F_GetAsyncQuery, 2, 1);
    Code_Function_Add("get_string", F_GetString, 2, 1);
    Code_Function_Add("get_string_async", F_GetAsyncQuery, 2, 1);
    Code_Function_Add("get_login_async", F_GetLoginAsync, 2, 1);
    Code_Function_Add("get_open_filename", F_GetFilename<false, false>, 2, 1);
    Code_Function_Add("get_save_filename", F_GetFilename<true, false>, 2, 1);
    Code_Function_Add("get_open_filename_ext", F_GetFilename<false, true>, 4, 1);
    Code_Function_Add("get_save_filename_ext", F_GetFilename<true, true>, 4, 1);
    Code_Function_Add("keyboard_get_numlock", F_KeyboardGetNumlock, 0, 1);
    Code_Function_Add("keyboard_set_numlock", F_KeyboardSetNumlock, 1, 1);
    Code_Function_Add("keyboard_key_press", F_KeyboardKeyPress, 1, 1);
    Code_Function_Add("keyboard_key_release", F_KeyboardKeyRelease, 1, 1);
    Code_Function_Add("keyboard_set_map", F_KeyboardSetMap, 2, 1);
    Code_Function_Add("keyboard_get_map", F_KeyboardGetMap, 1, 1);
    Code_Function_Add("keyboard_unset_map", F_KeyboardUnsetMap, 0, 1);
    Code_Function_Add("keyboard_check", F_KeyboardCheck, 1, 1);
    Code_Function_Add("keyboard_check_pressed", F_KeyboardCheckPressed, 1, 1);
    Code_Function_Add("keyboard_check_released", F_KeyboardCheckReleased, 1, 1);
    Code_Function_Add("keyboard_check_direct", F_KeyboardCheckDirect, 1, 1);
    Code_Function_Add("mouse_check_button", F_MouseCheckButton, 1, 1);
    Code_Function_Add("mouse_check_button_pressed", F_MouseCheckButtonPressed, 1, 1);
    Code_Function_Add("mouse_check_button_released", F_MouseCheckButtonReleased, 1, 1);
    Code_Function_Add("mouse_wheel_up", F_MouseWheelUp, 0, 1);
    Code_Function_Add("mouse_wheel_down", F_MouseWheelDown, 0, 1);
    // These four names take up indexes in the newer generation alone, so everything from
    // keyboard_clear on sits four places later there.
    if (Newer()) {
        Code_Function_Add("keyboard_virtual_show", F_InputNothing, 4, 1);
        Code_Function_Add("keyboard_virtual_hide", F_InputNothing, 0, 1);
        Code_Function_Add("keyboard_virtual_status", F_InputNothing, 0, 1);
        Code_Function_Add("keyboard_virtual_height", F_InputNothing, 0, 1);
    }
    Code_Function_Add("keyboard_clear", F_KeyboardClear, 1, 1);
    Code_Function_Add("mouse_clear", F_MouseClear, 1, 1);
    Code_Function_Add("io_clear", F_IoClear, 0, 1);
    Code_Function_Add("device_mouse_dbclick_enable", F_DeviceMouseDbclickEnable, 0, 1);
    Code_Function_Add("browser_input_capture", F_InputNothing, 1, 1);
    // Last, so that the gesture builtins move none of the indexes above. Interaction_Install must
    // have filled the slot by now: the default does nothing, and the gestures would be missing
    // without any error.
    if (Newer()) g_InteractionServices.registerGestures();
}

// Replaces the neutral defaults of all five slots. The lambdas capture nothing, which is what lets
// them convert to the table's plain function pointers.
void Interaction_Install() {
    InteractionServices& i = g_InteractionServices;
    i.allowRead = [](const char* path) { Whitelist_Add(&chosenOpenFiles, path, false); };
    i.allowWrite = [](const char* path) { Whitelist_Add(&chosenSaveFiles, path, false); };
    i.registerGestures = Gesture_Register;
    // The high-score table's text is drawn with the current font, colour and alignment.
    i.drawText = [](float x, float y, const char* text) {
        // Colour and alpha are asked for at each call, so a change made by the script between two
        // draws shows in the next one.
        GR_Text_Draw(x, y, text, -1, -1, GR_Draw_Get_Colour(), GR_Draw_Get_Alpha());
    };
    i.stringWidth = [](const char* text) { return float(GR_Text_Width(text, -1)); };
}
