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

// A member as the text it shows: texts as they are, numbers as written, else empty.
QString submissionValueText(const Json& item, const char* key) {
    const Json value = item.is_object() ? item.value(key, Json()) : Json();
    if (value.is_string()) {
        return json::toQt(value.get<std::string>());
    }
    return value.is_number() ? courseNumberText(value) : QString();
}

bool submissionHas(const Json& item, const char* key) {
    return item.is_object() && item.contains(key) && !item.at(key).is_null();
}

QWidget* submissionAiNotice(ProviderContainer& container, const QString& text) {
    return new AiGeneratedNotice(AiReadAloudRequest{.text = text}, *container.read(aiReadAloudButtonFactoryProvider));
}

}  // namespace

CourseSubmissionBody::CourseSubmissionBody(ProviderContainer& container, const QWidget* look, Json submission,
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
    const Json& s = submission_;

    auto* title = new QLabel(courseAttemptTitle(
        texts, {submissionValueText(s, "assignmentName"), submissionValueText(s, "termName")},
        submissionValueText(s, "attemptNo")));
    title->setObjectName(QStringLiteral("course-submission-title"));
    title->setWordWrap(true);
    setAppTextStyle(title, AppTextStyle::titleLarge, AppTextStyleChange{.weight = 700});
    column->addWidget(title);
    column->addWidget(courseLine(featureText(texts, courseSubmissionStatusSource(courseItemText(s, "status"))) +
                                     QStringLiteral(" · ") + formatCourseTime(texts, s.value("submittedAt", Json())),
                                 QStringLiteral("course-submission-status")));
    if (submissionHas(s, "resubmissionOf")) {
        column->addWidget(courseLine(featureText(texts, QStringLiteral("本次为打回后补交")),
                                     QStringLiteral("course-submission-resubmission")));
    }
    if (submissionHas(s, "returnReason")) {
        column->addWidget(courseLine(featureMessage(texts, QStringLiteral("打回原因：{p0}"),
                                                    {MessageArgument(submissionValueText(s, "returnReason"))}),
                                     QStringLiteral("course-submission-return-reason")));
    }
    const bool hasGrade = submissionHas(s, "currentPublishedGrade");
    if (submissionHas(s, "displayMessage") && !hasGrade) {
        column->addWidget(courseLine(submissionValueText(s, "displayMessage"), QStringLiteral("course-submission-message")));
    }
    if (const Json consent = s.value("aiConsentId", Json()); consent.is_string()) {
        const QString consentId = json::toQt(consent.get<std::string>());
        auto* services = new QPushButton(v149Text(texts, QStringLiteral("courseServices")));
        services->setObjectName(QStringLiteral("course-submission-ai-services"));
        services->setProperty("buttonRole", QStringLiteral("outlined"));
        services->setIcon(verdaneGlyphIcon(courseGlyph::receipt, AppTheme::of(this)->scheme.primary, 18));
        connect(services, &QPushButton::clicked, this, [this, consentId] {
            ProviderContainer& container = container_;
            pushPracticePage(this, [&container, consentId]() {
                return courseHookView(container, courseAiConsentPageHookProvider, {.consentId = consentId});
            }).then([](QVariant) {});
        });
        column->addWidget(services, 0, Qt::AlignLeft);
    }
    if (const Json grade = s.value("currentPublishedGrade", Json()); grade.is_object()) {
        column->addWidget(gradeCard(grade));
    }
    const Json answers = s.value("answers", Json::object());
    column->addWidget(new TavixAnswerList(TavixFormSchema::fromJson(s.value("formSnapshot", Json())),
                                          answers.is_object() ? answers : Json::object(), std::move(changedFieldKeys), this));
    if (const Json rows = courseGradeTimelineRows(s.value("gradeTimeline", Json())); !rows.empty()) {
        column->addWidget(timeline(rows));
    }
}

QWidget* CourseSubmissionBody::gradeCard(const Json& grade) {
    const AppLocalizations& texts = texts_;
    QVBoxLayout* list = nullptr;
    QWidget* box = courseListBox(list);
    auto* score = new QLabel(featureMessage(texts, QStringLiteral("正式成绩：{p0}"),
                                            {MessageArgument(submissionValueText(grade, "score"))}));
    score->setObjectName(QStringLiteral("course-submission-score"));
    setAppTextStyle(score, AppTextStyle::headlineSmall);
    list->addWidget(score);
    const QString comment = courseItemText(grade, "comment");
    if (grade.value("source", Json()) == "AI") {
        QWidget* notice = submissionAiNotice(container_, comment);
        notice->setObjectName(QStringLiteral("course-submission-ai-notice"));
        list->addWidget(notice);
    }
    auto* markdown = new PracticeMarkdown(comment);
    markdown->setObjectName(QStringLiteral("course-submission-comment"));
    list->addWidget(markdown);
    if (const Json invocation = grade.value("aiInvocationId", Json()); invocation.is_string()) {
        const QString invocationId = json::toQt(invocation.get<std::string>());
        auto* report = new QPushButton(courseServiceText(texts, QStringLiteral("feedback")));
        report->setObjectName(QStringLiteral("course-submission-ai-feedback"));
        report->setFlat(true);
        report->setIcon(verdaneGlyphIcon(courseGlyph::review, AppTheme::of(this)->scheme.primary, 18));
        connect(report, &QPushButton::clicked, this, [this, invocationId] {
            ProviderContainer& container = container_;
            pushPracticePage(this, [&container, invocationId]() {
                return courseHookView(container, courseAiFeedbackPageHookProvider, {.aiInvocationId = invocationId});
            }).then([](QVariant) {});
        });
        list->addWidget(report, 0, Qt::AlignLeft);
    }
    const std::shared_ptr<CourseGradeQuestionHook> question = container_.read(courseGradeQuestionHookProvider);
    if (question && *question) {
        const Json gradeId = grade.value("gradeId", Json());
        const QString targetId = gradeId.is_string() ? json::toQt(gradeId.get<std::string>())
                                 : gradeId.is_null() ? QString()
                                                     : json::toQt(gradeId.dump());
        const QString name = courseItemText(submission_, "assignmentName");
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

QWidget* CourseSubmissionBody::timeline(const Json& rows) {
    const AppLocalizations& texts = texts_;
    QVBoxLayout* list = nullptr;
    QWidget* body = courseListBox(list);
    for (const Json& entry : rows) {
        QVBoxLayout* rowList = nullptr;
        QWidget* row = courseListBox(rowList);
        row->setObjectName(QStringLiteral("course-submission-timeline-row"));
        rowList->setSpacing(4);
        const QString kind = entry.value("status", Json()) == "PUBLISHED"
                                 ? texts.pick(QStringLiteral("当前正式成绩"), QStringLiteral("目前正式成績"),
                                              QStringLiteral("Current final grade"))
                                 : texts.pick(QStringLiteral("历史成绩"), QStringLiteral("歷史成績"),
                                              QStringLiteral("Previous grade"));
        auto* heading = new QLabel(featureMessage(texts, QStringLiteral("{p0} 分 · {p1}"),
                                                  {MessageArgument(submissionValueText(entry, "score")), MessageArgument(kind)}));
        heading->setObjectName(QStringLiteral("course-submission-timeline-title"));
        setAppTextStyle(heading, AppTextStyle::titleSmall, AppTextStyleChange{.weight = 600});
        rowList->addWidget(heading);
        const QString comment = courseItemText(entry, "comment");
        if (entry.value("source", Json()) == "AI") {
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
