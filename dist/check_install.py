#!/usr/bin/env python3
"""Checks what a build directory installs, and the Debian package made from it.

usage: check_install.py installed_files|validators|package --build-dir DIR --cmake CMAKE
                        --cpack CPACK --version VERSION --window 0|1

installed_files  installs into a scratch DESTDIR with --prefix /usr and compares the exact
                 list of files, their modes, and that --strip strips the program
validators       desktop-file-validate, appstreamcli validate --no-net, man --warnings,
                 and the icons' sizes and picture, on the installed files
package          cpack -G DEB: its control fields, its files unpacked with dpkg -x into a
                 scratch root, the unpacked program's --version, and lintian's errors

Exit status 77 (skipped) when a checker it needs is not installed.
"""
import argparse
import os
import pathlib
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import zlib

SKIPPED = 77
APP_ID = "io.github.brivantelo.Brivantelo"
ICON_SIZES = (16, 32, 48, 64, 128, 256)


def expected_files(window):
    files = {
        "usr/games/brivantelo",
        "usr/share/man/man6/brivantelo.6.gz",
        f"usr/share/applications/{APP_ID}.Terminal.desktop",
        f"usr/share/metainfo/{APP_ID}.metainfo.xml",
        "usr/share/doc/brivantelo/README.md",
        "usr/share/doc/brivantelo/LICENSE",
        "usr/share/doc/brivantelo/copyright",
        "usr/share/doc/brivantelo/changelog.gz",
    }
    files |= {f"usr/share/icons/hicolor/{n}x{n}/apps/{APP_ID}.png" for n in ICON_SIZES}
    if window:
        files.add(f"usr/share/applications/{APP_ID}.desktop")
    return files


def run(command, **kwargs):
    """Runs a command, failing the check with its output when it fails."""
    result = subprocess.run(command, capture_output=True, text=True, **kwargs)
    if result.returncode != 0:
        fail(f"{' '.join(map(str, command))} exited with {result.returncode}:\n"
             f"{result.stdout}{result.stderr}")
    return result


def fail(message):
    print(f"FAILED: {message}")
    sys.exit(1)


def files_under(root):
    return {str(p.relative_to(root)) for p in root.rglob("*") if not p.is_dir()}


def install(args, destdir, *extra):
    env = dict(os.environ, DESTDIR=str(destdir))
    run([args.cmake, "--install", args.build_dir, "--prefix", "/usr", *extra], env=env)


def need(*tools):
    missing = [tool for tool in tools if shutil.which(tool) is None]
    if missing:
        print(f"skipped: {', '.join(missing)} not installed")
        sys.exit(SKIPPED)


def has_symbol_table(path):
    sections = run(["readelf", "--section-headers", "--wide", path]).stdout
    return " .symtab " in sections


def check_installed_files(args, scratch):
    root = scratch / "root"
    install(args, root)
    found = files_under(root)
    wanted = expected_files(args.window)
    if found != wanted:
        fail("installed files differ\n  missing: "
             f"{sorted(wanted - found)}\n  unexpected: {sorted(found - wanted)}")
    for name in sorted(found):
        mode = (root / name).stat().st_mode & 0o777
        want = 0o755 if name == "usr/games/brivantelo" else 0o644
        if mode != want:
            fail(f"{name} has mode {mode:o}, not {want:o}")
    print("installed:\n  " + "\n  ".join(sorted(found)))

    need("readelf")
    stripped = scratch / "stripped"
    install(args, stripped, "--strip")
    if files_under(stripped) != wanted:
        fail("--strip installs other files")
    if has_symbol_table(stripped / "usr/games/brivantelo"):
        fail("--strip left the program's symbol table in place")
    print("--strip: the program has no symbol table")


def png_size(path):
    header = path.read_bytes()[:24]
    if header[:8] != b"\x89PNG\r\n\x1a\n" or header[12:16] != b"IHDR":
        fail(f"{path} is not a PNG")
    return struct.unpack(">II", header[16:24])


def png_pixels(path):
    """The pixels of an 8-bit RGB PNG as 0xRRGGBB, row by row."""
    data = path.read_bytes()
    width, height = png_size(path)
    position, idat = 8, b""
    while position < len(data):
        length, kind = struct.unpack(">I4s", data[position:position + 8])
        if kind == b"IHDR" and data[position + 16:position + 18] != b"\x08\x02":
            fail(f"{path} is not 8-bit RGB")
        if kind == b"IDAT":
            idat += data[position + 8:position + 8 + length]
        position += 12 + length
    raw = zlib.decompress(idat)
    stride = width * 3
    rows, previous = [], bytearray(stride)
    for y in range(height):
        start = y * (stride + 1)
        kind, row = raw[start], bytearray(raw[start + 1:start + 1 + stride])
        for i in range(stride):
            left = row[i - 3] if i >= 3 else 0
            up = previous[i]
            corner = previous[i - 3] if i >= 3 else 0
            if kind == 1:
                row[i] = (row[i] + left) & 0xFF
            elif kind == 2:
                row[i] = (row[i] + up) & 0xFF
            elif kind == 3:
                row[i] = (row[i] + (left + up) // 2) & 0xFF
            elif kind == 4:
                estimate = left + up - corner
                nearest = min((abs(estimate - left), 0, left), (abs(estimate - up), 1, up),
                              (abs(estimate - corner), 2, corner))[2]
                row[i] = (row[i] + nearest) & 0xFF
        rows.append(row)
        previous = row
    return [(r[i] << 16) | (r[i + 1] << 8) | r[i + 2] for r in rows for i in range(0, stride, 3)]


def check_icon_picture(share, build_dir, window):
    """The icon is the horse sprite (33 red pixels) over a green lane line on the light green
    field, the same picture at every size, and the window shows the same pixels."""
    small = png_pixels(share / f"icons/hicolor/16x16/apps/{APP_ID}.png")
    colours = {colour: small.count(colour) for colour in set(small)}
    if colours != {0xAA0000: 33, 0x00AA00: 16, 0x55FF55: 256 - 33 - 16}:
        fail(f"the 16 px icon's colours are {colours}")
    for size in ICON_SIZES:
        pixels = png_pixels(share / f"icons/hicolor/{size}x{size}/apps/{APP_ID}.png")
        scale = size // 16
        if any(pixels[y * size + x] != small[(y // scale) * 16 + x // scale]
               for y in range(size) for x in range(size)):
            fail(f"the {size} px icon is not the 16 px one scaled up")
    if window:
        source = (build_dir / "window/window_icon_generated.cpp").read_text(encoding="utf-8")
        words = [int(word, 16) & 0xFFFFFF for word in re.findall(r"0x([0-9A-F]{8}),", source)]
        if words != png_pixels(share / f"icons/hicolor/64x64/apps/{APP_ID}.png"):
            fail("the window's icon differs from the installed 64 px icon")


def check_validators(args, scratch):
    need("desktop-file-validate", "appstreamcli", "man")
    root = scratch / "root"
    install(args, root)
    share = root / "usr/share"

    for desktop in sorted((share / "applications").glob("*.desktop")):
        result = run(["desktop-file-validate", desktop])
        if result.stdout.strip():
            fail(f"desktop-file-validate on {desktop.name}:\n{result.stdout}")
        print(f"desktop-file-validate: {desktop.name} passes")

    metainfo = share / f"metainfo/{APP_ID}.metainfo.xml"
    run(["appstreamcli", "validate", "--no-net", "--explain", metainfo])
    if f'version="{args.version}"' not in metainfo.read_text(encoding="utf-8"):
        fail(f"the metadata names no release {args.version}")
    print("appstreamcli validate --no-net: passes")

    page = share / "man/man6/brivantelo.6.gz"
    env = dict(os.environ, LC_ALL="C.UTF-8", MANWIDTH="80", MAN_KEEP_FORMATTING="")
    result = subprocess.run(["man", "--warnings", "-E", "UTF-8", "-l", page],
                            capture_output=True, text=True, env=env)
    if result.returncode != 0 or result.stderr.strip():
        fail(f"man --warnings -l:\n{result.stderr}")
    text = result.stdout
    for heading in ("NAME", "SYNOPSIS", "DESCRIPTION", "OPTIONS", "KEYS", "FRONT ENDS",
                    "ENVIRONMENT", "EXIT STATUS", "COPYRIGHT"):
        if f"\n{heading}\n" not in text:
            fail(f"the manual page has no {heading} section")
    if f"brivantelo {args.version}" not in text:
        fail(f"the manual page does not name version {args.version}")
    print("man --warnings -l: no warnings, every section there")

    for size in ICON_SIZES:
        icon = share / f"icons/hicolor/{size}x{size}/apps/{APP_ID}.png"
        if png_size(icon) != (size, size):
            fail(f"{icon.name} in {size}x{size} is {png_size(icon)}")
    print("icons: each PNG has its folder's size")
    check_icon_picture(share, args.build_dir, args.window)
    print("icons: the horse sprite on its lane at every size, and the window's icon is the same")


def check_package(args, scratch):
    need("dpkg-deb", "dpkg-shlibdeps")
    out = scratch / "package"
    run([args.cpack, "-G", "DEB", "-B", out], cwd=args.build_dir)
    debs = sorted(out.glob("*.deb"))
    if len(debs) != 1:
        fail(f"cpack made {debs}, not one .deb")
    deb = debs[0]
    print(f"package: {deb.name}")

    fields = {}
    for field in ("Package", "Version", "Section", "Depends", "Maintainer"):
        fields[field] = run(["dpkg-deb", "--field", deb, field]).stdout.strip()
    if fields["Package"] != "brivantelo" or fields["Version"] != args.version:
        fail(f"package {fields['Package']} {fields['Version']}")
    if fields["Section"] != "games":
        fail(f"section {fields['Section']}, not games")
    if "libc6" not in fields["Depends"]:
        fail(f"the dependencies were not computed: Depends: {fields['Depends']}")
    print(f"Depends: {fields['Depends']}")

    root = scratch / "unpacked"
    run(["dpkg", "-x", deb, root])
    found = files_under(root)
    if found != expected_files(args.window):
        fail("the package's files differ from the installed ones\n  "
             f"{sorted(found ^ expected_files(args.window))}")
    version = run([root / "usr/games/brivantelo", "--version"]).stdout
    if not version.startswith(f"brivantelo {args.version}\n"):
        fail(f"the unpacked program says {version!r}")
    print(f"unpacked program: {version.splitlines()[0]}")

    if shutil.which("lintian") is None:
        print("lintian not installed: not run")
        return
    result = subprocess.run(["lintian", "--tag-display-limit", "0", deb],
                            capture_output=True, text=True)
    tags = [line for line in result.stdout.splitlines() if line[:2] in ("E:", "W:", "I:")]
    print("lintian:\n  " + ("\n  ".join(tags) if tags else "nothing to report"))
    errors = [line for line in tags if line.startswith("E:")]
    if errors or result.returncode != 0:
        fail(f"lintian reports errors:\n{result.stdout}{result.stderr}")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("check", choices=("installed_files", "validators", "package"))
    parser.add_argument("--build-dir", required=True, type=pathlib.Path)
    parser.add_argument("--cmake", required=True)
    parser.add_argument("--cpack", required=True)
    parser.add_argument("--version", required=True)
    parser.add_argument("--window", required=True, type=int)
    args = parser.parse_args()
    checks = {
        "installed_files": check_installed_files,
        "validators": check_validators,
        "package": check_package,
    }
    with tempfile.TemporaryDirectory(prefix="brivantelo-dist-") as scratch:
        checks[args.check](args, pathlib.Path(scratch))
    return 0


if __name__ == "__main__":
    sys.exit(main())
