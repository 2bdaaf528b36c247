#pragma once

// Golden-file comparison for writer tests. With IDF_UPDATE_GOLDEN=1 in the environment the
// file is (re)written from the actual text instead; review the change as a diff.
// Where a writer signs its output ("slabforge <version>"), the golden file holds
// "slabforge @IDFTOOLS_VERSION@", so that a new version leaves the golden files as they are.

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "idf_version.h"

namespace idf_test {

inline std::string WithVersionToken(std::string aText) {
    const std::string signature = "slabforge " IDFTOOLS_VERSION;
    const std::string token = "slabforge @IDFTOOLS_VERSION@";
    for (std::size_t at = aText.find(signature); at != std::string::npos;
         at = aText.find(signature, at + token.size()))
        aText.replace(at, signature.size(), token);
    return aText;
}

inline ::testing::AssertionResult MatchesGolden(const std::string& aGoldenPath,
                                                const std::string& aActual) {
    const std::string actual = WithVersionToken(aActual);
    const char* update = std::getenv("IDF_UPDATE_GOLDEN");
    if (update && std::strcmp(update, "1") == 0) {
        std::ofstream out(aGoldenPath, std::ios::binary | std::ios::trunc);
        out << actual;
        out.close();
        if (!out) return ::testing::AssertionFailure() << "cannot write " << aGoldenPath;
        return ::testing::AssertionSuccess();
    }

    std::ifstream in(aGoldenPath, std::ios::binary);
    if (!in)
        return ::testing::AssertionFailure()
               << "missing golden file " << aGoldenPath << " (create it with IDF_UPDATE_GOLDEN=1)";
    std::string expected((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (expected == actual) return ::testing::AssertionSuccess();

    std::size_t at = 0;
    while (at < expected.size() && at < actual.size() && expected[at] == actual[at]) ++at;
    std::size_t line = 1;
    for (std::size_t i = 0; i < at; ++i)
        if (expected[i] == '\n') ++line;
    return ::testing::AssertionFailure()
           << aGoldenPath << " differs from line " << line << " on (byte " << at << ")";
}

}  // namespace idf_test
