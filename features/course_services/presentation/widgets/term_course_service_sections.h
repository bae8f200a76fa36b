#pragma once
// The two course-service sections of a term page: the term's team summaries
// with the way to their submissions, and the entry to the practice summaries
// of an ended term. Each watches its own reads and shows their state, and
// opens its pages through the openers its wiring hands down.
#include "core/di/provider.h"
#include "core/platform/owned_tasks.h"
#include "features/course_services/domain/team_summary_entities.h"
#include "features/course_services/presentation/widgets/course_service_page_openers.h"

#include <QWidget>

class QLabel;
class QVBoxLayout;

namespace verdane {

class TermTeamSummariesSection : public QWidget {
    Q_OBJECT
public:
    TermTeamSummariesSection(ProviderContainer& container, qint64 courseId, qint64 termId,
                             CourseServicePageOpeners openers, QWidget* parent = nullptr);

private:
    void render();
    QWidget* entryCard(const TeamSummaryAvailable& entry);

    ProviderContainer& container_;
    qint64 courseId_;
    qint64 termId_;
    CourseServicePageOpeners openers_;
    QVBoxLayout* column_ = nullptr;
    ProviderSubscription available_;
    ProviderSubscription history_;
    OwnedTasks tasks_;
};

class TermPracticeSummaryEntry : public QWidget {
    Q_OBJECT
public:
    TermPracticeSummaryEntry(ProviderContainer& container, qint64 courseId, qint64 termId,
                             CourseServicePageOpeners openers, QWidget* parent = nullptr);
    QString subtitle() const;

private:
    void render();
    void open();

    ProviderContainer& container_;
    qint64 courseId_;
    qint64 termId_;
    CourseServicePageOpeners openers_;
    QLabel* subtitle_ = nullptr;
    ProviderSubscription summaries_;
    OwnedTasks tasks_;
};

}  // namespace verdane
