/*
 * Picks the text that stands for an entry in a list and shortens it by grapheme clusters.
 * practiceJournalPreview walks the candidates in order of preference and hands each value to
 * practiceJournalPreviewText, whose empty result means "try the next one".
 */
#include "features/practice/domain/practice_journal_preview.h"

#include <QTextBoundaryFinder>

namespace verdane {

namespace {

QString practicePreviewValueText(const Json& value) {
    if (value.is_string()) {
        return json::toQt(value.get<std::string>());
    }
    return json::toQt(value.dump());
}

}  // namespace

std::optional<QString> practiceJournalPreviewText(const Json& value) {
    if (value.is_null()) {
        return std::nullopt;
    }
    const QString text = practicePreviewValueText(value).trimmed();
    if (text.isEmpty()) {
        return std::nullopt;
    }
    // Clusters are counted instead of QChars so that the cut can't split a surrogate pair or a
    // letter from its combining marks.
    QTextBoundaryFinder clusters(QTextBoundaryFinder::Grapheme, text);
    int count = 0;
    qsizetype cut = -1;  // where the 240th cluster ends
    while (clusters.toNextBoundary() != -1) {
        ++count;
        if (count == practiceJournalPreviewLimit - 1) {
            cut = clusters.position();
        }
        // Only the 242nd cluster proves the text too long, and the scan stops there. 241 clusters
        // come back whole; 242 become 240 and the ellipsis, again 241.
        if (count > practiceJournalPreviewLimit) {
            return text.left(cut) + QStringLiteral("…");
        }
    }
    return text;
}

std::optional<QString> practiceJournalPreview(const Json& entry) {
    if (!entry.is_object()) {
        return std::nullopt;
    }
    for (const auto& [listKey, field] : {std::pair{"actions", "title"}, std::pair{"commitments", "content"}}) {
        if (!entry.contains(listKey) || !entry[listKey].is_array()) {
            continue;
        }
        // Elements that are no objects, lack the field or hold a blank value are passed over, so a
        // blank first title doesn't hide a filled second one.
        for (const Json& element : entry[listKey]) {
            if (!element.is_object() || !element.contains(field)) {
                continue;
            }
            if (std::optional<QString> preview = practiceJournalPreviewText(element[field])) {
                return preview;
            }
        }
    }
    if (!entry.contains("note")) {
        return std::nullopt;
    }
    return practiceJournalPreviewText(entry["note"]);
}

}  // namespace verdane
