"""quenbar-host cancel beside Python's quenbar.cancel on the same files: the same job (read the
two 16-bit WAV files, cancel, write the 16-bit error) timed on one pinned core, the two
alternating, the minimum of each over the repeats. Prints the time per sample of both and their
ratio, for the whole job and for the filter alone (cancel's processing_s against the
quenbar.cancel call).

  /usr/bin/python3 bench/cancel/cancel_vs_python.py --host build/native/host/quenbar-host \\
      --python-path build/native/python [--core 3] [--repeats 5] [--control module]
"""
import argparse
import json
import os
import pathlib
import subprocess
import sys
import tempfile
import time
import wave

import numpy as np

RATE = 48000
SECONDS = 30
LENGTH = 1024
MU = 0.3


def write_pcm16(path, samples):
    with wave.open(str(path), "wb") as f:
        f.setnchannels(1)
        f.setsampwidth(2)
        f.setframerate(RATE)
        f.writeframes(np.clip(np.round(samples * 32768), -32768, 32767).astype("<i2").tobytes())


def read_pcm16(path):
    with wave.open(str(path), "rb") as f:
        return np.frombuffer(f.readframes(f.getnframes()), dtype="<i2") / 32768.0


def make_files(folder):
    """White noise about 20 dB below full scale at the far end, its echo through a decaying
    room response of 800 taps at the microphone, noise 40 dB below the echo."""
    rng = np.random.default_rng(20)
    n = RATE * SECONDS
    x = 0.1 * rng.standard_normal(n)
    h = np.zeros(800)
    h[96:] = rng.standard_normal(704) * np.exp(-np.arange(704) / 100) * 0.3
    echo = np.convolve(x, h)[:n]
    d = echo + rng.standard_normal(n) * np.sqrt(np.mean(echo ** 2)) * 0.01
    write_pcm16(folder / "far.wav", x)
    write_pcm16(folder / "mic.wav", d)
    return n


def python_job(quenbar, folder, control):
    """The whole job in this interpreter (its start and the imports excluded): the seconds of
    the job and of the quenbar.cancel call."""
    begin = time.perf_counter()
    x = read_pcm16(folder / "far.wav")
    d = read_pcm16(folder / "mic.wav")
    kwargs = {"control": control, "rate": RATE}
    call = time.perf_counter()
    e = quenbar.cancel(x, d, taps=LENGTH, mu=MU, **kwargs)
    called = time.perf_counter()
    write_pcm16(folder / "python-error.wav", e)
    return time.perf_counter() - begin, called - call


def host_job(host, folder, control):
    """quenbar-host cancel as a user runs it: the seconds of the process and its processing_s."""
    command = [str(host), "cancel", "--source", str(folder / "far.wav"), "--target",
               str(folder / "mic.wav"), "--error", str(folder / "host-error.wav"), "--length",
               str(LENGTH), "--mu", str(MU), "--control", control, "--json"]
    begin = time.perf_counter()
    done = subprocess.run(command, capture_output=True, text=True, check=True)
    seconds = time.perf_counter() - begin
    return seconds, json.loads(done.stdout)["processing_s"]


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--host", required=True, type=pathlib.Path)
    parser.add_argument("--python-path", required=True, type=pathlib.Path)
    parser.add_argument("--core", type=int, default=3)
    parser.add_argument("--repeats", type=int, default=5)
    parser.add_argument("--control", default="robust", choices=["robust", "module"])
    parser.add_argument("--folder", default="/dev/shm",
                        help="where the files go (default /dev/shm: a tmpfs, so that neither "
                             "side's time holds the disk's; elsewhere cancel's time holds the "
                             "flush that makes its error durable before it is renamed into "
                             "place, which Python's writer does not make)")
    args = parser.parse_args()
    sys.path.insert(0, str(args.python_path))
    import quenbar  # noqa: E402

    os.sched_setaffinity(0, {args.core})  # the host program inherits it
    with tempfile.TemporaryDirectory(dir=args.folder) as name:
        folder = pathlib.Path(name)
        samples = make_files(folder)
        host_times, python_times = [], []
        for _ in range(args.repeats):
            host_times.append(host_job(args.host, folder, args.control))
            python_times.append(python_job(quenbar, folder, args.control))
        # In least significant bits: the two writers round to 16 bits each their own way.
        apart = np.max(np.abs(read_pcm16(folder / "host-error.wav") -
                              read_pcm16(folder / "python-error.wav"))) * 32768
    ns = 1e9 / samples
    host_job_ns = min(t[0] for t in host_times) * ns
    host_filter_ns = min(t[1] for t in host_times) * ns
    python_job_ns = min(t[0] for t in python_times) * ns
    python_filter_ns = min(t[1] for t in python_times) * ns
    print(f"{SECONDS} s of 48 kHz noise and its echo, 16-bit WAV, length {LENGTH}, mu {MU}, "
          f"control {args.control}; core {args.core}, alternating, minimum of {args.repeats}")
    print(f"{'ns/sample':<34}{'cancel':>10}{'Python':>10}{'ratio':>8}")
    print(f"{'job (read, cancel, write)':<34}{host_job_ns:>10.2f}{python_job_ns:>10.2f}"
          f"{host_job_ns / python_job_ns:>8.3f}")
    print(f"{'filter (processing_s, the call)':<34}{host_filter_ns:>10.2f}{python_filter_ns:>10.2f}"
          f"{host_filter_ns / python_filter_ns:>8.3f}")
    print(f"largest difference of the two 16-bit errors: {apart:.0f} LSB")


if __name__ == "__main__":
    main()
