#include "chaos_ledger.h"

#include <QRegularExpression>
#include <functional>
#include <utility>

#include "stand_in_back_office.h"
#include "stand_in_pos_close_actions.h"

namespace {

using MobCall = StandInBackOffice::MobCall;
using ActionCall = StandInBackOffice::ActionCall;

QString fieldOf(const MobCall& call, QStringView name) {
    for (const auto& [key, value] : call.fields) {
        if (key == name)
            return value;
    }
    return {};
}

// The Status of an answer given as rows or as XML in its result.
QString statusOf(const ScriptedReply& reply) {
    if (reply.result) {
        static const QRegularExpression status(QStringLiteral("<Status>([^<]*)</Status>"));
        return status.match(*reply.result).captured(1).trimmed();
    }
    return reply.rows.isEmpty() ? QString() : reply.rows.first().value(u"Status").trimmed();
}

QString elementOf(const ScriptedReply& reply, const QString& name) {
    if (!reply.result)
        return {};
    const QRegularExpression element(u'<' + name + QStringLiteral(">([^<]*)</") + name + u'>');
    return element.match(*reply.result).captured(1).trimmed();
}

bool anyRow(const ScriptedReply& reply, const std::function<bool(const Row&)>& test) {
    for (const Row& row : reply.rows) {
        if (test(row))
            return true;
    }
    return false;
}

template <typename Call>
using Recorder = std::function<void(const Call&, const ScriptedReply&)>;

// The handler `inner`, telling `record` each answer it gave.
template <typename Call>
std::function<ScriptedReply(const Call&)> recording(std::function<ScriptedReply(const Call&)> inner,
                                                    Recorder<Call> record) {
    return [inner = std::move(inner), record = std::move(record)](const Call& call) {
        const ScriptedReply reply = inner(call);
        record(call, reply);
        return reply;
    };
}

}  // namespace

std::shared_ptr<ChaosLedger> ChaosLedger::install(StandInBackOffice& backOffice,
                                                  std::shared_ptr<StandInPosCloseBook> book) {
    auto ledger = std::make_shared<ChaosLedger>();
    const auto mob = [&backOffice](const QString& action, Recorder<MobCall> record) {
        backOffice.setMobHandler(action, recording(backOffice.mobHandler(action), std::move(record)));
    };
    const auto nv = [&backOffice](const QString& action, Recorder<ActionCall> record) {
        backOffice.setActionHandler(action, recording(backOffice.actionHandler(action), std::move(record)));
    };
    ChaosLedger* self = ledger.get();

    mob(QStringLiteral("POS.Insert"), [self](const MobCall& call, const ScriptedReply& reply) {
        if (statusOf(reply) != u"OK")
            return;
        ++self->m_counts[QStringList{QStringLiteral("tap"), fieldOf(call, u"Table"), fieldOf(call, u"Reference"),
                                     fieldOf(call, u"Command"), fieldOf(call, u"Quantity")}
                             .join(u'|')];
    });
    mob(QStringLiteral("POS.Payment.Clear"), [self](const MobCall& call, const ScriptedReply& reply) {
        if (statusOf(reply) == u"OK")
            self->m_payments.remove(fieldOf(call, u"Talao").trimmed());
    });
    mob(QStringLiteral("POS.Payment.Add"), [self](const MobCall& call, const ScriptedReply& reply) {
        if (statusOf(reply) == u"OK")
            self->m_payments[fieldOf(call, u"Talao").trimmed()].append(fieldOf(call, u"Payment_Type") + u':' +
                                                                       fieldOf(call, u"Amount"));
    });
    mob(QStringLiteral("Pos.Vat"), [self](const MobCall& call, const ScriptedReply& reply) {
        if (statusOf(reply) == u"OK")
            self->m_customers.insert(call.query.value_or(QString()).trimmed(),
                                     fieldOf(call, u"Entity").trimmed() + u':' + fieldOf(call, u"VatNumber").trimmed());
    });
    mob(QStringLiteral("POS.Close"), [self](const MobCall& call, const ScriptedReply& reply) {
        if (statusOf(reply) != u"OK")
            return;
        const QString ticket = call.query.value_or(QString()).trimmed();
        ++self->m_counts[QStringLiteral("close|") + ticket];
        self->m_paymentsAtClose.insert(ticket, self->m_payments.value(ticket));
        self->m_customerAtClose.insert(ticket, self->m_customers.value(ticket));
    });
    mob(QStringLiteral("POS.PartialClose"), [self, book](const MobCall& call, const ScriptedReply& reply) {
        if (statusOf(reply) != u"OK")
            return;
        const QString name = fieldOf(call, u"Nome");
        ++self->m_counts[QStringLiteral("partial|") + name];
        QStringList lines;
        for (const StandInPosCloseBook::Line& line : book->tickets.value(elementOf(reply, QStringLiteral("Talao_Emitido"))).lines)
            lines.append(line.documentLineNumber + u':' + QString::number(line.quantityMilli));
        self->m_issuedLines[name].append(lines);
    });

    nv(QStringLiteral("Document.Create"), [self](const ActionCall& call, const ScriptedReply& reply) {
        if (anyRow(reply, [](const Row& row) { return !row.value(u"Documento").trimmed().isEmpty(); }))
            ++self->m_counts[QStringLiteral("doc|") + call.content.value(u"Observacoes")];
    });
    nv(QStringLiteral("Document.Line.Create"), [self](const ActionCall& call, const ScriptedReply& reply) {
        if (anyRow(reply, [](const Row& row) { return !row.value(u"Numero_Linha_Documento").trimmed().isEmpty(); }))
            ++self->m_counts[QStringLiteral("docline|") + call.content.value(u"Descricao")];
    });
    nv(QStringLiteral("Document.Payment.Save"), [self](const ActionCall& call, const ScriptedReply& reply) {
        if (anyRow(reply, [](const Row& row) { return row.value(u"Gravado").trimmed() == u"1"; }))
            ++self->m_counts[QStringLiteral("docpay|") + call.content.value(u"Pagamento_Numero_Deposito")];
    });
    nv(QStringLiteral("Document.Close"), [self](const ActionCall& call, const ScriptedReply& reply) {
        if (anyRow(reply, [](const Row& row) {
                const QString closed = row.value(u"Fechado").trimmed().toLower();
                return closed == u"1" || closed == u"true";
            }))
            ++self->m_counts[QStringLiteral("docclose|") + call.query.trimmed()];
    });

    // The trace, around every handler above and the reads of the tickets.
    for (const QString& action : {QStringLiteral("POS.Get"), QStringLiteral("POS.Lines"), QStringLiteral("POS.Insert"),
                                  QStringLiteral("POS.Payment.Clear"), QStringLiteral("POS.Payment.Add"),
                                  QStringLiteral("Pos.Vat"), QStringLiteral("POS.Close")}) {
        mob(action, [self](const MobCall& call, const ScriptedReply& reply) {
            QStringList words{call.action + u'/' + call.version, call.comId.right(9),
                              QStringLiteral("q=") + call.query.value_or(QString())};
            for (const auto& [key, value] : call.fields) {
                if (key == u"Table" || key == u"Talao" || key == u"Reference" || key == u"Quantity" ||
                    key == u"Command" || key == u"Payment_Type" || key == u"Amount" || key == u"Entity")
                    words.append(key + u'=' + value);
            }
            QString talao = elementOf(reply, QStringLiteral("Talao"));
            if (talao.isEmpty() && !reply.rows.isEmpty())
                talao = reply.rows.first().value(u"Talao");
            words.append(QStringLiteral("-> %1 talao=%2 rows=%3").arg(statusOf(reply), talao, QString::number(reply.rows.size())));
            self->note(words.join(u' '));
        });
    }
    return ledger;
}
