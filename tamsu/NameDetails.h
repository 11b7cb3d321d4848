#ifndef TAMSU_NAMEDETAILS_H
#define TAMSU_NAMEDETAILS_H

// A Tamsu store name split into its parts: the Qvd dataset type (upper
// case), version, ident and the table's domain (upper case), written
// "TYPE,version,ident,DOMAIN". Grid datasets (type "SGD") have no domain and
// three-part names. The version and ident keep the case they are given in
// until the project's dataset cache supplies the database's capitalisation
// (a complete name, or update). Users read the four parts directly.
//
//   NameDetails name(project, "seis,rev2,line12,3d", true);  // SEIS, REV2, Line12, 3D
//   hLCString storeName;
//   name.getName(storeName);                                // "seis,rev2,line12,3d"

#include <ostream>

#include "utility/hLCString.h"
#include "utility/hString.h"

class TamProject;

class NameDetails {
 public:
  // Loads name; with complete true the version and ident then take the
  // capitalisation of the project's dataset cache (the project must be open).
  NameDetails(TamProject& project, hLCString const& name, bool complete);

  // Sets the four parts from name; an empty name empties them. A name with a
  // blank domain is fatal unless its type is "SGD".
  void load(hLCString const& name);
  // Writes the text form into result (three parts when the domain is blank);
  // result folds it by its own case rule.
  void getName(hString& result) const;
  // True when the project's dataset cache holds this dataset; the parts then
  // take the cache's capitalisation. Nothing changes on false.
  bool update();
  // Four lines: "Type   :", "Version:", "Ident  :", "Domain :" with the parts
  // ("None" for an empty domain).
  std::ostream& print(std::ostream& out) const;

  // Writes the text form of the four parts into result and returns it.
  static hString& buildName(hString const& type, hString const& version, hString const& ident, hString const& domain,
                            hString& result);

  hString type;
  hString version;
  hString ident;
  hString domain;

 private:
  TamProject& myProject;
};

// print.
std::ostream& operator<<(std::ostream& out, NameDetails const& name);

#endif
