// Paired runs: each operation's sides ("ours", "ref", and any other) run
// one after the other in every round, for a short time each, and the ratio
// of two sides is the median over the rounds of the ratio within a round.
//
// On a shared machine the speed of a core comes and goes: spells of a
// tenth of a second to a few seconds (a busy sibling thread, another
// tenant) in which everything runs a tenth to two thirds longer. With
// repetitions of half a second placed at random, such a spell fell on one
// side more than on the other, and a run's ratio moved by up to a fifth.
// With runs of some 10 ms, the two sides of a round are a few
// milliseconds apart, so a spell mostly falls on both, and the median over
// many rounds leaves out the rounds it split. The order of the sides turns
// every round, so that neither always goes first.
#ifndef TOLVARIS_BENCH_PAIRED_RUNS_H
#define TOLVARIS_BENCH_PAIRED_RUNS_H

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace paired {

using Fn = std::function<void(benchmark::State&)>;

struct Row {
  std::string op;
  std::vector<std::pair<std::string, Fn>> sides;  // the first is "ours"
};

// The number of rounds: TOLVARIS_BENCH_ROUNDS, or `fallback`.
inline int Rounds(int fallback) {
  const char* v = std::getenv("TOLVARIS_BENCH_ROUNDS");
  const int n = v != nullptr ? std::atoi(v) : 0;
  return n > 0 ? n : fallback;
}

// Registers every row's sides once per round, in the order they are to
// run: round by round, row by row, the sides turned one place each round.
// Run them with random interleaving and repetitions off (the defaults).
inline void RegisterRounds(const std::vector<Row>& rows, int rounds, double minSeconds) {
  for (int r = 0; r < rounds; ++r) {
    for (const Row& row : rows) {
      const size_t n = row.sides.size();
      for (size_t k = 0; k < n; ++k) {
        const auto& [side, fn] = row.sides[(k + static_cast<size_t>(r)) % n];
        benchmark::RegisterBenchmark((row.op + "/" + side).c_str(), fn)
            ->Unit(benchmark::kNanosecond)
            ->MinTime(minSeconds);
      }
    }
  }
}

// The value below which a share q of the values lie (by linear interpolation).
inline double Quantile(std::vector<double> v, double q) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  const double at = q * static_cast<double>(v.size() - 1);
  const size_t i = static_cast<size_t>(at);
  return i + 1 < v.size() ? v[i] + (at - static_cast<double>(i)) * (v[i + 1] - v[i]) : v[i];
}
inline double Median(const std::vector<double>& v) { return Quantile(v, 0.5); }

// The spread of a side's times: half the distance between the quartiles,
// as a share of the median (the lowest and highest of many short runs say
// more of the machine than of the code).
inline double Spread(const std::vector<double>& v) {
  const double m = Median(v);
  return m > 0 ? 100.0 * (Quantile(v, 0.75) - Quantile(v, 0.25)) / 2 / m : 0;
}

// Keeps the CPU time per call of every run, in the order of the rounds; of
// the usual output only the machine's description is printed, the runs
// being too many to read.
class Reporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs) {
      // A run that failed keeps its place with no time, so the rounds stay aligned.
      if (r.run_type == Run::RT_Iteration)
        times_[r.run_name.function_name].push_back(r.error_occurred || r.iterations == 0 ? 0 : r.GetAdjustedCPUTime());
    }
  }

  // The times of one side over the rounds that ran.
  std::vector<double> RanTimes(const std::string& op, const std::string& side) const {
    std::vector<double> out;
    for (double t : Times(op, side)) {
      if (t > 0) out.push_back(t);
    }
    return out;
  }

  // The ratio of side a to side b within each round in which both ran.
  std::vector<double> Ratios(const std::string& op, const std::string& a, const std::string& b) const {
    const std::vector<double>& x = Times(op, a);
    const std::vector<double>& y = Times(op, b);
    std::vector<double> r;
    for (size_t i = 0; i < x.size() && i < y.size(); ++i) {
      if (x[i] > 0 && y[i] > 0) r.push_back(x[i] / y[i]);
    }
    return r;
  }

 private:
  // The times of "op/side", one per round (0 where a run failed).
  const std::vector<double>& Times(const std::string& op, const std::string& side) const {
    static const std::vector<double> kNone;
    const auto it = times_.find(op + "/" + side);
    return it == times_.end() ? kNone : it->second;
  }

  std::map<std::string, std::vector<double>> times_;
};

}  // namespace paired

#endif
