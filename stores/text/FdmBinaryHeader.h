#ifndef STORES_TEXT_FDMBINARYHEADER_H
#define STORES_TEXT_FDMBINARYHEADER_H

#include <cstddef>
#include <cstdint>

// The 512-byte header of an FDM velocity file (128 four-byte words): a copy
// of the bytes and the values the reader and the store need. The grid
// counts, origins and increments of the X (crossline), Y (inline) and Z
// (time or depth) axes, the bin numbering of the X and Y nodes and, when
// the "VFDM" marker of word 18 is present, the extended header (version,
// unit codes, angles).
//
// A file is in the host's byte order or in the reverse one; the order is
// recognised from word 1 (the crossline count) alone, and a header found
// reversed is turned into host order word by word, so every accessor
// answers host-order values.
//
//   FdmBinaryHeader header(bytes, bytesRead);
//   if (header.isValidHeader()) nx = header.getNCrossline();
//
// Nothing here reports: an invalid header answers 0 (0.0) from the geometry
// accessors and -1 (0.0) from the extended ones.
class FdmBinaryHeader {
 public:
  // Bytes in a header.
  static const int LENGTH = 512;

  // Copies LENGTH bytes (or the available bytes, the rest zero: a copy short
  // of LENGTH is never valid), then decides validity, byte order and
  // extension.
  explicit FdmBinaryHeader(unsigned char const* bytes, std::size_t available = LENGTH);
  virtual ~FdmBinaryHeader();

  FdmBinaryHeader(FdmBinaryHeader const&) = delete;
  FdmBinaryHeader& operator=(FdmBinaryHeader const&) = delete;

  // Word 1 is a whole number of at least 1 (at most 100000 in host order).
  bool isValidHeader() const { return myValid; }
  // Word 18 holds the extension marker.
  bool hasExtendedHeader() const { return myExtended; }
  // The copy was byte-reversed to make it valid.
  bool wasEndianChanged() const { return myEndianChanged; }

  // Geometry (words 0 to 8 and 14 to 17); counts truncated toward zero.
  float getSpatialCrosslineOrigin() const { return myGeometry(0); }
  int getNCrossline() const { return truncate(myGeometry(1)); }
  float getSpatialCrosslineIncrement() const { return myGeometry(2); }
  float getSpatialInlineOrigin() const { return myGeometry(3); }
  int getNInline() const { return truncate(myGeometry(4)); }
  float getSpatialInlineIncrement() const { return myGeometry(5); }
  float getSpatialZOrigin() const { return myGeometry(6); }
  int getNZ() const { return truncate(myGeometry(7)); }
  float getSpatialZIncrement() const { return myGeometry(8); }
  float getMinCrossline() const { return myGeometry(14); }
  float getMinInline() const { return myGeometry(15); }
  float getCrosslineIncrement() const { return myGeometry(16); }
  float getInlineIncrement() const { return myGeometry(17); }

  // Extended header (words 19 to 23); -1 or 0.0 without the marker.
  int getVersion() const { return myExtendedInt(19); }
  int getDistanceUnits() const { return myExtendedInt(20); }
  int getAngleUnits() const { return myExtendedInt(21); }
  float getNorthAngle() const { return myExtended ? myFloat(22) : 0.0f; }
  float getRotation() const { return myExtended ? myFloat(23) : 0.0f; }

  // The header bytes as held (host order once valid).
  unsigned char const* getBytes() const { return myWords; }

  // A float truncated toward zero to an int: NaN gives 0, values beyond the
  // int range the nearest int limit.
  static int truncate(double value);
  // Reverses the 4 bytes of each of n words in place.
  static void reverseWords(void* words, std::size_t n);

 private:
  float myFloat(int word) const;
  float myGeometry(int word) const { return myValid ? myFloat(word) : 0.0f; }
  int myExtendedInt(int word) const;
  // Algorithm of validity and byte order over word 1.
  bool myDecideValidity();
  bool myHasMarker() const;

  int32_t myHeaderLength;
  unsigned char* myWords;
  bool myValid;
  bool myExtended;
  bool myEndianChanged;
};

#endif
