/*
 * Forks and runs a program with its standard output and error joined on one pipe, and gathers what
 * it writes in `out_`. Nothing is read in the background: output moves only while waitFor or wait
 * calls readSome, so both work in short slices until a steady-clock deadline. `fd_` becomes -1 at
 * end of output, and `exited_` records that the process id has been reaped.
 */
#include "support/child_process.h"

#include <regex>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>

namespace valkor::test {

ChildProcess::ChildProcess(std::vector<std::string> argv) {
  int fds[2];
  if (pipe(fds) != 0) return;
  pid_ = fork();
  if (pid_ == 0) {
    dup2(fds[1], STDOUT_FILENO);
    dup2(fds[1], STDERR_FILENO);
    close(fds[0]);
    close(fds[1]);
    std::vector<char*> args;
    for (auto& a : argv) args.push_back(a.data());
    args.push_back(nullptr);
    execv(args[0], args.data());
    // Reached only when execv fails; _exit skips the exit handlers and stdio buffers inherited
    // from the parent, and wait then returns 127.
    _exit(127);
  }
  // While the parent held a write end, read would never report end of file.
  close(fds[1]);
  fd_ = fds[0];
  fcntl(fd_, F_SETFL, O_NONBLOCK);
}

ChildProcess::~ChildProcess() {
  // A reaped process id may belong to another process, so it must not be signalled.
  if (pid_ > 0 && !exited_) {
    kill(pid_, SIGKILL);
    waitpid(pid_, &status_, 0);
  }
  if (fd_ >= 0) close(fd_);
}

bool ChildProcess::readSome(double seconds) {
  if (fd_ < 0) return false;
  pollfd p{fd_, POLLIN, 0};
  int r = poll(&p, 1, static_cast<int>(seconds * 1000));
  if (r <= 0) return false;
  char buf[4096];
  ssize_t n = read(fd_, buf, sizeof buf);
  if (n > 0) {
    out_.append(buf, static_cast<size_t>(n));
    return true;
  }
  if (n == 0) {
    close(fd_);
    fd_ = -1;
  }
  return false;
}

bool ChildProcess::waitFor(const std::string& text, double seconds) {
  auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds * kTimeScale);
  while (out_.find(text) == std::string::npos) {
    double left = std::chrono::duration<double>(end - std::chrono::steady_clock::now()).count();
    if (left <= 0 || fd_ < 0) return out_.find(text) != std::string::npos;
    readSome(std::min(left, 0.1));
  }
  return true;
}

int ChildProcess::wait(double seconds, std::initializer_list<ChildProcess*> alsoRead) {
  seconds *= kTimeScale;
  if (pid_ <= 0) return -1;
  auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (!exited_) {
    if (waitpid(pid_, &status_, WNOHANG) == pid_) {
      exited_ = true;
      break;
    }
    if (std::chrono::steady_clock::now() >= end) return -1;
    for (ChildProcess* other : alsoRead)
      while (other->readSome(0)) {
      }
    // Once the pipe is closed readSome returns at once, and the sleep keeps this loop from
    // spinning.
    if (!readSome(0.05)) usleep(10000);
  }
  while (readSome(0)) {
  }
  // Death by a signal is reported as shells do: SIGKILL, 9, gives 137.
  return WIFEXITED(status_) ? WEXITSTATUS(status_) : 128 + WTERMSIG(status_);
}

std::string digestOf(const std::string& output) {
  std::smatch m;
  return std::regex_search(output, m, std::regex("digest: ([0-9a-f]{16})")) ? m[1].str() : "";
}

}  // namespace valkor::test
