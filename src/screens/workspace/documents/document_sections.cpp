/*
 * Keeps the last rows read for each section and one failure text for each section whose latest
 * load failed. A load asks for the document number, awaits the rows, then stores them or records
 * the error, and emits changed in both cases. loadTabs starts five loads without awaiting them, so
 * their answers can arrive in any order.
 */
#include "screens/workspace/documents/document_sections.h"

#include <QPointer>
#include <algorithm>
#include <exception>

#include "services/norvane_error_text.h"

using Section = DocumentLoading::Section;

// The enum value is the index into m_rows, so Payments has to be the largest value of Section.
DocumentSections::DocumentSections(DocumentLookups::Execute execute, std::function<QString()> number,
                                   QObject* parent)
    : QObject(parent), m_execute(std::move(execute)), m_number(std::move(number)), m_rows(int(Section::Payments) + 1) {}

const QList<Row>& DocumentSections::rows(Section section) const { return m_rows.at(int(section)); }

bool DocumentSections::failed(Section section) const {
    const QString name = DocumentLoading::sectionName(section);
    return std::any_of(m_errors.cbegin(), m_errors.cend(), [&name](const auto& entry) { return entry.first == name; });
}

QCoro::Task<void> DocumentSections::load(Section section) {
    const QString number = m_number();
    if (number.isEmpty())
        co_return;
    // The object can be destroyed during the wait, so this is checked before a member is touched
    // again.
    QPointer<DocumentSections> self(this);
    const QString name = DocumentLoading::sectionName(section);
    try {
        QCoro::Task<QList<Row>> reading = DocumentLoading::section(m_execute, section, number);
        QList<Row> answer = co_await reading;
        if (!self)
            co_return;
        m_rows[int(section)] = std::move(answer);
        m_errors.removeIf([&name](const auto& entry) { return entry.first == name; });
    } catch (...) {
        if (!self)
            co_return;
        // The rows of an earlier success stay.
        const QString text = NorvaneErrorText::forDisplay(std::current_exception());
        const auto found =
            std::find_if(m_errors.begin(), m_errors.end(), [&name](const auto& entry) { return entry.first == name; });
        // A section that fails again keeps its place and gets the new text, so a name appears at
        // most once.
        if (found == m_errors.end())
            m_errors.append({name, text});
        else
            found->second = text;
    }
    emit changed();
}

void DocumentSections::loadTabs() {
    for (Section section : {Section::Duplicates, Section::Files, Section::Seals, Section::Payments, Section::Imports})
        load(section);
}
