/*
 * Static helpers over the process-wide tables. Definitions come from AttributeDefinitionTable, and
 * name translations come from one AttributeTranslationTable per project type.
 * getAttributeNamesEquivalence merges the Kelvo and Rulm translations into one cached list ordered
 * by Hesk name, and rebuilds it when asked to reload.
 */
#include "naming/AttributeDefinition.h"

#include <map>
#include <set>

#include "naming/AttributeDefinitionTable.h"
#include "naming/AttributeTranslationTable.h"

Attribute AttributeDefinition::getDefinition(hUCString const& name, int length, double sampleRate,
                                             double firstTime) {
  // Copy construction keeps the edits below off the table's own definition.
  Attribute definition(AttributeDefinitionTable::instance().getDefinition(name));
  // A length of 0 keeps the table's length.
  if (length != 0) definition.setLength(length);
  definition.setSampleRate(sampleRate);
  definition.setFirstTime(firstTime);
  return definition;
}

bool AttributeDefinition::hasDefinition(hUCString const& name) {
  return AttributeDefinitionTable::instance().hasDefinition(name);
}

void AttributeDefinition::getAttributeNamesTranslations(hString const& projectTypeName, NamePairs& pairs) {
  AttributeTranslationTable::instance(projectTypeName)->getAttributeNamesTranslations(pairs);
}

hHandle<AttributeDefinition::EquivalenceList> AttributeDefinition::getAttributeNamesEquivalence(bool reload) {
  // Both statics keep the list between calls. The same handle is returned every time, so callers
  // holding it see a rebuilt list.
  static hHandle<EquivalenceList> list(new EquivalenceList);
  static bool built = false;
  hString const kelvo("Kelvo");
  hString const rulm("Rulm");
  // Reloading comes before the cache test, so a reload call always reads both tables again.
  if (reload) {
    AttributeTranslationTable::instance(kelvo)->reload();
    AttributeTranslationTable::instance(rulm)->reload();
  }
  if (built && !reload) return list;

  NamePairs kelvoPairs;
  NamePairs rulmPairs;
  getAttributeNamesTranslations(kelvo, kelvoPairs);
  getAttributeNamesTranslations(rulm, rulmPairs);
  // Pairs come sorted, so the first pair of a Hesk name in each table is
  // its first in name order; later pairs of that name change nothing.
  std::map<hUCString, NamePair> byHeskName;
  // emplace leaves an existing key alone, so only each Hesk name's first Kelvo pair is kept, with
  // its Rulm half starting empty.
  for (NamePair const& pair : kelvoPairs) byHeskName.emplace(pair.first, NamePair(pair.second, hUCString()));
  std::set<hUCString> inRulm;
  for (NamePair const& pair : rulmPairs) {
    // Only the first Rulm pair per Hesk name is kept, and operator[] adds names found only in Rulm
    // with an empty Kelvo half. Kelvo (A,x),(A,y),(B,z) and Rulm (A,p),(C,q) give A→(x,p),
    // B→(z,""), C→("",q).
    if (!inRulm.insert(pair.first).second) continue;
    byHeskName[pair.first].second = pair.second;
  }
  EquivalenceList fresh;
  for (auto const& entry : byHeskName) fresh.emplace_back(entry.first, entry.second);
  // The shared list is changed only here, after every step above has succeeded.
  list->swap(fresh);
  built = true;
  return list;
}
