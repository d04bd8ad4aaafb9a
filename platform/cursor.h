// The mouse cursor over the client area: one of the system's shapes, or none.
#pragma once

#include <cstdint>

enum class PlatCursorShape : int8_t {
    None = -1,
    Arrow,
    Cross,
    IBeam,
    SizeNESW,
    SizeNS,
    SizeNWSE,
    SizeWE,
    UpArrow,
    Wait,
    Hand,
    No,
    AppStarting,
    Help,
    SizeAll,
};

// Shows the shape (None hides the cursor). A desktop without that shape shows
// the arrow, but PlatCursor_Current still answers the shape asked for.
void PlatCursor_Set(PlatCursorShape shape);
PlatCursorShape PlatCursor_Current();
