#pragma once
// The programs a real-window test starts: each gets extra environment
// entries, keeps none of the test's open files and writes its output to a
// file (or nowhere), and is ended or awaited by its id.

#include <string>
#include <sys/types.h>
#include <vector>

// Starts arguments[0] (looked up in PATH) with the arguments after it.
// output: the file that takes standard output and error ("" for none);
// keepFd: one more descriptor the child keeps open (-1 for none). -1 when
// it cannot start.
pid_t StartChild(const std::vector<std::string>& arguments, const std::vector<std::string>& environment,
                 const std::string& output, int keepFd = -1);

// True once the child has ended; status gets its exit status (-1 when a
// signal ended it). The child is reaped.
bool ChildEnded(pid_t pid, int& status);

// Waits up to seconds for the child to end; false when it still runs.
bool WaitForChild(pid_t pid, int seconds, int& status);

// Asks the child to end (SIGTERM), kills it after five seconds, reaps it.
void StopChild(pid_t pid);
