/*
 * Builds a fixed-width navigation column: a coloured header with avatar and name, the menu entries
 * and a version footer. The constructor assembles it and then places it either in a glass surface
 * or on a plain background, depending on the theme. Taps handled here end in the one `open_`
 * callback with a route, so the drawer does no navigation itself. Hooks read from the optional
 * container can replace the avatar and add a widget beside the name.
 */
#include "features/main_scaffold/presentation/app_drawer.h"
#include "core/widgets/text/plain_text_label.h"
#include "features/main_scaffold/presentation/main_scaffold_hooks.h"
#include "features/main_scaffold/presentation/menu_entry_row.h"

#include "app_version.h"
#include "core/widgets/icons/verdane_glyph_icon.h"
#include "core/icons/verdane_icons.h"
#include "core/localization/app_inline_text.h"
#include "core/theme/app_theme.h"
#include "core/theme/app_theme_surface.h"
#include "core/theme/app_typography.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace verdane {
namespace {

// Neither liquid nor dark: the one case that gets pure white for the header text and the avatar
// disc.
bool classicLight(const AppTheme& theme) { return !theme.liquid() && !theme.dark(); }

QColor headerFill(const AppTheme& theme) {
    if (!theme.dark()) {
        return theme.scheme.primary;
    }
    // An invalid colour counts as unset here, so a dark scheme without a primaryContainer falls
    // back to primary.
    return theme.scheme.primaryContainer.isValid() ? theme.scheme.primaryContainer : theme.scheme.primary;
}

// Must stay in step with headerFill so that text and fill form a pair: white or onPrimary on
// primary in a light theme, onPrimaryContainer on primaryContainer in a dark one. The two
// functions each test their own colour, so a dark scheme has to set both container colours or
// neither.
QColor headerText(const AppTheme& theme) {
    if (classicLight(theme)) {
        return Qt::white;
    }
    if (theme.liquid() && !theme.dark()) {
        return theme.scheme.onPrimary;
    }
    return theme.scheme.onPrimaryContainer.isValid() ? theme.scheme.onPrimaryContainer : theme.scheme.onPrimary;
}

class HeaderSurface : public QWidget {
public:
    HeaderSurface() { setObjectName(QStringLiteral("drawer-header-surface")); }

protected:
    // The fill is worked out at each paint, so a changed theme shows at the next repaint with no
    // stored colour to update.
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), headerFill(*AppTheme::of(this))); }
};

// The avatar while no profile header is wired: a person glyph on a disc.
class AvatarDisc : public QWidget {
public:
    // `tap` must hold a function, since it is called without a test.
    explicit AvatarDisc(std::function<void()> tap) : tap_(std::move(tap)) {
        setObjectName(QStringLiteral("drawer-avatar"));
        setFixedSize(80, 80);
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const auto theme = AppTheme::of(this);
        p.setPen(Qt::NoPen);
        p.setBrush(classicLight(*theme) ? QColor(Qt::white) : theme->scheme.surface);
        p.drawEllipse(rect());
        paintVerdaneIcon(p, rect(), VerdaneIcon{personCodePoint}, 44, theme->scheme.primary);
    }
    void mouseReleaseEvent(QMouseEvent* event) override {
        // Acts on release and only within the widget, so a press that is dragged off the avatar
        // before letting go does nothing.
        if (rect().contains(event->position().toPoint())) {
            tap_();
        }
    }

private:
    std::function<void()> tap_;
};

}  // namespace

// `open` must hold a function, as the taps call it untested. `container` may be null, which gives
// the default header.
AppDrawer::AppDrawer(std::function<void(QString)> open, QString accountName, QWidget* parent,
                     ProviderContainer* container)
    : QWidget(parent), open_(std::move(open)), accountName_(std::move(accountName)), container_(container) {
    setObjectName(QStringLiteral("app-drawer"));
    setFixedWidth(304);
    setAutoFillBackground(false);
    const auto theme = AppTheme::of(parent);
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // Both builders look up theme and texts through parentWidget(), which works this early because
    // the QWidget base has already been given the parent.
    column->addWidget(buildHeader());
    // The stretch gives the entries all the spare height, which keeps the line and the footer at
    // the bottom.
    column->addWidget(buildEntries(), 1);
    auto* line = new QFrame;
    line->setFrameShape(QFrame::HLine);
    column->addWidget(line);
    auto* footer = new QLabel(footerText(QString::fromLatin1(kAppVersion)));
    footer->setObjectName(QStringLiteral("drawer-version-footer"));
    setAppTextStyle(footer, AppTextStyle::bodySmall);
    footer->setStyleSheet(QStringLiteral("color: %1; padding: 16px;")
                              .arg(appThemeSecondaryTextColor(parent, QColor(0x75, 0x75, 0x75)).name()));
    column->addWidget(footer);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    if (theme->liquid()) {
        auto* glass = new AppGlassSurface;
        glass->setObjectName(QStringLiteral("frosted-drawer-surface"));
        glass->setBorderRadius(AppCornerRadii::all(24));
        glass->setChild(content);
        // Replaces the zero margins set above. The right side stays at 0, so of the 304 pixels the
        // glass gets 296.
        layout->setContentsMargins(8, 8, 0, 8);
        layout->addWidget(glass);
    } else {
        // Lets this QWidget subclass paint a style sheet background. The selector below relies on
        // the object name set at the top and keeps the colour off the child widgets.
        setAttribute(Qt::WA_StyledBackground);
        setStyleSheet(QStringLiteral("#app-drawer { background: %1; }").arg(theme->scheme.surfaceContainerLow.name()));
        layout->addWidget(content);
    }
}

// "1.2.0" gives "Verdane App v1.2.0"; an empty version drops the "v" as well.
QString AppDrawer::footerText(const QString& version) {
    return version.isEmpty() ? QStringLiteral("Verdane App") : QStringLiteral("Verdane App v") + version;
}

QWidget* AppDrawer::buildHeader() {
    auto* header = new HeaderSurface;
    const auto theme = AppTheme::of(parentWidget());
    auto* column = new QVBoxLayout(header);
    column->setContentsMargins(16, 32, 16, 16);
    column->setSpacing(4);
    // Without a container a default-constructed header stands in. Its hooks have to be empty,
    // because a set hook would dereference the null `container_` below.
    const std::shared_ptr<DrawerProfileHeader> profile =
        container_ ? container_->read(drawerProfileHeaderProvider) : std::make_shared<DrawerProfileHeader>();
    QWidget* avatar = profile->avatar ? profile->avatar(*container_, [this] { open_(QStringLiteral("/profile")); }, header)
                                      : nullptr;
    // The disc appears both when no avatar hook is set and when the hook returns null. Either
    // avatar is given the same "/profile" action.
    column->addWidget(avatar ? avatar : new AvatarDisc([this] { open_(QStringLiteral("/profile")); }), 0,
                      Qt::AlignHCenter);
    auto* target = new QPushButton;
    target->setObjectName(QStringLiteral("drawer-profile-target"));
    target->setMinimumHeight(44);
    const QString name =
        accountName_.isEmpty() ? appInlineText(parentWidget(), "用户名", "用戶名", "Username") : accountName_;
    // The button has no text of its own, only a label laid out inside it, so assistive tools need
    // the name set here.
    target->setAccessibleName(name);
    auto* row = new QHBoxLayout(target);
    row->setContentsMargins(8, 0, 8, 0);
    auto* nameLabel = new PlainTextLabel(name);
    nameLabel->setObjectName(QStringLiteral("drawer-profile-name"));
    // Lets clicks on the name pass through to the button, whose clicked signal opens the profile.
    nameLabel->setAttribute(Qt::WA_TransparentForMouseEvents);
    setAppTextStyle(nameLabel, AppTextStyle::titleMedium, AppTextStyleChange{.weight = 600});
    nameLabel->setStyleSheet(QStringLiteral("color: %1;").arg(headerText(*theme).name()));
    nameLabel->setAlignment(Qt::AlignCenter);
    row->addWidget(nameLabel, 1);
    // The hook may return null, and the name then has the row to itself. Otherwise the extra
    // widget sits after the name, which keeps the remaining width through its stretch of 1.
    if (QWidget* extra = profile->name ? profile->name(*container_, header) : nullptr) {
        row->addWidget(extra);
    }
    connect(target, &QPushButton::clicked, this, [this] { open_(QStringLiteral("/profile")); });
    column->addWidget(target);
    return header;
}

// The rows capture `this` and call `open_` when tapped, so they must not outlive the drawer; being
// its descendants once the layout takes them in, they are destroyed with it.
QWidget* AppDrawer::buildEntries() {
    QWidget* context = parentWidget();
    auto* list = new QWidget;
    auto* layout = new QVBoxLayout(list);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* profile = menuEntryRow(appInlineText(context, "我的", "我的", "Profile"), {}, VerdaneIcon{personCodePoint},
                                 {}, [this] { open_(QStringLiteral("/profile")); });
    profile->setObjectName(QStringLiteral("drawer-profile-entry"));
    layout->addWidget(profile);
    layout->addWidget(menuEntryRow(appInlineText(context, "智能体中心", "智能體中心", "Agent Center"),
                                   appInlineText(context, "选择当前可用的聊天智能体", "選擇目前可用的聊天智能體",
                                                 "Select an available chat agent"),
                                   VerdaneIcon{smartToyCodePoint},
                                   appThemeAccentColor(context, AppTheme::of(context)->scheme.primary),
                                   [this] { open_(QStringLiteral("/agent-center")); }));
    auto* line = new QFrame;
    line->setFrameShape(QFrame::HLine);
    layout->addWidget(line);
    layout->addWidget(menuEntryRow(appInlineText(context, "设置", "設定", "Settings"), {},
                                   VerdaneIcon{settingsCodePoint}, {}, [this] { open_(QStringLiteral("/settings")); }));
    // Takes up the height left over, so the rows stay packed at the top instead of spreading out.
    layout->addStretch();
    return list;
}

}  // namespace verdane
