// Text operations behind the string builtins. Positions are 1-based counts of
// code points; out-of-range positions clamp instead of failing. Every function
// takes zero-terminated UTF-8 and never reads past its terminating zero.
#pragma once

#include <string>
#include <vector>

struct RValueArray;

int String_Pos(const char* needle, const char* text, int startPos);        // startPos 1 = from the start
int String_LastPos(const char* needle, const char* text, int startPos);    // startPos < 0: from the end
int String_Count(const char* needle, const char* text);
std::string String_Copy(const char* text, int index, int count);
std::string String_Delete(const char* text, int index, int count);
std::string String_Insert(const char* insert, const char* text, int index);
// Where String_Insert puts its text: the start for an index below 1, the end
// for one past the last character.
const char* String_InsertPoint(const char* text, int index);
std::string String_Replace(const char* text, const char* needle, const char* replacement, bool all);
std::string String_Repeat(const char* text, int count);
std::string String_CharAt(const char* text, int index);
double String_OrdAt(const char* text, int index);
int String_ByteAt(const char* text, int pos);
std::string String_ChangeCase(const char* text, bool upper);
// mode 0 letters, 1 digits, 2 letters and digits.
std::string String_Filter(const char* text, int mode);
bool String_StartsWith(const char* text, const char* prefix);
bool String_EndsWith(const char* text, const char* suffix);
// Trims white space at the start and/or end.
std::string String_TrimSpace(const char* text, bool start, bool end);
// Byte offset after the leading set texts, or -1 when an element is not a string.
int String_TrimStartBySet(const char* text, const RValueArray* set);
// Byte length once trailing set texts are cut, or -1 when an element is not a string.
int String_TrimEndBySet(const char* text, int length, const RValueArray* set);
std::string String_HashToNewline(const char* text);
std::string String_FormatNumber(double value, int total, int decimals);
// Each placeholder "{k}" for k below the count of texts is replaced by text k;
// replaced texts are never scanned again; every other brace stays.
std::string String_FormatPlaceholders(const char* format, const std::vector<std::string>& texts);
// The pieces of string_split and string_split_ext.
std::vector<std::string> String_Split(const char* text, const std::vector<std::string>& delimiters, bool removeEmpty,
                                      int maxSplits);
