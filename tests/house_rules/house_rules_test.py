"""The house-rule checks: the repository keeps its own rules, and each check finds a planted violation."""

import os
import shutil
import subprocess
import sys
import tempfile
import textwrap
import unittest
from pathlib import Path

REPO = Path(os.environ.get("ZB_SOURCE_DIR", Path(__file__).resolve().parents[2]))
sys.path.insert(0, str(REPO / "tools" / "house_rules"))
import house_rules  # noqa: E402

# A small tree of three folders: `base` below everything, `lib` on it, `app` on top, and `lib/inner` with its own
# README, which replaces lib's rules for the files under it.
FIXTURE = {
    "base/README.md": """
        # base
        - May include: the standard library.
        - Must not include: anything from `lib/` or `app/`.
        """,
    "lib/README.md": """
        # lib
        Owns the middle layer (`lib/b.h`, `b.h`).

        May include: `base`, `lib/inner/shared.h` (its one public header), stb and
        the standard library. Must not include: Qt, GL, `app/` (built on top of this folder), the rest of `lib/inner`. Public headers stay
        free of EGL headers, which is a remark and no rule.
        """,
    "lib/inner/README.md": """
        # lib/inner
        - May include: `app/` (only here), `base`.
        - Must not include: `base/private`.
        """,
    "app/README.md": """
        # app
        - May include: `lib`, `base`, Qt.
        - Must not include: `lib/inner`.
        """,
    "base/x.h": "#pragma once\n",
    "base/private/p.h": "#pragma once\n",
    "lib/b.h": "#pragma once\n",
    "lib/inner/shared.h": "#pragma once\n",
    "lib/inner/z.h": "#pragma once\n",
    "app/main.h": "#pragma once\n",
    "elsewhere/y.h": "#pragma once\n",
}


def make_tree(root, files):
    for relative, text in files.items():
        path = Path(root) / relative
        path.parent.mkdir(parents=True, exist_ok=True)
        path.write_text(textwrap.dedent(text).lstrip(), encoding="utf-8")


class TheRepository(unittest.TestCase):
    def test_keeps_its_include_and_call_rules_and_names_only_files_it_has(self):
        self.assertEqual(house_rules.check_includes(REPO), [])
        self.assertEqual(house_rules.check_calls(REPO), [])
        self.assertEqual(house_rules.check_names(REPO), [])

    def test_every_folder_with_code_is_under_a_readme_with_rules(self):
        rules = house_rules.load_rules(REPO)
        for top in ("game", "platform", "host", "runner", "shell", "web", "tools", "tests", "bench", "fuzz"):
            for path in house_rules.source_files(REPO / top):
                relative = path.relative_to(REPO).as_posix()
                with self.subTest(file=relative):
                    self.assertIsNotNone(house_rules.rules_for(rules, relative))


class IncludeCheck(unittest.TestCase):
    CASES = [
        # (file, include line, expected: None, or a word of the message)
        ("lib/a.cpp", '#include "base/x.h"', None),
        ("lib/a.cpp", '#include "base/private/p.h"', None),
        ("lib/a.cpp", '#include "lib/b.h"', None),
        ("lib/a.cpp", '#include "lib/inner/shared.h"', None),
        ("lib/a.cpp", "#include <vector>", None),
        ("lib/a.cpp", "#include <stb_image.h>", None),
        ("lib/a.cpp", "#include <EGL/egl.h>", None),  # named after the rule's sentence ended
        ("lib/a.cpp", '#include "app/main.h"', "lib/README.md"),
        ("lib/a.cpp", '#include "lib/inner/z.h"', "lib/README.md"),  # a sibling file of the one allowed
        ("lib/a.cpp", '#include "elsewhere/y.h"', "lib/README.md"),  # named by no rule at all
        ("lib/a.cpp", "#include <QWidget>", "Qt"),
        ("lib/a.cpp", "#include <QtCore/QString>", "Qt"),
        ("lib/a.cpp", "#include <GLES2/gl2.h>", "GL"),
        ("lib/a.cpp", "#include <epoxy/gl.h>", "GL"),
        ("lib/a.cpp", "  #  include <GL/gl.h>", "GL"),
        ("base/x.cpp", '#include "lib/b.h"', "base/README.md"),
        ("base/private/q.cpp", '#include "app/main.h"', "base/README.md"),  # a subfolder keeps the folder's rules
        ("lib/inner/w.cpp", '#include "app/main.h"', None),  # its own README replaces lib's
        ("lib/inner/w.cpp", '#include "base/private/p.h"', "lib/inner/README.md"),  # the longer rule wins
        ("app/m.cpp", "#include <QWidget>", None),
        ("app/m.cpp", '#include "lib/b.h"', None),
        ("app/m.cpp", '#include "lib/inner/z.h"', "app/README.md"),
    ]

    def test_cases(self):
        for relative, line, expected in self.CASES:
            with self.subTest(file=relative, line=line), tempfile.TemporaryDirectory() as root:
                make_tree(root, {**FIXTURE, relative: f"#pragma once\n{line}\n"})
                problems = house_rules.check_includes(Path(root))
                if expected is None:
                    self.assertEqual(problems, [])
                else:
                    self.assertEqual(len(problems), 1, problems)
                    self.assertIn(f"{relative}:2:", problems[0])
                    self.assertIn(expected, problems[0])

    def test_the_command_fails_with_the_line_and_passes_once_it_is_gone(self):
        with tempfile.TemporaryDirectory() as root:
            make_tree(root, {**FIXTURE, "base/bad.cpp": '#include "app/main.h"\n'})
            command = [sys.executable, str(REPO / "tools/house_rules/house_rules.py"), "--root", root, "includes"]
            failed = subprocess.run(command, capture_output=True, text=True)
            self.assertEqual(failed.returncode, 1)
            self.assertIn('base/bad.cpp:1: #include "app/main.h"', failed.stdout)
            (Path(root) / "base/bad.cpp").unlink()
            self.assertEqual(subprocess.run(command, capture_output=True).returncode, 0)


class NamesCheck(unittest.TestCase):
    CASES = [
        # (README text, expected: None, or the name reported)
        ("Owns `lib/b.h` and `b.h`.", None),
        ("Built into `build/web/zenoblast.js`, run as `lib/NAME.cpp`, see `platform/*`.", None),
        ("Reads `lib/gone.h`.", "lib/gone.h"),
        ("Reads `gone.cpp`.", "gone.cpp"),
        ("Reads `x.h`.", "x.h"),  # there is one, but in base/: a bare name is looked for under its README
        ("Reads `base/x.h`.", None),
        ("Reads the folder `lib/inner/`.", None),
        ("Reads the folder `lib/outer/`.", "lib/outer"),
    ]

    def test_cases(self):
        for text, expected in self.CASES:
            with self.subTest(text=text), tempfile.TemporaryDirectory() as root:
                make_tree(root, {**FIXTURE, "lib/README.md": f"# lib\n{text}\n"})
                problems = house_rules.check_names(Path(root))
                if expected is None:
                    self.assertEqual(problems, [])
                else:
                    self.assertEqual(len(problems), 1, problems)
                    self.assertIn(f"`{expected}`", problems[0])


class CallsCheck(unittest.TestCase):
    # `sim` rules out the maths library, `sim/inner` inherits the rule through a README without one, `draw` has none.
    TREE = {
        "sim/README.md": """
            # sim
            - May include: the standard library.
            - Must not call: libm (its `sin` differs between builds; `pm::sin` instead).
            """,
        "sim/inner/README.md": "# inner\nNo rules of its own.\n",
        "draw/README.md": "# draw\n- May include: `sim`.\n",
    }
    CASES = [
        # (file, line of code, expected: None, or the function reported)
        ("sim/a.cpp", "double y = std::sin(x);", "sin"),
        ("sim/a.cpp", "double y = ::atan2(a, b);", "atan2"),
        ("sim/a.cpp", "double y = pow (a, 2);", "pow"),
        ("sim/a.cpp", "float y = std::expf(a);", "expf"),
        ("sim/inner/b.cpp", "double y = std::cos(x);", "cos"),
        ("sim/a.cpp", "double y = pm::sin(x) + std::sqrt(x) + std::fmod(x, 2.0) + std::round(x);", None),
        ("sim/a.cpp", "double sin(double x);", None),  # a declaration, as portable_math.h has
        ("sim/a.cpp", "double y = table.log(x) + p->exp(x) + sinus(x) + mysin(x);", None),
        ("sim/a.cpp", "double y = x; // not std::sin(x): see above", None),
        ("sim/a.cpp", 'const char* name = "std::atan2(";', None),
        ("draw/c.cpp", "double y = std::sin(x);", None),
    ]

    def test_cases(self):
        for relative, line, expected in self.CASES:
            with self.subTest(file=relative, line=line), tempfile.TemporaryDirectory() as root:
                make_tree(root, {**self.TREE, relative: f"#pragma once\n/* std::pow(\n */ {line}\n"})
                problems = house_rules.check_calls(Path(root))
                if expected is None:
                    self.assertEqual(problems, [])
                else:
                    self.assertEqual(len(problems), 1, problems)
                    self.assertIn(f"{relative}:3: calls {expected} (libm)", problems[0])
                    self.assertIn("sim/README.md", problems[0])


@unittest.skipUnless(shutil.which("clang-format"), "clang-format is not installed")
class FormatCheck(unittest.TestCase):
    def check(self, files):
        with tempfile.TemporaryDirectory() as root:
            shutil.copy(REPO / ".clang-format", Path(root) / ".clang-format")
            make_tree(root, files)
            return house_rules.check_format(Path(root))

    def test_formatted_source_passes(self):
        self.assertEqual(self.check({"a/ok.cpp": "int main()\n{\n    return 0;\n}\n"}), [])

    def test_each_misformatted_file_is_named(self):
        problems = self.check(
            {
                "a/ok.cpp": "int main()\n{\n    return 0;\n}\n",
                "a/bad.cpp": "int  main( ){return 0;}\n",
                "b/bad.h": "#pragma once\nstruct S { int x;};\n",
            }
        )
        self.assertEqual(problems, ["a/bad.cpp: differs from .clang-format", "b/bad.h: differs from .clang-format"])


if __name__ == "__main__":
    unittest.main()
