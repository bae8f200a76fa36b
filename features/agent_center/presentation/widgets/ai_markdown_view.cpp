/*
 * Wraps the shared markdown body for text written by an AI: it fixes the display parameters,
 * replaces pictures by a placeholder and routes link clicks through a confirmation. Rendering is
 * costly, so renderedSheet_ remembers the style sheet of the last render, and event() skips a new
 * one while sheet and font still match. Heights are cached per width until the document revision
 * or the font changes.
 */
#include "features/agent_center/presentation/widgets/ai_markdown_view.h"

#include "core/di/guard.h"
#include "core/localization/app_inline_text.h"
#include "core/theme/app_scope.h"

#include <QDesktopServices>

namespace verdane {
namespace {

AppMarkdownBodyParams aiMarkdownParams(QString content) {
    AppMarkdownBodyParams params;
    params.content = std::move(content);
    params.selectable = true;
    params.unwrapFencedSource = true;
    return params;
}

// Whether the text can hold a picture (markdown or HTML): only then does the
// placeholder change what the first render showed.
bool mayHoldImage(const QString& content) {
    return content.contains(QLatin1String("![")) || content.contains(QLatin1String("<img"), Qt::CaseInsensitive);
}

}  // namespace

AiMarkdownView::AiMarkdownView(QString content, QWidget* parent)
    : AppMarkdownBody(aiMarkdownParams(content), parent),
      launcher_([](const QUrl& url) { QDesktopServices::openUrl(url); }) {
    // The base constructor has already rendered by now, so a placeholder set here shows up only
    // after another render.
    setImagePlaceholder(appFeatureText(this, QStringLiteral("［外部图片］")));
    if (mayHoldImage(content)) {
        render();
    }
    renderedSheet_ = markdownStyleSheet();
    // Must come before the connect below: it drops every receiver of the signal, so a click has
    // openLink as its one route.
    disconnect(this, &QTextBrowser::anchorClicked, nullptr, nullptr);
    connect(this, &QTextBrowser::anchorClicked, this, [this](const QUrl& url) { openLink(linkFor(url).address); });
}

void AiMarkdownView::setContent(const QString& content) {
    AppMarkdownBody::setContent(content);
    renderedSheet_ = markdownStyleSheet();
}

bool AiMarkdownView::event(QEvent* event) {
    const bool restyles = event->type() == AppScopeChangedEvent::eventType() ||
                          event->type() == QEvent::ParentChange || event->type() == QEvent::Polish;
    if (!restyles) {
        return AppMarkdownBody::event(event);
    }
    // A render also gives the view its paragraph font back (a style sheet's polish may have changed it).
    const bool fontKept = !renderedSheet_.p.font || font() == *renderedSheet_.p.font;
    // A sheet without a paragraph font counts as kept, because there is no font to restore.
    if (fontKept && markdownStyleSheet() == renderedSheet_) {
        return QTextBrowser::event(event);  // the text shown already has this look
    }
    const bool handled = AppMarkdownBody::event(event);
    renderedSheet_ = markdownStyleSheet();
    return handled;
}

int AiMarkdownView::heightForWidth(int width) const {
    const int revision = document()->revision();
    // The cache stays small: with nine widths stored, the next call empties it and starts again.
    if (revision != measuredRevision_ || font() != measuredFont_ || heights_.size() > 8) {
        heights_.clear();
        measuredRevision_ = revision;
        measuredFont_ = font();
    }
    if (const auto known = heights_.constFind(width); known != heights_.cend()) {
        return *known;
    }
    const int height = AppMarkdownBody::heightForWidth(width);
    heights_.insert(width, height);
    return height;
}

// The address is taken by value because the coroutine outlives the click that started it.
QCoro::Task<> AiMarkdownView::openLink(QString address) {
    const std::optional<QUrl> target = AppDocumentMarkdown::externalLinkTarget(address);
    if (!target) {
        co_return;
    }
    // The view can be destroyed while the question is open, so the guard is taken before the wait
    // and tested after it.
    const auto self = guardOf(this);
    auto asking = confirmExternalLink(this, address);
    const bool confirmed = co_await std::move(asking);
    if (self && confirmed) {
        self->launcher_(*target);
    }
}

}  // namespace verdane
