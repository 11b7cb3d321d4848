// Per-trace conversions of the CMP bin grid over every bin of a 2000 x 2000
// grid with padding: bin -> CMP -> CMP index -> bin, and bin -> survey ->
// real world, against a plain loop doing the same arithmetic inline without
// checks, in the same run. The counter "vs_inline" is the grid's time divided
// by the plain loop's; the goal is at most 2. Both loops sum their results in
// a local (a sum kept through a reference would be stored and loaded again
// after every bin in the grid's loop only, since the store may change the
// grid's members as far as the compiler knows). Every bin's results must
// agree between the two (the coordinates to a micrometre).

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <string>

#include "bench/BenchSupport.h"
#include "geometry/CMPBasicGrid.h"

namespace {

constexpr int kLines = 2000;
constexpr int kPadded = 2003;  // CMP positions a line: 3 spare

CMPBasicGrid const& grid() {
  static CMPBasicGrid const g(1001, kLines, kLines, 2, 5000, 1, 100, 2, hCoordinate(12.5, 25), 25.0f, 12.5f, kPadded,
                              hCoordinate(512345.5, 6712345.25), 0.35, CMPBasicGrid::METERS,
                              CMPBasicGrid::ALONG_INLINES);
  return g;
}

// The same numbering and frame written out, as a caller would without the class.
struct Plain {
  int firstCMP = 1001, cmpInc = 2, firstInline = 100, inlineInc = 2, firstCrossline = 5000, crosslineInc = 1;
  int padding = kPadded - kLines;
  double ox = 12.5, oy = 25, dx = 25, dy = 12.5, c = std::cos(0.35), s = std::sin(0.35), rx = 512345.5, ry = 6712345.25;
};

// The checks' own working of one bin, apart from the timed loops (whose
// code stays as a caller would write it): its CMP, the CMP's index and the
// bin that index gives back.
struct Numbers {
  int cmp, index, backInline, backCrossline;
  int sum() const { return cmp + index + backInline + backCrossline; }
  bool operator==(Numbers const& o) const {
    return cmp == o.cmp && index == o.index && backInline == o.backInline && backCrossline == o.backCrossline;
  }
};

inline Numbers gridNumbers(CMPBasicGrid const& g, int il, int xl) {
  BinPos const bin(100 + 2 * il, 5000 + xl);
  int const cmp = g.convertBinToCMP(bin);
  int const index = g.convertCMPToCMPIndex(cmp);
  BinPos const back = g.convertCMPIndexToBin(index);
  return {cmp, index, back.getInline(), back.getCrossline()};
}

inline Numbers plainNumbers(Plain const& p, int il, int xl) {
  int const inl = 100 + 2 * il, crl = 5000 + xl;
  int const ii = (inl - p.firstInline) / p.inlineInc, xi = (crl - p.firstCrossline) / p.crosslineInc;
  int const cmp = p.firstCMP + (ii * kPadded + xi) * p.cmpInc;
  int const k = (cmp - p.firstCMP) / p.cmpInc;
  int const index = k + 1 - (k / kPadded) * p.padding;
  int const j = index - 1;
  return {cmp, index, p.firstInline + (j / kLines) * p.inlineInc, p.firstCrossline + (j % kLines) * p.crosslineInc};
}

inline hCoordinate gridRW(CMPBasicGrid const& g, int il, int xl) {
  return g.convertSurveyToRW(g.convertBinToSurvey(BinPos(100 + 2 * il, 5000 + xl)));
}

inline hCoordinate plainRW(Plain const& p, int il, int xl) {
  double const sx = xl * p.dx, sy = il * p.dy;  // from the survey origin
  return hCoordinate(p.rx + sx * p.c - sy * p.s, p.ry + sy * p.c + sx * p.s);
}

void numbering(benchmark::State& state) {
  CMPBasicGrid const& g = grid();
  Plain const p;
  std::int64_t sumGrid = 0, sumPlain = 0;
  benchsupport::Steps steps;
  steps.op = [&] {
    std::int64_t sum = 0;
    for (int il = 0; il < kLines; ++il)
      for (int xl = 0; xl < kLines; ++xl) {
        BinPos const bin(100 + 2 * il, 5000 + xl);
        int const cmp = g.convertBinToCMP(bin);
        int const index = g.convertCMPToCMPIndex(cmp);
        BinPos const back = g.convertCMPIndexToBin(index);
        sum += cmp + index + back.getInline() + back.getCrossline();
      }
    sumGrid = sum;
  };
  steps.baseline = [&] {
    std::int64_t sum = 0;
    for (int il = 0; il < kLines; ++il)
      for (int xl = 0; xl < kLines; ++xl) {
        Numbers const n = plainNumbers(p, il, xl);
        sum += n.sum();
      }
    sumPlain = sum;
  };
  // The sums of the timed loops, and every bin's numbers.
  steps.compare = [&] {
    std::string const d = benchsupport::differenceOf("the sums of the numbers", sumGrid, sumPlain);
    if (!d.empty()) return d;
    for (int il = 0; il < kLines; ++il)
      for (int xl = 0; xl < kLines; ++xl) {
        Numbers const a = gridNumbers(g, il, xl), b = plainNumbers(p, il, xl);
        if (!(a == b))
          return "bin " + std::to_string(il) + ", " + std::to_string(xl) + ": CMP " + std::to_string(a.cmp) + " index " +
                 std::to_string(a.index) + " against CMP " + std::to_string(b.cmp) + " index " + std::to_string(b.index);
      }
    return std::string();
  };
  benchsupport::runAgainst(state, "bin -> CMP -> index -> bin", "vs_inline", 0, steps);
  state.SetItemsProcessed(std::int64_t(state.iterations()) * kLines * kLines);
}

void coordinates(benchmark::State& state) {
  CMPBasicGrid const& g = grid();
  Plain const p;
  double sumGrid = 0, sumPlain = 0;
  benchsupport::Steps steps;
  steps.op = [&] {
    double sum = 0;
    for (int il = 0; il < kLines; ++il)
      for (int xl = 0; xl < kLines; ++xl) {
        hCoordinate const rw = g.convertSurveyToRW(g.convertBinToSurvey(BinPos(100 + 2 * il, 5000 + xl)));
        sum += rw.getX() + rw.getY();
      }
    sumGrid = sum;
  };
  steps.baseline = [&] {
    double sum = 0;
    for (int il = 0; il < kLines; ++il)
      for (int xl = 0; xl < kLines; ++xl) {
        double const sx = xl * p.dx, sy = il * p.dy;  // from the survey origin
        sum += p.rx + sx * p.c - sy * p.s + p.ry + sy * p.c + sx * p.s;
      }
    sumPlain = sum;
  };
  // The same arithmetic, maybe in another order: every point within a
  // micrometre, the sums to a part in 10^12.
  steps.compare = [&] {
    std::string const d =
        benchsupport::firstDifferenceBeyond("the sums of the coordinates", &sumGrid, &sumPlain, 1, 1e-12 * std::fabs(sumPlain));
    if (!d.empty()) return d;
    for (int il = 0; il < kLines; ++il)
      for (int xl = 0; xl < kLines; ++xl) {
        hCoordinate const a = gridRW(g, il, xl), b = plainRW(p, il, xl);
        double const ab[2] = {a.getX(), a.getY()}, bb[2] = {b.getX(), b.getY()};
        std::string const e = benchsupport::firstDifferenceBeyond(
            "bin " + std::to_string(il) + ", " + std::to_string(xl) + ", coordinate", ab, bb, 2, 1e-6);
        if (!e.empty()) return e;
      }
    return std::string();
  };
  benchsupport::runAgainst(state, "bin -> survey -> real world", "vs_inline", 0, steps);
  state.SetItemsProcessed(std::int64_t(state.iterations()) * kLines * kLines);
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::RegisterBenchmark("CMPBasicGrid numbering 2000x2000", &numbering)->UseManualTime()->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("CMPBasicGrid coordinates 2000x2000", &coordinates)
      ->UseManualTime()
      ->Unit(benchmark::kMillisecond);
  if (!benchsupport::runBenchmarks(argc, argv)) return 1;
  benchsupport::printRatios("Grid time relative to the inline arithmetic over the same 4 * 10^6 bins (goal: at most 2x)",
                            30);
  return 0;
}
