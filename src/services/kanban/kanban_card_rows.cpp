/*
 * Gives meaning to the untyped rows of the kanban requests: which keys form a table, which key
 * identifies an entry, and which options a list offers. Rows go in and values or new lists come
 * out; the only lasting data are the constant column and colour tables, built on first use. The
 * option functions share optionCode and optionLabel, so a missing label is worded alike wherever a
 * list is shown.
 */
#include "services/kanban/kanban_card_rows.h"

#include "models/lookup_value.h"

namespace {

Row option(const QString& code, const QString& label) {
    return Row{{QStringLiteral("Code"), code}, {QStringLiteral("Label"), label}};
}

bool flag(const QString& text) { return text == u"1" || text.toLower() == u"true"; }

// Codes with their captions, in the order the list shows them. In lower case each code is also a
// name in the table of kanbanColor; a colour added only here would be painted in that function's
// default teal.
const QList<std::pair<QString, QString>>& colours() {
    static const QList<std::pair<QString, QString>> list{
        {QStringLiteral("White"), QStringLiteral("Branco")},
        {QStringLiteral("Gray"), QStringLiteral("Cinzento")},
        {QStringLiteral("Black"), QStringLiteral("Preto")},
        {QStringLiteral("Navy"), QStringLiteral("Azul-marinho")},
        {QStringLiteral("Blue"), QStringLiteral("Azul")},
        {QStringLiteral("Teal"), QStringLiteral("Verde-azulado")},
        {QStringLiteral("Green"), QStringLiteral("Verde")},
        {QStringLiteral("Yellow"), QStringLiteral("Amarelo")},
        {QStringLiteral("Khaki"), QStringLiteral("Caqui")},
        {QStringLiteral("Orange"), QStringLiteral("Laranja")},
        {QStringLiteral("Red"), QStringLiteral("Vermelho")},
        {QStringLiteral("Pink"), QStringLiteral("Rosa")},
        {QStringLiteral("Purple"), QStringLiteral("Roxo")},
    };
    return list;
}

}  // namespace

namespace KanbanCardRows {

const Columns& columns(KanbanCardList list) {
    static const Columns users{{QStringLiteral("UserID"), QStringLiteral("Utilizador")},
                               {QStringLiteral("Data_Criacao"), QStringLiteral("Data de criação")},
                               {QStringLiteral("Views"), QStringLiteral("Visualizações")}};
    static const Columns notes{{QStringLiteral("From"), QStringLiteral("De")},
                               {QStringLiteral("To"), QStringLiteral("Para")},
                               {QStringLiteral("Message"), QStringLiteral("Assunto")},
                               {QStringLiteral("Data"), QStringLiteral("Data")}};
    static const Columns files{{QStringLiteral("Nome_Ficheiro"), QStringLiteral("Ficheiro")},
                               {QStringLiteral("Nome"), QStringLiteral("Descrição")},
                               {QStringLiteral("Data"), QStringLiteral("Data")}};
    static const Columns history{{QStringLiteral("Utilizador"), QStringLiteral("Utilizador")},
                                 {QStringLiteral("Descricao"), QStringLiteral("O que fez")},
                                 {QStringLiteral("Data"), QStringLiteral("Data")}};
    static const Columns links{{QStringLiteral("URL"), QStringLiteral("Link")},
                               {QStringLiteral("Observacao"), QStringLiteral("Observação")},
                               {QStringLiteral("Data"), QStringLiteral("Data")}};
    // A static empty list, because the function returns a reference that must stay valid after the
    // call.
    static const Columns none;
    switch (list) {
        case KanbanCardList::Users:
            return users;
        case KanbanCardList::Notes:
            return notes;
        case KanbanCardList::Files:
            return files;
        case KanbanCardList::History:
            return history;
        case KanbanCardList::Links:
            return links;
        case KanbanCardList::Maps:
            break;
    }
    return none;
}

QString user(const Row& row) { return row.value(u"UserID"); }

bool isRemovableUser(const Row& row) {
    const QString name = user(row);
    // The comparison with "All" is exact, so "all" would count as an ordinary user.
    return name != u"All" && !name.isEmpty();
}

QString noteId(const Row& row) { return row.value(u"IDMessage"); }

QString date(const Row& row) { return row.value(u"Data"); }

bool reacted(const Row& row, bool like) { return flag(row.value(like ? u"Like" : u"Dislike")); }

QString address(const Row& row, KanbanCardList list) {
    return row.value(list == KanbanCardList::Files ? u"HL" : u"URL");
}

// The removal key is not the column on display: for files the table shows "Nome_Ficheiro" but
// removal uses "Ficheiro", and for links it shows "URL" but removal uses "Link".
QString entryKey(const Row& row, KanbanCardList list) {
    return row.value(list == KanbanCardList::Files ? u"Ficheiro" : u"Link");
}

MapPlace mapPlace(const QList<Row>& rows) {
    // An empty list is treated as one empty row, which gives "0" for both coordinates.
    const Row first = rows.isEmpty() ? Row() : rows.first();
    // "X" fills the latitude and "Y" the longitude. The default applies only when the key is
    // missing; a key with an empty value stays empty.
    return {first.value(u"Morada"), first.contains(u"X") ? first.value(u"X") : QStringLiteral("0"),
            first.contains(u"Y") ? first.value(u"Y") : QStringLiteral("0")};
}

QList<Row> users(const QList<Row>& lookups) {
    QList<Row> list;
    for (const Row& row : lookups) {
        if (row.value(u"Kind") == u"User")
            list.append(row);
    }
    return list;
}

bool hasUser(const QList<Row>& lookups, const QString& name) {
    for (const Row& row : lookups) {
        // The name is compared with the code, not the label, and case matters.
        if (row.value(u"Kind") == u"User" && optionCode(row) == name)
            return true;
    }
    return false;
}

QString optionCode(const Row& row) { return row.value(u"Code"); }

QString optionLabel(const Row& row) {
    const QString label = row.value(u"Label");
    return label.isEmpty() ? NvLookup::noDescription() : label;
}

// The options A "One", B "Two", A "Three" become A "Three", B "Two": the code keeps its first
// position and takes its last label.
QList<std::pair<QString, QString>> optionEntries(const QList<Row>& options) {
    QList<std::pair<QString, QString>> ordered;
    for (const Row& row : options) {
        const QString code = optionCode(row);
        const QString label = optionLabel(row);
        bool replaced = false;
        for (auto& entry : ordered) {
            if (entry.first == code) {
                entry.second = label;
                replaced = true;
            }
        }
        // Appending only unseen codes keeps them unique in the result.
        if (!replaced)
            ordered.append({code, label});
    }
    return ordered;
}

// With options A and B and the selection C, a third option C is added so that the current value
// stays visible and selectable. An empty selection adds nothing, and codes are compared with case.
Choice listChoice(const QList<Row>& options, const QString& selected) {
    Choice choice{options, selected};
    bool known = false;
    for (const Row& row : options)
        known = known || optionCode(row) == selected;
    if (!known && !selected.isEmpty())
        choice.options.append(option(selected, NvLookup::noDescription()));
    return choice;
}

Choice colourChoice(const QString& selected) {
    Choice choice{{}, selected};
    bool known = false;
    for (const auto& [code, label] : colours()) {
        choice.options.append(option(code, label));
        // The selection takes the spelling of the list, so "navy" becomes "Navy" and equals the
        // code of its option.
        if (!known && code.compare(selected, Qt::CaseInsensitive) == 0) {
            known = true;
            choice.selected = code;
        }
    }
    // Unlike listChoice, this also adds an option for an empty selection. A value such as
    // "#123456" becomes the fourteenth entry and keeps its own text as its code.
    if (!known)
        choice.options.append(option(selected, QStringLiteral("Cor atual")));
    return choice;
}

}  // namespace KanbanCardRows
