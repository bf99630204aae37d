#include "pos/screen/classic/classic_payment_screen.h"

#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QVBoxLayout>
#include <exception>
#include <memory>
#include <utility>

#include "pos/screen/classic/classic_brand.h"
#include "pos/screen/classic/classic_brand_header.h"
#include "pos/screen/classic/classic_canvas.h"
#include "pos/screen/classic/classic_canvas_label.h"
#include "pos/screen/classic/classic_sprite_button.h"
#include "pos/services/till/classic_failure_text.h"
#include "services/clock_timer.h"
#include "widgets/page_stack.h"
#include "widgets/widget_await.h"

namespace {

const QString kGrey = QStringLiteral("pos_botoes_cinza_peq.png");
const QString kBlue = QStringLiteral("pos_botoes_azul_peq.png");
const QColor kInk(0x33, 0x33, 0x33);

struct Choice {
    const char* key;
    const char* code;  // empty: the proposed document type
};

constexpr Choice kDocuments[] = {{"simplifiedInvoiceShort", ""}, {"creditNoteShort", "DB"},
                                 {"deliveryNoteShort", "TL"},    {"transportGuideShort", "GT"},
                                 {"entryGuideShort", "GE"},      {"invoiceReceiptShort", "RC"}};
constexpr Choice kPayments[] = {{"cash", "N"}, {"cheque", "C"}, {"visa", "V"}, {"multibanco", "M"}, {"forecast", "VM"}};

QLineEdit* field(const char* name, QWidget* parent = nullptr) {
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    edit->setStyleSheet(QStringLiteral("QLineEdit { background: white; border: 1px solid #b8b8b8; border-radius: 4px;"
                                       " padding: 0 4px; color: #333; }"));
    return edit;
}

ClassicCanvasLabel* label(const QString& text, double size = 12, bool bold = false,
                          Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter) {
    auto* caption = new ClassicCanvasLabel(text, size, bold, alignment);
    caption->setColour(kInk);
    return caption;
}

QFrame* rule() {
    auto* line = new QFrame;
    line->setStyleSheet(QStringLiteral("background: #9a9a9a;"));
    return line;
}

}  // namespace

ClassicPaymentScreen::ClassicPaymentScreen(ClassicPaymentSetup setup, QWidget* parent)
    : QWidget(parent), m_setup(std::move(setup)), m_form(m_setup), m_text(PosText::of()) {
    setObjectName(QStringLiteral("classicPaymentScreen"));
    build();
    redraw();
}

ClassicPaymentScreen::~ClassicPaymentScreen() { m_messageTimer->stop(); }

QCoro::Task<std::optional<ClassicPaymentRequest>> ClassicPaymentScreen::choose(QPointer<QWidget> owner,
                                                                               ClassicPaymentSetup setup) {
    auto* page = new ClassicPaymentScreen(std::move(setup));
    const auto result = std::make_shared<std::optional<ClassicPaymentRequest>>();
    connect(page, &ClassicPaymentScreen::finished, page, [page, result] { *result = page->result(); });
    QCoro::Task<void> shown = PageStack::show(owner, page);
    co_await shown;
    co_return *result;
}

QString ClassicPaymentScreen::message() const { return m_message->isVisible() ? m_message->text() : QString(); }

void ClassicPaymentScreen::build() {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_canvas = new ClassicCanvas;
    m_canvas->setMarginColour(QColor(0x3a, 0x3a, 0x3a));
    layout->addWidget(m_canvas);

    m_canvas->place(new ClassicBrandHeader(classicBrandForServer(m_setup.data.apiUrl)), {10, 4, 255, 70});
    m_canvas->place(label(m_setup.userCode), {14, 62, 250, 15});
    auto* back = new ClassicButton(m_text.ui(QStringLiteral("back")), kGrey, [this] {
        if (!m_discountBusy)
            finishPage(std::nullopt);
    });
    back->setObjectName(QStringLiteral("payment-back"));
    m_canvas->place(back, {284, 20, 175, 45});
    m_partial = new ClassicButton(m_text.ui(QStringLiteral("partial")), kGrey,
                                  [this] { pending(m_text.ui(QStringLiteral("partial"))); });
    m_partial->setObjectName(QStringLiteral("payment-partial"));
    m_canvas->place(m_partial, {284, 94, 175, 45});

    if (!m_setup.mesaZero) {
        const bool card = m_setup.positionLabel == u"Comanda";
        const QString caption = card ? m_text.ui(QStringLiteral("command"))
                                     : (m_setup.positionLabel == u"Posição" ? m_text.ui(QStringLiteral("position"))
                                                                             : m_setup.positionLabel);
        auto* positionCaption = label(caption, 14, true);
        positionCaption->setShrinkToFit(true);
        m_canvas->place(positionCaption, {14, 101, 65, 20});
        auto* position = label(m_setup.position, 23, false, Qt::AlignCenter);
        position->setObjectName(QStringLiteral("payment-position"));
        position->setBox(Qt::white);
        position->setShrinkToFit(true);
        m_canvas->place(position, {81, 90, card ? 80.0 : 52.0, 25});
    }
    m_canvas->place(rule(), {14, 135, 250, 1});
    m_canvas->place(rule(), {14, 181, 250, 1});
    m_canvas->place(label(m_text.ui(QStringLiteral("missing")), 22), {14, 147, 120, 28});
    m_remaining = label(QString(), 22, false, Qt::AlignRight | Qt::AlignVCenter);
    m_remaining->setObjectName(QStringLiteral("payment-remaining"));
    m_canvas->place(m_remaining, {134, 147, 130, 28});
    m_summary = new QWidget;
    m_summary->setObjectName(QStringLiteral("payment-summary"));
    m_canvas->place(m_summary, {14, 194, 250, 326});

    for (int i = 0; i < int(std::size(kDocuments)); ++i) {
        const Choice& choice = kDocuments[i];
        const QString code = *choice.code ? QString::fromLatin1(choice.code) : m_setup.documentType.trimmed().toUpper();
        auto* button = new ClassicButton(m_text.ui(QString::fromLatin1(choice.key)), kGrey, [this, code] {
            m_form.selectDocumentType(code);
            redraw();
        });
        button->setObjectName(QStringLiteral("payment-document-") + QString::number(i));
        button->setProperty("code", code);
        m_canvas->place(button, {480.0 + 80 * i, 14, 75, 25});
        m_documentButtons.append(button);
    }
    for (int i = 0; i < int(std::size(kPayments)); ++i) {
        const QString code = QString::fromLatin1(kPayments[i].code);
        auto* button = new ClassicButton(m_text.ui(QString::fromLatin1(kPayments[i].key)), kGrey, [this, code] {
            if (code == u"VM")
                m_form.selectDocumentType(code);
            else
                m_form.selectPayment(code);
            redraw();
        });
        button->setObjectName(QStringLiteral("payment-type-") + code);
        button->setProperty("code", code);
        m_canvas->place(button, {480.0 + 80 * i, 44, 75, 25});
        m_paymentButtons.append(button);
    }

    // The customer (the rows below move down while no customer is identified).
    const bool customer = m_form.customer().has_value();
    const bool showEmail = customer && !m_form.customer()->email.trimmed().isEmpty();
    const double d = !customer ? 60 : (showEmail ? 29 : 0);
    m_canvas->place(label(m_text.ui(QStringLiteral("taxId")), 12, true, Qt::AlignCenter), {494, 91, 234, 20});
    m_taxId = field("payment-tax-id-input");
    m_taxId->setText(m_form.taxId);
    m_name = field("payment-name");
    m_name->setText(m_form.name);
    m_email = field("payment-email");
    m_email->setText(m_form.email);
    if (!customer) {
        m_canvas->place(m_taxId, {494, 119, 220, 28});
        m_canvas->place(label(m_text.ui(QStringLiteral("name")), 12, true, Qt::AlignCenter), {494, 151, 234, 20});
        m_canvas->place(m_name, {494, 178, 220, 28});
        m_canvas->place(label(m_text.ui(QStringLiteral("email")), 12, true, Qt::AlignCenter), {494, 210, 234, 20});
        m_canvas->place(m_email, {494, 237, 220, 28});
    } else {
        m_taxId->hide();
        m_name->hide();
        m_email->hide();
        m_canvas->place(label(m_form.taxId, 12, true, Qt::AlignCenter), {494, 120, 220, 25});
        auto* name = label(m_form.name, 12, false, Qt::AlignCenter);
        name->setWordWrap(true);
        m_canvas->place(name, {494, 151, 234, 20});
        if (showEmail) {
            m_canvas->place(label(m_text.ui(QStringLiteral("email")), 12, true, Qt::AlignCenter), {494, 180, 234, 20});
            m_canvas->place(label(m_form.email, 12, false, Qt::AlignCenter), {494, 207, 220, 25});
        }
    }
    m_canvas->place(label(m_text.ui(QStringLiteral("documentDetails")), 12, true, Qt::AlignCenter),
                    {494, 211 + d, 234, 20});
    if (showEmail)
        m_canvas->place(label(m_text.ui(QStringLiteral("seller"))), {494, 243 + d, 65, 20});
    m_canvas->place(label(m_setup.sellerCode.section(u'@', 0, 0), 14), {559, 238 + d, 165, 24});
    m_canvas->place(label(m_text.ui(QStringLiteral("warehouse"))), {494, 268 + d, 65, 20});
    auto* warehouse = new QComboBox;
    warehouse->setObjectName(QStringLiteral("payment-warehouse"));
    warehouse->setPlaceholderText(m_text.ui(QStringLiteral("warehouse")));
    warehouse->setEnabled(false);
    m_canvas->place(warehouse, {559, 263 + d, 165, 24});
    m_canvas->place(label(m_text.ui(QStringLiteral("series"))), {494, 293 + d, 40, 20});
    m_series = field("payment-series");
    m_series->setText(m_form.series);
    m_canvas->place(m_series, {534, 287 + d, 50, 24});

    auto* notesHeading = label(m_text.ui(QStringLiteral("notes")), 12, true, Qt::AlignCenter);
    auto* notes = new ClassicCanvasLabel;
    notes->setBox(Qt::white);
    auto* notesTap = new ClassicButton(QString(), kGrey, [this] { pending(m_text.ui(QStringLiteral("notes"))); });
    notesTap->setObjectName(QStringLiteral("payment-notes"));
    notesTap->setChild(notes);
    m_canvas->place(notesHeading, {494, 317 + d, 234, 20});
    m_canvas->place(notesTap, {499, 336 + d, 230, 55});
    auto* discountHeading = label(m_text.ui(QStringLiteral("discounts")), 12, true, Qt::AlignCenter);
    m_canvas->place(discountHeading, {494, 402 + d, 234, 20});
    auto* percentSign = label(QStringLiteral("%"));
    m_canvas->place(percentSign, {489, 434 + d, 15, 18});
    m_percent = field("discount-percent");
    m_percent->setText(QStringLiteral("0"));
    m_canvas->place(m_percent, {505, 427 + d, 50, 27});
    auto* euro = label(QStringLiteral("€"));
    m_canvas->place(euro, {557, 434 + d, 12, 18});
    m_discountValue = field("discount-value");
    m_discountValue->setText(QStringLiteral("0"));
    m_canvas->place(m_discountValue, {569, 427 + d, 50, 27});
    auto* execute = new ClassicButton(m_text.ui(QStringLiteral("execute")), kGrey, [this] { applyDiscount(); });
    execute->setObjectName(QStringLiteral("discount-execute"));
    execute->setFontSize(10);
    m_canvas->place(execute, {623, 427 + d, 75, 17});
    m_discountWidgets = {notesHeading, notesTap, discountHeading, percentSign, m_percent, euro, m_discountValue, execute};
    m_canvas->place(rule(), {740, 90, 1, 321});

    m_canvas->place(label(m_text.ui(QStringLiteral("payment")), 12, true, Qt::AlignCenter), {760, 91, 175, 20});
    m_display = label(QString(), 16, false, Qt::AlignRight | Qt::AlignVCenter);
    m_display->setObjectName(QStringLiteral("payment-amount-display"));
    m_display->setBox(Qt::white);
    m_display->setAccessibleName(m_text.ui(QStringLiteral("paymentAmount")));
    m_canvas->place(m_display, {760, 120, 175, 25});
    const QStringList keys{QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("4"),
                           QStringLiteral("5"), QStringLiteral("6"), QStringLiteral("7"), QStringLiteral("8"),
                           QStringLiteral("9"), QStringLiteral("C"), QStringLiteral("0"), QStringLiteral(",")};
    for (int i = 0; i < keys.size(); ++i) {
        const QString key = keys[i];
        auto* button = new ClassicButton(key, kBlue, [this, key] {
            m_form.press(key);
            redraw();
        });
        button->setObjectName(QStringLiteral("payment-key-") + key);
        button->setFontSize(14);
        m_canvas->place(button, {760.0 + 60 * (i % 3), 155.0 + 50 * (i / 3), 55, 45});
        m_keys.append(button);
    }
    auto* insertClose = new ClassicButton(m_text.ui(QStringLiteral("insertClose")), kBlue, [this] { finish(); });
    insertClose->setObjectName(QStringLiteral("payment-insert-close"));
    insertClose->setFontSize(17);
    m_canvas->place(insertClose, {760, 355, 175, 45});

    auto* typeLabel = label(m_text.ui(QStringLiteral("documentType")), 11, true);
    m_canvas->place(typeLabel, {760, 407, 175, 17});
    m_originalType = new QComboBox;
    m_originalType->setObjectName(QStringLiteral("credit-note-original-type"));
    m_originalType->setPlaceholderText(m_text.ui(QStringLiteral("selectDocumentType")));
    m_originalType->addItem(m_text.ui(QStringLiteral("originalSalesInvoice")), QStringLiteral("VB"));
    m_originalType->addItem(m_text.ui(QStringLiteral("originalReceipt")), QStringLiteral("RC"));
    m_originalType->setCurrentIndex(-1);
    m_canvas->place(m_originalType, {760, 424, 175, 28});
    auto* seriesLabel = label(m_text.ui(QStringLiteral("series")));
    m_canvas->place(seriesLabel, {760, 455, 84, 17});
    auto* numberLabel = label(m_text.ui(QStringLiteral("number")));
    m_canvas->place(numberLabel, {850, 455, 85, 17});
    m_originalSeries = field("credit-note-original-series");
    m_canvas->place(m_originalSeries, {760, 472, 84, 26});
    m_originalNumber = field("credit-note-original-number");
    m_canvas->place(m_originalNumber, {850, 472, 85, 26});
    auto* reasonLabel = label(m_text.ui(QStringLiteral("reason")), 12, true);
    m_canvas->place(reasonLabel, {760, 501, 175, 17});
    m_reason = field("credit-note-reason");
    m_canvas->place(m_reason, {760, 520, 175, 45});
    m_creditWidgets = {typeLabel, m_originalType, seriesLabel, numberLabel, m_originalSeries, m_originalNumber,
                       reasonLabel, m_reason};

    m_progress = new QProgressBar;
    m_progress->setRange(0, 0);
    m_progress->setObjectName(QStringLiteral("payment-progress"));
    m_canvas->place(m_progress, {385, 290, 200, 20});
    m_progress->hide();

    m_message = new QLabel(this);
    m_message->setObjectName(QStringLiteral("payment-message"));
    m_message->setTextFormat(Qt::PlainText);
    m_message->setAlignment(Qt::AlignCenter);
    m_message->setStyleSheet(QStringLiteral(
        "QLabel { background: rgba(43, 46, 58, 230); color: white; border-radius: 6px; padding: 8px 14px; }"));
    m_message->hide();
    m_messageTimer = new ClockTimer(this);
    m_messageTimer->setSingleShot(true);
    m_messageTimer->setInterval(kMessageTime);
    connect(m_messageTimer, &ClockTimer::timeout, m_message, &QWidget::hide);
}

void ClassicPaymentScreen::redraw() {
    const QString type = m_form.documentType();
    for (ClassicButton* button : m_documentButtons)
        button->setSelected(button->property("code").toString() == type);
    for (ClassicButton* button : m_paymentButtons) {
        const QString code = button->property("code").toString();
        button->setSelected(code == u"VM" ? type == u"VM" : code == m_form.paymentCode());
    }
    m_partial->setSelected(!m_form.partialLines().isEmpty());
    m_remaining->setText(ClassicPaymentForm::money(m_form.remainingAmount()));
    m_display->setText(m_form.displayText());
    m_display->setAccessibleDescription(m_form.displayText());
    for (ClassicButton* key : m_keys)
        key->setVisible(!m_form.isNoPaymentDocument() && !m_discountBusy);
    for (QWidget* widget : m_discountWidgets)
        widget->setVisible(!m_form.isCreditNote() && !m_discountBusy);
    for (QWidget* widget : m_creditWidgets)
        widget->setVisible(m_form.isCreditNote() && !m_discountBusy);
    if (m_series->text() != m_form.series)
        m_series->setText(m_form.series);

    // The summary: heading, the parts (a tap removes one), the total and the line heading.
    qDeleteAll(m_summaryRows);
    m_summaryRows.clear();
    double top = 194;
    auto row = [&](const QString& left, const QString& right, double size, bool bold, double height) {
        auto* a = label(left, size, bold);
        m_canvas->place(a, {14, top, 170, height});
        m_summaryRows.append(a);
        if (!right.isEmpty()) {
            auto* b = label(right, size, bold, Qt::AlignRight | Qt::AlignVCenter);
            m_canvas->place(b, {184, top, 80, height});
            m_summaryRows.append(b);
        }
        top += height;
        return a;
    };
    row(m_text.ui(QStringLiteral("paymentTypeShort")) + QStringLiteral("  *               ") +
            m_text.ui(QStringLiteral("value")),
        QString(), 12, true, 22);
    for (int i = 0; i < m_form.paymentParts().size(); ++i) {
        const PosInvoicePaymentPart& part = m_form.paymentParts()[i];
        auto* button = new ClassicButton(part.type + QStringLiteral("   ") + part.method + QStringLiteral("   ") +
                                             ClassicPaymentForm::money(ClassicPaymentForm::parseMoney(part.amount)) +
                                             QStringLiteral(" €"),
                                         kGrey, [this, i] {
                                             m_form.removePaymentPart(i);
                                             redraw();
                                         });
        button->setObjectName(QStringLiteral("payment-part-") + QString::number(i));
        m_canvas->place(button, {14, top, 250, 22});
        button->show();
        m_summaryRows.append(button);
        top += 24;
    }
    auto* line = rule();
    m_canvas->place(line, {14, top + 4, 250, 1});
    m_summaryRows.append(line);
    top += 8;
    row(m_text.ui(QStringLiteral("discounts")), QString(), 22, false, 30)
        ->setObjectName(QStringLiteral("payment-summary-discounts"));
    row(m_text.ui(QStringLiteral("total")), ClassicPaymentForm::money(m_form.payableTotal()), 22, false, 30);
    auto* second = rule();
    m_canvas->place(second, {14, top + 4, 250, 1});
    m_summaryRows.append(second);
    top += 8;
    row(m_text.ui(QStringLiteral("quantityShort")) + QStringLiteral("  ") + m_text.ui(QStringLiteral("description")),
        QStringLiteral("%   ") + m_text.ui(QStringLiteral("valueShort")), 12, true, 22);
    for (QWidget* widget : m_summaryRows)
        widget->show();
    m_progress->setVisible(m_discountBusy);
}

void ClassicPaymentScreen::showMessage(const QString& text) {
    m_message->setText(text);
    m_message->setMaximumWidth(qMax(200, width() - 40));
    m_message->adjustSize();
    m_message->move((width() - m_message->width()) / 2, height() - m_message->height() - 16);
    m_message->show();
    m_message->raise();
    m_messageTimer->start();
}

void ClassicPaymentScreen::readFields() {
    m_form.taxId = m_taxId->text();
    m_form.name = m_name->text();
    m_form.email = m_email->text();
    m_form.series = m_series->text();
    m_form.originalDocumentType = m_originalType->currentData().toString();
    m_form.originalSeries = m_originalSeries->text();
    m_form.originalNumber = m_originalNumber->text();
    m_form.reason = m_reason->text();
}

void ClassicPaymentScreen::finish() {
    if (m_discountBusy || m_finished)
        return;
    readFields();
    ClassicPaymentForm::Outcome outcome = m_form.finish();
    if (auto* request = std::get_if<ClassicPaymentRequest>(&outcome)) {
        finishPage(std::move(*request));
        return;
    }
    if (const auto* text = std::get_if<QString>(&outcome))
        showMessage(*text);
    redraw();
}

void ClassicPaymentScreen::finishPage(std::optional<ClassicPaymentRequest> result) {
    if (m_finished)
        return;
    m_finished = true;
    m_result = std::move(result);
    emit finished();
    PageStack::closePage(this);
}

void ClassicPaymentScreen::pending(const QString& title) {
    auto* dialog = new QDialog(this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setObjectName(QStringLiteral("paymentPendingDialog"));
    dialog->setWindowTitle(title);
    auto* layout = new QVBoxLayout(dialog);
    layout->addWidget(new QLabel(m_text.ui(QStringLiteral("pendingFunction"))));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok);
    connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    layout->addWidget(buttons);
    dialog->open();
}

QCoro::Task<void> ClassicPaymentScreen::applyDiscount() {
    if (m_discountBusy)
        co_return;
    double percent = 0;
    double amount = 0;
    if (const std::optional<QString> refused =
            m_form.checkDiscount(m_percent->text(), m_discountValue->text(), percent, amount)) {
        showMessage(*refused);
        co_return;
    }
    QPointer<ClassicPaymentScreen> self(this);
    m_discountBusy = true;
    redraw();
    std::optional<ClassicDiscountResult> result;
    QString failure;
    try {
        QCoro::Task<ClassicDiscountResult> discounting = m_setup.onDiscount(percent, amount);
        result = co_await discounting;
    } catch (const std::exception& error) {
        failure = classicFailureText(error);
    }
    if (!self || m_finished)
        co_return;
    m_discountBusy = false;
    if (result) {
        m_form.applyDiscount(*result);
        m_percent->setText(QStringLiteral("0"));
        m_discountValue->setText(QStringLiteral("0"));
    } else {
        showMessage(failure);
    }
    redraw();
}
