#pragma once
// AI-written markdown, which is untrusted: selectable, images shown as a
// placeholder text (nothing is fetched), and a link leaves the app only over
// http(s) and only after the user confirmed it.
#include "core/widgets/markdown/app_markdown_body.h"

#include <QFont>
#include <QHash>
#include <QUrl>

#include <functional>

namespace verdane {

class AiMarkdownView : public AppMarkdownBody {
    Q_OBJECT
public:
    using UrlLauncher = std::function<void(const QUrl&)>;
    explicit AiMarkdownView(QString content, QWidget* parent = nullptr);
    // Shows other text (in the look of now).
    void setContent(const QString& content);
    // Opens confirmed links; the system browser by default.
    void setUrlLauncher(UrlLauncher launcher) { launcher_ = std::move(launcher); }
    QCoro::Task<> openLink(QString address);
    // Heights measured once per width for the text and font shown: a layout
    // asks at several widths, and each measure lays the whole text out.
    int heightForWidth(int width) const override;

protected:
    // Placing, polishing or a scope change restyles the text only when they
    // change its style sheet: each render parses and lays out the whole text.
    bool event(QEvent* event) override;

private:
    UrlLauncher launcher_;
    mutable QHash<int, int> heights_;
    mutable int measuredRevision_ = -1;
    mutable QFont measuredFont_;
    AppMarkdownStyleSheet renderedSheet_;
};

}  // namespace verdane
