// The runner's command line: tokens separated by blanks and control
// characters, double quotes joining blanks into a token (the quotes
// themselves dropped). Every option sets its flag or path in g_RunnerFlags
// (runtime/core/runner_flags.h); every non-empty token is also kept in the
// parameter list that scripts read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Resets the per-parse defaults, then reads every token of text. Null or empty
// text only resets the defaults (the parameter list is kept).
void Runner_ParseCommandLine(const char* text);
// The same for a command line that arrives already split (the process's own
// arguments): each argument is one token as it stands, quotes and blanks
// included. An empty list only resets the defaults.
void Runner_ParseArguments(const std::vector<std::string>& arguments);

// Reads the next token from position (an offset into text) into the token
// buffer and returns the offset after it (at the end of text when none is left).
size_t Runner_NextToken(size_t position, const char* text);
// The non-empty tokens of a one-string command line, by the same rules, with
// nothing kept in the parameter list.
std::vector<std::string> Runner_SplitCommandLine(const char* text);
// The token last read (empty when none).
const char* Runner_Token();

// A token longer than this is refused whole: it is read past, kept nowhere and
// taken as an empty token.
constexpr size_t COMMAND_TOKEN_MAX = 4095;
// Tokens beyond this many are still parsed but not kept in the parameter list.
constexpr int COMMAND_PARAMETER_MAX = 100;

int Runner_ParameterCount();
// Entry i of the parameter list; null outside 0 .. count-1.
const char* Runner_ParameterString(int i);
// Empties the parameter list.
void Runner_ClearParameters();
