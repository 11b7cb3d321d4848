/*
 * Chooses and builds the attribute set that a project's store works through, then layers
 * decorators on it. create takes a queued set if pushAttributeSet left one; otherwise it asks
 * myNewSet, which decides by project type, the in-process maker's type and host names through the
 * FactorySeams in force. Every set, queued or new, then gets the profiling layers named by a
 * system property. Unless turned off, Kelvo and Rulm projects also get a translating layer
 * outermost.
 */
#include "naming/AttributeSetFactory.h"

#include "framework/InMemoryAttributeSet.h"
#include "framework/Project.h"
#include "naming/FactorySeams.h"
#include "naming/JITProjectDecorator.h"
#include "naming/ProfilingAttributeSetDecorator.h"
#include "naming/TranslatingAttributeSetDecorator.h"
#include "utility/Message.h"
#include "utility/SystemProperty.h"
#include "utility/SystemPropertyManager.h"
#include "utility/hLCString.h"
#include "utility/hUtl.h"

// Queue shared by all calls: pushAttributeSet appends and create takes from the front, so sets
// come out oldest first.
std::list<hHandle<AttributeSet> > AttributeSetFactory::myPushedSets;

namespace {

// The data-server client's set on the project or, for a deferred-open
// project, on the project it stands for, which is opened now.
hHandle<AttributeSet> myClientSet(hHandle<Project> const& project, JITProjectDecorator* jit) {
  // The set is made on the project that a deferred-open decorator stands for, after opening it,
  // not on the decorator itself.
  FactorySeams const& seams = FactorySeams::current();
  if (jit == nullptr) return seams.newClientAttributeSet(project);
  jit->makeSureIsOpen();
  return seams.newClientAttributeSet(jit->getDecoratedProject());
}

hHandle<AttributeSet> myNewSet(hHandle<Project> const& project, JITProjectDecorator* jit) {
  FactorySeams const& seams = FactorySeams::current();
  // Trace for a Rulm project: the in-process set only when the maker also serves Rulm and this
  // host is the project's server host, otherwise the client set. For other types the project host
  // is compared instead.
  ProjectType::PROJECT_TYPE const type = project->getProjectType();
  ProjectType::PROJECT_TYPE const makerType = seams.getCapiMakerProjectType();
  if (type == ProjectType::UNITTEST || type == ProjectType::NOTYPE)
    return hHandle<AttributeSet>(new InMemoryAttributeSet(project));
  if (type == ProjectType::RULM) {
    if (makerType == ProjectType::RULM && hUtl::gethostname() == project->getServerHost())
      return seams.newCapiAttributeSetW(project);
    return myClientSet(project, jit);
  }
  // The switch is read only where it can decide something.
  if (type == ProjectType::KELVO && makerType == type && seams.disableKelvoDataServer())
    return seams.newCapiAttributeSetW(project);
  if (makerType == type && hUtl::gethostname() == project->getProjectHost())
    return seams.newCapiAttributeSetW(project);
  // A Hesk project that the local maker does not serve falls back to an in-memory set, not to the
  // data server.
  if (type == ProjectType::HESK) return hHandle<AttributeSet>(new InMemoryAttributeSet(project));
  return myClientSet(project, jit);
}

// Whether "CAPI" "TRANSLATIONS" turns the translating decorator off.
bool myTranslationsOff() {
  hUCString const package("CAPI");
  hUCString const name("TRANSLATIONS");
  if (!SystemPropertyManager::hasSystemProperty(package, name)) return false;
  // Only the first value counts, and hLCString makes the comparison ignore case, so "NO" also
  // turns translations off.
  hLCString const value(SystemPropertyManager::getSystemProperty(package, name).getValue(0));
  return value == "no";
}

}  // namespace

hHandle<AttributeSet> AttributeSetFactory::create(hHandle<Project> project) {
  static hUCString const locn("AttributeSetDecorators");
  hHandle<AttributeSet> result;
  // Null for any project that is not a deferred-open decorator; myNewSet then uses the project
  // itself.
  JITProjectDecorator* jit = dynamic_cast<JITProjectDecorator*>(project.get());
  if (!myPushedSets.empty()) {
    result = myPushedSets.front();
    myPushedSets.pop_front();
  } else {
    result = myNewSet(project, jit);
  }
  // Queued sets are decorated too, so a pushed set still gets the profiling and translating
  // layers.
  result = mySetWrapper(locn, result);
  if (myTranslationsOff()) return result;
  // The type comes from the set's own project, which for a queued set may differ from the
  // argument.
  ProjectType::PROJECT_TYPE const type = result->getProject()->getProjectType();
  if (type == ProjectType::KELVO || type == ProjectType::RULM)
    result = hHandle<AttributeSet>(new TranslatingAttributeSetDecorator(result));
  return result;
}

void AttributeSetFactory::pushAttributeSet(hHandle<AttributeSet> set) { myPushedSets.push_back(set); }

void AttributeSetFactory::clearAttributeSets() { myPushedSets.clear(); }

hHandle<AttributeSet> AttributeSetFactory::mySetWrapper(hUCString const& name, hHandle<AttributeSet> set) {
  hUCString const package("capi");
  if (!SystemPropertyManager::hasSystemProperty(package, name)) return set;
  SystemProperty const property = SystemPropertyManager::getSystemProperty(package, name);
  // Values apply in order, each PROFILING wrapping the previous layer, so two of them give two
  // profiling decorators.
  for (int i = 0; i < property.getNValues(); ++i) {
    hUCString const word(property.getValue(i));
    if (word == "PROFILING") {
      set = hHandle<AttributeSet>(new ProfilingAttributeSetDecorator(set));
    } else if (word != "TRANSLATING") {
      Message::error("AttributeSetFactory::mySetWrapper", 0, "Unknown decorator request %s, ignored.", word.c_str());
    }
  }
  return set;
}
