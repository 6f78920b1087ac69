#!/usr/bin/env python3
"""Produced the script API binding table (script/api/ScriptApiTable.inc) once.

Reads the written registration listings of the script classes (one markdown
document holding, per registration group, the table of its classes and the
numbered list "`Class`: function; function; ..." of each class's bindings)
and writes one X-macro row per binding:

    CORV_SCRIPT_API_ROW(Class, "Name", Kind, Result, (Parameters), Target, Marks)

Class is the script class, Kind one of Method, ClassFunction, Constructor,
Variable; Result and Parameters are the script-facing C++ types of the
signature (see script/api/ScriptApiTypes.h); Target is Placeholder for every
row here: the rows of the subsystems that exist were then pointed at their
engine members by hand in the checked-in table, which is the one place the
names are spelt. Run again only to compare:

    tools/scriptapi/make_binding_table.py LISTINGS.md > /tmp/table.inc
"""

import re
import sys

SIMPLE = {
    "integer": "int32_t",
    "float": "float",
    "bool": "bool",
    "string": "const char*",
    "script value": "CScriptObject",
    "pointer": "CScriptObject",
    "CPPVec": "Vec3&",
    "CPPQuat": "Quaternion&",
}


# Members whose instance arguments must name a live object of their class:
# null or a foreign instance raises the instance-type error without the call.
MARKED = {
    "ControlEntity", "TestVisibility", "ApplyForce", "ComputePoint", "SetFlow", "Break", "BreakPassive",
    "CreateSkeleton", "DestroySubMesh", "InitializePhysicSystem", "PinEntity", "SetOwner", "RagdollImpulse",
}


def marks_of(name, params):
    if name not in MARKED:
        return "0"
    mask = 0
    for i, p in enumerate(split_top(params.strip("()"), ",")):
        if p.startswith("API_CLASS(") or p in ("Vec3&", "Quaternion&"):
            mask |= 1 << i
    return hex(mask) if mask else "0"


def split_top(text, sep=";"):
    parts, depth, cur = [], 0, ""
    for ch in text:
        if ch == "(":
            depth += 1
        elif ch == ")":
            depth -= 1
        if ch == sep and depth == 0:
            parts.append(cur)
            cur = ""
        else:
            cur += ch
    parts.append(cur)
    return [p.strip() for p in parts if p.strip()]


def param_type(word, classes):
    word = word.strip()
    if word in SIMPLE:
        return SIMPLE[word]
    m = re.match(r"float\s*[x×]\s*(\d+)$", word)
    if m:
        return ", ".join(["float"] * int(m.group(1)))
    if word in classes:
        return "API_CLASS(%s)*" % word
    raise ValueError("unknown parameter type %r" % word)


def result_type(word, classes):
    word = word.strip()
    copy = word.endswith("(copy)")
    if copy:
        word = word[: -len("(copy)")].strip()
    if word == "nothing":
        return "void"
    if word in ("CPPVec", "CPPQuat"):
        engine = "Vec3" if word == "CPPVec" else "Quaternion"
        return engine if copy else engine + "*"
    if word in SIMPLE:
        return SIMPLE[word].replace("&", "")
    # No group defines the blend tree's root class: its root is pushed as
    # the node class it derives from (looked up by name when called).
    if word == "CAnimNodeRoot":
        word = "CAnimNode"
    if word in classes:
        return "API_CLASS(%s)" % word if copy else "API_CLASS(%s)*" % word
    raise ValueError("unknown result type %r" % word)


def parse_signature(rest, classes):
    m = re.match(r"\((.*?)\)\s*->\s*(.+?)(\s*\[[NO]\])?\s*$", rest)
    if not m:
        raise ValueError("no signature in %r" % rest)
    params = [param_type(p, classes) for p in split_top(m.group(1), ",")] if m.group(1).strip() else []
    return result_type(m.group(2), classes), "(" + ", ".join(params) + ")"


def main(path):
    text = open(path, encoding="utf-8").read()
    # The sections whose headings name the registration groups.
    sections = re.split(r"(?m)^(?=# )", text)
    text = "".join(s for s in sections if re.match(r"# [^\n]*Registration groups? \d", s))

    # Classes, their group and which kind the unmarked functions are.
    classes, order = {}, []
    group = 0
    for line in text.splitlines():
        g = re.match(r"Group (\d) \(`RegisterScriptClassGroup", line)
        if g:
            group = int(g.group(1))
        if "Registration group 5" in line and line.startswith("# "):
            group = 5
        if "Group 6 is" in line:
            group = 6
        row = re.match(r"\| (\d+) \| (?:(\d) \| )?`(\w+)` \|(.*)", line)
        if not row:
            continue
        name = row.group(3)
        cells = row.group(4)
        grp = int(row.group(2)) if row.group(2) else group
        fn = re.search(r"(\d+) class functions?", cells)
        me = re.search(r"(\d+) methods?", cells)
        nfn = int(fn.group(1)) if fn else 0
        nme = int(me.group(1)) if me else 0
        if row.group(2):  # groups 7 and 8: methods unless marked
            default = "Method"
        else:
            default = "Method" if nme >= nfn else "ClassFunction"
        if name not in classes:
            order.append(name)
        classes[name] = {"group": grp, "default": default}

    # The common entity operations of groups 7 and 8.
    common = {}
    for line in text.splitlines():
        m = re.match(r"\| (class function )?`(\w+)` \| (\(.*?\) -> [^|]+?) \|", line)
        if m:
            common[m.group(2)] = (m.group(1) is not None, m.group(3))

    rows = []
    for line in text.splitlines():
        m = re.match(r"\d+\. `(\w+)`: (.*)$", line)
        if not m or m.group(1) not in classes:
            continue
        cls = m.group(1)
        # The list ends at its full stop; remarks may follow on the line.
        body, depth = m.group(2), 0
        for i, ch in enumerate(body):
            depth += ch == "("
            depth -= ch == ")"
            if ch == "." and depth == 0 and (i + 1 == len(body) or body[i + 1] == " "):
                body = body[:i]
                break
        seen = set()
        for item in split_top(body):
            item = item.strip()
            if item.startswith("constructor"):
                rows.append((cls, "constructor", "Constructor", "void", "()"))
                continue
            v = re.match(r"member variable `(\w+)` \((\w+)\)", item)
            if v:
                # Integer members of bound records are 64-bit.
                kind = "int64_t" if v.group(2) == "integer" else SIMPLE[v.group(2)]
                rows.append((cls, v.group(1), "Variable", kind, "()"))
                continue
            c = re.match(r"(?:class function )?`constructor` (\(.*\))$", item)
            if c:
                _, params = parse_signature(c.group(1) + " -> nothing", classes)
                rows.append((cls, "constructor", "Constructor", "void", params))
                continue
            f = re.match(r"(method |class function )?`(\w+)`\s*(.*)$", item)
            if not f:
                raise ValueError("cannot read %r of %s" % (item, cls))
            name, rest = f.group(2), f.group(3).strip()
            if rest in ("again",) or (name in seen and rest.startswith("again")):
                continue
            if not rest:
                if name not in common:
                    raise ValueError("no common operation %r" % name)
                is_fn, sig = common[name]
                kind = "ClassFunction" if is_fn else "Method"
                sig = sig.replace("K", cls)
                sig = re.sub(r"\b%s\b" % cls + r"(?=\w)", "K", sig)  # undo inside longer names
            else:
                if f.group(1):
                    kind = "Method" if f.group(1).strip() == "method" else "ClassFunction"
                else:
                    kind = classes[cls]["default"]
                sig = rest
            result, params = parse_signature(sig, classes)
            if name in seen:
                # A name stored twice keeps the later value.
                rows[:] = [r for r in rows if not (r[0] == cls and r[1] == name)]
            seen.add(name)
            rows.append((cls, name, kind, result, params))

    out = sys.stdout
    out.write("// The script API: one row per binding, in registration order (classes\n")
    out.write("// in the order of their groups; within a class the constructor, the\n")
    out.write("// variables and the functions in the order they are registered).\n")
    out.write("// Produced once by tools/scriptapi/make_binding_table.py; the targets\n")
    out.write("// of the subsystems that exist were then set by hand. This is the one\n")
    out.write("// place the script names are spelt.\n")
    out.write("//\n")
    out.write("// CORV_SCRIPT_API_ROW(Class, \"Name\", Kind, Result, (Parameters), Target, Marks)\n")
    for cls in order:
        out.write("\n// %s (group %d)\n" % (cls, classes[cls]["group"]))
        for r in rows:
            if r[0] != cls:
                continue
            out.write('CORV_SCRIPT_API_ROW(%s, "%s", %s, %s, %s, Placeholder, %s)\n'
                      % (r[0], r[1], r[2], r[3], r[4], marks_of(r[1], r[4])))


if __name__ == "__main__":
    main(sys.argv[1])
