#pragma once
#include <QByteArray>
#include <QStringList>

#include <optional>

// Edits of a JSON text that keep every byte but the edited ones: a browser's
// settings file holds far more than the entries removed from it, in its own
// order and number formats, which a parse and rewrite would change.
namespace JsonSpan {

// Where the value at `path` (object keys from the root) starts and ends in
// `json`; nothing when the text is not JSON or the path is not there.
std::optional<std::pair<qsizetype, qsizetype>> find(const QByteArray& json, const QStringList& path);

// `json` with the object at each of `paths` emptied ("{}"); `emptied` counts
// the members removed. Nothing when the text is not JSON or a value found is
// not an object.
std::optional<QByteArray> emptyObjects(const QByteArray& json, const QList<QStringList>& paths, int* emptied);

}  // namespace JsonSpan
