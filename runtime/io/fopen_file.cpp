#include "runtime/io/fopen_file.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>

#include "runtime/core/memory_manager.h"
#include "runtime/io/buffer.h"
#include "runtime/io/load_save.h"

FOpenFile* FOpenFile_Open(const char* name, const char* mode) {
    if (!name || !mode) return nullptr;
    bool text = std::strchr(mode, 't') != nullptr;
    bool append = std::strchr(mode, 'a') != nullptr;
    bool reading = std::strchr(mode, 'r') != nullptr || append;
    bool writing = std::strchr(mode, 'w') != nullptr || append || std::strchr(mode, '+') != nullptr;

    FOpenFile* file = nullptr;
    if (reading) {
        int64_t size = 0;
        char* memory = LoadSave_ReadBundleFile(name, &size);
        if (!memory) memory = LoadSave_ReadSaveFile(name, &size);
        // A file past what a buffer can index is treated as missing.
        if (memory && size > INT32_MAX - 16) {
            MemoryManager::Free(memory);
            memory = nullptr;
        }
        if (memory) {
            file = new FOpenFile();
            file->buffer = new Buffer_Standard((int)size, BUFFER_TYPE_GROW, 1);
            if (size > 0) std::memcpy(file->buffer->data, memory, (size_t)size);
            file->buffer->usedSize = (int)size;
            if (text && size >= 3 && std::memcmp(memory, "\xEF\xBB\xBF", 3) == 0) file->buffer->position = 3;
            MemoryManager::Free(memory);
        }
    }
    if (writing) {
        if (file && append) {
            file->buffer->Seek(2, 0);
        } else if (!file) {
            file = new FOpenFile();
            file->buffer = new Buffer_Standard(0, BUFFER_TYPE_GROW, 1);
        }
        Buffer_Standard* buffer = file->buffer;
        if (buffer->position > buffer->usedSize)
            buffer->usedSize = buffer->position < buffer->size ? buffer->position : buffer->size;
        size_t length = std::strlen(name);
        file->name = static_cast<char*>(MemoryManager::Alloc(length + 1, __FILE__, __LINE__, false));
        std::memcpy(file->name, name, length + 1);
        file->writeBack = 1;
    }
    if (file) file->textMode = text ? 1 : 0;
    return file;
}

bool FOpenFile::Close() {
    const bool saved = !(writeBack == 1 && name && buffer) || buffer->Save(name, 0, buffer->usedSize);
    if (name) MemoryManager::Free(name);
    delete buffer;
    delete this;
    return saved;
}

int FOpenFile_Read(void* destination, int elementSize, int count, FOpenFile* file) {
    return file ? file->buffer->ReadRaw(destination, elementSize, count) : 0;
}

int FOpenFile_Write(const void* source, int elementSize, int count, FOpenFile* file) {
    return file ? file->buffer->WriteRaw(source, elementSize, count) : 0;
}

int FOpenFile::WriteText(const char* text) {
    if (!text || !text[0]) return 0;
    // Copied a line at a time: the editor writes its whole program this way
    // on every step.
    const size_t length = std::strlen(text);
    std::string converted;
    converted.reserve(length + length / 16 + 16);
    for (const char* p = text; *p;) {
        const char* feed = static_cast<const char*>(std::memchr(p, '\n', size_t(text + length - p)));
        if (!feed) {
            converted.append(p, size_t(text + length - p));
            break;
        }
        converted.append(p, size_t(feed - p));
        if (feed == text || feed[-1] != '\r') converted.push_back('\r');
        converted.push_back('\n');
        p = feed + 1;
    }
    // A position past the end leaves zero bytes between: the grow buffer's
    // new memory is zero-filled.
    return buffer->WriteRaw(converted.data(), 1, (int)converted.size());
}

int FOpenFile::GetChar() {
    if (buffer->position < 0 || buffer->position >= buffer->size) {
        ++buffer->position;
        return 255;
    }
    return buffer->data[buffer->position++];
}

int FOpenFile::ReadReal(double* out) {
    *out = 0;
    int32_t& position = buffer->position;
    int size = buffer->size;
    if (position < 0) position = 0;
    while (position < size && std::isspace(buffer->data[position])) ++position;
    if (position >= size) return 0;
    // The conversion works on a terminated copy, so it stops at the end of
    // the content even when grown memory holds no terminator there. Only the
    // run of characters a number can be written with is copied (signs,
    // digits, points, letters of exponents, "inf", "nan(...)" and hex): a
    // file of many numbers is read in time linear in its size.
    int run = position;
    while (run < size) {
        uint8_t c = buffer->data[run];
        if (!(std::isalnum(c) || c == '.' || c == '+' || c == '-' || c == '_' || c == '(' || c == ')')) break;
        ++run;
    }
    std::string digits(reinterpret_cast<const char*>(buffer->data) + position, (size_t)(run - position));
    char* end = nullptr;
    double value = std::strtod(digits.c_str(), &end);
    int consumed = (int)(end - digits.c_str());
    if (consumed <= 0) return 0;
    *out = value;
    position += consumed;
    return consumed;
}

int FOpenFile::Seek(int offset, int origin) {
    if (origin >= 0 && origin <= 2) buffer->Seek(origin, offset);
    return buffer->position;
}

int FOpenFile::Tell() const {
    return buffer->position;
}

bool FOpenFile::Eof() const {
    return buffer->position >= buffer->size;
}

bool FOpenFile::Eoln() const {
    int position = buffer->position;
    if (position < 0 || position >= buffer->size) return true;
    return buffer->data[position] == '\r' || buffer->data[position] == '\n';
}
