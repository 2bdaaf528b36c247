// What a run tells its user about the scene besides writing it: the drilled holes that lie
// wholly outside the board, and the closing summary.

#include <wx/log.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>
#include <vector>

#include "idf_parser.h"
#include "plane_geometry.h"
#include "slabforge.h"

namespace {

// Arcs of the outline are followed in steps of at most this many degrees: the steps' chords
// decide which side of the outline a hole centre lies on (a centre between an arc and its
// chord is a matter of a few micrometres on any real board); the distance of a hole to the
// outline is measured to the arcs themselves.
constexpr double ARC_STEP_DEGREES = 5.0;

// Bucket entries allowed per outline piece before the buckets are made coarser: long pieces
// would otherwise fill every bucket they cross.
constexpr std::size_t ENTRIES_PER_EDGE = 16;

// One step of the outline: the chord a-b, and for a step of an arc the arc itself.
struct PIECE {
    IDF_COORD a, b;
    bool arc = false;
    IDF_COORD centre;
    double radius = 0.0;
    double startAngle = 0.0;  // degrees
    double sweep = 0.0;       // degrees, signed
    double yLow = 0.0;        // the piece's y range, the arc's bulge included
    double yHigh = 0.0;
    double xLow = 0.0;
    double xHigh = 0.0;
};

double Distance(const IDF_COORD& aP, const IDF_COORD& aQ) {
    return std::hypot(aP.x - aQ.x, aP.y - aQ.y);
}

// How far a point is from the piece: the chord for a line, the arc for an arc step.
double DistanceTo(const PIECE& aPiece, const IDF_COORD& aP) {
    if (aPiece.arc) {
        const double angle =
            plane::RadiansToDegrees(std::atan2(aP.y - aPiece.centre.y, aP.x - aPiece.centre.x));
        const double from =
            aPiece.sweep >= 0.0 ? angle - aPiece.startAngle : aPiece.startAngle - angle;
        double along = std::fmod(from, 360.0);

        if (along < 0.0) along += 360.0;

        if (along <= std::fabs(aPiece.sweep))
            return std::fabs(Distance(aP, aPiece.centre) - aPiece.radius);

        return std::min(Distance(aP, aPiece.a), Distance(aP, aPiece.b));
    }

    return plane::DistanceToSegment(aP, aPiece.a, aPiece.b);
}

void SetBounds(PIECE& aPiece) {
    // An arc step bulges past its chord by at most its sagitta.
    const double bulge =
        aPiece.arc ? aPiece.radius * (1.0 - std::cos(aPiece.sweep * M_PI / 360.0)) : 0.0;
    aPiece.xLow = std::min(aPiece.a.x, aPiece.b.x) - bulge;
    aPiece.xHigh = std::max(aPiece.a.x, aPiece.b.x) + bulge;
    aPiece.yLow = std::min(aPiece.a.y, aPiece.b.y) - bulge;
    aPiece.yHigh = std::max(aPiece.a.y, aPiece.b.y) + bulge;
}

// The steps of a loop: its lines, and its arcs (and a full circle) in short steps.
std::vector<PIECE> LoopPieces(const IDF_OUTLINE& aLoop) {
    std::vector<IDF_COORD> points;
    std::vector<PIECE> pieces;  // the arc of the step that starts at each point, if any

    for (const IDF_EDGE* segment : aLoop) {
        // A full circle's start is its centre in the model; its points lie on the circle.
        const bool circle = segment->IsFullCircle();

        if (!circle) {
            points.push_back(segment->start);
            pieces.emplace_back();
        }

        if (segment->sweep == 0.0) continue;

        const int steps =
            std::max(2, static_cast<int>(std::ceil(std::fabs(segment->sweep) / ARC_STEP_DEGREES)));
        const double step = segment->sweep / steps;

        if (!circle) {
            pieces.back().arc = true;
            pieces.back().startAngle = segment->startAngle;
        }

        for (int k = circle ? 0 : 1; k < steps; ++k) {
            const double a = plane::DegreesToRadians(segment->startAngle + step * k);
            const plane::POINT p =
                plane::PointOnCircle(segment->centre.x, segment->centre.y, segment->radius, a);
            points.push_back(IDF_COORD(p.x, p.y));
            pieces.emplace_back();
            pieces.back().arc = true;
            pieces.back().startAngle = segment->startAngle + step * k;
        }

        // Every step of this arc, the first one included, shares its circle.
        for (std::size_t i = pieces.size() - static_cast<std::size_t>(steps); i < pieces.size();
             ++i) {
            pieces[i].centre = segment->centre;
            pieces[i].radius = segment->radius;
            pieces[i].sweep = step;
        }
    }

    const std::size_t n = points.size();

    for (std::size_t i = 0; i < n; ++i) {
        pieces[i].a = points[i];
        pieces[i].b = points[(i + 1) % n];
        SetBounds(pieces[i]);
    }

    return pieces;
}

// Which side of a loop a point lies on, by a ray towards +x over the steps' chords, and how
// near a hole comes to it; the steps are filed in horizontal bands so that a query meets only
// the few steps of its own bands.
class LOOP_INDEX {
public:
    explicit LOOP_INDEX(std::vector<PIECE> aPieces) : pieces(std::move(aPieces)) {
        if (pieces.empty()) return;

        yMin = pieces.front().yLow;
        yMax = pieces.front().yHigh;
        xMin = pieces.front().xLow;
        xMax = pieces.front().xHigh;

        for (const PIECE& p : pieces) {
            yMin = std::min(yMin, p.yLow);
            yMax = std::max(yMax, p.yHigh);
            xMin = std::min(xMin, p.xLow);
            xMax = std::max(xMax, p.xHigh);
        }

        for (std::size_t bands = pieces.size(); bands >= 1; bands /= 2) {
            if (fill(bands) || bands == 1) break;
        }
    }

    bool Contains(double aX, double aY) const {
        if (pieces.empty() || !(aY >= yMin && aY < yMax)) return false;

        const std::size_t band = bandOf(aY);
        bool inside = false;

        for (std::size_t k = first[band]; k < first[band + 1]; ++k) {
            const PIECE& e = pieces[members[k]];

            // Horizontal chords never cross a horizontal ray under the half-open rule.
            if ((e.a.y <= aY) == (e.b.y <= aY)) continue;

            const double x = e.a.x + (aY - e.a.y) * (e.b.x - e.a.x) / (e.b.y - e.a.y);

            if (x > aX) inside = !inside;
        }

        return inside;
    }

    // Whether a disc reaches the loop or its inside: it crosses or touches the loop, or its
    // centre lies inside.
    bool Meets(const IDF_COORD& aCentre, double aRadius) const {
        if (Contains(aCentre.x, aCentre.y)) return true;

        // Written so that a coordinate that is not finite meets nothing.
        if (pieces.empty() || !(aCentre.y + aRadius >= yMin && aCentre.y - aRadius <= yMax &&
                                aCentre.x + aRadius >= xMin && aCentre.x - aRadius <= xMax))
            return false;

        const std::size_t last = bandOf(aCentre.y + aRadius);

        for (std::size_t band = bandOf(aCentre.y - aRadius); band <= last; ++band) {
            for (std::size_t k = first[band]; k < first[band + 1]; ++k) {
                const PIECE& e = pieces[members[k]];

                if (aCentre.x + aRadius < e.xLow || aCentre.x - aRadius > e.xHigh ||
                    aCentre.y + aRadius < e.yLow || aCentre.y - aRadius > e.yHigh)
                    continue;

                if (DistanceTo(e, aCentre) <= aRadius) return true;
            }
        }

        return false;
    }

private:
    // Written so that a coordinate that is not finite lands in a band, never beyond one.
    std::size_t bandOf(double aY) const {
        const double at = (aY - yMin) / (yMax - yMin) * static_cast<double>(bandCount);

        if (!(at > 0.0)) return 0;

        if (at >= static_cast<double>(bandCount)) return bandCount - 1;

        return static_cast<std::size_t>(at);
    }

    // Files every piece in the bands its y range meets; false when that takes too many entries.
    bool fill(std::size_t aBands) {
        bandCount = aBands;
        std::size_t total = 0;

        for (const PIECE& e : pieces) total += bandOf(e.yHigh) - bandOf(e.yLow) + 1;

        if (total > ENTRIES_PER_EDGE * pieces.size() && aBands > 1) return false;

        // Entries per band from the differences at each piece's ends, then their running sums.
        std::vector<std::ptrdiff_t> change(aBands + 1, 0);

        for (const PIECE& e : pieces) {
            ++change[bandOf(e.yLow)];
            --change[bandOf(e.yHigh) + 1];
        }

        first.assign(aBands + 1, 0);
        std::ptrdiff_t inBand = 0;

        for (std::size_t b = 0; b < aBands; ++b) {
            inBand += change[b];
            first[b + 1] = first[b] + static_cast<std::size_t>(inBand);
        }

        members.assign(total, 0);
        std::vector<std::size_t> next(first.begin(), first.end() - 1);

        for (std::size_t i = 0; i < pieces.size(); ++i) {
            const std::size_t last = bandOf(pieces[i].yHigh);

            for (std::size_t b = bandOf(pieces[i].yLow); b <= last; ++b) members[next[b]++] = i;
        }

        return true;
    }

    std::vector<PIECE> pieces;
    double yMin = 0.0;
    double yMax = 0.0;
    double xMin = 0.0;
    double xMax = 0.0;
    std::size_t bandCount = 1;
    std::vector<std::size_t> first;    // per band, its first entry in members; one past the end
    std::vector<std::size_t> members;  // piece indices, band by band
};

}  // namespace

struct BOARD_HOLE_CHECK::INDEX {
    explicit INDEX(const IDF_OUTLINE& aLoop) : outer(LoopPieces(aLoop)) {}
    LOOP_INDEX outer;
};

BOARD_HOLE_CHECK::BOARD_HOLE_CHECK(const IDF3_BOARD& aBoard) {
    const auto& loops = aBoard.GetBoardOutline()->GetLoops();

    if (!loops.empty() && loops.front()) index = std::make_unique<INDEX>(*loops.front());
}

BOARD_HOLE_CHECK::~BOARD_HOLE_CHECK() = default;

bool BOARD_HOLE_CHECK::Reaches(const IDF_DRILL_DATA& aDrill) const {
    // A hole that crosses or touches the outline is cut into the slab's edge: only one wholly
    // outside leaves the slab as it is.
    return !index ||
           index->outer.Meets(IDF_COORD(aDrill.GetX(), aDrill.GetY()), aDrill.GetDiameter() * 0.5);
}

void ForEachDrill(const IDF3_BOARD& aBoard,
                  const std::function<void(const IDF_DRILL_DATA&)>& aVisit) {
    for (const std::unique_ptr<IDF_DRILL_DATA>& drill : aBoard.GetBoardHoles()) aVisit(*drill);

    for (const auto& entry : aBoard.GetComponents()) {
        for (const std::unique_ptr<IDF_DRILL_DATA>& drill : entry.second->GetDrills())
            aVisit(*drill);
    }
}

std::size_t CountHolesOutsideBoard(const IDF3_BOARD& aBoard) {
    if (aBoard.GetBoardOutline()->GetLoops().empty()) return 0;

    const BOARD_HOLE_CHECK board(aBoard);
    std::size_t outside = 0;
    ForEachDrill(aBoard, [&](const IDF_DRILL_DATA& aDrill) {
        if (!board.Reaches(aDrill)) ++outside;
    });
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
