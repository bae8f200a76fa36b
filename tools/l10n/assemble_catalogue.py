#!/usr/bin/env python3
"""Builds assets/l10n/messages.json from the extracted tables and our own texts.

Usage: assemble_catalogue.py EXTRACTED.json TEXTS.json OUT.json [MISSING.json]

A Traditional text equal to the Simplified one is left out: that language then
shows the Simplified text.

TEXTS.json holds the English and Traditional texts we wrote for keys whose
tables give none: {"key": {"en": ..., "zh_TW": ...}}. A zh_TW of null means
the Traditional catalogue takes the Simplified text. MISSING.json, when given,
receives the keys that still lack a text, with their Simplified text.
"""
import json
import sys

# Messages that the lookup reaches by their texts alone; they get keys here.
KEYLESS = {
    "分享": ("common_share", {"en": "Share", "zh": "分享", "zh_TW": "分享"}),
    "我在 Verdane App 等你！": ("common_join_me_on_verdane",
                                {"en": "Join me on Verdane!", "zh": "我在 Verdane App 等你！",
                                 "zh_TW": "我在 Verdane App 等你！"}),
    "更多": ("common_more", {"en": "More", "zh": "更多", "zh_TW": "更多"}),
    "Cancel": ("common_cancel", {"en": "Cancel", "zh": "取消", "zh_TW": "取消"}),
    "取消": ("common_cancel", {"en": "Cancel", "zh": "取消", "zh_TW": "取消"}),
    "Delete": ("common_delete", {"en": "Delete", "zh": "删除", "zh_TW": "刪除"}),
    "删除": ("common_delete", {"en": "Delete", "zh": "删除", "zh_TW": "刪除"}),
    "刷新": ("common_refresh", {"en": "Refresh", "zh": "刷新", "zh_TW": "重新整理"}),
}


def main():
    extracted = json.load(open(sys.argv[1], encoding="utf-8"))
    texts = json.load(open(sys.argv[2], encoding="utf-8"))
    entries = {k: dict(extracted["entries"][k]) for k in extracted["keys"]}
    for e in entries.values():
        e["sources"] = list(dict.fromkeys(e.get("sources", [])))
    for row in extracted["rows"]:
        source, key = row["source"], row["key"]
        if key is None:
            key, given = KEYLESS[source]
            entries.setdefault(key, dict(given, sources=[]))
        entry = entries[key]
        if source not in entry["sources"]:
            entry["sources"].append(source)
        for lang, value in row.get("texts", {}).items():
            entry.setdefault(lang, value)
        if not row.get("telling"):
            entry.setdefault("zh", source)
    missing = {}
    for key, entry in entries.items():
        own = texts.get(key, {})
        for lang in ("en", "zh_TW"):
            if lang in own and lang not in entry:
                entry[lang] = own[lang]
        if entry.get("zh_TW") == {"inherit": True} or entry.get("zh_TW") is None and "zh_TW" in entry:
            entry["zh_TW"] = None
        lacking = [lang for lang in ("en", "zh", "zh_TW") if lang not in entry]
        if lacking:
            missing[key] = {"zh": entry.get("zh"), "lacking": lacking}
    out = {}
    for key, entry in entries.items():
        item = {"en": entry.get("en"), "zh": entry.get("zh")}
        if entry.get("zh_TW") is not None and entry["zh_TW"] != entry.get("zh"):
            item["zh_TW"] = entry["zh_TW"]
        if entry["sources"]:
            item["sources"] = entry["sources"]
        out[key] = item
    with open(sys.argv[3], "w", encoding="utf-8") as f:
        json.dump(out, f, ensure_ascii=False, indent=1)
        f.write("\n")
    if len(sys.argv) > 4:
        json.dump(missing, open(sys.argv[4], "w", encoding="utf-8"), ensure_ascii=False, indent=1)
    print(f"{len(out)} keys, {len(missing)} lacking texts", file=sys.stderr)


if __name__ == "__main__":
    main()
