"""The web preset's build for the browser tests and benchmark: configured and built once,
then only brought up to date (a lock keeps tests that run at once from building together)."""
import argparse
import fcntl
import json
import os
import pathlib
import shutil
import subprocess
import sys

from browser import find_chromium, skip


def arguments(description):
    parser = argparse.ArgumentParser(description=description)
    parser.add_argument("--source-dir", type=pathlib.Path,
                        default=pathlib.Path(__file__).resolve().parents[1])
    parser.add_argument("--build-dir", type=pathlib.Path,
                        help="the web build (default: the preset's own folder)")
    parser.add_argument("--reference", type=pathlib.Path,
                        help="the native web_reference helper")
    parser.add_argument("--native", type=pathlib.Path,
                        help="the native program, for the games it hands the page (default: "
                             "the one built beside --reference)")
    parser.add_argument("--no-build", action="store_true",
                        help="use the build as it is")
    return parser.parse_args()


def native_program(args):
    """The native brivantelo of the build the tests run from, or None where there is none."""
    candidates = [args.native] if args.native else []
    if args.reference:
        candidates.append(args.reference.resolve().parents[1] / "app" / "brivantelo")
    for path in candidates:
        if path.is_file() and os.access(path, os.X_OK):
            return path
    return None


def preset_environment(source_dir):
    presets = json.loads((source_dir / "CMakePresets.json").read_text())
    for preset in presets["configurePresets"]:
        if preset["name"] == "web":
            return preset.get("environment", {})
    return {}


def build(args):
    """Brings the web build up to date, with the test variant of the page beside the page
    itself; returns the folder the test variant is served from (`shipped_site` gives the
    page's own)."""
    if find_chromium() is None:
        skip("chromium is not installed")
    if shutil.which("emcc") is None:
        skip("emscripten is not installed")
    source = args.source_dir.resolve()
    build_dir = (args.build_dir or source / "build" / "web").resolve()
    site = build_dir / "test-site"
    if args.no_build:
        return site
    build_dir.mkdir(parents=True, exist_ok=True)
    environment = dict(os.environ, **preset_environment(source))
    with open(build_dir / ".brivantelo-web-lock", "w") as lock:
        fcntl.flock(lock, fcntl.LOCK_EX)
        # Configured every time, so that a change of the preset reaches a kept build.
        run(["cmake", "--preset", "web", "-B", str(build_dir), "-DBRIVANTELO_WEB_TEST_HOOKS=ON"],
            source, environment)
        run(["cmake", "--build", str(build_dir), "-j", "2"], source, environment)
    return site


def shipped_site(test_site):
    """The page as the web preset ships it, built beside the test variant at `test_site`."""
    return test_site.parent / "site"


def run(command, cwd, environment):
    result = subprocess.run(command, cwd=cwd, env=environment, stdout=subprocess.PIPE,
                            stderr=subprocess.STDOUT, text=True)
    if result.returncode != 0:
        print(result.stdout)
        sys.exit(f"failed: {' '.join(command)}")
