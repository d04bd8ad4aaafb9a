// The project store's index and files, as both project screens use them.
#include "app/editor/project_store.h"

#include <cerrno>
#include <string>

#include "app/compiled_code.h"
#include "app/editor/project_index.h"
#include "app/base/runhost_glue.h"
#include "runtime/io/load_save.h"

namespace {

// Prepares what the project screens loop over and show, and writes the store's small files.
// Store_ReadIndex leaves its count in the instance's `files`, so it has to run before the rows are
// drawn, while the row and date helpers keep no state. After a failed write, the error code
// becomes words in Store_ReasonOf, and Store_WithReason joins them to a message.
constexpr const char* kWeekdays[] = {"Domenica", "Lunedì", "Martedì", "Mercoledì", "Giovedì", "Venerdì", "Sabato"};
constexpr const char* kMonths[] = {"Gennaio", "Febbraio", "Marzo",     "Aprile",  "Maggio",   "Giugno",
                                   "Luglio",  "Agosto",   "Settembre", "Ottobre", "Novembre", "Dicembre"};

// 7 gives "07" and 12 stays "12"; meant for values from 0 up.
std::string TwoDigits(double value) {
    const std::string text = Rh_String(RValue(value));
    return value < 10 ? "0" + text : text;
}

}  // namespace

// The count is taken after the rebuild. Three projects give 3 for the open screen, which loops up
// to and including it, and 4 for the save screen, which stops before it.
void Store_ReadIndex(CInstance* self, bool openScreen) {
    Prj_RebuildList(self);
    const double n = Rh_Real(self, g_var_files);
    if (openScreen) {
        if (n == 0) Rh_Set(self, g_var_files, RValue(-1));
    } else {
        Rh_Set(self, g_var_files, RValue(n == 0 ? 0 : n + 1));
    }
}

// `ii` counts from 1. With c 550, cc -100 and ii 2 the row is 490, 295, 990, 380, always 500 by
// 85.
StoreRow Store_Row(double c, double cc, double ii) {
    return {40 + c + cc, 95 + 100 * ii, 540 + c + cc, 180 + 100 * ii};
}

std::string Store_DateLine(CInstance* self, double date) {
    const int weekday = int(Rh_Number(Rh_Call(self, g_fn_date_get_weekday, {RValue(date)})));
    const int month = int(Rh_Number(Rh_Call(self, g_fn_date_get_month, {RValue(date)})));
    // Weekdays count from 0 for Sunday but months from 1, hence the different indexing. A number
    // out of range gives an empty name instead of reading past the table.
    const std::string giorno = weekday >= 0 && weekday < 7 ? kWeekdays[weekday] : "";
    const std::string mese = month >= 1 && month <= 12 ? kMonths[month - 1] : "";
    return giorno + " " + Rh_String(Rh_Call(self, g_fn_date_get_day, {RValue(date)})) + " " + mese + " " +
           Rh_String(Rh_Call(self, g_fn_date_get_year, {RValue(date)}));
}

std::string Store_TimeLine(CInstance* self, double date) {
    return TwoDigits(Rh_Number(Rh_Call(self, g_fn_date_get_hour, {RValue(date)}))) + ":" +
           TwoDigits(Rh_Number(Rh_Call(self, g_fn_date_get_minute, {RValue(date)})));
}

// Nothing is written when the file does not open. Otherwise the result is that of the close, so
// the close must stay even if the text is empty.
bool Store_WriteText(CInstance* self, const std::string& name, const RValue& text) {
    const RValue file = Rh_Call(self, g_fn_file_text_open_write, {Rh_Text(name)});
    Rh_Set(self, g_var_file, file);
    if (Rh_Equals(file, -1)) return false;
    Rh_Call(self, g_fn_file_text_write_string, {file, text});
    return Rh_True(Rh_Call(self, g_fn_file_text_close, {file}));
}

std::string Store_WriteFailureReason() { return Store_ReasonOf(LoadSave_LastWriteError()); }

// Codes that mean the same to the user share a text; an unlisted one keeps its number so that it
// can still be told apart.
std::string Store_ReasonOf(int error) {
    switch (error) {
    case 0: return std::string();
    case ENOSPC:
    case EDQUOT: return "il disco è pieno";
    case EROFS: return "la cartella si può solo leggere";
    case EACCES:
    case EPERM: return "non c'è il permesso di scrivere in quella cartella";
    case EISDIR: return "al suo posto c'è una cartella";
    case ENOENT:
    case ENOTDIR: return "la cartella non esiste";
    case ENAMETOOLONG: return "il nome è troppo lungo";
    case EIO: return "il disco non risponde";
    default: return "errore di sistema " + std::to_string(error);
    }
}

// "Errore." with "il disco è pieno" gives "Errore (il disco è pieno)."; a message without a full
// stop gains one, and an empty reason leaves it unchanged.
std::string Store_WithReason(const std::string& message, const std::string& reason) {
    if (reason.empty()) return message;
    std::string text = message;
    if (!text.empty() && text.back() == '.') text.pop_back();
    return text + " (" + reason + ").";
}

// The global name must be set before the call. Only one ini file is open at a time, so this must
// not run while the index is being read.
void Store_RecordLastProject(CInstance* self) {
    Rh_Call(self, g_fn_ini_open, {Rh_Text("setting.ini")});
    Rh_Call(self, g_fn_ini_write_string, {Rh_Text("Orvena"), Rh_Text("nome_ultimo_progetto"), Rh_GetGlobal(g_var_nome_progetto)});
    Rh_Call(self, g_fn_ini_close);
}
