#ifndef TAMSU_TAMPLAINADAPTER_H
#define TAMSU_TAMPLAINADAPTER_H

// The adapter of every dataset without an adapter of its own: the
// dataset's table of the store's type and domain, one attribute per array
// in the table's order (TamBuildAttribute), its key arrays as keys. Class
// and subclass come from the class-name table ("generic" when it lacks the
// type and domain). Numbers are read and written in their own formats;
// character arrays are read as text.

#include "tamsu/TamAdapterBase.h"

class TamPlainAdapter : public TamAdapterBase {
 public:
  explicit TamPlainAdapter(TamProject& project);
  ~TamPlainAdapter() override;

  // Opens the dataset and translates its type and domain into the class and subclass.
  void open(hLCString const& name) override;
  hLCString const& getClass() const override;
  hLCString const& getSubClass() const override;

 protected:
  // One attribute per array, sized to the table's rows; the key arrays as keys.
  void doInit(KeyList& keys, std::list<Attribute>& attributes, PropertyI& properties) override;
  // The k-th array read into the k-th attribute.
  void doLoad(KeyList& keys, std::list<Attribute>& attributes, PropertyI& properties) override;
  // Every attribute written into the array of its dictionary code.
  void doWriteAll(std::list<Attribute> const& attributes, PropertyI const& properties) override;

 private:
  QvdObject myTable(char const* origin, char const* text);

  hLCString* myClass;
  hLCString* mySubClass;
};

#endif
