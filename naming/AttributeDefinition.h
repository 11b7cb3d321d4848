#ifndef NAMING_ATTRIBUTEDEFINITION_H
#define NAMING_ATTRIBUTEDEFINITION_H

#include <list>
#include <utility>
#include <vector>

#include "model/Attribute.h"
#include "utility/hHandle.h"
#include "utility/hString.h"
#include "utility/hUCString.h"

// Class-level access to the attribute definitions (AttributeDefinitionTable)
// and two views of the attribute translation tables (AttributeTranslationTable)
// for callers that present attribute names of several project types together.
class AttributeDefinition {
 public:
  // (Hesk name, Capi name).
  typedef std::pair<hUCString, hUCString> NamePair;
  typedef std::vector<NamePair> NamePairs;
  // (Hesk name, (Kelvo name, Rulm name)).
  typedef std::pair<hUCString, NamePair> Equivalence;
  typedef std::list<Equivalence> EquivalenceList;

  // A copy of the definition of name (no instances). A length other than 0 is
  // set on the copy (only a vector definition may change its length); the
  // sample rate and first time are set on it. A missing definition raises
  // the table's UtlExcept.
  static Attribute getDefinition(hUCString const& name, int length, double sampleRate, double firstTime);
  static bool hasDefinition(hUCString const& name);

  // Replaces pairs with the sorted name pairs of the translation table of the
  // project type (by its display name, e.g. "Kelvo").
  static void getAttributeNamesTranslations(hString const& projectTypeName, NamePairs& pairs);

  // The process-wide list that sets side by side, for every Hesk name of the
  // "Kelvo" and "Rulm" translation tables, the Capi name that each table
  // gives it (empty where a table has none; where a table has several, the
  // first in name order), in order of the Hesk names. Built on the first
  // call and kept; reload reloads both tables and builds the list anew. When
  // building fails, the list stays as it was.
  static hHandle<EquivalenceList> getAttributeNamesEquivalence(bool reload);
};

#endif
