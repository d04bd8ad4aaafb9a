/*
 * Checks the date builtins, the current_* calendar variables and the debug message builtins. A
 * date is a real number counting days, in which 25569 is the start of 1970, so the tests add
 * fractions such as seconds / 86400 to move by less than a day. The date fixture switches the
 * module to UTC, which keeps expected fields independent of the machine's time zone. The message
 * tests put a recording console in place of the global runner console and compare the pieces it
 * was given.
 */
#include <climits>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

#include "runtime/lib/date_time.h"
#include "runtime/lib/tests/lib_fixture.h"
#include "runtime/script/builtin_variable.h"

namespace {

class DateBuiltins : public LibTest {
protected:
    void SetUp() override {
        LibTest::SetUp();
        Date_RegisterBuiltins();
        g_DateUseUtc = true;
    }
    // The flag is global to the process; false is the local-time setting, left for whatever runs
    // next.
    void TearDown() override {
        g_DateUseUtc = false;
        LibTest::TearDown();
    }
    // Builds the date with the builtin itself, so the tests using it also rest on
    // date_create_datetime. Left-out time parts mean midnight.
    double Make(int y, int mo, int d, int h = 0, int mi = 0, int s = 0) {
        return Number("date_create_datetime", {RValue(y), RValue(mo), RValue(d), RValue(h), RValue(mi), RValue(s)});
    }
};

TEST_F(DateBuiltins, CreatesAndTakesApart) {
    double epoch = Make(1970, 1, 1);
    // A created date lies half a second after the exact instant: 0.5 / 86400 is 0.000005787. The
    // next check shows that it still reads as second 0.
    EXPECT_NEAR(epoch, 25569.000005787, 1e-9);
    EXPECT_EQ(Number("date_get_second", {RValue(epoch)}), 0);
    double d = Make(2024, 3, 5, 14, 30, 15);
    // 5 March 2024 is a Tuesday, weekday 2 when Sunday is 0. In a leap year it is day 31 + 29 + 5
    // = 65, so 64 whole days precede it, and its hour of the year is 64 * 24 + 14 = 1550.
    struct Case {
        const char* name;
        double expected;
    } cases[] = {
        {"date_get_year", 2024}, {"date_get_month", 3},  {"date_get_day", 5},      {"date_get_hour", 14},
        {"date_get_minute", 30}, {"date_get_second", 15}, {"date_get_weekday", 2}, {"date_get_day_of_year", 65},
        {"date_days_in_month", 31}, {"date_days_in_year", 366}, {"date_leap_year", 1},
        {"date_get_hour_of_year", 64 * 24 + 14},
    };
    for (const Case& c : cases) EXPECT_EQ(Number(c.name, {RValue(d)}), c.expected) << c.name;
    // The results fit the day of the year divided by seven without remainder: day 6 gives week 0
    // and day 7 gives week 1.
    EXPECT_EQ(Number("date_get_week", {RValue(Make(2023, 1, 6))}), 0);
    EXPECT_EQ(Number("date_get_week", {RValue(Make(2023, 1, 7))}), 1);
    // 2000 is a leap year although it divides by 100, because it also divides by 400.
    EXPECT_EQ(Number("date_days_in_month", {RValue(Make(2000, 2, 10))}), 29);
}

TEST_F(DateBuiltins, IncrementsNormaliseAndComparisons) {
    double jan31 = Make(2023, 1, 31);
    // The day is carried over and not cut to the month's end: 31 February 2023 is three days past
    // the 28th, so it becomes 3 March. In leap year 2024 the same step gives 2 March.
    double shifted = Number("date_inc_month", {RValue(jan31), RValue(1)});
    EXPECT_EQ(Number("date_get_month", {RValue(shifted)}), 3);
    EXPECT_EQ(Number("date_get_day", {RValue(shifted)}), 3);
    double leap = Number("date_inc_month", {RValue(Make(2024, 1, 31)), RValue(1)});
    EXPECT_EQ(Number("date_get_day", {RValue(leap)}), 2);
    EXPECT_EQ(Number("date_get_day", {RValue(Number("date_inc_week", {RValue(jan31), RValue(1)}))}), 7);

    double morning = Make(2023, 5, 1, 8), evening = Make(2023, 5, 1, 20);
    // Comparing dates ignores the time of day, and date_compare_time further down ignores the day.
    // The result is -1, 0 or 1, with -1 when the first argument is earlier.
    EXPECT_EQ(Number("date_compare_date", {RValue(morning), RValue(evening)}), 0);
    EXPECT_EQ(Number("date_compare_datetime", {RValue(morning), RValue(evening)}), -1);
    EXPECT_EQ(Number("date_compare_time", {RValue(evening), RValue(morning)}), 1);
    EXPECT_NEAR(Number("date_hour_span", {RValue(morning), RValue(evening)}), 12, 1e-6);
    EXPECT_EQ(Number("date_get_hour", {RValue(Number("date_date_of", {RValue(evening)}))}), 0);
    // The time of day is returned on day 25569, not as a bare fraction, so 20:00 is 25569 + 20 /
    // 24.
    EXPECT_NEAR(Number("date_time_of", {RValue(evening)}), 25569 + 20.0 / 24, 1e-4);

    EXPECT_EQ(Number("date_valid_datetime", {RValue(2024), RValue(2), RValue(30), RValue(0), RValue(0), RValue(0)}), 0);
    // 1 January 1969 exists in the calendar but lies before the supported range, so it is reported
    // as not valid.
    EXPECT_EQ(Number("date_valid_datetime", {RValue(1969), RValue(1), RValue(1), RValue(0), RValue(0), RValue(0)}), 0);
    EXPECT_EQ(Number("date_valid_datetime", {RValue(2024), RValue(2), RValue(29), RValue(23), RValue(59), RValue(59)}), 1);

    // The setting is kept as a flag: 5 is stored and reads back as 1.
    Call("date_set_timezone", {RValue(5)});
    EXPECT_EQ(Number("date_get_timezone", {}), 1);
    Call("date_set_timezone", {RValue(0)});
    EXPECT_EQ(Number("date_get_timezone", {}), 0);
    EXPECT_EQ(Number("date_is_today", {RValue(Number("date_current_datetime", {}))}), 1);
    // For a date that cannot be converted, the text builtin answers with a message and the numeric
    // ones with -1.
    EXPECT_EQ(Text("date_date_string", {RValue(1e300)}), "invalid time");
    EXPECT_EQ(Number("date_get_year", {RValue(1e300)}), -1);
}

// Amounts at the ends of the integer range never wrap a field around: they
// carry into the larger fields, or give the failure result where no calendar
// holds the date.
TEST_F(DateBuiltins, ExtremeAmountsCarryOrFailCleanly) {
    // Late enough that 2^31 seconds back still lies after 1970.
    double d = Make(2040, 6, 15, 12, 30, 30);
    // The days column is the amount turned into days by hand. 500,000,000 minutes are about
    // 347,222 days or 950 years, which lands near 2991 and still inside the range.
    struct Case {
        const char* name;
        double amount;
        double days;
    } cases[] = {
        {"date_inc_second", 2147483647, 2147483647 / 86400.0},
        {"date_inc_second", -2147483648.0, -2147483648.0 / 86400.0},
        {"date_inc_minute", 500000000, 500000000 / 1440.0},
        {"date_inc_hour", -500000, -500000 / 24.0},
    };
    // The tolerance of 1e-4 days is under nine seconds, so a field that wrapped around would miss
    // by far more.
    for (const Case& c : cases) EXPECT_NEAR(Number(c.name, {RValue(d), RValue(c.amount)}), d + c.days, 1e-4) << c.name;
    // 2^31 minutes or hours carry past the year 3001, the end of the range.
    EXPECT_EQ(Number("date_inc_minute", {RValue(d), RValue(2147483647)}), -1);
    EXPECT_EQ(Number("date_inc_hour", {RValue(d), RValue(2147483647)}), -1);
    EXPECT_EQ(Number("date_inc_week", {RValue(d), RValue(2147483647)}), -1);
    // A date that is not a number, or is infinite, has to end in the failure result and not in an
    // arbitrary calendar day.
    EXPECT_EQ(Number("date_inc_day", {RValue(std::nan("")), RValue(1)}), -1);
    EXPECT_EQ(Number("date_get_day", {RValue(HUGE_VAL)}), -1);
}

// The builtins keep to one range of instants, from 1970-01-01 00:00:00 UTC
// to 3001-01-19 07:59:59 UTC, whatever the library beneath could convert.
TEST_F(DateBuiltins, InstantsOutsideTheRangeAreRefusedOrAnswerMinusOne) {
    // The same text is raised at both ends of the range, so it also appears for dates past 3001.
    const std::string refused = "invalid date conversion - dates earlier than 1 Jan 1970 will be incorrect";
    // Parts are year, month, day, hour, minute and second, and may overflow their field. At the
    // upper end, second 60 carries to 08:00:00, one second too late, and is refused. The smallest
    // int is written as -2147483647 - 1 because 2147483648 does not fit an int literal.
    struct Case {
        int parts[6];
        bool accepted;
    } cases[] = {
        {{1970, 1, 1, 0, 0, 0}, true},
        {{1970, 1, 0, 0, 0, 0}, false},        // day 0 carries back into 1969
        {{1970, 1, 1, 0, 0, -1}, false},
        {{1969, 6, 1, 0, 0, 0}, false},
        {{3001, 1, 19, 7, 59, 59}, true},
        {{3001, 1, 19, 7, 59, 60}, false},
        {{2499, 1, 2147483647, 0, 0, 0}, false},  // the days carry millions of years on
        {{1900, -2147483647 - 1, 1, 0, 0, 0}, false},
        {{2000, 1, 1, 0, 0, 2147483647}, true},   // 68 years of seconds carry into 2068
    };
    for (const Case& c : cases) {
        std::vector<RValue> args;
        for (int part : c.parts) args.push_back(RValue(part));
        // An accepted case expects an empty error text, so one comparison covers both outcomes.
        EXPECT_EQ(Error("date_create_datetime", args), c.accepted ? "" : refused) << c.parts[0] << "-" << c.parts[2];
    }
    // kDateLastSecond counts seconds from the start of 1970; dividing by 86400 turns it into days
    // on the same scale as first.
    const double first = 25569.0, last = 25569.0 + double(kDateLastSecond) / 86400.0;
    // The limits have slack for rounding: half a second outside either end still reads as the
    // boundary year, while two seconds outside gives -1.
    struct Read {
        double date;
        double year;
    } reads[] = {
        {first, 1970}, {first - 0.5 / 86400, 1970}, {first - 2.0 / 86400, -1},
        {last + 0.5 / 86400, 3001}, {last + 2.0 / 86400, -1}, {-1e300, -1},
    };
    for (const Read& r : reads) EXPECT_EQ(Number("date_get_year", {RValue(r.date)}), r.year) << r.date;
    EXPECT_EQ(Number("date_get_week", {RValue(first - 1)}), -1);
    // A yes-or-no question about a date outside the range is answered with 0, not with the -1 of
    // the field builtins.
    EXPECT_EQ(Number("date_is_today", {RValue(first - 1)}), 0);
    // The seconds of the last instant: 07:59:59.
    EXPECT_EQ(Number("date_get_second", {RValue(Date_FromSeconds(kDateLastSecond))}), 59);
}

}  // namespace

#include "runtime/lib/misc_library.h"
#include "runtime/script/console.h"

namespace {

// Records every piece written to the runner log.
struct RecordingConsole : tagIConsole {
    // One entry for each OutputV call, so the tests can see where a long text was split as well as
    // what it said.
    std::vector<std::string> pieces;
    bool Active() override { return true; }
    char* OutputV(const char* format, va_list args) override {
        char buffer[4096];
        // Expands the format as a real console would. Text beyond 4095 characters would be cut,
        // well above the 1023-character pieces expected below.
        std::vsnprintf(buffer, sizeof buffer, format, args);
        pieces.push_back(buffer);
        return nullptr;
    }
};

// The current_* variables read the calendar in the module's time-zone
// setting, as the date builtins do.
TEST_F(DateBuiltins, CalendarVariablesFollowTheTimeZoneSetting) {
    // The variables must be set up and then bound to the date module before read can look them up
    // by name.
    Variable_BuiltIn_Init();
    Date_BindVariables();
    auto read = [](const char* name) {
        RValue result;
        EXPECT_TRUE(Variable_BuiltIn_Get(nullptr, Variable_BuiltIn_Find(name), INT_MIN, &result)) << name;
        return int(result.val);
    };
    for (bool utc : {true, false}) {
        g_DateUseUtc = utc;
        // Read again when the clock passed an hour while reading.
        for (int attempt = 0; attempt < 3; ++attempt) {
            // The two readings bracket the variables. Comparing the hour is enough, because day,
            // weekday, month and year change only at a moment when the hour changes too.
            std::tm before = Date_GetCurrentTm();
            int year = read("current_year"), month = read("current_month"), day = read("current_day");
            int weekday = read("current_weekday"), hour = read("current_hour");
            std::tm after = Date_GetCurrentTm();
            if (before.tm_hour != after.tm_hour) continue;
            // The expected fields come straight from the C library, so the module is not checked
            // against its own conversion.
            std::time_t now = std::time(nullptr);
            std::tm expected{};
            if (utc)
                gmtime_r(&now, &expected);
            else
                localtime_r(&now, &expected);
            EXPECT_EQ(year, expected.tm_year + 1900) << utc;
            EXPECT_EQ(month, expected.tm_mon + 1) << utc;
            EXPECT_EQ(day, expected.tm_mday) << utc;
            EXPECT_EQ(weekday, expected.tm_wday) << utc;
            // The hour is compared with after, which is known to share it with before.
            EXPECT_EQ(hour, after.tm_hour) << utc;
            // One undisturbed reading for each setting is enough; the other attempts exist only
            // for an hour change.
            break;
        }
    }
    Variable_BuiltIn_ForgetBindings();
    Variable_BuiltIn_Clear();
}

// Swaps the process-wide console pointer for the length of one test.
class DebugMessages : public LibTest {
protected:
    void SetUp() override {
        LibTest::SetUp();
        MiscLibrary_Register();
        m_saved = g_pRunnerConsole;
        g_pRunnerConsole = &m_console;
    }
    void TearDown() override {
        // The old pointer has to return before the fixture dies, since m_console goes with it and
        // the global would be left pointing at a destroyed object.
        g_pRunnerConsole = m_saved;
        LibTest::TearDown();
    }
    RecordingConsole m_console;
    tagIConsole* m_saved = nullptr;
};

TEST_F(DebugMessages, PlaceholdersAndLongTexts) {
    // Placeholder numbers count the arguments after the format from 0 and may appear in any order.
    // A single real such as 2.5 is printed with two decimals, and a newline ends each message.
    Call("show_debug_message", {Str("{1} then {0}"), Str("a"), Str("b")});
    Call("show_debug_message", {RValue(2.5)});
    Call("show_debug_message_ext", {Str("{0}!"), Arr({RValue(7)})});
    EXPECT_EQ(m_console.pieces, (std::vector<std::string>{"b then a\n", "2.50\n", "7!\n"}));
    m_console.pieces.clear();
    Call("show_debug_message", {Str(std::string(2500, 'x').c_str())});
    // An assertion, because the lines below index the pieces. The text plus its newline is 2501
    // characters: 1023 + 1023 leaves 455, which is 454 letters and the newline.
    ASSERT_EQ(m_console.pieces.size(), 3u);
    EXPECT_EQ(m_console.pieces[0].size(), 1023u);
    EXPECT_EQ(m_console.pieces[1].size(), 1023u);
    EXPECT_EQ(m_console.pieces[2], std::string(454, 'x') + "\n");
    // The message names string_build_ext, not the builtin that the script called.
    EXPECT_EQ(Error("show_debug_message_ext", {Str("a"), RValue(1)}), "string_build_ext :: argument 1 is not an array");
}

}  // namespace
