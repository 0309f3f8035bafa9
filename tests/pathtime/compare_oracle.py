"""The comparison's statistics against SciPy and a brute-force count.

Runs the oracle program (its path the first argument) on generated samples
and checks each figure against an independent computation: U and its
p-value from scipy.stats.mannwhitneyu (normal approximation, ties and
continuity corrections), U's deviation from scipy.stats.tiecorrect, the
critical count from scipy.stats.norm, and the Hodges-Lehmann ratio and its
interval from every ratio of the two samples, sorted.
"""
import subprocess
import sys

import numpy as np
from scipy import stats

rng = np.random.default_rng(20270104)


def cases():
    # Ties: few distinct times, as a coarse clock gives.
    yield "ties", rng.integers(1, 6, 30), rng.integers(2, 7, 30)
    yield "ties, unequal sizes", rng.integers(20, 30, 90), rng.integers(20, 31, 60)
    same = rng.integers(20000, 30000, 60)
    yield "equal samples", same, same.copy()
    yield "all alike", np.full(30, 25000), np.full(40, 25000)
    yield "disjoint, current faster", rng.integers(1000, 2000, 30), rng.integers(3000, 4000, 30)
    yield "disjoint, current slower", rng.integers(5000, 9000, 45), rng.integers(100, 900, 30)
    yield "zeros count as one", np.array([0, 0, 1, 2, 3]), np.array([1, 0, 4, 5])
    for n, m in [(1, 1), (1, 2), (2, 1), (2, 3), (3, 3), (4, 7), (5, 5)]:
        yield f"small {n} and {m}", rng.integers(1, 50, n), rng.integers(1, 50, m)
    times = np.round(rng.lognormal(np.log(25000), 0.2, 2000)).astype(np.int64)
    baseline = np.round(rng.lognormal(np.log(26000), 0.25, 1500)).astype(np.int64)
    yield "large, near alike", times, baseline
    doubled = np.round(rng.lognormal(np.log(20000), 0.1, 1200)).astype(np.int64)
    yield "large, baseline doubled", doubled, doubled * 2
    slow = rng.integers(20000, 20010, 1000)
    yield "large with heavy ties", slow, rng.integers(20000, 20012, 1100)


def expected(current, baseline):
    n, m = len(current), len(baseline)
    test = stats.mannwhitneyu(current, baseline, alternative="two-sided",
                              method="asymptotic", use_continuity=True)
    both = np.concatenate([current, baseline]).astype(float)
    sigma = np.sqrt(stats.tiecorrect(stats.rankdata(both)) * n * m * (n + m + 1) / 12.0)
    k = max(1, int(np.floor(n * m / 2.0 - stats.norm.ppf(0.975) * sigma)))
    ratios = np.sort((np.maximum(current, 1).astype(float)[:, None]
                      / np.maximum(baseline, 1).astype(float)[None, :]).ravel())
    pairs = n * m
    if pairs % 2 == 1:
        ratio = ratios[pairs // 2]
    else:
        ratio = np.sqrt(ratios[pairs // 2 - 1] * ratios[pairs // 2])
    low, high = ratios[k - 1], ratios[pairs - k]
    p = float(test.pvalue)
    verdict = "no difference"
    if p < 0.05 and high < 1.0:
        verdict = "faster"
    if p < 0.05 and low > 1.0:
        verdict = "slower"
    return float(test.statistic), sigma, p, k, ratio, low, high, verdict


def main():
    all_cases = list(cases())
    text = "".join(f"{len(c)} {len(b)}\n{' '.join(map(str, c))}\n{' '.join(map(str, b))}\n"
                   for _, c, b in all_cases)
    run = subprocess.run([sys.argv[1]], input=text, capture_output=True, text=True, check=True)
    lines = run.stdout.splitlines()
    assert len(lines) == len(all_cases), run.stdout
    failures = 0
    for (name, current, baseline), line in zip(all_cases, lines):
        fields = line.split(" ", 7)
        got = (float(fields[0]), float(fields[1]), float(fields[2]), int(fields[3]),
               float(fields[4]), float(fields[5]), float(fields[6]), fields[7])
        want = expected(current, baseline)
        checks = [
            ("u", got[0] == want[0]),
            ("sigma", np.isclose(got[1], want[1], rtol=1e-12, atol=0)),
            ("p", np.isclose(got[2], want[2], rtol=1e-9, atol=1e-300)),
            ("k", got[3] == want[3]),
            # The same divisions of the same doubles: exactly the same.
            ("ratio", got[4] == want[4]),
            ("low", got[5] == want[5]),
            ("high", got[6] == want[6]),
            ("verdict", got[7] == want[7]),
        ]
        for figure, ok in checks:
            if not ok:
                failures += 1
                print(f"{name}: {figure}: got {got}, want {want}")
    print(f"{len(all_cases)} cases, {failures} figures differ")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
