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
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

extern char** environ;

namespace idf_test {

namespace {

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

}  // namespace

PROCESS_RESULT RunProcess(const std::vector<std::string>& aArgs, const PROCESS_OPTIONS& aOptions) {
    PROCESS_RESULT result;
    if (aArgs.empty()) return result;

    std::vector<std::string> env = MergedEnvironment(aOptions.env);
    std::vector<char*> argv;
    for (const std::string& a : aArgs) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (const std::string& e : env) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);

    int outPipe[2];
    int errPipe[2];
    if (pipe(outPipe) != 0) return result;
    if (pipe(errPipe) != 0) {
        close(outPipe[0]);
        close(outPipe[1]);
        return result;
    }

    pid_t pid = fork();
    if (pid < 0) {
        close(outPipe[0]);
        close(outPipe[1]);
        close(errPipe[0]);
        close(errPipe[1]);
        return result;
    }

    if (pid == 0) {
        dup2(outPipe[1], STDOUT_FILENO);
        dup2(errPipe[1], STDERR_FILENO);
        close(outPipe[0]);
        close(outPipe[1]);
        close(errPipe[0]);
        close(errPipe[1]);
        int devNull = open("/dev/null", O_RDONLY);
        if (devNull >= 0) dup2(devNull, STDIN_FILENO);
        // The program is opened while still privileged: the build tree may sit in a directory
        // the unprivileged user cannot enter (a clone under a private temporary directory).
        int program = -1;
        if (aOptions.unprivileged && geteuid() == 0) {
            program = open(argv[0], O_RDONLY | O_CLOEXEC);
            if (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0) _exit(125);
        }
        if (!aOptions.workDir.empty() && chdir(aOptions.workDir.c_str()) != 0) _exit(126);
        if (aOptions.fileSizeLimit >= 0) {
            signal(SIGXFSZ, SIG_IGN);
            struct rlimit lim;
            lim.rlim_cur = static_cast<rlim_t>(aOptions.fileSizeLimit);
            lim.rlim_max = static_cast<rlim_t>(aOptions.fileSizeLimit);
            setrlimit(RLIMIT_FSIZE, &lim);
        }
        if (program >= 0)
            fexecve(program, argv.data(), envp.data());
        else
            execve(argv[0], argv.data(), envp.data());
        _exit(127);
    }

    close(outPipe[1]);
    close(errPipe[1]);

    struct pollfd fds[2] = {{outPipe[0], POLLIN, 0}, {errPipe[0], POLLIN, 0}};
    std::string* sinks[2] = {&result.out, &result.err};
    int open = 2;
    char buffer[4096];
    while (open > 0) {
        if (poll(fds, 2, -1) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        for (int i = 0; i < 2; ++i) {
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

    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (WIFEXITED(status)) {
        result.status = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
        result.signaled = true;
        result.status = 128 + WTERMSIG(status);
    }
    return result;
}

TEMP_DIR::TEMP_DIR() {
    std::string base = std::filesystem::temp_directory_path().string() + "/idf_test_XXXXXX";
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
    out.close();
    return static_cast<bool>(out);
}

bool FileExists(const std::string& aPath) {
    struct stat st;
    return lstat(aPath.c_str(), &st) == 0;
}

std::vector<std::string> ListDir(const std::string& aPath) {
    std::vector<std::string> names;
    std::error_code ec;
    for (auto it = std::filesystem::directory_iterator(aPath, ec);
         !ec && it != std::filesystem::directory_iterator(); it.increment(ec))
        names.push_back(it->path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace idf_test
