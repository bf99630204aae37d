#pragma once

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <QUrl>
#include <optional>
#include <utility>

#include "pos/functions/shared_functions.h"
#include "pos/models/classic_article.h"
#include "pos/models/classic_category.h"
#include "pos/models/global_data.h"
#include "services/row.h"

// One family element of a layout reply: the attributes of its "Codigo_Familia" element
// ("Codigo", "Descricao") and those of each of its "Produto" children
// ("Codigo_Produto", "Descricao_Produto", "Imagem"), in document order.
struct ClassicLayoutFamily {
    Row attributes;
    QList<Row> products;

    bool operator==(const ClassicLayoutFamily& other) const = default;
};

// What one read of the ordering layout gives: the families and every article, in layout
// order.
struct ClassicLayout {
    QList<ClassicCategory> categories;
    QList<ClassicArticle> articles;
};

// The till's ordering layout (families and their articles, "POS.XML", with the images
// that the layout lacks taken from "POS.Catalog"), and the reply readers that the till
// uses for every "Mob" reply. One repository per till, holding the record of its POS page.
//
// A read of the layout does not touch the repository once it has begun: the till may be
// left while it waits for the back office, so the read hands back a ClassicLayout that
// the till puts in (setLayout) only while it is still there.
//
// Failures are PosStateError (a state of the back office the till cannot go on from) and
// PosXmlParseException (a reply, or text it carries, that is not XML; a document type
// declaration counts as such). PosSessionExpiredException passes through every read.
class ClassicPosRepository {
public:
    explicit ClassicPosRepository(GlobalData data);

    // Reads the layout and the catalogue of the record's session. A layout read that
    // fails (no reply: "Sem resposta do servidor SOAP.", a fault: "Erro SOAP ao ler o XML
    // do POS.", no families, a malformed reply, a status other than 200) throws; a failing
    // catalogue read is ignored. The repository may be destroyed while the read runs.
    QCoro::Task<ClassicLayout> loadLayout() const;
    static QCoro::Task<ClassicLayout> loadLayout(GlobalData data);
    // Replaces both lists by those of a completed read.
    void setLayout(ClassicLayout layout);

    // The families of the last load, in layout order.
    const QList<ClassicCategory>& categories() const { return m_categories; }
    // The articles of the last load whose family code equals `categoryCode` exactly, in
    // layout order.
    QList<ClassicArticle> articles(const QString& categoryCode) const;
    // Every article of the last load, in layout order.
    const QList<ClassicArticle>& allArticles() const { return m_articles; }

    // The https address of a layout or catalogue image path: absolute http(s) addresses
    // become https, relative paths are resolved against the record's imageBasePath.
    // Nothing for anything else.
    std::optional<QUrl> imageUri(const QString& path) const;
    static std::optional<QUrl> imageUri(const QString& path, const QString& imageBasePath);

    // The record rows of a "Mob" reply, in the order met: every "Table" or "Empresa"
    // element with at least one leaf child becomes a row of its children (local name to
    // trimmed text), unless a field name begins with "XML_"; XML carried as text ("XML_"
    // leaves joined, leaves holding "<" or "&lt;") is followed down to five levels below the reply.
    // Throws PosStateError "O servidor SOAP devolveu um erro." for a fault at any level.
    static QList<Row> rows(const QString& reply);

    // The newest open ticket of a table among ticket rows: "Mesa" equal to the table
    // (both left-padded with "0" to two characters), "Tipo_Documento" equal to the
    // document type (any case), not cancelled ("Anulado"), not closed ("Fechado", "Estado"
    // "F") and with a "Talao". The latest "Data_Talao" wins; an unreadable one counts as
    // 1 January 1900.
    static std::optional<Row> openTicket(const QList<Row>& rows, const QString& table,
                                         const QString& documentType);

    // Accepts the reply to a line change or a customer update, or throws PosStateError:
    // no, blank or non-200 reply "Sem confirmação do servidor. Atualize o talão antes de
    // repetir.", a fault "O servidor devolveu um erro.", a "Status" of ERROR, ERRO or
    // FAIL (any case) "O servidor recusou a operação.". A malformed reply throws
    // PosXmlParseException.
    static void requireNoFault(const std::optional<PosReply>& reply);

    // The family elements ("Codigo_Familia" children of the first "Familias", in document
    // order) of a layout reply, following XML carried as text down to six levels below
    // the reply. Throws PosStateError "Erro
    // SOAP ao ler o XML do POS." for a fault and "O servidor não devolveu as famílias de
    // artigos." when there is no "Familias" element.
    static QList<ClassicLayoutFamily> parseLayout(const QString& reply);

private:
    // One "Mob" read of the record's session: the compact envelope with Action, Version
    // "1.0" and `fields`, a new request id, the default time-out. A missing or blank reply
    // throws PosStateError "Sem resposta do servidor SOAP.".
    QCoro::Task<PosReply> read(QString action, QList<std::pair<QString, QString>> fields) const;

    GlobalData m_data;
    QList<ClassicCategory> m_categories;
    QList<ClassicArticle> m_articles;
};
