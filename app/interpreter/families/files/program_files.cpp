// The runtime's text files as the text-file and table families use them,
// and the one way a program's file fault reaches the user: the run-time
// error report, naming the file, and back to the Editor room. The runtime's
// own failed open (handle -1) would let the next file call raise an error
// that ends the whole application.
#include <string>

#include "app/interpreter/command_block.h"
#include "app/interpreter/families/drawing/drawing_commands.h"
#include "app/interpreter/families/files/text_files.h"
#include "app/interpreter/statements_state.h"
#include "runtime/core/convert.h"
#include "runtime/core/object.h"
#include "runtime/io/load_save.h"
#include "runtime/script/builtin_variable.h"

bool Files_NameAllowed(const std::string& name) {
    return Draw_NameStaysInside(name);
}

const LoadSaveKept& Files_EditorsOwn() {
    static const LoadSaveKept kOwn{{"opzioni.ini", "setting.ini", "backup.txt", "editor.lock"}, {"Progetti salvati"}};
    return kOwn;
}

void Files_ReportFault(CInstance* self, const std::string& name, FileFault fault) {
    std::string cause;
    switch (fault) {
        case FileFault::Refused:
            cause =
                "Il nome del file non può essere un percorso assoluto né contenere '..': i file del "
                "programma "
                "restano nella sua cartella.";
            break;
        case FileFault::NotFound:
            cause =
                "Il file non esiste: controlla di averlo scritto prima di leggerlo o che si trovi nella "
                "cartella "
                "del programma.";
            break;
        case FileFault::NotWritten:
            cause = "Il file non può essere scritto: controlla il nome del file.";
            break;
        case FileFault::EditorsOwn:
            cause =
                "Il file è uno dei file dell'editor (i progetti salvati e il loro elenco, le impostazioni, la "
                "copia di sicurezza): un programma può leggerlo ma non scriverlo né cancellarlo. Scegli un altro "
                "nome.";
            break;
    }
    Stmt_ReportRunError(self,
                        "Errore nell'uso di un file:\r\n\t" + Stmt_Rule() + "\r\n\r\n\t" + name + "\r\n\t" +
                            Stmt_Rule() + "\r\n\r\n\tEsecuzione fallita: " + cause,
                        kRoomEditor);
}

std::string Files_WithoutQuotes(const std::string& text) {
    return Stmt_ReplaceAll(text, "\"", "");
}

std::string Files_WorkingDirectory(CInstance* self) {
    RValue folder;
    Variable_BuiltIn_Get(self, g_var_working_directory.id, ARRAY_INDEX_NONE, &folder);
    return folder.Kind() == VALUE_STRING ? folder.CStrOrEmpty() : "";
}

namespace {

// A name whose last part is empty or "." names a folder, never a file: the
// file system would take "cartella/." for the folder itself.
bool NamesAFolder(const std::string& name) {
    const size_t slash = name.find_last_of("/\\");
    const std::string last = slash == std::string::npos ? name : name.substr(slash + 1);
    return last.empty() || last == ".";
}

}  // namespace

bool Files_WriteText(CInstance* self, const std::string& name, const NameIdRecord& opener,
                     const std::function<void(int file)>& write) {
    if (!Files_NameAllowed(name)) {
        Files_ReportFault(self, name, FileFault::Refused);
        return false;
    }
    if (NamesAFolder(name)) {
        Files_ReportFault(self, name, FileFault::NotWritten);
        return false;
    }
    // The text reaches the disk when the file is closed: the close is
    // inside the scope as well.
    LoadSaveKeepOut kept(Files_EditorsOwn());
    const int file = Files_Open(self, opener, name);
    bool closed = false;
    if (file >= 0) {
        write(file);
        // The close is where the text reaches the disk, and so where a name
        // the file system will not take (a part over 255 bytes) shows.
        const RValue written = Stmt_Builtin(g_fn_file_text_close, self, {RValue(file)});
        closed = RValue_ToBool(&written);
    }
    if (kept.Refused() || !closed) {
        Files_ReportFault(self, name, kept.Refused() ? FileFault::EditorsOwn : FileFault::NotWritten);
        return false;
    }
    return true;
}

int Files_Open(CInstance* self, const NameIdRecord& opener, const std::string& name) {
    const RValue handle = Stmt_Builtin(opener, self, {Stmt_Text(name)});
    return int(RValue_ToReal(&handle));
}

bool Files_AtEnd(CInstance* self, int file) {
    const RValue end = Stmt_Builtin(g_fn_file_text_eof, self, {RValue(file)});
    return RValue_ToBool(&end);
}

std::string Files_ReadString(CInstance* self, int file) {
    return Files_TextOf(self, Stmt_Builtin(g_fn_file_text_read_string, self, {RValue(file)}));
}

std::string Files_TextOf(CInstance* self, const RValue& value) {
    const RValue text = value.Kind() == VALUE_STRING ? value : Block_String(self, value);
    return std::string(Stmt_TextOf(&text));
}
