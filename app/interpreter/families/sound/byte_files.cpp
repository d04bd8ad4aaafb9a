// Numbers and short texts moved between script values and byte files one
// byte at a time, in a chosen order: the lowest layer of the WAV support.
//
// The order flag means two different things. For a number, true puts its
// least significant byte first (little-endian); for a text, true stores the
// characters reversed. WAV files therefore read and write their numbers with
// the flag true and their four-letter tags with the flag false.
//
// Every byte is one builtin call (and, when reading, a seek before it): the
// file service's own buffering is the only one, and every fault (a handle
// not open, a read past the end) is that service's runtime error.
#include "app/interpreter/families/sound/wav_files.h"

#include <string>

#include "app/interpreter/statements_state.h"
#include "runtime/core/convert.h"
#include "runtime/core/operators.h"
#include "runtime/core/stack_trace.h"

namespace {

RValue Argument(int argc, RValue** args, int index) {
    RValue value;
    if (index < argc && args[index] && args[index]->Kind() != VALUE_UNSET) value = *args[index];
    else value.SetUndefined();
    return value;
}

// A missing or undefined flag counts as false.
bool Flag(int argc, RValue** args, int index) {
    const RValue flag = Argument(argc, args, index);
    return flag.Kind() != VALUE_UNDEFINED && RValue_ToBool(&flag);
}

int64_t Integer(const RValue& value) { return RValue_ToInt64(&value); }
double Real(const RValue& value) { return RValue_ToReal(&value); }

// Byte k's weight; indices past the eighth byte lie outside 64 bits.
int64_t Shifted(int64_t byte, int64_t k) { return k >= 0 && k < 8 ? int64_t(uint64_t(byte) << (8 * k)) : 0; }

}  // namespace

RValue& kxl_Script_bin_enums(CInstance*, CInstance*, RValue& result, int, RValue**) {
    StackTraceFrame frame("kxl_Script_bin_enums", 0);
    result.SetUndefined();
    return result;
}

// The first argument keeps its kind: a number (or a truth value) goes
// through a 64-bit integer and comes back a number, an integer value is
// combined as it is.
RValue& kxl_Script_byte_to_number(CInstance*, CInstance*, RValue& result, int argc, RValue** args) {
    StackTraceFrame frame("kxl_Script_byte_to_number", 0);
    const RValue value = Argument(argc, args, 0);
    const int64_t bits = Shifted(Integer(Argument(argc, args, 1)), Integer(Argument(argc, args, 2)));
    switch (value.Kind()) {
        case VALUE_NUMBER:
        case VALUE_BOOL:
            result = double(Integer(value) | bits);
            break;
        case VALUE_INT32:
            result = RValue(int32_t(int64_t(value.v32) | bits));
            break;
        case VALUE_INT64:
            result = RValue(int64_t(value.v64 | bits));
            break;
        default: {
            const RValue right(bits);
            Error_InvalidOperands("|=", &value, &right);
            result = value;
        }
    }
    return result;
}

// A negative value gives the bytes of its two's complement.
RValue& kxl_Script_number_to_byte(CInstance*, CInstance*, RValue& result, int argc, RValue** args) {
    StackTraceFrame frame("kxl_Script_number_to_byte", 0);
    const int64_t value = Integer(Argument(argc, args, 0));
    const int64_t k = Integer(Argument(argc, args, 1));
    result = RValue(int64_t(k >= 0 && k < 8 ? (value >> (8 * k)) & 255 : 0));
    return result;
}

RValue& kxl_Script_file_bin_write_string(CInstance* self, CInstance*, RValue& result, int argc, RValue** args) {
    StackTraceFrame frame("kxl_Script_file_bin_write_string", 0);
    result.SetUndefined();
    const RValue file = Argument(argc, args, 0);
    const RValue text = Argument(argc, args, 1);
    const bool reversed = Flag(argc, args, 2);
    const int length = int(Real(Stmt_Builtin(g_fn_string_length, self, {text})));
    for (int n = 0; n < length; ++n) {
        const int k = reversed ? length - n : n + 1;
        const RValue character = Stmt_Builtin(g_fn_string_char_at, self, {text, RValue(k)});
        Stmt_Builtin(g_fn_file_bin_write_byte, self, {file, Stmt_Builtin(g_fn_ord, self, {character})});
    }
    return result;
}

RValue& kxl_Script_file_bin_write_number(CInstance* self, CInstance* other, RValue& result, int argc, RValue** args) {
    StackTraceFrame frame("kxl_Script_file_bin_write_number", 0);
    result.SetUndefined();
    const RValue file = Argument(argc, args, 0);
    const RValue value = Argument(argc, args, 1);
    const int width = int(Integer(Argument(argc, args, 2)));
    const bool lowFirst = Flag(argc, args, 3);
    for (int n = 0; n < width; ++n) {
        const int k = lowFirst ? n : width - 1 - n;
        const RValue byte = Stmt_Call(kxl_Script_number_to_byte, self, other, {value, RValue(k)});
        Stmt_Builtin(g_fn_file_bin_write_byte, self, {file, byte});
    }
    return result;
}

// A zero byte reads as the empty text, so a field that holds one comes back
// shorter than its width.
RValue& kxl_Script_file_bin_read_string(CInstance* self, CInstance*, RValue& result, int argc, RValue** args) {
    StackTraceFrame frame("kxl_Script_file_bin_read_string", 0);
    const RValue file = Argument(argc, args, 0);
    const int length = int(Integer(Argument(argc, args, 1)));
    const bool reversed = Flag(argc, args, 2);
    const double start = Real(Stmt_Builtin(g_fn_file_bin_position, self, {file}));
    std::string text;
    for (int n = 0; n < length; ++n) {
        const int i = reversed ? length - 1 - n : n;
        Stmt_Builtin(g_fn_file_bin_seek, self, {file, RValue(start + i)});
        const RValue byte = Stmt_Builtin(g_fn_file_bin_read_byte, self, {file});
        const RValue character = Stmt_Builtin(g_fn_chr, self, {byte});
        text += Stmt_TextOf(&character);
    }
    Stmt_Builtin(g_fn_file_bin_seek, self, {file, RValue(start + length)});
    result = Stmt_Text(text);
    return result;
}

// The bytes gather in a list in weight order whichever order the file
// holds them in, and are then put together lowest first.
RValue& kxl_Script_file_bin_read_number(CInstance* self, CInstance* other, RValue& result, int argc, RValue** args) {
    StackTraceFrame frame("kxl_Script_file_bin_read_number", 0);
    const RValue file = Argument(argc, args, 0);
    const int width = int(Integer(Argument(argc, args, 1)));
    const bool lowFirst = Flag(argc, args, 2);
    const double start = Real(Stmt_Builtin(g_fn_file_bin_position, self, {file}));
    const RValue list = Stmt_Builtin(g_fn_ds_list_create, self, {});
    for (int n = 0; n < width; ++n) {
        const int i = lowFirst ? n : width - 1 - n;
        Stmt_Builtin(g_fn_file_bin_seek, self, {file, RValue(start + i)});
        Stmt_Builtin(g_fn_ds_list_add, self, {list, Stmt_Builtin(g_fn_file_bin_read_byte, self, {file})});
    }
    RValue value(0.0);
    for (int k = 0; k < width; ++k) {
        const RValue byte = Stmt_Builtin(g_fn_ds_list_find_value, self, {list, RValue(k)});
        value = Stmt_Call(kxl_Script_byte_to_number, self, other, {value, byte, RValue(k)});
    }
    Stmt_Builtin(g_fn_ds_list_destroy, self, {list});
    Stmt_Builtin(g_fn_file_bin_seek, self, {file, RValue(start + width)});
    result = value;
    return result;
}
