// INI files held in memory: lists of sections and keys, newest first.
//
// A file is parsed whole when it is opened; lookups find the entry nearest the
// front of a list, that is the one that came last in the file. Names compare
// byte for byte, nothing is trimmed at lookup. Serializing writes sections
// and keys in the file's order (new ones after the old), every value in
// double quotes with CR LF line ends, and writes the text back through the
// storage hook when the file is named and a write changed it.
#pragma once

#include <cstdint>
#include <string>

struct IniKey {
    IniKey* next = nullptr;
    std::string name;
    std::string value;
};

struct IniSection {
    IniSection* next = nullptr;
    IniKey* keys = nullptr;
    std::string name;
};

class IniFile {
public:
    // Unnamed and empty.
    IniFile() = default;
    // Named; when readFile is set, the text is read through the storage hook
    // (a file that cannot be read gives an empty INI) and parsed.
    IniFile(const char* name, bool readFile);
    ~IniFile();
    IniFile(const IniFile&) = delete;
    IniFile& operator=(const IniFile&) = delete;

    void Parse();
    IniKey* Find(const char* section, const char* key) const;
    IniSection* FindSection(const char* name) const;
    bool DeleteKey(const char* section, const char* key);
    bool DeleteSection(const char* name);
    // The whole text; written back first when changed and named.
    std::string Serialize();

    bool HasName() const { return m_hasName; }
    const std::string& Name() const { return m_name; }
    IniSection* Sections() const { return m_sections; }
    bool Changed() const { return m_changed; }
    // Whether a serialization wrote the text back since the lists were read.
    bool WroteBack() const { return m_wroteBack; }

private:
    friend void IniFile_OpenText(IniFile* file, const char* text);
    friend void IniFile_Write(IniFile* file, const char* section, const char* key, const char* value);

    IniSection* AddSection(std::string name);
    void Clear();

    bool m_hasName = false;
    std::string m_name;
    int32_t m_length = 0;
    IniSection* m_sections = nullptr;
    int32_t m_cursor = 0;
    std::string m_text;  // only while parsing
    int32_t m_line = 0;
    bool m_changed = false;
    bool m_wroteBack = false;
};

// Replaces the file's lists by those parsed from a copy of the text (null: "").
void IniFile_OpenText(IniFile* file, const char* text);
// Sets a key (creating its section and the key at the front as needed), or
// under "SYSTEM_COMMAND" flushes the file for "INI_FILE_FLUSH" = "NOW".
void IniFile_Write(IniFile* file, const char* section, const char* key, const char* value);

// Where named files are read from and written to. The file sandbox installs
// its own; until then files are read by name as given and never written.
// `holdsLast` (optional) tells whether the file the storage last read for this
// name, or last wrote for it, still holds that very text, so what was parsed
// from it, or written, can be used again without reading it.
struct IniStorage {
    bool (*read)(const char* name, std::string& text);
    bool (*write)(const char* name, const std::string& text);
    bool (*holdsLast)(const char* name) = nullptr;
};
// Installs a storage; returns the previous one.
IniStorage IniFile_SetStorage(IniStorage storage);
// The installed storage's answer (false for one that cannot tell).
bool IniFile_StorageHoldsLast(const char* name);
