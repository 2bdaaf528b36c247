// The fast path's stages after the checks, each on a tiny layer of its own: the choice of
// cut lines, the cut points, the tile borders (both line directions through one helper),
// the tiles' sides and their triangles.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <deque>
#include <string>
#include <utility>
#include <vector>

#include "diagnostics.h"
#include "vrml_layer.h"
#include "vrml_layer_fast.h"

namespace {

using vrml_layer_detail::BOX;
using vrml_layer_detail::CHECKED_CONTOURS;
using vrml_layer_detail::CLEAR;
using vrml_layer_detail::CUT_LINES;
using vrml_layer_detail::CUTS;
using vrml_layer_detail::LINE_CUTS;
using vrml_layer_detail::NEW_VERTICES;
using vrml_layer_detail::OUTCOME;
using vrml_layer_detail::TILE_EDGE;
using vrml_layer_detail::TILE_SIDES;
using vrml_layer_detail::TRI;
using vrml_layer_detail::VP;

struct PT {
    double x;
    double y;
};

// Contours as the checks would leave them, with the vertices they point to.
class TINY_LAYER {
public:
    TINY_LAYER(double aTileW, double aTileH) : tileW(aTileW), tileH(aTileH) {}

    // A contour of aPoints in order: a big one is cut along the lines.
    void Add(const std::vector<PT>& aPoints, bool aBig) {
        const int k = static_cast<int>(boxes.size());
        BOX b{aPoints[0].x, aPoints[0].y, aPoints[0].x, aPoints[0].y};

        for (const PT& p : aPoints) {
            vertices.emplace_back();
            LAYER_VERTEX& v = vertices.back();
            v.x = p.x;
            v.y = p.y;
            v.id = static_cast<int>(vertices.size()) - 1;
            pts.push_back(&v);
            contourOf.push_back(k);
            b = {std::min(b.x0, p.x), std::min(b.y0, p.y), std::max(b.x1, p.x),
                 std::max(b.y1, p.y)};
        }

        cstart.push_back(static_cast<int>(pts.size()));
        all = k == 0 ? b
                     : BOX{std::min(all.x0, b.x0), std::min(all.y0, b.y0), std::max(all.x1, b.x1),
                           std::max(all.y1, b.y1)};
        boxes.push_back(b);
        big.push_back(aBig);
        resolved.push_back(0);
    }

    CHECKED_CONTOURS View() const {
        return {pts, cstart, contourOf, boxes, big, resolved, all, tileW, tileH};
    }

    // The vertices the stages make are numbered after the layer's own.
    NEW_VERTICES NewVertices() const { return {static_cast<int>(vertices.size()), {}}; }

    // A free vertex, for cut points laid by hand.
    VP Point(double x, double y) {
        vertices.emplace_back();
        vertices.back().x = x;
        vertices.back().y = y;
        vertices.back().id = static_cast<int>(vertices.size()) - 1;
        return &vertices.back();
    }

private:
    std::deque<LAYER_VERTEX> vertices;  // addresses stay put
    std::vector<VP> pts;
    std::vector<int> cstart{0};
    std::vector<int> contourOf;
    std::vector<BOX> boxes;
    std::vector<char> big;
    std::vector<char> resolved;
    BOX all;
    double tileW;
    double tileH;
};

std::vector<PT> rect(double x0, double y0, double x1, double y1, bool aHole) {
    if (aHole) return {{x0, y0}, {x0, y1}, {x1, y1}, {x1, y0}};
    return {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
}

// Twice the signed area the directed sides enclose, whatever loops they form.
double sidesArea2(const TILE_SIDES& aSides, int aTile) {
    double a = 0.0;

    for (int i = aSides.edgeStart[aTile]; i < aSides.edgeStart[aTile + 1]; ++i) {
        const TILE_EDGE& e = aSides.edges[i];
        a += e.from->x * e.to->y - e.to->x * e.from->y;
    }

    return a;
}

double polygonArea(const std::vector<PT>& aPoints) {
    double a = 0.0;

    for (size_t i = 0; i < aPoints.size(); ++i) {
        const PT& p = aPoints[i];
        const PT& q = aPoints[(i + 1) % aPoints.size()];
        a += p.x * q.y - q.x * p.y;
    }

    return 0.5 * a;
}

double trianglesArea(const std::vector<TRI>& aTris) {
    double a = 0.0;

    for (const TRI& t : aTris)
        a += 0.5 * ((t.b->x - t.a->x) * (t.c->y - t.a->y) - (t.c->x - t.a->x) * (t.b->y - t.a->y));

    return a;
}

// Every stage after the line choice, on given lines; the triangles of each tile.
std::vector<std::vector<TRI>> tileTriangles(const CHECKED_CONTOURS& aIn, const CUT_LINES& aLines,
                                            NEW_VERTICES& aNew, int aThreads) {
    OUTCOME<CUTS> cuts = CutContours(aIn, aLines, aNew);
    EXPECT_TRUE(cuts.Ok()) << cuts.failure;
    OUTCOME<std::vector<TILE_EDGE>> borders =
        CollectBorders(aLines, std::move(cuts.value.points), aNew);
    EXPECT_TRUE(borders.Ok()) << borders.failure;
    TILE_SIDES sides = CollectTiles(aIn, aLines, cuts.value.refined, std::move(borders.value));
    OUTCOME<std::vector<std::vector<TRI>>> tris = TessellateTiles(aIn, sides, aThreads);
    EXPECT_TRUE(tris.Ok()) << tris.failure;
    return tris.value;
}

TEST(FastLines, KeepClearOfSmallContoursAndBigVertices) {
    TINY_LAYER layer(10.0, 10.0);
    // A vertex of the outline where a vertical line is wanted, a hole where a horizontal
    // one is, and another where a vertical one is.
    layer.Add({{0, 0}, {20, 0}, {40, 0}, {40, 40}, {0, 40}}, true);
    layer.Add(rect(4.0, 19.5, 6.0, 20.3, true), false);
    layer.Add(rect(29.9, 8.0, 30.2, 9.0, true), false);
    const CHECKED_CONTOURS in = layer.View();

    const CUT_LINES lines = ChooseLines(in);

    // Where nothing is in the way the line stays where it is wanted.
    ASSERT_FALSE(lines.ys.empty());
    EXPECT_EQ(lines.ys.front(), 10.0);
    ASSERT_FALSE(lines.xs.empty());
    EXPECT_EQ(lines.xs.front(), 10.0);

    // The outline's vertex at x = 20 moves the line a step aside, no further.
    bool nearVertex = false;

    for (double x : lines.xs) {
        EXPECT_GT(std::fabs(x - 20.0), CLEAR);
        nearVertex = nearVertex || std::fabs(x - 20.0) < 0.01;
    }

    EXPECT_TRUE(nearVertex);

    for (const std::vector<double>* at : {&lines.ys, &lines.xs}) {
        for (size_t i = 1; i < at->size(); ++i) EXPECT_GT((*at)[i], (*at)[i - 1] + 10.0 * CLEAR);
    }

    // No line crosses a small contour, with room to spare.
    for (int k = 0; k < in.Count(); ++k) {
        if (in.big[k]) continue;

        const BOX& b = in.boxes[k];

        for (double y : lines.ys) EXPECT_FALSE(y > b.y0 - 2 * CLEAR && y < b.y1 + 2 * CLEAR) << y;
        for (double x : lines.xs) EXPECT_FALSE(x > b.x0 - 2 * CLEAR && x < b.x1 + 2 * CLEAR) << x;
    }
}

TEST(FastCuts, ASquareCutIntoFourTiles) {
    TINY_LAYER layer(5.0, 5.0);
    layer.Add(rect(0, 0, 10, 10, false), true);
    const CHECKED_CONTOURS in = layer.View();
    NEW_VERTICES made = layer.NewVertices();
    const int firstId = made.nextId;
    CUT_LINES lines;
    lines.ys = {5.0};
    lines.xs = {5.0};

    OUTCOME<CUTS> cuts = CutContours(in, lines, made);
    ASSERT_TRUE(cuts.Ok()) << cuts.failure;
    // Each side's cut point in the loop, exactly on its line, numbered as it is met.
    ASSERT_EQ(cuts.value.refined[0].size(), 8u);
    ASSERT_EQ(cuts.value.points.onY[0].size(), 2u);
    ASSERT_EQ(cuts.value.points.onX[0].size(), 2u);

    for (VP v : cuts.value.points.onY[0]) EXPECT_EQ(v->y, 5.0);
    for (VP v : cuts.value.points.onX[0]) EXPECT_EQ(v->x, 5.0);

    for (size_t i = 0; i < made.list.size(); ++i)
        EXPECT_EQ(made.list[i]->id, firstId + static_cast<int>(i));

    OUTCOME<std::vector<TILE_EDGE>> borders =
        CollectBorders(lines, std::move(cuts.value.points), made);
    ASSERT_TRUE(borders.Ok()) << borders.failure;
    // Both lines split at the one corner, each piece once for either tile.
    EXPECT_EQ(borders.value.size(), 8u);
    ASSERT_EQ(made.list.size(), 5u);
    EXPECT_EQ(made.list.back()->x, 5.0);
    EXPECT_EQ(made.list.back()->y, 5.0);

    TILE_SIDES sides = CollectTiles(in, lines, cuts.value.refined, std::move(borders.value));
    ASSERT_EQ(sides.Tiles(), 4);

    for (int t = 0; t < 4; ++t) {
        SCOPED_TRACE("tile " + std::to_string(t));
        // Two pieces of the outline and two of the lines, turning the region's way.
        EXPECT_EQ(sides.edgeStart[t + 1] - sides.edgeStart[t], 4);
        EXPECT_DOUBLE_EQ(sidesArea2(sides, t), 50.0);
    }

    for (int threads : {1, 4}) {
        OUTCOME<std::vector<std::vector<TRI>>> tris = TessellateTiles(in, sides, threads);
        ASSERT_TRUE(tris.Ok()) << tris.failure;
        ASSERT_EQ(tris.value.size(), 4u);

        for (const std::vector<TRI>& tile : tris.value) EXPECT_DOUBLE_EQ(trianglesArea(tile), 25.0);
    }
}

// The borders of both directions come from one helper: a layer mirrored in its diagonal
// must give the mirrored tiles, tile (row, column) the area of tile (column, row).
TEST(FastBorders, AMirroredLayerGivesTheMirroredTiles) {
    // An L-shaped outline with a notch and a hole, not symmetric about its diagonal.
    const std::vector<PT> outline = {{0, 0}, {12, 0}, {12, 4}, {9, 4},  {9, 3},
                                     {7, 3}, {7, 9},  {3, 9},  {3, 12}, {0, 12}};
    const std::vector<PT> hole = rect(1.0, 1.0, 2.0, 2.5, true);
    auto mirrored = [](std::vector<PT> aPoints) {
        // Swapping x and y turns the winding: the order is reversed to keep it.
        for (PT& p : aPoints) std::swap(p.x, p.y);
        return std::vector<PT>(aPoints.rbegin(), aPoints.rend());
    };

    CUT_LINES lines;
    lines.ys = {3.5, 8.0};
    lines.xs = {5.0, 10.0};
    CUT_LINES flipped;
    flipped.ys = lines.xs;
    flipped.xs = lines.ys;

    TINY_LAYER a(4.0, 4.0), b(4.0, 4.0);
    a.Add(outline, true);
    a.Add(hole, false);
    b.Add(mirrored(outline), true);
    b.Add(mirrored(hole), false);
    NEW_VERTICES madeA = a.NewVertices(), madeB = b.NewVertices();

    std::vector<std::vector<TRI>> ta = tileTriangles(a.View(), lines, madeA, 1);
    std::vector<std::vector<TRI>> tb = tileTriangles(b.View(), flipped, madeB, 1);
    ASSERT_EQ(ta.size(), 9u);
    ASSERT_EQ(tb.size(), 9u);
    double total = 0.0;

    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) {
            SCOPED_TRACE("tile " + std::to_string(r) + "," + std::to_string(c));
            double area = trianglesArea(ta[lines.Tile(r, c)]);
            EXPECT_NEAR(area, trianglesArea(tb[flipped.Tile(c, r)]), 1e-12);
            EXPECT_GE(area, 0.0);
            total += area;
        }
    }

    // The outline less the hole.
    EXPECT_NEAR(total, polygonArea(outline) + polygonArea(hole), 1e-9);
}

// Cut points laid by hand on one line of a board with a horizontal and a vertical line.
struct BORDER_CASE {
    const char* name;
    std::vector<PT> onY;  // on the horizontal line y = 5
    std::vector<PT> onX;  // on the vertical line x = 5
    const char* failure;  // null: the borders close
};

class FastBordersFail : public ::testing::TestWithParam<BORDER_CASE> {};

TEST_P(FastBordersFail, SaysWhyTheBordersCannotBeBuilt) {
    const BORDER_CASE& c = GetParam();
    TINY_LAYER layer(5.0, 5.0);
    CUT_LINES lines;
    lines.ys = {5.0};
    lines.xs = {5.0};
    LINE_CUTS cuts;
    cuts.onY.resize(1);
    cuts.onX.resize(1);

    for (const PT& p : c.onY) cuts.onY[0].push_back(layer.Point(p.x, p.y));
    for (const PT& p : c.onX) cuts.onX[0].push_back(layer.Point(p.x, p.y));

    NEW_VERTICES made = layer.NewVertices();
    OUTCOME<std::vector<TILE_EDGE>> borders = CollectBorders(lines, std::move(cuts), made);

    if (!c.failure) {
        EXPECT_TRUE(borders.Ok()) << borders.failure;
        return;
    }

    ASSERT_FALSE(borders.Ok());
    EXPECT_STREQ(borders.failure, c.failure);
}

constexpr const char* NOT_CLOSED = "the tile borders do not close";
constexpr const char* TOO_CLOSE = "two cut points lie too close together";

const BORDER_CASE BORDER_CASES[] = {
    // Given in any order along the line.
    {"BothLinesThroughTheCorner", {{10, 5}, {0, 5}}, {{5, 0}, {5, 10}}, nullptr},
    {"BothLinesAwayFromTheCorner", {{0, 5}, {4, 5}}, {{5, 6}, {5, 10}}, nullptr},
    {"OddCutsAlongX", {{0, 5}, {3, 5}, {4, 5}}, {}, NOT_CLOSED},
    {"OddCutsAlongY", {}, {{5, 0}, {5, 3}, {5, 4}}, NOT_CLOSED},
    {"CloseCutsAlongX", {{1, 5}, {1 + 0.5 * CLEAR, 5}}, {}, TOO_CLOSE},
    {"CloseCutsAlongY", {}, {{5, 1}, {5, 1 + 0.5 * CLEAR}}, TOO_CLOSE},
    {"CornerReachedAlongXOnly", {{0, 5}, {10, 5}}, {}, NOT_CLOSED},
    {"CornerReachedAlongYOnly", {}, {{5, 0}, {5, 10}}, NOT_CLOSED},
};

INSTANTIATE_TEST_SUITE_P(Cases, FastBordersFail, ::testing::ValuesIn(BORDER_CASES),
                         idf_test::CaseName());

TEST(FastCuts, ALinePassingCloseToAVertexFails) {
    // The right side bends a hair above the horizontal line: the cut point and the
    // vertex would be too close for GLU's triangles.
    for (double dy : {0.5 * CLEAR, -0.5 * CLEAR}) {
        TINY_LAYER layer(5.0, 5.0);
        layer.Add({{0, 0}, {10, 0}, {10, 5 + dy}, {10, 10}, {0, 10}}, true);
        NEW_VERTICES made = layer.NewVertices();
        CUT_LINES lines;
        lines.ys = {5.0};

        OUTCOME<CUTS> cuts = CutContours(layer.View(), lines, made);
        ASSERT_FALSE(cuts.Ok());
        EXPECT_STREQ(cuts.failure, "a cut line passes too close to a vertex");
    }
}

// GLU on a tile may not make vertices of its own, nor leave a side unjoined: either sends
// the layer to the three passes.
TEST(FastTiles, ATileGluCannotTakeAsItIsFails) {
    constexpr const char* FAILURE = "GLU could not tessellate a tile without new vertices";

    // Two small squares that cross: GLU would need a vertex where their sides meet.
    TINY_LAYER crossing(10.0, 10.0);
    crossing.Add(rect(0, 0, 4, 4, false), false);
    crossing.Add(rect(2, 2, 6, 6, false), false);
    CUT_LINES none;
    TILE_SIDES sides = CollectTiles(crossing.View(), none, {{}, {}}, {});
    ASSERT_EQ(sides.Tiles(), 1);
    OUTCOME<std::vector<std::vector<TRI>>> tris = TessellateTiles(crossing.View(), sides, 1);
    ASSERT_FALSE(tris.Ok());
    EXPECT_STREQ(tris.failure, FAILURE);

    // Three sides of a square: the loop does not close.
    TINY_LAYER open(10.0, 10.0);
    VP a = open.Point(0, 0), b = open.Point(4, 0), c = open.Point(4, 4), d = open.Point(0, 4);
    TILE_SIDES chain;
    chain.edges = {{0, a, b}, {0, b, c}, {0, c, d}};
    chain.edgeStart = {0, 3};
    chain.smallByTile.Build(1, 0, [](int, auto&&) {});
    tris = TessellateTiles(open.View(), chain, 1);
    ASSERT_FALSE(tris.Ok());
    EXPECT_STREQ(tris.failure, FAILURE);
}

}  // namespace
