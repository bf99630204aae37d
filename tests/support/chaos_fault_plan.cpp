#include "chaos_fault_plan.h"

ChaosFaultPlan::ChaosFaultPlan(quint64 seed, int percent, std::chrono::milliseconds clientTimeout)
    : m_random(seed), m_percent(percent), m_timeout(clientTimeout) {}

std::optional<ScriptedReply> ChaosFaultPlan::next(const ReceivedRequest& request) {
    if (!m_enabled || request.operation == u"Access")
        return std::nullopt;
    std::uniform_int_distribution<int> percent(0, 99);
    if (percent(m_random) >= m_percent)
        return std::nullopt;
    std::uniform_int_distribution<int> kinds(0, kKinds - 1);
    Kind kind = Kind(kinds(m_random));
    if (kind == Kind::okWithoutApplying && !takesOkWithoutApplying(request))
        kind = Kind::serverFault;
    ++m_counts[int(kind)];
    m_last = kind;
    return replyOf(kind, request);
}

bool ChaosFaultPlan::takesOkWithoutApplying(const ReceivedRequest& request) const {
    return request.operation == u"Mob" && !request.comId.isEmpty() && m_okWithoutApplying.contains(request.action);
}

ScriptedReply ChaosFaultPlan::replyOf(Kind kind, const ReceivedRequest& request) const {
    switch (kind) {
        case Kind::dropBeforeApplying: {
            // Raw bytes replace the answer, so nothing is carried out; none of them leave.
            ScriptedReply reply = ScriptedReply::raw({});
            reply.dropConnection = true;
            return reply;
        }
        case Kind::dropAfterApplying:
            return ScriptedReply::drop();
        case Kind::delayPastTimeout:
            return ScriptedReply::delayed(int(m_timeout.count()) + 400);
        case Kind::serverFault:
            return ScriptedReply::fault(QStringLiteral("Server was unable to process request. ---> Timeout expired."));
        case Kind::serverError:
            return ScriptedReply::httpStatus(500, QByteArrayLiteral("<html><body>Internal Server Error</body></html>"));
        case Kind::cutBody: {
            ScriptedReply reply;
            reply.cutBody = true;
            return reply;
        }
        case Kind::okWithoutApplying:
            if (!takesOkWithoutApplying(request))
                return replyOf(Kind::serverFault, request);
            return ScriptedReply::resultXml(QStringLiteral("<PosCommand><Status>OK</Status><ComId>") +
                                            request.comId.toHtmlEscaped() + QStringLiteral("</ComId></PosCommand>"));
    }
    return {};
}

int ChaosFaultPlan::total() const {
    int sum = 0;
    for (int count : m_counts)
        sum += count;
    return sum;
}

QString ChaosFaultPlan::name(Kind kind) {
    switch (kind) {
        case Kind::dropBeforeApplying:
            return QStringLiteral("dropBeforeApplying");
        case Kind::dropAfterApplying:
            return QStringLiteral("dropAfterApplying");
        case Kind::delayPastTimeout:
            return QStringLiteral("delayPastTimeout");
        case Kind::serverFault:
            return QStringLiteral("serverFault");
        case Kind::serverError:
            return QStringLiteral("serverError");
        case Kind::cutBody:
            return QStringLiteral("cutBody");
        case Kind::okWithoutApplying:
            return QStringLiteral("okWithoutApplying");
    }
    return {};
}

QStringList ChaosFaultPlan::summary() const {
    QStringList parts;
    for (int kind = 0; kind < kKinds; ++kind)
        parts.append(name(Kind(kind)) + u'=' + QString::number(count(Kind(kind))));
    return parts;
}
