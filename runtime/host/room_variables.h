// The builtin variables of the rooms, bound at the host's install.
#pragma once

void RoomVariables_Bind();
