#include "core/icons/verdane_icons.h"

#include "core/utils/patterns/anchored_expression.h"

#include <QFontDatabase>
#include <QHash>
#include <QPainter>
#include <QRegularExpression>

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

}  // namespace

QFont verdaneIconFont(double pixelSize) {
    static const QString family = registeredFamily(QStringLiteral(":/fonts/MaterialSymbolsOutlined.ttf"));
    return sized(family, pixelSize);
}

QFont verdaneIconFont(const VerdaneIcon& icon, double pixelSize) {
    if (icon.font == VerdaneIconFont::assistant) {
        static const QString family = registeredFamily(QStringLiteral(":/fonts/VerdaneAssistant.ttf"));
        return sized(family, pixelSize);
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
