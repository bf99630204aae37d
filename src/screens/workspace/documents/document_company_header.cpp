/*
 * Shows one of three states in a narrow column: waiting, header missing, or the name with the
 * remaining lines under it. setHeader picks the state from whether a value is present and whether
 * it yields any lines, then sets the visibility of all four widgets, so nothing of the previous
 * state stays on screen. The getters answer with what is shown, not with what a hidden label
 * holds.
 */
#include "screens/workspace/documents/document_company_header.h"

#include <QLabel>
#include <QVBoxLayout>

#include "services/erp/documents/document_field_rules.h"
#include "widgets/busy_indicator.h"
#include "widgets/norvane_theme.h"

namespace {

QLabel* smallBold(QWidget* parent, Qt::Alignment alignment) {
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setAlignment(alignment);
    QFont font = label->font();
    // Scaled from the label's own size: 10 points become 8.5.
    font.setPointSizeF(font.pointSizeF() * 0.85);
    font.setBold(true);
    label->setFont(font);
    return label;
}

}  // namespace

DocumentCompanyHeader::DocumentCompanyHeader(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("companyHeader"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    m_busy = new BusyIndicator(this, 16);
    layout->addWidget(m_busy, 0, Qt::AlignHCenter);
    m_name = smallBold(this, Qt::AlignHCenter);
    m_name->setObjectName(QStringLiteral("companyHeaderName"));
    layout->addWidget(m_name);
    m_detail = smallBold(this, Qt::AlignLeft);
    m_detail->setObjectName(QStringLiteral("companyDetail"));
    layout->addWidget(m_detail);
    m_missing = new QLabel(QStringLiteral("Cabeçalho da empresa não recebido."), this);
    m_missing->setObjectName(QStringLiteral("companyHeaderMissing"));
    m_missing->setAlignment(Qt::AlignHCenter);
    QPalette palette = m_missing->palette();
    palette.setColor(QPalette::WindowText, NorvaneTheme::error());
    m_missing->setPalette(palette);
    layout->addWidget(m_missing);
    layout->addStretch();
    // Has to come before setHeader, which measures the wrapped height of the labels with the width
    // of this widget.
    setFixedWidth(260);
    setHeader(std::nullopt);
}

void DocumentCompanyHeader::setHeader(const std::optional<QString>& html) {
    const QStringList lines = DocumentFieldRules::headerLines(html.value_or(QString()));
    m_busy->setVisible(!html && lines.isEmpty());
    m_missing->setVisible(html && lines.isEmpty());
    m_name->setVisible(!lines.isEmpty());
    m_name->setText(lines.isEmpty() ? QString() : lines.first().trimmed());
    // With the lines A, B and C the name is A and the detail is B and C on two lines; with A
    // alone, or no line at all, mid gives an empty list and the detail is hidden.
    const QString rest = lines.mid(1).join(u'\n').trimmed();
    m_detail->setVisible(!rest.isEmpty());
    m_detail->setText(rest);
    // The block's width is fixed: its lines take the height they wrap to, whatever the
    // columns beside it need.
    for (QLabel* label : {m_name, m_detail})
        label->setMinimumHeight(label->text().isEmpty() ? 0 : label->heightForWidth(width()));
}

// isVisibleTo doesn't depend on the window being open, so the getters also work before the form is
// first shown.
QString DocumentCompanyHeader::nameText() const { return m_name->isVisibleTo(this) ? m_name->text() : QString(); }

QString DocumentCompanyHeader::detailText() const {
    return m_detail->isVisibleTo(this) ? m_detail->text() : QString();
}

QString DocumentCompanyHeader::missingText() const {
    return m_missing->isVisibleTo(this) ? m_missing->text() : QString();
}

bool DocumentCompanyHeader::isWaiting() const { return m_busy->isVisibleTo(this); }
