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

bool FAST_TESS::pickLine(double aWanted, const std::vector<std::pair<double, double>>& aCovered,
                         const std::vector<double>& aBigValues, double aLo, double aHi,
                         const std::function<bool(double)>& aValid, double& aLine) const {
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

bool FAST_TESS::chooseLines() {
    std::vector<std::pair<double, double>> coverY, coverX;
    std::vector<double> bigY, bigX;
    std::vector<int> bigEdges;

    std::vector<std::pair<VP, int>> repaired;

    for (int k = 0; k < nc; ++k) {
        if (big[k]) {
            for (int e = cstart[k]; e < cstart[k + 1]; ++e) {
                bigY.push_back(pts[e]->y);
                bigX.push_back(pts[e]->x);
                bigEdges.push_back(e);

                if (resolved[k]) repaired.emplace_back(pts[e], e);
            }
        } else {
            const BOX& b = boxes[k];
            coverY.emplace_back(b.y0 - 2.0 * CLEAR, b.y1 + 2.0 * CLEAR);
            coverX.emplace_back(b.x0 - 2.0 * CLEAR, b.x1 + 2.0 * CLEAR);
        }
    }

    // Where a repaired big loop passes a point twice (a hole tangent to the
    // edge), its two passes run close together near it: no line may cross them
    // within the shortest side there.
    std::sort(repaired.begin(), repaired.end());

    for (size_t i = 0; i + 1 < repaired.size(); ++i) {
        if (repaired[i].first != repaired[i + 1].first) continue;

        VP v = repaired[i].first;
        double d = 1e300;

        for (size_t j : {i, i + 1}) {
            int e = repaired[j].second;
            int k = contourOf[e];
            VP before = pts[e == cstart[k] ? cstart[k + 1] - 1 : e - 1];
            VP after = pts[next(e, k)];
            d = std::min({d, std::hypot(v->x - before->x, v->y - before->y),
                          std::hypot(v->x - after->x, v->y - after->y)});
        }

        d += 2.0 * CLEAR;
        coverY.emplace_back(v->y - d, v->y + d);
        coverX.emplace_back(v->x - d, v->x + d);
    }

    auto merge = [](std::vector<std::pair<double, double>>& v) {
        std::sort(v.begin(), v.end());
        size_t out = 0;

        for (size_t i = 0; i < v.size(); ++i) {
            if (out > 0 && v[i].first <= v[out - 1].second)
                v[out - 1].second = std::max(v[out - 1].second, v[i].second);
            else
                v[out++] = v[i];
        }

        v.resize(out);
    };

    merge(coverY);
    merge(coverX);
    std::sort(bigY.begin(), bigY.end());
    std::sort(bigX.begin(), bigX.end());

    int nby = static_cast<int>(std::lround((all.y1 - all.y0) / tileH));
    int nbx = static_cast<int>(std::lround((all.x1 - all.x0) / tileW));
    double minGap = 10.0 * CLEAR;

    for (int i = 1; i < nby; ++i) {
        double c;

        if (pickLine(all.y0 + i * tileH, coverY, bigY, all.y0, all.y1, nullptr, c) &&
            (ys.empty() || c > ys.back() + minGap))
            ys.push_back(c);
    }

    // Where the horizontal lines cut the big contours: no vertical line may
    // pass close to such a point, nor cut a big side close to a horizontal line.
    std::vector<double> cutX;

    for (int e : bigEdges) {
        const LAYER_VERTEX* a = pts[e];
        const LAYER_VERTEX* b = pts[next(e, contourOf[e])];
        auto lo = std::upper_bound(ys.begin(), ys.end(), std::min(a->y, b->y));
        auto hi = std::lower_bound(ys.begin(), ys.end(), std::max(a->y, b->y));

        for (auto it = lo; it < hi; ++it)
            cutX.push_back(a->x + (*it - a->y) * (b->x - a->x) / (b->y - a->y));
    }

    std::sort(cutX.begin(), cutX.end());

    auto validX = [&](double d) {
        auto v = std::lower_bound(cutX.begin(), cutX.end(), d);

        if (v != cutX.end() && *v - d <= CLEAR) return false;
        if (v != cutX.begin() && d - *(v - 1) <= CLEAR) return false;

        for (int e : bigEdges) {
            const LAYER_VERTEX* a = pts[e];
            const LAYER_VERTEX* b = pts[next(e, contourOf[e])];

            if ((a->x < d) == (b->x < d)) continue;

            double y = a->y + (d - a->x) * (b->y - a->y) / (b->x - a->x);
            auto l = std::lower_bound(ys.begin(), ys.end(), y);

            if (l != ys.end() && *l - y <= CLEAR) return false;
            if (l != ys.begin() && y - *(l - 1) <= CLEAR) return false;
        }

        return true;
    };

    // Each vertical line is tested against every big side; with very many of
    // them the region is cut into bands only.
    if (static_cast<double>(bigEdges.size()) * nbx > MAX_LINE_TESTS) nbx = 1;

    for (int j = 1; j < nbx; ++j) {
        double d;

        if (pickLine(all.x0 + j * tileW, coverX, bigX, all.x0, all.x1, validX, d) &&
            (xs.empty() || d > xs.back() + minGap))
            xs.push_back(d);
    }

    nxs = static_cast<int>(xs.size());
    nys = static_cast<int>(ys.size());
    return true;
}

}  // namespace vrml_layer_detail
