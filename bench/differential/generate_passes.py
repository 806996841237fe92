"""Templates whose later loop passes and macro calls differ from the first.

Everything an interpreter keeps from one reading of a text to run it again
faster must give what reading it again gives, on every pass. These templates
make the passes differ: names that change kind (a text, then an array, then
gone), macros redefined inside the loop that calls them, errors on some passes
only, names built from `${...}` that point at another variable each pass,
albums changed while a loop walks them, macros that set a name they are
given or their parameter given a literal, macros calling themselves, modes
switched inside bodies, loops
left early, and inputs that end inside an open block right after a list.

Each template is built from the fragments below, chosen by a generator seeded
with the case's number, so the same numbers always give the same cases.
"""
import random

# What a pass does first, so that the fragments after it see values of another
# kind or another text than on the pass before. {i} is the pass counter's name.
CHANGES = [
    "@if (${{{i}}} == 2) {{@set(v, 1, 2, 3)}} @else {{@set(v, ${{{i}}})}}",
    "@if (${{{i}}} == 3) {{@unset(v)}} @else {{@set(v, 'x${{{i}}}')}}",
    "@if (${{{i}}} == 1) {{@set(v, 'a')}} @elsif (${{{i}}} == 2) {{@set(v)@set(v.k, 7)}} @else {{@set(v, 'c')}}",
    "@set(p, v${{{i}}})@set(v${{{i}}}, ${{{i}}} * 10)",
    "@if (${{{i}}} == 2) {{@macro(m, a) {{[${{a}}]}}}} @elsif (${{{i}}} == 3) {{@macro(m, a) {{@set(v, ${{a}})<${{a}}>}}}}",
    "@if (${{{i}}} == 3) {{@macro(uc, a) {{never}}}}",
    "@push(stack, ${{{i}}})@if (${{{i}}} == 2) {{@pop(stack)}}",
    "@set(w, @concat(${{w}}, ${{{i}}}))",
]

# What reads those values, in every form the interpreter reads names in: as a
# statement, as arguments (plain names, literals, expressions, calls), in
# conditions, through names built at run time, and inside macro bodies.
READS = [
    "${{v}}",
    "[${{v}}|${{w}}]",
    "@size(${{v}})",
    "@uc(${{v}}, 'q')",
    "@htmlescape(@concat(${{v}}, '<'))",
    "@if (${{v}}) {{T}} @else {{F}}",
    "@if (@size(${{v}}) == 1 && ${{{i}}} != 2) {{one}}",
    "@if (${{v}} + 1 > 2) {{big}}",
    "@compare(${{v}}, ${{{i}}})",
    "@substr('abcdef', ${{{i}}} * 2, 2)",
    "@eval(10 / (${{{i}}} - 2))",
    "@eval(-${{{i}}} + (${{w}} % 7))",
    "@if (!@empty(${{v}}) && @compare(${{v}}, 'x2') != 0) {{ne}}",
    "@eval(${{{i}}} * (@size(${{v}}) + @length(${{w}})))",
    "@eval(1 + @m(${{{i}}}) - @size(${{v}}))",
    "@uc((@compare(${{v}}, ${{{i}}})), ${{v}} + @size(${{stack}}))",
    "${{${{p}}}}",
    "${{v${{{i}}}}}",
    "${{album.artist}}",
    "@m(${{{i}}})",
    "@m(@size(${{v}}))",
    "@nosuch(${{{i}}})",
    "@uc(@progress(${{{i}}}, 9))",
    "@keys(v)",
    "${{stack[0]}}",
    "@if (${{{i}}} == 3) {{@next}}",
    "@if (${{{i}}} == 4) {{@last}}",
    "@set(album.artist, 'A${{{i}}}')",
    "@setif(v, 'kept')",
    "\n@ignoreindent\n    ind${{{i}}}\n@noignoreindent\n",
    "\n@ignoreblankline\n\n\n@noignoreblankline\n",
    "@# a comment\n",
    "  text \\{{${{{i}}}\\}} \\\n",
    "@include(\"a.kiv\")",
    "@t(${{w}})",
    "@t(${{v}}, ${{w}})",
    "@s('lit')@m('lit')",
    "@s(${{v}})<${{v}}>",
    "@rec(2)",
]

LOOPS = [
    ("@foreach i (1, 2, 3, 4) {{\n{body}\n}}\n", "i"),
    ("@set(n, 0)@while (${{n}} < 4) {{@set(n, ${{n}} + 1)\n{body}\n}}\n", "n"),
    ("@set(k, 0)@foreach album (${{albums}}) {{@set(k, ${{k}} + 1)\n{body}\n}}\n", "k"),
    ("@macro(body, c) {{\n{body}\n}}@foreach c (1, 2, 3, 4) {{@body(${{c}})}}\n", "c"),
    ("@foreach o (1, 2) {{@foreach i (1, 2, 3, 4) {{\n{body}\n}}}}\n", "i"),
]

# `t` sets a name other than its parameters: it is given shared values, and
# must still see its own copy of the one it sets. `s` sets its parameter, which
# a literal argument given again must not show on the next call; `rec` calls
# itself while its body is being read.
PRELUDE = ("@macro(m, a) {{(${{a}})}}@macro(t, a, b) {{@set(w, ${{w}} + 1)<${{a}}|${{b}}|${{w}}>}}"
           "@macro(s, a) {{<${{a}}>@set(a, 'y')<${{a}}>}}"
           "@macro(rec, n) {{@if (${{n}} > 0) {{[${{n}}@rec(${{n}} - 1)@s('z')]}}}}"
           "@set(v, 'start')@set(w, 0)@set(p, v)")


def template(number):
    """The template of case `number` (bytes)."""
    rng = random.Random(number)
    loop, counter = rng.choice(LOOPS)
    body = []
    for _ in range(rng.randint(3, 9)):
        pool = CHANGES if rng.random() < 0.35 else READS
        body.append(rng.choice(pool).format(i=counter))
    text = PRELUDE.format() + loop.format(body=" ".join(body))
    # One case in six ends right after a list inside the loop's open block:
    # the reader then meets the end of the input on every pass.
    if rng.random() < 1 / 6:
        cut = text.rfind(")", 0, len(text) - 3)
        if cut > 0:
            text = text[:cut + 1]
    return text.encode("latin-1")


def templates(count):
    return [template(number) for number in range(count)]
