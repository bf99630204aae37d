#pragma once

#include <QString>
#include <QStringList>

// What the thermal document tickets print of the Portuguese fiscal ticket text: its lines
// and footers, made once by the formatter of that text for the document being printed.
struct ThermalTicketFiscalText {
    // The 32-column ticket text, printed line by line on 58 mm paper; the line
    // "__POS_INVOICE_QR_CODE__" stands for the QR code.
    QStringList lines{};
    // The index in `lines` of the line the formatter made the total line (replaced by the
    // double-height total row on 58 mm); -1 when there is none.
    int totalLine = -1;
    // The certification footer at 48 columns, for 80 mm paper.
    QStringList certificationLines{};
    // The single-line tax-authority submission footer at 48 columns, for 80 mm paper.
    QStringList atSubmissionLines{};
    // The ticket closing line of the document-output settings (may be empty).
    QString closingLine{};
};
