// The loop records that every outline section holds: read with their checks, written back so
// that they read the same; apart from the sections because all of them share it.

#include <cmath>
#include <istream>
#include <locale>
#include <new>
#include <ostream>

#include "idf_error.h"
#include "idf_outlines.h"
#include "idf_outlines_loop_text.h"

namespace {

const char* const READ_METHOD = "BOARD_OUTLINE::readOutlines";
const char* const WRITE_METHOD = "BOARD_OUTLINE::writeOutline";

// An arc sweep beyond one full turn (and its tolerance) describes no geometry.
constexpr double MAX_SWEEP = 360.0 + IDF3::MIN_ANGLE;

using IDF3::PHRASE;

// The faults of a loop record's fields, whose names say which field of which section.
const IDF3::WORDING FIELD_WORDING("\n* invalid outline: RECORD 3, ");

// The first field: the loop's index, or the line that ends the run. No line break after the
// echo and no position for its quotes, unlike the other faults of a record.
const IDF3::WORDING INDEX_WORDING = FIELD_WORDING.Quoted(PHRASE::Quoting("{name} is quoted\n"))
                                        .NotNumeric(PHRASE::Echoed("{name} is not numeric\n"))
                                        .Invalid(PHRASE::Echoed("{name} is invalid\n"));

// X, Y and the angle.
IDF3::WORDING ValueWording(const char* aNotNumeric) {
    return FIELD_WORDING.Missing(PHRASE::Echoed("{name} does not exist\n"))
        .Quoted(PHRASE::Echoed("{name} must not be in quotes\n"))
        .NotNumeric(PHRASE::Echoed(aNotNumeric));
}

const IDF3::WORDING VALUE_WORDINGS[3] = {ValueWording("{name} is an invalid X value\n"),
                                         ValueWording("{name} is an invalid Y value\n"),
                                         ValueWording("{name} is not a valid angle\n")};

// Puts the stream back to the start of the line that ended the run, so the caller reads it.
void Rewind(std::istream& aStream, std::streampos aPosition) {
    aStream.clear(aStream.rdstate() & ~std::ios::eofbit);
    aStream.seekg(aPosition);
}

}  // namespace

// The working state of one run of loop records, and its steps record by record.
class BOARD_OUTLINE::LOOP_READER {
public:
    LOOP_READER(BOARD_OUTLINE& aOutline, std::istream& aStream, IDF3::FILE_VERSION aIdfVersion)
        : outline(aOutline),
          stream(aStream),
          record(aStream, READ_METHOD),
          version(aIdfVersion),
          kind(IDF3::OutlineKindText(aOutline.outlineType)) {
        // Not composed by a string stream, which would swallow a failed allocation.
        for (int i = 0; i < 4; ++i)
            fieldNames[i] = "FIELD " + std::to_string(i + 1) + " of " + kind;
    }

    void Run() {
        while (readRecord()) {
        }
    }

private:
    // False once the line that ends the run has been met (and put back).
    bool readRecord();
    // The closure and winding checks at the end of the run.
    void finishRun();
    // The index rules for a record whose index differs from the current loop's.
    void openLoop(int aRecordIndex);
    // The winding warning for the loop just finished; aFinal for the section's last loop.
    void checkWinding(bool aFinal) const;
    void addPoint(const IDF_COORD& aPoint, double aAngle);

    // The name of field aField (from 1) in the faults.
    const char* fieldName(int aField) const { return fieldNames[aField - 1].c_str(); }
    std::string recordHeading() const { return "\n* invalid outline: RECORD 3 of " + kind + "\n"; }
    std::string echo() const { return record.Echo(); }
    std::string where() const { return record.Where(); }
    bool open() const { return points > 0 && !closed; }

    BOARD_OUTLINE& outline;
    std::istream& stream;
    IDF3::RECORD_READER record;
    const IDF3::FILE_VERSION version;
    const std::string kind;
    std::string fieldNames[4];
    int loopIndex = -1;
    IDF_OUTLINE* loop = nullptr;
    int points = 0;
    bool closed = false;
    IDF_COORD previous;
};

bool BOARD_OUTLINE::LOOP_READER::readRecord() {
    if (!stream.good()) IDF_THROW(READ_METHOD, "problems reading file (premature end of outline)");

    if (!record.ReadLine()) return true;

    if (record.IsComment())
        IDF_THROW(READ_METHOD, "\n* invalid outline: ", kind, "\n",
                  "* violation: comment within section\n", echo(), where());

    std::string field;
    record.Next(field);
    record.RefuseQuotes(INDEX_WORDING, fieldName(1));

    if (field.size() >= 5 && IDF3::MatchToken(".END_", field.substr(0, 5))) {
        Rewind(stream, record.Position());
        finishRun();
        return false;
    }

    int recordIndex = 0;

    if (!IDF3::ParseInteger(field, recordIndex)) {
        if (outline.outlineType == IDF3::OUTLINE_COMPONENT && IDF3::MatchToken("PROP", field)) {
            Rewind(stream, record.Position());

            // The properties follow, but an unfinished loop must not pass for a footprint.
            if (open()) IDF_THROW(READ_METHOD, "invalid outline (not closed)\n", where());

            return false;
        }

        record.Fault(INDEX_WORDING, INDEX_WORDING.notNumeric, fieldName(1), &field);
    }

    if (recordIndex != loopIndex) openLoop(recordIndex);

    if (!loop) record.Fault(INDEX_WORDING, INDEX_WORDING.invalid, fieldName(1), &field);

    double values[3] = {0.0, 0.0, 0.0};

    for (int i = 0; i < 3; ++i) values[i] = record.Number(VALUE_WORDINGS[i], fieldName(i + 2));

    addPoint(IDF_COORD(outline.toMillimetres(values[0], version, READ_METHOD),
                       outline.toMillimetres(values[1], version, READ_METHOD)),
             values[2]);
    return true;
}

void BOARD_OUTLINE::LOOP_READER::finishRun() {
    LOOP_LIST& loops = outline.outlines;

    if (loops.empty()) return;

    if (open()) IDF_THROW(READ_METHOD, "invalid outline (not closed)\n", where());

    if (outline.single) return;

    checkWinding(true);
}

void BOARD_OUTLINE::LOOP_READER::checkWinding(bool aFinal) const {
    // Only a warning: the loops stay as read, and everything that uses them (the scene
    // builders, the writers) orients each loop itself. Real exports wind cut-outs either way.
    const bool ccw = loop->IsCounterClockwise();

    if (loopIndex == 0) {
        if (!ccw)
            IDF_WARN(READ_METHOD, "invalid IDF3 file (BOARD_OUTLINE)\n",
                     "* WARNING: first outline is not in CCW order\n");
    } else if (ccw && !loop->IsCircle()) {
        if (aFinal)
            IDF_WARN(READ_METHOD, "invalid IDF3 file (BOARD_OUTLINE)\n",
                     "* WARNING: final cutout does not have points in CW order\n", where(), "\n");
        else
            IDF_WARN(READ_METHOD, "invalid IDF3 file (BOARD_OUTLINE)\n", "* WARNING: cutout ",
                     loopIndex, " does not have points in CW order\n", where(), "\n");
    }
}

void BOARD_OUTLINE::LOOP_READER::openLoop(int aRecordIndex) {
    if (open())
        IDF_THROW(READ_METHOD, "invalid outline ( outline # ", loopIndex, " not closed)\n",
                  where());

    if (aRecordIndex < 0) record.Fault(INDEX_WORDING, INDEX_WORDING.invalid, fieldName(1));

    const bool singleLoop = outline.single;

    if (loopIndex == -1) {
        if (singleLoop && aRecordIndex != 0 && aRecordIndex != 1)
            record.Fault(INDEX_WORDING, PHRASE::Echoed("{name} is invalid (must be 0 or 1)\n"),
                         fieldName(1));

        if (!singleLoop && aRecordIndex != 0)
            record.Fault(INDEX_WORDING, PHRASE::Echoed("{name} is invalid (must be 0)\n"),
                         fieldName(1));
    } else {
        if (singleLoop)
            IDF_THROW(READ_METHOD, "\n* invalid outline: ", kind,
                      " section may only have one outline\n", echo(), where());

        if (aRecordIndex != loopIndex + 1)
            IDF_THROW(READ_METHOD, "\n* invalid outline: ", kind,
                      " section must have cutouts in numeric order from 1 onwards\n", echo(),
                      where());

        checkWinding(false);
    }

    outline.outlines.push_back(std::make_unique<IDF_OUTLINE>());
    loop = outline.outlines.back().get();
    loopIndex = aRecordIndex;
    points = 0;
    closed = false;
}

void BOARD_OUTLINE::LOOP_READER::addPoint(const IDF_COORD& aPoint, double aAngle) {
    ++points;

    if (points == 1) {
        previous = aPoint;

        if (aAngle < -IDF3::MIN_ANGLE || aAngle > IDF3::MIN_ANGLE)
            IDF_THROW(READ_METHOD, recordHeading(),
                      "* violation: first point of an outline has a non-zero angle\n", echo(),
                      where());

        return;
    }

    if (closed)
        IDF_THROW(READ_METHOD, recordHeading(),
                  "* violation: adding a segment to a closed outline\n", echo(), where());

    // Checked only where a segment is made, so a first point or a closed loop keeps its own
    // message.
    if (std::fabs(aAngle) >= MAX_SWEEP)
        record.Fault(VALUE_WORDINGS[2], VALUE_WORDINGS[2].notNumeric, fieldName(4));

    auto segment = IDF3::IsStraightSweep(aAngle)
                       ? std::make_unique<IDF_EDGE>(previous, aPoint)
                       : std::make_unique<IDF_EDGE>(previous, aPoint, aAngle, false);

    if (segment->IsFullCircle()) {
        if (!loop->empty())
            IDF_THROW(READ_METHOD, recordHeading(),
                      "* violation: adding a circle to a non-empty outline\n", echo(), where());

        closed = true;
    } else if (!loop->empty()) {
        closed = aPoint.IsNear(loop->front()->start, IDF3::LOOP_CLOSURE_TOLERANCE);
    }

    // Each segment starts at the previous point, so the loop accepts it; a refused one stays
    // ours and is dropped.
    if (loop->push(segment.get())) segment.release();

    previous = aPoint;
}

void BOARD_OUTLINE::readOutlines(std::istream& aBoardFile, IDF3::FILE_VERSION aIdfVersion) {
    deleteLoops();

    try {
        LOOP_READER(*this, aBoardFile, aIdfVersion).Run();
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

    std::size_t label = single ? 0 : aIndex;
    bool reverse = false;

    if (aOutline->size() == 1) {
        if (!aOutline->front()->IsFullCircle())
            IDF_THROW(WRITE_METHOD, "bad outline (single segment item, not circle)");
    } else {
        const bool ccw = aOutline->IsCounterClockwise();
        label = single ? (ccw ? 0 : 1) : aIndex;
        reverse = (ccw && label != 0) || (!ccw && label == 0);
    }

    IDF3::LOOP_FORMAT format;
    format.thou = writtenUnit() == IDF3::UNIT_THOU;
    const IDF3::LOOP_TEXT loop = IDF3::LoopText(*aOutline, label, reverse, format);

    // A point that lands on the loop's start once rounded to the written precision would close
    // the loop early when read back; refuse rather than write a file that cannot be read.
    if (loop.fault == IDF3::LOOP_FAULT::MEETS_START)
        IDF_THROW(WRITE_METHOD, "\n* cannot write loop ", aIndex, ": point (", loop.meeting.x, ", ",
                  loop.meeting.y, ") meets the loop's first point at the written precision");

    aBoardFile << loop.text;
}

void BOARD_OUTLINE::writeLoops(std::ostream& aBoardFile) {
    std::size_t index = 0;

    for (const auto& loop : outlines) writeOutline(aBoardFile, loop.get(), index++);
}
