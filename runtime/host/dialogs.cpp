#include "runtime/host/dialogs.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <deque>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/dialog_program.h"
#include "platform/message_box.h"
#include "platform/quit_signal.h"
#include "runtime/core/mutex.h"
#include "runtime/core/number_text.h"
#include "runtime/core/runner_flags.h"
#include "runtime/core/timing.h"
#include "runtime/data/game_image.h"
#include "runtime/io/async_request.h"
#include "runtime/lib/ds_map.h"
#include "runtime/script/console_log.h"
#include "runtime/window/game_window.h"
#include "runtime/window/window_services.h"

namespace {

// Default texts are cut as the dialog's text buffer holds them.
constexpr size_t kTextBufferBytes = 8194;

std::string Cut(const char* text, size_t limit) {
    std::string whole = text ? text : "";
    if (whole.size() > limit) whole.resize(limit);
    return whole;
}

// Splits "name|pattern|name|pattern" into pairs; a missing last pattern is empty.
std::vector<std::pair<std::string, std::string>> FilterPairs(const std::string& filter) {
    std::vector<std::string> parts;
    size_t start = 0;
    while (!filter.empty() && start <= filter.size()) {
        size_t end = filter.find('|', start);
        if (end == std::string::npos) end = filter.size();
        parts.push_back(filter.substr(start, end - start));
        start = end + 1;
    }
    std::vector<std::pair<std::string, std::string>> pairs;
    for (size_t i = 0; i < parts.size(); i += 2)
        pairs.push_back({parts[i], i + 1 < parts.size() ? parts[i + 1] : ""});
    return pairs;
}

// Windows patterns are separated by ";"; "*.*" means every file.
std::string Patterns(std::string patterns, char separator) {
    std::string out;
    size_t start = 0;
    while (start <= patterns.size()) {
        size_t end = patterns.find(';', start);
        if (end == std::string::npos) end = patterns.size();
        std::string one = patterns.substr(start, end - start);
        if (one == "*.*") one = "*";
        if (!one.empty()) out += (out.empty() ? "" : std::string(1, separator)) + one;
        start = end + 1;
    }
    return out;
}

std::string StartPath(const DialogRequest& request) {
    if (request.folder.empty()) return request.defaultText;
    std::string folder = request.folder;
    if (folder.back() != '/') folder += '/';
    return folder + request.defaultText;
}

// Buttons that the desktop would label in its own language are labelled in
// the product's; the error dialog keeps the labels it is given.
constexpr const char* kYes = "S\xC3\xAC";
constexpr const char* kNo = "No";
constexpr const char* kOk = "OK";
constexpr const char* kCancel = "Annulla";

std::vector<std::string> ZenityArguments(const DialogRequest& r, const std::string& textFile, uint64_t parent) {
    std::vector<std::string> a;
    std::string title = "--title=" + r.caption;
    std::string ok = std::string("--ok-label=") + kOk, cancel = std::string("--cancel-label=") + kCancel;
    switch (r.kind) {
        case DialogKind::Message:
            a = {"--info", "--no-markup", title, "--text=" + r.text, ok};
            break;
        case DialogKind::Question:
            a = {"--question",       "--no-markup", title, "--text=" + r.text, std::string("--ok-label=") + kYes,
                 std::string("--cancel-label=") + kNo};
            break;
        case DialogKind::Input:
            a = {"--entry", title, "--text=" + r.text, "--entry-text=" + r.defaultText, ok, cancel};
            break;
        case DialogKind::Login:
            a = {"--password", "--username", title, ok, cancel};
            break;
        case DialogKind::OpenFile:
        case DialogKind::SaveFile:
        case DialogKind::ChooseGameFile:
            a = {"--file-selection", title};
            if (r.kind == DialogKind::SaveFile) a.insert(a.end(), {"--save", "--confirm-overwrite"});
            if (std::string start = StartPath(r); !start.empty()) a.push_back("--filename=" + start);
            for (auto& [name, patterns] : FilterPairs(r.filter))
                a.push_back("--file-filter=" + name + " | " + Patterns(patterns, ' '));
            break;
        case DialogKind::Error:
            if (r.ignoreAllowed)
                a = {"--text-info",      "--title=Code Error",    "--filename=" + textFile,
                     "--ok-label=Abort", "--cancel-label=Ignore", "--width=700",
                     "--height=560"};
            else
                a = {"--error", "--no-markup", "--title=Code Error", "--text=" + r.text, "--ok-label=Abort"};
            break;
    }
    // Modal to the program's window, which the desktop centres it on.
    if (parent) a.insert(a.end(), {"--modal", "--attach=" + std::to_string(parent)});
    return a;
}

std::vector<std::string> KdialogArguments(const DialogRequest& r, uint64_t parent) {
    std::vector<std::string> a = {"--title", r.kind == DialogKind::Error ? "Code Error" : r.caption};
    if (parent) a.insert(a.end(), {"--attach", std::to_string(parent)});
    std::string filters;
    for (auto& [name, patterns] : FilterPairs(r.filter))
        filters += (filters.empty() ? "" : "\n") + Patterns(patterns, ' ') + "|" + name;
    switch (r.kind) {
        case DialogKind::Message:
            a.insert(a.end(), {"--ok-label", kOk, "--msgbox", r.text});
            break;
        case DialogKind::Question:
            a.insert(a.end(), {"--yes-label", kYes, "--no-label", kNo, "--yesno", r.text});
            break;
        case DialogKind::Input:
            a.insert(a.end(), {"--ok-label", kOk, "--cancel-label", kCancel, "--inputbox", r.text, r.defaultText});
            break;
        case DialogKind::Login:
            a.insert(a.end(), {"--ok-label", kOk, "--cancel-label", kCancel, "--password", "Password"});
            break;
        case DialogKind::OpenFile:
        case DialogKind::ChooseGameFile:
            a.insert(a.end(), {"--getopenfilename", StartPath(r), filters});
            break;
        case DialogKind::SaveFile:
            a.insert(a.end(), {"--getsavefilename", StartPath(r), filters});
            break;
        case DialogKind::Error:
            if (r.ignoreAllowed)
                a.insert(a.end(), {"--yes-label", "Abort", "--no-label", "Ignore", "--yesno", r.text});
            else
                a.insert(a.end(), {"--error", r.text});
            break;
    }
    return a;
}

// What a box of our own says in place of a dialog that needs a text field
// or a file chooser, which only a dialog program has.
constexpr const char* kNoTextField =
    "Per scrivere la risposta serve un programma di finestre di dialogo (zenity o kdialog), che su questo "
    "computer manca: la domanda \xC3\xA8 annullata.";
constexpr const char* kNoFileChooser =
    "Per scegliere un file serve un programma di finestre di dialogo (zenity o kdialog), che su questo "
    "computer manca: la scelta \xC3\xA8 annullata.";

// The platform's own box for a dialog that no dialog program shows.
void StartBox(PlatMessageBox& box, const DialogRequest& r, uint64_t window) {
    const PlatMessageBoxButton ok{1, kOk, true, true};
    switch (r.kind) {
        case DialogKind::Message:
            box.Start(window, PlatMessageBoxKind::Information, r.caption, r.text, {ok});
            break;
        case DialogKind::Question:
            box.Start(window, PlatMessageBoxKind::Information, r.caption, r.text,
                      {{1, kYes, true, false}, {0, kNo, false, true}});
            break;
        case DialogKind::Error:
            if (r.ignoreAllowed)
                box.Start(window, PlatMessageBoxKind::Error, "Code Error", r.text,
                          {{1, "Abort", true, false}, {0, "Ignore", false, false}});
            else
                box.Start(window, PlatMessageBoxKind::Error, "Code Error", r.text, {{1, "Abort", true, false}});
            break;
        case DialogKind::Input:
        case DialogKind::Login: {
            std::string text = r.text.empty() ? kNoTextField : r.text + "\n\n" + kNoTextField;
            box.Start(window, PlatMessageBoxKind::Warning, r.caption, text, {{0, kOk, true, true}});
            break;
        }
        case DialogKind::OpenFile:
        case DialogKind::SaveFile:
        case DialogKind::ChooseGameFile:
            box.Start(window, PlatMessageBoxKind::Warning, r.caption, kNoFileChooser, {{0, kOk, true, true}});
            break;
    }
}

// The desktop's dialog program; where none answers, the platform's own box
// (which says so where the dialog needs a text field or a file chooser, and
// answers as cancelled); with no screen to show anything on, an immediate
// cancelled answer, so a headless run never waits.
class ProgramDialogHost final : public DialogHost {
public:
    void Begin(const DialogRequest& request) override {
        Cancel();
        m_request = request;
        if (m_request.caption.empty()) m_request.caption = Dialog_Caption();
        m_shown = Shown::Nothing;
        m_place = PlatDialogPlace{};
        m_centreTries = 0;
        if (g_RunnerFlags.headless || !DialogProgram_DisplayPresent()) return;
        if (!StartProgram()) StartOwnBox();
    }

    bool Poll(DialogAnswer* answer) override {
        switch (m_shown) {
            case Shown::Program:
                // Looked for a while only: a desktop that frames its windows
                // places dialogs itself. Once placed, it follows the window.
                if (m_place.done || m_centreTries++ < kCentreTries) PlatWindow_CentreDialogs(g_hWnd, m_place);
                PlatWindow_FrontDialogs(g_hWnd);
                if (!DialogProcess_Poll(&m_process)) return false;
                PlatWindow_KeyboardBack(g_hWnd);
                RemoveTextFile();
                // Not started, or ended with its own failure: it showed nothing.
                if (m_process.status >= kProgramFailed) {
                    Log_Debug("The dialog program failed (status %d); the dialog is shown in a box of our own\n",
                              m_process.status);
                    StartOwnBox();
                    return false;
                }
                m_shown = Shown::Nothing;
                Finish(answer);
                return true;
            case Shown::Box: {
                int button = -1;
                if (!m_box.Poll(&button)) return false;
                if (m_box.Failed()) Log_Debug("The platform's own box could not be shown: %s\n", m_request.text.c_str());
                m_shown = Shown::Nothing;
                *answer = DialogAnswer{};
                answer->button = m_request.kind == DialogKind::Message || button > 0 ? 1 : 0;
                return true;
            }
            case Shown::Nothing:
                break;
        }
        *answer = DialogAnswer{};
        if (m_request.kind == DialogKind::Message) answer->button = 1;
        RemoveTextFile();
        return true;
    }

    void Cancel() override {
        const bool shown = m_shown != Shown::Nothing;
        End();
        if (shown) PlatWindow_KeyboardBack(g_hWnd);
    }

    // At the program's end the window may be gone already: nothing is given the keyboard.
    ~ProgramDialogHost() override { End(); }

private:
    enum class Shown { Nothing, Program, Box };
    // Exit statuses from here up are the dialog program's own failures (127:
    // it could not be started; 255: zenity's and kdialog's errors).
    static constexpr int kProgramFailed = 127;
    static constexpr int kCentreTries = 200;

    void End() {
        if (m_shown == Shown::Program) DialogProcess_Cancel(&m_process);
        if (m_shown == Shown::Box) m_box.Cancel();
        m_shown = Shown::Nothing;
        RemoveTextFile();
    }

    bool StartProgram() {
        DialogProgram program = DialogProgram_Find();
        if (program.kind == DialogProgramKind::None) return false;
        if (m_request.kind == DialogKind::Error && m_request.ignoreAllowed &&
            program.kind == DialogProgramKind::Zenity && !WriteTextFile(m_request.text))
            return false;
        const uint64_t parent = PlatWindow_X11Id(g_hWnd);
        std::vector<std::string> argv = program.kind == DialogProgramKind::Zenity
                                            ? ZenityArguments(m_request, m_textFile, parent)
                                            : KdialogArguments(m_request, parent);
        argv.insert(argv.begin(), program.path);
        m_kdialog = program.kind == DialogProgramKind::Kdialog;
        if (!DialogProcess_Start(&m_process, argv)) return false;
        m_shown = Shown::Program;
        return true;
    }

    void StartOwnBox() {
        RemoveTextFile();
        Log_Debug("Dialog \"%s\" shown in the platform's own box: %s\n", m_request.caption.c_str(), m_request.text.c_str());
        StartBox(m_box, m_request, g_hWnd);
        m_shown = Shown::Box;
    }

    void Finish(DialogAnswer* answer) {
        *answer = DialogAnswer{};
        std::string text = m_process.text;
        if (!text.empty() && text.back() == '\n') text.pop_back();
        bool ok = m_process.status == 0;
        if (m_request.kind == DialogKind::Message) {
            answer->button = 1;  // a message has only OK
            return;
        }
        answer->button = ok ? 1 : 0;
        if (!ok) return;
        if (m_request.kind == DialogKind::Login) {
            if (m_kdialog) {
                answer->text = m_request.defaultText;
                answer->second = text;
            } else {
                size_t bar = text.find('|');
                answer->text = text.substr(0, bar);
                answer->second = bar == std::string::npos ? "" : text.substr(bar + 1);
            }
            return;
        }
        answer->text = text;
        if (m_request.kind != DialogKind::Input && m_request.kind != DialogKind::Question &&
            m_request.kind != DialogKind::Error && text.empty())
            answer->button = 0;  // a file dialog that chose nothing
    }

    bool WriteTextFile(const std::string& text) {
        // The temporary folder the user's environment names, as every desktop program does.
        const char* folder = std::getenv("TMPDIR");
        std::string pattern = std::string(folder && *folder ? folder : "/tmp") + "/orvena-error-XXXXXX";
        std::vector<char> name(pattern.begin(), pattern.end());
        name.push_back(0);
        int fd = mkstemp(name.data());
        if (fd < 0) return false;
        bool written = write(fd, text.data(), text.size()) == ssize_t(text.size());
        close(fd);
        m_textFile = name.data();
        if (!written) RemoveTextFile();
        return written;
    }
    void RemoveTextFile() {
        if (!m_textFile.empty()) unlink(m_textFile.c_str());
        m_textFile.clear();
    }

    DialogRequest m_request;
    DialogProcess m_process;
    PlatMessageBox m_box;
    std::string m_textFile;
    Shown m_shown = Shown::Nothing;
    bool m_kdialog = false;
    PlatDialogPlace m_place;
    int m_centreTries = 0;
};

ProgramDialogHost g_programHost;
DialogHost* g_host = &g_programHost;

// ---- Asynchronous requests ----

constexpr int32_t kNoDialog = -1;

// One asynchronous dialog: its request on the request list (which owns it),
// and its place in the dialog queue until its event map is built.
class DIALOG_REQ_CONTEXT final : public HTTP_REQ_CONTEXT {
public:
    explicit DIALOG_REQ_CONTEXT(DialogRequest dialog);
    ~DIALOG_REQ_CONTEXT() override;

    DialogRequest request;
    // The answer, as the dialog completes the request: the value, the text
    // (the login's is "user#password" with the "#" made a zero when there is
    // a user name) and its length (the text's size with its terminator; the
    // login's the user name's length).
    int32_t value = 0;
    std::string result;
    int32_t resultLength = 0;
};

// Oldest first; only the front is on screen. The shown dialog's request id,
// and whether it has its answer already (its event still to come).
std::deque<DIALOG_REQ_CONTEXT*> g_queue;
int32_t g_shownId = kNoDialog;
bool g_shownAnswered = false;

void ShowNext() {
    g_shownId = kNoDialog;
    if (g_queue.empty()) return;
    g_shownId = g_queue.front()->id;
    g_shownAnswered = false;
    g_host->Begin(g_queue.front()->request);
}

bool AsyncDialogWaiting() {
    return g_shownId != kNoDialog && !g_shownAnswered;
}

double LeadingNumber(const std::string& text) {
    double value = 0;
    if (Text_ScanReal(text.c_str(), &value) == text.c_str()) value = 0;
    return value;
}

// Builds the event map, lets the next dialog come up, and answers the dialog event.
int32_t ProcessDialog(HTTP_REQ_CONTEXT* context, void*, int32_t* mapIndex) {
    auto* dialog = static_cast<DIALOG_REQ_CONTEXT*>(context);
    const char* none = nullptr;
    double id = dialog->id, value = dialog->value;
    switch (dialog->request.kind) {
        case DialogKind::Input:
        case DialogKind::Question:
            *mapIndex =
                DsMap_CreateFromPairs(4, "id", id, none, "result", 0.0, dialog->result.c_str(), "value",
                                      LeadingNumber(dialog->result), none, "status", value, none);
            break;
        case DialogKind::Login: {
            // The user name is the first n bytes; the password whatever follows
            // the separator, zeroed or not; a cancelled login has neither.
            size_t n = size_t(dialog->resultLength);
            std::string user = dialog->result.substr(0, n);
            std::string password = dialog->result.size() > n ? dialog->result.substr(n + 1) : "";
            *mapIndex = DsMap_CreateFromPairs(4, "id", id, none, "username", 0.0, user.c_str(), "password",
                                              0.0, password.c_str(), "status", value, none);
            break;
        }
        default:
            *mapIndex = DsMap_CreateFromPairs(2, "id", id, none, "status", value, none);
            break;
    }
    std::erase(g_queue, dialog);
    ShowNext();
    return DIALOG_EVENT_NUMBER;
}

DIALOG_REQ_CONTEXT::DIALOG_REQ_CONTEXT(DialogRequest dialog)
    : HTTP_REQ_CONTEXT(nullptr, 0, ProcessDialog, nullptr, nullptr), request(std::move(dialog)) {}

// Dropped with the list while still queued: its dialog goes away too, and
// no other comes up.
DIALOG_REQ_CONTEXT::~DIALOG_REQ_CONTEXT() {
    if (std::find(g_queue.begin(), g_queue.end(), this) == g_queue.end()) return;
    std::erase(g_queue, this);
    if (g_shownId == id) {
        if (!g_shownAnswered) g_host->Cancel();
        g_shownId = kNoDialog;
    }
}

// Writes the answer into the request that is still on the list; the next
// asynchronous pass raises its event. Nothing when the request is gone.
void CompleteRequest(int32_t id, DialogKind kind, const DialogAnswer& answer) {
    int32_t value = answer.button ? 1 : 0;
    std::string text;
    switch (kind) {
        case DialogKind::Input:
            text = answer.button ? answer.text : "";
            break;
        case DialogKind::Question:
            text = answer.button ? "1" : "";
            break;
        case DialogKind::Message:
            value = 1;  // a message has only OK
            text = "OK";
            break;
        default:
            break;
    }
    int32_t length = int32_t(text.size() + 1);
    if (kind == DialogKind::Login) {
        length = 0;
        value = 0;
        if (answer.button) {
            text = answer.text + "#" + answer.second;
            length = int32_t(answer.text.size());
            if (length > 0) {
                text[size_t(length)] = '\0';
                value = length + 1;
            }
        }
    }
    MutexScope lock(Http_Mutex());
    for (HTTP_REQ_CONTEXT* context = AsyncRequestList; context; context = context->next) {
        if (context->id != id) continue;
        auto* dialog = static_cast<DIALOG_REQ_CONTEXT*>(context);
        dialog->value = value;
        dialog->result = std::move(text);
        dialog->resultLength = length;
        dialog->status = HTTP_STATE_DONE;
        return;
    }
}

int32_t Enqueue(DialogRequest request) {
    auto* dialog = new DIALOG_REQ_CONTEXT(std::move(request));
    g_queue.push_back(dialog);
    if (g_queue.size() == 1) ShowNext();
    return dialog->id;
}

// A request of a caption and a text (null: empty).
DialogRequest TextRequest(DialogKind kind, const char* caption, const char* text) {
    DialogRequest request;
    request.kind = kind;
    request.caption = caption ? caption : "";
    request.text = text ? text : "";
    return request;
}

}  // namespace

DialogHost* Dialog_SetHost(DialogHost* host) {
    return std::exchange(g_host, host ? host : &g_programHost);
}

DialogHost* Dialog_GetHost() {
    return g_host;
}

DialogAnswer Dialog_RunModal(const DialogRequest& request) {
    // The host shows one dialog at a time: an asynchronous dialog still
    // waiting for its answer steps aside and comes back afterwards, rather
    // than being lost to the modal one.
    bool resume = AsyncDialogWaiting();
    if (resume) g_host->Cancel();
    const int64_t began = Timing_Now();
    // The frames stand still until the answer: on a desktop, the window's
    // last picture is put back on it now and then, so wherever the box (or
    // anything else) uncovers the window it shows the program, not what was
    // on the screen there; and the pointer a press of the window holds is
    // let go, as no frame reads the release that would, so the box gets the
    // click on its button.
    const bool onScreen = g_host == &g_programHost && !g_RunnerFlags.headless && DialogProgram_DisplayPresent();
    const bool keepDrawn = onScreen && PlatWindow_HoldPicture(g_hWnd);
    if (onScreen) PlatWindow_ReleasePointer(g_hWnd);
    g_host->Begin(request);
    DialogAnswer answer;
    // A host that answers at its first look (a run whose boxes are written
    // out, recorded answers) kept nobody waiting: the box's time is then the
    // program's own, as any statement's, and a loop of such boxes is as long
    // as it takes to show them.
    bool waited = false;
    for (int waits = 1; !g_host->Poll(&answer); ++waits) {
        waited = true;
        // A quit signal does not wait for the user: the box goes, unanswered.
        if (PlatSignal_QuitRequested()) {
            g_host->Cancel();
            answer = {};
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (keepDrawn && waits % 10 == 0) PlatWindow_ShowHeldPicture();
    }
    if (keepDrawn) PlatWindow_ReleasePicture();
    if (resume) g_host->Begin(g_queue.front()->request);
    if (waited) Timing_AddModalWait(Timing_Now() - began);
    return answer;
}

const char* Dialog_Caption() {
    // A window without a caption yet (before it opens, or after a script
    // cleared it) lends its dialogs the runner's.
    const std::string& caption = Window_GetCaption();
    return caption.empty() ? g_DisplayName.c_str() : caption.c_str();
}

void ShowMessageBox(const char* text) {
    DialogRequest request;
    request.kind = DialogKind::Message;
    request.caption = Dialog_Caption();
    request.text = text ? text : "";
    Dialog_RunModal(request);
}

bool InputQuery_Modal(const char* caption, const char* prompt, const char* defaultText, std::string* answer) {
    DialogRequest request;
    request.kind = DialogKind::Input;
    request.caption = caption ? caption : "";
    request.text = prompt ? prompt : "";
    request.defaultText = Cut(defaultText, kTextBufferBytes - 1);
    DialogAnswer reply = Dialog_RunModal(request);
    if (!reply.button) return false;
    *answer = reply.text;
    return true;
}

bool Question_Modal(const char* caption, const char* question) {
    DialogRequest request;
    request.kind = DialogKind::Question;
    request.caption = caption ? caption : "";
    request.text = question ? question : "";
    bool yes = Dialog_RunModal(request).button != 0;
    Log_Debug(yes ? "Finished dialog - IDOK\n" : "Finished dialog - IDCANCEL\n");
    return yes;
}

namespace {
bool FileDialog(DialogKind kind, const char* filter, const char* defaultName, const char* folder,
                const char* caption, std::string* path) {
    DialogRequest request;
    request.kind = kind;
    request.filter = filter ? filter : "";
    request.defaultText = Cut(defaultName, 259);
    request.folder = folder ? folder : "";
    // A chooser asked without a caption carries the window's, as every dialog does.
    request.caption = caption && *caption ? caption : Dialog_Caption();
    DialogAnswer answer = Dialog_RunModal(request);
    if (!answer.button || answer.text.empty()) return false;
    *path = answer.text;
    return true;
}
}  // namespace

bool Dialog_GetOpenFilename(const char* filter, const char* defaultName, const char* folder,
                            const char* caption, std::string* path) {
    return FileDialog(DialogKind::OpenFile, filter, defaultName, folder, caption, path);
}

bool Dialog_GetSaveFilename(const char* filter, const char* defaultName, const char* folder,
                            const char* caption, std::string* path) {
    return FileDialog(DialogKind::SaveFile, filter, defaultName, folder, caption, path);
}

std::string Dialog_DefaultExtension(const char* filter) {
    std::string text = filter ? filter : "";
    size_t bar = text.find('|');
    if (bar == std::string::npos) return "";
    size_t dot = text.find('.', bar + 1);
    if (dot == std::string::npos) return "";
    size_t end = text.find('|', dot + 1);
    return text.substr(dot + 1, end == std::string::npos ? std::string::npos : end - dot - 1);
}

bool Dialog_ChooseGameFile(std::string* path) {
    DialogRequest request;
    request.kind = DialogKind::ChooseGameFile;
    request.caption = Dialog_Caption();
    request.filter = "All Files (*.*)|*.*";
    DialogAnswer answer = Dialog_RunModal(request);
    if (!answer.button || answer.text.empty()) return false;
    *path = answer.text;
    return true;
}

int32_t InputQuery_Async(const char* caption, const char* prompt, const char* defaultText) {
    DialogRequest request = TextRequest(DialogKind::Input, caption, prompt);
    request.defaultText = Cut(defaultText, kTextBufferBytes - 1);
    return Enqueue(std::move(request));
}

int32_t Question_Async(const char* caption, const char* question) {
    return Enqueue(TextRequest(DialogKind::Question, caption, question));
}

int32_t Message_Async(const char* caption, const char* message) {
    return Enqueue(TextRequest(DialogKind::Message, caption, message));
}

int32_t Login_Async(const char* userName, const char* password) {
    DialogRequest request;
    request.kind = DialogKind::Login;
    request.caption = "Login";
    request.defaultText = Cut(userName, kTextBufferBytes - 1);
    request.secondText = Cut(password, kTextBufferBytes - 1);
    return Enqueue(std::move(request));
}

void Dialog_PollAsync() {
    if (!AsyncDialogWaiting()) return;
    DialogAnswer answer;
    if (!g_host->Poll(&answer)) return;
    g_shownAnswered = true;
    DialogKind kind = g_queue.front()->request.kind;
    if (kind == DialogKind::Question)
        Log_Debug(answer.button ? "Finished dialog - IDOK\n" : "Finished dialog - IDCANCEL\n");
    CompleteRequest(g_shownId, kind, answer);
}

int Dialog_PendingCount() {
    return int(g_queue.size());
}

void Dialog_ResetAsync() {
    if (AsyncDialogWaiting()) g_host->Cancel();
    g_shownId = kNoDialog;
    std::deque<DIALOG_REQ_CONTEXT*> queued;
    queued.swap(g_queue);
    for (DIALOG_REQ_CONTEXT* dialog : queued) Http_UnlinkAndDelete(dialog);
}
