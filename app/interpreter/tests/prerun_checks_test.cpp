// The checks made before a run: the working copy they count in, and the
// Italian message each fault of a program shows.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/interpreter/prerun_checks.h"

namespace {

using Texts = std::vector<std::string>;

const std::string M1 =
    "ERRORE: questo codice ha bisogno della connessione internet per funzionare correttamente... Ma il computer è "
    "offline! Per farlo funzionare devi connetterti a una rete oppure puoi sostituire le risorse che vengono "
    "scaricate dal web con altre già presenti nel computer (nella cartella delle risorse di Orvena) ";
const std::string M2 = "ERRORE: non puoi scrivere codice prima dell'evento INIZIA";
const std::string M3 = "ERRORE: non puoi scrivere più volte l'evento INIZIA";
const std::string M4 = "ERRORE: non puoi scrivere più volte l'evento CICLO CONTINUO";
const std::string M5 = "ERRORE: una parentesi tonda non è stata chiusa o aperta correttamente";
const std::string M6 = "ERRORE: un costrutto ripeti per n volte non è stato scritto correttamente";
const std::string M7 =
    "ERRORE: una parentesi graffa non è stata chiusa o aperta correttamente, oppure manca un punto \" . \" alla "
    "fine del costrutto \"allora\"";
const std::string M8 =
    "ATTENZIONE: non hai utilizzato l'evento CICLO CONTINUO, il tuo codice verrà eseguito una sola volta. \r\n\r\n\t"
    "Tutte le funzioni di disegno per esempio non avranno effetto: \r\n\tlo schermo del computer è come una lavagna "
    "che viene cancellata ogni trentesimo di secondo. Se ciò non avvenisse sarebbe impossibile creare "
    "l\u2019illusione delle animazioni!";

// A refusal's message naming the line it found the fault on.
std::string At(const std::string& message, const std::string& where, const std::string& line) {
    return message + "\r\n\r\n\t" + where + ":\r\n\t" + line;
}

TEST(PreRunNormalise, TheWorkingCopyKeepsOnlyWhatTheChecksCount) {
    struct Case {
        std::string in, out;
    } cases[] = {
        // A point beside a digit is a decimal point; any other ends a block.
        {"INIZIA\ny = 3.\nx.5 3.14 a.b\nfiller ", "INIZIAy = 3.x.5 3.14 a}bfiller  "},
        // Spaces go in pairs: two letters two spaces apart end up adjacent.
        {"INIZIA a  b   c filler ", "INIZIA ab c filler  "},
        {"INIZIA se x allora filler ", "INIZIA se x { filler  "},
        {"INIZIA f( 1 ) filler ", "INIZIA f( 1)filler  "},
        // Literals become a quoted s; an unterminated one takes the rest.
        {"INIZIA x = \"a // (allora INIZIA\" y filler ", "INIZIA x = \"s\" y filler  "},
        {"INIZIA x = \"aperta ( filler ", "INIZIA x = \"s\""},
        // A quote as the very first character shifts the pairing.
        {"\"a\" b \"c\" filler ", "INIZIA CICLO CONTINUO a\"s\"c\"s\""},
        // Comments go, one after another from the start; "/*/" is complete.
        {"//uno\n//due\nINIZIA /*/ x /* y */ z filler ", "INIZIA  x  z filler  "},
        {"INIZIA /* aperto filler ", "INIZIA "},
        // Missing section words are supplied in front.
        {"x = 1 filler ", "INIZIA CICLO CONTINUO x = 1 filler  "},
        {"CICLO CONTINUO filler ", "INIZIA CICLO CONTINUO filler  "},
        {"INIZIALE\nINIZIA\t (a capo) filler ", "INIZialeINIZIA filler  "},
        {".INIZIA filler ", ".INIZIA filler  "},
    };
    for (const Case& c : cases) EXPECT_EQ(PreRun_Normalise(c.in), c.out) << c.in;
}

TEST(PreRunCheck, EachFaultShowsItsMessage) {
    struct Case {
        std::string program;  // the joined slides
        bool online;
        Texts messages;
        bool refused, withSound;
    } cases[] = {
        {"INIZIA\nx = \"internet/foto.png\"\nCICLO CONTINUO", false, {M1}, true, true},
        {"INIZIA\nx = \"internet/foto.png\"\nCICLO CONTINUO", true, {}, false, false},
        {" INIZIA\nCICLO CONTINUO", true, {At(M2, "Alla riga 1", " INIZIA")}, true, false},
        {"// prova\nx = 1\nINIZIA\nCICLO CONTINUO", true, {At(M2, "Alla riga 2", "x = 1")}, true, false},
        {"INIZIA\nINIZIA\nCICLO CONTINUO", true, {At(M3, "Alla riga 2", "INIZIA")}, true, false},
        {"INIZIA\nCICLO CONTINUO\nCICLO CONTINUO", true, {At(M4, "Alla riga 3", "CICLO CONTINUO")}, true, false},
        {"INIZIA\nx = 1", true, {M8}, false, false},
        {"INIZIA\nCICLO CONTINUO\nx = \"(\"\ndisegna cerchio (X: 5", true,
         {At(M5, "Alla riga 4", "disegna cerchio (X: 5")}, true, true},
        // The warning comes first, then the refusal.
        {"INIZIA\ndisegna cerchio (X: 5", true, {M8, At(M5, "Alla riga 2", "disegna cerchio (X: 5")}, true, true},
        {"INIZIA\nCICLO CONTINUO\nripeti per 3 allora\nx = 1\n.", true, {At(M6, "Alla riga 3", "ripeti per 3 allora")},
         true, false},
        {"INIZIA\nCICLO CONTINUO\nse x > 3 allora\ny = 3.", true,
         {At(M7, "Il blocco che si apre alla riga 3 non viene chiuso", "se x > 3 allora")}, true, true},
        {"INIZIA\nCICLO CONTINUO\nse x > 3 {\ny = 3\n}\n}", true,
         {At(M7, "La parentesi graffa alla riga 6 non chiude nessun blocco", "}")}, true, true},
        // Accepted: a loop closed by a point without an opening word, leading
        // comments and empty lines, literals and comments holding brackets,
        // programs without one or both section words, "INIZIALE".
        {"INIZIA\nCICLO CONTINUO\nripeti per 3 volte\nscrivi testo --> (TESTO: x).", true, {}, false, false},
        {"// prova\n\n  INIZIA\nCICLO CONTINUO", true, {}, false, false},
        {"INIZIA\nCICLO CONTINUO\nx = \"(allora .\" // (\n/* { */", true, {}, false, false},
        {"x = 1", true, {}, false, false},
        {"CICLO CONTINUO\nx = 1", true, {}, false, false},
        {"INIZIA\nINIZIALE = 1\nCICLO CONTINUO", true, {}, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.program);
        std::string original = c.program;
        const PreRunVerdict verdict = PreRun_Check(c.program + "filler ", original, c.online);
        EXPECT_EQ(verdict.messages, c.messages) << c.program;
        if (c.messages.empty() || c.messages.back() != M8) {
            EXPECT_EQ(verdict.refused, c.refused) << c.program;
            EXPECT_EQ(verdict.withSound, c.withSound) << c.program;
        }
        // Only the warning changes the program to run.
        const bool warned = !c.messages.empty() && c.messages[0] == M8;
        EXPECT_EQ(original, warned ? c.program + kAppendedLoop : c.program) << c.program;
    }
}

// Which block a brace left open: the one whose brace the later lines, by
// how far in they stand, never close; a loop closed by a point opens too.
TEST(PreRunCheck, AnUnclosedBlockIsNamedByTheLineThatOpensIt) {
    struct Case {
        std::string program;
        std::string where, line;
    } cases[] = {
        // The inner block of three lost its brace: the outer one's closes
        // at the outer block's depth.
        {"INIZIA\nCICLO CONTINUO\nse a > 1 {\n  se b > 1 {\n    x = 1\n  y = 2\n}\nz = 3", "Il blocco che si apre alla riga 4 non viene chiuso",
         "  se b > 1 {"},
        {"INIZIA\nCICLO CONTINUO\nripeti finche x < 3 {\n  aumenta x di 1\n// }\nx = \"}\"", "Il blocco che si apre alla riga 3 non viene chiuso",
         "ripeti finche x < 3 {"},
        {"INIZIA\nCICLO CONTINUO\nripeti per 2 volte\n  x = y.\n}", "La parentesi graffa alla riga 5 non chiude nessun blocco", "}"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.program);
        std::string original = c.program;
        const PreRunVerdict verdict = PreRun_Check(c.program + "filler ", original, true);
        EXPECT_EQ(verdict.messages, (Texts{At(M7, c.where, c.line)}));
        EXPECT_TRUE(verdict.refused);
    }
}

}  // namespace
