// Splines, block definitions and the inserts that place them.
#include <algorithm>
#include <cmath>

#include "plane_geometry.h"
#include "tracelift.h"

namespace {

// Bit in the spline's flags that marks it closed. placeSpline tests it only for a curve drawn
// through fit points.
constexpr int SPLINE_CLOSED = 1;

// Knots a writer left out or got wrong: clamped at both ends, even in between.
std::vector<double> ClampedKnots(std::size_t aControls, int aDegree) {
    // The caller must pass more controls than the degree, or the unsigned subtraction wraps. The
    // result holds controls + degree + 1 knots: 5 controls of degree 3 give inner = 2 and the nine
    // knots 0 0 0 0 1 2 2 2 2.
    std::vector<double> knots;
    const std::size_t inner = aControls - static_cast<std::size_t>(aDegree);

    for (int i = 0; i < aDegree; ++i) knots.push_back(0.0);

    for (std::size_t i = 0; i <= inner; ++i) knots.push_back(static_cast<double>(i));

    for (int i = 0; i < aDegree; ++i) knots.push_back(static_cast<double>(inner));

    return knots;
}

}  // namespace

void TRACELIFT::addSpline(const DL_SplineData& aData) {
    // Spline points are world coordinates.
    PLANE plane = acceptEntity("SPLINE", false);
    // Capped while still unsigned, so that a huge degree cannot turn negative as an int.
    int degree = static_cast<int>(std::min(aData.degree, 64u));
    int flags = aData.flags;
    IDF_COORD start(aData.tangentStartX, aData.tangentStartY);
    IDF_COORD end(aData.tangentEndX, aData.tangentEndY);

    // A spline left out is delivered too: its action clears the state and leaves open false, which
    // makes the points and knots that follow it fall away.
    deliver(plane == PLANE_OTHER ? nullptr : "SPLINE",
            [plane, degree, flags, start, end](TRACELIFT& aT) {
                aT.spline = SPLINE_STATE();
                aT.spline.open = plane != PLANE_OTHER;
                aT.spline.degree = degree;
                aT.spline.flags = flags;
                aT.spline.startTangent = start;
                aT.spline.endTangent = end;
            });
}

void TRACELIFT::addControlPoint(const DL_ControlPointData& aData) {
    // open is tested when the action runs, not when it is read, so each replay of a block gathers
    // the points afresh into the state its own spline action has just reset.
    deliver(nullptr, [aData](TRACELIFT& aT) {
        if (aT.spline.open) aT.spline.control.push_back({aData.x, aData.y, aData.w});
    });
}

void TRACELIFT::addFitPoint(const DL_FitPointData& aData) {
    deliver(nullptr, [aData](TRACELIFT& aT) {
        if (aT.spline.open) aT.spline.fit.emplace_back(aData.x, aData.y);
    });
}

void TRACELIFT::addKnot(const DL_KnotData& aData) {
    deliver(nullptr, [aData](TRACELIFT& aT) {
        if (aT.spline.open) aT.spline.knots.push_back(aData.k);
    });
}

void TRACELIFT::placeSpline(const SPLINE_STATE& aSpline) {
    tracelift::PLACEMENT map = entityMap(PLANE_NORMAL);
    std::vector<IDF_COORD> points;

    // Control points take precedence; fit points count only when there are none.
    if (!aSpline.control.empty()) {
        // A spline is carried by an affine map with its control points.
        std::vector<tracelift::SPLINE_POINT> control;

        for (const tracelift::SPLINE_POINT& c : aSpline.control) {
            IDF_COORD p = map.Apply(c.x, c.y);
            control.push_back({p.x, p.y, c.w});
        }

        std::vector<double> knots = aSpline.knots;
        const std::size_t wanted = control.size() + static_cast<std::size_t>(aSpline.degree) + 1;

        // Only a wrong number of knots is replaced: 4 controls of degree 3 want 8. Too few
        // controls or a degree of 0 keep the knots as they are, and FlattenSpline then returns no
        // points.
        if (knots.size() != wanted && aSpline.degree >= 1 &&
            control.size() > static_cast<std::size_t>(aSpline.degree)) {
            knots = ClampedKnots(control.size(), aSpline.degree);
        }

        points = tracelift::FlattenSpline(aSpline.degree, control, knots);
    } else {
        std::vector<IDF_COORD> fit;

        for (const IDF_COORD& p : aSpline.fit) fit.push_back(map.Apply(p.x, p.y));

        // Tangents are directions: the map without its shift.
        points = tracelift::FlattenFitPoints(
            fit, (aSpline.flags & SPLINE_CLOSED) != 0,
            map.ApplyLinear(aSpline.startTangent.x, aSpline.startTangent.y),
            map.ApplyLinear(aSpline.endTangent.x, aSpline.endTangent.y));
    }

    // The flatteners return an empty list for input they refuse, such as decreasing knots or
    // weights that are not positive.
    if (points.size() < 2) {
        ignore("SPLINE", "no curve");
        return;
    }

    appendPoints(points);
}

void TRACELIFT::addBlock(const DL_BlockData& aData) {
    // A definition opened inside another only raises the depth; defining stays on the outer block
    // until the matching endBlock.
    if (++blockDepth > 1) return;

    // A second definition of a name replaces the first, as the last one read is the one used.
    BLOCK& block = blocks[aData.name];
    block = BLOCK();
    block.baseX = std::isfinite(aData.bpx) ? aData.bpx : 0.0;
    block.baseY = std::isfinite(aData.bpy) ? aData.bpy : 0.0;
    // The pointer stays valid while further blocks are added, since a std::map does not move its
    // elements.
    defining = &block;
}

void TRACELIFT::endBlock() {
    if (blockDepth > 0 && --blockDepth == 0) defining = nullptr;
}

void TRACELIFT::addInsert(const DL_InsertData& aData) {
    PLANE plane = acceptEntity("INSERT", true);

    // acceptEntity has already counted it.
    if (plane == PLANE_OTHER) return;

    deliver("INSERT", [aData, plane](TRACELIFT& aT) { aT.placeInsert(aData, plane); });
}

void TRACELIFT::placeInsert(const DL_InsertData& aData, PLANE aPlane) {
    auto found = blocks.find(aData.name);

    if (found == blocks.end()) {
        // Drawn before its definition: placed once the whole drawing is read.
        if (!finished && insertStack.empty()) {
            pendingInserts.emplace_back(aData, aPlane);
            return;
        }

        ignore("INSERT", "block not defined");
        return;
    }

    if (!tracelift::AllFinite(
            {aData.ipx, aData.ipy, aData.sx, aData.sy, aData.angle, aData.colSp, aData.rowSp}) ||
        aData.sx == 0.0 || aData.sy == 0.0) {
        ignore("INSERT", "invalid numbers");
        return;
    }

    // The stack names every block now being placed, so this also stops a longer cycle, such as A
    // inserting B inserting A.
    if (std::find(insertStack.begin(), insertStack.end(), aData.name) != insertStack.end()) {
        ignore("INSERT", "block inserts itself");
        return;
    }

    if (insertStack.size() >= static_cast<std::size_t>(MAX_BLOCK_DEPTH)) {
        ignore("INSERT", "blocks nested deeper than 16");
        return;
    }

    BLOCK& block = found->second;
    // Set before any copy is placed: FinishDrawing then does not count this block's entities as
    // left out, even if a limit stops the copies.
    block.inserted = true;

    const double a = plane::DegreesToRadians(aData.angle);
    const double c = std::cos(a);
    const double s = std::sin(a);
    // Zero or negative counts mean a single column or row.
    const int columns = std::max(1, aData.cols);
    const int rows = std::max(1, aData.rows);
    const tracelift::PLACEMENT outer = placement;
    const tracelift::PLACEMENT plane = planeMap(aPlane);

    for (int row = 0; row < rows; ++row) {
        for (int column = 0; column < columns; ++column) {
            // Past the drawing's budget it is refused as a whole: nothing more to place.
            if (overBudget) return;

            // The count runs over the whole drawing, nested inserts included, which bounds arrays
            // that multiply through the levels. An insert cut short here is counted once, not per
            // missing copy.
            if (placedCopies >= MAX_PLACED_COPIES) {
                ignore("INSERT", "too many copies placed");
                return;
            }

            ++placedCopies;

            // Base point to the insertion point, scaled, turned, then moved along the array's
            // turned axes.
            tracelift::PLACEMENT copy;
            copy.xx = c * aData.sx;
            copy.xy = -s * aData.sy;
            copy.yx = s * aData.sx;
            copy.yy = c * aData.sy;
            double ox = column * aData.colSp;
            double oy = row * aData.rowSp;
            // The last term takes the base point to the insertion point. Scale 2, angle 90, base
            // (1, 0) and insertion (10, 0) give a shift of (10, -2), and the base lands on (10,
            // 0). Array spacing is turned but not scaled.
            copy.dx = aData.ipx + c * ox - s * oy - (copy.xx * block.baseX + copy.xy * block.baseY);
            copy.dy = aData.ipy + s * ox + c * oy - (copy.yx * block.baseX + copy.yy * block.baseY);

            // Applied from the right: the copy, then the insert's own plane, then the enclosing
            // insert. Nested inserts read this as their outer map and put it back when done.
            placement = outer.After(plane.After(copy));
            insertStack.push_back(aData.name);

            for (const ACTION& action : block.actions) action(*this);

            insertStack.pop_back();
            placement = outer;
        }
    }
}

void TRACELIFT::FinishDrawing() {
    if (finished) return;

    // Set first, because placeInsert reads it: a block still unknown is now counted instead of
    // queued again.
    finished = true;

    if (spline.open) placeEnd();

    // Must precede the count below, since placing these inserts marks their blocks, and those
    // nested in them, as inserted.
    for (const auto& pending : pendingInserts) placeInsert(pending.first, pending.second);

    pendingInserts.clear();

    for (const auto& entry : blocks) {
        if (entry.second.inserted) continue;

        for (const std::string& kind : entry.second.kinds) {
            ignore(kind.c_str(), "inside a block definition");
        }
    }
}
