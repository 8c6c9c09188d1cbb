#include "ToolCon/AccessibleKit.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAccessibleWidget>
#include <QApplication>
#include <QHash>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QTextDocumentFragment>

#include <algorithm>
#include <memory>

namespace {

const char* const kRoleProperty = "tvAccessibleRole";
const char* const kSelectedProperty = "tvAccessibleSelected";
const char* const kListProperty = "tvAccessibleRowList";
const char* const kCheckedProperty = "tvAccessibleChecked";

QHash<QByteArray, QAccessible::Role>& registeredRoles()
{
    static QHash<QByteArray, QAccessible::Role> roles;
    return roles;
}

// The rows of each list that shows widgets as its rows, by the list.
QHash<const QAbstractItemView*, std::function<QList<QWidget*>()>>& rowLists()
{
    static QHash<const QAbstractItemView*, std::function<QList<QWidget*>()>> lists;
    return lists;
}

QList<QWidget*> rowsOf(const QAbstractItemView* view)
{
    const auto found = rowLists().constFind(view);
    if (found == rowLists().constEnd() || !*found)
        return {};
    QList<QWidget*> rows = (*found)();
    rows.removeIf([view](QWidget* row) {
        return !row || row->isHidden() || row->property(kListProperty).value<QObject*>() != view;
    });
    return rows;
}

// A title as heard: the mnemonic's marker dropped, a doubled one kept once.
QString withoutMnemonic(QString text)
{
    for (qsizetype at = text.indexOf(QLatin1Char('&')); at >= 0 && at < text.size();
         at = text.indexOf(QLatin1Char('&'), at + 1))
        text.remove(at, 1);
    return text;
}

class KitWidget : public QAccessibleWidget
{
public:
    KitWidget(QWidget* widget, QAccessible::Role role) : QAccessibleWidget(widget, role) {}

    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        const QVariant selected = widget()->property(kSelectedProperty);
        if (selected.isValid()) {
            state.selectable = true;
            state.selected = selected.toBool();
        }
        if (auto* button = qobject_cast<QAbstractButton*>(widget()); button && button->isCheckable()) {
            state.checkable = true;
            state.checked = button->isChecked();
        }
        const QVariant checked = widget()->property(kCheckedProperty);
        if (checked.isValid()) {
            state.checkable = true;
            state.checked = checked.toBool();
        }
        if (AccessibleKit::isOutOfSight(widget())) {
            state.invisible = true;
            state.offscreen = true;
            state.focused = false;
        }
        return state;
    }

    QString text(QAccessible::Text t) const override
    {
        // A dialog is named by what it asks, read when asked, so a question
        // set after the panel was made is the one heard.
        const bool dialog = role() == QAccessible::Dialog || role() == QAccessible::AlertMessage;
        if (dialog && t == QAccessible::Name && widget()->accessibleName().isEmpty())
            return AccessibleKit::dialogName(widget());
        // Its body, read with the question when it opens.
        if (dialog && t == QAccessible::Description && widget()->accessibleDescription().isEmpty()) {
            const QStringList texts = AccessibleKit::shownTexts(widget());
            if (!texts.isEmpty() && texts.first() == AccessibleKit::dialogName(widget()))
                return texts.mid(1).join(QLatin1Char(' '));
            return texts.join(QLatin1Char(' '));
        }
        // A button heard with another role is still named by its title,
        // which only the platform's button interface would read.
        if (t == QAccessible::Name && widget()->accessibleName().isEmpty())
            if (auto* button = qobject_cast<QAbstractButton*>(widget()); button && !button->text().isEmpty())
                return withoutMnemonic(button->text());
        return QAccessibleWidget::text(t);
    }

    // A button heard with another role is still pressed as a button; a page
    // tab of our own is pressed as the keyboard presses it, with Space.
    QStringList actionNames() const override
    {
        QStringList names = QAccessibleWidget::actionNames();
        if (qobject_cast<QAbstractButton*>(widget()) || role() == QAccessible::PageTab)
            names.prepend(pressAction());
        return names;
    }
    void doAction(const QString& action) override
    {
        auto* button = qobject_cast<QAbstractButton*>(widget());
        if (action != pressAction()) {
            QAccessibleWidget::doAction(action);
        } else if (button) {
            button->click();
        } else if (role() == QAccessible::PageTab && widget()->isEnabled()) {
            QKeyEvent press(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
            QKeyEvent release(QEvent::KeyRelease, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
            QCoreApplication::sendEvent(widget(), &press);
            QCoreApplication::sendEvent(widget(), &release);
        }
    }

    // A row widget sits in the list's viewport; the reader finds it under the list.
    QAccessibleInterface* parent() const override
    {
        if (auto* list = qobject_cast<QAbstractItemView*>(widget()->property(kListProperty).value<QObject*>()))
            return QAccessible::queryAccessibleInterface(list);
        return QAccessibleWidget::parent();
    }
};

// A list whose rows are widgets: its items are those rows, in order.
class RowList : public KitWidget
{
public:
    explicit RowList(QAbstractItemView* view) : KitWidget(view, QAccessible::List) {}

    QAbstractItemView* view() const { return static_cast<QAbstractItemView*>(widget()); }

    int childCount() const override { return static_cast<int>(rowsOf(view()).size()); }
    QAccessibleInterface* child(int index) const override
    {
        const QList<QWidget*> rows = rowsOf(view());
        return index >= 0 && index < rows.size() ? QAccessible::queryAccessibleInterface(rows.at(index)) : nullptr;
    }
    int indexOfChild(const QAccessibleInterface* child) const override
    {
        return child ? static_cast<int>(rowsOf(view()).indexOf(child->object())) : -1;
    }
    QAccessibleInterface* focusChild() const override
    {
        for (QWidget* row : rowsOf(view()))
            if (QAccessibleInterface* face = QAccessible::queryAccessibleInterface(row); face && face->state().focused)
                return face;
        return nullptr;
    }
};

class RowWidget : public KitWidget
{
public:
    explicit RowWidget(QWidget* row) : KitWidget(row, QAccessible::ListItem) {}

    // A row is named by what it shows, read when asked.
    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name && widget()->accessibleName().isEmpty())
            return AccessibleKit::shownTexts(widget()).join(QStringLiteral(", "));
        return KitWidget::text(t);
    }

    QAccessible::State state() const override
    {
        QAccessible::State state = KitWidget::state();
        state.focusable = true;
        auto* list = qobject_cast<QAbstractItemView*>(widget()->property(kListProperty).value<QObject*>());
        state.focused = list && list->hasFocus() && widget()->property("tvAccessibleFocusRow").toBool();
        return state;
    }
};

QAccessibleInterface* factory(const QString& className, QObject* object)
{
    if (!object || !object->isWidgetType())
        return nullptr;
    auto* widget = static_cast<QWidget*>(object);
    // The widget's own role answers for its most derived class, before the
    // platform's interface for any class it inherits.
    if (className == QLatin1String(object->metaObject()->className())) {
        if (auto* view = qobject_cast<QAbstractItemView*>(object); view && rowLists().contains(view))
            return new RowList(view);
        if (object->property(kListProperty).isValid())
            return new RowWidget(widget);
        const QVariant role = object->property(kRoleProperty);
        if (role.isValid())
            return new KitWidget(widget, static_cast<QAccessible::Role>(role.toInt()));
    }
    const auto found = registeredRoles().constFind(className.toLatin1());
    if (found != registeredRoles().constEnd())
        return new KitWidget(widget, *found);
    return nullptr;
}

void install()
{
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    QAccessible::installFactory(factory);
    // A message box is an alert, named by what it says when its title does not.
    registeredRoles().insert("QMessageBox", QAccessible::AlertMessage);
}

// An interface made before the widget's role was told is dropped, so the
// next question makes it again with the role.
void forget(QWidget* widget, QAccessible::Role role)
{
    if (QAccessibleInterface* face = QAccessible::queryAccessibleInterface(widget); face && face->role() != role)
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(face));
}


// The ticks of a list's top rows, by row and column (a tree's inner rows
// are read from their cells when asked).
QHash<QPair<int, int>, bool> ticksOf(const QAbstractItemModel* model)
{
    QHash<QPair<int, int>, bool> ticks;
    if (!model)
        return ticks;
    for (int row = 0; row < model->rowCount(); ++row)
        for (int column = 0; column < model->columnCount(); ++column) {
            const QVariant tick = model->index(row, column).data(Qt::CheckStateRole);
            if (tick.isValid())
                ticks.insert({row, column}, tick.toInt() == Qt::Checked);
        }
    return ticks;
}

void reportTick(QAbstractItemView* view, int row, int column)
{
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(view);
    QAccessibleTableInterface* table = face ? face->tableInterface() : nullptr;
    QAccessibleInterface* cell = table ? table->cellAt(row, column) : nullptr;
    if (!cell)
        return;
    QAccessible::State changed;
    changed.checked = true;
    QAccessibleStateChangeEvent event(cell, changed);
    QAccessible::updateAccessibility(&event);
}

}  // namespace

namespace AccessibleKit {

void registerRole(const char* className, QAccessible::Role role)
{
    install();
    registeredRoles().insert(QByteArray(className), role);
}

void setRole(QWidget* widget, QAccessible::Role role)
{
    install();
    widget->setProperty(kRoleProperty, static_cast<int>(role));
    forget(widget, role);
}

void setSelected(QWidget* widget, bool selected)
{
    const QVariant before = widget->property(kSelectedProperty);
    widget->setProperty(kSelectedProperty, selected);
    if (before.isValid() && before.toBool() == selected)
        return;
    QAccessible::State changed;
    changed.selected = true;
    QAccessibleStateChangeEvent event(widget, changed);
    QAccessible::updateAccessibility(&event);
}

void setChecked(QWidget* widget, bool checked)
{
    const QVariant before = widget->property(kCheckedProperty);
    widget->setProperty(kCheckedProperty, checked);
    if (before.isValid() && before.toBool() == checked)
        return;
    QAccessible::State changed;
    changed.checked = true;
    QAccessibleStateChangeEvent event(widget, changed);
    QAccessible::updateAccessibility(&event);
}

void setRowWidgets(QAbstractItemView* view, std::function<QList<QWidget*>()> rows)
{
    install();
    rowLists().insert(view, std::move(rows));
    QObject::connect(view, &QObject::destroyed, [view] { rowLists().remove(view); });
    forget(view, QAccessible::List);
}

void setRow(QWidget* row, QAbstractItemView* list)
{
    if (row->property(kListProperty).value<QObject*>() == list)
        return;
    row->setProperty(kListProperty, QVariant::fromValue<QObject*>(list));
    forget(row, QAccessible::ListItem);
}

void rowFocused(QWidget* row)
{
    auto* list = qobject_cast<QAbstractItemView*>(row->property(kListProperty).value<QObject*>());
    if (!list)
        return;
    for (QWidget* other : rowsOf(list))
        other->setProperty("tvAccessibleFocusRow", other == row);
    if (!list->hasFocus())
        return;
    QAccessibleEvent event(row, QAccessible::Focus);
    QAccessible::updateAccessibility(&event);
}

void followTicks(QAbstractItemView* view)
{
    QAbstractItemModel* model = view->model();
    if (!model || view->property("tvAccessibleTicks").toBool())
        return;
    view->setProperty("tvAccessibleTicks", true);
    QPointer<QAbstractItemView> guard(view);
    // The ticks last seen: lists reload whole or redraw every row when one
    // tick changes, and only the ticks that changed are reported.
    auto known = std::make_shared<QHash<QPair<int, int>, bool>>(ticksOf(model));
    auto compare = [guard, known] {
        if (!guard)
            return;
        const QHash<QPair<int, int>, bool> now = ticksOf(guard->model());
        if (QAccessible::isActive())
            for (auto it = now.constBegin(); it != now.constEnd(); ++it)
                if (known->contains(it.key()) && known->value(it.key()) != it.value())
                    reportTick(guard, it.key().first, it.key().second);
        *known = now;
    };
    auto refresh = [guard, known] {
        if (guard)
            *known = ticksOf(guard->model());
    };
    QObject::connect(model, &QAbstractItemModel::modelReset, view, compare);
    QObject::connect(model, &QAbstractItemModel::dataChanged, view,
                     [compare](const QModelIndex&, const QModelIndex&, const QList<int>& roles) {
                         if (roles.isEmpty() || roles.contains(Qt::CheckStateRole))
                             compare();
                     });
    QObject::connect(model, &QAbstractItemModel::rowsInserted, view, refresh);
    QObject::connect(model, &QAbstractItemModel::rowsRemoved, view, refresh);
    QObject::connect(model, &QAbstractItemModel::layoutChanged, view, refresh);
}

namespace {

// The labels the widget shows, top to bottom, left to right; a button's own
// label is the button's.
QList<QLabel*> shownLabels(const QWidget* content)
{
    QList<std::pair<QPoint, QLabel*>> labels;
    for (QLabel* label : content->findChildren<QLabel*>()) {
        if (label->text().trimmed().isEmpty() || !label->isVisibleTo(const_cast<QWidget*>(content)))
            continue;
        bool inButton = false;
        for (QWidget* up = label->parentWidget(); up && up != content; up = up->parentWidget())
            inButton = inButton || qobject_cast<QAbstractButton*>(up);
        if (!inButton)
            labels.append({label->mapTo(content, QPoint(0, 0)), label});
    }
    std::stable_sort(labels.begin(), labels.end(), [](const auto& a, const auto& b) {
        return a.first.y() != b.first.y() ? a.first.y() < b.first.y() : a.first.x() < b.first.x();
    });
    QList<QLabel*> out;
    for (const auto& label : labels)
        out << label.second;
    return out;
}

QString plainTextOf(const QLabel* label)
{
    QString text = label->text();
    if (label->textFormat() != Qt::PlainText && Qt::mightBeRichText(text))
        text = QTextDocumentFragment::fromHtml(text).toPlainText();
    return text.simplified();
}

}  // namespace

QStringList shownTexts(const QWidget* content)
{
    QStringList out;
    for (const QLabel* label : shownLabels(content))
        out << plainTextOf(label);
    return out;
}

QString dialogName(const QWidget* content)
{
    if (!content->accessibleName().isEmpty())
        return content->accessibleName();
    // A title that is only the program's name says nothing of the dialog.
    if (!content->windowTitle().isEmpty() && content->windowTitle() != QApplication::applicationDisplayName()
        && content->windowTitle() != QApplication::applicationName())
        return content->windowTitle();
    // The question: the first text the dialog shows.
    const QStringList texts = shownTexts(content);
    if (!texts.isEmpty())
        return texts.first();
    return content->window()->windowTitle().isEmpty() ? QApplication::applicationDisplayName()
                                                      : content->window()->windowTitle();
}

QString announcePage(QWidget* page, QWidget* alsoOn, const QLabel* headline)
{
    // The headline first: it is the result; the rest (the volume, the
    // details) follows in reading order. Without one named, the largest text.
    QList<QLabel*> labels = shownLabels(page);
    auto first = std::find(labels.begin(), labels.end(), headline);
    if (first == labels.end())
        first = std::max_element(labels.begin(), labels.end(), [](const QLabel* a, const QLabel* b) {
            return a->font().pointSizeF() < b->font().pointSizeF();
        });
    if (first != labels.end())
        labels.move(int(first - labels.begin()), 0);
    QStringList texts;
    for (const QLabel* label : labels)
        texts << plainTextOf(label);
    const QString result = texts.join(QLatin1Char(' '));
    announce(page, result, alsoOn);
    return result;
}

void announce(QWidget* page, const QString& result, QWidget* alsoOn)
{
    page->setAccessibleDescription(result);
    if (alsoOn)
        alsoOn->setAccessibleDescription(result);
    QAccessibleEvent event(page, QAccessible::Alert);
    QAccessible::updateAccessibility(&event);
}

bool isOutOfSight(const QWidget* widget)
{
    if (!widget->isVisible())
        return true;
    if (widget->isWindow())
        return false;
    // Clipped by every parent up to the window: a page parked beside or
    // below its slot shows nothing.
    const QWidget* window = widget->window();
    QRect seen(widget->mapTo(window, QPoint(0, 0)), widget->size());
    for (const QWidget* up = widget->parentWidget(); up && up != window; up = up->parentWidget())
        seen &= QRect(up->mapTo(window, QPoint(0, 0)), up->size());
    return !seen.intersects(window->rect());
}

}  // namespace AccessibleKit
