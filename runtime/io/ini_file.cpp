/*
 * Parses INI text into linked lists of sections and keys, looks entries up, edits them and turns
 * them back into text. Text arrives through the constructor's storage read or through
 * IniFile_OpenText, and Parse consumes it. New nodes go to the head of their list, so a lookup
 * meets the newest duplicate first and Serialize has to walk backwards. Edits only set m_changed;
 * the storage is written when Serialize runs on a named file with that mark set.
 */
#include "runtime/io/ini_file.h"

#include <cstdio>
#include <cstring>
#include <vector>

namespace {

bool ReadPlainFile(const char* name, std::string& text) {
    FILE* file = std::fopen(name, "rb");
    if (!file) return false;
    text.clear();
    char buffer[4096];
    size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) text.append(buffer, got);
    std::fclose(file);
    return true;
}

bool WriteNowhere(const char*, const std::string&) {
    return false;
}

IniStorage g_storage = {ReadPlainFile, WriteNowhere};

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}
bool IsLineEnd(char c) {
    return c == '\r' || c == '\n';
}
bool IsComment(char c) {
    return c == '#' || c == ';';
}

// Parser over the text: the cursor moves forward only.
struct IniCursor {
    // Borrowed: the string must stay unchanged while the cursor reads it, so Parse clears m_text
    // only after its last read.
    const std::string& text;
    size_t at;

    bool End() const { return at >= text.size(); }
    char Here() const { return text[at]; }

    // Past the end of the current line (CR LF or LF alike).
    void SkipLine() {
        while (!End() && !IsLineEnd(Here())) ++at;
        if (!End() && Here() == '\r') ++at;
        if (!End() && Here() == '\n') ++at;
    }

    // Skips blanks and comments; tells whether a line end was passed.
    bool SkipBlanksAndComments() {
        // A comment counts as a passed line end even when the text stops inside it, so "k= ;note"
        // reads as a key with nothing after '='.
        bool passedLineEnd = false;
        while (!End()) {
            char c = Here();
            if (IsBlank(c)) {
                if (IsLineEnd(c)) passedLineEnd = true;
                ++at;
            } else if (IsComment(c)) {
                SkipLine();
                passedLineEnd = true;
            } else {
                break;
            }
        }
        return passedLineEnd;
    }
};

}  // namespace

IniStorage IniFile_SetStorage(IniStorage storage) {
    IniStorage previous = g_storage;
    // Null read and write hooks give way to the defaults, so they are called without a test;
    // holdsLast may stay null, and IniFile_StorageHoldsLast then answers false.
    g_storage = {storage.read ? storage.read : ReadPlainFile, storage.write ? storage.write : WriteNowhere,
                 storage.holdsLast};
    return previous;
}

bool IniFile_StorageHoldsLast(const char* name) {
    return g_storage.holdsLast && name && g_storage.holdsLast(name);
}

IniFile::IniFile(const char* name, bool readFile) : m_hasName(name != nullptr), m_name(name ? name : "") {
    if (!readFile || !name) return;
    std::string text;
    if (!g_storage.read(name, text)) return;
    m_text = std::move(text);
    m_length = int32_t(m_text.size());
    Parse();
}

IniFile::~IniFile() {
    Clear();
}

void IniFile::Clear() {
    while (m_sections) {
        IniSection* section = m_sections;
        m_sections = section->next;
        while (section->keys) {
            IniKey* key = section->keys;
            section->keys = key->next;
            delete key;
        }
        delete section;
    }
}

// Does not look for an existing section of that name. After "[a]" with x=1 and a second "[a]" with
// y=2, FindSection gives the second, and Find("a", "x") returns null.
IniSection* IniFile::AddSection(std::string name) {
    IniSection* section = new IniSection;
    section->name = std::move(name);
    section->next = m_sections;
    m_sections = section;
    return section;
}

void IniFile::Parse() {
    IniCursor c{m_text, 0};
    m_line = 0;
    // The UTF-8 byte order mark is stepped over so that a comment on the first line is recognised;
    // otherwise a '[' inside that comment would open a section.
    if (m_text.size() > 2 && std::memcmp(m_text.data(), "\xEF\xBB\xBF", 3) == 0) c.at = 3;

    c.SkipBlanksAndComments();
    // Text before the first '[' is dropped. The loop thus starts on a header, which sets section
    // or ends the loop, so section is never null where a key is linked in.
    size_t open = m_text.find('[', c.at);
    IniSection* section = nullptr;
    if (open != std::string::npos) {
        c.at = open;
        while (!c.End()) {
            if (c.Here() == '[') {
                size_t close = m_text.find(']', c.at + 1);
                if (close == std::string::npos) break;
                section = AddSection(m_text.substr(c.at + 1, close - c.at - 1));
                c.at = close + 1;
            } else {
                size_t equals = m_text.find('=', c.at);
                if (equals == std::string::npos) break;
                size_t keyEnd = equals;
                // Trims backwards from '=': "speed ;= 5" gives the name "speed".
                while (keyEnd > c.at && (IsBlank(m_text[keyEnd - 1]) || IsComment(m_text[keyEnd - 1])))
                    --keyEnd;
                std::string name = m_text.substr(c.at, keyEnd - c.at);
                c.at = equals + 1;
                // The cursor now stands on the next key or header. A quoted empty value, k="",
                // does make an entry, since the quote stops the skipping.
                if (c.SkipBlanksAndComments()) {
                    c.SkipBlanksAndComments();
                    continue;  // nothing after '=' on its line: no entry
                }
                std::string value;
                if (!c.End() && (c.Here() == '"' || c.Here() == '\'')) {
                    char quote = c.Here();
                    size_t start = ++c.at;
                    while (!c.End() && c.Here() != quote && !IsLineEnd(c.Here())) ++c.at;
                    value = m_text.substr(start, c.at - start);
                    c.SkipLine();
                } else {
                    // An unquoted value ends at a comment sign or line end, then loses its
                    // trailing blanks: "v=a b  ; note" gives "a b".
                    size_t start = c.at;
                    while (!c.End() && !IsLineEnd(c.Here()) && !IsComment(c.Here())) ++c.at;
                    size_t end = c.at;
                    while (end > start && (m_text[end - 1] == ' ' || m_text[end - 1] == '\t')) --end;
                    value = m_text.substr(start, end - start);
                }
                IniKey* key = new IniKey;
                key->name = std::move(name);
                key->value = std::move(value);
                key->next = section->keys;
                section->keys = key;
            }
            c.SkipBlanksAndComments();
        }
    }
    m_text.clear();
    m_text.shrink_to_fit();
    m_cursor = int32_t(c.at);
}

IniSection* IniFile::FindSection(const char* name) const {
    for (IniSection* s = m_sections; s; s = s->next)
        if (s->name == name) return s;
    return nullptr;
}

IniKey* IniFile::Find(const char* section, const char* key) const {
    IniSection* s = FindSection(section);
    if (!s) return nullptr;
    for (IniKey* k = s->keys; k; k = k->next)
        if (k->name == key) return k;
    return nullptr;
}

bool IniFile::DeleteKey(const char* section, const char* key) {
    IniSection* s = FindSection(section);
    if (!s) return false;
    // link points at the pointer leading to the node, so the head needs no case of its own. Only
    // the newest duplicate goes; an older key of the same name becomes the one Find returns.
    for (IniKey** link = &s->keys; *link; link = &(*link)->next) {
        if ((*link)->name == key) {
            IniKey* gone = *link;
            *link = gone->next;
            delete gone;
            m_changed = true;
            return true;
        }
    }
    return false;
}

bool IniFile::DeleteSection(const char* name) {
    for (IniSection** link = &m_sections; *link; link = &(*link)->next) {
        if ((*link)->name == name) {
            IniSection* gone = *link;
            *link = gone->next;
            while (gone->keys) {
                IniKey* key = gone->keys;
                gone->keys = key->next;
                delete key;
            }
            delete gone;
            m_changed = true;
            return true;
        }
    }
    return false;
}

std::string IniFile::Serialize() {
    // The lists hold the newest entry first; the text keeps the order of the
    // file (oldest first, what was added since at the end), so a file read
    // and written back gives the same bytes and its duplicates keep the one
    // a lookup finds.
    std::vector<const IniSection*> sections;
    for (const IniSection* s = m_sections; s; s = s->next) sections.push_back(s);
    std::string text;
    std::vector<const IniKey*> keys;
    for (auto s = sections.rbegin(); s != sections.rend(); ++s) {
        text += "[" + (*s)->name + "]\r\n";
        keys.clear();
        for (const IniKey* k = (*s)->keys; k; k = k->next) keys.push_back(k);
        // The quotes keep empty values, outer blanks and '#' or ';' inside a value when the text
        // is parsed again.
        for (auto k = keys.rbegin(); k != keys.rend(); ++k) text += (*k)->name + "=\"" + (*k)->value + "\"\r\n";
    }
    if (m_changed && m_hasName) {
        g_storage.write(m_name.c_str(), text);  // a failed write-back is silent
        // Cleared whatever the write returned, so nothing more is written until the mark is set
        // again. m_wroteBack makes CloseOpenFile parse the written text anew before keeping the
        // file.
        m_changed = false;
        m_wroteBack = true;
    }
    return text;
}

// Leaves m_changed and the name alone: CloseOpenFile calls this after Serialize has cleared the
// mark, so the reparsed file counts as unchanged.
void IniFile_OpenText(IniFile* file, const char* text) {
    file->Clear();
    file->m_wroteBack = false;
    file->m_text = text ? text : "";
    file->m_length = int32_t(file->m_text.size());
    file->Parse();
}

// section and key must not be null, as both are compared as text; a null value counts as empty.
void IniFile_Write(IniFile* file, const char* section, const char* key, const char* value) {
    // This section name is a command and adds no entry. The mark is set first so that the flush
    // writes a named file even when nothing was edited.
    if (std::strcmp(section, "SYSTEM_COMMAND") == 0) {
        file->m_changed = true;
        if (std::strcmp(key, "INI_FILE_FLUSH") == 0 && value && std::strcmp(value, "NOW") == 0)
            file->Serialize();
        return;
    }
    IniKey* entry = file->Find(section, key);
    // A value written as it already stands changes nothing to write back:
    // the editor stamps its running mark every step.
    if (entry && entry->value == (value ? value : "")) return;
    file->m_changed = true;
    if (!entry) {
        IniSection* s = file->FindSection(section);
        if (!s) s = file->AddSection(section);
        entry = new IniKey;
        entry->name = key;
        entry->next = s->keys;
        s->keys = entry;
    }
    entry->value = value ? value : "";
}
