#include "runtime/data/game_options.h"

#include "runtime/core/array.h"

OptionsRecord g_Options;

void Options_Reset() {
    OptionsRecord::IniSettings ini = g_Options.ini;
    g_Options = OptionsRecord{};
    g_Options.ini = ini;
    g_Options.arrayCopyOnWrite = g_ArrayCopyOnWrite;  // set at start; the reset leaves it
}
