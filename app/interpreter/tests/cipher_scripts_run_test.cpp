// The teaching ciphers and the modular power on the real program: the game
// runs their binders at start, and the run controller calls each script
// through its entry of the compiled-code table with the arguments the
// families pass (the ciphers the evaluated texts with their quotes removed,
// modular_power the evaluated texts with their quotes kept).
#include <clocale>
#include <cmath>
#include <cstring>
#include <regex>

#include "app/interpreter/tests/statements_test_support.h"

namespace {

using namespace stmt_test;

const char* const kScripts[] = {
    "cesare_encoding",
    "cesare_decoding",
    "vigenere_encoding",
    "vigenere_decoding",
    "vernam_encoding",
    "sostituzione_monoalfabetica_encoding",
    "sostituzione_monoalfabetica_decoding",
    "atbash_encoding",
    "atbash_decoding",
    "keyword_encoding",
    "keyword_decoding",
    "modular_power",
};

constexpr const char* kDigitMessage =
    "Errore: non puoi usare numeri all'interno della chiave per questo cifrario!";
constexpr const char* kLengthMessage =
    "Errore: per questo cifrario la chiave deve essere composta dalle 26 lettere dell'alfabeto in un ordine "
    "casuale!";
constexpr const char* kAlphabetKey = "qwertyuiopasdfghjklzxcvbnm";

PFUNC_COMPILED_SCRIPT Entry(const std::string& name) {
    const CompiledCodeInfo* code = App_CompiledCode();
    for (int i = 0; i < code->entryCount; ++i)
        if (code->entries[i].name && ("kxl_Script_" + name) == code->entries[i].name)
            return code->entries[i].function;
    ADD_FAILURE() << name;
    return nullptr;
}

RValue CallEntry(CInstance* self, const std::string& name, std::vector<RValue> args) {
    std::vector<RValue*> pointers;
    for (RValue& a : args) pointers.push_back(&a);
    RValue result;
    result.SetUndefinedNoRelease();
    if (PFUNC_COMPILED_SCRIPT script = Entry(name))
        script(self, self, result, int(args.size()), pointers.data());
    return result;
}

std::string TextOf(const RValue& value) {
    EXPECT_EQ(value.Kind(), VALUE_STRING);
    return value.Kind() == VALUE_STRING ? value.CStrOrEmpty() : "";
}

// A cipher with its text, and its key when it takes one.
std::string Cipher(CInstance* self, const std::string& name, const std::string& text) {
    return TextOf(CallEntry(self, name, {Stmt_Text(text)}));
}
std::string Cipher(CInstance* self, const std::string& name, const std::string& text,
                   const std::string& key) {
    return TextOf(CallEntry(self, name, {Stmt_Text(text), Stmt_Text(key)}));
}
double Power(CInstance* self, const std::string& value, const std::string& exponent,
             const std::string& divisor) {
    const RValue result =
        CallEntry(self, "modular_power", {Stmt_Text(value), Stmt_Text(exponent), Stmt_Text(divisor)});
    EXPECT_EQ(result.Kind(), VALUE_NUMBER);
    return Num(result);
}

std::string Cell(CInstance* self, const NameIdRecord& table, int index) {
    const RValue* cell = Stmt_ElementAt(self, table, index);
    return cell && cell->Kind() == VALUE_STRING ? cell->CStrOrEmpty() : "<none>";
}

// The Vernam layout split into its cipher text and its key.
struct Vernam {
    bool laidOut = false;
    std::string cipher, key;
};
Vernam Split(const std::string& layout) {
    static const std::regex kLayout("Messaggio cifrato: \n(.*)\nChiave casuale: \n([A-Z]*)");
    std::smatch match;
    Vernam v;
    if (std::regex_match(layout, match, kLayout)) v = {true, match[1], match[2]};
    return v;
}

class CipherScriptsRun : public StatementsRun {
protected:
    void InRun(std::function<void(CInstance*)> probe) {
        for (const char* name : kScripts)
            m_globals.push_back(EntryIndex(("kxl_GlobalScript_" + std::string(name)).c_str()));
        RunProgram("INIZIA\nCICLO CONTINUO\n", std::move(probe));
    }
};

TEST_F(CipherScriptsRun, EachScriptGivesTheWorkedResultsAndIsPublishedByName) {
    InRun([](CInstance* self) {
        for (const char* name : kScripts) {
            RValue* held = g_GlobalObject->FindMemberByName(name);
            EXPECT_TRUE(held && bool(Call(self, "is_method", {*held}))) << name;
        }
        EXPECT_EQ(Cipher(self, "cesare_encoding", "abc", "3"), "DEF");
        EXPECT_EQ(Cipher(self, "cesare_encoding", "ABC", "3"), "DEF");
        EXPECT_EQ(Cipher(self, "cesare_decoding", "DEF", "3"), "ABC");
        EXPECT_EQ(Cipher(self, "cesare_encoding", "xyz", "3"), "ABC");
        EXPECT_EQ(Cipher(self, "cesare_decoding", "ABC", "3"), "XYZ");
        for (const char* key : {"0", "26", "27", "tre"}) {
            EXPECT_EQ(Cipher(self, "cesare_encoding", "Ciao, mondo!", key), "CIAO, MONDO!") << key;
            EXPECT_EQ(Cipher(self, "cesare_decoding", "Ciao, mondo!", key), "CIAO, MONDO!") << key;
        }
        // The working values stay on the instance.
        EXPECT_EQ(Cell(self, g_var_alfabeto, 1), "a");
        EXPECT_EQ(Cell(self, g_var_alfabeto, 26), "z");
        EXPECT_EQ(Number(self, g_var_c), 27);

        EXPECT_EQ(Cipher(self, "atbash_encoding", "Però è l'ora"), "KVIL V OLIZ");
        EXPECT_EQ(Cipher(self, "atbash_decoding", "Però è l'ora"), "KVIL V OLIZ");
        EXPECT_EQ(Cipher(self, "atbash_decoding", "KVIL V OLIZ"), "PERO E LORA");

        const std::string vigenere = Cipher(self, "vigenere_encoding", "Attacca all'alba è ora", "Limone");
        EXPECT_EQ(vigenere, "LBFOPGLIXZNPMIQCEE");
        EXPECT_EQ(Cipher(self, "vigenere_decoding", vigenere, "limone"), "ATTACCAALLALBAEORA");
        EXPECT_EQ(Text(self, g_var_verme), "limonelimonelimone");
        EXPECT_EQ(Text(self, g_var_text), "lbfopglixznpmiqcee");
        // The square: column 3 of row 2 holds the fourth letter.
        const RValue* column = Stmt_ElementAt(self, g_var_griglia_alfabeto, 3);
        const RValue* cell = column ? RValue_ArrayElementPtr(column, 2) : nullptr;
        ASSERT_TRUE(cell && cell->Kind() == VALUE_STRING);
        EXPECT_STREQ(cell->CStrOrEmpty(), "d");
        EXPECT_EQ(Text(self, g_var_lettere).substr(0, 30), "abcdefghijklmnopqrstuvwxyzbcde");

        // Keyword: the distinct key letters first, then the rest in order.
        EXPECT_EQ(Cipher(self, "keyword_encoding", "abcdefgh", "Segreto"), "SEGRTOAB");
        EXPECT_EQ(Text(self, g_var_alfa), "segrtoabcdfhijklmnpquvwxyz");
        const std::string keyword = Cipher(self, "keyword_encoding", "Però è l'ora, amici", "Segreto");
        EXPECT_EQ(Cipher(self, "keyword_decoding", keyword, "SEGRETO"), "PERO E LORA, AMICI");

        EXPECT_EQ(Cipher(self, "sostituzione_monoalfabetica_encoding", "ciao", "qwertyuiopasdfghjklzxcvbn"),
                  kLengthMessage);
        EXPECT_EQ(Cipher(self, "sostituzione_monoalfabetica_encoding", "ciao", "abc1"), kDigitMessage);
        EXPECT_EQ(Cipher(self, "sostituzione_monoalfabetica_decoding", "ciao", "qwertyuiopasdfghjklzxcvbn1"),
                  kDigitMessage);
        const std::string substituted =
            Cipher(self, "sostituzione_monoalfabetica_encoding", "Però è l'ora", kAlphabetKey);
        EXPECT_EQ(substituted, "HTKG T SGKQ");
        EXPECT_EQ(
            Cipher(self, "sostituzione_monoalfabetica_decoding", substituted, "QWERTYUIOPASDFGHJKLZXCVBNM"),
            "PERO E LORA");

        const Vernam v = Split(Cipher(self, "vernam_encoding", "ciao mondo"));
        ASSERT_TRUE(v.laidOut);
        EXPECT_TRUE(std::regex_match(v.cipher, std::regex("[A-Z]{9}"))) << v.cipher;
        EXPECT_EQ(v.key.size(), 9u);
        EXPECT_EQ(Cipher(self, "vigenere_decoding", v.cipher, v.key), "CIAOMONDO");

        EXPECT_EQ(Power(self, "4", "13", "497"), 445);
        EXPECT_EQ(Number(self, g_var_res), 445);
        EXPECT_EQ(Power(self, "2", "10", "1000"), 24);
        EXPECT_EQ(Power(self, "3", "1", "7"), 3);
        EXPECT_EQ(Power(self, "2", "0", "5"), 1);
        EXPECT_EQ(Power(self, "10", "0", "5"), 0);
        EXPECT_EQ(Number(self, g_var_res), 1);  // set before the value was found to be 0
        EXPECT_EQ(Power(self, "-2", "3", "5"), -3);
        EXPECT_EQ(Power(self, "2", "2.9", "5"), 4);
        EXPECT_EQ(Power(self, "2", "0.5", "5"), 1);
        EXPECT_EQ(Power(self, "3", "-4", "7"), 1);
    });
}

// The three normal forms side by side, under the C locale and a UTF-8 one:
// the case changes are the runtime's own, so accented capitals map alike.
TEST_F(CipherScriptsRun, TheNormalFormsDifferOnPurposeInAnyLocale) {
    const std::string saved = std::setlocale(LC_ALL, nullptr);
    std::vector<std::string> locales = {"C"};
    for (const char* utf8 : {"C.UTF-8", "C.utf8", "en_US.UTF-8"})
        if (std::setlocale(LC_ALL, utf8)) {
            locales.push_back(utf8);
            break;
        }
    std::setlocale(LC_ALL, saved.c_str());
    EXPECT_EQ(locales.size(), 2u) << "no UTF-8 locale to compare with";
    InRun([&](CInstance* self) {
        for (const std::string& locale : locales) {
            SCOPED_TRACE(locale);
            ASSERT_TRUE(std::setlocale(LC_ALL, locale.c_str()));
            // Caesar folds the lower-case vowels only: "È" passes, spaces stay.
            EXPECT_EQ(Cipher(self, "cesare_encoding", "È l'è à", "1"), "È MF B");
            EXPECT_EQ(Cipher(self, "cesare_encoding", "Àà ì", "0"), "ÀA Ì");
            // Atbash, keyword and substitution lower-case first, so "È" folds.
            EXPECT_EQ(Cipher(self, "atbash_encoding", "ÈÉÀÒÙ èéàòù ì"), "VVZLF VVZLF Ì");
            EXPECT_EQ(Cipher(self, "keyword_encoding", "È l'ora", ""), "E LORA");
            EXPECT_EQ(Cipher(self, "sostituzione_monoalfabetica_encoding", "È", kAlphabetKey), "T");
            // Vigenère drops spaces and apostrophes and runs the key on
            // across words; "È" lower-cases to a letter the square lacks.
            EXPECT_EQ(Cipher(self, "vigenere_encoding", "è", "a"), "E");
            EXPECT_EQ(Cipher(self, "vigenere_encoding", "È", "a"), kDigitMessage);
            EXPECT_EQ(Cipher(self, "vigenere_encoding", "ab c'd", "abc"), "ACED");
            EXPECT_EQ(Cipher(self, "vigenere_encoding", "AB CD", "ABC"), "ACED");
            EXPECT_EQ(Text(self, g_var_text), "abcd");
            EXPECT_EQ(Cipher(self, "vigenere_decoding", "ACED", "ABC"), "ABCD");
        }
        std::setlocale(LC_ALL, saved.c_str());
    });
}

TEST_F(CipherScriptsRun, CaesarKeysOutsideTheWholeRangeAndEmptyTexts) {
    InRun([](CInstance* self) {
        struct KeyCase {
            const char* key;
            const char* enciphered;  // of "abz"
            double shift;
        };
        const KeyCase cases[] = {
            {"-1", "ZAY", 25},   {"-27", "ZAY", 25},  {"-26", "ABZ", 0},  {"2.5", "CDB", 2},
            {"-2.5", "YZX", 24}, {"26.5", "ABZ", 26}, {"12a", "MNL", 12}, {"1e9", "ABZ", 26},
        };
        for (const KeyCase& k : cases) {
            SCOPED_TRACE(k.key);
            EXPECT_EQ(Cipher(self, "cesare_encoding", "abz", k.key), k.enciphered);
            EXPECT_EQ(Number(self, g_var_key), k.shift);
            EXPECT_EQ(Cipher(self, "cesare_decoding", k.enciphered, k.key), "ABZ");
        }
        // An empty text in every script.
        for (const char* name : {"cesare_encoding", "cesare_decoding", "vigenere_encoding",
                                 "vigenere_decoding", "keyword_encoding", "keyword_decoding"}) {
            EXPECT_EQ(Cipher(self, name, "", "chiave"), "") << name;
            EXPECT_EQ(Cipher(self, name, "", ""), "") << name;
        }
        for (const char* name :
             {"sostituzione_monoalfabetica_encoding", "sostituzione_monoalfabetica_decoding"})
            EXPECT_EQ(Cipher(self, name, "", kAlphabetKey), "") << name;
        for (const char* name : {"atbash_encoding", "atbash_decoding"})
            EXPECT_EQ(Cipher(self, name, ""), "") << name;
        EXPECT_EQ(Cipher(self, "vernam_encoding", ""), "Messaggio cifrato: \n\nChiave casuale: \n");
    });
}

TEST_F(CipherScriptsRun, VigenereMessagesComeFromWhatTheWalkReaches) {
    InRun([](CInstance* self) {
        // With the key "a" the cipher text is the text: its letters spell
        // UNDEFINED and so become the message.
        EXPECT_EQ(Cipher(self, "vigenere_encoding", "undefined", "a"), kDigitMessage);
        EXPECT_EQ(Cipher(self, "vigenere_decoding", "xundefinedx", "a"), kDigitMessage);
        EXPECT_EQ(Cipher(self, "vigenere_encoding", "undefine", "a"), "UNDEFINE");
        // Key characters past the text's length are never looked up.
        EXPECT_EQ(Cipher(self, "vigenere_encoding", "ab", "xy1"), "XZ");
        EXPECT_EQ(Cipher(self, "vigenere_encoding", "abc", "xy1"), kDigitMessage);
        EXPECT_EQ(Cipher(self, "vigenere_decoding", "XZ", "xy1"), "AB");
        EXPECT_EQ(Cipher(self, "vigenere_encoding", "a1", "b"), kDigitMessage);
        EXPECT_EQ(Cipher(self, "vigenere_encoding", "a.", "b"), kDigitMessage);
        // An empty key with a text ends with the message.
        EXPECT_EQ(Cipher(self, "vigenere_encoding", "ciao", ""), kDigitMessage);
        EXPECT_EQ(Cipher(self, "vigenere_decoding", "ciao", ""), kDigitMessage);
        EXPECT_EQ(Cipher(self, "vigenere_encoding", "abc", "z"), "ZAB");
        EXPECT_EQ(Cipher(self, "vigenere_decoding", "ZAB", "Z"), "ABC");
    });
}

TEST_F(CipherScriptsRun, KeywordAndSubstitutionKeysWithRepeatsSpacesAndDigits) {
    InRun([](CInstance* self) {
        struct KeyCase {
            const char* script;  // without _encoding / _decoding
            const char* key;
            const char* plain;
            const char* enciphered;
            const char* deciphered;  // of the enciphered text
        };
        const KeyCase cases[] = {
            // Repeats count once: "zz" puts z first, the rest follows.
            {"keyword", "zZz", "abc", "ZAB", "ABC"},
            // A space takes a place: b enciphers to it, and every space of
            // a cipher text deciphers to b.
            {"keyword", "a b", "bad ab", " AC A ", "BADBAB"},
            // A digit takes a place too, and the keyword cipher has no message.
            {"keyword", "a1", "bz", "1Y", "BZ"},
            // The substitution: a repeated letter merges two letters, the
            // first position winning when deciphering.
            {"sostituzione_monoalfabetica", "aacdefghijklmnopqrstuvwxyz", "abc", "AAC", "AAC"},
            {"sostituzione_monoalfabetica", " bcdefghijklmnopqrstuvwxyz", "ab a", " B  ", "ABAA"},
            // 27 letters: the first 26 serve and no message comes.
            {"sostituzione_monoalfabetica", "qwertyuiopasdfghjklzxcvbnmq", "abc", "QWE", "ABC"},
            {"sostituzione_monoalfabetica", "qwertyuiopasdfghjklzxcvbn1", "abc", kDigitMessage,
             kDigitMessage},
            {"sostituzione_monoalfabetica", "QWERTYUIOPASDFGHJKLZXCVBNM", "abc", "QWE", "ABC"},
        };
        for (const KeyCase& k : cases) {
            SCOPED_TRACE(std::string(k.script) + " '" + k.key + "'");
            const std::string enciphered = Cipher(self, std::string(k.script) + "_encoding", k.plain, k.key);
            EXPECT_EQ(enciphered, k.enciphered);
            EXPECT_EQ(Cipher(self, std::string(k.script) + "_decoding", k.enciphered, k.key), k.deciphered);
        }
        Cipher(self, "keyword_encoding", "x", "a b");
        EXPECT_EQ(Text(self, g_var_pass), "a b");
        EXPECT_EQ(Cell(self, g_var_alfabeto, 2), " ");
        EXPECT_EQ(Cell(self, g_var_alfabeto, 26), "y");
    });
}

TEST_F(CipherScriptsRun, VernamKeysFollowTheSharedRandomGenerator) {
    InRun([](CInstance* self) {
        Call(self, "random_set_seed", {RValue(42)});
        const Vernam first = Split(Cipher(self, "vernam_encoding", "ciao mondo"));
        const std::string drawn = Text(self, g_var_key);
        Call(self, "random_set_seed", {RValue(42)});
        const Vernam again = Split(Cipher(self, "vernam_encoding", "ciao mondo"));
        const Vernam next = Split(Cipher(self, "vernam_encoding", "ciao mondo"));
        ASSERT_TRUE(first.laidOut && again.laidOut && next.laidOut);
        EXPECT_EQ(first.key, again.key);
        EXPECT_EQ(first.cipher, again.cipher);
        EXPECT_NE(next.key, first.key);
        EXPECT_EQ(Call(self, "string_upper", {Stmt_Text(drawn)}).CStrOrEmpty(), first.key);
        // A character the square lacks gives the message in the cipher
        // text's place, the drawn key still after it.
        const Vernam digit = Split(Cipher(self, "vernam_encoding", "ciao 2"));
        ASSERT_TRUE(digit.laidOut);
        EXPECT_EQ(digit.cipher, kDigitMessage);
        EXPECT_EQ(digit.key.size(), 5u);
    });
}

// x^e mod m on whole numbers, independently of the script.
int64_t PowerMod(int64_t x, uint64_t e, int64_t m) {
    __int128 result = 1, base = x % m;
    for (; e; e >>= 1, base = base * base % m)
        if (e & 1) result = result * base % m;
    return int64_t(result);
}

TEST_F(CipherScriptsRun, ModularPowerAtTheEndsOfItsRange) {
    InRun([](CInstance* self) {
        constexpr int64_t kDivisor = 1000003;  // its square stays below 2^53
        // 2^62 and 2^62 - 1 (all 62 bits set).
        EXPECT_EQ(Power(self, "3", "4611686018427387904", "1000003"),
                  PowerMod(3, uint64_t(1) << 62, kDivisor));
        EXPECT_EQ(Power(self, "3", "4611686018427387903", "1000003"),
                  PowerMod(3, (uint64_t(1) << 62) - 1, kDivisor));
        // Beyond 2^63 the exponent saturates at 2^63 - 1.
        const double saturated = double(PowerMod(3, uint64_t(INT64_MAX), kDivisor));
        EXPECT_EQ(Power(self, "3", "20000000000000000000", "1000003"), saturated);
        EXPECT_EQ(Num(CallEntry(self, "modular_power", {RValue(3), RValue(1e19), RValue(double(kDivisor))})),
                  saturated);
        // A text exponent is read as a whole number from its start.
        EXPECT_EQ(Power(self, "3", "1e30", "1000003"), 3);
        EXPECT_EQ(Power(self, "3", "-20000000000000000000", "1000003"), 1);
        // Divisor 1, a negative divisor, a fractional one.
        EXPECT_EQ(Power(self, "7", "5", "1"), 0);
        EXPECT_EQ(Power(self, "-7", "5", "1"), 0);
        EXPECT_EQ(Power(self, "4", "13", "-497"), 445);
        EXPECT_EQ(Power(self, "-2", "3", "-5"), -3);
        EXPECT_EQ(Power(self, "3", "2", "2.5"), 0.25);
        // Texts that are no number read as 0: the program goes on.
        EXPECT_EQ(Power(self, "\"ciao\"", "3", "5"), 0);
        EXPECT_EQ(Power(self, "2", "\"tre\"", "5"), 1);
        EXPECT_EQ(Power(self, "2", "|not_set|", "5"), 1);
        // A value within the tolerance of a multiple of the divisor is 0.
        EXPECT_EQ(Power(self, "10.000001", "3", "5"), 0);
    });
}

}  // namespace
