/*
 * Draws one controller state in two modes: the normal page searches for users, answers requests
 * and removes partners, while pick mode lists partners to choose from. User actions start a
 * coroutine in tasks_ that calls the controller; the controller's changes then come back through
 * its listener, and render() rebuilds everything under content_. The search field lies outside
 * content_ and so survives redraws. A pick takes another way out: it emits picked and closes the
 * dialog with the chosen record as JSON.
 */
#include "features/personal/presentation/pages/seed_partners_page.h"

#include "core/di/guard.h"
#include "core/error/data_format_exception.h"
#include "core/widgets/dialogs/app_adaptive_dialog.h"
#include "core/widgets/icons/verdane_glyph_icon.h"
#include "core/theme/app_theme.h"
#include "core/widgets/text/plain_text_label.h"
#include "features/personal/domain/personal_texts.h"
#include "features/personal/presentation/pages/seed_partner_settings_page.h"
#include "features/personal/presentation/widgets/partner_avatar.h"
#include "features/personal/presentation/widgets/personal_views.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace verdane {
namespace {

constexpr char32_t kTuneGlyph = 0xE429;

// Takes the guard by value so that the coroutine frame owns it. If the page is already gone when
// this starts, nothing happens.
QCoro::Task<> reloadPartners(Guard<SeedPartnersPage> page) {
    if (page) {
        auto loading = page->load();
        co_await std::move(loading);
    }
}

}  // namespace

// The order at the end matters: render() needs content_, the listener comes after the first
// drawing, and load() starts last so that its changes reach the listener.
SeedPartnersPage::SeedPartnersPage(ProviderContainer& container, bool pickMode, QWidget* parent)
    : QWidget(parent), container_(container), pickMode_(pickMode) {
    setObjectName(pickMode ? QStringLiteral("seed-partners-pick-page") : QStringLiteral("seed-partners-page"));
    // The mode is the provider's argument, so both calls must pass the same value to reach the
    // same controller. The empty callback only serves to hold a subscription; drawing hangs on
    // controller_->listen.
    subscription_ = container.listen(seedPartnersControllerProvider(pickMode), [] {});
    controller_ = container.read(seedPartnersControllerProvider(pickMode));
    auto* page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    auto* settings = new QToolButton;
    settings->setObjectName(QStringLiteral("seed-partner-settings-button"));
    settings->setToolTip(personalTextOf(this, "settings"));
    settings->setIcon(verdaneGlyphIcon(kTuneGlyph, AppTheme::of(this)->scheme.onSurface, 22));
    connect(settings, &QToolButton::clicked, this, [this] {
        // This button sits in the app bar, which render() does not rebuild or disable, so the busy
        // test has to be made at the click.
        if (busy()) {
            return;
        }
        const auto self = guardOf(this);
        // The guard goes in as a parameter because the frame copies parameters, whereas the
        // captures of this temporary lambda would be gone after the first suspension.
        tasks_.start([](Guard<SeedPartnersPage> self) -> QCoro::Task<> {
            auto opening = openPersonalPage(self.get(), [container = &self->container_] {
                return new SeedPartnerSettingsPage(*container);
            });
            co_await std::move(opening);
            // The page may have been destroyed while the settings were open, so the guard is
            // tested again before the reload.
            if (self) {
                auto loading = self->load();
                co_await std::move(loading);
            }
        }(self));
    });
    const auto self = guardOf(this);
    page->addWidget(personalAppBar(personalTextOf(this, "partners"), personalTextOf(this, "refresh"),
                                   [self] { return reloadPartners(self); },
                                   {settings}));
    auto* layout = personalScrollingColumn(page, 720);
    // In pick mode search_ gets no field, which is why find() tests it before reading the text.
    if (!pickMode_) {
        search_ = new QLineEdit;
        search_->setObjectName(QStringLiteral("seed-partner-search"));
        search_->setPlaceholderText(personalTextOf(this, "search"));
        search_->setMaxLength(100);
        connect(search_, &QLineEdit::returnPressed, this, [this] { tasks_.start(find()); });
        layout->addWidget(search_);
    }
    // A widget of its own for the changing part: render() empties content_ completely, and with
    // the search field in there each redraw would lose the typed text and the focus.
    auto* dynamic = new QWidget;
    content_ = new QVBoxLayout(dynamic);
    content_->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(dynamic);
    layout->addStretch();
    render();
    controller_->listen(this, [this](const SeedPartnersState&) { render(); });
    tasks_.start(load());
}

QCoro::Task<> SeedPartnersPage::load() {
    // The local shared_ptr keeps the controller alive across the wait, even if the page goes away;
    // find() and change() do the same.
    const std::shared_ptr<SeedPartnersController> controller = controller_;
    auto loading = controller->load();
    co_await std::move(loading);
}

// With next set, the text in the field is not read: searchMore() gets no query, so an edit made
// since the last search plays no part until a new search is started.
QCoro::Task<> SeedPartnersPage::find(bool next) {
    const std::shared_ptr<SeedPartnersController> controller = controller_;
    auto searching = next ? controller->searchMore() : controller->search(search_ ? search_->text() : QString());
    co_await std::move(searching);
}

// One entry for the three actions that alter a relation. The id is a user id for "request" and for
// removal but a request id for "decide", and flag counts only for "decide", where true accepts.
// Any other kind removes the partner, so a misspelt kind would do that as well.
QCoro::Task<> SeedPartnersPage::change(QString kind, QString id, bool flag) {
    const std::shared_ptr<SeedPartnersController> controller = controller_;
    auto changing = kind == QLatin1String("request")  ? controller->sendRequest(id)
                    : kind == QLatin1String("decide") ? controller->decide(id, flag)
                                                      : controller->removePartner(id);
    co_await std::move(changing);
}

// Builds the card shared by search results, requests and partners; only the action widget differs.
// The card's layout takes the action over, so the caller must not delete or reuse it.
QWidget* SeedPartnersPage::person(const SeedPartner& person, QWidget* action) {
    auto* card = new QWidget;
    card->setObjectName(QStringLiteral("seed-partner-card"));
    auto* column = new QVBoxLayout(card);
    auto* row = new QHBoxLayout;
    row->addWidget(new PartnerAvatar(container_, person.avatarName()));
    const QString name = person.username();
    // A record without a username shows its user id, so that the card is not nameless.
    auto* label = new PlainTextLabel(name.isEmpty() ? person.userId() : name);
    QFont font = label->font();
    font.setBold(true);
    label->setFont(font);
    row->addWidget(label, 1);
    column->addLayout(row);
    column->addWidget(action);
    // The selector names the card, so the border is not inherited by the labels and buttons inside
    // it.
    card->setStyleSheet(QStringLiteral("#seed-partner-card { border: 1px solid palette(mid); border-radius: 12px; }"));
    return card;
}

// Rebuilds the whole changing part from the current state instead of updating widgets, so nothing
// kept only in a widget under content_ outlasts a state change.
void SeedPartnersPage::render() {
    const SeedPartnersState& state = controller_->state();
    while (QLayoutItem* item = content_->takeAt(0)) {
        if (QWidget* gone = item->widget()) {
            gone->hide();
            // The redraw may have been set off by a click on one of these buttons; deleting it at
            // once would destroy the sender inside its own signal.
            gone->deleteLater();
        }
        delete item;
    }
    if (state.busy) {
        auto* progress = new QProgressBar;
        progress->setObjectName(QStringLiteral("personal-progress"));
        progress->setRange(0, 0);
        progress->setMaximumHeight(4);
        progress->setTextVisible(false);
        content_->addWidget(progress);
    }
    if (state.failure) {
        content_->addWidget(personalErrorLine(this, personalErrorOf(this, state.failure)));
    }
    // Records are read while drawing and can throw: request.person() does so when the request
    // names no person. What was added before stays visible. If the second of two requests is
    // malformed, the first card remains, an error line and a retry button follow, and the partners
    // are not drawn.
    try {
        if (!pickMode_) {
            auto* find = new QPushButton(personalTextOf(this, "find"));
            find->setObjectName(QStringLiteral("seed-partner-find"));
            find->setProperty("buttonRole", QStringLiteral("filled"));
            find->setEnabled(!state.busy);
            connect(find, &QPushButton::clicked, this, [this] { tasks_.start(this->find()); });
            content_->addWidget(find);
        }
        // The searched flag separates a search that found nobody from no search at all; both have
        // an empty result list.
        if (state.searched && state.searchResults.empty()) {
            content_->addWidget(new QLabel(personalTextOf(this, "noResults")));
        }
        for (const SeedPartner& result : state.searchResults) {
            const QString status = result.status();
            // Any status other than the two named, including a missing one that reads as "",
            // offers to send a request.
            auto* button = new QPushButton(personalTextOf(this, status == QLatin1String("PENDING")    ? "pending"
                                                                 : status == QLatin1String("ACCEPTED") ? "partners"
                                                                                                       : "apply"));
            button->setObjectName(QStringLiteral("seed-partner-apply"));
            // For PENDING and ACCEPTED the button only serves as a label and stays disabled even
            // when the page is idle.
            button->setEnabled(!state.busy && status != QLatin1String("ACCEPTED") && status != QLatin1String("PENDING"));
            // Copied for the click handler, since result refers into the controller's state, which
            // may have been replaced by the time of the click.
            const QString userId = result.userId();
            connect(button, &QPushButton::clicked, this,
                    [this, userId] { tasks_.start(change(QStringLiteral("request"), userId)); });
            content_->addWidget(person(result, button));
        }
        if (state.hasMore) {
            auto* more = new QPushButton(personalTextOf(this, "more"));
            more->setObjectName(QStringLiteral("seed-partner-more"));
            more->setFlat(true);
            more->setEnabled(!state.busy);
            connect(more, &QPushButton::clicked, this, [this] { tasks_.start(find(true)); });
            content_->addWidget(more);
        }
        if (!pickMode_) {
            for (const SeedPartnerRequest& request : state.requests) {
                QWidget* action = nullptr;
                // Only an incoming request can be answered here; the user's own request shows a
                // waiting label in the same place.
                if (request.incoming()) {
                    action = new QWidget;
                    auto* buttons = new QHBoxLayout(action);
                    buttons->setContentsMargins(0, 0, 0, 0);
                    buttons->setSpacing(12);
                    const QString requestId = request.requestId();
                    for (const bool accept : {true, false}) {
                        auto* decide = new QPushButton(personalTextOf(this, accept ? "accept" : "decline"));
                        decide->setObjectName(accept ? QStringLiteral("seed-partner-accept") : QStringLiteral("seed-partner-decline"));
                        decide->setFlat(true);
                        decide->setEnabled(!state.busy);
                        // The captures are copies, so each of the two buttons keeps its own answer
                        // after the loop has moved on: true for accept, false for decline.
                        connect(decide, &QPushButton::clicked, this, [this, requestId, accept] {
                            tasks_.start(change(QStringLiteral("decide"), requestId, accept));
                        });
                        buttons->addWidget(decide);
                    }
                } else {
                    action = new QLabel(personalTextOf(this, "pending"));
                }
                // The action is built first because person() takes it over; request.person() is
                // the call that can throw here.
                content_->addWidget(person(request.person(), action));
            }
        }
        for (const SeedPartner& partner : state.partners) {
            auto* button = new QPushButton(personalTextOf(this, pickMode_ ? "select" : "remove"));
            button->setObjectName(pickMode_ ? QStringLiteral("seed-partner-choose") : QStringLiteral("seed-partner-remove"));
            button->setEnabled(!state.busy);
            // Captures the whole partner by value, because choosing needs the full record and not
            // just its id.
            connect(button, &QPushButton::clicked, this, [this, partner] {
                if (pickMode_) {
                    // The permission is read at the click, so it is the controller's current
                    // default and not the one from the time of drawing. With "SHARE",
                    // {"userId":"7"} is handed on with defaultSendPermission "SHARE" added.
                    const Json chosen = partner.chosenWith(controller_->state().defaultSendPermission);
                    // Directly connected slots run before the dialog closes, and this is used
                    // again on the next line, so they must not delete the page on the spot. Both
                    // ways out carry the same JSON.
                    Q_EMIT picked(json::dump(chosen));
                    closeAppDialog(this, json::dump(chosen));
                    return;
                }
                tasks_.start(change(QStringLiteral("remove"), partner.userId()));
            });
            content_->addWidget(person(partner, button));
        }
    } catch (...) {
        // Must run inside the handler, as std::current_exception() is null outside it. This error
        // comes from drawing and is separate from state.failure, so both lines can appear.
        content_->addWidget(personalErrorLine(this, personalErrorOf(this, std::current_exception())));
        auto* retry = new QPushButton(personalTextOf(this, "retry"));
        connect(retry, &QPushButton::clicked, this, [this] { tasks_.start(load()); });
        content_->addWidget(retry);
    }
    // Waits until the page is idle, so the text does not show during a load. After a search it is
    // left out, as the results or the no-match line already answer the user.
    if (!state.busy && state.partners.empty() && state.requests.empty() && !state.searched) {
        auto* empty = new QLabel(personalTextOf(this, "empty"));
        empty->setObjectName(QStringLiteral("seed-partner-empty"));
        content_->addWidget(empty);
    }
}

}  // namespace verdane
