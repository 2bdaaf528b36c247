// tracelift's drawing reader and loop writer: entities into the pool, units and scale, what is
// left out, and the loop records and outline files written.

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "diagnostics.h"
#include "golden.h"
#include "run_process.h"
#include "tracelift.h"
#include "tracelift_dialog.h"

namespace {

// dxflib's constructor leaves the end tangents unset; its reader sets them (0 when absent).
DL_SplineData SplineData(int aDegree, int aKnots, int aControl, int aFit, int aFlags) {
    DL_SplineData data(aDegree, aKnots, aControl, aFit, aFlags);
    data.tangentStartX = data.tangentStartY = data.tangentStartZ = 0.0;
    data.tangentEndX = data.tangentEndY = data.tangentEndZ = 0.0;
    return data;
}

// Z is fixed at 0 here and in the two helpers below, so a test varies plane coordinates only.
DL_LineData Line(double aX1, double aY1, double aX2, double aY2) {
    return DL_LineData(aX1, aY1, 0.0, aX2, aY2, 0.0);
}

// Angles are in degrees and are passed on unchanged, so a test can hand over negative ones or
// several turns.
DL_ArcData Arc(double aCx, double aCy, double aR, double aA1, double aA2) {
    return DL_ArcData(aCx, aCy, 0.0, aR, aA1, aA2);
}

DL_CircleData Circle(double aCx, double aCy, double aR) {
    return DL_CircleData(aCx, aCy, 0.0, aR);
}

// The bulge shapes the edge from this vertex to the next. It is the tangent of a quarter of the
// edge's sweep, positive when counter-clockwise: 0 is a straight line, 1 a half circle, tan(pi/8)
// a quarter circle.
struct VERTEX {
    double x, y, bulge;
};

// Sends the callbacks in the order the drawing reader needs: header, vertices, end of entity. Flag
// 1 in the header marks the polyline as closed. An empty vertex list sends just the header and the
// end, which one test relies on.
void Polyline(TRACELIFT& aDrawing, const std::vector<VERTEX>& aVertices, bool aClosed) {
    aDrawing.addPolyline(
        DL_PolylineData(static_cast<int>(aVertices.size()), 0, 0, aClosed ? 1 : 0));

    for (const VERTEX& v : aVertices) aDrawing.addVertex(DL_VertexData(v.x, v.y, 0.0, v.bulge));

    aDrawing.endEntity();
}

// One corner is at the origin and the four sides are added head to tail in the direction asked
// for. A negative size turns the square half way round the origin, to (-s, -s), and so keeps its
// direction.
void Square(TRACELIFT& aDrawing, double aSize, bool aClockwise) {
    if (aClockwise) {
        aDrawing.addLine(Line(0, 0, 0, aSize));
        aDrawing.addLine(Line(0, aSize, aSize, aSize));
        aDrawing.addLine(Line(aSize, aSize, aSize, 0));
        aDrawing.addLine(Line(aSize, 0, 0, 0));
    } else {
        aDrawing.addLine(Line(0, 0, aSize, 0));
        aDrawing.addLine(Line(aSize, 0, aSize, aSize));
        aDrawing.addLine(Line(aSize, aSize, 0, aSize));
        aDrawing.addLine(Line(0, aSize, 0, 0));
    }
}

// Counts in pool order, which the tests expect to be the order in which entities were added. The
// index must be below the pool's size, as nothing is checked here. The reference points into the
// drawing, so the drawing must outlive its use.
const IDF_EDGE& SegmentAt(const TRACELIFT& aDrawing, std::size_t aIndex) {
    auto it = aDrawing.GetSegments().begin();
    std::advance(it, aIndex);
    return **it;
}

bool Near(const IDF_COORD& aA, double aX, double aY, double aTol = 1e-6) {
    return aA.IsNear(IDF_COORD(aX, aY), aTol);
}

// The outcome of one WriteLoop call. Records and messages are kept apart so that a test can show
// that a refused drawing writes no records at all.
struct WRITTEN {
    bool ok;
    std::string records;
    std::string err;
};

// With aInch set the records are in thou, otherwise in millimetres. The drawing is not const
// because WriteLoop is called on the caller's own object, not on a copy.
WRITTEN Write(TRACELIFT& aDrawing, bool aInch) {
    std::ostringstream out;
    std::ostringstream err;
    bool ok = aDrawing.WriteLoop(out, aInch, err);
    return {ok, out.str(), err.str()};
}

// A final newline adds no empty entry, so the size is the number of records. Empty text gives an
// empty vector.
std::vector<std::string> Lines(const std::string& aText) {
    std::vector<std::string> lines;
    std::istringstream in(aText);

    for (std::string line; std::getline(in, line);) lines.push_back(line);

    return lines;
}

TEST(TraceliftWriteLoop, CircleInMillimetres) {
    TRACELIFT drawing;
    drawing.addCircle(Circle(10, 20, 5));

    WRITTEN w = Write(drawing, false);

    EXPECT_TRUE(w.ok);
    // A circle takes two records: its centre with angle 0, then the point to the right of the
    // centre with angle 360. Here that point is at x = 10 + 5 = 15.
    EXPECT_EQ(w.records, "0 10.000 20.000 0\n0 15.000 20.000 360\n");
    EXPECT_EQ(w.err, "");
}

TEST(TraceliftWriteLoop, CircleInThouFromAUnitlessDrawing) {
    TRACELIFT drawing;
    drawing.addCircle(Circle(10, 20, 5));

    // Without a declared unit the numbers are taken to be in the unit family of the output. The
    // same 10 that was written as 10.000 in millimetres is 10 inches here, so 10000 thou.
    EXPECT_EQ(Write(drawing, true).records, "0 10000 20000 0\n0 15000 20000 360\n");
}

TEST(TraceliftWriteLoop, SquareRecordsUseThreeThenFiveDecimals) {
    TRACELIFT drawing;
    Square(drawing, 10, false);

    // Four corners and the repeated first one make five records. The first two have three decimals
    // and the later ones five, so the text has to be compared whole.
    EXPECT_EQ(Write(drawing, false).records,
              "0 0.000 0.000 0\n"
              "0 10.000 0.000 0\n"
              "0 10.00000 10.00000 0\n"
              "0 0.00000 10.00000 0\n"
              "0 0.00000 0.00000 0\n");
}

TEST(TraceliftWriteLoop, ClockwiseSquareIsLabelledOne) {
    for (bool clockwise : {false, true}) {
        TRACELIFT drawing;
        Square(drawing, 10, clockwise);
        WRITTEN w = Write(drawing, false);
        // Without this stop a refused drawing would give no lines, and the loop below would pass
        // without checking anything.
        ASSERT_TRUE(w.ok);

        for (const std::string& line : Lines(w.records)) {
            // The first field is the loop label: 0 for counter-clockwise, 1 for clockwise. The
            // space is compared too, so that a longer label such as 10 would not match.
            EXPECT_EQ(line.substr(0, 2), clockwise ? "1 " : "0 ") << line;
        }
    }
}

TEST(TraceliftWriteLoop, ArcAnglesAreWrittenWithTwoDecimals) {
    TRACELIFT drawing;
    drawing.addArc(Arc(0, 0, 10, 0, 180));
    drawing.addLine(Line(-10, 0, 10, 0));

    // The angle belongs to the record that ends the arc: from (10, 0) the half circle arrives at
    // (-10, 0) with 180.00. Straight edges have a plain 0 without decimals.
    EXPECT_EQ(Write(drawing, false).records,
              "0 10.000 0.000 0\n"
              "0 -10.000 0.000 180.00\n"
              "0 10.00000 0.00000 0\n");
}

// A thin wedge of radius 10 m whose arc sweeps aSweep degrees.
void Wedge(TRACELIFT& aDrawing, double aSweep) {
    // The radius is this large so that tiny sweeps still give an arc of some length: 0.012 degrees
    // at 10000 mm is about 2.1 mm. With a small radius the arc's two ends would merge within the
    // join tolerance.
    const double r = 10000.0;
    const double end = aSweep * M_PI / 180.0;
    aDrawing.addLine(Line(0, 0, r, 0));
    aDrawing.addArc(Arc(0, 0, r, 0, aSweep));
    // Starts where the arc ends and runs back to the centre. The sweep is in degrees but cos and
    // sin take radians, hence the conversion above.
    aDrawing.addLine(Line(r * std::cos(end), r * std::sin(end), 0, 0));
}

TEST(TraceliftWriteLoop, SmallSweepsGetTheDecimalsThatKeepThemArcs) {
    // Two decimals would write 0.012 as 0.01, which reads back as a straight line.
    const std::pair<double, const char*> cases[] = {
        {0.012, " 0.012"}, {0.0149, " 0.015"}, {0.016, " 0.02"}, {12.345, " 12.35"}};

    for (const auto& c : cases) {
        TRACELIFT drawing;
        Wedge(drawing, c.first);
        std::vector<std::string> lines = Lines(Write(drawing, false).records);
        // Three corners plus the repeated first one. More or fewer would mean that the arc was
        // split or lost.
        ASSERT_EQ(lines.size(), 4u) << c.first;

        int arcs = 0;

        for (const std::string& line : lines) {
            // Keeps the space before the last field, which is why the expected strings start with
            // one.
            std::string angle = line.substr(line.rfind(' '));

            if (angle == " 0") continue;

            // Two decimals are kept where they round to 0.02 or more, as 0.016 does. 0.0149 would
            // round to 0.01, so it gets a third decimal and becomes 0.015.
            EXPECT_EQ(angle, c.second) << line;
            ++arcs;
        }

        // The loop above skips straight records, so a wedge whose arc became a line would pass it
        // unseen. The count catches that.
        EXPECT_EQ(arcs, 1) << c.first;
    }
}

TEST(TraceliftWriteLoop, LastPointRepeatsTheFirstExactly) {
    TRACELIFT drawing;
    drawing.addLine(Line(0, 0, 10, 0));
    drawing.addLine(Line(10, 0, 10, 10));
    drawing.addLine(Line(10, 10, 0.0004, 0.0004));  // within the join tolerance

    std::vector<std::string> lines = Lines(Write(drawing, false).records);

    ASSERT_EQ(lines.size(), 4u);
    // The last line really ends at (0.0004, 0.0004), which five decimals would show as 0.00040.
    // The closing record has to take the coordinates of the first point instead, so that the loop
    // closes exactly.
    EXPECT_EQ(lines.back(), "0 0.00000 0.00000 0");
}

TEST(TraceliftWriteLoop, EmptyPoolIsReported) {
    TRACELIFT drawing;
    // A point adds no segment, so the pool stays empty although the drawing held an entity.
    drawing.addPoint(DL_PointData(1, 2, 3));

    WRITTEN w = Write(drawing, false);

    EXPECT_FALSE(w.ok);
    EXPECT_EQ(w.records, "");
    EXPECT_EQ(w.err, "* TRACELIFT: empty outline\n");
}

TEST(TraceliftWriteLoop, SingleLineGivesNoOutline) {
    TRACELIFT drawing;
    // Here the pool is not empty, yet one line encloses nothing. This has its own message,
    // different from the one for an empty pool.
    drawing.addLine(Line(0, 0, 10, 0));

    WRITTEN w = Write(drawing, false);

    EXPECT_FALSE(w.ok);
    EXPECT_EQ(w.records, "");
    EXPECT_EQ(w.err, "* TRACELIFT: no closed outline can be made from the drawing\n");
}

TEST(TraceliftWriteLoop, SegmentsLeftOutAreCounted) {
    TRACELIFT drawing;
    Square(drawing, 10, false);
    drawing.addLine(Line(40, 0, 50, 0));
    drawing.addCircle(Circle(100, 0, 1));

    WRITTEN w = Write(drawing, false);

    EXPECT_TRUE(w.ok);
    // The circle is a closed outline of its own, so it counts in both messages: one unused
    // outline, and two unused segments together with the line. The box of the unused geometry runs
    // from the line's start at x = 40 to the circle's right edge at 100 + 1 = 101, and from y = -1
    // to 1.
    EXPECT_EQ(w.err,
              "[INFO] 1 closed outlines not used (the largest is written)\n"
              "[INFO] 2 segments not part of the outline\n"
              "* TRACELIFT: warning: unused geometry extends beyond the outline: it spans "
              "(40.000, -1.000) to (101.000, 1.000) mm, the outline (0.000, 0.000) to (10.000, "
              "10.000) mm\n");
}

TEST(TraceliftWriteLoop, DrawingThatCrossesTooOftenIsRefused) {
    TRACELIFT drawing;

    // Each of the 1500 upright lines crosses each of the 1500 level ones. Cut at its 1500
    // crossings a line falls into 1501 pieces, so the 3000 lines would give 4,503,000 segments,
    // well above the limit of 2,000,000.
    for (int i = 0; i < 1500; ++i) {
        drawing.addLine(Line(i, -1, i, 1500));
        drawing.addLine(Line(-1, i, 1500, i));
    }

    WRITTEN w = Write(drawing, false);

    EXPECT_FALSE(w.ok);
    EXPECT_EQ(w.err,
              "* TRACELIFT: the drawing's lines cross too often: cut where they cross, it would "
              "hold more than 2000000 segments\n");
}

TEST(TraceliftWriteLoop, CurveAtTheSegmentLimitIsWarned) {
    TRACELIFT drawing;
    // So large that 10,000 segments stray from it by more than the tolerance.
    drawing.addEllipse(DL_EllipseData(0, 0, 0, 100000, 0, 0, 0.5, 0, 2 * M_PI));

    WRITTEN w = Write(drawing, false);

    // Reaching the limit is a warning and no failure: the outline is still written, with the
    // coarser curve.
    EXPECT_TRUE(w.ok);
    EXPECT_NE(w.err.find("* TRACELIFT: warning: 1 curves take the most segments a curve may have "
                         "(10000) and are drawn farther than 0.005 mm from the curve\n"),
              std::string::npos)
        << w.err;
}

TEST(TraceliftWriteLoop, GeometryLeftOutInsideTheOutlineIsNoWarning) {
    TRACELIFT drawing;
    Square(drawing, 10, false);
    // The line spans x = 2 to 8 and the circle 4 to 6, both well within the square of 10, so
    // neither may widen the box of the unused geometry past the outline.
    drawing.addLine(Line(2, 5, 8, 5));
    drawing.addCircle(Circle(5, 5, 1));
    // Round the corner, an arc of a circle reaching 1 mm past the side stays inside: unused
    // arcs are boxed by what they draw, not by their circle.
    drawing.addArc(Arc(9, 9, 2, 180, 270));

    WRITTEN w = Write(drawing, false);

    EXPECT_TRUE(w.ok);
    // Looks for the warning text alone. Counts of unused segments may still be reported, as they
    // do not depend on where the geometry lies.
    EXPECT_EQ(w.err.find("unused geometry"), std::string::npos) << w.err;
}

// A millimetre square of 25.4 whose last corner lies 0.02 mm from the first: two points in
// millimetres, one in thou, where the reader would take the loop as closed at the fifth record.
void SquareWithCornerNearTheFirst(TRACELIFT& aDrawing) {
    // Set before the first entity, in the order of a DXF file, whose header precedes its entities.
    // The value 4 stands for millimetres and gives a scale of 1.
    aDrawing.setVariableInt("$INSUNITS", 4, 70);
    aDrawing.addLine(Line(0, 0, 25.4, 0));
    aDrawing.addLine(Line(25.4, 0, 25.4, 25.4));
    aDrawing.addLine(Line(25.4, 25.4, 0, 25.4));
    // Stops 0.02 mm short of the origin on both axes, and the next line covers the rest. This
    // distance is larger than the join tolerance, so the corner is a point of its own in the
    // assembled loop.
    aDrawing.addLine(Line(0, 25.4, 0.02, 0.02));
    aDrawing.addLine(Line(0.02, 0.02, 0, 0));
}

TEST(TraceliftWriteLoop, PointsWithinAThouOfTheFirstDoNotCloseTheLoopEarly) {
    TRACELIFT drawing;
    SquareWithCornerNearTheFirst(drawing);

    // 25.4 mm is 1000 thou, and 0.02 mm is about 0.79 thou, which truncates to 0. The near corner
    // would therefore be written as a second "0 0", so it has to be dropped: five records and not
    // six.
    EXPECT_EQ(Write(drawing, true).records,
              "0 0 0 0\n"
              "0 1000 0 0\n"
              "0 1000 1000 0\n"
              "0 0 1000 0\n"
              "0 0 0 0\n");
}

TEST(TraceliftWriteLoop, PointsWithinAThouStayApartInMillimetres) {
    TRACELIFT drawing;
    SquareWithCornerNearTheFirst(drawing);

    // With three or more decimals 0.02 is distinct from 0, so all five corners are written,
    // followed by the repeated first one.
    EXPECT_EQ(Lines(Write(drawing, false).records).size(), 6u);
}

TEST(TraceliftWriteLoop, OutlineSmallerThanAThouIsRefusedInThou) {
    TRACELIFT drawing;
    drawing.setVariableInt("$INSUNITS", 4, 70);
    // In thou the centre is 5 / 0.0254 = 196.85 and the point on the circle 5.003 / 0.0254 =
    // 196.97. Both truncate to 196, which leaves a circle without a radius.
    drawing.addCircle(Circle(5, 5, 0.003));

    WRITTEN w = Write(drawing, true);

    EXPECT_FALSE(w.ok);
    EXPECT_EQ(w.records, "");
    EXPECT_NE(w.err.find("encloses no area in thou"), std::string::npos) << w.err;
}

// A square goes through the whole path from drawing units to thou, with its size chosen so that a
// wrong scale or a wrong rounding changes the text.
struct THOU_CASE {
    const char* name;
    int insUnits;     // -1: no $INSUNITS
    double size;      // side of a square at the origin, in drawing units
    const char* far;  // the corner opposite the origin as written in thou
};

class TraceliftThouTest : public ::testing::TestWithParam<THOU_CASE> {};

TEST_P(TraceliftThouTest, DeclaredAndUnitlessDrawingsGiveTheRightThou) {
    const THOU_CASE& c = GetParam();
    TRACELIFT drawing;

    // -1 leaves the variable unset, while 0 is passed on, so the two ways of having no unit are
    // tested separately.
    if (c.insUnits >= 0) drawing.setVariableInt("$INSUNITS", c.insUnits, 70);

    Square(drawing, c.size, false);
    std::vector<std::string> lines = Lines(Write(drawing, true).records);

    ASSERT_EQ(lines.size(), 5u);
    // The counter-clockwise square starts at the origin, so the third record is the corner
    // opposite. Its x and y are equal, so one expected text serves for both.
    EXPECT_EQ(lines[2], std::string("0 ") + c.far + " " + c.far + " 0");
}

// Whole results test the scaling too: as thou are truncated, a product a hair below 250 would be
// written as 249. A sixteenth of an inch is 62.5 thou and becomes 62. Its negative becomes -62,
// where rounding down would give -63.
const THOU_CASE THOU_CASES[] = {
    {"MillimetreDrawing", 4, 25.4, "1000"},
    {"InchDrawingIsNotScaledTwice", 1, 1.0, "1000"},
    {"MilDrawing", 9, 250.0, "250"},
    {"UnitlessDrawingIsInInches", -1, 1.0, "1000"},
    {"ZeroMeansUnitless", 0, 1.0, "1000"},
    {"SixteenthOfAnInchTruncates", -1, 0.0625, "62"},
    {"NegativeValuesTruncateTowardZero", -1, -0.0625, "-62"},
};

INSTANTIATE_TEST_SUITE_P(Units, TraceliftThouTest, ::testing::ValuesIn(THOU_CASES),
                         idf_test::CaseName());

// The scale is the number of millimetres in one drawing unit. In the table 0 alone leaves the unit
// undeclared; a value such as 99 counts as declared and has a scale of 1.
struct INSUNITS_CASE {
    int value;
    double scale;
    bool declared;
};

class TraceliftInsUnitsTest : public ::testing::TestWithParam<INSUNITS_CASE> {};

TEST_P(TraceliftInsUnitsTest, SetsTheScale) {
    TRACELIFT drawing;
    drawing.setVariableInt("$INSUNITS", GetParam().value, 70);

    // This comparison allows an error relative to the value, so it is as strict for 1e-7 as for
    // 1000. A fixed tolerance would accept nearly anything for the small scales.
    EXPECT_DOUBLE_EQ(drawing.GetScale(), GetParam().scale);
    EXPECT_EQ(drawing.HasDeclaredUnit(), GetParam().declared);
}

INSTANTIATE_TEST_SUITE_P(
    Table, TraceliftInsUnitsTest,
    ::testing::Values(INSUNITS_CASE{0, 1.0, false}, INSUNITS_CASE{1, 25.4, true},
                      INSUNITS_CASE{2, 304.8, true}, INSUNITS_CASE{3, 1.0, true},
                      INSUNITS_CASE{4, 1.0, true}, INSUNITS_CASE{5, 10.0, true},
                      INSUNITS_CASE{6, 1000.0, true}, INSUNITS_CASE{7, 1.0, true},
                      INSUNITS_CASE{8, 0.0000254, true}, INSUNITS_CASE{9, 0.0254, true},
                      INSUNITS_CASE{10, 914.4, true}, INSUNITS_CASE{11, 1e-7, true},
                      INSUNITS_CASE{12, 1e-6, true}, INSUNITS_CASE{13, 0.001, true},
                      INSUNITS_CASE{14, 100.0, true}, INSUNITS_CASE{99, 1.0, true}),
    [](const auto& aInfo) { return "Value" + std::to_string(aInfo.param.value); });

TEST(TraceliftUnits, OtherVariablesAndSpellingsAreIgnored) {
    TRACELIFT drawing;
    // The value 1 would mean inches and a scale of 25.4 if either name were accepted, so a scale
    // still at 1 shows that both were passed over. Names are matched with their case.
    drawing.setVariableInt("$insunits", 1, 70);
    drawing.setVariableInt("$LUNITS", 1, 70);

    EXPECT_DOUBLE_EQ(drawing.GetScale(), 1.0);
    EXPECT_FALSE(drawing.HasDeclaredUnit());
}

TEST(TraceliftUnits, InchDrawingScalesLinesToMillimetres) {
    TRACELIFT drawing;
    drawing.setVariableInt("$INSUNITS", 1, 70);
    drawing.addLine(Line(1, 1, 2, 1));

    const IDF_EDGE& e = SegmentAt(drawing, 0);
    // The pool holds millimetres, not drawing units: (1, 1) in inches is stored as (25.4, 25.4),
    // and the line one inch long has a length of 25.4.
    EXPECT_TRUE(Near(e.start, 25.4, 25.4));
    EXPECT_NEAR(e.end.x - e.start.x, 25.4, 1e-12);
}

TEST(TraceliftEntities, CircleStartsAtItsCentreAndEndsOnTheRight) {
    TRACELIFT drawing;
    drawing.setVariableInt("$INSUNITS", 5, 70);
    drawing.addCircle(Circle(1, 2, 0.5));

    // A full circle keeps its centre in start and a point on its rim in end. The unit 5 scales by
    // 10, so centre (1, 2) and radius 0.5 become (10, 20) and 5, and the rim point lies at x = 15.
    const IDF_EDGE& e = SegmentAt(drawing, 0);
    EXPECT_TRUE(e.IsFullCircle());
    EXPECT_TRUE(Near(e.start, 10, 20));
    EXPECT_TRUE(Near(e.end, 15, 20));
    EXPECT_DOUBLE_EQ(e.radius, 5.0);
}

// Angles are in degrees, in the order start, end. The sweep is the expected counter-clockwise
// turn, above 0 and below 360 whatever the two angles are.
struct ARC_CASE {
    const char* name;
    double a1, a2;
    double sweep;
};

class TraceliftArcTest : public ::testing::TestWithParam<ARC_CASE> {};

TEST_P(TraceliftArcTest, RunsCounterClockwiseFromStartToEnd) {
    const ARC_CASE& c = GetParam();
    TRACELIFT drawing;
    drawing.addArc(Arc(1, 1, 2, c.a1, c.a2));

    ASSERT_EQ(drawing.GetSegments().size(), 1u);
    const IDF_EDGE& e = SegmentAt(drawing, 0);
    // Whole turns are added to the difference until it is positive: 10 - 350 = -340 becomes 20,
    // and -900 - 90 = -990 becomes 90 after three turns.
    EXPECT_NEAR(e.sweep, c.sweep, 1e-9);
    EXPECT_NEAR(e.radius, 2.0, 1e-9);
    EXPECT_TRUE(Near(e.centre, 1, 1));
    double a1 = c.a1 * M_PI / 180.0;
    EXPECT_TRUE(Near(e.start, 1 + 2 * std::cos(a1), 1 + 2 * std::sin(a1)));
}

const ARC_CASE ARC_CASES[] = {
    {"Across360", 350, 10, 20},      {"LongWayRound", 10, 350, 340},
    {"QuarterTurn", 0, 90, 90},      {"EndBelowStartByTurns", 90, -900, 90},
    {"NegativeStart", -90, 90, 180},
};

INSTANTIATE_TEST_SUITE_P(Angles, TraceliftArcTest, ::testing::ValuesIn(ARC_CASES),
                         idf_test::CaseName());

TEST(TraceliftEntities, ArcWithEqualAnglesIsLeftOut) {
    TRACELIFT drawing;
    drawing.addArc(Arc(0, 0, 5, 30, 30));

    EXPECT_TRUE(drawing.GetSegments().empty());
    // Equal angles mean no arc here, not a full circle. Reading the count with at() makes the test
    // fail also when nothing was counted, since a missing key throws.
    EXPECT_EQ(drawing.GetIgnored().at("ARC entities ignored (zero sweep)"), 1);
}

TEST(TraceliftEntities, HugeOrInvalidNumbersNeitherHangNorEnterThePool) {
    TRACELIFT drawing;
    // Adding turns of 360 one by one would never end here: at 1e300 a double is too coarse for the
    // sum to change.
    drawing.addArc(Arc(0, 0, 5, 0, -1e300));
    drawing.addArc(Arc(0, 0, NAN, 0, 90));
    drawing.addLine(Line(0, 0, INFINITY, 0));
    drawing.addCircle(Circle(NAN, 0, 1));

    // Whether the arc with the huge angle is kept is left open. The three entities with NaN or
    // infinity must stay out, so the pool can hold one segment at most.
    EXPECT_LE(drawing.GetSegments().size(), 1u);
    EXPECT_EQ(drawing.GetIgnored().at("LINE entities ignored (invalid numbers)"), 1);
    EXPECT_EQ(drawing.GetIgnored().at("CIRCLE entities ignored (invalid numbers)"), 1);
}

TEST(TraceliftEntities, ArcsAndCirclesWithoutARadiusAreLeftOut) {
    TRACELIFT drawing;
    // A zero and a negative radius stand for the two ways of not being positive. The square added
    // afterwards has to be read and written as if they had not been there.
    drawing.addCircle(Circle(-100, 0, 0));
    drawing.addArc(Arc(-100, 0, -1, 0, 90));
    Square(drawing, 10, false);

    EXPECT_EQ(drawing.GetSegments().size(), 4u);
    EXPECT_EQ(drawing.GetIgnored().at("CIRCLE entities ignored (radius not positive)"), 1);
    EXPECT_EQ(drawing.GetIgnored().at("ARC entities ignored (radius not positive)"), 1);
    EXPECT_EQ(Lines(Write(drawing, false).records).size(), 5u);
}

TEST(TraceliftEntities, MirroredArcAndCircleAreTurnedIntoWorldCoordinates) {
    TRACELIFT drawing;
    // An extrusion pointing down marks coordinates seen from behind: world x is the negated object
    // x and y stays. The setting holds for the entities that follow it, so for both the arc and
    // the circle here.
    drawing.setExtrusion(0, 0, -1, 0);
    // Upper half of the circle of radius 5 around (10, 0), as stored mirrored.
    drawing.addArc(Arc(-10, 0, 5, 0, 180));
    drawing.addCircle(Circle(-3, 4, 1));

    const IDF_EDGE& arc = SegmentAt(drawing, 0);
    EXPECT_TRUE(Near(arc.centre, 10, 0));
    // The stored arc ends at angle 180, the object point (-15, 0), which is (15, 0) in the world.
    // Mirroring reverses the direction, so the ends are swapped to keep the sweep
    // counter-clockwise.
    EXPECT_TRUE(Near(arc.start, 15, 0));
    EXPECT_TRUE(Near(arc.end, 5, 0, 1e-3));
    EXPECT_NEAR(arc.sweep, 180.0, 1e-9);
    const IDF_EDGE& circle = SegmentAt(drawing, 1);
    EXPECT_TRUE(Near(circle.start, 3, 4));
}

TEST(TraceliftEntities, MirroredArcRunsFromTheImageOfItsEndAngle) {
    TRACELIFT drawing;
    drawing.setExtrusion(0, 0, -1, 0);
    // Object angles 0..90 around (0, 0) become world angles 90..180.
    drawing.addArc(Arc(0, 0, 1, 0, 90));

    const IDF_EDGE& arc = SegmentAt(drawing, 0);
    // Mirroring turns an angle a into 180 - a. The stored end angle of 90 stays 90 and becomes the
    // start, and the stored start of 0 becomes 180 and the end.
    EXPECT_TRUE(Near(arc.start, 0, 1));
    EXPECT_TRUE(Near(arc.end, -1, 0, 1e-3));
    EXPECT_NEAR(arc.sweep, 90.0, 1e-9);
}

TEST(TraceliftEntities, EntitiesOutOfThePlaneAreCounted) {
    TRACELIFT drawing;
    drawing.setExtrusion(1, 0, 0, 0);
    drawing.addCircle(Circle(0, 0, 1));
    drawing.addArc(Arc(0, 0, 1, 0, 90));
    Polyline(drawing, {{0, 0, 0}, {1, 0, 0}}, false);
    // Lines hold world coordinates; their extrusion only gives a thickness direction.
    drawing.addLine(Line(0, 0, 1, 1));

    EXPECT_EQ(drawing.GetSegments().size(), 1u);
    EXPECT_EQ(drawing.GetIgnored().at("CIRCLE entities ignored (not in the XY plane)"), 1);
    EXPECT_EQ(drawing.GetIgnored().at("ARC entities ignored (not in the XY plane)"), 1);
    // The polyline is counted once as a whole, and its vertices add no counts of their own.
    EXPECT_EQ(drawing.GetIgnored().at("POLYLINE entities ignored (not in the XY plane)"), 1);
}

TEST(TraceliftPolyline, OpenPolylineIsClosedByTheAssembly) {
    TRACELIFT drawing;
    Polyline(drawing, {{0, 0, 0}, {30, 0, 0}, {30, 15, 0}, {0, 15, 0}}, false);

    // The pool has just the three drawn edges. The missing side from (0, 15) to (0, 0) is added
    // when the loop is written, which gives four corners and the repeated first one.
    ASSERT_EQ(drawing.GetSegments().size(), 3u);
    std::vector<std::string> lines = Lines(Write(drawing, false).records);
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines.front().substr(2), "0.000 0.000 0");
    EXPECT_EQ(lines.back(), "0 0.00000 0.00000 0");
}

TEST(TraceliftPolyline, ClosedPolylineGetsItsClosingSegmentAtTheEnd) {
    TRACELIFT drawing;
    Polyline(drawing, {{0, 0, 0}, {30, 0, 0}, {30, 15, 0}}, true);

    ASSERT_EQ(drawing.GetSegments().size(), 3u);
    // The closing edge can be added only once the last vertex is known, so it follows the others
    // in the pool. It runs from the last vertex to the first and is straight because the last
    // bulge is 0.
    const IDF_EDGE& closing = SegmentAt(drawing, 2);
    EXPECT_TRUE(Near(closing.start, 30, 15));
    EXPECT_TRUE(Near(closing.end, 0, 0));
    EXPECT_EQ(closing.sweep, 0.0);
}

TEST(TraceliftPolyline, VerticesWithoutAPolylineAreIgnored) {
    TRACELIFT drawing;
    // These vertices come before any polyline is open, and the one below comes after it has ended.
    // If they were joined to the polyline, the pool would hold more than its one edge.
    drawing.addVertex(DL_VertexData(0, 0, 0, 0));
    drawing.addVertex(DL_VertexData(10, 0, 0, 0));
    Polyline(drawing, {{0, 0, 0}, {1, 0, 0}}, false);
    drawing.addVertex(DL_VertexData(5, 5, 0, 0));

    EXPECT_EQ(drawing.GetSegments().size(), 1u);
}

TEST(TraceliftPolyline, ClosedPolylineWithoutVerticesAddsNothing) {
    TRACELIFT drawing;
    Polyline(drawing, {{0, 0, 0}, {10, 0, 0}}, false);
    // There is no first vertex to close to. Vertices left over from the polyline before must not
    // be used for a closing edge either.
    Polyline(drawing, {}, true);

    EXPECT_EQ(drawing.GetSegments().size(), 1u);
}

TEST(TraceliftPolyline, EachBulgeShapesTheEdgeLeavingItsVertex) {
    TRACELIFT drawing;
    // A slot: straight sides, half circles at the ends; the last bulge shapes the closing edge.
    Polyline(drawing, {{0, 0, 0}, {10, 0, 1}, {10, 4, 0}, {0, 4, 1}}, true);

    ASSERT_EQ(drawing.GetSegments().size(), 4u);
    EXPECT_EQ(SegmentAt(drawing, 0).sweep, 0.0);
    const IDF_EDGE& right = SegmentAt(drawing, 1);
    // A bulge of 1 is a half circle whose diameter is the edge itself: from (10, 0) to (10, 4) the
    // centre is (10, 2). The closing edge from (0, 4) to (0, 0) takes the bulge of the last vertex
    // in the same way.
    EXPECT_NEAR(right.sweep, 180.0, 1e-9);
    EXPECT_TRUE(Near(right.centre, 10, 2));
    EXPECT_EQ(SegmentAt(drawing, 2).sweep, 0.0);
    const IDF_EDGE& left = SegmentAt(drawing, 3);
    EXPECT_NEAR(left.sweep, 180.0, 1e-9);
    EXPECT_TRUE(Near(left.start, 0, 4));
    EXPECT_TRUE(Near(left.end, 0, 0));
    EXPECT_TRUE(Near(left.centre, 0, 2));

    WRITTEN w = Write(drawing, false);
    EXPECT_EQ(w.records.substr(0, 2), "0 ");
}

TEST(TraceliftPolyline, BulgeLimits) {
    TRACELIFT drawing;
    Polyline(drawing, {{0, 0, 0.0019}, {10, 0, -0.002}, {20, 0, 1e9}, {30, 0, 0}}, false);

    ASSERT_EQ(drawing.GetSegments().size(), 3u);
    // A bulge of 0.0019 is still drawn straight, while 0.002 in either direction is an arc, here
    // of about -0.46 degrees. Very large bulges are held at 2000, or about 359.89 degrees, so an
    // edge with two distinct ends never becomes a full turn.
    EXPECT_EQ(SegmentAt(drawing, 0).sweep, 0.0);
    EXPECT_NEAR(SegmentAt(drawing, 1).sweep, -4.0 * std::atan(0.002) * 180.0 / M_PI, 1e-9);
    EXPECT_NEAR(SegmentAt(drawing, 2).sweep, 4.0 * std::atan(2000.0) * 180.0 / M_PI, 1e-9);
}

TEST(TraceliftPolyline, MirroredPolylineIsTurnedIntoWorldCoordinates) {
    TRACELIFT drawing;
    drawing.setExtrusion(0, 0, -1, 0);
    Polyline(drawing, {{0, 0, 1}, {10, 0, 0}}, false);

    const IDF_EDGE& e = SegmentAt(drawing, 0);
    EXPECT_TRUE(Near(e.start, 0, 0));
    EXPECT_TRUE(Near(e.end, -10, 0));
    // The half circle bulged below the object x axis, and mirroring keeps it below.
    EXPECT_NEAR(e.sweep, -180.0, 1e-9);
    EXPECT_TRUE(Near(e.centre, -5, 0, 1e-6));
    // The angle half way along the arc gives its outermost point. The arc starts at angle 0 and
    // turns by -180, so the middle is at -90, and y is 0 - 5 = -5.
    double middle = (e.startAngle + e.sweep / 2) * M_PI / 180.0;
    EXPECT_NEAR(e.centre.y + e.radius * std::sin(middle), -5.0, 1e-6);
}

TEST(TraceliftPolyline, MeshesAreLeftOut) {
    TRACELIFT drawing;
    // Flag 64 marks a mesh, whose vertices are not a path. They arrive like those of a normal
    // polyline and must be dropped until the entity ends.
    drawing.addPolyline(DL_PolylineData(3, 0, 0, 64));
    drawing.addVertex(DL_VertexData(0, 0, 0, 0));
    drawing.addVertex(DL_VertexData(10, 0, 0, 0));
    drawing.endEntity();

    EXPECT_TRUE(drawing.GetSegments().empty());
    EXPECT_EQ(drawing.GetIgnored().at("POLYLINE entities ignored (mesh)"), 1);
}

TEST(TraceliftIgnored, OtherEntitiesLeaveThePoolAndAreCountedPerKind) {
    TRACELIFT drawing;
    drawing.addPoint(DL_PointData(1, 1, 0));
    drawing.addPoint(DL_PointData(2, 2, 0));
    // A spline without points draws nothing.
    drawing.addSpline(SplineData(3, 8, 4, 0, 8));
    drawing.endEntity();
    drawing.addText(DL_TextData(0, 0, 0, 0, 0, 0, 1, 1, 0, 0, 0, "label", "STANDARD", 0));
    drawing.addBlock(DL_BlockData("MARK", 0, 0, 0, 0));
    drawing.addLine(Line(-100, -100, -90, -90));
    drawing.addCircle(Circle(0, 0, 3));
    drawing.endBlock();
    // Called once the last entity is in, since only then is it known that no insert uses the block
    // MARK and that its line and circle stay out of the pool.
    drawing.FinishDrawing();

    EXPECT_TRUE(drawing.GetSegments().empty());
    std::ostringstream report;
    drawing.ReportIgnored(report);
    // Sorted by text and not by order of arrival: the points came first but follow CIRCLE and
    // LINE. The reason is part of the counted text, so one kind can appear on several lines.
    EXPECT_EQ(report.str(),
              "[INFO] 1 CIRCLE entities ignored (inside a block definition)\n"
              "[INFO] 1 LINE entities ignored (inside a block definition)\n"
              "[INFO] 2 POINT entities ignored\n"
              "[INFO] 1 SPLINE entities ignored (no curve)\n"
              "[INFO] 1 TEXT entities ignored\n");
}

TEST(TraceliftIgnored, PaperSpaceEntitiesAreLeftOut) {
    TRACELIFT drawing;
    DL_Attributes attributes;
    attributes.setInPaperSpace(true);
    // Attributes are set before the entity they describe. A line this long would be plain to see
    // in the pool if they were overlooked.
    drawing.setAttributes(attributes);
    drawing.addLine(Line(0, 0, 1000, 1000));

    EXPECT_TRUE(drawing.GetSegments().empty());
    EXPECT_EQ(drawing.GetIgnored().at("LINE entities ignored (in paper space)"), 1);
}

TEST(TraceliftLoad, MissingDrawingFails) {
    TRACELIFT drawing;
    std::ostringstream messages;
    EXPECT_FALSE(
        drawing.LoadDrawing(std::string(IDF_FIXTURES_DIR) + "/dxf/no_such_file.dxf", messages));
    EXPECT_TRUE(drawing.GetSegments().empty());
}

class TraceliftNotAFileTest : public ::testing::TestWithParam<const char*> {};

TEST_P(TraceliftNotAFileTest, IsRefusedBeforeReading) {
    idf_test::TEMP_DIR dir;
    // The directory has a new name on each run, so it cannot be a fixed parameter. The empty
    // string selects it here.
    std::string path = *GetParam() ? std::string(GetParam()) : dir.Path();
    TRACELIFT drawing;

    std::ostringstream messages;
    EXPECT_FALSE(drawing.LoadDrawing(path, messages));
    std::string err = messages.str();

    // /dev/zero delivers bytes without end, so a reader that opened it before checking the kind of
    // file would not return.
    EXPECT_EQ(err, "* TRACELIFT: '" + path + "' is not a regular file\n");
    EXPECT_TRUE(drawing.GetSegments().empty());
}

// "" stands for a directory.
INSTANTIATE_TEST_SUITE_P(Paths, TraceliftNotAFileTest, ::testing::Values("/dev/zero", ""),
                         [](const auto& aInfo) {
                             // Test names may hold letters, digits and underscores, so a path
                             // cannot serve as one.
                             return std::string(*aInfo.param ? "Device" : "Directory");
                         });

TEST(TraceliftLoad, ReadsAFixtureAndReportsWhatItLeftOut) {
    TRACELIFT drawing;
    std::ostringstream messages;
    EXPECT_TRUE(drawing.LoadDrawing(
        std::string(IDF_FIXTURES_DIR) + "/dxf/square_with_extras_r2000.dxf", messages));
    std::string err = messages.str();

    // The square, the stray line, the inserted block's line and the spline's segments.
    EXPECT_GT(drawing.GetSegments().size(), 7u);
    // The square, the stray line and the block's line make six segments, so a count above 7 needs
    // at least two from the spline. A SPLINE or INSERT line in the report would mean that one of
    // them was left out instead of drawn.
    EXPECT_NE(err.find("[INFO] 2 POINT entities ignored\n"), std::string::npos) << err;
    EXPECT_EQ(err.find("SPLINE"), std::string::npos) << err;
    EXPECT_EQ(err.find("INSERT"), std::string::npos) << err;
}

TEST(TraceliftLoad, GarbageDoesNotCrash) {
    idf_test::TEMP_DIR dir;
    std::string path = dir.File("garbage.dxf");
    ASSERT_TRUE(idf_test::WriteFileText(path,
                                        "  0\nSECTION\n  2\nENTITIES\n  0\nLINE\n 10\nx\n"
                                        " 20\n\n999999\nbad\n  0\nARC\n 40\n1e999\n"));
    TRACELIFT drawing;
    std::ostringstream messages;
    // The result is not checked, as the file may be refused or read in part. What matters is that
    // the call returns and that no infinite or undefined coordinate reaches the pool; 1e999 is too
    // large for a double.
    drawing.LoadDrawing(path, messages);

    for (const auto& e : drawing.GetSegments()) {
        EXPECT_TRUE(std::isfinite(e->start.x) && std::isfinite(e->end.y));
    }
}

struct NUMBER_CASE {
    const char* name;
    const char* entity;  // one entity's groups after its "0" group
    const char* err;     // empty: read
};

class TraceliftNumberTest : public ::testing::TestWithParam<NUMBER_CASE> {};

// The field has to be a plain decimal number from end to end. The C library's strtod would accept
// 0x10, nan and inf, and would stop after the first part of '1,5' or '10 20' without complaint.
// Spaces around the number, a sign and an exponent are allowed.
TEST_P(TraceliftNumberTest, EveryNumberIsAWholeField) {
    const NUMBER_CASE& c = GetParam();
    idf_test::TEMP_DIR dir;
    std::string path = dir.File("numbers.dxf");
    ASSERT_TRUE(idf_test::WriteFileText(path, std::string("  0\nSECTION\n  2\nENTITIES\n  0\n") +
                                                  c.entity + "  0\nENDSEC\n  0\nEOF\n"));
    TRACELIFT drawing;
    std::ostringstream messages;

    bool read = drawing.LoadDrawing(path, messages);

    EXPECT_EQ(read, c.err[0] == '\0');
    EXPECT_EQ(messages.str(), c.err);

    if (!read) {
        // Refusal applies to the whole drawing, so no part of an entity may stay behind in the
        // pool.
        EXPECT_TRUE(drawing.GetSegments().empty());
    }
}

// The LINE's first coordinate is on line 8 of the file.
const NUMBER_CASE NUMBER_CASES[] = {
    {"Letters", "LINE\n 10\nabc\n 20\n0\n 11\n1\n 21\n1\n",
     "* TRACELIFT: LINE, group code 10, line 8: 'abc' is not a number\n"},
    {"Comma", "LINE\n 10\n1,5\n 20\n0\n 11\n1\n 21\n1\n",
     "* TRACELIFT: LINE, group code 10, line 8: '1,5' is not a number\n"},
    {"TwoPoints", "LINE\n 10\n0\n 20\n1.2.3\n 11\n1\n 21\n1\n",
     "* TRACELIFT: LINE, group code 20, line 10: '1.2.3' is not a number\n"},
    {"TwoNumbers", "LINE\n 10\n0\n 20\n0\n 11\n10 20\n 21\n1\n",
     "* TRACELIFT: LINE, group code 11, line 12: '10 20' is not a number\n"},
    {"Hexadecimal", "CIRCLE\n 10\n0\n 20\n0\n 40\n0x10\n",
     "* TRACELIFT: CIRCLE, group code 40, line 12: '0x10' is not a number\n"},
    {"NotANumber", "ARC\n 10\n0\n 20\n0\n 40\n1\n 50\nnan\n 51\n90\n",
     "* TRACELIFT: ARC, group code 50, line 14: 'nan' is not a number\n"},
    {"Infinity", "ARC\n 10\n0\n 20\n0\n 40\ninf\n 50\n0\n 51\n90\n",
     "* TRACELIFT: ARC, group code 40, line 12: 'inf' is not a number\n"},
    {"Bulge", "LWPOLYLINE\n 90\n2\n 10\n0\n 20\n0\n 42\n0.5x\n 10\n1\n 20\n0\n",
     "* TRACELIFT: LWPOLYLINE, group code 42, line 14: '0.5x' is not a number\n"},
    {"Count", "LWPOLYLINE\n 90\n2.5\n 10\n0\n 20\n0\n 10\n1\n 20\n0\n",
     "* TRACELIFT: LWPOLYLINE, group code 90, line 8: '2.5' is not a number\n"},
    {"SpacesAroundAndExponents", "LINE\n 10\n  -1.5e1 \n 20\n+0.25\n 11\n.5\n 21\n1E2\n", ""},
};

INSTANTIATE_TEST_SUITE_P(Fields, TraceliftNumberTest, ::testing::ValuesIn(NUMBER_CASES),
                         idf_test::CaseName());

TEST(TraceliftLoad, HeaderNumbersNameTheirVariable) {
    idf_test::TEMP_DIR dir;
    std::string path = dir.File("header.dxf");
    // '4mm' begins with a valid unit number, yet must not be read as 4. In the header the message
    // names the variable, as there is no entity to name.
    ASSERT_TRUE(idf_test::WriteFileText(
        path, "  0\nSECTION\n  2\nHEADER\n  9\n$INSUNITS\n 70\n4mm\n  0\nENDSEC\n  0\nEOF\n"));
    TRACELIFT drawing;
    std::ostringstream messages;

    EXPECT_FALSE(drawing.LoadDrawing(path, messages));
    EXPECT_EQ(messages.str(),
              "* TRACELIFT: $INSUNITS, group code 70, line 8: '4mm' is not a number\n");
}

// The count is kept as text because it is pasted both into the file and into the expected message.
struct COUNT_CASE {
    const char* entity;
    const char* code;
    const char* count;
};

class TraceliftDeclaredCountTest : public ::testing::TestWithParam<COUNT_CASE> {};

TEST_P(TraceliftDeclaredCountTest, CountBeyondTheFileIsRefused) {
    const COUNT_CASE& c = GetParam();
    idf_test::TEMP_DIR dir;
    std::string path = dir.File("count.dxf");
    // One point follows the count, so even 100000 items cannot fit in the file. A negative count
    // is refused with the same words.
    ASSERT_TRUE(idf_test::WriteFileText(path, std::string("  0\nSECTION\n  2\nENTITIES\n  0\n") +
                                                  c.entity + "\n " + c.code + "\n" + c.count +
                                                  "\n 10\n0\n 20\n0\n  0\nENDSEC\n  0\nEOF\n"));
    TRACELIFT drawing;

    std::ostringstream messages;
    EXPECT_FALSE(drawing.LoadDrawing(path, messages));
    std::string err = messages.str();

    EXPECT_EQ(err, std::string("* TRACELIFT: ") + c.entity + " entity declares " + c.count +
                       " items, more than the drawing holds\n");
}

INSTANTIATE_TEST_SUITE_P(Entities, TraceliftDeclaredCountTest,
                         ::testing::Values(COUNT_CASE{"LWPOLYLINE", "90", "2000000000"},
                                           COUNT_CASE{"LWPOLYLINE", "90", "-4"},
                                           COUNT_CASE{"SPLINE", "72", "100000"},
                                           COUNT_CASE{"SPLINE", "73", "2000000000"},
                                           COUNT_CASE{"SPLINE", "74", "2000000000"},
                                           COUNT_CASE{"LEADER", "76", "2000000000"}),
                         [](const auto& aInfo) {
                             // The entity and the group code alone would name the two LWPOLYLINE
                             // cases alike, and googletest needs unique names, so the negative one
                             // gets a suffix.
                             return std::string(aInfo.param.entity) + "Code" + aInfo.param.code +
                                    (aInfo.param.count[0] == '-' ? "Negative" : "");
                         });

TEST(TraceliftLoad, CountsThatFitAreRead) {
    idf_test::TEMP_DIR dir;
    std::string path = dir.File("count.dxf");
    ASSERT_TRUE(idf_test::WriteFileText(
        path,
        "  0\nSECTION\n  2\nENTITIES\n  0\nLWPOLYLINE\n 90\n3\n 70\n1\n 10\n0\n 20\n0\n"
        " 10\n5\n 20\n0\n 10\n5\n 20\n5\n  0\nENDSEC\n  0\nEOF\n"));
    TRACELIFT drawing;

    std::ostringstream messages;
    EXPECT_TRUE(drawing.LoadDrawing(path, messages));
    EXPECT_EQ(messages.str(), "");
    // The declared three vertices are all there, and flag 1 in group 70 closes the polyline, so
    // the edge from (5, 5) back to (0, 0) is the third segment.
    EXPECT_EQ(drawing.GetSegments().size(), 3u);
}

// Golden files of the whole output file, compared byte for byte.
std::string GoldenPath(const std::string& aName) {
    return std::string(IDF_FIXTURES_DIR) + "/tracelift/" + aName;
}

// Runs the whole path from polyline to finished file: the edges enter the pool, the loop is
// written as text, and that text is wrapped with the header and comments. The bulge of tan(pi/8)
// gives quarter circles of radius 2 at the corners.
std::string RoundedRectangleFile(bool aInch) {
    TRACELIFT drawing;
    drawing.setVariableInt("$INSUNITS", 4, 70);
    Polyline(drawing,
             {{2, 0, 0},
              {18, 0, std::tan(M_PI / 8)},
              {20, 2, 0},
              {20, 8, std::tan(M_PI / 8)},
              {18, 10, 0},
              {2, 10, std::tan(M_PI / 8)},
              {0, 8, 0},
              {0, 2, std::tan(M_PI / 8)}},
             true);
    WRITTEN w = Write(drawing, aInch);
    EXPECT_TRUE(w.ok);

    tracelift::ANSWERS answers;
    answers.inch = aInch;
    answers.geometryName = "ROUNDED 20x10";
    answers.partName = "RR-1";
    // The height is in the unit of the output, not of the drawing: 1.5 mm in one golden file, but
    // 1.5 inches or 1500 thou in the other, although the outline is the same size in both.
    answers.height = 1.5;
    // Comment lines are given with their own # sign.
    answers.comments = {"# made from a bulged polyline", "#  second line"};
    std::ostringstream file;
    tracelift::WriteOutlineFile(file, answers, w.records);
    return file.str();
}

TEST(TraceliftOutputFile, RoundedRectangleInMillimetres) {
    EXPECT_TRUE(
        idf_test::MatchesGolden(GoldenPath("rounded_rect_mm.idf"), RoundedRectangleFile(false)));
}

TEST(TraceliftOutputFile, RoundedRectangleInThou) {
    EXPECT_TRUE(
        idf_test::MatchesGolden(GoldenPath("rounded_rect_thou.idf"), RoundedRectangleFile(true)));
}

// The height is in millimetres or inches according to the flag, and the header is the one line
// that should result from it.
struct HEADER_CASE {
    const char* name;
    bool inch;
    double height;
    const char* header;
};

class TraceliftHeaderTest : public ::testing::TestWithParam<HEADER_CASE> {};

TEST_P(TraceliftHeaderTest, WritesUnitAndHeight) {
    tracelift::ANSWERS answers;
    answers.inch = GetParam().inch;
    answers.height = GetParam().height;
    answers.geometryName = "Geo Name";
    answers.partName = "Part 1";
    std::ostringstream file;

    tracelift::WriteOutlineFile(file, answers, "0 0 0 0\n");

    // Without comments the file is just the section's opening line, the header, the records as
    // they were passed in, and the closing line. Both names are quoted, so they may contain
    // spaces.
    EXPECT_EQ(file.str(), std::string(".ELECTRICAL\n") + GetParam().header + "\n0 0 0 0\n" +
                              ".END_ELECTRICAL\n");
}

// In thou the height is a whole number: 62.5 is cut to 62. But 1.001 has no exact binary form, so
// its thousandfold may fall just short of 1001, and it must still be written as 1001 and not 1000.
INSTANTIATE_TEST_SUITE_P(
    Heights, TraceliftHeaderTest,
    ::testing::Values(HEADER_CASE{"Millimetres", false, 2.5, "\"Geo Name\" \"Part 1\" MM 2.500"},
                      HEADER_CASE{"SixteenthInch", true, 0.0625, "\"Geo Name\" \"Part 1\" THOU 62"},
                      HEADER_CASE{"NearWholeThou", true, 1.001,
                                  "\"Geo Name\" \"Part 1\" THOU 1001"},
                      HEADER_CASE{"OneInch", true, 1.0, "\"Geo Name\" \"Part 1\" THOU 1000"}),
    idf_test::CaseName());

}  // namespace
