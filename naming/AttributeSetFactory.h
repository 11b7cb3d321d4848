#ifndef NAMING_ATTRIBUTESETFACTORY_H
#define NAMING_ATTRIBUTESETFACTORY_H

#include <list>

#include "model/AttributeSet.h"
#include "utility/hHandle.h"
#include "utility/hUCString.h"

class Project;

// Makes the attribute set through which a store reads and writes one
// attribute set of a project; the set comes back neither opened nor created.
//
// The implementation follows the project's type and where the project lives:
// an in-memory set for unit-test, untyped and Hesk projects, the in-process
// set of the local maker for a project of the maker's type on this host, the
// data-server client's set otherwise. The set is then wrapped in the
// decorators that system property "capi" "AttributeSetDecorators" lists (each
// "PROFILING" adds a profiling decorator around the previous layer) and, for
// Kelvo and Rulm projects, in the translating decorator, which is always the
// outermost layer; "CAPI" "TRANSLATIONS" set to "no" (any case) turns it off.
//
// Sets handed in by pushAttributeSet are returned first, oldest first, and
// decorated like new ones. The queue is process-wide and unguarded, like
// everything of the factory; it is released at exit.
class AttributeSetFactory {
 public:
  // An empty project handle is fatal, also when sets are queued.
  static hHandle<AttributeSet> create(hHandle<Project> project);
  static void pushAttributeSet(hHandle<AttributeSet> set);
  // Releases every queued set.
  static void clearAttributeSets();

  AttributeSetFactory() = delete;

 private:
  // The set wrapped in the decorators that property "capi" name lists; an
  // unknown word is reported (not fatal) and skipped.
  static hHandle<AttributeSet> mySetWrapper(hUCString const& name, hHandle<AttributeSet> set);

  static std::list<hHandle<AttributeSet> > myPushedSets;
};

#endif
