// The interactive dialog of tracelift: the questions, the checks of each answer, and the
// outline file written from them; apart from the drawing reader, which knows nothing of the user.

#include "tracelift_dialog.h"

#include <cmath>
#include <iostream>
#include <locale>
#include <new>
#include <sstream>

#include "idf_helpers.h"
#include "idf_helpers_output.h"
#include "idf_version.h"
#include "tracelift.h"

namespace {

// No name, number or comment anyone types is this long; reading on would let an input without
// line feeds (a device, a binary file) take all memory.
constexpr std::size_t MAX_ANSWER = 1 << 20;

// No height anyone means is larger (in millimetres); beyond it the thou are "inf".
constexpr double MAX_HEIGHT_MM = 1e6;

// A whole line without its line feed (nor the carriage return before it, as a terminal or an
// answer file from another system sends); false at the end of the input, and also for a line
// longer than MAX_ANSWER, which leaves the stream failed but not at its end.
bool ReadAnswer(std::istream& aIn, std::string& aAnswer) {
    aAnswer.clear();
    bool any = false;
    char c = 0;

    while (aIn.get(c)) {
        any = true;

        if (c == '\n') break;

        if (aAnswer.size() == MAX_ANSWER) {
            aIn.setstate(std::ios::failbit);
            return false;
        }

        aAnswer.push_back(c);
    }

    if (!aAnswer.empty() && aAnswer.back() == '\r') aAnswer.pop_back();

    // the last line may lack its line feed
    return any;
}

// A NUL byte ends every name the system passes on; an answer holding one is asked again.
bool HasNul(const std::string& aAnswer) {
    return aAnswer.find('\0') != std::string::npos;
}

// The name ends in aExtension (".dxf", ".idf"), in any letter case: SolidWorks writes
// "panel.DXF".
bool NameEndsIn(const std::string& aName, const char* aExtension) {
    const std::string extension(aExtension);

    if (aName.size() < extension.size()) return false;

    std::string tail = aName.substr(aName.size() - extension.size());

    for (char& c : tail) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }

    return tail == extension;
}

// Asks until a name ending in aExtension is given; every refusal says why on aErr. aDrawing,
// when given, is the drawing's name, which the output may not name.
bool AskFileName(std::istream& aIn, std::ostream& aOut, std::ostream& aErr, const char* aPrompt,
                 const char* aExtension, const char* aWhat, const std::string* aDrawing,
                 std::string& aName) {
    while (true) {
        aOut << aPrompt << std::flush;

        if (!ReadAnswer(aIn, aName)) return false;

        if (HasNul(aName)) {
            aErr << "[INFO] " << aWhat << " may not contain a NUL byte\n";
        } else if (!NameEndsIn(aName, aExtension)) {
            aErr << "[INFO] " << aWhat << " must end in '" << aExtension << "'\n";
        } else if (aDrawing && (aName == *aDrawing || IsSameFile(aName, *aDrawing))) {
            aErr << "[INFO] " << aWhat << " may not be the drawing itself\n";
        } else {
            return true;
        }
    }
}

bool AskUnits(std::istream& aIn, std::ostream& aOut, bool& aInch) {
    std::string answer;

    while (true) {
        aOut << "* Units (mm,in): " << std::flush;

        if (!ReadAnswer(aIn, answer)) return false;

        if (answer == "mm" || answer == "MM" || answer == "in" || answer == "IN") {
            aInch = answer == "in" || answer == "IN";
            return true;
        }
    }
}

bool AskName(std::istream& aIn, std::ostream& aOut, std::ostream& aErr, const char* aPrompt,
             const char* aRefusal, std::string& aName) {
    while (true) {
        aOut << aPrompt << std::flush;

        if (!ReadAnswer(aIn, aName)) return false;

        if (aName.empty() || HasNul(aName)) continue;

        if (aName.find('"') == std::string::npos) return true;

        aErr << aRefusal;
    }
}

bool AskHeight(std::istream& aIn, std::ostream& aOut, bool aInch, double& aHeight) {
    const double limit = aInch ? MAX_HEIGHT_MM / 25.4 : MAX_HEIGHT_MM;
    std::string answer;

    while (true) {
        aOut << "* Height: " << std::flush;

        if (!ReadAnswer(aIn, answer)) return false;

        double value = 0.0;

        // The whole answer is one number, as a numeric field of a board file is.
        if (IDF3::ParseNumber(answer, value) && std::isfinite(value) && value > 0.001 &&
            value <= limit) {
            aHeight = value;
            return true;
        }
    }
}

bool AskComments(std::istream& aIn, std::ostream& aOut, std::list<std::string>& aComments) {
    aOut << "* COMMENTS: any non-blank line is a comment;\n"
         << "            a blank line signifies the end of comments.\n"
         << std::flush;

    std::string line;

    while (ReadAnswer(aIn, line)) {
        if (line.empty()) return true;

        // Not a comment anyone can read back; left out like any other invalid answer.
        if (HasNul(line)) continue;

        aComments.push_back(line[0] == '#' ? line : "# " + line);
    }

    return false;
}

}  // namespace

void tracelift::WriteUsage(std::ostream& aOut) {
    aOut << "tracelift " IDFTOOLS_VERSION "\n"
         << "tracelift: this program takes line, arc, and circle segments\n"
         << "         from a DXF file and creates an IDF component outline file.\n\n"
         << "Input:\n"
         << "         DXF filename: the input file, must end in '.dxf'\n"
         << "         Units: mm, in (millimeters or inches)\n"
         << "         Geometry Name: string, as per IDF version 3.0 specification\n"
         << "         Part Name: as per IDF version 3.0 specification of Part Number\n"
         << "         Height: extruded height of the outline\n"
         << "         Comments: all non-empty lines are comments to be added to\n"
         << "                   the IDF file. An empty line signifies the end of\n"
         << "                   the comment block.\n"
         << "         File name: output filename, must end in '.idf'\n\n";
}

bool tracelift::AskAnswers(std::istream& aIn, std::ostream& aOut, std::ostream& aErr,
                           ANSWERS& aAnswers) {
    return AskFileName(aIn, aOut, aErr, "* DXF filename: ", ".dxf", "the drawing's name", nullptr,
                       aAnswers.drawingFile) &&
           AskUnits(aIn, aOut, aAnswers.inch) &&
           AskName(aIn, aOut, aErr,
                   "* Geometry name: ", "[INFO] geometry name may not contain quotation marks\n",
                   aAnswers.geometryName) &&
           AskName(aIn, aOut, aErr,
                   "* Part name: ", "[INFO] part name may not contain quotation marks\n",
                   aAnswers.partName) &&
           AskHeight(aIn, aOut, aAnswers.inch, aAnswers.height) &&
           AskComments(aIn, aOut, aAnswers.comments) &&
           AskFileName(aIn, aOut, aErr, "* File name (*.idf): ", ".idf", "the output file name",
                       &aAnswers.drawingFile, aAnswers.outputFile);
}

void tracelift::WriteOutlineFile(std::ostream& aStream, const ANSWERS& aAnswers,
                                 const std::string& aLoopRecords) {
    aStream.imbue(std::locale::classic());

    for (const std::string& comment : aAnswers.comments) aStream << comment << "\n";

    aStream << ".ELECTRICAL\n"
            << "\"" << aAnswers.geometryName << "\" \"" << aAnswers.partName << "\" ";

    if (aAnswers.inch) {
        aStream << "THOU " << IDF3::WholeThouText(aAnswers.height * 1000.0) << "\n";
    } else {
        aStream << "MM " << IDF3::FixedText(aAnswers.height, 3) << "\n";
    }

    aStream << aLoopRecords << ".END_ELECTRICAL\n";
}

int tracelift::Run(int argc, std::istream& aIn, std::ostream& aOut, std::ostream& aErr,
                   bool aHelpAsked) {
    // A user who asks for help wants the usage and the version, not a dialogue.
    if (aHelpAsked) {
        WriteUsage(aOut);
        return 0;
    }
    if (argc < 2) WriteUsage(aOut);

    ANSWERS answers;

    if (!AskAnswers(aIn, aOut, aErr, answers)) {
        if (!aIn.eof() && !aIn.bad())
            aErr << "\n* TRACELIFT: an answer is longer than " << MAX_ANSWER
                 << " bytes; no file written\n";
        else
            aErr << "\n* TRACELIFT: input ended before all answers were given; no file written\n";

        return 1;
    }

    std::ostringstream loop;

    try {
        TRACELIFT drawing;

        if (!drawing.LoadDrawing(answers.drawingFile, aErr)) {
            // Refused for what it holds, it was read: LoadDrawing said why.
            if (!drawing.Refused()) {
                aErr << "* TRACELIFT: cannot read the drawing '" << answers.drawingFile << "'\n";
            }

            return 1;
        }

        // The records are collected first, so that a drawing without an outline leaves no file.
        if (!drawing.WriteLoop(loop, answers.inch, aErr)) {
            aErr << "* TRACELIFT: no outline written; '" << answers.outputFile << "' not created\n";
            return 1;
        }
    } catch (const std::bad_alloc&) {
        // The budgets keep a drawing well inside a few hundred megabytes; a machine with less
        // gets a message, not an abort.
        aErr << "* TRACELIFT: not enough memory for the drawing '" << answers.drawingFile
             << "'; no file written\n";
        return 1;
    }

    // Written beside the target and renamed over it when complete: a failed run leaves the
    // earlier file, and removes nothing but its own temporary file.
    SAFE_OUTPUT_FILE file(answers.outputFile, ".tracelift.idf");

    if (!file.Open()) {
        aErr << "* TRACELIFT: cannot create the output file '" << answers.outputFile << "'\n";
        return 1;
    }

    WriteOutlineFile(file.Stream(), answers, loop.str());

    if (!file.Commit()) {
        aErr << "* TRACELIFT: cannot write the output file '" << answers.outputFile << "'\n";
        return 1;
    }

    return 0;
}
