/*
 * Installing the font area means registering the text builtins, nothing more.
 */
#include "runtime/font/font_install.h"

#include "runtime/font/text_builtins.h"

void Font_Install() {
    TextBuiltins_Install();
}
