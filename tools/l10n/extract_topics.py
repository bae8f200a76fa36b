#!/usr/bin/env python3
"""Reads the topic text tables (markdown) and merges our own rows.

Usage: extract_topics.py TOPICS.md OWN_ROWS.json OUT.json [MISSING.txt]

Each table is introduced by a paragraph that begins with its function name in
backticks; its key list (when the table is not given whole) follows the count.
OWN_ROWS.json gives {"table": {"key": {"zh", "zh_TW", "en"}}} for rows the
tables list by key only.
"""
import json
import re
import sys

QUOTED = re.compile(r'"((?:[^"\\]|\\.)*)"')


def main():
    text = open(sys.argv[1], encoding="utf-8").read()
    own = json.load(open(sys.argv[2], encoding="utf-8"))
    tables = {}
    current = None
    for line in text.splitlines():
        m = re.match(r"^`([a-zA-Z0-9]+Text)`, (\d+) keys(?:, whole)?[^:]*:?(.*)\Z", line)
        if m:
            current = m.group(1)
            table = tables.setdefault(current, {"keys": [], "rows": {}})
            table["keys"] = re.findall(r"`([A-Za-z0-9_]+)`", m.group(3))
            table["count"] = int(m.group(2))
            continue
        m = re.match(r"^Rows of `([a-zA-Z0-9]+Text)`", line)
        if m:
            current = m.group(1)
            continue
        if current and line.startswith("| `"):
            parts = line.strip().strip("|").split(" | ")
            key = parts[0].strip().strip("`")
            zh, tw, en = (QUOTED.findall(p)[0].replace("\\n", "\n") for p in parts[1:4])
            tables[current]["rows"][key] = {"zh": zh, "zh_TW": tw, "en": en}
            if key not in tables[current]["keys"]:
                tables[current]["keys"].append(key)
    out = {}
    missing = []
    for name, table in tables.items():
        rows = {}
        for key in table["keys"]:
            row = table["rows"].get(key) or own.get(name, {}).get(key)
            if row is None:
                missing.append(f"{name}\t{key}")
                continue
            rows[key] = row
        out[name] = rows
        if len(table["keys"]) != table["count"]:
            print(f"{name}: {len(table['keys'])} keys, expected {table['count']}", file=sys.stderr)
    with open(sys.argv[3], "w", encoding="utf-8") as f:
        json.dump(out, f, ensure_ascii=False, indent=1)
        f.write("\n")
    if len(sys.argv) > 4:
        open(sys.argv[4], "w", encoding="utf-8").write("\n".join(missing) + "\n")
    print(f"{sum(len(r) for r in out.values())} rows, {len(missing)} missing", file=sys.stderr)


if __name__ == "__main__":
    main()
