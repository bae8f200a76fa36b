#pragma once
// One goal in the goals page's list: name, status badge and description, its
// seeds, the deadline with the days left and a bar of the time elapsed since
// creation, and the actions the goal's state allows. The card does nothing
// itself: every action calls back into the page.
#include "features/goals/domain/entities/goal_entities.h"
#include "features/goals/presentation/widgets/goal_deadline_progress.h"

#include <QFrame>

#include <functional>
#include <memory>

class QBoxLayout;
class QHBoxLayout;
class QLabel;
class QToolButton;

namespace verdane {

class CustomSeedController;
class GoalProgressBar;
class ProviderContainer;

struct GoalCardActions {
    std::function<void()> onTap, onEdit, onComplete, onDelete, onRestore, onPermanentDelete;
};

class GoalCard : public QFrame {
    Q_OBJECT
public:
    // Build it with its parent: its texts follow the language of the view it is in.
    GoalCard(ProviderContainer& container, Goal goal, GoalCardActions actions, GoalClock clock = {},
             QWidget* parent = nullptr);
    const Goal& goal() const { return goal_; }
    // The footer's actions stand beside the seeds and progress from this width on.
    static double footerBreakpoint(double textScale) { return 340 * textScale; }
    GoalProgressBar* progressBar() const { return progress_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void build();
    void buildSeedChips();
    QWidget* buildProgress();
    QList<QToolButton*> buildActions();
    QToolButton* actionButton(const QString& key, char32_t glyph, const QColor& color, const QString& label,
                              const std::function<void()>& action);
    void placeFooter();

    Goal goal_;
    GoalCardActions actions_;
    GoalClock clock_;
    std::shared_ptr<CustomSeedController> customSeeds_;
    QHBoxLayout* seedRow_ = nullptr;
    QWidget* seedArea_ = nullptr;
    QBoxLayout* footer_ = nullptr;
    QWidget* actionsBox_ = nullptr;
    GoalProgressBar* progress_ = nullptr;
};

}  // namespace verdane
