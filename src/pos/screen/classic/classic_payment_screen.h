#pragma once

#include <QCoro/QCoroTask>
#include <QList>
#include <QPointer>
#include <QWidget>
#include <optional>

#include "pos/services/texts/pos_text.h"
#include "pos/services/till/classic_payment_form.h"
#include "pos/services/till/classic_payment_lookups.h"
#include "pos/services/till/classic_ticket_close.h"

class ClassicButton;
class ClassicCanvas;
class ClassicCanvasLabel;
class ClassicPaymentTaxIdCheck;
class ClockTimer;
class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;

// The page on which the user decides how an open ticket is closed: the document type,
// the payment (whole or in parts, on the keypad), the customer fields, the series and a
// discount. It sends no close: "Inserir/Fechar" leaves the page with the request, "Voltar"
// with none. Drawn on the till's canvas of 970 × 600 units.
//
// At opening it reads the sellers, the warehouses and the series of the document from the
// back office (the series again after each change of document or payment); only the
// newest series look-up counts. The tax-number field is checked when it is left or
// submitted and before every confirmation; a party found for it becomes the customer.
// "Parcial" opens the partial-close screen over this page.
class ClassicPaymentScreen : public QWidget {
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds kMessageTime{4000};

    explicit ClassicPaymentScreen(ClassicPaymentSetup setup, QWidget* parent = nullptr);
    ~ClassicPaymentScreen() override;

    // Shows the page over `owner` and gives the request, or none when the user went back.
    static QCoro::Task<std::optional<ClassicPaymentRequest>> choose(QPointer<QWidget> owner, ClassicPaymentSetup setup);

    const ClassicPaymentForm& form() const { return m_form; }
    const ClassicPaymentTaxIdCheck* taxIdCheck() const { return m_taxCheck; }
    const QStringList& sellers() const { return m_sellers; }
    const QString& sellerCode() const { return m_sellerCode; }
    const QList<ClassicPaymentLookups::Warehouse>& warehouses() const { return m_warehouses; }
    const QString& warehouseCode() const { return m_warehouseCode; }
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
    void placeCustomer();
    void finishPage(std::optional<ClassicPaymentRequest> result);
    QCoro::Task<void> finish();
    void pending(const QString& label);
    QCoro::Task<void> applyDiscount();
    QCoro::Task<void> selectPartial();
    QCoro::Task<void> loadSeries();
    QCoro::Task<void> loadSellers();
    QCoro::Task<void> loadWarehouses();
    QCoro::Task<void> validateTaxId();
    void customerFound(const PosEntitySearchResult& customer);
    void customerCleared();

    ClassicPaymentSetup m_setup;
    ClassicPaymentForm m_form;
    PosText m_text;
    std::optional<ClassicPaymentRequest> m_result;
    bool m_finished = false;
    bool m_finishing = false;
    bool m_discountBusy = false;
    ClassicPaymentTaxIdCheck* m_taxCheck = nullptr;
    int m_seriesRequests = 0;
    QStringList m_sellers;
    QString m_sellerCode;
    QList<ClassicPaymentLookups::Warehouse> m_warehouses;
    QString m_warehouseCode;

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
    // The customer part: the fields while nobody is identified, plain texts once somebody is.
    QList<QWidget*> m_customerFields;
    ClassicCanvasLabel* m_taxIdText = nullptr;
    ClassicCanvasLabel* m_nameText = nullptr;
    ClassicCanvasLabel* m_emailCaption = nullptr;
    ClassicCanvasLabel* m_emailText = nullptr;
    // The document rows below the customer, at their places with no shift.
    QList<std::pair<QWidget*, QRectF>> m_documentRows;
    ClassicCanvasLabel* m_sellerCaption = nullptr;
    ClassicCanvasLabel* m_sellerText = nullptr;
    QComboBox* m_sellerChoice = nullptr;
    QComboBox* m_warehouseChoice = nullptr;
    QComboBox* m_seriesChoice = nullptr;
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
