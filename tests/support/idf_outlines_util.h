#pragma once

// Shared pieces of the outline tests: a stand-in board, captured warnings, section reading from
// text, and the loops' geometry as comparable values.

#include <gtest/gtest.h>

#include <cmath>
#include <iostream>
#include <locale>
#include <sstream>
#include <string>
#include <vector>

#include "diagnostics.h"
#include "golden.h"
#include "idf_error.h"
#include "idf_helpers.h"
#include "idf_outlines.h"

namespace outline_test {

// Stands in for the board model: only its CAD kind matters to the outlines.
class FakeBoard : public IDF3_OUTLINE_PARENT {
public:
    explicit FakeBoard(IDF3::CAD_KIND aCad = IDF3::CAD_ELECTRICAL) : cad(aCad) {}
    IDF3::CAD_KIND GetCadType() const override { return cad; }

private:
    IDF3::CAD_KIND cad;
};

using idf_test::CerrCapture;
using idf_test::FromMethod;

// Replaces "{pos}" in aExpected by the offset of aLine (its first occurrence) in aInput.
inline std::string WithPosition(std::string aExpected, const std::string& aInput,
                                const std::string& aLine) {
    std::size_t at = aExpected.find("{pos}");
    if (at == std::string::npos) return aExpected;
    std::size_t offset = aLine.empty() ? aInput.size() : aInput.find(aLine);
    return aExpected.replace(at, 5, std::to_string(offset));
}

using idf_test::CaseName;

struct ReadResult {
    bool ok = false;
    std::string error;     // what() of the IDF_ERROR, empty on success
    std::string warnings;  // everything written to std::cerr
    std::string rest;      // what the stream holds after the call
};

// Reads the section in aText: its first line is the header line, handed over whole (or only
// its first field when aFirstFieldOnly, as the library reader does).
inline ReadResult ReadSection(BOARD_OUTLINE& aOutline, const std::string& aText,
                              IDF3::FILE_VERSION aVersion, bool aFirstFieldOnly = false) {
    ReadResult result;
    std::istringstream in(aText);
    in.imbue(std::locale::classic());
    std::string header;
    bool isComment = false;
    std::streampos position;
    while (!IDF3::NextIDFLine(in, header, isComment, position) && in.good()) {
    }
    if (aFirstFieldOnly) {
        std::string field;
        bool quoted = false;
        int index = 0;
        IDF3::GetIDFString(header, field, quoted, index);
        header = quoted ? "\"" + field + "\"" : field;
    }
    CerrCapture capture;
    try {
        aOutline.readData(in, header, aVersion);
        result.ok = true;
    } catch (const std::exception& e) {
        result.error = e.what();
    }
    result.warnings = capture.Text();
    if (in.good()) {
        std::ostringstream rest;
        rest << in.rdbuf();
        result.rest = rest.str();
    }
    return result;
}

// Writes the section; the IDF_ERROR text when it fails.
inline std::string WriteSection(BOARD_OUTLINE& aOutline, std::string& aText) {
    std::ostringstream out;
    try {
        aOutline.writeData(out);
    } catch (const std::exception& e) {
        aText = out.str();
        return e.what();
    }
    aText = out.str();
    return "";
}

struct Segment {
    double x1, y1, x2, y2, sweep;
};

inline std::vector<Segment> Segments(const IDF_OUTLINE& aLoop) {
    std::vector<Segment> result;
    for (const IDF_EDGE* e : aLoop)
        result.push_back({e->start.x, e->start.y, e->end.x, e->end.y, e->sweep});
    return result;
}

// Same segments in the same order, or the same loop run the other way (sweeps negated).
inline ::testing::AssertionResult SameLoop(const IDF_OUTLINE& aExpected, const IDF_OUTLINE& aActual,
                                           double aTolerance) {
    const std::vector<Segment> a = Segments(aExpected);
    const std::vector<Segment> b = Segments(aActual);
    if (a.size() != b.size())
        return ::testing::AssertionFailure() << a.size() << " segments vs " << b.size();
    const auto near = [aTolerance](double u, double v) { return std::fabs(u - v) <= aTolerance; };
    bool forward = true;
    bool backward = true;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const Segment& s = a[i];
        const Segment& f = b[i];
        // Circles keep their sense: centre and point stay where they are.
        if (!(near(s.x1, f.x1) && near(s.y1, f.y1) && near(s.x2, f.x2) && near(s.y2, f.y2) &&
              near(s.sweep, f.sweep)))
            forward = false;
        // Reversed: segment i of a is segment (n - i) mod n of b, run backwards.
        const Segment& r = b[(b.size() - i) % b.size()];
        if (!(near(s.x1, r.x2) && near(s.y1, r.y2) && near(s.x2, r.x1) && near(s.y2, r.y1) &&
              near(s.sweep, -r.sweep)))
            backward = false;
    }
    if (forward || backward) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "loops differ";
}

inline std::string GoldenPath(const std::string& aName) {
    return std::string(IDF_FIXTURES_DIR) + "/outlines/" + aName;
}

}  // namespace outline_test
