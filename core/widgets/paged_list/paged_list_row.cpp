/*
 * Keeps a single child in a layout without margins, so the row's size hint is the child's own.
 * Both a swap of the child and a later layout request end in resized_, which is called unchecked
 * and so must hold a callable.
 */
#include "core/widgets/paged_list/paged_list_row.h"

#include <QEvent>
#include <QVBoxLayout>

namespace verdane {

PagedListRow::PagedListRow(std::function<void()> resized, QWidget* parent)
    : QWidget(parent), resized_(std::move(resized)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
}

void PagedListRow::setContent(QWidget* content) {
    QLayout* layout = this->layout();
    while (QLayoutItem* item = layout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    content_ = content;
    if (content) {
        layout->addWidget(content);
    }
    resized_();
}

bool PagedListRow::event(QEvent* event) {
    // Qt posts this event to the row when its child's size hint or visibility changes.
    if (event->type() == QEvent::LayoutRequest) {
        const bool handled = QWidget::event(event);
        resized_();
        return handled;
    }
    return QWidget::event(event);
}

}  // namespace verdane
