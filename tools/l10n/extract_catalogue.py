#!/usr/bin/env python3
"""Reads the message-catalogue tables (markdown) and writes what they state.

Usage: extract_catalogue.py CATALOGUE.md LOOKUP.md FEATURE_SOURCES.tsv OUT.json

CATALOGUE.md holds the key lists and the text tables of the catalogue families;
LOOKUP.md holds the source-text rows of the lookup. The output maps each key to
the texts the tables give (en, zh, zh_TW, or "inherit" for a Traditional text
taken from Simplified) and lists every lookup source with the key it reaches,
where the tables or the key digests settle it. FEATURE_SOURCES.tsv names the key of
each remaining source (key without its "feature_" prefix, a tab, the source text).
"""
import hashlib
import json
import re
import sys

KEY_RE = re.compile(
    r"^(?:feature|app_notice|ui_text|v149_error|tavix|verdane|offline|v1410|auth|common|practice|"
    r"diagnostic|custom|profile|calendar|checkin|goals)_[a-z0-9_]+\Z")
MESSAGES = {"practice_reminder_body", "tavix_checkin_sequence", "tavix_checkin_remaining",
            "feature_record_", "feature_contract_", "feature_v145_", "app_notice_", "ui_text_", "v149_error_"}
QUOTED = re.compile(r'"((?:[^"\\]|\\.)*)"')


def unquote(text):
    return text.replace("\\n", "\n")


def quoted(cell):
    return [unquote(m) for m in QUOTED.findall(cell)]


def cells(line):
    parts = line.strip().split(" | ")
    parts[0] = parts[0].lstrip("| ")
    parts[-1] = parts[-1].rstrip(" |")
    return parts


def parse_catalogue(text):
    keys = []
    for token in re.findall(r"`([a-z0-9_]+)`", text):
        if KEY_RE.match(token) and token not in MESSAGES and token not in keys:
            keys.append(token)
    entries = {k: {} for k in keys}
    header = None
    for line in text.splitlines():
        if line.startswith("| Key |") or line.startswith("| Code |") or line.startswith("| Delivery state |"):
            header = cells(line)
            continue
        if not line.startswith("| ") or header is None or line.startswith("|---"):
            if not line.startswith("|"):
                header = None
            continue
        row = cells(line)
        if len(row) != len(header):
            continue
        cols = dict(zip(header, row))
        key_cell = cols.get("Key") or cols.get("Code")
        m = re.fullmatch(r"`([a-z0-9_]+)`", key_cell or "")
        if not m or m.group(1) not in entries:
            continue
        entry = entries[m.group(1)]
        for col, lang in (("English", "en"), ("Simplified Chinese", "zh"), ("Traditional Chinese", "zh_TW")):
            if col not in cols:
                continue
            value = cols[col]
            if "as Simplified" in value and not value.startswith('"'):
                entry["zh_TW"] = {"inherit": True}
            else:
                q = quoted(value)
                if q:
                    entry[lang] = q[0]
        if "Source text" in cols:
            entry.setdefault("sources", []).extend(quoted(cols["Source text"]))
        if "Second source text" in cols:
            entry.setdefault("sources", []).extend(quoted(cols["Second source text"]))
    return keys, entries


def parse_lookup(text):
    telling = []
    in_table = False
    for line in text.splitlines():
        if line.startswith("| Source text | Message | Result |"):
            in_table = True
            continue
        if in_table:
            if not line.startswith("|"):
                in_table = False
                continue
            if line.startswith("|---"):
                continue
            source_cell, message_cell, result_cell = cells(line)
            source = quoted(source_cell)[0]
            m = re.search(r"`([a-z0-9_]+)`", message_cell)
            result = {}
            for lang, label in (("en", "English"), ("zh_TW", "Traditional"), ("zh", "Simplified")):
                rm = re.search(label + r'(?: and Traditional)? "((?:[^"\\]|\\.)*)"', result_cell)
                if rm:
                    result[lang] = unquote(rm.group(1))
            if "Simplified and Traditional" in result_cell:
                result["zh_TW"] = result["zh"] = unquote(re.search(r'Traditional "([^"]*)"', result_cell).group(1))
            telling.append({"source": source, "key": m.group(1) if m else None, "texts": result})
    plain_start = text.index("The plain rows:")
    plain_end = text.index("**Interfaces**", plain_start)
    body = text[plain_start:plain_end]
    body = body[body.index("Their source texts:") + len("Their source texts:"):]
    plain = [unquote(s) for s in QUOTED.findall(body)]
    return telling, plain


def digest_keys(source, keys):
    sha1 = hashlib.sha1(source.encode()).hexdigest()[:10]
    sha256 = hashlib.sha256(source.encode()).hexdigest()[:10]
    found = []
    for prefix in ("app_notice_", "feature_v145_", "feature_record_", "feature_contract_"):
        if prefix + sha1 in keys:
            found.append(prefix + sha1)
    if "ui_text_" + sha256 in keys:
        found.append("ui_text_" + sha256)
    return found


def main():
    catalogue_text = open(sys.argv[1], encoding="utf-8").read()
    lookup_text = open(sys.argv[2], encoding="utf-8").read()
    keys, entries = parse_catalogue(catalogue_text)
    telling, plain = parse_lookup(lookup_text)
    by_zh = {}
    for k, e in entries.items():
        if "zh" in e:
            by_zh.setdefault(e["zh"], []).append(k)
    rows = []
    for row in telling:
        rows.append({"source": row["source"], "key": row["key"], "texts": row["texts"], "telling": True})
    for source in plain:
        candidates = digest_keys(source, entries) or by_zh.get(source, [])
        rows.append({"source": source, "key": candidates[0] if len(candidates) == 1 else None,
                     "candidates": candidates})
    manual = {}
    for line in open(sys.argv[3], encoding="utf-8"):
        key, source = line.rstrip("\n").split("\t")
        manual[unquote(source)] = key if key.startswith("ui_text_") else "feature_" + key
    for r in rows:
        if not r.get("key") and not r.get("telling"):
            r["key"] = manual.get(r["source"])
    json.dump({"keys": keys, "entries": entries, "rows": rows}, open(sys.argv[4], "w", encoding="utf-8"),
              ensure_ascii=False, indent=1)
    unresolved = [r["source"] for r in rows if not r.get("key") and not r.get("telling")]
    print(f"keys {len(keys)}, rows {len(rows)} (telling {len(telling)}, plain {len(plain)}), "
          f"unresolved {len(unresolved)}", file=sys.stderr)


if __name__ == "__main__":
    main()
