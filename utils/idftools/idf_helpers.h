#pragma once

// The lowest layer of the IDF library: the enumerations, reading lines and fields, numbers and
// units, and the texts of layers and owners. The output file both programs write through has
// its own header, idf_helpers_output.h.

#include <cstdint>
#include <ios>
#include <iosfwd>
#include <string>

namespace IDF3 {

// Every enumeration has int as its fixed type, so a value outside the named ones (which the
// setters must refuse) is still a valid value and not undefined behaviour.

enum OWNER_KIND : int { OWNER_UNOWNED = 0, OWNER_MCAD, OWNER_ECAD };

enum LAYER_KIND : int {
    LAYER_TOP = 0,
    LAYER_BOTTOM,
    LAYER_BOTH,
    LAYER_INNER,
    LAYER_ALL,
    LAYER_INVALID
};

enum PLACEMENT_KIND : int {
    PLACEMENT_UNPLACED = 0,
    PLACEMENT_PLACED,
    PLACEMENT_MCAD,
    PLACEMENT_ECAD,
    PLACEMENT_INVALID
};

enum UNIT_KIND : int { UNIT_MM = 0, UNIT_THOU, UNIT_TNM };

enum FILE_VERSION : int { VERSION_2 = 0, VERSION_3 };

enum CAD_KIND : int { CAD_ELECTRICAL = 0, CAD_MECHANICAL };

enum COMP_KIND : int { COMP_ELECTRICAL = 0, COMP_MECHANICAL, COMP_INVALID };

// Reading progress passed among the file readers; declared here because the drill and note
// readers of the common layer take it too.
enum READ_STAGE : int {
    STAGE_START = 0,
    STAGE_HEADER,
    STAGE_OUTLINE,
    STAGE_PLACEMENT,
    STAGE_INVALID
};

// Factors from file units to millimetres.
constexpr double THOU_TO_MM = 0.0254;
constexpr double TNM_TO_MM = 1e-5;

// Converts a length read in aUnit to millimetres, the one unit of the model. False (aValue
// unchanged) for a unit the version does not have: ten nanometres belong to IDFv2 only.
bool ToMillimetres(double& aValue, UNIT_KIND aUnit, FILE_VERSION aVersion);

// aValue in fixed point with aDecimals, independent of any locale. A value that rounds to zero
// loses its minus sign ("0.000", not "-0.000") unless aNegativeZero, as a stream writes it.
std::string FixedText(double aValue, int aDecimals, bool aNegativeZero = false);

// A length in thou as a whole number, truncated toward zero once a value within 1e-6 of a
// whole thou is taken as that whole.
std::string WholeThouText(double aThou);

// Appends the UTF-8 form of the code point aCode (at most U+10FFFF; the caller replaces what
// UTF-8 may not hold) to aOut.
void AppendUtf8(std::string& aOut, std::uint32_t aCode);

// Reads one line. aFilePos receives the offset of the line's start. True for a usable line
// (data, or any comment line, even an empty one); false for a blank line or a failed stream.
bool NextIDFLine(std::istream& aModel, std::string& aLine, bool& isComment,
                 std::streampos& aFilePos);

// Takes the next white-space separated (or double-quoted) field of aLine from aIndex on and
// advances aIndex. On false aIDFString keeps its previous content.
bool GetIDFString(const std::string& aLine, std::string& aIDFString, bool& hasQuotes, int& aIndex);

// True when aToken, upper-cased, equals aKeyword byte for byte. aKeyword must be upper case.
bool MatchToken(const char* aKeyword, const std::string& aToken);

// Converts a numeric field: the whole field must be one decimal number (a point as the
// separator, an optional sign and exponent), or the result is false and aValue unchanged.
// "62,5", "1.2.3", "0x10", "1e", "inf", "nan", an empty field and one too large for a double
// are no numbers; one too small to hold reads as zero. Independent of any locale.
bool ParseNumber(const std::string& aField, double& aValue);

// The same for an int: the whole field is an optional sign and decimal digits within the
// range of an int.
bool ParseInteger(const std::string& aField, int& aValue);

bool ParseIDFLayer(const std::string& aToken, IDF3::LAYER_KIND& aLayer);
bool ParseOwner(const std::string& aToken, IDF3::OWNER_KIND& aOwner);

// Writes the layer keyword; raises IDF_ERROR for a value outside TOP..ALL.
bool WriteLayersText(std::ostream& aBoardFile, IDF3::LAYER_KIND aLayer);

std::string LayerText(IDF3::LAYER_KIND aLayer);
std::string OwnerText(IDF3::OWNER_KIND aOwner);
std::string PlacementText(IDF3::PLACEMENT_KIND aPlacement);

}  // namespace IDF3
