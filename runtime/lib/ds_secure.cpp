// Secure map files: a machine signature followed by the base64 of the map's
// JSON text, in a save-area file or a buffer.
#include "runtime/lib/ds_builtins.h"
#include "runtime/lib/ds_map.h"
#include "runtime/script/arg_getters.h"

DS_BUILTIN(F_DsMapSecureSave) { result = 0.0; }
DS_BUILTIN(F_DsMapSecureLoad) { result = -1.0; }
DS_BUILTIN(F_DsMapSecureLoadBuffer) { result = -1.0; }
DS_BUILTIN(F_DsMapSecureSaveBuffer) { result = -1.0; }
