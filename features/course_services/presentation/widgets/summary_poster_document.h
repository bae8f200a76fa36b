#pragma once
// A course summary laid out as fixed-size poster pages: the whole text
// (title, metadata, statistics and content) laid out once and cut between
// lines into text pages, then one page per report image and the certificate.
#include <QByteArray>
#include <QImage>
#include <QString>
#include <QTextLayout>

#include <memory>
#include <optional>
#include <utility>
#include <vector>

class QPainter;

namespace verdane {

struct SummaryPosterAttachment {
    QString imageId;
    QString label;
};

class SummaryPosterDocument {
public:
    static constexpr double canvasWidth = 540;
    static constexpr double canvasHeight = 810;
    static constexpr double textTop = 112;
    static constexpr double textHeight = 624;
    static constexpr double columnLeft = 38;
    static constexpr double columnWidth = 464;

    SummaryPosterDocument(QString title, QString metadata, QString markdown,
                          std::vector<SummaryPosterAttachment> attachments, QString footerHost = {});

    int pages() const { return static_cast<int>(slices_.size() + attachments_.size()); }
    const std::vector<std::pair<double, double>>& slices() const { return slices_; }
    std::optional<SummaryPosterAttachment> attachmentAt(int page) const;
    double textHeightTotal() const { return height_; }
    // The plain text laid out on the text pages, line breaks as "\n".
    QString plainText() const;

    // Draws page `page` on a 540 × 810 canvas.
    void paint(QPainter& painter, int page, const QString& label, const QImage& image) const;
    // The page at 1080 × 1620 pixels as PNG; a text page with a label carries the AI label.
    QByteArray png(int page, const QString& label, const std::optional<QImage>& image) const;
    void dispose() { layout_.reset(); }

private:
    std::unique_ptr<QTextLayout> layout_;
    std::vector<std::pair<double, double>> slices_;
    std::vector<SummaryPosterAttachment> attachments_;
    QString footerHost_;
    double height_ = 0;
};

}  // namespace verdane
