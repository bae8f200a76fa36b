/*
 * Shows the home page: an optional banner, a search band, and a paged list with the current
 * commitments and a practice row above the timeline. The controller's states arrive in onState,
 * which stores them in shown_ and calls render; render builds the page anew from shown_, the
 * folded days and the prefetched card data. Scrolling drives loading of further actions, tells the
 * history gate that the user is busy and holds back prefetching work until it rests. Dialogs and
 * saves run as coroutines started through tasks_, and those that use the page after a wait check
 * first that it still exists.
 */
#include "features/verdane/presentation/pages/verdane_page.h"

#include "core/di/guard.h"
#include "core/di/provider.h"
#include "core/widgets/diagnostics/diagnostic_error_snack_bar.h"
#include "core/error/app_exceptions.h"
#include "core/icons/verdane_icons.h"
#include "core/layout/adaptive_layout.h"
#include "core/localization/app_inline_text.h"
#include "core/localization/app_localizations.h"
#include "core/messages/feature_error.h"
#include "core/network/media/image_file_cache_service.h"
#include "core/network/media/media_providers.h"
#include "core/platform/local_time.h"
#include "core/theme/app_motion.h"
#include "core/theme/app_scope.h"
#include "core/theme/app_theme.h"
#include "core/theme/app_typography.h"
#include "core/utils/page_scroll_memory.h"
#include "core/widgets/controls/app_adaptive_controls.h"
#include "core/widgets/dialogs/app_adaptive_dialog.h"
#include "core/widgets/feedback/app_form_submission.h"
#include "core/widgets/paged_list/paged_list_assembly.h"
#include "core/widgets/paged_list/paged_list_items.h"
#include "core/widgets/paged_list/paged_list_model.h"
#include "core/widgets/paged_list/paged_list_row.h"
#include "core/widgets/paged_list/paged_list_view.h"
#include "core/widgets/paged_list/quiet_read_placeholder.h"
#include "core/widgets/refresh/app_pull_to_refresh.h"
#include "core/widgets/refresh/refresh_snack_bar.h"
#include "features/auth/application/auth_providers.h"
#include "features/plugins/application/plugin_providers.h"
#include "features/verdane/application/history_read_gate.h"
#include "features/verdane/application/action_controller.h"
#include "features/verdane/application/verdane_providers.h"
#include "features/verdane/application/verdane_reachability.h"
#include "features/verdane/application/verdane_refresh.h"
#include "features/verdane/presentation/pages/commitment_detail_page.h"
#include "features/verdane/presentation/pages/verdane_card_prefetch.h"
#include "features/verdane/presentation/pages/verdane_day_label.h"
#include "features/verdane/presentation/pages/verdane_home_hooks.h"
#include "features/verdane/presentation/pages/verdane_home_views.h"
#include "features/verdane/presentation/pages/verdane_list_items.h"
#include "features/verdane/presentation/widgets/create_commitment_dialog.h"
#include "features/verdane/presentation/widgets/action_card.h"
#include "features/verdane/presentation/widgets/action_detail_dialog.h"
#include "features/verdane/presentation/widgets/add_action_dialog.h"
#include "features/verdane/presentation/widgets/record_creation_button.h"
#include "features/verdane/presentation/widgets/verdane_commitment_card.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>
#include <QUuid>
#include <QVBoxLayout>

#include <any>

namespace verdane {
namespace {

// The code point drawn by HomePageSearchBar::paintEvent.
constexpr char32_t homePageSearchGlyph = 0xE8B6;  // search
// How long the scroll bar must stand still, in milliseconds, before scrolling counts as over.
constexpr int homePageScrollQuietMs = 150;
const QString homePageScrollKey = QStringLiteral("verdane");

// The failure of the controller's state as the error a form's banner shows.
std::exception_ptr homePageFailureError(const Failure& failure) {
    if (const auto* network = failure.as<NetworkFailure>()) {
        return std::make_exception_ptr(NetworkException(network->message));
    }
    if (const auto* cache = failure.as<CacheFailure>()) {
        return std::make_exception_ptr(CacheException(cache->message));
    }
    // Other failures also end up here and become a ServerException with their message; the error
    // code is filled in only for a ServerFailure.
    ServerExceptionFields fields;
    if (const auto* server = failure.as<ServerFailure>()) {
        fields.errorCode = server->code;
    }
    return std::make_exception_ptr(ServerException(failure.message(), std::move(fields)));
}

// A band 48 high over the list while search results are shown.
class HomePageSearchBar : public QWidget {
public:
    HomePageSearchBar(bool expanded, std::function<void()> onClear) : expanded_(expanded) {
        setObjectName(QStringLiteral("verdane-search-results-bar"));
        setFixedHeight(48);
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(16, 0, 8, 0);
        row->setSpacing(8);
        // This label has no picture: it keeps 20 by 20 pixels free in the row, and paintEvent
        // draws the glyph there.
        auto* icon = new QLabel;
        icon->setObjectName(QStringLiteral("verdane-search-icon"));
        icon->setFixedSize(20, 20);
        row->addWidget(icon);
        auto* title = new QLabel(appInlineText(this, "搜索结果", "搜尋結果", "Search Results"));
        setAppTextStyle(title, AppTextStyle::titleSmall);
        row->addWidget(title, 1);
        auto* clear = new QPushButton(appInlineText(this, "清除", "清除", "Clear"));
        clear->setObjectName(QStringLiteral("verdane-search-clear"));
        clear->setFlat(true);
        connect(clear, &QPushButton::clicked, this, std::move(onClear));
        row->addWidget(clear);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF box = rect();
        const QColor tint(33, 150, 243, 26);
        if (expanded_) {
            QPainterPath path;
            // The box reaches 12 above the widget, as far as the corner radius, so the upper round
            // corners are cut off and only the lower two show as round.
            path.addRoundedRect(box.adjusted(0, -12, 0, 0), 12, 12);
            painter.fillPath(path, tint);
        } else {
            painter.fillRect(box, tint);
        }
        painter.fillRect(QRectF(box.left() + (expanded_ ? 12 : 0), box.bottom(), box.width() - (expanded_ ? 24 : 0), 1),
                         appThemeNeutralBorderColor(this, QColor::fromRgba(0xFFE0E0E0)));
        // The place matches the empty label of the row: 16 is the row's left margin, and 14 is (48
        // - 20) / 2, which centres the glyph in the band's height. A change to the margin or the
        // fixed height must be made here too.
        paintVerdaneIcon(painter, QRectF(16, 14, 20, 20), VerdaneIcon{homePageSearchGlyph}, 20,
                         appThemePrimaryTextColor(this));
    }

private:
    bool expanded_;
};

// The returned box owns `child` through its layout but has no parent yet, so the caller has to put
// it into a layout or another owner.
QWidget* homePagePadded(QWidget* child, QMargins margins) {
    auto* box = new QWidget;
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(margins);
    layout->setSpacing(0);
    layout->addWidget(child);
    return box;
}

// A card that stands in a row of equal height grows to the row's height.
QWidget* homePageRowCell(QWidget* card) {
    // Only the vertical policy changes; the card keeps its own horizontal one.
    card->setSizePolicy(card->sizePolicy().horizontalPolicy(), QSizePolicy::Expanding);
    return card;
}

QWidget* homePagePlaceholder() {
    auto* placeholder = new QuietReadPlaceholder;
    placeholder->setAlignment(Qt::AlignCenter);
    return homePagePadded(placeholder, QMargins(16, 16, 16, 16));
}

}  // namespace

// Builds the fixed widgets first, then the prefetcher and the subscriptions, and connects the
// controller last. That order matters: connecting it renders at once, and render uses the list's
// model, its header and footer hosts and prefetch_.
VerdanePage::VerdanePage(ProviderContainer& container, QWidget* parent)
    : QWidget(parent), container_(container), scrollPositions_(std::make_shared<PageScrollMemory>(container, homePageScrollKey)) {
    setObjectName(QStringLiteral("verdane-page"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // The banner is optional twice over: the provider may hold no builder, and the builder may
    // return null. banner_ is then null and nothing is added to the column.
    if (const auto banner = *container_.read(verdaneHomeBannerProvider)) {
        banner_ = banner(container_);
        if (banner_) {
            column->addWidget(banner_);
        }
    }
    searchBar_ = new QWidget;
    searchBar_->setObjectName(QStringLiteral("verdane-search-results"));
    searchBar_->setLayout(new QVBoxLayout);
    searchBar_->layout()->setContentsMargins(0, 0, 0, 0);
    searchBar_->hide();
    column->addWidget(searchBar_);

    // The list has two header rows of its own above the entries. Their order is fixed by the
    // indices below: 0 is the commitments box and 1 the practice row.
    const PagedListParts parts = assemblePagedList<VerdaneListItem>(
        {.objectName = QStringLiteral("verdane-home-list"),
         .headerCount = 2,
         .build = [this](const VerdaneListItem& item, QWidget*) { return buildItem(item); }},
        this);
    list_ = parts.view;
    model_ = parts.model;
    items_ = parts.items;
    commitmentsHost_ = parts.headers[0];
    commitmentsHost_->setMinimumHeight(1);  // the view hides the widgets of empty rows
    practiceHost_ = parts.headers[1];
    practiceHost_->setObjectName(QStringLiteral("verdane-practice-row"));
    practiceHost_->setMinimumHeight(1);
    footer_ = parts.footer;
    footer_->setObjectName(QStringLiteral("verdane-home-footer"));
    column->addWidget(list_, 1);

    pull_ = new AppPullToRefresh(
        list_, [this] { return refreshHome(); }, 2.5);
    // The button gets the page as parent but is in no layout, so it floats over the list;
    // placeFloatingButton sets its geometry.
    recordButton_ = new RecordCreationButton([this] { showAddActionDialog(); },
                                             [this] { tasks_.start(showCreateCommitmentDialog()); }, this);
    recordButton_->setObjectName(QStringLiteral("verdane-record-button"));

    scrollQuiet_ = new QTimer(this);
    scrollQuiet_->setSingleShot(true);
    scrollQuiet_->setInterval(homePageScrollQuietMs);
    connect(scrollQuiet_, &QTimer::timeout, this, [this] { onScrollActivityChanged(false); });
    // The timer starts anew with each change of the value, so it fires once the bar has rested for
    // the whole interval. The start of scrolling is reported only on the first change, while
    // onScroll runs on all of them.
    connect(list_->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] {
        scrollQuiet_->start();
        if (!scrolling_) {
            onScrollActivityChanged(true);
        }
        onScroll();
    });

    const auto images = container_.read(imageFileCacheServiceProvider);
    // The callbacks below hold this plain pointer, so the container has to outlive the prefetcher.
    ProviderContainer* shared = &container_;
    prefetch_ = new VerdaneCardPrefetch(
        {.existingImageFiles = [images](QStringList names) { return images->getExistingImageFiles(std::move(names)); },
         .imageFile = [images](QString name) { return images->getImageFile(std::move(name)); },
         .online = [shared] { return verdaneServiceReachable(*shared); },
         .analysisEnabled =
             [shared] {
                 return containsPlugin(*shared->read(enabledPluginsProvider), plugin_ids::singleActionAnalysis);
             },
         .hasAnalysis =
             [shared](QString id) { return shared->read(verdaneControllerProvider)->hasAiAnalysis(std::move(id)); },
         .isUnread =
             [shared](QString id) {
                 return shared->read(verdaneControllerProvider)->isAiAnalysisUnread(std::move(id));
             }},
        {.position = [this]() -> std::optional<VerdaneListPosition> {
             if (!list_->isVisible() || list_->viewport()->height() <= 0) {
                 return std::nullopt;
             }
             return VerdaneListPosition{double(list_->verticalScrollBar()->value()),
                                        double(list_->viewport()->height())};
         },
         .columns = [this] { return wide_ ? 2 : 1; },
         .scrolling = [this] { return scrolling_; },
         .rebuild = [this] { render(); }},
        this);

    // Wraps a member function so that a provider's notification merely posts it to the event loop.
    // The step therefore runs after the notification has returned, and the page is checked again
    // then because it may be gone by that time.
    const auto queued = [self = QPointer<VerdanePage>(this)](void (VerdanePage::*step)()) {
        return [self, step] {
            QMetaObject::invokeMethod(
                self,
                [self, step] {
                    if (self) {
                        (self->*step)();
                    }
                },
                Qt::QueuedConnection);
        };
    };
    subscriptions_.push_back(std::make_shared<ProviderSubscription>(
        container_.listen(verdaneControllerProvider, [this, reconnect = queued(&VerdanePage::connectController)] {
            // State changes arrive through the controller's own signal; only a new controller needs a reconnect.
            if (!container_.exists(verdaneControllerProvider) ||
                container_.read(verdaneControllerProvider) != controller_) {
                reconnect();
            }
        })));
    subscriptions_.push_back(std::make_shared<ProviderSubscription>(
        container_.listen(historyReadGateProvider, queued(&VerdanePage::syncGate))));
    // This follows the signed-in account, whose id is the key for the saved scroll position.
    subscriptions_.push_back(std::make_shared<ProviderSubscription>(
        container_.listen(currentUserIdProvider, queued(&VerdanePage::syncUser))));
    // Photos that could not be fetched while offline are fetched once the service answers again.
    whenVerdaneServiceIsBack(container_, this, [this] {
        prefetch_->resetSignature();
        schedulePrefetch();
    });
    // Coming back to the app reads again when the list is stale; the window's first
    // activation at start-up leaves the read to the history gate.
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        // gate_ and controller_ are checked because this signal can come at any time after the
        // connection, also before the calls below have set them.
        if (state == Qt::ApplicationActive && controller_ && gate_ && gate_->isOpen()) {
            tasks_.start(controller_->refreshIfStale());
        }
    });

    // The user id and the gate are set before the controller's first state is shown.
    syncUser();
    syncGate();
    connectController();
    // Runs from the event loop, when the constructor is done and the owner has had the chance to
    // place the page. The timer is bound to the page and does not fire once that is destroyed.
    QTimer::singleShot(0, this, [this] {
        tasks_.start(restoreScrollPosition());
        schedulePrefetch();
    });
}

VerdanePage::~VerdanePage() {
    // Withdraws the page's report from the gate, so that a page closed in the middle of a scroll
    // does not stay registered there as interacting.
    if (gate_) {
        gate_->setInteracting(this, false);
    }
    // The list is a child widget and is deleted later, by the base class, so its scroll bar can
    // still be read here.
    saveScrollPosition();
    disconnect(stateConnection_);
}

// Binds the page to the controller the provider holds now and shows its state at once. Calling it
// again with the same controller does nothing, so repeated notifications do not add a second
// listener.
void VerdanePage::connectController() {
    const auto controller = container_.read(verdaneControllerProvider);
    if (controller == controller_) {
        return;
    }
    // The old connection goes first; otherwise states of the former controller would still reach
    // onState.
    disconnect(stateConnection_);
    controller_ = controller;
    stateConnection_ = controller_->listen(this, [this](const VerdaneState& state) { onState(previous_, state); });
    onState(previous_, controller_->state());
}

// Moves the page's report from the old gate to the new one: the old gate is released, and the new
// one is told if a scroll is going on, since onScrollActivityChanged reports only the start and
// the end.
void VerdanePage::syncGate() {
    const auto gate = container_.read(historyReadGateProvider);
    if (gate == gate_) {
        return;
    }
    if (gate_) {
        gate_->setInteracting(this, false);
    }
    gate_ = gate;
    if (scrolling_) {
        gate_->setInteracting(this, true);
    }
}

// Keeps the id that restoreScrollPosition and saveScrollPosition use as their key. The rows are
// not rendered from here.
void VerdanePage::syncUser() {
    const QString id = *container_.read(currentUserIdProvider);
    if (userId_ != id) {
        userId_ = id;
    }
}

QString VerdanePage::localizedSuccessMessage(const QWidget* context, const QString& code) {
    if (code == verdaneOutcome::actionDeleted) {
        return appInlineText(context, "行为删除成功", "行為刪除成功", "Action deleted");
    }
    // The other codes are keys of the message catalogue.
    return AppLocalizations::of(context).text(code);
}

// Tells whether the prefetcher can skip this state. Ids in their order and the number of images
// per action count; other fields do not. If one action goes from 1 image to 2, the lists differ,
// while a changed text leaves them the same. Without a previous state the answer is false, so the
// first state schedules a prefetch.
bool VerdanePage::isSameActionList(const std::optional<VerdaneState>& previous, const VerdaneState& next) {
    if (!previous || previous->filteredActions.size() != next.filteredActions.size()) {
        return false;
    }
    for (qsizetype i = 0; i < next.filteredActions.size(); ++i) {
        const auto& a = previous->filteredActions[i];
        const auto& b = next.filteredActions[i];
        if (a.id != b.id || a.imageNames.size() != b.imageNames.size()) {
            return false;
        }
    }
    return true;
}

// Renders the new state, then shows its failure or success message, then schedules a prefetch if
// the actions changed. When nobody is logged in it stops after rendering.
void VerdanePage::onState(const std::optional<VerdaneState>& previous, const VerdaneState& next) {
    // `previous` usually refers to previous_ itself, which the next line overwrites. Without this
    // copy the comparison at the end would set the new state against itself and find no change.
    const std::optional<VerdaneState> before = previous;
    previous_ = next;
    shown_ = next;
    render();
    if (!*container_.read(isLoggedInProvider)) {
        return;
    }
    const auto controller = controller_;
    if (next.failure) {
        // A form that is being submitted under this key takes the failure into its own banner; the
        // snack bar appears only when report returns false. The key is the address of the
        // provider, and showCreateCommitmentDialog passes the same one, so both have to change
        // together.
        if (!AppFormSubmission::report(this, &verdaneControllerProvider, homePageFailureError(*next.failure))) {
            diagnosticErrorSnackBar(
                this, ErrorObject(*next.failure),
                {.duration = std::chrono::seconds(3), .backgroundColor = QColor::fromRgba(0xFFF44336)});
        }
        // The failure is cleared once shown, so that it is not reported again with the next state.
        // The success message below is treated the same way.
        controller->clearError();
    }
    if (!next.successMessageCode.isEmpty()) {
        RefreshSnackBar::show(this, localizedSuccessMessage(this, next.successMessageCode),
                              RefreshSnackBarOptions{.duration = std::chrono::seconds(2),
                                                     .persistent = false,
                                                     .backgroundColor = QColor::fromRgba(0xFF4CAF50)});
        controller->clearSuccessMessage();
    }
    if (!isSameActionList(before, next)) {
        schedulePrefetch();
    }
}

// Replaces the content of the practice row. An empty type, or a section without a builder, gives
// null content and hides the row. An unchanged type returns early and keeps the widget that is
// there.
void VerdanePage::setPracticeType(const QString& type) {
    if (type == practiceType_) {
        return;
    }
    practiceType_ = type;
    const VerdanePracticeSection section = *container_.read(verdanePracticeSectionProvider);
    QWidget* content = type.isEmpty() || !section.build ? nullptr : section.build(container_, type);
    // The cast holds as long as the header hosts made by the list assembly are PagedListRow
    // objects.
    static_cast<PagedListRow*>(practiceHost_)->setContent(content);
    practiceHost_->setVisible(content && !shown_.isSearchMode);
}

QString VerdanePage::formatDateKey(const QDateTime& time) const {
    // The time is turned into local time before its date is taken, so a record of 23:30 UTC
    // belongs to the next day for a user at UTC+8. The result is both the header's text and the
    // key of folded_.
    return verdaneDayLabel(AppLocalizations::of(this).language(), localTime::toLocal(time).date(), localTime::today());
}

// Brings the whole page in line with shown_, wide_, folded_ and the prefetched data. It can be
// called at any time after the constructor has set up prefetch_, and it changes nothing in the
// controller.
void VerdanePage::render() {
    const bool expanded = AppAdaptiveLayout::isExpandedLandscape(this);
    // Every band made by an earlier render goes, also one whose deletion is still queued: renders can
    // follow each other before the event loop deletes anything, and the clear button may be the sender.
    while (QLayoutItem* item = searchBar_->layout()->takeAt(0)) {
        if (QWidget* old = item->widget()) {
            old->hide();
            old->deleteLater();
        }
        delete item;
    }
    if (shown_.isSearchMode) {
        // The copy binds the button to the controller of this render, independent of a later
        // change of controller_.
        const auto controller = controller_;
        auto* bar = new HomePageSearchBar(expanded, [controller] { controller->clearSearch(); });
        searchBar_->layout()->addWidget(homePagePadded(bar, expanded ? QMargins(24, 0, 24, 0) : QMargins()));
    }
    searchBar_->setVisible(shown_.isSearchMode);
    practiceHost_->setVisible(!practiceType_.isEmpty() && !shown_.isSearchMode);
    renderCommitments();

    VerdaneListInputs inputs;
    // Search results list the found actions without commitments, so an empty list stands in for
    // them in search mode.
    inputs.records = domain::verdaneTimeline(
        shown_.filteredActions, shown_.isSearchMode ? QList<domain::CommitmentEntity>() : shown_.allCommitments, {});
    inputs.loadingActions = shown_.isLoadingActions;
    inputs.searchMode = shown_.isSearchMode;
    inputs.wide = wide_;
    inputs.folded = folded_;
    inputs.dayLabel = [this](const QDateTime& time) { return formatDateKey(time); };
    inputs.localImages = prefetch_->localImages();
    inputs.unreadAnalysis = prefetch_->unreadFlags();
    showPagedListRows(model_, items_, pagedListEntries(verdaneListItems(inputs)));
    // The mark holds for a single render: headers built after this point get no starting turn and
    // stand still.
    toggledDay_.clear();
    renderFooter();
}

// Fills the first header row in one of three ways: nothing in search mode or when no commitment is
// pending, a placeholder while none is there but they are loading, or the box with the title and,
// unless collapsed, the cards.
void VerdanePage::renderCommitments() {
    const bool expanded = AppAdaptiveLayout::isExpandedLandscape(this);
    QWidget* content = nullptr;
    if (!shown_.isSearchMode) {
        if (shown_.pendingCommitments.isEmpty()) {
            if (shown_.isLoadingCommitments) {
                content = homePagePlaceholder();
            }
        } else {
            auto* inner = new QWidget;
            auto* column = new QVBoxLayout(inner);
            column->setContentsMargins(0, 0, 0, 0);
            column->setSpacing(0);
            auto* title = new QLabel(appInlineText(this, "当前承诺", "當前承諾", "Current Commitments"));
            title->setObjectName(QStringLiteral("verdane-current-commitments-title"));
            setAppTextStyle(title, AppTextStyle::titleMedium, AppTextStyleChange{.weight = 600});
            // Collapsed, the box shows the title and the number of pending commitments in one line
            // and builds no cards.
            if (shown_.isCommitmentsModuleCollapsed) {
                auto* row = new QHBoxLayout;
                row->setSpacing(8);
                row->addWidget(title);
                const QString count = QString::number(shown_.pendingCommitments.size());
                auto* pending = new QLabel(count + appInlineText(this, "条待履行", "條待履行", " pending"));
                pending->setObjectName(QStringLiteral("verdane-current-commitments-count"));
                pending->setStyleSheet(QStringLiteral("color: %1; font-size: 12px;")
                                           .arg(appThemeSecondaryTextColor(this).name(QColor::HexArgb)));
                row->addWidget(pending);
                row->addStretch(1);
                column->addLayout(row);
            } else {
                column->addWidget(title);
                column->addSpacing(16);
                const auto& pending = shown_.pendingCommitments;
                if (wide_) {
                    // Two cards share a row. With three commitments, i = 0 pairs cards 0 and 1,
                    // and i = 2 puts card 2 beside an empty widget, which keeps it at half the
                    // width.
                    for (qsizetype i = 0; i < pending.size(); i += 2) {
                        auto* pair = new QWidget;
                        auto* row = new AppEqualHeightRow(12, pair);
                        row->addWidget(homePageRowCell(buildCommitmentCard(pending[i])));
                        row->addWidget(i + 1 < pending.size() ? homePageRowCell(buildCommitmentCard(pending[i + 1]))
                                                              : new QWidget);
                        column->addWidget(pair);
                        column->addSpacing(8);
                    }
                } else {
                    for (const domain::CommitmentEntity& commitment : pending) {
                        column->addWidget(buildCommitmentCard(commitment));
                        column->addSpacing(8);
                    }
                }
            }
            const auto controller = controller_;
            auto* box =
                new VerdaneCommitmentsBox(inner, [controller] { controller->toggleCommitmentsModuleCollapsed(); });
            const int margin = expanded ? 24 : 16;
            content = verdaneExpandedContent(homePagePadded(box, QMargins(margin, margin, margin, margin)), expanded);
        }
    }
    // The host stays visible even when the content is null; what disappears is the content.
    commitmentsHost_->setVisible(true);
    static_cast<PagedListRow*>(commitmentsHost_)->setContent(content);
}

// The card's callback holds a guarded pointer and a copy of the id, so it depends neither on the
// page still being there nor on the commitment passed in.
QWidget* VerdanePage::buildCommitmentCard(const domain::CommitmentEntity& commitment) {
    const QString id = commitment.id;
    return new VerdaneCommitmentCard({.commitment = commitment,
                                      .onComplete =
                                          [self = QPointer<VerdanePage>(this), id] {
                                              if (self) {
                                                  self->tasks_.start(self->completeCommitment(id));
                                              }
                                          },
                                      .maxLines = 2});
}

// The footer is built anew with each render: a placeholder while more actions load, then free
// space at the end of the list.
void VerdanePage::renderFooter() {
    auto* footer = new QWidget;
    auto* column = new QVBoxLayout(footer);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    if (shown_.isLoadingMoreActions) {
        auto* loading = homePagePlaceholder();
        loading->setObjectName(QStringLiteral("verdane-loading-more"));
        column->addWidget(loading);
    }
    auto* spacer = new QWidget;
    spacer->setObjectName(QStringLiteral("verdane-bottom-spacer"));
    const int screenHeight = window() ? window()->height() : height();
    // With fewer than 3 actions the space is 40% of the window's height, so 320 for a window 800
    // high; from 3 actions on it is 80. Commitments in the timeline do not count here.
    spacer->setFixedHeight(shown_.filteredActions.size() < 3 ? int(screenHeight * 0.4) : 80);
    column->addWidget(spacer);
    footer_->setContent(footer);
}

// Makes the widget for one entry. The list calls it through the build callback set in the
// constructor, and the caller takes over the returned widget.
QWidget* VerdanePage::buildItem(const VerdaneListItem& item) {
    const bool expanded = AppAdaptiveLayout::isExpandedLandscape(this);
    switch (item.kind) {
        case VerdaneListItem::Kind::loading:
            return homePagePlaceholder();
        case VerdaneListItem::Kind::empty:
            return verdaneExpandedContent(verdaneEmptyState(this, item.searchMode), expanded);
        case VerdaneListItem::Kind::header: {
            std::optional<double> turnedFrom;
            if (item.label == toggledDay_) {
                // The start is the opposite of the new state: a day that is folded now begins at 0
                // and turns to 1, and one just opened begins at 1. Headers of other days get no
                // start.
                turnedFrom = item.folded ? 0.0 : 1.0;
            }
            const QString label = item.label;
            auto* header = new VerdaneDayHeader(
                label, item.folded, [this, label] { toggleDay(label); }, turnedFrom);
            const int side = expanded ? 24 : 16;
            return verdaneExpandedContent(homePagePadded(header, QMargins(side, 8, side, 8)), expanded);
        }
        case VerdaneListItem::Kind::action:
            // Index 0 exists in all three lists, because verdaneListItems appends to them
            // together, once per record.
            return homePagePadded(buildTimelineCard(item.records[0], item.localImages[0], item.unreadAnalysis[0]),
                                  QMargins(16, 0, 16, 12));
        case VerdaneListItem::Kind::actionRow: {
            auto* pair = new QWidget;
            auto* row = new AppEqualHeightRow(16, pair);
            row->addWidget(
                homePageRowCell(buildTimelineCard(item.records[0], item.localImages[0], item.unreadAnalysis[0])));
            // A last row with one record gets an empty widget as its second cell, so its card
            // stays as wide as those above.
            row->addWidget(item.records.size() > 1 ? homePageRowCell(buildTimelineCard(
                                                         item.records[1], item.localImages[1], item.unreadAnalysis[1]))
                                                   : new QWidget);
            // Rows of this kind are made when wide_ is set, and wide_ requires the expanded
            // landscape layout, hence the fixed true.
            return verdaneExpandedContent(homePagePadded(pair, QMargins(24, 0, 24, 12)), true);
        }
    }
    return nullptr;
}

QWidget* VerdanePage::buildTimelineCard(const domain::VerdaneTimelineRecord& record,
                                        const std::optional<QStringList>& images, const std::optional<bool>& unread) {
    if (const domain::ActionEntity* action = record.action()) {
        // The record belongs to the list entry, so the callback below keeps its own copy of the
        // action for a tap that may come much later.
        const domain::ActionEntity shown = *action;
        auto* card = new ActionCard(container_, shown,
                                    {.onTap =
                                         [self = QPointer<VerdanePage>(this), shown] {
                                             if (self) {
                                                 self->navigateToActionDetail(shown);
                                             }
                                         },
                                     .prefetchedImageFiles = images,
                                     .prefetchedHasUnreadAnalysis = unread});
        // The box without margins carries the object name with the action's id, and the card keeps
        // its own name.
        auto* keyed = homePagePadded(card, QMargins());
        keyed->setObjectName(QStringLiteral("verdane-action-") + shown.id);
        return keyed;
    }
    if (const domain::CommitmentEntity* commitment = record.commitment()) {
        const domain::CommitmentEntity shown = *commitment;
        auto* card = new VerdaneCommitmentCard({.commitment = shown,
                                                .onComplete =
                                                    [self = QPointer<VerdanePage>(this), id = shown.id] {
                                                        if (self) {
                                                            self->tasks_.start(self->completeCommitment(id));
                                                        }
                                                    },
                                                .onTap =
                                                    [self = QPointer<VerdanePage>(this), shown] {
                                                        if (self) {
                                                            self->tasks_.start(self->openCommitmentDetail(shown));
                                                        }
                                                    },
                                                .maxLines = 2});
        auto* keyed = homePagePadded(card, QMargins());
        keyed->setObjectName(QStringLiteral("independent-") + shown.id);
        return keyed;
    }
    // Practice entries reach the timeline once the practice area lands on this page.
    return new QWidget;
}

// Flips the day in folded_, where a missing label counts as open, and marks it in toggledDay_ so
// that its new header turns the arrow.
void VerdanePage::toggleDay(const QString& label) {
    folded_[label] = !folded_.value(label, false);
    toggledDay_ = label;
    // The call comes from the header's own tap, and rendering may replace that header, so it waits
    // until the tap's handler has returned.
    QTimer::singleShot(0, this, [this] { render(); });
}

void VerdanePage::showAddActionDialog() { tasks_.start(runAddActionDialog()); }

// Shows the dialog for a new action and, when a negative one was saved, goes on to the dialog for
// a commitment tied to it. The id comes from lastCreatedActionId_, which createAction sets while
// the first dialog is saving.
QCoro::Task<> VerdanePage::runAddActionDialog() {
    const auto guard = guardOf(this);
    auto showing = verdane::showAddActionDialog(
        this, container_, [self = guardOf(this)](domain::CreateActionRequest request, QStringList images) {
            return createAction(self, std::move(request), std::move(images));
        });
    const std::optional<domain::CreateActionRequest> saved = co_await std::move(showing);
    // The guard is tested first, since the page may have been closed while the dialog was open and
    // its members cannot be read then. A dialog closed without saving gives no request and ends
    // here as well.
    if (!guard || !saved || saved->type != ActionType::negative || !lastCreatedActionId_) {
        co_return;
    }
    auto committing = showCreateCommitmentDialog(lastCreatedActionId_);
    co_await std::move(committing);
}

// Takes a guard instead of using `this`, because the save can outlast the page. Request and images
// are passed by value and so live in the coroutine while it waits. Returns false if the page is
// already gone at the start, otherwise what the controller reports.
QCoro::Task<bool> VerdanePage::createAction(Guard<VerdanePage> self, domain::CreateActionRequest request,
                                            QStringList images) {
    if (!self) {
        co_return false;
    }
    // The controller of the account signed in now keeps the copies and saves.
    const auto controller = self->container_.read(verdaneControllerProvider);
    // The id is chosen before saving, so the page knows it without having to ask the controller
    // for the new action; an id already in the request is kept.
    if (!request.actionId) {
        request.actionId = QUuid::createUuid().toString(QUuid::WithoutBraces);
    }
    // Copied now, because the request is moved away in the next statement.
    const QString actionId = *request.actionId;
    auto creating = controller->createActionWithImages(std::move(request), std::move(images));
    const bool created = co_await std::move(creating);
    // The guard is tested again after the wait. If the page has gone in the meantime, the id is
    // not noted, but the result still goes back to the caller.
    if (created && self) {
        self->lastCreatedActionId_ = actionId;
    }
    co_return created;
}

void VerdanePage::navigateToActionDetail(const domain::ActionEntity& action) { tasks_.start(openActionDetail(action)); }

// The action is taken by value, as the widget that supplied it may be replaced while the dialog is
// open.
QCoro::Task<> VerdanePage::openActionDetail(domain::ActionEntity action) {
    const auto guard = guardOf(this);
    auto showing = showActionDetailDialog(this, container_, action);
    co_await std::move(showing);
    if (!guard) {
        co_return;
    }
    // The action may have new images now: they are looked up again.
    prefetch_->forget(action);
    schedulePrefetch();
    render();
}

// `actionId` ties the commitment to an action; without it, as from the record button, the
// commitment stands alone.
QCoro::Task<> VerdanePage::showCreateCommitmentDialog(std::optional<QString> actionId) {
    ProviderContainer* container = &container_;
    auto showing = showAppAnchoredDialog(
        this,
        [container, actionId, context = QPointer<QWidget>(this)] {
            return new CreateCommitmentDialog(
                {.actionId = actionId,
                 .onSubmit =
                     [container](domain::CreateCommitmentRequest request) {
                         // The controller is read when the form is submitted, not when the dialog
                         // opens, so a change of controller in between is followed.
                         return container->read(verdaneControllerProvider)->createCommitment(std::move(request));
                     },
                 .submissionKey = &verdaneControllerProvider,
                 .context = context});
        },
        {.anchor = recordButton_});
    co_await std::move(showing);
}

QCoro::Task<> VerdanePage::openCommitmentDetail(domain::CommitmentEntity commitment) {
    ProviderContainer* container = &container_;
    auto showing = showAppAnchoredDialog(this, [container, commitment, context = QPointer<QWidget>(this)] {
        return new CommitmentDetailPage(*container, commitment, context);
    });
    co_await std::move(showing);
}

// The local copy of the controller is used for the call, so the page's members are not needed
// after the wait.
QCoro::Task<> VerdanePage::completeCommitment(QString commitmentId) {
    const auto controller = container_.read(verdaneControllerProvider);
    auto completing = controller->completeCommitment(std::move(commitmentId));
    co_await std::move(completing);
}

// Run by pull-to-refresh, which gets the task and can follow it to its end.
QCoro::Task<> VerdanePage::refreshHome() {
    auto refreshing = refreshVerdaneHome(this, container_);
    co_await std::move(refreshing);
}

// Reads the offset saved for the current user and scrolls there. Without a saved offset the list
// stays where it is.
QCoro::Task<> VerdanePage::restoreScrollPosition() {
    const auto self = guardOf(this);
    // The duration and the position store are taken before the wait. The copy of the shared
    // pointer keeps the store alive even if the page is destroyed while it reads.
    const auto duration = AppMotion::duration(this);
    const auto positions = scrollPositions_;
    auto reading = positions->restore(userId_);
    const std::optional<double> offset = co_await std::move(reading);
    if (!self || !offset) {
        co_return;
    }
    auto scrolling = AppMotion::scrollTo(list_->verticalScrollBar(), duration, int(*offset));
    co_await std::move(scrolling);
}

void VerdanePage::saveScrollPosition() {
    scrollPositions_->save(userId_, list_->verticalScrollBar()->value());
}

// Asks for more actions within 200 pixels of the end: with a maximum of 3000, from 2800 on. In a
// list shorter than the viewport the maximum is 0, so any change of the value qualifies.
void VerdanePage::onScroll() {
    QScrollBar* bar = list_->verticalScrollBar();
    if (controller_ && bar->value() >= bar->maximum() - 200) {
        tasks_.start(controller_->loadMoreActions());
    }
}

// Called with true at the first movement and with false after the quiet interval. The end of a
// scroll is the moment for the work that was held back: a new prefetch and, if one was put off, a
// render.
void VerdanePage::onScrollActivityChanged(bool scrolling) {
    // Set before anything else, because the prefetcher asks for this flag through its `scrolling`
    // callback.
    scrolling_ = scrolling;
    if (gate_) {
        gate_->setInteracting(this, scrolling);
    }
    if (!scrolling) {
        schedulePrefetch();
        if (prefetch_->takeDeferredRebuild()) {
            render();
        }
    }
}

// Passes on the actions of the shown state; commitments have no prefetched card data.
void VerdanePage::schedulePrefetch() { prefetch_->schedule(shown_.filteredActions); }

// Keeps the button 16 from the right and bottom edges: on a page 400 wide, a button 56 wide starts
// at 328. raise() puts it above the list.
void VerdanePage::placeFloatingButton() {
    const QSize hint = recordButton_->sizeHint();
    recordButton_->setGeometry(width() - hint.width() - 16, height() - hint.height() - 16, hint.width(), hint.height());
    recordButton_->raise();
}

void VerdanePage::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    placeFloatingButton();
    // Two columns need both the expanded landscape layout and a width of at least 900; at 899 the
    // page still shows one.
    const bool wide = AppAdaptiveLayout::isExpandedLandscape(this) && width() >= 900;
    if (wide != wide_) {
        wide_ = wide;
        // Clearing the model comes before render, so no row of the old column count is left to be
        // reused.
        model_->truncate(0);  // every entry changes its columns
        render();
        // The positions of the rows depend on the new layout, so the prefetch waits for the event
        // loop. The signature is reset because the actions are the same as before.
        QTimer::singleShot(0, this, [this] {
            prefetch_->resetSignature();
            schedulePrefetch();
        });
    }
}

// Lets the base class handle the event first, then queues one rebuild for a change of the app
// scope or the language. Further such events before it runs are covered by the same rebuild.
bool VerdanePage::event(QEvent* event) {
    const bool result = QWidget::event(event);
    if ((event->type() == AppScopeChangedEvent::eventType() || event->type() == QEvent::LocaleChange) &&
        !restyleQueued_) {
        // Texts and looks are built anew once the change has reached every view.
        restyleQueued_ = true;
        QTimer::singleShot(0, this, [this] {
            // Cleared before the rebuild, so that a change arriving during it queues another one.
            restyleQueued_ = false;
            // VerdaneListItem::sameAs compares content and knows nothing of language or looks, so
            // unchanged entries would pass as equal; emptying the model has them all built anew.
            model_->truncate(0);
            render();
        });
    }
    return result;
}

}  // namespace verdane
