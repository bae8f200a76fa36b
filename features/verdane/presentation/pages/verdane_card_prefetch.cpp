#include "features/verdane/presentation/pages/verdane_card_prefetch.h"

#include "core/di/guard.h"

#include <algorithm>
#include <cmath>

namespace verdane {
namespace {

constexpr int prefetchNearMargin = 30;
constexpr int prefetchFarMargin = 90;
constexpr int prefetchImagesPerAction = 3;
constexpr int prefetchNamesPerBatch = 200;
constexpr int prefetchImageCacheLimit = 800;
constexpr int prefetchDownloadsPerBatch = 6;

QCoro::Task<std::vector<bool>> prefetchAll(std::function<QCoro::Task<bool>(QString)> ask, QStringList ids) {
    std::vector<QCoro::Task<bool>> asking;
    asking.reserve(ids.size());
    for (const QString& id : ids) {
        asking.push_back(ask(id));
    }
    std::vector<bool> answers;
    answers.reserve(asking.size());
    for (auto& task : asking) {
        const bool answer = co_await std::move(task);
        answers.push_back(answer);
    }
    co_return answers;
}

QCoro::Task<std::vector<std::optional<QString>>> prefetchDownloads(
    std::function<QCoro::Task<std::optional<QString>>(QString)> fetch, QStringList names) {
    std::vector<QCoro::Task<std::optional<QString>>> fetching;
    fetching.reserve(names.size());
    for (const QString& name : names) {
        fetching.push_back(fetch(name));
    }
    std::vector<std::optional<QString>> files;
    files.reserve(fetching.size());
    for (auto& task : fetching) {
        std::optional<QString> file = co_await std::move(task);
        files.push_back(std::move(file));
    }
    co_return files;
}

}  // namespace

std::optional<VerdaneActionWindow> verdaneActionWindow(int count, int margin, int columns,
                                                       std::optional<VerdaneListPosition> position) {
    if (count <= 0) {
        return std::nullopt;
    }
    const int last = count - 1;
    if (!position) {
        return VerdaneActionWindow{0, std::min(59, last), 0};
    }
    const auto clampIndex = [last](long long index) { return int(std::clamp<long long>(index, 0, last)); };
    const double offset = std::max(0.0, position->offset);
    const int first = clampIndex((long long)(std::floor(offset / verdanePrefetchRowHeight)) * columns);
    const long long visibleRows = (long long)std::ceil(position->viewport / verdanePrefetchRowHeight);
    const int end0 = clampIndex(first + columns * (visibleRows + 1) - 1);
    const int anchor = first - first % 8;
    return VerdaneActionWindow{clampIndex(anchor - margin), clampIndex((long long)end0 + margin), anchor};
}

QString verdanePrefetchSignature(int columns, const VerdaneActionWindow& near,
                                 const QList<domain::ActionEntity>& batch) {
    QStringList parts;
    parts.reserve(batch.size());
    for (const domain::ActionEntity& action : batch) {
        parts.append(action.id + QLatin1Char(':') + QString::number(action.imageNames.size()));
    }
    return QString::number(columns) + QLatin1Char(':') + QString::number(near.anchor) + QLatin1Char('-') +
           QString::number(near.start) + QLatin1Char('-') + QString::number(near.end) + QLatin1Char(':') +
           parts.join(QLatin1Char('|'));
}

VerdaneCardPrefetch::VerdaneCardPrefetch(Sources sources, ListState list, QObject* parent)
    : QObject(parent), sources_(std::move(sources)), list_(std::move(list)) {}

void VerdaneCardPrefetch::schedule(const QList<domain::ActionEntity>& actions) {
    if (actions.isEmpty()) {
        localImages_.clear();
        unreadFlags_.clear();
        imageFiles_.clear();
        unavailable_.clear();
        analysisPresence_.clear();
        unreadCache_.clear();
        latestSignature_.clear();
        return;
    }
    const int columns = list_.columns ? list_.columns() : 1;
    const auto position = list_.position ? list_.position() : std::nullopt;
    const auto near = verdaneActionWindow(int(actions.size()), prefetchNearMargin, columns, position);
    const auto far = verdaneActionWindow(int(actions.size()), prefetchFarMargin, columns, position).value_or(*near);
    Request next;
    next.batch = actions.mid(near->start, near->end - near->start + 1);
    for (int i = far.start; i <= far.end; ++i) {
        next.retain.insert(actions[i].id);
    }
    next.signature = verdanePrefetchSignature(columns, *near, next.batch);
    if (next.signature == latestSignature_) {
        return;
    }
    latestSignature_ = next.signature;
    enqueue(std::move(next));
}

void VerdaneCardPrefetch::forget(const domain::ActionEntity& action) {
    for (const QString& name : action.imageNames) {
        imageFiles_.remove(name);
        unavailable_.remove(name);
    }
    localImages_.remove(action.id);
    latestSignature_.clear();
}

bool VerdaneCardPrefetch::takeDeferredRebuild() { return std::exchange(deferredRebuild_, false); }

void VerdaneCardPrefetch::enqueue(Request request) {
    if (inFlight_) {
        queued_ = std::move(request);
        return;
    }
    tasks_.start(run(std::move(request)));
}

QCoro::Task<> VerdaneCardPrefetch::run(Request request) {
    if (inFlight_) {
        co_return;
    }
    const auto self = guardOf(this);
    inFlight_ = true;
    ++batchesRun_;
    const Sources sources = sources_;
    try {
        QStringList ids;
        QStringList names;
        for (const domain::ActionEntity& action : request.batch) {
            ids.append(action.id);
            int taken = 0;
            for (const QString& name : action.imageNames) {
                if (taken == prefetchImagesPerAction || names.size() >= prefetchNamesPerBatch) {
                    break;
                }
                ++taken;
                if (!name.isEmpty() && !names.contains(name)) {
                    names.append(name);
                }
            }
        }
        QHash<QString, QStringList> batchImages;
        for (const QString& id : ids) {
            batchImages.insert(id, {});
        }
        if (!names.isEmpty()) {
            QStringList missing;
            for (const QString& name : names) {
                if (!imageFiles_.contains(name)) {
                    missing.append(name);
                }
            }
            if (!missing.isEmpty() && sources.existingImageFiles) {
                auto looking = sources.existingImageFiles(missing);
                const QMap<QString, QString> files = co_await std::move(looking);
                if (!self) {
                    co_return;
                }
                for (const QString& name : missing) {
                    if (const auto found = files.constFind(name); found != files.constEnd()) {
                        imageFiles_.insert(name, *found);
                    } else {
                        imageFiles_.remove(name);
                    }
                }
            }
            QStringList downloads;
            for (const domain::ActionEntity& action : request.batch) {
                const QString first = action.imageNames.value(0);
                if (!first.isEmpty() && !imageFiles_.contains(first) && !unavailable_.contains(first) &&
                    !downloads.contains(first) && downloads.size() < prefetchDownloadsPerBatch) {
                    downloads.append(first);
                }
            }
            if (!downloads.isEmpty() && sources.imageFile && (!sources.online || sources.online())) {
                auto fetching = prefetchDownloads(sources.imageFile, downloads);
                const std::vector<std::optional<QString>> fetched = co_await std::move(fetching);
                if (!self) {
                    co_return;
                }
                // A failure because the service went away is tried again later.
                const bool reachable = !sources.online || sources.online();
                for (int i = 0; i < downloads.size(); ++i) {
                    if (fetched[size_t(i)]) {
                        imageFiles_.insert(downloads[i], *fetched[size_t(i)]);
                    } else if (reachable) {
                        unavailable_.insert(downloads[i]);
                    }
                }
            }
            // The shared cache is bounded by its size rather than by the window.
            const QHash<QString, QString> known = imageFiles_;
            if (imageFiles_.size() > prefetchImageCacheLimit) {
                imageFiles_.clear();
            }
            for (const domain::ActionEntity& action : request.batch) {
                QStringList files;
                for (const QString& name : action.imageNames) {
                    if (const auto file = known.constFind(name); file != known.constEnd()) {
                        files.append(*file);
                    }
                }
                batchImages.insert(action.id, files);
            }
        }
        QHash<QString, bool> batchUnread;
        for (const QString& id : ids) {
            batchUnread.insert(id, false);
        }
        if (sources.analysisEnabled && sources.analysisEnabled() && !ids.isEmpty()) {
            QStringList unchecked;
            for (const QString& id : ids) {
                if (!analysisPresence_.contains(id)) {
                    unchecked.append(id);
                }
            }
            if (!unchecked.isEmpty()) {
                auto checking = prefetchAll(sources.hasAnalysis, unchecked);
                const std::vector<bool> present = co_await std::move(checking);
                if (!self) {
                    co_return;
                }
                for (int i = 0; i < unchecked.size(); ++i) {
                    analysisPresence_.insert(unchecked[i], present[i]);
                }
            }
            QStringList uncached;
            for (const QString& id : ids) {
                if (analysisPresence_.value(id) && !unreadCache_.contains(id)) {
                    uncached.append(id);
                }
            }
            if (!uncached.isEmpty()) {
                auto reading = prefetchAll(sources.isUnread, uncached);
                const std::vector<bool> unread = co_await std::move(reading);
                if (!self) {
                    co_return;
                }
                for (int i = 0; i < uncached.size(); ++i) {
                    unreadCache_.insert(uncached[i], unread[i]);
                }
            }
            for (const QString& id : ids) {
                batchUnread.insert(id, analysisPresence_.value(id) && unreadCache_.value(id, false));
            }
        }
        if (request.signature == latestSignature_) {
            for (auto it = batchImages.cbegin(); it != batchImages.cend(); ++it) {
                localImages_.insert(it.key(), it.value());
            }
            for (auto it = batchUnread.cbegin(); it != batchUnread.cend(); ++it) {
                unreadFlags_.insert(it.key(), it.value());
            }
            const auto outside = [&request](auto& map) {
                for (auto it = map.begin(); it != map.end();) {
                    it = request.retain.contains(it.key()) ? std::next(it) : map.erase(it);
                }
            };
            outside(localImages_);
            outside(unreadFlags_);
            outside(analysisPresence_);
            outside(unreadCache_);
            if (list_.scrolling && list_.scrolling()) {
                deferredRebuild_ = true;
            } else if (list_.rebuild) {
                list_.rebuild();
            }
        }
    } catch (...) {
        // A failed batch applies nothing; the cards look their data up themselves.
        if (!self) {
            co_return;
        }
    }
    inFlight_ = false;
    std::optional<Request> next = std::exchange(queued_, std::nullopt);
    if (next && next->signature != request.signature) {
        enqueue(std::move(*next));
    }
}

}  // namespace verdane
