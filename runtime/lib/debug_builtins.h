// The debug overlay's switches and the debug_event commands of the
// miscellaneous module.
#pragma once

// Registers show_debug_overlay, is_debug_overlay_open, show_debug_log and debug_event.
void DebugBuiltins_Register();
// The overlay's scale (0.5 to 4) and alpha (0 to 1) as scripts last set them.
float DebugOverlay_Scale();
float DebugOverlay_Alpha();
