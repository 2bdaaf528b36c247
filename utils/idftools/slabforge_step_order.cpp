// The STEP model put in an order of its own: Open CASCADE appends the colour entities of the
// parts in the order of a map keyed by shape address, which changes from run to run. Here they
// follow the parts they colour, so that one board always gives the same file.

#include <Interface_EntityIterator.hxx>
#include <Interface_GeneralLib.hxx>
#include <Interface_GeneralModule.hxx>
#include <Interface_Protocol.hxx>
#include <StepData_StepModel.hxx>
#include <StepRepr_HArray1OfRepresentationItem.hxx>
#include <StepRepr_RepresentationContext.hxx>
#include <StepVisual_MechanicalDesignGeometricPresentationRepresentation.hxx>
#include <StepVisual_StyledItem.hxx>
#include <algorithm>
#include <cstddef>
#include <utility>
#include <vector>

#include "slabforge_step_internal.h"

namespace {

// A presentation's place: the model numbers of its context and of every item it styles, all
// of which the shape transfer numbered in the document's order.
std::vector<int> PresentationKey(const Handle(StepData_StepModel) & aModel,
                                 const Handle(StepRepr_Representation) & aPresentation) {
    std::vector<int> key{aModel->Number(aPresentation->ContextOfItems())};
    for (int i = 1; i <= aPresentation->NbItems(); ++i) {
        Handle(StepVisual_StyledItem) styled =
            Handle(StepVisual_StyledItem)::DownCast(aPresentation->ItemsValue(i));
        key.push_back(styled.IsNull() ? 0 : aModel->Number(styled->Item()));
    }
    return key;
}

// The entities from aFirst on, as adding aRoot with its references lists them: the entity,
// then what it refers to, depth first, each once.
class TAIL_ORDER {
public:
    TAIL_ORDER(const Handle(StepData_StepModel) & aModel, int aFirst)
        : model(aModel),
          first(aFirst),
          taken(aModel->NbEntities() + 1, 0),
          lib(aModel->Protocol()) {}

    void Take(const Handle(Standard_Transient) & aEntity) {
        const int number = model->Number(aEntity);
        if (number < first || taken[number]) return;
        taken[number] = 1;
        order.push_back(aEntity);

        Handle(Interface_GeneralModule) module;
        Standard_Integer caseNumber = 0;
        if (!lib.Select(aEntity, module, caseNumber)) return;
        Interface_EntityIterator shared;
        module->FillShared(model, caseNumber, aEntity, shared);
        for (shared.Start(); shared.More(); shared.Next()) Take(shared.Value());
    }

    // Whatever no presentation reaches keeps its relative place, after them.
    std::vector<Handle(Standard_Transient)> Finish() {
        for (int n = first; n <= model->NbEntities(); ++n) Take(model->Value(n));
        return std::move(order);
    }

private:
    Handle(StepData_StepModel) model;
    int first;
    std::vector<char> taken;
    Interface_GeneralLib lib;
    std::vector<Handle(Standard_Transient)> order;
};

}  // namespace

namespace step {

void OrderPresentations(const Handle(StepData_StepModel) & aModel) {
    const int count = aModel->NbEntities();
    std::vector<Handle(StepRepr_Representation)> presentations;
    int first = 0;
    for (int n = 1; n <= count; ++n) {
        const Handle(Standard_Transient)& entity = aModel->Value(n);
        if (!entity->IsKind(
                STANDARD_TYPE(StepVisual_MechanicalDesignGeometricPresentationRepresentation)))
            continue;
        if (first == 0) first = n;
        presentations.push_back(Handle(StepRepr_Representation)::DownCast(entity));
    }
    if (presentations.size() < 2) return;

    std::vector<std::pair<std::vector<int>, std::size_t>> keys;
    keys.reserve(presentations.size());
    for (std::size_t i = 0; i < presentations.size(); ++i)
        keys.emplace_back(PresentationKey(aModel, presentations[i]), i);
    std::stable_sort(keys.begin(), keys.end(),
                     [](const auto& aA, const auto& aB) { return aA.first < aB.first; });

    TAIL_ORDER tail(aModel, first);
    for (const auto& key : keys) tail.Take(presentations[key.second]);
    const std::vector<Handle(Standard_Transient)> order = tail.Finish();

    // An entity may be in the model once only: every place of the tail is first given a
    // stand-in, then its entity.
    for (int n = first; n <= count; ++n) aModel->ReplaceEntity(n, new Standard_Transient);
    for (std::size_t i = 0; i < order.size(); ++i)
        aModel->ReplaceEntity(first + static_cast<int>(i), order[i]);
}

}  // namespace step
