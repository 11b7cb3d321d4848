#ifndef NAMING_ATTRIBUTEDEFINITIONTABLE_H
#define NAMING_ATTRIBUTEDEFINITIONTABLE_H

#include <map>

#include "model/Attribute.h"
#include "model/Packable.h"
#include "utility/hString.h"
#include "utility/hUCString.h"

class Packer;

// The dictionary of well-known attributes: for an attribute name the standard
// description (data type and values per instance, no instances), keyed by the
// attribute's class, which for every definition read from the file is its
// name.
//
// One table per process (instance()), never destroyed. It is loaded from
// "AttributeDefTable4.txt" (LoadAttributeDefinitions; the working directory
// first, then the release's system-files directory) by the first query while
// it holds no definition; a table that stays empty reads the file again at
// every query. Definitions added (or unpacked) before the first query make
// the file unnecessary.
//
// Frame: magic 9845, version 1; the number of definitions as an UInt32, then
// one Attribute frame per definition in key order.
class AttributeDefinitionTable : public Packable {
 public:
  static const short PackerMagic;
  static const short PackerVersion;

  static AttributeDefinitionTable& instance();
  static hString getFilename();

  bool hasDefinition(hUCString const& name) const;
  // The stored definition; a missing one raises UtlExcept (nothing printed).
  // The reference stays valid until dropTable or reload.
  Attribute const& getDefinition(hUCString const& name) const;
  // Stores a copy of the description under its class, replacing the
  // definition of the same key. Does not load the file.
  void addDefinition(Attribute const& definition);
  // Removes every definition; the next query reads the file again.
  void dropTable();
  // dropTable, then reads the file at once.
  void reload();
  // Writes the table to the standard output.
  void printTable() const;

  // Both load the table first when it is empty (pack) and keep the
  // definitions already held (unpack adds and replaces). A frame of another
  // magic or version raises UtlExcept, the magic tested first.
  void pack(Packer& packer) const override;
  void unpack(Packer& packer) override;

  AttributeDefinitionTable(AttributeDefinitionTable const&) = delete;
  AttributeDefinitionTable& operator=(AttributeDefinitionTable const&) = delete;

 private:
  AttributeDefinitionTable();
  ~AttributeDefinitionTable() override;

  static void myInit();
  void myMakeSureLoaded() const;

  std::map<hUCString, Attribute> myDefinitions;
};

#endif
