/*
 * Lays out the error line with its retry button and, below, the section errors, and fills them all
 * in one call. showMessages sets the whole state each time, so whatever the caller leaves out is
 * cleared or hidden.
 */
#include "screens/workspace/documents/document_message_bar.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStringList>
#include <QVBoxLayout>

#include "services/norvane_error_text.h"
#include "widgets/norvane_theme.h"

DocumentMessageBar::DocumentMessageBar(QWidget* parent) : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    auto* errorRow = new QHBoxLayout;
    m_error = NorvaneTheme::errorLine(this, QStringLiteral("documentError"));
    QSizePolicy keep = m_error->sizePolicy();
    // The hidden label keeps its room in the layout, and the minimum height of one text line below
    // covers the case of empty text, which would otherwise need less.
    keep.setRetainSizeWhenHidden(true);
    m_error->setSizePolicy(keep);
    m_error->setMinimumHeight(m_error->fontMetrics().lineSpacing());
    errorRow->addWidget(m_error, 1);
    m_retry = new QPushButton(QStringLiteral("Tentar novamente"), this);
    m_retry->setObjectName(QStringLiteral("documentRetry"));
    m_retry->setProperty("variant", QStringLiteral("outlined"));
    errorRow->addWidget(m_retry);
    layout->addLayout(errorRow);
    m_sectionErrors = NorvaneTheme::errorLine(this, QStringLiteral("documentSectionErrors"));
    layout->addWidget(m_sectionErrors);
}

void DocumentMessageBar::showMessages(const std::optional<QString>& error, bool retry, bool retryEnabled,
                                      const QList<std::pair<QString, QString>>& sectionErrors) {
    m_error->setVisible(error.has_value());
    m_error->setText(error ? NorvaneErrorText::localize(*error) : QString());
    m_retry->setVisible(retry);
    m_retry->setEnabled(retryEnabled);
    QStringList sections;
    // Each pair becomes one line: (A, x) and (B, y) give "A: x" above "B: y". With no pairs the
    // label is hidden and its text emptied.
    for (const auto& [section, text] : sectionErrors)
        sections.append(section + QStringLiteral(": ") + text);
    m_sectionErrors->setVisible(!sections.isEmpty());
    m_sectionErrors->setText(sections.join(u'\n'));
}
