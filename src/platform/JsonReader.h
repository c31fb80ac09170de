#pragma once

#include <QByteArray>
#include <QJsonDocument>

// Every JSON file the program reads (the token cache, PUVer.json, the edge
// connector's settings) comes through here. Qt 5's parser loses the memory of
// an array or object when a later member of the same object repeats its key,
// and the token cache is read again whenever another process saves it, so one
// such file would leak on every read. No file of the suite repeats a key, and which of two values counts
// would be a guess anyway: a document in which any object repeats a key is
// refused before Qt's parser sees it.
namespace platform {

// True when some object of the text names one key twice (keys compared after
// their escapes are decoded). Only the nesting and the keys are followed; a
// text that is not JSON at all may give either answer.
bool repeatsJsonKey(const QByteArray &text);

// The document, or a null one when the text is not JSON or repeats a key.
QJsonDocument readJsonDocument(const QByteArray &text);

} // namespace platform
