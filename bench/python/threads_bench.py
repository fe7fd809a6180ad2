"""Two filters in two Python threads against one alone. The module releases the GIL around its
block loops, so two threads on two cores should take about the time of one; the check fails
(exit status 1) when they take 1.6 times as long or more.

    taskset -c K,L env PYTHONPATH=build/native/python /usr/bin/python3 bench/python/threads_bench.py

Run on two cores of their own (taskset); prints the time of one call alone, of two side by side,
and their ratio (the minimum over the repeats of each)."""
import os
import sys
import threading
import time

import numpy as np

import quenbar

RATE = 48000
SECONDS = 60
TAPS = 1024
REPEATS = 7
LIMIT = 1.6


def scene(seed):
    rng = np.random.default_rng(seed)
    x = rng.standard_normal(RATE * SECONDS) * 0.1
    path = np.zeros(600)
    path[[40, 41, 300]] = [0.6, -0.3, 0.1]
    d = np.convolve(x, path)[:len(x)] + rng.standard_normal(len(x)) * 1e-3
    return x, d


def one_call(x, d):
    quenbar.cancel(x, d, taps=TAPS)


def side_by_side(jobs):
    start = threading.Barrier(len(jobs) + 1)

    def work(x, d):
        start.wait()
        one_call(x, d)

    threads = [threading.Thread(target=work, args=job) for job in jobs]
    for t in threads:
        t.start()
    start.wait()
    began = time.perf_counter()
    for t in threads:
        t.join()
    return time.perf_counter() - began


def main():
    cores = sorted(os.sched_getaffinity(0))
    if len(cores) < 2:
        print("threads_bench: needs two cores (taskset -c K,L)", file=sys.stderr)
        return 2
    jobs = [scene(1), scene(2)]
    one_call(*jobs[0])  # warm up: pages, caches, the processor's clock
    alone, together = [], []
    for _ in range(REPEATS):
        began = time.perf_counter()
        one_call(*jobs[0])
        alone.append(time.perf_counter() - began)
        together.append(side_by_side(jobs))
    t1, t2 = min(alone), min(together)
    ratio = t2 / t1
    samples = RATE * SECONDS
    print(f"cores {cores}; {SECONDS} s at {RATE} Hz, {TAPS} taps, best of {REPEATS}")
    print(f"one filter alone:            {t1 * 1e3:8.1f} ms ({t1 / samples * 1e9:.1f} ns/sample)")
    print(f"two filters in two threads:  {t2 * 1e3:8.1f} ms")
    print(f"ratio two / one:             {ratio:8.2f} (limit {LIMIT})")
    if ratio >= LIMIT:
        print("threads_bench: FAILED, the threads do not run side by side", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
