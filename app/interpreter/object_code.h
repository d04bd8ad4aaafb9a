// Object code: the code blocks a program gives its own objects, and the
// front end that turns one block's text into the token list its elements
// run.
//
// A block is written as the object's name, the phrase "esegue al suo
// interno questo codice" and the code in braces. The source tokenizer cuts
// the blocks out of the program into the run controller's tables; the first
// element of an object tokenizes its block's text, and later elements of the
// same object copy the tokens from the controller's cache.
#pragma once

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

// The controller's block tables: names and texts from index 1, parallel;
// entries 1 to 99 always exist, "not_set" marking a name slot with no block.
struct ObjectBlocks {
    std::vector<std::string> ogg;
    std::vector<std::string> contenutoOgg;
    int totOgg = 1;  // one more than the number of blocks
};

// Finds the blocks among the words of the text (each word ending with its
// separator, as the source tokenizer cuts them), records them and removes
// each block's text from message; the name, the phrase and the braces stay.
// A block whose braces never balance keeps what the words gave up to the end.
ObjectBlocks ObjectBlocks_Extract(std::string& message, const std::vector<std::string>& words);

// What tokenizing one block leaves: the block's tokens from index 0, and
// the positions of its own section words within them.
struct ObjectCodeTokens {
    std::vector<std::string> tokens;
    std::optional<int> inizia;
    std::optional<int> disegna;
    bool particles = false;  // the block asks for particles
};

// Tokenizes one block's text. keywords is the keyword table as listed
// (phrases with single spaces); externalNames the external functions the
// element has imported, each space written "_". onDivisionByZero runs once
// for each token that divides by a written zero; the pass goes on.
ObjectCodeTokens ObjectCode_Tokenize(std::string message, std::span<const std::string> keywords,
                                     std::span<const std::string> externalNames,
                                     const std::function<void()>& onDivisionByZero);
