#pragma once

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <optional>

#include "pos/services/entities/pos_entity_search_result.h"

class ClassicTill;
class QDialog;
class QWidget;

// The till's customer flows: picking a customer in the customer search ("Entidades"),
// typing a tax number in the customer box's dialog, and setting either on the ticket in
// hand. The picking and typing run beside the till's guarded steps and stop when the
// workspace is gone; only the write of the customer and number to the ticket runs as a
// guarded step, so a write asked for while another step runs is dropped (the close sends
// the customer again).
class ClassicCustomerActions : public QObject {
    Q_OBJECT

public:
    // `workspace` shows the dialogs and the search; `till` holds the ticket.
    ClassicCustomerActions(QWidget* workspace, ClassicTill* till);

    // The "Entidades" action.
    QCoro::Task<void> selectEntity();
    // The customer box: the tax-number dialog.
    QCoro::Task<void> editVat();
    // Sets the customer and tax number and, on a chosen table, writes them to its open
    // ticket. The number follows the rule of the country it names by its EU prefix, else
    // the company's; a refused one shows the refusal, changes nothing and answers false.
    QCoro::Task<bool> applyCustomerVat(QString vat, std::optional<PosEntitySearchResult> entity = std::nullopt);

    // The tax-number dialog while it is open.
    QDialog* vatDialog() const { return m_vatDialog; }
    // The notice of an invalid tax number while it is open.
    QDialog* invalidNotice() const { return m_invalidNotice; }

signals:
    // A short message for the bottom of the screen.
    void notice(const QString& text);

private:
    static bool refusesVat(const QString& country, const QString& vat);
    QCoro::Task<void> saveVat();
    QCoro::Task<void> showInvalid();

    QPointer<QWidget> m_workspace;
    QPointer<ClassicTill> m_till;
    QPointer<QDialog> m_vatDialog;
    QPointer<QDialog> m_invalidNotice;
};
