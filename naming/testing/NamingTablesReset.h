#ifndef NAMING_TESTING_NAMINGTABLESRESET_H
#define NAMING_TESTING_NAMINGTABLESRESET_H

// Test support (included by tests only): brings the process-wide naming
// tables in line with the release that HREL names now, so that a case meets
// the tables of its own release and not those an earlier case loaded.

#include <initializer_list>

#include "naming/AttributeDefinitionTable.h"
#include "naming/AttributeTranslationTable.h"
#include "utility/MessageHandling.h"
#include "utility/UtlExcept.h"

// The attribute definitions are dropped (the next query reads the file);
// the translation tables of the names are read again from the release's
// files, and are left empty and unloaded where the release has no such file
// (so that their next use reads it).
inline void reloadNamingTables(std::initializer_list<char const*> translations = {"Rulm"}) {
  MessageHandling quiet(MessageHandling::optionException, nullptr);
  AttributeDefinitionTable::instance().dropTable();
  for (char const* name : translations) {
    try {
      AttributeTranslationTable::instance(name)->reload();
    } catch (UtlExcept const&) {
      // no file of that name: the table stays empty until its next use
    }
  }
}

#endif
