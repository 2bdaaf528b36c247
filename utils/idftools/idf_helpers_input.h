#pragma once

// The input file the IDF readers read through: buffered like std::filebuf, but its position
// is known without asking the system, since every record asks for it.

#include <streambuf>
#include <string>
#include <vector>

namespace IDF3 {

// A read-only file buffer whose position (tellg, seekoff(0, cur)) is computed from the buffer,
// so a record's position costs no system call. Reads go by offset, so seeks cost none either
// until the next read. A failed read throws std::ios_base::failure, as std::filebuf does, which
// the stream turns into badbit.
class INPUT_FILE_BUF : public std::streambuf {
public:
    INPUT_FILE_BUF() = default;
    ~INPUT_FILE_BUF() override;

    INPUT_FILE_BUF(const INPUT_FILE_BUF&) = delete;
    INPUT_FILE_BUF& operator=(const INPUT_FILE_BUF&) = delete;

    // Opens aPath (bytes) for reading; false when it cannot be opened.
    bool Open(const std::string& aPath);
    bool IsOpen() const { return fd >= 0; }

protected:
    int_type underflow() override;
    pos_type seekoff(off_type aOffset, std::ios_base::seekdir aWay,
                     std::ios_base::openmode aWhich) override;
    pos_type seekpos(pos_type aPosition, std::ios_base::openmode aWhich) override;

private:
    int fd = -1;
    // The file offset of eback(): what the buffer holds starts there.
    long long start = 0;
    std::vector<char> buffer;
};

}  // namespace IDF3
