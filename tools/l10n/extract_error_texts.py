#!/usr/bin/env python3
"""Reads the error-text tables (markdown) into assets/l10n/error_texts.json.

Usage: extract_error_texts.py ERRORS.md OUT.json

Tables are recognised by the line that introduces them; each row holds one or
more alternatives ("A" or "B") and a Simplified, Traditional and English text.
"""
import json
import re
import sys

QUOTED = re.compile(r'"((?:[^"\\]|\\.)*)"')
TABLES = {
    "Error-code table of `featureError`": "featureErrorCodes",
    "Error-code table of `practiceCalendarErrorText`": "calendarCodes",
    "Message table of `practiceCalendarErrorText`": "calendarMessages",
    "Message prefixes of `practiceCalendarErrorText`": "calendarPrefixes",
}


def main():
    text = open(sys.argv[1], encoding="utf-8").read()
    out = {name: [] for name in TABLES.values()}
    current = None
    for line in text.splitlines():
        intro = next((name for marker, name in TABLES.items() if marker in line), None)
        if intro:
            current = intro
            continue
        if current and line.startswith('| "'):
            cells = line.strip().strip("|").split(" | ")
            out[current].append({"match": QUOTED.findall(cells[0]),
                                 "zh": QUOTED.findall(cells[1])[0], "zh_TW": QUOTED.findall(cells[2])[0],
                                 "en": QUOTED.findall(cells[3])[0]})
        elif current and not line.startswith("|") and line.strip():
            current = None
    unsupported = re.search(r'unsupported on this device: "([^"]*)" / "([^"]*)" / "([^"]*)"', text)
    out["unsupportedOnDevice"] = dict(zip(("zh", "zh_TW", "en"), unsupported.groups()))
    with open(sys.argv[2], "w", encoding="utf-8") as f:
        json.dump(out, f, ensure_ascii=False, indent=1)
        f.write("\n")
    print({k: len(v) for k, v in out.items()}, file=sys.stderr)


if __name__ == "__main__":
    main()
