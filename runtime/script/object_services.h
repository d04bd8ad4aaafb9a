// The object model's questions that the script runtime answers: slot ids of
// variable names, builtin-variable indices, the builtin count and which
// scripts exist. Installed once at start-up, before any struct gets a member by name.
#pragma once

void ScriptObjects_InstallServices();
