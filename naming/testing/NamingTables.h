#ifndef NAMING_TESTING_NAMINGTABLES_H
#define NAMING_TESTING_NAMINGTABLES_H

// Test support (included by tests only): the process-wide tables of the
// naming layer back in their state at start-up, so that the next use reads
// the files of the release then in force: the attribute definitions are
// dropped (dropTable), every attribute translation table is emptied and
// marked unloaded (the state a failed load leaves), and the queue of pushed
// attribute sets is released. With them the utility tables are reset
// (utility/testing/UtilityTables.h), since the naming tables are read through
// the system-file search of the release.
//
// Not reset here, because the design reads them once per process: the
// store-name character set with its bad-name decision, and the attribute-name
// equivalence list (rebuilt by getAttributeNamesEquivalence(true)).
//
// A fixture whose cases start with fresh tables and leave none behind, with
// the environment and the current directory restored at the end:
//   class AttributeTranslationTableTest : public NamingTablesTest {};
// or, inside one case or another fixture:
//   NamingTablesScope tables;

#include <gtest/gtest.h>

#include "naming/AttributeDefinitionTable.h"
#include "naming/AttributeSetFactory.h"
#include "naming/AttributeTranslationTable.h"
#include "utility/testing/UtilityTables.h"

class NamingTables {
 public:
  // The naming tables and the utility tables.
  static void reset() {
    resetNaming();
    resetUtilityTables();
  }

  // The naming layer's own tables only, for fixtures that set up the
  // utility tables and the environment themselves.
  static void resetNaming() {
    AttributeDefinitionTable::instance().dropTable();
    for (hHandle<AttributeTranslationTable> const& table : AttributeTranslationTable::myTables()) {
      table->myClear();
      table->myIsLoaded = false;
      table->myIsLoading = false;
    }
    AttributeSetFactory::clearAttributeSets();
  }
};

// Fresh naming tables (not the utility tables, nor the environment) from
// construction to destruction: a fixture member placed after the one that
// sets up the case's release.
class NamingTablesReset {
 public:
  NamingTablesReset() { NamingTables::resetNaming(); }
  ~NamingTablesReset() { NamingTables::resetNaming(); }
  NamingTablesReset(NamingTablesReset const&) = delete;
  NamingTablesReset& operator=(NamingTablesReset const&) = delete;
};

// Fresh naming and utility tables from construction to destruction; the
// environment and the current directory are put back after the tables are
// dropped.
class NamingTablesScope {
 public:
  NamingTablesScope() { NamingTables::reset(); }
  ~NamingTablesScope() { NamingTables::reset(); }
  NamingTablesScope(NamingTablesScope const&) = delete;
  NamingTablesScope& operator=(NamingTablesScope const&) = delete;

 private:
  ScopedEnvironment myEnvironment;
};

class NamingTablesTest : public ::testing::Test {
 private:
  NamingTablesScope myTables;
};

#endif
