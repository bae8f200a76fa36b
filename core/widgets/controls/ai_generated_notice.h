#pragma once
// The line under AI-written text: the AI-generated label and a button that
// reads the text aloud.
#include <QColor>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;

namespace verdane {

// What the read-aloud button is made for.
struct AiReadAloudRequest {
    QString text;
    bool disabled = false;
    std::optional<QString> readAloudKey;  // tells which reading is the current one
    std::optional<QColor> color;
};

class AiGeneratedNotice : public QWidget {
    Q_OBJECT
public:
    // Makes the read-aloud button; the read-aloud feature provides it.
    using ReadAloudButtonFactory = std::function<QWidget*(const AiReadAloudRequest&)>;

    AiGeneratedNotice(AiReadAloudRequest request, ReadAloudButtonFactory readAloudButton, QWidget* parent = nullptr);
    QLabel* label() const { return label_; }
    QWidget* readAloudButton() const { return button_; }
    QColor labelColor() const { return labelColor_; }

protected:
    bool event(QEvent* event) override;

private:
    void sync();
    AiReadAloudRequest request_;
    QLabel* label_ = nullptr;
    QWidget* button_ = nullptr;
    QColor labelColor_;
};

}  // namespace verdane
