// The drilled-hole records: their fields, defaults and faults, and the section they stand in.

#include <gtest/gtest.h>

#include <iostream>
#include <sstream>
#include <string>

#include "diagnostics.h"
#include "idf_common.h"
#include "idf_common_drill.h"

namespace {

using idf_test::CaseName;
using idf_test::CerrCapture;

// Fault expectations are built as this name plus "(): " plus the row's message, so a change to how
// the reader names itself in its exceptions is followed here once, not in each row.
const std::string METHOD = "IDF_DRILL_DATA::read";

// Supplies METHOD so that the tests pass just the exception text. The idf_test:: qualifier is
// needed: inside this namespace the plain name finds this one-argument function, and a
// two-argument call to it would not compile.
std::string FromMethod(const std::string& aText) {
    return idf_test::FromMethod(aText, METHOD);
}

using IDF3::FILE_VERSION;
using IDF3::UNIT_KIND;

// One input record with the values expected after reading it. Rows are filled by position, so a
// member added or moved here means editing each row of the table below.
struct HoleCase {
    // The test body does not use it. The suite takes its test names from CaseName(), and gtest
    // requires such names to be unique and made of ASCII letters, digits and underscores.
    const char* name;
    const char* input;
    UNIT_KIND unit;
    FILE_VERSION version;
    // Expected in millimetres whatever unit the input uses, as are x and y. For example 31.5 thou
    // is 31.5 * 0.0254 = 0.8001, and an x of 100 thou is 2.54.
    double diameter;
    double x;
    double y;
    IDF3::PLATING_KIND plating;
    // The words BOARD, PANEL and NOREFDES, in any letter case, select their own kinds; other text
    // such as U1 gives REF_COMPONENT.
    IDF3::HOLE_REF_KIND refKind;
    // Empty for the board, panel and NOREFDES rows: read() sets the kind for those and leaves the
    // text of the fresh record as it was.
    const char* refDes;
    IDF3::HOLE_KIND holeKind;
    // Filled when holeKind is HOLE_OTHER, where the type word from the input is kept as text. For
    // the named types it stays empty, because the kind already says it.
    const char* holeType;
    IDF3::OWNER_KIND owner;
};

class DrillRecord : public ::testing::TestWithParam<HoleCase> {};

// Each row gets its own stream and its own new record, so an empty text field proves that read()
// did not write it. Carry-over between records is tested separately with a reused object.
TEST_P(DrillRecord, ReadsTheFields) {
    const HoleCase& c = GetParam();
    std::istringstream in(c.input);
    IDF_DRILL_DATA hole;

    // True means a record was read; false is the answer at the end keyword. The assertion stops
    // the test here because the field checks below would otherwise compare defaults.
    ASSERT_TRUE(hole.read(in, c.unit, IDF3::STAGE_OUTLINE, c.version));
    // The tolerance absorbs rounding in the conversion to millimetres. It is still far below the
    // smallest diameter in the table, 0.0004 thou or about 1e-5 mm.
    EXPECT_NEAR(c.diameter, hole.GetDiameter(), 1e-12);
    EXPECT_NEAR(c.x, hole.GetX(), 1e-12);
    EXPECT_NEAR(c.y, hole.GetY(), 1e-12);
    EXPECT_EQ(c.plating, hole.GetPlating());
    EXPECT_EQ(c.refKind, hole.GetRefKind());
    // Looks at the member itself, since RefDesText() would first overwrite it for kinds other than
    // a component.
    EXPECT_EQ(c.refDes, hole.refDes);
    EXPECT_EQ(c.holeKind, hole.GetHoleKind());
    EXPECT_EQ(c.holeType, hole.GetHoleType());
    EXPECT_EQ(c.owner, hole.GetOwner());
}

// Version 3 order is diameter, x, y, plating, reference, hole type, owner. Version 2 puts the hole
// type before the reference and has neither plating nor owner, which come out as PTH and UNOWNED.
// Fields are taken by position, so "U1 PIN" in version 2 gives hole type U1 and reference PIN. In
// the ten-nanometre unit 80000 becomes 0.8 mm. The diameter limit depends on the unit: 0.0004 is
// accepted in thou, while in millimetres 0.001 is accepted and 0.0009 refused.
INSTANTIATE_TEST_SUITE_P(
    Records, DrillRecord,
    ::testing::Values(HoleCase{"Version3", "0.8 10 20 PTH U1 PIN ECAD\n", IDF3::UNIT_MM,
                               IDF3::VERSION_3, 0.8, 10, 20, IDF3::PLATING_PTH, IDF3::REF_COMPONENT,
                               "U1", IDF3::HOLE_PIN, "", IDF3::OWNER_ECAD},
                      HoleCase{"Version2", "0.8 10 20 PIN U1\n", IDF3::UNIT_MM, IDF3::VERSION_2,
                               0.8, 10, 20, IDF3::PLATING_PTH, IDF3::REF_COMPONENT, "U1",
                               IDF3::HOLE_PIN, "", IDF3::OWNER_UNOWNED},
                      HoleCase{"Version2Swapped", "0.8 10 20 U1 PIN\n", IDF3::UNIT_MM,
                               IDF3::VERSION_2, 0.8, 10, 20, IDF3::PLATING_PTH, IDF3::REF_COMPONENT,
                               "PIN", IDF3::HOLE_OTHER, "U1", IDF3::OWNER_UNOWNED},
                      HoleCase{"LowerCaseKeywords", "1 0 0 npth board via mcad", IDF3::UNIT_MM,
                               IDF3::VERSION_3, 1, 0, 0, IDF3::PLATING_NPTH, IDF3::REF_BOARD, "",
                               IDF3::HOLE_VIA, "", IDF3::OWNER_MCAD},
                      HoleCase{"PanelToolUnowned", "3.2 -5 5 NPTH Panel tool unowned",
                               IDF3::UNIT_MM, IDF3::VERSION_3, 3.2, -5, 5, IDF3::PLATING_NPTH,
                               IDF3::REF_PANEL, "", IDF3::HOLE_TOOL, "", IDF3::OWNER_UNOWNED},
                      HoleCase{"NoRefDesMounting", "3.2 1 1 PTH NOREFDES MTG ECAD", IDF3::UNIT_MM,
                               IDF3::VERSION_3, 3.2, 1, 1, IDF3::PLATING_PTH, IDF3::REF_NOREFDES,
                               "", IDF3::HOLE_MTG, "", IDF3::OWNER_ECAD},
                      HoleCase{"Thou", "31.5 100 -200 PTH U2 PIN ECAD", IDF3::UNIT_THOU,
                               IDF3::VERSION_3, 31.5 * 0.0254, 2.54, -5.08, IDF3::PLATING_PTH,
                               IDF3::REF_COMPONENT, "U2", IDF3::HOLE_PIN, "", IDF3::OWNER_ECAD},
                      HoleCase{"ThouSmallestAccepted", "0.0004 0 0 PTH BOARD VIA ECAD",
                               IDF3::UNIT_THOU, IDF3::VERSION_3, 0.0004 * 0.0254, 0, 0,
                               IDF3::PLATING_PTH, IDF3::REF_BOARD, "", IDF3::HOLE_VIA, "",
                               IDF3::OWNER_ECAD},
                      HoleCase{"MmSmallestAccepted", "0.001 0 0 PTH BOARD VIA ECAD", IDF3::UNIT_MM,
                               IDF3::VERSION_3, 0.001, 0, 0, IDF3::PLATING_PTH, IDF3::REF_BOARD, "",
                               IDF3::HOLE_VIA, "", IDF3::OWNER_ECAD},
                      HoleCase{"TenNanometreVersion2", "80000 100000 -50000 MTG NOREFDES",
                               IDF3::UNIT_TNM, IDF3::VERSION_2, 0.8, 1.0, -0.5, IDF3::PLATING_PTH,
                               IDF3::REF_NOREFDES, "", IDF3::HOLE_MTG, "", IDF3::OWNER_UNOWNED},
                      HoleCase{"QuotedTextFields", "0.5 1 2 \"PTH\" \"U 5\" \"PRESS FIT\" \"ECAD\"",
                               IDF3::UNIT_MM, IDF3::VERSION_3, 0.5, 1, 2, IDF3::PLATING_PTH,
                               IDF3::REF_COMPONENT, "U 5", IDF3::HOLE_OTHER, "PRESS FIT",
                               IDF3::OWNER_ECAD},
                      HoleCase{"RefDesKeepsCase", "0.5 1 2 PTH r12a Pin ECAD", IDF3::UNIT_MM,
                               IDF3::VERSION_3, 0.5, 1, 2, IDF3::PLATING_PTH, IDF3::REF_COMPONENT,
                               "r12a", IDF3::HOLE_PIN, "", IDF3::OWNER_ECAD},
                      HoleCase{"ExtraFieldsIgnored", "0.8 1 2 PTH U1 PIN ECAD more fields",
                               IDF3::UNIT_MM, IDF3::VERSION_3, 0.8, 1, 2, IDF3::PLATING_PTH,
                               IDF3::REF_COMPONENT, "U1", IDF3::HOLE_PIN, "", IDF3::OWNER_ECAD},
                      HoleCase{"BlankLinesSkipped", "\n   \n\t\r\n0.8 1 2 PTH U1 PIN ECAD",
                               IDF3::UNIT_MM, IDF3::VERSION_3, 0.8, 1, 2, IDF3::PLATING_PTH,
                               IDF3::REF_COMPONENT, "U1", IDF3::HOLE_PIN, "", IDF3::OWNER_ECAD},
                      HoleCase{"CrLfLineEnd", "0.8 1 2 PTH U1 PIN ECAD\r\n", IDF3::UNIT_MM,
                               IDF3::VERSION_3, 0.8, 1, 2, IDF3::PLATING_PTH, IDF3::REF_COMPONENT,
                               "U1", IDF3::HOLE_PIN, "", IDF3::OWNER_ECAD}),
    CaseName());

// One input that read() must refuse, filled by position like HoleCase.
struct FaultCase {
    const char* name;
    const char* input;
    UNIT_KIND unit;
    FILE_VERSION version;
    // The whole text after the method prefix, including the quoted input line and file position
    // where the fault reports them. It is compared for equality, so any change of wording in the
    // reader shows up here.
    const char* message;
};

class DrillFault : public ::testing::TestWithParam<FaultCase> {};

TEST_P(DrillFault, RaisesWithItsMessage) {
    const FaultCase& c = GetParam();
    // Created before read() because a fault may also write a warning, as a bad owner does. The
    // text is not examined here; InvalidOwnerAlsoWarns does that.
    CerrCapture capture;
    std::istringstream in(c.input);
    IDF_DRILL_DATA hole;

    try {
        hole.read(in, c.unit, IDF3::STAGE_OUTLINE, c.version);
        // Reached when read() returns at all, with true or false. FAIL() records the failure and
        // returns from the test, so by default it does not end up in the handler below.
        FAIL() << "no exception";
    } catch (const std::exception& e) {
        EXPECT_EQ(METHOD + "(): " + c.message, FromMethod(e.what()));
    }
}

// Shorthand for the common values in the fault table; rows about other units spell them out.
const UNIT_KIND MM = IDF3::UNIT_MM;
const FILE_VERSION V2 = IDF3::VERSION_2;
const FILE_VERSION V3 = IDF3::VERSION_3;

// Rows follow the order of the fields, as the first bad one is reported. Faults up to Y say "IDF
// file"; from there on the layouts differ and the text names IDFv2 or IDFv3. The file position is
// where the offending line starts: in "  \n\n0.8" two blanks and two newlines precede it, giving
// 4. A comment is quoted without its "#", and a bare "#" counts as a blank line, so the stream
// simply runs out. An unterminated quote loses its field, hence a missing owner, not an invalid
// one. Ten-nanometre units are refused in version 3.
INSTANTIATE_TEST_SUITE_P(
    Violations, DrillFault,
    ::testing::Values(
        FaultCase{"EmptyStream", "", MM, V3, "problems reading board drilled holes"},
        FaultCase{"EndOfFileBeforeEnd", "\n  \n", MM, V3, "problems reading board drilled holes"},
        FaultCase{"EmptyCommentLine", "#\n", MM, V3, "problems reading board drilled holes"},
        FaultCase{"Comment", "# a hole\n", MM, V3,
                  "invalid IDF file\n* Violation of specification: comment within a section "
                  "(DRILLED HOLES)\n"
                  "* line: 'a hole'\n* file position: 0"},
        FaultCase{"QuotedDiameter", "\"0.8\" 1 2 PTH U1 PIN ECAD", MM, V3,
                  "invalid IDF file\n* Violation of specification: drill diameter must not be in "
                  "quotes\n"
                  "* line: '\"0.8\" 1 2 PTH U1 PIN ECAD'\n* file position: 0"},
        FaultCase{"QuotedEndKeyword", "\".END_DRILLED_HOLES\"", MM, V3,
                  "invalid IDF file\n* Violation of specification: drill diameter must not be in "
                  "quotes\n"
                  "* line: '\".END_DRILLED_HOLES\"'\n* file position: 0"},
        FaultCase{"DiameterNotNumeric", "big 1 2 PTH U1 PIN ECAD", MM, V3,
                  "invalid IDF file\n* Violation of specification: drill diameter is not numeric\n"
                  "* line: 'big 1 2 PTH U1 PIN ECAD'\n* file position: 0"},
        FaultCase{"DiameterWithUnit", "0.8mm 1 2 PTH U1 PIN ECAD", MM, V3,
                  "invalid IDF file\n* Violation of specification: drill diameter is not numeric\n"
                  "* line: '0.8mm 1 2 PTH U1 PIN ECAD'\n* file position: 0"},
        FaultCase{"DiameterTooSmallMm", "0.0009 1 2 PTH U1 PIN ECAD", MM, V3,
                  "invalid IDF file\n* Invalid drill diameter (too small): '0.0009'\n"
                  "* line: '0.0009 1 2 PTH U1 PIN ECAD'\n* file position: 0"},
        FaultCase{"DiameterNegative", "-1 1 2 PTH U1 PIN ECAD", MM, V3,
                  "invalid IDF file\n* Invalid drill diameter (too small): '-1'\n"
                  "* line: '-1 1 2 PTH U1 PIN ECAD'\n* file position: 0"},
        FaultCase{"DiameterTooSmallThou", "0.0003 1 2 PTH U1 PIN ECAD", IDF3::UNIT_THOU, V3,
                  "invalid IDF file\n* Invalid drill diameter (too small): '0.0003'\n"
                  "* line: '0.0003 1 2 PTH U1 PIN ECAD'\n* file position: 0"},
        FaultCase{"DiameterTooSmallTnm", "99 1 2 PIN U1", IDF3::UNIT_TNM, V2,
                  "invalid IDF file\n* Invalid drill diameter (too small): '99'\n"
                  "* line: '99 1 2 PIN U1'\n* file position: 0"},
        FaultCase{"MissingX", "0.8", MM, V3,
                  "invalid IDF file\n* Violation of specification: missing X position for "
                  "drilled hole\n"
                  "* line: '0.8'\n* file position: 0"},
        FaultCase{"MissingXAfterBlankLines", "  \n\n0.8", MM, V3,
                  "invalid IDF file\n* Violation of specification: missing X position for "
                  "drilled hole\n* line: '0.8'\n* file position: 4"},
        FaultCase{"QuotedX", "0.8 \"1\" 2 PTH U1 PIN ECAD", MM, V3,
                  "invalid IDF file\n* Violation of specification: X position in DRILLED HOLES "
                  "section must not be in quotes\n"
                  "* line: '0.8 \"1\" 2 PTH U1 PIN ECAD'\n* file position: 0"},
        FaultCase{"XNotNumeric", "0.8 x 2 PTH U1 PIN ECAD", MM, V3,
                  "invalid IDF file\n* Violation of specification: X position in DRILLED HOLES "
                  "section is not numeric\n* line: '0.8 x 2 PTH U1 PIN ECAD'\n"
                  "* file position: 0"},
        FaultCase{"XDecimalComma", "0.8 62,5 2 PTH U1 PIN ECAD", MM, V3,
                  "invalid IDF file\n* Violation of specification: X position in DRILLED HOLES "
                  "section is not numeric\n* line: '0.8 62,5 2 PTH U1 PIN ECAD'\n"
                  "* file position: 0"},
        FaultCase{"MissingY", "0.8 1", MM, V2,
                  "invalid IDF file\n* Violation of specification: missing Y position for "
                  "drilled hole\n"
                  "* line: '0.8 1'\n* file position: 0"},
        FaultCase{"QuotedY", "0.8 1 \"2\" PTH U1 PIN ECAD", MM, V3,
                  "invalid IDF file\n* Violation of specification: Y position in DRILLED HOLES "
                  "section must not be in quotes\n"
                  "* line: '0.8 1 \"2\" PTH U1 PIN ECAD'\n* file position: 0"},
        FaultCase{"YNotNumeric", "0.8 1 - PTH U1 PIN ECAD", MM, V3,
                  "invalid IDF file\n* Violation of specification: Y position in DRILLED HOLES "
                  "section is not numeric\n* line: '0.8 1 - PTH U1 PIN ECAD'\n"
                  "* file position: 0"},
        FaultCase{"MissingPlating", "0.8 1 2", MM, V3,
                  "invalid IDFv3 file\n* Violation of specification: missing PLATING for drilled "
                  "hole\n"
                  "* line: '0.8 1 2'\n* file position: 0"},
        FaultCase{"InvalidPlating", "0.8 1 2 PLATED U1 PIN ECAD", MM, V3,
                  "invalid IDFv3 file\n* Violation of specification: invalid PLATING type "
                  "('PLATED')\n"
                  "* line: '0.8 1 2 PLATED U1 PIN ECAD'\n* file position: 0"},
        FaultCase{"Version3MissingRefDes", "0.8 1 2 PTH", MM, V3,
                  "invalid IDFv3 file\n* Violation of specification: missing REFDES for drilled "
                  "hole\n"
                  "* line: '0.8 1 2 PTH'\n* file position: 0"},
        FaultCase{"Version3MissingHoleType", "0.8 1 2 PTH U1", MM, V3,
                  "invalid IDFv3 file\n* Violation of specification: missing HOLE TYPE for "
                  "drilled hole\n"
                  "* line: '0.8 1 2 PTH U1'\n* file position: 0"},
        FaultCase{"Version2MissingHoleType", "0.8 1 2", MM, V2,
                  "invalid IDFv2 file\n* Violation of specification: missing HOLE TYPE for "
                  "drilled hole\n"
                  "* line: '0.8 1 2'\n* file position: 0"},
        FaultCase{"Version2MissingRefDes", "0.8 1 2 PIN", MM, V2,
                  "invalid IDFv2 file\n* Violation of specification: missing REFDES for drilled "
                  "hole\n"
                  "* line: '0.8 1 2 PIN'\n* file position: 0"},
        FaultCase{"MissingOwner", "0.8 1 2 PTH U1 PIN", MM, V3,
                  "invalid IDFv3 file\n* Violation of specification: missing OWNER for drilled "
                  "hole\n"
                  "* line: '0.8 1 2 PTH U1 PIN'\n* file position: 0"},
        FaultCase{"InvalidOwner", "0.8 1 2 PTH U1 PIN NOBODY", MM, V3,
                  "invalid IDFv3 file\n* Violation of specification: invalid OWNER for drilled "
                  "hole ('NOBODY')\n"
                  "* line: '0.8 1 2 PTH U1 PIN NOBODY'\n* file position: 0"},
        FaultCase{"UnterminatedQuoteHidesOwner", "0.8 1 2 PTH U1 PIN \"ECAD", MM, V3,
                  "invalid IDFv3 file\n* Violation of specification: missing OWNER for drilled "
                  "hole\n"
                  "* line: '0.8 1 2 PTH U1 PIN \"ECAD'\n* file position: 0"},
        FaultCase{"TenNanometreInVersion3", "80000 1 2 PTH U1 PIN ECAD", IDF3::UNIT_TNM, V3,
                  "\n* BUG: invalid UNIT type: 2"},
        FaultCase{"UnknownUnit", "0.8 1 2 PTH U1 PIN ECAD", static_cast<UNIT_KIND>(3), V3,
                  "\n* BUG: invalid UNIT type: 3"}),
    CaseName());

// Same input as the InvalidOwner row, but checks the second effect: the warning is written in
// addition to the exception, not instead of it.
TEST(DrillFaultWarning, InvalidOwnerAlsoWarns) {
    CerrCapture capture;
    std::istringstream in("0.8 1 2 PTH U1 PIN NOBODY");
    IDF_DRILL_DATA hole;
    EXPECT_THROW(hole.read(in, IDF3::UNIT_MM, IDF3::STAGE_OUTLINE, IDF3::VERSION_3),
                 std::exception);
    // A substring search, so other captured text around the warning does not matter. The closing
    // quote and newline still pin down the reported word and the end of the message.
    EXPECT_NE(std::string::npos, capture.Text().find("unrecognized IDF OWNER: 'NOBODY'\n"));
}

// A broken stream must raise an exception, not return false, or a caller would take it for the
// regular end of the section. The message is the same as for an input that runs out.
TEST(DrillFaultStream, ReadErrorIsAProblemReading) {
    std::istringstream in("0.8 1 2 PTH U1 PIN ECAD\n");
    // The text holds a valid record, so the bad state alone causes the failure. With the stream's
    // default exception mask this call does not throw by itself.
    in.setstate(std::ios::badbit);
    IDF_DRILL_DATA hole;

    try {
        hole.read(in, IDF3::UNIT_MM, IDF3::STAGE_OUTLINE, IDF3::VERSION_3);
        FAIL() << "no exception";
    } catch (const std::exception& e) {
        EXPECT_EQ(METHOD + "(): problems reading board drilled holes", FromMethod(e.what()));
    }
}

// Reaching the end keyword returns false without raising and without touching the record, so a
// caller can keep using the values it already holds.
TEST(DrillSection, EndKeywordInAnyCaseLeavesTheHoleUnchanged) {
    // The third form also shows that leading blanks and trailing text on the keyword line are
    // accepted.
    for (const char* end : {".END_DRILLED_HOLES", ".end_drilled_holes", "  .End_Drilled_Holes x"}) {
        // The blank line must be skipped first. The valid record after the keyword is a trap: a
        // reader that ran past the end would return true and store 0.8 and U1.
        std::istringstream in(std::string("\n") + end + "\n0.8 1 2 PTH U1 PIN ECAD\n");
        IDF_DRILL_DATA hole;
        // Neither the default 0 nor the 0.8 of the following record, so a reset and an unwanted
        // read would both be noticed. "KEEP" does the same for the text.
        hole.diameter = 7;
        hole.refDes = "KEEP";

        EXPECT_FALSE(hole.read(in, IDF3::UNIT_MM, IDF3::STAGE_OUTLINE, IDF3::VERSION_3)) << end;
        EXPECT_EQ(7.0, hole.diameter);
        EXPECT_EQ("KEEP", hole.refDes);
        // Still the default, as this test never sets it; reading the U1 record would have made it
        // REF_COMPONENT.
        EXPECT_EQ(IDF3::REF_NOREFDES, hole.refKind);
    }
}

// One object reads four records in turn. read() does not clear text left by an earlier record, so
// refDes and holeType have meaning only together with refKind and holeKind.
TEST(DrillSection, ReusedRecordKeepsOldTextButRefDesTextAgreesWithKind) {
    std::istringstream in(
        "0.8 10 20 PTH U1 PIN ECAD\n"
        "1.0 0 0 NPTH BOARD MTG MCAD\n"
        "0.3 5 5 PTH U7 SPECIAL ECAD\n"
        "0.3 6 6 PTH U8 VIA ECAD\n"
        ".END_DRILLED_HOLES\n");
    IDF_DRILL_DATA hole;

    ASSERT_TRUE(hole.read(in, IDF3::UNIT_MM, IDF3::STAGE_OUTLINE, IDF3::VERSION_3));
    // For a component the text is returned as read.
    EXPECT_EQ("U1", hole.RefDesText());

    ASSERT_TRUE(hole.read(in, IDF3::UNIT_MM, IDF3::STAGE_OUTLINE, IDF3::VERSION_3));
    EXPECT_EQ(IDF3::REF_BOARD, hole.refKind);
    EXPECT_EQ("U1", hole.refDes);  // a record of kind BOARD does not touch the text
    // The order of these checks matters: this call replaces the stale U1 in the member, so the
    // check for U1 has to come before it and the check for BOARD after it.
    EXPECT_EQ("BOARD", hole.RefDesText());
    EXPECT_EQ("BOARD", hole.refDes);

    // An unknown type word is not a fault. It is stored as text under HOLE_OTHER, and the next
    // record depends on that text being there.
    ASSERT_TRUE(hole.read(in, IDF3::UNIT_MM, IDF3::STAGE_OUTLINE, IDF3::VERSION_3));
    EXPECT_EQ(IDF3::HOLE_OTHER, hole.holeKind);
    EXPECT_EQ("SPECIAL", hole.holeType);

    ASSERT_TRUE(hole.read(in, IDF3::UNIT_MM, IDF3::STAGE_OUTLINE, IDF3::VERSION_3));
    // The kind is up to date although the text below is still that of the previous record, so code
    // must test holeKind before it uses holeType.
    EXPECT_EQ(IDF3::HOLE_VIA, hole.holeKind);
    EXPECT_EQ("SPECIAL", hole.holeType);  // nor does a named hole type

    // All four records are consumed, and the end keyword closes the section.
    EXPECT_FALSE(hole.read(in, IDF3::UNIT_MM, IDF3::STAGE_OUTLINE, IDF3::VERSION_3));
}

// Pins the state before any read(). The end-keyword test relies on the REF_NOREFDES default. The
// plating default is NPTH, yet a version 2 line, which has no plating field, reads as PTH, so that
// value is set by read() and not inherited from here.
TEST(DrillDefaults, MatchTheUnreadRecord) {
    IDF_DRILL_DATA hole;
    EXPECT_EQ(0.0, hole.GetDiameter());
    EXPECT_EQ(0.0, hole.GetX());
    EXPECT_EQ(0.0, hole.GetY());
    EXPECT_EQ(IDF3::PLATING_NPTH, hole.GetPlating());
    EXPECT_EQ(IDF3::REF_NOREFDES, hole.GetRefKind());
    EXPECT_EQ(IDF3::HOLE_MTG, hole.GetHoleKind());
    EXPECT_EQ(IDF3::OWNER_UNOWNED, hole.GetOwner());
    EXPECT_EQ("", hole.refDes);
    EXPECT_EQ("", hole.holeType);
}

// A reference kind with the text that RefDesText() must both return and leave in refDes.
struct RefTextCase {
    const char* name;
    IDF3::HOLE_REF_KIND kind;
    const char* text;
};

class RefDesText : public ::testing::TestWithParam<RefTextCase> {};

// The kind is set directly, without read(), and paired with a text that fits just a component. The
// call has a side effect: for the other kinds "R5" is lost and the keyword takes its place.
TEST_P(RefDesText, StoresTheTextForEveryKindButComponent) {
    IDF_DRILL_DATA hole;
    hole.refKind = GetParam().kind;
    hole.refDes = "R5";
    EXPECT_EQ(GetParam().text, hole.RefDesText());
    // Must follow the call above, which is what updates the member.
    EXPECT_EQ(GetParam().text, hole.refDes);
}

// The value 9 matches none of the kinds used in the other rows and shows the fallback: an unknown
// kind is treated as NOREFDES and does not let the old "R5" through.
INSTANTIATE_TEST_SUITE_P(
    Kinds, RefDesText,
    ::testing::Values(RefTextCase{"Board", IDF3::REF_BOARD, "BOARD"},
                      RefTextCase{"Panel", IDF3::REF_PANEL, "PANEL"},
                      RefTextCase{"Component", IDF3::REF_COMPONENT, "R5"},
                      RefTextCase{"NoRefDes", IDF3::REF_NOREFDES, "NOREFDES"},
                      RefTextCase{"OutOfRange", static_cast<IDF3::HOLE_REF_KIND>(9), "NOREFDES"}),
    CaseName());

}  // namespace
