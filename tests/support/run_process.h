#pragma once

// Runs a program in a directory of its own and collects what it printed, for end-to-end tests.

#include <string>
#include <vector>

namespace idf_test {

struct PROCESS_RESULT {
    int status = -1;        // exit status (0..255); 128 + signal when killed by a signal
    bool signaled = false;  // ended by a signal
    std::string out;        // standard output
    std::string err;        // standard error
};

struct PROCESS_OPTIONS {
    std::string workDir;  // empty: the current directory
    std::vector<std::string>
        env;  // "NAME=value" entries added to (or replacing in) the environment
    long long fileSizeLimit = -1;  // bytes; >= 0 sets RLIMIT_FSIZE and ignores SIGXFSZ
    bool fileSizeSignal = false;   // with fileSizeLimit: SIGXFSZ keeps its default action
    long long memoryLimit = -1;    // bytes; >= 0 sets RLIMIT_AS, as "ulimit -v" does
    std::string stdinFile;         // empty: standard input reads /dev/null
    bool closedStdout = false;     // standard output is a pipe whose reader has gone
    bool closedStderr = false;     // the same for standard error
    // Run as user and group "nobody" (65534) when started as root, so that file permissions
    // apply as they do for an ordinary user. The work directory must be reachable for it.
    bool unprivileged = false;
};

// aArgs[0] is the program path. Never throws; status -1 when the program could not be started.
PROCESS_RESULT RunProcess(const std::vector<std::string>& aArgs,
                          const PROCESS_OPTIONS& aOptions = PROCESS_OPTIONS());

// A program started without waiting for it, for tests that act on it while it runs. The
// destructor kills and reaps a program that is still running.
class RUNNING_PROCESS {
public:
    RUNNING_PROCESS(const std::vector<std::string>& aArgs,
                    const PROCESS_OPTIONS& aOptions = PROCESS_OPTIONS());
    ~RUNNING_PROCESS();
    RUNNING_PROCESS(const RUNNING_PROCESS&) = delete;
    RUNNING_PROCESS& operator=(const RUNNING_PROCESS&) = delete;

    bool Started() const { return pid > 0; }
    int Pid() const { return pid; }
    // True once the program has ended (it is not reaped: Wait still collects it).
    bool Ended() const;
    bool Signal(int aSignal) const;
    // Collects everything the program prints until it ends, and its status.
    PROCESS_RESULT Wait();

private:
    int pid = -1;
    int outFd = -1;
    int errFd = -1;
};

// A fresh directory under the system's temporary directory, removed with its content at the end.
class TEMP_DIR {
public:
    TEMP_DIR();
    ~TEMP_DIR();
    TEMP_DIR(const TEMP_DIR&) = delete;
    TEMP_DIR& operator=(const TEMP_DIR&) = delete;

    const std::string& Path() const { return path; }
    std::string File(const std::string& aName) const { return path + "/" + aName; }

private:
    std::string path;
};

// Whole-file helpers; ReadFileText returns "" for a missing file.
std::string ReadFileText(const std::string& aPath);
bool WriteFileText(const std::string& aPath, const std::string& aText);
bool FileExists(const std::string& aPath);
// Names in a directory (no "." or ".."), sorted.
std::vector<std::string> ListDir(const std::string& aPath);

// Waits until the running program has its temporary output file in aDir, named (".tmp") or
// unnamed (open, " (deleted)"); false when it ended first.
bool WaitForTemporaryFile(const RUNNING_PROCESS& aRun, const std::string& aDir);

}  // namespace idf_test
