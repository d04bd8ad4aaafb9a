// The file_text_ and file_bin_ builtins: two tables of 31 handles each over
// the file-handle layer.
#pragma once

// Clears both tables and registers the builtins in their fixed order.
void FileFunctions_Register();
// Closes the binary files still open (written back); text files still open
// are abandoned without being written.
void FileFunctions_Shutdown();
// Puts FileFunctions_Register into the file module's slot.
void FileFunctions_InstallBuiltins();
