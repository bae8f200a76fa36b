/*
 * Builds the side panel once, in the constructor: the height available and the number of main
 * entries pick one of three arrangements, and its widgets are laid out there. The two plain ones
 * fill classicButtons_ through classicButton; the liquid one leaves it empty and hands the entries
 * to liquidItems_. Later only the selection changes in place, through setSelectedIds, which serves
 * both. A new height or new entries need a new panel.
 */
#include "features/main_scaffold/presentation/expanded_side_navigation.h"

#include "core/theme/app_theme.h"
#include "core/theme/app_theme_surface.h"
#include "core/widgets/icons/verdane_app_icon.h"
#include "features/main_scaffold/presentation/side_navigation_button.h"
#include "features/main_scaffold/presentation/side_navigation_items.h"

#include <QFrame>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

namespace verdane {
namespace {

// Below this height the brand entry is left out, even where the entries fit.
constexpr int brandMinimumHeight = 620;

QFrame* divider(int height) {
    auto* line = new QFrame;
    line->setFrameShape(QFrame::HLine);
    line->setFixedHeight(height);
    return line;
}

QScrollArea* scrolling(QWidget* content, const char* key) {
    auto* scroll = new QScrollArea;
    scroll->setObjectName(QString::fromLatin1(key));
    scroll->setFrameShape(QFrame::NoFrame);
    // Lets the content grow to the viewport, so its trailing stretch takes the spare height and
    // the buttons stay at the top.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(content);
    return scroll;
}

// The classic frame: the low container colour.
class ClassicFrame : public QWidget {
public:
    // The liquid panel carries the same name on itself, so one lookup finds the navigation in any
    // arrangement.
    ClassicFrame() { setObjectName(QStringLiteral("expanded-side-navigation")); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter(this).fillRect(rect(), AppTheme::of(this)->scheme.surfaceContainerLow);
    }
};

}  // namespace

// Height the main entries must have: 5 narrow ones need 5 * 76 + 9 = 389, or 429 with liquid;
// wide, 309 and 349. Secondary entries and the brand entry are not counted.
int ExpandedSideNavigation::neededHeight(int mainEntries, bool wide, bool liquid) {
    return mainEntries * (wide ? 60 : 76) + 9 + (liquid ? 40 : 0);
}

ExpandedSideNavigation::ExpandedSideNavigation(ExpandedSideNavigationOptions options, QWidget* parent)
    : QWidget(parent), options_(std::move(options)) {
    // The window's height decides the arrangement; the entries never hold it up.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Ignored);
    // A height equal to the need still fits. A liquid panel that does not fit falls back to the
    // plain scrolling list, not to the fixed classic column.
    const bool fits =
        options_.availableHeight >= neededHeight(int(options_.mainItems.size()), options_.wide, options_.liquid);
    arrangement_ = !fits             ? Arrangement::scrollingFallback
                   : options_.liquid ? Arrangement::liquid
                                     : Arrangement::classic;
    const bool brand = fits && options_.availableHeight >= brandMinimumHeight;
    const int width = panelWidth(options_.wide);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);

    if (arrangement_ == Arrangement::liquid) {
        setObjectName(QStringLiteral("expanded-side-navigation"));
        outer->setContentsMargins(8, 8, 8, 8);
        auto* glass = new AppGlassSurface;
        glass->setObjectName(QStringLiteral("liquid-glass-side-navigation"));
        glass->setBorderRadius(AppCornerRadii::all(28));
        glass->setPadding(QMargins(12, 12, 12, 12));
        glass->setFixedWidth(width);
        auto* content = new QWidget;
        auto* column = new QVBoxLayout(content);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        if (brand) {
            column->addWidget(brandEntry(), 0, Qt::AlignHCenter);
            column->addSpacing(4);
        }
        liquidItems_ = new SideNavigationItems(options_.wide, options_.mainItems, options_.secondaryItems);
        column->addWidget(liquidItems_, 1);
        glass->setChild(content);
        outer->addWidget(glass);
        // The margin of 8 on each side comes on top of the panel: narrow, 88 + 16 = 104.
        setFixedWidth(width + 16);
        return;
    }

    auto* frame = new ClassicFrame;
    frame->setFixedWidth(width);
    auto* column = new QVBoxLayout(frame);
    column->setContentsMargins(12, 12, 12, 0);
    column->setSpacing(0);
    if (arrangement_ == Arrangement::scrollingFallback) {
        QList<SideNavigationItem> all = options_.mainItems;
        auto* list = new QWidget;
        auto* listLayout = new QVBoxLayout(list);
        listLayout->setContentsMargins(0, 0, 0, 0);
        listLayout->setSpacing(0);
        for (const SideNavigationItem& item : options_.mainItems) {
            listLayout->addWidget(classicButton(item), 0, Qt::AlignHCenter);
            listLayout->addSpacing(4);
        }
        listLayout->addWidget(divider(9));
        for (const SideNavigationItem& item : options_.secondaryItems) {
            listLayout->addWidget(classicButton(item), 0, Qt::AlignHCenter);
            listLayout->addSpacing(4);
        }
        listLayout->addStretch();
        column->addWidget(scrolling(list, "expanded-scrollable-all-menu"), 1);
    } else {
        if (brand) {
            column->addWidget(brandEntry(), 0, Qt::AlignHCenter);
            column->addSpacing(8);
        }
        // Main entries stay in view and only the secondary ones scroll, so the height test need
        // cover just the main ones.
        auto* fixed = classicColumn(options_.mainItems);
        fixed->setObjectName(QStringLiteral("expanded-fixed-main-menu"));
        column->addWidget(fixed);
        column->addWidget(divider(1));
        column->addSpacing(4);
        auto* list = classicColumn(options_.secondaryItems);
        static_cast<QVBoxLayout*>(list->layout())->addSpacing(16);
        static_cast<QVBoxLayout*>(list->layout())->addStretch();
        column->addWidget(scrolling(list, "expanded-scrollable-feature-menu"), 1);
    }
    outer->addWidget(frame);
    setFixedWidth(width);
}

QWidget* ExpandedSideNavigation::classicColumn(const QList<SideNavigationItem>& items) {
    auto* column = new QWidget;
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    for (const SideNavigationItem& item : items) {
        layout->addWidget(classicButton(item), 0, Qt::AlignHCenter);
        layout->addSpacing(4);
    }
    return column;
}

// Files the button under its id for setSelectedIds. Ids must differ, or a later button replaces an
// earlier one there and the earlier keeps its old mark.
SideNavigationButton* ExpandedSideNavigation::classicButton(const SideNavigationItem& item) {
    auto* button = new SideNavigationButton(options_.wide, item.icon, nullptr, item.label, item.selected, {});
    button->setObjectName(item.key);
    // onTap is copied, so the button does not depend on the item it was built from. It must be
    // set, as calling an empty std::function throws.
    connect(button, &QAbstractButton::clicked, this, [onTap = item.onTap] { onTap(); });
    classicButtons_.insert(item.id, button);
    return button;
}

// Built as not selected and kept out of classicButtons_, so setSelectedIds does not touch it.
// Storing brand_ is what makes hasBrandEntry true.
SideNavigationButton* ExpandedSideNavigation::brandEntry() {
    SideNavigationButtonStyle style;
    style.emphasized = true;
    brand_ =
        new SideNavigationButton(options_.wide, {}, new VerdaneAppIcon(24), QStringLiteral("Verdane"), false, style);
    brand_->setObjectName(QStringLiteral("expanded-brand-entry"));
    connect(brand_, &QAbstractButton::clicked, this, [this] {
        if (options_.onBrandTap) {
            options_.onBrandTap();
        }
    });
    return brand_;
}

// The set is complete, not a change: an entry whose id is missing from it loses its mark.
void ExpandedSideNavigation::setSelectedIds(const QSet<QString>& selected) {
    for (auto it = classicButtons_.begin(); it != classicButtons_.end(); ++it) {
        it.value()->setSelected(selected.contains(it.key()));
    }
    if (liquidItems_) {
        liquidItems_->setSelectedIds(selected);
    }
}

}  // namespace verdane
