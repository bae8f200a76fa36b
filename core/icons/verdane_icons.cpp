#include "core/icons/verdane_icons.h"

#include <QFontDatabase>
#include <QHash>
#include <QRegularExpression>

// Resources of a static library are only registered when something asks for them.
static void registerIconResources() {
    Q_INIT_RESOURCE(verdane_assets);
}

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
    static const QRegularExpression pattern(QStringLiteral("^#[0-9A-Fa-f]{6}$"));
    if (!text || !pattern.match(*text).hasMatch()) {
        return std::nullopt;
    }
    return QColor::fromRgb(text->mid(1).toUInt(nullptr, 16) | 0xFF000000u);
}

QFont verdaneIconFont(double pixelSize) {
    static const QString family = [] {
        registerIconResources();
        const int id = QFontDatabase::addApplicationFont(QStringLiteral(":/fonts/MaterialSymbolsOutlined.ttf"));
        return QFontDatabase::applicationFontFamilies(id).value(0);
    }();
    QFont font(family);
    font.setPixelSize(std::max(1, int(std::lround(pixelSize))));
    return font;
}

}  // namespace verdane
