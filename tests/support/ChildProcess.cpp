#include "ChildProcess.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "ProjectFiles.h"

extern char** environ;

namespace {

std::vector<std::string> ChildEnvironment(const ChildOptions& opt) {
    std::vector<std::string> env;
    for (char** e = environ; *e; e++) {
        std::string entry = *e;
        std::string name = entry.substr(0, entry.find('='));
        bool drop = false;
        for (const std::string& u : opt.unsetEnv) drop = drop || name == u;
        for (const std::string& s : opt.setEnv) drop = drop || name == s.substr(0, s.find('='));
        if (!drop) env.push_back(entry);
    }
    for (const std::string& s : opt.setEnv) env.push_back(s);
    return env;
}

std::vector<char*> Pointers(std::vector<std::string>& v) {
    std::vector<char*> p;
    for (std::string& s : v) p.push_back(&s[0]);
    p.push_back(nullptr);
    return p;
}

}  // namespace

pid_t StartChild(const std::vector<std::string>& argv, const ChildOptions& opt) {
    std::vector<std::string> args = argv;
    std::vector<std::string> env = ChildEnvironment(opt);
    std::vector<char*> argp = Pointers(args);
    std::vector<char*> envp = Pointers(env);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, opt.stdoutFile.empty() ? "/dev/null" : opt.stdoutFile.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, opt.stderrFile.empty() ? "/dev/null" : opt.stderrFile.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (!opt.workdir.empty()) posix_spawn_file_actions_addchdir_np(&actions, opt.workdir.c_str());
    pid_t pid = -1;
    int rc = posix_spawnp(&pid, argp[0], &actions, nullptr, argp.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    return rc == 0 ? pid : -1;
}

int WaitChild(pid_t pid) {
    if (pid <= 0) return -1;
    int status = 0;
    while (waitpid(pid, &status, 0) < 0)
        if (errno != EINTR) return -1;
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return -1;
}

int RunChild(const std::vector<std::string>& argv, const ChildOptions& opt) { return WaitChild(StartChild(argv, opt)); }

bool HaveProgram(const std::string& name) {
    const char* path = getenv("PATH");
    if (!path) return false;
    std::string all = path;
    size_t start = 0;
    while (start <= all.size()) {
        size_t end = all.find(':', start);
        if (end == std::string::npos) end = all.size();
        std::string candidate = all.substr(start, end - start) + "/" + name;
        if (access(candidate.c_str(), X_OK) == 0) return true;
        start = end + 1;
    }
    return false;
}

ChildRun RunCaptured(const std::vector<std::string>& argv, const std::string& folder, ChildOptions opt) {
    static int serial = 0;
    std::string base = folder + "/run" + std::to_string(++serial);
    opt.stdoutFile = base + ".out";
    opt.stderrFile = base + ".err";
    ChildRun r;
    r.status = RunChild(argv, opt);
    r.out = ReadTextFile(opt.stdoutFile);
    r.err = ReadTextFile(opt.stderrFile);
    return r;
}
