// A placed component and the outlines placed with it: its reference, position, drills and the
// rule of who may change it.

#include <new>

#include "idf_error.h"
#include "idf_parser.h"

// Changes to a component's designator, position and placement status pass one ownership test,
// which weighs the current status against the CAD kind of the board the component points back to,
// so none of them succeeds without a parent. Holes and outline data are appended without that
// test. The board keys its components by designator and routes each hole it is given to the
// matching component, making one when there is none. Objects are handed over by rvalue reference
// and moved only at the point of acceptance, so a refusal leaves them with the caller.
IDF3_COMPONENT::IDF3_COMPONENT(IDF3_BOARD* aParent) : parent(aParent) {}

// Outline data release their references on the outlines, which the board still holds.
IDF3_COMPONENT::~IDF3_COMPONENT() = default;

// Judges by the status held now, not by one about to be set. A success leaves an older error text
// in place. The two arguments serve only to name the calling method and line when the parent is
// missing.
bool IDF3_COMPONENT::checkOwnership(int aSourceLine, const char* aSourceFunc) {
    if (!parent) {
        errormsg = IDF3::StoredErrorTag(__FILE__, aSourceLine, aSourceFunc, false);
        errormsg += "\n* BUG: parent not set";
        return false;
    }

    const IDF3::CAD_KIND cad = parent->GetCadType();

    // A new component starts as PLACEMENT_INVALID, so either CAD kind may fill it in. Only the
    // MCAD and ECAD statuses tie it to one side.
    switch (placement) {
        case IDF3::PLACEMENT_UNPLACED:
        case IDF3::PLACEMENT_PLACED:
        case IDF3::PLACEMENT_INVALID:
            return true;

        case IDF3::PLACEMENT_MCAD:
            if (cad == IDF3::CAD_MECHANICAL) return true;

            errormsg = IDF_STORED_TAG("IDF3_COMPONENT::checkOwnership");
            errormsg +=
                "\n* ownership violation; internal CAD type (ECAD) conflicts with PLACEMENT (";
            errormsg += IDF3::PlacementText(placement) + ")";
            return false;

        case IDF3::PLACEMENT_ECAD:
            if (cad == IDF3::CAD_ELECTRICAL) return true;

            errormsg = IDF_STORED_TAG("IDF3_COMPONENT::checkOwnership");
            errormsg +=
                "\n* ownership violation; internal CAD type (MCAD) conflicts with PLACEMENT (";
            errormsg += IDF3::PlacementText(placement) + ")";
            return false;

        default:
            break;
    }

    errormsg = IDF3::Compose("\n* BUG: unhandled internal placement value (",
                             static_cast<int>(placement), ")");
    return false;
}

bool IDF3_COMPONENT::SetRefDes(const std::string& aRefDes) {
    if (!checkOwnership(__LINE__, "IDF3_COMPONENT::SetRefDes")) return false;

    if (aRefDes.empty()) {
        errormsg = IDF_TAG_STEM("IDF3_COMPONENT::SetRefDes") + "(): invalid RefDes (empty)";
        return false;
    }

    // PANEL marks holes that belong to the board and not to a component, so a component carrying
    // it could not be told from the panel itself.
    if (IDF3::MatchToken("PANEL", aRefDes)) {
        errormsg = IDF_STORED_TAG("IDF3_COMPONENT::SetRefDes");
        errormsg += "* BUG: PANEL is a reserved designator and may not be used by components";
        return false;
    }

    refdes = aRefDes;
    return true;
}

bool IDF3_COMPONENT::SetPosition(double aXpos, double aYpos, double aAngle,
                                 IDF3::LAYER_KIND aLayer) {
    if (!checkOwnership(__LINE__, "IDF3_COMPONENT::SetPosition")) return false;

    // Clearing here is what lets a caller tell the refusals apart: a wrong side leaves a text, a
    // position already set leaves none.
    errormsg.clear();

    if (aLayer != IDF3::LAYER_TOP && aLayer != IDF3::LAYER_BOTTOM) {
        errormsg = IDF_STORED_TAG("IDF3_COMPONENT::SetPosition");
        errormsg += "\n* invalid side (must be TOP or BOTTOM only): " + IDF3::LayerText(aLayer);
        return false;
    }

    if (hasPosition) return false;

    xpos = aXpos;
    ypos = aYpos;
    angle = aAngle;
    layer = aLayer;
    hasPosition = true;
    return true;
}

bool IDF3_COMPONENT::SetPlacement(IDF3::PLACEMENT_KIND aPlacementStatus) {
    // The range test relies on the declaration order of the enumerators, with UNPLACED first and
    // ECAD last among the accepted ones.
    if (aPlacementStatus < IDF3::PLACEMENT_UNPLACED || aPlacementStatus > IDF3::PLACEMENT_ECAD) {
        errormsg = IDF_STORED_TAG("IDF3_COMPONENT::SetPlacement");
        errormsg +=
            IDF3::Compose("\n* invalid PLACEMENT value (", static_cast<int>(aPlacementStatus), ")");
        return false;
    }

    // The old status decides, so a model can give a component away but not take it back. With an
    // electrical board, PLACED to MCAD succeeds; after that SetRefDes, SetPosition and a further
    // SetPlacement all return false.
    if (!checkOwnership(__LINE__, "IDF3_COMPONENT::SetPlacement")) return false;

    placement = aPlacementStatus;
    return true;
}

IDF_DRILL_DATA* IDF3_COMPONENT::AddDrill(std::unique_ptr<IDF_DRILL_DATA>&& aDrilledHole) {
    if (!aDrilledHole) return nullptr;

    if (IDF3::MatchToken("PANEL", refdes)) {
        IDF_WARN("IDF3_COMPONENT::AddDrill",
                 "\n* BUG: PANEL drills not supported at component level\n");
        return nullptr;
    }

    const std::string holeRefDes = aDrilledHole->RefDesText();

    // The comparison is exact, so the hole's text must equal the stored designator character for
    // character.
    if (holeRefDes != refdes) {
        IDF_WARN("IDF3_COMPONENT::AddDrill", "\n* BUG: pushing an incorrect REFDES ('", holeRefDes,
                 "') to component ('", refdes, "')\n");
        return nullptr;
    }

    drills.push_back(std::move(aDrilledHole));
    // The list owns the hole through a pointer, so the returned address stays valid when more
    // holes are added.
    return drills.back().get();
}

bool IDF3_COMPONENT::AddOutlineData(std::unique_ptr<IDF3_COMP_OUTLINE_DATA>&& aComponentOutline) {
    if (!aComponentOutline) {
        errormsg = IDF_TAG_STEM("IDF3_COMPONENT::AddOutlineData") +
                   "(): invalid aComponentOutline (nullptr)";
        return false;
    }

    components.push_back(std::move(aComponentOutline));
    return true;
}

bool IDF3_COMPONENT::GetPosition(double& aXpos, double& aYpos, double& aAngle,
                                 IDF3::LAYER_KIND& aLayer) const {
    errormsg.clear();

    if (!hasPosition) {
        aXpos = 0.0;
        aYpos = 0.0;
        aAngle = 0.0;
        aLayer = IDF3::LAYER_INVALID;
        return false;
    }

    aXpos = xpos;
    aYpos = ypos;
    aAngle = angle;
    aLayer = layer;
    return true;
}

bool IDF3_BOARD::AddComponent(std::unique_ptr<IDF3_COMPONENT>&& aComponent) {
    if (!aComponent) {
        errormsg =
            IDF_TAG_STEM("IDF3_BOARD::AddComponent") + "(): Invalid component pointer (nullptr)";
        return false;
    }

    // This refers to the string inside the component. Moving the owning pointer below does not
    // move the component, so the reference still holds while the map copies it as the key.
    const std::string& refdes = aComponent->GetRefDes();

    // Tested before the emplace, which may empty the pointer passed to it even when the key
    // exists; the caller would then lose the refused component.
    if (components.count(refdes)) {
        errormsg = IDF_TAG_STEM("IDF3_BOARD::AddComponent") + "(): \n* duplicate RefDes ('" +
                   refdes + "')";
        return false;
    }

    components.emplace(refdes, std::move(aComponent));
    return true;
}

// The first hole for U1 creates a component U1 without position or outlines and files it; a second
// hole for U1 finds that same component and joins its list.
IDF_DRILL_DATA* IDF3_BOARD::addCompDrill(std::unique_ptr<IDF_DRILL_DATA>&& aDrilledHole) {
    if (!aDrilledHole) {
        errormsg = IDF_TAG_STEM("IDF3_BOARD::addCompDrill") + "(): nullptr pointer";
        return nullptr;
    }

    const std::string refdes = aDrilledHole->RefDesText();

    if (IDF3::MatchToken("PANEL", refdes)) {
        errormsg = IDF_STORED_TAG("IDF3_BOARD::addCompDrill") + "* PANEL data not supported";
        return nullptr;
    }

    IDF3_COMPONENT* component = nullptr;
    auto it = components.find(refdes);

    if (it != components.end()) {
        component = it->second.get();
    } else {
        try {
            // With this board as parent and no status yet, the new component passes the ownership
            // test for either CAD kind, so SetRefDes can fail only on the designator itself.
            auto created = std::make_unique<IDF3_COMPONENT>(this);

            // A designator a component may not carry (an empty one) is refused here, rather
            // than filing a component without a usable name.
            if (!created->SetRefDes(refdes)) {
                errormsg = created->GetError();
                return nullptr;
            }

            // The raw pointer must be taken before the move on the next line empties the owning
            // one. It stays valid because the map then holds the same object.
            component = created.get();
            components.emplace(refdes, std::move(created));
        } catch (const std::bad_alloc&) {
            errormsg = IDF_STORED_TAG("IDF3_BOARD::addCompDrill") +
                       "* could not create new component object";
            return nullptr;
        }
    }

    IDF_DRILL_DATA* taken = component->AddDrill(std::move(aDrilledHole));

    if (!taken) errormsg = component->GetError();

    return taken;
}
