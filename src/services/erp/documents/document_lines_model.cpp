/*
 * Presents a document's lines as a flat, read-only table. setLines() hands over the lines, the
 * line types and the VAT rates together. From then on data() works out each cell on request from
 * those three members, so nothing formatted is cached. The column enumerators index the
 * specification table and also drive the switch in data() and the alignment ranges, so their order
 * ties all of these together.
 */
#include "services/erp/documents/document_lines_model.h"

#include <algorithm>

#include "models/plain_tool_tip.h"
#include "services/erp/documents/document_lines.h"
#include "services/erp/documents/document_numbers.h"

namespace {

struct ColumnSpec {
    const char* heading;
    int width;
    int share;
};

// One entry per column, matched to the enum by position alone, so a new column needs its entry at
// the same place. The columns with width 0 have a share instead: 600 free pixels split 2 to 4 give
// 200 and 400.
const ColumnSpec kColumns[DocumentLinesModel::ColumnCount] = {
    {"#", 52, 0},         {"Tipo", 112, 0},  {"Referência", 0, 2}, {"Descrição", 0, 4}, {"Qtd.", 76, 0},
    {"Preço", 86, 0},     {"Desc.%", 70, 0}, {"IVA%", 70, 0},       {"Total", 95, 0},    {"", 104, 0},
};

// Presence decides, not content: a line with a blank "Desconto" and "Desconto1" = "5" gives the
// blank one, and the cell shows "—".
QString firstPresent(const Row& line, std::initializer_list<QStringView> keys) {
    for (QStringView key : keys) {
        if (line.contains(key))
            return line.value(key);
    }
    return {};
}

}  // namespace

DocumentLinesModel::DocumentLinesModel(QObject* parent) : QAbstractTableModel(parent) {}

int DocumentLinesModel::columnWidth(int column) {
    return column >= 0 && column < ColumnCount ? kColumns[column].width : 0;
}

int DocumentLinesModel::columnShare(int column) {
    return column >= 0 && column < ColumnCount ? kColumns[column].share : 0;
}

void DocumentLinesModel::setLines(const QList<Row>& lines, const QList<LookupValue>& lineTypes,
                                  const QHash<QString, QString>& vatRates) {
    // The sizes are compared first because std::equal reads as many entries from the old list as
    // the new one has, and would run past its end if that were shorter.
    const bool typesChanged = lineTypes.size() != m_lineTypes.size() ||
                              !std::equal(lineTypes.cbegin(), lineTypes.cend(), m_lineTypes.cbegin(),
                                          [](const LookupValue& a, const LookupValue& b) {
                                              return a.code == b.code && a.description == b.description;
                                          });
    // A model reset makes attached views drop their selection and current cell, so a call with
    // equal content must leave the model untouched.
    if (lines == m_lines && !typesChanged && vatRates == m_vatRates)
        return;
    beginResetModel();
    m_lines = lines;
    m_lineTypes = lineTypes;
    m_vatRates = vatRates;
    endResetModel();
}

QString DocumentLinesModel::lineTypeDescription(const Row& line, const QList<LookupValue>& lineTypes) {
    // A "Tipo" that is present but blank still hides "Tipo_Linha", and the description comes out
    // empty.
    const QString code = (line.contains(u"Tipo") ? line.value(u"Tipo") : line.value(u"Tipo_Linha")).trimmed();
    if (code.isEmpty())
        return {};
    for (const LookupValue& type : lineTypes) {
        if (type.code.compare(code, Qt::CaseInsensitive) == 0)
            return type.description;
    }
    return {};
}

int DocumentLinesModel::rowCount(const QModelIndex& parent) const {
    // Qt asks for children with a valid parent; a flat table has to answer 0 there.
    return parent.isValid() ? 0 : int(m_lines.size());
}

int DocumentLinesModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant DocumentLinesModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= m_lines.size())
        return {};
    if (role == Qt::TextAlignmentRole) {
        // The range relies on the numeric columns being contiguous in the enum; headerData()
        // repeats it so that headings line up with their cells.
        return index.column() >= Quantity && index.column() <= Total ? QVariant(Qt::AlignRight | Qt::AlignVCenter)
                                                                    : QVariant(Qt::AlignLeft | Qt::AlignVCenter);
    }
    if (role == Qt::ToolTipRole) {
        // Asks for the display text again, so the tooltip always matches the cell, including the
        // "—" of a blank number.
        const QString text = data(index, Qt::DisplayRole).toString();
        return text.isEmpty() ? QVariant() : QVariant(plainToolTip(text));
    }
    if (role != Qt::DisplayRole)
        return {};
    const Row& line = m_lines.at(index.row());
    switch (index.column()) {
    case Number:
        return line.value(u"Linha");
    case Type:
        return lineTypeDescription(line, m_lineTypes);
    case Reference:
        return line.value(u"Referencia");
    case Description:
        return line.value(u"Descricao");
    case Quantity:
        return DocumentNumbers::shown(line.value(u"Quantidade"), 3);
    case Price:
        return DocumentNumbers::shown(line.value(u"Preco"), 2);
    case Discount:
        return DocumentNumbers::shown(firstPresent(line, {u"Desconto", u"Desconto1"}), 2);
    case Vat:
        return DocumentNumbers::shown(DocumentLines::rateText(line, m_vatRates), 2);
    case Total:
        return DocumentNumbers::shown(line.value(u"Total_Linha"), 2);
    default:
        return {};
    }
}

QVariant DocumentLinesModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || section < 0 || section >= ColumnCount)
        return {};
    if (role == Qt::TextAlignmentRole)
        return section >= Quantity && section <= Total ? QVariant(Qt::AlignRight | Qt::AlignVCenter)
                                                       : QVariant(Qt::AlignLeft | Qt::AlignVCenter);
    if (role != Qt::DisplayRole)
        return {};
    return QString::fromUtf8(kColumns[section].heading);
}
