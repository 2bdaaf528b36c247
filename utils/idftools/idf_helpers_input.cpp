// The IDF readers' input file: a read buffer that knows its own position.

#include "idf_helpers_input.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <ios>
#include <system_error>

namespace IDF3 {

namespace {

// Serves a file to a stream one block at a time, with start plus the distance from eback() to
// gptr() giving the current offset. After a successful Open, underflow loads the block that begins
// at start, while seekoff moves inside that block or empties it at a new offset and leaves the
// reading to the next underflow.
constexpr size_t BUFFER_BYTES = 1 << 16;

}  // namespace

INPUT_FILE_BUF::~INPUT_FILE_BUF() {
    if (fd >= 0) ::close(fd);
}

bool INPUT_FILE_BUF::Open(const std::string& aPath) {
    if (fd >= 0) return false;
    fd = ::open(aPath.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    buffer.resize(BUFFER_BYTES);
    start = 0;
    setg(buffer.data(), buffer.data(), buffer.data());
    return true;
}

INPUT_FILE_BUF::int_type INPUT_FILE_BUF::underflow() {
    if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
    if (fd < 0) return traits_type::eof();

    // Moves past the used block and empties the get area before reading, so the position holds
    // even when the read throws or finds the end: a full first block takes start from 0 to 65536,
    // and another call at the end adds 0.
    start += egptr() - eback();
    setg(buffer.data(), buffer.data(), buffer.data());

    for (;;) {
        ssize_t n = ::pread(fd, buffer.data(), buffer.size(), static_cast<off_t>(start));
        if (n < 0 && errno == EINTR) continue;
        // The same failure, and words, as std::filebuf's.
        if (n < 0)
            throw std::ios_base::failure("basic_filebuf::underflow error reading the file",
                                         std::error_code(errno, std::system_category()));
        if (n == 0) return traits_type::eof();
        setg(buffer.data(), buffer.data(), buffer.data() + n);
        return traits_type::to_int_type(*gptr());
    }
}

INPUT_FILE_BUF::pos_type INPUT_FILE_BUF::seekoff(off_type aOffset, std::ios_base::seekdir aWay,
                                                 std::ios_base::openmode aWhich) {
    const pos_type fail = pos_type(off_type(-1));
    if (fd < 0 || !(aWhich & std::ios_base::in)) return fail;

    const long long here = start + (gptr() - eback());
    long long target = 0;

    if (aWay == std::ios_base::beg) {
        target = aOffset;
    } else if (aWay == std::ios_base::cur) {
        target = here + aOffset;
    } else {
        struct stat st;
        if (::fstat(fd, &st) != 0) return fail;
        target = static_cast<long long>(st.st_size) + aOffset;
    }

    if (target < 0) return fail;

    // Within what the buffer holds: no read needed.
    const long long held = egptr() - eback();
    // The block's end counts as inside: with start 65536 and 100 bytes held, target 65636 puts
    // gptr() at egptr(), and the next underflow reads from 65636.
    if (target >= start && target <= start + held) {
        setg(eback(), eback() + (target - start), egptr());
    } else {
        // A target past the end of the file is accepted as well; reading there gets 0 bytes and
        // returns eof.
        start = target;
        setg(buffer.data(), buffer.data(), buffer.data());
    }

    return pos_type(off_type(target));
}

INPUT_FILE_BUF::pos_type INPUT_FILE_BUF::seekpos(pos_type aPosition,
                                                 std::ios_base::openmode aWhich) {
    return seekoff(off_type(aPosition), std::ios_base::beg, aWhich);
}

}  // namespace IDF3
