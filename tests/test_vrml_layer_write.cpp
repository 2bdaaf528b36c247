// Coordinate and index lists written by VRML_LAYER, and a read-back of the
// prism they describe.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <locale>
#include <random>
#include <regex>
#include <sstream>
#include <streambuf>
#include <string>
#include <vector>

#include "diagnostics.h"
#include "golden.h"
#include "layer_shapes.h"
#include "vrml_check.h"
#include "vrml_layer.h"

namespace {

using idf_test::CaseName;

using idf_test::Pt;

// The case name doubles as the fixture's file name, so renaming a Golden case means renaming its
// file as well.
std::string goldenPath(const std::string& aName) {
    return std::string(IDF_FIXTURES_DIR) + "/vrml/" + aName + ".txt";
}

// The shape text the converter wraps around the two lists.
std::string prismScene(const std::string& aPoints, const std::string& aIndices) {
    // The writers end their lists without a separator or a newline, so the line break before each
    // closing bracket is added here. The text holds exactly one Shape, which the readers of the
    // parsed scene count on. With solid TRUE a VRML viewer may cull back faces, so the winding of
    // the triangles matters as much as their corners.
    return "#VRML V2.0 utf8\n\nTransform {\nchildren [\nShape {\ngeometry IndexedFaceSet {\n"
           "solid TRUE\ncoord Coordinate {\npoint [\n" +
           aPoints + "\n]\n}\ncoordIndex [\n" + aIndices + "\n]\n}\n}\n]\n}\n";
}

// Selects the pair of writers: Prism puts two heights and the walls into one face set, Planar
// writes one height and then the index list twice, once for each value of the flag of
// WriteIndices().
enum class Writer { Prism, Planar };

struct GoldenCase {
    const char* name;
    std::function<void(VRML_LAYER&)> build;
    bool holesOnly;
    Writer writer;
    // Read by the Prism branch alone; a Planar case may hold either value.
    bool includePlated;
};

class Golden : public ::testing::TestWithParam<GoldenCase> {};

TEST_P(Golden, ListsMatchByteForByte) {
    const GoldenCase& c = GetParam();
    VRML_LAYER layer;
    c.build(layer);
    ASSERT_TRUE(layer.Tesselate(nullptr, c.holesOnly)) << layer.GetError();

    std::ostringstream out;
    if (c.writer == Writer::Prism) {
        EXPECT_TRUE(layer.Write3DVertices(1.6, 0.0, out, 5)) << layer.GetError();
        // The "--" lines are part of the stored text. They mark where one list ends and the next
        // begins, so a changed line break at the end of a list also shows up as a mismatch.
        out << "\n--\n";
        EXPECT_TRUE(layer.WritePrismIndices(out, c.includePlated)) << layer.GetError();
    } else {
        EXPECT_TRUE(layer.WriteVertices(0.8, out, 5)) << layer.GetError();
        out << "\n--\n";
        EXPECT_TRUE(layer.WriteIndices(true, out)) << layer.GetError();
        out << "\n--\n";
        EXPECT_TRUE(layer.WriteIndices(false, out)) << layer.GetError();
    }
    out << "\n";

    EXPECT_TRUE(idf_test::MatchesGolden(goldenPath(c.name), out.str()));
}

// Corners run counter-clockwise on the unit circle from (1, 0); the next is (0.309..., 0.951...),
// so the coordinates need rounding. Five sides give 3 triangles, hence 6 faces, which does not
// fill whole lines of four.
void pentagon(VRML_LAYER& aLayer) {
    std::vector<Pt> pts;
    for (int k = 0; k < 5; ++k)
        pts.push_back({std::cos(2 * M_PI * k / 5), std::sin(2 * M_PI * k / 5)});
    idf_test::AddPolygon(aLayer, pts);
}

// Used by two golden cases that differ only in includePlated, so the walls of this hole are the
// difference between their files.
void platedHole(VRML_LAYER& aLayer) {
    idf_test::AddPolygon(aLayer, idf_test::Square(0, 0, 4));
    aLayer.AddCircle(2, 2, 0.5, true, true);
}

INSTANTIATE_TEST_SUITE_P(
    VrmlLayerWrite, Golden,
    ::testing::Values(
        GoldenCase{"square_prism",
                   [](VRML_LAYER& l) { idf_test::AddPolygon(l, idf_test::Square(0, 0, 1)); }, false,
                   Writer::Prism, false},
        GoldenCase{"square_hole_prism",
                   [](VRML_LAYER& l) {
                       idf_test::AddPolygon(l, idf_test::Square(0, 0, 4));
                       idf_test::AddPolygon(l, idf_test::Square(1, 1, 2, true));
                   },
                   false, Writer::Prism, false},
        GoldenCase{"pentagon_prism", pentagon, false, Writer::Prism, false},
        GoldenCase{"holes_only_prism",
                   [](VRML_LAYER& l) {
                       // There is no outline around these two squares, so holesOnly has to be
                       // true: the WriteErrors cases below show Tesselate() failing on a lone hole
                       // when it is false.
                       idf_test::AddPolygon(l, idf_test::Square(0, 0, 1, true));
                       idf_test::AddPolygon(l, idf_test::Square(2, 0, 1, true));
                   },
                   true, Writer::Prism, false},
        GoldenCase{"plated_hole_without_walls", platedHole, false, Writer::Prism, false},
        GoldenCase{"plated_hole_with_walls", platedHole, false, Writer::Prism, true},
        GoldenCase{"square_hole_planar",
                   [](VRML_LAYER& l) {
                       idf_test::AddPolygon(l, idf_test::Square(0, 0, 4));
                       idf_test::AddPolygon(l, idf_test::Square(1, 1, 2, true));
                   },
                   false, Writer::Planar, false}),
    CaseName());

TEST(VrmlLayerWrite, SquarePrismEntriesTwoPerLine) {
    VRML_LAYER layer;
    idf_test::AddPolygon(layer, idf_test::Square(0, 0, 1));
    ASSERT_TRUE(layer.Tesselate(nullptr, false));
    std::ostringstream out;
    ASSERT_TRUE(layer.Write3DVertices(1.6, 0.0, out, 5));

    std::vector<std::string> lines;
    std::istringstream in(out.str());
    for (std::string line; std::getline(in, line);) lines.push_back(line);

    // Breaks after entries 1, 3 and 5; no separator after the last entry.
    ASSERT_EQ(lines.size(), 4u);
    // Whole numbers must keep their point, so "0." matches and a bare "0" does not.
    std::regex entry(R"(-?\d+\.\d* -?\d+\.\d* (1\.6|0\.))");
    for (size_t i = 0; i < lines.size(); ++i) {
        std::string want_end = i + 1 < lines.size() ? "," : "";
        std::smatch m;
        // On the last line want_end is empty and the final \S+ would swallow a stray comma;
        // matching m[2] against the stricter entry pattern is what catches it.
        std::regex twoEntries(R"((\S+ \S+ \S+), (\S+ \S+ \S+))" + want_end);
        ASSERT_TRUE(std::regex_match(lines[i], m, twoEntries)) << lines[i];
        EXPECT_TRUE(std::regex_match(m[1].str(), entry)) << lines[i];
        EXPECT_TRUE(std::regex_match(m[2].str(), entry)) << lines[i];
        std::string z = i < 2 ? "1.6" : "0.";
        EXPECT_EQ(m[1].str().substr(m[1].str().rfind(' ') + 1), z);
    }
    EXPECT_NE(out.str().find("0. 0. 1.6"), std::string::npos);
    EXPECT_NE(out.str().find("1. 1. 0."), std::string::npos);
}

TEST(VrmlLayerWrite, FaceTripletsFourPerLineThenWallsOnANewLine) {
    for (int sides : {4, 5}) {
        VRML_LAYER layer;
        if (sides == 4)
            idf_test::AddPolygon(layer, idf_test::Square(0, 0, 1));
        else
            pentagon(layer);
        ASSERT_TRUE(layer.Tesselate(nullptr, false));
        // Each triangle is written for the top and again for the bottom: the square has 2
        // triangles and 4 faces, the pentagon 3 and 6.
        size_t faces = 2 * layer.GetTriangles().size();
        std::ostringstream out;
        ASSERT_TRUE(layer.WritePrismIndices(out, false));

        std::vector<std::string> lines;
        std::istringstream in(out.str());
        for (std::string line; std::getline(in, line);) lines.push_back(line);

        // Division rounded up: 4 faces need (4 + 3) / 4 = 1 line, 6 faces need 2. The last line
        // holds the remainder, 2 for the pentagon, or a full 4 when nothing is left over.
        size_t faceLines = (faces + 3) / 4;
        for (size_t i = 0; i < faceLines; ++i) {
            size_t want = (i + 1 < faceLines || faces % 4 == 0) ? 4 : faces % 4;
            // Indices are never negative, so the only '-' in a face is that of its closing -1 and
            // counting them counts faces.
            EXPECT_EQ(std::count(lines[i].begin(), lines[i].end(), '-'), static_cast<long>(want))
                << sides << " sides, line " << i << ": " << lines[i];
        }
        // Walls: two pairs per line, one pair per side.
        EXPECT_EQ(lines.size(), faceLines + (sides + 1) / 2) << out.str();
    }
}

struct NumberCase {
    const char* name;
    double value;
    // The precision asked for, not the one used: the cases below expect a request for 2 to give
    // four decimals, and a request for 1000 to do no harm.
    int precision;
    const char* text;
};

class NumberFormat : public ::testing::TestWithParam<NumberCase> {};

// The number under test is passed as the top height, because the first entry of the list then ends
// with it.
TEST_P(NumberFormat, HeightIsWrittenAsExpected) {
    const NumberCase& c = GetParam();
    VRML_LAYER layer;
    idf_test::AddPolygon(layer, idf_test::Square(0.125, 1.23456, 1));
    ASSERT_TRUE(layer.Tesselate(nullptr, false));
    std::ostringstream out;
    // The bottom must lie below the top for every value, or the writer refuses. Subtracting 1
    // alone is not enough: 1e20 - 1 rounds back to 1e20. Taking off the magnitude as well gives 0
    // for 1e20 and -2.6 for -0.8.
    ASSERT_TRUE(
        layer.Write3DVertices(c.value, c.value - 1.0 - std::fabs(c.value), out, c.precision));
    std::string first = out.str().substr(0, out.str().find(','));
    EXPECT_EQ(first.substr(first.rfind(' ') + 1), c.text) << first;
}

// The expected texts are in fixed notation throughout: 1e20 is spelled out, and 1e-7 rounds to
// "0." and does not become an exponent. With precision 2 raised to 4, 0.125 keeps its third
// decimal and 1.23456 rounds to 1.2346.
INSTANTIATE_TEST_SUITE_P(
    VrmlLayerWrite, NumberFormat,
    ::testing::Values(NumberCase{"whole_keeps_point", 5.0, 5, "5."},
                      NumberCase{"zero", 0.0, 5, "0."}, NumberCase{"hundred", 100.0, 5, "100."},
                      NumberCase{"trailing_zeros_dropped", 1.6, 5, "1.6"},
                      NumberCase{"negative", -0.8, 5, "-0.8"},
                      NumberCase{"precision_raised_to_4", 0.125, 2, "0.125"},
                      NumberCase{"precision_raised_rounds", 1.23456, 2, "1.2346"},
                      NumberCase{"precision_kept", 1.23456, 5, "1.23456"},
                      NumberCase{"below_precision", 1e-7, 5, "0."},
                      NumberCase{"large", 1e20, 5, "100000000000000000000."},
                      NumberCase{"absurd_precision_bounded", 2.5, 1000, "2.5"}),
    CaseName());

TEST(VrmlLayerWrite, CoordinatesUseTheSameFormat) {
    VRML_LAYER layer;
    idf_test::AddPolygon(layer, {{0.125, 1.23456}, {5, 1.23456}, {5, 7}});
    ASSERT_TRUE(layer.Tesselate(nullptr, false));
    std::ostringstream out;
    // Precision 2 is raised to 4 for x and y just as for the heights; at two decimals neither
    // expected entry with 0.125 could appear.
    ASSERT_TRUE(layer.Write3DVertices(1, 0, out, 2));
    EXPECT_NE(out.str().find("0.125 1.2346 1."), std::string::npos) << out.str();
    EXPECT_NE(out.str().find("5. 7. 0."), std::string::npos) << out.str();
}

TEST(VrmlLayerWrite, StreamLocaleDoesNotGroupDigits) {
    struct Grouping : std::numpunct<char> {
        char do_thousands_sep() const override { return ','; }
        std::string do_grouping() const override { return "\3"; }
        char do_decimal_point() const override { return ';'; }
    };

    VRML_LAYER layer;
    // The circle reaches from x = 800 to x = 1200 and has over 1000 vertices, so both coordinates
    // and indices have four digits before the point. Shorter numbers would never be grouped and
    // the test would prove nothing.
    ASSERT_TRUE(layer.AddCircle(1000.0, 0.0, 200.0, false, false));
    ASSERT_TRUE(layer.Tesselate(nullptr, false));
    ASSERT_GT(layer.GetOutputVertexCount(), 1000);

    std::ostringstream out;
    // The locale takes ownership of the facet and deletes it with the last locale that uses it, so
    // there is no delete here.
    out.imbue(std::locale(std::locale::classic(), new Grouping));
    ASSERT_TRUE(layer.Write3DVertices(1.0, 0.0, out, 5));
    out << "\n";
    ASSERT_TRUE(layer.WritePrismIndices(out, false));
    // List separators are a comma followed by a space or a line break, so a comma or semicolon
    // directly between two digits can only come from the facet.
    EXPECT_FALSE(std::regex_search(out.str(), std::regex(R"(\d[,;]\d)")));
    EXPECT_NE(out.str().find("1200. 0. 1."), std::string::npos);
}

struct WriteErrorCase {
    const char* name;
    bool tessellate;
    std::function<bool(VRML_LAYER&, std::ostream&)> call;
    const char* message;
};

class WriteErrors : public ::testing::TestWithParam<WriteErrorCase> {};

TEST_P(WriteErrors, RefusesAndWritesNothing) {
    const WriteErrorCase& c = GetParam();
    VRML_LAYER layer;
    // Both branches build the same lone hole. Tessellated as holes only, it has outlines but no
    // triangles, which the case planar_indices_of_boundary_only depends on; the cases about
    // heights need only its vertices.
    if (c.tessellate) {
        idf_test::AddPolygon(layer, idf_test::Square(0, 0, 1, true));
        ASSERT_TRUE(layer.Tesselate(nullptr, true)) << layer.GetError();
    } else {
        // Only a hole: the tessellation fails and leaves no results.
        idf_test::AddPolygon(layer, idf_test::Square(0, 0, 1, true));
        ASSERT_FALSE(layer.Tesselate(nullptr, false));
    }
    std::ostringstream out;
    EXPECT_FALSE(c.call(layer, out));
    // The whole message is compared, so rewording one in the layer means changing it here too. The
    // refusal of WritePrismIndices() starts with "WriteIndices()".
    EXPECT_EQ(layer.GetError(), c.message);
    EXPECT_EQ(out.str(), "");
}

// A NaN top is refused with the ordering message, as NaN is not greater than anything. An infinite
// top is greater than 0, so it takes the separate message about finite heights.
INSTANTIATE_TEST_SUITE_P(
    VrmlLayerWrite, WriteErrors,
    ::testing::Values(
        WriteErrorCase{"vertices_without_results", false,
                       [](VRML_LAYER& l, std::ostream& o) { return l.Write3DVertices(1, 0, o, 5); },
                       "Write3DVertices(): insufficient vertices"},
        WriteErrorCase{"prism_indices_without_results", false,
                       [](VRML_LAYER& l, std::ostream& o) { return l.WritePrismIndices(o, false); },
                       "WriteIndices(): no outline available"},
        WriteErrorCase{"planar_vertices_without_results", false,
                       [](VRML_LAYER& l, std::ostream& o) { return l.WriteVertices(0, o, 5); },
                       "WriteVertices(): not enough vertices"},
        WriteErrorCase{"planar_indices_without_results", false,
                       [](VRML_LAYER& l, std::ostream& o) { return l.WriteIndices(true, o); },
                       "WriteIndices(): no triplets (triangular facets) to write"},
        WriteErrorCase{"top_equal_bottom", true,
                       [](VRML_LAYER& l, std::ostream& o) { return l.Write3DVertices(1, 1, o, 5); },
                       "Write3DVertices(): top <= bottom"},
        WriteErrorCase{"top_below_bottom", true,
                       [](VRML_LAYER& l, std::ostream& o) { return l.Write3DVertices(0, 1, o, 5); },
                       "Write3DVertices(): top <= bottom"},
        WriteErrorCase{
            "top_nan", true,
            [](VRML_LAYER& l, std::ostream& o) { return l.Write3DVertices(std::nan(""), 0, o, 5); },
            "Write3DVertices(): top <= bottom"},
        WriteErrorCase{
            "top_infinite", true,
            [](VRML_LAYER& l, std::ostream& o) { return l.Write3DVertices(HUGE_VAL, 0, o, 5); },
            "Write3DVertices(): the heights are not finite"},
        WriteErrorCase{"planar_indices_of_boundary_only", true,
                       [](VRML_LAYER& l, std::ostream& o) { return l.WriteIndices(false, o); },
                       "WriteIndices(): no triplets (triangular facets) to write"}),
    CaseName());

TEST(VrmlLayerWrite, FailedStreamIsReported) {
    VRML_LAYER layer;
    idf_test::AddPolygon(layer, idf_test::Square(0, 0, 1));
    ASSERT_TRUE(layer.Tesselate(nullptr, false));
    std::ostringstream out;
    // The stream is bad before the first write while the layer holds valid results, so a false
    // return can only come from the stream. No exception is thrown, since the stream's exception
    // mask is empty by default.
    out.setstate(std::ios::badbit);
    EXPECT_FALSE(layer.Write3DVertices(1, 0, out, 5));
    EXPECT_FALSE(layer.WritePrismIndices(out, false));
    EXPECT_FALSE(layer.WriteVertices(1, out, 5));
    EXPECT_FALSE(layer.WriteIndices(true, out));
}

struct SolidCase {
    const char* name;
    std::function<void(VRML_LAYER&)> build;
    // Area of the region left after overlaps are merged and holes cut, computed independently of
    // the layer. The prism is 1.6 thick, so its volume must be 1.6 times this.
    double area;
    bool pinched = false;  // the region touches itself at a point
};

class PrismReadBack : public ::testing::TestWithParam<SolidCase> {};

TEST_P(PrismReadBack, ClosedOrientedWithAreaTimesThickness) {
    const SolidCase& c = GetParam();
    VRML_LAYER layer;
    c.build(layer);
    ASSERT_TRUE(layer.Tesselate(nullptr, false)) << layer.GetError();

    std::ostringstream points;
    std::ostringstream indices;
    // Eight decimals, not the usual five, keep rounding of the coordinates well inside the
    // relative tolerance of 1e-6 on the volume.
    ASSERT_TRUE(layer.Write3DVertices(0.8, -0.8, points, 8));
    ASSERT_TRUE(layer.WritePrismIndices(indices, false));

    vrml_check::Scene scene;
    std::string error;
    ASSERT_TRUE(vrml_check::ParseSceneText(prismScene(points.str(), indices.str()), scene, error))
        << error;
    ASSERT_EQ(scene.shapes.size(), 1u);
    const vrml_check::Shape& shape = scene.shapes[0];
    std::string why;
    // Where a region touches itself at a point, the walls from both sides meet in one vertical
    // edge, which can then belong to four faces. Such cases get the check that allows for this;
    // all others must pass the strict one.
    if (c.pinched) {
        EXPECT_TRUE(vrml_check::IsClosedAllowingPinches(shape, &why)) << why;
    } else {
        EXPECT_TRUE(vrml_check::IsClosedAndOriented(shape, &why)) << why;
    }
    EXPECT_NEAR(vrml_check::Volume(shape), c.area * 1.6, 1e-6 * c.area * 1.6);
    // Each output vertex appears once at the top and once at the bottom, so the writer may neither
    // drop nor add points.
    EXPECT_EQ(vrml_check::VertexCount(shape), 2u * layer.GetOutputVertexCount());
    vrml_check::Bounds b = vrml_check::GetBounds(shape);
    EXPECT_DOUBLE_EQ(b.min.z, -0.8);
    EXPECT_DOUBLE_EQ(b.max.z, 0.8);
}

double polygonArea(int n, double r) {
    // Adds up n triangles with two sides r and the angle 2 * pi / n between them. The exact circle
    // would not do: with 126 sides and radius 10 the polygon has about 314.03, the circle 314.16,
    // far outside the tolerance. The side counts given below must match those AddCircle() chooses,
    // so a change to its arc limits changes them.
    return 0.5 * n * r * r * std::sin(2 * M_PI / n);
}

INSTANTIATE_TEST_SUITE_P(
    VrmlLayerWrite, PrismReadBack,
    ::testing::Values(
        SolidCase{"board_rectangle",
                  [](VRML_LAYER& l) {
                      idf_test::AddPolygon(l, {{0, 0}, {100, 0}, {100, 50}, {0, 50}});
                  },
                  5000.0},
        SolidCase{"board_with_drill",
                  [](VRML_LAYER& l) {
                      idf_test::AddPolygon(l, {{0, 0}, {100, 0}, {100, 50}, {0, 50}});
                      l.AddCircle(10, 10, 0.5, true, false);
                  },
                  5000.0 - polygonArea(32, 0.5)},
        SolidCase{"round_board", [](VRML_LAYER& l) { l.AddCircle(0, 0, 10, false, false); },
                  polygonArea(126, 10)},
        SolidCase{"overlapping_squares",
                  [](VRML_LAYER& l) {
                      // The squares share a 1 x 1 corner that must count once: 4 + 4 - 1 = 7.
                      idf_test::AddPolygon(l, idf_test::Square(0, 0, 2));
                      idf_test::AddPolygon(l, idf_test::Square(1, 1, 2));
                  },
                  7.0},
        SolidCase{"hole_touching_outline",
                  [](VRML_LAYER& l) {
                      idf_test::AddPolygon(l, idf_test::Square(0, 0, 4));
                      // Listed clockwise, these points enclose 5 and are cut out of the square: 16
                      // - 5 = 11. The corner (0, 1) lies on the left side of the square, which
                      // makes the region pinched.
                      idf_test::AddPolygon(l, {{0, 1}, {1, 3}, {3, 3}, {3, 1}});
                  },
                  11.0, true},
        SolidCase{"touching_holes",
                  [](VRML_LAYER& l) {
                      idf_test::AddPolygon(l, idf_test::Square(0, 0, 10));
                      idf_test::AddPolygon(l, idf_test::Square(2, 2, 2, true));
                      // This hole meets the previous one only at (4, 4), so both are cut in full:
                      // 100 - 4 - 4 = 92.
                      idf_test::AddPolygon(l, idf_test::Square(4, 4, 2, true));
                  },
                  92.0, true},
        SolidCase{"repeated_vertex",
                  [](VRML_LAYER& l) {
                      idf_test::AddPolygon(l, {{0, 0}, {0, 0}, {3, 0}, {3, 3}, {0, 3}});
                  },
                  9.0},
        SolidCase{"last_vertex_repeats_first",
                  [](VRML_LAYER& l) {
                      idf_test::AddPolygon(l, {{0, 0}, {3, 0}, {3, 3}, {0, 3}, {0, 0}});
                  },
                  9.0},
        SolidCase{"hole_crossing_outline",
                  [](VRML_LAYER& l) {
                      idf_test::AddPolygon(l, idf_test::Square(0, 0, 4));
                      // Only the half from x = 0 to x = 1 lies over the square, so 1 x 2 is
                      // removed and 14 remains.
                      idf_test::AddPolygon(l, idf_test::Square(-1, 1, 2, true));
                  },
                  14.0}),
    CaseName());

vrml_check::Shape readBackPrism(VRML_LAYER& aLayer) {
    std::ostringstream points;
    std::ostringstream indices;
    // EXPECT is used throughout because the ASSERT macros return without a value and so cannot be
    // used in a function that returns one.
    EXPECT_TRUE(aLayer.Write3DVertices(0.8, -0.8, points, 8)) << aLayer.GetError();
    EXPECT_TRUE(aLayer.WritePrismIndices(indices, false));
    vrml_check::Scene scene;
    std::string error;
    EXPECT_TRUE(vrml_check::ParseSceneText(prismScene(points.str(), indices.str()), scene, error))
        << error;
    // After a failed parse the caller gets an empty shape, not an access beyond the end of the
    // vector.
    return scene.shapes.empty() ? vrml_check::Shape() : scene.shapes[0];
}

TEST(VrmlLayerWrite, OverlappingDrillsMergeIntoOneClosedHole) {
    VRML_LAYER layer;
    idf_test::AddPolygon(layer, idf_test::Square(0, 0, 10));
    layer.AddCircle(5, 5, 1, true, false);
    layer.AddCircle(5.5, 5, 1, true, false);
    ASSERT_TRUE(layer.Tesselate(nullptr, false)) << layer.GetError();
    EXPECT_EQ(layer.GetOutlineCount(), 2);

    vrml_check::Shape shape = readBackPrism(layer);
    std::string why;
    EXPECT_TRUE(vrml_check::IsClosedAndOriented(shape, &why)) << why;
    double drill = polygonArea(32, 1.0);
    double volume = vrml_check::Volume(shape);
    // The merged hole is larger than one drill and smaller than two. With 32 sides a drill has
    // about 3.12, so the volume must lie between roughly 150.0 and 155.0.
    EXPECT_LT(volume, (100.0 - drill) * 1.6);
    EXPECT_GT(volume, (100.0 - 2 * drill) * 1.6);
}

TEST(VrmlLayerWrite, PlatedHoleWallsAreLeftOutOnRequest) {
    VRML_LAYER layer;
    idf_test::AddPolygon(layer, idf_test::Square(0, 0, 4));
    layer.AddCircle(2, 2, 0.5, true, true);
    ASSERT_TRUE(layer.Tesselate(nullptr, false)) << layer.GetError();

    std::ostringstream without;
    std::ostringstream with;
    ASSERT_TRUE(layer.WritePrismIndices(without, false));
    ASSERT_TRUE(layer.WritePrismIndices(with, true));
    auto faces = [](const std::string& s) { return std::count(s.begin(), s.end(), '-'); };
    size_t top = layer.GetTriangles().size();
    EXPECT_EQ(faces(without.str()), static_cast<long>(2 * top + 2 * 4));
    // Both lists hold the top and bottom faces and two triangles for each of the 4 outer sides.
    // The 32 sides of the hole add 64 more when its walls are asked for.
    EXPECT_EQ(faces(with.str()), static_cast<long>(2 * top + 2 * 4 + 2 * 32));
}

TEST(VrmlLayerWrite, HolesLayerVerticesAreWritten) {
    VRML_LAYER holes;
    idf_test::AddPolygon(holes, idf_test::Square(1, 1, 1, true));
    VRML_LAYER board;
    idf_test::AddPolygon(board, idf_test::Square(0, 0, 3));
    ASSERT_TRUE(board.Tesselate(&holes, false)) << board.GetError();

    std::ostringstream points;
    std::ostringstream indices;
    ASSERT_TRUE(board.Write3DVertices(1, 0, points, 5)) << board.GetError();
    ASSERT_TRUE(board.WritePrismIndices(indices, false));
    // The board's own corners have only 0 and 3 as coordinates, so a point at (2, 2) must come
    // from the other layer.
    EXPECT_NE(points.str().find("2. 2. 1."), std::string::npos) << points.str();

    vrml_check::Scene scene;
    std::string error;
    ASSERT_TRUE(vrml_check::ParseSceneText(prismScene(points.str(), indices.str()), scene, error))
        << error;
    std::string why;
    EXPECT_TRUE(vrml_check::IsClosedAndOriented(scene.shapes.at(0), &why)) << why;
    EXPECT_NEAR(vrml_check::Volume(scene.shapes.at(0)), 8.0, 1e-12);
}

// Random contours, self-intersecting, repeated and degenerate ones included:
// the layer either fails with a message and writes nothing, or writes lists
// that read back as one valid face set with every index in range.
TEST(VrmlLayerWrite, RandomContoursGiveValidListsOrAClearFailure) {
    // The seed fixes the generator's sequence, but the standard leaves the distributions to the
    // library, so the contours can differ between platforms. The minimum number of successes at
    // the end is therefore a loose one.
    std::mt19937 rng(20261220);
    std::uniform_int_distribution<int> contours(1, 4);
    // Contours of zero, one or two corners, which enclose nothing, are meant to occur.
    std::uniform_int_distribution<int> corners(0, 7);
    std::uniform_int_distribution<int> grid(0, 10);
    int succeeded = 0;

    for (int round = 0; round < 200; ++round) {
        VRML_LAYER layer;
        // Coarse coordinates make coincident points and collinear sides common.
        double unit = (round % 2) ? 1.0 : 0.37;
        for (int c = contours(rng); c > 0; --c) {
            int id = layer.StartContour(false);
            for (int k = corners(rng); k > 0; --k)
                layer.AddVertex(id, grid(rng) * unit, grid(rng) * unit);
        }

        std::ostringstream points;
        std::ostringstream indices;
        if (!layer.Tesselate(nullptr, false)) {
            EXPECT_FALSE(layer.GetError().empty()) << round;
            EXPECT_FALSE(layer.Write3DVertices(1, 0, points, 5)) << round;
            EXPECT_EQ(points.str(), "") << round;
            continue;
        }

        ASSERT_TRUE(layer.Write3DVertices(1, 0, points, 8)) << round << layer.GetError();
        ASSERT_TRUE(layer.WritePrismIndices(indices, false)) << round;
        vrml_check::Scene scene;
        std::string error;
        ASSERT_TRUE(
            vrml_check::ParseSceneText(prismScene(points.str(), indices.str()), scene, error))
            << round << ": " << error;
        EXPECT_EQ(vrml_check::VertexCount(scene.shapes.at(0)), 2u * layer.GetOutputVertexCount());
        ++succeeded;
    }

    EXPECT_GT(succeeded, 50);
}

// The lists as the format describes them, written plainly from the layer's results: the
// reference for the chunked writers.
std::string trimmed(double aValue) {
    char text[64];
    // This format always writes a point, so removing zeros stops there at the latest: 1.60000
    // becomes "1.6" and 5.00000 becomes "5.".
    std::snprintf(text, sizeof text, "%.5f", aValue);
    std::string s = text;
    while (s.back() == '0') s.pop_back();
    return s;
}

std::string referenceLists(VRML_LAYER& aLayer, double aTop, double aBottom, bool aPlated) {
    std::string out;
    const int n = aLayer.GetOutputVertexCount();
    for (int j = 0; j < 2 * n; ++j) {
        if (j > 0) out += (j % 2) ? ", " : ",\n";
        const LAYER_VERTEX* v = aLayer.GetOutputVertex(j % n);
        // All n vertices come at the top height, then the same n at the bottom. The index of a
        // bottom vertex is therefore that of the top one plus n, which the faces and walls below
        // rely on.
        out += trimmed(v->x) + " " + trimmed(v->y) + " " + trimmed(j < n ? aTop : aBottom);
    }
    out += "\n--\n";

    auto tri = [](int a, int b, int c) {
        return std::to_string(a) + ", " + std::to_string(b) + ", " + std::to_string(c) + ", -1";
    };
    const std::vector<LAYER_TRIPLET>& t = aLayer.GetTriangles();
    size_t face = 0;
    for (int pass = 0; pass < 2; ++pass)
        for (const LAYER_TRIPLET& f : t) {
            if (face > 0) out += (face % 4 == 0) ? ",\n" : ", ";
            ++face;
            // Swapping the first two corners reverses the winding, so the bottom faces look away
            // from the top ones.
            out += pass == 0 ? tri(f.i1, f.i2, f.i3) : tri(f.i2 + n, f.i1 + n, f.i3 + n);
        }

    // Decides the line breaks between wall pairs. Starting at 2 puts the first pair on a new line;
    // the counter then goes to 1 and back to 2, giving two pairs a line. If an outline closes with
    // a pair that began a line, the counter goes on to 3, and three more pairs follow on that line
    // before 6 % 4 == 2 breaks it.
    int counter = 2;
    bool first = true;
    for (int e = 0; e < aLayer.GetOutlineCount(); ++e) {
        const std::vector<int>& loop = *aLayer.GetOutlines()[e];
        if (loop.size() < 3) continue;
        // The first vertex speaks for the whole loop: a hole's walls are skipped if that vertex is
        // plated and plated walls were not asked for.
        if (!aPlated && !aLayer.GetOutlineSolid()[e] && aLayer.GetOutputVertex(loop[0])->plated)
            continue;
        for (size_t i = 0; i < loop.size(); ++i) {
            int p = loop[i], c = loop[(i + 1) % loop.size()];
            bool closing = i + 1 == loop.size();
            bool newline = counter % 4 == 2;
            std::string sep = newline ? ",\n" : ", ";
            // With no faces before the walls there is nothing to separate, so the comma becomes a
            // blank and the line break stays.
            if (first && t.empty()) sep[0] = ' ';
            first = false;
            out += sep;
            // Without triangles the walls are wound the opposite way: (c, c + n, p) is (c, p, c +
            // n) reversed, and likewise for the second triangle of the pair.
            out += t.empty() ? tri(c, c + n, p) + ", " + tri(c + n, p + n, p)
                             : tri(c, p, c + n) + ", " + tri(c + n, p, p + n);
            counter = (newline && !closing) ? 1 : counter + 1;
        }
    }
    return out;
}

struct LargeListCase {
    const char* name;
    bool holesOnly;
    bool includePlated;
    int nx;
    int ny;
};

class LargeLists : public ::testing::TestWithParam<LargeListCase> {};

// Lists long enough to be formatted in many chunks on worker threads are the same text on
// any number of threads, and the text the format describes.
TEST_P(LargeLists, SameTextOnAnyNumberOfThreads) {
    const LargeListCase& c = GetParam();
    VRML_LAYER layer;
    // Centres are 2 apart and no radius exceeds 0.56, so the holes stay clear of each other and of
    // the edge. For nx = 60 the board is 122 wide and the last centres lie near x = 120.
    if (!c.holesOnly) idf_test::AddPolygon(layer, idf_test::Square(0, 0, 2.0 * c.nx + 2.0));
    for (int j = 0; j < c.ny; ++j)
        for (int i = 0; i < c.nx; ++i)
            layer.AddCircle(2.0 + 2.0 * i + 0.001 * j, 2.0 + 2.0 * j, 0.5 + 0.01 * (i % 7), true,
                            (i + j) % 3 == 0);
    ASSERT_TRUE(layer.Tesselate(nullptr, c.holesOnly)) << layer.GetError();
    // Taken once from the tessellated results. The loop changes only the options and does not
    // tessellate again, so any difference must come from the writers.
    const std::string expected = referenceLists(layer, 1.6, -0.25, c.includePlated);

    for (int threads : {1, 2, 8, 64}) {
        LAYER_OPTIONS options;
        options.threads = threads;
        layer.SetOptions(options);
        std::ostringstream out;
        ASSERT_TRUE(layer.Write3DVertices(1.6, -0.25, out, 5)) << layer.GetError();
        out << "\n--\n";
        ASSERT_TRUE(layer.WritePrismIndices(out, c.includePlated)) << layer.GetError();
        // Comparing inside EXPECT_TRUE makes a failure print the thread count and not two very
        // long texts.
        EXPECT_TRUE(out.str() == expected) << threads << " threads";
    }
}

// A stream buffer that takes aRoom characters and then refuses.
class FULL_BUF : public std::streambuf {
public:
    explicit FULL_BUF(size_t aRoom) : room(aRoom) {}

protected:
    int_type overflow(int_type aChar) override {
        if (room == 0) return traits_type::eof();
        --room;
        // Returning the character itself could be mistaken for failure if it equals eof; not_eof()
        // rules that out.
        return traits_type::not_eof(aChar);
    }

    // Characters are counted and thrown away. A return value below aCount is how the stream learns
    // that the device is full, upon which it sets badbit.
    std::streamsize xsputn(const char*, std::streamsize aCount) override {
        std::streamsize n = std::min<std::streamsize>(aCount, static_cast<std::streamsize>(room));
        room -= static_cast<size_t>(n);
        return n;
    }

private:
    size_t room;
};

// A stream that throws when its device fills, part-way through lists formatted on worker
// threads: the exception reaches the caller (and the workers are stopped), the program
// goes on.
TEST(VrmlLayerWrite, AStreamThatThrowsStopsTheWorkers) {
    VRML_LAYER layer;
    LAYER_OPTIONS options;
    options.threads = 8;
    layer.SetOptions(options);
    idf_test::AddPolygon(layer, idf_test::Square(0, 0, 82.0));
    for (int j = 0; j < 40; ++j)
        for (int i = 0; i < 40; ++i) layer.AddCircle(2.0 + 2.0 * i, 2.0 + 2.0 * j, 0.5, true);
    ASSERT_TRUE(layer.Tesselate(nullptr, false)) << layer.GetError();

    for (bool points : {true, false}) {
        // A new buffer for each writer, with room for less than either list of this 1600-hole
        // board, so that the failure comes after output has begun.
        FULL_BUF buf(100000);
        std::ostream out(&buf);
        // Without this the short write would only set badbit and the writer would return false, as
        // in FailedStreamIsReported.
        out.exceptions(std::ios::badbit);
        if (points)
            EXPECT_THROW(layer.Write3DVertices(1.0, 0.0, out, 5), std::ios_base::failure);
        else
            EXPECT_THROW(layer.WritePrismIndices(out, false), std::ios_base::failure);
    }
}

// The first two cases differ only in whether plated walls are written, which exercises the
// skipping of loops; the third has no triangles and so covers the reversed walls and the leading
// blank.
INSTANTIATE_TEST_SUITE_P(VrmlLayerWrite, LargeLists,
                         ::testing::Values(LargeListCase{"board", false, false, 60, 40},
                                           LargeListCase{"board_plated_walls", false, true, 60, 40},
                                           LargeListCase{"holes_only", true, false, 40, 30}),
                         CaseName());

}  // namespace
