"""Checks the icon family and writes the disabled variants of the command pictures."""
import re
from pathlib import Path

from palette import read_tsv

# Command pictures get a disabled variant: the family grey at 40 % opacity.
WITH_DISABLED = ("toolbar", "list", "player")
DISABLED_OPACITY = "0.4"
DISABLED_SUFFIX = "-disabled.svg"
# Pictures drawn on a grid of their own rather than the family's 24 x 24.
OWN_GRID = {"vornel.svg": "0 0 128 128", "drop-target.svg": "0 0 160 120"}

COLOUR = re.compile(r"#[0-9A-Fa-f]{6}\b")


def family_colours(icons_folder):
    return {cells[0]: cells[1].upper() for _, cells in read_tsv(Path(icons_folder) / "colours.tsv")}


def drawn_icons(icons_folder):
    """Every hand-drawn SVG below the folder (not the generated disabled variants), by relative path."""
    folder = Path(icons_folder)
    return sorted(p.relative_to(folder).as_posix() for p in folder.rglob("*.svg")
                  if not p.name.endswith(DISABLED_SUFFIX))


def disabled_variant(svg, grey):
    body = COLOUR.sub(grey, svg)
    body = re.sub(r"(<svg\b[^>]*>)", rf'\1<g opacity="{DISABLED_OPACITY}">', body, count=1)
    return body.replace("</svg>", "</g></svg>")


def build(icons_folder):
    """{relative path: content} of the generated disabled variants."""
    folder = Path(icons_folder)
    grey = family_colours(folder)["grey"]
    files = {}
    for rel in drawn_icons(folder):
        if rel.split("/")[0] in WITH_DISABLED:
            svg = (folder / rel).read_text(encoding="utf-8")
            files[rel[:-len(".svg")] + DISABLED_SUFFIX] = disabled_variant(svg, grey)
    return files


def lint(icons_folder):
    """Problems with the family rules: grid, stroke width and ends, colours outside the family."""
    folder = Path(icons_folder)
    family = set(family_colours(folder).values()) | {"#FFFFFF"}
    problems = []
    for rel in drawn_icons(folder):
        svg = (folder / rel).read_text(encoding="utf-8")
        grid = OWN_GRID.get(rel, "0 0 24 24")
        if f'viewBox="{grid}"' not in svg:
            problems.append(f"{rel}: viewBox is not {grid}")
        if rel not in OWN_GRID:
            widths = set(re.findall(r'stroke-width="([^"]+)"', svg))
            if widths != {"2"}:
                problems.append(f"{rel}: stroke widths {sorted(widths)}, the family draws 2 px")
            for attribute in ('stroke-linecap="round"', 'stroke-linejoin="round"'):
                if attribute not in svg:
                    problems.append(f"{rel}: no {attribute}")
        if rel != "vornel.svg":
            outside = {c.upper() for c in COLOUR.findall(svg)} - family
            if outside:
                problems.append(f"{rel}: colours outside the family {sorted(outside)}")
        if "<text" in svg and 'font-family="' not in svg:
            problems.append(f"{rel}: text without a font family")
    return problems
