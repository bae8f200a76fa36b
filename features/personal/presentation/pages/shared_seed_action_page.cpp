/*
 * Shows one shared record or, in its place, a progress bar or an error with a retry button. The
 * constructor obtains the controller for the given action id, listens to it and starts the first
 * load. After that, the refresh and retry actions call reload(), and the controller's state
 * notifications drive render(), which picks a view for showState() to swap in. Images arrive
 * later: showRecord() adds a placeholder label for each one and starts a task that fills it.
 */
#include "features/personal/presentation/pages/shared_seed_action_page.h"

#include "core/error/platform_errors.h"
#include "core/di/guard.h"
#include "core/di/provider.h"
#include "core/localization/app_localizations.h"
#include "core/localization/date_formatting.h"
#include "core/theme/app_theme.h"
#include "core/widgets/icons/verdane_glyph_icon.h"
#include "core/widgets/text/plain_text_label.h"
#include "features/personal/presentation/widgets/personal_views.h"

#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QLocale>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>


namespace verdane {
namespace {

// Material Symbols: broken_image.
constexpr char32_t kBrokenImageCodePoint = 0xE3AD;

QWidget* sharedCentred(QWidget* view) {
    auto* box = new QWidget;
    auto* layout = new QVBoxLayout(box);
    layout->addStretch();
    layout->addWidget(view, 0, Qt::AlignCenter);
    layout->addStretch();
    return box;
}

// The label is a QPointer because a redraw or closing the page can delete it while the image is
// being read; the check after the await then drops the result. Holding the controller by value
// keeps it alive for the whole read.
QCoro::Task<> sharedImageLoad(QPointer<QLabel> label, std::shared_ptr<SharedSeedActionController> controller,
                              qint64 index) {
    auto reading = controller->image(index);
    const QImage image = co_await std::move(reading);
    if (!label) {
        co_return;
    }
    // A null image has nothing to draw, so the icon replaces the dots and the label gets an object
    // name that tells this case apart.
    if (image.isNull()) {
        label->setPixmap(verdaneGlyphIcon(kBrokenImageCodePoint, AppTheme::of(label)->scheme.onSurfaceVariant, 48).pixmap(48, 48));
        label->setObjectName(QStringLiteral("shared-image-broken"));
        co_return;
    }
    // Shrinks only wide images and keeps their proportions: 1280 x 960 becomes 640 x 480, while an
    // image 500 wide stays as it is.
    label->setPixmap(QPixmap::fromImage(image.width() > 640 ? image.scaledToWidth(640, Qt::SmoothTransformation) : image));
}

}  // namespace

SharedSeedActionPage::SharedSeedActionPage(ProviderContainer& container, QString actionId, QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("shared-seed-action-page"));
    subscription_ = container.listen(sharedSeedActionControllerProvider(actionId), [] {});
    controller_ = container.read(sharedSeedActionControllerProvider(actionId));
    auto* page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    const auto self = guardOf(this);
    // The guard goes to the inner coroutine as a parameter, not a capture: parameters are copied
    // into the coroutine frame, while captures would die with the temporary lambda at the first
    // suspension.
    page->addWidget(personalAppBar(personalTextOf(this, "viewShared"), personalTextOf(this, "refresh"),
                                   [self] { return [](Guard<SharedSeedActionPage> s) -> QCoro::Task<> {
                                       if (s) {
                                           auto loading = s->reload();
                                           co_await std::move(loading);
                                       }
                                   }(self); }));
    auto* holder = new QWidget;
    content_ = new QVBoxLayout(holder);
    page->addWidget(holder, 1);
    // Registered before the first reload starts, so that no state change of that load is missed.
    // The provider callback above is empty; redraws come from here.
    controller_->listen(this, [this](const SharedSeedActionState&) { render(); });
    tasks_.start(reload());
}

// Replaces whatever the content layout holds with the given view, which the layout's widget then
// owns. Old views go through deleteLater() because a redraw may start from a click on a button
// inside them; hiding them first keeps them off the screen until then. takeAt() hands over the
// layout item, so it is deleted here.
void SharedSeedActionPage::showState(QWidget* view) {
    while (QLayoutItem* item = content_->takeAt(0)) {
        if (QWidget* gone = item->widget()) {
            gone->hide();
            gone->deleteLater();
        }
        delete item;
    }
    content_->addWidget(view);
}

QCoro::Task<> SharedSeedActionPage::reload() {
    // The local copy keeps the controller alive across the await, and no member of the page is
    // touched afterwards.
    const std::shared_ptr<SharedSeedActionController> controller = controller_;
    auto reading = controller->reload();
    co_await std::move(reading);
}

// A record takes precedence over a failure, and a failure over loading, so a reload that keeps the
// record in the state shows no progress bar. With none of the three set, the current view stays.
void SharedSeedActionPage::render() {
    const SharedSeedActionState& state = controller_->state();
    if (state.record) {
        showRecord(*state.record);
    } else if (state.failure) {
        showFailure(state.failure);
    } else if (state.loading) {
        auto* progress = new QProgressBar;
        progress->setRange(0, 0);
        progress->setMaximumWidth(200);
        showState(sharedCentred(progress));
    }
}

void SharedSeedActionPage::showFailure(const std::exception_ptr& failure) {
    auto* box = new QWidget;
    auto* column = new QVBoxLayout(box);
    auto* message = new QLabel(verdane::errorText(failure));
    message->setObjectName(QStringLiteral("shared-record-error"));
    message->setWordWrap(true);
    column->addWidget(message, 0, Qt::AlignCenter);
    auto* retry = new QPushButton(personalTextOf(this, "retry"));
    retry->setObjectName(QStringLiteral("shared-record-retry"));
    retry->setFlat(true);
    connect(retry, &QPushButton::clicked, this, [this] { tasks_.start(reload()); });
    column->addWidget(retry, 0, Qt::AlignCenter);
    showState(sharedCentred(box));
}

void SharedSeedActionPage::showRecord(const SharedSeedRecord& record) {
    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* list = new QWidget;
    auto* column = new QVBoxLayout(list);
    // The record's accessors are read while the view is being built, so an exception from one of
    // them ends up in the error line below instead of leaving render().
    try {
        auto* title = new PlainTextLabel(record.title());
        title->setObjectName(QStringLiteral("shared-record-title"));
        QFont font = title->font();
        font.setPointSizeF(font.pointSizeF() * 1.4);
        title->setFont(font);
        column->addWidget(title);
        if (const std::optional<qint64> at = record.timestamp()) {
            auto* time = new QLabel(formatLocalizedDateTime(AppLocalizations::of(this), QDateTime::fromMSecsSinceEpoch(*at)));
            time->setObjectName(QStringLiteral("shared-record-time"));
            column->addWidget(time);
        }
        column->addSpacing(12);
        auto* description = new PlainTextLabel(record.description());
        description->setWordWrap(true);
        description->setTextInteractionFlags(Qt::TextSelectableByMouse);
        column->addWidget(description);
        const QString seeds = record.seedNames();
        if (!seeds.isEmpty()) {
            // This label is rich text because of the bold heading, so the names are escaped; a
            // name such as A & B would otherwise be read as markup.
            auto* row = new QLabel(QStringLiteral("<b>%1</b><br>%2").arg(personalTextOf(this, "sharedSeeds"), seeds.toHtmlEscaped()));
            row->setObjectName(QStringLiteral("shared-record-seeds"));
            column->addWidget(row);
        }
        const QString goals = record.goalTitles().join(QStringLiteral("、"));
        if (!goals.isEmpty()) {
            auto* row = new QLabel(QStringLiteral("<b>%1</b><br>%2").arg(personalTextOf(this, "sharedGoals"), goals.toHtmlEscaped()));
            row->setObjectName(QStringLiteral("shared-record-goals"));
            column->addWidget(row);
        }
        const qint64 images = record.imageCount();
        // The labels are added in index order before their images are there, so the order on
        // screen doesn't depend on which read finishes first. A count of zero adds nothing.
        for (qint64 n = 0; n < images; ++n) {
            auto* image = new QLabel(QStringLiteral("…"));
            image->setObjectName(QStringLiteral("shared-image"));
            image->setAlignment(Qt::AlignCenter);
            image->setContentsMargins(0, 12, 0, 12);
            column->addWidget(image);
            tasks_.start(sharedImageLoad(image, controller_, n));
        }
    } catch (...) {
        // Rows added before the exception stay visible above the error line.
        column->addWidget(personalErrorLine(this, personalErrorOf(this, std::current_exception())));
        auto* retry = new QPushButton(personalTextOf(this, "retry"));
        connect(retry, &QPushButton::clicked, this, [this] { tasks_.start(reload()); });
        column->addWidget(retry);
    }
    column->addStretch();
    scroll->setWidget(list);
    showState(scroll);
}

}  // namespace verdane
