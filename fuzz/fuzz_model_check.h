#pragma once

// Invariants of a board model that ReadFile accepted: the counted references of the
// component outlines match the placements that hold them.

#include <cstdio>
#include <cstdlib>
#include <map>

#include "idf_parser.h"

namespace fuzz {

inline void CheckModel(const IDF3_BOARD& aModel) {
    std::map<const IDF3_COMP_OUTLINE*, int> held;

    for (const auto& [refdes, component] : aModel.GetComponents()) {
        // Filed under its own designator, the generated ones ("U?_2", "NOREFDESn0") included,
        // and placed on one side only.
        if (component->GetRefDes() != refdes) {
            fprintf(stderr, "component %s filed under %s\n", component->GetRefDes().c_str(),
                    refdes.c_str());
            abort();
        }
        if (component->HasPosition() && component->GetSide() != IDF3::LAYER_TOP &&
            component->GetSide() != IDF3::LAYER_BOTTOM) {
            fprintf(stderr, "component %s placed on no side\n", refdes.c_str());
            abort();
        }
        for (const auto& placed : component->GetPlacedOutlines()) {
            if (placed->GetParent() != component.get()) {
                fprintf(stderr, "placement of %s names another component\n", refdes.c_str());
                abort();
            }
            if (placed->GetCompOutline()) ++held[placed->GetCompOutline()];
        }
    }

    for (const auto& [uid, outline] : aModel.GetCompOutlines()) {
        const int count = held.count(outline.get()) ? held[outline.get()] : 0;
        if (outline->GetRefCount() != count) {
            fprintf(stderr, "outline %s counts %d references, %d placements hold it\n", uid.c_str(),
                    outline->GetRefCount(), count);
            abort();
        }
        held.erase(outline.get());
    }

    // Every outline a placement holds is owned by the model.
    if (!held.empty()) {
        fprintf(stderr, "a placement holds an outline the model does not own\n");
        abort();
    }
}

}  // namespace fuzz
