#include "runtime/lib/date_time.h"

#include <cerrno>
#include <cmath>

bool g_DateUseUtc = false;

int64_t Date_ToSeconds(double date) { return (int64_t)((date - 25569.0) * 86400.0); }

double Date_FromSeconds(int64_t seconds) { return ((double)seconds + 0.5) / 86400.0 + 25569.0; }

bool Date_Apart(double date, std::tm* fields) {
    const double seconds = (date - 25569.0) * 86400.0;
    // Compared as a double first: a NaN or a number past int64 converts to nothing.
    if (!(seconds > -1.0 && seconds < double(kDateLastSecond) + 1.0)) return false;
    const std::time_t t = (std::time_t)Date_ToSeconds(date);
    if (!Date_SecondsInRange(t)) return false;
    return (g_DateUseUtc ? gmtime_r(&t, fields) : localtime_r(&t, fields)) != nullptr;
}

bool Date_Together(std::tm* fields, double* date) {
    fields->tm_isdst = -1;
    errno = 0;
    const std::time_t t = g_DateUseUtc ? timegm(fields) : std::mktime(fields);
    // -1 is also one second before 1970, outside the range either way.
    if (t == (std::time_t)-1 || !Date_SecondsInRange(t)) return false;
    *date = Date_FromSeconds((int64_t)t);
    return true;
}

namespace {

// Days from 1 January 1970 to the first of a month of the proleptic
// Gregorian calendar (month 1-12), for any 64-bit year the parts can make.
int64_t DaysToMonth(int64_t year, int64_t month) {
    year -= month <= 2;
    const int64_t era = (year >= 0 ? year : year - 399) / 400;
    const int64_t yearOfEra = year - era * 400;
    const int64_t dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5;
    const int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + dayOfEra - 719468;
}

}  // namespace

int64_t Date_SecondsOfParts(int32_t year, int32_t month, int32_t day, int32_t hour, int32_t minute, int32_t second) {
    const int64_t fullYear = year < 1900 ? 1900 : year;
    // The parts as UTC first: the zone moves an instant by less than a day,
    // so an instant that far outside the range is outside it in any zone,
    // and the library never sees parts it might not hold.
    const int64_t months = (int64_t)month - 1;
    const int64_t carried = months >= 0 ? months / 12 : -((11 - months) / 12);
    const int64_t utc = (DaysToMonth(fullYear + carried, months - carried * 12 + 1) + day - 1) * 86400 +
                        (int64_t)hour * 3600 + (int64_t)minute * 60 + second;
    if (utc < kDateFirstSecond - 2 * 86400 || utc > kDateLastSecond + 2 * 86400) return utc;
    std::tm fields{};
    fields.tm_year = (int)(fullYear - 1900);
    fields.tm_mon = (int)months;
    fields.tm_mday = day;
    fields.tm_hour = hour;
    fields.tm_min = minute;
    fields.tm_sec = second;
    fields.tm_isdst = -1;
    errno = 0;
    const std::time_t t = g_DateUseUtc ? timegm(&fields) : std::mktime(&fields);
    if (t == (std::time_t)-1 && errno == EOVERFLOW) return utc;
    return (int64_t)t;
}

std::tm Date_GetCurrentTm() {
    std::time_t now = std::time(nullptr);
    std::tm fields{};
    if (g_DateUseUtc)
        gmtime_r(&now, &fields);
    else
        localtime_r(&now, &fields);
    return fields;
}

bool Date_IsLeapYear(int year) { return year % 4 == 0 && (year % 400 == 0 || year % 100 != 0); }

int Date_DaysInMonth(int year, int month) {
    static const int days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12) return 0;
    return month == 2 && Date_IsLeapYear(year) ? 29 : days[month - 1];
}

int64_t Date_GetSecondsOfYear(int year, int month, int day, int hour, int minute, int second) {
    if (year < 0) return 0;
    int64_t days = 0;
    for (int m = 1; m < month && m <= 12; ++m) days += Date_DaysInMonth(year, m);
    return (days + day - 1) * 86400 + (int64_t)hour * 3600 + (int64_t)minute * 60 + second;
}
