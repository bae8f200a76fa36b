#include "features/agent_center/presentation/widgets/ai_markdown_view.h"

#include "core/di/guard.h"
#include "core/localization/app_inline_text.h"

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

}  // namespace

AiMarkdownView::AiMarkdownView(QString content, QWidget* parent)
    : AppMarkdownBody(aiMarkdownParams(std::move(content)), parent),
      launcher_([](const QUrl& url) { QDesktopServices::openUrl(url); }) {
    setImagePlaceholder(appFeatureText(this, QStringLiteral("［外部图片］")));
    render();
    disconnect(this, &QTextBrowser::anchorClicked, nullptr, nullptr);
    connect(this, &QTextBrowser::anchorClicked, this, [this](const QUrl& url) { openLink(linkFor(url).address); });
}

int AiMarkdownView::heightForWidth(int width) const {
    const int revision = document()->revision();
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

QCoro::Task<> AiMarkdownView::openLink(QString address) {
    const std::optional<QUrl> target = AppDocumentMarkdown::externalLinkTarget(address);
    if (!target) {
        co_return;
    }
    const auto self = guardOf(this);
    auto asking = confirmExternalLink(this, address);
    const bool confirmed = co_await std::move(asking);
    if (self && confirmed) {
        self->launcher_(*target);
    }
}

}  // namespace verdane
