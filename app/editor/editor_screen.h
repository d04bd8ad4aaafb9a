// What the editor screen's objects share: their indices in the game data,
// the controller they all read, and the few rules that more than one event
// must apply the same way (the join of the slides, what counts as unsaved
// work, the crash copy and its lock).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "app/base/game_indices.h"
#include "gamedata/asset_indices.h"
#include "runtime/core/value.h"

class CInstance;

// Objects of the editor screen.
constexpr int kObjectWindowsSizeCtrl = game_object::windows_size_ctrl;
constexpr int kObjectUpdateCtrl = game_object::update_ctrl;
constexpr int kObjectTastoEsegui = game_object::tasto_esegui;
constexpr int kObjectTastoSalva = game_object::tasto_salva;
constexpr int kObjectTastoCarica = game_object::tasto_carica;
constexpr int kObjectTastoOpzioni = game_object::tasto_opzioni;
constexpr int kObjectTastoEsciTutorial = game_object::tasto_esci_tutorial;
constexpr int kObjectPopUp = game_object::pop_up;
constexpr int kObjectIconaGen = game_object::icona_gen;
constexpr int kObjectFolderInt = game_object::folder_int;
constexpr int kObjectMouseSensor = game_object::mouse_sensor;
constexpr int kObjectScheda = game_object::scheda;
constexpr int kObjectGiocoMovIntCtrl = game_object::gioco_mov_int_ctrl;
constexpr int kObjectTastoCopia = game_object::tasto_copia;
constexpr int kObjectLoadCtrl = game_object::load_ctrl;
constexpr int kObjectSaveCtrl = game_object::save_ctrl;

// Sprites and fonts of the editor screen.
constexpr int kSpriteTextCursor = game_sprite::spr_cursore;
constexpr int kSpriteButtonPlate = game_sprite::spr_tasto;
constexpr int kSpriteHintIcon = game_sprite::spr_suggerimento;
constexpr int kSpriteProjectBox = game_sprite::spr_finestra_progetto;
constexpr int kSpriteMessageBox = game_sprite::spr_messaggio;
constexpr int kFontDialog = game_font::fnt_riavvio;

constexpr double kColourWhite = 16777215;
// The dark grey of the overlays and the second texts, 0x404040.
constexpr double kColourDarkGrey = 4210752;

// The one editor controller, or null outside the editor.
CInstance* Ed_Controller();
bool Ed_Exists(CInstance* self, int object);
// An instance made the application's way (the depth its object's row gives).
RValue Ed_Create(CInstance* self, CInstance* other, double x, double y, int object);
// Slide k's tab: down the right edge, 140 apart, in front of everything.
constexpr double kTabX = 1280;
constexpr int64_t kTabDepth = -100000000000;
RValue Ed_CreateTab(CInstance* self, double slide);
// Calls `visit` for every instance of an object.
template <class Visit>
void Ed_ForEach(CInstance* self, int object, Visit visit);

// Where a window sits centred on the display: by real halves, so an odd size
// leaves the half pixel to the position builtin, and a window larger than the
// display gets a negative place.
struct Ed_Place {
    double x, y;
};
Ed_Place Ed_CentredOnDisplay(double displayWidth, double displayHeight, double windowWidth, double windowHeight);

// A global that the options file sets, or its default while nothing has set
// it yet (the options are read by another controller).
double Ed_Option(CInstance* self, const char* name, double fallback);

// The whole program: slides 1 to n_slide in order, a line feed put between
// two of them when the text so far has text and does not end with one, so
// the text run, copied and saved is the text shown.
std::string Ed_JoinSlides(CInstance* editor);
std::string Ed_JoinTexts(const std::vector<std::string>& slides);

// The number of the shown slide's first line: one more than the real lines
// of the slides before it, as the join lays them one after another.
double Ed_FirstLineNumber(CInstance* editor);

// Nothing is lost by ending now: the program holds no text, or there is no
// unsaved work (unsaved_work.h).
bool Ed_NothingLost(CInstance* self, CInstance* editor);

// The crash copy of the joined slides, and the stamp that says an editor runs
// (the running mark and the moment of this step).
void Ed_WriteCrashCopy(CInstance* self, CInstance* editor);
// Where the copy is not written (a dialog or the update panel stands, the
// program ends with work kept): the copy that last failed to reach the disk
// is written again, with the text it was to hold; nothing when none failed.
void Ed_RetryCrashCopy(CInstance* self, CInstance* editor);
void Ed_WriteStamp(CInstance* self);
// The clean-exit marks: no running mark, no moment, an empty copy.
void Ed_WriteCleanExit(CInstance* self);
// Forgets what the crash copy on the disk holds (a new editor room, a clean
// exit): the next step writes the copy whatever it held.
void Ed_ForgetCrashCopy();

// The one-window lock in the save area: taken by the first editor of the
// user, held until the program ends. The file's name, for tests.
extern const char* const kEditorLockFile;
// What a start tells while another editor holds the lock, before it ends.
extern const char* const kEditorAlreadyOpen;
enum class EdWindowLock { Taken, HeldElsewhere, Unwritable };
// Unwritable: the lock's file cannot be made (a read-only save area, a full
// disk); *error is the system's reason. The editor then runs without it.
EdWindowLock Ed_TakeWindowLock(CInstance* self, int* error);
void Ed_ReleaseWindowLock();

// How many times the page has been drawn since the program started: an idle
// editor rests (no frame is drawn while nothing it shows changes).
int64_t Ed_PageDraws();
// How many frames the idle editor has drawn only inside its cursors, and
// whether it may (on unless a test compares with whole frames).
int64_t Ed_CursorOnlyFrames();
void Ed_DrawCursorsAlone(bool on);
// How many frames a key has had drawn only where it changed the page (the
// rows of the code box it changed, the cursor, the band of its line), and
// whether it may (on unless a test compares with whole frames).
int64_t Ed_ChangedRowFrames();
void Ed_DrawChangedRowsAlone(bool on);
// Whether the editor rests at all (on unless a test compares with a page
// drawn whole every frame).
void Ed_Rest(bool on);

// The code box's look: the cursor, the yellow selection at this alpha.
void Ed_SetCodeBoxLook(CInstance* editor, double selectionAlpha);

// The running mark and the copy's first text line, read before anything of
// the start can open a dialog (a dialog's create clears the mark): `crash`
// is 1 only when the last editor died holding text.
void Ed_ReadRunningMark(CInstance* self);
// Whether a crash copy is still to be given back or its notice is open:
// the first start's welcome question waits for it.
bool Ed_RecoveryFirst(CInstance* self);
// The start-up checks after the screen is built: options and, after a crash,
// the recovery of the copy into the slides.
void Ed_StartupChecks(CInstance* self, CInstance* other);
// Loads an open text file into the slides, 39 lines a slide, with tabs, and
// shows slide 1. The baseline stays that of the text shown before: a caller
// whose text counts as saved marks it so (unsaved_work.h). A file larger
// than the bound is refused with the message below, closed, and leaves the
// slides as they were: false then. The crash copy, the student's own work,
// is never refused (`bounded` false).
inline constexpr size_t kEdOpenBound = size_t(8) << 20;
inline constexpr const char* kEdOpenTooLarge =
    "Impossibile aprire il file: è troppo grande. L'editor apre file fino a 8 MB.";
bool Ed_LoadSlides(CInstance* self, CInstance* other, const RValue& file, bool bounded = true);
// The lines of a file's bytes as the slides take them (loaded_text.cpp): a
// line feed, a carriage return and line feed or a lone carriage return ends
// a line, and what follows the last is the last line, empty or not, so the
// lines joined by line feeds are the text the save wrote; a NUL and each
// byte of no well-formed UTF-8 character become U+FFFD.
std::vector<std::string> Ed_LoadedLines(std::string_view bytes);

// Ctrl+B's rewrite of a program from the phrase form into the symbol form,
// text literals and comments left as they stand.
std::string Ed_PhrasesToSymbols(const std::string& text);

// An export's title made fit for a file name: ":", "/", "?", ">", "<" and
// "|" removed, nothing else.
std::string Ed_SafeTitle(const std::string& title);

#include "app/editor/editor_screen_inl.h"
