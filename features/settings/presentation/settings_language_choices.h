#pragma once
// The language dialog of the settings: simplified Chinese, traditional
// Chinese and English, the current one marked. Choosing another language
// switches the whole app to it (and stores it) and closes the dialog.
#include "core/localization/app_locale.h"

#include <QCoroTask>
#include <QList>

#include <memory>

class QWidget;

namespace verdane {

class LocaleNotifier;

// zh_CN, zh_TW, en.
const QList<AppLocale>& settingsLanguageChoices();

QCoro::Task<> showSettingsLanguageDialog(QWidget* context, std::shared_ptr<LocaleNotifier> locale, QWidget* anchor);

}  // namespace verdane
