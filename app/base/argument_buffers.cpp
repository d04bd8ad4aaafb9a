/*
 * Readies a wrapper's argument buffer in its global: created on first use, resized only when it is
 * smaller than the record, then rewound so that the caller's writes begin at offset 0.
 */
#include "app/base/argument_buffers.h"

#include "app/compiled_code.h"
#include "app/base/runhost_glue.h"

RValue App_PrepareArgumentBuffer(CInstance* self, CInstance* other, const NameIdRecord& global, const RValue& size) {
    RValue buffer = Rh_GetGlobal(global);
    if (buffer.Kind() == VALUE_UNDEFINED || buffer.Kind() == VALUE_UNSET) {
        // A grow buffer with alignment 1, so fields follow each other without padding.
        buffer = Rh_Call(self, other, g_fn_buffer_create, {size, RValue(1), RValue(1)});
        Rh_SetGlobal(global, buffer);
    } else if (Rh_Number(Rh_Call(self, other, g_fn_buffer_get_size, {buffer})) < Rh_Number(size)) {
        Rh_Call(self, other, g_fn_buffer_resize, {buffer, size});
    }
    Rh_Call(self, other, g_fn_buffer_seek, {buffer, RValue(0), RValue(0)});
    return buffer;
}
