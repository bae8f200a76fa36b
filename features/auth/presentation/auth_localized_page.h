#pragma once
// A page whose texts follow the language of the window it is shown in: it
// builds its content at once and again whenever its locale changes (when the
// router places it, or the user picks another language), keeping what was
// typed into its fields.
#include <QLocale>
#include <QPointer>
#include <QWidget>

namespace verdane {

class AuthLocalizedPage : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;

protected:
    // Makes the page's content; the previous content is gone by then.
    virtual QWidget* buildContent() = 0;
    // Builds the first content; call at the end of the subclass's constructor.
    void buildNow();
    // Builds the content again, as a change of language does.
    void rebuildContent() { rebuild(); }
    void changeEvent(QEvent* event) override;

private:
    void rebuild();
    QPointer<QWidget> content_;
    QLocale builtFor_;
};

}  // namespace verdane
