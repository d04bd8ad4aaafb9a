// The application's wrappers of the serial-port extension: seventeen
// scripts that pack their arguments into one shared grow buffer
// (`__Arduino_buffer`, alignment 1, little-endian from offset 0), hand the
// extension's `_raw` function the buffer's address and the record's size N,
// and read the result back out of the same buffer. The buffer is made by
// the first call at exactly that call's N and only ever grows, to the
// largest record or text result met.
//
// Three kinds of result: a text (the `_raw` call answers the result record's
// size, 0 for none; the `_raw_post` call writes it), a number (the `_raw`
// call writes the record over the arguments and answers whether it did),
// or what the `_raw` call answers. A record is a non-zero byte and the
// value; anything else is undefined. The extension absent, every call
// answers 0, so the text and number wrappers give undefined.
#include <vector>

#include "app/base/argument_buffers.h"
#include "app/compiled_code.h"
#include "app/base/runhost_glue.h"
#include "runtime/core/stack_trace.h"

namespace {

// Buffer data types.
enum class Type : int { U8 = 1, S8 = 2, U16 = 3, S16 = 4, U32 = 5, S32 = 6, F32 = 8, F64 = 9, Bool = 10, String = 11, U64 = 12 };

enum class Result { Text, Number, Direct };

// An argument field: one data type, or a script buffer's descriptor (u64
// address, s32 size, s32 position; zeros for a value that is no buffer).
struct ArgumentField {
    Type type;
    bool descriptor = false;
};
constexpr ArgumentField kDescriptor{Type::U64, true};

struct Wrapper {
    const char* raw;
    const char* post;  // text wrappers only
    int size;          // N
    Result result;
    Type resultType;   // number wrappers only
    std::vector<ArgumentField> fields;
};

RValue Undefined() {
    RValue value;
    value.SetUndefined();
    return value;
}

RValue Write(CInstance* self, CInstance* other, const RValue& buffer, Type type, const RValue& value) {
    return Rh_Call(self, other, g_fn_buffer_write, {buffer, RValue(double(type)), value});
}

RValue Prepare(CInstance* self, CInstance* other, int size) {
    RValue ignored, bytes(size);
    RValue* args[1] = {&bytes};
    return kxl_Script_Arduino_prepare_buffer(self, other, ignored, 1, args);
}

RValue Address(CInstance* self, CInstance* other, const RValue& buffer) {
    return Rh_Call(self, other, g_fn_buffer_get_address, {buffer});
}

RValue Run(const Wrapper& w, CInstance* self, CInstance* other, int argc, RValue** args) {
    const RValue buffer = Prepare(self, other, w.size);
    for (size_t k = 0; k < w.fields.size(); ++k) {
        const RValue argument = Rh_Argument(argc, args, int(k));
        if (!w.fields[k].descriptor) {
            Write(self, other, buffer, w.fields[k].type, argument);
            continue;
        }
        const bool exists = Rh_True(Rh_Call(self, other, g_fn_buffer_exists, {argument}));
        Write(self, other, buffer, Type::U64,
              exists ? Rh_Call(self, other, g_fn_int64, {Address(self, other, argument)}) : RValue(0));
        Write(self, other, buffer, Type::S32, exists ? Rh_Call(self, other, g_fn_buffer_get_size, {argument}) : RValue(0));
        Write(self, other, buffer, Type::S32, exists ? Rh_Call(self, other, g_fn_buffer_tell, {argument}) : RValue(0));
    }
    const RValue answered = Rh_CallExtension(self, other, w.raw, {Address(self, other, buffer), RValue(w.size)});
    if (w.result == Result::Direct) return answered;
    if (w.result == Result::Text) {
        if (Rh_Equals(answered, 0)) return Undefined();
        if (Rh_Number(Rh_Call(self, other, g_fn_buffer_get_size, {buffer})) < Rh_Number(answered))
            Rh_Call(self, other, g_fn_buffer_resize, {buffer, answered});
        Rh_Call(self, other, g_fn_buffer_set_used_size, {buffer, answered});
        Rh_CallExtension(self, other, w.post, {Address(self, other, buffer), answered});
    } else if (!Rh_True(answered)) {
        return Undefined();
    }
    Rh_Call(self, other, g_fn_buffer_seek, {buffer, RValue(0), RValue(0)});
    if (!Rh_True(Rh_Call(self, other, g_fn_buffer_read, {buffer, RValue(double(Type::Bool))}))) return Undefined();
    const Type type = w.result == Result::Text ? Type::String : w.resultType;
    return Rh_Call(self, other, g_fn_buffer_read, {buffer, RValue(double(type))});
}

const ArgumentField kHandle{Type::F64};
const ArgumentField kF64{Type::F64};
const ArgumentField kS32{Type::S32};

}  // namespace

RValue& kxl_Script_Arduino_prepare_buffer(CInstance* self, CInstance* other, RValue& result, int argc, RValue** args) {
    StackTraceFrame frame("kxl_Script_Arduino_prepare_buffer", 0);
    result = App_PrepareArgumentBuffer(self, other, g_var___Arduino_buffer, Rh_Argument(argc, args, 0));
    return result;
}

// name | raw and post functions | N | result | argument fields
#define ARDUINO_WRAPPER(name, post, size, kind, resultType, ...)                                                  \
    RValue& kxl_Script_##name(CInstance* self, CInstance* other, RValue& result, int argc, RValue** args) {      \
        StackTraceFrame frame("kxl_Script_" #name, 0);                                                          \
        static const Wrapper wrapper{#name "_raw", post, size, Result::kind, Type::resultType, {__VA_ARGS__}};   \
        result = Run(wrapper, self, other, argc, args);                                                         \
        return result;                                                                                          \
    }
ARDUINO_WRAPPER(arduino_read_text, "arduino_read_text_raw_post", 16, Text, String, kHandle, kF64)
ARDUINO_WRAPPER(arduino_read_to_new, "arduino_read_to_new_raw_post", 16, Text, String, kHandle, kF64)
ARDUINO_WRAPPER(arduino_read_line_new, "arduino_read_line_new_raw_post", 9, Text, String, kHandle)
ARDUINO_WRAPPER(arduino_read_string, "arduino_read_string_raw_post", 9, Text, String, kHandle)
ARDUINO_WRAPPER(arduino_read_s8, nullptr, 8, Number, S8, kHandle)
ARDUINO_WRAPPER(arduino_read_u8, nullptr, 8, Number, U8, kHandle)
ARDUINO_WRAPPER(arduino_read_s16, nullptr, 8, Number, S16, kHandle)
ARDUINO_WRAPPER(arduino_read_u16, nullptr, 8, Number, U16, kHandle)
ARDUINO_WRAPPER(arduino_read_s32, nullptr, 8, Number, S32, kHandle)
ARDUINO_WRAPPER(arduino_read_u32, nullptr, 8, Number, U32, kHandle)
ARDUINO_WRAPPER(arduino_read_s64, nullptr, 9, Number, U64, kHandle)
ARDUINO_WRAPPER(arduino_read_f32, nullptr, 8, Number, F32, kHandle)
ARDUINO_WRAPPER(arduino_read_f64, nullptr, 8, Number, F32, kHandle)
ARDUINO_WRAPPER(arduino_write_s64, nullptr, 16, Direct, U8, kHandle, ArgumentField{Type::U64})
ARDUINO_WRAPPER(arduino_read_buffer, nullptr, 32, Direct, U8, kHandle, kDescriptor, kS32, kS32)
ARDUINO_WRAPPER(arduino_read_buffer_to, nullptr, 36, Direct, U8, kHandle, kDescriptor, kS32, kS32, kS32)
ARDUINO_WRAPPER(arduino_write_buffer, nullptr, 28, Direct, U8, kS32, kDescriptor, kS32, kS32)
#undef ARDUINO_WRAPPER
