#ifndef ORVEX_TEST_CHILDPROCESS_H
#define ORVEX_TEST_CHILDPROCESS_H

#include <sys/types.h>

#include <string>
#include <vector>

#include "Subprocess.h"

// What the tests add to running programs as child processes (Subprocess.h).

// Waits for the child at most about maxPolls times pollMs; when it is still
// running then, kills it and returns -1.
int WaitChildBounded(pid_t pid, int maxPolls, int pollMs);
// Pauses the calling thread.
void PauseMs(int ms);
// A program of that name is in PATH.
bool HaveProgram(const std::string& name);

// Standard output and error of one run, kept in files of a folder.
struct ChildRun {
    int status = -1;
    std::string out;
    std::string err;
};
ChildRun RunCaptured(const std::vector<std::string>& argv, const std::string& folder, ChildOptions opt = ChildOptions());

#endif
