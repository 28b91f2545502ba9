"""sounds/ring001.wav: the chime played when a run ends. Two bell-like notes, a fifth apart, 0.6 s."""
import io
import math
import struct
import wave

RATE = 22050
SECONDS = 0.6
PEAK = 0.7  # about -3 dBFS
# (start in s, frequency in Hz, loudness): A5 then E6.
NOTES = [(0.0, 880.0, 1.0), (0.11, 1318.5, 0.8)]
# Partials of each note as (frequency ratio, loudness, decay time constant in s); the 2.76 overtone gives
# the bell colour and fades first.
PARTIALS = [(1.0, 1.0, 0.20), (2.0, 0.25, 0.12), (2.76, 0.12, 0.06)]
ATTACK = 0.004
FADE_OUT = 0.05


def samples():
    count = int(RATE * SECONDS)
    raw = []
    for n in range(count):
        t = n / RATE
        value = 0.0
        for start, frequency, loudness in NOTES:
            local = t - start
            if local < 0:
                continue
            attack = min(1.0, local / ATTACK)
            for ratio, weight, decay in PARTIALS:
                value += (loudness * weight * attack * math.exp(-local / decay)
                          * math.sin(2 * math.pi * frequency * ratio * local))
        tail = (count - 1 - n) / RATE
        if tail < FADE_OUT:
            value *= tail / FADE_OUT  # reach silence exactly: no click at the end
        raw.append(value)
    scale = PEAK / max(abs(v) for v in raw)
    return [round(v * scale * 32767) for v in raw]


def wav_bytes():
    buffer = io.BytesIO()
    with wave.open(buffer, "wb") as out:
        out.setnchannels(1)
        out.setsampwidth(2)
        out.setframerate(RATE)
        out.writeframes(struct.pack(f"<{int(RATE * SECONDS)}h", *samples()))
    return buffer.getvalue()


def same_sound(a, b):
    """True when two files differ at most by one step per sample (the maths library's last bits)."""
    if len(a) != len(b) or a[:44] != b[:44]:
        return False
    count = (len(a) - 44) // 2
    sa = struct.unpack(f"<{count}h", a[44:])
    sb = struct.unpack(f"<{count}h", b[44:])
    return all(abs(x - y) <= 1 for x, y in zip(sa, sb))
