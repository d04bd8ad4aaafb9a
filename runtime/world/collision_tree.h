// The collision tree: a two-dimensional R-tree over float boxes whose leaf
// entries are instances. The collision pass and the collision queries ask it
// which instances' boxes overlap a box or a line, so they only test pairs
// that can touch.
//
// Invariants:
//  - Every node holds at most kMaxBranches branches and, except the root, at
//    least kMinBranches; a leaf is at level 0 and a node's parent one level up.
//  - A branch's box is the cover of the boxes below it: no larger, as an
//    insertion grows only the boxes on its path and a removal shrinks them.
//  - Boxes are closed: two boxes that share only an edge or a corner overlap.
//  - Every entry's leaf slot names the leaf that holds it and the branch it
//    is in (null when it is in no tree), and every node but the root names
//    its parent and the branch of the parent that holds it.
//  - Nodes come from blocks that live as long as the tree; removed nodes go
//    back to a free list, so a step that moves instances allocates nothing.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

class CInstance;

struct CollisionBox {
    float minX, minY, maxX, maxY;
};

// Evaluated without branches: tree walks test many boxes whose answers no
// predictor can guess.
inline bool CollisionBox_Overlap(const CollisionBox& a, const CollisionBox& b) {
    return bool(int(a.minX <= b.maxX) & int(b.minX <= a.maxX) & int(a.minY <= b.maxY) & int(b.minY <= a.maxY));
}

class RTree {
public:
    static constexpr int32_t kMaxBranches = 6;
    static constexpr int32_t kMinBranches = 2;

    // Where the tree keeps, for an entry, the leaf that holds it: removal
    // goes from there up to the root instead of searching for the entry.
    using LeafSlot = void** (*)(CInstance* instance);

    RTree(int32_t nodesPerBlock, LeafSlot leafSlot);
    virtual ~RTree();
    RTree(const RTree&) = delete;
    RTree& operator=(const RTree&) = delete;

    void Insert(CInstance* instance, const CollisionBox& box);
    // Removes the instance's entry; false (nothing changed) when its leaf
    // slot names no leaf of this tree that holds it.
    bool Remove(CInstance* instance);
    // Re-files the instance with a new box: the tree ends exactly as Remove
    // then Insert leave it, but an entry that would come back to its own leaf
    // is moved within the leaf without taking the tree apart.
    void Move(CInstance* instance, const CollisionBox& box);
    // A visit answers false to stop the whole search.
    using Visit = bool (*)(CInstance* instance, void* context);
    // Visits the leaf entries whose boxes overlap the box, in branch order;
    // answers false when a visit stopped it.
    bool Search(const CollisionBox& box, Visit visit, void* context) const;
    // Search for up to kMaxBatch boxes at once: each box's entries go to its
    // own list (cleared first) in the order Search visits them for that box
    // alone. The walks take turns node by node: a walk waits at every level
    // for the node's memory and for its own test before it knows where to go
    // next, and the waits of two walks overlap. (A third walk gained nothing
    // measurable: the walks' branches then mispredict more.)
    static constexpr int32_t kMaxBatch = 2;
    void SearchBatch(const CollisionBox* boxes, int32_t count, std::vector<CInstance*>* found) const;
    // The same walk with any test of boxes (a line, for instance).
    using BoxTest = bool (*)(const CollisionBox& box, const void* shape);
    bool SearchWith(BoxTest test, const void* shape, Visit visit, void* context) const;
    // The box that covers every entry (all 0 when empty).
    CollisionBox Cover() const;
    // Whether moves and searches test all eight lanes of a node at once (on
    // processors with 256-bit vectors) or four at a time; both give the same
    // answers bit for bit. Asking for wide lanes where there are none keeps
    // them narrow. Answers what it was before.
    static bool UseWideLanes(bool wide);
    // The root's level: 0 while all entries fit in one leaf.
    int32_t Height() const;
    int32_t Count() const;

private:
    // A node keeps its branches' boxes by coordinate, one lane per branch,
    // so one pass of vector compares tests every branch; lanes at and past
    // count hold NaN, which no comparison accepts: they overlap no box (the
    // empty box from +inf to -inf would still meet one from -inf to +inf),
    // and a cover folded from a real first lane leaves them out.
    static constexpr int32_t kLanes = 8;
    struct Node;
    union Ref {
        Node* child;
        CInstance* instance;
    };
    struct Branch {
        CollisionBox box;
        Ref ref;
    };
    // 192 bytes on a cache-line boundary: three lines, never four.
    struct alignas(64) Node {
        int32_t count;
        int16_t level;
        // The branch of the parent that holds this node, kept with the
        // parent link: a walk up the tree reads it from the line it is
        // already on instead of searching the parent's branches.
        int16_t slot;
        Node* parent;  // null at the root
        alignas(16) float minX[kLanes];
        alignas(16) float minY[kLanes];
        alignas(16) float maxX[kLanes];
        alignas(16) float maxY[kLanes];
        Ref ref[kMaxBranches];
        CollisionBox Box(int32_t i) const { return {minX[i], minY[i], maxX[i], maxY[i]}; }
        void SetBox(int32_t i, const CollisionBox& b) { minX[i] = b.minX, minY[i] = b.minY, maxX[i] = b.maxX, maxY[i] = b.maxY; }
        void Clear();
    };
    static_assert(sizeof(Node) == 192);

    Node* AllocNode();
    void FreeNode(Node* node);
    // Puts the branch last in the node and points its child or entry back there.
    void Append(Node* node, const Branch& branch);
    void LinkBack(Node* node, int32_t index);
    void InsertAtLevel(const Branch& branch, int32_t level);
    bool InsertInto(Node* node, const Branch& branch, int32_t level, Node** split);
    bool AddBranch(const Branch& branch, Node* node, Node** split);
    void SplitNode(Node* node, const Branch& extra, Node** split);
    // Follows, in branch order, the branches whose bits lanesOf(node) sets.
    template <class Lanes>
    [[gnu::always_inline]] bool SearchNode(const Node* node, const Lanes& lanesOf, Visit visit, void* context) const;
    [[gnu::always_inline]] static CollisionBox NodeCover(const Node* node);
    void DisconnectBranch(Node* node, int32_t index);
    // The leaf that holds the entry and its branch there, or false.
    bool FindEntry(CInstance* instance, Node** leaf, int32_t* index) const;
    bool MoveWithinLeaf(Node* leaf, int32_t index, const CollisionBox& box);
    template <bool kWide>
    [[gnu::always_inline]] bool MoveWithinLeafWith(Node* leaf, int32_t index, const CollisionBox& box);
    bool MoveWithinLeafWide(Node* leaf, int32_t index, const CollisionBox& box);
    bool SearchWide(const CollisionBox& box, Visit visit, void* context) const;
    template <class Lanes>
    [[gnu::always_inline]] void SearchBatchWith(const CollisionBox* boxes, int32_t count,
                                                std::vector<CInstance*>* found, const Lanes& lanesOf) const;
    void SearchBatchWide(const CollisionBox* boxes, int32_t count, std::vector<CInstance*>* found) const;

    int32_t m_nodesPerBlock;
    LeafSlot m_leafSlot;
    std::vector<std::unique_ptr<Node[]>> m_blocks;
    int32_t m_newestSize = 0;
    int32_t m_usedInNewest = 0;
    Node* m_freeList = nullptr;  // linked through ref[0].child
    Node* m_root = nullptr;
    int32_t m_count = 0;
    std::vector<Node*> m_reinsert;  // kept between removals: removing allocates nothing
};
