/*
 * Keeps the fields in a list, which holds their order, and a hash from name to list position. Only
 * insert changes them, always both together for a new name, and positions stay valid because no
 * field is ever removed.
 */
#include "pos/services/parsers/pos_field_map.h"

QString PosFieldMap::value(const QString& name) const {
    const auto it = m_index.constFind(name);
    return it == m_index.cend() ? QString() : m_fields[*it].second;
}

void PosFieldMap::insert(const QString& name, const QString& value) {
    const auto it = m_index.constFind(name);
    if (it != m_index.cend()) {
        m_fields[*it].second = value;
        return;
    }
    // The size is read before the append, when it equals the position the new field will take: 0
    // for the first field.
    m_index.insert(name, m_fields.size());
    m_fields.append({name, value});
}

QStringList PosFieldMap::keys() const {
    QStringList names;
    names.reserve(m_fields.size());
    for (const Field& field : m_fields)
        names.append(field.first);
    return names;
}

Row PosFieldMap::toRow() const {
    Row row;
    row.reserve(m_fields.size());
    for (const Field& field : m_fields)
        row.insert(field.first, field.second);
    return row;
}
