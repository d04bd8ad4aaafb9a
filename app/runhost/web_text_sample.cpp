// The web text sample, `obj_get_text`: on creation it asks a fixed sample
// address for a text file and lists the answer's fields in seven lines that
// the mouse wheel scrolls, "null" in each until the answer has come. No
// code of the application creates it.
//
// The sample's server is a setting: ORVENA_SAMPLE_SERVER ("http://host:port")
// when it is set, the local machine's port 8080 otherwise; the path is
// always "/samples/sample.txt".
#include <cstdlib>
#include <string>

#include "app/base/app_event.h"
#include "app/compiled_code.h"
#include "app/base/runhost_glue.h"
#include "runtime/core/array.h"
#include "runtime/core/stack_trace.h"

namespace {

constexpr const char* kDefaultServer = "http://127.0.0.1:8080";
constexpr const char* kSamplePath = "/samples/sample.txt";
constexpr double kWheelStep = 50, kLineSpacing = 16;

std::string SampleAddress() {
    const char* server = std::getenv("ORVENA_SAMPLE_SERVER");
    return std::string(server && *server ? server : kDefaultServer) + kSamplePath;
}

struct Field {
    const char* key;
    const NameIdRecord* variable;
    const char* caption;  // null: not listed
};
const Field kFields[] = {
    {"id", &g_var_return_id, "ID: "},
    {"status", &g_var_return_status, "Status: "},
    {"url", &g_var_return_url, "URL: "},
    {"http_status", &g_var_return_http_status, "HTTP Status: "},
    {"contentLength", &g_var_return_contentLength, "Content Length: "},
    {"sizeDownloaded", &g_var_return_sizeDownloaded, "Size Downloaded: "},
    {"result", &g_var_return_result, "Contents (Result):"},
};

}  // namespace

APP_EVENT(kxl_Object_obj_get_text_Create_0) {
    ArrayOwnerScope owner;
    Rh_Set(self, g_var_get_url, Rh_Call(self, other, g_fn_http_get, {Rh_Text(SampleAddress())}));
    for (const Field& f : kFields) Rh_Set(self, *f.variable, Rh_Text("null"));
}

APP_EVENT(kxl_Object_obj_get_text_Mouse_60) {
    Rh_SetBuiltin(self, g_var_y, RValue(Rh_Number(Rh_GetBuiltin(self, g_var_y)) + kWheelStep));
}

APP_EVENT(kxl_Object_obj_get_text_Mouse_61) {
    Rh_SetBuiltin(self, g_var_y, RValue(Rh_Number(Rh_GetBuiltin(self, g_var_y)) - kWheelStep));
}

// Its own request only; a failed one leaves every field "null".
APP_EVENT(kxl_Object_obj_get_text_Other_62) {
    ArrayOwnerScope owner;
    const RValue map = Rh_GetBuiltin(self, g_var_async_load);
    const RValue id = Rh_Call(self, other, g_fn_ds_map_find_value, {map, Rh_Text("id")});
    if (Rh_Number(id) != Rh_Number(Rh_Get(self, g_var_get_url))) return;
    if (!Rh_Equals(Rh_Call(self, other, g_fn_ds_map_find_value, {map, Rh_Text("status")}), 0)) return;
    for (const Field& f : kFields) Rh_Set(self, *f.variable, Rh_Call(self, other, g_fn_ds_map_find_value, {map, Rh_Text(f.key)}));
}

// The result's text follows its caption with no blank between.
APP_EVENT(kxl_Object_obj_get_text_Draw_0) {
    ArrayOwnerScope owner;
    Rh_Call(self, other, g_fn_draw_set_colour, {RValue(0)});
    Rh_Call(self, other, g_fn_draw_set_font, {Rh_GetGlobal(g_var_font)});
    const double x = Rh_Number(Rh_GetBuiltin(self, g_var_x)), y = Rh_Number(Rh_GetBuiltin(self, g_var_y));
    double line = 0;
    for (const Field& f : kFields) {
        const std::string text = f.caption + Rh_String(Rh_Get(self, *f.variable));
        Rh_Call(self, other, g_fn_draw_text, {RValue(x), RValue(y + line), Rh_Text(text)});
        line += kLineSpacing;
    }
}
