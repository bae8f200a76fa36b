/*
 * Lets the user view and change the stored memory, with the controller's state as the single
 * source for what is drawn. User actions start a coroutine that goes through run(), which calls
 * the controller and then restores the keyboard focus; the two deleting actions ask through
 * confirm() first. The controller's notifications arrive in changed(), which handles one-time
 * events by comparing serial numbers and calls render(). Each render rebuilds the notes, fact
 * cards and buttons, while the correction field and the checkbox are kept.
 */
#include "features/personal/presentation/pages/user_memory_page.h"

#include "core/di/guard.h"
#include "core/di/provider.h"
#include "core/widgets/dialogs/app_adaptive_dialog.h"
#include "core/widgets/refresh/refresh_snack_bar.h"
#include "features/personal/presentation/widgets/personal_views.h"

#include <QApplication>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace verdane {
namespace {

QLabel* memoryNote(const QString& text, const char* name) {
    auto* label = new QLabel(text);
    label->setObjectName(QString::fromLatin1(name));
    label->setWordWrap(true);
    return label;
}

}  // namespace

UserMemoryPage::UserMemoryPage(ProviderContainer& container, QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("user-memory-page"));
    subscription_ = container.listen(userMemoryControllerProvider, [] {});
    controller_ = container.read(userMemoryControllerProvider);
    auto* page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    const auto self = guardOf(this);
    // The refresh callback hands the guard to the coroutine as a parameter, so that it lives in
    // the coroutine frame and not in a lambda that may already be gone.
    page->addWidget(personalAppBar(personalTextOf(this, "memory"), personalTextOf(this, "refresh"), [self] {
        return [](Guard<UserMemoryPage> s) -> QCoro::Task<> {
            if (s) {
                auto loading = s->load();
                co_await std::move(loading);
            }
        }(self);
    }));
    auto* layout = personalScrollingColumn(page, 760);
    layout->addWidget(memoryNote(personalTextOf(this, "memoryIntro"), "memory-intro"));
    auto* dynamic = new QWidget;
    content_ = new QVBoxLayout(dynamic);
    content_->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(dynamic);
    // The correction field lives across redraws so that its text survives a failed edit.
    form_ = new QWidget;
    auto* formLayout = new QVBoxLayout(form_);
    formLayout->setContentsMargins(0, 0, 0, 0);
    input_ = new QPlainTextEdit;
    input_->setObjectName(QStringLiteral("memory-input"));
    input_->setPlaceholderText(personalTextOf(this, "editHint"));
    // Room for about two to six lines plus a margin: with a line spacing of 20 pixels the field is
    // between 56 and 136 pixels high.
    input_->setMinimumHeight(2 * fontMetrics().lineSpacing() + 16);
    input_->setMaximumHeight(6 * fontMetrics().lineSpacing() + 16);
    // Caps the text at 2000 UTF-16 units. Pasting 2005 makes setPlainText() emit this signal
    // again; that nested call finds exactly 2000 and cuts no more. The redraw is needed because
    // the send button's enabled state depends on the text.
    connect(input_, &QPlainTextEdit::textChanged, this, [this] {
        if (input_->toPlainText().size() > 2000) {
            input_->setPlainText(input_->toPlainText().left(2000));
        }
        render();
    });
    formLayout->addWidget(new QLabel(personalTextOf(this, "editMemory")));
    formLayout->addWidget(input_);
    layout->addWidget(form_);
    // No member points to this box: render() finds it by its object name and refills its layout,
    // so the name must be the same in both places.
    auto* actions = new QWidget;
    actions->setObjectName(QStringLiteral("memory-actions"));
    new QVBoxLayout(actions);
    layout->addWidget(actions);
    layout->addStretch();
    // Needs the content layout, form, input and action box, so it comes after all of them have
    // been built.
    render();
    controller_->listen(this, [this](const UserMemoryState& state) { changed(state); });
    tasks_.start(load());
}

// The state is reported repeatedly while an old edit or failure is still recorded in it, so the
// serials tell new events from old ones. If the failure serial goes from 0 to 1, the snack bar
// appears once; a later notification still carrying 1 only redraws.
void UserMemoryPage::changed(const UserMemoryState& state) {
    if (state.editedSerial != editedSerial_) {
        editedSerial_ = state.editedSerial;
        // Blocks textChanged so that clearing the field doesn't trigger a redraw of its own; the
        // render() below already sees the empty text and disables sending.
        const QSignalBlocker quiet(input_);
        input_->clear();
    }
    render();
    if (state.failureSerial != failureSerial_) {
        failureSerial_ = state.failureSerial;
        RefreshSnackBar::show(this, personalErrorOf(this, state.failure), std::chrono::milliseconds(4000));
    }
}

QCoro::Task<> UserMemoryPage::run(std::function<QCoro::Task<>()> change) {
    const auto self = guardOf(this);
    QPointer<QWidget> focused = QApplication::focusWidget();
    // Only focus inside this page is remembered. Focus elsewhere isn't affected by the redraws
    // here and must not be pulled back.
    if (focused && !isAncestorOf(focused)) {
        focused = nullptr;
    }
    auto changing = change();
    co_await std::move(changing);
    // The page or the widget may be gone by now: render() replaces the fact and action buttons,
    // which turns the QPointer null. A widget that stayed disabled or hidden can't usefully take
    // the focus either.
    if (self && focused && focused->isEnabled() && focused->isVisible()) {
        focused->setFocus();
    }
}

QCoro::Task<> UserMemoryPage::load() {
    // As in the other actions, the lambda holds its own reference to the controller, so the call
    // doesn't depend on the page outliving it.
    const std::shared_ptr<UserMemoryController> controller = controller_;
    auto running = run([controller] { return controller->load(); });
    co_await std::move(running);
}

QCoro::Task<> UserMemoryPage::setEnabled(bool enabled) {
    const std::shared_ptr<UserMemoryController> controller = controller_;
    auto running = run([controller, enabled] { return controller->setEnabled(enabled); });
    co_await std::move(running);
}

QCoro::Task<> UserMemoryPage::edit() {
    const std::shared_ptr<UserMemoryController> controller = controller_;
    // The text is copied when the action starts, so later changes to the field don't alter what is
    // sent. The field is not cleared here but in changed(), once the edited serial moves.
    auto running = run([controller, text = input_->toPlainText()] { return controller->edit(text); });
    co_await std::move(running);
}

QCoro::Task<> UserMemoryPage::clear() {
    const auto self = guardOf(this);
    const std::shared_ptr<UserMemoryController> controller = controller_;
    auto asking = confirm(personalTextOf(this, "confirmClear"));
    const bool yes = co_await std::move(asking);
    // The dialog can stay open for any length of time, so the page is checked again before run()
    // uses it.
    if (!yes || !self) {
        co_return;
    }
    auto running = run([controller] { return controller->clear(); });
    co_await std::move(running);
}

// The id is taken by value because it must survive the wait for the dialog, during which a redraw
// can remove the card it came from.
QCoro::Task<> UserMemoryPage::deleteFact(QString factId) {
    const auto self = guardOf(this);
    const std::shared_ptr<UserMemoryController> controller = controller_;
    auto asking = confirm(personalTextOf(this, "deleteNote"));
    const bool yes = co_await std::move(asking);
    if (!yes || !self) {
        co_return;
    }
    auto running = run([controller, factId] { return controller->deleteFact(factId); });
    co_await std::move(running);
}

QCoro::Task<bool> UserMemoryPage::confirm(QString message) {
    auto asking = showAppAnchoredDialog(this, [this, message]() -> QWidget* {
        auto* content = new QLabel(message);
        content->setWordWrap(true);
        auto* cancel = new QPushButton(personalTextOf(this, "cancel"));
        auto* remove = new QPushButton(personalTextOf(this, "delete"));
        remove->setObjectName(QStringLiteral("memory-confirm-delete"));
        auto* dialog = new AppAdaptiveAlertDialog({.content = content, .actions = {cancel, remove}});
        QObject::connect(cancel, &QPushButton::clicked, dialog, [dialog] { closeAppDialog(dialog, false); });
        QObject::connect(remove, &QPushButton::clicked, dialog, [dialog] { closeAppDialog(dialog, true); });
        return dialog;
    });
    const std::optional<QVariant> answer = co_await std::move(asking);
    // A dialog that closes without an answer gives an empty optional, which counts as no.
    co_return answer && answer->toBool();
}

// Rebuilds the page from the controller's state and the current input text. It runs on each state
// change and each text change, so it must not alter the input's text, which would call it again.
void UserMemoryPage::render() {
    while (QLayoutItem* item = content_->takeAt(0)) {
        // For the checkbox only the layout item is deleted; the widget keeps its parent and is
        // added again below. The others use deleteLater() because the redraw may come from a click
        // on one of them.
        if (QWidget* gone = item->widget(); gone && gone != toggle_) {
            gone->hide();
            gone->deleteLater();
        }
        delete item;
    }
    auto* actionBox = findChild<QWidget*>(QStringLiteral("memory-actions"));
    QLayout* actions = actionBox ? actionBox->layout() : nullptr;
    while (actions && actions->count() > 0) {
        QLayoutItem* item = actions->takeAt(0);
        if (QWidget* gone = item->widget()) {
            gone->hide();
            gone->deleteLater();
        }
        delete item;
    }
    const UserMemoryState& shown = controller_->state();
    const bool busy = shown.busy;
    if (busy) {
        auto* progress = new QProgressBar;
        progress->setRange(0, 0);
        progress->setMaximumHeight(4);
        progress->setTextVisible(false);
        content_->addWidget(progress);
    }
    if (shown.failure) {
        content_->addWidget(personalErrorLine(this, personalErrorOf(this, shown.failure)));
    }
    // Without a loaded memory there is nothing to correct, so the form is hidden. The checkbox is
    // hidden as well, since it is out of the layout but still a child widget, and retry is offered
    // only once the load is no longer running.
    form_->setVisible(shown.memory.has_value());
    if (!shown.memory) {
        if (toggle_) {
            toggle_->hide();
        }
        if (!busy) {
            auto* retry = new QPushButton(personalTextOf(this, "retry"));
            retry->setObjectName(QStringLiteral("personal-retry"));
            connect(retry, &QPushButton::clicked, this, [this] { tasks_.start(load()); });
            content_->addWidget(retry);
        }
        return;
    }
    const UserMemory& state = *shown.memory;
    const bool enabled = state.enabled();
    const bool available = state.available();
    try {
        // The level note takes precedence over the general one, so at most one of the two appears.
        if (state.vipIneligible()) {
            content_->addWidget(memoryNote(personalTextOf(this, "memoryVip")
                                               .replace(QStringLiteral("{level}"), state.requiredVipLevel()),
                                           "memory-vip"));
        } else if (!available) {
            content_->addWidget(memoryNote(personalTextOf(this, "unavailable"), "memory-unavailable"));
        }
        if (!toggle_) {
            toggle_ = new QCheckBox;
            toggle_->setObjectName(QStringLiteral("memory-enable"));
            connect(toggle_, &QCheckBox::clicked, this, [this](bool on) { tasks_.start(setEnabled(on)); });
        }
        toggle_->setText(personalTextOf(this, "enable"));
        // setChecked() doesn't emit clicked, so bringing the box in line with the state never
        // starts another change.
        toggle_->setChecked(enabled);
        // A memory that is on but unavailable can still be switched off; one that is off and
        // unavailable can't be switched on.
        toggle_->setEnabled(!busy && (available || enabled));
        content_->addWidget(toggle_);
        toggle_->show();
        if (state.updating()) {
            content_->addWidget(memoryNote(personalTextOf(this, "updating"), "memory-updating"));
        }
        if (state.hasLastError()) {
            content_->addWidget(memoryNote(personalTextOf(this, "updateError"), "memory-update-error"));
        }
        const std::vector<MemoryFact> facts = state.facts();
        if (facts.empty()) {
            content_->addWidget(memoryNote(personalTextOf(this, "memoryEmpty"), "memory-empty"));
        }
        for (const MemoryFact& fact : facts) {
            auto* card = new QWidget;
            card->setObjectName(QStringLiteral("memory-fact"));
            auto* column = new QVBoxLayout(card);
            auto* text = new QLabel(fact.text());
            text->setWordWrap(true);
            text->setTextInteractionFlags(Qt::TextSelectableByMouse);
            column->addWidget(text);
            auto* remove = new QPushButton(personalTextOf(this, "delete"));
            remove->setObjectName(QStringLiteral("memory-fact-delete"));
            remove->setFlat(true);
            remove->setEnabled(!busy);
            const QString id = fact.id();
            connect(remove, &QPushButton::clicked, this, [this, id] { tasks_.start(deleteFact(id)); });
            column->addWidget(remove, 0, Qt::AlignRight);
            // The selector limits the border to the card itself; without it the label and button
            // inside would inherit the rule.
            card->setStyleSheet(QStringLiteral("#memory-fact { border: 1px solid palette(mid); border-radius: 12px; }"));
            content_->addWidget(card);
        }
        const QString instructions = state.instructions();
        if (!instructions.isEmpty()) {
            auto* rules = new QToolButton;
            rules->setObjectName(QStringLiteral("memory-rules"));
            rules->setText(personalTextOf(this, "rules"));
            rules->setCheckable(true);
            auto* shown = new QLabel(instructions);
            shown->setWordWrap(true);
            shown->setTextInteractionFlags(Qt::TextSelectableByMouse);
            // The label is created anew and hidden, so each redraw starts with the rules
            // collapsed.
            shown->hide();
            connect(rules, &QToolButton::toggled, shown, &QLabel::setVisible);
            content_->addWidget(rules);
            content_->addWidget(shown);
        }
    } catch (...) {
        // An accessor threw while the view was being built. What was already added stays, and the
        // early return leaves the action box empty, so nothing can be sent or cleared until a
        // later redraw succeeds.
        content_->addWidget(personalErrorLine(this, personalErrorOf(this, std::current_exception())));
        auto* retry = new QPushButton(personalTextOf(this, "retry"));
        connect(retry, &QPushButton::clicked, this, [this] { tasks_.start(load()); });
        content_->addWidget(retry);
        form_->hide();
        return;
    }
    input_->setEnabled(!busy && enabled && available);
    if (actions) {
        auto* send = new QPushButton(personalTextOf(this, "send"));
        send->setObjectName(QStringLiteral("memory-send"));
        send->setProperty("buttonRole", QStringLiteral("filled"));
        // Text made up only of spaces or line breaks counts as empty and keeps the button
        // disabled.
        send->setEnabled(!busy && enabled && available && !input_->toPlainText().trimmed().isEmpty());
        connect(send, &QPushButton::clicked, this, [this] { tasks_.start(edit()); });
        actions->addWidget(send);
        auto* clearButton = new QPushButton(personalTextOf(this, "clear"));
        clearButton->setObjectName(QStringLiteral("memory-clear"));
        clearButton->setFlat(true);
        // Clearing needs neither an enabled nor an available memory, so stored facts can be
        // removed while it is switched off.
        clearButton->setEnabled(!busy);
        connect(clearButton, &QPushButton::clicked, this, [this] { tasks_.start(clear()); });
        actions->addWidget(clearButton);
    }
}

}  // namespace verdane
