#pragma once

#include <QString>
#include <QWidget>
#include <optional>

class BusyIndicator;
class QLabel;

// The company header block of the document form: the company's name centred in small
// bold type with its other lines below; a progress indicator until the header is loaded;
// "Cabeçalho da empresa não recebido." when the back office sent none. The header's
// HTML is shown as plain text.
class DocumentCompanyHeader : public QWidget {
    Q_OBJECT

public:
    explicit DocumentCompanyHeader(QWidget* parent = nullptr);

    // None: not loaded yet.
    void setHeader(const std::optional<QString>& html);
    QString nameText() const;
    QString detailText() const;
    QString missingText() const;
    bool isWaiting() const;

private:
    BusyIndicator* m_busy = nullptr;
    QLabel* m_name = nullptr;
    QLabel* m_detail = nullptr;
    QLabel* m_missing = nullptr;
};
