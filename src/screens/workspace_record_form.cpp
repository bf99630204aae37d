/*
 * Shows one record as a read-only page of captioned boxes with a back button. The constructor does
 * all the work: it walks the record's fields in their own order, drops those showsField() refuses,
 * and lets field() build a box for each of the rest, which a flow layout arranges. Nothing is
 * refreshed later, so another record needs another view. Leaving the page is up to the callback
 * given at construction.
 */
#include "screens/workspace_record_form.h"

#include <QFontMetrics>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextDocument>
#include <QPushButton>
#include <QVBoxLayout>
#include <utility>

#include "screens/workspace_flow_layout.h"
#include "screens/workspace_paper.h"
#include "widgets/norvane_theme.h"

namespace {

// Compares the raw key exactly, including case, and not the caption: "Observacoes" is wide,
// "Observações" would not be.
bool wideField(const QString& key) { return key == u"Observacoes" || key == u"Morada" || key == u"Endereco"; }

}  // namespace

WorkspaceRecordView::WorkspaceRecordView(const QString& title, const Row& record, std::function<void()> back,
                                         QWidget* parent)
    : QWidget(parent), m_record(record), m_back(std::move(back)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);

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
    // Refused fields are skipped before a box exists, so they leave no gap in the flow.
    for (const Row::Field& entry : m_record) {
        if (showsField(entry.first, entry.second))
            flow->addWidget(field(entry.first, entry.second));
    }
    contentLayout->addWidget(fields);

    auto* card = new WorkspacePaper;
    card->setObjectName(QStringLiteral("recordPanel"));
    auto* cardLayout = new QVBoxLayout(card);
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
        // Calling an empty std::function throws, so without a callback the button does nothing. No
        // member may be used after the call, because the view may be gone by then.
        if (back)
            back();
    });
    layout->addWidget(backButton, 0, Qt::AlignHCenter);
    layout->addStretch(1);
}

// A key missing from the table is its own caption, so an unknown field still appears, under its
// raw name. Captions are not unique: "Data" and "Data_Documento" both read "Data", and a record
// with both shows two boxes with that caption.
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

// A value of blanks counts as empty, but a value that passes is shown untrimmed. Only the exact
// key "Total" is held back; "Total_Documento" would be shown.
bool WorkspaceRecordView::showsField(const QString& key, const QString& value) {
    return key != u"Total" && !value.trimmed().isEmpty();
}

// The box is returned without a parent, so the caller has to put it in a layout. Its object name
// carries the raw key, while the caption and the value are named alike in each box; look them up
// through the box, not from the page.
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
        // Read-only rather than disabled, so the text can still be selected, copied and scrolled.
        text->setReadOnly(true);
        text->setLineWrapMode(QPlainTextEdit::WidgetWidth);
        text->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        const QFontMetrics metrics(text->font());
        // Room for four lines plus the document margin and the frame, each at top and bottom: a
        // line spacing of 16, a margin of 4 and a frame of 1 give 64 + 8 + 2 = 74. Longer notes
        // scroll.
        text->setFixedHeight(4 * metrics.lineSpacing() + 2 * int(text->document()->documentMargin()) +
                             2 * text->frameWidth());
        caption->setBuddy(text);
        layout->addWidget(text);
    } else {
        auto* line = new QLineEdit(value, box);
        line->setObjectName(QStringLiteral("value"));
        line->setReadOnly(true);
        // A line edit puts the cursor at the end of its initial text; moved to the front, a value
        // too long for the box shows its beginning.
        line->setCursorPosition(0);
        caption->setBuddy(line);
        layout->addWidget(line);
    }
    return box;
}

// The request's close callback becomes the action of the "VOLTAR" button. No parent is passed, so
// the caller must place the view in its own widget tree or delete it.
QWidget* workspaceGenericRecordForm(const WorkspaceRecordRequest& request) {
    return new WorkspaceRecordView(request.title, request.record, request.callbacks.close);
}
