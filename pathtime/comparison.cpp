#include "pathtime/comparison.hpp"

#include <algorithm>
#include <bit>
#include <cmath>

#include "pathtime/search_stats.hpp"

namespace pathtime {
namespace {

// The normal distribution's 97.5 % point: a two-sided 95 % interval.
constexpr double kNormalQuantile = 1.959963984540054;

// A time and how often it occurs; times below 1 ns count as 1 ns.
struct Distinct {
  double value;
  std::uint64_t count;
};

std::vector<Distinct> DistinctTimes(std::span<const std::int64_t> sorted) {
  std::vector<Distinct> distinct;
  for (const std::int64_t time : sorted) {
    const double value = static_cast<double>(std::max<std::int64_t>(time, 1));
    if (!distinct.empty() && distinct.back().value == value) {
      ++distinct.back().count;
    } else {
      distinct.push_back({value, 1});
    }
  }
  return distinct;
}

// The ratios current / baseline of both samples' distinct times.
class Ratios {
 public:
  Ratios(std::span<const std::int64_t> current, std::span<const std::int64_t> baseline)
      : current_(DistinctTimes(current)), baseline_(DistinctTimes(baseline)) {
    // atOrAfter_[j]: how many baseline times from the j-th distinct one on.
    atOrAfter_.assign(baseline_.size() + 1, 0);
    for (std::size_t j = baseline_.size(); j-- > 0;) {
      atOrAfter_[j] = atOrAfter_[j + 1] + baseline_[j].count;
    }
  }

  // How many of the ratios, as computed in double, are at most `limit`.
  // For a current time x the ratios x / y that qualify are those of the
  // greater baseline times, from a first one that moves up as x grows.
  std::uint64_t countAtMost(double limit) const {
    std::uint64_t count = 0;
    std::size_t j = 0;
    for (const Distinct& x : current_) {
      while (j < baseline_.size() && !(x.value / baseline_[j].value <= limit)) ++j;
      if (j == baseline_.size()) break;
      count += x.count * atOrAfter_[j];
    }
    return count;
  }

  // The rank-th least ratio (from 1): the least double with `rank` ratios
  // at most it. Positive doubles order as their bit patterns do, so the
  // search halves a range of bit patterns, until so few ratios are left in
  // it that listing them and sorting is quicker.
  double ofRank(std::uint64_t rank) const {
    std::uint64_t low =
        std::bit_cast<std::uint64_t>(current_.front().value / baseline_.back().value);
    std::uint64_t high =
        std::bit_cast<std::uint64_t>(current_.back().value / baseline_.front().value);
    std::uint64_t atMostLow = countAtMost(std::bit_cast<double>(low));
    if (atMostLow >= rank) return std::bit_cast<double>(low);
    std::uint64_t atMostHigh = countAtMost(std::bit_cast<double>(high));
    // Invariant: fewer than `rank` at most low, at least `rank` at most high.
    const std::uint64_t fewEnough = (current_.size() + baseline_.size()) / 4;
    const auto probe = [&](std::uint64_t at) {
      const std::uint64_t atMost = countAtMost(std::bit_cast<double>(at));
      if (atMost >= rank) {
        high = at;
        atMostHigh = atMost;
        return true;
      }
      low = at;
      atMostLow = atMost;
      return false;
    };
    // The counts grow smoothly with the bit patterns, so a guess in
    // proportion to them falls near the rank; a second probe a little way
    // past it on the other side then closes the range around it. Halving
    // between the rounds keeps a poor guess from stalling the search.
    bool halve = false;
    while (high - low > 1 && atMostHigh - atMostLow > fewEnough) {
      const std::uint64_t width = high - low;
      if (halve) {
        probe(low + width / 2);
      } else {
        const double share =
            static_cast<double>(rank - atMostLow) / static_cast<double>(atMostHigh - atMostLow);
        const auto step = static_cast<std::uint64_t>(share * static_cast<double>(width));
        const std::uint64_t guess = std::clamp<std::uint64_t>(low + step, low + 1, high - 1);
        const std::uint64_t margin = std::max<std::uint64_t>(1, width / 64);
        if (probe(guess)) {
          if (guess - low > margin + 1) probe(guess - margin);
        } else if (high - guess > margin + 1) {
          probe(guess + margin);
        }
      }
      halve = !halve && high - low > width / 8;
    }
    if (high - low == 1) return std::bit_cast<double>(high);
    return listedOfRank(std::bit_cast<double>(low), std::bit_cast<double>(high), rank - atMostLow);
  }

 private:
  // The rank-th least of the ratios above `low` and at most `high`.
  double listedOfRank(double low, double high, std::uint64_t rank) const {
    std::vector<Distinct> ratios;
    // For each current time, the baseline times whose ratios are in range
    // run from the first at most `high` to the first at most `low`.
    std::size_t upTo = 0;
    std::size_t from = 0;
    for (const Distinct& x : current_) {
      while (from < baseline_.size() && !(x.value / baseline_[from].value <= high)) ++from;
      upTo = std::max(upTo, from);
      while (upTo < baseline_.size() && !(x.value / baseline_[upTo].value <= low)) ++upTo;
      for (std::size_t j = from; j < upTo; ++j) {
        ratios.push_back({x.value / baseline_[j].value, x.count * baseline_[j].count});
      }
    }
    std::sort(ratios.begin(), ratios.end(),
              [](const Distinct& a, const Distinct& b) { return a.value < b.value; });
    for (const Distinct& ratio : ratios) {
      if (ratio.count >= rank) return ratio.value;
      rank -= ratio.count;
    }
    return high;  // unreached: `rank` of them are in range
  }

  std::vector<Distinct> current_;
  std::vector<Distinct> baseline_;
  std::vector<std::uint64_t> atOrAfter_;
};

// `value` with `decimals` decimals, rounded half away from zero; a point
// whatever the locale. REQUIRES: value >= 0.
std::string FixedText(double value, int decimals) {
  double scale = 1.0;
  for (int d = 0; d < decimals; ++d) scale *= 10.0;
  const long long scaled = std::llround(value * scale);
  std::string digits = std::to_string(scaled);
  if (decimals == 0) return digits;
  const auto width = static_cast<std::size_t>(decimals);
  if (digits.size() <= width) digits.insert(0, width + 1 - digits.size(), '0');
  digits.insert(digits.size() - width, ".");
  return digits;
}

// Two decimals near 1, three significant digits further out.
std::string RatioText(double ratio) {
  const int decimals = ratio >= 99.95   ? 0
                       : ratio >= 9.995 ? 1
                       : ratio >= 0.1   ? 2
                       : ratio >= 0.01  ? 3
                                        : 4;
  return FixedText(ratio, decimals);
}

std::string PValueText(double p) {
  if (p < 0.001) return "p<0.001";
  const std::string text = FixedText(p, 3);
  // Rounding must not make a significant p read as not significant.
  if (p < kSignificance && text == "0.050") return "p<0.05";
  return "p=" + text;
}

}  // namespace

MannWhitneyResult MannWhitney(std::span<const std::int64_t> current,
                              std::span<const std::int64_t> baseline) {
  const auto n = static_cast<double>(current.size());
  const auto m = static_cast<double>(baseline.size());
  MannWhitneyResult result;
  // U: for each current time, the baseline times below it and half of
  // those equal to it.
  std::size_t below = 0;
  std::size_t atOrBelow = 0;
  for (const std::int64_t x : current) {
    while (below < baseline.size() && baseline[below] < x) ++below;
    atOrBelow = std::max(atOrBelow, below);
    while (atOrBelow < baseline.size() && baseline[atOrBelow] == x) ++atOrBelow;
    result.u += static_cast<double>(below) + 0.5 * static_cast<double>(atOrBelow - below);
  }
  // The ties correction: t^3 - t for each group of t equal times of both.
  double ties = 0.0;
  std::size_t i = 0;
  std::size_t j = 0;
  while (i < current.size() || j < baseline.size()) {
    const std::int64_t value = j == baseline.size()  ? current[i]
                               : i == current.size() ? baseline[j]
                                                     : std::min(current[i], baseline[j]);
    double t = 0.0;
    for (; i < current.size() && current[i] == value; ++i) t += 1.0;
    for (; j < baseline.size() && baseline[j] == value; ++j) t += 1.0;
    ties += t * t * t - t;
  }
  const double total = n + m;
  const double variance = n * m / 12.0 * ((total + 1.0) - ties / (total * (total - 1.0)));
  result.sigma = variance > 0.0 ? std::sqrt(variance) : 0.0;
  if (result.sigma > 0.0) {
    const double farther = std::max(result.u, n * m - result.u);
    const double z = (farther - n * m / 2.0 - 0.5) / result.sigma;
    // Twice the upper tail of the normal distribution at z.
    result.pValue = std::min(1.0, std::erfc(z / std::sqrt(2.0)));
  }
  return result;
}

std::size_t CriticalCount(std::size_t n, std::size_t m, double sigma) {
  const double pairs = static_cast<double>(n) * static_cast<double>(m);
  const double count = std::floor(pairs / 2.0 - kNormalQuantile * sigma);
  return count < 1.0 ? 1 : static_cast<std::size_t>(count);
}

double RatioOfRank(std::span<const std::int64_t> current, std::span<const std::int64_t> baseline,
                   std::size_t rank) {
  return Ratios(current, baseline).ofRank(rank);
}

RatioInterval HodgesLehmannRatio(std::span<const std::int64_t> current,
                                 std::span<const std::int64_t> baseline, std::size_t k) {
  const Ratios ratios(current, baseline);
  const std::uint64_t pairs =
      static_cast<std::uint64_t>(current.size()) * static_cast<std::uint64_t>(baseline.size());
  RatioInterval interval;
  interval.k = k;
  // The median of the log ratios; of an even count, the mean of the middle
  // two logs, which is the ratios' geometric mean.
  if (pairs % 2 == 1) {
    interval.ratio = ratios.ofRank(pairs / 2 + 1);
  } else {
    interval.ratio = std::sqrt(ratios.ofRank(pairs / 2) * ratios.ofRank(pairs / 2 + 1));
  }
  interval.low = ratios.ofRank(k);
  interval.high = ratios.ofRank(pairs + 1 - k);
  return interval;
}

std::string_view VerdictText(Verdict verdict) {
  switch (verdict) {
    case Verdict::Faster: return "faster";
    case Verdict::Slower: return "slower";
    case Verdict::NoDifference: break;
  }
  return "no difference";
}

Comparison Compare(std::vector<std::int64_t> current, std::vector<std::int64_t> baseline) {
  std::sort(current.begin(), current.end());
  std::sort(baseline.begin(), baseline.end());
  return CompareSorted(current, baseline);
}

Comparison CompareSorted(std::span<const std::int64_t> current,
                         std::span<const std::int64_t> baseline) {
  Comparison comparison;
  const auto median = [](std::span<const std::int64_t> sorted) {
    const std::size_t middle = sorted.size() / 2;
    return sorted.size() % 2 == 1
               ? static_cast<double>(sorted[middle])
               : (static_cast<double>(sorted[middle - 1]) + static_cast<double>(sorted[middle])) /
                     2.0;
  };
  comparison.median = median(current);
  comparison.baselineMedian = median(baseline);
  comparison.test = MannWhitney(current, baseline);
  comparison.ratio = HodgesLehmannRatio(
      current, baseline, CriticalCount(current.size(), baseline.size(), comparison.test.sigma));
  if (comparison.test.pValue < kSignificance) {
    if (comparison.ratio.high < 1.0) comparison.verdict = Verdict::Faster;
    if (comparison.ratio.low > 1.0) comparison.verdict = Verdict::Slower;
  }
  return comparison;
}

std::string ComparisonLine(std::string_view baselineName, const Comparison& comparison,
                           bool sameWork) {
  const std::string rest =
      ": " + RatioText(comparison.ratio.ratio) + "x (" + RatioText(comparison.ratio.low) + "-" +
      RatioText(comparison.ratio.high) + "), " + PValueText(comparison.test.pValue) + ", " +
      std::string(VerdictText(comparison.verdict)) + (sameWork ? "" : ", other dungeon");
  constexpr std::string_view kStart = "vs ";
  constexpr std::string_view kCut = "...";
  std::string name(baselineName);
  if (kStart.size() + name.size() + rest.size() > kLowerLineWidth) {
    const std::size_t room = kLowerLineWidth - kStart.size() - rest.size() - kCut.size();
    name = std::string(kCut) + name.substr(name.size() - room);
  }
  return std::string(kStart) + name + rest;
}

}  // namespace pathtime
