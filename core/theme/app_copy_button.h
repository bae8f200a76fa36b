#pragma once
// A copy-to-clipboard button that confirms with a check mark for 2 s.
#include <QCoroTask>
#include <QTimer>
#include <QToolButton>

#include <optional>

namespace verdane {

class AppCopyButton : public QToolButton {
    Q_OBJECT
public:
    AppCopyButton(QString text, bool aiGenerated = false, std::optional<QColor> iconColor = {},
                  QWidget* parent = nullptr);
    bool copied() const { return copied_; }
    // What goes on the clipboard: the AI label and a blank line first when set.
    QString clipboardText() const;
    static QString aiGeneratedLabel(const QWidget* widget);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void copy();
    QString text_;
    bool aiGenerated_;
    std::optional<QColor> iconColor_;
    bool copied_ = false;
    QTimer resetTimer_;
};

}  // namespace verdane
