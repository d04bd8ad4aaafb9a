// The date_* builtins: arguments in, calendar conversions of date_time.h,
// answers out. A date the library cannot take apart gives each builtin's
// stated fallback rather than an error.
#include <locale.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <ctime>

#include "runtime/core/error_report.h"
#include "runtime/core/value.h"
#include "runtime/lib/date_time.h"
#include "runtime/script/arg_getters.h"
#include "runtime/script/builtin_registry.h"

namespace {

using Args = BuiltinArgs;

// A time_t counts whole seconds, so the date made here carries no fraction of a second.
BUILTIN_ROUTINE(F_date_current_datetime) {
    result = Date_FromSeconds((int64_t)std::time(nullptr));
}

// The six fields are turned into one count of seconds first, and the range is judged on that
// integer before it becomes a date. When the range check fails, the error is reported and result
// is not written here.
BUILTIN_ROUTINE(F_date_create_datetime) {
    Args a{argc, args};
    const int32_t year = a.Int32(0), month = a.Int32(1), day = a.Int32(2), hour = a.Int32(3), minute = a.Int32(4),
                  second = a.Int32(5);
    const int64_t seconds = Date_SecondsOfParts(year, month, day, hour, minute, second);
    if (!Date_SecondsInRange(seconds))
        return Error_Report("invalid date conversion - dates earlier than 1 Jan 1970 will be incorrect");
    result = Date_FromSeconds(seconds);
}

BUILTIN_ROUTINE(F_date_valid_datetime) {
    // Unlike date_create_datetime, this builds no date and reports no error: the answer comes from
    // comparing the fields alone.
    Args a{argc, args};
    int year = a.Int32(0), month = a.Int32(1), day = a.Int32(2), hour = a.Int32(3), minute = a.Int32(4),
        second = a.Int32(5);
    // The order of the tests matters: && stops at the first failure, so Date_DaysInMonth is asked
    // only about a month already known to be 1 to 12. 30 February fails on the day test, and a
    // second of 60 fails too.
    bool valid = year >= 1970 && month >= 1 && month <= 12 && day >= 1 && day <= Date_DaysInMonth(year, month) &&
                 hour >= 0 && hour <= 23 && minute >= 0 && minute <= 59 && second >= 0 && second <= 59;
    result = valid ? 1.0 : 0.0;
}

// Adds amount to one field (0 year .. 5 second; days multiplied for weeks).
template <int field, int multiplier>
BUILTIN_ROUTINE(F_DateInc) {
    // Field 2 with multiplier 7 is the week form: adding 2 weeks adds 14 to the day of the month.
    // Days past the end of a month, or months past December, are left for Date_Together to carry.
    Args a{argc, args};
    double date = a.Real(0);
    // Widened before multiplying, because a 32-bit amount times 7 can exceed 32 bits.
    int64_t amount = (int64_t)a.Int32(1) * multiplier;
    std::tm fields;
    double made;
    // Set up front so that every early return below, and a failing Date_Together, answers -1.
    result = -1.0;
    if (!Date_Apart(date, &fields)) return;
    // The order of this array is the numbering of the field template argument; the registrations
    // at the end rely on it.
    int* targets[6] = {&fields.tm_year, &fields.tm_mon, &fields.tm_mday, &fields.tm_hour, &fields.tm_min, &fields.tm_sec};
    // Worked in 64 bits: a second, minute or hour count beyond the int range
    // carries into the next larger field (the library would normalise it the
    // same way); a field still beyond the range is a date no calendar holds.
    int64_t values[6];
    for (int i = 0; i < 6; ++i) values[i] = *targets[i];
    values[field] += amount;
    // The first three bases are placeholders that are never divided by, because the carry loop
    // stops at index 3. Months and years have no fixed length to divide by, so days and months are
    // not carried here.
    static const int64_t bases[6] = {0, 0, 0, 24, 60, 60};
    // Runs from seconds up to hours so that a carry into minutes or hours is itself checked next.
    // Adding 2147483647 seconds to a time at 30 seconds gives 2147483677: 35791394 minutes are
    // carried and 37 seconds stay.
    for (int i = 5; i >= 3; --i) {
        // A value that fits an int is left as it is, even when it is beyond 59 or 23.
        if (values[i] >= INT_MIN && values[i] <= INT_MAX) continue;
        values[i - 1] += values[i] / bases[i];
        values[i] %= bases[i];
    }
    for (int i = 0; i < 6; ++i) {
        // Catches what could not be carried, such as 400000000 weeks, which is 2800000000 days:
        // the answer stays -1 rather than a wrapped number.
        if (values[i] < INT_MIN || values[i] > INT_MAX) return;
        *targets[i] = (int)values[i];
    }
    if (Date_Together(&fields, &made)) result = made;
}

// The field numbers are those of F_DateInc, with 6 added for the weekday.
template <int field>
BUILTIN_ROUTINE(F_DateGet) {
    std::tm f;
    result = -1.0;
    if (!Date_Apart(Args{argc, args}.Real(0), &f)) return;
    // std::tm counts years from 1900 and months from 0, so both are shifted to the usual numbers;
    // the weekday stays 0 for Sunday. A tm_year of 124 and tm_mon of 0 answer 2024 and 1.
    int values[7] = {1900 + f.tm_year, f.tm_mon + 1, f.tm_mday, f.tm_hour, f.tm_min, f.tm_sec, f.tm_wday};
    result = (double)values[field];
}

// dayOffset is added to the day of the month unchecked against the month's length, so 31 January
// with an offset of 1 is passed on as day 32. The day and week builtins pass 1, the hour, minute
// and second ones 0.
int64_t SecondsOfYear(const std::tm& f, int dayOffset) {
    return Date_GetSecondsOfYear(1900 + f.tm_year, f.tm_mon + 1, f.tm_mday + dayOffset, f.tm_hour, f.tm_min, f.tm_sec);
}

BUILTIN_ROUTINE(F_date_get_day_of_year) {
    std::tm f;
    result = 0.0;
    // The integer division drops the time of day, leaving whole days.
    if (Date_Apart(Args{argc, args}.Real(0), &f)) result = (double)(SecondsOfYear(f, 1) / 86400);
}

// The divisor is the unit's length in seconds, and part units are dropped: 7199 seconds with
// divisor 3600 answer 1.
template <int divisor>
BUILTIN_ROUTINE(F_DateOfYear) {
    std::tm f;
    result = 0.0;
    if (Date_Apart(Args{argc, args}.Real(0), &f)) result = (double)(SecondsOfYear(f, 0) / divisor);
}

BUILTIN_ROUTINE(F_date_get_week) {
    std::tm f;
    result = -1.0;
    // Weeks are plain groups of seven days counted from the start of the year, not calendar weeks
    // tied to a weekday: a day count of 6 gives 0, and 10 gives 1.
    if (Date_Apart(Args{argc, args}.Real(0), &f)) result = std::floor((double)(SecondsOfYear(f, 1) / 86400) / 7.0);
}

// Works on the date numbers directly, whose unit is the day, so there is no taking apart and no
// fallback value. The absolute difference makes the argument order irrelevant.
template <int which>
BUILTIN_ROUTINE(F_DateSpan) {
    Args a{argc, args};
    double first = a.Real(0);
    double days = std::fabs(first - a.Real(1));
    // Units per day, from years to seconds. Years and months use an average year of 365.25 days
    // (1/365.25 and 12/365.25), so their spans are fractions, not calendar counts. Dates 1.5 days
    // apart give 36 hours or 2160 minutes.
    static const double factors[7] = {0.0027378507871321013, 0.03285420944558522, 1.0 / 7.0, 1.0, 24.0, 1440.0, 86400.0};
    result = days * factors[which];
}

// Equality is exact, with no tolerance. A NaN on either side fails both tests and gives -1.
double Sign(double a, double b) { return a == b ? 0.0 : a > b ? 1.0 : -1.0; }

BUILTIN_ROUTINE(F_date_compare_datetime) {
    Args a{argc, args};
    double first = a.Real(0);
    result = Sign(first, a.Real(1));
}

// Dates that cannot be taken apart compare by their plain values.
template <bool dateKey>
BUILTIN_ROUTINE(F_DateCompareKey) {
    Args a{argc, args};
    double d1 = a.Real(0), d2 = a.Real(1);
    std::tm f1, f2;
    // Both dates must come apart; if one does not, neither key is used, so a key is never weighed
    // against a plain value.
    if (!Date_Apart(d1, &f1) || !Date_Apart(d2, &f2)) {
        result = Sign(d1, d2);
        return;
    }
    auto key = [](const std::tm& f) {
        // The time key is the second of the day, so 01:02:03 becomes 3723 whatever the date. The
        // date key leaves the time out, so two moments of the same day compare equal.
        return dateKey ? (double)(f.tm_year + 1900) * 366 + (f.tm_mon + 1) * 31 + f.tm_mday
                       : (double)f.tm_hour * 3600 + f.tm_min * 60 + f.tm_sec;
    };
    result = Sign(key(f1), key(f2));
}

BUILTIN_ROUTINE(F_date_date_of) {
    std::tm f;
    double made;
    result = -1.0;
    if (!Date_Apart(Args{argc, args}.Real(0), &f)) return;
    // Midnight is set on the separated fields, not by rounding the date number, so it is midnight
    // of the day Date_Apart found.
    f.tm_sec = f.tm_min = f.tm_hour = 0;
    if (Date_Together(&f, &made)) result = made;
}

BUILTIN_ROUTINE(F_date_time_of) {
    std::tm f;
    double made;
    result = -1.0;
    if (!Date_Apart(Args{argc, args}.Real(0), &f)) return;
    // Moves the time of day onto 1 January 1970. tm_year counts from 1900, hence 70, and that day
    // was a Thursday, hence weekday 4.
    f.tm_year = 70;
    f.tm_mon = 0;
    f.tm_mday = 1;
    f.tm_wday = 4;
    f.tm_yday = 0;
    if (Date_Together(&f, &made)) result = made;
}

template <int which>
BUILTIN_ROUTINE(F_DateString) {
    std::tm f;
    // The fallback is a text here, not a number, so callers can always treat the answer as a
    // string.
    if (!Date_Apart(Args{argc, args}.Real(0), &f)) return RValue_SetString(&result, "invalid time");
    // In order: date with time, date alone, time alone.
    static const char* const formats[3] = {"%c", "%x", "%X"};
    char text[1024];
    // The user's own way of writing dates, read once, without ever changing
    // the process locale (which would change how every thread reads and
    // writes numbers while it lasted).
    static const locale_t userTime = [] {
        // When the first locale cannot be made, the plain "C" one is tried; if that fails too, the
        // null result sends the call below to std::strftime.
        locale_t made = newlocale(LC_TIME_MASK, "", (locale_t)0);
        return made ? made : newlocale(LC_TIME_MASK, "C", (locale_t)0);
    }();
    size_t n = userTime ? strftime_l(text, sizeof text, formats[which], &f, userTime)
                        : std::strftime(text, sizeof text, formats[which], &f);
    // strftime returns 0 when the text does not fit and leaves the buffer's content unspecified,
    // so ending the text at n turns that case into an empty string.
    text[n] = 0;
    RValue_SetString(&result, text);
}

BUILTIN_ROUTINE(F_date_days_in_month) {
    std::tm f;
    result = 0.0;
    if (Date_Apart(Args{argc, args}.Real(0), &f)) result = (double)Date_DaysInMonth(f.tm_year + 1900, f.tm_mon + 1);
}

BUILTIN_ROUTINE(F_date_days_in_year) {
    std::tm f;
    result = 365.0;
    // f is filled only when Date_Apart succeeds, so it must stay the left operand. A date that
    // cannot be taken apart counts as an ordinary year of 365 days.
    if (Date_Apart(Args{argc, args}.Real(0), &f) && Date_IsLeapYear(f.tm_year + 1900)) result = 366.0;
}

BUILTIN_ROUTINE(F_date_leap_year) {
    std::tm f;
    result = 0.0;
    if (Date_Apart(Args{argc, args}.Real(0), &f) && Date_IsLeapYear(f.tm_year + 1900)) result = 1.0;
}

BUILTIN_ROUTINE(F_date_is_today) {
    std::tm f;
    result = 0.0;
    if (!Date_Apart(Args{argc, args}.Real(0), &f)) return;
    std::tm now = Date_GetCurrentTm();
    // The year has to match too, since tm_yday starts again each year.
    if (f.tm_year == now.tm_year && f.tm_mon == now.tm_mon && f.tm_yday == now.tm_yday) result = 1.0;
}

BUILTIN_ROUTINE(F_date_set_timezone) {
    // One global switch for the whole process: any nonzero argument turns UTC on, and dates
    // handled afterwards follow it.
    g_DateUseUtc = Args{argc, args}.Int32(0) != 0;
    result = 0.0;
}

BUILTIN_ROUTINE(F_date_get_timezone) { result = g_DateUseUtc ? 1.0 : 0.0; }

}  // namespace

// The template arguments choose the field, unit or format by position in the arrays above, so
// reordering one of those arrays silently changes what these names answer. The third argument
// equals the number of arguments the routine reads.
void Date_RegisterBuiltins() {
    Code_Function_Add("date_current_datetime", F_date_current_datetime, 0, 0);
    Code_Function_Add("date_create_datetime", F_date_create_datetime, 6, 0);
    Code_Function_Add("date_valid_datetime", F_date_valid_datetime, 6, 0);
    Code_Function_Add("date_inc_year", F_DateInc<0, 1>, 2, 0);
    Code_Function_Add("date_inc_month", F_DateInc<1, 1>, 2, 0);
    Code_Function_Add("date_inc_week", F_DateInc<2, 7>, 2, 0);
    Code_Function_Add("date_inc_day", F_DateInc<2, 1>, 2, 0);
    Code_Function_Add("date_inc_hour", F_DateInc<3, 1>, 2, 0);
    Code_Function_Add("date_inc_minute", F_DateInc<4, 1>, 2, 0);
    Code_Function_Add("date_inc_second", F_DateInc<5, 1>, 2, 0);
    Code_Function_Add("date_get_year", F_DateGet<0>, 1, 0);
    Code_Function_Add("date_get_month", F_DateGet<1>, 1, 0);
    Code_Function_Add("date_get_week", F_date_get_week, 1, 0);
    Code_Function_Add("date_get_day", F_DateGet<2>, 1, 0);
    Code_Function_Add("date_get_hour", F_DateGet<3>, 1, 0);
    Code_Function_Add("date_get_minute", F_DateGet<4>, 1, 0);
    Code_Function_Add("date_get_second", F_DateGet<5>, 1, 0);
    Code_Function_Add("date_get_weekday", F_DateGet<6>, 1, 0);
    Code_Function_Add("date_get_day_of_year", F_date_get_day_of_year, 1, 0);
    Code_Function_Add("date_get_hour_of_year", F_DateOfYear<3600>, 1, 0);
    Code_Function_Add("date_get_minute_of_year", F_DateOfYear<60>, 1, 0);
    Code_Function_Add("date_get_second_of_year", F_DateOfYear<1>, 1, 0);
    Code_Function_Add("date_year_span", F_DateSpan<0>, 2, 0);
    Code_Function_Add("date_month_span", F_DateSpan<1>, 2, 0);
    Code_Function_Add("date_week_span", F_DateSpan<2>, 2, 0);
    Code_Function_Add("date_day_span", F_DateSpan<3>, 2, 0);
    Code_Function_Add("date_hour_span", F_DateSpan<4>, 2, 0);
    Code_Function_Add("date_minute_span", F_DateSpan<5>, 2, 0);
    Code_Function_Add("date_second_span", F_DateSpan<6>, 2, 0);
    Code_Function_Add("date_compare_datetime", F_date_compare_datetime, 2, 0);
    Code_Function_Add("date_compare_date", F_DateCompareKey<true>, 2, 0);
    Code_Function_Add("date_compare_time", F_DateCompareKey<false>, 2, 0);
    Code_Function_Add("date_date_of", F_date_date_of, 1, 0);
    Code_Function_Add("date_time_of", F_date_time_of, 1, 0);
    Code_Function_Add("date_datetime_string", F_DateString<0>, 1, 0);
    Code_Function_Add("date_date_string", F_DateString<1>, 1, 0);
    Code_Function_Add("date_time_string", F_DateString<2>, 1, 0);
    Code_Function_Add("date_days_in_month", F_date_days_in_month, 1, 0);
    Code_Function_Add("date_days_in_year", F_date_days_in_year, 1, 0);
    Code_Function_Add("date_leap_year", F_date_leap_year, 1, 0);
    Code_Function_Add("date_is_today", F_date_is_today, 1, 0);
    Code_Function_Add("date_set_timezone", F_date_set_timezone, 1, 0);
    Code_Function_Add("date_get_timezone", F_date_get_timezone, 0, 0);
}
