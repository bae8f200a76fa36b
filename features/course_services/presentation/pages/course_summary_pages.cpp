/*
 * Shows the summaries of one course and term as a list of cards, and one summary in full with a
 * bookmark and a poster button. Both pages keep little state of their own: they listen to the
 * providers for summaries and favourites, and each change runs sync(), which clears body_ and
 * builds it again from the providers' current values. Refreshing or changing a favourite therefore
 * works by invalidating a provider and letting the listener redraw. The summary and the favourites
 * load and fail independently, so a favourites error is shown beside the content and does not
 * replace it.
 */
#include "features/course_services/presentation/pages/course_summary_pages.h"

#include "core/widgets/diagnostics/operation_error_panel.h"
#include "core/localization/app_localizations.h"
#include "core/localization/course_time.h"
#include "core/network/snapshots/cache_first.h"
#include "core/theme/app_theme.h"
#include "core/theme/app_typography.h"
#include "core/widgets/controls/ai_generated_notice.h"
#include "core/widgets/dialogs/app_page_route.h"
#include "core/widgets/icons/verdane_glyph_icon.h"
#include "core/widgets/paged_list/quiet_read_placeholder.h"
#include "core/widgets/refresh/app_refresh_app_bar.h"
#include "features/course_services/application/course_summary_providers.h"
#include "features/course_services/domain/course_summary_rules.h"
#include "features/course_services/presentation/pages/course_summary_poster_page.h"
#include "features/course_services/presentation/widgets/course_service_filled_glyph.h"
#include "features/course_services/presentation/widgets/course_service_views.h"
#include "features/course_services/presentation/widgets/course_summary_document.h"
#include "features/course_services/presentation/widgets/course_summary_metadata.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace verdane {
namespace {

constexpr char32_t kSummaryCardGlyph = 0xE8D2;
constexpr char32_t kBookmarkGlyph = 0xE866;
constexpr char32_t kBookmarkBorderGlyph = 0xE867;
constexpr char32_t kShareGlyph = 0xE80D;
constexpr char32_t kCheckGlyph = 0xE5CA;

// Handles widgets and spacers, which is all that the two sync() methods put directly into body_.
// It does not go into nested layouts: one added straight to body_ would leave its widgets behind
// on the page. Wrap such a row in a widget, as the cards do.
void clearSummaryPage(QLayout* layout) {
    while (QLayoutItem* item = layout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
}

}  // namespace

// body_ must exist before the listeners and the first sync(), since sync() writes into it. The
// container is kept for later reads and handed on to the pages opened from here, so it must
// outlive this page.
CourseSummariesPage::CourseSummariesPage(ProviderContainer& container, qint64 courseId, qint64 termId, QWidget* parent)
    : QWidget(parent), container_(container), courseId_(courseId), termId_(termId) {
    setObjectName(QStringLiteral("course-summaries-page"));
    auto* page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(0);
    page->addWidget(new AppRefreshAppBar({.title = v149TextOf(this, QStringLiteral("courseReports")),
                                          .refresh = [this] { return refresh(); }}));
    body_ = courseServiceScrollingColumn(page, 960);
    summariesWatch_ = container_.listen(courseSummariesProvider, [this] { sync(); });
    favoritesWatch_ = container_.listen(courseSummaryFavoritesProvider, [this] { sync(); });
    sync();
}

// The filter lives in the page and not in a provider, so no listener reports the change and sync()
// has to be called by hand.
void CourseSummariesPage::setFavoritesOnly(bool on) {
    favoritesOnly_ = on;
    sync();
}

// Both providers are invalidated before the read, so settled() belongs to the new load and not to
// the old value. The wait covers the summaries alone. The favourites arrive through their own
// listener, and a slow or failing favourites read doesn't hold up the refresh.
QCoro::Task<> CourseSummariesPage::refresh() {
    container_.invalidate(courseSummariesProvider);
    container_.invalidate(courseSummaryFavoritesProvider);
    auto settling = container_.read(courseSummariesProvider)->settled();
    co_await std::move(settling);
}

// The chip is rebuilt along with the cards, so its checked state has to come from favoritesOnly_
// each time.
void CourseSummariesPage::sync() {
    clearSummaryPage(body_);
    auto* chip = new QPushButton(v149TextOf(this, QStringLiteral("favorites")));
    chip->setObjectName(QStringLiteral("course-summaries-favorites"));
    chip->setCheckable(true);
    // Set before toggled is connected. The other way round, each rebuild with the filter on would
    // report a toggle and cause another rebuild.
    chip->setChecked(favoritesOnly_);
    // A filter chip: outlined, filled and ticked while it filters.
    chip->setProperty("buttonRole", QStringLiteral("outlined"));
    if (favoritesOnly_) {
        chip->setIcon(verdaneGlyphIcon(kCheckGlyph, AppTheme::of(this)->scheme.onPrimaryContainer, 18));
    }
    // The change is queued because setFavoritesOnly() runs sync(), which deletes this very chip.
    // Called directly, it would destroy the button while it is still emitting its signal.
    connect(chip, &QPushButton::toggled, this, [this](bool on) { QMetaObject::invokeMethod(this, [this, on] { setFavoritesOnly(on); }, Qt::QueuedConnection); });
    body_->addWidget(chip, 0, Qt::AlignLeft);
    const AsyncValue<QSet<QString>>& favorites = container_.read(courseSummaryFavoritesProvider)->state();
    // A favourites error puts a panel above the list, and the summaries are still drawn below it.
    // Its retry reloads the favourites alone.
    if (favorites.hasError()) {
        ProviderContainer* container = &container_;
        body_->addWidget(new OperationErrorPanel(favorites.error(), [container] { container->invalidate(courseSummaryFavoritesProvider); }));
    }
    const AsyncValue<std::vector<CourseSummary>> value = container_.read(courseSummariesProvider)->state();
    // Picks one of three views: the cards, an error panel or a quiet placeholder. The callbacks
    // borrow local variables by reference, so they are meant to run during this call and must not
    // be stored. Click handlers made inside them therefore capture copies.
    whenCached(
        value,
        [&](const std::vector<CourseSummary>& summaries) {
            // Null while the favourites are loading or have failed. With the filter on, null hides
            // every card, since nothing is known to be a favourite. With the filter off the
            // pointer isn't looked at.
            const QSet<QString>* saved = favorites.hasValue() && !favorites.isLoading() ? favorites.valueOrNull() : nullptr;
            int shown = 0;
            for (const CourseSummary& summary : summaries) {
                // The provider's list is not limited to this page's course and term, so both are
                // checked here. With three summaries, two of them from this course and term and
                // one of those saved, the page shows two cards, or one with the filter on.
                if (!summary.belongsTo(courseId_, termId_) ||
                    (favoritesOnly_ && (!saved || !saved->contains(summary.id())))) {
                    continue;
                }
                ++shown;
                auto* card = new CourseServiceTapArea;
                card->setObjectName(QStringLiteral("course-summary-card-") + summary.id());
                auto* row = new QHBoxLayout(card);
                auto* icon = new QLabel;
                icon->setPixmap(verdaneGlyphIcon(kSummaryCardGlyph, AppTheme::of(this)->scheme.primary, 24).pixmap(24, 24));
                row->addWidget(icon, 0, Qt::AlignTop);
                auto* texts = new QVBoxLayout;
                auto* title = courseServiceLabel(summaryTitle(this, summary));
                setAppTextStyle(title, AppTextStyle::titleSmall, AppTextStyleChange{.weight = 700});
                texts->addWidget(title);
                auto* subtitle = courseServiceLabel(summaryMetadata(this, summary));
                setAppTextStyle(subtitle, AppTextStyle::bodySmall);
                texts->addWidget(subtitle);
                row->addLayout(texts, 1);
                row->addWidget(courseServiceChevron(this), 0, Qt::AlignVCenter);
                ProviderContainer* container = &container_;
                // The id is copied because summary refers to an element of a vector that doesn't
                // live past this sync(). The detail page gets just the id and reads the summary
                // through its own provider.
                const QString id = summary.id();
                connect(card, &CourseServiceTapArea::clicked, this, [this, container, id] {
                    tasks_.start(pushAppPage(this, new CourseSummaryDetailPage(*container, id)));
                });
                body_->addWidget(courseServiceCard(card));
            }
            // Counts the cards drawn, not the summaries received: a list with entries for other
            // courses alone still gets the empty text, worded according to the filter.
            if (shown == 0) {
                body_->addWidget(courseServiceLabel(
                    v149TextOf(this, favoritesOnly_ ? QStringLiteral("reportNoFavorites") : QStringLiteral("summaryAwaiting")),
                    QStringLiteral("course-summaries-empty")));
            }
        },
        [&](const std::exception_ptr& error) {
            body_->addWidget(new OperationErrorPanel(error, [this] { tasks_.start(refresh()); }));
        },
        [&] { body_->addWidget(new QuietReadPlaceholder); });
    body_->addStretch(1);
}

// The bookmark lives in the app bar, outside body_, so sync() updates it in place and doesn't
// recreate it. That is why bookmark_ must be set before the first sync().
CourseSummaryDetailPage::CourseSummaryDetailPage(ProviderContainer& container, QString summaryId, QWidget* parent)
    : QWidget(parent), container_(container), summaryId_(std::move(summaryId)) {
    setObjectName(QStringLiteral("course-summary-detail-page"));
    auto* page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(0);
    auto* bookmark = new QToolButton;
    bookmark->setObjectName(QStringLiteral("course-summary-favorite"));
    bookmark->setToolTip(v149TextOf(this, QStringLiteral("favorites")));
    bookmark->setAutoRaise(true);
    bookmark_ = bookmark;
    // Reads the favourites at the time of the click, so the new value is the opposite of the
    // current set and doesn't depend on the icon last drawn.
    connect(bookmark, &QToolButton::clicked, this, [this] {
        const AsyncValue<QSet<QString>>& favorites = container_.read(courseSummaryFavoritesProvider)->state();
        const bool now = favorites.hasValue() && favorites.value().contains(summaryId_);
        tasks_.start(favorite(!now));
    });
    page->addWidget(new AppRefreshAppBar({.title = v149TextOf(this, QStringLiteral("courseReports")),
                                          .refresh = [this] { return refresh(); },
                                          .actions = {bookmark}}));
    body_ = courseServiceScrollingColumn(page, 960);
    summaryWatch_ = container_.listen(courseSummaryProvider(summaryId_), [this] { sync(); });
    favoritesWatch_ = container_.listen(courseSummaryFavoritesProvider, [this] { sync(); });
    sync();
}

// Reloads this summary alone. The favourites are left as they are and are read again after a
// successful change or from their error panel.
QCoro::Task<> CourseSummaryDetailPage::refresh() {
    container_.invalidate(courseSummaryProvider(summaryId_));
    auto settling = container_.read(courseSummaryProvider(summaryId_))->settled();
    co_await std::move(settling);
}

// Stores or removes the favourite, with changing_ as a lock: a second call during a running change
// returns at once. The first sync() disables the bookmark and removes an earlier error, the last
// one enables it again and shows a new error if there is one.
QCoro::Task<> CourseSummaryDetailPage::favorite(bool wanted) {
    if (changing_) {
        co_return;
    }
    // The page may be gone when the co_await returns, so every use of a member after it is behind
    // a check of this guard.
    const auto self = guardOf(this);
    changing_ = true;
    changeFailure_ = nullptr;
    sync();
    // The shared pointer is kept in the coroutine, so the favourites object stays alive until
    // set() has finished, even if the provider drops it meanwhile.
    const std::shared_ptr<CourseSummaryFavorites> favorites = container_.read(courseSummaryFavoritesProvider);
    try {
        auto changing = favorites->set(summaryId_, wanted);
        co_await std::move(changing);
        if (self) {
            // Has the set read again, so the icon follows the provider's value and not the wish
            // passed in. After a failure this is skipped and the set already loaded stays in use.
            container_.invalidate(courseSummaryFavoritesProvider);
        }
    } catch (...) {
        if (self) {
            // The exception is kept for sync() to show and not rethrown, so the code below still
            // releases changing_.
            changeFailure_ = std::current_exception();
        }
    }
    if (self) {
        changing_ = false;
        sync();
    }
}

void CourseSummaryDetailPage::sync() {
    clearSummaryPage(body_);
    const AsyncValue<CourseSummary> value = container_.read(courseSummaryProvider(summaryId_))->state();
    const AsyncValue<QSet<QString>>& favorites = container_.read(courseSummaryFavoritesProvider)->state();
    const bool isFavorite = favorites.hasValue() && favorites.value().contains(summaryId_);
    auto* bookmark = static_cast<QToolButton*>(bookmark_);
    const QColor primary = AppTheme::of(this)->scheme.primary;
    bookmark->setIcon(isFavorite ? courseServiceFilledGlyphIcon(kBookmarkGlyph, primary, 22)
                                 : verdaneGlyphIcon(kBookmarkBorderGlyph, primary, 22));
    bookmark->setProperty("favorite", isFavorite);
    // Needs three things: no change under way, a summary to mark, and a loaded favourites set.
    // Without the set, a click couldn't tell whether to add or to remove.
    bookmark->setEnabled(!changing_ && cachedValueOrNull(value) && favorites.hasValue());
    ProviderContainer* container = &container_;
    whenCached(
        value,
        [&](const CourseSummary& summary) {
            // Shown above the title, with the summary still readable below. No retry is passed:
            // the bookmark is enabled again by then and a click on it repeats the attempt.
            if (changeFailure_) {
                body_->addWidget(new OperationErrorPanel(changeFailure_));
            }
            if (favorites.hasError()) {
                body_->addWidget(new OperationErrorPanel(favorites.error(), [container] {
                    container->invalidate(courseSummaryFavoritesProvider);
                }));
            }
            auto* title = courseServiceLabel(summaryTitle(this, summary), QStringLiteral("course-summary-title"));
            setAppTextStyle(title, AppTextStyle::headlineSmall, AppTextStyleChange{.weight = 700});
            body_->addWidget(title);
            const QString metadata = summaryMetadata(this, summary);
            body_->addWidget(courseServiceLabel(metadata, QStringLiteral("course-summary-metadata")));
            if (summary.hasPublishedAt()) {
                body_->addWidget(courseServiceLabel(v149TextOf(this, QStringLiteral("published")) + QStringLiteral(" · ") +
                                                    summaryTimeText(this, summary.publishedAt())));
            }
            auto* share = new QPushButton(verdaneGlyphIcon(kShareGlyph, AppTheme::of(this)->scheme.primary, 18),
                                          v149TextOf(this, QStringLiteral("summaryPoster")));
            share->setObjectName(QStringLiteral("course-summary-poster"));
            share->setProperty("buttonRole", QStringLiteral("outlined"));
            const QString shownTitle = summaryTitle(this, summary);
            // Title, metadata and summary are captured by value, so the poster shows what this
            // page showed when the button was built, even if the provider has since loaded
            // something else.
            connect(share, &QPushButton::clicked, this, [this, container, shownTitle, metadata, summary] {
                tasks_.start(pushAppPage(this, new CourseSummaryPosterPage(*container, shownTitle, metadata, summary)));
            });
            body_->addWidget(share, 0, Qt::AlignLeft);
            if (summary.aiAssisted()) {
                body_->addWidget(new AiGeneratedNotice({.text = summary.content()}, {}));
            }
            body_->addWidget(new CourseSummaryDocument(*container, summary));
        },
        [&](const std::exception_ptr& error) {
            // Captures the container and a copy of the id, not the page. Invalidating is enough,
            // as the listener on this provider runs sync() when the state changes.
            body_->addWidget(new OperationErrorPanel(error, [container, id = summaryId_] {
                container->invalidate(courseSummaryProvider(id));
            }));
        },
        [&] { body_->addWidget(new QuietReadPlaceholder, 0, Qt::AlignCenter); });
    body_->addStretch(1);
}

}  // namespace verdane
