#ifndef UTILITY_TESTING_SCOPEDENVIRONMENT_H
#define UTILITY_TESTING_SCOPEDENVIRONMENT_H

// Test support (included by tests only): the environment variables and the
// current directory of the process, put back as they were when the object
// was made once it ends, so that a case's "HREL", "SP_" and other variables
// and its working directory do not reach the next case.
//   ScopedEnvironment saved;
//   ::setenv("HREL", dir.c_str(), 1);   // gone again at the end of the scope

#include <stdlib.h>
#include <unistd.h>

#include <map>
#include <string>
#include <vector>

extern char** environ;

class ScopedEnvironment {
 public:
  ScopedEnvironment() : myVariables(current()) {
    std::vector<char> buffer(4096);
    while (::getcwd(buffer.data(), buffer.size()) == nullptr && buffer.size() < (1u << 20))
      buffer.resize(buffer.size() * 2);
    myDirectory = buffer.data();
  }
  ~ScopedEnvironment() { restore(); }
  ScopedEnvironment(ScopedEnvironment const&) = delete;
  ScopedEnvironment& operator=(ScopedEnvironment const&) = delete;

  // Puts the saved variables and directory back now (again at the end).
  void restore() const {
    for (auto const& variable : current())
      if (myVariables.count(variable.first) == 0) ::unsetenv(variable.first.c_str());
    for (auto const& variable : myVariables) {
      char const* now = ::getenv(variable.first.c_str());
      if (now == nullptr || variable.second != now) ::setenv(variable.first.c_str(), variable.second.c_str(), 1);
    }
    if (!myDirectory.empty() && ::chdir(myDirectory.c_str()) != 0) {
      // The directory may be gone; the case that removed it reports that.
    }
  }

 private:
  // The variables as name and value; an entry without '=' counts as empty.
  static std::map<std::string, std::string> current() {
    std::map<std::string, std::string> variables;
    for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
      std::string text(*entry);
      std::string::size_type equals = text.find('=');
      if (equals == 0) continue;
      if (equals == std::string::npos)
        variables.emplace(text, "");
      else
        variables.emplace(text.substr(0, equals), text.substr(equals + 1));
    }
    return variables;
  }

  std::map<std::string, std::string> myVariables;
  std::string myDirectory;
};

#endif
