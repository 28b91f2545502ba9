"""sRGB colours as "#RRGGBB" text: relative luminance and contrast ratio as WCAG 2 defines them."""
import re

HEX = re.compile(r"^#[0-9A-Fa-f]{6}$")


def is_colour(text):
    return bool(HEX.match(text))


def rgb(colour):
    if not is_colour(colour):
        raise ValueError(f"not a #RRGGBB colour: {colour!r}")
    return tuple(int(colour[i:i + 2], 16) for i in (1, 3, 5))


def _linear(channel):
    c = channel / 255
    return c / 12.92 if c <= 0.04045 else ((c + 0.055) / 1.055) ** 2.4


def luminance(colour):
    r, g, b = (_linear(c) for c in rgb(colour))
    return 0.2126 * r + 0.7152 * g + 0.0722 * b


def contrast(a, b):
    la, lb = sorted((luminance(a), luminance(b)), reverse=True)
    return (la + 0.05) / (lb + 0.05)


def mix(colour, over, opacity):
    """colour painted with the given opacity over another colour."""
    return "#" + "".join(f"{round(opacity * a + (1 - opacity) * b):02X}" for a, b in zip(rgb(colour), rgb(over)))
