#!/usr/bin/env python3
"""Drafts an English message table from a Markdown text that lists the message
keys (lines "- keys beginning x_ (N): `x_a`, ...") and quotes texts beside them.

usage: extract_english.py SOURCE.md OUT.json
Prints the count check, the keys left without text, the keys with several
candidate texts (DOUBTFUL) and those bound only by a text written before the
key (BEFORE), so that a reader can check them against the source."""
import collections
import json
import re
import sys

GROUP_RE = re.compile(r"^- (?:keys beginning ([a-z_]+)|other) \((\d+)\): (.*)$")
KEY_RE = re.compile(r"`([a-z][a-z0-9_]*)`")


def read_key_list(lines):
    """Returns [(group, expected count, [keys])] from the key list."""
    groups = []
    for line in lines:
        m = GROUP_RE.match(line.strip())
        if m:
            groups.append((m.group(1) or "other", int(m.group(2)), KEY_RE.findall(m.group(3))))
    return groups


BEFORE_RE = re.compile(r'(?:`([a-z][a-z0-9_]*)`|"([a-z][a-z0-9_]*)")\s*(?:\(|\|)?\s*$')
AFTER_PAREN_RE = re.compile(r'^\s*(?:button|chip|check box)?\s*\(\s*`([a-z][a-z0-9_]*)`')
AFTER_BARE_RE = re.compile(r'^\s*`([a-z][a-z0-9_]*)`\s*[;,)]')
AFTER_COMMA_RE = re.compile(r'^\s*,\s*`([a-z][a-z0-9_]*)`\s*[;,)]')
SEPARATOR_RE = re.compile(r'^\s*(?:,|/|or|and)\s*$')
KEY_LIST_RE = re.compile(r'^\s*[(,]\s*((?:`[a-z0-9_]+`\s*(?:,|/)\s*)+`[a-z0-9_]+`)')


def expand_key_list(raw):
    """`a_one` / `_many` names a_many: a key starting with "_" replaces the
    ending of the key before it."""
    keys = []
    for k in KEY_RE.findall(raw.replace("`_", "`x_")):
        if k.startswith("x_") and keys:
            k = keys[-1].rsplit("_", 1)[0] + k[1:]
        keys.append(k)
    return keys


def quoted_texts(text, keys):
    """Maps each key to the texts quoted beside it, as (text, line, how) tuples.

    A text binds to a key written just before it (`key` "text", `key` ("text"),
    "key" "text", a table row | `key` | "text" |) or, failing that, to a key in
    parentheses just after it ("text" (`key`), ("text", `key`)). A run of texts
    followed by as many keys in parentheses ("a" / "b" (`k_one` / `_many`))
    pairs them in order."""
    found = collections.defaultdict(list)
    for number, line in enumerate(text.splitlines(), start=1):
        tokens = [t for t in re.finditer(r'"([^"]*)"', line)]
        texts = [t for t in tokens if t.group(1) not in keys]
        run = []
        for i, tok in enumerate(texts):
            if run and SEPARATOR_RE.match(line[run[-1].end():tok.start()]):
                run.append(tok)
            else:
                run = [tok]
            end = texts[i + 1].start() if i + 1 < len(texts) else len(line)
            m = KEY_LIST_RE.match(line[tok.end():end])
            if m and len(run) > 1:
                listed = expand_key_list(m.group(1))
                if len(listed) == len(run):
                    for t, k in zip(run, listed):
                        if k in keys:
                            found[k].append((t.group(1), number, "list"))
        for i, tok in enumerate(tokens):
            if tok.group(1) in keys and not re.search(r"`[a-z0-9_]+`\s*$", line[:tok.start()]):
                continue  # a key written in quotes, not a text
            start = tokens[i - 1].end() if i > 0 else 0
            if i > 0 and tokens[i - 1].group(1) in keys:
                start = tokens[i - 1].start()
            before = line[start:tok.start()]
            end = tokens[i + 1].start() if i + 1 < len(tokens) else len(line)
            after = line[tok.end():end]
            m = BEFORE_RE.search(before)
            if m and (m.group(1) or m.group(2)) in keys:
                found[m.group(1) or m.group(2)].append((tok.group(1), number, "after"))
                continue
            m = AFTER_PAREN_RE.match(after) or AFTER_COMMA_RE.match(after)
            m = m or AFTER_BARE_RE.match(after)
            if m and m.group(1) in keys:
                found[m.group(1)].append((tok.group(1), number, "before"))
    return found


def main():
    source_path, out_path = sys.argv[1], sys.argv[2]
    text = open(source_path, encoding="utf-8").read()
    groups = read_key_list(text.splitlines())
    ordered = [k for _, _, ks in groups for k in ks]
    ok = True
    for name, count, ks in groups:
        if len(ks) != count:
            print(f"group {name}: {len(ks)} keys listed, {count} announced")
            ok = False
    if len(set(ordered)) != len(ordered):
        print("duplicate keys in the list")
        ok = False
    found = quoted_texts(text, set(ordered))
    table, missing, doubtful = {}, [], []
    for k in ordered:
        texts = found.get(k, [])
        # A text written after its key binds more tightly than one before it.
        texts = sorted(texts, key=lambda t: t[2] == "before")
        distinct = list(dict.fromkeys(t for t, _, _ in texts))
        if not distinct:
            missing.append(k)
            table[k] = ""
        else:
            table[k] = distinct[0]
            if len(distinct) > 1:
                doubtful.append((k, texts))
    with open(out_path, "w", encoding="utf-8") as out:
        json.dump(table, out, ensure_ascii=False, indent=2)
        out.write("\n")
    print(f"{len(ordered)} keys, {len(ordered) - len(missing)} quoted, {len(missing)} without text")
    for k, texts in doubtful:
        print("DOUBTFUL", k, texts)
    print("MISSING", " ".join(missing))
    for k in ordered:
        texts = found.get(k, [])
        if texts and all(how == "before" for _, _, how in texts):
            print("BEFORE", k, repr(texts[0][0]), "line", texts[0][1])
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
