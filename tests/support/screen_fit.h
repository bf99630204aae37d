#pragma once

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QList>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRect>
#include <QScrollArea>
#include <QScrollBar>
#include <QStringList>
#include <QTextEdit>
#include <QWidget>
#include <algorithm>

#include "widgets/nv_value_list.h"

// How a form meets a small screen: inside the scroll area that shows it, every control
// can be brought into view (the area scrolls down to it), nothing stands past the right
// edge of what the area shows, and no one-line caption or button is narrower than its
// text. Each check gives one line for every fault found, empty when there is none.
namespace TestSupport {

inline bool isControl(const QWidget* widget) {
    return qobject_cast<const QAbstractButton*>(widget) || qobject_cast<const QLineEdit*>(widget) ||
           qobject_cast<const NvValueList*>(widget) || qobject_cast<const QComboBox*>(widget) ||
           qobject_cast<const QAbstractSpinBox*>(widget) || qobject_cast<const QPlainTextEdit*>(widget) ||
           qobject_cast<const QTextEdit*>(widget);
}

inline QString nameOf(const QWidget* widget) {
    QString text;
    if (auto* button = qobject_cast<const QAbstractButton*>(widget))
        text = button->text();
    else if (auto* label = qobject_cast<const QLabel*>(widget))
        text = label->text();
    return widget->objectName() + u' ' + QString::fromLatin1(widget->metaObject()->className()) +
           (text.isEmpty() ? QString() : QStringLiteral(" \"") + text + u'"');
}

// A widget inside a table's cell: the table is what must be in view (its cells scroll with
// the table, sideways too).
inline bool inItemView(const QWidget* widget) {
    for (const QWidget* parent = widget->parentWidget(); parent; parent = parent->parentWidget()) {
        if (qobject_cast<const QAbstractItemView*>(parent))
            return true;
    }
    return false;
}

// The scroll areas that hold `widget` inside `scroll`, the innermost first, `scroll` last.
inline QList<QScrollArea*> scrollsAround(QWidget* widget, QScrollArea* scroll) {
    QList<QScrollArea*> areas;
    for (QWidget* parent = widget->parentWidget(); parent; parent = parent->parentWidget()) {
        if (auto* area = qobject_cast<QScrollArea*>(parent))
            areas.append(area);
        if (parent == scroll)
            break;
    }
    return areas;
}

// The controls and captions of `form` shown in `scroll` that stand past the right edge of
// what their scroll areas show, or whose one line of text is cut.
inline QStringList cutAtTheRight(QWidget* form, QScrollArea* scroll) {
    QStringList faults;
    for (QWidget* widget : form->findChildren<QWidget*>()) {
        if (!widget->isVisibleTo(scroll->viewport()) || inItemView(widget) ||
            !(isControl(widget) || qobject_cast<QLabel*>(widget) || qobject_cast<QAbstractItemView*>(widget)))
            continue;
        for (QScrollArea* area : scrollsAround(widget, scroll)) {
            QWidget* viewport = area->viewport();
            const QRect shown(widget->mapTo(viewport, QPoint(0, 0)), widget->size());
            if (shown.left() < 0 || shown.right() >= viewport->width()) {
                faults.append(QStringLiteral("past the right edge: ") + nameOf(widget));
                break;
            }
        }
        if (auto* label = qobject_cast<QLabel*>(widget); label && !label->wordWrap() && !label->text().isEmpty() &&
                                                        label->textFormat() != Qt::RichText &&
                                                        label->toolTip().isEmpty() &&
                                                        label->width() < label->fontMetrics().horizontalAdvance(label->text()))
            faults.append(QStringLiteral("caption cut: ") + nameOf(widget));
        if (auto* button = qobject_cast<QPushButton*>(widget);
            button && !button->text().isEmpty() && button->width() < button->sizeHint().width())
            faults.append(QStringLiteral("button text cut: ") + nameOf(widget));
    }
    return faults;
}

// The controls of `form` that scrolling cannot bring whole into view (a control taller
// than a view must show its top). The areas are left scrolled to the top.
inline QStringList unreachable(QWidget* form, QScrollArea* scroll) {
    QStringList faults;
    QList<QScrollArea*> scrolled;
    for (QWidget* widget : form->findChildren<QWidget*>()) {
        if (!widget->isVisibleTo(scroll->viewport()) || inItemView(widget) ||
            !(isControl(widget) || qobject_cast<QAbstractItemView*>(widget)))
            continue;
        const QList<QScrollArea*> areas = scrollsAround(widget, scroll);
        for (QScrollArea* area : areas) {
            // The whole control, not only the text cursor that ensureWidgetVisible shows.
            const QPoint at = widget->mapTo(area->widget(), QPoint(0, 0));
            const int halfWidth = (widget->width() + 1) / 2;
            const int halfHeight = (std::min(widget->height(), area->viewport()->height()) + 1) / 2;
            area->ensureVisible(at.x() + halfWidth, at.y() + halfHeight, halfWidth, halfHeight);
            if (!scrolled.contains(area))
                scrolled.append(area);
        }
        for (QScrollArea* area : areas) {
            QWidget* viewport = area->viewport();
            const QRect shown(widget->mapTo(viewport, QPoint(0, 0)), widget->size());
            const bool top = shown.top() >= 0 && shown.top() < viewport->height();
            const bool whole = shown.bottom() < viewport->height() || shown.height() > viewport->height();
            if (!top || !whole) {
                faults.append(QStringLiteral("out of reach: ") + nameOf(widget));
                break;
            }
        }
    }
    for (QScrollArea* area : scrolled)
        area->verticalScrollBar()->setValue(0);
    return faults;
}

}  // namespace TestSupport
