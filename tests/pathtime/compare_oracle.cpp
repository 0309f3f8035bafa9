// The comparison's figures for samples read from standard input, for the
// SciPy check (compare_oracle.py): each case is "n m", then n times, then m
// times; each gets one line "u sigma p k ratio low high verdict", the
// numbers with 17 significant digits.
#include <cstdint>
#include <cstdio>
#include <iostream>
#include <vector>

#include "pathtime/comparison.hpp"

int main() {
  std::size_t n = 0;
  std::size_t m = 0;
  while (std::cin >> n >> m) {
    std::vector<std::int64_t> current(n);
    std::vector<std::int64_t> baseline(m);
    for (std::int64_t& t : current) std::cin >> t;
    for (std::int64_t& t : baseline) std::cin >> t;
    if (!std::cin) return 2;
    const pathtime::Comparison c = pathtime::Compare(current, baseline);
    std::printf("%.17g %.17g %.17g %zu %.17g %.17g %.17g %s\n", c.test.u, c.test.sigma,
                c.test.pValue, c.ratio.k, c.ratio.ratio, c.ratio.low, c.ratio.high,
                std::string(pathtime::VerdictText(c.verdict)).c_str());
  }
  return 0;
}
