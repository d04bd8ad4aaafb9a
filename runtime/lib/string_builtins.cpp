// Bindings of the string builtins: they read arguments with the getters, call
// the text operations and store a new string (or number, bool, array) result.
#include "runtime/lib/string_builtins.h"

#include <climits>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "runtime/core/array.h"
#include "runtime/core/error_report.h"
#include "runtime/core/string_set.h"
#include "runtime/core/value.h"
#include "runtime/core/value_print.h"
#include "runtime/lib/array_range.h"
#include "runtime/lib/string_ops.h"
#include "runtime/lib/utf8.h"
#include "runtime/script/arg_getters.h"
#include "runtime/script/vm_interp.h"

namespace {

// The text goes on as a plain C string, so a zero byte inside it ends the stored result there.
void SetText(RValue& result, const std::string& text) { RValue_SetString(&result, text.c_str()); }

void SetArrayOfTexts(RValue& result, const std::vector<std::string>& pieces) {
    RValue list;
    list.pArray = Array_New();
    list.pArray->m_ownerToken = g_CurrentArrayOwner;
    list.flags = 0;
    list.kind = VALUE_ARRAY;
    // From the last index down, so the element buffer is allocated once.
    for (int i = (int)pieces.size() - 1; i >= 0; --i) {
        RValue piece;
        RValue_SetString(&piece, pieces[(size_t)i].c_str());
        RValue_StoreArrayElement(&list, &piece, nullptr, i);
    }
    result = list;
}

// Hands the element to the argument getter as an argument list of one, so elements turn into text
// as arguments do. The index is not checked here: i must lie within 0 to m_length - 1.
std::string TextOfElement(RValueArray* array, int i) {
    RValue* element = &array->m_elements[i];
    return QVGetString(element, 0);
}

// Operations on the span of arguments 1 (index) and 2 (count) of the text of
// argument 0. The arguments are read in order, so a fault is told in that order.
template <std::string (*Op)(const char*, int, int)>
void SetTextOfSpan(RValue& result, int argc, RValue* args) {
    BuiltinArgs a{argc, args};
    const char* text = a.String(0);
    SetText(result, Op(text, a.Int32(1), a.Int32(2)));
}

}  // namespace

BUILTIN_ROUTINE(F_string) {
    // Called without any argument: the empty text.
    if (argc < 1) return SetText(result, "");
    // Later arguments matter when the first is a string; after a first argument of another kind
    // they are ignored.
    if (argc > 1 && args[0].Kind() == VALUE_STRING) {
        std::vector<std::string> texts;
        // Argument 1 becomes text 0 and so fills "{0}": the format "{0}/{1}" with "a" and "b"
        // gives "a/b".
        for (int i = 1; i < argc; ++i) texts.emplace_back(QVGetString(args, i));
        return SetText(result, String_FormatPlaceholders(args[0].CStrOrEmpty(), texts));
    }
    SetText(result, RValue_ToText(&args[0]));
}

BUILTIN_ROUTINE(F_string_ext) {
    if (argc < 1 || args[0].Kind() != VALUE_STRING) return Error_Report("string_ext :: argument 0 is not a string");
    std::vector<std::string> texts;
    if (argc > 1) {
        if (args[1].Kind() != VALUE_ARRAY) return Error_Report("string_ext :: argument 1 is not an array");
        RValueArray* array = args[1].pArray;
        // A null array pointer counts as no elements; without texts the format comes back
        // unchanged, braces included.
        for (int i = 0; array && i < array->m_length; ++i) texts.push_back(TextOfElement(array, i));
    }
    SetText(result, String_FormatPlaceholders(args[0].CStrOrEmpty(), texts));
}

BUILTIN_ROUTINE(F_string_format) {
    BuiltinArgs a{argc, args};
    if (argc > 0 && args[0].kind == VALUE_STRING) return SetText(result, args[0].CStrOrEmpty());
    SetText(result, String_FormatNumber(a.Real(0), a.Int32(1), a.Int32(2)));
}

BUILTIN_ROUTINE(F_chr) {
    uint32_t code = (uint32_t)BuiltinArgs{argc, args}.Int32(0);
    // Four bytes for the longest UTF-8 sequence and one for the terminator, which the zero fill
    // supplies: code 233 leaves C3 A9 and zeros. Code 0 gives an empty text.
    char buffer[5] = {};
    char* cursor = buffer;
    if (code != 0) utf8_put_char(&cursor, code);
    RValue_SetString(&result, buffer);
}

BUILTIN_ROUTINE(F_ansi_char) {
    // Keeps the low eight bits: 321 becomes 65, "A", and 256 becomes 0, an empty text. Values from
    // 128 to 255 are stored as one raw byte.
    char buffer[2] = {(char)(BuiltinArgs{argc, args}.Int32(0) & 0xFF), 0};
    RValue_SetString(&result, buffer);
}

BUILTIN_ROUTINE(F_ord) {
    result = (double)utf8_peek_char(BuiltinArgs{argc, args}.String(0));
}

BUILTIN_ROUTINE(F_string_length) {
    result = (double)utf8_strlen(BuiltinArgs{argc, args}.String(0));
}

BUILTIN_ROUTINE(F_string_byte_length) {
    result = (double)std::strlen(BuiltinArgs{argc, args}.String(0));
}

BUILTIN_ROUTINE(F_string_pos) {
    BuiltinArgs a{argc, args};
    const char* needle = a.String(0);
    result = (double)String_Pos(needle, a.String(1), 1);
}

BUILTIN_ROUTINE(F_string_pos_ext) {
    BuiltinArgs a{argc, args};
    const char* needle = a.String(0);
    const char* text = a.String(1);
    int start = a.Int32(2);
    // A negative start is answered with 0 without a search. A start of 0 searches from the first
    // character, since String_Pos skips ahead only for starts above 1.
    result = start < 0 ? 0.0 : (double)String_Pos(needle, text, start);
}

BUILTIN_ROUTINE(F_string_last_pos) {
    BuiltinArgs a{argc, args};
    const char* needle = a.String(0);
    result = (double)String_LastPos(needle, a.String(1), -1);
}

BUILTIN_ROUTINE(F_string_last_pos_ext) {
    BuiltinArgs a{argc, args};
    const char* needle = a.String(0);
    const char* text = a.String(1);
    int start = a.Int32(2);
    // Zero and negative starts have to be caught here, because String_LastPos takes a negative
    // start to mean the end of the text.
    result = start <= 0 ? 0.0 : (double)String_LastPos(needle, text, start);
}

BUILTIN_ROUTINE(F_string_count) {
    BuiltinArgs a{argc, args};
    const char* needle = a.String(0);
    result = (double)String_Count(needle, a.String(1));
}

BUILTIN_ROUTINE(F_string_copy) {
    SetTextOfSpan<String_Copy>(result, argc, args);
}

BUILTIN_ROUTINE(F_string_char_at) {
    BuiltinArgs a{argc, args};
    const char* text = a.String(0);
    SetText(result, String_CharAt(text, a.Int32(1)));
}

BUILTIN_ROUTINE(F_string_ord_at) {
    BuiltinArgs a{argc, args};
    const char* text = a.String(0);
    result = String_OrdAt(text, a.Int32(1));
}

BUILTIN_ROUTINE(F_string_byte_at) {
    BuiltinArgs a{argc, args};
    const char* text = a.String(0);
    result = (double)String_ByteAt(text, a.Int32(1));
}

BUILTIN_ROUTINE(F_string_set_byte_at) {
    BuiltinArgs a{argc, args};
    std::string text = a.String(0);
    int pos = a.Int32(1);
    int byte = a.Int32(2);
    // Positions are 1-based bytes, not characters. An empty text has size 0, so each position is
    // refused.
    if (pos < 1 || (size_t)pos > text.size()) return Error_Report("string_set_byte_at : index beyond end of string");
    text[(size_t)pos - 1] = (char)(byte & 0xFF);
    // A zero byte ends the text there, as it does everywhere.
    RValue_SetString(&result, text.c_str());
}

BUILTIN_ROUTINE(F_string_delete) {
    SetTextOfSpan<String_Delete>(result, argc, args);
}

BUILTIN_ROUTINE(F_string_insert) {
    BuiltinArgs a{argc, args};
    const char* insert = a.String(0);
    const char* text = a.String(1);
    // The result is joined where it is kept: texts grown by inserts are long.
    const char* at = String_InsertPoint(text, a.Int32(2));
    // at points into text, so the last piece runs from there to the terminator: "X" put into "abc"
    // at 2 joins "a", "X" and "bc".
    RValue_SetStringOfPieces(&result, {std::string_view(text, size_t(at - text)), insert, at});
}

BUILTIN_ROUTINE(F_string_lower) {
    SetText(result, String_ChangeCase(BuiltinArgs{argc, args}.String(0), false));
}

BUILTIN_ROUTINE(F_string_upper) {
    SetText(result, String_ChangeCase(BuiltinArgs{argc, args}.String(0), true));
}

// The length check multiplies in 64 bits, so 100000 bytes repeated 100000 times count as
// 10000000000 instead of wrapping. It takes a negative count as 0, so that the cast cannot make it
// huge.
BUILTIN_ROUTINE(F_string_repeat) {
    BuiltinArgs a{argc, args};
    const char* text = a.String(0);
    int count = a.Int32(1);
    // Reported before gigabytes are built.
    if (Text_TooLong((uint64_t)std::strlen(text) * (uint64_t)(count > 0 ? count : 0))) return;
    SetText(result, String_Repeat(text, count));
}

BUILTIN_ROUTINE(F_string_letters) {
    SetText(result, String_Filter(BuiltinArgs{argc, args}.String(0), 0));
}

BUILTIN_ROUTINE(F_string_digits) {
    SetText(result, String_Filter(BuiltinArgs{argc, args}.String(0), 1));
}

BUILTIN_ROUTINE(F_string_lettersdigits) {
    SetText(result, String_Filter(BuiltinArgs{argc, args}.String(0), 2));
}

BUILTIN_ROUTINE(F_string_replace) {
    BuiltinArgs a{argc, args};
    // Text and needle are copied, so they stay valid whatever the later getter calls do.
    std::string text = a.String(0);
    std::string needle = a.String(1);
    SetText(result, String_Replace(text.c_str(), needle.c_str(), a.String(2), false));
}

BUILTIN_ROUTINE(F_string_replace_all) {
    BuiltinArgs a{argc, args};
    std::string text = a.String(0);
    std::string needle = a.String(1);
    SetText(result, String_Replace(text.c_str(), needle.c_str(), a.String(2), true));
}

BUILTIN_ROUTINE(F_string_hash_to_newline) {
    SetText(result, String_HashToNewline(BuiltinArgs{argc, args}.String(0)));
}

namespace {

// start and end say which sides are trimmed; name and countMessage are the
// builtin's own wording.
void Trim(RValue& result, int argc, RValue* args, bool start, bool end, const char* name, const char* countMessage) {
    // One argument trims white space, two trim the texts of an array. A wrong argument count is
    // reported before an argument is read.
    if (argc != 1 && argc != 2) return Error_Report("%s", countMessage);
    std::string text = QVGetString(args, 0);
    if (argc == 1) return SetText(result, String_TrimSpace(text.c_str(), start, end));
    RValueArray* set = QVGetArray(args, 1, false);
    if (!set) return;
    int from = 0;
    if (start) from = String_TrimStartBySet(text.c_str(), set);
    // The end is trimmed within what the start left over, so both sides cannot cut the same bytes:
    // "aba" with the set "ab", "ba" loses "ab" first, and the one byte left is too short for "ba".
    // A failed start passes -1 on and skips the end.
    int length = from < 0 ? -1 : (int)text.size() - from;
    if (end && length >= 0) length = String_TrimEndBySet(text.c_str() + from, length, set);
    if (from < 0 || length < 0) return Error_Report("%s :: argument1 should be an array of strings", name);
    SetText(result, text.substr((size_t)from, (size_t)length));
}

}  // namespace

BUILTIN_ROUTINE(F_string_trim_start) {
    Trim(result, argc, args, true, false, "string_trim_start",
         "string_trim_start:: function expects either 1 or 2 arguments");
}

BUILTIN_ROUTINE(F_string_trim_end) {
    Trim(result, argc, args, false, true, "string_trim_end",
         "string_trim_end :: function expects either 1 or 2 arguments");
}

BUILTIN_ROUTINE(F_string_trim) {
    Trim(result, argc, args, true, true, "string_trim", "string_trim :: function expects either 1 or 2 arguments");
}

BUILTIN_ROUTINE(F_string_starts_with) {
    BuiltinArgs a{argc, args};
    const char* text = a.String(0);
    result = String_StartsWith(text, a.String(1));
}

BUILTIN_ROUTINE(F_string_ends_with) {
    BuiltinArgs a{argc, args};
    const char* text = a.String(0);
    result = String_EndsWith(text, a.String(1));
}

namespace {

void SplitWith(RValue& result, int argc, RValue* args, const std::vector<std::string>& delimiters) {
    BuiltinArgs a{argc, args};
    bool removeEmpty = a.BoolOr(2, false);
    int maxSplits = a.Int32Or(3, 2147483647);
    bool anyDelimiter = false;
    for (const std::string& d : delimiters) anyDelimiter |= !d.empty();
    // A given limit of 0 or less, or a lone empty delimiter, means there is nothing to split at.
    // Several empty delimiters do not take this path; String_Split skips them.
    bool single = (a.Has(3) && maxSplits <= 0) || (delimiters.size() == 1 && !anyDelimiter);
    if (single) {
        RValue list;
        list.pArray = Array_New();
        list.pArray->m_ownerToken = g_CurrentArrayOwner;
        list.flags = 0;
        list.kind = VALUE_ARRAY;
        // The argument goes in as the value it is, without conversion: a number stays a number,
        // whereas the other path stores texts.
        RValue_StoreArrayElement(&list, &args[0], nullptr, 0);
        result = list;
        return;
    }
    SetArrayOfTexts(result, String_Split(a.String(0), delimiters, removeEmpty, maxSplits));
}

}  // namespace

BUILTIN_ROUTINE(F_string_split) {
    BuiltinArgs a{argc, args};
    std::vector<std::string> delimiters{a.StringOr(1, "")};
    SplitWith(result, argc, args, delimiters);
}

BUILTIN_ROUTINE(F_string_split_ext) {
    if (argc < 2 || args[1].Kind() != VALUE_ARRAY) return Error_Report("string_split_ext :: argument 1 is not an array");
    std::vector<std::string> delimiters;
    RValueArray* array = args[1].pArray;
    for (int i = 0; array && i < array->m_length; ++i) delimiters.push_back(TextOfElement(array, i));
    SplitWith(result, argc, args, delimiters);
}

namespace {

// Appends the texts of an array's range, with the delimiter between them.
void AppendRange(std::string& out, RValueArray* array, int argc, RValue* args, int first, const char* delimiter) {
    // first is the index of the argument that holds the offset; the length follows at first + 1.
    // Array_ResolveRange is told whether each is present, so a missing one differs from a given 0.
    BuiltinArgs a{argc, args};
    int length = array ? array->m_length : 0;
    ArrayRange range = Array_ResolveRange(length, a.Has(first), a.RealOr(first, 0), a.Has(first + 1),
                                          a.RealOr(first + 1, 0));
    for (int k = 0, i = range.start; k < range.count; ++k, i += range.step) {
        if (k > 0 && delimiter) out += delimiter;
        out += TextOfElement(array, i);
    }
}

}  // namespace

BUILTIN_ROUTINE(F_string_join) {
    std::string out;
    if (argc >= 2) {
        std::string delimiter = QVGetString(args, 0);
        for (int i = 1; i < argc; ++i) {
            if (i > 1) out += delimiter;
            out += QVGetString(args, i);
        }
    }
    SetText(result, out);
}

BUILTIN_ROUTINE(F_string_join_ext) {
    std::string out;
    if (argc >= 2) {
        if (args[1].Kind() != VALUE_ARRAY) return Error_Report("string_build_ext :: argument 1 is not an array");
        std::string delimiter = QVGetString(args, 0);
        AppendRange(out, args[1].pArray, argc, args, 2, delimiter.c_str());
    }
    SetText(result, out);
}

BUILTIN_ROUTINE(F_string_concat) {
    if (argc < 1) return Error_Report("string_concat :: needs at least 1 argument to operate on");
    std::string out;
    for (int i = 0; i < argc; ++i) out += QVGetString(args, i);
    SetText(result, out);
}

BUILTIN_ROUTINE(F_string_concat_ext) {
    if (argc < 1 || args[0].Kind() != VALUE_ARRAY) return Error_Report("string_build_ext :: argument 0 is not an array");
    std::string out;
    AppendRange(out, args[0].pArray, argc, args, 1, nullptr);
    SetText(result, out);
}

BUILTIN_ROUTINE(F_string_foreach) {
    BuiltinArgs a{argc, args};
    // A copy, as is the callee below, so the walk does not depend on what the callbacks do to the
    // arguments.
    std::string text = a.String(0);
    RValue* function = QVGetMethod(args, 1, self, other);
    if (!function) return;
    RValue callee = *function;
    // Byte offsets of every character, so backward walks step over them.
    std::vector<int> offsets;
    for (const char* p = text.c_str(); *p; p += utf8_char_span(p)) offsets.push_back((int)(p - text.c_str()));
    // n is taken before the end offset is added, so it is the count of characters. The extra entry
    // gives the last one an end: "aéb" has offsets 0, 1, 3 and then 4.
    int n = (int)offsets.size();
    offsets.push_back((int)text.size());
    // A positive start is 1-based, a negative one counts from the end, and 0 means the first
    // character. The outcome is a 0-based index clamped to 0 to n: with five characters 2 becomes
    // 1, -1 becomes 4, -9 becomes 0 and 9 becomes 5.
    int start = a.Int32Or(2, 1);
    if (start > 0) --start;
    if (start >= 0)
        start = std::min(start, n);
    else
        start = std::max(start + n, 0);
    int length = a.Has(3) ? a.Int32(3) : n;
    int step = 1;
    int count;
    if (length >= 0) {
        count = std::min(length, n - start);
    } else {
        step = -1;
        // A negative length walks backward over at most start + 1 characters, the start one
        // included. The negation is done in 64 bits because the lowest int has no positive
        // counterpart in an int.
        count = (int)std::min<int64_t>(-(int64_t)length, (int64_t)start + 1);
        // Index n is past the last character, so the walk begins one before it, and that step uses
        // up one of the count: with three characters, start 4 and length -2 make one call, for
        // character 3. On an empty text the count drops to 0.
        if (start == n && count > 0) {
            --start;
            --count;
        }
    }
    for (int k = 0, i = start; k < count; ++k, i += step) {
        RValue call[2];
        std::string character = text.substr((size_t)offsets[(size_t)i], (size_t)(offsets[(size_t)i + 1] - offsets[(size_t)i]));
        RValue_SetString(&call[0], character.c_str());
        // The 1-based position in the whole text, also when walking backward.
        call[1] = (double)(i + 1);
        RValue ignored;
        Method_Call(self, other, &ignored, &callee, 2, call);
    }
}

#include "runtime/lib/math_builtins.h"

#define ORVENA_STRING_ROW(name) {#name, F_##name},
// The same name list declares the routines in the header and fills this table with rows such as
// {"chr", F_chr}. A name added there needs a definition here for the program to link.
const MathBuiltinRow g_MathStringBuiltins[] = {ORVENA_STRING_BUILTINS(ORVENA_STRING_ROW)};
const int g_MathStringBuiltinCount = (int)(sizeof g_MathStringBuiltins / sizeof g_MathStringBuiltins[0]);
