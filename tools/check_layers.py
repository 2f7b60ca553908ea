#!/usr/bin/env python3
"""Fails when a file under src/ includes a header of a layer above its own.

The layers, bottom up (a folder may include its own headers and those of any
layer below it; folders on the same level never include each other):

  text
  platform           the interfaces of the system underneath
  posix, windows     their implementations
  rules
  rewrite, statements
  convert
  state              what the front ends keep beside the outputs
  interactive, batch
  lsp                the language server: a front end over the batch layers
                     (their configuration, conversion and state rules), which
                     the batch front end never sees; interactive stays apart
  main.cc

The batch front end stands in sub-layers of its own, folders of batch/, each
of which may include its own headers, those of the sub-layers below it and
those of the layers below batch:

  core               file results, summary counts, diagnostics, spill buffers
  config             options, configuration, settings, discovery
  collect            what watches a conversion: diagnostics, diff, work items
  state              what a run keeps beside the outputs; merges
  job                one file converted and decided; the runner
  report             printed results, progress, JSON, SARIF, work listings
  site               the review site (it shows what the reports list)
  cli                the command line and the run

Nothing outside posix and windows includes their headers: everything above
the platform layer sees only the interfaces in platform/. Nor does anything
outside them include a header of the system underneath (<unistd.h>,
<windows.h>, <getopt.h>, ...) or test which system it is built for
(_WIN32, __MINGW32__, __linux__, ...): where the systems differ, the
platform layer or the build decides.
"""
import pathlib
import re
import sys

LEVELS = {
    "text": 0,
    "platform": 1,
    "posix": 2, "windows": 2,
    "rules": 3,
    "rewrite": 4, "statements": 4,
    "convert": 5,
    "state": 6,
    "interactive": 7, "batch": 7,
    "lsp": 8,
    "main.cc": 9,
}
BATCH_LEVELS = {
    "core": 0, "config": 1, "collect": 2, "state": 3, "job": 4,
    "report": 5, "site": 6, "cli": 7,
}
IMPLEMENTATIONS = {"posix", "windows"}
# Layers that never include each other although one stands above the other.
APART = {("lsp", "interactive")}
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.MULTILINE)
SYSTEM_INCLUDE = re.compile(
    r'^\s*#\s*include\s+<((?:sys|linux|asm)/[^>]+|unistd\.h|fcntl\.h|dirent\.h|dlfcn\.h|'
    r'getopt\.h|pthread\.h|signal\.h|termios\.h|pty\.h|windows\.h|io\.h|winbase\.h)>')
SYSTEM_TEST = re.compile(r'^\s*#\s*(?:if|ifdef|ifndef|elif).*\b(_WIN32|_WIN64|__MINGW32__|__MINGW64__|'
                         r'__linux__|__APPLE__|__unix__)\b')


def layer_of(path: pathlib.Path, src: pathlib.Path) -> str:
    parts = path.relative_to(src).parts
    return parts[0]


def batch_fault(path: pathlib.Path, src: pathlib.Path, target: str):
    """What is wrong with an include by a file of batch/ of `target` in batch/."""
    parts = path.relative_to(src).parts
    if len(parts) < 3 or parts[1] not in BATCH_LEVELS:
        return "every file of batch/ stands in one of its sub-layers " + ", ".join(BATCH_LEVELS)
    own = parts[1]
    below = target.split("/")
    if len(below) < 3 or below[1] not in BATCH_LEVELS:
        return "not a header of a sub-layer of batch"
    if below[1] != own and BATCH_LEVELS[below[1]] >= BATCH_LEVELS[own]:
        return f"batch/{below[1]} is not below batch/{own}"
    return None


def main() -> int:
    root = pathlib.Path(__file__).resolve().parent.parent
    src = root / "src"
    faults = []
    for path in sorted(src.rglob("*")):
        if path.suffix not in (".h", ".cc", ".in") or not path.is_file():
            continue
        own = layer_of(path, src)
        if own == "batch" and batch_fault(path, src, "batch/core/x.h") is not None:
            faults.append(f"{path.relative_to(root)}: {batch_fault(path, src, 'batch/core/x.h')}")
            continue
        if own not in LEVELS:
            faults.append(f"{path.relative_to(root)}: folder {own!r} is not a known layer")
            continue
        for number, line in enumerate(path.read_text(errors="replace").splitlines(), 1):
            if own not in IMPLEMENTATIONS:
                system = SYSTEM_INCLUDE.match(line) or SYSTEM_TEST.match(line)
                if system:
                    faults.append(f"{path.relative_to(root)}:{number}: {system.group(1)} belongs "
                                  "in posix/ or windows/ (or the build)")
                    continue
            match = INCLUDE.match(line)
            if not match:
                continue
            target = match.group(1).split("/")[0]
            where = f"{path.relative_to(root)}:{number}: includes {match.group(1)}"
            if target not in LEVELS:
                faults.append(f"{where}: not a header of a layer")
            elif target == own == "batch":
                fault = batch_fault(path, src, match.group(1))
                if fault:
                    faults.append(f"{where}: {fault}")
            elif target == own:
                continue
            elif target in IMPLEMENTATIONS:
                faults.append(f"{where}: only {target}/ itself sees its headers; use platform/")
            elif (own, target) in APART:
                faults.append(f"{where}: {own} and {target} stay apart")
            elif LEVELS[target] >= LEVELS[own]:
                faults.append(f"{where}: {target} is not below {own}")
    for fault in faults:
        print(fault, file=sys.stderr)
    if faults:
        print(f"check_layers: {len(faults)} include(s) break the layering", file=sys.stderr)
        return 1
    print("check_layers: every include points down")
    return 0


if __name__ == "__main__":
    sys.exit(main())
