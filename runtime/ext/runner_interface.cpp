// The runner interface's entries: thin wrappers over the runtime's services,
// in the table's fixed order.
#include "runtime/ext/runner_interface.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#include "runtime/core/convert.h"
#include "runtime/core/error_report.h"
#include "runtime/core/js_object.h"
#include "runtime/core/object.h"
#include "runtime/core/support.h"
#include "runtime/core/memory_manager.h"
#include "runtime/core/mutex.h"
#include "runtime/core/timing.h"
#include "runtime/core/value.h"
#include "runtime/ext/extension.h"
#include "runtime/io/async_request.h"
#include "runtime/io/buffer.h"
#include "runtime/io/buffer_table.h"
#include "runtime/io/file_services.h"
#include "runtime/io/http.h"
#include "runtime/data/game_image.h"
#include "runtime/io/load_save.h"
#include "runtime/core/array.h"
#include "runtime/lib/array_ops.h"
#include "runtime/lib/ds_list.h"
#include "runtime/lib/ds_map.h"
#include "runtime/script/arg_getters.h"
#include "runtime/script/builtin_registry.h"
#include "runtime/script/code_variable.h"
#include "runtime/script/script.h"
#include "runtime/script/console_log.h"

namespace {

// The table hands out this variable's address, not its value; nothing in the wrappers writes to
// it.
int32_t g_zeroWord = 0;

void ShowOnDebugConsole(const char* text) { Log_Debug("%s\n", text); }
// Never null: the setter puts the console version back when it is given null, so ShowMessage can
// call it without a test.
RunnerShowMessageFn g_showMessage = ShowOnDebugConsole;

// Formats in two passes, the first only to measure. "id %d" with 42 measures 5, gets a buffer of 6
// for the closing NUL and is cut back to 5.
std::string Format(const char* format, va_list args) {
    va_list copy;
    // vsnprintf uses up the list it reads, so the measuring pass works on a copy and leaves `args`
    // for the writing pass.
    va_copy(copy, args);
    int length = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    // Zero is an empty text and a negative length a formatting error; both give an empty string.
    if (length <= 0) return {};
    std::string text(size_t(length) + 1, '\0');
    std::vsnprintf(text.data(), text.size(), format, args);
    text.resize(size_t(length));
    return text;
}

void DebugConsoleOutput(const char* format, ...) {
    // Unlike the runner console's output, which goes through Format at any length, text here is
    // cut at 1023 characters.
    char text[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    // The finished text goes through "%s" so that a percent sign in it is not read as a format
    // again.
    Log_Debug("%s", text);
}

void RunnerConsoleOutput(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::string text = Format(format, args);
    va_end(args);
    Log_Runner("%s", text.c_str());
}

void ShowMessage(const char* text) { g_showMessage(text ? text : ""); }

void RaiseError(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::string text = Format(format, args);
    va_end(args);
    // The message is already complete here and is handed on as plain text, not as a format.
    Error_ReportText(text.c_str());
}

// The file and line recorded are those of this wrapper, so they do not tell which extension asked
// for the memory.
void* Alloc(size_t size) { return MemoryManager::Alloc(size, __FILE__, __LINE__, false); }
void* Realloc(void* memory, size_t size) { return MemoryManager::Realloc(memory, size, __FILE__, __LINE__); }
// Memory from Alloc, Realloc, DuplicateString and BufferRead has to come back through this entry
// and not through the C library's free, because MemoryManager handed it out.
void Free(void* memory) { MemoryManager::Free(memory); }

// Null gives null. The copy includes the NUL and belongs to the caller, who returns it through
// Free.
char* DuplicateString(const char* text) {
    if (!text) return nullptr;
    size_t length = std::strlen(text) + 1;
    char* copy = static_cast<char*>(Alloc(length));
    std::memcpy(copy, text, length);
    return copy;
}

bool ValueBool(RValue* value) { return RValue_ToBool(value); }
// A plain number is read directly; other kinds take the general conversion.
double ValueReal(RValue* value) { return value->Kind() == VALUE_NUMBER ? value->val : RValue_ToReal(value); }
int64_t ValueInt64(RValue* value) { return RValue_ToInt64(value); }
int32_t ValueInt32(RValue* value) { return RValue_ToInt32(value); }
// The mask keeps the low 24 bits, so an extension does not see whatever the top eight bits of the
// kind field carry.
int32_t ValueKind(RValue* value) { return int32_t(value->kind & 0x00ffffff); }
// Only the content goes: the RValue itself stays the caller's and is left undefined, ready to be
// filled again.
void ValueFree(RValue* value) { value->SetUndefined(); }
void ValueSetString(RValue* value, const char* text) { RValue_SetString(value, text); }

int64_t TimingNow() { return Timing_Now(); }
void Sleep(int64_t microseconds) { Timing_Sleep(microseconds, false); }

// Named locks of the runtime's own kind, for an extension's own threads.
Mutex* LockCreate(const char* name) { return new Mutex(name); }
// Deleting null does nothing. No thread may still hold the lock or wait on it.
void LockDestroy(Mutex* lock) { delete lock; }
// A null lock is passed over in silence, here and in LockLeave, so code between the two then runs
// without protection.
void LockEnter(Mutex* lock) {
    if (lock) lock->Lock();
}
void LockLeave(Mutex* lock) {
    if (lock) lock->Unlock();
}

void ArraySetElement(RValue* array, const RValue* value, QVObjectBase* self, int32_t index) {
    RValue_SetArrayElement(array, value, self, index);
}
void ArrayGetElement(RValue* result, RValue* array, QVObjectBase* self, int32_t index) {
    RValue_GetArrayElement(result, array, self, index, false, false);
}

// A negative count or missing numbers make an empty array.
void ArrayFromDoubles(RValue* out, int32_t count, const double* numbers) {
    // The array is made before the arguments are checked, so `out` holds a valid array on each
    // path, a failed growth included.
    Array_NewValue(out);
    // Growing once to the full count comes before the loop, so a refusal shows before any number
    // is stored.
    if (count <= 0 || !numbers || !Array_Grow(out->pArray, count)) return;
    for (int32_t i = 0; i < count; ++i) {
        RValue number(numbers[i]);
        RValue_StoreArrayElement(out, &number, nullptr, i);
    }
}

// Map entries from an extension's thread: under DsMutex, and nothing when the
// key is null or the map is gone.
bool MapAdd(int32_t index, const char* key, const RValue& value) {
    // The lock spans both the lookup and the insertion; otherwise another thread could remove the
    // map between the two. The table's map entries below drop the result, so an extension is not
    // told when nothing was added.
    DsMutexLock lock;
    CDS_Map* map = key ? DsMap_Get(index) : nullptr;
    if (!map) return false;
    RValue name;
    RValue_SetString(&name, key);
    return map->Add(&name, &value);
}
void MapAddBool(int32_t index, const char* key, bool flag) { MapAdd(index, key, RValue(flag)); }
void MapAddValue(int32_t index, const char* key, RValue* value) {
    if (value) MapAdd(index, key, *value);
}

// The buffer's used bytes copied into new memory that the extension frees
// through the free entry.
bool BufferRead(int32_t index, void** memory, uint32_t* size) {
    // Held until the copy is done, so that size and data belong together and no other holder of
    // the frame lock changes them midway.
    MutexScope frame(Buffer_FrameLock());
    Buffer_Standard* buffer = Buffer_Get(index);
    // Here the outputs are left untouched, while an empty buffer returns true with null and 0. The
    // caller must look at the result before reading *memory.
    if (!buffer) return false;
    *memory = nullptr;
    *size = 0;
    if (buffer->usedSize <= 0) return true;
    *memory = Alloc(size_t(buffer->usedSize));
    std::memcpy(*memory, buffer->data, size_t(buffer->usedSize));
    *size = uint32_t(buffer->usedSize);
    return true;
}

// The bytes go in at the offset, under the frame lock; the offset after the
// last byte written, or -1 (no such buffer, or no room).
int32_t BufferWrite(int32_t index, int32_t offset, const void* memory, int32_t size, bool mayGrow, bool wraps) {
    MutexScope frame(Buffer_FrameLock());
    Buffer_Standard* buffer = Buffer_Get(index);
    if (!buffer) return -1;
    // The source is taken whole, `size` bytes from its position 0; only the destination has an
    // offset.
    return Buffer_CopyMemoryToBuffer(buffer, memory, size, 0, size, offset, mayGrow, wraps, false);
}

int32_t BufferCreate(int32_t size, int32_t type, int32_t alignment) { return Buffer_Create(size, type, alignment); }
// The extension passes this pointer to BufferPosition and BufferData. None of the three takes the
// frame lock, unlike BufferRead and BufferWrite, and the pointer is of use only while the buffer
// exists.
Buffer_Standard* BufferObject(int32_t index) { return Buffer_Get(index); }
int32_t BufferPosition(Buffer_Standard* buffer) { return buffer ? buffer->position : 0; }
void* BufferData(Buffer_Standard* buffer) { return buffer ? buffer->data : nullptr; }

bool BundleFileExists(const char* name) { return LoadSave_BundleFileExists(name); }
bool SaveFileExists(const char* name) { return LoadSave_SaveFileExists(name); }
bool ResolveRead(char* out, int32_t size, const char* name) {
    // The size is checked before the cast, since a negative one would turn into a huge size_t. The
    // result is judged by the text: an empty path means that nothing was resolved.
    if (!out || size <= 0) return false;
    LoadSave_ResolveReadPath(out, size_t(size), name);
    return out[0] != 0;
}
bool ResolveSave(char* out, int32_t size, const char* name) {
    // Same contract as ResolveRead, for the path a file would be saved to.
    if (!out || size <= 0) return false;
    LoadSave_ResolveSavePath(out, size_t(size), name);
    return out[0] != 0;
}
bool DirectoryExists(const char* path) { return File_DirectoryExists(path); }
// Questions only: an extension may ask what the user chose, not add to it.
bool ChosenOpenFolder(const char* path) { return Whitelist_MatchesDirectory(chosenOpenFiles, path); }
// Reading and writing choices sit in separate lists, so a file chosen only for opening is not
// reported here.
bool ChosenSaveFile(const char* path) { return Whitelist_Matches(chosenSaveFiles, path); }
// Additions obey the sandbox's rule for chosen folders: inside the save area
// or the program folder only.
int32_t AllowReadFolder(const char* path) { return LoadSave_WhitelistInsideSandbox(&chosenOpenFiles, path, true); }
// The last argument tells a single file (false) from a folder (true), here and in the entries
// beside it.
int32_t AllowReadFile(const char* path) { return LoadSave_WhitelistInsideSandbox(&chosenOpenFiles, path, false); }
int32_t AllowWriteFolder(const char* path) { return LoadSave_WhitelistInsideSandbox(&chosenSaveFiles, path, true); }
int32_t AllowWriteFile(const char* path) { return LoadSave_WhitelistInsideSandbox(&chosenSaveFiles, path, false); }
// Does the work of the two reading entries above by flag, but the result is dropped, so a refusal
// goes unnoticed by the extension.
void AllowRead(const char* path, bool folder) { LoadSave_WhitelistInsideSandbox(&chosenOpenFiles, path, folder); }
// The text is borrowed: it does not come from Alloc and must not be given to Free.
const char* SaveFolder() { return g_FileServices.saveFolder().c_str(); }

// Refused, writing nothing, when the text and its NUL cannot fit.
bool Base64Encode(const void* data, int32_t length, char* out, int32_t outSize) {
    // Three bytes become four characters, so 10 bytes need 4 groups, 16 characters and a NUL. The
    // test asks for a whole spare group where the NUL needs one byte: 20 bytes are accepted here,
    // 19 are not.
    if (outSize < 4 || length < 0 || outSize / 4 - 1 < (length + 2) / 3) return false;
    return Base64_EncodeToBuffer(data, size_t(length), out, size_t(outSize)) >= 0;
}

int32_t ScriptFindId(const char* name) { return Script_FindIdByName(name); }
bool FunctionFind(const char* name, int32_t* id) { return Code_Function_Find(name, id); }
int64_t ValuePtr(RValue* value) { return RValue_ToPtr(value); }
uint32_t ValueHash(RValue* value) { return RValue_ToHash(value); }
void ValueCopy(RValue* destination, RValue* source) { RValue_Copy(destination, source); }
const char* ValueKindName(RValue* value) { return RValue_KindName(value); }

void StructCreate(RValue* out) {
    // The old content of `out` is dropped before the new object is written over it.
    out->SetUndefined();
    JS_NewObject(out);
}
// The setters below all end here. Anything that is not a struct, or a null name, is ignored
// without a report.
void StructSet(RValue* object, const char* name, const RValue& value) {
    if (object && object->Kind() == VALUE_STRUCT && object->pObj && name)
        object->pObj->SetMemberValue(name, &value, 7);
}
void StructSetBool(RValue* object, const char* name, bool flag) { StructSet(object, name, RValue(flag)); }
void StructSetReal(RValue* object, const char* name, double number) { StructSet(object, name, RValue(number)); }
// Stored as a double, so a script sees an ordinary number; StructSetInt64 hands over its 64-bit
// number without passing through a double, which is exact only up to 2^53.
void StructSetInt(RValue* object, const char* name, int32_t number) { StructSet(object, name, RValue(double(number))); }
void StructSetInt64(RValue* object, const char* name, int64_t number) { StructSet(object, name, RValue(number)); }
void StructSetValue(RValue* object, const char* name, RValue* value) {
    // A null value leaves the member as it was, whereas a null text in StructSetString stores an
    // empty string.
    if (value) StructSet(object, name, *value);
}
void StructSetString(RValue* object, const char* name, const char* text) {
    RValue value;
    RValue_SetString(&value, text ? text : "");
    StructSet(object, name, value);
}
RValue* StructFind(RValue* object, const char* name) {
    // Null covers a value that is not a struct as well as a missing name, so the caller cannot
    // tell the two apart from the result.
    if (!object || object->Kind() != VALUE_STRUCT || !object->pObj || !name) return nullptr;
    return object->pObj->FindMemberByName(name);
}

// Up to *count names of the struct's hashed members, in table order; *count
// becomes the number written and the result is how many members there are.
int32_t StructMemberNames(RValue* object, const char** names, int32_t* count) {
    // With either pointer null the limit is 0 and the call only counts. For a struct of 5 members
    // and *count 3, three names are written, *count stays 3 and the result is 5.
    int32_t limit = count && names ? *count : 0;
    int32_t written = 0;
    int32_t total = 0;
    if (object && object->Kind() == VALUE_STRUCT && object->pObj) {
        total = object->pObj->MemberCount();
        // The walk goes on past the limit without writing, which keeps `names` within the size the
        // caller gave.
        object->pObj->ForEachMember([&](int32_t slot, RValue*) {
            if (written < limit) names[written++] = Code_Variable_GetName(slot);
        });
    }
    // A counting call with null names sets *count to 0, so the caller must set it again before
    // asking for the names.
    if (count) *count = written;
    return total;
}

// `i` counts from 0 while the message counts from 1: a wrong args[0] is reported as argument 1.
// The caller must make sure that args holds the element, and must be ready for null.
RValue* StructArgument(RValue* args, int32_t i) {
    RValue* value = &args[i];
    if (value->Kind() == VALUE_STRUCT) return value;
    Error_Report("%s argument %d incorrect type (%s) expecting a struct (object)", Builtin_RunningName(), i + 1,
                 RValue_KindName(value));
    return nullptr;
}

int32_t ArrayLength(RValue* value) {
    // -1 tells "not an array" from an empty array, whose length is 0.
    return value && value->Kind() == VALUE_ARRAY && value->pArray ? Array_Length(value->pArray) : -1;
}

void OptionValue(RValue* out, const char* package, const char* option) { Extension_Get_Option_Value(out, package, option); }

// Web requests with the extension's own callbacks; each gives the request's
// id, -1 when none was made.
int32_t HttpGet(const char* url, const char*, AsyncProcessFn process, AsyncCompleteFn complete, void* user) {
    // The flag goes up before the request and is not taken back when none is made. The unnamed
    // second argument is accepted and ignored.
    g_HttpUsed = true;
    return Http_Get(url, process, complete, user);
}

int32_t HttpPost(const char* url, const char* body, AsyncProcessFn process, AsyncCompleteFn complete, void* user) {
    g_HttpUsed = true;
    return Http_Post(url, body, process, complete, user);
}

int32_t HttpRequest(const char* url, const char* method, const char* headers, const void* body,
                    AsyncProcessFn process, AsyncCompleteFn complete, void* user, int32_t bodyLength) {
    // The body length comes last in the table's signature but directly after the body in
    // Http_Request, so the order changes here. The explicit length lets the body hold zero bytes.
    g_HttpUsed = true;
    return Http_Request(url, method, headers, body, bodyLength, process, complete, user, false);
}

// These functions come from RunnerInterface_SetSpriteDownloads. Each wrapper below tests its own
// pointer at call time and has a fallback, so the table can be filled before they are set.
RunnerSpriteDownloads g_spriteDownloads;

int32_t SpriteDownloaded(HTTP_REQ_CONTEXT* context, void* user, int32_t* map) {
    // A null user pointer counts as no download and gives -1 without calling the function.
    return g_spriteDownloads.loaded && user ? g_spriteDownloads.loaded(context, user, map) : -1;
}

void SpriteDownloadEnd(HTTP_REQ_CONTEXT* context) {
    if (g_spriteDownloads.release && context) g_spriteDownloads.release(context);
}

void* SpriteDownloadRecord(int32_t* index, int32_t xOrigin, int32_t yOrigin, int32_t frames, int32_t flags) {
    if (g_spriteDownloads.newRecord) return g_spriteDownloads.newRecord(index, xOrigin, yOrigin, frames, flags);
    // With nothing installed the caller still gets a definite answer: index -1 and a null record.
    if (index) *index = -1;
    return nullptr;
}

// An option's value as text; the text stays valid until the next call.
const char* OptionText(const char* package, const char* option) {
    // One string serves all options, so asking for a second one overwrites the first; an extension
    // that needs both must copy. It is static because the local value is gone when the function
    // returns.
    static std::string text;
    RValue value;
    Extension_Get_Option_Value(&value, package, option);
    // QVGetString expects an argument list and a position; the single value stands in as a list of
    // one.
    text = QVGetString(&value, 0);
    return text.c_str();
}

double OptionNumber(const char* package, const char* option) {
    RValue value;
    Extension_Get_Option_Value(&value, package, option);
    // Only these two kinds count: true gives 1, while an option holding the text "5" gives 0 and
    // is not parsed.
    return value.Kind() == VALUE_NUMBER || value.Kind() == VALUE_BOOL ? double(value) : 0.0;
}

// A function and not a copied value, so the extension sees the flag as it is at the moment of the
// call.
bool ExtensionStartFlag() { return g_ExtensionStartFlag; }

template <class F>
void* Entry(F* function) {
    // The signature is lost here, and an extension casts the pointer back by its position alone.
    // Changing a wrapper's parameters therefore breaks extensions already built, and the compiler
    // does not notice.
    return reinterpret_cast<void*>(function);
}

}  // namespace

// Takes effect for tables filled earlier too, because they hold ShowMessage, which looks up the
// current function at each call.
void RunnerInterface_SetShowMessage(RunnerShowMessageFn show) { g_showMessage = show ? show : ShowOnDebugConsole; }

// The record is copied whole: the caller need not keep it, and pointers left null in it replace
// those set before.
void RunnerInterface_SetSpriteDownloads(const RunnerSpriteDownloads& downloads) { g_spriteDownloads = downloads; }

void RunnerInterface_Fill(QVRunnerInterface* table) {
    // Cleared first, so a position without an assignment below holds null and not leftover memory.
    for (void*& entry : table->entries) entry = nullptr;
    void** e = table->entries;
    // The RI_ constants fix the position, so the order of these lines is free; the values of the
    // constants are what extensions depend on.
    e[RI_DEBUG_CONSOLE_OUTPUT] = Entry(DebugConsoleOutput);
    e[RI_RUNNER_CONSOLE_OUTPUT] = Entry(RunnerConsoleOutput);
    e[RI_SHOW_MESSAGE] = Entry(ShowMessage);
    e[RI_ERROR] = Entry(RaiseError);
    e[RI_ALLOC] = Entry(Alloc);
    e[RI_REALLOC] = Entry(Realloc);
    e[RI_FREE] = Entry(Free);
    e[RI_DUPLICATE_STRING] = Entry(DuplicateString);
    // The argument getters go in without a wrapper, so their own signatures in the runtime are
    // part of the interface.
    e[RI_ARG_BOOL] = Entry(QVGetBool);
    e[RI_ARG_FLOAT] = Entry(QVGetFloat);
    e[RI_ARG_REAL] = Entry(QVGetReal);
    e[RI_ARG_INT32] = Entry(QVGetInt32);
    e[RI_ARG_UINT32] = Entry(QVGetUint32);
    e[RI_ARG_INT64] = Entry(QVGetInt64);
    e[RI_ARG_PTR] = Entry(QVGetPtr);
    e[RI_ARG_PTR_OR_NUMBER] = Entry(QVGetPtrOrNumber);
    e[RI_ARG_STRING] = Entry(QVGetString);
    e[RI_VALUE_BOOL] = Entry(ValueBool);
    e[RI_VALUE_REAL] = Entry(ValueReal);
    e[RI_VALUE_PTR] = Entry(ValuePtr);
    e[RI_VALUE_INT64] = Entry(ValueInt64);
    e[RI_VALUE_INT32] = Entry(ValueInt32);
    e[RI_VALUE_HASH] = Entry(ValueHash);
    e[RI_ARRAY_SET_ELEMENT] = Entry(ArraySetElement);
    e[RI_ARRAY_GET_ELEMENT] = Entry(ArrayGetElement);
    e[RI_VALUE_COPY] = Entry(ValueCopy);
    e[RI_VALUE_KIND] = Entry(ValueKind);
    e[RI_VALUE_FREE] = Entry(ValueFree);
    e[RI_VALUE_SET_STRING] = Entry(ValueSetString);
    // Fills a whole array in one call, sparing the extension a trip through RI_ARRAY_SET_ELEMENT
    // for each number.
    e[RI_ARRAY_FROM_DOUBLES] = Entry(ArrayFromDoubles);
    e[RI_SCRIPT_FIND_ID] = Entry(ScriptFindId);
    e[RI_FUNCTION_FIND] = Entry(FunctionFind);
    e[RI_HTTP_GET] = Entry(HttpGet);
    e[RI_HTTP_POST] = Entry(HttpPost);
    e[RI_HTTP_REQUEST] = Entry(HttpRequest);
    e[RI_SPRITE_DOWNLOADED] = Entry(SpriteDownloaded);
    e[RI_SPRITE_DOWNLOAD_END] = Entry(SpriteDownloadEnd);
    e[RI_SPRITE_DOWNLOAD_RECORD] = Entry(SpriteDownloadRecord);
    e[RI_TIMING_NOW] = Entry(TimingNow);
    e[RI_SLEEP] = Entry(Sleep);
    // The pointer from the create entry is what the other three lock entries take.
    e[RI_LOCK_CREATE] = Entry(LockCreate);
    e[RI_LOCK_DESTROY] = Entry(LockDestroy);
    e[RI_LOCK_ENTER] = Entry(LockEnter);
    e[RI_LOCK_LEAVE] = Entry(LockLeave);
    e[RI_POST_ASYNC_EVENT] = Entry(Async_PostEvent);
    e[RI_POST_ASYNC_EVENT_WITH_BUFFER] = Entry(Async_PostEventWithBuffer);
    // This function and the two after it, together with Async_PostEvent, are the ones DLL_Define
    // passes to a library's RegisterCallbacks function, so both ways in work on the same maps.
    e[RI_MAP_CREATE] = Entry(DsMap_CreateFromPairs);
    e[RI_MAP_ADD_REAL] = Entry(DsMap_AddRealLocked);
    e[RI_MAP_ADD_STRING] = Entry(DsMap_AddStringLocked);
    e[RI_MAP_ADD_INT64] = Entry(DsMap_AddInt64Locked);
    e[RI_BUFFER_READ] = Entry(BufferRead);
    e[RI_BUFFER_WRITE] = Entry(BufferWrite);
    e[RI_BUFFER_CREATE] = Entry(BufferCreate);
    // This entry and the next are addresses of variables, not functions, and so go in without
    // Entry. An extension reads through them and reaches the runtime's own variable, not a copy.
    e[RI_ZERO_WORD] = &g_zeroWord;
    e[RI_NEXT_ASYNC_ID] = &AsyncRequestNextId;
    e[RI_LIST_CREATE] = Entry(DsList_CreateExt);
    e[RI_MAP_ADD_LIST] = Entry(DsMap_AddListExt);
    e[RI_LIST_ADD_MAP] = Entry(DsList_AddMapExt);
    e[RI_MAP_CLEAR] = Entry(DsMap_ClearExt);
    e[RI_LIST_CLEAR] = Entry(DsList_ClearExt);
    e[RI_BUNDLE_FILE_EXISTS] = Entry(BundleFileExists);
    e[RI_RESOLVE_READ] = Entry(ResolveRead);
    e[RI_SAVE_FILE_EXISTS] = Entry(SaveFileExists);
    e[RI_RESOLVE_SAVE] = Entry(ResolveSave);
    e[RI_BASE64_ENCODE] = Entry(Base64Encode);
    e[RI_LIST_ADD_INT64] = Entry(DsList_AddInt64Ext);
    // The four allow entries and RI_ALLOW_READ all go through LoadSave_WhitelistInsideSandbox; a
    // new entry that adds to these lists has to do the same to keep the sandbox's rule.
    e[RI_ALLOW_READ_FOLDER] = Entry(AllowReadFolder);
    e[RI_ALLOW_READ_FILE] = Entry(AllowReadFile);
    e[RI_ALLOW_WRITE_FOLDER] = Entry(AllowWriteFolder);
    e[RI_ALLOW_WRITE_FILE] = Entry(AllowWriteFile);
    e[RI_VALUE_KIND_NAME] = Entry(ValueKindName);
    e[RI_MAP_ADD_BOOL] = Entry(MapAddBool);
    e[RI_MAP_ADD_VALUE] = Entry(MapAddValue);
    e[RI_MAP_DESTROY] = Entry(DsMap_Destroy);
    e[RI_STRUCT_CREATE] = Entry(StructCreate);
    e[RI_STRUCT_SET_BOOL] = Entry(StructSetBool);
    e[RI_STRUCT_SET_REAL] = Entry(StructSetReal);
    e[RI_STRUCT_SET_INT32] = Entry(StructSetInt);
    e[RI_STRUCT_SET_VALUE] = Entry(StructSetValue);
    e[RI_STRUCT_SET_STRING] = Entry(StructSetString);
    e[RI_CHOSEN_OPEN_FOLDER] = Entry(ChosenOpenFolder);
    e[RI_CHOSEN_SAVE_FILE] = Entry(ChosenSaveFile);
    e[RI_ALLOW_READ] = Entry(AllowRead);
    e[RI_DIRECTORY_EXISTS] = Entry(DirectoryExists);
    e[RI_BUFFER_GET] = Entry(BufferObject);
    e[RI_BUFFER_POSITION] = Entry(BufferPosition);
    e[RI_BUFFER_DATA] = Entry(BufferData);
    e[RI_SAVE_FOLDER] = Entry(SaveFolder);
    // The same function as RI_STRUCT_SET_INT32 under a second position; both have to stay filled,
    // since an extension may call either.
    e[RI_STRUCT_SET_INT32_AGAIN] = Entry(StructSetInt);
    e[RI_STRUCT_SET_INT64] = Entry(StructSetInt64);
    e[RI_STRUCT_FIND] = Entry(StructFind);
    e[RI_STRUCT_MEMBER_NAMES] = Entry(StructMemberNames);
    e[RI_STRUCT_ARGUMENT] = Entry(StructArgument);
    // Leaves the option in the extension's own RValue, so it avoids the shared string behind
    // RI_OPTION_TEXT and the 0 that RI_OPTION_NUMBER gives for text.
    e[RI_OPTION_VALUE] = Entry(OptionValue);
    e[RI_OPTION_TEXT] = Entry(OptionText);
    e[RI_OPTION_NUMBER] = Entry(OptionNumber);
    e[RI_EXTENSION_START_FLAG] = Entry(ExtensionStartFlag);
    e[RI_ARRAY_LENGTH] = Entry(ArrayLength);
}
