// Dates as scripts see them: days since 30 December 1899 00:00 with the time
// of day as the fraction (25569 is 1 January 1970 00:00). Calendar fields are
// those of the C library's broken-down time, in local time or UTC as the
// module-level setting says at the moment of each conversion.
#pragma once

#include <cstdint>
#include <ctime>

extern bool g_DateUseUtc;

// The instants the date builtins convert, in whole seconds since 1 January
// 1970 00:00:00 UTC: from that moment to 3001-01-19 07:59:59 UTC, the end of
// the 64-bit calendar conversion programs were first written against. Every
// conversion between dates and calendar fields keeps to it, whatever the C
// library beneath could take, so a date reads the same on every platform.
constexpr int64_t kDateFirstSecond = 0;
constexpr int64_t kDateLastSecond = 32536799999;
inline bool Date_SecondsInRange(int64_t seconds) { return seconds >= kDateFirstSecond && seconds <= kDateLastSecond; }

int64_t Date_ToSeconds(double date);
double Date_FromSeconds(int64_t seconds);
// Calendar fields of a date; false when its instant lies outside the range.
bool Date_Apart(double date, std::tm* fields);
// A date from fields (normalised by the library, daylight saving decided by
// it); false when the instant lies outside the range.
bool Date_Together(std::tm* fields, double* date);
// The instant of date_create_datetime's six parts (a year below 1900 counts
// as 1900; every part carries into the larger ones as mktime normalises
// them), worked in 64 bits whatever the parts, in the range or not. Callers
// decide what an instant outside the range gives.
int64_t Date_SecondsOfParts(int32_t year, int32_t month, int32_t day, int32_t hour, int32_t minute, int32_t second);
std::tm Date_GetCurrentTm();
bool Date_IsLeapYear(int year);
int Date_DaysInMonth(int year, int month);  // month 1..12
int64_t Date_GetSecondsOfYear(int year, int month, int day, int hour, int minute, int second);

// Registers the date_* builtins; the miscellaneous module calls it at its place.
void Date_RegisterBuiltins();
// Binds the current_* builtin variables (the library's install).
void Date_BindVariables();
