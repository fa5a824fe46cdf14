#pragma once
#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace testsupport {

// The argument-printing stand-in for /usr/bin/open and defaults (tests/tools/printargs.cpp).
QString printArgsTool();

// The invocations recorded by the stand-in, each as its list of arguments; an empty list and
// ok = false when the record is malformed.
QList<QStringList> parsePrintedArgs(const QByteArray &record, bool *ok = nullptr);

} // namespace testsupport
