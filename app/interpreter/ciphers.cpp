// The teaching ciphers. Each cipher's passes over the alphabet (replace every
// capital A, then every B, ...) are done in one walk of the text: the
// replacements are lower-case or caseless while the searched letters are
// capitals, so no character is ever replaced twice and the order of the
// passes only decides which entry wins where a key repeats a character.
#include "app/interpreter/ciphers.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "runtime/lib/string_ops.h"
#include "runtime/lib/utf8.h"

namespace {

constexpr std::array<char, 676> MakeRotations() {
    std::array<char, 676> letters{};
    for (size_t r = 0; r < 26; ++r)
        for (size_t i = 0; i < 26; ++i) letters[r * 26 + i] = kCipherAlphabet[(r + i) % 26];
    return letters;
}
constexpr std::array<char, 676> kRotations = MakeRotations();

// square[x - 1][y - 1]: filled row by row from the rotations.
constexpr std::array<std::array<char, 26>, 26> MakeSquare() {
    std::array<std::array<char, 26>, 26> square{};
    size_t next = 0;
    for (size_t y = 0; y < 26; ++y)
        for (size_t x = 0; x < 26; ++x) square[x][y] = kRotations[next++];
    return square;
}
constexpr std::array<std::array<char, 26>, 26> kSquare = MakeSquare();

std::string Upper(const std::string& text) {
    return String_ChangeCase(text.c_str(), true);
}
std::string Lower(const std::string& text) {
    return String_ChangeCase(text.c_str(), false);
}

// The characters of a text as the string builtins count them.
std::vector<std::string_view> Characters(const std::string& text) {
    std::vector<std::string_view> characters;
    characters.reserve(text.size());
    for (const char* p = text.c_str(); *p;) {
        const int span = utf8_char_span(p);
        characters.emplace_back(p, size_t(span));
        p += span;
    }
    return characters;
}

int CharacterCount(std::string_view text) {
    return utf8_strlen(std::string(text).c_str());
}

// The first row whose cell in column 1 holds the character; 0 for none.
int RowOf(std::string_view character) {
    for (int y = 1; y <= 26; ++y)
        if (character.size() == 1 && character[0] == Cipher_SquareCell(1, y)) return y;
    return 0;
}
// The first column whose cell in the row holds the character; 0 for none.
int ColumnOf(std::string_view character, int row) {
    if (row == 0) return 0;
    for (int x = 1; x <= 26; ++x)
        if (character.size() == 1 && character[0] == Cipher_SquareCell(x, row)) return x;
    return 0;
}

// The square's walk of Vigenère and Vernam, with the key already as long as
// the text: the letter of each position in capitals, or the message once
// any position had no row or column or the letters spell UNDEFINED.
void SquareWalk(CipherSquareRun& run, const std::vector<std::string_view>& text,
                const std::vector<std::string_view>& key, CipherWay way) {
    std::string built;
    built.reserve(text.size());
    for (size_t c = 0; c < text.size(); ++c) {
        const std::string_view t = text[c], k = key[c % key.size()];
        run.keyLetter.assign(k);
        char cell = 0;
        if (way == CipherWay::kEncipher) {
            run.row = RowOf(t);
            run.column = ColumnOf(k, 1);
            if (run.row && run.column) cell = Cipher_SquareCell(run.column, run.row);
        } else {
            run.row = RowOf(k);
            run.column = ColumnOf(t, run.row);
            if (run.column) cell = Cipher_SquareCell(1, run.column);
        }
        if (cell)
            built += cell;
        else
            built += "undefined";
    }
    run.positions = int(text.size());
    run.result = Upper(built);
    if (run.result.find("UNDEFINED") != std::string::npos) run.result = kCipherDigitMessage;
}

// Each capital A-Z of an upper-cased text replaced by its cipher entry (the
// entry of its alphabetical position; an empty entry deletes the letter),
// then the whole upper-cased.
std::string EncipherWith(const std::string& text, const std::array<std::string, 26>& cipher) {
    std::string out;
    out.reserve(text.size());
    for (char b : text) {
        if (b >= 'A' && b <= 'Z')
            out += cipher[size_t(b - 'A')];
        else
            out += b;
    }
    return Upper(out);
}

// Each character of an upper-cased text that is the capital of a cipher
// entry replaced by that entry's plain letter, the entry's first position
// winning, then the whole upper-cased.
std::string DecipherWith(const std::string& text, const std::array<std::string, 26>& cipher) {
    // One-byte capitals by their byte, longer ones in a list, each keeping
    // the first position it stands at.
    std::array<char, 256> byByte{};
    std::vector<std::pair<std::string, char>> longer;
    for (size_t n = 0; n < 26; ++n) {
        const std::string capital = Upper(cipher[n]);
        if (capital.size() == 1) {
            char& plain = byByte[static_cast<unsigned char>(capital[0])];
            if (!plain) plain = kCipherAlphabet[n];
        } else if (!capital.empty()) {
            longer.emplace_back(capital, kCipherAlphabet[n]);
        }
    }
    std::string out;
    out.reserve(text.size());
    for (const char* p = text.c_str(); *p;) {
        const int span = utf8_char_span(p);
        const std::string_view character(p, size_t(span));
        p += span;
        char plain = span == 1 ? byByte[static_cast<unsigned char>(character[0])] : 0;
        for (size_t k = 0; !plain && k < longer.size(); ++k)
            if (longer[k].first == character) plain = longer[k].second;
        if (plain)
            out += plain;
        else
            out += character;
    }
    return Upper(out);
}

std::string SwapLetters(std::string_view text, const std::array<std::string, 26>& cipher, CipherWay way) {
    const std::string normal = Cipher_Normalise(text, CipherForm::kLowerFoldUpper);
    return way == CipherWay::kEncipher ? EncipherWith(normal, cipher) : DecipherWith(normal, cipher);
}

}  // namespace

std::string_view Cipher_Rotations() {
    return std::string_view(kRotations.data(), kRotations.size());
}

char Cipher_SquareCell(int column, int row) {
    if (column < 1 || column > 26 || row < 1 || row > 26) return 0;
    return kSquare[size_t(column - 1)][size_t(row - 1)];
}

std::string Cipher_Normalise(std::string_view text, CipherForm form) {
    std::string source(text);
    if (form == CipherForm::kLowerFoldUpper) source = Lower(source);
    // The five vowels are two-byte sequences that no other character's bytes
    // can contain, so one walk folds them all in the Parts' order.
    static constexpr struct {
        char second;
        char plain;
    } kFolds[] = {{'\xA8', 'e'}, {'\xA9', 'e'}, {'\xA0', 'a'}, {'\xB2', 'o'}, {'\xB9', 'u'}};
    std::string folded;
    folded.reserve(source.size());
    for (size_t i = 0; i < source.size(); ++i) {
        const char b = source[i];
        if (b == '\'' || (b == ' ' && form == CipherForm::kFoldNoSpacesLower)) continue;
        if (b == '\xC3' && i + 1 < source.size()) {
            const auto fold = std::find_if(std::begin(kFolds), std::end(kFolds),
                                           [&](const auto& f) { return f.second == source[i + 1]; });
            if (fold != std::end(kFolds)) {
                folded += fold->plain;
                ++i;
                continue;
            }
        }
        folded += b;
    }
    return form == CipherForm::kFoldNoSpacesLower ? Lower(folded) : Upper(folded);
}

int Cipher_CaesarShift(double key) {
    if (std::isnan(key)) return 0;
    if (key > 26) return 26;
    double whole = std::trunc(key);
    if (whole < 0) {
        whole = std::fmod(whole, 26);
        if (whole < 0) whole += 26;
    }
    return int(whole);
}

std::string Cipher_Caesar(std::string_view text, int shift, CipherWay way) {
    const int k = Cipher_CaesarShift(shift);
    std::string out = Cipher_Normalise(text, CipherForm::kFoldUpper);
    for (char& b : out) {
        if (b < 'A' || b > 'Z') continue;
        const int c = b - 'A' + 1;
        int s;
        if (way == CipherWay::kEncipher)
            s = c + k > 26 ? k - 26 : k;
        else
            s = c - k < 1 ? 26 - k : -k;
        b = kCipherAlphabet[size_t(c + s - 1)];
    }
    return Upper(out);
}

CipherSquareRun Cipher_Vigenere(std::string_view text, std::string_view key, CipherWay way) {
    CipherSquareRun run;
    run.key = Lower(std::string(key));
    run.text = Cipher_Normalise(text, CipherForm::kFoldNoSpacesLower);
    const std::vector<std::string_view> characters = Characters(run.text);
    const std::vector<std::string_view> keyCharacters = Characters(run.key);
    if (characters.empty()) return run;
    if (keyCharacters.empty()) {
        run.result = kCipherDigitMessage;
        return run;
    }
    for (size_t length = 0; length < characters.size(); length += keyCharacters.size())
        run.stretched += run.key;
    SquareWalk(run, characters, keyCharacters, way);
    return run;
}

CipherSquareRun Cipher_Vernam(std::string_view text, const std::function<int()>& drawLetter) {
    CipherSquareRun run;
    run.text = Cipher_Normalise(text, CipherForm::kFoldNoSpacesLower);
    const std::vector<std::string_view> characters = Characters(run.text);
    for (size_t n = 0; n < characters.size(); ++n) {
        const int letter = drawLetter();
        run.key += kCipherAlphabet[size_t(letter >= 0 && letter < 26 ? letter : 0)];
    }
    run.stretched = run.key;
    if (characters.empty()) return run;
    SquareWalk(run, characters, Characters(run.key), CipherWay::kEncipher);
    return run;
}

std::string Cipher_VernamLayout(const CipherSquareRun& run) {
    return "Messaggio cifrato: \n" + run.result + "\nChiave casuale: \n" + Upper(run.key);
}

CipherAlphabetRun Cipher_Atbash(std::string_view text, CipherWay way) {
    CipherAlphabetRun run;
    for (size_t n = 0; n < 26; ++n) run.cipher[n] = std::string(1, kCipherAlphabet[25 - n]);
    run.result = SwapLetters(text, run.cipher, way);
    return run;
}

CipherAlphabetRun Cipher_Substitution(std::string_view text, std::string_view key, CipherWay way) {
    CipherAlphabetRun run;
    run.key = Lower(std::string(key));
    run.sequence = run.key;
    const std::vector<std::string_view> characters = Characters(run.key);
    for (size_t n = 0; n < 26 && n < characters.size(); ++n) run.cipher[n] = std::string(characters[n]);
    run.result = SwapLetters(text, run.cipher, way);
    // The key is tested as given, after the substitution.
    if (CharacterCount(key) < 26) run.result = kCipherKeyLengthMessage;
    if (key.find_first_of("0123456789") != std::string_view::npos) run.result = kCipherDigitMessage;
    return run;
}

CipherAlphabetRun Cipher_Keyword(std::string_view text, std::string_view key, CipherWay way) {
    CipherAlphabetRun run;
    run.key = Lower(std::string(key));
    std::string rest(kCipherAlphabet);
    for (std::string_view character : Characters(run.key)) {
        if (run.distinct.find(character) != std::string::npos) continue;
        run.distinct += character;
        if (const size_t at = rest.find(character); at != std::string::npos) rest.erase(at, character.size());
    }
    run.sequence = Lower(run.distinct) + rest;
    const std::vector<std::string_view> characters = Characters(run.sequence);
    for (size_t n = 0; n < 26 && n < characters.size(); ++n) run.cipher[n] = std::string(characters[n]);
    run.result = SwapLetters(text, run.cipher, way);
    return run;
}
