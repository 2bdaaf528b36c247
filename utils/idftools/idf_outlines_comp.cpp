// The .ELECTRICAL and .MECHANICAL component outlines of the library file, their properties,
// and the placeholder that stands in for an outline the library lacks.

#include <cmath>
#include <iostream>
#include <locale>
#include <new>

#include "idf_error.h"
#include "idf_helpers_record.h"
#include "idf_outlines.h"

using IDF3::PHRASE;

// Holds one component outline and moves it between the library file and memory. readData fills the
// names, unit, height and loop, and hands PROP lines to readProperties. writeData puts the same
// data out, but skips an outline whose refNum is zero, so incrementRef and decrementRef decide
// what reaches the file. GetOutlineUID keeps a key derived from the two names, which has to be
// emptied whenever they change. Clear and MakePlaceholder both go through resetOutline.
IDF3_COMP_OUTLINE::IDF3_COMP_OUTLINE(IDF3_OUTLINE_PARENT* aParent)
    : compType(IDF3::COMP_INVALID), refNum(0) {
    parent = aParent;
    // This type is what lets the loop reader end its run at a PROP line; in other sections such a
    // line is a fault.
    outlineType = IDF3::OUTLINE_COMPONENT;
    // With single set, the loop reader accepts one loop, labelled 0 or 1, and the writer picks the
    // label from the winding: 0 for counter-clockwise, 1 for clockwise.
    single = true;
}

IDF3_COMP_OUTLINE::~IDF3_COMP_OUTLINE() = default;

void IDF3_COMP_OUTLINE::readData(std::istream& aLibFile, const std::string& aHeader,
                                 IDF3::FILE_VERSION aIdfVersion) {
    static const char* const METHOD = "IDF3_COMP_OUTLINE::readData";
    SECTION_FRAME frame(*this, aLibFile, METHOD);

    // A key or properties left from an earlier read would not describe this section.
    uid.clear();
    props.clear();

    const std::string name =
        frame.SectionName(aHeader, "\n* BUG: invalid invocation: blank header line",
                          "* violation: section name must not be in quotes\n");

    IDF3::RECORD_READER& fields = frame.Fields();
    const IDF3::WORDING section = frame.Wording();
    // KeywordOf returns a position in the keyword list, so this array must keep the same order:
    // .MECHANICAL is at 1 and gives kinds[1], COMP_MECHANICAL.
    const IDF3::COMP_KIND kinds[] = {IDF3::COMP_ELECTRICAL, IDF3::COMP_MECHANICAL};
    compType =
        kinds[fields.KeywordOf(name,
                               section.Invalid(PHRASE::Echoed(
                                   "* violation: expecting .ELECTRICAL or .MECHANICAL header\n")),
                               "section name", {".ELECTRICAL", ".MECHANICAL"})];

    frame.NextRecord("* violation: comment within section\n");
    geometryName = fields.Text(section.Missing(PHRASE::Echoed("* violation: no GEOMETRY NAME\n")),
                               "GEOMETRY NAME");
    partName =
        fields.Text(section.Missing(PHRASE::Echoed("* violation: no PART NAME\n")), "PART NAME");

    // One empty name is accepted. With both empty there would be no key for GetOutlineUID to
    // build, and writeData would refuse the outline.
    if (geometryName.empty() && partName.empty())
        frame.Violation("* violation: both GEOMETRY and PART names are empty\n", &fields.Line());

    // The array runs parallel to the keyword list below, where TNM is offered for version 2 alone.
    // The unit has to be known before the height and the loop points are converted.
    const IDF3::UNIT_KIND units[] = {IDF3::UNIT_MM, IDF3::UNIT_THOU, IDF3::UNIT_TNM};
    unit = units[fields.Keyword(
        section.Missing(PHRASE::Echoed("* violation: no UNIT type\n"))
            .Invalid(PHRASE::Echoed("* violation: invalid UNIT '{value}': must be one of MM or "
                                    "THOU\n")),
        "UNIT", {"MM", "THOU", aIdfVersion == IDF3::VERSION_2 ? "TNM" : nullptr})];

    const double height =
        fields.Number(section.Missing(PHRASE::Echoed("* violation: no height specified\n"))
                          .NotNumeric(PHRASE::Echoed("* violation: invalid height '{value}'\n")),
                      "height");
    thickness = toMillimetres(height, aIdfVersion, METHOD);

    readOutlines(aLibFile, aIdfVersion);

    // The loop reader has put the first PROP line back, so the properties start there. In a
    // .MECHANICAL section or a version 2 file nothing reads that line, and it then fails the
    // closing check.
    if (compType == IDF3::COMP_ELECTRICAL && aIdfVersion == IDF3::VERSION_3)
        readProperties(aLibFile);

    const std::string closing = frame.NextRecord("* violation: comment within section\n");

    if (compType == IDF3::COMP_ELECTRICAL) {
        if (!IDF3::MatchToken(".END_ELECTRICAL", closing))
            frame.Violation("* violation: no .END_ELECTRICAL found\n", &closing);
    } else if (!IDF3::MatchToken(".END_MECHANICAL", closing)) {
        frame.Violation("* violation: no .END_MECHANICAL found\n", &closing);
    }
}

// Collects PROP lines into props until a line starting with .END_, which it puts back for readData
// to check. If the stream is already unusable it returns at once, and readData goes on to look for
// the closing line.
void IDF3_COMP_OUTLINE::readProperties(std::istream& aLibFile) {
    static const char* const METHOD = "IDF3_COMP_OUTLINE::readProperties";

    if (!aLibFile.good()) return;

    IDF3::RECORD_READER record(aLibFile, METHOD, "", aLibFile.tellg());
    // A named string, so the pointer passed to the wording stays valid for the whole method.
    const std::string heading = "\n* invalid outline: " + IDF3::OutlineKindText(outlineType) + "\n";
    const IDF3::WORDING section(heading.c_str());

    const IDF3::WORDING first =
        section.Missing(PHRASE::Echoed("* violation: bad property section (no PROP)\n"))
            .Quoted(PHRASE::Echoed("* violation: PROP or .END must not be quoted\n"));
    const IDF3::WORDING name = section.Missing(PHRASE::Echoed("* violation: no PROP name\n"));
    const IDF3::WORDING value = section.Missing(PHRASE::Echoed("* violation: no PROP value\n"));

    const auto violation = [&](const char* aDetail) {
        record.Fault(section, PHRASE::Echoed(aDetail), "PROP");
    };

    while (aLibFile.good()) {
        if (!record.ReadLine()) continue;

        if (record.IsComment()) violation("* violation: comment within section\n");

        const std::string field = record.Text(first, "PROP");

        // Any .END_ name ends the list here; whether it suits the component type is decided in
        // readData.
        if (field.size() >= 5 && IDF3::MatchToken(".END_", field.substr(0, 5))) {
            // A last line without a line break leaves the stream at end of file, so the state is
            // cleared before seeking back to let readData read the line again.
            if (aLibFile.eof()) aLibFile.clear();

            aLibFile.seekg(record.Position());
            return;
        }

        if (!IDF3::MatchToken("PROP", field))
            violation("* violation: expecting PROP or .END_ELECTRICAL\n");

        const std::string propName = record.Text(name, "PROP name");
        const std::string propValue = record.Text(value, "PROP value");

        // emplace leaves an existing entry alone and returns false, so a repeated name is reported
        // instead of replacing the first value.
        if (!props.emplace(propName, propValue).second)
            record.Fault(section,
                         PHRASE::Echoed("* violation: duplicate property name \"{value}\"\n"),
                         "PROP name", &propName);
    }
}

void IDF3_COMP_OUTLINE::writeData(std::ostream& aLibFile) {
    static const char* const METHOD = "IDF3_COMP_OUTLINE::writeData";

    if (refNum == 0) return;

    if (compType != IDF3::COMP_ELECTRICAL && compType != IDF3::COMP_MECHANICAL)
        IDF_THROW(METHOD, "\n* component type not set or invalid: ", static_cast<int>(compType));

    if (geometryName.empty() && partName.empty())
        IDF_THROW(METHOD, "\n* cannot write an outline whose GEOMETRY and PART names are empty");

    // The names and properties go out between quotes, so they are checked before the first
    // character is written and a bad one leaves no partial section behind.
    checkQuotable(METHOD, "GEOMETRY NAME", geometryName);
    checkQuotable(METHOD, "PART NAME", partName);

    for (const auto& prop : props) {
        checkQuotable(METHOD, "PROP name", prop.first);
        checkQuotable(METHOD, "PROP value", prop.second);
    }

    aLibFile.imbue(std::locale::classic());
    writeCommentLines(aLibFile);
    aLibFile << (compType == IDF3::COMP_ELECTRICAL ? ".ELECTRICAL\n" : ".MECHANICAL\n");
    // Every unit except UNIT_THOU is labelled MM, so an outline held as UNIT_TNM changes its label
    // when written.
    aLibFile << "\"" << geometryName << "\" \"" << partName << "\" "
             << (unit == IDF3::UNIT_THOU ? "THOU " : "MM ");
    writeLength(aLibFile, thickness);
    aLibFile << "\n";
    writeLoops(aLibFile);

    if (compType == IDF3::COMP_ELECTRICAL) {
        for (const auto& prop : props)
            aLibFile << "PROP \"" << prop.first << "\" \"" << prop.second << "\"\n";

        aLibFile << ".END_ELECTRICAL\n\n";
    } else {
        aLibFile << ".END_MECHANICAL\n\n";
    }
}

// Builds the key on first use and keeps it: "R0603" and "10K" give "R0603_10K". With both names
// empty it returns an empty string and tries again on the next call.
const std::string& IDF3_COMP_OUTLINE::GetOutlineUID() {
    if (uid.empty() && (!geometryName.empty() || !partName.empty()))
        uid = geometryName + "_" + partName;

    return uid;
}

int IDF3_COMP_OUTLINE::incrementRef() {
    return ++refNum;
}

// Returns the references left, so a count of 1 gives 0. A further call gives -1, sets errormsg and
// leaves the count at 0.
int IDF3_COMP_OUTLINE::decrementRef() {
    if (refNum > 0) return --refNum;

    errormsg =
        IDF_STORED_TAG("IDF3_COMP_OUTLINE::decrementRef") + "* BUG:  decrementing refNum beyond 0";
    return -1;
}

// A refused owner check returns false and leaves the outline as it was.
bool IDF3_COMP_OUTLINE::Clear() {
    if (!CheckOutlineOwner("IDF3_COMP_OUTLINE::Clear", parent, owner, outlineType, errormsg))
        return false;

    resetOutline();
    return true;
}

// Does the reset without an owner check, so MakePlaceholder can use it where Clear is refused. As
// refNum drops to 0, writeData skips the outline until incrementRef is called again.
void IDF3_COMP_OUTLINE::resetOutline() {
    BOARD_OUTLINE::clear();
    uid.clear();
    geometryName.clear();
    partName.clear();
    props.clear();
    compType = IDF3::COMP_INVALID;
    refNum = 0;
    placeholder = false;
}

bool IDF3_COMP_OUTLINE::MakePlaceholder(const std::string& aGeomName,
                                        const std::string& aPartName) {
    try {
        // A refused Clear (no parent) must not leave old loops under the star.
        if (!Clear()) resetOutline();

        if (!aGeomName.empty() || !aPartName.empty()) {
            geometryName = aGeomName;
            partName = aPartName;
        } else {
            geometryName = "NOGEOM";
            partName = "NOPART";
        }

        uid = geometryName + "_" + partName;
        compType = IDF3::COMP_ELECTRICAL;
        thickness = 5.0;
        unit = IDF3::UNIT_MM;

        auto star = std::make_unique<IDF_OUTLINE>();
        IDF_COORD points[10];

        for (int k = 0; k < 10; ++k) {
            // Ten points 36 degrees apart, starting at 18 degrees, alternate between radius 1.5
            // and 2.5: k = 0 gives about (1.427, 0.464), k = 1 about (1.469, 2.023). The rising
            // angle makes the loop counter-clockwise.
            const double angle = M_PI / 10.0 + k * M_PI / 5.0;
            const double radius = (k % 2 == 0) ? 1.5 : 2.5;
            points[k] = IDF_COORD(radius * std::cos(angle), radius * std::sin(angle));
        }

        for (int k = 0; k < 10; ++k) {
            // The remainder joins point 9 back to point 0, so the loop closes on identical
            // coordinates.
            auto segment = std::make_unique<IDF_EDGE>(points[k], points[(k + 1) % 10]);

            // An accepted segment belongs to the loop and must be released here, or it would be
            // freed twice; a refused one is freed by the unique_ptr.
            if (star->push(segment.get())) segment.release();
        }

        outlines.push_back(std::move(star));
        placeholder = true;
    } catch (const std::bad_alloc&) {
        // Running out of memory midway would leave names without a loop, so the half-built outline
        // is emptied before false is returned.
        resetOutline();
        return false;
    }

    return true;
}
