/*
 * Reads an FDM velocity file: a 512-byte header, then 4-byte float samples with Z fastest, then X,
 * then Y, so sample (x, y, z) lies at byte header + 4 * (z + NZ * (x + NX * y)). setFile opens the
 * file, takes the grid from FdmBinaryHeader and checks that the grid can be addressed. Sections
 * across X, Y or Z are then read into per-axis buffers: the nearest node, the two nodes either
 * side, or one section blended between them. biLinearLoadOntoY also interpolates along X. Each
 * section read is first checked against the file size, and a failed read ends in Message::fatal;
 * in a byte-reversed file every sample read is reversed afterwards.
 */
#include "stores/text/FdmDiskReader.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "utility/Message.h"

namespace {

// The options of every read: synchronous.
const int READ_OPTIONS = 0x2000;
// Positions this close to a node, in increments, count as on the node.
const float LOOKUP_TOLERANCE = 0.001f;
// The along-X tolerance of biLinearLoadOntoY: a point within this fraction of an increment past a
// node takes that node's row unblended.
const double INTERPOLATION_TOLERANCE = 0.001;

// a x b, false when it does not fit 64 bits.
bool multiply(long long a, long long b, long long& out) { return !__builtin_mul_overflow(a, b, &out); }

// The integral part of v as a node index within [0, last]; NaN gives 0.
int nodeIndex(long double v, int last) {
  if (last < 0) return 0;
  // The comparison is false for NaN, so NaN and negatives give 0. For example, v = 2.7 with last =
  // 5 gives 2, and v = 7 gives 5.
  if (!(v >= 0)) return 0;
  if (v >= static_cast<long double>(last)) return last;
  return static_cast<int>(v);
}

}  // namespace

// Counts start at zero, so myUsable stays false and every load returns at once until setFile has
// read a header with counts of at least 1.
FdmDiskReader::FdmDiskReader()
    : myOpen(false),
      myFileSize(0),
      myValid(false),
      myHeaderLength(FdmBinaryHeader::LENGTH),
      myNX(0),
      myNY(0),
      myNZ(0),
      myFirstCrossline(0.0f),
      myCrosslineIncrement(0.0f),
      myFirstInline(0.0f),
      myInlineIncrement(0.0f),
      myNXFloat(0.0f),
      myNYFloat(0.0f),
      myNZFloat(0.0f) {}

FdmDiskReader::FdmDiskReader(hFilename const& name) : FdmDiskReader() { setFile(name); }

FdmDiskReader::~FdmDiskReader() { close(); }

void FdmDiskReader::close() {
  if (myOpen && myFile) myFile->close();
  myOpen = false;
  myFile.reset();
}

void FdmDiskReader::setFile(hFilename const& name) {
  close();
  myFilename = name;
  myValid = false;
  myFile.reset(new FS::iFile(FS::open(name, Fs::FS_C, Fs::FS_STATUS, 0)));
  if (!myFile->isGood()) myFile->terminate();
  // myOpen is set before the header read, so close() will close the file whatever the read gives.
  myOpen = true;
  // The file layer's swapping is switched off; byte order is handled here by the header's
  // wasEndianChanged flag and reverseWords.
  myFile->setNoByteSwapping();
  // myFileSize is the bound that every section and trace read is checked against, as header length
  // plus end offset.
  myFileSize = myFile->getNRecords();
  unsigned char bytes[FdmBinaryHeader::LENGTH];
  long long const got = myFile->read(1, bytes, FdmBinaryHeader::LENGTH, READ_OPTIONS);
  // On a failed read, myValid stays false and there is no header. A short read instead gives a
  // header that is not valid, whose zero counts keep myUsable false.
  if (got == FS::failed) {
    myFile->clear(~0);
    return;
  }
  myHeader.reset(new FdmBinaryHeader(bytes, got > 0 ? static_cast<std::size_t>(got) : 0));
  FdmBinaryHeader const& h = *myHeader;
  myAxes[AXIS_X].origin = h.getSpatialCrosslineOrigin();
  myAxes[AXIS_X].increment = h.getSpatialCrosslineIncrement();
  myAxes[AXIS_Y].origin = h.getSpatialInlineOrigin();
  myAxes[AXIS_Y].increment = h.getSpatialInlineIncrement();
  myAxes[AXIS_Z].origin = h.getSpatialZOrigin();
  myAxes[AXIS_Z].increment = h.getSpatialZIncrement();
  myNX = h.getNCrossline();
  myNY = h.getNInline();
  myNZ = h.getNZ();
  myNXFloat = static_cast<float>(myNX);
  myNYFloat = static_cast<float>(myNY);
  myNZFloat = static_cast<float>(myNZ);
  myFirstCrossline = h.getMinCrossline();
  myCrosslineIncrement = h.getCrosslineIncrement();
  myFirstInline = h.getMinInline();
  myInlineIncrement = h.getInlineIncrement();
  if (h.isValidHeader()) {
    char const* const origin = "FdmDiskReader::setFile";
    // Only a valid header is checked here, and NX is already known to be at least 1 from word 1.
    // The product NX * NY * NZ * 4 plus the header must fit a signed 64-bit offset; 1000 x 1000 x
    // 1000 needs 4e9 bytes, well inside it.
    if (myNY < 1 || myNZ < 1)
      Message::fatal(origin, 0, "The file '%s' has %d inlines of %d samples: both counts must be at least 1.",
                     name.c_str(), myNY, myNZ);
    long long samples = 0;
    long long bytesOfSamples = 0;
    if (!multiply(myNX, myNY, samples) || !multiply(samples, myNZ, samples) ||
        !multiply(samples, 4, bytesOfSamples) || bytesOfSamples > INT64_MAX - myHeaderLength)
      Message::fatal(origin, 0, "The grid of %d x %d x %d samples of file '%s' is too large to address.", myNX,
                     myNY, myNZ, name.c_str());
  }
  // This is set for a header that is not valid too; its zero counts then keep myUsable false.
  myValid = true;
}

// --- counts and buffers ---------------------------------------------------------------------

void FdmDiskReader::setXNumberOfSamples(int n) {
  // NX sets the size of sections across Y (NX x NZ) and Z (NX x NY), so those buffers are dropped.
  // Sections across X (NY x NZ) keep theirs.
  myNX = n;
  for (Axis a : {AXIS_Y, AXIS_Z}) myAxes[a].buffer1.reset(), myAxes[a].buffer2.reset();
}

void FdmDiskReader::setYNumberOfSamples(int n) {
  myNY = n;
  for (Axis a : {AXIS_X, AXIS_Z}) myAxes[a].buffer1.reset(), myAxes[a].buffer2.reset();
}

void FdmDiskReader::setZNumberOfSamples(int n) {
  myNZ = n;
  for (Axis a : {AXIS_X, AXIS_Y}) myAxes[a].buffer1.reset(), myAxes[a].buffer2.reset();
}

// The count of nodes along the axis, that is, the number of sections across it.
int FdmDiskReader::myCount(Axis axis) const { return axis == AXIS_X ? myNX : axis == AXIS_Y ? myNY : myNZ; }

// The loads, nearestYNode and readYTraces return at once unless this holds.
bool FdmDiskReader::myUsable() const { return myValid && myNX >= 1 && myNY >= 1 && myNZ >= 1; }

// A section across X holds NY x NZ samples, across Y NX x NZ, and across Z NX x NY. The count must
// be positive and its bytes must fit ptrdiff_t, or the call is fatal.
long long FdmDiskReader::mySectionSize(Axis axis) const {
  long long const a = axis == AXIS_X ? myNY : myNX;
  long long const b = axis == AXIS_Z ? myNY : myNZ;
  long long n = 0;
  if (a < 1 || b < 1 || !multiply(a, b, n) || n > static_cast<long long>(PTRDIFF_MAX / sizeof(float)))
    Message::fatal("FdmDiskReader::allocateDataBuffer", 0, "A section of %s x %s samples cannot be held.",
                   hString::number(a).c_str(), hString::number(b).c_str());
  return n;
}

void FdmDiskReader::myAllocate(std::unique_ptr<float[]>& buffer, Axis axis, bool allocate) {
  if (!allocate) {
    buffer.reset();
    return;
  }
  // An existing buffer is kept as it is, so its size is that of the counts when it was allocated;
  // the count setters drop the buffers whose size they change.
  if (!buffer) buffer.reset(new float[static_cast<std::size_t>(mySectionSize(axis))]);
}

void FdmDiskReader::allocateDataBufferX1(bool allocate) { myAllocate(myAxes[AXIS_X].buffer1, AXIS_X, allocate); }
void FdmDiskReader::allocateDataBufferX2(bool allocate) { myAllocate(myAxes[AXIS_X].buffer2, AXIS_X, allocate); }
void FdmDiskReader::allocateDataBufferY1(bool allocate) { myAllocate(myAxes[AXIS_Y].buffer1, AXIS_Y, allocate); }
void FdmDiskReader::allocateDataBufferY2(bool allocate) { myAllocate(myAxes[AXIS_Y].buffer2, AXIS_Y, allocate); }
void FdmDiskReader::allocateDataBufferZ1(bool allocate) { myAllocate(myAxes[AXIS_Z].buffer1, AXIS_Z, allocate); }
void FdmDiskReader::allocateDataBufferZ2(bool allocate) { myAllocate(myAxes[AXIS_Z].buffer2, AXIS_Z, allocate); }

float* FdmDiskReader::getDataBufferX2() const {
  AxisState const& s = myAxes[AXIS_X];
  // When one node was loaded, buffer2 may be stale or absent, so buffer1 stands for both.
  return s.oneSection || s.position1 == s.position2 ? s.buffer1.get() : s.buffer2.get();
}

float* FdmDiskReader::getDataBufferY2() const {
  AxisState const& s = myAxes[AXIS_Y];
  return s.oneSection || s.position1 == s.position2 ? s.buffer1.get() : s.buffer2.get();
}

float* FdmDiskReader::getDataBufferZ2() const {
  AxisState const& s = myAxes[AXIS_Z];
  return s.oneSection || s.position1 == s.position2 ? s.buffer1.get() : s.buffer2.get();
}

// --- reading sections -------------------------------------------------------------------------

void FdmDiskReader::myRefuseRead(long long bytes, long long position) {
  Message::fatal("FdmDiskReader::readSection", 0, "Request to read %s bytes from file offset %s failed",
                 hString::number(bytes).c_str(), hString::number(position).c_str());
}

void FdmDiskReader::myReadAt(long long offset, char* destination, long long bytes) {
  long long const position = offset + 1;  // the file layer counts bytes from 1
  long long const got = myFile ? myFile->read(position, destination, bytes, READ_OPTIONS) : FS::failed;
  // Anything short of the full byte count is fatal, including a failed read; a stream in a bad
  // state is cleared first.
  if (got != bytes) {
    if (myFile && !myFile->isGood()) myFile->clear(~0);
    myRefuseRead(bytes, position);
  }
}

void FdmDiskReader::myCheckSection(Axis axis, int index) const {
  // The reads of a section lie between its first byte and the end of its
  // last read; each is checked in 64 bits against the file's size.
  long long const nx = myNX, ny = myNY, nz = myNZ;
  long long first = 0, end = 0, bytes = 0;
  bool fits = index >= 0 && index < myCount(axis);
  if (fits) {
    if (axis == AXIS_X) {
      // One trace per Y node: from node (index, 0) to node (index, NY - 1).
      bytes = 4 * nz;
      // For X, the first trace is at node (index, 0) and the last at (index, NY - 1), that is,
      // index + NX * (NY - 1) traces of 4 * NZ bytes in. For example, NX = 3, NY = 2, NZ = 4 and
      // index 1 give first 16 and end 64 + 16 = 80.
      fits = multiply(4 * nz, index, first) && multiply(4 * nz, index + nx * (ny - 1), end);
      end += bytes;
    } else if (axis == AXIS_Y) {
      // A Y section is one contiguous block of 4 * NX * NZ bytes, block number index.
      fits = multiply(4 * nx, nz, bytes) && multiply(bytes, index, first) && multiply(bytes, index + 1, end);
    } else {
      bytes = 4;
      long long last = 0;
      // For Z, each read is the single sample z = index of a trace. The last trace is NX * NY - 1,
      // so the end is 4 * (index + NZ * (NX * NY - 1)) + 4.
      fits = multiply(nz, nx * ny - 1, last) && multiply(4, index + last, end) && multiply(4, index, first);
      end += bytes;
    }
  }
  if (fits && myHeaderLength + end <= myFileSize) return;
  // The position reported is that of the last read when the range could be computed, else the
  // first byte; the + 1 gives the file layer's 1-based count.
  myRefuseRead(bytes, (fits ? myHeaderLength + end - bytes : myHeaderLength + first) + 1);
}

void FdmDiskReader::myReadSection(Axis axis, int index, char* buffer) {
  if (!myValid) return;
  myCheckSection(axis, index);
  long long const nx = myNX, ny = myNY, nz = myNZ;
  long long const h = myHeaderLength;
  long long floats = 0;
  if (axis == AXIS_X) {
    for (long long y = 0; y < ny; ++y)
      myReadAt(h + 4 * nz * (index + nx * y), buffer + 4 * nz * y, 4 * nz);
    floats = ny * nz;
  } else if (axis == AXIS_Y) {
    myReadAt(h + 4 * nx * nz * index, buffer, 4 * nx * nz);
    floats = nx * nz;
  } else {
    char* slot = buffer;
    for (long long x = 0; x < nx; ++x)
      for (long long y = ny - 1; y >= 0; --y, slot += 4) myReadAt(h + 4 * (index + nz * (x + nx * y)), slot, 4);
    floats = nx * ny;
  }
  // Reversal runs once, after all reads, over the section's float count.
  if (myHeader && myHeader->wasEndianChanged()) FdmBinaryHeader::reverseWords(buffer, static_cast<std::size_t>(floats));
}

void FdmDiskReader::readXSection(int index, char* buffer) { myReadSection(AXIS_X, index, buffer); }
void FdmDiskReader::readYSection(int index, char* buffer) { myReadSection(AXIS_Y, index, buffer); }
void FdmDiskReader::readZSection(int index, char* buffer) { myReadSection(AXIS_Z, index, buffer); }

// --- lookup and loads ---------------------------------------------------------------------------

void FdmDiskReader::myNearest(Axis axis, float p, float tolerance, int& index1, float& distance1, int& index2,
                              float& distance2) const {
  distance1 = distance2 = 0.0f;
  if (!myValid) {
    index1 = index2 = -1;
    return;
  }
  long double const o = myAxes[axis].origin;
  long double const d = myAxes[axis].increment;
  int const n = myCount(axis);
  long double const q = p;
  // The test fails for NaN as well as for p at or before the origin, so both land on node 0.
  if (!(q > o)) {  // NaN too
    index1 = index2 = 0;
    return;
  }
  if (q >= o + (n - 1) * d) {
    index1 = index2 = n - 1;
    return;
  }
  // Between the first and the last node: d > 0 and n >= 2 here, unless p is NaN.
  int const k = nodeIndex((q - o) / d, n - 2);
  long double const d1 = q - (o + k * d);
  // Within the tolerance of a node, both indices name it and both distances stay 0, so callers
  // treat it as one section.
  if (d1 / d < tolerance) {
    index1 = index2 = k;
    return;
  }
  long double const d2 = o + (k + 1) * d - q;
  if (d2 / d < tolerance) {
    index1 = index2 = k + 1;
    return;
  }
  index1 = k;
  index2 = k + 1;
  distance1 = static_cast<float>(d1);
  distance2 = static_cast<float>(d2);
}

void FdmDiskReader::getNearestXSectionNumbers(float p, float tolerance, int& index1, float& distance1, int& index2,
                                              float& distance2) const {
  myNearest(AXIS_X, p, tolerance, index1, distance1, index2, distance2);
}

void FdmDiskReader::getNearestYSectionNumbers(float p, float tolerance, int& index1, float& distance1, int& index2,
                                              float& distance2) const {
  myNearest(AXIS_Y, p, tolerance, index1, distance1, index2, distance2);
}

void FdmDiskReader::getNearestZSectionNumbers(float p, float tolerance, int& index1, float& distance1, int& index2,
                                              float& distance2) const {
  myNearest(AXIS_Z, p, tolerance, index1, distance1, index2, distance2);
}

int FdmDiskReader::myNearestNode(Axis axis, float p, float& position) const {
  AxisState const& s = myAxes[axis];
  long double const o = s.origin;
  long double const d = s.increment;
  int const n = myCount(axis);
  long double const last = o + (n - 1) * d;
  long double const x = p;
  if (!(x > o)) {
    position = static_cast<float>(o);
    return 0;
  }
  if (x >= last) {
    position = static_cast<float>(last);
    return n - 1;
  }
  int const k = nodeIndex((x - o) / d, n - 2);
  long double const lower = o + k * d;
  long double const upper = o + (k + 1) * d;
  // A point halfway between two nodes takes the upper one. The index is then recomputed from the
  // chosen position with + 0.5 so that it rounds. For example, o = 10, d = 25 and p = 47 give
  // lower 35 and upper 60; 13 > 12 picks 35, and 1 + 0.5 gives index 1.
  long double const q = upper - x <= x - lower ? upper : lower;
  position = static_cast<float>(q);
  return nodeIndex((q - o) / d + 0.5L, n - 1);
}

void FdmDiskReader::myLoadNearest(Axis axis, float p) {
  if (!myUsable()) return;
  AxisState& s = myAxes[axis];
  // The chosen node's coordinate is stored as the axis position; only buffer1 is filled.
  int const index = myNearestNode(axis, p, s.position);
  // The section is checked before the buffer is allocated, so a section beyond the file is fatal
  // before memory is taken.
  myCheckSection(axis, index);
  myAllocate(s.buffer1, axis, true);
  myReadSection(axis, index, reinterpret_cast<char*>(s.buffer1.get()));
}

int FdmDiskReader::nearestYNode(float p) {
  if (!myUsable()) return -1;
  // Nothing is loaded here, but Y's stored position is updated to the node chosen.
  return myNearestNode(AXIS_Y, p, myAxes[AXIS_Y].position);
}

void FdmDiskReader::readYTraces(int y, int x, int count, float* out) {
  if (!myUsable() || count < 1) return;
  long long const nx = myNX, nz = myNZ;
  long long first = 0, bytes = 0;
  // Traces of one inline are adjacent, so count traces from trace x are read in one contiguous
  // request; count <= NX - x keeps the run within inline y.
  bool const inGrid = y >= 0 && y < myNY && x >= 0 && count <= nx - x;
  bool const computed = multiply(4 * nz, count, bytes) && multiply(4 * nz, x + nx * static_cast<long long>(y), first);
  bool const fits = inGrid && computed && myHeaderLength + first + bytes <= myFileSize;
  if (!fits) myRefuseRead(bytes, myHeaderLength + first + 1);
  myReadAt(myHeaderLength + first, reinterpret_cast<char*>(out), bytes);
  // The reversal covers count traces of NZ samples each.
  if (myHeader && myHeader->wasEndianChanged()) FdmBinaryHeader::reverseWords(out, static_cast<std::size_t>(count * nz));
}

void FdmDiskReader::myLookUp(Axis axis, float p, int& i1, float& d1, int& i2, float& d2) const {
  // Both sections are checked against the file before any buffer is touched.
  myNearest(axis, p, LOOKUP_TOLERANCE, i1, d1, i2, d2);
  myCheckSection(axis, i1);
  myCheckSection(axis, i2);
}

void FdmDiskReader::myLoadEitherSide(Axis axis, float p) {
  if (!myUsable()) return;
  AxisState& s = myAxes[axis];
  int i1, i2;
  float d1, d2;
  myLookUp(axis, p, i1, d1, i2, d2);
  myAllocate(s.buffer1, axis, true);
  myReadSection(axis, i1, reinterpret_cast<char*>(s.buffer1.get()));
  // position1 and position2 are the node coordinates p - d1 and p + d2. On a node both equal p,
  // oneSection is set and buffer2 is left as it was.
  s.position1 = p - d1;
  s.oneSection = i1 == i2;
  if (i1 != i2) {
    myAllocate(s.buffer2, axis, true);
    myReadSection(axis, i2, reinterpret_cast<char*>(s.buffer2.get()));
    s.position2 = p + d2;
  } else {
    s.position2 = s.position1;
  }
}

void FdmDiskReader::myLoadOnto(Axis axis, float p) {
  if (!myUsable()) return;
  AxisState& s = myAxes[axis];
  int i1, i2;
  float d1, d2;
  myLookUp(axis, p, i1, d1, i2, d2);
  if (i1 == i2) {
    myAllocate(s.buffer1, axis, true);
    myReadSection(axis, i1, reinterpret_cast<char*>(s.buffer1.get()));
    return;
  }
  std::size_t const size = static_cast<std::size_t>(mySectionSize(axis));
  std::vector<float> a(size), b(size);
  myReadSection(axis, i1, reinterpret_cast<char*>(a.data()));
  myReadSection(axis, i2, reinterpret_cast<char*>(b.data()));
  myAllocate(s.buffer1, axis, true);
  float* out = s.buffer1.get();
  // For example, d1 = 5 and d2 = 20 give w = 0.2, so each sample is 80% of section i1 and 20% of
  // section i2. Both sections are read into temporaries, and buffer1 receives only the blend.
  float const w = d1 / (d1 + d2);
  for (std::size_t i = 0; i < size; ++i) out[i] = a[i] + (b[i] - a[i]) * w;
}

void FdmDiskReader::loadNearestToX(float p) { myLoadNearest(AXIS_X, p); }
void FdmDiskReader::loadNearestToY(float p) { myLoadNearest(AXIS_Y, p); }
void FdmDiskReader::loadNearestToZ(float p) { myLoadNearest(AXIS_Z, p); }
void FdmDiskReader::loadEitherSideOfX(float p) { myLoadEitherSide(AXIS_X, p); }
void FdmDiskReader::loadEitherSideOfY(float p) { myLoadEitherSide(AXIS_Y, p); }
void FdmDiskReader::loadEitherSideOfZ(float p) { myLoadEitherSide(AXIS_Z, p); }
void FdmDiskReader::loadOntoX(float p) { myLoadOnto(AXIS_X, p); }
void FdmDiskReader::loadOntoY(float p) { myLoadOnto(AXIS_Y, p); }
void FdmDiskReader::loadOntoZ(float p) { myLoadOnto(AXIS_Z, p); }

// --- bilinear load along an inline ------------------------------------------------------------

void FdmDiskReader::biLinearLoadOntoY(float y, float xStart, float xStep, int count, float* out) {
  if (!myUsable() || count < 1 || out == nullptr) return;
  // After loadEitherSideOfY, the Y state tells whether one Y node or two bracket y.
  loadEitherSideOfY(y);
  AxisState const& s = myAxes[AXIS_Y];
  if (s.oneSection || s.position1 == s.position2) {
    myInterpolateAlongSection(s.buffer1.get(), xStart, xStep, count, out);
  } else {
    // The fraction of the way from the first Y node to the second; positions 20 and 70 with y = 30
    // give 0.2.
    float const wy = (y - s.position1) / (s.position2 - s.position1);
    myInterpolateOntoSection(s.buffer1.get(), s.buffer2.get(), wy, xStart, xStep, count, out);
  }
}

void FdmDiskReader::myInterpolateAlongSection(float const* section, float xStart, float xStep, int count,
                                              float* out) const {
  double const o = myAxes[AXIS_X].origin;
  double const d = myAxes[AXIS_X].increment;
  int const n = myNX;
  std::size_t const nz = static_cast<std::size_t>(myNZ);
  double const last = o + (n - 1) * d;
  float x = xStart;
  for (int i = 0; i < count; ++i, x += xStep) {
    float* trace = out + static_cast<std::size_t>(i) * nz;
    // A Y section is read contiguously with Z fastest, so its row r is X node r with NZ samples;
    // each output trace is NZ samples as well.
    auto copyRow = [&](int row) { std::memcpy(trace, section + row * nz, nz * sizeof(float)); };
    if (!(x > o)) {
      copyRow(0);
      continue;
    }
    if (x >= last) {
      copyRow(n - 1);
      continue;
    }
    int const k = nodeIndex((x - o) / d, n - 2);
    double const d1 = x - (o + k * d);
    if (d1 / d < INTERPOLATION_TOLERANCE) {
      copyRow(k);
      continue;
    }
    double const d2 = o + (k + 1) * d - x;
    if (d2 / d < INTERPOLATION_TOLERANCE || n < 2) {
      copyRow(n < 2 ? 0 : k + 1);
      continue;
    }
    // A linear blend between rows k and k + 1, weighted by distance as in myLoadOnto.
    double const w = d1 / (d1 + d2);
    float const* a = section + k * nz;
    float const* b = a + nz;
    for (std::size_t j = 0; j < nz; ++j) trace[j] = static_cast<float>(a[j] + (b[j] - a[j]) * w);
  }
}

void FdmDiskReader::myInterpolateOntoSection(float const* s1, float const* s2, float wy, float xStart, float xStep,
                                             int count, float* out) const {
  double const o = myAxes[AXIS_X].origin;
  double const d = myAxes[AXIS_X].increment;
  int const n = myNX;
  std::size_t const nz = static_cast<std::size_t>(myNZ);
  double const last = o + (n - 1) * d;
  double const v = wy;
  for (int i = 0; i < count; ++i) {
    float* trace = out + static_cast<std::size_t>(i) * nz;
    // x is formed from i in double at each step, so its rounding does not depend on earlier steps.
    double const x = static_cast<double>(xStart) + static_cast<double>(i) * xStep;
    auto blendRow = [&](int row) {
      float const* a = s1 + row * nz;
      float const* b = s2 + row * nz;
      for (std::size_t j = 0; j < nz; ++j) trace[j] = static_cast<float>(a[j] + (b[j] - a[j]) * v);
    };
    if (!(x > o)) {
      blendRow(0);
      continue;
    }
    if (x >= last || n < 2) {
      blendRow(n - 1);
      continue;
    }
    int const k = nodeIndex((x - o) / d, n - 2);
    double const wx = (x - (o + k * d)) / d;
    // Only the lower node is tested against the tolerance here; a point just below node k + 1 is
    // blended with wx close to 1.
    if (wx < INTERPOLATION_TOLERANCE) {
      blendRow(k);
      continue;
    }
    float const* a1 = s1 + k * nz;
    float const* a2 = s2 + k * nz;
    float const* b1 = a1 + nz;
    float const* b2 = a2 + nz;
    // The four weights sum to 1; for example, wx = 0.2 and v = 0.5 give 0.4, 0.4, 0.1 and 0.1 for
    // a1, a2, b1 and b2.
    for (std::size_t j = 0; j < nz; ++j)
      trace[j] = static_cast<float>((1 - wx) * (1 - v) * a1[j] + (1 - wx) * v * a2[j] + wx * (1 - v) * b1[j] +
                                    wx * v * b2[j]);
  }
}

// --- byte order ----------------------------------------------------------------------------------

void FdmDiskReader::reverseByteOrders(float* values, int n) {
  // A null pointer or a count of zero or less does nothing.
  if (values != nullptr && n > 0) FdmBinaryHeader::reverseWords(values, static_cast<std::size_t>(n));
}

void FdmDiskReader::reverseHeaderByteOrders() {
  // The cached header values, in the order of header words 0 to 8 and 14 to 17. The integer counts
  // are not among them, only their float copies.
  float* values[] = {&myAxes[AXIS_X].origin, &myNXFloat, &myAxes[AXIS_X].increment, &myAxes[AXIS_Y].origin, &myNYFloat,
                     &myAxes[AXIS_Y].increment, &myAxes[AXIS_Z].origin, &myNZFloat, &myAxes[AXIS_Z].increment,
                     &myFirstCrossline, &myFirstInline, &myCrosslineIncrement, &myInlineIncrement};
  for (float* v : values) reverseByteOrders(v, 1);
}
