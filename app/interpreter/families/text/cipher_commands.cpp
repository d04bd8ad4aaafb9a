// The cipher family: two value commands that encipher and decipher a text
// with one of the six teaching ciphers, picked by its name put in small
// letters. Every result, the message of an unknown name included, ends with
// the cipher mark, which tells the filling-in of "<" ">" parts to leave the
// text as the cipher made it.
#include <string>
#include <vector>

#include "app/interpreter/command_block.h"
#include "app/interpreter/family_guards.h"
#include "app/interpreter/families/text/text_rows.h"
#include "app/interpreter/expressions.h"
#include "runtime/core/stack_trace.h"

namespace {

constexpr const char* kMark = "§CRIPTO§";
constexpr const char* kUnknownCipher = "Errore: controlla il nome del cifrario utilizzato";

// One cipher: its name as an evaluated text literal holds it (quotes
// included), its two scripts, and whether they take the key. Vernam draws
// its own key to encipher and deciphers as Vigenère with the key it drew.
struct Cipher {
    const char* name;
    StmtScript encipher;
    StmtScript decipher;
    bool keyToEncipher;
    bool keyToDecipher;
};
const Cipher kCiphers[] = {
    {"\"cesare\"", kxl_Script_cesare_encoding, kxl_Script_cesare_decoding, true, true},
    {"\"sostituzione a sequenza\"", kxl_Script_sostituzione_monoalfabetica_encoding,
     kxl_Script_sostituzione_monoalfabetica_decoding, true, true},
    {"\"atbash\"", kxl_Script_atbash_encoding, kxl_Script_atbash_decoding, false, false},
    {"\"parola chiave\"", kxl_Script_keyword_encoding, kxl_Script_keyword_decoding, true, true},
    {"\"vigenere\"", kxl_Script_vigenere_encoding, kxl_Script_vigenere_decoding, true, true},
    {"\"vernam\"", kxl_Script_vernam_encoding, kxl_Script_vigenere_decoding, false, true},
};

std::string Evaluated(const BlockArgs& a, int slot) { return Expr_ValueText(a.Evaluate(slot)); }
// The text and the key a cipher works on: without double quotes, and without
// the mark this family itself put on a result, so what one command enciphered
// the other deciphers back instead of shifting the mark's letters too.
std::string CipherInput(const std::string& text) {
    return Stmt_ReplaceAll(Stmt_ReplaceAll(text, "\"", ""), kMark, "");
}

const Cipher* Find(const std::string& name) {
    // The bare name "cesare" is taken as well.
    if (name == "cesare") return &kCiphers[0];
    for (const Cipher& cipher : kCiphers)
        if (name == cipher.name) return &cipher;
    return nullptr;
}

template <bool encipher>
BlockOutcome Run(const BlockArgs& a) {
    const std::string name =
        Expr_ValueText(Stmt_Builtin(g_fn_string_lower, a.self, {Stmt_Text(Evaluated(a, 1))}));
    const std::string key = CipherInput(Evaluated(a, 2));
    const std::string text = CipherInput(Evaluated(a, 3));
    std::string out = kUnknownCipher;
    if (const Cipher* cipher = Find(name)) {
        const bool keyed = encipher ? cipher->keyToEncipher : cipher->keyToDecipher;
        const StmtScript script = encipher ? cipher->encipher : cipher->decipher;
        const RValue made = keyed ? Stmt_Call(script, a.self, a.other, {Stmt_Text(text), Stmt_Text(key)})
                                  : Stmt_Call(script, a.self, a.other, {Stmt_Text(text)});
        out = Expr_ValueText(Block_String(a.self, made));
    }
    return {Stmt_Text(out + kMark), BlockResult::Text};
}

const std::vector<BlockCommand>& Ciphers() {
    static const std::vector<BlockCommand> kBlocks = Block_Commands(Cipher_Rows());
    return kBlocks;
}

}  // namespace

// words, labels (variable, default, kind), hint, hint key, palette text,
// keyword place, colouring step and form | operation. The defaults are plain
// texts: no cipher is named "1", and the text enciphered without a TESTO is
// 2000.
const std::vector<BlockRow>& Cipher_Rows() {
    static const std::vector<CommandArg> kArgs = {
        {"(CIFRARIO:", 1, "1", ArgKind::Text}, {"(CHIAVE:", 2, "1", ArgKind::Text}, {"(TESTO:", 3, "2000", ArgKind::Text}};
    static const std::vector<BlockRow> kRows = {
        {{cmd::OttieniTestoCifrato, kArgs,
          "nome_variabile = ottieni testo cifrato --> (TESTO:\"scrivi qui il testo da cifrare\") (CIFRARIO: \" \") "
          "(CHIAVE:)",
          nullptr, nullptr, WordColour::Red},
         Run<true>},
        {{cmd::OttieniTestoDecifrato, kArgs,
          "nome_variabile = ottieni testo decifrato --> (TESTO:\"scrivi qui il testo da decifrare\") (CIFRARIO: \" \") "
          "(CHIAVE:)",
          nullptr, nullptr, WordColour::Red},
         Run<false>},
    };
    return kRows;
}

// The two command guards are the family's whole guard.
bool Ciphers_Takes(const StmtHead& head) { return Block_ValueCommand(Ciphers(), head) != nullptr; }

RValue& kxl_Script_funzioni_crittografiche(CInstance* self, CInstance* other, RValue& result, int argc,
                                           RValue** args) {
    StackTraceFrame frame("kxl_Script_funzioni_crittografiche", 0);
    ArrayOwnerScope owner;
    result.SetUndefined();
    Block_RunValueCommand(Ciphers(), self, other, Block_StatementIndex(argc, args));
    return result;
}
