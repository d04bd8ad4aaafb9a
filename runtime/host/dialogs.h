// Dialogs: message boxes, questions, text input, the login, the file
// choosers, the game-file chooser and the error dialog, all through one
// injectable host. The default host runs the desktop's dialog program (zenity
// or kdialog) in a window session; in a headless run, without a display or
// without such a program every dialog answers at once as cancelled, so
// nothing ever blocks. Tests install a host that gives recorded answers.
//
// Modal dialogs wait for their answer; asynchronous ones are requests on the
// request list, queued so that only the oldest is on screen; each answer
// reaches scripts as the dialog event (63) with async_load naming its map.
// Everything runs on the main thread.
#pragma once

#include <cstdint>
#include <string>

enum class DialogKind { Input, Question, Message, Login, OpenFile, SaveFile, ChooseGameFile, Error };

struct DialogRequest {
    DialogKind kind = DialogKind::Message;
    std::string caption;
    std::string text;            // prompt, question or message; the error text
    std::string defaultText;     // input default; login user name; file default name
    std::string secondText;      // login password
    std::string filter;          // file dialogs: "name|pattern|name|pattern"
    std::string folder;          // file dialogs: the starting folder
    bool ignoreAllowed = false;  // error dialog: Ignore is offered
};

struct DialogAnswer {
    // 1: OK, Yes, Abort (error dialog), a file chosen; 0: Cancel, No, Ignore, closed.
    int button = 0;
    std::string text;    // the typed text, user name or chosen path
    std::string second;  // the login's password
};

class DialogHost {
public:
    virtual ~DialogHost() = default;
    // Starts showing a dialog; one at a time.
    virtual void Begin(const DialogRequest& request) = 0;
    // True once the dialog begun last has its answer.
    virtual bool Poll(DialogAnswer* answer) = 0;
    // Takes a dialog still on screen away (answered as cancelled).
    virtual void Cancel() = 0;
};

// Installs a host (tests); null restores the desktop's one. Returns the previous.
DialogHost* Dialog_SetHost(DialogHost* host);
DialogHost* Dialog_GetHost();

// Shows a dialog and waits for its answer.
DialogAnswer Dialog_RunModal(const DialogRequest& request);

// The window caption (window services), which every dialog carries.
const char* Dialog_Caption();

// A plain message box with the window caption; returns when dismissed.
void ShowMessageBox(const char* text);
// Text input: false (answer untouched) when cancelled. The default text is cut to 8193 bytes.
bool InputQuery_Modal(const char* caption, const char* prompt, const char* defaultText, std::string* answer);
// True for Yes.
bool Question_Modal(const char* caption, const char* question);
// File choosers: the chosen path, or false when cancelled. A filter lists
// names and patterns in turn separated by "|".
bool Dialog_GetOpenFilename(const char* filter, const char* defaultName, const char* folder,
                            const char* caption, std::string* path);
bool Dialog_GetSaveFilename(const char* filter, const char* defaultName, const char* folder,
                            const char* caption, std::string* path);
// The save dialog's default extension: the text after the first "." that
// follows the first "|", up to the next "|" ("" when none).
std::string Dialog_DefaultExtension(const char* filter);
// The game data file chooser of start-up: a path, or false when cancelled.
bool Dialog_ChooseGameFile(std::string* path);

// Asynchronous dialogs; each returns the request id.
int32_t InputQuery_Async(const char* caption, const char* prompt, const char* defaultText);
int32_t Question_Async(const char* caption, const char* question);
int32_t Message_Async(const char* caption, const char* message);
int32_t Login_Async(const char* userName, const char* password);

constexpr int32_t DIALOG_EVENT_NUMBER = 63;

// Checks the asynchronous dialog on screen (the message pump calls it): an
// answer completes its request, whose event (63) the next asynchronous pass
// raises; building that event's map lets the next queued dialog come up.
void Dialog_PollAsync();
// Queued and shown asynchronous requests, the one on screen first, until
// their event maps are built.
int Dialog_PendingCount();
// Drops every asynchronous request (shutdown, tests).
void Dialog_ResetAsync();
