/*
 * Shows one coffee request from waiting to finished result, with ways to recover, resume,
 * regenerate, report and share it. The controller holds the request and its progress; the page
 * builds its widgets once and then lets sync() fill, show or hide them whenever the controller or
 * the account changes. retranslate() sets the fixed texts and sync() those that depend on the
 * request, so a change of language needs both. Button clicks start controller steps or further
 * pages as tasks held by tasks_. Work on the request begins from a timer after construction.
 */
#include "features/coffee/presentation/pages/coffee_result_page.h"

#include "core/di/guard.h"
#include "core/localization/app_inline_text.h"
#include "core/messages/feature_message.h"
#include "core/theme/app_theme.h"
#include "core/theme/app_typography.h"
#include "core/widgets/controls/ai_generated_notice.h"
#include "core/widgets/controls/ai_read_aloud_button_hook.h"
#include "core/widgets/controls/app_copy_button.h"
#include "core/widgets/icons/verdane_glyph_icon.h"
#include "core/widgets/markdown/app_markdown_body.h"
#include "core/widgets/refresh/app_refresh_app_bar.h"
#include "features/agent_center/presentation/widgets/scrolled_content_frame.h"
#include "features/auth/application/auth_providers.h"
#include "features/coffee/application/coffee_quote_controller.h"
#include "features/coffee/application/coffee_result_controller.h"
#include "features/coffee/domain/coffee_rules.h"
#include "features/coffee/presentation/coffee_start.h"
#include "features/coffee/presentation/widgets/coffee_generate_button.h"
#include "features/coffee/presentation/widgets/coffee_icons.h"
#include "features/messages/presentation/pages/message_pages.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace verdane {
namespace {

// Makes a wrapping label without text; retranslate() or sync() fills it later.
QLabel* coffeeResultLabel(AppTextStyle style, const QString& key) {
    auto* label = new QLabel;
    label->setObjectName(key);
    label->setWordWrap(true);
    setAppTextStyle(label, style);
    return label;
}

// Progress, resume and report pass an empty text here, as retranslate() sets their words for the
// current language.
QPushButton* coffeeTextButton(const QString& text, const QString& key) {
    auto* button = new QPushButton(text);
    button->setObjectName(key);
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

// Builds the tinted square beside the headline. The style rule names the box, which keeps the fill
// off the icon within.
QWidget* coffeeKindIcon(QWidget* context, bool daily) {
    auto* box = new QWidget;
    box->setObjectName(QStringLiteral("coffee-kind-icon"));
    box->setFixedSize(48, 48);
    const QColor fill = AppTheme::of(context)->scheme.primaryContainer;
    box->setStyleSheet(QStringLiteral("#coffee-kind-icon { background: rgba(%1,%2,%3,0.4); border-radius: 14px; }")
                           .arg(fill.red())
                           .arg(fill.green())
                           .arg(fill.blue()));
    auto* layout = new QHBoxLayout(box);
    layout->setContentsMargins(10, 10, 10, 10);
    layout->addWidget(daily ? coffeeCupIcon(28) : static_cast<QWidget*>(new CoffeeSearchIcon), 0, Qt::AlignCenter);
    return box;
}

}  // namespace

// The controller takes over the row, and the page asks it for the row each time instead of keeping
// a copy that could go stale. As a child of the page it is deleted with it.
CoffeeResultPage::CoffeeResultPage(ProviderContainer& container, CoffeeRequest row, bool startAtOnce, QWidget* parent)
    : QWidget(parent),
      container_(container),
      controller_(new CoffeeResultController(container, std::move(row), startAtOnce, this)) {
    setObjectName(QStringLiteral("coffee-result-page"));
    auto* page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(0);

    share_ = new QToolButton;
    share_->setObjectName(QStringLiteral("coffee-result-share"));
    share_->setAutoRaise(true);
    share_->setIconSize(QSize(24, 24));
    connect(share_, &QToolButton::clicked, this, &CoffeeResultPage::openShare);
    // Remembers the title the bar was built with, so retranslate() can tell whether a new bar is
    // needed.
    appBarTitle_ = title();
    appBar_ = new AppRefreshAppBar({.title = appBarTitle_, .actions = {share_}});
    page->addWidget(appBar_);

    accountChanged_ = new QLabel;
    accountChanged_->setObjectName(QStringLiteral("coffee-account-changed"));
    accountChanged_->setAlignment(Qt::AlignCenter);
    page->addWidget(accountChanged_, 1);

    body_ = new QWidget;
    column_ = new QVBoxLayout(body_);
    column_->setContentsMargins(16, 16, 16, 24);
    column_->setSpacing(16);

    auto* header = new QHBoxLayout;
    header->setSpacing(14);
    // Chosen once: sync() changes the texts of the header but not this icon.
    headerIcon_ = coffeeKindIcon(this, controller_->row().isDaily());
    header->addWidget(headerIcon_, 0, Qt::AlignTop);
    auto* headings = new QVBoxLayout;
    headings->setSpacing(4);
    headline_ = coffeeResultLabel(AppTextStyle::titleLarge, QStringLiteral("coffee-result-headline"));
    date_ = coffeeResultLabel(AppTextStyle::bodySmall, QStringLiteral("coffee-result-date"));
    headings->addWidget(headline_);
    headings->addWidget(date_);
    header->addLayout(headings, 1);
    column_->addLayout(header);

    status_ = coffeeResultLabel(AppTextStyle::bodyMedium, QStringLiteral("coffee-result-status"));
    column_->addWidget(status_);

    card_ = new QWidget;
    card_->setObjectName(QStringLiteral("coffee-result-card"));
    auto* cardColumn = new QVBoxLayout(card_);
    cardColumn->setContentsMargins(16, 12, 16, 16);
    cardTools_ = new QWidget;
    // Passing the widget installs the layout on it and gives it ownership, so no variable is
    // needed. sync() fills this row.
    new QHBoxLayout(cardTools_);
    cardTools_->layout()->setContentsMargins(0, 0, 0, 0);
    cardColumn->addWidget(cardTools_);
    markdown_ = new AppDocumentMarkdown(QString(), true);
    markdown_->setObjectName(QStringLiteral("coffee-result-markdown"));
    cardColumn->addWidget(markdown_);
    column_->addWidget(card_);

    progressBlock_ = new QWidget;
    auto* progressColumn = new QVBoxLayout(progressBlock_);
    progressColumn->setContentsMargins(0, 0, 0, 0);
    leave_ = coffeeResultLabel(AppTextStyle::bodyMedium, QStringLiteral("coffee-result-leave"));
    leave_->setAlignment(Qt::AlignCenter);
    progressColumn->addWidget(leave_);
    progress_ = coffeeTextButton(QString(), QStringLiteral("coffee-result-progress"));
    connect(progress_, &QPushButton::clicked, this, [this] { tasks_.start(controller_->recover()); });
    progressColumn->addWidget(progress_, 0, Qt::AlignHCenter);
    resume_ = coffeeTextButton(QString(), QStringLiteral("coffee-result-resume"));
    connect(resume_, &QPushButton::clicked, this, [this] { tasks_.start(controller_->send()); });
    progressColumn->addWidget(resume_, 0, Qt::AlignHCenter);
    column_->addWidget(progressBlock_);

    finishBlock_ = new QWidget;
    auto* finishColumn = new QVBoxLayout(finishBlock_);
    finishColumn->setContentsMargins(0, 0, 0, 0);
    // The button works on the controller's quote, the same one generateAgain() reads and selects
    // again.
    generate_ = new CoffeeGenerateButton(controller_->quote(), QString(), [this] { tasks_.start(generateAgain()); });
    finishColumn->addWidget(generate_);
    report_ = coffeeTextButton(QString(), QStringLiteral("coffee-result-report"));
    connect(report_, &QPushButton::clicked, this, &CoffeeResultPage::openReport);
    finishColumn->addWidget(report_, 0, Qt::AlignHCenter);
    column_->addWidget(finishBlock_);
    column_->addStretch();

    auto* scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("coffee-result-scroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // The scroll area takes ownership of the frame around body_. sync() hides the scroll area as a
    // whole when the account has changed.
    scroll->setWidget(new ScrolledContentFrame(body_, 850));
    page->addWidget(scroll, 1);
    scroll_ = scroll;

    // Wired up after the widgets are built, as sync() uses nearly all of them. The first
    // retranslate() finds the title unchanged and keeps the bar just made.
    connect(controller_, &CoffeeResultController::changed, this, &CoffeeResultPage::sync);
    userWatch_ = container_.listen(currentUserIdProvider, [this] { sync(); });
    retranslate();
    sync();
    // Puts begin() off until control returns to the event loop, so the page is fully constructed
    // and its creator can finish first. If the page is destroyed before that, the call is dropped.
    QTimer::singleShot(0, this, [this] { controller_->begin(); });
}

void CoffeeResultPage::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // Fixed texts come first, then sync() rebuilds the headline, date and status in the new
    // language.
    if (event->type() == QEvent::LocaleChange) {
        retranslate();
        sync();
    }
}

void CoffeeResultPage::retranslate() {
    const AppLocalizations texts = AppLocalizations::of(this);
    share_->setToolTip(featureText(texts, QStringLiteral("分享")));
    share_->setAccessibleName(share_->toolTip());
    accountChanged_->setText(featureText(texts, QStringLiteral("账号已切换，请重新打开")));
    leave_->setText(featureText(texts, QStringLiteral("可以先离开，结果会保存在zavo记录中。")));
    progress_->setText(featureText(texts, QStringLiteral("查看生成进度")));
    resume_->setText(featureText(texts, QStringLiteral("继续这次生成")));
    generate_->setLabel(featureText(texts, QStringLiteral("重新生成")));
    report_->setText(featureText(texts, QStringLiteral("报告错误")));
    // The bar gets its title at construction, so a changed title means a new bar in the same
    // place.
    if (const QString shownTitle = title(); shownTitle != appBarTitle_) {
        appBarTitle_ = shownTitle;
        // Made before the old bar goes and given the existing share_ button, which would be
        // deleted with the old bar if it stayed its child.
        QWidget* bar = new AppRefreshAppBar({.title = appBarTitle_, .actions = {share_}});
        // replaceWidget() returns the old layout item, which the caller must delete. The item does
        // not own its widget, so the bar is disposed of separately.
        delete layout()->replaceWidget(appBar_, bar);
        // Deferred, so that the old bar stays valid until the current event has been handled.
        appBar_->deleteLater();
        appBar_ = bar;
    }
}

QString CoffeeResultPage::title() const {
    return featureText(AppLocalizations::of(this),
                       controller_->row().isDaily() ? QStringLiteral("zavoDaily") : QStringLiteral("zavoPro"));
}

QString CoffeeResultPage::dateText() const { return controller_->row().dateText(); }

QString CoffeeResultPage::headline() const { return headline_->text(); }
// A hidden label may still hold a text, so visibility decides what counts as shown. shownOutput()
// treats the card the same way.
QString CoffeeResultPage::statusMessage() const { return status_->isHidden() ? QString() : status_->text(); }
QString CoffeeResultPage::shownOutput() const { return card_->isHidden() ? QString() : markdown_->toPlainText(); }
bool CoffeeResultPage::showsAccountChanged() const { return !accountChanged_->isHidden(); }

// Brings the widgets in line with the controller's state. It may run at any time and often, so the
// costly parts, the card's tools and the markdown, are redone just when their input differs.
void CoffeeResultPage::sync() {
    const bool changedAccount = controller_->accountChanged();
    accountChanged_->setVisible(changedAccount);
    scroll_->setVisible(!changedAccount);
    share_->setVisible(!changedAccount);
    // Leaves the hidden contents untouched; they are brought up to date by the next call made
    // under the right account.
    if (changedAccount) {
        return;
    }
    const AppLocalizations texts = AppLocalizations::of(this);
    const CoffeeRequest& row = controller_->row();
    const QString status = row.status();
    const QString output = row.output();
    // Turns status, error and output into texts and flags, so the code below decides visibility
    // from these and not from status names.
    const CoffeeResultPresentation shown = coffeeResultPresentation(texts, status, controller_->error(), output);
    share_->setEnabled(shown.shareable);
    const AppColorScheme& scheme = AppTheme::of(this)->scheme;
    report_->setIcon(verdaneGlyphIcon(coffee_icons::chatBubble, scheme.primary, 18));
    // Drawn again on each call, since its color depends on the theme and on whether sharing is
    // possible.
    share_->setIcon(verdaneGlyphIcon(coffee_icons::share,
                                     shown.shareable ? scheme.onSurface : withAlpha(scheme.onSurface, 0.38), 24));
    headline_->setText(shown.headline);
    QString date = dateText();
    // The count is optional. When it is absent the date stands alone; a count of 12 adds a part
    // with 12 behind it.
    if (const std::optional<qint64> count = row.analysisActionCount()) {
        date += featureMessage(texts, QStringLiteral(" · {p0} 条行为"), {*count});
    }
    date_->setText(date);
    status_->setText(shown.statusMessage);
    status_->setVisible(!shown.statusMessage.isEmpty());

    // An empty output hides the card but keeps its old contents, which is why shownOutput() checks
    // visibility.
    card_->setVisible(!output.isEmpty());
    if (!output.isEmpty()) {
        const bool succeeded = status == u"SUCCEEDED";
        // The notice gets a read-aloud key just on a page opened to start at once, and not before
        // the request has succeeded.
        const std::optional<QString> readKey =
            controller_->startAtOnce() && succeeded ? std::optional(QStringLiteral("coffee:") + row.requestId())
                                                    : std::nullopt;
        // Until success the output is left out of the key, so text that is still changing does not
        // rebuild the tools. A success for request 7 on a page started at once gives
        // "SUCCEEDED|coffee:7|" followed by the output.
        const QString noticeKey = status + u'|' + readKey.value_or(QString()) + u'|' + (succeeded ? output : QString());
        if (noticeKey != noticeKey_) {
            noticeKey_ = noticeKey;
            QLayoutItem* old = nullptr;
            // takeAt() passes ownership of the item, while the widget in it has to be deleted on
            // its own. The stretch has no widget, and deleting null does nothing.
            while ((old = cardTools_->layout()->takeAt(0))) {
                delete old->widget();
                delete old;
            }
            auto* notice = new AiGeneratedNotice({.text = output, .disabled = !succeeded, .readAloudKey = readKey},
                                                 *container_.read(aiReadAloudButtonFactoryProvider));
            notice->setObjectName(QStringLiteral("coffee-result-notice"));
            cardTools_->layout()->addWidget(notice);
            // layout() returns the base type, which has no addStretch(). The cast holds because
            // the constructor installed a QHBoxLayout.
            static_cast<QHBoxLayout*>(cardTools_->layout())->addStretch();
            auto* copy = new AppCopyButton(output, true);
            copy->setObjectName(QStringLiteral("coffee-result-copy"));
            cardTools_->layout()->addWidget(copy);
        }
        // The raw markdown is kept in a property because toPlainText() returns the rendered text,
        // which differs from the source once there is any markup. Equal source skips a new
        // rendering.
        if (markdown_->toPlainText().isEmpty() || markdown_->property("source").toString() != output) {
            markdown_->setProperty("source", output);
            markdown_->setContent(output);
        }
    }
    progressBlock_->setVisible(shown.progress);
    // progress_ and resume_ both start controller work, so neither can be pressed while the
    // controller is busy.
    progress_->setEnabled(!controller_->busy());
    resume_->setVisible(shown.resume);
    resume_->setEnabled(!controller_->busy());
    finishBlock_->setVisible(shown.finish);
    // Follows the page's own flag, set by generateAgain(), and not the controller's busy state.
    generate_->setBusy(starting_);
}

// Starts a new generation from the actions of this request, with the button busy until the start
// flow ends.
QCoro::Task<> CoffeeResultPage::generateAgain() {
    const auto self = guardOf(this);
    starting_ = true;
    sync();
    // Kept as an optional, so a request without a list of ids stays distinct from one with an
    // empty list. The same value is used again after the wait, even if the row has changed
    // meanwhile.
    const std::optional<QStringList> ids = controller_->row().actionIds();
    auto starting = startCoffee(this, container_, ids, controller_->quote()->quote());
    co_await std::move(starting);
    // The user may have left during the start flow; nothing of the page can be used then.
    if (!self) {
        co_return;
    }
    starting_ = false;
    sync();
    controller_->quote()->select(ids, true);
}

// Opens the compose page with a subject and context line that name this result by title and date.
void CoffeeResultPage::openReport() {
    const AppLocalizations texts = AppLocalizations::of(this);
    MessageComposeOptions options;
    options.initialSubject = featureMessage(texts, QStringLiteral("{p0}内容错误报告"), {title()});
    options.contextLine = featureMessage(texts, QStringLiteral("关于 {p0}（{p1}）\n"), {title(), dateText()});
    // Ties the draft to the request: request 7 gives "coffee-feedback:7", so reports on different
    // requests have different draft ids.
    options.draftId = QStringLiteral("coffee-feedback:") + controller_->row().requestId();
    tasks_.start(openComposePage(this, container_, std::move(options)));
}

// Makes no check of its own: sync() keeps share_ disabled while the result is not shareable.
// Title, output and date are taken at the moment of the click.
void CoffeeResultPage::openShare() {
    tasks_.start(openCoffeeSharePage(this, container_, title(), controller_->row().output(), dateText()));
}

}  // namespace verdane
