// The ORVENA tokenizer's passes over the working text and the token array.
//
// The working text holds the whole program, "#" ending each line; a "#" the
// user typed inside a line is "§hash§" until a literal's final form puts it
// back. Every pass sees exactly what the pass before it left, and the order
// of the passes and of the rules inside each is the language: reordering two
// rules changes what programs mean. Text that no rule recognises passes
// through unchanged; every scan has a bound, so no input loops or reads past
// the text or the array.
//
// One rule stands above every pass: what is written between double quotes
// is sealed from the moment the source is read (Tok_Sealed) to the literal's
// final form, so no pass can see, change or cut it, and it reaches the
// statements exactly as typed. A pass that must read a literal (a function's
// name, a declaration's texts) unseals what it reads.
#pragma once

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "app/interpreter/tokenizer_text.h"

struct CommandRow;

// The default window settings every run starts with, written as ordinary
// statements into the start section.
inline constexpr const char* kTokDefaultWindowHeader =
    " colore sfondo = -1 altezza finestra = 700 larghezza finestra = 1000 nome finestra = \"Orvena\"";

// The longest run a comment loses at once; what lies beyond is text again.
inline constexpr int kTokCommentCap = 1000;

// First normalisation: the empty line after a "{" at a line end, joined
// phrases, missing section headers and the default window header. Answers the
// estimate of the token count below which the per-token arrays are reset.
int Tokenizer_FirstNormalisation(std::string& message);

// "$" line joins, then line comments and block comments.
void Tokenizer_RemoveComments(std::string& message);

// The content of every text literal (outside comments) sealed, as typed but
// for its line joins, "(a capo)" marks and tabs. Literals sealed already are
// left as they are, so the pass can run again on a text that grew.
void Tokenizer_SealLiterals(std::string& message);

// "(a capo)" markers, tabs, possessive words joined, argument commas and
// decimal commas.
void Tokenizer_MarksAndCommas(std::string& message);

// Parentheses that group values become "[" "]"; only argument groups keep
// "(" ")".
void Tokenizer_GroupingBrackets(std::string& message);

// Multi-word names, property references and the spacing around "se".
void Tokenizer_PhraseJoins(std::string& message);

// A full stop that touches no digit closes a block.
void Tokenizer_CloseBlocksByFullStop(std::string& message);

// Argument groups, operators and braces take one spacing; the argument arrow
// goes in where it was left out; the window settings become single names.
void Tokenizer_Spacing(std::string& message);

// Key, mouse-button and wheel state phrases become identifiers.
void Tokenizer_KeyStates(std::string& message);
std::span<const TokRule> Tokenizer_KeyStateRules();

// Note names join; a built-in sound becomes the index of its asset (as
// soundIndexText answers for the asset's name: the text of its reference,
// or "-1"); font names become font files; the loop marker becomes one word.
void Tokenizer_NotesSoundsFonts(std::string& message,
                                const std::function<std::string(const std::string&)>& soundIndexText);

// Comparison words, click states and the spacing of labels and operators.
void Tokenizer_WordComparisons(std::string& message);

// The keyword table, in its order: argument labels before this place,
// command phrases and named values from it on.
inline constexpr size_t kTokFirstPhrase = 191;
std::span<const char* const> Tokenizer_Keywords();
// The row whose handle names this place of the keyword table; null for a
// place that holds a text of its own.
const CommandRow* Tokenizer_KeywordRow(size_t place);
// Whether the program asks for particles.
bool Tokenizer_UsesParticles(const std::string& message);
// Joins every keyword of the text and tightens the labels; answers the
// table as it is left (each entry's first space joined).
std::vector<std::string> Tokenizer_ApplyKeywords(std::string& message);

// Continuation lines, the spacing before "=", the return clause.
void Tokenizer_ContinuationLines(std::string& message);

// The argument list of a function definition becomes one quoted piece.
void Tokenizer_ArgumentClauses(std::string& message);
// A point between digits 0 to 8 becomes a placeholder.
void Tokenizer_NumberDots(std::string& message);

// The pre-tokens of a text: every piece ends with the separator that closed
// it ("#", "{", "}", space, and ";" when asked) or with a literal's closing
// quote; joined they give the text back. The last piece is what followed the
// last split.
std::vector<std::string> Tokenizer_PreTokens(const std::string& message, bool semicolonSeparates);

// A literal closed by its quote and what follows it with no blank between
// are one piece: "q"+"a" is one value, and so is a table's fill "a"|"b"|.
// Only an operator or a fill's "|" joins; a closing bracket, a comma, a
// comparison or an arrow after a literal stays a piece of its own. The
// pieces are a split's, each ending with its separator; what joins is
// cleaned by `clean` first, as the split cleans every piece that is no
// literal.
void Tokenizer_JoinLiteralTails(std::vector<std::string>& pieces, void (*clean)(std::string& piece));

// The work the tokenizer hands to the user-function, external-function and
// object-block scripts; each is given the text and its pre-tokens. Until a
// script exists its hand-off is empty and the text passes unchanged.
struct TokenizerHandOffs {
    std::function<void()> divisionByZero;
    std::function<std::string(const std::string& asset)> soundIndexText;
    std::function<void(std::string& message, std::vector<std::string>& preTokens)> userFunctions;
    // Answers the names of the functions it bound, each space written "_".
    std::function<std::vector<std::string>(std::string& message, std::vector<std::string>& preTokens)>
        externalFunctions;
    std::function<void(std::string& message, std::vector<std::string>& preTokens)> objectBlocks;
};

// User-function names joined, the three hand-offs, number dots put back.
void Tokenizer_FunctionsAndObjects(std::string& message, const TokenizerHandOffs& handOffs);

// The first token array: empty argument values read 0, the text is cut and
// squeezed; index 0 holds no token, index n the first piece.
std::vector<std::string> Tokenizer_MainSplit(std::string& message);

// Condition "=", label colons, the value form, truth words, alignments and
// named values, token by token.
void Tokenizer_FoldTokens(std::vector<std::string>& tok);

// The tokens 1 to n - 1 joined, one space after each, with the arrow's line
// end, tight capital labels and repaired section markers.
std::string Tokenizer_Rejoin(const std::vector<std::string>& tok);
void Tokenizer_ExpressionSpacing(std::string& message);
// Labels of the table stand right after their parenthesis; the last joins
// of brackets beside operators.
void Tokenizer_TightenLabels(std::string& message, const std::vector<std::string>& keywords);

// The final split: the pieces of the text as the dispatcher wants them, with
// "INIZIA" at 0 and the first kept piece moved to the end (its index is the
// count of kept pieces).
std::vector<std::string> Tokenizer_FinalSplit(const std::string& message);

// An argument group that holds two values or more, "(RAGGIO:" "50" "30" ")",
// written with blanks between them, holds them in its first value's token,
// each blank one space ("50 30"): every group is a label, one value and its
// ")", so no reader takes a value for a label or the next group's label for
// a value, and the walk refuses the one value that is two (Block_TwoValues).
// A group whose ")" is missing, or whose values reach a label, a brace or
// an arrow first, is left as it is. A label of two words no row knows
// ("(VALORE 9:") is one label as the known ones are ("(VALORE_9:").
void Tokenizer_OneValueAGroup(std::vector<std::string>& tok);

struct TokenSections {
    std::optional<int> inizia;   // the last "INIZIA" below the end
    std::optional<int> disegna;  // the last "CICLO_CONTINUO" below the end
    int totaleTok = 0;           // index of "FINE"
};

// The final token pass over what the final split left: section indices, word
// normalisation, "==" in conditions, the assignment's closing bracket, the
// check for a written division by zero (onDivisionByZero runs once per
// offending token; the pass goes on), literal finishing and the end marker.
// The pass's checks on tokens 0 to count - 1 alone; the section indices are
// positions among them.
TokenSections Tokenizer_PassTokens(std::vector<std::string>& tok, int count,
                                   const std::function<void()>& onDivisionByZero);
TokenSections Tokenizer_FinalTokenPass(std::vector<std::string>& tok, const std::function<void()>& onDivisionByZero);

// A string literal token's final form: what the passes made of an unsealed
// literal mended (its embedded expressions normalised, operators between
// them spaced, placeholders and brackets put back), and every sealed content
// given back in its literal form.
void Tokenizer_FinishLiteral(std::string& token);
// A sealed literal's content, unsealed, in the form the statements read:
// as typed, but for its line ends and the blanks around its "<" ">" parts.
void Tokenizer_LiteralForm(std::string& typed);

// Everything after the source is read, in order.
struct TokenizerResult {
    std::vector<std::string> tok;
    TokenSections sections;
    int resetCount = 0;
    std::string message;
    std::vector<std::string> keywords;  // the table as the passes left it
    bool particles = false;             // the program asks for particles
};
TokenizerResult Tokenizer_Run(std::string message, const TokenizerHandOffs& handOffs);
