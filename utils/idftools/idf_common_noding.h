#pragma once

// The noding of a pool of loose segments, used by the outline assembly: every line and arc is
// cut where it crosses another and where an end of another lies on it, so that the drawing
// becomes a graph whose edges meet only at their ends.

#include <cstddef>
#include <list>
#include <memory>
#include <unordered_map>
#include <vector>

#include "idf_common.h"
#include "idf_common_assembly.h"

namespace IDF3 {

// Where each piece of a noded pool came from. A source is a drawn segment that was cut (kept
// here, so that it can be put back whole when none of its pieces is used) or a join the
// assembly added; pieces of a source share its number.
struct NODING {
    struct SOURCE {
        std::unique_ptr<IDF_EDGE> original;  // null for a join, which is never put back
        bool join = false;
    };

    // A piece: its source, and the stretch of it, from 0 at the source's start to 1 at its end
    // (round a circle from its rightmost point counter-clockwise, past 1 where it passes it).
    struct PIECE {
        std::size_t source;
        double t0, t1;
    };

    std::vector<SOURCE> sources;
    std::unordered_map<const IDF_EDGE*, PIECE> pieceOf;
    std::size_t crossings = 0;  // cuts made in the last run

    // The number of aEdge's source; a new source when aEdge is not a piece yet.
    std::size_t Adopt(const IDF_EDGE* aEdge, std::unique_ptr<IDF_EDGE> aOriginal, bool aJoin);
    // NONE_SOURCE when aEdge is neither a piece nor a join.
    std::size_t SourceOf(const IDF_EDGE* aEdge) const;
    bool IsJoin(const IDF_EDGE* aEdge) const;
};

constexpr std::size_t NONE_SOURCE = static_cast<std::size_t>(-1);

// The arc from aFrom to aTo sweeping aSweep degrees, a piece of the circle round aCentre (both
// ends on it within the snap): found from its chord, but for an arc of nearly a turn, whose
// chord does not fix the circle, which keeps aCentre; a line when the sweep is too small for
// an arc.
IDF_EDGE ArcPiece(const IDF_COORD& aCentre, const IDF_COORD& aFrom, const IDF_COORD& aTo,
                  double aSweep);

// Cuts the segments of aLines where they cross one another (a full circle too), where an end of
// one lies within SNAP_DIST of another, and so where collinear or co-circular segments overlap;
// each cut segment is replaced, at its place in the pool, by its pieces in its own direction.
// False, with the pool unchanged, when the pieces would number more than aMaxSegments.
bool NodeSegments(std::list<std::unique_ptr<IDF_EDGE>>& aLines, NODING& aNoding,
                  std::size_t aMaxSegments);

}  // namespace IDF3
