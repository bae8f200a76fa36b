/*
 * Keeps at most one of Qt's own catalogues installed on the application, swapping it when the
 * notifier's state changes. installed_ and translator_ change together, so a name is set only
 * while its translator is installed.
 */
#include "core/localization/qt_translations.h"

#include "core/localization/locale_notifier.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

namespace verdane {
namespace {

QString catalogueFor(const AppLocale& locale) {
    if (locale.languageCode != QLatin1String("zh")) {
        return {};
    }
    return locale.countryCode == QLatin1String("TW") || locale.scriptCode == QLatin1String("Hant")
               ? QStringLiteral("qtbase_zh_TW")
               : QStringLiteral("qtbase_zh_CN");
}

}  // namespace

QtTranslations::QtTranslations(LocaleNotifier* locale) : QObject(locale), locale_(locale) {
    connect(locale_, &StateNotifierBase::stateChanged, this, &QtTranslations::sync);
    sync();
}

QtTranslations::~QtTranslations() {
    // The application keeps a bare pointer to the translator, so it is taken off before
    // translator_ frees it.
    if (translator_) {
        QCoreApplication::removeTranslator(translator_.get());
    }
}

void QtTranslations::sync() {
    const QString wanted = catalogueFor(locale_->state());
    // Returning early spares the widgets a LanguageChange event when the catalogue stays the same;
    // English matches with no translator at all.
    if (wanted == installed_ && (translator_ || wanted.isEmpty())) {
        return;
    }
    if (translator_) {
        QCoreApplication::removeTranslator(translator_.get());
        translator_.reset();
    }
    installed_.clear();
    if (wanted.isEmpty() || !QCoreApplication::instance()) {
        return;
    }
    auto translator = std::make_unique<QTranslator>();
    if (translator->load(wanted, QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        QCoreApplication::installTranslator(translator.get());
        translator_ = std::move(translator);
        installed_ = wanted;
    }
}

}  // namespace verdane
