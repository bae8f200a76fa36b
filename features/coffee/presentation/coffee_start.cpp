/*
 * Leads from an accepted quote to the page that runs the analysis. startCoffee() checks the
 * selection and the quote, counts the actions not yet synced, and then either prepares the request
 * and opens the result page or asks whether to show the offline queue. Its waits give the user
 * time to close the page or change the account, so it checks again what it still needs before
 * going on. The openers build a page and hand it to one shared helper, whose task waits for the
 * push to complete.
 */
#include "features/coffee/presentation/coffee_start.h"

#include "core/di/guard.h"
#include "core/widgets/diagnostics/diagnostic_error_snack_bar.h"
#include "core/localization/app_inline_text.h"
#include "core/messages/feature_message.h"
#include "core/widgets/dialogs/app_adaptive_dialog.h"
#include "core/widgets/dialogs/app_page_route.h"
#include "features/auth/application/auth_providers.h"
#include "features/coffee/application/coffee_session.h"
#include "features/coffee/presentation/pages/coffee_history_page.h"
#include "features/coffee/presentation/pages/coffee_pro_page.h"
#include "features/coffee/presentation/pages/coffee_result_page.h"
#include "features/coffee/presentation/pages/coffee_share_page.h"
#include "features/offline_records/presentation/offline_queue_page_host.h"

#include <QCoroSignal>
#include <QLabel>
#include <QPointer>
#include <QPushButton>

namespace verdane {
namespace {

// The sync dialog: true opens the offline queue.
QCoro::Task<bool> askToSyncFirst(QWidget* context, int count) {
    auto showing = showAppAnchoredDialog(context, [context, count]() -> QWidget* {
        const AppLocalizations texts = AppLocalizations::of(context);
        auto* text = new QLabel(featureMessage(texts, QStringLiteral("有 {p0} 条行为尚未同步，完成同步后即可开始。"), {count}));
        text->setObjectName(QStringLiteral("coffee-sync-first-text"));
        text->setWordWrap(true);
        auto* back = new QPushButton(featureText(texts, QStringLiteral("返回")));
        back->setObjectName(QStringLiteral("coffee-sync-first-back"));
        back->setFlat(true);
        auto* queue = new QPushButton(featureText(texts, QStringLiteral("查看待同步记录")));
        queue->setObjectName(QStringLiteral("coffee-sync-first-queue"));
        queue->setFlat(true);
        auto* dialog = new AppAdaptiveAlertDialog({.title = featureText(texts, QStringLiteral("先同步这些记录")),
                                                   .content = text,
                                                   .actions = {back, queue},
                                                   .maxWidth = 560,
                                                   .scrollable = false});
        dialog->setObjectName(QStringLiteral("coffee-sync-first"));
        QObject::connect(back, &QPushButton::clicked, dialog, [dialog] { closeAppDialog(dialog, false); });
        QObject::connect(queue, &QPushButton::clicked, dialog, [dialog] { closeAppDialog(dialog, true); });
        return dialog;
    });
    // The back button gives false and the queue button true. A dialog that ends without an answer
    // counts as back.
    const std::optional<QVariant> answer = co_await std::move(showing);
    co_return answer && answer->toBool();
}

QCoro::Task<> pushCoffeePage(QWidget* context, QWidget* page) {
    auto pushing = pushAppPage(context, page);
    co_await std::move(pushing);
}

}  // namespace

QCoro::Task<> startCoffee(QWidget* context, ProviderContainer& container, std::optional<QStringList> selection,
                          std::optional<CoffeeQuote> quote) {
    // The widget and the container are only referred to by this coroutine, and both can go away
    // during a wait; the pointer and the guard notice that. The selection and the quote are held
    // by value.
    const QPointer<QWidget> page(context);
    const auto alive = guardOf(&container);
    ProviderContainer* owner = &container;
    const QString user = *container.read(currentUserIdProvider);
    // The order matters: the container is read only after the guard has shown that it is still
    // there. The user is compared with the one signed in when the flow began.
    const auto current = [&] { return page && alive && *owner->read(currentUserIdProvider) == user; };
    try {
        // Inside the try, so that a bad selection shows in the snack bar. A missing or unpayable
        // quote, in contrast, ends the flow silently.
        validateCoffeeSelection(selection);
        if (!quote || !quote->payable()) {
            co_return;
        }
        const double charge = *quote->charge();
        auto counting = countUnsyncedCoffeeActions(container, selection);
        const int unsynced = co_await std::move(counting);
        if (!current()) {
            co_return;
        }
        if (unsynced == 0) {
            auto preparing = prepareCoffee(*owner, selection, charge);
            const CoffeeRequest row = co_await std::move(preparing);
            if (!current()) {
                co_return;
            }
            auto opening = openCoffeeResultPage(page, *owner, row, true);
            co_await std::move(opening);
            co_return;
        }
        auto asking = askToSyncFirst(page, unsynced);
        const bool toQueue = co_await std::move(asking);
        if (!toQueue || !page || !alive) {
            co_return;
        }
        QPointer<OfflineQueuePageHost> host = openOfflineQueuePage(page, *owner);
        if (host) {
            // Waits until the queue page is destroyed and then simply ends. The analysis does not
            // start by itself after syncing; it takes a new call, which counts the unsynced
            // actions again.
            auto closing = qCoro(host.data(), &QObject::destroyed);
            co_await std::move(closing);
        }
    } catch (...) {
        // Once the page is gone or the account has changed, the error is dropped: there is no
        // widget left to show it on, or it would appear to a different user.
        if (current()) {
            diagnosticErrorSnackBar(page, std::current_exception());
        }
    }
}

QCoro::Task<> openCoffeeResultPage(QWidget* context, ProviderContainer& container, CoffeeRequest row,
                                   bool startAtOnce) {
    // A plain function, not a coroutine: the page is built and the row moved into it before the
    // task is made, so the task holds nothing but the two widget pointers.
    return pushCoffeePage(context, new CoffeeResultPage(container, std::move(row), startAtOnce));
}

QCoro::Task<> openCoffeeProPage(QWidget* context, ProviderContainer& container) {
    return pushCoffeePage(context, new CoffeeProPage(container));
}

QCoro::Task<> openCoffeeHistoryPage(QWidget* context, ProviderContainer& container) {
    return pushCoffeePage(context, new CoffeeHistoryPage(container));
}

QCoro::Task<> openCoffeeSharePage(QWidget* context, ProviderContainer& container, QString title, QString output,
                                  QString date) {
    return pushCoffeePage(context,
                          new CoffeeSharePage(container, std::move(title), std::move(output), std::move(date)));
}

}  // namespace verdane
