#ifndef QVD_TESTING_SAVEDENVIRONMENT_H
#define QVD_TESTING_SAVEDENVIRONMENT_H

// Test support: environment variables that a test changes, put back as they
// were (set to their old value, or unset) when the object goes.
//
//   SavedEnvironment saved({"QVDROOT", "QVDPROJ"});
//   setenv("QVDROOT", "/tmp/x", 1);  // undone at the end of the scope

#include <stdlib.h>

#include <initializer_list>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class SavedEnvironment {
 public:
  SavedEnvironment(std::initializer_list<char const*> names) {
    for (char const* name : names) {
      char const* value = getenv(name);
      mySaved.emplace_back(name, value == nullptr ? std::nullopt : std::optional<std::string>(value));
    }
  }
  ~SavedEnvironment() {
    for (auto const& [name, value] : mySaved) {
      if (value)
        setenv(name.c_str(), value->c_str(), 1);
      else
        unsetenv(name.c_str());
    }
  }
  SavedEnvironment(SavedEnvironment const&) = delete;
  SavedEnvironment& operator=(SavedEnvironment const&) = delete;

 private:
  std::vector<std::pair<std::string, std::optional<std::string>>> mySaved;
};

#endif
