#pragma once
// The check-in histories: every activity with the number of its records and
// the latest time; and the records of one activity, 20 a page, each opening
// its record page.
#include "core/di/provider.h"

#include <QCoroTask>
#include <QWidget>

#include <optional>

namespace verdane {

class CheckinPageFrame;

// "1 record" / "N records" in English, "N 条记录" in Chinese.
QString checkinRecordCountText(const class AppLocalizations& texts, qint64 count);

class TavixCheckinHistoryPage : public QWidget {
    Q_OBJECT
public:
    explicit TavixCheckinHistoryPage(ProviderContainer& container, QWidget* parent = nullptr);
    QCoro::Task<> reload();

private:
    void render();
    ProviderContainer& container_;
    CheckinPageFrame* frame_ = nullptr;
    ProviderSubscription categories_;
};

class TavixCheckinProjectHistoryPage : public QWidget {
    Q_OBJECT
public:
    TavixCheckinProjectHistoryPage(ProviderContainer& container, qint64 checkinId, std::optional<QString> name,
                                   QWidget* parent = nullptr);
    QString title() const;

protected:
    void changeEvent(QEvent* event) override;

private:
    void build();
    QWidget* makeBar();
    ProviderContainer& container_;
    qint64 checkinId_;
    std::optional<QString> name_;
    QWidget* list_ = nullptr;
    QWidget* bar_ = nullptr;
    ProviderSubscription user_;
};

// A record's card: its time, its place in the period, and its feedback state; a tap opens the record page.
// Its texts are in `context`'s language; it has no parent yet (a list's row takes it, and
// reparenting a card made inside a full window walks that window's whole focus chain).
QWidget* makeTavixCheckinRecordCard(const struct TavixCheckinRecord& record, const QWidget* context = nullptr);

}  // namespace verdane
