// The project store's index and files, as both project screens use them.
#include "app/editor/project_store.h"

#include "app/compiled_code.h"
#include "app/runhost/runhost_glue.h"

namespace {

RValue Call(CInstance* self, const char* name, std::initializer_list<RValue> args = {}) {
    return Rh_Call(self, self, name, args);
}

RValue Section(double number) { return Rh_Text(Rh_String(RValue(number))); }

constexpr const char* kWeekdays[] = {"Domenica", "Lunedì", "Martedì", "Mercoledì", "Giovedì", "Venerdì", "Sabato"};
constexpr const char* kMonths[] = {"Gennaio", "Febbraio", "Marzo",     "Aprile",  "Maggio",   "Giugno",
                                   "Luglio",  "Agosto",   "Settembre", "Ottobre", "Novembre", "Dicembre"};

std::string TwoDigits(double value) {
    const std::string text = Rh_String(RValue(value));
    return value < 10 ? "0" + text : text;
}

}  // namespace

std::string Store_IndexName(CInstance* self) {
    return Rh_String(Rh_GetBuiltin(self, g_var_working_directory)) + "/Progetti salvati/Progetti salvati.ini";
}

std::string Store_ProjectName(CInstance* self, const std::string& title) {
    return Rh_String(Rh_GetBuiltin(self, g_var_working_directory)) + "/Progetti salvati/" + title + ".txt";
}

int Store_ReadIndex(CInstance* self, bool openScreen) {
    Call(self, "ini_open", {Rh_Text(Store_IndexName(self))});
    double files = 0;
    if (Rh_True(Call(self, "ini_section_exists", {Rh_Text("1")}))) files = 1;
    while (Rh_True(Call(self, "ini_section_exists", {Section(files)}))) files += 1;
    const int n = files > 0 ? int(files) - 1 : 0;
    Rh_Set(self, g_var_files, RValue(openScreen ? files - 1 : files));
    const RValue ds = Call(self, "ds_priority_create");
    Rh_Set(self, g_var_ds, ds);
    for (int i = 1; i <= n; ++i)
        Call(self, "ds_priority_add",
             {ds, RValue(double(i)), Call(self, "ini_read_real", {Section(i), Rh_Text("data"), RValue(0)})});
    Call(self, "ini_close");
    // The list starts whole, so a screen with no projects still has one.
    Rh_Set(self, g_var_progetto, RValue(0), 0);
    for (int i = 1; i <= n; ++i) {
        Rh_Set(self, g_var_progetto, Call(self, "ds_priority_find_max", {ds}), i);
        Call(self, "ds_priority_delete_max", {ds});
    }
    Call(self, "ds_priority_clear", {ds});
    return n;
}

StoreRow Store_Row(double c, double cc, double ii) {
    return {40 + c + cc, 95 + 100 * ii, 540 + c + cc, 180 + 100 * ii};
}

std::string Store_DateLine(CInstance* self, double date) {
    const int weekday = int(Rh_Number(Call(self, "date_get_weekday", {RValue(date)})));
    const int month = int(Rh_Number(Call(self, "date_get_month", {RValue(date)})));
    const std::string giorno = weekday >= 0 && weekday < 7 ? kWeekdays[weekday] : "";
    const std::string mese = month >= 1 && month <= 12 ? kMonths[month - 1] : "";
    return giorno + " " + Rh_String(Call(self, "date_get_day", {RValue(date)})) + " " + mese + " " +
           Rh_String(Call(self, "date_get_year", {RValue(date)}));
}

std::string Store_TimeLine(CInstance* self, double date) {
    return TwoDigits(Rh_Number(Call(self, "date_get_hour", {RValue(date)}))) + ":" +
           TwoDigits(Rh_Number(Call(self, "date_get_minute", {RValue(date)})));
}

bool Store_WriteText(CInstance* self, const std::string& name, const RValue& text) {
    const RValue file = Call(self, "file_text_open_write", {Rh_Text(name)});
    Rh_Set(self, g_var_file, file);
    if (Rh_Equals(file, -1)) return false;
    Call(self, "file_text_write_string", {file, text});
    return Rh_True(Call(self, "file_text_close", {file}));
}

void Store_RecordLastProject(CInstance* self) {
    Call(self, "ini_open", {Rh_Text("setting.ini")});
    Call(self, "ini_write_string", {Rh_Text("Orvena"), Rh_Text("nome_ultimo_progetto"), Rh_GetGlobal(g_var_nome_progetto)});
    Call(self, "ini_close");
}
