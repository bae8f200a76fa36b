#pragma once
// The page of a place whose feature is not available yet: a short localized
// notice, and a way back while it is shown over another page or inside the
// signed-in application.
#include <QWidget>

class QLabel;
class QToolButton;

namespace verdane {

class AppPlaceholderPage : public QWidget {
    Q_OBJECT
public:
    // `canLeave`: whether the page offers the back button.
    explicit AppPlaceholderPage(bool canLeave, QWidget* parent = nullptr);

    QString message() const;

protected:
    void changeEvent(QEvent* event) override;

private:
    void retranslate();
    void leave();

    QToolButton* back_ = nullptr;
    QLabel* message_ = nullptr;
};

}  // namespace verdane
