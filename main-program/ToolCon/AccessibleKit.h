#pragma once
#include <QAccessible>
#include <QString>
#include <QStringList>

#include <functional>

class QAbstractItemView;
class QLabel;
class QWidget;

// What a screen reader hears of our own widgets. The platform's controls
// describe themselves; ours are plain widgets underneath, so the role, the
// selected state and the rows a list shows are told here, once for all screens.
namespace AccessibleKit {

// Every widget of the class named (and of its subclasses) is heard with
// `role`. Call before the first such widget is made.
void registerRole(const char* className, QAccessible::Role role);

// This one widget is heard with `role`, whatever its class says.
void setRole(QWidget* widget, QAccessible::Role role);

// The widget can be selected (a page tab, a list row); `selected` says
// whether it is. A change is reported.
void setSelected(QWidget* widget, bool selected);

// The widget is heard as checkable (a choice drawn by our own pictures);
// `checked` says whether it is. A change is reported.
void setChecked(QWidget* widget, bool checked);

// A list whose rows are widgets of their own (a row with buttons in it): the
// reader walks `rows()` as the list's items and each row's controls inside it.
void setRowWidgets(QAbstractItemView* view, std::function<QList<QWidget*>()> rows);
// `row` is one of the list's rows (call as the row is made or reused); it is
// named by the texts it shows unless it has a name of its own.
void setRow(QWidget* row, QAbstractItemView* list);
// The keyboard's row of such a list moved to `row`: reported as the focus
// while the list holds the keyboard.
void rowFocused(QWidget* row);

// A tick of the view's model that changes is reported as the cell's checked
// state changing. Call after the model is set.
void followTicks(QAbstractItemView* view);

// The texts the widget shows in its labels, top to bottom, left to right;
// a button's own label is left to the button.
QStringList shownTexts(const QWidget* content);

// The dialog's name: its own accessible name or title, else its question
// (the top-most text it shows).
QString dialogName(const QWidget* content);

// An end page's result: the page's description and that of `alsoOn` (the
// control the keyboard lands on, so the result is read with it), reported
// as the page appears.
void announce(QWidget* page, const QString& result, QWidget* alsoOn = nullptr);
// The same with the result read off the page: its headline (the largest
// text when none is named), then the other texts it shows.
QString announcePage(QWidget* page, QWidget* alsoOn = nullptr, const QLabel* headline = nullptr);

// Whether the widget is out of sight: hidden, or parked where no part of it
// falls inside its window.
bool isOutOfSight(const QWidget* widget);

}  // namespace AccessibleKit
