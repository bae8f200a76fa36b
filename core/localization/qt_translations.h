#pragma once
// Qt's own texts (file dialogs, standard buttons, text field menus) in the
// app's language: while the locale notifier names Chinese, Qt's catalogue for
// that language from Qt's translations folder is installed on the application.
#include <QObject>

#include <memory>

class QTranslator;

namespace verdane {

class LocaleNotifier;

class QtTranslations : public QObject {
    Q_OBJECT
public:
    // Follows `locale` from now on; a child of it.
    explicit QtTranslations(LocaleNotifier* locale);
    ~QtTranslations() override;

    // The name of the installed catalogue ("qtbase_zh_TW"); empty for English
    // or when the catalogue is missing.
    QString installedCatalogue() const { return installed_; }

private:
    void sync();

    LocaleNotifier* locale_;
    std::unique_ptr<QTranslator> translator_;
    QString installed_;
};

}  // namespace verdane
