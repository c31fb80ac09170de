#pragma once

#include "db/TokenRecords.h"

#include <QByteArray>
#include <QDateTime>

// The token cache file "HYXTokens.json" that the suite's processes share: one
// object with "version" ("1"), "lastsave" ("yyyyMMdd_hhmmss", local time) and
// "tokens", one object per token in map order with "Name", "Descr", "Type"
// and "Value" (always a string).
namespace tokencache {

// The indented document. Floats keep six significant digits, so a value
// widened from single precision shows as it was stored.
QByteArray encode(const TokenMap &tokens, const QDateTime &savedAt);

// False when the bytes are not a JSON object, or when an object of theirs
// repeats a key (see platform/JsonReader.h). Otherwise true, with the tokens
// of the document (none when its "tokens" array is empty or missing); a later
// object of the same name replaces an earlier one.
bool decode(const QByteArray &bytes, TokenMap &tokens);

} // namespace tokencache
