#pragma once
// The banner of a failed form submission: the error's message (or the
// caller's own text) and its details button on the error container colour,
// scrolling inside when it is longer than 22 % of the window height (kept
// within 64..144 pixels).
#include <QFrame>
#include <QPointer>

#include <exception>
#include <optional>

class QLabel;
class QScrollArea;

namespace verdane {

class DiagnosticErrorMessage;

class AppFormErrorBanner : public QFrame {
    Q_OBJECT
public:
    AppFormErrorBanner(std::exception_ptr error, std::optional<QString> message = std::nullopt,
                       QWidget* parent = nullptr);

    QString text() const;
    // The height limit for a window of this height.
    static int maximumHeightFor(int windowHeight);

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void applyStyle();
    void applyLimit();

    std::exception_ptr error_;
    std::optional<QString> message_;
    QWidget* content_ = nullptr;
    QLabel* label_ = nullptr;
    DiagnosticErrorMessage* shown_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    QPointer<QWidget> window_;
};

}  // namespace verdane
