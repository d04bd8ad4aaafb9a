// Loading large skeletons made here: one file of about 28 MB (the most bones
// and slots a file may have, and animations that key every bone), and an
// atlas of 65,535 regions with a skin of 20,000 attachments that show them.
// Every name in them is looked up as it is read, so the time shows how the
// lookups grow with the counts.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include "runtime/skeleton/skeleton_json.h"

namespace {

// 4,096 bones times 110 animations make 450,560 rotate timelines of two keys each, which is nearly
// all of the large file's text.
constexpr int kBones = 4096, kSlots = 4096, kAnimations = 110;
constexpr int kRegions = 65535, kSkinSlots = 4000, kAttachmentsPerSlot = 5;

// b0 is written before the loop, so even a count of 1 gives a root.
std::string Bones(int count) {
    std::string out = R"("bones": [{"name": "b0"})";
    // Halving the index names a parent that is already written and keeps the tree shallow: b4095
    // hangs from b2047, then b1023, and reaches b0 after 12 steps.
    for (int i = 1; i < count; ++i)
        out += R"(, {"name": "b)" + std::to_string(i) + R"(", "parent": "b)" + std::to_string(i / 2) + R"(", "x": 1})";
    return out + "]";
}

// Slots go round the bones by remainder, so bones must not be 0. Equal counts put one slot on each
// bone, and a single bone carries them all.
std::string Slots(int count, int bones) {
    std::string out = R"("slots": [)";
    for (int i = 0; i < count; ++i)
        out += (i ? ", " : "") + std::string(R"({"name": "s)") + std::to_string(i) + R"(", "bone": "b)" +
               std::to_string(i % bones) + R"("})";
    return out + "]";
}

const std::string& BigSkeleton() {
    // Built on the first call and kept, so callers can hold the reference and later calls cost
    // nothing.
    static const std::string text = [] {
        std::string out = "{" + Bones(kBones) + ", " + Slots(kSlots, kBones) + R"(, "animations": {)";
        for (int a = 0; a < kAnimations; ++a) {
            out += (a ? ", " : "") + std::string(R"("a)") + std::to_string(a) + R"(": {"bones": {)";
            for (int b = 0; b < kBones; ++b)
                out += (b ? ", " : "") + std::string(R"("b)") + std::to_string(b) +
                       R"(": {"rotate": [{"time": 0, "angle": 1}, {"time": 1, "angle": 2}]})";
            out += "}}";
        }
        return out + "}}";
    }();
    return text;
}

const std::string& ManyRegionsAtlas() {
    static const std::string text = [] {
        std::string out = "page.png\nsize: 4096,4096\n";
        // The regions all cover the same 4 by 4 corner; only their names differ.
        for (int r = 0; r < kRegions; ++r) out += "r" + std::to_string(r) + "\n  xy: 0, 0\n  size: 4, 4\n";
        return out;
    }();
    return text;
}

const std::string& ManyAttachmentsSkeleton() {
    static const std::string text = [] {
        std::string out = "{" + Bones(1) + ", " + Slots(kSkinSlots, 1) + R"(, "skins": {"default": {)";
        int next = 0;
        for (int s = 0; s < kSkinSlots; ++s) {
            out += (s ? ", " : "") + std::string(R"("s)") + std::to_string(s) + "\": {";
            // next runs on across slots: slot s0 takes r0, r3, r6, r9 and r12, and s1 starts at
            // r15. The last of the 20,000 is r59997, below kRegions, so no region is used twice.
            for (int k = 0; k < kAttachmentsPerSlot; ++k, next += 3)
                out += (k ? ", " : "") + std::string(R"("a)") + std::to_string(k) + R"(": {"path": "r)" +
                       std::to_string(next % kRegions) + R"("})";
            out += "}";
        }
        return out + "}}}";
    }();
    return text;
}

void BM_LoadBigSkeleton(benchmark::State& state) {
    // Fetched before the loop, which keeps building the text out of the measured time.
    const std::string& text = BigSkeleton();
    for (auto _ : state) {
        skel::SkeletonJson reader(nullptr);
        auto data = reader.ReadSkeletonData(text.data(), text.size());
        // SkipWithError does not leave a range-for loop, so the remaining iterations still run.
        if (!data) state.SkipWithError(reader.Error().c_str());
        benchmark::DoNotOptimize(data);
    }
    state.counters["MB"] = double(text.size()) / 1e6;
}

void BM_LoadManyRegionAttachments(benchmark::State& state) {
    const std::string& atlasText = ManyRegionsAtlas();
    const std::string& text = ManyAttachmentsSkeleton();
    for (auto _ : state) {
        std::string error;
        // Parsing the atlas is timed too. It is declared before the reader and data, so it is
        // destroyed after them.
        auto atlas = skel::Atlas::Create(atlasText.data(), atlasText.size(), "", nullptr, &error);
        skel::SkeletonJson reader(atlas.get());
        auto data = atlas ? reader.ReadSkeletonData(text.data(), text.size()) : nullptr;
        if (!data) state.SkipWithError((error + reader.Error()).c_str());
        benchmark::DoNotOptimize(data);
    }
}

BENCHMARK(BM_LoadBigSkeleton)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_LoadManyRegionAttachments)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace

BENCHMARK_MAIN();
