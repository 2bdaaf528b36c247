#pragma once

// The assembly of a pool of loose segments into the closed outline of largest area, and its
// report of what it left out and the gaps it joined.

#include <cstddef>
#include <list>
#include <memory>
#include <vector>

#include "idf_common.h"

namespace IDF3 {

// End points of the assembly closer than this (mm) are one point.
constexpr double SNAP_DIST = 0.005;

// The noded drawing holds at most this many segments; past that the assembly refuses it.
constexpr std::size_t MAX_NODED_SEGMENTS = 2000000;

// A straight segment the outline holds that the drawing does not: it joins two ends across a
// gap.
struct GAP_JOIN {
    IDF_COORD start;
    IDF_COORD end;
    double length = 0.0;
};

// What the assembly left out, and the gaps it joined.
struct ASSEMBLY_REPORT {
    std::size_t unusedOutlines = 0;  // closed boundaries other than the one built
    bool gapClosed = false;          // nothing was closed: open chains were joined into a loop
    IDF_COORD gapStart;              // the longest such join
    IDF_COORD gapEnd;
    double gapLength = 0.0;
    std::vector<GAP_JOIN> joins;    // every join in the outline, in its order
    std::size_t chainsLeftOut = 0;  // open chains that took no part in the joined loop
    bool tooManyPieces = false;     // the noded drawing would pass MAX_NODED_SEGMENTS
};

// Builds the closed boundary of largest area from a pool of loose segments. The pool is noded
// first: segments are cut where they cross or where an end of another lies on them, and
// overlapping pieces are one. Ends within SNAP_DIST are snapped together, zero-length and
// repeated segments and dangling pieces are left out, and each connected group gives its outer
// boundary. Free ends across gaps no wider than 1 mm and 1% of the drawing's extent are joined by
// straight segments first, nearest first; when nothing is closed even so, the open chains are
// joined into one loop, nearest ends first, whatever the gaps. The loop starts at its leftmost
// segment, in that segment's direction; pieces of one segment that follow each other in it are
// that segment again. Every segment used moves from aLines into aOutline; the rest stay in the
// pool (a cut segment none of whose pieces is used is put back whole). aOutline is empty when
// nothing usable could be built.
ASSEMBLY_REPORT AssembleOutline(std::list<std::unique_ptr<IDF_EDGE>>& aLines,
                                IDF_OUTLINE& aOutline);

}  // namespace IDF3
