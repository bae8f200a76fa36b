#include "core/icons/verdane_icons.h"

#include "core/patterns/anchored_expression.h"

#include <QFontDatabase>
#include <QFuture>
#include <QHash>
#include <QMutex>
#include <QPainter>
#include <QRegularExpression>
#include <QtConcurrent/QtConcurrentRun>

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

void paintVerdaneIcon(QPainter& painter, const QRectF& box, const VerdaneIcon& icon, double size, const QColor& color) {
    painter.save();
    painter.setFont(verdaneIconFont(icon, size));
    painter.setPen(color);
    painter.drawText(box, Qt::AlignCenter, icon.text());
    painter.restore();
}

}  // namespace verdane
