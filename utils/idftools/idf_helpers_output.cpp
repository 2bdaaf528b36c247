// The output file both programs write through: an unnamed file in the target's directory, or a
// named temporary file beside the target where the file system has no unnamed ones, renamed over
// the target when complete, and removed again when the run fails or a signal ends it.

#include "idf_helpers_output.h"

#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <ostream>
#include <streambuf>
#include <string>
#include <vector>

namespace {

// Temporary files that a terminating signal must not leave behind. The handler may only read
// plain memory, so the paths are copied into fixed storage while the file is being written.
struct PENDING_FILE {
    volatile sig_atomic_t used;
    char path[PATH_MAX];
};

constexpr int PENDING_SLOTS = 4;
PENDING_FILE gPending[PENDING_SLOTS];

// Every signal whose default action ends the process. The faults (SEGV, BUS, FPE, ILL, TRAP,
// SYS) come back at once with their default action when the handler returns, so they end the
// process as they would have.
const int CLEANUP_SIGNALS[] = {SIGINT,  SIGTERM,   SIGHUP,  SIGXFSZ, SIGQUIT, SIGUSR1, SIGUSR2,
                               SIGALRM, SIGVTALRM, SIGPROF, SIGABRT, SIGSEGV, SIGBUS,  SIGFPE,
                               SIGILL,  SIGTRAP,   SIGSYS,  SIGXCPU, SIGIO,   SIGPWR,  SIGSTKFLT};

// The faults cannot be held back: one raised while blocked ends the process regardless.
bool IsFault(int aSignal) {
    return aSignal == SIGSEGV || aSignal == SIGBUS || aSignal == SIGFPE || aSignal == SIGILL ||
           aSignal == SIGTRAP || aSignal == SIGSYS;
}

extern "C" void RemovePendingFiles(int aSignal) {
    int savedErrno = errno;
    for (PENDING_FILE& pending : gPending)
        if (pending.used) ::unlink(pending.path);
    // The handler was installed with SA_RESETHAND: the signal, blocked while this runs, is
    // delivered again with its default action on return, so the exit status still names it.
    ::raise(aSignal);
    errno = savedErrno;
}

// Checked on every Open, so that a signal whose handler was reset since is covered again.
void InstallCleanupHandlers() {
    struct sigaction action;
    std::memset(&action, 0, sizeof(action));
    action.sa_handler = RemovePendingFiles;
    action.sa_flags = SA_RESETHAND;
    sigemptyset(&action.sa_mask);
    for (int signal : CLEANUP_SIGNALS)
        if (!IsFault(signal)) sigaddset(&action.sa_mask, signal);

    for (int signal : CLEANUP_SIGNALS) {
        struct sigaction previous;
        // An ignored signal stays ignored (nohup; SIGXFSZ ignored makes a write past the size
        // limit fail, which is reported like any failed write), and a handler of the host
        // program stays in place.
        if (::sigaction(signal, nullptr, &previous) != 0 || previous.sa_handler != SIG_DFL)
            continue;
        ::sigaction(signal, &action, nullptr);
    }
}

int RegisterPending(const std::string& aPath) {
    if (aPath.size() >= sizeof(gPending[0].path)) return -1;
    for (int slot = 0; slot < PENDING_SLOTS; ++slot) {
        if (gPending[slot].used) continue;
        std::memcpy(gPending[slot].path, aPath.c_str(), aPath.size() + 1);
        // The path must be complete before the handler can see the slot in use.
        std::atomic_signal_fence(std::memory_order_seq_cst);
        gPending[slot].used = 1;
        return slot;
    }
    return -1;
}

// Holds the cleanup signals back while a temporary file is created and registered, so that
// none can end the process between the two.
class HELD_SIGNALS {
public:
    HELD_SIGNALS() {
        sigset_t held;
        sigemptyset(&held);
        for (int signal : CLEANUP_SIGNALS)
            if (!IsFault(signal)) sigaddset(&held, signal);
        ::sigprocmask(SIG_BLOCK, &held, &previous);
    }
    ~HELD_SIGNALS() { ::sigprocmask(SIG_SETMASK, &previous, nullptr); }
    HELD_SIGNALS(const HELD_SIGNALS&) = delete;
    HELD_SIGNALS& operator=(const HELD_SIGNALS&) = delete;

private:
    sigset_t previous;
};

void ReleasePending(int& aSlot) {
    if (aSlot < 0) return;
    gPending[aSlot].used = 0;
    aSlot = -1;
}

mode_t NewFileMode() {
    mode_t mask = ::umask(0);
    ::umask(mask);
    return static_cast<mode_t>(0666) & ~mask;
}

std::string FdPath(int aFd) {
    return "/proc/self/fd/" + std::to_string(aFd);
}

// Gives the unnamed file open at aFd the name aPath; fails with EEXIST when the name is taken.
bool LinkFd(int aFd, const std::string& aPath) {
    if (::linkat(AT_FDCWD, FdPath(aFd).c_str(), AT_FDCWD, aPath.c_str(), AT_SYMLINK_FOLLOW) == 0)
        return true;
    if (errno == EEXIST) return false;
    // Without /proc the descriptor itself can be linked, with the privilege that needs.
    return ::linkat(aFd, "", AT_FDCWD, aPath.c_str(), AT_EMPTY_PATH) == 0;
}

// A fresh suffix for a name tried once; the caller retries on EEXIST.
std::string UniqueSuffix() {
    static const char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    static unsigned long counter = 0;
    struct timespec now;
    ::clock_gettime(CLOCK_REALTIME, &now);
    unsigned long long value = static_cast<unsigned long long>(now.tv_nsec) ^
                               (static_cast<unsigned long long>(::getpid()) << 32) ^
                               (++counter * 0x9E3779B97F4A7C15ULL);
    std::string suffix;
    for (int i = 0; i < 6; ++i) {
        suffix += letters[value % 62];
        value /= 62;
    }
    return suffix;
}

}  // namespace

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

    // A block at least as large as the buffer goes straight to the file after what is
    // buffered, instead of being copied through the buffer first; the bytes are the same.
    std::streamsize xsputn(const char* aData, std::streamsize aCount) override {
        if (aCount <= 0) return 0;
        const size_t count = static_cast<size_t>(aCount);
        const size_t room = static_cast<size_t>(epptr() - pptr());
        if (count < buffer.size()) {
            if (count <= room) {
                traits_type::copy(pptr(), aData, count);
                pbump(static_cast<int>(count));
                return aCount;
            }
            return std::streambuf::xsputn(aData, aCount);
        }
        if (!drain() || !writeAll(aData, count)) return 0;
        return aCount;
    }

private:
    bool drain() {
        if (failed) return false;
        if (!writeAll(pbase(), static_cast<size_t>(pptr() - pbase()))) return false;
        setp(buffer.data(), buffer.data() + buffer.size());
        return true;
    }

    bool writeAll(const char* aData, size_t aCount) {
        if (failed) return false;
        while (aCount > 0) {
            ssize_t n = ::write(fd, aData, aCount);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                failed = true;
                return false;
            }
            aData += n;
            aCount -= static_cast<size_t>(n);
            written += static_cast<off_t>(n);
        }
        startWriteback();
        return true;
    }

    // The file is synced before it is named; asking for the written part to go to the disk
    // while the rest is being made leaves that sync less to wait for. Only a request: nothing
    // waits here, and whatever fails shows at the sync.
    void startWriteback() {
#ifdef SYNC_FILE_RANGE_WRITE
        if (written - sent < WRITEBACK_BYTES) return;
        ::sync_file_range(fd, sent, written - sent, SYNC_FILE_RANGE_WRITE);
        sent = written;
#endif
    }

    static constexpr off_t WRITEBACK_BYTES = off_t(8) << 20;
    int fd;
    bool failed = false;
    off_t written = 0;
    off_t sent = 0;
    std::vector<char> buffer;
};

SAFE_OUTPUT_FILE::SAFE_OUTPUT_FILE(const std::string& aTargetPath, const std::string& aShortName)
    : targetPath(aTargetPath), shortName(aShortName) {}

SAFE_OUTPUT_FILE::~SAFE_OUTPUT_FILE() {
    Discard();
}

bool SAFE_OUTPUT_FILE::Open() {
    Discard();
    if (targetPath.empty()) return false;
    InstallCleanupHandlers();

    // The replacement keeps what the user set on the file it replaces; a file they may not
    // write is theirs to keep. A link at the target is replaced itself, never written through.
    // A device, pipe or directory under the target's name is never replaced by a file.
    mode_t mode = NewFileMode();
    struct stat existing;
    if (::lstat(targetPath.c_str(), &existing) == 0) {
        if (S_ISREG(existing.st_mode)) {
            if (::faccessat(AT_FDCWD, targetPath.c_str(), W_OK, AT_EACCESS) != 0) return false;
            mode = existing.st_mode & 0777;
        } else if (!S_ISLNK(existing.st_mode)) {
            return false;
        }
    }

    std::string dir = ".";
    std::string::size_type slash = targetPath.rfind('/');
    if (slash != std::string::npos)
        dir = slash == 0 ? std::string("/") : targetPath.substr(0, slash);

    // Any refusal of an unnamed file (file systems without them say EOPNOTSUPP, EISDIR or
    // EINVAL) leaves the named path, which reports a refusal of the directory itself.
    if (!OpenUnnamed(dir) && !OpenNamed(dir)) {
        Discard();
        return false;
    }

    // The file is private until now; the output should get the mode chosen above.
    if (::fchmod(fd, mode) != 0) {
        Discard();
        return false;
    }

    buf = std::make_unique<FD_BUF>(fd);
    stream = std::make_unique<std::ostream>(buf.get());
    return true;
}

bool SAFE_OUTPUT_FILE::OpenUnnamed(const std::string& aDir) {
    if (forceNamed) return false;
    int newFd = ::open(aDir.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    if (newFd < 0) return false;
    // Naming it at the end needs /proc or the privilege to link a descriptor; without either,
    // a named file now is better than a file that cannot be committed.
    struct stat st;
    if (::stat(FdPath(newFd).c_str(), &st) != 0 && ::geteuid() != 0) {
        ::close(newFd);
        return false;
    }
    fd = newFd;
    unnamed = true;
    return true;
}

bool SAFE_OUTPUT_FILE::OpenNamed(const std::string& aDir) {
    // A name beside the target first; a short one when the target's name leaves no room.
    const std::string candidates[] = {
        targetPath + ".tmpXXXXXX",
        (aDir == "/" ? std::string() : aDir) + "/" + shortName + ".tmpXXXXXX"};
    for (const std::string& pattern : candidates) {
        std::vector<char> name(pattern.begin(), pattern.end());
        name.push_back('\0');
        HELD_SIGNALS held;
        int newFd = ::mkostemp(name.data(), O_CLOEXEC);
        if (newFd < 0) {
            if (errno == ENAMETOOLONG) continue;
            return false;
        }
        fd = newFd;
        unnamed = false;
        tempPath = name.data();
        pendingSlot = RegisterPending(tempPath);
        return true;
    }
    return false;
}

// Names the unnamed file: straight under the target's name when there is nothing there yet,
// so that no other name ever appears; else under a temporary name, renamed by Commit.
bool SAFE_OUTPUT_FILE::LinkUnnamed() {
    if (LinkFd(fd, targetPath)) return true;
    if (errno != EEXIST) return false;

    std::string dir = ".";
    std::string::size_type slash = targetPath.rfind('/');
    if (slash != std::string::npos) dir = slash == 0 ? std::string() : targetPath.substr(0, slash);
    const std::string prefixes[] = {targetPath + ".tmp", dir + "/" + shortName + ".tmp"};
    for (const std::string& prefix : prefixes) {
        for (int attempt = 0; attempt < 100; ++attempt) {
            std::string name = prefix + UniqueSuffix();
            HELD_SIGNALS held;
            if (LinkFd(fd, name)) {
                tempPath = name;
                pendingSlot = RegisterPending(tempPath);
                return true;
            }
            if (errno == ENAMETOOLONG) break;
            if (errno != EEXIST) return false;
        }
    }
    return false;
}

std::ostream& SAFE_OUTPUT_FILE::Stream() {
    return *stream;
}

bool SAFE_OUTPUT_FILE::Commit() {
    if (fd < 0 || !stream) return false;
    stream->flush();
    bool ok = stream->good();
    ok = ok && ::fsync(fd) == 0;
    if (ok && unnamed) {
        ok = LinkUnnamed();
        // Linked straight under the target's name: nothing left to rename. The data are
        // synced and in place, so a failing close loses nothing.
        if (ok && tempPath.empty()) {
            ::close(fd);
            fd = -1;
            unnamed = false;
            stream.reset();
            buf.reset();
            return true;
        }
    }
    int closed = ::close(fd);
    fd = -1;
    ok = ok && closed == 0;
    ok = ok && std::rename(tempPath.c_str(), targetPath.c_str()) == 0;
    if (!ok) {
        Discard();
        return false;
    }
    // Released only after the rename: a signal in between finds no file under the old name.
    ReleasePending(pendingSlot);
    tempPath.clear();
    unnamed = false;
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
    unnamed = false;
    if (!tempPath.empty()) {
        ::unlink(tempPath.c_str());
        tempPath.clear();
    }
    ReleasePending(pendingSlot);
}

bool IsSameFile(const std::string& aPathA, const std::string& aPathB) {
    struct stat a;
    struct stat b;
    return ::stat(aPathA.c_str(), &a) == 0 && ::stat(aPathB.c_str(), &b) == 0 &&
           a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}
