#pragma once
// "My practice journey": what one plan of a practice type achieved in this
// week, this month or all time (completed and on-time occurrences, streaks
// when the history is complete, missed windows, the heatmap), from the
// history kept on this device at once and then from a full download. It
// opens the share poster. Signed out or switched to another account, it
// shows nothing and applies no late result.
#include "features/practice/domain/practice_history.h"
#include "features/practice/domain/practice_type.h"
#include "features/practice/presentation/widgets/practice_page_parts.h"

#include <QCoroTask>

#include <exception>
#include <optional>

namespace verdane {

class ProviderContainer;

class PracticeAchievementsPage : public PracticeColumnPage {
    Q_OBJECT
public:
    PracticeAchievementsPage(ProviderContainer& container, PracticeType type, std::optional<QString> planId,
                             QWidget* parent = nullptr);

    QCoro::Task<> refresh(bool automatic = false);
    QCoro::Task<> selectPlan();
    QCoro::Task<> poster();
    void setPeriod(const QString& period);
    void choosePlan(const QString& planId);
    const std::optional<PracticeHistorySnapshot>& snapshot() const { return snapshot_; }
    std::optional<QString> planId() const { return planId_; }
    QString period() const { return period_; }
    bool preparingPoster() const { return preparingPoster_; }
    // Whether the signed-in user is still the one the page was opened for.
    bool ownerSignedIn() const;

protected:
    void render() override;
    QCoro::Task<> refreshPage() override;

private:
    QCoro::Task<> start();
    void adopt(PracticeHistorySnapshot snapshot);
    void renderEmpty(const std::vector<PracticePlan>& selectable);
    QString periodText(const QString& period) const;

    ProviderContainer& container_;
    PracticeType type_;
    QString ownerId_;
    std::optional<QString> planId_;
    QString period_ = QStringLiteral("month");
    bool preparingPoster_ = false;
    std::optional<PracticeHistorySnapshot> snapshot_;
    std::exception_ptr loadError_;
    std::vector<std::shared_ptr<void>> subscriptions_;
};

}  // namespace verdane
