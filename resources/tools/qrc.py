"""resources/vornel.qrc: every icon and skin file, each under its own path (":/icons/...", ":/skins/...")."""
from pathlib import Path


def build(resources_folder, generated):
    """The qrc text over the files on disk plus the generated ones (paths relative to resources/)."""
    folder = Path(resources_folder)
    paths = set(generated)
    for pattern in ("icons/**/*.svg", "skins/*.tsv"):
        paths |= {p.relative_to(folder).as_posix() for p in folder.glob(pattern)}
    paths = sorted(p for p in paths if p.startswith(("icons/", "skins/")) and not p.endswith(".qss.in"))
    lines = ['<!DOCTYPE RCC>', '<!-- Written by resources/tools/generate.py: run it again after adding a picture. -->',
             '<RCC version="1.0">', '<qresource prefix="/">']
    lines += [f"    <file>{p}</file>" for p in paths]
    lines += ['</qresource>', '</RCC>', '']
    return "\n".join(lines)
