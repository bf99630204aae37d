#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>
#include <variant>

#include "pos/models/linha_pos.h"
#include "pos/models/pos_invoice_payment_part.h"
#include "pos/models/pos_partial_close_line.h"
#include "pos/services/entities/pos_entity_search_result.h"
#include "pos/services/till/classic_payment_request.h"
#include "pos/services/till/classic_ticket_close.h"
#include "services/decimal.h"

// The rules of the payment screen, without the screen: the amount typed on the keypad,
// the document and payment chosen, the payment parts, the customer fields and what
// "Inserir/Fechar" makes of them. Amounts are summed, compared and split in cents.
class ClassicPaymentForm {
public:
    static constexpr qsizetype kMaxAmountLength = 12;

    // What a press of "Inserir/Fechar" gave: a message (nothing else happened), a part
    // recorded (the rest is proposed), or the request that closes the page.
    struct PartRecorded {};
    using Outcome = std::variant<QString, PartRecorded, ClassicPaymentRequest>;

    explicit ClassicPaymentForm(const ClassicPaymentSetup& setup);

    // "1" … "9", "0", ",", "C".
    void press(const QString& key);
    void selectDocumentType(const QString& code);
    void selectPayment(const QString& code);
    // The typed amount as one more part; a message when refused, else none.
    std::optional<QString> addPaymentPart();
    void removePaymentPart(int index);
    // Checks the two discount fields, read as the till reads numbers: exactly one of them
    // above zero, the rate at most 100 and the amount at most the ticket's total, both
    // compared as typed; a message when they are unusable. The values come out rounded
    // once, half away from zero, to what the request sends.
    std::optional<QString> checkDiscount(const QString& percentText, const QString& amountText,
                                         Percent& percent, Money& amount) const;
    void applyDiscount(const ClassicDiscountResult& result);
    void choosePartial(const QList<PosPartialCloseLine>& lines);
    Outcome finish();

    // The series the back office offers for the chosen document: a look-up has started
    // (none may be confirmed until it answers), or it answered with `series`; a series
    // field that holds none of them then takes the first.
    void setSeriesLoading(bool loading) { m_seriesLoading = loading; }
    void setSeriesOptions(const QStringList& series);
    bool seriesLoading() const { return m_seriesLoading; }
    // The customer identified for the tax number (none: nobody).
    void setCustomer(std::optional<PosEntitySearchResult> customer) { m_customer = std::move(customer); }

    // "1234,50"; "1234.50"; a text read under DecimalText::Convention::Pos, 0 when it
    // does not read.
    static QString money(Money value);
    static QString pointMoney(Money value);
    static Money parseMoney(const QString& text);

    Money payableTotal() const;
    Money paymentPartsTotal() const;
    Money typedAmount() const { return parseMoney(m_amountText); }
    Money remainingAmount() const;
    bool isCreditNote() const;
    bool isNoPaymentDocument() const;

    const QString& documentType() const { return m_documentType; }
    const QString& paymentCode() const { return m_paymentCode; }
    const QString& amountText() const { return m_amountText; }
    QString displayText() const { return isNoPaymentDocument() ? QStringLiteral("0,00") : m_amountText; }
    const QList<PosInvoicePaymentPart>& paymentParts() const { return m_parts; }
    const QList<PosPartialCloseLine>& partialLines() const { return m_partialLines; }
    const std::optional<PosEntitySearchResult>& customer() const { return m_customer; }
    const QStringList& seriesOptions() const { return m_seriesOptions; }
    Money currentTotal() const { return m_currentTotal; }
    const QList<LinhaPos>& currentLines() const { return m_currentLines; }
    QString proposedDocumentType() const { return m_proposedType; }

    // The fields the screen edits.
    QString name;
    QString taxId;
    QString email;
    QString series = QStringLiteral("A");
    QString originalDocumentType;
    QString originalSeries;
    QString originalNumber;
    QString reason;

private:
    Money openAmount() const;

    QString m_proposedType;
    QString m_documentType;
    QString m_paymentCode = QStringLiteral("N");
    QString m_amountText;
    bool m_replaceOnNextKey = true;
    std::optional<PosEntitySearchResult> m_customer;
    QList<PosInvoicePaymentPart> m_parts;
    QList<PosPartialCloseLine> m_partialLines;
    Money m_currentTotal;
    QList<LinhaPos> m_currentLines;
    QStringList m_seriesOptions;
    bool m_seriesLoading = false;
};
