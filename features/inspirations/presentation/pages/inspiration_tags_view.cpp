/*
 * Lists built-in and custom tags and lets the user add, rename or delete custom ones, with a small
 * form that asks for the name. load() fills the view's members through the actions object, and
 * render() rebuilds the whole body from those members. A change goes from a button through name()
 * or remove(), which ask the user, into run(), which performs it and then loads again. busy_ is
 * set during load() and run() and switches the controls off. The view's coroutines check after a
 * wait that the view still exists before they touch a member.
 */
#include "features/inspirations/presentation/pages/inspiration_tags_view.h"

#include "core/widgets/diagnostics/operation_error_panel.h"
#include "core/di/guard.h"
#include "core/localization/app_inline_text.h"
#include "core/platform/settled.h"
#include "core/theme/app_typography.h"
#include "core/widgets/dialogs/app_adaptive_dialog.h"
#include "features/inspirations/application/inspiration_page_actions.h"
#include "features/inspirations/presentation/pages/inspiration_dialogs.h"
#include "features/inspirations/domain/inspiration_write_rules.h"
#include "features/inspirations/presentation/widgets/inspiration_confirm.h"
#include "features/inspirations/presentation/widgets/inspiration_views.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace verdane {
namespace {

// A row of the custom tags: a press anywhere on it (but its menu) renames the tag.
class TagManagerRow : public QFrame {
public:
    explicit TagManagerRow(std::function<void()> onTap) : onTap_(std::move(onTap)) {}

protected:
    // A plain widget ignores a press, which would then pass to its parent together with the
    // release. Accepting it makes this row the one that gets the release.
    void mousePressEvent(QMouseEvent* event) override { event->accept(); }
    void mouseReleaseEvent(QMouseEvent* event) override {
        // A release outside the row cancels the tap, so the user can press, drag away and let go
        // without renaming anything.
        if (event->button() == Qt::LeftButton && rect().contains(event->pos()) && isEnabled() && onTap_) {
            onTap_();
        }
    }

private:
    std::function<void()> onTap_;
};

QLabel* tagManagerHeading(const QString& text) {
    auto* heading = new QLabel(text);
    setAppTextStyle(heading, AppTextStyle::titleSmall);
    return heading;
}

QLabel* tagManagerIcon(const QWidget* context, const char* name) {
    auto* icon = new QLabel;
    icon->setPixmap(inspirationIcon(context, name, 18).pixmap(18, 18));
    // Lets a press on the icon fall through to the row, which would otherwise have a dead spot
    // there.
    icon->setAttribute(Qt::WA_TransparentForMouseEvents);
    return icon;
}

}  // namespace

InspirationTagsView::InspirationTagsView(ProviderContainer& container, QWidget* parent)
    : QWidget(parent), actions_(InspirationPageActions::of(container)) {
    setObjectName(QStringLiteral("inspiration-tags"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(12);
    auto* title = new QLabel(inspirationText(this, QStringLiteral("manageTags")));
    setAppTextStyle(title, AppTextStyle::headlineSmall);
    column->addWidget(title);
    search_ = new QLineEdit;
    search_->setObjectName(QStringLiteral("inspiration-manage-tag-search"));
    search_->setPlaceholderText(inspirationText(this, QStringLiteral("searchTags")));
    search_->addAction(inspirationIcon(this, "search", 18), QLineEdit::LeadingPosition);
    search_->setClearButtonEnabled(true);
    // Typing only filters the tags already held; it starts no load.
    connect(search_, &QLineEdit::textChanged, this, &InspirationTagsView::render);
    column->addWidget(search_);
    body_ = new QWidget;
    body_->setObjectName(QStringLiteral("inspiration-tags-body"));
    // render() casts the body's layout back to QVBoxLayout, so it must stay of that type.
    new QVBoxLayout(body_);
    body_->layout()->setContentsMargins(0, 0, 0, 0);
    column->addWidget(body_, 1);
    auto* buttons = new QHBoxLayout;
    add_ = new QPushButton(inspirationText(this, QStringLiteral("newTag")));
    add_->setObjectName(QStringLiteral("inspiration-add-tag"));
    connect(add_, &QPushButton::clicked, this, [this] { tasks_.start(name(std::nullopt)); });
    buttons->addWidget(add_);
    buttons->addStretch();
    ok_ = new QPushButton(appInlineText(this, "确定", "確定", "OK"));
    ok_->setObjectName(QStringLiteral("inspiration-tags-ok"));
    ok_->setDefault(true);
    connect(ok_, &QPushButton::clicked, this, &InspirationTagsView::finished);
    buttons->addWidget(ok_);
    column->addLayout(buttons);
    // busy_ is still true from its initialiser here, so the add and OK buttons start out disabled.
    // load() renders again as its data arrives and ends the busy state.
    render();
    tasks_.start(load());
}

// Counts over all held tags, whatever the search hides, because the limit applies to the whole
// set.
qsizetype InspirationTagsView::customCount() const {
    return std::count_if(tags_.begin(), tags_.end(), [](const InspirationTag& tag) { return !tag.builtin(); });
}

// The metadata test must come before its limit is read. With a limit of 20, a user with 19 custom
// tags may add one and a user with 20 may not.
bool InspirationTagsView::canAdd() const {
    return !busy_ && metadata_ && pending_.empty() && customCount() < metadata_->maxCustomTags();
}

// Ignores case and outer spaces: " Wor " matches a tag shown as "Work". An empty search matches
// all tags, since any text contains the empty string.
bool InspirationTagsView::shown(const InspirationTag& tag) const {
    return inspirationTagName(this, tag).toLower().contains(search_->text().trimmed().toLower());
}

// Reads in four steps: pending tag writes, cached tags, metadata, then tags again without the
// cache flag. A failure at any step keeps what earlier steps stored and shows the error with it.
// `clearError` is false when run() reloads, so that its own error is not wiped.
QCoro::Task<> InspirationTagsView::load(bool clearError) {
    // Without an actions object there is nothing to load, but busy_ must still be cleared or the
    // OK button would stay disabled.
    if (!actions_) {
        busy_ = false;
        render();
        co_return;
    }
    const auto self = guardOf(this);
    busy_ = true;
    if (clearError) {
        error_ = nullptr;
    }
    render();
    try {
        auto listing = actions_->pendingWritesWithPrefix(QStringLiteral("tag:"));
        std::vector<InspirationPendingWrite> pending = co_await std::move(listing);
        // The view may be destroyed during any of these waits, so members are written only after
        // this check; results first land in locals of the coroutine.
        if (!self) {
            co_return;
        }
        pending_ = std::move(pending);
        auto readingCached = actions_->tags(true);
        std::vector<InspirationTag> cached = co_await std::move(readingCached);
        if (!self) {
            co_return;
        }
        tags_ = std::move(cached);
        // Shows the cached tags while the slower reads run. Controls stay disabled, since busy_ is
        // still set.
        render();
        auto readingMetadata = actions_->metadata();
        InspirationMetadata metadata = co_await std::move(readingMetadata);
        if (!self) {
            co_return;
        }
        auto readingTags = actions_->tags(false);
        std::vector<InspirationTag> live = co_await std::move(readingTags);
        if (!self) {
            co_return;
        }
        // Limits and live tags are stored together, once both reads succeeded. If either fails,
        // the previous metadata_ stays; on a first load that means none, and changes stay
        // disabled.
        metadata_ = std::move(metadata);
        tags_ = std::move(live);
    } catch (...) {
        if (!self) {
            co_return;
        }
        error_ = std::current_exception();
    }
    busy_ = false;
    render();
}

// Performs one change and then reloads, whether it succeeded or failed, so the pending writes and
// tags on screen reflect its outcome. A call made while busy is dropped, not queued. `action` is a
// parameter of the coroutine and therefore lives until run() ends.
QCoro::Task<> InspirationTagsView::run(std::function<QCoro::Task<>()> action) {
    if (busy_) {
        co_return;
    }
    const auto self = guardOf(this);
    busy_ = true;
    error_ = nullptr;
    render();
    auto running = settled(action());
    // settled() turns a thrown failure into a value, so the code below runs in both cases and
    // busy_ is always cleared while the view lives.
    const Settled<void> ran = co_await std::move(running);
    if (!self) {
        co_return;
    }
    if (ran.error) {
        error_ = ran.error;
    }
    // Cleared only for a moment: load() sets it again before its first wait.
    busy_ = false;
    // The action's failure stays shown above the reloaded lists.
    auto reloading = load(false);
    co_await std::move(reloading);
}

// Asks for a name and saves it: without `tag` a new tag is made, with one that tag is renamed. The
// tag is taken by value because a render during the dialog may replace the list it came from.
QCoro::Task<> InspirationTagsView::name(std::optional<InspirationTag> tag) {
    if (!metadata_) {
        co_return;
    }
    const auto self = guardOf(this);
    auto asking = askInspirationTagName(this, tag ? std::optional(tag->name()) : std::nullopt,
                                        metadata_->tagNameLimit());
    const std::optional<QString> chosen = co_await std::move(asking);
    // No name means the dialog was cancelled, and then nothing is written or reloaded.
    if (!self || !chosen) {
        co_return;
    }
    // The action holds its own share of the actions object and copies of name and tag, so it does
    // not reach back into the view.
    auto running = run([actions = actions_, name = *chosen, tag] { return actions->saveTag(name, tag); });
    co_await std::move(running);
}

// Deletes only after the user confirms; any other answer leaves the tag and the screen as they
// are. Takes its tag by value for the same reason as name().
QCoro::Task<> InspirationTagsView::remove(InspirationTag tag) {
    const auto self = guardOf(this);
    auto asking = confirmInspiration(this, {.title = inspirationText(this, QStringLiteral("deleteTag")),
                                            .text = tag.name(),
                                            .yes = inspirationText(this, QStringLiteral("delete"))});
    const bool yes = co_await std::move(asking);
    if (!self || !yes) {
        co_return;
    }
    auto running = run([actions = actions_, tag] { return actions->deleteTag(tag); });
    co_await std::move(running);
}

// Rebuilds the body from scratch on each call, so it may be called after any change of tags_,
// pending_, metadata_, error_, busy_ or the search text. The search field and the bottom buttons
// lie outside the body, which lets typing keep its focus.
void InspirationTagsView::render() {
    auto* layout = static_cast<QVBoxLayout*>(body_->layout());
    while (QLayoutItem* item = layout->takeAt(0)) {
        // Out of the view at once, deleted later: the button that asked for this may still be reporting.
        if (QWidget* old = item->widget()) {
            old->hide();
            old->setParent(nullptr);
            old->deleteLater();
        }
        // takeAt() hands the layout item to the caller, and deleting the item does not delete its
        // widget; the two are released separately.
        delete item;
    }
    if (error_) {
        // While busy the panel gets an empty callback, so a retry cannot start a second load
        // beside the running one.
        auto* panel = new OperationErrorPanel(
            error_, busy_ ? std::function<void()>() : [this] { tasks_.start(load()); });
        panel->setObjectName(QStringLiteral("inspiration-tags-error"));
        layout->addWidget(panel);
    }
    for (const InspirationPendingWrite& write : pending_) {
        // Copied out of the write because the button outlives this loop, and the next load
        // replaces pending_.
        const QString key = write.key;
        const bool rejected = write.rejected;
        auto* note = new QLabel(inspirationText(this, rejected ? QStringLiteral("rejected") : QStringLiteral("pending")));
        note->setWordWrap(true);
        layout->addWidget(note);
        auto* act = new QPushButton(
            inspirationText(this, rejected ? QStringLiteral("reviewLatest") : QStringLiteral("recover")));
        act->setObjectName(QStringLiteral("inspiration-tag-recovery:") + key);
        act->setFlat(true);
        act->setEnabled(!busy_);
        connect(act, &QPushButton::clicked, this, [this, key, rejected] {
            tasks_.start(run([actions = actions_, key, rejected] {
                // A rejected write is released and one still pending is recovered. Both go through
                // run(), whose reload then shows whether the write is gone and changes are allowed
                // again.
                return rejected ? actions->release(key) : actions->recover(key);
            }));
        });
        layout->addWidget(act, 0, Qt::AlignLeft);
    }
    // Unlike canAdd(), this leaves out the number of tags: at the limit a tag can still be renamed
    // or deleted, which is how room is made.
    const bool changeable = !busy_ && metadata_ && pending_.empty();
    layout->addWidget(tagManagerHeading(inspirationText(this, QStringLiteral("builtInTags"))));
    for (const InspirationTag& tag : tags_) {
        if (!tag.builtin() || !shown(tag)) {
            continue;
        }
        auto* row = new QWidget;
        row->setObjectName(QStringLiteral("inspiration-tag-row:") + tag.id());
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(0, 2, 0, 2);
        QLabel* lock = tagManagerIcon(this, "shield");
        lock->setObjectName(QStringLiteral("inspiration-tag-lock"));
        line->addWidget(lock);
        line->addWidget(new InspirationTagChips({tag}, false), 1);
        layout->addWidget(row);
    }
    auto* divider = new QFrame;
    divider->setFrameShape(QFrame::HLine);
    layout->addWidget(divider);
    layout->addWidget(tagManagerHeading(inspirationText(this, QStringLiteral("customTags"))));
    bool anyCustom = false;
    for (const InspirationTag& tag : tags_) {
        if (!tag.builtin() && shown(tag)) {
            anyCustom = true;
            layout->addWidget(customRow(tag, changeable));
        }
    }
    // Tells apart a user without matching tags from one who has not searched: with text in the
    // field the message speaks of no match, otherwise of no custom tags.
    if (!anyCustom) {
        auto* none = new QLabel(inspirationText(this, search_->text().trimmed().isEmpty()
                                                          ? QStringLiteral("noCustomTags")
                                                          : QStringLiteral("noMatchingTags")));
        none->setObjectName(QStringLiteral("inspiration-tags-empty"));
        layout->addWidget(none);
    }
    if (metadata_) {
        // The count ignores the search: with 3 custom tags, 1 of them matching, and a limit of 20,
        // the text gets 3 and 20.
        auto* capacity = new QLabel(inspirationText(
            this, QStringLiteral("tagCapacity"),
            {QString::number(customCount()), QString::number(metadata_->maxCustomTags())}));
        capacity->setObjectName(QStringLiteral("inspiration-tag-capacity"));
        setAppTextStyle(capacity, AppTextStyle::bodySmall);
        layout->addWidget(capacity);
    }
    // These two buttons are not rebuilt with the body, so their state has to be brought up to date
    // here.
    add_->setEnabled(canAdd());
    ok_->setEnabled(!busy_);
}

// Builds one custom tag's row, with two ways to rename it: a tap on the row or the menu entry. The
// callbacks copy the tag, since tags_ may be replaced while the row is still alive.
QWidget* InspirationTagsView::customRow(const InspirationTag& tag, bool changeable) {
    auto* row = new TagManagerRow([this, tag] { tasks_.start(name(tag)); });
    row->setObjectName(QStringLiteral("inspiration-tag-row:") + tag.id());
    // Disabling the row also disables its children, so the menu button is blocked along with the
    // tap.
    row->setEnabled(changeable);
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 2, 0, 2);
    line->addWidget(tagManagerIcon(this, "bookmark"));
    auto* chip = new InspirationTagChips({tag}, false);
    // The chip fills most of the row; letting the mouse through it makes a press there count as a
    // press on the row.
    chip->setAttribute(Qt::WA_TransparentForMouseEvents);
    line->addWidget(chip, 1);
    auto* more = new QToolButton;
    more->setObjectName(QStringLiteral("inspiration-tag-menu:") + tag.id());
    more->setText(QStringLiteral("⋯"));
    more->setToolTip(inspirationText(this, QStringLiteral("moreActions")));
    more->setAutoRaise(true);
    more->setPopupMode(QToolButton::InstantPopup);
    more->setStyleSheet(QStringLiteral("QToolButton::menu-indicator { image: none; width: 0; }"));
    auto* menu = new QMenu(more);
    QAction* rename = menu->addAction(inspirationText(this, QStringLiteral("rename")));
    rename->setObjectName(QStringLiteral("inspiration-tag-rename"));
    connect(rename, &QAction::triggered, this, [this, tag] { tasks_.start(name(tag)); });
    QAction* remove = menu->addAction(inspirationText(this, QStringLiteral("delete")));
    remove->setObjectName(QStringLiteral("inspiration-tag-delete"));
    // The local action named `remove` hides the method of that name, hence the explicit this->.
    connect(remove, &QAction::triggered, this, [this, tag] { tasks_.start(this->remove(tag)); });
    more->setMenu(menu);
    line->addWidget(more);
    return row;
}

// Builds the form for a new name or, when `initial` is set, for a rename that starts with the old
// name in the field. The field's text is set before its signals are connected, so the labels get
// their first values from the refresh() at the end.
InspirationTagNameForm::InspirationTagNameForm(std::optional<QString> initial, qint64 limit, QWidget* parent)
    : QWidget(parent), limit_(limit) {
    setObjectName(QStringLiteral("inspiration-tag-name-form"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(8);
    auto* title =
        new QLabel(inspirationText(this, initial ? QStringLiteral("rename") : QStringLiteral("newTag")));
    setAppTextStyle(title, AppTextStyle::headlineSmall);
    column->addWidget(title);
    column->addWidget(new QLabel(inspirationText(this, QStringLiteral("tagName")) + QStringLiteral(" *")));
    name_ = new QLineEdit(initial.value_or(QString()));
    name_->setObjectName(QStringLiteral("inspiration-tag-name"));
    connect(name_, &QLineEdit::textChanged, this, &InspirationTagNameForm::refresh);
    connect(name_, &QLineEdit::returnPressed, this, &InspirationTagNameForm::save);
    column->addWidget(name_);
    auto* under = new QHBoxLayout;
    check_ = new QLabel;
    check_->setObjectName(QStringLiteral("inspiration-tag-name-check"));
    check_->setStyleSheet(QStringLiteral("color: #c62828;"));
    under->addWidget(check_, 1);
    counter_ = new QLabel;
    counter_->setObjectName(QStringLiteral("inspiration-tag-name-counter"));
    setAppTextStyle(counter_, AppTextStyle::bodySmall);
    under->addWidget(counter_);
    column->addLayout(under);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    auto* cancel = new QPushButton(inspirationText(this, QStringLiteral("cancel")));
    cancel->setObjectName(QStringLiteral("inspiration-tag-name-cancel"));
    connect(cancel, &QPushButton::clicked, this, [this] { dismissAppDialog(this); });
    buttons->addWidget(cancel);
    auto* save = new QPushButton(inspirationText(this, QStringLiteral("save")));
    save->setObjectName(QStringLiteral("inspiration-tag-name-save"));
    save->setDefault(true);
    connect(save, &QPushButton::clicked, this, &InspirationTagNameForm::save);
    buttons->addWidget(save);
    column->addLayout(buttons);
    // Must come after the field and both labels are made, since refresh() uses all three.
    refresh();
    name_->setFocus();
}

// Judges the trimmed name, the same text that save() hands back. A name of spaces only is
// therefore missing, and one exactly as long as the limit is accepted.
std::optional<QString> InspirationTagNameForm::problem() const {
    const QString name = name_->text().trimmed();
    if (name.isEmpty()) {
        return inspirationText(this, QStringLiteral("tagNameRequired"));
    }
    if (inspirationCodePoints(name) > limit_) {
        return inspirationText(this, QStringLiteral("tagNameTooLong"), {QString::number(limit_)});
    }
    return std::nullopt;
}

void InspirationTagNameForm::refresh() {
    // Counts what would be saved: with a limit of 20, "  idea " shows 4 and 20. Counting code
    // points means a character that takes two QChars, as many emoji do, counts once.
    counter_->setText(inspirationText(this, QStringLiteral("characterCount"),
                                      {QString::number(inspirationCodePoints(name_->text().trimmed())),
                                       QString::number(limit_)}));
    // The check shows once a save was tried, and from then on follows every change.
    check_->setText(submitted_ ? problem().value_or(QString()) : QString());
}

// Reached from both the Return key and the save button. submitted_ is set before refresh() so that
// a first failed try already shows its message; with a problem the dialog stays open.
void InspirationTagNameForm::save() {
    submitted_ = true;
    refresh();
    if (!problem()) {
        closeAppDialog(this, name_->text().trimmed());
    }
}

QCoro::Task<std::optional<QString>> askInspirationTagName(QWidget* context, std::optional<QString> initial,
                                                          qint64 limit) {
    // The form is made by a callback, so the initial name and the limit are captured by value.
    auto asking = showAppAnchoredDialog(context, [initial, limit] {
        return inspirationDialogPanel(new InspirationTagNameForm(initial, limit), 400);
    });
    const std::optional<QVariant> answer = co_await std::move(asking);
    // A dismissed dialog gives no answer and stays distinct from an answered one, whose QVariant
    // holds the name passed by save().
    co_return answer ? std::optional(answer->toString()) : std::nullopt;
}

}  // namespace verdane
