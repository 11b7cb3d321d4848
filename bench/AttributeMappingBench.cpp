// Reads computed attributes of the attribute mapping over an in-memory store
// of 10^6 trace headers, for the expressions of a typical shot map:
//   ffid:int32 = fldr
//   channel = tracf
//   cdp_x:double = (sx + gx) / 2
//   flags:i = (trid & $ff) | (#1 << 8)
//   seq = internal.instance
// Every time is relative to the same work written by hand: the five inputs
// read from the store as ranges, then one C++ loop over their arrays that
// fills the five outputs.
//
// "mapped read": each computed attribute read as one range through the
// mapping state, evaluated instance by instance (goal: within 20x).
// "inputs only": the five inputs read, nothing computed.
// "bulk evaluation": the inputs read and converted to double arrays, then
// each expression evaluated by muParser's bulk mode over the arrays.
// Each path's values (the five outputs; for "inputs only" the five inputs)
// must be those of the hand-written loop, bit for bit.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "bench/BenchSupport.h"
#include "decorators/AttributeMappingLocalData.h"
#include "decorators/ParserInfo.h"
#include "framework/InMemoryStore.h"
#include "framework/Project.h"
#include "model/KeyList.h"
#include "utility/MessageHandling.h"

namespace {

unsigned int const nInstances = 1000000;

Attribute described(char const* name, DataType type) { return Attribute(name, "", type, 1, 0.0, 0.0); }

char const* const inputNames[] = {"FLDR", "TRACF", "SX", "GX", "TRID"};

// FLDR, TRACF, SX, GX and TRID, Int32, over n instances.
hHandle<Store> makeStore(unsigned int n) {
  InMemoryStore* store = new InMemoryStore(hHandle<Project>());
  hHandle<Store> handle(store);
  KeyList keys;
  keys.addKey(described("FLDR", hINT32));
  keys.addKey(described("TRACF", hINT32));
  store->create(hLCString("bench"), hLCString("shot"), hLCString("raw"), keys, nullptr);
  store->addInstances(n);
  for (char const* name : {"SX", "GX", "TRID"}) store->addAttribute(described(name, hINT32));
  for (int k = 0; k < 5; ++k) {
    Attribute a = described(inputNames[k], hINT32);
    a.resize(n, nullptr, nullptr, nullptr);
    int* v = a.getInt32Pointer(1);
    for (unsigned int i = 0; i < n; ++i) v[i] = static_cast<int>((i * (k + 3)) % 100003) - 20000 * k;
    store->write(a, 1, n);
  }
  return handle;
}

struct Expression {
  char const* name;
  DataType type;
  char const* text;
};

Expression const expressions[] = {
    {"FFID", hINT32, "fldr"},
    {"CHANNEL", hINT32, "tracf"},
    {"CDP_X", hFLOAT64, "(sx + gx) / 2"},
    {"FLAGS", hINT32, "(trid & $ff) | (#1 << 8)"},
    {"SEQ", hINT32, "internal.instance"},
};

struct Fixture {
  hHandle<Store> store = makeStore(nInstances);
  std::unique_ptr<AttributeMappingLocalData> data;
  std::vector<Attribute> inputs;
  std::vector<Attribute> outputs;
  // The hand-written loop's own inputs and outputs.
  std::vector<Attribute> handInputs;
  std::vector<Attribute> handOutputs;

  Fixture() : data(new AttributeMappingLocalData(store, *store, true)) {
    for (Expression const& e : expressions) {
      hHandle<ParserInfo> info(new ParserInfo(store, hString(e.name) + " = " + e.text, true));
      info->setAttribute(new Attribute(e.name, "", e.type, 1, 0.0, 0.0));
      info->setExpression(e.text);
      data->addVariable(info);
      outputs.push_back(described(e.name, e.type));
      handOutputs.push_back(described(e.name, e.type));
    }
    for (char const* name : inputNames) {
      inputs.push_back(described(name, hINT32));
      handInputs.push_back(described(name, hINT32));
    }
  }

  void readInputs() { readInputs(inputs); }
  void readInputs(std::vector<Attribute>& into) {
    for (Attribute& a : into) store->read(a, 1, nInstances);
  }

  void mappedRead() {
    for (Attribute& a : outputs) {
      data->read(a, 1, nInstances);
      benchmark::DoNotOptimize(a.getPointer(1));
    }
  }

  // The five expressions by hand over the input arrays.
  void handWritten() {
    readInputs(handInputs);
    int const* fldr = handInputs[0].getInt32Pointer(1);
    int const* tracf = handInputs[1].getInt32Pointer(1);
    int const* sx = handInputs[2].getInt32Pointer(1);
    int const* gx = handInputs[3].getInt32Pointer(1);
    int const* trid = handInputs[4].getInt32Pointer(1);
    for (Attribute& a : handOutputs) a.resize(nInstances, nullptr, nullptr, nullptr);
    int* ffid = handOutputs[0].getInt32Pointer(1);
    int* channel = handOutputs[1].getInt32Pointer(1);
    double* cdpX = handOutputs[2].getFloat64Pointer(1);
    int* flags = handOutputs[3].getInt32Pointer(1);
    int* seq = handOutputs[4].getInt32Pointer(1);
    for (unsigned int i = 0; i < nInstances; ++i) {
      ffid[i] = fldr[i];
      channel[i] = tracf[i];
      cdpX[i] = (static_cast<double>(sx[i]) + gx[i]) / 2;
      flags[i] = static_cast<int>((static_cast<std::int64_t>(trid[i]) & 0xff) | (std::int64_t(1) << 8));
      seq[i] = static_cast<int>(i + 1);
    }
    benchmark::DoNotOptimize(seq);
  }
};

// One parser an expression, configured as the mapping configures its own,
// bound to double arrays for the bulk mode.
struct Bulk {
  std::vector<std::vector<double> > columns{5, std::vector<double>(nInstances)};
  std::vector<double> instance = std::vector<double>(nInstances);
  std::vector<double> results = std::vector<double>(nInstances);
  std::vector<std::unique_ptr<mu::Parser> > parsers;

  Bulk() {
    for (unsigned int i = 0; i < nInstances; ++i) instance[i] = i + 1;
    for (Expression const& e : expressions) {
      parsers.emplace_back(new mu::Parser);
      mu::Parser& p = *parsers.back();
      ParserInfo::configure(p);
      p.DefineVar("internal.instance", instance.data());
      char const* names[] = {"fldr", "tracf", "sx", "gx", "trid"};
      for (int k = 0; k < 5; ++k) p.DefineVar(names[k], columns[static_cast<size_t>(k)].data());
      p.SetExpr(e.text);
    }
  }

  void run(Fixture& f) {
    f.readInputs();
    for (int k = 0; k < 5; ++k) {
      int const* v = f.inputs[static_cast<size_t>(k)].getInt32Pointer(1);
      double* to = columns[static_cast<size_t>(k)].data();
      for (unsigned int i = 0; i < nInstances; ++i) to[i] = v[i];
    }
    for (size_t e = 0; e < parsers.size(); ++e) {
      parsers[e]->Eval(results.data(), static_cast<int>(nInstances));
      Attribute& out = f.outputs[e];
      out.resize(nInstances, nullptr, nullptr, nullptr);
      unsigned char* at = static_cast<unsigned char*>(out.getPointer(1));
      int const step = out.getElementNBytes();
      for (unsigned int i = 0; i < nInstances; ++i, at += step) ParserInfo::storeResult(out.getDataType(), at, results[i]);
    }
  }
};

enum class Path { Mapped, InputsOnly, BulkEvaluation };

void measure(benchmark::State& state, std::string const& name, Path path) {
  static MessageHandling quiet(MessageHandling::optionException, nullptr);
  Fixture f;
  std::unique_ptr<Bulk> bulk(path == Path::BulkEvaluation ? new Bulk : nullptr);
  f.mappedRead();  // steady state: every buffer allocated once
  f.handWritten();
  benchsupport::Steps steps;
  if (path == Path::Mapped) steps.op = [&] { f.mappedRead(); };
  if (path == Path::InputsOnly) steps.op = [&] { f.readInputs(); };
  if (path == Path::BulkEvaluation) steps.op = [&] { bulk->run(f); };
  steps.baseline = [&] { f.handWritten(); };
  steps.compare = [&] {
    std::vector<Attribute> const& ours = path == Path::InputsOnly ? f.inputs : f.outputs;
    std::vector<Attribute> const& theirs = path == Path::InputsOnly ? f.handInputs : f.handOutputs;
    for (std::size_t k = 0; k < ours.size(); ++k) {
      Attribute const& a = ours[k];
      Attribute const& b = theirs[k];
      std::string const what = a.getName().c_str();
      if (a.getNInstances() != b.getNInstances() || a.getDataType() != b.getDataType())
        return what + ": another count or type";
      std::string const d =
          a.getDataType() == hFLOAT64
              ? benchsupport::firstDifference(what, a.getFloat64Pointer(1), b.getFloat64Pointer(1), a.getNInstances())
              : benchsupport::firstDifference(what, a.getInt32Pointer(1), b.getInt32Pointer(1), a.getNInstances());
      if (!d.empty()) return d;
    }
    return std::string();
  };
  benchsupport::runAgainst(state, name, "vs_handwritten", 0, steps);
  state.counters["ns_per_instance"] = benchmark::Counter(
      static_cast<double>(nInstances), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void registerAll() {
  struct {
    char const* name;
    Path path;
  } const paths[] = {{"mapped read, 1e6", Path::Mapped},
                     {"inputs only, 1e6", Path::InputsOnly},
                     {"bulk evaluation, 1e6", Path::BulkEvaluation}};
  for (auto const& p : paths) {
    benchmark::RegisterBenchmark(p.name, &measure, std::string(p.name), p.path)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
  }
}

}  // namespace

int main(int argc, char** argv) {
  registerAll();
  if (!benchsupport::runBenchmarks(argc, argv)) return 1;
  benchsupport::printRatios("Time relative to the expressions written by hand", 22);
  return 0;
}
