#pragma once
// The frame the three sign-in pages share: the narrow one-column layout
// (language button at the top right, "Verdane App", the title, the form in a
// scroll view, the footer below) or, on a wide landscape window, the expanded
// layout. The page's form and footer widgets move between the two, so typed
// texts stay. A press that no control takes, or a drag of the form, takes the
// focus away from the text fields.
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

namespace verdane {

class AuthExpandedLayout;
class LocaleNotifier;

struct AuthPageFrameParams {
    // "login", "register", "reset-password": the view keys' prefix.
    QString key;
    std::function<QString(const QWidget*)> title;
    QWidget* form = nullptr;
    QWidget* footer = nullptr;
    std::shared_ptr<LocaleNotifier> locale;
};

class AuthPageFrame : public QWidget {
    Q_OBJECT
public:
    explicit AuthPageFrame(AuthPageFrameParams params, QWidget* parent = nullptr);

    bool expanded() const { return expanded_; }
    AuthExpandedLayout* expandedLayout() const;
    // Builds the layout again (after a change of language, for its texts).
    void rebuild();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void build(bool expanded);
    AuthPageFrameParams params_;
    QPointer<QWidget> current_;
    bool expanded_ = false;
    bool built_ = false;
    QPoint pressAt_;
};

}  // namespace verdane
