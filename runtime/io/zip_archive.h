// Zip archives built by scripts: a collected object (kind 28) that lists
// files to pack under names of their own; saving loads them, packs them on a
// job worker and writes the archive into the save area, ending with one
// save-load event (72) {"id", "status"}. While a save runs the object is a
// permanent root, so a script may drop it meanwhile.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "runtime/core/object.h"

struct QVZipEntry {
    std::string name;    // inside the archive
    std::string source;  // the file to pack, as the script named it
    double extra = 0;    // the optional fourth argument, kept as given
};

class QVZipFile : public QVObjectBase {
public:
    explicit QVZipFile(int32_t level);
    ~QVZipFile() override;

    int32_t m_id = -1;
    int32_t m_level = 0;
    bool m_saving = false;
    std::string m_outputPath;
    std::vector<QVZipEntry> m_entries;
};

// Starts a save: the request id its event will carry, or -1 when no file
// could be started (an archive without entries among them; no event then).
int32_t ZipArchive_Save(QVZipFile* zip, const std::string& outputPath);
