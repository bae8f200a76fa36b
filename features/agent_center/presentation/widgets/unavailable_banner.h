#pragma once
// The banner over the chat of an agent that is no longer offered.
#include <QWidget>

namespace verdane {

class UnavailableBanner : public QWidget {
    Q_OBJECT
public:
    explicit UnavailableBanner(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace verdane
