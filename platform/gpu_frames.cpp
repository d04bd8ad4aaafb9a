// A frame that repeats a picture the window shows is not drawn again.
//
// A program that draws the same picture every frame (an empty loop over a
// grid, a still scene) would have the software renderer fill the whole
// window each time for nothing. So between PlatGpu_BeginFrame and
// PlatGpu_EndFrame every call is digested, and the calls are held back for
// as long as the digests repeat, call for call, those of the frame before.
// The first call that differs lets the held ones run, and the rest of the
// frame runs as it comes.
//
// Objects are named in the digests by the order the frame meets them, not
// by identity: the application surface trades its storage with the screen
// every frame, so two identical frames draw into two textures by turns.
// What an object held before the frame enters the digest as its identity
// where the frame reads it before writing it whole.
//
// Each object the frame writes carries a digest of what it holds: a whole
// write (a clear, a whole upload of a uniform block) the call's digest, a
// whole copy its source's, any other write what was there combined with
// everything the frame did before it. After a frame has run, what it wrote
// remembers that digest, the count when the frame began and the write it
// left behind. A frame that held every call drops them when all it would
// write holds, untouched since, the digest the frame would give it, and
// nothing it reads has changed since the oldest of those frames began: then
// its calls would write what is already there. It reads nothing it writes
// (that would change with every frame), and the window shows its picture, so
// it is not presented. The held calls that only set state still run, so
// the state is what the frame would have left.
//
// A frame that differs from the one before often differs only after a first
// part that repeats it (a room's background and a grid under a moving
// shape). When that part's draws all go to one texture, which it cleared
// first, and it reads nothing that changed, what it leaves there is the same
// picture every frame: the second time the same part is met the picture is
// kept aside, and from then on the part's draws give way to one copy of it
// (of only the rows the target's draws wrote since it was put there last,
// where those are known: see GpuExec_PutKeptPicture).
// Its other calls still run, so the state, the clears of depth and stencil
// and the buffers are as the part would have left them; only its clears of
// that texture's colour go, as the copy writes every byte they would.
#include <algorithm>
#include <array>
#include <cstring>
#include <functional>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/gpu_internal.h"

namespace {

enum Op : uint64_t {
    kState = 1, kTargets, kWindowSize, kViewport, kScissor, kClear, kWrite, kUniformBuffer, kProgram, kUniform,
    kBlend, kDepthStencil, kRaster, kSampler, kTexture, kDraw, kQuads, kFans, kCopy, kUpload, kResolve,
};

struct Digest {
    uint64_t h = 0xcbf29ce484222325ull;
    explicit Digest(uint64_t op) { Mix(op); }
    Digest& Mix(uint64_t v) {
        h = (h ^ v) * 0x9E3779B97F4A7C15ull;
        h ^= h >> 29;
        return *this;
    }
    Digest& Bits(float f) {
        uint32_t b;
        std::memcpy(&b, &f, 4);
        return Mix(b);
    }
    Digest& Bytes(const void* data, size_t size) {
        const auto* p = static_cast<const uint8_t*>(data);
        uint64_t a = 0x243F6A8885A308D3ull ^ size, b = 0x13198A2E03707344ull;
        size_t i = 0;
        for (; i + 16 <= size; i += 16) {
            uint64_t x, y;
            std::memcpy(&x, p + i, 8);
            std::memcpy(&y, p + i + 8, 8);
            a = (a ^ x) * 0x9E3779B97F4A7C15ull;
            b = (b ^ y) * 0xC2B2AE3D27D4EB4Full;
            a ^= a >> 31;
            b ^= b >> 29;
        }
        for (; i < size; ++i) a = (a ^ p[i]) * 0x100000001B3ull;
        return Mix(a).Mix(b);
    }
};

struct Held {
    std::function<void()> run;
    // A held call that only sets state runs even when its frame is dropped.
    bool state = false;
    // A vertex-ring write: dropped with its frame, its buffer counts as written.
    PlatGpuBuffer* ringWrite = nullptr;
    // A draw, which a kept picture of the frame's first part stands for.
    bool draw = false;
    // A clear of one whole colour texture and nothing else: a kept picture
    // put over that texture overwrites every byte it would write, so it is
    // left out then, and only its clear of depth and stencil (if any) runs.
    PlatGpuTexture* clearsColourOf = nullptr;
    std::function<void()> runBesidesColour;
};

// An object the frame names: its place, and whether and how it was used:
// read before any whole write, written.
struct Seen {
    GpuContent* content = nullptr;  // none for a sampler, which never changes
    uint64_t id = 0;
    uint32_t place = 0;
    bool used = false, readFirst = false, written = false;
    // A digest of what the frame has left in it so far (once written).
    uint64_t version = 0;
};

// The digest of a buffer range the frame filled, for the draws that read it.
struct Filled {
    const PlatGpuBuffer* buffer;
    int32_t offset, bytes;
    uint64_t digest;
};

struct Frames {
    bool open = false;
    bool holding = false;
    std::vector<uint64_t> digests, model;
    size_t matched = 0;
    uint64_t start = 0, running = 0;
    std::vector<Held> held;
    std::unordered_map<const void*, Seen> seen;
    std::vector<Filled> filled;
    GpuBindings bound;
    int64_t kept = 0;
    // The held first part: the one texture its draws went to, whether a kept
    // picture can stand for them, a digest of what its calls read before
    // writing, and whether a draw may write depth or stencil now.
    PlatGpuTexture* partTarget = nullptr;
    bool partKeepable = true;
    uint64_t partReads = 0;
    bool depthMayWrite = false;
    // The part the last frame held before it differed, the part whose
    // picture is kept, and how often a kept picture stood for a part.
    uint64_t lastPart = 0, keptPart = 0;
    bool pictureKept = false;
    int64_t partsKept = 0;
};
Frames g_frames;

// What the call being digested read before writing, as a digest.
uint64_t g_callReads = 0;

// The writes of the call being digested, and the source of a whole copy.
std::vector<std::pair<Seen*, bool>> g_writes;
Seen* g_copyFrom = nullptr;

uint64_t Combine(uint64_t a, uint64_t b) {
    uint64_t h = (a ^ (b + 0x9E3779B97F4A7C15ull + (a << 6) + (a >> 2))) * 0xC2B2AE3D27D4EB4Full;
    return h ^ (h >> 29);
}

// What an object holds, as a digest: what the frame left in it, else what
// the frame that last wrote it left (when nothing wrote it since), else
// only its identity and write number.
uint64_t VersionOf(const Seen& s) {
    if (s.written) return s.version;
    if (s.content && s.content->producer.known && s.content->producer.end == s.content->written)
        return s.content->producer.digest;
    return Combine(s.id, s.content ? s.content->written : 0);
}

// The call's writes take their digests: a whole write holds what the call
// puts there (a whole copy what its source holds); any other what it held
// changed by the call, after everything before it in the frame.
void Wrote(uint64_t digest) {
    for (auto& [seen, whole] : g_writes) {
        const uint64_t before = seen->version;
        seen->written = true;
        if (whole)
            seen->version = g_copyFrom ? VersionOf(*g_copyFrom) : Combine(digest, 1);
        else
            seen->version = Combine(before, Combine(g_frames.running, digest));
    }
    g_writes.clear();
    g_copyFrom = nullptr;
}

void RunHeld() {
    std::vector<Held> held;
    held.swap(g_frames.held);
    g_frames.holding = false;
    for (Held& h : held) h.run();
}

void Take(uint64_t digest) {
    g_frames.digests.push_back(digest);
    g_frames.running = (g_frames.running ^ digest) * 0x9E3779B97F4A7C15ull;
    g_frames.running ^= g_frames.running >> 31;
}

// The held first part ends (its digest `part`): a kept picture of it stands
// for its draws, or it runs, and its picture is kept the second time running
// the same part in a row.
void EndHeldPart(uint64_t part) {
    Frames& f = g_frames;
    PlatGpuTexture* target = f.partTarget;
    const bool keepable = f.partKeepable && target;
    const uint64_t last = std::exchange(f.lastPart, part);
    if (keepable && f.pictureKept && f.keptPart == part && GpuExec_CanPutKeptPicture(target)) {
        std::vector<Held> held;
        held.swap(f.held);
        f.holding = false;
        for (Held& h : held) {
            if (h.draw) continue;
            if (h.clearsColourOf != target)
                h.run();
            else if (h.runBesidesColour)
                h.runBesidesColour();
        }
        GpuExec_PutKeptPicture(target);
        ++f.partsKept;
        return;
    }
    RunHeld();
    if (keepable && last == part) {
        f.pictureKept = GpuExec_KeepPicture(target);
        f.keptPart = part;
    }
}

// Takes the call's digest; true when the call is held (the caller returns).
bool Hold(uint64_t digest, std::function<void()> run, bool state = false) {
    const uint64_t reads = std::exchange(g_callReads, 0);
    if (!g_frames.open) return false;
    const uint64_t before = g_frames.running;
    Wrote(digest);
    Take(digest);
    if (!g_frames.holding) return false;
    if (g_frames.matched < g_frames.model.size() && g_frames.model[g_frames.matched] == digest) {
        ++g_frames.matched;
        g_frames.held.push_back(Held{std::move(run), state, nullptr, false, nullptr, {}});
        g_frames.partReads = Combine(g_frames.partReads, reads);
        return true;
    }
    EndHeldPart(Combine(before, g_frames.partReads));
    return false;
}

// What a draw about to be digested would leave a kept picture: the texture
// it draws into, or null where no kept picture could stand for it (it draws
// into the window, into more than one texture, may write depth or stencil,
// samples its own target, or adds to what the target held before the frame).
PlatGpuTexture* DrawnTarget() {
    const GpuBindings& b = g_frames.bound;
    PlatGpuTexture* t = b.colours[0];
    if (b.toWindow || !t || b.colours[1] || b.colours[2] || b.colours[3] || (b.depth && g_frames.depthMayWrite))
        return nullptr;
    for (const PlatGpuTexture* stage : b.stages)
        if (stage == t) return nullptr;
    const auto seen = g_frames.seen.find(t);
    return seen == g_frames.seen.end() || seen->second.readFirst ? nullptr : t;
}

// A draw was held: it joins the first part.
void HeldDraw(PlatGpuTexture* target) {
    Frames& f = g_frames;
    f.held.back().draw = true;
    if (!target || (f.partTarget && f.partTarget != target)) f.partKeepable = false;
    f.partTarget = target;
}

// A held call read a texture: the first part is kept only while it never
// reads what its draws write (the draws that wrote it would not run).
void ReadInPart(const PlatGpuTexture* texture) {
    if (texture && texture == g_frames.partTarget) g_frames.partKeepable = false;
}

// A call that leaves nothing a later call reads differently (a flush, a
// write into the vertex ring, whose bytes the draws carry): held in order
// while the frame is held, but no part of its digests.
bool HoldQuietly(std::function<void()> run, PlatGpuBuffer* ringWrite = nullptr) {
    if (!g_frames.open || !g_frames.holding) return false;
    g_frames.held.push_back(Held{std::move(run), false, ringWrite, false, nullptr, {}});
    return true;
}

bool Holding() { return g_frames.open && g_frames.holding; }

Seen& Place(const void* object, GpuContent* content, uint64_t id) {
    auto [it, added] = g_frames.seen.try_emplace(object);
    if (added) {
        it->second.content = content;
        it->second.id = id;
        it->second.place = uint32_t(g_frames.seen.size());
    }
    return it->second;
}
uint64_t PlaceOf(PlatGpuTexture* t) { return t ? Place(t, t, t->id).place : 0; }
uint64_t PlaceOf(PlatGpuBuffer* b) { return b ? Place(b, b, b->id).place : 0; }
uint64_t PlaceOf(PlatGpuProgram* p) { return p ? Place(p, p, p->id).place : 0; }
// A sampler never changes: its description is all it is.
uint64_t PlaceOf(PlatGpuSampler* s) { return s ? s->look : 0; }

// A use of an object: read (what it held matters) or written whole, and
// whether the use writes it.
void Use(Digest& d, const void* object, GpuContent* content, uint64_t id, bool whole, bool writes) {
    Seen& s = Place(object, content, id);
    d.Mix(s.place);
    if (!s.used) {
        s.used = true;
        s.readFirst = !whole;
        if (!whole) d.Mix(id), g_callReads = Combine(g_callReads, Combine(s.place, VersionOf(s)));
    }
    if (writes) g_writes.emplace_back(&s, whole);
}
void Use(Digest& d, PlatGpuTexture* t, bool whole, bool writes) {
    if (t) Use(d, t, t, t->id, whole, writes);
}
void Use(Digest& d, PlatGpuBuffer* b, bool whole, bool writes) {
    if (b) Use(d, b, b, b->id, whole, writes);
}
void UseWindow(Digest& d, bool whole) { Use(d, &GpuWindow_Content(), &GpuWindow_Content(), 1, whole, true); }

// A draw reads every target it may write (blending, depth), what is bound for
// it to sample, its program and its uniform blocks.
void UseDrawn(Digest& d) {
    const GpuBindings& b = g_frames.bound;
    if (b.toWindow) UseWindow(d, false);
    for (PlatGpuTexture* t : b.colours) Use(d, t, false, true);
    Use(d, b.depth, false, true);
    for (PlatGpuTexture* t : b.stages) Use(d, t, false, false);
    if (b.program) Use(d, b.program, b.program, b.program->id, false, false);
    for (PlatGpuBuffer* u : b.uniforms) Use(d, u, false, false);
}

// True when the frame's calls would write only what is there already.
bool WouldChangeNothing() {
    uint64_t oldest = UINT64_MAX;
    bool windowWritten = false;
    for (const auto& [object, s] : g_frames.seen) {
        if (!s.used || !s.written) continue;
        if (s.readFirst) return false;
        const GpuProducer& p = s.content->producer;
        if (!p.known || p.digest != s.version || s.content->written != p.end) return false;
        oldest = std::min(oldest, p.start);
        windowWritten = windowWritten || s.content == &GpuWindow_Content();
    }
    if (!windowWritten) return false;
    for (const auto& [object, s] : g_frames.seen)
        if (s.used && s.readFirst && s.content && s.content->written >= oldest) return false;
    return true;
}

std::vector<uint8_t> Copy(const void* data, size_t size) {
    const auto* p = static_cast<const uint8_t*>(data);
    return std::vector<uint8_t>(p, p + size);
}

Digest& Elements(Digest& d, int32_t stride, const PlatGpuVertexElement* elements, int32_t count) {
    d.Mix(uint64_t(uint32_t(stride)) << 32 | uint32_t(count));
    for (int32_t i = 0; i < count; ++i)
        d.Mix(uint64_t(elements[i].location) | uint64_t(elements[i].components) << 8 |
              uint64_t(elements[i].type) << 16 | uint64_t(elements[i].offset) << 24);
    return d;
}

// The vertices a draw reads: the bytes the frame put there, or, for a range
// it did not fill, the buffer itself (read as it was).
void Vertices(Digest& d, PlatGpuBuffer* buffer, int32_t offset, int64_t bytes) {
    for (auto it = g_frames.filled.rbegin(); it != g_frames.filled.rend(); ++it)
        if (it->buffer == buffer && it->offset == offset && it->bytes >= bytes) {
            d.Mix(it->digest).Mix(uint64_t(bytes));
            return;
        }
    Use(d, buffer, false, false);
    d.Mix(uint64_t(uint32_t(offset))).Mix(uint64_t(bytes));
}

struct Layout {
    std::vector<PlatGpuVertexElement> elements;
    Layout(const PlatGpuVertexElement* e, int32_t count) : elements(e, e + std::max(count, 0)) {}
};

// The ranges the next draw is bounded by (PlatGpu_BoundNextDraw), as pairs.
// A held draw carries its own copy to the moment it runs; every draw call
// forgets them as it returns, so none outlives the draw it was given for.
std::vector<float> g_nextBound;

struct ForgetBound {
    ~ForgetBound() { g_nextBound.clear(); }
};

std::vector<float> BoundToHold() { return Holding() ? g_nextBound : std::vector<float>(); }

void GiveBound(const std::vector<float>& clipY) { GpuExec_BoundNextDraw(clipY.data(), int32_t(clipY.size() / 2)); }

}  // namespace

void GpuFrame_ActNow(uint64_t digest) {
    if (!g_frames.open) return;
    if (g_frames.holding) RunHeld();
    Take(digest);
}

bool GpuFrame_Defer(std::function<void()> run) {
    if (!Holding()) return false;
    g_frames.held.push_back(Held{std::move(run), true, nullptr, false, nullptr, {}});
    return true;
}

void GpuFrame_Forget(const void* object) {
    g_frames.seen.erase(object);
    if (g_frames.partTarget == object) g_frames.partTarget = nullptr, g_frames.partKeepable = false;
    std::erase_if(g_frames.filled, [&](const Filled& f) { return f.buffer == object; });
    // The frame's copy of the bindings must not keep a pointer to a freed
    // object: a later call of the frame would read its identity from freed
    // memory, and the frame's end would write into it.
    GpuBindings& b = g_frames.bound;
    bool target = false;
    for (auto*& t : b.colours)
        if (t == object) t = nullptr, target = true;
    if (b.depth == object) b.depth = nullptr, target = true;
    if (target) b.toWindow = b.depth == nullptr && std::all_of(std::begin(b.colours), std::end(b.colours),
                                                              [](const PlatGpuTexture* t) { return !t; });
    for (auto*& t : b.stages)
        if (t == object) t = nullptr;
    for (auto*& u : b.uniforms)
        if (u == object) u = nullptr;
    for (auto*& s : b.samplers)
        if (s == object) s = nullptr;
    if (b.program == object) b.program = nullptr;
}

void PlatGpu_BeginFrame() {
    Frames& f = g_frames;
    if (f.open) return;
    f.open = true;
    f.start = GpuSerial_Now();
    f.running = 0;
    f.digests.clear();
    f.filled.clear();
    f.seen.clear();
    f.held.clear();
    f.bound = GpuExec_Bindings();
    f.partTarget = nullptr;
    f.partKeepable = true;
    f.partReads = 0;
    f.depthMayWrite = GpuExec_DepthMayBeWritten(GpuExec_DepthStencil());
    g_callReads = 0;
    Digest d(kState);
    d.Mix(GpuExec_StateDigest());
    for (PlatGpuTexture* t : f.bound.colours) d.Mix(PlaceOf(t));
    d.Mix(PlaceOf(f.bound.depth));
    for (PlatGpuTexture* t : f.bound.stages) d.Mix(PlaceOf(t));
    for (PlatGpuSampler* sampler : f.bound.samplers) d.Mix(PlaceOf(sampler));
    d.Mix(PlaceOf(f.bound.program));
    for (PlatGpuBuffer* u : f.bound.uniforms) d.Mix(PlaceOf(u));
    Take(d.h);
    f.holding = !f.model.empty() && f.model[0] == f.digests[0];
    f.matched = f.holding ? 1 : 0;
}

bool PlatGpu_EndFrame(bool presented) {
    // A frame's limit ends with it, once its held calls have run.
    struct LiftLimit {
        ~LiftLimit() { PlatGpu_LimitDrawing(nullptr, 0, 0, 0, 0); }
    } liftLimit;
    Frames& f = g_frames;
    GpuContent& window = GpuWindow_Content();
    if (!f.open) {
        // Drawn outside a frame: the window shows a picture no frame made.
        if (presented) window.written = GpuSerial_Next(), window.producer.known = false;
        return false;
    }
    f.open = false;
    if (presented && f.holding && f.matched == f.model.size() && f.digests.size() == f.model.size() &&
        WouldChangeNothing()) {
        std::vector<Held> held;
        held.swap(f.held);
        f.holding = false;
        for (Held& h : held) {
            if (h.state) h.run();
            if (h.ringWrite) h.ringWrite->written = GpuSerial_Next();
        }
        ++f.kept;
        return true;
    }
    RunHeld();
    for (auto& [object, s] : f.seen)
        if (s.used && s.written && s.content)
            s.content->producer = GpuProducer{true, s.version, f.start, s.content->written};
    // A frame not shown leaves the window showing something else.
    if (!presented) window.written = GpuSerial_Next(), window.producer.known = false;
    f.model.swap(f.digests);
    return false;
}

int64_t g_windowPictureLosses = 0;

void PlatGpu_ForgetWindowPicture() {
    ++g_windowPictureLosses;
    GpuContent& window = GpuWindow_Content();
    window.written = GpuSerial_Next();
    window.producer.known = false;
}

int64_t PlatGpu_WindowPictureLosses() { return g_windowPictureLosses; }
int64_t PlatGpu_FramesKept() { return g_frames.kept; }
int64_t PlatGpu_FramePartsKept() { return g_frames.partsKept; }

void PlatGpu_BoundNextDraw(const float* clipY, int32_t count) {
    if (clipY && count > 0)
        g_nextBound.assign(clipY, clipY + size_t(count) * 2);
    else
        g_nextBound.clear();
}

void PlatGpu_SetRenderTargets(PlatGpuTexture* const colours[4], PlatGpuTexture* depth) {
    PlatGpuTexture* c[4] = {};
    bool any = depth != nullptr;
    for (int i = 0; i < 4; ++i) c[i] = colours ? colours[i] : nullptr, any = any || c[i];
    if (g_frames.open) {
        Digest d(kTargets);
        for (PlatGpuTexture* t : c) d.Mix(PlaceOf(t));
        d.Mix(PlaceOf(depth));
        std::copy(c, c + 4, g_frames.bound.colours);
        g_frames.bound.depth = depth;
        g_frames.bound.toWindow = !any;
        if (Hold(d.h, [=] { GpuExec_SetRenderTargets(c, depth); }, true)) return;
    }
    GpuExec_SetRenderTargets(c, depth);
}

void PlatGpu_SetWindowSize(int32_t width, int32_t height) {
    if (Hold(Digest(kWindowSize).Mix(uint64_t(uint32_t(width)) << 32 | uint32_t(height)).h,
             [=] { GpuExec_SetWindowSize(width, height); }, true))
        return;
    GpuExec_SetWindowSize(width, height);
}

void PlatGpu_SetViewport(int32_t x, int32_t y, int32_t w, int32_t h, float minDepth, float maxDepth) {
    Digest d(kViewport);
    d.Mix(uint64_t(uint32_t(x)) << 32 | uint32_t(y)).Mix(uint64_t(uint32_t(w)) << 32 | uint32_t(h));
    d.Bits(minDepth).Bits(maxDepth);
    if (Hold(d.h, [=] { GpuExec_SetViewport(x, y, w, h, minDepth, maxDepth); }, true)) return;
    GpuExec_SetViewport(x, y, w, h, minDepth, maxDepth);
}

void PlatGpu_SetScissor(int32_t x, int32_t y, int32_t w, int32_t h) {
    Digest d(kScissor);
    d.Mix(uint64_t(uint32_t(x)) << 32 | uint32_t(y)).Mix(uint64_t(uint32_t(w)) << 32 | uint32_t(h));
    if (Hold(d.h, [=] { GpuExec_SetScissor(x, y, w, h); }, true)) return;
    GpuExec_SetScissor(x, y, w, h);
}

void PlatGpu_Clear(uint32_t which, const float rgba[4], float depth, uint8_t stencil) {
    std::array<float, 4> colour{rgba[0], rgba[1], rgba[2], rgba[3]};
    if (g_frames.open && which != 0) {
        Digest d(kClear);
        d.Mix(which).Bits(colour[0]).Bits(colour[1]).Bits(colour[2]).Bits(colour[3]).Bits(depth).Mix(stencil);
        const GpuBindings& b = g_frames.bound;
        if (which & 1) {
            if (b.toWindow) UseWindow(d, true);
            for (PlatGpuTexture* t : b.colours) Use(d, t, true, true);
        }
        if (!b.toWindow && (which & 6)) Use(d, b.depth, (which & 6) == 6, true);
        if (Hold(d.h, [=] { GpuExec_Clear(which, colour.data(), depth, stencil); })) {
            // A whole clear of the one colour texture bound: a kept picture
            // over it writes every byte this would (a limited clear keeps
            // the rest, and no picture is put while a limit holds).
            if ((which & 1) && !b.toWindow && b.colours[0] && !b.colours[1] && !b.colours[2] && !b.colours[3]) {
                Held& h = g_frames.held.back();
                h.clearsColourOf = b.colours[0];
                if (const uint32_t rest = which & ~1u)
                    h.runBesidesColour = [=] { GpuExec_Clear(rest, colour.data(), depth, stencil); };
            }
            return;
        }
    }
    GpuExec_Clear(which, colour.data(), depth, stencil);
}

void PlatGpu_WriteBuffer(PlatGpuBuffer* buffer, int32_t offset, const void* data, int32_t bytes, bool discard) {
    if (!g_frames.open || !buffer || offset < 0 || bytes <= 0 || !data) {
        GpuExec_WriteBuffer(buffer, offset, data, bytes, discard);
        return;
    }
    bytes = std::min(bytes, buffer->size - offset);
    if (bytes <= 0) return;
    const uint64_t content = Digest(kWrite).Bytes(data, size_t(bytes)).h;
    // Only a frame that may still repeat the one before holds its calls to
    // run later; past that point the write runs now, from the caller's
    // bytes, and a copy of a whole vertex batch would go unused.
    auto run = [buffer, offset, discard, payload = Holding() ? Copy(data, size_t(bytes)) : std::vector<uint8_t>()] {
        GpuExec_WriteBuffer(buffer, offset, payload.data(), int32_t(payload.size()), discard);
    };
    if (buffer->kind == PlatGpuBufferKind::VertexDynamic) {
        // The ring's writes: the draws that read them carry their bytes.
        g_frames.filled.push_back(Filled{buffer, offset, bytes, content});
        if (HoldQuietly(std::move(run), buffer)) return;
        GpuExec_WriteBuffer(buffer, offset, data, bytes, discard);
        return;
    }
    Digest d(kWrite);
    Use(d, buffer, discard || (offset == 0 && bytes >= buffer->size), true);
    d.Mix(uint64_t(uint32_t(offset)) << 32 | uint32_t(bytes)).Mix(discard).Mix(content);
    if (Hold(d.h, std::move(run))) return;
    GpuExec_WriteBuffer(buffer, offset, data, bytes, discard);
}

void PlatGpu_BindUniformBuffer(int32_t binding, PlatGpuBuffer* buffer) {
    if (g_frames.open) {
        if (binding >= 0 && binding < 8) g_frames.bound.uniforms[binding] = buffer;
        if (Hold(Digest(kUniformBuffer).Mix(uint64_t(uint32_t(binding))).Mix(PlaceOf(buffer)).h,
                 [=] { GpuExec_BindUniformBuffer(binding, buffer); }, true))
            return;
    }
    GpuExec_BindUniformBuffer(binding, buffer);
}

void PlatGpu_UseProgram(PlatGpuProgram* program) {
    if (g_frames.open) {
        g_frames.bound.program = program;
        if (Hold(Digest(kProgram).Mix(PlaceOf(program)).h, [=] { GpuExec_UseProgram(program); }, true)) return;
    }
    GpuExec_UseProgram(program);
}

void PlatGpu_SetProgramUniform(PlatGpuProgram* program, int32_t location, PlatGpuUniformKind kind, int32_t columns,
                               int32_t rows, int32_t count, const void* data) {
    if (!g_frames.open || !program || location < 0 || count <= 0 || !data) {
        GpuExec_SetProgramUniform(program, location, kind, columns, rows, count, data);
        return;
    }
    const size_t bytes = size_t(count) * size_t(std::max(columns, 1)) * size_t(std::max(rows, 1)) * 4;
    Digest d(kUniform);
    Use(d, program, program, program->id, false, true);
    d.Mix(uint64_t(uint32_t(location)) << 32 | uint32_t(count));
    d.Mix(uint64_t(kind) << 32 | uint64_t(uint32_t(columns)) << 16 | uint32_t(rows)).Bytes(data, bytes);
    // Setting a uniform makes its program the current one.
    g_frames.bound.program = program;
    if (Hold(d.h, [=, payload = Copy(data, bytes)] {
            GpuExec_SetProgramUniform(program, location, kind, columns, rows, count, payload.data());
        }))
        return;
    GpuExec_SetProgramUniform(program, location, kind, columns, rows, count, data);
}

void PlatGpu_ApplyBlend(const PlatGpuBlendState& s) {
    Digest d(kBlend);
    d.Mix(uint64_t(s.enable) | uint64_t(s.srcColour) << 8 | uint64_t(s.dstColour) << 16 | uint64_t(s.srcAlpha) << 24 |
          uint64_t(s.dstAlpha) << 32 | uint64_t(s.writeMask) << 40);
    if (Hold(d.h, [=] { GpuExec_ApplyBlend(s); }, true)) return;
    GpuExec_ApplyBlend(s);
}

void PlatGpu_ApplyDepthStencil(const PlatGpuDepthStencilState& z, uint32_t stencilRef) {
    Digest d(kDepthStencil);
    d.Mix(uint64_t(z.depthEnable) | uint64_t(z.depthWrite) << 1 | uint64_t(z.stencilEnable) << 2 |
          uint64_t(z.depthFunc) << 8 | uint64_t(z.readMask) << 16 | uint64_t(z.writeMask) << 24 |
          uint64_t(z.stencilFail) << 32 | uint64_t(z.depthFail) << 40 | uint64_t(z.pass) << 48 |
          uint64_t(z.stencilFunc) << 56);
    d.Mix(stencilRef);
    g_frames.depthMayWrite = GpuExec_DepthMayBeWritten(z);
    if (Hold(d.h, [=] { GpuExec_ApplyDepthStencil(z, stencilRef); }, true)) return;
    GpuExec_ApplyDepthStencil(z, stencilRef);
}

void PlatGpu_ApplyRaster(const PlatGpuRasterState& r) {
    if (Hold(Digest(kRaster).Mix(uint64_t(r.wireframe) | uint64_t(r.cull) << 8 | uint64_t(r.scissor) << 16).h,
             [=] { GpuExec_ApplyRaster(r); }, true))
        return;
    GpuExec_ApplyRaster(r);
}

void PlatGpu_BindSampler(int32_t stage, PlatGpuSampler* sampler) {
    if (g_frames.open) {
        if (stage >= 0 && stage < 8) g_frames.bound.samplers[stage] = sampler;
        if (Hold(Digest(kSampler).Mix(uint64_t(uint32_t(stage))).Mix(PlaceOf(sampler)).h,
                 [=] { GpuExec_BindSampler(stage, sampler); }, true))
            return;
    }
    GpuExec_BindSampler(stage, sampler);
}

void PlatGpu_BindTexture(int32_t stage, PlatGpuTexture* texture) {
    if (g_frames.open) {
        // What the unit ends up holding: a multisampled texture binds nothing.
        PlatGpuTexture* shown = texture && texture->target == GL_TEXTURE_2D ? texture : nullptr;
        if (stage >= 0 && stage < 8) g_frames.bound.stages[stage] = shown;
        if (Hold(Digest(kTexture).Mix(uint64_t(uint32_t(stage))).Mix(PlaceOf(shown)).h,
                 [=] { GpuExec_BindTexture(stage, texture); }, true))
            return;
    }
    GpuExec_BindTexture(stage, texture);
}

void PlatGpu_Draw(int32_t topology, PlatGpuBuffer* buffer, int32_t byteOffset, int32_t stride,
                  const PlatGpuVertexElement* elements, int32_t elementCount, int32_t vertexCount) {
    const ForgetBound forget;
    if (g_frames.open && buffer && vertexCount > 0) {
        Digest d(kDraw);
        d.Mix(uint64_t(uint32_t(topology)) << 32 | uint32_t(vertexCount));
        Elements(d, stride, elements, elementCount);
        Vertices(d, buffer, byteOffset, int64_t(vertexCount) * stride);
        UseDrawn(d);
        PlatGpuTexture* target = DrawnTarget();
        if (Hold(d.h, [=, layout = Layout(elements, elementCount), bound = BoundToHold()] {
                GiveBound(bound);
                GpuExec_Draw(topology, buffer, byteOffset, stride, layout.elements.data(), elementCount, vertexCount);
            }))
            return HeldDraw(target);
    }
    GiveBound(g_nextBound);
    GpuExec_Draw(topology, buffer, byteOffset, stride, elements, elementCount, vertexCount);
}

void PlatGpu_DrawQuads(PlatGpuBuffer* buffer, int32_t byteOffset, int32_t stride,
                       const PlatGpuVertexElement* elements, int32_t elementCount, int32_t quadCount) {
    const ForgetBound forget;
    if (g_frames.open && buffer && quadCount > 0) {
        Digest d(kQuads);
        d.Mix(uint32_t(quadCount));
        Elements(d, stride, elements, elementCount);
        Vertices(d, buffer, byteOffset, int64_t(quadCount) * 4 * stride);
        UseDrawn(d);
        PlatGpuTexture* target = DrawnTarget();
        if (Hold(d.h, [=, layout = Layout(elements, elementCount), bound = BoundToHold()] {
                GiveBound(bound);
                GpuExec_DrawQuads(buffer, byteOffset, stride, layout.elements.data(), elementCount, quadCount);
            }))
            return HeldDraw(target);
    }
    GiveBound(g_nextBound);
    GpuExec_DrawQuads(buffer, byteOffset, stride, elements, elementCount, quadCount);
}

void PlatGpu_DrawFans(PlatGpuBuffer* buffer, int32_t byteOffset, int32_t stride,
                      const PlatGpuVertexElement* elements, int32_t elementCount, int32_t fanSize, int32_t fanCount) {
    const ForgetBound forget;
    if (g_frames.open && buffer && fanSize >= 3 && fanCount > 0) {
        Digest d(kFans);
        d.Mix(uint64_t(uint32_t(fanSize)) << 32 | uint32_t(fanCount));
        Elements(d, stride, elements, elementCount);
        Vertices(d, buffer, byteOffset, int64_t(fanSize) * fanCount * stride);
        UseDrawn(d);
        PlatGpuTexture* target = DrawnTarget();
        if (Hold(d.h, [=, layout = Layout(elements, elementCount), bound = BoundToHold()] {
                GiveBound(bound);
                GpuExec_DrawFans(buffer, byteOffset, stride, layout.elements.data(), elementCount, fanSize, fanCount);
            }))
            return HeldDraw(target);
    }
    GiveBound(g_nextBound);
    GpuExec_DrawFans(buffer, byteOffset, stride, elements, elementCount, fanSize, fanCount);
}

void PlatGpu_CopyTexture(PlatGpuTexture* source, PlatGpuTexture* target, int32_t windowWidth, int32_t windowHeight) {
    if (g_frames.open && source) {
        Digest d(kCopy);
        d.Mix(uint64_t(uint32_t(windowWidth)) << 32 | uint32_t(windowHeight));
        Use(d, source, false, false);
        g_copyFrom = &Place(source, source, source->id);
        if (!target)
            UseWindow(d, true);
        else
            Use(d, target, target->desc.width <= source->desc.width && target->desc.height <= source->desc.height,
                true);
        if (Hold(d.h, [=] { GpuExec_CopyTexture(source, target, windowWidth, windowHeight); }))
            return ReadInPart(source);
    }
    GpuExec_CopyTexture(source, target, windowWidth, windowHeight);
}

void PlatGpu_UploadTexture(PlatGpuTexture* texture, int32_t level, int32_t x, int32_t y, int32_t w, int32_t h,
                           const void* pixels, int32_t rowPitch) {
    if (g_frames.open && texture && pixels && w > 0 && h > 0) {
        const size_t row = size_t(w) * size_t(PlatGpu_BytesPerPixel(texture->desc.format));
        const auto* source = static_cast<const uint8_t*>(pixels);
        Digest d(kUpload);
        Use(d, texture, false, true);
        d.Mix(uint64_t(uint32_t(level)) << 32 | uint32_t(x)).Mix(uint64_t(uint32_t(y)) << 32 | uint32_t(w));
        d.Mix(uint32_t(h));
        if (size_t(rowPitch) == row) {
            d.Bytes(source, row * size_t(h));
        } else {
            for (int32_t r = 0; r < h; ++r) d.Bytes(source + size_t(r) * rowPitch, row);
        }
        // Only a held call outlives the caller's pixels, so only then are they
        // copied (a page's first upload is megabytes).
        if (!Holding()) {
            Hold(d.h, [] {});
        } else {
            std::vector<uint8_t> rows(row * size_t(h));
            for (int32_t r = 0; r < h; ++r) std::memcpy(rows.data() + size_t(r) * row, source + size_t(r) * rowPitch, row);
            if (Hold(d.h, [=, rows = std::move(rows)] {
                    GpuExec_UploadTexture(texture, level, x, y, w, h, rows.data(), int32_t(row));
                }))
                return;
        }
    }
    GpuExec_UploadTexture(texture, level, x, y, w, h, pixels, rowPitch);
}

void PlatGpu_Resolve(PlatGpuTexture* multisampled, PlatGpuTexture* target) {
    if (g_frames.open && multisampled && target) {
        Digest d(kResolve);
        Use(d, multisampled, false, false);
        Use(d, target, false, true);
        if (Hold(d.h, [=] { GpuExec_Resolve(multisampled, target); })) return ReadInPart(multisampled);
    }
    GpuExec_Resolve(multisampled, target);
}

void PlatGpu_Flush() {
    if (HoldQuietly([] { GpuExec_Flush(); })) return;
    GpuExec_Flush();
}
