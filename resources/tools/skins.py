"""Writes skin<N>.qss from a template and the skin's palette, and the small glyph pictures they use."""
import re
from pathlib import Path

PLACEHOLDER = re.compile(r"@([^@\s]+)@")

# Glyphs drawn in one colour on a 16 x 16 grid; the style sheets point at them by shape and colour.
GLYPHS = {
    "check": '<path d="M3.5 8.5l3 3 6-7"/>',
    "arrow-down": '<path d="M4 6l4 4 4-4"/>',
    "arrow-up": '<path d="M4 10l4-4 4 4"/>',
    "arrow-right": '<path d="M6 4l4 4-4 4"/>',
}

# Every widget class the window uses; each must appear in a selector of a full skin.
STYLED_CLASSES = [
    "QMainWindow", "QMenuBar", "QMenu", "QToolBar", "QToolButton", "QPushButton", "QTreeView", "QTableView",
    "QHeaderView", "QComboBox", "QAbstractItemView", "QLineEdit", "QGroupBox", "QSlider", "QCheckBox",
    "QRadioButton", "QLabel", "QProgressBar", "QToolTip", "QMessageBox", "QDialog", "QProgressDialog",
    "QScrollBar",
]

# What Qt's style sheets understand: anything else is silently ignored by Qt, so catch typos here.
PROPERTIES = set("""
alternate-background-color background background-color background-image background-repeat background-position
background-attachment background-clip background-origin border border-top border-right border-bottom
border-left border-color border-top-color border-right-color border-bottom-color border-left-color
border-image border-radius border-top-left-radius border-top-right-radius border-bottom-right-radius
border-bottom-left-radius border-style border-top-style border-right-style border-bottom-style
border-left-style border-width border-top-width border-right-width border-bottom-width border-left-width
bottom color font font-family font-size font-style font-weight gridline-color height icon icon-size image
image-position left margin margin-top margin-right margin-bottom margin-left max-height max-width min-height
min-width opacity outline padding padding-top padding-right padding-bottom padding-left position right
selection-background-color selection-color show-decoration-selected spacing subcontrol-origin
subcontrol-position text-align text-decoration top width
""".split())
PSEUDO_STATES = set("""
active adjoins-item alternate bottom checked closable closed default disabled editable edit-focus enabled
exclusive first flat floatable focus has-children has-siblings horizontal hover indeterminate last left
maximized middle minimized movable no-frame non-exclusive off on only-one open next-selected pressed
previous-selected read-only right selected top unchecked vertical window
""".split())
SUBCONTROLS = set("""
add-line add-page branch chunk close-button corner down-arrow down-button drop-down float-button groove
indicator handle icon item left-arrow left-corner menu-arrow menu-button menu-indicator right-arrow pane
right-corner scroller section separator sub-line sub-page tab tab-bar tear tearoff text title up-arrow
up-button
""".split())


def glyph_name(shape, colour):
    return f"{shape}-{colour[1:].lower()}.svg"


def glyph_svg(shape, colour):
    return ('<svg xmlns="http://www.w3.org/2000/svg" width="16" height="16" viewBox="0 0 16 16" fill="none" '
            f'stroke="{colour}" stroke-width="2" stroke-linecap="round" stroke-linejoin="round">'
            f'{GLYPHS[shape]}</svg>\n')


def _numbers(skin):
    return {role: int(v) for role, v in skin.values.items() if v.isdigit()}


def render(template, skin, template_name):
    """The style sheet text of one skin and the (shape, colour) glyphs it needs."""
    glyphs = set()

    def substitute(match):
        key = match.group(1)
        if key.startswith("="):
            value = eval(key[1:], {"__builtins__": {}, "max": max, "min": min}, _numbers(skin))
            return str(int(value))
        if key.startswith("glyph:"):
            _, shape, role = key.split(":")
            if shape not in GLYPHS:
                raise ValueError(f"{template_name}: unknown glyph {shape}")
            colour = skin.values[role]
            glyphs.add((shape, colour))
            return ":/skins/glyphs/" + glyph_name(shape, colour)
        if key not in skin.values:
            raise ValueError(f"{template_name}: unknown role @{key}@")
        return skin.values[key]

    body = PLACEHOLDER.sub(substitute, template)
    header = (f"/* Vornel skin {skin.index}: {skin.name} ({skin.description}).\n"
              f"   Written by resources/tools/generate.py from skins.tsv, palette.tsv and {template_name}:\n"
              f"   change those and run it again, not this file. */\n\n")
    return header + body, glyphs


def _strip_comments(text):
    return re.sub(r"/\*.*?\*/", "", text, flags=re.S)


def lint(text, name, full):
    """Problems Qt would not report: unknown properties, pseudo-states, sub-controls, unstyled classes."""
    problems = []
    text = _strip_comments(text)
    if text.count("{") != text.count("}"):
        problems.append(f"{name}: unbalanced braces")
    for selectors, body in re.findall(r"([^{}]+)\{([^{}]*)\}", text):
        for declaration in filter(str.strip, body.split(";")):
            if ":" not in declaration:
                problems.append(f"{name}: no ':' in {declaration.strip()!r}")
                continue
            prop = declaration.split(":", 1)[0].strip()
            if prop not in PROPERTIES:
                problems.append(f"{name}: unknown property {prop!r}")
        for selector in selectors.split(","):
            for sub in re.findall(r"::([\w-]+)", selector):
                if sub not in SUBCONTROLS:
                    problems.append(f"{name}: unknown sub-control {sub!r}")
            for state in re.findall(r"(?<!:):!?([\w-]+)", selector):
                if state not in PSEUDO_STATES:
                    problems.append(f"{name}: unknown pseudo-state {state!r}")
    if full:
        used = set(re.findall(r"\bQ[A-Za-z]+\b", text))
        problems += [f"{name}: no rule for {cls}" for cls in STYLED_CLASSES if cls not in used]
    return problems


def build(skins_folder, skins):
    """{relative path: content} of every file the skins consist of."""
    folder = Path(skins_folder)
    files = {}
    glyphs = set()
    for skin in skins:
        template = (folder / skin.template).read_text(encoding="utf-8")
        text, needed = render(template, skin, skin.template)
        files[f"skin{skin.index}.qss"] = text
        glyphs |= needed
    for shape, colour in sorted(glyphs):
        files["glyphs/" + glyph_name(shape, colour)] = glyph_svg(shape, colour)
    return files
