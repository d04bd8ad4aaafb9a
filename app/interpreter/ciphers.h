// The teaching ciphers and their letter tables, on UTF-8 texts. The cipher
// command family hands a program's texts to the cipher scripts, which call
// these and leave their working values on the interpreting instance
// (cipher_scripts.cpp); nothing here touches an instance.
//
// Every cipher works on the 26 letters a-z and answers in capitals. Each walk
// visits the text once, character by character as the string builtins count
// them, so a text ten times longer takes about ten times as long. Every
// lookup stays inside the 26 letters: a key or character the tables do not
// hold answers the cipher's message or passes through, never a position
// outside the tables.
#pragma once

#include <array>
#include <functional>
#include <string>
#include <string_view>

// The alphabet, position n (from 1) at index n - 1.
inline constexpr std::string_view kCipherAlphabet = "abcdefghijklmnopqrstuvwxyz";
// The 26 rotations of the alphabet one after the other: rotation r (from 0)
// is the alphabet moved r places to the left.
std::string_view Cipher_Rotations();
// The 26 x 26 square filled from the rotations row by row: column x and row
// y from 1 to 26; row y holds rotation y - 1.
char Cipher_SquareCell(int column, int row);

// The three normal forms of a text before it is enciphered. The vowels "è",
// "é", "à", "ò", "ù" fold to plain letters and apostrophes go in all of them;
// they differ on purpose in what is lower-cased first, whether spaces go and
// the case they end in. Case changes use the runtime's own tables, so a
// text reads the same whatever the locale.
enum class CipherForm {
    kFoldUpper,          // Caesar: fold, then upper-case; "È" is not folded, spaces stay
    kFoldNoSpacesLower,  // Vigenère, Vernam: fold, drop spaces too, then lower-case
    kLowerFoldUpper,     // Atbash, keyword, substitution: lower-case first, so "È" folds
};
std::string Cipher_Normalise(std::string_view text, CipherForm form);

enum class CipherWay { kEncipher, kDecipher };

inline constexpr const char* kCipherDigitMessage =
    "Errore: non puoi usare numeri all'interno della chiave per questo cifrario!";
inline constexpr const char* kCipherKeyLengthMessage =
    "Errore: per questo cifrario la chiave deve essere composta dalle 26 lettere dell'alfabeto in un ordine "
    "casuale!";

// Caesar: the shift a key number (string_is_real of the key text) gives.
// Above 26 counts as 26 (so 27 leaves letters in place, as 26 and 0 do);
// a fraction is cut to its whole part and a key below 0 brought into 0-25
// modulo 26, so -1 moves each letter one place back.
int Cipher_CaesarShift(double key);
std::string Cipher_Caesar(std::string_view text, int shift, CipherWay way);

// Vigenère and Vernam on the square. `text` and `key` are what the walk
// used: the normalised text and the lower-cased (or drawn) key; `stretched`
// the key written again and again along the text; `result` what the script
// returns (capitals or the message); the last position's key letter, row
// and column (0 where none was found), and the positions walked.
struct CipherSquareRun {
    std::string text;
    std::string key;
    std::string stretched;
    std::string result;
    std::string keyLetter;
    int row = 0;
    int column = 0;
    int positions = 0;
};
// An empty key with a text that is not empty answers the message: the key
// written again and again would never reach the text's length.
CipherSquareRun Cipher_Vigenere(std::string_view text, std::string_view key, CipherWay way);
// `drawLetter` gives 0-25 for each letter of the key, in order.
CipherSquareRun Cipher_Vernam(std::string_view text, const std::function<int()>& drawLetter);
// "Messaggio cifrato: ", the cipher text and "Chiave casuale: " with the key
// in capitals, each label on a line of its own.
std::string Cipher_VernamLayout(const CipherSquareRun& run);

// The ciphers that swap each letter for an entry of a cipher alphabet:
// `result` is what the script returns; `key` the lower-cased key; `cipher`
// the 26 entries (one character each, or empty); `distinct` and `sequence`
// the keyword cipher's distinct key characters and finished sequence.
struct CipherAlphabetRun {
    std::string result;
    std::string key;
    std::array<std::string, 26> cipher;
    std::string distinct;
    std::string sequence;
};
CipherAlphabetRun Cipher_Atbash(std::string_view text, CipherWay way);
// The key as the caller gave it; fewer than 26 characters answer the length
// message and a digit the digit message, which wins.
CipherAlphabetRun Cipher_Substitution(std::string_view text, std::string_view key, CipherWay way);
CipherAlphabetRun Cipher_Keyword(std::string_view text, std::string_view key, CipherWay way);
