#include "runtime/script/script_install.h"

#include "runtime/script/internal_builtins.h"
#include "runtime/script/object_services.h"

void Script_Install() {
    ScriptObjects_InstallServices();
    JS_InstallInternalBuiltins();
}
