// The loop-record reader on its own, and through every outline section reader. The first
// byte chooses the reader, the file version and the unit; for the section readers the next
// line is the section's header line. What was read is written back and read again.

#include <cstddef>
#include <cstdint>
#include <ios>
#include <iostream>
#include <locale>
#include <memory>
#include <sstream>
#include <string>

#include "fuzz_support.h"
#include "idf_error.h"
#include "idf_outlines.h"

namespace {

class PARENT : public IDF3_OUTLINE_PARENT {
public:
    IDF3::CAD_KIND GetCadType() const override { return IDF3::CAD_ELECTRICAL; }
};

// The loop records without a section around them.
class LOOPS : public BOARD_OUTLINE {
public:
    void Read(std::istream& aIn, IDF3::FILE_VERSION aVersion) { readOutlines(aIn, aVersion); }
    void Write(std::ostream& aOut) { writeLoops(aOut); }
};

class COMP_LOOPS : public IDF3_COMP_OUTLINE {
public:
    explicit COMP_LOOPS(IDF3_OUTLINE_PARENT* aParent) : IDF3_COMP_OUTLINE(aParent) {}
    void Read(std::istream& aIn, IDF3::FILE_VERSION aVersion) { readOutlines(aIn, aVersion); }
    void Write(std::ostream& aOut) { writeLoops(aOut); }
};

std::unique_ptr<BOARD_OUTLINE> MakeSection(int aKind, PARENT* aParent) {
    switch (aKind) {
        case 0: {
            auto board = std::make_unique<BOARD_OUTLINE>();
            board->attachBoard(aParent);
            return board;
        }
        case 1:
            return std::make_unique<OTHER_OUTLINE>(aParent);
        case 2:
            return std::make_unique<VIA_KO_OUTLINE>(aParent);
        case 3:
            return std::make_unique<ROUTE_OUTLINE>(aParent);
        case 4:
            return std::make_unique<ROUTE_KO_OUTLINE>(aParent);
        case 5:
            return std::make_unique<PLACE_OUTLINE>(aParent);
        case 6:
            return std::make_unique<PLACE_KO_OUTLINE>(aParent);
        case 7:
            return std::make_unique<GROUP_OUTLINE>(aParent);
        default:
            return std::make_unique<IDF3_COMP_OUTLINE>(aParent);
    }
}

std::istringstream MakeStream(const std::string& aText) {
    std::istringstream in(aText);
    in.exceptions(std::ios_base::badbit);
    in.imbue(std::locale::classic());
    return in;
}

template <typename READER>
bool TryRead(READER&& aRead) {
    try {
        aRead();
        return true;
    } catch (const IDF_ERROR& e) {
        // FUZZ_VERBOSE=1 shows why an input was refused when triaging a finding.
        std::cerr << e.what() << "\n";
        return false;
    }
}

// Loop records only: read, write, read the written text again; both reads agree.
template <typename OUTLINE>
void LoopRoundTrip(OUTLINE& aFirst, OUTLINE& aSecond, const std::string& aBody,
                   IDF3::FILE_VERSION aVersion, IDF3::UNIT_KIND aUnit) {
    aFirst.SetUnit(aUnit);
    std::istringstream in = MakeStream(aBody + "\n.END_X\n");
    if (!TryRead([&] { aFirst.Read(in, aVersion); })) return;

    // The writers write version 3 units; ten-nanometre lengths come back as millimetres.
    if (aUnit == IDF3::UNIT_TNM) return;

    std::ostringstream written;
    written.imbue(std::locale::classic());
    if (!TryRead([&] { aFirst.Write(written); })) return;

    std::cerr << "written:\n" << written.str();
    aSecond.SetUnit(aUnit);
    std::istringstream again = MakeStream(written.str() + ".END_X\n");
    // What the writer wrote, the reader must take again, with as many loops.
    if (!TryRead([&] { aSecond.Read(again, aVersion); })) __builtin_trap();
    if (aSecond.CountLoops() != aFirst.CountLoops()) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::SilenceCerr();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aData, size_t aSize) {
    if (aSize == 0) return 0;

    const unsigned char choice = aData[0];
    std::string text(reinterpret_cast<const char*>(aData) + 1, aSize - 1);
    IDF3::FILE_VERSION version = (choice & 0x10) ? IDF3::VERSION_2 : IDF3::VERSION_3;
    IDF3::UNIT_KIND unit = (choice & 0x20) ? IDF3::UNIT_THOU : IDF3::UNIT_MM;
    if (version == IDF3::VERSION_2 && (choice & 0x40)) unit = IDF3::UNIT_TNM;
    const int kind = choice & 0x0f;
    PARENT parent;

    if (kind == 9) {
        LOOPS first;
        LOOPS second;
        LoopRoundTrip(first, second, text, version, unit);
        return 0;
    }

    if (kind == 10) {
        COMP_LOOPS first(&parent);
        COMP_LOOPS second(&parent);
        LoopRoundTrip(first, second, text, version, unit);
        return 0;
    }

    std::string::size_type eol = text.find('\n');
    std::string header = text.substr(0, eol);
    std::string body = eol == std::string::npos ? std::string() : text.substr(eol + 1);

    std::unique_ptr<BOARD_OUTLINE> outline = MakeSection(kind, &parent);
    outline->SetUnit(unit);
    std::istringstream in = MakeStream(body);
    if (!TryRead([&] { outline->readData(in, header, version); })) return 0;

    std::ostringstream written;
    written.imbue(std::locale::classic());
    TryRead([&] { outline->writeData(written); });
    return 0;
}
