#pragma once
// The check-in histories: every activity with the number of its records and
// the latest time; and the records of one activity, 20 a page, each opening
// its record page.
#include "core/di/provider.h"
#include "core/widgets/paged_list/paged_list.h"
#include "features/tavix/domain/entities/tavix_entities.h"
#include "features/tavix/presentation/widgets/tavix_record_summary_card.h"

#include <QCoroTask>
#include <QWidget>

#include <functional>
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
    void replaceBar();
    ProviderContainer& container_;
    qint64 checkinId_;
    std::optional<QString> name_;
    QWidget* list_ = nullptr;
    QWidget* listFrame_ = nullptr;  // holds list_ centred at its width
    QWidget* bar_ = nullptr;
    ProviderSubscription user_;
    ProviderSubscription appearance_;
};

// A record's card: its time, its place in the period, and its feedback state,
// in `context`'s language.
TavixRecordSummaryFace tavixCheckinRecordFace(const TavixCheckinRecord& record, const QWidget* context);
// The rows of a check-in's record list, painted as record cards: a list of
// thousands scrolls without building a widget a row. A row reads as its card
// does (its time, sequence and feedback state); its tap gives `open`
// the record page's path.
AppPagedList<TavixCheckinRecord>::Params::ItemPainter tavixCheckinRecordRows(std::function<void(QString path)> open);

}  // namespace verdane
