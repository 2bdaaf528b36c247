// .ROUTE_OUTLINE and .ROUTE_KEEPOUT sections.

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "idf_outlines_util.h"

namespace {

using namespace outline_test;

// The helpers here share their names with those of the place tests; the unnamed namespace keeps
// them local to this translation unit, so both can be linked into one program.
const char* const LOOP = "0 0 0 0\n0 10 0 0\n0 10 10 0\n0 0 10 0\n0 0 0 0\n";

// The keep-out is handed back through its base class, so the read and round-trip tests work on
// either kind.
std::unique_ptr<ROUTE_OUTLINE> Make(bool aKeepout, IDF3_OUTLINE_PARENT* aBoard) {
    if (aKeepout) return std::make_unique<ROUTE_KO_OUTLINE>(aBoard);
    return std::make_unique<ROUTE_OUTLINE>(aBoard);
}

// Rows are filled by position, so a new field in the middle would shift the values after it. An
// empty error means that the read must succeed; layers is compared only then.
struct RouteCase {
    const char* name;
    bool keepout;
    IDF3::FILE_VERSION version;
    std::string input;
    const char* error;  // from the method name on; "{pos}" is the offset of posLine
    const char* posLine;
    IDF3::LAYER_KIND layers;
};

class RouteReadTest : public ::testing::TestWithParam<RouteCase> {};

// No unit is set because nothing checked here depends on one: the layers, the loop count and the
// remaining input are the same in any unit.
TEST_P(RouteReadTest, Reads) {
    const RouteCase& c = GetParam();
    FakeBoard board;
    auto route = Make(c.keepout, &board);
    const ReadResult r = ReadSection(*route, c.input, c.version);
    if (*c.error) {
        ASSERT_FALSE(r.ok);
        // The first letter of the expected text picks the method to look for: 'B' for an error
        // from the shared loop reader, anything else for the route class. A new row whose error
        // comes from a third method would need another branch here.
        const char* method =
            *c.error == 'B' ? "BOARD_OUTLINE::readOutlines" : "ROUTE_OUTLINE::readData";
        EXPECT_EQ(FromMethod(r.error, method), WithPosition(c.error, c.input, c.posLine));
        return;
    }
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(route->GetLayers(), c.layers);
    EXPECT_EQ(route->CountLoops(), 1u);
    // An empty rest shows that the closing line was consumed together with the loop.
    EXPECT_EQ(r.rest, "");
}

// A version 2 outline has no layer record and gets LAYER_ALL, while a version 2 keep-out has one.
// Keywords match in any letter case, and text after the layer is ignored, as in "ALL extra". The
// closing line of an outline is stricter than in a place section: ".END_ROUTE_OUTLINE 1" is
// refused. A lone quote as header counts as a quoted name, not as a blank line. A second loop is
// refused at its first record, before any closing line is needed. LOOP is a plain pointer, hence
// the std::string around the first literal.
INSTANTIATE_TEST_SUITE_P(
    Sections, RouteReadTest,
    ::testing::Values(
        RouteCase{"Version3Inner", false, IDF3::VERSION_3,
                  std::string(".ROUTE_OUTLINE ECAD\nINNER\n") + LOOP + ".END_ROUTE_OUTLINE\n", "",
                  "", IDF3::LAYER_INNER},
        RouteCase{"Version2HasNoLayerRecord", false, IDF3::VERSION_2,
                  std::string(".ROUTE_OUTLINE\n") + LOOP + ".END_ROUTE_OUTLINE\n", "", "",
                  IDF3::LAYER_ALL},
        RouteCase{"Version2KeepoutBoth", true, IDF3::VERSION_2,
                  std::string(".ROUTE_KEEPOUT\nboth\n") + LOOP + ".END_ROUTE_KEEPOUT\n", "", "",
                  IDF3::LAYER_BOTH},
        RouteCase{"Version3KeepoutAll", true, IDF3::VERSION_3,
                  std::string(".ROUTE_KEEPOUT MCAD\nALL extra\n") + LOOP + ".end_route_keepout\n",
                  "", "", IDF3::LAYER_ALL},
        RouteCase{"Version2KeepoutAll", true, IDF3::VERSION_2,
                  std::string(".ROUTE_KEEPOUT\nALL\n") + LOOP + ".END_ROUTE_KEEPOUT\n", "", "",
                  IDF3::LAYER_ALL},
        RouteCase{"Version2KeepoutInner", true, IDF3::VERSION_2,
                  std::string(".ROUTE_KEEPOUT\ninner\n") + LOOP + ".END_ROUTE_KEEPOUT\n", "", "",
                  IDF3::LAYER_INNER},
        RouteCase{"QuotedLayers", false, IDF3::VERSION_3,
                  std::string(".ROUTE_OUTLINE ECAD\n\"TOP\"\n") + LOOP,
                  "ROUTE_OUTLINE::readData(): \n* invalid outline: .ROUTE_OUTLINE\n"
                  "* violation: layers specification must not be in quotes\n"
                  "* line: '\"TOP\"'\n* file position: {pos}",
                  "\"TOP\"", IDF3::LAYER_INVALID},
        RouteCase{"UnknownLayers", false, IDF3::VERSION_3,
                  std::string(".ROUTE_OUTLINE ECAD\nSIDE\n") + LOOP,
                  "ROUTE_OUTLINE::readData(): \n* invalid outline: .ROUTE_OUTLINE\n"
                  "* violation: invalid layers specification\n* line: 'SIDE'\n"
                  "* file position: {pos}",
                  "SIDE", IDF3::LAYER_INVALID},
        RouteCase{"NoLayers", false, IDF3::VERSION_3,
                  std::string(".ROUTE_OUTLINE ECAD\n\"TOP\n") + LOOP,
                  "ROUTE_OUTLINE::readData(): \n* invalid outline: .ROUTE_OUTLINE\n"
                  "* violation: no layers specification\n* line: '\"TOP'\n"
                  "* file position: {pos}",
                  "\"TOP", IDF3::LAYER_INVALID},
        RouteCase{"CommentForLayers", true, IDF3::VERSION_3, ".ROUTE_KEEPOUT ECAD\n#TOP\n",
                  "ROUTE_OUTLINE::readData(): \n* invalid outline: .ROUTE_KEEPOUT\n"
                  "* violation: comment within a section\n* line: 'TOP'\n"
                  "* file position: {pos}",
                  "#TOP", IDF3::LAYER_INVALID},
        RouteCase{"PrematureEnd", true, IDF3::VERSION_3, ".ROUTE_KEEPOUT ECAD\n",
                  "ROUTE_OUTLINE::readData(): \n* invalid outline: .ROUTE_KEEPOUT\n"
                  "* violation: premature end\n* file position: {pos}",
                  "", IDF3::LAYER_INVALID},
        RouteCase{"BlankHeader", false, IDF3::VERSION_3, "\"\n",
                  "ROUTE_OUTLINE::readData(): \n* invalid outline: .ROUTE_OUTLINE\n"
                  "* violation: section names must not be in quotes\n* line: '\"'\n"
                  "* file position: {pos}",
                  "", IDF3::LAYER_INVALID},
        RouteCase{
            "KeepoutKeywordForRouteOutline", false, IDF3::VERSION_3, ".ROUTE_KEEPOUT ECAD\nTOP\n",
            "ROUTE_OUTLINE::readData(): \n* BUG: not a ROUTE outline", "", IDF3::LAYER_INVALID},
        RouteCase{"OutlineKeywordForKeepout", true, IDF3::VERSION_3, ".ROUTE_OUTLINE ECAD\nTOP\n",
                  "ROUTE_OUTLINE::readData(): \n* BUG: not a ROUTE KEEPOUT outline", "",
                  IDF3::LAYER_INVALID},
        RouteCase{"ClosingLineWithMoreText", false, IDF3::VERSION_3,
                  std::string(".ROUTE_OUTLINE ECAD\nTOP\n") + LOOP + ".END_ROUTE_OUTLINE 1\n",
                  "ROUTE_OUTLINE::readData(): \n* invalid outline: .ROUTE_OUTLINE\n"
                  "* violation: no .END_ROUTE_OUTLINE found\n* file position: {pos}",
                  ".END_ROUTE_OUTLINE 1", IDF3::LAYER_INVALID},
        RouteCase{"KeepoutClosedAsOutline", true, IDF3::VERSION_3,
                  std::string(".ROUTE_KEEPOUT ECAD\nTOP\n") + LOOP + ".END_ROUTE_OUTLINE\n",
                  "ROUTE_OUTLINE::readData(): \n* invalid outline: .ROUTE_KEEPOUT\n"
                  "* violation: no .END_ROUTE_KEEPOUT found\n* file position: {pos}",
                  ".END_ROUTE_OUTLINE", IDF3::LAYER_INVALID},
        RouteCase{"TwoLoops", false, IDF3::VERSION_3,
                  std::string(".ROUTE_OUTLINE ECAD\nTOP\n") + LOOP + "1 1 1 0\n",
                  "BOARD_OUTLINE::readOutlines(): \n* invalid outline: .ROUTE_OUTLINE section "
                  "may only have one outline\n* line: '1 1 1 0'\n* file position: {pos}",
                  "1 1 1 0", IDF3::LAYER_INVALID}),
    CaseName());

TEST(RouteRead, BlankHeaderLineIsAPlainError) {
    FakeBoard board;
    ROUTE_OUTLINE route(&board);
    std::istringstream in("TOP\n");
    try {
        // Two spaces count as blank too. The stream holds a valid layer line, so the header
        // argument alone is at fault.
        route.readData(in, "  ", IDF3::VERSION_3);
        FAIL() << "no error";
    } catch (const std::exception& e) {
        EXPECT_EQ(FromMethod(e.what(), "ROUTE_OUTLINE::readData"),
                  "ROUTE_OUTLINE::readData(): \n* BUG: invalid invocation; blank header line");
    }
}

TEST(RouteRead, UnknownLayerWarnsThroughTheLayerParser) {
    FakeBoard board;
    ROUTE_OUTLINE route(&board);
    // The input ends at the bad layer because the read stops there. The error itself is matched in
    // the table; this test looks at the warning that comes before it.
    const ReadResult r = ReadSection(route, ".ROUTE_OUTLINE ECAD\nSIDE\n", IDF3::VERSION_3);
    EXPECT_NE(r.warnings.find("unrecognized IDF LAYER: 'SIDE'"), std::string::npos);
}

TEST(RouteOutline, ConstructionSettersAndClear) {
    FakeBoard board;
    ROUTE_KO_OUTLINE keepout(&board);
    EXPECT_EQ(keepout.GetOutlineType(), IDF3::OUTLINE_ROUTE_KEEPOUT);
    EXPECT_TRUE(keepout.IsSingleLoop());
    EXPECT_EQ(keepout.GetLayers(), IDF3::LAYER_INVALID);
    // Any value is stored; the writer judges it.
    EXPECT_TRUE(keepout.SetLayers(static_cast<IDF3::LAYER_KIND>(7)));
    EXPECT_EQ(keepout.GetLayers(), 7);
    // Clear() brings even an out-of-range value back to LAYER_INVALID, the state after
    // construction.
    EXPECT_TRUE(keepout.Clear());
    EXPECT_EQ(keepout.GetLayers(), IDF3::LAYER_INVALID);

    // An outline without a parent can be built, but the setter refuses to change it and the layers
    // stay unset.
    ROUTE_OUTLINE orphan(nullptr);
    EXPECT_FALSE(orphan.SetLayers(IDF3::LAYER_TOP));
    EXPECT_EQ(orphan.GetLayers(), IDF3::LAYER_INVALID);
}

TEST(RouteOutline, OwnedByTheOtherSideRefusesChanges) {
    // A mechanical board holding an ECAD section: reading it works, changing it afterwards does
    // not.
    FakeBoard board(IDF3::CAD_MECHANICAL);
    ROUTE_OUTLINE route(&board);
    ASSERT_TRUE(
        ReadSection(route,
                    std::string(".ROUTE_OUTLINE ECAD\nTOP\n") + LOOP + ".END_ROUTE_OUTLINE\n",
                    IDF3::VERSION_3)
            .ok);
    EXPECT_FALSE(route.SetLayers(IDF3::LAYER_BOTTOM));
    EXPECT_FALSE(route.Clear());
    EXPECT_EQ(route.GetLayers(), IDF3::LAYER_TOP);
    // The refused Clear() must not have removed anything, so the loop is still there along with
    // the layer.
    EXPECT_EQ(route.CountLoops(), 1u);
    // The message names both sides of the conflict. Searching for this part leaves the start of
    // the text open.
    EXPECT_NE(route.GetError().find("* ownership violation; CAD type is MCAD while outline owner "
                                    "is ECAD\n* outline type: .ROUTE_OUTLINE"),
              std::string::npos);
}

TEST(RouteWrite, WritesTheLayerRecordInEveryVersion) {
    FakeBoard board;
    ROUTE_OUTLINE route(&board);
    // This version 2 source names neither a layer nor an owner, so both have to be supplied by the
    // time it is written: ALL and UNOWNED.
    ASSERT_TRUE(ReadSection(route, std::string(".ROUTE_OUTLINE\n") + LOOP + ".END_ROUTE_OUTLINE\n",
                            IDF3::VERSION_2)
                    .ok);
    route.AppendComment("routing area");
    std::string text;
    ASSERT_EQ(WriteSection(route, text), "");
    // The whole text is compared, which fixes the order: comment, header, layer, loop, closing
    // line and a blank line that ends the section. Coordinates in millimetres get five decimals,
    // so 10 becomes 10.00000, while a straight edge keeps its angle as a bare 0.
    EXPECT_EQ(text,
              "# routing area\n.ROUTE_OUTLINE UNOWNED\nALL\n0 0.00000 0.00000 0\n"
              "0 10.00000 0.00000 0\n0 10.00000 10.00000 0\n0 0.00000 10.00000 0\n"
              "0 0.00000 0.00000 0\n.END_ROUTE_OUTLINE\n\n");
}

TEST(RouteWrite, UnsetLayersWriteNothing) {
    FakeBoard board;
    ROUTE_OUTLINE route(&board);
    ASSERT_TRUE(ReadSection(route, std::string(".ROUTE_OUTLINE\n") + LOOP + ".END_ROUTE_OUTLINE\n",
                            IDF3::VERSION_2)
                    .ok);
    // The version 2 read has set LAYER_ALL, so the unset state must be put back by hand. The
    // setter accepts it because it does not judge values.
    ASSERT_TRUE(route.SetLayers(IDF3::LAYER_INVALID));
    std::string text;
    EXPECT_EQ(FromMethod(WriteSection(route, text), "ROUTE_OUTLINE::writeData"),
              "ROUTE_OUTLINE::writeData(): layer not specified");
    // This check comes before the header, so the stream stays untouched.
    EXPECT_EQ(text, "");
}

TEST(RouteWrite, LayerOutsideTheKeywordsFailsAfterTheHeader) {
    FakeBoard board;
    ROUTE_KO_OUTLINE route(&board);
    ASSERT_TRUE(
        ReadSection(route,
                    std::string(".ROUTE_KEEPOUT ECAD\nTOP\n") + LOOP + ".END_ROUTE_KEEPOUT\n",
                    IDF3::VERSION_3)
            .ok);
    // 7 is not LAYER_INVALID, so it passes the "not specified" check and fails only when the layer
    // has to be turned into a keyword.
    ASSERT_TRUE(route.SetLayers(static_cast<IDF3::LAYER_KIND>(7)));
    std::string text;
    EXPECT_EQ(FromMethod(WriteSection(route, text), "IDF3::WriteLayersText"),
              "IDF3::WriteLayersText(): invalid IDF layer: 7");
    // By then the header has been written, so a caller that sees this error is left with a section
    // of one line.
    EXPECT_EQ(text, ".ROUTE_KEEPOUT ECAD\n");
}

TEST(RouteWrite, NothingWithoutLoops) {
    FakeBoard board;
    ROUTE_OUTLINE route(&board);
    std::string text;
    // The layers were not set either, yet there is no error: the test for an empty outline comes
    // before the one for layers.
    EXPECT_EQ(WriteSection(route, text), "");
    EXPECT_EQ(text, "");
}

// Version 2 exporters write INNER and ALL on route keep-outs although that version has only
// TOP, BOTTOM and BOTH: the layer is read as written, with one warning naming it.
TEST(RouteKeepout, Version2InnerOrAllWarnsOnceNamingTheLayer) {
    // The two spellings also show that the warning quotes the layer as it stands in the input, so
    // "inner" stays in lower case.
    for (const char* layer : {"ALL", "inner"}) {
        // Adds the layer to any failure message, since both rounds run the same assertions.
        SCOPED_TRACE(layer);
        FakeBoard board;
        ROUTE_KO_OUTLINE keepout(&board);
        const std::string input =
            std::string(".ROUTE_KEEPOUT\n") + layer + "\n" + LOOP + ".END_ROUTE_KEEPOUT\n";
        const ReadResult r = ReadSection(keepout, input, IDF3::VERSION_2);
        ASSERT_TRUE(r.ok) << r.error;
        // Comparing the text through to its end is what proves there is one warning; a second
        // would make it longer. The position is the start of the layer line, which is offset 15
        // after ".ROUTE_KEEPOUT" and its newline.
        EXPECT_EQ(FromMethod(r.warnings, "ROUTE_OUTLINE::readData"),
                  WithPosition(std::string("ROUTE_OUTLINE::readData(): \n* invalid outline: "
                                           ".ROUTE_KEEPOUT\n* WARNING: IDFv2 allows only "
                                           "TOP/BOTTOM/BOTH; layer was '") +
                                   layer + "'; read as written\n* line: '" + layer +
                                   "'\n* file position: {pos}\n",
                               input, std::string(layer) + "\n"));
        // The warning does not stop the read: the loop after the layer line is still taken in.
        EXPECT_EQ(keepout.CountLoops(), 1u);
    }

    // The counterpart: BOTH is allowed in version 2, so the warning text must be completely empty.
    FakeBoard board;
    ROUTE_KO_OUTLINE both(&board);
    const ReadResult r =
        ReadSection(both, std::string(".ROUTE_KEEPOUT\nBOTH\n") + LOOP + ".END_ROUTE_KEEPOUT\n",
                    IDF3::VERSION_2);
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.warnings, "");
}

struct RouteTripCase {
    const char* name;
    bool keepout;
    IDF3::UNIT_KIND unit;
    std::string input;
};

class RouteRoundTripTest : public ::testing::TestWithParam<RouteTripCase> {};

// Unlike the place round trip, this one does not look at the written text, just at what a second
// read makes of it. Layers, owner and geometry all have to survive.
TEST_P(RouteRoundTripTest, ReadsBackTheSameData) {
    const RouteTripCase& c = GetParam();
    FakeBoard board;
    auto first = Make(c.keepout, &board);
    first->SetUnit(c.unit);
    ASSERT_TRUE(ReadSection(*first, c.input, IDF3::VERSION_3).ok);
    std::string text;
    ASSERT_EQ(WriteSection(*first, text), "");
    auto second = Make(c.keepout, &board);
    // Both objects need the same unit, or the coordinates in the text would be scaled differently
    // on the way back.
    second->SetUnit(c.unit);
    const ReadResult r = ReadSection(*second, text, IDF3::VERSION_3);
    ASSERT_TRUE(r.ok) << r.error << "\n" << text;
    EXPECT_EQ(second->GetLayers(), first->GetLayers());
    EXPECT_EQ(second->GetOwner(), first->GetOwner());
    ASSERT_EQ(second->CountLoops(), 1u);
    // The points are compared with a tolerance because they pass through rounded decimal text, and
    // in the thou case through a unit conversion as well.
    EXPECT_TRUE(SameLoop(*first->GetLoops().front(), *second->GetLoops().front(), 2e-3));
}

// The thou row sends the square through the conversion, where a side of 10 is 0.254 mm. The other
// row is a full circle in two records: the centre (5, 5), then the point (7, 5) on the rim, which
// gives a radius of 2. Its angle of -360 has to keep its sign, since that carries the clockwise
// direction.
INSTANTIATE_TEST_SUITE_P(
    Sections, RouteRoundTripTest,
    ::testing::Values(RouteTripCase{"OutlineBottomThou", false, IDF3::UNIT_THOU,
                                    std::string(".ROUTE_OUTLINE MCAD\nBOTTOM\n") + LOOP +
                                        ".END_ROUTE_OUTLINE\n"},
                      RouteTripCase{"KeepoutClockwiseCircle", true, IDF3::UNIT_MM,
                                    ".ROUTE_KEEPOUT ECAD\nINNER\n1 5 5 0\n1 7 5 -360\n"
                                    ".END_ROUTE_KEEPOUT\n"}),
    CaseName());

}  // namespace
