/*
 * Shows one team summary as a form or as read-only answers and passes the user's actions to a
 * TeamSummaryController, which holds the state. Typing goes from the form to the controller, whose
 * stateChanged signal runs sync. If only the answers differ, sync just updates the buttons;
 * otherwise rebuildBody replaces the views below the title bar and error slot. Saving and
 * submitting validate the form before the controller is called. Leaving asks the controller first
 * and may close the page later, once its draft has been dealt with.
 */
#include "features/course_services/presentation/pages/team_summary_page.h"

#include "core/localization/app_localizations.h"
#include "core/navigation/route_pop_guard.h"
#include "core/localization/topic_texts.h"
#include "core/theme/app_theme.h"
#include "core/theme/app_typography.h"
#include "core/widgets/icons/verdane_glyph_icon.h"
#include "core/widgets/dialogs/app_page_route.h"
#include "core/widgets/markdown/app_markdown_body.h"
#include "core/widgets/paged_list/quiet_read_placeholder.h"
#include "core/widgets/refresh/app_refresh_app_bar.h"
#include "features/course_services/application/course_service_providers.h"
#include "features/course_services/domain/service_points_rules.h"
#include "features/course_services/presentation/widgets/course_service_leave.h"
#include "features/course_services/presentation/widgets/course_service_views.h"
#include "features/tavix/domain/entities/tavix_form_schema.h"
#include "features/tavix/presentation/widgets/tavix_answer_list.h"
#include "features/tavix/presentation/widgets/tavix_dynamic_form.h"

#include <QAccessible>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace verdane {
namespace {

constexpr char32_t kSubmittedGlyph = 0xE86C;  // check_circle

// A missing definition is passed on as JSON null, so callers need not check for one first.
TavixFormSchema teamSummarySchema(const std::optional<TeamSummaryDefinition>& definition) {
    return TavixFormSchema::fromJson(definition ? definition->formSchema() : Json());
}

// Typing changes only the answers: between two states that differ in nothing
// else the page keeps its views (and the form its focus) and only the buttons follow.
bool teamSummarySameShape(const TeamSummaryState& a, const TeamSummaryState& b) {
    // Errors are compared only by whether there is one. Replacing one error by another therefore
    // counts as the same shape, which works because sync updates the error slot before it asks. A
    // new state field that the body draws has to be added here, or its changes will not show.
    return a.loading == b.loading && static_cast<bool>(a.error) == static_cast<bool>(b.error) && a.busy == b.busy &&
           a.submission == b.submission && a.available == b.available && a.definition == b.definition &&
           a.pending == b.pending && a.previousDraft == b.previousDraft && a.conflictingDraft == b.conflictingDraft &&
           a.formGeneration == b.formGeneration;
}

QPushButton* teamSummaryButton(const QString& text, const QString& name, bool filled = false) {
    auto* button = new QPushButton(text);
    button->setObjectName(name);
    button->setProperty("buttonRole", filled ? QStringLiteral("filled") : QStringLiteral("outlined"));
    return button;
}

}  // namespace

TeamSummaryPage::TeamSummaryPage(ProviderContainer& container, std::optional<TeamSummaryAvailable> entry,
                                 std::optional<QString> submissionId, QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("team-summary-page"));
    // The callback below captures this pointer and not the page, so it stays usable whatever state
    // the widgets are in; the container must outlive the controller.
    ProviderContainer* owner = &container;
    controller_ = std::make_unique<TeamSummaryController>(
        container.read(courseServiceRepositoryProvider), std::move(entry), std::move(submissionId),
        container.read(courseServiceTimersProvider), [owner] {
            // Invalidating makes the available summaries load again, and the bump gives pages that
            // watch the counter a new revision for their history lists.
            owner->invalidate(teamSummariesProvider);
            owner->read(courseServiceRefreshProvider)->bump();
        });
    auto* page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(0);
    bar_ = new AppRefreshAppBar({.title = courseServiceTextOf(this, QStringLiteral("team"))});
    page->addWidget(bar_);
    QVBoxLayout* column = courseServiceScrollingColumn(page, 860);
    error_ = new CourseServiceErrorSlot;
    column->addWidget(error_);
    auto* body = new QWidget;
    body_ = new QVBoxLayout(body);
    body_->setContentsMargins(0, 0, 0, 0);
    body_->setSpacing(12);
    column->addWidget(body);
    column->addStretch(1);
    // Connected before the load starts, so that state changes made by the load reach sync.
    connect(controller_.get(), &StateNotifierBase::stateChanged, this, &TeamSummaryPage::sync);
    guardRoutePop(this, [this] { return requestLeave(); });
    // Draws the controller's initial state, as no signal has announced it yet.
    sync();
    tasks_.start(controller_->load());
}

// The controller is disposed while the members still exist. After that tasks_ is destroyed before
// controller_, because it is declared later, so the tasks never outlive the controller they use.
TeamSummaryPage::~TeamSummaryPage() { controller_->dispose(); }

// Lets the pop go ahead only if the controller has nothing to hold it back. Otherwise it answers
// false, and leaveAfterWrite closes the page itself when it can.
bool TeamSummaryPage::requestLeave() {
    if (controller_->canPop()) {
        return true;
    }
    // While another operation runs no leave is started, so the user has to ask again once it is
    // done.
    if (!controller_->state().busy) {
        tasks_.start(leaveAfterWrite());
    }
    return false;
}

QCoro::Task<> TeamSummaryPage::leaveAfterWrite() {
    // The page can be destroyed during the await, so the guard is checked before any member is
    // touched again.
    const auto self = guardOf(this);
    auto leaving = controller_->leave();
    const bool mayClose = co_await std::move(leaving);
    if (self && mayClose) {
        // canPop is asked once more when the close really happens, since the user may have typed
        // in between.
        closeCourseServicePage(this, [this] { return controller_->canPop(); });
    }
}

// Does nothing when the answers are shown read-only, as there is no form then. The flag handed to
// the form is the reverse of `submit`: true for a draft, false for a submission. If the form
// returns no answers, nothing reaches the controller.
void TeamSummaryPage::save(bool submit) {
    if (!form_) {
        return;
    }
    const std::optional<TavixAnswers> answers = form_->validateAnswers(!submit);
    if (!answers) {
        return;
    }
    tasks_.start(controller_->save(submit, *answers));
}

void TeamSummaryPage::sync() {
    const TeamSummaryState& s = controller_->state();
    error_->show(s.error);
    // The short path needs both buttons, which are null before the first build, while loading and
    // after submission; a state change then rebuilds the body. On the short path shown_ keeps its
    // older answers, which does not matter because the comparison ignores them.
    if (shown_ && teamSummarySameShape(s, *shown_) && save_ && submit_) {
        save_->setEnabled(controller_->editable());
        submit_->setEnabled(controller_->editable() && controller_->valid());
        return;
    }
    shown_ = s;
    rebuildBody();
}

void TeamSummaryPage::rebuildBody() {
    const TeamSummaryState& s = controller_->state();
    // The form is reused as long as its generation is unchanged. If it was built at generation 3
    // and only `busy` changes, the same form goes back into the new body with what was typed; at
    // generation 4 a new form is made from the state's answers.
    const bool keepForm = form_ && shownGeneration_ == s.formGeneration;
    if (keepForm) {
        // Takes the form out of the body, because the loop below deletes each widget it finds
        // there.
        form_->setParent(nullptr);
    }
    while (QLayoutItem* item = body_->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    // The old buttons were just deleted, and sync would otherwise use the stale pointers.
    save_ = submit_ = nullptr;
    if (s.loading) {
        // The form was detached above, so neither the loop nor a parent has deleted it.
        if (keepForm) {
            delete form_;
        }
        form_ = nullptr;
        body_->addWidget(new QuietReadPlaceholder);
        return;
    }
    const AppLocalizations texts = AppLocalizations::of(this);
    const QString definitionName = s.definition ? s.definition->name() : QString();
    bar_->setTitle(definitionName.isEmpty() ? courseServiceTextOf(this, QStringLiteral("team")) : definitionName);
    // Retry is offered after any error, even when a definition is there; the rest of the body is
    // still built below it.
    if (!s.definition || s.error) {
        auto* retry = teamSummaryButton(courseServiceTextOf(this, QStringLiteral("retry")), QStringLiteral("team-summary-retry"));
        connect(retry, &QPushButton::clicked, this, [this] { tasks_.start(controller_->load()); });
        body_->addWidget(retry, 0, Qt::AlignLeft);
    }
    body_->addWidget(courseServiceLabel(s.definition ? s.definition->description() : QString()));
    if (s.conflictingDraft) {
        body_->addWidget(courseServiceLabel(courseServiceTextOf(this, QStringLiteral("conflict")), QStringLiteral("team-summary-conflict")));
        auto* review = teamSummaryButton(courseServiceTextOf(this, QStringLiteral("reviewLatest")), QStringLiteral("team-summary-review-latest"));
        review->setEnabled(!s.busy);
        connect(review, &QPushButton::clicked, this, [this] { tasks_.start(controller_->reviewLatest()); });
        body_->addWidget(review, 0, Qt::AlignLeft);
    }
    // At most one earlier draft is shown, and the conflicting one wins over the previous one.
    const std::optional<TeamSummaryDraft>& kept = s.conflictingDraft ? s.conflictingDraft : s.previousDraft;
    if (kept) {
        auto* toggle = new QToolButton;
        toggle->setObjectName(QStringLiteral("team-summary-previous-draft"));
        toggle->setText(courseServiceTextOf(this, QStringLiteral("previousDraft")));
        toggle->setCheckable(true);
        toggle->setArrowType(Qt::RightArrow);
        toggle->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        // Uses the draft's own definition and not the page's current one, so old answers are read
        // against the questions they were given to.
        auto* list = new TavixAnswerList(teamSummarySchema(kept->definition()), kept->answersOrEmpty());
        list->setVisible(false);
        // With the list as context the connection ends when a rebuild deletes it.
        connect(toggle, &QToolButton::toggled, list, [toggle, list](bool open) {
            list->setVisible(open);
            toggle->setArrowType(open ? Qt::DownArrow : Qt::RightArrow);
        });
        body_->addWidget(toggle, 0, Qt::AlignLeft);
        body_->addWidget(list);
    }
    if (s.submission) {
        body_->addWidget(courseServiceLabel(courseServiceTextOf(this, s.submission->status()),
                                            QStringLiteral("team-summary-status")));
    }
    if (s.pending) {
        auto* card = new QWidget;
        auto* column = new QVBoxLayout(card);
        column->addWidget(courseServiceLabel(courseServiceTextOf(this, QStringLiteral("pending"))));
        auto* recover = teamSummaryButton(courseServiceTextOf(this, QStringLiteral("recover")), QStringLiteral("team-summary-recover"));
        recover->setEnabled(!s.busy);
        connect(recover, &QPushButton::clicked, this, [this] { tasks_.start(controller_->recover()); });
        column->addWidget(recover, 0, Qt::AlignLeft);
        // Recovering is offered for each pending write, reconciling only when the controller
        // allows it; both wait while it is busy.
        if (controller_->canReconcile()) {
            auto* reconcile = teamSummaryButton(courseServiceTextOf(this, QStringLiteral("reconcile")), QStringLiteral("team-summary-reconcile"));
            reconcile->setEnabled(!s.busy);
            connect(reconcile, &QPushButton::clicked, this, [this] { tasks_.start(controller_->reconcile()); });
            column->addWidget(reconcile, 0, Qt::AlignLeft);
        }
        body_->addWidget(courseServiceCard(card, QStringLiteral("team-summary-pending")));
    }
    const bool submitted = controller_->submitted();
    const QString reason = s.available ? s.available->unavailableReason() : QString();
    // Once the summary is submitted, the reason why it is unavailable is no longer shown.
    if (!submitted && !reason.isEmpty()) {
        body_->addWidget(courseServiceLabel(courseServiceReason(texts, reason), QStringLiteral("team-summary-reason")));
    }
    const bool editable = controller_->editable();
    // During a conflict the form stays in view even if it may not be edited, so the user can still
    // see the answers in it.
    if (editable || s.conflictingDraft) {
        if (!keepForm) {
            delete form_;
            form_ = new TavixDynamicForm(teamSummarySchema(s.definition), s.answers,
                                         {.enabled = editable, .onChanged = [this](const TavixAnswers& answers) {
                                              controller_->changed(answers);
                                          }});
            form_->setObjectName(QStringLiteral("team-summary-form"));
            shownGeneration_ = s.formGeneration;
        }
        // Set on each rebuild, because a reused form may have been built when `editable` had
        // another value.
        form_->setFormEnabled(editable);
        body_->addWidget(form_);
    } else {
        delete form_;
        form_ = nullptr;
        body_->addWidget(new TavixAnswerList(teamSummarySchema(s.definition), s.answers));
    }
    if (s.submission && s.submission->feedback()) {
        auto* card = new QWidget;
        auto* column = new QVBoxLayout(card);
        column->addWidget(courseServiceLabel(courseServiceTextOf(this, QStringLiteral("points")) + QStringLiteral(": ") +
                                             courseServiceNumberText(s.submission->servicePoints())));
        column->addWidget(new AppMarkdownBody({.content = *s.submission->feedback(), .selectable = true}));
        body_->addWidget(courseServiceCard(card, QStringLiteral("team-summary-feedback")));
    }
    if (submitted) {
        // Relies on submitted() being true only when the state has a submission.
        const bool reviewed = s.submission->status() == QLatin1String("REVIEWED");
        auto* notice = new QWidget;
        notice->setObjectName(QStringLiteral("team-summary-submitted"));
        auto* column = new QVBoxLayout(notice);
        auto* heading = new QHBoxLayout;
        heading->setSpacing(8);
        auto* check = new QLabel;
        check->setObjectName(QStringLiteral("team-summary-submitted-icon"));
        check->setPixmap(verdaneGlyphIcon(kSubmittedGlyph, AppTheme::of(this)->scheme.primary, 24).pixmap(24, 24));
        heading->addWidget(check, 0, Qt::AlignVCenter);
        auto* title = courseServiceLabel(courseServiceTextOf(this, reviewed ? QStringLiteral("summaryReviewed")
                                                                            : QStringLiteral("summarySubmitted")));
        setAppTextStyle(title, AppTextStyle::titleMedium, AppTextStyleChange{.weight = 700});
        heading->addWidget(title, 1);
        column->addLayout(heading);
        column->addWidget(courseServiceLabel(courseServiceTextOf(this, reviewed ? QStringLiteral("summaryReviewedNote")
                                                                                : QStringLiteral("summarySubmittedNote"))));
        notice->setAccessibleName(title->text());
        body_->addWidget(courseServiceCard(notice));
        // Sent after the notice has its accessible name and its place in the body, so that a
        // screen reader has the title to announce.
        QAccessibleEvent announce(notice, QAccessible::Alert);
        QAccessible::updateAccessibility(&announce);
    } else {
        save_ = teamSummaryButton(courseServiceTextOf(this, QStringLiteral("save")), QStringLiteral("team-summary-save"));
        save_->setEnabled(editable);
        connect(save_, &QPushButton::clicked, this, [this] { save(false); });
        submit_ = teamSummaryButton(courseServiceTextOf(this, QStringLiteral("submit")), QStringLiteral("team-summary-submit"), true);
        // A draft only needs an editable page, while submitting also needs answers the controller
        // finds valid; sync repeats this rule while the user types.
        submit_->setEnabled(editable && controller_->valid());
        connect(submit_, &QPushButton::clicked, this, [this] { save(true); });
        body_->addWidget(save_, 0, Qt::AlignLeft);
        body_->addWidget(submit_, 0, Qt::AlignLeft);
        body_->addWidget(courseServiceLabel(courseServiceTextOf(this, QStringLiteral("summaryDraftNote"))));
    }
}

}  // namespace verdane
