/*
 * Sends the kanban screens' requests through NorvaneService and turns the reply rows into boards,
 * fields or a plain confirmation. Reads go through call(), and boards() and fields() then pass the
 * rows to the parsers boardsOf() and fieldsOf(). Card changes go through write(), which fails
 * unless a row confirms them, and confirmedWrite() then drops the rows. The parsers and text
 * helpers are static and read no member, so a coroutine can use them after its co_await without
 * needing the object. A card form is saved in two steps: changedFields() builds the change set and
 * saveFields() sends it.
 */
#include "services/kanban/kanban_service.h"

#include <QJsonDocument>
#include <QJsonParseError>
#include <QRandomGenerator>

#include "services/base/format_exception.h"
#include "services/kanban/kanban_literal.h"
#include "services/norvane_exception.h"
#include "services/norvane_service.h"

// The client is not owned. The QPointer turns null when the client is destroyed, and call() tests
// it before every request.
KanbanService::KanbanService(NorvaneService* client, NorvaneSession session)
    : m_client(client), m_session(std::move(session)) {}

QString KanbanService::unconfirmedText() {
    return QStringLiteral("O servidor não confirmou a operação. Atualize antes de repetir.");
}

// Not a coroutine: it builds the request and returns the task of execute(). Without a client it
// therefore throws straight out of the call, while a coroutine that uses it, such as write(),
// carries the exception in its task until that is awaited.
QCoro::Task<QList<Row>> KanbanService::call(QString action, Row fields, QString id) const {
    if (!m_client)
        throw NorvaneException(QStringLiteral("Não foi possível contactar o servidor. Verifique a ligação à Internet."),
                               QStringLiteral("CONNECTION"));
    NorvaneService::ExecuteOptions options;
    options.fields = std::move(fields);
    // Blank values are data here: a text the user has emptied must go out as a blank field and not
    // drop out of the request.
    options.includeEmptyFields = true;
    // The query stays empty for requests that concern no single card, such as Query and Lookup.
    options.query = std::move(id);
    return m_client->execute(m_session, QStringLiteral("Kanban.") + action, std::move(options));
}

// One confirming row is enough, wherever it stands, and a reply without rows confirms nothing. The
// comparison is exact, so "True" or "01" does not pass.
bool KanbanService::confirmed(const QList<Row>& rows) {
    for (const Row& row : rows) {
        const QString flag = row.value(u"Confirmado");
        if (row.contains(u"Confirmado") && (flag == u"1" || flag == u"true"))
            return true;
    }
    return false;
}

QCoro::Task<QList<Row>> KanbanService::write(QString action, QString id, Row fields) const {
    QCoro::Task<QList<Row>> pending = call(std::move(action), std::move(fields), std::move(id));
    QList<Row> rows = co_await pending;
    // Without a confirmation it is open whether the change took effect, so this counts as a
    // failure and the message asks for a refresh before a repeat.
    if (!confirmed(rows))
        throw NorvaneException(unconfirmedText(), QStringLiteral("SERVICE_ERROR"), false);
    co_return rows;
}

// Joins the payloads with commas and parses the result once. Two rows with {"a":1} and {"b":2}
// give {"a":1},{"b":2}, which gets brackets and yields two boards; a single payload that already
// starts with a bracket is parsed as it stands.
QList<KanbanBoard> KanbanService::boardsOf(const QList<Row>& rows) {
    QStringList payloads;
    for (const Row& row : rows) {
        const QString payload = row.value(u"Payload");
        // A blank payload must stay out of the join, where it would leave an empty place between
        // two commas.
        if (!payload.trimmed().isEmpty())
            payloads.append(payload);
    }
    QString joined = payloads.join(u',');
    // A reply without any payload means no boards and is not an error.
    if (joined.trimmed().isEmpty())
        return {};
    if (!joined.trimmed().startsWith(u'['))
        joined = u'[' + joined + u']';
    const JsonTextValue value = KanbanLiteral::parse(joined);
    if (!value.isList())
        throw FormatException(QStringLiteral("Resposta do quadro Kanban inválida."));
    QList<KanbanBoard> boards;
    for (const JsonTextValue& element : value.toList()) {
        // Elements that are not objects are passed over silently, so the result can be shorter
        // than the list.
        if (element.isObject())
            boards.append(KanbanBoard(KanbanObject(element.toObject())));
    }
    return boards;
}

// A FormatException from boardsOf() surfaces when the returned task is awaited, like an error of
// the request itself.
QCoro::Task<QList<KanbanBoard>> KanbanService::boards(Row fields) const {
    QCoro::Task<QList<Row>> pending = call(QStringLiteral("Query"), std::move(fields));
    const QList<Row> rows = co_await pending;
    co_return boardsOf(rows);
}

// Makes one field of each row with a payload, in row order. A single malformed payload fails the
// whole call instead of returning the part that could be read. Only an empty payload is skipped;
// one made of spaces goes on to the parser and is refused.
QList<KanbanField> KanbanService::fieldsOf(const QList<Row>& rows) {
    QList<KanbanField> fields;
    for (const Row& row : rows) {
        const QString payload = row.value(u"Payload");
        if (payload.isEmpty())
            continue;
        // Strict JSON first; the object is then read keeping its key order and the
        // difference between 1 and 1.0, which Qt's JSON objects do not keep.
        QJsonParseError error;
        // This also refuses text after the object and a list at the top level, before
        // KanbanLiteral gets to see the payload.
        const QJsonDocument document = QJsonDocument::fromJson(payload.toUtf8(), &error);
        if (error.error != QJsonParseError::NoError || !document.isObject())
            throw FormatException(QStringLiteral("Dados Kanban inválidos"));
        const JsonTextValue value = KanbanLiteral::parse(payload);
        if (!value.isObject())
            throw FormatException(QStringLiteral("Dados Kanban inválidos"));
        KanbanObject object(value.toObject());
        const QString description = row.value(u"Descricao");
        // Descricao takes precedence over a label inside the payload; a blank one leaves the
        // payload's label as it is.
        if (!description.trimmed().isEmpty())
            object.insert(QStringLiteral("label"), JsonTextValue::string(description));
        // The stamp comes from the row, not from the payload. changedFields() sends it back beside
        // a changed value.
        fields.append(KanbanField(object, row.value(u"Stamp")));
    }
    return fields;
}

QCoro::Task<QList<KanbanField>> KanbanService::fields(QString cardId) const {
    QCoro::Task<QList<Row>> pending = call(QStringLiteral("Read"), {}, std::move(cardId));
    const QList<Row> rows = co_await pending;
    co_return fieldsOf(rows);
}

QCoro::Task<QList<Row>> KanbanService::lookups() const { return call(QStringLiteral("Lookup")); }

QCoro::Task<QList<Row>> KanbanService::cardRows(QString cardId, KanbanCardList list) const {
    // The order must follow KanbanCardList, whose numbers start at 1: Users (1) takes index 0 and
    // Links (6) takes index 5. A new list needs its enumerator and its action word at the same
    // place, since at() requires an index inside the list.
    static const QStringList actions = {QStringLiteral("Users"),   QStringLiteral("Notes"), QStringLiteral("Files"),
                                        QStringLiteral("History"), QStringLiteral("Maps"),  QStringLiteral("Links")};
    return call(actions.at(int(list) - 1), {}, std::move(cardId));
}

QCoro::Task<Row> KanbanService::permissions(QString cardId, QString user) const {
    QCoro::Task<QList<Row>> pending =
        call(QStringLiteral("Permissions"), Row{{QStringLiteral("User"), std::move(user)}}, std::move(cardId));
    const QList<Row> rows = co_await pending;
    // A reply without rows becomes an empty Row, so callers need no separate case for it; rows
    // after the first are ignored.
    co_return rows.isEmpty() ? Row() : rows.first();
}

namespace {

// A write's rows are its confirmation only.
QCoro::Task<void> confirmedWrite(QCoro::Task<QList<Row>> pending) { co_await pending; }

// Row values are texts, so a flag travels as "1" or "0".
QString bit(bool on) { return on ? QStringLiteral("1") : QStringLiteral("0"); }

}  // namespace

// Like the writes below, this is a plain function. QCoro tasks start eagerly, so write() begins on
// the call and not at the co_await. confirmedWrite() takes the task by value, which keeps it alive
// until the reply, and an error of write() comes out when the returned task is awaited.
QCoro::Task<void> KanbanService::moveCard(QString cardId, QString boardId) const {
    return confirmedWrite(
        write(QStringLiteral("Move"), std::move(cardId), Row{{QStringLiteral("State"), std::move(boardId)}}));
}

QCoro::Task<void> KanbanService::createCard(QString cardId, QString templateCode) const {
    return confirmedWrite(
        write(QStringLiteral("Create"), std::move(cardId), Row{{QStringLiteral("Cards"), std::move(templateCode)}}));
}

// The change set is sent without a look inside, so even <fields></fields>, the result for an
// unchanged form, makes a request.
QCoro::Task<void> KanbanService::saveFields(QString cardId, QString changes) const {
    return confirmedWrite(
        write(QStringLiteral("Save"), std::move(cardId), Row{{QStringLiteral("Values"), std::move(changes)}}));
}

QCoro::Task<void> KanbanService::setWait(QString cardId, bool wait) const {
    return confirmedWrite(write(QStringLiteral("Wait"), std::move(cardId), Row{{QStringLiteral("Wait"), bit(wait)}}));
}

// CoOwner is sent in both cases, "0" included, and is not left out for an ordinary user.
QCoro::Task<void> KanbanService::addUser(QString cardId, QString user, bool coOwner) const {
    return confirmedWrite(write(QStringLiteral("User.Add"), std::move(cardId),
                                Row{{QStringLiteral("User"), std::move(user)}, {QStringLiteral("CoOwner"), bit(coOwner)}}));
}

QCoro::Task<void> KanbanService::removeUser(QString cardId, QString user) const {
    return confirmedWrite(
        write(QStringLiteral("User.Delete"), std::move(cardId), Row{{QStringLiteral("User"), std::move(user)}}));
}

QCoro::Task<void> KanbanService::addNote(QString cardId, QString recipient, QString message) const {
    return confirmedWrite(
        write(QStringLiteral("Note.Add"), std::move(cardId),
              Row{{QStringLiteral("To"), std::move(recipient)}, {QStringLiteral("Message"), std::move(message)}}));
}

// Like and Dislike travel as a pair of which exactly one is "1": like = true gives "1" and "0",
// like = false gives "0" and "1".
QCoro::Task<void> KanbanService::reactToNote(QString cardId, QString noteId, bool like, QString date) const {
    return confirmedWrite(write(QStringLiteral("Note.React"), std::move(cardId),
                                Row{{QStringLiteral("IDMessage"), std::move(noteId)},
                                    {QStringLiteral("Like"), bit(like)},
                                    {QStringLiteral("Dislike"), bit(!like)},
                                    {QStringLiteral("Data"), std::move(date)}}));
}

QCoro::Task<void> KanbanService::addFile(QString cardId, QString fileName, QString description,
                                         QByteArray content) const {
    // The type must be taken before fileName is moved into the row, because the name's content is
    // unspecified after the move.
    const QString type = fileType(fileName);
    // Base64 is plain ASCII, so fromLatin1() loses nothing. It makes four characters of every
    // three bytes: a file of 4194304 bytes travels as 5592408 characters.
    return confirmedWrite(write(QStringLiteral("File.Add"), std::move(cardId),
                                Row{{QStringLiteral("Nome_Ficheiro"), std::move(fileName)},
                                    {QStringLiteral("Descricao"), std::move(description)},
                                    {QStringLiteral("Tipo"), type},
                                    {QStringLiteral("Conteudo"), QString::fromLatin1(content.toBase64())}}));
}

QCoro::Task<void> KanbanService::removeFile(QString cardId, QString file, QString date) const {
    return confirmedWrite(
        write(QStringLiteral("File.Delete"), std::move(cardId),
              Row{{QStringLiteral("Ficheiro"), std::move(file)}, {QStringLiteral("Data"), std::move(date)}}));
}

// X carries the latitude and Y the longitude. Both stay texts, so no number formatting can alter
// what was typed.
QCoro::Task<void> KanbanService::saveMap(QString cardId, QString address, QString latitude, QString longitude) const {
    return confirmedWrite(write(QStringLiteral("Maps.Save"), std::move(cardId),
                                Row{{QStringLiteral("Morada"), std::move(address)},
                                    {QStringLiteral("X"), std::move(latitude)},
                                    {QStringLiteral("Y"), std::move(longitude)}}));
}

QCoro::Task<void> KanbanService::addLink(QString cardId, QString url, QString note) const {
    return confirmedWrite(
        write(QStringLiteral("Link.Add"), std::move(cardId),
              Row{{QStringLiteral("URL"), std::move(url)}, {QStringLiteral("Observacao"), std::move(note)}}));
}

QCoro::Task<void> KanbanService::removeLink(QString cardId, QString link) const {
    return confirmedWrite(
        write(QStringLiteral("Link.Delete"), std::move(cardId), Row{{QStringLiteral("Link"), std::move(link)}}));
}

// Draws 16 random bytes, sets the UUID marks in two of them and writes all as 32 hex digits in
// groups of 8, 4, 4, 4 and 12.
QString KanbanService::newId() {
    quint8 bytes[16];
    // The system's cryptographically secure source.
    QRandomGenerator* random = QRandomGenerator::system();
    for (quint8& byte : bytes)
        byte = quint8(random->bounded(256));
    // The upper half of byte 6 holds the version and the top two bits of byte 8 the variant: 0xB7
    // in byte 6 becomes 0x47, 0xFF in byte 8 becomes 0xBF. The other 122 bits stay random.
    bytes[6] = quint8((bytes[6] & 0x0F) | 0x40);
    bytes[8] = quint8((bytes[8] & 0x3F) | 0x80);
    QString digits;
    // Each byte must give two digits, 10 as "0a" and not "a", or the fixed offsets below would cut
    // in the wrong places.
    for (const quint8 byte : bytes)
        digits += QStringLiteral("%1").arg(byte, 2, 16, QLatin1Char('0'));
    return digits.mid(0, 8) + u'-' + digits.mid(8, 4) + u'-' + digits.mid(12, 4) + u'-' + digits.mid(16, 4) +
           u'-' + digits.mid(20, 12);
}


// Follows the order of `fields` and leaves out those that are read-only, for which object() holds,
// that have no entry in `values`, or whose text is unchanged. An emptied field still counts as a
// change: value "abc" with entry "" gives an element without text.
QString KanbanService::changedFields(const QList<KanbanField>& fields, const QMap<QString, QString>& values) {
    QString out = QStringLiteral("<fields>");
    for (const KanbanField& field : fields) {
        if (field.readOnly() || field.object())
            continue;
        const auto found = values.constFind(field.id());
        // The end test comes first because an end iterator must not be dereferenced.
        if (found == values.constEnd() || *found == field.value())
            continue;
        // The same escaping as every value of a request.
        out += QStringLiteral("<field id=\"") + NorvaneService::xmlText(field.id()) + QStringLiteral("\" stamp=\"") +
               NorvaneService::xmlText(field.stamp()) + QStringLiteral("\">") + NorvaneService::xmlText(*found) +
               QStringLiteral("</field>");
    }
    return out + QStringLiteral("</fields>");
}

// Only the part after the last dot counts, in lower case: "Foto.JPG" gives image/jpeg, while
// "a.tar.gz" is looked up as "gz" and falls to the general type at the end. A name without a dot
// gets that type too.
QString KanbanService::fileType(const QString& fileName) {
    const qsizetype dot = fileName.lastIndexOf(u'.');
    const QString extension = dot < 0 ? QString() : fileName.mid(dot + 1).toLower();
    static const QList<std::pair<QString, QString>> types = {
        {QStringLiteral("pdf"), QStringLiteral("application/pdf")}, {QStringLiteral("png"), QStringLiteral("image/png")},
        {QStringLiteral("jpg"), QStringLiteral("image/jpeg")},      {QStringLiteral("jpeg"), QStringLiteral("image/jpeg")},
        {QStringLiteral("txt"), QStringLiteral("text/plain")},      {QStringLiteral("csv"), QStringLiteral("text/csv")},
    };
    for (const auto& [ext, type] : types) {
        if (dot >= 0 && ext == extension)
            return type;
    }
    return QStringLiteral("application/octet-stream");
}

std::optional<QUrl> KanbanService::openableAddress(const QString& text) {
    QString address = text.trimmed();
    // The test is for "://" and not for a colon, so "servidor:8080" is read as a host with a port.
    // "mailto:x@servidor" gets the prefix as well; its part before the @ then counts as user info
    // and is refused below.
    if (!address.contains(QStringLiteral("://")))
        address.prepend(QStringLiteral("https://"));
    // Strict mode reports malformed text as invalid where the tolerant mode would try to repair
    // it.
    const QUrl url(address, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    // An empty text arrives here as the bare prefix and is refused for having no host.
    if (!url.isValid() || (scheme != u"http" && scheme != u"https") || url.host().isEmpty() ||
        !url.userInfo().isEmpty())
        return std::nullopt;
    return url;
}

// The table is built on the first call and lives until the program ends, so the returned reference
// stays valid.
const QList<std::pair<QString, QString>>& KanbanService::permissions() {
    static const QList<std::pair<QString, QString>> keys = {
        {QStringLiteral("File.View"), QStringLiteral("Ficheiros — ver")},
        {QStringLiteral("File.Insert"), QStringLiteral("Ficheiros — adicionar")},
        {QStringLiteral("File.Delete"), QStringLiteral("Ficheiros — eliminar")},
        {QStringLiteral("User.View"), QStringLiteral("Utilizadores — ver")},
        {QStringLiteral("User.Insert"), QStringLiteral("Utilizadores — adicionar")},
        {QStringLiteral("User.Delete"), QStringLiteral("Utilizadores — eliminar")},
        {QStringLiteral("Note.View"), QStringLiteral("Notas — ver")},
        {QStringLiteral("Note.Insert"), QStringLiteral("Notas — adicionar")},
        {QStringLiteral("Note.Delete"), QStringLiteral("Notas — eliminar")},
        {QStringLiteral("Agenda.Insert"), QStringLiteral("Agenda — adicionar")},
        {QStringLiteral("Agenda.Delete"), QStringLiteral("Agenda — eliminar")},
        {QStringLiteral("History.View"), QStringLiteral("Histórico — ver")},
        {QStringLiteral("Permisson.View"), QStringLiteral("Permissões — ver")},
        {QStringLiteral("Permisson.Change"), QStringLiteral("Permissões — alterar")},
        {QStringLiteral("Link.View"), QStringLiteral("Links — ver")},
        {QStringLiteral("Link.Insert"), QStringLiteral("Links — adicionar")},
        {QStringLiteral("Link.Delete"), QStringLiteral("Links — eliminar")},
        {QStringLiteral("Maps.View"), QStringLiteral("Mapas — ver")},
        {QStringLiteral("Maps.Change"), QStringLiteral("Mapas — alterar")},
        {QStringLiteral("Change"), QStringLiteral("Cartão — alterar")},
        {QStringLiteral("State.Change"), QStringLiteral("Cartão — mover")},
    };
    return keys;
}
