/*
 * Builds the read-only view of one record from its Row, plus the two extras a record can get: a
 * print button and a map panel. The constructor lays out the card and then the button row; both
 * add methods find their place relative to that row, so they can be called in either order.
 * Printing runs as a coroutine that can outlive the view, so it works on copies and checks that
 * the view still exists before touching members. The factory function at the end chooses the
 * extras by the kind of record.
 */
#include "screens/workspace/workspace_record_form.h"

#include <QFontMetrics>
#include <QFrame>
#include <QHBoxLayout>
#include <QHash>
#include <QLabel>
#include <QPointer>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextDocument>
#include <QPushButton>
#include <QVBoxLayout>
#include <utility>

#include "screens/workspace/workspace_paper.h"
#include "services/erp/documents/document_session.h"
#include "services/norvane_error_text.h"
#include "services/norvane_exception.h"
#include "widgets/document_preview_dialog.h"
#include "widgets/entity_google_map.h"
#include "widgets/entity_map_utils.h"
#include "widgets/norvane_theme.h"
#include "widgets/workspace_flow_layout.h"

namespace {

// Keys whose field takes wideFieldWidth instead of fieldWidth. The match is exact and
// case-sensitive, so "Morada1" or "Morada2" stay narrow.
bool wideField(const QString& key) { return key == u"Observacoes" || key == u"Morada" || key == u"Endereco"; }

}  // namespace

// Keeps its own copies of the record and the callback, because the print and map methods read
// m_record long after the caller's row may be gone.
WorkspaceRecordView::WorkspaceRecordView(const QString& title, const Row& record, std::function<void()> back,
                                         QWidget* parent)
    : QWidget(parent), m_record(record), m_back(std::move(back)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    // Kept so that the add methods can later insert widgets next to the button row.
    m_layout = layout;

    auto* content = new QWidget;
    auto* contentLayout = new QVBoxLayout(content);
    contentLayout->setContentsMargins(18, 16, 18, 16);
    contentLayout->setSpacing(12);
    QLabel* heading = NorvaneTheme::heading(title, 1.15, content);
    heading->setObjectName(QStringLiteral("recordTitle"));
    contentLayout->addWidget(heading);
    auto* fields = new QWidget(content);
    fields->setObjectName(QStringLiteral("recordFields"));
    auto* flow = new WorkspaceFlowLayout(fields, 12);
    // The fields appear in the order the row holds them. A blank field gets no box at all, so it
    // leaves no gap in the flow.
    for (const Row::Field& entry : m_record) {
        if (showsField(entry.first, entry.second))
            flow->addWidget(field(entry.first, entry.second));
    }
    contentLayout->addWidget(fields);

    auto* card = new WorkspacePaper;
    card->setObjectName(QStringLiteral("recordPanel"));
    auto* cardLayout = new QVBoxLayout(card);
    // The paper paints its shadow inside its own rectangle, so the margins start after that strip:
    // 3 + 12 = 15 pixels at the sides, 3 + 10 = 13 at the top.
    cardLayout->setContentsMargins(WorkspacePaper::shadow + 12, WorkspacePaper::shadow + 10,
                                   WorkspacePaper::shadow + 12, WorkspacePaper::shadow + 12);
    cardLayout->addWidget(content);
    layout->addWidget(card);

    auto* backButton = new QPushButton(QStringLiteral("VOLTAR"), this);
    backButton->setObjectName(QStringLiteral("recordBack"));
    backButton->setProperty("variant", QStringLiteral("outlined"));
    backButton->setFixedHeight(40);
    connect(backButton, &QPushButton::clicked, this, [this] {
        // The callback usually destroys this view: keep a copy that outlives it.
        const std::function<void()> back = m_back;
        if (back)
            back();
    });
    // This row is the anchor of the layout: the map panel goes in just before it and the print
    // error just after it.
    m_buttons = new QHBoxLayout;
    m_buttons->setSpacing(12);
    m_buttons->addWidget(backButton);
    layout->addLayout(m_buttons);
    layout->setAlignment(m_buttons, Qt::AlignHCenter);
    // Takes up the spare height, so the card and buttons stay at the top of a tall view.
    layout->addStretch(1);
}

// Does nothing on a second call or for an empty query. The number test uses the same keys, in the
// same order, as printDocument, so the button exists only when there is a number to print.
void WorkspaceRecordView::addDocumentPrint(PrintQuery query) {
    if (m_printButton || !query ||
        m_record.firstPresent({u"Documento", u"Numero", u"Codigo"}).trimmed().isEmpty())
        return;
    m_printQuery = std::move(query);
    m_printButton = new QPushButton(QStringLiteral("Imprimir"), this);
    m_printButton->setObjectName(QStringLiteral("recordPrint"));
    m_printButton->setFixedHeight(40);
    // The returned task is dropped here, so printDocument has to turn its own errors into text; no
    // caller would see an exception.
    connect(m_printButton, &QPushButton::clicked, this, [this] { printDocument(); });
    m_buttons->addWidget(m_printButton);

    m_printError = new QLabel(this);
    m_printError->setObjectName(QStringLiteral("recordPrintError"));
    m_printError->setTextFormat(Qt::PlainText);
    m_printError->setWordWrap(true);
    m_printError->setAlignment(Qt::AlignHCenter);
    m_printError->setStyleSheet(QStringLiteral("color: %1;").arg(NorvaneTheme::error().name()));
    m_printError->hide();
    // The index is looked up at the time of the call, because a map panel added earlier has
    // already moved the button row down by one.
    m_layout->insertWidget(m_layout->indexOf(m_buttons) + 1, m_printError);
}

QCoro::Task<void> WorkspaceRecordView::printDocument() {
    // The view can be destroyed while the coroutine is suspended, for instance by "VOLTAR". The
    // QPointer then becomes null, and each resume point tests it before any member is used.
    QPointer<WorkspaceRecordView> self(this);
    if (m_printing)
        co_return;
    // The flag and the disabled button last until the preview's task has finished, so one view
    // runs one print at a time.
    m_printing = true;
    m_printButton->setEnabled(false);
    m_printError->hide();
    // The number and the query are copied into the coroutine, so the pending read does not depend
    // on members of a view that may be gone.
    const QString number = m_record.firstPresent({u"Documento", u"Numero", u"Codigo"}).trimmed();
    const PrintQuery query = m_printQuery;
    QString failure;
    try {
        QCoro::Task<Row> reading = DocumentSession::printRow(query, number);
        const Row print = co_await reading;
        // When the view went away during the read there is no parent for the preview, so the row
        // just read is dropped.
        if (self) {
            QCoro::Task<void> preview = openDocumentPrint(this, print);
            co_await preview;
        }
    } catch (const std::exception& error) {
        // Only the local string is written here, since the view may no longer exist at this point.
        // The label gets the text after the check below.
        failure = NorvaneErrorText::localize(QStringLiteral("Não foi possível abrir a impressão A4: ") +
                                             NorvaneErrorText::forDisplay(error));
    } catch (...) {
        failure = NorvaneErrorText::localize(QStringLiteral("Não foi possível abrir a impressão A4: ") +
                                             NorvaneErrorText::forDisplay(std::current_exception()));
    }
    if (!self)
        co_return;
    m_printing = false;
    m_printButton->setEnabled(true);
    // An empty text means success and keeps the label hidden; the message of an earlier attempt is
    // overwritten either way.
    m_printError->setText(failure);
    m_printError->setVisible(!failure.isEmpty());
}

// The parts are handed over in the order of this list, street first and country last, so
// reordering the keys changes the order in which buildEntityMapAddress receives them.
QString WorkspaceRecordView::entityAddress(const Row& record) {
    QStringList parts;
    for (const char* key : {"Morada1", "Morada", "Numero", "Morada2", "Localidade", "Municipio", "Estado",
                            "Codigo_Postal", "Descricao_Postal", "Pais"})
        parts.append(record.value(QString::fromLatin1(key)));
    return EntityMapUtils::buildEntityMapAddress(parts);
}

// A view holds at most one map; a second call finds the existing one and returns. An empty address
// still gets the panel and the map, with a notice in place of the address line.
void WorkspaceRecordView::addEntityMap() {
    if (findChild<EntityGoogleMap*>())
        return;
    const QString address = entityAddress(m_record);
    auto* panel = new QFrame(this);
    panel->setObjectName(QStringLiteral("recordMapPanel"));
    // The selector names the panel itself. A rule for QFrame would also reach the labels inside,
    // since QLabel derives from QFrame, and give each of them a border.
    panel->setStyleSheet(QStringLiteral("#recordMapPanel { background: #FFFFFF; border: 1.5px solid %1;"
                                        " border-radius: 8px; }")
                             .arg(NorvaneTheme::primary().name()));
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->setSpacing(0);
    auto* title = new QLabel(QStringLiteral("Google Maps"), panel);
    title->setTextFormat(Qt::PlainText);
    QFont font = title->font();
    font.setPointSizeF(16);
    font.setWeight(QFont::ExtraBold);
    title->setFont(font);
    layout->addWidget(title);
    layout->addSpacing(4);
    auto* shown = new QLabel(address.isEmpty() ? QStringLiteral("Morada não preenchida") : address, panel);
    shown->setObjectName(QStringLiteral("recordMapAddress"));
    shown->setTextFormat(Qt::PlainText);
    shown->setWordWrap(true);
    QPalette palette = shown->palette();
    palette.setColor(QPalette::WindowText, NorvaneTheme::outline());
    shown->setPalette(palette);
    layout->addWidget(shown);
    layout->addSpacing(12);
    auto* map = new EntityGoogleMap(address, panel);
    map->setObjectName(QStringLiteral("recordMap"));
    map->setFixedHeight(420);
    layout->addWidget(map);
    // Below the card, above the buttons.
    m_layout->insertWidget(m_layout->indexOf(m_buttons), panel);
}

// Two keys may share a caption: "Data" and "Data_Documento" both read "Data". Captions therefore
// do not identify a field; the key does.
QString WorkspaceRecordView::fieldLabel(const QString& key) {
    static const QHash<QString, QString> labels = {
        {QStringLiteral("Documento"), QStringLiteral("Documento")},
        {QStringLiteral("Numero"), QStringLiteral("Número")},
        {QStringLiteral("Codigo"), QStringLiteral("Código")},
        {QStringLiteral("Tipo"), QStringLiteral("Tipo")},
        {QStringLiteral("Serie"), QStringLiteral("Série")},
        {QStringLiteral("Data"), QStringLiteral("Data")},
        {QStringLiteral("Data_Documento"), QStringLiteral("Data")},
        {QStringLiteral("Data_Entrega"), QStringLiteral("Data Entrega")},
        {QStringLiteral("Data_Vencimento"), QStringLiteral("Vencimento")},
        {QStringLiteral("Vencimento"), QStringLiteral("Vencimento")},
        {QStringLiteral("Entidade"), QStringLiteral("Entidade")},
        {QStringLiteral("Cliente"), QStringLiteral("Cliente")},
        {QStringLiteral("Fornecedor"), QStringLiteral("Fornecedor")},
        {QStringLiteral("Nome"), QStringLiteral("Nome")},
        {QStringLiteral("Descricao"), QStringLiteral("Descrição")},
        {QStringLiteral("Morada"), QStringLiteral("Morada")},
        {QStringLiteral("Endereco"), QStringLiteral("Endereço")},
        {QStringLiteral("Estado"), QStringLiteral("Estado")},
        {QStringLiteral("Situacao"), QStringLiteral("Situação")},
        {QStringLiteral("Valor"), QStringLiteral("Valor")},
        {QStringLiteral("Saldo"), QStringLiteral("Saldo")},
        {QStringLiteral("Debito"), QStringLiteral("Débito")},
        {QStringLiteral("Credito"), QStringLiteral("Crédito")},
        {QStringLiteral("Moeda"), QStringLiteral("Moeda")},
        {QStringLiteral("Observacoes"), QStringLiteral("Observações")},
    };
    return labels.value(key, key);
}

// Trimming serves the test only: a value of spaces is hidden, while " 12 " is shown with its
// spaces.
bool WorkspaceRecordView::showsField(const QString& key, const QString& value) {
    return key != u"Total" && !value.trimmed().isEmpty();
}

// Returns a box without a parent, which the caller has to place in a layout. The key is part of
// the box's object name, while the children are called "label" and "value" in every box, so a
// look-up has to start from the box.
QWidget* WorkspaceRecordView::field(const QString& key, const QString& value) {
    auto* box = new QWidget;
    box->setObjectName(QStringLiteral("recordField_") + key);
    box->setFixedWidth(wideField(key) ? wideFieldWidth : fieldWidth);
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    auto* caption = new QLabel(fieldLabel(key), box);
    caption->setObjectName(QStringLiteral("label"));
    caption->setTextFormat(Qt::PlainText);
    QFont small = caption->font();
    small.setPointSizeF(small.pointSizeF() * 0.85);
    caption->setFont(small);
    QPalette palette = caption->palette();
    palette.setColor(QPalette::WindowText, NorvaneTheme::outline());
    caption->setPalette(palette);
    layout->addWidget(caption);
    if (key == u"Observacoes") {
        auto* text = new QPlainTextEdit(box);
        text->setObjectName(QStringLiteral("value"));
        text->setPlainText(value);
        text->setReadOnly(true);
        text->setLineWrapMode(QPlainTextEdit::WidgetWidth);
        text->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // Room for four lines of text plus the document margin and the frame on both sides. With a
        // line spacing of 16, a margin of 4 and a frame of 1 that is 64 + 8 + 2 = 74 pixels;
        // longer text scrolls.
        const QFontMetrics metrics(text->font());
        text->setFixedHeight(4 * metrics.lineSpacing() + 2 * int(text->document()->documentMargin()) +
                             2 * text->frameWidth());
        caption->setBuddy(text);
        layout->addWidget(text);
    } else {
        auto* line = new QLineEdit(value, box);
        line->setObjectName(QStringLiteral("value"));
        line->setReadOnly(true);
        // A line edit leaves its cursor at the end of the text it is given, which would scroll a
        // long value to its tail. Position 0 shows the beginning.
        line->setCursorPosition(0);
        caption->setBuddy(line);
        layout->addWidget(line);
    }
    return box;
}

// The view has no parent, so the caller owns it. It copies what it needs from the request, which
// only has to live for the call. A new document gets no print button, even when its record already
// carries a number.
QWidget* workspaceGenericRecordForm(const WorkspaceRecordRequest& request) {
    auto* view = new WorkspaceRecordView(request.title, request.record, request.callbacks.close);
    if (request.kind == WorkspaceRecordKind::Document && !request.isNew)
        view->addDocumentPrint(request.callbacks.query);
    if (request.kind == WorkspaceRecordKind::Entity)
        view->addEntityMap();
    return view;
}
