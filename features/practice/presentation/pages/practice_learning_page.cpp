/*
 * Shows one learning document, chosen by a seed id or an item version id, as a scrolling column
 * under a refresh bar. The controller holds the subject, the failure and the document. The page
 * listens to it and rebuilds the column from that state on each notification, so a read never
 * hands its result to the widgets directly. The bar button and the pull gesture both go through
 * refresh(), and a new subject goes through setSubject(). Language or scope changes rebuild from
 * the same state without another read.
 */
#include "features/practice/presentation/pages/practice_learning_page.h"

#include "core/localization/app_inline_text.h"
#include "core/messages/feature_message.h"
#include "core/theme/app_scope.h"
#include "core/theme/app_typography.h"
#include "core/widgets/markdown/practice_markdown.h"
#include "core/widgets/paged_list/quiet_read_placeholder.h"
#include "core/widgets/refresh/app_pull_to_refresh.h"
#include "core/widgets/refresh/app_refresh_app_bar.h"
#include "features/goals/application/predefined_seed_l10n.h"
#include "features/practice/application/practice_learning_controller.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

namespace verdane {

namespace {

// The label is returned without a parent; adding it to the column's layout gives it one. The key
// becomes its object name.
QLabel* practiceLearningCentredText(const QString& text, const char* key) {
    auto* label = new QLabel(text);
    label->setObjectName(QString::fromLatin1(key));
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignCenter);
    label->setContentsMargins(0, 24, 0, 24);
    return label;
}

// An already finished task, so the refresh callbacks have something to return once their page is
// gone.
QCoro::Task<> practiceLearningNothing() { co_return; }

}  // namespace

PracticeLearningPage::PracticeLearningPage(ProviderContainer& container, std::optional<qint64> seedId,
                                           std::optional<QString> itemVersionId, QWidget* parent)
    : QWidget(parent),
      controller_(std::make_shared<PracticeLearningController>(
          container, PracticeLearningSubject{.itemVersionId = std::move(itemVersionId), .seedId = seedId})) {
    setObjectName(QStringLiteral("practice-learning-page"));
    appBarHolder_ = new QWidget;
    auto* barLayout = new QVBoxLayout(appBarHolder_);
    barLayout->setContentsMargins(0, 0, 0, 0);

    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("practice-learning-list"));
    content->setMaximumWidth(800);
    list_ = new QVBoxLayout(content);
    list_->setContentsMargins(24, 24, 24, 24);
    list_->setSpacing(0);
    auto* centred = new QWidget;
    auto* centre = new QHBoxLayout(centred);
    centre->setContentsMargins(0, 0, 0, 0);
    // With no horizontal alignment set, the column fills the width up to its maximum of 800 and is
    // centred beyond that: a width of 1000 leaves 100 on each side.
    centre->addWidget(content, 1, Qt::AlignTop);
    scroll_ = new QScrollArea;
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setWidgetResizable(true);
    scroll_->setWidget(centred);
    // The guarded pointer turns null when the page is destroyed, so a late pull does not call into
    // a dead page.
    new AppPullToRefresh(scroll_, [guard = QPointer<PracticeLearningPage>(this)] {
        return guard ? guard->refresh() : practiceLearningNothing();
    });

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(appBarHolder_);
    layout->addWidget(scroll_, 1);

    // Listening comes before the read so that its state changes reach render(). The direct
    // render() fills the page from the present state in the meantime.
    controller_->listen(this, [this](const PracticeLearningState&) { render(); });
    render();
    auto reading = controller_->read();
    // The task is dropped on purpose: a QCoro task starts at once and runs on without its handle.
    Q_UNUSED(reading);
}

PracticeLearningPage::~PracticeLearningPage() = default;

void PracticeLearningPage::setSubject(std::optional<qint64> seedId, std::optional<QString> itemVersionId) {
    // Designated initialisers must follow the declaration order of the struct, hence the item
    // version before the seed, unlike the parameters.
    const PracticeLearningSubject subject{.itemVersionId = std::move(itemVersionId), .seedId = seedId};
    // The same subject again costs no new read, so callers may repeat the call freely.
    if (subject == controller_->state().subject) {
        return;
    }
    auto reading = controller_->setSubject(subject);
    Q_UNUSED(reading);
}

QCoro::Task<> PracticeLearningPage::refresh() {
    // The local copy lives in the coroutine frame and keeps the controller alive if the page is
    // destroyed during the wait. Nothing after the wait may touch the page.
    const auto controller = controller_;
    auto reading = controller->read();
    co_await std::move(reading);
}

QString PracticeLearningPage::pageTitle() const {
    // A seed without a known name, or a subject with no seed, falls through to the general title.
    if (const std::optional<qint64> seed = controller_->state().subject.seedId) {
        const QString name = PredefinedSeedL10n::getSeedName(AppLocalizations::of(this), int(*seed));
        if (!name.isEmpty()) {
            return appInlineText(this, "学习-", "學習-", "Learn - ") + name;
        }
    }
    return appFeatureText(this, QStringLiteral("学习内容"));
}

void PracticeLearningPage::renderAppBar() {
    const QString title = pageTitle();
    if (title == shownTitle_) {
        return;  // the bar stays: its refresh button may be spinning
    }
    shownTitle_ = title;
    while (QLayoutItem* item = appBarHolder_->layout()->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            // The widget goes only on a later turn of the event loop, since the call may come from
            // its own button; hiding it stops it showing until then. Deleting the layout item does
            // not delete the widget.
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
    AppRefreshAppBar::Params bar;
    bar.title = title;
    bar.refreshTooltip = appFeatureText(this, QStringLiteral("刷新"));
    bar.refresh = [guard = QPointer<PracticeLearningPage>(this)] {
        return guard ? guard->refresh() : practiceLearningNothing();
    };
    appBarHolder_->layout()->addWidget(new AppRefreshAppBar(bar));
}

void PracticeLearningPage::render() {
    renderAppBar();

    // Stretches and spacings are items without a widget, so for them only the item is deleted.
    while (QLayoutItem* item = list_->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
    const PracticeLearningState& state = controller_->state();
    const AppLocalizations texts = AppLocalizations::of(this);
    // Failures are handled before the document is looked at, so a failure replaces the text even
    // if the state still holds one.
    switch (state.failure) {
        case PracticeLearningState::Failure::notPublished:
            list_->addWidget(practiceLearningCentredText(appFeatureText(this, QStringLiteral("尚未发布学习内容")),
                                                         "practice-learning-missing"));
            list_->addStretch(1);
            return;
        case PracticeLearningState::Failure::unavailable:
            list_->addWidget(practiceLearningCentredText(
                featureMessage(texts, QStringLiteral("学习内容暂不可用\n{p0}"),
                               {appInlineText(this, "重试", "重試", "Retry")}),
                "practice-learning-unavailable"));
            list_->addStretch(1);
            return;
        case PracticeLearningState::Failure::none:
            break;
    }
    const Json* document = state.shown();
    // No failure and no document yet: a placeholder stands in until the controller reports again.
    if (!document) {
        auto* placeholder = new QuietReadPlaceholder;
        placeholder->setAlignment(Qt::AlignCenter);
        list_->addWidget(placeholder);
        list_->addStretch(1);
        return;
    }
    const PracticeLearningText text = PracticeLearningText::of(*document);
    auto* heading = new QLabel(text.heading.value_or(appFeatureText(this, QStringLiteral("学习内容"))));
    heading->setObjectName(QStringLiteral("practice-learning-heading"));
    heading->setWordWrap(true);
    setAppTextStyle(heading, AppTextStyle::headlineSmall);
    list_->addWidget(heading);
    if (text.summary) {
        auto* summary = new PracticeMarkdown(*text.summary);
        summary->setObjectName(QStringLiteral("practice-learning-summary"));
        list_->addSpacing(12);
        list_->addWidget(summary);
        list_->addSpacing(12);
    }
    // The layout's own spacing is 0, so gaps are added by hand. The body starts 16 below the
    // heading, or 12 + 16 = 28 below a summary.
    list_->addSpacing(16);
    if (text.body) {
        auto* body = new PracticeMarkdown(*text.body);
        body->setObjectName(QStringLiteral("practice-learning-body"));
        list_->addWidget(body);
    } else {
        auto* missing = new QLabel(appFeatureText(this, QStringLiteral("尚未发布学习内容")));
        missing->setObjectName(QStringLiteral("practice-learning-body-missing"));
        missing->setWordWrap(true);
        list_->addWidget(missing);
    }
    list_->addStretch(1);
}

bool PracticeLearningPage::event(QEvent* event) {
    const bool handled = QWidget::event(event);
    // The texts are looked up while rendering, so a language change needs a rebuild. The null test
    // skips events that arrive before the column exists.
    if (list_ && (event->type() == AppScopeChangedEvent::eventType() || event->type() == QEvent::LocaleChange)) {
        render();
    }
    return handled;
}

}  // namespace verdane
