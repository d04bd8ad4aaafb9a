// The text, cipher and date command families on the real program: each
// statement runs through the dispatcher and the target variable holds the
// text a user's program would read back.
#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <regex>

#include "app/interpreter/tests/statements_test_support.h"
#include "app/interpreter/untaken_statements.h"

namespace {

using namespace stmt_test;

std::map<std::string, std::string> g_after;

const std::string kMark = "§CRIPTO§";
std::string Number30(const char* whole) { return std::string(whole) + "." + std::string(30, '0'); }

// The zone of a run, one hour east of UTC unless a test says otherwise,
// given as a POSIX zone string so no zone files are needed.
class ZoneScope {
public:
    explicit ZoneScope(const char* zone) {
        if (const char* old = std::getenv("TZ")) m_old = old, m_had = true;
        setenv("TZ", zone, 1);
        tzset();
    }
    ~ZoneScope() {
        if (m_had)
            setenv("TZ", m_old.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }

private:
    std::string m_old;
    bool m_had = false;
};

struct Case {
    const char* statement;  // what follows "target = "
    std::string stored;
};

// The program's first lines, which the cases read.
const char* const kSetup =
    "t = \"la palla\"\n"
    "eco = \"x<eco>1\"\n"
    "d6 = ottieni una data --> (GIORNO: 6) (MESE: 1) (ANNO: 2026)\n"
    "d7 = ottieni una data --> (GIORNO: 7) (MESE: 1) (ANNO: 2026)\n"
    "agosto = ottieni una data --> (GIORNO: 15) (MESE: 8) (ANNO: 2026)\n"
    "cifrato = ottieni testo cifrato --> (CIFRARIO: \"cesare\") (CHIAVE: 3) (TESTO: \"abc\")\n";

// The worked examples, one statement each; target vN for case N.
const Case kCases[] = {
    // Characters at a position.
    {"ottieni il simbolo di un testo a una determinata posizione --> (TESTO: \"ciao\") (POSIZIONE: 2)", "\"i\""},
    {"ottieni il simbolo di un testo a una determinata posizione --> (TESTO: \"ciao\") (POSIZIONE: 2.9)", "\"i\""},
    {"ottieni il simbolo di un testo a una determinata posizione --> (TESTO: \"ciao\") (POSIZIONE: 0)", "\"c\""},
    {"ottieni il simbolo di un testo a una determinata posizione --> (TESTO: \"ciao\") (POSIZIONE: 9)", "\"\""},
    {"ottieni il simbolo di un testo a una determinata posizione --> (TESTO: \"ciao\") (POSIZIONE: \"3\")", "\"c\""},
    {"ottieni il simbolo di un testo a una determinata posizione --> (TESTO: \"città\") (POSIZIONE: 5)", "\"à\""},
    {"ottieni il simbolo di un testo a una determinata posizione --> (TESTO: \"ciao\") (POSIZIONE: 4294967298)",
     "\"\""},
    // Digits; the expansion of a text that holds its own part stops after
    // ten passes (eleven ones), and a "<" that nothing closes is left alone.
    {"ottieni numero da testo --> (TESTO: \"abc12.5\")", "125"},
    {"ottieni numero da testo --> (TESTO: \"ciao\")", ""},
    {"ottieni numero da testo", "0"},
    {"ottieni numero da testo --> (TESTO: eco)", "11111111111"},
    {"ottieni numero da testo --> (TESTO: \"a>1<2\")", "12"},
    {"ottieni numero da testo --> (TESTO: \"a<1\")", "1"},
    // Occurrences and lengths are numbers, stored with thirty decimals.
    {"ottieni il numero di parole specificate in un testo --> (TESTO: \"la palla\") (PAROLA: \"la\")", Number30("2")},
    {"ottieni il numero di parole specificate in un testo --> (TESTO: \"aaa\") (PAROLA: \"aa\")", Number30("2")},
    {"ottieni il numero di parole specificate in un testo --> (TESTO: \"ciao\") (PAROLA: \"\")", Number30("6")},
    {"ottieni il numero di parole specificate in un testo --> (TESTO: \"<t>\") (PAROLA: \"la\")", Number30("2")},
    {"ottieni lunghezza testo --> (TESTO: \"città\")", Number30("5")},
    {"ottieni lunghezza testo", Number30("1")},
    // Replacing: a bare name is the name itself, a part gives the value.
    {"ottieni testo con parola sostituita --> (TESTO: \"la palla\") (PAROLA: \"la\") (NUOVA PAROLA: \"lo\")",
     "\"lo pallo\""},
    {"ottieni testo con parola sostituita solo la prima volta --> (TESTO: \"la palla\") (PAROLA: \"la\") "
     "(NUOVA PAROLA: \"lo\")",
     "\"lo palla\""},
    {"ottieni testo con parola sostituita --> (TESTO: \"la palla\") (PAROLA: \"\") (NUOVA PAROLA: \"lo\")",
     "\"la palla\""},
    {"ottieni testo con parola sostituita --> (TESTO: t) (PAROLA: \"t\") (NUOVA PAROLA: \"zz\")", "zz"},
    {"ottieni testo con parola sostituita --> (TESTO: \"<t>!\") (PAROLA: \"la\") (NUOVA PAROLA: \"lo\")",
     "\"lo pallo!\""},
    // Inserting: here a bare name gives its value.
    {"ottieni testo con inserito altro testo a una determinata posizione --> (TESTO: \"ciao\") "
     "(TESTO INSERITO: \"XX\") (POSIZIONE: 3)",
     "\"ciXXao\""},
    {"ottieni testo con inserito altro testo a una determinata posizione --> (TESTO: \"ciao\") "
     "(TESTO INSERITO: \"XX\") (POSIZIONE: 10)",
     "\"ciaoXX\""},
    {"ottieni testo con inserito altro testo a una determinata posizione --> (TESTO: t) (TESTO INSERITO: \"XX\")",
     "\"XXla palla\""},
    // Whole positions written out, with a sign, leading zeros or past 32 bits.
    {"ottieni testo con inserito altro testo a una determinata posizione --> (TESTO: \"ciao\") "
     "(TESTO INSERITO: \"XX\") (POSIZIONE: 0002)",
     "\"cXXiao\""},
    {"ottieni testo con inserito altro testo a una determinata posizione --> (TESTO: \"ciao\") "
     "(TESTO INSERITO: \"XX\") (POSIZIONE: -3)",
     "\"XXciao\""},
    {"ottieni testo con inserito altro testo a una determinata posizione --> (TESTO: \"ciao\") "
     "(TESTO INSERITO: \"XX\") (POSIZIONE: -0)",
     "\"XXciao\""},
    {"ottieni testo con inserito altro testo a una determinata posizione --> (TESTO: \"ciao\") "
     "(TESTO INSERITO: \"XX\") (POSIZIONE: 99999999999999)",
     "\"ciaoXX\""},
    {"ottieni il simbolo di un testo a una determinata posizione --> (TESTO: \"ciao\") (POSIZIONE: 003)", "\"a\""},
    {"ottieni un pezzo di questo testo --> (TESTO: \"ciao\") (POSIZIONE: -1) (LUNGHEZZA: 0003)", "\"c\""},
    // Pieces stop at TESTO's quotes.
    {"ottieni un pezzo di questo testo --> (TESTO: \"ciao\") (POSIZIONE: 2) (LUNGHEZZA: 2)", "\"ia\""},
    {"ottieni un pezzo di questo testo --> (TESTO: \"ciao\") (POSIZIONE: 2) (LUNGHEZZA: 0)", "\"\""},
    {"ottieni un pezzo di questo testo --> (TESTO: \"ciao\") (POSIZIONE: 9) (LUNGHEZZA: 2)", "\"\""},
    {"ottieni un pezzo di questo testo --> (TESTO: \"ciao\") (POSIZIONE: 3) (LUNGHEZZA: 5)", "\"ao\""},
    {"ottieni un pezzo di questo testo --> (TESTO: \"ciao\") (POSIZIONE: 0) (LUNGHEZZA: 2)", "\"c\""},
    {"ottieni un pezzo di questo testo --> (TESTO: 12345) (POSIZIONE: 2) (LUNGHEZZA: 2)", "\"23\""},
    // Positions.
    {"ottieni posizione parola --> (TESTO: \"la palla\") (PAROLA: \"palla\")", "4"},
    {"ottieni posizione parola --> (TESTO: \"la palla\") (PAROLA: \"gatto\")", "-1"},
    {"ottieni posizione parola --> (TESTO: \"la palla\") (PAROLA: \"\")", "0"},
    // Case, and the mark of a cipher text filled into another text.
    {"ottieni testo maiuscolo --> (TESTO: \"città\")", "\"CITTÀ\""},
    {"ottieni testo minuscolo --> (TESTO: \"CIAO Mondo\")", "\"ciao mondo\""},
    {"ottieni testo minuscolo --> (TESTO: \"<cifrato>?\")", "\"def?\""},
    // A "<" that nothing closes is text, left as it was typed.
    {"ottieni testo maiuscolo --> (TESTO: \"a<b\")", "\"A<B\""},
    {"ottieni posizione parola --> (TESTO: \"a<b\") (PAROLA: \"b\")", "3"},
    // Ciphers: the name in small letters, the mark on every result.
    {"ottieni testo cifrato --> (CIFRARIO: \"cesare\") (CHIAVE: 3) (TESTO: \"abc\")", "DEF" + kMark},
    {"ottieni testo cifrato --> (CIFRARIO: \"Cesare\") (CHIAVE: 3) (TESTO: \"abc\")", "DEF" + kMark},
    {"ottieni testo cifrato --> (CIFRARIO: \"CESARE\") (CHIAVE: 3) (TESTO: \"abc\")", "DEF" + kMark},
    {"ottieni testo decifrato --> (CIFRARIO: \"cesare\") (CHIAVE: 3) (TESTO: \"DEF\")", "ABC" + kMark},
    {"ottieni testo cifrato --> (CIFRARIO: \"atbash\") (CHIAVE: 7) (TESTO: \"abc\")", "ZYX" + kMark},
    {"ottieni testo cifrato --> (CIFRARIO: \"Vigenère\") (CHIAVE: \"chiave\") (TESTO: \"abc\")",
     "Errore: controlla il nome del cifrario utilizzato" + kMark},
    {"ottieni testo cifrato --> (CHIAVE: 3) (TESTO: \"abc\")", "Errore: controlla il nome del cifrario utilizzato" + kMark},
    {"ottieni testo cifrato --> (CIFRARIO: \"vigenere\") (CHIAVE: \"\") (TESTO: \"abc\")",
     "Errore: non puoi usare numeri all'interno della chiave per questo cifrario!" + kMark},
    {"ottieni testo decifrato --> (CIFRARIO: \"vernam\") (CHIAVE: \"b\") (TESTO: \"bcd\")", "ABC" + kMark},
    {"ottieni testo cifrato --> (CIFRARIO: \"cesare\") (CHIAVE: 1)", "2000" + kMark},
    // Building dates (in a zone one hour east of UTC).
    {"ottieni una data --> (GIORNO: 16) (MESE: 12) (ANNO: 2026) (ORA: 9) (MINUTO: 30) (SECONDO: 0)", "46372.35"},
    {"ottieni una data", "36526.00"},
    {"ottieni una data --> (GIORNO: 5.9) (MESE: 1) (ANNO: 2026) (ORA: 12)", "46027.46"},
    {"ottieni una data --> (GIORNO: 1) (MESE: 6) (ANNO: \"2026\") (ORA: 12)", "25720.46"},
    // Dates the runtime refuses give the nearest it accepts.
    {"ottieni una data --> (GIORNO: 0) (MESE: 1) (ANNO: 1970)", "25569.00"},
    {"ottieni una data --> (GIORNO: 1) (MESE: 1) (ANNO: 1970) (ORA: 0) (MINUTO: 30)", "25569.00"},
    {"ottieni una data --> (GIORNO: 2000000000) (MESE: 1) (ANNO: 2499)", "402152.33"},
    // Elements; a date read back at its hundredth of a day: 09:30 is written
    // 46372.35, which the runtime's truncation of its seconds reads 09:23:59.
    {"ottieni elemento da questa data --> (DATA: d6) (ELEMENTO: \"settimana\")", "0"},
    {"ottieni elemento da questa data --> (DATA: d7) (ELEMENTO: \"settimana\")", "1"},
    {"ottieni elemento da questa data --> (DATA: agosto) (ELEMENTO: \"nome del mese\")", "\"Agosto\""},
    {"ottieni elemento da questa data --> (DATA: d7) (ELEMENTO: \"nome del giorno\")", "\"Mercoledì\""},
    {"ottieni elemento da questa data --> (DATA: 46372.35) (ELEMENTO: \"minuto\")", "23"},
    {"ottieni elemento da questa data --> (DATA: 46372.35) (ELEMENTO: \"ora\")", "9"},
    {"ottieni elemento da questa data --> (DATA: 46372.35)", "59"},
    {"ottieni elemento da questa data --> (DATA: 0) (ELEMENTO: \"anno\")", "-1"},
    {"ottieni elemento da questa data --> (DATA: 0) (ELEMENTO: \"nome del giorno\")", "Errore!"},
    // Comparing and subtracting.
    {"ottieni risultato confronto date --> (DATA 1: d7) (DATA 2: d7)", "\"DATA 1 è uguale a DATA 2\""},
    {"ottieni risultato confronto date --> (DATA 1: d6) (DATA 2: d7)", "\"DATA 1 è precedente a DATA 2\""},
    {"ottieni differenza tra due date --> (DATA 1: 46365.25) (DATA 2: 46000) (UNITA: \"in anni\")", "1"},
    {"ottieni differenza tra due date --> (DATA 1: 46372.85) (DATA 2: 46372.35) (UNITA: \"in ore\")", "12"},
    {"ottieni differenza tra due date --> (DATA 1: 46372.35) (DATA 2: 46372.85) (UNITA: \"in giorni\")", "0.50"},
    {"ottieni differenza tra due date --> (DATA 1: 1) (DATA 2: 2)", "86400"},
    // A unit is taken with or without its "in" and its quotes, in the plural
    // or the singular.
    {"ottieni differenza tra due date --> (DATA 1: 46372.35) (DATA 2: 46372.85) (UNITA: \"giorni\")", "0.50"},
    {"ottieni differenza tra due date --> (DATA 1: 46372.35) (DATA 2: 46374.35) (UNITA: giorni)", "2"},
    {"ottieni differenza tra due date --> (DATA 1: 46372.85) (DATA 2: 46372.35) (UNITA: \"ora\")", "12"},
    {"ottieni differenza tra due date --> (DATA 1: 1) (DATA 2: 2) (UNITA: \"in secondi\")", "86400"},
    {"ottieni differenza tra due date --> (DATA 1: 1) (DATA 2: 2) (UNITA: \"in second\")", "86400"},
    {"ottieni differenza tra due date --> (DATA 1: 1) (DATA 2: 15) (UNITA: settimane)", "2"},
    // Keys that are none of the table's store 0, not what the last command
    // left.
    {"ottieni testo cifrato --> (CIFRARIO: \"atbash\") (TESTO: \"abc\")", "ZYX" + kMark},
    {"ottieni differenza tra due date --> (DATA 1: 1) (DATA 2: 2) (UNITA: \"in lustri\")", "0"},
    {"ottieni testo cifrato --> (CIFRARIO: \"atbash\") (TESTO: \"abc\")", "ZYX" + kMark},
    {"ottieni elemento da questa data --> (DATA: d7) (ELEMENTO: giorno)", "0"},
};

TEST_F(StatementsRun, TextCipherAndDateCommandsStoreTheirWorkedTexts) {
    ZoneScope zone("ORV-1");
    std::string program = std::string("INIZIA\n") + kSetup;
    for (size_t k = 0; k < std::size(kCases); ++k)
        program += "v" + std::to_string(k) + " = " + kCases[k].statement + "\n";
    program += "CICLO CONTINUO\n";
    RunProgram(program, [](CInstance* self) {
        RunStart(self);
        g_after = Variables(self);
    });
    for (size_t k = 0; k < std::size(kCases); ++k)
        EXPECT_EQ(g_after["v" + std::to_string(k)], kCases[k].stored) << kCases[k].statement;
    EXPECT_EQ(g_after["cifrato"], "DEF" + kMark);
    EXPECT_EQ(Messages(), std::vector<std::string>{});
}

// Positions and counts held by a name: one name takes every kind of value in
// turn, each read by the statement after it, as the evaluator gives its text
// (a text in quotes and an empty one read as 0, a fraction cut to its whole
// part, a spelling of its own read as the number it spells, a number past 32
// bits past the end); and a name no statement makes.
struct NamedPosition {
    const char* value;      // what "q = " gives q, or null for none
    const char* statement;  // what follows "target = "
    const char* stored;
};
const NamedPosition kNamedPositions[] = {
    {"2", "ottieni testo con inserito altro testo a una determinata posizione --> (TESTO: \"ciao\") "
          "(TESTO INSERITO: \"XX\") (POSIZIONE: q)", "\"cXXiao\""},
    {"-3", "ottieni testo con inserito altro testo a una determinata posizione --> (TESTO: \"ciao\") "
           "(TESTO INSERITO: \"XX\") (POSIZIONE: q)", "\"XXciao\""},
    {"0", "ottieni testo con inserito altro testo a una determinata posizione --> (TESTO: \"ciao\") "
          "(TESTO INSERITO: \"XX\") (POSIZIONE: q)", "\"XXciao\""},
    {"3.9", "ottieni testo con inserito altro testo a una determinata posizione --> (TESTO: \"ciao\") "
            "(TESTO INSERITO: \"XX\") (POSIZIONE: q)", "\"ciXXao\""},
    {"-1.5", "ottieni testo con inserito altro testo a una determinata posizione --> (TESTO: \"ciao\") "
             "(TESTO INSERITO: \"XX\") (POSIZIONE: q)", "\"XXciao\""},
    {"\"3\"", "ottieni testo con inserito altro testo a una determinata posizione --> (TESTO: \"ciao\") "
               "(TESTO INSERITO: \"XX\") (POSIZIONE: q)", "\"XXciao\""},
    {"\"\"", "ottieni testo con inserito altro testo a una determinata posizione --> (TESTO: \"ciao\") "
              "(TESTO INSERITO: \"XX\") (POSIZIONE: q)", "\"XXciao\""},
    {"ottieni numero da testo --> (TESTO: \"ciao\")",
     "ottieni testo con inserito altro testo a una determinata posizione --> (TESTO: \"ciao\") "
     "(TESTO INSERITO: \"XX\") (POSIZIONE: q)", "\"XXciao\""},
    {"007", "ottieni testo con inserito altro testo a una determinata posizione --> (TESTO: \"ciaociao\") "
            "(TESTO INSERITO: \"XX\") (POSIZIONE: q)", "\"ciaociXXao\""},
    // "q = +3" is 3, as a "+3" kept as written (by a replacement) reads.
    {"+3", "ottieni testo con inserito altro testo a una determinata posizione --> (TESTO: \"ciao\") "
           "(TESTO INSERITO: \"XX\") (POSIZIONE: q)", "\"ciXXao\""},
    {"ottieni testo con parola sostituita --> (TESTO: x3) (PAROLA: \"x\") (NUOVA PAROLA: \"+\")",
     "ottieni testo con inserito altro testo a una determinata posizione --> (TESTO: \"ciao\") "
     "(TESTO INSERITO: \"XX\") (POSIZIONE: q)", "\"ciXXao\""},
    {"ottieni lunghezza testo --> (TESTO: \"ab\")",
     "ottieni testo con inserito altro testo a una determinata posizione --> (TESTO: \"ciao\") "
     "(TESTO INSERITO: \"XX\") (POSIZIONE: q)", "\"cXXiao\""},
    {"4294967298", "ottieni testo con inserito altro testo a una determinata posizione --> (TESTO: \"ciao\") "
                   "(TESTO INSERITO: \"XX\") (POSIZIONE: q)", "\"ciaoXX\""},
    {"-4294967298", "ottieni testo con inserito altro testo a una determinata posizione --> (TESTO: \"ciao\") "
                    "(TESTO INSERITO: \"XX\") (POSIZIONE: q)", "\"XXciao\""},
    {"123456789012345678901234567890", "ottieni testo con inserito altro testo a una determinata posizione --> "
                                       "(TESTO: \"ciao\") (TESTO INSERITO: \"XX\") (POSIZIONE: q)", "\"ciaoXX\""},
    {"2", "ottieni testo con inserito altro testo a una determinata posizione --> (TESTO: \"ciao\") "
          "(TESTO INSERITO: \"XX\") (POSIZIONE: q + 1)", "\"ciXXao\""},
    {nullptr, "ottieni testo con inserito altro testo a una determinata posizione --> (TESTO: \"ciao\") "
              "(TESTO INSERITO: \"XX\") (POSIZIONE: mai)", "\"XXciao\""},
    {"3", "ottieni il simbolo di un testo a una determinata posizione --> (TESTO: \"ciao\") (POSIZIONE: q)",
     "\"a\""},
    {"4294967298", "ottieni il simbolo di un testo a una determinata posizione --> (TESTO: \"ciao\") (POSIZIONE: q)",
     "\"\""},
    {"\"x\"", "ottieni il simbolo di un testo a una determinata posizione --> (TESTO: \"ciao\") (POSIZIONE: q)",
     "\"c\""},
    {"2", "ottieni un pezzo di questo testo --> (TESTO: \"ciao\") (POSIZIONE: q) (LUNGHEZZA: q)", "\"ia\""},
    {"-1", "ottieni un pezzo di questo testo --> (TESTO: \"ciao\") (POSIZIONE: q) (LUNGHEZZA: mai)", "\"\""},
    {"002.5", "ottieni un pezzo di questo testo --> (TESTO: \"ciao\") (POSIZIONE: 1) (LUNGHEZZA: q)", "\"ci\""},
};

TEST_F(StatementsRun, PositionsHeldByNamesReadAsTheEvaluatorGivesThem) {
    std::string program = "INIZIA\n";
    // "mai", which no statement gives a value, is told once before the run,
    // by the first line that reads it.
    std::vector<std::string> told;
    int line = 1;
    for (size_t k = 0; k < std::size(kNamedPositions); ++k) {
        if (kNamedPositions[k].value) program += std::string("q = ") + kNamedPositions[k].value + "\n", ++line;
        const std::string statement = "v" + std::to_string(k) + " = " + kNamedPositions[k].statement;
        program += statement + "\n";
        ++line;
        if (told.empty() && statement.find("mai)") != std::string::npos)
            told.push_back(Stmt_UnknownNamesMessage(line, statement, {"mai"}, ""));
    }
    ASSERT_EQ(told.size(), 1u);
    program += "CICLO CONTINUO\n";
    RunProgram(program, [](CInstance* self) {
        RunStart(self);
        g_after = Variables(self);
    });
    for (size_t k = 0; k < std::size(kNamedPositions); ++k)
        EXPECT_EQ(g_after["v" + std::to_string(k)], kNamedPositions[k].stored)
            << (kNamedPositions[k].value ? kNamedPositions[k].value : "(no value)") << ": "
            << kNamedPositions[k].statement;
    EXPECT_EQ(Messages(), told);

    // In a loop the name's value changes kind from pass to pass: -3, -1, a
    // text in quotes, 3, past 32 bits, 7; each pass reads the one it holds.
    const std::string insert = "ottieni testo con inserito altro testo a una determinata posizione --> ";
    RunProgram("INIZIA\nt = \"ciao\"\nk = 0\nripeti per 6 volte {\nk = k + 1\nq = k * 2 - 5\n"
               "se k = 3 {\nq = \"2\"\n}\nse k = 5 {\nq = 4294967298\n}\n"
               "t = " + insert + "(TESTO: t) (TESTO INSERITO: k) (POSIZIONE: q)\n}\nCICLO CONTINUO\n",
               [](CInstance* self) {
                   RunStart(self);
                   g_after = Variables(self);
               });
    EXPECT_EQ(g_after["t"], "\"3241ci6ao5\"");
    EXPECT_EQ(Messages(), told) << "nothing more";
}

// Texts grown by inserts, at their end and elsewhere: every insert stores
// what the insert builtin gives for the text as it stands, whatever was
// inserted before it, with accented letters, positions 0, 1, past the end,
// negative and the lowest there is, empty texts, a copy taken on the way, a
// result stored under another name or into the window's caption, and a text
// a plain assignment rewrote after its inserts.
TEST_F(StatementsRun, TextsGrownByInsertsHoldWhatEachInsertGives) {
    const std::string insert = "ottieni testo con inserito altro testo a una determinata posizione --> ";
    const std::string program =
        "INIZIA\nt = \"\"\nn = 0\n"
        "ripeti per 5 volte {\nn = n + 1\nt = " + insert + "(TESTO: t) (TESTO INSERITO: \"è\") (POSIZIONE: n)\n}\n"
        "copia = t\n"
        "ripeti per 3 volte {\nt = " + insert + "(TESTO: t) (TESTO INSERITO: \"a€\") (POSIZIONE: 1000000000)\n}\n"
        "altro = " + insert + "(TESTO: t) (TESTO INSERITO: \"!\") (POSIZIONE: 1000000000)\n"
        "nome finestra = " + insert + "(TESTO: t) (TESTO INSERITO: \"?\") (POSIZIONE: 1000000000)\n"
        "t = " + insert + "(TESTO: t) (TESTO INSERITO: \"M\") (POSIZIONE: 3)\n"
        "t = " + insert + "(TESTO: t) (TESTO INSERITO: \"F\") (POSIZIONE: 1)\n"
        "t = " + insert + "(TESTO: t) (TESTO INSERITO: \"Z\") (POSIZIONE: 0)\n"
        "t = " + insert + "(TESTO: t) (TESTO INSERITO: \"N\") (POSIZIONE: -4)\n"
        "t = " + insert + "(TESTO: t) (TESTO INSERITO: \"E\") (POSIZIONE: 16)\n"
        "t = " + insert + "(TESTO: t) (TESTO INSERITO: \"L\") (POSIZIONE: 16)\n"
        "t = " + insert + "(TESTO: t) (TESTO INSERITO: \"B\") (POSIZIONE: -3000000000)\n"
        "vuoto = \"\"\n"
        "vuoto = " + insert + "(TESTO: vuoto) (TESTO INSERITO: \"\") (POSIZIONE: 1)\n"
        "uno = " + insert + "(TESTO: vuoto) (TESTO INSERITO: \"x\") (POSIZIONE: 1000000000)\n"
        "uno = " + insert + "(TESTO: uno) (TESTO INSERITO: \"\") (POSIZIONE: 1000000000)\n"
        "q = " + insert + "(TESTO: \"ciao\") (TESTO INSERITO: \"!\") (POSIZIONE: 5)\n"
        "q = \"z\"\n"
        "q = " + insert + "(TESTO: q) (TESTO INSERITO: \"!\") (POSIZIONE: 2)\n"
        "numero = " + insert + "(TESTO: 12345) (TESTO INSERITO: \"x\") (POSIZIONE: 9)\n"
        "CICLO CONTINUO\n";
    RunProgram(program, [](CInstance* self) {
        RunStart(self);
        g_after = Variables(self);
    });
    const std::pair<const char*, const char*> stored[] = {
        {"t", "\"BNZFèèMèèèa€a€a€LE\""}, {"copia", "\"èèèèè\""}, {"altro", "\"èèèèèa€a€a€!\""},
        {"vuoto", "\"\""}, {"uno", "\"x\""}, {"q", "\"z!\""}, {"numero", "\"12345x\""},
    };
    for (const auto& [name, text] : stored) EXPECT_EQ(g_after[name], text) << name;
    EXPECT_EQ(Messages(), std::vector<std::string>{});
}

// A text grown at its end a piece a pass is grown where it lies, not copied
// whole at every pass: its record changes only when its room runs out, a
// few times in two hundred passes (a copy is made while the text it copies
// is still held, so a copy always shows as a new record). A copy taken
// between two passes keeps what it was given.
TEST_F(StatementsRun, ATextGrownAtItsEndStaysWhereItLiesUntilSomethingElseHoldsIt) {
    const std::string append = "t = ottieni testo con inserito altro testo a una determinata posizione --> (TESTO: t) "
                               "(TESTO INSERITO: \"è\") (POSIZIONE: 1000000000)\n";
    int changes = -1;
    std::string grown;
    RunProgram("INIZIA\nt = \"\"\nCICLO CONTINUO\n" + append, [&](CInstance* self) {
        RunStart(self);
        const RefCountedString* last = nullptr;
        for (int pass = 0; pass < 200; ++pass) {
            RunLoop(self);
            const std::vector<std::string> names = Texts(self, g_var_vari);
            const int entry = int(std::find(names.begin(), names.end(), "t") - names.begin());
            const RefCountedString* record = Stmt_ElementAt(self, g_var_val, entry)->pRefString;
            changes += record != last;
            last = record;
        }
        grown = Variables(self)["t"];
    });
    std::string expected = "\"";
    for (int k = 0; k < 200; ++k) expected += "è";
    EXPECT_EQ(grown, expected + "\"");
    EXPECT_GE(changes, 1);
    EXPECT_LE(changes, 10);

    std::map<std::string, std::string> after;
    RunProgram("INIZIA\nt = \"\"\nCICLO CONTINUO\n" + append + "copia = t\n" + append, [&](CInstance* self) {
        RunStart(self);
        for (int pass = 0; pass < 4; ++pass) RunLoop(self);
        after = Variables(self);
    });
    EXPECT_EQ(after["t"], "\"èèèèèèèè\"");
    EXPECT_EQ(after["copia"], "\"èèèèèèè\"");
}

// The clock commands against the clock the test reads around the run.
TEST_F(StatementsRun, ClockCommandsReadTheCurrentLocalTime) {
    // A stored date keeps a hundredth of a day (864 s), so in the last 432 s
    // before local midnight the date read back already names tomorrow: near
    // that hour the run takes a zone whose midnight is hours away.
    const long secondOfDay = static_cast<long>((std::time(nullptr) + 3600) % 86400);
    ZoneScope zone(secondOfDay >= 86400 - 1800 ? "ORV-4" : "ORV-1");
    static const char* const kMonths[] = {"Gennaio", "Febbraio", "Marzo",     "Aprile",  "Maggio",   "Giugno",
                                          "Luglio",  "Agosto",   "Settembre", "Ottobre", "Novembre", "Dicembre"};
    std::tm before{}, after{};
    for (int attempt = 0; attempt < 3; ++attempt) {
        std::time_t now = std::time(nullptr);
        localtime_r(&now, &before);
        RunProgram("INIZIA\n"
                   "anno = ottieni anno attuale --> (A: 1)\n"
                   "mese = ottieni nome del mese attuale\n"
                   "data = ottieni data attuale\n"
                   "oggi = ottieni risultato controllo se la data è oggi --> (DATA: data)\n"
                   "testo = ottieni data attuale come testo\n"
                   "CICLO CONTINUO\n",
                   [](CInstance* self) {
                       RunStart(self);
                       g_after = Variables(self);
                   });
        now = std::time(nullptr);
        localtime_r(&now, &after);
        // Read again when the run straddled midnight.
        if (before.tm_yday == after.tm_yday) break;
    }
    EXPECT_EQ(g_after["anno"], std::to_string(after.tm_year + 1900));
    EXPECT_EQ(g_after["mese"], std::string("\"") + kMonths[after.tm_mon] + "\"");
    EXPECT_TRUE(std::regex_match(g_after["data"], std::regex("[0-9]+\\.[0-9]{2}"))) << g_after["data"];
    EXPECT_EQ(g_after["oggi"], "1");
    const std::string day = std::to_string(after.tm_mday) + "/" + std::to_string(after.tm_mon + 1) + "/" +
                            std::to_string(after.tm_year + 1900) + " - ";
    EXPECT_EQ(g_after["testo"].substr(0, day.size()), day);
    EXPECT_TRUE(std::regex_match(g_after["testo"].substr(day.size()), std::regex("[0-9]{1,2}:[0-9]{1,2}:[0-9]{1,2}")))
        << g_after["testo"];
}

// Nine capitals of cipher text, then the key the shared generator drew;
// deciphering the cipher text with that key as Vernam gives the message.
TEST_F(StatementsRun, AVernamTextCarriesItsKeyAndDecipheresWithIt) {
    std::string stored, key, cipher;
    RunProgram("INIZIA\nc = ottieni testo cifrato --> (CIFRARIO: \"vernam\") (CHIAVE: \"abc\") (TESTO: \"ciao mondo\")\n"
               "CICLO CONTINUO\n",
               [&](CInstance* self) {
                   RunStart(self);
                   stored = Variables(self)["c"];
               });
    std::smatch parts;
    ASSERT_TRUE(std::regex_match(stored, parts,
                                 std::regex("Messaggio cifrato: \n([A-Z]{9})\nChiave casuale: \n([A-Z]{9})§CRIPTO§")))
        << stored;
    cipher = parts[1];
    key = parts[2];
    RunProgram("INIZIA\nm = ottieni testo decifrato --> (CIFRARIO: \"vernam\") (CHIAVE: \"" + key + "\") (TESTO: \"" +
                   cipher + "\")\nCICLO CONTINUO\n",
               [&](CInstance* self) {
                   RunStart(self);
                   stored = Variables(self)["m"];
               });
    EXPECT_EQ(stored, "CIAOMONDO" + kMark);
}

// What one command enciphered the other deciphers back: the mark the first
// put on its result is not taken for cipher text.
TEST_F(StatementsRun, DecipheringAnEncipheredTextGivesItBack) {
    RunProgram("INIZIA\n"
               "segreto = ottieni testo cifrato --> (CIFRARIO: \"cesare\") (CHIAVE: 3) (TESTO: \"ciao\")\n"
               "chiaro = ottieni testo decifrato --> (CIFRARIO: \"cesare\") (CHIAVE: 3) (TESTO: segreto)\n"
               "v = ottieni testo cifrato --> (CIFRARIO: \"vigenere\") (CHIAVE: \"verme\") (TESTO: \"ciao mondo\")\n"
               "vchiaro = ottieni testo decifrato --> (CIFRARIO: \"vigenere\") (CHIAVE: \"verme\") (TESTO: v)\n"
               "due = ottieni testo cifrato --> (CIFRARIO: \"cesare\") (CHIAVE: 1) (TESTO: segreto)\n"
               "CICLO CONTINUO\n",
               [](CInstance* self) {
                   RunStart(self);
                   g_after = Variables(self);
               });
    EXPECT_EQ(g_after["segreto"], "FLDR" + kMark);
    EXPECT_EQ(g_after["chiaro"], "CIAO" + kMark);
    EXPECT_EQ(g_after["v"], "XMRAQJRUA" + kMark);
    EXPECT_EQ(g_after["vchiaro"], "CIAOMONDO" + kMark);
    EXPECT_EQ(g_after["due"], "GMES" + kMark);
    EXPECT_EQ(Messages(), std::vector<std::string>{});
}

// A literal ending the way an earlier one does keeps its own words: its
// possessive and its "del" are not joined like program text.
TEST_F(StatementsRun, EarlierLiteralsLeaveLaterOnesAsWritten) {
    RunProgram("INIZIA\n"
               "debug \"casa\"\n"
               "b = \"gatto della casa\"\n"
               "agosto = ottieni una data --> (GIORNO: 15) (MESE: 8) (ANNO: 2026) (ORA: 12)\n"
               "m = ottieni elemento da questa data --> (DATA: agosto) (ELEMENTO: \"mese\")\n"
               "n = ottieni elemento da questa data --> (DATA: agosto) (ELEMENTO: \"nome del mese\")\n"
               "c = \"mese\"\n"
               "CICLO CONTINUO\n",
               [](CInstance* self) {
                   RunStart(self);
                   g_after = Variables(self);
               });
    EXPECT_EQ(g_after["b"], "\"gatto della casa\"");
    EXPECT_EQ(g_after["m"], "8");
    EXPECT_EQ(g_after["n"], "\"Agosto\"");
    EXPECT_EQ(g_after["c"], "\"mese\"");
}

}  // namespace
