// The IBM float coding checked against segyio (python3-segyio, run by the
// system's Python) both ways: the IBM words segyio writes into a SEG-Y file
// of sample format 1 decode here to the floats segyio reads from it, and
// IBM words coded here, put into a file segyio made, read in segyio as the
// floats they decode to here.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "stores/trace/Yconvert.h"
#include "stores/trace/testing/SegyTestSupport.h"
#include "utility/testing/TestSupport.h"

namespace {

// The file the script's "ibm" command writes: big-endian, format 1.
int32_t const traces = 4;
int32_t const samples = 500;
size_t const traceBytes = 240 + 4 * samples;

size_t sampleOffset(int32_t trace, int32_t k) { return 3600 + trace * traceBytes + 240 + 4 * static_cast<size_t>(k); }

uint32_t bigEndianWord(std::vector<unsigned char> const& file, size_t at) {
  return (uint32_t(file[at]) << 24) | (uint32_t(file[at + 1]) << 16) | (uint32_t(file[at + 2]) << 8) | file[at + 3];
}

void putBigEndianWord(std::vector<unsigned char>& file, size_t at, uint32_t word) {
  for (int i = 0; i < 4; ++i) file[at + i] = static_cast<unsigned char>(word >> (24 - 8 * i));
}

uint32_t bitsOf(float f) { return __builtin_bit_cast(uint32_t, f); }

// The bits of the samples segyio reads from a file, in file order.
std::vector<uint32_t> segyioFloats(std::string const& file) {
  std::string const out = file + ".txt";
  EXPECT_EQ(runBounded("/usr/bin/python3 " + segytest::scriptPath() + " floats " + out + " " + file), 0)
      << "segyio did not read " << file << " (Debian packages python3-segyio and python3-numpy)";
  std::vector<uint32_t> bits;
  std::ifstream in(out);
  std::string word;
  while (in >> word) bits.push_back(static_cast<uint32_t>(std::stoul(word, nullptr, 16)));
  return bits;
}

// The file's sample words as native words, in file order.
std::vector<int32_t> ibmWordsOf(std::vector<unsigned char> const& file) {
  std::vector<int32_t> words;
  for (int32_t t = 0; t < traces; ++t)
    for (int32_t k = 0; k < samples; ++k)
      words.push_back(static_cast<int32_t>(bigEndianWord(file, sampleOffset(t, k))));
  return words;
}

std::vector<uint32_t> decoded(std::vector<int32_t> const& ibm) {
  std::vector<float> floats(ibm.size());
  int32_t const n = static_cast<int32_t>(ibm.size());
  yibm2i3e_(ibm.data(), floats.data(), &n);
  std::vector<uint32_t> bits;
  for (float f : floats) bits.push_back(bitsOf(f));
  return bits;
}

std::string segyioFile(TestDirectory const& directory) {
  std::string const file = directory.file("ibm.sgy");
  EXPECT_EQ(runBounded("/usr/bin/python3 " + segytest::scriptPath() + " ibm " + file), 0)
      << "segyio did not write its file (Debian packages python3-segyio and python3-numpy)";
  return file;
}

}  // namespace

TEST(YconvertPeer, IbmWordsSegyioWroteDecodeToTheFloatsSegyioReads) {
  TestDirectory directory;
  std::string const file = segyioFile(directory);
  std::vector<unsigned char> const bytes = segytest::readBytes(file);
  ASSERT_EQ(bytes.size(), 3600 + traces * traceBytes);
  std::vector<uint32_t> const theirs = segyioFloats(file);
  ASSERT_EQ(theirs.size(), size_t(traces * samples));
  std::vector<uint32_t> const ours = decoded(ibmWordsOf(bytes));
  EXPECT_EQ(ours, theirs);
  EXPECT_EQ(ours[0], bitsOf(1.0f));
  EXPECT_EQ(ours[1], bitsOf(-1.0f));
  EXPECT_EQ(ours[2], bitsOf(0.1f) & ~7u);  // segyio's IBM word of 0.1 truncates too
  size_t nonZero = 0;
  for (uint32_t w : ours) nonZero += (w & 0x7FFFFFFF) != 0;
  EXPECT_EQ(nonZero, size_t(traces * samples - traces));  // only the zeros given
}

TEST(YconvertPeer, IbmWordsCodedHereReadInSegyioAsTheyDecodeHere) {
  TestDirectory directory;
  std::string const file = segyioFile(directory);
  std::vector<unsigned char> bytes = segytest::readBytes(file);
  ASSERT_EQ(bytes.size(), 3600 + traces * traceBytes);
  // Floats of both signs over 60 decades, and a few exact ones.
  std::mt19937 random(1961);
  std::uniform_real_distribution<double> decade(-30, 30);
  std::vector<float> values(traces * samples);
  for (float& v : values) v = static_cast<float>(std::pow(10.0, decade(random)) * (random() % 2 ? -1 : 1));
  values[0] = 1.0f;
  values[1] = -0.5f;
  values[2] = 0.1f;
  values[3] = -0.0f;
  std::vector<int32_t> ibm(values.size());
  int32_t const n = static_cast<int32_t>(values.size());
  yi3e2ibm_(values.data(), ibm.data(), &n);
  for (int32_t t = 0; t < traces; ++t)
    for (int32_t k = 0; k < samples; ++k)
      putBigEndianWord(bytes, sampleOffset(t, k), static_cast<uint32_t>(ibm[t * samples + k]));
  std::ofstream(file, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<char const*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));

  std::vector<uint32_t> const theirs = segyioFloats(file);
  std::vector<uint32_t> const ours = decoded(ibm);
  EXPECT_EQ(theirs, ours);
  EXPECT_EQ(ours[0], bitsOf(1.0f));
  EXPECT_EQ(ours[1], bitsOf(-0.5f));
  EXPECT_EQ(ours[2], 0x3DCCCCC8u);
  EXPECT_EQ(ours[3], 0u);
}
