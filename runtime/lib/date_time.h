// Dates as scripts see them: days since 30 December 1899 00:00 with the time
// of day as the fraction (25569 is 1 January 1970 00:00). Calendar fields are
// those of the C library's broken-down time, in local time or UTC as the
// module-level setting says at the moment of each conversion.
#pragma once

#include <cstdint>
#include <ctime>

extern bool g_DateUseUtc;

int64_t Date_ToSeconds(double date);
double Date_FromSeconds(int64_t seconds);
// Calendar fields of a date; false when the library cannot convert it.
bool Date_Apart(double date, std::tm* fields);
// A date from fields (normalised by the library, daylight saving decided by
// it); false when the library cannot put them together.
bool Date_Together(std::tm* fields, double* date);
std::tm Date_GetCurrentTm();
bool Date_IsLeapYear(int year);
int Date_DaysInMonth(int year, int month);  // month 1..12
int64_t Date_GetSecondsOfYear(int year, int month, int day, int hour, int minute, int second);

// Registers the date_* builtins; the miscellaneous module calls it at its place.
void Date_RegisterBuiltins();
// Binds the current_* builtin variables (the library's install).
void Date_BindVariables();
