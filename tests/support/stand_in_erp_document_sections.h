#pragma once

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <memory>

#include "services/row.h"

class StandInBackOffice;

// The sub-records of the stand-in's documents, kept per document number: duplicates,
// seals, attached files, payments and import records, and the commands of the document
// form's commands tab. Install after installErpDocumentActions: the commands work on its
// document store through its handlers, and the tax rows gain the columns of the taxes tab
// and a withholding row.
//
//   "Document.Duplicate.Create"  replaces the duplicates by "Duplicata_Quantidade" rows
//                                from "Duplicata_Inicio", "Duplicata_Espacamento" days
//                                apart, sharing "Duplicata_Valor"; answers {"Documento",
//                                "Quantidade_Criada"}.
//   "Document.Seal.Save"         adds the seal "Lacres"; answers {"Documento", "Confirmado"}.
//   "Document.File.Save"         checks that "Ficheiro_Conteudo" decodes to
//                                "Ficheiro_Tamanho" bytes and adds the file; answers
//                                {"Ficheiro": its name}.
//   "Document.Payment.Save"      adds the payment; answers {"Documento", "Gravado" 1}.
//   "Document.*.Query"           the rows kept for the document.
//   "Document.Line.Copy", "Document.Discount.Save", "Document.Lines.Delete",
//   "Document.Move", "Document.Copy", "Document.Duplicate": carried out on the store.
//
// With an action switched to "not confirmed" its write is still carried out, but the
// answer lacks the confirmation (the count created is one short, the file name empty,
// "Gravado" 0).
class ErpDocumentSections {
public:
    void setUnconfirmed(const QString& action, bool unconfirmed = true);
    bool unconfirmed(const QString& action) const { return m_unconfirmed.contains(action); }

    QList<Row> duplicates(const QString& number) const { return m_duplicates.value(number); }
    QList<Row> seals(const QString& number) const { return m_seals.value(number); }
    QList<Row> files(const QString& number) const { return m_files.value(number); }
    QList<Row> payments(const QString& number) const { return m_payments.value(number); }
    void setImports(const QString& number, QList<Row> rows) { m_imports.insert(number, std::move(rows)); }

private:
    friend std::shared_ptr<ErpDocumentSections> installErpDocumentSectionActions(StandInBackOffice& backOffice);

    QSet<QString> m_unconfirmed;
    QHash<QString, QList<Row>> m_duplicates, m_seals, m_files, m_payments, m_imports;
};

std::shared_ptr<ErpDocumentSections> installErpDocumentSectionActions(StandInBackOffice& backOffice);
