// The count of drilled holes off the board, against a plain ray cast over every edge.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "idf_parser.h"
#include "run_process.h"
#include "slabforge.h"

namespace {

struct POINT {
    double x;
    double y;
};

// The reference: a hole of radius aR at (aX, aY) is on the board when its centre is inside or
// its circle reaches an edge.
bool OnBoardByEveryEdge(const std::vector<POINT>& aPolygon, double aX, double aY, double aR) {
    bool inside = false;
    double nearest = 1e300;
    for (size_t i = 0; i < aPolygon.size(); ++i) {
        const POINT& a = aPolygon[i];
        const POINT& b = aPolygon[(i + 1) % aPolygon.size()];
        const double dx = b.x - a.x;
        const double dy = b.y - a.y;
        double t = ((aX - a.x) * dx + (aY - a.y) * dy) / (dx * dx + dy * dy);
        t = t < 0 ? 0 : t > 1 ? 1 : t;
        nearest = std::min(nearest, std::hypot(aX - a.x - t * dx, aY - a.y - t * dy));
        if ((a.y <= aY) == (b.y <= aY)) continue;
        if (a.x + (aY - a.y) * (b.x - a.x) / (b.y - a.y) > aX) inside = !inside;
    }
    return inside || nearest <= aR;
}

std::string Number(double aValue) {
    char text[64];
    std::snprintf(text, sizeof(text), "%.5f", aValue);
    return text;
}

// Reads a board of the given outline records and holes (of diameter aDiameter); the model's
// count of holes wholly outside.
size_t CountOutside(const std::string& aLoopRecords, const std::vector<POINT>& aHoles,
                    double aDiameter = 0.1) {
    std::string board =
        ".HEADER\nBOARD_FILE 3.0 \"t\" 2026/12/20.00:00:00 1\nb MM\n.END_HEADER\n"
        ".BOARD_OUTLINE ECAD\n1.6\n" +
        aLoopRecords + ".END_BOARD_OUTLINE\n.DRILLED_HOLES\n";
    for (const POINT& p : aHoles)
        board +=
            Number(aDiameter) + " " + Number(p.x) + " " + Number(p.y) + " PTH BOARD VIA ECAD\n";
    board += ".END_DRILLED_HOLES\n";

    idf_test::TEMP_DIR dir;
    EXPECT_TRUE(idf_test::WriteFileText(dir.File("b.emn"), board));
    IDF3_BOARD model(IDF3::CAD_ELECTRICAL);
    std::streambuf* err = std::cerr.rdbuf(nullptr);  // the missing library's warning
    const bool ok = model.ReadFile(dir.File("b.emn"));
    std::cerr.rdbuf(err);
    EXPECT_TRUE(ok) << model.GetError();
    return CountHolesOutsideBoard(model);
}

// A comb: deep teeth make long edges that cross most of the board's height, so the bands
// must grow coarse; the count must still be that of every edge. Holes near a tooth's edge
// reach into it.
TEST(HolesOutside, CombOutlineAgreesWithEveryEdge) {
    std::vector<POINT> outline = {{0, 0}, {200, 0}};
    const int teeth = 500;
    const double step = 200.0 / teeth;
    for (int k = 0; k < teeth; ++k) {
        const double x = 200 - k * step;
        outline.push_back({x, 100});
        outline.push_back({x - 0.5 * step, 100});
        outline.push_back({x - 0.5 * step, 20.0 + (k % 7)});
        outline.push_back({x - step, 20.0 + (k % 7)});
    }
    std::string records;
    for (const POINT& p : outline) records += "0 " + Number(p.x) + " " + Number(p.y) + " 0\n";
    records += "0 0.00000 0.00000 0\n";

    std::vector<POINT> holes;
    size_t expected = 0;
    for (int i = 0; i < 233; ++i) {
        for (int j = 0; j < 61; ++j) {
            const POINT p = {-10.0 + i * 0.9513, -10.0 + j * 2.0111};
            holes.push_back(p);
            if (!OnBoardByEveryEdge(outline, p.x, p.y, 0.05)) ++expected;
        }
    }
    ASSERT_GT(expected, 1000u);
    ASSERT_LT(expected, holes.size() - 1000);
    EXPECT_EQ(CountOutside(records, holes), expected);
}

// Arcs are followed, not cut short by their chords.
TEST(HolesOutside, RoundOutlineAndRoundedCorners) {
    EXPECT_EQ(CountOutside("0 50 50 0\n0 60 50 360\n",
                           {{50, 50}, {59.9, 50}, {60.1, 50}, {50, 40.1}, {50, 39.9}, {43, 43}}),
              2u);
    // A semicircle on top of a square: (50, 145) lies under the arc, far off its chord's line.
    EXPECT_EQ(CountOutside("0 0 0 0\n0 100 0 0\n0 100 100 0\n0 0 100 180\n0 0 0 0\n",
                           {{50, 145}, {50, 151}, {99, 99}, {101, 50}}),
              2u);
}

// A hole whose centre lies off the board but whose circle crosses or touches the outline is
// cut into the slab's edge: it is on the board. Only one wholly outside is counted.
TEST(HolesOutside, HolesReachingTheOutlineAreOnTheBoard) {
    const std::string square = "0 0 0 0\n0 100 0 0\n0 100 100 0\n0 0 100 0\n0 0 0 0\n";
    // Diameter 1: crossing (0.4 off), touching (0.5 off), just clear (0.51 off), off a corner
    // (0.3, 0.3 off the corner: 0.42 from it), and clear of a corner (0.4, 0.4 off: 0.57).
    EXPECT_EQ(
        CountOutside(square, {{-0.4, 50}, {50, 100.5}, {100.51, 50}, {-0.3, -0.3}, {100.4, 100.4}},
                     1.0),
        2u);
    // Against an arc, measured to the arc, not to its chords: a round board of radius 50 and
    // holes of diameter 1 at 50.499 and 50.49 (crossing) and 50.52 (clear) from its centre,
    // between two chord points, where the chords lie some 0.05 inside the arc.
    const double a = 2.3 * M_PI / 180.0;
    std::vector<POINT> holes;
    for (double d : {50.499, 50.49, 50.52})
        holes.push_back({50 + d * std::cos(a), 50 + d * std::sin(a)});
    EXPECT_EQ(CountOutside("0 50 50 0\n0 100 50 360\n", holes, 1.0), 1u);
    // Rounded corner of radius 5 centred on (5, 5): the corner hole is 5.657 - 5 = 0.657 from
    // the arc, clear with diameter 1 and reaching it with diameter 1.4.
    const std::string rounded =
        "0 5 0 0\n0 95 0 0\n0 100 5 90\n0 100 95 0\n0 95 100 90\n0 5 100 0\n0 0 95 90\n"
        "0 0 5 0\n0 5 0 90\n";
    EXPECT_EQ(CountOutside(rounded, {{1, 1}}, 1.0), 1u);
    EXPECT_EQ(CountOutside(rounded, {{1, 1}}, 1.4), 0u);
}

TEST(HolesOutside, NoOutlineNoCount) {
    IDF3_BOARD model(IDF3::CAD_ELECTRICAL);
    EXPECT_EQ(CountHolesOutsideBoard(model), 0u);
}

}  // namespace
