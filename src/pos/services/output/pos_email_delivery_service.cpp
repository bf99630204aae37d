/*
 * Sends one document by e-mail. The send first checks the document id and the recipient and loads
 * the mail plugin, and then asks the back office for the SMTP account and the document's XML. From
 * that reply it builds a MIME message with both bodies and both attachments, and hands it to the
 * blocking client on a worker thread. The password passes from the reply to the payload to the
 * job, and each holder is overwritten once the next one has it. Failures leave as exceptions
 * through the returned task.
 */
#include "pos/services/output/pos_email_delivery_service.h"

#include <QCoro/QCoroFuture>
#include <QDateTime>
#include <QFuture>
#include <QPromise>
#include <QRandomGenerator>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QThread>
#include <QUuid>
#include <memory>
#include <stdexcept>

#include "plugins/mail_sender_plugin.h"
#include "plugins/norvane_plugins.h"
#include "pos/services/documents/pos_document_reference.h"
#include "pos/services/output/pos_document_email_payload.h"
#include "pos/services/output/pos_email_suggestion_service.h"
#include "pos/services/requests/pos_service.h"

namespace {

// The guards in sendInvoice dereference the id, the plugin or the reply right after calling this,
// so it must not return. The message travels as UTF-8, which keeps the accented letters.
[[noreturn]] void fail(const QString& message) { throw std::runtime_error(message.toStdString()); }

// MIME limits encoded lines to 76 characters. 60 bytes encode to 80 characters and give one line
// of 76 and one of 4, each ended by CRLF, so the boundary written after them starts on a line of
// its own. Empty input gives no line.
QByteArray base64Lines(const QByteArray& bytes) {
    const QByteArray encoded = bytes.toBase64();
    QByteArray out;
    out.reserve(encoded.size() + encoded.size() / 76 * 2 + 2);
    for (qsizetype i = 0; i < encoded.size(); i += 76)
        out += encoded.mid(i, 76) + "\r\n";
    return out;
}

QByteArray fileNameParameter(const QString& name) {
    // Names are made of ASCII letters, digits, "_", "-" and "."; quoted all the same.
    QString safe = name;
    // A quote would end the quoted parameter early, and a CR or LF would end the header line.
    safe.remove(u'"').remove(u'\r').remove(u'\n');
    return "\"" + safe.toUtf8() + "\"";
}

// What one SMTP send needs on its worker thread; the password is overwritten at the end.
struct SmtpJob {
    SmtpMessage message;
    // Written by the worker before it finishes the promise and read by the coroutine after the
    // wait, so it needs no lock. Empty means the message was sent.
    QString error;

    // Covers the paths that leave sendInvoice by an exception after the password was copied in. It
    // runs when the last holder, coroutine or worker, lets the job go.
    ~SmtpJob() { message.password.fill('\0'); }
};

}  // namespace

QString PosEmailDeliveryService::escapeHtml(const QString& text) {
    QString out = text;
    // The ampersand goes first. Replaced later, it would also hit the entities made here and turn
    // "&lt;" into "&amp;lt;".
    out.replace(u'&', QStringLiteral("&amp;"));
    out.replace(u'<', QStringLiteral("&lt;"));
    out.replace(u'>', QStringLiteral("&gt;"));
    out.replace(u'"', QStringLiteral("&quot;"));
    out.replace(u'\'', QStringLiteral("&#39;"));
    return out;
}

// Keeps the wording of htmlBody, since both are alternatives of one message; a change to one
// belongs in the other. A blank company name becomes a generic phrase, so the sentence stays
// complete.
QString PosEmailDeliveryService::plainBody(const PosDocumentEmailPayload& payload, const QStringList& footer) {
    const QString company = payload.companyName.trimmed().isEmpty() ? QStringLiteral("a empresa emissora")
                                                                    : payload.companyName.trimmed();
    QString body = QStringLiteral("Segue em anexo o documento ") + payload.documentLabel + QStringLiteral(" emitido por ") +
                   company + QStringLiteral(".\n\nEste envio é efetuado por conta da empresa emissora.\n");
    if (!footer.isEmpty()) {
        body += u'\n';
        for (const QString& line : footer)
            body += line + u'\n';
    }
    return body;
}

QString PosEmailDeliveryService::htmlBody(const PosDocumentEmailPayload& payload, const QStringList& footer) {
    const QString company = payload.companyName.trimmed().isEmpty() ? QStringLiteral("a empresa emissora")
                                                                    : payload.companyName.trimmed();
    QString body = QStringLiteral("<p>Segue em anexo o documento ") + escapeHtml(payload.documentLabel) +
                   QStringLiteral(" emitido por ") + escapeHtml(company) +
                   QStringLiteral(".</p>\n<p>Este envio é efetuado por conta da empresa emissora.</p>\n");
    if (!footer.isEmpty()) {
        QStringList escaped;
        // Each line is escaped before the join, because the "<br>" separators must remain markup.
        for (const QString& line : footer)
            escaped.append(escapeHtml(line));
        body += QStringLiteral("<p>\n") + escaped.join(QStringLiteral("<br>\n")) + QStringLiteral("\n</p>\n");
    }
    return body;
}

QByteArray PosEmailDeliveryService::headerText(const QString& text) {
    QString clean = text;
    clean.remove(u'\r').remove(u'\n');
    bool ascii = true;
    // Control characters such as a tab also fail this test, so they travel encoded rather than
    // raw. "São" becomes "=?UTF-8?B?U8Ojbw==?=".
    for (const QChar c : clean)
        ascii = ascii && c.unicode() >= 0x20 && c.unicode() < 0x7f;
    if (ascii)
        return clean.toLatin1();
    return "=?UTF-8?B?" + clean.toUtf8().toBase64() + "?=";
}

// Nests two multiparts: the outer "mixed" holds the inner "alternative" (plain, then HTML), the
// PDF and the XML. Both boundaries come from one seed and differ by prefix. The part contents are
// all base64, which has no "-", so a boundary line cannot occur inside them.
QByteArray PosEmailDeliveryService::mimeMessage(const PosDocumentEmailPayload& payload, const QString& recipient,
                                                const QByteArray& pdf, const QString& pdfFileName,
                                                const QStringList& footer, const QByteArray& boundarySeed) {
    const QByteArray mixed = "mixed-" + boundarySeed;
    const QByteArray alternative = "alt-" + boundarySeed;
    // The callers put the result between angle brackets on a header line, so brackets and line
    // breaks inside it are removed.
    auto address = [](const QString& text) {
        QString clean = text.trimmed();
        clean.remove(u'\r').remove(u'\n').remove(u'<').remove(u'>');
        return clean.toUtf8();
    };
    QByteArray m;
    m += "From: ";
    if (!payload.companyName.trimmed().isEmpty()) {
        const QByteArray name = headerText(payload.companyName.trimmed());
        // An encoded word is not decoded inside quotes, so it stays bare. A plain name is quoted,
        // with its own quotes turned into apostrophes and backslashes dropped: Bar "Sol" becomes
        // "Bar 'Sol'".
        m += name.startsWith("=?") ? name : "\"" + QByteArray(name).replace('"', "'").replace('\\', "") + "\"";
        m += " ";
    }
    m += "<" + address(payload.fromEmail) + ">\r\n";
    m += "To: <" + address(recipient) + ">\r\n";
    m += "Subject: " + headerText(payload.subject()) + "\r\n";
    m += "Date: " + QDateTime::currentDateTime().toString(Qt::RFC2822Date).toLatin1() + "\r\n";
    m += "Message-ID: <" + QUuid::createUuid().toString(QUuid::WithoutBraces).toLatin1() + "@norvane.pos>\r\n";
    m += "MIME-Version: 1.0\r\n";
    // The empty line after this header separates the message headers from the body; every part
    // below needs the same separation.
    m += "Content-Type: multipart/mixed; boundary=\"" + mixed + "\"\r\n\r\n";
    m += "--" + mixed + "\r\n";
    m += "Content-Type: multipart/alternative; boundary=\"" + alternative + "\"\r\n\r\n";
    // Mail readers show the last alternative they support, so plain text comes before HTML.
    m += "--" + alternative + "\r\n";
    m += "Content-Type: text/plain; charset=UTF-8\r\nContent-Transfer-Encoding: base64\r\n\r\n";
    m += base64Lines(plainBody(payload, footer).toUtf8());
    m += "--" + alternative + "\r\n";
    m += "Content-Type: text/html; charset=UTF-8\r\nContent-Transfer-Encoding: base64\r\n\r\n";
    m += base64Lines(htmlBody(payload, footer).toUtf8());
    // The trailing "--" closes the inner multipart; the attachments after it belong to the outer
    // one.
    m += "--" + alternative + "--\r\n";
    m += "--" + mixed + "\r\n";
    m += "Content-Type: application/pdf; name=" + fileNameParameter(pdfFileName) + "\r\n";
    m += "Content-Disposition: attachment; filename=" + fileNameParameter(pdfFileName) + "\r\n";
    m += "Content-Transfer-Encoding: base64\r\n\r\n";
    m += base64Lines(pdf);
    m += "--" + mixed + "\r\n";
    m += "Content-Type: application/xml; name=" + fileNameParameter(payload.xmlFileName()) + "\r\n";
    m += "Content-Disposition: attachment; filename=" + fileNameParameter(payload.xmlFileName()) + "\r\n";
    m += "Content-Transfer-Encoding: base64\r\n\r\n";
    m += base64Lines(payload.documentXml.toUtf8());
    m += "--" + mixed + "--\r\n";
    return m;
}

QCoro::Task<void> PosEmailDeliveryService::sendInvoice(GlobalData data, PosInvoice invoice, QString languageCode,
                                                       QByteArray pdf, QString pdfFileName, QString recipient,
                                                       QStringList promotionalFooter) {
    return sendInvoice(std::move(data), std::move(invoice), std::move(languageCode), std::move(pdf),
                       std::move(pdfFileName), std::move(recipient), std::move(promotionalFooter), Limits{});
}

// The parameters are taken by value because the coroutine still uses them after its suspensions,
// when the caller's objects may be gone.
QCoro::Task<void> PosEmailDeliveryService::sendInvoice(GlobalData data, PosInvoice invoice, QString languageCode,
                                                       QByteArray pdf, QString pdfFileName, QString recipient,
                                                       QStringList promotionalFooter, Limits limits) {
    const std::optional<QString> id = PosDocumentReference::normalizeInternalId(invoice.documentId);
    if (!id)
        fail(QStringLiteral("Falta o ID interno do documento."));
    // The accepted pattern has no spaces or angle brackets, which is why the trimmed recipient can
    // go into the envelope below without further stripping.
    if (!PosEmailSuggestionService::isValidEmailAddress(recipient))
        fail(QStringLiteral("Indique um email válido."));
    // The SMTP client is a plugin, loaded the first time a document is sent; without it
    // the back office is not even asked for the mail account.
    QString missing;
    MailSenderPlugin* sender = NorvanePlugins::load<MailSenderPlugin>(QStringLiteral("norvane_mail"), &missing);
    if (!sender)
        fail(QStringLiteral("O envio de email não está disponível: %1.").arg(missing));
    QCoro::Task<PosService::Reply> request = PosService::getDocumentEmailPayload(data, *id, languageCode);
    PosService::Reply reply = co_await request;
    if (!reply || reply->body.trimmed().isEmpty())
        fail(QStringLiteral("O servidor não devolveu os dados para envio."));
    // Optional, so that the payload can be destroyed before the long wait for the server.
    std::optional<PosDocumentEmailPayload> payload;
    try {
        payload.emplace(PosDocumentEmailPayload::fromSoapResponse(reply->body));
    } catch (...) {
        reply->body.fill(QChar(u'\0'));
        throw;
    }
    // The reply held the password too.
    reply->body.fill(QChar(u'\0'));
    reply.reset();

    auto job = std::make_shared<SmtpJob>();
    SmtpMessage& message = job->message;
    // An IPv6 address has colons of its own and needs brackets to stand apart from the port: "::1"
    // with port 587 gives "[::1]:587".
    const QString host = payload->smtpHost.contains(u':') && !payload->smtpHost.startsWith(u'[')
                             ? u'[' + payload->smtpHost + u']'
                             : payload->smtpHost;
    message.url = (payload->implicitTls() ? "smtps://" : "smtp://") + host.toUtf8() + ':' +
                  QByteArray::number(payload->smtpPort);
    message.user = payload->smtpUser.toUtf8();
    message.password = payload->smtpPassword.toUtf8();
    // The sender comes from the back office: nothing of it may end the SMTP command.
    QString from = payload->fromEmail.trimmed();
    from.remove(u'\r').remove(u'\n').remove(u'<').remove(u'>');
    message.from = '<' + from.toUtf8() + '>';
    message.recipient = '<' + recipient.trimmed().toUtf8() + '>';
    // 64 random bits in base 36 give at most 13 letters and digits, all allowed in a boundary.
    const QByteArray seed = QByteArray::number(QRandomGenerator::global()->generate64(), 36);
    message.message = mimeMessage(*payload, recipient, pdf, pdfFileName, promotionalFooter, seed);
    message.connect = limits.connect;
    message.response = limits.response;
    message.total = limits.total;
    // The PEM texts are appended to one another, forming a single bundle.
    for (const QSslCertificate& authority : QSslConfiguration::defaultConfiguration().caCertificates())
        message.authorities += authority.toPem();
    // Only now has everything been copied out of the payload, including the XML that mimeMessage
    // reads.
    payload->clearSecrets();
    payload.reset();

    // libcurl blocks: it runs on a thread of its own while the user-interface thread waits
    // for the thread's future (which is ready at once if the thread was quicker).
    auto promise = std::make_shared<QPromise<void>>();
    QFuture<void> done = promise->future();
    // The lambda holds its own references to the job and the promise, so both outlive whichever
    // side ends first.
    std::unique_ptr<QThread> worker(QThread::create([job, promise, sender] {
        promise->start();
        job->error = sender->send(job->message);
        promise->finish();
    }));
    worker->start();
    co_await done;
    // The promise finishes slightly before the thread does, and a QThread must not be destroyed
    // while it runs.
    worker->wait();
    // Done before the error is looked at, so a failed send clears the password as well.
    job->message.password.fill('\0');
    if (!job->error.isEmpty())
        fail(QStringLiteral("Falha no envio do email: ") + job->error);
}
