/*
 * Turns a SOAP reply into the mail account and document texts of one e-mail. fromSoapResponse
 * looks first for an error named in the reply, then collects the elements that have an SmtpHost
 * child, also from XML carried as text inside the reply, and fills the payload from the first of
 * them. The port falls back to a default, while five other values must be present or the call
 * fails. subject() and xmlFileName() work from the filled fields alone.
 */
#include "pos/services/output/pos_document_email_payload.h"

#include <QStringList>
#include <memory>
#include <stdexcept>

#include "pos/services/errors/pos_xml_parse_exception.h"
#include "pos/services/output/pos_document_text_rules.h"
#include "pos/services/parsers/pos_xml_element.h"
#include "pos/services/parsers/pos_xml_tree.h"

namespace {

using Tree = std::shared_ptr<const PosXmlTree>;

[[noreturn]] void fail(const QString& message) { throw std::runtime_error(message.toStdString()); }

// The text of the first element named "Error" or "Erro"; "" when none or not XML.
QString firstError(const QString& reply) {
    try {
        const Tree tree = PosXmlTree::parse(reply);
        for (int i = 0; i < tree->elementCount(); ++i) {
            if (tree->localName(i) == u"Error" || tree->localName(i) == u"Erro")
                return tree->text(i).toString().trimmed();
        }
    } catch (const PosXmlParseException&) {
        // A reply that is not XML names no error: its own read below reports it.
    }
    return {};
}

// Leaf text is opened in the reply itself (depth 0) and in the XML found there (depth 1), so a row
// may lie under two layers of text. The limit ends the recursion.
void scan(const Tree& tree, int depth, QList<PosXmlElement>& rows) {
    for (int i = 0; i < tree->elementCount(); ++i) {
        const PosXmlElement element(tree, i);
        if (element.firstChildElement(u"SmtpHost")) {
            rows.append(element);
        } else if (depth <= 1 && element.isLeaf()) {
            const QString text = element.trimmedText();
            if (text.contains(u"<Table") || text.contains(u"<NewDataSet")) {
                try {
                    scan(PosXmlTree::parse(text), depth + 1, rows);
                } catch (const PosXmlParseException&) {
                    // Text that only looks like a data set is skipped.
                }
            }
        }
    }
}

// The text of the first direct child with one of the names, in document order; trimmed.
QString first(const PosXmlElement& row, std::initializer_list<QStringView> names) {
    // The order of the children decides, not that of the names: when Host stands before SmtpHost,
    // Host is taken. An empty element that comes first is taken as well and gives an empty value.
    for (const PosXmlElement& child : row.childElements()) {
        for (const QStringView name : names) {
            if (child.localName() == name)
                return child.text().trimmed();
        }
    }
    return {};
}

bool truth(const QString& text) {
    const QString t = text.trimmed().toLower();
    return t == u"1" || t == u"true" || t == u"sim";
}

}  // namespace

PosDocumentEmailPayload::~PosDocumentEmailPayload() { clearSecrets(); }

void PosDocumentEmailPayload::clearSecrets() {
    // The fill has to come before clear(), which lets go of the text without overwriting it.
    smtpPassword.fill(QChar(u'\0'));
    smtpPassword.clear();
}

PosDocumentEmailPayload PosDocumentEmailPayload::fromSoapResponse(const QString& reply) {
    // Comes first, because an error reply without rows would otherwise end in the general message
    // below and hide the server's own.
    if (const QString error = firstError(reply); !error.isEmpty())
        fail(error);
    QList<PosXmlElement> rows;
    try {
        scan(PosXmlTree::parse(reply), 0, rows);
    } catch (const PosXmlParseException& error) {
        fail(QString::fromUtf8(error.what()));
    }
    if (rows.isEmpty())
        fail(QStringLiteral("O servidor não devolveu os dados de envio."));
    const PosXmlElement& row = rows.first();
    PosDocumentEmailPayload p;
    p.smtpHost = first(row, {u"SmtpHost", u"Host", u"Site"});
    bool ok = false;
    // A missing port, or one that is not a whole number, gives 587: "465" stays 465, while "" and
    // "abc" become 587.
    const int port = first(row, {u"SmtpPort", u"Port", u"Accao"}).toInt(&ok);
    p.smtpPort = ok ? port : 587;
    p.smtpUser = first(row, {u"SmtpUser", u"User"});
    p.smtpPassword = first(row, {u"SmtpPassword", u"Password"});
    p.fromEmail = first(row, {u"FromEmail", u"E_Mail", u"Email"});
    p.secure = truth(first(row, {u"SmtpSecure", u"Secure"}));
    p.security = first(row, {u"SmtpSecurity", u"Caminho"});
    p.documentXml = first(row, {u"DocumentXml", u"SAF", u"Xml"});
    p.documentType = first(row, {u"DocumentType", u"Tipo_Documento"});
    p.documentSeries = first(row, {u"DocumentSeries", u"Serie"});
    p.documentNumber = first(row, {u"DocumentNumber", u"Numero_Documento"});
    p.documentLabel = first(row, {u"DocumentLabel", u"Documento"});
    p.companyName = first(row, {u"CompanyName", u"Empresa_Nome", u"Descricao"});
    // The first missing value names the failure. Type, series, number, label and company may stay
    // empty.
    if (p.smtpHost.isEmpty())
        fail(QStringLiteral("Falta o servidor SMTP."));
    if (p.smtpUser.isEmpty())
        fail(QStringLiteral("Falta o utilizador SMTP."));
    if (p.smtpPassword.isEmpty())
        fail(QStringLiteral("Falta a senha SMTP."));
    if (p.fromEmail.isEmpty())
        fail(QStringLiteral("Falta o email do remetente."));
    if (p.documentXml.isEmpty())
        fail(QStringLiteral("Falta o XML do documento."));
    return p;
}

// With secure set, "ssl" gives true; another security text, or secure unset, gives false.
bool PosDocumentEmailPayload::implicitTls() const { return secure && security.toUpper() == u"SSL"; }

QString PosDocumentEmailPayload::subject() const {
    QString base = documentLabel;
    if (base.isEmpty()) {
        QStringList parts;
        for (const QString& part : {documentType, documentSeries, documentNumber}) {
            // Blank parts are left out so that no double space arises: FT, an empty series and 12
            // with the company Loja give "FT 12 - Loja".
            if (!part.trimmed().isEmpty())
                parts.append(part);
        }
        base = parts.join(u' ');
    }
    const QString company = companyName.trimmed();
    if (base.isEmpty())
        return company;
    if (company.isEmpty())
        return base;
    return base + QStringLiteral(" - ") + company;
}

QString PosDocumentEmailPayload::xmlFileName() const {
    return PosDocumentTextRules::safeName(documentLabel.isEmpty() ? subject() : documentLabel) + QStringLiteral(".xml");
}
