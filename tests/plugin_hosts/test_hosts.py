"""The plugins in real hosts on a generated stereo file (channel 0 the far end, channel 1 the
microphone): every host's error stream is the adapter's, whatever its block sizes; the latency
measured is the one reported; the echo is gone by the last seconds."""
import os
import shutil
import subprocess

import numpy as np
import pytest

import quenbar
import soundfile
from conftest import RATE, echo_scene, erle_db

N = 1024
STEP = 0.3
LAST_SECONDS = 2
MIN_ERLE_DB = 25.0


def run(command, env=None):
    done = subprocess.run(command, env=env, capture_output=True, text=True, timeout=300)
    assert done.returncode == 0, f"{command[0]} failed ({done.returncode}):\n{done.stderr[-2000:]}"
    return done


@pytest.fixture(scope="session")
def scene(tmp_path_factory, plugins_dir):
    work = tmp_path_factory.mktemp("hosts")
    x, d, _ = echo_scene()
    stereo = np.stack([x, d], axis=1)
    # 16-bit samples: x * 2^15 rounded, written as the integers they are.
    pcm16 = np.clip(np.round(stereo * 32768.0), -32768, 32767).astype(np.int16)
    soundfile.write(work / "farmic16.wav", pcm16, RATE, subtype="PCM_16")
    quantised, _ = soundfile.read(work / "farmic16.wav", dtype="float64", always_2d=True)
    # The same 16-bit samples as floats, for the hosts that keep a float file float.
    soundfile.write(work / "farmic32.wav", quantised, RATE, subtype="FLOAT")
    # What every host must put out: the adapter on those floats, with the step size as a float
    # control port holds 0.3, rounded to float as the plugins write it.
    filt = quenbar.Fdaf(taps=N, mu=float(np.float32(STEP)), control="module")
    expected = filt.process(quantised[:, 0], quantised[:, 1]).astype(np.float32)
    lv2_path = work / "lv2"
    lv2_path.mkdir()
    os.symlink(plugins_dir / "quenbar.lv2", lv2_path / "quenbar.lv2")
    env = dict(os.environ, LV2_PATH=str(lv2_path), LADSPA_PATH=str(plugins_dir))
    return {"dir": work, "x": quantised[:, 0], "d": quantised[:, 1], "expected": expected,
            "latency": filt.latency, "env": env, "ladspa": str(plugins_dir / "quenbar-ladspa.so")}


def host_commands(s, out):
    """Each host as the README gives it: (name, command, input file)."""
    ladspa = s["ladspa"]
    f32, i16 = str(s["dir"] / "farmic32.wav"), str(s["dir"] / "farmic16.wav")
    step = str(STEP)
    gst = ["gst-launch-1.0", "-q", "filesrc", f"location={f32}", "!", "wavparse", "!",
           "audioconvert", "!", "ladspa-quenbar-ladspa-so-quenbar-fdaf-1024", f"step-size={step}",
           "!", "audioconvert", "!", "audio/x-raw,format=F32LE", "!", "wavenc", "!", "filesink",
           f"location={out}"]
    return {
        "applyplugin": ["applyplugin", i16, out, ladspa, "quenbar_fdaf_1024", step, "0", "0"],
        "sox": ["sox", f32, "-c", "1", out, "ladspa", ladspa, "quenbar_fdaf_1024", step, "0", "0"],
        "gstreamer": gst,
        "lv2apply": ["lv2apply", "-i", f32, "-o", out, "-c", "step_size", step, "urn:quenbar:fdaf"],
        "lv2file-b1": ["lv2file", "-i", f32, "-o", out, "-p", f"step_size:{step}", "-b", "1",
                       "urn:quenbar:fdaf"],
        "lv2file-b7": ["lv2file", "-i", f32, "-o", out, "-p", f"step_size:{step}", "-b", "7",
                       "urn:quenbar:fdaf"],
        "lv2file-b64": ["lv2file", "-i", f32, "-o", out, "-p", f"step_size:{step}", "-b", "64",
                        "urn:quenbar:fdaf-1024"],
        "lv2file-b1000": ["lv2file", "-i", f32, "-o", out, "-p", f"step_size:{step}", "-b",
                          "1000", "urn:quenbar:fdaf"],
    }


def measured_latency(d, e, window=N, search=4 * N):
    """The lag at which the output starts to repeat the microphone: the first block (of
    `window` samples) runs with zero weights, so its error is the microphone itself."""
    scores = [np.dot(e[lag:lag + window], d[:window]) for lag in range(search)]
    return int(np.argmax(scores))


def assert_same_stream(host, kind, e, expected):
    """Bit for bit where the host hands floats through; to within its own rounding where it
    does not: a 16-bit file's step, and SoX's 32-bit integer samples between effects (2^-25
    at full scale, seen as up to one step of 2^-24 after the float file's rounding)."""
    if kind == "PCM_16":
        assert np.max(np.abs(e - expected)) <= 1.0 / 32768 + 1e-12
    elif host.startswith("sox"):
        assert np.max(np.abs(e - expected)) <= 2.0 ** -24
    else:
        np.testing.assert_array_equal(e.astype(np.float32), expected)


HOSTS = ["applyplugin", "sox", "gstreamer", "lv2apply", "lv2file-b1", "lv2file-b7",
         "lv2file-b64", "lv2file-b1000"]


@pytest.mark.parametrize("host", HOSTS)
def test_host_gives_the_adapters_error_stream_and_cancels_the_echo(scene, host):
    out = str(scene["dir"] / f"out-{host}.wav")
    command = host_commands(scene, out)[host]
    if shutil.which(command[0]) is None:
        pytest.fail(f"{command[0]} is not installed (tools/install-deps.sh installs it)")
    run(command, scene["env"])
    frames, rate = soundfile.read(out, dtype="float64", always_2d=True)
    kind = soundfile.info(out).subtype
    assert rate == RATE and frames.shape[1] == 1
    e, d, expected = frames[:, 0], scene["d"], scene["expected"]
    assert len(e) == len(d)
    assert_same_stream(host, kind, e, expected)

    latency = measured_latency(d, e)
    assert latency == scene["latency"] == N
    aligned = e[latency:]
    tail = slice(len(aligned) - LAST_SECONDS * RATE, len(aligned))
    erle = erle_db(d[:len(aligned)][tail], aligned[tail])
    print(f"\n{host}: latency measured {latency} (reported {scene['latency']}), "
          f"ERLE over the last {LAST_SECONDS} s {erle:.2f} dB")
    assert erle >= MIN_ERLE_DB


def test_sox_with_latency_compensation_ends_half_a_block_short(scene):
    """With -l SoX reads the "latency" control output and drops that many samples, so the
    output is aligned with the microphone; but at the end it feeds N samples of silence counted
    over both input channels, N/2 frames, so only N/2 of the N samples still in the plugin come
    out (SoX 14.4.2)."""
    out = str(scene["dir"] / "out-sox-l.wav")
    run(["sox", str(scene["dir"] / "farmic32.wav"), "-c", "1", out, "ladspa", "-l",
         scene["ladspa"], "quenbar_fdaf_1024", str(STEP), "0", "0"])
    e = soundfile.read(out, dtype="float64", always_2d=True)[0][:, 0]
    assert len(e) == len(scene["d"]) - N // 2
    assert measured_latency(scene["d"], e) == 0
    assert_same_stream("sox", "float32", e[:len(e) - N], scene["expected"][N:len(e)])


def test_sox_as_the_readme_gives_it_puts_out_the_whole_file_aligned(scene):
    """N frames of silence after the input push the last N samples out; trimming the first N
    aligns the error with the microphone: as long as the input, every sample the filter's."""
    out = str(scene["dir"] / "out-sox-whole.wav")
    run(["sox", str(scene["dir"] / "farmic32.wav"), "-c", "1", out, "pad", "0", f"{N}s",
         "ladspa", scene["ladspa"], "quenbar_fdaf_1024", str(STEP), "0", "0", "trim", f"{N}s"])
    e = soundfile.read(out, dtype="float64", always_2d=True)[0][:, 0]
    x, d = scene["x"], scene["d"]
    assert len(e) == len(d)
    silence = np.zeros(N)
    filt = quenbar.Fdaf(taps=N, mu=float(np.float32(STEP)), control="module")
    padded = filt.process(np.concatenate([x, silence]), np.concatenate([d, silence]))
    assert_same_stream("sox", "float32", e, padded[N:].astype(np.float32))


@pytest.mark.parametrize("delay", [0, 5])
def test_lv2file_takes_the_delay_it_is_given(scene, delay):
    """lilv connects the ports to null, activates, then connects the real buffers: the Delay
    control counts from the first run, so -p delay:5 gives the adapter's stream with delay 5
    (reading it at activation gave delay 0 whatever was asked)."""
    out = str(scene["dir"] / f"out-lv2file-delay{delay}.wav")
    run(["lv2file", "-i", str(scene["dir"] / "farmic32.wav"), "-o", out, "-p",
         f"step_size:{STEP}", "-p", f"delay:{delay}", "-b", "1000", "urn:quenbar:fdaf"],
        scene["env"])
    e = soundfile.read(out, dtype="float64", always_2d=True)[0][:, 0]
    filt = quenbar.Fdaf(taps=N, mu=float(np.float32(STEP)), delay=delay, control="module")
    expected = filt.process(scene["x"], scene["d"]).astype(np.float32)
    np.testing.assert_array_equal(e.astype(np.float32), expected)
    # Until the delay ends nothing adapts: blocks 0 .. delay come out as the microphone.
    np.testing.assert_array_equal(e[N:(delay + 2) * N].astype(np.float32),
                                  scene["d"][:(delay + 1) * N].astype(np.float32))


# The echo cancellers: the robust control in blocks of 256, at the host's sample rate.
AEC_BLOCK = 256
AEC_MIN_ERLE_DB = 20.0


def aec_commands(s, out, length):
    ladspa = s["ladspa"]
    f32, i16 = str(s["dir"] / "farmic32.wav"), str(s["dir"] / "farmic16.wav")
    step = str(STEP)
    label, uri = f"quenbar_aec_{length}", f"urn:quenbar:aec-{length}"
    gst = ["gst-launch-1.0", "-q", "filesrc", f"location={f32}", "!", "wavparse", "!",
           "audioconvert", "!", f"ladspa-quenbar-ladspa-so-quenbar-aec-{length}",
           f"step-size={step}", "!", "audioconvert", "!", "audio/x-raw,format=F32LE", "!",
           "wavenc", "!", "filesink", f"location={out}"]
    lv2file = ["lv2file", "-i", f32, "-o", out, "-p", f"step_size:{step}", "-b"]
    return {
        "applyplugin": ["applyplugin", i16, out, ladspa, label, step, "0", "0"],
        "sox": ["sox", f32, "-c", "1", out, "ladspa", ladspa, label, step, "0", "0"],
        "gstreamer": gst,
        "lv2apply": ["lv2apply", "-i", f32, "-o", out, "-c", "step_size", step, uri],
        "lv2file-b1": lv2file + ["1", uri],
        "lv2file-b7": lv2file + ["7", uri],
        "lv2file-b256": lv2file + ["256", uri],
        "lv2file-b1000": lv2file + ["1000", uri],
    }


@pytest.fixture(scope="session")
def aec_expected(scene):
    """What every host must put out for each echo canceller: the adapter on the scene's floats,
    the robust control in blocks of 256 at the file's rate."""
    expected = {}
    for length in (1024, 4096, 16384):
        filt = quenbar.Fdaf(taps=length, partition=AEC_BLOCK, mu=float(np.float32(STEP)),
                            control="robust", rate=RATE)
        assert filt.latency == AEC_BLOCK
        expected[length] = filt.process(scene["x"], scene["d"]).astype(np.float32)
    return expected


@pytest.mark.parametrize("host", HOSTS[:4] + ["lv2file-b1", "lv2file-b7", "lv2file-b256",
                                              "lv2file-b1000"])
def test_echo_canceller_in_every_host_and_block_size(scene, aec_expected, host):
    """quenbar_aec_1024 (urn:quenbar:aec-1024): the adapter's stream whatever the host's block
    size, latency measured = reported = 256, the echo cancelled."""
    out = str(scene["dir"] / f"out-aec-{host}.wav")
    command = aec_commands(scene, out, 1024)[host]
    if shutil.which(command[0]) is None:
        pytest.fail(f"{command[0]} is not installed (tools/install-deps.sh installs it)")
    run(command, scene["env"])
    frames, rate = soundfile.read(out, dtype="float64", always_2d=True)
    kind = soundfile.info(out).subtype
    assert rate == RATE and frames.shape[1] == 1
    e, d = frames[:, 0], scene["d"]
    assert len(e) == len(d)
    assert_same_stream(host, kind, e, aec_expected[1024])
    latency = measured_latency(d, e, window=AEC_BLOCK)
    aligned = e[latency:]
    tail = slice(len(aligned) - LAST_SECONDS * RATE, len(aligned))
    erle = erle_db(d[:len(aligned)][tail], aligned[tail])
    print(f"\n{host}: echo canceller latency measured {latency} (reported {AEC_BLOCK}), "
          f"ERLE over the last {LAST_SECONDS} s {erle:.2f} dB")
    assert latency == AEC_BLOCK
    assert erle >= AEC_MIN_ERLE_DB


@pytest.mark.parametrize("length", [4096, 16384])
def test_longer_echo_cancellers_keep_the_short_latency(scene, aec_expected, length):
    out = str(scene["dir"] / f"out-aec-{length}.wav")
    run(aec_commands(scene, out, length)["lv2file-b1000"], scene["env"])
    e = soundfile.read(out, dtype="float64", always_2d=True)[0][:, 0]
    np.testing.assert_array_equal(e.astype(np.float32), aec_expected[length])
    assert measured_latency(scene["d"], e, window=AEC_BLOCK) == AEC_BLOCK
    info = run(["lv2info", f"urn:quenbar:aec-{length}"], scene["env"]).stdout
    assert "Has latency:       yes, reported by port 6" in info
    assert f"{length} taps, latency {AEC_BLOCK}" in info


def test_lv2_hosts_see_the_latency_port(scene):
    info = run(["lv2info", "urn:quenbar:fdaf"], scene["env"]).stdout
    assert "Has latency:       yes, reported by port 6" in info


def test_gstreamer_registers_every_length(scene):
    listing = run(["gst-inspect-1.0", "ladspa"], scene["env"]).stdout
    for suffix in ["fdaf", "fdaf-256", "fdaf-1024", "fdaf-4096", "fdaf-16384", "fdaf-65536",
                   "aec-1024", "aec-4096", "aec-16384"]:
        assert f"ladspa-quenbar-ladspa-so-quenbar-{suffix}" in listing


def test_lv2_validate_accepts_the_bundle(plugins_dir):
    ttl = sorted(str(p) for p in (plugins_dir / "quenbar.lv2").glob("*.ttl"))
    assert len(ttl) == 2
    done = subprocess.run(["lv2_validate", *ttl], capture_output=True, text=True, timeout=120)
    report = done.stdout + done.stderr
    assert done.returncode == 0, report
    assert "Found 0 errors" in report, report
