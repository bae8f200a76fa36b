#include "features/messages/presentation/pages/message_compose_page.h"

#include "core/error/platform_errors.h"
#include "core/di/guard.h"
#include "core/di/provider.h"
#include "core/diagnostics/diagnostic_store.h"
#include "core/file/dialogs/file_service_providers.h"
#include "core/file/feature_file_service.h"
#include "core/localization/app_inline_text.h"
#include "core/messages/feature_error.h"
#include "core/theme/app_label_color.h"
#include "core/theme/app_theme.h"
#include "core/theme/app_typography.h"
#include "core/utils/one_shot_timers.h"
#include "core/widgets/controls/conversation_layout.h"
#include "core/widgets/refresh/app_refresh_app_bar.h"
#include "core/widgets/icons/verdane_glyph_icon.h"
#include "core/widgets/refresh/refresh_snack_bar.h"
#include "features/messages/application/communication_providers.h"
#include "features/messages/application/draft_write_chain.h"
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

constexpr std::chrono::milliseconds kDraftDelay{400};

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
    : QWidget(parent), container_(container), options_(std::move(options)) {
    setObjectName(options_.inlineMode ? QStringLiteral("message-inline-composer") : QStringLiteral("message-compose-page"));
    repository_ = container_.read(communicationRepositoryProvider);
    timers_ = container_.read(messagesTimersProvider);
    // A report made for another account than this one is not attached.
    if (options_.diagnostic && options_.diagnosticUserId == repository_->userId()) {
        diagnostic_ = options_.diagnostic;
    }
    draftChain_ = std::make_shared<DraftWriteChain>(repository_, key());
    build();
    sync();
    const auto self = guardOf(this);
    QMetaObject::invokeMethod(this, [self] {
        if (self) {
            self->restore().then([] {});
        }
    }, Qt::QueuedConnection);
}

MessageComposePage::~MessageComposePage() {
    draftTimer_.reset();
    persistDraft();
}

QString MessageComposePage::key() const {
    if (options_.draftId) {
        return *options_.draftId;
    }
    return QStringLiteral("message:") + options_.threadId.value_or(QStringLiteral("new"));
}

void MessageComposePage::build() {
    if (options_.inlineMode) {
        buildInline();
    } else {
        buildFull();
    }
    connect(body_, &QPlainTextEdit::textChanged, this, &MessageComposePage::changed);
    if (subject_) {
        connect(subject_, &QLineEdit::textChanged, this, &MessageComposePage::changed);
    }
}

void MessageComposePage::buildFull() {
    auto* page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    const char* title = options_.contextLine ? "报告错误" : options_.threadId ? "回复" : "联系支持";
    previewToggle_ = new QToolButton;
    previewToggle_->setObjectName(QStringLiteral("message-preview-toggle"));
    previewToggle_->setToolTip(composeText(this, "编辑／预览"));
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
    body_->setMinimumHeight(7 * fontMetrics().lineSpacing() + 16);
    body_->setMaximumHeight(18 * fontMetrics().lineSpacing() + 16);
    column->addWidget(body_);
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
    connect(viewLog, &QToolButton::toggled, logView, [this, logView](bool open) {
        logView->setPlainText(diagnostic_ ? diagnostic_->report() : QString());
        logView->setVisible(open);
    });
    card->addWidget(viewLog);
    card->addWidget(logView);
    auto* cardButtons = new QHBoxLayout;
    auto* copy = new QPushButton(appInlineText(this, "无法联网时复制", "無法連網時複製", "Copy if unable to connect"));
    copy->setObjectName(QStringLiteral("message-copy-diagnostic"));
    connect(copy, &QPushButton::clicked, this, [this] {
        QClipboard* clipboard = QGuiApplication::clipboard();
        if (!clipboard || !diagnostic_) {
            RefreshSnackBar::show(this, appInlineText(this, "复制失败，可展开日志手动复制。", "複製失敗，可展開日誌手動複製。",
                                                    "Copy failed. Expand the log and select the text."),
                                  std::chrono::milliseconds(4000));
            return;
        }
        clipboard->setText(diagnostic_->report());
    });
    removeDiagnostic_ = new QPushButton(appInlineText(this, "移除日志", "移除日誌", "Remove log"));
    removeDiagnostic_->setObjectName(QStringLiteral("message-remove-diagnostic"));
    connect(removeDiagnostic_, &QPushButton::clicked, this, [this] {
        diagnostic_.reset();
        persistDraft();
        sync();
    });
    cardButtons->addWidget(copy);
    cardButtons->addWidget(removeDiagnostic_);
    cardButtons->addStretch();
    card->addLayout(cardButtons);
    diagnosticCard_->setStyleSheet(QStringLiteral("#message-diagnostic-card { border: 1px solid palette(mid); border-radius: 12px; }"));
    column->addWidget(diagnosticCard_);

    auto* rows = new QWidget;
    attachmentRows_ = new QVBoxLayout(rows);
    attachmentRows_->setContentsMargins(0, 0, 0, 0);
    column->addWidget(rows);

    attachDiagnostics_ = new QPushButton(appInlineText(this, "附带脱敏诊断日志", "附加去識別診斷日誌", "Attach privacy-safe diagnostics"));
    attachDiagnostics_->setObjectName(QStringLiteral("message-attach-diagnostic"));
    connect(attachDiagnostics_, &QPushButton::clicked, this, &MessageComposePage::attachDiagnostic);
    column->addWidget(attachDiagnostics_, 0, Qt::AlignLeft);
    addFile_ = new QPushButton(composeText(this, "添加图片／文件"));
    addFile_->setObjectName(QStringLiteral("message-add-file"));
    connect(addFile_, &QPushButton::clicked, this, [this] { upload().then([] {}); });
    column->addWidget(addFile_, 0, Qt::AlignLeft);
    column->addWidget(composeNote(composeText(this, "最多 8 个附件，单个 10 MiB，总计 20 MiB。附件只向会话参与方开放。"),
                                  "message-attachment-hint"));
    usageLine_ = composeNote({}, "message-usage");
    column->addWidget(usageLine_);
    recoveringNote_ = composeNote(composeText(this, "正在恢复原发送请求，内容暂时锁定，不会重复创建消息。"),
                                  "message-recovering");
    column->addWidget(recoveringNote_);
    backToEditing_ = new QPushButton(composeText(this, "请求已拒绝，返回编辑"));
    backToEditing_->setObjectName(QStringLiteral("message-back-to-editing"));
    backToEditing_->setFlat(true);
    connect(backToEditing_, &QPushButton::clicked, this, &MessageComposePage::returnToEditing);
    column->addWidget(backToEditing_, 0, Qt::AlignLeft);
    error_ = composeNote({}, "message-error");
    column->addWidget(error_);
    sendButton_ = new QPushButton;
    sendButton_->setObjectName(QStringLiteral("message-send"));
    connect(sendButton_, &QPushButton::clicked, this, [this] { send().then([] {}); });
    column->addWidget(sendButton_);
    column->addStretch();
    scroll->setWidget(holder);
    page->addWidget(scroll, 1);
}

void MessageComposePage::buildInline() {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(12, 6, 12, 8);
    column->setSpacing(4);
    error_ = composeNote({}, "message-error");
    error_->setMaximumHeight(2 * fontMetrics().lineSpacing() + 4);
    column->addWidget(error_);
    recoveringNote_ = composeNote(composeText(this, "发送结果待确认，点击发送即可恢复"), "message-recovering");
    column->addWidget(recoveringNote_);
    backToEditing_ = new QPushButton(composeText(this, "返回编辑"));
    backToEditing_->setObjectName(QStringLiteral("message-back-to-editing"));
    backToEditing_->setFlat(true);
    connect(backToEditing_, &QPushButton::clicked, this, &MessageComposePage::returnToEditing);
    column->addWidget(backToEditing_, 0, Qt::AlignLeft);
    auto* chips = new QWidget;
    attachmentRows_ = new QVBoxLayout(chips);
    attachmentRows_->setContentsMargins(0, 0, 0, 0);
    column->addWidget(chips);
    auto* row = new QHBoxLayout;
    addIcon_ = new QToolButton;
    addIcon_->setObjectName(QStringLiteral("message-add-file"));
    addIcon_->setToolTip(composeText(this, "添加图片／文件"));
    connect(addIcon_, &QToolButton::clicked, this, [this] { upload().then([] {}); });
    row->addWidget(addIcon_, 0, Qt::AlignBottom);
    body_ = new QPlainTextEdit;
    body_->setObjectName(QStringLiteral("message-body"));
    body_->setPlaceholderText(composeText(this, "写下你的消息…"));
    const int lines = std::max(ConversationLayout::inputLines(this), 1);
    body_->setFixedHeight(lines * fontMetrics().lineSpacing() + 32);
    row->addWidget(body_, 1);
    sendIcon_ = new QToolButton;
    sendIcon_->setObjectName(QStringLiteral("message-send"));
    connect(sendIcon_, &QToolButton::clicked, this, [this] { send().then([] {}); });
    row->addWidget(sendIcon_, 0, Qt::AlignBottom);
    column->addLayout(row);
}

void MessageComposePage::rebuildAttachments() {
    while (QLayoutItem* item = attachmentRows_->takeAt(0)) {
        if (QWidget* gone = item->widget()) {
            gone->hide();
            gone->deleteLater();
        }
        delete item;
    }
    const bool locked = busy_ || recovering_;
    for (int index = 0; index < int(attachments_.size()); ++index) {
        const Json& attachment = attachments_[index];
        auto* row = new QWidget;
        row->setObjectName(QStringLiteral("message-attachment-row"));
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        auto* name = new QLabel;
        const QString fileName = attachmentText(attachment, "filename");
        if (options_.inlineMode) {
            name->setText(name->fontMetrics().elidedText(fileName, Qt::ElideRight, 180));
        } else {
            name->setText(fileName + QStringLiteral("  ") + QString::number(attachmentByteSize(attachment)) +
                          QStringLiteral(" bytes"));
        }
        line->addWidget(name);
        auto* remove = new QToolButton;
        remove->setObjectName(QStringLiteral("message-remove-attachment"));
        remove->setText(QStringLiteral("✕"));
        remove->setToolTip(appInlineText(this, "移除附件", "移除附件", "Remove attachment"));
        remove->setEnabled(!locked);
        connect(remove, &QToolButton::clicked, this, [this, index] { removeAttachment(index).then([] {}); });
        line->addWidget(remove);
        line->addStretch();
        attachmentRows_->addWidget(row);
    }
}

void MessageComposePage::sync() {
    const QColor primary = AppTheme::of(this)->scheme.primary;
    const bool locked = busy_ || recovering_;
    const bool newConversation = !options_.threadId;
    const bool bodyFilled = !body_->toPlainText().trimmed().isEmpty();
    body_->setReadOnly(locked);
    body_->setEnabled(!locked || options_.inlineMode || true);
    if (subject_) {
        subject_->setReadOnly(locked);
        subjectCounter_->setText(QString::number(subject_->text().size()) + u'/' + QString::number(subject_->maxLength()));
    }
    recoveringNote_->setVisible(recovering_);
    backToEditing_->setVisible(rejected_);
    backToEditing_->setEnabled(!busy_);
    error_->setVisible(!errorText_.isEmpty());
    error_->setText(errorText_.isEmpty() ? QString() : featureError(AppLocalizations::of(this), errorText_));
    error_->setStyleSheet(QStringLiteral("color: %1;").arg(AppTheme::of(this)->scheme.error.name()));
    rebuildAttachments();
    const bool canAdd = !locked && attachments_.size() < 8;
    if (options_.inlineMode) {
        addIcon_->setIcon(verdaneGlyphIcon(messageIcons::add, primary, 22));
        addIcon_->setEnabled(canAdd);
        sendIcon_->setIcon(busy_ ? QIcon() : verdaneGlyphIcon(messageIcons::arrowUpward, primary, 22));
        sendIcon_->setText(busy_ ? QStringLiteral("…") : QString());
        sendIcon_->setToolTip(composeText(this, recovering_ ? "恢复发送结果" : "发送消息"));
        sendIcon_->setEnabled(!busy_ && bodyFilled);
        return;
    }
    previewToggle_->setIcon(verdaneGlyphIcon(preview_ ? messageIcons::edit : messageIcons::visibility, primary, 22));
    body_->setVisible(!preview_);
    previewBox_->setVisible(preview_);
    if (preview_) {
        while (QLayoutItem* item = previewLayout_->takeAt(0)) {
            if (QWidget* gone = item->widget()) {
            gone->hide();
            gone->deleteLater();
        }
            delete item;
        }
        previewLayout_->addWidget(new PrivateMessageContent(body_->toPlainText(), attachments_));
    }
    diagnosticCard_->setVisible(diagnostic_.has_value());
    bool diagnosticUploaded = false;
    if (diagnostic_) {
        for (const Json& attachment : attachments_) {
            diagnosticUploaded = diagnosticUploaded || attachmentText(attachment, "filename") == diagnostic_->fileName();
        }
    }
    removeDiagnostic_->setVisible(!diagnosticUploaded);
    removeDiagnostic_->setEnabled(!locked);
    attachDiagnostics_->setVisible(newConversation && !options_.contextLine && !diagnostic_);
    attachDiagnostics_->setEnabled(!locked);
    addFile_->setEnabled(canAdd);
    const qint64 remaining = usage_ ? attachmentByteSize(Json{{"byteSize", usage_->value("remainingBytes", Json())}}) : 0;
    usageLine_->setVisible(usage_ && usage_->contains("remainingBytes") && remaining < kMessageAttachmentBytes);
    usageLine_->setText(composeText(this, "附件可用空间") + QStringLiteral("：") +
                        QString::number(double(remaining) / 1048576.0, 'f', 1) + QStringLiteral(" MiB"));
    sendButton_->setText(composeText(this, recovering_ ? "恢复发送结果"
                                                       : options_.contextLine ? "提交错误报告" : "发送消息"));
    const bool subjectFilled = !newConversation || (subject_ && !subject_->text().trimmed().isEmpty());
    sendButton_->setEnabled(!busy_ && bodyFilled && subjectFilled);
}

QCoro::Task<> MessageComposePage::restore() {
    const auto self = guardOf(this);
    const std::shared_ptr<CommunicationRepository> repository = repository_;
    try {
        auto reading = repository->pending(key());
        const std::optional<Json> record = co_await std::move(reading);
        if (!self) {
            co_return;
        }
        const QSignalBlocker quietBody(body_);
        std::optional<QSignalBlocker> quietSubject;
        if (subject_) {
            quietSubject.emplace(subject_);
            subject_->setText(options_.initialSubject.value_or(QString()));
        }
        if (diagnostic_) {
            body_->setPlainText(appInlineText(this, "请协助检查这个问题。", "請協助檢查這個問題。",
                                              "Please help investigate this problem."));
        }
        if (record) {
            recovering_ = record->contains("request");
            rejected_ = record->value("rejected", false) == true;
            const Json source = recovering_ ? (*record)["request"].value("body", Json::object())
                                            : record->value("draft", Json::object());
            if (subject_) {
                subject_->setText(attachmentText(source, "subject"));
            }
            body_->setPlainText(attachmentText(source, "bodyMarkdown"));
            if (record->contains("attachments") && (*record)["attachments"].is_array()) {
                for (const Json& attachment : (*record)["attachments"]) {
                    attachments_.push_back(attachment);
                }
            }
            diagnostic_ = SupportDiagnostic::restore(record->value("diagnostic", Json()));
        }
    } catch (const std::exception& failure) {
        if (!self) {
            co_return;
        }
        errorText_ = featureError(AppLocalizations::of(this), failure);
    }
    if (!self) {
        co_return;
    }
    busy_ = false;
    sync();
    auto usage = refreshUsage();
    co_await std::move(usage);
}

QCoro::Task<> MessageComposePage::refreshUsage() {
    const auto self = guardOf(this);
    try {
        auto reading = repository_->attachmentUsage();
        Json usage = co_await std::move(reading);
        if (self) {
            usage_ = std::move(usage);
            sync();
        }
    } catch (...) {
    }
}

void MessageComposePage::changed() {
    if (!options_.inlineMode || true) {
        sync();
    }
    const auto self = guardOf(this);
    draftTimer_ = timers_->start(kDraftDelay, [self] {
        if (self) {
            self->persistDraft();
        }
    });
}

Json MessageComposePage::draftValue() const {
    Json value{{"draft",
                {{"subject", json::toStd(subject_ ? subject_->text() : QString())},
                 {"bodyMarkdown", json::toStd(body_->toPlainText())}}},
               {"attachments", Json(attachments_)}};
    if (diagnostic_) {
        value["diagnostic"] = diagnostic_->toJson();
    }
    return value;
}

void MessageComposePage::persistDraft() {
    if (recovering_ || busy_) {
        return;
    }
    QPointer<MessageComposePage> self(this);
    draftChain_->write(draftValue(), [self](std::exception_ptr failure) {
        if (self) {
            self->errorText_ = verdane::errorText(failure);
            self->sync();
        }
    });
}

QCoro::Task<> MessageComposePage::upload() {
    if (busy_ || recovering_) {
        co_return;
    }
    persistDraft();
    const auto self = guardOf(this);
    const Json texts = draftValue()["draft"];
    const std::optional<SupportDiagnostic> diagnostic = diagnostic_;
    const std::shared_ptr<CommunicationRepository> repository = repository_;
    const std::shared_ptr<DraftWriteChain> chain = draftChain_;
    const std::shared_ptr<FeatureFileService> files = container_.read(featureFileServiceProvider);
    const QString draftKey = key();
    busy_ = true;
    errorText_.clear();
    sync();
    try {
        auto picking = files->pickMessageAttachment();
        const std::optional<PickedAttachment> picked = co_await std::move(picking);
        if (picked && self) {
            auto reading = repository->attachmentUsage();
            Json usage = co_await std::move(reading);
            if (!self) {
                co_return;
            }
            usage_ = usage;
            const qint64 size = picked->bytes.size();
            if (usage.contains("remainingBytes") && size > attachmentByteSize(Json{{"byteSize", usage["remainingBytes"]}})) {
                throw UserApiException(QStringLiteral("附件空间不足，请先清理未使用的附件"));
            }
            qint64 listed = size;
            for (const Json& attachment : attachments_) {
                listed += attachmentByteSize(attachment);
            }
            if (listed > kMessageAttachmentsTotalBytes) {
                throw UserApiException(QStringLiteral("附件总计不能超过 20 MiB"));
            }
            auto uploading = repository->uploadAttachment(picked->bytes, picked->fileName);
            Json uploaded = co_await std::move(uploading);
            if (!self) {
                co_return;
            }
            attachments_.push_back(uploaded);
            auto waiting = chain->idle();
            co_await std::move(waiting);
            Json record{{"draft", texts}};
            if (diagnostic) {
                record["diagnostic"] = diagnostic->toJson();
            }
            record["attachments"] = Json(self ? self->attachments_ : std::vector<Json>{});
            auto remembering = repository->remember(draftKey, record);
            co_await std::move(remembering);
            try {
                auto again = repository->attachmentUsage();
                Json fresh = co_await std::move(again);
                if (self) {
                    usage_ = fresh;
                }
            } catch (...) {
            }
        }
    } catch (...) {
        if (self) {
            errorText_ = verdane::errorText(std::current_exception());
        }
    }
    if (!self) {
        co_return;
    }
    busy_ = false;
    persistDraft();
    sync();
}

QCoro::Task<> MessageComposePage::removeAttachment(int index) {
    if (busy_ || recovering_ || index < 0 || index >= int(attachments_.size())) {
        co_return;
    }
    const auto self = guardOf(this);
    const Json attachment = attachments_[index];
    busy_ = true;
    sync();
    try {
        auto removing = repository_->deleteAttachment(attachmentText(attachment, "mediaId"));
        co_await std::move(removing);
        if (!self) {
            co_return;
        }
        std::erase(attachments_, attachment);
        if (diagnostic_ && attachmentText(attachment, "filename") == diagnostic_->fileName()) {
            diagnostic_.reset();
        }
        if (!options_.inlineMode) {
            try {
                auto reading = repository_->attachmentUsage();
                Json usage = co_await std::move(reading);
                if (self) {
                    usage_ = usage;
                }
            } catch (...) {
            }
        }
    } catch (...) {
        if (self) {
            errorText_ = verdane::errorText(std::current_exception());
        }
    }
    if (!self) {
        co_return;
    }
    busy_ = false;
    persistDraft();
    sync();
}

void MessageComposePage::attachDiagnostic() {
    if (busy_ || recovering_) {
        return;
    }
    try {
        diagnostic_ = SupportDiagnostic::recent(*container_.read(diagnosticStoreProvider));
    } catch (...) {
        errorText_ = verdane::errorText(std::current_exception());
    }
    persistDraft();
    sync();
}

void MessageComposePage::returnToEditing() {
    if (busy_) {
        return;
    }
    repository_->forget(key()).then([] {});
    recovering_ = false;
    rejected_ = false;
    persistDraft();
    sync();
}

QCoro::Task<> MessageComposePage::send() {
    if (busy_) {
        co_return;
    }
    if (body_->toPlainText().trimmed().isEmpty()) {
        errorText_ = composeText(this, "请填写消息内容");
        sync();
        co_return;
    }
    const auto self = guardOf(this);
    const std::shared_ptr<CommunicationRepository> repository = repository_;
    const std::shared_ptr<DraftWriteChain> chain = draftChain_;
    const QString journalKey = key();
    draftTimer_.reset();
    busy_ = true;
    errorText_.clear();
    sync();
    try {
        auto waiting = chain->idle();
        co_await std::move(waiting);
        if (!self) {
            co_return;
        }
        if (!recovering_) {
            auto remembering = repository->remember(journalKey, draftValue());
            co_await std::move(remembering);
            if (!self) {
                co_return;
            }
            bool uploaded = false;
            if (diagnostic_) {
                for (const Json& attachment : attachments_) {
                    uploaded = uploaded || attachmentText(attachment, "filename") == diagnostic_->fileName();
                }
            }
            if (diagnostic_ && !uploaded) {
                // The message that will be sent is checked before anything is uploaded.
                const QString willSend = options_.contextLine ? *options_.contextLine + u'\n' + body_->toPlainText()
                                                              : body_->toPlainText();
                validateMessage(willSend, attachments_,
                                options_.threadId ? std::nullopt : std::optional<QString>(subject_->text()));
                qint64 total = diagnostic_->bytes().size();
                for (const Json& attachment : attachments_) {
                    total += attachmentByteSize(attachment);
                }
                if (attachments_.size() >= 8 || total > kMessageAttachmentsTotalBytes) {
                    throw UserApiException(QStringLiteral("最多 8 个附件，合计不超过 20 MiB"));
                }
                auto uploading = repository->uploadAttachment(diagnostic_->bytes(), diagnostic_->fileName());
                Json report = co_await std::move(uploading);
                if (!self) {
                    co_return;
                }
                attachments_.push_back(report);
                auto keeping = repository->remember(journalKey, draftValue());
                co_await std::move(keeping);
                if (!self) {
                    co_return;
                }
            }
        }
        QString body = body_->toPlainText();
        if (!recovering_ && options_.contextLine) {
            body = *options_.contextLine + u'\n' + body;
        }
        const std::optional<QString> subject =
            options_.threadId ? std::nullopt : std::optional<QString>(subject_ ? subject_->text() : QString());
        auto sending = repository->sendMessage(journalKey, attachments_, body, subject, options_.threadId);
        const Json answer = co_await std::move(sending);
        if (!self) {
            co_return;
        }
        if (options_.inlineMode) {
            {
                const QSignalBlocker quiet(body_);
                body_->clear();
            }
            attachments_.clear();
            diagnostic_.reset();
            busy_ = false;
            recovering_ = false;
            rejected_ = false;
            sync();
            container_.invalidate(notificationUnreadProvider);
            if (options_.onSent) {
                auto notifying = options_.onSent();
                co_await std::move(notifying);
            }
            co_return;
        }
        // Still busy: the closing page writes no draft back.
        closed_ = true;
        Q_EMIT sent(attachmentText(answer, "threadId"));
        co_return;
    } catch (...) {
        if (self) {
            errorText_ = verdane::errorText(std::current_exception());
        }
    }
    if (!self) {
        co_return;
    }
    try {
        auto reading = repository->pending(journalKey);
        const std::optional<Json> record = co_await std::move(reading);
        if (self && record) {
            recovering_ = record->contains("request");
            rejected_ = record->value("rejected", false) == true;
        } else if (self) {
            recovering_ = false;
            rejected_ = false;
        }
    } catch (...) {
    }
    if (!self) {
        co_return;
    }
    busy_ = false;
    sync();
}

}  // namespace verdane
