// The collector's script controls (gc_collect, gc_enable, gc_is_enabled,
// gc_get_stats, gc_target_frame_time, gc_get_target_frame_time), part of the
// miscellaneous module and registered only for games of the
// layer-and-camera model.
#pragma once

void GcBuiltins_Register();
