#pragma once
// The confirm button of a coffee review: the price on its face, enabled only
// when the account can pay and nothing is busy; above it the no-actions line,
// the retry of a failed quote or the shortfall line.
#include <QWidget>

#include <functional>

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace verdane {

class CoffeeQuoteController;

class CoffeeGenerateButton : public QWidget {
    Q_OBJECT
public:
    CoffeeGenerateButton(CoffeeQuoteController* quote, QString label, std::function<void()> onPressed,
                         QWidget* parent = nullptr);
    void setLabel(QString label);
    void setBusy(bool busy);
    QPushButton* button() const { return button_; }
    // The line above the button ("" when none) and the retry button (null when none).
    QString notice() const;
    QPushButton* retryButton() const { return retry_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void sync();

    CoffeeQuoteController* quote_ = nullptr;
    QString label_;
    std::function<void()> onPressed_;
    bool busy_ = false;
    QLabel* notice_ = nullptr;
    QPushButton* retry_ = nullptr;
    QPushButton* button_ = nullptr;
    QWidget* busyRing_ = nullptr;
    QWidget* cup_ = nullptr;
};

}  // namespace verdane
