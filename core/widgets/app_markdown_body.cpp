/*
 * Turns Markdown text into a styled view whose link clicks are handled by the program. The text
 * can first lose a fence around the whole of it, is rewritten line by line so that CJK bold and
 * single line breaks survive parsing, and then goes into the document, where render() strips
 * helper characters, settles images and applies the style sheet that painting uses again. New
 * content, a scope change or a new parent repeats that path. The document variant replaces the
 * click callback with an http check and a confirming dialog.
 */
#include "core/widgets/app_markdown_body.h"

#include "core/theme/app_adaptive_dialog.h"
#include "core/theme/app_inline_text.h"
#include "core/theme/app_scope.h"
#include "core/theme/app_theme.h"

#include <QDesktopServices>
#include <QLabel>
#include <QPaintEvent>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocumentFragment>

namespace verdane {
namespace {

// Joins a closing or opening `**` to its text when punctuation would keep the
// standard emphasis rules from taking it; removed again after parsing.
constexpr QChar joiner(0x200B);

// Looks at single UTF-16 units, so ideographs stored as surrogate pairs do not count; the first
// range also takes in kana and CJK punctuation.
bool hasCjk(const QString& text) {
    for (const QChar c : text) {
        const ushort u = c.unicode();
        if ((u >= 0x2E80 && u <= 0x9FFF) || (u >= 0xF900 && u <= 0xFAFF)) {
            return true;
        }
    }
    return false;
}

// Applies the inline rewrites to text outside code spans.
QString rewriteInline(const QString& text) {
    static const QRegularExpression lineBreak(QStringLiteral("<br\\s*/?>"), QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression strong(QStringLiteral("(?<!\\*)\\*\\*(?!\\*)([^*\\n`\\\\]+?)\\*\\*(?!\\*)"));
    QString out = text;
    out.replace(lineBreak, QString(QChar::LineSeparator));
    QString result;
    qsizetype last = 0;
    auto it = strong.globalMatch(out);
    while (it.hasNext()) {
        const auto match = it.next();
        const QString inside = match.captured(1);
        if (!hasCjk(inside)) {
            continue;
        }
        result += out.mid(last, match.capturedStart() - last);
        // Trimmed because emphasis cannot open before a space or close after one. In **注意：**请 the
        // closing marks stand between punctuation and a letter and would not close; with the
        // joiner before them they do.
        result += QStringLiteral("**") + joiner + inside.trimmed() + joiner + QStringLiteral("**");
        last = match.capturedEnd();
    }
    result += out.mid(last);
    return result;
}

// Rewrites one line, leaving `code spans` alone.
QString rewriteLine(const QString& line) {
    QString out;
    qsizetype i = 0;
    while (i < line.size()) {
        const qsizetype tick = line.indexOf(QLatin1Char('`'), i);
        if (tick < 0) {
            out += rewriteInline(line.mid(i));
            break;
        }
        out += rewriteInline(line.mid(i, tick - i));
        qsizetype run = tick;
        while (run < line.size() && line[run] == QLatin1Char('`')) ++run;
        const QString fence = line.mid(tick, run - tick);
        // A span closes at the next run of as many backticks, so one opened by two can hold a
        // single one. With no closing run the rest of the line is copied as it is.
        const qsizetype close = line.indexOf(fence, run);
        if (close < 0) {
            out += line.mid(tick);
            break;
        }
        out += line.mid(tick, close + fence.size() - tick);
        i = close + fence.size();
    }
    return out;
}

// A document that never reads a resource by itself: only pictures the image
// builder added are shown, so no text can make the view read files or hosts.
class ResourceFreeDocument : public QTextDocument {
public:
    using QTextDocument::QTextDocument;

protected:
    QVariant loadResource(int, const QUrl&) override { return {}; }
};

}  // namespace

// The anchors bind to the whole text, so the fence goes just when it encloses everything and is
// tagged markdown or md.
QString appMarkdownSource(const QString& text) {
    static const QRegularExpression fenced(
        QStringLiteral("^\\s*```(?:markdown|md)[ \\t]*\\r?\\n([\\s\\S]*?)\\r?\\n```[ \\t]*\\s*$"),
        QRegularExpression::CaseInsensitiveOption);
    const auto match = fenced.match(text);
    // A further fence inside may mean several blocks, whose first opening and last closing the
    // pattern would pair, so such text stays whole.
    if (match.hasMatch() && !match.captured(1).contains(QStringLiteral("```"))) {
        return match.captured(1);
    }
    return text;
}

// Fenced blocks pass through untouched; other lines get the inline rewrite and, when text follows
// directly, two trailing spaces, Markdown's hard break. Of the plain lines a, b, empty, c only a
// gets them.
QString appMarkdownPrepare(const QString& markdown) {
    const QStringList lines = markdown.split(QLatin1Char('\n'));
    QStringList out;
    bool inFence = false;
    QString fenceMarker;
    for (qsizetype n = 0; n < lines.size(); ++n) {
        const QString& line = lines[n];
        const QString trimmed = line.trimmed();
        if (!inFence && (trimmed.startsWith(QStringLiteral("```")) || trimmed.startsWith(QStringLiteral("~~~")))) {
            inFence = true;
            fenceMarker = trimmed.left(3);
            out << line;
            continue;
        }
        if (inFence) {
            // Three of the same characters close the block, so ~~~ inside a ``` block is content.
            if (trimmed.startsWith(fenceMarker)) inFence = false;
            out << line;
            continue;
        }
        QString rewritten = rewriteLine(line);
        // A single line break inside a paragraph stays a line break.
        const bool nextIsText = n + 1 < lines.size() && !lines[n + 1].trimmed().isEmpty();
        if (!trimmed.isEmpty() && nextIsText && !rewritten.endsWith(QStringLiteral("  "))) {
            rewritten += QStringLiteral("  ");
        }
        out << rewritten;
    }
    return out.join(QLatin1Char('\n'));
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
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    connect(this, &QTextBrowser::anchorClicked, this, [this](const QUrl& url) {
        if (!params_.onLinkTap) return;
        const QString address = url.toString();
        params_.onLinkTap(linkText(address), address);
    });
    // Derived members do not exist yet, so this pass uses this class's own style sheet; a derived
    // class with another one must render again.
    render();
}

void AppMarkdownBody::setContent(const QString& content) {
    params_.content = content;
    render();
}

// A link with bold or code inside is split into fragments, so they are joined. The search stops at
// the first block with a match: a later link to the same address adds nothing, but two in one
// block run together.
QString AppMarkdownBody::linkText(const QString& address) const {
    QString text;
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (fragment.isValid() && fragment.charFormat().anchorHref() == address) text += fragment.text();
        }
        if (!text.isEmpty()) break;
    }
    return text;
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
        // The sheet is built in render() and kept, so a repaint alone would show the old theme.
        render();
    }
    return QTextBrowser::event(event);
}

void AppMarkdownBody::render() {
    const QString source = params_.unwrapFencedSource ? appMarkdownSource(params_.content) : params_.content;
    QTextDocument* doc = document();
    // Each run starts from fresh text. Joiners go before the images are located, since removing
    // them shifts positions.
    doc->setMarkdown(appMarkdownPrepare(source), QTextDocument::MarkdownDialectGitHub);
    // Remove the joiners of the CJK bold rewrite.
    for (QTextCursor found = doc->find(QString(joiner)); !found.isNull(); found = doc->find(QString(joiner), found)) {
        found.removeSelectedText();
    }
    // Images: the builder's picture, the placeholder text, or the address.
    QList<std::pair<int, QString>> images;
    for (QTextBlock block = doc->begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (fragment.isValid() && fragment.charFormat().isImageFormat()) {
                images.append({fragment.position(), fragment.charFormat().toImageFormat().name()});
            }
        }
    }
    // Last image first, because a replacement moves what follows it: with images at 3 and 10, a 20
    // character address put in at 10 leaves 3 valid, while one put in at 3 would move the other to
    // 29.
    for (auto it = images.rbegin(); it != images.rend(); ++it) {
        const auto& [position, address] = *it;
        std::optional<QImage> picture;
        if (!imagePlaceholder_ && params_.imageBuilder) {
            picture = params_.imageBuilder(address);
        }
        if (picture) {
            doc->addResource(QTextDocument::ImageResource, QUrl(address), *picture);
            continue;
        }
        QTextCursor cursor(doc);
        cursor.setPosition(position);
        // An image is one character; the empty format keeps image and link formatting off the
        // inserted text.
        cursor.setPosition(position + 1, QTextCursor::KeepAnchor);
        cursor.insertText(imagePlaceholder_.value_or(address), QTextCharFormat());
    }
    sheet_ = markdownStyleSheet();
    sheet_.applyTo(*doc);
    viewport()->update();
}

// Decorations are painted first to lie under the text. The offset turns document into viewport
// coordinates: scrolled down by 120, a block at 200 is painted at 80.
void AppMarkdownBody::paintEvent(QPaintEvent* event) {
    QPainter painter(viewport());
    painter.setClipRegion(event->region());
    sheet_.paintBlockDecorations(painter, *document(),
                                 QPointF(-horizontalScrollBar()->value(), -verticalScrollBar()->value()));
    // The base class opens its own painter, and a widget takes one at a time.
    painter.end();
    QTextBrowser::paintEvent(event);
}

AppMarkdownStyleSheet AppMarkdownBody::markdownStyleSheet() const {
    return params_.styleSheet.value_or(appMarkdownStyleSheet(this));
}

// Accepts http and https with a host. A relative path has no scheme and mailto is another one, so
// both give nothing; strict parsing refuses malformed text instead of repairing it.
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

AppMarkdownStyleSheet AppDocumentMarkdown::markdownStyleSheet() const {
    AppMarkdownStyleSheet sheet = appMarkdownStyleSheet(this, std::nullopt, 1.15);
    // Readable tables: a fixed column width from the screen, scaled by text size.
    const double screenWidth = screen() ? screen()->size().width() : 1280;
    // Half the screen less 24, held between 140 and 240: a width of 320 gives 136 and so 140, 400
    // gives 176, and from 528 on it is 240, as it is with no screen.
    sheet.tableColumnWidth = std::clamp(screenWidth / 2.0 - 24.0, 140.0, 240.0);
    sheet.tableCellPaddingH = 12;
    sheet.tableCellPaddingV = 10;
    return sheet;
}

AppDocumentMarkdown::AppDocumentMarkdown(QString content, bool unwrapFencedSource, QWidget* parent)
    : AppMarkdownBody(documentParams(std::move(content), unwrapFencedSource), parent),
      launcher_([](const QUrl& url) { QDesktopServices::openUrl(url); }) {
    setObjectName(QStringLiteral("app-document-markdown"));
    setImagePlaceholder(appFeatureText(this, QStringLiteral("［外部图片］")));
    render();  // again, now with the placeholder and the document sheet
    // Takes off the base constructor's handler, so onLinkTap is not called. It must stay before
    // the connect below, which it would otherwise undo.
    disconnect(this, &QTextBrowser::anchorClicked, nullptr, nullptr);
    connect(this, &QTextBrowser::anchorClicked, this, [this](const QUrl& url) { openLink(url.toString()); });
}

// The address is taken by value because the coroutine outlives the call; a reference could dangle
// after the wait.
QCoro::Task<> AppDocumentMarkdown::openLink(QString address) {
    const auto target = externalLinkTarget(address);
    if (!target) {
        co_return;
    }
    // The view may be destroyed while the dialog is open; this then turns null and must be tested
    // before a member is used.
    QPointer<AppDocumentMarkdown> self(this);
    auto builder = [this, address]() -> QWidget* {
        auto* cancel = new QPushButton(appFeatureText(this, QStringLiteral("取消")));
        cancel->setObjectName(QStringLiteral("markdown-link-cancel"));
        auto* open = new QPushButton(appFeatureText(this, QStringLiteral("打开")));
        open->setObjectName(QStringLiteral("markdown-link-open"));
        auto* content = new QLabel(address);
        content->setTextInteractionFlags(Qt::TextSelectableByMouse);
        content->setWordWrap(true);
        auto* dialog = new AppAdaptiveAlertDialog({.title = appFeatureText(this, QStringLiteral("打开外部链接？")),
                                                   .content = content,
                                                   .actions = {cancel, open},
                                                   .insetPadding = QMargins(40, 24, 40, 24),
                                                   .maxWidth = 560},
                                                  this);
        QObject::connect(cancel, &QPushButton::clicked, dialog, [dialog] { closeAppDialog(dialog, false); });
        QObject::connect(open, &QPushButton::clicked, dialog, [dialog] { closeAppDialog(dialog, true); });
        return dialog;
    };
    const auto answer = co_await showAppAnchoredDialog(this, builder);
    // Cancel and a dialog closed without an answer both end here; only Open reaches the launcher.
    if (!self || !answer || !answer->toBool()) {
        co_return;
    }
    self->launcher_(*target);
}

}  // namespace verdane
