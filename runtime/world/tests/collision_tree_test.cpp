// The collision tree against a plain list of boxes: whatever sequence of
// insertions, moves and removals, a search finds exactly the entries whose
// boxes overlap (closed boxes), and the tree grows and shrinks by levels.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <map>
#include <random>
#include <set>
#include <vector>

#include "runtime/world/collision_tree.h"

namespace {

// Entries are never dereferenced: any distinct pointer stands for an
// instance, and its leaf slot is kept in a table by its number.
constexpr uintptr_t kItems = 1024;
void* g_leafOf[kItems];

CInstance* Item(uintptr_t n) {
    return reinterpret_cast<CInstance*>(n * 16 + 16);
}

void** LeafOf(CInstance* item) {
    return &g_leafOf[(reinterpret_cast<uintptr_t>(item) - 16) / 16];
}

// A tree whose entries are all in no tree yet.
RTree MakeTree(int32_t nodesPerBlock) {
    std::fill(std::begin(g_leafOf), std::end(g_leafOf), nullptr);
    return RTree(nodesPerBlock, LeafOf);
}

std::set<CInstance*> Found(const RTree& tree, const CollisionBox& box) {
    std::set<CInstance*> out;
    tree.Search(
        box,
        [](CInstance* i, void* c) {
            EXPECT_TRUE(static_cast<std::set<CInstance*>*>(c)->insert(i).second) << "an entry was visited twice";
            return true;
        },
        &out);
    return out;
}

std::set<CInstance*> Brute(const std::map<CInstance*, CollisionBox>& boxes, const CollisionBox& box) {
    std::set<CInstance*> out;
    for (const auto& [item, b] : boxes)
        if (CollisionBox_Overlap(b, box)) out.insert(item);
    return out;
}

CollisionBox RandomBox(std::mt19937& rng, float world) {
    std::uniform_real_distribution<float> pos(0, world), size(0, 40);
    float x = pos(rng), y = pos(rng);
    return {x, y, x + size(rng), y + size(rng)};
}

TEST(CollisionTreeTest, SearchesAgreeWithEveryBoxTestedThroughInsertsMovesAndRemovals) {
    std::mt19937 rng(1234);
    RTree tree = MakeTree(8);  // small blocks: nodes come from many blocks and the free list
    std::map<CInstance*, CollisionBox> boxes;
    for (uintptr_t n = 0; n < 600; ++n) {
        CollisionBox b = RandomBox(rng, 1000);
        tree.Insert(Item(n), b);
        boxes[Item(n)] = b;
    }
    std::uniform_int_distribution<uintptr_t> pick(0, 599);
    for (int round = 0; round < 2000; ++round) {
        CInstance* item = Item(pick(rng));
        auto it = boxes.find(item);
        if (it == boxes.end()) {
            CollisionBox b = RandomBox(rng, 1000);
            tree.Insert(item, b);
            boxes[item] = b;
        } else if (round % 3 == 0) {
            ASSERT_TRUE(tree.Remove(item));
            EXPECT_EQ(*LeafOf(item), nullptr);
            boxes.erase(it);
        } else {
            ASSERT_TRUE(tree.Remove(item));
            it->second = RandomBox(rng, 1000);
            tree.Insert(item, it->second);
        }
        // Splits, removals and re-filed nodes move entries between leaves:
        // a leaf slot left behind shows as a removal that fails or an entry
        // that a search no longer finds.
        if (round % 10 == 0) {
            CollisionBox query = RandomBox(rng, 1000);
            query.maxX += 100, query.maxY += 100;
            ASSERT_EQ(Found(tree, query), Brute(boxes, query)) << "round " << round;
        }
    }
    EXPECT_EQ(tree.Count(), int32_t(boxes.size()));
    EXPECT_EQ(Found(tree, {-1, -1, 2000, 2000}).size(), boxes.size());
}

TEST(CollisionTreeTest, BoxesSharingOnlyAnEdgeOrACornerOverlap) {
    RTree tree = MakeTree(16);
    tree.Insert(Item(1), {0, 0, 32, 32});
    struct Case {
        CollisionBox query;
        bool found;
    } cases[] = {
        {{32, 0, 64, 32}, true},      // right edge shared
        {{32, 32, 40, 40}, true},     // corner shared
        {{-10, -10, 0, 0}, true},     // the other corner
        {{32.01f, 0, 64, 32}, false}, // apart by a hair
        {{0, 33, 32, 40}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Found(tree, c.query).size(), c.found ? 1u : 0u) << c.query.minX << "," << c.query.minY;
}

// A node's lanes past its count once held entries that have gone; a box over
// the whole plane (an instance scaled to infinity has one) must meet none of
// them, with either lane width.
TEST(CollisionTreeTest, ABoxOverTheWholePlaneFindsEveryEntryAndNothingElse) {
    constexpr float kInf = std::numeric_limits<float>::infinity();
    const bool was = RTree::UseWideLanes(false);
    for (bool wide : {false, true}) {
        RTree::UseWideLanes(wide);
        RTree tree = MakeTree(16);
        std::set<CInstance*> kept;
        for (uintptr_t n = 0; n < 40; ++n) {
            const float x = float(n % 8) * 50, y = float(n / 8) * 50;
            tree.Insert(Item(n), {x, y, x + 8, y + 8});
        }
        tree.Insert(Item(40), {-kInf, -kInf, kInf, kInf});
        for (uintptr_t n = 0; n <= 40; ++n)
            if (n % 3 == 0) ASSERT_TRUE(tree.Remove(Item(n)));
            else kept.insert(Item(n));
        EXPECT_EQ(Found(tree, {-kInf, -kInf, kInf, kInf}), kept) << "wide " << wide;
        tree.Insert(Item(41), {-kInf, -kInf, kInf, kInf});
        kept.insert(Item(41));
        EXPECT_EQ(Found(tree, {-kInf, -kInf, kInf, kInf}), kept) << "wide " << wide;
        EXPECT_EQ(Found(tree, {kInf, kInf, kInf, kInf}), (std::set<CInstance*>{Item(40), Item(41)})) << "wide " << wide;
    }
    RTree::UseWideLanes(was);
}

TEST(CollisionTreeTest, TheRootGrowsALevelWhenItSplitsAndShrinksWhenOneChildIsLeft) {
    RTree tree = MakeTree(16);
    for (uintptr_t n = 0; n < 6; ++n) tree.Insert(Item(n), {float(n) * 10, 0, float(n) * 10 + 5, 5});
    EXPECT_EQ(tree.Height(), 0) << "six entries fit one leaf";
    tree.Insert(Item(6), {60, 0, 65, 5});
    EXPECT_EQ(tree.Height(), 1) << "the seventh splits the leaf and the root grows";
    for (uintptr_t n = 0; n < 4; ++n) ASSERT_TRUE(tree.Remove(Item(n)));
    // Three entries cannot fill two leaves of at least two: the root's one
    // child took its place, and every entry is still found.
    EXPECT_EQ(tree.Height(), 0);
    EXPECT_EQ(Found(tree, {0, 0, 100, 5}), (std::set<CInstance*>{Item(4), Item(5), Item(6)}));
}

TEST(CollisionTreeTest, RemovingAnEntryTwiceOrOneNeverInsertedChangesNothing) {
    RTree tree = MakeTree(16);
    for (uintptr_t n = 0; n < 40; ++n) tree.Insert(Item(n), {float(n) * 10, 0, float(n) * 10 + 5, 5});
    EXPECT_FALSE(tree.Remove(Item(99))) << "an item never inserted";
    EXPECT_EQ(tree.Count(), 40);
    EXPECT_TRUE(tree.Remove(Item(3)));
    EXPECT_FALSE(tree.Remove(Item(3))) << "already taken out";
    EXPECT_EQ(tree.Count(), 39);
    EXPECT_EQ(Found(tree, {30, 0, 35, 5}).size(), 0u);
    EXPECT_EQ(Found(tree, {0, 0, 400, 5}).size(), 39u);
}

TEST(CollisionTreeTest, AVisitThatAnswersFalseStopsTheWholeSearch) {
    RTree tree = MakeTree(16);
    for (uintptr_t n = 0; n < 100; ++n) tree.Insert(Item(n), {0, 0, 10, 10});
    int visits = 0;
    bool completed = tree.Search(
        {0, 0, 1, 1}, [](CInstance*, void* c) { return ++*static_cast<int*>(c) < 3; }, &visits);
    EXPECT_FALSE(completed);
    EXPECT_EQ(visits, 3);
}

std::vector<CInstance*> InOrder(const RTree& tree, const CollisionBox& box) {
    std::vector<CInstance*> out;
    tree.Search(
        box,
        [](CInstance* i, void* c) {
            static_cast<std::vector<CInstance*>*>(c)->push_back(i);
            return true;
        },
        &out);
    return out;
}

// Searching boxes together gives each box what searching it alone gives, in
// the same order, with either lane width: boxes that find nothing, one box,
// the whole plane, and walks of very different lengths side by side.
TEST(CollisionTreeTest, SearchingBoxesTogetherFindsForEachWhatItsOwnSearchFindsInTheSameOrder) {
    std::mt19937 rng(99);
    RTree tree = MakeTree(8);
    for (uintptr_t n = 0; n < 700; ++n) tree.Insert(Item(n), RandomBox(rng, 1000));
    for (uintptr_t n = 0; n < 700; n += 3) tree.Move(Item(n), RandomBox(rng, 1000));
    const CollisionBox nothing{5000, 5000, 5001, 5001}, plane{-1e30f, -1e30f, 1e30f, 1e30f};
    std::vector<std::vector<CollisionBox>> batches = {{plane}, {nothing, plane}, {plane, nothing}, {nothing, nothing}};
    for (int i = 0; i < 200; ++i) {
        CollisionBox a = RandomBox(rng, 1000), b = RandomBox(rng, 1000);
        b.maxX += float(i), b.maxY += float(i);
        batches.push_back({a, b});
        batches.push_back({a});
    }
    const bool was = RTree::UseWideLanes(false);
    for (bool wide : {false, true}) {
        RTree::UseWideLanes(wide);
        std::vector<CInstance*> found[RTree::kMaxBatch];
        found[0] = {Item(1)};  // the lists are cleared first: the first batch would find it twice
        for (const auto& boxes : batches) {
            tree.SearchBatch(boxes.data(), int32_t(boxes.size()), found);
            for (size_t k = 0; k < boxes.size(); ++k)
                ASSERT_EQ(found[k], InOrder(tree, boxes[k])) << "wide " << wide << ", box " << k << " of "
                                                              << boxes.size();
        }
    }
    RTree::UseWideLanes(was);
}

// The collision pass reports touching pairs in the order the tree's search
// gives them, so the shape the tree takes from a sequence of changes is what
// users see as the order of collision events: it is fixed by the insertion,
// split and removal rules with their tie rules, and no speed-up may change it.
// The digest folds in every search result in order after a fixed sequence of
// insertions, moves (remove, then insert) and removals; it was taken from the
// tree as the rules describe it. Boxes come from the generator's raw numbers,
// not from a distribution, so the sequence is the same with every library.
// Move must leave the tree exactly as Remove then Insert do, so the sequence
// runs both ways and gives the same digest.
uint64_t DigestOfFixedChanges(bool move) {
    std::mt19937 rng(20261218);
    auto coordinate = [&rng](uint32_t range) { return float(rng() % (range * 4)) / 4.0f; };
    auto box = [&]() {
        const float x = coordinate(1000), y = coordinate(1000);
        return CollisionBox{x, y, x + coordinate(40), y + coordinate(40)};
    };
    RTree tree = MakeTree(8);
    std::vector<bool> in(700, false);
    std::vector<CollisionBox> boxes(700);
    for (uintptr_t n = 0; n < 700; ++n) tree.Insert(Item(n), boxes[n] = box()), in[n] = true;
    uint64_t digest = 1469598103934665603ull;
    auto fold = [&digest](uint64_t value) { digest = (digest ^ value) * 1099511628211ull; };
    auto searchAll = [&](const CollisionBox& query) {
        fold(0xFFFF);
        tree.Search(
            query,
            [](CInstance* i, void* c) {
                (*static_cast<decltype(fold)*>(c))(reinterpret_cast<uintptr_t>(i));
                return true;
            },
            &fold);
    };
    for (int round = 0; round < 6000; ++round) {
        const uintptr_t n = rng() % 700;
        if (!in[n]) {
            tree.Insert(Item(n), boxes[n] = box()), in[n] = true;
        } else if (rng() % 4 == 0) {
            EXPECT_TRUE(tree.Remove(Item(n)));
            in[n] = false;
        } else {
            // Mostly a small step, as moving instances make; now and then a jump.
            CollisionBox& b = boxes[n];
            if (rng() % 8 == 0) {
                b = box();
            } else {
                const float dx = coordinate(6) - 3, dy = coordinate(6) - 3;
                b = {b.minX + dx, b.minY + dy, b.maxX + dx, b.maxY + dy};
            }
            if (move) {
                tree.Move(Item(n), b);
            } else {
                EXPECT_TRUE(tree.Remove(Item(n)));
                tree.Insert(Item(n), b);
            }
        }
        if (round % 50 == 0) {
            CollisionBox query = box();
            query.maxX += 60, query.maxY += 60;
            searchAll(query);
        }
    }
    searchAll({-1, -1, 2000, 2000});
    fold(uint64_t(tree.Height()) << 32 | uint32_t(tree.Count()));
    return digest;
}

// Moves and searches test a node's lanes four at a time or, where the
// processor has 256-bit vectors, all eight at once: both give that digest.
TEST(CollisionTreeTest, TheSameChangesGiveTheSameTreeAndTheSameOrderOfResults) {
    const bool was = RTree::UseWideLanes(false);
    for (bool wide : {false, true}) {
        RTree::UseWideLanes(wide);
        EXPECT_EQ(DigestOfFixedChanges(false), 15192468167528073357ull) << "removing and inserting, wide " << wide;
        EXPECT_EQ(DigestOfFixedChanges(true), 15192468167528073357ull) << "moving, wide " << wide;
    }
    RTree::UseWideLanes(was);
}

}  // namespace
