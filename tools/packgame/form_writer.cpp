/*
 * Builds a FORM file in memory in two stages. While layouts run, ChunkOut stores plain fields
 * straight into a chunk's bytes, but writes 0 for a file offset and notes the place in one of the
 * writer's fixup lists. Finish then fills the string table, fixes where each chunk starts, patches
 * the noted places and joins the chunks. A ChunkOut keeps a chunk index rather than a pointer to
 * its data, since adding chunks or bytes can move both.
 */
#include "tools/packgame/form_writer.h"

#include <cstring>
#include <stdexcept>

#include "runtime/data/chunk_layouts.h"

namespace {

// Stores the lowest byte first whatever the host's byte order; the four bytes must exist already.
void PutU32(std::vector<uint8_t>& bytes, size_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes[at + i] = uint8_t(value >> (8 * i));
}

}  // namespace

uint32_t ChunkOut::ChunkSize() const {
    return uint32_t(m_writer->m_chunks[m_chunk].data.size());
}

// Writing goes on after a complaint and only the first one is kept, so whoever calls Finish must
// look at Error() too.
void ChunkOut::Fail(const char* what) {
    m_writer->SetError(what);
}

// Makes the chunk reach end bytes past base. It never shrinks, so fields may be written in any
// order.
void ChunkOut::Reserve(uint32_t end) {
    std::vector<uint8_t>& data = m_writer->m_chunks[m_chunk].data;
    if (data.size() < size_t(m_base) + end) data.resize(size_t(m_base) + end, 0);
}

void ChunkOut::Put(uint32_t at, const void* bytes, uint32_t size) {
    Reserve(at + size);
    // An empty field may come with no bytes at all (an empty vector's data()).
    if (size) std::memcpy(m_writer->m_chunks[m_chunk].data.data() + m_base + at, bytes, size);
}

// Goes through uint16_t so that shifting a negative value is well defined: -2 is stored as FE FF.
void ChunkOut::S16(uint32_t at, const int16_t& value) {
    uint8_t bytes[2] = {uint8_t(uint16_t(value)), uint8_t(uint16_t(value) >> 8)};
    Put(at, bytes, 2);
}

void ChunkOut::U32(uint32_t at, const uint32_t& value) {
    uint8_t bytes[4];
    for (int i = 0; i < 4; ++i) bytes[i] = uint8_t(value >> (8 * i));
    Put(at, bytes, 4);
}

void ChunkOut::U64(uint32_t at, const uint64_t& value) {
    U32(at, uint32_t(value));
    U32(at + 4, uint32_t(value >> 32));
}

// Copies the bit pattern, not the number: 1.0f is the word 0x3F800000, stored as 00 00 80 3F.
void ChunkOut::F32(uint32_t at, const float& value) {
    uint32_t word;
    std::memcpy(&word, &value, 4);
    U32(at, word);
}

// Reserves 8 bytes, so bit may run from 0 to 63. Bit 10 is mask 4 of the byte at + 1; the byte's
// other bits keep their values.
void ChunkOut::Bit(uint32_t at, unsigned bit, const bool& value) {
    Reserve(at + 8);
    uint8_t& byte = m_writer->m_chunks[m_chunk].data[m_base + at + bit / 8];
    if (value)
        byte |= uint8_t(1u << (bit % 8));
    else
        byte &= uint8_t(~(1u << (bit % 8)));
}

// A null text stays a zero offset with no fixup, which keeps it distinct from an empty text, which
// gets an entry in the string table.
void ChunkOut::Text(uint32_t at, const char* const& value) {
    U32(at, 0);
    if (!value) return;
    m_writer->m_textFixups.push_back({{m_chunk, m_base + at}, m_writer->Intern(value)});
}

// The bytes must not lie in this chunk's own data, because the resize may move it. The returned
// position counts from the chunk's start, not from base, as ReferTo expects.
uint32_t ChunkOut::Append(const void* bytes, uint32_t size) {
    std::vector<uint8_t>& data = m_writer->m_chunks[m_chunk].data;
    uint32_t place = uint32_t(data.size());
    data.resize(data.size() + size);
    if (size) std::memcpy(data.data() + place, bytes, size);
    return place;
}

void ChunkOut::ReferTo(uint32_t at, uint32_t chunkPosition) {
    U32(at, 0);
    m_writer->AddReference({m_chunk, m_base + at}, {m_chunk, chunkPosition});
}

// The offset leads to a 4-byte length with the bytes right behind it: 300 bytes start with 2C 01
// 00 00. Without data the offset stays 0.
void ChunkOut::SizedData(uint32_t at, const ImageBytes& bytes) {
    U32(at, 0);
    if (!bytes.data) return;
    uint32_t length = bytes.size;
    uint8_t head[4] = {uint8_t(length), uint8_t(length >> 8), uint8_t(length >> 16), uint8_t(length >> 24)};
    uint32_t place = Append(head, 4);
    Append(bytes.data, bytes.size);
    ReferTo(at, place);
}

void ChunkOut::Blob(uint32_t offsetAt, uint32_t lengthAt, const ImageBytes& bytes) {
    U32(lengthAt, bytes.data ? bytes.size : 0);
    U32(offsetAt, 0);
    if (!bytes.data) return;
    ReferTo(offsetAt, Append(bytes.data, bytes.size));
}

// Exactly size bytes are written: 10 bytes given for a field of 16 are followed by 6 zeros, and
// longer data is cut at size.
void ChunkOut::InPlace(uint32_t at, uint32_t size, const ImageBytes& bytes) {
    std::vector<uint8_t> zeros;
    const uint8_t* data = bytes.data;
    if (!data || bytes.size < size) {
        zeros.assign(size, 0);
        if (data) std::memcpy(zeros.data(), data, bytes.size);
        data = zeros.data();
    }
    Put(at, data, size);
}

// Kept apart from ordinary references because TPAG may not have been added yet, so neither its
// chunk index nor its entry count is known.
void ChunkOut::EntryOffset(uint32_t at, const uint32_t& entry) {
    U32(at, 0);
    m_writer->AddEntryReference({m_chunk, m_base + at}, entry);
}

ChunkOut FormWriter::AddChunk(uint32_t tag) {
    m_chunks.push_back({tag, {}});
    return ChunkOut(*this, uint32_t(m_chunks.size() - 1), 0);
}

bool ChunkOut::Ok() const {
    return m_writer->Error().empty();
}

ChunkOut FormWriter::AddAlignedChunk(uint32_t tag) {
    ChunkOut out = AddChunk(tag);
    m_chunks.back().aligned = true;
    return out;
}

// The first call decides the place; later ones do nothing. The chunk stays empty until Finish, so
// texts met afterwards still get in.
void FormWriter::PlaceStringTable() {
    if (m_stringTableChunk >= 0) return;
    AddChunk(ChunkTag("STRG"));
    m_stringTableChunk = int64_t(m_chunks.size() - 1);
}

void FormWriter::AddReference(ChunkSpot from, ChunkSpot to) {
    m_references.push_back({from, to});
}

uint32_t FormWriter::Intern(const char* text) {
    auto found = m_stringIndex.find(text);
    if (found != m_stringIndex.end()) return found->second;
    uint32_t index = uint32_t(m_strings.size());
    m_strings.emplace_back(text);
    m_stringIndex.emplace(m_strings.back(), index);
    return index;
}

std::vector<uint8_t> FormWriter::Finish() {
    if (m_stringTableChunk < 0 && !m_strings.empty()) PlaceStringTable();

    // The string table: its offset table through the shared layout, then the
    // texts themselves, each zero-terminated, which every text offset points into.
    std::vector<uint32_t> stringPlace(m_strings.size(), 0);
    if (m_stringTableChunk >= 0) {
        uint32_t chunk = uint32_t(m_stringTableChunk);
        m_chunks[chunk].data.clear();
        std::vector<const char*> texts;
        for (const std::string& s : m_strings) texts.push_back(s.c_str());
        ChunkOut out(*this, chunk, 0);
        TextTable_Layout(out, texts);
        for (size_t i = 0; i < m_strings.size(); ++i)
            stringPlace[i] = out.Append(m_strings[i].c_str(), uint32_t(m_strings[i].size() + 1));
    }

    std::vector<uint64_t> start(m_chunks.size());
    uint64_t total = 8;
    for (size_t i = 0; i < m_chunks.size(); ++i) {
        // Padding after the previous chunk's data: no reader looks past what it reads.
        while (m_chunks[i].aligned && i > 0 && (total + 8) % 4 != 0) {
            // The zeros count as part of the previous chunk. If a first chunk of 5 bytes brings
            // total to 8 + 8 + 5 = 21, the next data would start at 29, so 3 zeros move it to 32.
            m_chunks[i - 1].data.push_back(0);
            ++total;
        }
        start[i] = total + 8;
        total += 8 + m_chunks[i].data.size();
    }
    // Checked before the patches below narrow offsets to 32 bits, where a larger file would
    // silently wrap.
    if (total > 0xffffffffu) throw std::runtime_error("game data file larger than 4 GiB");

    // A fixup exists only if a text was interned, so the string table has been placed by now.
    for (const TextFixup& f : m_textFixups) {
        uint64_t offset = start[size_t(m_stringTableChunk)] + stringPlace[f.string];
        PutU32(m_chunks[f.from.chunk].data, f.from.at, uint32_t(offset));
    }
    // Texture page entries are fixed-size records appended in order after
    // TPAG's table, so entry i stands at 4 + 4 * count + size * i.
    if (!m_entryReferences.empty()) {
        const Chunk* tpag = nullptr;
        uint32_t tpagIndex = 0;
        for (uint32_t i = 0; i < m_chunks.size(); ++i)
            if (m_chunks[i].tag == ChunkTag("TPAG")) tpag = &m_chunks[tpagIndex = i];
        // Without a TPAG chunk the count is 0, so each entry reference is reported as an error.
        uint32_t count = tpag && tpag->data.size() >= 4 ? Image_ReadU32(tpag->data.data()) : 0;
        for (const auto& [from, entry] : m_entryReferences) {
            if (entry >= count) {
                SetError("a sprite frame names texture page entry " + std::to_string(entry) +
                         ", which the file does not have");
                continue;
            }
            // With 3 entries of 22 bytes, entry 2 stands at 4 + 12 + 44 = 60. The result joins the
            // ordinary references, so this must come before the loop that patches them.
            m_references.push_back({from, {tpagIndex, 4 + 4 * count + TEXTURE_PAGE_ENTRY_SIZE * entry}});
        }
        m_entryReferences.clear();
    }
    for (const Reference& r : m_references)
        PutU32(m_chunks[r.from.chunk].data, r.from.at, uint32_t(start[r.to.chunk] + r.to.at));

    std::vector<uint8_t> file(size_t(total), 0);
    std::memcpy(file.data(), "FORM", 4);
    // The FORM's size leaves out its own tag and size word, 8 bytes.
    PutU32(file, 4, uint32_t(total - 8));
    for (size_t i = 0; i < m_chunks.size(); ++i) {
        size_t at = size_t(start[i]) - 8;
        PutU32(file, at, m_chunks[i].tag);
        PutU32(file, at + 4, uint32_t(m_chunks[i].data.size()));
        if (!m_chunks[i].data.empty())
            std::memcpy(file.data() + at + 8, m_chunks[i].data.data(), m_chunks[i].data.size());
    }
    return file;
}
