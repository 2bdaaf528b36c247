// Component outlines: library sections with properties, the key, reference counts, the
// placeholder star, and writing only what placements use.

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>

#include "idf_outlines_util.h"

namespace {

using namespace outline_test;

// An open loop or a second loop fails in BOARD_OUTLINE::readOutlines instead, and those cases name
// that method themselves.
const char* const READ_DATA = "IDF3_COMP_OUTLINE::readData";
const char* const READ_PROPS = "IDF3_COMP_OUTLINE::readProperties";
// A closed counter-clockwise square of side 1. It carries no unit of its own: record 2 names the
// unit, next to the height.
const char* const SQUARE = "0 0 0 0\n0 1 0 0\n0 1 1 0\n0 0 1 0\n0 0 0 0\n";

// aTail goes between the loop and the closing line, which is the place for properties and, in one
// case, for a second loop that must be refused. An empty aEnd gives a file that stops before its
// closing line.
std::string Electrical(const std::string& aRecord2, const std::string& aTail = "",
                       const std::string& aEnd = ".END_ELECTRICAL\n") {
    return ".ELECTRICAL\n" + aRecord2 + "\n" + SQUARE + aTail + aEnd;
}

struct CompCase {
    const char* name;
    IDF3::FILE_VERSION version;
    std::string input;
    const char* method;  // of the expected error; null when the section is accepted
    const char* error;   // from the method name on; "{pos}" is the offset of posLine
    // The text has to pick out the right line. The property without a name is looked up as PROP
    // with its line feed, because PROP alone also begins the line before it.
    const char* posLine;
    // Geometry and part name joined by an underscore, which stays when one of them is empty: _P1
    // or G1_.
    const char* uid;
    IDF3::COMP_KIND type;
    // In millimetres after conversion: 200 THOU gives 200 * 0.0254 = 5.08, and 100000 TNM at ten
    // nanometres each gives 1.0.
    double height;
    std::size_t props;
};

class CompReadTest : public ::testing::TestWithParam<CompCase> {};

TEST_P(CompReadTest, Reads) {
    const CompCase& c = GetParam();
    // The outline keeps a pointer to its parent, so the board is declared first and is destroyed
    // last.
    FakeBoard board;
    IDF3_COMP_OUTLINE outline(&board);
    const ReadResult r = ReadSection(outline, c.input, c.version, true);
    // A null method, not an empty error text, marks an accepted section in this table.
    if (c.method) {
        ASSERT_FALSE(r.ok);
        EXPECT_EQ(FromMethod(r.error, c.method), WithPosition(c.error, c.input, c.posLine));
        return;
    }
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(outline.GetOutlineUID(), c.uid);
    EXPECT_EQ(outline.GetCompType(), c.type);
    EXPECT_NEAR(outline.GetThickness(), c.height, 1e-12);
    EXPECT_EQ(outline.GetProperties().size(), c.props);
    // This has to be an ASSERT, as the next line calls front(), which is undefined on an empty
    // list.
    ASSERT_EQ(outline.CountLoops(), 1u);
    EXPECT_FALSE(outline.GetLoops().front()->empty());
    // A component section has no owner field, so reading leaves the owner at UNOWNED.
    EXPECT_EQ(outline.GetOwner(), IDF3::OWNER_UNOWNED);
    EXPECT_EQ(r.rest, "");
}

CompCase Accept(const char* aName, IDF3::FILE_VERSION aVersion, std::string aInput,
                const char* aUid, IDF3::COMP_KIND aType, double aHeight, std::size_t aProps) {
    return CompCase{aName, aVersion, std::move(aInput), nullptr, "", "",
                    aUid,  aType,    aHeight,           aProps};
}

// The values after aPosLine are filler: the test returns once it has compared the error, so they
// are not looked at.
CompCase Reject(const char* aName, IDF3::FILE_VERSION aVersion, std::string aInput,
                const char* aMethod, const char* aError, const char* aPosLine) {
    return CompCase{aName,    aVersion, std::move(aInput),  aMethod, aError,
                    aPosLine, "",       IDF3::COMP_INVALID, 0.0,     0};
}

// Properties are accepted in electrical sections of version 3. In a mechanical section or in
// version 2 the reader expects the closing line right after the loop, so "PROP A 1" ends in "no
// .END_MECHANICAL found" or its electrical twin. TNM is a unit in version 2 and refused in version
// 3. Keywords and units may be in lower case. A file that stops among its properties is reported
// at record 2, not at the point where the text ends.
INSTANTIATE_TEST_SUITE_P(
    Sections, CompReadTest,
    ::testing::Values(
        Accept("ElectricalWithProperties", IDF3::VERSION_3,
               Electrical("\"CAP_0603\" \"C1uF\" MM 0.9",
                          "PROP CAPACITANCE \"1 uF\"\nprop TOLERANCE 10% more\n"),
               "CAP_0603_C1uF", IDF3::COMP_ELECTRICAL, 0.9, 2),
        Accept("EmptyGeometryName", IDF3::VERSION_3, Electrical("\"\" \"P1\" MM 1"), "_P1",
               IDF3::COMP_ELECTRICAL, 1.0, 0),
        Accept("EmptyPartName", IDF3::VERSION_3, Electrical("G1 \"\" MM 1"), "G1_",
               IDF3::COMP_ELECTRICAL, 1.0, 0),
        Accept("ThouHeight", IDF3::VERSION_3, Electrical("\"G\" \"P\" THOU 200"), "G_P",
               IDF3::COMP_ELECTRICAL, 5.08, 0),
        Accept("Mechanical", IDF3::VERSION_3,
               ".MECHANICAL\n\"BOX\" \"B1\" MM 12\n" + std::string(SQUARE) + ".END_MECHANICAL\n",
               "BOX_B1", IDF3::COMP_MECHANICAL, 12.0, 0),
        Accept("TenNanometreInVersion2", IDF3::VERSION_2,
               ".ELECTRICAL\n\"G\" \"P\" TNM 100000\n0 0 0 0\n0 100000 0 0\n"
               "0 100000 100000 0\n0 0 0 0\n.END_ELECTRICAL\n",
               "G_P", IDF3::COMP_ELECTRICAL, 1.0, 0),
        Accept("LowerCaseKeywords", IDF3::VERSION_3,
               ".electrical\n\"G\" \"P\" mm 1\n" + std::string(SQUARE) + ".end_electrical\n", "G_P",
               IDF3::COMP_ELECTRICAL, 1.0, 0),
        Accept("CircleFootprint", IDF3::VERSION_3,
               ".ELECTRICAL\n\"G\" \"P\" MM 1\n1 0 0 0\n1 2 0 360\n.END_ELECTRICAL\n", "G_P",
               IDF3::COMP_ELECTRICAL, 1.0, 0),
        Accept("EndOfFileRightAfterEndLine", IDF3::VERSION_3,
               Electrical("\"G\" \"P\" MM 1", "PROP A 1\n", ".END_ELECTRICAL"), "G_P",
               IDF3::COMP_ELECTRICAL, 1.0, 1),
        Reject("QuotedSectionName", IDF3::VERSION_3, "\".ELECTRICAL\"\n\"G\" \"P\" MM 1\n",
               READ_DATA,
               "IDF3_COMP_OUTLINE::readData(): \n* invalid outline: COMPONENT OUTLINE\n"
               "* violation: section name must not be in quotes\n"
               "* line: '\".ELECTRICAL\"'\n* file position: {pos}",
               "\"G\""),
        Reject("OtherSectionName", IDF3::VERSION_3, ".PLACEMENT\n", READ_DATA,
               "IDF3_COMP_OUTLINE::readData(): \n* invalid outline: COMPONENT OUTLINE\n"
               "* violation: expecting .ELECTRICAL or .MECHANICAL header\n"
               "* line: '.PLACEMENT'\n* file position: {pos}",
               ""),
        Reject("PrematureEnd", IDF3::VERSION_3, ".ELECTRICAL\n", READ_DATA,
               "IDF3_COMP_OUTLINE::readData(): \n* invalid outline: COMPONENT OUTLINE\n"
               "* violation: premature end\n* file position: {pos}",
               ""),
        Reject("CommentInsteadOfRecord2", IDF3::VERSION_3, ".ELECTRICAL\n#x\n", READ_DATA,
               "IDF3_COMP_OUTLINE::readData(): \n* invalid outline: COMPONENT OUTLINE\n"
               "* violation: comment within section\n* line: 'x'\n* file position: {pos}",
               "#x"),
        Reject("NoGeometryName", IDF3::VERSION_3, Electrical("\"G P MM 1"), READ_DATA,
               "IDF3_COMP_OUTLINE::readData(): \n* invalid outline: COMPONENT OUTLINE\n"
               "* violation: no GEOMETRY NAME\n* line: '\"G P MM 1'\n* file position: {pos}",
               "\"G P"),
        Reject("NoPartName", IDF3::VERSION_3, Electrical("\"G\""), READ_DATA,
               "IDF3_COMP_OUTLINE::readData(): \n* invalid outline: COMPONENT OUTLINE\n"
               "* violation: no PART NAME\n* line: '\"G\"'\n* file position: {pos}",
               "\"G\""),
        Reject("BothNamesEmpty", IDF3::VERSION_3, Electrical("\"\" \"\" MM 1"), READ_DATA,
               "IDF3_COMP_OUTLINE::readData(): \n* invalid outline: COMPONENT OUTLINE\n"
               "* violation: both GEOMETRY and PART names are empty\n"
               "* line: '\"\" \"\" MM 1'\n* file position: {pos}",
               "\"\" \"\""),
        Reject("NoUnit", IDF3::VERSION_3, Electrical("\"G\" \"P\""), READ_DATA,
               "IDF3_COMP_OUTLINE::readData(): \n* invalid outline: COMPONENT OUTLINE\n"
               "* violation: no UNIT type\n* line: '\"G\" \"P\"'\n* file position: {pos}",
               "\"G\""),
        Reject("InvalidUnit", IDF3::VERSION_3, Electrical("\"G\" \"P\" INCH 1"), READ_DATA,
               "IDF3_COMP_OUTLINE::readData(): \n* invalid outline: COMPONENT OUTLINE\n"
               "* violation: invalid UNIT 'INCH': must be one of MM or THOU\n"
               "* line: '\"G\" \"P\" INCH 1'\n* file position: {pos}",
               "\"G\""),
        Reject("TenNanometreInVersion3", IDF3::VERSION_3, Electrical("\"G\" \"P\" TNM 1"),
               READ_DATA,
               "IDF3_COMP_OUTLINE::readData(): \n* invalid outline: COMPONENT OUTLINE\n"
               "* violation: invalid UNIT 'TNM': must be one of MM or THOU\n"
               "* line: '\"G\" \"P\" TNM 1'\n* file position: {pos}",
               "\"G\""),
        Reject("NoHeight", IDF3::VERSION_3, Electrical("\"G\" \"P\" MM"), READ_DATA,
               "IDF3_COMP_OUTLINE::readData(): \n* invalid outline: COMPONENT OUTLINE\n"
               "* violation: no height specified\n* line: '\"G\" \"P\" MM'\n"
               "* file position: {pos}",
               "\"G\""),
        Reject("HeightNotNumeric", IDF3::VERSION_3, Electrical("\"G\" \"P\" MM tall"), READ_DATA,
               "IDF3_COMP_OUTLINE::readData(): \n* invalid outline: COMPONENT OUTLINE\n"
               "* violation: invalid height 'tall'\n* line: '\"G\" \"P\" MM tall'\n"
               "* file position: {pos}",
               "\"G\""),
        Reject("DuplicateProperty", IDF3::VERSION_3,
               Electrical("\"G\" \"P\" MM 1", "PROP A 1\nPROP B 2\nPROP A 3\n"), READ_PROPS,
               "IDF3_COMP_OUTLINE::readProperties(): \n* invalid outline: COMPONENT OUTLINE\n"
               "* violation: duplicate property name \"A\"\n* line: 'PROP A 3'\n"
               "* file position: {pos}",
               "PROP A 3"),
        Reject("PropertyWithoutName", IDF3::VERSION_3,
               Electrical("\"G\" \"P\" MM 1", "PROP A 1\nPROP\n"), READ_PROPS,
               "IDF3_COMP_OUTLINE::readProperties(): \n* invalid outline: COMPONENT OUTLINE\n"
               "* violation: no PROP name\n* line: 'PROP'\n* file position: {pos}",
               "PROP\n"),
        Reject("PropertyWithoutValue", IDF3::VERSION_3, Electrical("\"G\" \"P\" MM 1", "PROP A\n"),
               READ_PROPS,
               "IDF3_COMP_OUTLINE::readProperties(): \n* invalid outline: COMPONENT OUTLINE\n"
               "* violation: no PROP value\n* line: 'PROP A'\n* file position: {pos}",
               "PROP A"),
        Reject("QuotedPropKeyword", IDF3::VERSION_3,
               Electrical("\"G\" \"P\" MM 1", "PROP A 1\n\"PROP\" B 2\n"), READ_PROPS,
               "IDF3_COMP_OUTLINE::readProperties(): \n* invalid outline: COMPONENT OUTLINE\n"
               "* violation: PROP or .END must not be quoted\n* line: '\"PROP\" B 2'\n"
               "* file position: {pos}",
               "\"PROP\" B"),
        Reject("OtherRecordAmongProperties", IDF3::VERSION_3,
               Electrical("\"G\" \"P\" MM 1", "PROP A 1\nVALUE B 2\n"), READ_PROPS,
               "IDF3_COMP_OUTLINE::readProperties(): \n* invalid outline: COMPONENT OUTLINE\n"
               "* violation: expecting PROP or .END_ELECTRICAL\n* line: 'VALUE B 2'\n"
               "* file position: {pos}",
               "VALUE"),
        Reject("CommentAmongProperties", IDF3::VERSION_3,
               Electrical("\"G\" \"P\" MM 1", "PROP A 1\n# B\n"), READ_PROPS,
               "IDF3_COMP_OUTLINE::readProperties(): \n* invalid outline: COMPONENT OUTLINE\n"
               "* violation: comment within section\n* line: 'B'\n* file position: {pos}",
               "# B"),
        Reject("PropertyInMechanicalSection", IDF3::VERSION_3,
               ".MECHANICAL\n\"G\" \"P\" MM 1\n" + std::string(SQUARE) +
                   "PROP A 1\n.END_MECHANICAL\n",
               READ_DATA,
               "IDF3_COMP_OUTLINE::readData(): \n* invalid outline: COMPONENT OUTLINE\n"
               "* violation: no .END_MECHANICAL found\n* line: 'PROP A 1'\n"
               "* file position: {pos}",
               "PROP A 1"),
        Reject("PropertyInVersion2", IDF3::VERSION_2, Electrical("\"G\" \"P\" MM 1", "PROP A 1\n"),
               READ_DATA,
               "IDF3_COMP_OUTLINE::readData(): \n* invalid outline: COMPONENT OUTLINE\n"
               "* violation: no .END_ELECTRICAL found\n* line: 'PROP A 1'\n"
               "* file position: {pos}",
               "PROP A 1"),
        Reject("EndLineWithMoreText", IDF3::VERSION_3,
               Electrical("\"G\" \"P\" MM 1", "", ".END_ELECTRICAL now\n"), READ_DATA,
               "IDF3_COMP_OUTLINE::readData(): \n* invalid outline: COMPONENT OUTLINE\n"
               "* violation: no .END_ELECTRICAL found\n* line: '.END_ELECTRICAL now'\n"
               "* file position: {pos}",
               ".END_ELECTRICAL now"),
        Reject("EndLineOfTheOtherKind", IDF3::VERSION_3,
               ".MECHANICAL\n\"G\" \"P\" MM 1\n" + std::string(SQUARE) + ".END_ELECTRICAL\n",
               READ_DATA,
               "IDF3_COMP_OUTLINE::readData(): \n* invalid outline: COMPONENT OUTLINE\n"
               "* violation: no .END_MECHANICAL found\n* line: '.END_ELECTRICAL'\n"
               "* file position: {pos}",
               ".END_ELECTRICAL"),
        Reject("FileEndsAmongProperties", IDF3::VERSION_3,
               Electrical("\"G\" \"P\" MM 1", "PROP A 1\n", ""), READ_DATA,
               "IDF3_COMP_OUTLINE::readData(): \n* invalid outline: COMPONENT OUTLINE\n"
               "* violation: premature end\n* file position: {pos}",
               "\"G\""),
        Reject("OpenLoopBeforeProperties", IDF3::VERSION_3,
               ".ELECTRICAL\n\"G\" \"P\" MM 1\n0 0 0 0\nPROP A 1\n.END_ELECTRICAL\n",
               "BOARD_OUTLINE::readOutlines",
               "BOARD_OUTLINE::readOutlines(): invalid outline (not closed)\n"
               "* file position: {pos}",
               "PROP A 1"),
        Reject("SecondLoop", IDF3::VERSION_3, Electrical("\"G\" \"P\" MM 1", "1 5 5 0\n"),
               "BOARD_OUTLINE::readOutlines",
               "BOARD_OUTLINE::readOutlines(): \n* invalid outline: COMPONENT OUTLINE section "
               "may only have one outline\n* line: '1 5 5 0'\n* file position: {pos}",
               "1 5 5 0")),
    CaseName());

// Quotes keep blanks inside a name or a value. Without them a field ends at the blank, so "PROP A
// x y" stores x and drops y.
TEST(CompRead, PropertiesKeepTheirTextAndCase) {
    FakeBoard board;
    IDF3_COMP_OUTLINE outline(&board);
    ASSERT_TRUE(ReadSection(outline,
                            Electrical("\"G\" \"P\" MM 1", "PROP \"a b\" \"1 uF\"\nPROP A x y\n"),
                            IDF3::VERSION_3, true)
                    .ok);
    const auto& props = outline.GetProperties();
    ASSERT_EQ(props.size(), 2u);
    EXPECT_EQ(props.at("a b"), "1 uF");
    EXPECT_EQ(props.at("A"), "x");
}

// The state before a section is read. The key is empty and not a lone underscore, although joining
// two empty names the usual way would give one.
TEST(CompOutline, ConstructionValues) {
    FakeBoard board;
    IDF3_COMP_OUTLINE outline(&board);
    EXPECT_EQ(outline.GetOutlineType(), IDF3::OUTLINE_COMPONENT);
    EXPECT_TRUE(outline.IsSingleLoop());
    EXPECT_EQ(outline.GetCompType(), IDF3::COMP_INVALID);
    EXPECT_EQ(outline.GetRefCount(), 0);
    EXPECT_EQ(outline.GetParent(), &board);
    EXPECT_EQ(outline.GetOutlineUID(), "");
}

// decrementRef returns the new count, or -1 if the count is already 0. In that case the count
// stays at 0 and the error text is set, so -1 is a signal and not a count.
TEST(CompOutline, ReferenceCounting) {
    FakeBoard board;
    IDF3_COMP_OUTLINE outline(&board);
    EXPECT_EQ(outline.decrementRef(), -1);
    EXPECT_EQ(outline.GetRefCount(), 0);
    EXPECT_EQ(FromMethod(outline.GetError(), "IDF3_COMP_OUTLINE::decrementRef"),
              "IDF3_COMP_OUTLINE::decrementRef():\n* BUG:  decrementing refNum beyond 0");
    EXPECT_EQ(outline.incrementRef(), 1);
    EXPECT_EQ(outline.incrementRef(), 2);
    EXPECT_EQ(outline.decrementRef(), 1);
    EXPECT_EQ(outline.decrementRef(), 0);
    // Two up and two down bring the count back to 0, so this decrement has to be refused like the
    // first one.
    EXPECT_EQ(outline.decrementRef(), -1);
}

TEST(CompOutline, ClearPassesForAnyOwnerButNeedsAParent) {
    // The parent is a mechanical CAD and the section an electrical one, yet Clear passes below.
    // For a component outline the parent has to exist, but its kind does not stop the call.
    FakeBoard board(IDF3::CAD_MECHANICAL);
    IDF3_COMP_OUTLINE outline(&board);
    ASSERT_TRUE(
        ReadSection(outline, Electrical("\"G\" \"P\" MM 1", "PROP A 1\n"), IDF3::VERSION_3, true)
            .ok);
    // Raises the count from 0, so that the check for 0 after Clear proves a reset.
    outline.incrementRef();
    EXPECT_EQ(outline.GetOutlineUID(), "G_P");
    EXPECT_TRUE(outline.Clear());
    EXPECT_EQ(outline.GetOutlineUID(), "");
    EXPECT_EQ(outline.GetCompType(), IDF3::COMP_INVALID);
    EXPECT_EQ(outline.GetRefCount(), 0);
    EXPECT_EQ(outline.CountLoops(), 0u);
    EXPECT_TRUE(outline.GetProperties().empty());

    // Without a parent the ownership rules cannot be looked up, and Clear then refuses instead of
    // going ahead. MakePlaceholder, tested further down, accepts a null parent.
    IDF3_COMP_OUTLINE orphan(nullptr);
    EXPECT_FALSE(orphan.Clear());
    // The message is searched for and not compared whole, because error texts begin with the
    // source file and line.
    EXPECT_NE(orphan.GetError().find("IDF3_COMP_OUTLINE::Clear():\n* BUG: outline's parent not "
                                     "set; cannot enforce ownership rules\n"
                                     "* outline type: COMPONENT OUTLINE"),
              std::string::npos);
}

struct StarCase {
    const char* name;
    const char* geometry;
    const char* part;
    const char* uid;
};

class PlaceholderTest : public ::testing::TestWithParam<StarCase> {};

// The star has five tips at radius 2.5 and five notches at radius 1.5. They alternate in steps of
// 36 degrees, which makes ten straight edges.
TEST_P(PlaceholderTest, IsAFivePointedStar) {
    const StarCase& c = GetParam();
    FakeBoard board;
    IDF3_COMP_OUTLINE outline(&board);
    ASSERT_TRUE(outline.MakePlaceholder(c.geometry, c.part));
    EXPECT_EQ(outline.GetOutlineUID(), c.uid);
    EXPECT_EQ(outline.GetCompType(), IDF3::COMP_ELECTRICAL);
    EXPECT_DOUBLE_EQ(outline.GetThickness(), 5.0);
    EXPECT_EQ(outline.GetUnit(), IDF3::UNIT_MM);
    ASSERT_EQ(outline.CountLoops(), 1u);
    const IDF_OUTLINE& star = *outline.GetLoops().front();
    ASSERT_EQ(star.size(), 10u);
    EXPECT_TRUE(star.IsCounterClockwise());
    const double pi = std::acos(-1.0);
    // The first edge starts at the notch at pi / 10, or 18 degrees, which is about (1.4266,
    // 0.4635), and runs to the tip at 54 degrees. The rising angle is what makes the loop
    // counter-clockwise.
    EXPECT_NEAR(star.front()->start.x, 1.5 * std::cos(pi / 10), 1e-12);
    EXPECT_NEAR(star.front()->start.y, 1.5 * std::sin(pi / 10), 1e-12);
    EXPECT_NEAR(star.front()->end.x, 2.5 * std::cos(3 * pi / 10), 1e-12);
    // Compared exactly, while the other points get a tolerance: the last edge must end on the very
    // coordinates the first one starts from, not on a recomputed point that is off by rounding.
    EXPECT_EQ(star.back()->end.x, star.front()->start.x);
    EXPECT_EQ(star.back()->end.y, star.front()->start.y);
    for (const IDF_EDGE* e : star) {
        EXPECT_EQ(e->sweep, 0.0);
        const double r1 = std::hypot(e->start.x, e->start.y);
        const double r2 = std::hypot(e->end.x, e->end.y);
        // Edges run from notch to tip and from tip to notch in turn, so the two radii are put in
        // order by min and max before they are compared.
        EXPECT_NEAR(std::min(r1, r2), 1.5, 1e-12);
        EXPECT_NEAR(std::max(r1, r2), 2.5, 1e-12);
    }
}

// NOGEOM and NOPART come in when both names are empty. If one name is given, the other stays
// empty, as in _BC847.
INSTANTIATE_TEST_SUITE_P(Names, PlaceholderTest,
                         ::testing::Values(StarCase{"BothEmpty", "", "", "NOGEOM_NOPART"},
                                           StarCase{"BothGiven", "SOT23", "BC847", "SOT23_BC847"},
                                           StarCase{"OnlyPart", "", "BC847", "_BC847"}),
                         CaseName());

// The second call has to replace both the loop and the names. A component may have one loop, so
// adding a star to the old one would break that rule.
TEST(Placeholder, ReplacesWhatTheOutlineHeldEvenWithoutParent) {
    IDF3_COMP_OUTLINE outline(nullptr);
    ASSERT_TRUE(outline.MakePlaceholder("A", "B"));
    ASSERT_TRUE(outline.MakePlaceholder("C", "D"));
    EXPECT_EQ(outline.CountLoops(), 1u);
    EXPECT_EQ(outline.GetOutlineUID(), "C_D");
}

// A reference count of 0 means that no placement uses the outline. The writer then reports success
// and writes nothing, the comments included.
TEST(CompWrite, NothingForAnUnusedOutline) {
    FakeBoard board;
    IDF3_COMP_OUTLINE outline(&board);
    ASSERT_TRUE(outline.MakePlaceholder("", ""));
    outline.AppendComment("not written either");
    // Starts with a character in it, so that the last check shows the text was really emptied and
    // not just left alone.
    std::string text = "x";
    EXPECT_EQ(WriteSection(outline, text), "");
    EXPECT_EQ(text, "");
}

TEST(CompWrite, RefusesAnUnsetType) {
    FakeBoard board;
    IDF3_COMP_OUTLINE outline(&board);
    // Without this reference the writer would take the outline as unused and finish without an
    // error, before the unset type could matter.
    outline.incrementRef();
    std::string text;
    // The 2 is the numeric value of COMP_INVALID, the type of a new outline, so a change in the
    // order of that enumeration also changes this message.
    EXPECT_EQ(FromMethod(WriteSection(outline, text), "IDF3_COMP_OUTLINE::writeData"),
              "IDF3_COMP_OUTLINE::writeData(): \n* component type not set or invalid: 2");
    EXPECT_EQ(text, "");
}

struct QuoteCase {
    const char* name;
    std::string input;
    const char* what;
};

class CompWriteQuoteTest : public ::testing::TestWithParam<QuoteCase> {};

// An unquoted field may hold a double quote; written between quotes it would not read back.
TEST_P(CompWriteQuoteTest, RefusesAFieldWithADoubleQuote) {
    const QuoteCase& c = GetParam();
    FakeBoard board;
    IDF3_COMP_OUTLINE outline(&board);
    // The reader accepts these sections, so the refusal checked below comes from the writer.
    const ReadResult r = ReadSection(outline, c.input, IDF3::VERSION_3, true);
    ASSERT_TRUE(r.ok) << r.error;
    outline.incrementRef();
    std::string text;
    const std::string error = WriteSection(outline, text);
    EXPECT_NE(error.find(std::string("cannot write ") + c.what), std::string::npos) << error;
    // This holds for a property too, although properties stand near the end of a section: a field
    // that cannot be written stops the whole section, and no part of it reaches the caller.
    EXPECT_EQ(text, "");
}

// One field in each section holds the quote, so the name in the error shows which check refused
// it. The quote stands inside or at the end of a bare field; at the start it would open a quoted
// one.
INSTANTIATE_TEST_SUITE_P(
    Fields, CompWriteQuoteTest,
    ::testing::Values(
        QuoteCase{"GeometryName", Electrical("G\"1 \"P\" MM 1"), "GEOMETRY NAME"},
        QuoteCase{"PartName", Electrical("G P\"2 MM 1"), "PART NAME"},
        QuoteCase{"PropertyName", Electrical("G P MM 1", "PROP a\"b 1\n"), "PROP name"},
        QuoteCase{"PropertyValue", Electrical("G P MM 1", "PROP a 1\"\n"), "PROP value"}),
    CaseName());

// A rectangle of 200 by 150 thou about the origin, 68 thou or 1.7272 mm high. The properties cover
// a quoted value with a blank in it and a quoted name with a bare value.
const char* const THOU_LIBRARY = R"(.ELECTRICAL
"SOIC8" "LM358" THOU 68
0 -100 -75 0
0 100 -75 0
0 100 75 0
0 -100 75 0
0 -100 -75 0
PROP VALUE "dual op-amp"
PROP "MFR" TI
.END_ELECTRICAL
)";

// The part name is empty, so the key is HEATSINK_. The loop runs clockwise, with an arc of -90
// degrees on the edge from (0, 10) to (20, 10). A property here would be refused, because the
// section is mechanical.
const char* const MM_LIBRARY = R"(.MECHANICAL
"HEATSINK" "" MM 12.5
1 0 0 0
1 0 10 0
1 20 10 -90
1 20 0 0
1 0 0 0
.END_MECHANICAL
)";

struct CompGoldenCase {
    const char* name;
    const char* input;
    const char* golden;
};

class CompWriteGoldenTest : public ::testing::TestWithParam<CompGoldenCase> {};

// A golden file alone could pin down text that the reader refuses, so the output is also read back
// and compared with the outline it came from.
TEST_P(CompWriteGoldenTest, MatchesTheGoldenFileAndReadsBack) {
    const CompGoldenCase& c = GetParam();
    FakeBoard board;
    IDF3_COMP_OUTLINE outline(&board);
    ASSERT_TRUE(ReadSection(outline, c.input, IDF3::VERSION_3, true).ok);
    outline.AppendComment("library outline");
    outline.incrementRef();
    std::string text;
    ASSERT_EQ(WriteSection(outline, text), "");
    EXPECT_TRUE(idf_test::MatchesGolden(GoldenPath(c.golden), text));

    // The written text, past its comment line, is a section the reader takes back.
    IDF3_COMP_OUTLINE back(&board);
    // The appended comment is written as one line ahead of the section. The substring starts after
    // its line feed, because a section has to begin with its header.
    const ReadResult r = ReadSection(back, text.substr(text.find('\n') + 1), IDF3::VERSION_3, true);
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(back.GetOutlineUID(), outline.GetOutlineUID());
    EXPECT_EQ(back.GetCompType(), outline.GetCompType());
    // The outline keeps the unit of its file and record 2 names it again when written, so a thou
    // part is not turned into a millimetre one.
    EXPECT_EQ(back.GetUnit(), outline.GetUnit());
    EXPECT_NEAR(back.GetThickness(), outline.GetThickness(), 1e-9);
    EXPECT_EQ(back.GetProperties(), outline.GetProperties());
    ASSERT_EQ(back.CountLoops(), 1u);
    // This is tighter than the rounding of the written numbers. It works because the library
    // shapes have whole coordinates and sweeps, which are written without loss.
    EXPECT_TRUE(SameLoop(*outline.GetLoops().front(), *back.GetLoops().front(), 1e-6));
}

INSTANTIATE_TEST_SUITE_P(
    Sections, CompWriteGoldenTest,
    ::testing::Values(CompGoldenCase{"ThouElectrical", THOU_LIBRARY, "comp_outline_thou.golden"},
                      CompGoldenCase{"MillimetreMechanical", MM_LIBRARY, "comp_outline_mm.golden"}),
    CaseName());

TEST(CompWrite, PlaceholderWritesAndReadsBack) {
    FakeBoard board;
    IDF3_COMP_OUTLINE star(&board);
    ASSERT_TRUE(star.MakePlaceholder("", ""));
    star.incrementRef();
    std::string text;
    ASSERT_EQ(WriteSection(star, text), "");
    // rfind with position 0 tests whether the text starts with this string. The substitute names
    // are written like real ones, in quotes.
    EXPECT_EQ(text.rfind(".ELECTRICAL\n\"NOGEOM\" \"NOPART\" MM 5.00000\n", 0), 0u) << text;
    IDF3_COMP_OUTLINE back(&board);
    const ReadResult r = ReadSection(back, text, IDF3::VERSION_3, true);
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(back.GetOutlineUID(), "NOGEOM_NOPART");
    // Half of the fifth decimal, because the corners of the star are not round numbers: 1.5 *
    // cos(18 degrees) is 1.42658477 and is written as 1.42658.
    EXPECT_TRUE(SameLoop(*star.GetLoops().front(), *back.GetLoops().front(), 5e-6));
}

}  // namespace
