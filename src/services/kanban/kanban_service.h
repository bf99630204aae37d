#pragma once

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QList>
#include <QMap>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <optional>
#include <utility>

#include "services/kanban/kanban_board.h"
#include "services/kanban/kanban_card.h"
#include "services/kanban/kanban_field.h"
#include "services/norvane_session.h"
#include "services/row.h"

class NorvaneService;

// The lists of a card that its dialog shows in tabs, numbered as the dialog's tabs.
enum class KanbanCardList { Users = 1, Notes, Files, History, Maps, Links };

// The one gateway of the kanban screens to the back office: every request is the ERP
// action "Kanban." followed by an action word, sent with the card id as query and every
// field, blank ones included. Writes count only when the back office confirms them.
// It keeps nothing but the client and the session, so its steps never touch it after
// they have sent their request.
class KanbanService {
public:
    KanbanService(NorvaneService* client, NorvaneSession session);

    const NorvaneSession& session() const { return m_session; }

    // "Kanban.<action>" with the card id as query; the reply rows unchanged.
    QCoro::Task<QList<Row>> call(QString action, Row fields = {}, QString id = {}) const;
    // call(), then at least one row must have "Confirmado" exactly "1" or "true"; else
    // NorvaneException "O servidor não confirmou a operação. Atualize antes de repetir.".
    QCoro::Task<QList<Row>> write(QString action, QString id, Row fields) const;
    // "Kanban.Query" with the board screen's filter fields: the boards of its payload.
    QCoro::Task<QList<KanbanBoard>> boards(Row fields) const;
    // "Kanban.Read": the fields of one card's data form.
    QCoro::Task<QList<KanbanField>> fields(QString cardId) const;
    // "Kanban.Lookup": the users, templates and choices the screens offer.
    QCoro::Task<QList<Row>> lookups() const;
    // The rows of one list of a card ("Kanban.Users", "Kanban.Notes", ...).
    QCoro::Task<QList<Row>> cardRows(QString cardId, KanbanCardList list) const;
    // "Kanban.Permissions" of one user on a card: its first row, empty when none.
    QCoro::Task<Row> permissions(QString cardId, QString user) const;

    // The writes of the board and of a card. Each completes when the back office
    // confirms it (write()) and fails otherwise.
    // The card moves to the board (state) `boardId`.
    QCoro::Task<void> moveCard(QString cardId, QString boardId) const;
    // A new card of the template under the id given (newId(), kept for a repetition).
    QCoro::Task<void> createCard(QString cardId, QString templateCode) const;
    // The change set of changedFields().
    QCoro::Task<void> saveFields(QString cardId, QString changes) const;
    QCoro::Task<void> setWait(QString cardId, bool wait) const;
    QCoro::Task<void> addUser(QString cardId, QString user, bool coOwner) const;
    QCoro::Task<void> removeUser(QString cardId, QString user) const;
    // A note to `recipient`, the message as typed.
    QCoro::Task<void> addNote(QString cardId, QString recipient, QString message) const;
    // A like, or else a dislike, of the note `noteId` dated `date`.
    QCoro::Task<void> reactToNote(QString cardId, QString noteId, bool like, QString date) const;
    // The file in Base64 with the type of its name.
    QCoro::Task<void> addFile(QString cardId, QString fileName, QString description, QByteArray content) const;
    QCoro::Task<void> removeFile(QString cardId, QString file, QString date) const;
    // The address and its coordinates as typed; the back office judges them.
    QCoro::Task<void> saveMap(QString cardId, QString address, QString latitude, QString longitude) const;
    QCoro::Task<void> addLink(QString cardId, QString url, QString note) const;
    QCoro::Task<void> removeLink(QString cardId, QString link) const;

    // A new card id: a random (version 4) UUID in lower case, 36 characters.
    static QString newId();
    // The change set of a card form: <fields><field id=".." stamp="..">value</field>...</fields>
    // with one element per editable field whose text in `values` differs from its value.
    static QString changedFields(const QList<KanbanField>& fields, const QMap<QString, QString>& values);

    // The board list of the reply rows' "Payload" texts (one list, or one board per row).
    static QList<KanbanBoard> boardsOf(const QList<Row>& rows);
    // The fields of the reply rows of "Kanban.Read" (strict JSON objects).
    static QList<KanbanField> fieldsOf(const QList<Row>& rows);
    // Whether a write's reply confirms it.
    static bool confirmed(const QList<Row>& rows);

    static QString unconfirmedText();

    // The largest file a card takes (4 MB).
    static constexpr qint64 maxFileSize = 4LL * 1024 * 1024;
    // The type sent with a file, by the extension of its name.
    static QString fileType(const QString& fileName);
    // The address a file or link opens: "https://" put before a text without "://"; only
    // http and https addresses with a host and without user info. None for anything else.
    static std::optional<QUrl> openableAddress(const QString& text);
    // The permission keys of a card in the order shown, each with its caption.
    static const QList<std::pair<QString, QString>>& permissions();

private:
    QPointer<NorvaneService> m_client;
    NorvaneSession m_session;
};
