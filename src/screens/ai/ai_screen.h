#pragma once

#include <QCoro/QCoroTask>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <exception>
#include <memory>

#include "screens/ai/ai_message.h"
#include "services/assistant/nv_ai_service.h"
#include "services/norvane_session.h"

class EntitySnackBar;
class QComboBox;
class QFrame;
class QLabel;
class QPlainTextEdit;
class QPropertyAnimation;
class QPushButton;
class QScrollArea;
class QToolButton;
class QVBoxLayout;

// The chat with the AI assistant ("Veyra") as a full page: model, programme and subject,
// the most frequent earlier questions, the questions with their interim status, and the
// answers with their chart, SQL, sources and file, each to copy and rate. The
// conversation lives in memory only; clearing it also clears it on the server.
class AiScreen : public QWidget {
    Q_OBJECT

public:
    static constexpr int cardMaxWidth = 820;
    static constexpr int scrollMs = 230;

    // `service` talks to the assistant; without one, the configured endpoints are used.
    explicit AiScreen(NorvaneSession session, std::unique_ptr<NvAiService> service = nullptr,
                      QWidget* parent = nullptr);
    ~AiScreen() override;

    const QList<AiMessage>& entries() const { return m_entries; }
    const QStringList& earlierQuestions() const { return m_earlier; }
    const QString& earlierError() const { return m_earlierError; }
    const QString& model() const { return m_model; }
    const QString& program() const { return m_program; }
    const QString& module() const { return m_module; }
    const QString& lastQuestion() const { return m_lastQuestion; }
    const QString& statusText() const { return m_status; }
    bool isBusy() const { return m_busy; }
    bool isAdministrator() const { return m_administrator; }
    // The snack bar's text while it is shown, else "".
    QString snackText() const;
    QPropertyAnimation* scrollAnimation() const { return m_scroll; }

    // The steps of the page, as its buttons run them.
    QCoro::Task<void> send();
    QCoro::Task<void> clear();
    QCoro::Task<void> rate(quint64 entryId, bool like);
    QCoro::Task<void> saveFile(quint64 entryId);

signals:
    void earlierQuestionsLoaded();
    void statusChanged(const QString& status);
    void sendFinished();
    void clearFinished();
    void ratingFinished();
    void fileSaveFinished();

private:
    NvAiService& service();
    QCoro::Task<void> loadEarlierQuestions();
    QWidget* titleBar();
    QWidget* filterBar();
    QWidget* inputRow();
    QWidget* card(const AiMessage& entry);
    void appendEntry(AiMessage entry);
    void removeEntry(qsizetype index);
    void replaceCard(qsizetype index);
    void rebuildChat();
    void refreshControls();
    void setStatus(const QString& status);
    // `asMarkup`: the text is an HTML fragment shown through its plain text; else exactly as it came.
    void showDetails(const QString& objectName, const QString& title, const QString& text, bool asMarkup = true);
    void showError(std::exception_ptr error);
    void toBottom();
    qsizetype indexOf(quint64 entryId) const;
    AiMessage welcome();

    NorvaneSession m_session;
    std::unique_ptr<NvAiService> m_ai;
    QList<AiMessage> m_entries;
    quint64 m_nextId = 1;
    QStringList m_earlier;
    QString m_earlierError;
    QString m_model = QStringLiteral("medio");
    QString m_program = QStringLiteral("Dalvix");
    QString m_module;
    QString m_level;
    bool m_administrator = false;
    QString m_lastQuestion;
    QString m_status;
    bool m_busy = false;

    QToolButton* m_lastQuestionButton = nullptr;
    QToolButton* m_clearButton = nullptr;
    QComboBox* m_modelBox = nullptr;
    QComboBox* m_programBox = nullptr;
    QComboBox* m_moduleBox = nullptr;
    QComboBox* m_earlierBox = nullptr;
    QLabel* m_earlierLabel = nullptr;
    QScrollArea* m_chat = nullptr;
    QVBoxLayout* m_cards = nullptr;
    QWidget* m_progress = nullptr;
    QLabel* m_progressText = nullptr;
    QPlainTextEdit* m_input = nullptr;
    QPushButton* m_sendButton = nullptr;
    EntitySnackBar* m_snack = nullptr;
    QPropertyAnimation* m_scroll = nullptr;
};
