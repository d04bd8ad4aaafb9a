// File handles in the manner of fopen: a handle never keeps the operating
// system's file open. Opening reads the whole file into a grow buffer; reads,
// writes and seeks work on that buffer; closing a writable handle writes the
// whole content back through the write side of the sandbox. Nothing reaches
// the disk before the close, and of two handles on one file the one closed
// last decides what the file holds.
#pragma once

#include <cstdint>

class Buffer_Standard;

class FOpenFile {
public:
    // Writes back when writable, then frees everything: false when the
    // write-back did not reach the disk.
    bool Close();

    // CR LF for every LF not already after a CR; the bytes written.
    int WriteText(const char* text);
    // The byte at the position (0..255), advancing; 255 at or past the end.
    int GetChar();
    // Skips white space, converts the longest number prefix; the characters
    // converted (0, with out 0, when nothing converts).
    int ReadReal(double* out);
    // Origins 0 start, 1 current, 2 end; any other leaves the position.
    int Seek(int offset, int origin);
    int Tell() const;
    bool Eof() const;
    // At or past the end, or before a CR or an LF.
    bool Eoln() const;

    Buffer_Standard* buffer = nullptr;
    uint8_t textMode = 0;
    char* name = nullptr;
    int32_t writeBack = 0;

private:
    friend FOpenFile* FOpenFile_Open(const char* name, const char* mode);
    FOpenFile() = default;
    ~FOpenFile() = default;
};

// The mode letters "t", "r", "w", "a" and "+" count wherever they stand; "a"
// reads, writes and continues at the end; "+" writes. Null when a mode that
// does not write finds the file in neither place.
FOpenFile* FOpenFile_Open(const char* name, const char* mode);
int FOpenFile_Read(void* destination, int elementSize, int count, FOpenFile* file);
int FOpenFile_Write(const void* source, int elementSize, int count, FOpenFile* file);
