// Image decodes on the job workers. A job touches only its own record and
// the data it was given; the record is freed after the callback.
#include "runtime/core/job_manager.h"
#include "runtime/gfx/image_decode.h"
#include "runtime/gfx/qoif.h"

bool Image_DecodePNG(const uint8_t* data, int32_t size, bool scale, int32_t* width, int32_t* height,
                     uint8_t** pixels);

namespace {

enum class Kind { Png, Gif, Jpeg, Page };

struct DecodeJob {
    Kind kind;
    const uint8_t* data;
    int32_t size;
    ImageDecodeCallback callback;
    void* user;
    int32_t flag;  // for PNG: scale
};

void RunJob(void* record) {
    auto* job = static_cast<DecodeJob*>(record);
    int32_t width = -1, height = -1;
    uint8_t* pixels = nullptr;
    switch (job->kind) {
        case Kind::Png:
            if (!Image_DecodePNG(job->data, job->size, job->flag != 0, &width, &height, &pixels))
                pixels = nullptr;
            break;
        case Kind::Gif:
            pixels = ReadGIF(job->data, job->size, &width, &height, true);
            break;
        case Kind::Jpeg:
            pixels = ReadJPEG(job->data, job->size, &width, &height);
            break;
        case Kind::Page:
            pixels = QOIF_Decode(job->data, job->size, &width, &height);
            break;
    }
    if (!pixels) width = height = -1;
    job->callback(pixels, width, height, job->user, job->kind == Kind::Png ? 0 : job->flag);
    delete job;
}

bool Submit(Kind kind, const uint8_t* data, int32_t size, ImageDecodeCallback callback, void* user,
            int32_t token, int32_t flag) {
    if (!data || size <= 0 || !callback || !g_pJobManager) return false;
    auto* job = new DecodeJob{kind, data, size, callback, user, flag};
    int32_t waits[1] = {token};
    if (g_pJobManager->SubmitTask(RunJob, 0, job, -1, token >= 0 ? waits : nullptr, token >= 0 ? 1 : 0,
                                  false) < 0) {
        delete job;
        return false;
    }
    return true;
}

}  // namespace

bool PNG_DecodeAsync(const uint8_t* data, int32_t size, ImageDecodeCallback callback, void* user,
                     int32_t token, bool scale) {
    return Submit(Kind::Png, data, size, callback, user, token, scale ? 1 : 0);
}
bool GIF_DecodeAsync(const uint8_t* data, int32_t size, ImageDecodeCallback callback, void* user,
                     int32_t token, int32_t flag) {
    return Submit(Kind::Gif, data, size, callback, user, token, flag);
}
bool JPEG_DecodeAsync(const uint8_t* data, int32_t size, ImageDecodeCallback callback, void* user,
                      int32_t token, int32_t flag) {
    return Submit(Kind::Jpeg, data, size, callback, user, token, flag);
}
bool QOIF_DecodeAsync(const uint8_t* data, int32_t size, ImageDecodeCallback callback, void* user,
                      int32_t token, int32_t flag) {
    return Submit(Kind::Page, data, size, callback, user, token, flag);
}
