// .PLACE_REGION sections.

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "idf_outlines_util.h"

namespace {

using namespace outline_test;

// A closed 10 by 10 square: the walk goes right, up, left and back down, so it is
// counter-clockwise, and the fifth record closes it by repeating the first point.
const char* const LOOP = "0 0 0 0\n0 10 0 0\n0 10 10 0\n0 0 10 0\n0 0 0 0\n";

// The header and record 2 get their line feed here, but aClosing must bring its own. Replacing
// aClosing lets a case keep a sound loop and vary just the end of the section.
std::string Region(const std::string& aHeader, const std::string& aRecord2,
                   const std::string& aClosing = ".END_PLACE_REGION\n") {
    return aHeader + "\n" + aRecord2 + "\n" + LOOP + aClosing;
}

// An empty error marks a case that must read, and then side and group are compared. With an error
// text the last two columns are not looked at.
struct GroupCase {
    const char* name;
    IDF3::FILE_VERSION version;
    std::string input;
    const char* error;  // from the method name on; "{pos}" is the offset of posLine
    // Searched for in the input to find the offset, so its text should occur there where the
    // expected message holds "{pos}".
    const char* posLine;
    IDF3::LAYER_KIND side;
    const char* group;
};

class GroupReadTest : public ::testing::TestWithParam<GroupCase> {};

// Runs one section through the reader and checks either the whole message or the resulting region,
// never both.
TEST_P(GroupReadTest, Reads) {
    const GroupCase& c = GetParam();
    FakeBoard board;
    GROUP_OUTLINE region(&board);
    const ReadResult r = ReadSection(region, c.input, c.version);
    // Tests the first character, so a case that expects success needs "" here and not a null
    // pointer.
    if (*c.error) {
        ASSERT_FALSE(r.ok);
        EXPECT_EQ(FromMethod(r.error, "GROUP_OUTLINE::readData"),
                  WithPosition(c.error, c.input, c.posLine));
        return;
    }
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(region.GetSide(), c.side);
    EXPECT_EQ(region.GetGroupName(), c.group);
    EXPECT_EQ(region.CountLoops(), 1u);
    // The section carries no thickness value, so the region has to report zero.
    EXPECT_EQ(region.GetThickness(), 0.0);
    // The closing line must be consumed whole, including the word after the lower-case
    // ".end_place_region trailing".
    EXPECT_EQ(r.rest, "");
}

INSTANTIATE_TEST_SUITE_P(
    Sections, GroupReadTest,
    ::testing::Values(
        GroupCase{"BothWithQuotedName", IDF3::VERSION_3,
                  Region(".PLACE_REGION ECAD", "BOTH \"power supply\""), "", "", IDF3::LAYER_BOTH,
                  "power supply"},
        GroupCase{"EmptyName", IDF3::VERSION_3, Region(".PLACE_REGION ECAD", "TOP \"\""), "", "",
                  IDF3::LAYER_TOP, ""},
        GroupCase{"Version2ReadsTheSameRecord", IDF3::VERSION_2,
                  Region(".PLACE_REGION", "bottom ANALOG extra"), "", "", IDF3::LAYER_BOTTOM,
                  "ANALOG"},
        GroupCase{"ClosingFieldFollowedByText", IDF3::VERSION_3,
                  Region(".PLACE_REGION ECAD", "TOP G", ".end_place_region trailing\n"), "", "",
                  IDF3::LAYER_TOP, "G"},
        GroupCase{"OnlyTheSide", IDF3::VERSION_3, Region(".PLACE_REGION ECAD", "TOP"),
                  "GROUP_OUTLINE::readData(): \n* invalid outline: .PLACE_REGION\n"
                  "* violation: no outline identifier\n* line: 'TOP'\n* file position: {pos}",
                  "TOP", IDF3::LAYER_INVALID, ""},
        GroupCase{"InnerSide", IDF3::VERSION_3, Region(".PLACE_REGION ECAD", "INNER G"),
                  "GROUP_OUTLINE::readData(): \n* invalid outline: .PLACE_REGION\n"
                  "* violation: invalid board side, must be one of TOP/BOTTOM/BOTH\n"
                  "* line: 'INNER G'\n* file position: {pos}",
                  "INNER G", IDF3::LAYER_INVALID, ""},
        GroupCase{"NoSide", IDF3::VERSION_3, Region(".PLACE_REGION ECAD", "\"TOP G"),
                  "GROUP_OUTLINE::readData(): \n* invalid outline: .PLACE_REGION\n"
                  "* violation: no board side specified\n* line: '\"TOP G'\n"
                  "* file position: {pos}",
                  "\"TOP G", IDF3::LAYER_INVALID, ""},
        GroupCase{"CommentForRecord2", IDF3::VERSION_3, ".PLACE_REGION ECAD\n#TOP G\n",
                  "GROUP_OUTLINE::readData(): \n* invalid outline: .PLACE_REGION\n"
                  "* violation: comment within section\n* line: 'TOP G'\n"
                  "* file position: {pos}",
                  "#TOP G", IDF3::LAYER_INVALID, ""},
        GroupCase{"PrematureEnd", IDF3::VERSION_3, ".PLACE_REGION ECAD\n\n",
                  "GROUP_OUTLINE::readData(): \n* invalid outline: .PLACE_REGION\n"
                  "* violation: premature end\n* file position: {pos}",
                  "", IDF3::LAYER_INVALID, ""},
        GroupCase{"QuotedSectionName", IDF3::VERSION_3, Region("\".PLACE_REGION\"", "TOP G"),
                  "GROUP_OUTLINE::readData(): \n* invalid outline: .PLACE_REGION\n"
                  "* violation: section name must not be in quotes\n"
                  "* line: '\".PLACE_REGION\"'\n* file position: {pos}",
                  "TOP G", IDF3::LAYER_INVALID, ""},
        GroupCase{"OtherSectionName", IDF3::VERSION_3, Region(".PLACE_OUTLINE", "TOP G"),
                  "GROUP_OUTLINE::readData(): \n* BUG: not a .PLACE_REGION", "",
                  IDF3::LAYER_INVALID, ""},
        GroupCase{"OtherClosingLine", IDF3::VERSION_3,
                  Region(".PLACE_REGION ECAD", "TOP G", ".END_PLACE_OUTLINE\n"),
                  "GROUP_OUTLINE::readData(): \n* invalid .PLACE_REGION section: no "
                  ".END_PLACE_REGION found",
                  "", IDF3::LAYER_INVALID, ""}),
    CaseName());

// The loop 0 is complete when a record with index 1 arrives, which would start a second loop. The
// refusal comes from the base class's loop reader, hence the other method name.
TEST(GroupRead, TwoLoopsAreRefused) {
    FakeBoard board;
    GROUP_OUTLINE region(&board);
    const ReadResult r = ReadSection(
        region, ".PLACE_REGION ECAD\nTOP G\n" + std::string(LOOP) + "1 1 1 0\n", IDF3::VERSION_3);
    EXPECT_NE(FromMethod(r.error, "BOARD_OUTLINE::readOutlines")
                  .find(".PLACE_REGION section may only have one outline\n"),
              std::string::npos);
}

// A refused side must leave the earlier one in place. The message starts directly with its text,
// without a method name in front, and prints LAYER_INNER as its number, 3.
TEST(GroupOutline, SetSideKeepsTheSideAndHasNoTag) {
    FakeBoard board;
    GROUP_OUTLINE region(&board);
    EXPECT_EQ(region.GetOutlineType(), IDF3::OUTLINE_PLACE_REGION);
    EXPECT_TRUE(region.IsSingleLoop());
    EXPECT_EQ(region.GetSide(), IDF3::LAYER_INVALID);
    ASSERT_TRUE(region.SetSide(IDF3::LAYER_BOTTOM));
    EXPECT_FALSE(region.SetSide(IDF3::LAYER_INNER));
    EXPECT_EQ(region.GetSide(), IDF3::LAYER_BOTTOM);
    EXPECT_EQ(region.GetError(),
              "invalid side (3); must be one of TOP/BOTTOM/BOTH\n* outline type: .PLACE_REGION");
}

// The same ECAD section is read into a mechanical and an electrical board. Reading works in both,
// but changing or clearing the region is allowed just where the board's kind matches the owner.
TEST(GroupOutline, SettersAndClearObeyTheOwnershipRule) {
    FakeBoard board(IDF3::CAD_MECHANICAL);
    GROUP_OUTLINE region(&board);
    ASSERT_TRUE(ReadSection(region, Region(".PLACE_REGION ECAD", "TOP G"), IDF3::VERSION_3).ok);
    EXPECT_FALSE(region.SetGroupName("H"));
    EXPECT_FALSE(region.SetSide(IDF3::LAYER_BOTH));
    EXPECT_FALSE(region.Clear());
    // The refused calls must not have altered anything on their way to returning false.
    EXPECT_EQ(region.GetGroupName(), "G");

    FakeBoard own(IDF3::CAD_ELECTRICAL);
    GROUP_OUTLINE mine(&own);
    ASSERT_TRUE(ReadSection(mine, Region(".PLACE_REGION ECAD", "TOP G"), IDF3::VERSION_3).ok);
    EXPECT_TRUE(mine.SetGroupName("any text at all"));
    EXPECT_EQ(mine.GetGroupName(), "any text at all");
    // A permitted Clear takes the region back to no name, an invalid side and no loops.
    EXPECT_TRUE(mine.Clear());
    EXPECT_EQ(mine.GetGroupName(), "");
    EXPECT_EQ(mine.GetSide(), IDF3::LAYER_INVALID);
    EXPECT_EQ(mine.CountLoops(), 0u);
}

// The name holds a space, so without quotes it would read back as "power" followed by an ignored
// field.
TEST(GroupWrite, QuotesTheNameAndReadsBack) {
    FakeBoard board;
    GROUP_OUTLINE region(&board);
    ASSERT_TRUE(
        ReadSection(region, Region(".PLACE_REGION MCAD", "BOTH \"power supply\""), IDF3::VERSION_3)
            .ok);
    // The comment comes out as a "# " line ahead of the section header.
    region.AppendComment("region");
    std::string text;
    ASSERT_EQ(WriteSection(region, text), "");
    EXPECT_EQ(text,
              "# region\n.PLACE_REGION MCAD\nBOTH \"power supply\"\n0 0.00000 0.00000 0\n"
              "0 10.00000 0.00000 0\n0 10.00000 10.00000 0\n0 0.00000 10.00000 0\n"
              "0 0.00000 0.00000 0\n.END_PLACE_REGION\n\n");

    // The reader is to start at the header, so the comment line is cut off: "# region" has its
    // line feed at offset 8 and the text passed on begins at 9.
    GROUP_OUTLINE back(&board);
    const ReadResult r = ReadSection(back, text.substr(text.find('\n') + 1), IDF3::VERSION_3);
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(back.GetSide(), IDF3::LAYER_BOTH);
    EXPECT_EQ(back.GetGroupName(), "power supply");
    EXPECT_EQ(back.GetOwner(), IDF3::OWNER_MCAD);
    // 0 and 10 are exact at five decimals, so a very tight tolerance holds here.
    EXPECT_TRUE(SameLoop(*region.GetLoops().front(), *back.GetLoops().front(), 1e-9));
}

// Lets a test give the region a side that its reader and setter would refuse.
class RegionProbe : public GROUP_OUTLINE {
public:
    using GROUP_OUTLINE::GROUP_OUTLINE;
    void ForceSide(IDF3::LAYER_KIND aSide) { side = aSide; }
};

// The side is checked after the header has gone out, so a failed write leaves that one line
// behind. The version 2 header names no owner, which is written as UNOWNED.
TEST(GroupWrite, InvalidSideFailsAfterTheHeader) {
    FakeBoard board;
    RegionProbe region(&board);
    ASSERT_TRUE(ReadSection(region, Region(".PLACE_REGION", "TOP G"), IDF3::VERSION_2).ok);
    region.ForceSide(IDF3::LAYER_INNER);
    std::string text;
    EXPECT_EQ(FromMethod(WriteSection(region, text), "GROUP_OUTLINE::writeData"),
              "GROUP_OUTLINE::writeData(): \n* invalid PLACE_REGION side (must be "
              "TOP/BOTTOM/BOTH): 3");
    EXPECT_EQ(text, ".PLACE_REGION UNOWNED\n");
}

// A region without loops is no error: the writer returns no message and puts out neither the
// section nor its comment.
TEST(GroupWrite, NothingWithoutLoops) {
    FakeBoard board;
    GROUP_OUTLINE region(&board);
    region.SetSide(IDF3::LAYER_TOP);
    region.AppendComment("lost");
    std::string text;
    EXPECT_EQ(WriteSection(region, text), "");
    EXPECT_EQ(text, "");
}

// The reader takes a quote in the middle of an unquoted field, but the writer encloses names in
// quotes and could not mark where this one ends. Unlike the side check, this refusal comes before
// the header, so the text stays empty.
TEST(GroupWrite, NameWithADoubleQuoteIsRefused) {
    FakeBoard board;
    GROUP_OUTLINE region(&board);
    ASSERT_TRUE(ReadSection(region, Region(".PLACE_REGION ECAD", "TOP a\"b"), IDF3::VERSION_3).ok);
    EXPECT_EQ(region.GetGroupName(), "a\"b");
    std::string text;
    EXPECT_NE(WriteSection(region, text).find("cannot write group name"), std::string::npos);
    EXPECT_EQ(text, "");
}

}  // namespace
