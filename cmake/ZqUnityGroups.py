#!/usr/bin/env python3
"""Puts the sources of each target into unity batches (cmake/ZqUnity.cmake).

A unity batch compiles several sources as one translation unit, so what one
source keeps to itself (names in an anonymous namespace, `static` functions,
namespace-scope constants, macros left defined) becomes visible to the sources
after it. Two sources share a batch only when neither uses a name the other
keeps to itself: a clash would stop the build at best, and at worst make an
unqualified call pick the other file's overload without a word.

Input (argv[1]): lines "target<TAB>folder<TAB>source". Output (argv[2]): lines
"target<TAB>source<TAB>batch" for every source put in a batch of two or more;
the others are compiled alone, as is a source that two targets of one folder
compile (its batch is a property of the folder, not of the target). argv[3] is
the most sources a batch holds; argv[4], when given, the folder the sources'
includes are relative to (default: the top of this tree).
"""
import collections
import os
import re
import sys

_WORD = re.compile(r"[A-Za-z_]\w*")
# Keywords are never a name a source keeps to itself, although a declaration
# such as `static_assert(...)` in an anonymous namespace reads like one: taken
# for a name, every other source that uses the keyword would clash with it.
_KEYWORDS = frozenset("""
    alignas alignof asm auto bool break case catch char char8_t char16_t char32_t class concept const
    consteval constexpr constinit const_cast continue co_await co_return co_yield decltype default
    delete do double dynamic_cast else enum explicit export extern false float for friend goto if
    inline int long mutable namespace new noexcept nullptr operator private protected public register
    reinterpret_cast requires return short signed sizeof static static_assert static_cast struct
    switch template this thread_local throw true try typedef typeid typename union unsigned using
    virtual void volatile wchar_t while""".split())


_NOISE = re.compile(r"""//[^\n]*|/\*(?s:.*?)\*/|\bR"([^(\s]*)\((?s:.*?)\)\1"|"(?:\\.|[^"\\\n])*"|(?<![\w'])'(?:\\.|[^'\\\n])*'""")


def _strip(src):
    """The source without comments, string and character literals."""
    return _NOISE.sub(lambda m: " " if m.group(0).startswith("/") else '""', src)


def _top_level_split(text):
    """Splits at the commas outside brackets and template arguments."""
    parts, depth, start = [], 0, 0
    for i, c in enumerate(text):
        if c in "([{<":
            depth += 1
        elif c in ")]}>":
            depth = max(0, depth - 1)
        elif c == "," and depth == 0:
            parts.append(text[start:i].strip())
            start = i + 1
    parts.append(text[start:].strip())
    return parts


def _file_locals(text):
    """Names a source keeps to itself, and the macros it leaves defined."""
    names = set()
    defined = set()
    directives = set()
    code_lines = []
    for line in text.split("\n"):
        s = line.strip()
        if s.startswith("#"):
            m = re.match(r"#\s*define\s+(\w+)", s)
            if m:
                defined.add(m.group(1))
            m = re.match(r"#\s*undef\s+(\w+)", s)
            if m:
                defined.discard(m.group(1))
            code_lines.append("")
        else:
            code_lines.append(line)
    code = "\n".join(code_lines)
    # Walk the braces: a scope is an anonymous namespace, a named one, or
    # anything else (class, function, initialiser).
    stack = []
    start = 0

    def at_namespace_scope():
        return all(k != "other" for k in stack)

    def record(head):
        h = " ".join(head.split())
        m = re.match(r"using namespace\s+([\w:]+)$", h)
        if m and not m.group(1).endswith("literals"):
            directives.add(("::".join(k[3:] for k in stack if k.startswith("ns:") and k != "ns:"), m.group(1)))
        # Declarations that name something declared elsewhere (the same
        # entity in every source that names it) and macro invocations
        # (TEST_F(...) { ... }) keep nothing to themselves.
        if not h or h.startswith(("using namespace", "extern ", "friend ", "namespace ")):
            return
        if re.match(r"using\s+[\w:]*::\w+$", h) or re.match(r"[A-Z][A-Z0-9_]*\s*\(", h):
            return
        local = "anon" in stack
        if not local and not re.match(r"(template\s*<.*>\s*)?(\[\[[^\]]*\]\]\s*)?(static|constexpr|const|inline\s+constexpr)\b", h):
            return
        m = re.match(r"(?:template\s*<.*>\s*)?(?:struct|class|union|enum(?:\s+class|\s+struct)?)\s+(?:\[\[[^\]]*\]\]\s*)?(\w+)", h)
        if m:
            names.add(m.group(1))
            return
        m = re.match(r"using\s+(\w+)\s*=", h)
        if m:
            names.add(m.group(1))
            return
        if h.startswith("using "):
            return
        eq = h.find("=")
        par = h.find("(")
        if par >= 0 and (eq < 0 or par < eq):
            m = re.search(r"(operator\s*\S+|\w+)\s*$", h[:par])
            if m and "::" not in h[max(0, m.start() - 2):m.start()]:
                names.add(m.group(1))
            return
        # Variables, one or more declarators: "const T a = 1, b{2}, c[] = {...}".
        for declarator in _top_level_split(h):
            m = re.match(r"([^=\[{]*?)(\w+)\s*(?:$|[=\[{])", declarator)
            if m:
                names.add(m.group(2))

    for m in re.finditer(r"[{};]", code):
        i = m.start()
        c = code[i]
        if c == "{":
            head = code[start:i]
            if re.search(r"\bnamespace\s*$", head):
                stack.append("anon")
            elif re.search(r"\bnamespace\s+[\w:]+\s*$", head):
                stack.append("ns:" + re.search(r"([\w:]+)\s*$", head).group(1))
            elif re.search(r'\bextern\s*""\s*$', head):
                stack.append("ns:")
            else:
                if at_namespace_scope():
                    record(head)
                    # The enumerators of a file-local enum are file-local too.
                    if re.match(r"\s*enum\b", head) and "anon" in stack:
                        j = code.find("}", i)
                        names.update(re.findall(r"(\w+)\s*(?:=[^,}]*)?(?:,|$)", code[i + 1:j]))
                stack.append("other")
            start = i + 1
        elif c == "}":
            if stack:
                stack.pop()
            start = i + 1
        elif at_namespace_scope():
            record(code[start:i])
            start = i + 1
        else:
            start = i + 1
    names.discard("")
    names -= _KEYWORDS
    return names | defined, frozenset(directives)


_ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
_INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"', re.M)
_headers = {}  # header -> (its words, the headers it includes)
_closures = {}  # header -> the words of it and of every header below it


def _resolve(here, name):
    for candidate in (os.path.join(here, name), os.path.join(_ROOT, name)):
        if os.path.isfile(candidate):
            return os.path.normpath(candidate)
    return None


def _header(path):
    if path not in _headers:
        text = open(path, errors="replace").read()
        here = os.path.dirname(path)
        found = [_resolve(here, h) for h in _INCLUDE.findall(text)]
        _headers[path] = (set(_WORD.findall(_strip(text))), [h for h in found if h])
    return _headers[path]


def _closure(path):
    if path not in _closures:
        words = set()
        seen = {path}
        todo = [path]
        while todo:
            h = todo.pop()
            if h != path and h in _closures:
                words |= _closures[h]
                continue
            header_words, includes = _header(h)
            words |= header_words
            for i in includes:
                if i not in seen:
                    seen.add(i)
                    todo.append(i)
        _closures[path] = frozenset(words)
    return _closures[path]


def _words_with_headers(path, raw):
    """The words of a source and of every header of this tree it includes,
    however deep: a name kept to itself by one source clashes with a header
    declaration that another source of the batch brings in."""
    words = set(_WORD.findall(_strip(raw)))
    here = os.path.dirname(path)
    for name in _INCLUDE.findall(raw):
        h = _resolve(here, name)
        if h:
            words |= _closure(h)
    return words


def main():
    global _ROOT
    import argparse
    parser = argparse.ArgumentParser(prog="cmake/ZqUnityGroups.py", description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("manifest", help='lines "target<TAB>folder<TAB>source"')
    parser.add_argument("output", help='the file of lines "target<TAB>source<TAB>batch" to write')
    parser.add_argument("size", type=int, help="the most sources a batch holds")
    parser.add_argument("root", nargs="?", help="the folder the includes are relative to")
    args = parser.parse_args()
    manifest, out_path, size = args.manifest, args.output, args.size
    if args.root:
        _ROOT = args.root
    by_target = collections.defaultdict(list)
    owners = collections.defaultdict(set)
    with open(manifest) as f:
        for line in f:
            line = line.rstrip("\n")
            if line:
                target, folder, source = line.split("\t")
                by_target[target].append(source)
                owners[(folder, source)].add(target)
    shared = {source for (folder, source), targets in owners.items() if len(targets) > 1}
    info = {}
    lines = []

    def source_info(source):
        """(names kept to itself, words with its headers', using-directives)"""
        if source not in info:
            raw = open(source, errors="replace").read()
            own, directives = _file_locals(_strip(raw))
            info[source] = (own, _words_with_headers(source, raw), directives)
        return info[source]
    for target in sorted(by_target):
        # In the order of the target's sources, which is the order CMake
        # writes them into a batch.
        sources = [s for s in dict.fromkeys(by_target[target]) if s not in shared]
        if len(sources) < 2:
            continue
        # A using-directive stays in force to the end of the batch, so a
        # source may follow only sources whose directives it makes itself:
        # the batch then changes no lookup of its own. A batch's directives
        # are those of its last source (each source's include all before).
        batches = []  # [sources, locals, words, using-directives]
        for i, s in enumerate(sources):
            own, words, directives = source_info(s)
            later = {source_info(t)[2] for t in sources[i + 1:]}
            # A batch of the source's own directives first. Widening one's
            # directives closes it to the later sources that make only those,
            # so a source widens a batch only when no later source needs it.
            fits = [b for b in batches
                    if len(b[0]) < size and (b[3] == directives or (b[3] < directives and b[3] not in later))
                    and not (own & b[2]) and not (b[1] & words)]
            fits.sort(key=lambda b: b[3] != directives)
            if fits:
                b = fits[0]
                b[0].append(s)
                b[1] |= own
                b[2] |= words
                b[3] = directives
            else:
                batches.append([[s], set(own), set(words), directives])
        for k, b in enumerate(batches):
            if len(b[0]) > 1:
                for s in b[0]:
                    lines.append(f"{target}\t{s}\tb{k}\n")
    with open(out_path, "w") as f:
        f.writelines(lines)


if __name__ == "__main__":
    main()
