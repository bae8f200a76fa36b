#pragma once
// The page of a path that matches no route, with a way to the home section.
#include <QWidget>

class QLabel;
class QPushButton;

namespace verdane {

class AppNotFoundPage : public QWidget {
    Q_OBJECT
public:
    explicit AppNotFoundPage(QWidget* parent = nullptr);

protected:
    void changeEvent(QEvent* event) override;

private:
    void retranslate();
    QLabel* title_ = nullptr;
    QPushButton* home_ = nullptr;
};

}  // namespace verdane
