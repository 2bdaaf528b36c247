#pragma once

// tracelift's dialogue and program: the questions asked after the drawing's name, the .idf
// file written from the answers, and the whole run.

#include <iosfwd>
#include <list>
#include <string>

namespace tracelift {

// The answers of the dialogue, in the order asked.
struct ANSWERS {
    std::string drawingFile;
    bool inch = false;
    std::string geometryName;
    std::string partName;
    double height = 0.0;
    std::list<std::string> comments;  // each starts with "#"
    std::string outputFile;
};

void WriteUsage(std::ostream& aOut);

// Runs the dialogue; false when the input ends before every answer is given.
bool AskAnswers(std::istream& aIn, std::ostream& aOut, std::ostream& aErr, ANSWERS& aAnswers);

// Writes the comments, the section frame and aLoopRecords to aStream.
void WriteOutlineFile(std::ostream& aStream, const ANSWERS& aAnswers,
                      const std::string& aLoopRecords);

// The whole program: usage (when argc < 2), dialogue, drawing, output file. Returns the exit
// status. aHelpAsked (the one argument "-h") writes the usage and ends with success.
int Run(int argc, std::istream& aIn, std::ostream& aOut, std::ostream& aErr,
        bool aHelpAsked = false);

}  // namespace tracelift
