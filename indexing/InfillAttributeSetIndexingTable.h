#ifndef INDEXING_INFILLATTRIBUTESETINDEXINGTABLE_H
#define INDEXING_INFILLATTRIBUTESETINDEXINGTABLE_H

#include <cstddef>
#include <list>
#include <map>
#include <memory>
#include <tuple>
#include <utility>
#include <vector>

#include "indexing/AttrPadType.h"
#include "indexing/AttributeSetIndexingTable.h"
#include "indexing/IndexValueType.h"
#include "indexing/InfillBuild.h"
#include "model/Attribute.h"
#include "utility/DataType.h"
#include "utility/hUCString.h"
#include "utility/hUtlSort.h"

class AttributeFile;
class AttributeSet;

namespace InfillTableDetail {
// The sixteen template maps, pair k = 4 x i + j serving primary type i and
// attribute type j (IndexValueType numbering); each null until first used.
template <std::size_t... K>
std::tuple<std::unique_ptr<InfillTemplateMap<typename IndexValueTypeAt<K / 4>::type,
                                             typename IndexValueTypeAt<K % 4>::type>>...>
    makeTemplateMaps(std::index_sequence<K...>);
typedef decltype(makeTemplateMaps(std::make_index_sequence<16>())) TemplateMaps;

// A fatal report of a data type that the table cannot handle: origin, a text
// with one %s, and the type whose name fills it.
struct TypeRefusal {
  char const* origin;
  char const* text;
  DataType type;
};
}  // namespace InfillTableDetail

// An index that presents a store whose instances are identified by two keys,
// a primary (group) key and a secondary key, as a regular grid: within every
// group of the primary key the secondary key's values are completed to a
// regular run at one step (AttrPadType says which range and step), and all
// positions of all groups, store and padded, are numbered as virtual
// instances 1, 2, 3 ... group after group in ascending group order. A padded
// position has no store instance (0).
//
// Every attribute it indexes is read once into a template of its values by
// group (InfillBuild.h), kept for the life of the table and laid onto each
// grid once, before its first use there; the queries (InfillQueries.h) and
// the reads by virtual instance (InfillReads.h) answer from the templates.
// A read still refuses an attribute the source no longer holds: it asks the
// source by name whenever the source's attributes may have changed since it
// last did (the source's AttributeChangeCount; every time for a source that
// keeps none). The keys are set once; new pad limits complete the grid
// again. The source is not owned and must outlive the table; the table must
// not be used from two threads at once.
//   InfillAttributeSetIndexingTable table(set, PAD_COMMON_RANGE);
//   table.addKeyAttributes(set.getAttribute(hUCString("INLINE")), set.getAttribute(hUCString("CROSSLINE")));
//   table.doReadRange(offsets, 1, 100);  // OFFSET at virtual instances 1 to 100
//   table.doTranslateInstList(virtualInstances, storeInstances, pairs);
class InfillAttributeSetIndexingTable : public AttributeSetIndexingTable {
 public:
  // Over an attribute set or an attribute file: no keys, pad limits and
  // increment 0.0, the given pad type.
  InfillAttributeSetIndexingTable(AttributeSet& attributeSet, AttrPadType padType);
  InfillAttributeSetIndexingTable(AttributeFile* attributeFile, AttrPadType padType);
  ~InfillAttributeSetIndexingTable();

  // Sets the two keys (descriptions; types hINT32, hINT64, hFLOAT32 or
  // hFLOAT64, one value per instance) and builds the grid. Refused, fatal,
  // once keys have been given, also when their build failed.
  void addKeyAttributes(Attribute const& primary, Attribute const& secondary);
  // Sets the pad limits and increment and the pad type PAD_USER_LIMITS; with
  // keys set, completes and numbers the grid again (when that fails the
  // previous limits, type and grid stay in force).
  void applyPaddingLimits(double lower, double upper, double increment);
  // The pad limits and increment: as set, or with PAD_COMMON_RANGE the range
  // and step found by the latest build of the grid.
  void getAttributePadLimits(double& lower, double& upper, double& increment) const;

  // True once the keys' grid has been built (by addKeyAttributes, or by
  // applyPaddingLimits after addKeyAttributes failed).
  bool hasGrid() const { return myGridReady; }

  // The operations below are refused, fatal, until the grid has been built.
  // Each checks its arguments, registers its attribute (read once from the
  // source, laid onto each grid once) and answers over the grid. Values go
  // into and come out of the caller's attribute (one value an instance) in
  // its own data type.
  // list gets the store instances of all positions of the groups named by
  // the values at positions first to last (last 0 for the last) of wanted,
  // 0 for padded positions; a value that is no group adds nothing. Served for
  // an hINT32 primary key with any wanted type and an hFLOAT64 primary key
  // with an hINT32 wanted attribute; every other pair is refused.
  void locateByGroups(Attribute const& wanted, unsigned int first, unsigned int last, std::vector<unsigned int>& list);
  // groups gets the group values, sizes the number of grid positions of each
  // group, ascending by group value, both reversed for DESCENDING; both are
  // left as they are when the grid has no group.
  void getGroupsAndSizes(Attribute& groups, std::vector<unsigned int>& sizes,
                         hUtlSort::SortOrder::SortOrderType order);
  // values gets the distinct values of its attribute over every position of
  // the grid, padded ones included, ascending or, for DESCENDING, descending.
  void getUnique(Attribute& values, hUtlSort::SortOrder::SortOrderType order);
  // values gets the values at virtual instances first to last; first must be
  // on the grid, places beyond its last position read 0.
  void doReadRange(Attribute& values, unsigned int first, unsigned int last);
  // values gets the values at the listed virtual instances, each on the grid.
  void doReadList(Attribute& values, std::vector<unsigned int> const& list);

  // storeInstances gets one entry per virtual instance: its store instance,
  // or 0 for a padded position or a number that is no virtual instance; pairs
  // gets (store instance, virtual instance) appended for each entry found.
  void doTranslateInstList(std::vector<unsigned int> const& virtualInstances, std::vector<unsigned int>& storeInstances,
                           std::list<std::pair<unsigned int, unsigned int>>& pairs) const;

 private:
  // Tests look at the grid and the templates (indexing/testing).
  friend class InfillAttributeSetIndexingTablePeer;

  struct PadSettings {
    double lower;
    double upper;
    double increment;
    AttrPadType type;
  };

  // The map of a type pair, made empty on first use.
  template <class T1, class T2>
  InfillTemplateMap<T1, T2>& GetMapInstance();
  // Builds or finds the attribute's template under the primary key's type
  // and its own; for the secondary key (isKey) rebuilds the group index from
  // it, for any other attribute lays it onto the grid. The pair's form gives
  // the template.
  void myAddAttribute(Attribute const& primary, Attribute const& attribute, bool isKey);
  template <class T1, class T2>
  GroupSizeInfillTemplate<T1, T2>& myAddAttributeOfPair(Attribute const& primary, Attribute const& attribute,
                                                        bool isKey);
  // The same without turning a failed allocation into a fatal report.
  template <class T1, class T2>
  void myAddAttributeOfPairWithin(Attribute const& primary, Attribute const& attribute, bool isKey);
  // Completes and numbers the grid again under the pad limits in force;
  // restores previous when the secondary key's build fails.
  void myResetPaddingForKeyAttributes(PadSettings const& previous);
  template <class T1, class T2>
  void myRebuildSecondaryKey();
  // The primary key's template holds its group value at every position.
  void myResetPrimaryAttrValues(Attribute const& primary);
  // Lays every template other than the two keys' onto a changed grid afresh,
  // so that no value of an earlier lay-out stays at a padded position.
  void myRelayOtherTemplates();
  template <class T1, class T2>
  void myRelayOtherTemplatesOfPair();
  // Registers the attribute (myAddAttribute, not the key) under the primary
  // key's type and its own, then calls then with the map of that type pair;
  // either type refused as given.
  template <class F>
  void myRegisterAnd(Attribute const& attribute, InfillTableDetail::TypeRefusal const& attributeType,
                     InfillTableDetail::TypeRefusal const& primaryType, F&& then);
  // The same with the refusals of the reads, then called with the
  // attribute's template: laid when a read found it (myLaidForRead), else
  // registered and kept for later reads with the source's change number
  // (changes) under which the source was found to hold the attribute.
  template <class F>
  void myRegisterForRead(char const* origin, Attribute const& values, void* laid, unsigned long long changes,
                         F&& then);
  // The template an earlier read of an attribute of this name and data type
  // used, when it lies on the grid in force and the source's attributes have
  // not changed since that read found it holding the attribute (changes, the
  // source's change number now, is the one kept and not 0); else null. Such a
  // read answers from the template without asking the source by name; any
  // change of the source's attributes has the next read ask again, so that
  // an attribute the source no longer holds is refused.
  void* myLaidForRead(Attribute const& values, unsigned long long changes) const;
  // The number of positions of the grid.
  unsigned long long myNVirtualInstances() const;
  // Fatal, with the origin, until the grid has been built.
  void myMustHaveKeys(char const* origin) const;

  hUCString myInfilledAttributeName;
  Attribute myPrimaryKey;
  Attribute mySecondaryKey;
  DataType myPrimaryDataType = hNOTYPE;
  InfillGroupIndex myGroupIndex;
  InfillTableDetail::TemplateMaps myTemplateMaps;
  double myPadLower = 0.0;
  double myPadUpper = 0.0;
  double myPadIncrement = 0.0;
  AttrPadType myPadType;
  // True once the keys' grid has been built.
  bool myGridReady = false;
  // The number of grids built so far: each build of the secondary key makes
  // a new one, and a template records the grid it was laid onto.
  unsigned int myGrid = 0;
  // The running totals of the groups' numbers of positions, in the order of
  // myGroupIndex: virtual instance v lies in the first group whose total
  // reaches v.
  std::vector<unsigned long long> myGroupEnds;
  // The templates reads have used, by the interned name and data type of the
  // caller's attribute, with the grid each was laid onto when last used and
  // the source's change number when the source was last found to hold the
  // attribute (templates are never removed, so the pointers stay valid).
  struct ReadTemplate {
    void* infill;
    unsigned int grid;
    unsigned long long changes;
  };
  std::map<std::pair<hUCStringTable::ID, DataType>, ReadTemplate> myReadTemplates;
};

#endif
