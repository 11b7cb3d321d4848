// Export and import of instance ranges of an attribute-set buffer against
// memcpy of the same bytes in the same run. Each layout holds 64 MiB of
// Float32 values; the whole set is moved as 16 consecutive ranges, out of the
// buffer into one byte stream (export) and back into a second buffer of the
// same layout (import). Layouts:
//  - one scalar Float32 attribute of 16 Mi instances (the stream is the
//    attribute's own block);
//  - a Float32 trace of 1000 samples and an Int32 key per instance, 16 Ki
//    instances (the stream interleaves the two per instance);
//  - a scalar Float32 and a scalar Int32 per instance, 8 Mi instances (the
//    smallest pieces per instance).
// The time reported is that of the buffer's path; the counter "vs_memcpy" is
// its time divided by the time of memcpy of the same bytes, measured in
// alternation after one untimed round of each. The stream must hold every
// instance's values at the places the buffer's layout gives them (those of
// the source after an export, of the target after an import), and the
// copy must be the stream.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <list>
#include <memory>
#include <string>
#include <vector>

#include "bench/BenchSupport.h"
#include "model/AttributeSetBuffer.h"

namespace {

constexpr unsigned int kRanges = 16;

struct Layout {
  char const* name;
  int traceLength;  // Float32 values per instance
  bool withKey;     // an Int32 key per instance as well
  unsigned int nInstances;
};

Layout const kLayouts[] = {
    {"scalar Float32", 1, false, 16u << 20},
    {"Float32 trace of 1000 + Int32 key", 1000, true, 16u << 10},
    {"scalar Float32 + Int32", 1, true, 8u << 20},
};

struct Fixture {
  AttributeSetBuffer source;
  AttributeSetBuffer target;
  std::vector<char> stream;
  std::vector<char> copy;
  std::size_t bytes = 0;
};

std::unique_ptr<Fixture> makeFixture(Layout const& layout) {
  std::unique_ptr<Fixture> f(new Fixture);
  f->source.addAttribute(Attribute("TRACE", "", hFLOAT32, layout.traceLength, 4.0, 0.0));
  if (layout.withKey) f->source.addAttribute(Attribute("KEY", "", hINT32, 1, 0.0, 0.0));
  f->source.setNInstances(layout.nInstances);
  Attribute& trace = f->source.updateAttributeAndData(hUCString("TRACE"));
  float* values = trace.getFloat32Pointer(1);
  for (long long i = 0; i < trace.getTotalLength(); ++i) values[i] = float(i % 1000) * 0.5f;
  if (layout.withKey) {
    int* keys = f->source.updateAttributeAndData(hUCString("KEY")).getInt32Pointer(1);
    for (unsigned int i = 0; i < layout.nInstances; ++i) keys[i] = int(i);
  }
  f->source.setNInstances(layout.nInstances);  // clears the changed marks, keeps the values
  f->target = f->source;
  f->target.setNInstances(layout.nInstances);
  std::size_t perInstance = std::size_t(layout.traceLength) * 4 + (layout.withKey ? 4 : 0);
  f->bytes = perInstance * layout.nInstances;
  f->stream.assign(f->bytes, 1);
  f->copy.assign(f->bytes, 2);
  return f;
}

// "" when the stream holds each instance's values of the buffer's
// attributes at the offsets of its layout; else the first that differs.
std::string differenceOfStream(AttributeSetBuffer& buffer, std::vector<char> const& stream, std::size_t perInstance,
                               unsigned int nInstances) {
  std::list<std::pair<Attribute, unsigned int> > places;
  buffer.getAttributeLayout(places);
  for (auto const& [description, offset] : places) {
    Attribute& values = buffer.readAttributeAndData(description.getName());
    std::size_t const n = static_cast<std::size_t>(values.getNBytes());
    if (values.getNInstances() != nInstances) return benchsupport::differenceOf("instances", values.getNInstances(), nInstances);
    for (unsigned int i = 0; i < nInstances; ++i)
      if (std::memcmp(stream.data() + i * perInstance + offset, values.getPointer(i + 1), n) != 0)
        return std::string(values.getName().c_str()) + " of instance " + std::to_string(i + 1) + " differs from the stream";
  }
  return std::string();
}

void run(benchmark::State& state, Layout const& layout, bool exporting) {
  std::unique_ptr<Fixture> f = makeFixture(layout);
  unsigned int const perRange = layout.nInstances / kRanges;
  std::size_t const rangeBytes = f->bytes / kRanges;
  benchsupport::Steps steps;
  steps.op = [&] {
    for (unsigned int r = 0; r < kRanges; ++r) {
      unsigned int first = r * perRange + 1;
      char* at = f->stream.data() + std::size_t(r) * rangeBytes;
      if (exporting)
        f->source.exportRange(at, first, first + perRange - 1);
      else
        f->target.importRange(at, first, first + perRange - 1, first);
    }
  };
  steps.baseline = [&] {
    for (unsigned int r = 0; r < kRanges; ++r)
      std::memcpy(f->copy.data() + std::size_t(r) * rangeBytes, f->stream.data() + std::size_t(r) * rangeBytes,
                  rangeBytes);
  };
  steps.compare = [&] {
    std::string const d = differenceOfStream(exporting ? f->source : f->target, f->stream,
                                             f->bytes / layout.nInstances, layout.nInstances);
    return d.empty() ? benchsupport::firstDifference("the copy of the stream", f->copy, f->stream) : d;
  };
  // Steady state: both paths once, untimed, so that neither pays for the
  // first touch of its target pages.
  steps.op();
  steps.baseline();
  benchsupport::runAgainst(state, std::string(exporting ? "export, " : "import, ") + layout.name, "vs_memcpy",
                           std::int64_t(f->bytes), steps);
}

}  // namespace

int main(int argc, char** argv) {
  for (Layout const& layout : kLayouts) {
    for (bool exporting : {true, false}) {
      std::string name = std::string(exporting ? "export/" : "import/") + layout.name;
      benchmark::RegisterBenchmark(name.c_str(), &run, layout, exporting)
          ->UseManualTime()
          ->Unit(benchmark::kMillisecond);
    }
  }
  if (!benchsupport::runBenchmarks(argc, argv)) return 1;
  benchsupport::printRatios("Time relative to memcpy of the same bytes (64 MiB of Float32 values, in 16 ranges)", 48);
  return 0;
}
