// Asynchronous image loads: a sprite added from a file or a web address gets
// its image without stalling the frame. The sprite-adding code makes an
// image request of the texture loader and starts its load; the bytes are
// read (or downloaded through the HTTP layer), decoded on a job worker, and
// the loader advances the request once a frame from TextureLoadManager's
// Update: the sprite builds its frames from the decoded image, and scripts
// hear of the end through the asynchronous Image Loaded event (type 7,
// number 60) whose map holds "filename", "id" (the sprite), "http_status"
// and "status" (0, or the negative code of the failure).
//
// Threads: reads, downloads and decodes complete on other threads; they
// find their request by id under "TextureLoadMutex" and only store into it
// and move its state, so a request deleted meanwhile makes them free what
// they brought. The main thread runs every other step.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

namespace TextureLoadManager {

enum class ImageRequestState : int32_t {
    New = 0,
    Waiting = 1,          // the bytes are being read, downloaded or decoded
    ReadFiles = 2,        // a skeleton's extra files (not read by this runtime: ends NothingToRead)
    ReadingFiles = 3,
    Decode = 4,
    Decoding = 5,
    Decoded = 6,          // the sprite builds its frames
    Loaded = 7,           // posts status 0
    SpriteDeleted = 8,    // posts status -2
    Cancelled = 9,        // no event
    Ended = 10,
    Finished = 11,        // Update unlinks and deletes it
    NothingToRead = 12,   // posts status -3: no file, or the sprite is gone
    LoadFailed = 13,      // posts status -4: the read or the download failed
    DecodeFailed = 14,    // posts status -5: no decoder could start or decode it
    BuildFailed = 15,     // posts status -6: the frames could not be built
};

struct ImageRequest {
    int32_t id = 0;
    int32_t sprite = -1;
    int32_t frameCount = 1;
    int32_t options[3] = {};  // the third asks for decoding
    std::string fileName;     // the name or URL as given
    // The encoded bytes and the decoded rgba8 image (memory-manager blocks).
    // Whatever the sprite does not take over (setting the pointer null) is
    // freed with the request.
    uint8_t* data = nullptr;
    int32_t length = 0;
    uint8_t* pixels = nullptr;
    int32_t width = 0, height = 0;
    std::atomic<int32_t> httpStatus{200};
    int32_t error = -1;
    std::atomic<ImageRequestState> state{ImageRequestState::New};
    std::atomic<bool> cancel{false};
    std::atomic<bool> spriteDeleted{false};
    bool done = false;      // the event has been posted with status 0
    bool decoding = false;  // a worker reads data: the request stays until it calls back

    ~ImageRequest();
};

// A queued request for the sprite's image (frames below 1 count as 1); its id.
int32_t AddImageRequest(const char* name, int32_t sprite, int32_t frames, int32_t option1, int32_t option2,
                        int32_t option3);
// Starts the request's bytes: a name beginning "http://" or "https://" is
// downloaded; any other is read from the save area, or else from beside the
// game. False (the request unchanged) when there is no such request or no
// such file: the caller reports that itself.
bool StartImageLoad(int32_t id);
// The bytes of a read or a download arrived (status 200 with bytes: decoded
// on a worker; anything else: the load failed with that status). The data
// is taken over; it is freed when the request is gone.
void SupplyImageData(int32_t id, uint8_t* data, int32_t length, int32_t httpStatus);
// Advances the request one step when queue is set (a new request is
// appended to the list), else to its end.
bool ProcessImageRequest(ImageRequest* request, bool queue);
// The request of the id, or null; the caller holds the loader's lock.
ImageRequest* FindImageRequest(int32_t id);
ImageRequestState FindImageRequestState(int32_t id);
void MarkSpriteDeleted(int32_t sprite);
void CancelImageRequest(int32_t id);
int32_t ImageRequestCount();

// The loader's own use: one step for every request (under its lock), and
// dropping them all.
void UpdateImageRequests();
void ShutdownImageRequests();

}  // namespace TextureLoadManager

// What the sprite code supplies. Until it does, every sprite counts as
// existing and a decoded image completes without frames.
struct ImageRequestServices {
    bool (*spriteExists)(int32_t sprite) = [](int32_t) { return true; };
    // Whether encoded bytes may be decoded for the request's frames: the
    // bytes are untrusted, so a sprite can refuse an image too large for it
    // before any pixels are made (the request then ends as a failed decode).
    bool (*accept)(const uint8_t* data, int32_t length, int32_t frames) = [](const uint8_t*, int32_t, int32_t) {
        return true;
    };
    // Builds the sprite's frames from the decoded image; false when it cannot.
    bool (*complete)(TextureLoadManager::ImageRequest* request) = [](TextureLoadManager::ImageRequest*) {
        return true;
    };
};
extern ImageRequestServices g_ImageRequestServices;
