#include "runtime/lib/date_time.h"

#include <cmath>

bool g_DateUseUtc = false;

int64_t Date_ToSeconds(double date) { return (int64_t)((date - 25569.0) * 86400.0); }

double Date_FromSeconds(int64_t seconds) { return ((double)seconds + 0.5) / 86400.0 + 25569.0; }

bool Date_Apart(double date, std::tm* fields) {
    double seconds = (date - 25569.0) * 86400.0;
    // Beyond what time_t and the calendar can hold there is nothing to take apart.
    if (!(std::fabs(seconds) < 6.7e15)) return false;
    std::time_t t = (std::time_t)Date_ToSeconds(date);
    return (g_DateUseUtc ? gmtime_r(&t, fields) : localtime_r(&t, fields)) != nullptr;
}

bool Date_Together(std::tm* fields, double* date) {
    fields->tm_isdst = -1;
    std::time_t t = g_DateUseUtc ? timegm(fields) : std::mktime(fields);
    if (t == (std::time_t)-1) return false;
    *date = Date_FromSeconds((int64_t)t);
    return true;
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
