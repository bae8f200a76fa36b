#pragma once
// The queue page has no route of its own: it is shown over the whole window
// of the view that opens it, as a page pushed over the current one, and goes
// with its back button or Escape.
#include <QWidget>

namespace verdane {

class OfflineQueuePage;
class ProviderContainer;

class OfflineQueuePageHost : public QWidget {
    Q_OBJECT
public:
    OfflineQueuePageHost(ProviderContainer& container, QWidget* window);
    OfflineQueuePage* page() const { return page_; }
    void close();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    OfflineQueuePage* page_ = nullptr;
};

// Shows the queue page over `context`'s window.
OfflineQueuePageHost* openOfflineQueuePage(QWidget* context, ProviderContainer& container);

}  // namespace verdane
