#!/usr/bin/env python3
"""Lists the program texts that go through the translation table but have no
line in tools/language/texts.tsv, one a line (escaped as in that file).
Exits 1 when there are any.

It reads the sources under src/ and finds the texts in these places:
- literal arguments of the translation calls (TranslateText, FormatTranslated
  and the files' own small wrappers around them, such as Tr), and named
  constants handed to them;
- the command and menu tables of src/res;
- in the windows that are translated as a whole (TranslateWindow), the
  literal captions given to labels, buttons, group boxes and window titles.

- lists of literals that are translated one by one: for (const char* text :
  {"A", "B"}) { ... Tr(text) ... } and const char* names[] = {"A", "B"} with
  Tr(names[i]).

Texts built at run time (a number filled into a caption) and tables of other
shapes are not found.

  untranslated_texts.py [--all]   (--all lists every text found)
"""
import pathlib
import re
import sys

root = pathlib.Path(__file__).resolve().parent.parent.parent

# Calls that translate their first argument, everywhere.
TRANSLATING_CALLS = {"TranslateText", "TranslateKnownText", "FormatTranslated"}
# Calls that put their first argument on a widget of a translated window.
CAPTION_CALLS = {"new QLabel", "new QPushButton", "new QCheckBox", "new QRadioButton", "new QGroupBox",
                 "new QToolButton", "setWindowTitle", "setTitle", "setText", "QLabel", "QPushButton",
                 "QCheckBox", "QRadioButton", "QGroupBox"}
# Tables of texts that are translated where they are shown: file, the text
# that starts the table (it ends with the next line holding only "}" or "};"),
# and whether every literal of it is a text or only the first of each row.
TEXT_TABLES = [
    ("src/res/commands.cpp", "kRows[] = {", "all"),  # captions and tips
    ("src/res/menus.cpp", "std::vector<MenuNode> MainMenu()", "all"),
    ("src/res/menus.cpp", "std::vector<MenuNode> TrayMenu()", "all"),
    ("src/res/menus.cpp", "std::vector<MenuNode> EditMenu()", "all"),
    ("src/res/menus.cpp", "std::vector<MenuNode> MarkerMenu()", "all"),
    ("src/res/menus.cpp", "std::vector<MenuNode> ViewRectMenu()", "all"),
    ("src/res/menus.cpp", "std::vector<MenuNode> TabMenu()", "all"),
    ("src/res/resources.cpp", "kStrings[] = {", "all"),
    ("src/editor/object_rows.cpp", "RowLabel(int kind", "all"),  # the timeline's row names
    ("src/export/export_options.cpp", "PaletteChoiceText(int index)", "all"),
    ("src/recorder/capture_settings.cpp", "kCaptureEffectSwitches = {{", "first"),
    ("src/recorder/capture_settings.cpp", "AccelerationLevelText(int level)", "all"),
    ("src/recorder/hotkey_names.cpp", "HotKeyModifierText(int modifier)", "all"),
]
# Literals made into Qt strings; the call around them decides.
STRING_MAKERS = {"QStringLiteral", "QString", "QString::fromUtf8", "QString::fromLatin1", "QLatin1String"}


TOKENS = re.compile(r"""//[^\n]*|/\*.*?\*/|'(?:\\.|[^\\'\n])*'|\bR"([^(\s]*)\(.*?\)\1"|"((?:\\.|[^\\"\n])*)\"""",
                    re.DOTALL)


def literals(src):
    """(start, end, body) of the string literals outside comments, those that
    follow each other directly ("a" "b") joined into one."""
    found = []
    for m in TOKENS.finditer(src):
        if m.group(2) is None:
            continue  # a comment, a character or a raw literal
        if found and not src[found[-1][1]:m.start()].strip():
            found[-1] = (found[-1][0], m.end(), found[-1][2] + m.group(2))
        else:
            found.append((m.start(), m.end(), m.group(2)))
    return found


def call_around(src, pos):
    """(name, argument index) of the innermost call whose parentheses hold pos;
    name is "" when pos is not inside a call."""
    depth, arg, i = 0, 0, pos - 1
    while i >= 0:
        c = src[i]
        if c in ")]}":
            depth += 1
        elif c in "[{":
            if depth == 0:
                return "", 0
            depth -= 1
        elif c == "(":
            if depth == 0:
                m = re.search(r"((?:new\s+)?[\w:]+)\s*$", src[max(0, i - 100):i])
                return (re.sub(r"\s+", " ", m.group(1)) if m else ""), arg
            depth -= 1
        elif c == "," and depth == 0:
            arg += 1
        elif c == ";" and depth == 0:
            return "", 0
        elif c == '"':
            # skip back over a literal
            j = i - 1
            while j >= 0 and not (src[j] == '"' and src[j - 1] != "\\"):
                j -= 1
            i = j
        i -= 1
    return "", 0


def text_of(body):
    """The literal's text as texts.tsv writes it: C escapes made real, then
    tab and line end escaped again."""
    out = bytes(body, "utf-8").decode("unicode_escape").encode("latin-1").decode("utf-8")
    return out.replace("\t", "\\t").replace("\n", "\\n")


def local_wrappers(src):
    """Names of the file's functions that hand a parameter to a translating
    call: Tr(const char* text) { return ...TranslateText(text)... }."""
    names = set()
    for m in re.finditer(r"\b(\w+)\s*\(\s*const\s+(?:char\s*\*|std::string\s*&|std::string_view)\s*(\w+)\s*\)[^;{]*\{",
                         src):
        body = src[m.end():src.find("\n}", m.end()) if src.find("\n}", m.end()) > 0 else len(src)]
        body = body[:400]
        if re.search(r"\b(?:%s)\s*\(\s*%s\b" % ("|".join(TRANSLATING_CALLS | {"Translate"}), m.group(2)), body):
            names.add(m.group(1))
    return names


def caption_helpers(src):
    """name -> argument index, for the file's functions that make a widget
    from a caption parameter: Button(QWidget* parent, int id, const char* text)."""
    helpers = {}
    # Functions, and lambdas: auto check = [this](int id, const char* text) {
    for m in re.finditer(r"\b(\w+)\s*(?:=\s*\[[^\]]*\]\s*)?\(([^()]*)\)\s*(?:const\s*)?(?:->\s*[\w*:<> ]+)?\{", src):
        params = [p.strip() for p in m.group(2).split(",")]
        for i, param in enumerate(params):
            if re.fullmatch(r"(?:const\s+char\s*\*|const\s+QString\s*&)\s*(?:text|caption|title|label|letter)", param):
                helpers[m.group(1)] = i
    return helpers


def constants(src):
    """name -> text of the file's string constants (kName[] = "..." or
    const char* kName = "...")."""
    found = {}
    for m in re.finditer(r"\b(k\w+)\s*(?:\[\])?\s*=\s*\"", src):
        found[m.group(1)] = literals(src[m.end() - 1:m.end() + 2000])[0][2]
    return found


def program_texts():
    texts = {}  # text -> first place

    def add(text, where):
        if re.search(r"[A-Za-z]", text.replace("\\n", "").replace("\\t", "")):
            texts.setdefault(text, where)

    sources = sorted(p for p in (root / "src").rglob("*") if p.suffix in (".cpp", ".h"))
    all_constants = {}
    for path in sources:
        all_constants.update(constants(path.read_text(encoding="utf-8")))
    # Windows translated as a whole, and the files that make controls for them.
    whole_windows = {p for p in sources if "TranslateWindow(" in p.read_text(encoding="utf-8")}
    whole_windows.discard(root / "src/app/ui/translate_window.cpp")
    helpers = set()
    for window in whole_windows:
        text = window.read_text(encoding="utf-8")
        helpers |= {p for p in window.parent.glob("*.cpp")
                    if f'#include "{p.with_suffix(".h").relative_to(root / "src")}"' in text}
    whole_windows |= helpers
    for path in sources:
        src = path.read_text(encoding="utf-8")
        rel = path.relative_to(root)
        calls = TRANSLATING_CALLS | local_wrappers(src)
        if rel.parts[1] == "recorder":
            calls |= {"T"}  # the recorder's texts go through its host's Translate
        whole_window = path in whole_windows
        helpers = caption_helpers(src) if whole_window else {}
        tables = []  # (start, end, first of each row only)
        for table_file, marker, which in TEXT_TABLES:
            if str(rel) == table_file:
                first = src.index(marker)
                tables.append((first, re.compile(r"\n};?\n").search(src, first).start(), which == "first"))
        # Constants handed to a translating call.
        for m in re.finditer(r"\b(%s)\s*\(\s*(k\w+)\s*[,)]" % "|".join(map(re.escape, calls)), src):
            if m.group(2) in all_constants:
                add(text_of(all_constants[m.group(2)]), f"{rel}")
        translated = "|".join(map(re.escape, calls | (CAPTION_CALLS if whole_window else set())))
        lists = []  # (start, end) of literal lists translated item by item
        for m in re.finditer(r"for\s*\(\s*const\s+char\s*\*\s*(\w+)\s*:\s*\{([^{}]*)\}\s*\)", src):
            if re.search(r"\b(?:%s)\s*\(\s*%s\b" % (translated, m.group(1)), src[m.end():m.end() + 300]):
                lists.append(m.span(2))
        for m in re.finditer(r"const\s+char\s*\*\s*(\w+)\s*\[\w*\]\s*=\s*\{([^{}]*)\}", src):
            if re.search(r"\b(?:%s)\s*\(\s*%s\s*\[" % (translated, m.group(1)), src):
                lists.append(m.span(2))
        for start, end, text in literals(src):
            if any(a <= start < b for a, b in lists):
                add(text_of(text), f"{rel}:{src.count(chr(10), 0, start) + 1}")
                continue
            line_start = src.rfind("\n", 0, start) + 1
            if src[line_start:start].lstrip().startswith("#"):
                continue
            where = f"{rel}:{src.count(chr(10), 0, start) + 1}"
            if tables:
                for first, last, row_heads in tables:
                    if first <= start < last and not (row_heads and src[:start].rstrip()[-1:] != "{"):
                        add(text_of(text), where)
                continue
            name, arg = call_around(src, start)
            if name in calls and arg == 0:
                add(text_of(text), where)
            elif whole_window:
                if name in STRING_MAKERS and re.match(r"\s*\)\s*\.arg\(", src[end:end + 40]):
                    continue  # filled in before it is shown: the filled text is translated
                if name in STRING_MAKERS:
                    name, arg = call_around(src, src.rfind(name.split("::")[-1], 0, start))
                if (name in CAPTION_CALLS and arg == 0) or helpers.get(name, -1) == arg:
                    add(text_of(text), where)
    return texts


def known_texts():
    known = set()
    for line in (root / "tools/language/texts.tsv").read_text(encoding="utf-8").splitlines():
        if line and not line.startswith("#"):
            known.add(line.split("\t")[0])
    return known


def main():
    texts = program_texts()
    if "--all" in sys.argv:
        for text, where in texts.items():
            print(f"{text}\t{where}")
        return 0
    known = known_texts()
    missing = [(t, w) for t, w in texts.items() if t not in known]
    for text, where in missing:
        print(f"{text}\t{where}")
    return 1 if missing else 0


if __name__ == "__main__":
    sys.exit(main())
