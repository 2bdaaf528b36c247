// What a run tells its user about the scene besides writing it: the drilled holes that fall
// outside the board, and the closing summary.

#include <wx/log.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "idf_parser.h"
#include "slabforge.h"

namespace {

// Arcs of the outline are followed in steps of at most this many degrees; a hole centre
// between an arc and such a chord is a matter of a few micrometres on any real board.
constexpr double ARC_STEP_DEGREES = 5.0;

// Bucket entries allowed per outline edge before the buckets are made coarser: long edges
// would otherwise fill every bucket they cross.
constexpr std::size_t ENTRIES_PER_EDGE = 16;

struct EDGE {
    double x0, y0, x1, y1;
};

// The vertices of a loop, arcs (and a full circle) followed by short chords.
std::vector<IDF_COORD> LoopPolygon(const IDF_OUTLINE& aLoop) {
    std::vector<IDF_COORD> points;

    for (const IDF_EDGE* segment : aLoop) {
        // A full circle's start is its centre in the model; its points lie on the circle.
        const bool circle = segment->IsFullCircle();

        if (!circle) points.push_back(segment->start);

        if (segment->sweep == 0.0) continue;

        const int steps =
            std::max(2, static_cast<int>(std::ceil(std::fabs(segment->sweep) / ARC_STEP_DEGREES)));

        for (int k = circle ? 0 : 1; k < steps; ++k) {
            const double a = (segment->startAngle + segment->sweep * k / steps) * M_PI / 180.0;
            points.push_back(IDF_COORD(segment->centre.x + segment->radius * std::cos(a),
                                       segment->centre.y + segment->radius * std::sin(a)));
        }
    }

    return points;
}

// Point-in-polygon by a ray towards +x, with the edges filed in horizontal bands so that a
// point meets only the few edges of its own band.
class POLYGON_INDEX {
public:
    explicit POLYGON_INDEX(const std::vector<IDF_COORD>& aPoints) {
        const std::size_t n = aPoints.size();

        for (std::size_t i = 0; i < n; ++i) {
            const IDF_COORD& a = aPoints[i];
            const IDF_COORD& b = aPoints[(i + 1) % n];

            // Horizontal edges never cross a horizontal ray under the half-open rule.
            if (a.y != b.y) edges.push_back(EDGE{a.x, a.y, b.x, b.y});
        }

        if (edges.empty()) return;

        yMin = yMax = edges.front().y0;

        for (const EDGE& e : edges) {
            yMin = std::min({yMin, e.y0, e.y1});
            yMax = std::max({yMax, e.y0, e.y1});
        }

        for (std::size_t bands = edges.size(); bands >= 1; bands /= 2) {
            if (fill(bands) || bands == 1) break;
        }
    }

    bool Contains(double aX, double aY) const {
        if (edges.empty() || !(aY >= yMin && aY < yMax)) return false;

        const std::size_t band = bandOf(aY);
        bool inside = false;

        for (std::size_t k = first[band]; k < first[band + 1]; ++k) {
            const EDGE& e = edges[members[k]];

            if ((e.y0 <= aY) == (e.y1 <= aY)) continue;

            const double x = e.x0 + (aY - e.y0) * (e.x1 - e.x0) / (e.y1 - e.y0);

            if (x > aX) inside = !inside;
        }

        return inside;
    }

private:
    // Written so that a coordinate that is not finite lands in a band, never beyond one.
    std::size_t bandOf(double aY) const {
        const double at = (aY - yMin) / (yMax - yMin) * static_cast<double>(bandCount);

        if (!(at > 0.0)) return 0;

        if (at >= static_cast<double>(bandCount)) return bandCount - 1;

        return static_cast<std::size_t>(at);
    }

    // Files every edge in the bands its y range meets; false when that takes too many entries.
    bool fill(std::size_t aBands) {
        bandCount = aBands;
        std::size_t total = 0;

        for (const EDGE& e : edges)
            total += bandOf(std::max(e.y0, e.y1)) - bandOf(std::min(e.y0, e.y1)) + 1;

        if (total > ENTRIES_PER_EDGE * edges.size() && aBands > 1) return false;

        // Entries per band from the differences at each edge's ends, then their running sums.
        std::vector<std::ptrdiff_t> change(aBands + 1, 0);

        for (const EDGE& e : edges) {
            ++change[bandOf(std::min(e.y0, e.y1))];
            --change[bandOf(std::max(e.y0, e.y1)) + 1];
        }

        first.assign(aBands + 1, 0);
        std::ptrdiff_t inBand = 0;

        for (std::size_t b = 0; b < aBands; ++b) {
            inBand += change[b];
            first[b + 1] = first[b] + static_cast<std::size_t>(inBand);
        }

        members.assign(total, 0);
        std::vector<std::size_t> next(first.begin(), first.end() - 1);

        for (std::size_t i = 0; i < edges.size(); ++i) {
            const EDGE& e = edges[i];
            const std::size_t last = bandOf(std::max(e.y0, e.y1));

            for (std::size_t b = bandOf(std::min(e.y0, e.y1)); b <= last; ++b)
                members[next[b]++] = i;
        }

        return true;
    }

    std::vector<EDGE> edges;
    double yMin = 0.0;
    double yMax = 0.0;
    std::size_t bandCount = 1;
    std::vector<std::size_t> first;    // per band, its first entry in members; one past the end
    std::vector<std::size_t> members;  // edge indices, band by band
};

}  // namespace

std::size_t CountHolesOutsideBoard(const IDF3_BOARD& aBoard) {
    const auto& loops = aBoard.GetBoardOutline()->GetLoops();

    if (loops.empty() || !loops.front()) return 0;

    const POLYGON_INDEX outer(LoopPolygon(*loops.front()));
    std::size_t outside = 0;

    auto check = [&](const IDF_DRILL_DATA& aDrill) {
        if (!outer.Contains(aDrill.GetX(), aDrill.GetY())) ++outside;
    };

    for (const std::unique_ptr<IDF_DRILL_DATA>& drill : aBoard.GetBoardHoles()) check(*drill);

    for (const auto& entry : aBoard.GetComponents()) {
        for (const std::unique_ptr<IDF_DRILL_DATA>& drill : entry.second->GetDrills())
            check(*drill);
    }

    return outside;
}

namespace {

// "1 component", "2 components": the summary is read by people.
wxString Counted(std::size_t aCount, const char* aOne, const char* aMany) {
    return wxString::Format("%zu %s", aCount, aCount == 1 ? aOne : aMany);
}

}  // namespace

void LogSceneSummary(const SCENE_SUMMARY& aSummary) {
    wxLogMessage("Scene: %s, %s, %s; %s by the placeholder%s",
                 Counted(aSummary.components, "component", "components"),
                 Counted(aSummary.others, "other outline", "other outlines"),
                 Counted(aSummary.holes, "drilled hole", "drilled holes"),
                 Counted(aSummary.placeholders, "outline replaced", "outlines replaced"),
                 aSummary.leftOut.empty() ? wxString() : "; " + TextForLog(aSummary.leftOut));
}
