/*
 * Parses what the argument-printing tool records: for each call a line "ARGS <count>", then count
 * arguments, each as "<byte length>:<bytes>\n", so an argument may hold newlines or colons.
 */
#include "printargs.h"

#include "testhome.h"

namespace testsupport {

QString printArgsTool()
{
    return buildDir() + QStringLiteral("/tests/tools/parlomat-printargs");
}

QList<QStringList> parsePrintedArgs(const QByteArray &record, bool *ok)
{
    QList<QStringList> calls;
    qsizetype pos = 0;
    auto fail = [&] {
        if (ok)
            *ok = false;
        return QList<QStringList>{};
    };
    // An empty record gives no calls, with ok set to true.
    while (pos < record.size()) {
        if (!record.mid(pos).startsWith("ARGS "))
            return fail();
        const qsizetype eol = record.indexOf('\n', pos);
        if (eol < 0)
            return fail();
        bool numberOk = false;
        const int count = record.mid(pos + 5, eol - pos - 5).toInt(&numberOk);
        if (!numberOk || count < 0)
            return fail();
        pos = eol + 1;
        QStringList args;
        for (int i = 0; i < count; ++i) {
            const qsizetype colon = record.indexOf(':', pos);
            if (colon < 0)
                return fail();
            // Example: in "ARGS 2\n3:foo\n0:\n", at pos 7 the colon is at 8 and the length is 3,
            // so the newline must sit at 12; pos moves to 13.
            const qsizetype length = record.mid(pos, colon - pos).toLongLong(&numberOk);
            if (!numberOk || colon + 1 + length >= record.size() || record.at(colon + 1 + length) != '\n')
                return fail();
            args << QString::fromUtf8(record.mid(colon + 1, length));
            pos = colon + 1 + length + 1;
        }
        calls << args;
    }
    if (ok)
        *ok = true;
    return calls;
}

} // namespace testsupport
