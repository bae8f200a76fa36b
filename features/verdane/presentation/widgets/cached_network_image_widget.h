#pragma once
// A stored action image shown by its object name: the small thumbnail, which
// prefers the on-disk image cache, falls back to the signed URL and then
// fills the disk cache in the background; and the full-screen viewer, which
// zooms between its fitted size and 4x and closes on a tap.
#include "features/verdane/presentation/widgets/action_image_viewer_page.h"

#include <QCoroTask>
#include <QImage>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

namespace verdane {

class ProviderContainer;

// Where an image can be had: a local file, or a URL text (either may be absent).
struct CachedImageData {
    std::optional<QString> file;
    std::optional<QString> url;
};

// The file from the disk cache (downloading into it), else the signed URL.
// With `backgroundDownload`, a URL answer starts one more disk-cache fill.
QCoro::Task<CachedImageData> lookupCachedImage(ProviderContainer& container, QString imageName,
                                               bool backgroundDownload);

class CachedNetworkImageWidget : public QWidget {
    Q_OBJECT
public:
    enum class Shown { placeholder, image, error };

    struct Params {
        QString imageName;
        QSize size{90, 90};
        double radius = 8;
        std::function<void()> onTap;
    };
    CachedNetworkImageWidget(ProviderContainer& container, Params params, QWidget* parent = nullptr);
    // A new name starts a new lookup; the same name keeps the one it has.
    void setImageName(const QString& imageName);
    Shown shown() const { return shown_; }
    int lookups() const { return lookups_; }

Q_SIGNALS:
    void settled();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QCoro::Task<> load(quint64 generation, QString imageName);
    void show(Shown shown, QImage image = {});

    ProviderContainer& container_;
    Params params_;
    Shown shown_ = Shown::placeholder;
    QImage image_;
    quint64 generation_ = 0;
    int lookups_ = 0;
    QWidget* spinner_ = nullptr;
};

class FullScreenCachedImageViewer : public ActionImageViewerPage {
    Q_OBJECT
public:
    FullScreenCachedImageViewer(ProviderContainer& container, QString imageName, QWidget* parent = nullptr);

Q_SIGNALS:
    void settled();

protected:
    void changeEvent(QEvent* event) override;

private:
    QCoro::Task<> load();
    ProviderContainer& container_;
    QString imageName_;
};

// Shows the viewer for `imageName` over `context`'s window until it closes.
QCoro::Task<> showFullScreenCachedImage(QWidget* context, ProviderContainer& container, QString imageName);

}  // namespace verdane
