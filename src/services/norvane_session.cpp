/*
 * Builds a session from one row of the login reply, filling gaps from other values, and keeps the
 * whole row alongside the named fields.
 */
#include "services/norvane_session.h"

NorvaneSession::NorvaneSession(QString sessionId, QString company, QString companyDescription, QString user,
                               QString languageCode, Row values)
    : m_sessionId(std::move(sessionId)),
      m_company(std::move(company)),
      m_companyDescription(std::move(companyDescription)),
      m_user(std::move(user)),
      m_languageCode(std::move(languageCode)),
      m_values(std::move(values)) {}

// The fallbacks test whether a field is present, not whether it has content: an empty Descricao
// stays empty, and only a missing one becomes the company. The language comes from Codigo_Lingua,
// then Lingua, then "PT".
NorvaneSession NorvaneSession::fromAccessRow(const Row& row, const QString& typedUser) {
    const QString company = row.value(u"Empresa");
    return NorvaneSession(row.value(u"Sessao"), company,
                          row.contains(u"Descricao") ? row.value(u"Descricao") : company,
                          row.contains(u"Utilizador") ? row.value(u"Utilizador") : typedUser.trimmed(),
                          row.contains(u"Codigo_Lingua")
                              ? row.value(u"Codigo_Lingua")
                              : (row.contains(u"Lingua") ? row.value(u"Lingua") : QStringLiteral("PT")),
                          row);
}
