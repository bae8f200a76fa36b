#pragma once
// The home page's floating plus button. A tap records an action at once; a
// long press, a secondary click or the menu key opens a small menu over the
// page with the action option to the left of the button and the commitment
// option above it. During a long press the pointer may slide towards an
// option and release to choose it: the diagonal through the button's centre
// splits the plane between the two.
#include <QCoroTask>
#include <QPointer>
#include <QRect>
#include <QWidget>

#include <functional>
#include <optional>

class QGraphicsOpacityEffect;
class QTimer;
class QVariantAnimation;

namespace verdane {

class AppAdaptiveFloatingActionButton;
class RecordCreationMenu;

class RecordCreationButton : public QWidget {
    Q_OBJECT
public:
    RecordCreationButton(std::function<void()> primaryAction, std::function<void()> commitmentAction,
                         QWidget* parent = nullptr);
    ~RecordCreationButton() override;

    bool menuOpen() const { return menu_ != nullptr; }
    RecordCreationMenu* menu() const { return menu_; }
    std::optional<int> highlightedOption() const { return highlighted_; }
    // The option under a global position: 0 (action), 1 (commitment) or none.
    std::optional<int> hit(QPoint globalPosition) const;

    // How long a press is held before it opens the menu (the platform's press-and-hold time by default).
    void setLongPressInterval(int milliseconds);

    void open(bool haptic = true);
    QCoro::Task<> close(bool animated = true);
    QCoro::Task<> choose(int option);

Q_SIGNALS:
    void animationStopped();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    friend class RecordCreationMenu;
    void startLongPress();
    void pointerMoved(QPoint globalPosition);
    void pointerReleased(QPoint globalPosition);
    void removeMenu();
    void placeGestureArea();
    QCoro::Task<> animateTo(double target);
    void setAnimationValue(double value);

    std::function<void()> primaryAction_;
    std::function<void()> commitmentAction_;
    AppAdaptiveFloatingActionButton* button_ = nullptr;
    QWidget* gestureArea_ = nullptr;
    QGraphicsOpacityEffect* buttonOpacity_ = nullptr;
    QTimer* longPressTimer_ = nullptr;
    QVariantAnimation* animation_ = nullptr;
    QPointer<RecordCreationMenu> menu_;
    QPointer<QWidget> watchedWindow_;
    QRect buttonRect_;
    std::optional<int> highlighted_;
    bool pressActive_ = false;
    bool longPressed_ = false;
    bool closing_ = false;
    bool moved_ = false;
    double value_ = 0;
};

// The menu over the page while it is open: scrim, two labelled options and
// the close button at the floating button's place.
class RecordCreationMenu : public QWidget {
    Q_OBJECT
public:
    RecordCreationMenu(RecordCreationButton* owner, QWidget* overlay, QRect buttonRect);
    QRect optionRect(int option) const;
    QWidget* optionButton(int option) const { return options_[option]; }
    QWidget* optionLabel(int option) const { return labels_[option]; }
    void setProgress(double t, std::optional<int> highlighted);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    RecordCreationButton* owner_ = nullptr;
    QRect buttonRect_;
    double progress_ = 0;
    std::optional<int> highlighted_;
    QWidget* options_[2];
    QWidget* labels_[2];
    QGraphicsOpacityEffect* fades_[4];
    QWidget* closeButton_ = nullptr;
};

}  // namespace verdane
