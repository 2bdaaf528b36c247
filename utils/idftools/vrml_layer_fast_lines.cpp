// The choice of cut lines: horizontal lines about a tile apart, then vertical
// ones, each moved into a gap between the small contours and kept clear of the
// big contours' vertices (and, for a vertical line, of the points where the
// horizontal lines cut them), so that every cut point is a clean crossing.

#include <algorithm>
#include <cmath>
#include <functional>
#include <utility>
#include <vector>

#include "vrml_layer_fast.h"

namespace vrml_layer_detail {

namespace {

// Two lines closer than this are one: the later one is left out.
constexpr double MIN_LINE_GAP = 10.0 * CLEAR;

// Sorts the intervals and joins those that overlap or touch.
void mergeCovered(std::vector<std::pair<double, double>>& v) {
    std::sort(v.begin(), v.end());
    size_t out = 0;

    for (size_t i = 0; i < v.size(); ++i) {
        if (out > 0 && v[i].first <= v[out - 1].second)
            v[out - 1].second = std::max(v[out - 1].second, v[i].second);
        else
            v[out++] = v[i];
    }

    v.resize(out);
}

// Where aCount - 1 lines across the axis are wanted: a tile apart, unless the
// vertices crowd into a part of the layer (a dense patch on a large board), when
// the lines are spaced so that each band holds about as many vertices.
std::vector<double> wantedLines(const CHECKED_CONTOURS& aIn, bool aAcrossY, int aCount) {
    const std::vector<VP>& pts = aIn.pts;
    const double lo = aAcrossY ? aIn.all.y0 : aIn.all.x0;
    const double hi = aAcrossY ? aIn.all.y1 : aIn.all.x1;
    const double step = (hi - lo) / std::max(1, aCount);
    std::vector<double> wanted;

    for (int i = 1; i < aCount; ++i) wanted.push_back(lo + i * step);

    if (aCount < 2 || pts.empty()) return wanted;

    // The vertices counted in bins, many a band.
    constexpr int BINS_PER_BAND = 64;
    const int bins = aCount * BINS_PER_BAND;
    std::vector<long long> count(bins, 0);

    for (const LAYER_VERTEX* v : pts) {
        double t = ((aAcrossY ? v->y : v->x) - lo) / (hi - lo) * bins;
        ++count[static_cast<size_t>(std::min(bins - 1.0, std::max(0.0, t)))];
    }

    const double perBand = static_cast<double>(pts.size()) / aCount;
    long long most = 0;

    for (int b = 0; b < aCount; ++b) {
        long long n = 0;

        for (int i = 0; i < BINS_PER_BAND; ++i) n += count[b * BINS_PER_BAND + i];

        most = std::max(most, n);
    }

    // Evenly spread vertices keep the even lines (and every such board its scene).
    if (most <= CROWDED_BAND * perBand) return wanted;

    wanted.clear();
    long long sum = 0;
    int next = 1;

    for (int i = 0; i < bins && next < aCount; ++i) {
        sum += count[i];

        while (next < aCount && sum >= next * perBand) {
            double line = lo + (i + 1.0) * (hi - lo) / bins;

            if (wanted.empty() || line > wanted.back()) wanted.push_back(line);

            ++next;
        }
    }

    return wanted;
}

bool pickLine(double aWanted, const std::vector<std::pair<double, double>>& aCovered,
              const std::vector<double>& aBigValues, double aLo, double aHi,
              const std::function<bool(double)>& aValid, double& aLine) {
    // The gap between covered intervals that holds aWanted, or the nearer one.
    auto it = std::upper_bound(aCovered.begin(), aCovered.end(), std::make_pair(aWanted, 1e308));
    size_t idx = static_cast<size_t>(it - aCovered.begin());
    double gapLo, gapHi, centre = aWanted;

    auto gap = [&](size_t g, double& lo, double& hi) {
        // Gap g lies between covered interval g - 1 and covered interval g.
        lo = g == 0 ? aLo : aCovered[g - 1].second;
        hi = g == aCovered.size() ? aHi : aCovered[g].first;
    };

    if (idx > 0 && aCovered[idx - 1].second > aWanted) {
        double bLo, bHi, aLo2, aHi2;
        gap(idx - 1, bLo, bHi);
        gap(idx, aLo2, aHi2);

        if (aWanted - bHi <= aLo2 - aWanted && bHi > bLo) {
            gapLo = bLo;
            gapHi = bHi;
        } else {
            gapLo = aLo2;
            gapHi = aHi2;
        }

        centre = 0.5 * (gapLo + gapHi);
    } else {
        gap(idx, gapLo, gapHi);
    }

    if (!(gapHi > gapLo)) return false;

    for (int t = 0; t < LINE_TRIES; ++t) {
        double step = 3.0 * CLEAR * ((t + 1) / 2) * ((t & 1) ? 1.0 : -1.0);
        double c = centre + step;

        if (!(c > gapLo && c < gapHi)) continue;

        auto v = std::lower_bound(aBigValues.begin(), aBigValues.end(), c);

        if (v != aBigValues.end() && *v - c <= CLEAR) continue;
        if (v != aBigValues.begin() && c - *(v - 1) <= CLEAR) continue;
        if (aValid && !aValid(c)) continue;

        aLine = c;
        return true;
    }

    return false;
}

// What the lines keep clear of: the spans the small contours (and the repaired
// pinches) cover on each axis, the big contours' vertices and sides, and the
// points where the horizontal lines cut those sides.
struct LINE_WORK {
    std::vector<std::pair<double, double>> coverY, coverX;
    std::vector<double> bigY, bigX;
    std::vector<int> bigEdges;
    std::vector<double> cutX;
};

// The big contours' vertices and sides, and the spans of the small ones' boxes
// with room to spare.
void collectObstacles(const CHECKED_CONTOURS& aIn, LINE_WORK& aWork) {
    const std::vector<VP>& pts = aIn.pts;
    const std::vector<int>& cstart = aIn.cstart;

    for (int k = 0; k < aIn.Count(); ++k) {
        if (aIn.big[k]) {
            for (int e = cstart[k]; e < cstart[k + 1]; ++e) {
                aWork.bigY.push_back(pts[e]->y);
                aWork.bigX.push_back(pts[e]->x);
                aWork.bigEdges.push_back(e);
            }
        } else {
            const BOX& b = aIn.boxes[k];
            aWork.coverY.emplace_back(b.y0 - 2.0 * CLEAR, b.y1 + 2.0 * CLEAR);
            aWork.coverX.emplace_back(b.x0 - 2.0 * CLEAR, b.x1 + 2.0 * CLEAR);
        }
    }
}

// Where a repaired big loop passes a point twice (a hole tangent to the edge),
// its two passes run close together near it: no line may cross them within the
// shortest side there.
void coverRepairedPinches(const CHECKED_CONTOURS& aIn, LINE_WORK& aWork) {
    const std::vector<VP>& pts = aIn.pts;
    const std::vector<int>& cstart = aIn.cstart;
    std::vector<std::pair<VP, int>> repaired;

    for (int k = 0; k < aIn.Count(); ++k) {
        if (!aIn.big[k] || !aIn.resolved[k]) continue;

        for (int e = cstart[k]; e < cstart[k + 1]; ++e) repaired.emplace_back(pts[e], e);
    }

    std::sort(repaired.begin(), repaired.end());

    for (size_t i = 0; i + 1 < repaired.size(); ++i) {
        if (repaired[i].first != repaired[i + 1].first) continue;

        VP v = repaired[i].first;
        double d = 1e300;

        for (size_t j : {i, i + 1}) {
            int e = repaired[j].second;
            int k = aIn.contourOf[e];
            VP before = pts[e == cstart[k] ? cstart[k + 1] - 1 : e - 1];
            VP after = pts[aIn.Next(e, k)];
            d = std::min({d, std::hypot(v->x - before->x, v->y - before->y),
                          std::hypot(v->x - after->x, v->y - after->y)});
        }

        d += 2.0 * CLEAR;
        aWork.coverY.emplace_back(v->y - d, v->y + d);
        aWork.coverX.emplace_back(v->x - d, v->x + d);
    }
}

std::vector<double> chooseHorizontalLines(const CHECKED_CONTOURS& aIn, const LINE_WORK& aWork) {
    const BOX& all = aIn.all;
    int nby = static_cast<int>(std::lround((all.y1 - all.y0) / aIn.tileH));
    std::vector<double> ys;

    for (double wanted : wantedLines(aIn, true, nby)) {
        double c;

        if (pickLine(wanted, aWork.coverY, aWork.bigY, all.y0, all.y1, nullptr, c) &&
            (ys.empty() || c > ys.back() + MIN_LINE_GAP))
            ys.push_back(c);
    }

    return ys;
}

// Where the horizontal lines cut the big contours: no vertical line may pass
// close to such a point, nor cut a big side close to a horizontal line.
void findHorizontalCuts(const CHECKED_CONTOURS& aIn, const std::vector<double>& ys,
                        LINE_WORK& aWork) {
    for (int e : aWork.bigEdges) {
        const LAYER_VERTEX* a = aIn.pts[e];
        const LAYER_VERTEX* b = aIn.pts[aIn.Next(e)];
        auto lo = std::upper_bound(ys.begin(), ys.end(), std::min(a->y, b->y));
        auto hi = std::lower_bound(ys.begin(), ys.end(), std::max(a->y, b->y));

        for (auto it = lo; it < hi; ++it)
            aWork.cutX.push_back(a->x + (*it - a->y) * (b->x - a->x) / (b->y - a->y));
    }

    std::sort(aWork.cutX.begin(), aWork.cutX.end());
}

// A vertical line at x = d keeps clear of the horizontal lines' cut points, and
// cuts no big side close to a horizontal line.
bool verticalLineClear(const CHECKED_CONTOURS& aIn, const std::vector<double>& ys,
                       const LINE_WORK& aWork, double d) {
    const std::vector<double>& cutX = aWork.cutX;
    auto v = std::lower_bound(cutX.begin(), cutX.end(), d);

    if (v != cutX.end() && *v - d <= CLEAR) return false;
    if (v != cutX.begin() && d - *(v - 1) <= CLEAR) return false;

    for (int e : aWork.bigEdges) {
        const LAYER_VERTEX* a = aIn.pts[e];
        const LAYER_VERTEX* b = aIn.pts[aIn.Next(e)];

        if ((a->x < d) == (b->x < d)) continue;

        double y = a->y + (d - a->x) * (b->y - a->y) / (b->x - a->x);
        auto l = std::lower_bound(ys.begin(), ys.end(), y);

        if (l != ys.end() && *l - y <= CLEAR) return false;
        if (l != ys.begin() && y - *(l - 1) <= CLEAR) return false;
    }

    return true;
}

std::vector<double> chooseVerticalLines(const CHECKED_CONTOURS& aIn, const std::vector<double>& ys,
                                        const LINE_WORK& aWork) {
    const BOX& all = aIn.all;
    int nbx = static_cast<int>(std::lround((all.x1 - all.x0) / aIn.tileW));

    // Each vertical line is tested against every big side; with very many of
    // them the region is cut into bands only.
    if (static_cast<double>(aWork.bigEdges.size()) * nbx > MAX_LINE_TESTS) nbx = 1;

    auto valid = [&](double d) { return verticalLineClear(aIn, ys, aWork, d); };
    std::vector<double> xs;

    for (double wanted : wantedLines(aIn, false, nbx)) {
        double d;

        if (pickLine(wanted, aWork.coverX, aWork.bigX, all.x0, all.x1, valid, d) &&
            (xs.empty() || d > xs.back() + MIN_LINE_GAP))
            xs.push_back(d);
    }

    return xs;
}

}  // namespace

CUT_LINES ChooseLines(const CHECKED_CONTOURS& aIn) {
    LINE_WORK work;
    collectObstacles(aIn, work);
    coverRepairedPinches(aIn, work);
    mergeCovered(work.coverY);
    mergeCovered(work.coverX);
    std::sort(work.bigY.begin(), work.bigY.end());
    std::sort(work.bigX.begin(), work.bigX.end());

    CUT_LINES lines;
    lines.ys = chooseHorizontalLines(aIn, work);
    findHorizontalCuts(aIn, lines.ys, work);
    lines.xs = chooseVerticalLines(aIn, lines.ys, work);
    return lines;
}

}  // namespace vrml_layer_detail
