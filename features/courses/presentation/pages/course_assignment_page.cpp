/*
 * Draws the page of one assignment and runs its submit flow. The controller holds the state; its
 * changes reach render(), which rebuilds the column only when a signature of the visible state
 * differs and otherwise refreshes just the send button and the readiness banner. Edits in the form
 * go back through changed(), and submit() takes the answers through validation, a dialog and the
 * controller, then opens the created submission. A rebuild replaces form_ and readiness_, so code
 * that can cause one must read these pointers again afterwards.
 */
#include "features/courses/presentation/pages/course_assignment_page.h"

#include "core/di/guard.h"
#include "core/error/platform_errors.h"
#include "core/widgets/diagnostics/diagnostic_error_message.h"
#include "core/widgets/diagnostics/diagnostic_error_snack_bar.h"
#include "core/localization/app_inline_text.h"
#include "core/localization/course_time.h"
#include "core/messages/feature_message.h"
#include "core/theme/app_theme.h"
#include "core/widgets/controls/app_switch.h"
#include "core/widgets/dialogs/app_adaptive_dialog.h"
#include "core/widgets/icons/verdane_glyph_icon.h"
#include "core/widgets/markdown/practice_markdown.h"
#include "core/widgets/paged_list/quiet_read_placeholder.h"
#include "core/widgets/refresh/app_refresh_app_bar.h"
#include "features/auth/application/auth_providers.h"
#include "features/courses/application/course_assignment_controller.h"
#include "features/courses/application/courses_providers.h"
#include "features/courses/domain/course_rules.h"
#include "features/courses/presentation/pages/course_comparison_page.h"
#include "features/courses/presentation/pages/course_detail_page.h"
#include "features/courses/presentation/pages/course_submission_page.h"
#include "features/courses/presentation/push_practice_page.h"
#include "features/courses/presentation/widgets/course_compare_dialog.h"
#include "features/courses/presentation/widgets/course_page_kit.h"
#include "features/courses/presentation/widgets/course_submission_card.h"
#include "features/practice/presentation/widgets/calendar_select_field.h"
#include "features/profile/application/profile_controller.h"
#include "features/profile/application/profile_providers.h"
#include "features/tavix/domain/entities/tavix_entities.h"
#include "features/tavix/domain/tavix_answer_validation.h"
#include "features/tavix/domain/tavix_form_rejections.h"
#include "features/tavix/domain/tavix_texts.h"
#include "features/tavix/presentation/widgets/tavix_dynamic_form.h"
#include "features/tavix/presentation/widgets/tavix_form_readiness.h"
#include "features/tavix/presentation/widgets/tavix_record_summary_card.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace verdane {
namespace {

// Returns null when the container has no repository to give. The page then has no controller, and
// render() shows the account-changed text instead of an assignment.
std::shared_ptr<CourseAssignmentController> assignmentControllerFor(ProviderContainer& container, qint64 courseId,
                                                                    qint64 stageId, qint64 assignmentId, qint64 termId) {
    const std::shared_ptr<CoursesRepository> repository = container.read(coursesRepositoryProvider);
    return repository ? std::make_shared<CourseAssignmentController>(repository, courseId, stageId, assignmentId, termId)
                      : nullptr;
}

// What the history shows, for telling a new read from the one drawn.
QString submissionsSignature(const std::vector<CourseSubmission>& submissions) {
    // The JSON of every entry goes in, in list order, so a change in an entry, a new entry or
    // another order gives a different signature and makes render() draw again.
    Json list = Json::array();
    for (const CourseSubmission& entry : submissions) {
        list.push_back(entry.json());
    }
    return json::toQt(list.dump());
}

}  // namespace

// The framed page and the state listener exist only when there is a controller. Without one page_
// stays null, and render() leaves through its account check before it would use it.
CourseAssignmentPage::CourseAssignmentPage(ProviderContainer& container, qint64 courseId, qint64 stageId,
                                           qint64 assignmentId, qint64 termId, QWidget* parent)
    : QWidget(parent),
      container_(container),
      courseId_(courseId),
      controller_(assignmentControllerFor(container, courseId, stageId, assignmentId, termId)) {
    setObjectName(QStringLiteral("course-assignment-page"));
    if (controller_) {
        // The account is remembered when the page opens. render() compares it with the current
        // one, so an assignment read for one user is not redrawn for another.
        accountUserId_ = *container_.read(currentUserIdProvider);
        page_ = courseFramedPage(this, appFeatureText(this, QStringLiteral("作业")), 800,
                                 [this] { return controller_->refresh(); });
        // Listening starts before load(), so the changes that load() makes reach render() from the
        // first one on.
        controller_->listen(this, [this](const CourseAssignmentState&) { render(); });
        tasks_.start(controller_->load());
    }
    // The account is watched apart from the controller, because a change of user need not touch
    // the assignment's state and render() would then not run.
    userWatch_ = container_.listen(currentUserIdProvider, [this] { render(); });
    render();
}

CourseAssignmentPage::~CourseAssignmentPage() {
    if (controller_) {
        // Edits reach the controller while the user types, so closing the page only has to ask it
        // for a draft save.
        tasks_.start(controller_->saveDraft());
    }
}

void CourseAssignmentPage::render() {
    // The null test comes first: accountUserId_ is filled only when there is a controller, so the
    // comparison would mean nothing without one. Both cases end in the same message.
    const bool switched = !controller_ || *container_.read(currentUserIdProvider) != accountUserId_;
    if (switched) {
        if (!findChild<QLabel*>(QStringLiteral("course-account-changed"))) {
            for (QWidget* child : findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
                child->hide();
            }
            // Deleting a layout leaves its widgets in place, which is why they are hidden above.
            // The old layout has to go, because a QWidget does not accept a second one while it
            // has a layout.
            delete layout();
            auto* box = new QVBoxLayout(this);
            auto* label = new QLabel(appInlineText(this, "账号已切换", "帳號已切換", "Account changed"));
            label->setObjectName(QStringLiteral("course-account-changed"));
            label->setAlignment(Qt::AlignCenter);
            box->addWidget(label);
        }
        return;
    }
    const CourseAssignmentState& s = controller_->state();
    // Typing changes only the answers: the form keeps its own edits and focus.
    const QString signature = QStringLiteral("%1|%2|%3|%4|%5|%6|%7|%8|%9")
                                  .arg(s.loading)
                                  .arg(s.error ? errorText(s.error) : s.errorMessage.value_or(QString()))
                                  .arg(s.assignment ? json::toQt(s.assignment->json().dump()) : QString())
                                  .arg(s.pending.has_value())
                                  .arg(s.revisionConfirmed)
                                  .arg(s.submitting)
                                  .arg(s.rejectedCode.value_or(QString()))
                                  .arg(submissionsSignature(s.submissions) + QString::number(s.allTerms) +
                                       QString::number(s.historyLoading))
                                  .arg(s.formGeneration);
    // With the same signature the column stays, and only what depends on the answers is brought up
    // to date. For example, typing the last required answer leaves all nine parts equal, yet
    // sendAllowed() can turn from false to true here.
    if (signature == shownSignature_) {
        if (auto* send = findChild<QPushButton*>(QStringLiteral("course-assignment-send"))) {
            send->setEnabled(sendAllowed());
        }
        // The banner gets its validation at construction, so new answers need a new banner.
        // replaceWidget() hands back the layout item of the old widget, which the caller must
        // delete, but it leaves the old widget itself alive. deleteLater() removes that once
        // control is back in the event loop, so a signal still running in the banner can finish.
        if (readiness_ && readiness_->parentWidget() && readiness_->parentWidget()->layout()) {
            QWidget* shown = readiness_;
            readiness_ = readinessBanner();
            delete shown->parentWidget()->layout()->replaceWidget(shown, readiness_);
            shown->deleteLater();
        }
        return;
    }
    shownSignature_ = signature;
    // The bar was built with a general title before the assignment was read. Its first QLabel is
    // taken as the title, so a label placed ahead of it would receive the name instead.
    if (s.assignment) {
        if (auto* bar = findChild<AppRefreshAppBar*>()) {
            if (auto* title = bar->findChild<QLabel*>()) {
                title->setText(s.assignment->name());
            }
        }
    }
    page_->clear();
    // Both pointed into the column just cleared. They stay null through the early returns below
    // until addAnswerBlock() sets them again; sendAllowed(), reviewFields() and the next render()
    // test them before use.
    form_ = nullptr;
    readiness_ = nullptr;
    QVBoxLayout* column = page_->column();
    if (s.loading) {
        column->addWidget(new QuietReadPlaceholder, 0, Qt::AlignCenter);
        return;
    }
    // An error does not end the drawing. If an assignment is still held, the banner stands above
    // it and the rest follows as usual. The exception wins over the plain message when both are
    // set.
    if (s.error || s.errorMessage) {
        auto* banner = new DiagnosticErrorMessage(s.error ? ErrorObject(s.error) : ErrorObject(*s.errorMessage));
        banner->setObjectName(QStringLiteral("course-assignment-error"));
        column->addWidget(banner);
    }
    if (!s.assignment) {
        column->addStretch(1);
        return;
    }
    const CourseTermAssignment& assignment = *s.assignment;
    const AppLocalizations& texts = AppLocalizations::of(this);
    if (const QString description = assignment.description(); !description.isEmpty()) {
        auto* markdown = new PracticeMarkdown(description);
        markdown->setObjectName(QStringLiteral("course-assignment-description"));
        column->addWidget(markdown);
    }
    column->addWidget(courseLine(featureMessage(texts, QStringLiteral("满分 {p0} · 每期提交上限 {p1} 次"),
                                                {MessageArgument(assignment.maxCreditsText()),
                                                 MessageArgument(assignment.maxSubmissionsText())}),
                                 QStringLiteral("course-assignment-limits")));
    // The chosen term may be absent from the assignment. Then there is no term field, the window
    // is formatted from a null Json, the three counts read 0 and canSubmit is false.
    const std::optional<CourseAssignmentTerm> context = assignment.term(s.term);
    if (context) {
        column->addWidget(termField(assignment));
    }
    const Json none;
    column->addWidget(courseLine(featureMessage(texts, QStringLiteral("开放：{p0}\n截止：{p1}"),
                                                {MessageArgument(formatCourseTime(texts, context ? context->openAt() : none)),
                                                 MessageArgument(formatCourseTime(texts, context ? context->closeAt() : none))}),
                                 QStringLiteral("course-assignment-window")));
    column->addWidget(courseLine(featureMessage(texts, QStringLiteral("已尝试 {p0} 次 · 占用额度 {p1} 次 · 主动额度剩余 {p2} 次"),
                                                {MessageArgument(context ? context->attemptCountText() : QStringLiteral("0")),
                                                 MessageArgument(context ? context->usedSubmissionCountText() : QStringLiteral("0")),
                                                 MessageArgument(context ? context->remainingSubmissionsText() : QStringLiteral("0"))}),
                                 QStringLiteral("course-assignment-counts")));
    if (context) {
        addResubmissions(column, *context);
    }
    const bool canSubmit = context && context->canSubmit();
    if (!canSubmit) {
        const QString message = context ? context->submitMessage() : QString();
        column->addWidget(courseLine(message.isEmpty() ? appFeatureText(this, QStringLiteral("当前不能创建新的提交，历史仍可查看"))
                                                       : message,
                                     QStringLiteral("course-assignment-closed")));
    }
    // A pending attempt keeps the answer block even when the term takes no new submission, since
    // its outcome is still open and the button there is the way to retry it.
    if (canSubmit || s.pending) {
        addAnswerBlock(column);
    }
    addHistory(column);
    column->addStretch(1);
}

// The caller has checked that an assignment is present, which formSchema() below depends on. This
// is also where form_ and readiness_ get their new widgets after a rebuild.
void CourseAssignmentPage::addAnswerBlock(QVBoxLayout* column) {
    const CourseAssignmentState& s = controller_->state();
    if (s.pending) {
        column->addWidget(courseLine(appFeatureText(this, QStringLiteral("原提交结果尚未确认，先原样重试。不会自动生成另一份提交。")),
                                     QStringLiteral("course-assignment-pending")));
    }
    if (!s.revisionConfirmed) {
        auto* confirm = new QCheckBox(appFeatureText(this, QStringLiteral("作业要求已更新，请核对下方新表单与原答案后确认")));
        confirm->setObjectName(QStringLiteral("course-assignment-revision"));
        // Only ticking counts; unticking sends nothing. The confirmation lives in the controller,
        // and since revisionConfirmed is part of the signature, its change redraws the page
        // without the box.
        connect(confirm, &QCheckBox::toggled, this, [this](bool on) {
            if (on) {
                controller_->confirmRevision();
            }
        });
        column->addWidget(confirm);
    }
    // Answers fit the schema they were written for. The schema kept with a pending attempt is
    // preferred, so a newer version of the assignment does not change the fields under those
    // answers.
    const Json schema = s.pendingSchema.value_or(s.assignment->formSchema());
    // The form is locked while sending or pending: a retry sends the stored answers, so edits made
    // then would not be part of it.
    form_ = new TavixDynamicForm(TavixFormSchema::fromJson(schema), s.answers,
                                 {.enabled = !s.submitting && !s.pending,
                                  .onChanged = [this](const Json& answers) { controller_->changed(answers); },
                                  .requireFilledText = true});
    form_->setObjectName(QStringLiteral("course-assignment-form"));
    column->addWidget(form_);
    // A pending attempt gets no readiness banner, as its stored answers are sent again without
    // another validation.
    if (!s.pending) {
        readiness_ = readinessBanner();
        column->addWidget(readiness_);
    }
    // Sending is tested first, so a retry in progress reads as sending even while the attempt is
    // still marked pending.
    const QString label = s.submitting ? appFeatureText(this, QStringLiteral("正在提交…"))
                          : s.pending  ? appFeatureText(this, QStringLiteral("确认原提交结果"))
                                       : appFeatureText(this, QStringLiteral("新增一次提交"));
    auto* send = new QPushButton(label);
    send->setObjectName(QStringLiteral("course-assignment-send"));
    send->setIcon(verdaneGlyphIcon(courseGlyph::send, AppTheme::of(this)->scheme.primary, 18));
    send->setEnabled(sendAllowed());
    connect(send, &QPushButton::clicked, this, [this] { tasks_.start(submit()); });
    column->addWidget(send, 0, Qt::AlignLeft);
    // Giving up is offered only once the state holds a rejection code. An outcome that is merely
    // unconfirmed leaves just the retry.
    if (s.rejectedCode) {
        auto* giveUp = new QPushButton(appFeatureText(this, QStringLiteral("服务器已拒绝，保留答案并刷新核对")));
        giveUp->setObjectName(QStringLiteral("course-assignment-give-up"));
        giveUp->setFlat(true);
        connect(giveUp, &QPushButton::clicked, this, [this] { tasks_.start(controller_->giveUp()); });
        column->addWidget(giveUp, 0, Qt::AlignLeft);
    }
}

// The loaded list is filtered here by term, and shown counts the cards that pass. With two entries
// of the chosen term and one of another, the switch off gives 2 and the switch on gives 3, both
// enough for the compare button. A single card gives neither that button nor the empty text.
void CourseAssignmentPage::addHistory(QVBoxLayout* column) {
    const CourseAssignmentState& s = controller_->state();
    column->addWidget(courseHeading(appFeatureText(this, QStringLiteral("提交历史"))));
    // The switch shows the history as read: a failed read keeps its position.
    const QString allTermsText = appFeatureText(this, QStringLiteral("包含本作业其他期次"));
    auto* allTermsRow = new QWidget;
    auto* allTermsLine = new QHBoxLayout(allTermsRow);
    allTermsLine->setContentsMargins(0, 0, 0, 0);
    allTermsLine->addWidget(courseLine(allTermsText, QStringLiteral("course-assignment-all-terms-label")), 1);
    auto* allTerms = new AppSwitch;
    allTerms->setObjectName(QStringLiteral("course-assignment-all-terms"));
    allTerms->setAccessibleName(allTermsText);
    allTerms->setChecked(s.allTerms);
    // Locked during a history read, so a second toggle cannot start another read on top of it.
    allTerms->setEnabled(!s.historyLoading);
    connect(allTerms, &AppSwitch::changeRequested, this,
            [this](bool on) { tasks_.start(controller_->toggleHistory(on)); });
    allTermsLine->addWidget(allTerms);
    column->addWidget(allTermsRow);
    int shown = 0;
    for (const CourseSubmission& entry : s.submissions) {
        if (!s.allTerms && entry.termId() != s.term) {
            continue;
        }
        ++shown;
        // The click may come when the list has already been replaced, so the handler gets a copy
        // of the id and not a reference to entry.
        const QString submissionId = entry.id();
        auto* card = courseSubmissionCard(
            entry, entry.termName(),
            [this, submissionId] {
                ProviderContainer& container = container_;
                const qint64 courseId = courseId_;
                tasks_.start(pushPracticePage(this, [&container, courseId, submissionId]() {
                    return static_cast<QWidget*>(new CourseSubmissionPage(container, courseId, submissionId));
                }));
            },
            this);
        card->setObjectName(QStringLiteral("course-assignment-submission"));
        column->addWidget(card);
    }
    // The same limit as in compare(), which counts again for itself because it can also be called
    // without this button.
    if (shown > 1) {
        auto* compare = new QPushButton(appFeatureText(this, QStringLiteral("选择两次提交对比")));
        compare->setObjectName(QStringLiteral("course-assignment-compare"));
        compare->setFlat(true);
        compare->setIcon(verdaneGlyphIcon(courseGlyph::compare, AppTheme::of(this)->scheme.primary, 18));
        connect(compare, &QPushButton::clicked, this, [this] { tasks_.start(this->compare()); });
        column->addWidget(compare, 0, Qt::AlignLeft);
    }
    if (shown == 0) {
        column->addWidget(courseLine(appFeatureText(this, QStringLiteral("本期暂无提交")),
                                     QStringLiteral("course-assignment-no-submissions")));
    }
}

// Ids travel as decimal strings, because the field works with text values, and are parsed back
// when a choice comes in.
QWidget* CourseAssignmentPage::termField(const CourseTermAssignment& assignment) {
    const CourseAssignmentState& s = controller_->state();
    std::vector<CalendarChoice> choices;
    for (const CourseAssignmentTerm& context : assignment.terms()) {
        choices.push_back({QString::number(context.id()), context.name()});
    }
    std::function<void(std::optional<QString>)> onChanged;
    // With an attempt pending or being sent, onChanged stays empty, so the term cannot be changed
    // under that attempt from here.
    if (!s.pending && !s.submitting) {
        // The handler holds the controller weakly, so the field does not prolong its life. A
        // missing value or text that is no number leaves parsed false and is dropped, so the
        // fallback 0 is not passed on as a term.
        const std::weak_ptr<CourseAssignmentController> controller = controller_;
        onChanged = [this, controller](std::optional<QString> value) {
            bool parsed = false;
            const qint64 term = value ? value->toLongLong(&parsed) : 0;
            if (const auto owner = controller.lock(); owner && parsed) {
                tasks_.start(owner->chooseTerm(term));
            }
        };
    }
    auto* field = new CalendarSelectField({.label = appFeatureText(this, QStringLiteral("本次所属学期")),
                                           .value = QString::number(s.term),
                                           .choices = std::move(choices),
                                           .onChanged = std::move(onChanged),
                                           .glyph = courseGlyph::school});
    field->setObjectName(QStringLiteral("course-assignment-term"));
    return field;
}

// An opportunity names its source by submission id, while the tile shows an attempt number, so the
// id is looked up in the loaded history: a source whose entry has the attempt text 2 shows 2. The
// dash stays when there is no source id, when the entry is not in the list or when its number is
// empty.
void CourseAssignmentPage::addResubmissions(QVBoxLayout* column, const CourseAssignmentTerm& context) {
    const CourseAssignmentState& s = controller_->state();
    const AppLocalizations texts = AppLocalizations::of(this);
    for (const CourseResubmission& opportunity : context.resubmissions()) {
        const std::optional<QString> source = opportunity.sourceSubmissionId();
        QString attempt = QStringLiteral("—");
        for (const CourseSubmission& entry : s.submissions) {
            if (source && entry.id() == *source) {
                const QString number = entry.attemptNumberText();
                attempt = number.isEmpty() ? QStringLiteral("—") : number;
                break;
            }
        }
        const Json& deadline = opportunity.effectiveDeadlineAt();
        column->addWidget(courseTile({.objectName = QStringLiteral("course-assignment-resubmission"),
                                      .glyph = courseGlyph::replay,
                                      .title = featureMessage(texts, QStringLiteral("可用打回补交机会 · 来源第 {p0} 次"),
                                                              {MessageArgument(attempt)}),
                                      .subtitle = featureMessage(texts, QStringLiteral("有效至 {p0}"),
                                                                 {MessageArgument(formatCourseTime(texts, deadline))}),
                                      .end = CourseTileEnd::none}));
    }
}

// Waits twice, first for the choice and then for the opened page. The submissions are copied out
// before the first wait, so the dialog does not depend on the controller's list, which may be
// replaced meanwhile.
QCoro::Task<> CourseAssignmentPage::compare() {
    const auto self = guardOf(this);
    const CourseAssignmentState& s = controller_->state();
    std::vector<CourseSubmission> shown;
    for (const CourseSubmission& entry : s.submissions) {
        if (s.allTerms || entry.termId() == s.term) {
            shown.push_back(entry);
        }
    }
    if (shown.size() < 2) {
        co_return;
    }
    auto choosing = chooseCourseComparison(this, std::move(shown));
    const std::optional<std::pair<QString, QString>> chosen = co_await std::move(choosing);
    // The page may be gone after the dialog, so self is tested before a member is read. A dialog
    // that ends without a choice stops here too.
    if (!self || !chosen) {
        co_return;
    }
    // The page factory gets the container and copies of the ids, so it reads no members of this
    // page when it runs.
    ProviderContainer& container = self->container_;
    const qint64 courseId = self->courseId_;
    const QString left = chosen->first;
    const QString right = chosen->second;
    auto opened = pushPracticePage(self.get(), [&container, courseId, left, right]() {
        return static_cast<QWidget*>(new CourseComparisonPage(container, courseId, left, right));
    });
    co_await std::move(opened);
}

// Gives true only for the submit button. Each button closes the dialog with its own bool; a dialog
// that ends without an answer gives an empty optional, which counts as no.
QCoro::Task<bool> CourseAssignmentPage::confirmNewAttempt() {
    const QString title = appFeatureText(this, QStringLiteral("提交本次作业？"));
    const QString message = appFeatureText(this, QStringLiteral("本次会新增一份提交并占用一次额度。原答案和已公布成绩继续保留。"));
    const QString no = appFeatureText(this, QStringLiteral("再检查一下"));
    const QString yes = appFeatureText(this, QStringLiteral("提交"));
    QWidget* look = this;
    auto asking = showAppAnchoredDialog(this, [look, title, message, no, yes] {
        auto* body = new QLabel(message);
        body->setWordWrap(true);
        auto* cancel = new QPushButton(no);
        cancel->setObjectName(QStringLiteral("course-assignment-review-again"));
        auto* ok = new QPushButton(yes);
        ok->setObjectName(QStringLiteral("course-assignment-confirm"));
        auto* dialog =
            new AppAdaptiveAlertDialog({.title = title, .content = body, .actions = {cancel, ok}, .maxWidth = 560}, look);
        QObject::connect(cancel, &QPushButton::clicked, dialog, [dialog] { closeAppDialog(dialog, false); });
        QObject::connect(ok, &QPushButton::clicked, dialog, [dialog] { closeAppDialog(dialog, true); });
        return dialog;
    });
    const std::optional<QVariant> answer = co_await std::move(asking);
    co_return answer && answer->toBool();
}

// Sends a new attempt or repeats a pending one. A new attempt must pass validation and the dialog;
// a pending one skips both and goes out with its stored answers, so the same content is retried
// and not an edited one.
QCoro::Task<> CourseAssignmentPage::submit() {
    const auto self = guardOf(this);
    // A copy, unlike the references elsewhere: the coroutine waits further down, and the
    // controller's state can change in between.
    const CourseAssignmentState s = controller_->state();
    // Repeats part of sendAllowed(), because submit() is public and can be called without the
    // button.
    if (s.submitting || !s.assignment || !s.revisionConfirmed) {
        co_return;
    }
    Json answers = s.pending ? s.pending->value("answers", Json::object()) : s.answers;
    if (!s.pending) {
        // The form's own draft is asked first; the answers in the state serve when no form is
        // drawn.
        const TavixAnswerValidation validation =
            validateTavixAnswers(TavixFormSchema::fromJson(s.assignment->formSchema()),
                                 form_ ? form_->currentDraftAnswers() : s.answers, {.requireFilledText = true});
        if (!validation.isValid()) {
            reportInvalidAnswers(validation);
            co_return;
        }
        // What goes out is the answer object returned by the validation, not the draft that was
        // put in.
        answers = validation.answers;
        auto asking = confirmNewAttempt();
        const bool confirmed = co_await std::move(asking);
        if (!self || !confirmed) {
            co_return;
        }
    }
    // A shared pointer of its own keeps the controller alive across the waits below, even if the
    // page is destroyed.
    const std::shared_ptr<CourseAssignmentController> controller = self->controller_;
    auto sending = controller->submit(answers);
    const std::optional<QString> created = co_await std::move(sending);
    if (!self) {
        co_return;
    }
    // Without an id there is no submission to open. An error is reported if the state holds one;
    // otherwise the flow ends here without a snack bar.
    if (!created) {
        if (controller->state().error) {
            self->reportError(controller->state().error);
        }
        co_return;
    }
    ProviderContainer& container = self->container_;
    const qint64 courseId = self->courseId_;
    refreshPracticeSubmissionViews(container, courseId);
    self->tasks_.start(container.read(profileControllerProvider)->loadUserProfile());
    // A QCoro task runs from the call on, so this reload is already under way while the new
    // submission is opened. Both are awaited, and one more load() then reads the assignment again
    // if the page still exists.
    auto reloading = controller->load();
    const QString id = *created;
    auto opened = pushPracticePage(self.get(), [&container, courseId, id]() {
        return static_cast<QWidget*>(new CourseSubmissionPage(container, courseId, id));
    });
    co_await std::move(opened);
    co_await std::move(reloading);
    if (!self) {
        co_return;
    }
    auto again = controller->load();
    co_await std::move(again);
}

// Needs an assignment: addAnswerBlock() is reached only with one, and render() swaps the banner
// only while the signature, which includes the assignment, is unchanged. The review action runs
// later, so it captures the validation by value.
QWidget* CourseAssignmentPage::readinessBanner() {
    const CourseAssignmentState& s = controller_->state();
    const TavixAnswerValidation validation = validateTavixAnswers(
        TavixFormSchema::fromJson(s.assignment->formSchema()), s.answers, {.requireFilledText = true});
    std::function<void()> review;
    if (!s.submitting) {
        review = [this, validation] { reviewFields(validation); };
    }
    auto* readiness = new TavixFormReadiness(validation, review, this);
    readiness->setObjectName(QStringLiteral("course-assignment-readiness"));
    return readiness;
}

// Server issues on the form block sending even when the local validation would pass, because that
// validation takes only the schema and the answers. A pending attempt needs no valid answers: once
// the first checks are passed, it gives true even for an empty answer object.
bool CourseAssignmentPage::sendAllowed() const {
    const CourseAssignmentState& s = controller_->state();
    if (s.submitting || !s.revisionConfirmed || !s.assignment || (form_ && form_->hasServerIssues())) {
        return false;
    }
    return s.pending || validateTavixAnswers(TavixFormSchema::fromJson(s.assignment->formSchema()),
                                             s.answers, {.requireFilledText = true})
                            .isValid();
}

// Leads to the first issue only. It does nothing without a form or with an empty list, on which
// first() must not be called.
void CourseAssignmentPage::reviewFields(const TavixAnswerValidation& validation) {
    if (form_ && !validation.issues.isEmpty()) {
        tasks_.start(form_->revealField(validation.issues.first().field.fieldKey));
    }
}

void CourseAssignmentPage::reportInvalidAnswers(const TavixAnswerValidation& validation) {
    // A result can be invalid without a single issue. Then there is no field to name, and the
    // general text about the question groups is used.
    const QString message =
        validation.issues.isEmpty()
            ? appInlineText(this, "暂时无法读取题目分组，请刷新后重试。原有填写内容会保留。",
                            "暫時無法讀取題目分組，請重新整理後再試。原有填寫內容會保留。",
                            "The question groups could not be read. Refresh and try again. Your existing answers will be kept.")
            : tavixFieldIssueText(AppLocalizations::of(this), validation.issues.first(), true);
    // Goes before reviewFields(): a new message can make render() rebuild the form, and the field
    // has to be revealed on the form that is then shown.
    controller_->reportMessage(message);
    diagnosticErrorSnackBar(this, ErrorObject(message));
    reviewFields(validation);
}

void CourseAssignmentPage::reportError(const std::exception_ptr& error) {
    const CourseAssignmentState& s = controller_->state();
    // Without an assignment the lookup below gets a null schema pointer, not an empty schema.
    const std::optional<TavixFormSchema> schema =
        s.assignment ? std::optional(TavixFormSchema::fromJson(s.assignment->formSchema()))
                     : std::nullopt;
    if (const std::optional<TavixFieldIssue> issue = tavixIssueFromServer(error, schema ? &*schema : nullptr)) {
        // Clearing the banner draws the page again: the issue goes onto the new form.
        controller_->clearError();
        if (form_) {
            tasks_.start(form_->showServerIssue(*issue, error));
            // sendAllowed() also asks the form about server issues, so the button is set again
            // after the form has been given one.
            if (auto* send = findChild<QPushButton*>(QStringLiteral("course-assignment-send"))) {
                send->setEnabled(sendAllowed());
            }
            return;
        }
    }
    diagnosticErrorSnackBar(this, ErrorObject(error));
}

}  // namespace verdane
