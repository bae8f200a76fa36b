#pragma once
// The list view of a paged list: a frameless, transparent QListView that
// scrolls by pixel, selects nothing, lays out rows of their own heights with
// `padding` around them, and reports every scroll, resize and relayout
// through `changed`, so the owner's PagedListItems can build the views of the
// rows that came near the viewport.
#include <QListView>
#include <QMargins>

#include <functional>

namespace verdane {

class PagedListView : public QListView {
    Q_OBJECT
public:
    explicit PagedListView(QMargins padding = {}, QWidget* parent = nullptr);

    std::function<void()> changed;

protected:
    void scrollContentsBy(int dx, int dy) override;
    void resizeEvent(QResizeEvent* event) override;
    void updateGeometries() override;

private:
    void report();
};

}  // namespace verdane
