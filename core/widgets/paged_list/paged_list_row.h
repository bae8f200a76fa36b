#pragma once
// The widget of one paged-list row (an item's view, or the footer's): holds
// one content view and reports when its size hint changes, so the row's
// height follows.
#include <QPointer>
#include <QWidget>

#include <functional>

namespace verdane {

class PagedListRow : public QWidget {
    Q_OBJECT
public:
    explicit PagedListRow(std::function<void()> resized, QWidget* parent = nullptr);

    QWidget* content() const { return content_; }
    // Takes over `content` (may be null) and deletes the previous one.
    void setContent(QWidget* content);

protected:
    bool event(QEvent* event) override;

private:
    std::function<void()> resized_;
    QPointer<QWidget> content_;
};

}  // namespace verdane
