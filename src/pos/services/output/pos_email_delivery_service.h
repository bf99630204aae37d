#pragma once

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QString>
#include <QStringList>
#include <chrono>

#include "pos/models/global_data.h"
#include "pos/models/pos_invoice.h"

class PosDocumentEmailPayload;

// Sends a document by e-mail with the SMTP account the back office returns for that one
// send ("ReadDocumentEmailPayload"): one recipient, a plain and an HTML body, the roll PDF
// and the document's XML attached. SMTP goes through libcurl, encrypted from the first
// byte ("SSL") or upgraded with STARTTLS before the login, never in the clear; the server's
// certificate is checked against the authorities the rest of the program trusts. The
// password lives only in the payload of the send and is overwritten after it; no error
// text carries it or the login exchange.
class PosEmailDeliveryService {
public:
    struct Limits {
        std::chrono::milliseconds connect{15000};
        std::chrono::milliseconds response{30000};  // each command's answer
        std::chrono::milliseconds total{120000};
    };

    // Completes when the server accepted the message. Fails with std::runtime_error:
    // "Falta o ID interno do documento.", "O servidor não devolveu os dados para envio.",
    // the payload's errors, or "Falha no envio do email: " + the SMTP client's reason.
    static QCoro::Task<void> sendInvoice(GlobalData data, PosInvoice invoice, QString languageCode, QByteArray pdf,
                                         QString pdfFileName, QString recipient, QStringList promotionalFooter,
                                         Limits limits);
    static QCoro::Task<void> sendInvoice(GlobalData data, PosInvoice invoice, QString languageCode, QByteArray pdf,
                                         QString pdfFileName, QString recipient, QStringList promotionalFooter);

    // The parts of the message, for tests and for the send.
    static QString plainBody(const PosDocumentEmailPayload& payload, const QStringList& footer);
    static QString htmlBody(const PosDocumentEmailPayload& payload, const QStringList& footer);
    static QString escapeHtml(const QString& text);
    // A header word: CR and LF removed, RFC 2047 base64 when not plain ASCII.
    static QByteArray headerText(const QString& text);
    static QByteArray mimeMessage(const PosDocumentEmailPayload& payload, const QString& recipient,
                                  const QByteArray& pdf, const QString& pdfFileName, const QStringList& footer,
                                  const QByteArray& boundarySeed);

private:
    PosEmailDeliveryService() = delete;
};
