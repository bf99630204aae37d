#pragma once

#include <QCoro/QCoroTask>
#include <QList>
#include <QPointer>
#include <QWidget>
#include <optional>

#include "pos/services/texts/pos_text.h"
#include "pos/services/till/classic_payment_form.h"
#include "pos/services/till/classic_ticket_close.h"

class ClassicButton;
class ClassicCanvas;
class ClassicCanvasLabel;
class ClockTimer;
class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;

// The page on which the user decides how an open ticket is closed: the document type,
// the payment (whole or in parts, on the keypad), the customer fields, the series and a
// discount. It sends no close: "Inserir/Fechar" leaves the page with the request, "Voltar"
// with none. Drawn on the till's canvas of 970 × 600 units.
class ClassicPaymentScreen : public QWidget {
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds kMessageTime{4000};

    explicit ClassicPaymentScreen(ClassicPaymentSetup setup, QWidget* parent = nullptr);
    ~ClassicPaymentScreen() override;

    // Shows the page over `owner` and gives the request, or none when the user went back.
    static QCoro::Task<std::optional<ClassicPaymentRequest>> choose(QPointer<QWidget> owner, ClassicPaymentSetup setup);

    const ClassicPaymentForm& form() const { return m_form; }
    const std::optional<ClassicPaymentRequest>& result() const { return m_result; }
    bool discountBusy() const { return m_discountBusy; }
    // The short message at the bottom, empty when none shows.
    QString message() const;

signals:
    // The page is closing; result() holds the request.
    void finished();

private:
    void build();
    void redraw();
    void showMessage(const QString& text);
    void readFields();
    void finishPage(std::optional<ClassicPaymentRequest> result);
    void finish();
    void pending(const QString& label);
    QCoro::Task<void> applyDiscount();

    ClassicPaymentSetup m_setup;
    ClassicPaymentForm m_form;
    PosText m_text;
    std::optional<ClassicPaymentRequest> m_result;
    bool m_finished = false;
    bool m_discountBusy = false;

    ClassicCanvas* m_canvas = nullptr;
    QProgressBar* m_progress = nullptr;
    ClassicButton* m_partial = nullptr;
    ClassicCanvasLabel* m_remaining = nullptr;
    QWidget* m_summary = nullptr;
    QList<QWidget*> m_summaryRows;
    QList<ClassicButton*> m_documentButtons;
    QList<ClassicButton*> m_paymentButtons;
    QLineEdit* m_taxId = nullptr;
    QLineEdit* m_name = nullptr;
    QLineEdit* m_email = nullptr;
    QLineEdit* m_series = nullptr;
    QLineEdit* m_percent = nullptr;
    QLineEdit* m_discountValue = nullptr;
    QList<QWidget*> m_discountWidgets;
    QList<QWidget*> m_creditWidgets;
    QComboBox* m_originalType = nullptr;
    QLineEdit* m_originalSeries = nullptr;
    QLineEdit* m_originalNumber = nullptr;
    QLineEdit* m_reason = nullptr;
    ClassicCanvasLabel* m_display = nullptr;
    QList<ClassicButton*> m_keys;
    QLabel* m_message = nullptr;
    ClockTimer* m_messageTimer = nullptr;
};
