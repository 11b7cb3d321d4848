#ifndef UTILITY_TESTING_UTILITYTABLES_H
#define UTILITY_TESTING_UTILITYTABLES_H

// Test support (included by tests only): the process-wide tables of the
// utility layer back in their state at start-up, through the library's own
// re-initialisation calls: the system-property table and the database
// configuration are dropped (the next use reads the files of the release
// then in force), the message counters are zero, the program arguments are
// none and stack dumps are enabled.
//
// Not reset here, because the design reads them once per process: the host
// name, the traceback switch of the message facility, the ping template, the
// database's Oracle answer and the first start of a job. A case that must see
// one of them unset runs in a process of its own (kelvo_alone_tests).
//
// A fixture whose cases start with fresh tables and leave none behind, with
// the environment and the current directory restored at the end:
//   class SystemPropertyTableTest : public UtilityTablesTest {};
// or, inside one case or another fixture:
//   UtilityTablesScope tables;

#include <gtest/gtest.h>

#include "utility/Message.h"
#include "utility/SystemPropertyTable.h"
#include "utility/hDatabases.h"
#include "utility/hStackDump.h"
#include "utility/hUtl.h"
#include "utility/testing/ScopedEnvironment.h"

inline void resetUtilityTables() {
  SystemPropertyTable::clear();
  hDatabases::clear();
  Message::clearNFatals();
  Message::clearNErrors();
  hUtl::setProgramArguments(0, nullptr);
  hStackDump::enable(true);
}

// Fresh utility tables from construction to destruction; the environment
// and the current directory are put back after the tables are dropped.
class UtilityTablesScope {
 public:
  UtilityTablesScope() { resetUtilityTables(); }
  ~UtilityTablesScope() { resetUtilityTables(); }
  UtilityTablesScope(UtilityTablesScope const&) = delete;
  UtilityTablesScope& operator=(UtilityTablesScope const&) = delete;

 private:
  ScopedEnvironment myEnvironment;
};

class UtilityTablesTest : public ::testing::Test {
 private:
  UtilityTablesScope myTables;
};

#endif
