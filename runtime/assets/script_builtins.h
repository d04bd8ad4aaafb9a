// The script builtins: scripts and builtins called and named by id.
#pragma once

void ScriptBuiltins_Register();
