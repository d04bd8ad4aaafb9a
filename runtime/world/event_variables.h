// The builtin variables of the running event: event_type, event_number,
// event_object and argument_relative, bound at the world's install.
#pragma once

void EventVariables_Bind();
