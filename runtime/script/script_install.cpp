/*
 * Hands the whole installation to the script-object layer in one call.
 */
#include "runtime/script/script_install.h"

#include "runtime/script/object_services.h"

void Script_Install() {
    ScriptObjects_InstallServices();
}
