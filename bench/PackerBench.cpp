// The typed message buffer on a message holding 64 MiB of Float32 arrays
// (16 arrays of 4 MiB): packing, unpacking, receiving over an in-memory
// channel and the byte-order walk of a message from a peer of the other byte
// order, each against memcpy of the same 64 MiB in the same run. The time
// reported is that of the buffer's path; the counter "vs_memcpy" is its time
// divided by the memcpy time, measured in alternation. Setting up an
// iteration (filling a buffer to adopt, destroying one) is not timed. The
// message packed must be the one this process writes, the values unpacked
// or received those packed, and each copy its source.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "bench/BenchSupport.h"
#include "client/testing/MemoryCommChan.h"
#include "model/Packer.h"
#include "utility/ByteSwap.h"

namespace {

constexpr std::size_t kArrays = 16;
constexpr std::size_t kFloatsPerArray = std::size_t(1) << 20;
constexpr std::size_t kPayloadBytes = kArrays * kFloatsPerArray * sizeof(float);  // 64 MiB of values

// The values, one array after another; every page touched before any timing.
std::vector<float>& values() {
  static std::vector<float> v = [] {
    std::vector<float> f(kArrays * kFloatsPerArray);
    for (std::size_t i = 0; i < f.size(); ++i) f[i] = float(i % 1000) * 0.5f;
    return f;
  }();
  return v;
}

std::vector<float>& destination() {
  static std::vector<float> v(kArrays * kFloatsPerArray, 1.0f);
  return v;
}

std::vector<unsigned char>& copyFrom() {
  static std::vector<unsigned char> b(kPayloadBytes, 1);
  return b;
}

std::vector<unsigned char>& copyTo() {
  static std::vector<unsigned char> b(kPayloadBytes, 2);
  return b;
}

void packValues(Packer& p) {
  for (std::size_t a = 0; a < kArrays; ++a) p.pack(values().data() + a * kFloatsPerArray, unsigned(kFloatsPerArray));
}

void unpackValues(Packer& p) {
  for (std::size_t a = 0; a < kArrays; ++a) p.unpack(destination().data() + a * kFloatsPerArray);
}

// The message as this process writes it.
std::vector<unsigned char> const& nativeMessage() {
  static std::vector<unsigned char> m = [] {
    Packer p(0);
    packValues(p);
    unsigned char const* buffer;
    int length;
    p.getBuffer(&buffer, length, 0);
    return std::vector<unsigned char>(buffer, buffer + length);
  }();
  return m;
}

// The same message as a peer of the other byte order writes it.
std::vector<unsigned char> const& reversedMessage() {
  static std::vector<unsigned char> m = [] {
    std::vector<unsigned char> r = nativeMessage();
    hUtl::swapBytes(r.data(), 4, 4);  // header words
    std::size_t at = 16;
    while (at < r.size()) {
      std::int32_t count;
      std::memcpy(&count, &r[at + 1], 4);
      hUtl::swapBytes(&r[at + 1], 1, 4);
      hUtl::swapBytes(&r[at + 5], count, 4);
      at += 5 + std::size_t(count) * 4;
    }
    return r;
  }();
  return m;
}

// Per iteration: teardown of the last iteration and setup (not timed), op
// (timed), then a memcpy of the same 64 MiB (timed apart). After the first
// iteration and after the last, check tells whether op's output is right,
// and the copy must be its source.
void runAgainstMemcpy(benchmark::State& state, std::string const& name, std::function<void()> const& setup,
                      std::function<void()> const& op, std::function<void()> const& teardown,
                      std::function<std::string()> const& check) {
  bool set = false;
  benchsupport::Steps steps;
  steps.beforeOp = [&] {
    if (set) teardown();
    setup();
    set = true;
  };
  steps.op = op;
  steps.baseline = [] { std::memcpy(copyTo().data(), copyFrom().data(), kPayloadBytes); };
  steps.compare = [&] {
    std::string const d = check();
    return d.empty() ? benchsupport::firstDifference("the copy", copyTo(), copyFrom()) : d;
  };
  benchsupport::runAgainst(state, name, "vs_memcpy", std::int64_t(kPayloadBytes), steps);
  if (set) teardown();
}

void nothing() {}

// "" when the packer holds the message of this process's values; else what
// differs.
std::string differenceOfMessage(Packer& p) {
  unsigned char const* buffer = nullptr;
  int length = 0;
  p.getBuffer(&buffer, length, 0);
  std::vector<unsigned char> const& m = nativeMessage();
  if (std::size_t(length) != m.size()) return benchsupport::differenceOf("the message's length", std::size_t(length), m.size());
  return benchsupport::firstDifference("the message", buffer, m.data(), m.size());
}

// "" when the values unpacked (into destination()) are the values packed.
std::string differenceOfValues() { return benchsupport::firstDifference("the values unpacked", destination(), values()); }

// "" when the message read from its start unpacks into the values packed.
std::string differenceOfUnpacked(Packer& p) {
  p.first();
  unpackValues(p);
  return differenceOfValues();
}

// Packing into a buffer that is used again: after a send, writing starts a
// new message over the old one.
void packReused(benchmark::State& state, std::string const& name) {
  Packer p(0);
  packValues(p);
  p.send(nullptr, 0);
  runAgainstMemcpy(
      state, name, nothing,
      [&] {
        packValues(p);
        p.send(nullptr, 0);
      },
      nothing, [&] { return differenceOfMessage(p); });
}

// Packing into a new buffer: growth and the first touch of its pages included.
void packFresh(benchmark::State& state, std::string const& name) {
  std::unique_ptr<Packer> p;
  runAgainstMemcpy(
      state, name, [&] { p = std::make_unique<Packer>(0); },
      [&] {
        packValues(*p);
        p->send(nullptr, 0);
      },
      [&] { p.reset(); }, [&] { return differenceOfMessage(*p); });
}

// The baseline of packing into a new buffer: memcpy of the 64 MiB into a
// new block, whose pages are touched for the first time.
void memcpyFresh(benchmark::State& state, std::string const& name) {
  unsigned char* block = nullptr;
  runAgainstMemcpy(
      state, name, nothing,
      [&] {
        block = static_cast<unsigned char*>(std::malloc(kPayloadBytes));
        std::memcpy(block, values().data(), kPayloadBytes);
        benchmark::DoNotOptimize(block);
      },
      [&] { std::free(block); },
      [&] {
        return benchsupport::firstDifference("the block", reinterpret_cast<float const*>(block), values().data(),
                                             values().size());
      });
}

void unpack(benchmark::State& state, std::string const& name) {
  std::vector<unsigned char> const& m = nativeMessage();
  Packer p(int(m.size()), m.data());
  unpackValues(p);
  runAgainstMemcpy(
      state, name, [&] { p.first(); }, [&] { unpackValues(p); }, nothing, differenceOfValues);
  p.discard();
}

// Receiving over the in-memory channel (which copies the bytes in), into a
// buffer that received the same message before.
void receive(benchmark::State& state, std::string const& name, bool otherOrder) {
  MemoryCommChan channel(otherOrder);
  channel.feed(otherOrder ? reversedMessage() : nativeMessage());
  Packer p(0);
  p.receive(channel);
  p.discard();
  runAgainstMemcpy(
      state, name, [&] { channel.rewind(); }, [&] { p.receive(channel); }, [&] { p.discard(); },
      [&] { return differenceOfUnpacked(p); });
}

// The byte-order walk alone: a message of the other byte order adopted by
// the constructor, which converts it in place.
void walk(benchmark::State& state, std::string const& name) {
  std::vector<unsigned char> const& m = reversedMessage();
  unsigned char* buffer = nullptr;
  std::unique_ptr<Packer> p;
  runAgainstMemcpy(
      state, name,
      [&] {
        buffer = new unsigned char[m.size()];
        std::memcpy(buffer, m.data(), m.size());
      },
      [&] { p = std::make_unique<Packer>(int(m.size()), buffer); },
      [&] {
        p->discard();
        p.reset();
      },
      [&] { return differenceOfUnpacked(*p); });
}

void registerAll() {
  using Run = void (*)(benchmark::State&, std::string const&);
  struct Case {
    char const* name;
    Run run;
  };
  Case const cases[] = {
      {"pack, buffer used again", &packReused},
      {"pack, new buffer", &packFresh},
      {"memcpy into a new buffer (baseline)", &memcpyFresh},
      {"unpack", &unpack},
      {"byte-order walk", &walk},
  };
  for (Case const& c : cases)
    benchmark::RegisterBenchmark(c.name, c.run, std::string(c.name))->UseManualTime()->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("receive, same byte order", &receive, std::string("receive, same byte order"), false)
      ->UseManualTime()
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("receive, other byte order", &receive, std::string("receive, other byte order"), true)
      ->UseManualTime()
      ->Unit(benchmark::kMillisecond);
}

}  // namespace

int main(int argc, char** argv) {
  values();
  destination();
  copyFrom();
  copyTo();
  registerAll();
  if (!benchsupport::runBenchmarks(argc, argv)) return 1;
  benchsupport::printRatios("Time relative to memcpy of the same 64 MiB (a message of 16 Float32 arrays of 4 MiB)", 40);
  return 0;
}
