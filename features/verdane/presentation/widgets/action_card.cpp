#include "features/verdane/presentation/widgets/action_card.h"

#include "core/di/guard.h"
#include "core/di/provider.h"
#include "core/layout/adaptive_layout.h"
#include "core/localization/app_inline_text.h"
#include "core/localization/date_formatting.h"
#include "core/network/media/image_file_cache_service.h"
#include "core/network/media/media_providers.h"
#include "core/theme/app_motion.h"
#include "core/theme/app_theme.h"
#include "core/widgets/controls/app_association_chip.h"
#include "features/goals/application/custom_seed_controller.h"
#include "features/goals/application/goal_providers.h"
#include "features/plugins/application/plugin_providers.h"
#include "features/preferences/application/personalization_providers.h"
#include "features/verdane/application/verdane_providers.h"
#include "features/verdane/domain/services/ai_analysis_service.h"
#include "features/verdane/presentation/widgets/action_colors.h"
#include "features/verdane/presentation/widgets/action_form_painting.h"
#include "features/verdane/presentation/widgets/action_image_loading.h"
#include "features/verdane/presentation/widgets/action_rank.h"
#include "features/verdane/presentation/widgets/action_seed_chips.h"
#include "features/verdane/presentation/widgets/action_view_icons.h"
#include "features/verdane/presentation/widgets/cached_network_image_widget.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QWheelEvent>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace verdane {

constexpr int kActionCardFrame = 42;
const QSize kActionCardDecodeSize(126, 126);

// One preview frame: the file decoded 126 pixels wide, cross-fading when it changes.
class ActionCardImageFrame : public QWidget {
public:
    ActionCardImageFrame(std::function<void()> onTap, QWidget* parent = nullptr)
        : QWidget(parent), onTap_(std::move(onTap)), fade_(new QVariantAnimation(this)) {
        setFixedSize(kActionCardFrame, kActionCardFrame);
        setCursor(Qt::PointingHandCursor);
        fade_->setStartValue(0.0);
        fade_->setEndValue(1.0);
        connect(fade_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
            progress_ = v.toDouble();
            update();
        });
    }
    void setFile(const QString& path, const QString& key, QString overlay = {}) {
        setObjectName(key);
        overlay_ = std::move(overlay);
        if (path == path_) {
            update();
            return;
        }
        path_ = path;
        previous_ = current_;
        current_ = cachedActionImagePreview(path, kActionCardDecodeSize);
        failed_ = false;
        if (current_.isNull()) {
            decode(path);
        }
        startFade();
    }
    bool failed() const { return failed_; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath clip;
        clip.addRoundedRect(QRectF(rect()), 8, 8);
        painter.setClipPath(clip);
        painter.fillRect(rect(), appThemeSubtleFillColor(this, QColor(0xEE, 0xEE, 0xEE)));
        // Low filter quality: the preview is a small frame over a 126-pixel decode.
        if (!previous_.isNull() && progress_ < 1.0) {
            painter.setOpacity(1.0 - QEasingCurve(QEasingCurve::InCubic).valueForProgress(progress_));
            painter.drawImage(QRectF(rect()), previous_);
        }
        if (!current_.isNull()) {
            painter.setOpacity(QEasingCurve(QEasingCurve::OutCubic).valueForProgress(progress_));
            painter.drawImage(QRectF(rect()), current_);
        } else if (failed_) {
            painter.setOpacity(1.0);
            paintVerdaneIcon(painter, rect(), actionIcons::brokenImage, 22, QColor(0x9E, 0x9E, 0x9E));
        }
        painter.setOpacity(1.0);
        if (!overlay_.isEmpty()) {
            painter.fillRect(rect(), QColor(0, 0, 0, 130));
            QFont font = this->font();
            font.setBold(true);
            painter.setFont(font);
            painter.setPen(Qt::white);
            painter.drawText(rect(), Qt::AlignCenter, overlay_);
        }
    }
    void mouseReleaseEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && onTap_) {
            onTap_();
        }
        event->accept();
    }
    void mousePressEvent(QMouseEvent* event) override { event->accept(); }

private:
    QCoro::Task<> decode(QString path) {
        const QPointer<ActionCardImageFrame> self(this);
        auto decoding = loadActionImagePreview(path, kActionCardDecodeSize);
        QImage image = co_await std::move(decoding);
        if (!self || self->path_ != path) {
            co_return;
        }
        self->current_ = std::move(image);
        self->failed_ = self->current_.isNull();
        self->update();
    }
    void startFade() {
        const auto duration = AppMotion::duration(this);
        fade_->stop();
        if (duration.count() <= 0 || previous_.isNull()) {
            progress_ = 1.0;
            update();
            return;
        }
        fade_->setDuration(int(duration.count()));
        fade_->start();
    }

    std::function<void()> onTap_;
    QVariantAnimation* fade_;
    QString path_;
    QImage current_, previous_;
    QString overlay_;
    double progress_ = 1.0;
    bool failed_ = false;
};

namespace {

class ActionCardRankChip : public QWidget {
public:
    explicit ActionCardRankChip(qint64 rank) : rank_(int(rank)) {
        setObjectName(QStringLiteral("action-card-rank-chip"));
        setFixedSize(24, 24);
        auto* glyph = new QLabel(ActionRank::letter(rank_), this);
        glyph->setObjectName(QStringLiteral("action-card-rank-glyph"));
        glyph->setAlignment(Qt::AlignCenter);
        glyph->setGeometry(rect());
        QFont font = glyph->font();
        font.setBold(true);
        glyph->setFont(font);
        QPalette palette = glyph->palette();
        palette.setColor(QPalette::WindowText, ActionRank::color(rank_));
        glyph->setPalette(palette);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(actionTint(ActionRank::color(rank_), 0.16));
        if (AppThemeVisuals::of(this).family == AppThemeFamily::liquidGlass) {
            painter.drawEllipse(QRectF(rect()));
        } else {
            painter.drawRoundedRect(QRectF(rect()), 6, 6);
        }
    }

private:
    int rank_;
};

class ActionCardDot : public QWidget {
public:
    ActionCardDot() {
        setObjectName(QStringLiteral("action-card-unread-dot"));
        setFixedSize(10, 10);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0xE5, 0x39, 0x35));
        painter.drawEllipse(QRectF(rect()).adjusted(1, 1, -1, -1));
    }
};

// A text on a light tint of its colour, painted in one pass.
class ActionCardBadge : public QWidget {
public:
    ActionCardBadge(QString text, QColor color) : text_(std::move(text)), color_(std::move(color)) {
        setObjectName(QStringLiteral("action-card-commitment-status"));
        setAccessibleName(text_);
        setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    }
    const QString& text() const { return text_; }
    QSize sizeHint() const override {
        const QFontMetrics metrics(font());
        return {metrics.horizontalAdvance(text_) + 16, metrics.height() + 6};
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(actionTint(color_, 0.14));
        painter.drawRoundedRect(QRectF(rect()), 6, 6);
        painter.setPen(color_);
        painter.drawText(rect(), Qt::AlignCenter, text_);
    }

private:
    QString text_;
    QColor color_;
};

ActionCardBadge* actionCardBadge(const QWidget* context, const domain::CommitmentEntity& first) {
    switch (first.status) {
        case domain::CommitmentStatus::pending:
            return new ActionCardBadge(appInlineText(context, "承诺待履行", "承諾待履行", "Commitment pending"),
                                       QColor(0xEF, 0x6C, 0x00));
        case domain::CommitmentStatus::fulfilled:
            return new ActionCardBadge(appInlineText(context, "承诺已履行", "承諾已履行", "Commitment fulfilled"),
                                       QColor(0x2E, 0x7D, 0x32));
        default:
            return new ActionCardBadge(appInlineText(context, "承诺未履行", "承諾未履行", "Commitment unfulfilled"),
                                       QColor(0xD3, 0x2F, 0x2F));
    }
}

}  // namespace

// The seed chips in one row, painted in one pass; a row wider than the card
// scrolls sideways with the wheel.
class ActionCardChipStrip : public QWidget {
public:
    struct Chip {
        QString label;
        AppColorSwatch swatch;
        bool custom;
    };
    explicit ActionCardChipStrip(QList<Chip> chips) : chips_(std::move(chips)) {
        setObjectName(QStringLiteral("action-card-seed-chips"));
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        QStringList labels;
        for (const Chip& chip : chips_) {
            labels.append(chip.label);
        }
        setAccessibleName(labels.join(QStringLiteral(", ")));
    }
    QStringList labels() const {
        QStringList labels;
        for (const Chip& chip : chips_) {
            labels.append(chip.label);
        }
        return labels;
    }
    QSize sizeHint() const override { return {contentWidth(), chipHeight()}; }
    QSize minimumSizeHint() const override { return {0, chipHeight()}; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QFont font = this->font();
        font.setPointSizeF(font.pointSizeF() * 0.85);
        painter.setFont(font);
        const QFontMetrics metrics(font);
        double x = -offset_;
        for (const Chip& chip : chips_) {
            const double width = metrics.horizontalAdvance(chip.label) + 16;
            const QRectF box(x + 0.5, 0.5, width - 1, chipHeight() - 1);
            painter.setPen(QPen(chip.custom ? chip.swatch.shade200 : chip.swatch.shade700, 1));
            painter.setBrush(actionTint(chip.swatch.base, 0.12));
            painter.drawRoundedRect(box, box.height() / 2, box.height() / 2);
            painter.setPen(chip.swatch.shade700);
            painter.drawText(box, Qt::AlignCenter, chip.label);
            x += width + 4;
        }
    }
    void wheelEvent(QWheelEvent* event) override {
        const int overflow = std::max(0, contentWidth() - width());
        if (overflow == 0) {
            event->ignore();
            return;
        }
        const int delta = event->angleDelta().x() != 0 ? event->angleDelta().x() : event->angleDelta().y();
        offset_ = std::clamp(offset_ - delta / 4, 0, overflow);
        update();
        event->accept();
    }

private:
    int chipHeight() const { return QFontMetrics(font()).height() + 4; }
    int contentWidth() const {
        QFont font = this->font();
        font.setPointSizeF(font.pointSizeF() * 0.85);
        const QFontMetrics metrics(font);
        int width = 0;
        for (const Chip& chip : chips_) {
            width += metrics.horizontalAdvance(chip.label) + 16 + (width > 0 ? 4 : 0);
        }
        return width;
    }

    QList<Chip> chips_;
    int offset_ = 0;
};

ActionCard::ActionCard(ProviderContainer& container, domain::ActionEntity action, Options options, QWidget* parent)
    : QWidget(parent), container_(container), action_(std::move(action)), options_(std::move(options)) {
    setAttribute(Qt::WA_Hover);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    layout_ = new QVBoxLayout(this);
    layout_->setContentsMargins(14, 12, 14, 12);
    carousel_ = new QTimer(this);
    carousel_->setInterval(5000);
    connect(carousel_, &QTimer::timeout, this, &ActionCard::advanceCarousel);
    trailing_ = options_.trailing;
    hasUnreadAnalysis_ = options_.prefetchedHasUnreadAnalysis;
    expanded_ = expandedLandscape();
    imagePreviewEnabled_ = container_.read(verdaneHomeImagePreviewPreferenceProvider)->showsImagePreview();
    imagePreviewOption_ = std::make_unique<ProviderSubscription>(
        container_.listen(verdaneHomeImagePreviewPreferenceProvider, [self = QPointer<ActionCard>(this)] {
            // After the change has settled: the option's entry may be rebuilding.
            QTimer::singleShot(0, self, [self] {
                if (self) {
                    self->followImagePreviewOption();
                }
            });
        }));
    takePrefetched();
    // The unread dot follows the switches; custom seed chips appear once the seeds load.
    container_.read(customSeedControllerProvider)->listen(this, [this](const CustomSeedState&) { rebuild(); });
    rebuild();
    if (!options_.prefetchedHasUnreadAnalysis) {
        QTimer::singleShot(0, this, [this] {
            if (!hasUnreadAnalysis_) {
                checkUnreadAnalysis();
            }
        });
    }
}

ActionCard::~ActionCard() { ++imageLoadGeneration_; }

void ActionCard::followImagePreviewOption() {
    setImagePreviewEnabled(container_.read(verdaneHomeImagePreviewPreferenceProvider)->showsImagePreview());
}

void ActionCard::takePrefetched() {
    if (!imagePreviewEnabled_) {
        return;
    }
    if (!options_.prefetchedImageFiles) {
        loadCachedImages();
        return;
    }
    cachedImageFiles_ = *options_.prefetchedImageFiles;
    if ((cachedImageFiles_.isEmpty() && !action_.imageNames.isEmpty()) || !action_.localImagePaths.isEmpty()) {
        loadCachedImages();
    } else {
        imageLoadAttempted_ = true;
    }
    syncCarousel();
}

void ActionCard::setInputs(domain::ActionEntity action, Options options) {
    const bool same = action.id == action_.id && action.userId == action_.userId &&
                      action.imageNames == action_.imageNames && action.localImagePaths == action_.localImagePaths;
    const std::optional<QStringList> oldPrefetched = options_.prefetchedImageFiles;
    if (trailing_ && trailing_ != options.trailing) {
        trailing_->deleteLater();
    }
    trailing_ = options.trailing;
    action_ = std::move(action);
    options_ = std::move(options);
    if (same) {
        if (!options_.prefetchedImageFiles) {
            if (imagePreviewEnabled_ && cachedImageFiles_.isEmpty() &&
                (!action_.imageNames.isEmpty() || !action_.localImagePaths.isEmpty())) {
                loadCachedImages();
            }
        } else {
            if (oldPrefetched != options_.prefetchedImageFiles) {
                ++imageLoadGeneration_;
                loadingImages_ = false;
                if (!action_.localImagePaths.isEmpty()) {
                    imageLoadAttempted_ = false;
                }
            }
            QStringList next = *options_.prefetchedImageFiles;
            for (const QString& file : cachedImageFiles_) {
                if (action_.localImagePaths.contains(file) && !next.contains(file)) {
                    next.append(file);
                }
            }
            cachedImageFiles_ = next;
            if (((cachedImageFiles_.isEmpty() && !action_.imageNames.isEmpty()) ||
                 !action_.localImagePaths.isEmpty()) &&
                !loadingImages_ && !imageLoadAttempted_) {
                loadCachedImages();
            }
        }
        if (options_.prefetchedHasUnreadAnalysis && options_.prefetchedHasUnreadAnalysis != hasUnreadAnalysis_) {
            hasUnreadAnalysis_ = options_.prefetchedHasUnreadAnalysis;
        }
    } else {
        ++imageLoadGeneration_;
        loadingImages_ = false;
        imageLoadAttempted_ = false;
        cachedImageFiles_.clear();
        currentImageIndex_ = 0;
        carousel_->stop();
        hasUnreadAnalysis_ = options_.prefetchedHasUnreadAnalysis;
        takePrefetched();
        if (!options_.prefetchedHasUnreadAnalysis) {
            checkUnreadAnalysis();
        }
    }
    syncCarousel();
    rebuild();
}

void ActionCard::setImagePreviewEnabled(bool enabled) {
    if (enabled == imagePreviewEnabled_) {
        return;
    }
    imagePreviewEnabled_ = enabled;
    ++imageLoadGeneration_;
    loadingImages_ = false;
    imageLoadAttempted_ = false;
    if (enabled && cachedImageFiles_.isEmpty() &&
        (!action_.imageNames.isEmpty() || !action_.localImagePaths.isEmpty())) {
        loadCachedImages();
    }
    syncCarousel();
    rebuild();
}

QStringList ActionCard::seedChipLabels() const {
    auto* strip = content_ ? dynamic_cast<ActionCardChipStrip*>(
                                 content_->findChild<QWidget*>(QStringLiteral("action-card-seed-chips")))
                           : nullptr;
    return strip ? strip->labels() : QStringList();
}

bool ActionCard::carouselRunning() const { return carousel_->isActive(); }

bool ActionCard::analysisPluginEnabled() const {
    return containsPlugin(*container_.read(enabledPluginsProvider), plugin_ids::singleActionAnalysis);
}

bool ActionCard::unreadDotShown() const { return analysisPluginEnabled() && hasUnreadAnalysis_.value_or(false); }

bool ActionCard::expandedLandscape() const { return AppAdaptiveLayout::isExpandedLandscape(this); }

QCoro::Task<> ActionCard::loadCachedImages(bool retry) {
    if (loadingImages_ || (imageLoadAttempted_ && !retry)) {
        co_return;
    }
    const auto self = guardOf(this);
    loadingImages_ = true;
    imageLoadAttempted_ = true;
    const int generation = ++imageLoadGeneration_;
    const QStringList names = action_.imageNames;
    const QStringList locals = action_.localImagePaths;
    if (names.isEmpty() && locals.isEmpty()) {
        loadingImages_ = false;
        co_return;
    }
    bool failed = false;
    QStringList files;
    try {
        const std::shared_ptr<ImageFileCacheService> cache = container_.read(imageFileCacheServiceProvider);
        auto reading = cache->getExistingImageFiles(names);
        const QMap<QString, QString> found = co_await std::move(reading);
        for (const QString& name : names) {
            if (found.contains(name)) {
                files.append(found.value(name));
            }
        }
        for (const QString& path : locals) {
            if (QFileInfo::exists(path) && !files.contains(path)) {
                files.append(path);
            }
        }
    } catch (...) {
        failed = true;
    }
    if (!self || self->imageLoadGeneration_ != generation) {
        co_return;
    }
    if (failed) {
        if (!self->cachedImageFiles_.isEmpty()) {
            self->cachedImageFiles_.clear();
            self->rebuildPreview();
        }
    } else if (files != self->cachedImageFiles_) {
        self->cachedImageFiles_ = files;
        self->currentImageIndex_ = 0;
        self->rebuildPreview();
    }
    self->loadingImages_ = false;
    self->syncCarousel();
    Q_EMIT self->imagesSettled();
}

QCoro::Task<> ActionCard::checkUnreadAnalysis() {
    const auto self = guardOf(this);
    if (!analysisPluginEnabled()) {
        if (hasUnreadAnalysis_ != false) {
            hasUnreadAnalysis_ = false;
            rebuild();
        }
        Q_EMIT unreadSettled();
        co_return;
    }
    const QString id = action_.id;
    std::optional<bool> unread;
    try {
        const std::shared_ptr<AiAnalysisService> analyses = container_.read(aiAnalysisServiceProvider);
        auto asking = analyses->hasAnalysis(id);
        const bool stored = co_await std::move(asking);
        if (!stored) {
            unread = false;
        } else {
            auto reading = analyses->isUnread(id);
            unread = co_await std::move(reading);
        }
    } catch (...) {
        unread = false;
    }
    if (!self) {
        co_return;
    }
    self->hasUnreadAnalysis_ = unread;
    self->rebuild();
    Q_EMIT self->unreadSettled();
}

void ActionCard::syncCarousel() {
    if (!tickerEnabled_) {
        carousel_->stop();
        return;
    }
    if (!imagePreviewEnabled_ || expanded_ || cachedImageFiles_.size() < 2) {
        carousel_->stop();
        if (currentImageIndex_ != 0) {
            currentImageIndex_ = 0;
            rebuildPreview();
        }
        return;
    }
    if (!carousel_->isActive()) {
        carousel_->start();
    }
}

void ActionCard::advanceCarousel() {
    if (!tickerEnabled_ || !imagePreviewEnabled_ || expanded_ || cachedImageFiles_.size() < 2) {
        carousel_->stop();
        return;
    }
    currentImageIndex_ = (currentImageIndex_ + 1) % int(cachedImageFiles_.size());
    rebuildPreview();
}

QCoro::Task<> ActionCard::showFullScreenImage(int index) {
    if (index < 0 || index >= cachedImageFiles_.size()) {
        co_return;
    }
    const QString name = index < action_.imageNames.size() ? action_.imageNames[index] : QString();
    if (name.isEmpty()) {
        co_return;
    }
    const auto self = guardOf(this);
    auto showing = showFullScreenCachedImage(this, container_, name);
    co_await std::move(showing);
    if (self) {
        self->loadCachedImages(true);
    }
}

void ActionCard::rebuildPreview() {
    if (!preview_) {
        rebuild();
        return;
    }
    QList<ActionCardImageFrame*> frames;
    for (QWidget* child : preview_->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (auto* frame = dynamic_cast<ActionCardImageFrame*>(child)) {
            frames.append(frame);
        }
    }
    const bool wantPreview = imagePreviewEnabled_ && !cachedImageFiles_.isEmpty();
    const int wantFrames = !wantPreview ? 0 : expanded_ ? std::min<int>(3, int(cachedImageFiles_.size())) : 1;
    if (frames.size() != wantFrames) {
        rebuild();
        return;
    }
    for (int i = 0; i < frames.size(); ++i) {
        const int index = expanded_ ? i : currentImageIndex_;
        const QString path = cachedImageFiles_.value(index);
        const QString key = QStringLiteral("image_") + action_.id + QLatin1Char('_') + QString::number(qHash(path)) +
                            QLatin1Char('_') + QString::number(index);
        const int hidden = int(cachedImageFiles_.size()) - wantFrames;
        const bool last = expanded_ && i == wantFrames - 1 && hidden > 0;
        frames[i]->setFile(path, key, last ? QStringLiteral("+") + QString::number(hidden) : QString());
    }
}

void ActionCard::rebuild() {
    if (content_) {
        if (trailing_ && trailing_->parentWidget() && content_->isAncestorOf(trailing_)) {
            trailing_->setParent(this);
            trailing_->hide();
        }
        layout_->removeWidget(content_);
        content_->hide();
        content_->deleteLater();
    }
    preview_ = nullptr;
    content_ = new QWidget;
    auto* column = new QVBoxLayout(content_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    setObjectName(QStringLiteral("action-card-surface-") + action_.id);

    auto* header = new QHBoxLayout;
    header->setSpacing(6);
    auto* title = new QLabel(action_.title);
    title->setObjectName(QStringLiteral("action-card-title"));
    title->setWordWrap(true);
    QFont titleFont = title->font();
    titleFont.setWeight(QFont::DemiBold);
    title->setFont(titleFont);
    header->addWidget(title, 1, Qt::AlignTop);
    if (unreadDotShown()) {
        header->addWidget(new ActionCardDot, 0, Qt::AlignTop);
    }
    if (action_.actionRank && !ActionRank::letter(int(*action_.actionRank)).isEmpty()) {
        header->addWidget(new ActionCardRankChip(*action_.actionRank), 0, Qt::AlignTop);
    }
    column->addLayout(header);

    const QColor secondary = appThemeSecondaryTextColor(this, QColor(0x75, 0x75, 0x75));
    if (expanded_ && action_.description && !action_.description->trimmed().isEmpty()) {
        auto* description = new QLabel;
        description->setObjectName(QStringLiteral("action-card-description"));
        description->setWordWrap(true);
        const QFontMetrics metrics(description->font());
        // At most two lines, ended by an ellipsis.
        description->setText(
            metrics.elidedText(action_.description->simplified(), Qt::ElideRight, std::max(100, width() - 60) * 2));
        description->setMaximumHeight(metrics.lineSpacing() * 2 + 2);
        QPalette palette = description->palette();
        palette.setColor(QPalette::WindowText, secondary);
        description->setPalette(palette);
        column->addWidget(description);
    }
    if (const domain::CommitmentEntity* first = action_.firstCommitment()) {
        column->addWidget(actionCardBadge(this, *first), 0, Qt::AlignLeft);
    }

    auto* footer = new QWidget;
    footer->setObjectName(QStringLiteral("action-card-footer-") + action_.id);
    auto* footerRow = new QHBoxLayout(footer);
    footerRow->setContentsMargins(0, 0, 0, 0);
    auto* left = new QVBoxLayout;
    left->setSpacing(4);
    const QList<ActionSeedChip> chips =
        actionSeedChips(this, action_, container_.read(customSeedControllerProvider)->state().seeds);
    if (!chips.isEmpty()) {
        const AppColorSwatch swatch =
            action_.type == domain::ActionType::negative ? actionRedSwatch() : AppColorSwatch::green();
        QList<ActionCardChipStrip::Chip> painted;
        for (const ActionSeedChip& chip : chips) {
            painted.append({chip.label, swatch, chip.custom});
        }
        left->addWidget(new ActionCardChipStrip(painted));
    }
    auto* when = new QLabel(formatLocalizedDateTime(AppLocalizations::of(this), action_.timestamp));
    when->setObjectName(QStringLiteral("action-card-time"));
    QPalette whenPalette = when->palette();
    whenPalette.setColor(QPalette::WindowText, secondary);
    when->setPalette(whenPalette);
    left->addWidget(when);
    footerRow->addLayout(left, 1);

    auto* right = new QVBoxLayout;
    right->setAlignment(Qt::AlignRight | Qt::AlignBottom);
    if (imagePreviewEnabled_ && !cachedImageFiles_.isEmpty()) {
        preview_ = new QWidget;
        preview_->setObjectName(QStringLiteral("action-card-preview"));
        auto* frames = new QHBoxLayout(preview_);
        frames->setContentsMargins(0, 0, 0, 0);
        frames->setSpacing(4);
        const int count = expanded_ ? std::min<int>(3, int(cachedImageFiles_.size())) : 1;
        for (int i = 0; i < count; ++i) {
            auto* frame =
                new ActionCardImageFrame([this, i] { showFullScreenImage(expanded_ ? i : currentImageIndex_); });
            frames->addWidget(frame);
        }
        right->addWidget(preview_, 0, Qt::AlignRight);
    }
    if (trailing_) {
        right->addWidget(trailing_, 0, Qt::AlignRight);
        trailing_->show();
    }
    footerRow->addLayout(right);
    column->addStretch();
    column->addWidget(footer);
    layout_->addWidget(content_);
    if (preview_) {
        rebuildPreview();
    }
    update();
}

void ActionCard::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool glass = AppThemeVisuals::of(this).family == AppThemeFamily::liquidGlass;
    const std::optional<QColor> tint = actionSurfaceTint(action_, glass);
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath shape;
    shape.addRoundedRect(box, 16, 16);
    QColor fill, border;
    if (glass) {
        fill = appThemeLiquidContentCardFill(this, tint);
        border = appThemeLiquidContentCardBorder(this, tint);
    } else {
        const bool dark = AppTheme::of(this)->dark();
        fill = AppTheme::of(this)->scheme.surface;
        const QColor wash = actionTint(*tint, dark ? 0.16 : 0.07);
        painter.fillPath(shape, fill);
        fill = wash;
        border = actionTint(*tint, dark ? 0.55 : 0.35);
    }
    painter.fillPath(shape, fill);
    painter.setPen(QPen(border, 1));
    painter.drawPath(shape);
    if (options_.onTap && underMouse()) {
        painter.fillPath(shape, actionTint(appThemePrimaryTextColor(this), 0.03));
    }
}

void ActionCard::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && options_.onTap) {
        options_.onTap();
    }
}

void ActionCard::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    const bool expanded = expandedLandscape();
    if (expanded != expanded_) {
        expanded_ = expanded;
        syncCarousel();
        rebuild();
    }
}

void ActionCard::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    tickerEnabled_ = true;
    const bool expanded = expandedLandscape();
    if (expanded != expanded_) {
        expanded_ = expanded;
        rebuild();
    }
    syncCarousel();
}

void ActionCard::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // Moved under a view of another language: the texts follow it.
    if (event->type() == QEvent::LocaleChange && content_) {
        rebuild();
    }
}

void ActionCard::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    // A covered or hidden card does not turn its images.
    tickerEnabled_ = false;
    syncCarousel();
}

}  // namespace verdane
