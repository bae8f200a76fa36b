/*
 * Wraps one routed child widget in navigation chrome and keeps that chrome in step with the router
 * path, the visible feature menu, the window size and the theme. Path, menu, resize and scope or
 * locale changes all go through scheduleSync(), which folds them into one sync() on a later
 * event-loop turn. sync() describes the wanted frame as a Shape, compares it with shown_, and
 * either patches the frame through updateInPlace() or replaces it through build(). The child
 * outlives the frames, so build() takes it back before the old one is deleted. Section taps run
 * the other way: selectPage() moves the router, and the router's change brings on the next sync.
 */
#include "features/main_scaffold/presentation/main_scaffold_page.h"


#include "core/widgets/icons/verdane_glyph_icon.h"
#include "core/di/guard.h"
#include "core/di/provider.h"
#include "core/layout/adaptive_layout.h"
#include "core/localization/app_inline_text.h"
#include "core/localization/topic_texts.h"
#include "core/navigation/app_local_history.h"
#include "core/navigation/app_router.h"
#include "core/theme/app_media_data.h"
#include "core/theme/app_motion.h"
#include "core/theme/app_scope.h"
#include "core/theme/app_theme.h"
#include "core/theme/app_theme_surface.h"
#include "core/theme/app_typography.h"
#include "core/widgets/dialogs/app_adaptive_dialog.h"
#include "core/widgets/feedback/network_status_title.h"
#include "core/widgets/icons/animated_assistant_icon.h"
#include "core/widgets/refresh/desktop_refresh_button.h"
#include "features/main_scaffold/application/drawer_account_name.h"
#include "features/main_scaffold/application/main_scaffold_providers.h"
#include "features/main_scaffold/application/main_section_refresh.h"
#include "features/main_scaffold/application/main_section_title.h"
#include "features/main_scaffold/presentation/app_drawer.h"
#include "features/main_scaffold/presentation/main_scaffold_hooks.h"
#include "features/main_scaffold/presentation/drag_select_navigation_bar.h"
#include "features/main_scaffold/presentation/expanded_route_entrance.h"
#include "features/main_scaffold/presentation/expanded_side_navigation.h"
#include "features/main_scaffold/presentation/menu_entry_row.h"
#include "features/main_scaffold/presentation/side_navigation_item.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace verdane {
namespace {

using namespace std::chrono_literals;

// Compared with the window's width by >=, so 1280 is already wide and 1279 is not.
constexpr int expandedWideWidth = 1280;

QString sectionLabel(const QWidget* context, MainDestination destination) {
    switch (destination) {
        case MainDestination::verdane:
            return appInlineText(context, "vu", "播種", "Verdane");
        case MainDestination::goals:
            return appInlineText(context, "目标", "目標", "Goals");
        case MainDestination::tavix:
            return appInlineText(context, "练习", "練習", "Practice");
        case MainDestination::inspirations:
            return v149Text(AppLocalizations::of(context), QStringLiteral("inspiration"));
    }
    // Reached for a value outside the four cases, which then gets an empty label.
    return {};
}

// The button's text is a code point of the icon font, so font and text belong together, and the
// tooltip doubles as the accessible name because the glyph says nothing to a screen reader. The
// button has no parent until the caller puts it in a layout.
QToolButton* glyphButton(char32_t codePoint, const QString& tooltip, const char* key) {
    auto* button = new QToolButton;
    button->setObjectName(QString::fromLatin1(key));
    button->setText(VerdaneIcon{codePoint}.text());
    button->setFont(verdaneIconFont(24));
    button->setToolTip(tooltip);
    button->setAccessibleName(tooltip);
    return button;
}

// The scrim and the drawer over the compact layout; a press beside the drawer closes it.
class DrawerOverlay : public QWidget {
public:
    DrawerOverlay(QWidget* scaffold, std::function<void()> close) : QWidget(scaffold), close_(std::move(close)) {
        setObjectName(QStringLiteral("main-scaffold-drawer"));
        // No layout manages the overlay, so this is just its starting size; resizeEvent() of the
        // scaffold keeps it in step afterwards.
        setGeometry(scaffold->rect());
    }

protected:
    void paintEvent(QPaintEvent*) override {
        const auto theme = AppTheme::of(this);
        // Without a theme colour the scrim is black at alpha 138 of 255, about 54 percent.
        QPainter(this).fillRect(rect(), theme->drawerScrimColor.value_or(QColor(0, 0, 0, 138)));
    }
    void mousePressEvent(QMouseEvent* event) override {
        // Presses that the drawer's widgets ignore propagate up to here, so the position has to be
        // tested. Both the drawer's geometry and the event position are in overlay coordinates. A
        // missing drawer counts as a press outside.
        QWidget* drawer = findChild<QWidget*>(QStringLiteral("app-drawer"), Qt::FindDirectChildrenOnly);
        if (!drawer || !drawer->geometry().contains(event->position().toPoint())) {
            close_();
        }
    }

private:
    std::function<void()> close_;
};

}  // namespace

MainScaffoldPage::MainScaffoldPage(ProviderContainer& container, AppRouter& router, QWidget* child, QWidget* parent)
    : QWidget(parent), container_(container), router_(&router), child_(child) {
    setObjectName(QStringLiteral("main-scaffold"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    connect(&router, &AppRouter::changed, this, &MainScaffoldPage::scheduleSync);
    // The callback captures a bare this, so the page owns the subscription. The title followers
    // below hand their callback to feature code and hold a QPointer instead.
    visibility_ = std::make_unique<ProviderSubscription>(
        container_.listen(scaffoldFeatureMenuProvider, [this] { scheduleSync(); }));
    // All four sections are followed, even if practice is hidden now, because these subscriptions
    // are not renewed when the menu changes.
    for (const MainDestination destination :
         {MainDestination::verdane, MainDestination::goals, MainDestination::tavix, MainDestination::inspirations}) {
        if (const auto title = mainSectionTitle(container_, destination); title && title->follow) {
            titleFollowers_.push_back(
                std::make_unique<ProviderSubscription>(title->follow(container_, [self = QPointer(this)] {
                    if (self) {
                        self->refreshTitle();
                    }
                })));
        }
    }
    // Runs directly instead of through scheduleSync(), so a frame exists as soon as the
    // constructor returns.
    sync();
}

MainScaffoldPage::~MainScaffoldPage() {
    // The overlay is a child widget and goes with the page, but the history entry lives outside
    // the widget tree and must be taken out by hand. Zero means there is none.
    if (drawerHistoryEntry_) {
        AppLocalHistory::remove(drawerHistoryEntry_);
    }
}

// The title is the plain label plus an optional suffix from the section's feature. A suffix
// function that returns no value adds nothing, so the title stays, for example, just Goals.
QString MainScaffoldPage::sectionTitle(MainDestination destination) const {
    QString text = sectionLabel(this, destination);
    if (const auto title = mainSectionTitle(container_, destination); title && title->suffix) {
        text += title->suffix(container_, AppLocalizations::of(this)).value_or(QString());
    }
    return text;
}

void MainScaffoldPage::refreshTitle() {
    // Nothing has been laid out yet, or event() has dropped the shape and a rebuild is due, which
    // writes the title itself.
    if (!shown_) {
        return;
    }
    if (auto* title = findChild<QLabel*>(QStringLiteral("main-scaffold-title"))) {
        title->setText(sectionTitle(sections().value(shown_->index).destination));
    }
}

QString MainScaffoldPage::path() const { return router_ ? router_->path() : QString(); }

// Recomputed from the menu state at each call, and the visibility of tavix is its one input. An
// index therefore belongs to the list it was worked out from.
QList<PageConfig> MainScaffoldPage::sections() const {
    const QSet<QString> visible = visibleFeatureMenu(container_.read(scaffoldFeatureMenuProvider)->state());
    return pageConfigs(visible.contains(QStringLiteral("tavix")));
}

// Any one of the three conditions is enough to switch the motion off.
bool MainScaffoldPage::reduceMotion() const {
    return !AppElegantMotionScope::enabledOf(this) || AppMediaData::of(this).disableAnimations ||
           AppMediaData::of(this).accessibleNavigation;
}

MainScaffoldPage::Shape MainScaffoldPage::currentShape() const {
    Shape shape;
    const QList<PageConfig> list = sections();
    const QString current = path();
    // Four sections means that practice is among them; adding another section to the list would
    // break this test.
    shape.practice = list.size() == 4;
    shape.menu = visibleFeatureMenu(container_.read(scaffoldFeatureMenuProvider)->state());
    shape.liquid = AppThemeVisuals::of(this).family == AppThemeFamily::liquidGlass;
    shape.index = currentSectionIndex(list, current, container_.read(selectedIndexProvider)->state());
    shape.sectionRoot = isSectionRoot(list, current);
    const QWidget* area = window() ? window() : this;
    const bool expanded = AppAdaptiveLayout::isExpandedLandscape(this);
    // Expanded wins whatever the path is. A page below a section root turns the compact layout
    // bare, while the expanded one stays and just hides its app bar.
    shape.layout = expanded ? Layout::expanded : shape.sectionRoot ? Layout::compact : Layout::bare;
    // Width is taken from the whole window, but the height band below uses the scaffold's own
    // height.
    shape.wide = area->width() >= expandedWideWidth;
    if (expanded) {
        const int needed = ExpandedSideNavigation::neededHeight(int(list.size()), shape.wide, shape.liquid);
        // Heights are reduced to bands so that resizing within one band does not rebuild the
        // frame. If 500 is needed, a height of 480 gives 0, 560 gives 1 and 700 gives 2. If 640 is
        // needed, 630 gives 0 and 640 gives 2, so band 1 never occurs. Outside the expanded layout
        // the band stays 0.
        shape.sideHeightBand = height() < needed ? 0 : height() < 620 ? 1 : 2;
    }
    return shape;
}

// Several changes in one event-loop turn, such as a resize and a route change, lead to a single
// sync(). The page is the timer's context, so a pending call is dropped when the page is
// destroyed.
void MainScaffoldPage::scheduleSync() {
    if (syncScheduled_) {
        return;
    }
    syncScheduled_ = true;
    QTimer::singleShot(0, this, [this] {
        // Cleared before sync() runs, so that a change raised during the sync can schedule another
        // one.
        syncScheduled_ = false;
        sync();
    });
}

void MainScaffoldPage::sync() {
    const Shape shape = currentShape();
    auto selected = container_.read(selectedIndexProvider);
    // The index worked out from the path is written back, so a section reached by a route and not
    // by selectPage() is remembered too. Once both agree, nothing more is posted.
    if (shape.index != selected->state()) {
        // Never during the frame that reads it; dropped when the scaffold is gone.
        QTimer::singleShot(0, this, [selected, index = shape.index] { selected->setState(index); });
    }
    // The index is left out on purpose, since updateInPlace() can handle a new section. In the
    // expanded layout sectionRoot is left out as well, because it merely shows or hides the app
    // bar. A change in any other field needs new widgets: going from 1300 to 1270 pixels flips
    // wide and rebuilds.
    const bool sameStructure = shown_ && shown_->layout == shape.layout && shown_->practice == shape.practice &&
                               shown_->liquid == shape.liquid && shown_->wide == shape.wide &&
                               (shape.layout == Layout::expanded || shown_->sectionRoot == shape.sectionRoot) &&
                               shown_->sideHeightBand == shape.sideHeightBand && shown_->menu == shape.menu;
    if (sameStructure) {
        updateInPlace(shape);
    } else {
        build(shape);
    }
    // Must come last: updateInPlace() compares the new index with the one still in shown_, and
    // would miss each section change if this were set earlier.
    shown_ = shape;
}

// Parts that the current layout does not have are null here: the bottom bar belongs to the compact
// frame, the side navigation, entrance and app bar host to the expanded one.
void MainScaffoldPage::updateInPlace(const Shape& shape) {
    if (bottomBar_) {
        bottomBar_->setSelectedIndex(shape.index);
    }
    if (sideNavigation_) {
        // Goes by ids and not by the index, because secondary entries such as the profile can be
        // selected too and have no section index.
        sideNavigation_->setSelectedIds(selectedIds(path()));
    }
    if (entrance_) {
        entrance_->setLocation(path(), reduceMotion());
    }
    if (appBarHost_) {
        appBarHost_->setVisible(shape.sectionRoot);
    }
    if (shown_ && shown_->index != shape.index && shape.layout != Layout::bare) {
        if (auto* title = findChild<QLabel*>(QStringLiteral("main-scaffold-title"))) {
            title->setText(sectionTitle(sections().value(shape.index).destination));
        }
        if (auto* old = findChild<QWidget*>(QStringLiteral("main-scaffold-app-bar"))) {
            // Actions differ per section: rebuild the bar in its place.
            auto* bar = buildAppBar(shape, shape.layout == Layout::expanded);
            // In both frames the bar's parent has a plain box layout, the compact column or the
            // one inside appBarHost_, so the same replacement works for either.
            old->parentWidget()->layout()->replaceWidget(old, bar);
            // replaceWidget() takes the old bar out of the layout but leaves it a child of the
            // same parent, so it would stay visible until deleted.
            old->hide();
            old->deleteLater();
        }
    }
}

void MainScaffoldPage::build(const Shape& shape) {
    // The drawer belongs to the compact frame being replaced, so each rebuild closes it, even one
    // caused by a theme change.
    closeDrawer();
    if (child_) {
        // The child sits inside the old frame and would be deleted with it if it were not moved to
        // the page first.
        child_->setParent(this);
        child_->hide();
    }
    if (frame_) {
        // Deletion waits for the event loop, so without hiding it the old frame would be laid out
        // beside the new one for a moment.
        frame_->hide();
        frame_->deleteLater();
    }
    // The QPointers clear themselves when the old frame is really deleted, which is too late:
    // until then they would point into it. The build functions set those that their layout uses.
    sideNavigation_ = nullptr;
    bottomBar_ = nullptr;
    appBarHost_ = nullptr;
    entrance_ = nullptr;
    QWidget* next = nullptr;
    switch (shape.layout) {
        case Layout::expanded:
            next = buildExpanded(shape);
            break;
        case Layout::compact:
            next = buildCompact(shape);
            break;
        case Layout::bare:
            next = new QWidget;
            auto* layout = new QVBoxLayout(next);
            layout->setContentsMargins(0, 0, 0, 0);
            layout->addWidget(child_);
            break;
    }
    frame_ = next;
    layout()->addWidget(next);
    if (child_) {
        // The child was hidden explicitly above, and such a widget does not reappear just because
        // its new parent is shown.
        child_->show();
    }
}

// Static, with the guard copied into the coroutine's own frame, so it depends neither on the
// button's lambda nor on a living page. If the page has gone, it finishes without refreshing.
QCoro::Task<> MainScaffoldPage::refreshIfShown(Guard<MainScaffoldPage> page, MainDestination destination) {
    if (page) {
        auto refreshing = page->refreshDestination(destination);
        co_await std::move(refreshing);
    }
}

// Serves both layouts, which differ in the leading button. The returned bar has no parent, and the
// caller must put it in a layout.
QWidget* MainScaffoldPage::buildAppBar(const Shape& shape, bool expanded) {
    const PageConfig section = sections().value(shape.index);
    auto* bar = new QWidget;
    // This name and that of the title label are lookup keys: refreshTitle() and updateInPlace()
    // find the widgets by them, so they must be changed together.
    bar->setObjectName(QStringLiteral("main-scaffold-app-bar"));
    bar->setFixedHeight(64);
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(4, 0, 4, 0);
    if (expanded) {
        // The destination is fixed when the bar is built, which is one reason why updateInPlace()
        // builds a new bar for a new section.
        auto* refresh = new DesktopRefreshButton(
            [self = guardOf(this), destination = section.destination] { return refreshIfShown(self, destination); },
            appInlineText(this, "刷新", "重新整理", "Refresh"));
        refresh->setObjectName(QStringLiteral("desktop-refresh-button"));
        row->addWidget(refresh);
        row->addSpacing(24);
    } else {
        auto* menu =
            glyphButton(menuCodePoint, appInlineText(this, "打开导航菜单", "開啟導覽選單", "Open navigation menu"),
                        "main-scaffold-drawer-button");
        connect(menu, &QToolButton::clicked, this, &MainScaffoldPage::openDrawer);
        row->addWidget(menu);
    }
    auto* title = new QLabel(sectionTitle(section.destination));
    title->setObjectName(QStringLiteral("main-scaffold-title"));
    setAppTextStyle(title, AppTextStyle::titleLarge);
    auto* titleView = new NetworkStatusTitle(title);
    row->addStretch();
    row->addWidget(titleView);
    row->addStretch();
    auto* actions = new QWidget;
    auto* actionRow = new QHBoxLayout(actions);
    actionRow->setContentsMargins(0, 0, 0, 0);
    if (section.destination == MainDestination::verdane) {
        const std::shared_ptr<MainHomeLeadingAction> leading = container_.read(mainHomeLeadingActionProvider);
        // The provider holds a function that may be empty and may also return null; in both cases
        // the slot is left out.
        if (QWidget* first = *leading ? (*leading)(container_, actions) : nullptr) {
            actionRow->addWidget(first);
        }
    }
    if (section.destination == MainDestination::inspirations) {
        const QString tooltip = inspirationAssistantText(AppLocalizations::of(this), QStringLiteral("title"));
        auto* assistants = new QToolButton;
        assistants->setObjectName(QStringLiteral("open-inspiration-assistants"));
        assistants->setToolTip(tooltip);
        assistants->setAccessibleName(tooltip);
        auto* iconLayout = new QHBoxLayout(assistants);
        iconLayout->setContentsMargins(12, 12, 12, 12);
        auto* icon = new AnimatedAssistantIcon(VerdaneIcon{wbIncandescentCodePoint}, 24);
        // Lets presses on the icon fall through to the button, which is what reacts to them.
        icon->setAttribute(Qt::WA_TransparentForMouseEvents);
        iconLayout->addWidget(icon);
        connect(assistants, &QToolButton::clicked, this, [this] {
            if (router_) {
                router_->push(QStringLiteral("/inspirations/assistants"));
            }
        });
        actionRow->addWidget(assistants);
    }
    // The daily reward and inbox buttons come with their features.
    for (QWidget* action : mainAppBarActionViews(container_, actions)) {
        actionRow->addWidget(action);
    }
    row->addWidget(actions);
    // Keeps the title centred against the leading button.
    row->addSpacing(expanded ? 8 : 0);
    return bar;
}

QWidget* MainScaffoldPage::buildCompact(const Shape& shape) {
    const auto theme = AppTheme::of(this);
    auto* frame = new QWidget;
    auto* column = new QVBoxLayout(frame);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(buildAppBar(shape, false));

    auto* bar = new DragSelectNavigationBar;
    QList<NavigationDestination> destinations;
    // Destinations are added in the order of sections(), so the index the bar reports can go
    // straight to selectPage().
    for (const PageConfig& section : sections()) {
        destinations.append({section.icon, section.selectedIcon, sectionLabel(this, section.destination)});
    }
    const bool highContrast = AppMediaData::of(this).highContrast;
    // High contrast takes the glass look from the bar itself; whether it floats over the page
    // depends on shape.liquid alone.
    bar->setGlass(shape.liquid && !highContrast);
    bar->setDestinations(destinations);
    bar->setSelectedIndex(shape.index);
    bar->setAnimationDuration(reduceMotion() ? 0ms : 200ms);
    bar->setIndicatorColor(shape.liquid ? theme->scheme.secondaryContainer
                                        : withAlpha(appThemeAccentColor(this, theme->scheme.primary), 0.20));
    bar->onDestinationSelected = [self = QPointer(this)](int index) {
        if (self) {
            self->selectPage(index);
        }
    };
    bottomBar_ = bar;

    // In the plain style the page takes all the height the bar leaves, and the two never overlap.
    if (!shape.liquid) {
        column->addWidget(child_, 1);
        column->addWidget(bar);
        return frame;
    }
    // The bar floats on glass over the page, which runs on behind it.
    auto* stage = new QWidget;
    auto* stageLayout = new QGridLayout(stage);
    stageLayout->setContentsMargins(0, 0, 0, 0);
    // The page and the floating bar share one grid cell. The widget added later is stacked on top,
    // so swapping the two calls would put the page over the bar.
    stageLayout->addWidget(child_, 0, 0);
    auto* glass = new AppGlassSurface;
    glass->setObjectName(QStringLiteral("main-scaffold-bottom-glass"));
    glass->setBorderRadius(AppCornerRadii::all(26));
    glass->setChild(bar);
    auto* floating = new QWidget;
    floating->setAttribute(Qt::WA_TranslucentBackground);
    auto* floatingLayout = new QVBoxLayout(floating);
    floatingLayout->setContentsMargins(12, 0, 12, 8);
    floatingLayout->addWidget(glass);
    // The bottom alignment holds the bar at its own height on the lower edge while it still spans
    // the width; without it the bar's holder would stretch over the whole page.
    stageLayout->addWidget(floating, 0, 0, Qt::AlignBottom);
    column->addWidget(stage, 1);
    return frame;
}

QWidget* MainScaffoldPage::buildExpanded(const Shape& shape) {
    const QString current = path();
    const QList<PageConfig> list = sections();
    ExpandedSideNavigationOptions options;
    options.wide = shape.wide;
    options.liquid = shape.liquid;
    // A snapshot: a later resize reaches the side navigation through a rebuild, once the height
    // moves into another band.
    options.availableHeight = height();
    for (int i = 0; i < list.size(); ++i) {
        const bool selected = isDestinationSelected(list[i], current);
        // The route serves as the item's id, and selectedIds() returns the same routes, so the
        // highlight can move without a rebuild. The captured index stays valid because a change of
        // the visible menu builds a new frame.
        options.mainItems.append({list[i].route, QStringLiteral("expanded-main-destination-") + list[i].route,
                                  selected ? list[i].selectedIcon : list[i].icon,
                                  sectionLabel(this, list[i].destination),
                                  [self = QPointer(this), i] {
                                      if (self) {
                                          self->selectPage(i);
                                      }
                                  },
                                  selected});
    }
    options.secondaryItems = secondaryItems(current);
    options.onBrandTap = [self = QPointer(this)] {
        if (self) {
            self->selectPage(0);
        }
    };

    auto* frame = new QWidget;
    auto* row = new QHBoxLayout(frame);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    sideNavigation_ = new ExpandedSideNavigation(std::move(options));
    row->addWidget(sideNavigation_);
    if (shape.liquid) {
        row->addSpacing(4);
    } else {
        auto* divider = new QFrame;
        divider->setFrameShape(QFrame::VLine);
        divider->setFixedWidth(1);
        row->addWidget(divider);
    }
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // The section app bar shows at a section root only; the side navigation stays as it is.
    appBarHost_ = new QWidget;
    auto* host = new QVBoxLayout(appBarHost_);
    host->setContentsMargins(0, 0, 0, 0);
    // Built even when the path is below a section root, so that returning to the root needs just
    // setVisible().
    host->addWidget(buildAppBar(shape, true));
    appBarHost_->setVisible(shape.sectionRoot);
    column->addWidget(appBarHost_);
    column->addWidget(child_, 1);
    // Starts from the path of this build; later paths reach it through updateInPlace().
    entrance_ = new ExpandedRouteEntrance(current, content);
    row->addWidget(entrance_, 1);
    return frame;
}

// Splits the three secondary entries by the visible menu, keeping their order. Profile is always
// shown. With settings visible and agent-center not, shown holds Profile and Settings, and hidden
// holds Agent Center.
MainScaffoldPage::SecondaryEntries MainScaffoldPage::secondaryEntries(const QString& current) {
    const QSet<QString> visible = visibleFeatureMenu(container_.read(scaffoldFeatureMenuProvider)->state());
    struct Entry {
        SideNavigationItem item;
        bool shown;
    };
    // Makes one tap handler for each target. The inner lambda copies both values, since this
    // helper is gone when the tap comes.
    auto open = [self = QPointer(this)](QString target) {
        return [self, target] {
            if (self) {
                self->openSecondaryRoute(target);
            }
        };
    };
    const QString profile = QStringLiteral("/profile");
    const QString agents = QStringLiteral("/agent-center");
    const QString settings = QStringLiteral("/settings");
    // Selection goes by path prefix, so a page below /settings/ keeps Settings lit. Settings also
    // claims /plugins and /about, which lie outside its prefix and are matched exactly.
    const QList<Entry> entries{
        {{profile, QStringLiteral("expanded-profile-destination"), VerdaneIcon{personCodePoint},
          appInlineText(this, "我的", "我的", "Profile"), open(profile), current.startsWith(profile)},
         true},
        {{agents, QStringLiteral("expanded-agent-center-destination"), VerdaneIcon{smartToyCodePoint},
          appInlineText(this, "智能体中心", "智能體中心", "Agent Center"), open(agents), current.startsWith(agents)},
         visible.contains(QStringLiteral("agent-center"))},
        {{settings, QStringLiteral("expanded-settings-destination"), VerdaneIcon{settingsCodePoint},
          appInlineText(this, "设置", "設定", "Settings"), open(settings),
          current.startsWith(settings) || current == QLatin1String("/plugins") || current == QLatin1String("/about")},
         visible.contains(QStringLiteral("settings"))},
    };
    SecondaryEntries out;
    for (const Entry& entry : entries) {
        (entry.shown ? out.shown : out.hidden).append(entry.item);
    }
    return out;
}

QList<SideNavigationItem> MainScaffoldPage::secondaryItems(const QString& current) {
    auto [shown, hidden] = secondaryEntries(current);
    if (!hidden.isEmpty()) {
        // The overflow entry lights up for a hidden entry that is current: on /settings with
        // settings hidden, More is the selected one.
        const bool selected = std::any_of(hidden.begin(), hidden.end(), [](const auto& i) { return i.selected; });
        shown.append({featureMenuOverflowId, QStringLiteral("expanded-feature-menu-overflow"),
                      VerdaneIcon{moreCodePoint}, appInlineText(this, "更多", "更多", "More"),
                      [self = QPointer(this)] {
                          if (self) {
                              // The entries as they are when the sheet opens.
                              self->showHiddenFeatureMenu(self->secondaryEntries(self->path()).hidden);
                          }
                      },
                      selected});
    }
    return shown;
}

QSet<QString> MainScaffoldPage::selectedIds(const QString& current) const {
    QSet<QString> ids;
    for (const PageConfig& section : sections()) {
        if (isDestinationSelected(section, current)) {
            ids.insert(section.route);
        }
    }
    // secondaryItems() is not const because its handlers capture the page for later changes. Here
    // just the ids and selected flags are read and no handler is called, so the page is not
    // altered.
    auto* self = const_cast<MainScaffoldPage*>(this);
    for (const SideNavigationItem& item : self->secondaryItems(current)) {
        if (item.selected) {
            ids.insert(item.id);
        }
    }
    return ids;
}

void MainScaffoldPage::selectPage(int index) {
    // Stored before the router moves, so the sync that follows the route change finds the index
    // already in place. An index outside the list leads to no navigation.
    container_.read(selectedIndexProvider)->setState(index);
    const QList<PageConfig> list = sections();
    if (router_ && index >= 0 && index < list.size()) {
        router_->go(list[index].route);
    }
}

void MainScaffoldPage::openSecondaryRoute(const QString& target) {
    if (!router_) {
        return;
    }
    const QString current = path();
    if (current == target) {
        return;
    }
    // From a page below settings, going to Settings is a step back and not another page on the
    // stack. When nothing can be popped, the rules below decide.
    if (target == QLatin1String("/settings") &&
        (current.startsWith(QLatin1String("/settings/")) || current == QLatin1String("/plugins")) &&
        router_->canPop()) {
        router_->pop();
        return;
    }
    // From a section root the target is pushed, so going back returns to the section. From another
    // page it replaces the current one: going from /profile to /agent-center leaves one page to go
    // back from, not two.
    if (isSectionRoot(sections(), current)) {
        router_->push(target);
        return;
    }
    router_->replace(target);
}

void MainScaffoldPage::showHiddenFeatureMenu(QList<SideNavigationItem> hidden) {
    // The coroutine lambda captures nothing and gets all it needs as parameters, which are copied
    // into the coroutine frame. Captures would die with the temporary lambda at the end of this
    // statement, while the coroutine is still waiting for the sheet.
    [](Guard<MainScaffoldPage> self, QList<SideNavigationItem> entries) -> QCoro::Task<> {
        const QColor highlight = AppTheme::of(self.get())->scheme.secondaryContainer;
        // A named builder: a lambda temporary inside the co_await expression is destroyed twice by g++ 12.
        AppDialogBuilder builder = [entries, highlight]() -> QWidget* {
            auto* list = new QWidget;
            list->setObjectName(QStringLiteral("expanded-hidden-feature-menu"));
            auto* layout = new QVBoxLayout(list);
            layout->setContentsMargins(12, 4, 12, 18);
            layout->setSpacing(0);
            for (int i = 0; i < entries.size(); ++i) {
                // Gets no tap action: a click first closes the sheet with the row's position as
                // its result, and the entry's own action runs after that.
                QPushButton* row = menuEntryRow(entries[i].label, {}, entries[i].icon, {}, {});
                row->setObjectName(entries[i].key + QStringLiteral("-row"));
                row->setCheckable(true);
                row->setChecked(entries[i].selected);
                if (entries[i].selected) {
                    // Appended after the row's own style, so this later rule overrides its zero
                    // border radius while the alignment and padding stay.
                    row->setStyleSheet(row->styleSheet() +
                                       QStringLiteral(" QPushButton { background: %1; border-radius: 16px; }")
                                           .arg(highlight.name(QColor::HexArgb)));
                }
                QObject::connect(row, &QPushButton::clicked, row, [row, i] { closeAppDialog(row, i); });
                layout->addWidget(row);
            }
            return list;
        };
        auto sheet = showAppAdaptiveModalBottomSheet(self.get(), std::move(builder));
        auto chosen = co_await std::move(sheet);
        // The page may have been destroyed while the sheet was open, and a sheet closed without a
        // choice gives no result.
        if (!self || !chosen) {
            co_return;
        }
        const int index = chosen->toInt();
        // After the sheet has gone, and only while the scaffold is shown.
        QTimer::singleShot(0, self.get(), [self, action = entries.value(index).onTap] {
            if (self && action) {
                action();
            }
        });
    }(guardOf(this), std::move(hidden));
}

void MainScaffoldPage::openDrawer() {
    // One drawer at a time, and just over the compact frame. While shown_ is reset, layoutMode()
    // reports bare, so the drawer cannot open before the next sync.
    if (drawer_ || layoutMode() != Layout::compact) {
        return;
    }
    auto* overlay = new DrawerOverlay(this, [this] { closeDrawer(); });
    auto* drawer = new AppDrawer(
        [self = QPointer(this)](QString target) {
            if (!self) {
                return;
            }
            // Closed before the push, so the drawer's history entry is gone when the new route is
            // added.
            self->closeDrawer();
            if (self->router_) {
                self->router_->push(target);
            }
        },
        *container_.read(drawerAccountNameProvider), overlay, &container_);
    drawer->setParent(overlay);
    drawer->setGeometry(0, 0, drawer->width(), height());
    // Holds the overlay and not the drawer inside it, so hiding or deleting it takes the scrim and
    // the drawer together.
    drawer_ = overlay;
    drawerHistoryEntry_ = AppLocalHistory::add([self = QPointer(this)] {
        if (self) {
            // This entry is already being used up, so the id is cleared first to keep
            // closeDrawer() from removing it again.
            self->drawerHistoryEntry_ = 0;
            self->closeDrawer();
        }
    });
    overlay->show();
    overlay->raise();
    drawer->show();
}

void MainScaffoldPage::closeDrawer() {
    if (drawerHistoryEntry_) {
        // The id is zeroed before the removal, so a nested call finds nothing left to remove.
        AppLocalHistory::remove(std::exchange(drawerHistoryEntry_, 0));
    }
    if (drawer_) {
        drawer_->hide();
        // Closing can start from the overlay's own mouse handler or a callback of the drawer, so
        // the widgets must survive until that call returns. Clearing the pointer at once lets the
        // drawer be opened again before the deletion.
        drawer_->deleteLater();
        drawer_ = nullptr;
    }
}

QCoro::Task<> MainScaffoldPage::refreshDestination(MainDestination destination) {
    // Each section's refresh joins with its feature: the home refresh, the goal
    // controller's manual refresh, the course providers and the inspirations reload.
    if (const MainSectionRefresh refresh = mainSectionRefresh(container_, destination)) {
        auto refreshing = refresh(this, container_);
        co_await std::move(refreshing);
    }
}

void MainScaffoldPage::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The overlay is in no layout, so it is resized here at once, while the frame waits for the
    // scheduled sync.
    if (drawer_) {
        drawer_->setGeometry(rect());
        if (auto* drawer = drawer_->findChild<QWidget*>(QStringLiteral("app-drawer"))) {
            drawer->setFixedHeight(height());
        }
    }
    scheduleSync();
}

bool MainScaffoldPage::event(QEvent* event) {
    if (event->type() == AppScopeChangedEvent::eventType() || event->type() == QEvent::LocaleChange) {
        if (shown_) {
            // With no baseline to compare, the next sync() must build a new frame. Until then
            // currentIndex() reports 0.
            shown_.reset();  // texts and looks are rebuilt
        }
        scheduleSync();
    }
    return QWidget::event(event);
}

}  // namespace verdane
