// The printable form of every kind of value, written into a growable text of
// three caller-owned variables: the write position (at the NUL), the start and
// the capacity in bytes. A piece that does not fit grows the capacity to the
// larger of twice the capacity and the used length + the piece + 2.
//
// PrintGuard holds the arrays and structs whose printing is under way, so a
// container inside itself prints a warning instead of recursing for ever.
#pragma once

#include <cstddef>
#include <string>

struct RValue;

void RValue_AppendText(char** position, char** start, int* capacity, const RValue* value);
// The printable form of a value as a text of its own: a string's own text
// unquoted, every other kind as RValue_AppendText writes it.
std::string RValue_ToText(const RValue* value);
// A number's printable form, as RValue_AppendText writes it, into `text` of
// PRINTED_NUMBER_SIZE bytes (the longest, a huge number with two decimals, fits);
// its length, with no NUL after it. For those who compare a number's text
// with one they hold before they make a text of their own.
constexpr size_t PRINTED_NUMBER_SIZE = 400;
size_t RValue_NumberText(double number, char* text);
void RValue_AppendCText(char** position, char** start, int* capacity, const char* text);

// The guard is ordered by address; Enter gives the position for Leave.
// Entries leave in the reverse order of entry.
int PrintGuard_Enter(const void* address);
bool PrintGuard_Contains(const void* address);
void PrintGuard_Leave(int position, const void* address);

// A struct's own text method printing its members: for the scope the struct
// is in the guard (entered unless already there) and counts as a container,
// so member strings are quoted and a member that leads back to the struct is
// seen as recursive. A scope opened outside any print starts a fresh guard.
class PrintContainerScope {
public:
    explicit PrintContainerScope(const void* address);
    ~PrintContainerScope();
    PrintContainerScope(const PrintContainerScope&) = delete;
    PrintContainerScope& operator=(const PrintContainerScope&) = delete;

private:
    const void* m_address;
    int m_position;
};
