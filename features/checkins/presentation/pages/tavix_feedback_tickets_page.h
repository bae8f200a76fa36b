#pragma once
// The user's error reports, 20 a page, each an expandable card with the
// service's status, the report and, for a grade, the score against the
// assignment's credits.
#include "core/di/provider.h"

#include <QHash>
#include <QWidget>

namespace verdane {

struct TavixTicket;

// The grade id (as text) of every published grade to its assignment's maximum credits.
QHash<QString, QString> tavixTicketCreditsLookup(ProviderContainer& container);

class TavixFeedbackTicketsPage : public QWidget {
    Q_OBJECT
public:
    explicit TavixFeedbackTicketsPage(ProviderContainer& container, QWidget* parent = nullptr);

protected:
    void changeEvent(QEvent* event) override;

private:
    void build();
    QWidget* makeBar();
    ProviderContainer& container_;
    QWidget* bar_ = nullptr;
    QWidget* list_ = nullptr;
    QWidget* listFrame_ = nullptr;  // holds list_ centred at its width
    ProviderSubscription user_;
    ProviderSubscription scores_;
};

// A ticket card in `context`'s language and colours, without a parent (the list's row takes it).
QWidget* makeTavixTicketCard(const TavixTicket& ticket, const QHash<QString, QString>& credits, const QWidget* context = nullptr);

}  // namespace verdane
