// The parts a written text embeds, filled in on the text as a write command
// receives it: the key of a computed value takes the blanks around the
// marks, a text variable's key leaves them, and what no key matches stays.
#include "app/interpreter/families/files/text_files.h"
#include "app/interpreter/tests/statements_test_support.h"

namespace {

using namespace stmt_test;

TEST_F(StatementsRun, WrittenTextsFillInTheirEmbeddedParts) {
    struct Case {
        const char* text;
        const char* written;
    };
    const Case cases[] = {
        {"risultato < 2+3 > ok", "risultato5ok"},
        {"a < n > b", "a5b"},
        {"a < zz > b", "a0b"},
        {"a < t > b", "a ciao b"},
        {"a < vuoto > b", "a  b"},
        {"x < n > y < n > z", "x5y5z"},
        {"a < 2 + 3 > b", "a < 2 + 3 > b"},
        {"a <  n > b", "a <  n > b"},
        {"3<5 e 7>2", "3<5 e 7>2"},
        {"3 < 5", "3 < 5"},
        {"nessuna parte", "nessuna parte"},
    };
    std::vector<std::string> written;
    RunProgram("INIZIA\nn = 5\nt = \"ciao\"\nvuoto = \"\"\nCICLO CONTINUO\n", [&](CInstance* self) {
        RunStart(self);
        for (const Case& c : cases) written.push_back(Files_FillWrittenParts(self, self, c.text));
    });
    ASSERT_EQ(written.size(), std::size(cases));
    for (size_t k = 0; k < written.size(); ++k) EXPECT_EQ(written[k], cases[k].written) << cases[k].text;
    EXPECT_TRUE(Messages().empty());
}

}  // namespace
