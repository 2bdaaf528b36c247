// tracelift run as a program: drawings in, outline files or their refusal out, the dialogue
// and its messages as a user sees them.

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "diagnostics.h"
#include "idf_common.h"
#include "idf_outlines.h"
#include "idf_parser.h"
#include "idf_version.h"
#include "run_process.h"
#include "vrml_check.h"

namespace {

// Drawings are read from the fixture directory and not copied, so a test's own directory holds
// just answers.txt and what the program wrote. The failure tests list that directory and rely on
// this.
std::string Fixture(const std::string& aName) {
    return std::string(IDF_FIXTURES_DIR) + "/dxf/" + aName;
}

// Runs tracelift in aDir with aAnswers piped on its standard input.
// aFileSizeLimit >= 0 limits the size of every file the program writes.
idf_test::PROCESS_RESULT RunTracelift(const idf_test::TEMP_DIR& aDir, const std::string& aAnswers,
                                      const std::vector<std::string>& aArgs = {},
                                      long long aFileSizeLimit = -1) {
    // The answers go to a file because the child gets its input by redirection. The file stays in
    // aDir, which is why directory listings below expect answers.txt. It is written by the test
    // itself, before a size limit applies to the child.
    if (!idf_test::WriteFileText(aDir.File("answers.txt"), aAnswers)) return {};

    // With sh -c the first argument after the script becomes $0 and the rest become "$@": $0 is
    // the program, "$@" is aArgs with spaces intact. exec replaces the shell, so the status or
    // signal seen by the test is the program's own.
    std::vector<std::string> args = {"/bin/sh", "-c", "exec \"$0\" \"$@\" < answers.txt",
                                     TRACELIFT_BIN};
    args.insert(args.end(), aArgs.begin(), aArgs.end());
    idf_test::PROCESS_OPTIONS options;
    options.workDir = aDir.Path();
    options.fileSizeLimit = aFileSizeLimit;
    return idf_test::RunProcess(args, options);
}

// One line for each prompt: drawing, units, geometry name, part name, height 2, an empty line that
// ends the comments, output name. ReadsBackThroughLibrary depends on these values: its board
// places "GEO" "PART", and its area is worked out for a height of 2 mm.
std::string Answers(const std::string& aDrawing, const std::string& aUnits,
                    const std::string& aOutput = "out.idf") {
    return aDrawing + "\n" + aUnits + "\nGEO\nPART\n2\n\n" + aOutput + "\n";
}

// One point of a loop. The angle belongs to the edge that ends here, coming from the record
// before: 0 for a straight line, otherwise the arc's sweep in degrees. In a circle of two records
// the first is the centre and the second, with angle 360, a point on the rim: (10, 20) and (15,
// 20) give radius 5.
struct RECORD {
    std::string label;
    double x, y, angle;
};

// The component outline file as written: comments, section frame, header and loop records.
struct OUTLINE_FILE {
    std::vector<std::string> comments;
    std::string geometry, part, unit, height;
    std::vector<RECORD> records;
};

::testing::AssertionResult ParseOutlineFile(const std::string& aText, OUTLINE_FILE& aFile) {
    std::istringstream in(aText);
    std::string line;

    // The loop leaves the first line that is not a comment in line, so the section mark is checked
    // without reading again. An empty file or an empty line also ends it and is refused there.
    while (std::getline(in, line) && !line.empty() && line[0] == '#') {
        aFile.comments.push_back(line);
    }

    if (line != ".ELECTRICAL") return ::testing::AssertionFailure() << "section: '" << line << "'";

    // The names may hold spaces but no quotation marks, and the line must match from end to end.
    // The height is taken as any text without spaces, so its value is not judged here.
    static const std::regex header("^\"([^\"]*)\" \"([^\"]*)\" (MM|THOU) (\\S+)$");
    std::smatch m;

    if (!std::getline(in, line) || !std::regex_match(line, m, header)) {
        return ::testing::AssertionFailure() << "header: '" << line << "'";
    }

    aFile.geometry = m[1];
    aFile.part = m[2];
    aFile.unit = m[3];
    aFile.height = m[4];

    while (std::getline(in, line) && line != ".END_ELECTRICAL") {
        std::istringstream fields(line);
        // A new stream takes the global locale; the classic one makes the dot the decimal sign
        // whatever that locale is.
        fields.imbue(std::locale::classic());
        RECORD r;
        std::string rest;

        // Exactly four fields: the second read must fail, since a fifth field would mean a
        // malformed record.
        if (!(fields >> r.label >> r.x >> r.y >> r.angle) || (fields >> rest)) {
            return ::testing::AssertionFailure() << "record: '" << line << "'";
        }

        aFile.records.push_back(r);
    }

    if (line != ".END_ELECTRICAL") return ::testing::AssertionFailure() << "no .END_ELECTRICAL";

    // A leftover tail of an older, longer file would be caught here; ExistingOutputFileIsReplaced
    // relies on it.
    if (std::getline(in, line)) return ::testing::AssertionFailure() << "after the section";

    return ::testing::AssertionSuccess();
}

// One label throughout, a closed loop (or a circle of two records), and the label telling the
// loop's real orientation: 0 counter-clockwise, 1 clockwise.
::testing::AssertionResult CheckLoop(const std::vector<RECORD>& aRecords) {
    if (aRecords.size() < 2) return ::testing::AssertionFailure() << "too few records";

    for (const RECORD& r : aRecords) {
        if (r.label != aRecords.front().label) return ::testing::AssertionFailure() << "labels";
    }

    if (aRecords.front().angle != 0.0) return ::testing::AssertionFailure() << "first angle";

    IDF_OUTLINE loop;

    // Record i ends the edge that starts at record i - 1, so n records make n - 1 edges: a square
    // has 5 records and 4 edges.
    for (std::size_t i = 1; i < aRecords.size(); ++i) {
        IDF_COORD from(aRecords[i - 1].x, aRecords[i - 1].y);
        IDF_COORD to(aRecords[i].x, aRecords[i].y);
        auto edge = aRecords[i].angle == 0.0
                        ? std::make_unique<IDF_EDGE>(from, to)
                        : std::make_unique<IDF_EDGE>(from, to, aRecords[i].angle, false);

        // push is given a plain pointer, and the loop keeps the edge once it accepts it. Until
        // then the unique_ptr owns it, so a refused edge is deleted on the return. Without the
        // release after a success the edge would be deleted while the loop still points to it.
        if (!loop.push(edge.get())) return ::testing::AssertionFailure() << "push " << i;

        edge.release();
    }

    // A circle's two records are its centre and a rim point, which differ, so the closing test
    // applies only to other loops. There the last point must equal the first exactly, as both come
    // from printed numbers.
    if (loop.IsCircle()) {
        if (aRecords.size() != 2) return ::testing::AssertionFailure() << "circle records";
    } else if (aRecords.front().x != aRecords.back().x || aRecords.front().y != aRecords.back().y) {
        return ::testing::AssertionFailure() << "loop not closed";
    }

    // The expected label is worked out from the edges, not from the label read, so a wrong label
    // cannot confirm itself.
    std::string expected = loop.IsCounterClockwise() ? "0" : "1";

    if (aRecords.front().label != expected) {
        return ::testing::AssertionFailure()
               << "label " << aRecords.front().label << " for a loop that needs " << expected;
    }

    return ::testing::AssertionSuccess();
}

// The written outline must be what the library reader and the converter accept: put it into a
// library beside a board that places it, read both with the board model, then convert them.
// aPartArea receives the area of the part's prism in the scene, measured against the board's
// (200 by 200 by 1.6 mm) for a part 2 mm high.
::testing::AssertionResult ReadsBackThroughLibrary(const idf_test::TEMP_DIR& aDir,
                                                   const std::string& aOutlineText,
                                                   double* aPartArea = nullptr) {
    // The outline text goes in unchanged as the library's only section. The board shares its base
    // name, readback, and its placement names GEO and PART, so the outline must have been written
    // with the names that Answers gives.
    std::string library =
        ".HEADER\nLIBRARY_FILE 3.0 \"tests\" 2026/12/20.00:00:00 1\n"
        ".END_HEADER\n" +
        aOutlineText;
    std::string board =
        ".HEADER\nBOARD_FILE 3.0 \"tests\" 2026/12/20.00:00:00 1\n"
        "readback MM\n.END_HEADER\n"
        ".BOARD_OUTLINE ECAD\n1.6\n"
        "0 -100 -100 0\n0 100 -100 0\n0 100 100 0\n0 -100 100 0\n0 -100 -100 0\n"
        ".END_BOARD_OUTLINE\n"
        ".PLACEMENT\n\"GEO\" \"PART\" U1\n0 0 0 0 TOP PLACED\n.END_PLACEMENT\n";

    if (!idf_test::WriteFileText(aDir.File("readback.emp"), library) ||
        !idf_test::WriteFileText(aDir.File("readback.emn"), board)) {
        return ::testing::AssertionFailure() << "cannot write the board files";
    }

    IDF3_BOARD model(IDF3::CAD_ELECTRICAL);

    if (!model.ReadFile(aDir.File("readback.emn"), true)) {
        return ::testing::AssertionFailure() << "board model: " << model.GetError();
    }

    IDF3_COMP_OUTLINE* outline = model.FindCompOutline("GEO_PART");

    if (!outline) return ::testing::AssertionFailure() << "GEO_PART not in the library";

    if (outline->GetCompType() != IDF3::COMP_ELECTRICAL || outline->GetLoops().size() != 1) {
        return ::testing::AssertionFailure() << "not one electrical loop";
    }

    if (outline->GetThickness() <= 0.0) return ::testing::AssertionFailure() << "no height";

    idf_test::PROCESS_OPTIONS options;
    options.workDir = aDir.Path();
    idf_test::PROCESS_RESULT run =
        idf_test::RunProcess({SLABFORGE_BIN, "-f", "readback.emn"}, options);

    if (run.status != 0) return ::testing::AssertionFailure() << "slabforge: " << run.err;

    vrml_check::Scene scene;
    std::string error;

    if (!vrml_check::ParseSceneFile(aDir.File("readback.wrl"), scene, error)) {
        return ::testing::AssertionFailure() << "scene: " << error;
    }

    if (scene.shapes.size() != 2) {
        return ::testing::AssertionFailure() << scene.shapes.size() << " shapes, not board + part";
    }

    for (const vrml_check::Shape& shape : scene.shapes) {
        std::string why;

        if (!vrml_check::IsClosedAndOriented(shape, &why)) {
            return ::testing::AssertionFailure() << "mesh: " << why;
        }

        // Written as a negation so that a volume that is not a number is refused too.
        if (!(vrml_check::Volume(shape) > 0.0)) return ::testing::AssertionFailure() << "volume";
    }

    if (aPartArea) {
        // The ratio is free of the scene's length unit, and taking the smaller over the larger
        // makes the order of the shapes irrelevant. The board has 200 * 200 * 1.6 = 64000 mm^3, so
        // a part of 100 mm^2 gives 200 / 64000, times 64000, divided by the height 2, again 100.
        // The part must have the smaller volume, which holds below 32000 mm^2.
        double a = vrml_check::Volume(scene.shapes[0]);
        double b = vrml_check::Volume(scene.shapes[1]);
        *aPartArea = std::min(a, b) / std::max(a, b) * (200.0 * 200.0 * 1.6) / 2.0;
    }

    return ::testing::AssertionSuccess();
}

// Area, perimeter and bounding box of the loop the records describe, arcs included.
struct LOOP_MEASURE {
    double area = 0.0;
    double perimeter = 0.0;
    double minX = 0.0, minY = 0.0, maxX = 0.0, maxY = 0.0;
};

// Adds up the polygon through the points and, for each arc, the piece between arc and chord, so
// area and perimeter come from formulas and only the box depends on sampled points. Needs at least
// two records: with fewer, points stays empty and its front() below is not valid.
LOOP_MEASURE Measure(const std::vector<RECORD>& aRecords) {
    LOOP_MEASURE m;
    std::vector<IDF_COORD> points;

    auto arcPoints = [&](const IDF_EDGE& aArc) {
        // The samples serve the bounding box. For a whole turn they lie 0.09 degrees apart, so an
        // extreme is missed by at most radius * (1 - cos(0.045 degrees)), about 0.0000015 mm for a
        // radius of 5.
        for (int k = 0; k <= 4000; ++k) {
            double a = (aArc.startAngle + aArc.sweep * k / 4000.0) * M_PI / 180.0;
            points.emplace_back(aArc.centre.x + aArc.radius * std::cos(a),
                                aArc.centre.y + aArc.radius * std::sin(a));
        }
    };

    if (aRecords.size() == 2 && aRecords[1].angle == 360.0) {
        // With true the constructor takes the centre as its first point, which is what a circle's
        // first record holds; the arcs below pass false and go from end to end.
        IDF_EDGE circle(IDF_COORD(aRecords[0].x, aRecords[0].y),
                        IDF_COORD(aRecords[1].x, aRecords[1].y), 360.0, true);
        m.area = M_PI * circle.radius * circle.radius;
        m.perimeter = 2.0 * M_PI * circle.radius;
        // An arc just short of a full turn about the same centre gives arcPoints a start angle and
        // a sweep to follow.
        IDF_EDGE arc(circle.centre, circle.end, 359.999999, true);
        arcPoints(arc);
    } else {
        for (std::size_t i = 1; i < aRecords.size(); ++i) {
            IDF_COORD p(aRecords[i - 1].x, aRecords[i - 1].y);
            IDF_COORD q(aRecords[i].x, aRecords[i].y);
            // Shoelace term of the chord from p to q. For the square (0, 0), (10, 0), (10, 10),
            // (0, 10) the four terms are 0, 50, 50 and 0, together 100. The sign follows the
            // direction of travel.
            m.area += 0.5 * (p.x * q.y - q.x * p.y);
            points.push_back(p);

            if (aRecords[i].angle == 0.0) {
                m.perimeter += std::hypot(q.x - p.x, q.y - p.y);
                continue;
            }

            IDF_EDGE arc(p, q, aRecords[i].angle, false);
            double s = arc.sweep * M_PI / 180.0;
            // The area between arc and chord, with the sign of the sweep: an arc that turns the
            // way the loop runs adds to the area, one that turns against it takes away. A half
            // circle of radius 5 has s = pi and sin(s) = 0, so it adds 12.5 * pi.
            m.area += 0.5 * arc.radius * arc.radius * (s - std::sin(s));
            m.perimeter += std::fabs(s) * arc.radius;
            arcPoints(arc);
        }
    }

    // Taken once at the end: a clockwise loop sums to a negative area, but the single terms must
    // keep their signs to cancel out.
    m.area = std::fabs(m.area);
    m.minX = m.maxX = points.front().x;
    m.minY = m.maxY = points.front().y;

    for (const IDF_COORD& p : points) {
        m.minX = std::min(m.minX, p.x);
        m.maxX = std::max(m.maxX, p.x);
        m.minY = std::min(m.minY, p.y);
        m.maxY = std::max(m.maxY, p.y);
    }

    return m;
}

// The written loop as straight pieces, arcs in 64 chords each.
std::vector<std::pair<IDF_COORD, IDF_COORD>> Pieces(const std::vector<RECORD>& aRecords) {
    std::vector<std::pair<IDF_COORD, IDF_COORD>> pieces;

    for (std::size_t i = 1; i < aRecords.size(); ++i) {
        IDF_COORD p(aRecords[i - 1].x, aRecords[i - 1].y);
        IDF_COORD q(aRecords[i].x, aRecords[i].y);

        // A circle adds no pieces, as it cannot cross itself; a straight edge is one piece.
        if (aRecords[i].angle == 0.0 || aRecords[i].angle == 360.0) {
            if (aRecords[i].angle == 0.0) pieces.emplace_back(p, q);

            continue;
        }

        IDF_EDGE arc(p, q, aRecords[i].angle, false);
        IDF_COORD from = p;

        for (int k = 1; k <= 64; ++k) {
            double a = (arc.startAngle + arc.sweep * k / 64.0) * M_PI / 180.0;
            // The last chord ends on q itself and not on a computed point, so the next piece
            // starts exactly where this one ends and rounding leaves no gap.
            IDF_COORD to = k == 64 ? q
                                   : IDF_COORD(arc.centre.x + arc.radius * std::cos(a),
                                               arc.centre.y + arc.radius * std::sin(a));
            pieces.emplace_back(from, to);
            from = to;
        }
    }

    return pieces;
}

// Pairs of pieces of the loop that cross (not those that meet at their ends): a loop other
// readers refuse.
std::size_t SelfCrossings(const std::vector<RECORD>& aRecords) {
    auto pieces = Pieces(aRecords);
    // Cross product: positive when aB lies left of the line from aO to aA, negative when right of
    // it, 0 when on it.
    auto side = [](const IDF_COORD& aO, const IDF_COORD& aA, const IDF_COORD& aB) {
        return (aA.x - aO.x) * (aB.y - aO.y) - (aA.y - aO.y) * (aB.x - aO.x);
    };
    std::size_t crossings = 0;

    for (std::size_t i = 0; i < pieces.size(); ++i) {
        for (std::size_t j = i + 2; j < pieces.size(); ++j) {
            const auto& [p, q] = pieces[i];
            const auto& [r, s] = pieces[j];

            // Two pieces cross when each has its ends on opposite sides of the other. For (0,
            // 0)-(10, 10) and (10, 0)-(0, 10) the sides are -100 and 100, then 100 and -100, so
            // both products are negative. An end that lies on the other line gives 0 and is not
            // counted, so the last piece meeting the first at the closing point is no crossing.
            if (side(p, q, r) * side(p, q, s) < 0.0 && side(r, s, p) * side(r, s, q) < 0.0) {
                ++crossings;
            }
        }
    }

    return crossings;
}

// One drawing, the units answered and the records expected. The bounds cover the record points
// only, in the unit of the file, so the bulge of an arc is not in them: MirroredArc is a half
// circle from (15, 0) to (5, 0), yet its minY and maxY are both 0.
struct DRAWING_CASE {
    const char* name;
    const char* fixture;
    const char* units;
    std::size_t records;
    int arcs;  // records with an angle other than 0 and 360
    const char* label;
    double minX, minY, maxX, maxY;  // of the written points
    const char* err;                // a line expected on standard error, or ""
};

class TraceliftDrawingTest : public ::testing::TestWithParam<DRAWING_CASE> {};

TEST_P(TraceliftDrawingTest, WritesOneClosedLoop) {
    const DRAWING_CASE& c = GetParam();
    idf_test::TEMP_DIR dir;

    idf_test::PROCESS_RESULT run = RunTracelift(dir, Answers(Fixture(c.fixture), c.units));

    ASSERT_EQ(run.status, 0) << run.err;
    OUTLINE_FILE file;
    ASSERT_TRUE(ParseOutlineFile(idf_test::ReadFileText(dir.File("out.idf")), file));
    bool inch = std::string(c.units) == "in" || std::string(c.units) == "IN";
    EXPECT_EQ(file.unit, inch ? "THOU" : "MM");
    EXPECT_EQ(file.records.size(), c.records);
    EXPECT_TRUE(CheckLoop(file.records));
    EXPECT_EQ(file.records.front().label, c.label);
    EXPECT_EQ(std::count_if(file.records.begin(), file.records.end(),
                            [](const RECORD& r) { return r.angle != 0.0 && r.angle != 360.0; }),
              c.arcs);

    double minX = file.records.front().x, maxX = minX;
    double minY = file.records.front().y, maxY = minY;

    for (const RECORD& r : file.records) {
        minX = std::min(minX, r.x);
        maxX = std::max(maxX, r.x);
        minY = std::min(minY, r.y);
        maxY = std::max(maxY, r.y);
    }

    EXPECT_NEAR(minX, c.minX, 1e-9);
    EXPECT_NEAR(minY, c.minY, 1e-9);
    EXPECT_NEAR(maxX, c.maxX, 1e-9);
    EXPECT_NEAR(maxY, c.maxY, 1e-9);

    if (*c.err) {
        EXPECT_NE(run.err.find(c.err), std::string::npos) << run.err;
    }

    // The board around the part is in MM, so the THOU cases also check that library and board may
    // differ in unit.
    EXPECT_TRUE(ReadsBackThroughLibrary(dir, idf_test::ReadFileText(dir.File("out.idf"))));
}

// A closed loop repeats its first point, so a square has 5 records, a rectangle with four rounded
// corners 9 and a circle 2. A drawing that states its unit is converted: 1 inch becomes 25.4 mm or
// 1000 thou. One without a unit takes the unit answered: a side of 10 stays 10 for mm and becomes
// 10000 for in. Thou are whole numbers with the fraction dropped: 10 mm is 393.7 thou, and 393 is
// expected.
const DRAWING_CASE DRAWING_CASES[] = {
    {"LineSquareR12Mm", "square_lines_r12.dxf", "mm", 5, 0, "0", 0, 0, 10, 10, ""},
    {"LineSquareR12UnitlessInInches", "square_lines_r12.dxf", "in", 5, 0, "0", 0, 0, 10000, 10000,
     ""},
    {"ClockwiseSquareMm", "square_lines_cw_r2000_mm.dxf", "mm", 5, 0, "1", 0, 0, 10, 10, ""},
    {"ClockwiseSquareMmInThou", "square_lines_cw_r2000_mm.dxf", "in", 5, 0, "1", 0, 0, 393, 393,
     ""},
    {"InchDrawingMm", "square_lines_r2000_in.dxf", "mm", 5, 0, "0", 0, 0, 25.4, 25.4, ""},
    {"InchDrawingInThou", "square_lines_r2000_in.dxf", "in", 5, 0, "0", 0, 0, 1000, 1000, ""},
    {"UnitlessDrawingMm", "square_lines_r2000_unitless.dxf", "MM", 5, 0, "0", 0, 0, 1, 1, ""},
    {"UnitlessDrawingInThou", "square_lines_r2000_unitless.dxf", "IN", 5, 0, "0", 0, 0, 1000, 1000,
     ""},
    {"CircleR2000Mm", "circle_r2000_mm.dxf", "mm", 2, 0, "0", 10, 20, 15, 20, ""},
    {"CircleR12InThou", "circle_r12.dxf", "in", 2, 0, "0", 10000, 20000, 15000, 20000, ""},
    {"ArcsAndLinesR2000", "rounded_rect_arcs_r2000.dxf", "mm", 9, 4, "0", 0, 0, 20, 10, ""},
    {"ArcsAndLinesR12", "rounded_rect_arcs_r12.dxf", "mm", 9, 4, "0", 0, 0, 20, 10, ""},
    {"LwpolylineRectangle", "lwpolyline_rect_r2000.dxf", "mm", 5, 0, "0", 0, 0, 30, 15, ""},
    {"LwpolylineBulges", "lwpolyline_rounded_r2000.dxf", "mm", 9, 4, "0", 0, 0, 20, 10, ""},
    {"LwpolylineOpen", "lwpolyline_open_r2000.dxf", "mm", 5, 0, "0", 0, 0, 30, 15, ""},
    {"OldPolylineR12", "polyline_rect_r12.dxf", "mm", 5, 0, "0", 0, 0, 30, 15, ""},
    {"OldPolylineBulgesR12", "polyline_rounded_r12.dxf", "mm", 9, 4, "0", 0, 0, 20, 10, ""},
    {"MirroredArc", "mirrored_arc_r2000.dxf", "mm", 3, 1, "0", 5, 0, 15, 0, ""},
    {"TiltedCircleLeftOut", "tilted_circle_r2000.dxf", "mm", 5, 0, "0", 0, 0, 10, 10,
     "[INFO] 1 CIRCLE entities ignored (not in the XY plane)\n"},
    {"CornerWithinAThouOfTheFirstInThou", "corner_within_a_thou_of_the_first_r2000.dxf", "in", 5, 0,
     "0", 0, 0, 1000, 1000, ""},
    {"CornerWithinAThouOfTheFirstMm", "corner_within_a_thou_of_the_first_r2000.dxf", "mm", 6, 0,
     "0", 0, 0, 25.4, 25.4, ""},
    {"ExtrasReported", "square_with_extras_r2000.dxf", "mm", 5, 0, "0", 0, 0, 10, 10,
     "[INFO] 69 segments not part of the outline\n"},
    // A loop of a 358.85 degree arc and its chord: labelled by its area, whichever way it runs.
    {"NearlyWholeArcClockwise", "keyhole_arc_cw_r2000.dxf", "mm", 3, 1, "1", 0, 0, 0.201, 0, ""},
    {"NearlyWholeArcCounterClockwise", "keyhole_arc_ccw_r2000.dxf", "mm", 3, 1, "0", 0, 0, 0.201, 0,
     ""},
    {"NameInCapitals", "square_upper_case_name_r2000.DXF", "mm", 5, 0, "0", 0, 0, 10, 10, ""},
};

INSTANTIATE_TEST_SUITE_P(Drawings, TraceliftDrawingTest, ::testing::ValuesIn(DRAWING_CASES),
                         idf_test::CaseName());

// Drawings where the loop through the leftmost segment is not the outline, or that draw it with
// splines, ellipses and blocks: what is written, read back and converted must be the drawing's
// true outline.
struct OUTLINE_CASE {
    const char* name;
    const char* fixture;
    std::vector<std::string> err;  // lines expected on standard error
    bool warning;                  // a gap joined with a warning
    double area, perimeter;
    double minX, minY, maxX, maxY;
    double areaTolerance;    // mm^2; curves drawn as straight segments lose a little
    double lengthTolerance;  // mm, for the perimeter and the box
};

class TraceliftOutlineTest : public ::testing::TestWithParam<OUTLINE_CASE> {};

TEST_P(TraceliftOutlineTest, WritesTheTrueOutline) {
    const OUTLINE_CASE& c = GetParam();
    idf_test::TEMP_DIR dir;

    // The answer is "mm" for all cases, so the areas and lengths in the table compare with the
    // file's numbers directly.
    idf_test::PROCESS_RESULT run = RunTracelift(dir, Answers(Fixture(c.fixture), "mm"));

    ASSERT_EQ(run.status, 0) << run.err;

    for (const std::string& line : c.err) {
        EXPECT_NE(run.err.find(line + "\n"), std::string::npos) << line << "\n" << run.err;
    }

    // Compares both ways: with warning false neither text may occur, with true one of them must.
    // Other warnings do not count, so BowTieGivesItsLargerTriangle lists one in err and still has
    // false.
    EXPECT_EQ(run.err.find("* TRACELIFT: warning: a gap of") != std::string::npos ||
                  run.err.find("* TRACELIFT: warning: nothing in the drawing is closed") !=
                      std::string::npos,
              c.warning)
        << run.err;

    std::string text = idf_test::ReadFileText(dir.File("out.idf"));
    // A coordinate a hair below zero would print as -0.000 with three decimals.
    EXPECT_EQ(text.find(" -0.000"), std::string::npos) << text;
    OUTLINE_FILE file;
    ASSERT_TRUE(ParseOutlineFile(text, file));
    EXPECT_TRUE(CheckLoop(file.records));
    EXPECT_EQ(SelfCrossings(file.records), 0u);

    LOOP_MEASURE m = Measure(file.records);
    EXPECT_NEAR(m.area, c.area, c.areaTolerance);
    EXPECT_NEAR(m.perimeter, c.perimeter, c.lengthTolerance);
    EXPECT_NEAR(m.minX, c.minX, c.lengthTolerance);
    EXPECT_NEAR(m.minY, c.minY, c.lengthTolerance);
    EXPECT_NEAR(m.maxX, c.maxX, c.lengthTolerance);
    EXPECT_NEAR(m.maxY, c.maxY, c.lengthTolerance);

    double sceneArea = 0.0;
    ASSERT_TRUE(ReadsBackThroughLibrary(dir, text, &sceneArea));
    // The scene's prism is tessellated from the same records; arcs become chords there.
    EXPECT_NEAR(sceneArea, c.area, c.areaTolerance + 0.002 * c.area);
}

// The wording is fixed, "1 closed outlines" included, since the test looks for the whole line.
const char* const NOT_USED_1 = "[INFO] 1 closed outlines not used (the largest is written)";

// The expected values follow from the shapes. The panel is 120 * 60 = 7200 less four corners of 5
// * 5 / 2, so 7150, and its perimeter is 360 - 8 * 5 plus 4 * 5 * sqrt(2). The square with two
// open corners loses two triangles of 2 * 2 / 2 from 900, so 896. Curves that become straight
// segments get wider tolerances: the full ellipse is allowed 0.5 mm^2 on its 200 * pi.
const OUTLINE_CASE OUTLINE_CASES[] = {
    // Every edge of a chamfered panel runs 0.1 mm past its corners; a 7.5 mm cut-out beside.
    {"PanelOvershootingEveryCorner",
     "panel_overshoot_r2000.dxf",
     {NOT_USED_1},
     false,
     7150,
     320 + 20 * M_SQRT2,
     0,
     0,
     120,
     60,
     1e-3,
     1e-3},
    {"SideEndingOnAnotherSide",
     "side_on_edge_r2000.dxf",
     {"[INFO] 1 segments not part of the outline"},
     false,
     49.5,
     9.9 + 10 * M_SQRT2 + std::hypot(0.1, 10.0),
     0,
     0,
     10,
     10,
     1e-3,
     1e-3},
    {"PlateWithSmallGapsBesideACutOut",
     "plate_small_gaps_r2000.dxf",
     {"* TRACELIFT: warning: a gap of 0.320 mm is joined by a straight segment from (41.000, "
      "100.000) to (41.000, 100.320)",
      "* TRACELIFT: warning: a gap of 0.090 mm is joined by a straight segment from (0.000, "
      "80.000) to (0.000, 80.090)",
      NOT_USED_1},
     true,
     41 * 167,
     2 * (41 + 167),
     0,
     0,
     41,
     167,
     1e-3,
     1e-3},
    {"SquareWithTwoOpenCorners",
     "square_two_gaps_r2000.dxf",
     {"* TRACELIFT: warning: nothing in the drawing is closed; the open chains are joined by a "
      "straight segment across a gap of 2.828 mm from (28.000, 30.000) to (30.000, 28.000)",
      "* TRACELIFT: warning: nothing in the drawing is closed; the open chains are joined by a "
      "straight segment across a gap of 2.828 mm from (2.000, 0.000) to (0.000, 2.000)"},
     true,
     896,
     112 + 4 * M_SQRT2,
     0,
     0,
     30,
     30,
     1e-3,
     1e-3},
    {"BowTieGivesItsLargerTriangle",
     "bow_tie_r2000.dxf",
     {NOT_USED_1,
      "* TRACELIFT: warning: unused geometry extends beyond the outline: it spans (6.250, 0.000) "
      "to (10.000, 6.000) mm, the outline (0.000, 0.000) to (6.250, 10.000) mm"},
     false,
     31.25,
     26.127525,
     0,
     0,
     6.25,
     10,
     1e-3,
     1e-3},
    {"SquareAndTriangleSharingACorner",
     "square_and_triangle_r2000.dxf",
     {},
     false,
     145,
     54.339880,
     0,
     0,
     16,
     16,
     1e-3,
     1e-3},
    {"PolylineCrossingItsFirstEdge",
     "polyline_crossing_itself_r2000.dxf",
     {NOT_USED_1},
     false,
     176.923077,
     56.398324,
     0,
     0,
     20,
     10,
     1e-3,
     1e-3},
    // Against the curve ezdxf draws through the same fit points.
    {"GearSplineCrossingItselfAtEveryTooth",
     "gear_spline_r2000.dxf",
     {"[INFO] 12 closed outlines not used (the largest is written)"},
     false,
     1281.462448,
     130.862239,
     -20.9595,
     -20.9595,
     21.0095,
     20.9595,
     1.0,
     0.2},
    {"FitPointsWithTheFileTangents",
     "fit_points_arch_tangents_r2000.dxf",
     {},
     false,
     244.659251,
     70.314976,
     0,
     0,
     30,
     10,
     0.1,
     0.01},
    // Without tangents, CAD programs differ: ezdxf's two estimates give 869.4 and 874.9 mm2.
    {"FitPointsWithoutTangents",
     "fit_points_shape_r2000.dxf",
     {},
     false,
     872.15,
     110.30,
     0,
     -0.2749,
     40,
     24.2749,
     3.0,
     0.2},
    {"FootPieceLeftOfTheBoard",
     "foot_piece_left_r2000.dxf",
     {NOT_USED_1},
     false,
     1500,
     160,
     0,
     0,
     50,
     30,
     1e-3,
     1e-3},
    {"HoleAndOtherLayerLeftOfTheBoard",
     "hole_left_of_board_r2000.dxf",
     {"[INFO] 2 closed outlines not used (the largest is written)"},
     false,
     784 + 4 * M_PI,
     104 + 4 * M_PI,
     0,
     0,
     40,
     20,
     1e-3,
     1e-3},
    {"OpenCornerMarkLeftOut",
     "corner_mark_open_r2000.dxf",
     {"[INFO] 2 segments not part of the outline"},
     false,
     600,
     100,
     0,
     0,
     30,
     20,
     1e-3,
     1e-3},
    {"CentreLinesAndCrosshairLeftOut",
     "centre_lines_overhang_r2000.dxf",
     {"[INFO] 4 segments not part of the outline"},
     false,
     900,
     120,
     0,
     0,
     30,
     30,
     1e-3,
     1e-3},
    {"OpenLBesideASquareNotClosed",
     "open_l_beside_square_r2000.dxf",
     {},
     false,
     400,
     80,
     0,
     10,
     20,
     30,
     1e-3,
     1e-3},
    {"GapClosedWithAWarning",
     "gap_of_three_r2000.dxf",
     {"* TRACELIFT: warning: nothing in the drawing is closed; the longest open chain is closed "
      "by a straight segment across a gap of 3.000 mm from (0.000, 3.000) to (0.000, 6.000)"},
     true,
     200,
     60,
     0,
     0,
     20,
     10,
     1e-3,
     1e-3},
    {"FilletQuarterDiscAtAJunction",
     "fillet_quarter_disc_r2000.dxf",
     {},
     false,
     96 + M_PI,
     36 + M_PI,
     0,
     0,
     10,
     10,
     1e-3,
     1e-3},
    {"LoopsTouchingAtTheLeftmostPoint",
     "loops_touching_at_a_point_r2000.dxf",
     {NOT_USED_1},
     false,
     50,
     20 * std::sqrt(2.0),
     0,
     -5,
     10,
     5,
     1e-3,
     1e-3},
    {"DiagonalAcrossASquare",
     "square_with_diagonal_r2000.dxf",
     {},
     false,
     100,
     40,
     0,
     0,
     10,
     10,
     1e-3,
     1e-3},
    {"InchEndsRoundedToFourDecimals",
     "inch_rounded_ends_r2000.dxf",
     {"[INFO] 1 segments not part of the outline"},
     false,
     25.4 * 25.4,
     4 * 25.4,
     0,
     0,
     25.4,
     25.4,
     0.05,
     0.005},
    {"FullEllipse",
     "ellipse_full_r2000.dxf",
     {},
     false,
     200 * M_PI,
     96.88448,
     -20,
     -10,
     20,
     10,
     0.5,
     0.01},
    {"HalfEllipseTurnedWithAHoleBeside",
     "ellipse_half_r2000.dxf",
     {NOT_USED_1},
     false,
     100 * M_PI,
     96.88448 / 2 + 40,
     -18.02776,
     -10,
     17.32051,
     13.22876,
     0.3,
     0.01},
    {"CircularEllipseIsAnArc",
     "ellipse_circular_r2000.dxf",
     {},
     false,
     12.5 * M_PI,
     5 * M_PI + 10,
     -5,
     -5,
     0,
     5,
     1e-3,
     1e-3},
    {"SplineEdgeWithAHoleBeside",
     "spline_edge_with_hole_r2000.dxf",
     {NOT_USED_1},
     false,
     300,
     85.71276,
     0,
     0,
     30,
     14.33013,
     0.3,
     0.01},
    {"RationalSplineQuarterCircle",
     "spline_rational_quarter_r2000.dxf",
     {},
     false,
     25 * M_PI,
     5 * M_PI + 20,
     0,
     0,
     10,
     10,
     0.1,
     0.01},
    // The fit-point curve is a smooth curve through the twelve points, not quite the circle.
    {"SplineByFitPointsOnly",
     "spline_fit_points_r2000.dxf",
     {},
     false,
     100 * M_PI,
     20 * M_PI,
     -10,
     -10,
     10,
     10,
     3,
     0.5},
    {"InsertTurnedAndScaled",
     "insert_turned_scaled_r2000.dxf",
     {},
     false,
     200,
     60,
     90,
     50,
     100,
     70,
     1e-3,
     1e-3},
    {"InsertMirrored",
     "insert_mirrored_r2000.dxf",
     {},
     false,
     12.5 * M_PI,
     5 * M_PI + 10,
     15,
     -5,
     20,
     5,
     1e-3,
     1e-3},
    {"InsertScaledUnevenlyIsAnEllipse",
     "insert_uneven_circle_r2000.dxf",
     {},
     false,
     50 * M_PI,
     48.44224,
     -10,
     -5,
     10,
     5,
     0.3,
     0.01},
    {"InsertArray",
     "insert_array_r2000.dxf",
     {"[INFO] 5 closed outlines not used (the largest is written)"},
     false,
     4,
     8,
     0,
     0,
     2,
     2,
     1e-3,
     1e-3},
    {"BlocksNestedSixteenDeep",
     "insert_nesting_r2000.dxf",
     {"[INFO] 1 INSERT entities ignored (block inserts itself)",
      "[INFO] 1 INSERT entities ignored (blocks nested deeper than 16)", NOT_USED_1},
     false,
     800,
     120,
     15,
     0,
     55,
     20,
     1e-3,
     1e-3},
};

INSTANTIATE_TEST_SUITE_P(Causes, TraceliftOutlineTest, ::testing::ValuesIn(OUTLINE_CASES),
                         idf_test::CaseName());

// The case in DRAWING_CASES has both arc ends on y = 0, so its bounds cannot tell the upper half
// from the lower. Here the sign of the angle does: -180 from (15, 0) to (5, 0) would run below the
// axis.
TEST(TraceliftProgram, MirroredArcBendsUpward) {
    idf_test::TEMP_DIR dir;
    idf_test::PROCESS_RESULT run =
        RunTracelift(dir, Answers(Fixture("mirrored_arc_r2000.dxf"), "mm"));

    ASSERT_EQ(run.status, 0) << run.err;
    OUTLINE_FILE file;
    ASSERT_TRUE(ParseOutlineFile(idf_test::ReadFileText(dir.File("out.idf")), file));
    // Counter-clockwise from (15, 0) over the top to (5, 0): the upper half disc.
    ASSERT_EQ(file.records.size(), 3u);
    EXPECT_EQ(file.records[0].x, 15.0);
    EXPECT_EQ(file.records[1].x, 5.0);
    EXPECT_EQ(file.records[1].angle, 180.0);
}

// Compares the whole of standard error, so an extra line or another order fails, where
// ExtrasReported in the table looks for one line only.
TEST(TraceliftProgram, EveryKindLeftOutIsReported) {
    idf_test::TEMP_DIR dir;
    idf_test::PROCESS_RESULT run =
        RunTracelift(dir, Answers(Fixture("square_with_extras_r2000.dxf"), "mm"));

    ASSERT_EQ(run.status, 0) << run.err;
    // The stray line, the inserted block's line and the 67 segments of the open spline through its
    // fit points.
    EXPECT_EQ(run.err,
              "[INFO] 2 POINT entities ignored\n"
              "[INFO] 1 TEXT entities ignored\n"
              "[INFO] 69 segments not part of the outline\n"
              "* TRACELIFT: warning: unused geometry extends beyond the outline: it spans "
              "(-70.000, -70.000) to (50.000, 25.113) mm, the outline (0.000, 0.000) to (10.000, "
              "10.000) mm\n");
}

// answers is the complete standard input, so a case can end it early; err is a part of the message
// and need not be all of it.
struct FAILURE_CASE {
    const char* name;
    std::string answers;
    const char* err;
};

class TraceliftFailureTest : public ::testing::TestWithParam<FAILURE_CASE> {};

TEST_P(TraceliftFailureTest, FailsWithoutAnOutputFile) {
    idf_test::TEMP_DIR dir;

    idf_test::PROCESS_RESULT run = RunTracelift(dir, GetParam().answers);

    // A refusal is a normal exit with a nonzero status; being ended by a signal would not count as
    // one.
    EXPECT_FALSE(run.signaled);
    EXPECT_NE(run.status, 0);
    EXPECT_NE(run.err.find(GetParam().err), std::string::npos) << run.err;
    EXPECT_EQ(idf_test::ListDir(dir.Path()), std::vector<std::string>{"answers.txt"});
}

// The InputEnds cases stop the dialogue at different prompts: after the drawing's name, in the
// comments, and after an output name that was refused. OUT.IDF.old has the extension inside the
// name and not at its end. The other cases give full answers and fail in reading the drawing, in
// forming the outline or in creating the file.
const FAILURE_CASE FAILURE_CASES[] = {
    {"SingleLine", Answers(Fixture("single_line_r2000.dxf"), "mm"),
     "* TRACELIFT: no closed outline can be made from the drawing\n"},
    {"EmptyDrawing", Answers(Fixture("empty_r2000.dxf"), "mm"), "* TRACELIFT: empty outline\n"},
    {"CoordinateBeyondAMillionMillimetres",
     Answers(Fixture("coordinate_beyond_range_r2000.dxf"), "mm"),
     "* TRACELIFT: the drawing has a coordinate beyond 1000000 mm (2e+06 mm)\n"},
    // Its middle vertex lies on the closing edge: noded, the sliver is one line drawn twice.
    {"OutlineWithoutArea", Answers(Fixture("no_area_r2000.dxf"), "mm"),
     "* TRACELIFT: no closed outline can be made from the drawing\n"},
    {"MissingDrawing", Answers("no_such_drawing.dxf", "mm"),
     "* TRACELIFT: cannot read the drawing 'no_such_drawing.dxf'\n"},
    {"InputEndsAtTheUnits", Fixture("circle_r12.dxf") + "\n", "input ended"},
    {"InputEndsInTheComments", Fixture("circle_r12.dxf") + "\nmm\nG\nP\n1\n# c\n", "input ended"},
    {"InputEndsAfterRefusedFileNames", Fixture("circle_r12.dxf") + "\nmm\nG\nP\n1\n\nOUT.IDF.old\n",
     "input ended"},
    {"NumberWithADecimalComma", Answers(Fixture("decimal_comma_r2000.dxf"), "mm"),
     "* TRACELIFT: LINE, group code 10, line 1784: '1,5' is not a number\n"},
    {"MoreSegmentsThanADrawingMayHold", Answers(Fixture("ellipses_over_budget_r2000.dxf"), "mm"),
     "* TRACELIFT: the drawing holds more than 1000000 segments once its curves are flattened "
     "and its blocks placed; it is refused\n"},
    {"OutputDirectoryMissing", Answers(Fixture("circle_r12.dxf"), "mm", "no/such/dir/out.idf"),
     "* TRACELIFT: cannot create the output file 'no/such/dir/out.idf'\n"},
};

INSTANTIATE_TEST_SUITE_P(Runs, TraceliftFailureTest, ::testing::ValuesIn(FAILURE_CASES),
                         idf_test::CaseName());

// /dev/zero never ends and holds no line feed, so a reader that waits for a whole line would grow
// without bound. The program has to stop at 1048576 bytes, which is 1 MiB.
TEST(TraceliftProgram, EndlessInputWithoutLineFeedsIsRefused) {
    idf_test::TEMP_DIR dir;
    idf_test::PROCESS_OPTIONS options;
    options.workDir = dir.Path();

    idf_test::PROCESS_RESULT run =
        idf_test::RunProcess({"/bin/sh", "-c", "exec \"$0\" < /dev/zero", TRACELIFT_BIN}, options);

    EXPECT_FALSE(run.signaled);
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("an answer is longer than 1048576 bytes; no file written\n"),
              std::string::npos)
        << run.err;
    // RunTracelift is not used here, so there is no answers.txt and the directory must be empty.
    EXPECT_TRUE(idf_test::ListDir(dir.Path()).empty());
}

// The opening line ".ELECTRICAL" takes 12 bytes with its line feed, so a limit of 20 falls inside
// the header line. The part already written must not stay behind.
TEST(TraceliftProgram, OutputThatCannotBeWrittenWholeLeavesNoFile) {
    idf_test::TEMP_DIR dir;

    // The file can be created, but the system refuses every byte past the twentieth.
    idf_test::PROCESS_RESULT run =
        RunTracelift(dir, Answers(Fixture("circle_r2000_mm.dxf"), "mm"), {}, 20);

    EXPECT_FALSE(run.signaled);
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("* TRACELIFT: cannot write the output file 'out.idf'\n"),
              std::string::npos)
        << run.err;
    EXPECT_EQ(idf_test::ListDir(dir.Path()), std::vector<std::string>{"answers.txt"});
}

TEST(TraceliftProgram, WholeDialogueWithRefusedAnswers) {
    idf_test::TEMP_DIR dir;
    // The answers in order: three names refused and then the drawing; "Mm" and " in" refused and
    // then "IN"; an empty and a quoted geometry name before "My Geometry"; a lone quotation mark
    // before "PN 100-2"; three heights before 0.0625; three comment lines ended by an empty one;
    // and "out.idf.txt" before "out.idf". If a refused answer were taken, the later ones would
    // slip to the wrong prompts.
    std::string answers = "x\n" + Fixture("circle_r12.dxf").substr(0, 3) + "\n" +
                          Fixture("circle_r12.dxf.bak") + "\n" + Fixture("circle_r12.dxf") +
                          "\n"
                          "Mm\n in\nIN\n"
                          "\nsay \"hi\"\nMy Geometry\n"
                          "\"\nPN 100-2\n"
                          "0.001\nabc\n0.0625abc\n0.0625\n"
                          "# kept as is\nmade by a test\n \n\n"
                          "out.idf.txt\nout.idf\n";

    idf_test::PROCESS_RESULT run = RunTracelift(dir, answers);

    ASSERT_EQ(run.status, 0) << run.err;
    // Six of the refusals leave a message here: three for the drawing and one each for geometry,
    // part and output name. The refused units and heights and the empty geometry name leave none
    // on standard error.
    EXPECT_EQ(run.err,
              "[INFO] the drawing's name must end in '.dxf'\n"
              "[INFO] the drawing's name must end in '.dxf'\n"
              "[INFO] the drawing's name must end in '.dxf'\n"
              "[INFO] geometry name may not contain quotation marks\n"
              "[INFO] part name may not contain quotation marks\n"
              "[INFO] the output file name must end in '.idf'\n");
    EXPECT_EQ(run.out.rfind("tracelift " IDFTOOLS_VERSION "\ntracelift: this program", 0), 0u);

    // A comment that begins with # is kept; others get "# " in front, so the single space becomes
    // # and two spaces. The height of 0.0625 inch is 62.5 thou and is written as 62.
    const std::string expected =
        "# kept as is\n"
        "# made by a test\n"
        "#  \n"
        ".ELECTRICAL\n"
        "\"My Geometry\" \"PN 100-2\" THOU 62\n"
        "0 10000 20000 0\n"
        "0 15000 20000 360\n"
        ".END_ELECTRICAL\n";
    EXPECT_EQ(idf_test::ReadFileText(dir.File("out.idf")), expected);
}

TEST(TraceliftProgram, ArgumentsSkipTheUsageText) {
    idf_test::TEMP_DIR dir;

    // The mere presence of these two arguments suppresses the usage text, so the output begins
    // with the first prompt.
    idf_test::PROCESS_RESULT run =
        RunTracelift(dir, Answers(Fixture("circle_r2000_mm.dxf"), "mm"), {"ignored", "args"});

    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out.rfind("* DXF filename: ", 0), 0u) << run.out;
    EXPECT_EQ(idf_test::ReadFileText(dir.File("out.idf")),
              ".ELECTRICAL\n"
              "\"GEO\" \"PART\" MM 2.000\n"
              "0 10.000 20.000 0\n"
              "0 15.000 20.000 360\n"
              ".END_ELECTRICAL\n");
}

// -h alone is a request for help: the usage with the version, no dialogue, success.
TEST(TraceliftProgram, HelpWritesTheUsageAndEnds) {
    idf_test::TEMP_DIR dir;

    // The answers are supplied in full, so a program that went on to the dialogue would write
    // out.idf; its absence below shows that it stopped after the usage.
    idf_test::PROCESS_RESULT run =
        RunTracelift(dir, Answers(Fixture("circle_r2000_mm.dxf"), "mm"), {"-h"});

    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out.rfind("tracelift " IDFTOOLS_VERSION "\ntracelift: this program", 0), 0u);
    EXPECT_EQ(run.out.find("* DXF filename: "), std::string::npos) << run.out;
    EXPECT_FALSE(idf_test::FileExists(dir.File("out.idf")));
}

TEST(TraceliftProgram, ExistingOutputFileIsReplaced) {
    idf_test::TEMP_DIR dir;
    // The 10000 old bytes are more than the new file needs. ParseOutlineFile refuses text after
    // the closing mark, so a remainder of them would fail the test.
    ASSERT_TRUE(idf_test::WriteFileText(dir.File("out.idf"), std::string(10000, 'x')));

    idf_test::PROCESS_RESULT run = RunTracelift(dir, Answers(Fixture("circle_r2000_mm.dxf"), "mm"));

    ASSERT_EQ(run.status, 0) << run.err;
    OUTLINE_FILE file;
    EXPECT_TRUE(ParseOutlineFile(idf_test::ReadFileText(dir.File("out.idf")), file));
}

TEST(TraceliftProgram, DrawingRefusedForANumberSaysWhyOnce) {
    idf_test::TEMP_DIR dir;

    idf_test::PROCESS_RESULT run =
        RunTracelift(dir, Answers(Fixture("decimal_comma_r2000.dxf"), "mm"));

    EXPECT_EQ(run.status, 1);
    // Equality and not a search: the same drawing is in FAILURE_CASES, but the search there would
    // also pass if the message came twice.
    EXPECT_EQ(run.err, "* TRACELIFT: LINE, group code 10, line 1784: '1,5' is not a number\n");
}

TEST(TraceliftProgram, OutputThatIsTheDrawingUnderAnotherNameIsRefused) {
    idf_test::TEMP_DIR dir;
    const std::string drawing = idf_test::ReadFileText(Fixture("circle_r2000_mm.dxf"));
    ASSERT_TRUE(idf_test::WriteFileText(dir.File("part.dxf"), drawing));
    // A hard link gives the drawing a second name ending in .idf. The two names differ as text yet
    // lead to the same file, so writing to part.idf in place would overwrite the drawing.
    ASSERT_EQ(::link(dir.File("part.dxf").c_str(), dir.File("part.idf").c_str()), 0);

    idf_test::PROCESS_RESULT run =
        RunTracelift(dir, "part.dxf\nmm\nG\nP\n2\n\npart.idf\nout.idf\n");

    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "[INFO] the output file name may not be the drawing itself\n");
    EXPECT_EQ(idf_test::ReadFileText(dir.File("part.dxf")), drawing);
    OUTLINE_FILE file;
    EXPECT_TRUE(ParseOutlineFile(idf_test::ReadFileText(dir.File("out.idf")), file));
}

}  // namespace
