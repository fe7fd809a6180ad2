"""WAV files for the tests: 16-bit PCM, 32- and 64-bit float, read back as float64 frames."""
import struct

import numpy as np

_KINDS = {"int16": (1, 16), "float32": (3, 32), "float64": (3, 64)}


def write(path, frames, rate, kind):
    """frames: (n,) or (n, channels) floats in [-1, 1]."""
    frames = np.asarray(frames, dtype=np.float64)
    if frames.ndim == 1:
        frames = frames[:, None]
    tag, bits = _KINDS[kind]
    if kind == "int16":
        data = np.clip(np.round(frames * 32768.0), -32768, 32767).astype("<i2")
    else:
        data = frames.astype("<f4" if bits == 32 else "<f8")
    payload = data.tobytes()
    channels = frames.shape[1]
    block = channels * bits // 8
    fmt = struct.pack("<HHIIHH", tag, channels, rate, rate * block, block, bits)
    if tag == 3:
        fmt += struct.pack("<H", 0)  # cbSize: a non-PCM format has it
    chunks = b"fmt " + struct.pack("<I", len(fmt)) + fmt
    if tag == 3:
        chunks += b"fact" + struct.pack("<II", 4, frames.shape[0])
    chunks += b"data" + struct.pack("<I", len(payload)) + payload
    with open(path, "wb") as out:
        out.write(b"RIFF" + struct.pack("<I", 4 + len(chunks)) + b"WAVE" + chunks)


def read(path):
    """(frames as float64 of shape (n, channels), rate, kind)."""
    with open(path, "rb") as f:
        raw = f.read()
    if raw[:4] != b"RIFF" or raw[8:12] != b"WAVE":
        raise ValueError(f"{path}: not a WAV file")
    pos, fmt, data = 12, None, None
    while pos + 8 <= len(raw):
        cid, size = raw[pos:pos + 4], struct.unpack("<I", raw[pos + 4:pos + 8])[0]
        body = raw[pos + 8:pos + 8 + size]
        if cid == b"fmt ":
            fmt = body
        elif cid == b"data":
            data = body
        pos += 8 + size + (size & 1)
    tag, channels, rate, _, _, bits = struct.unpack("<HHIIHH", fmt[:16])
    if tag == 0xFFFE:  # extensible: the real tag opens the sub-format
        tag = struct.unpack("<H", fmt[24:26])[0]
    kinds = {(1, 16): ("<i2", "int16"), (3, 32): ("<f4", "float32"), (3, 64): ("<f8", "float64")}
    dtype, kind = kinds[(tag, bits)]
    usable = len(data) - len(data) % (channels * bits // 8)
    values = np.frombuffer(data[:usable], dtype=dtype).astype(np.float64)
    if kind == "int16":
        values /= 32768.0
    return values.reshape(-1, channels), rate, kind
