#pragma once
// Divides a chat page's height between headers, the message list and the
// composer, so neither headers nor composer push the messages off screen.
#include <QWidget>

class QScrollArea;

namespace verdane {

class ConversationLayout : public QWidget {
    Q_OBJECT
public:
    ConversationLayout(QList<QWidget*> headers, QWidget* messages, QWidget* composer, QWidget* parent = nullptr);

    struct Limits {
        double header;
        double composer;
    };
    static Limits limitsFor(double height, bool hasHeaders);
    // The composer's line limit: 1 below 300 px, 2 below 500, else 5.
    static int inputLinesFor(double height);
    // For a widget inside a conversation layout, its height; else the window's.
    static int inputLines(const QWidget* widget);

protected:
    void resizeEvent(QResizeEvent* event) override;
    // A header or composer that grows or shrinks is placed again.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void place();
    QScrollArea* headers_ = nullptr;
    QWidget* messages_ = nullptr;
    QScrollArea* composer_ = nullptr;
};

}  // namespace verdane
