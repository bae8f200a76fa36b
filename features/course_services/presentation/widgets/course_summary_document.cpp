/*
 * Builds a course report as widgets: a grid of metric cards, markdown text and image cards, plus
 * the page that opens from an image. CourseSummaryDocument walks the report's blocks once, in its
 * constructor, and gives each image block a CourseSummaryImage; a tap there pushes a
 * CourseSummaryImagePage. Card and page listen to the same provider key, made of image id and
 * summary id, and on a change their sync() empties the layout and builds it again from the current
 * state. Both hold the ProviderContainer by reference, so it has to outlive them.
 */
#include "features/course_services/presentation/widgets/course_summary_document.h"

#include "core/widgets/diagnostics/diagnostic_error_snack_bar.h"
#include "core/file/dialogs/file_service_providers.h"
#include "core/file/feature_file_service.h"
#include "core/localization/app_inline_text.h"
#include "core/theme/app_media_data.h"
#include "core/theme/app_theme.h"
#include "core/theme/app_typography.h"
#include "core/widgets/dialogs/app_page_route.h"
#include "core/widgets/markdown/app_markdown_body.h"
#include "core/widgets/paged_list/quiet_read_placeholder.h"
#include "core/widgets/refresh/app_refresh_app_bar.h"
#include "features/auth/application/auth_providers.h"
#include "features/course_services/application/course_summary_providers.h"
#include "features/course_services/domain/course_summary_document.h"
#include "features/course_services/domain/course_summary_rules.h"
#include "features/course_services/presentation/widgets/course_service_views.h"
#include "features/practice/presentation/widgets/practice_card_surface.h"

#include <QBuffer>
#include <QGraphicsPixmapItem>
#include <QGraphicsView>
#include <QGridLayout>
#include <QImageReader>
#include <QLabel>
#include <QPushButton>
#include <QResizeEvent>
#include <QVBoxLayout>
#include <QWheelEvent>

namespace verdane {
namespace {

// The first frame, scaled down to fit `limit` × `limit`.
QImage summaryDecoded(const QByteArray& bytes, int limit) {
    // The size is asked for before decoding, so a large picture can be decoded straight to its
    // reduced size: with a limit of 1600, 3200 × 1200 is read as 1600 × 600. A picture within the
    // limit, or one whose size the reader can't tell in advance, is read as it is. Bytes that
    // can't be decoded give a null image, which the callers test for.
    QBuffer buffer;
    buffer.setData(bytes);
    QImageReader reader(&buffer);
    const QSize size = reader.size();
    if (size.isValid() && (size.width() > limit || size.height() > limit)) {
        reader.setScaledSize(size.scaled(limit, limit, Qt::KeepAspectRatio));
    }
    return reader.read();
}

// Deletes the widgets at once rather than later, so pointers to anything in the layout are dead
// after this call. Only widgets placed directly in the layout are deleted; the layout itself stays
// for the next build.
void clearSummaryLayout(QLayout* layout) {
    while (QLayoutItem* item = layout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
}

// Only builds the button; the caller connects the click, since card and page each invalidate the
// provider from their own members.
QPushButton* summaryRetryButton(QWidget* context, const QString& name) {
    auto* retry = new QPushButton(appFeatureText(context, QStringLiteral("图片暂不可用，点此重试")));
    retry->setObjectName(name);
    retry->setProperty("buttonRole", QStringLiteral("text"));
    return retry;
}

// An image the user zooms with the wheel (1 to 6 times) and drags to pan.
class SummaryZoomView : public QGraphicsView {
public:
    explicit SummaryZoomView(const QImage& image) {
        setScene(new QGraphicsScene(this));
        scene()->addItem(new QGraphicsPixmapItem(QPixmap::fromImage(image)));
        setDragMode(QGraphicsView::ScrollHandDrag);
        setFrameShape(QFrame::NoFrame);
        setRenderHint(QPainter::SmoothPixmapTransform);
        setAlignment(Qt::AlignCenter);
    }

protected:
    // The fit depends on the viewport's size, so it is computed again after a resize; the zoom the
    // user chose is kept.
    void resizeEvent(QResizeEvent* event) override {
        QGraphicsView::resizeEvent(event);
        fit();
    }
    // The base class is not called, so the wheel zooms and does not scroll. The factors 1.25 and
    // 0.8 undo each other. Eight steps up from 1.0 reach about 5.96, the ninth is held at 6.0, and
    // a step down from there gives 4.8.
    void wheelEvent(QWheelEvent* event) override {
        zoom_ = std::clamp(zoom_ * (event->angleDelta().y() > 0 ? 1.25 : 0.8), 1.0, 6.0);
        fit();
    }

private:
    // fitInView() discards the scale set before, so zoom_ is applied to a fresh fit each time and
    // does not build up over repeated calls. A zoom of 1.0 therefore means the whole image is
    // visible.
    void fit() {
        fitInView(sceneRect(), Qt::KeepAspectRatio);
        scale(zoom_, zoom_);
    }
    double zoom_ = 1.0;
};

}  // namespace

// The position is used for ordinary images only; a certificate's label carries no number.
QString courseSummaryImageLabel(const QWidget* context, bool certificate, int position) {
    return certificate ? v149TextOf(context, QStringLiteral("termReportCertificate"))
                       : v149TextOf(context, QStringLiteral("reportImage"), {QString::number(position)});
}

CourseSummaryImage::CourseSummaryImage(ProviderContainer& container, QString summaryId, QString imageId,
                                       QString label, QWidget* parent)
    : QWidget(parent), container_(container), summaryId_(std::move(summaryId)), imageId_(std::move(imageId)),
      label_(std::move(label)) {
    // The parameters have been moved from by now, so the body has to use the members: imageId here
    // would no longer hold the id.
    setObjectName(QStringLiteral("course-summary-image-") + imageId_);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // The subscription reports later changes; the sync() after it builds the view for the state
    // the provider has now.
    watch_ = container_.listen(courseSummaryImageProvider(courseSummaryImageKey(imageId_, summaryId_)), [this] { sync(); });
    sync();
}

// Rebuilds the card for one of three states: loading with nothing to show, failed with nothing to
// show, or a value at hand. Because the first two require that no value is present, a reload that
// still has the earlier bytes keeps showing the picture.
void CourseSummaryImage::sync() {
    clearSummaryLayout(layout());
    const auto read = container_.read(courseSummaryImageProvider(courseSummaryImageKey(imageId_, summaryId_)));
    const AsyncValue<QByteArray>& value = read->state();
    if (value.isLoading() && !value.hasValue()) {
        auto* placeholder = new QuietReadPlaceholder;
        placeholder->setMinimumHeight(100);
        placeholder->setAlignment(Qt::AlignCenter);
        layout()->addWidget(placeholder);
        return;
    }
    if (!value.hasValue()) {
        auto* retry = summaryRetryButton(this, QStringLiteral("course-summary-image-retry"));
        connect(retry, &QPushButton::clicked, this, [this] {
            // Invalidating the provider is the whole retry: the card changes when the subscription
            // next calls sync().
            container_.invalidate(courseSummaryImageProvider(courseSummaryImageKey(imageId_, summaryId_)));
        });
        static_cast<QVBoxLayout*>(layout())->addWidget(retry, 0, Qt::AlignLeft);
        return;
    }
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    // Two limits apply in turn: decoding keeps both sides within 1600, then the height is cut to
    // 480 for the card. A 1000 × 2000 picture is decoded to 800 × 1600 and shown at 240 × 480,
    // while one of 1600 × 400 stays as it is.
    const QImage image = summaryDecoded(value.value(), 1600);
    auto* picture = new QLabel;
    picture->setAlignment(Qt::AlignCenter);
    picture->setAccessibleName(label_);
    if (image.isNull()) {
        picture->setText(appFeatureText(this, QStringLiteral("图片无法显示")));
    } else {
        const QImage shown = image.height() > 480 ? image.scaledToHeight(480, Qt::SmoothTransformation) : image;
        picture->setPixmap(QPixmap::fromImage(shown));
    }
    column->addWidget(picture);
    column->addWidget(courseServiceLabel(label_));
    auto* open = courseServiceLabel(v149TextOf(this, QStringLiteral("reportViewImage")) + QStringLiteral(" ⤢"));
    setAppTextStyle(open, AppTextStyle::labelMedium);
    column->addWidget(open);
    ProviderContainer* container = &container_;
    auto* card = new PracticeCardSurface(
        content, {.onTap = [this, container] {
            // The page gets the ids and not the decoded picture; it reads the bytes through the
            // same provider key and decodes them to its own, larger limit.
            tasks_.start(pushAppPage(this, new CourseSummaryImagePage(*container, summaryId_, imageId_, label_)));
        }});
    layout()->addWidget(card);
}

// owner_ records who was signed in when the page was built. sync() and save() compare it with the
// current user, so the page shows and saves nothing for a different account.
CourseSummaryImagePage::CourseSummaryImagePage(ProviderContainer& container, QString summaryId, QString imageId,
                                               QString title, QWidget* parent)
    : QWidget(parent), container_(container), summaryId_(std::move(summaryId)), imageId_(std::move(imageId)),
      title_(std::move(title)), owner_(*container.read(currentUserIdProvider)) {
    setObjectName(QStringLiteral("course-summary-image-page"));
    auto* page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->addWidget(new AppRefreshAppBar({.title = title_}));
    // Only body_ is emptied by sync(), so the app bar survives a rebuild. It needs its layout
    // before the first sync() below, which uses it without a check.
    body_ = new QWidget;
    new QVBoxLayout(body_);
    page->addWidget(body_, 1);
    watch_ = container_.listen(courseSummaryImageProvider(courseSummaryImageKey(imageId_, summaryId_)), [this] { sync(); });
    sync();
}

// Runs on provider changes and also from save(), which uses it to redraw the save button. Each run
// makes a new SummaryZoomView, so the zoom goes back to 1.0.
void CourseSummaryImagePage::sync() {
    clearSummaryLayout(body_->layout());
    auto* column = static_cast<QVBoxLayout*>(body_->layout());
    // Tested after the clearing and before the image is read: with another user signed in, the
    // body is left empty.
    if (*container_.read(currentUserIdProvider) != owner_) {
        return;
    }
    const auto read = container_.read(courseSummaryImageProvider(courseSummaryImageKey(imageId_, summaryId_)));
    const AsyncValue<QByteArray>& value = read->state();
    if (value.isLoading() && !value.hasValue()) {
        column->addWidget(new QuietReadPlaceholder, 1, Qt::AlignCenter);
    } else if (!value.hasValue()) {
        auto* retry = summaryRetryButton(this, QStringLiteral("course-summary-image-page-retry"));
        connect(retry, &QPushButton::clicked, this, [this] {
            container_.invalidate(courseSummaryImageProvider(courseSummaryImageKey(imageId_, summaryId_)));
        });
        column->addWidget(retry, 1, Qt::AlignCenter);
    } else {
        const QImage image = summaryDecoded(value.value(), 2400);
        if (image.isNull()) {
            column->addWidget(courseServiceLabel(appFeatureText(this, QStringLiteral("图片无法显示"))), 1, Qt::AlignCenter);
        } else {
            auto* view = new SummaryZoomView(image);
            view->setAccessibleName(title_);
            column->addWidget(view, 1);
        }
    }
    column->addWidget(courseServiceLabel(v149TextOf(this, QStringLiteral("reportImageGesture"))), 0, Qt::AlignHCenter);
    auto* save = new QPushButton(v149TextOf(this, QStringLiteral("reportSaveImage")));
    save->setObjectName(QStringLiteral("course-summary-image-save"));
    save->setProperty("buttonRole", QStringLiteral("filled"));
    // Depends on the bytes having arrived, not on their being decodable: a picture that can't be
    // shown here can still be saved.
    save->setEnabled(!saving_ && value.hasValue());
    // The button carries the bytes as they were received, not the picture scaled to 2400, so the
    // saved file keeps its full resolution.
    const QByteArray bytes = value.hasValue() ? value.value() : QByteArray();
    connect(save, &QPushButton::clicked, this, [this, bytes] { tasks_.start(this->save(bytes)); });
    column->addWidget(save, 0, Qt::AlignHCenter);
}

// The bytes are taken by value, so the coroutine has its own copy while sync() below replaces the
// button that carried them.
QCoro::Task<> CourseSummaryImagePage::save(QByteArray bytes) {
    if (saving_ || *container_.read(currentUserIdProvider) != owner_) {
        co_return;
    }
    // The page may be closed while the file is being saved. After the co_await, members are
    // touched only if this guard still holds.
    const auto self = guardOf(this);
    // Set before sync(), so the rebuilt button is disabled and a second save can't start during
    // the first.
    saving_ = true;
    sync();
    const std::shared_ptr<FeatureFileService> files = container_.read(featureFileServiceProvider);
    try {
        auto saving = files->saveMessageAttachment(bytes, QStringLiteral("Verdane-report-image.") + reportImageExtension(bytes));
        co_await std::move(saving);
    } catch (...) {
        if (self) {
            diagnosticErrorSnackBar(this, ErrorObject(std::current_exception()));
        }
    }
    // Reached after success and after failure alike, so an error does not leave the button
    // disabled.
    if (self) {
        saving_ = false;
        sync();
    }
}

CourseSummaryDocument::CourseSummaryDocument(ProviderContainer& container, CourseSummary summary, QWidget* parent)
    : QWidget(parent), summary_(std::move(summary)) {
    setObjectName(QStringLiteral("course-summary-document"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    const std::vector<CourseSummaryMetric> metrics = summary_.metrics();
    // Without metrics the heading, grid and hint are all left out, and metrics_ stays null, which
    // layoutMetrics() takes as nothing to do.
    if (!metrics.empty()) {
        auto* heading = courseServiceLabel(v149TextOf(this, QStringLiteral("termReportStatistics")));
        setAppTextStyle(heading, AppTextStyle::titleMedium, AppTextStyleChange{.weight = 700});
        column->addWidget(heading);
        auto* grid = new QWidget;
        grid->setObjectName(QStringLiteral("course-summary-metrics"));
        metrics_ = new QGridLayout(grid);
        metrics_->setContentsMargins(0, 0, 0, 0);
        metrics_->setSpacing(12);
        const QColor primary = AppTheme::of(this)->scheme.primary;
        for (const CourseSummaryMetric& metric : metrics) {
            auto* cell = new QWidget;
            auto* cellColumn = new QVBoxLayout(cell);
            auto* value = courseServiceLabel(metric.value);
            setAppTextStyle(value, AppTextStyle::headlineSmall, AppTextStyleChange{.weight = 600});
            value->setStyleSheet(QStringLiteral("color: %1;").arg(primary.name()));
            cellColumn->addWidget(value);
            // A metric's label is either a key to translate or a text already written out; with
            // neither, the label is empty.
            cellColumn->addWidget(courseServiceLabel(metric.labelKey ? v149TextOf(this, *metric.labelKey)
                                                                     : metric.labelWritten.value_or(QString())));
            // Keeps value and label at the top when a neighbour in the same row makes the card
            // taller.
            cellColumn->addStretch(1);
            metricCells_.append(new PracticeCardSurface(cell, {}));
        }
        column->addWidget(grid);
        auto* hint = courseServiceLabel(v149TextOf(this, QStringLiteral("termReportStatisticsHint")));
        setAppTextStyle(hint, AppTextStyle::bodySmall);
        column->addWidget(hint);
        // Places the cards for the first time, as they are only collected above. The width may
        // still change, and resizeEvent() then arranges them again.
        layoutMetrics();
    }
    const QString summaryId = summary_.id();
    for (const CourseSummaryBlock& block : courseSummaryBlocks(summary_.json())) {
        switch (block.kind) {
        case CourseSummaryBlock::Kind::markdown: {
            auto* body = new AppMarkdownBody({.content = appMarkdownSource(block.markdown), .selectable = true});
            body->setImagePlaceholder(appFeatureText(this, QStringLiteral("［外部图片不自动加载］")));
            column->addWidget(body);
            break;
        }
        case CourseSummaryBlock::Kind::certificateHeading: {
            auto* heading = courseServiceLabel(v149TextOf(this, QStringLiteral("termReportCertificate")));
            setAppTextStyle(heading, AppTextStyle::titleMedium, AppTextStyleChange{.weight = 700});
            column->addWidget(heading);
            break;
        }
        case CourseSummaryBlock::Kind::image:
            column->addWidget(new CourseSummaryImage(container, summaryId, block.imageId,
                                                     courseSummaryImageLabel(this, block.certificate, block.position)));
            break;
        }
    }
}

void CourseSummaryDocument::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layoutMetrics();
}

// Arranges the existing cards in as many columns as width and text scale allow. The count has to
// be at least 1, because the cell positions are found by dividing by it.
void CourseSummaryDocument::layoutMetrics() {
    if (!metrics_) {
        return;
    }
    const int columns = reportMetricColumns(std::max(width(), 1), AppMediaData::of(this).effectiveTextScale());
    // Most resizes leave the count unchanged and end here. columns_ starts at 0, so a first count
    // of 1 or more gets through.
    if (columns == columns_) {
        return;
    }
    columns_ = columns;
    for (QWidget* cell : metricCells_) {
        // Takes the card out of the grid without deleting it; the same widgets are added again
        // below.
        metrics_->removeWidget(cell);
    }
    for (int i = 0; i < metricCells_.size(); ++i) {
        // Fills row by row: with 3 columns, card 4 goes to row 1, column 1.
        metrics_->addWidget(metricCells_[i], i / columns, i % columns);
    }
    // Also clears the stretch of columns no longer used; otherwise going from 3 columns to 2 would
    // leave an empty third one taking its share of the width. The loop covers counts up to 4.
    for (int c = 0; c < 4; ++c) {
        metrics_->setColumnStretch(c, c < columns ? 1 : 0);
    }
}

}  // namespace verdane
