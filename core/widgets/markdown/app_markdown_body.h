#pragma once
// Markdown views: GitHub-flavoured markdown with the app's extra inline
// syntaxes, its style sheet and safe image and link handling.
#include "core/widgets/markdown/app_markdown_style.h"

#include <QCoroTask>
#include <QTextBrowser>
#include <QUrl>

#include <functional>
#include <optional>

namespace verdane {

// The inside of a text that is exactly one fenced markdown block, else the text.
QString appMarkdownSource(const QString& text);

struct AppMarkdownBodyParams {
    QString content;
    bool selectable = false;
    bool unwrapFencedSource = false;
    std::optional<AppMarkdownStyleSheet> styleSheet;
    // Given an image's address, the picture to show in its place; without it
    // (or when it gives none) the image shows its address as text. Nothing is
    // ever fetched by the view itself.
    std::function<std::optional<QImage>(const QString& address)> imageBuilder;
    std::function<void(const QString& text, const QString& address, const QString& title)> onLinkTap;
};

// A link of a rendered document: its text, its address as written and its title.
struct AppMarkdownLink {
    QString text, address, title;
};

// Sized to its content: in a layout it takes its document's height at the
// width it is given, and follows content, text size and theme changes.
class AppMarkdownBody : public QTextBrowser {
    Q_OBJECT
public:
    explicit AppMarkdownBody(AppMarkdownBodyParams params, QWidget* parent = nullptr);
    void setContent(const QString& content);
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    // The image text a document shows instead of an external image.
    void setImagePlaceholder(const QString& text) { imagePlaceholder_ = text; }

protected:
    QVariant loadResource(int type, const QUrl& name) override;
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void render();
    // The sheet of the current theme (or the caller's), taken on every render
    // so that a preset change restyles the body.
    virtual AppMarkdownStyleSheet markdownStyleSheet() const;

    // The link the view reports as clicked, as the document holds it.
    AppMarkdownLink linkFor(const QUrl& clicked) const;

private:
    AppMarkdownBodyParams params_;
    std::optional<QString> imagePlaceholder_;
    AppMarkdownStyleSheet sheet_;  // the one of the last render
    // The width the text takes without wrapping, frame included.
    int naturalWidth() const;
    mutable std::optional<std::pair<int, int>> heightCache_;  // width, height
    mutable std::optional<int> naturalWidth_;
};

// Asks whether to open `address` outside the app; true only on "打开".
QCoro::Task<bool> confirmExternalLink(QWidget* context, QString address);

// The reading view for long documents: larger text, external images kept out,
// and links that leave the app only after confirmation and only for http(s).
class AppDocumentMarkdown : public AppMarkdownBody {
    Q_OBJECT
public:
    using UrlLauncher = std::function<void(const QUrl&)>;
    AppDocumentMarkdown(QString content, bool unwrapFencedSource, QWidget* parent = nullptr);
    // Opens confirmed links; the system browser by default.
    void setUrlLauncher(UrlLauncher launcher) { launcher_ = std::move(launcher); }
    // A web address with a host, or nothing.
    static std::optional<QUrl> externalLinkTarget(const QString& address);
    // Half the screen width less 24, kept within 140..240, at the text scale.
    static double documentTableColumnWidth(double screenWidth, double textScale);
    QCoro::Task<> openLink(QString address);

protected:
    AppMarkdownStyleSheet markdownStyleSheet() const override;

private:
    UrlLauncher launcher_;
};

}  // namespace verdane
