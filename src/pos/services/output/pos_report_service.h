#pragma once

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include "pos/models/global_data.h"
#include "pos/models/pos_report_definition.h"
#include "pos/models/pos_report_row.h"

class PosText;

// The four sales reports of the POS ("Pos.Report" by id), their loosely named columns,
// the document and payment descriptions in the user's language, and the plain text print
// of a report for a printer line of `w` characters.
class PosReportService {
public:
    enum class ValueKind { normal, documentType, paymentType };
    struct Column {
        QString label;
        double flex = 1;
        QStringList keys;
        ValueKind kind = ValueKind::normal;
    };

    // "1" to "4" with their titles in the user's language.
    static QList<PosReportDefinition> localizedReports(const PosText& texts);
    // The on-screen columns of a report ("1" and any unknown id: document type and total).
    static QList<Column> columns(const QString& reportId, const PosText& texts);

    // The rows of a report; fails with "Sem resposta em Pos.Report {id}." without a
    // reply, and with the XML reader's error for a reply that is not XML.
    static QCoro::Task<QList<PosReportRow>> load(GlobalData data, QString reportId);
    static QList<PosReportRow> parseRows(const QString& reply);

    // The value of the first key with text, exactly or ignoring case; raw, "" for none.
    // A value of blanks only stops the search.
    static QString reportValue(const PosReportRow& row, const QStringList& keys);
    // White space runs as one blank, trimmed.
    static QString clean(const QString& text);
    // The cell text of a column.
    static QString cellText(const PosReportRow& row, const Column& column, const PosText& texts);

    static QString normalizeToken(const QString& text);
    static QString localizedDocumentText(const QString& text, const PosText& texts);
    static QString localizedPaymentText(const QString& text, const PosText& texts);

    // "PT" removed once from the start of the company code (case as written).
    static QString companyTaxId(const QString& companyCode);
    // yyyy-MM-dd HH:mm:ss.
    static QString timeStamp(const QDateTime& now);

    // What a print of the report holds: its title, heading and rows, taken together once.
    struct PrintSource {
        QString reportId;
        QString title;
        QString company;
        QString taxId;
        QDateTime now;
        QList<PosReportRow> rows;
    };
    static QStringList buildPrintLines(const PrintSource& source, const PosText& texts, int w);
    static QStringList buildTablePrintLines(const QString& reportId, const QList<PosReportRow>& rows,
                                            const PosText& texts, int w);
    static QString centerPrint(const QString& text, int w);
    static QString fit(const QString& text, int n);
    static QString fitLeft(const QString& text, int n);
    static int proportionalWidth(int w, int base);
    static int remainingWidth(int w, const QList<int>& widths, int gaps);

    // "Exception:" and the blanks after it removed from the start of an error text.
    static QString withoutExceptionPrefix(const QString& text);

private:
    PosReportService() = delete;
};
