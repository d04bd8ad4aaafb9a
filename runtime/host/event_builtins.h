// The miscellaneous module's builtins that act on the running world: events
// performed from scripts, instance alarms and the game speed.
#pragma once

#include <cstdint>

class CInstance;

// Registers the names of the miscellaneous module.
void EventBuiltins_Register();
// event_perform for compiled code: that event of self's own object on self.
void Fast_EventPerform(CInstance* self, CInstance* other, int32_t type, int32_t number);
