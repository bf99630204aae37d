#pragma once

#include <QList>
#include <QString>
#include <QWidget>
#include <optional>
#include <utility>

class QLabel;
class QPushButton;

// The messages above the document form's body: the error or notice of the last step with
// "Tentar novamente" beside it when a read is to be repeated, and a line for each section
// whose load failed. The error's line is kept while hidden, so that it comes and goes
// without moving the form under the pointer.
class DocumentMessageBar : public QWidget {
    Q_OBJECT

public:
    explicit DocumentMessageBar(QWidget* parent = nullptr);

    QPushButton* retryButton() const { return m_retry; }
    // `retry`: offered; `retryEnabled`: no read nor write runs.
    void showMessages(const std::optional<QString>& error, bool retry, bool retryEnabled,
                      const QList<std::pair<QString, QString>>& sectionErrors);

private:
    QLabel* m_error = nullptr;
    QPushButton* m_retry = nullptr;
    QLabel* m_sectionErrors = nullptr;
};
