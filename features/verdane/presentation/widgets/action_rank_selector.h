#pragma once
// The rank field of the action forms and the picker it opens: four squares
// S, A, B, C in one row of four, or two rows of two on narrow screens.
#include "features/verdane/presentation/widgets/action_association_selector.h"

#include <QCoroTask>

#include <functional>
#include <optional>

namespace verdane {

class ActionRankSelector : public ActionOutlinedChoice {
    Q_OBJECT
public:
    ActionRankSelector(std::optional<int> rank, std::function<void(int)> onChanged, bool enabled = true,
                       QWidget* parent = nullptr);
    void setRank(std::optional<int> rank);
    std::optional<int> rank() const { return rank_; }

protected:
    bool event(QEvent* event) override;

private:
    QCoro::Task<> pick();
    void applyLook();
    std::optional<int> rank_;
    std::function<void(int)> onChanged_;
    bool enabled_;
};

// The rank of the square tapped, or nothing when the picker was closed another way.
QCoro::Task<std::optional<int>> showActionRankPicker(QWidget* context, std::optional<int> currentRank);

// One square of the picker, named "action-rank-<rank>".
class ActionRankSquare : public QAbstractButton {
    Q_OBJECT
public:
    ActionRankSquare(int rank, std::optional<int> currentRank, int side, QWidget* parent = nullptr);
    bool current() const { return current_; }
    QSize sizeHint() const override { return {side_, side_}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int rank_;
    bool current_;
    int side_;
};

}  // namespace verdane
