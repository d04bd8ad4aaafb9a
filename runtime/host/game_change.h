// game_change: the runner starts again as a new process on another game.
//
// The new process gets an argument vector (the program, then the parameters
// split as the runner splits a command line), never a shell's command string,
// and inherits the shared runner block (runner_block.h), so it knows it is a
// link of a chain. Here every process of the chain draws in a window of its
// own: the platform's windows cannot be handed to another process, so the
// chain's first process closes its window once the new game is running, and
// the new process makes one as its game starts.
//
// The chain's first process (the window's owner) frees what the game no
// longer needs and waits: when the process it waits for ends, the block names
// that process's own successor if it made a game change, and the owner waits
// for that one instead (processes orphaned by the chain are handed to the
// owner, which adopts them). When the chain ends the owner exits with code 0.
// Any other process of the chain exits with code 0 as soon as its successor
// runs.
#pragma once

// program: null does nothing; empty means this program, with the working
// directory then the current directory with workingDirectory appended as it
// stands (no separator added). A process that cannot be started is logged
// and the game goes on. Returns only then.
void Win32_GameChange(const char* program, const char* parameters, const char* workingDirectory);
