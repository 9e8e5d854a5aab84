#ifndef ORVEX_SUBPROCESS_H
#define ORVEX_SUBPROCESS_H

// Programs run as child processes (posix_spawn, no shell).

#include <sys/types.h>

#include <string>
#include <vector>

struct ChildOptions {
    std::string workdir;                // empty: the caller's own
    std::vector<std::string> setEnv;    // "NAME=value" entries added or replaced
    std::vector<std::string> unsetEnv;  // names removed
    std::string stdoutFile;             // empty: /dev/null
    std::string stderrFile;             // empty: /dev/null
    bool stderrToStdout = false;        // standard error into stdoutFile too (stderrFile unused)
};

// Starts argv[0] (looked up in PATH when it has no '/') with standard input
// from /dev/null; -1 when it cannot be started.
pid_t StartChild(const std::vector<std::string>& argv, const ChildOptions& opt = ChildOptions());
// Waits for the child: its exit code, or 128 + signal when a signal ended it.
int WaitChild(pid_t pid);
// True once the child has ended; its status then as WaitChild gives it.
bool ChildEnded(pid_t pid, int* status);
// Runs a program to its end and returns its exit status as WaitChild does.
int RunChild(const std::vector<std::string>& argv, const ChildOptions& opt = ChildOptions());

// Starts argv[0] as the leader of a new session whose controlling terminal
// is a new pseudo-terminal (standard input, output and error). The caller
// gets the master side and an open slave descriptor (for its settings) and
// closes both. -1 when it cannot be started.
pid_t StartInTerminal(const std::vector<std::string>& argv, const std::string& workdir, int* master, int* slave);

#endif
