#include "services/document_print.h"

#include <QStringList>
#include <initializer_list>
#include <stdexcept>

#include "services/base/format_exception.h"
#include "services/document_print_native.h"

namespace {

const QString kInvalidServer = QStringLiteral("Servidor de impressão HTTPS inválido.");

[[noreturn]] void invalidServer() { throw FormatException(kInvalidServer); }

// The authority of an address text: what follows "://" up to the path, query or fragment.
QStringView authorityOf(QStringView text) {
    const qsizetype start = text.indexOf(u"://");
    if (start < 0)
        return {};
    QStringView rest = text.mid(start + 3);
    qsizetype end = rest.size();
    for (const QChar stop : {u'/', u'?', u'#'}) {
        const qsizetype at = rest.indexOf(stop);
        if (at >= 0 && at < end)
            end = at;
    }
    return rest.left(end);
}

// The report server of a print row: a plain HTTPS address with a host, no user
// information, no query and no fragment; an explicit port and a path are kept.
QUrl reportServer(const Row& row) {
    QString text = row.value(u"Servidor").trimmed();
    if (!text.contains(u"://"))
        text.prepend(QStringLiteral("https://"));
    const QUrl server(text, QUrl::StrictMode);
    // An "@" anywhere in the authority is user information, even an empty one.
    if (!server.isValid() || server.scheme() != u"https" || server.host().isEmpty() ||
        authorityOf(text).contains(u'@') || !server.userInfo().isEmpty() || server.hasQuery() ||
        server.hasFragment())
        invalidServer();
    return server;
}

QString required(const Row& row, const QString& field) {
    const QString value = row.value(field);
    if (value.trimmed().isEmpty())
        throw FormatException(QStringLiteral("Resposta de impressão incompleta: %1.").arg(field));
    return value;
}

QString languageOf(const Row& row, bool trimmed) {
    const QString language = row.value(u"Codigo_Lingua");
    if (language.trimmed().isEmpty())
        return QStringLiteral("EN");
    return trimmed ? language.trimmed() : language;
}

QUrl withQuery(QUrl server, const DocumentPrint::Parameters& parameters) {
    server.setQuery(DocumentPrint::encodeQuery(parameters), QUrl::StrictMode);
    return server;
}

}  // namespace

namespace DocumentPrint {

QUrl documentPrintUri(const Row& row) {
    const QUrl server = reportServer(row);
    return withQuery(server, documentPrintParameters(row));
}

Parameters documentPrintParameters(const Row& row) {
    for (const char* field : {"Relatorio", "Empresa", "Documento", "Tipo_Documento", "Pais", "Sessao"})
        required(row, QString::fromLatin1(field));
    return {
        {QStringLiteral("s"), row.value(u"Sessao")},         {QStringLiteral("e"), row.value(u"Empresa")},
        {QStringLiteral("t"), row.value(u"Tipo_Documento")}, {QStringLiteral("d"), row.value(u"Documento")},
        {QStringLiteral("p"), row.value(u"Pais")},           {QStringLiteral("c"), languageOf(row, true)},
        {QStringLiteral("r"), row.value(u"Relatorio")},
    };
}

QUrl debtPrintUri(const Row& row) {
    const QUrl server = reportServer(row);
    Parameters parameters = {
        {QStringLiteral("m"), QStringLiteral("debt")},
        {QStringLiteral("c"), languageOf(row, false)},
    };
    static const std::pair<const char*, const char*> fields[] = {
        {"s", "Sessao"},     {"e", "Empresa"},    {"p", "Pais"},
        {"u", "Utilizador"}, {"ent", "Entidade"}, {"i", "Data_Inicio"},
        {"f", "Data_Fim"},   {"moeda", "Moeda"},  {"morada", "Morada"},
    };
    for (const auto& [key, field] : fields)
        parameters.append({QString::fromLatin1(key), required(row, QString::fromLatin1(field)).trimmed()});
    return withQuery(server, parameters);
}

QString encodeQueryComponent(const QString& text) {
    // QByteArray::toPercentEncoding keeps exactly the letters, digits and "-._~".
    QByteArray encoded = text.toUtf8().toPercentEncoding();
    encoded.replace("%20", "+");
    return QString::fromLatin1(encoded);
}

QString encodeQuery(const Parameters& parameters) {
    QStringList pairs;
    pairs.reserve(parameters.size());
    for (const auto& [name, value] : parameters)
        pairs.append(encodeQueryComponent(name) + u'=' + encodeQueryComponent(value));
    return pairs.join(u'&');
}

QString browserFailureText() {
    return QStringLiteral("Não foi possível abrir o navegador para a impressão.");
}

QCoro::Task<void> openPrintUri(QUrl address) {
    // Only a web address of the report server or of a file link leaves for the browser:
    // never a local file, a script or another program's scheme.
    const bool https = address.isValid() && address.scheme() == u"https" && !address.host().isEmpty() &&
                       address.userInfo().isEmpty();
    if (!https || !DocumentPrintNative::openExternal(address))
        throw std::runtime_error(browserFailureText().toStdString());
    co_return;
}

}  // namespace DocumentPrint
