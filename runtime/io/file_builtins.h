// The file_text_ and file_bin_ builtins: two tables of 31 handles each over
// the file-handle layer.
#pragma once

#include <string>

// Clears both tables and registers the builtins in their fixed order.
void FileFunctions_Register();
// The bytes of a text file open for reading from its position to its end,
// NULs and all, the position left at the end: for a reader that takes a
// whole file at once. False for a handle not open for reading.
bool FileText_ReadRest(int handle, std::string* bytes);
// Closes the binary files still open (written back); text files still open
// are abandoned without being written.
void FileFunctions_Shutdown();

// The command-line arguments as the host recorded them (the file services).
int Parameter_Count();
// Null for an index out of range.
const char* Parameter_Get(int index);
// The file-system, file-name and parameter builtins, in their fixed order;
// FileFunctions_Register calls it after the text and binary file builtins.
void FileSystem_RegisterBuiltins();
