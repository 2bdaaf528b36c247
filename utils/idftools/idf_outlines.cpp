#include "idf_outlines.h"

#include <iostream>

#include "idf_error.h"

namespace IDF3 {

std::string OutlineKindText(IDF3::OUTLINE_KIND aOutlineType) {
    switch (aOutlineType) {
    case OUTLINE_BOARD: return ".BOARD_OUTLINE";
    case OUTLINE_OTHER: return ".OTHER_OUTLINE";
    case OUTLINE_PLACE: return ".PLACEMENT_OUTLINE";
    case OUTLINE_ROUTE: return ".ROUTE_OUTLINE";
    case OUTLINE_PLACE_KEEPOUT: return ".PLACE_KEEPOUT";
    case OUTLINE_ROUTE_KEEPOUT: return ".ROUTE_KEEPOUT";
    case OUTLINE_VIA_KEEPOUT: return ".VIA_KEEPOUT";
    case OUTLINE_PLACE_REGION: return ".PLACE_REGION";
    case OUTLINE_COMPONENT: return "COMPONENT OUTLINE";
    }
    return Compose("[INVALID OUTLINE TYPE VALUE]:", static_cast<int>(aOutlineType));
}

}  // namespace IDF3
