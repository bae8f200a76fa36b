#pragma once
// What the page sweep asks of every shown page and dialog: each check looks
// at the shown windows and gives one line per fault it finds (empty when the
// page passes). The texts the service sent are given, so that service data
// (which may be in any language) is told apart from the product's own texts.
#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <vector>

class QWidget;

namespace verdane::sweep {

enum class UiLanguage { english, simplifiedChinese, traditionalChinese };

// Texts the language check lets through, each with the reason it may stay in
// the other language: whole words, or expressions written /like this/.
class LanguageAllowList {
public:
    // Lines "entry<TAB>reason"; '#' starts a comment. Throws on an entry without a reason.
    static LanguageAllowList parse(const QString& text);
    static LanguageAllowList load(const QString& path);

    // The text with every allowed entry taken out.
    QString without(QString text) const;

private:
    QStringList words_;
    std::vector<QRegularExpression> patterns_;
};

struct SweepContext {
    UiLanguage language = UiLanguage::english;
    const LanguageAllowList* allowList = nullptr;
    // Every string value the service answered with, joined by line feeds.
    const QString* serviceTexts = nullptr;
};

// The shown top-level windows: the app's window and the dialogs and menus over it.
QList<QWidget*> shownWindows();

// Each gives its faults, one line each, without the route.
QStringList controlsOutOfReach(const QList<QWidget*>& windows);
QStringList checkablesWithoutCheckedLook(const QList<QWidget*>& windows);
QStringList textsInTheWrongLanguage(const QList<QWidget*>& windows, const SweepContext& context);
QStringList textsInTheWrongLanguage(const QStringList& texts, const SweepContext& context);
QStringList busyIndicators(const QList<QWidget*>& windows);
QStringList placeholderPages(const QList<QWidget*>& windows);
QStringList markupRenderedAsRichText(const QList<QWidget*>& windows);

// A short name of a widget for a report: class, object name, text.
QString describe(const QWidget* widget);

// The texts of the shown widgets, for the language check; snack bars left out.
QStringList shownTexts(const QList<QWidget*>& windows);
// The texts of the shown snack bars, which background work shows over whatever page is open.
QStringList snackBarTexts(const QList<QWidget*>& windows);

}  // namespace verdane::sweep
