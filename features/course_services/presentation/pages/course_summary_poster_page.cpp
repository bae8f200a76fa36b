/*
 * Lays a course summary out as poster pages, previews one page at a time and exports the one on
 * show. makeDocument turns the summary's statistics, its content and its list of images into the
 * document, and showPage picks a page, watches that page's image if it has one and calls sync.
 * sync derives every label, button state and overlay from the document, the page index, the export
 * flag and the image read, so state changes first and sync follows. The canvas paints from the
 * same document that exportPage renders to PNG. The page is bound to the user who opened it: sync
 * hides it and exportPage stops once the current user differs.
 */
#include "features/course_services/presentation/pages/course_summary_poster_page.h"

#include "core/widgets/diagnostics/diagnostic_error_snack_bar.h"
#include "core/file/dialogs/file_service_providers.h"
#include "core/file/feature_file_service.h"
#include "core/localization/app_inline_text.h"
#include "core/localization/app_localizations.h"
#include "core/theme/app_theme.h"
#include "core/widgets/icons/verdane_glyph_icon.h"
#include "core/widgets/paged_list/quiet_read_placeholder.h"
#include "core/widgets/refresh/app_refresh_app_bar.h"
#include "core/widgets/refresh/refresh_snack_bar.h"
#include "core/widgets/share/adaptive_share_preview.h"
#include "core/widgets/share/share_image_layout.h"
#include "features/auth/application/auth_providers.h"
#include "features/course_services/application/course_summary_providers.h"
#include "features/course_services/domain/course_summary_document.h"
#include "features/course_services/presentation/widgets/course_service_views.h"
#include "features/course_services/presentation/widgets/course_summary_document.h"
#include "features/settings/application/settings_hooks.h"

#include <QBuffer>
#include <QEvent>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace verdane {
namespace {

// The current page on the 540 × 810 canvas, scaled to the preview.
class SummaryPosterCanvas : public QWidget {
public:
    // Page index and label are read from the page at paint time, while the image has to be handed
    // over beforehand by sync.
    explicit SummaryPosterCanvas(CourseSummaryPosterPage* page) : page_(page) {
        setObjectName(QStringLiteral("course-summary-poster-canvas"));
        setFixedSize(int(SummaryPosterDocument::canvasWidth), int(SummaryPosterDocument::canvasHeight));
    }
    QImage image;

protected:
    void paintEvent(QPaintEvent*) override {
        // The canvas is constructed before makeDocument has built the first document, so a null
        // document just paints nothing.
        if (!page_->document()) {
            return;
        }
        QPainter painter(this);
        // At the fixed size set above both factors are 1; a canvas 270 wide would give 0.5 across,
        // and the document could still draw in its own coordinates.
        painter.scale(width() / SummaryPosterDocument::canvasWidth, height() / SummaryPosterDocument::canvasHeight);
        page_->document()->paint(painter, page_->pageIndex(), page_->pageLabel(), image);
    }

private:
    CourseSummaryPosterPage* page_;
};

// Decodes image bytes with the longer edge held to 1600 pixels, which bounds the memory a large
// picture takes. A size of 4000 × 3000 gives s = 0.4 and so 1600 × 1200. Smaller pictures keep
// their size, and so does one whose format reports no size before decoding.
QImage posterDecoded(const QByteArray& bytes) {
    QBuffer buffer;
    buffer.setData(bytes);
    QImageReader reader(&buffer);
    const QSize size = reader.size();
    if (size.isValid() && std::max(size.width(), size.height()) > 1600) {
        const double s = 1600.0 / std::max(size.width(), size.height());
        // The lower clamp matters for very narrow pictures: 8000 × 2 gives s = 0.2, and the height
        // of 0.4 rounds to 0, which is raised to 1 so the scaled size is not empty.
        reader.setScaledSize(QSize(std::clamp(qRound(size.width() * s), 1, 1600), std::clamp(qRound(size.height() * s), 1, 1600)));
    }
    return reader.read();
}

// Builds the Markdown that makeDocument puts in front of the summary's content: a heading, one
// bullet per metric, then a hint. Without metrics it returns an empty string, so the poster starts
// directly with the content and shows no bare heading.
QString posterStatisticsMarkdown(const QWidget* context, const CourseSummary& summary) {
    const std::vector<CourseSummaryMetric> metrics = summary.metrics();
    if (metrics.empty()) {
        return {};
    }
    QStringList lines;
    for (const CourseSummaryMetric& metric : metrics) {
        // A label key wins over a literal label, as it can be translated; with neither, the bullet
        // has an empty label before the colon.
        const QString label = metric.labelKey ? v149TextOf(context, *metric.labelKey) : metric.label.value_or(QString());
        lines << QStringLiteral("- ") + label + QStringLiteral(": ") + metric.value;
    }
    // The blank lines are Markdown structure: they end the bullet list before the hint, and end
    // the hint before whatever content is appended.
    return QStringLiteral("## ") + v149TextOf(context, QStringLiteral("termReportStatistics")) + QStringLiteral("\n\n") +
           lines.join(QLatin1Char('\n')) + QStringLiteral("\n\n") +
           v149TextOf(context, QStringLiteral("termReportStatisticsHint")) + QStringLiteral("\n\n");
}

}  // namespace

// Keeps the current user's id in owner_ for the later checks, then builds the preview and the
// controls. The document comes last, because makeDocument ends in showPage and sync, which use the
// canvas, the overlay, the labels and the buttons without null checks.
CourseSummaryPosterPage::CourseSummaryPosterPage(ProviderContainer& container, QString title, QString metadata,
                                                 CourseSummary summary, QWidget* parent)
    : QWidget(parent), container_(container), title_(std::move(title)), metadata_(std::move(metadata)),
      summary_(std::move(summary)), owner_(*container.read(currentUserIdProvider)) {
    setObjectName(QStringLiteral("course-summary-poster-page"));
    auto* page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->addWidget(new AppRefreshAppBar({.title = v149TextOf(this, QStringLiteral("summaryPoster"))}));
    auto* stack = new QWidget;
    auto* stackLayout = new QVBoxLayout(stack);
    stackLayout->setContentsMargins(0, 0, 0, 0);
    canvas_ = new SummaryPosterCanvas(this);
    stackLayout->addWidget(canvas_);
    // The overlay is not in stackLayout; sync places it over the canvas by hand. It is created
    // after the canvas has become a child of the same stack, so it lies above it.
    overlay_ = new QWidget(stack);
    new QVBoxLayout(overlay_);
    auto* preview = new FixedSharePreview(int(SummaryPosterDocument::canvasWidth), int(SummaryPosterDocument::canvasHeight), stack);

    auto* pane = new QWidget;
    auto* column = new QVBoxLayout(pane);
    pagesText_ = courseServiceLabel({}, QStringLiteral("course-summary-poster-pages"));
    imagesText_ = courseServiceLabel(v149TextOf(this, QStringLiteral("reportPosterImages")));
    column->addWidget(pagesText_);
    column->addWidget(imagesText_);
    auto* turn = new QHBoxLayout;
    previous_ = new QPushButton(QStringLiteral("‹"));
    previous_->setObjectName(QStringLiteral("course-summary-poster-previous"));
    next_ = new QPushButton(QStringLiteral("›"));
    next_->setObjectName(QStringLiteral("course-summary-poster-next"));
    counter_ = courseServiceLabel({}, QStringLiteral("course-summary-poster-counter"));
    turn->addWidget(previous_);
    turn->addWidget(counter_, 1, Qt::AlignCenter);
    turn->addWidget(next_);
    column->addLayout(turn);
    save_ = new QPushButton(verdaneGlyphIcon(0xE161, AppTheme::of(this)->scheme.onPrimary, 18),
                            v149TextOf(this, QStringLiteral("savePosterPage")));
    save_->setObjectName(QStringLiteral("course-summary-poster-save"));
    save_->setProperty("buttonRole", QStringLiteral("filled"));
    share_ = new QPushButton(verdaneGlyphIcon(0xE80D, AppTheme::of(this)->scheme.primary, 18),
                             v149TextOf(this, QStringLiteral("sharePosterPage")));
    share_->setObjectName(QStringLiteral("course-summary-poster-share"));
    share_->setProperty("buttonRole", QStringLiteral("text"));
    column->addWidget(save_);
    column->addWidget(share_);
    column->addStretch(1);
    // No range check is needed in these two handlers, since showPage ignores an index outside the
    // document.
    connect(previous_, &QPushButton::clicked, this, [this] { showPage(page_ - 1); });
    connect(next_, &QPushButton::clicked, this, [this] { showPage(page_ + 1); });
    connect(save_, &QPushButton::clicked, this, [this] { tasks_.start(exportPage(false)); });
    connect(share_, &QPushButton::clicked, this, [this] { tasks_.start(exportPage(true)); });
    page->addWidget(new AdaptiveShareLayout(preview, pane), 1);
    makeDocument();
}

CourseSummaryPosterPage::~CourseSummaryPosterPage() {
    if (document_) {
        document_->dispose();
    }
}

void CourseSummaryPosterPage::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // The document holds translated text, such as the statistics and the image labels, so a
    // language change means building it anew and not just repainting.
    if (event->type() == QEvent::LanguageChange || event->type() == QEvent::LocaleChange) {
        makeDocument();
    }
}

// Replaces the document, disposing of the old one first, and keeps the reader on the same page
// where it still exists.
void CourseSummaryPosterPage::makeDocument() {
    if (document_) {
        document_->dispose();
    }
    std::vector<SummaryPosterAttachment> attachments;
    for (const SummaryPosterImage& image : summaryPosterImages(summary_.json())) {
        attachments.push_back({image.imageId, courseSummaryImageLabel(this, image.certificate, image.position)});
    }
    document_ = std::make_unique<SummaryPosterDocument>(title_, metadata_,
                                                        posterStatisticsMarkdown(this, summary_) + summary_.content(),
                                                        std::move(attachments), productWebsiteUrl().host());
    // Text in another language can fill fewer pages. At index 4 with only 4 pages left, the index
    // is past the end and goes back to 0.
    if (page_ >= document_->pages()) {
        page_ = 0;
    }
    showPage(page_);
}

QString CourseSummaryPosterPage::summaryId() const { return summary_.id(); }

QString CourseSummaryPosterPage::pageLabel() const {
    // The canvas and exportPage both take their label from here, so the preview and the exported
    // picture agree. Image pages carry none.
    if (!document_ || !summary_.aiAssisted() || document_->attachmentAt(page_)) {
        return {};
    }
    return AppLocalizations::of(this).pick(QStringLiteral("AI 生成内容"), QStringLiteral("AI 生成內容"),
                                           QStringLiteral("AI-generated content"));
}

void CourseSummaryPosterPage::showPage(int page) {
    if (!document_ || page < 0 || page >= document_->pages()) {
        return;
    }
    page_ = page;
    // Dropping the old watch first keeps the previous page's image from triggering sync, and
    // leaves a text page with no watch at all.
    imageWatch_ = {};
    if (const std::optional<SummaryPosterAttachment> attachment = document_->attachmentAt(page_)) {
        const QString shownSummary = summaryId();
        const auto provider = courseSummaryImageProvider(courseSummaryImageKey(attachment->imageId, shownSummary));
        // This watch is what replaces the placeholder with the picture, or with the retry button,
        // once the read changes state.
        imageWatch_ = container_.listen(provider, [this] { sync(); });
    }
    sync();
}

// Empty both for a text page and for an image page whose bytes have not arrived, so sync asks the
// document which of the two it is. Each call decodes the bytes again.
std::optional<QImage> CourseSummaryPosterPage::pageImage() {
    const std::optional<SummaryPosterAttachment> attachment = document_ ? document_->attachmentAt(page_) : std::nullopt;
    if (!attachment) {
        return std::nullopt;
    }
    const QString shownSummary = summaryId();
    const auto read = container_.read(courseSummaryImageProvider(courseSummaryImageKey(attachment->imageId, shownSummary)));
    if (!read->state().hasValue()) {
        return std::nullopt;
    }
    return posterDecoded(read->state().value());
}

void CourseSummaryPosterPage::sync() {
    if (*container_.read(currentUserIdProvider) != owner_) {
        setVisible(false);
        return;
    }
    const int pages = document_ ? document_->pages() : 0;
    pagesText_->setText(v149TextOf(this, QStringLiteral("posterPages"), {QString::number(pages)}));
    // Pages beyond the document's slices are taken to be image pages: 3 slices and 5 pages show
    // the note, 3 and 3 hide it.
    imagesText_->setVisible(document_ && pages > static_cast<int>(document_->slices().size()));
    counter_->setText(QString::number(page_ + 1) + QStringLiteral(" / ") + QString::number(pages));
    previous_->setEnabled(!exporting_ && page_ > 0);
    next_->setEnabled(!exporting_ && page_ + 1 < pages);
    const bool imagePage = document_ && document_->attachmentAt(page_).has_value();
    const std::optional<QImage> image = imagePage ? pageImage() : std::nullopt;
    // A text page is ready at once, an image page only when its picture is there. Save and share
    // stay disabled until then, so no poster is exported without its picture.
    const bool ready = !imagePage || image.has_value();
    static_cast<SummaryPosterCanvas*>(canvas_)->image = image.value_or(QImage());
    save_->setEnabled(!exporting_ && ready);
    share_->setEnabled(!exporting_ && ready);
    QLayout* overlay = overlay_->layout();
    // takeAt hands over the layout item but not its widget, so both are deleted here. Otherwise
    // each sync would stack another button or placeholder on the overlay.
    while (QLayoutItem* item = overlay->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    overlay_->setGeometry(canvas_->geometry());
    overlay_->setVisible(!ready);
    if (!ready) {
        const QString shownSummary = summaryId();
        // Reading the attachment unchecked is fine here, because a page can only be unready if it
        // has one.
        const QString imageId = document_->attachmentAt(page_)->imageId;
        const auto read = container_.read(courseSummaryImageProvider(courseSummaryImageKey(imageId, shownSummary)));
        if (read->state().hasError()) {
            auto* retry = new QPushButton(verdaneGlyphIcon(0xE5D5, AppTheme::of(this)->scheme.primary, 18),
                                          appFeatureText(this, QStringLiteral("图片暂不可用，点此重试")));
            retry->setObjectName(QStringLiteral("course-summary-poster-retry"));
            retry->setProperty("buttonRole", QStringLiteral("text"));
            // The ids are captured by value, as the click comes long after sync has returned.
            connect(retry, &QPushButton::clicked, this, [this, imageId, shownSummary] {
                container_.invalidate(courseSummaryImageProvider(courseSummaryImageKey(imageId, shownSummary)));
            });
            static_cast<QVBoxLayout*>(overlay)->addWidget(retry, 0, Qt::AlignCenter);
        } else {
            static_cast<QVBoxLayout*>(overlay)->addWidget(new QuietReadPlaceholder, 0, Qt::AlignCenter);
        }
    }
    canvas_->update();
}

// Renders the current page to PNG and shares that, or converts it to JPEG and saves it. Only one
// export runs at a time.
QCoro::Task<> CourseSummaryPosterPage::exportPage(bool share) {
    if (exporting_ || *container_.read(currentUserIdProvider) != owner_ || !document_) {
        co_return;
    }
    // The widget can be destroyed while the coroutine is suspended. The guard tells whether it
    // still exists, and the local container pointer and owner can be read without touching
    // members.
    const auto self = guardOf(this);
    ProviderContainer* container = &container_;
    const QString owner = owner_;
    exporting_ = true;
    // Run after the flag is set, this disables paging, saving and sharing for the time of the
    // export.
    sync();
    const QString label = pageLabel();
    // showPage can still be called from outside during an await, so the copy keeps the file name
    // in step with the rendered page. Index 0 is saved as number 1.
    const int page = page_;
    try {
        const std::optional<QImage> image = pageImage();
        const QByteArray png = document_->png(page, label, image);
        if (!self || *container->read(currentUserIdProvider) != owner) {
            co_return;
        }
        const std::shared_ptr<FeatureFileService> files = container->read(featureFileServiceProvider);
        if (share) {
            auto sharing = files->sharePng(png, QStringLiteral("Verdane-summary-%1.png").arg(page + 1));
            co_await std::move(sharing);
        } else {
            auto encoding = encodeShareJpegInBackground(png);
            const QByteArray jpeg = co_await std::move(encoding);
            // The user may have changed or the page may have closed during the encoding, so both
            // are checked again before a file is written.
            if (!self || *container->read(currentUserIdProvider) != owner) {
                co_return;
            }
            auto saving = files->saveJpeg(jpeg, QStringLiteral("Verdane-summary-%1.jpg").arg(page + 1));
            const bool saved = co_await std::move(saving);
            // A save that reports false ends quietly; failures that throw reach the handler below.
            if (saved && self) {
                RefreshSnackBar::show(this, v149TextOf(this, QStringLiteral("saved")), std::chrono::seconds(4));
            }
        }
    } catch (...) {
        if (self) {
            diagnosticErrorSnackBar(this, ErrorObject(std::current_exception()));
        }
    }
    // Reached after success and after a caught error alike, so the buttons come back in both
    // cases.
    if (self) {
        exporting_ = false;
        sync();
    }
}

}  // namespace verdane
