/*
 * Converts the token map to and from the cache's JSON text, and back again. Encode writes every
 * value as a string formatted according to its type. Decode reads that string back by the entry's
 * Type. Decode builds a fresh map and hands it over only once the document is known to be an
 * object.
 */
#include "db/CGetTokenJson.h"

#include "platform/JsonReader.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

namespace tokencache {

namespace {

QString valueText(const TokenValue &token)
{
    switch (token.type) {
    case TokenFloat:
        // For example, 0.1f widened to double is written as "0.1" rather than its full double
        // digits.
        return QString::number(token.floatValue, 'g', 6);
    case TokenInteger:
        return QString::number(token.intValue);
    case TokenString:
        return QString::fromLocal8Bit(token.stringValue.data(), int(token.stringValue.size()));
    default:
        // A token with an unknown type is written with an empty Value.
        return QString();
    }
}

} // namespace

QByteArray encode(const TokenMap &tokens, const QDateTime &savedAt)
{
    QJsonArray list;
    for (const auto &[name, token] : tokens) {
        QJsonObject entry;
        entry.insert(QStringLiteral("Name"), QString::fromStdString(name));
        entry.insert(QStringLiteral("Descr"), QString::fromStdString(token.description));
        // Type is the one field written as a JSON number rather than a string.
        entry.insert(QStringLiteral("Type"), token.type);
        entry.insert(QStringLiteral("Value"), valueText(token));
        list.append(entry);
    }
    QJsonObject root;
    root.insert(QStringLiteral("version"), QStringLiteral("1"));
    root.insert(QStringLiteral("lastsave"), savedAt.toString(QStringLiteral("yyyyMMdd_hhmmss")));
    root.insert(QStringLiteral("tokens"), list);
    return QJsonDocument(root).toJson(QJsonDocument::Indented);
}

bool decode(const QByteArray &bytes, TokenMap &tokens)
{
    const QJsonDocument document = platform::readJsonDocument(bytes);
    if (!document.isObject())
        return false;

    TokenMap found;
    const QJsonArray list = document.object().value(QStringLiteral("tokens")).toArray();
    for (const QJsonValue &element : list) {
        const QJsonObject entry = element.toObject();
        // Entries that are not objects turn into empty objects here and are skipped.
        if (entry.isEmpty())
            continue;
        TokenValue token;
        token.description = entry.value(QStringLiteral("Descr")).toString().toStdString();
        // A missing Type reads as 0, and a type matching none of the three branches keeps only its
        // description.
        token.type = entry.value(QStringLiteral("Type")).toInt();
        const QString value = entry.value(QStringLiteral("Value")).toString();
        if (token.type == TokenFloat) {
            token.floatValue = value.toDouble();
        } else if (token.type == TokenInteger) {
            // Text that is not a base-10 integer gives 0.
            token.intValue = value.toInt(nullptr, 10);
        } else if (token.type == TokenString) {
            const QByteArray local = value.toLocal8Bit();
            token.stringValue.assign(local.constData(), std::size_t(local.size()));
        }
        found[entry.value(QStringLiteral("Name")).toString().toStdString()] = std::move(token);
    }
    // The caller's map is replaced whole, so tokens absent from the document do not survive.
    tokens = std::move(found);
    return true;
}

} // namespace tokencache
