// Finding and reading the game data file, the options file and the
// debug-symbols file beside it; releasing them at shutdown.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "runtime/core/runner_flags.h"
#include "runtime/host/game_data.h"
#include "runtime/host/host_paths.h"
#include "runtime/host/host_seams.h"
#include "runtime/host/options.h"
#include "runtime/io/ini_file.h"
#include "runtime/script/console_log.h"

// scpt and instData point into the file vector of the same object. Replace the object as a whole,
// and do not resize file or copy the object and drop the original while those pointers are in use.
DebugSymbols g_DebugSymbols;

namespace {

// Owns the bytes that GameData_SetImage publishes through g_pGameData. Replacing it leaves
// pointers kept from the old image dangling.
std::vector<uint8_t> g_image;
std::string g_gameFileName;

// Missing stands for any failed open, a lack of permission included. The loader has messages of
// their own for NotRegular and TooLarge; the rest end as a game that was not found.
enum class FileRead { Read, Missing, NotRegular, TooLarge, Failed };

// The whole of a regular file that fits the format's 32-bit sizes. Anything
// else is refused before a byte is read: a FIFO or a terminal would block the
// start-up, a device such as /dev/zero would never end.
FileRead ReadWholeFile(const std::string& path, std::vector<uint8_t>& bytes) {
    bytes.clear();
    // O_NONBLOCK lets the open of a FIFO with no writer return at once, so that fstat can reject
    // it. Testing the descriptor rather than the path ensures that the file examined is the file
    // read.
    int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return FileRead::Missing;
    struct stat info;
    FileRead result = FileRead::Read;
    if (fstat(fd, &info) != 0)
        result = FileRead::Failed;
    else if (!S_ISREG(info.st_mode))
        result = FileRead::NotRegular;
    else if (uint64_t(info.st_size) > 0xffffffffu)
        result = FileRead::TooLarge;
    if (result == FileRead::Read) {
        bytes.resize(size_t(info.st_size));
        size_t got = 0;
        // One read may deliver less than asked, and a signal may interrupt it, so the loop goes on
        // until the size fstat gave is reached. A return of 0 means the file ended early and still
        // counts as success; an error does not.
        while (got < bytes.size()) {
            ssize_t n = read(fd, bytes.data() + got, bytes.size() - got);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) result = FileRead::Failed;
            if (n <= 0) break;
            got += size_t(n);
        }
        bytes.resize(got);  // a file that shrank while it was read keeps what was there
    }
    close(fd);
    // A caller gets no partial content from a failed read.
    if (result != FileRead::Read) bytes.clear();
    return result;
}

// Shown, then the process ends with exit code 1.
[[noreturn]] void RefuseGameFile(const char* format, const std::string& path) {
    // The format must hold exactly one %s. A long path is cut to fit the buffer.
    char message[1100];
    std::snprintf(message, sizeof message, format, path.c_str());
    Host_ShowMessage("Error", message);
    Host_Exit(1);
}

// Relies on the folder text being the front of the path, separator included: "/games/data.win" has
// the folder "/games/", which leaves "data.win".
std::string BaseName(const std::string& path) {
    std::string folder = HostPath_Folder(path);
    return path.substr(folder.size());
}

// "<game>.qvdebug": the game path with its extension replaced.
std::string DebugSymbolsPath(const std::string& gamePath) {
    size_t folderEnd = HostPath_Folder(gamePath).size();
    size_t dot = gamePath.rfind('.');
    // A dot inside the folder part is no extension: in "/games/v1.2/data" the last dot is at 9 and
    // the folder ends at 12, so the suffix is appended. "/games/data.win" becomes
    // "/games/data.qvdebug".
    if (dot == std::string::npos || dot < folderEnd) return gamePath + ".qvdebug";
    return gamePath.substr(0, dot) + ".qvdebug";
}

// All or nothing: a fault in any chunk empties the whole object again, so lookups find no
// half-read tables. The symbols are optional, and the game loads without them.
void ReadDebugSymbols(const std::string& path) {
    DebugSymbols& d = g_DebugSymbols;
    d = DebugSymbols{};
    if (!HostPath_FileExists(path) || ReadWholeFile(path, d.file) != FileRead::Read) return;
    uint32_t size = uint32_t(d.file.size());
    // The second word counts what follows the 8-byte file header: a file of 108 bytes must say
    // 100.
    if (size < 8 || Image_ReadU32(d.file.data() + 4) != size - 8) {
        d = DebugSymbols{};  // a file whose size does not match is ignored
        return;
    }
    const uint8_t* image = d.file.data();
    // A tail too short for a chunk header ends the walk without a complaint, whereas Code_Load
    // rejects such a tail in the game file.
    for (uint32_t at = 8; at + 8 <= size;) {
        uint32_t tag = Image_ReadU32(image + at);
        uint32_t chunkSize = Image_ReadU32(image + at + 4);
        // Summed in 64 bits: with at = 8 and a chunk size of 0xfffffff8, a 32-bit sum would wrap
        // round to 8 and pass.
        if (uint64_t(at) + 8 + chunkSize > size) {
            Log_Debug("Debug symbols %s: chunk %s runs past the end; ignored\n", path.c_str(),
                      ChunkTagText(tag).text);
            d = DebugSymbols{};
            return;
        }
        Log_Verbose("Process Chunk: %s   %d\n", ChunkTagText(tag).text, int(chunkSize));
        ChunkIn in(image, size, at + 8, chunkSize, tag);
        if (tag == ChunkTag("DBGI")) {
            // Two counted lists, one after the other. With 3 entries, the count is at 0 and the
            // entries at 4, 8 and 12, so next is 16 and the offsets start at 20.
            in.Count(0, d.entries, 4);
            for (uint32_t i = 0; i < d.entries.size(); ++i) in.U32(4 + 4 * i, d.entries[i]);
            uint32_t next = 4 + 4 * uint32_t(d.entries.size());
            in.Count(next, d.offsets, 4);
            for (uint32_t i = 0; i < d.offsets.size(); ++i) in.U32(next + 4 + 4 * i, d.offsets[i]);
        } else if (tag == ChunkTag("SCPT")) {
            d.scpt = image + at + 8;
            d.scptSize = chunkSize;
        } else if (tag == ChunkTag("INST")) {
            in.U32(0, d.instCount);
            if (in.Ok() && chunkSize >= 4) {
                // Skips the 8-byte chunk header and the 4-byte count, so instData starts at the
                // first record offset. scpt above starts at its count instead, and the lookups
                // index the two differently.
                d.instData = image + at + 12;
                d.instSize = chunkSize - 4;
            }
        }
        if (!in.Ok()) {
            Log_Debug("Debug symbols %s: %s; ignored\n", path.c_str(), in.Error());
            d = DebugSymbols{};
            return;
        }
        at += 8 + chunkSize;
    }
}

}  // namespace

// Goes from code index to entry, from entry to offset, and from offset to the table: if entries[5]
// is 2 and offsets[2] is 400, the word count is at 400 and the pairs start at 404. The outputs are
// written after the table has passed its checks, so a false return leaves them untouched.
bool DebugSymbols_CodeInfo(int32_t codeIndex, const uint8_t** table, int32_t* bytes, const char** text) {
    const DebugSymbols& d = g_DebugSymbols;
    const uint8_t* file = d.file.data();
    const uint64_t size = d.file.size();
    if (codeIndex < 0 || uint32_t(codeIndex) >= d.entries.size()) return false;
    const uint32_t entry = d.entries[size_t(codeIndex)];
    if (entry >= d.offsets.size()) return false;
    const uint32_t at = d.offsets[entry];
    if (at == 0 || uint64_t(at) + 4 > size) return false;
    // Clearing the lowest bit drops an unpaired last word: a count of 7 gives 6 words, or 24
    // bytes.
    const uint32_t words = Image_ReadU32(file + at) & ~1u;
    if (uint64_t(at) + 4 + uint64_t(words) * 4 > size) return false;
    *table = file + at + 4;
    *bytes = int32_t(words * 4);
    *text = nullptr;
    // SCPT: count, record offsets by code index; a record starts with the
    // file offset of its zero-terminated text.
    if (d.scpt && d.scptSize >= 4 && uint32_t(codeIndex) < Image_ReadU32(d.scpt) &&
        4 + 4 * uint64_t(codeIndex) + 4 <= d.scptSize) {
        const uint32_t record = Image_ReadU32(d.scpt + 4 + 4 * codeIndex);
        // An offset of 0 means no record. A failed test from here on loses the text alone; the
        // line table is still returned.
        if (record != 0 && uint64_t(record) + 4 <= size) {
            const uint32_t textAt = Image_ReadU32(file + record);
            if (textAt != 0 && textAt < size && std::memchr(file + textAt, 0, size_t(size - textAt)))
                *text = reinterpret_cast<const char*>(file + textAt);
        }
    }
    return true;
}

const char* DebugSymbols_InstanceName(uint32_t k) {
    const DebugSymbols& d = g_DebugSymbols;
    const uint8_t* file = d.file.data();
    const uint64_t size = d.file.size();
    // INST: count, record offsets; a record starts with the file offset of its text.
    if (!d.instData || k >= d.instCount || 4 * uint64_t(k) + 4 > d.instSize) return nullptr;
    // No step over a count is needed, as instData already lies past it.
    const uint32_t record = Image_ReadU32(d.instData + 4 * k);
    if (record == 0 || uint64_t(record) + 4 > size) return nullptr;
    const uint32_t textAt = Image_ReadU32(file + record);
    // The caller gets a bare C string, so a terminator must be found before the end of the file.
    if (textAt == 0 || textAt >= size || !std::memchr(file + textAt, 0, size_t(size - textAt))) return nullptr;
    return reinterpret_cast<const char*>(file + textAt);
}

// The pointers are taken after the move, from the vector that now owns the bytes. An empty image
// gives null pointers, which RunnerLoadGame takes as a failed load. Tables that point into the
// previous image must be cleared by the caller, as GameData_Reset and Code_FreeTables do.
void GameData_SetImage(std::vector<uint8_t> image) {
    g_image = std::move(image);
    g_pGameData = g_image.empty() ? nullptr : g_image.data();
    g_GameDataSize = uint32_t(g_image.size());
    g_pGameDataEnd = g_pGameData ? g_pGameData + g_GameDataSize : nullptr;
}

void GameData_Reset() {
    GameData_SetImage({});
    g_GameImage = GameImageTables{};
    g_GameHeader = GameHeader{};
    g_pHeaderChunk = nullptr;
    g_GameHeaderRead = false;
    g_GameName.clear();
    g_ConfigName = "Default";
    // The pre-scan replaces this name only for a header of version 10 or later that has one, so
    // without the reset the last game's name would carry over.
    g_DisplayName = "Made with Tessaron";
    g_DebugSymbols = DebugSymbols{};
}

std::string Host_ProgramPath() {
    char path[4096];
    ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0) return "";
    // readlink writes no terminator, so the string is built from the returned length.
    return std::string(path, size_t(length));
}

void Runner_FindDefaultGameFile(const std::string& programPath) {
    std::string candidate = HostPath_Folder(programPath) + "data.win";
    // Looked at, never opened: opening a FIFO would block the start-up for
    // good. Anything under that name that is no regular file still becomes
    // the game file, so the load refuses it with its message as it refuses
    // such a file named by "-game".
    struct stat info;
    if (stat(candidate.c_str(), &info) != 0) return;
    // A regular file that cannot be read is passed over, and the path stays as it was.
    if (!S_ISREG(info.st_mode) || access(candidate.c_str(), R_OK) == 0) g_RunnerFlags.gameFilePath = candidate;
}

// The image and its tables are left in place; GameData_Reset and Code_FreeTables release those.
void GameData_ResetGlobals() {
    g_RunnerFlags.gameFilePath.clear();
    HostPaths_Reset();
    for (uint32_t& word : g_GameHeader.gameId) word = 0;
    g_DebugSymbols = DebugSymbols{};
}

void RunnerLoadGame() {
    Log_Verbose("RunnerLoadGame: %s\n", g_RunnerFlags.gameFilePath.c_str());
    // Code_Load clears g_GameImage but carries this count across, so it has to be set before the
    // pre-scan.
    g_GameImage.codeEntryCount = GameData_CreateCodeDescriptor();

    std::string readPath;
    if (!g_RunnerFlags.gameFilePath.empty()) {
        GameData_RecordWorkingDirectory();
        struct stat info;
        // Done ahead of the existence test, so that a folder or FIFO under this name is refused
        // here instead of sending the search on to the save folder.
        if (stat(g_RunnerFlags.gameFilePath.c_str(), &info) == 0 && !S_ISREG(info.st_mode))
            RefuseGameFile("Unable to load game!!: %s is not a regular file", g_RunnerFlags.gameFilePath);
        if (HostPath_FileExists(g_RunnerFlags.gameFilePath)) {
            readPath = g_RunnerFlags.gameFilePath;
        } else {
            // With "/games/data.win" absent and a save folder "/saves/", the image is read from
            // "/saves/data.win". gameFilePath keeps its value, so the options and debug symbols
            // are still looked for beside the original path.
            const std::string& save = Win32_GetSaveDirectory();
            readPath =
                save.empty() ? g_RunnerFlags.gameFilePath : save + BaseName(g_RunnerFlags.gameFilePath);
            Log_Verbose("not in bundle\n");
        }
    } else {
        // A headless run shows no file chooser and ends with code 1, as does a chooser that
        // returns no path.
        if (g_RunnerFlags.headless) Host_Exit(1);
        const char* chosen = Host_ChooseGameFile();
        if (!chosen || !chosen[0]) Host_Exit(1);
        g_RunnerFlags.gameFilePath = chosen;
        readPath = chosen;
    }
    Log_Verbose("RunnerLoadGame() - %s\n", g_RunnerFlags.gameFilePath.c_str());
    // When the file was chosen in the dialog, the path has only just been set, and this is the
    // first recording for it.
    GameData_RecordWorkingDirectory();
    Log_Verbose("QVG Game launching. Game file: %s\n", g_RunnerFlags.gameFilePath.c_str());

    std::string iniPath = HostPath_Folder(g_RunnerFlags.gameFilePath);
    // The last character of the folder is its separator, overwritten here with a slash. A bare
    // file name has no folder, which leaves "options.ini" relative to the current directory.
    if (!iniPath.empty()) iniPath.back() = '/';
    iniPath += "options.ini";
    Log_Verbose("Checking if INIFile exists at %s\n", iniPath.c_str());
    if (HostPath_FileExists(iniPath)) {
        Log_Verbose("INIFile %s Exists, loading....\n", iniPath.c_str());
        // Read here, not through the file sandbox: this file lies beside the
        // game, wherever that is, and is never written back.
        std::vector<uint8_t> text;
        if (ReadWholeFile(iniPath, text) == FileRead::Read) {
            // The parser is handed a C string, and the file's bytes bring no terminator. This also
            // gives an empty file a valid, empty text.
            text.push_back(0);
            IniFile ini;
            IniFile_OpenText(&ini, reinterpret_cast<const char*>(text.data()));
            Runner_ReadOptionsIni(&ini);
        }
    }

    ReadDebugSymbols(DebugSymbolsPath(g_RunnerFlags.gameFilePath));

    Log_Verbose("Reading File %s\n", readPath.c_str());
    std::vector<uint8_t> image;
    FileRead read = ReadWholeFile(readPath, image);
    // Needed although a check was made above: a path from the save folder or the chooser has not
    // been tested yet.
    if (read == FileRead::NotRegular)
        RefuseGameFile("Unable to load game!!: %s is not a regular file", readPath);
    if (read == FileRead::TooLarge)
        RefuseGameFile("Unable to load game!!: %s is larger than a game file can be (4 GB)", readPath);
    // An empty file counts as a failed load, since its image would have no address to publish.
    if (read == FileRead::Read && !image.empty()) {
        Log_Verbose("Loaded File %s(%d)\n", readPath.c_str(), int(image.size()));
    } else {
        image.clear();
        Log_Runner("FAILED to load File %s\n", readPath.c_str());
    }
    GameData_SetImage(std::move(image));
    if (g_GameDataSize >= 4 &&
        (Image_ReadU32(g_pGameData) == ChunkTag("FORM") || Image_ReadU32(g_pGameData) == ChunkTag("MROF")))
        Log_Verbose("IFF wad found\n");
    g_gameFileName = g_RunnerFlags.gameFilePath;

    // Reached for a missing, unreadable or empty file. The message names the configured path, not
    // the save-folder path that may have been tried.
    if (!g_pGameData) {
        char message[1100];
        std::snprintf(message, sizeof message, "Unable to find game!!: %s",
                      g_RunnerFlags.gameFilePath.c_str());
        Host_ShowMessage("Error", message);
        Host_Exit(1);
    }
}

// Unlike GameData_Reset, this keeps the header's numbers and the copied names readable after the
// image is gone.
void Code_FreeTables() {
    GameData_FreePathsAndTimelines();
    GameData_FreeCodeDescriptor();
    GameData_SetImage({});
    g_GameImage = GameImageTables{};
    // The header's texts pointed into the image; their copies stay.
    g_GameHeader.configName = g_GameHeader.gameName = g_GameHeader.displayName = nullptr;
    g_pHeaderChunk = nullptr;
    g_DebugSymbols = DebugSymbols{};
}
