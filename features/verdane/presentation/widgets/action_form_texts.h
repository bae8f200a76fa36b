#pragma once
// The texts the action forms share, in the language of the view's catalogue.
#include <QString>

class QWidget;

namespace verdane {

struct ActionFormTexts {
    static QString contentLabel(const QWidget* c);
    static QString contentHint(const QWidget* c);
    static QString contentEmpty(const QWidget* c);
    static QString contentTooLong(const QWidget* c);
    static QString descriptionLabel(const QWidget* c);
    static QString descriptionHint(const QWidget* c);
    static QString partnerLabel(const QWidget* c);
    static QString partnerHint(const QWidget* c);
    static QString positive(const QWidget* c);
    static QString negative(const QWidget* c);
    static QString seedsLabel(const QWidget* c);
    static QString seedsNone(const QWidget* c);
    static QString seedCheck(const QWidget* c);
    static QString customSeedsLabel(const QWidget* c);
    static QString notSelected(const QWidget* c);
    static QString goalsLabel(const QWidget* c);
    // "已选择 N 个" / "已選擇 N 個" / "Selected N".
    static QString selectedCount(const QWidget* c, int count);
    static QString cancel(const QWidget* c);
    static QString saveFailed(const QWidget* c);
};

}  // namespace verdane
