// Zip extraction into a folder of the save area, at once (Zip_Unzip) or on a
// job worker with one asynchronous save-load event (72) at the end
// (Zip_UnzipAsync). The archive is untrusted input: an entry whose name is
// absolute or climbs out with "..", a link entry, or one whose data does not
// match what the archive says of it is refused and the rest extracts; every
// file lands inside the destination folder, never through a link on the way.
#pragma once

#include <cstdint>
#include <string>

// Paths are resolved ones (the builtins resolve them through the sandbox).
// The number of entries in the archive (empty and refused ones too); 0 when
// it cannot be opened. With nameCount above 0 the output paths of the first
// nameCount entries go into consecutive slots of nameStride bytes of names.
int32_t Zip_Unzip(const std::string& zipPath, const std::string& destination, int32_t nameCount = 0,
                  int32_t nameStride = 0, char* names = nullptr);
// The request id that the event's "id" will hold, or -1. Inside a buffer
// async group the runtime error is raised and the result is -1.
int32_t Zip_UnzipAsync(const std::string& zipPath, const std::string& destination);

// Whether an entry name may be written below a folder: not empty, not
// absolute (nor a drive), no ".." part, "/" and "\" both separating parts.
bool Zip_EntryNameIsSafe(const char* name);

// The zip builtins of the file module.
void Zip_RegisterBuiltins();
