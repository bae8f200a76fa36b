/*
 * Lets the user tick context sources for an agent, one module at a time, and closes with the
 * ticked ones packed in a QVariant. load() fetches records page by page, and render() rebuilds the
 * visible list from records_, selected_, loading_, failure_ and hasMore_, so state is changed
 * first and rendered afterwards. Each load takes a new generation_, and its answer counts only
 * while that number is current. selected_ is kept apart from the records, so ticks outlast a
 * search or a change of module.
 */
#include "features/agent_center/presentation/pages/inspiration_source_picker.h"

#include "core/di/guard.h"
#include "core/layout/adaptive_layout.h"
#include "core/localization/app_inline_text.h"
#include "core/localization/topic_texts.h"
#include "core/theme/app_theme.h"
#include "core/widgets/controls/app_adaptive_controls.h"
#include "core/widgets/dialogs/app_adaptive_dialog.h"
#include "core/widgets/icons/verdane_glyph_icon.h"
#include "core/widgets/refresh/app_refresh_app_bar.h"
#include "core/widgets/refresh/refresh_snack_bar.h"
#include "features/agent_center/application/conversation_actions.h"
#include "features/agent_center/domain/agent_view_rules.h"
#include "features/agent_center/presentation/widgets/agent_view_parts.h"
#include "features/agent_center/presentation/widgets/ai_agent_error_view.h"
#include "features/auth/application/auth_providers.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace verdane {

// Supplies the widget for the preview text of the "inspirations" module. This builder cuts the
// text to 320 characters before making the label, so a long entry is not laid out in full just to
// show three lines.
const Provider<InspirationExcerptBuilder> inspirationExcerptProvider{
    "inspirationExcerptProvider", [](Ref&) {
        return std::make_shared<InspirationExcerptBuilder>([](const QString& markdown, QWidget* parent) -> QWidget* {
            auto* label = agentLabel(markdown.left(320), AppTextStyle::bodySmall, parent, true);
            limitLines(label, 3);
            return label;
        });
    }};

namespace {

// The bottom margin at rest. setLift() adds to it, so the constructor and setLift() must use the
// same value for a lift of 0 to restore the layout.
constexpr int kBodyMargin = 12;

}  // namespace

// Packs references into plain maps, as a dialog result travels in a QVariant. One reference
// becomes a list with one map holding "module" and "id"; referencesOf() reads the same two keys,
// so they must change together.
QVariant InspirationSourcePicker::resultOf(const QList<AiContextReference>& references) {
    QVariantList list;
    for (const AiContextReference& reference : references) {
        list.append(QVariantMap{{QStringLiteral("module"), reference.module}, {QStringLiteral("id"), reference.id}});
    }
    return list;
}

// Undoes resultOf(). A result that holds no list gives an empty one, and a map without a key gives
// an empty string for that field.
QList<AiContextReference> InspirationSourcePicker::referencesOf(const QVariant& result) {
    QList<AiContextReference> references;
    for (const QVariant& item : result.toList()) {
        const QVariantMap map = item.toMap();
        references.append({map.value(QStringLiteral("module")).toString(), map.value(QStringLiteral("id")).toString()});
    }
    return references;
}

InspirationSourcePicker::InspirationSourcePicker(ProviderContainer& container, AiAgent agent,
                                                 QList<AiContextReference> initial, QWidget* parent)
    : QWidget(parent), container_(container), agent_(std::move(agent)) {
    setObjectName(QStringLiteral("inspiration-source-picker"));
    const QStringList modules = agent_.selectableModules();
    // The first selectable module is shown at the start. With none, module_ stays empty, which
    // disables the module tile and makes load() return at once.
    module_ = modules.isEmpty() ? QString() : modules.first();
    selected_ = initialSources(initial, modules);
    // Remembered so that userChanged() can tell a real change of user from a notification that
    // carries the same id.
    userId_ = *container_.read(currentUserIdProvider);
    const AppLocalizations texts = AppLocalizations::of(this);
    const qint64 limit = agent_.maxSelectedSources();

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    bar_ = new AppRefreshAppBar({.title = inspirationAssistantText(texts, QStringLiteral("sources"))}, this);
    outer->addWidget(bar_);
    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(16, 12, 16, kBodyMargin);
    bodyColumn_ = column;
    hint_ = agentLabel(inspirationAssistantText(texts, QStringLiteral("sourcesHint"), std::nullopt, limit),
                       AppTextStyle::bodyMedium, body, true);
    column->addWidget(hint_);
    auto* tileContent = new QWidget;
    auto* tileRow = new QHBoxLayout(tileContent);
    tileRow->setContentsMargins(0, 0, 0, 0);
    tileRow->addWidget(agentGlyphLabel(agentGlyph::folder, 20, tileContent));
    auto* moduleName = agentLabel(moduleLabel(module_), AppTextStyle::bodyLarge, tileContent);
    moduleName->setObjectName(QStringLiteral("inspiration-source-module-label"));
    tileRow->addWidget(moduleName, 1);
    tileRow->addWidget(agentGlyphLabel(expandMoreCodePoint, 20, tileContent));
    auto* tile = new AppAdaptiveSelectorTile(
        tileContent, {.onTap = modules.isEmpty() ? std::function<void()>{} : [this] { tasks_.start(chooseModule()); }},
        body);
    tile->setObjectName(QStringLiteral("inspiration-source-module"));
    tile->setEnabled(!modules.isEmpty());
    moduleTile_ = tile;
    column->addWidget(tile);
    auto* searchRow = new QHBoxLayout;
    search_ = new QLineEdit(body);
    search_->setObjectName(QStringLiteral("inspiration-source-search"));
    search_->setPlaceholderText(inspirationAssistantText(texts, QStringLiteral("search")));
    search_->setMaxLength(100);
    // Enter and the search button both start the listing over. Typing alone changes nothing, since
    // load() reads the field only on a reset.
    connect(search_, &QLineEdit::returnPressed, this, [this] { tasks_.start(load(true)); });
    searchRow->addWidget(search_, 1);
    auto* searchButton = new QToolButton(body);
    searchButton_ = searchButton;
    searchButton->setIcon(verdaneGlyphIcon(agentGlyph::search, AppTheme::of(this)->scheme.onSurfaceVariant, 20));
    searchButton->setToolTip(inspirationAssistantText(texts, QStringLiteral("search")));
    connect(searchButton, &QToolButton::clicked, this, [this] { tasks_.start(load(true)); });
    searchRow->addWidget(searchButton);
    column->addLayout(searchRow);
    auto* area = new QScrollArea(body);
    area->setFrameShape(QFrame::NoFrame);
    area->setWidgetResizable(true);
    auto* listBox = new QWidget;
    listColumn_ = new QVBoxLayout(listBox);
    listColumn_->setContentsMargins(0, 0, 0, 0);
    area->setWidget(listBox);
    column->addWidget(area, 1);
    done_ = new QPushButton(body);
    done_->setObjectName(QStringLiteral("inspiration-source-done"));
    done_->setMinimumHeight(44);
    done_->setProperty("buttonRole", QStringLiteral("filled"));
    // The result is built from selected_, so it includes sources ticked in other modules or hidden
    // by the current search.
    connect(done_, &QPushButton::clicked, this, [this] { closeAppDialog(this, resultOf(selected_)); });
    column->addWidget(done_);
    outer->addWidget(new AdaptiveContentFrame(body, 900, this), 1);
    // The check is put off to the event loop, so the list is not rebuilt inside the provider's
    // notification. Both lambdas end with the picker: one with its subscription, the other with
    // the timer's context.
    user_ = container_.listen(currentUserIdProvider, [this] { QTimer::singleShot(0, this, [this] { userChanged(); }); });
    render();
    // The first load starts after the constructor has returned, when the caller can have placed
    // the page in its window.
    QTimer::singleShot(0, this, [this] { tasks_.start(load(true)); });
}

InspirationSourcePicker::~InspirationSourcePicker() { ++generation_; }

bool InspirationSourcePicker::event(QEvent* event) {
    const bool handled = QWidget::event(event);
    // Made before it is placed in the window, the page learns the window's language then.
    if (event->type() == QEvent::LocaleChange && bar_) {
        const AppLocalizations texts = AppLocalizations::of(this);
        QWidget* old = bar_;
        bar_ = new AppRefreshAppBar({.title = inspirationAssistantText(texts, QStringLiteral("sources"))}, this);
        delete layout()->replaceWidget(old, bar_);
        old->deleteLater();
        // These widgets are kept and only get new texts, so what the user typed in the search
        // field survives. The module label is not a member and is found by its object name. The
        // list and the done button take their new texts from render().
        hint_->setText(inspirationAssistantText(texts, QStringLiteral("sourcesHint"), std::nullopt, agent_.maxSelectedSources()));
        search_->setPlaceholderText(inspirationAssistantText(texts, QStringLiteral("search")));
        searchButton_->setToolTip(inspirationAssistantText(texts, QStringLiteral("search")));
        if (auto* label = findChild<QLabel*>(QStringLiteral("inspiration-source-module-label"))) {
            label->setText(moduleLabel(module_));
        }
        render();
    }
    return handled;
}

// An empty module gives the "no sources" text. A module outside the known five is shown by its raw
// name, so one that has no translation still has a readable label.
QString InspirationSourcePicker::moduleLabel(const QString& module) const {
    const AppLocalizations texts = AppLocalizations::of(this);
    if (module.isEmpty()) {
        return inspirationAssistantText(texts, QStringLiteral("noSources"));
    }
    static const QStringList known{QStringLiteral("actions"), QStringLiteral("inspirations"), QStringLiteral("checkins"),
                                   QStringLiteral("assignments"), QStringLiteral("conversations")};
    return known.contains(module) ? inspirationAssistantText(texts, module) : module;
}

void InspirationSourcePicker::userChanged() {
    const QString now = *container_.read(currentUserIdProvider);
    if (now == userId_) {
        return;
    }
    userId_ = now;
    // Makes an answer still on its way for the previous user count as outdated. That load will
    // then no longer clear loading_, so it has to be cleared here or the progress mark would stay.
    ++generation_;
    records_.clear();
    selected_.clear();
    hasMore_ = false;
    loading_ = false;
    render();
}

// With reset true the listing starts over with the text in the search field. With false it goes on
// from cursor_, which serves both the "more" button and the retry after an error.
QCoro::Task<> InspirationSourcePicker::load(bool reset) {
    if (module_.isEmpty()) {
        co_return;
    }
    const auto self = guardOf(this);
    // If this load takes 5 and a second one takes 6 before the answer comes, the first finds 5
    // against 6, drops its records and leaves loading_ alone, because the second is still running.
    const qint64 generation = ++generation_;
    const QString user = *container_.read(currentUserIdProvider);
    const QString module = module_;
    loading_ = true;
    failure_ = nullptr;
    if (reset) {
        records_.clear();
        cursor_.clear();
        hasMore_ = false;
        // The query is fixed here, so "more" continues the search that produced the records on
        // show even if the field has been edited since.
        query_ = search_->text().trimmed();
    }
    // Shows the progress mark before the wait. After a reset the list above it is empty; otherwise
    // the earlier records stay in view.
    render();
    // The same copy goes into the request and into appendSourceRecords(), so the answer is joined
    // using the cursor it was asked with.
    const QString cursor = cursor_;
    try {
        auto listing = aiContextOptions(container_, agent_.agentCode, module, cursor, query_);
        const Json answer = co_await std::move(listing);
        // The user is compared here as well as the generation, because userChanged() runs through
        // a timer: the id can be new already while generation_ has not been raised yet.
        if (self && generation == generation_ && *container_.read(currentUserIdProvider) == user) {
            const SourceListing next = appendSourceRecords(records_, answer, cursor);
            records_ = next.records;
            cursor_ = next.cursor;
            hasMore_ = next.hasMore;
        }
    } catch (...) {
        if (self && generation == generation_) {
            // records_ and cursor_ stay as they were, so the retry asks for the same page again
            // and the records already loaded remain.
            failure_ = std::current_exception();
        }
    }
    // Reached after success and failure alike, so the newest load ends the progress mark either
    // way.
    if (self && generation == generation_) {
        loading_ = false;
        render();
    }
}

// Raises the done button when a snack bar would cover it. mapTo() needs a window that contains the
// button, so anything else is left alone.
void InspirationSourcePicker::liftAbove(QWidget* snackBar) {
    QWidget* window = snackBar->parentWidget();
    if (!window || !window->isAncestorOf(done_)) {
        return;
    }
    // Adding the present lift gives the button's resting place, so a second bar does not push it
    // higher. At rest the bottom is 700; a bar at 660 gives 700 - 660 + 8 = 48. Once lifted the
    // button measures 652, and 652 + 48 is 700 again.
    const int doneBottom = done_->mapTo(window, QPoint(0, done_->height())).y() + lift_;
    const int overlap = doneBottom - snackBar->y() + 8;
    if (overlap <= 0) {
        return;
    }
    // The done button moves up while the snack bar is shown, as a page's bottom bar does.
    liftedBy_ = snackBar;
    setLift(overlap);
    // A newer bar may have taken over liftedBy_ by the time the older one is destroyed, and then
    // the older must not lower the button. The pointer is compared here, not followed.
    connect(snackBar, &QObject::destroyed, this, [this, snackBar] {
        if (liftedBy_ == snackBar) {
            liftedBy_ = nullptr;
            setLift(0);
        }
    });
}

// Sets the lift as a whole instead of adding to the last one: 48 makes the bottom margin 60, and 0
// brings back 12. lift_ must match the margin, as liftAbove() computes with it.
void InspirationSourcePicker::setLift(int lift) {
    lift_ = lift;
    QMargins margins = bodyColumn_->contentsMargins();
    margins.setBottom(kBodyMargin + lift);
    bodyColumn_->setContentsMargins(margins);
}

void InspirationSourcePicker::toggle(const AiContextReference& reference, bool ticked) {
    const SourceToggleResult result = toggleSource(selected_, reference, ticked, agent_.maxSelectedSources());
    if (result.limitReached) {
        liftAbove(RefreshSnackBar::show(this,
                                        inspirationAssistantText(AppLocalizations::of(this), QStringLiteral("limit"),
                                                                 std::nullopt, agent_.maxSelectedSources()),
                                        std::chrono::milliseconds(4000)));
        // The tick was refused, so selected_ is unchanged, but the checkbox already shows it.
        // Rebuilding the rows from selected_ clears it again.
        render();
        return;
    }
    selected_ = result.selected;
    render();
}

// Choosing the module already shown returns without a reload. selected_ is left alone, so sources
// from several modules can be ticked together, and the text in the search field is applied to the
// new module.
void InspirationSourcePicker::setModule(const QString& module) {
    if (module == module_) {
        return;
    }
    module_ = module;
    if (auto* label = findChild<QLabel*>(QStringLiteral("inspiration-source-module-label"))) {
        label->setText(moduleLabel(module_));
    }
    render();
    tasks_.start(load(true));
}

QCoro::Task<> InspirationSourcePicker::chooseModule() {
    const auto self = guardOf(this);
    const QStringList modules = agent_.selectableModules();
    const QString current = module_;
    QStringList labels;
    for (const QString& module : modules) {
        labels.append(moduleLabel(module));
    }
    const QString title = inspirationAssistantText(AppLocalizations::of(this), QStringLiteral("sources"));
    // The dialog builder gets copies of the lists and the title, so it needs nothing from the
    // picker. modules and labels run in parallel, and index i must mean the same module in both.
    auto asking = showAppAnchoredDialog(this, [modules, labels, current, title] {
        auto* content = new QWidget;
        auto* column = new QVBoxLayout(content);
        auto* dialog = new AppAdaptiveAlertDialog({.title = title, .content = content, .scrollable = true});
        for (int i = 0; i < modules.size(); ++i) {
            auto* row = new QWidget;
            auto* layout = new QHBoxLayout(row);
            layout->setContentsMargins(0, 0, 0, 0);
            layout->addWidget(agentGlyphLabel(modules[i] == current ? agentGlyph::checkCircle : 0xE836, 20, row));
            layout->addWidget(new QLabel(labels[i]), 1);
            const QString module = modules[i];
            // The dialog closes with the module's key and not its translated label, because
            // setModule() and the request work with keys.
            auto* tile = new AppAdaptiveSelectorTile(row, {.onTap = [dialog, module] { closeAppDialog(dialog, module); }});
            tile->setObjectName(QStringLiteral("inspiration-module-") + module);
            column->addWidget(tile);
        }
        return dialog;
    });
    const std::optional<QVariant> chosen = co_await std::move(asking);
    // An empty value means the dialog was closed without a choice, and the module stays.
    if (self && chosen) {
        setModule(chosen->toString());
    }
}

void InspirationSourcePicker::render() {
    const AppLocalizations texts = AppLocalizations::of(this);
    const qint64 limit = agent_.maxSelectedSources();
    done_->setText(inspirationAssistantText(texts, QStringLiteral("done")) + QStringLiteral(" · ") +
                   inspirationAssistantText(texts, QStringLiteral("selected"), selected_.size(), limit));
    // Zero ticks leave the button enabled, so the user can confirm an empty selection. Only a
    // count above the limit blocks it.
    done_->setEnabled(selected_.size() <= limit);
    // The old list is deleted later because render() can be called from one of its own buttons,
    // such as "more", whose signal is still running.
    if (list_) {
        list_->deleteLater();
    }
    list_ = new QWidget;
    auto* column = new QVBoxLayout(list_);
    column->setContentsMargins(0, 0, 0, 0);
    // The error stands above the records and does not replace them, so a failed further page
    // leaves the earlier ones usable.
    if (failure_) {
        column->addWidget(new AiAgentErrorView(
            failure_, [this] { tasks_.start(load(false)); }, list_));
    }
    const InspirationExcerptBuilder excerpt = *container_.read(inspirationExcerptProvider);
    for (const AiContextSource& record : records_) {
        const QString id = record.id();
        // Module and id together identify a source, so equal ids in two modules do not tick each
        // other. The records on show are taken to belong to module_.
        const AiContextReference reference{module_, id};
        auto* row = new QWidget(list_);
        row->setObjectName(QStringLiteral("source-") + module_ + QLatin1Char('-') + id);
        auto* layout = new QHBoxLayout(row);
        layout->setContentsMargins(0, 4, 0, 4);
        auto* box = new QCheckBox(row);
        box->setObjectName(QStringLiteral("source-check"));
        // Set before the signal is connected; the other way round, every ticked row would call
        // toggle() while the list is being built.
        box->setChecked(selected_.contains(reference));
        // toggle() rebuilds the list that holds this checkbox, so it waits until the checkbox has
        // finished handling the click. The reference is copied because the record may be gone by
        // then.
        connect(box, &QCheckBox::toggled, this, [this, reference](bool ticked) {
            QTimer::singleShot(0, this, [this, reference, ticked] { toggle(reference, ticked); });
        });
        layout->addWidget(box, 0, Qt::AlignTop);
        auto* texts = new QVBoxLayout;
        const QString title = record.title();
        // A record without a title is headed by its module's name, so the row is not left with a
        // blank heading.
        auto* heading = agentLabel(title.isEmpty() ? moduleLabel(module_) : title, AppTextStyle::bodyLarge, row);
        limitLines(heading, 2);
        texts->addWidget(heading);
        const QString preview = record.preview();
        if (module_ == u"inspirations") {
            texts->addWidget(excerpt(preview, row));
        } else {
            auto* plain = agentLabel(preview, AppTextStyle::bodySmall, row, true);
            limitLines(plain, 3);
            texts->addWidget(plain);
        }
        layout->addLayout(texts, 1);
        column->addWidget(row);
    }
    // Shown when a listing is really empty: during a load or after an error, no records does not
    // yet mean no sources.
    if (records_.isEmpty() && !loading_ && !failure_) {
        auto* none = agentLabel(inspirationAssistantText(texts, QStringLiteral("noSources")), AppTextStyle::bodyMedium, list_, true);
        none->setObjectName(QStringLiteral("inspiration-no-sources"));
        none->setAlignment(Qt::AlignCenter);
        column->addWidget(none);
    }
    if (loading_) {
        auto* progress = agentLabel(QStringLiteral("…"), AppTextStyle::titleMedium, list_, true);
        progress->setAlignment(Qt::AlignCenter);
        column->addWidget(progress);
    }
    // Hidden while a load runs, so a second click cannot ask for the same page again.
    if (hasMore_ && !loading_) {
        auto* more = new QPushButton(inspirationAssistantText(texts, QStringLiteral("more")), list_);
        more->setObjectName(QStringLiteral("inspiration-source-more"));
        more->setFlat(true);
        connect(more, &QPushButton::clicked, this, [this] { tasks_.start(load(false)); });
        column->addWidget(more, 0, Qt::AlignHCenter);
    }
    column->addStretch(1);
    listColumn_->addWidget(list_);
}

}  // namespace verdane
