/*
 * Edits and sends one message, as a full page or as a compact bar, with the same controller behind
 * both. build() makes the widgets for the chosen mode and joins the editors to the controller, and
 * sync() brings the widgets in line with the state the controller reports. Text goes to the
 * controller at each edit but comes back only when textsSerial moves. Buttons call the controller
 * directly or start a coroutine in tasks_; after a successful send() the page emits sent or awaits
 * onSent, depending on the mode.
 */
#include "features/messages/presentation/pages/message_compose_page.h"

#include "core/di/guard.h"
#include "core/localization/app_inline_text.h"
#include "core/messages/feature_error.h"
#include "core/theme/app_label_color.h"
#include "core/theme/app_theme.h"
#include "core/theme/app_typography.h"
#include "core/widgets/controls/conversation_layout.h"
#include "core/widgets/refresh/app_refresh_app_bar.h"
#include "core/widgets/icons/verdane_glyph_icon.h"
#include "core/widgets/refresh/refresh_snack_bar.h"
#include "features/messages/domain/message_validation.h"
#include "features/messages/presentation/widgets/message_icons.h"
#include "features/messages/presentation/widgets/private_message_content.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace verdane {
namespace {

QString composeText(const QWidget* widget, const char* source) {
    return appFeatureText(widget, QString::fromUtf8(source));
}

QLabel* composeNote(const QString& text, const char* name) {
    auto* label = new QLabel(text);
    label->setObjectName(QString::fromLatin1(name));
    label->setWordWrap(true);
    return label;
}

}  // namespace

MessageComposePage::MessageComposePage(ProviderContainer& container, MessageComposeOptions options, QWidget* parent)
    : QWidget(parent), options_(std::move(options)) {
    setObjectName(options_.inlineMode ? QStringLiteral("message-inline-composer") : QStringLiteral("message-compose-page"));
    // The page makes a controller of its own instead of reading a shared one, so the destructor
    // has to close it. The options are copied and not moved out, because build(), sync() and
    // send() still read options_ later.
    controller_ = std::make_shared<MessageComposeController>(
        container, MessageComposeOpening{.threadId = options_.threadId,
                                         .initialSubject = options_.initialSubject,
                                         .contextLine = options_.contextLine,
                                         .draftId = options_.draftId,
                                         .diagnostic = options_.diagnostic,
                                         .diagnosticUserId = options_.diagnosticUserId,
                                         .inlineMode = options_.inlineMode});
    // The order matters: sync() writes to widgets that build() creates, and listening starts last
    // so that a report cannot reach sync() before they exist.
    build();
    sync();
    controller_->listen(this, [this](const MessageComposeState&) { sync(); });
    const auto self = guardOf(this);
    // Queued, so the restore starts from the event loop once the constructor has returned. The
    // sentence is chosen here because appInlineText needs a widget to go by.
    QMetaObject::invokeMethod(this, [self] {
        if (self) {
            self->tasks_.start(self->controller_->restore(appInlineText(
                self.get(), "请协助检查这个问题。", "請協助檢查這個問題。", "Please help investigate this problem.")));
        }
    }, Qt::QueuedConnection);
}

// A send() that is still waiting holds its own pointer, so the controller can outlive the page. It
// is therefore closed explicitly and not left to the last pointer.
MessageComposePage::~MessageComposePage() { controller_->close(); }

void MessageComposePage::build() {
    if (options_.inlineMode) {
        buildInline();
    } else {
        buildFull();
    }
    // Connected after the widgets are built, so creating them sends no edits. From here each edit
    // reaches the controller, whose state is what the preview shows.
    connect(body_, &QPlainTextEdit::textChanged, this, [this] { controller_->setBody(body_->toPlainText()); });
    // There is no subject field in the inline bar or in a reply to a thread.
    if (subject_) {
        connect(subject_, &QLineEdit::textChanged, this, [this](const QString& text) { controller_->setSubject(text); });
    }
}

// Creates each lasting widget once, including those that may not apply yet; sync() then shows,
// hides and labels them. Only the attachment rows and the preview content are made anew later.
void MessageComposePage::buildFull() {
    auto* page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    // A context line takes precedence over a thread: with both set, the title is that of an error
    // report and not of a reply.
    const char* title = options_.contextLine ? "报告错误" : options_.threadId ? "回复" : "联系支持";
    previewToggle_ = new QToolButton;
    previewToggle_->setObjectName(QStringLiteral("message-preview-toggle"));
    previewToggle_->setToolTip(composeText(this, "编辑／预览"));
    // The preview flag belongs to the page and not to the controller, so no report follows from it
    // and sync() must be called by hand.
    connect(previewToggle_, &QToolButton::clicked, this, [this] {
        preview_ = !preview_;
        sync();
    });
    page->addWidget(new AppRefreshAppBar({.title = composeText(this, title), .actions = {previewToggle_}}));

    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* holder = new QWidget;
    auto* centre = new QHBoxLayout(holder);
    auto* content = new QWidget;
    content->setMaximumWidth(800);
    centre->addWidget(content);
    auto* column = new QVBoxLayout(content);
    column->setSpacing(10);
    // For a reply subject_ and subjectCounter_ both stay null. The two are made together, so
    // testing subject_ covers both.
    if (!options_.threadId) {
        subject_ = new QLineEdit;
        subject_->setObjectName(QStringLiteral("message-subject"));
        subject_->setPlaceholderText(composeText(this, "主题"));
        subject_->setMaxLength(150);
        column->addWidget(subject_);
        subjectCounter_ = new QLabel;
        subjectCounter_->setObjectName(QStringLiteral("message-subject-counter"));
        subjectCounter_->setAlignment(Qt::AlignRight);
        setAppTextStyle(subjectCounter_, AppTextStyle::bodySmall);
        setAppSecondaryText(subjectCounter_);
        column->addWidget(subjectCounter_);
    }
    body_ = new QPlainTextEdit;
    body_->setObjectName(QStringLiteral("message-body"));
    body_->setPlaceholderText(composeText(this, options_.contextLine ? "错误说明" : "消息内容"));
    // The editor grows between 7 and 18 lines of the page's font, plus 16 pixels. With a line
    // spacing of 20 that is 156 to 376 pixels.
    body_->setMinimumHeight(7 * fontMetrics().lineSpacing() + 16);
    body_->setMaximumHeight(18 * fontMetrics().lineSpacing() + 16);
    column->addWidget(body_);
    // Takes the editor's place while previewing; sync() shows one of the two at a time.
    previewBox_ = new QWidget;
    previewLayout_ = new QVBoxLayout(previewBox_);
    previewLayout_->setContentsMargins(0, 0, 0, 0);
    column->addWidget(previewBox_);

    diagnosticCard_ = new QWidget;
    diagnosticCard_->setObjectName(QStringLiteral("message-diagnostic-card"));
    auto* card = new QVBoxLayout(diagnosticCard_);
    auto* cardTitle = new QLabel(appInlineText(this, "已附带诊断日志", "已附加診斷日誌", "Diagnostics attached"));
    QFont bold = cardTitle->font();
    bold.setBold(true);
    cardTitle->setFont(bold);
    card->addWidget(cardTitle);
    card->addWidget(composeNote(
        appInlineText(this,
                      "点击发送时，日志与说明一起交给技术支持，回复在站内消息查看。日志不含密码、手机号、聊天或填写内容。",
                      "點選傳送時，日誌與說明一起交給技術支援，回覆在站內訊息查看。日誌不含密碼、手機號、聊天或填寫內容。",
                      "Send shares this log and your description with support. Replies appear in Messages. The log "
                      "contains no passwords, phone numbers, chats or form answers."),
        "message-diagnostic-text"));
    auto* viewLog = new QToolButton;
    viewLog->setText(appInlineText(this, "查看日志", "查看日誌", "View log"));
    viewLog->setCheckable(true);
    auto* logView = new QPlainTextEdit;
    logView->setObjectName(QStringLiteral("message-diagnostic-log"));
    logView->setReadOnly(true);
    logView->setMaximumHeight(180);
    QFont mono(QStringLiteral("monospace"));
    mono.setPixelSize(12);
    logView->setFont(mono);
    logView->hide();
    // The log is read when the view is toggled and not when the page is built, since a diagnostic
    // can be attached or removed in between.
    connect(viewLog, &QToolButton::toggled, logView, [this, logView](bool open) {
        const std::optional<SupportDiagnostic>& diagnostic = controller_->state().diagnostic;
        logView->setPlainText(diagnostic ? diagnostic->report() : QString());
        logView->setVisible(open);
    });
    card->addWidget(viewLog);
    card->addWidget(logView);
    auto* cardButtons = new QHBoxLayout;
    auto* copy = new QPushButton(appInlineText(this, "无法联网时复制", "無法連網時複製", "Copy if unable to connect"));
    copy->setObjectName(QStringLiteral("message-copy-diagnostic"));
    connect(copy, &QPushButton::clicked, this, [this] {
        QClipboard* clipboard = QGuiApplication::clipboard();
        const std::optional<SupportDiagnostic>& diagnostic = controller_->state().diagnostic;
        // Without a clipboard or a diagnostic nothing is copied, and the notice points the user to
        // the log view, where the text can be selected by hand.
        if (!clipboard || !diagnostic) {
            RefreshSnackBar::show(this, appInlineText(this, "复制失败，可展开日志手动复制。", "複製失敗，可展開日誌手動複製。",
                                                    "Copy failed. Expand the log and select the text."),
                                  std::chrono::milliseconds(4000));
            return;
        }
        clipboard->setText(diagnostic->report());
    });
    removeDiagnostic_ = new QPushButton(appInlineText(this, "移除日志", "移除日誌", "Remove log"));
    removeDiagnostic_->setObjectName(QStringLiteral("message-remove-diagnostic"));
    connect(removeDiagnostic_, &QPushButton::clicked, this, [this] { controller_->removeDiagnostic(); });
    cardButtons->addWidget(copy);
    cardButtons->addWidget(removeDiagnostic_);
    cardButtons->addStretch();
    card->addLayout(cardButtons);
    // The selector names the card itself, so the buttons and the log inside do not get the border
    // as well.
    diagnosticCard_->setStyleSheet(QStringLiteral("#message-diagnostic-card { border: 1px solid palette(mid); border-radius: 12px; }"));
    column->addWidget(diagnosticCard_);

    auto* rows = new QWidget;
    attachmentRows_ = new QVBoxLayout(rows);
    attachmentRows_->setContentsMargins(0, 0, 0, 0);
    column->addWidget(rows);

    attachDiagnostics_ = new QPushButton(appInlineText(this, "附带脱敏诊断日志", "附加去識別診斷日誌", "Attach privacy-safe diagnostics"));
    attachDiagnostics_->setObjectName(QStringLiteral("message-attach-diagnostic"));
    connect(attachDiagnostics_, &QPushButton::clicked, this, [this] { controller_->attachDiagnostic(); });
    column->addWidget(attachDiagnostics_, 0, Qt::AlignLeft);
    addFile_ = new QPushButton(composeText(this, "添加图片／文件"));
    addFile_->setObjectName(QStringLiteral("message-add-file"));
    // upload() is a coroutine and needs tasks_ to hold it while it runs, whereas
    // attachDiagnostic() above is a plain call.
    connect(addFile_, &QPushButton::clicked, this, [this] { tasks_.start(controller_->upload()); });
    column->addWidget(addFile_, 0, Qt::AlignLeft);
    // The limits are part of the wording and are not computed, so a change of the rules elsewhere
    // does not reach this line.
    column->addWidget(composeNote(composeText(this, "最多 8 个附件，单个 10 MiB，总计 20 MiB。附件只向会话参与方开放。"),
                                  "message-attachment-hint"));
    usageLine_ = composeNote({}, "message-usage");
    column->addWidget(usageLine_);
    // Tells the user why the editors are locked while an earlier send is being recovered; sync()
    // shows it only while state.recovering is set.
    recoveringNote_ = composeNote(composeText(this, "正在恢复原发送请求，内容暂时锁定，不会重复创建消息。"),
                                  "message-recovering");
    column->addWidget(recoveringNote_);
    backToEditing_ = new QPushButton(composeText(this, "请求已拒绝，返回编辑"));
    backToEditing_->setObjectName(QStringLiteral("message-back-to-editing"));
    backToEditing_->setFlat(true);
    connect(backToEditing_, &QPushButton::clicked, this, [this] { controller_->returnToEditing(); });
    column->addWidget(backToEditing_, 0, Qt::AlignLeft);
    error_ = composeNote({}, "message-error");
    column->addWidget(error_);
    // Made without a label, because sync() chooses it from the state and the options.
    sendButton_ = new QPushButton;
    sendButton_->setObjectName(QStringLiteral("message-send"));
    connect(sendButton_, &QPushButton::clicked, this, [this] { tasks_.start(send()); });
    column->addWidget(sendButton_);
    column->addStretch();
    scroll->setWidget(holder);
    page->addWidget(scroll, 1);
}

// Builds the bar with the object names the full page uses for the same roles, so a lookup such as
// "message-send" works in both modes, though it finds a QToolButton here and a QPushButton there.
// The subject, preview, diagnostic and usage members stay null, which sync() has to respect.
void MessageComposePage::buildInline() {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(12, 6, 12, 8);
    column->setSpacing(4);
    error_ = composeNote({}, "message-error");
    // Room for two lines plus 4 pixels, 44 at a line spacing of 20, so a long error cannot push
    // the input out of a small bar.
    error_->setMaximumHeight(2 * fontMetrics().lineSpacing() + 4);
    column->addWidget(error_);
    recoveringNote_ = composeNote(composeText(this, "发送结果待确认，点击发送即可恢复"), "message-recovering");
    column->addWidget(recoveringNote_);
    backToEditing_ = new QPushButton(composeText(this, "返回编辑"));
    backToEditing_->setObjectName(QStringLiteral("message-back-to-editing"));
    backToEditing_->setFlat(true);
    connect(backToEditing_, &QPushButton::clicked, this, [this] { controller_->returnToEditing(); });
    column->addWidget(backToEditing_, 0, Qt::AlignLeft);
    auto* chips = new QWidget;
    attachmentRows_ = new QVBoxLayout(chips);
    attachmentRows_->setContentsMargins(0, 0, 0, 0);
    column->addWidget(chips);
    auto* row = new QHBoxLayout;
    addIcon_ = new QToolButton;
    addIcon_->setObjectName(QStringLiteral("message-add-file"));
    addIcon_->setToolTip(composeText(this, "添加图片／文件"));
    connect(addIcon_, &QToolButton::clicked, this, [this] { tasks_.start(controller_->upload()); });
    // Aligned to the bottom, so that the icons stay beside the last line when the input is several
    // lines high.
    row->addWidget(addIcon_, 0, Qt::AlignBottom);
    body_ = new QPlainTextEdit;
    body_->setObjectName(QStringLiteral("message-body"));
    body_->setPlaceholderText(composeText(this, "写下你的消息…"));
    // At least one line, even if inputLines() gives 0, because the height is fixed and the field
    // could not grow again. Three lines at a spacing of 20 make 92 pixels.
    const int lines = std::max(ConversationLayout::inputLines(this), 1);
    body_->setFixedHeight(lines * fontMetrics().lineSpacing() + 32);
    row->addWidget(body_, 1);
    sendIcon_ = new QToolButton;
    sendIcon_->setObjectName(QStringLiteral("message-send"));
    connect(sendIcon_, &QToolButton::clicked, this, [this] { tasks_.start(send()); });
    row->addWidget(sendIcon_, 0, Qt::AlignBottom);
    column->addLayout(row);
}

// Replaces all rows with new ones from the state. The old rows are deleted later and not at once,
// because the remove button that led here sits in one of them and may still be emitting clicked.
void MessageComposePage::rebuildAttachments() {
    while (QLayoutItem* item = attachmentRows_->takeAt(0)) {
        if (QWidget* gone = item->widget()) {
            gone->hide();
            gone->deleteLater();
        }
        delete item;
    }
    const std::vector<MessageAttachment>& attachments = controller_->state().attachments;
    for (int index = 0; index < int(attachments.size()); ++index) {
        const MessageAttachment& attachment = attachments[index];
        auto* row = new QWidget;
        row->setObjectName(QStringLiteral("message-attachment-row"));
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        auto* name = new QLabel;
        const QString fileName = attachment.fileName();
        if (options_.inlineMode) {
            // Cuts a long name at 180 pixels with an ellipsis, as the bar has little room. The
            // full page gives the whole name and the size, such as "report.pdf  2048 bytes".
            name->setText(name->fontMetrics().elidedText(fileName, Qt::ElideRight, 180));
        } else {
            name->setText(fileName + QStringLiteral("  ") + QString::number(attachment.byteSize()) +
                          QStringLiteral(" bytes"));
        }
        line->addWidget(name);
        auto* remove = new QToolButton;
        remove->setObjectName(QStringLiteral("message-remove-attachment"));
        remove->setText(QStringLiteral("✕"));
        remove->setToolTip(appInlineText(this, "移除附件", "移除附件", "Remove attachment"));
        remove->setEnabled(!controller_->locked());
        // The captured index is valid only for the list this row was built from. That holds
        // because sync() rebuilds the rows at each report; keeping old rows would let a click
        // remove the wrong attachment.
        connect(remove, &QToolButton::clicked, this,
                [this, index] { tasks_.start(controller_->removeAttachment(index)); });
        line->addWidget(remove);
        line->addStretch();
        attachmentRows_->addWidget(row);
    }
}

// The editors take the texts the controller set itself (a restored draft, the
// reply cleared after its send) without echoing them back as edits.
void MessageComposePage::syncTexts() {
    const MessageComposeState& state = controller_->state();
    // A report that follows from typing leaves the serial as it was, so the editors are not
    // touched. Writing to them then would move the cursor while the user types.
    if (state.textsSerial == textsSerial_) {
        return;
    }
    textsSerial_ = state.textsSerial;
    // Holds back textChanged until the end of the function, so the write below does not come back
    // through setBody().
    const QSignalBlocker quietBody(body_);
    // setPlainText() also resets the cursor and the undo history, so a text that is already there
    // is not set again.
    if (body_->toPlainText() != state.body) {
        body_->setPlainText(state.body);
    }
    if (subject_) {
        const QSignalBlocker quietSubject(subject_);
        subject_->setText(state.subject);
    }
}

// Brings the widgets in line with the current state. It can be called at any time after build()
// and gives the same result when nothing has changed. The texts come first; the rest follows from
// flags in the state, the options and the controller's answers.
void MessageComposePage::sync() {
    syncTexts();
    const MessageComposeState& state = controller_->state();
    const QColor primary = AppTheme::of(this)->scheme.primary;
    const bool locked = controller_->locked();
    const bool newConversation = controller_->newConversation();
    // Read-only instead of disabled, so a locked text can still be selected and copied.
    body_->setReadOnly(locked);
    if (subject_) {
        subject_->setReadOnly(locked);
        // The limit is read from the field, so the two cannot drift apart: 12 characters show as
        // "12/150".
        subjectCounter_->setText(QString::number(state.subject.size()) + u'/' + QString::number(subject_->maxLength()));
    }
    recoveringNote_->setVisible(state.recovering);
    // Appears only after a rejection, and is disabled while a request is running.
    backToEditing_->setVisible(state.rejected);
    backToEditing_->setEnabled(!state.busy);
    error_->setVisible(!state.errorText.isEmpty());
    error_->setText(state.errorText.isEmpty() ? QString() : featureError(AppLocalizations::of(this), state.errorText));
    error_->setStyleSheet(QStringLiteral("color: %1;").arg(AppTheme::of(this)->scheme.error.name()));
    rebuildAttachments();
    const bool canAdd = controller_->canAddAttachment();
    // The inline bar ends here. The widgets used below exist only on the full page, and going on
    // would dereference null pointers.
    if (options_.inlineMode) {
        addIcon_->setIcon(verdaneGlyphIcon(messageIcons::add, primary, 22));
        addIcon_->setEnabled(canAdd);
        // A QToolButton in its default style shows its text only when it has no icon, so the icon
        // must be cleared for the ellipsis to appear while busy.
        sendIcon_->setIcon(state.busy ? QIcon() : verdaneGlyphIcon(messageIcons::arrowUpward, primary, 22));
        sendIcon_->setText(state.busy ? QStringLiteral("…") : QString());
        sendIcon_->setToolTip(composeText(this, state.recovering ? "恢复发送结果" : "发送消息"));
        sendIcon_->setEnabled(controller_->canSend());
        return;
    }
    previewToggle_->setIcon(verdaneGlyphIcon(preview_ ? messageIcons::edit : messageIcons::visibility, primary, 22));
    body_->setVisible(!preview_);
    previewBox_->setVisible(preview_);
    // The preview is built only while it is shown, from the state and not from the editor, and
    // again at each report so that it follows changes to the attachments.
    if (preview_) {
        while (QLayoutItem* item = previewLayout_->takeAt(0)) {
            if (QWidget* gone = item->widget()) {
                gone->hide();
                gone->deleteLater();
            }
            delete item;
        }
        previewLayout_->addWidget(new PrivateMessageContent(state.body, state.attachments));
    }
    diagnosticCard_->setVisible(state.diagnostic.has_value());
    // Once the diagnostic is uploaded the button disappears altogether, while a lock only disables
    // it for the time being.
    removeDiagnostic_->setVisible(!controller_->diagnosticUploaded());
    removeDiagnostic_->setEnabled(!locked);
    // Offered only for a new conversation without a context line and while no diagnostic is
    // attached, so a second one cannot be added over the first.
    attachDiagnostics_->setVisible(newConversation && !options_.contextLine && !state.diagnostic);
    attachDiagnostics_->setEnabled(!locked);
    addFile_->setEnabled(canAdd);
    const std::optional<AttachmentUsage>& usage = state.usage;
    // The 0 for missing usage is never seen, because the line is hidden in that case.
    const qint64 remaining = usage ? usage->remainingBytes() : 0;
    // The line appears only when less than kMessageAttachmentBytes is left. A remainder of 3145728
    // bytes is shown as 3.0 MiB.
    usageLine_->setVisible(usage && usage->tellsRemaining() && remaining < kMessageAttachmentBytes);
    usageLine_->setText(composeText(this, "附件可用空间") + QStringLiteral("：") +
                        QString::number(double(remaining) / 1048576.0, 'f', 1) + QStringLiteral(" MiB"));
    // Recovery takes precedence over the context line: an error report whose result is still open
    // offers to recover it, not to submit it again.
    sendButton_->setText(composeText(this, state.recovering ? "恢复发送结果"
                                                            : options_.contextLine ? "提交错误报告" : "发送消息"));
    sendButton_->setEnabled(controller_->canSend());
}

// Sends through the controller and then tells the owner. The page may go away during the await, so
// the controller is held by a local pointer and the guard is checked before options_ or the signal
// is used.
QCoro::Task<> MessageComposePage::send() {
    const auto self = guardOf(this);
    const std::shared_ptr<MessageComposeController> controller = controller_;
    auto sending = controller->send();
    const std::optional<QString> threadId = co_await std::move(sending);
    // No thread id means there is nothing to announce. An error text in the state reaches the user
    // through sync().
    if (!self || !threadId) {
        co_return;
    }
    if (!options_.inlineMode) {
        // Nothing of the page is used after the signal, since a slot may close the page in
        // response.
        Q_EMIT sent(*threadId);
        co_return;
    }
    // onSent may be unset, and calling an empty std::function would throw.
    if (options_.onSent) {
        auto notifying = options_.onSent();
        co_await std::move(notifying);
    }
}

}  // namespace verdane
