/*
 * Draws the hub from the providers' present state and runs the actions started on it. Provider
 * listeners and execute() ask for a redraw through queueRender(), which folds several requests
 * into one; render() then takes the rows down and builds them anew. Actions that change data go
 * through execute(), which sets busy_, keeps a failure in error_ and renders again at the end.
 * Menus, dialogs and pushed pages are awaited, so code that touches the hub after such a wait
 * first checks a guard. The two import functions stand outside the class and leave failures to
 * whoever awaits them.
 */
#include "features/practice/presentation/pages/practice_hub_page.h"

#include "core/file/dialogs/file_service_providers.h"
#include "core/file/feature_file_service.h"
#include "core/localization/app_inline_text.h"
#include "core/messages/feature_error.h"
#include "core/platform/settled.h"
#include "core/widgets/dialogs/app_page_route.h"
#include "core/messages/feature_message.h"
#include "core/widgets/controls/settings_action_tile.h"
#include "core/widgets/dialogs/app_adaptive_dialog.h"
#include "core/widgets/paged_list/quiet_read_placeholder.h"
#include "features/goals/application/predefined_seed_l10n.h"
#include "features/offline_records/presentation/offline_queue_banner.h"
#include "features/practice/application/practice_hub_actions.h"
#include "features/practice/application/practice_providers.h"
#include "features/practice/domain/practice_hub_rules.h"
#include "features/practice/domain/practice_json_fields.h"
#include "features/practice/presentation/pages/practice_entry_detail_page.h"
#include "features/practice/presentation/pages/practice_learning_page.h"
#include "features/practice/presentation/pages/practice_page_openers.h"
#include "features/practice/presentation/widgets/practice_card_surface.h"
#include "features/practice/presentation/widgets/practice_composer_section.h"

#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPointer>
#include <QVBoxLayout>

#include <algorithm>

namespace verdane {
namespace {

// Callers pass an empty function for a card with no action of its own, such as the notices and the
// seed section. The key becomes the object name by which the card can be found.
QWidget* hubCard(QWidget* content, std::function<void()> onTap, const QString& key = {}) {
    auto* card = new PracticeCardSurface(content, {.onTap = std::move(onTap), .padding = QMargins(16, 12, 12, 12)});
    if (!key.isEmpty()) {
        card->setObjectName(key);
    }
    return card;
}

// A card row: a title over a subtitle, and an optional trailing control.
QWidget* hubRow(const QWidget* look, const QString& title, const QString& subtitle, QWidget* trailing = nullptr) {
    auto* row = new QWidget;
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(practiceLabel(title, AppTextStyle::titleSmall));
    // Without a subtitle no label is added, so the title is not followed by a blank line.
    if (!subtitle.isEmpty()) {
        texts->addWidget(practiceColouredLabel(look, subtitle, false));
    }
    // The texts take all the spare width, which pushes the trailing control to the far edge.
    line->addLayout(texts, 1);
    if (trailing) {
        line->addWidget(trailing);
    }
    return row;
}

// The import text box asks for 640 wide, so it fills the dialog (at most 560) inside
// its padding; in a narrow window it gives way instead of running past the edge.
class PracticeImportField : public QPlainTextEdit {
public:
    QSize sizeHint() const override { return {640, QPlainTextEdit::sizeHint().height()}; }
    QSize minimumSizeHint() const override { return {160, QPlainTextEdit::minimumSizeHint().height()}; }
};

}  // namespace

// Asks for the text to import and gives nullopt when the dialog ends without an answer. An empty
// text confirmed with the import button is not filtered out here, so judging the content is left
// to the code that sends it. A source other than "url" gets the JSON wording.
QCoro::Task<std::optional<QString>> askPracticeImportText(QWidget* context, QString source) {
    const bool url = source == QLatin1String("url");
    const QString title = appFeatureText(context, url ? QStringLiteral("从 URL 导入") : QStringLiteral("粘贴 JSON 配置"));
    const QString cancel = appFeatureText(context, QStringLiteral("取消"));
    const QString import = appFeatureText(context, QStringLiteral("导入"));
    QWidget* look = context;
    auto asking = showAppAnchoredDialog(context, [look, url, title, cancel, import] {
        auto* field = new PracticeImportField;
        field->setObjectName(QStringLiteral("practice-import-text"));
        field->setPlaceholderText(url ? QStringLiteral("https://example.com/config.json")
                                      : QStringLiteral("{\"schemaVersion\": 1, …}"));
        field->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        // The height follows the font: with a line spacing of 20, a URL gets 3 * 20 + 16 = 76 and
        // JSON gets 12 * 20 + 16 = 256.
        field->setFixedHeight(field->fontMetrics().lineSpacing() * (url ? 3 : 12) + 16);
        auto* no = practiceTextButton(cancel, QStringLiteral("practice-import-cancel"));
        auto* yes = practiceTextButton(import, QStringLiteral("practice-import-ok"));
        // The dialog measures its content no wider than a scroll box's own bound (some 36 lines' heights):
        // the frame is held to its full width instead, 560 at most and 40 from the window's sides.
        const int room = look && look->window() ? look->window()->width() - 80 : 560;
        // The minimum width follows the window. A window 1000 wide leaves 920, which is cut to
        // 560; one of 500 leaves 420, which is used as it is; one of 300 leaves 220, which is
        // raised to 280. Without a window it is 560.
        auto* dialog = new AppAdaptiveAlertDialog(
            {.title = title,
             .content = field,
             .actions = {no, yes},
             .constraints = AppBoxConstraints{.minWidth = double(std::clamp(room, 280, 560)), .maxWidth = 560},
             .maxWidth = 560},
            look);
        dialog->setObjectName(QStringLiteral("practice-import-dialog"));
        // Cancelling closes the dialog without a value, while the import button below closes it
        // with the text; that difference is what the caller sees as nullopt or a string.
        QObject::connect(no, &QPushButton::clicked, dialog, [dialog] { dismissAppDialog(dialog); });
        QObject::connect(yes, &QPushButton::clicked, dialog,
                         [dialog, field] { closeAppDialog(dialog, field->toPlainText()); });
        return dialog;
    });
    const std::optional<QVariant> answer = co_await std::move(asking);
    if (!answer) {
        co_return std::nullopt;
    }
    co_return answer->toString();
}

// Carries one import from the question to the sending. It ends quietly when the user gives no file
// or text, or when `context` is destroyed meanwhile. Failures are not caught here: they reach the
// awaiting caller, which for the hub is execute() and its error line. `source` is held by value
// across the waits, but the container is a reference and must outlive the whole import.
QCoro::Task<> importPracticeConfiguration(QWidget* context, ProviderContainer& container, QString source) {
    // The user can close the page while the picker or the dialog is open, so the widget is watched
    // and tested after each of these waits.
    const QPointer<QWidget> page(context);
    ProviderContainer* where = &container;
    if (source == QLatin1String("file")) {
        // The file's UTF-8 bytes are what is checked and sent: no UTF-16 copy is made.
        const std::shared_ptr<FeatureFileService> files = where->read(featureFileServiceProvider);
        // `files` is a local of this coroutine, so the service stays alive at least until the
        // picking has ended.
        auto picking = files->pickConfiguration();
        const std::optional<QByteArray> utf8 = co_await std::move(picking);
        if (!utf8 || !page) {
            co_return;
        }
        // The texts are looked up through the page after the wait, which is why a vanished page
        // ends the import above even when a file was picked.
        auto sending = sendPracticeConfigurationFileImport(*where, AppLocalizations::of(page), *utf8);
        co_await std::move(sending);
        co_return;
    }
    // Reached for each source but "file"; the same word is passed on with the text, so the sending
    // side can tell a URL from pasted JSON.
    auto asking = askPracticeImportText(context, source);
    const std::optional<QString> text = co_await std::move(asking);
    if (!text || !page) {
        co_return;
    }
    auto sending = sendPracticeConfigurationImport(*where, AppLocalizations::of(page), source, *text);
    co_await std::move(sending);
}

PracticeHubPage::PracticeHubPage(ProviderContainer& container, PracticeType type, QWidget* parent)
    : PracticeColumnPage({.objectName = QStringLiteral("practice-hub-page"),
                          .maxWidth = 1000,
                          .refreshable = true},
                         parent),
      container_(container),
      type_(type) {
    // One callback serves the four listeners below. It only queues a redraw, so a provider that
    // reports a change in the middle of other work never rebuilds the rows under that work.
    const auto queue = [self = QPointer<PracticeHubPage>(this)] {
        if (self) {
            self->queueRender();
        }
    };
    // The subscriptions are stored in the page, so the listeners last beyond this constructor.
    const auto keep = [this](ProviderSubscription subscription) {
        subscriptions_.push_back(std::make_shared<ProviderSubscription>(std::move(subscription)));
    };
    keep(container_.listen(practicePlansProvider, queue));
    keep(container_.listen(practiceEntriesProvider, queue));
    keep(container_.listen(practiceExecutionStatusProvider, queue));
    keep(container_.listen(practiceConfigurationsProvider, queue));
    // The first render is direct, so the page has its rows as soon as it is built, even if the
    // providers have no values yet. What arrives later comes in through the listeners.
    render();
}

// Does not go through execute(): busy_ and error_ stay as they are, the buttons stay enabled, and
// changed data reaches the rows through the provider listeners.
QCoro::Task<> PracticeHubPage::refresh() {
    auto refreshing = refreshPracticeHub(container_);
    co_await std::move(refreshing);
}

// Folds redraw requests together. If plans and entries both change in one turn, the first call
// sets the flag and posts a render, the second returns at the flag, and the rows are built once.
void PracticeHubPage::queueRender() {
    if (renderQueued_) {
        return;
    }
    renderQueued_ = true;
    QMetaObject::invokeMethod(
        this,
        [self = QPointer<PracticeHubPage>(this)] {
            // The flag decides, not the posted call: execute() clears it when it renders directly,
            // and the call still waiting in the event queue then finds nothing to do.
            if (self && self->renderQueued_) {
                self->renderQueued_ = false;
                self->render();
            }
        },
        Qt::QueuedConnection);
}

// Runs one action with the page marked busy and keeps its failure for the error line. It does not
// look at busy_ itself, so callers that must not overlap have to check it first. A failed action
// is not thrown on: whoever awaits this sees a normal end. `action` is taken by value, so the
// function object lives in this coroutine until the action has ended.
QCoro::Task<> PracticeHubPage::execute(std::function<QCoro::Task<>()> action) {
    const auto self = guardOf(this);
    busy_ = true;
    // The last failure is forgotten at the start, so its line goes with the queued render below
    // and does not stay beside a new action.
    error_ = nullptr;
    // Built again on the next turn: an action that opens a dialog at once (an import asking for its
    // text) shows it over the page as it stands, not over rows taken down and not yet laid out again.
    queueRender();
    // Turns an exception from the action into a value, so the lines that clear busy_ below run
    // after a failure too. Otherwise the buttons would stay disabled.
    auto running = settled(action());
    const Settled<void> ran = co_await std::move(running);
    // With the page closed there is nothing to unlock or to show, so the result is dropped, a
    // failure included.
    if (!self) {
        co_return;
    }
    if (ran.error) {
        self->error_ = ran.error;
        reloadAfterActivePlanRefusal(self->container_, ran.error);
    }
    self->busy_ = false;
    // This cancels a render that is still queued, since the direct one on the next line already
    // shows the final state. An action that ends before the next turn thus causes one rebuild, not
    // two.
    self->renderQueued_ = false;
    // Has to run before the lookup below: render() creates the error label, and does so only while
    // error_ is set.
    self->render();
    if (ran.error) {
        // The error line stands at the top: it comes into view instead of the kept offset.
        self->bringIntoView(self->findChild<QWidget*>(QStringLiteral("practice-hub-error")));
    }
}

// A plan's card stays tappable while another action runs, and its menu leads here, so the check
// for busy_ is made here and not left to disabled buttons.
QCoro::Task<> PracticeHubPage::startPlan(PracticePlan plan) {
    if (busy_) {
        co_return;  // another action runs: this one is not started
    }
    // The action holds the container and its own copy of the plan, not the page, so it can finish
    // after the page is closed.
    ProviderContainer* container = &container_;
    auto running = execute([container, plan] { return startPracticePlan(*container, plan); });
    co_await std::move(running);
}

// Asks nothing itself: planActions() has had the user confirm before it calls this. While another
// action runs it returns without a message.
QCoro::Task<> PracticeHubPage::cancelPlan(PracticePlan plan) {
    if (busy_) {
        co_return;
    }
    ProviderContainer* container = &container_;
    auto running = execute([container, plan] { return cancelPracticePlan(*container, plan); });
    co_await std::move(running);
}

// Offers what practicePlanActionRows() lists for the plan and carries out the choice. The switch
// turns each action into a row with an id, and the branches after the wait turn the id back into a
// method call. A new action therefore needs both a case and a branch: with the case alone the row
// appears but choosing it does nothing.
QCoro::Task<> PracticeHubPage::planActions(PracticePlan plan) {
    const auto self = guardOf(this);
    const AppLocalizations texts = AppLocalizations::of(this);
    const PracticePlanActionRows actions = practicePlanActionRows(plan);
    std::vector<PracticeActionRow> rows;
    // The third value of a row is the id that comes back as the choice. The heading and the note
    // below have none, as they only inform.
    rows.push_back({practice_json::optionalText(plan.json(), "name").value_or(QString()), practicePlanDescription(texts, plan),
                    QString(), QStringLiteral("plan-action-heading")});
    if (actions.legacyNote) {
        rows.push_back({appInlineText(this,
                                      "这是旧版持续计划，每日沿用原时刻与种子，不会按十个种子结束。若要使用新轮次，请先确认取消旧计划，再新建ziz计划；历史记录保持不变。",
                                      "這是舊版持續計劃，每日沿用原時刻與種子，不會按十個種子結束。若要使用新輪次，請先確認取消舊計劃，再新建duz計劃；歷史記錄保持不變。",
                                      "This older plan repeats its original daily times and seeds. To use ten-seed rounds, "
                                      "cancel it first, then create a new Doz-uziz Iviroro plan. Your history will stay unchanged."),
                        QString(), QString(), QStringLiteral("plan-action-legacy")});
    }
    // The rows follow the order of the given list, so the sequence of the menu is decided outside
    // this page.
    for (const PracticePlanAction action : actions.actions) {
        // There is no default case, so a compiler that warns about unhandled enum values can point
        // out an action missing here.
        switch (action) {
            case PracticePlanAction::round:
                rows.push_back({appInlineText(this, "本轮全部安排", "本輪全部安排", "All sessions in this round"), QString(),
                                QStringLiteral("round"), QStringLiteral("plan-action-round")});
                break;
            case PracticePlanAction::start:
                rows.push_back({appFeatureText(this, QStringLiteral("开始执行")),
                                appInlineText(this,
                                              "开始后将按提醒设置安排通知。Android 会在重启、升级或时间变更后恢复有效提醒；"
                                              "可在“练习提醒”关闭。",
                                              "開始後將依提醒設定安排通知。Android 會在重啟、升級或時間變更後恢復有效提醒；"
                                              "可在「練習提醒」關閉。",
                                              "Starting schedules notifications according to your reminder settings. "
                                              "Android restores active reminders after a restart, update or time change. "
                                              "You can turn them off in Practice reminders."),
                                QStringLiteral("start"), QStringLiteral("plan-action-start")});
                break;
            case PracticePlanAction::edit:
                rows.push_back({appFeatureText(this, QStringLiteral("修改名称与时间")), QString(), QStringLiteral("edit"),
                                QStringLiteral("plan-action-edit")});
                break;
            case PracticePlanAction::cancel:
                rows.push_back({appFeatureText(this, QStringLiteral("取消计划")), QString(), QStringLiteral("cancel"),
                                QStringLiteral("plan-action-cancel")});
                break;
            case PracticePlanAction::repeat:
                rows.push_back({appFeatureText(this, QStringLiteral("再练一轮")), QString(), QStringLiteral("repeat"),
                                QStringLiteral("plan-action-repeat")});
                break;
            case PracticePlanAction::stats:
                rows.push_back({appFeatureText(this, QStringLiteral("查看练习时光")), QString(), QStringLiteral("stats"),
                                QStringLiteral("plan-action-stats")});
                break;
        }
    }
    auto choosing = practiceChooseAction(this, std::move(rows), QStringLiteral("practice-plan-actions"));
    const std::optional<QString> chosen = co_await std::move(choosing);
    // Two cases end here: the page was closed while the menu was open, or the user left the menu
    // without choosing.
    if (!self || !chosen) {
        co_return;
    }
    if (*chosen == QLatin1String("round")) {
        auto opening = self->openRound(plan);
        co_await std::move(opening);
    } else if (*chosen == QLatin1String("edit")) {
        auto opening = self->openEditor(plan);
        co_await std::move(opening);
    } else if (*chosen == QLatin1String("repeat")) {
        // This starts a new plan and leaves the old one untouched. The editor is opened without a
        // plan, which leads to the calendar page, so nothing of the old round is handed on.
        auto asking = practiceConfirm(self.get(), appFeatureText(self.get(), QStringLiteral("再练一轮？")),
                                      appFeatureText(self.get(), QStringLiteral("将创建一份新计划，原轮次的记录和统计继续保留。")));
        const bool confirmed = co_await std::move(asking);
        // The confirmation is a second wait in which the page may close, so the guard is tested
        // again.
        if (self && confirmed) {
            auto opening = self->openEditor(std::nullopt);
            co_await std::move(opening);
        }
    } else if (*chosen == QLatin1String("stats")) {
        auto opening = self->openStats(plan);
        co_await std::move(opening);
    } else if (*chosen == QLatin1String("cancel")) {
        // Cancelling ends the plan's later sessions and reminders, so it runs only after a
        // separate yes; an answer of no leaves the plan as it is.
        auto asking = practiceConfirm(
            self.get(), appFeatureText(self.get(), QStringLiteral("取消计划？")),
            appFeatureText(self.get(), QStringLiteral("停止后续安排与提醒；保留历史，取消前真实创建的离线记录仍按服务端规则补传。")));
        const bool confirmed = co_await std::move(asking);
        if (self && confirmed) {
            auto canceling = self->cancelPlan(plan);
            co_await std::move(canceling);
        }
    } else if (*chosen == QLatin1String("start")) {
        // Starts without a second question: the subtitle of the row has already told the user that
        // notifications will be scheduled.
        auto starting = self->startPlan(plan);
        co_await std::move(starting);
    }
}

// Waits for the round's page and then reloads the hub, so that changes made there show up. The
// reload is skipped if the hub itself has gone in the meantime.
QCoro::Task<> PracticeHubPage::openRound(PracticePlan plan) {
    const auto self = guardOf(this);
    ProviderContainer* container = &container_;
    auto showing = pushAppPage(this, [container, plan] { return seedCyclePlanPage(*container, plan); });
    co_await std::move(showing);
    if (!self) {
        co_return;
    }
    auto refreshing = self->refresh();
    co_await std::move(refreshing);
}

// Opens the editor for the given plan, or the calendar page when there is none; the create button,
// a repeated round and a configuration's plan row all come here without one.
QCoro::Task<> PracticeHubPage::openEditor(std::optional<PracticePlan> plan) {
    const auto self = guardOf(this);
    ProviderContainer* container = &container_;
    // The type is copied, so the function that builds the page needs nothing from the hub.
    const PracticeType type = type_;
    auto showing = pushAppPage(this, [container, plan, type]() -> QWidget* {
        return plan ? practicePlanEditorPage(*container, type, *plan) : practiceCalendarPage(*container);
    });
    co_await std::move(showing);
    if (self) {
        // Only the plan reads are marked as out of date, not the whole hub as after a round. No
        // render is called here; the new rows come through the provider listener.
        invalidatePracticePlanReads(self->container_);
    }
}

// Needs no guard, since nothing after the wait touches the hub, and no reload follows. The plan's
// id is handed over here, while the shortcut in render() gives only the type.
QCoro::Task<> PracticeHubPage::openStats(PracticePlan plan) {
    ProviderContainer* container = &container_;
    auto showing = pushAppPage(this, [container, plan] { return practiceAchievementsPage(*container, plan.type(), plan.id()); });
    co_await std::move(showing);
}

// Offers the actions for one configuration and runs the chosen one. Editing, archiving and
// deleting go through execute(), so their failures appear on the hub's error line; creating a plan
// only opens a page and does not set busy_.
QCoro::Task<> PracticeHubPage::configurationActions(PracticeConfiguration configuration) {
    const auto self = guardOf(this);
    const bool archived = configuration.archived();
    std::vector<PracticeActionRow> rows;
    rows.push_back({configuration.name(), QString(), QString(),
                    QStringLiteral("configuration-action-heading")});
    // An archived configuration is not offered for new plans; its other actions stay.
    if (!archived) {
        rows.push_back({appFeatureText(this, QStringLiteral("使用此配置创建计划")), QString(), QStringLiteral("plan"),
                        QStringLiteral("configuration-action-plan")});
    }
    rows.push_back({appFeatureText(this, QStringLiteral("查看、编辑条目")), QString(), QStringLiteral("edit"),
                    QStringLiteral("configuration-action-edit")});
    // Both wordings share the id "archive". The function called for it gets just the
    // configuration, so the direction has to be told from that and not from the text chosen here.
    rows.push_back({appFeatureText(this, archived ? QStringLiteral("取消归档") : QStringLiteral("归档配置")), QString(),
                    QStringLiteral("archive"), QStringLiteral("configuration-action-archive")});
    // Offered whether or not a plan uses the configuration, since that is not checked here. A
    // delete that fails shows its error through execute().
    rows.push_back({appFeatureText(this, QStringLiteral("删除未使用配置")), QString(), QStringLiteral("delete"),
                    QStringLiteral("configuration-action-delete")});
    auto choosing = practiceChooseAction(this, std::move(rows), QStringLiteral("practice-configuration-actions"));
    const std::optional<QString> chosen = co_await std::move(choosing);
    if (!self || !chosen) {
        co_return;
    }
    ProviderContainer* container = &self->container_;
    if (*chosen == QLatin1String("plan")) {
        auto opening = self->openEditor(std::nullopt);
        co_await std::move(opening);
    } else if (*chosen == QLatin1String("edit")) {
        QPointer<PracticeHubPage> page(self.get());
        // The inner lambda captures nothing and gets its values as parameters, which a coroutine
        // copies into its own frame. Captures would stay in the lambda object and be gone once
        // that is destroyed, even with the coroutine still waiting.
        auto running = self->execute([page, container, configuration]() -> QCoro::Task<> {
            return [](QPointer<PracticeHubPage> hub, ProviderContainer* where,
                      PracticeConfiguration summary) -> QCoro::Task<> {
                auto reading = readPracticeConfigurationVersion(*where, summary.requiredId());
                // The list holds only the configuration's summary, so the version to edit is read
                // first. If the read fails, the editor is not opened and the error reaches
                // execute().
                PracticeConfigurationVersion version = co_await std::move(reading);
                if (!hub) {
                    co_return;
                }
                auto editing = pushAppPage(hub, [where, summary, version] {
                    return practiceConfigurationEditorPage(*where, summary, version, false);
                });
                // The editor is awaited inside the action, so busy_ stays set until it is closed,
                // and the hub is rendered again after that.
                co_await std::move(editing);
            }(page, container, configuration);
        });
        co_await std::move(running);
    } else if (*chosen == QLatin1String("archive")) {
        auto running = self->execute([container, configuration] { return archivePracticeConfiguration(*container, configuration); });
        co_await std::move(running);
    } else if (*chosen == QLatin1String("delete")) {
        auto asking = practiceConfirm(self.get(), appFeatureText(self.get(), QStringLiteral("删除此配置？")),
                                      appFeatureText(self.get(), QStringLiteral("已经被任何计划引用的配置不能删除，可使用归档。")));
        const bool confirmed = co_await std::move(asking);
        if (self && confirmed) {
            // Runs only after the confirmation, with copies of what it needs, so the delete does
            // not depend on the hub staying open.
            auto running = self->execute([container, configuration] { return deletePracticeConfiguration(*container, configuration); });
            co_await std::move(running);
        }
    }
}

// The import tiles check busy_ before they call this, as neither this method nor execute() refuses
// a second run.
QCoro::Task<> PracticeHubPage::importConfiguration(QString source) {
    QPointer<PracticeHubPage> page(this);
    ProviderContainer* container = &container_;
    auto running = execute([page, container, source]() -> QCoro::Task<> {
        // This lambda is no coroutine: it only hands on the other function's task, so its captures
        // are read at once and need not outlive the call.
        return importPracticeConfiguration(page.data(), *container, source);
    });
    co_await std::move(running);
}

// Lists the requests still awaiting confirmation and sends the chosen one again. The whole course,
// menu included, is one action of execute(), so the buttons that follow busy_ stay disabled until
// the user has decided and the sending has ended.
QCoro::Task<> PracticeHubPage::pendingRequests() {
    QPointer<PracticeHubPage> page(this);
    ProviderContainer* container = &container_;
    auto running = execute([page, container]() -> QCoro::Task<> {
        return [](QPointer<PracticeHubPage> hub, ProviderContainer* where) -> QCoro::Task<> {
            auto listing = practicePendingRequests(*where);
            const std::vector<Json> records = co_await std::move(listing);
            if (!hub) {
                co_return;
            }
            const AppLocalizations texts = AppLocalizations::of(hub);
            std::vector<PracticeActionRow> rows;
            // With nothing pending the menu still opens, with one line that says so, so the tap
            // gets an answer.
            if (records.empty()) {
                rows.push_back({appFeatureText(hub, QStringLiteral("没有未确认请求")), QString(), QString(),
                                QStringLiteral("pending-requests-empty")});
            }
            // Each row's id is its position in `records`: the third request gets "2", and choosing
            // it sends records[2]. The vector belongs to this coroutine and does not change while
            // the menu is open, so the position stays right even if new requests come up
            // meanwhile.
            for (size_t i = 0; i < records.size(); ++i) {
                rows.push_back({practicePendingRequestLabel(texts, records[i]), QString(), QString::number(i),
                                QStringLiteral("pending-request-") + QString::number(i)});
            }
            auto choosing = practiceChooseAction(hub, std::move(rows), QStringLiteral("practice-pending-requests"),
                                                 appFeatureText(hub, QStringLiteral("恢复原请求")), true);
            const std::optional<QString> chosen = co_await std::move(choosing);
            if (!hub || !chosen) {
                co_return;
            }
            auto resending = resumePracticeRequest(*where, records[size_t(chosen->toInt())]);
            co_await std::move(resending);
        }(page, container);
    });
    co_await std::move(running);
}

// Builds all rows from what the providers hold now, without waiting for anything; the order of the
// addWidget calls is the order on the page. Since the widgets are made anew each time, whatever
// they hold themselves is lost. Callbacks run long after this method has returned, so they carry a
// guarded pointer to the page and copies of plans and ids, never references to the locals here.
void PracticeHubPage::render() {
    const AppLocalizations texts = AppLocalizations::of(this);
    setTitle(featureMessage(texts, QStringLiteral("{p0}设置"), {appFeatureText(this, QStringLiteral("ziz"))}));
    // The old rows have to go before the first new one is added, or each render would append a
    // second set.
    clearRows();
    const QPointer<PracticeHubPage> self(this);
    rows()->addWidget(new OfflineQueueBanner(container_));
    rows()->addWidget(practiceLabel(appFeatureText(this, QStringLiteral("管理计划、学习内容与提醒。首页开关不影响正在执行的计划。"))));
    // The label exists only while a failure is kept, and execute() looks it up by this object name
    // to scroll to it.
    if (error_) {
        QLabel* error = practiceColouredLabel(this, featureError(texts, error_), true, QStringLiteral("practice-hub-error"));
        error->setContentsMargins(0, 12, 0, 12);
        rows()->addWidget(error);
    }
    const auto plansState = container_.read(practicePlansProvider)->state();
    std::vector<PracticePlan> plans;
    // Without a value the list stays empty and the rest of the page is still drawn, so a slow or
    // failed read does not block the other sections.
    if (const auto* list = plansState.valueOrNull()) {
        plans = *list;
    }
    // Tested apart from the value, so a state that has both an error and a list shows this line
    // and still lists the plans below.
    if (plansState.hasError()) {
        rows()->addWidget(practiceColouredLabel(
            this, featureMessage(texts, QStringLiteral("计划读取失败：{p0}"), {plansState.error()}), true,
            QStringLiteral("practice-hub-plans-error")));
    }
    auto* create = practiceActionButton(this, appFeatureText(this, QStringLiteral("新建计划")), true, practice_glyph::add,
                                        QStringLiteral("practice-hub-create-plan"));
    // Read once, when the button is made. A change of busy_ shows only after the next render,
    // which is why execute() asks for one at its start and does one at its end.
    create->setEnabled(!busy_);
    connect(create, &QPushButton::clicked, this, [self] {
        if (self) {
            auto opening = self->openEditor(std::nullopt);
            Q_UNUSED(opening);
        }
    });
    rows()->addWidget(create, 0, Qt::AlignLeft);
    // Shortcuts.
    ProviderContainer* container = &container_;
    const PracticeType type = type_;
    auto* shortcuts = new QWidget;
    auto* shortcutColumn = new QVBoxLayout(shortcuts);
    shortcutColumn->setContentsMargins(0, 0, 0, 0);
    // Gives the practice type and no plan id, so the page opened here is not tied to one plan as
    // it is from a plan's menu.
    shortcutColumn->addWidget(new SettingsActionTile(VerdaneIcon{practice_glyph::insights},
                                                     appFeatureText(this, QStringLiteral("我的练习时光")), std::nullopt,
                                                     [self, container, type] {
                                                         if (self) {
                                                             auto opening = pushAppPage(self, [container, type] {
                                                                 return practiceAchievementsPage(*container, type, std::nullopt);
                                                             });
                                                             Q_UNUSED(opening);
                                                         }
                                                     }));
    auto* divider = new QFrame;
    divider->setFrameShape(QFrame::HLine);
    shortcutColumn->addWidget(divider);
    shortcutColumn->addWidget(new SettingsActionTile(VerdaneIcon{practice_glyph::notifications},
                                                     appFeatureText(this, QStringLiteral("提醒设置")), std::nullopt,
                                                     [self, container] {
                                                         if (self) {
                                                             auto opening = pushAppPage(self, [container] {
                                                                 return practiceReminderSettingsPage(*container);
                                                             });
                                                             Q_UNUSED(opening);
                                                         }
                                                     }));
    auto* shortcutsCard = new PracticeCardSurface(shortcuts, {.padding = QMargins(0, 4, 0, 4)});
    shortcutsCard->setObjectName(QStringLiteral("practice-settings-shortcuts"));
    rows()->addWidget(shortcutsCard);
    // Foreign active plans and several active plans.
    std::vector<PracticePlan> active;
    for (const PracticePlan& plan : plans) {
        if (plan.active()) {
            active.push_back(plan);
        }
    }
    bool foreign = false;
    for (const PracticePlan& plan : active) {
        // One active plan of another type is enough: on a page for custom practice, an active seed
        // plan sets this, and the notice then says why no other plan can be started.
        foreign = foreign || plan.type() != type_;
    }
    if (foreign) {
        auto* notice = hubRow(this,
                              featureMessage(texts, QStringLiteral("当前正在执行：{p0}"),
                                             {practice_json::optionalText(active.front().json(), "name").value_or(QString())}),
                              appFeatureText(this, QStringLiteral("完成或取消当前计划后，才能开始另一项计划")));
        rows()->addWidget(hubCard(notice, {}, QStringLiteral("practice-hub-foreign-plan")));
    }
    QStringList activeIds;
    const auto execution = container_.read(practiceExecutionStatusProvider)->state();
    // The execution status is preferred, as it can name active plans that the loaded list lacks.
    // Until it has a value, the active plans of the list stand in for it.
    if (const auto* status = execution.valueOrNull()) {
        activeIds = status->activePlanIds;
    } else {
        for (const PracticePlan& plan : active) {
            activeIds << plan.id();
        }
    }
    // One active plan is the normal case; the card appears from two on, to let the user cancel the
    // surplus ones.
    if (activeIds.size() > 1) {
        auto* several = new QWidget;
        auto* column = new QVBoxLayout(several);
        column->setContentsMargins(0, 0, 0, 0);
        column->addWidget(practiceLabel(
            appFeatureText(this, QStringLiteral("账号中存在多个执行中的旧计划。开始新计划前，请保留需要的一项并取消其他项。")),
            AppTextStyle::titleSmall));
        for (const QString& id : activeIds) {
            // The id stands in for the name, so a plan that has no name, or is not in the loaded
            // list, still gets a row that can be tapped.
            QString name = id;
            for (const PracticePlan& plan : plans) {
                if (plan.id() == id) {
                    name = practice_json::optionalText(plan.json(), "name").value_or(id);
                }
            }
            auto* row = practiceTextButton(name, QStringLiteral("practice-hub-active-") + id);
            row->setStyleSheet(QStringLiteral("text-align: left; padding: 8px 4px;"));
            row->setEnabled(!busy_);
            connect(row, &QPushButton::clicked, this, [self, container, id] {
                if (!self) {
                    return;
                }
                // The nested plan dialog runs its own start or cancel under the busy flag once this read has ended.
                QPointer<PracticeHubPage> page(self);
                // The plan is read by its id, since the list on the page may not contain it. Doing
                // so inside execute() brings a failed read to the error line.
                auto running = self->execute([page, container, id]() -> QCoro::Task<> {
                    return [](QPointer<PracticeHubPage> hub, ProviderContainer* where, QString planId) -> QCoro::Task<> {
                        auto reading = readPracticePlan(*where, planId);
                        PracticePlan plan = co_await std::move(reading);
                        if (hub) {
                            // With the flag still set, startPlan() and cancelPlan() would return
                            // at their first check and the menu's choice would do nothing.
                            hub->busy_ = false;
                            auto acting = hub->planActions(std::move(plan));
                            co_await std::move(acting);
                        }
                    }(page, container, id);
                });
                Q_UNUSED(running);
            });
            column->addWidget(row);
        }
        rows()->addWidget(hubCard(several, {}, QStringLiteral("practice-hub-several-active")));
    }
    auto* heading = practiceLabel(appFeatureText(this, QStringLiteral("我的计划")), AppTextStyle::titleMedium,
                                  QStringLiteral("practice-settings-plans-heading"));
    rows()->addWidget(heading);
    // Only plans of this page's type are listed; a plan of another type shows up solely through
    // the notices above, and only while it is active.
    for (const PracticePlan& plan : plans) {
        if (plan.type() != type_) {
            continue;
        }
        QWidget* more = practiceIconButton(this, practice_glyph::moreVert, appInlineText(this, "设置", "設定", "Settings"),
                                           [self, plan] {
                                               if (self) {
                                                   auto acting = self->planActions(plan);
                                                   Q_UNUSED(acting);
                                               }
                                           },
                                           QStringLiteral("practice-plan-more-") + plan.id());
        more->setEnabled(!busy_);
        QWidget* row = hubRow(this, practice_json::optionalText(plan.json(), "name").value_or(QString()),
                              practicePlanDescription(texts, plan), more);
        rows()->addWidget(hubCard(row,
                                  [self, plan] {
                                      if (!self) {
                                          return;
                                      }
                                      // A tap on a seed round goes straight to its sessions, and
                                      // its menu is reached through the button. For other plans
                                      // the card and the button open the same menu.
                                      if (plan.isSeedCycle()) {
                                          auto opening = self->openRound(plan);
                                          Q_UNUSED(opening);
                                      } else {
                                          auto acting = self->planActions(plan);
                                          Q_UNUSED(acting);
                                      }
                                  },
                                  QStringLiteral("practice-plan-") + plan.id()));
    }
    // Custom practice is built from the user's own configurations; the other types get the ten
    // predefined seeds to study instead.
    if (type_ == PracticeType::custom) {
        renderConfigurations();
    } else {
        auto* seeds = new QWidget;
        auto* seedColumn = new QVBoxLayout(seeds);
        seedColumn->setContentsMargins(0, 0, 0, 0);
        // A section header, not a link: book icon, title, and an arrow that tells whether it is open.
        auto* toggle = practiceTextButton(QString(), QStringLiteral("practice-hub-seeds"));
        toggle->setCheckable(true);
        // The button's own text is empty because labels inside it draw the heading, so the name
        // for screen readers has to be set separately.
        toggle->setAccessibleName(appFeatureText(this, QStringLiteral("种子学习")));
        toggle->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        toggle->setMinimumHeight(48);
        // This layout sits inside the button, so the icon, the heading and the arrow together form
        // its face.
        auto* heading = new QHBoxLayout(toggle);
        heading->setContentsMargins(4, 0, 4, 0);
        heading->setSpacing(12);
        const QColor ink = palette().color(QPalette::Text);
        auto* bookIcon = new QLabel;
        bookIcon->setPixmap(practiceGlyphPixmap(practice_glyph::book, ink, 20));
        auto* headingText = practiceLabel(toggle->accessibleName(), AppTextStyle::titleSmall);
        auto* arrow = new QLabel;
        arrow->setObjectName(QStringLiteral("practice-hub-seeds-arrow"));
        // The arrow shows the state by its glyph and also carries it as the property "open", so
        // the state can be read without comparing pictures.
        const auto pointArrow = [arrow, ink](bool open) {
            arrow->setPixmap(practiceGlyphPixmap(open ? practice_glyph::expandLess : practice_glyph::expandMore, ink, 24));
            arrow->setProperty("open", open);
        };
        // toggled is sent only on a change, so the closed state has to be drawn once by hand.
        pointArrow(false);
        for (QLabel* part : {bookIcon, headingText, arrow}) {
            // A press on a label would otherwise land on the label and not on the button under it;
            // with this, the whole header can be clicked.
            part->setAttribute(Qt::WA_TransparentForMouseEvents);
        }
        heading->addWidget(bookIcon);
        heading->addWidget(headingText, 1);
        heading->addWidget(arrow);
        connect(toggle, &QPushButton::toggled, arrow, pointArrow);
        seedColumn->addWidget(toggle);
        auto* list = new QWidget;
        // The list starts closed, in step with the unchecked button and the arrow. As each render
        // makes it anew, a redraw also closes a list the user had opened.
        list->setVisible(false);
        auto* seedList = new QVBoxLayout(list);
        // The number is both the key for the name and the id given to the learning page: row 3
        // shows the name of seed 3 and opens the page for 3.
        for (int seed = 1; seed <= 10; ++seed) {
            auto* row = practiceTextButton(PredefinedSeedL10n::getSeedName(texts, seed),
                                           QStringLiteral("practice-hub-seed-") + QString::number(seed));
            row->setIcon(QIcon(practiceGlyphPixmap(practice_glyph::book, palette().color(QPalette::Text), 18)));
            row->setStyleSheet(QStringLiteral("text-align: left; padding: 6px 12px;"));
            connect(row, &QPushButton::clicked, this, [self, container, seed] {
                if (self) {
                    auto opening = pushAppPage(self, new PracticeLearningPage(*container, qint64(seed), std::nullopt));
                    Q_UNUSED(opening);
                }
            });
            seedList->addWidget(row);
        }
        // The signal's checked value is passed directly as the visibility, so the list and the
        // arrow follow the same switch.
        connect(toggle, &QPushButton::toggled, list, &QWidget::setVisible);
        seedColumn->addWidget(list);
        rows()->addWidget(hubCard(seeds, {}));
    }
    addEntryHistory();
    auto* pending = practiceTextButton(appInlineText(this, "待完成操作", "待完成操作", "Pending changes"),
                                       QStringLiteral("practice-hub-pending"));
    pending->setEnabled(!busy_);
    connect(pending, &QPushButton::clicked, this, [self] {
        if (self) {
            auto listing = self->pendingRequests();
            Q_UNUSED(listing);
        }
    });
    rows()->addWidget(pending, 0, Qt::AlignLeft);
    // Blank room after the last row; the stretch below takes up any height left over, so a short
    // page keeps its rows at the top.
    rows()->addSpacing(70);
    rows()->addStretch(1);
}

// Adds the create and import tiles first and the configurations after them. The tiles stand before
// the checks on the read, so they can be used while the list is still loading or has failed to
// load.
void PracticeHubPage::renderConfigurations() {
    const AppLocalizations texts = AppLocalizations::of(this);
    const QPointer<PracticeHubPage> self(this);
    ProviderContainer* container = &container_;
    rows()->addWidget(practiceLabel(appFeatureText(this, QStringLiteral("我的条目配置")), AppTextStyle::titleMedium));
    auto* actions = new QWidget;
    auto* column = new QVBoxLayout(actions);
    column->setContentsMargins(0, 0, 0, 0);
    auto* create = new SettingsActionTile(VerdaneIcon{practice_glyph::editNote},
                                          appInlineText(this, "创建配置", "建立設定", "Create configuration"), std::nullopt,
                                          [self, container] {
                                              if (self) {
                                                  auto opening = pushAppPage(self, [container] {
                                                      return practiceConfigurationEditorPage(*container, std::nullopt,
                                                                                             std::nullopt, false);
                                                  });
                                                  Q_UNUSED(opening);
                                              }
                                          });
    create->setObjectName(QStringLiteral("practice-hub-create-configuration"));
    column->addWidget(create);
    auto* divider = new QFrame;
    divider->setFrameShape(QFrame::HLine);
    column->addWidget(divider);
    // One line per way to import. The source word is what importPracticeConfiguration() decides
    // by: "file" opens the picker, the other two open the text dialog.
    const struct {
        const char* source;
        char32_t glyph;
        const char *simplified, *traditional, *english;
    } imports[] = {{"json", practice_glyph::dataObject, "导入 JSON", "匯入 JSON", "Import JSON"},
                   {"file", practice_glyph::fileOpen, "导入文件", "匯入檔案", "Import file"},
                   {"url", practice_glyph::link, "导入链接", "匯入連結", "Import URL"}};
    for (const auto& import : imports) {
        // The word is copied into a string of its own, so the callback does not refer to this
        // loop's variable or the table.
        const QString source = QString::fromLatin1(import.source);
        auto* tile = new SettingsActionTile(VerdaneIcon{import.glyph},
                                            appInlineText(this, import.simplified, import.traditional, import.english),
                                            std::nullopt, [self, source] {
                                                // busy_ is set at once, but the tile is disabled
                                                // only by the next render. This test stops a second
                                                // tap that falls between the two.
                                                if (self && !self->busy_) {
                                                    auto importing = self->importConfiguration(source);
                                                    Q_UNUSED(importing);
                                                }
                                            });
        tile->setObjectName(QStringLiteral("practice-hub-import-") + source);
        tile->setEnabled(!busy_);
        column->addWidget(tile);
    }
    rows()->addWidget(hubCard(actions, {}));
    const auto configurations = container_.read(practiceConfigurationsProvider)->state();
    // The message replaces the list only when there is nothing to show. If an earlier list is
    // still held beside the error, it is drawn as usual.
    if (configurations.hasError() && !configurations.hasValue()) {
        rows()->addWidget(practiceColouredLabel(
            this, featureMessage(texts, QStringLiteral("配置读取失败：{p0}"), {configurations.error()}), true));
        return;
    }
    // Neither an error nor a value means that the read is still running, so a placeholder stands
    // where the list will be.
    if (!configurations.hasValue()) {
        rows()->addWidget(new QuietReadPlaceholder);
        return;
    }
    // The button and the card open the same menu, and each holds its own copy of the
    // configuration, since the reference is good only within this loop.
    for (const PracticeConfiguration& configuration : configurations.value()) {
        const QString id = configuration.id();
        QWidget* more = practiceIconButton(this, practice_glyph::moreVert, appInlineText(this, "设置", "設定", "Settings"),
                                           [self, configuration] {
                                               if (self) {
                                                   auto acting = self->configurationActions(configuration);
                                                   Q_UNUSED(acting);
                                               }
                                           });
        QWidget* row = hubRow(this, configuration.name(),
                              practiceConfigurationSubtitle(texts, configuration), more);
        rows()->addWidget(hubCard(row,
                                  [self, configuration] {
                                      if (self) {
                                          auto acting = self->configurationActions(configuration);
                                          Q_UNUSED(acting);
                                      }
                                  },
                                  QStringLiteral("practice-configuration-") + id));
    }
}

// Lists the recorded entries of this page's type. Without a value only the heading stands: a
// running or failed read has no line of its own here.
void PracticeHubPage::addEntryHistory() {
    const AppLocalizations texts = AppLocalizations::of(this);
    rows()->addWidget(practiceLabel(appFeatureText(this, QStringLiteral("记录历史")), AppTextStyle::titleMedium));
    const auto entries = container_.read(practiceEntriesProvider)->state();
    if (!entries.hasValue()) {
        return;
    }
    // Entries are raw JSON, so the type is compared in its written form, which is worked out once
    // before the loop.
    const QString wire = practiceTypeWireText(type_);
    const QPointer<PracticeHubPage> self(this);
    ProviderContainer* container = &container_;
    for (const Json& entry : entries.value()) {
        // An entry without a type compares as different too, so it is left out and not shown under
        // a wrong type.
        if (practice_json::optionalText(entry, "type") != wire) {
            continue;
        }
        const PracticeEntryCardTexts card = practiceEntryCardTexts(texts, entry);
        const QString entryId = practice_json::textForm(entry, "entryId").value_or(QString());
        auto* chevron = new QLabel;
        chevron->setPixmap(practiceGlyphPixmap(practice_glyph::chevronRight, palette().color(QPalette::Text), 20));
        rows()->addWidget(hubCard(hubRow(this, card.title, card.subtitle, chevron),
                                  [self, container, entryId] {
                                      if (self) {
                                          // Only the id is handed over, so the detail page does
                                          // not depend on this list, which may be redrawn while
                                          // that page is open.
                                          auto opening = openPracticeEntryDetailPage(self, *container, entryId);
                                          Q_UNUSED(opening);
                                      }
                                  },
                                  QStringLiteral("practice-hub-entry-") + entryId));
    }
}

}  // namespace verdane

namespace verdane {

// Does the same work as refresh(), so a change to what the hub reloads belongs there and not here.
QCoro::Task<> PracticeHubPage::refreshPage() {
    auto refreshing = refresh();
    co_await std::move(refreshing);
}

}  // namespace verdane
