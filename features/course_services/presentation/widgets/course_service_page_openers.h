#pragma once
// The course-service pages the term page's sections lead to, as their wiring
// hands them down: a section builds the page to push through these and never
// builds one itself, so the widgets stay below the pages. The wiring fills
// them in with courseServicePageOpeners. An opener left unset leaves its tap
// doing nothing.
#include "features/course_services/domain/team_summary_entities.h"

#include <QString>

#include <functional>
#include <optional>

class QWidget;

namespace verdane {

struct CourseServicePageOpeners {
    // The submissions of the course's term and what is open to submit.
    std::function<QWidget*(qint64 courseId, qint64 termId)> teamSummariesPage;
    // One open team summary, on the submission made for it if there is one.
    std::function<QWidget*(TeamSummaryAvailable entry, std::optional<QString> submissionId)> teamSummaryPage;
    // The practice summaries of the course's term.
    std::function<QWidget*(qint64 courseId, qint64 termId)> courseSummariesPage;
};

}  // namespace verdane
