// Programs run as child processes: posix_spawn with an environment and file
// actions made before the spawn, no shell.
#include "Subprocess.h"

#include <fcntl.h>
#include <pty.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>

// Starts programs as child processes with posix_spawnp, found on PATH, either with standard input
// from /dev/null and output to files or /dev/null, or in a new session on a pseudo-terminal. Both
// starters return the pid or -1. WaitChild blocks and ChildEnded polls, and both turn the wait
// status into an exit code, 128 plus a signal, or -1. RunChild chains StartChild and WaitChild, so
// a failed spawn also yields -1.
extern char** environ;

namespace {

// Names are compared up to the first '='. For example, an inherited PATH=/bin with setEnv
// {"PATH=/x"} drops the old entry, and PATH=/x is appended after the kept ones.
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

// The pointers point into v's strings and end in nullptr, as spawn arrays need. They stay valid
// only while v lives unchanged, so callers keep v alive until the spawn returns.
std::vector<char*> Pointers(std::vector<std::string>& v) {
    std::vector<char*> p;
    for (std::string& s : v) p.push_back(&s[0]);
    p.push_back(nullptr);
    return p;
}

// A wait status as the callers see it: the exit code, 128 + the signal
// that ended the child, or -1.
int ExitStatus(int raw) {
    if (WIFEXITED(raw)) return WEXITSTATUS(raw);
    if (WIFSIGNALED(raw)) return 128 + WTERMSIG(raw);
    return -1;
}

}  // namespace

pid_t StartChild(const std::vector<std::string>& argv, const ChildOptions& opt) {
    // The copy lets Pointers hand out non-const char*.
    std::vector<std::string> args = argv;
    std::vector<std::string> env = ChildEnvironment(opt);
    std::vector<char*> argp = Pointers(args);
    std::vector<char*> envp = Pointers(env);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, opt.stdoutFile.empty() ? "/dev/null" : opt.stdoutFile.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // The dup2 must follow the open of descriptor 1, since actions run in order in the child;
    // stderr then shares stdout's file and offset.
    if (opt.stderrToStdout)
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
    else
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
    // The wait is retried after EINTR so a signal to the parent does not lose the status; any
    // other failure gives -1.
    while (waitpid(pid, &status, 0) < 0)
        if (errno != EINTR) return -1;
    return ExitStatus(status);
}

bool ChildEnded(pid_t pid, int* status) {
    int raw = 0;
    pid_t r = waitpid(pid, &raw, WNOHANG);
    // Zero means the child still runs. Otherwise it has been reaped or waitpid failed, and either
    // case returns true.
    if (r == 0) return false;
    if (status) *status = r < 0 ? -1 : ExitStatus(raw);
    return true;
}

int RunChild(const std::vector<std::string>& argv, const ChildOptions& opt) { return WaitChild(StartChild(argv, opt)); }

pid_t StartInTerminal(const std::vector<std::string>& argv, const std::string& workdir, int* master, int* slave) {
    char name[256];
    // name receives the slave's path, which the child reopens.
    if (openpty(master, slave, name, nullptr, nullptr) != 0) return -1;
    std::vector<std::string> args = argv;
    std::vector<char*> argp = Pointers(args);
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSID);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Opened after the new session starts: it becomes the controlling terminal.
    posix_spawn_file_actions_addopen(&actions, 0, name, O_RDWR, 0);
    posix_spawn_file_actions_adddup2(&actions, 0, 1);
    posix_spawn_file_actions_adddup2(&actions, 0, 2);
    // The child keeps the terminal only as 0 to 2; the parent still holds both descriptors.
    posix_spawn_file_actions_addclose(&actions, *master);
    posix_spawn_file_actions_addclose(&actions, *slave);
    if (!workdir.empty()) posix_spawn_file_actions_addchdir_np(&actions, workdir.c_str());
    pid_t pid = -1;
    // Unlike StartChild, the child gets the parent's environment unchanged.
    int rc = posix_spawnp(&pid, argp[0], &actions, &attr, argp.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    return rc == 0 ? pid : -1;
}
