#pragma once
// The desktop page transition ("fade forwards"): the leaving page slides a
// quarter of the width towards the back and fades out while the arriving page
// slides in from the other side and fades in. Going back runs it mirrored.
// It is drawn from pictures of both pages over the changing area and removes
// itself when done; the live page lies beneath it all along.
#include <QPixmap>
#include <QWidget>

#include <chrono>

class QVariantAnimation;

namespace verdane {

class PageTransition : public QWidget {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds length{300};

    enum class Direction { forwards, backwards };

    // Whether a page change over `area` is animated (not while motion is reduced).
    static bool runsOver(const QWidget* area);
    // Starts over `area` unless motion is reduced there; returns the running
    // transition or null.
    static PageTransition* start(QWidget* area, QPixmap leaving, QWidget* arriving, Direction direction);

    // 0 at the start, 1 when done.
    double progress() const { return progress_; }
    Direction direction() const { return direction_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    PageTransition(QWidget* area, QPixmap leaving, QPixmap arriving, Direction direction,
                   std::chrono::milliseconds duration);

    QPixmap leaving_, arriving_;
    Direction direction_;
    double progress_ = 0;
    QVariantAnimation* animation_ = nullptr;
};

}  // namespace verdane
