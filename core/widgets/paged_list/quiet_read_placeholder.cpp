/*
 * Keeps one label's text in step with the connection and the language: the network watch and the
 * widget's events both end in sync, which sets the whole text anew.
 */
#include "core/widgets/paged_list/quiet_read_placeholder.h"

#include "core/localization/app_inline_text.h"
#include "core/theme/app_label_color.h"
#include "core/theme/app_scope.h"
#include "core/widgets/feedback/network_status_title.h"

namespace verdane {

QuietReadPlaceholder::QuietReadPlaceholder(QWidget* parent) : QLabel(parent) {
    setObjectName(QStringLiteral("quiet-read-placeholder"));
    setWordWrap(true);
    setContentsMargins(20, 20, 20, 20);
    setAppSecondaryText(this);
    // The watch must exist before the first sync, which asks it for the connection state.
    watch_ = new NetworkOnlineWatch(this, [this] { sync(); });
    sync();
}

bool QuietReadPlaceholder::event(QEvent* event) {
    // The text is looked up through this widget, so a new parent is handled like a change of
    // language.
    if (event->type() == QEvent::LocaleChange || event->type() == AppScopeChangedEvent::eventType() ||
        event->type() == QEvent::ParentChange) {
        sync();
    }
    return QLabel::event(event);
}

void QuietReadPlaceholder::sync() {
    setText(watch_->online()
                ? appInlineText(this, "加载中...", "載入中...", "Loading...")
                : appInlineText(this, "本机暂无缓存，联网后将自动读取。", "本機暫無快取，連線後將自動讀取。",
                                "No local content yet. It will load automatically when the connection returns."));
}

}  // namespace verdane
