// The palette's construct items and function group buttons as a student
// sees them: each shows in words what it inserts or which group it opens,
// dark letters on its plate, whole inside it, and no two alike.
#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

#include "app/program/tests/realwindow/real_window.h"

namespace {

struct Item {
    const char* name;
    int x, y, width, height;  // in the room; the items stand at scale 1
    int wordsTop;             // the first row of the item that holds its words
    int corner;               // the radius of the plate's rounded corners
};

// Where the constructs' icon (370, 23) lays out its six items.
constexpr Item kConstructs[] = {
    {"INIZIA / CICLO CONTINUO", 120, 128, 280, 280, 0, 0},
    {"aumenta", 95, 423, 280, 70, 0, 0},
    {"diminuisci", 95, 508, 280, 70, 0, 0},
    {"ripeti per", 420, 128, 250, 160, 0, 0},
    {"ripeti finche", 420, 298, 250, 160, 0, 0},
    {"se", 420, 468, 250, 160, 0, 0},
};
// Where the functions' icon (410, 23) lays out its six group buttons, two
// columns of three; a button's name stands under its picture.
constexpr Item kGroups[] = {
    {"group 0", 330, 81, 80, 95, 47, 8},  {"group 1", 415, 81, 80, 95, 47, 8},  {"group 2", 330, 182, 80, 95, 47, 8},
    {"group 3", 415, 182, 80, 95, 47, 8}, {"group 4", 330, 283, 80, 95, 47, 8}, {"group 5", 415, 283, 80, 95, 47, 8},
};

int Luma(uint32_t c) { return (299 * int(c >> 16) + 587 * int((c >> 8) & 0xFF) + 114 * int(c & 0xFF)) / 1000; }

// The marks an item shows: the pixels inside its rim plainly darker than
// its plate (read just inside the rim), from `wordsTop` down, its rounded
// corners left out.
struct Marks {
    int width = 0, height = 0;
    std::vector<bool> ink;
    int count = 0;
    int nearRim = 0;  // ink within 3 pixels of the rim: words cut by the plate's edge
    int pieces = 0;   // separate marks (8-connected): letters, not a bar or a dot
};

Marks MarksOf(const RwImage& shot, const Item& item) {
    constexpr int kRim = 3;
    Marks m;
    m.width = item.width - 2 * kRim;
    m.height = item.height - 2 * kRim - item.wordsTop;
    const int left = item.x + kRim, top = item.y + kRim + item.wordsTop;
    const int plate = Luma(shot.Pixel(item.x + kRim + 1, item.y + item.height / 2));
    m.ink.assign(size_t(m.width) * m.height, false);
    for (int j = 0; j < m.height; ++j)
        for (int i = 0; i < m.width; ++i) {
            const int fromSide = std::min(i, m.width - 1 - i), fromEnd = std::min(j + item.wordsTop, m.height - 1 - j);
            if (fromSide + kRim < item.corner && fromEnd + kRim < item.corner) continue;
            if (Luma(shot.Pixel(left + i, top + j)) > plate - 80) continue;
            m.ink[size_t(j) * m.width + i] = true;
            ++m.count;
            if (i < 3 || i >= m.width - 3 || j >= m.height - 3 || (item.wordsTop == 0 && j < 3)) ++m.nearRim;
        }
    std::vector<bool> seen(m.ink.size(), false);
    std::vector<int> stack;
    for (size_t k = 0; k < m.ink.size(); ++k) {
        if (!m.ink[k] || seen[k]) continue;
        ++m.pieces;
        seen[k] = true;
        stack.push_back(int(k));
        while (!stack.empty()) {
            const int at = stack.back();
            stack.pop_back();
            const int i = at % m.width, j = at / m.width;
            for (int dj = -1; dj <= 1; ++dj)
                for (int di = -1; di <= 1; ++di) {
                    const int ni = i + di, nj = j + dj;
                    if (ni < 0 || nj < 0 || ni >= m.width || nj >= m.height) continue;
                    const size_t n = size_t(nj) * m.width + ni;
                    if (m.ink[n] && !seen[n]) seen[n] = true, stack.push_back(int(n));
                }
        }
    }
    return m;
}

// The share of the two items' ink (laid top-left on top-left) that only one
// of them has.
double Unlike(const Marks& a, const Marks& b) {
    int differ = 0, either = 0;
    for (int j = 0; j < std::max(a.height, b.height); ++j)
        for (int i = 0; i < std::max(a.width, b.width); ++i) {
            const bool x = i < a.width && j < a.height && a.ink[size_t(j) * a.width + i];
            const bool y = i < b.width && j < b.height && b.ink[size_t(j) * b.width + i];
            differ += x != y;
            either += x || y;
        }
    return either ? double(differ) / either : 0;
}

// Each item shows words: several dark letters (the old pictures had only
// white bars, a diamond or dots), none run into the rim, and every item's
// words unlike every other's.
void ExpectWordsInEach(const RwImage& shot, const Item* items, size_t count, int letters) {
    std::vector<Marks> marks;
    for (size_t k = 0; k < count; ++k) {
        marks.push_back(MarksOf(shot, items[k]));
        const Marks& m = marks.back();
        EXPECT_GE(m.pieces, letters) << items[k].name << ": separate dark marks";
        EXPECT_GE(m.count, 15 * m.pieces) << items[k].name << ": dark pixels";
        EXPECT_EQ(m.nearRim, 0) << items[k].name << ": words reaching the plate's edge";
    }
    for (size_t a = 0; a < count; ++a)
        for (size_t b = a + 1; b < count; ++b)
            EXPECT_GE(Unlike(marks[a], marks[b]), 0.25) << items[a].name << " and " << items[b].name << " show the same words";
}

bool Opened(const RwImage& shot, const Item* items, size_t count) {
    for (size_t k = 0; k < count; ++k) {
        const Item& item = items[k];
        // Each item's rim drawn where it belongs.
        if (!Rw_IsInk(shot.Pixel(item.x, item.y + item.height / 2)) ||
            !Rw_IsInk(shot.Pixel(item.x + item.width - 1, item.y + item.height / 2)))
            return false;
    }
    return true;
}

TEST_F(RealWindowTest, EachConstructItemAndFunctionGroupButtonShowsItsWords) {
    if (!StartOrvena()) return;
    Rw_MoveWindowPointer(rw, 1200, 650);
    Rw_HoldClick(rw, 370, 23, "0.1");
    Rw_MoveWindowPointer(rw, 1200, 650);
    ASSERT_TRUE(Rw_WaitFor([&] { return Opened(Rw_Shot(rw), kConstructs, std::size(kConstructs)); }))
        << "the construct items did not open";
    ExpectWordsInEach(Rw_Shot(rw, "constructs.png"), kConstructs, std::size(kConstructs), 8);

    Rw_HoldClick(rw, 410, 23, "0.1");
    Rw_MoveWindowPointer(rw, 1200, 650);
    ASSERT_TRUE(Rw_WaitFor([&] { return Opened(Rw_Shot(rw), kGroups, std::size(kGroups)); }))
        << "the group buttons did not open";
    ExpectWordsInEach(Rw_Shot(rw, "groups.png"), kGroups, std::size(kGroups), 5);
}

}  // namespace
