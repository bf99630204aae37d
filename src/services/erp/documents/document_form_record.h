#pragma once

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include "services/row.h"

// The data of the document form: the 107 field texts in their fixed order, the lines,
// the header row the form opened with, and the rules that tie them to the back office
// (the alias table, the initial values, the application of a read row and the map that a
// save and the commands send). The form's widgets show and edit these texts; nothing here
// knows about widgets.
class DocumentFormRecord {
public:
    // `today` is the local date the defaults use.
    DocumentFormRecord(Row headerRow, bool isNew, QDate today);

    // The 107 field keys, in order.
    static const QStringList& fieldKeys();
    // The row keys tried before the key itself ("Tipo" -> "Tipo_Documento").
    static QStringList aliases(const QString& key);
    // The first non-empty trimmed value of the key's aliases and the key in a row.
    static QString serverValue(const Row& row, const QString& key);
    // The first non-empty trimmed value of the keys.
    static QString firstText(const Row& row, const QStringList& keys);
    // The text a field starts with, for the header row of a new or existing document.
    static QString initialValue(const Row& headerRow, bool isNew, const QString& key, QDate today);

    const Row& headerRow() const { return m_header; }
    bool isNew() const { return m_isNew; }

    const Row& fields() const { return m_fields; }
    QString text(const QString& key) const { return m_fields.value(key); }
    // Sets a field; a change of "Total" also refreshes "Duplicata_Valor".
    void setText(const QString& key, const QString& text);
    // The trimmed document number ("Documento").
    QString number() const { return text(QStringLiteral("Documento")).trimmed(); }
    // "Fechado" or "Anulado": the document can no longer be saved or closed.
    bool isFinished() const;

    // The named fields, as the form holds their texts.
    // The key of the document type, whose choice reloads the series.
    static QString typeKey();
    // A key of the main tab's line entry ("LinhaProduto", ...).
    static bool isLineInput(const QString& key);
    QString state() const;  // "Estado"
    // The back office confirmed the close: "Fechado".
    void setClosed();
    QString type() const;  // "Tipo"
    QString series() const;  // "Serie"
    void setSeries(const QString& series);
    QString entity() const;  // "Entidade"
    QString customerName() const;  // "Nome"
    QString address() const;  // "Morada", the code of the customer's address
    QString generalDiscount1() const;  // "DescontoGeral1"
    QString generalDiscount2() const;  // "DescontoGeral2"
    QString subTotal() const;  // "Sub_Total"
    QString creditTotal() const;  // "Credito_Total"
    QString vatTotal() const;  // "IVA_Total"
    QString total() const;  // "Total"
    QString loadingAddress() const;  // "Codigo_Morada_Carga"
    QString loadingDate() const;  // "Data_Carga"
    QString loadingTime() const;  // "Hora_Carga"
    QString deliveryAddress() const;  // "Codigo_Morada_Entrega"
    QString deliveryDate() const;  // "Data_Entrega"
    QString deliveryTime() const;  // "Hora_Entrega"
    QString destination() const;  // "ComandoEntidadeDestino", the entity of a move or copy
    QString productSearch() const;  // "LinhaProduto", what the line entry searches for
    QString sealNumber() const;  // "Lacre_Numero"
    QString fileName() const;  // "Ficheiro_Nome"
    QString fileType() const;  // "Ficheiro_Tipo"
    QString fileDescription() const;  // "Ficheiro_Descricao"
    // The file chosen to attach: its name and type.
    void setChosenFile(const QString& name, const QString& type);

    const QList<Row>& lines() const { return m_lines; }
    void setLines(QList<Row> lines) { m_lines = std::move(lines); }
    // The lines of a document not stored yet: a line saved or removed here only, the
    // totals worked out again (DocumentLineRules::withLocalLine).
    void saveLocalLine(const Row& line, bool create);
    void removeLocalLine(int row);
    // "AGORA": the loading and delivery dates and times at `now`.
    void setDeliveryNow(const QDateTime& now);

    // Applies a row read from the back office and, when there are any, its line rows.
    void applyServerValues(const Row& row, const QList<Row>& serverLines = {});
    // The totals of the lines into "Sub_Total", "IVA_Total" and "Total", the lines' VAT
    // codes taxed at the rates of setVatRates().
    void recalculateTotals();
    // The rates of the VAT lookup, by code.
    void setVatRates(QHash<QString, QString> rates) { m_vatRates = std::move(rates); }
    // "Duplicata_Valor" follows "Total" in the form's money text (empty for no total).
    void fillDuplicateValue();

    // The 107 fields trimmed, then "Tipo_Documento", "Data_Documento", "Codigo_Morada",
    // "Referencia_Externa", "Desconto_Geral1" and "Desconto_Geral2" (discounts with points);
    // the weights and volumes with points.
    Row values() const;
    // What the save sends: values(), "Total_Linhas" and every line key numbered.
    Row saveFields() const;

private:
    Row m_header;
    bool m_isNew = false;
    Row m_fields;
    QList<Row> m_lines;
    QHash<QString, QString> m_vatRates;
};
