/*
 * Gives scripts text and binary file access through two fixed tables, where the handle a script
 * holds is the index of a slot. An open resolves the name to a path in the save area or the
 * program folder, opens an FOpenFile and stores it in the lowest free slot. Later calls find that
 * slot again through TextFor or BinFor, which check the handle first, and a close empties it for
 * reuse. The tables are shared by all the routines and take no lock here. Registration empties
 * them, so it has to come before the first open, and shutdown closes whatever is still held.
 */
#include "runtime/io/file_builtins.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "runtime/core/error_report.h"
#include "runtime/core/memory_manager.h"
#include "runtime/core/value.h"
#include "runtime/io/buffer.h"
#include "runtime/io/fopen_file.h"
#include "runtime/io/http.h"
#include "runtime/io/ini_builtins.h"
#include "runtime/io/load_save.h"
#include "runtime/script/arg_getters.h"
#include "runtime/script/builtin_registry.h"

namespace {

// This leaves handles 1 to 31 in each table. The tables are numbered separately, so text handle 1
// and binary handle 1 can be open together.
constexpr int FILE_SLOTS = 32;  // slot 0 is never used

struct BinFile {
    bool open = false;
    // Kept after opening because F_FileBinRewrite opens the same path again.
    std::string path;
    // 0 permits reading bytes, 1 writing and 2 both. Any other value opens like 2, but then
    // neither byte routine accepts it.
    int32_t mode = 0;
    FOpenFile* file = nullptr;
};
struct TextFile {
    int32_t state = 0;  // 0 free, 1 reading, 2 writing
    std::string path;
    FOpenFile* file = nullptr;
};
BinFile g_BinFiles[FILE_SLOTS];
TextFile g_TextFiles[FILE_SLOTS];


// The existing file of a name: the save area's, else the program folder's; "" when neither.
std::string ExistingPath(const char* name) {
    // The save area is asked first, so a file the program has saved hides a bundled one of the
    // same name.
    if (LoadSave_SaveFileExists(name)) return LoadSave_SavePath(name);
    if (LoadSave_BundleFileExists(name)) return LoadSave_ReadPath(name);
    return std::string();
}

// Only finds the slot, without marking it. It stays free until the caller stores a nonzero state,
// so a failed open has nothing to undo.
int FreeTextSlot() {
    for (int i = 1; i < FILE_SLOTS; ++i)
        if (g_TextFiles[i].state == 0) return i;
    Error_Report("Cannot open another file (maximum exceeded).");
    return -1;
}

int OpenText(const std::string& path, const char* mode, int state) {
    int slot = FreeTextSlot();
    // The slot is sought before the file is opened, so a full table leaves no open file behind.
    if (slot < 0) return -1;
    // An empty path stands for a name that could not be resolved and is handled as a failed open.
    FOpenFile* file = path.empty() ? nullptr : FOpenFile_Open(path.c_str(), mode);
    if (!file) {
        Debug_Printf("ERROR!!! :: Failed to open file: %s\n", path.c_str());
        return -1;
    }
    g_TextFiles[slot] = {state, path, file};
    return slot;
}

FOpenFile* TextFor(RValue* args, int state, const char* message) {
    int handle = QVGetInt32(args, 0);
    // The range test must come before the table access. The state must match exactly, so a handle
    // opened for writing is refused for reading and the reverse. Callers have to test for null,
    // since the error report may return.
    if (handle < 1 || handle >= FILE_SLOTS || g_TextFiles[handle].state != state) {
        Error_Report("%s", message);
        return nullptr;
    }
    return g_TextFiles[handle].file;
}

FOpenFile* Reading(RValue* args) {
    return TextFor(args, 1, "File is not opened for reading.");
}
FOpenFile* Writing(RValue* args) {
    return TextFor(args, 2, "File not opened for writing.");
}

BUILTIN_ROUTINE(F_FileTextOpenRead) {
    // Failure is stored first, so each early return leaves -1 in the script's hands.
    result = -1.0;
    const char* name = QVGetString(args, 0);
    std::string path = ExistingPath(name);
    // Reported here because OpenText would print the empty path instead of the name the script
    // asked for.
    if (path.empty()) {
        Debug_Printf("ERROR!!! :: Failed to open file: %s\n", name);
        return;
    }
    result = (double)OpenText(path, "rt", 1);
}

BUILTIN_ROUTINE(F_FileTextOpenWrite) {
    result = -1.0;
    std::string path = LoadSave_SavePath(QVGetString(args, 0));
    result = (double)OpenText(path, "wt", 2);
}

BUILTIN_ROUTINE(F_FileTextOpenAppend) {
    result = -1.0;
    const char* name = QVGetString(args, 0);
    std::string path = LoadSave_SavePath(name);
    // Appending to a file that exists only in the program folder first copies it to the save area,
    // so the new text follows the bundled content and the bundled file stays unchanged. An
    // existing save file is not overwritten by this copy.
    if (!path.empty() && !LoadSave_SaveFileExists(name) && LoadSave_BundleFileExists(name)) {
        int64_t size = 0;
        char* memory = LoadSave_ReadBundleFile(name, &size);
        if (memory) {
            LoadSave_WriteSaveFile(path.c_str(), memory, size);
            // The bundle read hands over memory that belongs to this routine, so it is released
            // once the copy is written.
            MemoryManager::Free(memory);
        }
    }
    // "a" reads the save-area copy: the path is a full path in the save area,
    // which the read side of the open finds through the write side.
    result = (double)OpenText(path, "ab", 2);
}

BUILTIN_ROUTINE(F_FileTextOpenFromString) {
    result = -1.0;
    // Checked before a slot is sought; anything but a string yields -1.
    if (args[0].Kind() != VALUE_STRING) {
        Debug_Printf("ERROR!!! :: wrong type for filename\n");
        return;
    }
    int slot = FreeTextSlot();
    if (slot < 0) return;
    const char* text = args[0].CStrOrEmpty();
    // An empty write-only handle filled with the text, then made read-only.
    FOpenFile* file = FOpenFile_Open("FileFromString", "w");
    FOpenFile_Write(text, 1, (int)std::strlen(text), file);
    // Writing left the position at the end of the text, so without this the first read would find
    // nothing.
    file->buffer->Seek(0, 0);
    MemoryManager::Free(file->name);
    file->name = nullptr;
    // With writeBack at 0, closing the handle does not write the text out as a file.
    file->writeBack = 0;
    g_TextFiles[slot] = {1, "FileFromString", file};
    result = (double)slot;
}

BUILTIN_ROUTINE(F_FileTextClose) {
    int handle = QVGetInt32(args, 0);
    if (handle < 1 || handle >= FILE_SLOTS) {
        Error_Report("Trying to close text file that has not been opened.");
        return;
    }
    TextFile& slot = g_TextFiles[handle];
    // Whether the text reached the disk: a program's writes are kept in
    // memory until here, so this is the one place a failed write shows.
    bool written = true;
    // An in-range handle whose slot is free skips the close and still yields 1.
    if (slot.state == 1 || slot.state == 2) written = slot.file->Close();
    slot = TextFile{};
    result = written ? 1.0 : 0.0;
}

// Bytes up to (not including) a NUL: texts end at the first NUL.
void SetText(RValue& result, const std::string& bytes) {
    RValue_SetString(&result, bytes.c_str());
}

BUILTIN_ROUTINE(F_FileTextReadString) {
    RValue_SetString(&result, "");
    FOpenFile* file = Reading(args);
    if (!file) return;
    std::string text;
    while (!file->Eof()) {
        int c = file->GetChar();
        if (c == '\r' || c == '\n') {
            // Steps back so that the line break stays unread. With "ab\r\ncd" the first call
            // returns "ab", a second returns an empty string, and only file_text_readln moves on
            // to "cd".
            file->Seek(-1, 1);
            break;
        }
        // 0xFF is left out of the text but does not end it; only a line break or Eof does.
        if (c != 0xFF) text.push_back((char)c);
    }
    SetText(result, text);
}

}  // namespace

// Unlike the builtins, a bad handle or one not open for reading gives false with no error report.
// On success the handle's position moves past the bytes returned.
bool FileText_ReadRest(int handle, std::string* bytes) {
    bytes->clear();
    if (handle < 1 || handle >= FILE_SLOTS || g_TextFiles[handle].state != 1) return false;
    FOpenFile* file = g_TextFiles[handle].file;
    // The remaining size is measured by seeking to the end and back: from position 10 in a 25-byte
    // file, 15 bytes are left.
    const int at = file->Tell();
    file->Seek(0, 2);
    const int end = file->Tell();
    file->Seek(at, 0);
    // Nothing left to read is a success with an empty string, not a failure.
    if (end <= at) return true;
    bytes->resize(size_t(end - at));
    // The inner call reads into the space made above, then the string is cut to the count really
    // read.
    bytes->resize(size_t(FOpenFile_Read(bytes->data(), 1, end - at, file)));
    return true;
}

namespace {

BUILTIN_ROUTINE(F_FileTextReadReal) {
    result = 0.0;
    FOpenFile* file = Reading(args);
    if (!file) return;
    double value = 0;
    file->ReadReal(&value);
    result = value;
}

BUILTIN_ROUTINE(F_FileTextReadln) {
    RValue_SetString(&result, "");
    FOpenFile* file = Reading(args);
    if (!file) return;
    std::string text;
    while (!file->Eof()) {
        int c = file->GetChar();
        // The line break belongs to the result, unlike in F_FileTextReadString: a line "ab\r\n"
        // comes back as four characters. A last line without a break ends at Eof.
        text.push_back((char)c);
        if (c == '\n') break;
    }
    SetText(result, text);
}

BUILTIN_ROUTINE(F_FileTextEof) {
    result = 0.0;
    if (FOpenFile* file = Reading(args)) result = file->Eof() ? 1.0 : 0.0;
}

BUILTIN_ROUTINE(F_FileTextEoln) {
    result = 0.0;
    if (FOpenFile* file = Reading(args)) result = file->Eoln() ? 1.0 : 0.0;
}

BUILTIN_ROUTINE(F_FileTextWriteString) {
    FOpenFile* file = Writing(args);
    if (file) file->WriteText(QVGetString(args, 1));
}

BUILTIN_ROUTINE(F_FileTextWriteReal) {
    FOpenFile* file = Writing(args);
    if (!file) return;
    char text[64];
    // %g keeps six significant digits, so 3.14159265 is written as "3.14159 " and 1234567 as
    // "1.23457e+06 ". The trailing space separates numbers written one after another.
    std::snprintf(text, sizeof text, "%g ", QVGetReal(args, 1));
    file->WriteText(text);
}

BUILTIN_ROUTINE(F_FileTextWriteln) {
    if (FOpenFile* file = Writing(args)) file->WriteText("\r\n");
}

const char* BinModeLetters(int mode) {
    return mode == 0 ? "rb" : mode == 1 ? "wb" : "rw";
}

BUILTIN_ROUTINE(F_FileBinOpen) {
    result = -1.0;
    const char* name = QVGetString(args, 0);
    int mode = QVGetInt32(args, 1);
    int slot = -1;
    // The extra condition on slot ends the search at the lowest free one.
    for (int i = 1; i < FILE_SLOTS && slot < 0; ++i)
        if (!g_BinFiles[i].open) slot = i;
    if (slot < 0) {
        Error_Report("Cannot open another file (maximum exceeded).");
        return;
    }
    std::string path = ExistingPath(name);
    // A name found nowhere falls back to the save area, which is where a new file is created.
    if (path.empty()) path = LoadSave_SavePath(name);
    // Only the modes that can write make the directory, so a failed read leaves no empty folders
    // behind.
    if (mode != 0 && !path.empty()) File_CreatePathDirectory(path.c_str());
    FOpenFile* file = path.empty() ? nullptr : FOpenFile_Open(path.c_str(), BinModeLetters(mode));
    if (!file) {
        Debug_Printf("Error opening binary file %s\n", name);
        return;
    }
    g_BinFiles[slot] = {true, path, mode, file};
    result = (double)slot;
}

// Returns the slot itself rather than its file, so that rewriting can replace the file and mode in
// place and closing can reset it.
BinFile* BinFor(RValue* args, const char* message) {
    int handle = QVGetInt32(args, 0);
    if (handle < 1 || handle >= FILE_SLOTS || !g_BinFiles[handle].open) {
        Error_Report("%s", message);
        return nullptr;
    }
    return &g_BinFiles[handle];
}

BUILTIN_ROUTINE(F_FileBinRewrite) {
    BinFile* bin = BinFor(args, "Trying to rewrite unopened file.");
    if (!bin) return;
    // The old handle is closed before the path is opened for writing, so a late write from it
    // cannot land on the emptied file.
    bin->file->Close();
    bin->file = FOpenFile_Open(bin->path.c_str(), "wb");
    // From here on reads are refused, whatever mode the slot was opened with.
    bin->mode = 1;
}

BUILTIN_ROUTINE(F_FileBinClose) {
    BinFile* bin = BinFor(args, "Trying to close unopened file.");
    if (!bin) return;
    bin->file->Close();
    *bin = BinFile{};
}

BUILTIN_ROUTINE(F_FileBinPosition) {
    result = 0.0;
    if (BinFile* bin = BinFor(args, "File is not opened.")) result = (double)bin->file->Tell();
}

BUILTIN_ROUTINE(F_FileBinSize) {
    result = 0.0;
    BinFile* bin = BinFor(args, "File is not opened.");
    if (!bin) return;
    // The size comes from the position that seeking to the end returns, so the script's own
    // position is saved here and restored afterwards.
    int position = bin->file->Tell();
    result = (double)bin->file->Seek(0, 2);
    bin->file->Seek(position, 0);
}

BUILTIN_ROUTINE(F_FileBinSeek) {
    BinFile* bin = BinFor(args, "File is not opened.");
    if (bin) bin->file->Seek(QVGetInt32(args, 1), 0);
}

BUILTIN_ROUTINE(F_FileBinReadByte) {
    result = 0.0;
    BinFile* bin = BinFor(args, "File is not opened.");
    if (!bin) return;
    uint8_t byte = 0;
    // The mode is tested first, so a write-only handle fails without the file being touched.
    // Reading at the end of the file yields no byte and reports the same error, with the result
    // left at 0.
    if ((bin->mode != 0 && bin->mode != 2) || FOpenFile_Read(&byte, 1, 1, bin->file) != 1) {
        Error_Report("Error reading byte.");
        return;
    }
    result = (double)byte;
}

BUILTIN_ROUTINE(F_FileBinWriteByte) {
    BinFile* bin = BinFor(args, "File is not opened.");
    if (!bin) return;
    // The cast keeps the low eight bits: 300 is written as 44 and -1 as 255.
    uint8_t byte = (uint8_t)QVGetInt32(args, 1);
    // A handle opened for reading ignores the write without a report, unlike the read above.
    if (bin->mode == 1 || bin->mode == 2) FOpenFile_Write(&byte, 1, 1, bin->file);
}

}  // namespace

void FileFunctions_Register() {
    // Slots are overwritten without closing their files, so this must not run while any are open.
    for (TextFile& slot : g_TextFiles) slot = TextFile{};
    for (BinFile& slot : g_BinFiles) slot = BinFile{};
    // The first number is the argument count, and it has to cover the highest index the routine
    // reads: F_FileBinOpen reads arguments 0 and 1, hence 2.
    Code_Function_Add("file_bin_open", F_FileBinOpen, 2, 1);
    Code_Function_Add("file_bin_rewrite", F_FileBinRewrite, 1, 1);
    Code_Function_Add("file_bin_close", F_FileBinClose, 1, 1);
    Code_Function_Add("file_bin_position", F_FileBinPosition, 1, 1);
    Code_Function_Add("file_bin_size", F_FileBinSize, 1, 1);
    Code_Function_Add("file_bin_seek", F_FileBinSeek, 2, 1);
    Code_Function_Add("file_bin_read_byte", F_FileBinReadByte, 1, 1);
    Code_Function_Add("file_bin_write_byte", F_FileBinWriteByte, 2, 1);
    Code_Function_Add("file_text_open_from_string", F_FileTextOpenFromString, 1, 1);
    Code_Function_Add("file_text_open_read", F_FileTextOpenRead, 1, 1);
    Code_Function_Add("file_text_open_write", F_FileTextOpenWrite, 1, 1);
    Code_Function_Add("file_text_open_append", F_FileTextOpenAppend, 1, 1);
    Code_Function_Add("file_text_close", F_FileTextClose, 1, 1);
    Code_Function_Add("file_text_read_string", F_FileTextReadString, 1, 1);
    Code_Function_Add("file_text_read_real", F_FileTextReadReal, 1, 1);
    Code_Function_Add("file_text_readln", F_FileTextReadln, 1, 1);
    Code_Function_Add("file_text_eof", F_FileTextEof, 1, 1);
    Code_Function_Add("file_text_eoln", F_FileTextEoln, 1, 1);
    Code_Function_Add("file_text_write_string", F_FileTextWriteString, 2, 1);
    Code_Function_Add("file_text_write_real", F_FileTextWriteReal, 2, 1);
    Code_Function_Add("file_text_writeln", F_FileTextWriteln, 1, 1);
    FileSystem_RegisterBuiltins();
    IniFunctions_Register();
    HttpFunctions_Register();
    // The JSON and zip builtins and load_csv follow here, in that order.
}

void FileFunctions_Shutdown() {
    IniFunctions_Shutdown();
    for (BinFile& slot : g_BinFiles) {
        // Binary handles are closed with writeBack as it stands, unlike the text handles below.
        if (slot.open && slot.file) slot.file->Close();
        slot = BinFile{};
    }
    for (TextFile& slot : g_TextFiles) {
        // Abandoned unwritten: the handle's memory goes, the file stays as it was.
        if (slot.file) {
            // Must be cleared before Close, which would otherwise write the pending text to disk.
            slot.file->writeBack = 0;
            slot.file->Close();
        }
        slot = TextFile{};
    }
}
