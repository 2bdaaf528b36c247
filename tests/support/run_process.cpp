// Running a program (to its end, or watched while it runs), temporary directories and the file
// helpers of the end-to-end tests.

#include "run_process.h"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <thread>

// Starts a program with fork and exec, its output caught in two pipes, and gives tests small file
// helpers. The constructor prepares arguments and environment, forks, and keeps the pid and read
// ends; the child half applies the options and execs. Wait drains both pipes, reaps the child and
// resets the pid to -1, the state the other methods take as "nothing to act on". RunProcess is
// construction followed by Wait, while WaitForTemporaryFile watches a run still in progress
// through Ended.
extern char** environ;

namespace idf_test {

namespace {

// The key keeps its '=', so adding "LANG=C" compares against "LANG=" and leaves "LANGUAGE=..."
// alone. Old entries are erased before the new one is appended, so among duplicates in aExtra the
// last wins.
std::vector<std::string> MergedEnvironment(const std::vector<std::string>& aExtra) {
    std::vector<std::string> env;
    for (char** e = environ; e && *e; ++e) env.emplace_back(*e);
    for (const std::string& add : aExtra) {
        std::string key = add.substr(0, add.find('=') + 1);
        env.erase(std::remove_if(
                      env.begin(), env.end(),
                      [&](const std::string& v) { return v.compare(0, key.size(), key) == 0; }),
                  env.end());
        env.push_back(add);
    }
    return env;
}

// In the child, between fork and exec: descriptors, user, directory and limits.
[[noreturn]] void ExecChild(std::vector<char*>& aArgv, std::vector<char*>& aEnvp,
                            const PROCESS_OPTIONS& aOptions, int aOutPipe[2], int aErrPipe[2]) {
    // The write ends become descriptors 1 and 2. The pipe originals are then closed, so the
    // program holds no read end that would keep its own pipe alive after the parent closes its
    // side.
    dup2(aOutPipe[1], STDOUT_FILENO);
    dup2(aErrPipe[1], STDERR_FILENO);
    close(aOutPipe[0]);
    close(aOutPipe[1]);
    close(aErrPipe[0]);
    close(aErrPipe[1]);
    // Opened before privileges are dropped, like the program itself.
    const char* input = aOptions.stdinFile.empty() ? "/dev/null" : aOptions.stdinFile.c_str();
    int inFd = open(input, O_RDONLY);
    // Each failed setup step has its own exit status: 124 for standard input, 125 for dropping
    // privileges, 126 for the directory and 127 for exec. The parent sees these as ordinary exit
    // statuses of a started program.
    if (inFd < 0) _exit(124);
    dup2(inFd, STDIN_FILENO);
    // The program is opened while still privileged: the build tree may sit in a directory
    // the unprivileged user cannot enter (a clone under a private temporary directory).
    int program = -1;
    if (aOptions.unprivileged && geteuid() == 0) {
        program = open(aArgv[0], O_RDONLY | O_CLOEXEC);
        // Groups go first and the user last, because after setuid the process no longer has the
        // right to change its groups.
        if (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0) _exit(125);
    }
    // Entered after the privilege drop, so the directory's permissions are tested against the
    // unprivileged user.
    if (!aOptions.workDir.empty() && chdir(aOptions.workDir.c_str()) != 0) _exit(126);
    // A program a test ends by a signal leaves no core file in the directory it checks.
    struct rlimit noCore = {0, 0};
    setrlimit(RLIMIT_CORE, &noCore);
    if (aOptions.fileSizeLimit >= 0) {
        // An ignored signal stays ignored across exec. A write past the limit then fails with
        // EFBIG instead of killing the program, unless fileSizeSignal restores the default action.
        signal(SIGXFSZ, aOptions.fileSizeSignal ? SIG_DFL : SIG_IGN);
        struct rlimit lim;
        lim.rlim_cur = static_cast<rlim_t>(aOptions.fileSizeLimit);
        lim.rlim_max = static_cast<rlim_t>(aOptions.fileSizeLimit);
        setrlimit(RLIMIT_FSIZE, &lim);
    }
    if (aOptions.memoryLimit >= 0) {
        struct rlimit lim;
        lim.rlim_cur = static_cast<rlim_t>(aOptions.memoryLimit);
        lim.rlim_max = static_cast<rlim_t>(aOptions.memoryLimit);
        setrlimit(RLIMIT_AS, &lim);
    }
    // A program opened before the drop is run through its descriptor, which needs no path lookup
    // as the new user. Otherwise the path is used.
    if (program >= 0)
        fexecve(program, aArgv.data(), aEnvp.data());
    else
        execve(aArgv[0], aArgv.data(), aEnvp.data());
    // Reached only if exec failed. _exit skips the parent's exit handlers and stdio buffers, which
    // fork copied into the child.
    _exit(127);
}

}  // namespace

RUNNING_PROCESS::RUNNING_PROCESS(const std::vector<std::string>& aArgs,
                                 const PROCESS_OPTIONS& aOptions) {
    // Each early return leaves pid at -1, so Started is false and Wait gives the default result
    // with status -1.
    if (aArgs.empty()) return;

    std::vector<std::string> env = MergedEnvironment(aOptions.env);
    std::vector<char*> argv;
    // The pointers refer to strings in aArgs and env, which outlive the fork. Both arrays are
    // built before it, so the child allocates nothing for them.
    for (const std::string& a : aArgs) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (const std::string& e : env) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);

    int outPipe[2];
    int errPipe[2];
    if (pipe(outPipe) != 0) return;
    if (pipe(errPipe) != 0) {
        close(outPipe[0]);
        close(outPipe[1]);
        return;
    }

    pid_t child = fork();
    if (child == 0) ExecChild(argv, envp, aOptions, outPipe, errPipe);

    // The parent must drop its write ends, or the reads in Wait would never reach end of file.
    close(outPipe[1]);
    close(errPipe[1]);
    if (child < 0) {
        close(outPipe[0]);
        close(errPipe[0]);
        return;
    }
    pid = child;
    outFd = outPipe[0];
    errFd = errPipe[0];
    if (aOptions.closedStdout) {
        // With the read end gone, writing to the pipe raises SIGPIPE or fails with EPIPE. The -1
        // makes Wait leave this stream out.
        close(outFd);
        outFd = -1;
    }
    if (aOptions.closedStderr) {
        close(errFd);
        errFd = -1;
    }
}

RUNNING_PROCESS::~RUNNING_PROCESS() {
    if (pid > 0) {
        // SIGKILL comes first because Wait blocks until the output ends. After an earlier Wait the
        // pid is -1 and nothing is killed.
        kill(pid, SIGKILL);
        Wait();
    }
}

bool RUNNING_PROCESS::Ended() const {
    if (pid <= 0) return true;
    siginfo_t info;
    // With WNOHANG a running child also gives return value 0, so si_pid tells the cases apart: 0
    // means still running. WNOWAIT leaves the status for Wait to collect.
    info.si_pid = 0;
    if (waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) != 0) return true;
    return info.si_pid != 0;
}

bool RUNNING_PROCESS::Signal(int aSignal) const {
    // The guard matters because kill takes 0 and negative numbers as process groups or, for -1,
    // every process it may signal.
    return pid > 0 && kill(pid, aSignal) == 0;
}

PROCESS_RESULT RUNNING_PROCESS::Wait() {
    PROCESS_RESULT result;
    if (pid <= 0) return result;

    // Both pipes are polled together, since a program blocked on a full error pipe would never
    // finish the output a one-by-one reader waits for. poll skips entries whose descriptor is -1.
    struct pollfd fds[2] = {{outFd, POLLIN, 0}, {errFd, POLLIN, 0}};
    std::string* sinks[2] = {&result.out, &result.err};
    int open = (outFd >= 0) + (errFd >= 0);
    char buffer[4096];
    while (open > 0) {
        if (poll(fds, 2, -1) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        for (int i = 0; i < 2; ++i) {
            // POLLHUP may arrive with data still buffered, so the pipe is read until read returns
            // 0 and only then closed.
            if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
            ssize_t n = read(fds[i].fd, buffer, sizeof(buffer));
            if (n > 0) {
                sinks[i]->append(buffer, static_cast<size_t>(n));
            } else if (n == 0 || errno != EINTR) {
                close(fds[i].fd);
                fds[i].fd = -1;
                --open;
            }
        }
    }
    for (const pollfd& fd : fds)
        if (fd.fd >= 0) close(fd.fd);
    outFd = errFd = -1;

    int status = 0;
    // Reaping follows the draining, and EINTR restarts the call. A child killed by signal 9 gives
    // status 128 + 9 = 137.
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    pid = -1;
    if (WIFEXITED(status)) {
        result.status = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
        result.signaled = true;
        result.status = 128 + WTERMSIG(status);
    }
    return result;
}

PROCESS_RESULT RunProcess(const std::vector<std::string>& aArgs, const PROCESS_OPTIONS& aOptions) {
    RUNNING_PROCESS process(aArgs, aOptions);
    return process.Wait();
}

TEMP_DIR::TEMP_DIR() {
    std::string base = std::filesystem::temp_directory_path().string() + "/idf_test_XXXXXX";
    // mkdtemp writes the chosen name over the X's, so it needs a writable, terminated buffer. On
    // failure path stays empty and the destructor does nothing.
    std::vector<char> name(base.begin(), base.end());
    name.push_back('\0');
    if (mkdtemp(name.data())) path = name.data();
}

TEMP_DIR::~TEMP_DIR() {
    if (path.empty()) return;
    std::error_code ec;
    // Tests may have taken the write permission away; give it back so removal works.
    for (auto it = std::filesystem::recursive_directory_iterator(path, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
        // The mode is restored before the increment, which is the step that opens the directory to
        // descend into it.
        if (it->is_directory(ec)) chmod(it->path().c_str(), 0700);
    }
    chmod(path.c_str(), 0700);
    std::filesystem::remove_all(path, ec);
}

std::string ReadFileText(const std::string& aPath) {
    std::ifstream in(aPath, std::ios::binary);
    if (!in) return std::string();
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool WriteFileText(const std::string& aPath, const std::string& aText) {
    std::ofstream out(aPath, std::ios::binary | std::ios::trunc);
    out << aText;
    // Closing before the check brings a failed flush, such as on a full disk, into the returned
    // state.
    out.close();
    return static_cast<bool>(out);
}

bool FileExists(const std::string& aPath) {
    struct stat st;
    // lstat does not follow links, so a dangling symbolic link counts as existing.
    return lstat(aPath.c_str(), &st) == 0;
}

// An unreadable or missing directory gives an empty list, not an exception. Sorting removes the
// file system's arbitrary order.
std::vector<std::string> ListDir(const std::string& aPath) {
    std::vector<std::string> names;
    std::error_code ec;
    for (auto it = std::filesystem::directory_iterator(aPath, ec);
         !ec && it != std::filesystem::directory_iterator(); it.increment(ec))
        names.push_back(it->path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

static bool HasTemporaryFile(const std::string& aDir) {
    for (const std::string& name : ListDir(aDir))
        if (name.find(".tmp") != std::string::npos) return true;
    return false;
}

// An unnamed temporary file shows only among the program's open files, as a name in the
// directory followed by " (deleted)".
static bool HasUnnamedFileOpen(int aPid, const std::string& aDir) {
    // The links under /proc hold resolved absolute paths, so aDir must be given in that form to
    // match.
    const std::string fdDir = "/proc/" + std::to_string(aPid) + "/fd";
    for (const std::string& entry : ListDir(fdDir)) {
        char target[4096];
        ssize_t n = readlink((fdDir + "/" + entry).c_str(), target, sizeof(target) - 1);
        // A descriptor can close between listing and reading its link; such an entry is skipped.
        if (n <= 0) continue;
        const std::string link(target, static_cast<size_t>(n));
        const std::string deleted = " (deleted)";
        // The added slash keeps "/tmp/ab/x" from matching the directory "/tmp/a".
        if (link.compare(0, aDir.size() + 1, aDir + "/") == 0 && link.size() > deleted.size() &&
            link.compare(link.size() - deleted.size(), deleted.size(), deleted) == 0)
            return true;
    }
    return false;
}

bool WaitForTemporaryFile(const RUNNING_PROCESS& aRun, const std::string& aDir) {
    // There is no time limit: the loop ends when a file is seen or the program ends. An ended
    // program that is not yet reaped keeps its pid, so the /proc lookup cannot hit another
    // process.
    while (!aRun.Ended()) {
        if (HasTemporaryFile(aDir) || HasUnnamedFileOpen(aRun.Pid(), aDir)) return true;
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return false;
}

}  // namespace idf_test
