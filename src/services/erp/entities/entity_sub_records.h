#pragma once

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <functional>
#include <optional>

#include "models/lookup_value.h"
#include "services/norvane_session.h"
#include "services/row.h"

class NorvaneService;

// The tabs of the entity form. The contact methods are not a tab of their own: they show
// under the contacts, and their table has the number 10.
namespace EntityTab {
enum : int {
    Record = 0,
    Contacts = 1,
    Addresses = 2,
    BrandModels = 3,
    Related = 4,
    Variables = 5,
    Files = 6,
    Access = 7,
    Prices = 8,
    Map = 9,
    ContactMethods = 10,
    Count = 10  // tabs on the tab bar
};
}

// The three writes of a sub-record or a contact method.
enum class EntityWrite { Create, Update, Delete };

// The look-up lists of a sub-record: field key to its entries.
using EntityLookups = QHash<QString, QList<LookupValue>>;

// The sub-records of an entity (contacts, addresses, brands and models, related parties,
// variables, files, accesses, prices) and the contact methods of a contact: what each
// tab reads and shows, the record its dialog edits, the look-ups read before the dialog
// opens, and the writes with the confirmation the back office answers them with.
namespace EntitySubRecords {

using Query = std::function<QCoro::Task<QList<Row>>(QString action, QString text)>;
using Execute = std::function<QCoro::Task<QList<Row>>(QString action, QString query, Row fields)>;

// "Ficha", "Contactos", ..., "Maps".
QString tabLabel(int tab);
// "Contacto", "Morada", ...: the dialog's title and the kind of its rules.
QString dialogTitle(int tab);
// "Contact", "Address", ...: the word of the tab's actions.
QString kindWord(int tab);
// "Entity.Contact.Query", ...; "" for the record and map tabs.
QString readAction(int tab);
// "Novo contacto", ...; "" for the tabs without one.
QString newButtonText(int tab);
// "Nenhum " + the tab's label in lower case + ".".
QString emptyText(int tab);
// Whether the tab lists sub-records (1 to 8).
bool isSubRecordTab(int tab);

// The table columns of a tab (10: the contact methods).
QList<NvColumn> columns(int tab);
// What a cell shows: "••••••••" under "Palavra-passe" whatever the row holds, "Sim"/"Não"
// under "Ativo" and "Correspondência", else the column's value.
QString cellText(const NvColumn& column, const Row& row);

// The record the dialog of a tab edits, for a row (empty for a new record).
Row dialogFields(int tab, const Row& row, const QString& entityCode);
// The keys of the record the dialog does not show.
QStringList hiddenKeys(int tab);
// Whether the row's dialog offers "Eliminar": an existing row whose "Sistema" is not "1".
bool canDelete(const Row& row);
// Existing files and accesses can only be looked at and deleted.
bool readOnly(int tab, const Row& row);

// "Criar", "Alterar", "Eliminar" to the action of the tab: "Entity.<Kind>.Create", ...;
// a file is created by "Entity.File.Upload".
QString writeAction(int tab, const QString& operation);
// Whether an answer confirms a write: a row whose "Confirmado" is exactly "1".
bool confirmed(const QList<Row>& answer);
// Whether the tab's writes must be confirmed (3 to 8).
bool needsConfirmation(int tab);
QString notConfirmedText();
// Writes a sub-record: fails with the back office's error, or, on a tab that needs it,
// when the answer does not confirm the write.
QCoro::Task<void> write(Execute execute, int tab, QString operation, QString entityCode, Row fields);

// The look-ups of a tab's dialog, read one after another; the first failure fails all.
// The addresses take the record tab's countries.
QCoro::Task<EntityLookups> dialogLookups(Query query, int tab, Row fields, Row row, QString entityCode,
                                         QList<LookupValue> countries);
QString lookupsFailedText();

// The lists the dialog reads on demand. The states and cities never fail (an empty list).
QCoro::Task<QList<LookupValue>> addressStates(Query query, QString country);
QCoro::Task<QList<LookupValue>> addressCities(Query query, QString country, QString state);
QCoro::Task<QList<LookupValue>> brandModels(Query query, QString brand);
QCoro::Task<QStringList> variableValues(Query query, QString variable);
QCoro::Task<QList<Row>> searchRelated(Query query, QString text);
QCoro::Task<QList<Row>> searchReference(Query query, QString text);

// --- contact methods -----------------------------------------------------------------

// A contact's code: the first non-blank of "Contacto", "Numero_Contacto",
// "Codigo_Contacto", trimmed.
QString contactCode(const Row& contact);
// The name the contact methods are headed with: the first non-blank of "Nome",
// "Nome_Contacto".
QString contactName(const Row& contact);
// "Entity.ContactMethod.Query" of entity "|" contact.
QString contactMethodsQuery(const QString& entityCode, const Row& contact);
// "Forma de contacto": the title of a contact method's dialog and the kind of its rules.
QString contactMethodTitle();
// The record of a contact method (a new one for an empty row).
Row contactMethodFields(const QString& entityCode, const Row& contact, const Row& row);
QStringList contactMethodHiddenKeys();
// The look-up of a contact method's dialog: its "Tipo_Contacto" among the types, the
// row's "Descricao" describing the current one.
EntityLookups contactMethodLookups(const QList<LookupValue>& types, const Row& values, const Row& row);
QCoro::Task<QList<LookupValue>> contactTypes(Query query);
// "Create", "Update" or "Delete"; fails unless a row confirms it.
QCoro::Task<void> writeContactMethod(Execute execute, QString kind, QString entityCode, Row fields);
QString contactMethodNotConfirmedText();

// --- files -----------------------------------------------------------------------------

constexpr qint64 maxFileBytes = 26214400;
constexpr int maxFileDescription = 250;
// The media type of a file name by its extension.
QString mediaType(const QString& fileName);
// Whether a file of that size may be uploaded (1 byte to 25 MiB).
bool acceptsFileSize(qint64 bytes);
QString fileSizeText();
// The fields of an upload.
Row uploadFields(const QString& entityCode, const QString& fileName, const QString& description,
                 const QByteArray& content);
// "Entity.File.Upload"; fails unless a row confirms it.
QCoro::Task<void> uploadFile(Execute execute, QString entityCode, Row fields);
QString uploadNotConfirmedText();
// The link of a stored file ("HL"), "https://" put before one without a scheme; none
// unless it is an https address with a host and without user information.
std::optional<QUrl> fileLink(const Row& file);
QString fileLinkText();

// --- the steps of the form -------------------------------------------------------------
//
// The reads and writes above through the workspace's client and session: looked up by
// the entity form's look-up rule, written by plain executes. Each gives what the back
// office confirmed or fails as above.

// The rows of a sub-record tab (readAction) for the entity; none for the record and map tabs.
QCoro::Task<QList<Row>> readTab(QPointer<NorvaneService> service, NorvaneSession session, int tab,
                                QString entityCode);
// The contact methods of a contact (contactMethodsQuery).
QCoro::Task<QList<Row>> readContactMethods(QPointer<NorvaneService> service, NorvaneSession session,
                                           QString entityCode, Row contact);
// A new record, a change of one, a deletion: "Criar", "Alterar", "Eliminar" of the tab.
QCoro::Task<void> write(QPointer<NorvaneService> service, NorvaneSession session, int tab, EntityWrite operation,
                        QString entityCode, Row fields);
// "Create", "Update" or "Delete" of a contact method.
QCoro::Task<void> writeContactMethod(QPointer<NorvaneService> service, NorvaneSession session,
                                     EntityWrite operation, QString entityCode, Row fields);
QCoro::Task<void> uploadFile(QPointer<NorvaneService> service, NorvaneSession session, QString entityCode,
                             Row fields);
QCoro::Task<EntityLookups> dialogLookups(QPointer<NorvaneService> service, NorvaneSession session, int tab,
                                         Row fields, Row row, QString entityCode, QList<LookupValue> countries);
QCoro::Task<QList<LookupValue>> addressStates(QPointer<NorvaneService> service, NorvaneSession session,
                                              QString country);
QCoro::Task<QList<LookupValue>> addressCities(QPointer<NorvaneService> service, NorvaneSession session,
                                              QString country, QString state);
QCoro::Task<QList<LookupValue>> brandModels(QPointer<NorvaneService> service, NorvaneSession session, QString brand);
QCoro::Task<QStringList> variableValues(QPointer<NorvaneService> service, NorvaneSession session, QString variable);
QCoro::Task<QList<Row>> searchRelated(QPointer<NorvaneService> service, NorvaneSession session, QString text);
QCoro::Task<QList<Row>> searchReference(QPointer<NorvaneService> service, NorvaneSession session, QString text);
QCoro::Task<QList<LookupValue>> contactTypes(QPointer<NorvaneService> service, NorvaneSession session);

}  // namespace EntitySubRecords
