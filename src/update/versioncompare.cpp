// Version comparison of the update check: texts such as 26.1.0 or 1.2b3, compared token by token.
#include "update/versionchecksocket.h"

namespace {

bool isAsciiDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

// Compares two runs of ASCII digits by their value, without overflow: 1 and 01 are equal.
int compareDigitRuns(const QString &a, const QString &b)
{
    const auto significant = [](const QString &s) {
        qsizetype i = 0;
        while (i < s.size() - 1 && s.at(i) == QLatin1Char('0'))
            ++i;
        return QStringView(s).mid(i);
    };
    const QStringView x = significant(a);
    const QStringView y = significant(b);
    if (x.size() != y.size())
        return x.size() < y.size() ? -1 : 1;
    return x.compare(y);
}

} // namespace

int VersionCheckSocket::getCharType(const QString &text)
{
    if (text == QLatin1String("."))
        return Point;
    if (text == QLatin1String("0"))
        return Number;
    // The value of the decimal number the text starts with (sign, digits, fraction): non-zero is a number.
    qsizetype i = 0;
    if (i < text.size() && (text.at(i) == QLatin1Char('+') || text.at(i) == QLatin1Char('-')))
        ++i;
    bool fraction = false;
    for (; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('.') && !fraction) {
            fraction = true;
            continue;
        }
        if (!isAsciiDigit(c))
            break;
        if (c != QLatin1Char('0'))
            return Number;
    }
    return Text;
}

void VersionCheckSocket::splitVersion(const QString &version, QStringList &tokens)
{
    tokens.clear();
    if (version.isEmpty()) {
        tokens << QString();
        return;
    }
    QString current(version.at(0));
    int previous = getCharType(current);
    for (qsizetype i = 1; i < version.size(); ++i) {
        const QChar c = version.at(i);
        const int type = getCharType(QString(c));
        if (type == previous && previous != Point) {
            current += c;
        } else {
            tokens << current;
            current = QString(c);
        }
        previous = type;
    }
    tokens << current;
}

bool VersionCheckSocket::compareVersion(const QString &newVersion, const QString &currentVersion)
{
    QStringList a;
    QStringList b;
    splitVersion(currentVersion, a);
    splitVersion(newVersion, b);

    const qsizetype n = std::min(a.size(), b.size()) - 1;
    for (qsizetype i = 0; i <= n; ++i) {
        const int ca = getCharType(a.at(i));
        const int cb = getCharType(b.at(i));
        if (ca == Number && cb == Number) {
            const int order = compareDigitRuns(a.at(i), b.at(i));
            if (order != 0)
                return order < 0;
        } else if (ca == Text && cb == Text) {
            const int order = QString::localeAwareCompare(b.at(i), a.at(i));
            if (order != 0)
                return order > 0;
        } else if (ca == Point && cb == Point) {
            continue;
        } else {
            // Different classes decide at once: a text token is older than a number or a point, and a
            // point older than a number.
            return (ca == Text) || (ca == Point && cb == Number);
        }
    }

    if (a.size() == b.size())
        return false;
    // After an equal start, the longer version is newer when it goes on with a point or a token found
    // in "1234567890" (any one digit, or a run such as 12), and older when it goes on with anything else.
    const bool newIsLonger = b.size() > a.size();
    const QString &t = newIsLonger ? b.at(n + 1) : a.at(n + 1);
    const bool longerIsNewer = t == QLatin1String(".") || QStringLiteral("1234567890").contains(t);
    return longerIsNewer == newIsLonger;
}
