#pragma once
// The one-line preview of a practice entry in the journal lists: the first
// titled action, else the first commitment with content, else the note;
// trimmed, and cut after 240 user-perceived characters.
#include "core/json/json.h"

#include <QString>

#include <optional>

namespace verdane {

inline constexpr int practiceJournalPreviewLimit = 241;

// None when the entry has nothing to preview.
std::optional<QString> practiceJournalPreview(const Json& entry);

// A value as preview text: none for null or blank; the whole trimmed text up
// to 241 grapheme clusters, else its first 240 followed by "…".
std::optional<QString> practiceJournalPreviewText(const Json& value);

}  // namespace verdane
