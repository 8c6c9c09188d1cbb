/*
 * Converts property lists to and from QVariant trees through libplist. parse() tells binary from
 * XML, lets libplist build a tree and walks it with toVariant(); toXml() walks the other way with
 * fromVariant() and always writes XML. Keys and strings pass through xmlSafeUtf8() on the way out
 * and through fromXmlSafeUtf8() on the way in, the latter undoing the escapes only for XML input,
 * since a binary list is read as it is. readDictionary() and writeDictionary() apply these to
 * files whose root is a dictionary, the write going through QSaveFile.
 */
#include "platform/PlistFile.h"

#include <QDateTime>
#include <QFile>
#include <QSaveFile>
#include <QTimeZone>

#include <plist/plist.h>

#include <algorithm>
#include <cstdlib>

namespace platform::plist {

namespace {

// Seconds between 1970-01-01 and the property-list epoch, 2001-01-01 UTC.
constexpr qint64 kPlistEpochOffset = 978307200;

// XML 1.0 has no way to carry the control characters below 0x20 (but tab,
// newline and carriage return), nor U+FFFE and U+FFFF, not even as character
// references, and a strict reader rejects the whole file for one. A name that
// is not ours (a volume label) may hold them, so they are written with the
// noncharacters U+FDD0..U+FDEF, which XML carries: a control character c as
// U+FDD0 + c; U+FFFE and U+FFFF in the slots of tab and newline (U+FDD9,
// U+FDDA), which no control takes; and a character of that range that the
// text itself holds behind the slot of carriage return (U+FDDD), so every
// string reads back as exactly what was written.
constexpr char16_t kEscapeBase = 0xFDD0;
constexpr char16_t kEscapeLast = 0xFDEF;
// Tab and newline are never escaped, so their slots U+FDD9 and U+FDDA are free for U+FFFE and
// U+FFFF.
constexpr char16_t kFffe = kEscapeBase + u'\t';
constexpr char16_t kFfff = kEscapeBase + u'\n';
constexpr char16_t kLiteral = kEscapeBase + u'\r';

bool isXmlForbidden(char16_t c) { return (c < 0x20 && c != u'\t' && c != u'\n' && c != u'\r') || c == 0xFFFE || c == 0xFFFF; }
bool isEscapeRange(char16_t c) { return c >= kEscapeBase && c <= kEscapeLast; }

QByteArray xmlSafeUtf8(const QString& text)
{
    // Text with no forbidden character and nothing from U+FDD0..U+FDEF is written unchanged.
    if (std::none_of(text.begin(), text.end(), [](QChar c) { return isXmlForbidden(c.unicode()) || isEscapeRange(c.unicode()); }))
        return text.toUtf8();
    QString out;
    out.reserve(text.size() + 8);
    for (const QChar ch : text) {
        const char16_t c = ch.unicode();
        if (c == 0xFFFE) {
            out += QChar(kFffe);
        } else if (c == 0xFFFF) {
            out += QChar(kFfff);
        } else if (isXmlForbidden(c)) {
            // U+0001 becomes U+FDD1 and U+0000 becomes U+FDD0.
            out += QChar(char16_t(kEscapeBase + c));
        } else if (isEscapeRange(c)) {
            // A U+FDE0 in the text is written as U+FDDD U+FDE0.
            out += QChar(kLiteral);
            out += ch;
        } else {
            out += ch;
        }
    }
    return out.toUtf8();
}

QString fromXmlSafeUtf8(const char* utf8, bool escaped)
{
    // A null string from libplist reads as an empty one.
    const QString text = QString::fromUtf8(utf8 ? utf8 : "");
    // A binary list carries every character as it is.
    if (!escaped || std::none_of(text.begin(), text.end(), [](QChar c) { return isEscapeRange(c.unicode()); }))
        return text;
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text.at(i).unicode();
        // This test comes first: a text's own U+FDD9 is written U+FDDD U+FDD9, and taking the
        // second character as it stands keeps it from being read back as U+FFFE.
        if (c == kLiteral && i + 1 < text.size() && isEscapeRange(text.at(i + 1).unicode()))
            out += text.at(++i);
        else if (c == kFffe)
            out += QChar(char16_t(0xFFFE));
        else if (c == kFfff)
            out += QChar(char16_t(0xFFFF));
        else if (isEscapeRange(c) && c != kLiteral)
            out += QChar(char16_t(c - kEscapeBase));
        else
            out += text.at(i);
    }
    return out;
}

QVariant toVariant(plist_t node, bool escaped)
{
    switch (plist_get_node_type(node)) {
    case PLIST_DICT: {
        QVariantMap map;
        plist_dict_iter it = nullptr;
        plist_dict_new_iter(node, &it);
        for (;;) {
            char* key = nullptr;
            plist_t value = nullptr;
            // A null key ends the walk; each key is freed once copied into the map, and the
            // iterator after the loop.
            plist_dict_next_item(node, it, &key, &value);
            if (!key)
                break;
            // A QVariantMap holds one value per key, so of two equal keys the later one is kept.
            map.insert(fromXmlSafeUtf8(key, escaped), toVariant(value, escaped));
            std::free(key);
        }
        std::free(it);
        return map;
    }
    case PLIST_ARRAY: {
        QVariantList list;
        const uint32_t n = plist_array_get_size(node);
        for (uint32_t i = 0; i < n; ++i)
            list.append(toVariant(plist_array_get_item(node, i), escaped));
        return list;
    }
    case PLIST_STRING:
    case PLIST_KEY: {
        char* s = nullptr;
        if (plist_get_node_type(node) == PLIST_KEY)
            plist_get_key_val(node, &s);
        else
            plist_get_string_val(node, &s);
        QString text = fromXmlSafeUtf8(s, escaped);
        std::free(s);
        return text;
    }
    case PLIST_UINT: {
        uint64_t v = 0;
        plist_get_uint_val(node, &v);
        // libplist stores every integer as a 64-bit pattern; negative ones come back two's-complement.
        return QVariant::fromValue<qint64>(static_cast<qint64>(v));
    }
    case PLIST_REAL: {
        double v = 0;
        plist_get_real_val(node, &v);
        return v;
    }
    case PLIST_BOOLEAN: {
        uint8_t v = 0;
        plist_get_bool_val(node, &v);
        return v != 0;
    }
    case PLIST_DATE: {
        int32_t sec = 0, usec = 0;
        plist_get_date_val(node, &sec, &usec);
        // Seconds count from 2001: sec 0 with usec 500000 gives 978307200000 + 500 ms, 2001-01-01
        // 00:00:00.500 UTC.
        return QDateTime::fromMSecsSinceEpoch((qint64(sec) + kPlistEpochOffset) * 1000 + usec / 1000,
                                              QTimeZone::utc());
    }
    case PLIST_DATA: {
        char* d = nullptr;
        uint64_t len = 0;
        plist_get_data_val(node, &d, &len);
        QByteArray bytes(d, static_cast<qsizetype>(len));
        std::free(d);
        return bytes;
    }
    default:
        // Any other node type becomes an invalid QVariant.
        return QVariant();
    }
}

plist_t fromVariant(const QVariant& v)
{
    switch (v.typeId()) {
    case QMetaType::QVariantMap: {
        plist_t dict = plist_new_dict();
        const QVariantMap map = v.toMap();
        for (auto it = map.begin(); it != map.end(); ++it)
            plist_dict_set_item(dict, xmlSafeUtf8(it.key()).constData(), fromVariant(it.value()));
        return dict;
    }
    case QMetaType::QVariantHash: {
        // Copying into a map writes the keys in sorted order, the same as a QVariantMap would,
        // whatever the hash's order.
        QVariantMap map;
        const QVariantHash hash = v.toHash();
        for (auto it = hash.begin(); it != hash.end(); ++it)
            map.insert(it.key(), it.value());
        return fromVariant(map);
    }
    case QMetaType::QVariantList:
    case QMetaType::QStringList: {
        plist_t array = plist_new_array();
        // A QStringList's items are string variants, which the default case writes.
        for (const QVariant& item : v.toList())
            plist_array_append_item(array, fromVariant(item));
        return array;
    }
    case QMetaType::Bool:
        return plist_new_bool(v.toBool() ? 1 : 0);
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
        // Every integer goes through toLongLong, so -1 is stored as an all-ones 64-bit pattern and
        // read back as -1 by the cast in toVariant().
        return plist_new_uint(static_cast<uint64_t>(v.toLongLong()));
    case QMetaType::Double:
    case QMetaType::Float:
        return plist_new_real(v.toDouble());
    case QMetaType::QByteArray: {
        const QByteArray b = v.toByteArray();
        return plist_new_data(b.constData(), static_cast<uint64_t>(b.size()));
    }
    case QMetaType::QDateTime: {
        // Milliseconds from 2001 split into seconds and microseconds: 1250 ms gives 1 s and 250000
        // µs; -1500 ms gives -1 s and -500000 µs, which toVariant() adds back to the same instant.
        const qint64 ms = v.toDateTime().toMSecsSinceEpoch() - kPlistEpochOffset * 1000;
        return plist_new_date(static_cast<int32_t>(ms / 1000), static_cast<int32_t>((ms % 1000) * 1000));
    }
    default:
        // Any other type is written as its toString() text, which is empty for a type that has
        // none.
        return plist_new_string(xmlSafeUtf8(v.toString()).constData());
    }
}

}  // namespace

std::optional<QVariant> parse(const QByteArray& bytes)
{
    if (bytes.isEmpty())
        return std::nullopt;
    plist_t root = nullptr;
    const bool binary = plist_is_binary(bytes.constData(), static_cast<uint32_t>(bytes.size()));
    if (binary)
        plist_from_bin(bytes.constData(), static_cast<uint32_t>(bytes.size()), &root);
    else
        plist_from_xml(bytes.constData(), static_cast<uint32_t>(bytes.size()), &root);
    if (!root)
        return std::nullopt;
    // Only an XML list carries the escapes, so only its strings are unescaped.
    QVariant v = toVariant(root, !binary);
    plist_free(root);
    return v;
}

QByteArray toXml(const QVariant& root)
{
    plist_t node = fromVariant(root);
    char* xml = nullptr;
    uint32_t len = 0;
    plist_to_xml(node, &xml, &len);
    QByteArray out(xml, static_cast<qsizetype>(len));
    plist_to_xml_free(xml);
    plist_free(node);
    return out;
}

std::optional<QVariantMap> readDictionary(const QString& path, QString* error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = file.errorString();
        return std::nullopt;
    }
    const auto v = parse(file.readAll());
    if (!v) {
        if (error)
            *error = QStringLiteral("not a property list");
        return std::nullopt;
    }
    // A list or a single value at the root is refused.
    if (v->typeId() != QMetaType::QVariantMap) {
        if (error)
            *error = QStringLiteral("the root is not a dictionary");
        return std::nullopt;
    }
    return v->toMap();
}

bool writeDictionary(const QString& path, const QVariantMap& dict, QString* error)
{
    // QSaveFile writes to a temporary file that commit() moves over the path, so a failed save
    // leaves the old file in place.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        if (error)
            *error = file.errorString();
        return false;
    }
    file.write(toXml(dict));
    // An earlier failed write makes commit() fail, which is why write()'s own result can go
    // unchecked.
    if (!file.commit()) {
        if (error)
            *error = file.errorString();
        return false;
    }
    return true;
}

}  // namespace platform::plist
