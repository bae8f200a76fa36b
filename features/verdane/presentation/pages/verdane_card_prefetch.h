#pragma once
// Fetches, in batches for a window of actions around the visible part of the
// home list, which image files the local image cache holds and which actions
// have an unread AI analysis, so the cards built later need no lookup of
// their own. The cards show only files on this device, so the first image of
// an action that has none there yet (synced from this device, or made on
// another) is downloaded into the cache while online. One batch runs at a
// time; a newer request replaces a queued one; a batch that was overtaken is
// not applied; and the rebuild that shows the results waits while the list
// scrolls.
#include "core/platform/owned_tasks.h"
#include "features/verdane/domain/entities/verdane_entities.h"

#include <QCoroTask>
#include <QHash>
#include <QList>
#include <QMap>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace verdane {

// Indexes into the filtered actions, both included; the anchor is the first
// visible index lowered to a multiple of 8.
struct VerdaneActionWindow {
    int start = 0;
    int end = 0;
    int anchor = 0;
    bool operator==(const VerdaneActionWindow&) const = default;
};

// Where the list stands: its offset and the height of its viewport.
struct VerdaneListPosition {
    double offset = 0;
    double viewport = 0;
};

inline constexpr double verdanePrefetchRowHeight = 140;

// The window of `count` actions around the visible rows with `margin` actions
// either side; the first 60 before the list has a position; none for 0.
std::optional<VerdaneActionWindow> verdaneActionWindow(int count, int margin, int columns,
                                                       std::optional<VerdaneListPosition> position);

// "columns:anchor-start-end:" then "id:imageCount" of each batch action, joined by "|".
QString verdanePrefetchSignature(int columns, const VerdaneActionWindow& near,
                                 const QList<domain::ActionEntity>& batch);

class VerdaneCardPrefetch : public QObject {
    Q_OBJECT
public:
    struct Sources {
        // Object name -> existing local file, for the names the cache holds.
        std::function<QCoro::Task<QMap<QString, QString>>(QStringList)> existingImageFiles;
        // The file of one object name, downloaded into the cache when missing; none when it cannot be had.
        std::function<QCoro::Task<std::optional<QString>>(QString)> imageFile;
        // Whether the service is reachable; downloads wait while it is not.
        std::function<bool()> online;
        // Whether the single-action analysis plugin is switched on.
        std::function<bool()> analysisEnabled;
        std::function<QCoro::Task<bool>(QString)> hasAnalysis;
        std::function<QCoro::Task<bool>(QString)> isUnread;
    };
    struct ListState {
        std::function<std::optional<VerdaneListPosition>()> position;
        std::function<int()> columns;
        std::function<bool()> scrolling;
        // Shows the applied results.
        std::function<void()> rebuild;
    };

    VerdaneCardPrefetch(Sources sources, ListState list, QObject* parent = nullptr);

    // The entry point, always with the list's current filtered actions.
    void schedule(const QList<domain::ActionEntity>& actions);
    // The next request runs even for an unchanged window (a new column count).
    void resetSignature() { latestSignature_.clear(); }
    // The action may have changed its images: look them up again.
    void forget(const domain::ActionEntity& action);
    // True once when a result was held back while the list scrolled.
    bool takeDeferredRebuild();

    const QHash<QString, QStringList>& localImages() const { return localImages_; }
    const QHash<QString, bool>& unreadFlags() const { return unreadFlags_; }
    const QString& latestSignature() const { return latestSignature_; }
    bool inFlight() const { return inFlight_; }
    // Batches run so far (for the page's tests).
    int batchesRun() const { return batchesRun_; }

private:
    struct Request {
        QList<domain::ActionEntity> batch;
        QSet<QString> retain;
        QString signature;
    };
    void enqueue(Request request);
    QCoro::Task<> run(Request request);

    Sources sources_;
    ListState list_;
    QHash<QString, QStringList> localImages_;
    QHash<QString, bool> unreadFlags_;
    QHash<QString, QString> imageFiles_;
    // Names whose download failed while the service was reachable: not asked again.
    QSet<QString> unavailable_;
    QHash<QString, bool> analysisPresence_;
    QHash<QString, bool> unreadCache_;
    QString latestSignature_;
    bool inFlight_ = false;
    std::optional<Request> queued_;
    bool deferredRebuild_ = false;
    int batchesRun_ = 0;
    OwnedTasks tasks_;
};

}  // namespace verdane
