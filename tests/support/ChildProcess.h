#ifndef ORVEX_TEST_CHILDPROCESS_H
#define ORVEX_TEST_CHILDPROCESS_H

#include <sys/types.h>

#include <string>
#include <vector>

// Programs run by the tests as child processes (posix_spawn, no shell).

struct ChildOptions {
    std::string workdir;                // empty: the test's own
    std::vector<std::string> setEnv;    // "NAME=value" entries added or replaced
    std::vector<std::string> unsetEnv;  // names removed
    std::string stdoutFile;             // empty: /dev/null
    std::string stderrFile;             // empty: /dev/null
};

// Starts argv[0] (looked up in PATH when it has no '/') with standard input
// from /dev/null; -1 when it cannot be started.
pid_t StartChild(const std::vector<std::string>& argv, const ChildOptions& opt = ChildOptions());
// Waits for the child: its exit code, or 128 + signal when a signal ended it.
int WaitChild(pid_t pid);
// True once the child has ended; its status then as WaitChild gives it.
bool ChildEnded(pid_t pid, int* status);
// Waits for the child at most about maxPolls times pollMs; when it is still
// running then, kills it and returns -1.
int WaitChildBounded(pid_t pid, int maxPolls, int pollMs);
// Pauses the calling thread.
void PauseMs(int ms);
// Runs a program to its end and returns its exit status as WaitChild does.
int RunChild(const std::vector<std::string>& argv, const ChildOptions& opt = ChildOptions());
// A program of that name is in PATH.
bool HaveProgram(const std::string& name);

// Starts argv[0] as the leader of a new session whose controlling terminal
// is a new pseudo-terminal (standard input, output and error). The caller
// gets the master side and an open slave descriptor (for its settings) and
// closes both. -1 when it cannot be started.
pid_t StartInTerminal(const std::vector<std::string>& argv, const std::string& workdir, int* master, int* slave);

// Standard output and error of one run, kept in files of a folder.
struct ChildRun {
    int status = -1;
    std::string out;
    std::string err;
};
ChildRun RunCaptured(const std::vector<std::string>& argv, const std::string& folder, ChildOptions opt = ChildOptions());

#endif
