/*
 * Moves typed values to and from a buffer, so reads must follow the order and types of the writes.
 * The first failed read clears m_ok; later reads then return zero or empty text without touching
 * the buffer, letting a caller check once at the end.
 */
#include "runtime/host/save_stream.h"

#include "runtime/core/ibuffer.h"
#include "runtime/core/memory_manager.h"
#include "runtime/core/value.h"
#include "runtime/io/buffer.h"

void SaveWriter::S16(int32_t value) {
    RValue item(value);
    m_buffer->Write(BUFFER_DT_S16, &item);
}
void SaveWriter::S32(int32_t value) {
    RValue item(value);
    m_buffer->Write(BUFFER_DT_S32, &item);
}
void SaveWriter::U32(uint32_t value) {
    // A double holds every uint32_t exactly; as int32_t, 3000000000 would turn negative.
    RValue item{double(value)};
    m_buffer->Write(BUFFER_DT_U32, &item);
}
void SaveWriter::F32(float value) {
    RValue item{double(value)};
    m_buffer->Write(BUFFER_DT_F32, &item);
}
void SaveWriter::F64(double value) {
    RValue item(value);
    m_buffer->Write(BUFFER_DT_F64, &item);
}
void SaveWriter::Text(const char* text) {
    m_buffer->WriteString(text ? text : "");
}

double SaveReader::Number(int type) {
    if (!m_ok) return 0;
    RValue item;
    if (m_buffer->Read(type, &item) != 0) {
        m_ok = false;
        return 0;
    }
    return RValue_ToReal(&item);
}

int32_t SaveReader::S32() { return int32_t(Number(BUFFER_DT_S32)); }
uint32_t SaveReader::U32() { return uint32_t(Number(BUFFER_DT_U32)); }
float SaveReader::F32() { return float(Number(BUFFER_DT_F32)); }
double SaveReader::F64() { return Number(BUFFER_DT_F64); }
bool SaveReader::Flag() { return Number(BUFFER_DT_S32) > 0.5; }

std::string SaveReader::Text() {
    if (!m_ok) return {};
    char* text = m_buffer->ReadString();
    if (!text) {
        m_ok = false;
        return {};
    }
    std::string copy = text;
    // The copy is made first, since this releases the buffer's string.
    MemoryManager::Free(text);
    return copy;
}

int32_t SaveReader::Count(int32_t minBytes) {
    int32_t count = S32();
    // Multiplied in 64 bits so a huge count cannot wrap past the check. With 100 bytes left and
    // minBytes 8, 12 passes and 13 fails.
    if (count < 0 || (minBytes > 0 && int64_t(count) * minBytes > m_buffer->Remaining())) {
        m_ok = false;
        return 0;
    }
    return count;
}
