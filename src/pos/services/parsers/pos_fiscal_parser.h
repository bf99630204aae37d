#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringView>
#include <optional>

#include "pos/services/parsers/pos_field_map.h"
#include "pos/services/parsers/pos_fiscal_data.h"
#include "services/row.h"

// Reads the fiscal data of an issued document from a POS reply. The reply is first
// flattened into one field map (every leaf, by local name, with its trimmed text; XML
// carried as text is read down to two levels of embedding), and each value is then the
// first of its alias names that the map holds.
class PosFiscalParser {
public:
    // The fiscal data of the reply; a blank reply gives data without values. Throws
    // PosXmlParseException when the reply is not an XML document.
    static PosFiscalData parse(const QString& text);

    // Every field of the reply, in the order in which each name was first stored. A name
    // keeps its first non-blank value, except that a value reading as zero ("0,00",
    // "ATCUD:0") gives way to the first later value that does not. Embedded text that
    // does not parse is skipped; a blank reply gives an empty map. Throws
    // PosXmlParseException when the reply itself is not an XML document.
    static PosFieldMap parseFields(const QString& text);

    // The customer's name and tax number among the fields; empty when none is given.
    static QString customerNameFromFields(const PosFieldMap& fields);
    static QString customerNameFromFields(const Row& fields);
    static QString customerVatFromFields(const PosFieldMap& fields);
    static QString customerVatFromFields(const Row& fields);

    // The alias lookup that the POS readers share: the trimmed value of the first alias
    // that is a field with non-blank text; else of the first field, in the map's order,
    // whose name matches an alias once both are normalised; else none.
    static std::optional<QString> first(const PosFieldMap& fields, const QList<QStringView>& aliases);
    static std::optional<QString> first(const Row& fields, const QList<QStringView>& aliases);
    // The name with every character other than A-Z, a-z and 0-9 removed, in lower case.
    static QString normalize(QStringView name);

private:
    PosFiscalParser() = delete;

    static void collectFields(const QString& text, PosFieldMap& fields, int depth);
    static void storeField(PosFieldMap& fields, const QString& name, const QString& value);
    static bool isZeroLike(const QString& text);
    static std::optional<QDateTime> parseDate(const std::optional<QString>& text);

    friend class PosFiscalParserLookups;
};
