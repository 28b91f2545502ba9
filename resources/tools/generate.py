#!/usr/bin/env python3
"""Writes Vornel's generated resources from their data, or checks them.

  generate.py            write skins/skin<N>.qss, skins/glyphs/, the disabled icon variants,
                         sounds/ring001.wav and vornel.qrc
  generate.py --check    fail when a written file is out of date, a skin misses a contrast rule or a
                         style sheet or icon breaks a family rule
  generate.py --report   print every skin's contrast figures
"""
import argparse
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))

import chime  # noqa: E402
import icons  # noqa: E402
import palette  # noqa: E402
import qrc  # noqa: E402
import skins as skin_sheets  # noqa: E402

RESOURCES = Path(__file__).resolve().parent.parent
CHIME = "sounds/ring001.wav"


def generated_files():
    """{path relative to resources/: text or bytes}."""
    skins = palette.load_skins(RESOURCES / "skins")
    files = {f"skins/{k}": v for k, v in skin_sheets.build(RESOURCES / "skins", skins).items()}
    files.update({f"icons/{k}": v for k, v in icons.build(RESOURCES / "icons").items()})
    files[CHIME] = chime.wav_bytes()
    files["vornel.qrc"] = qrc.build(RESOURCES, files)
    return files


def stale_files(files):
    """Generated-looking files on disk that the generator no longer writes."""
    on_disk = {p.relative_to(RESOURCES).as_posix() for p in (RESOURCES / "skins/glyphs").glob("*.svg")}
    on_disk |= {p.relative_to(RESOURCES).as_posix() for p in (RESOURCES / "skins").glob("skin*.qss")}
    on_disk |= {p.relative_to(RESOURCES).as_posix()
                for p in (RESOURCES / "icons").rglob("*" + icons.DISABLED_SUFFIX)}
    return sorted(on_disk - set(files))


def write(files):
    for rel, content in files.items():
        path = RESOURCES / rel
        path.parent.mkdir(parents=True, exist_ok=True)
        if isinstance(content, bytes):
            path.write_bytes(content)
        else:
            path.write_text(content, encoding="utf-8")
    for rel in stale_files(files):
        (RESOURCES / rel).unlink()
        print(f"removed {rel}")
    print(f"wrote {len(files)} files below {RESOURCES}")


def out_of_date(files):
    problems = []
    for rel, content in files.items():
        path = RESOURCES / rel
        if not path.exists():
            problems.append(f"{rel}: missing (run resources/tools/generate.py)")
        elif rel == CHIME:
            if not chime.same_sound(path.read_bytes(), content):
                problems.append(f"{rel}: differs from what chime.py makes")
        elif path.read_text(encoding="utf-8") != content:
            problems.append(f"{rel}: out of date (run resources/tools/generate.py)")
    problems += [f"{rel}: no longer generated" for rel in stale_files(files)]
    return problems


def contrast_results():
    skins = palette.load_skins(RESOURCES / "skins")
    checks = palette.load_checks(RESOURCES / "skins")
    strokes = icons.family_colours(RESOURCES / "icons").values()
    return skins, palette.contrast_results(skins, checks, strokes)


def check():
    files = generated_files()
    problems = out_of_date(files)
    skins, results = contrast_results()
    problems += [f"skin {r.skin}: {r.foreground} {r.fg_colour} on {r.background} {r.bg_colour} is "
                 f"{r.ratio:.2f}:1, needs {r.minimum:g}:1" for r in results if not r.ok]
    for skin in skins:
        text = files[f"skins/skin{skin.index}.qss"]
        problems += skin_sheets.lint(text, f"skin{skin.index}.qss", full=skin.template == "skin.qss.in")
    problems += icons.lint(RESOURCES / "icons")
    for problem in problems:
        print(problem)
    print(f"{len(results)} contrast pairs in {len(skins)} skins, {len(files)} generated files: "
          f"{len(problems)} problems")
    return 1 if problems else 0


def report():
    skins, results = contrast_results()
    for skin in skins:
        mine = [r for r in results if r.skin == skin.index]
        text = [r for r in mine if r.minimum >= 4.5]
        marks = [r for r in mine if r.minimum < 4.5 and not r.foreground.startswith("icon")]
        icon = [r for r in mine if r.foreground.startswith("icon")]
        worst = min(text, key=lambda r: r.ratio)
        body = next(r for r in mine if r.foreground == "text" and r.background == "window")
        print(f"{skin.index:2} {skin.name}\ttext/window {body.ratio:5.2f}  lowest text {worst.ratio:5.2f} "
              f"({worst.foreground} on {worst.background})  lowest mark {min(r.ratio for r in marks):4.2f}  "
              f"lowest icon {min(r.ratio for r in icon):4.2f}")
    return 0


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--check", action="store_true")
    parser.add_argument("--report", action="store_true")
    args = parser.parse_args()
    if args.check:
        return check()
    if args.report:
        return report()
    write(generated_files())
    return 0


if __name__ == "__main__":
    sys.exit(main())
