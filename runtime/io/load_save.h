// The file sandbox: every file the runtime touches for a program goes through
// here first.
//
// A program names files with UTF-8 names, "/" or "\" as separators. The read
// side maps a name into the program folder (where the shipped files lie), the
// write side into the save area (a per-game folder of the user's data), so a
// program never writes beside itself. Paths outside both are refused unless
// the user chose them in a file dialog, an extension or option whitelisted
// them, or the game turned the sandbox off. Callers that read look in the save
// area first and fall back to the program folder, so a file the program once
// wrote shadows the shipped one.
//
// All prefix tests are byte-wise and case-sensitive and stop only at a folder
// boundary: a path that merely shares a folder's first letters is outside it.
// Memory handed out here comes from the memory manager and the caller frees
// it with MemoryManager::Free.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

// The two folders come from the file services (runtime/io/file_services.h).
// The save area in use, ending in "/"; empty while unknown.
std::string LoadSave_SaveArea();
// Set from the game options: paths outside the two folders pass unchanged.
void LoadSave_SetSandboxOff(bool off);
bool LoadSave_SandboxOff();

// The absolute, normalised form of a name ("\" read as "/", "." and ".."
// folded, relative names taken against the current directory).
std::string LoadSave_FullPath(const char* name);

// Both write the resolved path into out (at most capacity bytes with the
// NUL). 0, with an empty out when the name is refused or does not fit; -1 for
// a null name (and, on the write side, an empty one).
int LoadSave_ResolveReadPath(char* out, size_t capacity, const char* name);
int LoadSave_ResolveSavePath(char* out, size_t capacity, const char* name);
// The same into a string; empty when refused.
std::string LoadSave_ReadPath(const char* name);
std::string LoadSave_SavePath(const char* name);

// Only plain files count: pipes, devices and folders neither exist, read
// nor are written over here.
// The whole file plus a NUL after it (an empty file gives a block holding
// only the NUL); null when it does not open (size untouched then).
char* LoadSave_ReadWholeFile(const char* fullPath, int64_t* size);
char* LoadSave_ReadBundleFile(const char* name, int64_t* size);
char* LoadSave_ReadSaveFile(const char* name, int64_t* size);
// Resolves on the write side, makes the missing folders, writes all bytes;
// a file that already holds exactly those bytes is left untouched.
bool LoadSave_WriteSaveFile(const char* name, const void* bytes, int64_t length);
// The same for a path already resolved: written whole beside the file and
// renamed over it, so a reader meets the old bytes or the new, never a part.
bool LoadSave_WriteWholeFile(const std::string& path, const void* bytes, int64_t length);
// Why the last of those two writes (or of the deletions) failed, as an
// errno code (EPERM for a name outside the sandbox, EISDIR for one that is
// no plain file, EACCES for a file a keep-out scope keeps); 0 after one that
// succeeded.
int LoadSave_LastWriteError();
// Tests put a failing rename in place of the system's (null: the system's).
using LoadSave_RenameFn = int (*)(const char* from, const char* to);
void LoadSave_SetRenameForTests(LoadSave_RenameFn rename);
// Tests run this between a write's look at its folder and the write itself,
// where a link could be changed under it (null: nothing).
using LoadSave_BeforeWriteFn = void (*)(const std::string& path);
void LoadSave_SetBeforeWriteForTests(LoadSave_BeforeWriteFn hook);
// Resolves on the read side now, reads on a job worker and calls back there;
// the callback owns the memory (null when the file did not open).
using LoadSaveReadCallback = void (*)(char* memory, int64_t size, void* user);
bool LoadSave_ReadFileAsync(const char* name, LoadSaveReadCallback callback, void* user);

// Entries of the save area that the writes and deletions a thread makes
// inside a keep-out scope may not reach: files straight in the save area,
// and folders with everything in them. The file reached decides, not the
// name: a link or a second name that leads to a kept entry is refused as the
// entry itself is, and the decision is made in the folder the write then
// happens in (runtime/io/save_folder.h), so no link changed meanwhile can
// carry the write elsewhere. A refused write or deletion fails with EACCES
// and leaves the kept entries as they were. Scopes nest; the innermost holds.
struct LoadSaveKept {
    std::vector<std::string> files;
    std::vector<std::string> folders;
};
class LoadSaveKeepOut {
public:
    explicit LoadSaveKeepOut(const LoadSaveKept& kept);
    ~LoadSaveKeepOut();
    LoadSaveKeepOut(const LoadSaveKeepOut&) = delete;
    LoadSaveKeepOut& operator=(const LoadSaveKeepOut&) = delete;
    // Whether a write or deletion inside the scope was refused so.
    bool Refused() const { return m_refused; }

    const LoadSaveKept& m_kept;
    bool m_refused = false;
    LoadSaveKeepOut* const m_outer;
};

bool LoadSave_FileExists(const char* fullPath);
bool LoadSave_SaveFileExists(const char* name);
bool LoadSave_BundleFileExists(const char* name);
bool LoadSave_DeleteFile(const char* name);

// A file of the save area as it was once seen: where it lies, its identity,
// size and change times, and when it was seen. Any write moves a file's
// change time, so a file found so again has not been written since. The
// change time counts in the kernel's ticks, though: a write in the same tick
// as the one seen would leave the same time. So a sight is known only once
// the file had been left alone for longer than any tick when it was taken;
// until then the caller asks the file itself, and looks again.
struct LoadSaveSight {
    bool known = false;
    std::string area, path;
    int64_t device = 0, inode = 0, mode = 0, size = 0, modified = 0, changed = 0;  // times in ns
};
void LoadSave_SeeSaveFile(LoadSaveSight& sight, const char* name);
// Whether the file is still as the sight found it (false for a sight not known).
bool LoadSave_StillAsSeen(const LoadSaveSight& sight);
// No resolution: the path is opened as given.
FILE* LoadSave_wfopen(const char* name, const char* mode);

// Whitelists: entries are never removed while the program runs; the newest is
// looked at first. A folder entry accepts every path that begins with it
// (letter case kept); a file entry accepts that one path in any letter case.
// `resolved` is where the entry led through its links when it was added (null
// when it led nowhere, a dangling link): the sandbox opens a chosen file only
// while it still leads there, so a link put in its place later never carries
// a read or a write elsewhere.
struct WhitelistEntry {
    WhitelistEntry* next;
    char* path;
    uint8_t directory;
    char* resolved;
};
extern WhitelistEntry* chosenOpenFiles;
extern WhitelistEntry* chosenSaveFiles;
void Whitelist_Add(WhitelistEntry** list, const char* path, bool directory);
bool Whitelist_MatchesDirectory(const WhitelistEntry* list, const char* path);
bool Whitelist_Matches(const WhitelistEntry* list, const char* path);
// Empties both lists (a new run, and tests).
void Whitelist_Clear();
// Lets saves go below a folder the program names (its "temprloc" option), but
// only a folder inside the save area or the program folder: anything else
// (the root, a climb out through "..", a symlink leading out) would open the
// whole disk to a program's writes. Refused: false, with the sandbox's
// refusal line on the debug console.
bool LoadSave_WhitelistSaveFolder(const char* folder);
// The same rule for a native extension's additions to either list: a file or
// folder is added only inside the save area or the program folder, so an
// extension can never widen the sandbox. True when the path was already
// allowed or has been added; refused: false, with the refusal line.
bool LoadSave_WhitelistInsideSandbox(WhitelistEntry** list, const char* path, bool directory);

// File attribute bits as programs see them.
enum : int {
    FILE_ATTR_READONLY = 0x1,
    FILE_ATTR_HIDDEN = 0x2,
    FILE_ATTR_SYSTEM = 0x4,
    FILE_ATTR_DIRECTORY = 0x10,
    FILE_ATTR_ARCHIVE = 0x20,
};
// Names (not paths) matching the save-side mask and then the read-side mask
// (each a full path whose last part may hold "*" and "?"), filtered by the
// attributes; "." and ".." and repeated names are skipped. Either mask may be empty.
void LoadSave_FindFiles(std::vector<std::string>* names, const std::string& saveMask,
                        const std::string& readMask, int filter);
// The attributes of the save-side file, else the read-side file; 0 when neither.
int LoadSave_FileAttributes(const char* name);

bool File_DirectoryExists(const char* path);
// From the last "." on, or "" when the name has none.
std::string File_GetExtension(const char* name);
// Makes the folder and its missing parents; a trailing separator is ignored.
bool File_CreateDirectoryRecursive(const char* path);
// Makes the folder that a file path lies in (nothing for a plain name).
bool File_CreatePathDirectory(const char* filePath);

// Points the INI files' storage at the sandbox: reads from the save area,
// else the program folder; writes into the save area; tells whether the save
// area's file last read or written for a name still holds that text.
void LoadSave_InstallIniStorage();
