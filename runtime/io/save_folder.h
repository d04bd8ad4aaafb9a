// A file's folder, held open while the file in it is written or removed, and
// the keep-out scopes that refuse a write reaching a kept file.
//
// The rule: what is done to a file is done in the folder that was looked at.
// The folder is opened once (every link on the way followed as the system
// follows it), checked by its identity (device and inode), and the file is
// then made, renamed over and removed through that open folder: a link
// changed between the look and the write changes nothing, since the write
// never walks the path again. A write makes a new file and renames it into
// place, so it changes only the folder's entry of that name; a file kept
// elsewhere, linked from here, keeps its bytes whatever happens.
#pragma once

#include <string>

struct SaveFolder {
    int fd = -1;
    std::string folder;  // the folder's path as the file's path names it
    std::string leaf;    // the file's name in it
    SaveFolder() = default;
    ~SaveFolder();
    SaveFolder(const SaveFolder&) = delete;
    SaveFolder& operator=(const SaveFolder&) = delete;
};

// Opens the folder the file at `path` lies in; with `make`, the folders
// missing on the way are made, each in the folder opened before it (a
// folder a keep-out scope keeps is never made). False, with errno set, when
// it cannot be opened (EACCES when a kept folder would have been made).
bool SaveFolder_Open(const std::string& path, bool make, SaveFolder* out);

// True when a keep-out scope is active on this thread and the file named in
// the folder reaches what it keeps: the folder is a kept folder or lies
// inside one, the file is a kept name straight in the save area, or the file
// reached through it (a link followed, a second name of the same file) is a
// kept file or folder or a file a kept folder holds. The scope hears of the
// refusal.
bool SaveFolder_ReachesKept(const SaveFolder& folder);
