/*
 * Turns calls about customers and look-up lists into one kind of request, posts it and hands back
 * the transport's reply unread. The public operations differ in the action, query and extra XML
 * they choose; each ends in request(), which translates and checks the action, builds the job and
 * sends it. Values given as a Row pass through fieldElements(), so its filter decides what the
 * back office sees. The operations are coroutines, so a refusal reaches the caller when it awaits
 * the task.
 */
#include "pos/services/requests/pos_nv_entity_service.h"

#include <QHash>
#include <QRegularExpression>
#include <utility>

#include "pos/services/transport/pos_com_id.h"
#include "pos/services/transport/pos_envelope.h"
#include "services/norvane_exception.h"
#include "services/transport/soap_envelope.h"

namespace {

const QString kOldPrefix = QStringLiteral("Zidi_De.");
const QString kCityLookup = QStringLiteral("Zidi_De.Ver_Municipios");

// An action name is written into the request as element text: letters, digits, "_" and
// "." cannot change the request, so the dotted actions and the untranslated legacy names
// ("Ver_Precos") both go; anything else is refused before sending.
bool validAction(const QString& action) {
    // The + asks for at least one character, so a blank action is refused too, and so is the old
    // prefix alone: "Zidi_De." translates to an empty name and fails here.
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z0-9_.]+$"));
    return pattern.match(action).hasMatch();
}

bool validFieldName(const QString& name) {
    // The name becomes the tag itself, where escaping cannot help, so an unfit one has to be
    // dropped. XML names may not begin with a digit, hence the separate first class: "_1" passes,
    // "1a" does not.
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    return pattern.match(name).hasMatch();
}

// Gives the older name for four short names and returns others as they came. The result is not yet
// what is sent: nvAction() translates it once more, so "ReadCity" becomes "Zidi_De.Ver_Municipios"
// and then "Lookup.City".
QString lookupName(const QString& action) {
    static const QHash<QString, QString> names{
        {QStringLiteral("ReadCountry"), QStringLiteral("Zidi_De.Ver_Paises")},
        {QStringLiteral("ReadActivity"), QStringLiteral("Zidi_De.Ver_Actividades")},
        {QStringLiteral("ReadState"), QStringLiteral("Zidi_De.Ver_Estados")},
        {QStringLiteral("ReadCity"), kCityLookup},
    };
    return names.value(action, action);
}

}  // namespace

QString PosNvEntityService::nvAction(const QString& action) {
    // Keys are written without the prefix because it is removed before the search. "Ver_Moradas"
    // and "Ver_Maps" lead to the same action. No result is itself a key, so a dotted action comes
    // out unchanged.
    static const QHash<QString, QString> actions{
        {QStringLiteral("Ver_Entidades"), QStringLiteral("Entity.Query")},
        {QStringLiteral("Ver_Entidade_Completa_a_0"), QStringLiteral("Entity.Read")},
        {QStringLiteral("Criar_Entidade"), QStringLiteral("Entity.Create")},
        {QStringLiteral("Alterar_Entidade"), QStringLiteral("Entity.Update")},
        {QStringLiteral("Ver_Ivas_Empresa"), QStringLiteral("Lookup.Vat")},
        {QStringLiteral("Ver_Prazos_Pagamento"), QStringLiteral("Lookup.PaymentTerm")},
        {QStringLiteral("Ver_Paises"), QStringLiteral("Lookup.Country")},
        {QStringLiteral("Ver_Actividades"), QStringLiteral("Lookup.Activity")},
        {QStringLiteral("Ver_Estados"), QStringLiteral("Lookup.State")},
        {QStringLiteral("Ver_Municipios"), QStringLiteral("Lookup.City")},
        {QStringLiteral("Ver_Tipos_Contacto"), QStringLiteral("Lookup.ContactType")},
        {QStringLiteral("Ver_Tipos_Entidade"), QStringLiteral("Lookup.EntityType")},
        {QStringLiteral("Ver_Tipos_Preco"), QStringLiteral("Lookup.PriceType")},
        {QStringLiteral("Ver_Marcas"), QStringLiteral("Lookup.Brand")},
        {QStringLiteral("Ver_Modelos"), QStringLiteral("Lookup.Model")},
        {QStringLiteral("Ver_Variaveis_Disponiveis"), QStringLiteral("Lookup.Variable")},
        {QStringLiteral("Ver_Vendedores"), QStringLiteral("Lookup.Seller")},
        {QStringLiteral("Ver_Armazens"), QStringLiteral("Lookup.Warehouse")},
        {QStringLiteral("Ver_Contactos"), QStringLiteral("Entity.Contact.Query")},
        {QStringLiteral("Ver_Moradas"), QStringLiteral("Entity.Address.Query")},
        {QStringLiteral("Ver_Ficheiros"), QStringLiteral("Entity.File.Query")},
        {QStringLiteral("Ver_Maps"), QStringLiteral("Entity.Address.Query")},
    };
    QString name = action.trimmed();
    if (name.startsWith(kOldPrefix)) {
        name.remove(0, kOldPrefix.size());
    }
    return actions.value(name, name);
}

QString PosNvEntityService::fieldElements(const Row& values) {
    QString elements;
    for (const auto& [name, value] : values) {
        const QString trimmed = value.trimmed();
        // A blank value is left out, not sent as an empty element, so an update built here cannot
        // carry the wish to clear a field; the field is simply absent from the record.
        if (trimmed.isEmpty() || !validFieldName(name)) {
            continue;
        }
        PosEnvelope::appendElement(elements, name, trimmed);
    }
    return elements;
}

QString PosNvEntityService::entityRecord(const Row& values) {
    return QStringLiteral("<EntidadeFicha>") + fieldElements(values) + QStringLiteral("</EntidadeFicha>");
}

QCoro::Task<std::optional<PosReply>> PosNvEntityService::request(QString action, GlobalData data,
                                                                 QString query, QString extra) {
    const QString sent = nvAction(action);
    if (!validAction(sent)) {
        throw NorvaneException(QStringLiteral("Pedido Norvane inválido."), QStringLiteral("INVALID_REQUEST"),
                               false);
    }
    QString content;
    content.reserve(extra.size() + 256);
    PosEnvelope::appendElement(content, u"Session", data.sessionId);
    // The empty xmlns takes this element and those inside it out of any default namespace set
    // further out. The session stays outside it, before the job.
    content += u"<job><xml xmlns=\"\" ComId=\"";
    content += SoapEnvelope::escape(SoapEnvelope::Escape::xmlText, PosComId::make(data));
    content += u"\">";
    PosEnvelope::appendElement(content, u"Action", sent);
    PosEnvelope::appendElement(content, u"Version", u"1.0");
    PosEnvelope::appendElement(content, u"Query", query.trimmed());
    PosEnvelope::appendElement(content, u"Page", u"0");
    // Goes in as it is, with no escaping, so it must be finished XML. Both callers that pass it
    // build it with fieldElements(), which filters the names and writes the elements.
    content += extra;
    content += u"</xml></job>";

    QCoro::Task<std::optional<PosReply>> posting = SharedFunctions::soapPost(
        SharedFunctions::soapActionOf(u"NV"), PosEnvelope::wrap(PosEnvelope::Form::full, u"NV", content),
        SharedFunctions::apiOverride(data));
    std::optional<PosReply> reply = co_await posting;
    co_return reply;
}

QCoro::Task<std::optional<PosReply>> PosNvEntityService::readLookup(QString action, GlobalData data,
                                                                    QString query,
                                                                    std::optional<QString> state) {
    const QString name = lookupName(action);
    // The state is joined even when blank, as long as one was given: " Lis " with " 11 " gives
    // "Lis|11", with a blank state "Lis|". With no state, request() just trims the query to "Lis".
    if (state && (action == u"ReadCity" || name == kCityLookup)) {
        query = query.trimmed() + u'|' + state->trimmed();
    }
    QCoro::Task<std::optional<PosReply>> reading = request(name, std::move(data), std::move(query));
    std::optional<PosReply> reply = co_await reading;
    co_return reply;
}

QCoro::Task<std::optional<PosReply>> PosNvEntityService::searchEntities(GlobalData data, QString searchText) {
    QCoro::Task<std::optional<PosReply>> reading =
        request(QStringLiteral("Zidi_De.Ver_Entidades"), std::move(data), std::move(searchText));
    std::optional<PosReply> reply = co_await reading;
    co_return reply;
}

QCoro::Task<std::optional<PosReply>> PosNvEntityService::readEntityDetail(GlobalData data,
                                                                          QString entityCode) {
    QCoro::Task<std::optional<PosReply>> reading =
        request(QStringLiteral("Zidi_De.Ver_Entidade_Completa_a_0"), std::move(data), std::move(entityCode));
    std::optional<PosReply> reply = co_await reading;
    co_return reply;
}

QCoro::Task<std::optional<PosReply>> PosNvEntityService::saveEntityValues(bool create, GlobalData data,
                                                                          Row values) {
    // firstPresent() picks by key, not by content: with "Entidade" blank and "Codigo" "12" the
    // code is empty and an update is refused. A creation goes on without a code.
    const QString code = values.firstPresent({u"Entidade", u"Codigo"}).trimmed();
    if (!create && code.isEmpty()) {
        // An update names its entity; without one the back office would be asked to change
        // a record it cannot tell.
        throw NorvaneException(QStringLiteral("Escolha a entidade antes de alterar."),
                               QStringLiteral("INVALID_REQUEST"), false);
    }
    QCoro::Task<std::optional<PosReply>> saving = request(
        create ? QStringLiteral("Zidi_De.Criar_Entidade") : QStringLiteral("Zidi_De.Alterar_Entidade"),
        std::move(data), create ? QString() : code, entityRecord(values));
    std::optional<PosReply> reply = co_await saving;
    co_return reply;
}

QCoro::Task<std::optional<PosReply>> PosNvEntityService::execute(QString action, GlobalData data,
                                                                 QString query, Row values) {
    // Built before the call so that an empty result can be noticed and the wrapper omitted with
    // it; entityRecord() would give an empty element instead. No entity code is demanded here,
    // whatever the action.
    const QString fields = fieldElements(values);
    QCoro::Task<std::optional<PosReply>> running = request(
        std::move(action), std::move(data), std::move(query),
        fields.isEmpty() ? QString()
                         : QStringLiteral("<EntidadeFicha>") + fields + QStringLiteral("</EntidadeFicha>"));
    std::optional<PosReply> reply = co_await running;
    co_return reply;
}
