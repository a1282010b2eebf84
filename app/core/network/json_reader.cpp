/*
 * Reads typed fields out of decoded JSON objects, throwing JsonTypeError whenever a value has the
 * wrong shape. It also recovers, from the raw text, the order in which an object's keys were
 * written. keyOrder runs a KeyOrderScanner over the whole text. The scanner walks every value
 * recursively and records the keys of the one object whose key path matches. keyOrder then drops
 * repeated keys, keeping the first place each one appears.
 */
#include "core/network/json_reader.h"

#include <QByteArrayView>
#include <QJsonDocument>

namespace json {

QJsonObject requireObject(const QJsonValue &v, const char *what)
{
    if (!v.isObject())
        throw JsonTypeError(std::string(what) + " is not an object");
    return v.toObject();
}

QString requireString(const QJsonObject &o, const char *key)
{
    const QJsonValue v = o.value(QLatin1String(key));
    if (!v.isString())
        throw JsonTypeError(std::string("\"") + key + "\" is missing or not text");
    return v.toString();
}

std::optional<QString> optionalString(const QJsonObject &o, const char *key)
{
    const QJsonValue v = o.value(QLatin1String(key));
    // Missing and null both give nothing, so {"a": null} and {} read alike; {"a": 3} still fails
    // below.
    if (v.isUndefined() || v.isNull())
        return std::nullopt;
    if (!v.isString())
        throw JsonTypeError(std::string("\"") + key + "\" is not text");
    return v.toString();
}

QString stringOr(const QJsonObject &o, const char *key, const QString &fallback)
{
    // The fallback covers only missing or null, because a non-text value has already thrown inside
    // optionalString.
    return optionalString(o, key).value_or(fallback);
}

QJsonObject requireObject(const QJsonObject &o, const char *key)
{
    const QJsonValue v = o.value(QLatin1String(key));
    if (!v.isObject())
        throw JsonTypeError(std::string("\"") + key + "\" is missing or not an object");
    return v.toObject();
}

} // namespace json

namespace json {

namespace {

// Just enough of a JSON reader to walk the text and note the keys of one object.
class KeyOrderScanner {
public:
    KeyOrderScanner(const QByteArray &text, const QStringList &path) : _s(text), _path(path) {}

    // The text must hold exactly one value with nothing but blanks after it, so "{} x" fails and
    // keyOrder returns empty.
    bool run()
    {
        if (!value(0, true))
            return false;
        skipSpace();
        return _i == _s.size();
    }
    QStringList keys;

private:
    void skipSpace()
    {
        while (_i < _s.size() && (_s[_i] == ' ' || _s[_i] == '\t' || _s[_i] == '\n' || _s[_i] == '\r'))
            ++_i;
    }

    // A backslash skips two bytes so that an escaped quote does not end the string. With `out`
    // null the string is only skipped, without being decoded.
    bool string(QString *out)
    {
        if (_i >= _s.size() || _s[_i] != '"')
            return false;
        const int start = _i++;
        while (_i < _s.size() && _s[_i] != '"')
            _i += _s[_i] == '\\' ? 2 : 1;
        if (_i >= _s.size())
            return false;
        ++_i;
        if (out) {
            // The raw token, quotes included because `start` is at the opening quote, is wrapped
            // in brackets and decoded by QJsonDocument, so escapes come out as the parsed object
            // would show them: "a\"b" gives a"b.
            const QJsonDocument doc = QJsonDocument::fromJson("[" + _s.mid(start, _i - start) + "]");
            if (!doc.isArray())
                return false;
            *out = doc.array().first().toString();
        }
        return true;
    }

    // `depth` is the nesting level, and `onPath` stays true only while each key so far has matched
    // `_path` in turn. With path ["meta"] and {"data":[],"meta":{"b":1,"a":2}}, the top object is
    // at depth 0 and "meta" matches, so its object is reached at depth 1 on the path and records
    // b, then a.
    bool value(int depth, bool onPath)
    {
        skipSpace();
        if (_i >= _s.size())
            return false;
        const char c = _s[_i];
        if (c == '{') {
            ++_i;
            skipSpace();
            if (_i < _s.size() && _s[_i] == '}') {
                ++_i;
                return true;
            }
            for (;;) {
                skipSpace();
                QString key;
                if (!string(&key))
                    return false;
                skipSpace();
                if (_i >= _s.size() || _s[_i] != ':')
                    return false;
                ++_i;
                // With an empty path this records the top-level keys.
                if (onPath && depth == _path.size())
                    keys << key;
                const bool childOnPath = onPath && depth < _path.size() && key == _path[depth];
                if (!value(depth + 1, childOnPath))
                    return false;
                skipSpace();
                if (_i < _s.size() && _s[_i] == ',') {
                    ++_i;
                    continue;
                }
                if (_i < _s.size() && _s[_i] == '}') {
                    ++_i;
                    return true;
                }
                return false;
            }
        }
        if (c == '[') {
            ++_i;
            skipSpace();
            if (_i < _s.size() && _s[_i] == ']') {
                ++_i;
                return true;
            }
            for (;;) {
                // Array elements are never on the path, since the path names only object keys.
                if (!value(depth + 1, false))
                    return false;
                skipSpace();
                if (_i < _s.size() && _s[_i] == ',') {
                    ++_i;
                    continue;
                }
                if (_i < _s.size() && _s[_i] == ']') {
                    ++_i;
                    return true;
                }
                return false;
            }
        }
        if (c == '"')
            return string(nullptr);
        // Numbers, true, false and null are taken as any run of bytes up to a delimiter, without
        // checking their spelling; only an empty run fails.
        const int start = _i;
        while (_i < _s.size() && !QByteArrayView(",]} \t\r\n").contains(_s[_i]))
            ++_i;
        return _i > start;
    }

    // The text and path are held by reference, so the scanner must not outlive them; keyOrder
    // keeps it local to one call.
    const QByteArray &_s;
    const QStringList &_path;
    int _i = 0;
};

} // namespace

// An object that is not on the path, or a path that leads to no object, gives an empty list, the
// same as unparsable text.
QStringList keyOrder(const QByteArray &text, const QStringList &path)
{
    KeyOrderScanner scanner(text, path);
    if (!scanner.run())
        return {};
    // A key written twice counts where it first appears, as the decoded object keeps one entry.
    QStringList unique;
    for (const QString &k : scanner.keys)
        if (!unique.contains(k))
            unique << k;
    return unique;
}

} // namespace json
