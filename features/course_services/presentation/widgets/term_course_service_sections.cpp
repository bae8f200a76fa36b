/*
 * Fills two parts of a term page from provider reads that the widgets listen to. The team section
 * rebuilds its whole column whenever one of its two reads changes, combining both into cards, a
 * history button, an error panel or nothing at all. The practice entry builds its row once and
 * afterwards changes only the subtitle text. Taps go through optional page openers, and the
 * resulting navigation tasks are held by each widget's own task holder. Both constructors create
 * the layout or label that render() touches before they subscribe, and then render once by hand
 * for the state already there.
 */
#include "features/course_services/presentation/widgets/term_course_service_sections.h"

#include "core/widgets/diagnostics/operation_error_panel.h"
#include "core/error/data_format_exception.h"
#include "core/localization/app_localizations.h"
#include "core/theme/app_theme.h"
#include "core/theme/app_typography.h"
#include "core/widgets/dialogs/app_page_route.h"
#include "core/widgets/icons/verdane_glyph_icon.h"
#include "features/course_services/application/course_service_providers.h"
#include "features/course_services/application/course_summary_providers.h"
#include "features/course_services/domain/team_summary_filter.h"
#include "features/course_services/presentation/widgets/course_service_views.h"
#include "features/courses/presentation/widgets/course_page_kit.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace verdane {
namespace {

constexpr char32_t kTermSummaryGlyph = 0xF071;   // summarize
constexpr char32_t kTermChevronGlyph = 0xE5CC;   // chevron_right
constexpr char32_t kTermHistoryGlyph = 0xE8B3;   // history

// The label is returned without a parent; it gets its owner when the row it is added to belongs to
// a widget.
QLabel* termGlyph(char32_t glyph, const QColor& color, int size) {
    auto* label = new QLabel;
    label->setPixmap(verdaneGlyphIcon(glyph, color, size).pixmap(size, size));
    return label;
}

// A card row: an optional icon, a title over a subtitle, a chevron.
CourseServiceTapArea* termCardRow(QWidget* context, char32_t glyph, QLabel* title, QLabel* subtitle) {
    // The context widget is used only to look up the theme. The returned area has no parent yet,
    // so the caller must place it, as both callers do by wrapping it in a card.
    const auto theme = AppTheme::of(context);
    auto* area = new CourseServiceTapArea;
    auto* row = new QHBoxLayout(area);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    // A glyph of 0 means no leading icon; the team summary cards pass 0, the practice entry passes
    // a real glyph.
    if (glyph) {
        row->addWidget(termGlyph(glyph, theme->scheme.primary, 24), 0, Qt::AlignVCenter);
    }
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    setAppTextStyle(title, AppTextStyle::titleSmall, AppTextStyleChange{.weight = 700});
    texts->addWidget(title);
    // A null subtitle leaves the title alone in the text column, with no empty line below it.
    if (subtitle) {
        setAppTextStyle(subtitle, AppTextStyle::bodySmall);
        texts->addWidget(subtitle);
    }
    // The stretch of 1 gives the texts all spare width, which keeps the chevron at the trailing
    // edge. Adding this layout to the row is also what makes the title and subtitle children of
    // the area.
    row->addLayout(texts, 1);
    row->addWidget(termGlyph(kTermChevronGlyph, theme->scheme.onSurfaceVariant, 20), 0, Qt::AlignVCenter);
    return area;
}

}  // namespace

// Both subscriptions call the same render(), which reads the two states afresh, so it does not
// matter which read changes first. The column has to exist before the first listen, because
// render() empties and refills it.
TermTeamSummariesSection::TermTeamSummariesSection(ProviderContainer& container, qint64 courseId, qint64 termId,
                                                   CourseServicePageOpeners openers, QWidget* parent)
    : QWidget(parent), container_(container), courseId_(courseId), termId_(termId), openers_(std::move(openers)) {
    setObjectName(QStringLiteral("course-term-team-summaries"));
    column_ = new QVBoxLayout(this);
    column_->setContentsMargins(0, 0, 0, 0);
    column_->setSpacing(8);
    available_ = container_.listen(teamSummariesProvider, [this] { render(); });
    history_ = container_.listen(teamSummaryHistoryProvider, [this] { render(); });
    render();
}

void TermTeamSummariesSection::render() {
    // Taking an item out of a layout does not delete its widget, which stays a child of this
    // section. Both are deleted here, otherwise old cards would remain visible under the new ones.
    while (QLayoutItem* item = column_->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    const TeamSummaryFilter filter{courseId_, termId_};
    const AsyncValue<std::vector<TeamSummaryAvailable>> available = container_.read(teamSummariesProvider)->state();
    const AsyncValue<std::vector<TeamSummarySubmission>> history = container_.read(teamSummaryHistoryProvider)->state();
    std::vector<TeamSummaryAvailable> entries;
    // One failure stands for both reads: the error of the available summaries wins, and the
    // history error is used only when the first read has none.
    std::exception_ptr failure = available.hasError() ? available.error() : history.error();
    try {
        if (const std::vector<TeamSummaryAvailable>* known = available.valueOrNull()) {
            for (const TeamSummaryAvailable& entry : *known) {
                if (filter.keepsAvailable(entry)) {
                    entries.push_back(entry);
                }
            }
        }
    } catch (const DataFormatException&) {
        // The filter can throw on a malformed entry. Entries kept before the throw are dropped
        // too, so the list is either filtered completely or empty, and the format error replaces
        // any earlier failure.
        entries.clear();
        failure = std::current_exception();
    }
    bool submitted = false;
    if (const std::vector<TeamSummarySubmission>* known = history.valueOrNull()) {
        submitted = std::any_of(known->begin(), known->end(),
                                [&](const TeamSummarySubmission& item) { return filter.keepsSubmission(item); });
    }
    // An error is shown only when there is nothing else to show. If the available read fails but
    // the history holds one submission for this term, the heading and history button appear
    // without cards and without an error panel. With no entries, no submission and no failure,
    // which includes the first loading, the section stays empty.
    if (entries.empty() && !submitted) {
        if (failure) {
            ProviderContainer* container = &container_;
            column_->addWidget(new OperationErrorPanel(failure, [container] {
                container->invalidate(teamSummariesProvider);
                container->invalidate(teamSummaryHistoryProvider);
            }));
        }
        return;
    }
    // A section of the term page: headed like the page's other sections.
    column_->addWidget(courseHeading(courseServiceTextOf(this, QStringLiteral("team"))));
    for (const TeamSummaryAvailable& entry : entries) {
        column_->addWidget(entryCard(entry));
    }
    // The button is added whenever the section has content, so it also appears when there are
    // cards but nothing has been submitted yet.
    auto* all = new QPushButton(verdaneGlyphIcon(kTermHistoryGlyph, AppTheme::of(this)->scheme.primary, 18),
                                courseServiceTextOf(this, QStringLiteral("teamHistory")));
    all->setObjectName(QStringLiteral("course-term-team-history"));
    all->setFlat(true);
    connect(all, &QPushButton::clicked, this, [this] {
        // An opener that was not set makes the tap do nothing.
        if (openers_.teamSummariesPage) {
            tasks_.start(pushAppPage(this, openers_.teamSummariesPage(courseId_, termId_)));
        }
    });
    column_->addWidget(all, 0, Qt::AlignLeading);
}

QWidget* TermTeamSummariesSection::entryCard(const TeamSummaryAvailable& entry) {
    // Only entries the filter kept, whose definition is an object, reach here.
    const TeamSummaryDefinition definition = *entry.definition();
    auto* title = courseServiceLabel(definition.name());
    const QString description = definition.description().trimmed();
    QLabel* subtitle = nullptr;
    // The description is trimmed first, so one made of blanks only counts as missing and the card
    // shows just its name.
    if (!description.isEmpty()) {
        subtitle = courseServiceLabel(description, QStringLiteral("course-term-team-summary-description"));
    }
    CourseServiceTapArea* row = termCardRow(this, 0, title, subtitle);
    // The summary id makes the object name distinct per card, for example
    // course-term-team-summary-42; a definition without an id gets 0.
    row->setObjectName(QStringLiteral("course-term-team-summary-%1").arg(definition.summaryId().value_or(0)));
    const std::optional<QString> submissionId = entry.submissionId();
    // The entry is captured by value, because the list it comes from is local to render() and is
    // gone by the time of a tap. The submission id may be empty and is passed to the opener as it
    // is.
    connect(row, &CourseServiceTapArea::clicked, this, [this, entry, submissionId] {
        if (openers_.teamSummaryPage) {
            tasks_.start(pushAppPage(this, openers_.teamSummaryPage(entry, submissionId)));
        }
    });
    return courseServiceCard(row);
}

// The row and its card are made once here and kept. The subtitle label is stored as a member so
// that render() can replace its text without rebuilding the row or its click connection.
TermPracticeSummaryEntry::TermPracticeSummaryEntry(ProviderContainer& container, qint64 courseId, qint64 termId,
                                                   CourseServicePageOpeners openers, QWidget* parent)
    : QWidget(parent), container_(container), courseId_(courseId), termId_(termId), openers_(std::move(openers)) {
    setObjectName(QStringLiteral("course-term-summaries"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    subtitle_ = new QLabel;
    subtitle_->setObjectName(QStringLiteral("course-term-summaries-subtitle"));
    subtitle_->setWordWrap(true);
    CourseServiceTapArea* row =
        termCardRow(this, kTermSummaryGlyph, courseServiceLabel(v149TextOf(this, QStringLiteral("courseReports"))), subtitle_);
    connect(row, &CourseServiceTapArea::clicked, this, [this] { open(); });
    layout->addWidget(courseServiceCard(row));
    summaries_ = container_.listen(courseSummariesProvider, [this] { render(); });
    render();
}

QString TermPracticeSummaryEntry::subtitle() const { return subtitle_->text(); }

// Counts the summaries of this course and term and picks one of four texts. With five summaries
// known and two of them belonging here, the delivered text receives "2".
void TermPracticeSummaryEntry::render() {
    const AsyncValue<std::vector<CourseSummary>> value = container_.read(courseSummariesProvider)->state();
    qint64 count = 0;
    if (const std::vector<CourseSummary>* known = value.valueOrNull()) {
        count = std::count_if(known->begin(), known->end(), [this](const CourseSummary& summary) {
            return summary.belongsTo(courseId_, termId_);
        });
    }
    QString text;
    // Loading is tested before the error and the count, so a state that is loading shows the
    // loading text even if it also carries an earlier value or error.
    if (value.isLoading()) {
        text = v149TextOf(this, QStringLiteral("summaryLoading"));
    } else if (value.hasError()) {
        text = v149TextOf(this, QStringLiteral("summaryLoadFailed"));
    } else if (count == 0) {
        text = v149TextOf(this, QStringLiteral("summaryAwaiting"));
    } else {
        text = v149TextOf(this, QStringLiteral("summaryDelivered"), {QString::number(count)});
    }
    subtitle_->setText(text);
}

// A tap does one of two things: after a failed read it retries, and the listener updates the
// subtitle; otherwise it opens the page, also while the read is loading or the count is zero.
void TermPracticeSummaryEntry::open() {
    if (container_.read(courseSummariesProvider)->state().hasError()) {
        container_.invalidate(courseSummariesProvider);
        return;
    }
    if (openers_.courseSummariesPage) {
        tasks_.start(pushAppPage(this, openers_.courseSummariesPage(courseId_, termId_)));
    }
}

}  // namespace verdane
