// Linked into a test program, keeps the environment across its cases: each
// case ends with the variables as it found them, whatever it set or removed,
// and in the working directory it started in.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <map>
#include <string>
#include <vector>

namespace {

std::map<std::string, std::string> environment() {
  std::map<std::string, std::string> variables;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    std::string const text = *entry;
    size_t const equals = text.find('=');
    if (equals != std::string::npos) variables[text.substr(0, equals)] = text.substr(equals + 1);
  }
  return variables;
}

class KeptEnvironment : public testing::EmptyTestEventListener {
 public:
  void OnTestStart(testing::TestInfo const&) override {
    myVariables = environment();
    char directory[4096];
    myDirectory = getcwd(directory, sizeof directory) != nullptr ? directory : "";
  }
  void OnTestEnd(testing::TestInfo const&) override {
    if (!myDirectory.empty() && chdir(myDirectory.c_str()) != 0) ADD_FAILURE() << "cannot go back to " << myDirectory;
    for (auto const& [name, value] : environment())
      if (myVariables.count(name) == 0) unsetenv(name.c_str());
    for (auto const& [name, value] : myVariables) {
      char const* now = std::getenv(name.c_str());
      if (now == nullptr || value != now) setenv(name.c_str(), value.c_str(), 1);
    }
  }

 private:
  std::map<std::string, std::string> myVariables;
  std::string myDirectory;
};

bool const theEnvironmentIsKept = [] {
  testing::UnitTest::GetInstance()->listeners().Append(new KeptEnvironment);
  return true;
}();

}  // namespace
