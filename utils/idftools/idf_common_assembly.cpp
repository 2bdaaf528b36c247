// The outline a drawing means: the drawing noded, end points snapped together, dangling
// pieces left out, the outer boundary of every connected group traced, and the boundary of
// largest area built.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <list>
#include <memory>
#include <tuple>
#include <utility>
#include <vector>

#include "idf_common_assembly_internal.h"
#include "plane_geometry.h"

namespace idf_assembly {

// What tells one graph edge drawn twice (in either direction) from another: its nodes, its
// sweep; and which of the two to keep.
struct EDGE_KEY {
    std::size_t low, high;
    long long sweep;
    double rank;  // the longer drawn segment first
    std::size_t edge;

    bool operator<(const EDGE_KEY& aOther) const {
        return std::tie(low, high, sweep, rank, edge) <
               std::tie(aOther.low, aOther.high, aOther.sweep, aOther.rank, aOther.edge);
    }
};

void ASSEMBLY::collect() {
    snap = NODE_SNAP(2 * pool.size());
    edges.clear();
    orderOf.clear();
    candidates.clear();
    std::vector<EDGE_KEY> keys = fileEdges();
    dropRepeatedEdges(keys);
    linkNodes();
}

// Every pool segment as a graph edge between its snapped ends, or as a candidate when it is a
// full circle; the keys of the edges, to find those drawn twice.
std::vector<EDGE_KEY> ASSEMBLY::fileEdges() {
    std::vector<EDGE_KEY> keys;
    std::size_t order = 0;

    for (auto it = pool.begin(); it != pool.end(); ++it, ++order) {
        IDF_EDGE& edge = **it;

        if (edge.IsFullCircle()) {
            CANDIDATE circle;
            circle.circle = it;
            circle.isCircle = true;
            circle.area = M_PI * edge.radius * edge.radius;
            circle.firstOrder = order;
            candidates.push_back(circle);
            continue;
        }

        std::size_t a = snap.Node(edge.start);
        std::size_t b = snap.Node(edge.end);

        // Zero length once snapped: nothing to walk along.
        if (a == b) continue;

        // Where pieces lie on each other, the one of the longer drawn segment is kept (the
        // outline's side rather than a mark drawn over it); else the first drawn.
        std::size_t source = noding.SourceOf(&edge);
        double rank = source != IDF3::NONE_SOURCE && noding.sources[source].original
                          ? -Length(*noding.sources[source].original)
                          : 0.0;
        double sweep = edge.IsStraight() ? 0.0 : (a < b ? edge.sweep : -edge.sweep);
        keys.push_back(
            {std::min(a, b), std::max(a, b), std::llround(sweep * 100.0), rank, edges.size()});
        edges.push_back({it, {a, b}, true});
        orderOf.push_back(order);
    }

    return keys;
}

// The same line or arc drawn twice, in either direction, is one edge: the others leave the
// graph.
void ASSEMBLY::dropRepeatedEdges(std::vector<EDGE_KEY>& aKeys) {
    std::sort(aKeys.begin(), aKeys.end());

    for (std::size_t i = 1; i < aKeys.size(); ++i) {
        const EDGE_KEY& k = aKeys[i];
        const EDGE_KEY& p = aKeys[i - 1];

        if (k.low == p.low && k.high == p.high && k.sweep == p.sweep) edges[k.edge].alive = false;
    }

    std::vector<GRAPH_EDGE> kept;
    std::vector<std::size_t> keptOrder;

    for (std::size_t e = 0; e < edges.size(); ++e) {
        if (!edges[e].alive) continue;

        kept.push_back(edges[e]);
        keptOrder.push_back(orderOf[e]);
    }

    edges.swap(kept);
    orderOf.swap(keptOrder);
}

// Each node's leaving half-edges and degree, and the walks' bookkeeping sized to the graph.
void ASSEMBLY::linkNodes() {
    position.assign(2 * edges.size(), NONE);
    walked.assign(edges.size(), 0);
    nodePlace.assign(snap.Count(), NONE);
    leaving.assign(snap.Count(), {});
    degree.assign(snap.Count(), 0);

    for (std::size_t e = 0; e < edges.size(); ++e) {
        leaving[edges[e].node[0]].push_back(2 * e);
        leaving[edges[e].node[1]].push_back(2 * e + 1);
        ++degree[edges[e].node[0]];
        ++degree[edges[e].node[1]];
    }
}

// A segment with a free end cannot be part of a closed boundary; neither can what becomes
// free once it is gone.
void ASSEMBLY::pruneDangling() {
    std::vector<std::size_t> free;

    for (std::size_t n = 0; n < degree.size(); ++n) {
        if (degree[n] == 1) free.push_back(n);
    }

    while (!free.empty()) {
        std::size_t n = free.back();
        free.pop_back();

        if (degree[n] != 1) continue;

        for (HALF h : leaving[n]) {
            GRAPH_EDGE& edge = edges[h / 2];

            if (!edge.alive) continue;

            edge.alive = false;
            --degree[n];
            std::size_t other = head(h);

            if (--degree[other] == 1) free.push_back(other);

            break;
        }
    }
}

// The live edges, grouped by connection, each group in pool order.
std::vector<std::vector<std::size_t>> ASSEMBLY::groups() {
    plane::UNION_FIND nodes(snap.Count());

    for (const GRAPH_EDGE& edge : edges) {
        if (edge.alive) nodes.Join(edge.node[0], edge.node[1]);
    }

    std::vector<std::size_t> groupOfRoot(snap.Count(), NONE);
    std::vector<std::vector<std::size_t>> result;

    for (std::size_t e = 0; e < edges.size(); ++e) {
        if (!edges[e].alive) continue;

        std::size_t r = nodes.Find(edges[e].node[0]);

        if (groupOfRoot[r] == NONE) {
            groupOfRoot[r] = result.size();
            result.emplace_back();
        }

        result[groupOfRoot[r]].push_back(e);
    }

    return result;
}

TANGENT ASSEMBLY::tangentAt(HALF aHalf, bool aAtHead) const {
    const IDF_EDGE& edge = edgeOf(aHalf);
    const IDF_COORD& from = snap.Point(tail(aHalf));
    const IDF_COORD& to = snap.Point(head(aHalf));

    if (edge.IsStraight()) return {std::atan2(to.y - from.y, to.x - from.x), 0.0};

    const IDF_COORD& at = aAtHead ? to : from;
    double sweep = sweepOf(aHalf);
    double rx = at.x - edge.centre.x;
    double ry = at.y - edge.centre.y;
    // Counter-clockwise travel runs a quarter turn ahead of the radius, clockwise behind it.
    double angle = sweep > 0.0 ? std::atan2(rx, -ry) : std::atan2(-rx, ry);
    double curvature = edge.radius > 0.0 ? (sweep > 0.0 ? 1.0 : -1.0) / edge.radius : 0.0;
    return {angle, curvature};
}

// The outer boundary, travelled counter-clockwise, takes the rightmost way on at every node:
// the leaving direction met first when turning counter-clockwise from the way back.
HALF ASSEMBLY::nextHalf(HALF aArriving) const {
    TANGENT in = tangentAt(aArriving, true);
    return rightmostLeaving(head(aArriving), in.angle + M_PI, -in.curvature, aArriving / 2);
}

// Of the live half-edges leaving aNode (but aExcludedEdge), the one met first turning
// counter-clockwise from the direction aBack (radians) of curvature aBackCurvature.
HALF ASSEMBLY::rightmostLeaving(std::size_t aNode, double aBack, double aBackCurvature,
                                std::size_t aExcludedEdge) const {
    HALF best = NONE;
    double bestTurn = 0.0;
    double bestCurvature = 0.0;

    for (HALF h : leaving[aNode]) {
        if (!edges[h / 2].alive || h / 2 == aExcludedEdge) continue;

        TANGENT out = tangentAt(h, false);
        double turn = std::fmod(out.angle - aBack, 2.0 * M_PI);

        if (turn < 0.0) turn += 2.0 * M_PI;

        if (turn < SAME_DIRECTION || turn > 2.0 * M_PI - SAME_DIRECTION) {
            // Leaving along the way back: bending left of it comes first, right of it last.
            turn = out.curvature > aBackCurvature ? 0.0 : 2.0 * M_PI;
        }

        bool better = best == NONE ||
                      (std::fabs(turn - bestTurn) > SAME_DIRECTION ? turn < bestTurn
                                                                   : out.curvature < bestCurvature);

        if (better) {
            best = h;
            bestTurn = turn;
            bestCurvature = out.curvature;
        }
    }

    return best;
}

// The first step of a counter-clockwise walk round the outside: along the leftmost arc where it
// bulges furthest left, else from the lowest of the leftmost nodes, leaving as from the west.
HALF ASSEMBLY::firstHalf(const std::vector<std::size_t>& aGroup) const {
    std::size_t leftEdge = aGroup.front();
    std::size_t leftNode = edges[leftEdge].node[0];

    for (std::size_t e : aGroup) {
        for (std::size_t n : edges[e].node) {
            const IDF_COORD& p = snap.Point(n);
            const IDF_COORD& q = snap.Point(leftNode);

            if (p.x < q.x || (p.x == q.x && p.y < q.y)) leftNode = n;
        }

        if ((*edges[e].entry)->LeftmostX() < (*edges[leftEdge].entry)->LeftmostX()) leftEdge = e;
    }

    const IDF_EDGE& arc = **edges[leftEdge].entry;

    if (!arc.IsStraight() && arc.LeftmostX() < snap.Point(leftNode).x) {
        return arc.sweep > 0.0 ? 2 * leftEdge : 2 * leftEdge + 1;
    }

    // Nothing lies west of the leftmost node.
    return rightmostLeaving(leftNode, M_PI, 0.0, NONE);
}

// The enclosed area of the chords, plus the slices between each arc and its chord.
double ASSEMBLY::signedArea(const std::vector<HALF>& aHalves) const {
    return plane::SignedArea(aHalves.size(), [&](std::size_t i) {
        const HALF h = aHalves[i];
        const IDF_COORD& p = snap.Point(tail(h));
        const IDF_COORD& q = snap.Point(head(h));
        plane::ARC_SIDE side;
        side.from = {p.x, p.y};
        side.to = {q.x, q.y};
        side.arc = !edgeOf(h).IsStraight();

        if (side.arc) {
            side.sweep = plane::DegreesToRadians(sweepOf(h));
            side.radius = edgeOf(h).radius;
        }

        return side;
    });
}

// False when the walk ran along an edge both ways (a bridge between two boundaries): those
// edges are then taken out and the groups formed again.
bool ASSEMBLY::trace(const std::vector<std::size_t>& aGroup, std::vector<CANDIDATE>& aLoops) {
    std::vector<HALF> boundary;
    std::vector<HALF> walk;
    HALF h = firstHalf(aGroup);

    // The walk ends where it meets a half-edge it has taken before; from there on it goes round.
    while (h != NONE && position[h] == NONE) {
        position[h] = walk.size();
        walk.push_back(h);
        h = nextHalf(h);
    }

    std::size_t from = h == NONE ? walk.size() : position[h];

    for (HALF w : walk) position[w] = NONE;

    boundary.assign(walk.begin() + static_cast<std::ptrdiff_t>(from), walk.end());
    std::vector<std::size_t> bridges;

    for (HALF w : boundary) {
        if (++walked[w / 2] == 2) bridges.push_back(w / 2);
    }

    for (HALF w : boundary) walked[w / 2] = 0;

    if (boundary.empty()) {
        // Cannot happen once the dangling pieces are gone; the group is left out all the same.
        for (std::size_t e : aGroup) bridges.push_back(e);
    }

    if (!bridges.empty()) {
        for (std::size_t e : bridges) {
            if (!edges[e].alive) continue;

            edges[e].alive = false;
            --degree[edges[e].node[0]];
            --degree[edges[e].node[1]];
        }

        return false;
    }

    splitAtRepeatedNodes(boundary, aLoops);
    return true;
}

// A boundary that passes a node twice (two loops touching at a point, or drawn lines that
// cross) is no loop a reader takes: it is cut there into loops that pass each node once.
void ASSEMBLY::splitAtRepeatedNodes(const std::vector<HALF>& aWalk,
                                    std::vector<CANDIDATE>& aLoops) {
    std::vector<HALF> stack;
    std::vector<std::size_t> touched{tail(aWalk.front())};
    nodePlace[tail(aWalk.front())] = 0;

    for (HALF h : aWalk) {
        stack.push_back(h);
        std::size_t n = head(h);

        if (nodePlace[n] == NONE) {
            nodePlace[n] = stack.size();
            touched.push_back(n);
            continue;
        }

        std::size_t from = nodePlace[n];
        CANDIDATE loop;
        loop.halves.assign(stack.begin() + static_cast<std::ptrdiff_t>(from), stack.end());
        loop.area = std::fabs(signedArea(loop.halves));
        loop.firstOrder = NONE;

        for (HALF l : loop.halves) {
            loop.firstOrder = std::min(loop.firstOrder, orderOf[l / 2]);

            if (tail(l) != n) nodePlace[tail(l)] = NONE;
        }

        stack.resize(from);
        aLoops.push_back(std::move(loop));
    }

    for (std::size_t n : touched) nodePlace[n] = NONE;
}

bool ASSEMBLY::renode() {
    if (!IDF3::NodeSegments(pool, noding, IDF3::MAX_NODED_SEGMENTS)) return false;

    collect();
    return true;
}

void ASSEMBLY::formLoops() {
    bool formed = false;

    while (!formed) {
        pruneDangling();
        formed = true;
        std::vector<CANDIDATE> loops;

        for (const std::vector<std::size_t>& group : groups()) {
            if (!trace(group, loops)) formed = false;
        }

        if (formed) candidates.insert(candidates.end(), loops.begin(), loops.end());
    }
}

void ASSEMBLY::finish(const IDF_OUTLINE& aOutline) {
    std::vector<char> used(noding.sources.size(), 0);

    for (const IDF_EDGE* edge : aOutline) {
        std::size_t source = noding.SourceOf(edge);

        if (source != IDF3::NONE_SOURCE) used[source] = 1;
    }

    for (auto it = pool.begin(); it != pool.end();) {
        std::size_t source = noding.SourceOf(it->get());

        if (source == IDF3::NONE_SOURCE || (used[source] && !noding.sources[source].join)) {
            ++it;
            continue;
        }

        // A join's pieces outside the outline are nothing drawn.
        IDF3::NODING::SOURCE& from = noding.sources[source];

        if (from.original && !from.join) {
            // The first piece's place takes the segment as drawn.
            noding.pieceOf.erase(it->get());
            *it = std::move(from.original);
            ++it;
            continue;
        }

        noding.pieceOf.erase(it->get());
        it = pool.erase(it);
    }
}

// Moves the boundary's segments from the pool into the outline: from its leftmost segment, in
// that segment's own direction, each end on its node; pieces of one drawn segment that follow
// each other are made one again.
void ASSEMBLY::build(const CANDIDATE& aCandidate, IDF_OUTLINE& aOutline,
                     IDF3::ASSEMBLY_REPORT& aReport) {
    if (aCandidate.isCircle) {
        if (aOutline.push(aCandidate.circle->get())) {
            aCandidate.circle->release();
            pool.erase(aCandidate.circle);
        }

        return;
    }

    snapToNodes(aCandidate);
    std::vector<BUILD_STEP> steps = stepsOf(aCandidate);
    bool oneSource = std::all_of(steps.begin(), steps.end(), [&](const BUILD_STEP& aStep) {
        return aStep.source != IDF3::NONE_SOURCE && aStep.source == steps.front().source;
    });

    if (oneSource && pushDrawnCircle(steps.front().source, aOutline)) return;

    if (!oneSource) mergeRuns(steps);

    startAtLeftmost(steps);
    pushSteps(steps, aOutline, aReport);
}

// Ends on their nodes first, so that the loop closes exactly.
void ASSEMBLY::snapToNodes(const CANDIDATE& aCandidate) {
    for (HALF h : aCandidate.halves) {
        GRAPH_EDGE& graphEdge = edges[h / 2];
        IDF_EDGE& edge = **graphEdge.entry;
        const IDF_COORD& start = snap.Point(graphEdge.node[0]);
        const IDF_COORD& end = snap.Point(graphEdge.node[1]);

        if (start.x != edge.start.x || start.y != edge.start.y || end.x != edge.end.x ||
            end.y != edge.end.y) {
            if (edge.IsStraight()) {
                edge = IDF_EDGE(start, end);
            } else if (noding.SourceOf(&edge) != IDF3::NONE_SOURCE) {
                edge = IDF3::ArcPiece(edge.centre, start, end, edge.sweep);
            } else {
                edge = IDF_EDGE(start, end, edge.sweep, false);
            }
        }
    }
}

// The boundary's half-edges as steps of the outline, each with its segment's drawn source.
std::vector<BUILD_STEP> ASSEMBLY::stepsOf(const CANDIDATE& aCandidate) const {
    std::vector<BUILD_STEP> steps;

    for (HALF h : aCandidate.halves) {
        const GRAPH_EDGE& graphEdge = edges[h / 2];
        steps.push_back({graphEdge.entry->get(), h % 2 == 1, orderOf[h / 2], graphEdge.entry,
                         noding.SourceOf(graphEdge.entry->get())});
    }

    return steps;
}

// A circle cut where other lines touch it, and the outline after all: the circle as drawn goes
// into the outline instead of its pieces. False when aSource was no circle.
bool ASSEMBLY::pushDrawnCircle(std::size_t aSource, IDF_OUTLINE& aOutline) {
    IDF3::NODING::SOURCE& source = noding.sources[aSource];

    if (source.join || !source.original || !source.original->IsFullCircle()) return false;

    if (aOutline.push(source.original.get())) source.original.release();

    return true;
}

// Makes each run of pieces of one drawn segment one step again, the other pieces leaving the
// pool.
void ASSEMBLY::mergeRuns(std::vector<BUILD_STEP>& aSteps) {
    // From the start of a run of pieces, so that no run wraps round the end.
    std::size_t begin = 0;

    while (aSteps[begin].source != IDF3::NONE_SOURCE &&
           aSteps[begin].source == aSteps[(begin + aSteps.size() - 1) % aSteps.size()].source &&
           aSteps[begin].reversed == aSteps[(begin + aSteps.size() - 1) % aSteps.size()].reversed)
        ++begin;

    std::rotate(aSteps.begin(), aSteps.begin() + static_cast<std::ptrdiff_t>(begin), aSteps.end());
    std::vector<BUILD_STEP> runs;

    for (const BUILD_STEP& step : aSteps) {
        if (!runs.empty() && continuesRun(runs.back(), step)) {
            growRun(runs.back(), step);
        } else {
            runs.push_back(step);
        }
    }

    aSteps.swap(runs);
}

// Whether aStep is the next stretch of aRun's drawn segment (round a circle, maybe past its
// start), in the same direction, and the grown run no more than was drawn.
bool ASSEMBLY::continuesRun(const BUILD_STEP& aRun, const BUILD_STEP& aStep) const {
    if (aStep.source == IDF3::NONE_SOURCE || aStep.source != aRun.source ||
        aStep.reversed != aRun.reversed || aStep.edge->IsStraight() != aRun.edge->IsStraight())
        return false;

    const IDF3::NODING::PIECE& runPiece = noding.pieceOf.at(aRun.edge);
    const IDF3::NODING::PIECE& stepPiece = noding.pieceOf.at(aStep.edge);
    double a = aStep.reversed ? stepPiece.t1 : runPiece.t1;
    double b = aStep.reversed ? runPiece.t0 : stepPiece.t0;

    if (!(std::fabs(a - b) < 1e-9 || std::fabs(std::fabs(a - b) - 1.0) < 1e-9)) return false;

    if (aStep.edge->IsStraight()) return true;

    // An arc grows back to at most what was drawn, a circle to half a turn.
    const IDF_EDGE* drawn = noding.sources[aStep.source].original.get();
    double limit =
        drawn && !drawn->IsFullCircle() ? std::max(180.0, std::fabs(drawn->sweep) + 1e-6) : 180.0;
    return std::fabs(aRun.edge->sweep + aStep.edge->sweep) <= limit;
}

// One more piece of the run: the run's segment grows by it, in its own direction, and the
// piece leaves the pool.
void ASSEMBLY::growRun(BUILD_STEP& aRun, const BUILD_STEP& aStep) {
    IDF3::NODING::PIECE& runPiece = noding.pieceOf.at(aRun.edge);
    const IDF3::NODING::PIECE& stepPiece = noding.pieceOf.at(aStep.edge);
    const IDF_COORD from = aRun.reversed ? aStep.edge->start : aRun.edge->start;
    const IDF_COORD to = aRun.reversed ? aRun.edge->end : aStep.edge->end;
    double sweep = aRun.edge->sweep + aStep.edge->sweep;

    *aRun.edge = aRun.edge->IsStraight() ? IDF_EDGE(from, to)
                                         : IDF3::ArcPiece(aRun.edge->centre, from, to, sweep);
    double length = (runPiece.t1 - runPiece.t0) + (stepPiece.t1 - stepPiece.t0);

    if (aStep.reversed) {
        runPiece.t0 = stepPiece.t0;
        runPiece.t1 = stepPiece.t0 + length;
    } else {
        runPiece.t1 = runPiece.t0 + length;
    }

    aRun.order = std::min(aRun.order, aStep.order);
    noding.pieceOf.erase(aStep.entry->get());
    pool.erase(aStep.entry);
}

// The steps from the leftmost segment (the earliest drawn among equals), in that segment's own
// direction.
void ASSEMBLY::startAtLeftmost(std::vector<BUILD_STEP>& aSteps) const {
    std::size_t first = 0;

    for (std::size_t i = 1; i < aSteps.size(); ++i) {
        double x = aSteps[i].edge->LeftmostX();
        double best = aSteps[first].edge->LeftmostX();

        if (x < best || (x == best && aSteps[i].order < aSteps[first].order)) first = i;
    }

    std::rotate(aSteps.begin(), aSteps.begin() + static_cast<std::ptrdiff_t>(first), aSteps.end());

    if (aSteps.front().reversed) {
        // The leftmost segment runs against the walk: go the other way round.
        std::reverse(aSteps.begin() + 1, aSteps.end());

        for (BUILD_STEP& step : aSteps) step.reversed = !step.reversed;
    }
}

// Moves the steps' segments from the pool into the outline, each the way the outline runs, and
// reports the joins among them.
void ASSEMBLY::pushSteps(std::vector<BUILD_STEP>& aSteps, IDF_OUTLINE& aOutline,
                         IDF3::ASSEMBLY_REPORT& aReport) {
    for (BUILD_STEP& step : aSteps) {
        if (noding.IsJoin(step.edge)) {
            // Reported as it was made, from the end it was found at.
            double length = std::hypot(step.edge->end.x - step.edge->start.x,
                                       step.edge->end.y - step.edge->start.y);
            aReport.joins.push_back({step.edge->start, step.edge->end, length});
        }

        if (step.reversed) Reverse(*step.edge);

        // Pushes of a closed chain of snapped ends are not refused; should one be, the rest of
        // the segments stay in the pool.
        if (!aOutline.push(step.edge)) break;

        step.entry->release();
        pool.erase(step.entry);
    }
}

// The candidate of largest area; of equal ones, the first drawn.
std::size_t ASSEMBLY::largestCandidate() const {
    std::size_t best = 0;

    for (std::size_t i = 1; i < candidates.size(); ++i) {
        const CANDIDATE& c = candidates[i];
        const CANDIDATE& b = candidates[best];

        if (c.area > b.area || (c.area == b.area && c.firstOrder < b.firstOrder)) best = i;
    }

    return best;
}

namespace {

// The outline was closed only by joining open chains: the report says so, with the longest
// join.
void ReportGapClosed(IDF3::ASSEMBLY_REPORT& aReport) {
    aReport.gapClosed = true;

    for (const IDF3::GAP_JOIN& join : aReport.joins) {
        if (join.length > aReport.gapLength) {
            aReport.gapLength = join.length;
            aReport.gapStart = join.start;
            aReport.gapEnd = join.end;
        }
    }
}

}  // namespace

IDF3::ASSEMBLY_REPORT ASSEMBLY::Run(IDF_OUTLINE& aOutline) {
    IDF3::ASSEMBLY_REPORT report;

    if (!IDF3::NodeSegments(pool, noding, IDF3::MAX_NODED_SEGMENTS)) {
        report.tooManyPieces = true;
        return report;
    }

    collect();

    if (joinSmallGaps() && !renode()) {
        report.tooManyPieces = true;
        finish(aOutline);
        return report;
    }

    formLoops();
    bool lastResort = false;

    if (candidates.empty()) {
        // The loops' search took the open chains apart: the graph is formed again to join them.
        collect();

        if (!joinChains(report)) {
            finish(aOutline);
            return report;
        }

        if (!renode()) {
            report.tooManyPieces = true;
            finish(aOutline);
            return report;
        }

        formLoops();
        lastResort = true;
    }

    if (!candidates.empty()) {
        report.unusedOutlines = candidates.size() - 1;
        build(candidates[largestCandidate()], aOutline, report);
    }

    if (lastResort && !report.joins.empty()) ReportGapClosed(report);

    finish(aOutline);
    return report;
}

}  // namespace idf_assembly

IDF3::ASSEMBLY_REPORT IDF3::AssembleOutline(std::list<std::unique_ptr<IDF_EDGE>>& aLines,
                                            IDF_OUTLINE& aOutline) {
    aOutline.Clear();

    if (aLines.empty()) return {};

    idf_assembly::ASSEMBLY assembly(aLines);
    return assembly.Run(aOutline);
}
