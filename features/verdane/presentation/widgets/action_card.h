#pragma once
// One action record in a list: title, the description in wide layouts, the
// first commitment's status, seed chips, rank chip, a red dot while its AI
// analysis is unread, date and time, and a preview of the images already
// cached on this device (a 5-second carousel, or up to three frames side by
// side in the expanded landscape layout). The surface is coloured by type.
// It never downloads or writes anything; a list may hand it the cached files
// and the unread flag it read for many cards at once.
#include "features/verdane/domain/entities/verdane_entities.h"

#include <QCoroTask>
#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QTimer;
class QVBoxLayout;

namespace verdane {

class ProviderContainer;
class ProviderSubscription;
class ActionCardImageFrame;

struct ActionCardOptions {
    std::function<void()> onTap;
    QWidget* trailing = nullptr;  // taken over by the card
    std::optional<QStringList> prefetchedImageFiles;
    std::optional<bool> prefetchedHasUnreadAnalysis;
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
    // The names on the seed chips, in order.
    QStringList seedChipLabels() const;
    // Advances the carousel as its timer does.
    void advanceCarousel();
    QCoro::Task<> showFullScreenImage(int index);

Q_SIGNALS:
    void imagesSettled();
    void unreadSettled();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    QCoro::Task<> loadCachedImages(bool retry = false);
    QCoro::Task<> checkUnreadAnalysis();
    void takePrefetched();
    void syncCarousel();
    void rebuild();
    void rebuildPreview();
    void followImagePreviewOption();
    bool analysisPluginEnabled() const;
    bool expandedLandscape() const;

    ProviderContainer& container_;
    domain::ActionEntity action_;
    Options options_;
    QStringList cachedImageFiles_;
    int currentImageIndex_ = 0;
    QTimer* carousel_;
    bool loadingImages_ = false;
    bool imageLoadAttempted_ = false;
    int imageLoadGeneration_ = 0;
    bool imagePreviewEnabled_ = true;
    std::optional<bool> hasUnreadAnalysis_;
    bool expanded_ = false;
    bool tickerEnabled_ = true;
    QVBoxLayout* layout_;
    QWidget* content_ = nullptr;
    QWidget* preview_ = nullptr;
    QWidget* dot_ = nullptr;
    QPointer<QWidget> trailing_;
    std::unique_ptr<ProviderSubscription> imagePreviewOption_;
};

}  // namespace verdane
