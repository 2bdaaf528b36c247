#include <cmath>
#include <iostream>
#include <locale>
#include <new>
#include <sstream>
#include <vector>

#include "idf_error.h"
#include "idf_outlines.h"

namespace {

const char* const READ_METHOD = "BOARD_OUTLINE::readOutlines";
const char* const WRITE_METHOD = "BOARD_OUTLINE::writeOutline";

// Loop records close on a point this near (mm) to the loop's first point.
constexpr double CLOSURE_TOLERANCE = 1e-5;

// An arc sweep beyond one full turn (and its tolerance) describes no geometry.
constexpr double MAX_SWEEP = 360.0 + IDF3::MIN_ANGLE;

bool IsStraight(double aAngle) {
    return aAngle > -IDF3::MIN_ANGLE && aAngle < IDF3::MIN_ANGLE;
}

bool ParseInteger(const std::string& aField, int& aValue) {
    std::istringstream is(aField);
    is.imbue(std::locale::classic());
    int value = 0;
    is >> value;

    if (is.fail()) return false;

    aValue = value;
    return true;
}

// Puts the stream back to the start of the line that ended the run, so the caller reads it.
void Rewind(std::istream& aStream, std::streampos aPosition) {
    aStream.clear(aStream.rdstate() & ~std::ios::eofbit);
    aStream.seekg(aPosition);
}

// One loop record as it will be written.
struct RECORD {
    IDF_COORD point;
    bool arc = false;
    double angle = 0.0;
};

}  // namespace

void BOARD_OUTLINE::readOutlines(std::istream& aBoardFile, IDF3::FILE_VERSION aIdfVersion) {
    deleteLoops();

    const std::string kind = IDF3::OutlineKindText(outlineType);
    const auto fieldHeading = [&kind](int aField) {
        return IDF3::Compose("\n* invalid outline: RECORD 3, FIELD ", aField, " of ", kind);
    };
    const std::string recordHeading = "\n* invalid outline: RECORD 3 of " + kind + "\n";

    int loopIndex = -1;
    IDF_OUTLINE* loop = nullptr;
    int points = 0;
    bool closed = false;
    IDF_COORD previous;
    std::string line;
    bool isComment = false;
    std::streampos position = aBoardFile.tellg();

    try {
        while (true) {
            if (!aBoardFile.good())
                IDF_THROW(READ_METHOD, "problems reading file (premature end of outline)");

            if (!IDF3::NextIDFLine(aBoardFile, line, isComment, position)) continue;

            const std::string echo = IDF3::LineEcho(line);
            const std::string where = IDF3::FilePosition(position);

            if (isComment)
                IDF_THROW(READ_METHOD, "\n* invalid outline: ", kind, "\n",
                          "* violation: comment within section\n", echo, where);

            std::string field;
            bool quoted = false;
            int index = 0;
            IDF3::GetIDFString(line, field, quoted, index);

            if (quoted)
                IDF_THROW(READ_METHOD, fieldHeading(1), " is quoted\n", "* line: '", line, "'");

            if (field.size() >= 5 && IDF3::MatchToken(".END_", field.substr(0, 5))) {
                Rewind(aBoardFile, position);

                if (outlines.empty()) return;

                if (points > 0 && !closed)
                    IDF_THROW(READ_METHOD, "invalid outline (not closed)\n", where);

                if (!single) {
                    if (!outlines.front()->IsCounterClockwise()) {
                        IDF_WARN(READ_METHOD, "invalid IDF3 file (BOARD_OUTLINE)\n",
                                 "* WARNING: first outline is not in CCW order\n");
                    } else if (outlines.size() > 1 && outlines.back()->IsCounterClockwise() &&
                               !outlines.back()->IsCircle()) {
                        IDF_WARN(READ_METHOD, "invalid IDF3 file (BOARD_OUTLINE)\n",
                                 "* WARNING: final cutout does not have points in CW order\n",
                                 where, "\n");
                    }
                }

                return;
            }

            int recordIndex = 0;

            if (!ParseInteger(field, recordIndex)) {
                if (outlineType == IDF3::OUTLINE_COMPONENT && IDF3::MatchToken("PROP", field)) {
                    Rewind(aBoardFile, position);

                    // The properties follow, but an unfinished loop must not pass for a
                    // footprint.
                    if (points > 0 && !closed)
                        IDF_THROW(READ_METHOD, "invalid outline (not closed)\n", where);

                    return;
                }

                IDF_THROW(READ_METHOD, fieldHeading(1), " is not numeric\n", echo, where);
            }

            if (recordIndex != loopIndex) {
                if (points > 0 && !closed)
                    IDF_THROW(READ_METHOD, "invalid outline ( outline # ", loopIndex,
                              " not closed)\n", where);

                if (recordIndex < 0)
                    IDF_THROW(READ_METHOD, fieldHeading(1), " is invalid\n", echo, where);

                if (loopIndex == -1) {
                    if (single && recordIndex != 0 && recordIndex != 1)
                        IDF_THROW(READ_METHOD, fieldHeading(1), " is invalid (must be 0 or 1)\n",
                                  echo, where);

                    if (!single && recordIndex != 0)
                        IDF_THROW(READ_METHOD, fieldHeading(1), " is invalid (must be 0)\n", echo,
                                  where);
                } else {
                    if (single)
                        IDF_THROW(READ_METHOD, "\n* invalid outline: ", kind,
                                  " section may only have one outline\n", echo, where);

                    if (recordIndex != loopIndex + 1)
                        IDF_THROW(READ_METHOD, "\n* invalid outline: ", kind,
                                  " section must have cutouts in numeric order from 1 onwards\n",
                                  echo, where);

                    const bool ccw = loop->IsCounterClockwise();

                    if ((loopIndex == 0 && !ccw) || (loopIndex > 0 && ccw && !loop->IsCircle()))
                        IDF_THROW(READ_METHOD, "\n* invalid outline: ", kind, "\n",
                                  "* violation of loop point order rules by Loop Index ", loopIndex,
                                  "\n", echo, where);
                }

                outlines.push_back(std::make_unique<IDF_OUTLINE>());
                loop = outlines.back().get();
                loopIndex = recordIndex;
                points = 0;
                closed = false;
            }

            if (!loop) IDF_THROW(READ_METHOD, fieldHeading(1), " is invalid\n", echo, where);

            double values[3] = {0.0, 0.0, 0.0};
            const char* const notNumeric[3] = {
                " is an invalid X value\n", " is an invalid Y value\n", " is not a valid angle\n"};

            for (int i = 0; i < 3; ++i) {
                if (!IDF3::GetIDFString(line, field, quoted, index))
                    IDF_THROW(READ_METHOD, fieldHeading(i + 2), " does not exist\n", echo, where);

                if (quoted)
                    IDF_THROW(READ_METHOD, fieldHeading(i + 2), " must not be in quotes\n", echo,
                              where);

                if (!IDF3::ParseNumber(field, values[i]))
                    IDF_THROW(READ_METHOD, fieldHeading(i + 2), notNumeric[i], echo, where);
            }

            const double angle = values[2];

            if (std::fabs(angle) >= MAX_SWEEP)
                IDF_THROW(READ_METHOD, fieldHeading(4), notNumeric[2], echo, where);

            const IDF_COORD point(toMillimetres(values[0], aIdfVersion, READ_METHOD),
                                  toMillimetres(values[1], aIdfVersion, READ_METHOD));
            ++points;

            if (points == 1) {
                previous = point;

                if (angle < -IDF3::MIN_ANGLE || angle > IDF3::MIN_ANGLE)
                    IDF_THROW(READ_METHOD, recordHeading,
                              "* violation: first point of an outline has a non-zero angle\n", echo,
                              where);

                continue;
            }

            if (closed)
                IDF_THROW(READ_METHOD, recordHeading,
                          "* violation: adding a segment to a closed outline\n", echo, where);

            auto segment = IsStraight(angle)
                               ? std::make_unique<IDF_EDGE>(previous, point)
                               : std::make_unique<IDF_EDGE>(previous, point, angle, false);

            if (segment->IsFullCircle()) {
                if (!loop->empty())
                    IDF_THROW(READ_METHOD, recordHeading,
                              "* violation: adding a circle to a non-empty outline\n", echo, where);

                closed = true;
            } else if (!loop->empty()) {
                closed = point.IsNear(loop->front()->start, CLOSURE_TOLERANCE);
            }

            // Each segment starts at the previous point, so the loop accepts it; a refused
            // one stays ours and is dropped.
            if (loop->push(segment.get())) segment.release();

            previous = point;
        }
    } catch (const std::bad_alloc&) {
        deleteLoops();
        IDF_THROW(READ_METHOD, "memory allocation failed");
    }
}

void BOARD_OUTLINE::writeOutline(std::ostream& aBoardFile, IDF_OUTLINE* aOutline,
                                 std::size_t aIndex) {
    if (!aOutline) IDF_THROW(WRITE_METHOD, "\n* BUG: nullptr outline pointer");

    if (aOutline->empty()) IDF_THROW(WRITE_METHOD, "\n* BUG: outline holds no segment");

    aBoardFile.imbue(std::locale::classic());

    const auto writeRecord = [this, &aBoardFile](std::size_t aLabel, const RECORD& aRecord) {
        aBoardFile << aLabel << " ";
        writeLength(aBoardFile, aRecord.point.x);
        aBoardFile << " ";
        writeLength(aBoardFile, aRecord.point.y);

        if (!aRecord.arc) {
            aBoardFile << " 0\n";
            return;
        }

        // Three decimals, unless they would turn a slight arc into a straight line when read.
        aBoardFile.setf(std::ios::fixed, std::ios::floatfield);
        int digits = 3;

        for (; digits < 17; ++digits) {
            std::ostringstream text;
            text.imbue(std::locale::classic());
            text.setf(std::ios::fixed, std::ios::floatfield);
            text.precision(digits);
            text << aRecord.angle;
            double back = 0.0;

            // The segment constructor makes a line of any sweep up to 0.01 inclusive.
            if (IDF3::ParseNumber(text.str(), back) && std::fabs(back) > IDF3::MIN_ANGLE) break;
        }

        aBoardFile.precision(digits);
        aBoardFile << " " << aRecord.angle << "\n";
    };

    if (aOutline->size() == 1) {
        IDF_EDGE* circle = aOutline->front();

        if (!circle->IsFullCircle())
            IDF_THROW(WRITE_METHOD, "bad outline (single segment item, not circle)");

        const std::size_t label = single ? 0 : aIndex;
        writeRecord(label, RECORD{circle->start, false, 0.0});
        aBoardFile << label << " ";
        writeLength(aBoardFile, circle->end.x);
        aBoardFile << " ";
        writeLength(aBoardFile, circle->end.y);
        aBoardFile << " 360\n";
        return;
    }

    const bool ccw = aOutline->IsCounterClockwise();
    const std::size_t label = single ? (ccw ? 0 : 1) : aIndex;
    const bool reverse = (ccw && label != 0) || (!ccw && label == 0);

    std::vector<RECORD> records;
    records.reserve(aOutline->size() + 1);

    if (!reverse) {
        aOutline->back()->end = aOutline->front()->start;
        records.push_back(RECORD{aOutline->front()->start, false, 0.0});

        for (const IDF_EDGE* segment : *aOutline)
            records.push_back(RECORD{segment->end, !IsStraight(segment->sweep), segment->sweep});
    } else {
        auto second = std::next(aOutline->begin());
        (*second)->start = aOutline->front()->end;
        const IDF_EDGE* first = aOutline->front();
        records.push_back(RECORD{first->end, false, 0.0});
        records.push_back(RECORD{first->start, !IsStraight(first->sweep), -first->sweep});

        for (auto it = aOutline->end(); --it != aOutline->begin();) {
            const IDF_EDGE* segment = *it;
            records.push_back(RECORD{segment->start, !IsStraight(segment->sweep), -segment->sweep});
        }
    }

    // A point that lands on the loop's start once rounded to the written precision would close
    // the loop early when read back; refuse rather than write a file that cannot be read.
    const auto written = [this](const IDF_COORD& aPoint) {
        std::ostringstream text;
        text.imbue(std::locale::classic());
        writeLength(text, aPoint.x);
        text << " ";
        writeLength(text, aPoint.y);
        std::istringstream in(text.str());
        in.imbue(std::locale::classic());
        IDF_COORD back;
        in >> back.x >> back.y;

        if (unit == IDF3::UNIT_THOU) {
            back.x *= IDF3::THOU_TO_MM;
            back.y *= IDF3::THOU_TO_MM;
        }

        return back;
    };

    const IDF_COORD first = written(records.front().point);

    for (std::size_t i = 2; i + 1 < records.size(); ++i) {
        if (written(records[i].point).IsNear(first, CLOSURE_TOLERANCE))
            IDF_THROW(WRITE_METHOD, "\n* cannot write loop ", aIndex, ": point (",
                      records[i].point.x, ", ", records[i].point.y,
                      ") meets the loop's first point at the written precision");
    }

    for (const RECORD& record : records) writeRecord(label, record);
}

void BOARD_OUTLINE::writeLoops(std::ostream& aBoardFile) {
    std::size_t index = 0;

    for (const auto& loop : outlines) writeOutline(aBoardFile, loop.get(), index++);
}
