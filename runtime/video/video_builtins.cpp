// The video builtins. Each wrapper converts its arguments, calls the player
// and writes its number; video_draw keeps a surface and a fixed buffer of the
// frame's size, made again whenever the video's size changes.
#include "runtime/video/video_builtins.h"

#include <string>

#include "runtime/core/array.h"
#include "runtime/core/service_census.h"
#include "runtime/core/timing.h"
#include "runtime/core/value.h"
#include "runtime/io/buffer.h"
#include "runtime/io/buffer_table.h"
#include "runtime/io/load_save.h"
#include "runtime/script/arg_getters.h"
#include "runtime/script/builtin_registry.h"
#include "runtime/video/video_player.h"

VideoSurfaceServices g_VideoSurfaceServices;

namespace {

// The comma expression lists the table during static initialisation. The table is defined above
// it, so it is already constructed by then.
const bool g_surfacesListed = (ServiceCensus_Add("VideoSurfaceServices", g_VideoSurfaceServices), true);

// video_draw's surface, buffer and the size both were made for.
int32_t g_drawSurface = -1;
// -1 stands for none, for the surface and the buffer alike.
int32_t g_drawBuffer = -1;
int32_t g_drawWidth = 0, g_drawHeight = 0;

// Drops whatever the result held and makes it an array of three numbers. The kind is set before
// the elements are stored, since the store works on the result as an array.
void SetTriple(RValue& result, double a, double b, double c) {
    result.ReleaseIfHeap();
    result.pArray = Array_New();
    result.flags = 0;
    result.kind = VALUE_ARRAY;
    const double values[3] = {a, b, c};
    for (int i = 0; i < 3; ++i) {
        RValue value(values[i]);
        RValue_StoreArrayElement(&result, &value, nullptr, i);
    }
}

// Replaces both targets with ones of the given size, four bytes a pixel: 16 x 8 needs 512. Only
// the buffer decides success; without a surface, video_draw still fills the buffer and skips the
// write.
bool MakeDrawTargets(int32_t width, int32_t height) {
    VideoDraw_Free();
    g_drawWidth = width;
    g_drawHeight = height;
    g_drawSurface = g_VideoSurfaceServices.create(width, height);
    g_drawBuffer = Buffer_Create(width * height * 4, BUFFER_TYPE_FIXED, 1);
    return g_drawBuffer >= 0;
}

// The result is 0 whether or not the video opens, so a script learns the outcome from the other
// builtins.
BUILTIN_ROUTINE(F_VideoOpen) {
    result = 0.0;
    const char* name = QVGetString(args, 0);
    std::string resolved = LoadSave_ReadPath(name);
    // The resolved path is used only if it is not empty, is shorter than 1024 characters and names
    // an existing file; otherwise the player gets the name as the script wrote it.
    if (resolved.size() < 1024 && !resolved.empty() && LoadSave_FileExists(resolved.c_str()))
        Video_Open(resolved.c_str());
    else
        Video_Open(name);
}

BUILTIN_ROUTINE(F_VideoClose) {
    result = 0.0;
    Video_Close();
}

// Answers 0, the surface and -1 when a frame was copied, and three times -1 otherwise. With no
// video to draw it also lets the surface and buffer go.
BUILTIN_ROUTINE(F_VideoDraw) {
    if (Video_GetDrawStatus() != 0) {
        VideoDraw_Free();
        SetTriple(result, -1, -1, -1);
        return;
    }
    // The first draw makes 1 x 1 targets, which stay while the video has no usable size. For a 16
    // x 8 video they are replaced in the same call, and later draws of that size keep what is
    // there.
    bool ready = g_drawBuffer >= 0 || MakeDrawTargets(1, 1);
    int32_t width = int32_t(Video_GetWidth()), height = int32_t(Video_GetHeight());
    if (ready && width > 0 && height > 0 && (width != g_drawWidth || height != g_drawHeight))
        ready = MakeDrawTargets(width, height);
    Buffer_Standard* buffer = ready ? Buffer_Get(g_drawBuffer) : nullptr;
    // No frame to copy yet is no reason to free anything: the targets stay and the next call tries
    // again.
    if (!buffer || !Video_CopyFrame(buffer->data, g_drawWidth, g_drawHeight)) {
        SetTriple(result, -1, -1, -1);
        return;
    }
    if (g_drawSurface >= 0) g_VideoSurfaceServices.write(g_drawSurface, buffer->data, g_drawWidth, g_drawHeight);
    SetTriple(result, 0, g_drawSurface, -1);
}

BUILTIN_ROUTINE(F_VideoSetVolume) {
    result = 0.0;
    Video_SetVolume(QVGetReal(args, 0));
}
BUILTIN_ROUTINE(F_VideoPause) {
    result = 0.0;
    Video_Pause();
}
BUILTIN_ROUTINE(F_VideoResume) {
    result = 0.0;
    Video_Resume();
}
BUILTIN_ROUTINE(F_VideoEnableLoop) {
    result = 0.0;
    // Exactly 0.5 turns looping off.
    Video_EnableLoop(QVGetReal(args, 0) > 0.5);
}
BUILTIN_ROUTINE(F_VideoSeekTo) {
    result = 0.0;
    Video_SeekTo(QVGetReal(args, 0));
}
BUILTIN_ROUTINE(F_VideoGetDuration) {
    result = Video_GetDuration();
}
BUILTIN_ROUTINE(F_VideoGetPosition) {
    result = Video_GetPosition();
}
BUILTIN_ROUTINE(F_VideoGetStatus) {
    result = double(Video_GetStatus());
}
// Answers 0 whatever is playing.
BUILTIN_ROUTINE(F_VideoGetFormat) {
    result = 0.0;
}
BUILTIN_ROUTINE(F_VideoIsLooping) {
    result = Video_IsLooping() ? 1.0 : 0.0;
}
BUILTIN_ROUTINE(F_VideoGetVolume) {
    result = Video_GetVolume();
}

}  // namespace

// Until this has run, a lookup by name finds none of these. The first number is 1 for the wrappers
// that read args[0] and 0 for the rest.
void VideoFunctions_Register() {
    Code_Function_Add("video_open", F_VideoOpen, 1, 1);
    Code_Function_Add("video_close", F_VideoClose, 0, 1);
    Code_Function_Add("video_draw", F_VideoDraw, 0, 1);
    Code_Function_Add("video_set_volume", F_VideoSetVolume, 1, 1);
    Code_Function_Add("video_pause", F_VideoPause, 0, 1);
    Code_Function_Add("video_resume", F_VideoResume, 0, 1);
    Code_Function_Add("video_enable_loop", F_VideoEnableLoop, 1, 1);
    Code_Function_Add("video_seek_to", F_VideoSeekTo, 1, 1);
    Code_Function_Add("video_get_duration", F_VideoGetDuration, 0, 1);
    Code_Function_Add("video_get_position", F_VideoGetPosition, 0, 1);
    Code_Function_Add("video_get_status", F_VideoGetStatus, 0, 1);
    Code_Function_Add("video_get_format", F_VideoGetFormat, 0, 1);
    Code_Function_Add("video_is_looping", F_VideoIsLooping, 0, 1);
    Code_Function_Add("video_get_volume", F_VideoGetVolume, 0, 1);
}

// The handle is valid only until the next change of size or release, so ask again after each
// video_draw.
int32_t VideoDraw_Surface() {
    return g_drawSurface;
}
int32_t VideoDraw_Buffer() {
    return g_drawBuffer;
}

// Can be called again at once, as the handles are back at -1. The buffer is looked up first
// because it may already have left the table by another way; the size returns to 0 so that it
// matches no real frame.
void VideoDraw_Free() {
    if (g_drawSurface >= 0) g_VideoSurfaceServices.free(g_drawSurface);
    if (g_drawBuffer >= 0 && Buffer_Get(g_drawBuffer)) Buffer_Delete(g_drawBuffer);
    g_drawSurface = g_drawBuffer = -1;
    g_drawWidth = g_drawHeight = 0;
}

void Video_Install() {
    // Videos keep time with the runtime's own clock (which tests may fake).
    g_VideoServices.now = [] { return Timing_Now() * 10; };
}
