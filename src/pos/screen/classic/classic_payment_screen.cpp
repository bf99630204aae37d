/*
 * Shows the payment page and turns what is tapped and typed into a ClassicPaymentRequest. build()
 * makes the widgets once, the handlers change m_form, and redraw() brings the widgets in line with
 * it; sellers, warehouses and series arrive later from look-ups and end in redraw() too. finish()
 * has m_taxCheck check the tax number before it asks the form for the outcome, and finishPage()
 * stores the result, emits finished() and closes the page, from which choose() gets its answer.
 * The coroutines hold a QPointer to the page and test it, mostly with m_finished, after each wait.
 */
#include "pos/screen/classic/classic_payment_screen.h"

#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QVBoxLayout>
#include <algorithm>
#include <exception>
#include <memory>
#include <utility>

#include "pos/screen/classic/classic_brand.h"
#include "pos/screen/classic/classic_brand_header.h"
#include "pos/screen/classic/classic_canvas_label.h"
#include "pos/screen/classic/classic_sprite_button.h"
#include "pos/screen/pedidos/pos_partial_close_screen.h"
#include "pos/services/till/classic_failure_text.h"
#include "pos/services/till/classic_payment_tax_id_check.h"
#include "pos/widgets/classic_canvas.h"
#include "services/base/norvane_log.h"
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

// The order here is the order of the buttons from left to right, and the index is part of their
// object names, so an entry put in the middle renames those after it.
constexpr Choice kDocuments[] = {{"simplifiedInvoiceShort", ""}, {"creditNoteShort", "DB"},
                                 {"deliveryNoteShort", "TL"},    {"transportGuideShort", "GT"},
                                 {"entryGuideShort", "GE"},      {"invoiceReceiptShort", "RC"}};
// The last code is a document type, not a payment; build() and redraw() treat its button apart
// from the others.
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

// The answer when the setup brings no look-up by tax number: nobody found, already finished, so
// the caller can await it like a real one.
QCoro::Task<std::optional<PosEntitySearchResult>> noParty() { co_return std::nullopt; }

QFrame* rule() {
    auto* line = new QFrame;
    line->setStyleSheet(QStringLiteral("background: #9a9a9a;"));
    return line;
}

}  // namespace

// The argument is moved into m_setup, and the form and the codes are made from m_setup; it must
// therefore be declared ahead of them, and `setup` is not to be read here any more.
ClassicPaymentScreen::ClassicPaymentScreen(ClassicPaymentSetup setup, QWidget* parent)
    : QWidget(parent),
      m_setup(std::move(setup)),
      m_form(m_setup),
      m_text(PosText::of()),
      m_sellerCode(m_setup.sellerCode.trimmed()),
      m_warehouseCode(m_setup.warehouseCode.trimmed()) {
    setObjectName(QStringLiteral("classicPaymentScreen"));
    ClassicPaymentSetup::FindEntity find = m_setup.findEntityByVat;
    m_taxCheck = new ClassicPaymentTaxIdCheck(m_setup.companyCountry, m_text,
                                              [find](QString vat) { return find ? find(std::move(vat)) : noParty(); },
                                              this);
    // Given before the signals are connected: their handlers end in redraw(), which uses widgets
    // that build() has yet to make.
    m_taxCheck->setCustomer(m_form.customer(), m_form.taxId);
    connect(m_taxCheck, &ClassicPaymentTaxIdCheck::message, this, &ClassicPaymentScreen::showMessage);
    connect(m_taxCheck, &ClassicPaymentTaxIdCheck::customerFound, this, &ClassicPaymentScreen::customerFound);
    connect(m_taxCheck, &ClassicPaymentTaxIdCheck::customerCleared, this, &ClassicPaymentScreen::customerCleared);
    connect(m_taxCheck, &ClassicPaymentTaxIdCheck::changed, this, [this] {
        m_form.setCustomer(m_taxCheck->customer());
        redraw();
    });
    // The order matters: redraw() needs the widgets of build(), and a look-up starts running at
    // its call and may reach redraw() itself, so the look-ups come last.
    build();
    redraw();
    loadSellers();
    loadWarehouses();
    loadSeries();
}

ClassicPaymentScreen::~ClassicPaymentScreen() { m_messageTimer->stop(); }

// Shows the page and waits until it has gone. The page may be deleted by then, so its result is
// copied, on finished(), into a value shared with the handler. A page that goes without finished()
// leaves that value empty, the same answer as the back button gives.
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

// Makes the widgets once, placed in canvas units. Several share the same spot on purpose, such as
// the customer's fields and texts or the seller's text and list; placeCustomer() decides which of
// them shows. The parts of the summary are the exception: redraw() makes them anew.
void ClassicPaymentScreen::build() {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_canvas = new ClassicCanvas;
    m_canvas->setMarginColour(QColor(0x3a, 0x3a, 0x3a));
    layout->addWidget(m_canvas);

    m_canvas->place(new ClassicBrandHeader(classicBrandForServer(m_setup.data.apiUrl)), {10, 4, 255, 70});
    m_canvas->place(label(m_setup.userCode), {14, 62, 250, 15});
    auto* back = new ClassicButton(m_text.ui(QStringLiteral("back")), kGrey, [this] {
        // No way out while a discount runs, so its answer still finds the page.
        if (!m_discountBusy)
            finishPage(std::nullopt);
    });
    back->setObjectName(QStringLiteral("payment-back"));
    m_canvas->place(back, {284, 20, 175, 45});
    m_partial = new ClassicButton(m_text.ui(QStringLiteral("partial")), kGrey,
                                  [this] { selectPartial(); });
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
        // An order card gets a wider box, 80 units against 52 for other positions, and a longer
        // text shrinks to fit.
        m_canvas->place(position, {81, 90, card ? 80.0 : 52.0, 25});
    }
    m_canvas->place(rule(), {14, 135, 250, 1});
    m_canvas->place(rule(), {14, 181, 250, 1});
    auto* missingCaption = label(m_text.ui(QStringLiteral("missing")), 22);
    missingCaption->setObjectName(QStringLiteral("payment-caption-missing"));
    missingCaption->setShrinkToFit(true);
    m_canvas->place(missingCaption, {14, 147, 120, 28});
    m_remaining = label(QString(), 22, false, Qt::AlignRight | Qt::AlignVCenter);
    m_remaining->setObjectName(QStringLiteral("payment-remaining"));
    m_canvas->place(m_remaining, {134, 147, 130, 28});
    m_summary = new QWidget;
    m_summary->setObjectName(QStringLiteral("payment-summary"));
    // This widget stays empty: redraw() places the summary's rows on the canvas itself, starting
    // at the same top of 194.
    m_canvas->place(m_summary, {14, 194, 250, 326});

    for (int i = 0; i < int(std::size(kDocuments)); ++i) {
        const Choice& choice = kDocuments[i];
        // An entry without a code takes the type proposed by the setup, trimmed and in capitals.
        // The code is also kept as a property of the button, by which redraw() finds the selected
        // one.
        const QString code = *choice.code ? QString::fromLatin1(choice.code) : m_setup.documentType.trimmed().toUpper();
        auto* button = new ClassicButton(m_text.ui(QString::fromLatin1(choice.key)), kGrey, [this, code] {
            m_form.selectDocumentType(code);
            redraw();
            // The series belong to a document type, so each choice of a document reads them again.
            loadSeries();
        });
        button->setObjectName(QStringLiteral("payment-document-") + QString::number(i));
        button->setProperty("code", code);
        m_canvas->place(button, {480.0 + 80 * i, 14, 75, 25});
        m_documentButtons.append(button);
    }
    for (int i = 0; i < int(std::size(kPayments)); ++i) {
        const QString code = QString::fromLatin1(kPayments[i].code);
        auto* button = new ClassicButton(m_text.ui(QString::fromLatin1(kPayments[i].key)), kGrey, [this, code] {
            // This code is chosen as a document although its button stands in the payment row. For
            // the others, a tap on the payment already in force does nothing, not even a new
            // series look-up.
            if (code == u"VM") {
                m_form.selectDocumentType(code);
            } else {
                if (code == m_form.paymentCode())
                    return;
                m_form.selectPayment(code);
            }
            redraw();
            loadSeries();
        });
        button->setObjectName(QStringLiteral("payment-type-") + code);
        button->setProperty("code", code);
        m_canvas->place(button, {480.0 + 80 * i, 44, 75, 25});
        m_paymentButtons.append(button);
    }

    // The customer: its fields while nobody is identified, its texts once somebody is.
    m_canvas->place(label(m_text.ui(QStringLiteral("taxId")), 12, true, Qt::AlignCenter), {494, 91, 234, 20});
    m_taxId = field("payment-tax-id-input");
    m_taxId->setText(m_form.taxId);
    m_name = field("payment-name");
    m_name->setText(m_form.name);
    m_email = field("payment-email");
    m_email->setText(m_form.email);
    auto* nameCaption = label(m_text.ui(QStringLiteral("name")), 12, true, Qt::AlignCenter);
    auto* emailCaption = label(m_text.ui(QStringLiteral("email")), 12, true, Qt::AlignCenter);
    m_canvas->place(m_taxId, {494, 119, 220, 28});
    m_canvas->place(nameCaption, {494, 151, 234, 20});
    m_canvas->place(m_name, {494, 178, 220, 28});
    m_canvas->place(emailCaption, {494, 210, 234, 20});
    m_canvas->place(m_email, {494, 237, 220, 28});
    m_customerFields = {m_taxId, nameCaption, m_name, emailCaption, m_email};
    m_taxIdText = label(QString(), 12, true, Qt::AlignCenter);
    m_taxIdText->setObjectName(QStringLiteral("payment-tax-id-text"));
    m_canvas->place(m_taxIdText, {494, 120, 220, 25});
    m_nameText = label(QString(), 12, false, Qt::AlignCenter);
    m_nameText->setObjectName(QStringLiteral("payment-name-text"));
    m_nameText->setWordWrap(true);
    m_canvas->place(m_nameText, {494, 151, 234, 20});
    m_emailCaption = label(m_text.ui(QStringLiteral("email")), 12, true, Qt::AlignCenter);
    m_canvas->place(m_emailCaption, {494, 180, 234, 20});
    m_emailText = label(QString(), 12, false, Qt::AlignCenter);
    m_emailText->setObjectName(QStringLiteral("payment-email-text"));
    m_emailText->setWordWrap(true);
    m_canvas->place(m_emailText, {494, 207, 220, 25});
    // textEdited comes only from typing, not from setText(). When customerFound() fills the field,
    // the number is therefore not reported as changed, which would put the customer just found in
    // doubt.
    connect(m_taxId, &QLineEdit::textEdited, this, [this](const QString& text) {
        m_form.taxId = text;
        m_taxCheck->taxIdChanged(text);
    });
    // Comes on Return and when the field loses the focus, so leaving the field is enough to start
    // the check.
    connect(m_taxId, &QLineEdit::editingFinished, this, [this] { validateTaxId(); });
    connect(m_name, &QLineEdit::textEdited, this, [this](const QString& text) { m_form.name = text; });
    connect(m_email, &QLineEdit::textEdited, this, [this](const QString& text) { m_form.email = text; });

    // The document rows (moved down by the customer part in placeCustomer()).
    auto row = [this](QWidget* widget, const QRectF& place) {
        m_canvas->place(widget, place);
        // The original place is remembered because placeCustomer() shifts each row from there.
        // Shifting from the current place would move the rows further at every redraw.
        m_documentRows.append({widget, place});
    };
    row(label(m_text.ui(QStringLiteral("documentDetails")), 12, true, Qt::AlignCenter), {494, 211, 234, 20});
    // The captions of the document rows get smaller before a long word would be cut.
    auto caption = [this](const char* key) {
        ClassicCanvasLabel* made = label(m_text.ui(QString::fromLatin1(key)));
        made->setObjectName(QStringLiteral("payment-caption-") + QString::fromLatin1(key));
        made->setShrinkToFit(true);
        return made;
    };
    m_sellerCaption = caption("seller");
    row(m_sellerCaption, {494, 243, 65, 20});
    m_sellerText = label(ClassicPaymentLookups::sellerText(m_sellerCode), 14);
    m_sellerText->setObjectName(QStringLiteral("payment-seller-text"));
    row(m_sellerText, {559, 238, 165, 24});
    m_sellerChoice = new QComboBox;
    m_sellerChoice->setObjectName(QStringLiteral("payment-seller"));
    m_sellerChoice->setPlaceholderText(m_text.ui(QStringLiteral("seller")));
    // activated reports a choice made by the user only. redraw() empties and refills the list and
    // sets its index, and none of that may overwrite the seller's code; the same goes for the
    // warehouse and the series.
    connect(m_sellerChoice, &QComboBox::activated, this,
            [this](int index) { m_sellerCode = m_sellerChoice->itemData(index).toString(); });
    row(m_sellerChoice, {559, 238, 165, 24});
    row(caption("warehouse"), {494, 268, 65, 20});
    m_warehouseChoice = new QComboBox;
    m_warehouseChoice->setObjectName(QStringLiteral("payment-warehouse"));
    m_warehouseChoice->setPlaceholderText(m_text.ui(QStringLiteral("warehouse")));
    // Stays disabled until loadWarehouses() has brought something to choose from; redraw()
    // switches it.
    m_warehouseChoice->setEnabled(false);
    connect(m_warehouseChoice, &QComboBox::activated, this,
            [this](int index) { m_warehouseCode = m_warehouseChoice->itemData(index).toString(); });
    row(m_warehouseChoice, {559, 263, 165, 24});
    row(caption("series"), {494, 293, 40, 20});
    m_series = field("payment-series");
    m_series->setText(m_form.series);
    connect(m_series, &QLineEdit::textEdited, this, [this](const QString& text) { m_form.series = text; });
    row(m_series, {534, 287, 50, 24});
    m_seriesChoice = new QComboBox;
    m_seriesChoice->setObjectName(QStringLiteral("payment-series-choice"));
    connect(m_seriesChoice, &QComboBox::activated, this,
            [this](int index) { m_form.series = m_seriesChoice->itemText(index); });
    row(m_seriesChoice, {534, 287, 50, 24});

    auto* notesHeading = label(m_text.ui(QStringLiteral("notes")), 12, true, Qt::AlignCenter);
    auto* notes = new ClassicCanvasLabel;
    notes->setBox(Qt::white);
    auto* notesTap = new ClassicButton(QString(), kGrey, [this] { pending(m_text.ui(QStringLiteral("notes"))); });
    notesTap->setObjectName(QStringLiteral("payment-notes"));
    notesTap->setChild(notes);
    row(notesHeading, {494, 317, 234, 20});
    row(notesTap, {499, 336, 230, 55});
    auto* discountHeading = label(m_text.ui(QStringLiteral("discounts")), 12, true, Qt::AlignCenter);
    row(discountHeading, {494, 402, 234, 20});
    auto* percentSign = label(QStringLiteral("%"));
    row(percentSign, {489, 434, 15, 18});
    m_percent = field("discount-percent");
    m_percent->setText(QStringLiteral("0"));
    row(m_percent, {505, 427, 50, 27});
    auto* euro = label(QStringLiteral("€"));
    row(euro, {557, 434, 12, 18});
    m_discountValue = field("discount-value");
    m_discountValue->setText(QStringLiteral("0"));
    row(m_discountValue, {569, 427, 50, 27});
    auto* execute = new ClassicButton(m_text.ui(QStringLiteral("execute")), kGrey, [this] { applyDiscount(); });
    execute->setObjectName(QStringLiteral("discount-execute"));
    execute->setFontSize(10);
    row(execute, {623, 427, 75, 17});
    // Hidden together on a credit note and while a discount runs. They are document rows as well,
    // so placeCustomer() moves them even when they are hidden.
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
        // Three keys to a row: "0" has index 10, so it lies at 760 + 60 * 1 = 820 across and 155 +
        // 50 * 3 = 305 down.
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
    // Nothing is chosen at the start, so readFields() hands an empty type to the form until the
    // user picks one.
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
    // Equal limits turn the bar into a busy indicator without a percentage.
    m_progress->setRange(0, 0);
    m_progress->setObjectName(QStringLiteral("payment-progress"));
    m_canvas->place(m_progress, {385, 290, 200, 20});
    m_progress->hide();

    // A child of the page, not of the canvas: showMessage() sizes and places it in pixels, over
    // the canvas.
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

// Writes the form's state into the widgets and can be called at any time after build(). The groups
// are shown or hidden before placeCustomer(), which keeps each row's state while moving it. The
// handlers for typed text do not call it, as their field shows the change already.
void ClassicPaymentScreen::redraw() {
    const QString type = m_form.documentType();
    // While a discount runs the screen is busy: the document and the payment wait for its answer.
    for (ClassicButton* button : m_documentButtons) {
        button->setSelected(button->property("code").toString() == type);
        button->setEnabled(!m_discountBusy);
    }
    for (ClassicButton* button : m_paymentButtons) {
        const QString code = button->property("code").toString();
        // The button of the document type lights up by the form's type, the real payments by its
        // payment code.
        button->setSelected(code == u"VM" ? type == u"VM" : code == m_form.paymentCode());
        button->setEnabled(!m_discountBusy);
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
    placeCustomer();
    const QStringList& series = m_form.seriesOptions();
    m_seriesChoice->clear();
    m_seriesChoice->addItems(series);
    // A series that is not among the options gives index -1, which leaves the list without a
    // choice.
    m_seriesChoice->setCurrentIndex(int(series.indexOf(m_form.series.trimmed())));
    // Set only when it differs, since setText() would throw the cursor to the end while the user
    // is typing.
    if (m_series->text() != m_form.series)
        m_series->setText(m_form.series);
    m_sellerChoice->clear();
    for (const QString& seller : m_sellers)
        m_sellerChoice->addItem(ClassicPaymentLookups::sellerText(seller), seller);
    // An unknown or cleared code gives -1 here, and the list shows its placeholder text.
    m_sellerChoice->setCurrentIndex(int(m_sellers.indexOf(m_sellerCode)));
    m_sellerText->setText(ClassicPaymentLookups::sellerText(m_sellerCode));
    m_warehouseChoice->clear();
    int warehouse = -1;
    for (const ClassicPaymentLookups::Warehouse& entry : m_warehouses) {
        if (entry.first == m_warehouseCode)
            warehouse = m_warehouseChoice->count();
        m_warehouseChoice->addItem(entry.second, entry.first);
    }
    m_warehouseChoice->setCurrentIndex(warehouse);
    m_warehouseChoice->setEnabled(!m_warehouses.isEmpty());

    // The summary: heading, the parts (a tap removes one), the total and the line heading.
    qDeleteAll(m_summaryRows);
    m_summaryRows.clear();
    // The running top of the next row. With one part it goes from 194 to 216 after the heading and
    // 240 after the part; the rule lies at 244, the discounts start at 248 and the total at 278,
    // the second rule lies at 312 and the last row starts at 316. Each further part moves
    // everything below it down by 24.
    double top = 194;
    // Adds one line of the summary and moves `top` past it. The left text ends at 14 + 170 = 184,
    // where the right column of 80 begins. The parts heading has no right text and so passes the
    // full width of 250. The left label is returned so that the caller can name it.
    auto row = [&](const QString& left, const QString& right, double size, bool bold, double height,
                   double width = 170) {
        auto* a = label(left, size, bold);
        m_canvas->place(a, {14, top, width, height});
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
        QString(), 12, true, 22, 250)
        ->setObjectName(QStringLiteral("payment-parts-heading"));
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
    // Qt keeps a child hidden when it is added to a parent already on screen, so rows made by a
    // later redraw() have to be shown explicitly.
    for (QWidget* widget : m_summaryRows)
        widget->show();
    m_progress->setVisible(m_discountBusy);
}

// Shows the customer as fields or as texts and moves the document rows to just below. Without a
// customer the last field ends at 265 and the rows move by 60, so their heading starts at 271;
// with an email the texts end at 232 and the heading starts at 240; without one the name ends at
// 171 and the rows stay at 211.
void ClassicPaymentScreen::placeCustomer() {
    const std::optional<PosEntitySearchResult>& customer = m_form.customer();
    const bool showEmail = customer && !customer->email.trimmed().isEmpty();
    const double d = !customer ? 60 : (showEmail ? 29 : 0);
    for (QWidget* widget : m_customerFields)
        widget->setVisible(!customer);
    m_taxIdText->setText(m_form.taxId.trimmed());
    m_nameText->setText(m_form.name.trimmed());
    m_emailText->setText(customer ? customer->email.trimmed() : QString());
    m_taxIdText->setVisible(bool(customer));
    m_nameText->setVisible(bool(customer));
    m_emailCaption->setVisible(showEmail);
    m_emailText->setVisible(showEmail);
    for (const auto& [widget, place] : m_documentRows) {
        // Keeps a hidden row hidden whatever placing it does. isVisibleTo() tells the row's own
        // state even before the page is on screen, when isVisible() would be false for every row.
        const bool shown = widget->isVisibleTo(this);
        m_canvas->place(widget, place.translated(0, d));
        widget->setVisible(shown);
    }
    m_sellerCaption->setVisible(showEmail);
    // Set after the loop, which would otherwise put back the earlier state. Seller and series each
    // show their list when there is something to choose, else the plain text or field in the same
    // place.
    m_sellerChoice->setVisible(!m_sellers.isEmpty());
    m_sellerText->setVisible(m_sellers.isEmpty());
    m_seriesChoice->setVisible(!m_form.seriesOptions().isEmpty());
    m_series->setVisible(m_form.seriesOptions().isEmpty());
}

// Shows a text near the bottom for the timer's interval. It is at most the page's width less 40
// pixels, though never limited below 200. The label is sized before it is moved, as centring needs
// its width: 300 on a page of 1000 starts at 350. A new message replaces the old one and starts
// the time afresh.
void ClassicPaymentScreen::showMessage(const QString& text) {
    m_message->setText(text);
    m_message->setMaximumWidth(qMax(200, width() - 40));
    m_message->adjustSize();
    m_message->move((width() - m_message->width()) / 2, height() - m_message->height() - 16);
    m_message->show();
    m_message->raise();
    m_messageTimer->start();
}

// Brings the typed texts into the form. The credit-note fields have no handlers of their own, so
// without this call the form would not learn their content.
void ClassicPaymentScreen::readFields() {
    m_form.taxId = m_taxId->text();
    m_form.name = m_name->text();
    m_form.email = m_email->text();
    m_form.originalDocumentType = m_originalType->currentData().toString();
    m_form.originalSeries = m_originalSeries->text();
    m_form.originalNumber = m_originalNumber->text();
    m_form.reason = m_reason->text();
}

// Closes the payment if the tax number and the form allow it. m_finishing stops a second tap
// during the check; it is set before the first wait and taken back on each path that leaves the
// page open, or the button would stay dead.
QCoro::Task<void> ClassicPaymentScreen::finish() {
    // Nothing while a tax-number look-up runs: its answer may change the customer.
    if (m_discountBusy || m_finished || m_finishing || m_taxCheck->isValidating())
        co_return;
    QPointer<ClassicPaymentScreen> self(this);
    m_finishing = true;
    readFields();
    bool accepted = false;
    try {
        QCoro::Task<bool> checking = m_taxCheck->check();
        accepted = co_await checking;
    } catch (const std::exception& error) {
        // `accepted` is still false here, so a failed check goes on like a refused one: the page
        // stays open and can be tried again.
        if (self)
            showMessage(classicFailureText(error));
    }
    // The user may have gone back while the check ran; the page is then finished and must not
    // finish twice.
    if (!self || m_finished)
        co_return;
    m_finishing = false;
    if (!accepted) {
        redraw();
        co_return;
    }
    // Read again because the check may have found a customer and filled the fields, and the user
    // could type while it ran.
    readFields();
    ClassicPaymentForm::Outcome outcome = m_form.finish();
    // A request ends the page. A text is the form's reason for not closing and is shown; any other
    // outcome just redraws the page with the form's new state.
    if (auto* request = std::get_if<ClassicPaymentRequest>(&outcome)) {
        finishPage(std::move(*request));
        co_return;
    }
    if (const auto* text = std::get_if<QString>(&outcome))
        showMessage(*text);
    redraw();
}

// Checks the number when its field is left. The answer is not used here, since the customer and
// the messages come through the signals of m_taxCheck. The task is not awaited by its caller, so a
// failure has to be caught and shown here or it would be lost.
QCoro::Task<void> ClassicPaymentScreen::validateTaxId() {
    if (m_finished)
        co_return;
    QPointer<ClassicPaymentScreen> self(this);
    try {
        QCoro::Task<bool> checking = m_taxCheck->check();
        co_await checking;
    } catch (const std::exception& error) {
        if (self)
            showMessage(classicFailureText(error));
    }
}

void ClassicPaymentScreen::customerFound(const PosEntitySearchResult& customer) {
    m_form.setCustomer(customer);
    m_form.name = customer.name;
    m_form.email = customer.email;
    // The entity's own number replaces the typed one only if it has one; otherwise the typed
    // number stays.
    if (!customer.taxId.trimmed().isEmpty())
        m_form.taxId = customer.taxId.trimmed();
    m_taxId->setText(m_form.taxId);
    m_name->setText(m_form.name);
    m_email->setText(m_form.email);
    redraw();
}

// Takes away the name and email that belonged to the customer. The tax number stays, as it is what
// the user is typing.
void ClassicPaymentScreen::customerCleared() {
    m_form.setCustomer(std::nullopt);
    m_form.name.clear();
    m_form.email.clear();
    m_name->clear();
    m_email->clear();
    redraw();
}

QCoro::Task<void> ClassicPaymentScreen::selectPartial() {
    // While the partial-close screen covers this page it takes no taps; it comes back
    // before that screen has gone, so a tap may open the next one at once.
    if (!isVisible() || m_discountBusy || m_finished)
        co_return;
    QPointer<ClassicPaymentScreen> self(this);
    QCoro::Task<std::optional<QList<PosPartialCloseLine>>> choosing =
        PosPartialCloseScreen::choose(QPointer<QWidget>(this), m_setup.position, m_form.currentLines());
    const std::optional<QList<PosPartialCloseLine>> chosen = co_await choosing;
    if (!self || m_finished)
        co_return;
    // Cancelling, or choosing no line, keeps the earlier choice.
    if (chosen && !chosen->isEmpty()) {
        m_form.choosePartial(*chosen);
        redraw();
    }
}

// Reads the series of the current document type. Several look-ups may run at once, so each takes a
// number and only the latest counts: if a second document is tapped before the first has its
// answer, the first finds 1 against 2 and is dropped, even when it comes in last.
QCoro::Task<void> ClassicPaymentScreen::loadSeries() {
    QPointer<ClassicPaymentScreen> self(this);
    const QString type = m_form.documentType();
    const int request = ++m_seriesRequests;
    // Set for each look-up. A failed one takes it back only if it is still the latest, so it does
    // not end the waiting of the one after it.
    m_form.setSeriesLoading(true);
    QStringList series;
    try {
        QCoro::Task<QStringList> reading = ClassicPaymentLookups::loadSeries(m_setup.data, type);
        series = co_await reading;
    } catch (const std::exception&) {
        qCWarning(lcPos).noquote() << "payment document series not read, choice kept:"
                                   << NorvaneLog::currentFailure();
        // No message for a look-up (an expired session has ended the page already): the
        // choice stays as it was, and without a series there is no close.
        if (self && request == m_seriesRequests)
            m_form.setSeriesLoading(false);
        co_return;
    }
    // A later look-up, or another document, finishes the work.
    if (!self || m_finished || request != m_seriesRequests || m_form.documentType() != type)
        co_return;
    m_form.setSeriesOptions(series);
    redraw();
}

QCoro::Task<void> ClassicPaymentScreen::loadSellers() {
    QPointer<ClassicPaymentScreen> self(this);
    QStringList sellers;
    try {
        QCoro::Task<QStringList> reading = ClassicPaymentLookups::loadSellers(m_setup.data);
        sellers = co_await reading;
    } catch (const std::exception&) {
        qCWarning(lcPos).noquote() << "payment sellers not read, the till's seller kept:"
                                   << NorvaneLog::currentFailure();
        co_return;  // the seller stays as the till gave it
    }
    if (!self || m_finished)
        co_return;
    m_sellers = sellers;
    // A list that lacks the till's seller clears the code, so a seller has to be picked. With an
    // empty list the code stays and is shown as plain text.
    if (!m_sellers.isEmpty() && !m_sellers.contains(m_sellerCode))
        m_sellerCode.clear();
    redraw();
}

QCoro::Task<void> ClassicPaymentScreen::loadWarehouses() {
    QPointer<ClassicPaymentScreen> self(this);
    QList<ClassicPaymentLookups::Warehouse> warehouses;
    try {
        QCoro::Task<QList<ClassicPaymentLookups::Warehouse>> reading =
            ClassicPaymentLookups::loadWarehouses(m_setup.data);
        warehouses = co_await reading;
    } catch (const std::exception&) {
        qCWarning(lcPos).noquote() << "payment warehouses not read, the till's warehouse kept:"
                                   << NorvaneLog::currentFailure();
        co_return;
    }
    if (!self || m_finished)
        co_return;
    m_warehouses = warehouses;
    // Unlike the seller, the warehouse is also cleared by an empty answer, since any_of() finds
    // nothing in it. Only a failed look-up keeps the till's warehouse.
    const bool known = std::any_of(m_warehouses.cbegin(), m_warehouses.cend(),
                                   [this](const ClassicPaymentLookups::Warehouse& w) { return w.first == m_warehouseCode; });
    if (!known)
        m_warehouseCode.clear();
    redraw();
}

// Ends the page once; a second call does nothing. m_finished is set first, so coroutines that wake
// later stop. The result is stored before finished() is emitted, because choose() copies it from
// that signal, and closing comes last.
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

// Sends the typed discount through the setup's onDiscount and waits for the answer. While
// m_discountBusy is set, the back button, the partial close, finish() and a second discount do
// nothing, and redraw() hides the keys and shows the progress bar.
QCoro::Task<void> ClassicPaymentScreen::applyDiscount() {
    if (m_discountBusy)
        co_return;
    Percent percent;
    Money amount;
    // Checked before the page turns busy, so a refused entry only shows its message. When nothing
    // is refused, `percent` and `amount` hold the values to send.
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
    // A page that has gone or finished is left alone, including its busy state.
    if (!self || m_finished)
        co_return;
    m_discountBusy = false;
    if (result) {
        // Both fields go back to 0, so that another tap does not send the same discount again.
        // After a failure they keep what was typed, for another try.
        m_form.applyDiscount(*result);
        m_percent->setText(QStringLiteral("0"));
        m_discountValue->setText(QStringLiteral("0"));
    } else {
        showMessage(failure);
    }
    redraw();
}
