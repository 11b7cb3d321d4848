#ifndef NAMING_STOREDETAILS_H
#define NAMING_STOREDETAILS_H

#include <iosfwd>

#include "framework/ProjectType.h"
#include "model/Packable.h"
#include "utility/hDate.h"
#include "utility/hLCString.h"
#include "utility/hString.h"

class Packer;

// The description of one store of a project: name, version, class, subclass,
// number of instances, host, remark, date, short code, size in bytes, an
// auxiliary number of the producer and the project type. Built by its
// constructors, copied, compared, ordered, printed and serialised; it has no
// accessors of its own.
//
// Frame (magic 6654, version 7): name, version, class, subclass, the count as
// an Int64, host, remark, the date's seconds, short code, size, auxiliary
// number, project type and a date-invalid flag. unpack reads every older
// version (fields an older writer lacked get fixed defaults) and skips what a
// newer version adds.
class StoreDetails : public Packable {
 public:
  static const short Magic;
  static const short Version;

  // Blank texts, version 0, 0 instances, short code "D", size and auxiliary
  // number -1, NOTYPE, an invalid date.
  StoreDetails();
  StoreDetails(hLCString const& name, int version, hLCString const& storeClass, hLCString const& subClass,
               unsigned int nInstances, hString const& host, hString const& remark, hDate const& date,
               hString const& shortCode, long long size, int auxiliary);
  StoreDetails(hLCString const& name, int version, hLCString const& storeClass, hLCString const& subClass,
               unsigned int nInstances, hString const& host, hString const& remark, hDate const& date,
               hString const& shortCode, long long size, int auxiliary, ProjectType::PROJECT_TYPE projectType);
  // Those four fields; the others at their defaults.
  StoreDetails(ProjectType::PROJECT_TYPE projectType, hString const& host, hLCString const& name, int version);
  StoreDetails(StoreDetails const& other);
  StoreDetails& operator=(StoreDetails const& other);
  ~StoreDetails() override;

  // Every field equal (the date as hDate compares it).
  bool operator==(StoreDetails const& other) const;
  bool operator!=(StoreDetails const& other) const;
  // By name, then by version.
  bool operator<(StoreDetails const& other) const;

  void pack(Packer& packer) const override;
  // A wrong magic number or a negative version is fatal. Version 0, which no
  // writer produces, is read as version 1.
  void unpack(Packer& packer) override;

  // One line, items separated by colons, texts only when not empty: name,
  // class, subclass, version, instances, host, remark, date, short code,
  // auxiliary number, size, project-type name.
  void print(std::ostream& out) const;

 private:
  hLCString myName;
  int myVersion;
  hLCString myClass;
  hLCString mySubClass;
  unsigned int myNInstances;
  hString myHost;
  hString myRemark;
  hDate myDate;
  hString myShortCode;
  long long mySize;
  int myAuxiliary;
  ProjectType::PROJECT_TYPE myProjectType;
};

std::ostream& operator<<(std::ostream& out, StoreDetails const& details);

#endif
