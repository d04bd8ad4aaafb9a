// The room's frame. Views, layers, the application surface and the cursor
// sprite come with their areas; until then a room is drawn as one view of its
// whole area straight into the frame: cleared to its background colour, then
// its instances' draw events, deepest first, then the GUI events over the
// window.
#pragma once

class CRoom;

void DrawRoom(CRoom* room);
