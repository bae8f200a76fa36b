#pragma once
// AI-written markdown, which is untrusted: selectable, images shown as a
// placeholder text (nothing is fetched), and a link leaves the app only over
// http(s) and only after the user confirmed it.
#include "core/widgets/markdown/app_markdown_body.h"

#include <QUrl>

#include <functional>

namespace verdane {

class AiMarkdownView : public AppMarkdownBody {
    Q_OBJECT
public:
    using UrlLauncher = std::function<void(const QUrl&)>;
    explicit AiMarkdownView(QString content, QWidget* parent = nullptr);
    // Opens confirmed links; the system browser by default.
    void setUrlLauncher(UrlLauncher launcher) { launcher_ = std::move(launcher); }
    QCoro::Task<> openLink(QString address);

private:
    UrlLauncher launcher_;
};

}  // namespace verdane
