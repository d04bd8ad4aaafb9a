// The editor's crash copy and its one-window lock. Every step the editor
// makes "backup.txt" hold the whole program (rewriting it when the program
// changed or the file went) and stamps "setting.ini" as running; a clean exit empties the copy and clears the mark, so a start that
// finds the mark set and a copy holding text knows the last editor died and
// puts its text back.
//
// The program is joined from the slides only when a slide changed: a text
// record never changes once made, so slides that are the very records the
// last join read (held by it, so none can be freed and made again at its
// address with other bytes) make the program that join made. Whatever road
// an edit takes (typing, a paste, an undo, a tab, the palette, a load), it
// stores a new record in its slide or in the code box, whose text the end
// step copies into the slide shown.
//
// Which editor may run is decided by an exclusive lock on a file of the save
// area, never by the time stamp: the stamp counts whole seconds, so a restart
// in the second of a kill would read as a second window and end, and a start
// that found no stamp would do the same. The kernel drops the lock with its
// holder, however it ended. An editor that cannot take it says that the
// editor is already open and ends before it writes any file; its end touches
// no file either. A save area where the lock's file cannot even be made (read
// only, full) holds no other editor's lock: the editor runs, and says that
// nothing it saves will be kept.
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "app/compiled_code.h"
#include "app/editor/editor_screen.h"
#include "app/editor/unsaved_work.h"
#include "platform/file_lock.h"
#include "runtime/core/array.h"
#include "runtime/core/stack_trace.h"
#include "runtime/io/ini_builtins.h"
#include "runtime/io/load_save.h"

namespace {

// The lock this process holds, -1 while none: the program holds one editor.
int g_windowLock = -1;

// A crash copy that did not reach the disk (a full or read-only save area)
// and the text it was to hold. It is written again at every step until it
// does, even while a dialog stands: a dialog opened meanwhile (the box that
// says the save failed, the question of a close) would otherwise keep the
// copy without the last characters typed once space returns, and a kill or
// a close that keeps the work would leave it so.
struct PendingCopy {
    bool behind = false;
    std::string text;
};
PendingCopy g_pendingCopy;

// The text the copy on the disk holds, as this editor last wrote it: a step
// whose program is that text, with the file still there, leaves it as it is
// (a program of 16,000 lines is a hundred kilobytes written every step for
// nothing). Forgotten wherever anything else may have written the file.
struct WrittenCopy {
    bool known = false;
    RValue text;
};
// Made at the first use and never destroyed: the records they hold must not
// be released after the memory manager has gone at the process's end.
WrittenCopy& Written() {
    static WrittenCopy* written = new WrittenCopy;
    return *written;
}

// The slides the last join read, each as the text record it read (held),
// and the program joined from them. Joined again when any slide is another
// record, the count of slides changed, or a slide was not a text.
struct JoinedSlides {
    bool reusable = false;
    double count = 0;
    std::vector<RValue> slides;  // slide_text[1], slide_text[2], ...
    RValue program;
};
JoinedSlides& Joined() {
    static JoinedSlides* joined = new JoinedSlides;
    return *joined;
}

// The copy on the disk as the last write or check saw it.
LoadSaveSight& CopySeen() {
    static LoadSaveSight* seen = new LoadSaveSight;
    return *seen;
}

// The running mark: the moment the last stamp wrote, and "setting.ini" as
// that stamp left it. A stamp of the same moment into a file still so would
// read the file, find both keys as they stand and write nothing: it is
// passed over.
struct StampLeft {
    double moment = 0;
    LoadSaveSight file;
};
StampLeft& Stamp() {
    static StampLeft* stamp = new StampLeft;
    return *stamp;
}

bool SameRecord(const RValue* a, const RValue& b) {
    return a && a->Kind() == VALUE_STRING && b.Kind() == VALUE_STRING && a->pRefString == b.pRefString;
}

// Whether the copy written holds the program; found equal byte by byte, it
// takes the program's own record, so the next step compares the record alone
// (a copy written again while a dialog stood is a record of its own).
bool Holds(WrittenCopy& written, const RValue& program) {
    if (SameRecord(&written.text, program)) return true;
    if (std::strcmp(written.text.CStrOrEmpty(), program.CStrOrEmpty()) != 0) return false;
    written.text = program;
    return true;
}

bool StillJoined(CInstance* editor) {
    const JoinedSlides& j = Joined();
    if (!j.reusable || Rh_Real(editor, g_var_n_slide) != j.count) return false;
    const RValue* all = Rh_Own(editor, g_var_slide_text);
    if (!all || all->Kind() != VALUE_ARRAY || !all->pArray || size_t(Array_Length(all->pArray)) <= j.slides.size())
        return false;
    for (size_t k = 0; k < j.slides.size(); ++k)
        if (!SameRecord(Array_ElementAt(all->pArray, int(k + 1)), j.slides[k])) return false;
    return true;
}

// The whole program, as Ed_JoinSlides makes it, in one text record.
const RValue& ProgramOfSlides(CInstance* editor) {
    if (StillJoined(editor)) return Joined().program;
    JoinedSlides fresh;
    fresh.reusable = true;
    fresh.count = Rh_Real(editor, g_var_n_slide);
    std::vector<std::string> texts;
    for (double s = 1; s <= Rh_Real(editor, g_var_n_slide); s += 1) {
        const RValue slide = Rh_Get(editor, g_var_slide_text, int(s));
        texts.push_back(Rh_String(slide));
        // Only a text is held past the step: the collector does not see
        // what C++ holds, so an array or a struct kept here could be freed.
        const bool text = slide.Kind() == VALUE_STRING;
        fresh.reusable = fresh.reusable && text;
        fresh.slides.push_back(text ? slide : RValue());
    }
    fresh.program = Rh_Text(Ed_JoinTexts(texts));
    Joined() = std::move(fresh);
    return Joined().program;
}

bool HoldsText(const std::string& text) { return text.find_first_not_of("\r\n") != std::string::npos; }

}  // namespace

const char* const kEditorLockFile = "editor.lock";
const char* const kEditorAlreadyOpen = "ORVENA è già aperto in un'altra finestra.";

bool Ed_NothingLost(CInstance* self, CInstance* editor) {
    // A program of line ends only is no work: its copy would not come back.
    return !HoldsText(Ed_ProgramText(self, editor)) || !Ed_UnsavedWork(self, editor);
}

namespace {

// Whether the copy reached the disk: the text is kept in memory until the
// close, which is where a full disk shows.
bool WriteCopy(CInstance* self, CInstance* editor, const RValue& file, const RValue& text) {
    Rh_Set(editor, g_var_file, file);
    if (Rh_Equals(file, -1)) return false;
    Rh_Call(self, g_fn_file_text_write_string, {file, text});
    return Rh_True(Rh_Call(self, g_fn_file_text_close, {file}));
}

}  // namespace

void Ed_WriteCrashCopy(CInstance* self, CInstance* editor) {
    const RValue program = ProgramOfSlides(editor);
    // `str` holds the program after every step: written again only when
    // anything else put another value there.
    if (!SameRecord(Rh_Own(editor, g_var_str), program)) Rh_Set(editor, g_var_str, program);
    if (Written().known && !g_pendingCopy.behind && Holds(Written(), program)) {
        // Still the file this editor left: it is there, as the test of its
        // existence would find. Anything else is asked of the file system.
        if (LoadSave_StillAsSeen(CopySeen())) return;
        if (Rh_True(Rh_Call(self, g_fn_file_exists, {Rh_Text("backup.txt")}))) {
            LoadSave_SeeSaveFile(CopySeen(), "backup.txt");
            return;
        }
    }
    const RValue file = Rh_Call(self, g_fn_file_text_open_write, {Rh_Text("backup.txt")});
    const bool written = WriteCopy(self, editor, file, program);
    Written() = written ? WrittenCopy{true, program} : WrittenCopy{};
    g_pendingCopy = written ? PendingCopy{} : PendingCopy{true, Rh_String(program)};
    if (written)
        LoadSave_SeeSaveFile(CopySeen(), "backup.txt");
    else
        CopySeen() = LoadSaveSight{};
}

void Ed_ForgetCrashCopy() {
    Written() = WrittenCopy{};
    CopySeen() = LoadSaveSight{};
    Stamp() = StampLeft{};
}

void Ed_RetryCrashCopy(CInstance* self, CInstance* editor) {
    if (!g_pendingCopy.behind) return;
    const RValue file = Rh_Call(self, g_fn_file_text_open_write, {Rh_Text("backup.txt")});
    const RValue text = Rh_Text(g_pendingCopy.text);
    if (WriteCopy(self, editor, file, text)) {
        Written() = WrittenCopy{true, text};
        g_pendingCopy = PendingCopy{};
    }
}

void Ed_WriteStamp(CInstance* self) {
    const RValue moment = Rh_Call(self, g_fn_date_current_datetime);
    StampLeft& stamp = Stamp();
    const double now = Rh_Number(moment);
    // An INI file left open would be closed (and written) by the open.
    if (!Fast_IniIsOpen() && now == stamp.moment && LoadSave_StillAsSeen(stamp.file)) return;
    Rh_Call(self, g_fn_ini_open, {Rh_Text("setting.ini")});
    Rh_Call(self, g_fn_ini_write_real, {Rh_Text("Orvena"), Rh_Text("aperto_in_questo_momento"), moment});
    Rh_Call(self, g_fn_ini_write_real, {Rh_Text("Orvena"), Rh_Text("Crash"), RValue(1)});
    Rh_Call(self, g_fn_ini_close);
    stamp.moment = now;
    LoadSave_SeeSaveFile(stamp.file, "setting.ini");
}

void Ed_WriteCleanExit(CInstance* self) {
    Ed_ForgetCrashCopy();
    Rh_Call(self, g_fn_ini_open, {Rh_Text("setting.ini")});
    Rh_Call(self, g_fn_ini_write_real, {Rh_Text("Orvena"), Rh_Text("aperto_in_questo_momento"), RValue(0)});
    Rh_Call(self, g_fn_ini_write_real, {Rh_Text("Orvena"), Rh_Text("Crash"), RValue(0)});
    Rh_Call(self, g_fn_ini_close);
    const RValue file = Rh_Call(self, g_fn_file_text_open_write, {Rh_Text("backup.txt")});
    if (Rh_Equals(file, -1)) return;
    Rh_Call(self, g_fn_file_text_write_string, {file, Rh_Text("")});
    Rh_Call(self, g_fn_file_text_close, {file});
}

EdWindowLock Ed_TakeWindowLock(CInstance*, int* error) {
    // A lock still held here belongs to an earlier run of this same process
    // (a test's): one program holds one editor.
    Ed_ReleaseWindowLock();
    *error = 0;
    const int lock = PlatLock_TryExclusive(LoadSave_SavePath(kEditorLockFile).c_str());
    if (lock == PLATLOCK_UNOPENED) {
        *error = errno ? errno : EACCES;
        return EdWindowLock::Unwritable;
    }
    if (lock < 0) return EdWindowLock::HeldElsewhere;
    g_windowLock = lock;
    return EdWindowLock::Taken;
}

void Ed_ReleaseWindowLock() {
    PlatLock_Release(g_windowLock);
    g_windowLock = -1;
}

void Ed_ReadRunningMark(CInstance* self) {
    // A new editor has written no copy yet, so none is behind.
    g_pendingCopy = PendingCopy{};
    Rh_Call(self, g_fn_ini_open, {Rh_Text("setting.ini")});
    Rh_Set(self, g_var_crash, Rh_Call(self, g_fn_ini_read_real, {Rh_Text("Orvena"), Rh_Text("Crash"), RValue(0)}));
    Rh_Call(self, g_fn_ini_close);

    // Any line holding text makes a copy worth giving back, not only a
    // first line that does.
    std::string held;
    if (Rh_True(Rh_Call(self, g_fn_file_exists, {Rh_Text("backup.txt")}))) {
        const RValue file = Rh_Call(self, g_fn_file_text_open_read, {Rh_Text("backup.txt")});
        if (!Rh_Equals(file, -1)) {
            while (!HoldsText(held) && !Rh_True(Rh_Call(self, g_fn_file_text_eof, {file}))) {
                held = Rh_String(Rh_Call(self, g_fn_file_text_read_string, {file}));
                Rh_Call(self, g_fn_file_text_readln, {file});
            }
            Rh_Call(self, g_fn_file_text_close, {file});
        }
    }
    Rh_Set(self, g_var_t, Rh_Text(held));
    if (!HoldsText(held)) {
        Rh_Call(self, g_fn_ini_open, {Rh_Text("setting.ini")});
        Rh_Call(self, g_fn_ini_write_real, {Rh_Text("Orvena"), Rh_Text("Crash"), RValue(0)});
        Rh_Call(self, g_fn_ini_close);
        Rh_Set(self, g_var_crash, RValue(0));
    }
}

bool Ed_RecoveryFirst(CInstance* self) {
    if (CInstance* editor = Ed_Controller())
        if (Rh_Equals(Rh_Get(editor, g_var_crash), 1)) return true;
    bool notice = false;
    Ed_ForEach(self, kObjectPopUp, [&](CInstance* pop) { notice = notice || Rh_Equals(Rh_Get(pop, g_var_recupero), 1); });
    return notice;
}

void Ed_StartupChecks(CInstance* self, CInstance* other) {
    Rh_Call(self, g_fn_ini_open, {Rh_Text("opzioni.ini")});
    if (!Rh_True(Rh_Call(self, g_fn_ini_key_exists, {Rh_Text("Orvena"), Rh_Text("finestre_multiple")})))
        Rh_Call(self, g_fn_ini_write_real, {Rh_Text("Orvena"), Rh_Text("finestre_multiple"), RValue(0)});
    Rh_Set(self, g_var_finestre_multiple, Rh_Call(self, g_fn_ini_read_real, {Rh_Text("Orvena"), Rh_Text("finestre_multiple"), RValue(0)}));
    Rh_Call(self, g_fn_ini_close);
    if (!Rh_Equals(Rh_Get(self, g_var_crash), 1)) return;
    // Given back once: a later return to the editor finds nothing pending.
    Rh_Set(self, g_var_crash, RValue(0));

    const RValue pop = Ed_Create(self, other, Rh_Number(Rh_GetBuiltin(self, g_var_room_width)) / 2,
                                 Rh_Number(Rh_GetBuiltin(self, g_var_room_height)) / 2, kObjectPopUp);
    Rh_Set(self, g_var_pop, pop);
    if (CInstance* p = Rh_InstanceOf(pop)) {
        Rh_Set(p, g_var_text, Rh_Text("Ops... Qualcosa è andato storto..."));
        Rh_Set(p, g_var_text2, Rh_Text("Ma abbiamo recuperato \r\nil tuo codice!"));
        Rh_SetBuiltin(p, g_var_sprite_index, RValue(double(kSpriteMessageBox)));
        Rh_Set(p, g_var_recupero, RValue(1));
    }
    // A user who never opened a project has no last title: the work comes
    // back untitled, not under the number the reader gives a missing key.
    Rh_Call(self, g_fn_ini_open, {Rh_Text("setting.ini")});
    Rh_SetGlobal(g_var_nome_progetto, Rh_Text(Rh_String(Rh_Call(self, g_fn_ini_read_string, {Rh_Text("Orvena"), Rh_Text("nome_ultimo_progetto"), Rh_Text("")}))));
    Rh_Call(self, g_fn_ini_close);
    const RValue file = Rh_Call(self, g_fn_file_text_open_read, {Rh_Text("backup.txt")});
    Rh_Set(self, g_var_file, file);
    if (!Rh_Equals(file, -1)) Ed_LoadSlides(self, other, file, false);
}
