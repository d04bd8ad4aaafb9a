// The calendar's builtin variables: current_year, current_month (1..12),
// current_day, current_weekday (0 is Sunday), current_hour, current_minute
// and current_second, read from the current time in the date module's
// time-zone setting.
#include <ctime>

#include "runtime/lib/date_time.h"
#include "runtime/script/builtin_results.h"
#include "runtime/script/builtin_variable.h"

namespace {

template <int std::tm::*Field, int Offset>
bool GV_CalendarField(CInstance*, int, RValue* result) {
    return BuiltinResult_Number(result, Date_GetCurrentTm().*Field + Offset);
}

const BuiltinVariableBinding kDateVariables[] = {
    {"current_year", GV_CalendarField<&std::tm::tm_year, 1900>, nullptr},
    {"current_month", GV_CalendarField<&std::tm::tm_mon, 1>, nullptr},
    {"current_day", GV_CalendarField<&std::tm::tm_mday, 0>, nullptr},
    {"current_weekday", GV_CalendarField<&std::tm::tm_wday, 0>, nullptr},
    {"current_hour", GV_CalendarField<&std::tm::tm_hour, 0>, nullptr},
    {"current_minute", GV_CalendarField<&std::tm::tm_min, 0>, nullptr},
    {"current_second", GV_CalendarField<&std::tm::tm_sec, 0>, nullptr},
};

}  // namespace

void Date_BindVariables() {
    Variable_BuiltIn_Bind(kDateVariables);
}
