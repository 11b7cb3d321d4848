#ifndef BASELIB_BASE_TESTING_CONSOLECHILD_H
#define BASELIB_BASE_TESTING_CONSOLECHILD_H

// Test support: runs a piece of code in a child process whose standard
// input and standard output are pipes held by the test, so that terminal
// prompts can be answered and their output read. Every wait is bounded; a
// child that does not finish in time is killed.

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <functional>
#include <iostream>
#include <string>
#include <thread>

namespace consoletest {

constexpr std::chrono::seconds kBound(30);

class ConsoleChild {
 public:
  // Starts body in the child. The child ends with status 0 after body, 4
  // when body throws.
  explicit ConsoleChild(std::function<void()> const& body) {
    std::signal(SIGPIPE, SIG_IGN);  // a child that ended early must not end the test
    int in[2], out[2];
    if (pipe(in) != 0 || pipe(out) != 0) return;
    std::fflush(stdout);
    std::cout.flush();
    myPid = fork();
    if (myPid == 0) {
      dup2(in[0], 0);
      dup2(out[1], 1);
      close(in[0]);
      close(in[1]);
      close(out[0]);
      close(out[1]);
      int status = 0;
      try {
        body();
      } catch (...) {
        status = 4;
      }
      std::cout.flush();
      std::fflush(stdout);
      _exit(status);
    }
    close(in[0]);
    close(out[1]);
    myInput = in[1];
    myOutput = out[0];
  }

  ~ConsoleChild() {
    closeInput();
    if (myOutput >= 0) close(myOutput);
    if (myPid > 0 && !myReaped) {
      kill(myPid, SIGKILL);
      waitpid(myPid, nullptr, 0);
    }
  }

  bool started() const { return myPid > 0; }
  pid_t pid() const { return myPid; }

  void write(std::string const& text) {
    std::size_t done = 0;
    while (myInput >= 0 && done < text.size()) {
      ssize_t n = ::write(myInput, text.data() + done, text.size() - done);
      if (n <= 0) break;
      done += static_cast<std::size_t>(n);
    }
  }

  void closeInput() {
    if (myInput >= 0) close(myInput);
    myInput = -1;
  }

  // Reads the child's output until it holds text; false when it does not
  // come within the bound.
  bool waitForOutput(std::string const& text) {
    auto deadline = std::chrono::steady_clock::now() + kBound;
    while (myOutputText.find(text) == std::string::npos) {
      if (!readSome(deadline)) return false;
    }
    return true;
  }

  // Waits until the child sleeps in a read system call (so that a signal
  // sent now interrupts that read); false when it does not within the bound.
  bool waitUntilReading() const {
    auto deadline = std::chrono::steady_clock::now() + kBound;
    std::string syscallFile = "/proc/" + std::to_string(myPid) + "/syscall";
    std::string statFile = "/proc/" + std::to_string(myPid) + "/stat";
    while (std::chrono::steady_clock::now() < deadline) {
      std::ifstream sys(syscallFile);
      std::string number;
      if (sys >> number) {
        if (number == "0") return true;  // read
      } else {
        // Without access to the system call, a sleeping child will do.
        std::ifstream stat(statFile);
        std::string line;
        std::getline(stat, line);
        std::size_t end = line.rfind(')');
        if (end != std::string::npos && end + 2 < line.size() && line[end + 2] == 'S') return true;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
  }

  // Closes the input, reads the rest of the output and reaps the child.
  // Returns the wait status, or -1 when the child had to be killed.
  int finish() {
    closeInput();
    auto deadline = std::chrono::steady_clock::now() + kBound;
    while (readSome(deadline)) {
    }
    while (std::chrono::steady_clock::now() < deadline) {
      int status = 0;
      pid_t done = waitpid(myPid, &status, WNOHANG);
      if (done == myPid) {
        myReaped = true;
        return status;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    kill(myPid, SIGKILL);
    waitpid(myPid, nullptr, 0);
    myReaped = true;
    return -1;
  }

  std::string const& output() const { return myOutputText; }

 private:
  // Reads what is there; false at the end of the output or at the deadline.
  bool readSome(std::chrono::steady_clock::time_point deadline) {
    if (myOutput < 0) return false;
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    pollfd p = {myOutput, POLLIN, 0};
    if (poll(&p, 1, static_cast<int>(left.count())) <= 0) return false;
    char buf[4096];
    ssize_t n = read(myOutput, buf, sizeof buf);
    if (n <= 0) return false;
    myOutputText.append(buf, static_cast<std::size_t>(n));
    return true;
  }

  pid_t myPid = -1;
  int myInput = -1;
  int myOutput = -1;
  bool myReaped = false;
  std::string myOutputText;
};

struct Result {
  int status;  // the wait status, -1 when the child had to be killed
  std::string output;
};

// Runs body with input as its standard input (then the end of the input).
inline Result runConsole(std::string const& input, std::function<void()> const& body) {
  ConsoleChild child(body);
  if (!child.started()) return {-1, ""};
  child.write(input);
  int status = child.finish();
  return {status, child.output()};
}

inline bool exitedWith(int status, int code) { return status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == code; }

}  // namespace consoletest

#endif
