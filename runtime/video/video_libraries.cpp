/*
 * Opens the FFmpeg libraries by soname and fills a table of function pointers that the decoder
 * calls through. VideoLibraries_Load does the work for a given list of names and stops at the
 * first library or function it cannot find. VideoLibraries_Get runs it once for the whole process
 * and keeps the outcome, success or failure, in statics.
 */
#include "runtime/video/video_libraries.h"

#include <dlfcn.h>

#include <mutex>

// Joins string literals at compile time: "avutil" with a major of 60 would give "libavutil.so.60".
#define VIDEO_SONAME(name, major) "lib" name ".so." AV_STRINGIFY(major)

const char* const kVideoLibrarySonames[kVideoLibraryCount] = {
    VIDEO_SONAME("avutil", LIBAVUTIL_VERSION_MAJOR),     VIDEO_SONAME("swresample", LIBSWRESAMPLE_VERSION_MAJOR),
    VIDEO_SONAME("swscale", LIBSWSCALE_VERSION_MAJOR),   VIDEO_SONAME("avcodec", LIBAVCODEC_VERSION_MAJOR),
    VIDEO_SONAME("avformat", LIBAVFORMAT_VERSION_MAJOR),
};

// The names must follow VideoLibrary's order, as the lookups index handles by it. After false the
// table may be partly filled, so it must not be used.
bool VideoLibraries_Load(const char* const sonames[kVideoLibraryCount], VideoLibraries* table, std::string* error) {
    void* handles[kVideoLibraryCount] = {};
    for (int i = 0; i < kVideoLibraryCount; ++i) {
        // Never closed: a decoder made from them may live until the process ends.
        handles[i] = dlopen(sonames[i], RTLD_NOW | RTLD_LOCAL);
        if (!handles[i]) {
            // Read once into a variable, because dlerror clears its message when called.
            const char* reason = dlerror();
            *error = std::string("the video library ") + sonames[i] + " cannot be loaded" +
                     (reason ? std::string(": ") + reason : std::string());
            return false;
        }
    }
// Expands once per listed function; decltype gives each pointer the type FFmpeg's header declares.
#define VIDEO_LIBRARY_LOOKUP(library, name)                                                                           \
    table->name = reinterpret_cast<decltype(table->name)>(dlsym(handles[library], #name));                            \
    if (!table->name) {                                                                                               \
        *error = std::string("the video library ") + sonames[library] + " has no " #name;                             \
        return false;                                                                                                 \
    }
    VIDEO_LIBRARY_FUNCTIONS(VIDEO_LIBRARY_LOOKUP)
#undef VIDEO_LIBRARY_LOOKUP
    return true;
}

const VideoLibraries* VideoLibraries_Get(std::string* error) {
    static VideoLibraries table;
    static std::string failure;
    static bool loaded = false;
    static std::once_flag once;
    // Other threads wait here until the first load is done. A failure is final too: later calls
    // get the same text without another try.
    std::call_once(once, [] { loaded = VideoLibraries_Load(kVideoLibrarySonames, &table, &failure); });
    if (loaded) return &table;
    *error = failure;
    return nullptr;
}
