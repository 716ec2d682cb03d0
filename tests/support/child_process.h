#pragma once
// Runs the program as a child process for end-to-end tests: its standard output is read through a
// pipe, every wait is bounded, and only this child is ever signalled, by its process id.

#include <initializer_list>
#include <string>
#include <vector>

namespace valkor::test {

// The program's "digest: <16 hex>" line in `output`, or "" without one.
std::string digestOf(const std::string& output);

class ChildProcess {
 public:
  explicit ChildProcess(std::vector<std::string> argv);
  ~ChildProcess();  // kills the child if it still runs
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  // How much longer every wait is: a sanitized build runs its children several times slower, and
  // the bounds are about a hung child, not about speed.
#ifdef VALKOR_SANITIZED
  static constexpr double kTimeScale = 4;
#else
  static constexpr double kTimeScale = 1;
#endif
  // Reads output until `text` appears or `seconds` pass (times kTimeScale); true when it appeared.
  bool waitFor(const std::string& text, double seconds);
  // Waits for the child to exit (reading its output); the exit code, or -1 after `seconds`. The
  // output of `alsoRead` is read meanwhile: a child that keeps writing while nobody reads it
  // stops on a full pipe, and with it whatever it serves.
  int wait(double seconds, std::initializer_list<ChildProcess*> alsoRead = {});
  const std::string& output() const { return out_; }
  int pid() const { return pid_; }

 private:
  bool readSome(double seconds);
  int pid_ = -1;
  int fd_ = -1;
  int status_ = -1;
  bool exited_ = false;
  std::string out_;
};

}  // namespace valkor::test
