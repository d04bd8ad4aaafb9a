// The rooms of the least room record: made, loaded from their ROOM records,
// copied, their instances created and removed, their creation code run.
#pragma once

// Fills the room entries of the run-world table.
void RoomRecord_Install();
