/*
 * Walks the live widget tree of the windows on screen and returns what it finds wrong as readable
 * lines; an empty list means nothing was found. The window list from shownWindows goes into the
 * checks, which mostly gather their widgets through shownWidgetsOf and name the guilty one with
 * describe. The language check works in stages: texts are read from the widgets, allow-listed
 * parts are cut out, and what is left is matched against the script the chosen language should not
 * show. Most checks just read the widgets, but the one for checked looks flips buttons, runs
 * events and puts the state back, so it can set off the page's own slots.
 */
#include "tests/app/sweep/sweep_checks.h"

#include "core/widgets/controls/app_switch.h"
#include "core/widgets/dialogs/app_adaptive_dialog.h"
#include "core/widgets/feedback/app_placeholder_page.h"
#include "core/widgets/feedback/app_progress_ring.h"
#include "core/widgets/refresh/refresh_snack_bar.h"
#include "features/goals/presentation/widgets/goal_busy_indicator.h"
#include "features/verdane/presentation/widgets/action_busy_indicator.h"
#include "tests/support/async.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QRadioButton>
#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QScrollBar>
#include <QTabBar>
#include <QTextDocumentFragment>
#include <QTextEdit>

#include <algorithm>
#include <stdexcept>

namespace verdane::sweep {
namespace {

// Han ideographs, CJK punctuation and the full-width forms.
const QRegularExpression cjkRun(QStringLiteral("[\\x{3000}-\\x{303F}\\x{3400}-\\x{4DBF}\\x{4E00}-\\x{9FFF}"
                                               "\\x{F900}-\\x{FAFF}\\x{FF00}-\\x{FFEF}]+"));
// Narrower than cjkRun: punctuation and full-width forms are left out, so a text with nothing but
// a full-width colon does not count as Chinese.
const QRegularExpression hanCharacter(QStringLiteral("[\\x{3400}-\\x{4DBF}\\x{4E00}-\\x{9FFF}\\x{F900}-\\x{FAFF}]"));
// Words of two letters or more, with the spaces, hyphens and apostrophes between them.
const QRegularExpression latinPhrase(QStringLiteral("[A-Za-z]{2,}(?:[ '\\-]+[A-Za-z]+)*"));

// The walk starts at the widget itself, so the bar counts as well as what lies inside it.
bool inSnackBar(const QWidget* widget) {
    for (const QWidget* up = widget; up; up = up->parentWidget()) {
        if (qobject_cast<const RefreshSnackBar*>(up)) {
            return true;
        }
    }
    return false;
}

// The widgets of `window` that belong to it (not to a window of their own),
// shown. Snack bars come and go with background work, whatever page is shown:
// they are checked apart (snackBarTexts).
QList<QWidget*> shownWidgetsOf(QWidget* window) {
    // findChildren goes down through the whole tree but leaves out `window` itself. isVisible()
    // stays true for a widget that is scrolled away or clipped, which is what lets
    // controlsOutOfReach find such widgets here.
    QList<QWidget*> out;
    for (QWidget* widget : window->findChildren<QWidget*>()) {
        if (widget->window() == window && widget->isVisible() && !inSnackBar(widget)) {
            out.push_back(widget);
        }
    }
    return out;
}

// The walk starts at the parent: a combo box on a page is not inside a composite, while the line
// edit within it is.
bool isInsideComposite(const QWidget* widget) {
    for (const QWidget* up = widget->parentWidget(); up; up = up->parentWidget()) {
        // The parts Qt puts inside its own controls (a line edit's clear button, a tab bar's scroll arrows).
        if (qobject_cast<const QComboBox*>(up) || qobject_cast<const QAbstractSpinBox*>(up) ||
            qobject_cast<const QTabBar*>(up) || qobject_cast<const QLineEdit*>(up)) {
            return true;
        }
    }
    return false;
}

// Decides what a user is expected to reach. Scroll bars have to be refused first, because
// QScrollBar is a QAbstractSlider and would pass the last test. Text edits count while they can be
// edited; a read-only one is just text.
bool isControl(const QWidget* widget) {
    if (qobject_cast<const QScrollBar*>(widget) || isInsideComposite(widget)) {
        return false;
    }
    if (const auto* edit = qobject_cast<const QTextEdit*>(widget)) {
        return !edit->isReadOnly();
    }
    if (const auto* edit = qobject_cast<const QPlainTextEdit*>(widget)) {
        return !edit->isReadOnly();
    }
    return qobject_cast<const QAbstractButton*>(widget) || qobject_cast<const QLineEdit*>(widget) ||
           qobject_cast<const QComboBox*>(widget) || qobject_cast<const QAbstractSlider*>(widget) ||
           qobject_cast<const QAbstractSpinBox*>(widget) || qobject_cast<const QTabBar*>(widget);
}

// Gives the text as a reader sees it, without tags. With AutoText the label picks its format from
// the content, so the same Qt::mightBeRichText test is made here: "<b>Hi</b>" gives "Hi", while
// under PlainText it comes back with its tags.
QString plainOf(const QLabel* label) {
    const QString text = label->text();
    const bool rich = label->textFormat() == Qt::RichText ||
                      (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(text)) ||
                      label->textFormat() == Qt::MarkdownText;
    return rich ? QTextDocumentFragment::fromHtml(text).toPlainText() : text;
}

// Which axis of a scroll area's viewport can move its content.
bool canScroll(const QAbstractScrollArea* area, Qt::Orientation orientation) {
    // A range wider than one value means the content is larger than the viewport on that axis. The
    // range decides, not whether the bar itself is shown.
    const QScrollBar* bar = orientation == Qt::Horizontal ? area->horizontalScrollBar() : area->verticalScrollBar();
    return bar && bar->maximum() > bar->minimum();
}

// A navigation bar's destinations show the current route, whatever their
// checked state says; a user never toggles them.
bool followsNavigation(const QWidget* button) {
    for (const QWidget* up = button->parentWidget(); up; up = up->parentWidget()) {
        // The class name from the meta-object includes its namespace, so just the ending is
        // compared.
        const QString type = QString::fromLatin1(up->metaObject()->className());
        if (type.endsWith(QLatin1String("NavigationBar")) || type.endsWith(QLatin1String("SideNavigation"))) {
            return true;
        }
    }
    return false;
}

// Check boxes, radio buttons, switches and chips: the toggles whose checked
// state is what they show. A row of the app's own that paints a mark from its
// page's state (a language choice) says nothing through its checked state.
bool isToggle(const QAbstractButton* button) {
    // The casts accept subclasses, but the two name comparisons match the exact class. A
    // QPushButton subclass with its own Q_OBJECT therefore counts only if its name contains
    // "Chip"; this is what keeps self-painted rows out.
    const QString type = QString::fromLatin1(button->metaObject()->className());
    return qobject_cast<const QCheckBox*>(button) || qobject_cast<const QRadioButton*>(button) ||
           qobject_cast<const AppSwitch*>(button) || type == QLatin1String("QPushButton") ||
           type == QLatin1String("QToolButton") || type.contains(QLatin1String("Chip"));
}

// The button as it shows: with what its parent draws under and around it
// (a chip's selected background may be the parent's).
QImage lookOf(QWidget* button) {
    // Grabbing the parent, cropped to the button's geometry, renders the parent's painting and its
    // children together. A button without a parent is grabbed alone.
    QWidget* parent = button->parentWidget();
    return parent ? parent->grab(button->geometry()).toImage() : button->grab().toImage();
}

}  // namespace

// Reads one entry per line, as entry, tab, reason. Blank lines and lines starting with # are
// skipped, and a malformed line throws instead of being ignored. An entry between slashes becomes
// a regular expression, others are literal words: "/a+/" is stored as the pattern a+, "AI" as a
// word.
LanguageAllowList LanguageAllowList::parse(const QString& text) {
    LanguageAllowList list;
    for (const QString& raw : text.split(QLatin1Char('\n'))) {
        const QString line = raw.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#'))) {
            continue;
        }
        // The split is made on the raw line at its first tab. A line that starts with a tab thus
        // has an empty entry and is refused, and further tabs stay in the reason. Without a tab
        // both parts are empty and the line is refused too.
        const qsizetype tab = raw.indexOf(QLatin1Char('\t'));
        const QString entry = tab < 0 ? QString() : raw.left(tab).trimmed();
        const QString reason = tab < 0 ? QString() : raw.mid(tab + 1).trimmed();
        // The reason is demanded but not kept; it serves whoever reads the list.
        if (entry.isEmpty() || reason.isEmpty()) {
            throw std::runtime_error("allow-list line without an entry and a reason: " + line.toStdString());
        }
        // The size test keeps "/" and "//" as plain words. Taken as an expression, "//" would be
        // an empty pattern, which matches at every position.
        if (entry.size() > 2 && entry.startsWith(QLatin1Char('/')) && entry.endsWith(QLatin1Char('/'))) {
            QRegularExpression pattern(entry.mid(1, entry.size() - 2));
            if (!pattern.isValid()) {
                throw std::runtime_error("allow-list expression does not compile: " + entry.toStdString());
            }
            list.patterns_.push_back(std::move(pattern));
        } else {
            list.words_.push_back(entry);
        }
    }
    // Longer entries first, so that "Verdane Pro" goes before "Verdane".
    std::sort(list.words_.begin(), list.words_.end(),
              [](const QString& a, const QString& b) { return a.size() > b.size(); });
    return list;
}

// Throws if the file cannot be opened, and passes on what parse throws. The file is opened without
// text mode, so carriage returns arrive here and are removed by the trimming in parse.
LanguageAllowList LanguageAllowList::load(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        throw std::runtime_error("cannot read the allow-list " + path.toStdString());
    }
    return parse(QString::fromUtf8(file.readAll()));
}

// Returns the text with the allowed parts cut out. Patterns go first, while the text is still
// whole, then the words from longest to shortest. Each cut leaves a space so that its neighbours
// do not join: "中AI文" becomes "中 文", two runs, and not a run "中文" that was not on screen.
QString LanguageAllowList::without(QString text) const {
    for (const QRegularExpression& pattern : patterns_) {
        text.replace(pattern, QStringLiteral(" "));
    }
    for (const QString& word : words_) {
        // Whole words only: "AI" goes, "AIR" stays.
        const QRegularExpression whole(QStringLiteral("(?<![A-Za-z])") + QRegularExpression::escape(word) +
                                       QStringLiteral("(?![A-Za-z])"));
        // The two guards look at Latin letters alone, so digits and ideographs do not protect a
        // word: "AI2" becomes " 2". Matching is case-sensitive, and the escaping lets an entry
        // such as "C++" be taken literally.
        text.replace(whole, QStringLiteral(" "));
    }
    return text;
}

QList<QWidget*> shownWindows() {
    QList<QWidget*> out;
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (!window->isVisible()) {
            continue;
        }
        // A dialog route can still be visible while it is closing. It is left out so that the
        // checks do not judge a window on its way out.
        if (auto* route = qobject_cast<AppDialogRoute*>(window); route && route->closing()) {
            continue;
        }
        out.push_back(window);
    }
    return out;
}

// Names a widget for a fault line: the class without its namespace, then #objectName, or failing
// that a quoted text. An unnamed save button may read QPushButton "Save".
QString describe(const QWidget* widget) {
    QString out = QString::fromLatin1(widget->metaObject()->className()).section(QStringLiteral("::"), -1);
    // The object name is the same in every language; only a widget without one is named by its text.
    if (!widget->objectName().isEmpty()) {
        return out + QLatin1Char('#') + widget->objectName();
    }
    QString text;
    if (const auto* label = qobject_cast<const QLabel*>(widget)) {
        text = label->text();
    } else if (const auto* button = qobject_cast<const QAbstractButton*>(widget)) {
        // A button without text, such as one with just an icon, is named by its tooltip.
        text = button->text().isEmpty() ? button->toolTip() : button->text();
    } else if (const auto* line = qobject_cast<const QLineEdit*>(widget)) {
        text = line->placeholderText();
    }
    text = text.simplified();
    // 39 characters and the ellipsis make 40, so a shortened text is as long as the longest one
    // left whole.
    if (text.size() > 40) {
        text = text.left(39) + QChar(0x2026);
    }
    if (!text.isEmpty()) {
        out += QStringLiteral(" \"") + text + QLatin1Char('"');
    }
    return out;
}

// Carries the control's rectangle up through its parents, clipping it at each, and compares what
// is left with the size that has to be seen. For example, a control 100 wide at x 250 in a parent
// 300 wide keeps 50 pixels; 50 is less than 99, so it is reported as cut by that parent.
QStringList controlsOutOfReach(const QList<QWidget*>& windows) {
    QStringList faults;
    for (QWidget* window : windows) {
        const QRect windowRect = window->rect();
        for (QWidget* control : shownWidgetsOf(window)) {
            if (!isControl(control) || !control->isEnabled() || control->width() <= 0 || control->height() <= 0) {
                continue;
            }
            QRect visible = control->rect();
            // The size that must end up visible. It starts as the full control and shrinks when a
            // scrolling viewport is smaller than that.
            QSize need = control->size();
            QString cutBy;
            bool scrollable = true;
            for (const QWidget* child = control; child != window && child->parentWidget(); child = child->parentWidget()) {
                const QWidget* parent = child->parentWidget();
                // On entering a pass `visible` is in the child's coordinates; adding the child's
                // position turns it into the parent's, where the parent's rect can clip it.
                visible.translate(child->pos());
                // A parent that is the viewport of a scroll area gets its own treatment, since
                // content outside it may be reached by scrolling. For the window itself
                // parentWidget() can be null, and the cast then gives null.
                const auto* area = qobject_cast<const QAbstractScrollArea*>(parent->parentWidget());
                if (area && area->viewport() == parent) {
                    const QRect port = parent->rect();
                    // One pixel over the edge is tolerated on either side.
                    const bool outX = visible.left() < port.left() - 1 || visible.right() > port.right() + 1;
                    const bool outY = visible.top() < port.top() - 1 || visible.bottom() > port.bottom() + 1;
                    // Judged axis by axis: a control too far down needs a vertical range, and a
                    // horizontal one does not help. The break is enough to report it, because
                    // `scrollable` alone decides below.
                    if ((outX && !canScroll(area, Qt::Horizontal)) || (outY && !canScroll(area, Qt::Vertical))) {
                        scrollable = false;
                        cutBy = describe(area) + QStringLiteral(", which cannot scroll there");
                        break;
                    }
                    // Scrolling brings it anywhere into the viewport.
                    visible = port;
                    // A control larger than the viewport cannot be seen whole at once, so a
                    // viewport full of it is enough: an editor 900 high in a viewport 400 high
                    // needs 400. The walk goes on with the viewport, so parents further out can
                    // still clip it.
                    need = need.boundedTo(port.size());
                    continue;
                }
                const QRect clipped = visible.intersected(parent->rect());
                // The first parent that clips is kept as the culprit; it is the innermost one.
                if (clipped != visible && cutBy.isEmpty()) {
                    cutBy = parent == window ? QStringLiteral("the window") : describe(parent);
                }
                visible = clipped;
                if (visible.isEmpty()) {
                    break;
                }
            }
            visible = visible.intersected(windowRect);
            if (!scrollable || visible.width() < need.width() - 1 || visible.height() < need.height() - 1) {
                faults.push_back(QStringLiteral("off-window: %1 cut by %2").arg(describe(control), cutBy));
            }
        }
    }
    return faults;
}

// Takes a picture of a toggle, flips it, takes another and reports the toggle if the two are
// equal. This acts on the live page: signals are not blocked, so slots connected to toggled() run
// for the flip and again for the restore.
QStringList checkablesWithoutCheckedLook(const QList<QWidget*>& windows) {
    // Gathered in full before the first flip, because a slot may rebuild the page during the loop.
    // The guarded pointers turn null when their button is deleted.
    QList<QPointer<QAbstractButton>> buttons;
    for (QWidget* window : windows) {
        for (QWidget* widget : shownWidgetsOf(window)) {
            auto* button = qobject_cast<QAbstractButton*>(widget);
            if (button && button->isCheckable() && button->isEnabled() && button->width() > 0 && button->height() > 0 &&
                isToggle(button) && !followsNavigation(button)) {
                buttons.push_back(button);
            }
        }
    }
    QStringList faults;
    for (const QPointer<QAbstractButton>& button : buttons) {
        // The flip of an earlier button may have deleted or hidden this one.
        if (!button || !button->isVisible()) {
            continue;
        }
        // Taken before the flip, which may change the button's text.
        const QString name = describe(button);
        const bool was = button->isChecked();
        const QImage before = lookOf(button);
        QPointer<QButtonGroup> group = button->group();
        // Exclusivity has to be lifted for the flip. Qt refuses to uncheck the checked button of
        // an exclusive group, and checking another one would uncheck its sibling, which the
        // restore below would not check again.
        const bool groupExclusive = group && group->exclusive();
        if (groupExclusive) {
            group->setExclusive(false);
        }
        // The same rule without a group: auto-exclusive buttons, radio buttons by default, act as
        // one exclusive set under their parent.
        const bool autoExclusive = button->autoExclusive();
        button->setAutoExclusive(false);
        button->setChecked(!was);
        // Lets the effects of the flip arrive before the second picture. The button may be deleted
        // meanwhile, hence the test that follows.
        test::runPendingEvents();
        if (!button) {
            continue;
        }
        // A slot may have set the state back. Equal pictures then prove nothing, so such a button
        // is not reported.
        const bool toggled = button->isChecked() != was;
        const QImage after = lookOf(button);
        // The state goes back while exclusivity is still off; with it on again, Qt could refuse to
        // uncheck the button.
        button->setChecked(was);
        button->setAutoExclusive(autoExclusive);
        if (group && groupExclusive) {
            group->setExclusive(true);
        }
        test::runPendingEvents();
        if (toggled && before == after) {
            faults.push_back(QStringLiteral("checked look: %1 draws the same checked and unchecked").arg(name));
        }
    }
    return faults;
}

// Gathers the window titles and the texts the widgets carry, in tree order and with duplicates.
// Blank texts are dropped, others are kept untrimmed. Snack bars are missing, because
// shownWidgetsOf leaves them out.
QStringList shownTexts(const QList<QWidget*>& windows) {
    QStringList texts;
    const auto add = [&texts](const QString& text) {
        if (!text.trimmed().isEmpty()) {
            texts.push_back(text);
        }
    };
    for (QWidget* window : windows) {
        add(window->windowTitle());
        for (QWidget* widget : shownWidgetsOf(window)) {
            if (const auto* label = qobject_cast<const QLabel*>(widget)) {
                add(plainOf(label));
            } else if (const auto* button = qobject_cast<const QAbstractButton*>(widget)) {
                add(button->text());
                add(button->toolTip());
            } else if (const auto* line = qobject_cast<const QLineEdit*>(widget)) {
                add(line->placeholderText());
            } else if (const auto* edit = qobject_cast<const QTextEdit*>(widget)) {
                add(edit->placeholderText());
                // The content of an editable field may be the user's own input, so just its
                // placeholder is taken.
                if (edit->isReadOnly()) {
                    add(edit->toPlainText());
                }
            } else if (const auto* plain = qobject_cast<const QPlainTextEdit*>(widget)) {
                add(plain->placeholderText());
            } else if (const auto* box = qobject_cast<const QGroupBox*>(widget)) {
                add(box->title());
            } else if (const auto* tabs = qobject_cast<const QTabBar*>(widget)) {
                for (int i = 0; i < tabs->count(); ++i) {
                    add(tabs->tabText(i));
                }
            } else if (const auto* combo = qobject_cast<const QComboBox*>(widget)) {
                // Takes the whole list of choices, including those that show only once the popup
                // is open.
                for (int i = 0; i < combo->count(); ++i) {
                    add(combo->itemText(i));
                }
            } else if (const auto* view = qobject_cast<const QAbstractItemView*>(widget)) {
                const QAbstractItemModel* model = view->model();
                // Reads the first column of the top-level rows and stops after 100, which bounds
                // the work on long lists. A view without a model gives nothing.
                for (int row = 0; model && row < std::min(model->rowCount(), 100); ++row) {
                    add(model->index(row, 0).data(Qt::DisplayRole).toString());
                }
            }
        }
    }
    return texts;
}

QStringList snackBarTexts(const QList<QWidget*>& windows) {
    QStringList texts;
    for (QWidget* window : windows) {
        for (RefreshSnackBar* bar : window->findChildren<RefreshSnackBar*>()) {
            if (bar->isVisible()) {
                // The bar is a label itself, so plainOf can read it directly.
                texts.push_back(plainOf(bar));
            }
        }
    }
    return texts;
}

// Checks what shownTexts finds. Snack bar texts are not among it and have to be passed to the
// overload below.
QStringList textsInTheWrongLanguage(const QList<QWidget*>& windows, const SweepContext& context) {
    return textsInTheWrongLanguage(shownTexts(windows), context);
}

// Reports Chinese in the English UI and Latin phrases in the Chinese one, unless the service sent
// them. Both pointers in `context` are dereferenced without a test and must be set. The service's
// texts form one string that is searched for the exact piece, so case and spacing have to agree.
QStringList textsInTheWrongLanguage(const QStringList& texts, const SweepContext& context) {
    QStringList faults;
    const QString& service = *context.serviceTexts;
    for (const QString& shown : texts) {
        const QString text = context.allowList->without(shown);
        if (context.language == UiLanguage::english) {
            for (auto match = cjkRun.globalMatch(text); match.hasNext();) {
                const QString run = match.next().captured();
                // The run is looked up as a whole: "设置页面" is a fault even if the service's texts
                // contain just "设置". The break after the first foreign run gives one fault per
                // text.
                if (!service.contains(run)) {
                    faults.push_back(QStringLiteral("language: English UI shows \"%1\"").arg(shown.simplified().left(60)));
                    break;
                }
            }
            // Languages other than English go on to the rules for Chinese.
            continue;
        }
        // The shown text is looked up before the cuts are considered. If "AI" is allowed, "Ask AI
        // now" is left as "Ask   now", which the phrase search below takes as one phrase and would
        // not find in a service text that reads "Ask AI now".
        if (!hanCharacter.match(shown).hasMatch() && service.contains(shown.trimmed())) {
            continue;
        }
        // A phrase starts with at least two letters, so a lone key name as in "按 A 键" passes,
        // while "保存 Save" is reported for "Save".
        for (auto match = latinPhrase.globalMatch(text); match.hasNext();) {
            const QString phrase = match.next().captured();
            if (!service.contains(phrase)) {
                faults.push_back(QStringLiteral("language: Chinese UI shows \"%1\"").arg(shown.simplified().left(60)));
                break;
            }
        }
    }
    // The same text on several widgets is reported once. Since faults quote 60 characters, texts
    // that differ only after that merge as well.
    faults.removeDuplicates();
    return faults;
}

// Finds signs of work still going on: spinning indicators, progress bars without a range, and
// labels or buttons with a busy wording.
QStringList busyIndicators(const QList<QWidget*>& windows) {
    // The English words need the dots right behind them, while the Chinese ones allow text
    // between: "Saving..." and "正在保存…" match, "Saving changes..." does not. The ellipsis is
    // required, so a plain "Loading" passes.
    static const QRegularExpression busyText(
        QStringLiteral("(Saving|Loading|Sending|Submitting|Uploading|Processing)(\\.\\.\\.|\\x{2026})|"
                       "(正在|加载中|載入中|保存中|儲存中|提交中|上传中|上傳中).*(\\.\\.\\.|\\x{2026})"));
    QStringList faults;
    for (QWidget* window : windows) {
        for (QWidget* widget : shownWidgetsOf(window)) {
            const auto* bar = qobject_cast<const QProgressBar*>(widget);
            // Qt draws a progress bar with minimum and maximum both 0 as a moving busy bar. Here
            // equal ends are enough, whatever their value.
            if (qobject_cast<const AppProgressRing*>(widget) || qobject_cast<const ActionBusyIndicator*>(widget) ||
                qobject_cast<const GoalBusyIndicator*>(widget) || (bar && bar->minimum() == bar->maximum())) {
                faults.push_back(QStringLiteral("busy: %1 still turns").arg(describe(widget)));
                continue;
            }
            QString text;
            if (const auto* label = qobject_cast<const QLabel*>(widget)) {
                text = plainOf(label);
            } else if (const auto* button = qobject_cast<const QAbstractButton*>(widget)) {
                text = button->text();
            }
            if (busyText.match(text).hasMatch()) {
                faults.push_back(QStringLiteral("busy: %1 still shown").arg(describe(widget)));
            }
        }
    }
    return faults;
}

QStringList placeholderPages(const QList<QWidget*>& windows) {
    QStringList faults;
    for (QWidget* window : windows) {
        for (QWidget* widget : shownWidgetsOf(window)) {
            if (const auto* page = qobject_cast<const AppPlaceholderPage*>(widget)) {
                faults.push_back(QStringLiteral("placeholder page: \"%1\"").arg(page->message().simplified().left(60)));
            }
        }
    }
    return faults;
}

// Looks for labels that hold sample markup from the service and would interpret it. A PlainText
// label with the same string shows the tags as written and passes.
QStringList markupRenderedAsRichText(const QList<QWidget*>& windows) {
    QStringList faults;
    for (QWidget* window : windows) {
        for (QWidget* widget : shownWidgetsOf(window)) {
            const auto* label = qobject_cast<const QLabel*>(widget);
            if (!label) {
                continue;
            }
            // The source string is needed here, since plainOf would already have removed the tags
            // being looked for.
            const QString text = label->text();
            if (!text.contains(QLatin1String("<b>Bold</b>")) && !text.contains(QLatin1String("<h1>"))) {
                continue;
            }
            // The same three cases as in plainOf; the two have to stay in step to agree on which
            // labels are rich.
            const bool rich = label->textFormat() == Qt::RichText || label->textFormat() == Qt::MarkdownText ||
                              (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(text));
            if (rich) {
                faults.push_back(QStringLiteral("rich text: %1 renders the service's markup").arg(describe(widget)));
            }
        }
    }
    return faults;
}

}  // namespace verdane::sweep
