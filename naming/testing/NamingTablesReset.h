#ifndef NAMING_TESTING_NAMINGTABLESRESET_H
#define NAMING_TESTING_NAMINGTABLESRESET_H

// Test support (included by tests only): puts the process-wide attribute
// tables back where a process meets them before its first query, so that a
// case reads the tables of its own release tree and leaves none behind: the
// attribute definitions dropped, the translation tables of the given names
// empty and not loaded (the next query reads the file then present).
//
//   NamingTablesReset tables;   // a fixture member: reset now and at its end

#include <initializer_list>
#include <string>
#include <vector>

#include "naming/AttributeDefinitionTable.h"
#include "naming/AttributeTranslationTable.h"
#include "utility/MessageHandling.h"

class NamingTablesReset {
 public:
  explicit NamingTablesReset(std::initializer_list<char const*> translationNames = {"Kelvo", "Rulm"})
      : myNames(translationNames.begin(), translationNames.end()) {
    reset(myNames);
  }
  ~NamingTablesReset() { reset(myNames); }
  NamingTablesReset(NamingTablesReset const&) = delete;
  NamingTablesReset& operator=(NamingTablesReset const&) = delete;

  static void reset(std::vector<std::string> const& translationNames) {
    for (std::string const& name : translationNames) unload(name);
    // After the translation tables: loading one reads definitions.
    AttributeDefinitionTable::instance().dropTable();
  }

 private:
  // A table met for the first time is created by instance(); its load may
  // fail (no file, a bad one), which leaves it unloaded already.
  static void unload(std::string const& name) {
    MessageHandling quiet(MessageHandling::optionException, nullptr);
    AttributeTranslationTable* table = nullptr;
    try {
      table = AttributeTranslationTable::instance(hString(name.c_str()));
    } catch (...) {
      return;
    }
    table->myClear();
    table->myIsLoaded = false;
  }

  std::vector<std::string> myNames;
};

#endif
