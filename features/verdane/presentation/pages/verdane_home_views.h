#pragma once
// The small views of the home list: the foldable day header, the empty state,
// the current-commitments box and the centring of content in the wide layout.
#include <QWidget>

#include <functional>
#include <optional>

class QVariantAnimation;

namespace verdane {

// In expanded landscape `child` is centred at a width of at most 1180;
// otherwise it spans the width.
QWidget* verdaneExpandedContent(QWidget* child, bool expandedLandscape);

// A day of the timeline: its label over a divider, and an arrow that turns
// while the day is folded. A tap calls `onToggle`.
class VerdaneDayHeader : public QWidget {
    Q_OBJECT
public:
    // `turnedFrom`: the arrow's turn before this view (it turns to its new
    // place once shown); absent when the day did not just change.
    VerdaneDayHeader(QString label, bool folded, std::function<void()> onToggle,
                     std::optional<double> turnedFrom = std::nullopt, QWidget* parent = nullptr);
    const QString& label() const { return label_; }
    bool folded() const { return folded_; }
    // 0 pointing up, 1 turned by half a turn.
    double turn() const { return turn_; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    QString label_;
    bool folded_;
    std::function<void()> onToggle_;
    double turn_;
    QVariantAnimation* turning_ = nullptr;
};

// What the timeline shows when it has no records.
QWidget* verdaneEmptyState(QWidget* context, bool searchMode);

// The box around the current commitments: the frosted fill on the glass
// family, a light orange panel on the classic one. A tap anywhere outside the
// cards calls `onTap`.
class VerdaneCommitmentsBox : public QWidget {
    Q_OBJECT
public:
    VerdaneCommitmentsBox(QWidget* content, std::function<void()> onTap, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    std::function<void()> onTap_;
};

}  // namespace verdane
