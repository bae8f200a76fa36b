#pragma once
// A grid of metric cards (a value over its caption), in list order: four
// columns on wide screens, two on medium ones, one on narrow ones or when
// large text leaves too little room. The columns follow the width it gets.
#include <QList>
#include <QPair>
#include <QString>
#include <QWidget>

class QVBoxLayout;

namespace verdane {

class PracticeCardSurface;

class PracticeMetricsGrid : public QWidget {
    Q_OBJECT
public:
    static constexpr int spacing = 12;

    // (value text, label text) pairs.
    using Metrics = QList<QPair<QString, QString>>;
    explicit PracticeMetricsGrid(Metrics metrics, QWidget* parent = nullptr);

    // The number of columns for a maximum width and a text scale.
    static int columnsFor(double width, double textScale);
    int columns() const { return columns_; }
    const QList<PracticeCardSurface*>& cards() const { return cards_; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool event(QEvent* event) override;

private:
    void arrange(int columns);

    QList<PracticeCardSurface*> cards_;
    QList<QWidget*> rows_;
    QVBoxLayout* layout_ = nullptr;
    int columns_ = 0;
};

}  // namespace verdane
