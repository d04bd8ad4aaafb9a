// The text-file family's pieces that the table family shares: the parts a
// written text embeds, the runtime's text-file calls as both families make
// them, and the one way a file a program names is refused or cannot be
// opened.
#pragma once

#include <functional>
#include <string>

#include "app/compiled_code.h"

class CInstance;
struct LoadSaveKept;
struct RValue;

// The text a write command writes: every part opened by "< " and closed by
// the next ">" replaced by its value. A number, an expression or a name that
// is no variable is computed, and its key takes the blank before the "<"
// and the one after the ">" with it; a variable holding a text goes in
// without its double quotes and leaves both blanks. A part written with
// blanks inside matches no key and stays; so does an opening "< " that no
// ">" follows, which is never evaluated.
std::string Files_FillWrittenParts(CInstance* self, CInstance* other, const std::string& text);

// Why a file a program names cannot be used.
enum class FileFault {
    Refused,     // an absolute path or a ".." step out of the program's folders
    NotFound,    // a read of a file that is neither saved nor beside the program
    NotWritten,  // the save area would not take the file
    EditorsOwn,  // the file reached is one of the editor's own (Files_EditorsOwn)
};

// True when the name may be opened. A program's file names stay inside the
// save area and the program folder.
bool Files_NameAllowed(const std::string& name);

// The editor's own files in the save area, which a program's relative names
// reach: the projects' folder "Progetti salvati" and everything in it (the
// projects and their index), the settings "opzioni.ini" and "setting.ini",
// the crash copy "backup.txt" and the editor's lock. A program may read them;
// every write or deletion its commands make is made inside a keep-out scope
// of these (LoadSaveKeepOut), which refuses it on the file reached, whatever
// name or link leads there, or a program shared by a classmate could wipe
// every saved project.
const LoadSaveKept& Files_EditorsOwn();

// A file a program named could not be used: the run-time error report (the
// error sound, an Italian message naming the file, the Editor room). The
// command that meets it does nothing more.
void Files_ReportFault(CInstance* self, const std::string& name, FileFault fault);

// Every double-quote character of the text taken out.
std::string Files_WithoutQuotes(const std::string& text);

// The program folder's path, which the file sandbox maps to the save area
// for a file saved there: reads put it before a name.
std::string Files_WorkingDirectory(CInstance* self);
// Writes a file a program named: its name checked, the runtime's text file
// opened with `opener` (to overwrite or to append), `write` given the handle,
// the file closed, all of it inside the keep-out scope of the editor's own
// files. False, after the report of the fault, when the name is refused, the
// file cannot be opened or the write reached one of the editor's files.
bool Files_WriteText(CInstance* self, const std::string& name, const NameIdRecord& opener,
                     const std::function<void(int file)>& write);
// A text-file handle from one of the runtime's open calls; -1 when it failed.
int Files_Open(CInstance* self, const NameIdRecord& opener, const std::string& name);
bool Files_AtEnd(CInstance* self, int file);
// The rest of the current line, without its line end.
std::string Files_ReadString(CInstance* self, int file);
// A value's text as `string` writes it (a text as it is).
std::string Files_TextOf(CInstance* self, const RValue& value);
