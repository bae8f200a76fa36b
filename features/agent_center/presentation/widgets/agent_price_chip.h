#pragma once
// The price of a scenario agent in a pill.
#include <QString>
#include <QWidget>

namespace verdane {

class AgentPriceChip : public QWidget {
    Q_OBJECT
public:
    explicit AgentPriceChip(const QString& text, QWidget* parent = nullptr);
    QString text() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    QSize sizeHint() const override;

private:
    QString text_;
};

}  // namespace verdane
