#ifndef DECORATORS_ATTRIBUTEMAPPINGDECORATOR_H
#define DECORATORS_ATTRIBUTEMAPPINGDECORATOR_H

// A store that presents another store (the decorated store) with attributes
// computed by the muParser expressions of an attribute-mapping file (".cstf").
// It works in one of two modes, fixed when its state is built:
//
// - Read mode (the decorated store holds instances): it presents the computed
//   attributes and the store's attributes that pass through unchanged (class
//   "TRACE", and those a map names with "!ADD" or "!PRESERVE"), in name
//   order, with the map's key list, class and subclass. A read of a computed
//   attribute reads the expression's inputs from the store once and evaluates
//   the expression instance by instance; pass-through attributes and vector
//   attributes are read from the store.
// - Write mode (the decorated store is empty, or create was given a store
//   description): attribute queries go to the decorated store; create names a
//   store to be created at the first write (the deferred store), and
//   writeIMSRange and writeIMSList fill it from in-memory stores through the
//   map's write expressions.
//
// A map file is one line per computed attribute, "name[:type] [=] expression"
// (types f/float/float32, d/double/float64, i/int/int32, int64 and the data
// type names), plus the directives "!STORECLASS", "!STORESUBCLASS",
// "!KEYLIST", "!ADD" and "!PRESERVE"; lines starting with "#" or ";" are
// comments. The file is case-blind. Expressions are compiled until the first
// read or write uses the mapping (clearExpressions allows a new map).
//   AttributeMappingDecorator mapped(traceStore);
//   mapped.processExpression(hFilename(hString("/data/line.cstf")));
//   mapped.read(ffid, 1, mapped.getNInstances());
//
// Operations that need the mapping state while the decorator has none (built
// over a closed store, or after close) report "Store not open yet!" under
// their own origin. Destroying the decorator (or close) closes the store its
// state holds. Refusals are fatal with code 0 under origins
// "AttributeMappingDecorator::<operation>".

#include <iosfwd>
#include <list>
#include <memory>
#include <vector>

#include "decorators/AttributeMappingLocalData.h"
#include "framework/StoreDecorator.h"
#include "utility/hFilename.h"
#include "utility/hLCString.h"
#include "utility/hString.h"

class StoreCreationOptions;
class StoreDescription;

class AttributeMappingDecorator : public StoreDecorator {
 public:
  // The mapping state: what the map declares and what is presented from it.
  typedef AttributeMappingLocalData LocalData;

  // Over store; builds the state at once when store is open (write mode when
  // it holds no instances).
  explicit AttributeMappingDecorator(hHandle<Store> const& store);
  // Drops the state (closing the store it holds when open).
  ~AttributeMappingDecorator() override;

  // --- map files ---------------------------------------------------------

  // Finds the map file of a data file: the map name itself when such a file
  // exists; else the map name (or, when it is empty, the data file's name)
  // with its extension made ".cstf" ("cst" gets an "f", "cstf" stays,
  // anything else gets ".cstf" appended), then, for a bare relative name, the
  // same in the system-files directory. True with found set to the first
  // that exists; false, found unchanged, when none does.
  static bool resolveMapFilename(hFilename const& dataFile, hString const& mapName, hFilename& found);
  // The same without a data file.
  static bool resolveMapFilename(hString const& mapName, hFilename& found);

  // Compiles every line of a map file (read or write mapping by the mode);
  // lines compiled before a failing line stay. Refused once the mapping has
  // been used.
  void processExpression(hFilename const& mapFile);
  // Compiles one line given as text (no comment test, no trimming).
  void processExpression(hString const& line);
  // Drops every expression so that a map can be compiled again; keys,
  // class, subclass and pass-through attributes stay.
  void clearExpressions();
  // Drops the state without closing the store it holds: for a builder whose
  // set-up of the decorator failed, so that the caller's store stays open.
  void forgetState();

  // --- write mode --------------------------------------------------------

  // Names the store created at the first write (with the map's subclass and
  // key list; subClass and keys are not used) and enters write mode.
  virtual void create(StoreDescription const& description, hLCString const& subClass, KeyList const& keys,
                      StoreCreationOptions const* options);
  // Creates the deferred store when pending, then adds n instances to it.
  void addInstances(unsigned int n) override;
  // Accepted and ignored in write mode (the map gives the attributes).
  void addAttribute(Attribute const& description) override;
  // Evaluates the write expressions for positions 1, 2, ... of source and
  // writes instances first to last (appended after the last instance, or in
  // place) of the deferred store, with the source's "TRACE" attributes.
  void writeIMSRange(InMemoryStore const& source, unsigned int first, unsigned int last) override;
  // The same for the listed instances, which must exist.
  void writeIMSList(InMemoryStore const& source, std::vector<unsigned int> const& instances) override;

  // --- the store interface -----------------------------------------------

  // Refused: "Not supported by this decorator!"
  void create(hLCString const& name, hLCString const& className, hLCString const& subClass, KeyList const& keys,
              StoreCreationOptions const* options) override;
  void create(FullStoreName const& name, hLCString const& className, hLCString const& subClass, KeyList const& keys,
              StoreCreationOptions const* options) override;
  void update(hLCString const& name, int version, hLCString const& className, hLCString const& subClass,
              StoreOpenOptions const* options) override;
  void update(FullStoreName const& name, hLCString const& className, hLCString const& subClass,
              StoreOpenOptions const* options) override;
  void write(Attribute const& values, unsigned int first, unsigned int last) override;
  void write(Attribute const& values, std::vector<unsigned int> const& instances) override;
  void write(Attribute const& values, Attribute const& groups, unsigned int first, unsigned int last) override;
  void write(Attribute const& values, KeyList const& keys) override;

  // Drops the old state, opens the decorated store and builds a read state
  // (a new map can be compiled into it).
  void open(hLCString const& name, int version, hLCString const& className, hLCString const& subClass,
            StoreOpenOptions const* options) override;
  void open(FullStoreName const& name, hLCString const& className, hLCString const& subClass,
            StoreOpenOptions const* options) override;
  // Closes the decorated store and drops the state; all flags are cleared.
  void close() override;

  // The instance count of the state's store (the deferred store once made).
  unsigned int getNInstances() const override;
  // The map's class and subclass (the store's when the map names none).
  hLCString getClass() const override;
  hLCString getSubClass() const override;
  KeyList getKeyList() const override;
  void getKeyList(KeyList& keys) const override;
  // Read mode: the presented attributes; write mode: the decorated store's.
  std::list<Attribute> getAttributeList() const override;
  void getAttributeList(std::list<Attribute>& list) const override;
  std::list<Attribute> getAttributeList(hUCString const& className,
                                        AttributeMatch::AttributeMatchType mode) const override;
  Attribute getAttribute(hUCString const& name) const override;
  bool hasAttribute(hUCString const& name) const override;

  // Mapped reads (refused in write mode). A list of consecutive ascending
  // instances is read as a range.
  void read(Attribute& values, unsigned int first, unsigned int last) const override;
  void read(Attribute& values, std::vector<unsigned int> const& instances) const override;
  void read(Attribute& values, Attribute const& groups, unsigned int first, unsigned int last) const override;
  void read(Attribute& values, KeyList const& keys) const override;
  // Over the index of the presented view.
  void getUnique(Attribute& values, hUtlSort::SortOrder::SortOrderType order) const override;
  void getGroupsAndSizes(Attribute& groups, std::vector<unsigned int>& sizes,
                         hUtlSort::SortOrder::SortOrderType order) const override;

  // Opens the set in the decorated store; a set other than the primary one
  // is refused, after the primary set is opened again.
  void openAttributeSet(hLCString const& name) override;
  Store& operator=(PropertyI const& properties) override;
  // The state's store: the deferred store once the write path made it.
  hHandle<Store> getDecoratedStore() override;

 private:
  // Builds a new state over the decorated store (write mode when empty).
  void myOpen();
  // Discards the state (closing the store it holds when open), points the
  // base back at the decorated store and clears the use flags.
  void myDropState();
  // The state; "Store not open yet!" under origin when there is none.
  LocalData& myState(char const* origin) const;
  // The open test of the queries, then the state.
  LocalData& myOpenState(char const* origin) const;
  // Refuses (under origin) a call made in write mode.
  void myRefuseInWriteMode(char const* origin) const;
  // Refuses (under origin) a call made outside write mode.
  void myRequireWriteMode(char const* origin) const;
  // Points the base at the state's store once, and marks the mapping used.
  void myAfterWrite();
  // Compiles the lines of a map file read from in.
  void myProcessLines(std::istream& in);
  // Refuses compiling under origin once the mapping has been used.
  void myCheckNotValidated(char const* origin) const;
  void myAddExpressionForRead(hLCString const& line);
  void myAddExpressionForWrite(hLCString const& line);
  // The compile step of one line for either mapping.
  void myAddExpression(hLCString const& line, bool forRead, char const* origin);
  static bool myResolveMapFilename(hString const& dataFile, hString const& mapName, hFilename& found);

  hHandle<Store> myDecoratedStore;
  mutable bool myValidated = false;
  bool myDeferredAttached = false;
  bool myWriteMode = false;
  std::unique_ptr<LocalData> myData;
};

#endif
