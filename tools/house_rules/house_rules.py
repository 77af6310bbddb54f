#!/usr/bin/env python3
"""The written house rules, checked: the C++ source is formatted by .clang-format, every #include obeys the
"May include" / "Must not include" lines of its folder's README.md, no call breaks a "Must not call" line, and every
file a README names exists.

    house_rules.py [--root DIR] [format|includes|calls|names ...]     (no check named: all four)

Exits 1 with one line per violation, 0 when the tree keeps the rules. See README.md beside this file for how the
README lines are read.
"""

import argparse
import os
import re
import subprocess
import sys
from pathlib import Path

CXX_SUFFIXES = (".cpp", ".h", ".c")
# Never part of the source: build output, packages fetched by npm, a fuzzer's findings.
SKIPPED_DIRS = {".git", "build", "node_modules", "corpus"}

# Libraries a README refers to by name rather than by path, and the #include <...> forms that reach them. Only
# "Must not include" uses these: any header outside the repository not named here is allowed.
LIBRARY_PATTERNS = {
    "Qt": re.compile(r"^(Q[A-Za-z]+|Qt[A-Za-z]*/.*|q[a-z_]+\.h)$"),
    "GL": re.compile(r"^(GL/|GLES[0-9]?/|epoxy/gl).*"),
    "EGL": re.compile(r"^(EGL/|epoxy/egl).*"),
    "SDL": re.compile(r"^(SDL2?/|SDL[._]).*"),
    "audio": re.compile(r"^(pulse/|alsa/|AL/|portaudio|jack/|QtMultimedia|QAudio).*"),
    "emscripten": re.compile(r"^emscripten.*"),
}
# How the README prose names them (whole words; "SDL2" is SDL, an "audio device" or "audio devices" is audio).
LIBRARY_WORDS = {
    "Qt": "Qt",
    "GL": "GL",
    "EGL": "EGL",
    "SDL": "SDL",
    "SDL2": "SDL",
    "audio": "audio",
    "audio-device": "audio",
    "emscripten": "emscripten",
}

# Function families a README rules out by name on a "Must not call:" line. libm: the C maths library's functions
# whose results are not exact, so its implementations (glibc natively, musl in the browser build) may round them
# differently; the exact ones (sqrt, fabs, floor, ceil, round, trunc, fmod, fmin, fmax, ldexp, frexp, copysign) are
# not in it. A call is the name, alone or qualified by std:: or ::, before an opening parenthesis; a name qualified
# by anything else (pm::sin), a member (.log(), ->exp()) and a declaration after double or float are not calls.
LIBM_FUNCTIONS = (
    "sin|cos|tan|asin|acos|atan|atan2|sinh|cosh|tanh|asinh|acosh|atanh|exp|exp2|expm1|log|log2|log10|log1p|logb|"
    "pow|hypot|cbrt|erf|erfc|tgamma|lgamma"
)
CALL_PATTERNS = {
    "libm": re.compile(
        r"(?:\bstd::|(?<![\w.>:])::|(?<![\w.>:]))(?<!double )(?<!float )"
        r"((?:" + LIBM_FUNCTIONS + r")[fl]?)\s*\("
    ),
}
# Comments and string literals, blanked before looking for calls (newlines kept, so line numbers stay right).
COMMENT_OR_STRING = re.compile(r'//[^\n]*|/\*.*?\*/|"(?:\\.|[^"\\\n])*"|\'(?:\\.|[^\'\\\n])*\'', re.DOTALL)

INCLUDE_LINE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')
BACKTICKED = re.compile(r"`([^`]+)`")
# A bare file name as READMEs write them: a name with one of the repository's file kinds.
FILE_NAME = re.compile(
    r"^[A-Za-z0-9_.+-]+\.(h|cpp|c|js|mjs|json|html|css|py|sh|md|png|ttf|mp3|wav|txt|supp|in|xml|cmake|6|glsl)$"
)


def source_files(root):
    for dirpath, dirnames, filenames in os.walk(root):
        dirnames[:] = sorted(d for d in dirnames if d not in SKIPPED_DIRS and not d.startswith("."))
        for name in sorted(filenames):
            if name.endswith(CXX_SUFFIXES):
                yield Path(dirpath) / name


def readmes(root):
    for dirpath, dirnames, filenames in os.walk(root):
        dirnames[:] = sorted(d for d in dirnames if d not in SKIPPED_DIRS and not d.startswith("."))
        if "README.md" in filenames:
            yield Path(dirpath) / "README.md"


# ---- the rule lines of a README ----


def strip_parentheses(text):
    """Drops parenthesised remarks, nested ones too: "(`sdl_gamepads.cpp` only)" explains, it is not a rule."""
    out, depth = [], 0
    for ch in text:
        if ch == "(":
            depth += 1
        elif ch == ")":
            depth = max(0, depth - 1)
        elif depth == 0:
            out.append(ch)
    return "".join(out)


def first_sentence(text):
    """A rule runs to the end of its sentence; what follows explains it."""
    match = re.search(r"\.(\s+[A-Z`]|\s*$)", text)
    return text[: match.start()] if match else text


def rule_paragraphs(readme_text):
    """The text after "May include:" and after "Must not include:", each joined across its wrapped lines."""
    allowed, forbidden = [], []
    paragraphs, current = [], []
    for line in readme_text.splitlines():
        stripped = line.strip()
        starts_item = stripped.startswith("- ") or stripped.startswith("|") or stripped.startswith("#")
        if not stripped or starts_item or stripped.startswith("```"):
            if current:
                paragraphs.append(" ".join(current))
            current = [stripped[2:]] if stripped.startswith("- ") else []
            continue
        current.append(stripped)
    if current:
        paragraphs.append(" ".join(current))
    for paragraph in paragraphs:
        for match in re.finditer(r"(May include|Must not include):", paragraph):
            text = first_sentence(paragraph[match.end() :])
            (allowed if match.group(1) == "May include" else forbidden).append(strip_parentheses(text))
    return allowed, forbidden


def call_rules(readme_text):
    """The function families named (as plain words) after "Must not call:", each paragraph joined as above."""
    found = set()
    paragraph = []
    for line in readme_text.splitlines() + [""]:
        stripped = line.strip()
        starts_item = stripped.startswith("- ") or stripped.startswith("|") or stripped.startswith("#")
        if paragraph and (not stripped or starts_item):
            text = " ".join(paragraph)
            for match in re.finditer(r"Must not call:", text):
                rule = strip_parentheses(first_sentence(text[match.end() :]))
                words = re.findall(r"[A-Za-z0-9-]+", BACKTICKED.sub(" ", rule))
                found.update(word for word in words if word in CALL_PATTERNS)
            paragraph = []
        if stripped and not stripped.startswith(("|", "#", "```")):
            paragraph.append(stripped[2:] if stripped.startswith("- ") else stripped)
    return found


def top_folders(root):
    return {p.name for p in root.iterdir() if p.is_dir() and p.name not in SKIPPED_DIRS and not p.name.startswith(".")}


def path_rules(text, tops):
    """Backticked repository paths: folders ("game/core", "platform/*", "game/") and single files."""
    rules = []
    for token in BACKTICKED.findall(text):
        token = token.strip().removesuffix("*").rstrip("/")
        if "/" in token or token in tops:
            if token.split("/")[0] in tops:
                rules.append(token)
    return rules


def library_rules(text):
    plain = BACKTICKED.sub(" ", text)
    found = set()
    for word in re.findall(r"[A-Za-z0-9-]+", plain):
        if word in LIBRARY_WORDS:
            found.add(LIBRARY_WORDS[word])
    return found


class FolderRules:
    def __init__(self, readme, allowed_paths, forbidden_paths, forbidden_libraries):
        self.readme = readme
        self.allowed = allowed_paths
        self.forbidden = forbidden_paths
        self.forbidden_libraries = forbidden_libraries

    def verdict(self, included):
        """For a repository path: the most specific rule that names it decides; its own folder is always allowed;
        a path no rule names is not allowed, since "May include" lists everything the folder reaches."""
        best, allowed = -1, False
        for rule in self.allowed:
            if covers(rule, included) and len(rule) > best:
                best, allowed = len(rule), True
        for rule in self.forbidden:
            if covers(rule, included) and len(rule) >= best:
                best, allowed = len(rule), False
        return allowed


def covers(rule, path):
    return path == rule or path.startswith(rule + "/")


def load_rules(root):
    tops = top_folders(root)
    rules = {}
    for readme in readmes(root):
        allowed, forbidden = rule_paragraphs(readme.read_text(encoding="utf-8"))
        if not allowed and not forbidden:
            continue
        folder = readme.parent.relative_to(root).as_posix()
        own = [] if folder == "." else [folder]
        rules[folder] = FolderRules(
            readme.relative_to(root).as_posix(),
            own + [p for text in allowed for p in path_rules(text, tops)],
            [p for text in forbidden for p in path_rules(text, tops)],
            set().union(*(library_rules(text) for text in forbidden)) if forbidden else set(),
        )
    return rules


def rules_for(rules, relative):
    """The nearest folder above the file whose README has rule lines."""
    folder = Path(relative).parent
    while True:
        key = folder.as_posix()
        if key in rules:
            return rules[key]
        if key == ".":
            return None
        folder = folder.parent


# ---- the checks ----


def check_includes(root):
    rules = load_rules(root)
    tops = top_folders(root)
    problems = []
    for path in source_files(root):
        relative = path.relative_to(root).as_posix()
        folder_rules = rules_for(rules, relative)
        if folder_rules is None:
            continue
        own_folder = Path(relative).parent.as_posix()
        for number, line in enumerate(path.read_text(encoding="utf-8", errors="replace").splitlines(), 1):
            match = INCLUDE_LINE.match(line)
            if not match:
                continue
            delimiter, included = match.groups()
            where = f"{relative}:{number}: #include {delimiter}{included}{'>' if delimiter == '<' else chr(34)}"
            if delimiter == '"' and included.split("/")[0] in tops:
                if covers(own_folder, included) and Path(included).parent.as_posix() == own_folder:
                    continue
                if not folder_rules.verdict(included):
                    problems.append(f"{where}: not allowed by {folder_rules.readme}")
                continue
            for library in sorted(folder_rules.forbidden_libraries):
                if LIBRARY_PATTERNS[library].match(included):
                    problems.append(f"{where}: {library}, which {folder_rules.readme} rules out")
    return problems


def load_call_rules(root):
    """For each folder whose README has a "Must not call" line: (the README, the families it rules out)."""
    rules = {}
    for readme in readmes(root):
        families = call_rules(readme.read_text(encoding="utf-8"))
        if families:
            rules[readme.parent.relative_to(root).as_posix()] = (readme.relative_to(root).as_posix(), families)
    return rules


def check_calls(root):
    rules = load_call_rules(root)
    problems = []
    for path in source_files(root):
        relative = path.relative_to(root).as_posix()
        found = rules_for(rules, relative)
        if found is None:
            continue
        readme, families = found
        text = path.read_text(encoding="utf-8", errors="replace")
        code = COMMENT_OR_STRING.sub(lambda m: re.sub(r"[^\n]", " ", m.group(0)), text)
        for number, line in enumerate(code.splitlines(), 1):
            for family in sorted(families):
                for match in CALL_PATTERNS[family].finditer(line):
                    problems.append(f"{relative}:{number}: calls {match.group(1)} ({family}), which {readme} rules out")
    return problems


def named_files(text, tops):
    """Backticked tokens that name a file or folder of the repository: a path starting at a top folder, or a bare
    file name. Placeholders (NAME, <name>, *), build output and commands are not names."""
    for token in BACKTICKED.findall(text):
        token = token.strip()
        if re.search(r"[\s<>$*(){}~=?:,;'\"]", token) or token.startswith(("/", ".", "build/")):
            continue
        parts = token.rstrip("/").split("/")
        if any(part.split(".")[0].isupper() for part in parts):
            continue
        if "/" in token.rstrip("/") and parts[0] in tops:
            yield token.rstrip("/")
        elif "/" not in token.rstrip("/") and FILE_NAME.match(token):
            yield token


def check_names(root):
    tops = top_folders(root)
    everything = {}
    for dirpath, dirnames, filenames in os.walk(root):
        dirnames[:] = [d for d in dirnames if d not in SKIPPED_DIRS and not d.startswith(".")]
        for name in filenames + dirnames:
            everything.setdefault(name, []).append(Path(dirpath) / name)
    problems = []
    for readme in readmes(root):
        text = readme.read_text(encoding="utf-8")
        relative = readme.relative_to(root).as_posix()
        for name in sorted(set(named_files(text, tops))):
            if "/" in name:
                if not (root / name).exists() and not (readme.parent / name).exists():
                    problems.append(f"{relative}: names `{name}`, which does not exist")
            elif not (root / name).exists() and not any(
                readme.parent in found.parents for found in everything.get(name, [])
            ):
                # A bare name is looked for under the README's folder (and at the top): a file that moved away is
                # found missing, not mistaken for a namesake elsewhere.
                problems.append(f"{relative}: names `{name}`, which is not in its folder; give its path")
    return problems


def check_format(root):
    files = [str(p) for p in source_files(root)]
    if not files:
        return []
    command = os.environ.get("CLANG_FORMAT", "clang-format")
    result = subprocess.run(
        ["xargs", "-0", "-P2", "-n50", command, "--dry-run", "--Werror", "--style=file"],
        input="\0".join(files),
        capture_output=True,
        text=True,
        cwd=root,
    )
    if result.returncode == 0:
        return []
    differing = sorted(set(re.findall(r"^(\S+?):\d+:\d+: error:", result.stderr, re.MULTILINE)))
    if not differing:
        return [f"clang-format failed: {result.stderr.strip()}"]
    return [f"{Path(p).resolve().relative_to(root.resolve()).as_posix()}: differs from .clang-format" for p in differing]


CHECKS = {"format": check_format, "includes": check_includes, "calls": check_calls, "names": check_names}


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--root", default=Path(__file__).resolve().parents[2], type=Path)
    parser.add_argument("checks", nargs="*", metavar="CHECK", help=f"any of {', '.join(CHECKS)}; all when none")
    args = parser.parse_args(argv)
    unknown = [name for name in args.checks if name not in CHECKS]
    if unknown:
        parser.error(f"no check named {', '.join(unknown)}")
    root = args.root.resolve()
    failed = False
    for name in args.checks or list(CHECKS):
        problems = CHECKS[name](root)
        for problem in problems:
            print(problem)
        print(f"[rules] {name}: {'ok' if not problems else f'{len(problems)} problem(s)'}", file=sys.stderr)
        failed = failed or bool(problems)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
