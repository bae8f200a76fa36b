/*
 * Turns markdown text into a styled rich-text document and sizes the view to it. Rendering parses
 * the source, swaps images for supplied pictures or text, applies the style sheet and drops the
 * cached measures; new content, a scope change or a new parent runs it again. Height and natural
 * width are measured on the very document being shown, so its text width is put back after each
 * measurement. The document view builds on this with its own sheet and image placeholder, and
 * sends clicks through an address check and a confirmation dialog before its launcher runs.
 */
#include "core/widgets/markdown/app_markdown_body.h"

#include "core/di/guard.h"
#include "core/widgets/dialogs/app_adaptive_dialog.h"
#include "core/localization/app_inline_text.h"
#include "core/theme/app_media_data.h"
#include "core/theme/app_scope.h"
#include "core/theme/app_theme.h"
#include "core/widgets/markdown/app_markdown_syntax.h"

#include <QDesktopServices>
#include <QLabel>
#include <QPaintEvent>
#include <QPainter>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QWheelEvent>

#include <cmath>

namespace verdane {
namespace {

// A document that never reads a resource by itself: only pictures the image
// builder added are shown, so no text can make the view read files or hosts.
class ResourceFreeDocument : public QTextDocument {
public:
    using QTextDocument::QTextDocument;

protected:
    QVariant loadResource(int, const QUrl&) override { return {}; }
};

}  // namespace

QString appMarkdownSource(const QString& text) {
    // Anchored at both ends, so the fence has to be the whole text apart from white space around
    // it: "```md", "# A", "```" on three lines gives "# A".
    static const QRegularExpression fenced(
        QStringLiteral("^\\s*```(?:markdown|md)[ \\t]*\\r?\\n([\\s\\S]*?)\\r?\\n```[ \\t]*\\s*\\z"),
        QRegularExpression::CaseInsensitiveOption);
    const auto match = fenced.match(text);
    // Since the match must reach the end of the text, two fenced blocks with prose between them
    // match as one; a fence inside the capture reveals that, and the text is then kept whole.
    if (match.hasMatch() && !match.captured(1).contains(QStringLiteral("```"))) {
        return match.captured(1);
    }
    return text;
}

AppMarkdownBody::AppMarkdownBody(AppMarkdownBodyParams params, QWidget* parent)
    : QTextBrowser(parent), params_(std::move(params)) {
    setObjectName(QStringLiteral("app-markdown-body"));
    setDocument(new ResourceFreeDocument(this));
    setOpenLinks(false);
    setOpenExternalLinks(false);
    setFrameShape(QFrame::NoFrame);
    setTextInteractionFlags(params_.selectable ? Qt::TextBrowserInteraction
                                               : Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    // Sized to its document: no vertical scrolling of its own; a table wider
    // than the view scrolls sideways.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    connect(this, &QTextBrowser::anchorClicked, this, [this](const QUrl& url) {
        if (!params_.onLinkTap)
            return;
        const AppMarkdownLink link = linkFor(url);
        params_.onLinkTap(link.text, link.address, link.title);
    });
    // During base construction the virtual markdownStyleSheet() resolves to this class's version,
    // so a subclass with its own sheet has to render again from its constructor.
    render();
}

void AppMarkdownBody::setContent(const QString& content) {
    params_.content = content;
    render();
}

// Finds the first anchor whose address parses to the clicked one, then joins the text of the
// fragments that follow it with the same address. A link with one bold word is stored as several
// fragments, so "see **this** page" still comes back as "see this page". The search ends at the
// first fragment outside the link or at the end of the block.
AppMarkdownLink AppMarkdownBody::linkFor(const QUrl& clicked) const {
    // The view hands over a parsed address; the document keeps it as written.
    AppMarkdownLink link{.address = clicked.toString(QUrl::FullyEncoded)};
    bool found = false;
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            const QTextCharFormat format = fragment.isValid() ? fragment.charFormat() : QTextCharFormat();
            // The first match compares parsed addresses, because the written form may differ in
            // its encoding; from then on link.address holds the written form and plain strings are
            // compared.
            const bool part = format.isAnchor() &&
                              (found ? format.anchorHref() == link.address : QUrl(format.anchorHref()) == clicked);
            if (part) {
                if (!found)
                    link = {.address = format.anchorHref(), .title = format.toolTip()};
                found = true;
                link.text += fragment.text();
            } else if (found) {
                return link;
            }
        }
        if (found)
            return link;
    }
    // Reached only without a match: the address is the encoded form of the click, and text and
    // title are empty.
    return link;
}

QVariant AppMarkdownBody::loadResource(int type, const QUrl& name) {
    // Only pictures the image builder made; no file or network reads.
    Q_UNUSED(type);
    Q_UNUSED(name);
    return {};
}

bool AppMarkdownBody::event(QEvent* event) {
    // A body made before it was placed under its page takes the page's theme
    // once it is placed or first shown.
    if (event->type() == AppScopeChangedEvent::eventType() || event->type() == QEvent::ParentChange ||
        event->type() == QEvent::Polish) {
        // Rendering here lets the theme and fonts be looked up again through the widget's new
        // surroundings.
        render();
    }
    return QTextBrowser::event(event);
}

// Rebuilds the whole document from the stored source. The order matters: images are replaced
// before the sheet is applied, so that their substitute text is styled like the rest, and the
// measures are dropped last, when the document is final.
void AppMarkdownBody::render() {
    const QString source = params_.unwrapFencedSource ? appMarkdownSource(params_.content) : params_.content;
    QTextDocument* doc = document();
    sheet_ = markdownStyleSheet();
    // The widget's font is the one the editor keeps as the document's default.
    if (sheet_.p.font)
        setFont(*sheet_.p.font);
    const AppMarkdownPrepared prepared = appMarkdownPrepare(source);
    doc->setMarkdown(prepared.markdown, QTextDocument::MarkdownDialectGitHub);
    appMarkdownFinish(*doc, prepared);
    // Images: the builder's picture, the placeholder text, or the address.
    QList<std::pair<int, QString>> images;
    // Positions are collected first, since replacing text during the walk would change the
    // fragments being iterated.
    for (QTextBlock block = doc->begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (fragment.isValid() && fragment.charFormat().isImageFormat()) {
                images.append({fragment.position(), fragment.charFormat().toImageFormat().name()});
            }
        }
    }
    // Back to front, because a substitute is usually longer than the single character an image
    // takes. With images at 5 and 20, putting ten characters at 5 first would move the second
    // image to 29.
    for (auto it = images.rbegin(); it != images.rend(); ++it) {
        const auto& [position, address] = *it;
        std::optional<QImage> picture;
        // A placeholder takes precedence: once one is set, the builder is not asked at all.
        if (!imagePlaceholder_ && params_.imageBuilder) {
            picture = params_.imageBuilder(address);
        }
        if (picture) {
            // Registered under the address the image names, the picture is found among the
            // document's own resources before loadResource() is consulted, which yields nothing.
            doc->addResource(QTextDocument::ImageResource, QUrl(address), *picture);
            continue;
        }
        QTextCursor cursor(doc);
        cursor.setPosition(position);
        cursor.setPosition(position + 1, QTextCursor::KeepAnchor);
        cursor.insertText(imagePlaceholder_.value_or(address), QTextCharFormat());
    }
    sheet_.applyTo(*doc);
    heightCache_.reset();
    naturalWidth_.reset();
    updateGeometry();
    viewport()->update();
}

// Lays the shown document out at the asked width, reads its size and restores the former width.
// Just the last width is cached, which covers a layout asking the same question repeatedly.
int AppMarkdownBody::heightForWidth(int width) const {
    if (heightCache_ && heightCache_->first == width)
        return heightCache_->second;
    QTextDocument* doc = document();
    const int frame = 2 * frameWidth();
    const QMargins margins = viewportMargins();
    // Clamped at 0 because a text width of -1 tells the document not to wrap.
    const double textWidth = std::max(0, width - frame - margins.left() - margins.right());
    const double shownWidth = doc->textWidth();
    doc->setTextWidth(textWidth);
    const QSizeF size = doc->size();
    doc->setTextWidth(shownWidth);
    // Content that cannot wrap, such as a wide table, leaves the document wider than asked: 420 in
    // a text width of 300 brings up the horizontal bar, whose height is then added. The half pixel
    // absorbs rounding.
    const bool scrollsSideways =
        horizontalScrollBarPolicy() != Qt::ScrollBarAlwaysOff && size.width() > textWidth + 0.5;
    const int height = int(std::ceil(size.height())) + frame + margins.top() + margins.bottom() +
                       (scrollsSideways ? horizontalScrollBar()->sizeHint().height() : 0);
    heightCache_ = {width, height};
    return height;
}

// Measured with wrapping turned off and kept until the content, font or style changes.
int AppMarkdownBody::naturalWidth() const {
    if (naturalWidth_)
        return *naturalWidth_;
    QTextDocument* doc = document();
    const double shownWidth = doc->textWidth();
    doc->setTextWidth(-1);
    const double ideal = doc->idealWidth();
    doc->setTextWidth(shownWidth);
    const QMargins margins = viewportMargins();
    naturalWidth_ = int(std::ceil(ideal)) + 2 * frameWidth() + margins.left() + margins.right();
    return *naturalWidth_;
}

// Once the body is shown or has been resized, its real width decides the height; before that
// width() is a mere default, so the natural width stands in.
QSize AppMarkdownBody::sizeHint() const {
    // Shrink-wrapped: as wide as the text's longest line wants.
    const int width = naturalWidth();
    return {width, heightForWidth(isVisible() || testAttribute(Qt::WA_Resized) ? this->width() : width)};
}

// Text narrower than the browser's usual minimum may shrink to its own width; the height has no
// floor here, as heightForWidth() governs it.
QSize AppMarkdownBody::minimumSizeHint() const {
    return {std::min(QTextBrowser::minimumSizeHint().width(), naturalWidth()), 0};
}

// The layout is asked again only while the actual height differs from the wanted one, so the
// exchange ends as soon as they agree.
void AppMarkdownBody::resizeEvent(QResizeEvent* event) {
    QTextBrowser::resizeEvent(event);
    // A new width gives a new height: let the layout ask again.
    if (height() != heightForWidth(width()))
        updateGeometry();
}

// The cached measures depend on the font and on the style's scroll bar height, so both are
// dropped. The setFont() call in render() can also lead here.
void AppMarkdownBody::changeEvent(QEvent* event) {
    QTextBrowser::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) {
        heightCache_.reset();
        naturalWidth_.reset();
        updateGeometry();
    }
}

// An ignored event travels on to the parent, which can then scroll; an event with a sideways part
// goes to the browser, which can move a wide table.
void AppMarkdownBody::wheelEvent(QWheelEvent* event) {
    // Vertical scrolling belongs to the page around the body.
    if (event->angleDelta().y() != 0 && event->angleDelta().x() == 0) {
        event->ignore();
        return;
    }
    QTextBrowser::wheelEvent(event);
}

// Boxes, bullets and rules are painted first so that the text lies over them. Their origin is the
// negated scroll position: scrolled 30 to the right, they start at -30 along with the text.
void AppMarkdownBody::paintEvent(QPaintEvent* event) {
    QPainter painter(viewport());
    painter.setClipRegion(event->region());
    sheet_.paintBlockDecorations(painter, *document(),
                                 QPointF(-horizontalScrollBar()->value(), -verticalScrollBar()->value()),
                                 AppTheme::of(this)->scheme.onSurface);
    // The base class opens its own painter on the same viewport, and a widget takes one active
    // painter at a time.
    painter.end();
    QTextBrowser::paintEvent(event);
}

AppMarkdownStyleSheet AppMarkdownBody::markdownStyleSheet() const {
    if (params_.styleSheet)
        return *params_.styleSheet;
    return appMarkdownStyleSheet(this, std::nullopt, appMarkdownTextStyle(this, AppTextStyle::bodyMedium, 1.65));
}

// Strict parsing rejects malformed addresses. A relative address such as docs/page has no scheme,
// a mailto address has the wrong one, and both give nothing, as does a web scheme without a host.
std::optional<QUrl> AppDocumentMarkdown::externalLinkTarget(const QString& address) {
    const QUrl url(address, QUrl::StrictMode);
    if (!url.isValid()) {
        return std::nullopt;
    }
    const QString scheme = url.scheme().toLower();
    if ((scheme != QStringLiteral("https") && scheme != QStringLiteral("http")) || url.host().isEmpty()) {
        return std::nullopt;
    }
    return url;
}

namespace {

AppMarkdownBodyParams documentParams(QString content, bool unwrap) {
    AppMarkdownBodyParams params;
    params.content = std::move(content);
    params.selectable = true;
    params.unwrapFencedSource = unwrap;
    return params;
}

}  // namespace

// The clamp comes before the scale: a 400 wide screen gives 176, 300 gives 140 instead of 126, and
// 1920 gives 240, which at text scale 1.5 becomes 360.
double AppDocumentMarkdown::documentTableColumnWidth(double screenWidth, double textScale) {
    return std::clamp(screenWidth / 2.0 - 24.0, 140.0, 240.0) * textScale;
}

AppMarkdownStyleSheet AppDocumentMarkdown::markdownStyleSheet() const {
    AppMarkdownStyleSheet sheet =
        appMarkdownStyleSheet(this, std::nullopt, appMarkdownTextStyle(this, AppTextStyle::bodyLarge, 1.65));
    // Without a screen the width counts as 0, which the clamp lifts to the 140 minimum.
    sheet.table.columnWidth =
        documentTableColumnWidth(screen() ? screen()->size().width() : 0, AppMediaData::of(this).effectiveTextScale());
    sheet.table.cellPaddingH = 12;
    sheet.table.cellPaddingV = 10;
    return sheet;
}

AppDocumentMarkdown::AppDocumentMarkdown(QString content, bool unwrapFencedSource, QWidget* parent)
    : AppMarkdownBody(documentParams(std::move(content), unwrapFencedSource), parent),
      launcher_([](const QUrl& url) { QDesktopServices::openUrl(url); }) {
    setObjectName(QStringLiteral("app-document-markdown"));
    setImagePlaceholder(appFeatureText(this, QStringLiteral("［外部图片］")));
    render();  // again, now with the placeholder and the document sheet
    // Removes the base constructor's handler along with other connections of this signal, leaving
    // a click one path: openLink().
    disconnect(this, &QTextBrowser::anchorClicked, nullptr, nullptr);
    connect(this, &QTextBrowser::anchorClicked, this, [this](const QUrl& url) { openLink(linkFor(url).address); });
}

// The parameters are taken by value because the coroutine outlives the call; a reference to the
// caller's string could dangle across the wait.
QCoro::Task<bool> confirmExternalLink(QWidget* context, QString address) {
    auto builder = [context, address]() -> QWidget* {
        auto* cancel = new QPushButton(appFeatureText(context, QStringLiteral("取消")));
        cancel->setObjectName(QStringLiteral("markdown-link-cancel"));
        auto* open = new QPushButton(appFeatureText(context, QStringLiteral("打开")));
        open->setObjectName(QStringLiteral("markdown-link-open"));
        auto* content = new QLabel(address);
        content->setTextInteractionFlags(Qt::TextSelectableByMouse);
        content->setWordWrap(true);
        auto* dialog = new AppAdaptiveAlertDialog({.title = appFeatureText(context, QStringLiteral("打开外部链接？")),
                                                   .content = content,
                                                   .actions = {cancel, open},
                                                   .insetPadding = QMargins(40, 24, 40, 24),
                                                   .maxWidth = 560},
                                                  context);
        QObject::connect(cancel, &QPushButton::clicked, dialog, [dialog] { closeAppDialog(dialog, false); });
        QObject::connect(open, &QPushButton::clicked, dialog, [dialog] { closeAppDialog(dialog, true); });
        return dialog;
    };
    auto pendingAnswer = showAppAnchoredDialog(context, builder);
    const auto answer = co_await std::move(pendingAnswer);
    // A dialog closed without an answer counts as a refusal, the same as the cancel button.
    co_return answer && answer->toBool();
}

QCoro::Task<> AppDocumentMarkdown::openLink(QString address) {
    const auto target = externalLinkTarget(address);
    if (!target) {
        co_return;
    }
    // The view can be destroyed while the dialog is open, so after the wait the guard is tested
    // before any member is used. The target was parsed beforehand and lives in the coroutine.
    const auto self = guardOf(this);
    auto asking = confirmExternalLink(this, address);
    const bool confirmed = co_await std::move(asking);
    if (!self || !confirmed) {
        co_return;
    }
    self->launcher_(*target);
}

}  // namespace verdane
