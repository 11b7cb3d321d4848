#ifndef STORES_TEXT_FDMDISKREADER_H
#define STORES_TEXT_FDMDISKREADER_H

#include <memory>

#include "baselib/base/FS.h"
#include "stores/text/FdmBinaryHeader.h"
#include "utility/hFilename.h"

// Reads one FDM velocity file: its header and geometry, and sections of its
// grid loaded into buffers of its own. An X section is the plane of one X
// (crossline) node, NY x NZ samples; a Y section one inline, NX x NZ
// samples (one contiguous read); a Z section the slice of one Z sample,
// NX x NY values with the Y nodes in descending order. Along each axis a
// section can be loaded nearest to a position, either side of it, or
// interpolated linearly onto it; along Y, traces interpolated bilinearly at
// a row of positions along an inline.
//
//   FdmDiskReader reader(name);
//   if (reader.isValid()) {
//     reader.loadNearestToY(y);
//     float const* inlineTraces = reader.getDataBufferY1();
//   }
//
// Positions are spatial coordinates in the header's units; node indexes are
// 0-based. Samples are always delivered in host byte order. Sizes and file
// offsets are 64-bit; a section that does not lie inside the file is refused
// before its buffer is allocated. Buffers stay valid until the next load
// along the same axis, a change of a count, or destruction. One thread at a
// time.
class FdmDiskReader {
 public:
  // No file.
  FdmDiskReader();
  // Opens the file (setFile).
  explicit FdmDiskReader(hFilename const& name);
  ~FdmDiskReader();

  FdmDiskReader(FdmDiskReader const&) = delete;
  FdmDiskReader& operator=(FdmDiskReader const&) = delete;

  // Closes any open file, opens this one and reads its header. A file that
  // cannot be opened is the file layer's fatal; a failed header read leaves
  // the reader not valid. A valid header with fewer than 1 inline or sample,
  // or whose grid does not fit 64-bit offsets, is fatal.
  void setFile(hFilename const& name);
  // Closes the file; header, geometry and buffers stay.
  void close();
  // A header was read and the geometry taken from it.
  bool isValid() const { return myValid; }
  // The header of the last file (null before one was set).
  FdmBinaryHeader const* getHeader() const { return myHeader.get(); }
  hFilename const& getFilename() const { return myFilename; }

  // --- geometry, per axis ---
  float getXOrigin() const { return myAxes[AXIS_X].origin; }
  float getXIncrement() const { return myAxes[AXIS_X].increment; }
  void setXOrigin(float value) { myAxes[AXIS_X].origin = value; }
  void setXIncrement(float value) { myAxes[AXIS_X].increment = value; }
  // The bytes of the file (header included).
  long long getFileSize() const { return myFileSize; }
  int getXNumberOfSamples() const { return myNX; }
  // Sets NX and releases the Y and Z buffers.
  void setXNumberOfSamples(int n);
  float getXPosition() const { return myAxes[AXIS_X].position; }
  float getX1Position() const { return myAxes[AXIS_X].position1; }
  float getX2Position() const { return myAxes[AXIS_X].position2; }

  float getYOrigin() const { return myAxes[AXIS_Y].origin; }
  float getYIncrement() const { return myAxes[AXIS_Y].increment; }
  void setYOrigin(float value) { myAxes[AXIS_Y].origin = value; }
  void setYIncrement(float value) { myAxes[AXIS_Y].increment = value; }
  int getYNumberOfSamples() const { return myNY; }
  // Sets NY and releases the X and Z buffers.
  void setYNumberOfSamples(int n);
  float getYPosition() const { return myAxes[AXIS_Y].position; }
  float getY1Position() const { return myAxes[AXIS_Y].position1; }
  float getY2Position() const { return myAxes[AXIS_Y].position2; }

  float getZOrigin() const { return myAxes[AXIS_Z].origin; }
  float getZIncrement() const { return myAxes[AXIS_Z].increment; }
  void setZOrigin(float value) { myAxes[AXIS_Z].origin = value; }
  void setZIncrement(float value) { myAxes[AXIS_Z].increment = value; }
  int getZNumberOfSamples() const { return myNZ; }
  // Sets NZ and releases the X and Y buffers.
  void setZNumberOfSamples(int n);
  float getZPosition() const { return myAxes[AXIS_Z].position; }
  float getZ1Position() const { return myAxes[AXIS_Z].position1; }
  float getZ2Position() const { return myAxes[AXIS_Z].position2; }

  // The header's bin numbering of the nodes (words 14 to 17).
  float getFirstCrossline() const { return myFirstCrossline; }
  float getCrosslineIncrement() const { return myCrosslineIncrement; }
  float getFirstInline() const { return myFirstInline; }
  float getInlineIncrement() const { return myInlineIncrement; }

  // --- buffers ---
  // Buffer 1 of the axis (null until loaded); buffer 2 answers buffer 1
  // when both stand for the same position.
  float* getDataBufferX1() const { return myAxes[AXIS_X].buffer1.get(); }
  float* getDataBufferX2() const;
  float* getDataBufferY1() const { return myAxes[AXIS_Y].buffer1.get(); }
  float* getDataBufferY2() const;
  float* getDataBufferZ1() const { return myAxes[AXIS_Z].buffer1.get(); }
  float* getDataBufferZ2() const;
  // true: allocate the buffer at its size when absent; false: release it.
  void allocateDataBufferX1(bool allocate);
  void allocateDataBufferX2(bool allocate);
  void allocateDataBufferY1(bool allocate);
  void allocateDataBufferY2(bool allocate);
  void allocateDataBufferZ1(bool allocate);
  void allocateDataBufferZ2(bool allocate);

  // --- loading ---
  // The nodes about position p: one index (twice, distances 0) when p lies
  // within tolerance x increment of a node or outside the grid, else the two
  // nodes either side with their distances; -1 twice when not valid.
  void getNearestXSectionNumbers(float p, float tolerance, int& index1, float& distance1, int& index2,
                                 float& distance2) const;
  void getNearestYSectionNumbers(float p, float tolerance, int& index1, float& distance1, int& index2,
                                 float& distance2) const;
  void getNearestZSectionNumbers(float p, float tolerance, int& index1, float& distance1, int& index2,
                                 float& distance2) const;
  // Fills buffer (of the section's size) with the section of node index.
  void readXSection(int index, char* buffer);
  void readYSection(int index, char* buffer);
  void readZSection(int index, char* buffer);
  // Buffer 1 gets the section of the node nearest to p (the upper one at a tie).
  void loadNearestToX(float p);
  void loadNearestToY(float p);
  void loadNearestToZ(float p);
  // Buffers 1 and 2 get the sections either side of p (one when p is on a node).
  void loadEitherSideOfX(float p);
  void loadEitherSideOfY(float p);
  void loadEitherSideOfZ(float p);
  // Buffer 1 gets the section interpolated linearly onto p.
  void loadOntoX(float p);
  void loadOntoY(float p);
  void loadOntoZ(float p);
  // out (count x NZ floats) gets the traces at x = xStart + i x xStep,
  // i < count, along the inline at y, interpolated bilinearly.
  void biLinearLoadOntoY(float y, float xStart, float xStep, int count, float* out);

  // The Y node a nearest load at p takes (its position kept as the Y
  // position, as loadNearestToY does); -1 when the reader is of no use.
  int nearestYNode(float p);
  // count traces of Y node y from X node x (0-based) on, read straight into
  // out (count x NZ floats, host order); refused like a section read when
  // they do not lie inside the grid and the file.
  void readYTraces(int y, int x, int count, float* out);

  // Refuses, with the read's fatal, a Y section (0-based node) that does not
  // lie inside the file; lets a caller check before it allocates for one.
  void checkYSection(int index) const { myCheckSection(AXIS_Y, index); }

  // Reverses the bytes of each of n floats in place.
  static void reverseByteOrders(float* values, int n);
  // Reverses the reader's header-derived values.
  void reverseHeaderByteOrders();

 private:
  enum Axis { AXIS_X = 0, AXIS_Y = 1, AXIS_Z = 2 };
  struct AxisState {
    float origin = 0.0f;
    float increment = 0.0f;
    float position = 0.0f;
    float position1 = -1.0f;
    float position2 = -1.0f;
    // The last either-side load found one section (a position that is NaN
    // is equal to nothing, so the positions alone cannot tell).
    bool oneSection = true;
    std::unique_ptr<float[]> buffer1;
    std::unique_ptr<float[]> buffer2;
  };

  void myReset();
  void myNearest(Axis axis, float p, float tolerance, int& index1, float& distance1, int& index2,
                 float& distance2) const;
  int myCount(Axis axis) const;
  // Floats in a section of the axis (64-bit; 0 when a count is below 1).
  long long mySectionSize(Axis axis) const;
  void myAllocate(std::unique_ptr<float[]>& buffer, Axis axis, bool allocate);
  // Refuses a section that does not lie in the file; otherwise nothing.
  void myCheckSection(Axis axis, int index) const;
  void myReadSection(Axis axis, int index, char* buffer);
  void myReadAt(long long offset, char* destination, long long bytes);
  // The fatal of a read that cannot be served (position counted from 1).
  [[noreturn]] static void myRefuseRead(long long bytes, long long position);
  // The section lookup with the load tolerance; both sections checked.
  void myLookUp(Axis axis, float p, int& i1, float& d1, int& i2, float& d2) const;
  // Counts of at least 1 along every axis.
  bool myUsable() const;
  // The nearest node of the axis to p; q gets its position.
  int myNearestNode(Axis axis, float p, float& q) const;
  void myLoadNearest(Axis axis, float p);
  void myLoadEitherSide(Axis axis, float p);
  void myLoadOnto(Axis axis, float p);
  void myInterpolateAlongSection(float const* section, float xStart, float xStep, int count, float* out) const;
  void myInterpolateOntoSection(float const* s1, float const* s2, float wy, float xStart, float xStep, int count,
                                float* out) const;

  AxisState myAxes[3];
  std::unique_ptr<FdmBinaryHeader> myHeader;
  hFilename myFilename;
  std::unique_ptr<FS::iFile> myFile;
  bool myOpen;
  // Bytes in the file when it was opened.
  long long myFileSize;
  bool myValid;
  int myHeaderLength;
  int myNX;
  int myNY;
  int myNZ;
  float myFirstCrossline;
  float myCrosslineIncrement;
  float myFirstInline;
  float myInlineIncrement;
  // The counts as floats (what reverseHeaderByteOrders turns).
  float myNXFloat;
  float myNYFloat;
  float myNZFloat;
};

#endif
