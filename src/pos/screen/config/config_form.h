#pragma once

#include <QList>
#include <QString>
#include <utility>

class QButtonGroup;
class QComboBox;
class QLabel;
class QWidget;

// What every section of the configuration form is built from, so that they all look
// alike: plain-text labels, help and error lines, drop-downs filled from (label, value)
// pairs and two-segment choices. The form's style sheet gives them their look.
class ConfigForm {
public:
    // A word-wrapped label of plain text.
    static QLabel* label(QWidget* parent, const QString& objectName = {});
    // A label in the muted colour of help lines.
    static QLabel* help(QWidget* parent, const QString& objectName);
    // A label in the error colour, hidden until it has a message.
    static QLabel* error(QWidget* parent, const QString& objectName);

    // Sets a drop-down's items (label, value), keeping the value shown when it is still
    // there; no signal is sent.
    static void setItems(QComboBox* box, const QList<std::pair<QString, QString>>& items,
                         const QString& current);

    // A two-segment choice; the buttons carry the values 0 and 1 as their group ids.
    static QWidget* segmented(QWidget* parent, QButtonGroup* group, const QString& first,
                              const QString& second, const QString& firstName, const QString& secondName);

    // The look of the form: section cards, bold titles, help and error lines, fields on
    // error, segments.
    static QString styleSheet();

private:
    ConfigForm() = delete;
};
