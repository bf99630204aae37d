/*
 * Carries four texts between a ConfigDocumentOutputValues record and the fields on screen.
 * setValues() writes the record into the fields unchanged, while values() tidies what it reads, so
 * a record can come back different even when nobody typed. The fields are the only state: no copy
 * of the loaded record is kept. The labels stay blank until setTexts() runs.
 */
#include "pos/screen/config/config_document_output_section.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QVBoxLayout>

#include "pos/models/app_config.h"
#include "pos/screen/config/config_form.h"

namespace {

// The lines of a footer typed in a text box, without the empty lines at its end.
QStringList footerLines(const QString& text) {
    // The split keeps empty parts, so blank lines between paragraphs survive: "a", "", "b", " ",
    // "" becomes "a", "", "b".
    QStringList lines = text.split(QLatin1Char('\n'));
    for (QString& line : lines) {
        line = line.trimmed();
    }
    // Runs after the trimming, so a line of spaces counts as empty too. Empty text splits into one
    // empty string; the isEmpty() test then ends the loop before last() is called on an empty
    // list.
    while (!lines.isEmpty() && lines.last().isEmpty()) {
        lines.removeLast();
    }
    return lines;
}

}  // namespace

ConfigDocumentOutputSection::ConfigDocumentOutputSection(QWidget* parent) : QWidget(parent) {
    auto* box = new QVBoxLayout(this);
    box->setContentsMargins(0, 0, 0, 0);
    box->setSpacing(8);
    // Takes the addresses of the member pointers because it creates the widgets and assigns them.
    // The label's object name is the field's plus "Label", as in "softwareCertificateLabel".
    const auto field = [this, box](const QString& name, QLabel** label, QLineEdit** edit) {
        *label = ConfigForm::label(this, name + QStringLiteral("Label"));
        box->addWidget(*label);
        *edit = new QLineEdit(this);
        (*edit)->setObjectName(name);
        box->addWidget(*edit);
    };
    field(QStringLiteral("softwareCertificate"), &m_certificateLabel, &m_certificate);
    m_certificate->setText(AppConfig::defaultSoftwareCertificateNumber());
    field(QStringLiteral("ticketClosingLine"), &m_ticketClosingLabel, &m_ticketClosing);
    field(QStringLiteral("documentClosingLine"), &m_documentClosingLabel, &m_documentClosing);
    m_emailFooterLabel = ConfigForm::label(this, QStringLiteral("emailFooterLabel"));
    box->addWidget(m_emailFooterLabel);
    m_emailFooter = new QPlainTextEdit(this);
    m_emailFooter->setObjectName(QStringLiteral("emailFooter"));
    // Tab moves on to the next field instead of typing a tab character into the footer.
    m_emailFooter->setTabChangesFocus(true);
    m_emailFooter->setFixedHeight(m_emailFooter->fontMetrics().lineSpacing() * 4 + 16);
    box->addWidget(m_emailFooter);
    m_emailFooterHelp = ConfigForm::help(this, QStringLiteral("emailFooterHelp"));
    box->addWidget(m_emailFooterHelp);
}

void ConfigDocumentOutputSection::setValues(const ConfigDocumentOutputValues& values) {
    m_certificate->setText(values.softwareCertificateNumber);
    m_ticketClosing->setText(values.ticketClosingLine);
    m_documentClosing->setText(values.documentClosingLine);
    // The counterpart of the split in footerLines(): an empty list gives an empty box, which reads
    // back as an empty list.
    m_emailFooter->setPlainText(values.documentEmailFooter.join(QLatin1Char('\n')));
}

ConfigDocumentOutputValues ConfigDocumentOutputSection::values() const {
    ConfigDocumentOutputValues values;
    const QString certificate = m_certificate->text().trimmed();
    values.softwareCertificateNumber =
        certificate.isEmpty() ? AppConfig::defaultSoftwareCertificateNumber() : certificate;
    values.ticketClosingLine = m_ticketClosing->text().trimmed();
    values.documentClosingLine = m_documentClosing->text().trimmed();
    values.documentEmailFooter = footerLines(m_emailFooter->toPlainText());
    return values;
}

void ConfigDocumentOutputSection::setTexts(const PosText& texts) {
    const auto t = [&texts](const char* key) { return texts.config(QString::fromLatin1(key)); };
    m_certificateLabel->setText(t("softwareCertificate"));
    m_ticketClosingLabel->setText(t("ticketClosingLine"));
    m_documentClosingLabel->setText(t("documentClosingLine"));
    m_emailFooterLabel->setText(t("emailFooter"));
    m_emailFooterHelp->setText(t("emailFooterHelp"));
}
