/*
 * Cuts a summary's markdown into page blocks and lists its images for the poster. Both functions
 * take the image ids and the certificate from the same rules. A position is the place in that full
 * id list plus one, with the certificate counted, so an image has the same number on the page and
 * on the poster.
 */
#include "features/course_services/domain/course_summary_document.h"

#include "features/course_services/domain/course_summary_rules.h"

#include <QRegularExpression>

namespace verdane {

std::vector<CourseSummaryBlock> courseSummaryBlocks(const Json& summary) {
    const QString content = summary.contains("content") && summary["content"].is_string()
                                ? json::toQt(summary["content"].get<std::string>())
                                : QString();
    const QStringList ids = reportImageIds(summary);
    const std::optional<QString> certificate = reportCertificateId(summary);
    std::vector<CourseSummaryBlock> blocks;
    const auto text = [&blocks](const QString& markdown) {
        // Blank stretches, as between two neighbouring images, make no block; other text is kept
        // with its outer spaces.
        if (!markdown.trimmed().isEmpty()) {
            blocks.push_back({.kind = CourseSummaryBlock::Kind::markdown, .markdown = markdown});
        }
    };
    // The id ends at a space, ")" or ">", and angle brackets and a title are allowed:
    // ![Plot](<attachment:m1> "Week 1") captures m1.
    static const QRegularExpression image(QStringLiteral(R"(!\[[^\]]*\]\(\s*<?attachment:([^)\s>]+)>?[^)]*\))"));
    qsizetype from = 0;
    for (auto match = image.globalMatch(content); match.hasNext();) {
        const QRegularExpressionMatch found = match.next();
        const QString id = found.captured(1);
        if (!ids.contains(id)) {
            // from stays where it is, so the link of an unlisted image remains in the next piece
            // of markdown.
            continue;
        }
        // The text before the image must go out before from moves past the link. With m1 listed
        // first, "A ![x](attachment:m1) B" becomes "A ", image 1 and " B".
        text(content.mid(from, found.capturedStart() - from));
        from = found.capturedEnd();
        // The certificate's link is cut from the text too, but its image waits for the heading at
        // the end.
        if (id != certificate) {
            blocks.push_back({.kind = CourseSummaryBlock::Kind::image, .imageId = id,
                              .position = static_cast<int>(ids.indexOf(id)) + 1});
        }
    }
    text(content.mid(from));
    for (const QString& id : ids) {
        if (id != certificate && !content.contains(QStringLiteral("attachment:") + id)) {
            blocks.push_back({.kind = CourseSummaryBlock::Kind::image, .imageId = id,
                              .position = static_cast<int>(ids.indexOf(id)) + 1});
        }
    }
    if (certificate) {
        blocks.push_back({.kind = CourseSummaryBlock::Kind::certificateHeading});
        blocks.push_back({.kind = CourseSummaryBlock::Kind::image, .imageId = *certificate, .certificate = true,
                          .position = static_cast<int>(ids.indexOf(*certificate)) + 1});
    }
    return blocks;
}

std::vector<SummaryPosterImage> summaryPosterImages(const Json& summary) {
    const QStringList ids = reportImageIds(summary);
    const std::optional<QString> certificate = reportCertificateId(summary);
    std::vector<SummaryPosterImage> images;
    for (int i = 0; i < ids.size(); ++i) {
        // Without a certificate the optional differs from every id, so no image is skipped.
        if (ids[i] != certificate) {
            images.push_back({ids[i], false, i + 1});
        }
    }
    if (certificate) {
        images.push_back({*certificate, true, static_cast<int>(ids.indexOf(*certificate)) + 1});
    }
    return images;
}

}  // namespace verdane
