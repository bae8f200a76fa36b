/*
 * Stacks optional headers, the message list and the composer in one column, and caps the first and
 * last so the list keeps the rest. Headers and composer each sit in a scroll area whose fixed
 * height place() recomputes on a resize or when their content asks for a new layout. place() also
 * publishes the layout's height as a scope value, which inputLines() reads from a widget further
 * down to choose its line limit.
 */
#include "core/widgets/controls/conversation_layout.h"

#include "core/theme/app_scope.h"

#include <QEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace verdane {
namespace {
constexpr const char* viewportKey = "verdaneConversationViewport";

QScrollArea* scrollArea(QWidget* content) {
    auto* area = new QScrollArea;
    area->setFrameShape(QFrame::NoFrame);
    area->setWidgetResizable(true);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->setWidget(content);
    return area;
}
}  // namespace

ConversationLayout::ConversationLayout(QList<QWidget*> headers, QWidget* messages, QWidget* composer, QWidget* parent)
    : QWidget(parent), messages_(messages) {
    setObjectName(QStringLiteral("conversation-layout"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    if (!headers.isEmpty()) {
        auto* column = new QWidget;
        auto* columnLayout = new QVBoxLayout(column);
        columnLayout->setContentsMargins(0, 0, 0, 0);
        for (QWidget* header : headers)
            columnLayout->addWidget(header);
        headers_ = scrollArea(column);
        column->installEventFilter(this);
        headers_->viewport()->installEventFilter(this);
        layout->addWidget(headers_);
    }
    layout->addWidget(messages_, 1);
    composer_ = scrollArea(composer);
    // A layout inside the composer reports to the composer; a plain view that
    // changes its size hint reports to the viewport holding it.
    composer->installEventFilter(this);
    composer_->viewport()->installEventFilter(this);
    // A composer taller than its limit shows its end first.
    connect(composer_->verticalScrollBar(), &QScrollBar::rangeChanged, composer_,
            [this](int, int max) { composer_->verticalScrollBar()->setValue(max); });
    layout->addWidget(composer_);
}

// The composer may take half the height, or 96 px if that is more, but 24 px always stay for the
// messages while there is room. At 800 with headers the result is 200 and min(576, 400) = 400; at
// 150 it is 37.5 and min(88.5, 96) = 88.5.
ConversationLayout::Limits ConversationLayout::limitsFor(double height, bool hasHeaders) {
    const double header = hasHeaders ? height * 0.25 : 0;
    const double composer = std::min(std::max(height - header - 24, 0.0), std::max(height / 2, 96.0));
    return {header, composer};
}

int ConversationLayout::inputLinesFor(double height) {
    if (height < 300)
        return 1;
    if (height < 500)
        return 2;
    return 5;
}

int ConversationLayout::inputLines(const QWidget* widget) {
    if (const auto height = nearestScopeValue<double>(widget, viewportKey)) {
        return inputLinesFor(*height);
    }
    return inputLinesFor(widget->window()->height());
}

void ConversationLayout::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    place();
}

// Only listens: the request still goes on to the watched widget, which needs it for its own
// layout.
bool ConversationLayout::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::LayoutRequest) {
        place();
    }
    return QWidget::eventFilter(watched, event);
}

void ConversationLayout::place() {
    const Limits limits = limitsFor(height(), headers_ != nullptr);
    // Exactly as high as their content up to their limits: the messages give
    // way, not they.
    if (headers_) {
        headers_->setFixedHeight(std::min(int(limits.header), headers_->widget()->sizeHint().height()));
    }
    composer_->setFixedHeight(std::min(int(limits.composer), composer_->widget()->sizeHint().height()));
    // An unset property also converts to 0, so isValid() tells "not yet published" from a
    // published height of 0. Publishing only a changed height keeps a composer that resizes in
    // response from setting off another round.
    const double previous = property(viewportKey).toDouble();
    if (!property(viewportKey).isValid() || previous != double(height())) {
        setScopeValue(this, viewportKey, double(height()));  // composers re-read their line limit
    }
}

}  // namespace verdane
