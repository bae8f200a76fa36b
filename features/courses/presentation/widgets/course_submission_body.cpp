/*
 * Lays out one submission as a single column, built once in the constructor and not rebuilt
 * afterwards. Optional parts are added only when the submission carries them, so the order of the
 * statements is the order on screen. The current grade and the grade timeline come from helper
 * methods that return finished widgets for the column to take. Buttons open further pages through
 * hooks read from the container, and the tasks they start are held by the body.
 */
#include "features/courses/presentation/widgets/course_submission_body.h"

#include "core/theme/app_theme.h"
#include "core/widgets/icons/verdane_glyph_icon.h"
#include "core/localization/app_inline_text.h"
#include "core/localization/course_time.h"
#include "core/localization/topic_texts.h"
#include "core/messages/feature_message.h"
#include "core/theme/app_typography.h"
#include "core/widgets/controls/ai_generated_notice.h"
#include "core/widgets/controls/ai_read_aloud_button_hook.h"
#include "core/widgets/markdown/practice_markdown.h"
#include "features/courses/domain/course_rules.h"
#include "features/courses/domain/course_submission_rules.h"
#include "features/courses/presentation/course_page_hooks.h"
#include "features/courses/presentation/push_practice_page.h"
#include "features/courses/presentation/widgets/course_page_kit.h"
#include "features/tavix/domain/entities/tavix_form_schema.h"
#include "features/tavix/presentation/widgets/tavix_answer_list.h"
#include "features/practice/presentation/widgets/practice_card_surface.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace verdane {
namespace {

// Both the grade card and the timeline rows use this, so an AI comment gets the same notice in
// either place. The provider's result is dereferenced unchecked and must therefore not be null.
QWidget* submissionAiNotice(ProviderContainer& container, const QString& text) {
    return new AiGeneratedNotice(AiReadAloudRequest{.text = text}, *container.read(aiReadAloudButtonFactoryProvider));
}

}  // namespace

// The localizations are copied into the body and `look` is not kept, so later clicks do not depend
// on that view still existing. The submission is moved into its member, which gradeCard reads
// again for the assignment name.
CourseSubmissionBody::CourseSubmissionBody(ProviderContainer& container, const QWidget* look, CourseSubmission submission,
                                           QSet<QString> changedFieldKeys, QWidget* parent)
    : QWidget(parent), container_(container), texts_(AppLocalizations::of(look)), submission_(std::move(submission)) {
    setObjectName(QStringLiteral("course-submission-body"));
    // The views made below read their language from this body.
    if (look) {
        setLocale(look->locale());
    }
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    const AppLocalizations& texts = texts_;
    // Refers to the member, because the constructor parameter has already been moved from.
    const CourseSubmission& s = submission_;

    auto* title = new QLabel(courseAttemptTitle(texts, {s.assignmentName(), s.termNameText()}, s.attemptText()));
    title->setObjectName(QStringLiteral("course-submission-title"));
    title->setWordWrap(true);
    setAppTextStyle(title, AppTextStyle::titleLarge, AppTextStyleChange{.weight = 700});
    column->addWidget(title);
    // The time text is worded for this body and not for `look`, so the locale has to be set before
    // this line.
    column->addWidget(courseLine(featureText(texts, courseSubmissionStatusSource(s.status())) + QStringLiteral(" · ") +
                                     courseTimeText(this, s.submittedAt()),
                                 QStringLiteral("course-submission-status")));
    if (s.isResubmission()) {
        column->addWidget(courseLine(featureText(texts, QStringLiteral("本次为打回后补交")),
                                     QStringLiteral("course-submission-resubmission")));
    }
    if (const std::optional<QString> reason = s.returnReason()) {
        column->addWidget(courseLine(featureMessage(texts, QStringLiteral("打回原因：{p0}"), {MessageArgument(*reason)}),
                                     QStringLiteral("course-submission-return-reason")));
    }
    const bool hasGrade = s.hasCurrentGrade();
    // The message gives way to a grade: a submission with both shows only the grade card, while
    // one with a message and no current grade shows the message here.
    if (const std::optional<QString> message = s.displayMessage(); message && !hasGrade) {
        column->addWidget(courseLine(*message, QStringLiteral("course-submission-message")));
    }
    if (const std::optional<QString> consent = s.aiConsentId()) {
        const QString consentId = *consent;
        auto* services = new QPushButton(v149Text(texts, QStringLiteral("courseServices")));
        services->setObjectName(QStringLiteral("course-submission-ai-services"));
        services->setProperty("buttonRole", QStringLiteral("outlined"));
        services->setIcon(verdaneGlyphIcon(courseGlyph::receipt, AppTheme::of(this)->scheme.primary, 18));
        connect(services, &QPushButton::clicked, this, [this, consentId] {
            // Capturing this local reference by reference binds to the container itself, not to a
            // variable of the handler. The page builder thus stays usable after the handler
            // returns and does not hold the body; it does need the container to outlive it. The
            // consent id is copied for the same reason.
            ProviderContainer& container = container_;
            tasks_.start(pushPracticePage(this, [&container, consentId]() {
                return courseHookView(container, courseAiConsentPageHookProvider, {.consentId = consentId});
            }));
        });
        column->addWidget(services, 0, Qt::AlignLeft);
    }
    if (const std::optional<CourseGrade> grade = s.currentGrade()) {
        column->addWidget(gradeCard(*grade));
    }
    // The key set is moved here, its last use. With the default empty set no field is named as
    // changed.
    column->addWidget(new TavixAnswerList(TavixFormSchema::fromJson(s.formSnapshot()), s.answers(),
                                          std::move(changedFieldKeys), this));
    // An empty timeline adds no card at all, so there is no expanding card with an empty body.
    if (const std::vector<CourseGrade> rows = s.gradeTimeline(); !rows.empty()) {
        column->addWidget(timeline(rows));
    }
}

// Fills one box from top to bottom with the score, the AI notice if the grade is by AI, the
// comment and up to two buttons, then wraps it in a card surface. The list pointer starts null and
// is set by courseListBox through its reference parameter, so that call must come before any
// addWidget.
QWidget* CourseSubmissionBody::gradeCard(const CourseGrade& grade) {
    const AppLocalizations& texts = texts_;
    QVBoxLayout* list = nullptr;
    QWidget* box = courseListBox(list);
    auto* score = new QLabel(featureMessage(texts, QStringLiteral("正式成绩：{p0}"),
                                            {MessageArgument(grade.scoreText())}));
    score->setObjectName(QStringLiteral("course-submission-score"));
    setAppTextStyle(score, AppTextStyle::headlineSmall);
    list->addWidget(score);
    // Read once because an AI grade uses it twice: as the text for the notice's read-aloud request
    // and as the markdown shown below.
    const QString comment = grade.comment();
    if (grade.byAi()) {
        QWidget* notice = submissionAiNotice(container_, comment);
        notice->setObjectName(QStringLiteral("course-submission-ai-notice"));
        list->addWidget(notice);
    }
    auto* markdown = new PracticeMarkdown(comment);
    markdown->setObjectName(QStringLiteral("course-submission-comment"));
    list->addWidget(markdown);
    // This depends on the invocation id alone, not on byAi, so a grade without an id gets no
    // feedback button even when it is marked as made by AI.
    if (const std::optional<QString> invocation = grade.aiInvocationId()) {
        const QString invocationId = *invocation;
        auto* report = new QPushButton(courseServiceText(texts, QStringLiteral("feedback")));
        report->setObjectName(QStringLiteral("course-submission-ai-feedback"));
        report->setFlat(true);
        report->setIcon(verdaneGlyphIcon(courseGlyph::review, AppTheme::of(this)->scheme.primary, 18));
        connect(report, &QPushButton::clicked, this, [this, invocationId] {
            ProviderContainer& container = container_;
            tasks_.start(pushPracticePage(this, [&container, invocationId]() {
                return courseHookView(container, courseAiFeedbackPageHookProvider, {.aiInvocationId = invocationId});
            }));
        });
        list->addWidget(report, 0, Qt::AlignLeft);
    }
    const std::shared_ptr<CourseGradeQuestionHook> question = container_.read(courseGradeQuestionHookProvider);
    // Both the pointer and the function inside it may be empty, and calling an empty function
    // would throw, so the button exists only when both are set. The click handler captures the
    // shared pointer, which keeps the hook alive as long as the connection.
    if (question && *question) {
        const QString targetId = grade.idText();
        const QString name = submission_.assignmentName();
        // An assignment with an empty name would leave the question without a title, so a general
        // wording in the current language stands in for it.
        const QString targetTitle = name.isEmpty() ? texts.pick(QStringLiteral("作业成绩"), QStringLiteral("作業成績"), QStringLiteral("Assignment grade")) : name;
        auto* ask = new QPushButton(featureText(texts, QStringLiteral("对成绩有疑问")));
        ask->setObjectName(QStringLiteral("course-submission-grade-question"));
        ask->setFlat(true);
        connect(ask, &QPushButton::clicked, this, [this, question, targetId, targetTitle] {
            (*question)(this, container_, targetId, targetTitle);
        });
        list->addWidget(ask, 0, Qt::AlignLeft);
    }
    auto* card = new PracticeCardSurface(box, {});
    card->setObjectName(QStringLiteral("course-submission-grade"));
    return card;
}

// Makes one row per grade in the order given, without sorting, and puts the whole box inside one
// expanding card. Comments appear here as plain lines, whereas the grade card renders them as
// markdown.
QWidget* CourseSubmissionBody::timeline(const std::vector<CourseGrade>& rows) {
    const AppLocalizations& texts = texts_;
    QVBoxLayout* list = nullptr;
    QWidget* body = courseListBox(list);
    for (const CourseGrade& entry : rows) {
        QVBoxLayout* rowList = nullptr;
        QWidget* row = courseListBox(rowList);
        row->setObjectName(QStringLiteral("course-submission-timeline-row"));
        rowList->setSpacing(4);
        // The published flag picks the wording for {p1} in the heading. A published entry with the
        // score text 92 gets 92 and the current-grade wording; an unpublished one gets the
        // previous-grade wording.
        const QString kind = entry.published()
                                 ? texts.pick(QStringLiteral("当前正式成绩"), QStringLiteral("目前正式成績"),
                                              QStringLiteral("Current final grade"))
                                 : texts.pick(QStringLiteral("历史成绩"), QStringLiteral("歷史成績"),
                                              QStringLiteral("Previous grade"));
        auto* heading = new QLabel(featureMessage(texts, QStringLiteral("{p0} 分 · {p1}"),
                                                  {MessageArgument(entry.scoreText()), MessageArgument(kind)}));
        heading->setObjectName(QStringLiteral("course-submission-timeline-title"));
        setAppTextStyle(heading, AppTextStyle::titleSmall, AppTextStyleChange{.weight = 600});
        rowList->addWidget(heading);
        const QString comment = entry.comment();
        if (entry.byAi()) {
            rowList->addWidget(submissionAiNotice(container_, comment));
        }
        rowList->addWidget(courseLine(comment, QStringLiteral("course-submission-timeline-comment")));
        list->addWidget(row);
    }
    return courseExpandingCard({.objectName = QStringLiteral("course-submission-timeline"),
                                .glyph = courseGlyph::history,
                                .title = featureText(texts_, QStringLiteral("历次公布成绩")),
                                .body = body});
}

}  // namespace verdane
