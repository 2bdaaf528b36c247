// Components: setters and the ownership rule, and how the board files components and holes.

#include <gtest/gtest.h>

#include <functional>

#include "idf_parser_util.h"

using namespace parser_test;

namespace {

// Sets refKind as well as refDes, since a default hole is REF_NOREFDES and the board would file it
// under "NOREFDES" whatever its designator. An empty aRefDes is accepted here; the refusal table
// relies on that.
std::unique_ptr<IDF_DRILL_DATA> Hole(const std::string& aRefDes) {
    auto hole = std::make_unique<IDF_DRILL_DATA>();
    hole->refKind = IDF3::REF_COMPONENT;
    hole->refDes = aRefDes;
    hole->diameter = 0.8;
    return hole;
}

// LAYER_BOTH serves only to provoke an error. The component is declared after the board it points
// to, so it is destroyed first.
TEST(Component, StoredErrorTextHasNoLeadingStar) {
    IDF3_BOARD board(IDF3::CAD_ELECTRICAL);
    IDF3_COMPONENT component(&board);
    ASSERT_FALSE(component.SetPosition(0, 0, 0, IDF3::LAYER_BOTH));

    // "<source file>:<line>:IDF3_COMPONENT::SetPosition():\n..."
    const std::string& error = component.GetError();
    // With start position 0, rfind can match only at the very beginning, so this is a prefix test:
    // 0 means the text starts with "* ", and a star further on gives npos and passes.
    EXPECT_NE(error.rfind("* ", 0), 0u) << error;
    EXPECT_NE(error.find(".cpp:"), std::string::npos) << error;
    EXPECT_NE(error.find(":IDF3_COMPONENT::SetPosition():\n"), std::string::npos) << error;
}

// One refused call per row. The lambda gets a fresh component from the test body, so rows cannot
// influence each other.
struct SetterCase {
    const char* name;
    std::function<bool(IDF3_COMPONENT&)> call;
    const char* errorEnd;  // the text the error must end with
};

class ComponentSetterRefused : public testing::TestWithParam<SetterCase> {};

// Only the end of the error is compared, because it starts with a source file and line number that
// shift whenever the implementation is edited.
TEST_P(ComponentSetterRefused, WithItsText) {
    IDF3_BOARD board(IDF3::CAD_ELECTRICAL);
    IDF3_COMPONENT component(&board);
    EXPECT_FALSE(GetParam().call(component));

    const std::string& error = component.GetError();
    const std::string end = GetParam().errorEnd;
    // Must stop the test, not just record a failure: if the error were shorter than the expected
    // end, the unsigned subtraction below would wrap and substr would throw std::out_of_range.
    ASSERT_GE(error.size(), end.size()) << error;
    EXPECT_EQ(error.substr(error.size() - end.size()), end) << error;
}

// The texts are matched to the character, including whether one or two newlines follow the method
// name. "panel" in lower case shows that the reserved word is not matched by its upper-case
// spelling alone. Two rows also fix numeric enum values, 5 for LAYER_INVALID and 4 for
// PLACEMENT_INVALID, so reordering those enums breaks them.
const SetterCase REFUSALS[] = {
    {"EmptyRefDes", [](IDF3_COMPONENT& c) { return c.SetRefDes(""); },
     ":IDF3_COMPONENT::SetRefDes(): invalid RefDes (empty)"},
    {"PanelRefDes", [](IDF3_COMPONENT& c) { return c.SetRefDes("panel"); },
     ":IDF3_COMPONENT::SetRefDes():\n* BUG: PANEL is a reserved designator and may not be used by "
     "components"},
    {"BothSides", [](IDF3_COMPONENT& c) { return c.SetPosition(1, 2, 3, IDF3::LAYER_BOTH); },
     ":IDF3_COMPONENT::SetPosition():\n\n* invalid side (must be TOP or BOTTOM only): BOTH"},
    {"InvalidSide", [](IDF3_COMPONENT& c) { return c.SetPosition(1, 2, 3, IDF3::LAYER_INVALID); },
     ":IDF3_COMPONENT::SetPosition():\n\n* invalid side (must be TOP or BOTTOM only): [INVALID "
     "LAYER VALUE]:5"},
    {"PlacementInvalid", [](IDF3_COMPONENT& c) { return c.SetPlacement(IDF3::PLACEMENT_INVALID); },
     ":IDF3_COMPONENT::SetPlacement():\n\n* invalid PLACEMENT value (4)"},
    {"NullOutlineData", [](IDF3_COMPONENT& c) { return c.AddOutlineData(nullptr); },
     ":IDF3_COMPONENT::AddOutlineData(): invalid aComponentOutline (nullptr)"},
};

INSTANTIATE_TEST_SUITE_P(Setters, ComponentSetterRefused, testing::ValuesIn(REFUSALS), CaseName());

TEST(Component, PositionIsSetOnce) {
    IDF3_BOARD board(IDF3::CAD_ELECTRICAL);
    IDF3_COMPONENT component(&board);
    ASSERT_TRUE(component.SetPosition(1, 2, 30, IDF3::LAYER_TOP));
    // The second call is turned down silently: it returns false but leaves the error empty, so a
    // caller has only the return value to go by. The values read back below are still 1, 2, 30 and
    // TOP from the first call.
    EXPECT_FALSE(component.SetPosition(5, 6, 70, IDF3::LAYER_BOTTOM));
    EXPECT_EQ(component.GetError(), "");

    double x, y, angle;
    IDF3::LAYER_KIND side;
    ASSERT_TRUE(component.GetPosition(x, y, angle, side));
    EXPECT_EQ(x, 1.0);
    EXPECT_EQ(y, 2.0);
    EXPECT_EQ(angle, 30.0);
    EXPECT_EQ(side, IDF3::LAYER_TOP);
}

TEST(Component, WithoutPositionReportsNone) {
    IDF3_BOARD board(IDF3::CAD_ELECTRICAL);
    IDF3_COMPONENT component(&board);
    // Starts from values that differ from the expected ones, so the zeros and LAYER_INVALID below
    // prove that GetPosition writes its outputs even when it returns false.
    double x = 9, y = 9, angle = 9;
    IDF3::LAYER_KIND side = IDF3::LAYER_TOP;
    EXPECT_FALSE(component.GetPosition(x, y, angle, side));
    EXPECT_EQ(x, 0.0);
    EXPECT_EQ(y, 0.0);
    EXPECT_EQ(angle, 0.0);
    EXPECT_EQ(side, IDF3::LAYER_INVALID);
}

// "R1" is an acceptable designator, so the refusal comes from the missing board alone. The board
// carries the CAD type, without which ownership cannot be judged.
TEST(Component, WithoutParentRefusesChanges) {
    IDF3_COMPONENT component(nullptr);
    EXPECT_FALSE(component.SetRefDes("R1"));
    const std::string& error = component.GetError();
    EXPECT_NE(error.find(":IDF3_COMPONENT::SetRefDes():\n\n* BUG: parent not set"),
              std::string::npos)
        << error;
}

struct OwnershipCase {
    const char* name;
    IDF3::CAD_KIND cad;
    IDF3::PLACEMENT_KIND status;
    bool allowed;
};

class ComponentOwnership : public testing::TestWithParam<OwnershipCase> {};

// The first SetPlacement succeeds for every row because a new component does not yet have the
// status under test. From then on that status decides. SetPlacement(PLACED) comes last since,
// where allowed, it replaces the status the other two setters are to be judged by.
TEST_P(ComponentOwnership, DecidesEverySetter) {
    IDF3_BOARD board(GetParam().cad);
    IDF3_COMPONENT component(&board);
    ASSERT_TRUE(component.SetPlacement(GetParam().status));  // judged by the status before

    EXPECT_EQ(component.SetRefDes("U1"), GetParam().allowed);
    EXPECT_EQ(component.SetPosition(1, 1, 0, IDF3::LAYER_TOP), GetParam().allowed);
    EXPECT_EQ(component.SetPlacement(IDF3::PLACEMENT_PLACED), GetParam().allowed);

    if (!GetParam().allowed) {
        // For the row CAD_ELECTRICAL with PLACEMENT_MCAD this gives "internal CAD type (ECAD)
        // conflicts with PLACEMENT (", then the text of PLACEMENT_MCAD and ")".
        const std::string expected =
            std::string(
                ":IDF3_COMPONENT::checkOwnership():\n\n* ownership violation; internal "
                "CAD type (") +
            (GetParam().cad == IDF3::CAD_ELECTRICAL ? "ECAD" : "MCAD") +
            ") conflicts with PLACEMENT (" + IDF3::PlacementText(GetParam().status) + ")";
        EXPECT_NE(component.GetError().find(expected), std::string::npos) << component.GetError();
        // A refused setter must leave the component as it was: no designator, no position and the
        // old placement.
        EXPECT_EQ(component.GetRefDes(), "");
        EXPECT_FALSE(component.HasPosition());
        EXPECT_EQ(component.GetPlacement(), GetParam().status);
    }
}

// A component owned by one CAD side is locked in the other side's model and open in its own.
// PLACED and UNPLACED name no owner, so they block nothing in the model tried here.
const OwnershipCase OWNERSHIP[] = {
    {"McadInElectricalModel", IDF3::CAD_ELECTRICAL, IDF3::PLACEMENT_MCAD, false},
    {"EcadInElectricalModel", IDF3::CAD_ELECTRICAL, IDF3::PLACEMENT_ECAD, true},
    {"EcadInMechanicalModel", IDF3::CAD_MECHANICAL, IDF3::PLACEMENT_ECAD, false},
    {"McadInMechanicalModel", IDF3::CAD_MECHANICAL, IDF3::PLACEMENT_MCAD, true},
    {"PlacedInElectricalModel", IDF3::CAD_ELECTRICAL, IDF3::PLACEMENT_PLACED, true},
    {"UnplacedInMechanicalModel", IDF3::CAD_MECHANICAL, IDF3::PLACEMENT_UNPLACED, true},
};

INSTANTIATE_TEST_SUITE_P(Rule, ComponentOwnership, testing::ValuesIn(OWNERSHIP), CaseName());

TEST(Component, TakesOnlyItsOwnHoles) {
    IDF3_BOARD board(IDF3::CAD_ELECTRICAL);
    IDF3_COMPONENT component(&board);
    ASSERT_TRUE(component.SetRefDes("U1"));

    auto own = Hole("U1");
    // Taken before the move, which empties own; it later identifies the stored hole as the same
    // object and not a copy.
    IDF_DRILL_DATA* raw = own.get();
    EXPECT_EQ(component.AddDrill(std::move(own)), raw);
    EXPECT_EQ(own, nullptr);

    auto foreign = Hole("U2");
    // std::move only offers the hole. AddDrill takes it over on success and leaves the pointer
    // untouched on refusal. This mismatch is looked for in the captured warnings, not in
    // GetError().
    std::string warnings =
        WarningsOf([&] { EXPECT_EQ(component.AddDrill(std::move(foreign)), nullptr); });
    EXPECT_NE(foreign, nullptr) << "a refused hole stays with the caller";
    EXPECT_NE(warnings.find("IDF3_COMPONENT::AddDrill(): \n* BUG: pushing an incorrect REFDES "
                            "('U2') to component ('U1')\n"),
              std::string::npos)
        << warnings;

    EXPECT_EQ(component.AddDrill(nullptr), nullptr);
    // Neither the foreign hole nor the null one was added. The size check has to stop the test, as
    // front() on an empty container is undefined.
    ASSERT_EQ(component.GetDrills().size(), 1u);
    EXPECT_EQ(component.GetDrills().front().get(), raw);
}

TEST(BoardComponents, DuplicateDesignatorIsRefused) {
    IDF3_BOARD board(IDF3::CAD_ELECTRICAL);
    auto first = std::make_unique<IDF3_COMPONENT>(&board);
    ASSERT_TRUE(first->SetRefDes("R1"));
    IDF3_COMPONENT* stored = first.get();
    ASSERT_TRUE(board.AddComponent(std::move(first)));

    auto second = std::make_unique<IDF3_COMPONENT>(&board);
    ASSERT_TRUE(second->SetRefDes("R1"));
    EXPECT_FALSE(board.AddComponent(std::move(second)));
    EXPECT_NE(second, nullptr) << "the caller keeps a refused component";
    EXPECT_NE(board.GetError().find(":IDF3_BOARD::AddComponent(): \n* duplicate RefDes ('R1')"),
              std::string::npos)
        << board.GetError();
    ASSERT_EQ(board.GetComponents().size(), 1u);
    // The same address as before shows that the first R1 was kept, not replaced by the second.
    EXPECT_EQ(board.GetComponents().at("R1").get(), stored);
}

TEST(BoardComponents, NullComponentIsRefused) {
    IDF3_BOARD board(IDF3::CAD_ELECTRICAL);
    EXPECT_FALSE(board.AddComponent(nullptr));
    EXPECT_NE(board.GetError().find(":IDF3_BOARD::AddComponent(): Invalid component pointer "
                                    "(nullptr)"),
              std::string::npos)
        << board.GetError();
}

TEST(BoardComponents, HoleCreatesItsComponentOnce) {
    IDF3_BOARD board(IDF3::CAD_ELECTRICAL);
    // The first hole makes the board create U7; the second must find that component and join it,
    // giving one component with two holes.
    ASSERT_NE(board.addCompDrill(Hole("U7")), nullptr);
    ASSERT_NE(board.addCompDrill(Hole("U7")), nullptr);

    ASSERT_EQ(board.GetComponents().size(), 1u);
    const IDF3_COMPONENT* u7 = board.GetComponents().at("U7").get();
    EXPECT_EQ(u7->GetRefDes(), "U7");
    EXPECT_EQ(u7->GetDrills().size(), 2u);
    // A component created this way gets the board as its parent, which its setters need, but
    // position and placement stay unset until someone supplies them.
    EXPECT_EQ(u7->GetParent(), &board);
    EXPECT_FALSE(u7->HasPosition());
    EXPECT_EQ(u7->GetPlacement(), IDF3::PLACEMENT_INVALID);
}

// The kind alone selects the "NOREFDES" component; the test gives the hole no designator.
TEST(BoardComponents, HoleOfANoRefDesKindGoesToComponentNoRefDes) {
    IDF3_BOARD board(IDF3::CAD_ELECTRICAL);
    auto hole = std::make_unique<IDF_DRILL_DATA>();  // REF_NOREFDES by default
    ASSERT_NE(board.addCompDrill(std::move(hole)), nullptr);
    EXPECT_EQ(board.GetComponents().count("NOREFDES"), 1u);
}

struct HoleRefusalCase {
    const char* name;
    // A factory instead of a ready hole: GoogleTest copies the parameter values, and a struct
    // holding a unique_ptr could not be copied.
    std::function<std::unique_ptr<IDF_DRILL_DATA>()> hole;
    const char* error;
};

class BoardHoleRefused : public testing::TestWithParam<HoleRefusalCase> {};

TEST_P(BoardHoleRefused, WithItsText) {
    IDF3_BOARD board(IDF3::CAD_ELECTRICAL);
    auto hole = GetParam().hole();
    // Recorded before the call so that one comparison serves all rows: a real hole must still be
    // there afterwards, while the Null row had none to keep.
    const bool hadHole = hole != nullptr;
    EXPECT_EQ(board.addCompDrill(std::move(hole)), nullptr);
    EXPECT_NE(board.GetError().find(GetParam().error), std::string::npos) << board.GetError();
    EXPECT_EQ(hole != nullptr, hadHole) << "a refused hole stays with the caller";
    // Matters most for EmptyDesignator, where the error comes from the component's own SetRefDes:
    // no component without a designator may remain on the board.
    EXPECT_TRUE(board.GetComponents().empty());
}

const HoleRefusalCase HOLE_REFUSALS[] = {
    {"Null", [] { return std::unique_ptr<IDF_DRILL_DATA>(); },
     ":IDF3_BOARD::addCompDrill(): nullptr pointer"},
    {"Panel",
     [] {
         auto hole = std::make_unique<IDF_DRILL_DATA>();
         hole->refKind = IDF3::REF_PANEL;
         return hole;
     },
     ":IDF3_BOARD::addCompDrill():\n* PANEL data not supported"},
    {"EmptyDesignator", [] { return Hole(""); },
     ":IDF3_COMPONENT::SetRefDes(): invalid RefDes (empty)"},
};

INSTANTIATE_TEST_SUITE_P(Holes, BoardHoleRefused, testing::ValuesIn(HOLE_REFUSALS), CaseName());

}  // namespace
