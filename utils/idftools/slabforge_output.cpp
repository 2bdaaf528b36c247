#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <wx/filename.h>
#include <wx/strconv.h>

#include <cerrno>
#include <cstdio>
#include <ostream>
#include <streambuf>
#include <vector>

#include "slabforge.h"

wxString TextForLog(const std::string& aBytes) {
    if (aBytes.empty()) return wxString();
    wxString text = wxString::FromUTF8(aBytes.data(), aBytes.size());
    if (text.empty()) text = wxString(aBytes.data(), wxConvISO8859_1, aBytes.size());
    return text;
}

std::string TextAsUtf8(const std::string& aBytes) {
    if (aBytes.empty() || !wxString::FromUTF8(aBytes.data(), aBytes.size()).empty()) return aBytes;
    return std::string(wxString(aBytes.data(), wxConvISO8859_1, aBytes.size()).utf8_str());
}

int PrecisionForScale(double aScale) {
    if (aScale < 0.01) return 8;
    if (aScale < 0.1) return 7;
    if (aScale < 1.0) return 6;
    if (aScale < 10.0) return 5;
    return 4;
}

wxString MakeOutputPath(const wxString& aInputFile) {
    wxFileName name(aInputFile);
    name.SetExt(wxS("wrl"));
    // Only dots and the working directory: the shell has expanded the name already, and
    // expanding "~" or "$VAR" again would put the scene somewhere other than beside the input.
    name.Normalize(wxPATH_NORM_DOTS | wxPATH_NORM_ABSOLUTE);
    return name.GetFullPath();
}

// Unbuffered writes would cost a system call per number; this keeps one block and reports a
// failed write() as a failed stream, which std::ofstream would only do at close time.
class SAFE_OUTPUT_FILE::FD_BUF : public std::streambuf {
public:
    explicit FD_BUF(int aFd) : fd(aFd), buffer(1 << 16) {
        setp(buffer.data(), buffer.data() + buffer.size());
    }

protected:
    int_type overflow(int_type aChar) override {
        if (!drain()) return traits_type::eof();
        if (!traits_type::eq_int_type(aChar, traits_type::eof())) {
            *pptr() = traits_type::to_char_type(aChar);
            pbump(1);
        }
        return traits_type::not_eof(aChar);
    }

    int sync() override { return drain() ? 0 : -1; }

private:
    bool drain() {
        if (failed) return false;
        const char* p = pbase();
        size_t left = static_cast<size_t>(pptr() - pbase());
        while (left > 0) {
            ssize_t n = ::write(fd, p, left);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                failed = true;
                return false;
            }
            p += n;
            left -= static_cast<size_t>(n);
        }
        setp(buffer.data(), buffer.data() + buffer.size());
        return true;
    }

    int fd;
    bool failed = false;
    std::vector<char> buffer;
};

SAFE_OUTPUT_FILE::SAFE_OUTPUT_FILE(const std::string& aTargetPath) : targetPath(aTargetPath) {}

SAFE_OUTPUT_FILE::~SAFE_OUTPUT_FILE() {
    Discard();
}

bool SAFE_OUTPUT_FILE::Open() {
    Discard();

    std::string dir = ".";
    std::string::size_type slash = targetPath.rfind('/');
    if (slash != std::string::npos)
        dir = slash == 0 ? std::string("/") : targetPath.substr(0, slash);

    // A name beside the target first; a short one when the target's name leaves no room.
    const std::string candidates[] = {
        targetPath + ".tmpXXXXXX",
        (dir == "/" ? std::string() : dir) + "/.slabforge.wrl.tmpXXXXXX"};
    for (const std::string& pattern : candidates) {
        std::vector<char> name(pattern.begin(), pattern.end());
        name.push_back('\0');
        int newFd = ::mkostemp(name.data(), O_CLOEXEC);
        if (newFd < 0) {
            if (errno == ENAMETOOLONG) continue;
            return false;
        }
        fd = newFd;
        tempPath = name.data();
        break;
    }
    if (fd < 0) return false;

    // mkstemp makes the file private; the scene should get what any new file gets.
    mode_t mask = ::umask(0);
    ::umask(mask);
    if (::fchmod(fd, static_cast<mode_t>(0666) & ~mask) != 0) {
        Discard();
        return false;
    }

    buf = std::make_unique<FD_BUF>(fd);
    stream = std::make_unique<std::ostream>(buf.get());
    return true;
}

std::ostream& SAFE_OUTPUT_FILE::Stream() {
    return *stream;
}

bool SAFE_OUTPUT_FILE::Commit() {
    if (fd < 0 || !stream) return false;
    stream->flush();
    bool ok = stream->good();
    ok = ok && ::fsync(fd) == 0;
    int closed = ::close(fd);
    fd = -1;
    ok = ok && closed == 0;
    ok = ok && std::rename(tempPath.c_str(), targetPath.c_str()) == 0;
    if (!ok) {
        Discard();
        return false;
    }
    tempPath.clear();
    stream.reset();
    buf.reset();
    return true;
}

void SAFE_OUTPUT_FILE::Discard() {
    stream.reset();
    buf.reset();
    if (fd >= 0) {
        ::close(fd);
        fd = -1;
    }
    if (!tempPath.empty()) {
        ::unlink(tempPath.c_str());
        tempPath.clear();
    }
}
