#pragma once
// One action record in a list: title, the description in wide layouts, the
// first commitment's status, seed chips, rank chip, a red dot while its AI
// analysis is unread, date and time, and a preview of the images already
// cached on this device (a 5-second carousel, or up to three frames side by
// side in the expanded landscape layout). The surface is coloured by type.
// It never downloads or writes anything; a list may hand it the cached files
// and the unread flag it read for many cards at once. The card is one widget
// that paints all of its parts (ActionCardLayout places them), so a list
// builds nothing else per card; its accessible name is the title and its
// description the other texts it shows.
#include "features/verdane/domain/entities/verdane_entities.h"

#include <QColor>
#include <QCoroTask>
#include <QImage>
#include <QList>
#include <QStringList>
#include <QTimeZone>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QTimer;
class QVariantAnimation;

namespace verdane {

class ProviderContainer;
class ProviderSubscription;
class ActionCardLayout;
struct ActionCardGeometry;
struct AppCardFace;

struct ActionCardOptions {
    std::function<void()> onTap;
    std::optional<QStringList> prefetchedImageFiles;
    std::optional<bool> prefetchedHasUnreadAnalysis;
    // The zone the action's time is shown in, where a page shows its other times in one that is not the
    // device's; the device's zone without it.
    std::optional<QTimeZone> timeZone;
};

class ActionCard : public QWidget {
    Q_OBJECT
public:
    using Options = ActionCardOptions;
    ActionCard(ProviderContainer& container, domain::ActionEntity action, Options options = {},
               QWidget* parent = nullptr);
    ~ActionCard() override;

    const domain::ActionEntity& action() const { return action_; }
    // New inputs at the same place: the same action keeps what it loaded.
    void setInputs(domain::ActionEntity action, Options options);
    // The home image preview setting (on unless the user switched it off);
    // the card follows the user's stored option.
    void setImagePreviewEnabled(bool enabled);

    const QStringList& cachedImageFiles() const { return cachedImageFiles_; }
    int currentImageIndex() const { return currentImageIndex_; }
    bool carouselRunning() const;
    std::optional<bool> hasUnreadAnalysis() const { return hasUnreadAnalysis_; }
    bool unreadDotShown() const;
    // The action's date and time as the card shows it.
    QString timeText() const;
    // The names on the seed chips, in order.
    QStringList seedChipLabels() const;
    // The letter on the rank chip; empty when the card shows none.
    QString rankLetter() const;
    // Where the preview frames are, in the card; empty without a preview.
    QList<QRect> previewFrames() const;
    // Advances the carousel as its timer does.
    void advanceCarousel();
    QCoro::Task<> showFullScreenImage(int index);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

Q_SIGNALS:
    void imagesSettled();
    void unreadSettled();

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    // One preview frame: its file decoded 126 pixels wide, cross-fading when it changes.
    struct Frame {
        QString path;
        QImage current, previous;
        QString overlay;
        double progress = 1.0;
        bool failed = false;
        QVariantAnimation* fade = nullptr;
    };

    QCoro::Task<> loadCachedImages(bool retry = false);
    QCoro::Task<> checkUnreadAnalysis();
    QCoro::Task<> decodeFrame(int slot, QString path);
    void takePrefetched();
    void syncCarousel();
    // Takes the texts, chips and flags again and repaints.
    void rebuild();
    void rebuildPreview();
    void followImagePreviewOption();
    void setFrameFile(int slot, const QString& path, QString overlay);
    void startFade(int slot);
    const ActionCardGeometry& geometry() const;
    int frameAt(QPoint point) const;
    bool analysisPluginEnabled() const;
    bool expandedLandscape() const;
    AppCardFace face() const;
    void paintParts(QPainter& painter) const;
    void paintFrame(QPainter& painter, const Frame& frame, QRect at) const;
    // What the card shows changed: its kept parts are painted again.
    void changed();
    void paintChips(QPainter& painter, QRect at) const;

    ProviderContainer& container_;
    domain::ActionEntity action_;
    Options options_;
    QStringList cachedImageFiles_;
    int currentImageIndex_ = 0;
    QTimer* carousel_ = nullptr;
    bool loadingImages_ = false;
    bool imageLoadAttempted_ = false;
    int imageLoadGeneration_ = 0;
    bool imagePreviewEnabled_ = true;
    std::optional<bool> hasUnreadAnalysis_;
    bool expanded_ = false;
    bool tickerEnabled_ = true;
    std::unique_ptr<ActionCardLayout> layout_;
    mutable std::unique_ptr<ActionCardGeometry> placed_;  // for placedSize_
    mutable QSize placedSize_;
    QList<Frame> frames_;
    // The parts as last painted over the face's inside, copied while insideKey_ holds.
    struct InsideKey {
        QImage::Format format = QImage::Format_Invalid;
        QList<QColor> fills;
        const void* theme = nullptr;
        bool operator==(const InsideKey&) const = default;
    };
    QImage inside_;
    std::optional<InsideKey> insideKey_;
    int chipOffset_ = 0;
    int pressedFrame_ = -1;
    std::unique_ptr<ProviderSubscription> imagePreviewOption_;
};

}  // namespace verdane
