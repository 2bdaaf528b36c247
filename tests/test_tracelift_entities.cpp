// The drawing reader's curved entities and blocks: ellipses and splines through dxflib's
// callbacks, and inserts placed, nested, limited and counted.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <string>

#include "diagnostics.h"
#include "tracelift.h"

namespace {

// dxflib's constructor leaves the end tangents unset; its reader sets them (0 when absent).
DL_SplineData SplineData(int aDegree, int aKnots, int aControl, int aFit, int aFlags) {
    // The counts merely announce what is to come. The knots, control points and fit points
    // themselves follow through their own callbacks.
    DL_SplineData data(aDegree, aKnots, aControl, aFit, aFlags);
    data.tangentStartX = data.tangentStartY = data.tangentStartZ = 0.0;
    data.tangentEndX = data.tangentEndY = data.tangentEndZ = 0.0;
    return data;
}

struct BOX {
    // The limits start out reversed, so the first point added sets all four. A drawing without
    // segments keeps them and fails any ordinary ExpectBox.
    double minX = 1e300, minY = 1e300, maxX = -1e300, maxY = -1e300;
};

// Arcs that are not full circles count with their end points alone, so a bulge beyond them is not
// in the box. A half circle from (0, -1) to (0, 1) has a box of width 0.
BOX BoxOf(const TRACELIFT& aDrawing) {
    BOX box;
    auto add = [&](double aX, double aY) {
        box.minX = std::min(box.minX, aX);
        box.minY = std::min(box.minY, aY);
        box.maxX = std::max(box.maxX, aX);
        box.maxY = std::max(box.maxY, aY);
    };

    for (const auto& edge : aDrawing.GetSegments()) {
        if (edge->IsFullCircle()) {
            // Two opposite corners are enough for a circle, whose extent cannot be read from its
            // end points.
            add(edge->centre.x - edge->radius, edge->centre.y - edge->radius);
            add(edge->centre.x + edge->radius, edge->centre.y + edge->radius);
            continue;
        }

        add(edge->start.x, edge->start.y);
        add(edge->end.x, edge->end.y);
    }

    return box;
}

// aTolerance: the points of a curve drawn straight need not touch its box.
void ExpectBox(const TRACELIFT& aDrawing, double aMinX, double aMinY, double aMaxX, double aMaxY,
               double aTolerance = 1e-9) {
    BOX box = BoxOf(aDrawing);
    EXPECT_NEAR(box.minX, aMinX, aTolerance);
    EXPECT_NEAR(box.minY, aMinY, aTolerance);
    EXPECT_NEAR(box.maxX, aMaxX, aTolerance);
    EXPECT_NEAR(box.maxY, aMaxY, aTolerance);
}

TEST(TraceliftEllipse, CircularEllipseIsACircleOrAnArc) {
    TRACELIFT drawing;
    // After the centre (1, 2, 0) comes the end of the major axis relative to it, (0, 3, 0), then
    // the ratio of the axes and the parameter range in radians. A ratio of 1 makes the length of
    // the axis the radius, 3.
    drawing.addEllipse(DL_EllipseData(1, 2, 0, 0, 3, 0, 1.0, 0, 2 * M_PI));
    drawing.addEllipse(DL_EllipseData(0, 0, 0, 5, 0, 0, 1.0, 0, M_PI / 2));

    ASSERT_EQ(drawing.GetSegments().size(), 2u);
    const IDF_EDGE& circle = *drawing.GetSegments().front();
    EXPECT_TRUE(circle.IsFullCircle());
    EXPECT_NEAR(circle.radius, 3.0, 1e-12);
    const IDF_EDGE& arc = *drawing.GetSegments().back();
    // The sweep is in degrees although the ellipse was given in radians: M_PI / 2 becomes 90.
    EXPECT_NEAR(arc.sweep, 90.0, 1e-9);
    EXPECT_TRUE(arc.StartIsNear(IDF_COORD(5, 0), 1e-9));
    EXPECT_TRUE(arc.EndIsNear(IDF_COORD(0, 5), 1e-6));
}

TEST(TraceliftEllipse, PartialEllipseRunsFromItsStartToItsEndParameter) {
    TRACELIFT drawing;
    // Major axis along y, minor half as long: from the top over the left to the bottom.
    drawing.addEllipse(DL_EllipseData(0, 0, 0, 0, 10, 0, 0.5, 0, M_PI));

    const auto& pool = drawing.GetSegments();
    ASSERT_GT(pool.size(), 10u);
    EXPECT_TRUE(pool.front()->StartIsNear(IDF_COORD(0, 10), 1e-9));
    EXPECT_TRUE(pool.back()->EndIsNear(IDF_COORD(0, -10), 1e-9));
    // The minor half axis is the major one turned a quarter to the left and halved, (-5, 0), and
    // the curve reaches it at M_PI / 2. Matching -5 to within 1e-9 takes a point at that very
    // parameter.
    ExpectBox(drawing, -5, -10, 0, 10);
}

TEST(TraceliftEllipse, MirroredEllipseTurnsItsMinorAxisTheOtherWay) {
    TRACELIFT drawing;
    // The extrusion direction is set before the entity it applies to. With the normal pointing
    // down, the normal crossed with the major axis (0, 10) gives (10, 0), halved to (5, 0). The
    // same half ellipse as in the test before therefore lies between x = 0 and 5 instead of -5 and
    // 0.
    drawing.setExtrusion(0, 0, -1, 0);
    drawing.addEllipse(DL_EllipseData(0, 0, 0, 0, 10, 0, 0.5, 0, M_PI));

    ExpectBox(drawing, 0, -10, 5, 10);
}

TEST(TraceliftEllipse, EllipsesWithoutSizeAreLeftOut) {
    TRACELIFT drawing;
    // A major axis of length zero and a ratio of zero both count as having no size. The NAN is
    // counted under a reason of its own, so the totals are 2 and 1.
    drawing.addEllipse(DL_EllipseData(0, 0, 0, 0, 0, 0, 0.5, 0, M_PI));
    drawing.addEllipse(DL_EllipseData(0, 0, 0, 1, 0, 0, 0.0, 0, M_PI));
    drawing.addEllipse(DL_EllipseData(0, 0, 0, 1, 0, 0, NAN, 0, M_PI));

    EXPECT_TRUE(drawing.GetSegments().empty());
    EXPECT_EQ(drawing.GetIgnored().at("ELLIPSE entities ignored (no size)"), 2);
    EXPECT_EQ(drawing.GetIgnored().at("ELLIPSE entities ignored (invalid numbers)"), 1);
}

TEST(TraceliftSpline, ControlPointsAndKnotsArriveThroughTheirCallbacks) {
    TRACELIFT drawing;
    drawing.addSpline(SplineData(2, 6, 3, 0, 0));

    for (double x : {0.0, 5.0, 10.0}) {
        drawing.addControlPoint(DL_ControlPointData(x, x == 5.0 ? 10.0 : 0.0, 0, 1));
    }

    for (double k : {0, 0, 0, 1, 1, 1}) drawing.addKnot(DL_KnotData(k));

    // The segments are looked at after this call, which marks the point where the lists of control
    // points and knots are complete.
    drawing.endEntity();

    const auto& pool = drawing.GetSegments();
    ASSERT_GT(pool.size(), 4u);
    EXPECT_TRUE(pool.front()->StartIsNear(IDF_COORD(0, 0), 1e-12));
    EXPECT_TRUE(pool.back()->EndIsNear(IDF_COORD(10, 0), 1e-12));
    // The curve is the parabola y = 20 t (1 - t), whose top is 5 at t = 0.5. The control point at
    // y = 10 pulls the curve but is not reached.
    ExpectBox(drawing, 0, 0, 10, 5);
}

TEST(TraceliftSpline, KnotsLeftOutAreMadeUpAndStraightPiecesStayWhole) {
    TRACELIFT drawing;
    // No knots are announced and none are delivered, though three control points of degree 1 would
    // need 3 + 1 + 1 = 5.
    drawing.addSpline(SplineData(1, 0, 3, 0, 0));
    drawing.addControlPoint(DL_ControlPointData(0, 0, 0, 1));
    drawing.addControlPoint(DL_ControlPointData(4, 0, 0, 1));
    drawing.addControlPoint(DL_ControlPointData(4, 3, 0, 1));
    drawing.endEntity();

    // Degree 1 runs straight from one control point to the next, so two segments describe it
    // exactly and dividing them further would gain nothing.
    EXPECT_EQ(drawing.GetSegments().size(), 2u);
}

TEST(TraceliftSpline, FitPointsOnlyAreTakenThroughTheirPoints) {
    TRACELIFT drawing;
    // The unit is set before the spline, as the header variables of a DXF file precede its
    // entities. It multiplies lengths by 10, so the last fit point (2, 0) is expected at (20, 0).
    drawing.setVariableInt("$INSUNITS", 5, 70);  // centimetres
    drawing.addSpline(SplineData(3, 0, 0, 3, 0));
    drawing.addFitPoint(DL_FitPointData(0, 0, 0));
    drawing.addFitPoint(DL_FitPointData(1, 1, 0));
    drawing.addFitPoint(DL_FitPointData(2, 0, 0));
    drawing.endEntity();

    const auto& pool = drawing.GetSegments();
    ASSERT_GT(pool.size(), 2u);
    EXPECT_TRUE(pool.front()->StartIsNear(IDF_COORD(0, 0), 1e-12));
    EXPECT_TRUE(pool.back()->EndIsNear(IDF_COORD(20, 0), 1e-12));
    BOX box = BoxOf(drawing);
    // The middle fit point lies at y = 10 after scaling. The wide tolerance leaves room for a
    // curve whose top is not exactly there.
    EXPECT_NEAR(box.maxY, 10.0, 0.2);
}

DL_LineData Line(double aX1, double aY1, double aX2, double aY2) {
    return DL_LineData(aX1, aY1, 0.0, aX2, aY2, 0.0);
}

// A block "SQUARE" of four lines from (0, 0) to (10, 10), base point as given.
void SquareBlock(TRACELIFT& aDrawing, double aBaseX = 0, double aBaseY = 0) {
    // What is added from here to endBlock belongs to the block and reaches the drawing through an
    // insert.
    aDrawing.addBlock(DL_BlockData("SQUARE", 0, aBaseX, aBaseY, 0));
    aDrawing.addLine(Line(0, 0, 10, 0));
    aDrawing.addLine(Line(10, 0, 10, 10));
    aDrawing.addLine(Line(10, 10, 0, 10));
    aDrawing.addLine(Line(0, 10, 0, 0));
    aDrawing.endBlock();
}

// The defaults describe a single copy in its own size, not turned. The angle is in degrees, and
// the spacings matter as soon as there is more than one column or row.
DL_InsertData Insert(const std::string& aName, double aX, double aY, double aSx = 1, double aSy = 1,
                     double aAngle = 0, int aCols = 1, int aRows = 1, double aColSp = 0,
                     double aRowSp = 0) {
    return DL_InsertData(aName, aX, aY, 0, aSx, aSy, 1, aAngle, aCols, aRows, aColSp, aRowSp);
}

struct INSERT_CASE {
    const char* name;
    // The base point belongs to the block, not to the insert: it is the point of the block that
    // lands on the insertion point.
    double baseX, baseY;
    DL_InsertData insert;
    std::size_t segments;
    double minX, minY, maxX, maxY;
};

class TraceliftInsertTest : public ::testing::TestWithParam<INSERT_CASE> {};

TEST_P(TraceliftInsertTest, PlacesTheBlock) {
    const INSERT_CASE& c = GetParam();
    TRACELIFT drawing;
    SquareBlock(drawing, c.baseX, c.baseY);
    drawing.addInsert(c.insert);
    drawing.FinishDrawing();

    EXPECT_EQ(drawing.GetSegments().size(), c.segments);
    ExpectBox(drawing, c.minX, c.minY, c.maxX, c.maxY);
    // Once a block has been placed, its lines must not be reported as ignored for lying inside a
    // block definition.
    EXPECT_TRUE(drawing.GetIgnored().empty());
}

// Turned by 90 degrees, (10, 0) goes to (0, 10) and (0, 10) to (-10, 0), hence the box from -10 to
// 0. Scaled by 2 and 3 and moved by (1, 1), the corner (10, 10) lands on (21, 31). Two columns and
// three rows make 6 copies of 4 lines, 24 in all, reaching 20 + 10 = 30 and 60 + 10 = 70. In the
// last case the column spacing turns too: the second copy is 20 further up, not to the right.
const INSERT_CASE INSERT_CASES[] = {
    {"Moved", 0, 0, Insert("SQUARE", 100, 50), 4, 100, 50, 110, 60},
    {"BasePointOnTheInsertionPoint", 5, 5, Insert("SQUARE", 0, 0), 4, -5, -5, 5, 5},
    {"Turned", 0, 0, Insert("SQUARE", 0, 0, 1, 1, 90), 4, -10, 0, 0, 10},
    {"Scaled", 0, 0, Insert("SQUARE", 1, 1, 2, 3), 4, 1, 1, 21, 31},
    {"NegativeScaleMirrors", 0, 0, Insert("SQUARE", 0, 0, -1, 1), 4, -10, 0, 0, 10},
    {"ArrayOfColumnsAndRows", 0, 0, Insert("SQUARE", 0, 0, 1, 1, 0, 2, 3, 20, 30), 24, 0, 0, 30,
     70},
    {"ArrayTurnsWithTheInsert", 0, 0, Insert("SQUARE", 0, 0, 1, 1, 90, 2, 1, 20, 0), 8, -10, 0, 0,
     30},
};

INSTANTIATE_TEST_SUITE_P(Placements, TraceliftInsertTest, ::testing::ValuesIn(INSERT_CASES),
                         idf_test::CaseName());

TEST(TraceliftInsert, UnevenScaleTurnsACircleIntoAnEllipse) {
    TRACELIFT drawing;
    drawing.addBlock(DL_BlockData("ROUND", 0, 0, 0, 0));
    drawing.addCircle(DL_CircleData(0, 0, 0, 1));
    drawing.addArc(DL_ArcData(0, 0, 0, 1, 0, 90));
    drawing.endBlock();
    drawing.addInsert(Insert("ROUND", 0, 0, 3, 1));

    const auto& pool = drawing.GetSegments();
    ASSERT_GT(pool.size(), 8u);

    for (const auto& edge : pool) {
        // A sweep of 0 marks a straight piece. Stretched by 3 in one direction, neither the circle
        // nor the arc is circular any more, so both have to be drawn as chords.
        EXPECT_EQ(edge->sweep, 0.0);
        // On the ellipse x^2 / 9 + y^2 = 1.
        EXPECT_NEAR(edge->start.x * edge->start.x / 9 + edge->start.y * edge->start.y, 1, 1e-9);
    }

    ExpectBox(drawing, -3, -1, 3, 1, tracelift::CURVE_TOLERANCE);
}

TEST(TraceliftInsert, UniformScaleKeepsArcsAndMirroringTurnsThemBack) {
    TRACELIFT drawing;
    drawing.addBlock(DL_BlockData("ARC", 0, 0, 0, 0));
    drawing.addArc(DL_ArcData(0, 0, 0, 1, 0, 90));
    drawing.endBlock();
    // The arc runs from (1, 0) to (0, 1). Doubled and turned by 90 degrees it runs from (0, 2) to
    // (-2, 0), and moved by 10 from (10, 2) to (8, 0).
    drawing.addInsert(Insert("ARC", 10, 0, 2, 2, 90));
    drawing.addInsert(Insert("ARC", 0, 0, -2, 2));

    ASSERT_EQ(drawing.GetSegments().size(), 2u);
    const IDF_EDGE& turned = *drawing.GetSegments().front();
    EXPECT_NEAR(turned.radius, 2.0, 1e-12);
    EXPECT_NEAR(turned.sweep, 90.0, 1e-12);
    EXPECT_TRUE(turned.StartIsNear(IDF_COORD(10, 2), 1e-9));
    EXPECT_TRUE(turned.EndIsNear(IDF_COORD(8, 0), 1e-6));
    // Mirrored: the arc from (-2, 0) up to (0, 2) becomes one from (0, 2) to (-2, 0).
    const IDF_EDGE& mirrored = *drawing.GetSegments().back();
    EXPECT_NEAR(mirrored.sweep, 90.0, 1e-12);
    EXPECT_TRUE(mirrored.StartIsNear(IDF_COORD(0, 2), 1e-9));
    EXPECT_TRUE(mirrored.EndIsNear(IDF_COORD(-2, 0), 1e-6));
}

TEST(TraceliftInsert, PolylineBulgesFollowTheInsert) {
    TRACELIFT drawing;
    drawing.addBlock(DL_BlockData("HALF", 0, 0, 0, 0));
    // The last argument is the DXF flag for a closed polyline, so the second vertex, with bulge 0,
    // adds a straight line back to the first. A bulge is the tangent of a quarter of the arc's
    // angle: 1 stands for 180 degrees.
    drawing.addPolyline(DL_PolylineData(2, 0, 0, 1));
    drawing.addVertex(DL_VertexData(0, -1, 0, 1.0));  // a half circle to the right
    drawing.addVertex(DL_VertexData(0, 1, 0, 0.0));
    drawing.endEntity();
    drawing.endBlock();
    drawing.addInsert(Insert("HALF", 0, 0, -1, 1));
    drawing.addInsert(Insert("HALF", 0, 0, 2, 1));

    const auto& pool = drawing.GetSegments();
    ASSERT_GT(pool.size(), 4u);
    const IDF_EDGE& mirrored = *pool.front();
    // Here the direction is kept and the sign of the sweep changes, whereas a mirrored single arc
    // swaps its ends and keeps a positive sweep. The segments of a polyline follow one another,
    // and the arc still has to lead from the first vertex to the second.
    EXPECT_NEAR(mirrored.sweep, -180.0, 1e-9);  // now bulging to the left
    EXPECT_NEAR(mirrored.centre.x, 0.0, 1e-9);
    BOX box = BoxOf(drawing);
    // The uneven copy: half an ellipse two wide.
    EXPECT_NEAR(box.maxX, 2.0, tracelift::CURVE_TOLERANCE);
}

TEST(TraceliftInsert, BlocksInsideBlocksAndInsertsBeforeTheirBlock) {
    TRACELIFT drawing;
    // Drawn before any block is defined, as a malformed file may.
    drawing.addInsert(Insert("OUTER", 100, 0));
    drawing.addBlock(DL_BlockData("OUTER", 0, 0, 0, 0));
    // SQUARE is not defined yet either at this point, so the contents of a block must be looked up
    // when it is placed, not when the insert is read.
    drawing.addInsert(Insert("SQUARE", 0, 0, 2, 2));
    drawing.endBlock();
    SquareBlock(drawing);
    drawing.FinishDrawing();

    EXPECT_EQ(drawing.GetSegments().size(), 4u);
    // The factor 2 belongs to the inner insert and the shift by 100 to the outer one, so the
    // square of side 10 spans 100 to 120 and 0 to 20.
    ExpectBox(drawing, 100, 0, 120, 20);
}

// Blocks B1 ... Bn, each inserting the next; the last holds the square.
void Chain(TRACELIFT& aDrawing, int aLength) {
    for (int i = 1; i <= aLength; ++i) {
        aDrawing.addBlock(DL_BlockData("B" + std::to_string(i), 0, 0, 0, 0));

        if (i < aLength) {
            // Each step moves the next block by 1 to the right, so the position of the line tells
            // how many inserts were followed. The block named here is defined in the next round.
            aDrawing.addInsert(Insert("B" + std::to_string(i + 1), 1, 0));
        } else {
            // The end of the chain is a single line, so one segment is expected whatever the
            // length, and none if the last block is not reached.
            aDrawing.addLine(Line(0, 0, 10, 0));
        }

        aDrawing.endBlock();
    }

    aDrawing.addInsert(Insert("B1", 0, 0));
    aDrawing.FinishDrawing();
}

TEST(TraceliftInsert, SixteenLevelsArePlaced) {
    TRACELIFT drawing;
    Chain(drawing, 16);

    EXPECT_EQ(drawing.GetSegments().size(), 1u);
    // The insert of B1 adds no shift, and the 15 inserts between the 16 blocks add 1 each: the
    // line from 0 to 10 appears from 15 to 25.
    ExpectBox(drawing, 15, 0, 25, 0);
}

TEST(TraceliftInsert, SeventeenLevelsAreLeftOutAndCounted) {
    TRACELIFT drawing;
    // B1 counts as the first level, so B17 is one too deep. Its insert alone is refused, hence the
    // count of 1, but as it holds the only line the drawing stays empty.
    Chain(drawing, 17);

    EXPECT_TRUE(drawing.GetSegments().empty());
    EXPECT_EQ(drawing.GetIgnored().at("INSERT entities ignored (blocks nested deeper than 16)"), 1);
}

TEST(TraceliftInsert, BlockThatInsertsItselfIsPlacedOnce) {
    TRACELIFT drawing;
    drawing.addBlock(DL_BlockData("LOOP", 0, 0, 0, 0));
    drawing.addLine(Line(0, 0, 1, 0));
    // If it were followed, this insert would add the line again 5 further to the right, and again
    // without end. The rest of the block is still drawn once.
    drawing.addInsert(Insert("LOOP", 5, 0));
    drawing.endBlock();
    drawing.addInsert(Insert("LOOP", 0, 0));
    drawing.FinishDrawing();

    EXPECT_EQ(drawing.GetSegments().size(), 1u);
    EXPECT_EQ(drawing.GetIgnored().at("INSERT entities ignored (block inserts itself)"), 1);
}

TEST(TraceliftInsert, WhatCannotBePlacedIsCounted) {
    TRACELIFT drawing;
    SquareBlock(drawing);
    drawing.addInsert(Insert("NOSUCH", 0, 0));
    // A scale of 0 would flatten the square onto a line. It is counted with the NAN of the next
    // insert as invalid numbers, which makes 2.
    drawing.addInsert(Insert("SQUARE", 0, 0, 0, 1));
    drawing.addInsert(Insert("SQUARE", NAN, 0));
    drawing.FinishDrawing();

    EXPECT_TRUE(drawing.GetSegments().empty());
    EXPECT_EQ(drawing.GetIgnored().at("INSERT entities ignored (block not defined)"), 1);
    EXPECT_EQ(drawing.GetIgnored().at("INSERT entities ignored (invalid numbers)"), 2);
}

TEST(TraceliftInsert, HugeArraysStopAtTheLimit) {
    TRACELIFT drawing;
    drawing.addBlock(DL_BlockData("EMPTY", 0, 0, 0, 0));
    drawing.endBlock();
    // This asks for 32767 * 32767 copies, more than a thousand million. The block is empty and no
    // segments arise, so a limit on segments would not stop the loop: the copies themselves have
    // to be counted.
    drawing.addInsert(Insert("EMPTY", 0, 0, 1, 1, 0, 32767, 32767, 1, 1));
    drawing.addInsert(Insert("EMPTY", 0, 0, 1, 1, 0, 32767, 32767, 1, 1));

    // Both inserts are reported, so the second is not passed over silently after the first has
    // reached the limit.
    EXPECT_EQ(drawing.GetIgnored().at("INSERT entities ignored (too many copies placed)"), 2);
}

TEST(TraceliftInsert, UnusedBlocksAndPaperSpaceStayLeftOut) {
    TRACELIFT drawing;
    SquareBlock(drawing);
    DL_Attributes paper;
    paper.setInPaperSpace(true);
    // The attributes apply to the entities that follow. The block was defined before and is not
    // affected, so it is the insert alone that lies in paper space.
    drawing.setAttributes(paper);
    drawing.addInsert(Insert("SQUARE", 0, 0));
    drawing.FinishDrawing();

    EXPECT_TRUE(drawing.GetSegments().empty());
    EXPECT_EQ(drawing.GetIgnored().at("INSERT entities ignored (in paper space)"), 1);
    // The refused insert does not count as a use of the block. Its four lines are therefore
    // reported as left out, unlike in PlacesTheBlock, where nothing is.
    EXPECT_EQ(drawing.GetIgnored().at("LINE entities ignored (inside a block definition)"), 4);
}

}  // namespace
