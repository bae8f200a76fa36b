/*
 * Builds two page areas that redraw themselves from provider state. Each widget keeps one
 * permanent outer layout, subscribes in its constructor, and on each notification empties that
 * layout and builds the contents again from the state read at that moment. Nothing is patched in
 * place, so a tile's text and its click action come from the same read. After a failed read the
 * user's retry invalidates the provider, and the new state comes back through the subscription.
 */
#include "features/courses/presentation/widgets/course_sections.h"

#include "core/widgets/diagnostics/operation_error_panel.h"
#include "core/localization/app_inline_text.h"
#include "core/localization/topic_texts.h"
#include "core/network/snapshots/cache_first.h"
#include "core/widgets/paged_list/quiet_read_placeholder.h"
#include "features/courses/application/courses_providers.h"
#include "features/courses/domain/course_rules.h"
#include "features/courses/presentation/course_page_hooks.h"
#include "features/courses/presentation/push_practice_page.h"
#include "features/courses/presentation/widgets/course_page_kit.h"
#include "features/profile/application/service_points_provider.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace verdane {

// Taking index 0 shifts the remaining items down, so the loop ends when the layout is empty. The
// layout gives up ownership of a taken item, hence the delete. Widgets are deleted later because a
// redraw can start from a click on the very tile being removed; hiding them keeps the old contents
// off screen until then. Widgets inside a nested layout would not be reached, so rows are wrapped
// in a widget of their own.
void clearCourseLayout(QVBoxLayout* layout) {
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
}

CourseBalancesCard::CourseBalancesCard(ProviderContainer& container, qint64 courseId, RouteViewBuilder creditsPage,
                                       std::optional<qint64> termId, QWidget* parent)
    : QWidget(parent),
      container_(container),
      courseId_(courseId),
      creditsPage_(std::move(creditsPage)),
      termId_(termId) {
    setObjectName(QStringLiteral("course-balances"));
    box_ = new QVBoxLayout(this);
    box_->setContentsMargins(0, 0, 0, 0);
    // Either subscription redraws both tiles. The call to render below draws the state that exists
    // before any notification.
    watches_.push_back(container_.listen(courseCreditsProvider(courseId_), [this] { render(); }));
    watches_.push_back(container_.listen(servicePointsProvider, [this] { render(); }));
    render();
}

void CourseBalancesCard::render() {
    clearCourseLayout(box_);
    auto* card = new QWidget;
    auto* row = new QHBoxLayout(card);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    const AppLocalizations& texts = AppLocalizations::of(this);
    const QString retry = v149Text(texts, QStringLiteral("scoreRetry"));

    const AsyncValue<CourseCredits> credits = container_.read(courseCreditsProvider(courseId_))->state();
    const CourseCredits* creditsValue = cachedValueOrNull(credits);
    // A failure outranks a cached value: if the last read failed while older credits are still
    // cached, the tile shows the retry text and not the old number.
    const bool creditsFailed = credits.hasError();
    const qint64 courseId = courseId_;
    // The handler captures the failure flag as it was when the tile was drawn, so a tile that
    // reads as retry also acts as retry, even if the state changes before the click.
    row->addWidget(courseValueTile(
                       QStringLiteral("course-credits-tile"), courseGlyph::school,
                       v149Text(texts, QStringLiteral("courseCredits")),
                       creditsFailed ? retry
                                     : creditsValue ? creditsValue->courseCreditsOneDecimal() : courseOneDecimal(Json()),
                       creditsFailed ? CourseTileEnd::refresh : CourseTileEnd::chevron,
                       [this, creditsFailed, courseId] {
                           if (creditsFailed) {
                               container_.invalidate(courseCreditsProvider(courseId));
                               return;
                           }
                           tasks_.start(pushPracticePage(this, creditsPage_));
                       }),
                   1);

    const AsyncValue<Json> points = container_.read(servicePointsProvider)->state();
    const Json* pointsValue = cachedValueOrNull(points);
    const bool pointsFailed = points.hasError();
    // Three cases: a failed read gives the retry text, a cached value gives the points for this
    // course and optional term, and no value yet gives a dash.
    const QString pointsText =
        pointsFailed ? retry
                     : (pointsValue ? courseOneDecimal(courseServicePoints(*pointsValue, courseId_, termId_))
                                    : QStringLiteral("—"));
    row->addWidget(courseValueTile(QStringLiteral("course-service-points-tile"), courseGlyph::volunteer,
                                   v149Text(texts, termId_ ? QStringLiteral("termServicePoints")
                                                           : QStringLiteral("courseServicePoints")),
                                   pointsText, pointsFailed ? CourseTileEnd::refresh : CourseTileEnd::chevron,
                                   [this, pointsFailed] {
                                       if (pointsFailed) {
                                           container_.invalidate(servicePointsProvider);
                                           return;
                                       }
                                       openCourseRoute(this, QStringLiteral("/practice/service-points"));
                                   }),
                   1);
    box_->addWidget(card);
}

// The filter must hold a callable, because render calls it unchecked and an empty std::function
// throws.
CourseCheckinsSection::CourseCheckinsSection(ProviderContainer& container, Filter filter, QWidget* parent)
    : QWidget(parent), container_(container), filter_(std::move(filter)) {
    setObjectName(QStringLiteral("course-checkins"));
    box_ = new QVBoxLayout(this);
    box_->setContentsMargins(0, 0, 0, 0);
    box_->setSpacing(12);
    watch_ = container_.listen(globalCheckinsProvider, [this] { render(); });
    render();
}

void CourseCheckinsSection::render() {
    clearCourseLayout(box_);
    box_->addWidget(courseHeading(appFeatureText(this, QStringLiteral("打卡"))));
    const AsyncValue<Json> checkins = container_.read(globalCheckinsProvider)->state();
    QWidget* shown = whenCached(
        checkins,
        [&](const Json& items) -> QWidget* {
            auto* list = new QWidget;
            auto* column = new QVBoxLayout(list);
            column->setContentsMargins(0, 0, 0, 0);
            column->setSpacing(12);
            int passed = 0;
            for (const CourseCheckin& checkin : courseEntities<CourseCheckin>(items)) {
                if (!filter_(checkin)) {
                    continue;
                }
                ++passed;
                // The count goes up before the tile is made, since the tile view may be null. With
                // three check-ins of which one passes but yields no tile, the count is 1 and the
                // empty notice stays away; it appears only when the filter let nothing through.
                if (QWidget* tile = courseCheckinTileView(container_, checkin)) {
                    column->addWidget(tile);
                }
            }
            if (passed == 0) {
                column->addWidget(courseLine(appFeatureText(this, QStringLiteral("暂无可用打卡")),
                                             QStringLiteral("course-no-checkins")));
            }
            return list;
        },
        [&](const std::exception_ptr& error) -> QWidget* {
            // This callback outlives render, so it captures only the section and none of the
            // locals that the surrounding lambdas take by reference.
            return new OperationErrorPanel(error, [this] { container_.invalidate(globalCheckinsProvider); });
        },
        [] { return static_cast<QWidget*>(new QuietReadPlaceholder); });
    box_->addWidget(shown);
}

}  // namespace verdane
