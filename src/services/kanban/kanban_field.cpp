/*
 * Answers questions about one form field from its stored members, comparing type and flag words in
 * lower case. The type drives both the choice of editor and the numeric test, and the pick-list
 * options are turned into the same "Code" and "Label" rows that the lookup lists use.
 */
#include "services/kanban/kanban_field.h"

#include "models/lookup_value.h"

QString KanbanField::id() const { return m_values.text(u"bind"); }

QString KanbanField::value() const { return m_values.text(u"value"); }

QString KanbanField::label() const { return m_values.text(u"label"); }

QString KanbanField::type() const { return m_values.text(u"type", QStringLiteral("text")).toLower(); }

KanbanField::Editor KanbanField::editor() const {
    const QString kind = type();
    if (kind == u"lov")
        return Editor::List;
    if (kind == u"color")
        return Editor::Colour;
    if (kind == u"date")
        return Editor::Date;
    if (kind == u"progress")
        return Editor::Progress;
    if (kind == u"textarea")
        return Editor::TextArea;
    if (kind == u"password")
        return Editor::Password;
    return Editor::Line;
}

QList<Row> KanbanField::options() const {
    QList<Row> options;
    for (const JsonTextValue& element : m_values.value(u"options").toList()) {
        if (!element.isObject())
            continue;
        const KanbanObject option(element.toObject());
        QString label = option.text(u"Name");
        // "label" is consulted only when "Name" is absent or null; an empty "Name" is kept as an
        // empty label.
        if (!option.contains(u"Name") || option.value(u"Name").isNull())
            label = option.text(u"label", NvLookup::noDescription());
        options.append(Row{{QStringLiteral("Code"), option.text(u"value")}, {QStringLiteral("Label"), label}});
    }
    return options;
}

// Only "true" counts here, while readOnly also takes "1".
bool KanbanField::required() const { return m_values.text(u"required").toLower() == u"true"; }

bool KanbanField::readOnly() const {
    JsonTextValue flag = m_values.value(u"ReadOnly");
    // The second spelling is read only when the first is absent or null, so a "ReadOnly" of false
    // wins over a "readonly" of true.
    if (flag.isNull())
        flag = m_values.value(u"readonly");
    const QString text = flag.textForm().toLower();
    return !flag.isNull() && (text == u"1" || text == u"true");
}

bool KanbanField::object() const { return m_values.text(u"object").toLower() == u"true"; }

// These types have no case in editor() and are therefore edited as a plain line; this test tells
// them apart from text.
bool KanbanField::numeric() const {
    const QString t = type();
    return t == u"numeric" || t == u"number" || t == u"money" || t == u"percent";
}
