#pragma once
// The beginning of an inspiration's markdown as a short styled text for cards
// and pickers: the first 320 user-perceived characters, parsed as GitHub
// markdown with the app's inline syntaxes, flattened to runs of text with
// their styles, and "…" when the source was longer.
#include <QColor>
#include <QString>

#include <vector>

namespace verdane {

struct InspirationExcerptRun {
    QString text;
    bool bold = false;
    bool italic = false;
    bool struckThrough = false;
    bool code = false;
    bool link = false;
    bool quote = false;

    bool operator==(const InspirationExcerptRun&) const = default;
};

// The theme's colours that the styled runs take.
struct InspirationExcerptColors {
    QColor codeBackground;
    QColor link;
    QColor quote;
};

struct InspirationExcerpt {
    std::vector<InspirationExcerptRun> runs;

    QString plainText() const;
    // Rich text for a label: every run escaped and styled, line breaks kept.
    QString html(const InspirationExcerptColors& colors) const;
};

inline constexpr int inspirationExcerptClusters = 320;

InspirationExcerpt inspirationMarkdownExcerpt(const QString& markdown);

}  // namespace verdane
