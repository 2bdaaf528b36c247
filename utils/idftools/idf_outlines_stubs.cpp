/*
 * Minimal definitions of the outline section classes, enough to construct, query and destroy them.
 * Constructors record the parent and mark side or layers invalid, setters and Clear return false
 * without changing anything, and the read and write methods leave their streams untouched. The
 * ROUTE_OUTLINE and ROUTE_KO_OUTLINE members are also defined in idf_outlines_route.cpp, so a
 * single program can link only one of the two files.
 */
#include "idf_outlines.h"

OTHER_OUTLINE::OTHER_OUTLINE(IDF3_OUTLINE_PARENT* aParent) : side(IDF3::LAYER_INVALID) { parent = aParent; }
OTHER_OUTLINE::~OTHER_OUTLINE() = default;
// The argument is dropped and errormsg is not set, so a caller sees false without a reason.
bool OTHER_OUTLINE::SetOutlineIdentifier(const std::string&) { return false; }
const std::string& OTHER_OUTLINE::GetOutlineIdentifier() const { return uniqueID; }
bool OTHER_OUTLINE::SetSide(IDF3::LAYER_KIND) { return false; }
IDF3::LAYER_KIND OTHER_OUTLINE::GetSide() const { return side; }
bool OTHER_OUTLINE::Clear() { return false; }
// Nothing is consumed: the stream still stands just after the header line when this returns.
void OTHER_OUTLINE::readData(std::istream&, const std::string&, IDF3::FILE_VERSION) {}
void OTHER_OUTLINE::writeData(std::ostream&) {}
VIA_KO_OUTLINE::VIA_KO_OUTLINE(IDF3_OUTLINE_PARENT* aParent) : OTHER_OUTLINE(aParent) {}

// Sets neither outlineType nor single, so both keep what the base class gave them.
ROUTE_OUTLINE::ROUTE_OUTLINE(IDF3_OUTLINE_PARENT* aParent) : layers(IDF3::LAYER_INVALID) { parent = aParent; }
bool ROUTE_OUTLINE::SetLayers(IDF3::LAYER_KIND) { return false; }
IDF3::LAYER_KIND ROUTE_OUTLINE::GetLayers() const { return layers; }
bool ROUTE_OUTLINE::Clear() { return false; }
void ROUTE_OUTLINE::readData(std::istream&, const std::string&, IDF3::FILE_VERSION) {}
void ROUTE_OUTLINE::writeData(std::ostream&) {}
ROUTE_KO_OUTLINE::ROUTE_KO_OUTLINE(IDF3_OUTLINE_PARENT* aParent) : ROUTE_OUTLINE(aParent) {}

PLACE_OUTLINE::PLACE_OUTLINE(IDF3_OUTLINE_PARENT* aParent) : side(IDF3::LAYER_INVALID) { parent = aParent; }
bool PLACE_OUTLINE::SetSide(IDF3::LAYER_KIND) { return false; }
IDF3::LAYER_KIND PLACE_OUTLINE::GetSide() const { return side; }
bool PLACE_OUTLINE::SetMaxHeight(double) { return false; }
// The height comes from thickness, which SetMaxHeight here does not alter.
double PLACE_OUTLINE::GetMaxHeight() const { return thickness; }
bool PLACE_OUTLINE::Clear() { return false; }
void PLACE_OUTLINE::readData(std::istream&, const std::string&, IDF3::FILE_VERSION) {}
void PLACE_OUTLINE::writeData(std::ostream&) {}
PLACE_KO_OUTLINE::PLACE_KO_OUTLINE(IDF3_OUTLINE_PARENT* aParent) : PLACE_OUTLINE(aParent) {}

GROUP_OUTLINE::GROUP_OUTLINE(IDF3_OUTLINE_PARENT* aParent) : side(IDF3::LAYER_INVALID) { parent = aParent; }
GROUP_OUTLINE::~GROUP_OUTLINE() = default;
bool GROUP_OUTLINE::SetSide(IDF3::LAYER_KIND) { return false; }
IDF3::LAYER_KIND GROUP_OUTLINE::GetSide() const { return side; }
bool GROUP_OUTLINE::SetGroupName(std::string) { return false; }
const std::string& GROUP_OUTLINE::GetGroupName() const { return groupName; }
bool GROUP_OUTLINE::Clear() { return false; }
void GROUP_OUTLINE::readData(std::istream&, const std::string&, IDF3::FILE_VERSION) {}
void GROUP_OUTLINE::writeData(std::ostream&) {}

