// The buffer_ builtins: argument reading and error texts over the buffer
// table and the buffer object.
#include <cstdint>

#include "runtime/core/error_report.h"
#include "runtime/core/memory_manager.h"
#include "runtime/core/mutex.h"
#include "runtime/core/value.h"
#include "runtime/io/buffer.h"
#include "runtime/io/buffer_async.h"
#include "runtime/io/buffer_table.h"
#include "runtime/script/arg_getters.h"
#include "runtime/script/builtin_registry.h"

namespace {


// The buffer named by the argument, or null after reporting the index.
Buffer_Standard* IndexedBuffer(RValue* args, int position) {
    // Buffer_Get answers null for a negative index, an index past the table, an empty slot and a
    // reserved slot, so one null test here covers them and callers just return.
    int index = QVGetInt32(args, position);
    Buffer_Standard* buffer = Buffer_Get(index);
    if (!buffer) Error_Report("Illegal Buffer Index %d", index);
    return buffer;
}

// The buffer a value names for the queries that never raise; null otherwise.
Buffer_Standard* QuietBuffer(const RValue* value) {
    // The kinds listed go on to the integer conversion. Other kinds take the default and give null
    // without a conversion being tried.
    switch (value->Kind()) {
        case VALUE_NUMBER:
        case VALUE_STRING:
        case VALUE_INT32:
        case VALUE_INT64:
        case VALUE_BOOL:
        case VALUE_REF: {
            // The scope has to open before the conversion, because Pending is asked afterwards: an
            // error raised while converting means that the value names no buffer.
            ErrorSuppressScope quiet;
            int32_t index = RValue_ToInt32(value);
            return quiet.Pending() ? nullptr : Buffer_Get(index);
        }
        default:
            return nullptr;
    }
}

BUILTIN_ROUTINE(F_BUFFER_Create) {
    // Set first so that every early return, and a type that Buffer_Create refuses, leaves the
    // script a number that no buffer can have.
    result = -1.0;
    int size = QVGetInt32(args, 0);
    int type = QVGetInt32(args, 1);
    int alignment = QVGetInt32(args, 2);
    // Zero passes this test; a buffer may start empty.
    if (size < 0) {
        Error_Report("buffer_create: Illegal size %d", size);
        return;
    }
    // Both ends are allowed: 1 and 1024 pass, 0 and 1025 are reported.
    if (alignment < 1 || alignment > 1024) {
        Error_Report("buffer_create: Illegal alignment size %d", alignment);
        return;
    }
    // An unknown type is reported inside Buffer_Create, which then answers -1, so no second report
    // is made here.
    int index = Buffer_Create(size, type, alignment);
    if (index >= 0) result = (double)index;
}

BUILTIN_ROUTINE(F_BUFFER_Delete) {
    // The table does the lookup, the test for users and the clearing of the slot under one lock.
    // An index that names nothing also gives 0, so deleting the same index twice is silent.
    int count = Buffer_DeleteUnlessInUse(QVGetInt32(args, 0));
    if (count > 0) Error_Report("Cannot delete buffer, it's in use by %d others", count);
}

BUILTIN_ROUTINE(F_BUFFER_Write) {
    result = -1.0;
    Buffer_Standard* buffer = IndexedBuffer(args, 0);
    if (!buffer) return;
    int type = QVGetInt32(args, 1);
    // The value is passed on as it came, and the buffer's Write encodes it for the type. The
    // script receives the status of Write, where 0 means success, as Fill also reads it.
    result = (double)buffer->Write(type, &args[2]);
}

BUILTIN_ROUTINE(F_BUFFER_Read) {
    result = 0.0;
    Buffer_Standard* buffer = IndexedBuffer(args, 0);
    if (!buffer) return;
    int type = QVGetInt32(args, 1);
    // Read can leave -3 in the result as its mark for a read outside the buffer. The status test
    // matters: a stored value of -3 that was read with status 0 has to reach the script unchanged.
    if (buffer->Read(type, &result) != 0 && result.Kind() == VALUE_NUMBER && result.val == -3.0) {
        result = 0.0;
        Error_Report("Attempting to read from outside the buffer, returning 0");
    }
}

BUILTIN_ROUTINE(F_BUFFER_Poke) {
    Buffer_Standard* buffer = IndexedBuffer(args, 0);
    if (!buffer) return;
    // Offset comes before type here, and the value is the fourth argument. The result is not set
    // on any path.
    int offset = QVGetInt32(args, 1);
    int type = QVGetInt32(args, 2);
    buffer->Poke(offset, type, &args[3]);
}

BUILTIN_ROUTINE(F_BUFFER_Peek) {
    Buffer_Standard* buffer = IndexedBuffer(args, 0);
    if (!buffer) return;
    // Cleared before the call, so a Peek that stores nothing shows as undefined. An illegal index
    // returns earlier and leaves the result as it was passed in.
    result.SetUndefined();
    int offset = QVGetInt32(args, 1);
    int type = QVGetInt32(args, 2);
    buffer->Peek(offset, type, &result);
}

BUILTIN_ROUTINE(F_BUFFER_Seek) {
    result = -1.0;
    Buffer_Standard* buffer = IndexedBuffer(args, 0);
    if (!buffer) return;
    // The base is read before the offset, and Seek takes them in the same order. What Seek returns
    // goes to the script.
    int base = QVGetInt32(args, 1);
    int offset = QVGetInt32(args, 2);
    result = (double)buffer->Seek(base, offset);
}

BUILTIN_ROUTINE(F_BUFFER_Save) {
    result = 0.0;
    Buffer_Standard* buffer = IndexedBuffer(args, 0);
    if (!buffer) return;
    // Offset 0 and count -1 ask for all the used bytes, since Save cuts its range with UsedRange.
    // A buffer of size 100 with 10 bytes used saves 10 bytes.
    buffer->Save(QVGetString(args, 1), 0, -1);
}

BUILTIN_ROUTINE(F_BUFFER_Save_Ext) {
    Buffer_Standard* buffer = IndexedBuffer(args, 0);
    if (!buffer) return;
    const char* name = QVGetString(args, 1);
    int offset = QVGetInt32(args, 2);
    int size = QVGetInt32(args, 3);
    // The range is cut inside Save, not here. With 10 used bytes, offset 8 and size 5 save the two
    // bytes at 8 and 9.
    buffer->Save(name, offset, size);
}

BUILTIN_ROUTINE(F_BUFFER_Load) {
    result = -1.0;
    const char* name = QVGetString(args, 0);
    Buffer_Standard* buffer = Buffer_Standard::Empty();
    // The buffer is filled before it gets a slot. A failed load therefore uses up no index, and
    // the buffer can be deleted directly because the table does not know it yet.
    if (!buffer->Load(name, 0, -1, 0)) {
        delete buffer;
        Debug_Printf("ERROR!!! :: Failed to open file: %s for buffer_load()\n", name);
        return;
    }
    // From here on the table owns the buffer, so it must be deleted through the table and not by
    // this pointer.
    result = (double)Buffer_Adopt(buffer);
}

BUILTIN_ROUTINE(F_BUFFER_Load_Ext) {
    Buffer_Standard* buffer = IndexedBuffer(args, 0);
    if (!buffer) return;
    const char* name = QVGetString(args, 1);
    // The third argument is the place in the buffer where the file's bytes go. Whether the buffer
    // grows or wraps for them follows from its type, which Load passes to the copy. A file that
    // cannot be loaded leaves the buffer unchanged, with no report from here.
    buffer->Load(name, 0, -1, QVGetInt32(args, 2));
}

BUILTIN_ROUTINE(F_BUFFER_Load_Partial) {
    Buffer_Standard* buffer = IndexedBuffer(args, 0);
    if (!buffer) return;
    const char* name = QVGetString(args, 1);
    int sourceOffset = QVGetInt32(args, 2);
    int sourceSize = QVGetInt32(args, 3);
    // The third and fourth arguments choose bytes of the file; the fifth is the place in the
    // buffer.
    buffer->Load(name, sourceOffset, sourceSize, QVGetInt32(args, 4));
}

BUILTIN_ROUTINE(F_BUFFER_Copy) {
    result = 0.0;
    int sourceIndex = QVGetInt32(args, 0);
    int sourceOffset = QVGetInt32(args, 1);
    int size = QVGetInt32(args, 2);
    int destinationIndex = QVGetInt32(args, 3);
    int destinationOffset = QVGetInt32(args, 4);
    // The source is looked up before the destination, so with two bad indices the script is told
    // of the source alone.
    Buffer_Standard* source = Buffer_Get(sourceIndex);
    if (!source) {
        Error_Report("Illegal Source Buffer Index %d", sourceIndex);
        return;
    }
    Buffer_Standard* destination = Buffer_Get(destinationIndex);
    if (!destination) {
        Error_Report("Illegal Destination Buffer Index %d", destinationIndex);
        return;
    }
    // The objects are compared and not the ranges, so a copy inside one buffer is refused even
    // when the two ranges do not overlap.
    if (source == destination) {
        Error_Report("Source and Destination buffers can't be the same");
        return;
    }
    source->Copy(sourceOffset, size, destination, destinationOffset);
}

BUILTIN_ROUTINE(F_BUFFER_Exists) {
    // The quiet lookup makes a value that cannot be converted to an index answer false instead of
    // raising an error.
    result = QuietBuffer(&args[0]) != nullptr;
}

BUILTIN_ROUTINE(F_BUFFER_Get_Type) {
    // A value that names no buffer gives -1 without a report, unlike buffer_get_size and
    // buffer_tell, which report an illegal index.
    Buffer_Standard* buffer = QuietBuffer(&args[0]);
    result = buffer ? (double)buffer->type : -1.0;
}

BUILTIN_ROUTINE(F_BUFFER_Get_Alignment) {
    Buffer_Standard* buffer = QuietBuffer(&args[0]);
    result = buffer ? (double)buffer->alignment : -1.0;
}

BUILTIN_ROUTINE(F_BUFFER_Fill) {
    Buffer_Standard* buffer = IndexedBuffer(args, 0);
    if (!buffer) return;
    int offset = QVGetInt32(args, 1);
    int type = QVGetInt32(args, 2);
    // The size is the last argument of the script call, after the value at args[3], although Fill
    // takes it second.
    int size = QVGetInt32(args, 4);
    // Stride -1 makes Fill place the items by the buffer's alignment, and the last flag zeroes the
    // bytes between them. A one-byte value at alignment 4 gives the value followed by three zero
    // bytes in each full group of four.
    buffer->Fill(offset, size, type, &args[3], -1, true);
}

BUILTIN_ROUTINE(F_BUFFER_Get_Size) {
    result = -1.0;
    Buffer_Standard* buffer = IndexedBuffer(args, 0);
    // This is the allocated size. Saving, compressing and base64 encoding go by usedSize, which
    // can be smaller.
    if (buffer) result = (double)buffer->size;
}

BUILTIN_ROUTINE(F_BUFFER_Tell) {
    result = -1.0;
    Buffer_Standard* buffer = IndexedBuffer(args, 0);
    if (buffer) result = (double)buffer->position;
}

BUILTIN_ROUTINE(F_BUFFER_Resize) {
    Buffer_Standard* buffer = IndexedBuffer(args, 0);
    if (!buffer) return;
    int size = QVGetInt32(args, 1);
    // A negative size would make no buffer at all; it is refused quietly.
    if (size >= 0) buffer->Resize(size);
}

// The member to call is a template argument, so each use makes a plain function of its own that
// can be registered under its script name. The member stores the result itself: on an empty buffer
// MD5 and SHA1 store nothing, while CRC32 and Base64Encode still store a value.
template <void (Buffer_Standard::*Digest)(RValue*, int, int)>
BUILTIN_ROUTINE(F_BUFFER_Digest) {
    Buffer_Standard* buffer = IndexedBuffer(args, 0);
    if (!buffer) return;
    int offset = QVGetInt32(args, 1);
    int size = QVGetInt32(args, 2);
    (buffer->*Digest)(&result, offset, size);
}

BUILTIN_ROUTINE(F_BUFFER_Base64_Decode) {
    result = -1.0;
    const char* text = QVGetString(args, 0);
    Buffer_Standard* buffer = Buffer_Standard::Empty();
    // As in buffer_load, the slot is taken after the work has succeeded. A text that decodes to no
    // bytes counts as a failure, so the script gets -1 without a report.
    if (!buffer->Base64Decode(text, 0, -1)) {
        delete buffer;
        return;
    }
    result = (double)Buffer_Adopt(buffer);
}

BUILTIN_ROUTINE(F_BUFFER_Base64_Decode_Ext) {
    Buffer_Standard* buffer = IndexedBuffer(args, 0);
    if (!buffer) return;
    const char* text = QVGetString(args, 1);
    // The third argument is where in the existing buffer the decoded bytes go.
    buffer->Base64Decode(text, QVGetInt32(args, 2), -1);
}

BUILTIN_ROUTINE(F_BUFFER_Sizeof) {
    // The argument is a data type, not a buffer index, so no lookup is made.
    result = (double)Buffer_TypeSize(QVGetInt32(args, 0));
}

BUILTIN_ROUTINE(F_BUFFER_Get_Address) {
    Buffer_Standard* buffer = IndexedBuffer(args, 0);
    if (!buffer) return;
    // The fields below are written one by one, past the value's own assignment, so a heap value
    // held by the result has to be released first or it would leak.
    result.ReleaseIfHeap();
    // The script gets the address of the buffer's own block, with no copy made and no user
    // counted, so the address holds good only while the buffer keeps that block.
    result.ptr = buffer->data;
    result.flags = 0;
    result.kind = VALUE_PTR;
}

// The surface argument checked as both surface builtins do; -1 when missing.
int ExistingSurface(RValue* args, int position) {
    // The -1 on failure is why callers test for a number below zero and return without a second
    // report.
    int surface = QVGetInt32(args, position);
    if (Buffer_SurfaceExists(surface)) return surface;
    Error_Report("surface does not exist %d", surface);
    return -1;
}

BUILTIN_ROUTINE(F_BUFFER_Get_Surface) {
    Buffer_Standard* buffer = IndexedBuffer(args, 0);
    if (!buffer) return;
    int surface = ExistingSurface(args, 1);
    if (surface < 0) return;
    // GetSurface takes no offset and writes at the buffer's current position, so the seek must
    // come before it. The position the script had set earlier is lost.
    buffer->Seek(0, QVGetInt32(args, 2));
    buffer->GetSurface(surface);
}

BUILTIN_ROUTINE(F_BUFFER_Set_Surface) {
    Buffer_Standard* buffer = IndexedBuffer(args, 0);
    if (!buffer) return;
    int surface = ExistingSurface(args, 1);
    if (surface < 0) return;
    // The offset is handed over directly, so the buffer's position stays where it was. If the
    // buffer is too small for the pixels, SetSurface returns without touching the surface and
    // nothing is reported.
    buffer->SetSurface(surface, QVGetInt32(args, 2));
}

BUILTIN_ROUTINE(F_BUFFER_Set_Used_Size) {
    Buffer_Standard* buffer = IndexedBuffer(args, 0);
    if (!buffer) return;
    int size = QVGetInt32(args, 1);
    if (size < 0) {
        Error_Report("Illegal size passed to buffer_set_used_size %d", size);
        return;
    }
    // The used size can rise here but not fall, and it stops at the allocated size. With size 100
    // and usedSize 40, asking for 30 leaves 40, 70 gives 70 and 500 gives 100.
    if (size > buffer->usedSize) buffer->usedSize = size < buffer->size ? size : buffer->size;
}

// The vertex buffer's checks shared by the three vertex builtins, in their
// order; false after the report. prefix ends with ": ".
bool CheckVertexSource(int vertexBuffer, const char* prefix, const char* missing, const char* verb,
                       BufferVertexSource* source) {
    // The lookup fills the source that the later tests read, so it has to come first. It also
    // fails when no lookup function is installed in the table code.
    if (!Buffer_LookupVertexBuffer(vertexBuffer, source)) {
        Error_Report("%s%s", prefix, missing);
        return false;
    }
    if (source->frozen) {
        Error_Report("%sCan't %s frozen vertex buffer.", prefix, verb);
        return false;
    }
    // Once this passes, the count and the vertex size are above zero and the data is not null. The
    // callers multiply and copy on the strength of that without testing again.
    if (source->vertexCount <= 0 || source->vertexSize <= 0 || !source->data) {
        Error_Report("%sCan't %s empty vertex buffer.", prefix, verb);
        return false;
    }
    return true;
}

// Count and first vertex checked and cut as the ranged variants do.
bool CheckVertexRange(const BufferVertexSource& source, const char* prefix, int first, int* count) {
    // The count is tested as the script gave it, before it is cut, so zero or less is an error and
    // not a request for all vertices.
    if (*count <= 0) {
        Error_Report("%sSpecified number of verts invalid.", prefix);
        return false;
    }
    if (first < 0 || first >= source.vertexCount) {
        Error_Report("%sSpecified start vertex out of range.", prefix);
        return false;
    }
    // Subtracting on the right avoids first + *count, which could overflow for a huge count. With
    // 10 vertices, first 8 and a count of 5, the count becomes 2.
    if (*count > source.vertexCount - first) *count = source.vertexCount - first;
    if (source.vertexSize <= 0) {
        Error_Report("%svertex format is invalid.", prefix);
        return false;
    }
    return true;
}

// A new buffer holding count vertices from first; -1 after a report.
int BufferFromVertices(const BufferVertexSource& source, int first, int count, int type, int alignment) {
    // The product is taken in 64 bits because two int factors can pass the range of int: 100000
    // vertices of 40000 bytes make 4000000000. It is then cut to INT32_MAX, as the buffer calls
    // take int sizes.
    int64_t bytes = (int64_t)count * source.vertexSize;
    if (bytes > INT32_MAX) bytes = INT32_MAX;
    int index = Buffer_Create((int)bytes, type, alignment);
    // Buffer_Create gives -1 for a type it does not know, and Buffer_Get turns that into null, so
    // this one test covers it. The script then sees the report on the type followed by the one
    // below.
    Buffer_Standard* buffer = Buffer_Get(index);
    if (!buffer) {
        Error_Report("buffer_create_from_vertex_buffer: Error occurred created buffer");
        return -1;
    }
    // The pointer is moved to the first vertex, again with a 64-bit product. The buffer was made
    // for just these bytes, so the copy is told neither to grow nor to wrap.
    Buffer_CopyMemoryToBuffer(buffer, source.data + (int64_t)first * source.vertexSize, (int)bytes, 0,
                              (int)bytes, 0, false, false, false);
    return index;
}

// Both create builtins; the ranged one reads a first vertex and a count and
// checks them last.
template <bool Ranged>
void CreateFromVertexBuffer(RValue& result, RValue* args, const char* prefix) {
    result = -1.0;
    int vertexBuffer = QVGetInt32(args, 0);
    int type = QVGetInt32(args, 1);
    int alignment = QVGetInt32(args, 2);
    // The plain builtin is registered with three arguments, so the fourth and fifth may be read
    // only in the ranged case.
    int first = Ranged ? QVGetInt32(args, 3) : 0;
    int count = Ranged ? QVGetInt32(args, 4) : 0;
    BufferVertexSource source{};
    if (!CheckVertexSource(vertexBuffer, prefix, "Specified vertex buffer doesn't exist.",
                           "create buffer from", &source))
        return;
    if (alignment < 1 || alignment > 1024) {
        Error_Report("%sIllegal alignment size", prefix);
        return;
    }
    // The count can be taken only now, because vertexCount is filled in by CheckVertexSource. The
    // ranged case has its own count cut to the vertices that exist.
    if (!Ranged) count = source.vertexCount;
    else if (!CheckVertexRange(source, prefix, first, &count)) return;
    result = (double)BufferFromVertices(source, first, count, type, alignment);
}

BUILTIN_ROUTINE(F_BUFFER_Create_From_Vertex_Buffer) {
    CreateFromVertexBuffer<false>(result, args, "buffer_create_from_vertex_buffer: ");
}

BUILTIN_ROUTINE(F_BUFFER_Create_From_Vertex_Buffer_Ext) {
    CreateFromVertexBuffer<true>(result, args, "buffer_create_from_vertex_buffer_ext: ");
}

BUILTIN_ROUTINE(F_BUFFER_Copy_From_Vertex_Buffer) {
    const char* prefix = "buffer_copy_from_vertex_buffer: ";
    int vertexBuffer = QVGetInt32(args, 0);
    int first = QVGetInt32(args, 1);
    int count = QVGetInt32(args, 2);
    int destinationIndex = QVGetInt32(args, 3);
    int destinationOffset = QVGetInt32(args, 4);
    BufferVertexSource source{};
    if (!CheckVertexSource(vertexBuffer, prefix, "Illegal Vertex Buffer Index", "copy from", &source)) return;
    if (!CheckVertexRange(source, prefix, first, &count)) return;
    // The destination is looked up after the vertex checks, so a bad vertex buffer or range is
    // reported ahead of a bad destination.
    Buffer_Standard* destination = Buffer_Get(destinationIndex);
    if (!destination) {
        Error_Report("%sIllegal Destination Buffer Index", prefix);
        return;
    }
    int64_t total = (int64_t)source.vertexCount * source.vertexSize;
    // After this test the whole source fits an int. As first and count lie within vertexCount, the
    // two int products below cannot overflow. A larger source ends here with no copy and no
    // report.
    if (total > INT32_MAX) return;
    // A destination of size 0 may grow whatever its type; otherwise the type decides.
    bool mayGrow = destination->Grows() || destination->size == 0;
    // Unlike BufferFromVertices, this passes the whole vertex memory with a byte offset and byte
    // count inside it. For vertices of 20 bytes, first 2 and count 3 copy bytes 40 to 99.
    Buffer_CopyMemoryToBuffer(destination, source.data, (int)total, first * source.vertexSize,
                              count * source.vertexSize, destinationOffset, mayGrow, destination->Wraps(),
                              false);
}

// A new buffer over the memory of a compression; -1 for none.
int AdoptCompressed(void* memory, int length, const Buffer_Standard* source) {
    if (!memory) return -1;
    // A block without bytes makes no buffer, but it still has to be freed.
    if (length <= 0) {
        MemoryManager::Free(memory);
        return -1;
    }
    // The new buffer takes its type and alignment from the source, and the block is offered to it
    // as its own memory.
    int index = Buffer_CreateFromData(memory, length, true, source->type, source->alignment);
    // A fast buffer copies the bytes, so the block is still held here and must be freed. With the
    // other types the new buffer owns the block, and freeing it would leave that buffer on freed
    // memory.
    if (source->type == BUFFER_TYPE_FAST) MemoryManager::Free(memory);
    return index;
}

BUILTIN_ROUTINE(F_BUFFER_Compress) {
    result = -1.0;
    int index = QVGetInt32(args, 0);
    Buffer_Standard* buffer = Buffer_Get(index);
    if (!buffer) {
        Error_Report("Error in buffer_compress(): Illegal Buffer Index");
        return;
    }
    int length = 0;
    // Null comes back when the range holds no used bytes or zlib fails. AdoptCompressed turns that
    // into -1, so neither case is reported.
    void* memory = buffer->Compress(QVGetInt32(args, 1), QVGetInt32(args, 2), &length);
    result = (double)AdoptCompressed(memory, length, buffer);
}

BUILTIN_ROUTINE(F_BUFFER_Decompress) {
    result = -1.0;
    int index = QVGetInt32(args, 0);
    Buffer_Standard* buffer = Buffer_Get(index);
    if (!buffer) {
        Error_Report("Error in buffer_decompress(): Illegal Buffer Index");
        return;
    }
    int length = 0;
    // Decompression starts at byte 0 and covers the used bytes, whatever the buffer's position is.
    // Bytes that are no zlib stream, or that would inflate past BUFFER_INFLATE_LIMIT, give -1.
    void* memory = buffer->Decompress(&length);
    result = (double)AdoptCompressed(memory, length, buffer);
}

}  // namespace

void BufferFunctions_Register() {
    // The frame lock lives in a static slot, so registering a second time sets the same lock
    // again.
    g_pBufferMutex = Buffer_FrameLock();
    // The slot lock is made on first use by the table itself.
    Code_Function_Add("buffer_create", F_BUFFER_Create, 3, 1);
    // The first number after each routine is its argument count. A routine that starts to read one
    // more argument needs that number raised here.
    Code_Function_Add("buffer_delete", F_BUFFER_Delete, 1, 1);
    Code_Function_Add("buffer_write", F_BUFFER_Write, 3, 1);
    Code_Function_Add("buffer_read", F_BUFFER_Read, 2, 1);
    Code_Function_Add("buffer_poke", F_BUFFER_Poke, 4, 1);
    Code_Function_Add("buffer_peek", F_BUFFER_Peek, 3, 1);
    Code_Function_Add("buffer_seek", F_BUFFER_Seek, 3, 1);
    Code_Function_Add("buffer_save", F_BUFFER_Save, 2, 1);
    Code_Function_Add("buffer_save_ext", F_BUFFER_Save_Ext, 4, 1);
    Code_Function_Add("buffer_load", F_BUFFER_Load, 1, 1);
    Code_Function_Add("buffer_load_ext", F_BUFFER_Load_Ext, 3, 1);
    Code_Function_Add("buffer_load_partial", F_BUFFER_Load_Partial, 5, 1);
    Code_Function_Add("buffer_save_async", F_BUFFER_Save_Async, 4, 1);
    Code_Function_Add("buffer_load_async", F_BUFFER_Load_Async, 4, 1);
    Code_Function_Add("buffer_async_group_begin", F_BUFFER_Async_Group_Begin, 1, 1);
    Code_Function_Add("buffer_async_group_end", F_BUFFER_Async_Group_End, 0, 1);
    Code_Function_Add("buffer_async_group_option", F_BUFFER_Async_Group_Option, 2, 1);
    Code_Function_Add("buffer_copy", F_BUFFER_Copy, 5, 1);
    Code_Function_Add("buffer_exists", F_BUFFER_Exists, 1, 1);
    Code_Function_Add("buffer_get_type", F_BUFFER_Get_Type, 1, 1);
    Code_Function_Add("buffer_get_alignment", F_BUFFER_Get_Alignment, 1, 1);
    Code_Function_Add("buffer_fill", F_BUFFER_Fill, 5, 1);
    Code_Function_Add("buffer_get_size", F_BUFFER_Get_Size, 1, 1);
    Code_Function_Add("buffer_tell", F_BUFFER_Tell, 1, 1);
    Code_Function_Add("buffer_resize", F_BUFFER_Resize, 2, 1);
    Code_Function_Add("buffer_md5", F_BUFFER_Digest<&Buffer_Standard::MD5>, 3, 1);
    Code_Function_Add("buffer_sha1", F_BUFFER_Digest<&Buffer_Standard::SHA1>, 3, 1);
    Code_Function_Add("buffer_crc32", F_BUFFER_Digest<&Buffer_Standard::CRC32>, 3, 1);
    Code_Function_Add("buffer_base64_encode", F_BUFFER_Digest<&Buffer_Standard::Base64Encode>, 3, 1);
    Code_Function_Add("buffer_base64_decode", F_BUFFER_Base64_Decode, 1, 1);
    Code_Function_Add("buffer_base64_decode_ext", F_BUFFER_Base64_Decode_Ext, 3, 1);
    Code_Function_Add("buffer_sizeof", F_BUFFER_Sizeof, 1, 1);
    Code_Function_Add("buffer_get_address", F_BUFFER_Get_Address, 1, 1);
    Code_Function_Add("buffer_get_surface", F_BUFFER_Get_Surface, 3, 1);
    Code_Function_Add("buffer_set_surface", F_BUFFER_Set_Surface, 3, 1);
    Code_Function_Add("buffer_set_used_size", F_BUFFER_Set_Used_Size, 2, 1);
    Code_Function_Add("buffer_create_from_vertex_buffer", F_BUFFER_Create_From_Vertex_Buffer, 3, 1);
    Code_Function_Add("buffer_create_from_vertex_buffer_ext", F_BUFFER_Create_From_Vertex_Buffer_Ext, 5, 1);
    Code_Function_Add("buffer_copy_from_vertex_buffer", F_BUFFER_Copy_From_Vertex_Buffer, 5, 1);
    Code_Function_Add("buffer_compress", F_BUFFER_Compress, 3, 1);
    Code_Function_Add("buffer_decompress", F_BUFFER_Decompress, 1, 1);
}
