// Running out of memory while outlines are built: a clear failure, no partial loops, no leaks.
// This binary replaces the global allocation functions so that one chosen allocation fails.

#include <gtest/gtest.h>

#include <cstdlib>
#include <new>
#include <sstream>
#include <string>

#include "idf_outlines_util.h"

namespace {

// Allocations left before the one that fails; negative: none fails.
long gAllocationsLeft = -1;

}  // namespace

void* operator new(std::size_t aSize) {
    if (gAllocationsLeft == 0) {
        gAllocationsLeft = -1;
        throw std::bad_alloc();
    }
    if (gAllocationsLeft > 0) --gAllocationsLeft;
    if (void* p = std::malloc(aSize ? aSize : 1)) return p;
    throw std::bad_alloc();
}

void operator delete(void* aPointer) noexcept {
    std::free(aPointer);
}
void operator delete(void* aPointer, std::size_t) noexcept {
    std::free(aPointer);
}

namespace {

using namespace outline_test;

// Arms the failure for the life of the object.
class FailAfter {
public:
    explicit FailAfter(long aCount) { gAllocationsLeft = aCount; }
    ~FailAfter() { gAllocationsLeft = -1; }
    FailAfter(const FailAfter&) = delete;
    FailAfter& operator=(const FailAfter&) = delete;
    bool Fired() const { return gAllocationsLeft == -1; }
};

class LoopProbe : public BOARD_OUTLINE {
public:
    using BOARD_OUTLINE::readOutlines;
};

const char* const RECORDS =
    "0 0 0 0\n0 100 0 0\n0 100 50 90\n0 0 50 0\n0 0 0 0\n1 10 10 0\n1 10 20 0\n1 20 20 0\n"
    "1 10 10 0\n2 50 25 0\n2 55 25 360\n.END_BOARD_OUTLINE\n";

// Whichever allocation fails, reading stops with an error. Where a loop or a segment could not
// be made, the message says so and no loop is left. (A failure inside a number conversion may
// surface as a refused field instead: the string streams turn it into a failed extraction.)
TEST(OutOfMemory, LoopReaderDropsEveryLoopAndSaysSo) {
    int outOfMemory = 0;
    for (long n = 0; n < 400; ++n) {
        LoopProbe probe;
        std::istringstream in(RECORDS);
        std::string error;
        {
            FailAfter fail(n);
            try {
                probe.readOutlines(in, IDF3::VERSION_3);
            } catch (const IDF_ERROR& e) {
                error = e.what();
            } catch (const std::bad_alloc&) {
                error = "bad_alloc";  // failed while composing another message
            }
            if (!fail.Fired()) {
                EXPECT_EQ(error, "");
                EXPECT_EQ(probe.CountLoops(), 3u);
                break;  // every allocation of the reader has been tried
            }
        }
        EXPECT_NE(error, "") << "allocation " << n;
        if (FromMethod(error, "BOARD_OUTLINE::readOutlines") ==
            "BOARD_OUTLINE::readOutlines(): memory allocation failed") {
            ++outOfMemory;
            EXPECT_EQ(probe.CountLoops(), 0u) << "allocation " << n;
        }
    }
    EXPECT_GT(outOfMemory, 5);
}

TEST(OutOfMemory, PlaceholderReportsFalseAndStaysEmpty) {
    FakeBoard board;
    int failures = 0;
    for (long n = 0; n < 200; ++n) {
        IDF3_COMP_OUTLINE outline(&board);
        bool made = false;
        {
            FailAfter fail(n);
            made = outline.MakePlaceholder("SOT23", "BC847");
            if (!fail.Fired()) {
                EXPECT_TRUE(made);
                break;
            }
        }
        ++failures;
        EXPECT_FALSE(made) << "allocation " << n;
        EXPECT_EQ(outline.CountLoops(), 0u);
        EXPECT_EQ(outline.GetOutlineUID(), "");
    }
    EXPECT_GT(failures, 5);
}

}  // namespace
