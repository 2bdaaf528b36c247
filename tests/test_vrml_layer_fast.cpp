// The tiled fast path of VRML_LAYER::Tesselate against the three-pass reference:
// same region (volume), a closed and consistently oriented prism, the same walls;
// and an exact fallback to the reference wherever its preconditions fail.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <functional>
#include <map>
#include <new>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "diagnostics.h"
#include "layer_shapes.h"
#include "vrml_check.h"
#include "vrml_layer.h"
#include "vrml_layer_fast.h"

namespace {

using FILL = std::function<void(VRML_LAYER&)>;

using idf_test::ModeOptions;

void addPolygon(VRML_LAYER& aLayer, const std::vector<std::pair<double, double>>& aPoints,
                bool aHole) {
    int c = aLayer.StartContour();

    for (const auto& p : aPoints) aLayer.AddVertex(c, p.first, p.second);

    aLayer.EnsureWinding(c, aHole);
}

void addRect(VRML_LAYER& aLayer, double x0, double y0, double x1, double y1, bool aHole) {
    addPolygon(aLayer, {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}}, aHole);
}

// A board outline with rounded corners, like the converter makes from arcs.
void addRoundedRect(VRML_LAYER& aLayer, double w, double h, double r) {
    // Each side adds its start point only, as the converter's segments do.
    int c = aLayer.StartContour();
    aLayer.AddVertex(c, r, 0.0);
    aLayer.AppendArc(w - r, r, r, -90.0, 90.0, c);
    aLayer.AddVertex(c, w, r);
    aLayer.AppendArc(w - r, h - r, r, 0.0, 90.0, c);
    aLayer.AddVertex(c, w - r, h);
    aLayer.AppendArc(r, h - r, r, 90.0, 90.0, c);
    aLayer.AddVertex(c, 0.0, h - r);
    aLayer.AppendArc(r, r, r, 180.0, 90.0, c);
    aLayer.EnsureWinding(c, false);
}

// nx x ny holes of radius r from (x0, y0) with the given pitch.
void addHoleGrid(VRML_LAYER& aLayer, int nx, int ny, double x0, double y0, double pitch, double r) {
    for (int j = 0; j < ny; ++j)
        for (int i = 0; i < nx; ++i) aLayer.AddCircle(x0 + i * pitch, y0 + j * pitch, r, true);
}

std::string writePrism(VRML_LAYER& aLayer) {
    std::ostringstream out;
    out << "#VRML V2.0 utf8\nShape {\ngeometry IndexedFaceSet {\nsolid TRUE\n"
           "coord Coordinate {\npoint [\n";
    bool points = aLayer.Write3DVertices(1.0, -1.0, out, 12);
    out << "\n]\n}\ncoordIndex [\n";

    if (points) aLayer.WritePrismIndices(out, false);

    out << "\n]\n}\n}\n";
    return out.str();
}

using POINT = std::pair<double, double>;
using SEGMENT = std::pair<POINT, POINT>;

// The directed wall sides of the result loops; a vertex the fast path put in
// a side where it crosses a cut line (a new vertex in line with its neighbours)
// is taken out again, so that both paths compare side for side.
std::multiset<SEGMENT> walls(VRML_LAYER& aLayer) {
    std::multiset<SEGMENT> out;
    int own = aLayer.GetVertexCount();

    for (const auto& loop : aLayer.GetOutlines()) {
        std::vector<const LAYER_VERTEX*> all;

        for (int k : *loop) {
            LAYER_VERTEX* v = aLayer.GetOutputVertex(k);

            if (!v) {
                ADD_FAILURE() << "loop entry " << k << " has no vertex";
                return out;
            }

            all.push_back(v);
        }

        std::vector<POINT> kept;

        for (size_t i = 0; i < all.size(); ++i) {
            const LAYER_VERTEX* p = all[(i + all.size() - 1) % all.size()];
            const LAYER_VERTEX* v = all[i];
            const LAYER_VERTEX* q = all[(i + 1) % all.size()];
            double cross = (v->x - p->x) * (q->y - v->y) - (v->y - p->y) * (q->x - v->x);
            double scale =
                std::hypot(v->x - p->x, v->y - p->y) * std::hypot(q->x - v->x, q->y - v->y);
            bool cutPoint =
                aLayer.UsedFastPath() && v->id >= own && std::fabs(cross) <= 1e-9 * scale;

            if (!cutPoint) kept.emplace_back(v->x, v->y);
        }

        for (size_t i = 0; i < kept.size(); ++i) out.emplace(kept[i], kept[(i + 1) % kept.size()]);
    }

    return out;
}

struct RESULT {
    bool ok = false;
    bool fast = false;
    std::string text;
    std::string error;
    std::string fallback;
    std::multiset<SEGMENT> walls;
    int cutPoints = 0;
};

RESULT run(const FILL& aFill, bool aPlain, int aMinContours, int aTileVertices,
           int aThreads = LAYER_OPTIONS::FAST_PATH_THREADS) {
    VRML_LAYER layer;
    LAYER_OPTIONS options = ModeOptions(aPlain ? TESS_PLAIN : TESS_AUTO);
    options.threads = aThreads;
    layer.SetOptions(options);
    layer.SetFastPath(aMinContours, aTileVertices);
    aFill(layer);

    RESULT r;
    r.ok = layer.Tesselate(nullptr, false);
    r.fast = layer.UsedFastPath();
    r.error = layer.GetError();
    r.fallback = layer.GetFastPathFallback();
    r.text = writePrism(layer);
    r.walls = walls(layer);
    r.cutPoints = layer.GetExtraVertexCount();
    return r;
}

vrml_check::Shape parseShape(const std::string& aText) {
    vrml_check::Scene scene;
    std::string error;
    EXPECT_TRUE(vrml_check::ParseSceneText(aText, scene, error)) << error;
    EXPECT_EQ(scene.shapes.size(), 1u);
    return scene.shapes.empty() ? vrml_check::Shape() : scene.shapes.front();
}

struct FAST_CASE {
    std::string name;
    FILL fill;
    int tileVertices;
    bool expectFast;
    // Large groups of touching holes are united by a polygon union: where their sides
    // cross, its points are the true crossings, and GLU's (in the reference) lie up to
    // about 1e-6 off them where the sides meet at a shallow angle.
    bool wallsToRounding = false;
};

// The same walls, every end point within aTolerance (two walls may leave one point where
// two loops meet, so each is matched with any unmatched one near it).
bool sameWallsWithin(const std::multiset<SEGMENT>& a, const std::multiset<SEGMENT>& b,
                     double aTolerance) {
    if (a.size() != b.size()) return false;

    auto near = [&](const POINT& p, const POINT& q) {
        return std::fabs(p.first - q.first) <= aTolerance &&
               std::fabs(p.second - q.second) <= aTolerance;
    };
    std::vector<SEGMENT> left(b.begin(), b.end());
    std::vector<char> used(left.size(), 0);

    for (const SEGMENT& s : a) {
        // b is sorted by start point: look from the first that could be near.
        auto from = std::lower_bound(left.begin(), left.end(),
                                     SEGMENT{{s.first.first - aTolerance, -HUGE_VAL}, {}});
        bool found = false;

        for (auto it = from; it != left.end() && it->first.first <= s.first.first + aTolerance;
             ++it) {
            size_t k = static_cast<size_t>(it - left.begin());

            if (!used[k] && near(it->first, s.first) && near(it->second, s.second)) {
                used[k] = 1;
                found = true;
                break;
            }
        }

        if (!found) return false;
    }

    return true;
}

using idf_test::CaseName;

class FastPath : public ::testing::TestWithParam<FAST_CASE> {};

TEST_P(FastPath, MatchesThePlainPath) {
    const FAST_CASE& c = GetParam();
    RESULT plain = run(c.fill, true, 1, c.tileVertices);
    RESULT fast = run(c.fill, false, 1, c.tileVertices);

    ASSERT_TRUE(plain.ok) << plain.error;
    ASSERT_TRUE(fast.ok) << fast.error;
    EXPECT_FALSE(plain.fast);
    ASSERT_EQ(fast.fast, c.expectFast) << fast.fallback;

    if (!c.expectFast) {
        // The fallback is the reference itself.
        EXPECT_EQ(fast.text, plain.text);
        return;
    }

    vrml_check::Shape ps = parseShape(plain.text);
    vrml_check::Shape fs = parseShape(fast.text);
    std::string why;
    EXPECT_TRUE(vrml_check::IsClosedAndOriented(fs, &why)) << why;
    EXPECT_TRUE(vrml_check::IsClosedAndOriented(ps, &why)) << why;

    double pv = vrml_check::Volume(ps);
    double fv = vrml_check::Volume(fs);
    EXPECT_GT(fv, 0.0);
    EXPECT_NEAR(fv, pv, 1e-9 * std::fabs(pv));
    if (c.wallsToRounding)
        EXPECT_TRUE(sameWallsWithin(fast.walls, plain.walls, 1e-5));
    else
        EXPECT_EQ(fast.walls, plain.walls);

    // Only a layer kept in one tile has no cut points.
    if (c.tileVertices >= 100000)
        EXPECT_EQ(fast.cutPoints, 0);
    else
        EXPECT_GT(fast.cutPoints, 0);
}

// A U-shaped outline: every horizontal line through the arms cuts it four times.
void uShape(VRML_LAYER& aLayer) {
    addPolygon(aLayer, {{0, 0}, {90, 0}, {90, 60}, {60, 60}, {60, 20}, {30, 20}, {30, 60}, {0, 60}},
               false);
    addHoleGrid(aLayer, 8, 2, 5.0, 5.0, 10.0, 1.0);
    addHoleGrid(aLayer, 2, 4, 5.0, 25.0, 10.0, 1.0);
    addHoleGrid(aLayer, 2, 4, 70.0, 25.0, 10.0, 1.0);
}

const FAST_CASE CASES[] = {
    {"BandsAndTiles",
     [](VRML_LAYER& l) {
         addRect(l, 0, 0, 100, 60, false);
         addHoleGrid(l, 12, 7, 4.0, 4.0, 8.0, 1.0);
     },
     200, true},
    {"RoundedOutlineAndRoundCutOut",
     [](VRML_LAYER& l) {
         addRoundedRect(l, 120.0, 80.0, 8.0);
         l.AddCircle(60.0, 40.0, 15.0, true);
         for (int j = 0; j < 9; ++j)
             for (int i = 0; i < 14; ++i) {
                 double x = 6.0 + i * 8.5, y = 5.0 + j * 8.5;
                 if (std::hypot(x - 60.0, y - 40.0) > 17.0) l.AddCircle(x, y, 0.5, true);
             }
     },
     150, true},
    {"RectangularCutOutAcrossBands",
     [](VRML_LAYER& l) {
         addRect(l, 0, 0, 100, 80, false);
         addRect(l, 20, 10, 35, 70, true);
         addHoleGrid(l, 6, 8, 45.0, 5.0, 9.0, 0.4);
     },
     100, true},
    {"ConcaveOutline", uShape, 120, true},
    {"HolesCloseToTheOutline",
     [](VRML_LAYER& l) {
         addRect(l, 0, 0, 50, 50, false);
         for (int i = 0; i < 10; ++i) {
             l.AddCircle(0.7 + i * 5.0, 0.7, 0.5, true);
             l.AddCircle(49.3, 2.5 + i * 5.0, 0.5, true);
         }
     },
     60, true},
    {"TallHolesWhereALineWouldGo",
     [](VRML_LAYER& l) {
         // Slots over most of the height: the lines move into the few gaps.
         addRect(l, 0, 0, 60, 60, false);
         for (int i = 0; i < 12; ++i) addRect(l, 2 + i * 5.0, 2 + (i % 3), 3 + i * 5.0, 29.5, true);
         for (int i = 0; i < 12; ++i)
             addRect(l, 2 + i * 5.0, 30.5, 3 + i * 5.0, 58 - (i % 2), true);
     },
     20, true},
    {"SeveralSolids",
     [](VRML_LAYER& l) {
         addRect(l, 0, 0, 40, 40, false);
         addRect(l, 50, 0, 90, 40, false);
         addRect(l, 60, 10, 80, 30, true);
         addRect(l, 0, 45, 90, 50, false);
         addHoleGrid(l, 4, 4, 5.0, 5.0, 9.0, 1.0);
         l.AddCircle(55.0, 5.0, 1.0, true);
         l.AddCircle(85.0, 35.0, 1.0, true);
     },
     40, true},
    {"IslandInACutOutFallsBack",
     [](VRML_LAYER& l) {
         // The solids are merged before the holes are cut: the island is lost
         // on the reference path, and the fast path must not differ.
         addRect(l, 50, 0, 90, 40, false);
         addRect(l, 60, 10, 80, 30, true);
         addRect(l, 65, 15, 75, 25, false);
         addHoleGrid(l, 2, 2, 53.0, 3.0, 33.0, 1.0);
     },
     20, false},
    {"RingOfViasRoundAnIsland",
     [](VRML_LAYER& l) {
         // Overlapping vias in a ring leave an island of material with a pad hole in it.
         addRect(l, 0, 0, 50, 50, false);
         addHoleGrid(l, 4, 4, 5.0, 5.0, 12.0, 1.0);
         for (int k = 0; k < 24; ++k)
             l.AddCircle(29.0 + 3.0 * std::cos(k * M_PI / 12), 29.0 + 3.0 * std::sin(k * M_PI / 12),
                         0.5, true);
         l.AddCircle(29.0, 29.0, 0.8, true);
     },
     30, true},
    {"GridOfOverlappingHolesLeavesIslands",
     [](VRML_LAYER& l) {
         // Each hole overlaps its four neighbours; each cell between four is an island.
         addRect(l, 0, 0, 30, 30, false);
         addHoleGrid(l, 10, 10, 5.0, 5.0, 1.8, 1.0);
         addHoleGrid(l, 3, 3, 24.0, 24.0, 2.5, 0.3);
     },
     40, true, true},
    {"NestedRingsOfHoles",
     [](VRML_LAYER& l) {
         // A ring of overlapping holes on the island inside another ring.
         addRect(l, 0, 0, 60, 60, false);
         addHoleGrid(l, 3, 3, 5.0, 5.0, 20.0, 1.0);
         for (double r : {12.0, 6.0}) {
             int n = static_cast<int>(2.0 * M_PI * r / 0.8);
             for (int k = 0; k < n; ++k)
                 l.AddCircle(30.0 + r * std::cos(2.0 * M_PI * k / n),
                             30.0 + r * std::sin(2.0 * M_PI * k / n), 0.5, true);
         }
     },
     60, true, true},
    {"CombOfOverlappingVias",
     [](VRML_LAYER& l) {
         // A spine of vias 0.25 apart and teeth standing on it: one group of a few hundred.
         addRect(l, 0, 0, 40, 40, false);
         addHoleGrid(l, 3, 3, 30.0, 30.0, 3.0, 0.5);
         for (int i = 0; i < 100; ++i) l.AddCircle(5.0 + 0.25 * i, 5.0, 0.15, true);
         for (int t = 0; t < 10; ++t)
             for (int j = 1; j <= 60; ++j) l.AddCircle(5.0 + 2.5 * t, 5.0 + 0.25 * j, 0.15, true);
     },
     200, true, true},
    {"LargeGroupAcrossTheOutline",
     [](VRML_LAYER& l) {
         // A row of overlapping holes running off the board's edge, and a ring of them
         // round an island that the row meets.
         addRect(l, 0, 0, 40, 40, false);
         addHoleGrid(l, 3, 3, 5.0, 30.0, 4.0, 0.5);
         for (int i = 0; i < 60; ++i) l.AddCircle(-2.0 + 0.4 * i, 20.0, 0.3, true);
         for (int k = 0; k < 60; ++k)
             l.AddCircle(25.0 + 3.0 * std::cos(k * M_PI / 30), 20.0 + 3.0 * std::sin(k * M_PI / 30),
                         0.3, true);
     },
     100, true, true},
    {"LargeGroupWithASelfCrossingHole",
     [](VRML_LAYER& l) {
         // The union takes simple polygons only: a group holding a hole that crosses
         // itself takes the GLU pass.
         addRect(l, 0, 0, 30, 30, false);
         addHoleGrid(l, 3, 3, 4.0, 22.0, 4.0, 0.5);
         for (int i = 0; i < 40; ++i) l.AddCircle(5.0 + 0.25 * i, 10.5, 0.15, true);
         addPolygon(l, {{8, 10}, {11, 12}, {11, 10}, {8, 11}}, true);
     },
     60, true},
    {"LargeGroupWithANotchedHole",
     [](VRML_LAYER& l) {
         // A hole with a notch is simple but not convex: the union takes it after the
         // full validity test.
         addRect(l, 0, 0, 30, 30, false);
         addHoleGrid(l, 3, 3, 4.0, 22.0, 4.0, 0.5);
         for (int i = 0; i < 40; ++i) l.AddCircle(5.0 + 0.25 * i, 10.5, 0.15, true);
         addPolygon(l, {{8, 10}, {11, 10}, {11, 12}, {9.5, 10.8}, {8, 12}}, true);
     },
     60, true, true},
    {"LargeGroupWithAStarHole",
     [](VRML_LAYER& l) {
         // A five-pointed star drawn in one stroke turns left at every corner but goes
         // twice round: it crosses itself, and its group takes the GLU pass.
         addRect(l, 0, 0, 30, 30, false);
         addHoleGrid(l, 3, 3, 4.0, 22.0, 4.0, 0.5);
         for (int i = 0; i < 40; ++i) l.AddCircle(5.0 + 0.25 * i, 10.5, 0.15, true);
         std::vector<std::pair<double, double>> star;
         for (int k = 0; k < 5; ++k)
             star.emplace_back(9.5 + 1.5 * std::cos(M_PI / 2 + k * 4 * M_PI / 5),
                               11.0 + 1.5 * std::sin(M_PI / 2 + k * 4 * M_PI / 5));
         addPolygon(l, star, true);
     },
     60, true},
    {"SingleTile",
     [](VRML_LAYER& l) {
         addRect(l, 0, 0, 30, 20, false);
         addHoleGrid(l, 5, 3, 5.0, 5.0, 5.0, 1.0);
     },
     100000, true},
    {"OverlappingHoles",
     [](VRML_LAYER& l) {
         addRect(l, 0, 0, 50, 50, false);
         addHoleGrid(l, 4, 4, 8.0, 8.0, 10.0, 1.0);
         l.AddCircle(39.0, 38.5, 1.0, true);
     },
     30, true},
    {"HoleAcrossTheOutline",
     [](VRML_LAYER& l) {
         addRect(l, 0, 0, 50, 50, false);
         addHoleGrid(l, 4, 4, 8.0, 8.0, 10.0, 1.0);
         l.AddCircle(25.0, 50.0, 2.0, true);
     },
     30, true},
    {"HoleCornerOnTheOutline",
     [](VRML_LAYER& l) {
         addRect(l, 0, 0, 50, 50, false);
         addHoleGrid(l, 4, 4, 8.0, 8.0, 10.0, 1.0);
         // A square hole whose corner lies on the outline.
         addPolygon(l, {{48, 25}, {50, 27}, {48, 29}, {46, 27}}, true);
     },
     30, true},
    {"HoleOutsideTheBoard",
     [](VRML_LAYER& l) {
         addRect(l, 0, 0, 50, 50, false);
         addHoleGrid(l, 4, 4, 8.0, 8.0, 10.0, 1.0);
         l.AddCircle(60.0, 25.0, 1.0, true);
     },
     30, true},
    {"NestedSolidsFallBack",
     [](VRML_LAYER& l) {
         addRect(l, 0, 0, 50, 50, false);
         addRect(l, 10, 10, 20, 20, false);
         addHoleGrid(l, 3, 3, 30.0, 30.0, 5.0, 1.0);
     },
     30, false},
    {"CrowdedHolesInACorner",
     [](VRML_LAYER& l) {
         // Hundreds of tiny holes in one corner of a large board share one cell of the
         // contact grid: they are tested on a finer grid of their own.
         addRect(l, 0, 0, 1000, 1000, false);
         addHoleGrid(l, 20, 20, 1.0, 1.0, 0.05, 0.015);
     },
     30, true},
    {"CrowdedPastTheFineGridFallsBack",
     [](VRML_LAYER& l) {
         // Holes a micrometre apart crowd even one cell of the finer grid: testing
         // them pairwise would exceed the work budget.
         addRect(l, 0, 0, 1000, 1000, false);
         addHoleGrid(l, 20, 20, 1.0, 1.0, 0.001, 0.0003);
     },
     30, false},
    {"SelfIntersectingOutline",
     [](VRML_LAYER& l) {
         addPolygon(l, {{0, 0}, {50, 0}, {50, 50}, {30, 50}, {30, -5}, {20, -5}, {20, 50}, {0, 50}},
                    false);
         addHoleGrid(l, 2, 2, 5.0, 10.0, 10.0, 1.0);
     },
     30, true},
};

INSTANTIATE_TEST_SUITE_P(Layers, FastPath, ::testing::ValuesIn(CASES), CaseName());

// Random boards: holes and slots of many sizes, some overlapping each other or
// the outline. Wherever the fast path takes a layer it must agree with the
// reference; wherever it declines, the output is the reference's.
TEST(FastPathRandom, AgreesWithThePlainPathOrFallsBack) {
    std::mt19937 rng(20261221);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    int fastCount = 0;
    int fallbackCount = 0;
    int repairedCount = 0;

    for (int round = 0; round < 24; ++round) {
        unsigned seed = rng();
        auto fill = [seed](VRML_LAYER& l) {
            std::mt19937 g(seed);
            std::uniform_real_distribution<double> u(0.0, 1.0);
            double w = 40.0 + 60.0 * u(g), h = 30.0 + 40.0 * u(g);

            if (seed % 3 == 0)
                addRoundedRect(l, w, h, 3.0);
            else
                addRect(l, 0, 0, w, h, false);

            if (seed % 4 == 1) addRect(l, w * 0.3, h * 0.2, w * 0.45, h * 0.8, true);

            int holes = 20 + static_cast<int>(u(g) * 60);
            // Only some boards get holes that may touch: the rest stay clean.
            double spread = (seed % 5 == 0) ? 1.2 : 0.0;

            for (int i = 0; i < holes; ++i) {
                int row = i / 10, col = i % 10;
                double x = w * (0.05 + 0.09 * col) + spread * u(g);
                double y = h * (0.08 + 0.11 * (row % 8)) + spread * u(g);
                double r = 0.2 + 0.5 * u(g);

                if (x > w * 0.3 - 1.0 && x < w * 0.45 + 1.0 && seed % 4 == 1) continue;

                l.AddCircle(x, y, r, true);

                // Now and then a twin that overlaps the hole.
                if (spread > 0.0 && i % 7 == 3) l.AddCircle(x + r * 0.8, y, r, true);
            }

            // And now and then a hole across the edge of the board.
            if (seed % 7 == 2) l.AddCircle(w, h * u(g), 1.0, true);
        };

        int tiles = 20 + static_cast<int>(unit(rng) * 200);
        RESULT plain = run(fill, true, 1, tiles);
        RESULT fast = run(fill, false, 1, tiles);
        SCOPED_TRACE("round " + std::to_string(round));
        ASSERT_EQ(plain.ok, fast.ok) << plain.error << " / " << fast.error;

        if (!fast.fast) {
            ++fallbackCount;
            EXPECT_EQ(fast.text, plain.text);
            continue;
        }

        ++fastCount;

        if (seed % 5 == 0 || seed % 7 == 2) ++repairedCount;

        vrml_check::Shape ps = parseShape(plain.text);
        vrml_check::Shape fs = parseShape(fast.text);
        std::string why;
        EXPECT_TRUE(vrml_check::IsClosedAndOriented(fs, &why)) << why;
        double pv = vrml_check::Volume(ps);
        EXPECT_NEAR(vrml_check::Volume(fs), pv, 1e-9 * std::fabs(pv));
        EXPECT_EQ(fast.walls, plain.walls);
    }

    // Boards with touching holes are repaired on the fast path, not given up.
    EXPECT_GT(fastCount, 0);
    EXPECT_GT(repairedCount, 0);
    (void)fallbackCount;
}

TEST(FastPathCuts, CutPointsAreSharedByWallsAndFaces) {
    RESULT fast = run(CASES[0].fill, false, 1, 200);
    ASSERT_TRUE(fast.fast);
    // The outline crosses the cut lines: those points are extra vertices.
    EXPECT_GT(fast.cutPoints, 0);

    vrml_check::Shape s = parseShape(fast.text);
    std::string why;
    EXPECT_TRUE(vrml_check::IsClosedAndOriented(s, &why)) << why;
}

TEST(FastPathThreshold, SmallLayersKeepThePlainOutputByteForByte) {
    auto fill = [](VRML_LAYER& l) {
        addRect(l, 0, 0, 60, 40, false);
        addHoleGrid(l, 10, 6, 4.0, 4.0, 5.5, 1.0);
    };
    RESULT plain =
        run(fill, true, VRML_LAYER::FAST_PATH_MIN_CONTOURS, VRML_LAYER::FAST_PATH_TILE_VERTICES);
    RESULT automatic =
        run(fill, false, VRML_LAYER::FAST_PATH_MIN_CONTOURS, VRML_LAYER::FAST_PATH_TILE_VERTICES);

    EXPECT_FALSE(automatic.fast);
    EXPECT_EQ(automatic.text, plain.text);
}

TEST(FastPathThreshold, ManyHolesTakeTheFastPathByDefault) {
    VRML_LAYER layer;
    addRoundedRect(layer, 200.0, 120.0, 5.0);
    addHoleGrid(layer, 50, 25, 3.0, 3.0, 3.9, 0.5);

    ASSERT_TRUE(layer.Tesselate(nullptr, false)) << layer.GetError();
    EXPECT_TRUE(layer.UsedFastPath());

    vrml_check::Shape s = parseShape(writePrism(layer));
    std::string why;
    EXPECT_TRUE(vrml_check::IsClosedAndOriented(s, &why)) << why;

    // Area of the outline minus the hole polygons, times the thickness 2.
    double area = 0.0;
    for (int c = 0; c < layer.GetContourCount(); ++c) area -= 0.5 * layer.GetContourArea(c);
    EXPECT_NEAR(vrml_check::Volume(s), 2.0 * area, 1e-9 * 2.0 * area);
}

TEST(FastPathThreads, TheResultDoesNotDependOnTheThreads) {
    auto fill = [](VRML_LAYER& l) {
        addRoundedRect(l, 100.0, 70.0, 6.0);
        addRect(l, 40, 20, 60, 50, true);
        for (int j = 0; j < 16; ++j)
            for (int i = 0; i < 24; ++i) {
                double x = 4.0 + i * 4.0, y = 4.0 + j * 4.0;
                if (x < 38.0 || x > 62.0 || y < 18.0 || y > 52.0) l.AddCircle(x, y, 0.5, true);
            }
    };

    RESULT one = run(fill, false, 1, 40, 1);
    RESULT four = run(fill, false, 1, 40, 4);

    ASSERT_TRUE(one.fast);
    ASSERT_TRUE(four.fast);
    EXPECT_EQ(one.text, four.text);
}

// The contours are measured and their nesting tested in chunks on the threads: a solid
// inside the outline, far down the contours, sends the layer to the passes with the same
// reason on one thread and on eight.
TEST(FastPathThreads, ANestingFaultIsFoundOnAnyThreads) {
    auto fill = [](VRML_LAYER& l) {
        addRect(l, 0, 0, 100, 100, false);
        addHoleGrid(l, 50, 50, 2.0, 2.0, 1.9, 0.5);
        addRect(l, 97, 97, 99, 99, false);
    };

    for (int threads : {1, 8}) {
        RESULT r = run(fill, false, 1, 1000, threads);
        EXPECT_FALSE(r.fast) << threads;
        EXPECT_EQ(r.fallback, "a solid contour lies inside another contour") << threads;
    }
}

// A group of touching holes large enough that its halves are united on threads of
// their own: the scene is the same on one thread and on eight, and closed.
TEST(FastPathThreads, ALargeHoleGroupDoesNotDependOnTheThreads) {
    auto fill = [](VRML_LAYER& l) {
        addRect(l, 0, 0, 60, 60, false);
        addHoleGrid(l, 64, 64, 2.0, 2.0, 0.88, 0.5);
    };

    RESULT one = run(fill, false, 1, 1000, 1);
    RESULT eight = run(fill, false, 1, 1000, 8);

    ASSERT_TRUE(one.fast) << one.fallback;
    ASSERT_TRUE(eight.fast) << eight.fallback;
    EXPECT_TRUE(one.text == eight.text);

    std::string why;
    EXPECT_TRUE(vrml_check::IsClosedAndOriented(parseShape(eight.text), &why)) << why;
}

TEST(FastPathThreshold, PlainModeNeverTakesTheFastPath) {
    VRML_LAYER layer;
    layer.SetOptions(ModeOptions(TESS_PLAIN));
    layer.SetFastPath(1, 20);
    addRect(layer, 0, 0, 40, 40, false);
    addHoleGrid(layer, 3, 3, 10.0, 10.0, 10.0, 1.0);

    ASSERT_TRUE(layer.Tesselate(nullptr, false));
    EXPECT_FALSE(layer.UsedFastPath());
}

TEST(FastPathThreshold, ResultsAreDroppedLikeThePlainOnes) {
    VRML_LAYER layer;
    layer.SetFastPath(1, 20);
    addRect(layer, 0, 0, 40, 40, false);
    addHoleGrid(layer, 3, 3, 10.0, 10.0, 10.0, 1.0);

    ASSERT_TRUE(layer.Tesselate(nullptr, false));
    ASSERT_TRUE(layer.UsedFastPath());
    int vertices = layer.GetOutputVertexCount();

    // A second run gives the same result; Clear leaves nothing behind.
    ASSERT_TRUE(layer.Tesselate(nullptr, false));
    EXPECT_EQ(layer.GetOutputVertexCount(), vertices);
    layer.Clear();
    EXPECT_FALSE(layer.UsedFastPath());
    EXPECT_EQ(layer.GetOutputVertexCount(), 0);
    EXPECT_EQ(layer.GetExtraVertexCount(), 0);
}

// The mode belongs to the layer: a plain layer and an automatic one, tessellated in turn in
// one process, each keep theirs, through Clear too.
TEST(LayerOptions, EachLayerKeepsItsOwnMode) {
    auto fill = [](VRML_LAYER& l) {
        addRect(l, 0, 0, 40, 40, false);
        addHoleGrid(l, 3, 3, 10.0, 10.0, 10.0, 1.0);
    };
    VRML_LAYER plain;
    plain.SetOptions(ModeOptions(TESS_PLAIN));
    VRML_LAYER automatic;

    for (int round = 0; round < 2; ++round) {
        for (VRML_LAYER* layer : {&plain, &automatic}) {
            layer->Clear();
            layer->SetFastPath(1, 20);
            fill(*layer);
            ASSERT_TRUE(layer->Tesselate(nullptr, false)) << layer->GetError();
        }
        EXPECT_FALSE(plain.UsedFastPath()) << round;
        EXPECT_TRUE(automatic.UsedFastPath()) << round;
    }
    EXPECT_EQ(plain.GetOptions().mode, TESS_PLAIN);
    EXPECT_EQ(automatic.GetOptions().mode, TESS_AUTO);
    EXPECT_EQ(automatic.GetOptions().threads, LAYER_OPTIONS::FAST_PATH_THREADS);
}

TEST(LayerOptions, ThreadsStayWithinOneToTheLimit) {
    const std::pair<int, int> cases[] = {
        {-5, 1},
        {0, 1},
        {1, 1},
        {8, 8},
        {LAYER_OPTIONS::MAX_THREADS, LAYER_OPTIONS::MAX_THREADS},
        {LAYER_OPTIONS::MAX_THREADS + 1, LAYER_OPTIONS::MAX_THREADS},
        {1 << 30, LAYER_OPTIONS::MAX_THREADS}};
    for (const auto& c : cases) {
        VRML_LAYER layer;
        LAYER_OPTIONS options = ModeOptions(TESS_PLAIN);
        options.threads = c.first;
        layer.SetOptions(options);
        EXPECT_EQ(layer.GetOptions().threads, c.second) << c.first;
        EXPECT_EQ(layer.GetOptions().mode, TESS_PLAIN) << c.first;
    }
}

}  // namespace

namespace {

TEST(FastPathNotice, SaysOnceWhyALargeLayerGoesToThePasses) {
    std::vector<std::string> notices;
    auto tessellate = [&](const FILL& aFill) {
        VRML_LAYER layer;
        layer.SetFastPath(1, 30);
        layer.SetFastPathNotice([&](const std::string& aReason) { notices.push_back(aReason); });
        aFill(layer);
        EXPECT_TRUE(layer.Tesselate(nullptr, false)) << layer.GetError();
        return layer.GetFastPathFallback();
    };

    // Holes crowded past the finer grid (as in the fallback case above).
    EXPECT_EQ(tessellate([](VRML_LAYER& l) {
                  addRect(l, 0, 0, 1000, 1000, false);
                  addHoleGrid(l, 20, 20, 1.0, 1.0, 0.001, 0.0003);
              }),
              "contours are crowded too closely to be checked");
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0], "contours are crowded too closely to be checked");

    // A layer that stays on the fast path says nothing.
    EXPECT_EQ(tessellate([](VRML_LAYER& l) {
                  addRect(l, 0, 0, 50, 50, false);
                  addHoleGrid(l, 4, 4, 8.0, 8.0, 10.0, 1.0);
              }),
              "");
    EXPECT_EQ(notices.size(), 1u);
}

// Memory running out on any tile thread ends the shared work in the calling thread, after
// every thread has stopped, as the bad_alloc that Tesselate's caller expects.
TEST(ShareOutTest, OutOfMemoryOnAnyThreadReachesTheCaller) {
    for (int failing : {0, 5, 63}) {
        std::atomic<int> done{0};
        EXPECT_THROW(vrml_layer_detail::ShareOut(4, 64, 1,
                                                 [&]() -> std::function<bool(int)> {
                                                     return [&, failing](int aItem) {
                                                         if (aItem == failing)
                                                             throw std::bad_alloc();
                                                         ++done;
                                                         return true;
                                                     };
                                                 }),
                     std::bad_alloc)
            << failing;
        EXPECT_LT(done.load(), 64);
    }
    EXPECT_TRUE(vrml_layer_detail::ShareOut(
        4, 64, 1, []() -> std::function<bool(int)> { return [](int) { return true; }; }));
}

}  // namespace
