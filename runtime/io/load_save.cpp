#include "runtime/io/load_save.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cerrno>
#include <cstring>
#include <ctime>

#include "runtime/core/case_map.h"
#include "runtime/core/error_report.h"
#include "runtime/core/job_manager.h"
#include "runtime/core/memory_manager.h"
#include "runtime/core/service_census.h"
#include "runtime/core/support.h"
#include "runtime/io/file_services.h"
#include "runtime/io/ini_file.h"
#include "runtime/io/save_folder.h"

WhitelistEntry* chosenOpenFiles = nullptr;
WhitelistEntry* chosenSaveFiles = nullptr;
namespace {
// Counts the changes of the whitelists: a name's resolution kept from before
// one holds no longer.
uint64_t g_whitelistChanges = 0;
}  // namespace

const std::string& FileServices_NoFolder() {
    static const std::string empty;
    return empty;
}

FileServices g_FileServices;
const bool g_fileServicesListed = (ServiceCensus_Add("FileServices", g_FileServices), true);

namespace {

// The save area as the resolvers use it: always ending in "/" when known.
std::string SaveArea() {
    std::string folder = g_FileServices.saveFolder();
    if (!folder.empty() && folder.back() != '/') folder += '/';
    return folder;
}
bool g_sandboxOff = false;

std::string WorkingFolder() {
    char buffer[4096];
    if (!getcwd(buffer, sizeof buffer)) return std::string();
    return buffer;
}

// Where the rest of the path starts when it lies inside the folder; npos
// when it does not. A folder text without a trailing "/" ends at a boundary
// only (the path equals it or goes on with "/").
size_t RestInside(const std::string& path, const std::string& folder) {
    if (folder.empty() || path.compare(0, folder.size(), folder) != 0) return std::string::npos;
    if (folder.back() == '/') return folder.size();
    if (path.size() == folder.size()) return path.size();
    return path[folder.size()] == '/' ? folder.size() + 1 : std::string::npos;
}

// Names longer than a path the system can open are refused before any work
// is done on them, so a hostile name costs no more than a fair one.
constexpr size_t kMaxNameLength = 4096;

bool TooLong(const char* name) {
    return std::strlen(name) > kMaxNameLength;
}

// The longest part of the path that exists, resolved through its links, with
// the rest as written. False when a part that does not resolve is itself a
// link (one that dangles): opening through it would create its target, which
// may lie anywhere.
bool ResolveThroughLinks(const std::string& path, std::string* resolved) {
    std::string head = path;
    std::string tail;
    while (!head.empty()) {
        if (char* real = realpath(head.c_str(), nullptr)) {
            std::string text(real);
            std::free(real);
            if (text.back() != '/') text += '/';
            *resolved = text + tail;
            return true;
        }
        while (head.size() > 1 && head.back() == '/') head.pop_back();
        struct stat info;
        if (lstat(head.c_str(), &info) == 0 && S_ISLNK(info.st_mode)) return false;
        size_t cut = head.rfind('/');
        if (cut == std::string::npos || head == "/") break;
        tail = head.substr(cut + 1) + (tail.empty() ? "" : "/") + tail;
        head.resize(cut + 1);
    }
    *resolved = path;
    return true;
}

// Inside the folder (or the folder itself) once every link on the way is
// followed: a link already in the save area or the program folder never
// leads a program out of them.
bool StaysInside(const std::string& path, const std::string& folder) {
    // A name straight in a folder that exists, itself no link (a file there
    // or none yet), resolves to the folder's own resolution and that name:
    // the folder's parts are then walked once, not once for each.
    const size_t rest = RestInside(path, folder);
    if (rest != std::string::npos && rest < path.size() && path.find('/', rest) == std::string::npos) {
        if (char* real = realpath(folder.c_str(), nullptr)) {
            std::string here(real);
            std::free(real);
            if (here.back() != '/') here += '/';
            here.append(path, rest, std::string::npos);
            char target[1];
            if (readlink(here.c_str(), target, sizeof target) < 0 && (errno == EINVAL || errno == ENOENT)) return true;
        }
    }
    std::string resolvedPath, resolvedFolder;
    if (!ResolveThroughLinks(path, &resolvedPath) || !ResolveThroughLinks(folder, &resolvedFolder)) return false;
    if (resolvedFolder.back() != '/') resolvedFolder += '/';
    if (resolvedPath.back() != '/') resolvedPath += '/';
    return resolvedPath.compare(0, resolvedFolder.size(), resolvedFolder) == 0;
}

bool CopyOut(char* out, size_t capacity, const std::string& path) {
    if (!out || capacity == 0) return false;
    // A path that does not fit is refused rather than cut into another name.
    if (path.size() + 1 > capacity) {
        out[0] = 0;
        return false;
    }
    std::memcpy(out, path.c_str(), path.size() + 1);
    return true;
}

// Code points of a UTF-8 text, each lower-cased.
std::u16string LowerUnits(const char* text) {
    std::u16string result;
    char16_t* wide = utf8_to_utf16(text);
    if (!wide) return result;
    for (const char16_t* p = wide; *p; ++p) result.push_back((char16_t)Unicode_ToLower(*p));
    MemoryManager::Free(wide);
    return result;
}

std::string Separators(const char* path) {
    std::string text(path ? path : "");
    for (char& c : text)
        if (c == '\\') c = '/';
    return text;
}

// The path through its links without a trailing separator (the same text
// whether the file exists yet or not); empty for a dangling link.
std::string ResolvedPath(const std::string& path) {
    std::string resolved;
    if (!ResolveThroughLinks(path, &resolved)) return std::string();
    while (resolved.size() > 1 && resolved.back() == '/') resolved.pop_back();
    return resolved;
}

// A folder entry by prefix in its letter case; a file entry by the whole path,
// code point by code point lower-cased (`lowered` is the path so lowered).
bool EntryMatches(const WhitelistEntry* entry, const char* path, const std::u16string* lowered) {
    if (entry->directory) return std::strncmp(path, entry->path, std::strlen(entry->path)) == 0;
    return lowered && LowerUnits(entry->path) == *lowered;
}

// Where a whitelisted full path may be opened: a chosen file only as the file
// that was chosen (a script may spell it in another letter case, but on this
// platform that spelling names another file) and only while it leads where it
// led when chosen; a chosen folder only for paths that still lead below it.
// Empty when no entry accepts the path.
std::string WhitelistTarget(const WhitelistEntry* list, const std::string& full) {
    std::u16string lowered = LowerUnits(full.c_str());
    for (const WhitelistEntry* entry = list; entry; entry = entry->next) {
        if (!EntryMatches(entry, full.c_str(), &lowered)) continue;
        if (!entry->resolved) return std::string();
        if (entry->directory) {
            std::string folder = std::string(entry->resolved) + "/";
            std::string now = ResolvedPath(full) + "/";
            return now.size() > 1 && now.compare(0, folder.size(), folder) == 0 ? full : std::string();
        }
        std::string now = ResolvedPath(LoadSave_FullPath(entry->path));
        return !now.empty() && now == entry->resolved ? now : std::string();
    }
    return std::string();
}

struct AsyncRead {
    std::string path;
    LoadSaveReadCallback callback;
    void* user;
};

void LoadSave_ReadFileJob(void* data) {
    AsyncRead* job = static_cast<AsyncRead*>(data);
    int64_t size = 0;
    char* memory = LoadSave_ReadWholeFile(job->path.c_str(), &size);
    job->callback(memory, memory ? size : 0, job->user);
    delete job;
}

int AttributesOf(const std::string& path, const char* name) {
    struct stat info;
    if (stat(path.c_str(), &info) != 0) return -1;
    int attributes = 0;
    if (S_ISDIR(info.st_mode))
        attributes |= FILE_ATTR_DIRECTORY;
    else
        attributes |= FILE_ATTR_ARCHIVE;
    if (access(path.c_str(), W_OK) != 0) attributes |= FILE_ATTR_READONLY;
    if (name && name[0] == '.' && std::strcmp(name, ".") != 0 && std::strcmp(name, "..") != 0)
        attributes |= FILE_ATTR_HIDDEN;
    return attributes;
}

const char* LastPart(const std::string& path) {
    size_t cut = path.rfind('/');
    return path.c_str() + (cut == std::string::npos ? 0 : cut + 1);
}

// A file mask as programs write it: '*' any run of characters, '?' one
// character, everything else itself ('[' and '\\' included, which name real
// files), letters in either case; "*.*" means every name, dotted or not.
char AsciiLower(char c) {
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

bool MaskMatches(const char* mask, const char* name) {
    if (std::strcmp(mask, "*.*") == 0) return true;
    const char* starMask = nullptr;
    const char* starName = nullptr;
    while (*name) {
        if (*mask == '*') {
            starMask = ++mask;
            starName = name;
        } else if (*mask && (*mask == '?' || AsciiLower(*mask) == AsciiLower(*name))) {
            ++mask;
            ++name;
        } else if (starMask) {
            mask = starMask;
            name = ++starName;
        } else {
            return false;
        }
    }
    while (*mask == '*') ++mask;
    return *mask == 0;
}

void FindIn(std::vector<std::string>* names, const std::string& mask, int filter) {
    if (mask.empty()) return;
    size_t cut = mask.rfind('/');
    std::string folder = cut == std::string::npos ? std::string(".") : mask.substr(0, cut + 1);
    std::string pattern = cut == std::string::npos ? mask : mask.substr(cut + 1);
    if (pattern.empty()) return;
    DIR* dir = opendir(folder.c_str());
    if (!dir) return;
    // Directory order is whatever the file system keeps; a sorted list gives a
    // program the same order every run.
    std::vector<std::string> found;
    while (dirent* entry = readdir(dir)) {
        const char* name = entry->d_name;
        if (!MaskMatches(pattern.c_str(), name)) continue;
        int attributes = AttributesOf(folder + name, name);
        if (attributes < 0) continue;
        attributes &= 0x37;
        bool accepted;
        if (attributes & FILE_ATTR_DIRECTORY)
            accepted = (filter & FILE_ATTR_DIRECTORY) != 0;
        else
            accepted = (filter & ~FILE_ATTR_DIRECTORY) == 0 || (attributes & filter) != 0;
        if (!accepted) continue;
        if (!std::strcmp(name, ".") || !std::strcmp(name, "..")) continue;
        found.push_back(name);
    }
    closedir(dir);
    std::sort(found.begin(), found.end());
    for (const std::string& name : found)
        if (std::find(names->begin(), names->end(), name) == names->end()) names->push_back(name);
}

}  // namespace

std::string LoadSave_SaveArea() {
    return SaveArea();
}

void LoadSave_SetSandboxOff(bool off) {
    g_sandboxOff = off;
}
bool LoadSave_SandboxOff() {
    return g_sandboxOff || g_FileServices.sandboxOff();
}

namespace {

// The full path of a name, a relative one taken against `working` (the
// current directory, which a resolver asks the system for once).
std::string FullPathIn(const char* name, const std::string& working) {
    std::string text = Separators(name);
    if (text.empty() || text[0] != '/') text = working + "/" + text;
    bool trailing = text.size() > 1 && text.back() == '/';
    std::vector<std::string> parts;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find('/', start);
        if (end == std::string::npos) end = text.size();
        std::string part = text.substr(start, end - start);
        if (part == "..") {
            if (!parts.empty()) parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        start = end + 1;
    }
    std::string full;
    for (const std::string& part : parts) full += "/" + part;
    if (full.empty()) return "/";
    if (trailing) full += "/";
    return full;
}

bool IsRelative(const char* name) {
    return !name || (name[0] != '/' && name[0] != '\\');
}

bool IsPlainFile(const std::string& path) {
    struct stat info;
    return !path.empty() && stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// The read side's resolution. With `plainOnly` the caller asks only whether
// a plain file lies there (and opens it): where none does, the answer is no
// whatever the link checks would decide, so they are not made. A file that
// is checked for every step and is absent (the crash copy beside the
// program) then costs one stat instead of a walk through both folders.
std::string ReadPathOf(const char* name, bool plainOnly) {
    if (!name || TooLong(name)) return std::string();
    const std::string working = WorkingFolder();
    std::string full = FullPathIn(name, working);
    const std::string& program = g_FileServices.programFolder();
    std::string result;
    size_t rest = RestInside(full, working);
    if (rest != std::string::npos && RestInside(full, program) == std::string::npos) {
        if (program.empty()) return std::string();
        result = program + full.substr(rest);
    } else if (RestInside(full, program) != std::string::npos) {
        // On this platform the game data file lies in the program folder, so
        // the game folder is the program folder and needs no mapping of its own.
        result = full;
    } else {
        return LoadSave_SandboxOff() ? full : WhitelistTarget(chosenOpenFiles, full);
    }
    if (LoadSave_SandboxOff()) return result;
    // Every path this branch gives is `result` itself, or none.
    if (plainOnly && !IsPlainFile(result)) return std::string();
    if (StaysInside(result, program)) return result;
    return WhitelistTarget(chosenOpenFiles, full).empty() ? std::string() : result;
}

// The write side's resolution, saying its refusals; `redirected` tells that a
// chosen file was redirected into the save area, which the caller says.
std::string SavePathOf(const char* name, bool* redirected) {
    *redirected = false;
    if (!name || !name[0] || TooLong(name)) return std::string();
    const std::string working = WorkingFolder();
    std::string full = FullPathIn(name, working);
    bool whitelisted = Whitelist_Matches(chosenSaveFiles, full.c_str());
    std::string save = SaveArea();
    const std::string& program = g_FileServices.programFolder();
    std::string result;
    // Of the working and program folders, the one nearer the file maps it: a
    // program folder below the working folder (a program started from its
    // project's root) keeps its files' own names in the save area.
    size_t inWorking = RestInside(full, working), inProgram = RestInside(full, program);
    size_t rest = inWorking;
    if (inProgram != std::string::npos && (rest == std::string::npos || inProgram > rest)) rest = inProgram;
    // A path already inside the save area stays as it is, even when the save
    // area lies below the working folder: resolving a resolved path again
    // must give the same path, never a second copy of the folders.
    if (RestInside(full, save) != std::string::npos) {
        result = full;
    } else if (!save.empty() && rest != std::string::npos) {
        result = save + full.substr(rest);
    } else {
        if (LoadSave_SandboxOff()) return full;
        std::string target = whitelisted ? WhitelistTarget(chosenSaveFiles, full) : std::string();
        if (!target.empty()) return target;
        Debug_Printf("Error! not allowing file operation with filename '%s'.\n", full.c_str());
        return std::string();
    }
    // A redirected path gets the link check whether it was chosen or not: the
    // choice was of a file beside the program, never of where a link in the
    // save area leads.
    if (!LoadSave_SandboxOff() && !StaysInside(result, save)) {
        Debug_Printf("Error! not allowing file operation with filename '%s'.\n", full.c_str());
        return std::string();
    }
    *redirected = whitelisted;
    return result;
}

void SayRedirected(const std::string& path) {
    Debug_Printf("Warning! Save location - redirected to: '%s'\n", path.c_str());
}

}  // namespace

std::string LoadSave_FullPath(const char* name) {
    return FullPathIn(name, IsRelative(name) ? WorkingFolder() : std::string());
}

std::string LoadSave_ReadPath(const char* name) {
    return ReadPathOf(name, false);
}

std::string LoadSave_SavePath(const char* name) {
    bool redirected = false;
    std::string path = SavePathOf(name, &redirected);
    if (redirected) SayRedirected(path);
    return path;
}

int LoadSave_ResolveReadPath(char* out, size_t capacity, const char* name) {
    if (out && capacity > 0) out[0] = 0;
    if (!name) return -1;
    CopyOut(out, capacity, LoadSave_ReadPath(name));
    return 0;
}

int LoadSave_ResolveSavePath(char* out, size_t capacity, const char* name) {
    if (out && capacity > 0) out[0] = 0;
    if (!name || !name[0]) return -1;
    CopyOut(out, capacity, LoadSave_SavePath(name));
    return 0;
}

namespace {

// Only plain files are read or written: opening a pipe or a device someone
// left in a folder would block the game or never end.
bool PlainFileOrMissing(const char* path) {
    struct stat info;
    return stat(path, &info) != 0 || S_ISREG(info.st_mode);
}

// Whether the plain file `leaf` of the open folder holds exactly these
// bytes. Programs rewrite files with what they already hold (the editor's
// crash copy and running mark, every step); leaving such a file as it is
// spares a new file, a rename and a disk write each time, and nobody can read
// a difference.
bool HoldsExactly(const SaveFolder& folder, int64_t size, const void* bytes, int64_t length) {
    if (size != length) return false;
    const int fd = openat(folder.fd, folder.leaf.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    const char* expected = static_cast<const char*>(bytes);
    char chunk[16384];
    int64_t at = 0;
    bool same = true;
    while (same && at < length) {
        const size_t want = size_t(std::min<int64_t>(length - at, int64_t(sizeof chunk)));
        const ssize_t got = read(fd, chunk, want);
        if (got < 0 && errno == EINTR) continue;
        same = got > 0 && std::memcmp(chunk, expected + at, size_t(got)) == 0;
        at += got > 0 ? int64_t(got) : 0;
    }
    // A file that grew while read holds more than these bytes.
    same = same && read(fd, chunk, 1) == 0;
    close(fd);
    return same;
}

// A new file beside the one to be written, named for it with a suffix no
// file there has yet: its descriptor, -1 with errno when none can be made.
int MakeTemporaryIn(const SaveFolder& folder, std::string* name) {
    static const char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    static uint64_t counter = uint64_t(getpid()) * 0x9E3779B97F4A7C15ull;
    for (int attempt = 0; attempt < 100; ++attempt) {
        uint64_t bits = (counter += 0x9E3779B97F4A7C15ull) ^ uint64_t(std::clock()) << 17;
        std::string suffix(6, 'x');
        for (char& c : suffix) {
            c = kLetters[bits % 62];
            bits /= 62;
        }
        *name = folder.leaf + "." + suffix;
        const int fd = openat(folder.fd, name->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    errno = EEXIST;
    return -1;
}

}  // namespace

char* LoadSave_ReadWholeFile(const char* fullPath, int64_t* size) {
    if (!fullPath || !fullPath[0] || !PlainFileOrMissing(fullPath)) return nullptr;
    // Read straight into the block, with no stream between: a settings file
    // read at every step costs an open, a stat, a read and a close.
    const int fd = open(fullPath, O_RDONLY);
    if (fd < 0) return nullptr;
    struct stat info;
    if (fstat(fd, &info) != 0 || S_ISDIR(info.st_mode)) {
        close(fd);
        return nullptr;
    }
    const size_t length = info.st_size > 0 ? size_t(info.st_size) : 0;
    char* memory = static_cast<char*>(MemoryManager::Alloc(length + 1, __FILE__, __LINE__, false));
    size_t got = 0;
    while (got < length) {
        const ssize_t part = read(fd, memory + got, length - got);
        if (part < 0 && errno == EINTR) continue;
        if (part <= 0) break;
        got += size_t(part);
    }
    // A file that shrank while read keeps only what was there.
    memory[got] = 0;
    close(fd);
    if (size) *size = (int64_t)got;
    return memory;
}

char* LoadSave_ReadBundleFile(const char* name, int64_t* size) {
    std::string path = LoadSave_ReadPath(name);
    return path.empty() ? nullptr : LoadSave_ReadWholeFile(path.c_str(), size);
}

char* LoadSave_ReadSaveFile(const char* name, int64_t* size) {
    std::string path = LoadSave_SavePath(name);
    return path.empty() ? nullptr : LoadSave_ReadWholeFile(path.c_str(), size);
}

namespace {
LoadSave_RenameFn g_rename = nullptr;
LoadSave_BeforeWriteFn g_beforeWrite = nullptr;
int g_lastWriteError = 0;

bool WriteFailed(int error) {
    g_lastWriteError = error ? error : EIO;
    return false;
}
}  // namespace

void LoadSave_SetRenameForTests(LoadSave_RenameFn rename) { g_rename = rename; }
void LoadSave_SetBeforeWriteForTests(LoadSave_BeforeWriteFn hook) { g_beforeWrite = hook; }

int LoadSave_LastWriteError() { return g_lastWriteError; }

bool LoadSave_WriteSaveFile(const char* name, const void* bytes, int64_t length) {
    g_lastWriteError = 0;
    std::string path = LoadSave_SavePath(name);
    if (path.empty()) return WriteFailed(EPERM);
    return LoadSave_WriteWholeFile(path, bytes, length);
}

bool LoadSave_WriteWholeFile(const std::string& path, const void* bytes, int64_t length) {
    g_lastWriteError = 0;
    if (path.empty()) return WriteFailed(EPERM);
    // Everything below happens in the one folder opened here (see
    // save_folder.h): the look at the file, the new file and the rename.
    SaveFolder folder;
    if (!SaveFolder_Open(path, true, &folder)) return WriteFailed(errno);
    if (SaveFolder_ReachesKept(folder)) return WriteFailed(EACCES);
    struct stat info;
    const bool exists = fstatat(folder.fd, folder.leaf.c_str(), &info, 0) == 0;
    if (exists && !S_ISREG(info.st_mode)) return WriteFailed(EISDIR);
    if (exists && length >= 0 && (bytes || length == 0) && HoldsExactly(folder, int64_t(info.st_size), bytes, length))
        return true;
    if (g_beforeWrite) g_beforeWrite(path);
    // Written whole beside the target, then renamed over it: whoever reads
    // the file (the next start after a kill included) finds the old content
    // or the new, never a part of it.
    std::string temporary;
    const int fd = MakeTemporaryIn(folder, &temporary);
    if (fd < 0) return WriteFailed(errno);
    fchmod(fd, 0644);
    FILE* file = fdopen(fd, "wb");
    if (!file) {
        const int error = errno;
        close(fd);
        unlinkat(folder.fd, temporary.c_str(), 0);
        return WriteFailed(error);
    }
    errno = 0;
    bool written = length <= 0 || !bytes || std::fwrite(bytes, 1, (size_t)length, file) == (size_t)length;
    int error = written ? 0 : errno;
    if (std::fclose(file) != 0 && written) {
        written = false;
        error = errno;
    }
    if (written) {
        errno = 0;
        const bool renamed = g_rename ? g_rename((folder.folder + "/" + temporary).c_str(), path.c_str()) == 0
                                      : renameat(folder.fd, temporary.c_str(), folder.fd, folder.leaf.c_str()) == 0;
        if (!renamed) {
            written = false;
            error = errno;
        }
    }
    if (!written) {
        unlinkat(folder.fd, temporary.c_str(), 0);
        return WriteFailed(error);
    }
    return true;
}

bool LoadSave_ReadFileAsync(const char* name, LoadSaveReadCallback callback, void* user) {
    if (!name || !callback) return false;
    JobManager* manager = g_pJobManager;
    if (!manager) return false;
    AsyncRead* job = new AsyncRead{LoadSave_ReadPath(name), callback, user};
    if (manager->SubmitTask(LoadSave_ReadFileJob, 0, job, -1, nullptr, 0, false) < 0) {
        delete job;
        return false;
    }
    return true;
}

bool LoadSave_FileExists(const char* fullPath) {
    if (!fullPath || !fullPath[0]) return false;
    struct stat info;
    if (stat(fullPath, &info) != 0 || !S_ISREG(info.st_mode)) return false;
    FILE* file = std::fopen(fullPath, "rb");
    if (!file) return false;
    std::fclose(file);
    return true;
}

bool LoadSave_SaveFileExists(const char* name) {
    return LoadSave_FileExists(LoadSave_SavePath(name).c_str());
}
bool LoadSave_BundleFileExists(const char* name) {
    return LoadSave_FileExists(ReadPathOf(name, true).c_str());
}

namespace {

// Longer than any tick of a file system's clock.
constexpr int64_t kTickBoundNs = 50'000'000;

int64_t Nanoseconds(const struct timespec& t) { return int64_t(t.tv_sec) * 1'000'000'000 + t.tv_nsec; }

void SeeSavePath(LoadSaveSight& sight, const std::string& path);

// What a sight compares of a file, the moment aside.
void Fill(LoadSaveSight& sight, const struct stat& info) {
    sight.device = int64_t(info.st_dev), sight.inode = int64_t(info.st_ino), sight.mode = int64_t(info.st_mode);
    sight.size = int64_t(info.st_size);
    sight.modified = Nanoseconds(info.st_mtim), sight.changed = Nanoseconds(info.st_ctim);
}

}  // namespace

void LoadSave_SeeSaveFile(LoadSaveSight& sight, const char* name) {
    SeeSavePath(sight, LoadSave_SavePath(name));
}

namespace {
void SeeSavePath(LoadSaveSight& sight, const std::string& path) {
    sight = LoadSaveSight{};
    sight.area = SaveArea();
    sight.path = path;
    struct timespec at;
    clock_gettime(CLOCK_REALTIME, &at);
    struct stat info;
    if (sight.path.empty() || stat(sight.path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return;
    Fill(sight, info);
    sight.known = Nanoseconds(at) - sight.changed >= kTickBoundNs;
}
}  // namespace

bool LoadSave_StillAsSeen(const LoadSaveSight& sight) {
    struct stat info;
    if (!sight.known || SaveArea() != sight.area || stat(sight.path.c_str(), &info) != 0) return false;
    LoadSaveSight now;
    Fill(now, info);
    return now.device == sight.device && now.inode == sight.inode && now.mode == sight.mode &&
           now.size == sight.size && now.modified == sight.modified && now.changed == sight.changed;
}

bool LoadSave_DeleteFile(const char* name) {
    g_lastWriteError = 0;
    std::string path = LoadSave_SavePath(name);
    SaveFolder folder;
    if (path.empty() || !SaveFolder_Open(path, false, &folder)) return false;
    if (SaveFolder_ReachesKept(folder)) return WriteFailed(EACCES);
    return unlinkat(folder.fd, folder.leaf.c_str(), 0) == 0;
}

FILE* LoadSave_wfopen(const char* name, const char* mode) {
    if (!name || !mode) return nullptr;
    return std::fopen(name, mode);
}

void Whitelist_Add(WhitelistEntry** list, const char* path, bool directory) {
    if (!list || !path) return;
    ++g_whitelistChanges;
    std::string text = Separators(path);
    WhitelistEntry* entry = new WhitelistEntry;
    entry->next = *list;
    entry->path = static_cast<char*>(MemoryManager::Alloc(text.size() + 1, __FILE__, __LINE__, false));
    std::memcpy(entry->path, text.c_str(), text.size() + 1);
    entry->directory = directory ? 1 : 0;
    entry->resolved = nullptr;
    std::string resolved = ResolvedPath(LoadSave_FullPath(text.c_str()));
    if (!resolved.empty()) {
        entry->resolved = static_cast<char*>(MemoryManager::Alloc(resolved.size() + 1, __FILE__, __LINE__, false));
        std::memcpy(entry->resolved, resolved.c_str(), resolved.size() + 1);
    }
    *list = entry;
}

bool Whitelist_MatchesDirectory(const WhitelistEntry* list, const char* path) {
    if (!path) return false;
    for (const WhitelistEntry* entry = list; entry; entry = entry->next)
        if (entry->directory && EntryMatches(entry, path, nullptr)) return true;
    return false;
}

bool Whitelist_Matches(const WhitelistEntry* list, const char* path) {
    if (!path) return false;
    std::u16string lowered = LowerUnits(path);
    for (const WhitelistEntry* entry = list; entry; entry = entry->next)
        if (EntryMatches(entry, path, &lowered)) return true;
    return false;
}

namespace {

// The path with every folder that exists resolved through its symlinks; the
// part that does not exist yet is kept as written (FullPath folded it).
std::string ResolvedExisting(const std::string& full) {
    std::string head = full;
    std::string tail;
    while (!head.empty()) {
        if (char* real = realpath(head.c_str(), nullptr)) {
            std::string resolved(real);
            std::free(real);
            if (resolved.back() != '/') resolved += '/';
            return resolved + tail;
        }
        while (head.size() > 1 && head.back() == '/') head.pop_back();
        size_t cut = head.rfind('/');
        if (cut == std::string::npos || head == "/") break;
        tail = head.substr(cut + 1) + (tail.empty() ? "" : "/") + tail;
        head.resize(cut + 1);
    }
    return full;
}

// Inside (or equal to) the folder, both as written and once symlinks are resolved.
bool InsideFolder(const std::string& folderPath, const std::string& root) {
    if (root.empty() || RestInside(folderPath, root) == std::string::npos) return false;
    std::string resolvedRoot = ResolvedExisting(root);
    if (resolvedRoot.back() != '/') resolvedRoot += '/';
    return RestInside(ResolvedExisting(folderPath), resolvedRoot) != std::string::npos;
}

}  // namespace

bool LoadSave_WhitelistSaveFolder(const char* folder) {
    std::string full = folder && folder[0] ? LoadSave_FullPath(folder) : std::string();
    // A folder entry matches by prefix, so it must end at a folder boundary:
    // "/a/save" would also let "/a/save2/..." through.
    if (!full.empty() && full.back() != '/') full += '/';
    if (full.empty() || (!InsideFolder(full, SaveArea()) && !InsideFolder(full, g_FileServices.programFolder()))) {
        Debug_Printf("Error! not allowing file operation with filename '%s'.\n", full.c_str());
        return false;
    }
    Whitelist_Add(&chosenSaveFiles, full.c_str(), true);
    return true;
}

bool LoadSave_WhitelistInsideSandbox(WhitelistEntry** list, const char* path, bool directory) {
    std::string full = path && path[0] ? LoadSave_FullPath(path) : std::string();
    if (directory && !full.empty() && full.back() != '/') full += '/';
    if (full.empty() || (!InsideFolder(full, SaveArea()) && !InsideFolder(full, g_FileServices.programFolder()))) {
        Debug_Printf("Error! not allowing file operation with filename '%s'.\n", full.c_str());
        return false;
    }
    bool allowed = directory ? Whitelist_MatchesDirectory(*list, full.c_str()) : Whitelist_Matches(*list, full.c_str());
    if (!allowed) Whitelist_Add(list, full.c_str(), directory);
    return true;
}

void Whitelist_Clear() {
    ++g_whitelistChanges;
    for (WhitelistEntry** list : {&chosenOpenFiles, &chosenSaveFiles}) {
        while (WhitelistEntry* entry = *list) {
            *list = entry->next;
            MemoryManager::Free(entry->path);
            if (entry->resolved) MemoryManager::Free(entry->resolved);
            delete entry;
        }
    }
}

void LoadSave_FindFiles(std::vector<std::string>* names, const std::string& saveMask,
                        const std::string& readMask, int filter) {
    if (!names) return;
    FindIn(names, saveMask, filter);
    FindIn(names, readMask, filter);
}

int LoadSave_FileAttributes(const char* name) {
    std::string path = LoadSave_SavePath(name);
    int attributes = path.empty() ? -1 : AttributesOf(path, LastPart(path));
    if (attributes < 0) {
        path = LoadSave_ReadPath(name);
        attributes = path.empty() ? -1 : AttributesOf(path, LastPart(path));
    }
    return attributes < 0 ? 0 : attributes & 0x37;
}

bool File_DirectoryExists(const char* path) {
    struct stat info;
    return path && path[0] && stat(path, &info) == 0 && S_ISDIR(info.st_mode);
}

std::string File_GetExtension(const char* name) {
    if (!name) return std::string();
    // "." is ASCII and never a continuation byte, so the last byte found is the
    // last code point found.
    const char* dot = std::strrchr(name, '.');
    return dot ? std::string(dot) : std::string();
}

bool File_CreateDirectoryRecursive(const char* path) {
    if (!path || !path[0] || TooLong(path)) return false;
    std::string text = Separators(path);
    while (text.size() > 1 && text.back() == '/') text.pop_back();
    if (text.size() <= 2 || File_DirectoryExists(text.c_str())) return true;
    // A relative name without any folder part names nothing to make.
    if (text.find('/') == std::string::npos) return false;
    // Each folder from the top down, in one pass over the one text: no
    // recursion and no copies, however many parts the path has.
    for (size_t cut = text.find('/', 1); ; cut = text.find('/', cut + 1)) {
        bool last = cut == std::string::npos;
        if (!last) text[cut] = 0;
        bool made = mkdir(text.c_str(), 0777) == 0 || File_DirectoryExists(text.c_str());
        if (!last) text[cut] = '/';
        if (last) return made;
    }
}

bool File_CreatePathDirectory(const char* filePath) {
    std::string text = Separators(filePath);
    size_t cut = text.rfind('/');
    if (cut == std::string::npos || cut == 0) return true;
    return File_CreateDirectoryRecursive(text.substr(0, cut).c_str());
}

namespace {

// The INI file the storage last read from the save area or wrote there: its
// name, the text, the sight of the file taken with it, and what else the
// name's resolution depended on (the save area is the sight's own). A file
// read from the program folder, or through a redirection (said at every
// read), is not kept: a copy could come to shadow the one, the other must be
// said again.
struct IniLast {
    bool held = false;
    std::string name, text, program;
    bool sandboxOff = false;
    uint64_t whitelistChanges = 0;
    LoadSaveSight sight;
};

IniLast& LastIni() {
    static IniLast last;
    return last;
}

void KeepIni(const char* name, const std::string& path, const std::string& text) {
    IniLast& last = LastIni();
    last.held = true;
    last.name = name;
    last.text = text;
    last.program = g_FileServices.programFolder();
    last.sandboxOff = LoadSave_SandboxOff();
    last.whitelistChanges = g_whitelistChanges;
    SeeSavePath(last.sight, path);
}

bool IniRead(const char* name, std::string& text) {
    LastIni().held = false;
    int64_t size = 0;
    // The save area's copy first, resolved once and opened once: a whole
    // read of a plain file is what the test for one and then the read gave.
    // A redirection is said as the test and the read each said it.
    bool redirected = false;
    const std::string path = SavePathOf(name, &redirected);
    if (redirected) SayRedirected(path);
    char* memory = path.empty() ? nullptr : LoadSave_ReadWholeFile(path.c_str(), &size);
    if (memory && redirected) SayRedirected(path);
    const bool saved = memory != nullptr;
    if (!memory) memory = LoadSave_ReadBundleFile(name, &size);
    if (!memory) return false;
    text.assign(memory, (size_t)size);
    MemoryManager::Free(memory);
    if (saved && !redirected) KeepIni(name, path, text);
    return true;
}

bool IniWrite(const char* name, const std::string& text) {
    LastIni().held = false;
    bool redirected = false;
    const std::string path = SavePathOf(name, &redirected);
    if (redirected) SayRedirected(path);
    // The write clears the last error and fails an empty path itself.
    if (!LoadSave_WriteWholeFile(path, text.data(), (int64_t)text.size())) return false;
    if (!redirected) KeepIni(name, path, text);
    return true;
}

// Without resolving the name again: one stat where the sight is known; a
// sight taken within a tick of the file's last change cannot tell a write in
// that tick, so the file is read and compared, and looked at again.
bool IniHoldsLast(const char* name) {
    IniLast& last = LastIni();
    if (!last.held || last.name != name || last.whitelistChanges != g_whitelistChanges ||
        last.sandboxOff != LoadSave_SandboxOff() || last.program != g_FileServices.programFolder())
        return last.held = false;
    if (last.sight.known) return last.held = LoadSave_StillAsSeen(last.sight);
    LoadSaveSight now;
    SeeSavePath(now, last.sight.path);
    last.held = false;
    if (now.area != last.sight.area || !S_ISREG(mode_t(now.mode))) return false;
    int64_t size = 0;
    char* memory = LoadSave_ReadWholeFile(now.path.c_str(), &size);
    if (!memory) return false;
    last.held =
        size_t(size) == last.text.size() && std::memcmp(memory, last.text.data(), last.text.size()) == 0;
    MemoryManager::Free(memory);
    if (last.held) last.sight = std::move(now);
    return last.held;
}

}  // namespace

void LoadSave_InstallIniStorage() {
    IniFile_SetStorage({IniRead, IniWrite, IniHoldsLast});
}
