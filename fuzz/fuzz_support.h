#pragma once

// What the fuzz targets share: a private scratch directory, a quiet std::cerr, and one
// input split into two files.

#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <streambuf>
#include <string>
#include <vector>

namespace fuzz {

// Swallows everything; the readers' warnings would otherwise dominate the run time.
class NULL_BUF : public std::streambuf {
protected:
    int overflow(int aChar) override { return traits_type::not_eof(aChar); }
    std::streamsize xsputn(const char*, std::streamsize aCount) override { return aCount; }
};

inline void SilenceCerr() {
    static NULL_BUF sink;
    if (!getenv("FUZZ_VERBOSE")) std::cerr.rdbuf(&sink);
}

// One directory per fuzzing process, removed at exit; every run writes its files there and
// removes them afterwards.
inline const std::string& ScratchDir() {
    static const std::string dir = [] {
        const char* base = getenv("TMPDIR");
        std::string pattern = std::string(base && *base ? base : "/tmp") + "/idffuzzXXXXXX";
        if (!mkdtemp(pattern.data())) abort();
        return pattern;
    }();
    static const struct CLEANUP {
        ~CLEANUP() { rmdir(dir.c_str()); }
    } cleanup;
    return dir;
}

inline std::string ScratchFile(const std::string& aName) {
    return ScratchDir() + "/" + aName;
}

inline void WriteFile(const std::string& aPath, const std::string& aBytes) {
    std::ofstream out(aPath, std::ios::binary | std::ios::trunc);
    out.write(aBytes.data(), static_cast<std::streamsize>(aBytes.size()));
    if (!out) abort();
}

// Files written for one run; removed when the run ends, whatever happened.
class RUN_FILES {
public:
    RUN_FILES() = default;
    ~RUN_FILES() {
        for (const std::string& path : paths) unlink(path.c_str());
    }
    RUN_FILES(const RUN_FILES&) = delete;
    RUN_FILES& operator=(const RUN_FILES&) = delete;

    std::string Add(const std::string& aName, const std::string& aBytes) {
        std::string path = ScratchFile(aName);
        WriteFile(path, aBytes);
        paths.push_back(path);
        return path;
    }

private:
    std::vector<std::string> paths;
};

// Separates the board file from the library file in the inputs of the whole-run target.
constexpr const char* FILE_SEPARATOR = "\n#@@ LIBRARY @@\n";

}  // namespace fuzz
