// Contours, side counts, windings and tessellation of VRML_LAYER.

#include <GL/glu.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "diagnostics.h"
#include "layer_shapes.h"
#include "vrml_check.h"
#include "vrml_layer.h"

namespace {

using idf_test::CaseName;

using idf_test::Pt;

// Area covered by the result triangles, each counted with its orientation.
double triangleArea(VRML_LAYER& aLayer, int* aClockwise = nullptr) {
    // The areas keep their sign, so a clockwise triangle takes away from the total instead of
    // adding to it. A correct total could still hide overlaps that cancel out, which is why the
    // caller can also ask for the number of wrongly turned triangles.
    double area = 0.0;
    int cw = 0;
    for (const LAYER_TRIPLET& t : aLayer.GetTriangles()) {
        const LAYER_VERTEX* a = aLayer.GetOutputVertex(t.i1);
        const LAYER_VERTEX* b = aLayer.GetOutputVertex(t.i2);
        const LAYER_VERTEX* c = aLayer.GetOutputVertex(t.i3);
        // The function returns a value, so a fatal ASSERT cannot be used here. The failure is
        // recorded, and the next line skips the triplet so that no null pointer is followed.
        EXPECT_TRUE(a && b && c);
        if (!a || !b || !c) continue;
        double s = 0.5 * ((b->x - a->x) * (c->y - a->y) - (c->x - a->x) * (b->y - a->y));
        // Zero counts as wrong too, so a triangle collapsed to a line is reported together with
        // the clockwise ones.
        if (s <= 0.0) ++cw;
        area += s;
    }
    if (aClockwise) *aClockwise = cw;
    return area;
}

// Area enclosed by the result loops (counter-clockwise positive).
double loopArea(VRML_LAYER& aLayer) {
    // Shoelace sum over the output loops. Holes run clockwise and subtract: a 4 by 4 outline with
    // a 2 by 2 hole gives 16 - 4 = 12, which makes the result comparable with triangleArea().
    double area = 0.0;
    for (const auto& loop : aLayer.GetOutlines()) {
        std::vector<const LAYER_VERTEX*> v;
        for (int k : *loop) v.push_back(aLayer.GetOutputVertex(k));
        for (size_t i = 0; i < v.size(); ++i) {
            const LAYER_VERTEX* p = v[i];
            // The modulo joins the last vertex back to the first, because the loops do not repeat
            // their starting index.
            const LAYER_VERTEX* q = v[(i + 1) % v.size()];
            area += 0.5 * (p->x * q->y - q->x * p->y);
        }
    }
    return area;
}

// Closing term included: S > 0 clockwise, S < 0 counter-clockwise.
double windingSum(VRML_LAYER& aLayer, int aContour) {
    // Works the sum out afresh from the stored vertices, independent of the running sum behind
    // GetContourArea(). The result is minus twice the enclosed area: for the counter-clockwise
    // unit square the one nonzero term is (1 + 1) * (0 - 1) = -2. The contour index must be valid,
    // since the pointer is followed unchecked.
    const std::list<int>* c = aLayer.GetContour(aContour);
    std::vector<LAYER_VERTEX> v;
    VRML_LAYER* layer = &aLayer;
    for (int id : *c) v.push_back(*layer->GetVertexByIndex(id));
    double s = 0.0;
    for (size_t i = 0; i < v.size(); ++i) {
        // Adding the size before subtracting 1 keeps the unsigned index from wrapping below zero,
        // so vertex 0 is paired with the last one. That pair is the closing side.
        const LAYER_VERTEX& p = v[(i + v.size() - 1) % v.size()];
        s += (v[i].y + p.y) * (v[i].x - p.x);
    }
    return s;
}

// One circle or arc, and the number of vertices it must leave in an empty contour. The sign of the
// sweep gives the direction, positive being counter-clockwise.
struct SideCase {
    const char* name;
    double radius;
    double sweepDeg;  // 0 for a full circle
    int sides;
};

class SideCount : public ::testing::TestWithParam<SideCase> {};

TEST_P(SideCount, VertexCountMatchesRules) {
    const SideCase& c = GetParam();
    VRML_LAYER layer;
    int contour = layer.StartContour();

    // The sweep doubles as the selector between the two calls, so a true zero-sweep arc cannot be
    // put in this table; ArcWithoutSweepAddsNothing covers it. The exact comparison is fine
    // because the value comes straight from a literal.
    if (c.sweepDeg == 0.0)
        ASSERT_TRUE(layer.AppendCircle(0.0, 0.0, c.radius, contour, false));
    else
        ASSERT_TRUE(layer.AppendArc(0.0, 0.0, c.radius, 0.0, c.sweepDeg, contour));

    EXPECT_EQ(static_cast<int>(layer.GetContour(contour)->size()), c.sides);
}

// With the default longest side of 0.5, a circle of radius 10 needs 62.83 / 0.5 = 125.7, hence 126
// sides. Arc counts are not a plain fraction of the circle's: a quarter of radius 1 has 15
// vertices, not 8. Radius 0 still yields 6 vertices. At radius 1e9 the same division gives about
// 1.26e10, more than a 32-bit int holds, yet the count must end at MAX_SIDES, or one less for
// arcs.
INSTANTIATE_TEST_SUITE_P(
    VrmlLayer, SideCount,
    ::testing::Values(SideCase{"circle_r1", 1.0, 0.0, 32}, SideCase{"circle_r10", 10.0, 0.0, 126},
                      SideCase{"circle_r0_05", 0.05, 0.0, 6}, SideCase{"circle_r0", 0.0, 0.0, 6},
                      SideCase{"arc_r1_ccw90", 1.0, 90.0, 15},
                      SideCase{"arc_r1_cw90", 1.0, -90.0, 15},
                      SideCase{"arc_r10_ccw90", 10.0, 90.0, 63},
                      SideCase{"arc_r10_cw90", 10.0, -90.0, 63},
                      SideCase{"arc_tiny", 0.01, 45.0, 3},
                      SideCase{"circle_huge_capped", 1e9, 0.0, VRML_LAYER::MAX_SIDES},
                      SideCase{"circle_beyond_int_capped", 1e11, 0.0, VRML_LAYER::MAX_SIDES},
                      SideCase{"arc_huge_capped", 1e9, 90.0, VRML_LAYER::MAX_SIDES - 1},
                      SideCase{"arc_huge_cw_capped", 1e9, -270.0, VRML_LAYER::MAX_SIDES - 1}),
    CaseName());

// A circle must come out as the same vertices, in the same order and with the same winding
// sum to the last bit, as when its corners are added one by one; a corner past the coordinate
// limit is refused alone, with AddVertex's message.
struct CircleCase {
    const char* name;
    double x, y, radius;
    bool hole;
    std::vector<Pt> before;  // vertices already in the contour
    int circles;             // how many times the circle is appended
};

class CircleVertices : public ::testing::TestWithParam<CircleCase> {};

TEST_P(CircleVertices, SameAsAddedOneByOne) {
    const CircleCase& c = GetParam();
    // A scratch layer supplies the side count, so the test does not repeat the rule behind it. The
    // circle is centred on the origin because at its real place some corners may be refused, which
    // would make the count too small.
    VRML_LAYER sides;
    ASSERT_TRUE(sides.AppendCircle(0.0, 0.0, c.radius, sides.StartContour(), false));
    const int n = static_cast<int>(sides.GetContour(0)->size());

    VRML_LAYER bulk;
    VRML_LAYER single;
    const int bc = bulk.StartContour(true);
    const int sc = single.StartContour(true);
    // Both flags gather the results of all appends, so one refused corner in the single layer must
    // show up as a failed AppendCircle in the bulk layer.
    bool singleOk = true;
    bool bulkOk = true;

    for (const Pt& p : c.before) {
        ASSERT_TRUE(bulk.AddVertex(bc, p.x, p.y));
        ASSERT_TRUE(single.AddVertex(sc, p.x, p.y));
    }

    for (int i = 0; i < c.circles; ++i) {
        // The call stands to the left of && so that it still runs after an earlier failure. The
        // other way round, short-circuiting would skip later circles and the layers would drift
        // apart. The AddVertex loop below is ordered the same way.
        bulkOk = bulk.AppendCircle(c.x, c.y, c.radius, bc, c.hole) && bulkOk;
        const double step = 2.0 * M_PI / n;
        for (int k = 0; k < n; ++k) {
            // The angle is computed from the index, not by repeated addition, and the hole case
            // mirrors y around the centre. The comparisons below are exact, so rewriting this
            // arithmetic in a mathematically equal form can break them in the last bit.
            const double a = k * step;
            const double dy = c.radius * std::sin(a);
            singleOk =
                single.AddVertex(sc, c.x + c.radius * std::cos(a), c.hole ? c.y - dy : c.y + dy) &&
                singleOk;
        }
    }

    EXPECT_EQ(bulkOk, singleOk);
    EXPECT_EQ(bulk.GetError(), single.GetError());
    // Fatal, because the loop below reads both layers up to this shared count.
    ASSERT_EQ(bulk.GetVertexCount(), single.GetVertexCount());
    EXPECT_EQ(*bulk.GetContour(bc), *single.GetContour(sc));
    EXPECT_EQ(bulk.GetContourArea(bc), single.GetContourArea(sc));

    for (int i = 0; i < bulk.GetVertexCount(); ++i) {
        const LAYER_VERTEX* b = bulk.GetVertexByIndex(i);
        const LAYER_VERTEX* s = single.GetVertexByIndex(i);
        ASSERT_TRUE(b && s);
        EXPECT_EQ(b->x, s->x);
        EXPECT_EQ(b->y, s->y);
        EXPECT_EQ(b->id, s->id);
        EXPECT_EQ(b->plated, s->plated);
    }
}

// The last two cases straddle a magnitude of 1e12: with centre 1e12 - 0.5 and radius 1, x runs
// from 1e12 - 1.5 to 1e12 + 0.5, so part of the circle is kept and part refused. The case with
// five circles checks that the running sum stays identical when a contour already holds vertices.
INSTANTIATE_TEST_SUITE_P(
    VrmlLayer, CircleVertices,
    ::testing::Values(CircleCase{"solid", 3.0, -2.0, 1.0, false, {}, 1},
                      CircleCase{"hole", 3.0, -2.0, 0.35, true, {}, 1},
                      CircleCase{"after_vertices", 1.0, 1.0, 2.0, false, {{-5, -5}, {5, -5}}, 1},
                      CircleCase{"appended_often", 0.0, 0.0, 0.8, true, {}, 5},
                      CircleCase{"past_the_limit", 1e12 - 0.5, 0.0, 1.0, false, {}, 1},
                      CircleCase{"past_the_limit_hole", 0.0, -1e12 + 0.25, 1.0, true, {{0, 0}}, 1}),
    CaseName());

// Pins the default limits and shows that the count depends on the ratio of radius to side lengths:
// radius 0.5 with both lengths halved gives 32 sides, the same as radius 1 with the defaults.
TEST(VrmlLayer, ScaledArcLimitsKeepTheSideCount) {
    VRML_LAYER layer;
    int segs;
    double lo, hi;
    layer.GetArcLimits(segs, lo, hi);
    EXPECT_EQ(segs, 48);
    EXPECT_DOUBLE_EQ(lo, 0.1);
    EXPECT_DOUBLE_EQ(hi, 0.5);
    ASSERT_TRUE(layer.SetArcLimits(segs, lo * 0.5, hi * 0.5));
    // AddCircle opens its own contour, which gets index 0 in an empty layer, whereas AppendCircle
    // needs one that was started before.
    ASSERT_TRUE(layer.AddCircle(0.0, 0.0, 0.5, true, false));
    EXPECT_EQ(layer.GetContour(0)->size(), 32u);
}

TEST(VrmlLayer, CircleVerticesAreEvenlySpacedWithoutDuplicates) {
    for (bool hole : {false, true}) {
        VRML_LAYER layer;
        ASSERT_TRUE(layer.AddCircle(3.0, -2.0, 1.0, hole, false));
        const std::list<int>& ids = *layer.GetContour(0);
        ASSERT_EQ(ids.size(), 32u);

        std::vector<LAYER_VERTEX> v;
        for (int id : ids) v.push_back(*layer.GetVertexByIndex(id));

        // The first corner lies at angle 0, that is at centre plus radius: 3 + 1 = 4. For a hole
        // the start is the same and just the direction changes.
        EXPECT_DOUBLE_EQ(v[0].x, 4.0);
        EXPECT_DOUBLE_EQ(v[0].y, -2.0);
        // Chord length for 32 sides at radius 1, about 0.196. The loop wraps round to the first
        // vertex, so a repeated end point would show as a side of length 0 and a missing corner as
        // one nearly twice too long.
        double side = 2.0 * std::sin(M_PI / 32.0);
        for (size_t i = 0; i < v.size(); ++i) {
            const LAYER_VERTEX& q = v[(i + 1) % v.size()];
            EXPECT_NEAR(std::hypot(q.x - v[i].x, q.y - v[i].y), side, 1e-12) << i;
            EXPECT_NEAR(std::hypot(v[i].x - 3.0, v[i].y + 2.0), 1.0, 1e-12) << i;
        }

        // Holes run clockwise, solids counter-clockwise.
        if (hole)
            EXPECT_GT(windingSum(layer, 0), 0.0);
        else
            EXPECT_LT(windingSum(layer, 0), 0.0);
    }
}

TEST(VrmlLayer, ArcStopsBeforeItsEndPoint) {
    VRML_LAYER layer;
    int c = layer.StartContour();
    // Starts at 90 degrees, the point (1, 2), and sweeps clockwise through 90 degrees. A caller
    // that wants the end point in the contour has to add it itself.
    ASSERT_TRUE(layer.AppendArc(1.0, 1.0, 1.0, 90.0, -90.0, c));
    const std::list<int>& ids = *layer.GetContour(c);
    ASSERT_EQ(ids.size(), 15u);
    const LAYER_VERTEX* first = layer.GetVertexByIndex(ids.front());
    const LAYER_VERTEX* last = layer.GetVertexByIndex(ids.back());
    EXPECT_NEAR(first->x, 1.0, 1e-12);
    EXPECT_NEAR(first->y, 2.0, 1e-12);
    // One step short of the end point (2, 1).
    double a = M_PI / 2 - 14 * (M_PI / 2) / 15;
    // Fifteen steps of 6 degrees make up the sweep, and the last vertex comes after 14 of them, at
    // 90 - 84 = 6 degrees, roughly (1.995, 1.105).
    EXPECT_NEAR(last->x, 1.0 + std::cos(a), 1e-12);
    EXPECT_NEAR(last->y, 1.0 + std::sin(a), 1e-12);
}

TEST(VrmlLayer, ArcWithoutSweepAddsNothing) {
    VRML_LAYER layer;
    int c = layer.StartContour();
    // A zero sweep is a success without vertices, not an error, and it is not taken for a full
    // circle.
    EXPECT_TRUE(layer.AppendArc(0.0, 0.0, 1.0, 30.0, 0.0, c));
    EXPECT_TRUE(layer.GetContour(c)->empty());
}

// Arguments for SetArcLimits, the expected return value, and the limits that must be read back
// afterwards. For a refused call the last three fields are the defaults 48, 0.1 and 0.5, since
// nothing may be stored partially.
struct LimitCase {
    const char* name;
    int segs;
    double lo;
    double hi;
    bool ok;
    int wantSegs;
    double wantLo;
    double wantHi;
};

class ArcLimits : public ::testing::TestWithParam<LimitCase> {};

TEST_P(ArcLimits, StoresOrRefuses) {
    const LimitCase& c = GetParam();
    VRML_LAYER layer;
    EXPECT_EQ(layer.SetArcLimits(c.segs, c.lo, c.hi), c.ok);
    int segs;
    double lo, hi;
    layer.GetArcLimits(segs, lo, hi);
    EXPECT_EQ(segs, c.wantSegs);
    EXPECT_DOUBLE_EQ(lo, c.wantLo);
    EXPECT_DOUBLE_EQ(hi, c.wantHi);
    // A refusal leaves no error text behind, so the return value is the sole sign of it.
    EXPECT_EQ(layer.GetError(), "");
}

// A segment count that is too low is raised and accepted, while bad lengths are refused. The
// shorter length must be above zero and strictly below the longer one, and both must be finite, so
// equal lengths fail as well.
INSTANTIATE_TEST_SUITE_P(
    VrmlLayer, ArcLimits,
    ::testing::Values(LimitCase{"raised_to_8", 4, 0.1, 0.5, true, 8, 0.1, 0.5},
                      LimitCase{"stored", 100, 0.2, 0.7, true, 100, 0.2, 0.7},
                      LimitCase{"equal_lengths", 48, 0.5, 0.5, false, 48, 0.1, 0.5},
                      LimitCase{"zero_min", 48, 0.0, 0.5, false, 48, 0.1, 0.5},
                      LimitCase{"min_above_max", 48, 0.6, 0.5, false, 48, 0.1, 0.5},
                      LimitCase{"nan_min", 48, std::nan(""), 0.5, false, 48, 0.1, 0.5},
                      LimitCase{"infinite_max", 48, 0.1, HUGE_VAL, false, 48, 0.1, 0.5}),
    CaseName());

// A call that must return false, with the exact text it has to leave in GetError().
struct ErrorCase {
    const char* name;
    std::function<bool(VRML_LAYER&)> call;
    const char* message;
};

class ContourErrors : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(ContourErrors, FailsWithMessageAndKeepsData) {
    const ErrorCase& c = GetParam();
    VRML_LAYER layer;
    // Two vertices serve two purposes: contour 0 exists, so -1 and 1 are the nearest invalid
    // indices on either side, and it is still one vertex short of what EnsureWinding() needs.
    idf_test::AddPolygon(layer, {{0, 0}, {1, 0}});
    int before = layer.GetVertexCount();
    EXPECT_FALSE(c.call(layer));
    EXPECT_EQ(layer.GetError(), c.message);
    // A refused call must not leave a vertex behind, neither in the vertex store nor as an id in
    // the contour.
    EXPECT_EQ(layer.GetVertexCount(), before);
    EXPECT_EQ(layer.GetContour(0)->size(), 2u);
}

// These constants have namespace scope, so the lambdas in the table can use them without capturing
// anything.
const double NAN_VALUE = std::numeric_limits<double>::quiet_NaN();
const double INF_VALUE = std::numeric_limits<double>::infinity();

INSTANTIATE_TEST_SUITE_P(
    VrmlLayer, ContourErrors,
    ::testing::Values(
        ErrorCase{"add_vertex_negative_contour",
                  [](VRML_LAYER& l) { return l.AddVertex(-1, 0, 0); },
                  "AddVertex(): aContour is not within a valid range"},
        ErrorCase{"add_vertex_contour_past_end", [](VRML_LAYER& l) { return l.AddVertex(1, 0, 0); },
                  "AddVertex(): aContour is not within a valid range"},
        ErrorCase{"add_vertex_nan", [](VRML_LAYER& l) { return l.AddVertex(0, NAN_VALUE, 0); },
                  "AddVertex(): invalid coordinates (not finite)"},
        ErrorCase{"add_vertex_infinite",
                  [](VRML_LAYER& l) { return l.AddVertex(0, 0, -INF_VALUE); },
                  "AddVertex(): invalid coordinates (not finite)"},
        ErrorCase{"append_circle_bad_contour",
                  [](VRML_LAYER& l) { return l.AppendCircle(0, 0, 1, 3, false); },
                  "AppendCircle(): invalid contour (out of range)"},
        ErrorCase{"append_circle_nan_radius",
                  [](VRML_LAYER& l) { return l.AppendCircle(0, 0, NAN_VALUE, 0, false); },
                  "AppendCircle(): invalid parameters (not finite)"},
        ErrorCase{"append_arc_bad_contour",
                  [](VRML_LAYER& l) { return l.AppendArc(0, 0, 1, 0, 90, -2); },
                  "AppendArc(): invalid contour (out of range)"},
        ErrorCase{"append_arc_infinite_sweep",
                  [](VRML_LAYER& l) { return l.AppendArc(0, 0, 1, 0, INF_VALUE, 0); },
                  "AppendArc(): invalid parameters (not finite)"},
        ErrorCase{"ensure_winding_bad_contour",
                  [](VRML_LAYER& l) { return l.EnsureWinding(1, false); },
                  "EnsureWinding(): aContour is outside the valid range"},
        ErrorCase{"ensure_winding_two_vertices",
                  [](VRML_LAYER& l) { return l.EnsureWinding(0, true); },
                  "EnsureWinding(): there are fewer than 3 vertices"}),
    CaseName());

TEST(VrmlLayer, FixedAfterTesselateUntilClear) {
    VRML_LAYER layer;
    idf_test::AddPolygon(layer, idf_test::Square(0, 0, 1));
    ASSERT_TRUE(layer.Tesselate(nullptr, false)) << layer.GetError();

    // After a successful tessellation the input is frozen: a new contour is refused with -1, and a
    // vertex is refused even for a contour that exists.
    EXPECT_EQ(layer.StartContour(false), -1);
    EXPECT_FALSE(layer.AddVertex(0, 5, 5));
    EXPECT_EQ(layer.GetError(),
              "AddVertex(): no more vertices may be added (Tesselate was previously executed)");
    EXPECT_FALSE(layer.AddCircle(0, 0, 1, false, false));
    // AddCircle fails while opening its contour, so its own message replaces the one AddVertex
    // left just before.
    EXPECT_EQ(layer.GetError(), "AddCircle(): failed to add a contour");
    EXPECT_EQ(layer.GetVertexCount(), 4);

    // Clear() drops both input and results and lifts the freeze. Contour indices and vertex ids
    // start again from 0, so ids kept from before no longer refer to the same vertices.
    layer.Clear();
    EXPECT_EQ(layer.GetVertexCount(), 0);
    EXPECT_EQ(layer.GetContourCount(), 0);
    EXPECT_EQ(layer.GetOutputVertexCount(), 0);
    EXPECT_EQ(layer.StartContour(false), 0);
    EXPECT_TRUE(layer.AddVertex(0, 5, 5));
    EXPECT_EQ(layer.GetVertexByIndex(0)->id, 0);
}

TEST(VrmlLayer, AreaSumAccumulatesOpenSides) {
    VRML_LAYER layer;
    idf_test::AddPolygon(layer, idf_test::Square(0, 0, 2));
    // Sides (0,0)-(2,0), (2,0)-(2,2), (2,2)-(0,2); the closing side comes later.
    EXPECT_DOUBLE_EQ(layer.GetContourArea(0), 0.0 + 0.0 + (2.0 + 2.0) * (0.0 - 2.0));
    ASSERT_TRUE(layer.Tesselate(nullptr, false));
    // The closing side (0,2)-(0,0) contributes (0 + 2) * (0 - 0) = 0, so the sum stays at -8,
    // which is minus twice the square's area of 4.
    EXPECT_DOUBLE_EQ(layer.GetContourArea(0), -8.0);
    // A second tessellation does not add the closing side again.
    ASSERT_TRUE(layer.Tesselate(nullptr, false));
    EXPECT_DOUBLE_EQ(layer.GetContourArea(0), -8.0);
}

// How a square is wound, what it is to become, and whether its vertex order must be turned round.
// The last field is true exactly when the first two flags differ, because holes run clockwise and
// solids counter-clockwise.
struct WindingCase {
    const char* name;
    bool clockwise;
    bool hole;
    bool reversed;
};

class EnsureWinding : public ::testing::TestWithParam<WindingCase> {};

TEST_P(EnsureWinding, ReversesOnlyWhenNeeded) {
    const WindingCase& c = GetParam();
    VRML_LAYER layer;
    idf_test::AddPolygon(layer, idf_test::Square(0, 0, 1, c.clockwise));
    // The list is copied, since EnsureWinding() is about to change the contour that the pointer
    // leads to.
    std::list<int> before = *layer.GetContour(0);
    double sum = layer.GetContourArea(0);

    ASSERT_TRUE(layer.EnsureWinding(0, c.hole));
    std::list<int> expected = before;
    if (c.reversed) expected.reverse();
    EXPECT_EQ(*layer.GetContour(0), expected);
    // Turning the list round flips the sign of each side's term and leaves the same side as the
    // open one, so the stored sum must be negated too. If it were not, a later call would judge
    // the winding by a stale sign.
    EXPECT_DOUBLE_EQ(layer.GetContourArea(0), c.reversed ? -sum : sum);
    if (c.hole)
        EXPECT_GT(windingSum(layer, 0), 0.0);
    else
        EXPECT_LT(windingSum(layer, 0), 0.0);

    // Already right: a second call changes nothing.
    ASSERT_TRUE(layer.EnsureWinding(0, c.hole));
    EXPECT_EQ(*layer.GetContour(0), expected);
}

INSTANTIATE_TEST_SUITE_P(VrmlLayer, EnsureWinding,
                         ::testing::Values(WindingCase{"ccw_as_hole", false, true, true},
                                           WindingCase{"cw_as_solid", true, false, true},
                                           WindingCase{"ccw_as_solid", false, false, false},
                                           WindingCase{"cw_as_hole", true, true, false}),
                         CaseName());

// Contours to build and the result expected from tessellating them. The loop flags are true for a
// solid and false for a hole and are compared in output order; the area is the net one, with holes
// taken off.
struct TessCase {
    const char* name;
    std::function<void(VRML_LAYER&)> build;
    int outputVertices;  // -1: not checked
    std::vector<bool> loops;
    int triangles;  // -1: not checked
    double area;
};

class Tessellation : public ::testing::TestWithParam<TessCase> {};

TEST_P(Tessellation, LoopsAndTrianglesCoverTheRegion) {
    const TessCase& c = GetParam();
    VRML_LAYER layer;
    c.build(layer);
    ASSERT_TRUE(layer.Tesselate(nullptr, false)) << layer.GetError();

    if (c.outputVertices >= 0) {
        EXPECT_EQ(layer.GetOutputVertexCount(), c.outputVertices);
    }
    if (c.triangles >= 0) {
        EXPECT_EQ(static_cast<int>(layer.GetTriangles().size()), c.triangles);
    }
    EXPECT_EQ(layer.GetOutlineSolid(), c.loops);

    // GLU places intersection points through float weights.
    int clockwise = 0;
    // Faces and boundary loops are measured separately against the same area, so caps that do not
    // match their outline are caught even if one of the two is right. The tolerance scales with
    // the area.
    EXPECT_NEAR(triangleArea(layer, &clockwise), c.area, 1e-7 * c.area);
    EXPECT_EQ(clockwise, 0);
    EXPECT_NEAR(loopArea(layer), c.area, 1e-7 * c.area);

    // Every output index maps to one vertex that knows its index.
    const std::vector<int>& ordmap = layer.GetOrdmap();
    // The set removes duplicates, so equal sizes mean that no vertex was given two output indices.
    EXPECT_EQ(std::set<int>(ordmap.begin(), ordmap.end()).size(), ordmap.size());
    for (int k = 0; k < layer.GetOutputVertexCount(); ++k)
        EXPECT_EQ(layer.GetOutputVertex(k)->outIndex, k);

    // Tessellating again gives the same result.
    std::vector<int> firstOrdmap = ordmap;
    // Counts and index map are saved before the second run because the layer rebuilds its results
    // then, and a reference into it would just compare the new result with itself.
    size_t firstTriangles = layer.GetTriangles().size();
    ASSERT_TRUE(layer.Tesselate(nullptr, false)) << layer.GetError();
    EXPECT_EQ(layer.GetOrdmap(), firstOrdmap);
    EXPECT_EQ(layer.GetTriangles().size(), firstTriangles);
}

// Area of the regular polygon with n corners, not of the true circle: n triangles of r * r * sin(2
// * pi / n) / 2. For 32 sides and radius 0.5 this is about 0.7804 against 0.7854 for the circle, a
// gap far wider than the test's tolerance.
double circleArea(int n, double r) {
    return 0.5 * n * r * r * std::sin(2 * M_PI / n);
}

INSTANTIATE_TEST_SUITE_P(
    VrmlLayer, Tessellation,
    ::testing::Values(TessCase{"square",
                               [](VRML_LAYER& l) {
                                   idf_test::AddPolygon(l, idf_test::Square(0, 0, 1));
                               },
                               4,
                               {true},
                               2,
                               1.0},
                      TessCase{"square_with_square_hole",
                               [](VRML_LAYER& l) {
                                   // Eight corners and one hole give 8 + 2 - 2 = 8 triangles, and
                                   // the area is 16 - 4 = 12.
                                   idf_test::AddPolygon(l, idf_test::Square(0, 0, 4));
                                   idf_test::AddPolygon(l, idf_test::Square(1, 1, 2, true));
                               },
                               8,
                               {true, false},
                               8,
                               12.0},
                      TessCase{"clockwise_outline_made_solid",
                               [](VRML_LAYER& l) {
                                   // Both squares are built with the wrong winding and then
                                   // corrected, so the result must equal that of the case above.
                                   idf_test::AddPolygon(l, idf_test::Square(0, 0, 4, true));
                                   l.EnsureWinding(0, false);
                                   idf_test::AddPolygon(l, idf_test::Square(1, 1, 2, false));
                                   l.EnsureWinding(1, true);
                               },
                               8,
                               {true, false},
                               8,
                               12.0},
                      TessCase{"two_vertex_contour_ignored",
                               [](VRML_LAYER& l) {
                                   // The short contour comes first on purpose: its two vertices
                                   // must be missing from the output, and the square after it must
                                   // still be processed.
                                   idf_test::AddPolygon(l, {{5, 5}, {6, 6}});
                                   idf_test::AddPolygon(l, idf_test::Square(0, 0, 1));
                               },
                               4,
                               {true},
                               2,
                               1.0},
                      TessCase{"overlapping_squares_merge",
                               [](VRML_LAYER& l) {
                                   // The corners (2,2) and (1,1) end up inside the merged shape
                                   // and vanish, leaving 3 + 3 corners plus 2 crossings = 8. The
                                   // overlap is wound twice and still counts once: 4 + 4 - 1 = 7.
                                   idf_test::AddPolygon(l, idf_test::Square(0, 0, 2));
                                   idf_test::AddPolygon(l, idf_test::Square(1, 1, 2));
                               },
                               8,
                               {true},
                               -1,
                               7.0},
                      TessCase{"disjoint_squares",
                               [](VRML_LAYER& l) {
                                   idf_test::AddPolygon(l, idf_test::Square(0, 0, 1));
                                   idf_test::AddPolygon(l, idf_test::Square(3, 0, 1));
                               },
                               8,
                               {true, true},
                               4,
                               2.0},
                      TessCase{"board_with_drill",
                               [](VRML_LAYER& l) {
                                   // 4 board corners and 32 circle corners make 36 output
                                   // vertices.
                                   idf_test::AddPolygon(l, {{0, 0}, {100, 0}, {100, 50}, {0, 50}});
                                   l.AddCircle(10, 10, 0.5, true, false);
                               },
                               36,
                               {true, false},
                               -1,
                               5000.0 - circleArea(32, 0.5)},
                      TessCase{"hole_touching_outline",
                               [](VRML_LAYER& l) {
                                   idf_test::AddPolygon(l, idf_test::Square(0, 0, 4));
                                   // The clockwise hole has an area of 5 and meets the left side
                                   // of the outline in the single point (0, 1), so outline and
                                   // hole join into one loop.
                                   idf_test::AddPolygon(l, {{0, 1}, {1, 3}, {3, 3}, {3, 1}});
                               },
                               // The loop passes (0, 1) twice; the second pass has a copy.
                               9,
                               {true},
                               -1,
                               16.0 - 5.0},
                      TessCase{"hole_crossing_outline",
                               [](VRML_LAYER& l) {
                                   idf_test::AddPolygon(l, idf_test::Square(0, 0, 4));
                                   // Half of this hole lies outside the outline, where nothing is
                                   // there to remove and nothing may be filled. The inner part is
                                   // 1 by 2, so 16 - 2 = 14 remains. The loop has 4 outline
                                   // corners, 2 hole corners and the 2 crossings (0, 1) and (0,
                                   // 3).
                                   idf_test::AddPolygon(l, idf_test::Square(-1, 1, 2, true));
                               },
                               8,
                               {true},
                               -1,
                               14.0}),
    CaseName());

TEST(VrmlLayer, OverlapIntersectionsAreExtraVerticesAfterOwnIds) {
    VRML_LAYER layer;
    idf_test::AddPolygon(layer, idf_test::Square(0, 0, 2));
    idf_test::AddPolygon(layer, idf_test::Square(1, 1, 2));
    ASSERT_TRUE(layer.Tesselate(nullptr, false)) << layer.GetError();
    EXPECT_EQ(layer.GetOutlineCount(), 1);
    EXPECT_EQ(layer.GetExtraVertexCount(), 2);

    std::set<std::pair<double, double>> extras;
    for (int k = 0; k < layer.GetOutputVertexCount(); ++k) {
        const LAYER_VERTEX* v = layer.GetOutputVertex(k);
        // Ids below the vertex count belong to the layer's own vertices. The points made during
        // tessellation follow on from there, here as 8 and 9.
        if (v->id < layer.GetVertexCount()) continue;
        EXPECT_LT(v->id, layer.GetVertexCount() + layer.GetExtraVertexCount());
        extras.insert({v->x, v->y});
    }
    // Both crossings fall on the midpoints of the sides involved, so the coordinates can be
    // compared exactly.
    EXPECT_EQ(extras, (std::set<std::pair<double, double>>{{1, 2}, {2, 1}}));
}

// Corners closer than a triangle may have are one point before GLU sees them: a sliver of a
// triangle is no contour at all (not a boundary loop without faces, which would be open).
TEST(VrmlLayer, DegenerateTriangleIsNoContour) {
    VRML_LAYER layer;
    idf_test::AddPolygon(layer, {{0, 0}, {1, 0}, {1, 1e-5}});
    EXPECT_FALSE(layer.Tesselate(nullptr, false));
    EXPECT_EQ(layer.GetError(), "tesselate(): no solid contours");
    // Merging shortens the stored contour itself: (1, 0) and (1, 1e-5) become one point, and the
    // two that remain are too few for a contour.
    EXPECT_EQ(layer.GetContour(0)->size(), 2u);
    EXPECT_TRUE(layer.GetTriangles().empty());
    EXPECT_EQ(layer.GetOutlineCount(), 0);
}

// Points of a contour and how many must be left in it after tessellation. The shapes are all a 10
// by 10 square with extra points added, so they share the expected volume.
struct NEAR_CASE {
    const char* name;
    std::vector<idf_test::Pt> points;
    size_t kept;
};

class NearPoints : public ::testing::TestWithParam<NEAR_CASE> {};

// Repeated and nearly repeated points, wherever they stand in the contour, are merged, and
// what is left is a closed, oriented prism.
TEST_P(NearPoints, MergedBeforeTessellation) {
    VRML_LAYER layer;
    idf_test::AddPolygon(layer, GetParam().points);
    ASSERT_TRUE(layer.Tesselate(nullptr, false)) << layer.GetError();
    EXPECT_EQ(layer.GetContour(0)->size(), GetParam().kept);
    std::ostringstream points;
    std::ostringstream faces;
    // The square is written at two heights, 1 and 0, so the solid is 10 * 10 * 1 = 100. The
    // writers need the output vertices and faces of the tessellation, which must have succeeded
    // first.
    ASSERT_TRUE(layer.Write3DVertices(1.0, 0.0, points, 5));
    ASSERT_TRUE(layer.WritePrismIndices(faces, false));
    vrml_check::Scene scene;
    std::string error;
    // The layer writes bare point and index lists, so they are wrapped in a minimal scene that the
    // parser accepts.
    ASSERT_TRUE(vrml_check::ParseSceneText(
        "#VRML V2.0 utf8\nShape { geometry IndexedFaceSet { coord Coordinate { point [\n" +
            points.str() + "\n] }\ncoordIndex [\n" + faces.str() + "\n] } }\n",
        scene, error))
        << error;
    ASSERT_EQ(scene.shapes.size(), 1u);
    std::string why;
    EXPECT_TRUE(vrml_check::IsClosedAndOriented(scene.shapes[0], &why)) << why;
    EXPECT_NEAR(vrml_check::Volume(scene.shapes[0]), 100.0, 1e-3);
}

// The chain case has neighbours 1e-5 apart whose ends are 2e-5 apart, and a last point close to
// the first one, so merging has to work along a run and across the seam of the contour. Its 7
// points shrink to 4.
INSTANTIATE_TEST_SUITE_P(
    Contours, NearPoints,
    ::testing::Values(
        NEAR_CASE{"Plain", {{0, 0}, {10, 0}, {10, 10}, {0, 10}}, 4},
        NEAR_CASE{"RepeatedFirst", {{0, 0}, {0, 0}, {10, 0}, {10, 10}, {0, 10}}, 4},
        NEAR_CASE{"RepeatedLastAsFirst", {{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}}, 4},
        NEAR_CASE{"RepeatedBetween", {{0, 0}, {10, 0}, {10, 0}, {10, 0}, {10, 10}, {0, 10}}, 4},
        NEAR_CASE{"NearCorner", {{0, 0}, {10, 0}, {10, 3e-6}, {10, 10}, {0, 10}}, 4},
        NEAR_CASE{"NearChain",
                  {{0, 0}, {10, 0}, {10, 1e-5}, {10, 2e-5}, {10, 10}, {0, 10}, {1e-6, 1e-6}},
                  4}),
    CaseName());

TEST(VrmlLayer, HolesOnlyGivesHoleBoundariesAsSolidLoops) {
    VRML_LAYER layer;
    idf_test::AddPolygon(layer, idf_test::Square(0, 0, 1, true));
    idf_test::AddPolygon(layer, idf_test::Square(3, 0, 1, true));
    idf_test::AddPolygon(
        layer, idf_test::Square(10, 10, 5, false));  // solid: not part of a holes-only pass
    // A holes-only pass picks the clockwise contours and returns their boundaries as solid loops
    // without faces. The output has 4 + 4 vertices, and the 5 by 5 square does not appear.
    ASSERT_TRUE(layer.Tesselate(nullptr, true)) << layer.GetError();
    EXPECT_EQ(layer.GetOutlineSolid(), (std::vector<bool>{true, true}));
    EXPECT_TRUE(layer.GetTriangles().empty());
    EXPECT_EQ(layer.GetOutputVertexCount(), 8);
}

TEST(VrmlLayer, HolesLayerIsCutOutAndNumberedAfterOwnVertices) {
    VRML_LAYER holes;
    idf_test::AddPolygon(holes, idf_test::Square(1, 1, 1, true));
    idf_test::AddPolygon(holes, idf_test::Square(3, 1, 1, true));

    VRML_LAYER board;
    idf_test::AddPolygon(board, idf_test::Square(0, 0, 5));
    // The holes are taken out of the other layer, which is changed by this: its vertices get new
    // ids that continue after the board's 4. The output holds 4 + 8 = 12 vertices, and 25 - 2 = 23
    // of area remains.
    ASSERT_TRUE(board.Tesselate(&holes, false)) << board.GetError();

    EXPECT_EQ(board.GetOutputVertexCount(), 12);
    const std::vector<bool>& solid = board.GetOutlineSolid();
    EXPECT_EQ(solid.size(), 3u);
    // One solid loop among three is required, but its position in the list is left open.
    EXPECT_EQ(std::count(solid.begin(), solid.end(), true), 1);
    EXPECT_NEAR(triangleArea(board), 23.0, 1e-12);
    for (int k = 0; k < board.GetOutputVertexCount(); ++k) {
        const LAYER_VERTEX* v = board.GetOutputVertex(k);
        ASSERT_NE(v, nullptr);
        EXPECT_EQ(v->outIndex, k);
        // This box takes in the hole corners, x from 1 to 4 and y from 1 to 2, and leaves out the
        // board corners at 0 and 5. The ids found must be 4 to 11.
        if (v->x > 0.5 && v->x < 4.5 && v->y > 0.5 && v->y < 2.5) {
            EXPECT_GE(v->id, 4);
            EXPECT_LT(v->id, 12);
        }
    }

    // The holes layer now answers to the shifted numbers: index 3 is refused and 4 is its first
    // vertex. Code that looks up its vertices after such a cut has to allow for the offset.
    EXPECT_EQ(holes.GetVertexByIndex(3), nullptr);
    EXPECT_EQ(holes.GetError(), "GetVertexByIndex(): invalid index");
    EXPECT_NE(holes.GetVertexByIndex(4), nullptr);
}

TEST(VrmlLayer, ImportRefusesBadArguments) {
    VRML_LAYER layer;
    idf_test::AddPolygon(layer, idf_test::Square(0, 0, 1));
    // Both arguments are bad here, and the message shows that the index is checked before the
    // pointer.
    EXPECT_EQ(layer.Import(-1, nullptr), -1);
    EXPECT_EQ(layer.GetError(), "Import(): invalid index ( start < 0 )");
    EXPECT_EQ(layer.Import(0, nullptr), -1);
    EXPECT_EQ(layer.GetError(), "Import(): NULL tesselator pointer");
}

struct TessErrorCase {
    const char* name;
    std::function<void(VRML_LAYER&)> build;
    bool holesOnly;
    const char* message;
};

class TessellationErrors : public ::testing::TestWithParam<TessErrorCase> {};

TEST_P(TessellationErrors, FailsWithMessageAndNoResults) {
    const TessErrorCase& c = GetParam();
    VRML_LAYER layer;
    c.build(layer);
    EXPECT_FALSE(layer.Tesselate(nullptr, c.holesOnly));
    EXPECT_EQ(layer.GetError(), c.message);
    // A failed run must leave all results empty, so that a writer cannot pick up half a shape.
    EXPECT_EQ(layer.GetOutputVertexCount(), 0);
    EXPECT_EQ(layer.GetOutlineCount(), 0);
    EXPECT_TRUE(layer.GetTriangles().empty());
}

std::string gluText(GLenum aCode) {
    // GLU returns its text as unsigned characters, hence the cast. Asking the library keeps the
    // test independent of the wording of the installed version.
    return reinterpret_cast<const char*>(gluErrorString(aCode));
}

// Two separate checks are covered. The first looks at the total number of vertices, the second at
// usable contours: two contours of two vertices pass the first with 4 and fail the second. A
// clockwise square alone has enough vertices but nothing solid to cut from.
INSTANTIATE_TEST_SUITE_P(
    VrmlLayer, TessellationErrors,
    ::testing::Values(
        TessErrorCase{"empty", [](VRML_LAYER&) {}, false, "Tesselate(): not enough vertices"},
        TessErrorCase{"two_vertices",
                      [](VRML_LAYER& l) {
                          idf_test::AddPolygon(l, {{0, 0}, {1, 1}});
                      },
                      false, "Tesselate(): not enough vertices"},
        TessErrorCase{
            "only_a_hole",
            [](VRML_LAYER& l) { idf_test::AddPolygon(l, idf_test::Square(0, 0, 1, true)); }, false,
            "tesselate(): no solid contours"},
        TessErrorCase{"holes_only_without_hole",
                      [](VRML_LAYER& l) { idf_test::AddPolygon(l, idf_test::Square(0, 0, 1)); },
                      true, "tesselate(): no hole contours"},
        TessErrorCase{"contours_too_short",
                      [](VRML_LAYER& l) {
                          idf_test::AddPolygon(l, {{0, 0}, {1, 1}});
                          idf_test::AddPolygon(l, {{2, 0}, {3, 1}});
                      },
                      false, "tesselate(): no solid contours"}),
    CaseName());

TEST(VrmlLayer, GluErrorBecomesTheErrorText) {
    VRML_LAYER layer;
    // A coordinate GLU would call too large never reaches it: AddVertex refuses it first.
    int contour = layer.StartContour();
    ASSERT_TRUE(layer.AddVertex(contour, 0, 0));
    EXPECT_FALSE(layer.AddVertex(contour, 1e200, 0));
    // The refused vertex leaves a gap of one, so the contour has two vertices and the tessellation
    // fails for lack of a third.
    ASSERT_TRUE(layer.AddVertex(contour, 1, 1));
    EXPECT_FALSE(layer.Tesselate(nullptr, false));
    // The failed tessellation leaves nothing a writer could take for a shape.
    EXPECT_EQ(layer.GetOutputVertexCount(), 0);
    EXPECT_EQ(layer.GetOutlineCount(), 0);
    // The error is reported directly, because the coordinate check in AddVertex keeps this case
    // from being reached through normal input.
    layer.RecordTessError(GLU_TESS_COORD_TOO_LARGE);
    EXPECT_EQ(layer.GetError(), gluText(GLU_TESS_COORD_TOO_LARGE));
}

TEST(VrmlLayer, UnknownGluErrorCode) {
    VRML_LAYER layer;
    // The code is above 2147483647, so the message comes out right only if the number is printed
    // as unsigned.
    layer.RecordTessError(4000000000u);
    EXPECT_EQ(layer.GetError(), "Unknown OpenGL error: 4000000000");
    layer.RecordTessError(GLU_OUT_OF_MEMORY);
    EXPECT_EQ(layer.GetError(), gluText(GLU_OUT_OF_MEMORY));
}

TEST(VrmlLayer, SelfIntersectingContourIsResolved) {
    // A bow tie: two triangles meeting at (1, 1); only the positively wound
    // lobe is filled.
    VRML_LAYER layer;
    // The left lobe is counter-clockwise and the right one clockwise, both of area 1, so the
    // contour's winding sum is 0. The successful tessellation shows that a sum of 0 is treated as
    // solid, not as a hole.
    idf_test::AddPolygon(layer, {{0, 0}, {2, 2}, {2, 0}, {0, 2}});
    ASSERT_TRUE(layer.Tesselate(nullptr, false)) << layer.GetError();
    int clockwise = 0;
    EXPECT_NEAR(triangleArea(layer, &clockwise), 1.0, 1e-12);
    EXPECT_EQ(clockwise, 0);
}

}  // namespace
