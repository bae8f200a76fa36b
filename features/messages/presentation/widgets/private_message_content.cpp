#include "features/messages/presentation/widgets/private_message_content.h"

#include "core/di/guard.h"
#include "core/widgets/diagnostics/diagnostic_error_snack_bar.h"
#include "core/file/dialogs/file_service_providers.h"
#include "core/file/feature_file_service.h"
#include "core/localization/app_inline_text.h"
#include "core/platform/blocking_work.h"
#include "core/theme/app_scope.h"
#include "core/theme/app_theme.h"
#include "core/widgets/dialogs/app_adaptive_dialog.h"
#include "core/widgets/icons/verdane_glyph_icon.h"
#include "core/widgets/markdown/app_markdown_body.h"
#include "core/widgets/paged_list/quiet_read_placeholder.h"
#include "features/messages/application/communication_providers.h"
#include "features/messages/presentation/widgets/message_icons.h"

#include <QBuffer>
#include <QDesktopServices>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

namespace verdane {
namespace {

// Material Symbols: image, attach_file (the download glyph is the messages one).
constexpr char32_t kImageCodePoint = 0xE3F4;
constexpr char32_t kAttachFileCodePoint = 0xE226;

constexpr int kMessageImageWidth = 1600;

// Decoded off the UI thread, at most 1600 pixels wide.
QImage decodeMessageImage(const QByteArray& bytes) {
    QBuffer buffer;
    buffer.setData(bytes);
    QImageReader reader(&buffer);
    const QSize size = reader.size();
    if (size.isValid() && size.width() > kMessageImageWidth) {
        reader.setScaledSize(QSize(kMessageImageWidth, size.height() * kMessageImageWidth / size.width()));
    }
    return reader.read();
}

QCoro::Task<> askAndOpenLink(QPointer<QWidget> context, QUrl url) {
    auto asking = showAppAnchoredDialog(context, [url, context]() -> QWidget* {
        auto* content = new QLabel(url.toString());
        content->setWordWrap(true);
        content->setTextInteractionFlags(Qt::TextSelectableByMouse);
        auto* cancel = new QPushButton(appFeatureText(context, QStringLiteral("取消")));
        auto* open = new QPushButton(appFeatureText(context, QStringLiteral("打开")));
        open->setObjectName(QStringLiteral("message-open-link"));
        auto* dialog = new AppAdaptiveAlertDialog({.title = appFeatureText(context, QStringLiteral("打开外部链接？")),
                                                    .content = content,
                                                    .actions = {cancel, open}});
        QObject::connect(cancel, &QPushButton::clicked, dialog, [dialog] { closeAppDialog(dialog, false); });
        QObject::connect(open, &QPushButton::clicked, dialog, [dialog] { closeAppDialog(dialog, true); });
        return dialog;
    });
    const std::optional<QVariant> answer = co_await std::move(asking);
    if (answer && answer->toBool()) {
        QDesktopServices::openUrl(url);
    }
}

QCoro::Task<> saveAttachmentTask(QPointer<QWidget> context, MessageAttachment attachment) {
    ProviderContainer* container = appProviderContainerOf(context);
    if (!container) {
        co_return;
    }
    const std::shared_ptr<CommunicationRepository> repository = container->read(communicationRepositoryProvider);
    const std::shared_ptr<FeatureFileService> files = container->read(featureFileServiceProvider);
    try {
        auto downloading = repository->attachmentBytes(attachment.mediaId(), {});
        const QByteArray bytes = co_await std::move(downloading);
        if (!context) {
            co_return;
        }
        if (!attachment.namesFileAndType()) {
            throw FormatException(QStringLiteral("附件内容无效"));
        }
        auto saving = files->saveMessageAttachment(bytes, attachment.fileName());
        co_await std::move(saving);
    } catch (...) {
        if (context) {
            diagnosticErrorSnackBar(context, ErrorObject(std::current_exception()));
        }
    }
}

}  // namespace

std::optional<MessageAttachment> PrivateMessageContent::_attachment(const std::vector<MessageAttachment>& attachments, const QString& reference) {
    if (!reference.startsWith(QLatin1String("attachment:"))) {
        return std::nullopt;
    }
    const QString id = reference.mid(11);
    for (const MessageAttachment& attachment : attachments) {
        if (attachment.mediaId() == id) {
            return attachment;
        }
    }
    return std::nullopt;
}

QString PrivateMessageContent::bodyWithoutInlineImages(const QString& body,
                                                       const std::vector<MessageAttachment>& attachments,
                                                       std::vector<MessageAttachment>* inlineImages) {
    static const QRegularExpression image(QStringLiteral("!\\[[^\\]]*\\]\\(\\s*(attachment:[A-Za-z0-9-]+)[^)]*\\)"));
    QString kept;
    qsizetype from = 0;
    for (auto it = image.globalMatch(body); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        const std::optional<MessageAttachment> named = _attachment(attachments, match.captured(1));
        if (named && named->isImage()) {
            kept += body.mid(from, match.capturedStart() - from);
            from = match.capturedEnd();
            inlineImages->push_back(*named);
        }
    }
    return kept + body.mid(from);
}

PrivateMessageContent::PrivateMessageContent(QString body, std::vector<MessageAttachment> attachments, QWidget* parent)
    : QWidget(parent), attachments_(std::move(attachments)) {
    setObjectName(QStringLiteral("private-message-content"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    std::vector<MessageAttachment> inlineImages;
    const QString text = bodyWithoutInlineImages(body, attachments_, &inlineImages);
    auto* markdown = new AppMarkdownBody({.content = text,
                                          .selectable = true,
                                          .imageBuilder = [](const QString&) { return std::optional<QImage>(); },
                                          .onLinkTap = [this](const QString&, const QString& address,
                                                              const QString&) { openLink(address); }});
    markdown->setObjectName(QStringLiteral("private-message-body"));
    markdown->setImagePlaceholder(appFeatureText(this, QStringLiteral("［外部图片不自动加载］")));
    column->addWidget(markdown);
    for (const MessageAttachment& image : inlineImages) {
        column->addWidget(new PrivateAttachmentTile(image, true));
    }
    for (const MessageAttachment& attachment : attachments_) {
        if (!body.contains(QStringLiteral("attachment:") + attachment.mediaId())) {
            column->addWidget(new PrivateAttachmentTile(attachment, attachment.isImage()));
        }
    }
}

void PrivateMessageContent::openLink(const QString& address) {
    if (const std::optional<MessageAttachment> attachment = _attachment(attachments_, address)) {
        tasks_.start(savePrivateAttachment(this, *attachment));
        return;
    }
    const QUrl url(address, QUrl::StrictMode);
    if (url.isValid() && (url.scheme() == QLatin1String("https") || url.scheme() == QLatin1String("http")) &&
        !url.host().isEmpty()) {
        tasks_.start(askAndOpenLink(this, url));
    }
}

PrivateAttachmentTile::PrivateAttachmentTile(MessageAttachment attachment, bool image, QWidget* parent)
    : QWidget(parent), attachment_(std::move(attachment)), image_(image), cancelToken_(std::make_shared<CancelToken>()) {
    setObjectName(QStringLiteral("private-attachment-tile"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    if (!image_) {
        shown_ = Shown::file;
        layout->addWidget(fileRow());
        return;
    }
    showWaiting();
}

// A list row: the image or paper-clip glyph, the file's name over its size, and the download glyph.
QPushButton* PrivateAttachmentTile::fileRow() {
    auto* row = new QPushButton;
    row->setObjectName(QStringLiteral("private-attachment-file"));
    row->setFlat(true);
    row->setCursor(Qt::PointingHandCursor);
    const AppColorScheme& scheme = AppTheme::of(this)->scheme;
    const auto glyph = [row](char32_t codePoint, const QColor& color, const char* key) {
        auto* label = new QLabel(row);
        label->setObjectName(QLatin1String(key));
        label->setPixmap(verdaneGlyphIcon(codePoint, color, 24).pixmap(24, 24));
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
        return label;
    };
    const bool isImage = attachment_.isImage();
    auto* title = new QLabel(attachment_.fileName(), row);
    title->setObjectName(QStringLiteral("private-attachment-name"));
    auto* subtitle = new QLabel(
        QString::number(double(attachment_.byteSize()) / 1024.0, 'f', 1) + QStringLiteral(" KiB"), row);
    subtitle->setObjectName(QStringLiteral("private-attachment-size"));
    subtitle->setStyleSheet(QStringLiteral("color: %1;").arg(scheme.onSurfaceVariant.name()));
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    for (QLabel* text : {title, subtitle}) {
        text->setAttribute(Qt::WA_TransparentForMouseEvents);
        texts->addWidget(text);
    }
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(12, 8, 12, 8);
    line->setSpacing(12);
    line->addWidget(glyph(isImage ? kImageCodePoint : kAttachFileCodePoint, scheme.primary, "private-attachment-icon"));
    line->addLayout(texts, 1);
    line->addWidget(glyph(messageIcons::download, scheme.onSurfaceVariant, "private-attachment-download"));
    row->setMinimumHeight(line->sizeHint().height());
    connect(row, &QPushButton::clicked, this, [this] { tasks_.start(savePrivateAttachment(this, attachment_)); });
    return row;
}

PrivateAttachmentTile::~PrivateAttachmentTile() { cancelToken_->cancel(QStringLiteral("disposed")); }

void PrivateAttachmentTile::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (image_ && !started_) {
        started_ = true;
        startDownload();
    }
}

void PrivateAttachmentTile::showWaiting() {
    if (body_) {
        body_->hide();
        body_->deleteLater();
    }
    auto* box = new QWidget;
    box->setFixedHeight(100);
    auto* centre = new QHBoxLayout(box);
    centre->addWidget(new QuietReadPlaceholder, 0, Qt::AlignCenter);
    body_ = box;
    layout()->addWidget(box);
    shown_ = Shown::waiting;
}

void PrivateAttachmentTile::showFailed() {
    if (body_) {
        body_->hide();
        body_->deleteLater();
    }
    auto* retry = new QPushButton(appFeatureText(this, QStringLiteral("图片暂不可用，点此重试")));
    retry->setObjectName(QStringLiteral("private-attachment-retry"));
    retry->setFlat(true);
    connect(retry, &QPushButton::clicked, this, [this] {
        showWaiting();
        startDownload();
    });
    body_ = retry;
    layout()->addWidget(retry);
    shown_ = Shown::failed;
}

void PrivateAttachmentTile::showImage(const QImage& image) {
    if (body_) {
        body_->hide();
        body_->deleteLater();
    }
    auto* label = new QLabel;
    if (image.isNull()) {
        label->setText(appFeatureText(this, QStringLiteral("图片无法显示")));
        shown_ = Shown::undecodable;
    } else {
        const QImage shown = image.width() > 360 ? image.scaledToWidth(360, Qt::SmoothTransformation) : image;
        label->setPixmap(QPixmap::fromImage(shown));
        shown_ = Shown::image;
    }
    label->setObjectName(QStringLiteral("private-attachment-image"));
    body_ = label;
    layout()->addWidget(label);
}

namespace {

QCoro::Task<> downloadTileImage(PrivateAttachmentTile* tile, std::shared_ptr<CommunicationRepository> repository,
                                QString mediaId, std::shared_ptr<CancelToken> token,
                                std::function<void(PrivateAttachmentTile*, std::optional<QImage>)> done) {
    const auto self = guardOf(tile);
    std::optional<QImage> image;
    try {
        auto downloading = repository->attachmentBytes(mediaId, token);
        const QByteArray bytes = co_await std::move(downloading);
        auto decoding = runBlocking([bytes] { return decodeMessageImage(bytes); });
        image = co_await std::move(decoding);
    } catch (...) {
        image.reset();
    }
    if (self && !token->isCancelled()) {
        done(self.get(), image);
    }
}

}  // namespace

void PrivateAttachmentTile::startDownload() {
    ProviderContainer* container = appProviderContainerOf(this);
    if (!container) {
        showFailed();
        return;
    }
    tasks_.start(downloadTileImage(this, container->read(communicationRepositoryProvider), attachment_.mediaId(),
                                   cancelToken_, [](PrivateAttachmentTile* tile, std::optional<QImage> image) {
                                       if (image) {
                                           tile->showImage(*image);
                                       } else {
                                           tile->showFailed();
                                       }
                                   }));
}

QCoro::Task<> savePrivateAttachment(QWidget* context, MessageAttachment attachment) {
    return saveAttachmentTask(context, std::move(attachment));
}

}  // namespace verdane
