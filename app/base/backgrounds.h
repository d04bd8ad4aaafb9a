// The room's background colour as the application's scripts keep it (see
// backgrounds.cpp).
#pragma once

class CInstance;

// The room's background colour, kept on the colour layer.
void Rh_BackgroundSetColour(CInstance* self, CInstance* other, double colour);
