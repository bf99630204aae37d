#pragma once

#include <QString>

// What the back office answers for one document e-mail ("ReadDocumentEmailPayload"): the
// SMTP account of that send, the sender, the document's XML and its identification. It
// lives only inside one send; the password is never logged, shown or stored, and is
// overwritten when the payload goes.
class PosDocumentEmailPayload {
public:
    // The payload of a reply; fails with std::runtime_error carrying the reply's error
    // text, the XML reader's error, "O servidor não devolveu os dados de envio." or the
    // first missing value ("Falta o servidor SMTP.", ...).
    static PosDocumentEmailPayload fromSoapResponse(const QString& reply);

    PosDocumentEmailPayload(const PosDocumentEmailPayload&) = default;
    PosDocumentEmailPayload& operator=(const PosDocumentEmailPayload&) = default;
    ~PosDocumentEmailPayload();

    QString smtpHost;
    int smtpPort = 587;
    QString smtpUser;
    QString smtpPassword;
    QString fromEmail;
    bool secure = false;
    QString security;
    QString documentXml;
    QString documentType;
    QString documentSeries;
    QString documentNumber;
    QString documentLabel;
    QString companyName;

    // TLS from the first byte: `secure` with security "SSL" (any case).
    bool implicitTls() const;
    // The label, else type, series and number; " - " and the company when there is one.
    QString subject() const;
    // The label (else the subject) made safe, ".xml"; "documento.xml" when nothing is left.
    QString xmlFileName() const;

    // Overwrites the password in memory.
    void clearSecrets();

private:
    PosDocumentEmailPayload() = default;
};
