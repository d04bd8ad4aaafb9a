// Folders held open for the writes made in them, and the keep-out scopes
// (see save_folder.h and LoadSaveKeepOut in load_save.h).
#include "runtime/io/save_folder.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "runtime/io/load_save.h"

namespace {

thread_local LoadSaveKeepOut* t_keepOut = nullptr;

// No walk climbs further than this many folders: deeper than any path the
// system opens.
constexpr int kMostLevels = 4096;
// Folders inside a kept folder looked into for the files they hold: the
// projects' folder holds its projects straight in it.
constexpr int kMostHeldDepth = 8;

struct Identity {
    dev_t device = 0;
    ino_t inode = 0;
    bool operator==(const Identity& o) const { return device == o.device && inode == o.inode; }
};

Identity IdentityOf(const struct stat& info) { return Identity{info.st_dev, info.st_ino}; }

bool IdentityAt(int fd, Identity* out) {
    struct stat info;
    if (fstat(fd, &info) != 0) return false;
    *out = IdentityOf(info);
    return true;
}

constexpr int kFolderFlags = O_DIRECTORY | O_RDONLY | O_CLOEXEC;

// The kept entries as they are now: looked up in the save area when a write
// asks, so an entry made or replaced since the scope began counts as well.
struct KeptNow {
    bool known = false;  // the save area opened
    Identity area;
    std::vector<Identity> files, folders;
    const LoadSaveKept* names = nullptr;

    bool NamedInArea(const std::string& name) const {
        return std::find(names->files.begin(), names->files.end(), name) != names->files.end() ||
               std::find(names->folders.begin(), names->folders.end(), name) != names->folders.end();
    }
    bool IsKeptFolder(const Identity& id) const {
        return std::find(folders.begin(), folders.end(), id) != folders.end();
    }
    bool IsKeptFile(const Identity& id) const { return std::find(files.begin(), files.end(), id) != files.end(); }

    // The folder is a kept one or lies inside one: its parents are climbed to
    // the save area (outside it, to the file system's root).
    bool Inside(int fd) const {
        int at = dup(fd);
        bool inside = false;
        for (int level = 0; at >= 0 && level < kMostLevels; ++level) {
            Identity here;
            if (!IdentityAt(at, &here)) break;
            if (IsKeptFolder(here)) {
                inside = true;
                break;
            }
            if (here == area) break;
            const int up = openat(at, "..", kFolderFlags);
            Identity above;
            const bool climbed = up >= 0 && IdentityAt(up, &above) && !(above == here);
            close(at);
            at = up;
            if (!climbed) break;
        }
        if (at >= 0) close(at);
        return inside;
    }

    // Whether the entry `name` of the open folder is, or would be, kept.
    bool Reached(int fd, const std::string& name) const {
        if (Inside(fd)) return true;
        Identity folder;
        if (IdentityAt(fd, &folder) && folder == area && NamedInArea(name)) return true;
        struct stat info;
        if (fstatat(fd, name.c_str(), &info, 0) != 0) return false;
        const Identity reached = IdentityOf(info);
        return S_ISDIR(info.st_mode) ? IsKeptFolder(reached) : IsKeptFile(reached);
    }
};

// The files a kept folder holds, its folders' too (links inside are not
// followed: what they lead to lies elsewhere).
void AddHeldFiles(int folder, int depth, KeptNow* now) {
    DIR* dir = fdopendir(folder);
    if (!dir) {
        close(folder);
        return;
    }
    while (const dirent* entry = readdir(dir)) {
        if (!std::strcmp(entry->d_name, ".") || !std::strcmp(entry->d_name, "..")) continue;
        struct stat info;
        if (fstatat(dirfd(dir), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0) continue;
        if (S_ISREG(info.st_mode)) now->files.push_back(IdentityOf(info));
        if (S_ISDIR(info.st_mode) && depth < kMostHeldDepth) {
            const int inner = openat(dirfd(dir), entry->d_name, kFolderFlags | O_NOFOLLOW);
            if (inner >= 0) AddHeldFiles(inner, depth + 1, now);
        }
    }
    closedir(dir);
}

KeptNow LookUpKept(const LoadSaveKept& names) {
    KeptNow now;
    now.names = &names;
    const std::string area = LoadSave_SaveArea();
    if (area.empty()) return now;
    const int root = open(area.c_str(), kFolderFlags);
    if (root < 0) return now;
    now.known = IdentityAt(root, &now.area);
    struct stat info;
    for (const std::string& name : names.folders) {
        if (fstatat(root, name.c_str(), &info, 0) != 0 || !S_ISDIR(info.st_mode)) continue;
        now.folders.push_back(IdentityOf(info));
        // A file in it is kept under any name that reaches it: a link from
        // elsewhere, or a second name made for it.
        const int folder = openat(root, name.c_str(), kFolderFlags);
        if (folder >= 0) AddHeldFiles(folder, 0, &now);
    }
    for (const std::string& name : names.files)
        if (fstatat(root, name.c_str(), &info, 0) == 0) now.files.push_back(IdentityOf(info));
    close(root);
    return now;
}

// Whether the entry of the open folder reaches what the active scope keeps;
// the scope hears of a refusal.
bool KeptByScope(int fd, const std::string& name) {
    LoadSaveKeepOut* scope = t_keepOut;
    if (!scope) return false;
    const KeptNow now = LookUpKept(scope->m_kept);
    if (!now.known || !now.Reached(fd, name)) return false;
    scope->m_refused = true;
    return true;
}

}  // namespace

LoadSaveKeepOut::LoadSaveKeepOut(const LoadSaveKept& kept) : m_kept(kept), m_outer(t_keepOut) {
    t_keepOut = this;
}

LoadSaveKeepOut::~LoadSaveKeepOut() {
    t_keepOut = m_outer;
}

SaveFolder::~SaveFolder() {
    if (fd >= 0) close(fd);
}

bool SaveFolder_Open(const std::string& path, bool make, SaveFolder* out) {
    const size_t cut = path.rfind('/');
    out->folder = cut == std::string::npos ? std::string(".") : cut == 0 ? std::string("/") : path.substr(0, cut);
    out->leaf = cut == std::string::npos ? path : path.substr(cut + 1);
    if (out->leaf.empty() || out->leaf == "." || out->leaf == "..") {
        errno = EISDIR;
        return false;
    }
    out->fd = open(out->folder.c_str(), kFolderFlags);
    if (out->fd >= 0 || errno != ENOENT || !make) return out->fd >= 0;
    // Made a folder at a time from the top, each opened before the next is
    // made in it: the same walk whatever links the path passes.
    int at = open(path[0] == '/' ? "/" : ".", kFolderFlags);
    size_t start = path[0] == '/' ? 1 : 0;
    while (at >= 0 && start < cut) {
        const size_t end = std::min(path.find('/', start), cut);
        const std::string part = path.substr(start, end - start);
        start = end + 1;
        if (part.empty()) continue;
        int next = openat(at, part.c_str(), kFolderFlags);
        if (next < 0 && errno == ENOENT) {
            if (KeptByScope(at, part)) {
                close(at);
                errno = EACCES;
                return false;
            }
            if (mkdirat(at, part.c_str(), 0777) == 0 || errno == EEXIST) next = openat(at, part.c_str(), kFolderFlags);
        }
        const int error = errno;
        close(at);
        at = next;
        errno = error;
    }
    out->fd = at;
    return at >= 0;
}

bool SaveFolder_ReachesKept(const SaveFolder& folder) {
    return folder.fd >= 0 && KeptByScope(folder.fd, folder.leaf);
}
