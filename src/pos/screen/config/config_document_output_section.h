#pragma once

#include <QString>
#include <QStringList>
#include <QWidget>

#include "pos/services/texts/pos_text.h"

class QLabel;
class QLineEdit;
class QPlainTextEdit;

// The values of the document output section, as the configuration record holds them.
struct ConfigDocumentOutputValues {
    QString softwareCertificateNumber;
    QString ticketClosingLine;
    QString documentClosingLine;
    QStringList documentEmailFooter;
};

// The "Saída de documentos" section of the configuration screen: the software certificate
// number printed on the documents, the closing lines of tickets and of other documents, and
// the footer of the documents sent by e-mail, one line per line of the text box. The fields
// hold the values until the save.
class ConfigDocumentOutputSection : public QWidget {
    Q_OBJECT

public:
    // The certificate field starts with the default number.
    explicit ConfigDocumentOutputSection(QWidget* parent = nullptr);

    void setValues(const ConfigDocumentOutputValues& values);
    // What the save stores: the lines trimmed, the default number for a blank certificate,
    // the footer without the empty lines at its end.
    ConfigDocumentOutputValues values() const;

    // Shows every text in the accessor's language.
    void setTexts(const PosText& texts);

private:
    QLabel* m_certificateLabel = nullptr;
    QLineEdit* m_certificate = nullptr;
    QLabel* m_ticketClosingLabel = nullptr;
    QLineEdit* m_ticketClosing = nullptr;
    QLabel* m_documentClosingLabel = nullptr;
    QLineEdit* m_documentClosing = nullptr;
    QLabel* m_emailFooterLabel = nullptr;
    QPlainTextEdit* m_emailFooter = nullptr;
    QLabel* m_emailFooterHelp = nullptr;
};
