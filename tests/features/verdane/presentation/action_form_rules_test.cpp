// The rules of the action forms and views that need no service: unsaved
// changes of the edit dialog, the goals offered for the chosen seeds, the
// commitment section's texts, collection and row fitting, type colours and
// the seed chips.
#include "features/verdane/presentation/widgets/action_colors.h"
#include "features/verdane/presentation/widgets/action_commitment_section.h"
#include "features/verdane/presentation/widgets/action_form_rules.h"
#include "features/verdane/presentation/widgets/action_seed_chips.h"

#include <QWidget>

#include <gtest/gtest.h>

#include <functional>

namespace verdane::test {
namespace {

using domain::ActionEntity;
using domain::ActionType;
using domain::CommitmentStatus;

// Compares the results of the forms' and views' plain functions with tables of expected values;
// bare widgets serve only to supply a locale or a font. Several tests start from the sample action
// built here, whose lists mostly hold two entries so that reordering can be told from a real
// change. The edit rules compare form values taken from the action with the action itself. Later
// tests give it other types, seeds and commitments to check the commitment list, the tints and the
// chips. The texts for remaining time receive the current moment as an argument, so they do not
// depend on when the test runs.
ActionEntity actionRulesAction() {
    ActionEntity action;
    action.id = QStringLiteral("a1");
    action.title = QStringLiteral("Helped a neighbour");
    action.description = QStringLiteral("carried boxes");
    action.type = ActionType::positive;
    action.actionRank = 2;
    action.seedIds = {1, 3};
    action.customSeedIds = {QStringLiteral("c1"), QStringLiteral("c2")};
    action.goalIds = {QStringLiteral("g1"), QStringLiteral("g2")};
    action.imageNames = {QStringLiteral("i1"), QStringLiteral("i2")};
    action.localImagePaths = {QStringLiteral("/tmp/l1.jpg")};
    return action;
}

TEST(ActionEditChangesTest, OnlyARealDifferenceFromTheActionCounts) {
    const ActionEntity action = actionRulesAction();
    struct Case {
        const char* name;
        std::function<void(ActionFormValues&)> edit;
        bool unsaved;
    };
    // Seeds and goals are compared as sets, images in order, and texts exactly, down to a single
    // space. A partner id that is present but empty differs from none, as it marks a partner typed
    // in by hand, whereas the permission NOTICE equals having none. A running save counts as
    // unsaved although no field differs.
    const Case cases[] = {
        {"untouched", [](ActionFormValues&) {}, false},
        {"changed and changed back", [](ActionFormValues& v) { v.content = QStringLiteral("Helped a neighbour"); },
         false},
        {"content differs by a space", [](ActionFormValues& v) { v.content += QLatin1Char(' '); }, true},
        {"description emptied", [](ActionFormValues& v) { v.description.clear(); }, true},
        {"seeds reordered and repeated",
         [](ActionFormValues& v) {
             // As a set {3, 1, 3} equals the action's {1, 3}, so neither order nor repetition is a
             // change.
             v.seedIds = {3, 1, 3};
         },
         false},
        {"goals reordered",
         [](ActionFormValues& v) {
             v.goalIds = {QStringLiteral("g2"), QStringLiteral("g1")};
         },
         false},
        {"a custom seed added", [](ActionFormValues& v) { v.customSeedIds.append(QStringLiteral("c3")); }, true},
        {"images reordered",
         [](ActionFormValues& v) {
             // The same two names in another order do count, since the order of images is part of
             // what is saved.
             v.keptImageNames = {QStringLiteral("i2"), QStringLiteral("i1")};
         },
         true},
        {"a new image", [](ActionFormValues& v) { v.newImages = {QStringLiteral("/tmp/n.png")}; }, true},
        {"a local image removed", [](ActionFormValues& v) { v.keptLocalImages.clear(); }, true},
        {"partner id from none to empty (manual entry)", [](ActionFormValues& v) { v.partnerUserId = QString(); },
         true},
        {"permission NOTICE stands for none",
         [](ActionFormValues& v) { v.partnerPermission = QStringLiteral("NOTICE"); }, false},
        {"permission changed", [](ActionFormValues& v) { v.partnerPermission = QStringLiteral("SHARE"); }, true},
        {"type changed", [](ActionFormValues& v) { v.type = ActionType::negative; }, true},
        {"rank changed", [](ActionFormValues& v) { v.rank = 1; }, true},
        {"a save running", [](ActionFormValues& v) { v.submitting = true; }, true},
    };
    for (const Case& c : cases) {
        // Each case starts from fresh values, so that edits do not add up from one to the next.
        ActionFormValues values = ActionFormValues::of(action);
        c.edit(values);
        EXPECT_EQ(actionEditHasUnsavedChanges(action, values), c.unsaved) << c.name;
    }
}

TEST(ActionEditChangesTest, ANewRecordCountsAnythingEntered) {
    // A form left at its defaults has nothing to lose, which also fixes what those defaults must
    // compare equal to.
    EXPECT_FALSE(actionAddHasUnsavedChanges({}));
    // Each entry fills a single field, so every one of them has to be enough by itself. The lone
    // space shows that the content is not trimmed before the comparison.
    const std::function<void(ActionFormValues&)> entries[] = {
        [](ActionFormValues& v) { v.content = QStringLiteral(" "); },
        [](ActionFormValues& v) { v.partnerText = QStringLiteral("x"); },
        [](ActionFormValues& v) { v.type = ActionType::negative; },
        [](ActionFormValues& v) { v.customSeedIds = {QStringLiteral("c")}; },
        [](ActionFormValues& v) { v.rank = 4; },
        [](ActionFormValues& v) { v.newImages = {QStringLiteral("/a.png")}; },
    };
    for (const auto& enter : entries) {
        ActionFormValues values;
        enter(values);
        EXPECT_TRUE(actionAddHasUnsavedChanges(values));
    }
    EXPECT_TRUE(actionAddHasUnsavedChanges({}, true));  // an AI draft running
}

TEST(ActionOfferedGoalsTest, OpenGoalsSharingAPredefinedOrACustomSeed) {
    const auto goal = [](const char* id, QList<int> seeds, QStringList custom,
                         GoalStatus status = GoalStatus::inProgress, bool deleted = false) {
        Goal g;
        g.id = QString::fromLatin1(id);
        g.seedIds = std::move(seeds);
        g.customSeedIds = std::move(custom);
        g.status = status;
        g.deleted = deleted;
        return g;
    };
    // With seed 2 and custom seed c9 chosen, the first goal matches by its predefined seed and the
    // second by its custom one; sharing either kind is enough. A deleted goal can show it through
    // the flag or through its status, so both forms are listed, each with a matching seed that
    // would otherwise get it offered.
    const QList<Goal> goals{goal("by-seed", {2}, {}),
                            goal("by-custom", {}, {QStringLiteral("c9")}),
                            goal("completed", {2}, {}, GoalStatus::completed),
                            goal("marked-deleted", {2}, {}, GoalStatus::inProgress, true),
                            goal("deleted", {2}, {}, GoalStatus::deleted),
                            goal("unrelated", {5}, {})};
    QStringList offered;
    for (const Goal& g : actionOfferedGoals(goals, {2}, {QStringLiteral("c9")})) {
        offered.append(g.id);
    }
    // The offered goals keep the order of the list they came from.
    EXPECT_EQ(offered, (QStringList{QStringLiteral("by-seed"), QStringLiteral("by-custom")}));
    // Without any chosen seed nothing is offered, even though open goals exist.
    EXPECT_TRUE(actionOfferedGoals(goals, {}, {}).isEmpty());
}

TEST(ActionCommitmentTextsTest, DurationsAndRemainingTimes) {
    QWidget simplified, english;
    simplified.setLocale(QLocale(QLocale::Chinese, QLocale::China));
    english.setLocale(QLocale(QLocale::English));
    struct Duration {
        qint64 minutes;
        const char *zh, *en;
    };
    // Units that come to zero are left out: 120 minutes is just 2 hours, and 1470 = 1440 + 30 is a
    // day and 30 minutes with no hours between. Zero itself still has to say something and becomes
    // 0 minutes. The Chinese text has a space between day and minutes but none between day and
    // hours.
    for (const Duration& d :
         {Duration{0, "0分钟", "0 min"}, Duration{45, "45分钟", "45 min"}, Duration{90, "1小时30分钟", "1 hr 30 min"},
          Duration{120, "2小时", "2 hr"}, Duration{1440, "1天", "1 days"},
          Duration{1470, "1天 30分钟", "1 days 30 min"}, Duration{1500, "1天1小时", "1 days 1 hr"}}) {
        EXPECT_EQ(actionCommitmentDuration(&simplified, d.minutes), QString::fromUtf8(d.zh)) << d.minutes;
        EXPECT_EQ(actionCommitmentDuration(&english, d.minutes), QString::fromUtf8(d.en)) << d.minutes;
    }
    // A fixed moment stands in for the clock; each deadline is set relative to it.
    const QDateTime now = QDateTime::fromMSecsSinceEpoch(1'800'000'000'000);
    struct Remaining {
        CommitmentStatus status;
        qint64 seconds;
        const char *zh, *en;
    };
    // A pending commitment shows at most two units: minutes and seconds below an hour, hours and
    // minutes below a day, then days and hours, so 25 hours reads as 1 day 1 hour. Past the
    // deadline whole minutes count, which makes 30 seconds late 0 minutes overdue. The other
    // statuses show a fixed text whatever the deadline, as the fulfilled case an hour past it
    // shows.
    for (const Remaining& r :
         {Remaining{CommitmentStatus::pending, 59, "剩余 59 秒", "59 sec left"},
          Remaining{CommitmentStatus::pending, 14 * 60 + 59, "剩余 14 分钟 59 秒", "14 min 59 sec left"},
          Remaining{CommitmentStatus::pending, 3600, "剩余 1 小时 0 分钟", "1 hr 0 min left"},
          Remaining{CommitmentStatus::pending, 25 * 3600, "剩余 1 天 1 小时", "1 days 1 hr left"},
          Remaining{CommitmentStatus::pending, -30, "已逾期 0 分钟", "0 min overdue"},
          Remaining{CommitmentStatus::expired, 3600, "已过期", "Expired"},
          Remaining{CommitmentStatus::fulfilled, -3600, "已完成", "Completed"},
          Remaining{CommitmentStatus::unfulfilled, 60, "未履行", "Unfulfilled"}}) {
        domain::CommitmentEntity commitment;
        commitment.status = r.status;
        commitment.deadline = now.addSecs(r.seconds);
        EXPECT_EQ(actionCommitmentRemaining(&simplified, commitment, now), QString::fromUtf8(r.zh)) << r.seconds;
        EXPECT_EQ(actionCommitmentRemaining(&english, commitment, now), QString::fromUtf8(r.en)) << r.seconds;
    }
}

TEST(ActionCommitmentSectionRulesTest, TheControllersCopyWinsInPlaceAndRowsShrinkToFit) {
    ActionEntity action = actionRulesAction();
    // The action id is optional because a commitment need not belong to an action; it decides
    // below which entries of the full list are taken in.
    const auto commitment = [](const char* id, std::optional<QString> actionId, CommitmentStatus status) {
        domain::CommitmentEntity c;
        c.id = QString::fromLatin1(id);
        c.actionId = std::move(actionId);
        c.status = status;
        return c;
    };
    action.commitments = {commitment("k1", QStringLiteral("a1"), CommitmentStatus::pending),
                          commitment("k2", QStringLiteral("a1"), CommitmentStatus::pending)};
    // Holds a newer k2, one commitment of another action, and k3, which the action itself does not
    // list yet.
    const QList<domain::CommitmentEntity> all{commitment("k2", QStringLiteral("a1"), CommitmentStatus::fulfilled),
                                              commitment("other", QStringLiteral("a9"), CommitmentStatus::pending),
                                              commitment("k3", QStringLiteral("a1"), CommitmentStatus::pending)};
    const QList<domain::CommitmentEntity> collection = actionCommitmentCollection(action, all);
    // Three remain: k1 is known only to the action, k2 takes its place with the newer status, and
    // k3 is added behind them. The commitment of a9 is left out.
    ASSERT_EQ(collection.size(), 3);
    EXPECT_EQ(collection[0].id, QStringLiteral("k1"));
    EXPECT_EQ(collection[1].id, QStringLiteral("k2"));
    EXPECT_EQ(collection[1].status, CommitmentStatus::fulfilled);
    EXPECT_EQ(collection[2].id, QStringLiteral("k3"));

    QWidget any;
    const QStringList labels{QStringLiteral("Deadline"), QStringLiteral("Created")};
    const QStringList values{QStringLiteral("12/31/2026, 11:59 PM"), QStringLiteral("12/30/2026, 8:00 AM")};
    // With ample room the row keeps its full size of 12; that is the upper bound, not a size that
    // grows with the width.
    EXPECT_EQ(actionCommitmentRowFontSize(any.font(), labels, values, 2000), 12);
    // The exact size depends on the metrics of the machine's font, so only its range is checked.
    const double narrow = actionCommitmentRowFontSize(any.font(), labels, values, 120);
    EXPECT_LT(narrow, 12);
    EXPECT_GE(narrow, 1);
    // Not even a width of zero pushes the size below 1, which keeps it valid as a font size.
    EXPECT_EQ(actionCommitmentRowFontSize(any.font(), labels, values, 0), 1);
}

TEST(ActionColorsTest, OneColourCodeForEveryType) {
    ActionEntity action = actionRulesAction();
    struct Case {
        ActionType type;
        std::optional<CommitmentStatus> first;
        bool glass;
        std::optional<QColor> tint;
    };
    // Written out as numbers so that a changed colour in the code under test shows up here.
    const QColor green(0x2E, 0x7D, 0x32), red(0xD3, 0x2F, 0x2F), orange(0xEF, 0x6C, 0x00), amber(0xFF, 0xB3, 0x00),
        grey(0x75, 0x75, 0x75);
    // For a negative action only a fulfilled commitment changes the colour: orange on a plain
    // surface, amber on glass. Pending and expired ones leave it red. A neutral action is grey on
    // a plain surface and has no tint at all on glass, which the empty optional stands for.
    const Case cases[] = {
        {ActionType::positive, std::nullopt, false, green},
        {ActionType::negative, std::nullopt, false, red},
        {ActionType::negative, CommitmentStatus::pending, false, red},
        {ActionType::negative, CommitmentStatus::expired, true, red},
        {ActionType::negative, CommitmentStatus::fulfilled, false, orange},
        {ActionType::negative, CommitmentStatus::fulfilled, true, amber},
        {ActionType::neutral, std::nullopt, false, grey},
        {ActionType::neutral, std::nullopt, true, std::nullopt},
    };
    for (const Case& c : cases) {
        action.type = c.type;
        // The same action serves all rounds, so a commitment from the round before would otherwise
        // still decide the tint.
        action.commitments.clear();
        if (c.first) {
            domain::CommitmentEntity first;
            first.status = *c.first;
            action.commitments.append(first);
        }
        EXPECT_EQ(actionSurfaceTint(action, c.glass), c.tint) << int(c.type) << " glass " << c.glass;
    }
}

TEST(ActionSeedChipsTest, NamesBySideAndOnlySeedsTheUserHas) {
    QWidget english;
    english.setLocale(QLocale(QLocale::English));
    ActionEntity action = actionRulesAction();
    // Only one of the two predefined seeds gives a chip, so an id that cannot be named is skipped
    // and not shown blank.
    action.seedIds = {1, 11};
    CustomSeed withOpposite{QStringLiteral("c1"), QStringLiteral("Patience"), QStringLiteral("Haste"), std::nullopt};
    CustomSeed withoutOpposite{QStringLiteral("c2"), QStringLiteral("Calm"), QString(), std::nullopt};
    const QList<CustomSeed> mine{withOpposite, withoutOpposite};
    // The unknown id stands between two known ones, which shows that it is passed over without
    // ending the list.
    action.customSeedIds = {QStringLiteral("c1"), QStringLiteral("gone"), QStringLiteral("c2")};
    // Captures the action by reference, so the second call, made after the type has changed, sees
    // the new type.
    const auto labels = [&] {
        QStringList shown;
        for (const ActionSeedChip& chip : actionSeedChips(&english, action, mine)) {
            shown.append(chip.label);
        }
        return shown;
    };
    const QStringList positive = labels();
    ASSERT_EQ(positive.size(), 3);  // seed 11 and "gone" give no chip
    // Predefined seeds come first and custom ones follow in the action's order. mid(1) leaves out
    // the predefined label, whose wording is not fixed here.
    EXPECT_EQ(positive.mid(1), (QStringList{QStringLiteral("Patience"), QStringLiteral("Calm")}));
    action.type = ActionType::negative;
    const QStringList negative = labels();
    ASSERT_EQ(negative.size(), 3);
    EXPECT_NE(negative[0], positive[0]);  // the predefined seed's other side
    // A negative action shows each seed's opposite: Patience becomes Haste. Calm has no opposite
    // name, so its own name is used instead.
    EXPECT_EQ(negative.mid(1), (QStringList{QStringLiteral("Haste"), QStringLiteral("Calm")}));
}

}  // namespace
}  // namespace verdane::test
