#pragma once

// Helpers for tests of the library's diagnostics: capturing warnings written to std::cerr, and
// comparing messages from the method name on (the tag's file and line vary).

#include <gtest/gtest.h>

#include <iostream>
#include <sstream>
#include <string>

namespace idf_test {

// Redirects std::cerr into a string for the life of the object.
class CerrCapture {
public:
    CerrCapture() : old(std::cerr.rdbuf(buffer.rdbuf())) {}
    ~CerrCapture() { std::cerr.rdbuf(old); }
    CerrCapture(const CerrCapture&) = delete;
    CerrCapture& operator=(const CerrCapture&) = delete;
    std::string Text() const { return buffer.str(); }

private:
    std::ostringstream buffer;
    std::streambuf* old;
};

// The part of a diagnostic from "aMethod()" on, or a text that says it is missing.
inline std::string FromMethod(const std::string& aText, const std::string& aMethod) {
    std::size_t at = aText.find(aMethod + "()");
    return at == std::string::npos ? "<" + aMethod + " not found in: " + aText + ">"
                                   : aText.substr(at);
}

// Names the instances of a case table after the rows' name member:
// INSTANTIATE_TEST_SUITE_P(..., ::testing::ValuesIn(CASES), idf_test::CaseName()).
struct CaseName {
    template <typename T>
    std::string operator()(const ::testing::TestParamInfo<T>& aInfo) const {
        return aInfo.param.name;
    }
};

}  // namespace idf_test
