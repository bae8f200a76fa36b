/*
 * Applies the notifier's locale to the whole process, once at construction and again on each
 * stateChanged: first QLocale's default, then Qt's own translation catalogue. The destructor
 * undoes both.
 */
#include "core/localization/process_language.h"

#include "core/localization/locale_notifier.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

namespace verdane {
namespace {

// HK and MO need no test, since the notifier turns them into zh_TW beforehand.
QString catalogueFor(const AppLocale& locale) {
    if (locale.languageCode != QLatin1String("zh")) {
        return {};
    }
    return locale.countryCode == QLatin1String("TW") || locale.scriptCode == QLatin1String("Hant")
               ? QStringLiteral("qtbase_zh_TW")
               : QStringLiteral("qtbase_zh_CN");
}

}  // namespace

ProcessLanguage::ProcessLanguage(LocaleNotifier* locale) : QObject(locale), locale_(locale) {
    connect(locale_, &StateNotifierBase::stateChanged, this, &ProcessLanguage::sync);
    // previousDefault_ was filled by QLocale's default constructor before this call replaces the
    // default.
    sync();
}

// When the parent deletes this object, the notifier's own part is already destroyed, so locale_
// must not be read here.
ProcessLanguage::~ProcessLanguage() {
    installCatalogue({});
    QLocale::setDefault(previousDefault_);
}

void ProcessLanguage::sync() {
    QLocale::setDefault(locale_->state().toQLocale());
    installCatalogue(catalogueFor(locale_->state()));
}

void ProcessLanguage::installCatalogue(const QString& name) {
    // A catalogue that failed to load leaves installed_ empty, so the next sync tries it again.
    if (name == installed_ && (translator_ || name.isEmpty())) {
        return;
    }
    if (translator_) {
        QCoreApplication::removeTranslator(translator_.get());
        translator_.reset();
    }
    installed_.clear();
    if (name.isEmpty() || !QCoreApplication::instance()) {
        return;
    }
    auto translator = std::make_unique<QTranslator>();
    if (translator->load(name, QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        QCoreApplication::installTranslator(translator.get());
        translator_ = std::move(translator);
        installed_ = name;
    }
}

}  // namespace verdane
