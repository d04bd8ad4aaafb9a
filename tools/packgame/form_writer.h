// Writing a game data file: a FORM of chunks, each written through the same
// layouts the runtime reads with (runtime/data/chunk_layouts.h).
//
// Chunks are written in the order they are added. Texts are gathered into the
// string table (STRG), once each, in the order they are first written; file
// offsets (texts, records, data) are patched when the file is finished, so the
// same calls always give the same bytes.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "runtime/data/chunk_in.h"

class FormWriter;

// A byte position in the data of one chunk.
struct ChunkSpot {
    uint32_t chunk;
    uint32_t at;
};

// The writing side of a chunk layout: stores each field at its offset
// (relative to base), growing the chunk with zeros as needed.
class ChunkOut {
public:
    static constexpr bool kWriting = true;

    ChunkOut(FormWriter& writer, uint32_t chunk, uint32_t base)
        : m_writer(&writer), m_chunk(chunk), m_base(base) {}

    uint32_t Chunk() const { return m_chunk; }
    uint32_t Base() const { return m_base; }
    // The position of a field counted from the start of the chunk, which a
    // chunk added with AddAlignedChunk makes a word-aligned file position.
    uint32_t ImageOffset(uint32_t at) const { return m_base + at; }
    // Bytes written so far in the whole chunk (not only from base).
    uint32_t ChunkSize() const;
    // A layout's complaint about its record; kept as the writer's error.
    void Fail(const char* what);
    // False once a layout has complained.
    bool Ok() const;

    void U8(uint32_t at, const uint8_t& value) { Put(at, &value, 1); }
    void S16(uint32_t at, const int16_t& value);
    void U32(uint32_t at, const uint32_t& value);
    void I32(uint32_t at, const int32_t& value) { U32(at, uint32_t(value)); }
    void U64(uint32_t at, const uint64_t& value);
    void F32(uint32_t at, const float& value);
    void Flag32(uint32_t at, const bool& value) { U32(at, value ? 1u : 0u); }
    void Bit(uint32_t at, unsigned bit, const bool& value);
    void Text(uint32_t at, const char* const& value);
    void Blob(uint32_t offsetAt, uint32_t lengthAt, const ImageBytes& bytes);
    void SizedData(uint32_t at, const ImageBytes& bytes);
    void Bytes(uint32_t at, const void* data, uint32_t size) { Put(at, data, size); }
    // The bytes at the offset (zeros when there are none).
    void InPlace(uint32_t at, uint32_t size, const ImageBytes& bytes);
    // Here the value is the index of a texture page entry of the TPAG chunk;
    // its file offset is stored when the file is finished.
    void EntryOffset(uint32_t at, const uint32_t& entry);

    // Writes the count and reserves its table, so that records appended
    // afterwards come after it.
    template <class T>
    void Count(uint32_t at, const std::vector<T>& items, uint32_t bytesEach) {
        U32(at, uint32_t(items.size()));
        Reserve(at + 4 + uint32_t(items.size()) * bytesEach);
    }

    // Appends the record at the end of the chunk, stores its file offset at
    // the offset and writes it with layout(ChunkOut&, record).
    template <class T, class Layout>
    bool Record(uint32_t at, uint32_t recordSize, T& record, Layout layout) {
        uint32_t place = ChunkSize();
        Reserve(place - m_base + recordSize);
        ReferTo(at, place);
        ChunkOut sub(*m_writer, m_chunk, place);
        layout(sub, record);
        return true;
    }

    // A record whose length its layout decides; written as Record writes it.
    // Its layout writes its own fields before it appends records of its own.
    template <class T, class Layout>
    bool OpenRecord(uint32_t at, uint32_t minSize, T& record, Layout layout) {
        return Record(at, minSize, record, layout);
    }

    // Appends bytes at the end of the chunk; returns their chunk position.
    uint32_t Append(const void* data, uint32_t size);
    // Stores at the offset the file offset of a chunk position of this chunk.
    void ReferTo(uint32_t at, uint32_t chunkPosition);

private:
    void Put(uint32_t at, const void* data, uint32_t size);
    void Reserve(uint32_t end);

    FormWriter* m_writer;
    uint32_t m_chunk;
    uint32_t m_base;
};

class FormWriter {
public:
    // Adds an empty chunk at the end of the order.
    ChunkOut AddChunk(uint32_t tag);
    // The same, for a chunk whose layout aligns fields to the file's words:
    // its data starts at a multiple of 4 (the chunk before it is padded).
    ChunkOut AddAlignedChunk(uint32_t tag);
    // Puts the string table here in the order; without this it comes last.
    void PlaceStringTable();
    // A u32 at `from` receives the file offset of `to` when the file is finished.
    void AddReference(ChunkSpot from, ChunkSpot to);
    // A u32 at `from` receives the file offset of TPAG's entry `entry`.
    void AddEntryReference(ChunkSpot from, uint32_t entry) { m_entryReferences.push_back({from, entry}); }
    // The string index of a text (added at first use).
    uint32_t Intern(const char* text);
    // The text of the string table at an index.
    const std::string& StringAt(uint32_t index) const { return m_strings[index]; }

    std::vector<uint8_t>& ChunkData(uint32_t chunk) { return m_chunks[chunk].data; }
    uint32_t ChunkCount() const { return uint32_t(m_chunks.size()); }
    // Empty unless a layout complained.
    const std::string& Error() const { return m_error; }
    void SetError(const std::string& error) {
        if (m_error.empty()) m_error = error;
    }

    // The whole file. The writer is used up.
    std::vector<uint8_t> Finish();

private:
    struct Chunk {
        uint32_t tag;
        std::vector<uint8_t> data;
        bool aligned = false;
    };
    struct TextFixup {
        ChunkSpot from;
        uint32_t string;
    };
    struct Reference {
        ChunkSpot from;
        ChunkSpot to;
    };
    friend class ChunkOut;

    std::vector<Chunk> m_chunks;
    std::vector<std::string> m_strings;
    std::unordered_map<std::string, uint32_t> m_stringIndex;
    std::vector<TextFixup> m_textFixups;
    std::vector<Reference> m_references;
    std::vector<std::pair<ChunkSpot, uint32_t>> m_entryReferences;
    int64_t m_stringTableChunk = -1;
    std::string m_error;
};
