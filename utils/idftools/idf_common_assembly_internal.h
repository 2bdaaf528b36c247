#pragma once

// The outline assembly's graph, shared by its stages: the drawing as nodes and edges, the walk
// round each group, the joins across gaps. Internal to idf_common; the interface is
// IDF3::AssembleOutline in idf_common.h.

#include <cmath>
#include <cstddef>
#include <limits>
#include <list>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

#include "idf_common.h"
#include "idf_common_assembly.h"
#include "idf_common_noding.h"
#include "plane_geometry.h"

namespace idf_assembly {

using POOL = std::list<std::unique_ptr<IDF_EDGE>>;

// Two tangent directions closer than this (radians) leave a node together; their curvature
// then tells which one is the outer.
constexpr double SAME_DIRECTION = 1e-6;
constexpr std::size_t NONE = std::numeric_limits<std::size_t>::max();
// Gaps are joined up to this width (mm), and this share of the drawing's extent.
constexpr double MAX_GAP = 1.0;
constexpr double MAX_GAP_SHARE = 0.01;
// Two free ends this near along the drawing (in widest gaps) are the overshoots of one corner
// or two marks across one side, not the two sides of a gap: going round a shape takes at least
// twice its extent, a hundred widest gaps.
constexpr double OVERSHOOT_REACH = 20.0;
// The open chains joined into one loop when nothing is closed, the longest first.
constexpr std::size_t MAX_JOINED_CHAINS = 2000;

inline void Reverse(IDF_EDGE& aEdge) {
    std::swap(aEdge.start, aEdge.end);

    if (aEdge.sweep != 0.0) {
        aEdge.sweep = -aEdge.sweep;
        // The arc constructors' truncation, so a reversed arc reads like one built forward.
        aEdge.startAngle = IDF3::TruncatedAngle(aEdge.centre, aEdge.start);
    }
}

inline double Length(const IDF_EDGE& aEdge) {
    if (aEdge.IsStraight())
        return std::hypot(aEdge.end.x - aEdge.start.x, aEdge.end.y - aEdge.start.y);

    return plane::DegreesToRadians(std::fabs(aEdge.sweep)) * aEdge.radius;
}

// Files end points in square cells two snap distances wide: a point that snaps to a node lies
// in the node's cell or in the neighbour on the nearer side, in x and in y.
class NODE_SNAP {
public:
    explicit NODE_SNAP(std::size_t aPoints) { cells.reserve(aPoints); }

    std::size_t Node(const IDF_COORD& aPoint) {
        long long cx = 0;
        long long cy = 0;

        if (!CellOf(aPoint, cx, cy)) {
            // Too far out to file (or not a number): compared with the other such points.
            for (std::size_t node : uncelled) {
                if (Snaps(points[node], aPoint)) return node;
            }

            uncelled.push_back(points.size());
            return add(aPoint);
        }

        std::size_t best = NONE;
        double bestDist = 0.0;
        double fx = aPoint.x / CELL - static_cast<double>(cx);
        double fy = aPoint.y / CELL - static_cast<double>(cy);
        long long nx = fx < 0.5 ? cx - 1 : cx + 1;
        long long ny = fy < 0.5 ? cy - 1 : cy + 1;

        for (long long ix : {cx, nx}) {
            for (long long iy : {cy, ny}) {
                auto found = cells.find(Key(ix, iy));

                if (found == cells.end()) continue;

                for (std::size_t node = found->second; node != NONE; node = nextInCell[node]) {
                    double d = Dist2(points[node], aPoint);

                    if (d <= SNAP_SQ && (best == NONE || d < bestDist)) {
                        best = node;
                        bestDist = d;
                    }
                }
            }
        }

        if (best != NONE) return best;

        std::size_t node = add(aPoint);
        auto inserted = cells.emplace(Key(cx, cy), node);

        if (!inserted.second) {
            nextInCell[node] = inserted.first->second;
            inserted.first->second = node;
        }

        return node;
    }

    const IDF_COORD& Point(std::size_t aNode) const { return points[aNode]; }
    std::size_t Count() const { return points.size(); }

private:
    static constexpr double SNAP_SQ = IDF3::SNAP_DIST * IDF3::SNAP_DIST;
    static constexpr double CELL = 2.0 * IDF3::SNAP_DIST;
    static constexpr double MAX_CELLED = 1e12;

    struct KEY_HASH {
        std::size_t operator()(const std::pair<long long, long long>& aKey) const {
            // splitmix64 of both cell numbers, so that neighbouring cells scatter.
            unsigned long long z =
                static_cast<unsigned long long>(aKey.first) * 0x9E3779B97F4A7C15ULL ^
                static_cast<unsigned long long>(aKey.second);
            z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
            z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
            return static_cast<std::size_t>(z ^ (z >> 31));
        }
    };

    static std::pair<long long, long long> Key(long long aX, long long aY) { return {aX, aY}; }

    static double Dist2(const IDF_COORD& aA, const IDF_COORD& aB) {
        double dx = aA.x - aB.x;
        double dy = aA.y - aB.y;
        return dx * dx + dy * dy;
    }

    static bool Snaps(const IDF_COORD& aA, const IDF_COORD& aB) {
        return Dist2(aA, aB) <= SNAP_SQ || (aA.x == aB.x && aA.y == aB.y);
    }

    static bool CellOf(const IDF_COORD& aPoint, long long& aX, long long& aY) {
        // Written so that NaN is not celled either.
        if (!(std::fabs(aPoint.x) <= MAX_CELLED && std::fabs(aPoint.y) <= MAX_CELLED)) return false;

        aX = static_cast<long long>(std::floor(aPoint.x / CELL));
        aY = static_cast<long long>(std::floor(aPoint.y / CELL));
        return true;
    }

    std::size_t add(const IDF_COORD& aPoint) {
        points.push_back(aPoint);
        nextInCell.push_back(NONE);
        return points.size() - 1;
    }

    std::vector<IDF_COORD> points;
    std::vector<std::size_t> nextInCell;  // the cell's other nodes, a chain from its first
    std::unordered_map<std::pair<long long, long long>, std::size_t, KEY_HASH> cells;
    std::vector<std::size_t> uncelled;
};

// One pool segment as a graph edge between two snapped nodes.
struct GRAPH_EDGE {
    POOL::iterator entry;
    std::size_t node[2];  // of its start and its end
    bool alive = true;
};

// A direction of travel along an edge: edge index * 2, plus 1 against the segment.
using HALF = std::size_t;

struct TANGENT {
    double angle;      // radians
    double curvature;  // + turning left
};

// A closed boundary: half-edges in order, or a full circle from the pool.
struct CANDIDATE {
    std::vector<HALF> halves;
    POOL::iterator circle;
    bool isCircle = false;
    double area = 0.0;
    std::size_t firstOrder = 0;  // earliest pool position among its segments
};

// One segment of the outline being built, in the order and direction the outline runs.
struct BUILD_STEP {
    IDF_EDGE* edge;
    bool reversed;      // the segment runs against the outline
    std::size_t order;  // earliest pool position of what it holds
    POOL::iterator entry;
    std::size_t source;  // its drawn segment in the noding, or IDF3::NONE_SOURCE
};

struct EDGE_KEY;

class ASSEMBLY {
public:
    explicit ASSEMBLY(POOL& aPool) : pool(aPool), snap(2 * aPool.size()) {}

    IDF3::ASSEMBLY_REPORT Run(IDF_OUTLINE& aOutline);

private:
    // The graph of the pool: snapped nodes, an edge per segment drawn, circles as candidates.
    void collect();
    std::vector<EDGE_KEY> fileEdges();
    void dropRepeatedEdges(std::vector<EDGE_KEY>& aKeys);
    void linkNodes();
    // Nodes the pool again (joins may cross the drawing) and forms the graph anew.
    bool renode();
    // The closed boundaries of the graph, into candidates.
    void formLoops();
    // Joins free ends across small gaps; false when none is joined.
    bool joinSmallGaps();
    // Joins the open chains of a graph without loops into one loop; false when there is none.
    bool joinChains(IDF3::ASSEMBLY_REPORT& aReport);
    // Joins the chains' ends (2k and 2k + 1 of chain k, as nodes) into one loop.
    void joinEnds(const std::vector<std::size_t>& aEndNode);
    void addJoin(std::size_t aFrom, std::size_t aTo);
    // Moves the ends of the segments at aNode to aTo.
    void moveEnds(std::size_t aNode, const IDF_COORD& aTo);
    // A path along the drawing from aFrom to aTo no longer than aReach.
    bool connectedWithin(std::size_t aFrom, std::size_t aTo, double aReach) const;
    // Puts back whole the cut segments none of whose pieces is used, and drops unused joins.
    void finish(const IDF_OUTLINE& aOutline);
    void pruneDangling();
    std::vector<std::vector<std::size_t>> groups();
    bool trace(const std::vector<std::size_t>& aGroup, std::vector<CANDIDATE>& aLoops);
    void splitAtRepeatedNodes(const std::vector<HALF>& aWalk, std::vector<CANDIDATE>& aLoops);
    HALF firstHalf(const std::vector<std::size_t>& aGroup) const;
    HALF nextHalf(HALF aArriving) const;
    HALF rightmostLeaving(std::size_t aNode, double aBack, double aBackCurvature,
                          std::size_t aExcludedEdge) const;
    // Per connected group of a forest, its longest path.
    std::vector<CANDIDATE> chains();
    std::size_t farthestNode(std::size_t aFrom, std::vector<double>& aReach,
                             std::vector<HALF>& aVia, std::vector<std::size_t>& aSeen) const;
    std::size_t largestCandidate() const;
    void build(const CANDIDATE& aCandidate, IDF_OUTLINE& aOutline, IDF3::ASSEMBLY_REPORT& aReport);
    void snapToNodes(const CANDIDATE& aCandidate);
    std::vector<BUILD_STEP> stepsOf(const CANDIDATE& aCandidate) const;
    bool pushDrawnCircle(std::size_t aSource, IDF_OUTLINE& aOutline);
    void mergeRuns(std::vector<BUILD_STEP>& aSteps);
    bool continuesRun(const BUILD_STEP& aRun, const BUILD_STEP& aStep) const;
    void growRun(BUILD_STEP& aRun, const BUILD_STEP& aStep);
    void startAtLeftmost(std::vector<BUILD_STEP>& aSteps) const;
    void pushSteps(std::vector<BUILD_STEP>& aSteps, IDF_OUTLINE& aOutline,
                   IDF3::ASSEMBLY_REPORT& aReport);

    const IDF_EDGE& edgeOf(HALF aHalf) const { return **edges[aHalf / 2].entry; }
    std::size_t tail(HALF aHalf) const { return edges[aHalf / 2].node[aHalf % 2]; }
    std::size_t head(HALF aHalf) const { return edges[aHalf / 2].node[1 - aHalf % 2]; }
    // Sweep as travelled along the half-edge.
    double sweepOf(HALF aHalf) const {
        return aHalf % 2 ? -edgeOf(aHalf).sweep : edgeOf(aHalf).sweep;
    }
    TANGENT tangentAt(HALF aHalf, bool aAtHead) const;
    double signedArea(const std::vector<HALF>& aHalves) const;

    POOL& pool;
    IDF3::NODING noding;
    NODE_SNAP snap;
    std::vector<GRAPH_EDGE> edges;
    std::vector<std::vector<HALF>> leaving;  // per node, the half-edges that start there
    std::vector<std::size_t> degree;
    std::vector<std::size_t> orderOf;    // pool position per edge
    std::vector<std::size_t> position;   // per half-edge, its place in the current walk
    std::vector<char> walked;            // per edge, times the current boundary runs along it
    std::vector<std::size_t> nodePlace;  // per node, where the current loop left it
    std::vector<CANDIDATE> candidates;
};

}  // namespace idf_assembly
