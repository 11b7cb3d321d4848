#ifndef FRAMEWORK_STOREOPENOPTIONS_H
#define FRAMEWORK_STOREOPENOPTIONS_H

#include "model/Packable.h"

class Packer;

// The flags with which a store or attribute set is opened or updated; passed
// by pointer, a null pointer meaning no options. A plain value: copying
// copies the six flags. The first three can only be raised by their setters;
// they return to false only through assignment or unpack.
//
// Frame (magic 6673, version 5): the six flags as Boolean entries in the
// order of the fields below. The client attribute set sends it to the data
// server, so unpack reads every older version (a flag the frame does not
// carry keeps its value, except the Rulm flag, which is cleared first) and
// skips what a newer version adds.
class StoreOpenOptions : public Packable {
 public:
  static const short Magic;
  static const short Version;

  // Only automatic decompression set.
  StoreOpenOptions();
  StoreOpenOptions(StoreOpenOptions const& other);
  StoreOpenOptions& operator=(StoreOpenOptions const& other);
  ~StoreOpenOptions() override;

  bool hasRulmCrossDomainAttributes() const;
  void setRulmCrossDomainAttributes();
  bool hasHeskOnlyDealWithOneAttributeSet() const;
  void setHeskOnlyDealWithOneAttributeSet();
  bool getSparseReadOfAttributes() const;
  void setSparseReadOfAttributes();
  bool getAutoDecompress() const;
  void setAutoDecompress(bool value);
  bool getRestoreMute() const;
  void setRestoreMute(bool value);
  bool getAutoSpecifyCSTFiles() const;
  void setAutoSpecifyCSTFiles(bool value);

  void pack(Packer& packer) const override;
  void unpack(Packer& packer) override;

 private:
  bool myRulmCrossDomainAttributes;
  bool myHeskOnlyDealWithOneAttributeSet;
  bool mySparseReadOfAttributes;
  bool myAutoDecompress;
  bool myRestoreMute;
  bool myAutoSpecifyCSTFiles;
};

#endif
