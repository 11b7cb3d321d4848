/*
 * Splits Tamsu store names at TamProject::separator into type, version, ident and domain, and
 * joins the parts back. load splits left to right, so the fourth part keeps any further
 * separators: "hz,rev2,top,time,extra" gives the domain "TIME,EXTRA". The constructor and update
 * then ask the project for the capitalisation the database uses.
 */
#include "tamsu/NameDetails.h"

#include <iostream>

#include "tamsu/TamProject.h"
#include "utility/Message.h"

NameDetails::NameDetails(TamProject& project, hLCString const& name, bool complete) : myProject(project) {
  load(name);
  if (complete) myProject.findBestMatch(type, version, ident);
}

void NameDetails::load(hLCString const& name) {
  char const separator = TamProject::separator;
  if (name.length() == 0) {
    type.erase();
    version.erase();
    ident.erase();
    domain.erase();
  } else {
    hString rest;
    hString last;
    // Each split takes the text up to the first separator, so "sgd" alone leaves version, ident
    // and domain empty.
    name.splitAtToken(type, rest, separator);
    type.toUpperCase();
    rest.splitAtToken(version, last, separator);
    last.splitAtToken(ident, domain, separator);
    // A whitespace-only domain counts as blank, so "seis,rev2,line12,  " is refused. The type is
    // compared untrimmed, so "sgd ,rev2,g" is refused too.
    if (domain.isBlank() && type != "SGD")
      Message::fatal("NameDetails::load", 0,
                     "Store names for Tamsu have to have 4 parts separated by %c. Type%cversion%cident%cdomain. '%s' "
                     "does not do this.",
                     separator, separator, separator, separator, name.c_str());
    // The domain is upper-cased only after the check; when the name is refused, the parts already
    // split keep their values.
    domain.toUpperCase();
  }
  std::cout.flush();
}

void NameDetails::getName(hString& result) const { buildName(type, version, ident, domain, result); }

bool NameDetails::update() { return myProject.locateNameComponents(type, version, ident, domain); }

std::ostream& NameDetails::print(std::ostream& out) const {
  out << "Type   :";
  if (type.length() != 0) out << type.c_str();
  out << std::endl << "Version:";
  if (version.length() != 0) out << version.c_str();
  out << std::endl << "Ident  :";
  if (ident.length() != 0) out << ident.c_str();
  // An empty domain prints as "None", while the other empty parts print nothing after the colon.
  out << std::endl << "Domain :" << (domain.length() != 0 ? domain.c_str() : "None") << std::endl;
  return out;
}

hString& NameDetails::buildName(hString const& type, hString const& version, hString const& ident,
                                hString const& domain, hString& result) {
  char const separator = TamProject::separator;
  // A blank domain, including " ", gives three parts: "SGD", "rev2", "g" give "SGD,rev2,g".
  if (domain.isBlank())
    result.printf("%s%c%s%c%s", type.c_str(), separator, version.c_str(), separator, ident.c_str());
  else
    result.printf("%s%c%s%c%s%c%s", type.c_str(), separator, version.c_str(), separator, ident.c_str(), separator,
                  domain.c_str());
  return result;
}

std::ostream& operator<<(std::ostream& out, NameDetails const& name) { return name.print(out); }
