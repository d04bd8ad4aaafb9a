// The collision tree: Guttman's R-tree with the quadratic split. Choices that
// shape the tree (which branch takes a new box, which entries go together in a
// split) follow fixed tie rules, so the same sequence of changes always gives
// the same tree and the same order of search results.
#include "runtime/world/collision_tree.h"

#include <algorithm>
#include <cmath>

namespace {

CollisionBox Combine(const CollisionBox& a, const CollisionBox& b) {
    return {std::min(a.minX, b.minX), std::min(a.minY, b.minY), std::max(a.maxX, b.maxX), std::max(a.maxY, b.maxY)};
}

float Area(const CollisionBox& b) {
    return (b.maxX - b.minX) * (b.maxY - b.minY);
}

bool Contains(const CollisionBox& outer, const CollisionBox& inner) {
    return bool(int(outer.minX <= inner.minX) & int(outer.minY <= inner.minY) & int(outer.maxX >= inner.maxX) &
                int(outer.maxY >= inner.maxY));
}

}  // namespace

RTree::RTree(int32_t nodesPerBlock) : m_nodesPerBlock(nodesPerBlock < 1 ? 1 : nodesPerBlock) {
    m_root = AllocNode();
    m_root->level = 0;
}

RTree::~RTree() = default;

RTree::Node* RTree::AllocNode() {
    Node* node;
    if (m_freeList) {
        node = m_freeList;
        m_freeList = node->branch[0].child;
    } else {
        if (m_blocks.empty() || m_usedInNewest == m_nodesPerBlock) {
            m_blocks.push_back(std::make_unique<Node[]>(size_t(m_nodesPerBlock)));
            m_usedInNewest = 0;
        }
        node = &m_blocks.back()[size_t(m_usedInNewest++)];
    }
    node->count = 0;
    node->level = -1;
    return node;
}

void RTree::FreeNode(Node* node) {
    node->branch[0].child = m_freeList;
    m_freeList = node;
}

CollisionBox RTree::NodeCover(const Node* node) {
    CollisionBox cover = node->branch[0].box;
    for (int32_t i = 1; i < node->count; ++i) cover = Combine(cover, node->branch[i].box);
    return cover;
}

void RTree::DisconnectBranch(Node* node, int32_t index) {
    node->branch[index] = node->branch[node->count - 1];
    --node->count;
}

void RTree::Insert(CInstance* instance, const CollisionBox& box) {
    Branch branch;
    branch.box = box;
    branch.instance = instance;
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
    old.child = m_root;
    Branch sibling;
    sibling.box = NodeCover(split);
    sibling.child = split;
    root->branch[0] = old;
    root->branch[1] = sibling;
    root->count = 2;
    m_root = root;
}

// True when the node split; *split is then the new sibling.
bool RTree::InsertInto(Node* node, const Branch& branch, int32_t level, Node** split) {
    if (node->level <= level) return AddBranch(branch, node, split);
    // The branch that grows least to take the box; then the smaller; then the earlier.
    int32_t best = 0;
    float bestGrowth = 0, bestArea = 0;
    for (int32_t i = 0; i < node->count; ++i) {
        float area = Area(node->branch[i].box);
        float growth = Area(Combine(branch.box, node->branch[i].box)) - area;
        if (i == 0 || growth < bestGrowth || (growth == bestGrowth && area < bestArea)) {
            best = i, bestGrowth = growth, bestArea = area;
        }
    }
    Node* childSplit = nullptr;
    if (!InsertInto(node->branch[best].child, branch, level, &childSplit)) {
        node->branch[best].box = Combine(branch.box, node->branch[best].box);
        return false;
    }
    node->branch[best].box = NodeCover(node->branch[best].child);
    Branch sibling;
    sibling.box = NodeCover(childSplit);
    sibling.child = childSplit;
    return AddBranch(sibling, node, split);
}

bool RTree::AddBranch(const Branch& branch, Node* node, Node** split) {
    if (node->count < kMaxBranches) {
        node->branch[node->count++] = branch;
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
    for (int32_t i = 0; i < kMaxBranches; ++i) buffer[i] = node->branch[i];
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
    node->count = 0;
    for (int32_t i = 0; i < kTotal; ++i) {
        Node* into = group[i] == 0 ? node : sibling;
        into->branch[into->count++] = buffer[i];
    }
    *split = sibling;
}

bool RTree::Remove(CInstance* instance, const CollisionBox& box) {
    m_reinsert.clear();
    // The box the entry was filed under lies inside every branch above it;
    // a box that is not that one is searched for by overlap.
    if (!RemoveFrom(m_root, instance, box, true) && !RemoveFrom(m_root, instance, box, false)) return false;
    --m_count;
    // The most recently collected node first; each entry goes back at the
    // level it was taken from.
    for (auto it = m_reinsert.rbegin(); it != m_reinsert.rend(); ++it) {
        Node* node = *it;
        for (int32_t i = 0; i < node->count; ++i) InsertAtLevel(node->branch[i], node->level);
        FreeNode(node);
    }
    if (m_root->level > 0 && m_root->count == 1) {
        Node* old = m_root;
        m_root = old->branch[0].child;
        FreeNode(old);
    }
    return true;
}

bool RTree::RemoveFrom(Node* node, CInstance* instance, const CollisionBox& box, bool exact) {
    if (node->level > 0) {
        for (int32_t i = 0; i < node->count; ++i) {
            const CollisionBox& b = node->branch[i].box;
            if (exact ? !Contains(b, box) : !CollisionBox_Overlap(box, b)) continue;
            Node* child = node->branch[i].child;
            if (!RemoveFrom(child, instance, box, exact)) continue;
            if (child->count >= kMinBranches) {
                node->branch[i].box = NodeCover(child);
            } else {
                m_reinsert.push_back(child);
                DisconnectBranch(node, i);
            }
            return true;
        }
        return false;
    }
    for (int32_t i = 0; i < node->count; ++i)
        if (node->branch[i].instance == instance) {
            DisconnectBranch(node, i);
            return true;
        }
    return false;
}

bool RTree::Search(const CollisionBox& box, Visit visit, void* context) const {
    return SearchNode(m_root, [&box](const CollisionBox& b) { return CollisionBox_Overlap(b, box); }, visit, context);
}

bool RTree::SearchWith(BoxTest test, const void* shape, Visit visit, void* context) const {
    return SearchNode(m_root, [test, shape](const CollisionBox& b) { return test(b, shape); }, visit, context);
}

template <class Test>
bool RTree::SearchNode(const Node* node, const Test& test, Visit visit, void* context) const {
    for (int32_t i = 0; i < node->count; ++i) {
        const Branch& b = node->branch[i];
        if (!test(b.box)) continue;
        if (node->level > 0) {
            if (!SearchNode(b.child, test, visit, context)) return false;
        } else if (!visit(b.instance, context)) {
            return false;
        }
    }
    return true;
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
