#include "stand_in_erp_document_sections.h"

#include <QByteArray>
#include <QDate>

#include "stand_in_back_office.h"
#include "stand_in_values.h"

namespace {

using Call = StandInBackOffice::ActionCall;
using StandInValues::cents;
using StandInValues::centsOf;
using StandInValues::failure;

QString number(const Call& call) { return call.query.trimmed(); }

// The rows another handler answers, or none when it answered an error.
QList<Row> answerOf(const StandInBackOffice::ActionHandler& handler, const Call& call) {
    return handler ? handler(call).rows : QList<Row>();
}

Call callFor(const Call& base, const QString& action, const QString& query, Row content) {
    Call call = base;
    call.action = action;
    call.query = query;
    call.content = std::move(content);
    return call;
}

}  // namespace

void ErpDocumentSections::setUnconfirmed(const QString& action, bool unconfirmed) {
    if (unconfirmed)
        m_unconfirmed.insert(action);
    else
        m_unconfirmed.remove(action);
}

std::shared_ptr<ErpDocumentSections> installErpDocumentSectionActions(StandInBackOffice& backOffice) {
    auto sections = std::make_shared<ErpDocumentSections>();
    ErpDocumentSections* s = sections.get();
    const auto kept = [&backOffice, sections](const char* action, QHash<QString, QList<Row>> ErpDocumentSections::* list) {
        backOffice.setActionHandler(QString::fromLatin1(action), [sections, list](const Call& call) {
            return ScriptedReply::withRows(((*sections).*list).value(number(call)));
        });
    };
    kept("Document.Duplicate.Query", &ErpDocumentSections::m_duplicates);
    kept("Document.Seal.Query", &ErpDocumentSections::m_seals);
    kept("Document.File.Query", &ErpDocumentSections::m_files);
    kept("Document.Payment.Query", &ErpDocumentSections::m_payments);
    kept("Document.Import.Query", &ErpDocumentSections::m_imports);
    s->m_imports.insert(QStringLiteral("1"),
                        {Row{{QStringLiteral("DI"), QStringLiteral("DI-2025/0042")},
                             {QStringLiteral("DI_Data"), QStringLiteral("2025-01-20")},
                             {QStringLiteral("Data_Desembaraco"), QStringLiteral("2025-01-24")},
                             {QStringLiteral("Estado_Desembaraco"), QStringLiteral("Desembaraçado")},
                             {QStringLiteral("Valor_Aduaneiro"), QStringLiteral("1520,40")}}});

    // The VAT summary with the columns of the taxes tab, and a withholding below it.
    const StandInBackOffice::ActionHandler taxes = backOffice.actionHandler(QStringLiteral("Document.Tax.Query"));
    backOffice.setActionHandler(QStringLiteral("Document.Tax.Query"), [taxes](const Call& call) {
        QList<Row> list;
        for (Row row : answerOf(taxes, call)) {
            row.insert(QStringLiteral("Descricao"), QStringLiteral("IVA ") + row.value(u"Taxa") + u'%');
            row.insert(QStringLiteral("Incidencia"), row.value(u"Base"));
            row.insert(QStringLiteral("Lei"), QStringLiteral("CIVA art. 18.º"));
            row.insert(QStringLiteral("Interno"), QStringLiteral("0"));
            list.append(row);
            const qint64 base = centsOf(row.value(u"Base"));
            if (base > 0)
                list.append(Row{{QStringLiteral("Descricao"), QStringLiteral("Retenção na fonte")},
                                {QStringLiteral("Incidencia"), cents(base)},
                                {QStringLiteral("Taxa"), QStringLiteral("0,5")},
                                {QStringLiteral("Lei"), QStringLiteral("CIRS art. 101.º")},
                                {QStringLiteral("Valor"), QString::number(double(base) / 20000.0, 'f', 4)},
                                {QStringLiteral("Interno"), QStringLiteral("1")}});
        }
        return ScriptedReply::withRows(list);
    });

    backOffice.setActionHandler(QStringLiteral("Document.Duplicate.Create"), [sections](const Call& call) {
        const QString document = number(call);
        const int quantity = call.content.value(u"Duplicata_Quantidade").trimmed().toInt();
        const QDate start = QDate::fromString(call.content.value(u"Duplicata_Inicio"), QStringLiteral("yyyy-MM-dd"));
        const int spacing = call.content.value(u"Duplicata_Espacamento").trimmed().toInt();
        const int protest = call.content.value(u"Duplicata_Protesto").trimmed().toInt();
        const qint64 total = centsOf(call.content.value(u"Duplicata_Valor"));
        QList<Row> list;
        for (int i = 0; i < quantity; ++i) {
            const qint64 share = total / quantity + (i < total % quantity ? 1 : 0);
            const QDate due = start.addDays(qint64(spacing) * i);
            list.append(Row{{QStringLiteral("Sequencia"), QString::number(i + 1)},
                            {QStringLiteral("Valor"), cents(share)},
                            {QStringLiteral("Data_Vencimento"), due.toString(QStringLiteral("yyyy-MM-dd"))},
                            {QStringLiteral("Data_Protesto"), due.addDays(protest).toString(QStringLiteral("yyyy-MM-dd"))},
                            {QStringLiteral("Dia"), QString::number(due.day())},
                            {QStringLiteral("Data"), start.toString(QStringLiteral("yyyy-MM-dd"))}});
        }
        sections->m_duplicates.insert(document, list);
        const int answered = sections->unconfirmed(call.action) ? quantity - 1 : quantity;
        return ScriptedReply::withRows({Row{{QStringLiteral("Documento"), document},
                         {QStringLiteral("Quantidade_Criada"), QString::number(answered)}}});
    });

    backOffice.setActionHandler(QStringLiteral("Document.Seal.Save"), [sections](const Call& call) {
        const QString document = number(call);
        sections->m_seals[document].append(Row{{QStringLiteral("Lacres"), call.content.value(u"Lacres")},
                                               {QStringLiteral("Peso_Liquido"), QStringLiteral("12,500")},
                                               {QStringLiteral("Peso_Bruto"), QStringLiteral("13,100")},
                                               {QStringLiteral("Data"), QStringLiteral("2025-03-14")},
                                               {QStringLiteral("UserID"), call.user}});
        return ScriptedReply::withRows({Row{{QStringLiteral("Documento"), document}, {QStringLiteral("Confirmado"), QStringLiteral("1")}}});
    });

    backOffice.setActionHandler(QStringLiteral("Document.File.Save"), [sections](const Call& call) {
        const QString document = number(call);
        const QByteArray content = QByteArray::fromBase64(call.content.value(u"Ficheiro_Conteudo").toLatin1(),
                                                          QByteArray::AbortOnBase64DecodingErrors);
        if (QString::number(content.size()) != call.content.value(u"Ficheiro_Tamanho"))
            return failure(QStringLiteral("O conteúdo do ficheiro não corresponde ao tamanho indicado."),
                           QStringLiteral("FILE_INVALID"));
        const QString name = call.content.value(u"Ficheiro_Nome");
        sections->m_files[document].append(Row{{QStringLiteral("Nome_Ficheiro"), name},
                                               {QStringLiteral("Descricao"), call.content.value(u"Ficheiro_Descricao")},
                                               {QStringLiteral("Tipo_Ficheiro"), call.content.value(u"Ficheiro_Tipo")},
                                               {QStringLiteral("Tamanho_Ficheiro"), QString::number(content.size())},
                                               {QStringLiteral("Data"), QStringLiteral("2025-03-14")},
                                               {QStringLiteral("UserID"), call.user}});
        return ScriptedReply::withRows({Row{{QStringLiteral("Ficheiro"), sections->unconfirmed(call.action) ? QString() : name}}});
    });

    backOffice.setActionHandler(QStringLiteral("Document.Payment.Save"), [sections](const Call& call) {
        const QString document = number(call);
        sections->m_payments[document].append(
            Row{{QStringLiteral("Tipo_Pagamento"), call.content.value(u"Pagamento_Forma")},
                {QStringLiteral("Valor"), call.content.value(u"Pagamento_Valor")},
                {QStringLiteral("Banco"), call.content.value(u"Pagamento_Conta")},
                {QStringLiteral("Numero"), QString::number(sections->m_payments.value(document).size() + 1)},
                {QStringLiteral("Numero_Deposito"), call.content.value(u"Pagamento_Numero_Deposito")},
                {QStringLiteral("Data_Pagamento"), call.content.value(u"Pagamento_Data")}});
        return ScriptedReply::withRows({Row{{QStringLiteral("Documento"), document},
                         {QStringLiteral("Gravado"), sections->unconfirmed(call.action) ? QStringLiteral("0")
                                                                                       : QStringLiteral("1")}}});
    });

    // The commands of the commands tab, carried out through the store's own handlers.
    const auto handler = [&backOffice](const char* action) {
        return backOffice.actionHandler(QString::fromLatin1(action));
    };
    const StandInBackOffice::ActionHandler read = handler("Document.Read");
    const StandInBackOffice::ActionHandler lines = handler("Document.Line.Query");
    const StandInBackOffice::ActionHandler update = handler("Document.Update");
    const StandInBackOffice::ActionHandler create = handler("Document.Create");
    const auto done = [](const Call& call) {
        return ScriptedReply::withRows({Row{{QStringLiteral("Documento"), number(call)}, {QStringLiteral("Confirmado"), QStringLiteral("1")}}});
    };
    // The lines of a document as a save sends them.
    const auto numbered = [lines](const Call& call, const QString& document) {
        Row fields;
        const QList<Row> list = answerOf(lines, callFor(call, QStringLiteral("Document.Line.Query"), document, {}));
        for (qsizetype i = 0; i < list.size(); ++i) {
            for (const Row::Field& field : list.at(i))
                fields.insert(field.first + u'_' + QString::number(i + 1), field.second);
        }
        fields.insert(QStringLiteral("Total_Linhas"), QString::number(list.size()));
        return fields;
    };
    backOffice.setActionHandler(QStringLiteral("Document.Lines.Delete"), [update, done](const Call& call) {
        const ScriptedReply answer = update(callFor(call, QStringLiteral("Document.Update"), number(call),
                                                    Row{{QStringLiteral("Total_Linhas"), QStringLiteral("0")}}));
        return answer.rows.isEmpty() || answer.rows.first().contains(u"Erro") ? answer : done(call);
    });
    backOffice.setActionHandler(QStringLiteral("Document.Line.Copy"), [update, numbered, done](const Call& call) {
        const QString source = call.content.value(u"ComandoNumeroCopiar").trimmed();
        const ScriptedReply answer =
            update(callFor(call, QStringLiteral("Document.Update"), number(call), numbered(call, source)));
        return answer.rows.isEmpty() || answer.rows.first().contains(u"Erro") ? answer : done(call);
    });
    backOffice.setActionHandler(QStringLiteral("Document.Discount.Save"), [update, done](const Call& call) {
        const ScriptedReply answer =
            update(callFor(call, QStringLiteral("Document.Update"), number(call),
                           Row{{QStringLiteral("Desconto_Global"), call.content.value(u"ComandoValorDesconto")},
                               {QStringLiteral("DescontoGeral1"), call.content.value(u"ComandoDesconto")}}));
        return answer.rows.isEmpty() || answer.rows.first().contains(u"Erro") ? answer : done(call);
    });
    backOffice.setActionHandler(QStringLiteral("Document.Move"), [update, done](const Call& call) {
        const ScriptedReply answer =
            update(callFor(call, QStringLiteral("Document.Update"), number(call),
                           Row{{QStringLiteral("Entidade"), call.content.value(u"ComandoEntidadeDestino")}}));
        return answer.rows.isEmpty() || answer.rows.first().contains(u"Erro") ? answer : done(call);
    });
    const auto copyOf = [read, create, numbered](const Call& call, const QString& entity) {
        const QList<Row> found = answerOf(read, callFor(call, QStringLiteral("Document.Read"), number(call), {}));
        if (found.isEmpty())
            return failure(QStringLiteral("Documento inexistente."), QStringLiteral("DOCUMENT_UNKNOWN"));
        Row fields = found.first();
        fields.remove(u"Documento");
        if (!entity.isEmpty())
            fields.insert(QStringLiteral("Entidade"), entity);
        for (const Row::Field& field : numbered(call, number(call)))
            fields.insert(field.first, field.second);
        return create(callFor(call, QStringLiteral("Document.Create"), QString(), fields));
    };
    backOffice.setActionHandler(QStringLiteral("Document.Copy"), [copyOf](const Call& call) {
        return copyOf(call, call.content.value(u"ComandoEntidadeDestino").trimmed());
    });
    backOffice.setActionHandler(QStringLiteral("Document.Duplicate"), [copyOf](const Call& call) {
        return copyOf(call, QString());
    });
    return sections;
}
