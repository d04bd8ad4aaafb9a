// The date family: fifteen value commands that read the clock, build a date
// from its parts, read one part or name of a date, compare two dates and
// measure the time between them.
//
// A program holds a date as the runtime's date number written by `string`:
// days since 30 December 1899 with two decimals, so a date travels from one
// command to the next at a resolution of a hundredth of a day. The calendar
// is local time, the zone being the process's own (TZ).
#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "app/interpreter/command_block.h"
#include "app/interpreter/family_guards.h"
#include "app/interpreter/families/text/text_rows.h"
#include "app/interpreter/expressions.h"
#include "runtime/core/stack_trace.h"
#include "runtime/lib/date_time.h"
#include "runtime/script/arg_getters.h"

namespace {

const char* const kDayNames[] = {"\"Domenica\"", "\"Lunedì\"",  "\"Martedì\"", "\"Mercoledì\"",
                                 "\"Giovedì\"",  "\"Venerdì\"", "\"Sabato\""};
const char* const kMonthNames[] = {"\"Gennaio\"", "\"Febbraio\"", "\"Marzo\"",     "\"Aprile\"",
                                   "\"Maggio\"",  "\"Giugno\"",   "\"Luglio\"",    "\"Agosto\"",
                                   "\"Settembre\"", "\"Ottobre\"", "\"Novembre\"", "\"Dicembre\""};
// A weekday or month the tables do not hold: a date outside the range.
constexpr const char* kNoName = "Errore!";

double Now(const BlockArgs& a) { return a.Call(g_fn_date_current_datetime, {}).val; }
double Part(const BlockArgs& a, const NameIdRecord& reader, double date) { return a.Call(reader, {date}).val; }

// The name of row `number` of a table whose first row is `first`.
template <size_t count>
RValue Name(const char* const (&names)[count], int first, double number) {
    for (size_t k = 0; k < count; ++k)
        if (number == double(first) + double(k)) return Stmt_Literal(names[k]);
    return Stmt_Literal(kNoName);
}
RValue DayName(const BlockArgs& a, double date) { return Name(kDayNames, 0, Part(a, g_fn_date_get_weekday, date)); }
RValue MonthName(const BlockArgs& a, double date) { return Name(kMonthNames, 1, Part(a, g_fn_date_get_month, date)); }

// ---------------------------------------------------------------------------
// The clock: no arguments; each command reads the clock afresh.

BlockOutcome Today(const BlockArgs& a) { return {RValue(Now(a)), BlockResult::String}; }

template <const NameIdRecord& reader>
BlockOutcome NowPart(const BlockArgs& a) {
    return {RValue(Part(a, reader, Now(a))), BlockResult::String};
}

// 7/3/2026 - 9:5:3: no leading zeros, no quotes.
BlockOutcome TodayAsText(const BlockArgs& a) {
    const double now = Now(a);
    auto part = [&](const NameIdRecord& reader) { return Expr_NumberText(Part(a, reader, now)); };
    return {Stmt_Text(part(g_fn_date_get_day) + "/" + part(g_fn_date_get_month) + "/" + part(g_fn_date_get_year) +
                      " - " + part(g_fn_date_get_hour) + ":" + part(g_fn_date_get_minute) + ":" +
                      part(g_fn_date_get_second)),
            BlockResult::Text};
}

BlockOutcome TodaysName(const BlockArgs& a) { return {DayName(a, Now(a)), BlockResult::Text}; }
BlockOutcome ThisMonthsName(const BlockArgs& a) { return {MonthName(a, Now(a)), BlockResult::Text}; }

// ---------------------------------------------------------------------------
// Dates from arguments.

// A date from its parts, the year kept from 1970 to 2500. Parts that the
// runtime's conversion would refuse (a day 0 of January 1970, early on
// 1 January 1970 east of Greenwich, parts carrying past the end of its
// range) give the nearest date it accepts instead of an error that would
// end the whole application.
BlockOutcome MakeDate(const BlockArgs& a) {
    if (a.Number(3) <= 1970) Stmt_Set(a.self, g_var_arg3, Stmt_Literal("1970"));
    if (a.Number(3) >= 2500) Stmt_Set(a.self, g_var_arg3, Stmt_Literal("2500"));
    const std::vector<double> v = a.Numbers({3, 2, 1, 4, 5, 6});
    RValue parts[6];
    for (int k = 0; k < 6; ++k) parts[k] = RValue(v[size_t(k)]);
    int32_t whole[6];
    for (int k = 0; k < 6; ++k) whole[k] = QVGetInt32(parts, k);
    const int64_t seconds = Date_SecondsOfParts(whole[0], whole[1], whole[2], whole[3], whole[4], whole[5]);
    return {RValue(Date_FromSeconds(std::clamp(seconds, kDateFirstSecond, kDateLastSecond))), BlockResult::String};
}

BlockOutcome IsToday(const BlockArgs& a) {
    return {a.Call(g_fn_date_is_today, {a.Number(1)}), BlockResult::String};
}

// ELEMENTO as written, quotes included: a variable holding the text, or the
// word without quotes, is no key.
BlockOutcome Element(const BlockArgs& a) {
    struct Row {
        std::string_view key;
        const NameIdRecord* reader;  // null for the two names
    };
    static const Row kRows[] = {
        {"\"secondo\"", &g_fn_date_get_second}, {"\"minuto\"", &g_fn_date_get_minute},
        {"\"ora\"", &g_fn_date_get_hour},       {"\"giorno\"", &g_fn_date_get_day},
        {"\"nome del giorno\"", nullptr},       {"\"settimana\"", &g_fn_date_get_week},
        {"\"mese\"", &g_fn_date_get_month},     {"\"nome del mese\"", nullptr},
        {"\"anno\"", &g_fn_date_get_year},
    };
    const RValue written = a.Text(2);
    const std::string_view key = Stmt_TextOf(&written);
    for (const Row& row : kRows) {
        if (key != row.key) continue;
        const double date = a.Number(1);
        if (row.reader) return {RValue(Part(a, *row.reader, date)), BlockResult::String};
        return {key == "\"nome del giorno\"" ? DayName(a, date) : MonthName(a, date), BlockResult::Text};
    }
    // No key: 0, not whatever the last value command left.
    return {RValue(0.0), BlockResult::String};
}

BlockOutcome Compare(const BlockArgs& a) {
    static const char* const kOrders[] = {"\"DATA 1 è precedente a DATA 2\"", "\"DATA 1 è uguale a DATA 2\"",
                                          "\"DATA 1 è successiva a DATA 2\""};
    const std::vector<double> v = a.Numbers({1, 2});
    const double order = a.Call(g_fn_date_compare_datetime, {v[0], v[1]}).val;
    return {Stmt_Literal(kOrders[order < 0 ? 0 : order > 0 ? 2 : 1]), BlockResult::Text};
}

// The unit UNITA names: with or without its quotes and its "in", in the
// plural or the singular ("in giorni", "giorni", giorno); the bare "0" (the
// default) measures in seconds, and so does "in second". Null for a text
// that names no unit.
const NameIdRecord* UnitSpan(std::string_view written) {
    if (written == "0") return &g_fn_date_second_span;
    std::string unit(written);
    if (unit.size() >= 2 && unit.front() == '"' && unit.back() == '"') unit = unit.substr(1, unit.size() - 2);
    std::replace(unit.begin(), unit.end(), '_', ' ');
    const auto blank = [](char c) { return c == ' '; };
    while (!unit.empty() && blank(unit.front())) unit.erase(0, 1);
    while (!unit.empty() && blank(unit.back())) unit.pop_back();
    if (unit.rfind("in ", 0) == 0) unit.erase(0, 3);
    while (!unit.empty() && blank(unit.front())) unit.erase(0, 1);
    struct Row {
        std::string_view plural, singular;
        const NameIdRecord& span;
    };
    static const Row kUnits[] = {
        {"secondi", "secondo", g_fn_date_second_span}, {"second", "second", g_fn_date_second_span},
        {"minuti", "minuto", g_fn_date_minute_span},   {"ore", "ora", g_fn_date_hour_span},
        {"giorni", "giorno", g_fn_date_day_span},       {"settimane", "settimana", g_fn_date_week_span},
        {"mesi", "mese", g_fn_date_month_span},         {"anni", "anno", g_fn_date_year_span},
    };
    for (const Row& row : kUnits)
        if (unit == row.plural || unit == row.singular) return &row.span;
    return nullptr;
}

BlockOutcome Difference(const BlockArgs& a) {
    const RValue written = a.Text(3);
    if (const NameIdRecord* span = UnitSpan(Stmt_TextOf(&written))) {
        const std::vector<double> v = a.Numbers({1, 2});
        return {a.Call(*span, {v[0], v[1]}), BlockResult::String};
    }
    return {RValue(0.0), BlockResult::String};
}

const std::vector<BlockCommand>& Dates() {
    static const std::vector<BlockCommand> kBlocks = Block_Commands(Date_Rows());
    return kBlocks;
}

}  // namespace

// words, labels (variable, default, kind), hint, hint key, palette text,
// keyword place, colouring step and form | operation, reading; tried in
// this order. The clock commands read no labels at all: no count is taken
// and `arg_count` and `fai` stay as they were. The keyword table lists a
// date's element twice. The month's two colouring steps with two blanks and
// the first step of today's test stay the colouring's own.
const std::vector<BlockRow>& Date_Rows() {
    constexpr WordColour Red = WordColour::Red, Over = WordColour::RedOverEarlier, None = WordColour::None;
    constexpr BlockReading Clock = BlockReading::None, Walk = BlockReading::Walk;
    constexpr ArgKind N = ArgKind::Number, X = ArgKind::Text;
    static const std::vector<CommandArg> kDate = {{"(DATA:", 1, "0", N}};
    static const std::vector<CommandArg> kTwoDates = {{"(DATA_1:", 1, "0", N}, {"(DATA_2:", 2, "0", N}};
    static const std::vector<BlockRow> kRows = {
        {{cmd::OttieniDataAttuale, {}, "nome_variabile = ottieni data attuale", nullptr, nullptr, Red}, Today,
         Clock},
        {{cmd::OttieniDataAttualeComeTesto, {}, "nome_variabile = ottieni data attuale come testo", nullptr, nullptr, Over},
         TodayAsText, Clock},
        {{cmd::OttieniSecondoAttuale, {}, nullptr, nullptr, nullptr, Red}, NowPart<g_fn_date_get_second>,
         Clock},
        {{cmd::OttieniMinutoAttuale, {}, nullptr, nullptr, nullptr, Red}, NowPart<g_fn_date_get_minute>,
         Clock},
        {{cmd::OttieniOraAttuale, {}, nullptr, nullptr, nullptr, Red}, NowPart<g_fn_date_get_hour>, Clock},
        {{cmd::OttieniGiornoAttuale, {}, "nome_variabile = ottieni giorno attuale", nullptr, nullptr, Red},
         NowPart<g_fn_date_get_day>, Clock},
        {{cmd::OttieniNomeDelGiornoAttuale, {}, "nome_variabile = ottieni nome del giorno attuale", nullptr, nullptr, Over},
         TodaysName, Clock},
        {{cmd::OttieniMeseAttuale, {}, "nome_variabile = ottieni mese attuale", nullptr, nullptr, None},
         NowPart<g_fn_date_get_month>, Clock},
        {{cmd::OttieniNomeDelMeseAttuale, {}, "nome_variabile = ottieni nome del mese attuale", nullptr, nullptr, Over},
         ThisMonthsName, Clock},
        {{cmd::OttieniAnnoAttuale, {}, "nome_variabile = ottieni anno attuale", nullptr, nullptr, Red},
         NowPart<g_fn_date_get_year>, Clock},
        {{cmd::OttieniUnaData,
          {{"(GIORNO:", 1, "1", N}, {"(MESE:", 2, "1", N}, {"(ANNO:", 3, "2000", N}, {"(ORA:", 4, "1", N},
           {"(MINUTO:", 5, "1", N}, {"(SECONDO:", 6, "1", N}},
          "nome_variabile = ottieni una data -->  (GIORNO: ) (MESE: ) (ANNO: ) (ORA: ) (MINUTO: ) (SECONDO: )", nullptr,
          nullptr, Red},
         MakeDate, Walk},
        {{cmd::OttieniRisultatoControlloSeLaDataEOggi, kDate,
          "nome_variabile = ottieni risultato controllo se la data è oggi --> (DATA: )", nullptr, nullptr,
          Over},
         IsToday, Walk},
        {{cmd::OttieniElementoDaQuestaData, {{"(DATA:", 1, "0", N}, {"(ELEMENTO:", 2, "\"secondo\"", ArgKind::Choice}},
          "nome_variabile = ottieni elemento da questa data --> (ELEMENTO: \"nome del giorno\") (DATA: )", nullptr,
          nullptr, Red},
         Element, Walk},
        {{cmd::OttieniRisultatoConfrontoDate, kTwoDates,
          "nome_variabile = ottieni risultato confronto date --> (DATA 1: ) (DATA 2: )", nullptr, nullptr,
          Red},
         Compare, Walk},
        {{cmd::OttieniDifferenzaTraDueDate, {{"(DATA_1:", 1, "0", N}, {"(DATA_2:", 2, "0", N}, {"(UNITA:", 3, "0", X}},
          "nome_variabile = ottieni differenza tra due date --> (DATA 1: ) (DATA 2: ) (UNITA: )", nullptr, nullptr, None},
         Difference, Walk},
    };
    return kRows;
}

bool Dates_Takes(const StmtHead& head) { return Block_AsksForValue(Dates(), head); }

RValue& kxl_Script_funzioni_sulle_date(CInstance* self, CInstance* other, RValue& result, int argc, RValue** args) {
    StackTraceFrame frame("kxl_Script_funzioni_sulle_date", 0);
    ArrayOwnerScope owner;
    result.SetUndefined();
    const int j = Block_StatementIndex(argc, args);
    if (Dates_Takes(Stmt_Head(self, j))) Block_RunValueCommand(Dates(), self, other, j);
    return result;
}
