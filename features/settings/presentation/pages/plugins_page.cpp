/*
 * Lists plugins with a switch each, in one of two forms fixed at construction by
 * integratedIntelligence_: rows that open a settings page, or cards for agent plugins. watch()
 * subscribes to the data behind the list, and a notification schedules a rebuild. buildBody()
 * filters the plugins through listedPlugins(), holds back the switches until their values are
 * known and then uses buildSettingsRow() or buildAgentCard(). A flipped switch runs changeSwitch()
 * in tasks_, which stores the value, reports a failure and schedules a rebuild.
 */
#include "features/settings/presentation/pages/plugins_page.h"

#include "core/di/provider.h"
#include "core/localization/app_inline_text.h"
#include "core/localization/topic_texts.h"
#include "core/theme/app_label_color.h"
#include "core/theme/app_theme.h"
#include "core/theme/app_typography.h"
#include "core/widgets/controls/app_adaptive_controls.h"
#include "core/widgets/controls/app_switch.h"
#include "core/widgets/icons/animated_assistant_icon.h"
#include "core/widgets/icons/verdane_glyph_icon.h"
#include "core/widgets/paged_list/quiet_read_placeholder.h"
#include "features/agent_center/presentation/agent_plugin.h"
#include "features/plugins/application/plugin_providers.h"
#include "features/settings/application/plugin_agent_lookup.h"
#include "features/settings/application/settings_hooks.h"
#include "features/settings/presentation/settings_navigation.h"
#include "features/settings/presentation/widgets/settings_switch_tile.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace verdane {
namespace {

constexpr VerdaneIcon recordVoiceOverIcon{0xE91F};
constexpr VerdaneIcon eventNoteIcon{0xE616};
constexpr VerdaneIcon coffeeCupIcon{0xEFEF};
constexpr VerdaneIcon favoriteIcon{0xE87E};

// The single-action analysis without an agent icon: a filled chat bubble with a small white heart on it.
class HeartBubble : public QWidget {
public:
    // The size is fixed because paintEvent() draws with absolute coordinates meant for a 24 by 24
    // square.
    explicit HeartBubble(QColor accent) : accent_(accent) { setFixedSize(24, 24); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath bubble;
        // The body reaches from 2 to 22 across and from 2 to 18 down, which puts its centre at
        // (12, 10), the point from which the heart's position is worked out.
        bubble.addRoundedRect(QRectF(2, 2, 20, 16), 4, 4);
        QPainterPath tail;
        // The tail starts at 17, one unit above the body's lower edge at 18, so the two shapes
        // overlap and no gap shows between them.
        tail.moveTo(5, 17);
        tail.lineTo(5, 22);
        tail.lineTo(10, 17);
        tail.closeSubpath();
        // Uniting the paths fills the overlap once; with a translucent accent, two separate fills
        // would leave a darker strip there.
        p.fillPath(bubble.united(tail), accent_);
        // Centred on the bubble, raised by 1.2.
        paintVerdaneIcon(p, QRectF(12 - 5.25, 10 - 1.2 - 5.25 + 1, 10.5, 10.5), favoriteIcon, 10.5, Qt::white);
    }

private:
    QColor accent_;
};

QString pick(const QWidget* context, const char* simplified, const char* traditional, const char* english) {
    return appInlineText(context, simplified, traditional, english);
}

}  // namespace

QString localizedPluginName(const QWidget* context, const AppPlugin& plugin) {
    const QString id = plugin.id();
    if (id == plugin_ids::singleActionAnalysis) {
        return pick(context, "vudo家", "vada家", "Rejoicing Companion");
    }
    if (id == plugin_ids::dailySummary) {
        return pick(context, "zavo", "zavo", "Zozuvu Dizedidide");
    }
    if (id == plugin_ids::actionRecordDraft) {
        return pick(context, "行为记录助手", "行為記錄助手", "Action Record Assistant");
    }
    // Other plugins keep the name they carry themselves, in whatever language that is.
    return plugin.name();
}

QString localizedPluginDescription(const QWidget* context, const AppPlugin& plugin) {
    const QString id = plugin.id();
    if (id == plugin_ids::singleActionAnalysis) {
        return pick(context, "使用AI智能体分析朋友的单个行为，流式返回真诚温暖的感恩与随喜回复",
                    "使用AI智能體分析朋友的單個行為，串流返回真誠溫暖的感恩與隨喜回覆",
                    "Use an AI agent to analyze a friend's single action and stream a sincere, warm gratitude and "
                    "rejoicing response.");
    }
    if (id == plugin_ids::dailySummary) {
        return pick(context, "使用AI智能体总结分析您今天的所有行为记录，提供深度洞察和践行建议",
                    "使用AI智能體總結分析您今天的所有行為記錄，提供深度洞察和踐行建議",
                    "Use an AI agent to summarize and analyze today's action records with deeper insights and "
                    "practice suggestions.");
    }
    if (id == plugin_ids::actionRecordDraft) {
        return pick(context, "通过用户的一句话（输入的“行为内容”），一键补全需要填写的信息",
                    "透過使用者的一句話（輸入的「行為內容」），一鍵補全需要填寫的資訊",
                    "Complete action record fields from a single sentence entered as the action content.");
    }
    // This fallback may be empty, and buildAgentCard() then leaves out the description together
    // with its gap.
    return plugin.description();
}

PluginsPage::PluginsPage(ProviderContainer& container, bool integratedIntelligence, QWidget* parent)
    : SettingsPageFrame(parent), container_(container), integratedIntelligence_(integratedIntelligence) {
    setObjectName(integratedIntelligence ? QStringLiteral("integrated-intelligence-page")
                                         : QStringLiteral("plugins-page"));
    // Needs integratedIntelligence_, which the initializer list has already set: the flag decides
    // which plugins are listed and whether the agent lookup is followed.
    watch();
    buildNow();
}

// Defined here, where ProviderSubscription is complete, because watched_ has to delete its
// subscriptions and the header only forward-declares their type.
PluginsPage::~PluginsPage() = default;

// Adds to watched_ without clearing it, so it is to be called once per page; a second call would
// double the subscriptions.
void PluginsPage::watch() {
    auto follow = [this] { scheduleRebuild(); };
    watched_.push_back(std::make_unique<ProviderSubscription>(container_.listen(appPluginsProvider, follow)));
    watched_.push_back(std::make_unique<ProviderSubscription>(container_.listen(pluginControllerProvider, follow)));
    for (const auto& plugin : listedPlugins()) {
        // Practice plugins have no saving flag to follow here. buildSettingsRow() applies the same
        // test before it reads pluginSavingProvider, and the two must stay in step, or a row would
        // depend on a flag whose changes do not rebuild the page.
        if (!isPracticePluginId(plugin->id())) {
            watched_.push_back(
                std::make_unique<ProviderSubscription>(container_.listen(pluginSavingProvider(plugin->id()), follow)));
        }
    }
    const auto lookup = container_.read(pluginAgentLookupProvider);
    // The listen function may be unset and is tested before the call. The agent form alone needs
    // it, since only the cards and their icons draw on the lookup.
    if (integratedIntelligence_ && lookup->listen) {
        watched_.push_back(std::make_unique<ProviderSubscription>(lookup->listen(follow)));
    }
}

QString PluginsPage::title() const {
    return integratedIntelligence_ ? appFeatureText(this, QStringLiteral("集成智能"))
                                   : pick(this, "插件管理", "插件管理", "Plugin Management");
}

AppPluginList PluginsPage::listedPlugins() const {
    AppPluginList listed;
    for (const auto& plugin : *container_.read(appPluginsProvider)) {
        // Agent plugins are recognised by their type and the managed ones by their id, so a new
        // AgentPlugin in the registry appears among the cards without a change here, whereas a new
        // managed plugin must be added to the test below.
        const bool agent = dynamic_cast<const AgentPlugin*>(plugin.get()) != nullptr;
        const bool managed = plugin->id() == plugin_ids::readAloud || plugin->id() == plugin_ids::sixTimesBook;
        // Picks one of the two tests by the form of the page. A plugin that meets neither is
        // listed in neither form.
        if (integratedIntelligence_ ? agent : managed) {
            listed.push_back(plugin);
        }
    }
    return listed;
}

void PluginsPage::buildBody(QVBoxLayout* column) {
    const AppPluginList plugins = listedPlugins();
    const PluginSwitches switches = container_.read(pluginControllerProvider)->state();
    // True once each listed plugin has an entry in switches. With two plugins listed and one entry
    // present it is false, and the placeholder is shown instead of a switch in a guessed position.
    // For an empty list all_of gives true, which lets the code go on to the message below.
    const bool loaded = std::all_of(plugins.begin(), plugins.end(),
                                    [&](const auto& plugin) { return switches.contains(plugin->id()); });
    if (!loaded) {
        auto* placeholder = new QuietReadPlaceholder;
        placeholder->setObjectName(QStringLiteral("plugins-loading-placeholder"));
        placeholder->setAlignment(Qt::AlignCenter);
        column->addStretch(1);
        column->addWidget(placeholder);
        column->addStretch(1);
        return;
    }
    // Must come after the loading check, which an empty list passes; otherwise the page would end
    // with no content in the settings form.
    if (plugins.empty()) {
        auto* none = new QLabel(pick(this, "暂无可用插件", "暫無可用插件", "No plugins available"));
        none->setObjectName(QStringLiteral("plugins-empty"));
        none->setAlignment(Qt::AlignCenter);
        column->addStretch(1);
        column->addWidget(none);
        column->addStretch(1);
        return;
    }
    for (const auto& plugin : plugins) {
        // One row stands for two practice switches and shows on when either is set: sixTimesBook
        // off and customPractice on gives on. Other plugins show their own entry.
        const bool on = plugin->id() == plugin_ids::sixTimesBook
                            ? switches.value(plugin_ids::sixTimesBook) || switches.value(plugin_ids::customPractice)
                            : switches.value(plugin->id(), plugin->isEnabled());
        column->addWidget(integratedIntelligence_ ? buildAgentCard(*plugin, on) : buildSettingsRow(*plugin, on));
        column->addSpacing(12);
    }
    if (integratedIntelligence_) {
        column->addWidget(buildAnalysisPreferenceRow());
    }
}

// Knows two looks, read-aloud and practice, and treats every id other than readAloud as practice.
// That holds because listedPlugins() lets just these two ids into the settings form.
QWidget* PluginsPage::buildSettingsRow(const AppPlugin& plugin, bool on) {
    const QString id = plugin.id();
    const bool readAloud = id == plugin_ids::readAloud;
    // The practice test comes first, so the saving provider is not read for those ids; their
    // saving value is false and their switch keeps its handler.
    const bool saving = !isPracticePluginId(id) && container_.read(pluginSavingProvider(id))->state();
    const AppLocalizations texts = AppLocalizations::of(this);
    ProviderContainer* container = &container_;
    const QPointer<QWidget> self(this);
    // onOpen keeps this reference after the method returns, so both providers must outlive the
    // row. Both operands also need to be lvalues of this one type, as a conversion would produce a
    // temporary that dies here.
    const Provider<SettingsPageBuilder>& page = readAloud ? readAloudSettingsPageProvider : practiceCalendarPageProvider;
    auto* row = new SettingsSwitchTile(
        {.title =
             readAloud ? readAloudText(texts, QStringLiteral("title")) : pick(this, "ziz", "duz", "Var-iruzu Rido"),
         .subtitle = readAloud ? readAloudText(texts, QStringLiteral("pluginHint"))
                               : pick(this, "统一安排时间，交替践行多个计划。首页开关不影响计划与提醒。",
                                      "統一安排時間，交替踐行多個計劃。首頁開關不影響計劃與提醒。",
                                      "Arrange times for multiple plans. Hiding the home card does not stop plans or "
                                      "reminders."),
         .icon = readAloud ? recordVoiceOverIcon : eventNoteIcon,
         .on = on,
         .onChanged = saving ? std::function<void(bool)>() : std::function<void(bool)>([this, id](bool enabled) {
             // Works with a copied id, because the plugin reference is only known to be valid
             // during the build.
             tasks_.start(changeSwitch(id, enabled));
         }),
         .key = readAloud ? QStringLiteral("read-aloud-plugin-switch") : QStringLiteral("practice-plugin-switch"),
         .onOpen = [self, container, &page] {
             if (self) {
                 pushSettingsPage(self, *container, *container->read(page));
             }
         }});
    row->setObjectName(readAloud ? QStringLiteral("read-aloud-plugin-entry") : QStringLiteral("practice-plugin-entry"));
    return settingsPanel({row}, 20);
}

// Lays out a card as icon, texts and switch from left to right; the texts take the spare width.
// The card is built anew on each rebuild, so the saving flag and the switch position are read here
// once and not updated in place.
QWidget* PluginsPage::buildAgentCard(const AppPlugin& plugin, bool on) {
    const QString id = plugin.id();
    const auto lookup = container_.read(pluginAgentLookupProvider);
    const bool saving = container_.read(pluginSavingProvider(id))->state();

    auto* card = new QWidget;
    auto* row = new QHBoxLayout(card);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addWidget(buildIconBox(plugin), 0, Qt::AlignTop);
    row->addSpacing(16);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(0);
    auto* name = new QLabel(localizedPluginName(this, plugin));
    name->setObjectName(QStringLiteral("plugin-name"));
    name->setWordWrap(true);
    setAppTextStyle(name, AppTextStyle::titleMedium, {.weight = 700});
    texts->addWidget(name);
    const QString description = localizedPluginDescription(this, plugin);
    if (!description.isEmpty()) {
        texts->addSpacing(4);
        auto* label = new QLabel(description);
        label->setObjectName(QStringLiteral("plugin-description"));
        label->setWordWrap(true);
        setAppTextStyle(label, AppTextStyle::bodySmall);
        setAppSecondaryText(label);
        texts->addWidget(label);
    }
    // Requirements need both an agent code for the plugin and an available lookup. The lookup may
    // still return null, and then the gap is left out along with the widget.
    if (const std::optional<QString> code = agentCodeForPlugin(id); code && lookup->available()) {
        if (QWidget* requirements = lookup->requirements(*code, this)) {
            texts->addSpacing(8);
            texts->addWidget(requirements);
        }
    }
    texts->addSpacing(4);
    auto* version = new QLabel(QStringLiteral("v") + plugin.version());
    version->setObjectName(QStringLiteral("plugin-version"));
    setAppTextStyle(version, AppTextStyle::bodySmall, {.size = 11});
    setAppSecondaryText(version);
    texts->addWidget(version);
    row->addLayout(texts, 1);
    row->addSpacing(8);
    auto* toggle = new AppSwitch;
    toggle->setObjectName(QStringLiteral("plugin-switch-") + id);
    // The visible name is a separate label, so the switch needs the name itself for screen
    // readers.
    toggle->setAccessibleName(localizedPluginName(this, plugin));
    toggle->setChecked(on);
    // Blocks a second change while the first is being stored. watch() follows the same flag, so
    // the card is rebuilt when it changes.
    toggle->setEnabled(!saving);
    connect(toggle, &AppSwitch::changeRequested, this,
            [this, id](bool enabled) { tasks_.start(changeSwitch(id, enabled)); });
    row->addWidget(toggle, 0, Qt::AlignVCenter);

    auto* panel = new AppAdaptiveContentPanel(card, {.padding = QMargins(16, 16, 16, 16), .radii = AppCornerRadii::all(20)});
    panel->setObjectName(QStringLiteral("plugin-card-") + id);
    return panel;
}

QWidget* PluginsPage::buildIconBox(const AppPlugin& plugin) {
    const QColor accent = appThemeAccentColor(this, AppTheme::of(this)->scheme.primary);
    const auto lookup = container_.read(pluginAgentLookupProvider);
    const std::optional<QString> code = agentCodeForPlugin(plugin.id());
    // Stays empty when the plugin has no agent code or the lookup offers no loadedIcon function;
    // pluginIconChoice() has to cope with that.
    const std::optional<PluginAgentIcon> agent =
        code && lookup->loadedIcon ? lookup->loadedIcon(*code) : std::optional<PluginAgentIcon>();
    // The agentEmoji and agentIcon cases dereference agent without a test, so pluginIconChoice()
    // may return these kinds only when an agent icon was passed in.
    const PluginIconChoice choice = pluginIconChoice(plugin.id(), agent);
    QWidget* icon = nullptr;
    switch (choice.kind) {
        case PluginIconChoice::Kind::agentEmoji:
            // An emoji is requested without a colour, whereas agentIcon below passes the accent.
            icon = lookup->iconView(*agent, 24, std::nullopt);
            break;
        case PluginIconChoice::Kind::assistantGlyph:
            icon = new AnimatedAssistantIcon(plugin.icon(), 24);
            break;
        case PluginIconChoice::Kind::dailySummaryGlyph:
            icon = new AnimatedAssistantIcon(resolveVerdaneIcon(choice.iconName), 24);
            break;
        case PluginIconChoice::Kind::pluginGlyph:
            if (plugin.id() == plugin_ids::singleActionAnalysis) {
                icon = new HeartBubble(accent);
            } else {
                auto* glyph = new QLabel;
                glyph->setPixmap(verdaneGlyphIcon(plugin.icon().codePoint, accent, 24).pixmap(24));
                icon = glyph;
            }
            break;
        case PluginIconChoice::Kind::agentIcon:
            icon = lookup->iconView(*agent, 24, accent);
            break;
    }
    // Relies on the switch having set icon. A new Kind needs its own case above, or this line
    // would dereference null.
    icon->setObjectName(QStringLiteral("plugin-icon"));
    auto* box = new QWidget;
    box->setObjectName(QStringLiteral("plugin-icon-box"));
    box->setFixedSize(48, 48);
    box->setAttribute(Qt::WA_StyledBackground);
    // The id selector keeps the background off the icon inside the box. HexArgb is needed because
    // the plain colour name has no alpha part: an alpha of 0.10 is about 1a in hex, and without it
    // the box would be filled with the solid accent.
    box->setStyleSheet(QStringLiteral("#plugin-icon-box { background: %1; border-radius: 8px; }")
                           .arg(withAlpha(accent, 0.10).name(QColor::HexArgb)));
    auto* centre = new QHBoxLayout(box);
    centre->setContentsMargins(0, 0, 0, 0);
    centre->addWidget(icon, 0, Qt::AlignCenter);
    return box;
}

QWidget* PluginsPage::buildAnalysisPreferenceRow() {
    ProviderContainer* container = &container_;
    const QPointer<QWidget> self(this);
    auto* row = new QPushButton;
    row->setObjectName(QStringLiteral("analysis-preference-entry"));
    row->setCursor(Qt::PointingHandCursor);
    row->setFlat(true);
    // QPushButton takes its size hint from its own text and icon, not from a layout placed inside
    // it, so the height is set by hand. Of the 56, the margins take 8 above and 8 below, which
    // leaves 40 for the content.
    row->setMinimumHeight(56);
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(16, 8, 16, 8);
    line->setSpacing(16);
    auto* icon = new AnimatedAssistantIcon(coffeeCupIcon, 24);
    // The icon, title and chevron lie on top of the button and let mouse events through, so a
    // click on them counts as a click on the row.
    icon->setAttribute(Qt::WA_TransparentForMouseEvents);
    line->addWidget(icon);
    auto* title = new QLabel(appFeatureText(this, QStringLiteral("自动zavoDaily")));
    title->setAttribute(Qt::WA_TransparentForMouseEvents);
    setAppTextStyle(title, AppTextStyle::titleMedium);
    line->addWidget(title, 1);
    auto* chevron = new QLabel;
    chevron->setPixmap(
        verdaneGlyphIcon(chevronRightCodePoint, AppTheme::of(this)->scheme.onSurfaceVariant, 22).pixmap(22));
    chevron->setAttribute(Qt::WA_TransparentForMouseEvents);
    line->addWidget(chevron);
    // Using the page as context ends the connection when the page is destroyed.
    connect(row, &QPushButton::clicked, this, [self, container] {
        if (self) {
            pushSettingsPage(self, *container, *container->read(analysisPreferencePageProvider));
        }
    });
    return row;
}

// Also callable from outside the page. The id is taken by value so that it survives in the
// coroutine frame across both waits.
QCoro::Task<> PluginsPage::changeSwitch(QString pluginId, bool enabled) {
    // The guard, the container pointer and the controller are taken before the first wait, because
    // the page may be closed meanwhile. From there on no member is used directly; the container
    // itself must outlive the coroutine.
    const auto self = guardOf(this);
    ProviderContainer* container = &container_;
    const auto controller = container->read(pluginControllerProvider);
    // Turning read-aloud on, or switching another plugin, goes straight to the store.
    if (pluginId == plugin_ids::readAloud && !enabled) {
        // Speech stops and a voice-pack download ends before the switch is stored, whatever the store answers.
        if (const auto stop = container->read(readAloudStopProvider); *stop) {
            auto stopping = (*stop)(*container);
            co_await std::move(stopping);
        }
    }
    // Does not depend on self: if the page closed during the stop above, the resumed coroutine
    // still stores the switch.
    auto toggling = controller->togglePlugin(pluginId, enabled);
    const bool saved = co_await std::move(toggling);
    if (self && !saved) {
        showSettingSaveFailed(self.get());
    }
    if (self) {
        // The switch shows the kept value, also after a refused change.
        self->scheduleRebuild();
    }
}

}  // namespace verdane
