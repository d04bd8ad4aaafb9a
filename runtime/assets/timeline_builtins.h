// The timeline builtins.
#pragma once

void TimelineBuiltins_Register();
