"""The Python module: cancel equals quenbar-host run --samples double and quenbar-host cancel
--control module on the same files, and quenbar-host cancel with the robust control, Fdaf.process in any chunks equals cancel N samples later,
and bad arguments raise clear errors."""
import subprocess
import threading

import numpy as np
import pytest

import quenbar
import soundfile
from conftest import RATE, echo_scene, erle_db


def host_run(host_program, work, x, d, extra, command="run"):
    """quenbar-host run (or cancel) on float64 files of x and d; the error file it writes."""
    source, target, error = work / "source.wav", work / "target.wav", work / "error.wav"
    soundfile.write(source, x, RATE, subtype="DOUBLE")
    soundfile.write(target, d, RATE, subtype="DOUBLE")
    samples = ["--samples", "double"] if command == "run" else []
    command = [str(host_program), command, "--source", str(source), "--target", str(target),
               "--error", str(error), *samples, *extra]
    done = subprocess.run(command, capture_output=True, text=True, timeout=300)
    assert done.returncode == 0, done.stderr
    frames, _ = soundfile.read(error, dtype="float64", always_2d=True)
    assert soundfile.info(error).subtype == "DOUBLE"
    return frames[:, 0], done.stdout


CASES = [
    # (name, frames, x frames, cancel arguments, host arguments)
    ("defaults, last block partial", 5 * RATE + 123, None, dict(control="module"), []),
    ("256 taps, mu 0.05, delay 2", 3 * RATE + 1, None,
     dict(taps=256, mu=0.05, delay=2, control="module"),
     ["--block", "256", "--mu", "0.05", "--delay", "2"]),
    ("whole blocks", 40 * 1024, None, dict(taps=1024, mu=0.3, control="module"),
     ["--block", "1024", "--mu", "0.3"]),
    ("far end shorter", 2 * RATE, RATE + 17, dict(taps=512, control="module"), ["--block", "512"]),
    ("shorter than a block", 700, None, dict(taps=4096, control="module"), ["--block", "4096"]),
    ("a step of 15 decimals", 2 * RATE, None,
     dict(taps=512, mu=0.123456789012345, control="module"),
     ["--block", "512", "--mu", "0.123456789012345"]),
]


@pytest.mark.parametrize("name,frames,x_frames,kwargs,extra", CASES, ids=[c[0] for c in CASES])
def test_cancel_equals_the_host_program(tmp_path, host_program, name, frames, x_frames, kwargs,
                                        extra):
    x, d, _ = echo_scene(seconds=(frames + RATE - 1) // RATE, seed=3)
    x, d = x[:x_frames or frames], d[:frames]
    ours = quenbar.cancel(x, d, **kwargs)
    theirs, summary = host_run(host_program, tmp_path, x, d, extra)
    assert ours.dtype == np.float64 and ours.shape == d.shape
    assert theirs.shape == d.shape
    difference = np.max(np.abs(ours - theirs))
    print(f"\n{name}: {len(d)} samples, largest |cancel - quenbar-host run| = {difference:.3g}")
    np.testing.assert_array_equal(ours, theirs)
    if len(d) % kwargs.get("taps", 1024):
        assert "padded with" in summary
    # The command for echo cancellation, on the module's step control, is the same filter.
    module = [a if a != "--block" else "--length" for a in extra] + ["--control", "module"]
    cancelled, summary = host_run(host_program, tmp_path, x, d, module, command="cancel")
    np.testing.assert_array_equal(ours, cancelled)
    assert "module step control" in summary


ROBUST_CASES = [
    # (name, frames, x frames, cancel arguments, quenbar-host cancel arguments)
    ("defaults", 5 * RATE + 123, None, {}, []),
    ("256 taps, mu 0.5, delay 1", 3 * RATE + 1, None, dict(taps=256, mu=0.5, delay=1),
     ["--length", "256", "--mu", "0.5", "--delay", "1"]),
    ("far end shorter, 8 kHz", 2 * RATE, RATE + 17, dict(taps=512, rate=8000),
     ["--length", "512"]),
]


@pytest.mark.parametrize("name,frames,x_frames,kwargs,extra", ROBUST_CASES,
                         ids=[c[0] for c in ROBUST_CASES])
def test_robust_cancel_equals_the_host_programs_cancel(tmp_path, host_program, name, frames,
                                                       x_frames, kwargs, extra):
    """The robust control takes the files' rate, as Python's takes rate=."""
    rate = kwargs.get("rate", RATE)
    x, d, _ = echo_scene(seconds=(frames + RATE - 1) // RATE, seed=5)
    x, d = x[:x_frames or frames], d[:frames]
    ours = quenbar.cancel(x, d, **{"rate": RATE, **kwargs})
    source, target, error = tmp_path / "source.wav", tmp_path / "target.wav", tmp_path / "e.wav"
    soundfile.write(source, x, rate, subtype="DOUBLE")
    soundfile.write(target, d, rate, subtype="DOUBLE")
    done = subprocess.run([str(host_program), "cancel", "--source", str(source), "--target",
                           str(target), "--error", str(error), "--json", *extra],
                          capture_output=True, text=True, timeout=300)
    assert done.returncode == 0, done.stderr
    assert f'"control": "robust"' in done.stdout and f'"rate": {rate}' in done.stdout
    theirs = soundfile.read(error, dtype="float64", always_2d=True)[0][:, 0]
    print(f"\n{name}: largest |cancel - quenbar-host cancel| = {np.max(np.abs(ours - theirs)):.3g}")
    np.testing.assert_array_equal(ours, theirs)


def test_cancel_removes_the_echo_and_finds_the_path():
    x, d, path = echo_scene(seconds=6, seed=4)
    e = quenbar.cancel(x, d)
    erle = erle_db(d[-2 * RATE:], e[-2 * RATE:])
    print(f"\ncancel: ERLE over the last 2 s {erle:.2f} dB")
    assert erle > 30
    f = quenbar.Fdaf()
    f.process(x, d)
    taps = f.taps
    assert taps.shape == (1024,) and taps.dtype == np.float64
    misfit = np.sum((taps[:len(path)] - path) ** 2) / np.sum(path ** 2)
    assert 10 * np.log10(misfit) < -20
    assert f.self_resets == 0


@pytest.mark.parametrize("taps,delay", [(256, 0), (1024, 3)])
def test_process_in_any_chunks_is_cancel_n_samples_later(taps, delay):
    x, d, _ = echo_scene(seconds=3, seed=5)
    whole = quenbar.cancel(x, d, taps=taps, mu=0.3, delay=delay)
    rng = np.random.default_rng(9)
    f = quenbar.Fdaf(taps=taps, mu=0.3, delay=delay)
    assert f.latency == taps
    pieces, at = [], 0
    while at < len(x):
        size = int(rng.choice([1, 7, 64, 1000, int(rng.integers(1, 8193))]))
        pieces.append(f.process(x[at:at + size], d[at:at + size]))
        assert len(pieces[-1]) == len(x[at:at + size])
        at += size
    streamed = np.concatenate(pieces)
    np.testing.assert_array_equal(streamed[:taps], np.zeros(taps))
    np.testing.assert_array_equal(streamed[taps:], whole[:len(d) - taps])


def test_float32_input_and_empty_chunks():
    x, d, _ = echo_scene(seconds=1, seed=6)
    x32, d32 = x.astype(np.float32), d.astype(np.float32)
    assert np.array_equal(quenbar.cancel(x32, d32, taps=256),
                          quenbar.cancel(x32.astype(np.float64), d32.astype(np.float64), taps=256))
    f = quenbar.Fdaf(taps=256)
    assert f.process(np.zeros(0), np.zeros(0)).shape == (0,)
    assert quenbar.cancel(np.zeros(0), np.zeros(0)).shape == (0,)
    # A strided view is taken as its values.
    assert np.array_equal(quenbar.cancel(x[::2], d[::2], taps=256),
                          quenbar.cancel(x[::2].copy(), d[::2].copy(), taps=256))


def test_reset_silences_the_gathered_block_and_starts_over():
    x, d, _ = echo_scene(seconds=1, seed=7)
    n = 256
    f = quenbar.Fdaf(taps=n)
    first = f.process(x[:3 * n + 10], d[:3 * n + 10])
    f.reset()
    rest = f.process(x[3 * n + 10:], d[3 * n + 10:])
    e = np.concatenate([first, rest])
    np.testing.assert_array_equal(e[4 * n:5 * n], np.zeros(n))        # block 3, the reset block
    np.testing.assert_array_equal(e[5 * n:6 * n], d[4 * n:5 * n])      # block 4 from nothing
    # After it the filter runs as a fresh one on the blocks from 4 on.
    fresh = quenbar.Fdaf(taps=n).process(x[4 * n:], d[4 * n:])
    whole = (len(x) // n - 5) * n
    np.testing.assert_array_equal(e[5 * n:5 * n + whole], fresh[n:n + whole])


def test_mu_property_and_repr():
    f = quenbar.Fdaf(taps=512, mu=0.25, delay=4)
    assert f.mu == 0.25 and f.delay == 4
    f.mu = 0.5
    assert f.mu == 0.5
    assert repr(f) == ("quenbar.Fdaf(taps=512, mu=0.5, delay=4, control='robust', rate=16000.0, "
                       "partition=512)")
    with pytest.raises(ValueError, match="mu must be a number from 0 to 1"):
        f.mu = 1.5


def test_control_and_rate_are_read_back():
    f = quenbar.Fdaf(taps=256, control="module", rate=8000)
    assert (f.control, f.rate, f.background_resets) == ("module", 8000.0, 0)
    assert repr(f) == ("quenbar.Fdaf(taps=256, mu=0.3, delay=0, control='module', rate=8000.0, "
                       "partition=256)")
    assert (quenbar.Fdaf().control, quenbar.Fdaf().rate) == ("robust", 16000.0)


@pytest.mark.parametrize("control", ["module", "robust"])
def test_partition_sets_the_block_the_latency_and_the_taps(control):
    """Fdaf(partition=B): blocks of B, latency B, N taps; its stream is cancel(partition=B) B
    samples later; partition=N (or none) is the unpartitioned filter bit for bit."""
    x, d, _ = echo_scene(seconds=3, seed=7)
    f = quenbar.Fdaf(taps=1024, partition=128, control=control)
    assert (f.length, f.partition, f.latency) == (1024, 128, 128)
    assert f.taps.shape == (1024,)
    streamed = np.concatenate([f.process(x[i:i + 1000], d[i:i + 1000])
                               for i in range(0, len(x), 1000)])
    whole = quenbar.cancel(x, d, taps=1024, partition=128, control=control)
    np.testing.assert_array_equal(streamed[:128], np.zeros(128))
    np.testing.assert_array_equal(streamed[128:], whole[:len(x) - 128])
    assert f.taps.shape == (1024,) and np.any(f.taps != 0)
    np.testing.assert_array_equal(quenbar.cancel(x, d, taps=512, partition=512, control=control),
                                  quenbar.cancel(x, d, taps=512, control=control))
    assert quenbar.Fdaf(taps=512).partition == 512


def test_a_partitioned_cancel_removes_the_echo_as_the_whole_one_does():
    x, d, _ = echo_scene(seconds=8, seed=5)
    tail = slice(-2 * RATE, None)
    reductions = [erle_db(d[tail], quenbar.cancel(x, d, taps=1024, partition=b,
                                                  control="module")[tail])
                  for b in (1024, 256)]
    print(f"\nERLE over the last 2 s: B = N {reductions[0]:.1f} dB, B = 256 {reductions[1]:.1f} dB")
    assert reductions[1] > reductions[0] - 3


def gapped_band_scene(seconds=20, seed=11):
    """Band-limited noise in bursts with quiet pauses at the far end, its echo at the near end:
    the signal on which the module control diverges."""
    rng = np.random.default_rng(seed)
    n = seconds * RATE
    spectrum = np.fft.rfft(rng.standard_normal(n))
    frequencies = np.fft.rfftfreq(n, 1 / RATE)
    spectrum[(frequencies < 300) | (frequencies > 3400)] = 0
    x = 0.1 * np.fft.irfft(spectrum, n) / np.std(np.fft.irfft(spectrum, n))
    pause = (np.arange(n) % (5 * RATE // 2)) >= 3 * RATE // 2
    x[pause] = 1e-4 * rng.standard_normal(np.count_nonzero(pause))
    path = np.zeros(200)
    path[40], path[55], path[90] = 0.5, -0.3, 0.1
    echo = np.convolve(x, path)[:n]
    d = echo + 10 ** (-45 / 20) * np.std(echo) * rng.standard_normal(n)
    return x, d, echo


def test_robust_control_holds_where_the_module_control_diverges():
    x, d, echo = gapped_band_scene()
    tail = slice(-5 * RATE, None)
    reduction = {}
    for control in ("module", "robust"):
        e = quenbar.cancel(x, d, taps=1024, control=control, rate=RATE)
        residual = e[tail] - (d[tail] - echo[tail])
        reduction[control] = 10 * np.log10(np.sum(echo[tail] ** 2) / np.sum(residual ** 2))
    print(f"\necho reduction over the last 5 s: {reduction}")
    assert reduction["module"] < 10
    assert reduction["robust"] > 30


def run_in_threads(jobs):
    """Each job in a thread of its own, all started together; their results in job order."""
    results = [None] * len(jobs)
    start = threading.Barrier(len(jobs))

    def work(i):
        start.wait()
        results[i] = jobs[i]()

    threads = [threading.Thread(target=work, args=(i,)) for i in range(len(jobs))]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    return results


def test_filters_in_threads_give_what_they_give_alone():
    """The block loops run without the GIL: filters of their own in threads side by side
    compute exactly what each computes alone."""
    scenes = [echo_scene(seconds=2, seed=seed)[:2] for seed in (11, 12)]
    alone = [quenbar.cancel(x, d, taps=512) for x, d in scenes]
    together = run_in_threads([lambda x=x, d=d: quenbar.cancel(x, d, taps=512) for x, d in scenes])
    for a, b in zip(alone, together):
        np.testing.assert_array_equal(a, b)
    streams = run_in_threads([lambda x=x, d=d: quenbar.Fdaf(taps=512).process(x, d)
                              for x, d in scenes])
    for a, b in zip(alone, streams):
        np.testing.assert_array_equal(a[:len(a) - 512], b[512:])


def test_one_filter_shared_by_threads_takes_their_calls_one_at_a_time():
    """Two threads feed one Fdaf the same chunk of whole blocks over and over: taken one at a
    time, the filter ends as after 2 x 20 chunks in one thread, and every chunk's error is one
    of that run's, each once."""
    x, d, _ = echo_scene(seconds=1, seed=13)
    n, chunk, calls = 256, 4 * 256, 20
    xc, dc = x[:chunk], d[:chunk]
    serial = quenbar.Fdaf(taps=n)
    expected = [serial.process(xc, dc).tobytes() for _ in range(2 * calls)]
    shared = quenbar.Fdaf(taps=n)

    def feed():
        return [shared.process(xc, dc).tobytes() for _ in range(calls)]

    got = run_in_threads([feed, feed])
    assert sorted(got[0] + got[1]) == sorted(expected)
    np.testing.assert_array_equal(shared.taps, serial.taps)


GOOD = np.zeros(100)
BAD_ARGUMENTS = [
    # (call, exception, message)
    (lambda: quenbar.Fdaf(taps=1000), ValueError, "taps must be a power of two from 1 to"),
    (lambda: quenbar.Fdaf(taps=0), ValueError, "taps must be a power of two"),
    (lambda: quenbar.Fdaf(taps=-256), ValueError, "taps must be a power of two"),
    (lambda: quenbar.Fdaf(taps=1 << 40), (ValueError, TypeError), "taps|incompatible"),
    (lambda: quenbar.Fdaf(taps=256.0), TypeError, "incompatible constructor arguments"),
    (lambda: quenbar.Fdaf(mu=-0.1), ValueError, "mu must be a number from 0 to 1"),
    (lambda: quenbar.Fdaf(mu=float("nan")), ValueError, "mu must be a number from 0 to 1"),
    (lambda: quenbar.Fdaf(mu=2.0), ValueError, "mu must be a number from 0 to 1"),
    (lambda: quenbar.Fdaf(delay=11), ValueError, "delay must be an integer from 0 to 10"),
    (lambda: quenbar.Fdaf(delay=-1), ValueError, "delay must be an integer from 0 to 10"),
    (lambda: quenbar.Fdaf(control="fast"), ValueError,
     "control must be 'robust' or 'module', not 'fast'"),
    (lambda: quenbar.Fdaf(control=1), TypeError, "incompatible constructor arguments"),
    (lambda: quenbar.Fdaf(rate=0), ValueError, "rate must be a sample rate in Hz above 0"),
    (lambda: quenbar.Fdaf(rate=float("inf")), ValueError, "rate must be a sample rate"),
    (lambda: quenbar.cancel(GOOD, GOOD, control="Robust"), ValueError, "control must be"),
    (lambda: quenbar.cancel(GOOD, GOOD, rate=-1.0), ValueError, "rate must be"),
    (lambda: quenbar.Fdaf(256).process(GOOD, np.zeros(99)), ValueError,
     "x and d must have the same length, not 100 and 99"),
    (lambda: quenbar.Fdaf(256).process(np.zeros((100, 2)), GOOD), ValueError,
     r"x must be one-dimensional, not of shape \(100, 2\)"),
    (lambda: quenbar.Fdaf(256).process(GOOD, np.zeros((1, 100))), ValueError,
     r"d must be one-dimensional"),
    (lambda: quenbar.Fdaf(256).process(np.zeros(100, np.int16), GOOD), TypeError,
     "x must have a floating-point dtype, not int16"),
    (lambda: quenbar.Fdaf(256).process(GOOD, np.zeros(100, np.complex128)), TypeError,
     "d must have a floating-point dtype, not complex128"),
    (lambda: quenbar.Fdaf(256).process(GOOD, np.array(["a"] * 100)), TypeError,
     "d must have a floating-point dtype"),
    (lambda: quenbar.Fdaf(256).process(5.0, GOOD), ValueError, "x must be one-dimensional"),
    (lambda: quenbar.cancel(np.zeros(101), GOOD), ValueError,
     r"x must not be longer than d \(101 and 100 samples\)"),
    (lambda: quenbar.cancel(GOOD, GOOD, taps=3), ValueError, "taps must be a power of two"),
    (lambda: quenbar.cancel(GOOD, GOOD, taps=256, partition=512), ValueError,
     r"partition must be a power of two from 1 to taps \(256\), not 512"),
    (lambda: quenbar.Fdaf(taps=256, partition=96), ValueError,
     r"partition must be a power of two from 1 to taps \(256\), not 96"),
    (lambda: quenbar.Fdaf(taps=256, partition=0), ValueError, "partition must be a power of two"),
    (lambda: quenbar.cancel(GOOD, GOOD, mu=1.01), ValueError, "mu must be a number from 0 to 1"),
    (lambda: quenbar.cancel(GOOD, GOOD, delay=20), ValueError, "delay must be an integer"),
    (lambda: quenbar.cancel(GOOD, np.zeros(100, bool)), TypeError, "d must have a floating-point"),
    (lambda: quenbar.cancel(GOOD), TypeError, "incompatible function arguments"),
    # Wider than float64: refused by name, never read as another layout.
    (lambda: quenbar.Fdaf(4).process(np.zeros(4, np.longdouble), np.zeros(4)), TypeError,
     "x must be float16, float32 or float64, not float"),
    (lambda: quenbar.Fdaf(4).process(np.zeros(4), np.zeros(4, np.longdouble)), TypeError,
     "d must be float16, float32 or float64, not float"),
    (lambda: quenbar.cancel(np.zeros(4, np.longdouble), np.zeros(4)), TypeError,
     "x must be float16, float32 or float64"),
    (lambda: quenbar.Fdaf.process(5, GOOD, GOOD), TypeError, "expected a quenbar.Fdaf, not int"),
]


@pytest.mark.parametrize("call,exception,message", BAD_ARGUMENTS,
                         ids=[str(i) for i in range(len(BAD_ARGUMENTS))])
def test_bad_arguments_raise_clear_errors(call, exception, message):
    with pytest.raises(exception, match=message):
        call()


UNINITIALISED_USES = [
    ("process", lambda f: f.process(np.zeros(4), np.zeros(4))),
    ("reset", lambda f: f.reset()),
    ("taps", lambda f: f.taps),
    ("latency", lambda f: f.latency),
    ("partition", lambda f: f.partition),
    ("mu", lambda f: f.mu),
    ("mu =", lambda f: setattr(f, "mu", 0.1)),
    ("delay", lambda f: f.delay),
    ("self_resets", lambda f: f.self_resets),
    ("repr", repr),
]


@pytest.mark.parametrize("use", [u[1] for u in UNINITIALISED_USES],
                         ids=[u[0] for u in UNINITIALISED_USES])
def test_an_object_never_initialised_refuses_every_use(use):
    """Fdaf.__new__ alone gives memory that was never made into a filter."""
    f = quenbar.Fdaf.__new__(quenbar.Fdaf)
    with pytest.raises(TypeError, match="never initialised"):
        use(f)
    del f  # and it goes without touching the filter it never had


@pytest.mark.parametrize("control", ["module", "robust"])
@pytest.mark.parametrize("value,count", [(1e300, 1000), (3.4e38, 10), (-1e200, 3000)])
def test_a_finite_burst_of_any_size_costs_a_few_blocks(control, value, count):
    """The desired level a burst raises holds for 8192 samples after it, then the module
    control's filter resets and converges again: before, the level held for good and the error
    stayed huge. The robust control's output comes from its foreground, which the burst does
    not reach; when the burst is over its background starts again from the foreground and its
    energies from nothing (before, a finite burst's energy, 1e77, held the copy back for good:
    22 dB over the last 2 s against 47). Both stay finite and within the signal's range after the
    burst, and both end near an undisturbed run."""
    x, d, _ = echo_scene(seconds=8, seed=8)
    burst = d.copy()
    at = 3 * RATE + 500
    burst[at:at + count] = value
    f = quenbar.Fdaf(taps=1024, control=control)
    e = f.process(x, burst)[1024:]
    assert np.all(np.isfinite(e))
    back = at + count + 8192 + 2 * 1024
    assert np.max(np.abs(e[back:])) <= np.max(np.abs(d))
    if control == "module":
        assert f.self_resets >= 1
    clean = quenbar.Fdaf(taps=1024, control=control).process(x, d)[1024:]
    tail = slice(len(e) - 2 * RATE, len(e))
    # The robust control converges more slowly here and loses the 8192 samples of the hold.
    tolerance = 3 if control == "module" else 5
    assert abs(erle_db(d[:len(e)][tail], e[tail]) - erle_db(d[:len(e)][tail], clean[tail])) < tolerance
