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
#include "core/widgets/controls/app_card_face.h"
#include "features/goals/application/custom_seed_controller.h"
#include "features/goals/application/goal_providers.h"
#include "features/plugins/application/plugin_providers.h"
#include "features/preferences/application/personalization_providers.h"
#include "features/verdane/application/action_controller.h"
#include "features/verdane/application/verdane_providers.h"
#include "features/verdane/presentation/widgets/action_card_layout.h"
#include "features/verdane/presentation/widgets/action_colors.h"
#include "features/verdane/presentation/widgets/action_form_painting.h"
#include "features/verdane/presentation/widgets/action_image_loading.h"
#include "features/verdane/presentation/widgets/action_rank.h"
#include "features/verdane/presentation/widgets/action_seed_chips.h"
#include "features/verdane/presentation/widgets/action_view_icons.h"
#include "features/verdane/presentation/widgets/cached_network_image_widget.h"

#include <QEasingCurve>
#include <QFileInfo>
#include <QMouseEvent>
#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <QVariantAnimation>
#include <QWheelEvent>

namespace verdane {
namespace {

const QSize kActionCardDecodeSize(126, 126);

struct ActionCardStatus {
    QString text;
    QColor color;
};

ActionCardStatus actionCardStatus(const QWidget* context, const domain::CommitmentEntity& first) {
    switch (first.status) {
        case domain::CommitmentStatus::pending:
            return {appInlineText(context, "承诺待履行", "承諾待履行", "Commitment pending"), QColor(0xEF, 0x6C, 0x00)};
        case domain::CommitmentStatus::fulfilled:
            return {appInlineText(context, "承诺已履行", "承諾已履行", "Commitment fulfilled"),
                    QColor(0x2E, 0x7D, 0x32)};
        default:
            return {appInlineText(context, "承诺未履行", "承諾未履行", "Commitment unfulfilled"),
                    QColor(0xD3, 0x2F, 0x2F)};
    }
}

// Draws with the painter placed and clipped at `at`, in a fresh state, as a
// child widget there would paint.
template <typename Paint>
void paintAt(QPainter& painter, QRect at, bool antialiased, Paint paint) {
    if (at.isEmpty()) {
        return;
    }
    painter.save();
    painter.translate(at.topLeft());
    painter.setClipRect(QRect(QPoint(), at.size()));
    painter.setRenderHint(QPainter::Antialiasing, antialiased);
    painter.setOpacity(1.0);
    painter.setBrush(Qt::NoBrush);
    paint(QRect(QPoint(), at.size()));
    painter.restore();
}

// A plain label's text in `at`, as a label aligned left and centred vertically draws it.
void paintLabel(QPainter& painter, QRect at, const QFont& font, const QColor& color, const QString& text, int flags) {
    paintAt(painter, at, false, [&](QRect box) {
        painter.setFont(font);
        painter.setPen(QPen(QBrush(color), 1));
        painter.drawText(box, flags | Qt::TextForceLeftToRight, text);
    });
}

// The format of the image a raster painter paints into; none for other devices.
std::optional<QImage::Format> rasterImageFormat(QPainter& painter) {
    QPaintEngine* engine = painter.paintEngine();
    if (!engine || engine->type() != QPaintEngine::Raster || !engine->paintDevice() ||
        engine->paintDevice()->devType() != QInternal::Image) {
        return std::nullopt;
    }
    return static_cast<QImage*>(engine->paintDevice())->format();
}

}  // namespace

ActionCard::ActionCard(ProviderContainer& container, domain::ActionEntity action, Options options, QWidget* parent)
    : QWidget(parent), container_(container), action_(std::move(action)), options_(std::move(options)) {
    setAttribute(Qt::WA_Hover);
    // Wider and taller than its hint where a layout has room: the room falls
    // between the rows and the footer.
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    carousel_ = new QTimer(this);
    carousel_->setInterval(5000);
    connect(carousel_, &QTimer::timeout, this, &ActionCard::advanceCarousel);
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

QString ActionCard::timeText() const {
    const AppLocalizations texts = AppLocalizations::of(this);
    return options_.timeZone ? formatLocalizedDateTime(texts, action_.timestamp, *options_.timeZone)
                             : formatLocalizedDateTime(texts, action_.timestamp);
}

QStringList ActionCard::seedChipLabels() const {
    QStringList labels;
    for (const ActionCardChip& chip : layout_->content().chips) {
        labels.append(chip.label);
    }
    return labels;
}

QString ActionCard::rankLetter() const { return layout_->content().rankLetter; }

QList<QRect> ActionCard::previewFrames() const { return geometry().frames; }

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
    const std::shared_ptr<ActionController> controller = container_.read(verdaneControllerProvider);
    std::optional<bool> unread;
    try {
        auto asking = controller->hasAiAnalysis(id);
        const bool stored = co_await std::move(asking);
        if (!self) {
            co_return;
        }
        if (!stored) {
            unread = false;
        } else {
            auto reading = controller->isAiAnalysisUnread(id);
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
    const bool wantPreview = imagePreviewEnabled_ && !cachedImageFiles_.isEmpty();
    const int wantFrames = !wantPreview ? 0 : expanded_ ? std::min<int>(3, int(cachedImageFiles_.size())) : 1;
    if (frames_.size() != wantFrames || !layout_) {
        rebuild();
        return;
    }
    for (int i = 0; i < wantFrames; ++i) {
        const int index = expanded_ ? i : currentImageIndex_;
        const int hidden = int(cachedImageFiles_.size()) - wantFrames;
        const bool last = expanded_ && i == wantFrames - 1 && hidden > 0;
        setFrameFile(i, cachedImageFiles_.value(index),
                     last ? QStringLiteral("+") + QString::number(hidden) : QString());
    }
}

void ActionCard::setFrameFile(int slot, const QString& path, QString overlay) {
    Frame& frame = frames_[slot];
    frame.overlay = std::move(overlay);
    if (path == frame.path) {
        changed();
        return;
    }
    frame.path = path;
    frame.previous = frame.current;
    frame.current = cachedActionImagePreview(path, kActionCardDecodeSize);
    frame.failed = false;
    if (frame.current.isNull()) {
        decodeFrame(slot, path);
    }
    startFade(slot);
}

QCoro::Task<> ActionCard::decodeFrame(int slot, QString path) {
    const auto self = guardOf(this);
    auto decoding = loadActionImagePreview(path, kActionCardDecodeSize);
    QImage image = co_await std::move(decoding);
    if (!self || slot >= self->frames_.size() || self->frames_[slot].path != path) {
        co_return;
    }
    Frame& frame = self->frames_[slot];
    frame.current = std::move(image);
    frame.failed = frame.current.isNull();
    self->changed();
}

void ActionCard::startFade(int slot) {
    Frame& frame = frames_[slot];
    const auto duration = AppMotion::duration(this);
    if (frame.fade) {
        frame.fade->stop();
    }
    if (duration.count() <= 0 || frame.previous.isNull()) {
        frame.progress = 1.0;
        changed();
        return;
    }
    if (!frame.fade) {
        frame.fade = new QVariantAnimation(this);
        frame.fade->setStartValue(0.0);
        frame.fade->setEndValue(1.0);
        QVariantAnimation* fade = frame.fade;
        connect(fade, &QVariantAnimation::valueChanged, this, [this, fade](const QVariant& value) {
            for (Frame& shown : frames_) {
                if (shown.fade == fade) {
                    shown.progress = value.toDouble();
                }
            }
            changed();
        });
    }
    frame.progress = 0.0;
    frame.fade->setDuration(int(duration.count()));
    frame.fade->start();
}

void ActionCard::rebuild() {
    setObjectName(QStringLiteral("action-card-surface-") + action_.id);
    ActionCardContent content;
    content.title = action_.title;
    content.unreadDot = unreadDotShown();
    if (action_.actionRank) {
        content.rankLetter = ActionRank::letter(int(*action_.actionRank));
        content.rankColor = ActionRank::color(int(*action_.actionRank));
    }
    if (expanded_ && action_.description && !action_.description->trimmed().isEmpty()) {
        // At most two lines, ended by an ellipsis.
        content.description = fontMetrics().elidedText(action_.description->simplified(), Qt::ElideRight,
                                                       std::max(100, width() - 60) * 2);
    }
    if (const domain::CommitmentEntity* first = action_.firstCommitment()) {
        const ActionCardStatus status = actionCardStatus(this, *first);
        content.status = status.text;
        content.statusColor = status.color;
    }
    const AppColorSwatch swatch =
        action_.type == domain::ActionType::negative ? actionRedSwatch() : AppColorSwatch::green();
    for (const ActionSeedChip& chip :
         actionSeedChips(this, action_, container_.read(customSeedControllerProvider)->state().seeds)) {
        content.chips.append({chip.label, swatch, chip.custom});
    }
    content.time = timeText();
    const bool wantPreview = imagePreviewEnabled_ && !cachedImageFiles_.isEmpty();
    content.frames = !wantPreview ? 0 : expanded_ ? std::min<int>(3, int(cachedImageFiles_.size())) : 1;

    QStringList spoken;
    for (const QString& text : {content.description, content.status}) {
        if (!text.isEmpty()) {
            spoken.append(text);
        }
    }
    if (!content.chips.isEmpty()) {
        QStringList seeds;
        for (const ActionCardChip& chip : content.chips) {
            seeds.append(chip.label);
        }
        spoken.append(seeds.join(QStringLiteral(", ")));
    }
    spoken.append(content.time);
    setAccessibleName(content.title);
    setAccessibleDescription(spoken.join(QLatin1Char('\n')));

    if (content.frames != frames_.size()) {
        for (const Frame& frame : frames_) {
            delete frame.fade;
        }
        frames_ = QList<Frame>(content.frames);
    }
    layout_ = std::make_unique<ActionCardLayout>(std::move(content), font());
    placed_.reset();
    chipOffset_ = std::clamp(chipOffset_, 0, std::max(0, layout_->chipsWidth()));
    updateGeometry();
    if (!frames_.isEmpty()) {
        rebuildPreview();
    }
    changed();
}

void ActionCard::changed() {
    insideKey_.reset();
    update();
}

const ActionCardGeometry& ActionCard::geometry() const {
    if (!placed_ || placedSize_ != size()) {
        placed_ = std::make_unique<ActionCardGeometry>(layout_->place(size()));
        placedSize_ = size();
    }
    return *placed_;
}

QSize ActionCard::sizeHint() const { return layout_->sizeHint(); }

QSize ActionCard::minimumSizeHint() const { return layout_->minimumSizeHint(); }

int ActionCard::heightForWidth(int width) const { return layout_->heightForWidth(width); }

int ActionCard::frameAt(QPoint point) const {
    const QList<QRect>& frames = geometry().frames;
    for (int i = 0; i < frames.size(); ++i) {
        if (frames[i].contains(point)) {
            return i;
        }
    }
    return -1;
}

AppCardFace ActionCard::face() const {
    AppCardFace face{.size = size(), .radius = 16, .borderWidth = 1};
    const bool glass = AppThemeVisuals::of(this).family == AppThemeFamily::liquidGlass;
    const std::optional<QColor> tint = actionSurfaceTint(action_, glass);
    if (glass) {
        // No surface of its own: the fill lies on the list itself.
        face.fills = {appThemeLiquidContentCardFill(this, tint)};
        face.border = appThemeLiquidContentCardBorder(this, tint);
    } else {
        const bool dark = AppTheme::of(this)->dark();
        face.fills = {AppTheme::of(this)->scheme.surface, actionTint(*tint, dark ? 0.16 : 0.07)};
        face.border = actionTint(*tint, dark ? 0.55 : 0.35);
    }
    if (options_.onTap && underMouse()) {
        face.overlays = {actionTint(appThemePrimaryTextColor(this), 0.03)};
    }
    return face;
}

void ActionCard::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const AppCardFace face = this->face();
    paintAppCardFace(painter, QPoint(), face);
    const std::optional<QImage::Format> format = rasterImageFormat(painter);
    const bool fading = std::any_of(frames_.cbegin(), frames_.cend(), [](const Frame& f) { return f.progress < 1.0; });
    const bool opaque = face.fills.first().alpha() == 255;
    if (!format || fading || !opaque || devicePixelRatioF() != 1.0) {
        paintParts(painter);
        return;
    }
    // Inside its shape the card covers what lies under it, so its parts are
    // painted once over its fills into an image of the device's format and
    // copied from it while the card and its look stay the same.
    InsideKey key{*format, face.fills + face.overlays, AppTheme::of(this).get()};
    if (inside_.size() != size() || insideKey_ != key) {
        inside_ = QImage(size(), *format);
        inside_.fill(Qt::transparent);
        QPainter inside(&inside_);
        inside.setRenderHint(QPainter::Antialiasing);
        inside.setFont(font());
        inside.setPen(palette().color(foregroundRole()));
        inside.setLayoutDirection(layoutDirection());
        for (const QColor& fill : key.fills) {
            if (fill.isValid()) {
                inside.fillRect(inside_.rect(), fill);
            }
        }
        paintParts(inside);
        insideKey_ = std::move(key);
    }
    // The parts reach into the corners' squares of the rim.
    const ActionCardGeometry& at = geometry();
    QList<QRect> parts{at.title, at.dot, at.rank, at.description, at.status, at.chips, at.time};
    parts.append(at.frames);
    for (const QRect& part : parts) {
        if (!part.isEmpty()) {
            painter.drawImage(part.topLeft(), inside_, part);
        }
    }
}

void ActionCard::paintParts(QPainter& painter) const {
    const bool glass = AppThemeVisuals::of(this).family == AppThemeFamily::liquidGlass;
    // The parts, each as its own view would paint it. Texts take the theme's
    // label colour, as the style sheet gives every label.
    const ActionCardGeometry& at = geometry();
    const ActionCardContent& content = layout_->content();
    const QColor text = AppTheme::of(this)->scheme.onSurface;
    constexpr int labelFlags = Qt::AlignLeft | Qt::AlignVCenter;
    paintLabel(painter, at.title, layout_->titleFont(), text, content.title, labelFlags | Qt::TextWordWrap);
    paintAt(painter, at.dot, true, [&](QRect area) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0xE5, 0x39, 0x35));
        painter.drawEllipse(QRectF(area).adjusted(1, 1, -1, -1));
    });
    paintAt(painter, at.rank, true, [&](QRect area) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(actionTint(content.rankColor, 0.16));
        if (glass) {
            painter.drawEllipse(QRectF(area));
        } else {
            painter.drawRoundedRect(QRectF(area), 6, 6);
        }
    });
    paintLabel(painter, at.rank, layout_->rankFont(), text, content.rankLetter, Qt::AlignCenter);
    paintLabel(painter, at.description, font(), text, content.description, labelFlags | Qt::TextWordWrap);
    paintAt(painter, at.status, true, [&](QRect area) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(actionTint(content.statusColor, 0.14));
        painter.drawRoundedRect(QRectF(area), 6, 6);
        painter.setPen(content.statusColor);
        painter.drawText(area, Qt::AlignCenter, content.status);
    });
    paintChips(painter, at.chips);
    paintLabel(painter, at.time, font(), text, content.time, labelFlags);
    for (int i = 0; i < at.frames.size() && i < frames_.size(); ++i) {
        paintFrame(painter, frames_[i], at.frames[i]);
    }
}

void ActionCard::paintChips(QPainter& painter, QRect at) const {
    paintAt(painter, at, true, [&](QRect area) {
        const QFont font = layout_->chipFont();
        painter.setFont(font);
        const QFontMetrics metrics(font);
        double x = -chipOffset_;
        for (const ActionCardChip& chip : layout_->content().chips) {
            const double width = metrics.horizontalAdvance(chip.label) + 16;
            const QRectF box(x + 0.5, 0.5, width - 1, area.height() - 1);
            painter.setPen(QPen(chip.custom ? chip.swatch.shade200 : chip.swatch.shade700, 1));
            painter.setBrush(actionTint(chip.swatch.base, 0.12));
            painter.drawRoundedRect(box, box.height() / 2, box.height() / 2);
            painter.setPen(chip.swatch.shade700);
            painter.drawText(box, Qt::AlignCenter, chip.label);
            x += width + 4;
        }
    });
}

void ActionCard::paintFrame(QPainter& painter, const Frame& frame, QRect at) const {
    paintAt(painter, at, true, [&](QRect area) {
        QPainterPath clip;
        clip.addRoundedRect(QRectF(area), 8, 8);
        painter.setClipPath(clip);
        painter.fillRect(area, appThemeSubtleFillColor(this, QColor(0xEE, 0xEE, 0xEE)));
        // Low filter quality: the preview is a small frame over a 126-pixel decode.
        if (!frame.previous.isNull() && frame.progress < 1.0) {
            painter.setOpacity(1.0 - QEasingCurve(QEasingCurve::InCubic).valueForProgress(frame.progress));
            painter.drawImage(QRectF(area), frame.previous);
        }
        if (!frame.current.isNull()) {
            painter.setOpacity(QEasingCurve(QEasingCurve::OutCubic).valueForProgress(frame.progress));
            painter.drawImage(QRectF(area), frame.current);
        } else if (frame.failed) {
            painter.setOpacity(1.0);
            paintVerdaneIcon(painter, area, actionIcons::brokenImage, 22, QColor(0x9E, 0x9E, 0x9E));
        }
        painter.setOpacity(1.0);
        if (!frame.overlay.isEmpty()) {
            painter.fillRect(area, QColor(0, 0, 0, 130));
            QFont bold = font();
            bold.setBold(true);
            painter.setFont(bold);
            painter.setPen(Qt::white);
            painter.drawText(area, Qt::AlignCenter, frame.overlay);
        }
    });
}

bool ActionCard::event(QEvent* event) {
    if (event->type() == QEvent::HoverMove) {
        const QPoint at = static_cast<QHoverEvent*>(event)->position().toPoint();
        if (frameAt(at) >= 0) {
            setCursor(Qt::PointingHandCursor);
        } else {
            unsetCursor();
        }
    }
    return QWidget::event(event);
}

void ActionCard::mousePressEvent(QMouseEvent* event) {
    pressedFrame_ = event->button() == Qt::LeftButton ? frameAt(event->position().toPoint()) : -1;
    if (pressedFrame_ >= 0) {
        event->accept();
        return;
    }
    QWidget::mousePressEvent(event);
}

void ActionCard::mouseReleaseEvent(QMouseEvent* event) {
    const QPoint at = event->position().toPoint();
    const int pressed = std::exchange(pressedFrame_, -1);
    if (event->button() != Qt::LeftButton) {
        return;
    }
    if (pressed >= 0) {
        // A press on a frame opens that image when it ends on the same frame.
        if (frameAt(at) == pressed) {
            showFullScreenImage(expanded_ ? pressed : currentImageIndex_);
        }
        event->accept();
        return;
    }
    if (rect().contains(at) && options_.onTap) {
        options_.onTap();
    }
}

void ActionCard::wheelEvent(QWheelEvent* event) {
    // A row of seed chips wider than the card scrolls sideways under the wheel.
    const QRect chips = geometry().chips;
    const int overflow = std::max(0, layout_->chipsWidth() - chips.width());
    if (overflow == 0 || !chips.contains(event->position().toPoint())) {
        event->ignore();
        return;
    }
    const int delta = event->angleDelta().x() != 0 ? event->angleDelta().x() : event->angleDelta().y();
    chipOffset_ = std::clamp(chipOffset_ - delta / 4, 0, overflow);
    changed();
    event->accept();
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
    // Moved under a view of another language or font: the texts and their places follow it.
    if ((event->type() == QEvent::LocaleChange || event->type() == QEvent::FontChange) && layout_) {
        rebuild();
    } else if (event->type() == QEvent::StyleChange || event->type() == QEvent::PaletteChange) {
        changed();
    }
}

void ActionCard::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    // A covered or hidden card does not turn its images, nor keep its painted inside.
    tickerEnabled_ = false;
    syncCarousel();
    inside_ = QImage();
    insideKey_.reset();
}

}  // namespace verdane
