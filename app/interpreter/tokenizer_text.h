// Text operations of the tokenizer's passes, with the meaning the string
// builtins give them: positions and lengths count UTF-8 characters from 1,
// matching is byte for byte, a replace-all resumes behind what it put in.
// The passes run hundreds of rules over the whole program text, so these
// work on std::string in place of runtime values; a rule whose find text
// does not occur costs one search and no allocation.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

// One rule of a pass: every occurrence (or the first, for a first-only list)
// of find becomes replace.
struct TokRule {
    std::string_view find;
    std::string_view replace;
};

// Applies the rules in order, each to what the one before left.
void Tok_ApplyRules(std::string& text, std::span<const TokRule> rules);
void Tok_ApplyRulesFirst(std::string& text, std::span<const TokRule> rules);

// string_replace_all / string_replace; true when something was replaced.
bool Tok_ReplaceAll(std::string& text, std::string_view find, std::string_view replace);
bool Tok_ReplaceFirst(std::string& text, std::string_view find, std::string_view replace);
// string_count: overlapping occurrences each count.
int Tok_Count(std::string_view find, std::string_view text);
// string_pos: the character position of the first occurrence, 0 when none.
int Tok_Pos(std::string_view find, std::string_view text);
// string_length: the number of characters.
int Tok_Length(std::string_view text);
// string_char_at: below 1 reads the first character, past the end "".
std::string_view Tok_CharAt(std::string_view text, int index);
// string_ord_at: below 1 the first character's code, just past the end 0,
// further out -1.
int Tok_OrdAt(std::string_view text, int index);
// string_insert: before the character at index; 1 or less at the start,
// past the end appended.
void Tok_Insert(std::string& text, std::string_view insert, int index);
// string_delete.
void Tok_Delete(std::string& text, int index, int count);
// The text between the first and the second occurrence of marker (after n
// skips, as the statement library's extract does).
std::string Tok_Extract(std::string_view text, std::string_view marker, int n);

// A sealed text: every byte stands as a character of its own (U+E000 plus
// the byte) that no rule, split, count or test of any pass names, so whatever
// a pass does to the text around it, it cannot see, change or cut what is
// inside. Unsealing gives the very bytes back. The tokenizer seals the
// content of every text literal the moment it finds the literal and unseals
// it only in the literal's final form; the condition evaluator seals the
// text values of a condition while it rewrites the operators around them.
std::string Tok_Sealed(std::string_view typed);
// Every sealed character of text back to its byte; the rest as it is.
std::string Tok_Unsealed(std::string_view text);
bool Tok_HasSealed(std::string_view text);
// Each run of sealed characters in text, unsealed and handed to finish,
// stands as what finish leaves of it; the rest of text as it is.
std::string Tok_UnsealedEach(std::string_view text, void (*finish)(std::string& typed));
// Every text value of text (from a double quote to the next one) with its
// content sealed; an unclosed quote seals nothing.
std::string Tok_SealedQuotes(std::string_view text);
