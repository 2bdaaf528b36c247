// .PLACE_OUTLINE and .PLACE_KEEPOUT sections.

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "idf_outlines_util.h"

namespace {

using namespace outline_test;

// Five loop records walk a 10 by 10 square, each holding a loop index, x, y and an angle, with 0
// for a straight edge. The last point repeats the first, which closes the loop, so keep that
// repeat when changing the shape.
const char* const LOOP = "0 0 0 0\n0 10 0 0\n0 10 10 0\n0 0 10 0\n0 0 0 0\n";

// Returning the base type lets one parameterised test body drive both classes. The flag has to
// agree with the section keyword in the input, because each class refuses the other's keyword.
std::unique_ptr<PLACE_OUTLINE> Make(bool aKeepout, IDF3_OUTLINE_PARENT* aBoard) {
    if (aKeepout) return std::make_unique<PLACE_KO_OUTLINE>(aBoard);
    return std::make_unique<PLACE_OUTLINE>(aBoard);
}

// Joins header, second record, loop and closing line into one section. An empty second record adds
// no blank line, so Place(".PLACE_OUTLINE", "") goes straight from the header to "0 0 0 0", the
// shape of a version 2 outline. The default closing line belongs to the outline class; a keep-out
// that should read successfully must pass its own.
std::string Place(const std::string& aHeader, const std::string& aRecord2,
                  const std::string& aClosing = ".END_PLACE_OUTLINE\n") {
    return aHeader + "\n" + aRecord2 + (aRecord2.empty() ? "" : "\n") + LOOP + aClosing;
}

struct PlaceCase {
    const char* name;
    bool keepout;
    IDF3::FILE_VERSION version;
    IDF3::UNIT_KIND unit;
    std::string input;
    const char* error;  // from the method name on; "{pos}" is the offset of posLine
    const char* posLine;
    // Side and height are compared only when the error text is empty. The height is in millimetres
    // whatever unit the input uses.
    IDF3::LAYER_KIND side;
    double height;
};

PlaceCase Accept(const char* aName, bool aKeepout, IDF3::FILE_VERSION aVersion,
                 IDF3::UNIT_KIND aUnit, std::string aInput, IDF3::LAYER_KIND aSide,
                 double aHeight) {
    // The empty error string is what marks a case as one that must read successfully; the test
    // looks at its first character.
    return PlaceCase{aName, aKeepout, aVersion, aUnit, std::move(aInput), "", "", aSide, aHeight};
}

// Refusals are tried as version 3 in millimetres. The invalid side and the 0.0 height are fillers,
// because the test returns once the error text has matched.
PlaceCase Reject(const char* aName, bool aKeepout, std::string aInput, const char* aError,
                 const char* aPosLine) {
    return PlaceCase{aName,
                     aKeepout,
                     IDF3::VERSION_3,
                     IDF3::UNIT_MM,
                     std::move(aInput),
                     aError,
                     aPosLine,
                     IDF3::LAYER_INVALID,
                     0.0};
}

class PlaceReadTest : public ::testing::TestWithParam<PlaceCase> {};

// Runs one table row through the reader and then takes one of two paths: match the error text, or
// check the side, the height, the loop count and what is left of the input.
TEST_P(PlaceReadTest, Reads) {
    const PlaceCase& c = GetParam();
    FakeBoard board;
    auto place = Make(c.keepout, &board);
    // The unit has to be set before the read because the height is converted on the way in: 250 in
    // thou is 250 * 0.0254 = 6.35 mm.
    place->SetUnit(c.unit);
    const ReadResult r = ReadSection(*place, c.input, c.version);
    if (*c.error) {
        ASSERT_FALSE(r.ok);
        // The error is compared from the method name on, so whatever precedes it may change
        // freely. The expected text gets the offset of posLine within this very input, which
        // spares the table hand-counted positions.
        EXPECT_EQ(FromMethod(r.error, "PLACE_OUTLINE::readData"),
                  WithPosition(c.error, c.input, c.posLine));
        return;
    }
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(place->GetSide(), c.side);
    EXPECT_NEAR(place->GetMaxHeight(), c.height, 1e-12);
    // Height and thickness are two views of one value, so they must match exactly and not just
    // within a tolerance.
    EXPECT_EQ(place->GetMaxHeight(), place->GetThickness());
    EXPECT_EQ(place->CountLoops(), 1u);
    // Nothing may be left over: the reader takes the whole closing line, including text after the
    // keyword, as in ".end_place_keepout and more".
    EXPECT_EQ(r.rest, "");
}

// An outline may leave out its height and then reports -1, yet a written "TOP -1" is refused; a
// keep-out must give a height, and 0 is valid. A version 2 outline has no second record and gets
// TOP and 0, while a version 2 keep-out still reads its record. An unterminated quote, as in "TOP
// with just the opening mark, yields no side field at all. For the quoted section name the
// reported position is that of the next line, offset 17, because the header has already been
// consumed.
INSTANTIATE_TEST_SUITE_P(
    Sections, PlaceReadTest,
    ::testing::Values(
        Accept("BottomWithoutHeight", false, IDF3::VERSION_3, IDF3::UNIT_MM,
               Place(".PLACE_OUTLINE ECAD", "BOTTOM"), IDF3::LAYER_BOTTOM, -1.0),
        Accept("ThouHeight", false, IDF3::VERSION_3, IDF3::UNIT_THOU,
               Place(".PLACE_OUTLINE ECAD", "TOP 250"), IDF3::LAYER_TOP, 6.35),
        Accept("QuotedFieldsAccepted", false, IDF3::VERSION_3, IDF3::UNIT_MM,
               Place(".PLACE_OUTLINE ECAD", "\"BOTH\" \"2.5\" more"), IDF3::LAYER_BOTH, 2.5),
        Accept("KeepoutZeroHeight", true, IDF3::VERSION_3, IDF3::UNIT_MM,
               Place(".PLACE_KEEPOUT MCAD", "BOTH 0", ".END_PLACE_KEEPOUT\n"), IDF3::LAYER_BOTH,
               0.0),
        Accept("Version2KeepoutReadsItsRecord", true, IDF3::VERSION_2, IDF3::UNIT_MM,
               Place(".PLACE_KEEPOUT", "BOTTOM 3", ".END_PLACE_KEEPOUT\n"), IDF3::LAYER_BOTTOM,
               3.0),
        Accept("Version2OutlineHasNoRecord", false, IDF3::VERSION_2, IDF3::UNIT_MM,
               Place(".PLACE_OUTLINE", ""), IDF3::LAYER_TOP, 0.0),
        Accept("ClosingFieldFollowedByText", true, IDF3::VERSION_3, IDF3::UNIT_MM,
               Place(".PLACE_KEEPOUT MCAD", "TOP 1", ".end_place_keepout and more\n"),
               IDF3::LAYER_TOP, 1.0),
        Reject("NegativeHeight", false, Place(".PLACE_OUTLINE ECAD", "TOP -1"),
               "PLACE_OUTLINE::readData(): \n* invalid outline: .PLACEMENT_OUTLINE\n"
               "* violation: thickness < 0\n* line: 'TOP -1'\n* file position: {pos}",
               "TOP -1"),
        Reject("HeightNotNumeric", false, Place(".PLACE_OUTLINE ECAD", "TOP high"),
               "PLACE_OUTLINE::readData(): \n* invalid outline: .PLACEMENT_OUTLINE\n"
               "* violation: invalid height\n* line: 'TOP high'\n* file position: {pos}",
               "TOP high"),
        Reject("KeepoutWithoutHeight", true,
               Place(".PLACE_KEEPOUT MCAD", "BOTH", ".END_PLACE_KEEPOUT\n"),
               "PLACE_OUTLINE::readData(): \n* invalid outline: .PLACE_KEEPOUT\n"
               "* violation: missing thickness\n* line: 'BOTH'\n* file position: {pos}",
               "BOTH"),
        Reject("InnerSide", false, Place(".PLACE_OUTLINE ECAD", "INNER 1"),
               "PLACE_OUTLINE::readData(): \n* invalid outline: .PLACEMENT_OUTLINE\n"
               "* violation: invalid board side: must be one of TOP/BOTTOM/BOTH\n"
               "* line: 'INNER 1'\n* file position: {pos}",
               "INNER 1"),
        Reject("NoSide", false, Place(".PLACE_OUTLINE ECAD", "\"TOP"),
               "PLACE_OUTLINE::readData(): \n* invalid outline: .PLACEMENT_OUTLINE\n"
               "* violation: no board side information\n* line: '\"TOP'\n"
               "* file position: {pos}",
               "\"TOP"),
        Reject("CommentForRecord2", false, ".PLACE_OUTLINE ECAD\n#TOP\n",
               "PLACE_OUTLINE::readData(): \n* invalid outline: .PLACEMENT_OUTLINE\n"
               "* violation: comment within the section\n* line: 'TOP'\n"
               "* file position: {pos}",
               "#TOP"),
        Reject("QuotedSectionName", true, Place("\".PLACE_KEEPOUT\"", "TOP 1"),
               "PLACE_OUTLINE::readData(): \n* invalid outline: .PLACE_KEEPOUT\n"
               "* violation: section name must not be in quotes\n"
               "* line: '\".PLACE_KEEPOUT\"'\n* file position: {pos}",
               "TOP 1"),
        Reject("KeepoutKeywordForOutline", false, Place(".PLACE_KEEPOUT", "TOP 1"),
               "PLACE_OUTLINE::readData(): \n* BUG: not a .PLACE_OUTLINE", ""),
        Reject("OutlineKeywordForKeepout", true, Place(".PLACE_OUTLINE", "TOP 1"),
               "PLACE_OUTLINE::readData(): \n* BUG: not a .PLACE_KEEPOUT", ""),
        Reject("KeepoutClosedAsOutline", true, Place(".PLACE_KEEPOUT MCAD", "TOP 1"),
               "PLACE_OUTLINE::readData(): invalid .PLACE_KEEPOUT section: no "
               ".END_PLACE_KEEPOUT found",
               ""),
        Reject("OutlineClosedAsKeepout", false,
               Place(".PLACE_OUTLINE MCAD", "TOP 1", ".END_PLACE_KEEPOUT\n"),
               "PLACE_OUTLINE::readData(): invalid .PLACE_OUTLINE section: no "
               ".END_PLACE_OUTLINE found",
               "")),
    CaseName());

TEST(PlaceRead, EndOfFileInsideTheLoopRecords) {
    FakeBoard board;
    PLACE_OUTLINE place(&board);
    // With an empty closing line the input stops right after the square is closed. The loop reader
    // is still looking for a further record or a closing keyword, so the error carries its name
    // and not that of the place class.
    const ReadResult r =
        ReadSection(place, Place(".PLACE_OUTLINE MCAD", "TOP 1", ""), IDF3::VERSION_3);
    EXPECT_EQ(FromMethod(r.error, "BOARD_OUTLINE::readOutlines"),
              "BOARD_OUTLINE::readOutlines(): problems reading file (premature end of outline)");
}

TEST(PlaceRead, BlankHeaderLineIsAPlainError) {
    FakeBoard board;
    PLACE_KO_OUTLINE place(&board);
    std::istringstream in("TOP 1\n");
    try {
        // Calling readData directly allows an empty header while the stream still holds a good
        // second record, so the header alone can cause the error.
        place.readData(in, "", IDF3::VERSION_3);
        // FAIL() records the failure and returns from the test, so reaching this line means that
        // nothing was thrown.
        FAIL() << "no error";
    } catch (const std::exception& e) {
        EXPECT_EQ(FromMethod(e.what(), "PLACE_OUTLINE::readData"),
                  "PLACE_OUTLINE::readData(): \n* BUG: invalid invocation: blank header line\n");
    }
}

// A word that is no layer at all is warned of by the layer parser, then refused as a side.
TEST(PlaceRead, UnknownSideWarnsAndIsRefused) {
    FakeBoard board;
    PLACE_OUTLINE place(&board);
    // No loop records are needed, since the side is refused before any outline is read.
    const ReadResult r = ReadSection(place, ".PLACE_OUTLINE ECAD\nSIDE 1\n", IDF3::VERSION_3);
    EXPECT_NE(r.warnings.find("unrecognized IDF LAYER: 'SIDE'"), std::string::npos);
    // A substring search leaves out the file position and the text ahead of the violation, which
    // other cases check in full.
    EXPECT_NE(r.error.find("* violation: invalid board side: must be one of TOP/BOTTOM/BOTH\n"
                           "* line: 'SIDE 1'\n"),
              std::string::npos)
        << r.error;
}

TEST(PlaceOutline, ConstructionValues) {
    FakeBoard board;
    PLACE_OUTLINE place(&board);
    EXPECT_EQ(place.GetOutlineType(), IDF3::OUTLINE_PLACE);
    EXPECT_TRUE(place.IsSingleLoop());
    EXPECT_EQ(place.GetSide(), IDF3::LAYER_INVALID);
    // -1 stands for "no height given". It differs from 0.0, which is a real height and is written
    // out as one.
    EXPECT_EQ(place.GetMaxHeight(), -1.0);
    PLACE_KO_OUTLINE keepout(&board);
    EXPECT_EQ(keepout.GetOutlineType(), IDF3::OUTLINE_PLACE_KEEPOUT);
    EXPECT_EQ(keepout.GetMaxHeight(), -1.0);
}

TEST(PlaceOutline, SetSideResetsOnAnInvalidValue) {
    FakeBoard board;
    PLACE_OUTLINE place(&board);
    EXPECT_TRUE(place.SetSide(IDF3::LAYER_BOTH));
    // A refused side does not leave the old one in place: BOTH is lost and the side becomes
    // LAYER_INVALID. The 3 in the message is the numeric value of LAYER_INNER.
    EXPECT_FALSE(place.SetSide(IDF3::LAYER_INNER));
    EXPECT_EQ(place.GetSide(), IDF3::LAYER_INVALID);
    EXPECT_EQ(FromMethod(place.GetError(), "PLACE_OUTLINE::SetSide"),
              "PLACE_OUTLINE::SetSide():\n* BUG: invalid layer (3): must be one of "
              "TOP/BOTTOM/BOTH\n* outline type: .PLACEMENT_OUTLINE");
}

TEST(PlaceOutline, SetMaxHeightNegativeGivesZero) {
    FakeBoard board;
    PLACE_OUTLINE place(&board);
    EXPECT_TRUE(place.SetMaxHeight(4.5));
    EXPECT_EQ(place.GetMaxHeight(), 4.5);
    // The call fails but still changes the object: 4.5 is replaced by 0.0, neither kept nor turned
    // into the -1 of a new outline.
    EXPECT_FALSE(place.SetMaxHeight(-2));
    EXPECT_EQ(place.GetMaxHeight(), 0.0);
    EXPECT_EQ(FromMethod(place.GetError(), "PLACE_OUTLINE::SetMaxHeight"),
              "PLACE_OUTLINE::SetMaxHeight():\n* BUG: invalid height (-2): must be >= 0.0\n"
              "* outline type: .PLACEMENT_OUTLINE");
}

TEST(PlaceOutline, ClearGivesHeightZero) {
    FakeBoard board;
    PLACE_OUTLINE place(&board);
    ASSERT_TRUE(ReadSection(place, Place(".PLACE_OUTLINE", "TOP 3"), IDF3::VERSION_3).ok);
    EXPECT_TRUE(place.Clear());
    // Clear() gives 0.0 where construction gives -1, so a cleared outline is not in the same state
    // as a new one. The writer tells the two apart: -1 leaves the height field out, 0 writes it.
    EXPECT_EQ(place.GetMaxHeight(), 0.0);
    EXPECT_EQ(place.GetSide(), IDF3::LAYER_INVALID);
    EXPECT_EQ(place.CountLoops(), 0u);
}

TEST(PlaceOutline, OwnedByTheOtherSideRefusesChanges) {
    FakeBoard board(IDF3::CAD_ELECTRICAL);
    PLACE_KO_OUTLINE place(&board);
    // The read succeeds although the section belongs to MCAD and the board is electrical;
    // ownership blocks later changes, not loading.
    ASSERT_TRUE(ReadSection(place, Place(".PLACE_KEEPOUT MCAD", "TOP 3", ".END_PLACE_KEEPOUT\n"),
                            IDF3::VERSION_3)
                    .ok);
    EXPECT_FALSE(place.SetSide(IDF3::LAYER_BOTTOM));
    EXPECT_FALSE(place.SetMaxHeight(1.0));
    EXPECT_FALSE(place.Clear());
    // An ownership refusal keeps the stored values, unlike a refusal for a bad value, which resets
    // them.
    EXPECT_EQ(place.GetSide(), IDF3::LAYER_TOP);
    EXPECT_EQ(place.GetMaxHeight(), 3.0);
}

struct PlaceWriteCase {
    const char* name;
    bool keepout;
    IDF3::FILE_VERSION version;
    IDF3::UNIT_KIND unit;
    std::string input;
    const char* record2;  // the line written after the header line
};

class PlaceWriteTest : public ::testing::TestWithParam<PlaceWriteCase> {};

// Reads a section, writes it, checks the second line of the text and reads that text into a new
// object. This ties the reader and the writer together, so a change to one that the other does not
// follow shows up here.
TEST_P(PlaceWriteTest, WritesAndReadsBack) {
    const PlaceWriteCase& c = GetParam();
    FakeBoard board;
    auto first = Make(c.keepout, &board);
    first->SetUnit(c.unit);
    ASSERT_TRUE(ReadSection(*first, c.input, c.version).ok);
    std::string text;
    ASSERT_EQ(WriteSection(*first, text), "");
    // The record lies between the first and second newline. For ".PLACE_OUTLINE ECAD" the first
    // newline is at 19, so the record starts at 20, and "BOTTOM" ends at the newline at 26. This
    // holds because the inputs have no comments, which would be written ahead of the header.
    const std::size_t start = text.find('\n') + 1;
    EXPECT_EQ(text.substr(start, text.find('\n', start) - start), c.record2);

    auto second = Make(c.keepout, &board);
    // The written numbers are in the first object's unit, so the second needs the same one;
    // "250.0" read as millimetres would not give 6.35 back.
    second->SetUnit(c.unit);
    // The text is read back as version 3 even when the source was version 2. The writer puts out a
    // second record for outlines too, and a version 2 outline read expects loop records at that
    // place.
    const ReadResult r = ReadSection(*second, text, IDF3::VERSION_3);
    ASSERT_TRUE(r.ok) << r.error << "\n" << text;
    EXPECT_EQ(second->GetSide(), first->GetSide());
    EXPECT_NEAR(second->GetMaxHeight(), first->GetMaxHeight(), 1e-9);
    ASSERT_EQ(second->CountLoops(), 1u);
    EXPECT_TRUE(SameLoop(*first->GetLoops().front(), *second->GetLoops().front(), 1e-5));
}

// A height of -1 leaves the field out, while 0 is written, even for the version 2 outline that had
// no record in its input. Thou heights get one decimal and millimetre heights five. A keep-out has
// to write its 0, because without the field the reader would refuse it for missing thickness.
INSTANTIATE_TEST_SUITE_P(
    Sections, PlaceWriteTest,
    ::testing::Values(PlaceWriteCase{"NoHeightNoField", false, IDF3::VERSION_3, IDF3::UNIT_MM,
                                     Place(".PLACE_OUTLINE ECAD", "BOTTOM"), "BOTTOM"},
                      PlaceWriteCase{"ThouHeight", false, IDF3::VERSION_3, IDF3::UNIT_THOU,
                                     Place(".PLACE_OUTLINE ECAD", "TOP 250"), "TOP 250.0"},
                      PlaceWriteCase{"Version2OutlineWritesItsRecord", false, IDF3::VERSION_2,
                                     IDF3::UNIT_MM, Place(".PLACE_OUTLINE", ""), "TOP 0.00000"},
                      PlaceWriteCase{"KeepoutAlwaysWritesItsHeight", true, IDF3::VERSION_3,
                                     IDF3::UNIT_MM,
                                     Place(".PLACE_KEEPOUT MCAD", "BOTH 0", ".END_PLACE_KEEPOUT\n"),
                                     "BOTH 0.00000"}),
    CaseName());

TEST(PlaceWrite, InvalidSideFailsAfterTheHeader) {
    FakeBoard board;
    PLACE_OUTLINE place(&board);
    ASSERT_TRUE(ReadSection(place, Place(".PLACE_OUTLINE", "TOP 3"), IDF3::VERSION_3).ok);
    // The setter refuses LAYER_ALL and resets the side, so the 5 in the expected message is
    // LAYER_INVALID and not the value passed here.
    place.SetSide(IDF3::LAYER_ALL);
    std::string text;
    EXPECT_EQ(FromMethod(WriteSection(place, text), "PLACE_OUTLINE::writeData"),
              "PLACE_OUTLINE::writeData(): \n* invalid PLACE_OUTLINE/KEEPOUT side (5); must be "
              "one of TOP/BOTTOM/BOTH");
    // The side is checked after the header is out, so a failed write leaves this partial section
    // in the stream.
    EXPECT_EQ(text, ".PLACE_OUTLINE UNOWNED\n");
}

// Lets a test give a keep-out the "no height" value that only construction gives.
class KeepoutProbe : public PLACE_KO_OUTLINE {
public:
    using PLACE_KO_OUTLINE::PLACE_KO_OUTLINE;
    // Sets the field behind GetMaxHeight() directly, because SetMaxHeight(-1.0) would store 0.0.
    void ForceHeight(double aHeight) { thickness = aHeight; }
};

TEST(PlaceWrite, KeepoutWithoutHeightIsRefused) {
    // Read back, a keep-out with a negative height would fail its own record rule.
    FakeBoard board;
    KeepoutProbe place(&board);
    // The read supplies the loop. Without one the writer returns early with no error, and the
    // height rule would not be reached.
    ASSERT_TRUE(ReadSection(place, Place(".PLACE_KEEPOUT", "TOP 3", ".END_PLACE_KEEPOUT\n"),
                            IDF3::VERSION_3)
                    .ok);
    place.ForceHeight(-1.0);
    std::string text;
    EXPECT_EQ(FromMethod(WriteSection(place, text), "PLACE_OUTLINE::writeData"),
              "PLACE_OUTLINE::writeData(): \n* invalid PLACE_KEEPOUT height (-1): must be >= 0.0");
    // In contrast to a bad side, a bad keep-out height is found before the header is written.
    EXPECT_EQ(text, "");
}

TEST(PlaceWrite, NothingWithoutLoops) {
    FakeBoard board;
    PLACE_OUTLINE place(&board);
    // With a valid side set, the missing loop is the one reason left for the empty output. The
    // comment is dropped as well, and the write still counts as a success.
    place.SetSide(IDF3::LAYER_TOP);
    place.AppendComment("lost");
    std::string text;
    EXPECT_EQ(WriteSection(place, text), "");
    EXPECT_EQ(text, "");
}

}  // namespace
