#pragma once
// What the course-service pages share: their texts, the scrolling column
// under the app bar, cards, and the slot that shows the last error.
#include <QString>
#include <QWidget>

#include <exception>

class QLabel;
class QVBoxLayout;

namespace verdane {

// The course-service text of `key` in the view's language.
QString courseServiceTextOf(const QWidget* view, const QString& key);
// A text of the three-language key table in the view's language.
QString v149TextOf(const QWidget* view, const QString& key, const QStringList& arguments = {});

// The page's scrolling body: a column of at most `maxWidth`, centred at the top; its layout is returned.
QVBoxLayout* courseServiceScrollingColumn(QVBoxLayout* page, int maxWidth);
// A page's list, at most `maxWidth` wide and centred in the pane below the bar.
void courseServiceCentredList(QVBoxLayout* page, QWidget* list, int maxWidth);
// A wrapping label, with an object name for tests when given.
QLabel* courseServiceLabel(const QString& text, const QString& name = {});
// A rounded card around `child`.
QWidget* courseServiceCard(QWidget* child, const QString& name = {});
// The chevron that ends a card leading to another page, in the muted colour of `context`'s theme.
QLabel* courseServiceChevron(const QWidget* context);

// A tappable area whose size is that of its layout (a push button would size
// itself by its own text and clip the rows laid inside it): a click, Enter or
// Space emits `clicked`.
class CourseServiceTapArea : public QWidget {
    Q_OBJECT
public:
    explicit CourseServiceTapArea(QWidget* parent = nullptr);

Q_SIGNALS:
    void clicked();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    bool pressed_ = false;
};

// Shows the error with its details button, or nothing.
class CourseServiceErrorSlot : public QWidget {
    Q_OBJECT
public:
    explicit CourseServiceErrorSlot(QWidget* parent = nullptr);
    void show(std::exception_ptr error);

private:
    std::exception_ptr shown_;
};

}  // namespace verdane
