// The collision tree: Guttman's R-tree with the quadratic split. Choices that
// shape the tree (which branch takes a new box, which entries go together in a
// split) follow fixed tie rules, so the same sequence of changes always gives
// the same tree and the same order of search results.
#include "runtime/world/collision_tree.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <iterator>
#include <limits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

[[gnu::always_inline]] inline CollisionBox Combine(const CollisionBox& a, const CollisionBox& b) {
    return {std::min(a.minX, b.minX), std::min(a.minY, b.minY), std::max(a.maxX, b.maxX), std::max(a.maxY, b.maxY)};
}

float Area(const CollisionBox& b) {
    return (b.maxX - b.minX) * (b.maxY - b.minY);
}

constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
// What a lane past the count holds: no comparison with it holds, so it meets
// no box (not even one from -inf to +inf, which a box from +inf to -inf would
// meet), and a cover folded from a real first lane keeps it out.
constexpr CollisionBox kEmptyLane{kNaN, kNaN, kNaN, kNaN};

// Bit i set when lane i's box overlaps the box (closed).
#if defined(__SSE2__)
inline uint32_t LanesOverlapping(const float* minX, const float* minY, const float* maxX, const float* maxY,
                                 const CollisionBox& b) {
    const __m128 bMinX = _mm_set1_ps(b.minX), bMinY = _mm_set1_ps(b.minY);
    const __m128 bMaxX = _mm_set1_ps(b.maxX), bMaxY = _mm_set1_ps(b.maxY);
    uint32_t mask = 0;
    for (int h = 0; h < 2; ++h) {
        __m128 m = _mm_and_ps(_mm_cmple_ps(_mm_load_ps(minX + 4 * h), bMaxX), _mm_cmple_ps(bMinX, _mm_load_ps(maxX + 4 * h)));
        m = _mm_and_ps(m, _mm_and_ps(_mm_cmple_ps(_mm_load_ps(minY + 4 * h), bMaxY),
                                     _mm_cmple_ps(bMinY, _mm_load_ps(maxY + 4 * h))));
        mask |= uint32_t(_mm_movemask_ps(m)) << (4 * h);
    }
    return mask;
}
#else
inline uint32_t LanesOverlapping(const float* minX, const float* minY, const float* maxX, const float* maxY,
                                 const CollisionBox& b) {
    uint32_t mask = 0;
    for (int i = 0; i < 8; ++i)
        mask |= uint32_t(CollisionBox_Overlap({minX[i], minY[i], maxX[i], maxY[i]}, b)) << i;
    return mask;
}
#endif

// The same tests on all eight lanes at once, written with the compiler's
// vector types: inside a function built for 256-bit vectors they become one
// instruction per operation, elsewhere they would be split in halves (the
// narrow forms above are used there instead).
typedef float LaneFloats __attribute__((vector_size(32)));
typedef int32_t LaneInts __attribute__((vector_size(32)));

// Helpers take their results by reference: a vector returned by value would
// be passed differently inside and outside the wide functions.
[[gnu::always_inline]] inline void LoadLanes(LaneFloats& v, const float* lanes) {
    std::memcpy(&v, lanes, sizeof v);
}

// The number in every lane as it is (x - 0 is x, -0 included; an addition
// would turn -0 into +0).
#define ORVENA_EVERY_LANE(f) ((f) - LaneFloats{})

// Bit i set when lane i of the mask is all ones (lanes are 0 or all ones).
// Searches, moves and insertions wait on this at every level of the tree,
// so it is one instruction where the processor has one, not a chain of
// shuffles.
#if defined(__x86_64__) || defined(__i386__)
// Written out, as the intrinsic cannot be named outside a function built for
// wide vectors; this one is only ever inlined into those.
[[gnu::always_inline]] inline uint32_t LaneBits(const LaneInts& m) {
    uint32_t bits;
    asm("vmovmskps %1, %0" : "=r"(bits) : "x"(m));
    return bits;
}
#else
[[gnu::always_inline]] inline uint32_t LaneBits(const LaneInts& m) {
    // Gathered by halving: bits of different lanes never overlap.
    const LaneInts bits = m & LaneInts{1, 2, 4, 8, 16, 32, 64, 128};
    const LaneInts four = bits | __builtin_shufflevector(bits, bits, 4, 5, 6, 7, 0, 1, 2, 3);
    const LaneInts two = four | __builtin_shufflevector(four, four, 2, 3, 0, 1, 6, 7, 4, 5);
    const LaneInts one = two | __builtin_shufflevector(two, two, 1, 0, 3, 2, 5, 4, 7, 6);
    return uint32_t(one[0]);
}
#endif

[[gnu::always_inline]] inline uint32_t LanesOverlappingWide(const float* minX, const float* minY, const float* maxX,
                                                            const float* maxY, const CollisionBox& b) {
    LaneFloats x0, y0, x1, y1;
    LoadLanes(x0, minX), LoadLanes(y0, minY), LoadLanes(x1, maxX), LoadLanes(y1, maxY);
    const LaneInts m = (x0 <= ORVENA_EVERY_LANE(b.maxX)) & (ORVENA_EVERY_LANE(b.minX) <= x1) &
                       (y0 <= ORVENA_EVERY_LANE(b.maxY)) & (ORVENA_EVERY_LANE(b.minY) <= y1);
    return LaneBits(m);
}

#if defined(__x86_64__) || defined(__i386__)
#define ORVENA_WIDE_LANES __attribute__((target("avx2")))
bool ProcessorHasWideLanes() {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") != 0;
}
#else
#define ORVENA_WIDE_LANES
bool ProcessorHasWideLanes() {
    return false;
}
#endif

bool g_wideLanes = ProcessorHasWideLanes();

constexpr int32_t kFirstBlockNodes = 8;

}  // namespace

bool RTree::UseWideLanes(bool wide) {
    const bool was = g_wideLanes;
    g_wideLanes = wide && ProcessorHasWideLanes();
    return was;
}

void RTree::Node::Clear() {
    count = 0;
    for (int32_t i = 0; i < kLanes; ++i) SetBox(i, kEmptyLane);
}

RTree::RTree(int32_t nodesPerBlock, LeafSlot leafSlot)
    : m_nodesPerBlock(nodesPerBlock < 1 ? 1 : nodesPerBlock), m_leafSlot(leafSlot) {
    m_root = AllocNode();
    m_root->level = 0;
}

RTree::~RTree() = default;

RTree::Node* RTree::AllocNode() {
    Node* node;
    if (m_freeList) {
        node = m_freeList;
        m_freeList = node->ref[0].child;
    } else {
        if (m_blocks.empty() || m_usedInNewest == m_newestSize) {
            // The blocks double up to the set size: every room starts a tree,
            // and one that holds a few instances then fills and clears a few
            // nodes' memory instead of a whole block's.
            m_newestSize = m_blocks.empty() ? std::min(kFirstBlockNodes, m_nodesPerBlock)
                                            : std::min(m_newestSize * 2, m_nodesPerBlock);
            m_blocks.push_back(std::make_unique<Node[]>(size_t(m_newestSize)));
            m_usedInNewest = 0;
        }
        node = &m_blocks.back()[size_t(m_usedInNewest++)];
    }
    node->Clear();
    node->level = -1;
    node->slot = 0;
    node->parent = nullptr;
    return node;
}

void RTree::FreeNode(Node* node) {
    node->ref[0].child = m_freeList;
    m_freeList = node;
}

// The empty lanes leave the minima and maxima as they are. Lane by lane:
// the lanes were often just written one by one, and a vector load of them
// would wait for those stores.
inline CollisionBox RTree::NodeCover(const Node* node) {
    CollisionBox cover = node->Box(0);
    for (int32_t i = 1; i < kLanes; ++i) {
        cover.minX = std::min(cover.minX, node->minX[i]);
        cover.minY = std::min(cover.minY, node->minY[i]);
        cover.maxX = std::max(cover.maxX, node->maxX[i]);
        cover.maxY = std::max(cover.maxY, node->maxY[i]);
    }
    return cover;
}

// A leaf slot holds the leaf's address with the branch in its low bits
// (nodes are aligned to 64 bytes and hold at most 6 branches).
namespace {
constexpr uintptr_t kBranchBits = 63;
static_assert(RTree::kMaxBranches <= int32_t(kBranchBits));
}  // namespace

void RTree::LinkBack(Node* node, int32_t index) {
    if (node->level == 0) {
        *m_leafSlot(node->ref[index].instance) = reinterpret_cast<void*>(reinterpret_cast<uintptr_t>(node) | uintptr_t(index));
    } else {
        Node* child = node->ref[index].child;
        child->parent = node;
        child->slot = int16_t(index);
    }
}

bool RTree::FindEntry(CInstance* instance, Node** leaf, int32_t* index) const {
    const uintptr_t tagged = reinterpret_cast<uintptr_t>(*m_leafSlot(instance));
    Node* node = reinterpret_cast<Node*>(tagged & ~kBranchBits);
    const int32_t i = int32_t(tagged & kBranchBits);
    if (!node || i >= node->count || node->ref[i].instance != instance) return false;
    *leaf = node;
    *index = i;
    return true;
}

void RTree::Append(Node* node, const Branch& branch) {
    node->SetBox(node->count, branch.box);
    node->ref[node->count] = branch.ref;
    LinkBack(node, node->count++);
}

void RTree::DisconnectBranch(Node* node, int32_t index) {
    const int32_t last = node->count - 1;
    node->SetBox(index, node->Box(last));
    node->ref[index] = node->ref[last];
    node->SetBox(last, kEmptyLane);
    --node->count;
    if (index != last) LinkBack(node, index);
}

void RTree::Insert(CInstance* instance, const CollisionBox& box) {
    Branch branch;
    branch.box = box;
    branch.ref.instance = instance;
    InsertAtLevel(branch, 0);
    ++m_count;
}

void RTree::InsertAtLevel(const Branch& branch, int32_t level) {
    Node* split = nullptr;
    if (!InsertInto(m_root, branch, level, &split)) return;
    // The root split: the tree grows a level.
    Node* root = AllocNode();
    root->level = m_root->level + 1;
    Branch old;
    old.box = NodeCover(m_root);
    old.ref.child = m_root;
    Branch sibling;
    sibling.box = NodeCover(split);
    sibling.ref.child = split;
    Append(root, old);
    Append(root, sibling);
    m_root = root;
}

namespace {

// The key by which insertion ranks a branch for a box: growth, then area
// (see InsertInto).
inline uint64_t InsertionKey(const CollisionBox& branch, const CollisionBox& b) {
    const float area = (branch.maxX - branch.minX) * (branch.maxY - branch.minY) + 0.0f;
    const float growth = (std::max(branch.maxX, b.maxX) - std::min(branch.minX, b.minX)) *
                             (std::max(branch.maxY, b.maxY) - std::min(branch.minY, b.minY)) -
                         area + 0.0f;
    return uint64_t(std::bit_cast<uint32_t>(growth)) << 32 | std::bit_cast<uint32_t>(area);
}

int32_t ChooseBranch(const float* minX, const float* minY, const float* maxX, const float* maxY, int32_t count,
                     const CollisionBox& b) {
    int32_t best = 0;
    uint64_t bestKey = ~uint64_t(0);
    for (int32_t i = 0; i < count; ++i) {
        const uint64_t key = InsertionKey({minX[i], minY[i], maxX[i], maxY[i]}, b);
        const uint64_t take = uint64_t(0) - uint64_t(key < bestKey);
        bestKey = (key & take) | (bestKey & ~take);
        best = int32_t((uint64_t(uint32_t(i)) & take) | (uint64_t(uint32_t(best)) & ~take));
    }
    return best;
}

// Each lane's area, and how much it grows to cover b as well: the scalar
// ranking's operations in its order, so the keys are the same bit for bit.
[[gnu::always_inline]] inline void AreasAndGrowths(const LaneFloats& x0, const LaneFloats& y0, const LaneFloats& x1,
                                                   const LaneFloats& y1, const CollisionBox& b, LaneFloats& area,
                                                   LaneFloats& growth) {
    const LaneFloats zero{};
    const LaneFloats bMinX = ORVENA_EVERY_LANE(b.minX), bMinY = ORVENA_EVERY_LANE(b.minY);
    const LaneFloats bMaxX = ORVENA_EVERY_LANE(b.maxX), bMaxY = ORVENA_EVERY_LANE(b.maxY);
    area = (x1 - x0) * (y1 - y0) + zero;
    // std::max(x1, bMaxX) and std::min(x0, bMinX), lane by lane.
    const LaneFloats w = (x1 < bMaxX ? bMaxX : x1) - (bMinX < x0 ? bMinX : x0);
    const LaneFloats t = (y1 < bMaxY ? bMaxY : y1) - (bMinY < y0 ? bMinY : y0);
    growth = w * t - area + zero;
}

// ChooseBranch on all eight lanes at once: the keys as RanksFirstWide works
// them out, the smallest growth, then among those the smallest area, then
// the first lane.
ORVENA_WIDE_LANES int32_t ChooseBranchWide(const float* minX, const float* minY, const float* maxX, const float* maxY,
                                           int32_t count, const CollisionBox& b) {
    LaneFloats x0, y0, x1, y1;
    LoadLanes(x0, minX), LoadLanes(y0, minY), LoadLanes(x1, maxX), LoadLanes(y1, maxY);
    LaneFloats area, growth;
    AreasAndGrowths(x0, y0, x1, y1, b, area, growth);
    const LaneInts none{};
    const LaneInts lane{0, 1, 2, 3, 4, 5, 6, 7};
    const LaneInts inUse = lane < count;
    const LaneInts flip = int32_t(0x80000000u) + none, most = int32_t(0x7FFFFFFF) + none;
    // Signed compares order the bits once the top bits are flipped; lanes
    // past the count take the largest key.
    const LaneInts g = inUse ? (LaneInts)growth ^ flip : most;
    // Every lane the least of v's lanes, by halving (in place: see LoadLanes).
    auto least = [](LaneInts& v) __attribute__((always_inline)) {
        LaneInts u = __builtin_shufflevector(v, v, 4, 5, 6, 7, 0, 1, 2, 3);
        v = v < u ? v : u;
        u = __builtin_shufflevector(v, v, 2, 3, 0, 1, 6, 7, 4, 5);
        v = v < u ? v : u;
        u = __builtin_shufflevector(v, v, 1, 0, 3, 2, 5, 4, 7, 6);
        v = v < u ? v : u;
    };
    LaneInts leastG = g;
    least(leastG);
    const LaneInts leastGrowth = (g == leastG) & inUse;
    const LaneInts a = leastGrowth ? (LaneInts)area ^ flip : most;
    LaneInts leastA = a;
    least(leastA);
    const LaneInts winners = (a == leastA) & leastGrowth;
    return __builtin_ctz(LaneBits(winners) | 0x100u) & 7;
}

}  // namespace

// True when the node split; *split is then the new sibling.
bool RTree::InsertInto(Node* node, const Branch& branch, int32_t level, Node** split) {
    if (node->level <= level) return AddBranch(branch, node, split);
    // The branch that grows least to take the box; then the smaller; then the
    // earlier. Lane by lane, as the lanes were often just written by the
    // removal that re-files an entry; and without branches, as which branch
    // wins is as good as random: growth and area are never negative (+0
    // turns a -0 into +0), so their bits order as the numbers do, and one
    // integer key holds both.
    const CollisionBox& b = branch.box;
    const int32_t best = g_wideLanes ? ChooseBranchWide(node->minX, node->minY, node->maxX, node->maxY, node->count, b)
                                     : ChooseBranch(node->minX, node->minY, node->maxX, node->maxY, node->count, b);
    Node* child = node->ref[best].child;
    Node* childSplit = nullptr;
    if (!InsertInto(child, branch, level, &childSplit)) {
        node->SetBox(best, Combine(b, node->Box(best)));
        return false;
    }
    node->SetBox(best, NodeCover(child));
    Branch sibling;
    sibling.box = NodeCover(childSplit);
    sibling.ref.child = childSplit;
    return AddBranch(sibling, node, split);
}

bool RTree::AddBranch(const Branch& branch, Node* node, Node** split) {
    if (node->count < kMaxBranches) {
        Append(node, branch);
        return false;
    }
    SplitNode(node, branch, split);
    return true;
}

// The quadratic split: the two entries that would waste most area together
// seed two groups; then the entry with the strongest preference joins its
// group, until a group must take the rest to keep its minimum.
void RTree::SplitNode(Node* node, const Branch& extra, Node** split) {
    constexpr int32_t kTotal = kMaxBranches + 1;
    Branch buffer[kTotal];
    for (int32_t i = 0; i < kMaxBranches; ++i) buffer[i] = {node->Box(i), node->ref[i]};
    buffer[kMaxBranches] = extra;
    CollisionBox cover = buffer[0].box;
    for (int32_t i = 1; i < kTotal; ++i) cover = Combine(cover, buffer[i].box);
    float areas[kTotal];
    for (int32_t i = 0; i < kTotal; ++i) areas[i] = Area(buffer[i].box);

    int32_t group[kTotal];
    std::fill(group, group + kTotal, -1);
    int32_t count[2] = {0, 0};
    CollisionBox groupCover[2];
    float groupArea[2] = {0, 0};
    auto classify = [&](int32_t i, int32_t g) {
        group[i] = g;
        groupCover[g] = count[g] == 0 ? buffer[i].box : Combine(groupCover[g], buffer[i].box);
        groupArea[g] = Area(groupCover[g]);
        ++count[g];
    };

    float worst = -Area(cover) - 1;
    int32_t seed0 = 0, seed1 = 1;
    for (int32_t i = 0; i < kTotal - 1; ++i)
        for (int32_t j = i + 1; j < kTotal; ++j) {
            float waste = Area(Combine(buffer[i].box, buffer[j].box)) - areas[i] - areas[j];
            if (waste > worst) worst = waste, seed0 = i, seed1 = j;
        }
    classify(seed0, 0);
    classify(seed1, 1);

    constexpr int32_t kGroupMax = kTotal - kMinBranches;
    while (count[0] + count[1] < kTotal && count[0] < kGroupMax && count[1] < kGroupMax) {
        float biggest = -1;
        int32_t pick = -1, pickGroup = 0;
        for (int32_t i = 0; i < kTotal; ++i) {
            if (group[i] >= 0) continue;
            float growth0 = Area(Combine(buffer[i].box, groupCover[0])) - groupArea[0];
            float growth1 = Area(Combine(buffer[i].box, groupCover[1])) - groupArea[1];
            float diff = growth1 - growth0;
            int32_t preferred = diff >= 0 ? 0 : 1;
            float key = std::fabs(diff);
            if (key > biggest || (key == biggest && count[preferred] < count[pickGroup])) {
                biggest = key, pick = i, pickGroup = preferred;
            }
        }
        classify(pick, pickGroup);
    }
    if (count[0] + count[1] < kTotal) {
        int32_t rest = count[0] >= kGroupMax ? 1 : 0;
        for (int32_t i = 0; i < kTotal; ++i)
            if (group[i] < 0) classify(i, rest);
    }

    Node* sibling = AllocNode();
    sibling->level = node->level;
    node->Clear();
    for (int32_t i = 0; i < kTotal; ++i) Append(group[i] == 0 ? node : sibling, buffer[i]);
    *split = sibling;
}

bool RTree::Remove(CInstance* instance) {
    Node* leaf;
    int32_t index;
    if (!FindEntry(instance, &leaf, &index)) return false;
    *m_leafSlot(instance) = nullptr;
    --m_count;
    // Up the path from the leaf: a node left with too few branches is taken
    // out and its entries collected, the others' boxes shrink to their
    // contents. Every box is its contents' cover, so once a node's cover
    // stays what it was, nothing above it changes either.
    m_reinsert.clear();
    DisconnectBranch(leaf, index);
    for (Node* node = leaf; node != m_root;) {
        Node* parent = node->parent;
        const int32_t i = node->slot;
        if (node->count >= kMinBranches) {
            const CollisionBox cover = NodeCover(node), was = parent->Box(i);
            if (cover.minX == was.minX && cover.minY == was.minY && cover.maxX == was.maxX && cover.maxY == was.maxY)
                break;
            parent->SetBox(i, cover);
        } else {
            m_reinsert.push_back(node);
            DisconnectBranch(parent, i);
        }
        node = parent;
    }
    // The most recently collected node first; each entry goes back at the
    // level it was taken from.
    for (auto it = m_reinsert.rbegin(); it != m_reinsert.rend(); ++it) {
        Node* node = *it;
        for (int32_t i = 0; i < node->count; ++i) InsertAtLevel({node->Box(i), node->ref[i]}, node->level);
        FreeNode(node);
    }
    if (m_root->level > 0 && m_root->count == 1) {
        Node* old = m_root;
        m_root = old->ref[0].child;
        m_root->parent = nullptr;
        FreeNode(old);
    }
    return true;
}

void RTree::Move(CInstance* instance, const CollisionBox& box) {
    Node* leaf;
    int32_t index;
    if (FindEntry(instance, &leaf, &index) && MoveWithinLeaf(leaf, index, box)) return;
    Remove(instance);
    Insert(instance, box);
}

namespace {

bool SameBits(const CollisionBox& a, const CollisionBox& b) {
    return std::bit_cast<uint32_t>(a.minX) == std::bit_cast<uint32_t>(b.minX) &&
           std::bit_cast<uint32_t>(a.minY) == std::bit_cast<uint32_t>(b.minY) &&
           std::bit_cast<uint32_t>(a.maxX) == std::bit_cast<uint32_t>(b.maxX) &&
           std::bit_cast<uint32_t>(a.maxY) == std::bit_cast<uint32_t>(b.maxY);
}

bool SameNumbers(const CollisionBox& a, const CollisionBox& b) {
    return a.minX == b.minX && a.minY == b.minY && a.maxX == b.maxX && a.maxY == b.maxY;
}

// Whether insertion, choosing among the first count lanes for the box b,
// takes lane `mine` when that lane holds mineBox: no other lane has a smaller
// key, nor an equal one before it. The other lanes' keys are worked out as
// InsertionKey does, all at once; the vector operations round exactly as the
// scalar ones (maxps and minps take their operands in the order that gives
// std::max's and std::min's answers on ties and NaNs).
#if defined(__SSE2__)
inline bool RanksFirst(const float* minX, const float* minY, const float* maxX, const float* maxY, int32_t count,
                       int32_t mine, const CollisionBox& mineBox, const CollisionBox& b) {
    const uint64_t key = InsertionKey(mineBox, b);
    // Signed compares order the keys' unsigned halves once the top bits are flipped.
    const __m128i flip = _mm_set1_epi32(int32_t(0x80000000u));
    const __m128i mineGrowth = _mm_set1_epi32(int32_t(uint32_t(key >> 32) ^ 0x80000000u));
    const __m128i mineArea = _mm_set1_epi32(int32_t(uint32_t(key) ^ 0x80000000u));
    const __m128 zero = _mm_setzero_ps();
    const __m128 bMinX = _mm_set1_ps(b.minX), bMinY = _mm_set1_ps(b.minY);
    const __m128 bMaxX = _mm_set1_ps(b.maxX), bMaxY = _mm_set1_ps(b.maxY);
    const __m128i lane = _mm_set_epi32(3, 2, 1, 0);
    uint32_t beaten = 0;
    for (int h = 0; h < 2; ++h) {
        const __m128 x0 = _mm_load_ps(minX + 4 * h), y0 = _mm_load_ps(minY + 4 * h);
        const __m128 x1 = _mm_load_ps(maxX + 4 * h), y1 = _mm_load_ps(maxY + 4 * h);
        const __m128 area = _mm_add_ps(_mm_mul_ps(_mm_sub_ps(x1, x0), _mm_sub_ps(y1, y0)), zero);
        const __m128 w = _mm_sub_ps(_mm_max_ps(bMaxX, x1), _mm_min_ps(bMinX, x0));
        const __m128 t = _mm_sub_ps(_mm_max_ps(bMaxY, y1), _mm_min_ps(bMinY, y0));
        const __m128 growth = _mm_add_ps(_mm_sub_ps(_mm_mul_ps(w, t), area), zero);
        const __m128i g = _mm_xor_si128(_mm_castps_si128(growth), flip);
        const __m128i a = _mm_xor_si128(_mm_castps_si128(area), flip);
        const __m128i gEqual = _mm_cmpeq_epi32(g, mineGrowth);
        const __m128i less =
            _mm_or_si128(_mm_cmplt_epi32(g, mineGrowth), _mm_and_si128(gEqual, _mm_cmplt_epi32(a, mineArea)));
        const __m128i equal = _mm_and_si128(gEqual, _mm_cmpeq_epi32(a, mineArea));
        const __m128i earlier = _mm_cmplt_epi32(_mm_add_epi32(lane, _mm_set1_epi32(4 * h)), _mm_set1_epi32(mine));
        beaten |= uint32_t(_mm_movemask_ps(_mm_castsi128_ps(_mm_or_si128(less, _mm_and_si128(equal, earlier)))))
                  << (4 * h);
    }
    // Only the other lanes in use count (lane `mine` still holds the box it
    // had before the entry went).
    return (beaten & ((1u << count) - 1) & ~(1u << mine)) == 0;
}
#else
inline bool RanksFirst(const float* minX, const float* minY, const float* maxX, const float* maxY, int32_t count,
                       int32_t mine, const CollisionBox& mineBox, const CollisionBox& b) {
    const uint64_t key = InsertionKey(mineBox, b);
    for (int32_t j = 0; j < count; ++j) {
        if (j == mine) continue;
        const uint64_t other = InsertionKey({minX[j], minY[j], maxX[j], maxY[j]}, b);
        if (other < key || (other == key && j < mine)) return false;
    }
    return true;
}
#endif

// RanksFirst on all eight lanes at once (see LanesOverlappingWide): the
// same operations in the same order on the same operands. Lane `mine` takes
// mineBox first, so its key comes out of the same vector operations as the
// others' instead of a scalar pass of its own.
[[gnu::always_inline]] inline bool RanksFirstWide(const float* minX, const float* minY, const float* maxX,
                                                  const float* maxY, int32_t count, int32_t mine,
                                                  const CollisionBox& mineBox, const CollisionBox& b) {
    LaneFloats x0, y0, x1, y1;
    LoadLanes(x0, minX), LoadLanes(y0, minY), LoadLanes(x1, maxX), LoadLanes(y1, maxY);
    const LaneInts none{};
    const LaneInts lane{0, 1, 2, 3, 4, 5, 6, 7};
    const LaneInts mineLanes = mine + none;
    const LaneInts isMine = lane == mineLanes;
    x0 = isMine ? ORVENA_EVERY_LANE(mineBox.minX) : x0;
    y0 = isMine ? ORVENA_EVERY_LANE(mineBox.minY) : y0;
    x1 = isMine ? ORVENA_EVERY_LANE(mineBox.maxX) : x1;
    y1 = isMine ? ORVENA_EVERY_LANE(mineBox.maxY) : y1;
    LaneFloats area, growth;
    AreasAndGrowths(x0, y0, x1, y1, b, area, growth);
    // Signed compares order the keys' unsigned halves once the top bits are flipped.
    const LaneInts flip = int32_t(0x80000000u) + none;
    // A cast between vector types of one size keeps the bits.
    const LaneInts g = (LaneInts)growth ^ flip, a = (LaneInts)area ^ flip;
    const LaneInts mineGrowth = __builtin_shuffle(g, mineLanes), mineArea = __builtin_shuffle(a, mineLanes);
    const LaneInts gEqual = g == mineGrowth;
    const LaneInts beaten = (g < mineGrowth) | (gEqual & (a < mineArea)) | (gEqual & (a == mineArea) & (lane < mineLanes));
    // Only the other lanes in use count.
    const LaneInts hit = beaten & (lane < count) & ~isMine;
    return LaneBits(hit) == 0;
}

}  // namespace

// Remove then Insert, worked out before anything changes. While the leaf
// keeps its minimum, the removal only shrinks the boxes on the entry's path
// (climbing until a cover stays what it was), and the insertion then ranks
// each node's branches against those shrunk boxes. When every rank on the
// way down picks the path again, the two together leave the entry at the end
// of its own leaf (the leaf's last entry in its old place) and each box on
// the path the cover of the new box and the shrunk one, which is what is
// written here, bit for bit. Otherwise nothing changes and false sends the
// caller to Remove and Insert.
template <bool kWide>
[[gnu::always_inline]] inline bool RTree::MoveWithinLeafWith(Node* leaf, int32_t index, const CollisionBox& box) {
    if (leaf != m_root && leaf->count - 1 < kMinBranches) return false;
    constexpr int32_t kMaxDepth = 32;
    Node* path[kMaxDepth];          // path[k]: the node k levels above the leaf
    int32_t lane[kMaxDepth];        // lane[k]: the branch of path[k] that holds path[k - 1]
    CollisionBox after[kMaxDepth];  // after[k]: that branch's box once the entry is out
    // Covers are folded lane by lane from the first, as NodeCover folds them:
    // the order decides which of two equal zeros (or of NaNs) a cover keeps,
    // and that too must come out the same. Empty lanes change no cover.
    auto fold = [](CollisionBox& cover, const CollisionBox& b) {
        cover.minX = std::min(cover.minX, b.minX), cover.minY = std::min(cover.minY, b.minY);
        cover.maxX = std::max(cover.maxX, b.maxX), cover.maxY = std::max(cover.maxY, b.maxY);
    };
    // The leaf as the removal leaves it: its last entry in the entry's place.
    const int32_t last = leaf->count - 1;
    CollisionBox cover = last == 0 ? CollisionBox{kInf, kInf, -kInf, -kInf} : leaf->Box(index == 0 ? last : 0);
    for (int32_t i = 1; i < last; ++i) fold(cover, leaf->Box(i == index ? last : i));
    int32_t depth = 0;
    bool climbing = true;
    // At each node the path's branch must rank first. A move that leaves its
    // leaf mostly fails near the leaf, so each node is asked as soon as its
    // box is known, before the climb works out the boxes further up.
    for (Node* node = leaf; node != m_root; node = node->parent) {
        if (++depth == kMaxDepth) return false;
        Node* parent = node->parent;
        const int32_t i = node->slot;
        path[depth] = parent;
        lane[depth] = i;
        // The removal stops climbing where a cover stays what it was.
        if (climbing && SameNumbers(cover, parent->Box(i))) climbing = false;
        after[depth] = climbing ? cover : parent->Box(i);
        bool first;
        if constexpr (kWide)
            first = RanksFirstWide(parent->minX, parent->minY, parent->maxX, parent->maxY, parent->count, i,
                                   after[depth], box);
        else
            first = RanksFirst(parent->minX, parent->minY, parent->maxX, parent->maxY, parent->count, i, after[depth],
                               box);
        if (!first) return false;
        if (!climbing) continue;
        CollisionBox up = i == 0 ? cover : parent->Box(0);
        for (int32_t j = 1; j < parent->count; ++j) fold(up, j == i ? cover : parent->Box(j));
        cover = up;
    }
    for (int32_t k = depth; k >= 1; --k) {
        const CollisionBox grown = Combine(box, after[k]);
        if (!SameBits(grown, path[k]->Box(lane[k]))) path[k]->SetBox(lane[k], grown);
    }
    const Ref moving = leaf->ref[index];
    if (index != last) {
        leaf->SetBox(index, leaf->Box(last));
        leaf->ref[index] = leaf->ref[last];
        LinkBack(leaf, index);
    }
    leaf->SetBox(last, box);
    leaf->ref[last] = moving;
    LinkBack(leaf, last);
    return true;
}

bool RTree::MoveWithinLeaf(Node* leaf, int32_t index, const CollisionBox& box) {
    return g_wideLanes ? MoveWithinLeafWide(leaf, index, box) : MoveWithinLeafWith<false>(leaf, index, box);
}

ORVENA_WIDE_LANES bool RTree::MoveWithinLeafWide(Node* leaf, int32_t index, const CollisionBox& box) {
    return MoveWithinLeafWith<true>(leaf, index, box);
}

// Lanes is the set of a node's branches to follow, in branch order.
template <class Lanes>
[[gnu::always_inline]] inline bool RTree::SearchNode(const Node* node, const Lanes& lanesOf, Visit visit,
                                                     void* context) const {
    // Depth first, branches in order, with one frame per level on a stack of
    // our own: the branches still to follow of each node on the way down.
    struct Frame {
        const Node* node;
        uint32_t lanes;
    };
    Frame stack[64];
    int32_t top = -1;
    auto enter = [&](const Node* n) __attribute__((always_inline)) {
        uint32_t lanes = lanesOf(n);
        // A node with one branch to follow hands the walk to it without a
        // frame of its own, as most nodes on a search's way down do.
        while (n->level > 0 && lanes && !(lanes & (lanes - 1))) {
            n = n->ref[__builtin_ctz(lanes)].child;
            lanes = lanesOf(n);
        }
        if (n->level == 0) {
            for (uint32_t l = lanes; l; l &= l - 1)
                if (!visit(n->ref[__builtin_ctz(l)].instance, context)) return false;
            return true;
        }
        if (lanes) stack[++top] = {n, lanes};
        return true;
    };
    if (!enter(node)) return false;
    while (top >= 0) {
        Frame& frame = stack[top];
        if (!frame.lanes) {
            --top;
            continue;
        }
        const Node* child = frame.node->ref[__builtin_ctz(frame.lanes)].child;
        frame.lanes &= frame.lanes - 1;
        if (!enter(child)) return false;
    }
    return true;
}

bool RTree::Search(const CollisionBox& box, Visit visit, void* context) const {
    if (g_wideLanes) return SearchWide(box, visit, context);
    return SearchNode(
        m_root,
        [&box](const Node* node) __attribute__((always_inline)) { return LanesOverlapping(node->minX, node->minY, node->maxX, node->maxY, box); },
        visit, context);
}

ORVENA_WIDE_LANES bool RTree::SearchWide(const CollisionBox& box, Visit visit, void* context) const {
    return SearchNode(
        m_root,
        [&box](const Node* node) __attribute__((always_inline)) { return LanesOverlappingWide(node->minX, node->minY, node->maxX, node->maxY, box); },
        visit, context);
}

// Each walk is Search's depth-first walk taken one node at a time: a frame
// keeps a node's branches still to follow (never none), and the next node
// to test is the first branch of the last node tested, or else the next
// branch of the innermost frame.
template <class Lanes>
[[gnu::always_inline]] inline void RTree::SearchBatchWith(const CollisionBox* boxes, int32_t count,
                                                          std::vector<CInstance*>* found,
                                                          const Lanes& lanesOf) const {
    struct Frame {
        const Node* node;
        uint32_t lanes;
    };
    struct Walk {
        const Node* next;
        int32_t top;
        Frame stack[64];
    };
    Walk walks[kMaxBatch];
    if (count > kMaxBatch) count = kMaxBatch;
    for (int32_t k = 0; k < count; ++k) {
        found[k].clear();
        walks[k].next = m_root;
        walks[k].top = -1;
    }
    for (int32_t walking = count; walking > 0;) {
        for (int32_t k = 0; k < count; ++k) {
            Walk& walk = walks[k];
            const Node* node = walk.next;
            if (!node) continue;
            uint32_t lanes = lanesOf(node, boxes[k]);
            if (node->level == 0) {
                for (uint32_t l = lanes; l; l &= l - 1) found[k].push_back(node->ref[__builtin_ctz(l)].instance);
                lanes = 0;
            }
            if (lanes) {
                if (const uint32_t rest = lanes & (lanes - 1)) walk.stack[++walk.top] = {node, rest};
                walk.next = node->ref[__builtin_ctz(lanes)].child;
                continue;
            }
            if (walk.top < 0) {
                walk.next = nullptr;
                --walking;
                continue;
            }
            Frame& frame = walk.stack[walk.top];
            walk.next = frame.node->ref[__builtin_ctz(frame.lanes)].child;
            frame.lanes &= frame.lanes - 1;
            if (!frame.lanes) --walk.top;
        }
    }
}

void RTree::SearchBatch(const CollisionBox* boxes, int32_t count, std::vector<CInstance*>* found) const {
    if (g_wideLanes) return SearchBatchWide(boxes, count, found);
    SearchBatchWith(boxes, count, found, [](const Node* node, const CollisionBox& box) __attribute__((always_inline)) {
        return LanesOverlapping(node->minX, node->minY, node->maxX, node->maxY, box);
    });
}

ORVENA_WIDE_LANES void RTree::SearchBatchWide(const CollisionBox* boxes, int32_t count,
                                              std::vector<CInstance*>* found) const {
    SearchBatchWith(boxes, count, found, [](const Node* node, const CollisionBox& box) __attribute__((always_inline)) {
        return LanesOverlappingWide(node->minX, node->minY, node->maxX, node->maxY, box);
    });
}

bool RTree::SearchWith(BoxTest test, const void* shape, Visit visit, void* context) const {
    return SearchNode(
        m_root,
        [test, shape](const Node* node) {
            uint32_t lanes = 0;
            for (int32_t i = 0; i < node->count; ++i) lanes |= uint32_t(test(node->Box(i), shape)) << i;
            return lanes;
        },
        visit, context);
}

CollisionBox RTree::Cover() const {
    if (m_root->count == 0) return {0, 0, 0, 0};
    return NodeCover(m_root);
}

int32_t RTree::Height() const {
    return m_root->level;
}

int32_t RTree::Count() const {
    return m_count;
}
