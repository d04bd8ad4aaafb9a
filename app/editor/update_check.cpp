// The version check: the page "versione_orvena.html" of the maker's address
// is downloaded into "versione_orvena.ini" when the controller is made, read
// fifteen steps later, and a newer version than ours shows the panel. The
// address is a setting ("indirizzo_aggiornamenti" of section "Orvena" in
// "setting.ini"); a build may give a default for it. An address on this
// machine (127.0.0.1, localhost) needs no network interface to be reached.
//
// On this system the panel only tells: its buttons open the maker's pages in
// the browser. Left-over installer files of earlier versions are deleted and
// never opened.
#include <charconv>
#include <string>

#include "app/base/app_event.h"
#include "app/compiled_code.h"
#include "app/editor/editor_screen.h"
#include "app/editor/pop_up.h"
#include "app/editor/update_check.h"
#include "app/widgets/text_box.h"
#include "gamedata/asset_indices.h"
#include "runtime/core/array.h"
#include "runtime/core/compare.h"
#include "runtime/core/stack_trace.h"

#ifndef ORVENA_UPDATE_ADDRESS
// The fallback Upd_Address hands to ini_read_string, so a value in the settings file wins over it.
// A build that defines it must give a quoted string.
#define ORVENA_UPDATE_ADDRESS ""
#endif

namespace {

// Compared as one decimal number, not part by part: 1.7 is newer than 1.653, but 1.10 would be
// older than 1.9. A second dot, as in 1.65.3, does not parse, and Upd_IsNewer would then answer
// false for whatever the page says.
const char* const kVersion = "1.653";
const char* const kPage = "versione_orvena.ini";
const char* const kNoUpdates = "Impossibile trovare gli aggiornamenti: controlla la connessione internet.";
constexpr int kFontPanel = game_font::fnt_tasto;
// Counted in steps. The alarm fires once and does not wait for a slow download: a page that has
// not arrived by then is reported as no updates found.
constexpr double kCheckDelay = 15;
constexpr double kHttpOk = 200;

// The name is appended with no separator, so working_directory has to end in one.
RValue InSaveArea(CInstance* self, const char* name) {
    return Rh_Text(Rh_String(Rh_GetBuiltin(self, g_var_working_directory)) + name);
}

void DeleteIfThere(CInstance* self, const char* name) {
    const RValue path = InSaveArea(self, name);
    if (Rh_True(Rh_Call(self, g_fn_file_exists, {path}))) Rh_Call(self, g_fn_file_delete, {path});
}

// Cuts the address down to its host: "localhost:8080/x" loses the path, then the port, and leaves
// "localhost". A scheme in front is skipped, and an address without one is read from its start.
// The answer only decides whether the alarm asks for a network connection; the download is
// requested either way.
bool OnThisMachine(const std::string& address) {
    const size_t scheme = address.find("://");
    std::string host = address.substr(scheme == std::string::npos ? 0 : scheme + 3);
    host = host.substr(0, host.find('/'));
    // A bracketed IPv6 host is full of colons, so it has to be settled before the cut at the first
    // colon, which would leave only "[:".
    if (!host.empty() && host.front() == '[') return host.rfind("[::1]", 0) == 0;
    host = host.substr(0, host.find(':'));
    return host == "localhost" || host.rfind("127.", 0) == 0;
}

// A null message means ending silently. The alarm returns straight after calling this, because
// instance_destroy does not leave the running function.
void Ends(CInstance* self, const char* message) {
    if (message) Rh_Call(self, g_fn_show_message, {Rh_Text(message)});
    Rh_Call(self, g_fn_instance_destroy);
}

// A decimal number as the page writes it; false for anything else.
bool Decimal(const std::string& text, double& value) {
    size_t start = text.find_first_not_of(' '), end = text.find_last_not_of(' ');
    // Text that is empty or only spaces stops here, before the positions are used for pointer
    // arithmetic.
    if (start == std::string::npos) return false;
    const char* first = text.data() + start;
    const char* last = text.data() + end + 1;
    // from_chars ignores the locale, so the dot is the decimal sign on every system. It stops at
    // the first character it cannot use, hence the check that it reached the end: "1.6.5" is read
    // as 1.6 and then refused. The value may have been written even when the answer is false, so
    // callers use it only after true.
    const auto [at, error] = std::from_chars(first, last, value);
    return error == std::errc() && at == last;
}

}  // namespace

// Trailing slashes are dropped because callers append paths that begin with one. The settings file
// is closed before returning, since only one ini file can be open at a time.
std::string Upd_Address(CInstance* self) {
    Rh_Call(self, g_fn_ini_open, {Rh_Text("setting.ini")});
    std::string address = Rh_String(
        Rh_Call(self, g_fn_ini_read_string, {Rh_Text("Orvena"), Rh_Text("indirizzo_aggiornamenti"), Rh_Text(ORVENA_UPDATE_ADDRESS)}));
    Rh_Call(self, g_fn_ini_close);
    while (!address.empty() && address.back() == '/') address.pop_back();
    return address;
}

// False when either text is not a number, so a damaged page never counts as an update. The epsilon
// keeps equal versions from differing by rounding: 1.66 against 1.653 leaves 0.007 and is newer,
// while "1.660" against "1.66" is not.
bool Upd_IsNewer(const std::string& theirs, const std::string& ours) {
    double a = 0, b = 0;
    return Decimal(theirs, a) && Decimal(ours, b) && a - b > g_MathEpsilon;
}

// Returns true when a request is on its way and the alarm is set. On false neither has happened,
// so the caller must not expect the alarm to finish the controller off.
bool Upd_StartCheck(CInstance* self, CInstance*) {
    // Hidden until the alarm finds a newer version. The panel's buttons copy this flag every step.
    Rh_SetBuiltin(self, g_var_visible, RValue(false));
    Rh_Set(self, g_var_act_vers, Rh_Text("unknow"));
    Rh_Set(self, g_var_version, Rh_Text(kVersion));
    Rh_SetGlobal(g_var_version, Rh_Text(kVersion));
    Rh_Set(self, g_var_agg_type, Rh_Text(""));
    Rh_Set(self, g_var_aggiorna, RValue(0));
    Rh_Set(self, g_var_angle, RValue(0));
    Rh_Set(self, g_var_pagina_scaricata, RValue(0));
    // Stands for no request until the real id is stored below.
    Rh_Set(self, g_var_richiesta, RValue(-1));
    DeleteIfThere(self, "Orvena_installer.exe");
    const std::string address = Upd_Address(self);
    // Kept on the instance so that the alarm and the panel's buttons use the address this check
    // was made with, without reading the settings again.
    Rh_Set(self, g_var_indirizzo, Rh_Text(address));
    if (address.empty()) return false;
    // Only this start's page may answer.
    DeleteIfThere(self, kPage);
    // The call returns an id at once while the download goes on. The answer arrives later in the
    // asynchronous event, which recognises it by this id. The old page has to be deleted before
    // this line, or the alarm could find a file left from an earlier start.
    Rh_Set(self, g_var_richiesta,
           Rh_Call(self, g_fn_http_get_file, {Rh_Text(address + "/versione_orvena.html"), InSaveArea(self, kPage)}));
    Rh_SetBuiltin(self, g_var_alarm, RValue(kCheckDelay), 0);
    return true;
}

// The download's answer: the page counts when it is this request's, complete
// and answered with status 200.
APP_EVENT(kxl_Object_update_ctrl_Other_62) {
    ArrayOwnerScope owner;
    const RValue map = Rh_GetBuiltin(self, g_var_async_load);
    auto field = [&](const char* key) { return Rh_Call(self, g_fn_ds_map_find_value, {map, Rh_Text(key)}); };
    // The event is raised for other HTTP requests too, so answers with another id are ignored.
    if (!Rh_Equals(field("id"), Rh_Real(self, g_var_richiesta))) return;
    // Both tests are needed: status 0 says the transfer is over, which is also true of a server's
    // error page, and http_status tells the two apart. Only a flag is set; the file is read by the
    // alarm.
    if (Rh_Equals(field("status"), 0) && Rh_Equals(field("http_status"), kHttpOk)) Rh_Set(self, g_var_pagina_scaricata, RValue(1));
}

APP_EVENT(kxl_Object_update_ctrl_Alarm_0) {
    ArrayOwnerScope owner;
    const std::string address = Rh_String(Rh_Get(self, g_var_indirizzo));
    if (address.empty()) return Ends(self, nullptr);
    if (!OnThisMachine(address) && !Rh_True(Rh_Call(self, g_fn_os_is_network_connected)))
        return Ends(self, "Connessione internet assente.");
    // The flag alone is not enough, since the file could not be opened if it had not been written.
    // Nothing is retried: the controller ends with the message.
    if (!Rh_Equals(Rh_Get(self, g_var_pagina_scaricata), 1) || !Rh_True(Rh_Call(self, g_fn_file_exists, {InSaveArea(self, kPage)})))
        return Ends(self, kNoUpdates);
    Rh_Call(self, g_fn_ini_open, {InSaveArea(self, kPage)});
    // The fallback word marks a page without the key, and the check below turns it into the
    // no-updates message.
    Rh_Set(self, g_var_act_vers, Rh_Call(self, g_fn_ini_read_string, {Rh_Text("Orvena"), Rh_Text("versione_attuale"), Rh_Text("errore")}));
    Rh_Call(self, g_fn_ini_close);
    Rh_Call(self, g_fn_ini_open, {Rh_Text("setting.ini")});
    Rh_Set(self, g_var_agg_type, Rh_Call(self, g_fn_ini_read_string, {Rh_Text("Orvena"), Rh_Text("modalita_aggiornamenti"), Rh_Text("")}));
    Rh_Call(self, g_fn_ini_close);
    const std::string theirs = Rh_String(Rh_Get(self, g_var_act_vers));
    // A page that names no version is no version page.
    double ignored = 0;
    if (theirs == "errore" || !Decimal(theirs, ignored)) return Ends(self, kNoUpdates);
    const std::string mode = Rh_String(Rh_Get(self, g_var_agg_type));
    // An equal or older version ends without a word, and so does a mode other than these two, even
    // when the page names a newer version.
    if (!Upd_IsNewer(theirs, kVersion) || (mode != "manuali" && mode != "automatici")) return Ends(self, nullptr);
    // Either mode tells the same way here: the panel.
    Rh_SetBuiltin(self, g_var_visible, RValue(true));
    const double x = Rh_Number(Rh_GetBuiltin(self, g_var_x)), y = Rh_Number(Rh_GetBuiltin(self, g_var_y));
    // The buttons are placed around the controller: at 650, 350 the change log goes to 650, 338,
    // yes to 750, 525 and no to 550, 525.
    Ed_Create(self, other, x, y - 12, kObjectTastoCambiamenti);
    const RValue yes = Ed_Create(self, other, x + 100, y + 175, kObjectTastoUpdate);
    const RValue no = Ed_Create(self, other, x - 100, y + 175, kObjectTastoUpdate);
    Rh_Set(self, g_var_si, yes);
    Rh_Set(self, g_var_no, no);
    // Yes and no are the same object, and image_index is what tells them apart: their press and
    // draw events read 1 as yes. It is set after creation, and the zero image_speed from their
    // create event keeps the frame from moving on.
    if (CInstance* w = Rh_InstanceOf(yes)) Rh_SetBuiltin(w, g_var_image_index, RValue(1));
    if (CInstance* w = Rh_InstanceOf(no)) Rh_SetBuiltin(w, g_var_image_index, RValue(0));
}

// Of two controllers the one that steps first goes.
APP_EVENT(kxl_Object_update_ctrl_Step_0) {
    if (Rh_Number(Rh_Call(self, g_fn_instance_number, {RValue(double(kObjectUpdateCtrl))})) > 1) Rh_Call(self, g_fn_instance_destroy);
}

// Empty: the panel's sprite is drawn by the draw-end event only.
void kxl_Object_update_ctrl_Draw_0(CInstance*, CInstance*, CCode*, RValue*) {}

APP_EVENT(kxl_Object_update_ctrl_Draw_73) {
    ArrayOwnerScope owner;
    const double x = Rh_Number(Rh_GetBuiltin(self, g_var_x)), y = Rh_Number(Rh_GetBuiltin(self, g_var_y));
    // Draw events run only for visible instances, so nothing below, the disabled code box
    // included, takes effect while the check is still silent.
    Ed_DrawModalPanel(self, kFontPanel);
    Rh_Call(self, g_fn_draw_text, {RValue(x), RValue(y - 110), Rh_Text("Disponibile versione " + Rh_String(Rh_Get(self, g_var_act_vers)))});
    Rh_Call(self, g_fn_draw_set_alpha, {RValue(0.85)});
    Rh_Call(self, g_fn_draw_text, {RValue(x), RValue(y - 80), Rh_Text("Tu hai la versione " + Rh_String(Rh_Get(self, g_var_version)))});
    Rh_Call(self, g_fn_draw_set_alpha, {RValue(1)});
    Rh_Call(self, g_fn_draw_set_halign, {RValue(0)});
    Rh_Call(self, g_fn_draw_set_colour, {RValue(0)});
    Rh_Call(self, g_fn_draw_set_font, {Rh_GetGlobal(g_var_font)});
    Rh_Call(self, g_fn_window_set_cursor, {RValue(0)});
    // Repeated at each draw, so the box stays disabled for as long as the panel is shown.
    if (CInstance* editor = Ed_Controller())
        Rh_Script(self, self, kxl_Script_input_text_set_enabled, {Rh_Get(editor, g_var_box), RValue(false)});
}

// The panel's buttons: the change log, yes and no.

namespace {

// Empty when no controller exists, and both callers then skip opening the browser.
std::string ControllerAddress(CInstance* self) {
    CInstance* ctrl = Rh_InstanceOf(Rh_Call(self, g_fn_instance_find, {RValue(double(kObjectUpdateCtrl)), RValue(0)}));
    return ctrl ? Rh_String(Rh_Get(ctrl, g_var_indirizzo)) : std::string();
}

// Without a controller the button keeps the visibility it had.
void FollowController(CInstance* self) {
    CInstance* ctrl = Rh_InstanceOf(Rh_Call(self, g_fn_instance_find, {RValue(double(kObjectUpdateCtrl)), RValue(0)}));
    if (ctrl) Rh_SetBuiltin(self, g_var_visible, Rh_GetBuiltin(ctrl, g_var_visible));
}

// Destroys by object index, so yes and no go together, whichever was pressed. The pressed button
// is among them, which is why its handler calls this last.
void ClosePanel(CInstance* self) {
    for (int object : {kObjectUpdateCtrl, kObjectTastoUpdate, kObjectTastoCambiamenti})
        Rh_Call(self, g_fn_instance_destroy, {RValue(double(object))});
}

}  // namespace

APP_EVENT(kxl_Object_tasto_cambiamenti_Create_0) {
    Rh_SetBuiltin(self, g_var_image_speed, RValue(0));
    Rh_SetBuiltin(self, g_var_image_xscale, RValue(0.8));
    Rh_SetBuiltin(self, g_var_image_yscale, RValue(0.8));
    Rh_SetBuiltin(self, g_var_image_alpha, RValue(1));
}

APP_EVENT(kxl_Object_tasto_cambiamenti_Step_0) {
    FollowController(self);
}

APP_EVENT(kxl_Object_tasto_cambiamenti_Mouse_4) {
    Tb_ClaimPress();
    const std::string address = ControllerAddress(self);
    // The panel stays open, so yes or no can still be chosen after reading the changes.
    if (!address.empty()) Rh_Call(self, g_fn_url_open, {Rh_Text(address + "/changelog/")});
}

APP_EVENT(kxl_Object_tasto_cambiamenti_Draw_73) {
    Rh_Call(self, g_fn_draw_self);
}

APP_EVENT(kxl_Object_tasto_update_Create_0) {
    Rh_SetBuiltin(self, g_var_image_speed, RValue(0));
    // Becomes 1 once yes has been pressed, and the press handler then ignores further presses.
    Rh_Set(self, g_var_aggiorna, RValue(0));
    Rh_Set(self, g_var_angle, RValue(0));
    // Runs for each of the two buttons; the second finds the file already gone and does nothing.
    DeleteIfThere(self, "Orvena_2.exe");
}

APP_EVENT(kxl_Object_tasto_update_Step_0) {
    FollowController(self);
}

// Yes hands the maker's address to the browser, where the new version is,
// and closes the panel; no closes it.
APP_EVENT(kxl_Object_tasto_update_Mouse_4) {
    // The press is claimed before the test below, so even one that is then ignored has been
    // claimed.
    Tb_ClaimPress();
    ArrayOwnerScope owner;
    if (!Rh_True(Rh_GetBuiltin(self, g_var_visible)) || !Rh_Equals(Rh_Get(self, g_var_aggiorna), 0)) return;
    if (Rh_Equals(Rh_GetBuiltin(self, g_var_image_index), 1)) {
        // Read before ClosePanel, which destroys the controller that holds the address.
        const std::string address = ControllerAddress(self);
        Rh_Set(self, g_var_aggiorna, RValue(1));
        if (!address.empty()) Rh_Call(self, g_fn_url_open, {Rh_Text(address)});
    }
    ClosePanel(self);
}

APP_EVENT(kxl_Object_tasto_update_Draw_73) {
    ArrayOwnerScope owner;
    Rh_Call(self, g_fn_draw_self);
    const bool yes = Rh_Equals(Rh_GetBuiltin(self, g_var_image_index), 1);
    Rh_Call(self, g_fn_draw_set_font, {RValue(double(kFontDialog))});
    Rh_Call(self, g_fn_draw_set_colour, {RValue(kColourWhite)});
    // Centres the label on the button's origin. Both alignments return to 0 below, as other text
    // is drawn from its top left corner.
    Rh_Call(self, g_fn_draw_set_halign, {RValue(1)});
    Rh_Call(self, g_fn_draw_set_valign, {RValue(1)});
    Rh_Call(self, g_fn_draw_text_transformed, {Rh_GetBuiltin(self, g_var_x), Rh_GetBuiltin(self, g_var_y), Rh_Text(yes ? "Sì" : "No"),
                                         RValue(0.4), RValue(0.4), RValue(0)});
    Rh_Call(self, g_fn_draw_set_halign, {RValue(0)});
    Rh_Call(self, g_fn_draw_set_valign, {RValue(0)});
    Rh_Call(self, g_fn_draw_set_colour, {RValue(0)});
    Rh_Call(self, g_fn_draw_set_font, {Rh_GetGlobal(g_var_font)});
}
