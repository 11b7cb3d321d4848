/*
 * Checks DataPtr's ownership rules through its public calls: which arrays a buffer refers to,
 * adopts or copies, and when release hands out the same array or a copy. Tests cover moves that
 * empty the source, prepare sharing arrays for in-place conversion, and deep copies. Refused input
 * (zero elements with arrays, unsupported types or methods) must raise the exact reason and method
 * name. Every array released to the test is freed with delete[] of its type.
 */
#include "model/DataPtr.h"

#include <gtest/gtest.h>

#include <vector>

#include "utility/MessageHandling.h"
#include "utility/UtlExcept.h"
#include "utility/testing/TestSupport.h"

namespace {

class DataPtrTest : public QuietTest {};

TEST_F(DataPtrTest, DefaultIsEmpty) {
  DataPtr p;
  EXPECT_EQ(p.getNElements(), 0u);
  EXPECT_EQ(p.getDataType(), hNOTYPE);
  EXPECT_EQ(p.getOriginalDataType(), hNOTYPE);
  EXPECT_EQ(p.getData(), nullptr);
  EXPECT_EQ(p.getLengths(), nullptr);
  EXPECT_FALSE(p.isVariableLength());
  EXPECT_EQ(p.getTotalLength(), 0u);
}

TEST_F(DataPtrTest, ReadOnlyUseLeavesArraysAloneAndReleasesCopies) {
  int const values[3] = {4, 5, 6};
  unsigned int const lengths[2] = {1, 2};
  {
    // Two elements with lengths {1,2} hold 3 values of 4 bytes, which gives 12.
    DataPtr p(hINT32, values, lengths, 2, DataPtr::Use);
    EXPECT_EQ(p.getData(), values);
    EXPECT_EQ(p.getLengths(), lengths);
    EXPECT_EQ(p.getTotalLength(), 3u);
    EXPECT_EQ(p.getTotalNBytes(), 12u);
    // The first release, here of the lengths, copies both arrays while nElements is still 2. The
    // data released next is therefore a copy too, not the caller's array.
    unsigned int* l = p.releaseLengths();
    int* v = static_cast<int*>(p.releaseData());
    ASSERT_NE(v, values);
    ASSERT_NE(l, lengths);
    EXPECT_EQ(std::vector<int>(v, v + 3), (std::vector<int>{4, 5, 6}));
    EXPECT_EQ(std::vector<unsigned int>(l, l + 2), (std::vector<unsigned int>{1, 2}));
    delete[] v;
    delete[] l;
  }
  // Destroying a Use buffer leaves the given arrays as they were.
  { DataPtr p(hINT32, values, lengths, 2, DataPtr::Use); }
  EXPECT_EQ(values[2], 6);
  EXPECT_EQ(lengths[1], 2u);
}

TEST_F(DataPtrTest, WritableUseAdoptsAndReleasesTheGivenArray) {
  double* values = new double[2]{1.5, 2.5};
  // The buffer adopts the array and owns it, so releaseData returns the same pointer without
  // copying.
  DataPtr p(hFLOAT64, 2, values, nullptr, DataPtr::Use);
  // With no lengths array, the release gives null.
  EXPECT_EQ(p.releaseLengths(), nullptr);
  double* released = static_cast<double*>(p.releaseData());
  EXPECT_EQ(released, values);
  delete[] released;
  // Adopted arrays are freed with the buffer (the leak check would fail otherwise).
  DataPtr q(hINT16, 3, new short[3]{1, 2, 3}, new unsigned int[3]{1, 1, 1}, DataPtr::Use);
  EXPECT_TRUE(q.isVariableLength());
}

TEST_F(DataPtrTest, CopyHoldsCopiesOfItsOwn) {
  float values[3] = {1, 2, 3};
  unsigned int lengths[2] = {2, 1};
  DataPtr fromConst(hFLOAT32, static_cast<float const*>(values), lengths, 2, DataPtr::Copy);
  // The writable Copy constructor goes through the read-only one; the changes below reach neither
  // copy.
  DataPtr fromWritable(hFLOAT32, 2, values, lengths, DataPtr::Copy);
  values[0] = 9;
  lengths[0] = 7;
  for (DataPtr* p : {&fromConst, &fromWritable}) {
    ASSERT_NE(p->getData(), values);
    ASSERT_NE(p->getLengths(), lengths);
    EXPECT_EQ(static_cast<float*>(p->getData())[0], 1.0f);
    EXPECT_EQ(p->getLengths()[0], 2u);
  }
}

TEST_F(DataPtrTest, NullDataWithElementsIsAllocated) {
  // Use with null data and 4 elements allocates 4 signed chars, owned by the buffer and marked as
  // allocated there.
  DataPtr readOnly(hINT8, static_cast<void const*>(nullptr), nullptr, 4, DataPtr::Use);
  ASSERT_NE(readOnly.getData(), nullptr);
  unsigned int lengths[2] = {3, 2};
  // Lengths {3,2} give 5 values of 8 bytes each, which is 40.
  DataPtr copied(hINT64, static_cast<void const*>(nullptr), lengths, 2, DataPtr::Copy);
  ASSERT_NE(copied.getData(), nullptr);
  EXPECT_EQ(copied.getTotalNBytes(), 40u);
  // A released allocation is handed over, not copied again.
  void* data = readOnly.getData();
  void* released = readOnly.releaseData();
  EXPECT_EQ(released, data);
  delete[] static_cast<signed char*>(released);
  // There are no lengths, so null is released; this second call also clears the release flag.
  delete[] readOnly.releaseLengths();
}

TEST_F(DataPtrTest, BothReleasesInEitherOrderLeaveAnEmptyWholeBuffer) {
  for (bool dataFirst : {true, false}) {
    DataPtr p(hINT32, 2, new int[3]{1, 2, 3}, new unsigned int[2]{1, 2}, DataPtr::Use);
    int* values;
    unsigned int* lengths;
    if (dataFirst) {
      values = static_cast<int*>(p.releaseData());
      lengths = p.releaseLengths();
    } else {
      lengths = p.releaseLengths();
      values = static_cast<int*>(p.releaseData());
    }
    EXPECT_EQ(values[2], 3);
    EXPECT_EQ(lengths[1], 2u);
    // Once both releases are done, both flags are clear, so the getters work again and return
    // null.
    EXPECT_EQ(p.getNElements(), 0u);
    EXPECT_EQ(p.getData(), nullptr);
    EXPECT_EQ(p.getLengths(), nullptr);
    DataPtr moved(p);  // a whole buffer may be moved again
    EXPECT_EQ(moved.getNElements(), 0u);
    delete[] values;
    delete[] lengths;
  }
}

TEST_F(DataPtrTest, HalfReleasedBufferRefusesAccessMovesAndASecondCall) {
  DataPtr p(hINT32, 2, new int[2]{1, 2}, nullptr, DataPtr::Use);
  // After only this call the buffer is half-released.
  int* values = static_cast<int*>(p.releaseData());
  expectRaised(catchUtlExcept([&] { p.getData(); }), "Illegal after releaseData!.", "DataPtr::getData()");
  expectRaised(catchUtlExcept([&] { p.getLengths(); }), "Illegal after releaseLengths!.", "DataPtr::getLengths()");
  // The copy constructor is refused through myMove, which reports operator=.
  expectRaised(catchUtlExcept([&] { DataPtr q(p); }), "rhs is in the middle of releasing its data",
               "DataPtr::operator=()");
  expectRaised(catchUtlExcept([&] { p.releaseData(); }), "Illegal to make second call!.", "DataPtr::releaseData()");
  // raise gives line -1 and no file name.
  UtlExcept e = catchUtlExcept([&] { p.getData(); });
  EXPECT_EQ(e.getLineNumber(), -1);
  EXPECT_TRUE(e.getFileName().isEmpty());
  // The other release is still allowed; it returns null for the missing lengths and makes the
  // buffer whole again.
  EXPECT_EQ(p.releaseLengths(), nullptr);
  EXPECT_EQ(p.getData(), nullptr);
  delete[] values;

  DataPtr q(hINT32, 1, new int[1]{5}, nullptr, DataPtr::Use);
  // This time the lengths are released first.
  delete[] q.releaseLengths();
  expectRaised(catchUtlExcept([&] { q.releaseLengths(); }), "Illegal to make second call!.",
               "DataPtr::releaseLengths()");
  // The first release already set nElements to 0.
  EXPECT_EQ(q.getNElements(), 0u);
  // The adopted values are already owned, so the same array comes back.
  int* v = static_cast<int*>(q.releaseData());
  EXPECT_EQ(v[0], 5);
  delete[] v;
}

TEST_F(DataPtrTest, MoveEmptiesTheSourceButKeepsItsType) {
  DataPtr source(hFLOAT32, 2, new float[2]{1, 2}, nullptr, DataPtr::Use);
  source.setOriginalDataType(hINT32);
  void* data = source.getData();
  // The new buffer starts at hNOTYPE and myMove does not copy the original type.
  DataPtr target(source);
  EXPECT_EQ(target.getData(), data);
  EXPECT_EQ(target.getNElements(), 2u);
  EXPECT_EQ(target.getDataType(), hFLOAT32);
  EXPECT_EQ(target.getOriginalDataType(), hNOTYPE);  // not carried over
  EXPECT_EQ(source.getNElements(), 0u);
  EXPECT_EQ(source.getData(), nullptr);
  EXPECT_EQ(source.getLengths(), nullptr);
  // myMove clears only rhs's count and pointers.
  EXPECT_EQ(source.getDataType(), hFLOAT32);
  // A move into a buffer that owns arrays frees them first.
  DataPtr other(hINT64, 3, new long long[3]{}, new unsigned int[3]{1, 1, 1}, DataPtr::Use);
  // other's hINT64 values and lengths are not shared with target, so they are freed before
  // target's arrays are taken.
  other = target;
  EXPECT_EQ(other.getData(), data);
  EXPECT_EQ(other.getDataType(), hFLOAT32);
  EXPECT_FALSE(other.isVariableLength());
}

TEST_F(DataPtrTest, PrepareSharesEqualSizesAndAllocatesOtherwise) {
  DataPtr source(hINT32, 2, new int[3]{1, 2, 3}, new unsigned int[2]{2, 1}, DataPtr::Use);
  void* data = source.getData();
  unsigned int* lengths = source.getLengths();
  // hFLOAT32 and hINT32 elements are both 4 bytes (see the byte totals elsewhere), and source owns
  // both arrays, so prepare takes them over.
  DataPtr sameSize(hFLOAT32, 0, nullptr, nullptr, DataPtr::Use);
  sameSize.prepare(source);
  EXPECT_EQ(sameSize.getData(), data);
  EXPECT_EQ(sameSize.getLengths(), lengths);
  EXPECT_EQ(sameSize.getNElements(), 2u);
  EXPECT_EQ(source.getData(), data);  // the source still points at them

  DataPtr source2(hINT32, 2, new int[3]{1, 2, 3}, new unsigned int[2]{2, 1}, DataPtr::Use);
  DataPtr wider(hFLOAT64, 0, nullptr, nullptr, DataPtr::Use);
  // An 8-byte type cannot reuse 4-byte values, so 3 doubles (24 bytes) are allocated and the
  // lengths {2,1} are copied.
  wider.prepare(source2);
  EXPECT_NE(wider.getData(), source2.getData());
  EXPECT_NE(wider.getLengths(), source2.getLengths());
  EXPECT_EQ(wider.getLengths()[0], 2u);
  EXPECT_EQ(wider.getTotalNBytes(), 24u);

  // A source that does not own its values is never converted in place.
  int const values[2] = {1, 2};
  DataPtr borrowed(hINT32, values, nullptr, 2, DataPtr::Use);
  DataPtr target(hFLOAT32, 0, nullptr, nullptr, DataPtr::Use);
  // The borrowed values fail the ownership condition, so new values are allocated.
  target.prepare(borrowed);
  EXPECT_NE(target.getData(), values);
}

TEST_F(DataPtrTest, SourceReleasedAfterPrepareHandsOutCopies) {
  // The prepared target owns the shared arrays; the source gives copies, so
  // each array has exactly one owner.
  DataPtr source(hINT32, static_cast<void const*>(nullptr), nullptr, 2, DataPtr::Copy);
  static_cast<int*>(source.getData())[0] = 8;
  DataPtr target(hFLOAT32, 0, nullptr, nullptr, DataPtr::Use);
  // prepare clears source's ownership and allocated-here flags, which forces the copy below.
  target.prepare(source);
  int* released = static_cast<int*>(source.releaseData());
  EXPECT_NE(static_cast<void*>(released), target.getData());
  EXPECT_EQ(released[0], 8);
  delete[] released;
  // source has no lengths, so null is released.
  delete[] source.releaseLengths();
}

TEST_F(DataPtrTest, VariableLengthTotals) {
  unsigned int const lengths[3] = {2, 0, 3};
  // Lengths {2,0,3} give 5 values of 4 bytes, 20 in all; an element of length 0 counts but adds no
  // value.
  DataPtr p(hFLOAT32, static_cast<void const*>(nullptr), lengths, 3, DataPtr::Copy);
  EXPECT_TRUE(p.isVariableLength());
  EXPECT_EQ(p.getTotalLength(), 5u);
  EXPECT_EQ(p.getTotalNBytes(), 20u);
}

TEST_F(DataPtrTest, DeepCopyIsIndependent) {
  DataPtr source(hINT16, 2, new short[3]{1, 2, 3}, new unsigned int[2]{1, 2}, DataPtr::Use);
  DataPtr copy(hINT32, 1, new int[1]{0}, nullptr, DataPtr::Use);
  // copy's own int array is freed, and the type is taken from source.
  copy.deepCopy(source);
  static_cast<short*>(source.getData())[1] = 9;
  EXPECT_EQ(copy.getDataType(), hINT16);
  EXPECT_EQ(copy.getNElements(), 2u);
  EXPECT_EQ(static_cast<short*>(copy.getData())[1], 2);
  EXPECT_NE(copy.getLengths(), source.getLengths());
  EXPECT_EQ(copy.getLengths()[1], 2u);
}

TEST_F(DataPtrTest, ZeroElementsWithArraysIsRefused) {
  int values[1] = {1};
  unsigned int lengths[1] = {1};
  char const* reason = "Given nElements=0, but mData or myLength!=0";
  // Use with values at zero elements is refused.
  expectRaised(catchUtlExcept([&] { DataPtr p(hINT32, static_cast<void const*>(values), nullptr, 0, DataPtr::Use); }),
               reason, "DataPtr::DataPtr(...)");
  // The writable Use constructor with lengths at zero elements is refused too.
  expectRaised(catchUtlExcept([&] { DataPtr p(hINT32, 0, nullptr, lengths, DataPtr::Use); }), reason,
               "DataPtr::DataPtr(...)");
  // Copy with lengths at zero elements is refused.
  expectRaised(catchUtlExcept([&] { DataPtr p(hINT32, static_cast<void const*>(nullptr), lengths, 0, DataPtr::Copy); }),
               reason, "DataPtr::DataPtr(...)");
  // Copy of values with no elements copies nothing.
  DataPtr p(hINT32, static_cast<void const*>(values), nullptr, 0, DataPtr::Copy);
  EXPECT_EQ(p.getData(), nullptr);
}

TEST_F(DataPtrTest, UnsupportedTypesAndMethodsAreFatal) {
  // hUINT64 is not among the allocatable types, so allocating for null data fails.
  expectRaised(catchUtlExcept([] { DataPtr p(hUINT64, static_cast<void const*>(nullptr), nullptr, 3, DataPtr::Use); }),
               "Unsupported data type hUINT64.", "DataPtr::DataPtr()");
  expectRaised(catchUtlExcept([] { DataPtr p(hSTRING, static_cast<void const*>(nullptr), nullptr, 1, DataPtr::Copy); }),
               "Unsupported data type hSTRING.", "DataPtr::DataPtr()");
  // A method that is neither Use nor Copy is refused before anything is stored.
  expectRaised(catchUtlExcept([] {
                 DataPtr p(hINT32, static_cast<void const*>(nullptr), nullptr, 1,
                           static_cast<DataPtr::TransferMethodType>(7));
               }),
               "Unsupported TransferMethodType 7.", "DataPtr::DataPtr()");
  // An array of a type the buffer could not free is not adopted.
  long long* adopted = new long long[2]{1, 2};
  // The check comes before the pointers are stored, so the test still owns the array and frees it.
  expectRaised(catchUtlExcept([&] { DataPtr p(hUINT64, 2, adopted, nullptr, DataPtr::Use); }),
               "Unsupported data type hUINT64.", "DataPtr::DataPtr()");
  delete[] adopted;
  // Values of such a type may still be referred to, but not released.
  unsigned long long const values[1] = {1};
  // Referring to values needs no allocation, so this is accepted.
  DataPtr borrowed(hUINT64, values, nullptr, 1, DataPtr::Use);
  // Releasing borrowed values must copy them, and allocating hUINT64 fails in allocateValues,
  // hence the constructor's name. The failure comes before any flag or pointer changes, so getData
  // still returns the borrowed array.
  expectRaised(catchUtlExcept([&] { borrowed.releaseData(); }), "Unsupported data type hUINT64.", "DataPtr::DataPtr()");
  EXPECT_EQ(borrowed.getData(), values);
}

}  // namespace
