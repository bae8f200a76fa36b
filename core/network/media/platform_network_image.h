#pragma once
// An image that a view loads straight from a URL through the network-image
// cache, decoded off the UI thread at the size the view asks for.
#include <QCoroTask>
#include <QImage>
#include <QString>

#include <optional>

namespace verdane {

class NetworkImageCache;

struct NetworkImageSource {
    QString url;
    std::optional<int> width;
    std::optional<int> height;

    // Throws when the URL is refused, the answer is unusable or the bytes do not decode.
    QCoro::Task<QImage> load(NetworkImageCache& cache) const;
};

NetworkImageSource platformNetworkImage(QString url, std::optional<int> width = std::nullopt,
                                        std::optional<int> height = std::nullopt);

}  // namespace verdane
