#pragma once
// Makes the app's chosen language the process's own, for what does not ask the
// window: Qt's own texts (file dialogs, standard buttons, text field menus)
// through Qt's catalogue for that language, and views built before they are
// placed in a window through QLocale's default. The previous default returns
// when the follower ends.
#include <QLocale>
#include <QObject>

#include <memory>

class QTranslator;

namespace verdane {

class LocaleNotifier;

class ProcessLanguage : public QObject {
    Q_OBJECT
public:
    // Follows `locale` from now on; a child of it.
    explicit ProcessLanguage(LocaleNotifier* locale);
    ~ProcessLanguage() override;

    // The name of the installed Qt catalogue ("qtbase_zh_TW"); empty for
    // English or when the catalogue is missing.
    QString installedCatalogue() const { return installed_; }

private:
    void sync();
    void installCatalogue(const QString& name);

    LocaleNotifier* locale_ = nullptr;
    QLocale previousDefault_;
    std::unique_ptr<QTranslator> translator_;
    QString installed_;
};

}  // namespace verdane
