/*
 * Shows either an existing AI report or the form for a new one, driven by the state of an
 * AiFeedbackController. The constructor builds all widgets once, and sync() later only fills,
 * shows, hides and enables them. User input goes to the controller, whose stateChanged signal
 * leads back to sync(), so the state and not the widgets is what counts. Loading, sending,
 * recovering and reconciling run as tasks in tasks_. A route guard asks requestLeave() before the
 * page may close.
 */
#include "features/course_services/presentation/pages/ai_feedback_page.h"

#include "core/json/json.h"
#include "core/navigation/route_pop_guard.h"
#include "core/theme/app_typography.h"
#include "core/widgets/controls/app_text_edit_filter.h"
#include "core/widgets/dialogs/app_page_route.h"
#include "core/widgets/paged_list/quiet_read_placeholder.h"
#include "core/widgets/refresh/app_refresh_app_bar.h"
#include "features/course_services/application/course_service_providers.h"
#include "features/course_services/presentation/widgets/course_service_leave.h"
#include "features/course_services/presentation/widgets/course_service_views.h"

#include <QCheckBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace verdane {
namespace {

// A missing or null field gives an empty string and a string its plain text. Any other value is
// given as JSON, so the number 5 reads "5", which lets numeric fields be shown with the same
// helper.
QString feedbackText(const Json& object, const char* key) {
    const auto found = object.find(key);
    if (found == object.end() || found->is_null()) {
        return {};
    }
    return found->is_string() ? json::toQt(found->get<std::string>()) : json::dump(*found);
}

QPushButton* feedbackButton(const QString& text, const QString& name, bool filled = false) {
    auto* button = new QPushButton(text);
    button->setObjectName(name);
    button->setProperty("buttonRole", filled ? QStringLiteral("filled") : QStringLiteral("outlined"));
    return button;
}

}  // namespace

AiFeedbackPage::AiFeedbackPage(ProviderContainer& container, AiFeedbackSubject subject, QWidget* parent)
    : QWidget(parent),
      controller_(std::make_unique<AiFeedbackController>(container.read(courseServiceRepositoryProvider),
                                                         std::move(subject), container.read(courseServiceTimersProvider))) {
    setObjectName(QStringLiteral("ai-feedback-page"));
    auto* page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(0);
    page->addWidget(new AppRefreshAppBar({.title = courseServiceTextOf(this, QStringLiteral("feedback"))}));
    QVBoxLayout* column = courseServiceScrollingColumn(page, 800);

    error_ = new CourseServiceErrorSlot;
    column->addWidget(error_);
    loading_ = new QuietReadPlaceholder;
    column->addWidget(loading_);

    // The case view and the form are siblings in one column. Both exist from the start, so sync()
    // can write to either without null checks, and it shows at most one of them.
    caseView_ = new QWidget;
    auto* caseColumn = new QVBoxLayout(caseView_);
    caseColumn->setContentsMargins(0, 0, 0, 0);
    caseStatus_ = courseServiceLabel({}, QStringLiteral("ai-feedback-case-status"));
    setAppTextStyle(caseStatus_, AppTextStyle::titleLarge, AppTextStyleChange{.weight = 700});
    caseComplaint_ = courseServiceLabel({}, QStringLiteral("ai-feedback-case-complaint"));
    caseComplaint_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    caseReview_ = courseServiceLabel({}, QStringLiteral("ai-feedback-case-review"));
    caseReview_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    compensationText_ = courseServiceLabel({});
    compensation_ = courseServiceCard(compensationText_, QStringLiteral("ai-feedback-compensation"));
    for (QWidget* part : {static_cast<QWidget*>(caseStatus_), static_cast<QWidget*>(caseComplaint_),
                          static_cast<QWidget*>(caseReview_), compensation_}) {
        caseColumn->addWidget(part);
    }
    column->addWidget(caseView_);

    form_ = new QWidget;
    auto* form = new QVBoxLayout(form_);
    form->setContentsMargins(0, 0, 0, 0);
    form->setSpacing(12);
    localNotice_ = new QWidget;
    auto* local = new QVBoxLayout(localNotice_);
    local->setContentsMargins(0, 0, 0, 0);
    local->addWidget(courseServiceLabel(courseServiceTextOf(this, QStringLiteral("local")), QStringLiteral("ai-feedback-local")));
    // This retry sits inside the form, for a form that is usable without a target; the one at the
    // end of the column serves when neither case nor form can be shown. Both call load().
    formRetry_ = feedbackButton(courseServiceTextOf(this, QStringLiteral("retry")), QStringLiteral("ai-feedback-form-retry"));
    local->addWidget(formRetry_, 0, Qt::AlignLeft);
    form->addWidget(localNotice_);
    targetNotice_ = new QWidget;
    auto* target = new QVBoxLayout(targetNotice_);
    target->setContentsMargins(0, 0, 0, 0);
    handledBy_ = courseServiceLabel({}, QStringLiteral("ai-feedback-handled-by"));
    courseName_ = courseServiceLabel({}, QStringLiteral("ai-feedback-course-name"));
    setAppTextStyle(courseName_, AppTextStyle::titleSmall, AppTextStyleChange{.weight = 700});
    target->addWidget(handledBy_);
    target->addWidget(courseName_);
    target->addWidget(courseServiceLabel(courseServiceTextOf(this, QStringLiteral("freeze"))));
    form->addWidget(targetNotice_);
    form->addWidget(courseServiceLabel(courseServiceTextOf(this, QStringLiteral("describe"))));
    complaint_ = new QPlainTextEdit;
    complaint_->setObjectName(QStringLiteral("ai-feedback-complaint"));
    complaint_->setAccessibleName(courseServiceTextOf(this, QStringLiteral("describe")));
    // The editor's height ranges from 5 to 12 text lines plus 16 pixels. With a line spacing of 20
    // that is 116 to 256 pixels.
    const int line = complaint_->fontMetrics().lineSpacing();
    complaint_->setMinimumHeight(line * 5 + 16);
    complaint_->setMaximumHeight(line * 12 + 16);
    // The length is counted in code points, not in QString's UTF-16 units: an emoji stored as a
    // surrogate pair counts as 1 here but as 2 in QString::size(). The limit itself is the
    // controller's, so both share one number.
    setAppTextEditFilter(complaint_, [](const QString& result) {
        return result.toUcs4().size() <= AiFeedbackController::maxComplaint;
    });
    form->addWidget(complaint_);
    consent_ = new QCheckBox(courseServiceTextOf(this, QStringLiteral("consent")));
    consent_->setObjectName(QStringLiteral("ai-feedback-consent"));
    form->addWidget(consent_);
    pending_ = new QWidget;
    auto* pending = new QVBoxLayout(pending_);
    pending->addWidget(courseServiceLabel(courseServiceTextOf(this, QStringLiteral("pending")), QStringLiteral("ai-feedback-pending-text")));
    recover_ = feedbackButton(courseServiceTextOf(this, QStringLiteral("recover")), QStringLiteral("ai-feedback-recover"));
    reconcile_ = feedbackButton(courseServiceTextOf(this, QStringLiteral("reconcile")), QStringLiteral("ai-feedback-reconcile"));
    pending->addWidget(recover_, 0, Qt::AlignLeft);
    pending->addWidget(reconcile_, 0, Qt::AlignLeft);
    // sync() hides this card through pending_->parentWidget(), so pending_ must stay a direct
    // child of the card.
    form->addWidget(courseServiceCard(pending_, QStringLiteral("ai-feedback-pending")));
    submit_ = feedbackButton(courseServiceTextOf(this, QStringLiteral("submit")), QStringLiteral("ai-feedback-submit"), true);
    form->addWidget(submit_, 0, Qt::AlignLeft);
    column->addWidget(form_);

    retry_ = feedbackButton(courseServiceTextOf(this, QStringLiteral("retry")), QStringLiteral("ai-feedback-retry"));
    column->addWidget(retry_, 0, Qt::AlignLeft);
    column->addStretch(1);

    AiFeedbackController* controller = controller_.get();
    // Connected before the first load starts, so no state change of that load is missed.
    connect(controller, &StateNotifierBase::stateChanged, this, &AiFeedbackPage::sync);
    // The comparison breaks the loop between editor and state: a signal that brings no new text
    // does not write to the controller. The consent box below follows the same rule.
    connect(complaint_, &QPlainTextEdit::textChanged, this, [this] {
        if (complaint_->toPlainText() != controller_->state().complaint) {
            controller_->setComplaint(complaint_->toPlainText());
        }
    });
    connect(consent_, &QCheckBox::toggled, this, [this](bool on) {
        if (on != controller_->state().consent) {
            controller_->setConsent(on);
        }
    });
    connect(submit_, &QPushButton::clicked, this, [this, controller] { tasks_.start(controller->send(false)); });
    // Recovery uses the same send() as a new submission; the flag alone tells the two apart.
    connect(recover_, &QPushButton::clicked, this, [this, controller] { tasks_.start(controller->send(true)); });
    connect(reconcile_, &QPushButton::clicked, this, [this, controller] { tasks_.start(controller->reconcile()); });
    connect(retry_, &QPushButton::clicked, this, [this, controller] { tasks_.start(controller->load()); });
    connect(formRetry_, &QPushButton::clicked, this, [this, controller] { tasks_.start(controller->load()); });
    // A false result keeps the page open; requestLeave() may then close it later by itself.
    guardRoutePop(this, [this] { return requestLeave(); });
    // Gives the widgets their first look from the initial state; what load() changes afterwards
    // arrives through stateChanged.
    sync();
    tasks_.start(controller->load());
}

// Runs while controller_ still exists, since members are destroyed only after the destructor body.
AiFeedbackPage::~AiFeedbackPage() { controller_->dispose(); }

// Each of the three factories sets one field of the subject and leaves the others at their
// defaults; the controller gets the subject unchanged.
AiFeedbackPage* AiFeedbackPage::forInvocation(ProviderContainer& container, QString invocationId) {
    return new AiFeedbackPage(container, {.invocationId = std::move(invocationId)});
}

AiFeedbackPage* AiFeedbackPage::forConversation(ProviderContainer& container, QString conversationId) {
    return new AiFeedbackPage(container, {.conversationId = std::move(conversationId)});
}

AiFeedbackPage* AiFeedbackPage::forCase(ProviderContainer& container, QString caseId) {
    return new AiFeedbackPage(container, {.caseId = std::move(caseId)});
}

// Answers the route guard at once, without waiting. If the controller cannot pop yet, the answer
// is false and leaveAfterWrite() is started to close the page later. While a send is under way
// nothing is started, and the user has to ask again after it.
bool AiFeedbackPage::requestLeave() {
    if (controller_->canPop()) {
        return true;
    }
    if (!controller_->state().sending) {
        tasks_.start(leaveAfterWrite());
    }
    return false;
}

QCoro::Task<> AiFeedbackPage::leaveAfterWrite() {
    // The page may be destroyed while leave() is awaited, so the guard is taken before the wait
    // and tested before this is used again.
    const auto self = guardOf(this);
    auto leaving = controller_->leave();
    const bool mayClose = co_await std::move(leaving);
    if (self && mayClose) {
        // The close helper gets canPop() as a callback rather than a stored answer, so it can ask
        // for the state at the time it needs it.
        closeCourseServicePage(this, [this] { return controller_->canPop(); });
    }
}

// Brings all widgets in line with the controller's state. It may run at any time and any number of
// times, because it derives everything from the state and writes the input widgets only when they
// differ.
void AiFeedbackPage::sync() {
    const AiFeedbackState& s = controller_->state();
    error_->show(s.error);
    loading_->setVisible(s.loading);
    // After loading, a found case wins over the form, and the form needs the draft to have been
    // read. With loading false, no case and draftRead false, only the retry button is left; while
    // loading is true, all three are hidden. The error slot is independent and can appear beside
    // any of them.
    const bool showCase = !s.loading && s.feedbackCase.has_value();
    const bool showForm = !s.loading && !showCase && s.draftRead;
    caseView_->setVisible(showCase);
    form_->setVisible(showForm);
    retry_->setVisible(!s.loading && !showCase && !showForm);
    retry_->setEnabled(!s.sending);
    if (showCase) {
        const Json& found = *s.feedbackCase;
        caseStatus_->setText(courseServiceTextOf(this, feedbackText(found, "status")));
        caseComplaint_->setText(feedbackText(found, "complaint"));
        // A review comment counts only when it is a string; when it is missing, null or of another
        // type the label is hidden and emptied.
        const bool reviewed = found.contains("reviewComment") && found["reviewComment"].is_string();
        caseReview_->setVisible(reviewed);
        caseReview_->setText(reviewed ? feedbackText(found, "reviewComment") : QString());
        // The compensation card appears for the exact status "APPROVED" only. Its text is set in
        // any case, which does no harm while the card is hidden.
        const bool approved = feedbackText(found, "status") == QLatin1String("APPROVED");
        compensation_->setVisible(approved);
        compensationText_->setText(courseServiceTextOf(this, QStringLiteral("compensation")) + QStringLiteral(": ") +
                                   feedbackText(found, "compensatedPermanent"));
    }
    // Form widgets are updated only while the form is shown. Hidden ones may hold old values, but
    // the sync that shows the form again also refreshes them.
    if (showForm) {
        localNotice_->setVisible(!s.target);
        formRetry_->setEnabled(!s.sending);
        targetNotice_->setVisible(s.target.has_value());
        if (s.target) {
            // Any responsibility other than "COURSE", a missing one included, gives the platform
            // text.
            const bool course = feedbackText(*s.target, "responsibility") == QLatin1String("COURSE");
            handledBy_->setText(courseServiceTextOf(this, course ? QStringLiteral("courseHandled") : QStringLiteral("platformHandled")));
            const bool named = s.target->contains("courseName") && (*s.target)["courseName"].is_string();
            courseName_->setVisible(named);
            courseName_->setText(named ? feedbackText(*s.target, "courseName") : QString());
        }
        // setPlainText() resets the cursor and the undo history, so it is called only when the
        // text really differs, as after a draft was read. During typing the state already equals
        // the editor's text. The blocker keeps textChanged from sending the value back to the
        // controller.
        if (complaint_->toPlainText() != s.complaint) {
            const QSignalBlocker quiet(complaint_);
            complaint_->setPlainText(s.complaint);
        }
        // Input stays locked during a send and for as long as a pending request exists, so the
        // text and consent cannot be edited while its outcome is open.
        const bool locked = s.sending || s.pending.has_value();
        complaint_->setReadOnly(locked);
        complaint_->setEnabled(!locked);
        // Only a JSON true asks for consent. A missing field falls back to null, which differs
        // from true, so the box stays hidden; the string "true" does not count either.
        const bool consentAsked =
            s.target && s.target->value("courseContextConsentRequired", Json()) == Json(true);
        consent_->setVisible(consentAsked);
        consent_->setEnabled(!locked);
        if (consent_->isChecked() != s.consent) {
            const QSignalBlocker quiet(consent_);
            consent_->setChecked(s.consent);
        }
        // Hides the whole card, not just its content, which would leave an empty frame.
        pending_->parentWidget()->setVisible(s.pending.has_value());
        recover_->setEnabled(!s.sending);
        reconcile_->setVisible(controller_->canReconcile());
        reconcile_->setEnabled(!s.sending);
        // The controller alone decides whether submitting is possible; the page adds no condition
        // of its own, so new rules belong in canSubmit().
        submit_->setEnabled(controller_->canSubmit());
    }
}

}  // namespace verdane
