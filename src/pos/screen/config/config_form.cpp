/*
 * Builds the form's shared widgets and the style sheet that dresses them. The two halves meet in
 * dynamic properties: the builders set "role" and "segment", and the selectors in styleSheet()
 * match those exact strings, so a value renamed on one side loses its look without any error. The
 * widgets get that look only where the sheet is applied to them or to an ancestor.
 */
#include "pos/screen/config/config_form.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>

#include "widgets/norvane_theme.h"

QLabel* ConfigForm::label(QWidget* parent, const QString& objectName) {
    auto* label = new QLabel(parent);
    // Left to itself, QLabel guesses the format and would render text that looks like markup as
    // rich text.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    if (!objectName.isEmpty()) {
        label->setObjectName(objectName);
    }
    return label;
}

QLabel* ConfigForm::help(QWidget* parent, const QString& objectName) {
    QLabel* label = ConfigForm::label(parent, objectName);
    label->setProperty("role", QStringLiteral("help"));
    return label;
}

QLabel* ConfigForm::error(QWidget* parent, const QString& objectName) {
    QLabel* label = ConfigForm::label(parent, objectName);
    label->setProperty("role", QStringLiteral("error"));
    // An explicit hide() outlasts the parent being shown, so the line takes no room until someone
    // shows it.
    label->hide();
    return label;
}

void ConfigForm::setItems(QComboBox* box, const QList<std::pair<QString, QString>>& items,
                          const QString& current) {
    // clear() and the first addItem() both move the current index, which would reach listeners as
    // a change of choice.
    const QSignalBlocker blocker(box);
    box->clear();
    for (const auto& [label, value] : items) {
        box->addItem(label, value);
    }
    // findData() gives -1 for a value that is not listed, which leaves the box with nothing
    // selected instead of the first item that addItem() had made current.
    box->setCurrentIndex(box->findData(current));
}

QWidget* ConfigForm::segmented(QWidget* parent, QButtonGroup* group, const QString& first,
                               const QString& second, const QString& firstName, const QString& secondName) {
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    int id = 0;
    for (const auto& [text, name] : {std::pair{first, firstName}, std::pair{second, secondName}}) {
        auto* button = new QPushButton(text, row);
        button->setObjectName(name);
        button->setCheckable(true);
        button->setProperty("segment", id == 0 ? QStringLiteral("first") : QStringLiteral("last"));
        // The id is raised only here, after the "segment" test above has used it: the first button
        // gets 0 and the second 1.
        group->addButton(button, id++);
        layout->addWidget(button, 1);
    }
    return row;
}

QString ConfigForm::styleSheet() {
    // The colours fill %1 to %4 in the order of the arg() list below, and a repeated marker such
    // as %1 is replaced everywhere.
    return QStringLiteral(R"(
QFrame#configSection {
    background: #FFFFFF;
    border: 1px solid %1;
    border-radius: 12px;
}
QLabel[role="sectionTitle"] { font-weight: bold; }
QLabel[role="help"] { color: #5A6466; }
QLabel[role="error"] { color: %2; }
QLineEdit[error="true"] { border: 2px solid %2; padding: 5px 7px; }
QPushButton[segment="true"], QPushButton[segment="first"], QPushButton[segment="last"] {
    background: transparent;
    color: %3;
    border: 1px solid %1;
    border-radius: 0px;
    padding: 8px 20px;
}
QPushButton[segment="first"] { border-top-left-radius: 18px; border-bottom-left-radius: 18px; }
QPushButton[segment="last"] { border-top-right-radius: 18px; border-bottom-right-radius: 18px; }
QPushButton[segment="true"]:checked, QPushButton[segment="first"]:checked, QPushButton[segment="last"]:checked {
    background: %4;
    color: %3;
    font-weight: bold;
}
)")
        .arg(NorvaneTheme::outline().name(), NorvaneTheme::error().name(), NorvaneTheme::primary().name(),
             NorvaneTheme::primaryContainer().name());
}
