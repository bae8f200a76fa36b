#include "features/inspirations/presentation/pages/inspirations_page.h"

#include "core/diagnostics/views/operation_error_panel.h"
#include "core/di/guard.h"
#include "core/navigation/app_router.h"
#include "core/navigation/router_view.h"
#include "core/theme/app_typography.h"
#include "core/widgets/dialogs/app_adaptive_dialog.h"
#include "features/inspirations/application/inspiration_locations.h"
#include "features/inspirations/application/inspiration_providers.h"
#include "features/inspirations/application/inspirations_list_controller.h"
#include "features/inspirations/presentation/pages/inspiration_dialogs.h"
#include "features/inspirations/presentation/widgets/inspiration_views.h"

#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace verdane {

InspirationsPage::InspirationsPage(ProviderContainer& container, QWidget* parent)
    : QWidget(parent),
      container_(container),
      controller_(std::make_shared<InspirationsListController>(container.read(inspirationRepositoryProvider))) {
    setObjectName(QStringLiteral("inspirations-page"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    scroll_ = new QScrollArea;
    scroll_->setObjectName(QStringLiteral("inspirations-list"));
    scroll_->setWidgetResizable(true);
    scroll_->setFrameShape(QFrame::NoFrame);
    content_ = new QWidget;
    column_ = new QVBoxLayout(content_);
    column_->setContentsMargins(16, 12, 16, 96);
    column_->setSpacing(12);
    scroll_->setWidget(content_);
    layout->addWidget(scroll_, 1);
    auto* foot = new QHBoxLayout;
    updates_ = new QPushButton;
    updates_->setObjectName(QStringLiteral("inspiration-updates"));
    updates_->hide();
    connect(updates_, &QPushButton::clicked, this, [this] {
        scroll_->verticalScrollBar()->setValue(0);
        controller_->update([](InspirationsListState& state) { state.refreshFailed = false; });
        controller_->refreshAtTop();
    });
    foot->addStretch();
    foot->addWidget(updates_);
    auto* add =
        new QPushButton(inspirationIcon(this, "edit_note", 20), inspirationText(this, QStringLiteral("newIdea")));
    add->setObjectName(QStringLiteral("inspiration-new"));
    connect(add, &QPushButton::clicked, this, [this] { edit(std::nullopt); });
    foot->addStretch();
    foot->addWidget(add);
    foot->setContentsMargins(16, 8, 16, 12);
    layout->addLayout(foot);

    controller_->setAtTop([this] { return atTop(); });
    controller_->listen(this, [this](const InspirationsListState&) { rebuild(); });
    connect(scroll_->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { controller_->refreshAtTop(); });
    refresh_ = container_.listen(inspirationRefreshProvider, [this] { controller_->remoteChange(); });
    search_ = container_.listen(inspirationSearchRequestProvider, [this] { showFilters().then([] {}); });
    if (qGuiApp) {
        connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
            if (state == Qt::ApplicationActive) {
                controller_->remoteChange();
            }
        });
    }
    container_.read(inspirationRefreshProvider);
    container_.read(inspirationSearchRequestProvider);
    rebuild();
    controller_->start();
}

InspirationsPage::~InspirationsPage() { controller_->dispose(); }

bool InspirationsPage::atTop() const { return scroll_->verticalScrollBar()->value() <= 1; }

void InspirationsPage::rebuild() {
    const InspirationsListState& state = controller_->state();
    const int offset = scroll_->verticalScrollBar()->value();
    while (QLayoutItem* item = column_->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            widget->deleteLater();
        }
        delete item;
    }
    if (state.error) {
        column_->addWidget(new OperationErrorPanel(state.error, [this] { controller_->load().then([] {}); }));
    }
    auto cardOf = [this, &state](const Json& record) {
        const QString id = json::toQt(record.value("inspirationId", ""));
        InspirationNoteCard::Options options{.pinBusy = state.pinsInFlight.contains(id),
                                             .onTap = [this, id] { openRecord(id); }};
        if (state.pinningSupported) {
            options.onPin = [this, record] { controller_->togglePin(record).then([] {}); };
        }
        auto* card = new InspirationNoteCard(record, options);
        card->setObjectName(QStringLiteral("idea:") + id);
        return card;
    };
    if (state.pinningSupported && state.pinnedTotal > 0) {
        auto* toggle =
            new QPushButton(inspirationText(this, QStringLiteral("pinnedIdeas"), {QString::number(state.pinnedTotal)}));
        toggle->setObjectName(QStringLiteral("inspiration-pinned-toggle"));
        toggle->setFlat(true);
        toggle->setToolTip(inspirationText(
            this, state.pinnedCollapsed ? QStringLiteral("expandPinnedIdeas") : QStringLiteral("collapsePinnedIdeas")));
        connect(toggle, &QPushButton::clicked, this, [this] { controller_->toggleFold().then([] {}); });
        column_->addWidget(toggle);
        if (!state.pinnedCollapsed) {
            for (const Json& record : state.pinned) {
                column_->addWidget(cardOf(record));
            }
            if (!state.pinnedLast) {
                auto* more = new QPushButton(inspirationText(this, QStringLiteral("morePinnedIdeas")));
                more->setEnabled(!state.loading);
                connect(more, &QPushButton::clicked, this, [this] { controller_->morePinned().then([] {}); });
                column_->addWidget(more);
            }
        }
    }
    for (const Json& draft : state.shownDrafts()) {
        const QString localId = json::toQt(draft.value("localId", ""));
        auto* card = new InspirationNoteCard(draft, {.local = true, .onTap = [this, localId] { edit(localId); }});
        card->setObjectName(QStringLiteral("local-idea:") + localId);
        column_->addWidget(card);
    }
    if (!state.records.empty()) {
        auto* heading = new QLabel(inspirationText(
            this, state.filters.isActive() ? QStringLiteral("matchingIdeas") : QStringLiteral("savedIdeas")));
        heading->setObjectName(QStringLiteral("inspiration-list-heading"));
        setAppTextStyle(heading, AppTextStyle::titleSmall);
        column_->addWidget(heading);
        for (const Json& record : state.records) {
            column_->addWidget(cardOf(record));
        }
    }
    if (state.showsEmptyState()) {
        auto* empty = new QLabel(inspirationText(
            this, state.filters.isActive() ? QStringLiteral("noMatchingIdeas") : QStringLiteral("emptyIdeas")));
        empty->setObjectName(QStringLiteral("inspiration-empty"));
        empty->setAlignment(Qt::AlignCenter);
        empty->setWordWrap(true);
        column_->addSpacing(48);
        auto* icon = new QLabel;
        icon->setAlignment(Qt::AlignCenter);
        icon->setPixmap(inspirationIcon(this, state.filters.isActive() ? "search" : "lightbulb", 44).pixmap(44, 44));
        column_->addWidget(icon);
        column_->addWidget(empty);
    }
    if (!state.last) {
        auto* more = new QPushButton(inspirationText(this, QStringLiteral("loadMore")));
        more->setObjectName(QStringLiteral("inspiration-load-more"));
        more->setEnabled(!state.loading);
        connect(more, &QPushButton::clicked, this, [this] { controller_->load(true).then([] {}); });
        column_->addWidget(more);
    }
    column_->addStretch();
    updates_->setVisible(state.hasUpdates);
    updates_->setEnabled(!state.loading);
    updates_->setText(
        state.refreshFailed
            ? appInlineText(this, "刷新未完成，点击重试", "重新整理未完成，點擊重試", "Could not refresh · Try again")
            : appInlineText(this, "有更新，点击刷新", "有更新，點擊重新整理", "Updates available · Refresh"));
    scroll_->verticalScrollBar()->setValue(offset);
}

void InspirationsPage::openRecord(const QString& id) {
    if (RouterView* view = RouterView::of(this)) {
        view->router().push(inspirationLocation(id));
    }
}

void InspirationsPage::edit(std::optional<QString> localId) {
    const auto self = QPointer<InspirationsPage>(this);
    showInspirationEditor(this, container_, localId, std::nullopt).then([self] {
        if (self) {
            self->controller_->load().then([] {});
        }
    });
}

QCoro::Task<> InspirationsPage::showFilters() {
    if (filterOpen_) {
        co_return;
    }
    filterOpen_ = true;
    const auto self = guardOf(this);
    const InspirationsListState state = controller_->state();
    auto asking = showInspirationFilterDialog(this, container_, state.filters, state.tags);
    const std::optional<InspirationFilters> chosen = co_await std::move(asking);
    if (!self) {
        co_return;
    }
    filterOpen_ = false;
    if (chosen) {
        controller_->applyFilters(*chosen);
    } else {
        controller_->load().then([] {});
    }
}

InspirationSearchButton::InspirationSearchButton(ProviderContainer& container, QWidget* parent) : QToolButton(parent) {
    setObjectName(QStringLiteral("inspiration-open-filters"));
    setIcon(inspirationIcon(this, "search", 24));
    setIconSize(QSize(24, 24));
    setToolTip(inspirationText(this, QStringLiteral("searchFilters")));
    setAccessibleName(toolTip());
    connect(this, &QToolButton::clicked, this,
            [&container] { raiseInspirationCounter(container, inspirationSearchRequestProvider); });
}

}  // namespace verdane
