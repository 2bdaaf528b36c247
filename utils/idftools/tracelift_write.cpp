// The loop records of the assembled outline, in millimetres or thou.
#include <cmath>
#include <iostream>
#include <locale>
#include <sstream>
#include <vector>

#include "tracelift.h"

namespace {

bool IsLine(double aSweep) {
    return aSweep > -IDF3::MIN_ANGLE && aSweep < IDF3::MIN_ANGLE;
}

// The value a reader gets back from Fixed(aValue, 3).
double AsWrittenInThree(double aValue) {
    std::istringstream field(tracelift::Fixed(aValue, 3));
    field.imbue(std::locale::classic());
    double value = aValue;
    field >> value;
    return value;
}

constexpr double MAX_COORDINATE = 1e6;
constexpr double NO_AREA_WIDTH = 0.001;

// False when every point of the loop (arcs by their middle too) lies within NO_AREA_WIDTH of
// one line: such a loop is no outline a reader can make a solid of.
template <typename TO_MM>
bool EnclosesArea(const IDF_OUTLINE& aOutline, TO_MM aToMm) {
    std::vector<IDF_COORD> points;

    if (aOutline.IsCircle()) return aToMm(aOutline.front()->radius) > NO_AREA_WIDTH;

    for (const IDF_EDGE* edge : aOutline) {
        points.emplace_back(aToMm(edge->start.x), aToMm(edge->start.y));

        if (!IsLine(edge->sweep)) {
            double mu = (edge->startAngle + 0.5 * edge->sweep) * 3.14159265358979323846 / 180.0;
            points.emplace_back(aToMm(edge->centre.x + edge->radius * std::cos(mu)),
                                aToMm(edge->centre.y + edge->radius * std::sin(mu)));
        }
    }

    const IDF_COORD& a = points.front();
    IDF_COORD b = a;
    double far = 0.0;

    for (const IDF_COORD& p : points) {
        double d = std::hypot(p.x - a.x, p.y - a.y);

        if (d > far) {
            far = d;
            b = p;
        }
    }

    if (far <= NO_AREA_WIDTH) return false;

    for (const IDF_COORD& p : points) {
        double off = std::fabs((b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x)) / far;

        if (off > NO_AREA_WIDTH) return true;
    }

    return false;
}

// One loop record in thou.
struct THOU_RECORD {
    long long x, y;
    std::string angle;
};

bool SamePoint(const THOU_RECORD& aA, const THOU_RECORD& aB) {
    return aA.x == aB.x && aA.y == aB.y;
}

// The area of the loop the records describe (the first repeated at the end), arcs by their
// sweep; positive counter-clockwise.
double ThouArea(const std::vector<THOU_RECORD>& aRecords) {
    double area = 0.0;

    for (std::size_t i = 1; i < aRecords.size(); ++i) {
        const THOU_RECORD& p = aRecords[i - 1];
        const THOU_RECORD& q = aRecords[i];
        area += 0.5 * (static_cast<double>(p.x) * static_cast<double>(q.y) -
                       static_cast<double>(q.x) * static_cast<double>(p.y));

        if (q.angle == "0" || q.angle == "360") continue;

        double s = std::stod(q.angle) * 3.14159265358979323846 / 180.0;
        double chord = std::hypot(static_cast<double>(q.x - p.x), static_cast<double>(q.y - p.y));
        double r = 0.5 * chord / std::fabs(std::sin(0.5 * s));
        area += 0.5 * r * r * (s - std::sin(s));
    }

    return area;
}

// Points closer than a thou become one in the file: a segment between two of them is left
// out, and a loop that comes back to its first point before its end (which the reader takes
// as closed there) is cut at that point, keeping the part of larger area. False when nothing
// with an area is left. aCut tells whether the loop was cut.
bool FitToThou(std::vector<THOU_RECORD>& aRecords, bool& aCut) {
    aCut = false;

    if (aRecords.size() == 2) return !SamePoint(aRecords[0], aRecords[1]);

    std::vector<THOU_RECORD> kept{aRecords.front()};

    for (std::size_t i = 1; i + 1 < aRecords.size(); ++i) {
        if (!SamePoint(aRecords[i], kept.back())) kept.push_back(aRecords[i]);
    }

    kept.push_back(aRecords.back());

    while (true) {
        std::size_t k = 1;

        while (k + 1 < kept.size() && !SamePoint(kept[k], kept.front())) ++k;

        if (k + 1 >= kept.size()) break;

        std::vector<THOU_RECORD> before(kept.begin(), kept.begin() + static_cast<long>(k) + 1);
        std::vector<THOU_RECORD> after(kept.begin() + static_cast<long>(k), kept.end());
        after.front().angle = "0";
        kept = std::fabs(ThouArea(after)) > std::fabs(ThouArea(before)) ? after : before;
        aCut = true;
    }

    aRecords = kept;
    return aRecords.size() >= 3 && ThouArea(aRecords) != 0.0;
}

}  // namespace

std::string tracelift::Fixed(double aValue, int aDecimals) {
    std::ostringstream os;
    os.imbue(std::locale::classic());
    os.setf(std::ios::fixed, std::ios::floatfield);
    os.precision(aDecimals);
    os << aValue;
    std::string text = os.str();

    // A negative value that rounds to zero is written as zero.
    if (text[0] == '-' && text.find_first_not_of("0.", 1) == std::string::npos) text.erase(0, 1);

    return text;
}

double TRACELIFT::toThou(double aValue) const {
    // Declared drawings are in millimetres by now; an undeclared one is in the answered inches.
    return declaredUnit ? aValue / 0.0254 : aValue * 1000.0;
}

double TRACELIFT::toMillimetres(double aValue, bool aInch) const {
    return !declaredUnit && aInch ? aValue * 25.4 : aValue;
}

bool TRACELIFT::WriteLoop(std::ostream& aFile, bool aInch, std::ostream& aErr) {
    FinishDrawing();

    if (segments.empty()) {
        aErr << "* TRACELIFT: empty outline\n";
        return false;
    }

    // Beyond this no real part lies, and the file would hold numbers of hundreds of digits.
    for (const auto& edge : segments) {
        for (double value : {edge->start.x, edge->start.y, edge->end.x, edge->end.y, edge->centre.x,
                             edge->centre.y, edge->radius}) {
            double mm = toMillimetres(value, aInch);

            if (!(std::fabs(mm) <= MAX_COORDINATE)) {
                std::ostringstream text;
                text.imbue(std::locale::classic());
                text << mm;
                aErr << "* TRACELIFT: the drawing has a coordinate beyond 1000000 mm ("
                     << text.str() << " mm)\n";
                return false;
            }
        }
    }

    IDF_OUTLINE outline;
    IDF3::ASSEMBLY_REPORT report = IDF3::AssembleOutline(segments, outline);

    if (outline.empty() || (outline.size() == 1 && !outline.front()->IsFullCircle())) {
        aErr << "* TRACELIFT: no closed outline can be made from the drawing\n";
        return false;
    }

    if (!EnclosesArea(outline, [&](double aValue) { return toMillimetres(aValue, aInch); })) {
        aErr << "* TRACELIFT: the outline encloses no area (all its points lie within 0.001 mm "
                "of one line)\n";
        return false;
    }

    if (report.gapClosed) {
        auto mm = [&](const IDF_COORD& aPoint) {
            return "(" + tracelift::Fixed(toMillimetres(aPoint.x, aInch), 3) + ", " +
                   tracelift::Fixed(toMillimetres(aPoint.y, aInch), 3) + ")";
        };
        aErr << "* TRACELIFT: warning: nothing in the drawing is closed; the longest open chain "
                "is closed by a straight segment across a gap of "
             << tracelift::Fixed(toMillimetres(report.gapLength, aInch), 3) << " mm from "
             << mm(report.gapStart) << " to " << mm(report.gapEnd) << "\n";
    }

    char label = outline.IsCounterClockwise() ? '0' : '1';

    // Two decimals, or more where two would read back as a straight line.
    auto angleOf = [](const IDF_EDGE& aEdge) {
        if (IsLine(aEdge.sweep)) return std::string("0");

        std::string text;
        double back = 0.0;

        for (int decimals = 2; decimals < 17; ++decimals) {
            text = tracelift::Fixed(aEdge.sweep, decimals);

            if (IDF3::ParseNumber(text, back) && std::fabs(back) > IDF3::MIN_ANGLE) break;
        }

        return text;
    };

    // The loop's points in order, the first repeated at the end, each with the angle of the
    // segment that ends there.
    std::vector<std::pair<IDF_COORD, std::string>> points;

    if (outline.size() == 1) {
        points.emplace_back(outline.front()->start, "0");
        points.emplace_back(outline.front()->end, "360");
    } else {
        // Removes the residual gap, so the last point written repeats the first exactly.
        outline.back()->end = outline.front()->start;
        points.emplace_back(outline.front()->start, "0");

        for (const IDF_EDGE* edge : outline) points.emplace_back(edge->end, angleOf(*edge));
    }

    std::ostringstream records;
    records.imbue(std::locale::classic());

    if (aInch) {
        std::vector<THOU_RECORD> thou;

        for (const auto& p : points) {
            thou.push_back({std::stoll(tracelift::ThouText(toThou(p.first.x))),
                            std::stoll(tracelift::ThouText(toThou(p.first.y))), p.second});
        }

        bool cut = false;

        if (!FitToThou(thou, cut)) {
            aErr << "* TRACELIFT: the outline encloses no area in thou (its points lie within "
                    "one thou of one another)\n";
            return false;
        }

        if (cut) label = ThouArea(thou) > 0.0 ? '0' : '1';

        for (const THOU_RECORD& r : thou) {
            records << label << " " << r.x << " " << r.y << " " << r.angle << "\n";
        }
    } else {
        for (std::size_t i = 0; i < points.size(); ++i) {
            IDF_COORD p = points[i].first;

            if (i + 1 == points.size() && outline.size() > 1) {
                // The first point went out in three decimals; the closing record, in five,
                // must name that very point, or the reader finds the loop open.
                p.x = AsWrittenInThree(p.x);
                p.y = AsWrittenInThree(p.y);
            }

            int decimals = i < 2 ? 3 : 5;
            records << label << " " << tracelift::Fixed(p.x, decimals) << " "
                    << tracelift::Fixed(p.y, decimals) << " " << points[i].second << "\n";
        }
    }

    aFile << records.str();

    if (report.unusedOutlines > 0) {
        aErr << "[INFO] " << report.unusedOutlines
             << " closed outlines not used (the largest is written)\n";
    }

    if (!segments.empty()) {
        aErr << "[INFO] " << segments.size() << " segments not part of the outline\n";
    }

    return true;
}
