// The tag picker's search: which rows a search leaves in the menu, in the
// window's language, and a fresh search at every opening.
#include "features/inspirations/presentation/widgets/inspiration_views.h"
#include "tests/support/widget_fixture.h"

#include <QLineEdit>
#include <QMenu>

namespace verdane::test {
namespace {

// A null builtinCode leaves the key out of the JSON altogether, so "reading" is parsed as a tag
// with no built-in code, while the other three carry one.
InspirationTag pickerTag(const char* id, const char* name, Json builtinCode = nullptr) {
    Json tag{{"tagId", id}, {"name", name}, {"version", 1}};
    if (!builtinCode.is_null()) {
        tag["builtinCode"] = builtinCode;
    }
    return InspirationTag::fromJson(tag);
}

// The ids are what shownRows() reports, and the names differ from them on purpose: "other" is
// called "Other code", so the search "code" can find it by name but not by id.
std::vector<InspirationTag> pickerTags() {
    return {pickerTag("important", "IMPORTANT", "IMPORTANT"), pickerTag("casual", "CASUAL", "CASUAL"),
            pickerTag("reading", "Reading list"), pickerTag("other", "Other code", "ARCHIVE")};
}

// The menu also holds rows that are not tags, such as the no-match row, so tag rows are picked out
// by their object name prefix. QAction::isVisible() reads the action's own flag, so this works
// while the menu is closed. Ids come back in menu order, which the comparisons depend on.
QStringList shownRows(InspirationTagPicker& picker) {
    QStringList shown;
    for (QAction* row : picker.menu()->actions()) {
        if (row->objectName().startsWith(QStringLiteral("inspiration-tag-option:")) && row->isVisible()) {
            shown << row->property("tagId").toString();
        }
    }
    return shown;
}

// The row is recognised by its text in the picker's language, so the locale must be in place
// before this is asked. A missing row and a hidden one both give false.
bool noMatchShown(InspirationTagPicker& picker) {
    for (QAction* row : picker.menu()->actions()) {
        if (row->text() == inspirationText(&picker, QStringLiteral("noMatchingTags"))) {
            return row->isVisible();
        }
    }
    return false;
}

TEST(InspirationTagPickerSearch, LeavesTheTagsWhoseShownNameHoldsTheSearch) {
    struct Case {
        QLocale locale;
        QString search;
        QStringList shown;
    };
    const QLocale english(QLocale::English);
    const QLocale chinese(QLocale::Chinese, QLocale::China);
    // "  imp " shows that surrounding spaces are ignored. "i" matches "important" and "Reading
    // list" but neither "casual" nor "Other code". Under Chinese, "imp" finds nothing, since the
    // shown name is searched and not the id or the stored name.
    const Case cases[] = {
        {english, QString(), {"important", "casual", "reading", "other"}},
        {english, QStringLiteral("CAS"), {"casual"}},
        {english, QStringLiteral("  imp "), {"important"}},
        // Another built-in code shows the tag's own name, and is found by it.
        {english, QStringLiteral("code"), {"other"}},
        {english, QStringLiteral("i"), {"important", "reading"}},
        {chinese, QStringLiteral("重"), {"important"}},
        {chinese, QStringLiteral("imp"), {}},
        {english, QStringLiteral("zzz"), {}},
    };
    for (const Case& c : cases) {
        ThemedWindow window(AppThemePreset::classicLight, {400, 300});
        window.widget.setLocale(c.locale);
        InspirationTagPicker picker(pickerTags(), {}, true, std::nullopt, [](QStringList) {}, &window.widget);
        picker.searchField()->setText(c.search);
        EXPECT_EQ(shownRows(picker), c.shown) << c.search.toStdString();
        EXPECT_EQ(noMatchShown(picker), c.shown.isEmpty()) << c.search.toStdString();
    }
}

TEST(InspirationTagPickerSearch, KeepsTheSearchAcrossSelectionChangesAndClearsItOnReopening) {
    ThemedWindow window(AppThemePreset::classicLight, {400, 300});
    window.widget.setLocale(QLocale(QLocale::English));
    // Declared before it is created because the callback captures the variable by reference and
    // calls setSelection() through it once a row is ticked.
    InspirationTagPicker* picker = nullptr;
    picker = new InspirationTagPicker(
        pickerTags(), {}, false, std::nullopt, [&](QStringList next) { picker->setSelection(pickerTags(), next); },
        &window.widget);
    picker->searchField()->setText(QStringLiteral("read"));
    // Ticking the one row the search left rebuilds the menu under the same search.
    for (QAction* row : picker->menu()->actions()) {
        if (row->objectName() == QLatin1String("inspiration-tag-option:reading")) {
            row->setChecked(true);
            // Ticking has just rebuilt the menu, so the remaining pointers in this list may be
            // stale and the loop must stop here.
            break;
        }
    }
    EXPECT_EQ(picker->selection(), QStringList{QStringLiteral("reading")});
    EXPECT_EQ(shownRows(*picker), QStringList{QStringLiteral("reading")});

    picker->menu()->popup(picker->mapToGlobal(QPoint(0, picker->height())));
    EXPECT_TRUE(picker->searchField()->text().isEmpty());
    EXPECT_EQ(shownRows(*picker).size(), 4);
    picker->menu()->close();
}

}  // namespace
}  // namespace verdane::test
