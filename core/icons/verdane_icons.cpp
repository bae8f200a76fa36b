#include "core/icons/verdane_icons.h"

#include "core/patterns/anchored_expression.h"

#include <QCache>
#include <QCoreApplication>
#include <QFontDatabase>
#include <QFuture>
#include <QHash>
#include <QHashFunctions>
#include <QImage>
#include <QMutex>
#include <QPaintEngine>
#include <QPainter>
#include <QPixmap>
#include <QRegularExpression>
#include <QtConcurrent/QtConcurrentRun>

#include <cmath>
#include <future>

#if __has_include(<dlfcn.h>)
#include <dlfcn.h>
#endif

// Resources of a static library are only registered when something asks for them.
static void registerIconResources() { Q_INIT_RESOURCE(verdane_assets); }

namespace verdane {

VerdaneIcon resolveVerdaneIcon(const std::optional<QString>& name) {
    static const QHash<QString, char32_t> byName = [] {
        QHash<QString, char32_t> map;
        for (const auto& [n, code] : verdaneIconTable()) {
            map.insert(QStringLiteral("material-symbols:") + QLatin1String(n), code);
        }
        return map;
    }();
    if (name) {
        if (auto it = byName.constFind(*name); it != byName.constEnd()) {
            return {*it};
        }
    }
    return {taskAltCodePoint};
}

std::optional<QColor> configuredIconColor(const std::optional<QString>& text) {
    static const QRegularExpression pattern = anchoredExpression(QStringLiteral("#[0-9A-Fa-f]{6}"));
    if (!text || !pattern.match(*text).hasMatch()) {
        return std::nullopt;
    }
    return QColor::fromRgb(text->mid(1).toUInt(nullptr, 16) | 0xFF000000u);
}

namespace {

QString registeredFamily(const QString& resource) {
    registerIconResources();
    const int id = QFontDatabase::addApplicationFont(resource);
    return QFontDatabase::applicationFontFamilies(id).value(0);
}

QFont sized(const QString& family, double pixelSize) {
    QFont font(family);
    font.setPixelSize(std::max(1, int(std::lround(pixelSize))));
    return font;
}

struct IconFamilies {
    QString symbols;
    QString assistant;
};

QMutex iconFamiliesMutex;
std::optional<QFuture<IconFamilies>> iconFamiliesLoad;
std::optional<std::shared_future<void>> configurationLoad;

// Registers both icon fonts, then fills the font database with the system's
// fonts: the largest costs of the first text the app shows. The registration
// reads the font configuration: one started before waits to be done first, as
// a second reader would read it again.
IconFamilies registerIconFamilies() {
    std::optional<std::shared_future<void>> configuration;
    {
        const QMutexLocker lock(&iconFamiliesMutex);
        configuration = configurationLoad;
    }
    if (configuration) {
        configuration->wait();
    }
    IconFamilies families{registeredFamily(QStringLiteral(":/fonts/MaterialSymbolsOutlined-Subset.ttf")),
                          registeredFamily(QStringLiteral(":/fonts/VerdaneAssistant.ttf"))};
    QFontDatabase::families();
    return families;
}

const IconFamilies& iconFamilies() {
    static const IconFamilies families = [] {
        std::optional<QFuture<IconFamilies>> started;
        {
            const QMutexLocker lock(&iconFamiliesMutex);
            started = iconFamiliesLoad;
        }
        return started ? started->result() : registerIconFamilies();
    }();
    return families;
}

}  // namespace

void startLoadingFontConfiguration() {
#if __has_include(<dlfcn.h>)
    // The font configuration belongs to the library Qt's font database reads
    // it with, when Qt uses one; without it there is nothing to load early.
    using Load = int (*)();
    const auto load = reinterpret_cast<Load>(dlsym(RTLD_DEFAULT, "FcInit"));
    if (load == nullptr) {
        return;
    }
    const QMutexLocker lock(&iconFamiliesMutex);
    if (!configurationLoad) {
        configurationLoad = std::async(std::launch::async, [load] { load(); }).share();
    }
#endif
}

void preloadVerdaneIconFonts() {
    const QMutexLocker lock(&iconFamiliesMutex);
    if (!iconFamiliesLoad) {
        iconFamiliesLoad = QtConcurrent::run(registerIconFamilies);
    }
}

QFont verdaneIconFont(double pixelSize) { return sized(iconFamilies().symbols, pixelSize); }

QFont verdaneIconFont(const VerdaneIcon& icon, double pixelSize) {
    if (icon.font == VerdaneIconFont::assistant) {
        return sized(iconFamilies().assistant, pixelSize);
    }
    return verdaneIconFont(pixelSize);
}

namespace {

void drawIconGlyph(QPainter& painter, const QRectF& box, const VerdaneIcon& icon, double size, const QColor& color) {
    painter.save();
    painter.setFont(verdaneIconFont(icon, size));
    painter.setPen(color);
    painter.drawText(box, Qt::AlignCenter, icon.text());
    painter.restore();
}

// What one glyph's picture depends on. The box's size places the glyph inside
// it; the part of a pixel the box starts at places it on the device, so a
// picture drawn at that part of a pixel holds the pixels the glyph would.
struct GlyphPictureKey {
    char32_t codePoint = 0;
    VerdaneIconFont font = VerdaneIconFont::materialSymbols;
    double size = 0;
    QRgb color = 0;
    double width = 0;
    double height = 0;
    double subpixelX = 0;
    double subpixelY = 0;
    bool operator==(const GlyphPictureKey&) const = default;
    friend size_t qHash(const GlyphPictureKey& key, size_t seed = 0) {
        return qHashMulti(seed, key.codePoint, int(key.font), key.size, key.color, key.width, key.height,
                          key.subpixelX, key.subpixelY);
    }
};

// A glyph drawn once into a picture, with the margin around its box where the
// glyph's ink may reach.
struct GlyphPicture {
    QPixmap pixmap;
    int margin = 0;
};

// The glyphs' pictures, their cost in KiB: the icons of many screens. Pictures
// belong to the application, so they go with it.
QCache<GlyphPictureKey, GlyphPicture>& glyphPictures() {
    static QCache<GlyphPictureKey, GlyphPicture> pictures = [] {
        qAddPostRoutine([] { glyphPictures().clear(); });
        return QCache<GlyphPictureKey, GlyphPicture>(4 * 1024);
    }();
    return pictures;
}

GlyphPicture drawnGlyph(const GlyphPictureKey& key, const VerdaneIcon& icon, const QColor& color) {
    GlyphPicture picture;
    picture.margin = int(std::ceil(key.size)) + 1;
    QImage image(int(std::ceil(key.width)) + 2 * picture.margin + 1, int(std::ceil(key.height)) + 2 * picture.margin + 1,
                 QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.translate(picture.margin + key.subpixelX, picture.margin + key.subpixelY);
    drawIconGlyph(painter, QRectF(0, 0, key.width, key.height), icon, key.size, color);
    painter.end();
    picture.pixmap = QPixmap::fromImage(std::move(image));
    return picture;
}

// A picture stands in for the glyph only where it lands pixel for pixel: an
// unscaled, unrotated raster device of one pixel a point, drawn over without
// opacity. Printers, pictures and vector files keep the glyph itself.
bool drawsPixelForPixel(QPainter& painter) {
    const QPaintEngine* engine = painter.paintEngine();
    return engine != nullptr && engine->type() == QPaintEngine::Raster &&
           painter.deviceTransform().type() <= QTransform::TxTranslate && painter.device() != nullptr &&
           painter.device()->devicePixelRatio() == 1 && painter.opacity() == 1 &&
           painter.compositionMode() == QPainter::CompositionMode_SourceOver &&
           painter.testRenderHint(QPainter::TextAntialiasing);
}

}  // namespace

void paintVerdaneIcon(QPainter& painter, const QRectF& box, const VerdaneIcon& icon, double size, const QColor& color) {
    if (!drawsPixelForPixel(painter)) {
        drawIconGlyph(painter, box, icon, size, color);
        return;
    }
    // Icons repeat on every row and screen: each glyph is shaped and drawn once
    // per colour, size and place within a pixel, then copied.
    const QPointF at = painter.deviceTransform().map(box.topLeft());
    const QPointF pixel(std::floor(at.x()), std::floor(at.y()));
    const QPointF subpixel = at - pixel;
    const GlyphPictureKey key{icon.codePoint, icon.font,    size,          color.rgba(),
                              box.width(),    box.height(), subpixel.x(), subpixel.y()};
    GlyphPicture picture;
    if (const GlyphPicture* kept = glyphPictures().object(key)) {
        picture = *kept;
    } else {
        picture = drawnGlyph(key, icon, color);
        const qint64 kib = qint64(picture.pixmap.width()) * picture.pixmap.height() * 4 / 1024;
        glyphPictures().insert(key, new GlyphPicture(picture), std::max<qint64>(1, kib));
    }
    // The painter only moves: the picture's corner goes to the whole pixel the box starts in.
    painter.drawPixmap(box.topLeft() - subpixel - QPointF(picture.margin, picture.margin), picture.pixmap);
}

}  // namespace verdane
