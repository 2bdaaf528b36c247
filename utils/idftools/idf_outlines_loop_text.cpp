// The text of one loop's records in a chosen format, apart from the loop reader because the
// outline sections and tracelift both write through it.

#include "idf_outlines_loop_text.h"

#include <cmath>
#include <utility>
#include <vector>

#include "plane_geometry.h"

namespace {

// One loop record as it will be written, in the loop's own lengths.
struct RECORD {
    IDF_COORD point;
    bool arc = false;
    double angle = 0.0;
};

// The records of a loop of two or more segments in the order they are written. The loop's
// last point is first made equal to its first, so the written loop closes exactly.
std::vector<RECORD> LoopRecords(IDF_OUTLINE& aLoop, bool aReverse) {
    std::vector<RECORD> records;
    records.reserve(aLoop.size() + 1);
    IDF_EDGE* first = aLoop.front();

    if (!aReverse) {
        aLoop.back()->end = first->start;
        records.push_back(RECORD{first->start, false, 0.0});

        for (const IDF_EDGE* segment : aLoop)
            records.push_back(
                RECORD{segment->end, !IDF3::IsStraightSweep(segment->sweep), segment->sweep});

        return records;
    }

    (*std::next(aLoop.begin()))->start = first->end;
    records.push_back(RECORD{first->end, false, 0.0});
    records.push_back(RECORD{first->start, !IDF3::IsStraightSweep(first->sweep), -first->sweep});

    for (auto it = aLoop.end(); --it != aLoop.begin();) {
        const IDF_EDGE* segment = *it;
        records.push_back(
            RECORD{segment->start, !IDF3::IsStraightSweep(segment->sweep), -segment->sweep});
    }

    return records;
}

// One record as written: its three number fields and what they read back as, the point in the
// written unit.
struct WRITTEN {
    std::string x, y, angle;
    IDF_COORD back;
    bool arc = false;
    double sweep = 0.0;
};

class LOOP_WRITER {
public:
    explicit LOOP_WRITER(const IDF3::LOOP_FORMAT& aFormat) : format(aFormat) {}

    // The records' fields; a loop's closing record names the first point as it reads back.
    std::vector<WRITTEN> Write(const std::vector<RECORD>& aRecords, bool aCircle) const;
    // The index of the first record from the third on, the closing one apart, that meets the
    // first point at the written precision, or 0.
    std::size_t EarlyClosure(const std::vector<WRITTEN>& aRecords) const;
    // Merges points that meet and cuts a loop that closes early; false when nothing with an
    // area is left. aCut tells whether the loop was cut.
    bool Fit(std::vector<WRITTEN>& aRecords, bool& aCut) const;
    // The area of the loop the records describe, arcs by their sweep; positive
    // counter-clockwise.
    static double Area(const std::vector<WRITTEN>& aRecords);

private:
    double inUnit(double aLength) const;
    std::string lengthText(double aUnitValue, std::size_t aIndex) const;
    std::string sweepText(double aSweep) const;
    void setPoint(WRITTEN& aRecord, const IDF_COORD& aUnitPoint, std::size_t aIndex) const;
    bool meet(const WRITTEN& aA, const WRITTEN& aB) const;

    const IDF3::LOOP_FORMAT& format;
};

double LOOP_WRITER::inUnit(double aLength) const {
    if (format.thou) return format.inchLengths ? aLength * 1000.0 : aLength / IDF3::THOU_TO_MM;

    return format.inchLengths ? aLength * 25.4 : aLength;
}

std::string LOOP_WRITER::lengthText(double aUnitValue, std::size_t aIndex) const {
    if (format.thou && format.wholeThou) return IDF3::WholeThouText(aUnitValue);

    const int decimals = format.thou ? 1 : aIndex < 2 ? format.leadDecimals : format.decimals;
    return IDF3::FixedText(aUnitValue, decimals, format.negativeZero);
}

std::string LOOP_WRITER::sweepText(double aSweep) const {
    for (int digits = format.sweepDecimals;; ++digits) {
        const std::string text = IDF3::FixedText(aSweep, digits, true);
        double back = 0.0;

        // The segment constructor makes a line of any sweep up to 0.01 inclusive; past 16
        // decimals no more digits help.
        if (digits >= 17 || (IDF3::ParseNumber(text, back) && std::fabs(back) > IDF3::MIN_ANGLE))
            return text;
    }
}

void LOOP_WRITER::setPoint(WRITTEN& aRecord, const IDF_COORD& aUnitPoint,
                           std::size_t aIndex) const {
    aRecord.x = lengthText(aUnitPoint.x, aIndex);
    aRecord.y = lengthText(aUnitPoint.y, aIndex);
    IDF3::ParseNumber(aRecord.x, aRecord.back.x);
    IDF3::ParseNumber(aRecord.y, aRecord.back.y);
}

std::vector<WRITTEN> LOOP_WRITER::Write(const std::vector<RECORD>& aRecords, bool aCircle) const {
    std::vector<WRITTEN> written(aRecords.size());

    for (std::size_t i = 0; i < aRecords.size(); ++i) {
        WRITTEN& w = written[i];

        // The first point may be written with fewer decimals than the closing record: the
        // closing record must name that very point, or the reader finds the loop open.
        if (!aCircle && i + 1 == aRecords.size())
            setPoint(w, written.front().back, i);
        else
            setPoint(w, IDF_COORD(inUnit(aRecords[i].point.x), inUnit(aRecords[i].point.y)), i);

        w.arc = aRecords[i].arc;

        if (aCircle) {
            w.angle = i == 0 ? "0" : "360";
        } else if (w.arc) {
            w.angle = sweepText(aRecords[i].angle);
            IDF3::ParseNumber(w.angle, w.sweep);
        } else {
            w.angle = "0";
        }
    }

    return written;
}

bool LOOP_WRITER::meet(const WRITTEN& aA, const WRITTEN& aB) const {
    const IDF3::UNIT_KIND unit = format.thou ? IDF3::UNIT_THOU : IDF3::UNIT_MM;
    IDF_COORD a = aA.back;
    IDF_COORD b = aB.back;

    // What is written in millimetres or thou reads back by either version's rule.
    for (double* value : {&a.x, &a.y, &b.x, &b.y})
        IDF3::ToMillimetres(*value, unit, IDF3::VERSION_3);

    return a.IsNear(b, IDF3::LOOP_CLOSURE_TOLERANCE);
}

std::size_t LOOP_WRITER::EarlyClosure(const std::vector<WRITTEN>& aRecords) const {
    for (std::size_t i = 2; i + 1 < aRecords.size(); ++i) {
        if (meet(aRecords[i], aRecords.front())) return i;
    }

    return 0;
}

double LOOP_WRITER::Area(const std::vector<WRITTEN>& aRecords) {
    // Side i runs from record i to record i + 1; an arc's radius follows from its written chord.
    const std::size_t sides = aRecords.empty() ? 0 : aRecords.size() - 1;

    return plane::SignedArea(sides, [&](std::size_t i) {
        const IDF_COORD& p = aRecords[i].back;
        const IDF_COORD& q = aRecords[i + 1].back;
        plane::ARC_SIDE side;
        side.from = {p.x, p.y};
        side.to = {q.x, q.y};
        side.arc = aRecords[i + 1].arc;

        if (side.arc) {
            side.sweep = plane::DegreesToRadians(aRecords[i + 1].sweep);
            const double chord = std::hypot(q.x - p.x, q.y - p.y);
            side.radius = 0.5 * chord / std::fabs(std::sin(0.5 * side.sweep));
        }

        return side;
    });
}

bool LOOP_WRITER::Fit(std::vector<WRITTEN>& aRecords, bool& aCut) const {
    aCut = false;

    if (aRecords.size() == 2) return !meet(aRecords[0], aRecords[1]);

    std::vector<WRITTEN> kept{aRecords.front()};

    for (std::size_t i = 1; i + 1 < aRecords.size(); ++i) {
        if (!meet(aRecords[i], kept.back())) kept.push_back(aRecords[i]);
    }

    kept.push_back(aRecords.back());

    while (true) {
        std::size_t k = 1;

        while (k + 1 < kept.size() && !meet(kept[k], kept.front())) ++k;

        if (k + 1 >= kept.size()) break;

        std::vector<WRITTEN> before(kept.begin(), kept.begin() + static_cast<long>(k) + 1);
        std::vector<WRITTEN> after(kept.begin() + static_cast<long>(k), kept.end());
        after.front().arc = false;
        after.front().angle = "0";
        kept = std::fabs(Area(after)) > std::fabs(Area(before)) ? after : before;
        aCut = true;
    }

    aRecords = std::move(kept);
    return aRecords.size() >= 3 && Area(aRecords) != 0.0;
}

}  // namespace

IDF3::LOOP_TEXT IDF3::LoopText(IDF_OUTLINE& aLoop, std::size_t aLabel, bool aReverse,
                               const LOOP_FORMAT& aFormat) {
    const bool circle = aLoop.size() == 1;
    std::vector<RECORD> records;

    if (circle) {
        const IDF_EDGE* edge = aLoop.front();
        records = {RECORD{edge->start, false, 0.0}, RECORD{edge->end, true, 360.0}};
    } else {
        records = LoopRecords(aLoop, aReverse);
    }

    const LOOP_WRITER writer(aFormat);
    std::vector<WRITTEN> written = writer.Write(records, circle);
    LOOP_TEXT result;

    if (aFormat.fitToPrecision) {
        if (!writer.Fit(written, result.cut)) {
            result.fault = LOOP_FAULT::NO_AREA;
            return result;
        }

        if (result.cut) aLabel = LOOP_WRITER::Area(written) > 0.0 ? 0 : 1;
    } else if (std::size_t i = writer.EarlyClosure(written)) {
        result.fault = LOOP_FAULT::MEETS_START;
        result.meeting = records[i].point;
        return result;
    }

    const std::string label = std::to_string(aLabel);

    for (const WRITTEN& w : written)
        result.text += label + " " + w.x + " " + w.y + " " + w.angle + "\n";

    return result;
}
