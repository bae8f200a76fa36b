#include "features/course_services/presentation/pages/team_summary_page.h"

#include "core/localization/app_localizations.h"
#include "core/localization/topic_texts.h"
#include "core/theme/app_typography.h"
#include "core/widgets/dialogs/app_page_route.h"
#include "core/widgets/markdown/app_markdown_body.h"
#include "core/widgets/paged_list/quiet_read_placeholder.h"
#include "core/widgets/refresh/app_refresh_app_bar.h"
#include "features/course_services/application/course_service_providers.h"
#include "features/course_services/domain/service_points_rules.h"
#include "features/course_services/presentation/widgets/course_service_views.h"
#include "features/tavix/domain/entities/tavix_form_schema.h"
#include "features/tavix/presentation/widgets/tavix_answer_list.h"
#include "features/tavix/presentation/widgets/tavix_dynamic_form.h"

#include <QAccessible>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace verdane {
namespace {

QString teamSummaryText(const std::optional<Json>& object, const char* key) {
    if (!object || !object->is_object()) {
        return {};
    }
    const auto found = object->find(key);
    return found != object->end() && found->is_string() ? json::toQt(found->get<std::string>()) : QString();
}

TavixFormSchema teamSummarySchema(const std::optional<Json>& definition) {
    return TavixFormSchema::fromJson(definition && definition->contains("formSchema") ? (*definition)["formSchema"] : Json());
}

QPushButton* teamSummaryButton(const QString& text, const QString& name, bool filled = false) {
    auto* button = new QPushButton(text);
    button->setObjectName(name);
    button->setProperty("buttonRole", filled ? QStringLiteral("filled") : QStringLiteral("outlined"));
    return button;
}

}  // namespace

TeamSummaryPage::TeamSummaryPage(ProviderContainer& container, std::optional<Json> entry,
                                 std::optional<QString> submissionId, QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("team-summary-page"));
    ProviderContainer* owner = &container;
    controller_ = std::make_unique<TeamSummaryController>(
        container.read(courseServiceRepositoryProvider), std::move(entry), std::move(submissionId),
        container.read(courseServiceTimersProvider), [owner] {
            owner->invalidate(teamSummariesProvider);
            owner->read(courseServiceRefreshProvider)->bump();
        });
    auto* page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(0);
    auto* bar = new AppRefreshAppBar({.title = courseServiceTextOf(this, QStringLiteral("team"))});
    page->addWidget(bar);
    QVBoxLayout* column = courseServiceScrollingColumn(page, 860);
    error_ = new CourseServiceErrorSlot;
    column->addWidget(error_);
    auto* body = new QWidget;
    body_ = new QVBoxLayout(body);
    body_->setContentsMargins(0, 0, 0, 0);
    body_->setSpacing(12);
    column->addWidget(body);
    column->addStretch(1);
    connect(controller_.get(), &StateNotifierBase::stateChanged, this, &TeamSummaryPage::sync);
    sync();
    controller_->load().then([] {});
}

TeamSummaryPage::~TeamSummaryPage() { controller_->dispose(); }

bool TeamSummaryPage::requestLeave() {
    if (controller_->canPop()) {
        return true;
    }
    if (!controller_->state().busy) {
        leaveAfterWrite().then([] {});
    }
    return false;
}

QCoro::Task<> TeamSummaryPage::leaveAfterWrite() {
    const auto self = guardOf(this);
    auto leaving = controller_->leave();
    const bool mayClose = co_await std::move(leaving);
    if (self && mayClose) {
        QTimer::singleShot(0, this, [this] {
            if (controller_->canPop()) {
                if (AppPageRoute* route = AppPageRoute::of(this)) {
                    route->close();
                }
            }
        });
    }
}

void TeamSummaryPage::save(bool submit) {
    if (!form_) {
        return;
    }
    const std::optional<TavixAnswers> answers = form_->validateAnswers(!submit);
    if (!answers) {
        return;
    }
    controller_->save(submit, *answers).then([] {});
}

void TeamSummaryPage::sync() {
    const TeamSummaryState& s = controller_->state();
    error_->show(s.error);
    if (AppRefreshAppBar* bar = findChild<AppRefreshAppBar*>()) {
        Q_UNUSED(bar);
    }
    rebuildBody();
}

void TeamSummaryPage::rebuildBody() {
    const TeamSummaryState& s = controller_->state();
    const bool keepForm = form_ && shownGeneration_ == s.formGeneration;
    if (keepForm) {
        form_->setParent(nullptr);
    }
    while (QLayoutItem* item = body_->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    save_ = submit_ = nullptr;
    if (s.loading) {
        if (keepForm) {
            delete form_;
        }
        form_ = nullptr;
        body_->addWidget(new QuietReadPlaceholder);
        return;
    }
    const AppLocalizations texts = AppLocalizations::of(this);
    auto* name = courseServiceLabel(teamSummaryText(s.definition, "name").isEmpty()
                                        ? courseServiceTextOf(this, QStringLiteral("team"))
                                        : teamSummaryText(s.definition, "name"),
                                    QStringLiteral("team-summary-name"));
    setAppTextStyle(name, AppTextStyle::titleLarge, AppTextStyleChange{.weight = 700});
    body_->addWidget(name);
    if (!s.definition || s.error) {
        auto* retry = teamSummaryButton(courseServiceTextOf(this, QStringLiteral("retry")), QStringLiteral("team-summary-retry"));
        connect(retry, &QPushButton::clicked, this, [this] { controller_->load().then([] {}); });
        body_->addWidget(retry, 0, Qt::AlignLeft);
    }
    body_->addWidget(courseServiceLabel(teamSummaryText(s.definition, "description")));
    if (s.conflictingDraft) {
        body_->addWidget(courseServiceLabel(courseServiceTextOf(this, QStringLiteral("conflict")), QStringLiteral("team-summary-conflict")));
        auto* review = teamSummaryButton(courseServiceTextOf(this, QStringLiteral("reviewLatest")), QStringLiteral("team-summary-review-latest"));
        review->setEnabled(!s.busy);
        connect(review, &QPushButton::clicked, this, [this] { controller_->reviewLatest().then([] {}); });
        body_->addWidget(review, 0, Qt::AlignLeft);
    }
    const std::optional<Json>& kept = s.conflictingDraft ? s.conflictingDraft : s.previousDraft;
    if (kept) {
        auto* toggle = new QToolButton;
        toggle->setObjectName(QStringLiteral("team-summary-previous-draft"));
        toggle->setText(courseServiceTextOf(this, QStringLiteral("previousDraft")));
        toggle->setCheckable(true);
        toggle->setArrowType(Qt::RightArrow);
        toggle->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        const std::optional<Json> keptDefinition =
            kept->contains("definition") ? std::optional<Json>((*kept)["definition"]) : std::nullopt;
        auto* list = new TavixAnswerList(teamSummarySchema(keptDefinition), kept->value("answers", Json::object()));
        list->setVisible(false);
        connect(toggle, &QToolButton::toggled, list, [toggle, list](bool open) {
            list->setVisible(open);
            toggle->setArrowType(open ? Qt::DownArrow : Qt::RightArrow);
        });
        body_->addWidget(toggle, 0, Qt::AlignLeft);
        body_->addWidget(list);
    }
    if (s.submission) {
        body_->addWidget(courseServiceLabel(courseServiceTextOf(this, teamSummaryText(s.submission, "status")),
                                            QStringLiteral("team-summary-status")));
    }
    if (s.pending) {
        auto* card = new QWidget;
        auto* column = new QVBoxLayout(card);
        column->addWidget(courseServiceLabel(courseServiceTextOf(this, QStringLiteral("pending"))));
        auto* recover = teamSummaryButton(courseServiceTextOf(this, QStringLiteral("recover")), QStringLiteral("team-summary-recover"));
        recover->setEnabled(!s.busy);
        connect(recover, &QPushButton::clicked, this, [this] { controller_->recover().then([] {}); });
        column->addWidget(recover, 0, Qt::AlignLeft);
        if (controller_->canReconcile()) {
            auto* reconcile = teamSummaryButton(courseServiceTextOf(this, QStringLiteral("reconcile")), QStringLiteral("team-summary-reconcile"));
            reconcile->setEnabled(!s.busy);
            connect(reconcile, &QPushButton::clicked, this, [this] { controller_->reconcile().then([] {}); });
            column->addWidget(reconcile, 0, Qt::AlignLeft);
        }
        body_->addWidget(courseServiceCard(card, QStringLiteral("team-summary-pending")));
    }
    const bool submitted = controller_->submitted();
    const QString reason = teamSummaryText(s.available, "unavailableReason");
    if (!submitted && !reason.isEmpty()) {
        body_->addWidget(courseServiceLabel(courseServiceReason(texts, reason), QStringLiteral("team-summary-reason")));
    }
    const bool editable = controller_->editable();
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
        form_->setFormEnabled(editable);
        body_->addWidget(form_);
    } else {
        delete form_;
        form_ = nullptr;
        body_->addWidget(new TavixAnswerList(teamSummarySchema(s.definition), s.answers));
    }
    if (s.submission && s.submission->contains("feedback") && (*s.submission)["feedback"].is_string()) {
        auto* card = new QWidget;
        auto* column = new QVBoxLayout(card);
        column->addWidget(courseServiceLabel(courseServiceTextOf(this, QStringLiteral("points")) + QStringLiteral(": ") +
                                             courseServiceNumberText(s.submission->value("servicePoints", Json()))));
        column->addWidget(new AppMarkdownBody({.content = teamSummaryText(s.submission, "feedback"), .selectable = true}));
        body_->addWidget(courseServiceCard(card, QStringLiteral("team-summary-feedback")));
    }
    if (submitted) {
        const bool reviewed = teamSummaryText(s.submission, "status") == QLatin1String("REVIEWED");
        auto* notice = new QWidget;
        notice->setObjectName(QStringLiteral("team-summary-submitted"));
        auto* column = new QVBoxLayout(notice);
        auto* title = courseServiceLabel(QStringLiteral("✓ ") + courseServiceTextOf(this, reviewed ? QStringLiteral("summaryReviewed")
                                                                                           : QStringLiteral("summarySubmitted")));
        setAppTextStyle(title, AppTextStyle::titleMedium, AppTextStyleChange{.weight = 700});
        column->addWidget(title);
        column->addWidget(courseServiceLabel(courseServiceTextOf(this, reviewed ? QStringLiteral("summaryReviewedNote")
                                                                                : QStringLiteral("summarySubmittedNote"))));
        notice->setAccessibleName(title->text());
        body_->addWidget(courseServiceCard(notice));
        QAccessibleEvent announce(notice, QAccessible::Alert);
        QAccessible::updateAccessibility(&announce);
    } else {
        save_ = teamSummaryButton(courseServiceTextOf(this, QStringLiteral("save")), QStringLiteral("team-summary-save"));
        save_->setEnabled(editable);
        connect(save_, &QPushButton::clicked, this, [this] { save(false); });
        submit_ = teamSummaryButton(courseServiceTextOf(this, QStringLiteral("submit")), QStringLiteral("team-summary-submit"), true);
        submit_->setEnabled(editable && controller_->valid());
        connect(submit_, &QPushButton::clicked, this, [this] { save(true); });
        body_->addWidget(save_, 0, Qt::AlignLeft);
        body_->addWidget(submit_, 0, Qt::AlignLeft);
        body_->addWidget(courseServiceLabel(courseServiceTextOf(this, QStringLiteral("summaryDraftNote"))));
    }
}

}  // namespace verdane
