/*
 * Builds two pages out of controller state: a list of course AI consents, and a single consent
 * with its price and buttons. Each page owns its controller. Buttons start controller coroutines
 * through tasks_, the controller changes its state, and stateChanged leads to sync(), which
 * redraws the widgets under body_. The single page skips that redraw when nothing but the busy
 * flag has moved, and gives its two dialogs to the controller as callbacks, so the controller
 * decides when to ask. The constructors create body_ first, then connect, sync and load, because
 * sync() writes into body_ straight away.
 */
#include "features/course_services/presentation/pages/course_ai_consent_pages.h"

#include "core/widgets/diagnostics/operation_error_panel.h"
#include "core/localization/app_localizations.h"
#include "core/navigation/app_router.h"
#include "core/navigation/router_view.h"
#include "core/theme/app_theme.h"
#include "core/theme/app_typography.h"
#include "core/widgets/dialogs/app_adaptive_dialog.h"
#include "core/widgets/icons/verdane_glyph_icon.h"
#include "core/widgets/refresh/app_refresh_app_bar.h"
#include "features/course_services/application/course_service_providers.h"
#include "features/course_services/domain/service_points_rules.h"
#include "features/course_services/presentation/widgets/course_service_views.h"
#include "features/tavix/presentation/widgets/tavix_ui.h"

#include <QDateTime>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

namespace verdane {
namespace {

constexpr char32_t kAssignmentGlyph = 0xE85D;
constexpr char32_t kSummaryGlyph = 0xE8D2;
constexpr char32_t kInsightsGlyph = 0xF092;
constexpr char32_t kReceiptGlyph = 0xE8B0;

// The look is chosen through the dynamic property buttonRole, not through a subclass, so a caller
// may still overwrite the role afterwards, as the two link buttons at the foot of the consent page
// do. The button starts without a parent and gets one from the layout or dialog it is put into.
QPushButton* consentButton(const QString& text, const QString& name, bool filled = false) {
    auto* button = new QPushButton(text);
    button->setObjectName(name);
    button->setProperty("buttonRole", filled ? QStringLiteral("filled") : QStringLiteral("outlined"));
    return button;
}

// Empties the layout but keeps the layout itself for the next build. Widgets are deleted at once,
// not through deleteLater(), so a pointer to an old child is dangling after this call unless it is
// a QPointer.
void clearConsentLayout(QLayout* layout) {
    while (QLayoutItem* item = layout->takeAt(0)) {
        // A nested layout does not own the widgets placed in it, so they have to be removed one by
        // one first. Deleting just the inner layout would leave its buttons on the page as
        // children of the body widget.
        if (QLayout* inner = item->layout()) {
            clearConsentLayout(inner);
        }
        // For a spacer or a nested layout widget() is null and this does nothing. The item is
        // deleted separately, and for a nested layout the item is the layout object.
        delete item->widget();
        delete item;
    }
}

// Gives a text key, not the text. Card, accept dialog and decline dialog all take the key from
// here, so the three show the same boundary wording for a consent. Any task type besides
// PERIOD_SUMMARY gets the general key.
QString consentBoundaryKey(const CourseAiConsent& consent) {
    return consent.taskType() == QLatin1String("PERIOD_SUMMARY") ? QStringLiteral("summaryServiceBoundary")
                                                                  : QStringLiteral("serviceBoundary");
}

// Wraps the number as Json because the shared formatter takes that type. Charges and balances go
// through it, so they are written alike in the card and in the dialog.
QString consentNumber(double value) { return courseServiceNumberText(Json(value)); }

// The theme colour is painted into the pixmap here, so an icon already on the page keeps its old
// colour until sync() builds a new one.
QLabel* consentIcon(QWidget* context, char32_t glyph) {
    auto* icon = new QLabel;
    icon->setPixmap(verdaneGlyphIcon(glyph, AppTheme::of(context)->scheme.primary, 24).pixmap(24, 24));
    return icon;
}

// Shows a two-button dialog and gives true when confirm was clicked. The strings are taken by
// value because the coroutine and the builder lambda need their own copies, whatever the caller
// does with its strings while the dialog is open.
QCoro::Task<bool> askConsentDialog(QWidget* context, QString title, QString text, QString confirmText) {
    auto showing = showAppAnchoredDialog(context, [title, text, confirmText]() -> QWidget* {
        auto* content = courseServiceLabel(text);
        auto* cancel = consentButton(QString(), QStringLiteral("consent-dialog-cancel"));
        auto* confirm = consentButton(confirmText, QStringLiteral("consent-dialog-confirm"), true);
        auto* dialog = new AppAdaptiveAlertDialog(
            {.title = title, .content = content, .actions = {cancel, confirm}, .maxWidth = 560, .scrollable = true});
        // The cancel text is filled in late because the text lookup needs a widget as context, and
        // the dialog that serves as one is constructed from these very buttons.
        cancel->setText(v149TextOf(dialog, QStringLiteral("cancel")));
        QObject::connect(cancel, &QPushButton::clicked, dialog, [dialog] { closeAppDialog(dialog, false); });
        QObject::connect(confirm, &QPushButton::clicked, dialog, [dialog] { closeAppDialog(dialog, true); });
        return dialog;
    });
    // The answer is empty when the dialog ended without either button giving a result. That counts
    // as a refusal, just like an explicit false, so closing the dialog can't accept a price.
    const std::optional<QVariant> answer = co_await std::move(showing);
    co_return answer && answer->toBool();
}

}  // namespace

// The app bar's refresh and the first load both call load(false), which starts from the first
// page, while the button under the list calls load(true) for more. The first sync() comes before
// the load, so the page has content while the read is still running.
CourseAiConsentsPage::CourseAiConsentsPage(ProviderContainer& container, QWidget* parent)
    : QWidget(parent),
      controller_(std::make_unique<CourseAiConsentsController>(container.read(courseAiConsentRepositoryProvider))) {
    setObjectName(QStringLiteral("course-ai-consents-page"));
    auto* page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(0);
    CourseAiConsentsController* controller = controller_.get();
    page->addWidget(new AppRefreshAppBar({.title = v149TextOf(this, QStringLiteral("courseServices")),
                                          .refresh = [controller] { return controller->load(false); }}));
    body_ = courseServiceScrollingColumn(page, 950);
    connect(controller, &StateNotifierBase::stateChanged, this, &CourseAiConsentsPage::sync);
    sync();
    tasks_.start(controller->load(false));
}

// The controller is disposed while the members still exist. They are then destroyed in reverse
// order of declaration, so tasks_ goes before the controller its coroutines work on. Keep tasks_
// declared last.
CourseAiConsentsPage::~CourseAiConsentsPage() { controller_->dispose(); }

// Pushes the consent's route and leaves a watcher on the router that reloads the list once the
// route is gone. Without a RouterView around the page there is nothing to push to, and the click
// has no effect.
QCoro::Task<> CourseAiConsentsPage::open(QString consentId) {
    const auto self = guardOf(this);
    RouterView* view = RouterView::of(this);
    if (!view) {
        co_return;
    }
    // The id is percent-encoded so that it stays one path segment: an id of a/b becomes a%2Fb and
    // does not add a level to the route.
    view->router().push(QStringLiteral("/practice/ai-services/") + QString::fromUtf8(QUrl::toPercentEncoding(consentId)));
    // The list reads its first page again when the consent page has closed.
    AppRouter* router = &view->router();
    // Measured after the push, so the depth includes the consent page. If the push takes the stack
    // from 2 to 3, depth is 3: going on to a fourth page and back to 3 does nothing, and the first
    // change that leaves 2 triggers the reload. Measured before the push, the same return to 2
    // would go unnoticed.
    const int depth = static_cast<int>(router->stack().size());
    // The lambda has to disconnect itself, but connect() returns the handle after the lambda has
    // been made. The shared pointer lets the lambda hold the place where the handle is stored a
    // moment later.
    auto connection = std::make_shared<QMetaObject::Connection>();
    *connection = connect(router, &AppRouter::changed, this, [this, router, depth, connection] {
        if (static_cast<int>(router->stack().size()) < depth) {
            // Disconnecting first makes this a single reload per opened consent. Otherwise every
            // later router change at a smaller depth would load the list again, and each visit
            // would add another watcher.
            disconnect(*connection);
            tasks_.start(controller_->load(false));
        }
    });
}

// Rebuilds the whole list on each state change. A failure does not replace the list: the error
// panel is put on top and whatever consents the state still holds follow below it.
void CourseAiConsentsPage::sync() {
    const CourseAiConsentsState& s = controller_->state();
    clearConsentLayout(body_);
    if (s.failure) {
        CourseAiConsentsController* controller = controller_.get();
        body_->addWidget(
            new OperationErrorPanel(s.failure, [this, controller] { tasks_.start(controller->load(false)); }));
    }
    // The empty text needs a finished, successful read. While busy or after a failure an empty
    // vector does not yet mean that the account has no invitations.
    if (!s.busy && s.consents.empty() && !s.failure) {
        body_->addWidget(courseServiceLabel(v149TextOf(this, QStringLiteral("noInvitations")),
                                            QStringLiteral("course-ai-consents-empty")));
    }
    for (const CourseAiConsent& consent : s.consents) {
        auto* card = new CourseServiceTapArea;
        card->setObjectName(QStringLiteral("course-ai-consent-") + consent.id());
        auto* row = new QHBoxLayout(card);
        row->addWidget(consentIcon(this, consent.taskType() == QLatin1String("ASSIGNMENT") ? kAssignmentGlyph : kSummaryGlyph),
                       0, Qt::AlignTop);
        auto* texts = new QVBoxLayout;
        auto* title = courseServiceLabel(consent.title());
        setAppTextStyle(title, AppTextStyle::titleSmall, AppTextStyleChange{.weight = 700});
        texts->addWidget(title);
        texts->addWidget(courseServiceLabel(v149TextOf(this, consent.statusLabel())));
        row->addLayout(texts, 1);
        row->addWidget(courseServiceChevron(this), 0, Qt::AlignVCenter);
        // The id is copied for the click handler, since consent is a reference into the
        // controller's state, which may have been replaced by the time the card is clicked.
        const QString id = consent.id();
        connect(card, &CourseServiceTapArea::clicked, this, [this, id] { tasks_.start(open(id)); });
        body_->addWidget(courseServiceCard(card));
    }
    // The button stays visible but disabled while a read is running, and is left out once the
    // state says the last page has been read.
    if (!s.last) {
        auto* more = consentButton(v149TextOf(this, QStringLiteral("loadMore")), QStringLiteral("course-ai-consents-more"));
        more->setEnabled(!s.busy);
        CourseAiConsentsController* controller = controller_.get();
        connect(more, &QPushButton::clicked, this, [this, controller] { tasks_.start(controller->load(true)); });
        body_->addWidget(more, 0, Qt::AlignLeft);
    }
    body_->addStretch(1);
}

// Hands the controller everything it needs from outside: repository, timers, a clock and a test
// for whether the application is active. The clock lambda keeps the shared pointer and calls
// through it each time, so a function put behind that pointer later is used too.
CourseAiConsentPage::CourseAiConsentPage(ProviderContainer& container, QString consentId, QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("course-ai-consent-page"));
    const std::shared_ptr<std::function<qint64()>> clock = container.read(courseServiceClockProvider);
    controller_ = std::make_unique<CourseAiConsentController>(
        container.read(courseAiConsentRepositoryProvider), std::move(consentId),
        container.read(courseServiceTimersProvider), [clock] { return (*clock)(); },
        [] { return QGuiApplication::applicationState() == Qt::ApplicationActive; });
    auto* page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(0);
    CourseAiConsentController* controller = controller_.get();
    page->addWidget(new AppRefreshAppBar({.title = v149TextOf(this, QStringLiteral("serviceInvitation")),
                                          .refresh = [controller] { return controller->load(); }}));
    body_ = courseServiceScrollingColumn(page, 720);
    connect(controller, &StateNotifierBase::stateChanged, this, &CourseAiConsentPage::sync);
    // Just ApplicationActive counts as being in front. Inactive, hidden and suspended all reach
    // the controller as false, the same test as the one given to its constructor. With the page as
    // context object, the connection ends with the page.
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, [controller](Qt::ApplicationState state) {
        controller->lifecycleChanged(state == Qt::ApplicationActive);
    });
    sync();
    tasks_.start(controller->load());
}

// Same order as on the list page: dispose first, then tasks_ is destroyed before the controller,
// as it is declared after it.
CourseAiConsentPage::~CourseAiConsentPage() { controller_->dispose(); }

// Passed to the controller's confirm() as the question to ask. Answers false without a dialog when
// the consent or the quote is no longer in the state, so no price can be accepted that isn't there
// to be shown.
QCoro::Task<bool> CourseAiConsentPage::askAccept() {
    const CourseAiConsentState& s = controller_->state();
    if (!s.consent || !s.quote) {
        co_return false;
    }
    // The dialog names the upper limit alone, while the card shows minimum and maximum: for a
    // quote of 5 to 12 points the user is asked about 12. The text is complete before the first
    // co_await, so the state reference isn't read after the coroutine has been suspended.
    const QString text = s.consent->title() + QStringLiteral("\n\n") +
                         v149TextOf(this, QStringLiteral("maximumCharge"), {consentNumber(s.quote->maximumCharge())}) +
                         QStringLiteral("\n\n") + v149TextOf(this, consentBoundaryKey(*s.consent));
    auto asking = askConsentDialog(this, v149TextOf(this, QStringLiteral("serviceInvitation")), text,
                                   v149TextOf(this, QStringLiteral("acceptPrice")));
    co_return co_await std::move(asking);
}

// The counterpart for decline(). It needs no quote, because declining is possible before a price
// has been fetched.
QCoro::Task<bool> CourseAiConsentPage::askDecline() {
    const CourseAiConsentState& s = controller_->state();
    if (!s.consent) {
        co_return false;
    }
    auto asking = askConsentDialog(this, v149TextOf(this, QStringLiteral("decline")),
                                   v149TextOf(this, consentBoundaryKey(*s.consent)),
                                   v149TextOf(this, QStringLiteral("confirm")));
    co_return co_await std::move(asking);
}

namespace {

// True when two states differ at most in what sync() can adjust on existing buttons. A field that
// changes the drawn content must be compared here too, or the page would keep showing its old
// value.
bool consentSameButBusy(const CourseAiConsentState& a, const CourseAiConsentState& b) {
    // The error panel's retry comes and goes with the flag: a failure shown is built anew.
    return !a.failure && !b.failure && a.consent == b.consent && a.quote == b.quote && a.record == b.record;
}

}  // namespace

// Has two paths: a light one that switches the buttons in busyButtons_, and a full one that clears
// body_ and builds it again. Any new button that depends on busy must be added to busyButtons_, or
// the light path leaves it in its old state.
void CourseAiConsentPage::sync() {
    const CourseAiConsentState& s = controller_->state();
    CourseAiConsentController* controller = controller_.get();
    if (built_ && consentSameButBusy(*built_, s)) {
        // The stored flag is what the button may be when idle. Accept under an insufficient quote
        // is stored as false, so it stays disabled when busy drops, while decline, stored as true,
        // comes back.
        for (const auto& [button, ready] : busyButtons_) {
            if (button) {
                button->setEnabled(ready && !s.busy);
            }
        }
        built_ = s;
        return;
    }
    built_ = s;
    busyButtons_.clear();
    clearConsentLayout(body_);
    if (s.failure) {
        std::function<void()> retry;
        // While a load is running the panel gets an empty function, so it can't start a second
        // one.
        if (!s.busy) {
            retry = [this, controller] { tasks_.start(controller->load()); };
        }
        body_->addWidget(new OperationErrorPanel(s.failure, retry));
    }
    if (s.record) {
        // The record is rejected just for a JSON true. A missing key falls back to null and, like
        // any other value, is shown as pending. The same button and recover() serve both cases,
        // with different labels.
        const bool rejected = s.record->value("rejected", Json()) == Json(true);
        auto* card = new QWidget;
        auto* column = new QVBoxLayout(card);
        column->addWidget(courseServiceLabel(v149TextOf(this, rejected ? QStringLiteral("rejected") : QStringLiteral("pending"))));
        auto* recover = consentButton(v149TextOf(this, rejected ? QStringLiteral("reviewLatest") : QStringLiteral("recover")),
                                      QStringLiteral("course-ai-consent-recover"));
        recover->setEnabled(!s.busy);
        busyButtons_.emplace_back(recover, true);
        connect(recover, &QPushButton::clicked, this, [this, controller] { tasks_.start(controller->recover()); });
        column->addWidget(recover, 0, Qt::AlignLeft);
        body_->addWidget(courseServiceCard(card, QStringLiteral("course-ai-consent-record")));
    }
    if (s.consent) {
        const CourseAiConsent& consent = *s.consent;
        auto* card = new QWidget;
        auto* column = new QVBoxLayout(card);
        auto* head = new QHBoxLayout;
        head->addWidget(consentIcon(this, consent.taskType() == QLatin1String("ASSIGNMENT") ? kAssignmentGlyph : kInsightsGlyph),
                        0, Qt::AlignTop);
        auto* title = courseServiceLabel(consent.title(), QStringLiteral("course-ai-consent-title"));
        setAppTextStyle(title, AppTextStyle::titleMedium, AppTextStyleChange{.weight = 700});
        head->addWidget(title, 1);
        column->addLayout(head);
        // Unknown task types are still shown, with the updateHint text in place of a service
        // description.
        const QString task = consent.taskType() == QLatin1String("ASSIGNMENT")        ? QStringLiteral("assignmentService")
                             : consent.taskType() == QLatin1String("PERIOD_SUMMARY") ? QStringLiteral("summaryService")
                                                                                       : QStringLiteral("updateHint");
        column->addWidget(courseServiceLabel(v149TextOf(this, task), QStringLiteral("course-ai-consent-task")));
        if (consent.agentName()) {
            column->addWidget(courseServiceLabel(*consent.agentName()));
        }
        auto* chips = new QHBoxLayout;
        auto* status = TavixStatusChip::primary(v149TextOf(this, consent.statusLabel()));
        status->setObjectName(QStringLiteral("course-ai-consent-status"));
        chips->addWidget(status);
        // Level 0 means there is no requirement to show, so the chip starts at level 1.
        if (consent.requiredVipLevel() > 0) {
            auto* vip = TavixStatusChip::primary(
                v149TextOf(this, QStringLiteral("vip"), {QString::number(consent.requiredVipLevel())}));
            vip->setObjectName(QStringLiteral("course-ai-consent-vip"));
            chips->addWidget(vip);
        }
        chips->addStretch(1);
        column->addLayout(chips);
        auto* rule = new QFrame;
        rule->setFrameShape(QFrame::HLine);
        column->addWidget(rule);
        column->addWidget(courseServiceLabel(v149TextOf(this, consentBoundaryKey(consent))));
        body_->addWidget(courseServiceCard(card, QStringLiteral("course-ai-consent-card")));
        if (consent.status() == QLatin1String("SUCCEEDED")) {
            body_->addWidget(courseServiceLabel(v149TextOf(this, QStringLiteral("generatedBoundary"))));
        }
        // Price, accept and decline are withheld while a record exists. The unfinished step has to
        // be settled through recover() first, so a second answer can't be started beside it.
        if (consent.awaiting() && !s.record) {
            auto* price = consentButton(v149TextOf(this, QStringLiteral("viewPrice")), QStringLiteral("course-ai-consent-view-price"));
            price->setIcon(verdaneGlyphIcon(kReceiptGlyph, AppTheme::of(this)->scheme.primary, 18));
            price->setEnabled(!s.busy);
            busyButtons_.emplace_back(price, true);
            connect(price, &QPushButton::clicked, this, [this, controller] { tasks_.start(controller->getQuote()); });
            body_->addWidget(price, 0, Qt::AlignLeft);
            if (s.quote) {
                const CourseAiQuote& quote = *s.quote;
                auto* quoteCard = new QWidget;
                auto* quoteColumn = new QVBoxLayout(quoteCard);
                quoteColumn->addWidget(courseServiceLabel(
                    v149TextOf(this, QStringLiteral("price"), {consentNumber(quote.minimumCharge()), consentNumber(quote.maximumCharge())})));
                quoteColumn->addWidget(courseServiceLabel(v149TextOf(this, QStringLiteral("balance"), {consentNumber(quote.availableBalance())})));
                // expiresAt is in milliseconds since the epoch and is shown in the device's local
                // time: on a device set to UTC, 90000 would read 1970-01-01 00:01:30.
                quoteColumn->addWidget(courseServiceLabel(v149TextOf(
                    this, QStringLiteral("expires"),
                    {QDateTime::fromMSecsSinceEpoch(quote.expiresAt()).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))})));
                if (!quote.sufficient()) {
                    quoteColumn->addWidget(courseServiceLabel(v149TextOf(this, QStringLiteral("insufficientPoints")),
                                                              QStringLiteral("course-ai-consent-insufficient")));
                }
                auto* accept = consentButton(v149TextOf(this, QStringLiteral("acceptPrice")), QStringLiteral("course-ai-consent-accept"), true);
                // Two conditions apply: not busy and enough points. The second is also what goes
                // into busyButtons_, so the light path in sync() reaches the same result as this
                // line.
                accept->setEnabled(!s.busy && quote.sufficient());
                busyButtons_.emplace_back(accept, quote.sufficient());
                // The click does not open the dialog itself. confirm() receives askAccept as a
                // callback and runs it at its own point in the sequence, and the dialog's answer
                // goes back to the controller as a bool.
                connect(accept, &QPushButton::clicked, this, [this, controller] {
                    tasks_.start(controller->confirm([this] { return askAccept(); }));
                });
                quoteColumn->addWidget(accept, 0, Qt::AlignLeft);
                body_->addWidget(courseServiceCard(quoteCard, QStringLiteral("course-ai-consent-quote")));
            }
            auto* decline = consentButton(v149TextOf(this, QStringLiteral("decline")), QStringLiteral("course-ai-consent-decline"));
            decline->setEnabled(!s.busy);
            busyButtons_.emplace_back(decline, true);
            connect(decline, &QPushButton::clicked, this, [this, controller] {
                tasks_.start(controller->decline([this] { return askDecline(); }));
            });
            body_->addWidget(decline, 0, Qt::AlignLeft);
        }
    }
    auto* links = new QHBoxLayout;
    auto* points = consentButton(v149TextOf(this, QStringLiteral("pointsDetails")), QStringLiteral("course-ai-consent-points"));
    // Replaces the outlined role that consentButton() has just set.
    points->setProperty("buttonRole", QStringLiteral("text"));
    // The router is looked up at the click, not while building, since the page may not yet sit
    // inside a RouterView when the first sync() runs from the constructor.
    connect(points, &QPushButton::clicked, this, [this] {
        if (RouterView* view = RouterView::of(this)) {
            view->router().push(QStringLiteral("/profile/points"));
        }
    });
    auto* back = consentButton(v149TextOf(this, QStringLiteral("backToCourses")), QStringLiteral("course-ai-consent-courses"));
    back->setProperty("buttonRole", QStringLiteral("text"));
    connect(back, &QPushButton::clicked, this, [this] {
        if (RouterView* view = RouterView::of(this)) {
            view->router().go(QStringLiteral("/practice"));
        }
    });
    links->addWidget(points);
    links->addWidget(back);
    links->addStretch(1);
    body_->addLayout(links);
    body_->addStretch(1);
}

}  // namespace verdane
