/*
 * Keeps the six store-open flags as a plain value and writes them to, or reads them from, a framed
 * packer stream. pack and unpack must handle the flags in the same order. unpack checks the magic
 * number before anything else, reads only the flags that the sender's version carries, and changes
 * this object only at the very end.
 */
#include "framework/StoreOpenOptions.h"

#include "model/Packer.h"
#include "utility/Message.h"

const short StoreOpenOptions::Magic = 6673;
// Each new flag needs a higher Version and its own version test in unpack.
const short StoreOpenOptions::Version = 5;

StoreOpenOptions::StoreOpenOptions()
    : myRulmCrossDomainAttributes(false),
      myHeskOnlyDealWithOneAttributeSet(false),
      mySparseReadOfAttributes(false),
      myAutoDecompress(true),
      myRestoreMute(false),
      myAutoSpecifyCSTFiles(false) {}

StoreOpenOptions::StoreOpenOptions(StoreOpenOptions const& other) = default;

StoreOpenOptions& StoreOpenOptions::operator=(StoreOpenOptions const& other) = default;

StoreOpenOptions::~StoreOpenOptions() = default;

bool StoreOpenOptions::hasRulmCrossDomainAttributes() const { return myRulmCrossDomainAttributes; }

void StoreOpenOptions::setRulmCrossDomainAttributes() { myRulmCrossDomainAttributes = true; }

bool StoreOpenOptions::hasHeskOnlyDealWithOneAttributeSet() const { return myHeskOnlyDealWithOneAttributeSet; }

void StoreOpenOptions::setHeskOnlyDealWithOneAttributeSet() { myHeskOnlyDealWithOneAttributeSet = true; }

bool StoreOpenOptions::getSparseReadOfAttributes() const { return mySparseReadOfAttributes; }

void StoreOpenOptions::setSparseReadOfAttributes() { mySparseReadOfAttributes = true; }

bool StoreOpenOptions::getAutoDecompress() const { return myAutoDecompress; }

void StoreOpenOptions::setAutoDecompress(bool value) { myAutoDecompress = value; }

bool StoreOpenOptions::getRestoreMute() const { return myRestoreMute; }

void StoreOpenOptions::setRestoreMute(bool value) { myRestoreMute = value; }

bool StoreOpenOptions::getAutoSpecifyCSTFiles() const { return myAutoSpecifyCSTFiles; }

void StoreOpenOptions::setAutoSpecifyCSTFiles(bool value) { myAutoSpecifyCSTFiles = value; }

void StoreOpenOptions::pack(Packer& packer) const {
  // The order of the packBool calls below is the frame layout that unpack reads back.
  packer.packFrame(Magic, Version);
  packer.packBool(myRulmCrossDomainAttributes);
  packer.packBool(myHeskOnlyDealWithOneAttributeSet);
  packer.packBool(mySparseReadOfAttributes);
  packer.packBool(myAutoDecompress);
  packer.packBool(myRestoreMute);
  packer.packBool(myAutoSpecifyCSTFiles);
  packer.endFrame();
}

void StoreOpenOptions::unpack(Packer& packer) {
  short magic = 0;
  short version = 0;
  packer.unpackFrame(magic, version);
  // The check comes before the copy is made, so a refused frame leaves this object untouched.
  if (magic != Magic)
    Message::fatal("StoreOpenOptions::unpack", 0, "Bad magic number %d,expected %d.", int(magic), int(Magic));

  // The flags are read into a copy so that a frame that fails part way
  // leaves the options as they were.
  StoreOpenOptions read(*this);
  // Cleared even when the frame carries no flags: a version 0 frame read into options with all
  // flags raised gives Rulm false and leaves the other five raised.
  read.myRulmCrossDomainAttributes = false;
  if (version >= 1) packer.unpackBool(read.myRulmCrossDomainAttributes);
  // Version 2 added these two flags together, so both are read or neither is.
  if (version >= 2) {
    packer.unpackBool(read.myHeskOnlyDealWithOneAttributeSet);
    packer.unpackBool(read.mySparseReadOfAttributes);
  }
  if (version >= 3) packer.unpackBool(read.myAutoDecompress);
  if (version >= 4) packer.unpackBool(read.myRestoreMute);
  if (version >= 5) packer.unpackBool(read.myAutoSpecifyCSTFiles);
  // A newer writer (for example version 6) may add entries after the sixth flag, and skipFrame
  // passes over them so the next item in the stream still reads correctly.
  if (version > Version)
    packer.skipFrame();
  else
    packer.endFrame();
  *this = read;
}
