// Secure map files: a machine signature followed by the base64 of the map's
// JSON text, in a save-area file or a buffer.
#include "runtime/lib/ds_secure.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/machine_id.h"
#include "runtime/core/error_report.h"
#include "runtime/core/memory_manager.h"
#include "runtime/core/support.h"
#include "runtime/io/load_save.h"
#include "runtime/io/digest.h"
#include "runtime/lib/ds_builtins.h"
#include "runtime/lib/ds_json.h"
#include "runtime/lib/ds_map.h"
#include "runtime/script/arg_getters.h"

DsSecureKey g_DsSecureKey;

namespace {

const DsBufferAccess* g_buffers = nullptr;

void DigestInto(const std::string& id, uint8_t mask, char* out) {
    std::string mixed = id;
    for (char& c : mixed) c = (char)((uint8_t)c ^ mask);
    SHA1_State state;
    SHA1_Init(&state);
    SHA1_Update(&state, mixed.data(), mixed.size());
    SHA1_Final(&state);
    std::memcpy(out, SHA1_Text(state).data(), 40);
}

}  // namespace

std::string DsMap_MachineSignature() {
    std::string id = Platform_GetMachineGuid();
    char text[DS_SIGNATURE_LENGTH + 1];
    DigestInto(id, g_DsSecureKey.firstMask, text);
    DigestInto(id, g_DsSecureKey.secondMask, text + 40);
    return std::string(text, DS_SIGNATURE_LENGTH);
}

bool DsMap_CheckSignature(const char* data, size_t length) {
    if (!data || length < DS_SIGNATURE_LENGTH) return false;
    return std::memcmp(data, DsMap_MachineSignature().data(), DS_SIGNATURE_LENGTH) == 0;
}

std::string DsMap_SecureData(int32_t index) {
    std::string data = DsMap_MachineSignature();
    char* json = DsMap_ToJsonText(index);
    const char* text = json ? json : "{ }";
    size_t length = std::strlen(text);
    size_t size = (4 * length + 4) / 3 + 4;
    std::vector<char> encoded(size);
    // The terminating zero is encoded too.
    if (Base64_EncodeToBuffer(text, length + 1, encoded.data(), size) >= 0) data += encoded.data();
    MemoryManager::Free(json);
    return data;
}

int32_t DsMap_FromSecureData(const char* data, size_t length) {
    if (!DsMap_CheckSignature(data, length)) return -1;
    std::string rest(data + DS_SIGNATURE_LENGTH, length - DS_SIGNATURE_LENGTH);
    size_t size = (length - DS_SIGNATURE_LENGTH + 1) * 3 / 4 + 4;
    std::vector<char> decoded(size, 0);
    Base64_DecodeToBuffer(rest.c_str(), decoded.data(), size, true);
    return DsMap_FromJsonText(decoded.data());
}

void DsSecure_SetBufferAccess(const DsBufferAccess* access) { g_buffers = access; }

namespace {

void MapReference(RValue& result, int32_t index) {
    if (index >= 0)
        Ds_SetReference(&result, DS_KIND_MAP, index);
    else
        result = -1.0;
}

}  // namespace

BUILTIN_ROUTINE(F_DsMapSecureSave) {
    int32_t map = DsArg_Index(args, 0, DS_KIND_MAP);
    const char* name = QVGetString(args, 1);
    result = 0.0;
    if (!DsTable_Get(Ds_Table(DS_KIND_MAP), map)) return;
    std::string data = DsMap_SecureData(map);
    LoadSave_WriteSaveFile(name, data.data(), data.size());
}

BUILTIN_ROUTINE(F_DsMapSecureSaveBuffer) {
    int32_t map = DsArg_Index(args, 0, DS_KIND_MAP);
    int32_t buffer = QVGetInt32(args, 1);
    if (!DsTable_Get(Ds_Table(DS_KIND_MAP), map)) return;
    std::string data = DsMap_SecureData(map);
    if (!g_buffers || g_buffers->size(buffer) < 0) {
        Error_Report("Illegal Buffer Index %d", buffer);
        result = -1.0;
        return;
    }
    result = (double)g_buffers->writeText(buffer, data.c_str());
}

BUILTIN_ROUTINE(F_DsMapSecureLoad) {
    const char* name = QVGetString(args, 0);
    result = -1.0;
    char path[1024];
    LoadSave_ResolveSavePath(path, sizeof path, name);
    // Read through the sandbox's reader, which opens plain files only: a pipe
    // left under the name would block the game.
    int64_t got = 0;
    char* data = LoadSave_ReadWholeFile(path, &got);
    if (!data) return;
    MapReference(result, DsMap_FromSecureData(data, (size_t)got));
    MemoryManager::Free(data);
}

BUILTIN_ROUTINE(F_DsMapSecureLoadBuffer) {
    int32_t buffer = QVGetInt32(args, 0);
    result = -1.0;
    int64_t size = g_buffers ? g_buffers->size(buffer) : -1;
    if (size < (int64_t)DS_SIGNATURE_LENGTH) return;
    std::vector<char> data((size_t)size);
    size_t got = g_buffers->readRaw(buffer, data.data(), DS_SIGNATURE_LENGTH);
    if (got == DS_SIGNATURE_LENGTH)
        got += g_buffers->readRaw(buffer, data.data() + got, (size_t)size - DS_SIGNATURE_LENGTH);
    MapReference(result, DsMap_FromSecureData(data.data(), got));
}
