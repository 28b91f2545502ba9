"""The skins as data: skins.tsv (chooser entries), palette.tsv (roles by skin), checks.tsv (contrast rules)."""
from dataclasses import dataclass, field
from pathlib import Path

from colour import contrast, is_colour

SKIN_COUNT = 11


def read_tsv(path):
    """Rows of a tab-separated file without its comment lines."""
    rows = []
    for number, line in enumerate(Path(path).read_text(encoding="utf-8").splitlines(), 1):
        if line.strip() and not line.startswith("#"):
            rows.append((number, line.split("\t")))
    return rows


@dataclass
class Skin:
    index: int
    name: str
    description: str
    template: str
    values: dict = field(default_factory=dict)  # role -> "#RRGGBB" or a number as text


def _resolve(role, raw, where):
    seen = [role]
    while raw[role].startswith("="):
        role = raw[role][1:]
        if role not in raw or role in seen:
            raise ValueError(f"{where}: bad reference ={role}")
        seen.append(role)
    return raw[role]


def load_skins(folder):
    folder = Path(folder)
    skins = []
    for number, cells in read_tsv(folder / "skins.tsv"):
        if len(cells) != 4:
            raise ValueError(f"skins.tsv:{number}: expected index, name, description, template")
        skins.append(Skin(int(cells[0]), cells[1], cells[2], cells[3]))
    if [s.index for s in skins] != list(range(SKIN_COUNT)):
        raise ValueError(f"skins.tsv must list the skins 0..{SKIN_COUNT - 1} in order")

    raw = [dict() for _ in skins]
    for number, cells in read_tsv(folder / "palette.tsv"):
        if len(cells) != SKIN_COUNT + 2:
            raise ValueError(f"palette.tsv:{number}: expected a role, {SKIN_COUNT} values and a note")
        for i, value in enumerate(cells[1:1 + SKIN_COUNT]):
            raw[i][cells[0]] = value
    for skin, values in zip(skins, raw):
        for role in values:
            value = _resolve(role, values, f"palette.tsv, skin {skin.index}, {role}")
            if not (is_colour(value) or value.isdigit()):
                raise ValueError(f"palette.tsv, skin {skin.index}, {role}: {value!r} is neither #RRGGBB nor a number")
            skin.values[role] = value.upper() if is_colour(value) else value
    return skins


@dataclass
class Check:
    foreground: str
    backgrounds: list
    minimum: float


def load_checks(folder):
    return [Check(c[0], c[1].split(), float(c[2])) for _, c in read_tsv(Path(folder) / "checks.tsv")]


@dataclass
class Result:
    skin: int
    foreground: str
    fg_colour: str
    background: str
    bg_colour: str
    ratio: float
    minimum: float

    @property
    def ok(self):
        return self.ratio >= self.minimum


def contrast_results(skins, checks, icon_colours):
    """Every (skin, foreground, background) pair the checks name, with its ratio."""
    results = []
    for skin in skins:
        for check in checks:
            if check.foreground == "icons":
                foregrounds = [(f"icon {c}", c) for c in sorted(icon_colours)]
            else:
                foregrounds = [(check.foreground, skin.values[check.foreground])]
            for name, fg in foregrounds:
                for bg_role in check.backgrounds:
                    bg = skin.values[bg_role]
                    results.append(Result(skin.index, name, fg, bg_role, bg, contrast(fg, bg), check.minimum))
    return results
